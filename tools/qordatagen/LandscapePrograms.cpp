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

const char c_szRenderFrag[] = R"(struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; float depth : TEXCOORD1; float2 info : TEXCOORD2; };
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
    float4 land = tex2D(MainMap, IN.uv);
    float2 n2 = info.xy * 2.0 - 1.0;
    float3 n = normalize(float3(n2, 1.0));
    float light = (0.55 + 0.45 * saturate(dot(n, -LightDir.xyz))) * (1.0 - 0.7 * info.w);
    OUT.Color = float4(land.xyz * light, 1.0);
}
)";

// A fort's landscape blends in the side texture towards the edges.
const char c_szRenderFortFrag[] = R"(struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; float depth : TEXCOORD1; float2 info : TEXCOORD2; };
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
    float4 land = lerp(tex2D(MainMap, IN.uv), tex2D(SideMap, IN.uv), side);
    float2 n2 = info.xy * 2.0 - 1.0;
    float3 n = normalize(float3(n2, 1.0));
    float light = (0.55 + 0.45 * saturate(dot(n, -LightDir.xyz))) * (1.0 - 0.7 * info.w);
    OUT.Color = float4(land.xyz * light, 1.0);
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
    static const std::vector<ShaderProgramText> s_Programs = {
        {"Root.Landscape.TransformLodLand.Vert", true, c_szTransformVert},
        {"Root.Landscape.RenderLodLand.Frag", false, c_szRenderFrag},
        {"Root.Landscape.RenderLodLandFort.Frag", false, c_szRenderFortFrag},
        {"Root.Landscape.TransformLodLandShadow.Vert", true, c_szTransformShadowVert},
        {"Root.Landscape.RenderLodLandShadow.Frag", false, c_szRenderShadowFrag},
    };
    return s_Programs;
}
} // namespace DataGen
