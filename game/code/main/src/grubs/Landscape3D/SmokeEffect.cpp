/*
 * Builds the smoke quad, the blit and blur quads and the full-screen combination, and each frame
 * feeds them their textures, uniforms and layer switches. The constructor makes the shared objects
 * and then asks for the resource instances; the static creation callbacks come back through the
 * single instance and read what CreateInstances left in its members. Update then swaps the two
 * smoke canvases and moves the waves, while UpdateUniforms chooses the combination's variant and
 * writes the camera, light and depth-of-field values. Front-end and match modes differ in layer
 * cameras and smoke rectangle, both kept in file-scope state.
 */
#include "grubs/Landscape3D/SmokeEffect.h"

#include <cstdio>
#include <cstring>

#include "grubs/Landscape3D/DofSettings.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/SceneParts.h"
#include "grubs/framework/GameApp.h"
#include "landscape/BaseLandscape.h"
#include "qorhelp/IXRenderManager.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XBitmapResource.h"
#include "xrm/XCustomResource.h"
#include "xrm/XGraphBasedInstance.h"
#include "xrm/XResourceInstance.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglContext.h"

// Both flags are static and start true, so a new instance draws the full combination until
// ShowWater or ShowSmoke says otherwise. A value set while no instance exists is picked up when
// the combination quads are built.
bool SmokeEffect::c_bWaterShows = true;
bool SmokeEffect::c_bSmokeShows = true;
SmokeEffect* SmokeEffect::c_pTheInstance = nullptr;
// The front-end rectangle is the match one with its x and y bounds halved: 1168 by 512 units
// becomes 584 by 256, so the ratio of width to height stays the same.
const XCameraFrustum SmokeEffect::kMatchArea = {-200.0f, 968.0f, 0.0f, 512.0f, -500.0f, 500.0f, 1};
const XCameraFrustum SmokeEffect::kFrontEndArea = {-100.0f, 484.0f, 0.0f, 256.0f, -500.0f, 500.0f, 1};
// Names with a colon are looked up as layers and names without one as passes. They must match the
// scene script exactly, since a failed lookup here leaves the small combination unused.
const char* const SmokeEffect::kSmallCombinePass = "SmallCombine";
const char* const SmokeEffect::kSmallCombineLayer = "SmallCombine:CombineLayers";
const char* const SmokeEffect::kScreenCombineLayer = "PostProcess:CombineLayers";
const char* const SmokeEffect::kUpscaleLayer = "PostProcess:Upscale";
const char* const SmokeEffect::kScreenPass = "PostProcess";
// Indexed by the same enumerators as m_apUniforms, so the order must follow the enum. The programs
// find a uniform by its name, so a swapped pair would send one setting's values to another.
const char* const SmokeEffect::kUniformNames[kUniformCount] = {
    "campos",      "waveanim",       "screenres", "LightDir",  "RearSatAndCol",
    "FrontSatAndCol", "FB_FC_RB_RC", "FrontRearDepth", "WaterColA", "WaterColB"};

namespace
{
XCameraFrustum g_SmokeArea = SmokeEffect::kMatchArea;
// Index of the smoke canvas the next Update draws into: 0 for Smoke1, 1 for Smoke2. Update flips
// it after use, so after an Update it is already one ahead of what is bound.
int32_t g_nPingPong = 0;
// The first two values are running wave offsets kept within 0 to 100. At file scope they carry on
// when the effect is destroyed and made again.
float g_afWave[4] = {};

// One layer whose camera the front end replaces. pSaved is a counted reference to the camera the
// layer had before; being non-null also marks the row as switched, which SetupLayers relies on.
struct LayerRow
{
    bool bPullBack;
    const char* pszLayer;
    IXCamera* pSaved;
};
LayerRow g_aLayerRows[SmokeEffect::kLayerRows] = {
    {false, "MainBack2:Weapons", nullptr},
    {false, "MainBack:Accessories", nullptr},
    {true, "PostProcess:CombineLayers", nullptr},
};

// Layers that ShareLayerCameras gives the camera of PostProcess:Gui1. The combination's layer is
// left out because its quad is laid out in world units and takes the landscape's camera instead.
const char* const c_apszPostLayers[] = {"SmokeProcessing:SmokeProcessing", "BlurDownSample:Blit",
                                        "MainBack:BlitBackground",         "VerticalBlur:Blur",
                                        "HorizontalBlur:Blur",             "VerticalBlur2:Blur",
                                        "HorizontalBlur2:Blur",            "PostProcess:Upscale"};

using SceneParts::Drop;
using SceneParts::NewUniform;
using SceneParts::BindUniform;

// Null when there is no render manager or when it is not the OpenGL one, so callers must test the
// result.
XOpenGLRenderManager* Renderer()
{
    return dynamic_cast<XOpenGLRenderManager*>(QorGetRenderManager());
}

SceneScript* Script()
{
    IXRenderManager* pRender = QorGetRenderManager();
    return pRender ? pRender->GetSceneScript() : nullptr;
}

// The size of a render texture; false when the context does not hold it.
bool TextureSize(const char* pszName, float* pfWidth, float* pfHeight)
{
    XOpenGLRenderManager* pRender = Renderer();
    XOglContext* pContext = pRender ? pRender->GetOglContext() : nullptr;
    XTextureMap* pTexture = pContext ? pContext->FindCanvasTexture(pszName) : nullptr;
    XImage* pImage = pTexture ? QorDynamicCast<XImage>(pTexture->m_pTexture.Get()) : nullptr;
    // A zero size is refused like a missing texture because ComputePassParameters divides by these
    // sizes. The outputs are written only on success.
    if (!pImage || pImage->m_uWidth == 0 || pImage->m_uHeight == 0)
        return false;
    *pfWidth = static_cast<float>(pImage->m_uWidth);
    *pfHeight = static_cast<float>(pImage->m_uHeight);
    return true;
}

// Accepts null, so callers need not test uniforms whose creation failed. The modified flag has to
// go with the value, or a changed uniform could be taken for an unchanged one.
void SetVector(XUniformVector4f* pUniform, float x, float y, float z, float w)
{
    if (!pUniform)
        return;
    pUniform->m_Value = XVector4f{x, y, z, w};
    pUniform->m_bDataModified = true;
}

XPsProxyTexture* NewProxy(const char* pszSampler, const char* pszCanvas)
{
    XPsProxyTexture* p = QorCreateHeld<XPsProxyTexture>();
    if (p)
    {
        p->m_strPsParameterName = pszSampler;
        p->m_strRenderCanvasBufferName = pszCanvas;
    }
    return p;
}

// The reference handed over by NewProxy is dropped here, so callers have nothing to release. The
// order of these calls fixes each texture's slot, which matters to SwapTextures.
void AppendProxy(XPsShaderInstance* pShader, const char* pszSampler, const char* pszCanvas)
{
    XPsProxyTexture* p = NewProxy(pszSampler, pszCanvas);
    if (p)
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Textures, p);
    Drop(p);
}

// A program reference by name; the renderer resolves it when drawing.
void AppendProgram(XPsShaderPrototype* pPrototype, const char* pszName, PsProgTypeEnum eType, const char* pszCheck)
{
    XPsProgReference* pRef = QorCreateHeld<XPsProgReference>();
    if (!QOR_CHECK_TEXT(pRef != nullptr, pszCheck))
        return;
    pRef->m_strName = pszName;
    pRef->m_eType = eType;
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pRef);
    pRef->Release();
}

// The script must not be null here, in LayerCamera or in PointSmokePass; their callers test it
// first. A layer the script lacks is passed over.
void SetLayerCamera(SceneScript* pScript, const char* pszLayer, IXCamera* pCamera)
{
    if (SceneLayer* pLayer = pScript->FindLayer(pszLayer))
        pLayer->SetCamera(pCamera);
}

IXCamera* LayerCamera(SceneScript* pScript, const char* pszLayer)
{
    SceneLayer* pLayer = pScript->FindLayer(pszLayer);
    return pLayer ? pLayer->GetCamera() : nullptr;
}

