// The fireworks of a won round on recorded particle views: nothing before it
// is created and enabled, launches from the logic random stream at 250 to
// 649 ms around the camera, none while all eight effects play, and the
// stop and tear-down.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../World/RecordingParticleView.h"
#include "grubs/Match/FanFare.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/TaskMan.h"
#include "xapp/TaskManager.h"

namespace FanFareTest
{
// A task manager with a plain root, the recorded particle views with the
// fireworks' five effects, and the logic stream seeded.
class FanFareWorld : public ::testing::Test
{
protected:
    // The effects' resources and the recording factory must be in place before a test calls
    // FanFare::Create, which loads the effects. The earlier factory is kept for TearDown.
    void SetUp() override
    {
        m_pTaskMan = QorNewTask<TaskMan>();
        m_pTaskMan->AddRef();
        m_pRoot = QorNewTask<BaseEntity>();
        m_pTaskMan->SetRoot(m_pRoot);
        RecordingParticles::Get().Clear();
        for (uint32_t i = 0; i < FanFare::kNumEffectNames; ++i)
            RecordingParticles::Get().m_Resources[FanFare::GetEffectName(i)] = {m_fDuration, false, false};
        m_pfnFactory = BaseParticleEffect::SetViewFactory(&RecordingParticleView::Factory);
        QorSeedLogicRand(1234);
    }
    void TearDown() override
    {
        // The fanfare's state is static and would last into the next test. It goes first, while
        // its effects' tree and the recording factory are still there. Some tests have already
        // destroyed it, so Destroy must also accept a second call.
        FanFare::Destroy();
        BaseParticleEffect::SetViewFactory(m_pfnFactory);
        RecordingParticles::Get().Clear();
        m_pTaskMan->RemoveChildren(m_pRoot);
        m_pTaskMan->Reset();
        m_pTaskMan->Release();
    }
    // One logical step at the time: the effects' own updates (as the task
    // walk gives them), then the fanfare's.
    void Step(uint32_t uTime)
    {
        // Update takes no time argument, so the clock has to be set before it. GetFirework gives
        // null before Create and after Destroy, and the null check lets tests step in those states
        // too.
        m_pTaskMan->SetGameClock(uTime);
        for (uint32_t i = 0; i < FanFare::kNumFireworks; ++i)
            if (BaseParticleEffect* pFirework = FanFare::GetFirework(i))
                pFirework->LogicalUpdate(uTime);
        FanFare::Update();
    }
    static std::vector<uint32_t> RandState()
    {
        // Comparing two copies of these five words shows whether anything was drawn from the
        // stream between them.
        uint32_t auState[5];
        QorGetLogicRandState(auState);
        return std::vector<uint32_t>(auState, auState + 5);
    }

