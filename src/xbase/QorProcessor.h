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
