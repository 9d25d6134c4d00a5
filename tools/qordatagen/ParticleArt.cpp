// The bundles' particle effects ("ParticleEffect" entries): scenes of one
// effect whose point emitters draw camera-facing quads through programs of
// the shader library, "Root.Particle.Vert" with a fragment program for the
// look ("Root.Particle.<Look>.Frag": a soft disc coloured over the
// particle's life). An entry with "Look = Blast" and a "Radius" is an
// explosion of that radius in world units: a white flash, fire thrown out
// to about the radius and smoke rising after it, each sized by the radius.
// Any other entry is one emitter of its look (sparks unless it names one)
// from its "MaxParticles", "Rate" per second, "Life" seconds, "Speed",
// "Duration" seconds (0 for endless) and optional "Size" (world units) and
// "Spread" (0 a straight line up, 2 every way).
#include <cstring>
#include <string>
#include <vector>

#include "anim/XAnimData.h"
#include "particles/XPfxEmitter.h"
#include "particles/XPfxModules.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xrm/XMeshDescriptor.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_GraphSet.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

using Script::Datum;

namespace DataGen
{
namespace
{
// The particle's centre with its life in w, its turn and its size come on
// texture units 1 to 3 (the renderer's particle draw); the quad is turned
// about the view axis and brought 20 units forward, in front of the land's
// face, so that a blast on the surface shows whole.
const char c_szParticleVert[] = R"(struct VIN { float4 quadPositions : POSITION; float2 TexCoord1 : TEXCOORD0;
             float4 centre : TEXCOORD1; float4 turn : TEXCOORD2; float4 size : TEXCOORD3; };
struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; float life : TEXCOORD1; };
uniform float4x4 xWorldViewProjection;
void vs(in VIN INvert, out V2P OUT)
{
    float c = cos(INvert.turn.z);
    float s = sin(INvert.turn.z);
    float2 q = INvert.quadPositions.xy * INvert.size.x;
    float3 p = INvert.centre.xyz + float3(q.x * c - q.y * s, q.x * s + q.y * c, 20.0);
    OUT.Position = mul(xWorldViewProjection, float4(p, 1.0));
    OUT.uv = INvert.TexCoord1;
    OUT.life = saturate(INvert.centre.w);
}
)";

// Each look: a soft disc, its colour and opacity over the particle's life t.
struct Look
{
    const char* pszName;
    const char* pszColour; // float3 c from t and the disc's softness k
};
const Look c_Looks[] = {
    {"Flash", "float3 c = float3(1.0, 0.97, 0.82); float a = k * (1.0 - t) * (1.0 - t) * 1.4;"},
    {"Fire", "float3 c = lerp(float3(1.0, 0.92, 0.5), float3(1.0, 0.42, 0.06), saturate(t * 2.2));"
             " c = lerp(c, float3(0.32, 0.1, 0.04), saturate(t * 2.0 - 1.0)); float a = k * (1.0 - t * t) * 1.3;"},
    {"Smoke", "float3 c = lerp(float3(0.14, 0.13, 0.12), float3(0.4, 0.4, 0.42), t);"
              " float a = k * 4.0 * t * (1.0 - t) * 0.75;"},
    {"Water", "float3 c = lerp(float3(0.92, 0.97, 1.0), float3(0.45, 0.66, 0.92), t); float a = k * (1.0 - t);"},
    {"Dust", "float3 c = float3(0.5, 0.4, 0.28); float a = k * (1.0 - t) * (1.0 - t) * 0.7;"},
    {"Spark", "float3 c = lerp(float3(1.0, 0.95, 0.7), float3(1.0, 0.55, 0.15), t); float a = k * k * (1.0 - t);"},
    {"Gas", "float3 c = float3(0.55, 0.75, 0.25); float a = k * 4.0 * t * (1.0 - t) * 0.6;"},
};

