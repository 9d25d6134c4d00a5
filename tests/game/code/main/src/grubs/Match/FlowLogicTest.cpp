// The flow bases: a parent driving a child logic through its signals,
// out-of-order calls, the dead and abort stickiness, snapshot sizes and
// round trips, the brief logic's steps, the match ender's table and the
// scripts' ForceWin.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MatchFlowTestSupport.h"
#include "game/code/shared/script/ScriptModuleSupport.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/FlowLogic.h"
#include "grubs/Match/MatchUnit.h"
#include "grubs/Stats/BaseMatchStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/framework/TaskMan.h"
#include "script/Script.h"
#include "script/ScriptToken.h"
#include "support/AssertCatcher.h"
#include "xbase/Rezur.h"

namespace
{
// A task manager whose root is a plain entity the tests hang children on.
class FlowTree
{
public:
    FlowTree()
    {
        // The reference taken here is held until the destructor gives it back, so the manager
        // outlives what the tests hang under the root.
        m_pTaskMan = QorNewTask<TaskMan>();
        m_pTaskMan->AddRef();
        m_pRoot = QorNewTask<BaseEntity>();
        m_pTaskMan->SetRoot(m_pRoot);
    }
    ~FlowTree()
    {
        // The children go before the manager is reset and released, so a test that leaves some in
        // the tree still ends with an empty one.
        m_pTaskMan->RemoveChildren(m_pRoot);
        m_pTaskMan->Reset();
        m_pTaskMan->Release();
    }
    TaskMan* m_pTaskMan;
    BaseEntity* m_pRoot;
};

// Records the match's calls of the tally keeper.
class MatchTally : public TallyManHooks
{
public:
    // The keeper that was set before is remembered and put back by the destructor. Several of
    // these must therefore end in the reverse order of their making, as local scopes ensure.
    MatchTally() { m_pPrevious = SetTallyMan(this); }
    ~MatchTally() override { SetTallyMan(m_pPrevious); }
    void ResetMatch() override { m_Calls.push_back("ResetMatch"); }
    void DiscardRound() override { m_Calls.push_back("DiscardRound"); }
    void SetMatchWinner(uint32_t uAlliance) override { m_Calls.push_back("SetMatchWinner " + std::to_string(uAlliance)); }
    // The calls in the order they came, with their argument in the text, so one comparison checks
    // number, order and values.
    std::vector<std::string> m_Calls;

private:
    TallyManHooks* m_pPrevious = nullptr;
};

template <class T>
std::vector<uint8_t> Save(T& rObj)
{
    // The eight spare bytes leave room for a SaveData that writes more than GetDataSize states.
    // The returned count is compared with the stated size, and the spare bytes are cut off before
    // the result is used.
    std::vector<uint8_t> bytes(rObj.GetDataSize() + 8, 0xCD);
    EXPECT_EQ(rObj.SaveData(bytes.data()), rObj.GetDataSize());
    bytes.resize(rObj.GetDataSize());
    return bytes;
}

// The flow classes in the registry (the game unit registers them in the
// program) and the match's answers to the statistics.
class FlowTest : public MatchFlowTest::Fixture
{
protected:
    void SetUp() override
    {
        for (QorClass* pClass : {&BaseTurnEnder::c_class, &BaseBriefLogic::c_class, &BaseTurnLogic::c_class,
                                 &BaseTurnStats::c_class})
            if (!QorGetRezur()->FindClass(pClass->GetClassGuid()))
            {
                QorGetRezur()->RegisterClass(pClass);
                m_Registered.push_back(pClass);
            }
        MatchSpec::InstallFlowLinks(true);
    }
    void TearDown() override
    {
        // The links are switched off first, while the classes are still registered.
        MatchSpec::InstallFlowLinks(false);
        for (QorClass* pClass : m_Registered)
            QorGetRezur()->UnregisterClass(pClass);
        MatchFlowTest::Fixture::TearDown();
    }
    std::vector<QorClass*> m_Registered;
};
} // namespace

