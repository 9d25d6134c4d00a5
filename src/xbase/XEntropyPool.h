// The process-wide entropy pool that the cipher random source draws from.
//
// Timer readings taken at unpredictable moments (file opens and closes, zip
// entry opens, the audio start) are mixed in, keeping only the bits that
// survive a von Neumann debiasing step. A draw also mixes in the operating
// system's random source and rehashes the whole pool before output.
//
// Process-wide state behind one lock: any thread may stir or draw.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

constexpr uint32_t kEntropyPoolSize = 4096;
constexpr uint32_t kEntropyDrawSize = 32;

struct XEntropyPool
{
    uint8_t m_Pool[kEntropyPoolSize];
    uint32_t m_nWriteIndex;  // pool byte the next finished byte is XORed into
    uint8_t m_nAccumulator;  // debiased bits, newest in bit 0
    uint8_t m_nBitCount;     // bits collected since the last finished byte (0..7)
    uint32_t m_nMixedCount;  // finished bytes since the last draw, less 32 per draw
};

extern XEntropyPool g_EntropyPool;

// Mixes the 4 bytes at pSample, in memory order.
void QorEntropyMix(const void* pSample);
// Mixes the low 2 bits of the value as one bit pair.
void QorEntropyAddSample(uint32_t nValue);
// Mixes three timer readings: the processor's cycle counter, the C clock()
// and the tick counter.
void QorEntropyStir();
// Writes 32 bytes of pool output to pDest; S_OK (E_POINTER for null).
HRESULT QorEntropyFill(void* pDest);
// Finished bytes mixed in since the last draw.
uint32_t QorEntropyCount();
