// The game application object: the render layers and cameras, the options
// and command line, the language, the build information, window events and
// the follow camera; and the start-up probes and single-instance check with
// fake system services.
#include <gtest/gtest.h>

#include <fstream>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FakeSystemServices.h"
#include "GameAppSteps.h"
#include "FrameworkTestSupport.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameMain.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/RendererOptions.h"
#include "grubs/framework/TweakCache.h"
#include "platform/window/XSystemServices.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "qorhelp/XCmdLine.h"
#include "script/ScriptDatum.h"
#include "script/ScriptReport.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TempUserData.h"
#include "xapp/Message.h"
#include "xbase/QorObjectHelpers.h"
#include "xs/XCamera.h"
#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglWindow.h"

namespace
{
template <class T> T* Held(T* p)
{
    p->AddRef();
    return p;
}

IXCamera* NewCamera()
{
    IXCamera* pCamera = new XCamera();
    pCamera->AddRef();
    return pCamera;
}

// The pipeline's targets as a window holds them: the two shadow passes and
// the main pass, each keeping the camera it is given (not counted: the
// cameras outlive the set here).
class ShadowTargets : public IXOglRenderTargetSet
{
public:
    struct Target : IXOglNamedTarget
    {
        HRESULT SetTargetCamera(IXCamera* pCamera) override
        {
            m_pCamera = pCamera;
            return S_OK;
        }
        IXCamera* GetTargetCamera() const override { return m_pCamera; }
        IXCamera* m_pCamera = nullptr;
    };
    HRESULT QueryInterface(REFGUID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++m_uRefs; }
    uint32_t Release() override { return --m_uRefs; }
    IXOglNamedTarget* FindTarget(const char* pszName) override
    {
        for (auto& target : m_Targets)
            if (target.first == pszName)
                return &target.second;
        return nullptr;
    }
    std::pair<std::string, Target> m_Targets[3] = {{"BackgroundShadow", {}}, {"ForegroundShadow", {}}, {"Main", {}}};
    uint32_t m_uRefs = 0;
};

// Records the layer assignments instead of handing them to a render
// manager; draws into a renderer window (no window system behind it) whose
// render targets are the fake pipeline's.
class TestGameApp : public GameApp
{
public:
    TestGameApp(uint32_t uWidth = 1024, uint32_t uHeight = 768)
    {
        m_Display.uWidth = uWidth;
        m_Display.uHeight = uHeight;
        m_pCamera = NewCamera();
        m_pWindow->SetRenderTargetSet(&m_Targets);
    }
    ~TestGameApp() override
    {
        m_pWindow->Release();
        for (IXCamera* pCamera : m_Created)
            pCamera->Release();
        m_pCamera->Release();
        m_pCamera = nullptr;
    }
    HRESULT AssignLayer(const char* pszLayers, IXCamera* pCamera) override
    {
        m_Layers.emplace_back(pszLayers, pCamera);
        return S_OK;
    }
    IXOglWindow* GetRenderWindow() override { return m_pWindow; }
    HRESULT ShadowTarget(const char* pszTarget, IXCamera* pCamera) { return SetShadowTargetCamera(pszTarget, pCamera); }
    // The camera the window's target of that name draws from.
    IXCamera* TargetCamera(const char* pszTarget)
    {
        IXOglNamedTarget* pTarget = m_pWindow->GetRenderTargetSet()->FindTarget(pszTarget);
        return pTarget ? pTarget->GetTargetCamera() : nullptr;
    }
    IXCamera* CreateCamera() override
    {
        // The test keeps a reference of its own to see what the app lets go.
        IXCamera* pCamera = NewCamera();
        pCamera->AddRef();
        m_Created.push_back(pCamera);
        return pCamera;
    }
    HRESULT SetResourceCallback(const char* pszName, XGrmFunction function) override
    {
        m_Callbacks.emplace_back(pszName, function);
        return S_OK;
    }
    // The layers given to one camera, in order.
    std::vector<std::string> LayersOf(IXCamera* pCamera) const
    {
        std::vector<std::string> names;
        for (const auto& layer : m_Layers)
            if (layer.second == pCamera)
                names.push_back(layer.first);
        return names;
    }
    IXCamera* Main() { return m_pCamera; } // borrowed: no reference taken
    uint8_t Flags() const { return m_uDisplayFlags; }
    void SetFlags(uint8_t uFlags) { m_uDisplayFlags = uFlags; }
    uint32_t SendEvent(uint16_t uEvent)
    {
        Message message(uEvent);
        return WindowEvent(&message);
    }
    float* FollowScale() { return m_afFollowScale; }
    float* FollowOffset() { return m_afFollowOffset; }

    std::vector<std::pair<std::string, IXCamera*>> m_Layers;
    ShadowTargets m_Targets;
    XOglWindow* m_pWindow = Held(new XOglWindow());
    std::vector<IXCamera*> m_Created;
    std::vector<std::pair<std::string, XGrmFunction>> m_Callbacks;
};

std::vector<std::string> Names(std::initializer_list<const char*> names)
{
    return std::vector<std::string>(names.begin(), names.end());
}
} // namespace

