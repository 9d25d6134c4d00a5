// The round statistics: defaults and the round's wind, the round clock,
// credits, fastest times, bad indices and the snapshot round trip; the
// statistics and tally managers' seams.
#include <gtest/gtest.h>

#include <vector>

#include "RecordingStats.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "support/AssertCatcher.h"
#include "xapp/BaseTask.h"

namespace
{
// Each fixture test gets a new BaseRoundStats that takes its view of the match from a
// StatsMatchInfo filled with fixed answers. That info has to be installed before the statistics
// are created, because they copy the wind at that point; the number of teams and the alliances are
// asked for later. The tests then write through the setters and read back values, reports or a
// saved block. The last test uses no fixture and exercises the replaceable statistics and tally
// managers instead.
struct RoundStatsFixture : ::testing::Test
{
    void SetUp() override
    {
        m_Info.GetWindPower = [] { return uint32_t{3}; };
        m_Info.GetWindDirection = [] { return uint32_t{2}; };
        m_Info.GetNumTeams = [] { return uint32_t{3}; };
        // Teams 0 and 2 form alliance 0 and team 1 is alliance 1, so a team index and its alliance
        // can be told apart.
        m_Info.GetTeamAlliance = [](uint32_t uTeam) { return uTeam % 2; };
        SetStatsMatchInfo(&m_Info);
        m_pStats = QorNewTask<BaseRoundStats>();
        // The fixture holds its own reference for the length of the test, and TearDown gives it
        // back.
        m_pStats->AddRef();
    }
    void TearDown() override
    {
        m_pStats->Release();
        // The installed pointer leads to a member of this fixture, so it has to be cleared before
        // the fixture goes away.
        SetStatsMatchInfo(nullptr);
    }
    StatsMatchInfo m_Info;
    BaseRoundStats* m_pStats = nullptr;
};
} // namespace

TEST_F(RoundStatsFixture, DefaultsCopyTheRoundsWind)
{
    EXPECT_EQ(BaseRoundStats::GetInstance(), m_pStats);
    EXPECT_EQ(m_pStats->GetRoundTimeLeft(), 300000u);
    // All bits set means that no team or alliance has been chosen yet; 0 could not serve, being a
    // real team.
    EXPECT_EQ(m_pStats->GetLeadingTeam(), ~0u);
    EXPECT_EQ(m_pStats->GetLeadingTeamAlliance(), ~0u);
    EXPECT_EQ(m_pStats->GetWinningAlliance(), ~0u);
    EXPECT_EQ(m_pStats->GetForcedWinnerTeam(), ~0u);
    EXPECT_EQ(m_pStats->GetWindPower(), 3u);
    EXPECT_EQ(m_pStats->GetWindDirection(), 2u);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(m_pStats->GetTeamEliminatedTurn(i), ~0u);
    // Pins the size of the saved block, so adding or removing a saved field shows up here.
    EXPECT_EQ(m_pStats->GetDataSize(), 517u);
    m_pStats->SetLeadingTeam(2);
    EXPECT_EQ(m_pStats->GetLeadingTeamAlliance(), 0u);
    // Team 3 is outside the match's three teams.
    m_pStats->SetTeamHealthPeak(1, 80);
    m_pStats->SetTeamHealthPeak(3, 500);
    EXPECT_EQ(m_pStats->GetMaxTeamHealthPeak(), 80u);
}

TEST_F(RoundStatsFixture, TheRoundClockStopsAtZero)
{
    m_pStats->SetRoundTimeLeft(999);
    EXPECT_FLOAT_EQ(m_pStats->GetRoundTimeLeftSeconds(), 0.999f);
    m_pStats->SetRoundTimeLeft(50);
    // Each step takes 33 ms. From 50 the clock goes to 17 and then to 0 instead of wrapping
    // around, while the elapsed time still counts both full steps, 66.
    m_pStats->CountDownRoundTime();
    m_pStats->CountDownRoundTime();
    EXPECT_EQ(m_pStats->GetRoundTimeLeft(), 0u);
    EXPECT_EQ(m_pStats->GetRoundTimeElapsed(), 66u);
}

TEST_F(RoundStatsFixture, CreditsFillFourSlots)
{
    m_pStats->AddCredits(1, 0, 10);
    m_pStats->AddCredits(2, 0, 20);
    // The first two arguments together pick the slot, so this adds to the first entry, 10 + 5 =
    // 15, and uses no new one. That leaves room for the gamers 3 and 4.
    m_pStats->AddCredits(1, 0, 5);
    m_pStats->AddCredits(3, 7, 30);
    m_pStats->AddCredits(4, 0, 40);
    m_pStats->AddCredits(5, 0, 50); // a fifth gamer is ignored
    EXPECT_EQ(m_pStats->GetCredits(1, 0), 15u);
    EXPECT_EQ(m_pStats->GetCredits(3, 7), 30u);
    // Gamer 3 has credits under 7 alone; a pair without a slot reads as 0.
    EXPECT_EQ(m_pStats->GetCredits(3, 0), 0u);
    EXPECT_EQ(m_pStats->GetCredits(5, 0), 0u);
}

