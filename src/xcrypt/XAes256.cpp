/*
 * Encrypts and decrypts single 16-byte blocks with AES-256 through lookup tables built at compile
 * time, and ciphers byte runs in counter mode. SetKey has to run first: it fills the two key
 * schedules that the const methods only read. EncryptBlock walks the forward schedule and
 * DecryptBlock the reversed one. Crypt hands the whole run to the processor path when that is
 * usable; otherwise it XORs the data with encrypted counter blocks, so it needs only the forward
 * direction.
 */
#include "xcrypt/XAes256.h"

#include <array>
#include <cstring>

#include "xcrypt/XCryptBytes.h"
#include "xcrypt/XCryptHardware.h"

namespace
{
// Tables are computed at compile time from the field arithmetic rather than
// typed in, so a mistyped constant cannot hide in them.
constexpr uint8_t Mul(uint8_t a, uint8_t b)
{
    uint8_t r = 0;
    while (b)
    {
        if (b & 1)
            r ^= a;
        // Doubling in GF(2^8): a bit pushed out of the top is folded back as 0x1B, so Mul(0x80, 2)
        // gives 0x1B. XOR stands in for addition here.
        a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
        b >>= 1;
    }
    return r;
}

constexpr uint8_t Rotl8(uint8_t x, int s) { return static_cast<uint8_t>((x << s) | (x >> (8 - s))); }

struct Tables
{
    std::array<uint8_t, 256> sbox{}, inv{};
    // te and td join the S-box step and the column mix in one lookup; table k holds table 0
    // rotated right by k bytes, one table for each byte position in a column.
    std::array<uint32_t, 256> te[4]{}, td[4]{};
};

constexpr Tables MakeTables()
{
    Tables t;
    for (int x = 0; x < 256; ++x)
    {
        // Multiplicative inverse (0 maps to 0), then the affine transform.
        uint8_t invx = 0;
        // x = 0 has no inverse, so the search is skipped and sbox[0] comes out as the bare
        // constant 0x63.
        for (int y = 1; y < 256 && x != 0; ++y)
            if (Mul(static_cast<uint8_t>(x), static_cast<uint8_t>(y)) == 1)
            {
                invx = static_cast<uint8_t>(y);
                break;
            }
        uint8_t s = static_cast<uint8_t>(invx ^ Rotl8(invx, 1) ^ Rotl8(invx, 2) ^ Rotl8(invx, 3) ^ Rotl8(invx, 4) ^ 0x63);
        t.sbox[x] = s;
        t.inv[s] = static_cast<uint8_t>(x);
    }
    // This needs a second pass, because inv is filled in the scattered order of s and is complete
    // only once the first loop has ended.
    for (int x = 0; x < 256; ++x)
    {
        uint8_t s = t.sbox[x];
        // The word is the mixed column of one substituted byte, top byte first: for x = 0, s =
        // 0x63 gives 0xC66363A5, and te[1][0] is 0xA5C66363.
        uint32_t e = (uint32_t(Mul(s, 2)) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) | uint32_t(Mul(s, 3));
        uint8_t si = t.inv[x];
        uint32_t d = (uint32_t(Mul(si, 14)) << 24) | (uint32_t(Mul(si, 9)) << 16) | (uint32_t(Mul(si, 13)) << 8) |
                     uint32_t(Mul(si, 11));
        for (int k = 0; k < 4; ++k)
        {
            t.te[k][x] = e;
            t.td[k][x] = d;
            e = (e >> 8) | (e << 24);
            d = (d >> 8) | (d << 24);
        }
    }
    return t;
}

constexpr Tables kT = MakeTables();
static_assert(kT.sbox[0x00] == 0x63 && kT.sbox[0x53] == 0xED && kT.inv[0x63] == 0x00);

inline uint32_t SubWord(uint32_t w)
{
    return (uint32_t(kT.sbox[w >> 24]) << 24) | (uint32_t(kT.sbox[(w >> 16) & 0xFF]) << 16) |
           (uint32_t(kT.sbox[(w >> 8) & 0xFF]) << 8) | uint32_t(kT.sbox[w & 0xFF]);
}

inline uint32_t InvMixColumn(uint32_t w)
{
    // td[k][sbox[b]] is the inverse MixColumns contribution of byte b alone.
    return kT.td[0][kT.sbox[w >> 24]] ^ kT.td[1][kT.sbox[(w >> 16) & 0xFF]] ^ kT.td[2][kT.sbox[(w >> 8) & 0xFF]] ^
           kT.td[3][kT.sbox[w & 0xFF]];
}

constexpr int kRounds = 14;
} // namespace

