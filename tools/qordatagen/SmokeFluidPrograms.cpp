// The smoke's programs: the fluid step the graphics card runs every frame
// (advection, two smoothing passes, divergence, pressure relaxation and
// the removal of the pressure gradient against the obstruction map), the
// smoke step carried along that velocity, the blits and blurs of the scene
// and the final combination of scene, blurs, depth, smoke and water.
//
// The fluid's canvases hold velocity in texels per frame (red, green) and
// pressure and divergence in red; the full-screen quads have no vertex
// program, so a texel's size comes from the screen-space derivative of the
// texture coordinate (exact on a full-screen quad).
#include "qordatagen/DataGen.h"

namespace DataGen
{
namespace
{
// The smoke quad's corners are already in clip space; its texture
// coordinates run from -1 to 1 upwards and become 0 to 1. The full-screen
// quads of the blits and blurs draw without a vertex program.
const char c_szTransformSmokeVert[] = R"(struct VIN { float4 Position : POSITION; float4 Colour : COLOR0; float2 TexCoord1 : TEXCOORD0; };
struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; float4 Colour : COLOR0; };
void vs(in VIN INvert, out V2P OUT)
{
    OUT.Position = float4(INvert.Position.xy, 0.0, 1.0);
    OUT.uv = float2(INvert.TexCoord1.x, INvert.TexCoord1.y * 0.5 + 0.5);
    OUT.Colour = INvert.Colour;
}
)";

// Advection, looking back along the velocity: "settings" x is the speed
// under which the flow stops, y the damping per frame, w the gain of the
// push input (red and green around one half, weighted by its alpha).
const char c_szAdvectFrag[] = R"(struct QUAD { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D fluidmap;
uniform sampler2D pushmap;
uniform float4 settings;
void main(in QUAD IN, out p2f OUT)
{
    float2 texel = abs(float2(ddx(IN.uv.x), ddy(IN.uv.y)));
    float2 v = tex2D(fluidmap, IN.uv).xy;
    float2 carried = tex2D(fluidmap, IN.uv - v * texel).xy * settings.y;
    float4 push = tex2D(pushmap, IN.uv);
    float2 result = carried + (push.xy * 2.0 - 1.0) * push.w * settings.w;
    result = result * step(settings.x, length(result));
    OUT.Color = float4(result, 0.0, 1.0);
}
)";

// Smoothing of the velocity: the texel weighted "settings" x against its
// four neighbours.
const char c_szSoftenVelocityFrag[] = R"(struct QUAD { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D velocitymap;
uniform float4 settings;
void main(in QUAD IN, out p2f OUT)
{
    float2 texel = abs(float2(ddx(IN.uv.x), ddy(IN.uv.y)));
    float2 c = tex2D(velocitymap, IN.uv).xy * settings.x;
    float2 n = tex2D(velocitymap, IN.uv + float2(0.0, texel.y)).xy;
    float2 s = tex2D(velocitymap, IN.uv - float2(0.0, texel.y)).xy;
    float2 e = tex2D(velocitymap, IN.uv + float2(texel.x, 0.0)).xy;
    float2 w = tex2D(velocitymap, IN.uv - float2(texel.x, 0.0)).xy;
    OUT.Color = float4((c + n + s + e + w) / (settings.x + 4.0), 0.0, 1.0);
}
)";

// The divergence by central differences ("settings" x the half step), less
// the pressure sources drawn into the pressure input, scaled by y.
const char c_szRenderPressureFrag[] = R"(struct QUAD { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D fluidmap;
uniform sampler2D pressureinput;
uniform float4 settings;
void main(in QUAD IN, out p2f OUT)
{
    float2 texel = abs(float2(ddx(IN.uv.x), ddy(IN.uv.y)));
    float e = tex2D(fluidmap, IN.uv + float2(texel.x, 0.0)).x;
    float w = tex2D(fluidmap, IN.uv - float2(texel.x, 0.0)).x;
    float n = tex2D(fluidmap, IN.uv + float2(0.0, texel.y)).y;
    float s = tex2D(fluidmap, IN.uv - float2(0.0, texel.y)).y;
    float4 source = tex2D(pressureinput, IN.uv);
    float divergence = settings.x * ((e - w) + (n - s)) - settings.y * source.x * source.w;
    OUT.Color = float4(divergence, 0.0, 0.0, 1.0);
}
)";