TEST_F(RoundStatsFixture, FastestTimesPickTheFirstSmallest)
{
    AssertCatcher catcher;
    EXPECT_FALSE(m_pStats->IsFastestTimeValid());
    EXPECT_EQ(m_pStats->GetFastestTeam(), ~0u);
    EXPECT_TRUE(catcher.Saw("IsFastestTimeValid()"));
    catcher.Clear();

    m_pStats->SetFastestTime(2, 40000.0f);
    // Teams 1 and 2 tie at 40000. Team 1 wins by its lower index although team 2 was entered
    // first.
    m_pStats->SetFastestTime(1, 40000.0f);
    m_pStats->SetFastestTime(3, 50000.0f);
    EXPECT_EQ(m_pStats->GetFastestTeam(), 1u);
    EXPECT_EQ(m_pStats->GetFastestTime(), 40000.0f);
    EXPECT_EQ(catcher.Count(), 0u);
    // A slower time is reported and stored all the same.
    m_pStats->SetFastestTime(1, 45000.0f);
    EXPECT_EQ(catcher.Count(), 1u);
    // Team 1 now stands at 45000, so the lead passes to team 2 with its 40000.
    EXPECT_EQ(m_pStats->GetFastestTeam(), 2u);
    m_pStats->AddRaceTime(0, 33.0f);
    m_pStats->AddRaceTime(0, 33.0f);
    EXPECT_EQ(m_pStats->GetRaceTime(0), 66.0f);
}

TEST_F(RoundStatsFixture, BadIndicesAreReportedAndTouchNothing)
{
    AssertCatcher catcher;
    m_pStats->SetTeamHealth(4, 99);
    m_pStats->SetGrubHealth(0, 16, 77); // would be team 1's first slot
    m_pStats->IncrementTeamTurns(-1);
    EXPECT_EQ(m_pStats->GetGrubHealth(1, 0), 0u);
    EXPECT_EQ(m_pStats->GetTeamHealth(4), 0u);
    // The increment's read and write each report.
    EXPECT_EQ(catcher.Count(), 5u);
    EXPECT_TRUE(catcher.Saw("(0 <= nIndex) && (nIndex < size)"));
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(m_pStats->GetTeamTurns(i), 0u);
}

TEST_F(RoundStatsFixture, ASnapshotRestoresEverySavedFieldAndTheSuspendedFlag)
{
    m_pStats->IncrementGameTurns();
    m_pStats->IncrementTeamTurns(2);
    m_pStats->SetGrubHealth(3, 15, 123);
    m_pStats->SetGrubPoisoned(1, 4, true);
    m_pStats->SetFastestTime(0, 1.5f);
    m_pStats->AddCredits(9, 9, 9);
    m_pStats->SetTeamEliminatedTurn(1, 6);
    m_pStats->Suspend();
    // The filler differs from the zeros in the second buffer, so a byte that SaveData leaves
    // unwritten makes the comparison below fail.
    std::vector<uint8_t> aSaved(m_pStats->GetDataSize(), 0xEE);
    ASSERT_EQ(m_pStats->SaveData(aSaved.data()), 517u);

    // The live state is moved away from the saved one first, so the checks below can pass only if
    // LoadData really restores it.
    m_pStats->Resume();
    m_pStats->SetGrubHealth(3, 15, 0);
    m_pStats->SetGrubPoisoned(1, 4, false);
    m_pStats->SetWindPower(0);
    ASSERT_EQ(m_pStats->LoadData(aSaved.data()), 517u);
    std::vector<uint8_t> aAgain(m_pStats->GetDataSize(), 0);
    m_pStats->SaveData(aAgain.data());
    EXPECT_EQ(aSaved, aAgain);
    EXPECT_TRUE(m_pStats->IsSuspended());
    EXPECT_EQ(m_pStats->GetGrubHealth(3, 15), 123u);
    EXPECT_TRUE(m_pStats->IsGrubPoisoned(1, 4));
}

TEST(StatsSeams, DefaultsDoNothingAndFakesRecord)
{
    // With nothing installed the calls are still allowed: the counter call has no result to see
    // and the tally answers that no alliance has won.
    GetStatsMan().AddToCounter(4, 33);
    EXPECT_EQ(GetTallyMan().GetWinningAlliance(), ~0u);
    {
        // The recorders take the managers' place while they live. When the block ends the defaults
        // answer again, as the last check shows.
        RecordingStatsMan stats;
        RecordingTallyMan tally;
        GetStatsMan().AddToCounter(StatsManHooks::kCounter_TurnEnd, 7);
        GetStatsMan().EndTurn(3);
        GetTallyMan().SetWinningAlliance(1);
        // Calls are kept as text in order, with the counter written as its number, so changing the
        // value of kCounter_TurnEnd changes this string.
        EXPECT_EQ(stats.m_Calls, (std::vector<std::string>{"AddToCounter 6 7", "EndTurn 3"}));
        EXPECT_EQ(tally.m_Calls, (std::vector<std::string>{"SetWinningAlliance 1"}));
        EXPECT_EQ(GetTallyMan().GetWinningAlliance(), 1u);
    }
    EXPECT_EQ(GetTallyMan().GetWinningAlliance(), ~0u);
}
