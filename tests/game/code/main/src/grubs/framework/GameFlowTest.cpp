// The game flow driven by the engine's task manager at the 33 ms step with
// one frame per step, every neighbour faked through its seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "SnapshotTestSupport.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/GameFlowHooks.h"
#include "grubs/framework/GameIds.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ReplayMan.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/Trackable.h"
#include "grubs/framework/TurnTrace.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "xbase/QorClassManager.h"
#include "xbase/Win32Storage.h"
#include "xbase/XString.h"
#include "xbase/XUnit.h"

namespace
{
// The match's flow logic as the test moves it.
uint32_t g_LogicState = 0;
std::vector<std::string> g_MatchLog;

class FakeFlowLogic : public BaseFlowLogic
{
    QOR_DECLARE_CLASS(FakeFlowLogic)
public:
    uint32_t GetState() override { return g_LogicState; }
    void Start(TaskObject* pEnder) override { g_MatchLog.push_back(pEnder ? "start with ender" : "start"); }
    void Activate() override { g_MatchLog.push_back("activate"); }
    void Initialise() override { g_MatchLog.push_back("logic initialise"); }
};

class FakeFlowEnder : public BaseFlowEnder
{
    QOR_DECLARE_CLASS(FakeFlowEnder)
public:
    void Initialise() override { g_MatchLog.push_back("ender initialise"); }
};

struct Probe : Trackable
{
    void Peek(const uint32_t&, TrackableValue& rValue, uint8_t) override { rValue.SetNoComment(); }
    void Poke(const uint32_t&, TrackableValue& rValue, uint8_t) override { rValue.SetNoComment(); }
};

// The front end's scene as its toys run it: a child of the tree's root that
// makes entities and looks names up as it goes, so what it leaves behind
// follows the time spent in the front end (a passing effect every step, a
// kept entity and a new mood name every third).
class FakeScene : public TaskObject
{
    QOR_DECLARE_CLASS(FakeScene)
public:
    std::vector<std::unique_ptr<Probe>> m_Kept;
    uint32_t m_uSteps = 0;
    int32_t LogicalUpdate(uint32_t) override
    {
        Probe passing;
        if (++m_uSteps % 3 == 0)
        {
            m_Kept.push_back(std::make_unique<Probe>());
            Dictionary::Lookup(("Mood" + std::to_string(m_uSteps)).c_str());
        }
        return 1;
    }
};
} // namespace

QOR_IMPLEMENT_CLASS(FakeFlowLogic, BaseFlowLogic, nullptr, nullptr)
QOR_IMPLEMENT_CLASS(FakeFlowEnder, BaseFlowEnder, nullptr, nullptr)
QOR_IMPLEMENT_CLASS(FakeScene, TaskObject, nullptr, nullptr)

namespace
{
class FakeFlowHooks : public GameFlowHooks
{
public:
    std::vector<std::string> m_Steps;   // "name"
    std::vector<uint32_t> m_StepTimes;  // the timer at each
    std::vector<std::string> m_Bundles; // "+path", "-path"
    std::vector<std::string> m_Events;
    uint32_t m_Now = 0;
    std::string m_FailBundle;
    float m_fAspect = 16.0f / 9.0f;
    bool m_bMoviePlaying = false;
    bool m_bSkippable = false;
    bool m_bSkipKey = false;
    int32_t m_nFadeSteps = 0;
    QorClass* m_pLogicClass = nullptr;
    QorClass* m_pEnderClass = nullptr;
    // Match statistics.
    bool m_bPortalActive = false;
    bool m_bNextMission = false;
    int32_t m_nEnderState = -1;
    int32_t m_nWinner = -1;
    bool m_bTeamWithoutGamer = false;
    bool m_bRetry = false;
    std::vector<float> m_RenderStates;

    void OnStep(const char* pszStepName) override
    {
        m_Steps.emplace_back(pszStepName);
        m_StepTimes.push_back(m_Now);
    }
    uint32_t GetMilliseconds() override { return m_Now; }
    HRESULT LoadBundle(const char* pszPath) override
    {
        m_Bundles.push_back(std::string("+") + pszPath);
        return m_FailBundle == pszPath ? E_FAIL : S_OK;
    }
    HRESULT UnloadBundle(const char* pszPath) override
    {
        m_Bundles.push_back(std::string("-") + pszPath);
        return S_OK;
    }
    void SetRenderStateValue(float fValue) override { m_RenderStates.push_back(fValue); }
    void SetScreenClear(bool bOn, const float* pRgba) override
    {
        m_Events.push_back(bOn && pRgba[3] == 1.0f && pRgba[0] == 0.0f ? "clear black" : "clear other");
    }
    void DrawFrameNow() override { m_Events.emplace_back("draw now"); }
    // The player's save data is the last thing the flow's loads start and
    // the title's entry the first it draws: their times show where the
    // loads ran.
    void InitSaveData() override
    {
        m_Events.emplace_back("save data");
        m_SaveDataTimes.push_back(m_Now);
    }
    std::vector<uint32_t> m_SaveDataTimes;
    void FeEnter() override { m_Events.emplace_back("title entered"); }
    void LoadingShow() override { m_Events.emplace_back("loading shown"); }
    void LoadingRelease() override { m_Events.emplace_back("loading released"); }
    void LoadingFadeFromBlack() override { m_Events.emplace_back("fade from black"); }
    void LoadingFadeToBlack() override { m_Events.emplace_back("fade to black"); }
    HRESULT CompileShaderLibrary() override { return S_OK; }
    float GetAspect() override { return m_fAspect; }
    bool IsMoviePlaying() override { return m_bMoviePlaying; }
    bool IsMovieSkippable() override { return m_bSkippable; }
    bool IsSkipKeyDown() override { return m_bSkipKey; }
    void StopApplication() override { m_Events.emplace_back("stop"); }
    void ResetSkylight() override { m_Events.emplace_back("skylight"); }
    void CreateShadowColourUniform(const float* p) override { m_Events.push_back("shadow " + Rgba(p)); }
    void CreateWaterColourUniform(const float* p) override { m_Events.push_back("water " + Rgba(p)); }
    bool IsFadeInProgress() override { return m_nFadeSteps > 0 && m_nFadeSteps-- > 0; }
    float m_fFadeOpacity = 0.0f;
    float GetFadeOpacity() override { return m_fFadeOpacity; }
    void CreateScreen(const char* pszName) override { m_Events.push_back(std::string("screen ") + pszName); }
    // The warning waiting for the legal screen, if any: taken once.
    bool m_bLegalWarning = false;
    bool TakeLegalScreenWarning(const char** ppszTitle, const char** ppszText) override
    {
        if (!m_bLegalWarning)
            return false;
        m_bLegalWarning = false;
        *ppszTitle = "Title";
        *ppszText = "Text";
        return true;
    }
    void ShowScreenNotice(const char* pszTitle, const char* pszText) override
    {
        m_Events.push_back(std::string("notice ") + pszTitle + " / " + pszText);
    }
    void SetBootVideo(const char* pszMovie, bool bWide) override
    {
        m_Events.push_back(bWide ? "bootVideo shown, bootVideo43 hidden" : "bootVideo43 shown, bootVideo hidden");
    }
    QorClass* GetFlowEnderClass() override { return m_pEnderClass; }
    QorClass* GetFlowLogicClass() override { return m_pLogicClass; }
    HRESULT LoadMatchFile(const char* pszPath) override
    {
        m_Events.push_back(std::string("match file ") + pszPath);
        if (!m_bReadLevels)
            return S_OK;
        // As the match spec's import reads it: a file that is no datum text
        // does not load.
        Script::Datum* pLevel = Script::Datum::Load(pszPath);
        if (!pLevel)
            return E_FAIL;
        pLevel->Release();
        return S_OK;
    }
    bool m_bReadLevels = false;
    // The online run's answers, one a call (the last one repeats); none:
    // no run asked.
    std::vector<int32_t> m_OnlineAnswers;
    size_t m_uOnlineCalls = 0;
    int32_t StepOnlineRun() override
    {
        if (m_OnlineAnswers.empty())
            return kOnlineRun_None;
        const int32_t nAnswer = m_OnlineAnswers[std::min(m_uOnlineCalls, m_OnlineAnswers.size() - 1)];
        ++m_uOnlineCalls;
        return nAnswer;
    }
    void OnlineRunLevelLoaded() override { m_Events.emplace_back("online level loaded"); }
    void FinishOnlineRun() override { m_Events.emplace_back("online finished"); }
    // An online match whose other machines have ended the first
    // m_uRivalsEnded turns.
    bool m_bOnlineMatch = false;
    uint32_t m_uRivalsEnded = 0;
    bool IsOnlineMatch() override { return m_bOnlineMatch; }
    bool HaveRivalsEndedTurns(uint32_t uTurns) override { return uTurns <= m_uRivalsEnded; }
    void SendMatchSpecIfHost() override { m_Events.emplace_back("send match description"); }
    void PutMatchSpecInPlay() override { m_Events.emplace_back("spec in play"); }
    bool IsPortalActive() override { return m_bPortalActive; }
    bool HasNextMission() override { return m_bNextMission; }
    void AdvanceMission() override { m_Events.emplace_back("advance mission"); }
    void RestartMission() override { m_Events.emplace_back("restart mission"); }
    int32_t GetMatchEnderState() override { return m_nEnderState; }
    bool HasMatchStats() override { return m_nEnderState >= 0; }
    int32_t GetWinningAlliance() override { return m_nWinner; }
    bool AllianceHasTeamWithoutGamer(int32_t) override { return m_bTeamWithoutGamer; }
    bool GetRetryMission() override { return m_bRetry; }
    // The scene is made at each entry to the front end, as the toy manager
    // is.
    bool m_bScene = false;
    void CreateFrontEndToys() override
    {
        TaskMan* pTaskMan = TaskMan::GetInstance();
        if (!m_bScene || !pTaskMan)
            return;
        auto* pScene = static_cast<FakeScene*>(FakeScene::QorCreate());
        pTaskMan->AddChild(pTaskMan->GetRoot(), pScene);
    }
    // The match's start as the replays keep it, and a kept one read back.
    std::vector<uint8_t> m_Start = {0xFF, 0x00, 1, 2};
    std::vector<std::vector<uint8_t>> m_StartsRead;
    bool m_bCancel = false;
    HRESULT WriteMatchStart(std::vector<uint8_t>* pBytes) override
    {
        *pBytes = m_Start;
        return S_OK;
    }
    HRESULT ReadMatchStart(const uint8_t* pBytes, uint32_t uSize) override
    {
        m_StartsRead.emplace_back(pBytes, pBytes + uSize);
        return uSize > 2 ? S_OK : E_FAIL;
    }
    bool IsCancelDown() override { return m_bCancel; }
    // The turn ender: asked to abort (as a quit asks).
    bool m_bTurnEnder = false;
    uint32_t m_uEndTurns = 0;
    bool HasTurnEnder() override { return m_bTurnEnder; }
    void EndTurn() override { ++m_uEndTurns; }

