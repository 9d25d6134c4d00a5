#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "TaskTestSupport.h"
#include "analytics/XAnalyticsManager.h"
#include "net/IXConnection.h"
#include "qorhelp/XCmdLine.h"
#include "support/AssertCatcher.h"
#include "support/FakeTicks.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "platform/window/XSdlWindow.h"
#include "xapp/Message.h"
#include "xapp/Qor3dAppBase.h"
#include "xapp/QorTaskAppBase.h"
#include "xapp/TaskManager.h"
#include "xapp/TelnetObject.h"
#include "xapp/TelnetService.h"
#include "xbase/Logging.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Timer.h"
#include "xbase/XMultiStorage.h"

namespace
{
class FakeClock
{
public:
    FakeClock()
    {
        g_nFakeTicks = 0;
        QorSetTickSource(&FakeTicks, 1000);
    }
    ~FakeClock() { QorSetTickSource(nullptr, 0); }
};

// A real-time application whose frames record their time; each update moves
// the fake clock by the next stall of the script and quits after the last.
class Recording3dApp : public QorHelp::Qor3dAppBase
{
public:
    std::vector<uint32_t> m_Stalls;
    std::vector<uint32_t> m_FrameTimes;
    void Update(uint32_t uMilliseconds) override
    {
        m_FrameTimes.push_back(uMilliseconds);
        size_t n = m_FrameTimes.size();
        if (n <= m_Stalls.size())
            g_nFakeTicks += m_Stalls[n - 1];
        if (n >= m_Stalls.size())
            Quit();
    }
};

class RecordingTaskApp : public QorHelp::QorTaskAppBase
{
public:
    std::vector<std::pair<std::string, std::string>> m_Options;
    void ProcessOption(const XString& strName, const XString& strValue) override
    {
        m_Options.emplace_back(static_cast<const char*>(strName), static_cast<const char*>(strValue));
        if (strName == "/CONFIG")
            LoadConfigFile(strValue);
        else
            QorTaskAppBase::ProcessOption(strName, strValue);
    }
};
} // namespace

TEST(Qor3dAppBaseTest, FrameTimeIsCappedScaledAndFixed)
{
    struct Case
    {
        uint32_t uFixedStep;
        float fScale;
        uint32_t uElapsed;
        uint32_t uExpected;
    } const aCases[] = {
        {0, 1.0f, 16, 16},
        {0, 1.0f, 150, 150},
        {0, 1.0f, 400, 150},          // a stall is capped
        {0, 1.0f, 0xFFFFFFF0u, 150},  // a wrapped clock too
        {0, 2.0f, 400, 300},          // the cap comes before the scale
        {0, 0.001f, 16, 1},           // truncates to 0, which becomes 1
        {0, 1.0f, 0, 1},
        {33, 1.0f, 400, 33},          // a fixed step whatever the frame took
        {33, 1.0f, 5, 33},
        {33, 0.5f, 5, 16},
    };
    for (const Case& c : aCases)
    {
        Recording3dApp app;
        app.SetFixedStep(c.uFixedStep);
        app.SetTimeScale(c.fScale);
        app.Frame(c.uElapsed);
        ASSERT_EQ(app.m_FrameTimes.size(), 1u);
        EXPECT_EQ(app.m_FrameTimes[0], c.uExpected) << c.uElapsed << " ms, step " << c.uFixedStep << ", scale "
                                                    << c.fScale;
        EXPECT_EQ(app.GetFrameCount(), 1u);
    }
}

