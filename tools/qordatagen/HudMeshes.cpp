// The HUD's meshes ("HudMesh" entries of the bundles): a flat quad of
// "Width" by "Height" (none when both are 0), centred or starting at its
// left end ("Anchor"), drawn by a programmable shader named "Shader" from
// the library's HUD vertex program and the fragment program "Fragment",
// with the float parameters "Floats" lists and the four-float ones
// "Vectors" lists (each component starting at the value given; the
// elements set them by name); named locator nodes ("Locators", children of the root that other
// meshes hang from) and named clips ("Clips": each name with its length in
// seconds; a clip holds the root still). The HUD's programs are written
// with the shader library.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "anim/XAnimClipLibrary.h"
#include "anim/XAnimData.h"
#include "anim/XAnimInstance.h"
#include "qordatagen/DataGen.h"
#include "qordatagen/HudColours.h"
#include "qordatagen/Pictures.h"
#include "qordatagen/ShaderPieces.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xrm/XMeshDescriptor.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_GraphSet.h"
#include "xs/XS_Main.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

using Script::Datum;

namespace DataGen
{
namespace
{
// Position with the world-view-projection matrix; the texture coordinates
// handed on (u along the quad's width, v up its height).
const char c_szHudVert[] = R"(struct VIN { float4 Position : POSITION; float2 TexCoord1 : TEXCOORD1; };
struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };
uniform float4x4 xWorldViewProjection;
void vs(in VIN INvert, out V2P OUT)
{
    OUT.Position = mul(xWorldViewProjection, float4(INvert.Position.x, INvert.Position.y, INvert.Position.z, 1.0));
    OUT.uv = INvert.TexCoord1;
}
)";

std::string Colour(const HudColours::Rgb& c, const char* pszAlpha)
{
    char sz[96];
    std::snprintf(sz, sizeof(sz), "float4(%.6f, %.6f, %.6f, %s)", c.r / 255.0, c.g / 255.0, c.b / 255.0, pszAlpha);
    return sz;
}

// The bar fills from its left end up to the strength; the fill turns to
// the warning colour while the self-harm value is set.
std::string PowerbarFrag()
{
    return "struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };\n"
           "struct p2f { float4 Color : COLOR; };\n"
           "uniform float StrengthNum;\n"
           "uniform float SelfharmNum;\n"
           "void main(in V2P IN, out p2f OUT)\n"
           "{\n"
           "    float filled = step(IN.uv.x, StrengthNum);\n"
           "    float4 fill = lerp(" + Colour(HudColours::kPowerFill, "1.0") + ", " +
           Colour(HudColours::kPowerHarm, "1.0") + ", step(0.5, SelfharmNum));\n"
           "    OUT.Color = lerp(" + Colour(HudColours::kPowerBack, "0.8") + ", fill, filled);\n"
           "}\n";
}

// A team's colour by its colour number (1 to 4; the white of the fifth row
// for anything else).
std::string TeamColourFrag()
{
    std::string text = "struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };\n"
                       "struct p2f { float4 Color : COLOR; };\n"
                       "uniform float TeamcolourNum;\n"
                       "void main(in V2P IN, out p2f OUT)\n"
                       "{\n"
                       "    float n = floor(TeamcolourNum + 0.5);\n"
                       "    float4 c = " + Colour(HudColours::kTeamColours[4], "1.0") + ";\n";
    for (int n = 1; n <= 4; ++n)
        text += "    c = lerp(c, " + Colour(HudColours::kTeamColours[n - 1], "1.0") + ", step(abs(n - " +
                std::to_string(n) + ".0), 0.25));\n";
    return text + "    OUT.Color = c;\n}\n";
}

// A panel that a team-coloured text is written on (the turn clock): dark,
// as the speech bubble, inside a rim of the team's colour, so the clock's
// digits in the team's colours stand out from it where a panel all of the
// team's colour hid them.
std::string TeamPanelFrag()
{
    std::string text = TeamColourFrag();
    const std::string tail = "    OUT.Color = c;\n}\n";
    text.resize(text.size() - tail.size());
    return text + "    float rim = 1.0 - step(0.07, IN.uv.x) * step(IN.uv.x, 0.93) * step(0.15, IN.uv.y) * step(IN.uv.y, 0.85);\n"
                  "    OUT.Color = lerp(" + Colour(HudColours::kSpeechBubble, "0.85") + ", c, rim);\n}\n";
}

