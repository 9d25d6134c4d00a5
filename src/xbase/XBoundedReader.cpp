#include "xbase/XBoundedReader.h"

#include "xbase/IXStream.h"

XBoundedStreamReader::~XBoundedStreamReader()
{
    delete[] m_pReadAhead;
}

HRESULT XBoundedStreamReader::Begin(IXStream* pStream)
{
    End();
    if (!pStream)
        return E_POINTER;
    XStreamStats stats = {};
    uint32_t nPosition = 0;
    HRESULT hr = pStream->Stat(&stats);
    if (XSUCCEEDED(hr))
        hr = pStream->Seek(0, kSeekCurrent, &nPosition);
    if (XFAILED(hr))
        return hr;
    m_pStream = pStream;
    m_nPosition = nPosition;
    m_nRemaining = nPosition <= stats.nSize ? stats.nSize - nPosition : 0;
    // A stream in memory is read in place: its whole rest is the window.
    IXMemoryMappedStream* pMapped = nullptr;
    if (m_nRemaining && XSUCCEEDED(QorQueryInterface(pStream, &pMapped)) && pMapped)
    {
        XStreamBuffer buffer = {};
        if (XSUCCEEDED(pMapped->GetBuffer(&buffer)) && buffer.pBuffer && stats.nSize <= buffer.nCapacity)
        {
            m_pWindow = static_cast<const uint8_t*>(buffer.pBuffer) + nPosition;
            m_nWindow = m_nRemaining;
        }
        pMapped->Release();
    }
    return S_OK;
}

void XBoundedStreamReader::End()
{
    // The stream has not moved (read in place) or has moved ahead of the
    // reading (read ahead): either way it goes back to where reading is.
    if (m_pStream)
        m_pStream->Seek(m_nPosition, kSeekSet, nullptr);
    m_pStream = nullptr;
    m_nRemaining = 0;
    m_pWindow = nullptr;
    m_nWindow = 0;
    m_nPosition = 0;
}

HRESULT XBoundedStreamReader::Stop(HRESULT hr)
{
    // What the stream holds past a failed read is unknown: nothing more is read.
    m_nRemaining = 0;
    m_pWindow = nullptr;
    m_nWindow = 0;
    return hr;
}

HRESULT XBoundedStreamReader::ReadFromStream(void* pBuffer, uint32_t nBytes)
{
    auto* pOut = static_cast<uint8_t*>(pBuffer);
    while (nBytes)
    {
        uint32_t nRead = 0;
        HRESULT hr = m_pStream->Read(pOut, nBytes, &nRead);
        if (XFAILED(hr))
            return Stop(hr);
        if (nRead == 0 || nRead > nBytes)
            return Stop(E_FAIL);
        pOut += nRead;
        nBytes -= nRead;
    }
    return S_OK;
}

HRESULT XBoundedStreamReader::ReadSlow(void* pBuffer, uint64_t nBytes)
{
    if (nBytes == 0)
        return S_OK;
    if (!m_pStream || !Has(nBytes))
        return E_FAIL;
    // Here the window holds less than asked, so the stream is read: the
    // window is never a stream's memory at this point (that window holds
    // all that remains). What remains came from a 32-bit size, so counts fit
    // the stream's 32-bit reads.
    auto* pOut = static_cast<uint8_t*>(pBuffer);
    uint64_t nFirst = m_nWindow;
    if (nFirst)
    {
        std::memcpy(pOut, m_pWindow, nFirst);
        Consume(nFirst);
        pOut += nFirst;
        nBytes -= nFirst;
    }
    m_pWindow = nullptr;
    if (nBytes >= kReadAheadSize)
    {
        HRESULT hr = ReadFromStream(pOut, static_cast<uint32_t>(nBytes));
        if (XFAILED(hr))
            return hr;
        m_nRemaining -= nBytes;
        m_nPosition += static_cast<uint32_t>(nBytes);
        return S_OK;
    }
    if (!m_pReadAhead)
        m_pReadAhead = new uint8_t[kReadAheadSize];
    const uint32_t nBlock = static_cast<uint32_t>(m_nRemaining < kReadAheadSize ? m_nRemaining : kReadAheadSize);
    HRESULT hr = ReadFromStream(m_pReadAhead, nBlock);
    if (XFAILED(hr))
        return hr;
    m_pWindow = m_pReadAhead;
    m_nWindow = nBlock;
    std::memcpy(pOut, m_pWindow, nBytes);
    Consume(nBytes);
    return S_OK;
}

HRESULT XBoundedStreamReader::SkipSlow(uint64_t nBytes)
{
    if (!m_pStream || !Has(nBytes))
        return E_FAIL;
    // The stream stands at the window's end: move it past the rest.
    const uint64_t nBeyond = nBytes - m_nWindow;
    HRESULT hr = m_pStream->Seek(static_cast<uint32_t>(nBeyond), kSeekCurrent, nullptr);
    if (XFAILED(hr))
        return Stop(hr);
    m_pWindow = nullptr;
    m_nWindow = 0;
    m_nRemaining -= nBytes;
    m_nPosition += static_cast<uint32_t>(nBytes);
    return S_OK;
}
