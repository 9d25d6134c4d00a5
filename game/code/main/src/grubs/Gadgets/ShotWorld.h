// What the aimed, thrown and dropped gadgets need of the world beyond the
// gadgets' own seam (GadgetHooks): the launch points, the physics (avatar
// motion, the ray cast), the explosions, the water, splashes, effects,
// sounds, the activity table, the grub manager and tracker, the per-grub
// shot power and modes, the landscape's room test and the HUD's commentary
// and element values.
//
// One object with defaults: the managers that exist are called through
// their instances (nothing when there is none); the launch points come from
// the grub statistics' cache of generated launch data; the grubs' active
// flag and targeted mark are the tracked grubs' own. The presentation
// models and the HUD rows do nothing here: the in-game links answer them.
// Tests install a recording fake. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Hud/HudComponent.h"


class ShotWorldHooks
{
public:
    virtual ~ShotWorldHooks() = default;

    // Launch points: direction and offset from the grub's centre, mirrored
    // for the facing.
    virtual void GetLaunchPoint(int32_t GrubIdent, int32_t EquipID, int32_t Facing, float fAim, float* pDirection,
                                float* pOffset);

    // Physics: an avatar's velocity per step (0 for none) and whether a
    // reference still names it; the ray cast from one point to another:
    // the hit fraction (below 0 nothing), the point and the avatar hit.
    virtual void GetAvatarVelocity(uint16_t Index, float* pX, float* pY);
    virtual bool IsAvatarValid(uint16_t Index, uint32_t Key);
    virtual uint32_t GetAvatarKey(uint16_t Index);
    virtual float RayCast(const float* pFrom, const float* pTo, uint32_t Flags, float* pPoint, uint16_t* pIndex,
                          uint32_t* pKey);
    // The avatar's state parameter that the grub takes from its state
    // table; the water pistol overrides it while it squirts.
    virtual void SetAvatarStateParameter(uint16_t Index, float fValue) {}

    // Explosions at a point for a story; splashes; water particles.
    virtual void Explode(float x, float y, uint32_t Story, const char* pszEffect, bool bFlag);
    virtual void PlaySplash(uint32_t Kind, float x, float y);
    virtual void RequestAddWater(float x, float y, int32_t Amount, float fSpreadX, float fSpreadY, float vx, float vy);
    // The turn statistics' water level; false when there are none.
    virtual bool GetWaterLevel(float* pLevel);

    // Sounds.
    virtual void PlaySound(const char* pszPath);
    virtual void PlaySoundAt(const char* pszPath, float x, float y);
    virtual void PlayWaterSplash(float x, float y, float fSpeed);

    // Effects: particle effects by id (-1 none) and one-shot effects.
    virtual int32_t CreateParticleEffect(const char* pszName);
    virtual void StartParticleEffectAt(int32_t Id, float x, float y);
    virtual void AttachParticleEffect(int32_t Id, uint16_t AvatarIndex, uint32_t AvatarKey);
    // Kills, detaches and returns the effect to the manager.
    virtual void ReleaseParticleEffect(int32_t Id);
    virtual void PlayTransientEffect(const char* pszName, float x, float y);

    // Activities that keep the world from settling: -1 when none is begun.
    virtual int32_t BeginActivity(uint32_t OwnerHandle, bool bBusy, int32_t Value);
    virtual void EndActivity(int32_t Key);

    // Grub manager and tracker, by round-wide grub index.
    virtual uint32_t GetGrubCount();
    virtual bool IsGrubInPlay(int32_t GrubIdent);
    // Whether the grub is the active one (the one whose turn it is): a
    // gadget's scan of its line of fire passes over it.
    virtual bool GetGrubFirstStateFlag(int32_t GrubIdent);
    virtual void GetTrackedGrubPosition(int32_t GrubIdent, float* pX, float* pY);
    virtual float GetGrubClassValue(uint32_t Index, int32_t GrubIdent);
    virtual uint16_t GetGrubAvatar(int32_t GrubIdent);
    // The poser's targeted flag (a grub in a gadget's line of fire).
    virtual void SetGrubTargeted(int32_t GrubIdent, bool bTargeted);
    // The turn statistics' turn-interrupted flag (the grub lost its turn).
    virtual bool IsTurnInterrupted();

    // The current grub's user-interface settings.
    virtual float GetShotPower();
    virtual void SetShotPower(float fPower);
    virtual void SetMagnetMode(uint8_t Mode);
    virtual void SetMoleMode(uint8_t Mode);
    virtual void ClearTargetPosition();

    // The landscape's room test: true when the rectangle holds no land.
    virtual bool IsRectClear(float x, float y, float fHalfWidth, float fHalfHeight);

    // HUD: a commentary line, an element's value and three-component value
    // (components of the HUD's enumeration: the general arrow's offset by
    // slot 0 (x) and 1 (y) and its rotation, the gadget icon's number by
    // slot 0).
    virtual void ShowCommentary(const char* pszText) {}
    virtual void SetHudElementValue(int32_t Component, uint32_t Slot, float fValue) {}
    virtual void SetHudElementVector(int32_t Component, float x, float y, float z) {}

    // Presentation objects that have no entity of their own here: the
    // explosion tool's cursor and the plug-hole toss's plug model, by mesh
    // resource name. A clip's length (0 when the model or the clip is
    // unknown) times the plug's placing, so it comes from the data alone.
    virtual void PlaceModel(const char* pszName, float x, float y, bool bShow) {}
    virtual void PlayModelAnim(const char* pszName, const char* pszAnim) {}
    virtual float GetModelAnimLength(const char* pszName, const char* pszAnim) { return 0.0f; }
};

namespace ShotWorld
{
// Null restores the defaults; the hooks are not owned. Returns the previous.
ShotWorldHooks* SetHooks(ShotWorldHooks* pHooks);
ShotWorldHooks& Get();
} // namespace ShotWorld
