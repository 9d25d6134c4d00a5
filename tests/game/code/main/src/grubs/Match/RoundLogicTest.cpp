// The round logic in a task tree stepped as the game steps it, with a
// recording fake of its neighbours and the test turn logic: a whole round
// with the order of its calls, the game clock through the set-up, the
// pre-phase's length, the set-up's creation order, the early ends (a turn
// logic that dies, aborts, backing out of the generator screen, a theme
// that fails), the result (draw actions, the network rule, the firing
// range), the awards, the restart from the play snapshot and the tear-down.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "MatchSpecTestSupport.h"
#include "RoundLogicTestSupport.h"
#include "grubs/Camera/CameraHelpers.h"
#include "grubs/Camera/CameraWorld.h"
#include "grubs/Director/BadCameraMan.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/FlowLogic.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchUnit.h"
#include "grubs/Match/RoundLogic.h"
#include "grubs/Match/UISettings.h"
#include "grubs/Stats/BaseMatchStats.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsIds.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/TaskManHooks.h"
#include "grubs/framework/TurnTrace.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "script/Script.h"
#include "support/AssertCatcher.h"
#include "support/MatchSpecBuild.h"
#include "support/TestTurnLogic.h"
#include "xapp/TaskManager.h"
#include "xs/XCamera.h"
#include "qorhelp/IXCamera.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

QOR_IMPLEMENT_TEST_TURN_LOGIC()

namespace
{
class SnapshotStepHooks : public TaskManHooks
{
public:
    void ProcessSnapshotRequests() override { DataSnapshot::ProcessRequests(); }
};

class RoundLogicTest : public MatchSpecTest::Fixture
{
protected:
    void SetUp() override
    {
        MatchSpecTest::Fixture::SetUp();
        ASSERT_EQ(Script::Init(), S_OK);
        MatchSpec::InstallFlowLinks(true);
        for (QorClass* pClass : {&BaseRoundLogic::c_class, &BaseRoundEnder::c_class, &BaseTurnEnder::c_class,
                                 &BaseTurnStats::c_class, &BaseRoundStats::c_class, &BaseMatchStats::c_class,
                                 &BaseBriefLogic::c_class, &UISettings::c_class, &TestTurnLogic::c_class})
            if (!QorGetRezur()->FindClass(pClass->GetClassGuid()))
            {
                QorGetRezur()->RegisterClass(pClass);
                m_Registered.push_back(pClass);
            }
        m_pEngine = QorNewTask<TaskManager>();
        m_pEngine->AddRef();
        m_pTaskMan = QorNewTask<TaskMan>();
        m_pTaskMan->AddRef();
        m_pTaskMan->SetHooks(&m_StepHooks);
        m_pRoot = QorNewTask<BaseEntity>();
        m_pTaskMan->SetRoot(m_pRoot);
        SetRoundLogicHooks(&m_Hooks);
        // The turn ender abandons a match the game is not in.
        if (GameState* pState = GameState::GetInstance())
        {
            m_uGoal = pState->GetGoal();
            pState->Request(kGameState_InMatch);
            pState->Apply();
        }
        BuildMatch();
    }
    void TearDown() override
    {
        m_pTaskMan->SetLocked(false);
        m_pTaskMan->RemoveChildren(m_pRoot);
        m_pTaskMan->Reset();
        m_pTaskMan->SetHooks(nullptr);
        m_pTaskMan->Release();
        m_pEngine->Release();
        SetRoundLogicHooks(nullptr);
        g_CreationEnabled = 1;
        if (GameState* pState = GameState::GetInstance())
        {
            pState->Request(m_uGoal);
            pState->Apply();
        }
        for (QorClass* pClass : m_Registered)
            QorGetRezur()->UnregisterClass(pClass);
        MatchSpec::InstallFlowLinks(false);
        Script::Term();
        MatchSpecTest::Fixture::TearDown();
    }

    // Two human teams of two grubs in two alliances, one round played by
    // the test turn logic, no placer, scenes, scripts, campaign or network.
    static void BuildMatch(uint32_t uTeams = 2, void (*pfnBeforeLock)() = nullptr)
    {
        MatchSpecBuild::Fill(uTeams, 2, 1, 6, false);
        using namespace MatchSpec;
        SetIsNetworkGame(false);
        SetRoundsToWin(2);
        SetCampaignName("");
        SetMissionName("");
        SetAchievementCriterion("");
        SetUnlockCriterion("");
        ClearScripts();
        SetTeamCpuCharacter(1, "");
        SetRoundRoundLogicClass(0, CLSID_BaseRoundLogic);
        SetRoundRoundEnderClass(0, CLSID_BaseRoundEnder);
        SetRoundTurnLogicClass(0, CLSID_TestTurnLogic);
        SetRoundTurnEnderClass(0, CLSID_BaseTurnEnder);
        SetRoundBriefLogicClass(0, CLSID_BaseBriefLogic);
        SetRoundRoundEndScreenClass(0, CLSID_BaseBriefLogic);
        SetRoundGrubPlacerClass(0, GUID{});
        SetRoundKind(0, 0);
        SetRoundGameType(0, 0);
        SetRoundLandscapeMode(0, 0);
        SetRoundChooseLandscape(0, false);
        SetRoundDefaultCamera(0, false);
        SetRoundIntroScene(0, "");
        SetRoundAwaitedScene(0, "");
        SetRoundNarrationBank(0, "");
        ClearRoundScripts(0);
        if (pfnBeforeLock)
            pfnBeforeLock();
        LockMatch();
    }

    // Opens the round and starts a round logic under the root with its
    // round ender and the match statistics, as the match logic does.
    void StartRound()
    {
        MatchSpec::OpenRound();
        CreateFlowChild(m_pRoot, CLSID_BaseMatchStats, nullptr, "");
        m_pRoundEnder = dynamic_cast<BaseRoundEnder*>(CreateFlowChild(m_pRoot, CLSID_BaseRoundEnder, nullptr, ""));
        m_pRound = dynamic_cast<BaseRoundLogic*>(CreateFlowChild(m_pRoot, CLSID_BaseRoundLogic, nullptr, ""));
        ASSERT_NE(m_pRoundEnder, nullptr);
        ASSERT_NE(m_pRound, nullptr);
        m_pRound->Start(m_pRoundEnder);
    }

