// The screen effects on the headless GL (SDL's offscreen window over Mesa;
// skipped without a context or a generated data root), with the generated
// scene script, shader library and bundles: every "Root.SmokeFluid.*"
// program translates, compiles and links in the pairs the renderer draws
// them in; whole frames of the pipeline (fluid, smoke, blurs, combination,
// anti-aliasing, fade) give a picture that is the scene under the smoke;
// a display reset in the middle of a run keeps drawing; the fluid's
// pressure passes take most of a divergent flow's divergence away; and the
// fluid's solver rests while no smoke can show.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/RenderTestSupport.h"
#include "grubs/Landscape3D/DofSettings.h"
#include "grubs/Landscape3D/Fluid.h"
#include "grubs/Landscape3D/SmokeEffect.h"
#include "grubs/World/AntiAliasing.h"
#include "grubs/World/EffectsHelper.h"
#include "grubs/World/FadeGeometry.h"
#include "grubs/World/OglGameRenderEventHandler.h"
#include "grubs/World/SceneScriptMan.h"
#include "grubs/framework/GameApp.h"
#include "landscape/BaseLandscape.h"
#include "landscape/SpanArray.h"
#include "platform/gl/XGlFunctions.h"
#include "platform/shader/IXShaderRuntime.h"
#include "platform/shader/XShaderGl.h"
#include "qorhelp/IXCamera.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "support/AssertCatcher.h"
#include "support/FileBytes.h"
#include "support/TestPaths.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/XCustomResource.h"
#include "xrm/XGraphBasedInstance.h"
#include "xs/XS_Core.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsShaders.h"
#include "xsogl/XOglContext.h"

namespace effects_pipeline_test
{
constexpr uint32_t kW = 256;
constexpr uint32_t kH = 128;
// The fluid's canvases are a quarter of the screen each way.
constexpr uint32_t kFluidW = kW / 4;
constexpr uint32_t kFluidH = kH / 4;

using TestFiles::ReadFile;

void NoFunction(XActionBase*, XSceneFunc*) {}
// What the game's "DisableActivePass" does: the pass runs this frame only.
void DisablePass(XActionBase*, XSceneFunc*)
{
    if (ScenePass* pPass = QorGetRenderManager() ? QorGetRenderManager()->GetCurrentPass() : nullptr)
        pPass->SetEnabled(false);
}

IXCamera* NewCamera()
{
    IXCamera* p = nullptr;
    if (IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_XCamera))
        pUnknown->QueryInterface(IID_IXCamera, reinterpret_cast<void**>(&p));
    return p;
}

GLuint TextureOf(XOglContext* pContext, const char* pszName, uint32_t* puWidth, uint32_t* puHeight)
{
    XTextureMap* pMap = pContext ? pContext->FindCanvasTexture(pszName) : nullptr;
    XImage* pImage = pMap ? QorCast<XImage>(pMap->m_pTexture.Get()) : nullptr;
    if (!pImage || !pMap->m_uApiHandle)
        return 0;
    *puWidth = pImage->m_uWidth;
    *puHeight = pImage->m_uHeight;
    return pMap->m_uApiHandle;
}