std::string FragmentOf(const Look& look)
{
    return std::string("struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; float life : TEXCOORD1; };\n"
                       "struct p2f { float4 Color : COLOR; };\n"
                       "void main(in V2P IN, out p2f OUT)\n"
                       "{\n"
                       "    float2 d = IN.uv * 2.0 - 1.0;\n"
                       "    float k = saturate(1.0 - dot(d, d));\n"
                       "    k = k * k;\n"
                       "    float t = IN.life;\n"
                       "    ") +
           look.pszColour + "\n    OUT.Color = float4(c, saturate(a));\n}\n";
}

bool IsLook(const std::string& strLook)
{
    for (const Look& look : c_Looks)
        if (strLook == look.pszName)
            return true;
    return false;
}

XAnimChannel* Channel(const std::vector<std::pair<float, float>>& keys)
{
    XAnimChannel* pChannel = QorCreateInstance<XAnimChannel>();
    pChannel->m_ePreInfinity = kInfinityConstant;
    pChannel->m_ePostInfinity = kInfinityConstant;
    pChannel->m_bIsLinear = true;
    float* p = QorMFGetWritableData<float>(pChannel, &XAnimChannel::m_KeyArray, nullptr,
                                           static_cast<uint32_t>(keys.size() * 6));
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const float fSlope = i + 1 < keys.size()
                                 ? (keys[i + 1].second - keys[i].second) / (keys[i + 1].first - keys[i].first)
                                 : (i > 0 ? (keys[i].second - keys[i - 1].second) / (keys[i].first - keys[i - 1].first) : 0.0f);
        const float a[6] = {keys[i].first, keys[i].second, 1.0f, fSlope, 1.0f, fSlope};
        std::memcpy(p + i * 6, a, sizeof(a));
    }
    return pChannel;
}

// The quad's shape: the look's programs, blended by alpha over what is
// drawn, tested against the depth but not writing it (particles do not
// hide one another).
XPsShape* NewQuadShape(const std::string& strLook)
{
    XPsShaderInstance* pShader = QorCreateInstance<XPsShaderInstance>();
    pShader->m_strName = ("Particle" + strLook).c_str();
    XPsShaderPrototype* pPrototype = QorCreateInstance<XPsShaderPrototype>();
    // The programs' own texts, not references: an emitter's quad is no
    // node of the scene, so the loader's look-up in the library never
    // reaches it.
    XPsVertProg* pVert = QorCreateInstance<XPsVertProg>();
    pVert->SetShaderProg(c_szParticleVert);
    XPsFragProg* pFrag = QorCreateInstance<XPsFragProg>();
    for (const Look& look : c_Looks)
        if (strLook == look.pszName)
            pFrag->SetShaderProg(FragmentOf(look).c_str());
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pVert);
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pFrag);
    pShader->SetPrototype(pPrototype);
    XUniformWorldViewProjectionMatrix* pMatrix = QorCreateInstance<XUniformWorldViewProjectionMatrix>();
    pMatrix->m_strName = "xWorldViewProjection";
    XUniformInstance* pInstance = QorCreateInstance<XUniformInstance>();
    pInstance->SetContents(pMatrix);
    QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, pInstance);
    XBlendModeGL* pBlend = QorCreateInstance<XBlendModeGL>();
    pBlend->m_eSourceFactor = kBlendFactorSrcAlpha;
    pBlend->m_eDestFactor = kBlendFactorOneMinusSrcAlpha;
    QorSetAttribute(pShader, pBlend);
    XZBufferWriteEnable* pWrite = QorCreateInstance<XZBufferWriteEnable>();
    pWrite->m_bEnable = false;
    QorSetAttribute(pShader, pWrite);
    XCullFace* pCull = QorCreateInstance<XCullFace>();
    pCull->m_eCullMode = kCullModeOff;
    QorSetAttribute(pShader, pCull);
    XPsShape* pShape = QorCreateInstance<XPsShape>();
    pShape->m_strName = "Basic Quad";
    pShape->m_pGeometry.Set(QorCreateInstance<XPsGeoSet>());
    pShape->m_pShader.Set(pShader);
    return pShape;
}

