// The render pipeline's scene script "common:/Scripts/SceneScript.xss":
// the shadow maps first, then the background, the match and the water, the
// blur chain and the fluid inputs, the post-processing and GUI pass that
// draws into "AACanvas" while anti-aliasing is on, and the anti-aliasing
// pass that puts that picture on the screen.
#include "qordatagen/DataGen.h"

namespace DataGen
{
namespace
{
const char c_SceneScript[] = R"(Define Surface 'ForegroundShadowMap' Format 'DEPTH24' Width 1024 Height 1024
Define Surface 'BackgroundShadowMap' Format 'DEPTH24' Width 1024 Height 1024
Define Surface 'SceneDepth' Format 'DEPTH24' Width %100 Height %100
Define Surface 'AASurfaceCol' Format 'ARGB8' Width %100 Height %100
Define Surface 'Water1Col' Format 'ARGB8' Width %50 Height %50
Define Surface 'Water2Col' Format 'ARGB8' Width %50 Height %50
Define Surface 'Water3Col' Format 'ARGB8' Width %50 Height %50
Define Surface 'BlurCol1' Format 'ARGB8' Width %25 Height %25
Define Surface 'BlurCol2' Format 'ARGB8' Width %25 Height %25
Define Surface 'SmokeInputCol' Format 'ARGB8' Width %25 Height %25
Define Surface 'Velocity1Col' Format 'RGBAF' Width %25 Height %25
Define Surface 'Pressure1Col' Format 'RGBAF' Width %25 Height %25
Define Surface 'ThemeLightmap' Format 'ARGB8' Width 256 Height 256
Define Canvas 'ForegroundShadowCanvas' Colour None Depth 'ForegroundShadowMap'
Define Canvas 'BackgroundShadowCanvas' Colour None Depth 'BackgroundShadowMap'
Define Canvas 'AACanvas' Colour 'AASurfaceCol' Depth 'SceneDepth'
Define Canvas 'Water1' Colour 'Water1Col' Depth None
Define Canvas 'Water2' Colour 'Water2Col' Depth None
Define Canvas 'Water3' Colour 'Water3Col' Depth None
Define Canvas 'Blur1' Colour 'BlurCol1' Depth None
Define Canvas 'Blur2' Colour 'BlurCol2' Depth None
Define Canvas 'SmokeInput' Colour 'SmokeInputCol' Depth None
Define Canvas 'VEC' Colour 'Velocity1Col' Depth None
Define Canvas 'PRC' Colour 'Pressure1Col' Depth None
Define Canvas 'ILC' Colour 'ThemeLightmap' Depth None
Define Pass 'GlobalLighting' Using Canvas 'ILC' Clear Colour (0, 0, 0, 255)
{
    'GlobalLighting' Call Function 'DisableActivePass'
}
Define Pass 'ForegroundShadow' Using Canvas 'ForegroundShadowCanvas' Clear Depth
{
    'Shadow'
}
Define Pass 'BackgroundShadow' Using Canvas 'BackgroundShadowCanvas' Clear Depth
{
    'Shadow'
}
Define Pass 'MainBack' Using Canvas None Clear Colour (0, 0, 0, 255) Clear Depth Shadow From 'BackgroundShadow'
{
    'Background' 'BackgroundSnow' 'Accessories'
}
Define Pass 'MainBackWater' Using Canvas None Shadow From 'BackgroundShadow'
{
    'WaterBack'
}
Define Pass 'Main' Using Canvas None Shadow From 'ForegroundShadow'
{
    'GuiBackground' Call Function 'ClearZ'
    'Landscape' Call Function 'UpdateLandscape'
    'FullScreenQuad' '3D' 'Grubs'
    Sort(State,BackToFront) 'Sorted'
    'FrontGrubs' 'Wind' '3DAlpha'
}
Define Pass 'MainBack2' Using Canvas None Shadow From 'ForegroundShadow'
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
    'Quad'
}
Define Pass 'VerticalBlur' Using Canvas 'Blur2'
{
    'Quad'
}
Define Pass 'HorizontalBlur' Using Canvas 'Blur1'
{
    'Quad'
}
Define Pass 'VerticalBlur2' Using Canvas 'Blur2'
{
    'Quad'
}
Define Pass 'HorizontalBlur2' Using Canvas 'Blur1'
{
    'Quad'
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
Define Pass 'PostProcess' Using Canvas None
{
    'Refraction' 'WaterBubbles' 'PostSmokeParticles' 'WindEffects' 'BomberBird' 'Blur'
    '3DCursors' Call Function 'ClearZ'
    'Hud' 'Hud2' 'ReplayHUD'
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
    return context.WriteText("commondata/Scripts/SceneScript.xss", std::string(c_SceneScript));
}
} // namespace DataGen