TEST_F(FlowTest, AParentDrivesABriefLogicFromBornToDead)
{
    FlowTree tree;
    TaskObject* pEnder = CreateFlowChild(tree.m_pRoot, CLSID_BaseTurnEnder, &BaseFlowEnder::c_class, "ender");
    auto* pBrief = dynamic_cast<BaseBriefLogic*>(
        CreateFlowChild(tree.m_pRoot, CLSID_BaseBriefLogic, &BaseFlowLogic::c_class, "logic"));
    ASSERT_NE(pEnder, nullptr);
    ASSERT_NE(pBrief, nullptr);
    EXPECT_TRUE(pBrief->IsSignalled(BaseFlowLogic::kSignal_Born));
    // The clock is set before Start so that the signal time has a known value to be checked
    // against.
    tree.m_pTaskMan->SetGameClock(990);
    pBrief->Start(pEnder);
    EXPECT_EQ(pBrief->GetEnder(), pEnder);
    EXPECT_EQ(pBrief->GetSignalTime(), 990u);
    std::vector<int32_t> seen;
    for (int i = 0; i < 8; ++i)
    {
        // The parent may activate only a logic that is ready. On the first pass it is not, and the
        // update brings it to 3; the second pass activates it, and the update in the same pass
        // already gives 5.
        if (pBrief->IsSignalled(BaseFlowLogic::kSignal_Init))
            pBrief->Activate();
        EXPECT_EQ(pBrief->LogicalUpdate(0), 33);
        seen.push_back(pBrief->GetSignal());
    }
    // Ready at the first update; over, ending and dead one per update after
    // activation; then it stays dead.
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 5, 6, 7, 7, 7, 7, 7}));
    // The fourth of the eight updates makes it dead, and the four after it are counted: 8 - 4 = 4.
    EXPECT_EQ(pBrief->GetFramesSinceSignal(), 4u);
    EXPECT_TRUE(tree.m_pTaskMan->RemoveChild(tree.m_pRoot, pBrief));
    EXPECT_TRUE(tree.m_pTaskMan->RemoveChild(tree.m_pRoot, pEnder));
}

TEST_F(FlowTest, OutOfOrderCallsReportAndProceedAndDeadAndAbortStick)
{
    BaseFlowLogic* pLogic = New<BaseTurnLogic>();
    {
        // The catcher lives only for this block, which makes the two wrong calls: activating a
        // logic that was never started, then starting one that is active. Each is reported and
        // still sets its signal.
        AssertCatcher asserts;
        pLogic->Activate();
        EXPECT_TRUE(asserts.Saw("IsSignalled(kSignal_Init)"));
        EXPECT_TRUE(pLogic->IsSignalled(BaseFlowLogic::kSignal_Active));
        pLogic->Start(nullptr);
        EXPECT_TRUE(asserts.Saw("IsSignalled(kSignal_Born)"));
        EXPECT_TRUE(pLogic->IsSignalled(BaseFlowLogic::kSignal_Start));
    }
    // Two updates after the death bring the counter to 2. The refused signal must leave the time
    // and the counter alone too, not just the signal.
    pLogic->Signal(BaseFlowLogic::kSignal_Dead);
    pLogic->LogicalUpdate(0);
    pLogic->LogicalUpdate(0);
    const uint32_t uTime = pLogic->GetSignalTime();
    pLogic->Signal(BaseFlowLogic::kSignal_Active);
    EXPECT_EQ(pLogic->GetSignal(), BaseFlowLogic::kSignal_Dead);
    EXPECT_EQ(pLogic->GetSignalTime(), uTime);
    EXPECT_EQ(pLogic->GetFramesSinceSignal(), 2u);
    Release(pLogic);

    BaseMatchEnder* pEnder = New<BaseMatchEnder>();
    pEnder->Signal(BaseFlowEnder::kSignal_Abort);
    // Every lower signal is tried after the abort, and none replaces it.
    for (int32_t n : {0, 1, 2, 3})
        pEnder->Signal(n);
    EXPECT_EQ(pEnder->GetSignal(), BaseFlowEnder::kSignal_Abort);
    EXPECT_TRUE(pEnder->IsSignalled(BaseFlowEnder::kSignal_Done));
    // Abort counts as done but not as a wish to play again, so a caller can ask for Redo without
    // mistaking an abort for it.
    EXPECT_FALSE(pEnder->IsSignalled(BaseFlowEnder::kSignal_Redo));
    // Done cannot be found by comparing sizes: 1 and 3 count as done, but 2, which lies between
    // them, does not.
    const struct
    {
        int32_t Signal;
        bool bDone;
    } aDone[] = {{0, false}, {1, true}, {2, false}, {3, true}};
    for (const auto& c : aDone)
    {
        BaseTurnEnder Probe;
        Probe.Signal(c.Signal);
        EXPECT_EQ(Probe.IsSignalled(BaseFlowEnder::kSignal_Done), c.bDone) << c.Signal;
    }
    Release(pEnder);
}

