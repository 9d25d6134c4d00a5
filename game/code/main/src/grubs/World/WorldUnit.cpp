#include "grubs/World/WorldUnit.h"

#include "grubs/Camera/CameraWorld.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/AntiAliasing.h"
#include "grubs/World/CustomDraw.h"
#include "grubs/World/DynamicWaterRender.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/FadeGeometry.h"
#include "grubs/World/Flame.h"
#include "grubs/World/FadeMan.h"
#include "grubs/World/LoadingScreen.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/Camera/CameraHelpers.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "qorhelp/IXCamera.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameFlowHooks.h"

namespace
{
constexpr GUID c_WorldUnitGuid = {0x47734CED, 0xA98F, 0x471F, {0x81, 0x70, 0x39, 0x10, 0x59, 0xBC, 0xD4, 0x6A}};

// The game flow makes the loading screen with itself and destroys it with
// itself; it asks the fade manager whether a fade runs, shows and releases
// the loading screen around its loads, loads the game's event groups once
// and stops the front end's music when it leaves.
void FlowCreateLoading()
{
    if (!LoadingScreen::GetInstance())
        new LoadingScreen();
}

void FlowDestroyLoading()
{
    delete LoadingScreen::GetInstance();
}

bool FlowIsFadeInProgress()
{
    const FadeMan* p = FadeMan::GetInstance();
    return p && !p->IsIdle();
}

float FlowFadeOpacity()
{
    const FadeMan* p = FadeMan::GetInstance();
    if (!p)
        return 0.0f;
    return p->IsHeldBlack() ? 1.0f : p->GetCurrentColour()[3];
}

template <void (LoadingScreen::*Fn)()> void FlowLoading()
{
    if (LoadingScreen* p = LoadingScreen::GetInstance())
        (p->*Fn)();
}

void FlowLoadSoundGroups()
{
    if (SoundResourceMan* p = SoundResourceMan::GetInstance())
    {
        p->LoadGameGroups();
        p->LoadFrontEndGroupsAhead();
    }
}

void FlowStopFrontEndSound()
{
    if (SoundResourceMan* p = SoundResourceMan::GetInstance())
        p->StopMusic();
}

void FlowSetAntiAliasing(bool bOn)
{
    if (AntiAliasing* p = AntiAliasing::GetInstance())
        p->SetMode(bOn ? 1 : 0);
}

// The anti-aliasing pass and the custom draw nodes hold scene objects
// outside the task tree; they go before the engine's containers do.
void FlowReleaseEngineObjects()
{
    delete AntiAliasing::GetInstance();
    CustomDraw::ReleaseStatics();
}
} // namespace

int32_t WorldGameFlowStart()
{
    GameFlowWorld world;
    world.pfnCreateLoading = &FlowCreateLoading;
    world.pfnDestroyLoading = &FlowDestroyLoading;
    world.pfnIsFadeInProgress = &FlowIsFadeInProgress;
    world.pfnFadeOpacity = &FlowFadeOpacity;
    world.pfnLoadingShow = &FlowLoading<&LoadingScreen::Show>;
    world.pfnLoadingRelease = &FlowLoading<&LoadingScreen::Release>;
    world.pfnLoadingFadeFromBlack = &FlowLoading<&LoadingScreen::FadeFromBlack>;
    world.pfnLoadingFadeToBlack = &FlowLoading<&LoadingScreen::FadeToBlack>;
    world.pfnHoldViewBlack = [](bool bHeld) {
        if (FadeMan* pFade = FadeMan::GetInstance())
            pFade->HoldBlack(bHeld);
    };
    world.pfnLoadingInitTips = &FlowLoading<&LoadingScreen::InitTips>;
    world.pfnLoadSoundGroups = &FlowLoadSoundGroups;
    world.pfnStopFrontEndSound = &FlowStopFrontEndSound;
    world.pfnSetAntiAliasing = &FlowSetAntiAliasing;
    world.pfnReleaseEngineObjects = &FlowReleaseEngineObjects;
    SetGameFlowWorld(world);
    return 0;
}

int32_t WorldGameFlowStop()
{
    SetGameFlowWorld(GameFlowWorld());
    return 0;
}

