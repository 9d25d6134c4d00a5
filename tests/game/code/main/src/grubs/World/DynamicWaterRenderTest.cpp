// The water layer's scene objects: the two drop meshes whose vertex streams
// the drops' geometry writes into (allocated once), their programs, render
// states and uniforms, the blur quads; and on the headless GL (SDL's
// offscreen window over Mesa, skipped without a context) the generated data
// root's custom resources, programs and scene script drawing a pool of
// drops into "Water1Col" and blurring it into "Water3Col", with
// SetRenderInputs handing out the cameras and both "BlurOffset" values,
// again after a display reset through the game's render hook.
#include "grubs/World/DynamicWaterRender.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/RenderTestSupport.h"
#include "WorldTestSupport.h"
#include "grubs/World/DynamicWaterGeometry.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/World/DynamicWaterPC.h"
#include "grubs/World/OglGameRenderEventHandler.h"
#include "grubs/framework/GameApp.h"
#include "platform/gl/XGlFunctions.h"
#include "qorhelp/IXCamera.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "support/AssertCatcher.h"
#include "support/FileBytes.h"
#include "support/TestPaths.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XMFImpl.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/XCustomResource.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglContext.h"

namespace water_render_test
{
class WaterRenderTest : public WorldFixture
{
protected:
    void TearDown() override
    {
        DropWater();
        WorldFixture::TearDown();
    }
    void DropWater()
    {
        if (m_pWater)
            m_pWater->Release();
        m_pWater = nullptr;
        DynamicWaterPC::SetSynchronousDefault(false);
    }
    void MakeWater()
    {
        DynamicWaterPC::SetSynchronousDefault(true);
        m_pWater = static_cast<DynamicWaterMan*>(DynamicWaterPC::c_class.GetCreateFunction()());
        m_pWater->AddRef();
        m_pWater->Initialise();
    }
    // A resting pool: rows of drops 1.5 units apart in water units,
    // surface drops white enough for fronts every fifth drop.
    void PutPool(uint32_t uCount, float x0, float y0)
    {
        DynamicWaterMan::World& w = m_pWater->GetWorldForTest();
        for (uint32_t i = 0; i < uCount; ++i)
        {
            WaterDrop& d = w.aDrops[w.uCurrentBuffer][w.m_nNumDrops];
            d = WaterDrop{};
            d.x = x0 + 1.5f * static_cast<float>(i % 20);
            d.y = y0 + 1.5f * static_cast<float>(i / 20);
            d.fWhiteness = (i % 5 == 0) ? 25.0f : 8.0f;
            d.fPushX = 0.5f;
            d.uIndex = static_cast<uint16_t>(w.m_nNumDrops);
            ++w.m_nNumDrops;
        }
    }