// The wind's two panels, drawn at the same point, the arrow's under the
// strength's. The arrow's panel is the dark body in a rim of the team's
// colour ("TeamcolourNum" carries the direction too: the colour number,
// plus 4 for a wind to the right, plus 8 for none) with an arrowhead at
// the end the wind blows towards ("ArrowflipNum" 1 for the left), none
// while no wind blows ("ArrowcrossNum" 0). The strength's panel draws
// only its meter between the two ends: four bars rising left to right, as
// many lit in the team's colour as quarters of full strength
// ("AmountNum", 0 to 1), the others dim. A panel all of the team's colour
// told neither.
std::string WindArrowFrag()
{
    std::string text = "struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };\n"
                       "struct p2f { float4 Color : COLOR; };\n"
                       "uniform float TeamcolourNum;\n"
                       "uniform float ArrowflipNum;\n"
                       "uniform float ArrowcrossNum;\n"
                       "void main(in V2P IN, out p2f OUT)\n"
                       "{\n"
                       "    float m = floor(TeamcolourNum + 0.5);\n"
                       "    float n = m - 4.0 * floor((m - 1.0) / 4.0);\n"
                       "    float4 c = " + Colour(HudColours::kTeamColours[4], "1.0") + ";\n";
    for (int n = 1; n <= 4; ++n)
        text += "    c = lerp(c, " + Colour(HudColours::kTeamColours[n - 1], "1.0") + ", step(abs(n - " +
                std::to_string(n) + ".0), 0.25));\n";
    return text + "    float rim = 1.0 - step(0.04, IN.uv.x) * step(IN.uv.x, 0.96) * step(0.12, IN.uv.y) * step(IN.uv.y, 0.88);\n"
                  "    float x = lerp(IN.uv.x, 1.0 - IN.uv.x, step(0.5, ArrowflipNum));\n"
                  "    float head = step(0.78, x) * step(x, 0.93) * step(abs(IN.uv.y - 0.5), (0.93 - x) * 2.4);\n"
                  "    float mark = max(rim, head * step(0.5, ArrowcrossNum));\n"
                  "    OUT.Color = lerp(" + Colour(HudColours::kSpeechBubble, "0.9") + ", c, mark);\n}\n";
}

std::string WindPowerFrag()
{
    std::string text = TeamColourFrag();
    const std::string tail = "    OUT.Color = c;\n}\n";
    text.resize(text.size() - tail.size());
    text.insert(text.find("uniform float TeamcolourNum;"), "uniform float AmountNum;\n");
    return text + "    float k = (IN.uv.x - 0.24) / 0.14;\n"
                  "    float i = floor(k);\n"
                  "    float inBar = step(0.0, k) * step(k, 3.9) * step(k - i, 0.72);\n"
                  "    inBar = inBar * step(0.2, IN.uv.y) * step(IN.uv.y, 0.36 + 0.14 * i);\n"
                  "    float lit = step((i + 0.5) * 0.25, AmountNum);\n"
                  "    OUT.Color = lerp(" + Colour(HudColours::kWindUnlit, "1.0") + ", c, lit) * float4(1.0, 1.0, 1.0, inBar);\n}\n";
}

// The speech bubble: one dark colour, see-through by its alpha, under the
// white text the commentary and the scripts' bubbles write on it.
std::string SpeechBubbleFrag()
{
    char szAlpha[32];
    std::snprintf(szAlpha, sizeof(szAlpha), "%.6f", double(HudColours::kSpeechBubbleAlpha));
    return "struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };\n"
           "struct p2f { float4 Color : COLOR; };\n"
           "void main(in V2P IN, out p2f OUT)\n"
           "{\n"
           "    OUT.Color = " + Colour(HudColours::kSpeechBubble, szAlpha) + ";\n"
           "}\n";
}

// A team health bar: a grey ramp along the bar tinted by the team's bar
// tint (red, green, blue and alpha multipliers).
const char c_szTeamBarFrag[] = R"(struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform float TintR;
uniform float TintG;
uniform float TintB;
uniform float TintA;
void main(in V2P IN, out p2f OUT)
{
    float base = lerp(0.45, 0.65, IN.uv.x);
    OUT.Color = saturate(float4(base * TintR, base * TintG, base * TintB, TintA));
}
)";