TEST(GameAppLayers, CamerasAndLayersAt1024x768)
{
    TestGameApp app;
    app.SetupRenderLayers();
    // Eight cameras kept, a ninth (loading) made and let go.
    ASSERT_EQ(app.m_Created.size(), 9u);
    IXCamera* pLoading = app.m_Created[8];
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(app.GetCamera(i), app.m_Created[i]);

    const XCameraFrustum& main = app.Main()->GetFrustum();
    const float fAspect = 1024.0f / 768.0f;
    EXPECT_FLOAT_EQ(main.fLeft, -fAspect * 0.26229808f);
    EXPECT_FLOAT_EQ(main.fRight, fAspect * 0.26229808f);
    EXPECT_FLOAT_EQ(main.fBottom, -0.26229808f);
    EXPECT_FLOAT_EQ(main.fTop, 0.26229808f);
    EXPECT_EQ(main.fNear, 30.0f);
    EXPECT_EQ(main.fFar, 4200.0f);
    EXPECT_EQ(main.bOrthographic, 0);
    EXPECT_EQ(app.Main()->GetPosition().z, 600.0f);

    const float* pHud = app.GetHudArea();
    EXPECT_EQ(pHud[0], 480.0f);
    EXPECT_EQ(pHud[1], 360.0f);
    const float afCorners[8] = {0, 360, 480, 360, 0, 0, 480, 0};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(pHud[2 + i], afCorners[i]) << i;
    IXCamera* pHudCamera = app.GetCamera(0);
    EXPECT_EQ(pHudCamera->GetPosition().x, 240.0f);
    EXPECT_EQ(pHudCamera->GetPosition().y, 180.0f);
    EXPECT_EQ(pHudCamera->GetPosition().z, 600.0f);
    EXPECT_EQ(pHudCamera->GetTarget().z, 0.0f);
    EXPECT_FLOAT_EQ(pHudCamera->GetFrustum().fTop, 180.0f / 600.0f);

    // The layer lists of every camera in the order given.
    std::vector<std::string> mainLayers = app.LayersOf(app.Main());
    ASSERT_EQ(mainLayers.size(), 25u);
    EXPECT_EQ(mainLayers[0], "MainBack:Background,BackgroundShadow:Shadow");
    EXPECT_EQ(mainLayers[21], "PostProcess:3DCursors");
    EXPECT_EQ(mainLayers[22], "PostProcess:PostSmokeParticles");
    EXPECT_EQ(mainLayers[23], "MainBack:Accessories");
    EXPECT_EQ(mainLayers[24], "MainBackWater:WaterBack,BackgroundShadow:Shadow");
    std::vector<std::string> hudLayers = app.LayersOf(pHudCamera);
    ASSERT_EQ(hudLayers.size(), 17u);
    EXPECT_EQ(hudLayers[0], "PostProcess:Hud");
    EXPECT_EQ(hudLayers[13], "PostProcess:Fade");
    EXPECT_EQ(hudLayers[14], "Main:Wind,ForegroundShadow:Shadow");
    EXPECT_EQ(hudLayers[15], "PostProcess:DebugText");
    EXPECT_EQ(hudLayers[16], "PostProcess:Hud2");
    EXPECT_EQ(app.LayersOf(pLoading), Names({"PostProcess:Loading"}));
    EXPECT_EQ(app.LayersOf(app.GetCamera(1)),
              Names({"MainBack:Background,BackgroundShadow:Shadow", "MainBack:BackgroundSnow,BackgroundShadow:Shadow",
                     "RenderWater:WaterFront", "MainBack2:Foreground"}));
    EXPECT_EQ(app.LayersOf(app.GetCamera(2)),
              Names({"Main:GuiBackground,ForegroundShadow:Shadow", "PostProcess:GuiBackFade", "PostProcess:Gui1",
                     "PostProcess:GuiForeground", "PostProcess:GuiForeground2"}));
    EXPECT_EQ(app.LayersOf(app.GetCamera(3)), Names({"PostProcess:Gui2"}));
    EXPECT_EQ(app.LayersOf(app.GetCamera(4)), Names({"PostProcess:Gui3", "PostProcess:Fade"}));
    EXPECT_EQ(app.LayersOf(app.GetCamera(5)),
              Names({"RenderSmokeInput:ForegroundParticles", "RenderVelocityInput:SmokeVelocity",
                     "RenderPressureInput:SmokePressure", "GlobalLighting:GlobalLighting"}));
    EXPECT_EQ(app.m_Layers.size(), 25u + 17u + 1u + 4u + 5u + 1u + 2u + 4u);

    EXPECT_EQ(app.GetCamera(4)->GetFrustum().bOrthographic, 1);
    EXPECT_EQ(app.GetCamera(4)->GetFrustum().fRight, 384.0f);
    EXPECT_EQ(app.GetCamera(5)->GetFrustum().fNear, -500.0f);
    // The shadow cameras are the cameras of the window's two shadow targets.
    EXPECT_EQ(app.TargetCamera("BackgroundShadow"), app.GetCamera(6));
    EXPECT_EQ(app.TargetCamera("ForegroundShadow"), app.GetCamera(7));
    EXPECT_EQ(app.TargetCamera("Main"), nullptr);
    EXPECT_EQ(app.GetCamera(6)->GetPosition().x, -1000.0f);
    EXPECT_EQ(app.GetCamera(7)->GetFrustum().fFar, 4000.0f);

    // The loading camera was released: only the test's reference is left.
    pLoading->AddRef();
    EXPECT_EQ(pLoading->Release(), 1u);
    app.GetCamera(0)->AddRef();
    EXPECT_EQ(app.GetCamera(0)->Release(), 2u);
}

TEST(GameAppLayers, TallWindowLeavesTheAspectUnclamped)
{
    TestGameApp app(600, 800);
    app.SetupRenderLayers();
    EXPECT_FLOAT_EQ(app.GetAspect(), 0.75f);
    const XCameraFrustum& main = app.GetMainFrustum();
    EXPECT_LT(main.fRight, main.fTop);
    EXPECT_FLOAT_EQ(app.GetHudArea()[1], 640.0f);
}