    TaskMan* m_pTaskMan = nullptr;
    BaseEntity* m_pRoot = nullptr;
    ParticleViewFactory m_pfnFactory = nullptr;
    // Length of each effect in seconds. SetUp copies it into the resources, so a change in a test
    // body comes too late; such a test must write to the resources itself.
    float m_fDuration = 2.0f;
};

TEST_F(FanFareWorld, NothingHappensUntilCreatedAndEnabled)
{
    const std::vector<uint32_t> before = RandState();
    Step(1000);
    FanFare::Create();
    EXPECT_TRUE(FanFare::IsCreated());
    Step(2000);
    EXPECT_EQ(RandState(), before) << "created, not enabled: nothing drawn";
    EXPECT_FALSE(FanFare::IsSoundStarted());
    EXPECT_EQ(FanFare::GetNextLaunchTime(), 0u);

    // Eight effects named by index mod 5, made in order; two rockets.
    std::vector<std::string> loads;
    for (uint32_t i = 0; i < FanFare::kNumFireworks; ++i)
    {
        loads.push_back(std::string("load ") + FanFare::GetEffectName(i));
        ASSERT_NE(FanFare::GetFirework(i), nullptr);
        // The five names wrap around the eight slots, so 0 and 5 share FireworksFX, the rocket,
        // and the other six are bangs.
        EXPECT_EQ(FanFare::IsBang(i), i != 0 && i != 5) << i;
        EXPECT_TRUE(FanFare::GetFirework(i)->HasFlag(BaseParticleEffect::kFlag_InUse)) << i;
        EXPECT_EQ(FanFare::GetFirework(i)->GetParent(), m_pRoot) << "in the task tree";
    }
    EXPECT_EQ(RecordingParticles::Get().m_Log, loads);
    const char* const apszNames[] = {"FireworksFX",      "FireworksBang0FX", "FireworksBang1FX", "FireworksBang2FX",
                                     "FireworksBang3FX", "FireworksFX",      "FireworksBang0FX", "FireworksBang1FX"};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_STREQ(FanFare::GetEffectName(i), apszNames[i]);
    ASSERT_NE(FanFare::GetSound(), nullptr);
    EXPECT_STREQ(FanFare::GetSound()->GetSoundId(), "Fendle/Weapons/Fireworks");

    FanFare::Enable();
    Step(3000);
    EXPECT_TRUE(FanFare::IsSoundStarted());
    EXPECT_NE(RandState(), before) << "the first launch";
    // The step at 3000 launches, and the shortest wait is 250 ms: 3000 + 250 = 3250.
    EXPECT_GE(FanFare::GetNextLaunchTime(), 3250u);
}

TEST_F(FanFareWorld, LaunchesAroundTheCameraAtRandomIntervals)
{
    FanFare::Create();
    FanFare::Enable();
    uint32_t uNow = 100;
    uint32_t uLaunches = 0;
    uint32_t uRockets = 0;
    uint32_t uMin = ~0u;
    uint32_t uMax = 0;
    // The loop counts launches and not steps. A launch shows only as a changed next launch time,
    // which is why that time is read before the step.
    while (uLaunches < 400)
    {
        const uint32_t uNext = FanFare::GetNextLaunchTime();
        Step(uNow);
        if (FanFare::GetNextLaunchTime() != uNext)
        {
            ++uLaunches;
            // The wait is measured from the step that launched, not from the time the launch was
            // due, so the 33 ms step does not blur the limits.
            const uint32_t uInterval = FanFare::GetNextLaunchTime() - uNow;
            uMin = std::min(uMin, uInterval);
            uMax = std::max(uMax, uInterval);
            // The firework just started is the one whose start is now.
            for (uint32_t i = 0; i < FanFare::kNumFireworks; ++i)
            {
                const BaseParticleEffect::Data& d = FanFare::GetFirework(i)->GetData();
                if (d.StartTime != static_cast<int32_t>(uNow))
                    continue;
                EXPECT_EQ(d.Orientation[0], 0.0f);
                EXPECT_EQ(d.Orientation[1], 0.0f);
                EXPECT_GE(d.Position[0], -130.0f);
                EXPECT_LE(d.Position[0], 130.0f);
                if (FanFare::IsBang(i))
                {
                    EXPECT_EQ(d.Orientation[2], 0.0f) << "bangs are not turned";
                    EXPECT_GE(d.Position[1], -75.0f);
                    EXPECT_LE(d.Position[1], 75.0f);
                }
                else
                {
                    ++uRockets;
                    EXPECT_LE(std::fabs(d.Orientation[2]), 0.47123894f);
                    // Rockets start in a band above the centre, 50 to 100, while bangs spread
                    // evenly to both sides of it, -75 to 75. The sideways limits are shared.
                    EXPECT_GE(d.Position[1], 50.0f);
                    EXPECT_LE(d.Position[1], 100.0f);
                }
            }
        }
        uNow += 33;
    }
    EXPECT_GE(uMin, 250u);
    EXPECT_LE(uMax, 649u);
    // Waits of 250 to 649 can differ by 399 at most. The lower limit on the spread guards against
    // a draw that stays in a small part of the range.
    EXPECT_LT(uMax - uMin, 400u);
    EXPECT_GT(uMax - uMin, 300u) << "the whole range is used";
    EXPECT_GT(uRockets, 0u);
}

TEST_F(FanFareWorld, NoLaunchWhileAllEightPlay)
{
    // Effects that play for a minute: after eight launches every one is
    // busy.
    for (uint32_t i = 0; i < FanFare::kNumEffectNames; ++i)
        RecordingParticles::Get().m_Resources[FanFare::GetEffectName(i)].fDuration = 60.0f;
    FanFare::Create();
    FanFare::Enable();
    uint32_t uNow = 100;
    // Each pass steps 33 ms past the next due time, so each launches one effect. With at most 649
    // + 33 ms between passes, all eight start within about 5.5 seconds, long before the first
    // minute is over.
    for (uint32_t uLaunch = 0; uLaunch < FanFare::kNumFireworks; ++uLaunch)
    {
        Step(uNow);
        uNow = FanFare::GetNextLaunchTime() + 33;
    }
    // An end time of -1 marks an effect that is not playing.
    for (uint32_t i = 0; i < FanFare::kNumFireworks; ++i)
        EXPECT_NE(FanFare::GetFirework(i)->GetData().EndTime, -1) << i;
    const uint32_t uNext = FanFare::GetNextLaunchTime();
    const std::vector<uint32_t> before = RandState();
    Step(uNow);
    // A launch is long overdue at both steps, so only the lack of a free effect can hold it back.
    // The due time must stay as it is and no number may be drawn, or the shared stream would move
    // on.
    Step(uNow + 5000);
    EXPECT_EQ(FanFare::GetNextLaunchTime(), uNext) << "unchanged";
    EXPECT_EQ(RandState(), before) << "nothing drawn";
    // Once the first has burnt out it is launched again.
    Step(uNow + 61000);
    EXPECT_NE(FanFare::GetNextLaunchTime(), uNext);
}

TEST_F(FanFareWorld, TheSameSeedGivesTheSameFireworks)
{
    // Two runs from one seed: the same launch times, places and stream.
    auto run = [&] {
        // Seeding inside the lambda starts both runs from the same stream, and it comes before
        // Create so that draws made there would count too.
        QorSeedLogicRand(99);
        FanFare::Create();
        FanFare::Enable();
        std::vector<float> trace;
        for (uint32_t uNow = 100; uNow < 20000; uNow += 33)
        {
            Step(uNow);
            trace.push_back(static_cast<float>(FanFare::GetNextLaunchTime()));
            for (uint32_t i = 0; i < FanFare::kNumFireworks; ++i)
            {
                const BaseParticleEffect::Data& d = FanFare::GetFirework(i)->GetData();
                // All eight effects are recorded at every step, playing or not, so a difference in
                // which slot was chosen shows up as well.
                trace.insert(trace.end(), {d.Position[0], d.Position[1], d.Orientation[2]});
            }
        }
        FanFare::Destroy();
        const std::vector<uint32_t> state = RandState();
        trace.insert(trace.end(), state.begin(), state.end());
        return trace;
    };
    EXPECT_EQ(run(), run());
}

TEST_F(FanFareWorld, StopAndDestroyClearTheirFlags)
{
    FanFare::Create();
    FanFare::Enable();
    Step(1000);
    ASSERT_TRUE(FanFare::IsSoundStarted());
    FanFare::Stop();
    EXPECT_FALSE(FanFare::IsSoundStarted());
    EXPECT_FALSE(FanFare::IsEnabled());
    EXPECT_TRUE(FanFare::IsCreated());
    const uint32_t uNext = FanFare::GetNextLaunchTime();
    // This is 100 ms past the due time, so a launch would happen here if Stop had left the fanfare
    // enabled.
    Step(uNext + 100);
    EXPECT_EQ(FanFare::GetNextLaunchTime(), uNext) << "stopped: no launch";

    // Enabled again so that the cleared flag below is the work of Destroy and not left over from
    // Stop.
    FanFare::Enable();
    FanFare::Destroy();
    EXPECT_FALSE(FanFare::IsCreated());
    EXPECT_FALSE(FanFare::IsEnabled());
    EXPECT_FALSE(FanFare::IsSoundStarted());
    EXPECT_EQ(FanFare::GetSound(), nullptr);
    for (uint32_t i = 0; i < FanFare::kNumFireworks; ++i)
        EXPECT_EQ(FanFare::GetFirework(i), nullptr);
    EXPECT_EQ(m_pRoot->GetFirstChild(), nullptr) << "out of the task tree";
    EXPECT_EQ(RecordingParticles::Get().m_uLive, 0u);
    Step(uNext + 1000);
    EXPECT_FALSE(FanFare::IsSoundStarted());

    // Created again, it starts over.
    FanFare::Create();
    // The due time of the earlier run must not carry over, or the new fanfare would wait for it.
    EXPECT_EQ(FanFare::GetNextLaunchTime(), 0u);
    EXPECT_NE(FanFare::GetFirework(7), nullptr);
}
} // namespace FanFareTest
