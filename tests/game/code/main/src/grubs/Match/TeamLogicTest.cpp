// The team logic: ammunition, delays and the equipment panel, the turn
// rotation, the queries of a small round, the round's set-up limits and the
// snapshot.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MatchFlowTestSupport.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"

using MatchFlowTest::BuildMatch;

namespace
{
class TeamLogicTest : public MatchFlowTest::Fixture
{
protected:
    // The rotation's next turn as "team/slot", or "none".
    std::string Next()
    {
        if (!m_pTeams->AdvanceTurn())
            return "none";
        return std::to_string(m_pTurn->GetTeamIndex()) + "/" + std::to_string(m_pTurn->GetUnitIndex());
    }
};
} // namespace

TEST_F(TeamLogicTest, AmmunitionRules)
{
    BuildMatch({{0}, {1}}, 2);
    Create();
    enum Op
    {
        kAdd,
        kSubtract,
        kScriptSet
    };
    struct Case
    {
        uint8_t uStock;
        Op op;
        uint32_t uValue;
        uint8_t uExpected;
    };
    const Case kCases[] = {
        {5, kAdd, 7, 9},           {5, kAdd, 255, 255},       {2, kSubtract, 3, 0},       {255, kSubtract, 4, 255},
        {5, kAdd, 254, 9},         {255, kAdd, 1, 255},       {4, kScriptSet, 12, 9},     {255, kScriptSet, 7, 255},
        {255, kScriptSet, 0, 0},   {3, kScriptSet, 255, 255}, {3, kScriptSet, 0x105, 5},  {6, kSubtract, 2, 4},
        {0, kAdd, 0xFFFFFFFFu, 9}, {3, kAdd, 1, 4},
    };
    for (const Case& c : kCases)
    {
        m_pTeams->SetAmmoFromScript(1, 7, 0);
        m_pTeams->AddAmmo(1, 7, c.uStock == 255 ? 255 : c.uStock);
        ASSERT_EQ(m_pTeams->GetAmmo(1, 7), c.uStock);
        if (c.op == kAdd)
            m_pTeams->AddAmmo(1, 7, c.uValue);
        else if (c.op == kSubtract)
            m_pTeams->SubtractAmmo(1, 7, c.uValue);
        else
            m_pTeams->SetAmmoFromScript(1, 7, c.uValue);
        EXPECT_EQ(m_pTeams->GetAmmo(1, 7), c.uExpected) << int(c.uStock) << " op " << c.op << " " << c.uValue;
    }
    // The current team's own operations go to the turn's team.
    MakeCurrent(0, 1);
    const uint8_t uBefore = m_pTeams->GetAmmo(0, 8);
    m_pTeams->GiveCurrentTeamAmmo(8);
    EXPECT_EQ(m_pTeams->GetCurrentTeamAmmo(8), uBefore + 1);
    m_pTeams->UseAmmo(8);
    EXPECT_EQ(m_pTeams->GetAmmo(0, 8), uBefore);
    // Out-of-range teams and items are reported and change nothing.
    AssertCatcher catcher;
    m_pTeams->AddAmmo(4, 8, 1);
    m_pTeams->AddAmmo(0, kEquip_Max, 1);
    EXPECT_EQ(m_pTeams->GetAmmo(0, -1), 0);
    EXPECT_EQ(catcher.Count(), 3u);
}

