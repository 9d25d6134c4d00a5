// The screen effects service with its fluid and smoke on the renderer's
// headless GL (skipped where no GL context can be made), over a scene
// script of the test's own with the fluid's and the post-processing's
// passes, layers and canvases and custom resources whose callbacks are the
// fluid's and the smoke's: the seven fluid quads with their programs,
// settings and inputs, the shared states and the one camera; the obstruction
// texture made once; the smoke canvases swapped frame by frame; a missing
// blur texture keeping the size change pending; the front end's layer
// cameras; and the service's frame, which builds the obstruction map only
// while time runs over a 3-D landscape.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/RenderTestSupport.h"
#include "grubs/Landscape3D/Fluid.h"
#include "grubs/Landscape3D/SmokeEffect.h"
#include "grubs/World/EffectsHelper.h"
#include "grubs/World/SceneScriptMan.h"
#include "landscape/BaseLandscape.h"
#include "qorhelp/IXCamera.h"
#include "support/AssertCatcher.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XMFImpl.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/XCustomResource.h"
#include "xrm/XResourceInstance.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglContext.h"

namespace effects_helper_test
{
std::string ScriptText(bool bBlur3)
{
    std::string s;
    for (const char* psz : {"Velocity1Col", "Velocity2Col", "Pressure1Col", "Pressure2Col", "DivergenceCol", "VECCol",
                            "PRCCol", "Smoke1Col", "Smoke2Col", "SmokeInputCol"})
        s += std::string("Define Surface '") + psz + "' Format 'ARGB8' Width 64 Height 32\n";
    s += "Define Surface 'OSC' Format 'ARGB8' Width %100 Height %100\n"
         "Define Surface 'OSD' Format 'DEPTH24' Width %100 Height %100\n"
         "Define Surface 'BlurCol1' Format 'ARGB8' Width %50 Height %50\n"
         "Define Surface 'BlurCol2' Format 'ARGB8' Width %50 Height %50\n";
    if (bBlur3)
        s += "Define Surface 'BlurCol3' Format 'ARGB8' Width %25 Height %25\n";
    for (const char* psz : {"Smoke1", "Smoke2", "VEC", "PRC"})
        s += std::string("Define Canvas '") + psz + "' Colour '" + psz + "Col' Depth None\n";
    // The render surfaces are made when a pass first draws into them.
    s += "Define Canvas 'Screen' Colour 'OSC' Depth 'OSD'\n"
         "Define Canvas 'Blur1' Colour 'BlurCol1' Depth None\n"
         "Define Canvas 'Blur2' Colour 'BlurCol2' Depth None\n";
    s += bBlur3 ? "Define Canvas 'Blur3' Colour 'BlurCol3' Depth None\n" : "";
    s += "Define Pass 'InitialFluidClear' Using Canvas 'VEC' Clear Colour (0, 0, 0, 0) { 'Nothing' }\n"
         "Define Pass 'Fluid1' Using Canvas None { 'Advect' }\n"
         "Define Pass 'FluidSoften' Using Canvas None { Shared 'SoftenVelocity1' Shared 'SoftenVelocity2' }\n"
         "Define Pass 'Fluid6' Using Canvas None { 'CalculatePressure' }\n"
         "Define Pass 'Fluid7' Using Canvas None { 'NOP' }\n"
         "Define Pass 'PressureSoften' Using Canvas None { Shared 'SoftenPressure1' Shared 'SoftenPressure2' }\n"
         "Define Pass 'Fluid13' Using Canvas None { 'VelocityPush' }\n"
         "Define Pass 'InitialSmokeClear' Using Canvas 'Smoke1' Clear Colour (0, 0, 0, 0) { 'Nothing' }\n"
         "Define Pass 'SmokeProcessing' Using Canvas 'Smoke1' { 'SmokeProcessing' }\n"
         "Define Pass 'RenderSmokeInput' Using Canvas None { 'ForegroundParticles' }\n"
         "Define Pass 'MainBack' Using Canvas 'Screen' { 'BlitBackground' 'Accessories' 'Background' }\n"
         "Define Pass 'MainBack2' Using Canvas None { 'Weapons' }\n"
         "Define Pass 'Main' Using Canvas None { 'Landscape' 'GuiBackground' }\n"
         "Define Pass 'BlurDownSample' Using Canvas 'Blur1' { 'Blit' }\n"
         "Define Pass 'VerticalBlur' Using Canvas 'Blur2' { 'Blur' }\n"
         "Define Pass 'HorizontalBlur' Using Canvas 'Blur1' { 'Blur' }\n"
         "Define Pass 'VerticalBlur2' Using Canvas 'Blur2' { 'Blur' }\n";
    s += bBlur3 ? "Define Pass 'HorizontalBlur2' Using Canvas 'Blur3' { 'Blur' }\n"
                : "Define Pass 'HorizontalBlur2' Using Canvas 'Blur1' { 'Blur' }\n";
    s += ""
         "Define Pass 'PostProcess' Using Canvas None { 'CombineLayers' 'Gui1' }\n";
    return s;
}

IXCamera* NewCamera()
{
    IXCamera* p = nullptr;
    if (IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_XCamera))
        pUnknown->QueryInterface(IID_IXCamera, reinterpret_cast<void**>(&p));
    return p;
}