TEST(GameAppEvents, DeactivationActivationAndCloseRequests)
{
    FakeServices services;
    GameApp::SetSystemServices(&services);
    TestGameApp app;
    // Windowed: deactivation does nothing.
    EXPECT_EQ(app.SendEvent(kMsgAppDeactivate), 0u);
    EXPECT_EQ(app.Flags() & 0x08, 0);
    app.SetFlags(0x01);
    EXPECT_EQ(app.SendEvent(kMsgAppDeactivate), 0u);
    EXPECT_EQ(app.Flags(), 0x09);
    app.SetFlags(0x01);
    EXPECT_EQ(app.SendEvent(kMsgAppActivate), 0u);
    EXPECT_EQ(app.Flags(), 0x09);
    EXPECT_EQ(services.m_nMaximised, 1);
    // Only once per deactivation.
    app.SetFlags(0x01);
    app.SendEvent(kMsgWindowShow);
    EXPECT_EQ(services.m_nMaximised, 1);
    EXPECT_EQ(app.SendEvent(kMsgToggleFullScreen), 0u);
    EXPECT_EQ(app.Flags(), 0x09);
    GameApp::SetSystemServices(nullptr);

    // Close and quit ask the game state to exit; the loop keeps running (the
    // game leaves through its flow). The exit goal is final, so this comes
    // last.
    GameState* pState = GameState::GetInstance();
    pState->Request(kGameState_FrontEnd);
    pState->Apply();
    EXPECT_EQ(app.SendEvent(kMsgWindowClose), 1u);
    EXPECT_EQ(pState->GetGoal(), uint32_t(kGameState_Exit));
    EXPECT_TRUE(pState->IsPending());
    EXPECT_TRUE(app.IsRunning());
    pState->Apply();
    for (uint16_t uEvent : {uint16_t(kMsgWindowClose), uint16_t(kMsgQuit)})
    {
        EXPECT_EQ(app.SendEvent(uEvent), 1u);
        EXPECT_FALSE(pState->IsPending());
        EXPECT_TRUE(app.IsRunning());
    }
    // Leaving: a deactivation no longer minimises.
    app.SetFlags(0x01);
    app.SendEvent(kMsgAppDeactivate);
    EXPECT_EQ(app.Flags(), 0x01);
    // The one instance starts over for the tests after this one.
    std::destroy_at(pState);
    std::construct_at(pState);
}

TEST(GameAppEvents, FollowCameraMovesWithTheMainCamera)
{
    TestGameApp app;
    app.SetupRenderLayers();
    app.FollowScale()[0] = 2.0f;
    app.FollowOffset()[1] = 5.0f;
    app.Main()->SetPosition(10.0f, 20.0f, 600.0f);
    app.Main()->SetTarget(1.0f, 2.0f, 3.0f);
    app.Update(33);
    IXCamera* pFollow = app.GetCamera(1);
    EXPECT_EQ(pFollow->GetPosition().x, 20.0f);
    EXPECT_EQ(pFollow->GetPosition().y, 25.0f);
    EXPECT_EQ(pFollow->GetPosition().z, 600.0f);
    EXPECT_EQ(pFollow->GetTarget().x, 2.0f);
    EXPECT_EQ(pFollow->GetTarget().y, 7.0f);
    EXPECT_EQ(pFollow->GetFrustum().fTop, app.Main()->GetFrustum().fTop);
}

namespace
{
class GameAppOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_nLive = Script::Datum::GetLiveCount();
        Script::InitReport();
        GameOptions::Init();
    }
    void TearDown() override
    {
        GameOptions::Term();
        Script::TermReport();
        EXPECT_EQ(Script::Datum::GetLiveCount(), m_nLive);
    }
    static std::string Option(const char* pszName)
    {
        XString strValue;
        Script::ToString(GameOptions::GetRoot(), pszName, &strValue);
        return static_cast<const char*>(strValue);
    }
    static std::vector<std::string> Args(const XCmdLine& cmdLine)
    {
        std::vector<std::string> args;
        for (uint32_t i = 0; i < cmdLine.GetCount(); ++i)
            args.emplace_back(cmdLine.GetArg(i));
        return args;
    }
    int32_t m_nLive = 0;
};
} // namespace

TEST_F(GameAppOptionsTest, CommandLineFixUps)
{
    struct Case
    {
        std::vector<const char*> args;
        std::vector<std::string> after;
        uint64_t uLobby;
    } cases[] = {
        {{}, {"/CONFIG:root:/Default.cfg"}, 0},
        {{"+connect_lobby", "109775241"}, {"+connect_lobby", "109775241", "/CONFIG:root:/Default.cfg"}, 109775241},
        {{"+CONNECT_LOBBY", "42"}, {"+CONNECT_LOBBY", "42", "/CONFIG:root:/Default.cfg"}, 42},
        {{"+connect_lobby", "42", "/WIN"}, {"+connect_lobby", "42", "/WIN"}, 0},
        {{"/WIN"}, {"/WIN"}, 0},
        // Where the player's files go does not count as an argument.
        {{"/USERDATA:/tmp/u"}, {"/USERDATA:/tmp/u", "/CONFIG:root:/Default.cfg"}, 0},
        {{"/userdata:/tmp/u", "+connect_lobby", "5"},
         {"/userdata:/tmp/u", "+connect_lobby", "5", "/CONFIG:root:/Default.cfg"},
         5},
    };
    for (const Case& c : cases)
    {
        TestGameApp app;
        XCmdLine cmdLine;
        cmdLine.SetArgs(static_cast<uint32_t>(c.args.size()), c.args.data());
        app.FixCommandLine(cmdLine);
        EXPECT_EQ(Args(cmdLine), c.after);
        EXPECT_EQ(app.GetLobbyId(), c.uLobby);
    }
    // Three arguments: the options take the lobby id.
    TestGameApp app;
    XCmdLine cmdLine;
    const char* const args[] = {"+connect_lobby", "77", "/WIN"};
    cmdLine.SetArgs(3, args);
    app.ProcessCommandLine(cmdLine);
    EXPECT_EQ(app.GetLobbyId(), 77u);
}

