/*
 * Checks how often the cipher-based random generator draws entropy, that its output does not
 * repeat, and that a failing source is reported. The tests pass Fill a key, a hasher and an
 * entropy callback; the choice of callback counts the draws, fixes their bytes or forces an error.
 * The draw count is a global, so a test that reads it sets it to zero first.
 */
#include "xcrypt/XCipherRandom.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "xbase/XEntropyPool.h"
#include "xcrypt/XAes256.h"
#include "xcrypt/XSha256.h"

namespace
{
int g_nDraws = 0;

// Counts reseeds; every draw gives the same bytes, so any difference in the
// output comes from the chained seed and the counter alone.
HRESULT CountingEntropy(void* pDest)
{
    ++g_nDraws;
    std::memset(pDest, 0x5A, 32);
    return S_OK;
}

HRESULT FailingEntropy(void*) { return E_FAIL; }
} // namespace

TEST(XCipherRandom, ReseedsAtTheStartAndBeforeEverySixteenBytes)
{
    // The expected draws are 1 + count / 16: a full 16 bytes cost another draw even when nothing
    // follows, so 15 gives 1, 16 gives 2 and 33 gives 3.
    struct Case { uint32_t count; int reseeds; } cases[] = {
        {0, 1}, {1, 1}, {15, 1}, {16, 2}, {17, 2}, {20, 2}, {32, 3}, {33, 3}, {48, 4},
    };
    for (const Case& c : cases)
    {
        XCipherRandomState state;
        XAes256 key;
        XSha256 hasher;
        std::vector<uint8_t> out(c.count + 1, 0xEE);
        g_nDraws = 0;
        ASSERT_EQ(state.Fill(key, hasher, &CountingEntropy, out.data(), c.count), S_OK);
        EXPECT_EQ(g_nDraws, c.reseeds) << c.count;
        EXPECT_EQ(out[c.count], 0xEE) << "wrote past the count " << c.count;
    }
}

TEST(XCipherRandom, OutputNeverRepeatsEvenWithConstantEntropy)
{
    XCipherRandomState state;
    XAes256 key;
    XSha256 hasher;
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
    {
        uint8_t out[16];
        ASSERT_EQ(state.Fill(key, hasher, &CountingEntropy, out, sizeof(out)), S_OK);
        EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<char*>(out), sizeof(out))).second) << i;
    }

    // Drawing from the engine's entropy pool works the same way.
    uint8_t a[20], b[20];
    ASSERT_EQ(state.Fill(key, hasher, &QorEntropyFill, a, sizeof(a)), S_OK);
    ASSERT_EQ(state.Fill(key, hasher, &QorEntropyFill, b, sizeof(b)), S_OK);
    EXPECT_NE(0, std::memcmp(a, b, sizeof(a)));
}

TEST(XCipherRandom, EntropyFailureIsReturned)
{
    XCipherRandomState state;
    XAes256 key;
    XSha256 hasher;
    uint8_t out[4];
    EXPECT_EQ(state.Fill(key, hasher, &FailingEntropy, out, sizeof(out)), E_FAIL);
}