// One Jacobi step of the pressure equation: the neighbours' mean less a
// quarter of the divergence.
const char c_szSoftenPressureFrag[] = R"(struct QUAD { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D pressuremap;
uniform sampler2D divergencemap;
void main(in QUAD IN, out p2f OUT)
{
    float2 texel = abs(float2(ddx(IN.uv.x), ddy(IN.uv.y)));
    float n = tex2D(pressuremap, IN.uv + float2(0.0, texel.y)).x;
    float s = tex2D(pressuremap, IN.uv - float2(0.0, texel.y)).x;
    float e = tex2D(pressuremap, IN.uv + float2(texel.x, 0.0)).x;
    float w = tex2D(pressuremap, IN.uv - float2(texel.x, 0.0)).x;
    float d = tex2D(divergencemap, IN.uv).x;
    OUT.Color = float4((n + s + e + w - d) * 0.25, 0.0, 0.0, 1.0);
}
)";

// The pressure gradient taken off the velocity ("settings" y its weight);
// the flow stops in solid ground (obstruction red 0) and is pushed down
// the slope of the smoothed solid count (blue) by "settings" x. The map's
// texels lie blue, green, red, alpha and upload byte for byte, so its red
// arrives in the sampler's third component and its blue in the first.
const char c_szVelocityPushFrag[] = R"(struct QUAD { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D pressuremap;
uniform sampler2D fluidmap;
uniform sampler2D obstaclemap;
uniform float4 settings;
void main(in QUAD IN, out p2f OUT)
{
    float2 texel = abs(float2(ddx(IN.uv.x), ddy(IN.uv.y)));
    float pe = tex2D(pressuremap, IN.uv + float2(texel.x, 0.0)).x;
    float pw = tex2D(pressuremap, IN.uv - float2(texel.x, 0.0)).x;
    float pn = tex2D(pressuremap, IN.uv + float2(0.0, texel.y)).x;
    float ps = tex2D(pressuremap, IN.uv - float2(0.0, texel.y)).x;
    float2 v = tex2D(fluidmap, IN.uv).xy - settings.y * 0.5 * float2(pe - pw, pn - ps);
    float4 o = tex2D(obstaclemap, IN.uv);
    float be = tex2D(obstaclemap, IN.uv + float2(texel.x, 0.0)).x;
    float bw = tex2D(obstaclemap, IN.uv - float2(texel.x, 0.0)).x;
    float bn = tex2D(obstaclemap, IN.uv + float2(0.0, texel.y)).x;
    float bs = tex2D(obstaclemap, IN.uv - float2(0.0, texel.y)).x;
    float2 away = -float2(be - bw, bn - bs) * settings.x;
    OUT.Color = float4((v + away) * o.z, 0.0, 1.0);
}
)";

// The smoke step: last frame's smoke carried along the fluid (both cover
// the smoke area at the same size), fading, with the fresh particles over
// it. "CanvasSize" x scales how far one texel of velocity carries it. Kept
// at 98% alone, a texel of the canvas's 8 bits at 25 or less rounds back to
// itself every frame, and the last tenth of every puff would hang over the
// land for the rest of the match: below that the fade takes half a step off
// as well, so such a texel loses one step a frame, and a puff's last trace
// is gone in about 140 frames. Above it the fade is the 98% alone, as
// strong smoke has always faded.
const char c_szRenderSmokeFrag[] = R"(struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; float4 Colour : COLOR0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D PrevTxtr;
uniform sampler2D ParticleTxtr;
uniform sampler2D FluidTxtr;
uniform float4 CanvasSize;
void main(in V2P IN, out p2f OUT)
{
    float2 texel = abs(float2(ddx(IN.uv.x), ddy(IN.uv.y)));
    float2 v = tex2D(FluidTxtr, IN.uv).xy * (CanvasSize.x / 1280.0);
    float4 kept = tex2D(PrevTxtr, IN.uv - v * texel) * (0.98 * IN.Colour.a);
    float4 carried = saturate(kept - step(kept, float4(25.0 / 255.0, 25.0 / 255.0, 25.0 / 255.0, 25.0 / 255.0)) * (0.5 / 255.0));
    float4 fresh = tex2D(ParticleTxtr, IN.uv);
    OUT.Color = saturate(fresh + carried * (1.0 - fresh.a));
}
)";

