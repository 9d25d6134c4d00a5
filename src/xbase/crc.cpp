#include "xbase/crc.h"

#include "xbase/XDebug.h"

bool XCrc32::c_bInitialised = false;

namespace
{
uint32_t g_auTable[256];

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
    c_bInitialised = true;
}

XCrc32::XCrc32() : m_pData(nullptr), m_nLength(0)
{
    if (!c_bInitialised)
        BuildTable();
}

uint32_t QorCrc32Update(uint32_t uRunning, const void* pData, uint32_t nCount)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    for (uint32_t i = 0; i < nCount; ++i)
        uRunning = Step(uRunning, p[i]);
    return uRunning;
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