    static std::string Rgba(const float* p)
    {
        char sz[64];
        std::snprintf(sz, sizeof(sz), "%.2f %.2f %.2f %.2f", p[0], p[1], p[2], p[3]);
        return sz;
    }
    bool Saw(const std::string& event) const
    {
        return std::find(m_Events.begin(), m_Events.end(), event) != m_Events.end();
    }
};

class GameFlowTest : public ::testing::Test
{
protected:
    // The flow makes its managers by class through the class registry.
    static void SetUpTestSuite()
    {
        QorClassManager::Shutdown();
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
    }
    static void TearDownTestSuite() { QorClassManager::Shutdown(); }
    void SetUp() override
    {
        ResetGameStateForTest();
        g_UiLock = 0;
        g_InviteCodaCount = 0;
        g_LogicState = 0;
        g_MatchLog.clear();
        GameFlow::SetMoviePosition(0);
        GameFlow::SetHooks(&m_Hooks);
        GameOptions::Init();
        m_pEngine = static_cast<TaskManager*>(TaskManager::QorCreate());
        m_pEngine->AddRef();
        ASSERT_EQ(m_pEngine->Init(), S_OK);
        m_pEngine->SetSplitMode(true);
        m_pTaskMan = static_cast<TaskMan*>(TaskMan::QorCreate());
        m_pTaskMan->AddRef();
        m_pEngine->AddTask(m_pTaskMan);
        m_pFlow = static_cast<GameFlow*>(GameFlow::QorCreate());
        m_pTaskMan->SetRoot(m_pFlow);
    }
    void TearDown() override
    {
        m_pTaskMan->RemoveChildren(m_pFlow);
        m_pTaskMan->SetRoot(nullptr);
        m_pEngine->Shutdown();
        m_pEngine->Release();
        m_pTaskMan->Release();
        GameOptions::Term();
        GameFlow::SetHooks(nullptr);
        ResetGameStateForTest();
        g_UiLock = 0;
        g_InviteCodaCount = 0;
    }

    // One logical step and one frame.
    void Step()
    {
        m_uTime += 33;
        m_Hooks.m_Now = m_uTime;
        m_pEngine->Update(&m_uTime);
    }
    // Steps until the flow stands in the step (at most uLimit steps).
    bool RunTo(GameFlow::Step step, uint32_t uLimit = 1000)
    {
        for (uint32_t i = 0; i < uLimit; ++i)
        {
            if (m_pFlow->GetStep() == step && !m_pFlow->GetOverride())
                return true;
            Step();
        }
        return m_pFlow->GetStep() == step;
    }
    uint32_t TimeOf(const char* pszStep) const
    {
        for (size_t i = 0; i < m_Hooks.m_Steps.size(); ++i)
            if (m_Hooks.m_Steps[i] == pszStep)
                return m_Hooks.m_StepTimes[i];
        return 0;
    }
    std::vector<std::string> BundleLoads() const
    {
        std::vector<std::string> out;
        for (const std::string& s : m_Hooks.m_Bundles)
            out.push_back(s);
        return out;
    }

    AssertCatcher m_Catcher; // the test data has no group files
    FakeFlowHooks m_Hooks;
    TaskManager* m_pEngine = nullptr;
    TaskMan* m_pTaskMan = nullptr;
    GameFlow* m_pFlow = nullptr;
    uint32_t m_uTime = 0;
};

const std::vector<std::string> c_BootSteps = {
    "GameFlow::StepStart",           "GameFlow::StepWaitStart",       "GameFlow::StepInitCore",
    "GameFlow::StepLoadBootGui",     "GameFlow::StepWaitSignIn",      "GameFlow::StepQueueMainBundles",
    "GameFlow::StepDelay3",          "GameFlow::StepDelay2",          "GameFlow::StepDelay1",
    "GameFlow::StepKillScreen",      "GameFlow::StepLegalScreen",     "GameFlow::StepLegalWait",
    "GameFlow::StepLegalDone",       "GameFlow::StepBootMovie",       "GameFlow::StepCheckMovies",
    "GameFlow::StepMovieWait",       "GameFlow::StepBootMovie",       "GameFlow::StepMoviesDone",
    "GameFlow::StepLoadWeapons",     "GameFlow::StepFadeToLoading",   "GameFlow::StepDrawLoading",
    "GameFlow::StepLoadGameData",    "GameFlow::StepCreateDebugText", "GameFlow::StepApplyBoot",
    "GameFlow::StepRequestFrontEnd", "GameFlow::StepWaitFrontEnd",    "GameFlow::StepEnterFrontEnd",
    "GameFlow::StepFrontEndEntered", "GameFlow::StepWaitPortal",      "GameFlow::StepResume2",
    "GameFlow::StepResume1",         "GameFlow::StepFrontEndIdle"};
} // namespace

TEST_F(GameFlowTest, BootWalksTheStepsLoadsTheBundlesAndHoldsTheLegalScreen)
{
    m_Hooks.m_nFadeSteps = 0;
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    for (int i = 0; i < 10; ++i)
        Step(); // the front end idles without new step names
    EXPECT_EQ(m_Hooks.m_Steps, c_BootSteps);
    const std::vector<std::string> bundles = {
        "+bundles:/Startup.bdl", "+bundles:/core.bdl",        "+bundles:/font.bdl",
        "+bundles:/BootGui.bdl", "+bundles:/SuperBundle.bdl", "+bundles:/WeaponParticles.bdl",
        "+bundles:/In-Game.bdl", "+bundles:/Gui.bdl",         "+bundles:/Weapons.bdl",
        "-bundles:/BootGui.bdl", "+bundles:/GuiBackMain.bdl"};
    EXPECT_EQ(m_Hooks.m_Bundles, bundles);
    EXPECT_EQ(m_pFlow->GetBundleMask(),
              0x0002u | 0x8000u | 0x4000u | 0x0001u | 0x0800u | 0x0400u | 0x0010u | 0x0200u | 0x0040u);
    // The legal screen: at least its 5000 ms, and the queue pumped only
    // while it waits (all four masks in before it ends).
    EXPECT_GE(TimeOf("GameFlow::StepLegalDone") - TimeOf("GameFlow::StepLegalScreen"), GameFlow::kLegalMs);
    EXPECT_LT(TimeOf("GameFlow::StepLegalDone") - TimeOf("GameFlow::StepLegalScreen"), GameFlow::kLegalMs + 100);
    EXPECT_EQ(m_pFlow->GetQueuedCount(), 0u);
    EXPECT_TRUE(m_Hooks.Saw("screen ScreenLegal"));
    EXPECT_FALSE(m_Hooks.Saw("notice Title / Text"));
    EXPECT_TRUE(m_Hooks.Saw("screen BootVideo"));
    EXPECT_TRUE(m_Hooks.Saw("clear black"));
    // Everything loaded behind the legal screen: no loading screen to put
    // on screen at once.
    EXPECT_FALSE(m_Hooks.Saw("draw now"));
    EXPECT_TRUE(m_Hooks.Saw("skylight"));
    EXPECT_TRUE(m_Hooks.Saw("shadow 0.75 0.75 0.75 1.00"));
    EXPECT_TRUE(m_Hooks.Saw("water 1.00 1.00 1.00 1.00"));
    EXPECT_EQ(m_Hooks.m_RenderStates, std::vector<float>({1.0f}));
    // The walked movie list starts again from its first entry.
    EXPECT_EQ(GameFlow::GetMoviePosition(), 0u);
    EXPECT_EQ(g_UiLock, 0);
    EXPECT_EQ(GameState::GetInstance()->GetCurrent(), static_cast<uint32_t>(kGameState_FrontEnd));
}

// The warning of a card below the minimum shows on the legal screen, right
// after it is made, for as long as it stands (the boot without one shows no
// notice).
TEST_F(GameFlowTest, TheLegalScreenShowsTheWarningLeftForIt)
{
    m_Hooks.m_nFadeSteps = 0;
    m_Hooks.m_bLegalWarning = true;
    ASSERT_TRUE(RunTo(&GameFlow::StepLegalWait));
    const auto screen = std::find(m_Hooks.m_Events.begin(), m_Hooks.m_Events.end(), "screen ScreenLegal");
    ASSERT_NE(screen, m_Hooks.m_Events.end());
    ASSERT_NE(screen + 1, m_Hooks.m_Events.end());
    EXPECT_EQ(*(screen + 1), "notice Title / Text");
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    EXPECT_EQ(std::count(m_Hooks.m_Events.begin(), m_Hooks.m_Events.end(), "notice Title / Text"), 1);
}

TEST_F(GameFlowTest, BundleQueueLoadsItsLastMaskFirstOnlyAfterTwoFrames)
{
    GameFlow flow;
    flow.QueueBundles(0x0010);
    flow.QueueBundles(0x0400);
    EXPECT_TRUE(flow.PumpBundleQueue()); // no frame drawn yet
    flow.GraphicalUpdate(0);
    EXPECT_TRUE(flow.PumpBundleQueue());
    EXPECT_TRUE(m_Hooks.m_Bundles.empty());
    flow.GraphicalUpdate(0);
    EXPECT_TRUE(flow.PumpBundleQueue());
    EXPECT_TRUE(flow.PumpBundleQueue());
    EXPECT_FALSE(flow.PumpBundleQueue());
    EXPECT_EQ(m_Hooks.m_Bundles, std::vector<std::string>({"+bundles:/In-Game.bdl", "+bundles:/Gui.bdl"}));
}

