#include "grubs/Match/RoundLogicHooks.h"

#include "grubs/Camera/CameraHelpers.h"
#include "grubs/Camera/CameraWorld.h"
#include "grubs/Director/BadCameraMan.h"
#include "grubs/Director/CameraMan.h"
#include "grubs/Director/DirectorService.h"
#include "grubs/Landscape3D/LandGen.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Landscape3D/RandomLandscape.h"
#include "grubs/Match/FanFare.h"
#include "grubs/Match/MatchLandRounds.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/ScoreKeeper.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/FadeMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/GameFlowHooks.h"
#include "grubs/framework/ThemeMan.h"
#include "landscape/BaseLandscape.h"
#include "qorhelp/IXCamera.h"

namespace
{
RoundLogicHooks g_DefaultHooks;
RoundLogicHooks* g_pHooks = nullptr;

GameFlowHooks* FlowHooks() { return GameFlow::GetHooks(); }
} // namespace

RoundLogicHooks* SetRoundLogicHooks(RoundLogicHooks* pHooks)
{
    RoundLogicHooks* pOld = g_pHooks;
    g_pHooks = pHooks;
    return pOld;
}

RoundLogicHooks& GetRoundLogicHooks() { return g_pHooks ? *g_pHooks : g_DefaultHooks; }

void RoundLogicHooks::LoadingFadeToBlack()
{
    if (GameFlowHooks* p = FlowHooks())
        p->LoadingFadeToBlack();
}

void RoundLogicHooks::LoadingFadeFromBlack()
{
    if (GameFlowHooks* p = FlowHooks())
        p->LoadingFadeFromBlack();
}

void RoundLogicHooks::LoadingShow()
{
    if (GameFlowHooks* p = FlowHooks())
        p->LoadingShow();
}

void RoundLogicHooks::LoadingRelease()
{
    if (GameFlowHooks* p = FlowHooks())
        p->LoadingRelease();
}

void RoundLogicHooks::LockUi() { GameFlow::LockUi(true); }
void RoundLogicHooks::ReleaseUi() { GameFlow::ReleaseUi(); }

void RoundLogicHooks::LoadThemePreview() { ThemeMan::LoadPreviewResources(); }
void RoundLogicHooks::UnloadThemePreview() { ThemeMan::UnloadPreviewResources(); }

bool RoundLogicHooks::LoadThemeResources(uint32_t uStage)
{
    // Stage 11 is the theme's graphics for the landscape; stage 4 its
    // music and sounds for play.
    const uint32_t uMask = uStage == 11 ? ThemeMan::kMask_Graphics : (ThemeMan::kMask_Music | ThemeMan::kMask_Sound);
    return XSUCCEEDED(ThemeMan::LoadCurrentTheme(uMask));
}

void RoundLogicHooks::UnloadThemeResources() { ThemeMan::UnloadCurrentTheme(); }

uint32_t RoundLogicHooks::GetGeneratorStage()
{
    const RandomLandscape* pGen = RandomLandscape::GetInstance();
    return pGen ? pGen->GetStage() : RandomLandscape::kStage_Invalid;
}

// The match's own landscape, from the round's seed and template (the
// generator runs over the next steps; the round waits for its stage).
void RoundLogicHooks::BuildLandscape()
{
    LandGen::CreateLandscape(nullptr, true, 0.0f, 0.0f, 0.0f);
    MatchSpec::StoreLandLiveRound();
}

bool RoundLogicHooks::HasLandscape()
{
    const LandscapeMan* pMan = LandscapeMan::GetInstance();
    return pMan && pMan->IsActive();
}

void RoundLogicHooks::DestroyLandscape()
{
    if (LandscapeMan* pMan = LandscapeMan::GetInstance())
    {
        pMan->DestroyLandscape();
        pMan->SetActive(false);
    }
}

void RoundLogicHooks::GetLandscapeSize(float* pfWidth, float* pfHeight)
{
    *pfWidth = 0.0f;
    *pfHeight = 0.0f;
    if (LandscapeMan* pMan = LandscapeMan::GetInstance())
    {
        *pfWidth = pMan->GetLandscape().GetWorldWidth();
        *pfHeight = pMan->GetLandscape().GetWorldHeight();
    }
}

void RoundLogicHooks::ShowBackgroundLayers(bool bFirst, bool bSecond)
{
    if (BackgroundMan* pMan = BackgroundMan::GetInstance())
    {
        pMan->SetVisible(bFirst);
        pMan->SetSecondVisible(bSecond);
    }
}