XPsShape* Shape(IXResourceInstance* pInstance)
{
    auto* pCustom = dynamic_cast<XCustomInstance*>(pInstance);
    XGroup* pRoot = pCustom ? pCustom->GetRootNode() : nullptr;
    return pRoot && pRoot->GetChildCount() == 1 ? QorDynamicCast<XPsShape>(pRoot->GetChild(0)) : nullptr;
}

XPsShaderInstance* Shader(XPsShape* pShape)
{
    return pShape ? QorDynamicCast<XPsShaderInstance>(pShape->m_pShader.Get()) : nullptr;
}

std::string Canvas(XPsShaderInstance* pShader, uint32_t i)
{
    auto* p = pShader ? QorDynamicCast<XPsProxyTexture>(pShader->GetTexture(i)) : nullptr;
    return p ? std::string(p->m_strPsParameterName) + "<-" + static_cast<const char*>(p->m_strRenderCanvasBufferName)
             : std::string("?");
}

class EffectsHelperTest : public ::testing::Test
{
protected:
    void Start(bool bBlur3)
    {
        const std::string script = ScriptText(bBlur3);
        if (!m_Render.Start(128, 64, script.c_str()))
            GTEST_SKIP() << "no GL context";
        const std::vector<HeadlessRender::Named> callbacks = {
            {"CreateAdvectGeometry", &Fluid::OnCreateAdvectGeometry},
            {"CreateSoftenVelocityGeometry", &Fluid::OnCreateSoftenVelocityGeometry},
            {"CreateRenderPressureGeometry", &Fluid::OnCreateRenderPressureGeometry},
            {"CreateSoftenPressureGeometry", &Fluid::OnCreateSoftenPressureGeometry},
            {"CreateRenderVelocityGeometry", &Fluid::OnCreateRenderVelocityGeometry},
            {"CreateSmokeGeometry", &SmokeEffect::OnCreateSmokeGeometry},
            {"CreateBlurGeometry", &SmokeEffect::OnCreateBlurGeometry},
            {"CreateBlitGeometry", &SmokeEffect::OnCreateBlitGeometry},
            {"CreatePostProcessGeometry", &SmokeEffect::OnCreatePostProcessGeometry}};
        m_Render.LoadCustom(callbacks, "FluidAdvect", "Fluid.Advect", -1, 0);
        const char* const apszResources[] = {"Fluid.SoftenVelocity", "Fluid.RenderPressure", "Fluid.SoftenPressure",
                                             "Fluid.RenderVelocity", "SmokeProcessing", "Blur", "Blit", "Combine"};
        for (int32_t i = 0; i < 8; ++i)
            m_Render.LoadBundle(apszResources[i], apszResources[i], -1, i + 1);
        SceneScript* pScript = m_Render.Script();
        for (const char* psz : {"Main:GuiBackground", "Main:Landscape", "PostProcess:Gui1", "MainBack2:Weapons",
                                "MainBack:Accessories", "PostProcess:CombineLayers",
                                "RenderSmokeInput:ForegroundParticles"})
        {
            IXCamera* pCamera = NewCamera();
            pScript->FindLayer(psz)->SetCamera(pCamera);
            pCamera->Release();
        }
        pScript->FindLayer("Main:GuiBackground")->GetCamera()->SetPosition(5.0f, 6.0f, 500.0f);
        pScript->FindPass("InitialFluidClear")->SetEnabled(false);
        pScript->FindPass("InitialSmokeClear")->SetEnabled(false);
        m_pHelper = static_cast<EffectsHelper*>(EffectsHelper::QorCreate());
        m_pHelper->AddRef();
    }
    // One frame of the pipeline: the script's surfaces exist after it.
    void Frame() { m_Render.Renderer()->Render(33); }
    void TearDown() override
    {
        if (m_pHelper)
        {
            m_pHelper->GetSmoke().SetFrontEnd(false);
            m_pHelper->Release();
        }
        m_Render.Stop();
        g_bObstructionMapDirty = false;
    }
    SceneScript* Script() { return m_Render.Script(); }

