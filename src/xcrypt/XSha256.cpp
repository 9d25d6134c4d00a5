/*
 * Computes SHA-256 digests of data that arrives in pieces of any length. Update completes a partly
 * filled m_Buffer first, passes further whole blocks to CompressBlocks straight from the caller's
 * memory and keeps the remainder for the next call. Final pads and compresses what is held, writes
 * the digest and calls Init again. No separate fill count exists: the number of bytes held is
 * derived from m_nBits.
 */
#include "xcrypt/XSha256.h"

#include <cstring>

#include "xcrypt/XCryptBytes.h"
#include "xcrypt/XCryptHardware.h"

// The alignment lets 128-bit aligned loads fetch four constants at a time.
alignas(16) const uint32_t kXSha256Round[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

namespace
{
// s must be from 1 to 31, since a shift by 32 is undefined for a 32-bit value.
inline uint32_t Rotr(uint32_t x, int s) { return (x >> s) | (x << (32 - s)); }

} // namespace

void XSha256::Init()
{
    static const uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(m_State, kInit, sizeof(m_State));
    m_nBits = 0;
    std::memset(m_Buffer, 0, sizeof(m_Buffer));
}

// Unsigned additions wrap at 32 bits here, as the algorithm requires. The block is read through
// XCryptLoadBE byte by byte position, so pBlock is given as plain bytes in message order.
void XSha256::Compress(const uint8_t* pBlock)
{
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = XCryptLoadBE(pBlock + 4 * i);
    for (int i = 16; i < 64; ++i)
    {
        uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3];
    uint32_t e = m_State[4], f = m_State[5], g = m_State[6], h = m_State[7];
    for (int i = 0; i < 64; ++i)
    {
        uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kXSha256Round[i] + w[i];
        uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The variables move down from h to a so that each is read before it is overwritten; d in
        // particular must go into e before it takes the value of c.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    m_State[0] += a;
    m_State[1] += b;
    m_State[2] += c;
    m_State[3] += d;
    m_State[4] += e;
    m_State[5] += f;
    m_State[6] += g;
    m_State[7] += h;
}

void XSha256::CompressBlocks(const uint8_t* pBlocks, size_t nBlocks)
{
    if (XSha256HardwareUsable())
    {
        XSha256CompressHardware(m_State, pBlocks, nBlocks);
        return;
    }
    for (; nBlocks; --nBlocks, pBlocks += 64)
        Compress(pBlocks);
}

void XSha256::Update(const void* pData, size_t nCount)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    // Taken before m_nBits advances, as it describes the earlier data: after 70 bytes the counter
    // is 560, and 70 & 63 gives 6 bytes held.
    size_t nHeld = static_cast<size_t>((m_nBits >> 3) & 63);
    m_nBits += static_cast<uint64_t>(nCount) << 3;
    if (nHeld != 0)
    {
        size_t nTake = 64 - nHeld;
        if (nTake > nCount)
            nTake = nCount;
        std::memcpy(m_Buffer + nHeld, p, nTake);
        p += nTake;
        nCount -= nTake;
        if (nHeld + nTake < 64)
            return;
        CompressBlocks(m_Buffer, 1);
    }
    // The buffer is empty at this point. With 6 bytes held and 130 new ones, 58 completed the
    // buffer, 64 are compressed here and the last 8 go to the buffer.
    if (nCount >= 64)
    {
        CompressBlocks(p, nCount / 64);
        p += nCount & ~size_t(63);
        nCount &= 63;
    }
    if (nCount)
        std::memcpy(m_Buffer, p, nCount);
}

void XSha256::Final(uint8_t abDigest[kDigestSize])
{
    size_t nHeld = static_cast<size_t>((m_nBits >> 3) & 63);
    // A full buffer is compressed at once by Update, so at most 63 bytes are held and the marker
    // byte fits.
    m_Buffer[nHeld++] = 0x80;
    // The length needs the last 8 bytes of a block. With 55 bytes held the marker makes 56 and one
    // block is enough; with 56 it makes 57, so this block is filled with zeros and the length goes
    // into another.
    if (nHeld > 56)
    {
        std::memset(m_Buffer + nHeld, 0, 64 - nHeld);
        CompressBlocks(m_Buffer, 1);
        nHeld = 0;
    }
    std::memset(m_Buffer + nHeld, 0, 56 - nHeld);
    // Padding was written straight to the buffer, not through Update, so m_nBits still counts only
    // the message.
    XCryptStoreBE(m_Buffer + 56, static_cast<uint32_t>(m_nBits >> 32));
    XCryptStoreBE(m_Buffer + 60, static_cast<uint32_t>(m_nBits));
    CompressBlocks(m_Buffer, 1);
    for (int i = 0; i < 8; ++i)
        XCryptStoreBE(abDigest + 4 * i, m_State[i]);
    Init();
}

void XSha256::Hash(const void* pData, size_t nCount, uint8_t abDigest[kDigestSize])
{
    Init();
    Update(pData, nCount);
    Final(abDigest);
}
