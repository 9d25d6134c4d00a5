// CRC-32 of the published standard (reflected polynomial 0x04C11DB7, as in
// zip and Ethernet), with a raw running update that leaves the initial and
// final inversions to the caller.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

// The running update without inversions: the value after nCount bytes.
// Takes the processor's carry-less multiply where it has one, eight bytes a
// step through eight tables otherwise; the value is the one-table loop's.
uint32_t QorCrc32Update(uint32_t uRunning, const void* pData, uint32_t nCount);
// The one-table loop, a byte a step: the reference the fast paths match.
uint32_t QorCrc32UpdateBytewise(uint32_t uRunning, const void* pData, uint32_t nCount);

class XCrc32
{
public:
    XCrc32();

    // Attaches a buffer (not owned).
    void SetBuffer(const void* pData, int32_t nLength)
    {
        m_pData = static_cast<const uint8_t*>(pData);
        m_nLength = nLength;
    }

    // Standard CRC-32 of the attached buffer. E_FAIL for a null buffer or a
    // length of 0 (the out word untouched); a negative length gives 0.
    HRESULT Compute(uint32_t* puCrc) const;

    // Folds nCount bytes into *puRunning (stored after every byte) and
    // returns the final value.
    static uint32_t Update(uint32_t nCount, const void* pData, uint32_t* puRunning);

    // The low nBits bits of uValue in reverse order; 0 for nBits <= 0.
    static uint32_t Reflect(uint32_t uValue, int nBits);

    static bool c_bInitialised;

private:
    static void BuildTable();

    const uint8_t* m_pData;
    int32_t m_nLength;
};