namespace
{

// The resource "Fade" builds its overlay through the application's table of
// custom-resource callbacks.
int32_t FadeGeometryStart()
{
    GameApp::SetCreationCallback("CreateFadeGeometry", &FadeGeometry::OnCreateFadeGeometry);
    return 0;
}

int32_t FadeGeometryStop()
{
    GameApp::SetCreationCallback("CreateFadeGeometry", nullptr);
    return 0;
}
// Explosions and flames fire their one-shot effects as the effects
// manager's transients (nothing while there is no manager).
void PlayTransient(const char* pszName, float x, float y, float z)
{
    if (EffectsMan* p = EffectsMan::GetInstance())
        p->PlayTransientEffect(pszName, x, y, z);
}

decltype(ExplosionManHooks::PlayEffect) g_pfnExplosionEffect = nullptr;
decltype(FlameHooks::PlayEffect) g_pfnFlameEffect = nullptr;

} // namespace

int32_t WorldEffectsStart()
{
    g_pfnExplosionEffect = ExplosionMan::GetHooks().PlayEffect;
    g_pfnFlameEffect = Flame::GetHooks().PlayEffect;
    ExplosionMan::GetHooks().PlayEffect = &PlayTransient;
    Flame::GetHooks().PlayEffect = &PlayTransient;
    return 0;
}

int32_t WorldEffectsStop()
{
    if (ExplosionMan::GetHooks().PlayEffect == &PlayTransient && g_pfnExplosionEffect)
        ExplosionMan::GetHooks().PlayEffect = g_pfnExplosionEffect;
    if (Flame::GetHooks().PlayEffect == &PlayTransient && g_pfnFlameEffect)
        Flame::GetHooks().PlayEffect = g_pfnFlameEffect;
    return 0;
}

namespace
{
// The anti-aliasing pass lives as long as the game: its quad is built
// through "CreateAntiAliasGeometry" when the flow first sets the mode.
int32_t AntiAliasingStart()
{
    GameApp::SetCreationCallback("CreateAntiAliasGeometry", &AntiAliasing::OnCreateGeometry);
    if (!AntiAliasing::GetInstance())
        new AntiAliasing();
    return 0;
}

int32_t AntiAliasingStop()
{
    delete AntiAliasing::GetInstance();
    GameApp::SetCreationCallback("CreateAntiAliasGeometry", nullptr);
    return 0;
}

// The custom resource "CustomDraw": its scene root and, per instance, the
// group the next CustomDraw::CreateNode takes.
int32_t CustomDrawStart()
{
    GameApp::SetCreationCallback("CustomDrawCreate", &CustomDraw::OnCreate);
    GameApp::SetCreationCallback("CustomDrawInstance", &CustomDraw::OnInstance);
    return 0;
}

int32_t CustomDrawStop()
{
    CustomDraw::ReleaseStatics();
    GameApp::SetCreationCallback("CustomDrawCreate", nullptr);
    GameApp::SetCreationCallback("CustomDrawInstance", nullptr);
    return 0;
}
} // namespace

namespace
{
// The cameras follow the activity manager's activities (none while there is
// no manager).
bool CameraActivities(int32_t nLevel, const TrackableHandle** ppOwners, uint32_t* puCount)
{
    ActivityMan* p = ActivityMan::GetInstance();
    if (!p)
        return false;
    *ppOwners = p->GetActivityOwners(nLevel, puCount);
    return true;
}

int32_t CameraActivitiesStart()
{
    CameraActivitySource source;
    source.pfnGetActivitiesAtLevel = &CameraActivities;
    SetCameraActivitySource(source);
    return 0;
}

int32_t CameraActivitiesStop()
{
    SetCameraActivitySource(CameraActivitySource());
    return 0;
}
} // namespace