// The canvas written must be the one the smoke shader is not reading: index 0 draws into Smoke1
// while m_apPrevious[0] samples Smoke2Col, and index 1 is the reverse.
void PointSmokePass(SceneScript* pScript, int32_t nIndex)
{
    if (ScenePass* pPass = pScript->FindPass("SmokeProcessing"))
        pPass->SetCanvasIndex(pScript->FindCanvasIndex(nIndex == 0 ? "Smoke1" : "Smoke2"));
}
} // namespace

const XCameraFrustum& SmokeEffect::GetSmokeArea()
{
    return g_SmokeArea;
}

int32_t SmokeEffect::GetPingPong()
{
    return g_nPingPong;
}

IXCamera* SmokeEffect::GetSavedCamera(int32_t nRow)
{
    return nRow >= 0 && nRow < kLayerRows ? g_aLayerRows[nRow].pSaved : nullptr;
}

const char* SmokeEffect::GetLayerRowName(int32_t nRow)
{
    return nRow >= 0 && nRow < kLayerRows ? g_aLayerRows[nRow].pszLayer : nullptr;
}

const float* SmokeEffect::GetPassParameters(int32_t nInstance) const
{
    return nInstance >= 0 && nInstance < kInstanceCount ? m_aafPassParameters[nInstance] : nullptr;
}

SmokeEffect::SmokeEffect()
{
    // Set before anything is created, because the creation callbacks are static and do nothing
    // without an instance.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
    // The objects the callbacks bind and every frame rewrites.
    for (int32_t i = 0; i < kUniformCount; ++i)
        m_apUniforms[i] = NewUniform<XUniformVector4f>(kUniformNames[i]);
    m_pCanvasSize = NewUniform<XUniformVector4f>("CanvasSize");
    // 1280 by 720 is the canvas at fluid grid scale 1. FollowFluidGridScale divides it, and
    // GetCarryPerFluidTexel works the scale back out of x.
    SetVector(m_pCanvasSize, 1280.0f, 720.0f, 0.0f, 0.0f);
    // The pairs are crossed: at index 0 the smoke pass samples Smoke2Col, the result of the frame
    // before, while the combination samples Smoke1Col, which that pass has just drawn. At index 1
    // the two change places.
    m_apPrevious[0] = NewProxy("PrevTxtr", "Smoke2Col");
    m_apPrevious[1] = NewProxy("PrevTxtr", "Smoke1Col");
    m_apFresh[0] = NewProxy("Txtr", "Smoke1Col");
    m_apFresh[1] = NewProxy("Txtr", "Smoke2Col");
    if ((m_pWaveMap = QorCreateHeld<XPsTextureReference>()) != nullptr)
        m_pWaveMap->m_strPsParameterName = "wavemap";
    if ((m_pRefMap = QorCreateHeld<XPsTextureReference>()) != nullptr)
        m_pRefMap->m_strPsParameterName = "refmap";
    // The sets stay empty until WriteVertexSets fills them, but they are made and attached now so
    // that the shapes built by the callbacks can already point at complete geometry objects.
    for (XPsVertexDataSet*& p : m_apVertexSets)
        p = QorCreateHeld<XPsVertexDataSet>();
    m_pIndexSet = QorCreateHeld<XIndexSet>();
    if (uint16_t* pIndices = m_pIndexSet ? QorMFGetWritableData<uint16_t>(m_pIndexSet, &XIndexSet::m_Index, nullptr,
                                                                          kQuadVertices)
                                         : nullptr)
        for (uint16_t i = 0; i < kQuadVertices; ++i)
            pIndices[i] = i;
    m_pSmokeGeometry = QorCreateHeld<XPsGeoSet>();
    m_pCombineGeometry = QorCreateHeld<XPsGeoSet>();
    for (XPsGeoSet* pSet : {m_pSmokeGeometry, m_pCombineGeometry})
        if (pSet)
        {
            // The indices are simply 0, 1, 2, 3, so the strip follows the vertex order and gives
            // two triangles, 0-1-2 and 1-2-3. BuildQuadGeometry must number the corners to suit.
            pSet->m_eType = kPsGeoType_IndexedTriangleStrip;
            pSet->m_uPrimitiveCount = 2;
            pSet->m_pIndexSet.Set(m_pIndexSet);
        }
    // The smoke quad: positions, texture coordinates, colours; the
    // combination: world positions and smoke-area coordinates.
    for (int32_t i : {0, 2, 1})
        if (m_pSmokeGeometry && m_apVertexSets[i])
            QorMFAppendRef(m_pSmokeGeometry, &XPsGeoSet::m_VertexData, m_apVertexSets[i]);
    for (int32_t i : {4, 3})
        if (m_pCombineGeometry && m_apVertexSets[i])
            QorMFAppendRef(m_pCombineGeometry, &XPsGeoSet::m_VertexData, m_apVertexSets[i]);
    // Comes after the geometry, proxies and uniforms, because the callbacks bind those into their
    // shaders. It ends by writing the vertex data.
    CreateInstances();
    // Starting values for the two camera-dependent factors. UpdateUniforms leaves them as they are
    // in a frame without a camera, or where the camera's z would mean dividing by zero.
    m_fDofFactor = 15.0f;
    m_fSharpness = 0.8f;
    DofSettings::Start();
    // Only the mode flag is set here; the layer cameras are exchanged when SetFrontEnd or
    // OnScreenResize calls SetupLayers.
    m_bFrontEnd = true;
}

SmokeEffect::~SmokeEffect()
{
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance");
    // Cleared before the members are released, so that a callback or a ShowWater call finds no
    // instance rather than a half-released one.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
    m_nBuiltColumns = 0;
    DofSettings::Stop();
    // Without the combination nothing is sure to cover the screen, so a clear that was switched
    // off has to come back.
    RestoreScreenClear(Script());
    // The rows live at file scope and would otherwise hold their camera references beyond the life
    // of the effect.
    for (LayerRow& rRow : g_aLayerRows)
        Drop(rRow.pSaved);
    for (IXResourceInstance*& p : m_apInstances)
        Drop(p);
    for (XUniformVector4f*& p : m_apUniforms)
        Drop(p);
    for (XUniformVector4f*& p : m_apBlurOffsets)
        Drop(p);
    for (XPsVertexDataSet*& p : m_apVertexSets)
        Drop(p);
    for (int32_t i = 0; i < 2; ++i)
    {
        Drop(m_apPrevious[i]);
        Drop(m_apFresh[i]);
    }
    Drop(m_pCanvasSize);
    Drop(m_pWaveMap);
    Drop(m_pRefMap);
    Drop(m_pIndexSet);
    Drop(m_pSmokeGeometry);
    Drop(m_pCombineGeometry);
    Drop(m_pSmokeShader);
    Drop(m_pCombineShader);
    Drop(m_pDryCombineShader);
    Drop(m_pClearCombineShader);
    for (XGroup*& p : m_apCombineGroups)
        Drop(p);
    Drop(m_pCull);
    Drop(m_pDepthTest);
    Drop(m_pDepthWriteOn);
    Drop(m_pDepthWriteOff);
    Drop(m_pAlphaTest);
    Drop(m_pBlend);
}

