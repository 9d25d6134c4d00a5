// The scene script manager on the renderer's headless GL (SDL's offscreen
// window over Mesa; skipped where no GL context can be made): the script
// comes from "common:/Scripts/SceneScript.xss" in a folder of the test's
// own, with the five functions registered before it is parsed.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "support/RenderTestSupport.h"
#include "grubs/World/SceneScriptMan.h"
#include "platform/gl/XGlFunctions.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xs/XS_Core.h"

namespace scene_script_man_test
{
// 'Once' disables itself the frame it runs; 'Depth' clears depth only;
// 'Alpha' closes and opens the alpha channel; 'Land' asks the landscape.
const char c_Script[] = "Define Pass 'Once' Using Canvas None Clear Colour (0, 0, 255, 255)\n"
                        "{ 'L' Call Function 'DisableActivePass' }\n"
                        "Define Pass 'Depth' Using Canvas None { 'L' Call Function 'ClearZ' }\n"
                        "Define Pass 'Alpha' Using Canvas None\n"
                        "{ 'Off' Call Function 'DisableAlphaWrite' 'On' Call Function 'EnableAlphaWrite' }\n"
                        "Define Pass 'Land' Using Canvas None { 'L' Call Function 'UpdateLandscape' }\n";

class SceneScriptManTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_Dir.Path() / "commondata" / "Scripts");
        m_pFiles = XFileSystemStorage::CreateInstance();
        m_pFiles->AddRef();
        m_pFiles->SetRoot(m_Dir.Path().string().c_str());
        m_pMulti = XMultiStorage::CreateInstance();
        m_pMulti->AddRef();
        m_pMulti->AddStorage(m_pFiles);
        m_pMulti->AddRoot("common", "./commondata", nullptr);
        m_OldDir = std::filesystem::current_path();
        std::filesystem::current_path(m_Dir.Path());
        QorSetDefaultStorage(m_pMulti);
        if (!m_Render.Start(64, 48))
            GTEST_SKIP() << "no GL context";
        m_pRenderer = m_Render.Renderer();
    }

    void TearDown() override
    {
        if (m_pMan)
            m_pMan->Release();
        m_Render.Stop();
        QorResetDefaultStorage();
        std::filesystem::current_path(m_OldDir);
        m_pMulti->Release();
        m_pFiles->Release();
    }

    // The display is reset to the size, as a change of display settings
    // does.
    void Resize(uint32_t uWidth, uint32_t uHeight)
    {
        XDisplaySettings settings;
        settings.uWidth = uWidth;
        settings.uHeight = uHeight;
        ASSERT_EQ(m_pRenderer->SetDisplaySettings(settings), S_OK);
        ASSERT_EQ(m_pRenderer->SetFullScreen(false), S_OK);
    }

    void WriteScript(const std::string& text) { m_Dir.Write("commondata/Scripts/SceneScript.xss", text); }

    // Runs the first callback of the layer as the pass would.
    void Call(const char* pszLayer)
    {
        SceneLayer* pLayer = m_pRenderer->GetSceneScript()->FindLayer(pszLayer);
        ASSERT_NE(pLayer, nullptr);
        ASSERT_GE(pLayer->GetNumCallbacks(), 1u);
        pLayer->GetCallback(0)->Invoke(nullptr);
    }

    TempDir m_Dir;
    std::filesystem::path m_OldDir;
    XFileSystemStorage* m_pFiles = nullptr;
    XMultiStorage* m_pMulti = nullptr;
    HeadlessRender m_Render;
    XOpenGLRenderManager* m_pRenderer = nullptr;
    SceneScriptMan* m_pMan = nullptr;
};