    DynamicWaterMan* m_pWater = nullptr;
};

std::vector<float> UniformValues(XUniform* p)
{
    if (auto* v = QorDynamicCast<XUniformVector4f>(p))
        return {v->m_Value.x, v->m_Value.y, v->m_Value.z, v->m_Value.w};
    if (auto* a = QorDynamicCast<XUniformMatrixArray>(p))
    {
        const float* pf = reinterpret_cast<const float*>(a->m_Data.Elements<uint8_t>());
        return std::vector<float>(pf, pf + a->GetFloatCount());
    }
    return {};
}

XUniform* FindUniform(XPsShaderInstance* pShader, const char* pszName)
{
    for (uint32_t i = 0; i < pShader->m_Uniforms.GetCount(); ++i)
    {
        auto* pInstance = QorDynamicCast<XUniformInstance>(pShader->m_Uniforms.Elements<XContainer*>()[i]);
        XUniform* p = pInstance ? pInstance->GetContents() : nullptr;
        if (p && p->m_strName == pszName)
            return p;
    }
    return nullptr;
}

XPsShaderInstance* ShaderOf(XPsShape* pShape)
{
    return pShape ? QorDynamicCast<XPsShaderInstance>(pShape->m_pShader.Get()) : nullptr;
}

template <class T>
T* State(XPsShaderInstance* pShader)
{
    XContainer* const* pp = pShader->m_ShaderAttributes.Elements<XContainer*>();
    for (uint32_t i = 0; i < pShader->m_ShaderAttributes.GetCount(); ++i)
        if (T* p = QorDynamicCast<T>(pp[i]))
            return p;
    return nullptr;
}

TEST_F(WaterRenderTest, TheDropMeshesDrawWhatTheGeometryWritesIntoTheirOwnStreams)
{
    MakeWater();
    DynamicWaterRender* pRender = m_pWater->GetRender();
    ASSERT_NE(pRender, nullptr);
    const DynamicWaterGeometry& g = m_pWater->GetGeometry();
    static const char* const c_apszStream[4] = {"INvert.Position", "INvert.DropDat", "INvert.Position",
                                                "INvert.ldat"};
    static const DynamicWaterGeometry::Stream c_aeStream[4] = {
        DynamicWaterGeometry::kDropletPosition, DynamicWaterGeometry::kDropletData,
        DynamicWaterGeometry::kFrontPosition, DynamicWaterGeometry::kFrontData};
    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        XPsVertexDataSet* pSet = pRender->GetStream(i);
        ASSERT_NE(pSet, nullptr);
        EXPECT_STREQ(pSet->m_strPsParameterName, c_apszStream[i]);
        EXPECT_EQ(pSet->m_Data.GetCount(), 192000u);
        EXPECT_EQ(pSet->m_nDimensions, 4);
        EXPECT_EQ(pSet->m_nFormat, 5126); // 32-bit floats
        // The geometry writes straight into the mesh's stream.
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(g.GetStream(c_aeStream[i])), pSet->m_Data.Elements<uint8_t>());
    }
    for (uint32_t m = 0; m < DynamicWaterRender::kMeshCount; ++m)
    {
        XPsGeoSet* pGeo = pRender->GetGeoSet(static_cast<DynamicWaterRender::Mesh>(m));
        ASSERT_NE(pGeo, nullptr);
        EXPECT_EQ(pGeo->m_eType, kPsGeoType_Quads);
        ASSERT_EQ(pGeo->GetStreamCount(), 2u);
        EXPECT_EQ(pGeo->GetStream(0), pRender->GetStream(2 * m));
        EXPECT_EQ(pGeo->GetStream(1), pRender->GetStream(2 * m + 1));
    }
    EXPECT_STREQ(pRender->GetShape(DynamicWaterRender::kDroplets)->m_strName, "WaterDroplets");
    EXPECT_STREQ(pRender->GetShape(DynamicWaterRender::kFronts)->m_strName, "WaterFront");

    // Each frame: element counts equal to the quads written, the same
    // memory throughout.
    const uint8_t* pBefore = pRender->GetStream(0)->m_Data.Elements<uint8_t>();
    for (uint32_t uDrops : {40u, 0u, 100u})
    {
        SCOPED_TRACE(uDrops);
        m_pWater->GetWorldForTest().m_nNumDrops = 0;
        PutPool(uDrops, 100.0f, 50.0f);
        EXPECT_EQ(m_pWater->GraphicalUpdate(0), 0);
        EXPECT_EQ(g.GetDropletQuads(), uDrops);
        EXPECT_EQ(g.GetFrontQuads(), uDrops / 5);
        EXPECT_EQ(pRender->GetGeoSet(DynamicWaterRender::kDroplets)->m_uPrimitiveCount, g.GetDropletElements());
        EXPECT_EQ(pRender->GetGeoSet(DynamicWaterRender::kFronts)->m_uPrimitiveCount, g.GetFrontElements());
        EXPECT_EQ(pRender->GetStream(0)->m_Data.Elements<uint8_t>(), pBefore);
    }
    // Without a camera the drops are drawn at the close-up size.
    EXPECT_EQ(m_pWater->GetDropSize(), 5.0f);
}

