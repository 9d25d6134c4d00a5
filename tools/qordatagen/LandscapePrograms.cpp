// The visual landscape's programs, "Root.Landscape.*": the section meshes'
// vertices are four signed 16-bit values (x, y, the front height towards
// the viewer, the back height), scaled by the batch's "ShortScaler" into
// world units; the surface takes the theme's land texture across the whole
// 768 x 384 world ("InfoFrag" xy), lit along "LightDir" by the normal the
// information image holds (its red and green, about one half) and darkened
// by the scorch it holds (its alpha: the carved samples about a texel, so a
// crater shows burnt into the land), and the
// shadow passes write the surface's depth only. The sections cover the whole
// world, air included: air is where the front height is 0 or lies behind
// the back layer ("InfoFrag" w, 120 units; a vertex holds it to a 32nd, so
// half a unit less), and every pass leaves it undrawn, so the background shows
// through it. The land at the edge of a generated landscape stands at the
// back layer, collision land as it is; the generator's crust of edge
// heights about it lies further back, air to shots and grubs, and is not
// drawn, so the drawn outline is the collision map's. A crater's bowl
// (carved, so scorched in the information image) lies further back still
// and is drawn, burnt, as the hole a shot made in the land; the air the
// shot met, front height 0, stays undrawn however scorched about it. Both vertex
// programs place a vertex at its front height plus "InfoTransform"'s z,
// the landscape's zero depth (-129): the play layer, where the grubs
// stand, is depth 0, the land in front of it nearer, the land behind it
// further. The information
// image is transposed (world unit (x, y) is its row x, column y): it is
// read at (y, x), not at the land texture's place.
//
// The land texture holds the soil in its left half and the grass in its
// right (LandArt.cpp). Only land is drawn, so the crust's colours lie
// inside it: where the normal here, or a little above (world y is the
// information image's column), leans upwards the land's top is near, and
// it takes the grass, its lower edge ragged by the soil's alpha; where the
// normal leans any other way it is a side or a cave's ceiling, which takes
// a lighter rim. The crater's bowl behind the back layer is the background
// and stands darker. A scorched texel goes to charcoal rather than only
// darker, so a crater's edge reads as burnt on any soil.
#include <string>

#include "qordatagen/DataGen.h"

namespace DataGen
{
namespace
{
const char c_szTransformVert[] = R"(struct VIN { float4 Position : POSITION; };
struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; float depth : TEXCOORD1; float2 info : TEXCOORD2; };
uniform float4x4 ModelViewProj;
uniform float4 ShortScaler;
uniform float4 InfoFrag;
uniform float4 InfoTransform;
void vs(in VIN INvert, out V2P OUT)
{
    float4 p = INvert.Position * ShortScaler;
    OUT.Position = mul(ModelViewProj, float4(p.x, p.y, p.z + InfoTransform.z, 1.0));
    OUT.uv = float2(p.x / max(InfoFrag.x, 1.0), 1.0 - p.y / max(InfoFrag.y, 1.0));
    OUT.depth = p.z;
    OUT.info = float2((p.y + 0.5) / max(InfoFrag.y, 1.0), (p.x + 0.5) / max(InfoFrag.x, 1.0));
}
)";

