// The render pipeline's scene script "common:/Scripts/SceneScript.xss":
// the shadow maps first; the one-frame clears of the fluid and smoke
// canvases; the smoke's inputs and the fluid step (advection, two smoothing
// passes, divergence, pressure relaxation, the velocity push) and the smoke
// step into "Smoke1" or "Smoke2" (the smoke effect swaps them); the
// background, the match and the water drawn off screen ("OSC" and its depth
// "OSD"); the blur chain down to "BlurCol1" and "BlurCol3"; then the
// post-processing and GUI pass, whose first layer combines the off-screen
// picture with blurs, smoke and water onto the screen (into "AACanvas"
// while anti-aliasing is on), and the anti-aliasing pass that puts that
// picture on the screen. With the light effects the world is drawn smaller
// than the screen: the combination is drawn at the world's size into
// "Combined" (the pass "SmallCombine", off as written) and its layer on the
// screen gives way to "Upscale", one read a pixel stretching that picture
// over the screen, under the HUD and the GUI drawn at the screen's size. The HUD's and the GUI's layers draw unsorted, in
// the order their items were made (a panel before the texts on it: the
// clock's panels before its digits, a name's box before the name): sorted
// by state, that order would follow where shaders happen to lie in memory,
// and sorted back to front it would be any order, since every HUD item
// stands at depth 0 (a panel then covered the clock's digits).
// The depth is cleared between the HUD's layers and the GUI's: a GUI
// screen over the match (the weapon panel, the hand-over card, the
// round-end screen) must cover every name plate and marker of the world,
// yet its items stand deeper than the HUD's, so the plates' depth would
// have won over the screen drawn after them.
// The main pass and the two shadow passes carry the codes the landscape's
// two shapes are tagged with ("NORM", "SHAD"): a pass without a code draws
// every tagged shape, and the shadow shape (its program writes white over
// the whole land) would cover the main pass's landscape.
// The sea ("MainBackWater") is drawn after the match's main pass, in its
// depth: the water's near part covers the land's foot and the land hides
// the water behind it (before the main pass, whose first layer clears the
// depth, the land covered the sea everywhere); the effects of "MainBack2"
// come after it, so a splash stands in front of the water.
#include "qordatagen/DataGen.h"