// A surface's texels read back from GL as floats (red, green, blue, alpha).
std::vector<float> ReadTexels(XOglContext* pContext, const char* pszName)
{
    uint32_t uW = 0, uH = 0;
    const GLuint uTexture = TextureOf(pContext, pszName, &uW, &uH);
    if (!uTexture)
        return {};
    std::vector<float> texels(static_cast<size_t>(uW) * uH * 4);
    g_Gl.BindTexture(GL_TEXTURE_2D, uTexture);
    g_Gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    g_Gl.BindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

// The divergence of a velocity field (red, green) by central differences,
// as the fluid computes it; summed in magnitude over the texels two or more
// away from the border.
// The smoke's programs in the generated library, vertex programs marked.
const std::pair<const char*, bool> c_aPrograms[] = {
    {"Root.SmokeFluid.TransformSmoke.Vert", true},
    {"Root.SmokeFluid.RenderAdvect.Frag", false},
    {"Root.SmokeFluid.SoftenVelocity.Frag", false},
    {"Root.SmokeFluid.RenderPressure.Frag", false},
    {"Root.SmokeFluid.SoftenPressure.Frag", false},
    {"Root.SmokeFluid.RenderVelocityPush.Frag", false},
    {"Root.SmokeFluid.RenderSmoke.Frag", false},
    {"Root.SmokeFluid.RenderBlitScreen.Frag", false},
    {"Root.SmokeFluid.RenderBlitScreenWithDepth.Frag", false},
    {"Root.SmokeFluid.RenderBlurScreen.Frag", false},
    {"Root.SmokeFluid.RenderCopyScreen.Frag", false},
    {"Root.SmokeFluid.TransformFinalPass.Vert", true},
    {"Root.SmokeFluid.RenderFinalPass.Frag", false},
    {"Root.SmokeFluid.RenderFinalPassLean.Frag", false},
    {"Root.SmokeFluid.RenderFinalPassLeanDry.Frag", false},
};

double Divergence(const std::vector<float>& v)
{
    auto at = [&](uint32_t x, uint32_t y, uint32_t c) { return v[(static_cast<size_t>(y) * kFluidW + x) * 4 + c]; };
    double dSum = 0.0;
    for (uint32_t y = 2; y + 2 < kFluidH; ++y)
        for (uint32_t x = 2; x + 2 < kFluidW; ++x)
            dSum += std::fabs(0.5 * ((at(x + 1, y, 0) - at(x - 1, y, 0)) + (at(x, y + 1, 1) - at(x, y - 1, 1))));
    return dSum;
}

class EffectsPipelineTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_strRoot = QOR_DATA_ROOT;
        if (m_strRoot.empty() || !std::filesystem::is_directory(m_strRoot))
            GTEST_SKIP() << "this build generates no data root";
        if (!m_Render.Start(kW, kH))
            GTEST_SKIP() << "no GL context";
        m_bStarted = true;
        m_pRenderer = m_Render.Renderer();
        ASSERT_TRUE(InstallScript());

        // The generated callback table (the fluid's and the smoke's
        // callbacks registered, the others doing nothing), programs and
        // the bundles with the custom resources and the bitmaps.
        IXGraphicalResourceManager* pManager = m_Render.Manager();
        const std::string strBundles = m_strRoot + "/DataPC/Bundles/";
        const std::string tables = ReadFile(strBundles + "BundleStrings.qor");
        ASSERT_EQ(pManager->LoadStringTablesFrom("tables", tables.data(), static_cast<uint32_t>(tables.size())), S_OK);
        const std::pair<const char*, HRESULT (*)(XCustomInstance*)> effects[] = {
            {"CreateAdvectGeometry", &Fluid::OnCreateAdvectGeometry},
            {"CreateSoftenVelocityGeometry", &Fluid::OnCreateSoftenVelocityGeometry},
            {"CreateRenderPressureGeometry", &Fluid::OnCreateRenderPressureGeometry},
            {"CreateSoftenPressureGeometry", &Fluid::OnCreateSoftenPressureGeometry},
            {"CreateRenderVelocityGeometry", &Fluid::OnCreateRenderVelocityGeometry},
            {"CreateSmokeGeometry", &SmokeEffect::OnCreateSmokeGeometry},
            {"CreateBlurGeometry", &SmokeEffect::OnCreateBlurGeometry},
            {"CreateBlitGeometry", &SmokeEffect::OnCreateBlitGeometry},
            {"CreatePostProcessGeometry", &SmokeEffect::OnCreatePostProcessGeometry},
            {"CreateAntiAliasGeometry", &AntiAliasing::OnCreateGeometry},
            {"CreateFadeGeometry", &FadeGeometry::OnCreateFadeGeometry}};
        for (const char* pszName : GameApp::kResourceCallbackNames)
        {
            XGrmFunction pfn = kGrmNoCallback;
            for (const auto& entry : effects)
                if (std::string(entry.first) == pszName)
                    pfn = entry.second;
            EXPECT_EQ(pManager->SetCallbackFunction(pszName, pfn), S_OK) << pszName;
        }
        ASSERT_EQ(pManager->LoadShaderLibrary((strBundles + "ShaderProgLibrary.qor").c_str()), S_OK);
        for (const char* pszBundle : {"core", "Gui", "MeadowLandscape"})
        {
            const std::string bundle = ReadFile(strBundles + pszBundle + ".bdl");
            ASSERT_EQ(pManager->LoadBundleFrom(pszBundle, bundle.data(), static_cast<uint32_t>(bundle.size())), S_OK)
                << pszBundle;
        }
    }

    // The generated scene script parsed and installed, as the scene script
    // service does at start-up and after a display reset.
    bool InstallScript()
    {
        SceneScript* pScript = new SceneScript(static_cast<int16_t>(kW), static_cast<int16_t>(kH));
        pScript->AddRef();
        pScript->RegisterFunction(&DisablePass, "DisableActivePass");
        for (const char* pszName : {"ClearZ", "UpdateLandscape", "DisableAlphaWrite", "EnableAlphaWrite"})
            pScript->RegisterFunction(&NoFunction, pszName);
        const bool bDone = pScript->Parse(ReadFile(m_strRoot + "/commondata/Scripts/SceneScript.xss").c_str()) == S_OK &&
                           m_pRenderer->SetSceneScript(pScript) == S_OK;
        if (m_pScript)
            m_pScript->Release();
        m_pScript = pScript;
        return bDone;
    }
    // The layer cameras the application hands out: the match camera on the
    // landscape, cameras of their own on the others the smoke reads.
    void BindCameras()
    {
        m_pRenderer->SetLayerCamera("Main:Landscape", m_pCamera);
        for (const char* pszLayer : {"PostProcess:Gui1", "Main:GuiBackground", "MainBack2:Weapons",
                                     "MainBack:Accessories", "RenderSmokeInput:ForegroundParticles"})
        {
            IXCamera* pCamera = NewCamera();
            m_pRenderer->SetLayerCamera(pszLayer, pCamera);
            pCamera->Release();
        }
    }

    void TearDown() override
    {
        if (m_pFeed)
            m_pFeed->Release();
        // A frame of the helper says whether the smoke can show; the next
        // test starts where a new run does.
        SmokeEffect::ShowSmoke(true);
        if (m_pHelper)
        {
            m_pHelper->GetSmoke().SetFrontEnd(false);
            m_pHelper->Release();
        }
        g_bObstructionMapDirty = false;
        if (m_bStarted)
        {
            if (IXGraphicalResourceManager* pManager = m_Render.Manager())
                for (const char* pszBundle : {"core", "Gui", "MeadowLandscape"})
                    pManager->UnloadBundle(pszBundle);
            m_Render.Stop();
        }
        if (m_pCamera)
            m_pCamera->Release();
        if (m_pScript)
            m_pScript->Release();
    }

    // The match camera looking square at the landscape's middle, the other
    // layers the smoke effect reads cameras from given their own; one frame
    // makes the script's surfaces; then the screen effects service, in the
    // match preset over an obstruction map open everywhere.
    void StartEffects()
    {
        // The depth of field's settings as a new run has them (grading
        // nothing): a theme loaded by an earlier test of the process may
        // have set them.
        DofSettings::Reset();
        m_pCamera = NewCamera();
        ASSERT_NE(m_pCamera, nullptr);
        m_pCamera->SetFrustum(XCameraFrustum{-600.0f, 600.0f, -300.0f, 300.0f, 1.0f, 2000.0f, 1});
        m_pCamera->SetPosition(384.0f, 256.0f, -600.0f);
        m_pCamera->SetTarget(384.0f, 256.0f, 0.0f);
        m_pCamera->SetUp(0.0f, 1.0f, 0.0f);
        BindCameras();
        ASSERT_EQ(m_pRenderer->Render(33), S_OK);
        {
            AssertCatcher catcher;
            m_pHelper = static_cast<EffectsHelper*>(EffectsHelper::QorCreate());
            m_pHelper->AddRef();
            m_pHelper->GetSmoke().SetFrontEnd(false);
            m_pHelper->GetSmoke().LoadWaveTexture(false);
            EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : std::string());
        }
        for (int32_t i = 0; i < Fluid::kInstanceCount; ++i)
            EXPECT_NE(m_pHelper->GetFluid().GetFluidInstance(i), nullptr) << i;
        for (int32_t i = 0; i < SmokeEffect::kInstanceCount; ++i)
            EXPECT_NE(m_pHelper->GetSmoke().GetEffectInstance(i), nullptr) << i;
        // No landscape columns: every texel open.
        SpanArray spans;
        ObstructionSource source;
        source.pSpans = &spans;
        source.fPixelsPerWorldX = 1.0f;
        source.fPixelsPerWorldY = 1.0f;
        ASSERT_TRUE(g_bObstructionMapDirty);
        for (int32_t i = 0; i < 5; ++i)
            m_pHelper->GetFluid().BuildObstructionMap(&source);
        EXPECT_EQ(Fluid::GetObstructionBuffer()[2], 255);
    }

    void CheckThePressurePasses(bool bFewer);

    // An empty group in the layer, as a particle effect's instance sits
    // there; the layer holds the reference.
    // The smoke's input as the tests give it: the input pass's clear
    // colour, which the smoke's step takes in as it would a particle's, and
    // an (empty) effect in the particles' layer, by which the fluid knows
    // that smoke is fed, as it knows it in a match. A colour of nothing takes
    // the effect away again.
    void FeedSmoke(const float* pfColour)
    {
        m_pScript->FindPass("RenderSmokeInput")->SetClearColour(pfColour);
        SceneLayer* pLayer = m_pScript->FindLayer("RenderSmokeInput:ForegroundParticles");
        if (m_pFeed)
        {
            if (pLayer && pLayer->GetNode())
                GrmRemoveChild(pLayer->GetNode(), m_pFeed);
            m_pFeed->Release();
            m_pFeed = nullptr;
        }
        if (pfColour[0] != 0.0f || pfColour[1] != 0.0f || pfColour[2] != 0.0f || pfColour[3] != 0.0f)
            if ((m_pFeed = AddPuff("RenderSmokeInput:ForegroundParticles")) != nullptr)
                m_pFeed->AddRef();
    }
    XGroup* AddPuff(const char* pszLayer)
    {
        SceneLayer* pLayer = m_pScript->FindLayer(pszLayer);
        XGroup* pGroup = QorCreateHeld<XGroup>();
        if (!pLayer || !pLayer->GetNode() || !pGroup)
            return nullptr;
        pLayer->GetNode()->AddChild(pGroup);
        pGroup->Release();
        return pGroup;
    }
    // The solver's passes and the relaxation steps that are on.
    std::string SolverPassesOn() const
    {
        std::string s;
        for (const char* pszPass : Fluid::kSolverPasses)
            if (ScenePass* pPass = m_pScript->FindPass(pszPass); pPass && pPass->IsEnabled())
                s += std::string(pszPass) + " ";
        int32_t nRelax = 0;
        for (int32_t n = 1; ScenePass* pPass = m_pScript->FindPass(("Relax" + std::to_string(n)).c_str()); ++n)
            nRelax += pPass->IsEnabled();
        return s + "relax " + std::to_string(nRelax);
    }

    std::vector<uint8_t> Screen()
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH * 4);
        g_Gl.ReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // How many pixels of the screen are within 3 of the colour.
    uint32_t CountColour(const float afColour[3])
    {
        const std::vector<uint8_t> pixels = Screen();
        auto near = [](uint8_t u, float f) {
            return std::abs(static_cast<int32_t>(u) - static_cast<int32_t>(f * 255.0f + 0.5f)) <= 3;
        };
        uint32_t uCount = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            uCount += near(pixels[i], afColour[0]) && near(pixels[i + 1], afColour[1]) && near(pixels[i + 2], afColour[2]);
        return uCount;
    }

    void Frame()
    {
        m_pHelper->UpdateFrame(m_pCamera, false, false);
        AssertCatcher catcher;
        ASSERT_EQ(m_pRenderer->Render(33), S_OK);
        EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : std::string());
        EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    std::string m_strRoot;
    HeadlessRender m_Render;
    bool m_bStarted = false;
    XOpenGLRenderManager* m_pRenderer = nullptr;
    XGroup* m_pFeed = nullptr;
    SceneScript* m_pScript = nullptr;
    IXCamera* m_pCamera = nullptr;
    EffectsHelper* m_pHelper = nullptr;
};