// "/ShadowQuality:High" twice hands one define to the window's shader
// programs, and through them to the context compiling for the window.
TEST_F(GameAppOptionsTest, ThePlayersOwnConfigurationFileReplacesTheDataRootsOnceItExists)
{
    TempUserData user;
    for (const bool bCopy : {false, true})
    {
        SCOPED_TRACE(bCopy ? "with the player's copy" : "first start");
        if (bCopy)
        {
            std::filesystem::create_directories(user.Config());
            std::ofstream(user.Config() / "Default.cfg", std::ios::binary) << "/W:800\r\n";
        }
        // The test's storage has no search path: the config root is mounted
        // as the game mounts it.
        TestRootStorage config(user.Config().string(), "config");
        TestGameApp app;
        XCmdLine cmdLine;
        app.FixCommandLine(cmdLine);
        app.UsePlayerConfig(cmdLine);
        EXPECT_EQ(Args(cmdLine), (std::vector<std::string>{bCopy ? "/CONFIG:config:/Default.cfg"
                                                                 : "/CONFIG:root:/Default.cfg"}));
        // Whatever was read, kept settings go to the player's copy, never
        // into the data root.
        app.ProcessCommandLine(cmdLine);
        app.KeepConfigAsPlayers();
        EXPECT_STREQ(app.GetConfigFile().GetPath(), "config:/Default.cfg");
        if (bCopy)
        {
            EXPECT_EQ(app.GetDisplaySettings().uWidth, 800u);
            EXPECT_EQ(app.GetConfigFile().GetLineCount(), 1u) << "the lines read are kept";
        }
    }
    // Options given on the command line read no file; kept settings still go
    // to the player's copy.
    TestGameApp app;
    XCmdLine cmdLine;
    const char* const args[] = {"/WIN"};
    cmdLine.SetArgs(1, args);
    app.FixCommandLine(cmdLine);
    app.ProcessCommandLine(cmdLine);
    app.KeepConfigAsPlayers();
    EXPECT_STREQ(app.GetConfigFile().GetPath(), "config:/Default.cfg");
}

TEST_F(GameAppOptionsTest, ShadowQualityReachesTheShaderCompiler)
{
    TestGameApp app;
    XGlRecorder::Install();
    XGlRecorder::SetVendor("NVIDIA Corporation");
    XOglContext* pContext = Held(new XOglContext());
    ASSERT_NE(pContext, nullptr);
    pContext->AttachContext(nullptr, static_cast<IXOglWindow*>(app.m_pWindow));
    app.ProcessOption("/ShadowQuality", "High");
    app.ProcessOption("/ShadowQuality", "High");
    EXPECT_EQ(app.HandShaderDefines(), S_OK);
    ASSERT_EQ(app.m_pWindow->GetShaderDefines().size(), 1u);
    EXPECT_EQ(std::string(app.m_pWindow->GetShaderDefines()[0]), "-DSHADOW_QUALITY=3");
    const char* const* ppOptions = pContext->GetCompileOptions();
    ASSERT_NE(ppOptions[0], nullptr);
    EXPECT_EQ(std::string(ppOptions[0]), "-DSHADOW_QUALITY=3");
    EXPECT_EQ(ppOptions[1], nullptr);
    pContext->Release();
    XGlLoad(nullptr);

    // Without a renderer window nothing is handed on, and the log says so.
    class NoWindowApp : public TestGameApp
    {
    public:
        IXOglWindow* GetRenderWindow() override { return nullptr; }
    } bare;
    LogCapture log;
    EXPECT_EQ(bare.HandShaderDefines(), E_FAIL);
    EXPECT_TRUE(log.Saw("shader defines are not handed on"));
    EXPECT_EQ(bare.ShadowTarget("BackgroundShadow", bare.Main()), E_FAIL);
    EXPECT_TRUE(log.Saw("no render target \"BackgroundShadow\" for its shadow camera"));
    // A window whose pipeline lacks the target: the same.
    EXPECT_EQ(app.ShadowTarget("SkyShadow", app.Main()), E_FAIL);
    EXPECT_TRUE(log.Saw("no render target \"SkyShadow\" for its shadow camera"));
}

TEST_F(GameAppOptionsTest, GameOptionsShadowQualityAndLocale)
{
    TestGameApp app;
    app.ProcessOption("/ShadowQuality", "High");
    app.ProcessOption("/shadowquality", "high");
    ASSERT_EQ(app.GetShaderDefines().size(), 1u);
    EXPECT_EQ(std::string(app.GetShaderDefines()[0]), "-DSHADOW_QUALITY=3");
    app.ProcessOption("/ShadowQuality", "Ultra");
    ASSERT_EQ(app.GetShaderDefines().size(), 1u);
    EXPECT_EQ(std::string(app.GetShaderDefines()[0]), "-DSHADOW_QUALITY=0");
    EXPECT_EQ(app.FindShaderDefine("-DSHADOW"), 0);
    EXPECT_EQ(app.FindShaderDefine("-DOTHER"), -1);

    const std::pair<const char*, uint32_t> locales[] = {
        {"US", 1}, {"japan", 3}, {"Nowhere", 3}, {"korea", 2}, {"EUROPE", 0}};
    for (const auto& locale : locales)
    {
        app.ProcessOption("/locale", locale.first);
        EXPECT_EQ(app.GetLocale(), locale.second) << locale.first;
    }

    app.ProcessOption("/aa", "fxaa");
    EXPECT_TRUE(app.IsFxaaRequested());
    app.ProcessOption("/AA", "Off");
    EXPECT_FALSE(app.IsFxaaRequested());

    EXPECT_FALSE(app.IsUnpaced());
    for (const char* pszName : {"/NOMOVIES", "/forcesaveonboot", "/AUDIOASSERTS", "/NOPLAYABLEINTRO", "/nosound",
                                "/NOMUSIC", "/unpaced"})
        app.ProcessOption(pszName, "");
    EXPECT_TRUE(app.IsUnpaced());
    EXPECT_EQ(Option("ShowMovies"), "0");
    for (const char* pszName : {"ForceSaveOnBoot", "AudioAsserts", "NoPlayableIntro", "NoSound", "NoMusic"})
        EXPECT_EQ(Option(pszName), "true") << pszName;
}