namespace DataGen
{
namespace
{
// The one-frame clears share one layer whose function switches the pass
// off after it ran. Relaxation steps of the pressure a frame (an even count).
constexpr int32_t kPressureSteps = 16;
const char c_SceneScript[] = R"(Define Surface 'ForegroundShadowMap' Format 'DEPTH24' Width 1024 Height 1024
Define Surface 'BackgroundShadowMap' Format 'DEPTH24' Width 1024 Height 1024
Define Surface 'SceneDepth' Format 'DEPTH24' Width %100 Height %100
Define Surface 'AASurfaceCol' Format 'ARGB8' Width %100 Height %100
Define Surface 'OSC' Format 'ARGB8' Width %100 Height %100
Define Surface 'OSD' Format 'DEPTH24' Width %100 Height %100
Define Surface 'CombinedCol' Format 'ARGB8' Width %100 Height %100
Define Surface 'Water1Col' Format 'ARGB8' Width %50 Height %50
Define Surface 'Water2Col' Format 'ARGB8' Width %50 Height %50
Define Surface 'Water3Col' Format 'ARGB8' Width %50 Height %50
Define Surface 'BlurCol1' Format 'ARGB8' Width %25 Height %25
Define Surface 'BlurCol2' Format 'ARGB8' Width %25 Height %25
Define Surface 'BlurCol3' Format 'ARGB8' Width %25 Height %25
Define Surface 'SmokeInputCol' Format 'ARGB8' Width %25 Height %25
Define Surface 'Smoke1Col' Format 'ARGB8' Width %25 Height %25
Define Surface 'Smoke2Col' Format 'ARGB8' Width %25 Height %25
Define Surface 'VelocityInputCol' Format 'ARGB8' Width %25 Height %25
Define Surface 'PressureInputCol' Format 'ARGB8' Width %25 Height %25
Define Surface 'Velocity1Col' Format 'RGBAF' Width %25 Height %25
Define Surface 'Velocity2Col' Format 'RGBAF' Width %25 Height %25
Define Surface 'Pressure1Col' Format 'RGBAF' Width %25 Height %25
Define Surface 'Pressure2Col' Format 'RGBAF' Width %25 Height %25
Define Surface 'DivergenceCol' Format 'RGBAF' Width %25 Height %25
Define Surface 'ThemeLightmap' Format 'ARGB8' Width 256 Height 256
Define Canvas 'ForegroundShadowCanvas' Colour None Depth 'ForegroundShadowMap'
Define Canvas 'BackgroundShadowCanvas' Colour None Depth 'BackgroundShadowMap'
Define Canvas 'AACanvas' Colour 'AASurfaceCol' Depth 'SceneDepth'
Define Canvas 'OffScreen' Colour 'OSC' Depth 'OSD'
Define Canvas 'Combined' Colour 'CombinedCol' Depth None
Define Canvas 'Water1' Colour 'Water1Col' Depth None
Define Canvas 'Water2' Colour 'Water2Col' Depth None
Define Canvas 'Water3' Colour 'Water3Col' Depth None
Define Canvas 'Blur1' Colour 'BlurCol1' Depth None
Define Canvas 'Blur2' Colour 'BlurCol2' Depth None
Define Canvas 'Blur3' Colour 'BlurCol3' Depth None
Define Canvas 'SmokeInput' Colour 'SmokeInputCol' Depth None
Define Canvas 'Smoke1' Colour 'Smoke1Col' Depth None
Define Canvas 'Smoke2' Colour 'Smoke2Col' Depth None
Define Canvas 'VEC' Colour 'VelocityInputCol' Depth None
Define Canvas 'PRC' Colour 'PressureInputCol' Depth None
Define Canvas 'Velocity1' Colour 'Velocity1Col' Depth None
Define Canvas 'Velocity2' Colour 'Velocity2Col' Depth None
Define Canvas 'Pressure1' Colour 'Pressure1Col' Depth None
Define Canvas 'Pressure2' Colour 'Pressure2Col' Depth None
Define Canvas 'Divergence' Colour 'DivergenceCol' Depth None
Define Canvas 'ILC' Colour 'ThemeLightmap' Depth None
Define Pass 'GlobalLighting' Using Canvas 'ILC' Clear Colour (0, 0, 0, 255)
{
    'GlobalLighting' Call Function 'DisableActivePass'
}
Define Pass 'ForegroundShadow' Code 'SHAD' Using Canvas 'ForegroundShadowCanvas' Clear Depth
{
    'Shadow'
}
Define Pass 'BackgroundShadow' Code 'SHAD' Using Canvas 'BackgroundShadowCanvas' Clear Depth
{
    'Shadow'
}
Define Pass 'InitialFluidClear' Using Canvas 'Velocity1' Clear Colour (0, 0, 0, 0) Disabled
{
    Shared 'OnceOnly' Call Function 'DisableActivePass'
}
Define Pass 'FluidClear2' Using Canvas 'Velocity2' Clear Colour (0, 0, 0, 0)
{
    Shared 'OnceOnly'
}
Define Pass 'FluidClear3' Using Canvas 'Pressure1' Clear Colour (0, 0, 0, 0)
{
    Shared 'OnceOnly'
}
Define Pass 'FluidClear4' Using Canvas 'Pressure2' Clear Colour (0, 0, 0, 0)
{
    Shared 'OnceOnly'
}
Define Pass 'FluidClear5' Using Canvas 'Divergence' Clear Colour (0, 0, 0, 0)
{
    Shared 'OnceOnly'
}
Define Pass 'InitialSmokeClear' Using Canvas 'Smoke2' Clear Colour (0, 0, 0, 0) Disabled
{
    Shared 'OnceOnly'
}
Define Pass 'InitialSmoke1Clear' Using Canvas 'Smoke1' Clear Colour (0, 0, 0, 0) Disabled
{
    Shared 'OnceOnly'
}
Define Pass 'RenderVelocityInput' Using Canvas 'VEC' Clear Colour (128, 128, 0, 0)
{
    'SmokeVelocity'
}
Define Pass 'RenderPressureInput' Using Canvas 'PRC' Clear Colour (0, 0, 0, 0)
{
    'SmokePressure'
}
Define Pass 'RenderSmokeInput' Using Canvas 'SmokeInput' Clear Colour (0, 0, 0, 0)
{
    'ForegroundParticles'
}
Define Pass 'Fluid1' Using Canvas 'Velocity2'
{
    'Advect'
}
Define Pass 'Fluid2' Using Canvas 'Velocity1'
{
    Shared 'SoftenVelocity1'
}
Define Pass 'Fluid3' Using Canvas 'Velocity2'
{
    Shared 'SoftenVelocity2'
}
Define Pass 'Fluid6' Using Canvas 'Divergence'
{
    'CalculatePressure'
}
Define Pass 'Fluid7' Using Canvas 'Pressure2'
{
    'NOP'
}
%RELAX%Define Pass 'Fluid13' Using Canvas 'Velocity1'
{
    'VelocityPush'
}
Define Pass 'SmokeProcessing' Using Canvas 'Smoke1'
{
    'SmokeProcessing'
}
Define Pass 'MainBack' Using Canvas 'OffScreen' Clear Colour (0, 0, 0, 255) Clear Depth Shadow From 'BackgroundShadow'
{
    Disabled 'BlitBackground'
    'Background' 'BackgroundSnow' 'Accessories'
}
Define Pass 'Main' Code 'NORM' Using Canvas 'OffScreen' Shadow From 'ForegroundShadow'
{
    'GuiBackground' Call Function 'ClearZ'
    'Landscape' Call Function 'UpdateLandscape'
    'FullScreenQuad' '3D' 'Grubs'
    Sort(State,BackToFront) 'Sorted'
    'FrontGrubs' 'Wind' '3DAlpha'
}
Define Pass 'MainBackWater' Using Canvas 'OffScreen' Shadow From 'BackgroundShadow'
{
    'WaterBack'
}
Define Pass 'MainBack2' Using Canvas 'OffScreen' Shadow From 'ForegroundShadow'
{
    'Weapons' 'Foreground'
}
Define Pass 'RenderWater' Using Canvas 'Water1' Clear Colour (0, 0, 0, 0)
{
    'WaterFront'
}
Define Pass 'BlurWaterH' Using Canvas 'Water2'
{
    'WaterFront'
}
Define Pass 'BlurWaterV' Using Canvas 'Water3'
{
    'WaterFront'
}
Define Pass 'BlurDownSample' Using Canvas 'Blur1'
{
    'Blit'
}
Define Pass 'VerticalBlur' Using Canvas 'Blur2'
{
    'Blur'
}
Define Pass 'HorizontalBlur' Using Canvas 'Blur1'
{
    'Blur'
}
Define Pass 'VerticalBlur2' Using Canvas 'Blur2'
{
    'Blur'
}
Define Pass 'HorizontalBlur2' Using Canvas 'Blur3'
{
    'Blur'
}
Define Pass 'SmallCombine' Using Canvas 'Combined' Disabled
{
    'CombineLayers'
}
Define Pass 'PostProcess' Using Canvas None Clear Colour (0, 0, 0, 255) Clear Depth
{
    'CombineLayers' Disabled 'Upscale'
    'Refraction' 'WaterBubbles' 'PostSmokeParticles' 'WindEffects' 'BomberBird' 'Blur'
    '3DCursors' Call Function 'ClearZ'
    Sort(Unsorted,Unsorted)
    'Hud' 'Hud2' 'ReplayHUD' Call Function 'ClearZ'
    'GuiBackFade' 'Gui1' 'GuiForeground' 'Gui2' 'Gui3' 'GuiForeground2'
    'Popup1' 'Popup2' 'Loading'
    Call Function 'DisableAlphaWrite'
    'Fade'
    Call Function 'EnableAlphaWrite'
    'DebugText'
}
Define Pass 'AAPass' Using Canvas None Disabled
{
    'AALayer'
}
)";
} // namespace

std::vector<std::string> SceneScriptPaths()
{
    return {"commondata/Scripts/SceneScript.xss"};
}

bool WriteSceneScript(Context& context)
{
    // The pressure relaxation: Jacobi steps between the two pressure
    // canvases, ending in "Pressure2Col", which the velocity push reads and
    // the next frame starts from.
    std::string strRelax;
    for (int32_t i = 1; i <= kPressureSteps; ++i)
    {
        const bool bFirst = i % 2 == 1;
        strRelax += "Define Pass 'Relax" + std::to_string(i) + "' Using Canvas '" +
                    (bFirst ? "Pressure1" : "Pressure2") + "'\n{\n    Shared '" +
                    (bFirst ? "SoftenPressure1" : "SoftenPressure2") + "'\n}\n";
    }
    std::string strText(c_SceneScript);
    const std::string strMark = "%RELAX%";
    strText.replace(strText.find(strMark), strMark.size(), strRelax);
    return context.WriteText("commondata/Scripts/SceneScript.xss", strText);
}
} // namespace DataGen
