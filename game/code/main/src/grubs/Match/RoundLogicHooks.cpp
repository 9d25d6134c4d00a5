/*
 * Carries out the round's requests by handing them to engine modules, whose instances are looked
 * up at the time of the call and not stored. The round gets its object from GetRoundLogicHooks,
 * which gives the installed one or the shared default, and virtual dispatch picks the body, so a
 * derived class can replace some answers and inherit the rest. The sole state kept here is the
 * pointer to the installed object; landscape, cameras, fades and sounds belong to their modules.
 * Where a module is absent, actions do nothing and queries return a fallback. Camera requests
 * return an id that the caller keeps and passes back to aim, poll or withdraw them.
 */
#include "grubs/Match/RoundLogicHooks.h"

#include "grubs/Camera/CameraHelpers.h"
#include "grubs/Camera/CameraWorld.h"
#include "grubs/Director/BadCameraMan.h"
#include "grubs/Director/CameraMan.h"
#include "grubs/Director/DirectorService.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Landscape3D/LandGen.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Landscape3D/RandomLandscape.h"
#include "grubs/Landscape3D/SmokeEffect.h"
#include "grubs/Match/FanFare.h"
#include "grubs/Match/MatchLandRounds.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/ScoreKeeper.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/BaseBackground.h"
#include "grubs/World/FadeMan.h"
#include "grubs/World/LoadingScreen.h"
#include "grubs/World/RandomLandObjectMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/FrameTiming.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/GameFlowHooks.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ThemeMan.h"
#include "landscape/BaseLandscape.h"
#include "qorhelp/IXCamera.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "script/ScriptDatum.h"
#include "xapp/QorTaskAppBase.h"
#include "xrm/GRM_Defines.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
RoundLogicHooks g_DefaultHooks;
// Null means that g_DefaultHooks answers. The pointer does not own its object, and nothing here
// locks it.
RoundLogicHooks* g_pHooks = nullptr;

// Asked again at every call, so hooks installed later in the game flow are picked up; callers test
// the result for null.
GameFlowHooks* FlowHooks() { return GameFlow::GetHooks(); }

// The visual landscape, only while the landscape manager holds a landscape.
Landscape3D* HeldLandscape3D()
{
    // The manager can exist without an active landscape, so both are tested before the visual
    // landscape is handed out. The result may still be null.
    const LandscapeMan* pMan = LandscapeMan::GetInstance();
    return pMan && pMan->IsActive() ? Landscape3D::GetSelf() : nullptr;
}
} // namespace

// The caller keeps ownership, and the object must outlive its installation. Passing the returned
// pointer back undoes the change, and this nests: installing A returns null, installing B then
// returns A, and setting A and then null restores the defaults.
RoundLogicHooks* SetRoundLogicHooks(RoundLogicHooks* pHooks)
{
    RoundLogicHooks* pOld = g_pHooks;
    g_pHooks = pHooks;
    return pOld;
}

// Always yields an object, so callers need no null test. A reference kept across
// SetRoundLogicHooks still names the earlier object, so fetch it again after a change.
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

void RoundLogicHooks::LoadingUpdate()
{
    // The refresh goes straight to the loading screen instance, not through the game flow's hooks
    // as the four calls above do.
    if (LoadingScreen* pScreen = LoadingScreen::GetInstance())
        pScreen->Tick();
}

void RoundLogicHooks::EnableGameChannels() { UserMan::EnableGameChannels(); }

void RoundLogicHooks::LockUi() { GameFlow::LockUi(true); }
void RoundLogicHooks::ReleaseUi() { GameFlow::ReleaseUi(); }

void RoundLogicHooks::LoadThemePreview() { ThemeMan::LoadPreviewResources(); }
void RoundLogicHooks::UnloadThemePreview() { ThemeMan::UnloadPreviewResources(); }

// Any stage other than 11 takes the music and sound branch, so 4 is not checked for. A failed
// HRESULT from the theme manager comes back as false.
bool RoundLogicHooks::LoadThemeResources(uint32_t uStage)
{
    // Stage 11 is the theme's graphics for the landscape; stage 4 its
    // music and sounds for play.
    const uint32_t uMask = uStage == 11 ? ThemeMan::kMask_Graphics : (ThemeMan::kMask_Music | ThemeMan::kMask_Sound);
    return XSUCCEEDED(ThemeMan::LoadCurrentTheme(uMask));
}

void RoundLogicHooks::UnloadThemeResources() { ThemeMan::UnloadCurrentTheme(); }