TEST_F(WaterRenderTest, ProgramsStatesAndUniformsOfTheDropsAndTheBlurs)
{
    MakeWater();
    DynamicWaterRender* pRender = m_pWater->GetRender();
    ASSERT_NE(pRender, nullptr);
    static const char* const c_apszProgram[2][2] = {
        {"Root.Water.TransformWaterDroplets.Vert", "Root.Water.RenderWaterDroplets.Frag"},
        {"Root.Water.TransformWaterFronts.Vert", "Root.Water.RenderWaterFronts.Frag"}};
    for (uint32_t m = 0; m < 2; ++m)
    {
        SCOPED_TRACE(m);
        XPsShaderInstance* pShader = ShaderOf(pRender->GetShape(static_cast<DynamicWaterRender::Mesh>(m)));
        ASSERT_NE(pShader, nullptr);
        auto* pPrototype = QorDynamicCast<XPsShaderPrototype>(pShader->GetPrototype());
        ASSERT_NE(pPrototype, nullptr);
        ASSERT_EQ(pPrototype->GetProgramCount(), 2u);
        for (uint32_t p = 0; p < 2; ++p)
        {
            auto* pRef = QorDynamicCast<XPsProgReference>(pPrototype->m_Programs.Elements<XContainer*>()[p]);
            ASSERT_NE(pRef, nullptr);
            EXPECT_STREQ(pRef->m_strName, c_apszProgram[m][p]);
        }
        // Drops add up in the layer, whatever the depth.
        ASSERT_NE(State<XBlendModeGL>(pShader), nullptr);
        EXPECT_EQ(State<XBlendModeGL>(pShader)->m_eSourceFactor, kBlendFactorOne);
        EXPECT_EQ(State<XBlendModeGL>(pShader)->m_eDestFactor, kBlendFactorOne);
        ASSERT_NE(State<XCullFace>(pShader), nullptr);
        EXPECT_EQ(State<XCullFace>(pShader)->m_eCullMode, kCullModeOff);
        ASSERT_NE(State<XZBufferWriteEnable>(pShader), nullptr);
        EXPECT_FALSE(State<XZBufferWriteEnable>(pShader)->m_bEnable);

        EXPECT_NE(QorDynamicCast<XUniformWorldViewProjectionMatrix>(FindUniform(pShader, "ModelViewProj")), nullptr);
        EXPECT_EQ(UniformValues(FindUniform(pShader, "params")), (std::vector<float>{10.01f, 0, 0, 0}));
        EXPECT_EQ(UniformValues(FindUniform(pShader, "parms2")), (std::vector<float>{1, 1, 0, 0}));
        const std::vector<float> cossin = UniformValues(FindUniform(pShader, "cossin"));
        ASSERT_EQ(cossin.size(), 24u);
        for (uint32_t k = 0; k < 12; ++k)
        {
            EXPECT_NEAR(cossin[2 * k], std::cos(k * M_PI / 6.0), 1e-6) << k;
            EXPECT_NEAR(cossin[2 * k + 1], std::sin(k * M_PI / 6.0), 1e-6) << k;
        }
        const std::vector<float> bands = UniformValues(FindUniform(pShader, "parms"));
        ASSERT_EQ(bands.size(), 12u);
        for (uint32_t b = 0; b < 3; ++b)
        {
            const float f = static_cast<float>(b) * 0.3333f, h = static_cast<float>(b + 1) * 0.3333f;
            EXPECT_FLOAT_EQ(bands[4 * b], std::sqrt(f)) << b;
            EXPECT_FLOAT_EQ(bands[4 * b + 1], std::sqrt(h)) << b;
            EXPECT_FLOAT_EQ(bands[4 * b + 2], std::sqrt(1.0f - f)) << b;
            EXPECT_NEAR(bands[4 * b + 3], std::sqrt(std::fabs(1.0f - h)), 1e-6f) << b;
        }
    }
    // The blurs: vertical reads "Water2Col", horizontal "Water1Col".
    static const char* const c_apszInput[2] = {"Water2Col", "Water1Col"};
    for (uint32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        XPsShape* pShape = pRender->GetBlurShape(i);
        ASSERT_NE(pShape, nullptr);
        EXPECT_STREQ(pShape->m_strName, i == 0 ? "WaterBlurV" : "WaterBlurH");
        EXPECT_NE(QorDynamicCast<XFullScreenQuad>(pShape->m_pGeometry.Get()), nullptr);
        XPsShaderInstance* pShader = ShaderOf(pShape);
        ASSERT_NE(pShader, nullptr);
        ASSERT_EQ(pShader->m_Textures.GetCount(), 1u);
        auto* pInput = QorDynamicCast<XPsProxyTexture>(pShader->m_Textures.Elements<XContainer*>()[0]);
        ASSERT_NE(pInput, nullptr);
        EXPECT_STREQ(pInput->m_strPsParameterName, "InputTexture");
        EXPECT_STREQ(pInput->m_strRenderCanvasBufferName, c_apszInput[i]);
        EXPECT_EQ(FindUniform(pShader, "BlurOffset"), pRender->GetBlurOffset(i));
        EXPECT_NE(FindUniform(pShader, "ModelViewProj"), nullptr);
        EXPECT_EQ(State<XBlendModeGL>(pShader)->m_eDestFactor, kBlendFactorZero);
    }
}

