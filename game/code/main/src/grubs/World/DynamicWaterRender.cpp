/*
 * Builds the scene objects that draw the water and keeps them up to date: two quad meshes whose
 * drops add up in one layer, then a full-screen blur in one or two passes. StartCallbacks has to
 * run before Create, because the creation callbacks fill g_apNodes, the nodes Create hangs its
 * shapes under. Create hands the vertex streams to the geometry object, which writes the quads;
 * after a rebuild, Commit publishes the counts and turns the blur on or off. SetRenderInputs
 * supplies cameras and blur offsets, and has to run again when the surfaces change size.
 */
#include "grubs/World/DynamicWaterRender.h"

#include <cmath>

#include "grubs/Landscape3D/SceneParts.h"
#include "grubs/Landscape3D/SmokeEffect.h"
#include "grubs/World/DynamicWaterGeometry.h"
#include "grubs/framework/GameApp.h"
#include "qorhelp/IXCamera.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "qorhelp/IXRenderManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XCustomResource.h"
#include "xrm/XResourceInstance.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Main.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglContext.h"

// kBlurVPass has to stay equal to the part of kBlurVLayer before the colon: BlurOnlyWhileDrawn
// disables the layer and puts the clear on the pass, and both must belong to the same blur.
const char* const DynamicWaterRender::kWaterLayer = "RenderWater:WaterFront";
const char* const DynamicWaterRender::kBlurVLayer = "BlurWaterV:WaterFront";
const char* const DynamicWaterRender::kBlurHLayer = "BlurWaterH:WaterFront";
const char* const DynamicWaterRender::kCameraLayer = "Main:Landscape";
const char* const DynamicWaterRender::kBlurVPass = "BlurWaterV";

namespace
{
// The creation callbacks are static and receive only the new instance, so the nodes wait here
// until Create picks them up. Each entry that is not null holds one reference, given up by
// ReleaseNodes.
XGroup* g_apNodes[DynamicWaterRender::kNodeCount] = {};

// The blur quads' vertex program: the full-screen quad's corners and
// texture coordinates passed on unchanged.
const char c_szBlurVertexProgram[] = "struct VIN { float4 Position : POSITION; float2 TexCoord : TEXCOORD0;"
                                     " float4 Colour : COLOR0; };\n"
                                     "struct VOUT { float4 Position : POSITION; float2 TexCoord : TEXCOORD0;"
                                     " float4 Colour : COLOR0; };\n"
                                     "VOUT vs(VIN IN) { VOUT OUT; OUT.Position = IN.Position;"
                                     " OUT.TexCoord = IN.TexCoord; OUT.Colour = IN.Colour; return OUT; }\n";

constexpr int32_t kGlFloat = 5126;

using SceneParts::Drop;
using SceneParts::AddState;
using SceneParts::NewProgram;
using SceneParts::BindUniform;
using SceneParts::NewUniform;

// Stores the instance's root node in slot e with a reference of its own. An instance without a
// root node still succeeds but empties the slot, and Create then leaves the shapes for that node
// unattached.
HRESULT KeepNode(DynamicWaterRender::Node e, XCustomInstance* pInstance)
{
    if (!pInstance)
        return E_FAIL;
    XGroup* pGroup = pInstance->GetRootNode();
    if (pGroup)
        pGroup->AddRef();
    // The new reference is taken before the old one goes, so a callback that brings the same group
    // again cannot destroy it in between.
    Drop(g_apNodes[e]);
    g_apNodes[e] = pGroup;
    return S_OK;
}

// Cull off, no depth, the blend given.
void SetStates(XPsShaderInstance* pShader, BlendFactor eSource, BlendFactor eDest)
{
    AddState<XCullFace>(pShader, [](XCullFace* p) { p->m_eCullMode = kCullModeOff; });
    // The test is on but passes every fragment, and depth writes are off, so drops at any depth
    // blend together and leave the depth buffer as it was.
    AddState<XDepthTest>(pShader, [](XDepthTest* p) {
        p->m_bEnable = true;
        p->m_eCompareFunction = kCompareFunctionAlways;
    });
    AddState<XZBufferWriteEnable>(pShader, [](XZBufferWriteEnable* p) { p->m_bEnable = false; });
    AddState<XAlphaTest>(pShader, [](XAlphaTest* p) { p->m_bEnable = false; });
    AddState<XBlendModeGL>(pShader, [eSource, eDest](XBlendModeGL* p) {
        p->m_eSourceFactor = eSource;
        p->m_eDestFactor = eDest;
    });
}

// A shader instance of the two programs (the vertex one from the library by
// name, or the text given).
XPsShaderInstance* NewShader(const char* pszVert, const char* pszVertText, const char* pszFrag)
{
    // The caller owns the reference returned and has to drop it. The references to the prototype
    // and the programs are local and are given up here once those objects have been attached.
    XPsShaderInstance* pShader = QorCreateHeld<XPsShaderInstance>();
    XPsShaderPrototype* pPrototype = QorCreateHeld<XPsShaderPrototype>();
    if (!pShader || !pPrototype)
    {
        Drop(pShader);
        Drop(pPrototype);
        return nullptr;
    }
    XPsProg* pVertText = nullptr;
    if (pszVertText && (pVertText = QorCreateHeld<XPsVertProg>()) != nullptr)
    {
        pVertText->SetShaderProg(pszVertText);
        pVertText->SetChanged();
        QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pVertText);
    }
    // A null pszVert adds no library vertex program, which is how CreateBlur gets by with its own
    // text. A program that cannot be made is left out, and the shader is returned all the same.
    for (XPsProgReference* pRef :
         {pszVert ? NewProgram(pszVert, kPsProgType_Vert) : nullptr, NewProgram(pszFrag, kPsProgType_Frag)})
        if (pRef)
        {
            QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pRef);
            pRef->Release();
        }
    Drop(pVertText);
    pShader->SetPrototype(pPrototype);
    pPrototype->Release();
    return pShader;
}

