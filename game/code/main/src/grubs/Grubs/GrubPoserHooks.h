// What the grub poser asks of the match above it: the grub identifier of a
// team slot and the team's speech bank, so a poked speech line is said by
// the right grub in its team's voice (the default knows no teams: nothing
// is said); and the particle effects of the match poser, which by default
// go to the effects manager (none without one).
#pragma once

#include <cstdint>

class GrubPoserHooks
{
public:
    virtual ~GrubPoserHooks() = default;
    // -1 when the team and unit name no grub.
    virtual int32_t GetGrubIdent(int32_t nTeam, int32_t nUnit) { return -1; }
    // "" when the team has none.
    virtual const char* GetSpeechBank(int32_t nTeam) { return ""; }

    // A particle effect's handle, -1 when none can be made.
    virtual int32_t CreateEffect(const char* pszName);
    virtual void StartEffectAt(int32_t nHandle, float x, float y);
    virtual void StopEffect(int32_t nHandle);
    virtual void DestroyEffect(int32_t nHandle);

    // Null restores the default; not owned.
    static void Set(GrubPoserHooks* pHooks);
    static GrubPoserHooks& Get();
};