    // One logical step of the whole tree; the round is activated when it
    // is ready. The state the step began in is returned.
    int32_t Step()
    {
        const int32_t nState = m_pRound->GetUpdateMain();
        if (m_pRound->IsSignalled(BaseFlowLogic::kSignal_Init))
            m_pRound->Activate();
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        m_pTaskMan->LogicalUpdate(0);
        TaskManager::SetUpdateType(kUpdateTypeNone);
        if (m_States.empty() || m_States.back() != m_pRound->GetUpdateMain())
            m_States.push_back(m_pRound->GetUpdateMain());
        return nState;
    }
    // Steps until the round's next update runs the state's handler (the
    // state reached, no pre-phase running); false when it dies first or
    // after the limit.
    bool RunTo(int32_t nState, uint32_t uMax = 2000)
    {
        for (uint32_t i = 0; i < uMax; ++i)
        {
            if (m_pRound->GetUpdateMain() == nState && m_pRound->GetUpdateSub() == BaseRoundLogic::kUpdateSub_None)
                return true;
            if (m_pRound->IsSignalled(BaseFlowLogic::kSignal_Dead))
                return false;
            Step();
        }
        return false;
    }
    // Plays to the verdict: winner alliance (-1 nobody) and the round
    // ender's verdict set once the turns run.
    void PlayTo(int32_t nWinner, int32_t nVerdict)
    {
        ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Play));
        for (int i = 0; i < 25; ++i)
            Step();
        m_pRound->GetRoundStats()->SetWinningAlliance(static_cast<uint32_t>(nWinner));
        m_pRoundEnder->Signal(nVerdict);
    }
    std::vector<uint8_t> TreeState()
    {
        std::vector<uint8_t> bytes(m_pTaskMan->GetTreeStateSize());
        m_pTaskMan->SaveState(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return bytes;
    }

    std::vector<QorClass*> m_Registered;
    TaskManager* m_pEngine = nullptr;
    TaskMan* m_pTaskMan = nullptr;
    BaseEntity* m_pRoot = nullptr;
    SnapshotStepHooks m_StepHooks;
    RecordingRoundHooks m_Hooks;
    BaseRoundEnder* m_pRoundEnder = nullptr;
    BaseRoundLogic* m_pRound = nullptr;
    std::vector<int32_t> m_States;
    uint32_t m_uGoal = 0;
};

std::vector<std::string> Children(TaskObject* pParent)
{
    std::vector<std::string> names;
    for (TaskObject* p = pParent->GetFirstChild(); p; p = p->GetNextSibling())
        names.push_back(p->GetClass()->GetClassName());
    return names;
}

// Every call of a whole round, from state 0 to 31, in order: two human
// teams of two grubs, alliance 0 wins.
TEST_F(RoundLogicTest, WholeRoundCallsItsNeighboursInOrder)
{
    StartRound();
    PlayTo(0, BaseFlowEnder::kSignal_Done);
    ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Idle));
    std::vector<std::string> resources;
    for (const char* pszTeam : {"0", "1"})
    {
        resources.push_back(std::string("LoadTeamResource Grave") + pszTeam);
        for (const char* pszClass : {"Soldier", "Scout"})
            for (const char* pszStem : {"Hat%xx", "Eyes%x", "Mouth%", "Trinke"})
            {
                std::string name = pszStem;
                if (name.find('%') != std::string::npos)
                    name.replace(name.find('%'), 1, pszTeam);
                resources.push_back("LoadTeamResource " + name + pszClass);
            }
    }
    std::vector<std::string> expected = {
        "ResetScoreKeeper", "WaterHidden", "BuildLandscape", "LoadThemeResources 11", "LoadLandscapeTextures",
        "SmokeInGame", "PlaceRandomObjects", "LandVisible", "WaterVisible", "RebuildLandscape3D",
        // State 10.
        "SetUpGuiInput", "InitPauseMenu", "PauseMenuLock 1", "RestartAvailable", "LoadPhysicsDescriptors",
        "ClearTweakCache", "ResumeWater"};
    expected.insert(expected.end(), resources.begin(), resources.end());
    for (const char* psz :
         {"LoadSpeechBank Speech", "LoadSpeechBank Speech", "LoadThemeResources 4", "ClearWatcherCache",
          "DropRandomObjects", "StartPlacement", "PlaceStartCamera 1", "CreateTimeProxy", "GiveWeaponPanel", "LandVisible",
          "WaterVisible", "BackgroundLayers 11",
          // Placement done, ready, active, intro, briefing, teleport-in.
          "RefreshGrubTracker", "TallyRoundBegins", "ReleaseUi", "StartBackground", "NotifyRoundReady",
          // The next update: the payloads hear of the intro before it plays.
          "NotifyRoundIntro", "BackgroundLayers 10",
          "LoadingFadeToBlack", "LoadingRelease", "LoadingFadeFromBlack", "PauseMenuLock -1", "StartTeleportIn",
          "StopLoadingTime", "StopLoadingSound", "TallyRoundStartTime", "KeepStartOfPlayLand",
          // Play over, the verdict, the result and awards.
          "RestartUnavailable", "SettlePayloads", "FinishPayloads", "PauseMenuLock +1", "HideHud", "StartFanfare",
          "ScoreWinner", "SpeakVictory 0", "TallyRoundWinner 0", "TallyCloseRound", "TallyStoreResults", "RequestSave",
          "PauseMenuRoundEnd", "SetRoundOver", "StopFanfare", "ScoreNoWinner", "CleanUpFanfare",
          // The loading screen up, input locked, the tear-down.
          "LoadingFadeToBlack", "LoadingShow", "LoadingFadeFromBlack", "LockUi", "EnableGameChannels", "SmokeFrontEnd",
          "EndRoundRendering", "StopAllScenes", "ClosePauseMenuDialogs", "RemoveTimeProxy", "UnloadThemeResources",
          "ResetFrontEndBackground", "DropPayloadCaches", "ClearGuiInput", "ResetGeneratorStage", "DestroyLandscape"})
        expected.push_back(psz);
    EXPECT_EQ(m_Hooks.m_Log, expected);
    EXPECT_EQ(m_States, (std::vector<int32_t>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23,
                                              24, 25, 26, 27, 28, 29, 30, 31}));
    EXPECT_TRUE(m_pRound->IsSignalled(BaseFlowLogic::kSignal_Dead));
    EXPECT_EQ(m_pRoundEnder->GetSignal(), BaseFlowEnder::kSignal_Done);
    EXPECT_EQ(BaseMatchStats::GetInstance()->GetAllianceRoundWins(0), 1u);
    EXPECT_EQ(BaseMatchStats::GetInstance()->GetAllianceRoundWins(1), 0u);
    EXPECT_EQ(g_CreationEnabled, 1);
    EXPECT_FALSE(m_pTaskMan->IsLocked());
}