TEST_F(TeamLogicTest, DelaysCountDownAtTheTeamsOwnTurnsAndThePanelFollows)
{
    BuildMatch({{0}, {1}}, 2);
    MatchSpec::SetRoundTeamEquip(0, 0, 3, 1, 2, true);
    MatchSpec::SetRoundTeamEquip(0, 0, 4, 1, 255, true);
    Create();
    EquipPanelList panel;
    std::memset(&panel, 0, sizeof(panel));
    m_pTeams->SetEquipPanel(&panel);
    EXPECT_EQ(m_pTeams->GetDelay(0, 3), 3);
    EXPECT_EQ(m_pTeams->GetDelay(0, 4), 255);

    std::vector<uint8_t> aDelays;
    for (int nTurn = 0; nTurn < 4; ++nTurn)
    {
        MakeCurrent(0, 0);
        const uint32_t uCounter = panel.m_ChangeCounter;
        m_pTeams->StartTeamTurn();
        EXPECT_EQ(panel.m_ChangeCounter - uCounter, static_cast<uint32_t>(kEquip_Max));
        aDelays.push_back(m_pTeams->GetCurrentTeamDelay(3));
        EXPECT_EQ(panel.m_Entries[3].m_Delay, aDelays.back());
        EXPECT_EQ(panel.m_Entries[4].m_Delay, 255u);
        EXPECT_EQ(panel.m_Entries[3].m_bUsable, 1);
        // Another team's turn leaves this team's delays alone.
        MakeCurrent(1, 0);
        m_pTeams->StartTeamTurn();
    }
    // Unusable at the first two turns, usable at the third.
    EXPECT_EQ(aDelays, (std::vector<uint8_t>{2, 1, 0, 0}));
    EXPECT_EQ(m_pTeams->GetDelay(0, 4), 255);
    EXPECT_EQ(m_pRound->GetGameTurns(), 8u);
    EXPECT_EQ(m_pRound->GetTeamTurns(0), 4u);

    // One change of the current team's item moves the counter once; another
    // team's change does not touch the panel.
    MakeCurrent(0, 0);
    uint32_t uCounter = panel.m_ChangeCounter;
    m_pTeams->SetDelay(0, 9, 5);
    EXPECT_EQ(panel.m_ChangeCounter, uCounter + 1);
    EXPECT_EQ(panel.m_Entries[9].m_Delay, 5u);
    m_pTeams->AddAmmo(1, 9, 1);
    EXPECT_EQ(panel.m_ChangeCounter, uCounter + 1);
}

TEST_F(TeamLogicTest, StartTeamTurnReadsCanHoldInCaveOnlyInACavern)
{
    MatchFlowTest::RecordingHooks hooks;
    BuildMatch({{0}, {1}}, 2);
    Create();
    EquipPanelList panel;
    std::memset(&panel, 0, sizeof(panel));
    m_pTeams->SetEquipPanel(&panel);
    MakeCurrent(0, 0);
    m_pTeams->StartTeamTurn();
    EXPECT_EQ(hooks.m_nCaveReads, 0);
    EXPECT_EQ(panel.m_Entries[1].m_bUsable, 1);
    MatchSpec::SetActiveRoundSolidOutsideMap(true);
    m_pTeams->StartTeamTurn();
    EXPECT_EQ(hooks.m_nCaveReads, kEquip_Max);
    EXPECT_EQ(panel.m_Entries[1].m_bUsable, 0);
    EXPECT_EQ(panel.m_Entries[2].m_bUsable, 1);
    // The round's stock, the team's stock and the delay are all rewritten.
    EXPECT_EQ(panel.m_Entries[5].m_RoundAmmo, MatchSpec::GetRoundTeamEquipAmmo(0, 0, 5));
    EXPECT_EQ(panel.m_Entries[5].m_Ammo, m_pTeams->GetAmmo(0, 5));
}