    AssertCatcher m_Asserts; // the test's bundles have no theme bitmaps
    HeadlessRender m_Render;
    EffectsHelper* m_pHelper = nullptr;
};

TEST_F(EffectsHelperTest, TheFluidsQuadsStatesCameraAndTexture)
{
    Start(true);
    Fluid& rFluid = m_pHelper->GetFluid();
    struct Expected
    {
        const char* pszShape;
        const char* pszProgram;
        bool bSettings;
        float afSettings[4];
        std::vector<std::string> textures;
    };
    const Expected expected[7] = {
        {"Advect", "Root.SmokeFluid.RenderAdvect.Frag", true, {0.02f, 0.999f, 0, 1},
         {"fluidmap<-Velocity1Col", "pushmap<-VEC"}},
        {"SoftenVelocity", "Root.SmokeFluid.SoftenVelocity.Frag", true, {3, 0, 0, 0}, {"velocitymap<-Velocity2Col"}},
        {"SoftenVelocity", "Root.SmokeFluid.SoftenVelocity.Frag", true, {3, 0, 0, 0}, {"velocitymap<-Velocity1Col"}},
        {"CalculateDivergence", "Root.SmokeFluid.RenderPressure.Frag", true, {0.5f, 1.5f, 0, 0},
         {"fluidmap<-Velocity2Col", "pressureinput<-PRC"}},
        {"SoftenPressure", "Root.SmokeFluid.SoftenPressure.Frag", false, {}, {"pressuremap<-Pressure2Col",
                                                                              "divergencemap<-DivergenceCol"}},
        {"SoftenPressure", "Root.SmokeFluid.SoftenPressure.Frag", false, {}, {"pressuremap<-Pressure1Col",
                                                                              "divergencemap<-DivergenceCol"}},
        {"RenderVelocityPush", "Root.SmokeFluid.RenderVelocityPush.Frag", true, {0.1f, 1, 0, 0},
         {"pressuremap<-Pressure2Col", "fluidmap<-Velocity2Col", "obstaclemap<-ObstructionMap"}}};
    XPsShaderInstance* pFirst = nullptr;
    for (int32_t i = 0; i < Fluid::kInstanceCount; ++i)
    {
        SCOPED_TRACE(i);
        XPsShape* pShape = Shape(rFluid.GetFluidInstance(i));
        XPsShaderInstance* pShader = Shader(pShape);
        ASSERT_NE(pShader, nullptr);
        EXPECT_EQ(std::string(pShape->m_strName), expected[i].pszShape);
        EXPECT_NE(QorDynamicCast<XFullScreenQuad>(pShape->m_pGeometry.Get()), nullptr);
        ASSERT_EQ(pShader->GetPrototype()->GetProgramCount(), 1u);
        auto* pProg = QorDynamicCast<XPsProgReference>(pShader->GetPrototype()->GetProgram(0));
        ASSERT_NE(pProg, nullptr);
        EXPECT_EQ(std::string(pProg->m_strName), expected[i].pszProgram);
        XUniformInstance* pSettings = pShader->FindParameter("settings");
        ASSERT_EQ(pSettings != nullptr, expected[i].bSettings);
        if (pSettings)
        {
            const XVector4f v = static_cast<XUniformVector4f*>(pSettings->GetContents())->m_Value;
            EXPECT_EQ(v.x, expected[i].afSettings[0]);
            EXPECT_EQ(v.y, expected[i].afSettings[1]);
            EXPECT_EQ(v.w, expected[i].afSettings[3]);
        }
        std::vector<std::string> textures;
        for (uint32_t t = 0; t < pShader->GetTextureCount(); ++t)
            textures.push_back(Canvas(pShader, t));
        EXPECT_EQ(textures, expected[i].textures);
        // Five shared states: cull, depth test, depth write, alpha test, blend.
        ASSERT_EQ(pShader->GetAttributeCount(), 5u);
        EXPECT_NE(QorDynamicCast<XCullFace>(pShader->GetAttribute(0)), nullptr);
        EXPECT_NE(QorDynamicCast<XBlendModeGL>(pShader->GetAttribute(4)), nullptr);
        if (!pFirst)
            pFirst = pShader;
        for (uint32_t a = 0; a < 5; ++a)
            EXPECT_EQ(pShader->GetAttribute(a), pFirst->GetAttribute(a)) << "shared state " << a;
    }
    // One camera on the eight fluid layers; the clearing pass enabled.
    IXCamera* pCamera = Script()->FindLayer("Fluid1:Advect")->GetCamera();
    ASSERT_NE(pCamera, nullptr);
    for (const char* psz : Fluid::kCameraLayers)
        EXPECT_EQ(Script()->FindLayer(psz)->GetCamera(), pCamera) << psz;
    EXPECT_TRUE(Script()->FindPass("InitialFluidClear")->IsEnabled());
    // The obstruction texture: made once, overwritten by each upload.
    EXPECT_EQ(rFluid.GetTexturesCreated(), 1u);
    XOglContext* pContext = m_Render.Renderer()->GetOglContext();
    XTextureMap* pTexture = pContext->FindCanvasTexture(Fluid::kTextureName);
    ASSERT_NE(pTexture, nullptr);
    XImage* pImage = QorDynamicCast<XImage>(pTexture->m_pTexture.Get());
    EXPECT_EQ(pImage->m_uWidth, 256);
    EXPECT_EQ(pImage->m_uHeight, 128);
    rFluid.UploadObstructionMap();
    rFluid.SetupPasses();
    EXPECT_EQ(rFluid.GetTexturesCreated(), 1u);
    EXPECT_EQ(pContext->FindCanvasTexture(Fluid::kTextureName), pTexture);
    uint32_t uBytes = 0;
    const uint8_t* pData = QorMFGetData<uint8_t>(pImage, &XImage::m_Data, &uBytes);
    ASSERT_EQ(uBytes, Fluid::kMapBytes);
    EXPECT_EQ(std::memcmp(pData, Fluid::GetObstructionBuffer(), uBytes), 0);
    // A new camera each set-up.
    EXPECT_NE(Script()->FindLayer("Fluid1:Advect")->GetCamera(), pCamera);
}