TEST_F(GameFlowTest, BundleOperationsAsATable)
{
    struct Case
    {
        const char* pszName;
        uint32_t uPreload; // loaded first (0: none)
        bool bUnload;      // unload instead of load
        uint32_t uBit;
        const char* pszFail;              // the bundle load that fails
        const char* pszReport;            // the expected report, null: none
        std::vector<std::string> bundles; // after the preload
        uint32_t uMask;
    };
    const Case cases[] = {
        {"already loaded", 0x0002, false, 0x0002, "", nullptr, {}, 0x0002},
        {"no file 0x0080", 0, false, 0x0080, "", "false", {}, 0},
        {"no file 0x0100", 0, false, 0x0100, "", "false", {}, 0},
        {"two bits", 0, false, 0x0003, "", "false", {}, 0},
        {"failing load",
         0,
         false,
         0x8000,
         "bundles:/core.bdl",
         "((HRESULT)(hRes) >= 0)",
         {"+bundles:/core.bdl"},
         0x8000},
        {"unload of a bit not loaded", 0, true, 0x0040, "", nullptr, {}, 0},
        {"unload", 0x0040, true, 0x0040, "", nullptr, {"-bundles:/GuiBackMain.bdl"}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        GameFlow flow;
        if (c.uPreload)
            flow.LoadBundles(c.uPreload);
        m_Hooks.m_Bundles.clear();
        m_Hooks.m_FailBundle = c.pszFail;
        AssertCatcher catcher;
        if (c.bUnload)
            flow.UnloadBundles(c.uBit);
        else
            flow.LoadBundles(c.uBit);
        EXPECT_EQ(m_Hooks.m_Bundles, c.bundles);
        EXPECT_EQ(flow.GetBundleMask(), c.uMask);
        if (c.pszReport != nullptr)
        {
            ASSERT_EQ(catcher.Count(), 1u);
            EXPECT_EQ(catcher.Expressions()[0].rfind(c.pszReport, 0), 0u) << catcher.Expressions()[0];
            if (std::string(c.pszReport) == "false")
            {
                EXPECT_TRUE(catcher.Saw("\"\"")); // names the empty path
            }
        }
        else
        {
            EXPECT_EQ(catcher.Count(), 0u);
        }
    }
}

TEST_F(GameFlowTest, CloseDuringTheLegalScreenEndsItOnceTheQueueIsEmptyAndLeavesFromTheFrontEnd)
{
    ASSERT_TRUE(RunTo(&GameFlow::StepLegalWait));
    GameState::GetInstance()->Request(kGameState_Exit);
    ASSERT_TRUE(RunTo(&GameFlow::StepIdle));
    Step();
    // Well before the 5000 ms, but only after the queue's four masks.
    const uint32_t uLegal = TimeOf("GameFlow::StepLegalDone") - TimeOf("GameFlow::StepLegalScreen");
    EXPECT_LT(uLegal, 1000u);
    const auto it = std::find(m_Hooks.m_Bundles.begin(), m_Hooks.m_Bundles.end(), "+bundles:/Gui.bdl");
    ASSERT_NE(it, m_Hooks.m_Bundles.end());
    // On through the start-up chain to the front end, and out at the portal.
    const std::vector<std::string> tail = {
        "GameFlow::StepEnterFrontEnd", "GameFlow::StepFrontEndEntered", "GameFlow::StepWaitPortal",
        "GameFlow::StepLeave",         "GameFlow::StepChooseNext",      "GameFlow::StepExit",
        "GameFlow::StepExitWait",      "GameFlow::StepShutdown",        "GameFlow::StepIdle"};
    ASSERT_GE(m_Hooks.m_Steps.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(m_Hooks.m_Steps.end() - tail.size(), m_Hooks.m_Steps.end()), tail);
    EXPECT_EQ(std::count(m_Hooks.m_Steps.begin(), m_Hooks.m_Steps.end(), "GameFlow::StepFrontEndIdle"), 0);
    // Shutdown unloads in its order; the font stays.
    std::vector<std::string> unloads;
    bool bShutdown = false;
    for (const std::string& s : m_Hooks.m_Bundles)
    {
        if (s == "-bundles:/WeaponParticles.bdl")
            bShutdown = true;
        if (bShutdown)
            unloads.push_back(s);
    }
    EXPECT_EQ(unloads, std::vector<std::string>({"-bundles:/WeaponParticles.bdl", "-bundles:/In-Game.bdl",
                                                 "-bundles:/Weapons.bdl", "-bundles:/SuperBundle.bdl",
                                                 "-bundles:/Gui.bdl", "-bundles:/Startup.bdl", "-bundles:/core.bdl"}));
    EXPECT_EQ(m_pFlow->GetBundleMask(), 0x4000u);
    EXPECT_TRUE(m_Hooks.Saw("stop"));
    EXPECT_EQ(GameState::GetInstance()->GetCurrent(), static_cast<uint32_t>(kGameState_Exit));
}

TEST_F(GameFlowTest, ShowMoviesZeroSkipsTheWaitAndKeepsTheListPosition)
{
    GameOptions::SetShowMovies(0);
    // SetShowMovies only replaces an entry: the options file would hold it.
    Script::Datum::Add(GameOptions::GetRoot(), "ShowMovies", "0");
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    const std::vector<std::string> movies = {"GameFlow::StepBootMovie", "GameFlow::StepCheckMovies",
                                             "GameFlow::StepMoviesDone"};
    const auto it = std::find(m_Hooks.m_Steps.begin(), m_Hooks.m_Steps.end(), "GameFlow::StepBootMovie");
    ASSERT_NE(it, m_Hooks.m_Steps.end());
    EXPECT_EQ(std::vector<std::string>(it, it + 3), movies);
    EXPECT_TRUE(m_Hooks.Saw("screen BootVideo"));
    EXPECT_EQ(std::count(m_Hooks.m_Steps.begin(), m_Hooks.m_Steps.end(), "GameFlow::StepMovieWait"), 0);
    EXPECT_EQ(GameFlow::GetMoviePosition(), 1u);
}

// What the title needs but nobody sees loading (the weapons' bundle, the
// managers, the player's save data, the groups) loads behind the legal
// screen while its floor runs, once; a floor too short for it, or a run
// leaving during it, loads it at the loading step instead. The screen
// stands its floor either way. The loading screen covers only loads that
// are left: with everything loaded behind the legal screen the title is
// entered without one; otherwise it is up, drawn at once, before the loads
// and the title's entry.
struct GameDataCase
{
    const char* pszName;
    const char* pszLegalMs; // null: the whole floor
    bool bLeave;            // the run asked to end during the legal screen
    bool bBehindTheLegalScreen;
};
class GameDataLoad : public GameFlowTest, public ::testing::WithParamInterface<GameDataCase>
{
};

TEST_P(GameDataLoad, LoadsOnceBehindTheLegalScreenWhenItsFloorLeavesTime)
{
    const GameDataCase& c = GetParam();
    if (c.pszLegalMs)
    {
        Script::Token value;
        ASSERT_TRUE(XSUCCEEDED(Script::Token::PrintF(value, Script::kToken_Unsigned, "%s", c.pszLegalMs)));
        Script::Datum::Add(GameOptions::GetRoot(), "LegalScreenMs", value);
    }
    if (c.bLeave)
    {
        ASSERT_TRUE(RunTo(&GameFlow::StepLegalWait));
        GameState::GetInstance()->Request(kGameState_Exit);
        ASSERT_TRUE(RunTo(&GameFlow::StepIdle));
    }
    else
        ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    ASSERT_EQ(m_Hooks.m_SaveDataTimes.size(), 1u);
    const uint32_t uLoaded = m_Hooks.m_SaveDataTimes[0];
    const uint32_t uLegalDone = TimeOf("GameFlow::StepLegalDone");
    if (c.bBehindTheLegalScreen)
    {
        EXPECT_GT(uLoaded, TimeOf("GameFlow::StepLegalScreen"));
        EXPECT_LT(uLoaded, uLegalDone);
        // Loaded before the legal screen's end, the floor still whole.
        const uint32_t uFloor = c.pszLegalMs ? static_cast<uint32_t>(std::atoi(c.pszLegalMs)) : GameFlow::kLegalMs;
        EXPECT_GE(uLegalDone - TimeOf("GameFlow::StepLegalScreen"), uFloor);
    }
    else
        EXPECT_GE(uLoaded, TimeOf("GameFlow::StepLoadGameData"));
    // The weapons' bundle comes with the data, once, and the boot screens'
    // bundle still goes only once the legal screen is done.
    EXPECT_EQ(std::count(m_Hooks.m_Bundles.begin(), m_Hooks.m_Bundles.end(), "+bundles:/Weapons.bdl"), 1);
    const auto weapons = std::find(m_Hooks.m_Bundles.begin(), m_Hooks.m_Bundles.end(), "+bundles:/Weapons.bdl");
    const auto bootGui = std::find(m_Hooks.m_Bundles.begin(), m_Hooks.m_Bundles.end(), "-bundles:/BootGui.bdl");
    EXPECT_LT(weapons, bootGui);
    const auto shown = std::find(m_Hooks.m_Events.begin(), m_Hooks.m_Events.end(), "loading shown");
    const auto drawn = std::find(m_Hooks.m_Events.begin(), m_Hooks.m_Events.end(), "draw now");
    const auto data = std::find(m_Hooks.m_Events.begin(), m_Hooks.m_Events.end(), "save data");
    const auto title = std::find(m_Hooks.m_Events.begin(), m_Hooks.m_Events.end(), "title entered");
    ASSERT_NE(title, m_Hooks.m_Events.end());
    EXPECT_LT(data, title);
    EXPECT_EQ(m_pFlow->IsBootLoadingScreenSkipped(), c.bBehindTheLegalScreen);
    if (c.bBehindTheLegalScreen)
    {
        EXPECT_EQ(shown, m_Hooks.m_Events.end());
        EXPECT_EQ(drawn, m_Hooks.m_Events.end());
    }
    else
    {
        EXPECT_LT(shown, drawn);
        EXPECT_LT(drawn, data);
    }
}
INSTANTIATE_TEST_SUITE_P(GameFlowTest, GameDataLoad,
                         ::testing::Values(GameDataCase{"WholeFloor", nullptr, false, true},
                                           GameDataCase{"ShortFloor", "1000", false, true},
                                           GameDataCase{"NoFloor", "0", false, false},
                                           GameDataCase{"LeavingDuringTheFloor", nullptr, true, false}),
                         [](const ::testing::TestParamInfo<GameDataCase>& info) { return info.param.pszName; });

// From the legal screen's end to the title: with movies on, the boot movie
// fades in from black and its last picture fades out; with movies off the
// picture is black from the legal screen's end. The loading screen comes in
// (through its fade from black) only when loads are left for it to cover
// (no floor for them behind the legal screen), and goes at the front end's
// entry; the title then fades in from black. The title counts as on screen
// once uncovered and drawn (a step after its screens are shown and the
// loading screen is gone, however clear the picture before) and once its
// fade's black lets a quarter of it through; from then on, whatever fades
// later.
struct BootFadeCase
{
    const char* pszName;
    const char* pszShowMovies; // null: the option unset (movies on)
    const char* pszLegalMs;    // null: the whole floor
    std::vector<std::string> fades;
};
class BootFades : public GameFlowTest, public ::testing::WithParamInterface<BootFadeCase>
{
};

TEST_P(BootFades, OnlyAMovieAndLoadsLeftAreFadedBetweenTheLegalScreenAndTheTitle)
{
    const BootFadeCase& c = GetParam();
    if (c.pszShowMovies)
    {
        // As the options file would hold it (SetShowMovies only replaces
        // an entry).
        Script::Datum::Add(GameOptions::GetRoot(), "ShowMovies", c.pszShowMovies);
        GameOptions::SetShowMovies(static_cast<uint32_t>(std::atoi(c.pszShowMovies)));
    }
    if (c.pszLegalMs)
    {
        Script::Token value;
        ASSERT_TRUE(XSUCCEEDED(Script::Token::PrintF(value, Script::kToken_Unsigned, "%s", c.pszLegalMs)));
        Script::Datum::Add(GameOptions::GetRoot(), "LegalScreenMs", value);
    }
    m_Hooks.m_nFadeSteps = 0;
    const auto fadesFrom = [&](const char* pszEvent) {
        const auto from = std::find(m_Hooks.m_Events.begin(), m_Hooks.m_Events.end(), pszEvent);
        std::vector<std::string> fades;
        for (auto it = from; it != m_Hooks.m_Events.end(); ++it)
            if (it->rfind("fade ", 0) == 0 || it->rfind("loading ", 0) == 0)
                fades.push_back(*it);
        return fades;
    };
    ASSERT_TRUE(RunTo(&GameFlow::StepEnterFrontEnd));
    ASSERT_TRUE(m_Hooks.Saw("skylight"));
    EXPECT_FALSE(GameFlow::HasTitleOnScreen());
    // The title's fade starts within a few steps of the front end's entry,
    // from black.
    m_Hooks.m_fFadeOpacity = 1.0f;
    for (uint32_t i = 0; i < 30 && fadesFrom("skylight") != c.fades; ++i)
        Step();
    EXPECT_EQ(fadesFrom("skylight"), c.fades);
    // The title's fade is the last, after the title's screens are made.
    const auto title = std::find(m_Hooks.m_Events.begin(), m_Hooks.m_Events.end(), "title entered");
    const auto fade = std::find(m_Hooks.m_Events.rbegin(), m_Hooks.m_Events.rend(), "fade from black");
    ASSERT_NE(fade, m_Hooks.m_Events.rend());
    EXPECT_LT(title, fade.base());
    // The GUI takes the title's screens (and the loading screen's going) at
    // the next step's start: not on screen before it, however clear the
    // picture.
    m_Hooks.m_fFadeOpacity = 0.0f;
    EXPECT_FALSE(GameFlow::HasTitleOnScreen());
    m_Hooks.m_fFadeOpacity = 1.0f;
    Step();
    EXPECT_TRUE(m_pFlow->GetStep() == &GameFlow::StepFrontEndEntered);
    EXPECT_FALSE(GameFlow::HasTitleOnScreen());
    m_Hooks.m_fFadeOpacity = 0.8f;
    EXPECT_FALSE(GameFlow::HasTitleOnScreen());
    m_Hooks.m_fFadeOpacity = GameFlow::kTitleShowsThroughOpacity;
    EXPECT_TRUE(GameFlow::HasTitleOnScreen());
    m_Hooks.m_fFadeOpacity = 1.0f;
    EXPECT_TRUE(GameFlow::HasTitleOnScreen());
    // The movie's screen is made either way.
    EXPECT_TRUE(m_Hooks.Saw("screen BootVideo"));
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    EXPECT_TRUE(GameFlow::HasTitleOnScreen());
}
INSTANTIATE_TEST_SUITE_P(
    GameFlowTest, BootFades,
    ::testing::Values(BootFadeCase{"MoviesOn", nullptr, nullptr, {"fade from black", "fade to black", "fade from black"}},
                      BootFadeCase{"MoviesOff", "0", nullptr, {"fade from black"}},
                      BootFadeCase{"MoviesOnNoFloor",
                                   nullptr,
                                   "0",
                                   {"fade from black", "fade to black", "loading shown", "fade from black",
                                    "loading released", "fade from black"}},
                      BootFadeCase{"MoviesOffNoFloor",
                                   "0",
                                   "0",
                                   {"loading shown", "fade from black", "loading released", "fade from black"}}),
    [](const ::testing::TestParamInfo<BootFadeCase>& info) { return info.param.pszName; });

// The game option "LegalScreenMs" (for programs started by tests about
// something else) shortens the legal screen's floor and never lengthens it;
// a value that is not a number leaves the floor whole.
struct LegalOption
{
    const char* pszValue;
    uint32_t uFloorMs;
};
class LegalScreenOption : public GameFlowTest, public ::testing::WithParamInterface<LegalOption>
{
};

TEST_P(LegalScreenOption, ShortensTheFloorButNeverLengthensIt)
{
    // As the options file gives them: a number, or (for "soon") a word.
    Script::Token value;
    const bool bNumber = std::isdigit(static_cast<unsigned char>(GetParam().pszValue[0])) != 0;
    ASSERT_TRUE(XSUCCEEDED(Script::Token::PrintF(value, bNumber ? Script::kToken_Unsigned : Script::kToken_Identifier,
                                                 "%s", GetParam().pszValue)));
    Script::Datum::Add(GameOptions::GetRoot(), "LegalScreenMs", value);
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    const uint32_t uHeld = TimeOf("GameFlow::StepLegalDone") - TimeOf("GameFlow::StepLegalScreen");
    // Whatever the floor, the screen waits for the queued bundles.
    EXPECT_GE(uHeld, std::max<uint32_t>(GetParam().uFloorMs, 100u));
    EXPECT_LT(uHeld, std::max<uint32_t>(GetParam().uFloorMs, 300u) + 100u);
    EXPECT_EQ(m_pFlow->GetQueuedCount(), 0u);
}
INSTANTIATE_TEST_SUITE_P(GameFlowTest, LegalScreenOption,
                         ::testing::Values(LegalOption{"0", 0}, LegalOption{"1000", 1000},
                                           LegalOption{"99999", GameFlow::kLegalMs},
                                           LegalOption{"soon", GameFlow::kLegalMs}),
                         [](const ::testing::TestParamInfo<LegalOption>& info) {
                             return std::string("Value_") + info.param.pszValue;
                         });

TEST_F(GameFlowTest, SkipKeyHeldFromBeforeTheMovieDoesNotSkipIt)
{
    m_Hooks.m_bMoviePlaying = true;
    m_Hooks.m_bSkippable = true;
    m_Hooks.m_bSkipKey = true;
    ASSERT_TRUE(RunTo(&GameFlow::StepMovieWait));
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_EQ(m_pFlow->GetStep(), &GameFlow::StepMovieWait);
    m_Hooks.m_bSkipKey = false;
    Step();
    EXPECT_EQ(m_pFlow->GetStep(), &GameFlow::StepMovieWait);
    m_Hooks.m_bSkipKey = true;
    Step();
    EXPECT_EQ(m_pFlow->GetStep(), &GameFlow::StepBootMovie);
}

TEST_F(GameFlowTest, BootVideoItemFollowsTheWindowShape)
{
    const struct
    {
        float fAspect;
        const char* pszEvent;
    } cases[] = {{16.0f / 9.0f, "bootVideo shown, bootVideo43 hidden"},
                 {1.6f, "bootVideo shown, bootVideo43 hidden"},
                 {1.59f, "bootVideo43 shown, bootVideo hidden"},
                 {4.0f / 3.0f, "bootVideo43 shown, bootVideo hidden"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fAspect);
        m_Hooks.m_Events.clear();
        m_Hooks.m_fAspect = c.fAspect;
        GameFlow::SetMoviePosition(0);
        GameFlow flow;
        flow.StepBootMovie();
        EXPECT_TRUE(m_Hooks.Saw(c.pszEvent));
        EXPECT_EQ(flow.GetStep(), &GameFlow::StepCheckMovies);
        EXPECT_EQ(flow.GetOverride(), &GameFlow::OverrideWaitFade);
    }
}

TEST_F(GameFlowTest, MatchThroughTheSeamsAppliesTheStateAndReturnsToTheFrontEnd)
{
    m_Hooks.m_pLogicClass = &FakeFlowLogic::c_class;
    m_Hooks.m_pEnderClass = &FakeFlowEnder::c_class;
    // The game state is applied at exactly four steps.
    static std::vector<std::string> s_Applied;
    s_Applied.clear();
    GameState::GetInstance()->AddObserver([](void*) { s_Applied.emplace_back(GameFlow::GetInstance()->GetStepName()); },
                                          nullptr);
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    QorGetDefaultStorage()->AddRoot("mission", "./", nullptr);
    GameState::GetInstance()->Request(kGameState_InMatch);
    ASSERT_TRUE(RunTo(&GameFlow::StepMatchStarting));
    m_pTaskMan->SetGameClock(5000);
    // The clocks were zeroed as the match entered; the two children belong
    // to the flow.
    EXPECT_EQ(g_MatchLog, std::vector<std::string>({"ender initialise", "logic initialise", "start with ender"}));
    ASSERT_NE(m_pFlow->GetFlowLogic(), nullptr);
    EXPECT_EQ(m_pFlow->GetFlowEnder()->GetParent(), m_pFlow);
    EXPECT_EQ(m_pFlow->GetFlowLogic()->GetParent(), m_pFlow);
    EXPECT_EQ(m_Hooks.m_RenderStates.back(), 0.0f);
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_EQ(m_pFlow->GetStep(), &GameFlow::StepMatchStarting); // waits for state 3
    g_LogicState = 3;
    Step();
    EXPECT_EQ(m_pFlow->GetStep(), &GameFlow::StepMatchRunning);
    EXPECT_EQ(g_InviteCodaCount, 1u);
    EXPECT_EQ(g_MatchLog.back(), "activate");
    EXPECT_EQ(GameState::GetInstance()->GetCurrent(), static_cast<uint32_t>(kGameState_InMatch));
    Step();
    EXPECT_EQ(m_pFlow->GetStep(), &GameFlow::StepMatchRunning);
    g_LogicState = 7;
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    // The boot showed no loading screen (its data loaded behind the legal
    // screen); the one the way into the match showed goes on the way back.
    EXPECT_EQ(std::count(m_Hooks.m_Events.begin(), m_Hooks.m_Events.end(), "loading shown"), 1);
    EXPECT_EQ(std::count(m_Hooks.m_Events.begin(), m_Hooks.m_Events.end(), "loading released"), 1);
    EXPECT_EQ(g_InviteCodaCount, 0u);
    EXPECT_EQ(m_pFlow->GetFlowLogic(), nullptr);
    EXPECT_EQ(m_pFlow->GetFirstChild(), nullptr);
    XString strResolved;
    AssertCatcher catcher;
    EXPECT_TRUE(XFAILED(QorGetDefaultStorage()->ResolvePath("mission:/x.txt", &strResolved, nullptr)));
    EXPECT_EQ(s_Applied, std::vector<std::string>({"GameFlow::StepApplyBoot", "GameFlow::StepFrontEndEntered",
                                                   "GameFlow::StepMatchStarting", "GameFlow::StepFrontEndEntered"}));
    // And out: the last application is at the exit wait.
    GameState::GetInstance()->Request(kGameState_Exit);
    ASSERT_TRUE(RunTo(&GameFlow::StepIdle));
    EXPECT_EQ(s_Applied.back(), "GameFlow::StepExitWait");
}

// The machines of an online match spend different times in the front end
// before it. Whatever the front end's scene made and looked up, each match
// starts at the first trackable slot with an empty dictionary, so the
// handles and name ids it keeps in its state are alike everywhere.
TEST_F(GameFlowTest, EveryMatchStartsFromTheFirstSlotAndAnEmptyDictionaryWhateverTheFrontEndDid)
{
    m_Hooks.m_pLogicClass = &FakeFlowLogic::c_class;
    m_Hooks.m_pEnderClass = &FakeFlowEnder::c_class;
    m_Hooks.m_bScene = true;
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    struct Start
    {
        uint32_t uHandle, uWord, uWords;
        bool operator==(const Start&) const = default;
    };
    std::vector<Start> starts;
    for (const uint32_t uFrontEndSteps : {0u, 7u, 40u})
    {
        SCOPED_TRACE(uFrontEndSteps);
        for (uint32_t i = 0; i < uFrontEndSteps; ++i)
            Step();
        g_LogicState = 0;
        GameState::GetInstance()->Request(kGameState_InMatch);
        ASSERT_TRUE(RunTo(&GameFlow::StepMatchStarting));
        {
            // The match's first entity and first name, as its objects
            // would take them in its first step.
            PropertyModeScope logical(Property::kMode_Logical);
            Probe first;
            const uint32_t uWord = Dictionary::Lookup("Deployment");
            // The match's objects took the first slots, none skipped.
            EXPECT_EQ(first.GetHandle().GetHandle(), Trackable::GetLiveCount() - 1);
            starts.push_back({first.GetHandle().GetHandle(), uWord, Dictionary::GetCount()});
        }
        g_LogicState = 7;
        ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    }
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0].uWord, 0u);
    EXPECT_EQ(starts[0].uWords, 1u);
    EXPECT_EQ(starts[1], starts[0]);
    EXPECT_EQ(starts[2], starts[0]);
}