void RoundLogicHooks::PlayCutscene(const char* pszScene)
{
    if (DirectorService* pDirector = DirectorService::GetInstance())
        pDirector->PlayScene("Cutscene", TrackableHandle(), pszScene);
}

bool RoundLogicHooks::IsScenePlaying(const char* pszScene)
{
    const DirectorService* pDirector = DirectorService::GetInstance();
    return pDirector && pszScene && *pszScene && pDirector->IsScenePlaying(pszScene);
}

void RoundLogicHooks::StopAllScenes()
{
    if (DirectorService* pDirector = DirectorService::GetInstance())
        pDirector->StopAll();
}

void RoundLogicHooks::FinishFades()
{
    if (FadeMan* pFade = FadeMan::GetInstance())
    {
        pFade->Finish();
        pFade->ClearFadeColour();
    }
}

void RoundLogicHooks::PlaceStartCamera(float x, float y, uint32_t uZoom)
{
    IXCamera* pCamera = GetCameraWorldHooks().GetAppCamera();
    if (!pCamera)
        return;
    pCamera->SetPosition(x, y, CameraHelpers::GetZoomDistance(uZoom));
    pCamera->SetTarget(x, y, 0.0f);
    pCamera->Release();
}

void RoundLogicHooks::SetRenderCamera()
{
    BadCameraMan* pSwitcher = BadCameraMan::GetInstance();
    if (!pSwitcher)
        return;
    if (IXCamera* pCamera = GetCameraWorldHooks().GetAppCamera())
    {
        pSwitcher->SetRenderCamera(pCamera);
        pCamera->Release();
    }
}

int32_t RoundLogicHooks::RequestIntroCamera()
{
    CameraMan* pCam = CameraMan::GetInstance();
    return pCam ? static_cast<int32_t>(pCam->RequestCamera(kRequestTypeCamera_Intro)) : -1;
}

bool RoundLogicHooks::IsIntroFinished(int32_t nRequest)
{
    CameraMan* pCam = CameraMan::GetInstance();
    return !pCam || pCam->TimeOutRequest(static_cast<CameraRequestId>(nRequest));
}

int32_t RoundLogicHooks::RequestWinnerZoom()
{
    CameraMan* pCam = CameraMan::GetInstance();
    return pCam ? static_cast<int32_t>(pCam->RequestZoom(kRequestTypeZoom_Far)) : -1;
}

int32_t RoundLogicHooks::RequestWinnerCamera()
{
    CameraMan* pCam = CameraMan::GetInstance();
    return pCam ? static_cast<int32_t>(pCam->RequestCamera(kRequestTypeCamera_Target)) : -1;
}

void RoundLogicHooks::SetCameraTarget(int32_t nRequest, const float afPosition[3])
{
    if (CameraMan* pCam = CameraMan::GetInstance())
    {
        TargetPoint point;
        point.x = afPosition[0];
        point.y = afPosition[1];
        pCam->SetTargetPosition(point, static_cast<CameraRequestId>(nRequest), 0.0f);
    }
}

void RoundLogicHooks::WithdrawCameraRequest(int32_t nRequest)
{
    if (CameraMan* pCam = CameraMan::GetInstance())
        pCam->WithdrawRequest(static_cast<CameraRequestId>(nRequest));
}

void RoundLogicHooks::LoadSpeechBank(const char* pszBank)
{
    if (SoundResourceMan* pSounds = SoundResourceMan::GetInstance())
        pSounds->LoadSpeechBank(pszBank);
}

void RoundLogicHooks::UnloadSpeechBank(const char* pszBank)
{
    if (SoundResourceMan* pSounds = SoundResourceMan::GetInstance())
        pSounds->UnloadSpeechBank(pszBank);
}

void RoundLogicHooks::ResetScoreKeeper() { ScoreKeeper::Begin(); }
void RoundLogicHooks::ScoreKeeperStep() { ScoreKeeper::Update(); }

void RoundLogicHooks::SetScoreWinner(bool bWinner)
{
    // Only a decided round has a result to keep; the celebration's end
    // leaves the keeper as it is.
    if (bWinner)
        ScoreKeeper::SetResultReady();
}

void RoundLogicHooks::StartFanfare()
{
    FanFare::Create();
    FanFare::Enable();
}

void RoundLogicHooks::FanfareStep() { FanFare::Update(); }
void RoundLogicHooks::StopFanfare() { FanFare::Stop(); }
void RoundLogicHooks::CleanUpFanfare() { FanFare::Destroy(); }
