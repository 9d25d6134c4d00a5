#include "xbase/XTigerHash.h"

#include <cstring>

#include "xbase/XString.h"

namespace
{
// The four 256-entry S-boxes. They are not typed in: the published tables
// are the output of a fixed generator that shuffles identity tables with the
// compression function itself, keyed by a 64-character text, so we run that
// generator once on first use.
struct TigerTables
{
    uint64_t t[4][256];
    TigerTables();
};

inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

inline void Store64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void Round(const uint64_t (&t)[4][256], uint64_t& a, uint64_t& b, uint64_t& c, uint64_t x, uint64_t mul)
{
    c ^= x;
    a -= t[0][c & 0xFF] ^ t[1][(c >> 16) & 0xFF] ^ t[2][(c >> 32) & 0xFF] ^ t[3][(c >> 48) & 0xFF];
    b += t[3][(c >> 8) & 0xFF] ^ t[2][(c >> 24) & 0xFF] ^ t[1][(c >> 40) & 0xFF] ^ t[0][(c >> 56) & 0xFF];
    b *= mul;
}

inline void Pass(const uint64_t (&t)[4][256], uint64_t& a, uint64_t& b, uint64_t& c, const uint64_t (&x)[8], uint64_t mul)
{
    Round(t, a, b, c, x[0], mul);
    Round(t, b, c, a, x[1], mul);
    Round(t, c, a, b, x[2], mul);
    Round(t, a, b, c, x[3], mul);
    Round(t, b, c, a, x[4], mul);
    Round(t, c, a, b, x[5], mul);
    Round(t, a, b, c, x[6], mul);
    Round(t, b, c, a, x[7], mul);
}

inline void KeySchedule(uint64_t (&x)[8])
{
    x[0] -= x[7] ^ 0xA5A5A5A5A5A5A5A5ull;
    x[1] ^= x[0];
    x[2] += x[1];
    x[3] -= x[2] ^ ((~x[1]) << 19);
    x[4] ^= x[3];
    x[5] += x[4];
    x[6] -= x[5] ^ ((~x[4]) >> 23);
    x[7] ^= x[6];
    x[0] += x[7];
    x[1] -= x[0] ^ ((~x[7]) << 19);
    x[2] ^= x[1];
    x[3] += x[2];
    x[4] -= x[3] ^ ((~x[2]) >> 23);
    x[5] ^= x[4];
    x[6] += x[5];
    x[7] -= x[6] ^ 0x0123456789ABCDEFull;
}

void CompressBlock(const uint64_t (&t)[4][256], const uint8_t* pBlock, uint64_t (&state)[3])
{
    uint64_t x[8];
    for (int i = 0; i < 8; ++i)
        x[i] = Load64(pBlock + 8 * i);
    uint64_t a = state[0], b = state[1], c = state[2];
    Pass(t, a, b, c, x, 5);
    KeySchedule(x);
    Pass(t, c, a, b, x, 7);
    KeySchedule(x);
    Pass(t, b, c, a, x, 9);
    state[0] = a ^ state[0];
    state[1] = b - state[1];
    state[2] = c + state[2];
}

TigerTables::TigerTables()
{
    static const char kKey[] = "Tiger - A Fast New Hash Function, by Ross Anderson and Eli Biham";
    static_assert(sizeof(kKey) == 65, "the generator key fills one block");

    // Every column of every entry starts as the entry's index (mod 256);
    // each step swaps one byte column of an entry with the entry that a byte
    // of the running state names, refreshing the state every third step.
    for (int sb = 0; sb < 4; ++sb)
        for (int i = 0; i < 256; ++i)
            t[sb][i] = 0x0101010101010101ull * static_cast<uint64_t>(i);

    uint64_t state[3] = {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0xF096A5B4C3B2E187ull};
    const uint8_t* pKey = reinterpret_cast<const uint8_t*>(kKey);
    int abc = 2;
    for (int pass = 0; pass < 5; ++pass)
        for (int i = 0; i < 256; ++i)
            for (int sb = 0; sb < 4; ++sb)
            {
                if (++abc == 3)
                {
                    abc = 0;
                    CompressBlock(t, pKey, state);
                }
                for (int col = 0; col < 8; ++col)
                {
                    unsigned j = static_cast<unsigned>((state[abc] >> (8 * col)) & 0xFF);
                    uint64_t mask = 0xFFull << (8 * col);
                    uint64_t vi = t[sb][i] & mask;
                    uint64_t vj = t[sb][j] & mask;
                    t[sb][i] = (t[sb][i] & ~mask) | vj;
                    t[sb][j] = (t[sb][j] & ~mask) | vi;
                }
            }
}

const TigerTables& Tables()
{
    static const TigerTables s_Tables;
    return s_Tables;
}
} // namespace