// The game clock reads 0 after every update of states 0 to 9 and runs
// again once the round's entities exist.
TEST_F(RoundLogicTest, GameClockStandsAtZeroWhileTheRoundIsSetUp)
{
    StartRound();
    uint32_t uSetUpSteps = 0;
    while (m_pRound->GetUpdateMain() != BaseRoundLogic::kUpdateMain_WaitActivate)
    {
        m_pTaskMan->SetGameClock(5000);
        if (Step() <= BaseRoundLogic::kUpdateMain_Settle3)
        {
            ++uSetUpSteps;
            ASSERT_EQ(m_pTaskMan->GetGameClock(), 0u) << "state " << m_States.back();
        }
    }
    EXPECT_EQ(uSetUpSteps, 9u);
    Step();
    EXPECT_GT(m_pTaskMan->GetGameClock(), 0u);
}

// Each pre-phase holds the main state for 61 updates, whichever way it
// takes the loading screen.
TEST_F(RoundLogicTest, PrePhaseHoldsTheMainStateFor61Updates)
{
    struct Case
    {
        const char* pszWhat;
        bool bIntroCamera;
        int32_t nStartedIn;
        const char* pszLoading;
    };
    const Case cases[] = {{"down after the intro", false, BaseRoundLogic::kUpdateMain_Intro, "LoadingRelease"},
                          {"down before the intro camera", true, BaseRoundLogic::kUpdateMain_StartBackground, "LoadingRelease"},
                          {"up for the tear-down", false, BaseRoundLogic::kUpdateMain_WaitTurnLogicGone, "LoadingShow"}};
    for (const Case& c : cases)
    {
        m_pTaskMan->RemoveChildren(m_pRoot);
        BuildMatch();
        MatchSpec::SetRoundDefaultCamera(0, c.bIntroCamera);
        m_Hooks.m_Log.clear();
        StartRound();
        if (c.nStartedIn == BaseRoundLogic::kUpdateMain_WaitTurnLogicGone)
            PlayTo(0, BaseFlowEnder::kSignal_Done);
        ASSERT_TRUE(RunTo(c.nStartedIn)) << c.pszWhat;
        while (m_pRound->GetUpdateSub() == BaseRoundLogic::kUpdateSub_None)
            Step();
        const int32_t nHeld = m_pRound->GetUpdateMain();
        uint32_t uHeld = 0;
        while (m_pRound->GetUpdateSub() != BaseRoundLogic::kUpdateSub_None)
        {
            Step();
            ++uHeld;
            ASSERT_EQ(m_pRound->GetUpdateMain(), nHeld) << c.pszWhat;
        }
        EXPECT_EQ(uHeld, 61u) << c.pszWhat;
        EXPECT_TRUE(m_Hooks.Has(c.pszLoading)) << c.pszWhat;
    }
}

// State 10 asks for its classes in a fixed order; the computer player's
// two only when a team is played by the computer.
TEST_F(RoundLogicTest, SetUpCreatesTheRoundInItsOrder)
{
    const std::vector<std::string> order = {
        "DirectorService", "BaseRoundStats", "ActivityMan", "Postmaster", "PhysicsMan", "AIMan", "AIInfluenceMap",
        "BackgroundMan", "ExplosionMan", "SoundInteractionBot", "ExitPointMan", "GadgetMan", "TeamLogic", "GrubStats",
        "TurnEnderClass", "TurnLogicClass", "GrubMan", "GrubGroupMan", "CrateCollectionBot", "CrateDestructionBot",
        "CrateInteractionBot", "BarrelDestructionBot", "GadgetInteractionBot", "PayloadMan", "EffectsMan", "FlameMan",
        "StatsMan", "SceneryMan", "GirderMan", "SoundMan", "GrubPlacerClass", "CameraMan", "HudMan"};
    for (bool bCpu : {false, true})
    {
        m_pTaskMan->RemoveChildren(m_pRoot);
        BuildMatch();
        MatchSpec::SetTeamCpuCharacter(1, bCpu ? "Cpu1" : "");
        StartRound();
        ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_WaitPlacement));
        std::vector<std::string> expected = {"UISettings", "DynamicWaterPC", "KnockOutHelper", "RandomLandObjectMan"};
        for (const std::string& name : order)
            if (bCpu || (name != "AIMan" && name != "AIInfluenceMap"))
                expected.push_back(name);
        std::vector<std::string> asked;
        for (const char* psz : m_pRound->GetCreationLog())
            asked.push_back(psz);
        EXPECT_EQ(asked, expected) << (bCpu ? "with" : "without") << " a computer team";
        // The classes this program has, in the tree in that order.
        EXPECT_EQ(Children(m_pRound),
                  (std::vector<std::string>{"UISettings", "BaseRoundStats", "BaseTurnEnder", "TestTurnLogic"}));
        EXPECT_EQ(m_pRound->GetRoundStats()->GetLandscapeWidth(), 1536.0f);
        EXPECT_EQ(m_pRound->GetRoundStats()->GetLandscapeHeight(), 768.0f);
        EXPECT_GE(m_pRound->GetTurnLogic()->GetSignal(), BaseFlowLogic::kSignal_Start);
    }
}