TEST_F(GameFlowTest, AMatchAskedForWhileAScreenHoldsTheInterfaceLeavesOnceItIsLetGo)
{
    m_Hooks.m_pLogicClass = &FakeFlowLogic::c_class;
    m_Hooks.m_pEnderClass = &FakeFlowEnder::c_class;
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    QorGetDefaultStorage()->AddRoot("mission", "./", nullptr);
    // A screen's way out holds the lock (as the title's does) when the match
    // is asked for: the flow stays in the front end, reporting nothing.
    g_UiLock = 1;
    GameState::GetInstance()->Request(kGameState_InMatch);
    {
        AssertCatcher catcher;
        for (int i = 0; i < 6; ++i)
            Step();
        EXPECT_EQ(catcher.Count(), 0u);
    }
    EXPECT_TRUE(m_pFlow->GetStep() == &GameFlow::StepFrontEndIdle || m_pFlow->GetStep() == &GameFlow::StepFrontEndCheck);
    g_UiLock = 0;
    ASSERT_TRUE(RunTo(&GameFlow::StepMatchStarting));
}

TEST_F(GameFlowTest, FlowClassesOfTheWrongKindAreReportedAndUsed)
{
    m_Hooks.m_pLogicClass = &LoggingObject::c_class;
    m_Hooks.m_pEnderClass = &LoggingObject::c_class;
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    m_Catcher.Clear();
    GameState::GetInstance()->Request(kGameState_InMatch);
    ASSERT_TRUE(RunTo(&GameFlow::StepMatchStarting));
    EXPECT_TRUE(m_Catcher.Saw("m_FlowEnder->GetClass()->IsKindOf(XRUNTIME_CLASS(BaseFlowEnder))"));
    EXPECT_TRUE(m_Catcher.Saw("m_FlowLogic->GetClass()->IsKindOf(XRUNTIME_CLASS(BaseFlowLogic))"));
    EXPECT_EQ(m_pFlow->GetFlowLogic()->GetParent(), m_pFlow);
    EXPECT_EQ(m_pFlow->GetFlowEnder()->GetParent(), m_pFlow);
    // A logic without a state counts as finished: the match ends.
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
}