XUniformVector4f* NewVector(const char* pszName, float a, float b, float c, float d)
{
    XUniformVector4f* p = NewUniform<XUniformVector4f>(pszName);
    if (p)
    {
        const float v[4] = {a, b, c, d};
        p->SetValue(v);
    }
    return p;
}

// uCount counts floats, not matrices or vectors. The storage is sized in bytes, hence the factor
// 4: the 24 direction values take 96 bytes.
XUniformMatrixArray* NewArray(const char* pszName, const float* pValues, uint32_t uCount)
{
    XUniformMatrixArray* p = NewUniform<XUniformMatrixArray>(pszName);
    if (p)
    {
        float* pDest = reinterpret_cast<float*>(
            QorMFGetWritableData<uint8_t>(p, &XUniformMatrixArray::m_Data, nullptr, uCount * 4, kResizeDiscard));
        for (uint32_t i = 0; pDest && i < uCount; ++i)
            pDest[i] = pValues[i];
    }
    return p;
}

XOpenGLRenderManager* Renderer()
{
    // Null both when there is no render manager and when it is of another kind, so SetRenderInputs
    // needs only one test.
    return dynamic_cast<XOpenGLRenderManager*>(QorGetRenderManager());
}

SceneScript* Script()
{
    IXRenderManager* pRender = QorGetRenderManager();
    return pRender ? pRender->GetSceneScript() : nullptr;
}

// Width and height of a named colour surface; false when the context holds
// none of that name.
bool SurfaceSize(XOglContext* pContext, const char* pszName, float* pfWidth, float* pfHeight)
{
    XTextureMap* pMap = pContext ? pContext->FindCanvasTexture(pszName) : nullptr;
    XImage* pImage = pMap ? QorCast<XImage>(pMap->m_pTexture.Get()) : nullptr;
    if (!pImage)
        return false;
    *pfWidth = static_cast<float>(pImage->m_uWidth);
    *pfHeight = static_cast<float>(pImage->m_uHeight);
    // SetRenderInputs divides by these sizes, so a surface with a zero side counts as missing. The
    // outputs have been written by then, even when the answer is false.
    return *pfWidth > 0.0f && *pfHeight > 0.0f;
}
} // namespace