// ---------------------------------------------------------------- on GL

constexpr uint32_t kW = 128;
constexpr uint32_t kH = 96;

void NoFunction(XActionBase*, XSceneFunc*) {}

using TestFiles::ReadFile;

// The pixels of a colour surface, read back from GL.
std::vector<uint8_t> ReadSurface(XOglContext* pContext, const char* pszName, uint32_t* puWidth, uint32_t* puHeight)
{
    XTextureMap* pMap = pContext ? pContext->FindCanvasTexture(pszName) : nullptr;
    XImage* pImage = pMap ? QorCast<XImage>(pMap->m_pTexture.Get()) : nullptr;
    if (!pImage || !pMap->m_uApiHandle)
        return {};
    *puWidth = pImage->m_uWidth;
    *puHeight = pImage->m_uHeight;
    std::vector<uint8_t> pixels(static_cast<size_t>(pImage->m_uWidth) * pImage->m_uHeight * 4);
    g_Gl.BindTexture(GL_TEXTURE_2D, pMap->m_uApiHandle);
    g_Gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    g_Gl.BindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

uint32_t CountLit(const std::vector<uint8_t>& pixels)
{
    uint32_t n = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        n += pixels[i] > 0;
    return n;
}

class WaterPictureTest : public WaterRenderTest
{
protected:
    void SetUp() override
    {
        WaterRenderTest::SetUp();
        const std::string root = QOR_DATA_ROOT;
        if (root.empty() || !std::filesystem::is_directory(root))
            GTEST_SKIP() << "this build generates no data root";
        if (!m_Render.Start(kW, kH))
            GTEST_SKIP() << "no GL context";
        m_bStarted = true;
        // The generated scene script, its functions standing in.
        m_pScript = new SceneScript(static_cast<int16_t>(kW), static_cast<int16_t>(kH));
        m_pScript->AddRef();
        for (const char* pszName : {"DisableActivePass", "ClearZ", "UpdateLandscape", "DisableAlphaWrite",
                                    "EnableAlphaWrite"})
            m_pScript->RegisterFunction(&NoFunction, pszName);
        ASSERT_EQ(m_pScript->Parse(ReadFile(root + "/commondata/Scripts/SceneScript.xss").c_str()), S_OK);
        ASSERT_EQ(m_Render.Renderer()->SetSceneScript(m_pScript), S_OK);

        // The generated callback table, programs and the "core" bundle with
        // the water's three custom resources.
        IXGraphicalResourceManager* pManager = m_Render.Manager();
        const std::string strBundles = root + "/DataPC/Bundles/";
        const std::string tables = ReadFile(strBundles + "BundleStrings.qor");
        const std::string core = ReadFile(strBundles + "core.bdl");
        ASSERT_EQ(pManager->LoadStringTablesFrom("tables", tables.data(), static_cast<uint32_t>(tables.size())), S_OK);
        const std::pair<const char*, XGrmFunction> water[] = {
            {"CreateWaterGeometry", &DynamicWaterRender::OnCreateWaterGeometry},
            {"CreateWaterBlurVGeometry", &DynamicWaterRender::OnCreateBlurVGeometry},
            {"CreateWaterBlurHGeometry", &DynamicWaterRender::OnCreateBlurHGeometry}};
        for (const char* pszName : GameApp::kResourceCallbackNames)
        {
            XGrmFunction pfn = kGrmNoCallback;
            for (const auto& entry : water)
                if (std::string(entry.first) == pszName)
                    pfn = entry.second;
            EXPECT_EQ(pManager->SetCallbackFunction(pszName, pfn), S_OK) << pszName;
        }
        ASSERT_EQ(pManager->LoadShaderLibrary((strBundles + "ShaderProgLibrary.qor").c_str()), S_OK);
        ASSERT_EQ(pManager->LoadBundleFrom("core", core.data(), static_cast<uint32_t>(core.size())), S_OK);

        QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&m_pCamera));
        ASSERT_NE(m_pCamera, nullptr);
        m_pRenderer = m_Render.Renderer();
        m_pRenderer->SetLayerCamera("Main:Landscape", m_pCamera);
        // One frame makes the script's surfaces.
        ASSERT_EQ(m_pRenderer->Render(16), S_OK);
    }

    void TearDown() override
    {
        DropWater();
        if (m_bStarted)
        {
            if (IXGraphicalResourceManager* pManager = m_Render.Manager())
                pManager->UnloadBundle("core");
            m_Render.Stop();
        }
        if (m_pCamera)
            m_pCamera->Release();
        if (m_pScript)
            m_pScript->Release();
        WaterRenderTest::TearDown();
    }

    HeadlessRender m_Render;
    bool m_bStarted = false;
    XOpenGLRenderManager* m_pRenderer = nullptr;
    SceneScript* m_pScript = nullptr;
    IXCamera* m_pCamera = nullptr;
};

