// The frame timing's series: how many frames each phase takes, by count or
// by the wall clock, and its median (without a renderer, so the reference
// is not drawn and the report says so).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "grubs/framework/FrameTiming.h"

namespace
{
// Ends frames until the series is done (at most uLimit); the frames ended.
uint32_t FramesToDone(FrameTiming& timing, uint32_t uLimit, std::chrono::microseconds wait = {})
{
    uint32_t uFrames = 0;
    while (!timing.IsDone() && uFrames < uLimit)
    {
        if (wait.count())
            std::this_thread::sleep_for(wait);
        timing.EndFrame(1.0, nullptr);
        ++uFrames;
    }
    return uFrames;
}
} // namespace

TEST(FrameTimingTest, ASeriesByCountWarmsUpTimesItsFramesThenTimesPassesOverAsMany)
{
    // Short series: the passes are timed over as many frames as were timed.
    for (const uint32_t uFrames : {1u, 5u, 200u})
    {
        FrameTiming timing;
        EXPECT_FALSE(timing.IsRunning());
        timing.Start(uFrames);
        EXPECT_TRUE(timing.IsRunning());
        const uint32_t uPasses = std::min(uFrames, FrameTiming::kMaxPassFrames);
        EXPECT_EQ(FramesToDone(timing, 10000), FrameTiming::kWarmUpFrames + uFrames + uPasses) << uFrames;
        EXPECT_TRUE(timing.IsDone());
        EXPECT_FALSE(timing.IsRunning());
    }
    FrameTiming none;
    none.Start(0);
    EXPECT_TRUE(none.IsDone());
}

// The series reads the test's clock, which stands until the test moves it:
// on the steady clock a loaded machine that kept the test waiting could end
// the series before its quick frames were drawn.
std::chrono::steady_clock::time_point g_Now{};
std::chrono::steady_clock::time_point TestNow()
{
    return g_Now;
}

TEST(FrameTimingTest, ASeriesOnTheClockTimesEveryFrameUntilItsTimeHasPassed)
{
    FrameTiming::SetClockForTests(&TestNow);
    FrameTiming timing;
    // The count is not the end of a series on the clock: quick frames go on
    // being timed until the time has passed.
    timing.Start(5, 300);
    for (uint32_t i = 0; i < FrameTiming::kWarmUpFrames + 20; ++i)
        timing.EndFrame(1.0, nullptr);
    EXPECT_TRUE(timing.IsRunning());
    g_Now += std::chrono::milliseconds(299);
    timing.EndFrame(1.0, nullptr);
    EXPECT_TRUE(timing.IsRunning()) << "a millisecond short of the time";
    // The frame after the time has passed is the last timed one: 22 frames,
    // then as many with the passes timed.
    g_Now += std::chrono::milliseconds(1);
    timing.EndFrame(1.0, nullptr);
    EXPECT_EQ(FramesToDone(timing, 1000), 22u);
    EXPECT_TRUE(timing.IsDone());
    FrameTiming::SetClockForTests(nullptr);
}

TEST(FrameTimingTest, MedianOfOddAndEvenSeries)
{
    const struct
    {
        std::vector<double> times;
        double dMedian;
    } c_Cases[] = {{{}, 0.0}, {{4.0}, 4.0}, {{3.0, 1.0, 2.0}, 2.0}, {{4.0, 1.0, 3.0, 2.0}, 2.5}, {{5, 5, 1, 9}, 5.0}};
    for (const auto& c : c_Cases)
    {
        std::vector<double> times = c.times;
        EXPECT_DOUBLE_EQ(FrameTiming::Median(times), c.dMedian) << times.size();
    }
}