TEST_F(GameFlowTest, CampaignContinueAndRetryFollowTheStatistics)
{
    const struct
    {
        const char* pszName;
        bool bActive, bNext, bWithoutGamer, bRetry;
        const char* pszEvent;
        uint32_t uGoal;
        bool bMissionWon; // the decision, kept past the match
    } cases[] = {
        {"continue", true, true, true, false, "advance mission", kGameState_InMatch, true},
        {"continue without a next mission retries", true, false, true, true, "restart mission", kGameState_InMatch,
         true},
        {"retry", false, false, false, true, "restart mission", kGameState_InMatch, false},
        {"neither", true, true, false, false, nullptr, kGameState_FrontEnd, false},
    };
    m_Hooks.m_pLogicClass = &FakeFlowLogic::c_class;
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        m_Hooks.m_bPortalActive = c.bActive;
        m_Hooks.m_bNextMission = c.bNext;
        m_Hooks.m_bTeamWithoutGamer = c.bWithoutGamer;
        m_Hooks.m_bRetry = c.bRetry;
        m_Hooks.m_nEnderState = 3;
        m_Hooks.m_nWinner = 0;
        m_Hooks.m_Events.clear();
        GameFlow::SetMissionWon(false);
        g_LogicState = 3;
        if (m_pFlow->GetStep() != &GameFlow::StepEnterMatch)
            GameState::GetInstance()->Request(kGameState_InMatch);
        ASSERT_TRUE(RunTo(&GameFlow::StepMatchRunning));
        g_LogicState = 7;
        Step(); // the statistics are read and the match is over
        Step();
        if (c.pszEvent)
        {
            EXPECT_TRUE(m_Hooks.Saw(c.pszEvent));
            EXPECT_TRUE(m_Hooks.Saw("spec in play"));
        }
        EXPECT_FALSE(m_Hooks.Saw(c.pszEvent && std::string(c.pszEvent) == "advance mission" ? "restart mission"
                                                                                            : "advance mission"));
        EXPECT_EQ(GameState::GetInstance()->GetGoal(), c.uGoal);
        if (c.uGoal == kGameState_FrontEnd)
        {
            ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
        }
        EXPECT_EQ(GameFlow::IsMissionWon(), c.bMissionWon);
    }
    GameFlow::SetMissionWon(false);
}

// The flow's default campaign hooks reach the mission screen's entry
// points once they are installed, and find no next mission before.
TEST(GameFlowCampaignHooks, TheDefaultsReachTheInstalledMissionScreen)
{
    static std::vector<std::string> s_Calls;
    s_Calls.clear();
    GameFlowHooks hooks;
    EXPECT_FALSE(hooks.HasNextMission());
    hooks.AdvanceMission();
    hooks.RestartMission();
    GameFlowCampaign campaign;
    campaign.pfnHasNextMission = [] {
        s_Calls.emplace_back("next?");
        return true;
    };
    campaign.pfnAdvanceMission = [] { s_Calls.emplace_back("advance"); };
    campaign.pfnRestartMission = [] { s_Calls.emplace_back("restart"); };
    SetGameFlowCampaign(campaign);
    EXPECT_TRUE(hooks.HasNextMission());
    hooks.AdvanceMission();
    hooks.RestartMission();
    SetGameFlowCampaign(GameFlowCampaign());
    EXPECT_FALSE(hooks.HasNextMission());
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"next?", "advance", "restart"}));
}

