// The turn statistics: defaults, the index setters' limits, the turn clock,
// the wind choice and the snapshot round trip.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "support/AssertCatcher.h"
#include "xapp/BaseTask.h"
#include "xapp/TaskManager.h"

namespace
{
// Each test works on its own BaseTurnStats, created as a task and held by one reference until
// TearDown. Setters, clock steps and wind choices change the live data, and AssertCatcher shows
// which inputs were refused or corrected. The snapshot test saves the data to a byte block,
// changes the live object and loads the block again, which separates what is saved from what stays
// live.
struct TurnStatsFixture : ::testing::Test
{
    void SetUp() override
    {
        m_pStats = QorNewTask<BaseTurnStats>();
        m_pStats->AddRef();
    }
    void TearDown() override
    {
        m_pStats->Release();
        // Clears the match info that the wind test installs, so that a later test does not run
        // with wind switched off.
        SetStatsMatchInfo(nullptr);
    }
    BaseTurnStats* m_pStats = nullptr;
};
} // namespace

TEST_F(TurnStatsFixture, ASingleInstanceWithTheStatedDefaults)
{
    EXPECT_EQ(BaseTurnStats::GetInstance(), m_pStats);
    const BaseTurnStats::Data& d = m_pStats->GetData();
    EXPECT_EQ(d.m_TurnNumber, 0u);
    EXPECT_EQ(d.m_TurnStoryId, ~0u);
    EXPECT_EQ(d.m_TurnTimeLeft, 0xFFFFFFFFu);
    EXPECT_EQ(d.m_RetreatTime, 5.0f);
    EXPECT_TRUE(m_pStats->GetClockRunning());
    EXPECT_FALSE(m_pStats->GetDelayedEndOfTurnEnabled());
    // The block is 80 bytes of data followed by one byte for the suspended flag.
    EXPECT_EQ(m_pStats->GetDataSize(), 81u);

    AssertCatcher catcher;
    // A second instance is reported but still created, so it needs its own reference and release
    // like the first.
    BaseTurnStats* pSecond = QorNewTask<BaseTurnStats>();
    pSecond->AddRef();
    EXPECT_TRUE(catcher.Saw("c_pTheInstance == 0"));
    pSecond->Release();
}

TEST_F(TurnStatsFixture, IndexSettersKeepTheirLimits)
{
    struct Case
    {
        int nWhich; // 0 team, 1 grub, 2 unit
        uint32_t uValue;
        bool bAccepted;
    };
    // Teams run from 0 to 3 and grubs and units from 0 to 15. The all-bits value is accepted for a
    // team as well, so code reading the team index must expect it.
    const Case kCases[] = {{0, 3, true}, {0, ~0u, true}, {0, 4, false}, {1, 15, true},
                           {1, 16, false}, {2, 15, true}, {2, 16, false}};
    for (const Case& c : kCases)
    {
        // All three start from 1, a valid value that no row uses, so a refused write shows as an
        // unchanged 1.
        m_pStats->SetTeamIndex(1);
        m_pStats->SetGrubIndex(1);
        m_pStats->SetUnitIndex(1);
        AssertCatcher catcher;
        if (c.nWhich == 0)
            m_pStats->SetTeamIndex(c.uValue);
        else if (c.nWhich == 1)
            m_pStats->SetGrubIndex(c.uValue);
        else
            m_pStats->SetUnitIndex(c.uValue);
        uint32_t uNow = c.nWhich == 0 ? m_pStats->GetTeamIndex()
                                      : (c.nWhich == 1 ? m_pStats->GetGrubIndex() : m_pStats->GetUnitIndex());
        EXPECT_EQ(uNow, c.bAccepted ? c.uValue : 1u) << c.nWhich << " " << c.uValue;
        EXPECT_EQ(catcher.Count(), c.bAccepted ? 0u : 1u) << c.nWhich << " " << c.uValue;
    }
}

TEST_F(TurnStatsFixture, TheTurnClockStopsAtZeroAndReadsOneSecondMore)
{
    m_pStats->SetTurnTimeLeft(40);
    // One step is 33 ms: 40 becomes 7, then 0, and a further step stays at 0.
    m_pStats->CountDownTurnTime();
    EXPECT_EQ(m_pStats->GetTurnTimeLeftMs(), 7u);
    m_pStats->CountDownTurnTime();
    EXPECT_EQ(m_pStats->GetTurnTimeLeftMs(), 0u);
    m_pStats->CountDownTurnTime();
    EXPECT_EQ(m_pStats->GetTurnTimeLeftMs(), 0u);
    // The reading in seconds is the remaining time plus one: 0 ms gives 1.0 and 1999 ms gives
    // 2.999. Code that needs the exact rest has to use the value in milliseconds.
    EXPECT_FLOAT_EQ(m_pStats->GetTurnTimeLeft(), 1.0f);
    m_pStats->SetTurnTimeLeft(1999);
    EXPECT_FLOAT_EQ(m_pStats->GetTurnTimeLeft(), 2.999f);
    m_pStats->AddTurnTime();
    // AddTurnTime puts one step back: 1999 + 33 = 2032.
    EXPECT_EQ(m_pStats->GetTurnTimeLeftMs(), 2032u);
}