// A paced loop waits for the display's refresh, or for a cap below it even
// when the vertical sync already waits: a software renderer's menus at 30
// frames a second on a 60 Hz or a 144 Hz display alike.
TEST(Qor3dAppBaseTest, APacedLoopWaitsForTheRefreshOrACapBelowIt)
{
    struct Case
    {
        uint32_t uRefresh, uCap;
        bool bVSync;
        uint32_t uExpected;
    };
    const Case aCases[] = {
        {60, 0, false, 60},  {0, 0, false, 60},   // unset refresh: 60 Hz
        {60, 0, true, 0},                         // the swap waits
        {60, 30, false, 30}, {144, 30, true, 30}, // the cap waits, synced or not
        {0, 30, false, 30},  {30, 30, false, 30}, {24, 30, false, 24}, // a cap above the refresh adds nothing
        {24, 30, true, 0},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(QorHelp::Qor3dAppBase::FramePaceHz(c.uRefresh, c.uCap, c.bVSync), c.uExpected)
            << c.uRefresh << " Hz, cap " << c.uCap << (c.bVSync ? ", synced" : "");
}

// The next frame's tick, from the tick the last frame was due at and the
// time it ended (a period of 33): the following tick while it is ahead; a
// frame a little over a tick long starts the next at once, due at the tick
// it ran into (so a run of 36-unit frames keeps 33 a frame, not 66); more
// than a tick behind, the count starts afresh from now, without a burst of
// frames to catch up.
TEST(Qor3dAppBaseTest, AFrameLongerThanATickStartsTheNextAtOnce)
{
    struct Case
    {
        uint64_t nDue, nNow, nExpected;
    };
    const Case aCases[] = {
        {0, 500, 533},                     // the first frame waits one period
        {1000, 1010, 1033}, {1000, 1032, 1033}, // on time: the next tick
        {1000, 1033, 1033}, {1000, 1036, 1033}, // just over a tick: at once
        {1000, 1066, 1033},                // a whole tick over: still at once
        {1000, 1067, 1067}, {1000, 1113, 1113}, // more than a tick behind: afresh
    };
    for (const Case& c : aCases)
    {
        const uint64_t nNext = QorHelp::Qor3dAppBase::NextFrameTick(c.nDue, c.nNow, 33);
        EXPECT_EQ(nNext, c.nExpected) << "due " << c.nDue << ", now " << c.nNow;
    }
    // Frames of 40 while the period is 33: each starts as the last ends
    // until the count falls more than a tick behind and restarts; over 30
    // frames the loop never waits, where waiting for the tick after each
    // late frame would have made them 73 apart.
    uint64_t nDue = 1000, nNow = 1000;
    uint64_t nWaited = 0;
    for (int i = 0; i < 30; ++i)
    {
        nNow += 40;
        nDue = QorHelp::Qor3dAppBase::NextFrameTick(nDue, nNow, 33);
        if (nDue > nNow)
        {
            nWaited += nDue - nNow;
            nNow = nDue;
        }
    }
    EXPECT_EQ(nWaited, 0u);
    EXPECT_EQ(nNow, 1000u + 30u * 40u);
}

TEST(Qor3dAppBaseTest, RunMeasuresFramesWithTheEngineClock)
{
    FakeClock clock;
    Recording3dApp app;
    // The first frame sees 0 ms (taken as 1); each later one the stall of the
    // update before it, capped at 150.
    app.m_Stalls = {16, 400, 33, 0};
    EXPECT_EQ(app.Run(), S_OK);
    EXPECT_EQ(app.m_FrameTimes, (std::vector<uint32_t>{1, 16, 150, 33}));
    EXPECT_FALSE(app.IsRunning());
    // 4 frames over 449 ms, the first sample counting no frame.
    EXPECT_NEAR(app.GetFrameStats().GetFps(), 3.0 * 1000.0 / 449.0, 1e-6);
}

TEST(Qor3dAppBaseTest, WindowEventsEndTheLoopAndToggleFullScreen)
{
    MessagePool pool;
    ASSERT_TRUE(pool.Create(1024));
    Recording3dApp app;
    EXPECT_EQ(app.WindowEvent(QorNewMessage<WindowSystemEvent>(kMsgWindowShow, 1u)), 1u);
    EXPECT_TRUE(app.IsRunning());
    EXPECT_EQ(app.WindowEvent(QorNewMessage<WindowSystemEvent>(kMsgToggleFullScreen, 0u)), 1u);
    EXPECT_EQ(app.GetDisplayFlags() & QorHelp::Qor3dAppBase::kDisplayToggle, QorHelp::Qor3dAppBase::kDisplayToggle);
    // The toggle flips full screen once, at the end of the frame's update.
    app.Frame(16);
    EXPECT_EQ(app.GetDisplayFlags(), QorHelp::Qor3dAppBase::kDisplayFullScreen);
    app.Frame(16);
    EXPECT_EQ(app.GetDisplayFlags(), QorHelp::Qor3dAppBase::kDisplayFullScreen);

    EXPECT_EQ(app.WindowEvent(QorNewMessage<WindowSystemEvent>(kMsgWindowClose, 0u)), 0u);
    EXPECT_FALSE(app.IsRunning());
    // A quit ends the loop too; a closed loop still draws the frame in flight.
    app.m_FrameTimes.clear();
    app.Frame(16);
    EXPECT_TRUE(app.m_FrameTimes.empty());
    EXPECT_EQ(app.WindowEvent(nullptr), 0u);
}

TEST(Qor3dAppBaseTest, SetDisplayKeepsRefreshRatesAndDepthsWhole)
{
    // A byte would turn 360 Hz into 104 Hz and 256 Hz into 0.
    struct Case
    {
        uint32_t uRefresh;
        uint32_t uDepth;
        bool bFullScreen;
    };
    for (const Case& c : {Case{60, 32, false}, Case{360, 32, true}, Case{256, 24, false}, Case{500, 48, true}})
    {
        SCOPED_TRACE(c.uRefresh);
        Recording3dApp app;
        app.SetDisplay(c.bFullScreen, c.uDepth, 2560, 1440, 1, c.uRefresh);
        const XDisplaySettings settings = app.GetDisplaySettings();
        EXPECT_EQ(settings.uRefreshRate, c.uRefresh);
        EXPECT_EQ(settings.uRefreshRate2, c.uRefresh);
        EXPECT_EQ(settings.uDepth, c.uDepth);
        EXPECT_EQ(settings.uDepth2, c.uDepth);
        EXPECT_EQ(settings.uWidth, 2560u);
        EXPECT_EQ(settings.bFullScreen, c.bFullScreen ? 1 : 0);
        EXPECT_NE(app.GetDisplayFlags() & QorHelp::Qor3dAppBase::kDisplayChange, 0) << "applied at the next frame";
    }
}

TEST(Qor3dAppBaseTest, UpdateRestoresDeterministicFloatingPoint)
{
    Recording3dApp app;
    unsigned int uSaved = _mm_getcsr();
    _mm_setcsr(0x1F80 | 0x6000 | 0x8040); // round toward zero, FTZ and DAZ
    app.Qor3dAppBase::Update(16);
    EXPECT_EQ(_mm_getcsr() & 0xFFC0u, 0x1F80u);
    _mm_setcsr(uSaved);
}

namespace
{
// A task application started for one test (no render manager or camera
// class is linked into this test program).
class QorTaskAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AssertCatcher catcher;
        ASSERT_EQ(m_App.Start("Task App"), S_OK);
        EXPECT_TRUE(catcher.Saw("m_pCamera != 0"));
        g_TaskLog.clear();
    }
    void TearDown() override { m_App.Stop(); }

    RecordingTaskApp m_App;
};
} // namespace