// A software renderer starts with the cheapest video settings (no
// anti-aliasing, low shadows); what the settings file sets, read after,
// still wins. The shadow quality reads back from the define list, medium
// without a define or for a value out of range.
TEST_F(GameAppOptionsTest, SoftwareRenderersStartCheapAndTheSettingsFileWins)
{
    TestGameApp app;
    EXPECT_EQ(app.GetShadowQuality(), GameApp::kShadowQuality_Medium);
    app.ProcessOption("/AA", "Fxaa");
    app.UseCheapestVideoSettings();
    EXPECT_FALSE(app.IsFxaaRequested());
    EXPECT_EQ(app.GetShadowQuality(), GameApp::kShadowQuality_Low);
    ASSERT_EQ(app.GetShaderDefines().size(), 1u);
    EXPECT_EQ(std::string(app.GetShaderDefines()[0]), "-DSHADOW_QUALITY=1");

    app.ProcessOption("/ShadowQuality", "High");
    app.ProcessOption("/AA", "Fxaa");
    EXPECT_TRUE(app.IsFxaaRequested());
    EXPECT_EQ(app.GetShadowQuality(), GameApp::kShadowQuality_High);
    ASSERT_EQ(app.GetShaderDefines().size(), 1u);
    app.ProcessOption("/ShadowQuality", "Ultra");
    EXPECT_EQ(app.GetShadowQuality(), GameApp::kShadowQuality_Medium);
}

// The effects' detail follows the renderer the probe found: light (with the
// cheapest settings and 30 frames a second) where it draws on the processor,
// full on a graphics card, and the settings file, read after, wins either
// way. Only drawing reads it: the running application answers for it.
TEST_F(GameAppOptionsTest, LightEffectsAreChosenForASoftwareRendererOnly)
{
    struct Case
    {
        const char* pszRenderer;
        const char* pszFileSays; // the settings file's "/EffectsDetail", or null
        uint32_t uDetail;
        uint32_t uFrameRateCap;
    };
    const Case aCases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", nullptr, GameApp::kEffectsDetail_Light, 30},
        {"Google SwiftShader", nullptr, GameApp::kEffectsDetail_Light, 30},
        {"GeForce GTX 970/PCIe/SSE2", nullptr, GameApp::kEffectsDetail_Full, 0},
        {"", nullptr, GameApp::kEffectsDetail_Full, 0},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "Full", GameApp::kEffectsDetail_Full, 30},
        {"GeForce GTX 970/PCIe/SSE2", "Light", GameApp::kEffectsDetail_Light, 0},
        {"GeForce GTX 970/PCIe/SSE2", "Bright", GameApp::kEffectsDetail_Full, 0},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(std::string(c.pszRenderer) + " / " + (c.pszFileSays ? c.pszFileSays : "-"));
        QorPtr<GFXRendererOptions::RendererOptions> pOptions(new GFXRendererOptions::RendererOptions);
        pOptions->m_strRenderer = c.pszRenderer;
        pOptions->m_bSoftware = GFXRendererOptions::RendererOptions::IsSoftwareRenderer(c.pszRenderer);
        TestGameApp app;
        const uint32_t uCapBefore = app.GetFrameRateCap();
        app.SetRendererOptions(pOptions.Get());
        app.FitVideoSettingsToRenderer();
        if (c.pszFileSays)
            app.ProcessOption("/EffectsDetail", c.pszFileSays);
        EXPECT_EQ(app.GetEffectsDetail(), c.uDetail);
        EXPECT_EQ(app.GetFrameRateCap(), c.uFrameRateCap ? c.uFrameRateCap : uCapBefore);
        EXPECT_EQ(GameApp::DrawsLightEffects(), c.uDetail == GameApp::kEffectsDetail_Light);
    }
    EXPECT_FALSE(GameApp::DrawsLightEffects()) << "no application, no light effects";
}