TEST_F(GameFlowTest, AutoExecEntersTheLevelAndExitsAfterTheMatch)
{
    TempDir dir;
    dir.Write("levels/Test.txt", "Match { }\n");
    std::filesystem::create_directories(dir.Path() / "common" / "Scripts");
    TestRootStorage root(dir.Path().string());
    QorGetDefaultStorage()->AddRoot("common", "./common", nullptr);
    Script::Datum::Add(GameOptions::GetRoot(), "AutoExec", "true");
    Script::Datum::Add(GameOptions::GetRoot(), "Level", "root:/levels/Test.txt");
    m_Hooks.m_pLogicClass = &FakeFlowLogic::c_class;
    g_LogicState = 3;
    ASSERT_TRUE(RunTo(&GameFlow::StepMatchRunning));
    EXPECT_TRUE(m_Hooks.Saw("match file root:/levels/Test.txt"));
    XString strResolved;
    EXPECT_TRUE(XSUCCEEDED(QorGetDefaultStorage()->ResolvePath("level:/Test.txt", &strResolved, nullptr)));
    EXPECT_TRUE(XSUCCEEDED(QorGetDefaultStorage()->ResolvePath("mission_scripts:/a.txt", &strResolved, nullptr)));
    g_LogicState = 7;
    ASSERT_TRUE(RunTo(&GameFlow::StepIdle));
    EXPECT_EQ(std::count(m_Hooks.m_Steps.begin(), m_Hooks.m_Steps.end(), "GameFlow::StepEnterFrontEnd"), 1);
    EXPECT_EQ(GameState::GetInstance()->GetGoal(), static_cast<uint32_t>(kGameState_Exit));
}

// A level that does not load is reported once with its file and reason, and
// the run asked for ends with the data-file failure code instead of trying
// the level again at every idle step.
TEST_F(GameFlowTest, AutoExecWithALevelThatDoesNotReadNamesItAndExitsWithAFailureCode)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "levels");
    std::filesystem::copy_file(std::filesystem::path(QOR_TEST_DATA_DIR) / "damaged/LevelCutShort.txt",
                               dir.Path() / "levels/Cut.txt");
    std::filesystem::create_directories(dir.Path() / "common" / "Scripts");
    TestRootStorage root(dir.Path().string());
    QorGetDefaultStorage()->AddRoot("common", "./common", nullptr);
    Script::Datum::Add(GameOptions::GetRoot(), "AutoExec", "true");
    Script::Datum::Add(GameOptions::GetRoot(), "Level", "root:/levels/Cut.txt");
    m_Hooks.m_bReadLevels = true;
    GameApp::SetExitCode(0);
    LogCapture log;
    ASSERT_TRUE(RunTo(&GameFlow::StepIdle, 400)) << m_pFlow->GetStepName();
    const int nExitCode = GameApp::GetExitCode();
    GameApp::SetExitCode(0);
    EXPECT_EQ(nExitCode, GameApp::kExitCode_DataFile);
    EXPECT_EQ(std::count(m_Hooks.m_Events.begin(), m_Hooks.m_Events.end(), "match file root:/levels/Cut.txt"), 1);
    EXPECT_EQ(std::count(m_Hooks.m_Steps.begin(), m_Hooks.m_Steps.end(), "GameFlow::StepEnterMatch"), 0);
    EXPECT_EQ(GameState::GetInstance()->GetGoal(), static_cast<uint32_t>(kGameState_Exit));
    EXPECT_TRUE(log.Saw("the file \"root:/levels/Cut.txt\" does not read: Expected")) << log.Text();
}

// An online run holds the front end while its session forms; the host then
// loads the level and marks it the network match before the match description goes out
// on the way to the match, a member goes to the match with its level's
// folders only (the match is the master's match description), a run whose session did
// not form exits with its own code. Both sides close their run after the
// match.
TEST_F(GameFlowTest, AnOnlineRunWaitsForItsSessionThenTheHostLoadsTheLevelAndTheMemberAwaitsTheSpec)
{
    struct Row
    {
        const char* pszCase;
        int32_t nAnswer;
        bool bLevelLoaded;
        bool bMatch;
        int nExitCode;
    };
    const Row rows[] = {
        {"host", GameFlowHooks::kOnlineRun_Host, true, true, 0},
        {"member", GameFlowHooks::kOnlineRun_Join, false, true, 0},
        {"failed", GameFlowHooks::kOnlineRun_Failed, false, false, GameApp::kExitCode_OnlineRun},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszCase);
        TearDown();
        m_Hooks.m_Events.clear();
        m_Hooks.m_Steps.clear();
        m_Hooks.m_uOnlineCalls = 0;
        SetUp();
        TempDir dir;
        dir.Write("levels/Test.txt", "Match { }\n");
        std::filesystem::create_directories(dir.Path() / "common" / "Scripts");
        TestRootStorage root(dir.Path().string());
        QorGetDefaultStorage()->AddRoot("common", "./common", nullptr);
        Script::Datum::Add(GameOptions::GetRoot(), "AutoExec", "true");
        Script::Datum::Add(GameOptions::GetRoot(), "Level", "root:/levels/Test.txt");
        m_Hooks.m_pLogicClass = &FakeFlowLogic::c_class;
        g_LogicState = 3;
        GameApp::SetExitCode(0);
        m_Hooks.m_OnlineAnswers = {GameFlowHooks::kOnlineRun_Waiting, GameFlowHooks::kOnlineRun_Waiting,
                                   GameFlowHooks::kOnlineRun_Waiting, row.nAnswer, GameFlowHooks::kOnlineRun_None};
        ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
        // Three idle steps of waiting: the front end stays, nothing loads.
        for (int i = 0; i < 6; ++i)
            Step();
        EXPECT_EQ(m_Hooks.m_uOnlineCalls, 3u);
        EXPECT_FALSE(GameState::GetInstance()->IsPending());
        EXPECT_FALSE(m_Hooks.Saw("match file root:/levels/Test.txt"));
        if (row.bMatch)
        {
            ASSERT_TRUE(RunTo(&GameFlow::StepMatchRunning));
            EXPECT_EQ(m_Hooks.Saw("match file root:/levels/Test.txt"), row.bLevelLoaded);
            EXPECT_EQ(m_Hooks.Saw("online level loaded"), row.bLevelLoaded);
            const auto loaded = std::find(m_Hooks.m_Events.begin(), m_Hooks.m_Events.end(), "online level loaded");
            const auto sent = std::find(m_Hooks.m_Events.begin(), m_Hooks.m_Events.end(), "send match description");
            ASSERT_NE(sent, m_Hooks.m_Events.end()) << "leaving the front end sends the match description (the master's only)";
            EXPECT_TRUE(!row.bLevelLoaded || loaded < sent) << "the match description sent is the network match's";
            XString strResolved;
            EXPECT_TRUE(XSUCCEEDED(QorGetDefaultStorage()->ResolvePath("level:/Test.txt", &strResolved, nullptr)))
                << "the level's folders are there on every side";
            EXPECT_FALSE(m_Hooks.Saw("online finished"));
            g_LogicState = 7;
            ASSERT_TRUE(RunTo(&GameFlow::StepIdle));
            EXPECT_TRUE(m_Hooks.Saw("online finished"));
        }
        else
        {
            ASSERT_TRUE(RunTo(&GameFlow::StepIdle));
            EXPECT_EQ(std::count(m_Hooks.m_Steps.begin(), m_Hooks.m_Steps.end(), "GameFlow::StepEnterMatch"), 0);
        }
        EXPECT_EQ(GameApp::GetExitCode(), row.nExitCode);
        GameApp::SetExitCode(0);
        EXPECT_EQ(GameState::GetInstance()->GetGoal(), static_cast<uint32_t>(kGameState_Exit));
    }
}

TEST_F(GameFlowTest, UnexpectedGoalAtChooseNextIsReportedOnceAndGoesToTheFrontEnd)
{
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    m_Catcher.Clear();
    GameState::GetInstance()->Request(kGameState_Restart);
    ASSERT_TRUE(RunTo(&GameFlow::StepChooseNext));
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle, 200));
    EXPECT_EQ(m_Catcher.Count(), 1u);
    EXPECT_TRUE(m_Catcher.Saw("false"));
    EXPECT_EQ(GameState::GetInstance()->GetCurrent(), static_cast<uint32_t>(kGameState_FrontEnd));
}

TEST_F(GameFlowTest, UiLockAndInviteCountReportMisuse)
{
    AssertCatcher catcher;
    GameFlow::LockUi(false);
    GameFlow::LockUi(false);
    EXPECT_TRUE(catcher.Saw("!g_UiLock"));
    GameFlow::ReleaseUi();
    EXPECT_EQ(g_UiLock, 0);
    catcher.Clear();
    GameFlow::ReleaseUi();
    EXPECT_TRUE(catcher.Saw("g_UiLock"));
    catcher.Clear();
    GameFlow::EndInviteCoda();
    EXPECT_TRUE(catcher.Saw("g_InviteCodaCount > 0"));
    EXPECT_EQ(g_InviteCodaCount, 0u);
}

TEST_F(GameFlowTest, LoadingTheGameDataReadsTheGroupFilesThroughTheGroupManager)
{
    TempDir dir;
    dir.Write("Scripts/Themes.txt", "Groups =\n{\n    Farm =\n    {\n        Type = \"Theme\";\n    }\n}\n");
    dir.Write("Scripts/Themes/GardenToys.txt",
              "Groups =\n{\n    Garden =\n    {\n        Type = \"Theme\";\n    }\n}\n");
    TestRootStorage scripts(dir.Path().string(), "scripts");
    ASSERT_TRUE(RunTo(&GameFlow::StepCreateDebugText));
    ASSERT_NE(ResourceGroupMan::GetInstance(), nullptr);
    ASSERT_NE(ReplayMan::GetInstance(), nullptr);
    // Both files, in the order loading reads them.
    ASSERT_EQ(ResourceGroupMan::GetGroupCount(kResourceType_Themes), 2u);
    EXPECT_EQ(std::string(ResourceGroupMan::GetGroup(kResourceType_Themes, 0)->GetName().GetText()), "Farm");
    EXPECT_EQ(std::string(ResourceGroupMan::GetGroup(kResourceType_Themes, 1)->GetName().GetText()), "Garden");
}