DynamicWaterRender::DynamicWaterRender() = default;

DynamicWaterRender::~DynamicWaterRender()
{
    // The next match's water may blur with the full effects: the pass and
    // layer go back as they were written.
    if (m_bOnePassBlur && Script() && Script() == m_pBlurClearScript)
        BlurOnlyWhileDrawn(true);
    // Needed even when the branch above is skipped: the setting is not tied to this object, and a
    // last Commit without drops may have left the water hidden from the combination.
    SmokeEffect::ShowWater(true);
    // The instances' groups hold the shapes; they go with the instances.
    for (XPsShape*& p : m_apShape)
        Drop(p);
    for (XPsGeoSet*& p : m_apGeoSet)
        Drop(p);
    for (XPsVertexDataSet*& p : m_apStream)
        Drop(p);
    for (XPsShape*& p : m_apBlurShape)
        Drop(p);
    for (XUniformVector4f*& p : m_apBlurOffset)
        Drop(p);
    Drop(m_pTransform);
    Drop(m_pWaterGroup);
    for (IXResourceInstance*& p : m_apInstance)
        Drop(p);
    ReleaseNodes();
}

HRESULT DynamicWaterRender::OnCreateWaterGeometry(XCustomInstance* pInstance)
{
    return KeepNode(kWaterNode, pInstance);
}
HRESULT DynamicWaterRender::OnCreateBlurVGeometry(XCustomInstance* pInstance)
{
    return KeepNode(kBlurVNode, pInstance);
}
HRESULT DynamicWaterRender::OnCreateBlurHGeometry(XCustomInstance* pInstance)
{
    return KeepNode(kBlurHNode, pInstance);
}
// Null for an index out of range, and also until the matching callback has run. The caller gets no
// reference of its own.
XGroup* DynamicWaterRender::GetNode(Node e)
{
    return e < kNodeCount ? g_apNodes[e] : nullptr;
}
void DynamicWaterRender::ReleaseNodes()
{
    for (XGroup*& p : g_apNodes)
        Drop(p);
}

int32_t DynamicWaterRender::StartCallbacks()
{
    GameApp::SetCreationCallback("CreateWaterGeometry", &OnCreateWaterGeometry);
    GameApp::SetCreationCallback("CreateWaterBlurVGeometry", &OnCreateBlurVGeometry);
    GameApp::SetCreationCallback("CreateWaterBlurHGeometry", &OnCreateBlurHGeometry);
    return 0;
}

int32_t DynamicWaterRender::StopCallbacks()
{
    // Only the references held here go; a node that its instance still uses lives on.
    ReleaseNodes();
    for (const char* pszName : {"CreateWaterGeometry", "CreateWaterBlurVGeometry", "CreateWaterBlurHGeometry"})
        GameApp::SetCreationCallback(pszName, nullptr);
    return 0;
}