// The two land programs' shared lines: the soil's place on the land
// texture is "soilUv", the discarded air is left out before them, and they
// end with the pixel's colour.
const char c_szLandCrust[] = R"(    float3 turf = tex2D(MainMap, float2(soilUv.x + 0.5, soilUv.y)).xyz;
    float2 n2 = info.xy * 2.0 - 1.0;
    float2 up = float2(1.0 / InfoFrag.y, 0.0);
    float4 i1 = tex2D(NormalMap, IN.info + up * 2.5);
    float4 i2 = tex2D(NormalMap, IN.info + up * (3.0 + 4.0 * soil.w));
    float2 a1 = i1.xy * 2.0 - 1.0;
    float2 a2 = i2.xy * 2.0 - 1.0;
    float e0 = saturate((length(n2) - 0.66) * 12.0);
    float e1 = saturate((length(a1) - 0.66) * 12.0) * saturate((a1.y / max(length(a1), 0.01) - 0.45) * 4.0);
    float e2 = saturate((length(a2) - 0.66) * 12.0) * saturate((a2.y / max(length(a2), 0.01) - 0.45) * 4.0);
    float behind = step(IN.depth, InfoFrag.w - 0.5);
    float lip = saturate((InfoFrag.w + 17.0 - IN.depth) * 0.25) * (1.0 - behind);
    float scorchAbove = max(i1.w, i2.w);
    float grass = max(saturate((max(n2.y, max(a1.y, a2.y)) - 0.55) * 4.0) * lip, max(e1, e2));
    grass *= (1.0 - behind) * (1.0 - saturate(scorchAbove * 4.0));
    float rim = max(saturate((length(n2) - 0.2) * 4.0) * lip, e0) * (1.0 - grass) * (1.0 - behind);
    float3 land = lerp(soil.xyz, turf, grass);
    land = lerp(land, soil.xyz * 1.3 + 0.06, rim * 0.7);
    float3 n = normalize(float3(n2, 1.0));
    float light = (0.7 + 0.4 * saturate(dot(n, -LightDir.xyz))) * (1.0 - 0.45 * behind);
    float burnt = saturate(max(info.w, 0.6 * scorchAbove) * 1.6) * (1.0 - 0.35 * behind);
    land = lerp(land * light, float3(0.07, 0.055, 0.045), burnt * 0.9);
    OUT.Color = float4(land, 1.0);
}
)";

const char c_szRenderFragHead[] = R"(struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; float depth : TEXCOORD1; float2 info : TEXCOORD2; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D MainMap;
uniform sampler2D NormalMap;
uniform float4 LightDir;
uniform float4 InfoFrag;
void main(in V2P IN, out p2f OUT)
{
    float4 info = tex2D(NormalMap, IN.info);
    if (IN.depth < 0.5 || (IN.depth < InfoFrag.w - 0.5 && info.w < 0.2))
        discard;
    float2 soilUv = float2(IN.uv.x * 0.5, IN.uv.y);
    float4 soil = tex2D(MainMap, soilUv);
)";

// A fort's landscape blends the side texture into its soil towards the
// edges; its upper surfaces take the grass as any land's.
const char c_szRenderFortFragHead[] = R"(struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; float depth : TEXCOORD1; float2 info : TEXCOORD2; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D MainMap;
uniform sampler2D SideMap;
uniform sampler2D NormalMap;
uniform float4 LightDir;
uniform float4 InfoFrag;
void main(in V2P IN, out p2f OUT)
{
    float4 info = tex2D(NormalMap, IN.info);
    if (IN.depth < 0.5 || (IN.depth < InfoFrag.w - 0.5 && info.w < 0.2))
        discard;
    float side = saturate(abs(IN.uv.x * 2.0 - 1.0) * 2.0 - 1.0);
    float2 soilUv = float2(IN.uv.x * 0.5, IN.uv.y);
    float4 soil = tex2D(MainMap, soilUv);
    soil = float4(lerp(soil.xyz, tex2D(SideMap, IN.uv).xyz, side), soil.w);
)";

// Most of the land lies deep inside it, far from its outline, its crust
// and any crater: there the crust's reads and sums add nothing (no grass,
// no rim, no lip, nothing behind the back layer, nothing scorched), and
// the land is its soil lit by the normal. The landscape hands such blocks
// (Landscape3D::BlockIsPlain) to these programs, which read only what that
// colour needs: the same colour as the whole program's for two reads of
// the five, on a renderer that pays for every read of every pixel. They
// discard nothing: a plain block stands clear of the air and of the back
// layer.
const char c_szRenderPlainFragHead[] = R"(struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; float depth : TEXCOORD1; float2 info : TEXCOORD2; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D MainMap;
uniform sampler2D NormalMap;
uniform float4 LightDir;
void main(in V2P IN, out p2f OUT)
{
    float4 info = tex2D(NormalMap, IN.info);
    float2 soilUv = float2(IN.uv.x * 0.5, IN.uv.y);
    float4 soil = tex2D(MainMap, soilUv);
)";