TEST_F(WaterPictureTest, APoolOfDropsIsDrawnIntoTheWaterLayerAndBlurred)
{
    // The landscape's camera looks at the pool from close up, square on.
    XCameraFrustum frustum{-40.0f, 40.0f, -30.0f, 30.0f, 1.0f, 1000.0f, 1};
    m_pCamera->SetFrustum(frustum);
    m_pCamera->SetPosition(30.0f, 40.0f, -250.0f);
    m_pCamera->SetTarget(30.0f, 40.0f, 0.0f);
    m_pCamera->SetUp(0.0f, 1.0f, 0.0f);

    {
        AssertCatcher catcher;
        MakeWater();
        EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : std::string());
    }
    DynamicWaterRender* pRender = m_pWater->GetRender();
    ASSERT_NE(pRender, nullptr);
    for (uint32_t e = 0; e < DynamicWaterRender::kNodeCount; ++e)
    {
        EXPECT_NE(pRender->GetInstance(static_cast<DynamicWaterRender::Node>(e)), nullptr) << e;
        EXPECT_NE(DynamicWaterRender::GetNode(static_cast<DynamicWaterRender::Node>(e)), nullptr) << e;
    }
    // Initialise handed out the inputs: the cameras and the offsets for a
    // close-up drop of 5 on surfaces of half the screen.
    for (const char* pszLayer : {DynamicWaterRender::kWaterLayer, DynamicWaterRender::kBlurVLayer,
                                 DynamicWaterRender::kBlurHLayer})
        EXPECT_EQ(m_pRenderer->GetLayerCamera(pszLayer), m_pCamera) << pszLayer;
    EXPECT_EQ(m_pWater->GetDropSize(), 5.0f);
    EXPECT_EQ(UniformValues(pRender->GetBlurOffset(0)),
              (std::vector<float>{0.0f, 5.0f / 48.0f, 64.0f, 48.0f}));
    EXPECT_EQ(UniformValues(pRender->GetBlurOffset(1)),
              (std::vector<float>{5.0f / 64.0f, 0.0f, 64.0f, 48.0f}));
    // Further away the drops shrink; the kept first (vertical) and second
    // (horizontal) values stay.
    pRender->GetBlurOffset(0)->m_Value.x = 0.25f;
    pRender->GetBlurOffset(1)->m_Value.y = 0.5f;
    m_pCamera->SetPosition(30.0f, 40.0f, -700.0f);
    m_pWater->SetRenderInputs();
    EXPECT_EQ(m_pWater->GetDropSize(), 1.0f);
    EXPECT_EQ(UniformValues(pRender->GetBlurOffset(0)), (std::vector<float>{0.25f, 1.0f / 48.0f, 64.0f, 48.0f}));
    EXPECT_EQ(UniformValues(pRender->GetBlurOffset(1)), (std::vector<float>{1.0f / 64.0f, 0.5f, 64.0f, 48.0f}));
    m_pCamera->SetPosition(30.0f, 40.0f, -250.0f);
    m_pWater->SetRenderInputs();

    // An empty layer first, then the pool.
    XOglContext* pContext = m_pRenderer->GetOglContext();
    uint32_t uW = 0, uH = 0;
    ASSERT_EQ(m_pWater->GraphicalUpdate(0), 0);
    ASSERT_EQ(m_pRenderer->Render(16), S_OK);
    EXPECT_EQ(CountLit(ReadSurface(pContext, "Water1Col", &uW, &uH)), 0u);
    PutPool(400, 15.0f, 25.0f);
    ASSERT_EQ(m_pWater->GraphicalUpdate(33), 0);
    {
        AssertCatcher catcher;
        ASSERT_EQ(m_pRenderer->Render(16), S_OK);
        EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : std::string());
    }
    EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<uint8_t> layer = ReadSurface(pContext, "Water1Col", &uW, &uH);
    ASSERT_EQ(layer.size(), size_t{64} * 48 * 4);
    const uint32_t uLit = CountLit(layer);
    // The pool covers part of the layer, not all of it.
    EXPECT_GT(uLit, 64u);
    EXPECT_LT(uLit, 64u * 48u);
    // Fronts and foam whiten some of it.
    uint32_t uWhite = 0;
    for (size_t i = 0; i < layer.size(); i += 4)
        uWhite += layer[i + 1] > 0;
    EXPECT_GT(uWhite, 0u);
    // The blurs carry it on to "Water3Col", spread a little wider.
    const std::vector<uint8_t> blurred = ReadSurface(pContext, "Water3Col", &uW, &uH);
    ASSERT_EQ(blurred.size(), layer.size());
    EXPECT_GE(CountLit(blurred), uLit);
}
// With the light effects (a renderer on the processor) the water is blurred
// in one pass of five reads from the drawn layer instead of two of five
// each: the same pool comes out of it nearly as the two passes leave it,
// spread as wide and as bright, so the match's water looks the same.
TEST_F(WaterPictureTest, TheLightEffectsBlurTheWaterInOnePassNearlyAsTheTwoPassesDo)
{
    XCameraFrustum frustum{-40.0f, 40.0f, -30.0f, 30.0f, 1.0f, 1000.0f, 1};
    m_pCamera->SetFrustum(frustum);
    m_pCamera->SetPosition(30.0f, 40.0f, -250.0f);
    m_pCamera->SetTarget(30.0f, 40.0f, 0.0f);
    m_pCamera->SetUp(0.0f, 1.0f, 0.0f);
    std::vector<uint8_t> layers[2], blurred[2];
    for (const bool bLight : {false, true})
    {
        SCOPED_TRACE(bLight ? "light" : "full");
        std::unique_ptr<GameApp> pApp;
        if (bLight)
        {
            pApp = std::make_unique<GameApp>();
            pApp->SetEffectsDetail(GameApp::kEffectsDetail_Light);
        }
        ASSERT_EQ(GameApp::DrawsLightEffects(), bLight);
        MakeWater();
        DynamicWaterRender* pRender = m_pWater->GetRender();
        ASSERT_NE(pRender, nullptr);
        EXPECT_EQ(pRender->BlursInOnePass(), bLight);
        ASSERT_NE(pRender->GetBlurShape(0), nullptr);
        EXPECT_EQ(pRender->GetBlurShape(1) == nullptr, bLight) << "no second quad in one pass";
        XPsShaderInstance* pShader = ShaderOf(pRender->GetBlurShape(0));
        ASSERT_NE(pShader, nullptr);
        auto* pInput = QorDynamicCast<XPsProxyTexture>(pShader->m_Textures.Elements<XContainer*>()[0]);
        ASSERT_NE(pInput, nullptr);
        EXPECT_STREQ(pInput->m_strRenderCanvasBufferName, bLight ? "Water1Col" : "Water2Col");
        // Both axes at once, in the drawn layer's texels.
        const std::vector<float> offset = UniformValues(pRender->GetBlurOffset(0));
        ASSERT_EQ(offset.size(), 4u);
        EXPECT_EQ(offset[0], bLight ? 5.0f / 64.0f : 0.0f);
        EXPECT_EQ(offset[1], 5.0f / 48.0f);

        XOglContext* pContext = m_pRenderer->GetOglContext();
        uint32_t uW = 0, uH = 0;
        // Each run draws its own pool over layers it cleared.
        ASSERT_EQ(m_pWater->GraphicalUpdate(0), 0);
        ASSERT_EQ(m_pRenderer->Render(16), S_OK);
        PutPool(400, 15.0f, 25.0f);
        ASSERT_EQ(m_pWater->GraphicalUpdate(33), 0);
        {
            AssertCatcher catcher;
            ASSERT_EQ(m_pRenderer->Render(16), S_OK);
            EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : std::string());
        }
        EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        layers[bLight] = ReadSurface(pContext, "Water1Col", &uW, &uH);
        blurred[bLight] = ReadSurface(pContext, "Water3Col", &uW, &uH);
        ASSERT_EQ(blurred[bLight].size(), size_t{64} * 48 * 4);
        EXPECT_GT(CountLit(blurred[bLight]), CountLit(layers[bLight])) << "spread past the drawn pool";
        DropWater();
    }
    ASSERT_EQ(layers[0], layers[1]) << "the same pool was drawn both times";
    // The red channel (the water's amount) read by pixel: the one pass
    // differs from the two by a small part of what they hold, and spreads
    // over as many pixels give or take a tenth.
    double dSum = 0.0, dDiffer = 0.0;
    for (size_t i = 0; i < blurred[0].size(); i += 4)
    {
        dSum += blurred[0][i];
        dDiffer += std::abs(int(blurred[0][i]) - int(blurred[1][i]));
    }
    ASSERT_GT(dSum, 0.0);
    EXPECT_LT(dDiffer / dSum, 0.2) << dDiffer << " of " << dSum;
    const double dLitFull = CountLit(blurred[0]), dLitLight = CountLit(blurred[1]);
    EXPECT_NEAR(dLitLight / dLitFull, 1.0, 0.1) << dLitLight << " against " << dLitFull;
}