// A cell of the panel's pictograms ("PictureMap", 8 x 8 cells, the cell of
// icon n at column n % 8 and row n / 8 from the top), greyed and dimmed by
// the greyscale value, which also lays the padlock of cell 0 over the
// lower right corner: a locked item looks locked. Icon 0 and 64 (none)
// draw nothing.
const char c_szIconListFrag[] = R"(struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D PictureMap;
uniform float IconnumberNum;
uniform float GreyscaleNum;
uniform float SecondaryiconnumberNum;
void main(in V2P IN, out p2f OUT)
{
    float n = floor(IconnumberNum + 0.5);
    float shown = step(n, 63.5) * step(0.5, n);
    float2 uv = saturate(IN.uv);
    float2 cell = float2(fmod(n, 8.0), floor(n / 8.0));
    float4 c = tex2D(PictureMap, float2((cell.x + uv.x) / 8.0, 1.0 - (cell.y + 1.0 - uv.y) / 8.0));
    float g = saturate(GreyscaleNum);
    float grey = dot(c.xyz, float3(0.3, 0.59, 0.11)) * 0.75;
    float3 rgb = lerp(c.xyz, float3(grey, grey, grey), g);
    float a = c.w * lerp(1.0, 0.8, g);
    float2 l = (uv - float2(0.52, 0.0)) / 0.48;
    float inLock = step(0.0, l.x) * step(l.x, 1.0) * step(0.0, l.y) * step(l.y, 1.0) * step(0.5, g);
    float4 lock = tex2D(PictureMap, float2(saturate(l.x) / 8.0, 1.0 - (1.0 - saturate(l.y)) / 8.0));
    float la = lock.w * inLock;
    rgb = lerp(rgb, lock.xyz, la);
    OUT.Color = float4(rgb, max(a, la) * shown);
}
)";

// A debriefing plinth: the team's colour ("TeamcolourColor", red, green,
// blue and alpha from 0 to 1), shaded by "ShadeNum" and darker towards
// its foot, so the winners' plinth stands out from the others in the same
// colour.
const char c_szPlinthFrag[] = R"(struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform float4 TeamcolourColor;
uniform float ShadeNum;
void main(in V2P IN, out p2f OUT)
{
    float shade = ShadeNum * lerp(0.7, 1.0, IN.uv.y);
    OUT.Color = saturate(float4(TeamcolourColor.x * shade, TeamcolourColor.y * shade, TeamcolourColor.z * shade, TeamcolourColor.w));
}
)";

// A menu button's arrow: a dark arrowhead on the button's light body,
// pointing the way the button turns ("DirectionNum": 0 left, 1 right, 2
// up, 3 down), see-through round it. The arrowhead is drawn pointing right
// in turned coordinates: its back at a fifth of the quad, its tip at four
// fifths, as wide at the back as three fifths of the quad.
std::string MenuArrowFrag()
{
    return "struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };\n"
           "struct p2f { float4 Color : COLOR; };\n"
           "uniform float DirectionNum;\n"
           "void main(in V2P IN, out p2f OUT)\n"
           "{\n"
           "    float d = floor(DirectionNum + 0.5);\n"
           "    float2 p = IN.uv;\n"
           "    p = lerp(p, float2(1.0 - IN.uv.x, IN.uv.y), step(abs(d), 0.25));\n"
           "    p = lerp(p, float2(IN.uv.y, IN.uv.x), step(abs(d - 2.0), 0.25));\n"
           "    p = lerp(p, float2(1.0 - IN.uv.y, IN.uv.x), step(abs(d - 3.0), 0.25));\n"
           "    float inside = step(0.2, p.x) * step(p.x, 0.8) * step(abs(p.y - 0.5), (0.8 - p.x) * 0.5);\n"
           "    OUT.Color = " + Colour(HudColours::kMenuArrow, "inside") + ";\n"
           "}\n";
}

XAnimCurve StillCurve(float fLength)
{
    XAnimCurve curve;
    curve.Set(XAnimCurve::kMustContribute, true);
    curve.SetPreInfinity(kInfinityConstant);
    curve.SetPostInfinity(kInfinityConstant);
    curve.uAttribute = 0;
    curve.Keys = {{0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f}, {fLength, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f}};
    return curve;
}