TEST_F(SceneScriptManTest, TheFunctionsActOnTheContextAndThePasses)
{
    WriteScript(c_Script);
    m_pMan = QorNewTask<SceneScriptMan>();
    m_pMan->AddRef();
    ASSERT_EQ(SceneScriptMan::GetInstance(), m_pMan);
    SceneScript* pScript = m_pRenderer->GetSceneScript();
    ASSERT_NE(pScript, nullptr);
    EXPECT_EQ(pScript->GetNumPasses(), 4u);
    EXPECT_EQ(pScript->GetDisplayWidth(), 64);

    // "ClearZ": depth back to the clear depth, colour and depth mask as
    // they were.
    g_Gl.ClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    g_Gl.ClearDepth(0.25);
    g_Gl.DepthMask(GLboolean(1));
    g_Gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    g_Gl.ClearDepth(1.0);
    g_Gl.DepthMask(GLboolean(0));
    Call("Depth:L");
    uint8_t aColour[4] = {};
    float fDepth = 0.0f;
    g_Gl.ReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aColour);
    g_Gl.ReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &fDepth);
    EXPECT_EQ(aColour[0], 0);
    EXPECT_EQ(aColour[1], 255);
    EXPECT_EQ(aColour[2], 0);
    EXPECT_FLOAT_EQ(fDepth, 1.0f);
    GLboolean bDepthWrite = GLboolean(1);
    g_Gl.GetBooleanv(GL_DEPTH_WRITEMASK, &bDepthWrite);
    EXPECT_EQ(bDepthWrite, GLboolean(0));
    g_Gl.DepthMask(GLboolean(1));

    // The colour mask after each alpha function.
    GLboolean aMask[4] = {};
    Call("Alpha:Off");
    g_Gl.GetBooleanv(GL_COLOR_WRITEMASK, aMask);
    EXPECT_EQ(std::string(aMask, aMask + 4), std::string("\1\1\1\0", 4));
    Call("Alpha:On");
    g_Gl.GetBooleanv(GL_COLOR_WRITEMASK, aMask);
    EXPECT_EQ(std::string(aMask, aMask + 4), std::string("\1\1\1\1", 4));

    // Without a landscape the landscape's update does nothing.
    Call("Land:L");

    // "DisableActivePass": the pass draws the frame it runs in (its clear
    // turns the picture blue) and then stays off.
    ScenePass* pOnce = pScript->FindPass("Once");
    ASSERT_TRUE(pOnce->IsEnabled());
    ASSERT_EQ(m_pRenderer->Render(16), S_OK);
    g_Gl.ReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aColour);
    EXPECT_EQ(aColour[2], 255);
    EXPECT_FALSE(pOnce->IsEnabled());
    g_Gl.ClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    g_Gl.Clear(GL_COLOR_BUFFER_BIT);
    ASSERT_EQ(m_pRenderer->Render(16), S_OK);
    g_Gl.ReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aColour);
    EXPECT_EQ(aColour[2], 0) << "the disabled pass cleared again";
    EXPECT_FALSE(pOnce->IsEnabled());

    // A second manager is refused.
    AssertCatcher catcher;
    SceneScriptMan* pSecond = QorNewTask<SceneScriptMan>();
    EXPECT_TRUE(catcher.Saw("c_pTheInstance == NULL"));
    EXPECT_EQ(SceneScriptMan::GetInstance(), m_pMan);
    pSecond->AddRef();
    pSecond->Release();
    EXPECT_EQ(SceneScriptMan::GetInstance(), m_pMan);
}

