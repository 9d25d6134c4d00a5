// What the scene director uses of the game around it, besides the camera
// manager (same library), the actors' properties and the HUD (through the
// camera manager's hooks, the one HUD seam of this library). The defaults
// reach the services directly: the computer player's simulation flag, the
// user manager's input selections, the world's effects, sound and fade
// managers, the script system; the grub facts that only the grub and team
// logic know answer "unknown" until those plug in (no class, never in
// water). Tests install a recording double.
#pragma once

#include <cstdint>

#include "grubs/framework/Trackable.h"

class DirectorHooks
{
public:
    virtual ~DirectorHooks() = default;

    // Whether the computer player simulates a shot: the director then
    // starts nothing.
    virtual bool IsSimulating();
    // Blocks (or unblocks) a named input selection ("walking", "aiming", ...).
    virtual void SetSelection(const char* pszSelection, bool bBlock);
    virtual void SpawnParticle(const char* pszEffect, float x, float y);
    virtual void PlaySound(const char* pszSound);
    virtual void PlayNarration(const char* pszSound);
    // Colours are RGBA; times in ms.
    virtual void ColourFade(const float afStart[4], const float afEnd[4], uint32_t uMs);
    virtual void VolumeFade(float fStart, float fEnd, uint32_t uMs);
    virtual void ColourAndVolumeFade(const float afStart[4], const float afEnd[4], float fStartVolume, float fEndVolume,
                                     uint32_t uMs);
    virtual void StopFade();
    // After a skipped scene: the sound and fades it changed back to normal
    // and the screen faded back in over the time ("PostProcess:Fade").
    virtual void RestoreAfterSkip(uint32_t uFadeInMs);
    // A cut-scene ended: the script value "LastCutscene" and the event
    // "OnCutsceneFinished".
    virtual void CutsceneFinished(const char* pszScene);
    // The class of a grub (0 heavy, 1 soldier, 2 scout, 3 scientist; -1
    // unknown) by team and unit.
    virtual int32_t GetGrubClass(int32_t nTeam, int32_t nUnit) { return -1; }
    // Whether the actor is a grub in the water.
    virtual bool IsInWater(TrackableHandle hActor) { return false; }
    // The alliance of the team whose turn it is (-1 none).
    virtual int32_t GetCurrentAlliance();
};

// Installs the hooks (null: the defaults); returns the previous ones.
DirectorHooks* SetDirectorHooks(DirectorHooks* pHooks);
DirectorHooks& GetDirectorHooks();
