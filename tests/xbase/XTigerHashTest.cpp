/*
 * Checks the hash against fixed digests, against a padding routine written out here over the
 * class's own Compress, and against itself with the message fed in different pieces. A digest
 * takes Init, any number of Update calls and then Finish, after which the hex text can be read.
 * Pattern supplies repeatable messages, with lengths chosen around the 64-byte block.
 */
#include "xbase/XTigerHash.h"

#include "xbase/XString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
std::string Digest(const std::string& message)
{
    XTigerHash h;
    h.Init();
    h.Update(message.data(), message.size());
    h.Finish();
    XString str;
    h.GetHexDigest(str);
    return static_cast<const char*>(str);
}

std::string DigestBytewise(const std::string& message)
{
    XTigerHash h;
    h.Init();
    for (char ch : message)
        h.Update(&ch, 1);
    h.Finish();
    XString str;
    h.GetHexDigest(str);
    return static_cast<const char*>(str);
}

// The engine's padding step by step, one byte at a time, over the public
// compression: the digests every stored save and snapshot was made with.
std::string StoredFormDigest(const std::string& message)
{
    XTigerHash h;
    h.Init();
    auto put = [&h](uint8_t b) {
        // The byte count doubles as the write position, so byte 64 lands on index 0 again. A full
        // block must be compressed before the next message byte, or that byte would overwrite it.
        h.m_Block[h.m_nByteCount % 64] = b;
        ++h.m_nByteCount;
    };
    for (char ch : message)
    {
        put(static_cast<uint8_t>(ch));
        if (h.m_nByteCount % 64 == 0)
            h.Compress();
    }
    put(0x01);
    // The last 8 bytes of the final block hold the length. A message of 55 bytes plus the marker
    // ends at 56 and still fits; one of 56 ends at 57, so that block is filled with zeros and
    // compressed, and the length goes into another.
    if (h.m_nByteCount % 64 > 56)
    {
        while (h.m_nByteCount % 64 != 0)
            put(0);
        h.Compress();
    }
    while (h.m_nByteCount % 64 < 56)
        put(0);
    // The count includes the marker and the zeros put in above, not just the message: an empty
    // message gives 56 bytes, so 448 bits. The stored digests depend on this value. It is written
    // low byte first.
    uint64_t bits = static_cast<uint64_t>(h.m_nByteCount) * 8;
    for (int i = 0; i < 8; ++i)
        h.m_Block[56 + i] = static_cast<uint8_t>(bits >> (8 * i));
    h.Compress();
    char sz[49];
    static const char kDigits[] = "0123456789ABCDEF";
    uint64_t words[3] = {h.m_a, h.m_b, h.m_c};
    for (int i = 0; i < 24; ++i)
    {
        // Takes each 64-bit word from its lowest byte up: 24 bytes, 48 digits.
        uint8_t b = static_cast<uint8_t>(words[i / 8] >> (8 * (i % 8)));
        sz[2 * i] = kDigits[b >> 4];
        sz[2 * i + 1] = kDigits[b & 15];
    }
    sz[48] = 0;
    return sz;
}

std::string Pattern(size_t n, unsigned seed = 1)
{
    std::string s(n, '\0');
    // The shifted term and the multiplier make neighbouring blocks differ: 64 positions on, the
    // value is 200 higher modulo 256.
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 3)) & 0xFF);
    return s;
}
} // namespace

TEST(XTigerHash, KnownDigests)
{
    EXPECT_EQ(Digest(""), "81E746640611E891088CAFD36E9910A48E7E7813C154616D");
    EXPECT_EQ(Digest("abc"), "F5CD607D5702CEFC27FA981039878611CA366D6CEB66D208");
}

TEST(XTigerHash, StoredDigestsKeptForEveryLengthButTheDroppingOnes)
{
    // Lengths around every padding boundary, over three blocks.
    for (size_t n = 0; n <= 200; ++n)
    {
        // At these lengths the marker brings the count to a multiple of 64 and the helper goes on
        // without a Compress, so its digest is no reference here. The next test covers them.
        if (n % 64 == 63)
            continue;
        SCOPED_TRACE(n);
        std::string m = Pattern(n);
        EXPECT_EQ(Digest(m), StoredFormDigest(m));
    }
}

TEST(XTigerHash, LengthsOf63ModuloBlockHashEveryByte)
{
    for (size_t n : {63u, 127u, 191u})
    {
        SCOPED_TRACE(n);
        std::string m = Pattern(n);
        // Changes the last byte, the first byte of the final partial block (0, 64 or 128) and one
        // in the middle.
        for (size_t changed : {n - 1, n - 63, n / 2})
        {
            std::string other = m;
            other[changed] ^= 0x40;
            EXPECT_NE(Digest(m), Digest(other)) << "byte " << changed;
        }
        // Still a different digest from the message with its last byte cut.
        EXPECT_NE(Digest(m), Digest(m.substr(0, n - 1)));
    }
}

TEST(XTigerHash, FeedingInPiecesGivesTheSameDigest)
{
    for (size_t n : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 1000u, 4096u})
    {
        SCOPED_TRACE(n);
        std::string m = Pattern(n, 3);
        std::string whole = Digest(m);
        EXPECT_EQ(DigestBytewise(m), whole);

        XTigerHash h;
        h.Init();
        // The steps are 1, 3, 7, 15 and so on, so pieces start at 0, 1, 4, 11, 26, 57 and soon run
        // across block boundaries. The position must advance by the old step before the step
        // grows.
        for (size_t pos = 0, step = 1; pos < n; pos += step, step = step * 2 + 1)
            h.Update(m.data() + pos, std::min(step, n - pos));
        h.Finish();
        XString str;
        h.GetHexDigest(str);
        EXPECT_EQ(std::string(static_cast<const char*>(str)), whole);
    }
}

TEST(XTigerHash, FinishReturnsTheDigestBytesInOrder)
{
    XTigerHash h;
    h.Init();
    h.Update("abc", 3);
    const uint8_t* p = h.Finish();
    // The same message as in KnownDigests: bytes 0, 1 and 23 match the first two and the last pair
    // of its hex text.
    EXPECT_EQ(p[0], 0xF5);
    EXPECT_EQ(p[1], 0xCD);
    EXPECT_EQ(p[23], 0x08);
}
