// The knock-out helper: a knocked-out grub spends its team's turn waking up
// and the team's next grub is tried; dead grubs are passed over; the
// camera lock is taken and withdrawn.
#include <gtest/gtest.h>

#include <vector>

#include "MatchFlowTestSupport.h"
#include "grubs/Match/KnockOutHelper.h"

using MatchFlowTest::BuildMatch;

namespace
{
class KnockOutHelperTest : public MatchFlowTest::Fixture
{
protected:
    void TearDown() override
    {
        Release(m_pHelper);
        MatchFlowTest::Fixture::TearDown();
    }
    void Start(uint32_t uGrubs)
    {
        BuildMatch({{0}, {1}}, uGrubs);
        Create();
        m_pHelper = New<KnockOutHelper>();
        m_pHelper->Initialise();
    }
    // Resets the helper and steps it until it answers; the answer and the
    // number of undecided steps.
    int32_t Decide(int* pSteps)
    {
        m_pHelper->Reset();
        *pSteps = 0;
        for (int i = 0; i < 1000; ++i)
        {
            int32_t nAnswer = m_pHelper->Step();
            if (nAnswer != KnockOutHelper::kAnswer_Undecided)
                return nAnswer;
            ++*pSteps;
        }
        return -1;
    }
    MatchFlowTest::RecordingHooks m_Hooks;
    KnockOutHelper* m_pHelper = nullptr;
};
} // namespace

TEST_F(KnockOutHelperTest, ATeamWhoseOnlyGrubIsKnockedOutSkipsOneTurn)
{
    Start(1);
    EXPECT_EQ(m_pHelper->GetData().m_tCamReqId, ~0u);
    m_pTeams->SetGrubKnockedOut(0, 0, true);
    MakeCurrent(0, 0);
    EXPECT_TRUE(m_pHelper->IsCurrentGrubKnockedOut());
    int nSteps = 0;
    // One check step, 91 wake-up steps (33 ms each up to 3000), one pick.
    EXPECT_EQ(Decide(&nSteps), KnockOutHelper::kAnswer_Skip);
    EXPECT_EQ(nSteps, 1 + 91 + 1);
    EXPECT_EQ(m_pHelper->GetData().m_NumTried, 1u);
    EXPECT_FALSE(m_pTeams->IsGrubKnockedOut(0, 0));
    EXPECT_EQ(m_Hooks.m_Calls, (std::vector<std::string>{"lock", "wake 0", "withdraw 42"}));
    EXPECT_EQ(m_Hooks.m_nTargets, 91);
    EXPECT_EQ(m_pHelper->GetData().m_tCamReqId, ~0u);
    // The team's next turn: the grub plays.
    MakeCurrent(0, 0);
    EXPECT_EQ(Decide(&nSteps), KnockOutHelper::kAnswer_Plays);
    EXPECT_EQ(nSteps, 1);
}

TEST_F(KnockOutHelperTest, TheSecondGrubPlaysWhileTheFirstWakesUp)
{
    Start(3);
    m_pTeams->SetGrubKnockedOut(1, 0, true);
    MakeCurrent(1, 0);
    int nSteps = 0;
    EXPECT_EQ(Decide(&nSteps), KnockOutHelper::kAnswer_Plays);
    EXPECT_EQ(nSteps, 1 + 91 + 1 + 1);
    EXPECT_EQ(m_pTurn->GetUnitIndex(), 1u);
    EXPECT_EQ(m_pTurn->GetGrubIndex(), 4u);
}

TEST_F(KnockOutHelperTest, DeadAndUnplayableGrubsArePassedOverWithoutAWakeUp)
{
    Start(3);
    m_pTeams->SetGrubKnockedOut(0, 0, true);
    m_pTeams->SetGrubAlive(0, 0, false);
    m_pTeams->SetGrubKnockedOut(0, 1, true);
    m_pTeams->SetGrubPlayable(0, 1, false);
    MakeCurrent(0, 0);
    int nSteps = 0;
    EXPECT_EQ(Decide(&nSteps), KnockOutHelper::kAnswer_Plays);
    EXPECT_EQ(m_pTurn->GetUnitIndex(), 2u);
    EXPECT_TRUE(m_Hooks.m_Calls.empty());
    EXPECT_EQ(nSteps, 3); // check, pick, check
}

TEST_F(KnockOutHelperTest, TheSearchStopsAtTheTeamsActiveGrubs)
{
    // Both grubs knocked out: each is woken once, then the turn is skipped.
    Start(2);
    m_pTeams->SetGrubKnockedOut(0, 0, true);
    m_pTeams->SetGrubKnockedOut(0, 1, true);
    MakeCurrent(0, 0);
    int nSteps = 0;
    EXPECT_EQ(Decide(&nSteps), KnockOutHelper::kAnswer_Skip);
    EXPECT_EQ(m_pHelper->GetData().m_NumTried, 2u);
    EXPECT_EQ(m_Hooks.m_Calls, (std::vector<std::string>{"lock", "wake 0", "withdraw 42", "lock", "wake 1", "withdraw 42"}));
    // A team with no active grub at all is skipped at once.
    m_pTeams->SetGrubAlive(1, 0, false);
    m_pTeams->SetGrubAlive(1, 1, false);
    MakeCurrent(1, 0);
    EXPECT_EQ(Decide(&nSteps), KnockOutHelper::kAnswer_Skip);
    EXPECT_EQ(nSteps, 2);
}

TEST_F(KnockOutHelperTest, ASnapshotRoundTripsBitForBit)
{
    Start(1);
    m_pTeams->SetGrubKnockedOut(0, 0, true);
    MakeCurrent(0, 0);
    m_pHelper->Reset();
    for (int i = 0; i < 10; ++i)
        m_pHelper->Step();
    EXPECT_EQ(m_pHelper->GetDataSize(), 17u);
    std::vector<uint8_t> aSaved(17, 0xEE);
    ASSERT_EQ(m_pHelper->SaveData(aSaved.data()), 17u);
    for (int i = 0; i < 10; ++i)
        m_pHelper->Step();
    ASSERT_EQ(m_pHelper->LoadData(aSaved.data()), 17u);
    EXPECT_EQ(m_pHelper->GetData().m_State, KnockOutHelper::kState_Wake);
    EXPECT_EQ(m_pHelper->GetData().m_Timer, 9u * 33u);
    EXPECT_EQ(m_pHelper->GetData().m_tCamReqId, 42u);
    std::vector<uint8_t> aAgain(17, 0);
    m_pHelper->SaveData(aAgain.data());
    EXPECT_EQ(aSaved, aAgain);
}
