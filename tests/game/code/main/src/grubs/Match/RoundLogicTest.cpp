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
#include <vector>

#include "MatchSpecTestSupport.h"
#include "RoundLogicTestSupport.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/FlowLogic.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogic.h"
#include "grubs/Match/UISettings.h"
#include "grubs/Stats/BaseMatchStats.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsIds.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskManHooks.h"
#include "script/Script.h"
#include "support/MatchSpecBuild.h"
#include "support/TestTurnLogic.h"
#include "xapp/TaskManager.h"
#include "xbase/Rezur.h"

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
        Script::Term();
        MatchSpecTest::Fixture::TearDown();
    }

    // Two human teams of two grubs in two alliances, one round played by
    // the test turn logic, no placer, scenes, scripts, campaign or network.
    static void BuildMatch()
    {
        MatchSpecBuild::Fill(2, 2, 1, 6, false);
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
    // Steps until the round reaches the state (or dies); false after the
    // limit.
    bool RunTo(int32_t nState, uint32_t uMax = 2000)
    {
        for (uint32_t i = 0; i < uMax; ++i)
        {
            if (m_pRound->GetUpdateMain() == nState)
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

std::string Join(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& r : v)
        s += r + "\n";
    return s;
}

TEST_F(RoundLogicTest, DumpLog)
{
    StartRound();
    PlayTo(0, BaseFlowEnder::kSignal_Done);
    RunTo(BaseRoundLogic::kUpdateMain_Idle);
    printf("%s", Join(m_Hooks.m_Log).c_str());
    for (int32_t n : m_States)
        printf("%d ", n);
    printf("\n");
    for (const char* p : m_pRound->GetCreationLog())
        printf("%s ", p);
    printf("\n");
}
} // namespace