namespace
{
// The resource groups read the application's language, add a pack's texts
// to the GUI's language table and keep the loading screen moving while
// they read many groups.
class ResourceGroupLink : public ResourceGroupHooks
{
public:
    bool GetLanguage(uint32_t* pLanguage, uint32_t* pLocale) override
    {
        const GameApp* pApp = GameApp::Get();
        if (!pApp || !pApp->IsLanguageSet())
            return false;
        *pLanguage = pApp->GetLanguage();
        *pLocale = pApp->GetLocale();
        return true;
    }
    void LoadAdditionalTextTable(const char* pszPath) override
    {
        const GameApp* pApp = GameApp::Get();
        if (pApp && pApp->IsLanguageSet())
            Gui::TextLibImplLoadAdditional(pApp->GetLanguage(), pszPath);
    }
    void StepLoadingScreen() override
    {
        if (LoadingScreen* p = LoadingScreen::GetInstance())
            p->Tick();
    }
};
ResourceGroupLink g_ResourceGroupLink;

// The visual landscape's detail distances follow the camera's close, mid
// and far distances (the camera tweaks).
bool CameraDistances(float* pfClose, float* pfMid, float* pfFar)
{
    *pfClose = CameraHelpers::GetZoomDistance(kZoomType_Close);
    *pfMid = CameraHelpers::GetZoomDistance(kZoomType_Mid);
    *pfFar = CameraHelpers::GetZoomDistance(kZoomType_Far);
    return true;
}

// The backgrounds' water shader reads the screen's size and the camera's
// position (the defaults: 1280 x 720, no camera).
void BackgroundScreenSize(float* pfWidth, float* pfHeight)
{
    if (!GetCameraWorldHooks().GetScreenSize(pfWidth, pfHeight))
        BackgroundHooks{}.GetScreenSize(pfWidth, pfHeight);
}

bool BackgroundCameraPosition(float* pfXYZ)
{
    IXCamera* pCamera = GetCameraWorldHooks().GetAppCamera();
    if (!pCamera)
        return false;
    const XVector3f& v = pCamera->GetPosition();
    pfXYZ[0] = v.x;
    pfXYZ[1] = v.y;
    pfXYZ[2] = v.z;
    pCamera->Release();
    return true;
}

int32_t SeamLinksStart()
{
    ResourceGroupMan::SetHooks(&g_ResourceGroupLink);
    LandscapeMan::GetHooks().GetCameraDistances = &CameraDistances;
    BackgroundMan::GetHooks().GetScreenSize = &BackgroundScreenSize;
    BackgroundMan::GetHooks().GetCameraPosition = &BackgroundCameraPosition;
    return 0;
}

int32_t SeamLinksStop()
{
    BackgroundHooks& rBackground = BackgroundMan::GetHooks();
    if (rBackground.GetScreenSize == &BackgroundScreenSize)
        rBackground.GetScreenSize = BackgroundHooks{}.GetScreenSize;
    if (rBackground.GetCameraPosition == &BackgroundCameraPosition)
        rBackground.GetCameraPosition = BackgroundHooks{}.GetCameraPosition;
    if (LandscapeMan::GetHooks().GetCameraDistances == &CameraDistances)
        LandscapeMan::GetHooks().GetCameraDistances = LandscapeManHooks{}.GetCameraDistances;
    ResourceGroupMan::SetHooks(nullptr);
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(World, c_WorldUnitGuid)
QOR_UNIT_MODULE(World, "WorldGameFlow", 0, &WorldGameFlowStart, &WorldGameFlowStop)
QOR_UNIT_MODULE(World, "WorldFadeGeometry", 0, &FadeGeometryStart, &FadeGeometryStop)
QOR_UNIT_MODULE(World, "WorldEffects", 0, &WorldEffectsStart, &WorldEffectsStop)
QOR_UNIT_MODULE(World, "WorldAntiAliasing", 0, &AntiAliasingStart, &AntiAliasingStop)
QOR_UNIT_MODULE(World, "WorldCustomDraw", 0, &CustomDrawStart, &CustomDrawStop)
QOR_UNIT_MODULE(World, "WorldWaterGeometry", 0, &DynamicWaterRender::StartCallbacks, &DynamicWaterRender::StopCallbacks)
QOR_UNIT_MODULE(World, "WorldCameraActivities", 0, &CameraActivitiesStart, &CameraActivitiesStop)
QOR_UNIT_MODULE(World, "WorldSeamLinks", 0, &SeamLinksStart, &SeamLinksStop)
