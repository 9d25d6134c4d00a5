// The game's render pipeline comes from the text scene script
// "common:/Scripts/SceneScript.xss", which the render manager executes every
// frame. This service loads it: it registers the five functions passes may
// call, has the script parsed for the current screen size and installs it.
// It loads once when created and again after every reset of the render
// surfaces, since the script is tied to the screen size. One instance.
#pragma once

#include <cstdint>

#include "xapp/BaseTask.h"

class SceneScript;

class SceneScriptMan : public Service
{
    QOR_DECLARE_TASK_CLASS(SceneScriptMan, XServiceClass)

public:
    static const char* const kScriptPath;

    SceneScriptMan();
    ~SceneScriptMan() override;
    static SceneScriptMan* GetInstance() { return c_pTheInstance; }

    // Reads, parses and installs the script. A missing file is reported and
    // leaves the render manager's script as it was; a parse failure is
    // reported and the script is installed all the same (as far as it
    // parsed). Without a render manager nothing is done.
    void LoadSceneScript();

    // Registers the callback functions on a script that is still to be
    // parsed, in their fixed order. False when one was refused.
    static bool RegisterFunctions(SceneScript* pScript);

    // The shadow maps follow the shadow quality (GameApp's 1 low, 2 medium,
    // 3 high) instead of keeping one size: low draws them at half the size
    // the script gives, medium as given, high at twice (16 to 8192 texels a
    // side); the passes that draw into them follow with their viewports.
    static void ScaleShadowMaps(SceneScript* pScript, uint32_t uQuality);

    // The surfaces the world is drawn into before the screen's combination
    // reads them (its colour and depth), and the one the light effects draw
    // the combination into at the world's size.
    static const char* const kSceneColour;
    static const char* const kSceneDepth;
    static const char* const kSceneCombined;
    // Their side over the screen's with the light effects. A renderer on the
    // processor pays for every pixel of the landscape, the background and
    // the grubs: drawn at this scale, the combination (which samples them
    // by the screen's position, not by texel) stretches them over the
    // whole screen, while the HUD, the menus and their text, drawn after it
    // on the screen itself, stay at the screen's full sharpness. The
    // combination, which reads seven textures at every pixel, is drawn at
    // that size too and stretched over the screen by one read a pixel.
    // Two thirds, not a half: the land's picture has no smaller copies to
    // read from, and at half the side each pixel skips texels of its grain
    // and stones, so the land shimmers as the camera moves over it.
    static constexpr float kLightSceneScale = 2.0f / 3.0f;
    // The smoke's fluid (its inputs, velocity, pressure and divergence)
    // over the size the script gives it, with the light effects. Every
    // relaxation step is a pass over all of its texels, a dozen a frame:
    // at half the side they cost a quarter, each step reaches twice as far
    // and the grid is still as fine as the obstruction map the flow runs
    // against. The smoke it carries keeps its own size; the fluid's
    // settings follow the grid's scale (Fluid::FollowGridScale).
    static constexpr float kLightFluidScale = 0.5f;
    static const char* const kFluidSurfaces[7];
    // With the light effects, the world's surfaces are drawn at that scale,
    // the fluid's at its own, and the passes that draw into them follow
    // with their viewports; with the full effects nothing changes.
    static void ScaleSceneLayers(SceneScript* pScript, bool bLight);

private:
    static SceneScriptMan* c_pTheInstance;
};