// Rounds that end before their result: each still tears down and dies,
// with the round ender's verdict and the calls of its path.
TEST_F(RoundLogicTest, EarlyEndsTearDownWithoutAResult)
{
    struct Case
    {
        const char* pszWhat;
        void (*pfnSetUp)(RecordingRoundHooks& rHooks);
        int32_t nAt;
        void (*pfnTrigger)(BaseRoundLogic* pRound, RecordingRoundHooks& rHooks);
        int32_t nVerdict;
        std::vector<std::string> has;
        std::vector<std::string> lacks;
    };
    const auto abortRound = [](BaseRoundLogic* pRound, RecordingRoundHooks&) {
        pRound->GetEnder()->Signal(BaseFlowEnder::kSignal_Abort);
    };
    const Case cases[] = {
        // The match aborts a round it could not give its stories: the round
        // loads nothing, and ends, so that the match waiting for it ends.
        {"an abort before the round starts", nullptr, BaseRoundLogic::kUpdateMain_WaitStart, abortRound,
         BaseFlowEnder::kSignal_Abort, {}, {"LoadThemeResources 11", "BuildLandscape", "SetUpGuiInput"}},
        // The match activates no round it aborted.
        {"an abort while the round waits for its activation", nullptr, BaseRoundLogic::kUpdateMain_WaitActivate,
         abortRound, BaseFlowEnder::kSignal_Abort, {"DestroyLandscape"}, {"StartBackground", "StartFanfare"}},
        {"the turn logic dies before it is ready", nullptr, BaseRoundLogic::kUpdateMain_WaitTurnLogic,
         [](BaseRoundLogic* pRound, RecordingRoundHooks&) { pRound->GetTurnLogic()->Signal(BaseFlowLogic::kSignal_Dead); },
         BaseFlowEnder::kSignal_None, {"DestroyLandscape"}, {"StartBackground", "StartFanfare", "LoadingRelease"}},
        {"an abort during the briefing", nullptr, BaseRoundLogic::kUpdateMain_Briefing,
         [](BaseRoundLogic* pRound, RecordingRoundHooks&) { pRound->GetTurnEnder()->Signal(BaseFlowEnder::kSignal_Abort); },
         BaseFlowEnder::kSignal_Abort, {"DestroyLandscape"}, {"StartTeleportIn", "StartFanfare", "TallyCloseRound"}},
        {"an abort during the teleport-in", [](RecordingRoundHooks& rHooks) { rHooks.m_nTeleportStep = 1; },
         BaseRoundLogic::kUpdateMain_WaitTeleport,
         [](BaseRoundLogic* pRound, RecordingRoundHooks& rHooks) {
             pRound->GetTurnEnder()->Signal(BaseFlowEnder::kSignal_Abort);
             rHooks.m_nTeleportStep = 9;
         },
         BaseFlowEnder::kSignal_Abort, {"StartTeleportIn", "DestroyLandscape"}, {"RestartUnavailable", "StartFanfare"}},
        {"backing out of the generator screen",
         [](RecordingRoundHooks& rHooks) {
             MatchSpec::SetRoundChooseLandscape(0, true);
             rHooks.m_uScreenOpenUpdates = 5;
             rHooks.m_bBackedOut = true;
         },
         BaseRoundLogic::kUpdateMain_Idle, nullptr, BaseFlowEnder::kSignal_Abort,
         {"LoadThemePreview", "LoadBundle bundles:/GuiBackMain.bdl", "OpenGeneratorScreen", "LoadPreviewTextures",
          "UnloadBundle bundles:/GuiBackMain.bdl", "UnloadThemePreview"},
         {"LoadThemeResources 11", "BuildLandscape", "SetUpGuiInput"}},
        {"a theme that fails", [](RecordingRoundHooks& rHooks) { rHooks.m_bThemeOk = false; }, BaseRoundLogic::kUpdateMain_Idle,
         nullptr, BaseFlowEnder::kSignal_Abort, {"LoadThemeResources 11", "DestroyLandscape"},
         {"UnloadThemeResources", "SetUpGuiInput", "LoadingShow"}},
    };
    for (const Case& c : cases)
    {
        m_pTaskMan->RemoveChildren(m_pRoot);
        BuildMatch();
        m_Hooks = RecordingRoundHooks();
        m_States.clear();
        if (c.pfnSetUp)
            c.pfnSetUp(m_Hooks);
        StartRound();
        ASSERT_TRUE(RunTo(c.nAt)) << c.pszWhat;
        if (c.pfnTrigger)
        {
            c.pfnTrigger(m_pRound, m_Hooks);
            Step();
            EXPECT_EQ(m_pRound->GetUpdateMain(), BaseRoundLogic::kUpdateMain_WaitTurnLogicGone) << c.pszWhat;
        }
        ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Idle)) << c.pszWhat;
        EXPECT_TRUE(m_pRound->IsSignalled(BaseFlowLogic::kSignal_Dead)) << c.pszWhat;
        EXPECT_EQ(m_pRoundEnder->GetSignal(), c.nVerdict) << c.pszWhat;
        EXPECT_TRUE(Children(m_pRound).empty()) << c.pszWhat;
        EXPECT_EQ(g_CreationEnabled, 1) << c.pszWhat;
        EXPECT_FALSE(m_pTaskMan->IsLocked()) << c.pszWhat;
        for (const std::string& s : c.has)
            EXPECT_TRUE(m_Hooks.Has(s)) << c.pszWhat << ": " << s;
        for (const std::string& s : c.lacks)
            EXPECT_FALSE(m_Hooks.Has(s)) << c.pszWhat << ": " << s;
        // Entered behind the loading screen and leaving it shown for the
        // way on, the round lets go of as many counts as it takes, however
        // it ends: one more taken was an assertion at the program's end
        // when a match failed at its start.
        EXPECT_EQ(m_Hooks.Count("LoadingShow"), m_Hooks.Count("LoadingRelease")) << c.pszWhat;
        // So with the game flow's lock of the user interface.
        EXPECT_EQ(m_Hooks.Count("LockUi"), m_Hooks.Count("ReleaseUi")) << c.pszWhat;
        // Removed, it gives back only what its set-up loaded.
        const bool bSetUp = m_Hooks.Has("SetUpGuiInput");
        m_pTaskMan->RemoveChild(m_pRoot, m_pRound);
        m_pRound = nullptr;
        EXPECT_EQ(m_Hooks.Has("UnloadSpeechBank Speech"), bSetUp) << c.pszWhat;
        EXPECT_EQ(m_Hooks.Has("ReleaseTeamResource Grave0"), bSetUp) << c.pszWhat;
    }
}

// The generator screen kept open: land and water shown only while the
// generator is idle, then the pre-phase from 0 and the theme.
TEST_F(RoundLogicTest, GeneratorScreenRoundWaitsForTheScreen)
{
    MatchSpec::SetRoundChooseLandscape(0, true);
    m_Hooks.m_uScreenOpenUpdates = 40;
    StartRound();
    ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_WaitLand));
    uint32_t uWaited = 0;
    while (m_pRound->GetUpdateMain() == BaseRoundLogic::kUpdateMain_WaitLand)
    {
        Step();
        ++uWaited;
    }
    // After the pre-phase from 2 has taken the loading screen down: 40
    // updates with the screen open and the one that finds it gone.
    EXPECT_TRUE(m_Hooks.Has("LoadingRelease"));
    EXPECT_EQ(uWaited, 41u);
    EXPECT_EQ(m_pRound->GetUpdateMain(), BaseRoundLogic::kUpdateMain_LoadTheme);
    EXPECT_EQ(m_pRound->GetUpdateSub(), 0);
    EXPECT_TRUE(m_Hooks.Has("LockUi"));
    EXPECT_FALSE(m_Hooks.Has("BuildLandscape"));
    EXPECT_EQ(m_Hooks.Count("PlaceRandomObjects"), 1u);
    ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_CreateRound));
    // Placed once, after the screen: not again when the water settles.
    EXPECT_EQ(m_Hooks.Count("PlaceRandomObjects"), 1u);
}

