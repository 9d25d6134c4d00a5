// The string tables of the bundles and the shader program library.
#include "grubs/framework/GameApp.h"
#include "qordatagen/DataGen.h"
#include "qordatagen/ModelMeshes.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xctr/XObjectList.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xs/XS_PsShaders.h"

namespace DataGen
{
namespace
{
struct ProgramText
{
    const char* pszName;
    bool bVertex;
    const char* pszText;
};
const ProgramText c_Programs[] = {
    {"Root.Fade.Frag", false,
     "struct p2f { float4 Color : COLOR; };\n"
     "uniform float4 FadeColour;\n"
     "void main(out p2f OUT) { OUT.Color = FadeColour; }\n"},
    // The anti-aliasing pass: a luma-edge filter. Where the luma of the four
    // neighbours one pixel away (rcpFrame is one over the screen size)
    // spans more than a threshold, the pixel is blended toward their mean in
    // proportion to that contrast; flat regions pass through unchanged.
    {"Root.FXAA.Frag", false,
     "struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; float4 colour : COLOR0; };\n"
     "struct p2f { float4 Color : COLOR; };\n"
     "uniform sampler2D texture0;\n"
     "uniform float2 rcpFrame;\n"
     "void main(in V2P IN, out p2f OUT)\n"
     "{\n"
     "    float3 lumaWeights = float3(0.299, 0.587, 0.114);\n"
     "    float4 m = tex2D(texture0, IN.uv);\n"
     "    float4 n = tex2D(texture0, IN.uv + float2(0.0, rcpFrame.y));\n"
     "    float4 s = tex2D(texture0, IN.uv - float2(0.0, rcpFrame.y));\n"
     "    float4 e = tex2D(texture0, IN.uv + float2(rcpFrame.x, 0.0));\n"
     "    float4 w = tex2D(texture0, IN.uv - float2(rcpFrame.x, 0.0));\n"
     "    float lm = dot(m.xyz, lumaWeights);\n"
     "    float ln = dot(n.xyz, lumaWeights);\n"
     "    float ls = dot(s.xyz, lumaWeights);\n"
     "    float le = dot(e.xyz, lumaWeights);\n"
     "    float lw = dot(w.xyz, lumaWeights);\n"
     "    float lumaMax = max(max(max(ln, ls), max(le, lw)), lm);\n"
     "    float lumaMin = min(min(min(ln, ls), min(le, lw)), lm);\n"
     "    float contrast = lumaMax - lumaMin;\n"
     "    float blend = saturate((contrast - max(0.0312, lumaMax * 0.125)) * 4.0) * 0.5;\n"
     "    float4 mean = (n + s + e + w) * 0.25;\n"
     "    OUT.Color = float4(lerp(m.xyz, mean.xyz, blend), 1.0);\n"
     "}\n"},
};
} // namespace

std::vector<std::string> StringTablePaths()
{
    return {"DataPC/Bundles/BundleStrings.qor", "DataPC/Bundles/ShaderProgLibrary.qor"};
}

bool WriteStringTables(Context& context)
{
    // The callback table: the names the game registers its creation
    // callbacks under, in its order (resources name them by index).
    XObjectList* pList = QorCreateInstance<XObjectList>();
    pList->AddRef();
    XBundleStringTables* pTables = QorCreateInstance<XBundleStringTables>();
    const uint32_t uCount = static_cast<uint32_t>(std::size(GameApp::kResourceCallbackNames));
    uint32_t uOld = 0;
    XString* pNames = QorMFGetWritableData<XString>(pTables, &XBundleStringTables::m_CallbackFunctions, &uOld, uCount);
    for (uint32_t i = 0; i < uCount; ++i)
        pNames[i] = GameApp::kResourceCallbackNames[i];
    pList->AddObject(GUID_BundleStringTables, pTables);
    bool bDone = context.WriteArchive("DataPC/Bundles/BundleStrings.qor", pList);
    pList->Release();

    // The programs the game looks up by name: the fade overlay's, the
    // anti-aliasing pass's, the water layer's, the smoke's, the rope's, the
    // landscape's and the lit models'.
    XShaderProgLibraryFolder* pLibrary = QorCreateInstance<XShaderProgLibraryFolder>();
    pLibrary->AddRef();
    std::vector<ProgramText> programs(std::begin(c_Programs), std::end(c_Programs));
    for (const ShaderProgramText& water : WaterPrograms())
        programs.push_back({water.pszName, water.bVertex, water.pszText});
    for (const ShaderProgramText& smoke : SmokeFluidPrograms())
        programs.push_back({smoke.pszName, smoke.bVertex, smoke.pszText});
    for (const ShaderProgramText& rope : RopePrograms())
        programs.push_back({rope.pszName, rope.bVertex, rope.pszText});
    for (const ShaderProgramText& hud : HudPrograms())
        programs.push_back({hud.pszName, hud.bVertex, hud.pszText});
    for (const ShaderProgramText& land : LandscapePrograms())
        programs.push_back({land.pszName, land.bVertex, land.pszText});
    for (const ShaderProgramText& sky : SkyPrograms())
        programs.push_back({sky.pszName, sky.bVertex, sky.pszText});
    for (const ShaderProgramText& model : ModelPrograms())
        programs.push_back({model.pszName, model.bVertex, model.pszText});
    for (const ShaderProgramText& particle : ParticlePrograms())
        programs.push_back({particle.pszName, particle.bVertex, particle.pszText});
    for (const ProgramText& program : programs)
    {
        XPsProg* pProg = program.bVertex ? static_cast<XPsProg*>(QorCreateInstance<XPsVertProg>())
                                         : static_cast<XPsProg*>(QorCreateInstance<XPsFragProg>());
        pProg->SetShaderProg(program.pszText);
        XShaderProgLibraryReference* pEntry = QorCreateInstance<XShaderProgLibraryReference>();
        pEntry->m_strName = program.pszName;
        pEntry->m_pProg.Set(pProg);
        QorMFAppendRef(pLibrary, &XShaderProgLibraryFolder::m_ProgLibrary, pEntry);
    }
    bDone = context.WriteArchive("DataPC/Bundles/ShaderProgLibrary.qor", pLibrary) && bDone;
    pLibrary->Release();
    return bDone;
}
} // namespace DataGen