TEST_F(SceneScriptManTest, FailuresKeepOrInstallTheScript)
{
    // A call of an unregistered function fails the parse; what parsed
    // before it is installed all the same.
    WriteScript("Define Pass 'First' Using Canvas None { 'L' }\n"
                "Define Pass 'Second' Using Canvas None { 'L' Call Function 'NoSuchFunction' }\n");
    {
        AssertCatcher catcher;
        m_pMan = QorNewTask<SceneScriptMan>();
        m_pMan->AddRef();
        EXPECT_TRUE(catcher.Saw("Scene script error - see log for details"));
    }
    SceneScript* pScript = m_pRenderer->GetSceneScript();
    ASSERT_NE(pScript, nullptr);
    EXPECT_NE(pScript->FindPass("First"), nullptr);

    // A missing file is reported and the render manager keeps its script.
    std::filesystem::remove(m_Dir.Path() / "commondata" / "Scripts" / "SceneScript.xss");
    {
        AssertCatcher catcher;
        m_pMan->LoadSceneScript();
        EXPECT_TRUE(catcher.Saw("Scene script file could not be found"));
    }
    EXPECT_EQ(m_pRenderer->GetSceneScript(), pScript);

    // After a change of display size the reload is parsed for the new one:
    // a half-size surface follows it.
    WriteScript("Define Surface 'Half' Format 'ARGB8' Width %50 Height %50\n"
                "Define Canvas 'HalfCanvas' Colour 'Half' Depth None\n"
                "Define Pass 'P' Using Canvas 'HalfCanvas' { 'L' }\n");
    Resize(96, 64);
    m_pMan->LoadSceneScript();
    pScript = m_pRenderer->GetSceneScript();
    ASSERT_NE(pScript, nullptr);
    EXPECT_EQ(pScript->GetDisplayWidth(), 96);
    EXPECT_EQ(pScript->GetDisplayHeight(), 64);
    ASSERT_NE(pScript->FindSurface("Half"), nullptr);
    EXPECT_EQ(pScript->FindSurface("Half")->nWidth, 48);
    EXPECT_EQ(pScript->FindSurface("Half")->nHeight, 32);
}

TEST_F(SceneScriptManTest, TheGeneratedScriptParsesWithTheFunctions)
{
    const std::string generated = QOR_DATA_ROOT;
    if (generated.empty() || !std::filesystem::is_directory(generated))
        GTEST_SKIP() << "this build generates no data root";
    std::filesystem::copy_file(std::filesystem::path(generated) / "commondata" / "Scripts" / "SceneScript.xss",
                               m_Dir.Path() / "commondata" / "Scripts" / "SceneScript.xss");
    AssertCatcher catcher;
    m_pMan = QorNewTask<SceneScriptMan>();
    m_pMan->AddRef();
    EXPECT_EQ(catcher.Count(), 0u);
    SceneScript* pScript = m_pRenderer->GetSceneScript();
    ASSERT_NE(pScript, nullptr);
    for (const char* pszLayer :
         {"PostProcess:Gui1", "PostProcess:Fade", "AAPass:AALayer", "Main:Landscape", "Main:GuiBackground",
          "MainBack:Background", "ForegroundShadow:Shadow", "BackgroundShadow:Shadow"})
        EXPECT_NE(pScript->FindLayer(pszLayer), nullptr) << pszLayer;
    EXPECT_GE(pScript->FindCanvasIndex("AACanvas"), 0);
    EXPECT_NE(pScript->FindSurface("AASurfaceCol"), nullptr);
    ASSERT_NE(pScript->FindPass("AAPass"), nullptr);
    EXPECT_FALSE(pScript->FindPass("AAPass")->IsEnabled());
    // The main pass and the shadow passes carry the codes the landscape's
    // shapes are tagged with: without them the shadow shape, which draws
    // white, is drawn in the main pass too.
    // (the landscape's "NORM" and "SHAD", first character in the lowest
    // byte).
    const std::pair<const char*, uint32_t> codes[] = {
        {"Main", 0x4D524F4Eu}, {"ForegroundShadow", 0x44414853u}, {"BackgroundShadow", 0x44414853u}};
    for (const auto& [pszPass, uCode] : codes)
    {
        ScenePass* pPass = pScript->FindPass(pszPass);
        ASSERT_NE(pPass, nullptr) << pszPass;
        EXPECT_EQ(*pPass->GetCode(), uCode) << pszPass;
    }
    // The HUD's and the GUI's layers draw their items in the order they
    // were made, in one bin: a panel before the texts made after it (the
    // clock's digits over its panel, a grub's name over its box). Sorted,
    // items at one depth came in any order and panels covered texts.
    for (const char* pszLayer : {"PostProcess:Hud", "PostProcess:Hud2", "PostProcess:ReplayHUD", "PostProcess:Gui1"})
    {
        SceneLayer* pLayer = pScript->FindLayer(pszLayer);
        ASSERT_NE(pLayer, nullptr) << pszLayer;
        uint32_t uPrimary = 0, uSecondary = 0;
        pLayer->GetSort(&uPrimary, &uSecondary);
        EXPECT_EQ(uPrimary, uint32_t(kSceneSort_Unsorted)) << pszLayer;
        EXPECT_EQ(uSecondary, uint32_t(kSceneSort_Unsorted)) << pszLayer;
    }
    // It draws.
    EXPECT_EQ(m_pRenderer->Render(16), S_OK);
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : std::string());
}
} // namespace scene_script_man_test

