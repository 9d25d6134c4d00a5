// What the movement utilities (climbing rope, jetpack, parachute) need of
// the subsystems beside and after them that the gadgets' main seam does not
// carry: per-grub class values, the round's rope, fuel and gravity values,
// the turn's wind, water level and interruption, the launch point cache,
// the weapon panel's filter stack, commentary, tallies, the grub poser's
// rope pose and gadget mode, the rope's two meshes, positioned sounds and
// effects and the fuel display.
//
// One object with defaults: the round values come from the match spec's
// current round, the turn's from the turn statistics, the round ender's
// signal from the round ender, sounds and effects from their managers, the
// launch points from the grub statistics' cache of generated launch data,
// the rope pose and rotation from the grub's match poser, the looping
// sounds from the sound entities the gadgets made for them
// (CreateLoopSound); what has no subsystem here yet (the poser's gadget
// mode and backwards flag, the rope's meshes, tallies, commentary, the
// weapon panel) does nothing. The subsystems that own the rest install their own and
// tests install a fake. Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "grubs/Grubs/GadgetUpdate.h"
#include "grubs/framework/PropertyInput.h"

class BaseSound;
class EquipFilter;
class TaskObject;

// The update record's request and permission flags by their numbers 1-18
// (1 the walk request ... 15 busy ... 18 the contact re-test request).
uint8_t& UpdateFlag(GadgetUpdate& rUpdate, uint32_t Number);
void ClearUpdateFlags(GadgetUpdate& rUpdate, std::initializer_list<uint32_t> Numbers);
// Zeroes the padding bytes of a five-slot input record about to be saved
// or just loaded (after its enabled byte, and at its end).
void ZeroInputPadding(PropertyInput<5>& rInput);

enum eRopeMesh : uint32_t
{
    kRopeMesh_Hook = 0,
    kRopeMesh_Rope = 1,
};

class MovementHooks
{
public:
    virtual ~MovementHooks() = default;

    // A grub's class value by name ("Mass", "GrubScale", ...); the default
    // when the grub or the value is unknown.
    virtual float GetClassValue(int32_t GrubIdent, const char* pszName, float fDefault);

    // The current round's values.
    virtual uint32_t GetRoundNumRopeSwings();
    virtual bool IsRoundInfiniteRope();
    virtual float GetRoundGravityFactor();
    virtual float GetRoundJetpackFuel();
    virtual bool IsRoundInfiniteJetpackFuel();
    // The round ender's signal (2: the round restarts).
    virtual uint32_t GetRoundEnderSignal();

    // The turn statistics.
    // Far below everything, no wind and no idle time without them.
    virtual bool IsTurnInterrupted();
    virtual float GetWaterLevel();
    virtual float GetWind();
    virtual void SetIdleTime(uint32_t Ms);
    // The movement, player-acted and input flags the grub's own movement sets
    // (by default the turn statistics', outside the computer player's
    // simulation).
    virtual void SetMovementFlags();

    // The launch point of an item for a grub: direction and offset from the
    // grub's centre (x, y); false when the cache does not know it.
    virtual bool GetLaunchPoint(int32_t GrubIdent, int32_t EquipID, int32_t Facing, float fAim, float* pDir,
                                float* pOffset);

    // The weapon panel: the chain filter pushed and removed, the panel
    // opened and closed.
    virtual void PushEquipFilter(EquipFilter* pFilter) {}
    virtual void RemoveEquipFilter(EquipFilter* pFilter) {}
    virtual void OpenEquipPanel(bool bOpen) {}
    // A commentary line with one tag replaced.
    virtual void ShowCommentary(const char* pszTextId, const char* pszTag, const char* pszValue) {}

    // Tallies: a rope hook counted, the team's rope tally closed, the
    // parachute flag; by default the match's tallies.
    virtual void AddRopeHook(int32_t Team);
    virtual void CloseRopeTally(int32_t Team);
    virtual void SetParachuteTally(bool bSet);
    // The computer player's flag that its simulated grub opened a parachute.
    virtual void SetAiParachuteOpened() {}

    // The grub poser: the rope pose (17 rope, 6 let go, 0 none: the poser's
    // animation states), the rope rotation of the grub mesh (radians, until
    // the gadget is cleared from the pose), the gadget mode and the
    // backwards flag.
    virtual uint32_t GetRopePose(int32_t GrubIdent);
    virtual void SetRopePose(int32_t GrubIdent, uint32_t Pose);
    virtual void SetRopeRotation(int32_t GrubIdent, float x, float y, float z);
    virtual void SetGadgetMode(int32_t GrubIdent, uint32_t Mode) {}
    virtual void SetBackwards(int32_t GrubIdent, bool bBackwards) {}

    // The rope's meshes ("3DClimbingRopeHook", "3DClimbingRope").
    virtual void LoadMesh(uint32_t Mesh, bool bLoad) {}
    virtual bool IsMeshLoaded(uint32_t Mesh) { return false; }
    virtual void PlaceMesh(uint32_t Mesh, const float* pPos, const float* pRot, const float* pScale) {}
    virtual void PlayMeshAnim(uint32_t Mesh, const char* pszAnim) {}

    // Positioned one-shot sounds, transient effects, looping sounds tied to
    // an avatar (keyed off when stopped) and the fuel shown above a grub.
    // A looping sound is the sound entity of that event that a gadget made
    // with CreateLoopSound: it is part of the task tree, so it is saved with
    // every snapshot and a loaded one plays on. Nothing starts or stops
    // while the computer player simulates, and then none is playing.
    virtual void PlaySound(const char* pszEvent, float x, float y, float z);
    virtual void PlayEffect(const char* pszEffect, float x, float y);
    virtual void SetLoopSound(const char* pszEvent, bool bPlaying, uint16_t AvatarIndex);
    virtual bool IsLoopSoundPlaying(const char* pszEvent);
    virtual void ShowFuel(int32_t GrubIdent, uint32_t Fuel, float x, float y) {}
};

// A gadget's looping sound of the event: a sound entity made as the
// gadget's child, once (a second call finds it). Made in the gadget's
// Initialise, while the task tree may still change: a round in play keeps
// its tree as it is.
void CreateLoopSound(TaskObject* pGadget, const char* pszEvent);
// The looping sound of the event among the gadget manager's gadgets'
// children; null when no gadget made one.
BaseSound* FindLoopSound(const char* pszEvent);

// Null restores the defaults; the hooks are not owned. Returns the previous.
MovementHooks* SetMovementHooks(MovementHooks* pHooks);
MovementHooks& GetMovementHooks();