TEST_F(QorTaskAppTest, StartCreatesTheTaskManagerAndTimerAndStopRemovesThem)
{
    TaskManager* pTm = m_App.GetTaskManager();
    ASSERT_NE(pTm, nullptr);
    EXPECT_EQ(TaskManager::GetInstance(), pTm);
    EXPECT_TRUE(pTm->IsSplitMode());
    BaseTask* pTimer = pTm->GetTask(pTm->GetFirstChild(kTaskIdRoot));
    ASSERT_NE(pTimer, nullptr);
    EXPECT_STREQ(pTimer->GetClass()->GetClassName(), "TimerService");

    m_App.Update(25);
    EXPECT_EQ(TimerService::GetTime(), 20u); // due at 0, 10 and 20

    ScriptedService* pService = QorNewTask<ScriptedService>();
    pService->AddRef();
    pTm->AddTask(pService);
    m_App.Stop();
    // Shut-down removes every task (each gets its death message first).
    EXPECT_EQ(pTm->GetFirstChild(kTaskIdRoot), 0u);
    EXPECT_EQ(pService->GetTaskId(), kTaskIdInvalid);
    EXPECT_EQ(g_TaskLog.back(), "s:msg@66");
    XString strName;
    QorGetRezur()->GetApplicationName(&strName);
    EXPECT_STREQ(strName, "");
    pService->Release();
}