TEST_F(FlowTest, SnapshotSizesAndRoundTrips)
{
    // The first argument lists the teams of each alliance, the second is the number of grubs in
    // each team: here two alliances of one team, two grubs each.
    MatchFlowTest::BuildMatch({{0}, {1}}, 2);
    Create();
    BaseFlowLogic* pFlow = New<BaseFlowLogic>();
    BaseFlowEnder* pFlowEnder = New<BaseFlowEnder>();
    BaseTurnLogic* pTurn = New<BaseTurnLogic>();
    BaseBriefLogic* pBrief = New<BaseBriefLogic>();
    BaseMatchEnder* pMatchEnder = New<BaseMatchEnder>();
    BaseRoundEnder* pRoundEnder = New<BaseRoundEnder>();
    // The turn and brief logics each add one byte to the 13 of their base, and the match and round
    // enders one byte to the 5 of theirs. A changed size means that the saved layout changed.
    EXPECT_EQ(pFlow->GetDataSize(), 13u);
    EXPECT_EQ(pFlowEnder->GetDataSize(), 5u);
    EXPECT_EQ(pTurn->GetDataSize(), 14u);
    EXPECT_EQ(pBrief->GetDataSize(), 14u);
    EXPECT_EQ(pRoundEnder->GetDataSize(), 6u);
    EXPECT_EQ(pMatchEnder->GetDataSize(), 6u);

    // The first update makes the logic ready and the second is the one counted in the snapshot. It
    // is never activated, so it stays ready.
    pBrief->Start(nullptr);
    pBrief->LogicalUpdate(0);
    pBrief->LogicalUpdate(0);
    pMatchEnder->Signal(BaseFlowEnder::kSignal_Redo);
    const std::vector<uint8_t> brief = Save(*pBrief), ender = Save(*pMatchEnder);
    // The signal starts at byte 1 and the update count at byte 9.
    EXPECT_EQ(brief[1], BaseFlowLogic::kSignal_Init);
    EXPECT_EQ(brief[9], 1u); // one update since the signal
    BaseBriefLogic* pBriefCopy = New<BaseBriefLogic>();
    EXPECT_EQ(pBriefCopy->LoadData(brief.data()), 14u);
    // Saving the loaded copy must give back the same bytes, which also covers the fields that are
    // not checked one by one.
    EXPECT_EQ(Save(*pBriefCopy), brief);
    EXPECT_EQ(pBriefCopy->GetSignal(), BaseFlowLogic::kSignal_Init);
    Release(pMatchEnder);
    BaseMatchEnder* pEnderCopy = New<BaseMatchEnder>();
    EXPECT_EQ(pEnderCopy->LoadData(ender.data()), 6u);
    EXPECT_EQ(pEnderCopy->GetSignal(), BaseFlowEnder::kSignal_Redo);
    for (BaseFlowLogic* p : {pFlow, static_cast<BaseFlowLogic*>(pTurn), static_cast<BaseFlowLogic*>(pBrief),
                             static_cast<BaseFlowLogic*>(pBriefCopy)})
        p->Release();
    pFlowEnder->Release();
    Release(pEnderCopy);
    Release(pRoundEnder);
}

TEST_F(FlowTest, TheTurnLogicOwnsTheTurnStatistics)
{
    FlowTree tree;
    auto* pTurn = dynamic_cast<BaseTurnLogic*>(
        CreateFlowChild(tree.m_pRoot, CLSID_BaseTurnLogic, &BaseFlowLogic::c_class, "logic"));
    ASSERT_NE(pTurn, nullptr);
    // The test makes no turn statistics itself; they come into being with the turn logic.
    ASSERT_NE(BaseTurnStats::GetInstance(), nullptr);
    // The state size covers the logic's own 14 bytes and those of the statistics, so both go into
    // one snapshot.
    EXPECT_EQ(tree.m_pTaskMan->GetStateSize(pTurn), 14u + BaseTurnStats::GetInstance()->GetDataSize());
    tree.m_pTaskMan->RemoveChild(tree.m_pRoot, pTurn);
    // Removing the logic from the tree takes the statistics down with it.
    EXPECT_EQ(BaseTurnStats::GetInstance(), nullptr);
}

