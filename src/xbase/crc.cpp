#include "xbase/crc.h"

#include "xbase/QorProcessor.h"
#include "xbase/XDebug.h"

#include <cstring>
#include <immintrin.h>

bool XCrc32::c_bInitialised = false;

namespace
{
uint32_t g_auTable[256];
// g_auSlice[k][b] is the running value's change when byte b is followed by k
// zero bytes; slice 0 is the one-byte table itself.
uint32_t g_auSlice[8][256];

// Built during static initialisation, before anything can checksum.
XCrc32 g_TableBuilder;

inline uint32_t Step(uint32_t uRunning, uint8_t b) { return (uRunning >> 8) ^ g_auTable[(uRunning ^ b) & 0xFFu]; }
} // namespace

uint32_t XCrc32::Reflect(uint32_t uValue, int nBits)
{
    if (nBits > 32)
        nBits = 32;
    uint32_t r = 0;
    for (int k = 0; k < nBits; ++k)
        if (uValue & (1u << k))
            r |= 1u << (nBits - 1 - k);
    return r;
}

void XCrc32::BuildTable()
{
    // Each entry is computed the non-reflected way on the reflected index and
    // reflected back; the result equals the usual table built from 0xEDB88320.
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t w = Reflect(i, 8) << 24;
        for (int bit = 0; bit < 8; ++bit)
            w = (w << 1) ^ ((w & 0x80000000u) ? 0x04C11DB7u : 0u);
        g_auTable[i] = Reflect(w, 32);
    }
    for (uint32_t i = 0; i < 256; ++i)
    {
        g_auSlice[0][i] = g_auTable[i];
        for (int k = 1; k < 8; ++k)
            g_auSlice[k][i] = (g_auSlice[k - 1][i] >> 8) ^ g_auTable[g_auSlice[k - 1][i] & 0xFFu];
    }
    c_bInitialised = true;
}

XCrc32::XCrc32() : m_pData(nullptr), m_nLength(0)
{
    if (!c_bInitialised)
        BuildTable();
}

uint32_t QorCrc32UpdateBytewise(uint32_t uRunning, const void* pData, uint32_t nCount)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    for (uint32_t i = 0; i < nCount; ++i)
        uRunning = Step(uRunning, p[i]);
    return uRunning;
}

namespace
{
// Eight bytes a step: the running value is folded into the first four, and
// each byte's contribution comes from the table that carries it past the
// bytes after it.
uint32_t UpdateSliced(uint32_t uRunning, const uint8_t* p, uint32_t nCount)
{
    while (nCount >= 8)
    {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= uRunning; // the bytes are little-endian on every target we build for
        uRunning = g_auSlice[7][lo & 0xFFu] ^ g_auSlice[6][(lo >> 8) & 0xFFu] ^ g_auSlice[5][(lo >> 16) & 0xFFu] ^
                   g_auSlice[4][lo >> 24] ^ g_auSlice[3][hi & 0xFFu] ^ g_auSlice[2][(hi >> 8) & 0xFFu] ^
                   g_auSlice[1][(hi >> 16) & 0xFFu] ^ g_auSlice[0][hi >> 24];
        p += 8;
        nCount -= 8;
    }
    for (uint32_t i = 0; i < nCount; ++i)
        uRunning = Step(uRunning, p[i]);
    return uRunning;
}

// Folding with carry-less multiplies over the bit-reflected polynomial: four
// 128-bit lanes advance 64 bytes a step (each multiplied by x^(512+64) and
// x^512 modulo P), fold into one lane (x^(128+64), x^128), shrink to 64 and
// then 32 bits, and a Barrett reduction gives the remainder. The constants
// are those powers of x modulo P, bit-reflected; nCount is at least 64 and a
// multiple of 16.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Load(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x times x^(64+n) (high word) and x^n (low word) of k, plus the next lane.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

__attribute__((target("pclmul,sse4.1"))) uint32_t UpdateClmul(uint32_t uRunning, const uint8_t* p, uint32_t nCount)
{
    const __m128i k1k2 = _mm_set_epi64x(0x1C6E41596LL, 0x154442BD4LL);
    const __m128i k3k4 = _mm_set_epi64x(0x0CCAA009ELL, 0x1751997D0LL);
    const __m128i k5 = _mm_set_epi64x(0, 0x163CD6124LL);
    const __m128i polyMu = _mm_set_epi64x(0x1F7011641LL, 0x1DB710641LL);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(uRunning)));
    __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
    p += 64;
    nCount -= 64;
    while (nCount >= 64)
    {
        x1 = Fold(x1, k1k2, Load(p));
        x2 = Fold(x2, k1k2, Load(p + 16));
        x3 = Fold(x3, k1k2, Load(p + 32));
        x4 = Fold(x4, k1k2, Load(p + 48));
        p += 64;
        nCount -= 64;
    }
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    while (nCount >= 16)
    {
        x1 = Fold(x1, k3k4, Load(p));
        p += 16;
        nCount -= 16;
    }
    // 128 to 64 bits, then 64 to 32.
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k3k4, 0x10), _mm_srli_si128(x1, 8));
    __m128i t = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00), t);
    // Barrett reduction: the quotient estimate by mu, times P, cancels all
    // but the remainder in the second word.
    t = x1;
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), polyMu, 0x10);
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), polyMu, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}
} // namespace

uint32_t QorCrc32Update(uint32_t uRunning, const void* pData, uint32_t nCount)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    if (nCount >= 64 && QorFastPathHas(QOR_CPUX_PCLMUL | QOR_CPUX_SSE41))
    {
        const uint32_t nBulk = nCount & ~15u;
        uRunning = UpdateClmul(uRunning, p, nBulk);
        p += nBulk;
        nCount -= nBulk;
    }
    return UpdateSliced(uRunning, p, nCount);
}

uint32_t XCrc32::Update(uint32_t nCount, const void* pData, uint32_t* puRunning)
{
    QOR_ASSERT(c_bInitialised == true);
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    uint32_t r = *puRunning;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        r = Step(r, p[i]);
        *puRunning = r;
    }
    return r;
}

HRESULT XCrc32::Compute(uint32_t* puCrc) const
{
    if (m_pData == nullptr || m_nLength == 0)
        return E_FAIL;
    uint32_t r = 0xFFFFFFFFu;
    *puCrc = r;
    if (m_nLength > 0)
    {
        // Long buffers go in 8 KB slices, the running value stored after each.
        const uint8_t* p = m_pData;
        uint32_t nLeft = static_cast<uint32_t>(m_nLength);
        while (nLeft >= 8192)
        {
            r = QorCrc32Update(r, p, 8192);
            *puCrc = r;
            p += 8192;
            nLeft -= 8192;
        }
        r = QorCrc32Update(r, p, nLeft);
    }
    *puCrc = ~r;
    return S_OK;
}
