// The grub statistics: the turn record and its hooks, the awards with
// their clashes, scores and order, the display lines, and the snapshot.
#include <gtest/gtest.h>

#include <vector>

#include "grubs/Match/TeamColours.h"
#include "grubs/PlayerData/StatsMan.h"
#include "support/AssertCatcher.h"
#include "support/TallyMatch.h"

namespace
{
using Alliances = std::vector<std::vector<uint32_t>>;

struct Stats
{
    explicit Stats(const Alliances& alliances, uint32_t uGrubs = 2) : match(alliances, uGrubs)
    {
        pMan = QorNewTask<StatsMan>();
        pMan->AddRef();
        pMan->Initialise();
    }
    ~Stats() { pMan->Release(); }
    // Sets counters of a team's grub record: {index, value} pairs.
    void Set(uint32_t uTeam, uint32_t uSlot, std::vector<std::pair<int, uint32_t>> values)
    {
        StatsRecord r = pMan->GetGrubRecord(match.Grub(uTeam, uSlot));
        for (auto [i, v] : values)
            r.m_Values[i] = v;
        pMan->SetGrubRecord(match.Grub(uTeam, uSlot), r);
    }
    TallyMatch match;
    StatsMan* pMan = nullptr;
};
} // namespace

TEST(StatsMan, TheTurnRecordThroughItsHooks)
{
    Stats s(Alliances{{0}, {1}});
    StatsManHooks& rHooks = GetStatsMan();
    EXPECT_EQ(&rHooks, static_cast<StatsManHooks*>(s.pMan));
    rHooks.AddToCounter(4, 7);
    rHooks.AddToCounter(4, 3); // the seconds used are set, not added
    rHooks.AddToCounter(6, 5);
    rHooks.AddToCounter(6, 7);
    rHooks.CountShot();
    rHooks.CountShot();
    const uint32_t g = uint32_t(s.match.Grub(1, 0));
    rHooks.EndTurn(g);
    rHooks.AddTurnSeconds(g);
    const StatsRecord& r = s.pMan->GetGrubRecord(int32_t(g));
    EXPECT_EQ(r.m_Values[4], 6u);
    EXPECT_EQ(r.m_Values[6], 12u);
    EXPECT_EQ(r.m_Values[2], 2u);
    rHooks.ClearTurnRecord();
    EXPECT_EQ(s.pMan->GetTurnRecord().m_Values[6], 0u);
    {
        AssertCatcher catcher;
        rHooks.AddToCounter(18, 1);
        rHooks.EndTurn(16);
        EXPECT_EQ(catcher.Count(), 2u);
    }
}

TEST(StatsMan, AwardsHoldersClashesAndScores)
{
    {
        // All zero: only the two fewest awards have holders, the first grub
        // and the first team.
        Stats s(Alliances{{0}, {1}});
        s.pMan->ComputeAwards();
        ASSERT_EQ(s.pMan->GetNumGrubAwards(), 1u);
        EXPECT_EQ(s.pMan->GetSortedGrubAward(0).m_Id, 6u);
        EXPECT_EQ(s.pMan->GetSortedGrubAward(0).m_Holder, uint32_t(s.match.Grub(0, 0)));
        ASSERT_EQ(s.pMan->GetNumTeamAwards(), 1u);
        EXPECT_EQ(s.pMan->GetSortedTeamAward(0).m_Id, 3u);
        EXPECT_EQ(s.pMan->GetSortedTeamAward(0).m_Holder, 0u);
    }
    {
        // The most accurate grub (also the least time used) keeps only the
        // accurate award; a grub without shots takes no accurate award.
        Stats s(Alliances{{0}, {1}});
        s.Set(0, 0, {{4, 9}, {0, 4}, {2, 4}});
        s.Set(0, 1, {{4, 9}, {0, 30}, {2, 0}});
        s.Set(1, 0, {{4, 2}, {0, 10}, {2, 2}});
        s.Set(1, 1, {{4, 9}});
        s.pMan->ComputeAwards();
        EXPECT_EQ(s.pMan->GetGrubAward(7).m_Holder, uint32_t(s.match.Grub(1, 0)));
        EXPECT_EQ(s.pMan->GetGrubAward(7).m_Value, 5u);
        EXPECT_EQ(s.pMan->GetGrubAward(6).m_Holder, StatsMan::kNone);
    }
    {
        // 25 x 0.1 scores 2.
        Stats s(Alliances{{0}, {1}});
        s.Set(0, 1, {{4, 5}, {1, 5}, {0, 1}});
        s.pMan->ComputeAwards();
        EXPECT_EQ(s.pMan->GetGrubAward(0).m_Value, 25u);
        EXPECT_EQ(s.pMan->GetGrubAward(0).m_Score, 2u);
    }
    {
        // A match grub the round does not know is left out, unreported.
        Stats s(Alliances{{0}, {1}});
        MatchSpec::SetTeamNumGrubs(0, 3);
        AssertCatcher catcher;
        s.pMan->ComputeAwards();
        EXPECT_EQ(catcher.Count(), 0u);
    }
}