void DynamicWaterRender::Create(DynamicWaterGeometry& rGeometry, float fScale, float fOffsetX)
{
    // The three instances: each resource hands its geometry node to its
    // callback while it is made.
    if (IXGraphicalResourceManager* pManager = GrmGetManager())
    {
        static const char* const c_apszResource[kNodeCount] = {"Water", "WaterBlurV", "WaterBlurH"};
        const char* const apszLayer[kNodeCount] = {kWaterLayer, kBlurVLayer, kBlurHLayer};
        // Slots already filled are skipped, so a repeated call retries only the instances that
        // failed before.
        for (uint32_t i = 0; i < kNodeCount; ++i)
            if (!m_apInstance[i])
            {
                IXResourceInstance* pInstance = nullptr;
                if (XSUCCEEDED(pManager->CreateInstance(c_apszResource[i], &pInstance, apszLayer[i], false)) &&
                    pInstance)
                    m_apInstance[i] = pInstance;
                else if (pInstance)
                    pInstance->Release();
            }
    }
    // The meshes and the blur are built once. A second pass would overwrite the held pointers
    // without releasing them and add the shapes to their nodes twice.
    if (m_apShape[kDroplets] || m_apGeoSet[kDroplets])
        return;
    // Water units to world units.
    if ((m_pTransform = XTransform::Create()) != nullptr)
    {
        // Matches the conversion world x = water x * s - o, world y = water y * s. With s = 2 and
        // o = 384, water point (384, 100) lands at (384, 200): the middle of the map keeps its x.
        // Scaling z by 1 is what lets GetCameraZ return the camera's z unconverted.
        m_pTransform->SetScale(fScale, fScale, 1.0f);
        m_pTransform->SetTranslate(-fOffsetX, 0.0f, 0.0f);
        if ((m_pWaterGroup = QorCreateHeld<XGroup>()) != nullptr)
        {
            m_pWaterGroup->m_strName = "Water";
            m_pWaterGroup->SetCore(m_pTransform);
        }
    }
    CreateMeshes(rGeometry);
    if (m_pWaterGroup)
    {
        for (XPsShape* p : m_apShape)
            if (p)
                m_pWaterGroup->AddChild(p);
        if (XGroup* pNode = g_apNodes[kWaterNode])
            pNode->AddChild(m_pWaterGroup);
    }
    // Chosen once, here, and relied on by BlurOnlyWhileDrawn and SetRenderInputs. In the one-pass
    // mode only blur slot 0 is filled and slot 1 stays empty.
    m_bOnePassBlur = GameApp::DrawsLightEffects();
    if (m_bOnePassBlur)
        CreateBlur(0, "Water1Col", "Root.Water.RenderBlurWaterOnce.Frag");
    else
    {
        // Slot 1 blurs the drawn water in Water1Col along x, while slot 0 reads Water2Col and
        // blurs along y. Slot 0 uses the vertical node in both modes.
        CreateBlur(0, "Water2Col", "Root.Water.RenderBlurWater.Frag");
        CreateBlur(1, "Water1Col", "Root.Water.RenderBlurWater.Frag");
    }
}