TEST_F(EffectsHelperTest, TheSmokeCanvasesSwapFrameByFrame)
{
    Start(true);
    SmokeEffect& rSmoke = m_pHelper->GetSmoke();
    ScenePass* pPass = Script()->FindPass("SmokeProcessing");
    const int32_t nSmoke1 = Script()->FindCanvasIndex("Smoke1");
    const int32_t nSmoke2 = Script()->FindCanvasIndex("Smoke2");
    ASSERT_GE(nSmoke1, 0);
    EXPECT_EQ(pPass->GetCanvasIndex(), nSmoke1);
    EXPECT_TRUE(Script()->FindPass("InitialSmokeClear")->IsEnabled());
    ASSERT_NE(rSmoke.GetSmokeShader(), nullptr);
    ASSERT_NE(rSmoke.GetCombinationShader(), nullptr);
    EXPECT_EQ(Canvas(rSmoke.GetCombinationShader(), 1), "Water<-Water3Col");
    Frame();
    rSmoke.Update(false);
    EXPECT_EQ(pPass->GetCanvasIndex(), nSmoke1);
    EXPECT_EQ(Canvas(rSmoke.GetSmokeShader(), 0), "PrevTxtr<-Smoke2Col");
    EXPECT_EQ(Canvas(rSmoke.GetCombinationShader(), 0), "Txtr<-Smoke1Col");
    rSmoke.Update(false);
    EXPECT_EQ(pPass->GetCanvasIndex(), nSmoke2);
    EXPECT_EQ(Canvas(rSmoke.GetSmokeShader(), 0), "PrevTxtr<-Smoke1Col");
    EXPECT_EQ(Canvas(rSmoke.GetCombinationShader(), 0), "Txtr<-Smoke2Col");
    // The size change was applied: the blur parameters from the sizes.
    EXPECT_FALSE(rSmoke.IsSizeChangePending());
    const float* pVertical = rSmoke.GetPassParameters(SmokeEffect::kVerticalBlur);
    EXPECT_FLOAT_EQ(pVertical[1], 1.2f / 32.0f);
    EXPECT_EQ(pVertical[2], 64.0f);
    const float* pHorizontal2 = rSmoke.GetPassParameters(SmokeEffect::kHorizontalBlur2);
    EXPECT_FLOAT_EQ(pHorizontal2[0], 2.4f / 64.0f);
    EXPECT_EQ(pHorizontal2[2], 32.0f);
    EXPECT_EQ(pHorizontal2[3], 16.0f);
}