// A scripted run: the input script's bytes go to the input feed as the
// match enters; once the trace holds the turns asked for, the trace and the
// whole-state hash go to the log (the hash from a snapshot taken between
// steps), the feed stops and the match ends, so an automatic run exits.
TEST_F(GameFlowTest, ScriptedRunFeedsTheScriptAndEndsAfterItsTurnsWithTraceAndHash)
{
    TempDir dir;
    dir.Write("levels/Test.txt", "Match { }\n");
    dir.Write("levels/Input.txt", "0 0 Fire 1\n");
    std::filesystem::create_directories(dir.Path() / "common" / "Scripts");
    TestRootStorage root(dir.Path().string());
    QorGetDefaultStorage()->AddRoot("common", "./common", nullptr);
    Script::Datum::Add(GameOptions::GetRoot(), "AutoExec", "true");
    Script::Datum::Add(GameOptions::GetRoot(), "Level", "root:/levels/Test.txt");
    Script::Datum::Add(GameOptions::GetRoot(), "InputScript", "root:/levels/Input.txt");
    Script::Datum::Add(GameOptions::GetRoot(), "PlayTurns", "2");
    static std::string s_Script;
    static uint32_t s_uStops = 0;
    s_Script.clear();
    s_uStops = 0;
    GameFlowInput input;
    input.pfnStartInputScript = [](const uint8_t* p, uint32_t n, uint32_t uPart) {
        s_Script.assign(reinterpret_cast<const char*>(p), n);
        return uPart == 0;
    };
    input.pfnStopInputScript = [] { ++s_uStops; };
    SetGameFlowInput(input);
    m_Hooks.m_pLogicClass = &FakeFlowLogic::c_class;
    g_LogicState = 3;
    ASSERT_TRUE(RunTo(&GameFlow::StepMatchRunning));
    EXPECT_EQ(s_Script, "0 0 Fire 1\n");
    TurnTrace::Append(1, 0, 0, "Shotgun", 20);
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_EQ(m_pFlow->GetStep(), &GameFlow::StepMatchRunning); // one turn of two
    testing::internal::CaptureStdout();
    TurnTrace::Append(2, 1, 0, "Prod", 5);
    // The round in play holds the tree locked; leaving the match lets go of
    // the lock before the match's tree goes, so its removal reports nothing.
    m_pTaskMan->SetLocked(true);
    m_Catcher.Clear();
    // The logic never finishes by itself: the run's end finishes it.
    const bool bOver = RunTo(&GameFlow::StepIdle);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    SetGameFlowInput(GameFlowInput());
    ASSERT_TRUE(bOver) << m_pFlow->GetStepName() << "\n" << out;
    EXPECT_NE(out.find("TurnTrace turn 1 team 0 grub 0 item Shotgun damage 20\n"
                       "TurnTrace turn 2 team 1 grub 0 item Prod damage 5\n"
                       "FinalStateHash "),
              std::string::npos)
        << out;
    EXPECT_EQ(s_uStops, 1u);
    EXPECT_FALSE(m_Catcher.Saw("!m_bLocked"));
    EXPECT_FALSE(m_pTaskMan->IsLocked());
    EXPECT_EQ(GameState::GetInstance()->GetGoal(), static_cast<uint32_t>(kGameState_Exit));
    // The trace is no longer kept once the run is over.
    TurnTrace::Append(3, 0, 1, "Prod", 5);
    EXPECT_EQ(dynamic_cast<TurnTraceLog*>(TurnTrace::GetSink()), nullptr);
}

// An online run that has played its turns writes its end at once but stays
// in the match until the other machines have ended its last turn too: its
// departure would end that turn early on a machine still playing it. A
// machine that never answers is left after a minute of steps.
TEST_F(GameFlowTest, AnOnlineScriptedRunLeavesOnlyOnceTheOtherMachinesHaveEndedItsLastTurn)
{
    struct Row
    {
        const char* pszCase;
        bool bRivalsEnd;
        uint32_t uLimit;
    };
    const Row rows[] = {
        {"the other machine ends the turn", true, 1000},
        {"the other machine never answers", false, 2000},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszCase);
        TearDown();
        m_Hooks.m_Events.clear();
        SetUp();
        TempDir dir;
        dir.Write("levels/Test.txt", "Match { }\n");
        std::filesystem::create_directories(dir.Path() / "common" / "Scripts");
        TestRootStorage root(dir.Path().string());
        QorGetDefaultStorage()->AddRoot("common", "./common", nullptr);
        Script::Datum::Add(GameOptions::GetRoot(), "AutoExec", "true");
        Script::Datum::Add(GameOptions::GetRoot(), "Level", "root:/levels/Test.txt");
        Script::Datum::Add(GameOptions::GetRoot(), "PlayTurns", "2");
        m_Hooks.m_pLogicClass = &FakeFlowLogic::c_class;
        m_Hooks.m_bOnlineMatch = true;
        m_Hooks.m_uRivalsEnded = 1;
        g_LogicState = 3;
        ASSERT_TRUE(RunTo(&GameFlow::StepMatchRunning));
        TurnTrace::Append(1, 0, 0, "Shotgun", 20);
        testing::internal::CaptureStdout();
        TurnTrace::Append(2, 1, 0, "Prod", 5);
        m_pTaskMan->SetLocked(true);
        for (int i = 0; i < 40; ++i)
            Step();
        std::fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        // The end is written in the turn's step, and the run waits.
        EXPECT_NE(out.find("TurnTrace turn 2 team 1 grub 0 item Prod damage 5\nFinalStateHash "), std::string::npos)
            << out;
        EXPECT_EQ(m_pFlow->GetStep(), &GameFlow::StepMatchRunning);
        EXPECT_EQ(std::count(m_Hooks.m_Events.begin(), m_Hooks.m_Events.end(), "online finished"), 0);

        testing::internal::CaptureStdout();
        if (row.bRivalsEnd)
            m_Hooks.m_uRivalsEnded = 2;
        const bool bOver = RunTo(&GameFlow::StepIdle, row.uLimit);
        std::fflush(stdout);
        out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bOver) << m_pFlow->GetStepName() << "\n" << out;
        EXPECT_EQ(std::count(m_Hooks.m_Events.begin(), m_Hooks.m_Events.end(), "online finished"), 1);
        EXPECT_EQ(out.find("FinalStateHash "), std::string::npos) << "written once\n" << out;
        const bool bLeftWithout =
            out.find("OnlineRun: the other machines have not ended the last turn; leaving without them") !=
            std::string::npos;
        EXPECT_EQ(bLeftWithout, !row.bRivalsEnd) << out;
        EXPECT_FALSE(m_pTaskMan->IsLocked());
    }
}

// A scripted run whose matches the front end starts: each match entered
// plays the next part of the input script, and each writes its trace and
// hash at its end, back in the front end (not only an automatic run's).
TEST_F(GameFlowTest, EachMatchAScriptedRunEntersPlaysTheNextPartAndWritesItsEnd)
{
    TempDir dir;
    dir.Write("levels/Input.txt", "0 0 Fire 1\nNextMatch\n0 0 Fire 0\n");
    std::filesystem::create_directories(dir.Path() / "common" / "Scripts");
    TestRootStorage root(dir.Path().string());
    Script::Datum::Add(GameOptions::GetRoot(), "InputScript", "root:/levels/Input.txt");
    static std::vector<uint32_t> s_Parts;
    s_Parts.clear();
    GameFlowInput input;
    input.pfnStartInputScript = [](const uint8_t*, uint32_t, uint32_t uPart) {
        s_Parts.push_back(uPart);
        return true;
    };
    SetGameFlowInput(input);
    m_Hooks.m_pLogicClass = &FakeFlowLogic::c_class;
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    for (uint32_t uMatch = 0; uMatch < 2; ++uMatch)
    {
        SCOPED_TRACE(uMatch);
        g_LogicState = 3;
        GameState::GetInstance()->Request(kGameState_InMatch);
        ASSERT_TRUE(RunTo(&GameFlow::StepMatchRunning));
        TurnTrace::Append(1, 0, 0, "Surrender", 0);
        testing::internal::CaptureStdout();
        g_LogicState = 7;
        const bool bBack = RunTo(&GameFlow::StepFrontEndIdle);
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bBack) << m_pFlow->GetStepName();
        EXPECT_NE(out.find("TurnTrace turn 1 team 0 grub 0 item Surrender damage 0\nFinalStateHash "), std::string::npos)
            << out;
    }
    SetGameFlowInput(GameFlowInput());
    EXPECT_EQ(s_Parts, (std::vector<uint32_t>{0, 1}));
}

// A scripted run's match cut short once its turns are played goes while its
// round is in play, after the round let the interface go: the front end it
// returns to gets the interface back without a report, and the next match
// from it takes the lock again as the first did.
TEST_F(GameFlowTest, AMatchCutShortByItsTurnsGivesTheFrontEndItsInterfaceBack)
{
    TempDir dir;
    dir.Write("levels/Input.txt", "0 0 Fire 1\nNextMatch\n0 0 Fire 0\n");
    std::filesystem::create_directories(dir.Path() / "common" / "Scripts");
    TestRootStorage root(dir.Path().string());
    Script::Datum::Add(GameOptions::GetRoot(), "InputScript", "root:/levels/Input.txt");
    Script::Datum::Add(GameOptions::GetRoot(), "PlayTurns", "1");
    GameFlowInput input;
    input.pfnStartInputScript = [](const uint8_t*, uint32_t, uint32_t) { return true; };
    SetGameFlowInput(input);
    m_Hooks.m_pLogicClass = &FakeFlowLogic::c_class;
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    for (uint32_t uMatch = 0; uMatch < 2; ++uMatch)
    {
        SCOPED_TRACE(uMatch);
        g_LogicState = 3;
        GameState::GetInstance()->Request(kGameState_InMatch);
        ASSERT_TRUE(RunTo(&GameFlow::StepMatchRunning));
        // What the round does as its play begins.
        GameFlow::ReleaseUi();
        m_Catcher.Clear();
        testing::internal::CaptureStdout();
        TurnTrace::Append(1, 0, 0, "Prod", 5);
        const bool bBack = RunTo(&GameFlow::StepFrontEndIdle);
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bBack) << m_pFlow->GetStepName() << "\n" << out;
        EXPECT_NE(out.find("FinalStateHash "), std::string::npos) << out;
        EXPECT_FALSE(m_Catcher.Saw("g_UiLock")) << out;
        EXPECT_FALSE(m_Catcher.Saw("!g_UiLock")) << out;
        EXPECT_FALSE(m_Catcher.Saw("g_Users[UserIndex].m_InputLocks >= 0")) << out;
    }
    SetGameFlowInput(GameFlowInput());
}

