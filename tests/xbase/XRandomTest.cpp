#include "xbase/XRandom.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/FakeTicks.h"
#include "xbase/Win32Timer.h"

TEST(XRandom, SeedOneKnownStateAndDraws)
{
    XRandom r(1);
    EXPECT_EQ(r.m_uState[0], 0x97C966B5u);
    EXPECT_EQ(r.m_uState[1], 0x7FDEE73Fu);
    EXPECT_EQ(r.m_uState[2], 0xBA01E239u);
    EXPECT_EQ(r.m_uState[3], 0x19B83E95u);
    EXPECT_EQ(r.m_nIndex, 3);
    EXPECT_EQ(r.m_nCount, 64);

    EXPECT_EQ(r.GetUInt(), 0xBA01E239u);
    EXPECT_EQ(r.GetUInt(), 0x7FDEE73Fu);
    EXPECT_EQ(r.GetUInt(), 0x97C966B5u);
    EXPECT_EQ(r.GetUInt(), 0x81FE108Au); // after a stir
}

TEST(XRandom, RefreshHappensOnTheSixtyFifthDrawOnly)
{
    XRandom r(12345);
    XRandom expect = r;
    r.GetUInt();
    EXPECT_EQ(r.m_nCount, 63); // first draw did not refresh
    EXPECT_EQ(0, std::memcmp(r.m_uState, expect.m_uState, sizeof(r.m_uState)));
    for (int i = 1; i < 64; ++i)
        r.GetUInt();
    EXPECT_EQ(r.m_nCount, 0);

    // The 65th draw refreshes and returns word 2 of the new state.
    XRandom before = r;
    uint32_t v = r.GetUInt();
    before.Rehash();
    EXPECT_EQ(r.m_nCount, 64);
    EXPECT_EQ(v, before.m_uState[2]);
}

TEST(XRandom, SameSeedSameSequenceAndSavedStateContinues)
{
    XRandom a(777), b(777);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(a.GetUInt(), b.GetUInt()) << i;

    // Save after an awkward number of draws, restore into a fresh generator.
    for (int n : {0, 1, 3, 4, 64, 65, 130, 257})
    {
        XRandom src(99);
        for (int i = 0; i < n; ++i)
            src.GetUInt();
        uint32_t words[5];
        src.SaveState(words);
        XRandom dst(0);
        dst.RestoreState(words);
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(src.GetUInt(), dst.GetUInt()) << "after " << n;
    }

    // The saved words are the record itself, index in the low half.
    XRandom r(5);
    r.GetUInt();
    uint32_t words[5];
    r.SaveState(words);
    EXPECT_EQ(0, std::memcmp(words, &r, sizeof(words)));
}

TEST(XRandom, DamagedSavedStateStaysInBounds)
{
    uint32_t words[5] = {0x7FFF7FFFu, 1, 2, 3, 4};
    XRandom r(0);
    r.RestoreState(words);
    r.GetUInt(); // would index far outside the state if taken as is
    EXPECT_GE(r.m_nIndex, 0);
    EXPECT_LE(r.m_nIndex, 3);
}

TEST(XRandom, FloatRangeAndEdgeWords)
{
    struct Case { uint32_t word; float expect; } cases[] = {
        {0xFFFFFFFFu, static_cast<float>(16777214.0 / 16777215.0)},
        {1u, 0.0f},
        {0u, 0.0f},
        {0xFF000001u, 0.0f},
    };
    for (const Case& c : cases)
    {
        XRandom r(0);
        // Put the word where the next draw will read it without a stir.
        r.m_nIndex = 1;
        r.m_nCount = 10;
        r.m_uState[0] = c.word;
        EXPECT_EQ(r.GetFloat(), c.expect) << std::hex << c.word;
    }
    EXPECT_EQ(static_cast<float>(16777214.0 / 16777215.0), 0.99999994f);

    XRandom r(31337);
    for (int i = 0; i < 100000; ++i)
    {
        float f = r.GetFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
}

TEST(XRandom, DefaultConstructionSeedsFromTheEngineClock)
{
    QorSetTickSource(&FakeTicks, 1000); // one tick per millisecond
    g_nFakeTicks = 50000;
    QorGetMilliseconds(); // starts the clock at 0
    g_nFakeTicks += 1234;
    XRandom fromClock;
    QorSetTickSource(nullptr, 0);

    XRandom expect(1234);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(fromClock.GetUInt(), expect.GetUInt());
}