void DynamicWaterRender::CreateMeshes(DynamicWaterGeometry& rGeometry)
{
    static const char* const c_apszStream[4] = {"INvert.Position", "INvert.DropDat", "INvert.Position",
                                                "INvert.ldat"};
    float* apData[DynamicWaterGeometry::kStreamCount] = {};
    bool bAll = true;
    // Streams come in pairs, one pair per mesh: 0 and 1 for the droplets, 2 and 3 for the fronts.
    // The even one holds positions and the odd one texture coordinates, which is what the test of
    // i & 1 below picks.
    for (uint32_t i = 0; i < 4; ++i)
    {
        XPsVertexDataSet* pSet = QorCreateHeld<XPsVertexDataSet>();
        if (!pSet)
        {
            bAll = false;
            continue;
        }
        // Allocated once; the geometry writes the quads straight in.
        apData[i] = reinterpret_cast<float*>(QorMFGetWritableData<uint8_t>(
            pSet, &XPsVertexDataSet::m_Data, nullptr, DynamicWaterGeometry::kFloatsPerStream * 4, kResizeDiscard));
        bAll = bAll && apData[i] != nullptr;
        pSet->m_strPsParameterName = c_apszStream[i];
        pSet->m_nDimensions = 4;
        pSet->m_nFormat = kGlFloat;
        // Counted in vertices: four corners to a quad, each with four floats. This is the
        // capacity; how much of it is drawn is set by the primitive count in Commit.
        pSet->m_nElementCount = static_cast<int32_t>(DynamicWaterGeometry::kMaxQuads * 4);
        pSet->m_eUsageType = (i & 1) ? kPsVertexStreamUsage_TexCoord0 : kPsVertexStreamUsage_Position;
        pSet->m_bDynamic = true;
        m_apStream[i] = pSet;
    }
    // All or nothing: the geometry writes to every stream, so it gets the pointers only if all
    // four buffers exist. They point straight into the sets' data, so those buffers must not be
    // resized while the geometry uses them.
    if (bAll)
        rGeometry.UseStreams(apData);

    // The droplets' shading inputs: the interior marker, the sprite scale,
    // the twelve directions and the three radial bands of a hemisphere of
    // equal area each.
    float afCosSin[24];
    // Cosine and sine pairs in steps of 30 degrees: k = 1 puts 0.866 and 0.5 at indices 2 and 3.
    for (uint32_t k = 0; k < 12; ++k)
    {
        afCosSin[2 * k] = static_cast<float>(std::cos(k * 3.14159265358979323846 / 6.0));
        afCosSin[2 * k + 1] = static_cast<float>(std::sin(k * 3.14159265358979323846 / 6.0));
    }
    float afBands[12];
    for (uint32_t b = 0; b < 3; ++b)
    {
        // f and g are the squared inner and outer radius, so equal steps give rings of equal flat
        // area. Each band stores both radii, then the sphere's height sqrt(1 - r * r) at each.
        // Band 0 gives 0, 0.577, 1 and 0.816; band 2 ends at g = 0.9999 with a height of 0.01. The
        // fabs keeps the root's argument from going below zero.
        const float f = static_cast<float>(b) * 0.3333f, g = static_cast<float>(b + 1) * 0.3333f;
        afBands[4 * b] = std::sqrt(f);
        afBands[4 * b + 1] = std::sqrt(g);
        afBands[4 * b + 2] = std::sqrt(1.0f - f);
        afBands[4 * b + 3] = std::sqrt(std::fabs(1.0f - g));
    }
    // One set of uniforms is bound to both meshes' shaders, so the local references are released
    // only after the loop.
    XUniform* pModelViewProj = NewUniform<XUniformWorldViewProjectionMatrix>("ModelViewProj");
    XUniform* pParams = NewVector("params", 10.01f, 0.0f, 0.0f, 0.0f);
    XUniform* pParms2 = NewVector("parms2", 1.0f, 1.0f, 0.0f, 0.0f);
    XUniform* pCosSin = NewArray("cossin", afCosSin, 24);
    XUniform* pBands = NewArray("parms", afBands, 12);

    static const char* const c_apszProgram[kMeshCount][2] = {
        {"Root.Water.TransformWaterDroplets.Vert", "Root.Water.RenderWaterDroplets.Frag"},
        {"Root.Water.TransformWaterFronts.Vert", "Root.Water.RenderWaterFronts.Frag"}};
    static const char* const c_apszName[kMeshCount] = {"WaterDroplets", "WaterFront"};
    for (uint32_t m = 0; m < kMeshCount; ++m)
    {
        XPsGeoSet* pGeo = QorCreateHeld<XPsGeoSet>();
        if (pGeo)
        {
            pGeo->m_eType = kPsGeoType_Quads;
            // Nothing is drawn until the first Commit sets a count, since the streams hold no
            // quads yet.
            pGeo->m_uPrimitiveCount = 0;
            for (uint32_t s = 2 * m; s < 2 * m + 2; ++s)
                if (m_apStream[s])
                    QorMFAppendRef(pGeo, &XPsGeoSet::m_VertexData, m_apStream[s]);
        }
        // The creation reference stays with this member and is not dropped below, because Commit
        // changes the count on this very object.
        m_apGeoSet[m] = pGeo;
        XPsShaderInstance* pShader = NewShader(c_apszProgram[m][0], nullptr, c_apszProgram[m][1]);
        if (pShader)
        {
            // Drops add up in the layer.
            SetStates(pShader, kBlendFactorOne, kBlendFactorOne);
            for (XUniform* p : {pModelViewProj, pParams, pParms2, pCosSin, pBands})
                BindUniform(pShader, p);
        }
        if ((m_apShape[m] = QorCreateHeld<XPsShape>()) != nullptr)
        {
            m_apShape[m]->m_strName = c_apszName[m];
            m_apShape[m]->m_pGeometry.Set(pGeo);
            m_apShape[m]->m_pShader.Set(pShader);
        }
        Drop(pShader);
    }
    for (XUniform* p : {pModelViewProj, pParams, pParms2, pCosSin, pBands})
        if (p)
            p->Release();
}

