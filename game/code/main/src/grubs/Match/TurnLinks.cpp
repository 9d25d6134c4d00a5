#include "grubs/Match/TurnLinks.h"

#include "grubs/Director/CameraMan.h"
#include "grubs/Director/CameraManHooksChain.h"
#include "grubs/Director/StoryHelper.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchUnit.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/Match/TurnWorldHooksChain.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/ExplosionMan.h"
#include "xbase/Logging.h"
#include "xbase/XLogStream.h"

namespace
{
// One line on the match unit's information stream (shown with /LOG:ALL) for
// each request that reached a manager, so a run's log shows the links at
// work.
void Note(const char* pszWhat, int64_t nValue)
{
    if (XEventLogStream* pStream = QorGetUnitLogStream(&g_MatchUnit, XUnitContext::kInfo))
        pStream->Printf("TurnLinks %s %lld\n", pszWhat, static_cast<long long>(nValue));
}

// Request ids pass through the turn logic as signed numbers: the camera
// manager's invalid id is the turn logic's "no request".
static_assert(static_cast<int32_t>(kInvalidCameraRequestId) == TurnDirectorHooks::kNoRequest);

// The cameras and the story engine. Scenes, speech and the grub group
// manager keep the defaults, which already reach the director.
class DirectorLink : public TurnDirectorHooks
{
public:
    // A team entered the hot seat: the camera manager's new-turn command
    // wakes the director and sends the tracking camera after the new grub.
    void RequestGrubCamera(uint32_t) override
    {
        if (CameraMan* pCam = CameraMan::GetInstance())
        {
            pCam->NewTurn();
            Note("GrubCamera", 0);
        }
    }
    int32_t RequestShake(uint32_t uAmount) override
    {
        CameraMan* pCam = CameraMan::GetInstance();
        if (!pCam)
            return kNoRequest;
        const CameraRequestId uRequest = pCam->RequestShake(static_cast<float>(uAmount));
        Note("TurnShake", static_cast<int32_t>(uRequest));
        return static_cast<int32_t>(uRequest);
    }
    bool IsRequestActive(int32_t nRequest) override
    {
        CameraMan* pCam = CameraMan::GetInstance();
        if (!pCam || nRequest < 0 || static_cast<uint32_t>(nRequest) >= CameraMan::kMaxRequests)
            return false;
        const CameraRequest& rRequest = pCam->GetRequest(static_cast<uint32_t>(nRequest));
        return rRequest.IsActive() && rRequest.m_eState != kRequestState_Finished;
    }
    void WithdrawRequest(int32_t nRequest) override
    {
        CameraMan* pCam = CameraMan::GetInstance();
        if (pCam && nRequest >= 0 && static_cast<uint32_t>(nRequest) < CameraMan::kMaxRequests)
            pCam->WithdrawRequest(static_cast<CameraRequestId>(nRequest));
    }
    // "Turn <n>" under the round's story.
    uint32_t OpenTurnStory(uint32_t uRoundStory, uint32_t uTeamTurns) override
    {
        StoryHelper* pHelper = StoryHelper::GetInstance();
        if (!pHelper)
            return ~0u;
        const uint32_t uStory = pHelper->AddTurn(uRoundStory, uTeamTurns);
        Note("TurnStory", uStory == ~0u ? -1 : static_cast<int64_t>(uStory));
        return uStory;
    }
    void ReleaseStory(uint32_t uStory) override
    {
        if (StoryHelper* pHelper = StoryHelper::GetInstance(); pHelper && uStory != ~0u)
            pHelper->Release(uStory);
    }
};

// The screen effects and the background. The scenery and debris turn
// hooks keep their defaults: neither manager has work at a turn's start or
// end. The crates are the payload manager's: they go on down the chain to
// whatever that manager installed, before or after this link.
class WorldLink : public TurnWorldHooksChain
{
public:
    void AddScreenEffect(const char* pszEffect, uint32_t uSteps) override
    {
        if (EffectsMan* pEffects = EffectsMan::GetInstance())
            pEffects->AddEffectRequest(pszEffect, uSteps);
    }
    void RemoveScreenEffect(const char* pszEffect, uint32_t uSteps) override
    {
        if (EffectsMan* pEffects = EffectsMan::GetInstance())
            pEffects->WithdrawEffectRequest(pszEffect, uSteps);
    }
    void BackgroundSuddenDeath() override
    {
        if (BackgroundMan* pBackground = BackgroundMan::GetInstance())
        {
            pBackground->StartSuddenDeath();
            Note("SuddenDeathBackground", 0);
        }
    }
    void RaiseWater(float fAmount) override
    {
        if (BackgroundMan* pBackground = BackgroundMan::GetInstance())
            pBackground->RaiseWater(fAmount);
    }
};

DirectorLink g_Director;
WorldLink g_World;
TurnDirectorHooks* g_pPreviousDirector = nullptr;
TurnWorldHooks* g_pPreviousWorld = nullptr;

uint32_t ExplosionShake(float fAmount)
{
    CameraMan* pCam = CameraMan::GetInstance();
    if (!pCam)
        return kInvalidCameraRequestId;
    const CameraRequestId uRequest = pCam->RequestShake(fAmount);
    Note("ExplosionShake", static_cast<int32_t>(uRequest));
    return uRequest;
}

void ExplosionWithdrawShake(uint32_t uRequest)
{
    CameraMan* pCam = CameraMan::GetInstance();
    if (pCam && uRequest < CameraMan::kMaxRequests)
        pCam->WithdrawRequest(uRequest);
}

// The cameras start each round at the round's own zoom (close, mid, far).
class CameraLink : public CameraManHooksChain
{
public:
    uint32_t GetRoundStartZoom() override
    {
        if (MatchSpec::GetCurrentRoundIndex() < 0)
            return Next().GetRoundStartZoom();
        const uint32_t uZoom = MatchSpec::GetCurrentRoundCameraStartZoom();
        return uZoom < 3 ? uZoom : 2u;
    }
};
CameraLink g_Camera;
} // namespace

namespace TurnLinks
{
void Install(bool bInstall)
{
    ExplosionManHooks& rExplosions = ExplosionMan::GetHooks();
    if (bInstall)
    {
        if (&GetTurnDirectorHooks() == &g_Director)
            return;
        g_pPreviousDirector = SetTurnDirectorHooks(&g_Director);
        g_pPreviousWorld = SetTurnWorldHooks(&g_World);
        g_World.m_pNext = g_pPreviousWorld;
        rExplosions.RequestShake = &ExplosionShake;
        rExplosions.WithdrawShake = &ExplosionWithdrawShake;
        g_Camera.Install(true);
        return;
    }
    g_Camera.Install(false);
    const ExplosionManHooks defaults;
    if (rExplosions.RequestShake == &ExplosionShake)
        rExplosions.RequestShake = defaults.RequestShake;
    if (rExplosions.WithdrawShake == &ExplosionWithdrawShake)
        rExplosions.WithdrawShake = defaults.WithdrawShake;
    if (&GetTurnWorldHooks() == &g_World)
        SetTurnWorldHooks(g_pPreviousWorld);
    g_World.m_pNext = nullptr;
    if (&GetTurnDirectorHooks() == &g_Director)
        SetTurnDirectorHooks(g_pPreviousDirector);
}
} // namespace TurnLinks