TEST_F(EffectsPipelineTest, EverySmokeProgramTranslatesCompilesAndLinks)
{
    IXGraphicalResourceManager* pManager = m_Render.Manager();
    IXShaderRuntime& rt = XShaderRuntime();
    const uint32_t uContext = rt.CreateContext();
    const uint32_t uVertexProfile = rt.GetLatestProfile(kShaderProfileClassVertex);
    const uint32_t uFragmentProfile = rt.GetLatestProfile(kShaderProfileClassFragment);
    std::vector<std::pair<std::string, uint32_t>> handles;
    for (const auto& program : c_aPrograms)
    {
        SCOPED_TRACE(program.first);
        // The text as the game reads it from the library.
        auto* pProg = QorDynamicCast<XPsProg>(pManager->FindShaderProgram(program.first));
        ASSERT_NE(pProg, nullptr);
        EXPECT_EQ(QorDynamicCast<XPsVertProg>(pProg) != nullptr, program.second);
        const uint32_t uProgram = rt.CreateProgram(uContext, pProg->m_strShaderProg,
                                                   program.second ? uVertexProfile : uFragmentProfile,
                                                   program.second ? "vs" : "main", nullptr);
        ASSERT_NE(uProgram, 0u) << rt.GetLastListing(uContext);
        rt.CompileProgram(uProgram);
        ASSERT_TRUE(rt.IsProgramCompiled(uProgram)) << rt.GetLastListing(uContext);
        handles.emplace_back(program.first, uProgram);
    }
    auto handle = [&](const char* pszName) {
        for (const auto& entry : handles)
            if (entry.first == pszName)
                return entry.second;
        return 0u;
    };
    // The full-screen quads draw their fragment program alone; the smoke
    // quad and the combination draw with their vertex programs.
    const std::pair<const char*, const char*> pairs[] = {
        {nullptr, "Root.SmokeFluid.RenderAdvect.Frag"},
        {nullptr, "Root.SmokeFluid.SoftenVelocity.Frag"},
        {nullptr, "Root.SmokeFluid.RenderPressure.Frag"},
        {nullptr, "Root.SmokeFluid.SoftenPressure.Frag"},
        {nullptr, "Root.SmokeFluid.RenderVelocityPush.Frag"},
        {nullptr, "Root.SmokeFluid.RenderBlitScreen.Frag"},
        {nullptr, "Root.SmokeFluid.RenderBlitScreenWithDepth.Frag"},
        {nullptr, "Root.SmokeFluid.RenderBlurScreen.Frag"},
        {nullptr, "Root.SmokeFluid.RenderCopyScreen.Frag"},
        {"Root.SmokeFluid.TransformSmoke.Vert", "Root.SmokeFluid.RenderSmoke.Frag"},
        {"Root.SmokeFluid.TransformSmoke.Vert", "Root.SmokeFluid.RenderBlurScreen.Frag"},
        {"Root.SmokeFluid.TransformSmoke.Vert", "Root.Fade.Frag"},
        {"Root.SmokeFluid.TransformFinalPass.Vert", "Root.SmokeFluid.RenderFinalPass.Frag"},
        {"Root.SmokeFluid.TransformFinalPass.Vert", "Root.SmokeFluid.RenderFinalPassLean.Frag"},
        {"Root.SmokeFluid.TransformFinalPass.Vert", "Root.SmokeFluid.RenderFinalPassLeanDry.Frag"},
    };
    rt.GetError();
    for (const auto& pair : pairs)
    {
        SCOPED_TRACE(pair.second);
        uint32_t uFragment = handle(pair.second);
        if (!uFragment)
        {
            // A library program of another owner the smoke's vertex
            // program is paired with.
            auto* pProg = QorDynamicCast<XPsProg>(pManager->FindShaderProgram(pair.second));
            ASSERT_NE(pProg, nullptr);
            uFragment = rt.CreateProgram(uContext, pProg->m_strShaderProg, uFragmentProfile, "main", nullptr);
            rt.CompileProgram(uFragment);
            ASSERT_TRUE(rt.IsProgramCompiled(uFragment)) << rt.GetLastListing(uContext);
        }
        for (uint32_t u : {pair.first ? handle(pair.first) : 0u, uFragment})
            if (u)
                rt.LoadProgram(u);
        if (pair.first)
        {
            rt.EnableProfile(uVertexProfile);
            rt.BindProgram(handle(pair.first));
        }
        rt.EnableProfile(uFragmentProfile);
        rt.BindProgram(uFragment);
        EXPECT_NE(XShaderGl::Instance().GetCurrentGlProgram(), 0u) << rt.GetLastListing(uContext);
        EXPECT_EQ(rt.GetError(), static_cast<uint32_t>(kShaderNoError)) << rt.GetLastListing(uContext);
        rt.DisableProfile(uFragmentProfile);
        rt.DisableProfile(uVertexProfile);
    }
    rt.DestroyContext(uContext);
}

TEST_F(EffectsPipelineTest, AFrameOfThePipelineShowsTheSceneUnderTheSmoke)
{
    StartEffects();
    // The scene: the background pass's clear colour over the off-screen
    // picture; the smoke: the particle input's clear colour, a white haze.
    const float afScene[4] = {0.2f, 0.4f, 0.8f, 1.0f};
    const float afSmoke[4] = {1.0f, 1.0f, 1.0f, 0.25f};
    m_pScript->FindPass("MainBack")->SetClearColour(afScene);
    Frame();
    // Without smoke the combination shows the scene as it is (the default
    // settings grade nothing), all over the screen.
    EXPECT_EQ(CountColour(afScene), kW * kH);
    // The blurs carry the scene on.
    for (const char* pszName : {"BlurCol1", "BlurCol3"})
    {
        const std::vector<float> blur = ReadTexels(m_pRenderer->GetOglContext(), pszName);
        ASSERT_FALSE(blur.empty()) << pszName;
        EXPECT_NEAR(blur[blur.size() / 2 + 2], afScene[2], 0.02f) << pszName;
    }

    // With smoke drawn every frame the haze builds up over the scene,
    // frame by frame, in the canvas the frame wrote.
    FeedSmoke(afSmoke);
    float fLast = afScene[0];
    for (int32_t nFrame = 0; nFrame < 4; ++nFrame)
    {
        SCOPED_TRACE(nFrame);
        Frame();
        const std::vector<uint8_t> pixels = Screen();
        const size_t uMiddle = (static_cast<size_t>(kH / 2) * kW + kW / 2) * 4;
        const float fRed = static_cast<float>(pixels[uMiddle]) / 255.0f;
        EXPECT_GT(fRed, fLast + 0.01f);
        EXPECT_LT(fRed, 1.0f);
        fLast = fRed;
        const char* pszWritten = SmokeEffect::GetPingPong() == 1 ? "Smoke1Col" : "Smoke2Col";
        const std::vector<float> smoke = ReadTexels(m_pRenderer->GetOglContext(), pszWritten);
        ASSERT_FALSE(smoke.empty());
        EXPECT_GT(smoke[smoke.size() / 2 + 3], 0.25f - 0.01f);
    }
}

TEST_F(EffectsPipelineTest, AntiAliasingAndAFadeTakeTheCombinedPicture)
{
    StartEffects();
    const float afScene[4] = {0.2f, 0.4f, 0.8f, 1.0f};
    m_pScript->FindPass("MainBack")->SetClearColour(afScene);
    // Anti-aliasing on: the combination and the GUI go into "AACanvas" and
    // the anti-aliasing pass puts them on the screen; a flat picture passes
    // it unchanged.
    AntiAliasing aa;
    ASSERT_EQ(aa.SetMode(1), 0);
    Frame();
    EXPECT_EQ(CountColour(afScene), kW * kH);
    // A fade half way to black darkens the whole of it.
    FadeGeometry fade;
    ASSERT_TRUE(fade.Create("PostProcess:Fade"));
    const float afHalfBlack[4] = {0.0f, 0.0f, 0.0f, 0.5f};
    fade.SetColour(afHalfBlack);
    fade.SetVisible(true);
    Frame();
    const float afDark[3] = {afScene[0] * 0.5f, afScene[1] * 0.5f, afScene[2] * 0.5f};
    EXPECT_EQ(CountColour(afDark), kW * kH);
    fade.Release();
    FadeGeometry::ReleaseUniform();
}

// The reset's steps as the game has them, but for the two that act on the
// application: the script is parsed anew and the cameras handed out as the
// test does.
class PipelineSteps : public RenderResetSteps
{
public:
    explicit PipelineSteps(EffectsPipelineTest* pTest) : m_pTest(pTest) {}
    void LoadSceneScript() override { m_bParsed = m_pTest->InstallScript(); }
    void RebindLayerCameras() override { m_pTest->BindCameras(); }
    EffectsPipelineTest* m_pTest;
    bool m_bParsed = false;
};