// A drawn round: action 0 ends the match with nobody winning, 1 replays
// the round, 2 replays it with a new seed and new random values drawn from
// the logic stream.
TEST_F(RoundLogicTest, DrawActions)
{
    for (uint32_t uAction : {0u, 1u, 2u})
    {
        m_pTaskMan->RemoveChildren(m_pRoot);
        BuildMatch();
        MatchSpec::SetRoundLandscapeMode(0, uAction);
        MatchSpec::SetRoundLogicSeed(0, 11);
        MatchSpec::SetRoundLandSeed(0, 22);
        MatchSpec::SetRoundLandTemplate(0, 33);
        StartRound();
        PlayTo(-1, uAction ? BaseFlowEnder::kSignal_Redo : BaseFlowEnder::kSignal_Done);
        ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Result));
        uint32_t auState[5];
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        QorGetLogicRandState(auState);
        const uint32_t uSeed = QorLogicRand();
        const uint32_t uLand = QorLogicRand();
        const uint32_t uTemplate = static_cast<uint32_t>(QorLogicRandInt(4));
        QorSetLogicRandState(auState);
        TaskManager::SetUpdateType(kUpdateTypeNone);
        Step();
        EXPECT_EQ(BaseMatchStats::GetInstance()->GetEndMatch(), uAction == 0) << uAction;
        EXPECT_EQ(m_pRoundEnder->GetSignal(), uAction ? BaseFlowEnder::kSignal_Redo : BaseFlowEnder::kSignal_Done);
        EXPECT_EQ(MatchSpec::GetRoundLogicSeed(0), uAction == 2 ? uSeed : 11u) << uAction;
        EXPECT_EQ(MatchSpec::GetRoundLandSeed(0), uAction == 2 ? uLand : 22u) << uAction;
        EXPECT_EQ(MatchSpec::GetRoundLandTemplate(0), uAction == 2 ? uTemplate : 33u) << uAction;
        EXPECT_FALSE(m_Hooks.Has("SpeakVictory 0")) << uAction;
        ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Idle));
    }
}

// The winner's round wins: one in a normal round; up to the rounds-to-win
// count when the network session has fallen apart; the camera on the
// winner when one of its grubs lives.
TEST_F(RoundLogicTest, ResultCountsTheWinner)
{
    struct Case
    {
        bool bNetwork;
        bool bSessionAlive;
        bool bLiveGrub;
        uint32_t uWins;
    };
    for (const Case& c : {Case{false, true, false, 1}, Case{true, true, true, 1}, Case{true, false, true, 3}})
    {
        m_pTaskMan->RemoveChildren(m_pRoot);
        BuildMatch();
        m_Hooks = RecordingRoundHooks();
        MatchSpec::SetIsNetworkGame(c.bNetwork);
        MatchSpec::SetRoundsToWin(3);
        m_Hooks.m_bSessionAlive = c.bSessionAlive;
        m_Hooks.m_bLiveGrub = c.bLiveGrub;
        StartRound();
        PlayTo(1, BaseFlowEnder::kSignal_Done);
        ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Awards));
        EXPECT_EQ(BaseMatchStats::GetInstance()->GetAllianceRoundWins(1), c.uWins);
        EXPECT_EQ(m_Hooks.Count("TallyRoundWinner 1"), c.uWins);
        EXPECT_EQ(m_Hooks.Has("RequestWinnerZoom"), c.bLiveGrub);
        EXPECT_EQ(m_Hooks.Has("SetCameraTarget 6"), c.bLiveGrub);
        EXPECT_EQ(m_pRound->GetData().m_tCamZoomReqId, c.bLiveGrub ? 5 : -1);
        ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Idle));
        EXPECT_EQ(m_Hooks.Has("WithdrawCameraRequest 5"), c.bLiveGrub);
        EXPECT_EQ(m_pRound->GetData().m_tCamZoomReqId, -1);
    }
}

// A firing-range round goes from its awards straight to the tear-down.
TEST_F(RoundLogicTest, FiringRangeRoundSkipsAwardsAndScreen)
{
    MatchSpec::SetRoundKind(0, BaseRoundLogic::kFiringRangeKind);
    StartRound();
    PlayTo(0, BaseFlowEnder::kSignal_Done);
    ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Idle));
    const std::vector<int32_t> tail(m_States.end() - 6, m_States.end());
    EXPECT_EQ(tail, (std::vector<int32_t>{24, 25, 28, 29, 30, 31}));
    EXPECT_TRUE(m_Hooks.Has("TallyCloseRound"));
    EXPECT_TRUE(m_Hooks.Has("StopFanfare"));
    EXPECT_FALSE(m_Hooks.Has("RequestSave"));
    EXPECT_FALSE(m_Hooks.Has("PauseMenuRoundEnd"));
}

TEST_F(RoundLogicTest, MissionAwardFromScore)
{
    const uint32_t auThreshold[3] = {300, 200, 100};
    const uint32_t auCredits[3] = {10, 20, 30};
    const struct
    {
        uint32_t uScore;
        uint32_t uAward;
    } cases[] = {{0, 0}, {1, 60}, {100, 60}, {101, 30}, {200, 30}, {201, 10}, {300, 10}, {301, 0}, {~0u, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(BaseRoundLogic::MissionAward(c.uScore, auThreshold, auCredits), c.uAward) << c.uScore;
}

// A campaign mission won by the player: the score stored, the award of the
// new score less that of an earlier one (never below 0), the first
// completion recorded.
TEST_F(RoundLogicTest, MissionAwardsEarnOnlyTheImprovement)
{
    struct Case
    {
        bool bOld;
        uint32_t uOld;
        uint32_t uNew;
        uint32_t uGain;
    };
    for (const Case& c : {Case{false, 0, 150, 30}, Case{true, 250, 150, 20}, Case{true, 100, 150, 0}, Case{true, 150, 350, 0}})
    {
        m_pTaskMan->RemoveChildren(m_pRoot);
        BuildMatch();
        MatchSpec::SetCampaignName("Campaign");
        MatchSpec::SetMissionName("Mission");
        m_Hooks = RecordingRoundHooks();
        m_Hooks.m_auGamers[0] = 7;
        m_Hooks.m_auCredits[7] = 1000;
        m_Hooks.m_bMissionAwards = true;
        const uint32_t auThreshold[3] = {300, 200, 100}, auCredits[3] = {10, 20, 30};
        std::memcpy(m_Hooks.m_auThreshold, auThreshold, sizeof(auThreshold));
        std::memcpy(m_Hooks.m_auAwardCredits, auCredits, sizeof(auCredits));
        m_Hooks.m_bHasOldScore = c.bOld;
        m_Hooks.m_uOldScore = c.uOld;
        m_Hooks.m_uRoundScore = c.uNew;
        StartRound();
        PlayTo(0, BaseFlowEnder::kSignal_Done);
        ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_RoundEndScreen));
        EXPECT_EQ(m_Hooks.m_auCredits[7], 1000 + c.uGain) << c.uOld << " -> " << c.uNew;
        EXPECT_EQ(m_pRound->GetRoundStats()->GetCreditsEarned(), c.uGain);
        EXPECT_TRUE(m_Hooks.Has("StoreMissionScore 7 " + std::to_string(c.uNew)));
        EXPECT_EQ(m_Hooks.Has("TallyFirstCompletion 7"), !c.bOld);
        ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Idle));
    }
}