// A scripted match's end state is the one its last round's play left: the
// steps the round then takes to wait for the save (as many as the real clock
// gives) do not reach the hash, and a round begun after that end has its
// state taken at the match's end again. Each row is a match the front end
// starts: whether its round ends, whether a later round then begins, and
// the steps the match still runs before it finishes.
TEST_F(GameFlowTest, AScriptedMatchHashesTheStateItsLastRoundsPlayLeftWhateverTheWaitAfterIt)
{
    TempDir dir;
    dir.Write("levels/Input.txt", "0 0 Fire 1\n");
    std::filesystem::create_directories(dir.Path() / "common" / "Scripts");
    TestRootStorage root(dir.Path().string());
    Script::Datum::Add(GameOptions::GetRoot(), "InputScript", "root:/levels/Input.txt");
    GameFlowInput input;
    input.pfnStartInputScript = [](const uint8_t*, uint32_t, uint32_t) { return true; };
    SetGameFlowInput(input);
    m_Hooks.m_pLogicClass = &FakeFlowLogic::c_class;
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    const struct
    {
        bool bRoundOver;
        bool bRoundAfter;
        uint32_t uStepsAfter;
    } c_Matches[] = {{true, false, 1}, {true, false, 40}, {false, false, 1}, {false, false, 40}, {true, true, 40}};
    std::vector<std::string> hashes;
    for (const auto& match : c_Matches)
    {
        SCOPED_TRACE(hashes.size());
        g_LogicState = 3;
        GameState::GetInstance()->Request(kGameState_InMatch);
        ASSERT_TRUE(RunTo(&GameFlow::StepMatchRunning));
        TurnTrace::Append(1, 0, 0, "Surrender", 0);
        for (uint32_t u = 0; u < 5; ++u)
            Step();
        if (match.bRoundOver)
            TurnTrace::NoteRoundOver();
        Step();
        if (match.bRoundAfter)
            TurnTrace::NoteRoundBegin();
        for (uint32_t u = 0; u < match.uStepsAfter; ++u)
            Step();
        testing::internal::CaptureStdout();
        g_LogicState = 7;
        const bool bBack = RunTo(&GameFlow::StepFrontEndIdle);
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bBack) << m_pFlow->GetStepName();
        const size_t uAt = out.find("FinalStateHash ");
        ASSERT_NE(uAt, std::string::npos) << out;
        hashes.push_back(out.substr(uAt, 23));
    }
    SetGameFlowInput(GameFlowInput());
    // The rounds that ended hash alike, whatever came after; without a
    // round's end (or with a round begun since) the match's own end counts,
    // its clock further on the longer it ran.
    EXPECT_EQ(hashes[1], hashes[0]);
    EXPECT_NE(hashes[3], hashes[2]);
    EXPECT_EQ(hashes[4], hashes[3]);
    EXPECT_NE(hashes[2], hashes[0]);
}

// Viewing a replay: the kept start goes into the match spec, the match is
// entered with the kept log as its input script, fast-forwarded to the
// recording's first step, and left at its end step (or on Cancel) for the
// front end; nothing is recorded meanwhile. A match entered otherwise keeps
// its start and logs its input.
TEST_F(GameFlowTest, AViewedReplayPlaysItsMatchFromTheLogAndReturnsToTheFrontEnd)
{
    static std::vector<std::string> s_Scripts;
    static uint32_t s_uStops = 0;
    s_Scripts.clear();
    s_uStops = 0;
    GameFlowInput input;
    input.pfnStartInputScript = [](const uint8_t* p, uint32_t n, uint32_t uPart) {
        s_Scripts.emplace_back(reinterpret_cast<const char*>(p), n);
        return uPart == 0 && s_Scripts.back().find("bad") == std::string::npos;
    };
    input.pfnStopInputScript = [] { ++s_uStops; };
    SetGameFlowInput(input);
    m_Hooks.m_pLogicClass = &FakeFlowLogic::c_class;
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle));
    ReplayMan* pReplay = ReplayMan::GetInstance();
    ASSERT_NE(pReplay, nullptr);
    // Kept replays: 6 viewable, 7 from an older file, 8 whose start does
    // not read, 9 whose log does not.
    auto Keep = [&](uint32_t uId, std::vector<uint8_t> start, const char* pszLog) {
        ReplaySeg* pSeg = new ReplaySeg;
        pSeg->m_Id = uId;
        pSeg->m_MatchStart = std::move(start);
        pSeg->m_MatchLog = pszLog;
        pSeg->m_uFirstStep = 3;
        pSeg->m_uEndStep = 5;
        pReplay->GetKeptSet().Add(pSeg);
    };
    Keep(6, {0xFF, 0x00, 9, 9}, "1 0 Fire 1\n4 0 Fire 0\n");
    Keep(7, {}, "");
    Keep(8, {0xFF, 0x00}, "1 0 Fire 1\n");
    Keep(9, {0xFF, 0x00, 8, 8}, "bad line\n");

    // Those that cannot be viewed change nothing.
    for (uint32_t uSlot : {7u, 8u, 2u})
    {
        SCOPED_TRACE(uSlot);
        EXPECT_FALSE(GameFlow::ViewReplay(uSlot));
        EXPECT_FALSE(GameFlow::IsViewingReplay());
        EXPECT_FALSE(pReplay->IsViewing());
        EXPECT_FALSE(GameState::GetInstance()->IsPending());
    }

    struct Case
    {
        const char* pszName;
        uint32_t uSlot;
        bool bCancelAtStep1;   // Cancel held once the match plays
        bool bTurnEnder;       // the round has a turn ender to abort
        uint32_t uStepsToAbort; // match steps counted when the abort is asked
    };
    const Case cases[] = {
        {"to the recording's end", 6, false, true, 5},
        {"cancelled", 6, true, true, 2},
        {"a log that does not read ends at once", 9, false, true, 0},
        {"a round that no abort ends is cut short", 6, false, false, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        m_Hooks.m_StartsRead.clear();
        m_Hooks.m_bCancel = false;
        m_Hooks.m_bTurnEnder = c.bTurnEnder;
        m_Hooks.m_uEndTurns = 0;
        s_Scripts.clear();
        const uint32_t uStops = s_uStops;
        g_LogicState = 3;
        ASSERT_TRUE(GameFlow::ViewReplay(c.uSlot));
        EXPECT_TRUE(GameFlow::IsViewingReplay());
        EXPECT_TRUE(pReplay->IsViewing());
        ASSERT_EQ(m_Hooks.m_StartsRead.size(), 1u);
        EXPECT_EQ(m_Hooks.m_StartsRead[0], pReplay->GetKeptSet().Find(c.uSlot)->m_MatchStart);
        // A second view while one is asked for is refused.
        EXPECT_FALSE(GameFlow::ViewReplay(6));
        ASSERT_TRUE(RunTo(&GameFlow::StepMatchRunning, 200));
        ASSERT_EQ(s_Scripts.size(), 1u);
        EXPECT_EQ(s_Scripts[0], pReplay->GetKeptSet().Find(c.uSlot)->m_MatchLog);
        // Nothing is recorded or logged while it plays.
        EXPECT_FALSE(pReplay->IsLoggingMatch());
        EXPECT_EQ(pReplay->Start(ReplayMan::kMode_Record), E_FAIL);
        // The users' update closes each match step (the input unit's part);
        // at the end the match is ended as a quit ends it.
        uint32_t uCounted = 0;
        if (c.uStepsToAbort > 0)
        {
            EXPECT_EQ(GameFlow::GetViewStepsToFirst(), 3u);
        }
        for (uint32_t i = 0; i < 50 && uCounted < c.uStepsToAbort; ++i)
        {
            EXPECT_EQ(m_Hooks.m_uEndTurns, 0u) << uCounted;
            if (c.bCancelAtStep1 && uCounted == 1)
                m_Hooks.m_bCancel = true;
            pReplay->EndMatchStep();
            ++uCounted;
            Step();
        }
        // The step that found the end asks for no abort yet: the state at its
        // end is the recording's stop. The next one does.
        if (c.uStepsToAbort == 0)
            Step();
        EXPECT_EQ(m_Hooks.m_uEndTurns, 0u);
        Step();
        EXPECT_EQ(GameFlow::GetViewStepsToFirst(), 0u);
        EXPECT_EQ(m_pFlow->GetStep(), &GameFlow::StepMatchRunning);
        if (c.bTurnEnder)
        {
            EXPECT_GT(m_Hooks.m_uEndTurns, 0u);
            // The round tears down: the logic finishes.
            g_LogicState = 7;
        }
        ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle, 1200)) << m_pFlow->GetStepName();
        EXPECT_FALSE(GameFlow::IsViewingReplay());
        EXPECT_FALSE(pReplay->IsViewing());
        EXPECT_EQ(s_uStops, uStops + 1);
        EXPECT_EQ(GameState::GetInstance()->GetCurrent(), static_cast<uint32_t>(kGameState_FrontEnd));
    }

    // A match entered from the front end otherwise keeps its start and logs
    // until it is left.
    g_LogicState = 3;
    GameState::GetInstance()->Request(kGameState_InMatch);
    ASSERT_TRUE(RunTo(&GameFlow::StepMatchRunning, 200));
    EXPECT_TRUE(pReplay->IsLoggingMatch());
    pReplay->LogInput(0, "Fire", 1.0f);
    EXPECT_EQ(pReplay->GetMatchLog(), "0 0 Fire 1\n");
    g_LogicState = 7;
    ASSERT_TRUE(RunTo(&GameFlow::StepFrontEndIdle, 200));
    EXPECT_FALSE(pReplay->IsLoggingMatch());
    SetGameFlowInput(GameFlowInput());
}