void DynamicWaterRender::CreateBlur(uint32_t i, const char* pszInput, const char* pszProgram)
{
    XPsShaderInstance* pShader = NewShader(nullptr, c_szBlurVertexProgram, pszProgram);
    XFullScreenQuad* pQuad = QorCreateHeld<XFullScreenQuad>();
    if (pShader && pQuad)
    {
        // The blurred picture replaces the target's.
        SetStates(pShader, kBlendFactorOne, kBlendFactorZero);
        if (XPsProxyTexture* pInput = QorCreateHeld<XPsProxyTexture>())
        {
            pInput->m_strRenderCanvasBufferName = pszInput;
            pInput->m_strPsParameterName = "InputTexture";
            QorMFAppendRef(pShader, &XPsShaderInstance::m_Textures, pInput);
            pInput->Release();
        }
        XUniform* pModelViewProj = NewUniform<XUniformWorldViewProjectionMatrix>("ModelViewProj");
        BindUniform(pShader, pModelViewProj);
        Drop(pModelViewProj);
        // Zero offsets are only a start: until SetRenderInputs has found the surfaces, the blur
        // has no spacing to work with. The pointer is kept so that the values can be changed
        // later.
        m_apBlurOffset[i] = NewVector("BlurOffset", 0.0f, 0.0f, 0.0f, 0.0f);
        BindUniform(pShader, m_apBlurOffset[i]);
        if ((m_apBlurShape[i] = QorCreateHeld<XPsShape>()) != nullptr)
        {
            m_apBlurShape[i]->m_strName = i == 0 ? "WaterBlurV" : "WaterBlurH";
            m_apBlurShape[i]->m_pGeometry.Set(pQuad);
            m_apBlurShape[i]->m_pShader.Set(pShader);
            if (XGroup* pNode = g_apNodes[i == 0 ? kBlurVNode : kBlurHNode])
                pNode->AddChild(m_apBlurShape[i]);
        }
    }
    Drop(pShader);
    Drop(pQuad);
}

// Call it after the geometry has rebuilt its quads, so that the counts and the stream contents
// belong to the same frame.
void DynamicWaterRender::Commit(const DynamicWaterGeometry& rGeometry)
{
    const uint32_t auQuads[kMeshCount] = {rGeometry.GetDropletElements(), rGeometry.GetFrontElements()};
    for (uint32_t m = 0; m < kMeshCount; ++m)
        if (m_apGeoSet[m])
            m_apGeoSet[m]->m_uPrimitiveCount = auQuads[m];
    // The geometry writes through raw pointers, which the sets cannot notice, so each one has to
    // be marked changed by hand.
    for (XPsVertexDataSet* p : m_apStream)
        if (p)
            p->SetChanged();
    // One quad in either mesh is enough to keep the blur running.
    BlurOnlyWhileDrawn(auQuads[kDroplets] + auQuads[kFronts] != 0);
}

