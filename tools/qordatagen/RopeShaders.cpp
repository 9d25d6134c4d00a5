// The climbing rope's programs in the shader library: the ribbon's vertex
// program places the strip with the world-view-projection matrix and passes
// its texture coordinates on; the fragment program samples the rope texture
// ("Texture0"), darkened a little with the distance from the camera (the
// world-view matrix). The ribbon blends the picture behind it by the
// fragment's alpha and itself by one minus it, so the program hands on the
// texture's transparency (one minus its alpha): an opaque strand covers
// what is behind it.
#include "qordatagen/DataGen.h"

namespace DataGen
{
namespace
{
const char c_szRopeVert[] = R"(struct VIN { float4 Position : POSITION; float2 TexCoord1 : TEXCOORD1; };
struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; float4 Colour : COLOR0; };
uniform float4x4 xWorldView;
uniform float4x4 xWorldViewProjection;
void vs(in VIN INvert, out V2P OUT)
{
    float4 p = float4(INvert.Position.x, INvert.Position.y, INvert.Position.z, 1.0);
    OUT.Position = mul(xWorldViewProjection, p);
    float4 v = mul(xWorldView, p);
    float shade = 1.0 - saturate(abs(v.z) * 0.0005);
    OUT.uv = INvert.TexCoord1;
    OUT.Colour = float4(shade, shade, shade, 1.0);
}
)";

const char c_szRopeFrag[] = R"(struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; float4 Colour : COLOR0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D Texture0;
void main(in V2P IN, out p2f OUT)
{
    float4 t = tex2D(Texture0, IN.uv);
    OUT.Color = float4(t.x * IN.Colour.x, t.y * IN.Colour.y, t.z * IN.Colour.z, 1.0 - t.w);
}
)";
} // namespace

const std::vector<ShaderProgramText>& RopePrograms()
{
    static const std::vector<ShaderProgramText> s_Programs = {
        {"Root.ClimbingRope.Vert", true, c_szRopeVert},
        {"Root.ClimbingRope.Frag", false, c_szRopeFrag},
    };
    return s_Programs;
}
} // namespace DataGen