namespace scene_script_man_test
{
// The shadow maps follow the shadow quality: half the script's size for
// low, as written for medium, twice for high, with the shadow pass's
// viewport; other surfaces and passes keep theirs.
TEST(SceneScriptShadowMaps, FollowTheShadowQuality)
{
    const char c_Shadowed[] = "Define Surface 'Map' Format 'DEPTH24' Width 1024 Height 512\n"
                              "Define Surface 'Half' Format 'ARGB8' Width %50 Height %50\n"
                              "Define Canvas 'MapCanvas' Colour None Depth 'Map'\n"
                              "Define Canvas 'HalfCanvas' Colour 'Half' Depth None\n"
                              "Define Pass 'Light' Using Canvas 'MapCanvas' Clear Depth\n{ 'Shadow' }\n"
                              "Define Pass 'Small' Using Canvas 'HalfCanvas'\n{ 'Blur' }\n"
                              "Define Pass 'Main' Using Canvas None Shadow From 'Light'\n{ 'Scene' }\n";
    const struct
    {
        uint32_t uQuality;
        int16_t nWidth, nHeight;
    } cases[] = {{1, 512, 256}, {2, 1024, 512}, {3, 2048, 1024}};
    for (const auto& c : cases)
    {
        SceneScript* pScript = new SceneScript(320, 200);
        pScript->AddRef();
        ASSERT_EQ(pScript->Parse(c_Shadowed), S_OK);
        SceneScriptMan::ScaleShadowMaps(pScript, c.uQuality);
        EXPECT_EQ(pScript->FindSurface("Map")->nWidth, c.nWidth) << c.uQuality;
        EXPECT_EQ(pScript->FindSurface("Map")->nHeight, c.nHeight) << c.uQuality;
        float af[4] = {};
        pScript->FindPass("Light")->GetViewport(af);
        EXPECT_EQ(af[2], c.nWidth) << c.uQuality;
        EXPECT_EQ(af[3], c.nHeight) << c.uQuality;
        EXPECT_EQ(pScript->FindSurface("Half")->nWidth, 160) << c.uQuality;
        pScript->FindPass("Small")->GetViewport(af);
        EXPECT_EQ(af[2], 160.0f) << c.uQuality;
        pScript->FindPass("Main")->GetViewport(af);
        EXPECT_EQ(af[2], 320.0f) << c.uQuality;
        pScript->Release();
    }
}
} // namespace scene_script_man_test