void RoundLogicHooks::LoadPreviewTextures()
{
    // The theme name is read at the time of the call, so the wanted theme must be current before
    // this runs.
    if (Landscape3D* pLand = Landscape3D::GetSelf())
        pLand->LoadPreviewTextures(ThemeMan::GetThemeName());
}

void RoundLogicHooks::LoadLandscapeTextures(bool bForts)
{
    Landscape3D* pLand = Landscape3D::GetSelf();
    if (!pLand)
        return;
    if (bForts)
        pLand->LoadFortTextures();
    else
        pLand->LoadLandscapeTextures();
}

// Bundles and single resources go to the graphical resource manager only
// when the program has made one: without it there is nothing to load into.
void RoundLogicHooks::LoadBundle(const char* pszBundle)
{
    if (GrmGetManager())
        QorHelp::GrmLoadBundle(pszBundle);
}

void RoundLogicHooks::UnloadBundle(const char* pszBundle)
{
    if (GrmGetManager())
        QorHelp::GrmUnloadBundle(pszBundle);
}

void RoundLogicHooks::SetSmokeInGame(bool bInGame)
{
    // The effect's setting has the opposite sense: bInGame true becomes SetFrontEnd(false).
    if (SmokeEffect* pSmoke = SmokeEffect::GetInstance())
        pSmoke->SetFrontEnd(!bInGame);
}

// The theme's physics objects first, then every physics-object resource
// group, each into a free descriptor slot of the physics manager.
void RoundLogicHooks::LoadPhysicsDescriptors()
{
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pPhysics)
        return;
    // A theme without physics objects skips this part, and null children are passed over.
    // Descriptors are loaded by the name of the datum, not by its contents.
    if (const Script::Datum* pObjects = ThemeMan::GetPhysicsObjects())
        for (int32_t i = 0; i < pObjects->GetCount(); ++i)
            if (const Script::Datum* pObject = pObjects->GetChild(i))
                pPhysics->LoadDescriptor(pObject->GetName().GetText());
    const uint32_t uGroups = ResourceGroupMan::GetGroupCount(kResourceType_PhysicsObjects);
    for (uint32_t i = 0; i < uGroups; ++i)
        if (const Script::Datum* pGroup = ResourceGroupMan::GetGroup(kResourceType_PhysicsObjects, i))
            pPhysics->LoadDescriptor(pGroup->GetName().GetText());
}

// Without a generator the answer is kStage_Invalid, so a caller waiting for a particular stage
// must reckon with that value too.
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
    // Clearing the active flag makes HasLandscape false, and from then on RebuildLandscape3D and
    // SetLandVisible(true) do nothing.
    if (LandscapeMan* pMan = LandscapeMan::GetInstance())
    {
        pMan->DestroyLandscape();
        pMan->SetActive(false);
    }
}

// Land is shown only over a landscape the manager holds; hiding needs none.
void RoundLogicHooks::SetLandVisible(bool bVisible)
{
    // The flag picks the lookup. After DestroyLandscape, SetLandVisible(true) gets null and leaves
    // the land alone, while SetLandVisible(false) still reaches an existing Landscape3D and hides
    // it.
    if (Landscape3D* pLand = bVisible ? HeldLandscape3D() : Landscape3D::GetSelf())
        pLand->SetVisible(bVisible);
}

void RoundLogicHooks::RebuildLandscape3D()
{
    if (LandscapeMan* pMan = LandscapeMan::GetInstance(); pMan && pMan->IsActive())
        pMan->GetLandscape().Rebuild3DFromCollision();
}

void RoundLogicHooks::PlaceRandomObjects(TaskObject* pMan)
{
    // The round knows the manager as a plain TaskObject. The cast turns null or an object of
    // another class into null, and the call then does nothing.
    if (RandomLandObjectMan* pObjects = dynamic_cast<RandomLandObjectMan*>(pMan))
        pObjects->FinaliseObjects();
}

void RoundLogicHooks::DropRandomObjects(TaskObject* pMan)
{
    if (RandomLandObjectMan* pObjects = dynamic_cast<RandomLandObjectMan*>(pMan))
        pObjects->SpawnMatchObjects();
}

// Both pointers must be valid, as they are written before anything is tested. With no landscape
// manager the caller reads a size of 0 by 0.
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
        // Only the front end's scenery has the second layer: a match's
        // background has nothing there to show or hide.
        if (pMan->HasSecondMesh())
            pMan->SetSecondVisible(bSecond);
    }
}