// Fills four shader values from the current texture sizes, or returns false with pfOut untouched
// when a needed texture is missing. The blits get texel sizes of OSC: with OSC 1280 wide, the
// down-sample gets 0.5 / 1280 and 2 / 1280 for x. Instances that take no such values also end in
// false.
bool SmokeEffect::ComputePassParameters(int32_t nInstance, float* pfOut) const
{
    float w = 0.0f, h = 0.0f, w1 = 0.0f, h1 = 0.0f, w2 = 0.0f, h2 = 0.0f, w3 = 0.0f, h3 = 0.0f;
    switch (nInstance)
    {
    case kBlitBackground:
        if (!TextureSize("OSC", &w, &h))
            return false;
        pfOut[0] = 0.0f, pfOut[1] = 0.0f, pfOut[2] = 1.0f / w, pfOut[3] = 1.0f / h;
        return true;
    case kDownSample:
        if (!TextureSize("OSC", &w, &h))
            return false;
        pfOut[0] = 0.5f / w, pfOut[1] = 0.5f / h, pfOut[2] = 2.0f / w, pfOut[3] = 2.0f / h;
        return true;
    default:
        break;
    }
    if (!TextureSize("BlurCol1", &w1, &h1) || !TextureSize("BlurCol2", &w2, &h2))
        return false;
    switch (nInstance)
    {
    // Each blur steps along one axis, by 1.2 texels of the texture it samples in the first round
    // and 2.4 in the second, which spreads it further. With BlurCol1 360 high the first vertical
    // step is 1.2 / 360, about 0.0033. The last two values are the size of a different blur
    // texture from the one sampled.
    case kVerticalBlur:
        pfOut[0] = 0.0f, pfOut[1] = 1.2f / h1, pfOut[2] = w2, pfOut[3] = h2;
        return true;
    case kHorizontalBlur:
        pfOut[0] = 1.2f / w2, pfOut[1] = 0.0f, pfOut[2] = w1, pfOut[3] = h1;
        return true;
    case kVerticalBlur2:
        pfOut[0] = 0.0f, pfOut[1] = 2.4f / h1, pfOut[2] = w2, pfOut[3] = h2;
        return true;
    case kHorizontalBlur2:
        if (!TextureSize("BlurCol3", &w3, &h3))
            return false;
        pfOut[0] = 2.4f / w2, pfOut[1] = 0.0f, pfOut[2] = w3, pfOut[3] = h3;
        return true;
    default:
        return false;
    }
}

void SmokeEffect::CreateInstances()
{
    // Carries what a callback needs beyond the instance it is handed: the input texture, whether
    // depth is read and whether the blit is a plain copy. The rows are indexed by the instance
    // enumerators, so their order must follow the enum.
    struct Row
    {
        const char* pszResource;
        const char* pszLayer;
        const char* pszBlit;
        bool bDepth;
        const char* pszBlur;
        bool bCopy;
    };
    // The combination's one instance stands in the screen's layer and in
    // the small pass's (only one of the two is on at a time).
    static const Row c_aRows[kInstanceCount] = {
        {"SmokeProcessing", "SmokeProcessing:SmokeProcessing", nullptr, false, nullptr, false},
        {"Blit", "MainBack:BlitBackground", "OSC", true, nullptr, false},
        {"Blit", "BlurDownSample:Blit", "OSC", false, nullptr, false},
        {"Blur", "VerticalBlur:Blur", nullptr, false, "BlurCol1", false},
        {"Blur", "HorizontalBlur:Blur", nullptr, false, "BlurCol2", false},
        {"Blur", "VerticalBlur2:Blur", nullptr, false, "BlurCol1", false},
        {"Blur", "HorizontalBlur2:Blur", nullptr, false, "BlurCol2", false},
        {"Combine", "PostProcess:CombineLayers", nullptr, false, nullptr, false},
        {"Blit", "PostProcess:Upscale", "CombinedCol", false, nullptr, true},
    };
    for (int32_t i = 0; i < kInstanceCount; ++i)
    {
        // An instance already made is kept, so a repeated call only fills gaps left by earlier
        // failures.
        if (m_apInstances[i])
            continue;
        const Row& rRow = c_aRows[i];
        // A script without the small combination (one of its own, or an
        // older one) draws the combination on the screen alone.
        SceneScript* pScript = Script();
        const bool bSmallPass = pScript && pScript->FindLayer(kSmallCombineLayer) && pScript->FindLayer(kUpscaleLayer);
        if (i == kUpscale && !bSmallPass)
            continue;
        XString strLayers = rRow.pszLayer;
        if (i == kCombination && bSmallPass)
            strLayers += XString(",") + kSmallCombineLayer;
        if (rRow.pszBlit)
        {
            m_strBlitInput = rRow.pszBlit;
            m_bBlitWithDepth = rRow.bDepth;
            m_bBlitCopy = rRow.bCopy;
        }
        if (rRow.pszBlur)
            m_strBlurInput = rRow.pszBlur;
        // Textures the script has not made yet leave the parameters 0 until
        // the size change is applied.
        if (i != kSmokeProcessing && i != kCombination && i != kUpscale &&
            !ComputePassParameters(i, m_aafPassParameters[i]))
            std::memset(m_aafPassParameters[i], 0, sizeof(m_aafPassParameters[i]));
        // Tells BuildScreenQuad which instance is being made, so that it takes that instance's
        // parameters and keeps its uniform under the same index. It goes back to -1 afterwards,
        // and a quad built outside this loop then stores no uniform.
        m_nCreating = i;
        IXResourceInstance* pInstance = nullptr;
        if (XSUCCEEDED(QorHelp::GrmCreateInstance(rRow.pszResource, &pInstance, static_cast<const char*>(strLayers), false)))
            m_apInstances[i] = pInstance;
        else if (pInstance)
            pInstance->Release();
        m_nCreating = -1;
    }
    ShareLayerCameras();
    BuildQuadGeometry();
}

// Called by each quad builder, so whichever runs first makes the states and the rest share them.
// The depth test is on but always passes, and AddStates attaches the state with depth writes off,
// so a quad covers its area without changing depth.
void SmokeEffect::CreateRenderStates()
{
    if (!m_pCull && (m_pCull = QorCreateHeld<XCullFace>()) != nullptr)
        m_pCull->m_eCullMode = kCullModeOff;
    if (!m_pDepthTest && (m_pDepthTest = QorCreateHeld<XDepthTest>()) != nullptr)
    {
        m_pDepthTest->m_eCompareFunction = kCompareFunctionAlways;
        m_pDepthTest->m_bEnable = true;
    }
    if (!m_pDepthWriteOn && (m_pDepthWriteOn = QorCreateHeld<XZBufferWriteEnable>()) != nullptr)
        m_pDepthWriteOn->m_bEnable = true;
    if (!m_pDepthWriteOff && (m_pDepthWriteOff = QorCreateHeld<XZBufferWriteEnable>()) != nullptr)
        m_pDepthWriteOff->m_bEnable = false;
    if (!m_pAlphaTest && (m_pAlphaTest = QorCreateHeld<XAlphaTest>()) != nullptr)
        m_pAlphaTest->m_bEnable = false;
    if (!m_pBlend && (m_pBlend = QorCreateHeld<XBlendModeGL>()) != nullptr)
    {
        m_pBlend->m_eSourceFactor = kBlendFactorOne;
        m_pBlend->m_eDestFactor = kBlendFactorZero;
    }
}

void SmokeEffect::AddStates(XPsShaderInstance* pShader, XBlendModeGL* pBlend)
{
    // The quads that replace what is there (the shared blend) also turn the
    // alpha test off.
    XAlphaTest* pAlpha = pBlend == m_pBlend ? m_pAlphaTest : nullptr;
    for (XContainer* pState : {static_cast<XContainer*>(m_pCull), static_cast<XContainer*>(m_pDepthTest),
                               static_cast<XContainer*>(m_pDepthWriteOff), static_cast<XContainer*>(pAlpha),
                               static_cast<XContainer*>(pBlend)})
        if (pState)
            QorMFAppendRef(pShader, &XPsShaderInstance::m_ShaderAttributes, pState);
}