struct EmitterSpec
{
    const char* pszLook;
    uint32_t uMax;
    float fRate, fLifeSpan, fDelay;
    float fMinLife, fMaxLife;
    float fMinSpeed, fMaxSpeed;
    float fMinSpread, fMaxSpread;
    float fMinSize, fMaxSize;
    // The size over life: from 1 to this factor.
    float fGrow;
    float fDrag;
};

XPfxEmitter* NewEmitter(const EmitterSpec& s)
{
    XPfxBasicEmission* pEmission = QorCreateInstance<XPfxBasicEmission>();
    pEmission->m_fMinLifeSpan = s.fMinLife;
    pEmission->m_fMaxLifeSpan = s.fMaxLife;
    pEmission->m_pEmissionRateCurve.Set(Channel({{0.0f, s.fRate}}));
    pEmission->m_pMinVelocityCurve.Set(Channel({{0.0f, s.fMinSpeed}}));
    pEmission->m_pMaxVelocityCurve.Set(Channel({{0.0f, s.fMaxSpeed}}));
    pEmission->m_fMinSpread = s.fMinSpread;
    pEmission->m_fMaxSpread = s.fMaxSpread;
    // Directions stay in the plane of play: the cone's depth is flattened.
    pEmission->m_SpreadAdjust = {1.0f, 1.0f, 0.0f};
    pEmission->m_MinInitialScale = {s.fMinSize, s.fMinSize, s.fMinSize};
    pEmission->m_MaxInitialScale = {s.fMaxSize, s.fMaxSize, s.fMaxSize};
    pEmission->m_bScaleProportionally = true;
    pEmission->m_MinInitialRotation = {0.0f, 0.0f, 0.0f};
    pEmission->m_MaxInitialRotation = {0.0f, 0.0f, 6.28f};
    XPfxEmitter* pEmitter = QorCreateInstance<XPfxEmitter>();
    pEmitter->m_strName = s.pszLook;
    pEmitter->m_uMaxParticles = s.uMax;
    pEmitter->m_fEmitterLifeSpan = s.fLifeSpan;
    pEmitter->m_fStartTimeDelay = s.fDelay;
    pEmitter->m_pEmissionModule.Set(pEmission);
    if (s.fGrow != 1.0f)
    {
        XPfxSizeLifeModule* pSize = QorCreateInstance<XPfxSizeLifeModule>();
        pSize->m_pSizeLifeCurve.Set(Channel({{0.0f, 1.0f}, {1.0f, s.fGrow}}));
        QorMFAppendRef(pEmitter, &XPfxEmitter::m_Modules, pSize);
    }
    if (s.fDrag > 0.0f)
    {
        XPfxDragModule* pDrag = QorCreateInstance<XPfxDragModule>();
        pDrag->m_fPositionalDrag = s.fDrag;
        QorMFAppendRef(pEmitter, &XPfxEmitter::m_Modules, pDrag);
    }
    pEmitter->m_pMeshShape.Set(NewQuadShape(s.pszLook));
    return pEmitter;
}
} // namespace

const std::vector<ShaderProgramText>& ParticlePrograms()
{
    static const std::vector<std::string> s_Texts = [] {
        std::vector<std::string> texts;
        for (const Look& look : c_Looks)
            texts.push_back(FragmentOf(look));
        return texts;
    }();
    static const std::vector<std::string> s_Names = [] {
        std::vector<std::string> names;
        for (const Look& look : c_Looks)
            names.push_back(std::string("Root.Particle.") + look.pszName + ".Frag");
        return names;
    }();
    static const std::vector<ShaderProgramText> s_Programs = [] {
        std::vector<ShaderProgramText> programs = {{"Root.Particle.Vert", true, c_szParticleVert}};
        for (size_t i = 0; i < s_Texts.size(); ++i)
            programs.push_back({s_Names[i].c_str(), false, s_Texts[i].c_str()});
        return programs;
    }();
    return s_Programs;
}

