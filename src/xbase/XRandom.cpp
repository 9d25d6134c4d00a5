/*
 * Produces the generator's state words; Draw in the header hands them out. Seed fills four words
 * and calls Rehash, which sets the index to 3 and the count to 64. Draw lowers the index before
 * reading, so the first draws return words 2, 1 and 0, and the fourth calls Stir and returns word
 * 3. The 65th draw brings the count below zero and calls Rehash again. Changing any step or its
 * order changes the sequence for every seed.
 */
#include "xbase/XRandom.h"

#include "xbase/Win32Timer.h"

namespace
{
// s must lie between 1 and 31, since a shift by 32 is undefined; the table below uses 4 to 23.
inline uint32_t Rotl(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// The MD5 compression function (64 steps, sine constants, final addition of
// the chaining value) over one block of sixteen words taken as they are.
void Md5Compress(uint32_t h[4], const uint32_t x[16])
{
    static const uint32_t k[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    // One row for each sixteen steps, its four amounts used in turn.
    static const int r[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

    uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i)
    {
        uint32_t f;
        int g;
        switch (i / 16)
        {
        case 0: f = (b & c) | (~b & d); g = i; break;
        // g picks the block word for the step: for i = 17, 5 * 17 + 1 = 86, and 86 & 15 = 6.
        case 1: f = (d & b) | (~d & c); g = (5 * i + 1) & 15; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) & 15; break;
        default: f = c ^ (b | ~d); g = (7 * i) & 15; break;
        }
        uint32_t t = d;
        d = c;
        c = b;
        // Needs the old a, so a is replaced only afterwards, and c has already taken the old b.
        b = b + Rotl(a + f + k[i] + x[g], r[i / 16][i & 3]);
        a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
}
} // namespace

// The seed depends on the clock; generators that must agree need an explicit Seed.
XRandom::XRandom() { Seed(QorGetMilliseconds()); }

void XRandom::Seed(uint32_t uSeed)
{
    uint32_t x = uSeed;
    for (uint32_t& w : m_uState)
    {
        // Wraps modulo 2^32. Seed 1 gives 214013 + 2531011 = 2745024 as the first word.
        x = x * 214013u + 2531011u;
        w = x;
    }
    m_nIndex = 0;
    m_nCount = 0;
    Rehash();
}

void XRandom::Rehash()
{
    uint32_t block[16];
    // The block is the four state words repeated four times; the same words also serve as the
    // chaining value.
    for (int i = 0; i < 16; ++i)
        block[i] = m_uState[i & 3];
    Md5Compress(m_uState, block);
    m_nIndex = 3;
    m_nCount = 64;
}

void XRandom::Stir()
{
    // Each new word mixes the three old words other than its own, so all four are copied before
    // any is overwritten.
    const uint32_t w0 = m_uState[0], w1 = m_uState[1], w2 = m_uState[2], w3 = m_uState[3];
    m_uState[0] = w1 ^ ((w3 >> 3) + (w2 << 3));
    m_uState[1] = w2 ^ ((w0 >> 3) + (w3 << 3));
    m_uState[2] = w3 ^ ((w1 >> 3) + (w0 << 3));
    m_uState[3] = w0 ^ ((w2 >> 3) + (w1 << 3));
    m_nIndex = 3;
}

void XRandom::SaveState(uint32_t auWords[5]) const
{
    // The casts to 16 bits keep a negative value from spreading into the other half. Right after
    // Seed the word is 0x00400003.
    auWords[0] = static_cast<uint16_t>(m_nIndex) | (static_cast<uint32_t>(static_cast<uint16_t>(m_nCount)) << 16);
    for (int i = 0; i < 4; ++i)
        auWords[i + 1] = m_uState[i];
}

void XRandom::RestoreState(const uint32_t auWords[5])
{
    m_nIndex = static_cast<int16_t>(auWords[0] & 0xFFFFu);
    m_nCount = static_cast<int16_t>(auWords[0] >> 16);
    // A damaged saved state must not make a draw index outside the four
    // words: out-of-range counters are set so the next draw refreshes.
    if (m_nIndex < 0 || m_nIndex > 3)
        m_nIndex = 0;
    if (m_nCount < 0 || m_nCount > 64)
        m_nCount = 0;
    for (int i = 0; i < 4; ++i)
        m_uState[i] = auWords[i + 1];
}