TEST_F(EffectsPipelineTest, ADisplayResetInTheMiddleOfARunKeepsDrawing)
{
    StartEffects();
    PipelineSteps steps(this);
    OglGameRenderEventHandler::SetSteps(&steps);
    auto* pHook = new OglGameRenderEventHandler();
    pHook->AddRef();
    pHook->Register(m_pRenderer);
    const float afScene[4] = {0.6f, 0.3f, 0.1f, 1.0f};
    const float afSmoke[4] = {1.0f, 1.0f, 1.0f, 0.25f};
    m_pScript->FindPass("MainBack")->SetClearColour(afScene);
    FeedSmoke(afSmoke);
    for (int32_t i = 0; i < 3; ++i)
        Frame();
    const float fBefore = static_cast<float>(Screen()[(static_cast<size_t>(kH / 2) * kW + kW / 2) * 4 + 2]) / 255.0f;
    EXPECT_GT(fBefore, afScene[2] + 0.05f);
    ASSERT_EQ(m_pRenderer->SetFullScreen(false), S_OK);
    EXPECT_TRUE(steps.m_bParsed);
    // The surfaces come back, the smoke starts again from "Smoke1" over a
    // cleared canvas, the fluid's camera and clear are set anew; the
    // frames after it draw the scene under the haze again.
    EXPECT_EQ(SmokeEffect::GetPingPong(), 0);
    EXPECT_TRUE(m_pScript->FindPass("InitialFluidClear")->IsEnabled());
    EXPECT_TRUE(m_pScript->FindPass("InitialSmokeClear")->IsEnabled());
    m_pScript->FindPass("MainBack")->SetClearColour(afScene);
    FeedSmoke(afSmoke);
    for (int32_t i = 0; i < 3; ++i)
        Frame();
    const std::vector<uint8_t> pixels = Screen();
    const size_t uMiddle = (static_cast<size_t>(kH / 2) * kW + kW / 2) * 4;
    EXPECT_NEAR(static_cast<float>(pixels[uMiddle + 2]) / 255.0f, fBefore, 0.02f);
    m_pRenderer->RemoveRenderEventHandler(pHook);
    pHook->Release();
    OglGameRenderEventHandler::SetSteps(nullptr);
}

// All the script's relaxation steps, or (bFewer) the three quarters a
// renderer on the processor runs (half of them leave more than half of the
// divergence).
void EffectsPipelineTest::CheckThePressurePasses(bool bFewer)
{
    StartEffects();
    // A puff in the smoke's input: with no smoke to carry the solver rests.
    XGroup* pPuff = AddPuff("RenderSmokeInput:ForegroundParticles");
    ASSERT_NE(pPuff, nullptr);
    const int32_t nSteps = Fluid::LimitPressureSteps(m_pScript, 1 << 30);
    EXPECT_EQ(nSteps, 16);
    if (bFewer)
    {
        EXPECT_EQ(Fluid::LimitPressureSteps(m_pScript, nSteps * 3 / 4), 16);
        EXPECT_TRUE(m_pScript->FindPass("Relax12")->IsEnabled());
        EXPECT_FALSE(m_pScript->FindPass("Relax13")->IsEnabled());
    }
    Frame();
    XOglContext* pContext = m_pRenderer->GetOglContext();
    uint32_t uW = 0, uH = 0;
    const GLuint uVelocity = TextureOf(pContext, "Velocity1Col", &uW, &uH);
    ASSERT_NE(uVelocity, 0u);
    ASSERT_EQ(uW, kFluidW);
    ASSERT_EQ(uH, kFluidH);
    // A source in the middle: a flow straight outwards, fading with the
    // distance, up to about a texel a frame.
    std::vector<float> field(static_cast<size_t>(kFluidW) * kFluidH * 4, 0.0f);
    for (uint32_t y = 0; y < kFluidH; ++y)
        for (uint32_t x = 0; x < kFluidW; ++x)
        {
            const float dx = static_cast<float>(x) - 32.0f, dy = static_cast<float>(y) - 16.0f;
            const float fFall = 0.4f * std::exp(-(dx * dx + dy * dy) / 8.0f);
            field[(static_cast<size_t>(y) * kFluidW + x) * 4 + 0] = dx * fFall;
            field[(static_cast<size_t>(y) * kFluidW + x) * 4 + 1] = dy * fFall;
        }
    g_Gl.BindTexture(GL_TEXTURE_2D, uVelocity);
    // The same storage as the surface's (half floats), filled anew.
    g_Gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F_ARB, static_cast<GLsizei>(kFluidW), static_cast<GLsizei>(kFluidH), 0,
                    GL_RGBA, GL_FLOAT, field.data());
    g_Gl.BindTexture(GL_TEXTURE_2D, 0);
    EXPECT_NEAR(Divergence(ReadTexels(pContext, "Velocity1Col")), Divergence(field), 0.01 * Divergence(field));
    Frame();

    // Before the pressure passes: the divergence the fluid computed, equal
    // to that of the smoothed velocity it computed it from.
    const std::vector<float> divergence = ReadTexels(pContext, "DivergenceCol");
    const std::vector<float> smoothed = ReadTexels(pContext, "Velocity2Col");
    ASSERT_EQ(divergence.size(), field.size());
    double dBefore = 0.0;
    for (uint32_t y = 2; y + 2 < kFluidH; ++y)
        for (uint32_t x = 2; x + 2 < kFluidW; ++x)
            dBefore += std::fabs(divergence[(static_cast<size_t>(y) * kFluidW + x) * 4]);
    EXPECT_NEAR(dBefore, Divergence(smoothed), dBefore * 0.01);
    EXPECT_GT(dBefore, 1.0);
    // After them: the velocity the frame leaves for the next.
    const double dAfter = Divergence(ReadTexels(pContext, "Velocity1Col"));
    EXPECT_LT(dAfter, dBefore * 0.5) << "before " << dBefore << ", after " << dAfter;
    // The flow still runs outwards.
    const std::vector<float> after = ReadTexels(pContext, "Velocity1Col");
    EXPECT_GT(after[(static_cast<size_t>(16) * kFluidW + 35) * 4], 0.0f);
    EXPECT_LT(after[(static_cast<size_t>(16) * kFluidW + 29) * 4], 0.0f);
}

TEST_F(EffectsPipelineTest, ThePressurePassesTakeMostOfTheDivergenceAway)
{
    CheckThePressurePasses(false);
}

TEST_F(EffectsPipelineTest, ThreeQuartersOfThePressurePassesStillTakeMostOfTheDivergenceAway)
{
    CheckThePressurePasses(true);
}

