// The turn ender and the flow enders' signal: 4 is kept whatever comes
// after it, and leaving the match sets it at the next step.
#include <gtest/gtest.h>

#include <vector>

#include "MatchFlowTestSupport.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/framework/GameState.h"

namespace
{
// The ender is built while the match state is requested, and the earlier goal is kept in m_uGoal
// and requested again after its release, so a test can ask for the front end without changing the
// state later tests start from.
class BaseTurnEnderTest : public MatchFlowTest::Fixture
{
protected:
    void SetUp() override
    {
        m_uGoal = GameState::GetInstance()->GetGoal();
        GameState::GetInstance()->Request(kGameState_InMatch);
        m_pEnder = New<BaseTurnEnder>();
    }
    void TearDown() override
    {
        Release(m_pEnder);
        GameState::GetInstance()->Request(m_uGoal);
        MatchFlowTest::Fixture::TearDown();
    }
    uint32_t m_uGoal = 0;
    BaseTurnEnder* m_pEnder = nullptr;
};
} // namespace

TEST_F(BaseTurnEnderTest, LeavingTheMatchEndsTurnAndPlayForGood)
{
    EXPECT_EQ(BaseTurnEnder::GetInstance(), m_pEnder);
    EXPECT_EQ(m_pEnder->LogicalUpdate(0), 33);
    EXPECT_EQ(m_pEnder->GetSignal(), BaseFlowEnder::kSignal_None);

    // A front-end request mid-turn: 4 at the next step.
    GameState::GetInstance()->Request(kGameState_FrontEnd);
    m_pEnder->LogicalUpdate(33);
    EXPECT_EQ(m_pEnder->GetSignal(), BaseFlowEnder::kSignal_Abort);
    m_pEnder->Signal(BaseFlowEnder::kSignal_Done);
    m_pEnder->ResetSignal();
    EXPECT_EQ(m_pEnder->GetSignal(), BaseFlowEnder::kSignal_Abort);
    // IsSignalled is no plain equality: asking for Done (3) also answers true while 4 is held.
    EXPECT_TRUE(m_pEnder->IsSignalled(BaseFlowEnder::kSignal_Done));
}

TEST_F(BaseTurnEnderTest, SignalsThatAlreadyEndTheTurnAreLeftAlone)
{
    GameState::GetInstance()->Request(kGameState_FrontEnd);
    struct Case
    {
        int32_t nSignal;
        bool bDone;
        int32_t nAfterUpdate;
    };
    // Outside the match, 1 and 3 already count as done and survive the step, while 0 and 2 do not
    // and become 4.
    const Case kCases[] = {{0, false, 4}, {1, true, 1}, {2, false, 4}, {3, true, 3}};
    for (const Case& c : kCases)
    {
        // A used ender would still hold 4 from the case before, which ResetSignal does not clear,
        // so each case needs a new one.
        Release(m_pEnder);
        m_pEnder = New<BaseTurnEnder>();
        m_pEnder->Signal(c.nSignal);
        EXPECT_EQ(m_pEnder->IsSignalled(BaseFlowEnder::kSignal_Done), c.bDone) << c.nSignal;
        m_pEnder->LogicalUpdate(0);
        EXPECT_EQ(m_pEnder->GetSignal(), c.nAfterUpdate) << c.nSignal;
    }
}

TEST_F(BaseTurnEnderTest, ASnapshotKeepsTheSignalAndTheSuspendedFlag)
{
    EXPECT_EQ(m_pEnder->GetDataSize(), 5u);
    m_pEnder->Signal(BaseFlowEnder::kSignal_Done);
    m_pEnder->Suspend();
    std::vector<uint8_t> aSaved(5, 0xEE);
    ASSERT_EQ(m_pEnder->SaveData(aSaved.data()), 5u);
    // The signal comes first as four bytes, lowest first, then one byte for the suspended flag.
    EXPECT_EQ(aSaved, (std::vector<uint8_t>{3, 0, 0, 0, 1}));
    // Both values are undone here, so the ones checked below can only come from LoadData.
    m_pEnder->Resume();
    m_pEnder->ResetSignal();
    ASSERT_EQ(m_pEnder->LoadData(aSaved.data()), 5u);
    EXPECT_EQ(m_pEnder->GetSignal(), 3);
    EXPECT_TRUE(m_pEnder->IsSuspended());
}
