#include "grubs/Landscape3D/Landscape3DUnit.h"

#include "grubs/Landscape3D/Fluid.h"
#include "grubs/Landscape3D/SmokeEffect.h"
#include "grubs/Landscape3D/LandGen.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/framework/ThemeMan.h"
#include "grubs/framework/GameApp.h"
#include "landscape/LodLand.h"

namespace
{
constexpr GUID c_Landscape3DUnitGuid = {0x9A1C4E70, 0x2B5D, 0x4F13, {0x8E, 0x66, 0x0D, 0x3B, 0xA2, 0x59, 0xC4, 0x18}};

// The landscape service's theme questions: the theme description is held
// before the landscape is made (its textures and colours come from it), and
// a campaign mission with textures of its own makes a special landscape.
void EnsureThemeLoaded() { ThemeMan::GetTheme(); }
bool IsCampaignLandscapeMission() { return ThemeMan::GetMissionLandscapeTextures() != nullptr; }

int32_t FactoryStart()
{
    Landscape3D::InstallFactory();
    // The resource "Landscape" calls it with its custom instance.
    GameApp::SetCreationCallback("CreateLandscapeGeometry", &Landscape3D::OnCreateLandscapeGeometry);
    LandGen::InstallThemeSeam();
    LandscapeManHooks& rHooks = LandscapeMan::GetHooks();
    rHooks.EnsureThemeLoaded = &EnsureThemeLoaded;
    rHooks.IsCampaignLandscapeMission = &IsCampaignLandscapeMission;
    return 0;
}

int32_t FactoryStop()
{
    SetLodLandFactory(nullptr);
    GameApp::SetCreationCallback("CreateLandscapeGeometry", nullptr);
    LandGen::RemoveThemeSeam();
    LandscapeManHooks& rHooks = LandscapeMan::GetHooks();
    const LandscapeManHooks defaults;
    if (rHooks.EnsureThemeLoaded == &EnsureThemeLoaded)
        rHooks.EnsureThemeLoaded = defaults.EnsureThemeLoaded;
    if (rHooks.IsCampaignLandscapeMission == &IsCampaignLandscapeMission)
        rHooks.IsCampaignLandscapeMission = defaults.IsCampaignLandscapeMission;
    return 0;
}

// The fluid's and the smoke's quads are built by the resources' geometry
// callbacks, through the application's table.
struct NamedCallback
{
    const char* pszName;
    HRESULT (*pfnCallback)(XCustomInstance*);
};
const NamedCallback c_aScreenEffectCallbacks[] = {
    {"CreateAdvectGeometry", &Fluid::OnCreateAdvectGeometry},
    {"CreateSoftenVelocityGeometry", &Fluid::OnCreateSoftenVelocityGeometry},
    {"CreateRenderPressureGeometry", &Fluid::OnCreateRenderPressureGeometry},
    {"CreateSoftenPressureGeometry", &Fluid::OnCreateSoftenPressureGeometry},
    {"CreateRenderVelocityGeometry", &Fluid::OnCreateRenderVelocityGeometry},
    {"CreateSmokeGeometry", &SmokeEffect::OnCreateSmokeGeometry},
    {"CreateBlurGeometry", &SmokeEffect::OnCreateBlurGeometry},
    {"CreateBlitGeometry", &SmokeEffect::OnCreateBlitGeometry},
    {"CreatePostProcessGeometry", &SmokeEffect::OnCreatePostProcessGeometry},
};

int32_t ScreenEffectsStart()
{
    for (const NamedCallback& rCallback : c_aScreenEffectCallbacks)
        GameApp::SetCreationCallback(rCallback.pszName, rCallback.pfnCallback);
    return 0;
}

int32_t ScreenEffectsStop()
{
    for (const NamedCallback& rCallback : c_aScreenEffectCallbacks)
        GameApp::SetCreationCallback(rCallback.pszName, nullptr);
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(Landscape3D, c_Landscape3DUnitGuid)
QOR_UNIT_MODULE(Landscape3D, "Landscape3DFactory", 0, &FactoryStart, &FactoryStop)
QOR_UNIT_MODULE(Landscape3D, "Landscape3DScreenEffects", 0, &ScreenEffectsStart, &ScreenEffectsStop)