// The mission-passed flag, set with the result for the debriefing that the
// round creates under itself: only a match that names both a campaign and
// a mission, and only when alliance 0 (the player's) wins; a draw, the
// other side's win, or a plain match leave it clear.
TEST_F(RoundLogicTest, TheMissionIsPassedOnlyWhenThePlayersAllianceWinsANamedMission)
{
    const struct
    {
        const char* pszCampaign;
        const char* pszMission;
        int32_t nWinner;
        bool bPassed;
    } cases[] = {
        {"Campaign", "Mission", 0, true},   {"Campaign", "Mission", 1, false},
        {"Campaign", "Mission", -1, false}, {"", "", 0, false},
        {"Campaign", "", 0, false},         {"", "Mission", 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszCampaign) + "/" + c.pszMission + " won by " + std::to_string(c.nWinner));
        m_pTaskMan->RemoveChildren(m_pRoot);
        BuildMatch();
        MatchSpec::SetCampaignName(c.pszCampaign);
        MatchSpec::SetMissionName(c.pszMission);
        m_Hooks = RecordingRoundHooks();
        StartRound();
        PlayTo(c.nWinner, BaseFlowEnder::kSignal_Done);
        ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Result));
        EXPECT_FALSE(m_pRound->IsMissionPassed()) << "not before the result";
        ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_WaitRoundEndScreen));
        EXPECT_EQ(m_pRound->IsMissionPassed(), c.bPassed);
        // The debriefing finds the flag through its parent.
        ASSERT_NE(m_pRound->GetBriefLogic(), nullptr);
        EXPECT_EQ(m_pRound->GetBriefLogic()->GetParent(), m_pRound);
        ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Idle));
    }
}

// Ranked credits: every gamer of the match gets the play credits once,
// every winning gamer the win credits once, however many teams each
// owns; without the options nothing is given and the lack is reported.
TEST_F(RoundLogicTest, RankedCreditsOncePerGamer)
{
    for (bool bOptions : {true, false})
    {
        m_pTaskMan->RemoveChildren(m_pRoot);
        // Teams 0 and 1 in alliance 0, both the same gamer's; team 2 alone.
        BuildMatch(3, [] {
            MatchSpec::SetIsNetworkGame(true);
            MatchSpec::SetTeamCpuCharacter(2, "");
            MatchSpec::SetNumAlliances(2);
            MatchSpec::SetAllianceNumTeams(0, 2);
            MatchSpec::SetAllianceTeam(0, 0, 0);
            MatchSpec::SetAllianceTeam(0, 1, 1);
            MatchSpec::SetAllianceNumTeams(1, 1);
            MatchSpec::SetAllianceTeam(1, 0, 2);
        });
        GameOptions::Init();
        if (bOptions)
        {
            Script::Datum* pRoot = GameOptions::GetRoot();
            Script::Datum::Add(pRoot, "RankedMatchPlayCredits", "");
            Script::Datum::Add(pRoot, "RankedMatchWinCredits", "");
            ASSERT_EQ(Script::SetNumber(pRoot, "RankedMatchPlayCredits", 5u), S_OK);
            ASSERT_EQ(Script::SetNumber(pRoot, "RankedMatchWinCredits", 40u), S_OK);
        }
        m_Hooks = RecordingRoundHooks();
        m_Hooks.m_auGamers[0] = 7;
        m_Hooks.m_auGamers[1] = 7;
        // A gamer code wider than 32 bits stays whole.
        constexpr uint64_t kWide = 0x100000009ull;
        m_Hooks.m_auGamers[2] = kWide;
        m_Hooks.m_bRanked = true;
        AssertCatcher catcher;
        StartRound();
        PlayTo(0, BaseFlowEnder::kSignal_Done);
        // The round's statistics live until the end screen is left.
        ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_RoundEndScreen));
        ASSERT_NE(m_pRound->GetRoundStats(), nullptr);
        EXPECT_EQ(m_pRound->GetRoundStats()->GetCredits(7, 0), bOptions ? 45u : 0u);
        EXPECT_EQ(m_pRound->GetRoundStats()->GetCredits(9, 1), bOptions ? 5u : 0u);
        EXPECT_EQ(m_pRound->GetRoundStats()->GetCredits(9, 0), 0u);
        ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Idle));
        EXPECT_EQ(m_Hooks.m_auCredits[7], bOptions ? 45u : 0u);
        EXPECT_EQ(m_Hooks.m_auCredits[kWide], bOptions ? 5u : 0u);
        EXPECT_EQ(m_Hooks.m_auCredits.count(9), 0u);
        EXPECT_EQ(catcher.Saw("RankedMatchPlayCredits not set in GameOptions"), !bOptions);
        EXPECT_EQ(catcher.Saw("RankedMatchWinCredits not set in GameOptions"), !bOptions);
        EXPECT_EQ(m_Hooks.Count("CheckAchievement 7 4"), 2u);
        GameOptions::Term();
    }
}
// A restart from the pause menu: the play snapshot taken when play began
// is restored at the end of the step, and the tree is back as it was then.
TEST_F(RoundLogicTest, RestartRestoresThePlaySnapshot)
{
    StartRound();
    ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Play));
    EXPECT_EQ(m_pRound->GetPlaySnapshot().GetFlags(), BaseRoundLogic::kPlaySnapshotFlags);
    EXPECT_FALSE(m_pRound->GetPlaySnapshot().IsQueued());
    EXPECT_EQ(g_CreationEnabled, 0);
    EXPECT_TRUE(m_pTaskMan->IsLocked());
    const std::vector<uint8_t> atPlay = TreeState();
    for (int i = 0; i < 47; ++i)
        Step();
    ASSERT_NE(TreeState(), atPlay);
    m_pRound->GetTurnEnder()->Signal(BaseFlowEnder::kSignal_Restart);
    m_pRoundEnder->Signal(BaseFlowEnder::kSignal_Restart);
    ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_WaitTurnEnd));
    while (m_pRound->GetUpdateMain() == BaseRoundLogic::kUpdateMain_WaitTurnEnd)
        Step();
    EXPECT_EQ(m_pRound->GetUpdateMain(), BaseRoundLogic::kUpdateMain_Play);
    EXPECT_TRUE(m_pRound->GetTurnLogic()->IsSignalled(BaseFlowLogic::kSignal_Active));
    EXPECT_EQ(m_pRoundEnder->GetSignal(), BaseFlowEnder::kSignal_None);
    EXPECT_EQ(TreeState(), atPlay);
    for (const char* psz : {"CameraValue 6", "StopAllScenes", "FinishFades"})
        EXPECT_TRUE(m_Hooks.Has(psz)) << psz;
    // The restored round plays on to its end.
    PlayTo(1, BaseFlowEnder::kSignal_Done);
    ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_Idle));
    EXPECT_EQ(BaseMatchStats::GetInstance()->GetAllianceRoundWins(1), 1u);
}

