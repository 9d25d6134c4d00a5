#include "xbase/XEntropyPool.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sys/random.h>

#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xbase/XTigerHash.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

XEntropyPool g_EntropyPool;

namespace
{
// Stirs come from whatever thread opens a file; draws come from the
// thread that makes keys (the platform's worker among them). Each public
// operation holds the lock for its whole work; the helpers below run
// under it.
std::mutex g_PoolLock;

void AddBit(unsigned nBit)
{
    XEntropyPool& p = g_EntropyPool;
    p.m_nAccumulator = static_cast<uint8_t>((p.m_nAccumulator << 1) | nBit);
    if (++p.m_nBitCount == 8)
    {
        p.m_Pool[p.m_nWriteIndex] ^= p.m_nAccumulator;
        p.m_nWriteIndex = (p.m_nWriteIndex + 1) % kEntropyPoolSize;
        ++p.m_nMixedCount;
        p.m_nBitCount = 0;
    }
}

// A pair 01 or 10 yields its lower bit; 00 and 11 carry no unbiased
// information and are dropped.
void AddPair(unsigned nPair)
{
    nPair &= 3;
    if (nPair == 1 || nPair == 2)
        AddBit(nPair & 1);
}

void MixByte(uint8_t nByte)
{
    for (int shift = 0; shift < 8; shift += 2)
        AddPair(nByte >> shift);
}

void MixSample(const void* pSample)
{
    const uint8_t* p = static_cast<const uint8_t*>(pSample);
    for (int i = 0; i < 4; ++i)
        MixByte(p[i]);
}

void MixWord(uint32_t nValue)
{
    MixSample(&nValue);
}


uint32_t CycleCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return static_cast<uint32_t>(__rdtsc());
#else
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<uint32_t>(ts.tv_nsec);
#endif
}
void Stir()
{
    MixWord(CycleCounter());
    MixWord(static_cast<uint32_t>(clock()));
    MixWord(static_cast<uint32_t>(QorGetTicks()));
}

// XORs bytes of the kernel's random source into the pool, so that draws do
// not rest on timer noise alone (session keys come from them).
void MixSystemRandom()
{
    uint8_t buf[kEntropyDrawSize];
    size_t nGot = 0;
    while (nGot < sizeof(buf))
    {
        ssize_t n = getrandom(buf + nGot, sizeof(buf) - nGot, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            QOR_ASSERT(false && "getrandom failed");
            break;
        }
        nGot += static_cast<size_t>(n);
    }
    for (size_t i = 0; i < nGot; ++i)
        g_EntropyPool.m_Pool[(g_EntropyPool.m_nWriteIndex + i) % kEntropyPoolSize] ^= buf[i];
    std::memset(buf, 0, sizeof(buf));
}
} // namespace

void QorEntropyMix(const void* pSample)
{
    std::lock_guard<std::mutex> lock(g_PoolLock);
    MixSample(pSample);
}

void QorEntropyAddSample(uint32_t nValue)
{
    std::lock_guard<std::mutex> lock(g_PoolLock);
    AddPair(nValue);
}

void QorEntropyStir()
{
    std::lock_guard<std::mutex> lock(g_PoolLock);
    Stir();
}

HRESULT QorEntropyFill(void* pDest)
{
    QOR_ASSERT(pDest != nullptr);
    if (!pDest)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(g_PoolLock);
    XEntropyPool& p = g_EntropyPool;
    p.m_nMixedCount = p.m_nMixedCount >= kEntropyDrawSize ? p.m_nMixedCount - kEntropyDrawSize : 0;
    Stir();
    MixSystemRandom();

    // Rehash the whole pool 171 times, each digest folded in at the next
    // 24-byte offset; the last offset (4080) has room for 16 bytes only.
    for (uint32_t nOffset = 0; nOffset < kEntropyPoolSize; nOffset += kTigerDigestSize)
    {
        XTigerHash h;
        h.Init();
        h.Update(p.m_Pool, kEntropyPoolSize);
        const uint8_t* pDigest = h.Finish();
        uint32_t nUse = kEntropyPoolSize - nOffset < kTigerDigestSize ? kEntropyPoolSize - nOffset
                                                                        : static_cast<uint32_t>(kTigerDigestSize);
        for (uint32_t i = 0; i < nUse; ++i)
            p.m_Pool[nOffset + i] ^= pDigest[i];
    }
    std::memcpy(pDest, p.m_Pool, kEntropyDrawSize);
    return S_OK;
}

uint32_t QorEntropyCount()
{
    std::lock_guard<std::mutex> lock(g_PoolLock);
    return g_EntropyPool.m_nMixedCount;
}