// The landscape editor's quads: one colour ("Red", "Green", "Blue",
// "Alpha", each 0 to 1, which the editor sets), all of the quad, the disc
// inside it, or its frame only (the meter's border).
const char c_szEditorQuadFrag[] = R"(struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform float Red;
uniform float Green;
uniform float Blue;
uniform float Alpha;
void main(in V2P IN, out p2f OUT)
{
    OUT.Color = saturate(float4(Red, Green, Blue, Alpha));
}
)";
const char c_szEditorDiscFrag[] = R"(struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform float Red;
uniform float Green;
uniform float Blue;
uniform float Alpha;
void main(in V2P IN, out p2f OUT)
{
    float2 d = IN.uv - float2(0.5, 0.5);
    float inside = step(dot(d, d), 0.25);
    OUT.Color = saturate(float4(Red, Green, Blue, Alpha * inside));
}
)";
const char c_szEditorFrameFrag[] = R"(struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform float Red;
uniform float Green;
uniform float Blue;
uniform float Alpha;
void main(in V2P IN, out p2f OUT)
{
    float2 e = min(IN.uv, float2(1.0, 1.0) - IN.uv);
    float edge = 1.0 - step(0.08, min(e.x * 4.0, e.y));
    OUT.Color = saturate(float4(Red, Green, Blue, Alpha * edge));
}
)";

// The quad of w by h: from 0 to w along x when it starts at its left end,
// else centred; u from 0 to 1 along x.
XPsShape* NewQuad(const std::string& strShader, const std::string& strFragment, float w, float h, bool bLeft,
                  const std::vector<std::pair<std::string, float>>& floats,
                  const std::vector<std::pair<std::string, float>>& vectors, XPsTextureReference* pTexture)
{
    const float x0 = bLeft ? 0.0f : -w / 2.0f, x1 = x0 + w, y0 = -h / 2.0f, y1 = h / 2.0f;
    const float aPositions[12] = {x0, y0, 0.0f, x1, y0, 0.0f, x1, y1, 0.0f, x0, y1, 0.0f};
    const float aUvs[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    XPsGeoSet* pGeo = QorCreateInstance<XPsGeoSet>();
    XIndexSet* pIndex = QorCreateInstance<XIndexSet>();
    uint16_t* pi = QorMFGetWritableData<uint16_t>(pIndex, &XIndexSet::m_Index, nullptr, 6);
    const uint16_t a[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(pi, a, sizeof(a));
    pGeo->m_eType = kPsGeoType_IndexedTriangles;
    pGeo->m_uPrimitiveCount = 2;
    pGeo->m_pIndexSet.Set(pIndex);
    const struct
    {
        const char* pszName;
        int32_t nDimensions, nUsage;
        const float* p;
    } aStreams[2] = {{"INvert.Position", 3, 1, aPositions}, {"INvert.TexCoord1", 2, 8, aUvs}};
    for (const auto& s : aStreams)
    {
        XPsVertexDataSet* pSet = QorCreateInstance<XPsVertexDataSet>();
        const uint32_t uBytes = 4u * static_cast<uint32_t>(s.nDimensions) * 4u;
        uint8_t* pBytes = QorMFGetWritableData<uint8_t>(pSet, &XPsVertexDataSet::m_Data, nullptr, uBytes);
        std::memcpy(pBytes, s.p, uBytes);
        pSet->m_strPsParameterName = s.pszName;
        pSet->m_nDimensions = s.nDimensions;
        pSet->m_nFormat = 5126; // 32-bit float
        pSet->m_nElementCount = 4;
        pSet->m_eUsageType = static_cast<PsVertexStreamUsageEnum>(s.nUsage);
        QorMFAppendRef(pGeo, &XPsGeoSet::m_VertexData, pSet);
    }

    XPsShaderInstance* pShader = QorCreateInstance<XPsShaderInstance>();
    pShader->m_strName = strShader.c_str();
    XPsShaderPrototype* pPrototype = QorCreateInstance<XPsShaderPrototype>();
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, NewProgramRef(strFragment.c_str(), kPsProgType_Frag));
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, NewProgramRef("Root.Hud.Vert", kPsProgType_Vert));
    pShader->SetPrototype(pPrototype);
    QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms,
                   NewUniformOf<XUniformWorldViewProjectionMatrix>("xWorldViewProjection"));
    for (const auto& f : floats)
    {
        XUniformInstance* pInstance = NewUniformOf<XUniformFloat>(f.first.c_str());
        static_cast<XUniformFloat*>(pInstance->GetContents())->m_fValue = f.second;
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, pInstance);
    }
    for (const auto& v : vectors)
    {
        XUniformInstance* pInstance = NewUniformOf<XUniformVector4f>(v.first.c_str());
        const float afValue[4] = {v.second, v.second, v.second, v.second};
        static_cast<XUniformVector4f*>(pInstance->GetContents())->SetValue(afValue);
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, pInstance);
    }
    if (pTexture)
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Textures, pTexture);
    // Drawn over everything of its layer, blended by its alpha.
    SetShaderState<XCullFace>(pShader, [](XCullFace* p) { p->m_eCullMode = kCullModeOff; });
    SetShaderState<XDepthTest>(pShader, [](XDepthTest* p) {
        p->m_bEnable = true;
        p->m_eCompareFunction = kCompareFunctionAlways;
    });
    SetShaderState<XZBufferWriteEnable>(pShader, [](XZBufferWriteEnable* p) { p->m_bEnable = false; });
    SetShaderState<XBlendModeGL>(pShader, [](XBlendModeGL* p) {
        p->m_eSourceFactor = kBlendFactorSrcAlpha;
        p->m_eDestFactor = kBlendFactorOneMinusSrcAlpha;
    });

    XPsShape* pShape = QorCreateInstance<XPsShape>();
    pShape->m_strName = (strShader + "Quad").c_str();
    pShape->m_pGeometry.Set(pGeo);
    pShape->m_pShader.Set(pShader);
    pShape->m_Bounds.Set(0, 0, 0, (w > h ? w : h) * 1.5f);
    return pShape;
}
} // namespace

