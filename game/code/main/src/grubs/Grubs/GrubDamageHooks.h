// What grub damage asks of its neighbours: the grub of a round index (the
// grub manager answers), the HUD's damage numbers and flags, and the splash
// and its sound when a grub reaches the water. One-shot effects go through
// the explosion manager's effect entry, as every world effect does. The HUD
// installs its own; until then no number or flag is shown. Grubs call the
// presentation entries only outside the computer player's simulation. Main
// thread only.
#pragma once

#include <cstdint>

class Grub;

class GrubDamageHooks
{
public:
    virtual ~GrubDamageHooks() = default;

    // The grub of the round index (0 .. 15) from the grub manager, or null
    // (no manager, or no such grub in the round).
    virtual Grub* FindGrub(int32_t nGrubIndex);
    // A damage number over the grub at the point, in the team's colour
    // (RGBA); negative amounts are healing.
    virtual void ShowDamageNumber(int32_t nGrubIndex, int32_t nAmount, const uint8_t aRgba[4], float x, float y) {}
    // Sets a bit of the HUD manager's first flag byte (7: damage was shown).
    virtual void SetHudFlag(uint32_t uBit) {}
    // A one-shot effect at the point (by default the world's effect route).
    virtual void PlayEffect(const char* pszEffect, float x, float y);
    // The small water splash at the point, raised by fHeight (by default the
    // world's splash route), and the splash sound by the grub's speed (by
    // default the sound manager's).
    virtual void PlaySplash(float x, float y, float fHeight);
    virtual void PlaySplashSound(float x, float y, float fSpeed);

    // Null restores the default; not owned.
    static void Set(GrubDamageHooks* pHooks);
    static GrubDamageHooks& Get();
};
