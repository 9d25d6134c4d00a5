#include <gtest/gtest.h>

#include "NetFakeLink.h"
#include "grubs/Online/NetDots.h"
#include "grubs/Online/NetTime.h"
#include "support/AssertCatcher.h"

namespace
{
constexpr uint64_t kLeadDevice = 0x1111;
constexpr uint64_t kTailDevice = 0x2222;

// Two machines, each with its own network time, waiting indicator and
// clocks, over one fake session.
class NetTimeTest : public ::testing::Test
{
protected:
    struct Machine
    {
        std::shared_ptr<NetFake::Link> link;
        NetFake::Clocks clocks;
        NetFake::Dots dots;
        NetTime::State time;
        NetDots::State dotsState;
    };

    void SetUp() override
    {
        Machine* apMachines[2] = {&m_Lead, &m_Tail};
        const uint64_t auDevices[2] = {kLeadDevice, kTailDevice};
        for (int i = 0; i < 2; ++i)
        {
            Machine& m = *apMachines[i];
            m.link = m_Net.Add(auDevices[i]);
            m.time.pClocks = &m.clocks;
            m.dotsState.pBackend = &m.dots;
            m.dotsState.pClocks = &m.clocks;
            Use(m);
            NetTime::Init(m.link);
        }
    }
    void TearDown() override
    {
        for (Machine* pMachine : {&m_Lead, &m_Tail})
        {
            Use(*pMachine);
            NetTime::Done();
        }
        NetTime::SetState(nullptr);
        NetDots::SetState(nullptr);
    }
    void Use(Machine& m)
    {
        NetTime::SetState(&m.time);
        NetDots::SetState(&m.dotsState);
    }
    void Pump(Machine& m)
    {
        Use(m);
        NetTime::Pump();
    }
    // Puts "Frame" pages with the marks into the tail's inbox as the lead's.
    void Frames(uint32_t uFirst, uint32_t uCount)
    {
        for (uint32_t i = 0; i < uCount; ++i)
        {
            XPlatform::Docket page = m_Tail.link->CreatePage("Frame");
            page.SetUint32("WallTime", (uFirst + i) * NetTime::kStep);
            m_Tail.link->Inject(page, kLeadDevice);
        }
    }
    // Tail steps k = 0.. with the lading held at uLading: the first step
    // brings uLading + 1 frames, each later one the next frame.
    void HoldLading(uint32_t uLading, uint32_t uSteps, uint32_t uFirstStep = 0)
    {
        for (uint32_t k = uFirstStep; k < uFirstStep + uSteps; ++k)
        {
            if (k == 0)
                Frames(k + 1, uLading + 1);
            else
                Frames(k + 1 + uLading, 1);
            m_Tail.clocks.uGame = k * NetTime::kStep;
            Pump(m_Tail);
            ASSERT_EQ(m_Tail.time.uLading, uLading) << "step " << k;
        }
    }