const std::vector<ShaderProgramText>& HudPrograms()
{
    static const std::string s_strPowerbar = PowerbarFrag();
    static const std::string s_strTeamColour = TeamColourFrag();
    static const std::string s_strSpeechBubble = SpeechBubbleFrag();
    static const std::string s_strTeamPanel = TeamPanelFrag();
    static const std::string s_strWindArrow = WindArrowFrag();
    static const std::string s_strWindPower = WindPowerFrag();
    static const std::string s_strMenuArrow = MenuArrowFrag();
    static const std::vector<ShaderProgramText> s_Programs = {
        {"Root.Hud.Vert", true, c_szHudVert},
        {"Root.Hud.Powerbar.Frag", false, s_strPowerbar.c_str()},
        {"Root.Hud.TeamColour.Frag", false, s_strTeamColour.c_str()},
        {"Root.Hud.SpeechBubble.Frag", false, s_strSpeechBubble.c_str()},
        {"Root.Hud.TeamPanel.Frag", false, s_strTeamPanel.c_str()},
        {"Root.Hud.WindArrow.Frag", false, s_strWindArrow.c_str()},
        {"Root.Hud.WindPower.Frag", false, s_strWindPower.c_str()},
        {"Root.Hud.IconList.Frag", false, c_szIconListFrag},
        {"Root.Hud.TeamBar.Frag", false, c_szTeamBarFrag},
        {"Root.Hud.Plinth.Frag", false, c_szPlinthFrag},
        {"Root.Gui.MenuArrow.Frag", false, s_strMenuArrow.c_str()},
        {"Root.Editor.Quad.Frag", false, c_szEditorQuadFrag},
        {"Root.Editor.Disc.Frag", false, c_szEditorDiscFrag},
        {"Root.Editor.Frame.Frag", false, c_szEditorFrameFrag},
    };
    return s_Programs;
}