TEST_F(QorTaskAppTest, NestedPauseAndGameTime)
{
    TaskManager* pTm = m_App.GetTaskManager();
    EXPECT_EQ(m_App.Pause(), S_OK);
    EXPECT_EQ(m_App.Pause(), S_FALSE);
    EXPECT_TRUE(m_App.IsPaused());
    m_App.Update(10); // the request applies during this update
    EXPECT_TRUE(pTm->IsPaused());
    EXPECT_EQ(m_App.Resume(), S_FALSE);
    m_App.Update(10);
    EXPECT_TRUE(pTm->IsPaused()); // only the last Resume reaches the manager

    // While paused the frame passes 0 ms, so the game clock stands; the
    // task-manager time still moves with the paused time.
    m_App.Frame(40);
    EXPECT_EQ(m_App.GetRunningTime(), 10u);
    m_App.Update(30);
    EXPECT_EQ(m_App.GetRunningTime(), 10u);
    EXPECT_EQ(m_App.GetPausedTime(), 40u);
    EXPECT_EQ(pTm->GetGraphicalTime(), 50u);

    // The resume applies during the next update, which still counts as
    // paused; after it the task-manager time is the running time again.
    EXPECT_EQ(m_App.Resume(), S_OK);
    m_App.Update(10);
    EXPECT_FALSE(pTm->IsPaused());
    EXPECT_FALSE(m_App.IsPaused());
    EXPECT_EQ(m_App.GetPausedTime(), 50u);
    m_App.Update(10);
    EXPECT_EQ(pTm->GetGraphicalTime(), 20u);

    // SetTime rebases: the next update passes 5000 plus the frame.
    EXPECT_EQ(m_App.SetTime(5000), S_OK);
    m_App.Update(16);
    EXPECT_EQ(pTm->GetGraphicalTime(), 5016u);
}

TEST_F(QorTaskAppTest, EngineOptions)
{
    XCmdLine cmd;
    cmd.Parse("/FS /W:1280 /H:720 /REFRESH:75 /VSYNC:0 /UNKNOWN:1");
    m_App.ProcessCommandLine(cmd);
    XDisplaySettings settings = m_App.GetDisplaySettings();
    EXPECT_EQ(settings.bFullScreen, 1);
    EXPECT_EQ(settings.uWidth, 1280u);
    EXPECT_EQ(settings.uHeight, 720u);
    EXPECT_EQ(settings.uRefreshRate, 75);
    EXPECT_EQ(settings.uRefreshRate2, 75);
    EXPECT_EQ(settings.nVerticalSync, 0);
    cmd.Parse("/WIN");
    m_App.ProcessCommandLine(cmd);
    EXPECT_EQ(m_App.GetDisplaySettings().bFullScreen, 0);

    // Bad numbers keep the previous value and are warned about by name.
    struct Bad
    {
        const char* pszOption;
    } const aBad[] = {{"/W:0"}, {"/H:0"}, {"/W:-1280"}, {"/W:abc"}, {"/H:720px"}, {"/W:"},
                      {"/W:99999999999999999999"}, {"/H:2147483648"}, {"/REFRESH:999"}, {"/REFRESH:0"},
                      {"/REFRESH:256"}, {"/VSYNC:2147483648"}, {"/VSYNC:x"}, {"/VSYNC:5"}};
    for (const Bad& b : aBad)
    {
        SCOPED_TRACE(b.pszOption);
        LogCapture log;
        cmd.Parse(b.pszOption);
        m_App.ProcessCommandLine(cmd);
        XDisplaySettings now = m_App.GetDisplaySettings();
        EXPECT_EQ(now.uWidth, 1280u);
        EXPECT_EQ(now.uHeight, 720u);
        EXPECT_EQ(now.uRefreshRate, 75);
        EXPECT_EQ(now.uRefreshRate2, 75);
        EXPECT_EQ(now.nVerticalSync, 0);
        std::string name(b.pszOption);
        EXPECT_TRUE(log.Saw("Option " + name.substr(0, name.find(':')))) << log.Text();
    }
    cmd.Parse("/W:+640 /H:16384 /REFRESH:255 /VSYNC:-1");
    m_App.ProcessCommandLine(cmd);
    EXPECT_EQ(m_App.GetDisplaySettings().uWidth, 640u);
    EXPECT_EQ(m_App.GetDisplaySettings().uHeight, 16384u);
    EXPECT_EQ(m_App.GetDisplaySettings().uRefreshRate, 255);
    EXPECT_EQ(m_App.GetDisplaySettings().nVerticalSync, -1);

    uint32_t uSavedMask = QorGetLogLevelMask();
    struct Case
    {
        const char* pszValue;
        uint32_t uMask;
    } const aCases[] = {{"ALL", 63}, {"WARN", 54}, {"ERROR", 20}, {"warn", 0}, {"", 0}};
    for (const Case& c : aCases)
    {
        bool bWarned = false;
        {
            LogCapture log;
            m_App.ProcessOption("/LOG", c.pszValue);
            bWarned = log.Saw("Option /LOG");
        }
        EXPECT_EQ(QorGetLogLevelMask(), c.uMask) << c.pszValue;
        // An unknown level keeps its meaning (logging off) but is warned about.
        EXPECT_EQ(bWarned, c.uMask == 0) << c.pszValue;
    }
    QorSetLogLevelMask(uSavedMask);
}