// The solver rests while no smoke can show: at once when nothing has fed
// the smoke since the reset, otherwise after the unpaused frames a full
// puff takes to fade; a shown effect in any of the three input layers
// wakes it in the same frame, with the relaxation steps the renderer
// chose; hidden ones (the effects waiting for their next use) do not. The
// smoke's step rests with it, and as it goes to rest both smoke canvases
// are cleared once.
TEST_F(EffectsPipelineTest, TheFluidSolverRestsWhileNoSmokeCanShow)
{
    StartEffects();
    Fluid& rFluid = m_pHelper->GetFluid();
    const int32_t nSteps = Fluid::LimitPressureSteps(m_pScript, 1 << 30);
    rFluid.SetupPasses();
    const std::string strAllOn =
        "RenderVelocityInput RenderPressureInput Fluid1 Fluid2 Fluid3 Fluid6 Fluid7 Fluid13 SmokeProcessing ";
    const auto clearsOn = [this] {
        std::string s;
        for (const char* pszPass : Fluid::kSmokeClearPasses)
            if (ScenePass* pPass = m_pScript->FindPass(pszPass); pPass && pPass->IsEnabled())
                s += std::string(pszPass) + " ";
        return s;
    };
    for (const char* pszPass : Fluid::kSmokeClearPasses)
        m_pScript->FindPass(pszPass)->SetEnabled(false);
    const std::string strChosen = SolverPassesOn();
    ASSERT_EQ(strChosen.rfind(strAllOn, 0), 0u) << strChosen;
    EXPECT_NE(strChosen, strAllOn + "relax 0");
    EXPECT_FALSE(rFluid.IsResting());

    // Nothing fed since the reset: the first frame rests, even paused.
    rFluid.RestWhileNoSmoke(m_pScript, true);
    EXPECT_TRUE(rFluid.IsResting());
    EXPECT_EQ(SolverPassesOn(), "relax 0");
    EXPECT_EQ(clearsOn(), "InitialSmokeClear InitialSmoke1Clear ");

    struct Case
    {
        const char* pszLayer;
        bool bHidden;
        bool bWakes;
    };
    const Case cases[] = {
        {"RenderSmokeInput:ForegroundParticles", false, true},
        {"RenderVelocityInput:SmokeVelocity", false, true},
        {"RenderPressureInput:SmokePressure", false, true},
        {"RenderSmokeInput:ForegroundParticles", true, false},
        {"MainBack2:Weapons", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszLayer) + (c.bHidden ? " hidden" : " shown"));
        rFluid.SetupPasses();
        rFluid.RestWhileNoSmoke(m_pScript);
        ASSERT_TRUE(rFluid.IsResting());
        XGroup* pPuff = AddPuff(c.pszLayer);
        ASSERT_NE(pPuff, nullptr);
        GrmSetNodeHidden(pPuff, c.bHidden);
        rFluid.RestWhileNoSmoke(m_pScript);
        EXPECT_EQ(rFluid.IsResting(), !c.bWakes);
        EXPECT_EQ(SolverPassesOn(), c.bWakes ? strChosen : "relax 0");
        SceneLayer* pLayer = m_pScript->FindLayer(c.pszLayer);
        EXPECT_TRUE(GrmRemoveChild(pLayer->GetNode(), pPuff));
        if (!c.bWakes)
            continue;
        // The puff gone, the smoke fades for the frames it takes, which a
        // pause of any length leaves out; then rest.
        for (const char* pszPass : Fluid::kSmokeClearPasses)
            m_pScript->FindPass(pszPass)->SetEnabled(false);
        for (int32_t i = 1; i < Fluid::kQuietFramesBeforeRest; ++i)
            rFluid.RestWhileNoSmoke(m_pScript);
        for (int32_t i = 0; i < 2 * Fluid::kQuietFramesBeforeRest; ++i)
            rFluid.RestWhileNoSmoke(m_pScript, true);
        EXPECT_FALSE(rFluid.IsResting());
        EXPECT_EQ(SolverPassesOn(), strChosen);
        EXPECT_EQ(clearsOn(), "");
        rFluid.RestWhileNoSmoke(m_pScript);
        EXPECT_TRUE(rFluid.IsResting());
        EXPECT_EQ(SolverPassesOn(), "relax 0");
        EXPECT_EQ(clearsOn(), "InitialSmokeClear InitialSmoke1Clear ");
    }
    EXPECT_EQ(nSteps, 16);
}

// The combination as one plain formula, every map read at every pixel: the
// picture the library's program, which reads the blurs and the reflection
// only where they show, must draw to the last bit.
const char c_szPlainCombination[] = R"(struct V2P { float4 Position : POSITION; float4 Clip : TEXCOORD0; float2 Smoke : TEXCOORD1; float4 WorldPos : TEXCOORD2; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D Txtr;
uniform sampler2D Water;
uniform sampler2D wavemap;
uniform sampler2D refmap;
uniform sampler2D Screen;
uniform sampler2D ScreenBlur1;
uniform sampler2D ScreenBlur2;
uniform sampler2D ScreenDepth;
uniform sampler2D IlluminationMap;
uniform float4 LightDir;
uniform float4 RearSatAndCol;
uniform float4 FrontSatAndCol;
uniform float4 FB_FC_RB_RC;
uniform float4 FrontRearDepth;
uniform float4 WaterColA;
uniform float4 WaterColB;
uniform float4 campos;
uniform float4 waveanim;
float3 Grade(float3 c, float4 satAndCol, float bright, float contrast)
{
    float grey = dot(c, float3(0.299, 0.587, 0.114));
    float3 s = lerp(float3(grey, grey, grey), c, satAndCol.w) * satAndCol.xyz;
    return saturate((s - 0.5) * contrast + bright);
}
void main(in V2P IN, out p2f OUT)
{
    float2 uv = IN.Clip.xy / IN.Clip.w * 0.5 + 0.5;
    float4 scene = tex2D(Screen, uv);
    float depth = tex2D(ScreenDepth, uv).x;
    float blur = saturate((depth - saturate(LightDir.w)) * campos.w);
    float3 c = lerp(scene.xyz, tex2D(ScreenBlur1, uv).xyz, saturate(blur * 2.0));
    c = lerp(c, tex2D(ScreenBlur2, uv).xyz, saturate(blur * 2.0 - 1.0));
    float rear = saturate((depth - FrontRearDepth.x) / max(FrontRearDepth.y, 0.001));
    float3 front = Grade(c, FrontSatAndCol, FB_FC_RB_RC.x, FB_FC_RB_RC.y);
    float3 back = Grade(c, RearSatAndCol, FB_FC_RB_RC.z, FB_FC_RB_RC.w);
    c = lerp(front, back, rear);
    float4 wave = tex2D(wavemap, IN.WorldPos.xy * waveanim.z + waveanim.xy);
    float2 ripple = (wave.xy - 0.5) * waveanim.w;
    float4 reflection = tex2D(refmap, uv + ripple);
    float4 water = tex2D(Water, uv + ripple);
    float shine = saturate(dot(wave.xyz * 2.0 - 1.0, LightDir.xyz));
    float3 waterColour = lerp(WaterColA.xyz, WaterColB.xyz, wave.z) + reflection.xyz * 0.35 + shine * 0.1;
    c = lerp(c, waterColour, saturate(water.w * (0.5 + WaterColA.w)));
    float4 smoke = tex2D(Txtr, IN.Smoke);
    c = lerp(c, smoke.xyz, smoke.w);
    c = c * (1.0 + tex2D(IlluminationMap, uv).xyz * 0.5);
    OUT.Color = float4(saturate(c), 1.0);
}
)";