TEST_F(FlowTest, TheMatchEnderDecidesFromTheRoundWins)
{
    // With two wins needed, {2, 1, 0} has one alliance at the count and ends the match, and {2, 2,
    // 0} has two and asks for another round. Going past the count is enough as well: the 3 in {0,
    // 1, 3} wins for alliance 2. A winner of ~0u means none.
    const struct
    {
        const char* pszWhat;
        std::vector<uint32_t> Wins; // per alliance
        bool bNobodyWon;
        int32_t Verdict;
        uint32_t Winner;
    } aCases[] = {
        {"nobody at the count", {1, 1, 0}, false, BaseFlowEnder::kSignal_None, ~0u},
        {"one at the count", {2, 1, 0}, false, BaseFlowEnder::kSignal_Done, 0},
        {"the last of one", {0, 1, 3}, false, BaseFlowEnder::kSignal_Done, 2},
        {"two at the count", {2, 2, 0}, false, BaseFlowEnder::kSignal_Redo, ~0u},
        {"nobody won", {1, 0, 0}, true, BaseFlowEnder::kSignal_Done, ~0u},
    };
    MatchFlowTest::BuildMatch({{0}, {1}, {2}}, 1);
    MatchSpec::SetRoundsToWin(2);
    for (const auto& c : aCases)
    {
        // Made anew for each case, so its list holds the calls of that case alone.
        MatchTally tally;
        BaseMatchStats* pStats = New<BaseMatchStats>();
        BaseMatchEnder* pEnder = New<BaseMatchEnder>();
        for (uint32_t a = 0; a < c.Wins.size(); ++a)
            for (uint32_t n = 0; n < c.Wins[a]; ++n)
                pStats->AddAllianceRoundWin(a);
        if (c.bNobodyWon)
            pStats->SetEndMatch();
        // Further updates after the decision must not report the winner again; the list compared
        // below allows a single call.
        for (int i = 0; i < 3; ++i)
            pEnder->LogicalUpdate(0);
        EXPECT_EQ(pEnder->GetSignal(), c.Verdict) << c.pszWhat;
        EXPECT_EQ(pStats->GetWinningAlliance(), c.Winner) << c.pszWhat;
        EXPECT_EQ(tally.m_Calls, c.Winner != ~0u ? std::vector<std::string>{"SetMatchWinner " + std::to_string(c.Winner)}
                                                 : std::vector<std::string>{})
            << c.pszWhat;
        Release(pEnder);
        Release(pStats);
    }
    // Without the match statistics nothing is decided; an alliance past the
    // match's is reported and counts nothing.
    BaseMatchEnder* pEnder = New<BaseMatchEnder>();
    pEnder->LogicalUpdate(0);
    EXPECT_EQ(pEnder->GetSignal(), BaseFlowEnder::kSignal_None);
    Release(pEnder);
    BaseMatchStats* pStats = New<BaseMatchStats>();
    AssertCatcher asserts;
    // The match has alliances 0 to 2, so 3 is the first index past the end.
    pStats->AddAllianceRoundWin(3);
    EXPECT_EQ(pStats->GetAllianceRoundWins(3), 0u);
    EXPECT_TRUE(asserts.Saw("AllianceIndex < MatchSpec::GetNumAlliances()"));
    Release(pStats);
}