// A program warns about the options nobody handles; the engine's own names
// must count as known, exactly as written (names are case-sensitive and a
// value follows ':').
TEST(QorTaskAppOptionNames, EngineOptionsAreKnownAsWritten)
{
    for (const char* pszName :
         {"/WIN", "/FS", "/W", "/H", "/LOG", "/REFRESH", "/VSYNC", "/TELNET", "/HTTP", "/WEBROOT", "/PROFILE"})
        EXPECT_TRUE(QorHelp::QorTaskAppBase::IsEngineOption(pszName)) << pszName;
    for (const char* pszName : {"/win", "/W=640", "/CONFIG", "/FRAMES", "WIN", "", "/"})
        EXPECT_FALSE(QorHelp::QorTaskAppBase::IsEngineOption(pszName)) << pszName;
}

TEST_F(QorTaskAppTest, ConfigurationFileOptionsAndLines)
{
    char szPath[] = "/tmp/qor_taskcfg_XXXXXX";
    int fd = mkstemp(szPath);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(szPath, std::ios::binary) << "/W:1280 //H:720 /FS";
    // The application's search path opens rooted paths only: "cfg:" names
    // the temporary folder.
    std::string strPath = szPath;
    std::string strFolder = strPath.substr(0, strPath.rfind('/') + 1);
    char szCwd[4096];
    ASSERT_NE(getcwd(szCwd, sizeof(szCwd)), nullptr);
    ASSERT_EQ(chdir(strFolder.c_str()), 0);
    m_App.GetSearchPath()->AddRoot("cfg", "./", nullptr);
    std::string strRooted = "cfg:" + strPath.substr(strFolder.size());

    XCmdLine cmd;
    cmd.Parse(("/CONFIG:" + strRooted).c_str());
    m_App.ProcessCommandLine(cmd);
    XDisplaySettings settings = m_App.GetDisplaySettings();
    EXPECT_EQ(settings.uWidth, 1280u);
    EXPECT_EQ(settings.uHeight, 600u); // commented out
    EXPECT_EQ(settings.bFullScreen, 1);

    EXPECT_EQ(m_App.SetConfigInt("/W", -5), S_OK);
    EXPECT_EQ(m_App.SetConfigUnsigned("/H", 720u), S_OK);
    EXPECT_EQ(m_App.SetConfigFloat("/GAMMA", 1.5f), S_OK);
    EXPECT_EQ(m_App.SetConfigFlag("/FS"), S_OK);
    EXPECT_EQ(m_App.DisableConfigValue("/FS"), S_OK);
    std::ifstream in(szPath, std::ios::binary);
    std::string strText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(strText, "/W:-5\r\n/H:720\r\n/GAMMA:1.500000\r\n//FS\r\n");
    EXPECT_EQ(chdir(szCwd), 0);
    std::remove(szPath);
}