TEST_F(EffectsPipelineTest, TheCombinationDrawsWhatItsPlainFormulaDraws)
{
    StartEffects();
    const float afScene[4] = {0.2f, 0.4f, 0.8f, 1.0f};
    const float afSmoke[4] = {1.0f, 1.0f, 1.0f, 0.25f};
    m_pScript->FindPass("MainBack")->SetClearColour(afScene);
    FeedSmoke(afSmoke);
    Frame();
    // The water canvas (drawn by nothing here) wet in its left half, in
    // graded steps, and dry in its right; a scene blurred at some pixels
    // (the depth of field over the far depth) and sharp at others (the
    // sharp depth moved past it) comes from the two sharpness settings.
    XOglContext* pContext = m_pRenderer->GetOglContext();
    uint32_t uW = 0, uH = 0;
    const GLuint uWater = TextureOf(pContext, "Water3Col", &uW, &uH);
    ASSERT_NE(uWater, 0u);
    std::vector<uint8_t> water(static_cast<size_t>(uW) * uH * 4, 0);
    for (uint32_t y = 0; y < uH; ++y)
        for (uint32_t x = 0; x < uW / 2; ++x)
            water[(static_cast<size_t>(y) * uW + x) * 4 + 3] = static_cast<uint8_t>((x * 7 + y * 3) % 256);
    g_Gl.BindTexture(GL_TEXTURE_2D, uWater);
    // The same storage as the surface's, filled anew.
    g_Gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(uW), static_cast<GLsizei>(uH), 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, water.data());
    g_Gl.BindTexture(GL_TEXTURE_2D, 0);

    auto* pProg = QorDynamicCast<XPsProg>(m_Render.Manager()->FindShaderProgram("Root.SmokeFluid.RenderFinalPass.Frag"));
    ASSERT_NE(pProg, nullptr);
    const std::string strLibrary = static_cast<const char*>(pProg->m_strShaderProg);
    // Draws the frame again (nothing moves between the two) with the
    // program text given.
    auto draw = [&](const std::string& strText) {
        pProg->m_strShaderProg = strText.c_str();
        pProg->SetChanged();
        pContext->ResetShapeBindings();
        AssertCatcher catcher;
        EXPECT_EQ(m_pRenderer->Render(33), S_OK);
        EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : std::string());
        return Screen();
    };
    // The software renderer's program, drawn through the same shape.
    auto* pLean =
        QorDynamicCast<XPsProg>(m_Render.Manager()->FindShaderProgram("Root.SmokeFluid.RenderFinalPassLean.Frag"));
    ASSERT_NE(pLean, nullptr);
    const std::string strLean = static_cast<const char*>(pLean->m_strShaderProg);
    // The pixels of the dry half (clear of the ripples' reach) and of the
    // wet one that differ between two pictures.
    const auto differing = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool bWet) {
        size_t uCount = 0;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = bWet ? 0 : kW / 2 + 16; x < (bWet ? kW / 2 - 16 : kW); ++x)
            {
                const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
                uCount += !std::equal(a.begin() + static_cast<ptrdiff_t>(i), a.begin() + static_cast<ptrdiff_t>(i + 4),
                                      b.begin() + static_cast<ptrdiff_t>(i));
            }
        return uCount;
    };
    // The depth of field over the far depth the background pass clears to,
    // with the sharp depth at 0: none, a light blur, into the heavy one.
    const float z = -600.0f;
    for (float fBlur : {0.0f, 0.3f, 0.8f})
    {
        SCOPED_TRACE(fBlur);
        DofSettings::Set(DofSettings::kSharpOffset, DofSettings::Value(DofSettings::kDivScale) / z);
        DofSettings::Set(DofSettings::kDofVal, fBlur * (z + DofSettings::Value(DofSettings::kCamOff)));
        m_pHelper->UpdateFrame(m_pCamera, false, false);
        const std::vector<uint8_t> library = draw(strLibrary);
        const std::vector<uint8_t> plain = draw(c_szPlainCombination);
        ASSERT_EQ(library.size(), plain.size());
        size_t uDiffering = 0;
        for (size_t i = 0; i < library.size(); ++i)
            uDiffering += library[i] != plain[i];
        EXPECT_EQ(uDiffering, 0u);
        // Both halves drawn: the wet one differs from the dry scene. Over
        // the half, not at one pixel: the ripples move the water's texels
        // with the wave's phase, which every frame drawn before advances,
        // and a single pixel may sample a texel with no water.
        const size_t uDry = (static_cast<size_t>(kH / 2) * kW + 3 * kW / 4) * 4;
        size_t uWetShown = 0;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW / 2 - 16; ++x)
                uWetShown += !std::equal(library.begin() + static_cast<ptrdiff_t>(uDry),
                                         library.begin() + static_cast<ptrdiff_t>(uDry + 4),
                                         library.begin() + static_cast<ptrdiff_t>((static_cast<size_t>(y) * kW + x) * 4));
        EXPECT_GT(uWetShown, static_cast<size_t>(kW) * kH / 8);
        // The lean program: the same dry pixels (this scene is one colour,
        // so its heavy blur is its light one), the water without its
        // reflection.
        const std::vector<uint8_t> lean = draw(strLean);
        ASSERT_EQ(lean.size(), library.size());
        EXPECT_EQ(differing(lean, library, false), 0u);
        EXPECT_GT(differing(lean, library, true), static_cast<size_t>(kW) * kH / 8);
    }
    // The effects' detail a player changes on the video settings screen
    // reaches the combination at the next frame: the light detail draws the
    // lean program's picture, and the full detail the library's again.
    const std::vector<uint8_t> lean = draw(strLean);
    const std::vector<uint8_t> full = draw(strLibrary);
    ASSERT_NE(lean, full);
    SmokeEffect& rSmoke = m_pHelper->GetSmoke();
    const auto frame = [&](bool bLean) {
        rSmoke.FollowEffectsDetail(bLean);
        AssertCatcher catcher;
        EXPECT_EQ(m_pRenderer->Render(33), S_OK);
        EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : std::string());
        return Screen();
    };
    EXPECT_FALSE(rSmoke.DrawsLeanCombination());
    EXPECT_EQ(frame(true), lean);
    EXPECT_TRUE(rSmoke.DrawsLeanCombination());
    EXPECT_EQ(frame(false), full);
    EXPECT_FALSE(rSmoke.DrawsLeanCombination());
    DofSettings::Reset();
    pProg->m_strShaderProg = strLibrary.c_str();
    pProg->SetChanged();
    pContext->ResetShapeBindings();
}

// With the light effects, while no drop of the moving water is drawn (its
// blurred canvas then cleared to nothing), the combination draws through
// the quad without the wave map's and the water's reads: the very picture
// the light combination draws over the blank canvas. A drop drawn shows at
// once, and the full effects never draw the quad without the water.
TEST_F(EffectsPipelineTest, WithoutDropsTheLightCombinationDrawsTheSamePictureWithoutTheWatersReads)
{
    StartEffects();
    const float afScene[4] = {0.2f, 0.4f, 0.8f, 1.0f};
    const float afSmoke[4] = {1.0f, 1.0f, 1.0f, 0.25f};
    m_pScript->FindPass("MainBack")->SetClearColour(afScene);
    FeedSmoke(afSmoke);
    Frame();
    SmokeEffect& rSmoke = m_pHelper->GetSmoke();
    ASSERT_NE(rSmoke.GetDryCombinationShader(), nullptr);
    XOglContext* pContext = m_pRenderer->GetOglContext();
    uint32_t uW = 0, uH = 0;
    const GLuint uWater = TextureOf(pContext, "Water3Col", &uW, &uH);
    ASSERT_NE(uWater, 0u);
    // The blurred water blank, or wet in its left half in graded steps.
    const auto setWater = [&](bool bWet) {
        std::vector<uint8_t> water(static_cast<size_t>(uW) * uH * 4, 0);
        for (uint32_t y = 0; bWet && y < uH; ++y)
            for (uint32_t x = 0; x < uW / 2; ++x)
                water[(static_cast<size_t>(y) * uW + x) * 4 + 3] = static_cast<uint8_t>((x * 7 + y * 3) % 256);
        g_Gl.BindTexture(GL_TEXTURE_2D, uWater);
        g_Gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(uW), static_cast<GLsizei>(uH), 0, GL_RGBA,
                        GL_UNSIGNED_BYTE, water.data());
        g_Gl.BindTexture(GL_TEXTURE_2D, 0);
    };
    // A frame (nothing else moves between two) with the detail and what the
    // water's drawing says; whether the quad without the water drew it.
    bool bDry = false;
    const auto frame = [&](bool bLean, bool bWaterShows) {
        rSmoke.FollowEffectsDetail(bLean);
        SmokeEffect::ShowWater(bWaterShows);
        // The haze the smoke's input pass clears to is smoke that shows.
        SmokeEffect::ShowSmoke(true);
        bDry = rSmoke.DrawsDryCombination();
        AssertCatcher catcher;
        EXPECT_EQ(m_pRenderer->Render(33), S_OK);
        EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : std::string());
        EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        return Screen();
    };
    setWater(false);
    const std::vector<uint8_t> lean = frame(true, true);
    EXPECT_FALSE(bDry);
    const std::vector<uint8_t> dry = frame(true, false);
    EXPECT_TRUE(bDry);
    size_t uDiffering = 0;
    for (size_t i = 0; i < lean.size(); ++i)
        uDiffering += lean[i] != dry[i];
    EXPECT_EQ(uDiffering, 0u) << "the same picture over the blank canvas";
    // The smoke, the scene and the grading are all there: the picture is
    // not the scene's colour alone.
    EXPECT_EQ(CountColour(afScene), 0u);
    // Drops drawn: the water shows in the frame they are drawn in; the full
    // effects read it whatever the flag.
    setWater(true);
    const std::vector<uint8_t> wet = frame(true, true);
    EXPECT_FALSE(bDry);
    EXPECT_NE(wet, dry);
    const std::vector<uint8_t> full = frame(false, false);
    EXPECT_FALSE(bDry);
    EXPECT_NE(full, dry);
    EXPECT_EQ(frame(false, true), full);
    SmokeEffect::ShowWater(true);
    rSmoke.FollowEffectsDetail(false);
}
} // namespace effects_pipeline_test

