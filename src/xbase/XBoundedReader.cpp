#include "xbase/XBoundedReader.h"

#include "xbase/IXStream.h"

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
    m_nRemaining = nPosition <= stats.nSize ? stats.nSize - nPosition : 0;
    return S_OK;
}

HRESULT XBoundedStreamReader::Read(void* pBuffer, uint64_t nBytes)
{
    if (nBytes == 0)
        return S_OK;
    if (!m_pStream || !Has(nBytes))
        return E_FAIL;
    // What remains came from a 32-bit size, so the count fits the stream's
    // 32-bit reads.
    uint32_t nRead = 0;
    HRESULT hr = m_pStream->Read(pBuffer, static_cast<uint32_t>(nBytes), &nRead);
    if (XFAILED(hr))
        return hr;
    if (nRead != nBytes)
        return E_FAIL;
    m_nRemaining -= nBytes;
    return S_OK;
}

HRESULT XBoundedStreamReader::Skip(uint64_t nBytes)
{
    if (nBytes == 0)
        return S_OK;
    if (!m_pStream || !Has(nBytes))
        return E_FAIL;
    HRESULT hr = m_pStream->Seek(static_cast<uint32_t>(nBytes), kSeekCurrent, nullptr);
    if (XFAILED(hr))
        return hr;
    m_nRemaining -= nBytes;
    return S_OK;
}