TEST_F(TeamLogicTest, RotationOverAlliancesTeamsAndGrubs)
{
    // Two alliances of two teams; a mission starts with alliance 0.
    BuildMatch({{0, 2}, {1, 3}}, 3);
    Create();
    std::vector<std::string> aTurns;
    for (int i = 0; i < 8; ++i)
        aTurns.push_back(Next());
    EXPECT_EQ(aTurns, (std::vector<std::string>{"0/0", "1/0", "2/0", "3/0", "0/1", "1/1", "2/1", "3/1"}));
    EXPECT_EQ(m_pTeams->GetCurrentAlliance(), 1u);
    EXPECT_EQ(m_pTurn->GetGrubIndex(), 10u); // team 3's second grub

    // Dead and unplayable grubs are skipped.
    m_pTeams->SetGrubAlive(0, 2, false);
    m_pTeams->SetGrubPlayable(1, 2, false);
    EXPECT_EQ(Next(), "0/0");
    EXPECT_EQ(Next(), "1/0");

    // Only alliance 0 can still play: the turn comes back to it.
    for (uint32_t t : {1u, 3u})
        for (int32_t s = 0; s < 3; ++s)
            m_pTeams->SetGrubAlive(static_cast<int32_t>(t), s, false);
    EXPECT_EQ(Next(), "2/2");
    EXPECT_EQ(Next(), "0/1");
    EXPECT_EQ(Next(), "2/0");

    // Nobody: false, and nothing changes.
    for (int32_t t = 0; t < 4; ++t)
        for (int32_t s = 0; s < 3; ++s)
            m_pTeams->SetGrubAlive(t, s, false);
    const TeamLogic::Data before = m_pTeams->GetData();
    EXPECT_EQ(Next(), "none");
    EXPECT_EQ(std::memcmp(&before, &m_pTeams->GetData(), sizeof(before)), 0);
    EXPECT_EQ(m_pTurn->GetTeamIndex(), 2u);
}

TEST_F(TeamLogicTest, OtherMatchesShuffleTheAlliancesWithEightSwaps)
{
    BuildMatch({{0}, {1}, {2}, {3}}, 1, true);
    for (uint32_t uSeed : {1u, 77u, 4096u})
    {
        // The rule, written out: start in index order, then 8 times draw two
        // positions and swap them when they differ.
        QorSeedLogicRand(uSeed);
        uint32_t aExpected[4] = {0, 1, 2, 3};
        for (int i = 0; i < 8; ++i)
        {
            int32_t a = QorLogicRandInt(4), b = QorLogicRandInt(4);
            std::swap(aExpected[a], aExpected[b]);
        }
        QorSeedLogicRand(uSeed);
        Create();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m_pTeams->GetData().m_AllianceOrder[i], aExpected[i]) << uSeed;
        // The order's first alliance counts as the one that played last, so
        // the first turn goes to the second.
        EXPECT_EQ(m_pTeams->GetCurrentAlliance(), aExpected[0]);
        EXPECT_EQ(Next(), std::to_string(aExpected[1]) + "/0");
        Destroy();
    }
}

