/*
 * Serves the records of one sequential file as if each were a file of its own. NextRecord reads a
 * header and sets the window of the current record, and Read then hands out bytes up to the
 * window's end. All three positions are absolute offsets in the look-ahead file, so they must stay
 * in step with where the inner stream really stands. NextRecord has to be called before the first
 * Read, which otherwise finds an empty window.
 */
#include "xbase/XLafStream.h"

#include "xbase/XDebug.h"

XLafStream::XLafStream(IXStream* pInner) : m_pInner(pInner)
{
    QOR_ASSERT(pInner != 0);
    if (m_pInner)
        m_pInner->AddRef();
}

XLafStream::~XLafStream()
{
    if (m_pInner)
        m_pInner->Release();
}

HRESULT XLafStream::NextRecord()
{
    if (m_bBroken || !m_pInner)
        return E_FAIL;
    if (!QOR_CHECK(m_nCurr == m_nHead, "m_nCurr == m_nHead"))
    {
        // The inner stream still stands inside the record: read the rest
        // away so that the next header is read from its place.
        uint8_t aScratch[4096];
        while (m_nCurr < m_nHead)
        {
            const uint32_t nLeft = m_nHead - m_nCurr;
            const uint32_t nChunk = nLeft < sizeof(aScratch) ? nLeft : static_cast<uint32_t>(sizeof(aScratch));
            uint32_t nRead = 0;
            // A read that succeeds with 0 bytes must also end the loop, or it would never finish.
            // The header read below then decides whether the stream is still usable.
            if (XFAILED(m_pInner->Read(aScratch, nChunk, &nRead)) || nRead == 0)
                break;
            m_nCurr += nRead;
        }
        m_nCurr = m_nHead;
    }
    uint8_t aHeader[4] = {};
    uint32_t nRead = 0;
    HRESULT hResult = m_pInner->Read(aHeader, sizeof(aHeader), &nRead);
    // A short header counts as a failure, and so does reaching the end of the file between two
    // records.
    if (XSUCCEEDED(hResult) && nRead != sizeof(aHeader))
        hResult = XE_STREAM_END;
    if (!QOR_CHECK(XSUCCEEDED(hResult), "XSUCCEEDED(hResult)"))
    {
        // The window is already used up here, so later reads return 0 bytes with S_OK while
        // NextRecord keeps failing.
        m_bBroken = true;
        return E_FAIL;
    }
    const uint32_t nEnd = static_cast<uint32_t>(aHeader[0]) | (static_cast<uint32_t>(aHeader[1]) << 8) |
                          (static_cast<uint32_t>(aHeader[2]) << 16) | (static_cast<uint32_t>(aHeader[3]) << 24);
    // The data starts after the header; an end before that (or a start past
    // the 32-bit range) would make the record's size wrap.
    if (!QOR_CHECK(m_nHead <= 0xFFFFFFFFu - 4 && nEnd >= m_nHead + 4, "m_nHead <= nEnd"))
    {
        m_bBroken = true;
        return E_FAIL;
    }
    // A first record of 10 bytes has the header value 14: its data runs from 4 to 14, and the next
    // header is read at 14. An end equal to the start is a valid empty record.
    m_nTail = m_nCurr = m_nHead + 4;
    m_nHead = nEnd;
    return S_OK;
}

HRESULT XLafStream::Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead)
{
    const uint32_t nLeft = m_nCurr < m_nHead ? m_nHead - m_nCurr : 0;
    if (nCount > nLeft)
        nCount = nLeft;
    if (nCount == 0 || !m_pInner)
    {
        QorStoreCount(pnRead, 0);
        return S_OK;
    }
    m_nCurr += nCount;
    return m_pInner->Read(pBuffer, nCount, pnRead);
}

HRESULT XLafStream::Write(const void*, uint32_t, uint32_t*)
{
    QOR_CHECK(false, "false");
    return E_NOTIMPL;
}

HRESULT XLafStream::Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition)
{
    QorStoreCount(pnOldPosition, m_nCurr - m_nTail);
    const uint32_t nPosition = nOffset;
    const uint32_t nMode = nOrigin;
    // A mismatch is only reported: the call still succeeds and reading goes on from the old place.
    QOR_CHECK((nMode != kSeekSet) || (m_nCurr == m_nTail + nPosition),
              "(nMode != kSeekSet) || (m_nCurr == m_nTail + nPosition)");
    // An offset from the end counts backwards here, so 0 names the record's end.
    QOR_CHECK((nMode != kSeekEnd) || (m_nCurr == m_nHead - nPosition),
              "(nMode != kSeekEnd) || (m_nCurr == m_nHead - nPosition)");
    QOR_CHECK((nMode != kSeekCurrent) || (nPosition == 0), "(nMode != kSeekCurrent) || (nPosition == 0)");
    return S_OK;
}

HRESULT XLafStream::SetSize(uint32_t)
{
    QOR_CHECK(false, "false");
    return E_NOTIMPL;
}

HRESULT XLafStream::Stat(XStreamStats* pStats)
{
    if (!pStats)
        return E_POINTER;
    QorFillStreamStats(pStats, m_nHead - m_nTail, nullptr);
    return S_OK;
}