TEST_F(FlowTest, ForceWinFromAScript)
{
    // Teams 0 and 1 form alliance 0 and team 2 forms alliance 1, so the winning team and its
    // alliance have different numbers and cannot be mixed up unnoticed.
    MatchFlowTest::BuildMatch({{0, 1}, {2}}, 2);
    Create();
    ASSERT_EQ(Script::Init(), S_OK);
    // Runs a small script that pushes the team, calls ForceWin, drops the argument and then sets
    // an exported flag. If the call fails, the flag stays unset, so the result tells whether the
    // script got past it.
    auto Call = [](uint32_t uTeam) {
        // The counter gives each call its own module and flag name, so a flag set by an earlier
        // script cannot be read by mistake.
        static int s_nModule = 0;
        const std::string name = "fw" + std::to_string(s_nModule++);
        const std::string done = "Done" + name;
        const std::string source = ".import ForceWin\n.export " + done + " b:0\nPushU " + std::to_string(uTeam) +
                                   "\nCallNative ForceWin\nSubSp 1\nPushTrue\nPopG " + done + "\nHalt\n";
        EXPECT_EQ(ScriptTest::LoadSource(name.c_str(), source), S_OK) << ScriptTest::AllReports();
        EXPECT_EQ(Script::Exec(name.c_str(), nullptr), S_OK);
        Script::Pump();
        bool bDone = false;
        Script::FindGlobal(Script::Token::CalcHash(done.c_str())).GetBool(&bDone);
        return bDone;
    };
    // No round ender: the thunk says so.
    EXPECT_FALSE(Call(1));
    EXPECT_NE(ScriptTest::AllReports().find("ScriptForceWinHookThunk : *** FAILURE ***"), std::string::npos);
    BaseRoundEnder* pEnder = New<BaseRoundEnder>();
    // The teams are 0 to 2, so 3 is refused, and the ender must be left without a forced win.
    EXPECT_FALSE(Call(3));
    EXPECT_NE(ScriptTest::AllReports().find("BaseRoundEnder::ScriptForceWinHook : *** FAILURE ***\n\t...invalid team index\n"),
              std::string::npos);
    EXPECT_FALSE(pEnder->IsForceWinSet());
    EXPECT_TRUE(Call(2));
    EXPECT_TRUE(pEnder->IsForceWinSet());
    // The script only leaves the team number in the round statistics. The next update turns team 2
    // into alliance 1 as the winner, signals Done and clears the request.
    EXPECT_EQ(m_pRound->GetForcedWinnerTeam(), 2u);
    pEnder->LogicalUpdate(0);
    EXPECT_EQ(pEnder->GetSignal(), BaseFlowEnder::kSignal_Done);
    EXPECT_EQ(m_pRound->GetWinningAlliance(), 1u);
    EXPECT_FALSE(pEnder->IsForceWinSet());
    Release(pEnder);
    Script::Term();
}