// Only an input script or a real turn count asks for a scripted run (and
// with it the thousand-step unpaced frames): a count the run would refuse
// asks for nothing, so a mistyped option never leaves a game racing.
TEST_F(GameAppOptionsTest, ScriptedRunOptions)
{
    struct Case
    {
        const char* pszScript;
        const char* pszTurns;
        bool bAsked;
        uint32_t uTurns;
        const char* pszReport;
    } cases[] = {
        {nullptr, nullptr, false, 0, ""},
        {"common:/Input.txt", nullptr, true, 0, ""},
        {"", nullptr, false, 0, ""},
        {nullptr, "20", true, 20, ""},
        {nullptr, "100000", true, 100000, ""},
        {"common:/Input.txt", "3", true, 3, ""},
        {nullptr, "0", false, 0, ""},
        {nullptr, "00", false, 0, ""},
        {nullptr, "abc", false, 0, "PlayTurns: \"abc\" is not a turn count\n"},
        {nullptr, "-3", false, 0, "PlayTurns: \"-3\" is not a turn count\n"},
        {nullptr, "100001", false, 0, "PlayTurns: 100001 is more than 100000\n"},
        {nullptr, "99999999999999999999", false, 0, "PlayTurns: 4294967295 is more than 100000\n"},
        {"common:/Input.txt", "abc", true, 0, "PlayTurns: \"abc\" is not a turn count\n"},
    };
    for (const Case& c : cases)
    {
        GameOptions::Term();
        GameOptions::Init();
        if (c.pszScript)
            Script::Datum::Add(GameOptions::GetRoot(), "InputScript", c.pszScript);
        if (c.pszTurns)
            Script::Datum::Add(GameOptions::GetRoot(), "PlayTurns", c.pszTurns);
        const std::string what = std::string(c.pszScript ? c.pszScript : "-") + " " + (c.pszTurns ? c.pszTurns : "-");
        testing::internal::CaptureStdout();
        EXPECT_EQ(GameApp::IsScriptedRunAsked(), c.bAsked) << what;
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << what;
        const char* pszScript = nullptr;
        uint32_t uTurns = 7;
        testing::internal::CaptureStdout();
        EXPECT_EQ(GameApp::ReadScriptedRun(&pszScript, &uTurns, true), c.bAsked) << what;
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.pszReport) << what;
        EXPECT_EQ(uTurns, c.uTurns) << what;
        EXPECT_EQ(std::string(pszScript ? pszScript : ""), std::string(c.pszScript ? c.pszScript : "")) << what;
    }
}

TEST(GameAppLanguage, PlatformLanguageAndFiles)
{
    static const char* s_pszPlatform = nullptr;
    GamePlatformHooks hooks;
    hooks.pfnGetLanguage = []() { return s_pszPlatform; };
    SetGamePlatformHooks(hooks);
    struct Case
    {
        const char* pszPlatform;
        const char* pszLocale;
        uint32_t uLanguage;
        const char* pszFile;
    } cases[] = {
        {"german", "EUROPE", 4, "data:/language/AllTextGer.bin"},
        {"GERMAN", "EUROPE", 4, "data:/language/AllTextGer.bin"},
        {"czech", "EUROPE", 2, "data:/language/AllTextEng.bin"},
        {"czech", "US", 2, "data:/language/AllTextUsa.bin"},
        {nullptr, "US", 0, "data:/language/AllTextUsa.bin"},
        {nullptr, "EUROPE", 0, "data:/language/AllTextEng.bin"},
        {"klingon", "EUROPE", 0, "data:/language/AllTextEng.bin"},
        {"spanish", "EUROPE", 9, "data:/language/AllTextSpa.bin"},
    };
    for (const Case& c : cases)
    {
        TestGameApp app;
        s_pszPlatform = c.pszPlatform;
        app.ProcessOption("/LOCALE", c.pszLocale);
        app.SelectLanguage();
        EXPECT_EQ(app.GetLanguage(), c.uLanguage);
        EXPECT_STREQ(app.GetLanguageFileName(app.GetLanguage()), c.pszFile);
    }
    SetGamePlatformHooks(GamePlatformHooks());

    TestGameApp app;
    AssertCatcher catcher;
    app.GetLanguage();
    EXPECT_TRUE(catcher.Saw("m_bLanguageIsSet"));
}

