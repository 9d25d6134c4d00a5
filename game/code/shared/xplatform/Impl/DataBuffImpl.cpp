/*
 * Copies page bytes to or from the cursor. A count that fits the current part is copied and the
 * cursor advanced here; a larger one goes to MoveAcross, with the pointer of the unused direction
 * null.
 */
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

bool DataBuffImpl::Write(const void* pBytes, uint32_t uCount)
{
    if (uCount <= static_cast<size_t>(m_pRunStop - m_pRun))
    {
        CopyBytes(m_pRun, pBytes, uCount);
        m_pRun += uCount;
        return true;
    }
    return MoveAcross(nullptr, static_cast<const uint8_t*>(pBytes), uCount);
}

bool DataBuffImpl::Read(void* pBytes, uint32_t uCount)
{
    // Outside bytes: the bounded reader checks the count against what the
    // parts hold before anything is copied.
    uint32_t uLeft = 0;
    // The reader gets only a length: with 10 bytes left, a count of 11 fails before the cursor
    // moves.
    GetReadLeft(&uLeft);
    XBoundedReader bounds(nullptr, uLeft);
    if (!bounds.Skip(uCount))
        return false;
    if (uCount <= static_cast<size_t>(m_pRunStop - m_pRun))
    {
        CopyBytes(pBytes, m_pRun, uCount);
        m_pRun += uCount;
        return true;
    }
    return MoveAcross(static_cast<uint8_t*>(pBytes), nullptr, uCount);
}
} // namespace XPlatform