TEST_F(QorTaskAppTest, ConfigurationFilesThatIncludeEachOtherAreRefused)
{
    // Root targets are relative to the working folder.
    TempDir dir;
    char szCwd[4096];
    ASSERT_NE(getcwd(szCwd, sizeof(szCwd)), nullptr);
    ASSERT_EQ(chdir(dir.Path().string().c_str()), 0);
    m_App.GetSearchPath()->AddRoot("cfg", "./", nullptr);
    dir.Write("self.cfg", "/W:100 /CONFIG:cfg:self.cfg");
    dir.Write("a.cfg", "/W:200 /CONFIG:cfg:b.cfg");
    dir.Write("b.cfg", "/H:300 /CONFIG:cfg:a.cfg");
    // A chain deeper than the cap, each file under another name.
    for (uint32_t i = 0; i < 20; ++i)
        dir.Write("deep" + std::to_string(i) + ".cfg", "/W:" + std::to_string(i + 1) + " /CONFIG:cfg:deep" +
                                                         std::to_string(i + 1) + ".cfg");
    struct Case
    {
        const char* pszFile;
        const char* pszMessage;
        size_t nConfigOptions; // each file is read once: its /CONFIG seen once
    } const aCases[] = {
        {"cfg:self.cfg", "includes itself", 1},
        {"cfg:a.cfg", "includes itself", 2},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszFile);
        m_App.m_Options.clear();
        LogCapture log;
        m_App.LoadConfigFile(c.pszFile);
        size_t nConfigs = 0;
        for (const auto& option : m_App.m_Options)
            nConfigs += option.first == "/CONFIG" ? 1 : 0;
        EXPECT_EQ(nConfigs, c.nConfigOptions);
        EXPECT_TRUE(log.Saw(c.pszMessage)) << log.Text();
    }
    m_App.m_Options.clear();
    LogCapture log;
    m_App.LoadConfigFile("cfg:deep0.cfg");
    EXPECT_EQ(m_App.GetDisplaySettings().uWidth, QorHelp::QorTaskAppBase::kMaxConfigDepth);
    EXPECT_TRUE(log.Saw("nested deeper than")) << log.Text();
    EXPECT_EQ(chdir(szCwd), 0);
}

TEST_F(QorTaskAppTest, DebugServicesStartOnlyWhenAnOptionAsksForThem)
{
    TaskManager* pTm = m_App.GetTaskManager();
    m_App.StartDebugServices();
    EXPECT_EQ(TelnetService::c_pTheInstance, nullptr);
    EXPECT_EQ(m_App.GetProfileStream().GetListener(), nullptr);

    // Ephemeral loopback ports (the HTTP server's start is tested with it).
    XCmdLine cmd;
    cmd.Parse("/TELNET:127.0.0.1:0 /PROFILE:127.0.0.1:0");
    m_App.ProcessCommandLine(cmd);
    m_App.StartDebugServices();

    ASSERT_NE(TelnetService::c_pTheInstance, nullptr);
    EXPECT_EQ(pTm->GetTask(TelnetService::c_pTheInstance->GetTaskId()), TelnetService::c_pTheInstance);
    EXPECT_TRUE(TelnetObject::IsInitialised());
    EXPECT_NE(TelnetObject::GetListenPort(), 0);
    ASSERT_NE(m_App.GetProfileStream().GetListener(), nullptr);
    EXPECT_EQ(m_App.GetProfileStream().GetListener()->GetConnected(), uint32_t{IXConnection::kListening});

    m_App.Stop();
    EXPECT_FALSE(TelnetObject::IsInitialised());
    TelnetObject::Configure(nullptr);
}

TEST_F(QorTaskAppTest, AnalyticsFallBackOnTheNullManager)
{
    m_App.StartDefaultAnalytics(); // no kit and no key here
    IXAnalyticsManager* pManager = m_App.GetAnalyticsManager();
    ASSERT_NE(pManager, nullptr);
    EXPECT_EQ(pManager->GetClass(), &XAnalyticsManager::c_class);
    EXPECT_EQ(pManager->LogPlay(), E_NOTIMPL);
    m_App.Update(16); // updates the manager without effect
}

// The movie library is not linked here: no movie manager can be made, and
// destroying one that does not exist is reported.
TEST_F(QorTaskAppTest, WithoutAMovieClassNoMovieManagerIsMade)
{
    AssertCatcher catcher;
    EXPECT_TRUE(XFAILED(m_App.CreateMovieManager(nullptr)));
    EXPECT_EQ(m_App.GetMovieManager(), nullptr);
    catcher.Clear();
    EXPECT_EQ(m_App.DestroyMovieManager(), E_FAIL);
    EXPECT_TRUE(catcher.Saw("m_MovieManager"));
}

