/*
 * Carries the scene director's requests to the sound, fade, effects, input and script services,
 * through one replaceable object. A fade, effect or narration request is dropped when its manager
 * does not exist, so a scene can run without them. The current object is swapped by
 * SetDirectorHooks and falls back to a static default.
 */
#include "grubs/Director/DirectorHooks.h"

#include "grubs/Input/UserMan.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/FadeMan.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/TaskMan.h"
#include "script/Script.h"
#include "script/ScriptStore.h"
#include "script/ScriptToken.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
DirectorHooks g_Default;
DirectorHooks* g_pHooks = &g_Default;
} // namespace

bool DirectorHooks::IsSimulating()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan && pTaskMan->GetHooks() && pTaskMan->GetHooks()->IsSimulatingShot();
}

void DirectorHooks::SetSelection(const char* pszSelection, bool bBlock)
{
    UserMan::SetSelection(pszSelection, bBlock);
}

void DirectorHooks::SpawnParticle(const char* pszEffect, float x, float y)
{
    if (EffectsMan* pEffects = EffectsMan::GetInstance())
        pEffects->PlayTransientEffect2D(pszEffect, x, y);
}

void DirectorHooks::PlaySound(const char* pszSound)
{
    SoundMan::PlaySound(pszSound);
}

void DirectorHooks::PlayNarration(const char* pszSound)
{
    if (SoundMan::GetInstance())
        SoundMan::PlayNarration(pszSound, SoundMan::GetHooks().GetCurrentRoundNarrationBank());
}

void DirectorHooks::ColourFade(const float afStart[4], const float afEnd[4], uint32_t uMs)
{
    // FadeColour takes the end colour before the start colour, the reverse of this method's
    // parameters; passing them straight through would run the fade backwards.
    if (FadeMan* pFade = FadeMan::GetInstance())
        pFade->FadeColour(afEnd, afStart, uMs, FadeMan::kDefaultLayer);
}

void DirectorHooks::VolumeFade(float fStart, float fEnd, uint32_t uMs)
{
    if (FadeMan* pFade = FadeMan::GetInstance())
        pFade->FadeVolume(fStart, fEnd, uMs);
}

void DirectorHooks::ColourAndVolumeFade(const float afStart[4], const float afEnd[4], float fStartVolume,
                                        float fEndVolume, uint32_t uMs)
{
    if (FadeMan* pFade = FadeMan::GetInstance())
        pFade->FadeColourAndVolume(afEnd, afStart, uMs, FadeMan::kDefaultLayer, fStartVolume, fEndVolume);
}

void DirectorHooks::StopFade()
{
    if (FadeMan* pFade = FadeMan::GetInstance())
        pFade->Finish();
}

void DirectorHooks::RestoreAfterSkip(uint32_t uFadeInMs)
{
    FadeMan* pFade = FadeMan::GetInstance();
    if (!pFade)
        return;
    // Whatever the scene was fading ends where it was going; then the
    // volume comes back at once and the picture fades in from black.
    pFade->Finish();
    // Equal ends and a time of 0 make this a jump to the level, not a fade.
    pFade->FadeVolume(1.0f, 1.0f, 0);
    const float afBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float afClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    pFade->FadeColour(afClear, afBlack, uFadeInMs, FadeMan::kDefaultLayer);
}

void DirectorHooks::CutsceneFinished(const char* pszScene)
{
    if (!Script::IsInitialised())
        return;
    // The name is stored before the event is raised, so a script handler can read which scene
    // ended. If the store has no such value, the event is still raised.
    if (Script::Value* pValue = Script::GetStore()->Find(Script::Token::CalcHash("LastCutscene")))
        pValue->SetText(pszScene);
    Script::Call("OnCutsceneFinished");
}

int32_t DirectorHooks::GetCurrentAlliance()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (!pTurn)
        return -1;
    // No alliance comes back as ~0u and becomes -1, the same "unknown" that the director uses when
    // an actor does not answer its alliance.
    const uint32_t uAlliance = GetStatsMatchInfo().GetTeamAlliance(pTurn->GetTeamIndex());
    return uAlliance == ~0u ? -1 : static_cast<int32_t>(uAlliance);
}

DirectorHooks* SetDirectorHooks(DirectorHooks* pHooks)
{
    // The default object is reported as null, which this function accepts again as "use the
    // default".
    DirectorHooks* pPrevious = g_pHooks == &g_Default ? nullptr : g_pHooks;
    g_pHooks = pHooks ? pHooks : &g_Default;
    return pPrevious;
}

DirectorHooks& GetDirectorHooks()
{
    return *g_pHooks;
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("DirectorHooks", g_pHooks != &g_Default)
