#include "xcrypt/XCryptHardware.h"

#include <immintrin.h>

#include "xbase/QorProcessor.h"
#include "xcrypt/XCryptBytes.h"

// The functions below carry their own instruction-set targets so the rest of
// the build keeps the baseline; they run only after the Usable checks.

bool XSha256HardwareUsable()
{
    return QorFastPathHas(QOR_CPUX_SHA | QOR_CPUX_SSE41);
}

// The round instruction works on the state as two registers, ABEF and CDGH;
// each takes two rounds, so a group of four message words is two steps. The
// message schedule comes from the two schedule instructions and one
// alignment: w[t] = s1(w[t-2]) + w[t-7] + s0(w[t-15]) + w[t-16].
__attribute__((target("sha,sse4.1"))) void XSha256CompressHardware(uint32_t auState[8], const uint8_t* pBlocks,
                                                                     size_t nBlocks)
{
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(auState));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(auState + 4));
    __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (; nBlocks; --nBlocks, pBlocks += 64)
    {
        const __m128i abefSaved = abef, cdghSaved = cdgh;
        __m128i w[4];
        for (int g = 0; g < 4; ++g)
            w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pBlocks + 16 * g)), byteSwap);
#pragma GCC unroll 16
        for (int g = 0; g < 16; ++g)
        {
            if (g >= 4)
            {
                __m128i t = _mm_sha256msg1_epu32(w[g & 3], w[(g + 1) & 3]);
                t = _mm_add_epi32(t, _mm_alignr_epi8(w[(g + 3) & 3], w[(g + 2) & 3], 4));
                w[g & 3] = _mm_sha256msg2_epu32(t, w[(g + 3) & 3]);
            }
            __m128i m = _mm_add_epi32(w[g & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(kXSha256Round + 4 * g)));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, m);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(m, 0x0E));
        }
        abef = _mm_add_epi32(abef, abefSaved);
        cdgh = _mm_add_epi32(cdgh, cdghSaved);
    }

    __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(auState), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(auState + 4), _mm_alignr_epi8(dchg, feba, 8));
}

bool XAes256HardwareUsable()
{
    return QorFastPathHas(QOR_CPUX_AES | QOR_CPUX_SSE41);
}

namespace
{
constexpr int kAesRounds = 14;

__attribute__((target("aes,pclmul,sse4.1"))) inline __m128i EncryptOne(const __m128i* rk, __m128i b)
{
    b = _mm_xor_si128(b, rk[0]);
    for (int r = 1; r < kAesRounds; ++r)
        b = _mm_aesenc_si128(b, rk[r]);
    return _mm_aesenclast_si128(b, rk[kAesRounds]);
}

// The counter block of a 64-bit counter: the counter little-endian in bytes
// 0 to 7, zeros after.
__attribute__((target("aes,pclmul,sse4.1"))) inline __m128i CounterBlock(uint64_t uCounter)
{
    return _mm_set_epi64x(0, static_cast<long long>(uCounter));
}
// Ciphers bytes nStart to 15 of the counter's block (fewer when nCount runs
// out) and moves the pointers and the count past them.
__attribute__((target("aes,pclmul,sse4.1"))) void CryptPartial(const __m128i* rk, uint64_t uCounter, size_t nStart,
                                                                 const uint8_t*& pSrc, uint8_t*& pDst, size_t& nCount)
{
    alignas(16) uint8_t abStream[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(abStream), EncryptOne(rk, CounterBlock(uCounter)));
    for (size_t k = nStart; k < 16 && nCount; ++k, --nCount)
        *pDst++ = static_cast<uint8_t>(*pSrc++ ^ abStream[k]);
}
} // namespace

// Eight blocks are in flight at once, enough to cover the latency of the
// round instruction; the key stream never depends on the data, and no table
// is indexed by secret values.
__attribute__((target("aes,pclmul,sse4.1"))) void XAes256CtrHardware(const uint32_t auEncKeys[60], uint64_t uCounter,
                                                                       const uint8_t* pSrc, uint8_t* pDst,
                                                                       size_t nCount)
{
    __m128i rk[kAesRounds + 1];
    for (int r = 0; r <= kAesRounds; ++r)
    {
        alignas(16) uint8_t ab[16];
        for (int j = 0; j < 4; ++j)
            XCryptStoreBE(ab + 4 * j, auEncKeys[4 * r + j]);
        rk[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(ab));
    }
    // A counter that is not a multiple of 16 starts inside its block.
    if (nCount && (uCounter % 16) != 0)
    {
        CryptPartial(rk, uCounter, static_cast<size_t>(uCounter % 16), pSrc, pDst, nCount);
        uCounter += 16;
    }

    while (nCount >= 128)
    {
        __m128i b[8];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
            b[i] = _mm_xor_si128(CounterBlock(uCounter + 16u * static_cast<uint64_t>(i)), rk[0]);
#pragma GCC unroll 13
        for (int r = 1; r < kAesRounds; ++r)
        {
            const __m128i k = rk[r];
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i)
                b[i] = _mm_aesenc_si128(b[i], k);
        }
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
        {
            b[i] = _mm_aesenclast_si128(b[i], rk[kAesRounds]);
            __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + 16 * i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + 16 * i), _mm_xor_si128(in, b[i]));
        }
        uCounter += 128;
        pSrc += 128;
        pDst += 128;
        nCount -= 128;
    }
    while (nCount >= 16)
    {
        __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst), _mm_xor_si128(in, EncryptOne(rk, CounterBlock(uCounter))));
        uCounter += 16;
        pSrc += 16;
        pDst += 16;
        nCount -= 16;
    }
    if (nCount)
        CryptPartial(rk, uCounter, 0, pSrc, pDst, nCount);
}