void SmokeEffect::BuildScreenQuad(XCustomInstance* pInstance, const char* pszFrag, const char* pszShape, bool bDepth,
                                  const char* pszInput)
{
    CreateRenderStates();
    XGroup* pRoot = pInstance ? pInstance->GetRootNode() : nullptr;
    XPsShaderPrototype* pPrototype = QorCreateHeld<XPsShaderPrototype>();
    XPsShaderInstance* pShader = QorCreateHeld<XPsShaderInstance>();
    XPsShape* pShape = QorCreateHeld<XPsShape>();
    XFullScreenQuad* pQuad = QorCreateHeld<XFullScreenQuad>();
    XUniformVector4f* pOffset = NewUniform<XUniformVector4f>("BlurOffset");
    // Nothing is attached unless every part exists, so a failed creation leaves the instance
    // without a half-built shape. The local references are released on both paths.
    if (pRoot && pPrototype && pShader && pShape && pQuad && pOffset)
    {
        // The prefix only picks the text reported when a program reference cannot be made; blurs
        // and blits share one vertex program.
        const bool bBlur = std::strncmp(pszShape, "Blur", 4) == 0;
        AppendProgram(pPrototype, "Root.SmokeFluid.TransformSmoke.Vert", kPsProgType_Vert,
                      bBlur ? "pVertProg" : "Blit vertex prog not found");
        AppendProgram(pPrototype, pszFrag, kPsProgType_Frag, bBlur ? "pBlurFragProg" : "Blit fragment prog not found");
        pShader->SetPrototype(pPrototype);
        AddStates(pShader, m_pBlend);
        pShape->m_strName = pszShape;
        pShape->m_pGeometry.Set(pQuad);
        pShape->m_pShader.Set(pShader);
        const float* pf = m_nCreating >= 0 ? m_aafPassParameters[m_nCreating] : m_aafPassParameters[0];
        SetVector(pOffset, pf[0], pf[1], pf[2], pf[3]);
        BindUniform(pShader, pOffset);
        if (bDepth)
            AppendProxy(pShader, "DepthTexture", "OSD");
        AppendProxy(pShader, "ColourTexture", pszInput);
        pRoot->AddChild(pShape);
        // The second reference lets UpdateBlurOffsets rewrite the values after a size change
        // without rebuilding the quad. The first uniform stored for an instance is the one kept.
        if (m_nCreating >= 0 && !m_apBlurOffsets[m_nCreating])
        {
            pOffset->AddRef();
            m_apBlurOffsets[m_nCreating] = pOffset;
        }
    }
    Drop(pOffset);
    Drop(pPrototype);
    Drop(pShader);
    Drop(pShape);
    Drop(pQuad);
}

void SmokeEffect::BuildSmokeQuad(XCustomInstance* pInstance)
{
    CreateRenderStates();
    XGroup* pRoot = pInstance ? pInstance->GetRootNode() : nullptr;
    XPsShaderPrototype* pPrototype = QorCreateHeld<XPsShaderPrototype>();
    XPsShaderInstance* pShader = QorCreateHeld<XPsShaderInstance>();
    XPsShape* pShape = QorCreateHeld<XPsShape>();
    if (pRoot && pPrototype && pShader && pShape)
    {
        AppendProgram(pPrototype, "Root.SmokeFluid.TransformSmoke.Vert", kPsProgType_Vert, "pSmokeVertProg");
        AppendProgram(pPrototype, "Root.SmokeFluid.RenderSmoke.Frag", kPsProgType_Frag, "pSmokeFragProg");
        pShader->SetPrototype(pPrototype);
        AddStates(pShader, m_pBlend);
        BindUniform(pShader, m_pCanvasSize);
        // Must be appended before the other textures, because SwapTextures replaces slot 0 of this
        // shader every frame. Appended later, the swap would overwrite the particle or velocity
        // input instead.
        if (m_apPrevious[g_nPingPong])
            QorMFAppendRef(pShader, &XPsShaderInstance::m_Textures, m_apPrevious[g_nPingPong]);
        AppendProxy(pShader, "ParticleTxtr", "SmokeInputCol");
        AppendProxy(pShader, "FluidTxtr", "Velocity1Col");
        pShape->m_strName = "Smoke";
        pShape->m_pGeometry.Set(m_pSmokeGeometry);
        pShape->m_pShader.Set(pShader);
        pRoot->AddChild(pShape);
        // The shader is held apart from the scene tree so that SwapTextures can reach it. Dropping
        // the old one first lets the callback run again and leaves the newest quad as the one that
        // is swapped.
        Drop(m_pSmokeShader);
        pShader->AddRef();
        m_pSmokeShader = pShader;
    }
    Drop(pPrototype);
    Drop(pShader);
    Drop(pShape);
}

// On failure the reference keeps the texture it had, which lets callers try a second name or carry
// on with the old bitmap.
bool SmokeEffect::BindBitmap(XPsTextureReference* pReference, const char* pszBitmap)
{
    XBitmapDescriptor* pDescriptor = GrmDescriptorCast<XBitmapDescriptor>(QorHelp::GrmFindResourceId(pszBitmap));
    XOglTextureMap* pTexture = pDescriptor ? pDescriptor->GetTexture() : nullptr;
    if (!pReference || !pTexture)
        return false;
    pTexture->m_eMipFilter = kFilterModeNone;
    pReference->m_pTextureMap.Set(pTexture);
    pReference->m_bDataModified = true;
    return true;
}

void SmokeEffect::AppendCombinationPrograms(XPsShaderPrototype* pPrototype, bool bLean)
{
    AppendProgram(pPrototype, "Root.SmokeFluid.TransformFinalPass.Vert", kPsProgType_Vert, "pFullScreenPassVertProg");
    // A renderer on the processor pays for every texture read at every
    // pixel: the light effects draw the combination with two reads fewer.
    AppendProgram(pPrototype, bLean ? "Root.SmokeFluid.RenderFinalPassLean.Frag" : "Root.SmokeFluid.RenderFinalPass.Frag",
                  kPsProgType_Frag, "m_pFullScreenPassFragProg");
}

void SmokeEffect::FollowEffectsDetail(bool bLean)
{
    // UpdateUniforms calls this each time it runs, so the common case of no change has to end
    // here, before anything is created.
    if (!m_pCombineShader || bLean == m_bLeanCombination)
        return;
    // The combination's instance holds every texture and uniform either
    // program reads (each is bound by its name): only the programs change,
    // and the shapes are bound again with them.
    XPsShaderPrototype* pPrototype = QorCreateHeld<XPsShaderPrototype>();
    // The detail flag still holds the old value at this point, so the next call tries again.
    if (!pPrototype)
        return;
    AppendCombinationPrograms(pPrototype, bLean);
    m_pCombineShader->SetPrototype(pPrototype);
    Drop(pPrototype);
    // Stored before ShowCombinationQuads, which reads it: the quads without water or smoke may
    // only show while the light programs are in use.
    m_bLeanCombination = bLean;
    ShowCombinationQuads();
    if (XOpenGLRenderManager* pRender = Renderer())
        if (XOglContext* pContext = pRender->GetOglContext())
            pContext->ResetShapeBindings();
}

