#include "xbase/Win32Timer.h"

#include <atomic>
#include <ctime>

#include "xbase/XDebug.h"

namespace
{
constexpr int64_t kMonotonicFrequency = 1000000000; // nanoseconds

uint64_t MonotonicTicks()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// The source and its frequency are fixed before any reading, so a plain
// start flag (written once, read afterwards) is all the millisecond clock
// needs; atomics keep the first concurrent readings well-defined.
std::atomic<QorTickSource> g_pfnTicks{&MonotonicTicks};
std::atomic<int64_t> g_nFrequency{kMonotonicFrequency};
std::atomic<bool> g_bStarted{false};
std::atomic<uint64_t> g_nStartCount{0};
} // namespace

uint64_t QorGetTicks()
{
    return g_pfnTicks.load(std::memory_order_relaxed)();
}

int64_t QorGetTickFrequency()
{
    return g_nFrequency.load(std::memory_order_relaxed);
}

uint32_t QorGetMilliseconds()
{
    if (!g_bStarted.load(std::memory_order_acquire))
    {
        g_nStartCount.store(QorGetTicks(), std::memory_order_relaxed);
        g_bStarted.store(true, std::memory_order_release);
        return 0;
    }
    uint64_t nElapsed = QorGetTicks() - g_nStartCount.load(std::memory_order_relaxed);
    uint64_t nFrequency = static_cast<uint64_t>(QorGetTickFrequency());
    return static_cast<uint32_t>((nElapsed * 1000u) / nFrequency);
}

uint32_t QorTicksToMicroseconds(uint64_t nTime)
{
    // The frequency does not depend on the millisecond clock having started,
    // so conversions are valid from the first tick reading on.
    // The product is formed in 128 bits so that a long interval at a fine
    // tick rate still converts exactly; a product past 64 bits is reported
    // as the 64-bit overflow it would have been.
    unsigned __int128 n = static_cast<unsigned __int128>(nTime) * 1000000u;
    QOR_CHECK((n >> 64) == 0, "n >= nTime");
    unsigned __int128 nResult = n / static_cast<uint64_t>(QorGetTickFrequency());
    QOR_CHECK(nResult <= 0xFFFFFFFFu, "n <= 0xFFFFFFFF");
    return static_cast<uint32_t>(nResult);
}

void QorSetTickSource(QorTickSource pfnTicks, int64_t nFrequency)
{
    if (!pfnTicks || nFrequency <= 0)
    {
        pfnTicks = &MonotonicTicks;
        nFrequency = kMonotonicFrequency;
    }
    g_pfnTicks.store(pfnTicks);
    g_nFrequency.store(nFrequency);
    g_bStarted.store(false);
}