TEST(GameAppBuild, BuildInformation)
{
    TempDir dir;
    TestRootStorage root(dir.Path().string());
    {
        TestGameApp app;
        app.ReadBuildInfo();
        EXPECT_EQ(app.GetVersion(), 0.0f);
        EXPECT_STREQ(app.GetBuildName(), "MS#1");
        EXPECT_EQ(app.GetChangeList(), 0);
        EXPECT_EQ(app.GetSteamBuild(), 0);
    }
    dir.Write("BuildInfo.txt", "Version: 1.25\r\nName: Release Two\r\nChangelist 4711\r\n");
    dir.Write("SteamBuildVersion.txt", "389\n");
    {
        TestGameApp app;
        app.ReadBuildInfo();
        EXPECT_EQ(app.GetVersion(), 1.25f);
        EXPECT_STREQ(app.GetBuildName(), " Release Two");
        EXPECT_EQ(app.GetChangeList(), 4711);
        EXPECT_EQ(app.GetSteamBuild(), 389);
    }
    // 40 characters with no carriage return: 31 kept, terminated.
    dir.Write("BuildInfo.txt", "Name:ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd");
    {
        TestGameApp app;
        app.ReadBuildInfo();
        EXPECT_STREQ(app.GetBuildName(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    }
    dir.Write("BuildInfo.txt", "Name:Short");
    {
        TestGameApp app;
        app.ReadBuildInfo();
        EXPECT_STREQ(app.GetBuildName(), "Short");
    }
}

TEST(GameMainProbes, FramebufferCheck)
{
    struct Case
    {
        bool bHaveExtensions;
        const char* pszExtensions;
        uint32_t uLanguage;
        bool bPass;
        const char* pszTitle;
    } cases[] = {
        {true, "GL_ARB_texture GL_EXT_framebuffer_object GL_ARB_other", 9, true, nullptr},
        {true, "GL_ARB_framebuffer_object", 9, true, nullptr},
        {true, "GL_ARB_texture_float", 9, false, "OpenGL extension support missing"},
        {true, "", 7, false, "OpenGL-Erweiterung fehlt"},
        {true, "", 12, false, "Extension OpenGL manquante"},
        {true, "", 21, false, "OpenGL extension support missing"},
        // A context without the string lacks the extension.
        {false, "", 9, false, "OpenGL extension support missing"},
    };
    for (const Case& c : cases)
    {
        FakeServices services;
        services.m_Probe.bHaveExtensions = c.bHaveExtensions;
        services.m_Probe.strExtensions = c.pszExtensions;
        services.m_uLanguage = c.uLanguage;
        EXPECT_EQ(CheckFramebufferSupport(&services), c.bPass) << c.pszExtensions;
        ASSERT_EQ(services.m_Titles, std::vector<std::string>{"Zarvik"});
        if (c.pszTitle)
        {
            ASSERT_EQ(services.m_Boxes.size(), 1u);
            EXPECT_EQ(services.m_Boxes[0].first, c.pszTitle);
        }
        else
            EXPECT_TRUE(services.m_Boxes.empty());
    }
}

TEST(GameMainProbes, ShaderWarningOnlyForARealShortfall)
{
    const int32_t anGood[2][kLimit_Count] = {{81, 81, 0, 0, 7, 92, 9}, {390, 372, 22, 19, 11, 31, 9}};
    auto Setup = [&](FakeServices& services) {
        services.m_Probe.bHaveProgramQuery = true;
        for (uint32_t t = 0; t < 2; ++t)
            for (uint32_t i = 0; i < kLimit_Count; ++i)
            {
                services.m_Probe.anLimits[t][i] = anGood[t][i];
                services.m_Probe.abValid[t][i] = true;
            }
    };
    {
        FakeServices services;
        Setup(services);
        EXPECT_TRUE(CheckShaderLimits(&services));
        EXPECT_TRUE(services.m_Boxes.empty());
    }
    {
        // The vertex target answers errors for the ALU, texture and
        // indirection limits (values 0): not compared.
        FakeServices services;
        Setup(services);
        services.m_Probe.anLimits[0][kLimit_AluInstructions] = 0;
        services.m_Probe.abValid[0][kLimit_AluInstructions] = false;
        EXPECT_TRUE(CheckShaderLimits(&services));
        EXPECT_TRUE(services.m_Boxes.empty());
    }
    {
        FakeServices services;
        Setup(services);
        services.m_Probe.anLimits[1][kLimit_TexIndirections] = 18;
        services.m_uLanguage = 21;
        EXPECT_FALSE(CheckShaderLimits(&services));
        ASSERT_EQ(services.m_Boxes.size(), 1u);
        EXPECT_EQ(services.m_Boxes[0].first.substr(0, 9), "Brak obs\xC5");
    }
    {
        // No program query: skipped with a failure, nothing shown.
        FakeServices services;
        EXPECT_FALSE(CheckShaderLimits(&services));
        EXPECT_TRUE(services.m_Boxes.empty());
    }
}

// A card below the minimum: every start logs the warning, and it is shown
// once per user-data folder (a mark in the config folder remembers it); a
// folder that takes no saves shows it each time. It is shown in the game's
// own window, on the legal screen, never as a system box before the window:
// the start leaves it for the flow, which takes it once, titled and worded
// in the system's language.
TEST(GameMainProbes, TheShaderWarningIsLeftForTheLegalScreenOncePerUserDataFolder)
{
    FakeServices services;
    GameApp::SetSystemServices(&services);
    TempDir user;
    const char* pszTitle = nullptr;
    const char* pszText = nullptr;
    const auto Taken = [&] {
        pszTitle = pszText = nullptr;
        return GameApp::TakeLegalScreenWarning(&pszTitle, &pszText);
    };
    uint32_t uTaken = 0;
    {
        TestRootStorage config(user.Path().string(), "config");
        for (int nStart = 0; nStart < 3; ++nStart)
        {
            TestGameApp app;
            GameApp::SetShaderWarningPending(true);
            app.ShowShaderWarningOnce();
            app.ShowShaderWarningOnce(); // one start asks once
            uTaken += Taken() ? 1u : 0u;
            EXPECT_FALSE(Taken()); // and the legal screen takes it once
        }
        EXPECT_EQ(uTaken, 1u);
        EXPECT_TRUE(std::filesystem::exists(user.Path() / "ShaderWarningShown"));
        // A card that is not short shows nothing.
        TestGameApp app;
        GameApp::SetShaderWarningPending(false);
        std::filesystem::remove(user.Path() / "ShaderWarningShown");
        app.ShowShaderWarningOnce();
        EXPECT_FALSE(Taken());
    }
    {
        // No config folder to remember it in.
        TestGameApp app;
        GameApp::SetShaderWarningPending(true);
        app.ShowShaderWarningOnce();
        EXPECT_TRUE(Taken());
        GameApp::SetShaderWarningPending(true);
        app.ShowShaderWarningOnce();
        EXPECT_TRUE(Taken());
    }
    // In the system's language: English, then German.
    EXPECT_STREQ(pszTitle, "OpenGL shader support missing");
    EXPECT_NE(std::string(pszText).find("below minimum specifications"), std::string::npos);
    services.m_uLanguage = 7;
    GameApp::SetShaderWarningPending(true);
    {
        TestGameApp app;
        app.ShowShaderWarningOnce();
    }
    EXPECT_TRUE(Taken());
    EXPECT_NE(std::string(pszText).find("Mindestanforderungen"), std::string::npos);
    // No system box at all.
    EXPECT_TRUE(services.m_Boxes.empty());
    GameApp::SetSystemServices(nullptr);
    GameApp::SetShaderWarningPending(false);
}

TEST(GameMainProbes, SecondInstanceGivesUpAfterFiveTries)
{
    FakeServices services;
    services.m_Probe.bHaveExtensions = true;
    services.m_Probe.strExtensions = "GL_EXT_framebuffer_object";
    services.m_nLockAnswer = 0;
    GameApp::SetSystemServices(&services);
    EXPECT_EQ(GameMain(), 1);
    GameApp::SetSystemServices(nullptr);
    EXPECT_EQ(services.m_nTries, 5);
    EXPECT_EQ(services.m_Sleeps, std::vector<uint32_t>(5, 1000));
    ASSERT_EQ(services.m_Boxes.size(), 1u);
    EXPECT_EQ(services.m_Boxes[0], std::make_pair(std::string("Error"), std::string("Zarvik is already running.")));
    // No framebuffer extension: the program ends before the lock.
    FakeServices missing;
    GameApp::SetSystemServices(&missing);
    EXPECT_EQ(GameMain(), 1);
    GameApp::SetSystemServices(nullptr);
    EXPECT_EQ(missing.m_nTries, 0);
}

TEST(GameAppLayers, ResourceCallbacksInOrder)
{
    TestGameApp app;
    app.RegisterResourceCallbacks();
    ASSERT_EQ(app.m_Callbacks.size(), 19u);
    EXPECT_EQ(app.m_Callbacks[0].first, "CustomDrawCreate");
    EXPECT_EQ(app.m_Callbacks[2].first, "CreateRootNode");
    EXPECT_EQ(app.m_Callbacks[12].first, "CreateLandscapeGeometry");
    EXPECT_EQ(app.m_Callbacks[18].first, "ClimbingRopeCreate");
    for (uint32_t i = 0; i < 19; ++i)
    {
        EXPECT_EQ(app.m_Callbacks[i].first, GameApp::kResourceCallbackNames[i]);
        ASSERT_FALSE(app.m_Callbacks[i].second.IsEmpty());
        for (uint32_t j = 0; j < i; ++j)
            EXPECT_NE(app.m_Callbacks[i].second, app.m_Callbacks[j].second) << i << " " << j;
    }
    // A stand-in has the type of the creator it stands in for (the scene
    // creators of rows 0 and 2, the instance creators of the others),
    // creates nothing and says which creator is missing.
    for (uint32_t i = 0; i < 19; ++i)
    {
        const XGrmFunction& function = app.m_Callbacks[i].second;
        EXPECT_EQ(function.pfnCustomInit != nullptr, i == 0 || i == 2) << i;
        EXPECT_EQ(function.pfnCustomInstance != nullptr, i != 0 && i != 2) << i;
        EXPECT_EQ(function.pfnMeshInit, nullptr) << i;
    }
    {
        LogCapture log;
        EXPECT_EQ(app.m_Callbacks[13].second.pfnCustomInstance(nullptr), S_OK);
        EXPECT_TRUE(log.Saw("CreateWaterGeometry"));
    }
    {
        LogCapture log;
        app.m_Callbacks[0].second.pfnCustomInit(nullptr);
        EXPECT_TRUE(log.Saw("CustomDrawCreate"));
    }

    // A creator handed in by its library replaces the stand-in of its row,
    // until it is taken back; unknown names are refused.
    static int s_nCalls = 0;
    HRESULT (*pfnCreator)(XCustomInstance*) = [](XCustomInstance*) {
        ++s_nCalls;
        return S_OK;
    };
    EXPECT_FALSE(GameApp::SetCreationCallback("NoSuchCallback", pfnCreator));
    const XGrmFunction before = app.m_Callbacks[12].second;
    ASSERT_TRUE(GameApp::SetCreationCallback("CreateLandscapeGeometry", pfnCreator));
    app.m_Callbacks.clear();
    app.RegisterResourceCallbacks();
    EXPECT_EQ(app.m_Callbacks[12].second, XGrmFunction(pfnCreator));
    EXPECT_TRUE(GameApp::SetCreationCallback("CreateLandscapeGeometry", nullptr));
    app.m_Callbacks.clear();
    app.RegisterResourceCallbacks();
    EXPECT_EQ(app.m_Callbacks[12].second, before);
}

namespace
{
class StepApp : public TestGameApp
{
public:
    void Step(const char* pszStep) override { m_Steps.emplace_back(pszStep); }
    std::vector<std::string> m_Steps;
};
} // namespace

TEST(GameAppLife, InitialiseAndShutdownRunTheirStepsInOrder)
{
    FakeServices services;
    services.m_Probe.strVendor = "Vendor";
    GameApp::SetSystemServices(&services);
    GameApp::SetAnalyticsEnabled(false);
    static int s_nShutdownPumps = 0;
    GamePlatformHooks hooks;
    hooks.pfnUpdate = []() { return ++s_nShutdownPumps < 3; };
    SetGamePlatformHooks(hooks);
    AssertCatcher catcher; // the missing options and tables are reported
    TempUserData user;
    {
        StepApp app;
        app.Initialise(0);
        EXPECT_EQ(app.m_Steps, c_GameAppInitialiseSteps);
        // The renderer options sized the display for the probed screen.
        ASSERT_NE(app.GetRendererOptions(), nullptr);
        EXPECT_EQ(std::string(app.GetRendererOptions()->GetVendor()), "Vendor");
        EXPECT_EQ(app.GetDisplaySettings().uWidth, 1920u);
        // A tweak datum a round left in the cache goes before the datum
        // system ends.
        const char kTweak[] = "Tweak = 1;";
        Script::Datum* pTweak = Script::Datum::LoadText(kTweak, sizeof(kTweak) - 1, "tweak");
        ASSERT_NE(pTweak, nullptr);
        TweakCache::Register(pTweak);
        pTweak->Release();
        app.m_Steps.clear();
        app.Shutdown();
        EXPECT_EQ(app.m_Steps, c_GameAppShutdownSteps);
        EXPECT_EQ(s_nShutdownPumps, 3);
        EXPECT_FALSE(catcher.Saw("g_Lock == 0"));
    }
    SetGamePlatformHooks(GamePlatformHooks());
    GameApp::SetAnalyticsEnabled(true);
    GameApp::SetSystemServices(nullptr);
}