TEST_F(TeamLogicTest, QueriesOfASmallRound)
{
    // Alliance 0: teams 0 and 2; alliance 1: team 1. Three grubs each.
    BuildMatch({{0, 2}, {1}}, 3);
    Create();
    m_pTeams->SetGrubAlive(0, 0, false);
    m_pTeams->SetGrubPlayable(0, 1, false);
    m_pTeams->SetGrubAlive(1, 0, false);
    m_pTeams->SetGrubAlive(1, 1, false);
    m_pTeams->SetGrubPlayable(1, 2, false);
    m_pTeams->Surrender(2);

    struct Row
    {
        int32_t nTeam;
        uint32_t uActive, uInactive, uAlive, uDead;
        bool bInPlay, bActive;
    };
    const Row kRows[] = {{0, 1, 2, 2, 1, true, true}, {1, 0, 3, 1, 2, true, false}, {2, 3, 0, 3, 0, false, false}};
    for (const Row& r : kRows)
    {
        EXPECT_EQ(m_pTeams->CountActiveGrubs(r.nTeam), r.uActive) << r.nTeam;
        EXPECT_EQ(m_pTeams->CountInactiveGrubs(r.nTeam), r.uInactive) << r.nTeam;
        EXPECT_EQ(m_pTeams->CountAliveGrubs(r.nTeam), r.uAlive) << r.nTeam;
        EXPECT_EQ(m_pTeams->CountDeadGrubs(r.nTeam), r.uDead) << r.nTeam;
        EXPECT_EQ(m_pTeams->IsTeamInPlay(r.nTeam), r.bInPlay) << r.nTeam;
        EXPECT_EQ(m_pTeams->IsTeamActive(r.nTeam), r.bActive) << r.nTeam;
    }
    EXPECT_EQ(m_pTeams->CountTeamsWithActiveGrubs(), 2u);
    EXPECT_EQ(m_pTeams->CountTeamsWithoutActiveGrubs(), 1u);
    EXPECT_EQ(m_pTeams->CountTeamsWithAliveGrubs(), 3u);
    EXPECT_EQ(m_pTeams->CountTeamsWithoutAliveGrubs(), 0u);
    EXPECT_TRUE(m_pTeams->IsAllianceInPlay(0));
    EXPECT_TRUE(m_pTeams->IsAllianceActive(0));
    EXPECT_TRUE(m_pTeams->IsAllianceInPlay(1));
    EXPECT_FALSE(m_pTeams->IsAllianceActive(1));
    EXPECT_EQ(m_pTeams->CountAlliancesInPlay(), 2u);
    EXPECT_EQ(m_pTeams->CountAlliancesNotInPlay(), 0u);
    EXPECT_EQ(m_pTeams->CountAlliancesActive(), 1u);
    EXPECT_EQ(m_pTeams->CountAlliancesNotActive(), 1u);
    EXPECT_EQ(m_pTeams->FindEnemyTeamInPlay(0), 1);
    EXPECT_EQ(m_pTeams->FindEnemyTeamInPlay(1), 0);
    EXPECT_EQ(m_pTeams->FindEnemyGrub(0), 5); // team 1's first alive slot is 2 (grub 5)
    EXPECT_EQ(m_pTeams->FindEnemyGrub(5), 1); // team 0's first alive slot is 1
    EXPECT_EQ(m_pTeams->GetGrubSlot(7), 1);
    EXPECT_EQ(m_pTeams->GetGrubTeam(7), 2);
    EXPECT_EQ(m_pTeams->GetGrubSlot(9), -1);
    EXPECT_EQ(m_pTeams->GetGrubTeam(9), -1);
    EXPECT_EQ(m_pTeams->GetGrubIdent(-1, 0), -1);
    EXPECT_EQ(m_pTeams->GetGrubIdent(2, 2), 8);
    EXPECT_EQ(m_pTeams->FindEnemyGrub(12), -1);
    EXPECT_EQ(m_pTeams->GetNextActiveGrub(0, 1), 2); // only slot 2 is active
    EXPECT_EQ(m_pTeams->GetNextActiveGrub(1, 0), -1); // none: -1 after one pass
    m_pTeams->SetCoins(1, 10);
    m_pTeams->AddCoins(1, -3);
    EXPECT_EQ(m_pTeams->GetCoins(1), 7);
}

TEST_F(TeamLogicTest, RoundTeamsGetIndicesForTheirOwnGrubsOnly)
{
    // The match teams have 4 grubs, the round teams 2 and 3.
    BuildMatch({{0}, {1}}, 4);
    MatchSpec::SetRoundTeamNumGrubs(0, 0, 2);
    MatchSpec::SetRoundTeamNumGrubs(0, 1, 3);
    Create();
    EXPECT_EQ(m_pTeams->GetTeam(0).m_NumGrubs, 2u);
    EXPECT_EQ(m_pTeams->GetGrubIdent(1, 0), 2);
    EXPECT_EQ(m_pTeams->GetGrubIdent(1, 2), 4);
    EXPECT_FALSE(m_pTeams->IsGrubAlive(0, 2));
    EXPECT_FALSE(m_pTeams->IsGrubAlive(0, 3));
    EXPECT_EQ(m_pTeams->GetGrubTeam(5), -1);
    EXPECT_EQ(m_pTeams->GetData().m_GrubTeam[5], ~0u);
    std::vector<std::string> aTurns;
    for (int i = 0; i < 6; ++i)
        aTurns.push_back(Next());
    EXPECT_EQ(aTurns, (std::vector<std::string>{"0/0", "1/0", "0/1", "1/1", "0/0", "1/2"}));
}