// Returns a shader instance the caller owns, or null, with the parts released, when one cannot be
// created. bLean matters only for kCombineAsDetailed, since the dry and clear kinds have one
// fragment program each. Every kind binds the same uniforms and textures in the same order, so
// SwapTextures can treat them alike.
XPsShaderInstance* SmokeEffect::NewCombinationShader(bool bLean, CombinationKind eKind)
{
    XPsShaderPrototype* pPrototype = QorCreateHeld<XPsShaderPrototype>();
    XPsShaderInstance* pShader = QorCreateHeld<XPsShaderInstance>();
    XBlendModeGL* pBlend = QorCreateHeld<XBlendModeGL>();
    if (!pPrototype || !pShader || !pBlend)
    {
        Drop(pPrototype);
        Drop(pShader);
        Drop(pBlend);
        return nullptr;
    }
    if (eKind != kCombineAsDetailed)
    {
        AppendProgram(pPrototype, "Root.SmokeFluid.TransformFinalPass.Vert", kPsProgType_Vert,
                      "pFullScreenPassVertProg");
        AppendProgram(pPrototype,
                      eKind == kCombineDry ? "Root.SmokeFluid.RenderFinalPassLeanDry.Frag"
                                           : "Root.SmokeFluid.RenderFinalPassLeanClear.Frag",
                      kPsProgType_Frag, "m_pFullScreenPassFragProg");
    }
    else
        AppendCombinationPrograms(pPrototype, bLean);
    pShader->SetPrototype(pPrototype);
    pBlend->m_eSourceFactor = kBlendFactorOne;
    pBlend->m_eDestFactor = kBlendFactorZero;
    // The combination writes alpha 1 at every pixel, so blending it over
    // what is there would give exactly its own colour: it replaces it, and
    // a renderer on the processor need not read the screen back. Its own
    // blend object: drawn with the quads' shared one, the combination lost
    // its water layer.
    AddStates(pShader, pBlend);
    XUniform* pMvp = NewUniform<XUniformWorldViewProjectionMatrix>("ModelViewProj");
    XUniform* pWorld = NewUniform<XUniformMatrix4f>("World");
    XUniform* pShadowSize = NewUniform<XUniformTextureSize>("ShadowSize");
    XUniform* pShadowMatrix = NewUniform<XUniformShadowMatrix>("ShadowMatrix");
    BindUniform(pShader, pMvp);
    BindUniform(pShader, pWorld);
    for (int32_t i : {kLightDir, kRearSatAndCol, kFrontSatAndCol, kBrightContrast, kFrontRearDepth, kWaterColA,
                      kWaterColB, kCamPos, kWaveAnim, kScreenRes})
        BindUniform(pShader, m_apUniforms[i]);
    BindUniform(pShader, pShadowSize);
    BindUniform(pShader, pShadowMatrix);
    for (XUniform* p : {pMvp, pWorld, pShadowSize, pShadowMatrix})
        if (p)
            p->Release();
    // The smoke's canvas first: the ping-pong swaps the first texture.
    if (m_apFresh[g_nPingPong])
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Textures, m_apFresh[g_nPingPong]);
    AppendProxy(pShader, "Water", "Water3Col");
    // The same two references go into all three combination shaders, so one BindBitmap call
    // changes the bitmap for each of them.
    for (XPsTextureReference* p : {m_pWaveMap, m_pRefMap})
        if (p)
            QorMFAppendRef(pShader, &XPsShaderInstance::m_Textures, p);
    AppendProxy(pShader, "Screen", "OSC");
    AppendProxy(pShader, "ScreenBlur1", "BlurCol1");
    AppendProxy(pShader, "ScreenBlur2", "BlurCol3");
    AppendProxy(pShader, "ScreenDepth", "OSD");
    AppendProxy(pShader, "IlluminationMap", "ILC");
    Drop(pBlend);
    Drop(pPrototype);
    return pShader;
}

void SmokeEffect::BuildCombinationQuad(XCustomInstance* pInstance)
{
    CreateRenderStates();
    XGroup* pRoot = pInstance ? pInstance->GetRootNode() : nullptr;
    if (!pRoot)
        return;
    // The theme's bitmaps, or the stand-in texture while the theme has
    // none; never a texture that does not exist.
    if (!BindBitmap(m_pWaveMap, "wave") && !BindBitmap(m_pWaveMap, "DummyTexture"))
        QOR_CHECK(false, "Wave texture file not loaded - Has the theme land bundle been loaded?");
    if (!BindBitmap(m_pRefMap, "RefMap") && !BindBitmap(m_pRefMap, "DummyTexture"))
        QOR_CHECK(false, "RefMap texture file not loaded - Has the theme land bundle been loaded?");
    m_bLeanCombination = GameApp::DrawsLightEffects();
    // Three quads, one of them shown: the combination as the detail has it,
    // the light one without the water while no drop is drawn (see
    // ShowWater), and the light one without the water and the smoke while
    // the smoke rests too (see ShowSmoke). Each under a group of its own,
    // the node a quad is hidden by.
    XPsShaderInstance* apShader[kCombineKinds] = {NewCombinationShader(m_bLeanCombination, kCombineAsDetailed),
                                                  NewCombinationShader(true, kCombineDry),
                                                  NewCombinationShader(true, kCombineClear)};
    static const char* const c_apszShape[kCombineKinds] = {"Full-screen combination",
                                                           "Full-screen combination, no water",
                                                           "Full-screen combination, no water or smoke"};
    for (int32_t k = 0; k < kCombineKinds; ++k)
    {
        XGroup* pGroup = QorCreateHeld<XGroup>();
        XPsShape* pShape = QorCreateHeld<XPsShape>();
        if (pGroup && pShape && apShader[k])
        {
            pShape->m_strName = c_apszShape[k];
            pShape->m_pGeometry.Set(m_pCombineGeometry);
            pShape->m_pShader.Set(apShader[k]);
            pGroup->AddChild(pShape);
            pRoot->AddChild(pGroup);
            Drop(m_apCombineGroups[k]);
            pGroup->AddRef();
            m_apCombineGroups[k] = pGroup;
        }
        Drop(pGroup);
        Drop(pShape);
    }
    Drop(m_pCombineShader);
    // The reference returned by NewCombinationShader passes to the member, so it is not released
    // here. All three members must be in place before ShowCombinationQuads, which falls back to
    // the detailed quad when a lighter shader is null.
    m_pCombineShader = apShader[0];
    Drop(m_pDryCombineShader);
    m_pDryCombineShader = apShader[1];
    Drop(m_pClearCombineShader);
    m_pClearCombineShader = apShader[2];
    ShowCombinationQuads();
    if (m_pCombineShader)
    {
        if (XOpenGLRenderManager* pRender = Renderer())
            pRender->GetScreenSize(&m_nScreenWidth, &m_nScreenHeight);
        // Makes the next Update write the screen size and work out the blur offsets.
        m_bSizeChangePending = true;
        // The front-end bitmaps replace those just bound if they are found; otherwise the theme's
        // bitmap or DummyTexture stays.
        LoadWaveTexture(true);
    }
}

void SmokeEffect::ShowCombinationQuads()
{
    // The clear quad lacks the water as well as the smoke, so it is reached only through the dry
    // case. In light detail with the water off, smoke on shows the dry quad and smoke off the
    // clear one. With the water on, the detailed quad shows even when the smoke is off.
    const bool bDry = m_bLeanCombination && !c_bWaterShows && m_pDryCombineShader;
    const bool bClear = bDry && !c_bSmokeShows && m_pClearCombineShader;
    const CombinationKind eShown = bClear ? kCombineClear : bDry ? kCombineDry : kCombineAsDetailed;
    for (int32_t k = 0; k < kCombineKinds; ++k)
        GrmSetNodeHidden(m_apCombineGroups[k], k != eShown);
}

// Asks the node rather than the flags, so the answer includes the fallback for a missing shader.
// It is false before the quad is built.
bool SmokeEffect::DrawsDryCombination() const
{
    return m_apCombineGroups[kCombineDry] && !GrmIsNodeHidden(m_apCombineGroups[kCombineDry]);
}

bool SmokeEffect::DrawsClearCombination() const
{
    return m_apCombineGroups[kCombineClear] && !GrmIsNodeHidden(m_apCombineGroups[kCombineClear]);
}

void SmokeEffect::ShowWater(bool bShows)
{
    c_bWaterShows = bShows;
    if (c_pTheInstance)
        c_pTheInstance->ShowCombinationQuads();
}

void SmokeEffect::ShowSmoke(bool bShows)
{
    if (bShows == c_bSmokeShows)
        return;
    c_bSmokeShows = bShows;
    if (c_pTheInstance)
        c_pTheInstance->ShowCombinationQuads();
}

HRESULT SmokeEffect::OnCreateSmokeGeometry(XCustomInstance* pInstance)
{
    if (c_pTheInstance)
        c_pTheInstance->BuildSmokeQuad(pInstance);
    return S_OK;
}

HRESULT SmokeEffect::OnCreateBlurGeometry(XCustomInstance* pInstance)
{
    if (SmokeEffect* p = c_pTheInstance)
    {
        char szShape[32];
        // Numbers the shapes so that each blur has a name of its own. The prefix, the longest
        // 32-bit number and the terminator need 17 characters, so 32 is enough.
        std::snprintf(szShape, sizeof(szShape), "Blur_%d", static_cast<int>(p->m_nBlurShapes++));
        p->BuildScreenQuad(pInstance, "Root.SmokeFluid.RenderBlurScreen.Frag", szShape, false,
                           static_cast<const char*>(p->m_strBlurInput));
    }
    return S_OK;
}