void DynamicWaterRender::BlurOnlyWhileDrawn(bool bDrawn)
{
    // Most frames of a match have no drops in them, and a renderer on the
    // processor pays five reads at every texel of the blurred canvas for a
    // blank picture: then the blur's pass only clears its canvas, which is
    // what the blur of a blank layer gives. The clear, not a kept picture,
    // so that a canvas made anew (a display reset) never shows what its
    // memory held.
    if (!m_bOnePassBlur)
        return;
    SceneScript* pScript = Script();
    SceneLayer* pLayer = pScript ? pScript->FindLayer(kBlurVLayer) : nullptr;
    ScenePass* pPass = pScript ? pScript->FindPass(kBlurVPass) : nullptr;
    // The combination reads the water only while that canvas can hold any.
    SmokeEffect::ShowWater(bDrawn || !pLayer || !pPass);
    // Without both the layer and the pass the canvas cannot be cleared in place of the blur, so
    // nothing is switched and the call above has left the water visible.
    if (!pLayer || !pPass)
        return;
    // A script of another make, or one loaded since, keeps its own clear.
    if (pScript != m_pBlurClearScript)
    {
        // The flag describes the script it was set on. Carried over to another script, it would
        // make the next drawn frame remove a clear that the new script brought itself.
        m_pBlurClearScript = pScript;
        m_bBlurClearAdded = false;
    }
    pLayer->SetEnabled(bDrawn);
    // A pass that already clears is left alone, and m_bBlurClearAdded stays false for it. Further
    // blank frames end up here too, as the clear added by the first one is still set.
    if (!bDrawn && !pPass->GetClearColourFlag())
    {
        static const float c_afBlank[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        pPass->SetClearColour(c_afBlank);
        m_bBlurClearAdded = true;
    }
    else if (bDrawn && m_bBlurClearAdded)
    {
        // Only a clear added by this function is taken off again, so the pass returns to the way
        // the script defined it.
        pPass->SetClearColour(nullptr);
        m_bBlurClearAdded = false;
    }
}

float DynamicWaterRender::GetCameraZ() const
{
    IXRenderManager* pRender = QorGetRenderManager();
    SceneScript* pScript = Script();
    // Every failure gives 0: no manager, no script, no water layer or no camera. A caller cannot
    // tell that from a camera standing at z = 0.
    if (!pRender || !pScript || !pScript->FindLayer(kWaterLayer))
        return 0.0f;
    IXCamera* pCamera = pRender->GetLayerCamera(kWaterLayer);
    if (!pCamera)
        return 0.0f;
    // The water's transform scales z by 1.
    return pCamera->GetPosition().z;
}

void DynamicWaterRender::SetRenderInputs(float fDropSize)
{
    XOpenGLRenderManager* pRender = Renderer();
    SceneScript* pScript = Script();
    if (!pRender || !pScript)
        return;
    if (pScript->FindLayer(kCameraLayer))
    {
        IXCamera* pCamera = pRender->GetLayerCamera(kCameraLayer);
        // The water and its blur are seen through the landscape's camera, so the drops line up
        // with the land. Layers the script does not have are skipped.
        for (const char* pszLayer : {kWaterLayer, kBlurVLayer, kBlurHLayer})
            if (pScript->FindLayer(pszLayer))
                pRender->SetLayerCamera(pszLayer, pCamera);
    }
    XOglContext* pContext = pRender->GetOglContext();
    float w1 = 0, h1 = 0, w2 = 0, h2 = 0, w3 = 0, h3 = 0;
    XUniformVector4f* pV = m_apBlurOffset[0];
    XUniformVector4f* pH = m_apBlurOffset[1];
    if (m_bOnePassBlur)
    {
        // One pass from the drawn water: the same spacing across both axes
        // as the two passes give.
        if (!pV || !SurfaceSize(pContext, "Water1Col", &w1, &h1) || !SurfaceSize(pContext, "Water3Col", &w3, &h3))
            return;
        // The first two values are steps in texture coordinates: a drop size of 5 on a surface
        // 1000 wide gives 0.005, or five texels. The last two are the size of Water3Col. Returning
        // here matters, as slot 1 has no uniform in this mode.
        const float afOnce[4] = {fDropSize / w1, fDropSize / h1, w3, h3};
        pV->SetValue(afOnce);
        return;
    }
    // Both surfaces must be found before either offset changes; otherwise the two passes keep
    // their earlier values.
    if (!pV || !pH || !SurfaceSize(pContext, "Water2Col", &w2, &h2) || !SurfaceSize(pContext, "Water3Col", &w3, &h3))
        return;
    // Each pass steps along one axis and keeps the other component, which CreateBlur set to 0.
    // With a drop size of 5 and Water2Col at 1000 x 500, the vertical pass gets (0, 0.01) and the
    // horizontal one (0.005, 0).
    const float afV[4] = {pV->m_Value.x, fDropSize / h2, w3, h3};
    pV->SetValue(afV);
    const float afH[4] = {fDropSize / w2, pH->m_Value.y, w2, h2};
    pH->SetValue(afH);
}