// The down-sample: four bilinear taps around the texel ("BlurOffset" xy
// shifts the pattern, zw spans two source texels), so each output texel
// averages a 4 x 4 block.
const char c_szBlitFrag[] = R"(struct QUAD { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D ColourTexture;
uniform float4 BlurOffset;
void main(in QUAD IN, out p2f OUT)
{
    float2 c = IN.uv + BlurOffset.xy;
    float2 h = BlurOffset.zw * 0.5;
    float4 sum = tex2D(ColourTexture, c + float2(-h.x, -h.y)) + tex2D(ColourTexture, c + float2(h.x, -h.y));
    sum += tex2D(ColourTexture, c + float2(-h.x, h.y)) + tex2D(ColourTexture, c + float2(h.x, h.y));
    OUT.Color = sum * 0.25;
}
)";

// The copy of the scene with its depth, "BlurOffset" xy shifting it.
const char c_szBlitDepthFrag[] = R"(struct QUAD { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; float Depth : DEPTH; };
uniform sampler2D ColourTexture;
uniform sampler2D DepthTexture;
uniform float4 BlurOffset;
void main(in QUAD IN, out p2f OUT)
{
    float2 c = IN.uv + BlurOffset.xy;
    OUT.Color = tex2D(ColourTexture, c);
    OUT.Depth = tex2D(DepthTexture, c).x;
}
)";

// A picture stretched over the canvas: one read a pixel, filtered
// between its texels ("BlurOffset" xy shifting it, 0 as made).
const char c_szCopyFrag[] = R"(struct QUAD { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D ColourTexture;
uniform float4 BlurOffset;
void main(in QUAD IN, out p2f OUT)
{
    OUT.Color = tex2D(ColourTexture, IN.uv + BlurOffset.xy);
}
)";

// One direction of the separable blur: five taps "BlurOffset" xy apart,
// weighted 1, 4, 6, 4, 1.
const char c_szBlurFrag[] = R"(struct QUAD { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D ColourTexture;
uniform float4 BlurOffset;
void main(in QUAD IN, out p2f OUT)
{
    float2 o = BlurOffset.xy;
    float4 c = tex2D(ColourTexture, IN.uv) * 0.375;
    c += (tex2D(ColourTexture, IN.uv + o) + tex2D(ColourTexture, IN.uv - o)) * 0.25;
    c += (tex2D(ColourTexture, IN.uv + 2.0 * o) + tex2D(ColourTexture, IN.uv - 2.0 * o)) * 0.0625;
    OUT.Color = c;
}
)";

// The combination's plane through the match camera: its clip position
// (divided per pixel for the screen textures), the smoke-area coordinates
// and the world position.
const char c_szTransformFinalVert[] = R"(struct VIN { float4 Position : POSITION; float2 TexCoord1 : TEXCOORD0; };
struct V2P { float4 Position : POSITION; float4 Clip : TEXCOORD0; float2 Smoke : TEXCOORD1; float4 WorldPos : TEXCOORD2; };
uniform float4x4 ModelViewProj;
void vs(in VIN INvert, out V2P OUT)
{
    float4 world = float4(INvert.Position.xyz, 1.0);
    float4 clip = mul(ModelViewProj, world);
    OUT.Position = clip;
    OUT.Clip = clip;
    OUT.Smoke = INvert.TexCoord1;
    OUT.WorldPos = world;
}
)";

