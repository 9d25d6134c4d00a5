/*
 * Attaching a stream reads a 16-bit mark from it, and that mark decides whether later multi-byte
 * values are reversed. All reads, the mark included, go through one virtual function that turns a
 * short read into a failure. The reader keeps its own stream reference until it is closed,
 * destroyed or given another stream.
 */
#include "xbase/StreamReader.h"

#include <cstring>

#include "xbase/IXStream.h"
#include "xbase/Win32Storage.h"
#include "xbase/XDebug.h"

StreamReader::~StreamReader()
{
    Close();
}

HRESULT StreamReader::Open(const char* pszPath)
{
    IXStream* pStream = nullptr;
    HRESULT hr = QorGetDefaultStorage()->OpenStream(pszPath, kStreamOpenRead, &pStream);
    if (XFAILED(hr))
        return hr;
    hr = Attach(pStream);
    pStream->Release();
    return XFAILED(hr) ? hr : S_OK;
}

HRESULT StreamReader::Attach(IXStream* pStream)
{
    // Adding the new reference first keeps the stream alive when the same one is attached again.
    if (pStream)
        pStream->AddRef();
    if (m_pStream)
        m_pStream->Release();
    m_pStream = pStream;

    uint16_t nMark = 0;
    HRESULT hr = ReadBytes(&nMark, sizeof(nMark));
    if (XFAILED(hr))
        return hr;
    // On a little-endian machine the bytes 00 FF read as 0xFF00 and turn reversal on; FF 00 reads
    // as 0x00FF.
    m_bSwap = nMark == 0xFF00;
    return S_OK;
}

void StreamReader::Close()
{
    if (m_pStream)
        m_pStream->Release();
    m_pStream = nullptr;
}

HRESULT StreamReader::ReadBytes(void* pDest, uint32_t n)
{
    if (!m_pStream)
        return E_FAIL;
    uint32_t nRead = 0;
    HRESULT hr = m_pStream->Read(pDest, n, &nRead);
    if (XSUCCEEDED(hr) && nRead != n)
        return E_FAIL;
    return hr;
}

HRESULT StreamReader::ReadValue(void* pDest, uint32_t Size)
{
    QOR_ASSERT((Size == 1) || (Size == 2) || (Size == 4) || (Size == 8));
    if (Size != 1 && Size != 2 && Size != 4 && Size != 8)
        return E_INVALIDARG;
    if (!m_bSwap)
        return ReadBytes(pDest, Size);
    uint8_t local[8];
    HRESULT hr = ReadBytes(local, Size);
    if (XFAILED(hr))
        return hr;
    uint8_t* p = static_cast<uint8_t*>(pDest);
    // With Size 4, the stored bytes 12 34 56 78 become 78 56 34 12.
    for (uint32_t i = 0; i < Size; ++i)
        p[i] = local[Size - 1 - i];
    return S_OK;
}