const char c_szRenderFortPlainFragHead[] = R"(struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; float depth : TEXCOORD1; float2 info : TEXCOORD2; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D MainMap;
uniform sampler2D SideMap;
uniform sampler2D NormalMap;
uniform float4 LightDir;
void main(in V2P IN, out p2f OUT)
{
    float4 info = tex2D(NormalMap, IN.info);
    float side = saturate(abs(IN.uv.x * 2.0 - 1.0) * 2.0 - 1.0);
    float2 soilUv = float2(IN.uv.x * 0.5, IN.uv.y);
    float4 soil = tex2D(MainMap, soilUv);
    soil = float4(lerp(soil.xyz, tex2D(SideMap, IN.uv).xyz, side), soil.w);
)";

// The whole program's last lines with grass, rim, lip, behind and burnt
// all nought.
const char c_szLandPlain[] = R"(    float2 n2 = info.xy * 2.0 - 1.0;
    float3 n = normalize(float3(n2, 1.0));
    float light = 0.7 + 0.4 * saturate(dot(n, -LightDir.xyz));
    OUT.Color = float4(soil.xyz * light, 1.0);
}
)";

const char c_szTransformShadowVert[] = R"(struct VIN { float4 Position : POSITION; };
struct V2P { float4 Position : POSITION; float depth : TEXCOORD1; };
uniform float4x4 ModelViewProj;
uniform float4 ShortScaler;
uniform float4 InfoTransform;
void vs(in VIN INvert, out V2P OUT)
{
    float4 p = INvert.Position * ShortScaler;
    OUT.Position = mul(ModelViewProj, float4(p.x, p.y, p.z + InfoTransform.z, 1.0));
    OUT.depth = p.z;
}
)";

const char c_szRenderShadowFrag[] = R"(struct V2P { float4 Position : POSITION; float depth : TEXCOORD1; };
struct p2f { float4 Color : COLOR; };
void main(in V2P IN, out p2f OUT)
{
    // The shadow pass has no "InfoFrag": the back layer's depth, 120.
    if (IN.depth < 119.5)
        discard;
    OUT.Color = float4(1.0, 1.0, 1.0, 1.0);
}
)";
} // namespace

const std::vector<ShaderProgramText>& LandscapePrograms()
{
    static const std::string s_strRender = std::string(c_szRenderFragHead) + c_szLandCrust;
    static const std::string s_strRenderFort = std::string(c_szRenderFortFragHead) + c_szLandCrust;
    static const std::string s_strRenderPlain = std::string(c_szRenderPlainFragHead) + c_szLandPlain;
    static const std::string s_strRenderFortPlain = std::string(c_szRenderFortPlainFragHead) + c_szLandPlain;
    static const std::vector<ShaderProgramText> s_Programs = {
        {"Root.Landscape.TransformLodLand.Vert", true, c_szTransformVert},
        {"Root.Landscape.RenderLodLand.Frag", false, s_strRender.c_str()},
        {"Root.Landscape.RenderLodLandFort.Frag", false, s_strRenderFort.c_str()},
        {"Root.Landscape.RenderLodLandPlain.Frag", false, s_strRenderPlain.c_str()},
        {"Root.Landscape.RenderLodLandFortPlain.Frag", false, s_strRenderFortPlain.c_str()},
        {"Root.Landscape.TransformLodLandShadow.Vert", true, c_szTransformShadowVert},
        {"Root.Landscape.RenderLodLandShadow.Frag", false, c_szRenderShadowFrag},
    };
    return s_Programs;
}
} // namespace DataGen