TEST_F(TurnStatsFixture, WindFollowsPowerAndDirection)
{
    struct Case
    {
        uint32_t uPower, uDirection;
        float fWind;
    };
    // Each power step is worth 0.25, with direction 1 positive and direction 2 negative, so power
    // 3 with direction 2 gives -0.75. Quarters are exact in a float, so plain equality is enough.
    const Case kFixed[] = {{1, 1, 0.25f}, {2, 1, 0.5f}, {3, 2, -0.75f}, {4, 2, -1.0f}, {4, 1, 1.0f}};
    for (const Case& c : kFixed)
    {
        m_pStats->ChooseWind(c.uPower, c.uDirection);
        EXPECT_EQ(m_pStats->GetWind(), c.fWind) << c.uPower << " " << c.uDirection;
    }

    // Random power and direction draw from the logic stream: the same seed
    // gives the same winds, each a step of 0.25 within [-1, 1].
    std::vector<float> aFirst, aSecond;
    for (std::vector<float>* pRun : {&aFirst, &aSecond})
    {
        // Seeding inside the loop starts both runs at the same point of the stream; seeding once
        // would let the second run continue where the first stopped.
        QorSeedLogicRand(1234);
        for (int i = 0; i < 40; ++i)
        {
            m_pStats->ChooseWind(0, 0);
            pRun->push_back(m_pStats->GetWind());
        }
    }
    EXPECT_EQ(aFirst, aSecond);
    bool bSawPositive = false, bSawNegative = false;
    for (float f : aFirst)
    {
        EXPECT_LE(f, 1.0f);
        EXPECT_GE(f, -1.0f);
        // Four times the wind must survive the cast to int unchanged, which holds only for whole
        // multiples of 0.25.
        EXPECT_EQ(f * 4.0f, static_cast<float>(static_cast<int>(f * 4.0f)));
        bSawPositive |= f > 0.0f;
        bSawNegative |= f < 0.0f;
    }
    EXPECT_TRUE(bSawPositive && bSawNegative);

    AssertCatcher catcher;
    // Power 9 is reported and gives the full wind of power 4. The unknown direction 7 is reported
    // too, but gives no wind at all.
    m_pStats->ChooseWind(9, 1);
    EXPECT_EQ(m_pStats->GetWind(), 1.0f);
    m_pStats->ChooseWind(2, 7);
    EXPECT_EQ(m_pStats->GetWind(), 0.0f);
    EXPECT_EQ(catcher.Count(), 2u);

    StatsMatchInfo noWind;
    noWind.IsWindEnabled = [] { return false; };
    SetStatsMatchInfo(&noWind);
    // The same arguments gave 1.0 above; the match setting overrides them.
    m_pStats->ChooseWind(4, 1);
    EXPECT_EQ(m_pStats->GetWind(), 0.0f);
}

TEST_F(TurnStatsFixture, ASnapshotRestoresEverySavedFieldAndTheSuspendedFlag)
{
    m_pStats->IncrementTurnNumber();
    m_pStats->SetTeamIndex(2);
    m_pStats->SetGrubIndex(9);
    m_pStats->SetUnitIndex(3);
    m_pStats->SetTurnTimeLeft(12345);
    m_pStats->SetWaterLevel(-3.5f);
    m_pStats->SetGadgetFired(true);
    m_pStats->SetDelayedEndOfTurnEnabled(true);
    m_pStats->SetReplaySuggested(true);
    const float aCamera[3] = {1.0f, 2.0f, 3.0f};
    m_pStats->SetCameraVector(aCamera);
    m_pStats->Suspend();

    std::vector<uint8_t> aSaved(m_pStats->GetDataSize(), 0xEE);
    ASSERT_EQ(m_pStats->SaveData(aSaved.data()), 81u);
    EXPECT_EQ(aSaved[80], 1u);

    m_pStats->Resume();
    m_pStats->SetTeamIndex(0);
    m_pStats->SetGadgetFired(false);
    m_pStats->SetTurnTimeLeft(0);
    const float aTarget[3] = {7.0f, 8.0f, 9.0f};
    // Changed after the save and not put back by the load, so the check for 7 below shows that the
    // target stays live.
    m_pStats->SetCameraTarget(aTarget);
    ASSERT_EQ(m_pStats->LoadData(aSaved.data()), 81u);
    EXPECT_TRUE(m_pStats->IsSuspended());
    std::vector<uint8_t> aAgain(m_pStats->GetDataSize(), 0);
    m_pStats->SaveData(aAgain.data());
    EXPECT_EQ(aSaved, aAgain);
    EXPECT_EQ(m_pStats->GetTeamIndex(), 2u);
    EXPECT_EQ(m_pStats->GetCameraTarget()[0], 7.0f); // not part of the snapshot
    // The camera vector follows the frames drawn: saved as zeros, and a
    // restore keeps the live value.
    float aSavedCamera[3];
    // The saved block begins with the layout of Data, so a field's offset there is also its offset
    // in the bytes. Copying them out avoids reading a float through a byte pointer.
    std::memcpy(aSavedCamera, aSaved.data() + offsetof(BaseTurnStats::Data, m_CameraVector), sizeof(aSavedCamera));
    EXPECT_EQ(aSavedCamera[0], 0.0f);
    EXPECT_EQ(aSavedCamera[2], 0.0f);
    const float aLater[3] = {4.0f, 5.0f, 6.0f};
    m_pStats->SetCameraVector(aLater);
    m_pStats->LoadData(aSaved.data());
    EXPECT_EQ(m_pStats->GetCameraVector()[0], 4.0f);
    EXPECT_EQ(m_pStats->GetCameraVector()[2], 6.0f);

    // A block with an index outside its table is reported and kept in range.
    aSaved[offsetof(BaseTurnStats::Data, m_GrubIndex)] = 40;
    AssertCatcher catcher;
    m_pStats->LoadData(aSaved.data());
    EXPECT_TRUE(catcher.Saw("uGrubIndex < kMaxGrubsPerRound"));
    EXPECT_LT(m_pStats->GetGrubIndex(), 16u);
}