// The same round built and played twice gives the same tree state at
// every step.
TEST_F(RoundLogicTest, SameRoundTwiceGivesEqualStates)
{
    std::vector<std::vector<uint8_t>> runs[2];
    for (auto& run : runs)
    {
        m_pTaskMan->RemoveChildren(m_pRoot);
        BuildMatch();
        m_pTaskMan->SetGameClock(0);
        StartRound();
        for (int i = 0; i < 400; ++i)
        {
            Step();
            run.push_back(TreeState());
        }
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i)
        ASSERT_EQ(runs[0][i], runs[1][i]) << "step " << i;
}

// The tear-down prints its progress, removes every child, destroys the
// landscape when there is one and signals kSignal_Dead; removing the dead
// round logic unloads the speech banks and releases what it loaded.
TEST_F(RoundLogicTest, TearDownLeavesNothing)
{
    for (bool bLandscape : {true, false})
    {
        m_pTaskMan->RemoveChildren(m_pRoot);
        BuildMatch();
        m_Hooks = RecordingRoundHooks();
        m_Hooks.m_bHasLandscape = bLandscape;
        StartRound();
        PlayTo(0, BaseFlowEnder::kSignal_Done);
        ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_TearDown));
        ::testing::internal::CaptureStdout();
        Step();
        const std::string printed = ::testing::internal::GetCapturedStdout();
        std::string expected = "BaseRoundLogic::Update_WaitDead3() start\n"
                               "BaseRoundLogic::Update_WaitDead3() calls ThemeMan::UnloadResources() start\n"
                               "BaseRoundLogic::Update_WaitDead3() calls ThemeMan::UnloadResources() end\n"
                               "BaseRoundLogic::Update_WaitDead3() - 1\n"
                               "BaseRoundLogic::Update_WaitDead3() - 2\n"
                               "LandscapeMan::End() 1\n";
        if (bLandscape)
            expected += "LandscapeMan::End() 2\n";
        expected += "BaseRoundLogic::Update_WaitDead3() - 3\n"
                    "BaseRoundLogic::Update_WaitDead3() end\n";
        EXPECT_EQ(printed, expected);
        EXPECT_TRUE(Children(m_pRound).empty());
        EXPECT_EQ(m_pRound->GetTurnLogic(), nullptr);
        EXPECT_EQ(m_pRound->GetPlacer(), nullptr);
        EXPECT_EQ(m_pRound->GetRoundStats(), nullptr);
        EXPECT_FALSE(m_pRound->IsThemeLoaded());
        EXPECT_TRUE(m_pRound->IsSignalled(BaseFlowLogic::kSignal_Dead));
        EXPECT_EQ(m_pRound->GetUpdateMain(), BaseRoundLogic::kUpdateMain_Idle);
        EXPECT_EQ(m_Hooks.Has("DestroyLandscape"), bLandscape);
        const size_t uLoaded = m_Hooks.m_Log.size();
        size_t uResources = 0;
        for (const std::string& s : m_Hooks.m_Log)
            uResources += s.rfind("LoadTeamResource ", 0) == 0 ? 1 : 0;
        m_pTaskMan->RemoveChild(m_pRoot, m_pRound);
        m_pRound = nullptr;
        const std::vector<std::string> after(m_Hooks.m_Log.begin() + static_cast<ptrdiff_t>(uLoaded), m_Hooks.m_Log.end());
        ASSERT_EQ(after.size(), 2 + uResources);
        EXPECT_EQ(after[0], "UnloadSpeechBank Speech");
        EXPECT_EQ(after[1], "UnloadSpeechBank Speech");
        EXPECT_EQ(after[2], "ReleaseTeamResource Grave0");
    }
}
// The round-end screen runs to its end; the fanfare stops once, and the
// screen stays until the save has finished.
TEST_F(RoundLogicTest, RoundEndScreenWaitsForTheSave)
{
    m_Hooks.m_uSaveBusyUpdates = 10;
    StartRound();
    PlayTo(0, BaseFlowEnder::kSignal_Done);
    ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_WaitRoundEndScreen));
    uint32_t uSteps = 0;
    while (m_pRound->GetUpdateMain() == BaseRoundLogic::kUpdateMain_WaitRoundEndScreen)
    {
        ASSERT_NE(m_pRound->GetBriefLogic(), nullptr);
        Step();
        ++uSteps;
    }
    // Three updates until the screen is dead (it steps after the round
    // logic), ten with the save busy, then the one that finds it idle.
    EXPECT_EQ(uSteps, 3u + 10u + 1u);
    EXPECT_EQ(m_pRound->GetBriefLogic(), nullptr);
    EXPECT_EQ(m_Hooks.Count("StopFanfare"), 1u);
    EXPECT_EQ(Children(m_pRound), (std::vector<std::string>{"UISettings", "BaseRoundStats", "BaseTurnEnder", "TestTurnLogic"}));
}

// The end of the round's play reaches the turn trace's sink once, in the
// update that finds the end screen gone and before the wait for the save: a
// scripted run takes the match's end state there, so however long the save
// takes on the real clock, the state is the same.
TEST_F(RoundLogicTest, TheEndOfPlayIsNotedOnceBeforeTheWaitForTheSave)
{
    struct EndSink : TurnTraceSink
    {
        const uint32_t* puSteps = nullptr;
        const uint32_t* puBusy = nullptr;
        std::vector<std::pair<uint32_t, uint32_t>> notes; // the steps run, the save's busy updates left
        void OnRoundOver() override { notes.emplace_back(*puSteps, *puBusy); }
    };
    struct Installed
    {
        explicit Installed(TurnTraceSink* pSink) { TurnTrace::SetSink(pSink); }
        ~Installed() { TurnTrace::SetSink(nullptr); }
    };
    m_Hooks.m_uSaveBusyUpdates = 10;
    uint32_t uSteps = 0;
    EndSink sink;
    sink.puSteps = &uSteps;
    sink.puBusy = &m_Hooks.m_uSaveBusyUpdates;
    const Installed installed(&sink);
    StartRound();
    PlayTo(0, BaseFlowEnder::kSignal_Done);
    ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_WaitRoundEndScreen));
    EXPECT_TRUE(sink.notes.empty());
    while (m_pRound->GetUpdateMain() == BaseRoundLogic::kUpdateMain_WaitRoundEndScreen && uSteps < 100)
    {
        Step();
        ++uSteps;
    }
    // The screen takes three updates to die; the fourth finds it dead,
    // with the save's ten busy updates all still to come, and none after
    // it notes the end again.
    EXPECT_EQ(sink.notes, (std::vector<std::pair<uint32_t, uint32_t>>{{3u, 10u}}));
    EXPECT_EQ(uSteps, 3u + 10u + 1u);
}