void XAes256::SetKey(const uint8_t abKey[kKeySize])
{
    // memmove lets the caller pass this object's own GetKey() pointer.
    std::memmove(m_Key, abKey, kKeySize);
    for (int i = 0; i < 8; ++i)
        m_EncKeys[i] = XCryptLoadBE(m_Key + 4 * i);
    uint32_t rcon = 0x01;
    for (int i = 8; i < 60; ++i)
    {
        uint32_t temp = m_EncKeys[i - 1];
        if (i % 8 == 0)
        {
            // The round constant doubles after each use: 0x01 at word 8, 0x02 at word 16, up to
            // 0x40 at word 56.
            temp = SubWord((temp << 8) | (temp >> 24)) ^ (rcon << 24);
            rcon = Mul(static_cast<uint8_t>(rcon), 2);
        }
        else if (i % 8 == 4)
        {
            // The 256-bit key schedule has this extra substitution halfway through each group of
            // eight words.
            temp = SubWord(temp);
        }
        m_EncKeys[i] = m_EncKeys[i - 8] ^ temp;
    }
    for (int r = 0; r <= kRounds; ++r)
        for (int j = 0; j < 4; ++j)
        {
            // Round keys are taken in reverse while the four words inside each keep their order: r
            // = 0 reads words 56 to 59. The inner ones go through InvMixColumn because
            // DecryptBlock mixes columns before it adds the key.
            uint32_t w = m_EncKeys[4 * (kRounds - r) + j];
            m_DecKeys[4 * r + j] = (r == 0 || r == kRounds) ? w : InvMixColumn(w);
        }
}

void XAes256::EncryptBlock(const uint8_t* pIn, uint8_t* pOut) const
{
    const uint32_t* rk = m_EncKeys;
    uint32_t s0 = XCryptLoadBE(pIn) ^ rk[0], s1 = XCryptLoadBE(pIn + 4) ^ rk[1];
    uint32_t s2 = XCryptLoadBE(pIn + 8) ^ rk[2], s3 = XCryptLoadBE(pIn + 12) ^ rk[3];
    for (int r = 1; r < kRounds; ++r)
    {
        rk += 4;
        // Taking each byte from the next column along performs ShiftRows. All four results are
        // computed from the old s values before any of them is replaced.
        uint32_t t0 = kT.te[0][s0 >> 24] ^ kT.te[1][(s1 >> 16) & 0xFF] ^ kT.te[2][(s2 >> 8) & 0xFF] ^ kT.te[3][s3 & 0xFF] ^ rk[0];
        uint32_t t1 = kT.te[0][s1 >> 24] ^ kT.te[1][(s2 >> 16) & 0xFF] ^ kT.te[2][(s3 >> 8) & 0xFF] ^ kT.te[3][s0 & 0xFF] ^ rk[1];
        uint32_t t2 = kT.te[0][s2 >> 24] ^ kT.te[1][(s3 >> 16) & 0xFF] ^ kT.te[2][(s0 >> 8) & 0xFF] ^ kT.te[3][s1 & 0xFF] ^ rk[2];
        uint32_t t3 = kT.te[0][s3 >> 24] ^ kT.te[1][(s0 >> 16) & 0xFF] ^ kT.te[2][(s1 >> 8) & 0xFF] ^ kT.te[3][s2 & 0xFF] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const auto& S = kT.sbox;
    // The last round has no MixColumns, so it uses the plain S-box in place of te.
    auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return ((uint32_t(S[a >> 24]) << 24) | (uint32_t(S[(b >> 16) & 0xFF]) << 16) | (uint32_t(S[(c >> 8) & 0xFF]) << 8) |
                uint32_t(S[d & 0xFF])) ^ k;
    };
    uint32_t o0 = last(s0, s1, s2, s3, rk[0]), o1 = last(s1, s2, s3, s0, rk[1]);
    uint32_t o2 = last(s2, s3, s0, s1, rk[2]), o3 = last(s3, s0, s1, s2, rk[3]);
    XCryptStoreBE(pOut, o0);
    XCryptStoreBE(pOut + 4, o1);
    XCryptStoreBE(pOut + 8, o2);
    XCryptStoreBE(pOut + 12, o3);
}