TEST(StatsMan, EqualScoresKeepTheExchangeOrder)
{
    StatsMan::Award awards[4] = {{0, 0, 0, 0, 5}, {0, 1, 0, 0, 9}, {0, 2, 0, 0, 5}, {0, 3, 0, 0, 7}};
    StatsMan::SortAwards(awards, 4);
    std::vector<uint32_t> ids;
    for (const StatsMan::Award& r : awards)
        ids.push_back(r.m_Id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 3, 2, 0}));
}

TEST(StatsMan, LinesAreClampedAndColoured)
{
    Stats s(Alliances{{0}, {1}, {2}, {3}});
    // Distinct grubs lead many awards, every team leads one.
    s.Set(0, 0, {{6, 3}, {5, 1}});
    s.Set(1, 0, {{9, 1}, {0, 5}, {1, 5}, {2, 5}, {4, 1}});
    s.Set(2, 0, {{15, 1}, {14, 1}, {12, 1}, {13, 1}});
    s.Set(3, 1, {{7, 4}, {4, 3}});
    const StatsMan::Line* pLines = nullptr;
    const uint32_t uLines = s.pMan->BuildAwardLines(&pLines);
    ASSERT_GT(s.pMan->GetNumGrubAwards(), 4u);
    ASSERT_GT(s.pMan->GetNumTeamAwards(), 3u);
    ASSERT_EQ(uLines, 7u);
    uint8_t aRgba[4] = {};
    const uint32_t uGrubTeam = uint32_t(s.match.m_pTeams->GetGrubTeam(int32_t(s.pMan->GetSortedGrubAward(0).m_Holder)));
    MatchSpec::GetTeamColour(uGrubTeam, aRgba);
    EXPECT_EQ(pLines[0].m_Colour, aRgba[0]);
    const uint32_t uTeam = s.pMan->GetSortedTeamAward(0).m_Holder;
    EXPECT_EQ(pLines[4].m_Colour, TeamColours::GetColour(MatchSpec::GetTeamColourIndex(uTeam))[0]);
}

TEST(StatsMan, SnapshotsRoundTripAndAwardsComeBack)
{
    Stats s(Alliances{{0}, {1}});
    s.Set(1, 1, {{13, 40}, {8, 3}});
    s.pMan->AddToTurn(5, 10);
    std::vector<uint8_t> saved(s.pMan->GetDataSize());
    ASSERT_EQ(saved.size(), 1225u);
    EXPECT_EQ(s.pMan->SaveData(saved.data()), 1225u);
    s.pMan->Initialise();
    EXPECT_EQ(s.pMan->LoadData(saved.data()), 1225u);
    s.pMan->PostLoad();
    std::vector<uint8_t> again(saved.size());
    s.pMan->SaveData(again.data());
    EXPECT_EQ(saved, again);
    EXPECT_EQ(s.pMan->GetGrubAward(16).m_Holder, uint32_t(s.match.Grub(1, 1)));
    EXPECT_EQ(s.pMan->GetGrubAward(16).m_Score, 160u);
}
