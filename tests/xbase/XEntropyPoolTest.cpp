#include "xbase/XEntropyPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "xbase/Win32Timer.h"

namespace
{
class XEntropyPoolTest : public ::testing::Test
{
protected:
    void SetUp() override { std::memset(&g_EntropyPool, 0, sizeof(g_EntropyPool)); }
    void TearDown() override { std::memset(&g_EntropyPool, 0, sizeof(g_EntropyPool)); }

    static void Mix(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
    {
        uint8_t sample[4] = {b0, b1, b2, b3};
        QorEntropyMix(sample);
    }
};
} // namespace

TEST_F(XEntropyPoolTest, OnlyUnequalBitPairsContributeBits)
{
    struct Case
    {
        uint8_t nByte;
        uint8_t nBits;
        uint8_t nAccumulator;
    } cases[] = {
        {0x00, 0, 0x00},
        {0xFF, 0, 0x00},
        {0x55, 4, 0x0F}, // four 01 pairs: four 1 bits
        {0xAA, 4, 0x00}, // four 10 pairs: four 0 bits
        {0x1B, 2, 0x01}, // pairs 11, 10, 01, 00 from the lowest: bits 0 then 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.nByte));
        std::memset(&g_EntropyPool, 0, sizeof(g_EntropyPool));
        Mix(c.nByte, 0, 0, 0);
        EXPECT_EQ(g_EntropyPool.m_nBitCount, c.nBits);
        EXPECT_EQ(g_EntropyPool.m_nAccumulator, c.nAccumulator);
        EXPECT_EQ(g_EntropyPool.m_nWriteIndex, 0u);
    }
}

TEST_F(XEntropyPoolTest, EightBitsFinishOnePoolByte)
{
    Mix(0x55, 0xAA, 0x00, 0xFF); // 1111 then 0000
    EXPECT_EQ(g_EntropyPool.m_Pool[0], 0xF0);
    EXPECT_EQ(g_EntropyPool.m_nWriteIndex, 1u);
    EXPECT_EQ(g_EntropyPool.m_nBitCount, 0u);
    EXPECT_EQ(QorEntropyCount(), 1u);

    // The finished byte is XORed, not stored.
    g_EntropyPool.m_nWriteIndex = 0;
    Mix(0x55, 0x55, 0x00, 0x00);
    EXPECT_EQ(g_EntropyPool.m_Pool[0], 0xF0 ^ 0xFF);

    // The sample's low two bits alone.
    QorEntropyAddSample(0xFFFFFFFD); // pair 01
    EXPECT_EQ(g_EntropyPool.m_nBitCount, 1u);
}

TEST_F(XEntropyPoolTest, WriteIndexWrapsAfterWholePool)
{
    for (uint32_t i = 0; i < kEntropyPoolSize; ++i)
        Mix(0x55, 0x55, 0, 0);
    EXPECT_EQ(g_EntropyPool.m_nWriteIndex, 0u);
    EXPECT_EQ(QorEntropyCount(), kEntropyPoolSize);
    for (uint32_t i = 0; i < kEntropyPoolSize; ++i)
        ASSERT_EQ(g_EntropyPool.m_Pool[i], 0xFF) << i;
}

TEST_F(XEntropyPoolTest, DrawsDifferAndCountNeverGoesNegative)
{
    for (int i = 0; i < 10; ++i)
        Mix(0x55, 0x55, 0, 0);
    ASSERT_EQ(QorEntropyCount(), 10u);

    uint8_t first[32], second[32];
    ASSERT_EQ(QorEntropyFill(first), S_OK);
    // The count was lowered to 0, then the draw's own stir (three 32-bit
    // readings) may have finished a few bytes: never a wrapped huge value.
    EXPECT_LE(QorEntropyCount(), 6u);
    ASSERT_EQ(QorEntropyFill(second), S_OK);
    EXPECT_NE(std::memcmp(first, second, sizeof(first)), 0);
}

TEST_F(XEntropyPoolTest, DrawFromAnUntouchedPoolIsNotPredictable)
{
    // With no timer noise at all the system random source still makes the
    // draws of two identical pools differ.
    static uint64_t s_nTicks = 0;
    QorSetTickSource([]() -> uint64_t { return s_nTicks; }, 1000);
    uint8_t first[32], second[32];
    QorEntropyFill(first);
    std::memset(&g_EntropyPool, 0, sizeof(g_EntropyPool));
    QorEntropyFill(second);
    QorSetTickSource(nullptr, 0);
    EXPECT_NE(std::memcmp(first, second, sizeof(first)), 0);
}

// Samples mixed from two threads at once are all counted: the pool is
// stirred from file opens on any thread while keys are drawn elsewhere.
TEST_F(XEntropyPoolTest, TwoThreadsMixWithoutLosingBits)
{
    constexpr int kSamples = 8000;
    std::thread other([] {
        // One unbiased bit per sample: kSamples / 8 finished bytes.
        for (int i = 0; i < kSamples; ++i)
            QorEntropyAddSample(1);
    });
    // Four 01 pairs per byte, sixteen bits per sample: two finished bytes.
    for (int i = 0; i < kSamples; ++i)
        Mix(0x55, 0x55, 0x55, 0x55);
    other.join();
    EXPECT_EQ(QorEntropyCount(), uint32_t(kSamples * 2 + kSamples / 8));
    uint8_t a[kEntropyDrawSize], b[kEntropyDrawSize];
    std::thread drawer([&] { EXPECT_EQ(QorEntropyFill(a), S_OK); });
    EXPECT_EQ(QorEntropyFill(b), S_OK);
    drawer.join();
    EXPECT_NE(std::memcmp(a, b, sizeof(a)), 0);
}