namespace scene_script_man_test
{
// With the light effects the world's colour and depth, and the
// combination of them, are drawn at the light scale, and the smoke's fluid
// at its own, with the viewports of the passes that draw into them; the
// screen's passes and every other surface (the smoke the fluid carries
// among them) keep their sizes, and with the full effects nothing changes.
TEST(SceneScriptSceneLayers, FollowTheEffectsDetail)
{
    const char c_Scene[] = "Define Surface 'OSC' Format 'ARGB8' Width %100 Height %100\n"
                           "Define Surface 'OSD' Format 'DEPTH24' Width %100 Height %100\n"
                           "Define Surface 'CombinedCol' Format 'ARGB8' Width %100 Height %100\n"
                           "Define Surface 'Quarter' Format 'ARGB8' Width %25 Height %25\n"
                           "Define Surface 'Smoke1Col' Format 'ARGB8' Width %25 Height %25\n"
                           "Define Surface 'Pressure1Col' Format 'RGBAF' Width %25 Height %25\n"
                           "Define Surface 'Velocity1Col' Format 'RGBAF' Width %25 Height %25\n"
                           "Define Canvas 'OffScreen' Colour 'OSC' Depth 'OSD'\n"
                           "Define Canvas 'QuarterCanvas' Colour 'Quarter' Depth None\n"
                           "Define Canvas 'Pressure1' Colour 'Pressure1Col' Depth None\n"
                           "Define Pass 'World' Using Canvas 'OffScreen' Clear Depth\n{ 'Landscape' }\n"
                           "Define Pass 'Small' Using Canvas 'QuarterCanvas'\n{ 'Blur' }\n"
                           "Define Pass 'Relax1' Using Canvas 'Pressure1'\n{ 'SoftenPressure1' }\n"
                           "Define Pass 'Screen' Using Canvas None\n{ 'Combine' 'Hud' }\n";
    const auto light = [](int32_t n) { return static_cast<int16_t>(std::lround(n * SceneScriptMan::kLightSceneScale)); };
    const struct
    {
        bool bLight;
        int16_t nWidth, nHeight;
        int16_t nFluidWidth, nFluidHeight;
    } cases[] = {{false, 1280, 720, 320, 180}, {true, light(1280), light(720), 160, 90}};
    for (const auto& c : cases)
    {
        SceneScript* pScript = new SceneScript(1280, 720);
        pScript->AddRef();
        ASSERT_EQ(pScript->Parse(c_Scene), S_OK);
        SceneScriptMan::ScaleSceneLayers(pScript, c.bLight);
        const int16_t nHeight = c.nHeight;
        for (const char* pszSurface :
             {SceneScriptMan::kSceneColour, SceneScriptMan::kSceneDepth, SceneScriptMan::kSceneCombined})
        {
            EXPECT_EQ(pScript->FindSurface(pszSurface)->nWidth, c.nWidth) << pszSurface << c.bLight;
            EXPECT_EQ(pScript->FindSurface(pszSurface)->nHeight, nHeight) << pszSurface << c.bLight;
        }
        float af[4] = {};
        pScript->FindPass("World")->GetViewport(af);
        EXPECT_EQ(af[2], c.nWidth) << c.bLight;
        EXPECT_EQ(af[3], nHeight) << c.bLight;
        EXPECT_EQ(pScript->FindSurface("Quarter")->nWidth, 320) << c.bLight;
        EXPECT_EQ(pScript->FindSurface("Smoke1Col")->nWidth, 320) << c.bLight;
        for (const char* pszSurface : {"Pressure1Col", "Velocity1Col"})
        {
            EXPECT_EQ(pScript->FindSurface(pszSurface)->nWidth, c.nFluidWidth) << pszSurface << c.bLight;
            EXPECT_EQ(pScript->FindSurface(pszSurface)->nHeight, c.nFluidHeight) << pszSurface << c.bLight;
        }
        pScript->FindPass("Relax1")->GetViewport(af);
        EXPECT_EQ(af[2], c.nFluidWidth) << c.bLight;
        EXPECT_EQ(af[3], c.nFluidHeight) << c.bLight;
        pScript->FindPass("Small")->GetViewport(af);
        EXPECT_EQ(af[2], 320.0f) << c.bLight;
        pScript->FindPass("Screen")->GetViewport(af);
        EXPECT_EQ(af[2], 1280.0f) << c.bLight;
        EXPECT_EQ(af[3], 720.0f) << c.bLight;
        pScript->Release();
    }
}
} // namespace scene_script_man_test
