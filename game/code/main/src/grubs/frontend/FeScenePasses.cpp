/*
 * Switches passes of the render scene script by name, from a caller's list or from the two fixed
 * groups held here. Both group functions hand their table to FeSwitchScenePasses, which calls the
 * pointer g_pfnSwitch once per name. That pointer starts at ScriptSwitch and is shared by all
 * callers, so replacing it redirects the switches that follow.
 */
#include "grubs/frontend/FeScenePasses.h"

#include <iterator>

#include "grubs/framework/GameApp.h"
#include "qorhelp/IXRenderManager.h"
#include "xrender/SceneScript.h"

namespace
{
const char* const c_apszClearingPasses[] = {"InitialFluidClear", "InitialSmokeClear", "FluidClear2",
                                            "FluidClear3",       "FluidClear4",       "FluidClear5"};
const char* const c_apszGamePasses[] = {"ForegroundShadow", "Main",         "BackgroundShadow", "MainBack",
                                        "MainBackWater",    "MainBack2",    "RenderWater",      "BlurWaterH",
                                        "BlurWaterV",       "BlurDownSample", "VerticalBlur",   "HorizontalBlur",
                                        "VerticalBlur2",    "HorizontalBlur2"};

void ScriptSwitch(const char* pszPass, bool bOn)
{
    // The script is looked up afresh for each pass, and a null anywhere along the chain, such as
    // no application yet, makes the switch do nothing.
    GameApp* pApp = GameApp::Get();
    IXRenderManager* pRenderer = pApp ? pApp->GetRenderManager() : nullptr;
    SceneScript* pScript = pRenderer ? pRenderer->GetSceneScript() : nullptr;
    if (ScenePass* pPass = pScript ? pScript->FindPass(pszPass) : nullptr)
        pPass->SetEnabled(bOn);
}
FeScenePassSwitch g_pfnSwitch = &ScriptSwitch;
} // namespace

void FeSetScenePassSwitch(FeScenePassSwitch pfnSwitch)
{
    g_pfnSwitch = pfnSwitch ? pfnSwitch : &ScriptSwitch;
}

void FeSwitchScenePasses(const char* const* apszPasses, uint32_t uCount, bool bOn)
{
    for (uint32_t u = 0; u < uCount; ++u)
        g_pfnSwitch(apszPasses[u], bOn);
}

void FeSwitchClearingPasses(bool bOn)
{
    FeSwitchScenePasses(c_apszClearingPasses, static_cast<uint32_t>(std::size(c_apszClearingPasses)), bOn);
}

void FeSetGameScenePassesOff(bool bOff)
{
    // The sense flips here: bOff true passes false on, which disables the passes.
    FeSwitchScenePasses(c_apszGamePasses, FeGetGameScenePassCount(), !bOff);
}

uint32_t FeGetGameScenePassCount()
{
    return static_cast<uint32_t>(std::size(c_apszGamePasses));
}

const char* FeGetGameScenePass(uint32_t uIndex)
{
    // Indices 0 to 13 name passes; 14 and above give null.
    return uIndex < FeGetGameScenePassCount() ? c_apszGamePasses[uIndex] : nullptr;
}