void XTigerHash::Init()
{
    m_a = 0x0123456789ABCDEFull;
    m_b = 0xFEDCBA9876543210ull;
    m_c = 0xF096A5B4C3B2E187ull;
    m_nByteCount = 0;
}

void XTigerHash::Compress()
{
    uint64_t state[3] = {m_a, m_b, m_c};
    CompressBlock(Tables().t, m_Block, state);
    m_a = state[0];
    m_b = state[1];
    m_c = state[2];
}

void XTigerHash::Update(const void* pData, size_t nCount)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    while (nCount > 0)
    {
        // Copy up to the end of the current block; compress each full block.
        uint32_t nPos = m_nByteCount & 63;
        size_t nTake = 64 - nPos;
        if (nTake > nCount)
            nTake = nCount;
        std::memcpy(m_Block + nPos, p, nTake);
        m_nByteCount += static_cast<uint32_t>(nTake);
        p += nTake;
        nCount -= nTake;
        if ((m_nByteCount & 63) == 0)
            Compress();
    }
}

const uint8_t* XTigerHash::Finish()
{
    m_Block[m_nByteCount & 63] = 0x01;
    ++m_nByteCount;
    // A message of 63 bytes past a block boundary has just filled its block
    // with the 0x01 byte: compress it before padding a fresh block, or its
    // bytes would be overwritten by the zero padding below. Every other
    // length pads exactly as stored digests expect, including the length
    // field counting the padded total rather than the message.
    if ((m_nByteCount & 63) > 56 || (m_nByteCount & 63) == 0)
    {
        while ((m_nByteCount & 63) != 0)
        {
            m_Block[m_nByteCount & 63] = 0;
            ++m_nByteCount;
        }
        Compress();
    }
    while ((m_nByteCount & 63) < 56)
    {
        m_Block[m_nByteCount & 63] = 0;
        ++m_nByteCount;
    }
    Store64(m_Block + 56, static_cast<uint64_t>(m_nByteCount) * 8u);
    Compress();
    // Lay the digest out as bytes; the chaining words are overwritten in
    // place so the returned address is that of a.
    uint8_t digest[kTigerDigestSize];
    Store64(digest, m_a);
    Store64(digest + 8, m_b);
    Store64(digest + 16, m_c);
    std::memcpy(&m_a, digest, 8);
    std::memcpy(&m_b, digest + 8, 8);
    std::memcpy(&m_c, digest + 16, 8);
    return reinterpret_cast<const uint8_t*>(&m_a);
}

void XTigerHash::GetHexDigest(XString& strOut) const
{
    char szOut[2 * kTigerDigestSize + 1];
    static const char kDigits[] = "0123456789ABCDEF";
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&m_a);
    for (size_t i = 0; i < kTigerDigestSize; ++i)
    {
        szOut[2 * i] = kDigits[p[i] >> 4];
        szOut[2 * i + 1] = kDigits[p[i] & 15];
    }
    szOut[2 * kTigerDigestSize] = 0;
    strOut = szOut;
}
