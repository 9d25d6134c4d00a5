// The round enders: forced wins, last alliance standing after the turn has
// ended, draws, surrenders, the fastest-time ending, and their snapshots.
#include <gtest/gtest.h>

#include <vector>

#include "MatchFlowTestSupport.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/RoundEnders.h"

using MatchFlowTest::BuildMatch;

namespace
{
class RoundEndersTest : public MatchFlowTest::Fixture
{
protected:
    // Enders are released before the base fixture tears down, the same order the tests use ahead
    // of Destroy().
    void TearDown() override
    {
        Release(m_pRoundEnder);
        Release(m_pTurnEnder);
        MatchFlowTest::Fixture::TearDown();
    }
    template <class T>
    void CreateEnders()
    {
        m_pTurnEnder = New<BaseTurnEnder>();
        m_pRoundEnder = New<T>();
    }
    // Only marks the grubs dead. Nothing is decided until the round ender's next LogicalUpdate.
    void KillTeam(int32_t nTeam)
    {
        for (int32_t s = 0; s < static_cast<int32_t>(m_pTeams->GetTeam(nTeam).m_NumGrubs); ++s)
            m_pTeams->SetGrubAlive(nTeam, s, false);
    }
    // Switches with which a test feigns pending damage or busy activities.
    MatchFlowTest::RecordingHooks m_Hooks;
    BaseTurnEnder* m_pTurnEnder = nullptr;
    BaseRoundEnder* m_pRoundEnder = nullptr;
};
} // namespace

TEST_F(RoundEndersTest, ForcedWinsAndTheLastAllianceStanding)
{
    // Each inner list is an alliance: teams 0 and 2 against team 1, with two grubs per team.
    BuildMatch({{0, 2}, {1}}, 2);
    Create();
    CreateEnders<BaseRoundEnder>();
    // Baseline: with both alliances alive and no forced win, an update signals nothing.
    m_pRoundEnder->LogicalUpdate(0);
    EXPECT_EQ(m_pRoundEnder->GetSignal(), 0);

    // A forced win of team 1 gives alliance 1 the round at once.
    m_pRound->SetForcedWinnerTeam(1);
    m_pRoundEnder->SetForceWin();
    m_pRoundEnder->LogicalUpdate(0);
    EXPECT_EQ(m_pRoundEnder->GetSignal(), BaseFlowEnder::kSignal_Done);
    EXPECT_EQ(m_pRound->GetWinningAlliance(), 1u);
    // The update uses up the force flag as it ends the round.
    EXPECT_FALSE(m_pRoundEnder->IsForceWinSet());

    // Last alliance standing: not while damage is pending or activities are
    // busy; then the turn is ended first and the round decided after.
    Release(m_pRoundEnder);
    // A new ender is needed because the old one already holds Done from the forced win.
    m_pRoundEnder = New<BaseRoundEnder>();
    // ~0u stands for no winner, so the 0 expected at the end can only come from the new decision.
    m_pRound->SetWinningAlliance(~0u);
    KillTeam(1);
    // Each blocker is on alone for one update. If either were ignored, the turn ender would
    // already be signalled at the check below.
    m_Hooks.m_bPendingDamage = true;
    m_pRoundEnder->LogicalUpdate(0);
    m_Hooks.m_bPendingDamage = false;
    m_Hooks.m_bBusy = true;
    m_pRoundEnder->LogicalUpdate(0);
    EXPECT_EQ(m_pRoundEnder->GetSignal(), 0);
    EXPECT_EQ(m_pTurnEnder->GetSignal(), 0);
    m_Hooks.m_bBusy = false;
    // Two updates are needed: this one only signals the turn ender, and the next finds the turn
    // ended and names alliance 0.
    m_pRoundEnder->LogicalUpdate(0);
    EXPECT_EQ(m_pTurnEnder->GetSignal(), BaseFlowEnder::kSignal_Done);
    EXPECT_EQ(m_pRoundEnder->GetSignal(), 0);
    m_pRoundEnder->LogicalUpdate(0);
    EXPECT_EQ(m_pRoundEnder->GetSignal(), BaseFlowEnder::kSignal_Done);
    EXPECT_EQ(m_pRound->GetWinningAlliance(), 0u);
}

TEST_F(RoundEndersTest, NobodyLeftIsADrawThatTheDrawActionMayReplay)
{
    for (uint32_t uDrawAction : {0u, 1u})
    {
        BuildMatch({{0}, {1}}, 2);
        MatchSpec::SetRoundLandscapeMode(0, uDrawAction);
        Create();
        CreateEnders<BaseRoundEnder>();
        KillTeam(0);
        KillTeam(1);
        // With nobody alive, a single update settles it: draw action 0 gives Done and 1 gives
        // Redo, both without a winner.
        m_pRoundEnder->LogicalUpdate(0);
        EXPECT_EQ(m_pRoundEnder->GetSignal(), uDrawAction ? BaseFlowEnder::kSignal_Redo : BaseFlowEnder::kSignal_Done);
        EXPECT_EQ(m_pRound->GetWinningAlliance(), ~0u);
        // TearDown runs once, after the loop, so each pass has to clear its own enders and match
        // before building the next.
        Release(m_pRoundEnder);
        Release(m_pTurnEnder);
        Destroy();
    }
}