TEST_F(EffectsHelperTest, AMissingBlurTextureKeepsTheSizeChangePending)
{
    Start(false);
    SmokeEffect& rSmoke = m_pHelper->GetSmoke();
    EXPECT_TRUE(rSmoke.IsSizeChangePending());
    for (int32_t i = 0; i < 3; ++i)
    {
        Frame();
        rSmoke.Update(true);
        EXPECT_TRUE(rSmoke.IsSizeChangePending());
    }
    EXPECT_EQ(rSmoke.GetUniform(SmokeEffect::kScreenRes)->m_Value.x, 128.0f);
    EXPECT_EQ(rSmoke.GetPassParameters(SmokeEffect::kVerticalBlur)[1], 0.0f) << "not applied";
}

TEST_F(EffectsHelperTest, FrontEndLayerCamerasAndBack)
{
    Start(true);
    SmokeEffect& rSmoke = m_pHelper->GetSmoke();
    IXCamera* pGui = Script()->FindLayer("Main:GuiBackground")->GetCamera();
    IXCamera* apOld[3];
    for (int32_t i = 0; i < 3; ++i)
        apOld[i] = Script()->FindLayer(SmokeEffect::GetLayerRowName(i))->GetCamera();
    EXPECT_EQ(apOld[2], Script()->FindLayer("Main:Landscape")->GetCamera()) << "the combination's match camera";
    rSmoke.SetFrontEnd(true);
    EXPECT_EQ(Script()->FindLayer("MainBack2:Weapons")->GetCamera(), pGui);
    EXPECT_EQ(Script()->FindLayer("MainBack:Accessories")->GetCamera(), pGui);
    IXCamera* pPulled = Script()->FindLayer("PostProcess:CombineLayers")->GetCamera();
    ASSERT_NE(pPulled, pGui);
    EXPECT_EQ(pPulled->GetPosition().x, 5.0f);
    EXPECT_EQ(pPulled->GetPosition().z, 500.0f - 475.0f);
    // A second front-end set-up keeps the first saved cameras.
    rSmoke.SetupLayers(true);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(SmokeEffect::GetSavedCamera(i), apOld[i]);
    EXPECT_EQ(Script()->FindLayer("PostProcess:CombineLayers")->GetCamera(), pPulled);
    // The smoke input draws in the area's coordinates.
    const XCameraFrustum input = Script()->FindLayer("RenderSmokeInput:ForegroundParticles")->GetCamera()->GetFrustum();
    EXPECT_EQ(input.fRight, 484.0f);
    EXPECT_EQ(input.bOrthographic, 1);
    rSmoke.SetFrontEnd(false);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Script()->FindLayer(SmokeEffect::GetLayerRowName(i))->GetCamera(), apOld[i]);
        EXPECT_EQ(SmokeEffect::GetSavedCamera(i), nullptr);
    }
}