XMeshDescriptor* NewParticleEffect(Context& context, const Datum* pEntry)
{
    const char* pszName = TextOf(pEntry->GetValue().GetText());
    XString strLook = "Spark";
    Script::ToString(pEntry, "?Look", &strLook);
    std::vector<EmitterSpec> specs;
    float fDuration = 0;
    if (strLook == "Blast")
    {
        float R = 0;
        if (XFAILED(Script::ToNumber(pEntry, "Radius", &R)) || !(R > 0) || R > 200)
        {
            context.Error(std::string("the blast ") + pszName + " has no usable radius");
            return nullptr;
        }
        // Flash: a few large quads at the centre, gone in a fifth of a
        // second. Fire: thrown out every way in the plane, reaching about
        // the radius as it burns out. Smoke: rising and spreading after.
        specs = {
            {"Flash", 4, 80.0f, 0.05f, 0.0f, 0.16f, 0.22f, 0.0f, 0.1f * R, 0.0f, 2.0f, 0.9f * R, 1.1f * R, 1.3f, 0.0f},
            {"Fire", 40, 320.0f, 0.12f, 0.0f, 0.45f, 0.7f, 0.5f * R, 1.5f * R, 0.0f, 1.999f, 0.22f * R, 0.38f * R, 1.5f, 1.2f},
            {"Smoke", 24, 60.0f, 0.4f, 0.12f, 1.1f, 1.6f, 0.1f * R, 0.3f * R, 0.0f, 0.45f, 0.2f * R, 0.3f * R, 2.0f, 0.4f},
        };
        fDuration = 2.5f;
    }
    else
    {
        uint32_t uMax = 0;
        float fRate = 0, fLife = 0, fSpeed = 0, fSize = 1.5f, fSpread = 0.5f;
        if (XFAILED(Script::ToNumber(pEntry, "MaxParticles", &uMax)) || XFAILED(Script::ToNumber(pEntry, "Rate", &fRate)) ||
            XFAILED(Script::ToNumber(pEntry, "Life", &fLife)) || XFAILED(Script::ToNumber(pEntry, "Speed", &fSpeed)) ||
            XFAILED(Script::ToNumber(pEntry, "Duration", &fDuration)) || uMax == 0 || uMax > 4096 || !(fLife > 0) ||
            !IsLook(static_cast<const char*>(strLook)))
        {
            context.Error(std::string("the particle effect ") + pszName + " has no usable emission or look");
            return nullptr;
        }
        Script::ToNumber(pEntry, "?Size", &fSize);
        Script::ToNumber(pEntry, "?Spread", &fSpread);
        const bool bSmoky = strLook == "Smoke" || strLook == "Gas" || strLook == "Dust";
        specs = {{static_cast<const char*>(strLook), uMax, fRate, -1.0f, 0.0f, fLife * 0.8f, fLife, fSpeed / 2.0f, fSpeed,
                  0.0f, fSpread, fSize * 0.8f, fSize * 1.2f, bSmoky ? 2.0f : 0.6f, bSmoky ? 0.5f : 0.0f}};
    }
    // Each look's program must be in the library.
    XPfxEffect* pEffect = QorCreateInstance<XPfxEffect>();
    pEffect->m_strName = "Effect";
    pEffect->m_fMaxDuration = fDuration;
    for (const EmitterSpec& spec : specs)
        QorMFAppendRef(pEffect, &XPfxEffect::m_Emitters, NewEmitter(spec));
    XGroup* pRoot = NewGroup("Root", nullptr);
    pRoot->AddChild(pEffect);
    XGraphSet* pSet = XGraphSet::Create();
    pSet->AddGraph(GUID_MeshSceneGraph, pRoot, "Root");
    XMeshDescriptor* pMesh = QorCreateInstance<XMeshDescriptor>();
    pMesh->SetResourceId(pszName);
    pMesh->SetGraphSet(pSet);
    pMesh->LoadFrom(pMesh);
    pSet->Release();
    return pMesh;
}
} // namespace DataGen