namespace
{
// An application whose every frame says whether it could be held as the
// script of answers gives (the last answer repeats), and quits nothing.
class HoldingApp : public QorHelp::Qor3dAppBase
{
public:
    std::vector<bool> m_Still;
    size_t m_uAsked = 0;
    bool CanHoldFrame() override
    {
        const bool bStill = m_Still.empty() ? false : m_Still[std::min(m_uAsked, m_Still.size() - 1)];
        ++m_uAsked;
        return bStill;
    }
};
} // namespace

// A frame is held once the application has said for kSettleFrames frames in
// a row that nothing changed; a change draws the very next frame, and a
// window event (a key, the mouse) does too, whatever the application says.
TEST(Qor3dAppBaseTest, UnchangedFramesAreHeldAndAChangeOrAnEventDrawsAtOnce)
{
    ASSERT_EQ(QorHelp::Qor3dAppBase::kSettleFrames, 2u);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // Per frame: the application's answer, whether an event is queued before
    // it, and whether the frame is held.
    struct Step
    {
        bool bStill, bEvent, bHeld;
    };
    struct Case
    {
        const char* pszWhat;
        std::vector<Step> steps;
    } const aCases[] = {
        {"never still", {{false, false, false}, {false, false, false}, {false, false, false}}},
        {"still from the start",
         {{true, false, false}, {true, false, true}, {true, false, true}, {true, false, true}}},
        {"a change draws once more, then holds again",
         {{true, false, false}, {true, false, true}, {false, false, false}, {true, false, false}, {true, false, true}}},
        {"an event draws though nothing changed",
         {{true, false, false}, {true, false, true}, {true, true, false}, {true, false, false}, {true, false, true}}},
    };
    for (const Case& c : aCases)
    {
        HoldingApp app;
        for (const Step& step : c.steps)
            app.m_Still.push_back(step.bStill);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            if (c.steps[i].bEvent)
            {
                SDL_Event event{};
                event.type = SDL_KEYDOWN;
                event.key.keysym.scancode = SDL_SCANCODE_DOWN;
                ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
            }
            app.Frame(33);
            EXPECT_EQ(app.IsFrameHeld(), c.steps[i].bHeld) << c.pszWhat << ", frame " << i;
        }
        uint32_t uHeld = 0;
        for (const Step& step : c.steps)
            uHeld += step.bHeld ? 1u : 0u;
        EXPECT_EQ(app.GetFramesHeld(), uHeld) << c.pszWhat;
        EXPECT_EQ(app.GetFrameCount(), c.steps.size()) << c.pszWhat;
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

namespace
{
// An application that never says a frame is unchanged and defers the
// frames the script of answers names (the last answer repeats).
class DeferringApp : public QorHelp::Qor3dAppBase
{
public:
    std::vector<bool> m_Defers;
    size_t m_uAsked = 0;
    // The time each drawn frame moved the drawing's clocks by.
    std::vector<uint32_t> m_Drawn;
    bool DefersFrame() override
    {
        const bool bDefers = m_Defers.empty() ? false : m_Defers[std::min(m_uAsked, m_Defers.size() - 1)];
        ++m_uAsked;
        return bDefers;
    }
    uint32_t DrawMilliseconds(uint32_t uFrameTime) override
    {
        m_Drawn.push_back(uFrameTime);
        return uFrameTime;
    }
};
} // namespace

// A frame the application defers (a slow motion it draws at a lower pace)
// is held at once, without the settling an unchanged one waits for; a
// window event draws its own frame and the kAnswerFrames after it, which
// the application is not asked to defer: the screens take a key on the way
// through the game's input, and its answer must not wait for the pace.
TEST(Qor3dAppBaseTest, AFrameTheApplicationDefersIsHeldButNotRightAfterAnEvent)
{
    ASSERT_EQ(QorHelp::Qor3dAppBase::kAnswerFrames, 4u);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // Per frame: the application's answer if asked, whether an event is
    // queued before it, whether it is asked and whether the frame is held.
    struct Step
    {
        bool bDefers, bEvent, bAsked, bHeld;
    };
    struct Case
    {
        const char* pszWhat;
        std::vector<Step> steps;
    } const aCases[] = {
        {"never deferred", {{false, false, true, false}, {false, false, true, false}}},
        {"deferred from the start", {{true, false, true, true}, {true, false, true, true}}},
        {"one in three drawn",
         {{true, false, true, true}, {false, false, true, false}, {true, false, true, true}, {true, false, true, true},
          {false, false, true, false}}},
        {"an event and the frames after it draw",
         {{true, false, true, true},
          {true, true, false, false},
          {true, false, false, false},
          {true, false, false, false},
          {true, false, false, false},
          {true, false, false, false},
          {true, false, true, true}}},
    };
    for (const Case& c : aCases)
    {
        DeferringApp app;
        // The events earlier checks queued count as the first frame's: it
        // and the frames after it draw first.
        for (uint32_t i = 0; i <= QorHelp::Qor3dAppBase::kAnswerFrames; ++i)
            app.Frame(33);
        EXPECT_EQ(app.GetFramesHeld(), 0u);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            if (c.steps[i].bEvent)
            {
                SDL_Event event{};
                event.type = SDL_KEYDOWN;
                event.key.keysym.scancode = SDL_SCANCODE_DOWN;
                ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
            }
            // The script answers in the order asked.
            app.m_Defers.assign(1, c.steps[i].bDefers);
            app.m_uAsked = 0;
            app.Frame(33);
            EXPECT_EQ(app.m_uAsked, c.steps[i].bAsked ? 1u : 0u) << c.pszWhat << ", frame " << i;
            EXPECT_EQ(app.IsFrameHeld(), c.steps[i].bHeld) << c.pszWhat << ", frame " << i;
        }
        uint32_t uHeld = 0;
        for (const Step& step : c.steps)
            uHeld += step.bHeld ? 1u : 0u;
        EXPECT_EQ(app.GetFramesHeld(), uHeld) << c.pszWhat;
        // Each drawn frame moves the drawing's clocks by its own time and
        // that of the frames deferred before it: a clip keeps its speed.
        uint32_t uDrawnTime = 0;
        for (uint32_t u : app.m_Drawn)
            uDrawnTime += u;
        const uint32_t uWarmUp = (QorHelp::Qor3dAppBase::kAnswerFrames + 1) * 33;
        const uint32_t uTrailing = c.steps.back().bHeld ? 33u * [&] {
            uint32_t n = 0;
            for (size_t i = c.steps.size(); i > 0 && c.steps[i - 1].bHeld; --i)
                ++n;
            return n;
        }()
                                                         : 0u;
        EXPECT_EQ(uDrawnTime + uTrailing, uWarmUp + 33u * c.steps.size()) << c.pszWhat;
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// The paced loop's wait ends as soon as an event is queued and leaves it for
// the pump, which drains it in the same frame: an event that arrives while
// the loop waits is answered by the next frame, not the one after.
TEST(Qor3dAppBaseTest, TheFrameWaitEndsOnAnEventAndLeavesItForTheNextPump)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    XSdlWindow::PumpEvents();
    EXPECT_FALSE(XSdlWindow::WaitForEvent(1));
    for (int i = 0; i < 3; ++i)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = SDL_SCANCODE_DOWN;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        // A long limit: the queued event ends the wait at once.
        EXPECT_TRUE(XSdlWindow::WaitForEvent(60000));
        const uint32_t uBefore = XSdlWindow::GetEventCount();
        XSdlWindow::PumpEvents();
        EXPECT_EQ(XSdlWindow::GetEventCount(), uBefore + 1) << "wait " << i;
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// An idle wait sleeps between its looks for events rather than polling: a
// wait of five looks' length with nothing queued looks about five times (a
// sleep on a loaded machine only lasts longer, so never more), and an event
// queued meanwhile is still seen by the next look.
TEST(Qor3dAppBaseTest, AnIdleFrameWaitSleepsBetweenItsLooksForEvents)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    XSdlWindow::PumpEvents();
    constexpr uint32_t kLooks = 5;
    const uint32_t uBefore = XSdlWindow::GetEventLooks();
    EXPECT_FALSE(XSdlWindow::WaitForEvent(kLooks * XSdlWindow::kEventLookMs));
    const uint32_t uLooks = XSdlWindow::GetEventLooks() - uBefore;
    EXPECT_GE(uLooks, 1u);
    // The first look, one after each sleep, and one for a clock that read
    // the end a tick short.
    EXPECT_LE(uLooks, kLooks + 2) << "the wait polls instead of sleeping";
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}