void RoundLogicHooks::StartBackground()
{
    const BackgroundMan* pMan = BackgroundMan::GetInstance();
    // A missing manager and a manager with no background end the same way: neither the ambient
    // sound nor the intro track starts.
    if (BaseBackground* pBackground = pMan ? pMan->GetBackground() : nullptr)
    {
        pBackground->StartAmbientSound();
        pBackground->StartIntroTrack();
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
    // The tests run left to right, so a null or empty name gives false without reaching the
    // director.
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
        // The colour is cleared after the fades are finished, so a colour left by a finishing fade
        // does not stay.
        pFade->Finish();
        pFade->ClearFadeColour();
    }
}

void RoundLogicHooks::PlaceStartCamera(float x, float y, uint32_t uZoom)
{
    IXCamera* pCamera = GetCameraWorldHooks().GetAppCamera();
    if (!pCamera)
        return;
    // Position and target share x and y and differ in depth: for (10, 20) the camera stands at
    // (10, 20, d), d being the zoom index's distance, and looks at (10, 20, 0).
    pCamera->SetPosition(x, y, CameraHelpers::GetZoomDistance(uZoom));
    pCamera->SetTarget(x, y, 0.0f);
    // The view is read back from the camera, so this must follow both setters and come before the
    // release.
    FrameTiming::SetStartView(pCamera->GetPosition(), pCamera->GetTarget());
    // Gives back the reference obtained from GetAppCamera. The early return above holds none, and
    // the pointer must not be used after this.
    pCamera->Release();
}

void RoundLogicHooks::SetRenderCamera()
{
    BadCameraMan::TakeAppCamera();
}

int32_t RoundLogicHooks::RequestIntroCamera()
{
    CameraMan* pCam = CameraMan::GetInstance();
    return pCam ? static_cast<int32_t>(pCam->RequestCamera(kRequestTypeCamera_Intro)) : -1;
}

bool RoundLogicHooks::IsIntroFinished(int32_t nRequest)
{
    CameraMan* pCam = CameraMan::GetInstance();
    // No camera manager counts as finished; otherwise a round that got -1 from RequestIntroCamera
    // would wait for an intro that cannot end.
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

// nRequest is the id returned by the camera request. The target is set from x and y alone: {3, 4,
// 5} aims at x 3, y 4, and the third value is not read.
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

// The narration groups load as speech.
void RoundLogicHooks::LoadAudioGroup(const char* pszGroup)
{
    if (SoundResourceMan* pSounds = SoundResourceMan::GetInstance())
        pSounds->LoadGroup(pszGroup, SoundResourceMan::kMode_Speech);
}

void RoundLogicHooks::UnloadAudioGroup(const char* pszGroup)
{
    if (SoundResourceMan* pSounds = SoundResourceMan::GetInstance())
        pSounds->UnloadGroup(pszGroup);
}

// One resource at a time with the manager's progress callback taken off,
// so a team's small loads do not drive the loading screen; put back after.
bool RoundLogicHooks::LoadTeamResource(const char* pszFolder, const char* pszName)
{
    IXGraphicalResourceManager* pManager = GrmGetManager();
    // With no manager there is nothing to load into, and that counts as success, so the caller
    // does not take it for a failed resource.
    if (!pManager)
        return true;
    // Setting a callback returns the one it replaces, which is kept here for putting back.
    const XGrmProgressCallback pfnProgress = pManager->SetProgressCallback(nullptr);
    const HRESULT hRes = QorHelp::GrmLoadResource(pszFolder, pszName);
    // Restored before the result is looked at, so a failed load also leaves the callback in place.
    pManager->SetProgressCallback(pfnProgress);
    return XSUCCEEDED(hRes);
}

bool RoundLogicHooks::ReleaseTeamResource(const char* pszName)
{
    // No manager counts as released, matching LoadTeamResource; the release is then not attempted.
    return !GrmGetManager() || XSUCCEEDED(QorHelp::GrmReleaseResource(pszName));
}

void RoundLogicHooks::ClearGuiInput() { LogicalGuiInput::Reset(); }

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
    // The fanfare is created before it is enabled. FanfareStep then drives it, and StopFanfare and
    // CleanUpFanfare are separate calls, so stopping it does not destroy it.
    FanFare::Create();
    FanFare::Enable();
}

void RoundLogicHooks::FanfareStep() { FanFare::Update(); }
void RoundLogicHooks::StopFanfare() { FanFare::Stop(); }
void RoundLogicHooks::CleanUpFanfare() { FanFare::Destroy(); }

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("RoundLogicHooks", g_pHooks != nullptr)