// The round ender against a team logic and statistics the test fills: two
// alliances of one team each, team 0 a person's, team 1 the computer's,
// two grubs each.
TEST_F(FlowTest, TheRoundEnderDecidesAsTheTablesSay)
{
    struct Case
    {
        const char* pszWhat;
        // Puts the match into the state of the case. It runs after the ender is made and before
        // its only update.
        std::function<void(TeamLogic&, BaseRoundStats&, MatchFlowTest::RecordingHooks&)> Arrange;
        int32_t Verdict;      // after one update
        uint32_t Winner;      // the round statistics' winner
        bool bTeam0Surrendered;
    };
    const Case aCases[] = {
        {"both alliances play on", [](TeamLogic&, BaseRoundStats&, MatchFlowTest::RecordingHooks&) {},
         BaseFlowEnder::kSignal_None, ~0u, false},
        {"a person's grubs left but none playable",
         [](TeamLogic& t, BaseRoundStats&, MatchFlowTest::RecordingHooks&) {
             // Both grubs of team 0 are still alive but cannot be played, which makes the ender
             // surrender the team.
             t.SetGrubPlayable(0, 0, false);
             t.SetGrubPlayable(0, 1, false);
         },
         // Surrendered, the other alliance stands alone (no turn ender).
         BaseFlowEnder::kSignal_Done, 1, true},
        {"time up with 0 ms left",
         [](TeamLogic&, BaseRoundStats& r, MatchFlowTest::RecordingHooks&) {
             g_Ms.m_Match.Rounds[0].RoundTimeOutDefeat = true;
             r.SetRoundTimeLeft(0);
         },
         BaseFlowEnder::kSignal_Done, 1, true},
        {"time up flag with time left",
         [](TeamLogic&, BaseRoundStats& r, MatchFlowTest::RecordingHooks&) {
             g_Ms.m_Match.Rounds[0].RoundTimeOutDefeat = true;
             // Time up needs both the flag and 0 ms left; with 33 ms to go the round plays on.
             r.SetRoundTimeLeft(33);
         },
         BaseFlowEnder::kSignal_None, ~0u, false},
        {"last alliance standing while busy",
         [](TeamLogic& t, BaseRoundStats&, MatchFlowTest::RecordingHooks& h) {
             // The surrender leaves alliance 1 alone, which would decide the round, but a busy
             // game holds the verdict back.
             t.Surrender(0);
             h.m_bBusy = true;
         },
         BaseFlowEnder::kSignal_None, ~0u, true},
        {"last alliance standing with pending damage",
         [](TeamLogic& t, BaseRoundStats&, MatchFlowTest::RecordingHooks& h) {
             // Damage still to be dealt holds the verdict back in the same way, as it could change
             // who is left.
             t.Surrender(0);
             h.m_bPendingDamage = true;
         },
         BaseFlowEnder::kSignal_None, ~0u, true},
        {"nobody left, draw replayed",
         [](TeamLogic& t, BaseRoundStats&, MatchFlowTest::RecordingHooks&) {
             for (int32_t n : {0, 1})
                 for (int32_t s : {0, 1})
                     t.SetGrubAlive(n, s, false);
             // The landscape mode of the round chooses what a draw does: 1 plays it again, 0 in
             // the next case ends it. Neither names a winner.
             MatchSpec::SetRoundLandscapeMode(0, 1);
         },
         BaseFlowEnder::kSignal_Redo, ~0u, false},
        {"nobody left, draw ends",
         [](TeamLogic& t, BaseRoundStats&, MatchFlowTest::RecordingHooks&) {
             for (int32_t n : {0, 1})
                 for (int32_t s : {0, 1})
                     t.SetGrubAlive(n, s, false);
             MatchSpec::SetRoundLandscapeMode(0, 0);
         },
         BaseFlowEnder::kSignal_Done, ~0u, false},
    };
    for (const Case& c : aCases)
    {
        // Everything is built anew for each case and reset at its end, because the cases change
        // the match description itself, such as the time-out flag of round 0.
        MatchFlowTest::BuildMatch({{0}, {1}}, 2);
        // A character name makes team 1 the computer's; team 0 has none and stays a person's.
        MatchSpec::SetTeamCpuCharacter(1, "Bot");
        Create();
        MatchFlowTest::RecordingHooks hooks;
        BaseRoundEnder* pEnder = New<BaseRoundEnder>();
        c.Arrange(*m_pTeams, *m_pRound, hooks);
        pEnder->LogicalUpdate(0);
        EXPECT_EQ(pEnder->GetSignal(), c.Verdict) << c.pszWhat;
        EXPECT_EQ(m_pRound->GetWinningAlliance(), c.Winner) << c.pszWhat;
        EXPECT_EQ(m_pTeams->HasSurrendered(0), c.bTeam0Surrendered) << c.pszWhat;
        Release(pEnder);
        Destroy();
        MatchSpec::ResetForTests();
    }

    // The last alliance standing: the turn is ended first, the round is
    // decided at the next update.
    MatchFlowTest::BuildMatch({{0}, {1}}, 2);
    Create();
    MatchFlowTest::RecordingHooks hooks;
    BaseRoundEnder* pEnder = New<BaseRoundEnder>();
    // The cases above have no turn ender and are decided in one update. With one present, the
    // first update only signals it Done, and the second, finding the turn over, gives the verdict.
    BaseTurnEnder* pTurnEnder = New<BaseTurnEnder>();
    m_pTeams->Surrender(1);
    pEnder->LogicalUpdate(0);
    EXPECT_EQ(pTurnEnder->GetSignal(), BaseFlowEnder::kSignal_Done);
    EXPECT_EQ(pEnder->GetSignal(), BaseFlowEnder::kSignal_None);
    pEnder->LogicalUpdate(0);
    EXPECT_EQ(pEnder->GetSignal(), BaseFlowEnder::kSignal_Done);
    EXPECT_EQ(m_pRound->GetWinningAlliance(), 0u);
    Release(pTurnEnder);
    Release(pEnder);
}