HRESULT SmokeEffect::OnCreateBlitGeometry(XCustomInstance* pInstance)
{
    // A plain copy is tested first, then depth. The depth flag is passed on as well because the
    // depth program and the OSD binding have to go together: one without the other would leave a
    // sampler unbound or a texture unused.
    if (SmokeEffect* p = c_pTheInstance)
        p->BuildScreenQuad(pInstance,
                           p->m_bBlitCopy        ? "Root.SmokeFluid.RenderCopyScreen.Frag"
                           : p->m_bBlitWithDepth ? "Root.SmokeFluid.RenderBlitScreenWithDepth.Frag"
                                                 : "Root.SmokeFluid.RenderBlitScreen.Frag",
                           "Blit", p->m_bBlitWithDepth, static_cast<const char*>(p->m_strBlitInput));
    return S_OK;
}

HRESULT SmokeEffect::OnCreatePostProcessGeometry(XCustomInstance* pInstance)
{
    if (c_pTheInstance)
        c_pTheInstance->BuildCombinationQuad(pInstance);
    return S_OK;
}

void SmokeEffect::BuildQuadGeometry()
{
    constexpr int32_t kColumns = 2;
    // The corners are constant, so they are generated once. Only the smoke-area coordinates change
    // later, in AttachToRenderer.
    if (m_nBuiltColumns == kColumns)
        return;
    for (int32_t g = 0; g < kColumns; ++g)
    {
        const float fg = static_cast<float>(g);
        for (int32_t k = 0; k < 2; ++k)
        {
            // Numbers the corners left-bottom, left-top, right-bottom, right-top, as the triangle
            // strip needs: the right top corner is 1 * 2 + 1 = 3. AttachToRenderer lists its
            // corners in the same order.
            const int32_t v = g * 2 + k;
            const float fSign = k == 0 ? -1.0f : 1.0f;
            m_afPositions[v * 3 + 0] = 2.0f * fg - 1.0f;
            m_afPositions[v * 3 + 1] = fSign;
            m_afPositions[v * 3 + 2] = 0.0f;
            m_auColours[v * 4 + 0] = 240;
            m_auColours[v * 4 + 1] = 240;
            m_auColours[v * 4 + 2] = 240;
            m_auColours[v * 4 + 3] = 255;
            m_afTexCoords[v * 2 + 0] = fg;
            m_afTexCoords[v * 2 + 1] = fSign;
            // Provisional values, -0.25 to 1.25 across, until AttachToRenderer works them out from
            // the smoke rectangle.
            m_afAreaCoords[v * 2 + 0] = 1.5f * fg - 0.25f;
            m_afAreaCoords[v * 2 + 1] = fSign;
            // Spans x from -768 to 1536 and y from -768 to 768. AttachToRenderer repeats these
            // numbers, and the two places must agree or the smoke would lie over the wrong part of
            // the world.
            m_afWorldPositions[v * 3 + 0] = 2304.0f * fg - 768.0f;
            m_afWorldPositions[v * 3 + 1] = 768.0f * fSign;
            m_afWorldPositions[v * 3 + 2] = 0.0f;
        }
    }
    m_nBuiltColumns = kColumns;
    WriteVertexSets();
}

void SmokeEffect::WriteVertexSets()
{
    struct Stream
    {
        const void* pData;
        uint32_t uBytes;
        const char* pszName;
        int32_t nFormat;
        int32_t nDimensions;
        PsVertexStreamUsageEnum eUsage;
    };
    // The order is that of m_apVertexSets, whose indices the constructor uses: 0 to 2 belong to
    // the smoke quad, 3 and 4 to the combination. Parameter names can repeat because the two sets
    // that share one are never in the same geometry. The format number goes with the element type,
    // 5126 with the float arrays and 5121 with the byte colours.
    const Stream aStreams[5] = {
        {m_afPositions, sizeof(m_afPositions), "INvert.Position", 5126, 3, kPsVertexStreamUsage_Position},
        {m_auColours, sizeof(m_auColours), "INvert.Colour", 5121, 4, kPsVertexStreamUsage_Colour},
        {m_afTexCoords, sizeof(m_afTexCoords), "INvert.TexCoord1", 5126, 2, kPsVertexStreamUsage_TexCoord1},
        {m_afAreaCoords, sizeof(m_afAreaCoords), "INvert.TexCoord1", 5126, 2, kPsVertexStreamUsage_TexCoord1},
        {m_afWorldPositions, sizeof(m_afWorldPositions), "INvert.Position", 5126, 3, kPsVertexStreamUsage_Position},
    };
    for (int32_t i = 0; i < 5; ++i)
    {
        XPsVertexDataSet* pSet = m_apVertexSets[i];
        uint8_t* pBytes = pSet ? QorMFGetWritableData<uint8_t>(pSet, &XPsVertexDataSet::m_Data, nullptr,
                                                               aStreams[i].uBytes)
                               : nullptr;
        if (!pBytes)
            continue;
        std::memcpy(pBytes, aStreams[i].pData, aStreams[i].uBytes);
        pSet->m_strPsParameterName = aStreams[i].pszName;
        pSet->m_nFormat = aStreams[i].nFormat;
        pSet->m_nDimensions = aStreams[i].nDimensions;
        pSet->m_nElementCount = kQuadVertices;
        pSet->m_eUsageType = aStreams[i].eUsage;
        pSet->m_bDynamic = true;
        pSet->SetChanged();
    }
}

void SmokeEffect::ShareLayerCameras()
{
    SceneScript* pScript = Script();
    if (!pScript)
        return;
    IXCamera* pGui = LayerCamera(pScript, "PostProcess:Gui1");
    for (const char* pszLayer : c_apszPostLayers)
        SetLayerCamera(pScript, pszLayer, pGui);
    SetLayerCamera(pScript, "PostProcess:CombineLayers", LayerCamera(pScript, "Main:Landscape"));
    // The smoke starts over: the index returns to 0, the smoke pass is pointed at the canvas that
    // goes with it and InitialSmokeClear is switched on.
    g_nPingPong = 0;
    PointSmokePass(pScript, 0);
    if (ScenePass* pClear = pScript->FindPass("InitialSmokeClear"))
        pClear->SetEnabled(true);
}

bool SmokeEffect::UpdateBlurOffsets()
{
    float w = 0.0f, h = 0.0f;
    // All four textures are tested before any uniform is written, so a missing one leaves every
    // pass with its old offsets and Update tries again.
    for (const char* pszTexture : {"OSC", "BlurCol1", "BlurCol2", "BlurCol3"})
        if (!TextureSize(pszTexture, &w, &h))
            return false;
    for (int32_t i = kBlitBackground; i <= kHorizontalBlur2; ++i)
    {
        float* pf = m_aafPassParameters[i];
        if (!ComputePassParameters(i, pf))
            return false;
        SetVector(m_apBlurOffsets[i], pf[0], pf[1], pf[2], pf[3]);
    }
    return true;
}

void SmokeEffect::SwapTextures(int32_t nIndex)
{
    if (m_pSmokeShader && m_apPrevious[nIndex] && m_pSmokeShader->GetTextureCount() > 0)
        QorMFSetRef(m_pSmokeShader, &XPsShaderInstance::m_Textures, m_apPrevious[nIndex], 0);
    // All three combination shaders are swapped, not just the one on show, so a quad that
    // ShowCombinationQuads reveals later already samples the right canvas.
    for (XPsShaderInstance* pShader : {m_pCombineShader, m_pDryCombineShader, m_pClearCombineShader})
        if (pShader && m_apFresh[nIndex] && pShader->GetTextureCount() > 0)
            QorMFSetRef(pShader, &XPsShaderInstance::m_Textures, m_apFresh[nIndex], 0);
    if (SceneScript* pScript = Script())
        PointSmokePass(pScript, nIndex);
}