// Fills a colour surface with opaque white, standing for whatever a canvas
// made anew holds.
void FillSurface(XOglContext* pContext, const char* pszName)
{
    XTextureMap* pMap = pContext ? pContext->FindCanvasTexture(pszName) : nullptr;
    XImage* pImage = pMap ? QorCast<XImage>(pMap->m_pTexture.Get()) : nullptr;
    if (!pImage || !pMap->m_uApiHandle)
        return;
    const std::vector<uint8_t> white(static_cast<size_t>(pImage->m_uWidth) * pImage->m_uHeight * 4, 255);
    g_Gl.BindTexture(GL_TEXTURE_2D, pMap->m_uApiHandle);
    g_Gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(pImage->m_uWidth),
                    static_cast<GLsizei>(pImage->m_uHeight), 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    g_Gl.BindTexture(GL_TEXTURE_2D, 0);
}

// With the light effects a frame without drops clears the blurred water
// instead of blurring a blank layer (five reads a texel for nothing): the
// canvas is blank however it was left (a pool drawn the frame before, or
// whatever a canvas made anew holds), the pool blurs again as soon as there
// is one, and the full effects, and the next water, keep the passes as
// written.
TEST_F(WaterPictureTest, WithoutDropsTheLightEffectsClearTheBlurredWaterInsteadOfBlurringIt)
{
    XCameraFrustum frustum{-40.0f, 40.0f, -30.0f, 30.0f, 1.0f, 1000.0f, 1};
    m_pCamera->SetFrustum(frustum);
    m_pCamera->SetPosition(30.0f, 40.0f, -250.0f);
    m_pCamera->SetTarget(30.0f, 40.0f, 0.0f);
    m_pCamera->SetUp(0.0f, 1.0f, 0.0f);
    SceneLayer* pLayer = m_pScript->FindLayer(DynamicWaterRender::kBlurVLayer);
    ScenePass* pPass = m_pScript->FindPass(DynamicWaterRender::kBlurVPass);
    ASSERT_NE(pLayer, nullptr);
    ASSERT_NE(pPass, nullptr);
    ASSERT_FALSE(pPass->GetClearColourFlag()) << "the script's blur pass draws over its whole canvas";
    XOglContext* pContext = m_pRenderer->GetOglContext();
    for (const bool bLight : {false, true})
    {
        SCOPED_TRACE(bLight ? "light" : "full");
        std::unique_ptr<GameApp> pApp;
        if (bLight)
        {
            pApp = std::make_unique<GameApp>();
            pApp->SetEffectsDetail(GameApp::kEffectsDetail_Light);
        }
        MakeWater();
        ASSERT_NE(m_pWater->GetRender(), nullptr);
        uint32_t uW = 0, uH = 0;
        // Each step: the pool or none, then what the passes do and what the
        // blurred canvas holds.
        struct Step
        {
            const char* pszWhat;
            bool bPool;
            bool bCanvasAnew;
        };
        for (const Step& step : {Step{"no drops over a canvas made anew", false, true}, Step{"a pool", true, false},
                                 Step{"the pool gone", false, false}, Step{"a pool again", true, false}})
        {
            SCOPED_TRACE(step.pszWhat);
            if (step.bPool)
                PutPool(400, 15.0f, 25.0f);
            else
                m_pWater->Reset();
            if (step.bCanvasAnew)
                FillSurface(pContext, "Water3Col");
            ASSERT_EQ(m_pWater->GraphicalUpdate(33), 0);
            const bool bBlurs = step.bPool || !bLight;
            EXPECT_EQ(pLayer->IsEnabled(), bBlurs);
            EXPECT_EQ(pPass->GetClearColourFlag(), !bBlurs);
            if (!bBlurs)
            {
                EXPECT_EQ(std::vector<float>(pPass->GetClearColour(), pPass->GetClearColour() + 4),
                          (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
            }
            {
                AssertCatcher catcher;
                ASSERT_EQ(m_pRenderer->Render(16), S_OK);
                EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : std::string());
            }
            const std::vector<uint8_t> blurred = ReadSurface(pContext, "Water3Col", &uW, &uH);
            ASSERT_EQ(blurred.size(), size_t{64} * 48 * 4);
            if (step.bPool)
            {
                EXPECT_GT(CountLit(blurred), 64u) << "the pool is blurred";
            }
            else if (bLight)
            {
                EXPECT_EQ(std::count(blurred.begin(), blurred.end(), uint8_t{0}), std::ptrdiff_t(blurred.size()))
                    << "every channel of every texel blank";
            }
        }
        // The pass and layer as written for whatever draws the water next.
        m_pWater->Reset();
        ASSERT_EQ(m_pWater->GraphicalUpdate(33), 0);
        DropWater();
        EXPECT_TRUE(pLayer->IsEnabled());
        EXPECT_FALSE(pPass->GetClearColourFlag());
    }
}

// The render hook's steps with only the water's step left as the game has
// it: the others would act on the application and window the test lacks.
class WaterStepOnly : public RenderResetSteps
{
public:
    XTextureMap* FindSurface(const char*) override { return nullptr; }
    XUniformProxy* FindUniformProxy(const char*) override { return nullptr; }
    void AddSurface(XTextureMap*) override {}
    void AddUniformProxy(XUniformProxy*) override {}
    void LoadSceneScript() override {}
    IXCamera* GetAppCamera() override { return nullptr; }
    void RebindLayerCameras() override {}
    void RefreshAntiAliasing() override {}
    void SetHudReload() override {}
    void FitFrontEndCamera() override {}
    void ResizeSmoke(int32_t, int32_t) override {}
    void SetupFluid() override {}
    bool UpdateBackgroundScreenSize() override { return true; }
    void BindShadowLocator(const char*, const char*) override {}
    bool IsWindowMinimised() override { return false; }
    void MinimiseWindow() override {}
    void SetCompileOptions() override {}
    void CameraManTakeCamera() override {}
};

TEST_F(WaterPictureTest, ADisplayResetHandsTheWaterLayersTheLandscapeCameraAgain)
{
    WaterStepOnly steps;
    OglGameRenderEventHandler::SetSteps(&steps);
    auto* pHook = new OglGameRenderEventHandler();
    pHook->AddRef();
    IXCamera* pOther = nullptr;
    QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&pOther));
    ASSERT_NE(pOther, nullptr);
    const char* const apszLayers[] = {DynamicWaterRender::kWaterLayer, DynamicWaterRender::kBlurVLayer,
                                      DynamicWaterRender::kBlurHLayer};
    auto reset = [&] {
        // The reset's new layers start on some other camera.
        for (const char* pszLayer : apszLayers)
            m_pRenderer->SetLayerCamera(pszLayer, pOther);
        XDisplaySettings settings;
        settings.uWidth = kW;
        settings.uHeight = kH;
        pHook->PreDeviceChange(settings);
        pHook->PostDeviceChange(settings);
    };

    // Without a water manager the step does nothing.
    ASSERT_EQ(DynamicWaterMan::GetInstance(), nullptr);
    reset();
    for (const char* pszLayer : apszLayers)
        EXPECT_EQ(m_pRenderer->GetLayerCamera(pszLayer), pOther) << pszLayer;

    // With one, the water layers follow "Main:Landscape" again and the
    // blur offsets are set anew.
    MakeWater();
    DynamicWaterRender* pRender = m_pWater->GetRender();
    ASSERT_NE(pRender, nullptr);
    pRender->GetBlurOffset(0)->m_Value.y = 0.0f;
    reset();
    for (const char* pszLayer : apszLayers)
        EXPECT_EQ(m_pRenderer->GetLayerCamera(pszLayer), m_pCamera) << pszLayer;
    EXPECT_NE(UniformValues(pRender->GetBlurOffset(0))[1], 0.0f);

    pOther->Release();
    pHook->Release();
    OglGameRenderEventHandler::SetSteps(nullptr);
}
} // namespace water_render_test