TEST_F(EffectsHelperTest, TheFrameBuildsTheMapOnlyWhileTimeRunsOverALandscape)
{
    Start(true);
    Fluid& rFluid = m_pHelper->GetFluid();
    SmokeEffect& rSmoke = m_pHelper->GetSmoke();
    IXCamera* pCamera = NewCamera();
    pCamera->SetPosition(0.0f, 0.0f, 240.0f);
    // No 3-D landscape (the front end): never built, the request stays.
    g_bObstructionMapDirty = true;
    m_pHelper->UpdateFrame(pCamera, false, false);
    EXPECT_TRUE(g_bObstructionMapDirty);
    // Paused: the map does not advance and the smoke stands still, but the
    // uniforms follow the camera.
    Frame();
    rSmoke.Update(false); // the pending size change applied
    ASSERT_FALSE(rSmoke.IsSizeChangePending());
    const int32_t nPing = SmokeEffect::GetPingPong();
    pCamera->SetPosition(3.0f, 0.0f, 460.0f);
    m_pHelper->UpdateFrame(pCamera, true, true);
    EXPECT_TRUE(g_bObstructionMapDirty);
    EXPECT_EQ(SmokeEffect::GetPingPong(), nPing);
    EXPECT_EQ(rSmoke.GetUniform(SmokeEffect::kCamPos)->m_Value.x, 3.0f);
    EXPECT_FLOAT_EQ(rSmoke.GetUniform(SmokeEffect::kFrontRearDepth)->m_Value.x, 0.8f);
    // Running over a landscape: the request is taken (no gameplay
    // landscape in this program, so nothing is built).
    m_pHelper->UpdateFrame(pCamera, false, true);
    EXPECT_FALSE(g_bObstructionMapDirty);
    EXPECT_EQ(SmokeEffect::GetPingPong(), 1 - nPing);
    EXPECT_EQ(rFluid.GetObstructionColumn(), 0);
    EXPECT_EQ(m_pHelper->GraphicalUpdate(0), 0);
    pCamera->Release();
}
// The fluid's settings in texels follow its grid: where the light effects
// draw it at half the smoke's side, the input's push and the speed under
// which the flow stops halve, the push away from the ground quarters and
// the smoke step carries twice as far a texel of velocity, so the flow
// covers as much of the world a frame as on the full grid. The frame
// finds the scale in the script and follows a reload back to full size.
TEST_F(EffectsHelperTest, TheFluidsSettingsFollowItsGrid)
{
    Start(true);
    Fluid& rFluid = m_pHelper->GetFluid();
    SmokeEffect& rSmoke = m_pHelper->GetSmoke();
    const auto settings = [&rFluid](int32_t nInstance) {
        XPsShaderInstance* pShader = Shader(Shape(rFluid.GetFluidInstance(nInstance)));
        XUniformInstance* pSettings = pShader ? pShader->FindParameter("settings") : nullptr;
        return pSettings ? static_cast<XUniformVector4f*>(pSettings->GetContents())->m_Value
                         : XVector4f{-1, -1, -1, -1};
    };
    const struct
    {
        bool bLight;
        float fScale;
        XVector4f advect, push;
        float fCarry;
    } cases[] = {{true, 0.5f, {0.01f, 0.999f, 0, 0.5f}, {0.025f, 1, 0, 0}, 2.0f},
                 {false, 1.0f, {0.02f, 0.999f, 0, 1}, {0.1f, 1, 0, 0}, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bLight);
        // A reload of the script (the effects detail changed) makes its
        // surfaces anew at the script's sizes.
        SceneScript* pScript = new SceneScript(128, 64);
        pScript->AddRef();
        ASSERT_EQ(pScript->Parse(ScriptText(true).c_str()), S_OK);
        SceneScriptMan::ScaleSceneLayers(pScript, c.bLight);
        EXPECT_FLOAT_EQ(Fluid::GridScale(pScript), c.fScale);
        m_Render.Renderer()->SetSceneScript(pScript);
        pScript->Release();
        m_pHelper->UpdateFrame(nullptr, false, false);
        EXPECT_FLOAT_EQ(rFluid.GetGridScale(), c.fScale);
        const XVector4f advect = settings(0), push = settings(6);
        EXPECT_FLOAT_EQ(advect.x, c.advect.x);
        EXPECT_FLOAT_EQ(advect.y, c.advect.y);
        EXPECT_FLOAT_EQ(advect.w, c.advect.w);
        EXPECT_FLOAT_EQ(push.x, c.push.x);
        EXPECT_FLOAT_EQ(push.y, c.push.y);
        EXPECT_FLOAT_EQ(rSmoke.GetCarryPerFluidTexel(), c.fCarry);
        // The settings of the other quads are not in texels a frame.
        EXPECT_FLOAT_EQ(settings(1).x, 3.0f);
        EXPECT_FLOAT_EQ(settings(3).x, 0.5f);
        EXPECT_FLOAT_EQ(settings(3).y, 1.5f);
    }
}
// The light effects' combination never reads the heavy blur, so its two
// passes draw nothing there; the full effects draw them again, and the
// light blur before them draws in both. Without a game (the full effects)
// the frame leaves them drawn.
TEST_F(EffectsHelperTest, TheHeavyBlurDrawsOnlyForTheFullEffects)
{
    Start(true);
    SceneScript* pScript = Script();
    const auto enabled = [pScript](const char* pszLayer) { return pScript->FindLayer(pszLayer)->IsEnabled(); };
    for (const bool bShow : {false, true, false})
    {
        SCOPED_TRACE(bShow);
        EffectsHelper::ShowHeavyBlur(pScript, bShow);
        EXPECT_EQ(enabled("VerticalBlur2:Blur"), bShow);
        EXPECT_EQ(enabled("HorizontalBlur2:Blur"), bShow);
        EXPECT_TRUE(enabled("VerticalBlur:Blur"));
        EXPECT_TRUE(enabled("HorizontalBlur:Blur"));
    }
    m_pHelper->UpdateFrame(nullptr, false, false);
    EXPECT_TRUE(enabled("VerticalBlur2:Blur"));
    EXPECT_TRUE(enabled("HorizontalBlur2:Blur"));
    EffectsHelper::ShowHeavyBlur(nullptr, false); // no script: nothing to do
}
// No program the game draws with reads the foreground's shadow map, and
// the light effects' background does without its own: with the light
// effects neither shadow pass draws its casters (the whole land and every
// grub, again), with the full effects both do, and the frame's other
// layers stay as they were. Without a game (the full effects) the frame
// draws them.
TEST_F(EffectsHelperTest, TheShadowsDrawOnlyForTheFullEffects)
{
    Start(true);
    SceneScript* pScript = new SceneScript(128, 64);
    pScript->AddRef();
    ASSERT_EQ(pScript->Parse((ScriptText(true) + "Define Pass 'ForegroundShadow' Using Canvas None { 'Shadow' }\n"
                                                 "Define Pass 'BackgroundShadow' Using Canvas None { 'Shadow' }\n")
                                 .c_str()),
              S_OK);
    m_Render.Renderer()->SetSceneScript(pScript);
    pScript->Release();
    const auto enabled = [pScript](const char* pszLayer) { return pScript->FindLayer(pszLayer)->IsEnabled(); };
    for (const bool bShow : {false, true, false})
    {
        SCOPED_TRACE(bShow);
        EffectsHelper::ShowShadows(pScript, bShow);
        EXPECT_EQ(enabled("ForegroundShadow:Shadow"), bShow);
        EXPECT_EQ(enabled("BackgroundShadow:Shadow"), bShow);
        for (const char* pszLayer : {"Main:Landscape", "MainBack:Background", "PostProcess:Gui1"})
            EXPECT_TRUE(enabled(pszLayer)) << pszLayer;
    }
    m_pHelper->UpdateFrame(nullptr, false, false);
    EXPECT_TRUE(enabled("ForegroundShadow:Shadow"));
    EXPECT_TRUE(enabled("BackgroundShadow:Shadow"));
    EffectsHelper::ShowShadows(nullptr, false); // no script: nothing to do
}
} // namespace effects_helper_test