namespace effects_pipeline_test
{
// Kept at 98% a frame alone, an 8-bit texel of smoke rounds back to itself
// once it is down to about a tenth, and the last of every puff would hang
// over the land for the rest of the match. A puff at full strength, its
// particles gone, fades as it always did while it is strong, and to
// nothing in both of the smoke's canvases before the fluid may rest (and
// the light combination stops reading the smoke).
TEST_F(EffectsPipelineTest, APuffFadesToNothingBeforeTheFluidRests)
{
    StartEffects();
    const float afPuff[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float afNone[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ScenePass* pInput = m_pScript->FindPass("RenderSmokeInput");
    ASSERT_NE(pInput, nullptr);
    XOglContext* pContext = m_pRenderer->GetOglContext();
    const auto strongest = [pContext](const char* pszCanvas) {
        const std::vector<float> texels = ReadTexels(pContext, pszCanvas);
        return texels.empty() ? -1.0f : *std::max_element(texels.begin(), texels.end());
    };
    FeedSmoke(afPuff);
    for (int32_t i = 0; i < 4; ++i)
        Frame();
    ASSERT_GT(strongest("Smoke1Col"), 0.9f);
    ASSERT_GT(strongest("Smoke2Col"), 0.9f);
    // Strong smoke fades by the 98% alone: full strength keeps 250 of 255.
    FeedSmoke(afNone);
    Frame();
    EXPECT_FLOAT_EQ(strongest(SmokeEffect::GetPingPong() == 1 ? "Smoke1Col" : "Smoke2Col"), 250.0f / 255.0f);
    int32_t nFrames = 1;
    while (nFrames < Fluid::kQuietFramesBeforeRest && (strongest("Smoke1Col") != 0.0f || strongest("Smoke2Col") != 0.0f))
    {
        Frame();
        ++nFrames;
    }
    EXPECT_LT(nFrames, Fluid::kQuietFramesBeforeRest);
    EXPECT_EQ(strongest("Smoke1Col"), 0.0f);
    EXPECT_EQ(strongest("Smoke2Col"), 0.0f);
}

// While the fluid rests the smoke's step rests with it, over canvases of
// nothing: whatever a canvas held (here a stale picture left in the one a
// reset does not clear) is cleared as the rest begins, in both canvases,
// and stays so frame after frame without the step; a puff wakes the step
// in the frame it appears, and its smoke is in the canvas that frame.
TEST_F(EffectsPipelineTest, TheSmokeStepRestsWithTheFluidOverClearedCanvases)
{
    StartEffects();
    XOglContext* pContext = m_pRenderer->GetOglContext();
    const auto strongest = [pContext](const char* pszCanvas) {
        const std::vector<float> texels = ReadTexels(pContext, pszCanvas);
        return texels.empty() ? -1.0f : *std::max_element(texels.begin(), texels.end());
    };
    uint32_t uW = 0, uH = 0;
    const GLuint uStale = TextureOf(pContext, "Smoke1Col", &uW, &uH);
    ASSERT_NE(uStale, 0u);
    const std::vector<uint8_t> stale(static_cast<size_t>(uW) * uH * 4, 200);
    g_Gl.BindTexture(GL_TEXTURE_2D, uStale);
    g_Gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(uW), static_cast<GLsizei>(uH), 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, stale.data());
    g_Gl.BindTexture(GL_TEXTURE_2D, 0);
    ASSERT_GT(strongest("Smoke1Col"), 0.5f);
    ScenePass* pStep = m_pScript->FindPass("SmokeProcessing");
    ASSERT_NE(pStep, nullptr);
    // Nothing fed since the reset: resting from the first frame on.
    for (int32_t i = 0; i < 3; ++i)
    {
        Frame();
        EXPECT_TRUE(m_pHelper->GetFluid().IsResting());
        EXPECT_FALSE(pStep->IsEnabled());
        EXPECT_EQ(strongest("Smoke1Col"), 0.0f);
        EXPECT_EQ(strongest("Smoke2Col"), 0.0f);
    }
    const float afPuff[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    ScenePass* pInput = m_pScript->FindPass("RenderSmokeInput");
    ASSERT_NE(pInput, nullptr);
    pInput->SetClearColour(afPuff);
    XGroup* pPuff = AddPuff("RenderSmokeInput:ForegroundParticles");
    ASSERT_NE(pPuff, nullptr);
    Frame();
    EXPECT_FALSE(m_pHelper->GetFluid().IsResting());
    EXPECT_TRUE(pStep->IsEnabled());
    EXPECT_GT(std::max(strongest("Smoke1Col"), strongest("Smoke2Col")), 0.9f);
}

// With the light effects, while no drop is drawn and the fluid rests (its
// smoke faded to nothing by then), the combination draws through the quad
// without the water's and the smoke's reads: the very picture the quad
// without the water draws over the blank smoke, lit by the illumination
// map. Smoke that can show, a drop, or the full effects
// bring back the quad that reads them, at once; the helper's frame tells
// the smoke's state from the fluid's.
TEST_F(EffectsPipelineTest, WhileTheSmokeRestsTheLightCombinationDrawsTheSamePictureWithoutItsRead)
{
    StartEffects();
    const float afScene[4] = {0.2f, 0.4f, 0.8f, 1.0f};
    m_pScript->FindPass("MainBack")->SetClearColour(afScene);
    Frame();
    // Nothing fed since the reset: the fluid rests and the smoke cannot
    // show; a puff in the smoke's input shows it in the frame it appears.
    EXPECT_TRUE(m_pHelper->GetFluid().IsResting());
    EXPECT_FALSE(SmokeEffect::SmokeShows());
    XGroup* pPuff = AddPuff("RenderSmokeInput:ForegroundParticles");
    ASSERT_NE(pPuff, nullptr);
    Frame();
    EXPECT_TRUE(SmokeEffect::SmokeShows());
    EXPECT_TRUE(GrmRemoveChild(m_pScript->FindLayer("RenderSmokeInput:ForegroundParticles")->GetNode(), pPuff));
    Frame();
    SmokeEffect& rSmoke = m_pHelper->GetSmoke();
    ASSERT_NE(rSmoke.GetClearCombinationShader(), nullptr);
    XOglContext* pContext = m_pRenderer->GetOglContext();
    for (const char* pszCanvas : {"Smoke1Col", "Smoke2Col"})
    {
        const std::vector<float> smoke = ReadTexels(pContext, pszCanvas);
        ASSERT_FALSE(smoke.empty()) << pszCanvas;
        EXPECT_EQ(*std::max_element(smoke.begin(), smoke.end()), 0.0f) << pszCanvas;
    }
    // The illumination map brighter towards its top: the picture is more
    // than the scene's colour.
    uint32_t uW = 0, uH = 0;
    const GLuint uLight = TextureOf(pContext, "ThemeLightmap", &uW, &uH);
    ASSERT_NE(uLight, 0u);
    std::vector<uint8_t> light(static_cast<size_t>(uW) * uH * 4, 255);
    for (uint32_t y = 0; y < uH; ++y)
        for (uint32_t x = 0; x < uW; ++x)
            for (uint32_t k = 0; k < 3; ++k)
                light[(static_cast<size_t>(y) * uW + x) * 4 + k] = static_cast<uint8_t>((y * 255) / uH);
    g_Gl.BindTexture(GL_TEXTURE_2D, uLight);
    g_Gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(uW), static_cast<GLsizei>(uH), 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, light.data());
    g_Gl.BindTexture(GL_TEXTURE_2D, 0);
    // A frame (nothing moves between two) with the detail and what the
    // water's and the smoke's drawing say; which quad drew it.
    std::string strDrawn;
    const auto frame = [&](bool bLean, bool bWaterShows, bool bSmokeShows) {
        rSmoke.FollowEffectsDetail(bLean);
        SmokeEffect::ShowWater(bWaterShows);
        SmokeEffect::ShowSmoke(bSmokeShows);
        strDrawn = rSmoke.DrawsClearCombination() ? "clear" : rSmoke.DrawsDryCombination() ? "dry" : "as detailed";
        AssertCatcher catcher;
        EXPECT_EQ(m_pRenderer->Render(33), S_OK);
        EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : std::string());
        EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        return Screen();
    };
    const std::vector<uint8_t> dry = frame(true, false, true);
    EXPECT_EQ(strDrawn, "dry");
    EXPECT_LT(CountColour(afScene), kW * kH / 2);
    const struct
    {
        bool bLean, bWaterShows, bSmokeShows;
        const char* pszDrawn;
    } cases[] = {{true, false, false, "clear"},
                 {true, true, false, "as detailed"},
                 {true, false, true, "dry"},
                 {false, false, false, "as detailed"},
                 {true, false, false, "clear"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.bLean) + std::to_string(c.bWaterShows) + std::to_string(c.bSmokeShows));
        const std::vector<uint8_t> picture = frame(c.bLean, c.bWaterShows, c.bSmokeShows);
        EXPECT_EQ(strDrawn, c.pszDrawn);
        if (!c.bLean)
            continue;
        ASSERT_EQ(picture.size(), dry.size());
        size_t uDiffering = 0;
        for (size_t i = 0; i < picture.size(); ++i)
            uDiffering += picture[i] != dry[i];
        EXPECT_EQ(uDiffering, 0u) << "the same picture over the blank water and smoke";
    }
    SmokeEffect::ShowWater(true);
    rSmoke.FollowEffectsDetail(false);
}
} // namespace effects_pipeline_test

