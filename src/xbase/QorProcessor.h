// Process-wide processor services of the base unit: the processor feature
// flags, the floating-point divide-by-zero trap switch and the activity gate
// through which per-frame work is stopped and its end awaited.
#pragma once

#include "xbase/XTypes.h"

#include <cstdint>

// Feature bits of g_QorCpuFlags (CPUID leaf 1, register EDX).
constexpr uint32_t QOR_CPU_SSE = 1u << 0;   // EDX bit 25
constexpr uint32_t QOR_CPU_SSE2 = 1u << 1;  // EDX bit 26
constexpr uint32_t QOR_CPU_EDX31 = 1u << 2; // EDX bit 31
constexpr uint32_t QOR_CPU_EDX30 = 1u << 3; // EDX bit 30

// 0 until QorCpuIdInit has run.
extern uint32_t g_QorCpuFlags;

// Instruction-set extensions that the checksum and cipher fast paths use,
// kept in a word of their own so that g_QorCpuFlags reads as before.
constexpr uint32_t QOR_CPUX_SSE41 = 1u << 0;  // leaf 1 ECX bit 19
constexpr uint32_t QOR_CPUX_PCLMUL = 1u << 1; // leaf 1 ECX bit 1
constexpr uint32_t QOR_CPUX_AES = 1u << 2;    // leaf 1 ECX bit 25
constexpr uint32_t QOR_CPUX_SHA = 1u << 3;    // leaf 7 EBX bit 29

// The extensions the processor has, filled by QorCpuIdInit (or on first use
// when code runs before the base unit has started).
uint32_t QorGetCpuExtensions();
// The extensions a fast path may use now: those the processor has, or none
// while fast paths are switched off. Every fast path gives the same result
// as its portable code; the switch lets tests check the portable code on any
// machine.
uint32_t QorGetFastPathFeatures();
void QorSetFastPathsEnabled(bool bEnabled);
// Inline: the draw and state-cache paths ask several times per shape. Read
// and written only through the atomic built-ins.
extern bool g_bQorFastPaths;
inline bool QorGetFastPathsEnabled()
{
    return __atomic_load_n(&g_bQorFastPaths, __ATOMIC_RELAXED);
}
// True when every extension in uMask is usable by a fast path now.
inline bool QorFastPathHas(uint32_t uMask)
{
    return (QorGetFastPathFeatures() & uMask) == uMask;
}

// Start function of the "CPU_id" start-up module: reads CPUID leaf 1 and ORs
// the feature bits into g_QorCpuFlags. Returns 0. Safe to call more than once.
int QorCpuIdInit();
uint32_t QorGetCpuFlags();
// Executes CPUID leaf 1 and stores the four result registers.
void QorCpuId(uint32_t* pEax, uint32_t* pEbx, uint32_t* pEcx, uint32_t* pEdx);

// Unmasks the divide-by-zero floating-point exception (every other one stays
// masked) when bEnable is true; masks every exception when false.
void QorSetDivideByZeroTrap(bool bEnable);
bool QorGetDivideByZeroTrap();

// The activity gate: open at start, closed for good by QorGateClose.
// Enter returns E_FAIL once closed (nothing changes); otherwise it sets
// *pWord (when given) to 0, counts the activity in and returns S_OK. Each
// successful Enter is matched by one Leave.
HRESULT QorGateEnter(uint32_t* pWord);
void QorGateLeave();
void QorGateClose();
// True when the gate is closed and no activity is in progress.
bool QorGateIsIdle();
