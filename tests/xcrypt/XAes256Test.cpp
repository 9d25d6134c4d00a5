#include "xcrypt/XAes256.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/FastPaths.h"
#include "xbase/XRandom.h"
#include "xcrypt/CryptTestUtil.h"

namespace
{
XAes256 KeyFrom(const std::string& hex)
{
    XAes256 k;
    k.SetKey(FromHex(hex).data());
    return k;
}

// The SP 800-38A CTR-AES256 example.
const char kSpKey[] = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const char* const kSpCounterBlocks[4] = {"f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff", "f0f1f2f3f4f5f6f7f8f9fafbfcfdff00",
                                         "f0f1f2f3f4f5f6f7f8f9fafbfcfdff01", "f0f1f2f3f4f5f6f7f8f9fafbfcfdff02"};
const char kSpPlain[] = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char kSpCipher[] = "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
                         "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6";

// Keystream of the engine's counter mode for the given counter, n bytes,
// built from single block encryptions (checked on their own above).
std::vector<uint8_t> Keystream(const XAes256& key, uint64_t counter, size_t n)
{
    std::vector<uint8_t> out;
    size_t k = counter % 16;
    while (out.size() < n)
    {
        uint8_t block[16], ks[16];
        XAes256::MakeCounterBlock(counter, block);
        key.EncryptBlock(block, ks);
        for (; k < 16 && out.size() < n; ++k)
            out.push_back(ks[k]);
        counter += 16;
        k = 0;
    }
    return out;
}
} // namespace

TEST(XAes256, Fips197AppendixC3)
{
    XAes256 key = KeyFrom("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    std::vector<uint8_t> plain = FromHex("00112233445566778899aabbccddeeff");
    uint8_t out[16], back[16];
    key.EncryptBlock(plain.data(), out);
    EXPECT_EQ(ToHex(out, 16), "8ea2b7ca516745bfeafc49904b496089");
    key.DecryptBlock(out, back);
    EXPECT_EQ(ToHex(back, 16), "00112233445566778899aabbccddeeff");

    // In place, both directions.
    key.EncryptBlock(back, back);
    EXPECT_EQ(ToHex(back, 16), "8ea2b7ca516745bfeafc49904b496089");
    key.DecryptBlock(back, back);
    EXPECT_EQ(ToHex(back, 16), "00112233445566778899aabbccddeeff");
}

// The published CTR example counts in a 128-bit big-endian block, which the
// engine's layout (64-bit little-endian counter, high half zero) cannot
// express. So the published input blocks are run through the block cipher
// and XORed with the published plaintext to give the published ciphertext;
// the engine's own counter layout is then checked with the same key and text
// against keystream built from those verified block encryptions.
TEST(XAes256, Sp80038aCtrVectorsAdaptedToEngineCounterLayout)
{
    XAes256 key = KeyFrom(kSpKey);
    std::vector<uint8_t> plain = FromHex(kSpPlain), expect = FromHex(kSpCipher);
    std::vector<uint8_t> got(64);
    for (int b = 0; b < 4; ++b)
    {
        uint8_t ks[16];
        key.EncryptBlock(FromHex(kSpCounterBlocks[b]).data(), ks);
        for (int i = 0; i < 16; ++i)
            got[16 * b + i] = plain[16 * b + i] ^ ks[i];
    }
    EXPECT_EQ(ToHex(got), ToHex(expect));

    // The engine layout of counter block 0x0123456789ABCDEF: bytes 0-7 the
    // counter little-endian, 8-15 zero.
    uint8_t block[16];
    XAes256::MakeCounterBlock(0x0123456789ABCDEFull, block);
    EXPECT_EQ(ToHex(block, 16), "efcdab89674523010000000000000000");

    for (uint64_t counter : {0ull, 16ull, 0x0123456789ABCDE0ull, 0xFFFFFFFFFFFFFFF0ull})
    {
        std::vector<uint8_t> ct(64);
        key.Crypt(uint32_t(counter), uint32_t(counter >> 32), plain.data(), ct.data(), 64);
        std::vector<uint8_t> ks = Keystream(key, counter, 64);
        for (size_t i = 0; i < 64; ++i)
            ASSERT_EQ(ct[i], plain[i] ^ ks[i]) << counter << " byte " << i;
    }
}

TEST(XAes256, CounterModeStartsInsideTheFirstBlock)
{
    XAes256 key = KeyFrom(kSpKey);
    std::vector<uint8_t> zeros(40, 0), out(40);

    // Counter 7 over 40 bytes: bytes 7-15 of block 7, all of block 23, 15 of block 39.
    key.Crypt(7, 0, zeros.data(), out.data(), 40);
    uint8_t blk[16], ks[16];
    struct Piece { uint64_t counter; int from, count, at; } pieces[] = {{7, 7, 9, 0}, {23, 0, 16, 9}, {39, 0, 15, 25}};
    for (const Piece& p : pieces)
    {
        XAes256::MakeCounterBlock(p.counter, blk);
        key.EncryptBlock(blk, ks);
        EXPECT_EQ(0, std::memcmp(out.data() + p.at, ks + p.from, p.count)) << p.counter;
    }

    // Carry from the low into the high word: blocks 0xFFFFFFF0 and 0x100000000.
    std::vector<uint8_t> out2(32);
    key.Crypt(0xFFFFFFF0u, 0, zeros.data(), out2.data(), 32);
    XAes256::MakeCounterBlock(0xFFFFFFF0ull, blk);
    key.EncryptBlock(blk, ks);
    EXPECT_EQ(0, std::memcmp(out2.data(), ks, 16));
    XAes256::MakeCounterBlock(0x100000000ull, blk);
    key.EncryptBlock(blk, ks);
    EXPECT_EQ(0, std::memcmp(out2.data() + 16, ks, 16));

    // A count of 0 touches nothing.
    uint8_t untouched[4] = {1, 2, 3, 4};
    key.Crypt(5, 0, zeros.data(), untouched, 0);
    EXPECT_EQ(untouched[0], 1);
}

TEST(XAes256, CounterModeIsItsOwnInverseInPlace)
{
    XAes256 key = KeyFrom(kSpKey);
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37);
    std::vector<uint8_t> work = data;
    key.Crypt(1000, 3, work.data(), work.data(), work.size());
    EXPECT_NE(work, data);
    key.Crypt(1000, 3, work.data(), work.data(), work.size());
    EXPECT_EQ(work, data);
}