void SmokeEffect::Update(bool bPaused)
{
    if (m_bSizeChangePending)
    {
        SetVector(m_apUniforms[kScreenRes], static_cast<float>(m_nScreenWidth), static_cast<float>(m_nScreenHeight),
                  0.65f, 2.0f);
        // Stays set while a texture is missing, so this step repeats on each Update until the
        // scene script has made them all.
        m_bSizeChangePending = !UpdateBlurOffsets();
    }
    // Tested after the size step so that a resize during a pause is still applied. Once the sizes
    // are settled, a pause stops the canvas swap and the waves together.
    if (bPaused && !m_bSizeChangePending)
        return;
    const int32_t i = g_nPingPong;
    SwapTextures(i);
    g_nPingPong = 1 - i;
    // Worked in registers and stored once: the uniform read back from the
    // values just stored one by one would stall on the stores.
    const float afStep[2] = {0.025f, 0.03f};
    float afWave[2] = {g_afWave[0], g_afWave[1]};
    for (int32_t k = 0; k < 2; ++k)
    {
        // Adds a fixed step per call and wraps by subtraction, which keeps the fraction: 99.99 +
        // 0.03 gives 100.02 and becomes 0.02. At 0.025 a call, the first offset takes about 4000
        // calls to go round.
        afWave[k] += afStep[k];
        if (afWave[k] > 100.0f)
            afWave[k] -= 100.0f;
        else if (afWave[k] < 0.0f)
            afWave[k] += 100.0f;
    }
    g_afWave[0] = afWave[0];
    g_afWave[1] = afWave[1];
    g_afWave[2] = 0.009765625f;
    g_afWave[3] = 0.01953125f;
    SetVector(m_apUniforms[kWaveAnim], afWave[0], afWave[1], 0.009765625f, 0.01953125f);
}

void SmokeEffect::DrawCombinationSmall(SceneScript* pScript, bool bSmall)
{
    ScenePass* pPass = pScript ? pScript->FindPass(kSmallCombinePass) : nullptr;
    SceneLayer* pScreen = pScript ? pScript->FindLayer(kScreenCombineLayer) : nullptr;
    SceneLayer* pSmall = pScript ? pScript->FindLayer(kSmallCombineLayer) : nullptr;
    SceneLayer* pUpscale = pScript ? pScript->FindLayer(kUpscaleLayer) : nullptr;
    // A script without the small pass, its layer or the stretch keeps the
    // combination on the screen: switched off there, nothing would draw it.
    if (!pScreen)
        return;
    const bool bSmallHere = bSmall && pPass && pSmall && pUpscale;
    // The switches are opposites: drawn in both places the combination would be paid for twice,
    // and drawn in neither it would be missing.
    pScreen->SetEnabled(!bSmallHere);
    if (pPass)
        pPass->SetEnabled(bSmallHere);
    if (pUpscale)
        pUpscale->SetEnabled(bSmallHere);
    // The screen layer's camera is the one every preset and toy moves.
    if (pSmall && pSmall->GetCamera() != pScreen->GetCamera())
        pSmall->SetCamera(pScreen->GetCamera());
}

// Undoes ClearScreenOnlyUnderGaps, and only for a clear which that method took away. With nothing
// recorded it does nothing, so a pass written without a clear is not given one.
void SmokeEffect::RestoreScreenClear(SceneScript* pScript)
{
    // A script loaded since keeps the clears it was written with.
    if (!m_pScreenClearSkippedIn || pScript != m_pScreenClearSkippedIn)
    {
        m_pScreenClearSkippedIn = nullptr;
        return;
    }
    m_pScreenClearSkippedIn = nullptr;
    if (ScenePass* pPass = pScript->FindPass(kScreenPass))
    {
        // The colour stays with the pass while its flag is off.
        float afColour[4];
        std::memcpy(afColour, pPass->GetClearColour(), sizeof(afColour));
        pPass->SetClearColour(afColour);
    }
}

void SmokeEffect::ClearScreenOnlyUnderGaps(SceneScript* pScript)
{
    // The script the clear was taken from has gone (its passes with it).
    if (pScript != m_pScreenClearSkippedIn)
        m_pScreenClearSkippedIn = nullptr;
    bool bCovered = false;
    uint32_t uPass = 0;
    ScenePass* pPass = nullptr;
    // Searched by index because GetPassLayer below needs the pass number, which FindPass would not
    // give.
    for (; pScript && uPass < pScript->GetNumPasses(); ++uPass)
        if (ScenePass* p = pScript->GetPass(uPass); p && p->GetName() == kScreenPass)
        {
            pPass = p;
            break;
        }
    if (pPass)
    {
        // The first layer the pass draws, and whether it is the
        // combination's with its instance made.
        const SceneLayer* pFirst = nullptr;
        for (uint32_t n = 0; n < pPass->GetNumLayers() && !pFirst; ++n)
            if (const SceneLayer* pLayer = pScript->GetPassLayer(uPass, n); pLayer && pLayer->IsEnabled())
                pFirst = pLayer;
        // Only the first enabled layer counts, because a layer drawn before the full-screen quad
        // would still meet uncleared pixels. The quad's instance must exist too: an enabled layer
        // with nothing in it covers nothing.
        const XString strFirst = pFirst ? pFirst->GetName() : XString();
        if (strFirst == kScreenCombineLayer)
            bCovered = m_apInstances[kCombination] != nullptr;
        else if (strFirst == kUpscaleLayer)
        {
            // The stretch only copies what the small pass drew, so it stands in for a clear only
            // while that pass is enabled and both instances exist.
            const ScenePass* pSmall = pScript->FindPass(kSmallCombinePass);
            bCovered = m_apInstances[kCombination] && m_apInstances[kUpscale] && pSmall && pSmall->IsEnabled();
        }
    }
    if (!bCovered)
    {
        RestoreScreenClear(pScript);
        return;
    }
    // A pass without a clear is not recorded, so RestoreScreenClear leaves it that way. On later
    // frames the flag is already off and the earlier record stays.
    if (pPass->GetClearColourFlag())
    {
        pPass->SetClearColour(nullptr);
        m_pScreenClearSkippedIn = pScript;
    }
}

void SmokeEffect::FollowFluidGridScale(float fScale)
{
    // Zero and negative scales are ignored. The smoke shader is bound to this same uniform, so a
    // change needs no rebuilding. At scale 2 the canvas becomes 640 by 360, and
    // GetCarryPerFluidTexel returns 640 / 1280 = 0.5.
    if (fScale > 0.0f)
        SetVector(m_pCanvasSize, 1280.0f / fScale, 720.0f / fScale, 0.0f, 0.0f);
}

float SmokeEffect::GetCarryPerFluidTexel() const
{
    // Gives the inverse of the last accepted grid scale, or 1 when the uniform could not be made.
    return m_pCanvasSize ? m_pCanvasSize->m_Value.x / 1280.0f : 1.0f;
}