TEST_F(RoundEndersTest, PeoplesTeamsSurrenderWhenStuckOrOutOfTime)
{
    // Team 0 is a person's, team 1 the computer's (the match builder gives
    // odd teams a character).
    BuildMatch({{0}, {1}}, 2);
    Create();
    CreateEnders<RoundEnderCrates>();
    // All grubs of both teams are alive but unplayable, so the computer's team being spared is
    // down to who plays it.
    m_pTeams->SetGrubPlayable(0, 0, false);
    m_pTeams->SetGrubPlayable(0, 1, false);
    m_pTeams->SetGrubPlayable(1, 0, false);
    m_pTeams->SetGrubPlayable(1, 1, false);
    m_pRoundEnder->LogicalUpdate(0);
    EXPECT_TRUE(m_pTeams->HasSurrendered(0));
    EXPECT_FALSE(m_pTeams->HasSurrendered(1));

    Release(m_pRoundEnder);
    Release(m_pTurnEnder);
    Destroy();
    // Team 2 is a second person's team, which shows that running out of time makes each of them
    // surrender, not just team 0.
    BuildMatch({{0}, {1}, {2}}, 2);
    // Builders only clear the time-up flag; a mission's data sets it.
    g_Ms.m_Match.Rounds[0].RoundTimeOutDefeat = true;
    Create();
    CreateEnders<BaseRoundEnder>();
    // 33 still counts as time left; the one countdown below uses it up, and the next update brings
    // the surrenders.
    m_pRound->SetRoundTimeLeft(33);
    m_pRoundEnder->LogicalUpdate(0);
    EXPECT_FALSE(m_pTeams->HasSurrendered(0));
    m_pRound->CountDownRoundTime();
    m_pRoundEnder->LogicalUpdate(0);
    EXPECT_TRUE(m_pTeams->HasSurrendered(0));
    EXPECT_FALSE(m_pTeams->HasSurrendered(1));
    EXPECT_TRUE(m_pTeams->HasSurrendered(2));
}

TEST_F(RoundEndersTest, TheFastestTimeEndsTheRoundOnceNobodyCanBeatIt)
{
    struct Case
    {
        bool bOtherActive;
        // Time team 1 has raced so far, in milliseconds, compared with the best time of 40000.
        float fOtherSoFar;
        bool bOtherSurrendered;
        int32_t nSignal;
    };
    // Team 1 can hold the round open only while it can move, has not surrendered and is below the
    // best time: 30000 is under 40000 and waits, 45000 is over and ends it.
    const Case kCases[] = {
        {false, 0.0f, false, BaseFlowEnder::kSignal_Done},  // 40 s and 55 s, team 1 has no grub to move
        {true, 30000.0f, false, BaseFlowEnder::kSignal_None}, // team 1 still racing at 30 s
        {true, 30000.0f, true, BaseFlowEnder::kSignal_Done},  // a surrendered team holds nothing open
        {true, 45000.0f, false, BaseFlowEnder::kSignal_Done}, // already slower
    };
    for (const Case& c : kCases)
    {
        BuildMatch({{0}, {1}}, 2);
        Create();
        CreateEnders<RoundEnderFastest>();
        m_pRound->SetFastestTime(0, 40000.0f);
        // Team 1's recorded 55000 does not close the round by itself, since its running time may
        // still end below 40000.
        m_pRound->SetFastestTime(1, 55000.0f);
        m_pRound->AddRaceTime(1, c.fOtherSoFar);
        // The second condition does not change in the loop, so either both of team 1's grubs
        // become unplayable or neither does.
        for (int32_t s = 0; s < 2 && !c.bOtherActive; ++s)
            m_pTeams->SetGrubPlayable(1, s, false);
        if (c.bOtherSurrendered)
            m_pTeams->Surrender(1);
        m_pRoundEnder->LogicalUpdate(0);
        EXPECT_EQ(m_pRoundEnder->GetSignal(), c.nSignal) << c.bOtherActive << " " << c.fOtherSoFar;
        Release(m_pRoundEnder);
        Release(m_pTurnEnder);
        Destroy();
    }
}

TEST_F(RoundEndersTest, RoundEnderSnapshotsHoldTheReservedByteThenTheSignal)
{
    BuildMatch({{0}, {1}}, 2);
    Create();
    CreateEnders<RoundEnderFastest>();
    EXPECT_EQ(m_pRoundEnder->GetDataSize(), 6u);
    m_pRoundEnder->Signal(BaseFlowEnder::kSignal_Redo);
    // The 0xEE fill exposes any byte SaveData leaves unwritten. Redo appears as the 1 at index 1,
    // after the reserved 0.
    std::vector<uint8_t> aSaved(6, 0xEE);
    ASSERT_EQ(m_pRoundEnder->SaveData(aSaved.data()), 6u);
    EXPECT_EQ(aSaved, (std::vector<uint8_t>{0, 1, 0, 0, 0, 0}));
    // A different signal is set before loading, so the Redo read back must come from the saved
    // bytes.
    m_pRoundEnder->Signal(BaseFlowEnder::kSignal_Abort);
    ASSERT_EQ(m_pRoundEnder->LoadData(aSaved.data()), 6u);
    EXPECT_EQ(m_pRoundEnder->GetSignal(), BaseFlowEnder::kSignal_Redo);
}