    NetFake::Net m_Net;
    Machine m_Lead;
    Machine m_Tail;
};

TEST_F(NetTimeTest, TheLeadAnnouncesEachStepOnceAndTheTailFollowsIt)
{
    Use(m_Lead);
    NetTime::SetMode(NetTime::kMode_Lead);
    Use(m_Tail);
    NetTime::SetMode(NetTime::kMode_Tail);
    for (uint32_t uClock : {0u, 0u, 33u, 66u, 66u, 99u})
    {
        m_Lead.clocks.uGame = uClock;
        Pump(m_Lead);
    }
    EXPECT_EQ(m_Lead.link->SentCount("Frame"), 4u);
    EXPECT_EQ(m_Lead.time.fRate, 1.0f);
    m_Net.Deliver();
    // The lead's own pages come back to it and mean nothing in lead mode.
    m_Tail.clocks.uGame = 0;
    Pump(m_Tail);
    EXPECT_EQ(m_Tail.time.uTail, 132u);
    // Four frames received, one local frame begun.
    EXPECT_EQ(m_Tail.time.uLading, 3u);
    EXPECT_GT(m_Tail.time.fRate, 0.0f);
    EXPECT_EQ(m_Tail.clocks.nPauses, 0);
}

TEST_F(NetTimeTest, ATailWithNoFrameStallsAndPausesInGameTimeOnce)
{
    Use(m_Tail);
    NetTime::SetMode(NetTime::kMode_Tail);
    for (int i = 0; i < 5; ++i)
    {
        m_Tail.clocks.uReal += 10;
        Pump(m_Tail);
    }
    EXPECT_EQ(m_Tail.time.fRate, 0.0f);
    EXPECT_EQ(m_Tail.clocks.nPauses, 1);
    EXPECT_EQ(m_Tail.clocks.nResumes, 0);
    // A zero rate leaves the scheduler at normal speed.
    EXPECT_EQ(m_Tail.clocks.scales.back(), 1.0f);
    // The indicator was asked to show itself two seconds on.
    EXPECT_EQ(m_Tail.dotsState.uShowTime, 10u + NetDots::kShowDelay);
}

TEST_F(NetTimeTest, RateByLadingAndDelay)
{
    struct Case
    {
        uint32_t uLading;
        uint32_t uDelay;
        float fRate;
    };
    const Case aCases[] = {{0, 31, 0.0f},         {15, 31, 0.48387095f}, {31, 31, 1.0f}, {32, 31, 1.0f},
                           {33, 31, 1.0666667f},  {34, 31, 1.1f},        {40, 31, 1.1f}, {1, 2, 0.5f},
                           {4, 2, 1.0666667f}};
    for (const Case& c : aCases)
        EXPECT_FLOAT_EQ(NetTime::RateFor(c.uLading, c.uDelay), c.fRate) << c.uLading << " over " << c.uDelay;

    // The same through a running tail: lading 33 over the delay 31.
    Use(m_Tail);
    NetTime::SetMode(NetTime::kMode_Tail);
    HoldLading(33, 3);
    EXPECT_FLOAT_EQ(m_Tail.time.fRate, 1.0666667f);
    EXPECT_FLOAT_EQ(m_Tail.clocks.scales.back(), 1.0666667f);
}

TEST_F(NetTimeTest, StalledStepsGrowTheDelayOncePerStepOfRealTimeUpToTheCap)
{
    Use(m_Tail);
    NetTime::SetMode(NetTime::kMode_Tail);
    for (uint32_t i = 0; i < 29; ++i)
    {
        m_Tail.clocks.uReal = 1000 + i * 33;
        Pump(m_Tail);
    }
    EXPECT_EQ(m_Tail.time.uCurDelay, 60u);
    for (uint32_t i = 29; i < 40; ++i)
    {
        m_Tail.clocks.uReal = 1000 + i * 33;
        Pump(m_Tail);
    }
    EXPECT_EQ(m_Tail.time.uCurDelay, 60u);

    // Steps 1 ms apart grow it only at 0, 33, 66 and 99 ms.
    Use(m_Lead);
    NetTime::SetMode(NetTime::kMode_Tail);
    std::vector<uint32_t> grownAt;
    for (uint32_t uNow = 0; uNow <= 120; ++uNow)
    {
        const uint32_t uBefore = m_Lead.time.uCurDelay;
        m_Lead.clocks.uReal = uNow;
        Pump(m_Lead);
        if (m_Lead.time.uCurDelay != uBefore)
            grownAt.push_back(uNow);
    }
    EXPECT_EQ(grownAt, (std::vector<uint32_t>{0, 33, 66, 99}));
}

TEST_F(NetTimeTest, AComfortableReserveShrinksTheDelayAfterAHundredSteps)
{
    Use(m_Tail);
    NetTime::SetMode(NetTime::kMode_Tail);
    HoldLading(31, 99);
    EXPECT_EQ(m_Tail.time.uCurDelay, 31u);
    HoldLading(31, 1, 99);
    EXPECT_EQ(m_Tail.time.uCurDelay, 30u);
}

TEST_F(NetTimeTest, TheDelayNeverShrinksBelowTwoNorAfterARateAboveOne)
{
    // Three steps above the delay run at 1.1: a full history shrinks nothing.
    Use(m_Tail);
    NetTime::SetMode(NetTime::kMode_Tail);
    HoldLading(34, 150);
    EXPECT_EQ(m_Tail.time.uCurDelay, 31u);
    EXPECT_FLOAT_EQ(m_Tail.time.fRate, 1.1f);

    // From 3 the delay reaches the floor of 2 and stays there.
    NetTime::SetMode(NetTime::kMode_Real);
    m_Tail.time.uCurDelay = 3;
    NetTime::SetMode(NetTime::kMode_Tail);
    HoldLading(3, 300);
    EXPECT_EQ(m_Tail.time.uCurDelay, 2u);
}

TEST_F(NetTimeTest, ARepeatedModeResetsNothing)
{
    Use(m_Tail);
    NetTime::SetMode(NetTime::kMode_Tail);
    HoldLading(20, 5);
    const uint32_t uTail = m_Tail.time.uTail;
    NetTime::SetMode(NetTime::kMode_Tail);
    EXPECT_EQ(m_Tail.time.uLading, 20u);
    EXPECT_EQ(m_Tail.time.uTail, uTail);
    EXPECT_NE(m_Tail.time.aHistory[1], 0u);
    // Another mode starts the reserve afresh and keeps the delay.
    m_Tail.time.uCurDelay = 40;
    NetTime::SetMode(NetTime::kMode_Free);
    EXPECT_EQ(m_Tail.time.uLading, 0u);
    EXPECT_EQ(m_Tail.time.uTail, 0u);
    EXPECT_EQ(m_Tail.time.aHistory[1], 0u);
    EXPECT_EQ(m_Tail.time.uCurDelay, 40u);
}

TEST_F(NetTimeTest, AZeroRatePausesOnceAndAHalfRateResumesAtHalfScale)
{
    Use(m_Tail);
    NetTime::SetRate(0.0f);
    NetTime::SetRate(0.0f);
    EXPECT_EQ(m_Tail.clocks.nPauses, 1);
    EXPECT_EQ(m_Tail.clocks.scales.back(), 1.0f);
    NetTime::SetRate(0.5f);
    EXPECT_EQ(m_Tail.clocks.nResumes, 1);
    EXPECT_EQ(m_Tail.clocks.scales.back(), 0.5f);
    // The indicator's pending show is cancelled.
    EXPECT_EQ(m_Tail.dotsState.uShowTime, NetDots::kNever);
}

TEST_F(NetTimeTest, InitPutsInGameTimeInNetworkModeAndDoneBack)
{
    Use(m_Tail);
    EXPECT_EQ(m_Tail.clocks.modes, (std::vector<uint32_t>{0}));
    EXPECT_EQ(m_Tail.dots.nCreated, 1);
    NetTime::SetMode(NetTime::kMode_Stop);
    EXPECT_EQ(m_Tail.clocks.nPauses, 1);
    NetTime::Done();
    // Leaving stop mode resumes in-game time before the full mode returns.
    EXPECT_EQ(m_Tail.clocks.nResumes, 1);
    EXPECT_EQ(m_Tail.clocks.modes, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(m_Tail.dots.nReleased, 1);
    NetTime::Init(m_Tail.link);
}

TEST_F(NetTimeTest, AFrameThatDoesNotAdvanceIsReportedAndStillAdopted)
{
    Use(m_Tail);
    NetTime::SetMode(NetTime::kMode_Tail);
    Frames(5, 1);
    Frames(3, 1);
    AssertCatcher asserts;
    Pump(m_Tail);
    EXPECT_TRUE(asserts.Saw("Time > g_Tail"));
    EXPECT_EQ(m_Tail.time.uTail, 99u);
}
} // namespace