// The combination. Depth of field: the blur grows with the distance of the
// scene depth beyond the sharp depth ("LightDir" w) times the factor
// ("campos" w), first towards the light blur, then the heavy one. Front and
// rear (split at "FrontRearDepth" x, blended over y) get their own
// saturation, tint, brightness and contrast. The water layer mixes the
// water colours, rippled by the wave map scrolled by "waveanim", and the
// reflection map; the smoke lies over everything; the illumination map
// brightens. Every pixel reads the screen, its depth, the wave, water,
// smoke and illumination maps; the blurs and the reflection are read only
// where they show, and a mix by 0 leaves the colour exactly as it was. A
// graphics card skips those reads over a group of pixels that takes no
// branch; Mesa's software renderer (22.x) masks branches instead of jumping
// over them and pays for every read at every pixel (about 4 ms a read a
// frame at 1280 x 720 on two cores).
const char c_szFinalFrag[] = R"(struct V2P { float4 Position : POSITION; float4 Clip : TEXCOORD0; float2 Smoke : TEXCOORD1; float4 WorldPos : TEXCOORD2; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D Txtr;
uniform sampler2D Water;
uniform sampler2D wavemap;
uniform sampler2D refmap;
uniform sampler2D Screen;
uniform sampler2D ScreenBlur1;
uniform sampler2D ScreenBlur2;
uniform sampler2D ScreenDepth;
uniform sampler2D IlluminationMap;
uniform float4 LightDir;
uniform float4 RearSatAndCol;
uniform float4 FrontSatAndCol;
uniform float4 FB_FC_RB_RC;
uniform float4 FrontRearDepth;
uniform float4 WaterColA;
uniform float4 WaterColB;
uniform float4 campos;
uniform float4 waveanim;
float3 Grade(float3 c, float4 satAndCol, float bright, float contrast)
{
    float grey = dot(c, float3(0.299, 0.587, 0.114));
    float3 s = lerp(float3(grey, grey, grey), c, satAndCol.w) * satAndCol.xyz;
    return saturate((s - 0.5) * contrast + bright);
}
void main(in V2P IN, out p2f OUT)
{
    float2 uv = IN.Clip.xy / IN.Clip.w * 0.5 + 0.5;
    float4 scene = tex2D(Screen, uv);
    float depth = tex2D(ScreenDepth, uv).x;
    float blur = saturate((depth - saturate(LightDir.w)) * campos.w);
    float3 c = scene.xyz;
    if (blur > 0.0)
    {
        c = lerp(c, tex2D(ScreenBlur1, uv).xyz, saturate(blur * 2.0));
        if (blur > 0.5)
            c = lerp(c, tex2D(ScreenBlur2, uv).xyz, saturate(blur * 2.0 - 1.0));
    }
    float rear = saturate((depth - FrontRearDepth.x) / max(FrontRearDepth.y, 0.001));
    float3 front = Grade(c, FrontSatAndCol, FB_FC_RB_RC.x, FB_FC_RB_RC.y);
    float3 back = Grade(c, RearSatAndCol, FB_FC_RB_RC.z, FB_FC_RB_RC.w);
    c = lerp(front, back, rear);
    float4 wave = tex2D(wavemap, IN.WorldPos.xy * waveanim.z + waveanim.xy);
    float2 ripple = (wave.xy - 0.5) * waveanim.w;
    float4 water = tex2D(Water, uv + ripple);
    float wet = saturate(water.w * (0.5 + WaterColA.w));
    if (wet > 0.0)
    {
        float4 reflection = tex2D(refmap, uv + ripple);
        float shine = saturate(dot(wave.xyz * 2.0 - 1.0, LightDir.xyz));
        float3 waterColour = lerp(WaterColA.xyz, WaterColB.xyz, wave.z) + reflection.xyz * 0.35 + shine * 0.1;
        c = lerp(c, waterColour, wet);
    }
    float4 smoke = tex2D(Txtr, IN.Smoke);
    c = lerp(c, smoke.xyz, smoke.w);
    c = c * (1.0 + tex2D(IlluminationMap, uv).xyz * 0.5);
    OUT.Color = float4(saturate(c), 1.0);
}
)";
// The combination where the renderer draws on the processor and so pays
// for every read at every pixel: two reads fewer, the same picture where
// the depth of field stays within the light blur and no water lies. Beyond
// half the depth of field's range the light blur stays at full weight
// instead of giving way to the heavy one, and the water keeps its colours,
// ripples and shine without the reflection map.
const char c_szLeanFinalFrag[] = R"(struct V2P { float4 Position : POSITION; float4 Clip : TEXCOORD0; float2 Smoke : TEXCOORD1; float4 WorldPos : TEXCOORD2; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D Txtr;
uniform sampler2D Water;
uniform sampler2D wavemap;
uniform sampler2D Screen;
uniform sampler2D ScreenBlur1;
uniform sampler2D ScreenDepth;
uniform sampler2D IlluminationMap;
uniform float4 LightDir;
uniform float4 RearSatAndCol;
uniform float4 FrontSatAndCol;
uniform float4 FB_FC_RB_RC;
uniform float4 FrontRearDepth;
uniform float4 WaterColA;
uniform float4 WaterColB;
uniform float4 campos;
uniform float4 waveanim;
float3 Grade(float3 c, float4 satAndCol, float bright, float contrast)
{
    float grey = dot(c, float3(0.299, 0.587, 0.114));
    float3 s = lerp(float3(grey, grey, grey), c, satAndCol.w) * satAndCol.xyz;
    return saturate((s - 0.5) * contrast + bright);
}
void main(in V2P IN, out p2f OUT)
{
    float2 uv = IN.Clip.xy / IN.Clip.w * 0.5 + 0.5;
    float4 scene = tex2D(Screen, uv);
    float depth = tex2D(ScreenDepth, uv).x;
    float blur = saturate((depth - saturate(LightDir.w)) * campos.w);
    float3 c = lerp(scene.xyz, tex2D(ScreenBlur1, uv).xyz, saturate(blur * 2.0));
    float rear = saturate((depth - FrontRearDepth.x) / max(FrontRearDepth.y, 0.001));
    float3 front = Grade(c, FrontSatAndCol, FB_FC_RB_RC.x, FB_FC_RB_RC.y);
    float3 back = Grade(c, RearSatAndCol, FB_FC_RB_RC.z, FB_FC_RB_RC.w);
    c = lerp(front, back, rear);
    float4 wave = tex2D(wavemap, IN.WorldPos.xy * waveanim.z + waveanim.xy);
    float2 ripple = (wave.xy - 0.5) * waveanim.w;
    float4 water = tex2D(Water, uv + ripple);
    float shine = saturate(dot(wave.xyz * 2.0 - 1.0, LightDir.xyz));
    float3 waterColour = lerp(WaterColA.xyz, WaterColB.xyz, wave.z) + shine * 0.1;
    c = lerp(c, waterColour, saturate(water.w * (0.5 + WaterColA.w)));
    float4 smoke = tex2D(Txtr, IN.Smoke);
    c = lerp(c, smoke.xyz, smoke.w);
    c = c * (1.0 + tex2D(IlluminationMap, uv).xyz * 0.5);
    OUT.Color = float4(saturate(c), 1.0);
}
)";
// The light combination while no drop of the moving water is drawn (its
// blurred canvas then cleared to nothing): the lean one without the wave
// map's read and the water's, which would mix the colour by 0 and leave it
// exactly as it was. Two reads a pixel fewer in most frames of a match.
const char c_szLeanDryFinalFrag[] = R"(struct V2P { float4 Position : POSITION; float4 Clip : TEXCOORD0; float2 Smoke : TEXCOORD1; float4 WorldPos : TEXCOORD2; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D Txtr;
uniform sampler2D Screen;
uniform sampler2D ScreenBlur1;
uniform sampler2D ScreenDepth;
uniform sampler2D IlluminationMap;
uniform float4 LightDir;
uniform float4 RearSatAndCol;
uniform float4 FrontSatAndCol;
uniform float4 FB_FC_RB_RC;
uniform float4 FrontRearDepth;
uniform float4 campos;
float3 Grade(float3 c, float4 satAndCol, float bright, float contrast)
{
    float grey = dot(c, float3(0.299, 0.587, 0.114));
    float3 s = lerp(float3(grey, grey, grey), c, satAndCol.w) * satAndCol.xyz;
    return saturate((s - 0.5) * contrast + bright);
}
void main(in V2P IN, out p2f OUT)
{
    float2 uv = IN.Clip.xy / IN.Clip.w * 0.5 + 0.5;
    float4 scene = tex2D(Screen, uv);
    float depth = tex2D(ScreenDepth, uv).x;
    float blur = saturate((depth - saturate(LightDir.w)) * campos.w);
    float3 c = lerp(scene.xyz, tex2D(ScreenBlur1, uv).xyz, saturate(blur * 2.0));
    float rear = saturate((depth - FrontRearDepth.x) / max(FrontRearDepth.y, 0.001));
    float3 front = Grade(c, FrontSatAndCol, FB_FC_RB_RC.x, FB_FC_RB_RC.y);
    float3 back = Grade(c, RearSatAndCol, FB_FC_RB_RC.z, FB_FC_RB_RC.w);
    c = lerp(front, back, rear);
    float4 smoke = tex2D(Txtr, IN.Smoke);
    c = lerp(c, smoke.xyz, smoke.w);
    c = c * (1.0 + tex2D(IlluminationMap, uv).xyz * 0.5);
    OUT.Color = float4(saturate(c), 1.0);
}
)";
// The light combination while no drop is drawn and the smoke rests (its
// canvases faded to nothing, see Fluid::RestWhileNoSmoke): the one without
// the water, and without the smoke's read too, which would mix the colour
// by 0. Three reads a pixel fewer than the lean one, in most frames of a
// match and at the title.
const char c_szLeanClearFinalFrag[] = R"(struct V2P { float4 Position : POSITION; float4 Clip : TEXCOORD0; float2 Smoke : TEXCOORD1; float4 WorldPos : TEXCOORD2; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D Screen;
uniform sampler2D ScreenBlur1;
uniform sampler2D ScreenDepth;
uniform sampler2D IlluminationMap;
uniform float4 LightDir;
uniform float4 RearSatAndCol;
uniform float4 FrontSatAndCol;
uniform float4 FB_FC_RB_RC;
uniform float4 FrontRearDepth;
uniform float4 campos;
float3 Grade(float3 c, float4 satAndCol, float bright, float contrast)
{
    float grey = dot(c, float3(0.299, 0.587, 0.114));
    float3 s = lerp(float3(grey, grey, grey), c, satAndCol.w) * satAndCol.xyz;
    return saturate((s - 0.5) * contrast + bright);
}
void main(in V2P IN, out p2f OUT)
{
    float2 uv = IN.Clip.xy / IN.Clip.w * 0.5 + 0.5;
    float4 scene = tex2D(Screen, uv);
    float depth = tex2D(ScreenDepth, uv).x;
    float blur = saturate((depth - saturate(LightDir.w)) * campos.w);
    float3 c = lerp(scene.xyz, tex2D(ScreenBlur1, uv).xyz, saturate(blur * 2.0));
    float rear = saturate((depth - FrontRearDepth.x) / max(FrontRearDepth.y, 0.001));
    float3 front = Grade(c, FrontSatAndCol, FB_FC_RB_RC.x, FB_FC_RB_RC.y);
    float3 back = Grade(c, RearSatAndCol, FB_FC_RB_RC.z, FB_FC_RB_RC.w);
    c = lerp(front, back, rear);
    c = c * (1.0 + tex2D(IlluminationMap, uv).xyz * 0.5);
    OUT.Color = float4(saturate(c), 1.0);
}
)";
} // namespace

