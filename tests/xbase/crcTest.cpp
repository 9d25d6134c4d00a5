/*
 * Checks the CRC-32 code against the standard check value, a bitwise reference and a one-table
 * loop. Two layers are covered: the raw update, which carries a running value and applies no
 * inversion, and XCrc32's Compute, which starts from all ones and inverts the result. Because the
 * raw value can be carried on, a buffer may be fed in pieces, and the tests split inputs to show
 * that the result stays the same.
 */
#include "xbase/crc.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/AssertCatcher.h"
#include "support/FastPaths.h"
#include "xbase/XRandom.h"

namespace
{
const char kCheck[] = "123456789";
}

TEST(XCrc32, StandardCheckValueAndRawUpdate)
{
    XCrc32 crc;
    crc.SetBuffer(kCheck, 9);
    uint32_t out = 0;
    ASSERT_EQ(crc.Compute(&out), S_OK);
    EXPECT_EQ(out, 0xCBF43926u);

    uint32_t running = 0;
    // Started from zero and not inverted, the same nine bytes give another value. It is both
    // returned and stored in the running value.
    EXPECT_EQ(XCrc32::Update(9, kCheck, &running), 0x2DFD2D88u);
    EXPECT_EQ(running, 0x2DFD2D88u);
    EXPECT_EQ(QorCrc32Update(0, kCheck, 9), 0x2DFD2D88u);

    // Standard value through the raw update with the caller's inversions,
    // split at an arbitrary point.
    uint32_t r = QorCrc32Update(0xFFFFFFFFu, kCheck, 4);
    EXPECT_EQ(~QorCrc32Update(r, kCheck + 4, 5), 0xCBF43926u);

    running = 0x1234u;
    // No bytes leave the running value as it was.
    EXPECT_EQ(XCrc32::Update(0, kCheck, &running), 0x1234u);
}

TEST(XCrc32, ComputeRejectsEmptyInput)
{
    XCrc32 crc;
    uint32_t out = 0xABCDu;
    EXPECT_EQ(crc.Compute(&out), E_FAIL); // nothing attached
    crc.SetBuffer(kCheck, 0);
    EXPECT_EQ(crc.Compute(&out), E_FAIL);
    // A refused call does not write to the output.
    EXPECT_EQ(out, 0xABCDu);
    crc.SetBuffer(kCheck, -5);
    // Only a length of exactly zero is refused. A negative one processes no bytes, so the all-ones
    // start is merely inverted, which gives 0.
    EXPECT_EQ(crc.Compute(&out), S_OK);
    EXPECT_EQ(out, 0u);
}

TEST(XCrc32, LongBufferSameAsOnePass)
{
    // Lengths just below, at and above one 8192-byte slice, then three slices with 17 bytes left
    // over.
    for (size_t n : {8191u, 8192u, 8193u, 3 * 8192u + 17u})
    {
        std::vector<uint8_t> data(n);
        // The shifted term makes each slice differ from the one before, so a repeated or swapped
        // slice would change the result.
        for (size_t i = 0; i < n; ++i)
            data[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
        XCrc32 crc;
        crc.SetBuffer(data.data(), static_cast<int32_t>(n));
        uint32_t out = 0;
        ASSERT_EQ(crc.Compute(&out), S_OK);
        // Reference: bitwise CRC from the reflected polynomial.
        uint32_t ref = 0xFFFFFFFFu;
        for (uint8_t b : data)
        {
            ref ^= b;
            for (int k = 0; k < 8; ++k)
                ref = (ref >> 1) ^ ((ref & 1u) ? 0xEDB88320u : 0u);
        }
        EXPECT_EQ(out, ~ref) << n;
    }
}

TEST(XCrc32, Reflect)
{
    // Reverses the lowest bits of the value: 0x0B in four bits is 1011 and becomes 1101, 0x0D. A
    // width of zero or less gives 0.
    struct Case { uint32_t v; int bits; uint32_t expect; } cases[] = {
        {1, 8, 0x80}, {0x0B, 4, 0x0D}, {0x12345678, 0, 0}, {0x12345678, -3, 0},
        {1, 32, 0x80000000u}, {0xF0, 8, 0x0F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XCrc32::Reflect(c.v, c.bits), c.expect) << c.v << "/" << c.bits;
}

// Every length from 0 to 4,096, at a random alignment, from a random running
// value and split at a random point, gives the one-table loop's value: with
// the processor's fast path and with the portable eight-table path.
TEST(XCrc32, FastPathsMatchTheOneTableLoop)
{
    // The 16 spare bytes leave room for a start offset of up to 15 at the full length.
    std::vector<uint8_t> data(4096 + 16);
    XRandom r(17);
    for (auto& b : data)
        b = static_cast<uint8_t>(r.GetUInt());
    for (bool bFast : {true, false})
    {
        FastPathsAs mode(bFast);
        for (uint32_t n = 0; n <= 4096; ++n)
        {
            const uint8_t* p = data.data() + r.GetUInt() % 16;
            const uint32_t uStart = r.GetUInt();
            // The split can fall at 0 or at n, so an empty first or second piece is tried too.
            const uint32_t nSplit = n ? r.GetUInt() % (n + 1) : 0;
            const uint32_t uExpected = QorCrc32UpdateBytewise(uStart, p, n);
            ASSERT_EQ(QorCrc32Update(uStart, p, n), uExpected) << "fast " << bFast << " length " << n;
            ASSERT_EQ(QorCrc32Update(QorCrc32Update(uStart, p, nSplit), p + nSplit, n - nSplit), uExpected)
                << "fast " << bFast << " length " << n << " split " << nSplit;
        }
        // Compute goes through the same update in 8 KB slices.
        std::vector<uint8_t> big(3 * 8192 + 77);
        for (auto& b : big)
            b = static_cast<uint8_t>(r.GetUInt());
        XCrc32 crc;
        crc.SetBuffer(big.data(), static_cast<int32_t>(big.size()));
        uint32_t out = 0;
        ASSERT_EQ(crc.Compute(&out), S_OK);
        // The bytewise loop is raw, so the starting ones and the final inversion that Compute
        // applies are added by hand.
        EXPECT_EQ(out, ~QorCrc32UpdateBytewise(0xFFFFFFFFu, big.data(), static_cast<uint32_t>(big.size())));
    }
}
