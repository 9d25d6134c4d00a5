#include "xbase/QorProcessor.h"

#include "xbase/XUnit.h"

#include <atomic>
#include <cfenv>
#include <cpuid.h>

uint32_t g_QorCpuFlags = 0;

namespace
{
bool s_bDivideByZeroTrap = false;

// The closed flag is written once by the main thread while activities on
// other threads test it, so both words are atomics; an activity that read the
// flag just before the close still counts itself in and is waited for.
std::atomic<bool> s_bGateClosed{false};
std::atomic<int32_t> s_nGateCount{0};

// Read once by whichever comes first, the start-up module or a fast path.
std::atomic<uint32_t> s_uCpuExtensions{0};
std::atomic<bool> s_bCpuExtensionsRead{false};

uint32_t ReadCpuExtensions()
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    uint32_t uFlags = 0;
    if (__get_cpuid(1, &a, &b, &c, &d))
    {
        if (c & (1u << 19)) uFlags |= QOR_CPUX_SSE41;
        if (c & (1u << 1)) uFlags |= QOR_CPUX_PCLMUL;
        if (c & (1u << 25)) uFlags |= QOR_CPUX_AES;
    }
    if (__get_cpuid_max(0, nullptr) >= 7 && __get_cpuid_count(7, 0, &a, &b, &c, &d))
        if (b & (1u << 29)) uFlags |= QOR_CPUX_SHA;
    return uFlags;
}

void NoteCpuExtensions()
{
    s_uCpuExtensions.store(ReadCpuExtensions(), std::memory_order_relaxed);
    s_bCpuExtensionsRead.store(true, std::memory_order_release);
}
} // namespace

void QorCpuId(uint32_t* pEax, uint32_t* pEbx, uint32_t* pEcx, uint32_t* pEdx)
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    __cpuid(1, a, b, c, d);
    *pEax = a;
    *pEbx = b;
    *pEcx = c;
    *pEdx = d;
}

int QorCpuIdInit()
{
    uint32_t a, b, c, d;
    QorCpuId(&a, &b, &c, &d);
    uint32_t uFlags = 0;
    if (d & (1u << 25)) uFlags |= QOR_CPU_SSE;
    if (d & (1u << 26)) uFlags |= QOR_CPU_SSE2;
    if (d & (1u << 31)) uFlags |= QOR_CPU_EDX31;
    if (d & (1u << 30)) uFlags |= QOR_CPU_EDX30;
    g_QorCpuFlags |= uFlags;
    NoteCpuExtensions();
    return 0;
}

uint32_t QorGetCpuFlags()
{
    return g_QorCpuFlags;
}

uint32_t QorGetCpuExtensions()
{
    if (!s_bCpuExtensionsRead.load(std::memory_order_acquire))
        NoteCpuExtensions();
    return s_uCpuExtensions.load(std::memory_order_relaxed);
}

bool g_bQorFastPaths = true;

uint32_t QorGetFastPathFeatures()
{
    return QorGetFastPathsEnabled() ? QorGetCpuExtensions() : 0u;
}

void QorSetFastPathsEnabled(bool bEnabled)
{
    __atomic_store_n(&g_bQorFastPaths, bEnabled, __ATOMIC_RELAXED);
}

void QorSetDivideByZeroTrap(bool bEnable)
{
    fedisableexcept(FE_ALL_EXCEPT);
    if (bEnable)
        feenableexcept(FE_DIVBYZERO);
    s_bDivideByZeroTrap = bEnable;
}

bool QorGetDivideByZeroTrap()
{
    return s_bDivideByZeroTrap;
}

HRESULT QorGateEnter(uint32_t* pWord)
{
    if (s_bGateClosed.load())
        return E_FAIL;
    if (pWord != nullptr)
        *pWord = 0;
    s_nGateCount.fetch_add(1);
    return S_OK;
}

void QorGateLeave()
{
    s_nGateCount.fetch_sub(1);
}

void QorGateClose()
{
    s_bGateClosed.store(true);
}

bool QorGateIsIdle()
{
    return s_bGateClosed.load() && s_nGateCount.load() == 0;
}