void XAes256::DecryptBlock(const uint8_t* pIn, uint8_t* pOut) const
{
    const uint32_t* rk = m_DecKeys;
    uint32_t s0 = XCryptLoadBE(pIn) ^ rk[0], s1 = XCryptLoadBE(pIn + 4) ^ rk[1];
    uint32_t s2 = XCryptLoadBE(pIn + 8) ^ rk[2], s3 = XCryptLoadBE(pIn + 12) ^ rk[3];
    for (int r = 1; r < kRounds; ++r)
    {
        rk += 4;
        // The bytes come from the columns in the opposite direction to EncryptBlock, which undoes
        // its ShiftRows.
        uint32_t t0 = kT.td[0][s0 >> 24] ^ kT.td[1][(s3 >> 16) & 0xFF] ^ kT.td[2][(s2 >> 8) & 0xFF] ^ kT.td[3][s1 & 0xFF] ^ rk[0];
        uint32_t t1 = kT.td[0][s1 >> 24] ^ kT.td[1][(s0 >> 16) & 0xFF] ^ kT.td[2][(s3 >> 8) & 0xFF] ^ kT.td[3][s2 & 0xFF] ^ rk[1];
        uint32_t t2 = kT.td[0][s2 >> 24] ^ kT.td[1][(s1 >> 16) & 0xFF] ^ kT.td[2][(s0 >> 8) & 0xFF] ^ kT.td[3][s3 & 0xFF] ^ rk[2];
        uint32_t t3 = kT.td[0][s3 >> 24] ^ kT.td[1][(s2 >> 16) & 0xFF] ^ kT.td[2][(s1 >> 8) & 0xFF] ^ kT.td[3][s0 & 0xFF] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const auto& S = kT.inv;
    auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return ((uint32_t(S[a >> 24]) << 24) | (uint32_t(S[(b >> 16) & 0xFF]) << 16) | (uint32_t(S[(c >> 8) & 0xFF]) << 8) |
                uint32_t(S[d & 0xFF])) ^ k;
    };
    uint32_t o0 = last(s0, s3, s2, s1, rk[0]), o1 = last(s1, s0, s3, s2, rk[1]);
    uint32_t o2 = last(s2, s1, s0, s3, rk[2]), o3 = last(s3, s2, s1, s0, rk[3]);
    XCryptStoreBE(pOut, o0);
    XCryptStoreBE(pOut + 4, o1);
    XCryptStoreBE(pOut + 8, o2);
    XCryptStoreBE(pOut + 12, o3);
}

void XAes256::MakeCounterBlock(uint64_t uCounter, uint8_t abBlock[kBlockSize])
{
    for (int i = 0; i < 8; ++i)
        abBlock[i] = static_cast<uint8_t>(uCounter >> (8 * i));
    std::memset(abBlock + 8, 0, 8);
}

void XAes256::Crypt(uint32_t uCounterLow, uint32_t uCounterHigh, const void* pSrc, void* pDst, size_t nCount) const
{
    const uint8_t* src = static_cast<const uint8_t*>(pSrc);
    uint8_t* dst = static_cast<uint8_t*>(pDst);
    uint64_t c = (static_cast<uint64_t>(uCounterHigh) << 32) | uCounterLow;
    // The processor path is also constant-time; the tables below are not.
    if (XAes256HardwareUsable())
    {
        XAes256CtrHardware(m_EncKeys, c, src, dst, nCount);
        return;
    }
    // For c = 21 the first block encrypts the value 21 itself, not 16, and ciphering starts at
    // stream[5]; after 11 bytes c becomes 37 and k returns to 0.
    size_t k = static_cast<size_t>(c % kBlockSize);
    uint8_t block[kBlockSize];
    uint8_t stream[kBlockSize];
    while (nCount)
    {
        MakeCounterBlock(c, block);
        EncryptBlock(block, stream);
        for (; k < kBlockSize && nCount; ++k, --nCount)
            *dst++ = static_cast<uint8_t>(*src++ ^ stream[k]);
        c += kBlockSize;
        k = 0;
    }
}
