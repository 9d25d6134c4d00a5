/*
 * Serves a string object as a stream: reads copy out of it, writes cut and extend it, and both
 * move one shared position. Each stream method asks CheckTarget before it touches the string, and
 * fails with E_FAIL when there is none. The position can lie past the end, because SetSize
 * shortens the string without moving it; Read and Write both allow for that.
 */
#include "xbase/XStringStream.h"

#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"

bool XStringStream::CheckTarget() const
{
    QOR_ASSERT(((m_pTargetString) != 0) && QorIsValidAddress((m_pTargetString), sizeof(XString), false));
    return m_pTargetString != nullptr;
}

HRESULT XStringStream::Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead)
{
    QorStoreCount(pnRead, 0);
    if (!CheckTarget())
        return E_FAIL;
    uint32_t nLength = m_pTargetString->GetLength();
    // Compare before subtracting, since both numbers are unsigned: position 5 in a string of 3
    // would wrap to a huge count. At or past the end n is 0 and the read succeeds without copying.
    uint32_t n = m_nPosition < nLength ? nLength - m_nPosition : 0;
    if (n > nCount)
        n = nCount;
    if (n)
        QorMemcpy(pBuffer, static_cast<const char*>(*m_pTargetString) + m_nPosition, n);
    m_nPosition += n;
    QorStoreCount(pnRead, n);
    return S_OK;
}

HRESULT XStringStream::Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten)
{
    QorStoreCount(pnWritten, 0);
    if (!CheckTarget())
        return E_FAIL;
    uint32_t nLength = m_pTargetString->GetLength();
    if (m_nPosition < nLength)
        m_pTargetString->Truncate(m_nPosition);
    else if (m_nPosition > nLength)
    {
        // The string was cut below the position: fill the gap with spaces
        // so the text stays one run of characters without embedded NULs.
        XString strGap;
        for (uint32_t i = nLength; i < m_nPosition; ++i)
            strGap += ' ';
        m_pTargetString->Append(strGap, strGap.GetLength());
    }
    m_pTargetString->Append(static_cast<const char*>(pBuffer), nCount);
    m_nPosition += nCount;
    QorStoreCount(pnWritten, nCount);
    return S_OK;
}

HRESULT XStringStream::Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition)
{
    QorStoreCount(pnOldPosition, m_nPosition);
    if (!CheckTarget())
        return E_FAIL;
    uint32_t nLength = m_pTargetString->GetLength();
    uint32_t nTarget;
    switch (nOrigin)
    {
    case kSeekSet: nTarget = nOffset; break;
    // Unsigned addition wraps, so a step back is passed as a two's complement number: position 5
    // plus 0xFFFFFFFF gives 4.
    case kSeekCurrent: nTarget = m_nPosition + nOffset; break;
    case kSeekEnd: nTarget = nLength + nOffset; break;
    default:
        QOR_CHECK(false, "Internal error");
        nTarget = m_nPosition;
        break;
    }
    if (nTarget > nLength)
        return XE_STREAM_BAD_SEEK;
    m_nPosition = nTarget;
    return S_OK;
}

HRESULT XStringStream::SetSize(uint32_t nSize)
{
    if (!CheckTarget())
        return E_FAIL;
    // The position stays where it was, so a later Write first fills the gap up to it.
    if (nSize < m_pTargetString->GetLength())
        m_pTargetString->Truncate(nSize);
    return S_OK;
}

HRESULT XStringStream::Stat(XStreamStats* pStats)
{
    if (!CheckTarget() || !pStats)
        return E_FAIL;
    QorFillStreamStats(pStats, m_pTargetString->GetLength(), "XStringStream");
    return S_OK;
}