// Counter mode through the processor path (where this machine has one)
// equals the table path for every length from 0 to 4,096, from a random
// counter (often inside a block), in one call, in two calls split at a
// random point, and in place.
TEST(XAes256, ProcessorPathMatchesTablePath)
{
    XRandom r(11);
    std::vector<uint8_t> keyBytes(32), data(4096);
    for (auto& b : keyBytes)
        b = static_cast<uint8_t>(r.GetUInt());
    for (auto& b : data)
        b = static_cast<uint8_t>(r.GetUInt());
    XAes256 key;
    key.SetKey(keyBytes.data());
    auto Run = [&](bool bFast, uint64_t c, size_t n, size_t nSplit) {
        FastPathsAs mode(bFast);
        std::vector<uint8_t> whole(n), split(n), inPlace(data.begin(), data.begin() + static_cast<ptrdiff_t>(n));
        key.Crypt(static_cast<uint32_t>(c), static_cast<uint32_t>(c >> 32), data.data(), whole.data(), n);
        key.Crypt(static_cast<uint32_t>(c), static_cast<uint32_t>(c >> 32), data.data(), split.data(), nSplit);
        const uint64_t c2 = c + nSplit;
        key.Crypt(static_cast<uint32_t>(c2), static_cast<uint32_t>(c2 >> 32), data.data() + nSplit,
                  split.data() + nSplit, n - nSplit);
        key.Crypt(static_cast<uint32_t>(c), static_cast<uint32_t>(c >> 32), inPlace.data(), inPlace.data(), n);
        return std::vector<std::vector<uint8_t>>{whole, split, inPlace};
    };
    for (size_t n = 0; n <= data.size(); ++n)
    {
        // Counters near the top of the 64-bit range wrap as the table path's do.
        const uint64_t c = (n % 7 == 0) ? ~uint64_t(0) - (r.GetUInt() % 64)
                                        : (uint64_t(r.GetUInt()) << 32) | r.GetUInt();
        const size_t nSplit = r.GetUInt() % (n + 1);
        auto expected = Run(false, c, n, nSplit);
        auto fast = Run(true, c, n, nSplit);
        ASSERT_EQ(fast, expected) << "length " << n << " counter " << c << " split " << nSplit;
        ASSERT_EQ(expected[2], expected[0]);
    }
}