TEST_F(TeamLogicTest, ARoundOfMoreThanSixteenGrubsIsRefused)
{
    BuildMatch({{0}, {1}}, 9);
    AssertCatcher catcher;
    Create();
    EXPECT_TRUE(catcher.Saw("NumGrubs <= kMaxGrubsPerRound"));
    EXPECT_EQ(m_pTeams->GetTeam(0).m_NumGrubs, 0u);
    EXPECT_EQ(m_pTeams->GetTeam(1).m_NumGrubs, 0u);
    EXPECT_FALSE(m_pTeams->AdvanceTurn());
}

TEST_F(TeamLogicTest, TheCurrentAllianceStaysBelowTheCountAndTheRotationEnds)
{
    BuildMatch({{0}, {1}}, 2);
    Create();
    AssertCatcher catcher;
    m_pTeams->SetCurrentAlliance(2);
    EXPECT_TRUE(catcher.Saw("Alliance < NumAlliances"));
    EXPECT_EQ(m_pTeams->GetCurrentAlliance(), 1u);
    m_pTeams->SetCurrentAlliance(0);
    EXPECT_EQ(m_pTeams->GetCurrentAlliance(), 0u);

    // A saved state naming an alliance outside the order, with nobody able
    // to play, still ends the search.
    std::vector<uint8_t> aSaved(m_pTeams->GetDataSize());
    m_pTeams->SaveData(aSaved.data());
    aSaved[0] = 9;
    m_pTeams->LoadData(aSaved.data());
    for (int32_t t = 0; t < 2; ++t)
        for (int32_t s = 0; s < 2; ++s)
            m_pTeams->SetGrubPlayable(t, s, false);
    EXPECT_FALSE(m_pTeams->AdvanceTurn());
}

TEST_F(TeamLogicTest, ASnapshotRoundTripsBitForBit)
{
    static_assert(sizeof(TeamLogicTeam) == 244);
    static_assert(sizeof(TeamLogic::Data) == 1092);
    BuildMatch({{0, 2}, {1}}, 4);
    Create();
    EXPECT_EQ(m_pTeams->GetDataSize(), 1093u);
    Next();
    m_pTeams->SetCoins(2, 55);
    m_pTeams->SetGrubKnockedOut(1, 3, true);
    m_pTeams->Suspend();
    std::vector<uint8_t> aSaved(m_pTeams->GetDataSize(), 0xEE);
    ASSERT_EQ(m_pTeams->SaveData(aSaved.data()), 1093u);
    EXPECT_EQ(aSaved.back(), 1);
    // The named spare byte of each record is 0.
    const size_t uRecords = offsetof(TeamLogic::Data, m_Teams);
    for (size_t t = 0; t < 4; ++t)
        EXPECT_EQ(aSaved[uRecords + t * 244 + offsetof(TeamLogicTeam, m_Reserved)], 0);

    m_pTeams->Resume();
    Next();
    m_pTeams->Surrender(0);
    m_pTeams->AddAmmo(0, 1, 3);
    ASSERT_EQ(m_pTeams->LoadData(aSaved.data()), 1093u);
    std::vector<uint8_t> aAgain(m_pTeams->GetDataSize(), 0);
    m_pTeams->SaveData(aAgain.data());
    EXPECT_EQ(aSaved, aAgain);
    EXPECT_TRUE(m_pTeams->IsSuspended());
    EXPECT_FALSE(m_pTeams->HasSurrendered(0));
}