const std::vector<ShaderProgramText>& SmokeFluidPrograms()
{
    static const std::vector<ShaderProgramText> s_Programs = {
        {"Root.SmokeFluid.TransformSmoke.Vert", true, c_szTransformSmokeVert},
        {"Root.SmokeFluid.RenderAdvect.Frag", false, c_szAdvectFrag},
        {"Root.SmokeFluid.SoftenVelocity.Frag", false, c_szSoftenVelocityFrag},
        {"Root.SmokeFluid.RenderPressure.Frag", false, c_szRenderPressureFrag},
        {"Root.SmokeFluid.SoftenPressure.Frag", false, c_szSoftenPressureFrag},
        {"Root.SmokeFluid.RenderVelocityPush.Frag", false, c_szVelocityPushFrag},
        {"Root.SmokeFluid.RenderSmoke.Frag", false, c_szRenderSmokeFrag},
        {"Root.SmokeFluid.RenderBlitScreen.Frag", false, c_szBlitFrag},
        {"Root.SmokeFluid.RenderBlitScreenWithDepth.Frag", false, c_szBlitDepthFrag},
        {"Root.SmokeFluid.RenderBlurScreen.Frag", false, c_szBlurFrag},
        {"Root.SmokeFluid.RenderCopyScreen.Frag", false, c_szCopyFrag},
        {"Root.SmokeFluid.TransformFinalPass.Vert", true, c_szTransformFinalVert},
        {"Root.SmokeFluid.RenderFinalPass.Frag", false, c_szFinalFrag},
        {"Root.SmokeFluid.RenderFinalPassLean.Frag", false, c_szLeanFinalFrag},
        {"Root.SmokeFluid.RenderFinalPassLeanDry.Frag", false, c_szLeanDryFinalFrag},
        {"Root.SmokeFluid.RenderFinalPassLeanClear.Frag", false, c_szLeanClearFinalFrag},
    };
    return s_Programs;
}
} // namespace DataGen