XMeshDescriptor* NewHudMesh(Context& context, const Datum* pEntry)
{
    const char* pszName = TextOf(pEntry->GetValue().GetText());
    float w = 0.0f, h = 0.0f;
    Script::ToNumber(pEntry, "?Width", &w);
    Script::ToNumber(pEntry, "?Height", &h);
    XString strAnchor = "Centre", strShader, strFragment;
    Script::ToString(pEntry, "?Anchor", &strAnchor);
    const bool bQuad = w > 0.0f && h > 0.0f;
    if ((bQuad && (XFAILED(Script::ToString(pEntry, "Shader", &strShader)) ||
                   XFAILED(Script::ToString(pEntry, "Fragment", &strFragment)))) ||
        !(strAnchor == "Centre" || strAnchor == "Left") || w < 0.0f || h < 0.0f)
    {
        context.Error(std::string("the HUD mesh ") + pszName + " has no usable size, anchor or shader");
        return nullptr;
    }
    std::vector<std::pair<std::string, float>> floats, vectors;
    for (const auto& [pszList, pOut] : {std::pair{"Floats", &floats}, std::pair{"Vectors", &vectors}})
        if (const Datum* pList = pEntry->GetChild(pszList))
            for (int32_t i = 0; i < pList->GetCount(); ++i)
            {
                float f = 0.0f;
                const Datum* pValue = pList->GetChild(i);
                if (XFAILED(Script::ToFloatValue(pValue, &f)))
                {
                    context.Error(std::string("the HUD mesh ") + pszName + " has a parameter that is no number");
                    return nullptr;
                }
                pOut->emplace_back(TextOf(pValue->GetName().GetText()), f);
            }

    // Optional "Picture": a generated picture the fragment program samples
    // as "PictureMap".
    XPsTextureReference* pPicture = nullptr;
    XString strPicture;
    if (XSUCCEEDED(Script::ToString(pEntry, "?Picture", &strPicture)) && !strPicture.IsEmpty())
    {
        pPicture = NewPictureTexture(context, static_cast<const char*>(strPicture), "PictureMap", false);
        if (!pPicture)
            return nullptr;
    }
    XTransform* pRootCore = XTransform::Create();
    XGroup* pRoot = NewGroup("Root", pRootCore);
    if (bQuad)
        pRoot->AddChild(NewQuad(static_cast<const char*>(strShader), static_cast<const char*>(strFragment), w, h,
                                strAnchor == "Left", floats, vectors, pPicture));
    std::vector<XTransform*> cores;
    if (const Datum* pLocators = pEntry->GetChild("Locators"))
        for (int32_t i = 0; i < pLocators->GetCount(); ++i)
        {
            cores.push_back(XTransform::Create());
            pRoot->AddChild(NewGroup(TextOf(pLocators->GetChild(i)->GetName().GetText()), cores.back()));
        }

    // The clips move a node of their own (not the root, which the instance's
    // placement drives), and that not at all.
    const Datum* pClips = pEntry->GetChild("Clips");
    XTransform* pClipCore = pClips ? XTransform::Create() : nullptr;
    if (pClipCore)
        pRoot->AddChild(NewGroup("ClipNode", pClipCore));

    XGraphSet* pSet = XGraphSet::Create();
    pSet->AddGraph(GUID_MeshSceneGraph, pRoot, "Root");
    bool bOptimised = true;
    if (pClips)
    {
        XAnimClipLibrary* pLibrary = new XAnimClipLibrary;
        pLibrary->AddRef();
        pLibrary->SetAttributeCount(1);
        *pLibrary->GetAttribute(0) = {"ClipNode", static_cast<uint8_t>(FieldIndex(pClipCore, "Translate")), 0,
                                      XAnimInstance::kFlagCore};
        for (int32_t i = 0; i < pClips->GetCount(); ++i)
        {
            float fLength = 0.0f;
            const Datum* pClip = pClips->GetChild(i);
            if (XFAILED(Script::ToFloatValue(pClip, &fLength)) || !(fLength > 0.0f))
            {
                context.Error(std::string("the HUD mesh ") + pszName + " has a clip without a length");
                bOptimised = false;
                break;
            }
            std::vector<XAnimCurve>* pCurves = nullptr;
            pLibrary->AddClipCurves({TextOf(pClip->GetName().GetText()), fLength}, &pCurves, 0);
            *pCurves = {StillCurve(fLength)};
        }
        bOptimised = bOptimised && XSUCCEEDED(pLibrary->Optimise());
        pSet->AddGraph(GUID_MeshClipLibrary, pLibrary, "Clips");
        pSet->AddGraph(GUID_MeshAnimInfo, QorCreateInstance<XAnimInfo>(), "Info");
        pLibrary->Release();
    }
    pRootCore->Release();
    if (pClipCore)
        pClipCore->Release();
    for (XTransform* pCore : cores)
        pCore->Release();
    XMeshDescriptor* pMesh = QorCreateInstance<XMeshDescriptor>();
    pMesh->SetResourceId(pszName);
    pMesh->SetGraphSet(pSet);
    pMesh->LoadFrom(pMesh);
    pSet->Release();
    if (!bOptimised)
        context.Error(std::string("the clips of the HUD mesh ") + pszName + " cannot be laid out");
    return pMesh;
}
} // namespace DataGen
