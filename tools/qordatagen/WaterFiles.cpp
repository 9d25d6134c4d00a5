// The dynamic water's datum: the water manager loads and holds it for the
// match; no value of it is read yet, so it is written as an empty block.
// And the water layer's five programs, which the shader library holds.
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"

namespace DataGen
{
std::vector<std::string> WaterPaths()
{
    return {"commondata/Scripts/Water.txt"};
}

// The droplets: one quad per drop around its centre. A round sprite
// ("DropDat" z of 0) spans the drop's size each way; a stretched one spans
// "DropDat" xy across the push and half that along it. The fragment shades
// the sprite as a hemisphere in three rings of equal area ("parms"), adding
// coverage to red and alpha, whiteness to green (none for interior drops,
// marked 9.9) and the marked drops' sparkle to blue.
const char c_szDropletsVert[] = R"(struct VIN { float4 Position : POSITION; float4 DropDat : TEXCOORD0; };
struct V2P { float4 Position : POSITION; float4 Corner : TEXCOORD0; float4 Colour : COLOR0; };
uniform float4x4 ModelViewProj;
uniform float4 params;
uniform float4 parms2;
void vs(in VIN INvert, out V2P OUT)
{
    float4 p = INvert.Position;
    float4 d = INvert.DropDat;
    float2 c = float2(d.w * 2.0 - 1.0, p.z * 2.0 - 1.0);
    float2 across = d.xy;
    float2 along = float2(across.y, -across.x) * 0.5;
    float isRound = step(d.z, 0.0);
    float2 offset = lerp(across * c.x + along * c.y, c * d.x, isRound);
    float a = abs(p.w);
    float white = (1.0 - step(params.x - 0.2, a)) * saturate(a / params.x);
    OUT.Position = mul(ModelViewProj, float4(p.x + offset.x * parms2.x, p.y + offset.y * parms2.y, 0.0, 1.0));
    OUT.Corner = float4(c.x, c.y, isRound, 0.0);
    OUT.Colour = float4(1.0, white, step(p.w, -0.0001), 1.0);
}
)";

const char c_szDropletsFrag[] = R"(struct V2P { float4 Position : POSITION; float4 Corner : TEXCOORD0; float4 Colour : COLOR0; };
struct p2f { float4 Color : COLOR; };
uniform float4 parms[3];
float Band(float4 b, float r)
{
    float t = saturate((r - b.x) / (b.y - b.x));
    return step(b.x, r) * step(r, b.y) * lerp(b.z, b.w, t);
}
void main(in V2P IN, out p2f OUT)
{
    float r = length(IN.Corner.xy);
    float h = max(max(Band(parms[0], r), Band(parms[1], r)), Band(parms[2], r));
    float c = h * 0.25;
    OUT.Color = float4(c, c * IN.Colour.g, c * IN.Colour.b, c);
}
)";

// The fronts: a white band from the drop ("Position" y, waving) down to
// -10 ("Position" z of the lower corners), as wide as a large drop; whiter
// near the drop.
const char c_szFrontsVert[] = R"(struct VIN { float4 Position : POSITION; float4 ldat : TEXCOORD0; };
struct V2P { float4 Position : POSITION; float4 Corner : TEXCOORD0; float4 Colour : COLOR0; };
uniform float4x4 ModelViewProj;
uniform float4 parms2;
void vs(in VIN INvert, out V2P OUT)
{
    float4 p = INvert.Position;
    float4 l = INvert.ldat;
    float u = l.z * 2.0 - 1.0;
    float y = lerp(p.z, p.y, l.w);
    OUT.Position = mul(ModelViewProj, float4(p.x + u * 1.6 * parms2.x, y, p.w, 1.0));
    OUT.Corner = float4(u, (y + 10.0) / max(l.y, 0.001), 0.0, 0.0);
    OUT.Colour = float4(1.0, 1.0, 0.0, 1.0);
}
)";

const char c_szFrontsFrag[] = R"(struct V2P { float4 Position : POSITION; float4 Corner : TEXCOORD0; float4 Colour : COLOR0; };
struct p2f { float4 Color : COLOR; };
void main(in V2P IN, out p2f OUT)
{
    float c = saturate(1.0 - abs(IN.Corner.x)) * 0.5;
    float white = saturate(IN.Corner.y * 2.0 - 1.0);
    OUT.Color = float4(c, c * white, 0.0, c);
}
)";

// The blur: five taps along "BlurOffset" xy (one of them 0), weighted 1, 4,
// 6, 4, 1.
const char c_szBlurFrag[] = R"(struct QUAD { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D InputTexture;
uniform float4 BlurOffset;
void main(in QUAD IN, out p2f OUT)
{
    float2 o = BlurOffset.xy * 0.5;
    float4 c = tex2D(InputTexture, IN.uv) * 0.375;
    c += (tex2D(InputTexture, IN.uv + o) + tex2D(InputTexture, IN.uv - o)) * 0.25;
    c += (tex2D(InputTexture, IN.uv + 2.0 * o) + tex2D(InputTexture, IN.uv - 2.0 * o)) * 0.0625;
    OUT.Color = c;
}
)";

// The light effects' blur in one pass (the drawn water read straight into
// the blurred canvas): five reads, half the weight at the centre and an
// eighth at each of four on the diagonals, 1.414 spacings out on each
// axis, so that each axis spreads as far (a variance of one spacing
// squared) as the two passes' five-read kernels do, reaching nearly as far
// out; the filtered reads soften the four copies into one blur.
const char c_szBlurOnceFrag[] = R"(struct QUAD { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D InputTexture;
uniform float4 BlurOffset;
void main(in QUAD IN, out p2f OUT)
{
    float2 a = BlurOffset.xy * 0.7071;
    float2 b = float2(a.x, -a.y);
    float4 c = tex2D(InputTexture, IN.uv) * 0.5;
    c += (tex2D(InputTexture, IN.uv + a) + tex2D(InputTexture, IN.uv - a)) * 0.125;
    c += (tex2D(InputTexture, IN.uv + b) + tex2D(InputTexture, IN.uv - b)) * 0.125;
    OUT.Color = c;
}
)";

const std::vector<ShaderProgramText>& WaterPrograms()
{
    static const std::vector<ShaderProgramText> s_Programs = {
        {"Root.Water.TransformWaterDroplets.Vert", true, c_szDropletsVert},
        {"Root.Water.RenderWaterDroplets.Frag", false, c_szDropletsFrag},
        {"Root.Water.TransformWaterFronts.Vert", true, c_szFrontsVert},
        {"Root.Water.RenderWaterFronts.Frag", false, c_szFrontsFrag},
        {"Root.Water.RenderBlurWater.Frag", false, c_szBlurFrag},
        {"Root.Water.RenderBlurWaterOnce.Frag", false, c_szBlurOnceFrag},
    };
    return s_Programs;
}

bool WriteWater(Context& context)
{
    static const char kText[] = "Water =\n{\n}\n";
    Script::Datum* pDatum = Script::Datum::LoadText(kText, sizeof(kText) - 1, "Water.txt");
    if (!pDatum)
    {
        context.Error("cannot make the water datum");
        return false;
    }
    const bool bDone = context.WriteDatum("commondata/Scripts/Water.txt", pDatum);
    pDatum->Release();
    return bDone;
}
} // namespace DataGen
