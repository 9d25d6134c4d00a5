#include "xplatform/Impl/DataBuffImpl.h"

#include <cstring>

#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"

namespace XPlatform
{
bool DataBuffImpl::GetReadLeft(uint32_t* puLeft) const
{
    return ReadLeft(puLeft);
}

bool DataBuffImpl::Transfer(uint8_t* pOut, const uint8_t* pIn, uint32_t uCount)
{
    // Exactly one of pOut (read) and pIn (write) is the caller's buffer.
    auto Move = [&](uint8_t* pCursor, uint32_t uOffs, uint32_t n) {
        if (pOut)
            CopyBytes(pOut + uOffs, pCursor, n);
        else
            CopyBytes(pCursor, pIn + uOffs, n);
    };
    const uint32_t uHere = static_cast<uint32_t>(m_pRunStop - m_pRun);
    if (uCount <= uHere)
    {
        Move(m_pRun, 0, uCount);
        m_pRun += uCount;
        return true;
    }
    // Nothing moves unless all of it fits.
    const uint32_t uRest = uCount - uHere;
    if (m_Part != 0 || uRest > static_cast<uint64_t>(Stop_2 - Head_2))
        return false;
    Move(m_pRun, 0, uHere);
    // Part 1 counts whole; part 2 counts from its head.
    m_Total += static_cast<uint32_t>(m_pRunStop - m_pRunBase);
    m_pRun = m_pRunBase = Head_2;
    m_pRunStop = Stop_2;
    m_LaterBytes = 0;
    m_Part = 1;
    Move(m_pRun, uHere, uRest);
    m_pRun += uRest;
    return true;
}

bool DataBuffImpl::Write(const void* pBytes, uint32_t uCount)
{
    return Transfer(nullptr, static_cast<const uint8_t*>(pBytes), uCount);
}

bool DataBuffImpl::Read(void* pBytes, uint32_t uCount)
{
    // Outside bytes: the bounded reader checks the count against what the
    // parts hold before anything is copied.
    uint32_t uLeft = 0;
    GetReadLeft(&uLeft);
    XBoundedReader bounds(nullptr, uLeft);
    if (!bounds.Skip(uCount))
        return false;
    return Transfer(static_cast<uint8_t*>(pBytes), nullptr, uCount);
}
} // namespace XPlatform