// A round that names no end screen (a level played without the front end)
// goes straight on to the turn logic's end, without a report.
TEST_F(RoundLogicTest, ARoundWithNoEndScreenGoesStraightOn)
{
    MatchSpec::SetRoundRoundEndScreenClass(0, GUID{});
    StartRound();
    PlayTo(0, BaseFlowEnder::kSignal_Done);
    AssertCatcher catcher;
    ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_WaitRoundEndScreen));
    EXPECT_EQ(m_pRound->GetBriefLogic(), nullptr);
    Step();
    EXPECT_EQ(m_pRound->GetUpdateMain(), BaseRoundLogic::kUpdateMain_WaitTurnLogicGone);
    EXPECT_EQ(m_Hooks.Count("StopFanfare"), 1u);
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}

#ifdef QOR_DATA_ROOT
// The generated two-team round: read through the level reader, its grubs
// placed at a fixed point, at random and by teleport-in, and its round set
// up to the placement.
TEST_F(RoundLogicTest, GeneratedTwoTeamRoundSetsUp)
{
    XFileSystemStorage* pFiles = XFileSystemStorage::CreateInstance();
    pFiles->AddRef();
    pFiles->SetRoot(QOR_DATA_ROOT);
    XMultiStorage* pMulti = XMultiStorage::CreateInstance();
    pMulti->AddRef();
    pMulti->AddStorage(pFiles);
    pMulti->AddRoot("common", "./commondata", nullptr);
    QorSetDefaultStorage(pMulti);
    const HRESULT hr = MatchSpec::ImportFile("common:/Levels/TwoTeamRound.txt");
    QorResetDefaultStorage();
    pMulti->Release();
    pFiles->Release();
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(MatchSpec::GetNumTeams(), 2u);
    ASSERT_EQ(MatchSpec::GetNumAlliances(), 2u);
    EXPECT_EQ(MatchSpec::GetRoundRoundLogicClass(0), CLSID_BaseRoundLogic);
    const uint32_t auPlacement[2][2] = {{0, 1}, {2, 0}};
    for (uint32_t t = 0; t < 2; ++t)
        for (uint32_t g = 0; g < 2; ++g)
        {
            EXPECT_EQ(MatchSpec::GetRoundGrubPlacement(0, t, g), auPlacement[t][g]) << t << g;
            EXPECT_EQ(MatchSpec::IsRoundGrubPositionUnset(0, t, g), auPlacement[t][g] != 0) << t << g;
        }
    MatchSpec::SetRoundTurnLogicClass(0, CLSID_TestTurnLogic);
    StartRound();
    ASSERT_TRUE(RunTo(BaseRoundLogic::kUpdateMain_WaitPlacement));
    EXPECT_TRUE(m_Hooks.Has("LoadSpeechBank WiseGuy"));
    EXPECT_TRUE(m_Hooks.Has("LoadSpeechBank Classic"));
    EXPECT_TRUE(m_Hooks.Has("PlaceStartCamera 1"));
    EXPECT_EQ(Children(m_pRound),
              (std::vector<std::string>{"UISettings", "BaseRoundStats", "BaseTurnEnder", "TestTurnLogic"}));
}
#endif

// The default camera hooks: the application's camera stands over the
// round's start at its zoom's distance from the options, looking straight
// down, and the camera switcher draws through it.
TEST(RoundLogicCameraHooks, StartCameraAndRenderCameraAreTheApplicationsCamera)
{
    const bool bRegister = !QorGetRezur()->FindClass(XCamera::c_class.GetClassGuid());
    if (bRegister)
        QorGetRezur()->RegisterClass(&XCamera::c_class);
    IXCamera* pCamera = nullptr;
    if (IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_XCamera))
        QorQueryInterface(pUnknown, &pCamera);
    ASSERT_NE(pCamera, nullptr);
    struct AppCamera : CameraWorldHooks
    {
        IXCamera* pCamera = nullptr;
        IXCamera* GetAppCamera() override
        {
            if (pCamera)
                pCamera->AddRef();
            return pCamera;
        }
    } world;
    SetCameraWorldHooks(&world);
    GameOptions::Init();
    CameraHelpers::ForgetOptions();
    Script::Datum* pCam = Script::Datum::Add(GameOptions::GetRoot(), "Camera", "");
    const char* const apszZooms[] = {"Close", "Mid", "Far"};
    const float afDistance[] = {250.0f, 600.0f, 1500.0f};
    for (uint32_t i = 0; i < 3; ++i)
    {
        Script::Datum* pZoom = Script::Datum::Add(pCam, apszZooms[i], "");
        Script::Datum::Add(pZoom, "Distance", "");
        ASSERT_EQ(Script::SetNumber(pZoom, "Distance", afDistance[i]), S_OK);
    }

    RoundLogicHooks hooks;
    // No application camera, no switcher: nothing happens.
    hooks.PlaceStartCamera(10.0f, 20.0f, 0);
    hooks.SetRenderCamera();
    world.pCamera = pCamera;
    for (uint32_t uZoom = 0; uZoom < 3; ++uZoom)
    {
        hooks.PlaceStartCamera(384.0f, 192.25f + float(uZoom), uZoom);
        const XVector3f& rPos = pCamera->GetPosition();
        const XVector3f& rAt = pCamera->GetTarget();
        EXPECT_EQ(rPos.x, 384.0f);
        EXPECT_EQ(rPos.y, 192.25f + float(uZoom));
        EXPECT_EQ(rPos.z, afDistance[uZoom]) << uZoom;
        EXPECT_EQ(rAt.x, 384.0f);
        EXPECT_EQ(rAt.y, 192.25f + float(uZoom));
        EXPECT_EQ(rAt.z, 0.0f);
    }
    BadCameraMan* pSwitcher = QorNewTask<BadCameraMan>();
    pSwitcher->AddRef();
    ASSERT_EQ(pSwitcher->GetRenderCamera(), nullptr);
    hooks.SetRenderCamera();
    EXPECT_EQ(pSwitcher->GetRenderCamera(), pCamera);
    pSwitcher->SetRenderCamera(nullptr);
    pSwitcher->Release();

    CameraHelpers::ForgetOptions();
    GameOptions::Term();
    SetCameraWorldHooks(nullptr);
    // Only this test's reference is left on the camera.
    EXPECT_EQ(pCamera->Release(), 0u);
    if (bRegister)
        QorGetRezur()->UnregisterClass(&XCamera::c_class);
}
} // namespace