namespace effects_pipeline_test
{
// With the light effects the world's surfaces are smaller than the screen:
// the combination is drawn at that size and one read a pixel stretches it
// over the screen. Away from an edge in the picture the screen shows what
// the combination drawn on the screen shows; with the full effects the
// combination is drawn on the screen again and the stretch is off.
TEST_F(EffectsPipelineTest, TheLightEffectsCombineAtTheWorldsSizeAndStretchItOverTheScreen)
{
    SceneScriptMan::ScaleSceneLayers(m_pScript, true);
    StartEffects();
    const float afScene[4] = {0.2f, 0.4f, 0.8f, 1.0f};
    m_pScript->FindPass("MainBack")->SetClearColour(afScene);
    // Paused, so that nothing moves between the frames compared (the wave
    // and the smoke stand still).
    const auto frame = [&](bool bSmall) {
        m_pHelper->UpdateFrame(m_pCamera, true, false);
        SmokeEffect::DrawCombinationSmall(m_pScript, bSmall);
        AssertCatcher catcher;
        EXPECT_EQ(m_pRenderer->Render(33), S_OK);
        EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : std::string());
        EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        return Screen();
    };
    frame(true);
    XOglContext* pContext = m_pRenderer->GetOglContext();
    uint32_t uW = 0, uH = 0;
    ASSERT_NE(TextureOf(pContext, "CombinedCol", &uW, &uH), 0u);
    const auto light = [](uint32_t n) { return static_cast<uint32_t>(std::lround(n * SceneScriptMan::kLightSceneScale)); };
    EXPECT_EQ(uW, light(kW));
    EXPECT_EQ(uH, light(kH));
    ASSERT_NE(TextureOf(pContext, "OSC", &uW, &uH), 0u);
    EXPECT_EQ(uW, light(kW));
    // A flat scene comes through whole.
    EXPECT_EQ(CountColour(afScene), kW * kH);

    // An edge: the water canvas (drawn by nothing here) wet in its left
    // half and dry in its right.
    const GLuint uWater = TextureOf(pContext, "Water3Col", &uW, &uH);
    ASSERT_NE(uWater, 0u);
    std::vector<uint8_t> water(static_cast<size_t>(uW) * uH * 4, 0);
    for (uint32_t y = 0; y < uH; ++y)
        for (uint32_t x = 0; x < uW / 2; ++x)
            water[(static_cast<size_t>(y) * uW + x) * 4 + 3] = 255;
    g_Gl.BindTexture(GL_TEXTURE_2D, uWater);
    g_Gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(uW), static_cast<GLsizei>(uH), 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, water.data());
    g_Gl.BindTexture(GL_TEXTURE_2D, 0);
    const std::vector<uint8_t> small = frame(true);
    EXPECT_TRUE(m_pScript->FindPass(SmokeEffect::kSmallCombinePass)->IsEnabled());
    EXPECT_FALSE(m_pScript->FindLayer(SmokeEffect::kScreenCombineLayer)->IsEnabled());
    EXPECT_TRUE(m_pScript->FindLayer(SmokeEffect::kUpscaleLayer)->IsEnabled());
    EXPECT_EQ(m_pScript->FindLayer(SmokeEffect::kSmallCombineLayer)->GetCamera(),
              m_pScript->FindLayer(SmokeEffect::kScreenCombineLayer)->GetCamera());
    const std::vector<uint8_t> full = frame(false);
    EXPECT_FALSE(m_pScript->FindPass(SmokeEffect::kSmallCombinePass)->IsEnabled());
    EXPECT_TRUE(m_pScript->FindLayer(SmokeEffect::kScreenCombineLayer)->IsEnabled());
    EXPECT_FALSE(m_pScript->FindLayer(SmokeEffect::kUpscaleLayer)->IsEnabled());
    ASSERT_EQ(small.size(), full.size());
    const auto at = [](const std::vector<uint8_t>& pixels, uint32_t x, uint32_t y, uint32_t c) {
        return static_cast<int32_t>(pixels[(static_cast<size_t>(y) * kW + x) * 4 + c]);
    };
    // The wet half differs from the dry one in both, so the edge shows.
    uint32_t uApart = 0, uOff = 0;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
        {
            if (x + 16 > kW / 2 && x < kW / 2 + 16)
                continue;
            for (uint32_t c = 0; c < 3; ++c)
                uOff += std::abs(at(small, x, y, c) - at(full, x, y, c)) > 2;
        }
    for (uint32_t c = 0; c < 3; ++c)
    {
        uApart += std::abs(at(small, kW / 4, kH / 2, c) - at(small, 3 * kW / 4, kH / 2, c)) > 8;
        uApart += std::abs(at(full, kW / 4, kH / 2, c) - at(full, 3 * kW / 4, kH / 2, c)) > 8;
    }
    EXPECT_GT(uApart, 0u);
    EXPECT_EQ(uOff, 0u);
}
} // namespace effects_pipeline_test

namespace effects_pipeline_test
{
// The combination replaces every pixel of the screen, so the screen's pass
// clears no colour under it: whatever the screen held before (a colour no
// pass draws is put there first), the picture is the one the clear gave,
// with the combination drawn on the screen and with its stretched copy.
// Once the pass's first layer is another, and once the effect goes, the
// pass clears its colour as written again.
TEST_F(EffectsPipelineTest, TheScreenPassClearsNoColourUnderTheCombination)
{
    SceneScriptMan::ScaleSceneLayers(m_pScript, true);
    StartEffects();
    const float afScene[4] = {0.2f, 0.4f, 0.8f, 1.0f};
    m_pScript->FindPass("MainBack")->SetClearColour(afScene);
    ScenePass* pScreen = m_pScript->FindPass(SmokeEffect::kScreenPass);
    ASSERT_NE(pScreen, nullptr);
    ASSERT_TRUE(pScreen->GetClearColourFlag());
    const std::vector<float> written(pScreen->GetClearColour(), pScreen->GetClearColour() + 4);
    SmokeEffect& rSmoke = m_pHelper->GetSmoke();
    const float afLeftOver[3] = {1.0f, 0.0f, 1.0f};
    // Paused, so that nothing moves between the frames compared.
    const auto frame = [&](bool bSmall, bool bClearAnyway) {
        m_pHelper->UpdateFrame(m_pCamera, true, false);
        SmokeEffect::DrawCombinationSmall(m_pScript, bSmall);
        rSmoke.ClearScreenOnlyUnderGaps(m_pScript);
        if (bClearAnyway)
            pScreen->SetClearColour(written.data());
        g_Gl.ClearColor(afLeftOver[0], afLeftOver[1], afLeftOver[2], 1.0f);
        g_Gl.Clear(GL_COLOR_BUFFER_BIT);
        AssertCatcher catcher;
        EXPECT_EQ(m_pRenderer->Render(33), S_OK);
        EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : std::string());
        EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        return Screen();
    };
    for (const bool bSmall : {true, false})
    {
        SCOPED_TRACE(bSmall ? "the stretched copy" : "the combination on the screen");
        const std::vector<uint8_t> cleared = frame(bSmall, true);
        const std::vector<uint8_t> covered = frame(bSmall, false);
        EXPECT_FALSE(pScreen->GetClearColourFlag());
        EXPECT_TRUE(rSmoke.SkipsScreenClear());
        EXPECT_EQ(CountColour(afLeftOver), 0u);
        ASSERT_EQ(covered.size(), cleared.size());
        size_t uDiffer = 0;
        for (size_t i = 0; i < covered.size(); ++i)
            uDiffer += covered[i] != cleared[i];
        EXPECT_EQ(uDiffer, 0u);
    }

    const auto clearsAsWritten = [&] {
        return pScreen->GetClearColourFlag() &&
               std::vector<float>(pScreen->GetClearColour(), pScreen->GetClearColour() + 4) == written;
    };
    SceneLayer* pCombination = m_pScript->FindLayer(SmokeEffect::kScreenCombineLayer);
    pCombination->SetEnabled(false);
    rSmoke.ClearScreenOnlyUnderGaps(m_pScript);
    EXPECT_TRUE(clearsAsWritten());
    EXPECT_FALSE(rSmoke.SkipsScreenClear());
    pCombination->SetEnabled(true);
    rSmoke.ClearScreenOnlyUnderGaps(m_pScript);
    EXPECT_FALSE(pScreen->GetClearColourFlag());
    m_pHelper->Release();
    m_pHelper = nullptr;
    EXPECT_TRUE(clearsAsWritten());
}
} // namespace effects_pipeline_test
