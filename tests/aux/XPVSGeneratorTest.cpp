// The visibility set generator: its random generator against the published
// minimal-standard sequence, and the matrices it writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "aux/XPVSGenerator.h"

namespace pvs_test
{
// The minimal-standard sequence from seed 1 computed in 64 bits (no
// Schrage factorisation), checked against its published values.
std::vector<int64_t> MinimalStandard(size_t n)
{
    std::vector<int64_t> x(n + 1);
    x[0] = 1;
    for (size_t i = 1; i <= n; ++i)
        x[i] = x[i - 1] * 16807 % 2147483647;
    return x;
}

TEST(AuxPVSRandom, FollowsThePublishedSequenceThroughTheShuffle)
{
    const std::vector<int64_t> x = MinimalStandard(12000);
    const int64_t aPublished[] = {16807,     282475249, 1622650073, 984943658,  1144108930,
                                  470211272, 101027544, 1457850878, 1458777923, 2007237709};
    for (size_t i = 0; i < 10; ++i)
        ASSERT_EQ(x[i + 1], aPublished[i]) << i;
    ASSERT_EQ(x[10000], 1043618065);

    // Forty steps from the seed; the last 32 fill the table, entry 0 being
    // the 40th; each draw then takes one more step.
    XPVSRandom random(1);
    EXPECT_EQ(random.GetState(), x[40]);
    int64_t table[32];
    for (int j = 0; j < 32; ++j)
        table[j] = x[40 - j];
    int64_t out = table[0];
    for (size_t s = 41; s <= 10000; ++s)
    {
        const int64_t j = out / (int64_t{1} << 26);
        out = table[j];
        table[j] = x[s];
        ASSERT_EQ(random.NextInteger(), out) << "draw " << s - 40;
    }
    EXPECT_EQ(random.GetState(), 1043618065);
}

TEST(AuxPVSRandom, FloatsAreTheIntegersScaledAndClamped)
{
    XPVSRandom a(1), b(1);
    for (int i = 0; i < 1000; ++i)
    {
        const float f = a.Next();
        const float want = static_cast<float>(b.NextInteger()) / 2147483648.0f;
        EXPECT_EQ(f, want > 0.99999988f ? 0.99999988f : want);
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
    }
}
} // namespace pvs_test