void SmokeEffect::UpdateUniforms(IXCamera* pCamera)
{
    using namespace DofSettings;
    FollowEffectsDetail(GameApp::DrawsLightEffects());
    DrawCombinationSmall(Script(), GameApp::DrawsLightEffects());
    // Must follow DrawCombinationSmall, whose layer and pass switches it reads. Run before it, the
    // clear would be decided on the previous frame's arrangement.
    ClearScreenOnlyUnderGaps(Script());
    // Each setting read once, straight into its uniform: the watcher may
    // write while a frame reads, and a frame may mix old and new values.
    if (pCamera)
    {
        const XVector3f& rPos = pCamera->GetPosition();
        const float z = rPos.z;
        const float fCamOff = Value(kCamOff);
        // A camera at z 0, or at -CamOff, would make the factor infinite:
        // that frame keeps the previous one.
        if (z != 0.0f)
            m_fSharpness = Value(kSharpOffset) - Value(kDivScale) / z;
        if (z + fCamOff != 0.0f)
            m_fDofFactor = Value(kDofVal) / (z + fCamOff);
        // The depth-of-field factor travels in the fourth component of the camera position, as the
        // sharpness does in that of the light direction below.
        SetVector(m_apUniforms[kCamPos], rPos.x, rPos.y, z, m_fDofFactor);
        // The split between rear and front: 0.65 at z 240 rising to 0.8 at
        // 460, then more slowly (the two meet at 460).
        constexpr float kNearSlope = 0.15f / 220.0f;
        constexpr float kFarSlope = 0.1f / 400.0f;
        // At z 350 this gives 0.65 + 110 * 0.15 / 220 = 0.725, and at z 860 it gives 0.8 + 400 *
        // 0.1 / 400 = 0.9. The two values sent always add up to 1, but r itself is not clamped.
        const float r = z < 460.0f ? 0.65f + (z - 240.0f) * kNearSlope : 0.8f + (z - 460.0f) * kFarSlope;
        SetVector(m_apUniforms[kFrontRearDepth], r, 1.0f - r, 0.0f, 0.0f);
    }
    // Without a landscape the direction last copied is used again.
    if (const Landscape3D* pLand = Landscape3D::GetSelf())
        std::memcpy(m_afLightDir, pLand->GetLightDirection(), sizeof(m_afLightDir));
    SetVector(m_apUniforms[kLightDir], m_afLightDir[0], m_afLightDir[1], m_afLightDir[2], m_fSharpness);
    SetVector(m_apUniforms[kRearSatAndCol], Value(kRearSatColR), Value(kRearSatColG), Value(kRearSatColB),
              Value(kRearSatAmount));
    SetVector(m_apUniforms[kFrontSatAndCol], Value(kFrontSatColR), Value(kFrontSatColG), Value(kFrontSatColB),
              Value(kFrontSatAmount));
    SetVector(m_apUniforms[kBrightContrast], Value(kFrontBright), Value(kFrontContrast), Value(kRearBright),
              Value(kRearContrast));
    SetVector(m_apUniforms[kWaterColA], Value(kWaterColAR), Value(kWaterColAG), Value(kWaterColAB),
              Value(kWaterColAW));
    SetVector(m_apUniforms[kWaterColB], Value(kWaterColBR), Value(kWaterColBG), Value(kWaterColBB),
              Value(kSmokeAreaShow));
}

void SmokeEffect::SetFrontEnd(bool bFrontEnd)
{
    m_bFrontEnd = bFrontEnd;
    SetupLayers(bFrontEnd);
    // Set before AttachToRenderer, which takes both the particle camera's frustum and the
    // combination's coordinates from it.
    g_SmokeArea = bFrontEnd ? kFrontEndArea : kMatchArea;
    // The obstruction map must cover the match's rectangle again.
    if (!bFrontEnd)
        g_bObstructionMapDirty = true;
    AttachToRenderer();
}

void SmokeEffect::SetupLayers(bool bFrontEnd)
{
    SceneScript* pScript = Script();
    if (!bFrontEnd)
    {
        for (LayerRow& rRow : g_aLayerRows)
        {
            SceneLayer* pLayer = pScript ? pScript->FindLayer(rRow.pszLayer) : nullptr;
            if (pLayer && rRow.pSaved)
            {
                // The layer gets its own camera back and the row is emptied, which lets the next
                // switch to the front end save again. A row whose layer is not found keeps its
                // reference.
                pLayer->SetCamera(rRow.pSaved);
                Drop(rRow.pSaved);
            }
        }
        return;
    }
    // A saved camera means the front end is already set up. Going on would save the replacement
    // cameras over the real ones, and the match could not get its own back.
    for (const LayerRow& rRow : g_aLayerRows)
        if (rRow.pSaved)
            return;
    if (!QOR_CHECK(pScript != nullptr, "ERROR: No scenescript found"))
        return;
    IXCamera* pGui = LayerCamera(pScript, "Main:GuiBackground");
    for (LayerRow& rRow : g_aLayerRows)
    {
        SceneLayer* pLayer = pScript->FindLayer(rRow.pszLayer);
        if (!QOR_CHECK(pLayer != nullptr, "Invalid layer"))
            continue;
        IXCamera* pOld = pLayer->GetCamera();
        // An empty row means "not switched", so a missing camera could not be recorded; such a
        // layer is left alone.
        if (!pOld)
            continue;
        pOld->AddRef();
        rRow.pSaved = pOld;
        if (!rRow.bPullBack || !pGui)
        {
            pLayer->SetCamera(pGui);
            continue;
        }
        IXCamera* pCopy = nullptr;
        if (IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_XCamera))
            pUnknown->QueryInterface(IID_IXCamera, reinterpret_cast<void**>(&pCopy));
        if (!pCopy)
            continue;
        // The combination's layer gets a copy of the GUI camera set back along z by kPullBack,
        // with the same target, frustum and up vector. Moving the GUI camera itself would also
        // move the two layers that use it directly.
        const XVector3f position = pGui->GetPosition();
        const XVector3f target = pGui->GetTarget();
        const XVector3f up = pGui->GetUp();
        pCopy->SetFrustum(pGui->GetFrustum());
        pCopy->SetPosition(position.x, position.y, position.z - kPullBack);
        pCopy->SetTarget(target.x, target.y, target.z);
        pCopy->SetUp(up.x, up.y, up.z);
        pLayer->SetCamera(pCopy);
        pCopy->Release();
    }
}

void SmokeEffect::AttachToRenderer()
{
    const XCameraFrustum& area = g_SmokeArea;
    // The particles that feed the smoke are drawn through the same rectangle that the coordinates
    // below are measured in. With two different rectangles the smoke would appear away from its
    // source.
    if (SceneScript* pScript = Script())
        if (IXCamera* pInput = LayerCamera(pScript, "RenderSmokeInput:ForegroundParticles"))
            pInput->SetFrustum(area);
    const float afX[kQuadVertices] = {-768.0f, -768.0f, 1536.0f, 1536.0f};
    const float afY[kQuadVertices] = {-768.0f, 768.0f, -768.0f, 768.0f};
    for (int32_t v = 0; v < kQuadVertices; ++v)
    {
        // Expresses each world corner as a fraction of the smoke rectangle, 0 at its left or
        // bottom edge and 1 at the opposite one. In a match the left corner gives (-768 + 200) /
        // 1168, about -0.49, and the right one (1536 + 200) / 1168, about 1.49; y runs from -1.5
        // to 1.5.
        m_afAreaCoords[v * 2 + 0] = (afX[v] - area.fLeft) / (area.fRight - area.fLeft);
        m_afAreaCoords[v * 2 + 1] = (afY[v] - area.fBottom) / (area.fTop - area.fBottom);
    }
    WriteVertexSets();
}

// Each bitmap is looked up separately, so one can change while the other stays. SetFrontEnd does
// not call this, so a change of mode alone leaves the bitmaps as they were.
void SmokeEffect::LoadWaveTexture(bool bFrontEnd)
{
    // A bitmap that is missing or not loaded is reported and the binding
    // kept: the missing texture is never bound.
    if (!BindBitmap(m_pWaveMap, bFrontEnd ? "Guiwave" : "wave"))
        QOR_CHECK(false, "wave texture file not loaded - Has the theme land bundle been loaded?");
    if (!BindBitmap(m_pRefMap, bFrontEnd ? "GuiRefMap" : "RefMap"))
        QOR_CHECK(false, "RefMap texture file not loaded - Has the theme land bundle been loaded?");
}

void SmokeEffect::OnScreenResize(int32_t nWidth, int32_t nHeight)
{
    // Comes before SetupLayers because it gives the combination's layer the landscape camera; run
    // afterwards it would undo the pulled-back one the front end uses.
    ShareLayerCameras();
    m_nScreenWidth = nWidth;
    m_nScreenHeight = nHeight;
    // The new size reaches the shaders in Update, which also waits there for the textures.
    m_bSizeChangePending = true;
    for (LayerRow& rRow : g_aLayerRows)
        Drop(rRow.pSaved);
    SetupLayers(m_bFrontEnd);
    AttachToRenderer();
}
