/*
 * Checks the millisecond clock and the tick conversion against a counter that the tests move by
 * hand. Use sets the counter and installs it with a chosen frequency, which also restarts the
 * clock, and TearDown puts the normal source back. The last test measures with that normal source.
 */
#include "xbase/Win32Timer.h"

#include <gtest/gtest.h>

#include "support/AssertCatcher.h"
#include "support/FakeTicks.h"

namespace
{
class Win32TimerTest : public ::testing::Test
{
protected:
    void Use(int64_t nFrequency, uint64_t nStart = 1000)
    {
        g_nFakeTicks = nStart;
        QorSetTickSource(&FakeTicks, nFrequency);
    }
    void TearDown() override { QorSetTickSource(nullptr, 0); }
};
} // namespace

TEST_F(Win32TimerTest, MillisecondClockStartsAtZeroOnFirstReading)
{
    Use(3000000, 123456789);
    EXPECT_EQ(QorGetMilliseconds(), 0u);
    // At 3,000,000 ticks a second one millisecond is 3000 ticks, so 4,500,000 give 1500, and 2999
    // more are rounded down.
    g_nFakeTicks += 4500000; // 1.5 s
    EXPECT_EQ(QorGetMilliseconds(), 1500u);
    g_nFakeTicks += 2999; // just under one more millisecond
    EXPECT_EQ(QorGetMilliseconds(), 1500u);
}

TEST_F(Win32TimerTest, MillisecondClockWrapsAfter32Bits)
{
    Use(1000);
    // The first reading sets the zero point, so its value is dropped.
    QorGetMilliseconds();
    g_nFakeTicks += (1ull << 32) + 7;
    EXPECT_EQ(QorGetMilliseconds(), 7u);
}

TEST_F(Win32TimerTest, TicksToMicroseconds)
{
    struct Case
    {
        int64_t nFrequency;
        uint64_t nTicks;
        // 4500 ticks at 3 MHz are 1500 microseconds. The 5,000 s case keeps 5,000,000,000 -
        // 4,294,967,296 = 705,032,704. In the last case ticks times a million is 2e19, above the
        // 64-bit limit of about 1.8e19.
        uint32_t nExpected;
        const char* pszReport; // expected report, or null
    } cases[] = {
        {3000000, 4500, 1500, nullptr},
        {3000000, 0, 0, nullptr},
        {1000000000, 999, 0, nullptr},
        // 5,000 s does not fit 32 bits of microseconds: low bits returned.
        {3000000, 5000ull * 3000000, static_cast<uint32_t>(5000000000ull), "n <= 0xFFFFFFFF"},
        // 20,000 s of nanoseconds overflows a 64-bit product; still exact.
        {1000000000, 20000ull * 1000000000, static_cast<uint32_t>(20000000000ull), "n >= nTime"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nTicks);
        // The conversion is used before the millisecond clock starts.
        Use(c.nFrequency);
        AssertCatcher catcher;
        EXPECT_EQ(QorTicksToMicroseconds(c.nTicks), c.nExpected);
        if (c.pszReport)
        {
            EXPECT_TRUE(catcher.Saw(c.pszReport));
        }
        else
            EXPECT_EQ(catcher.Count(), 0u);
    }
}

TEST_F(Win32TimerTest, MonotonicSourceMeasuresForward)
{
    QorSetTickSource(nullptr, 0);
    EXPECT_EQ(QorGetTickFrequency(), 1000000000);
    uint64_t t0 = QorGetTicks();
    uint64_t t1 = QorGetTicks();
    EXPECT_GE(t1, t0);
    // Two readings in a row are expected to lie less than a second apart.
    EXPECT_LT(QorTicksToMicroseconds(t1 - t0), 1000000u);
}
