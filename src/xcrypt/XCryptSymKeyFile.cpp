/*
 * Wraps a stream so that data is enciphered on Write and deciphered on Read, while seeking, sizing
 * and statistics pass straight through. Open or AttachStream must supply the stream and key first;
 * without them Read and Write return E_FAIL. Close gives up only the stream, and the key object
 * stays until it is replaced or the wrapper is destroyed.
 */
#include "xcrypt/XCryptSymKeyFile.h"

#include <cstdlib>
#include <cstring>

#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"

XCryptSymKeyFile::~XCryptSymKeyFile()
{
    if (m_pStream)
        m_pStream->Release();
    if (m_pKey)
        m_pKey->Release();
}

HRESULT XCryptSymKeyFile::Open(const char* pszPath, const uint8_t* pKey)
{
    // The former stream is released first, so it is gone even when this open fails.
    Close();
    IXStorage* pStorage = QorGetDefaultStorage();
    if (!pStorage)
        return E_FAIL;
    HRESULT hr = pStorage->OpenStream(pszPath, kStreamOpenRead, &m_pStream);
    if (XFAILED(hr))
    {
        m_pStream = nullptr;
        return hr;
    }
    IXCryptSymKey* pNewKey = nullptr;
    hr = QorGetRezur()->CreateInstance(CLSID_XCryptSymKey, IID_IXCryptSymKey, reinterpret_cast<void**>(&pNewKey));
    if (XFAILED(hr) || !pNewKey)
    {
        Close();
        return E_FAIL;
    }
    // The old key goes only once its successor exists.
    if (m_pKey)
        m_pKey->Release();
    m_pKey = pNewKey;
    m_pKey->SetKey(pKey);
    return S_OK;
}

void XCryptSymKeyFile::AttachStream(IXStream* pStream, const uint8_t* pKey)
{
    Close();
    // The wrapper takes its own reference, which Close or the destructor releases; the caller
    // keeps its own.
    if (pStream)
        pStream->AddRef();
    m_pStream = pStream;
    IXCryptSymKey* pNewKey = nullptr;
    if (XSUCCEEDED(QorGetRezur()->CreateInstance(CLSID_XCryptSymKey, IID_IXCryptSymKey,
                                                 reinterpret_cast<void**>(&pNewKey))))
    {
        if (m_pKey)
            m_pKey->Release();
        m_pKey = pNewKey;
        m_pKey->SetKey(pKey);
    }
}

HRESULT XCryptSymKeyFile::Close()
{
    if (!m_pStream)
        return E_FAIL;
    m_pStream->Release();
    m_pStream = nullptr;
    return S_OK;
}

HRESULT XCryptSymKeyFile::Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead)
{
    if (!m_pStream || !m_pKey)
        return E_FAIL;
    // Read and deciphered in place: a whole archive is read in one call,
    // and a second buffer of its size would cost as much as the cipher.
    uint32_t nRead = 0;
    HRESULT hr = m_pStream->Read(pBuffer, nCount, &nRead);
    // A stream that claims more than was asked counts as having read nothing, and the whole buffer
    // is then zeroed below.
    if (nRead > nCount)
        nRead = 0;
    // The bytes past a short read are deciphered zeros, not what the
    // buffer held.
    if (nRead < nCount)
        std::memset(static_cast<uint8_t*>(pBuffer) + nRead, 0, nCount - nRead);
    // The request size is the low counter word, matching Write. Data written by one 100-byte call
    // must be read by one 100-byte call; two reads of 50 would use counter 50 instead.
    m_pKey->Decrypt(nCount, 0, pBuffer, pBuffer, nCount);
    QorStoreCount(pnRead, nRead);
    return hr;
}

HRESULT XCryptSymKeyFile::Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten)
{
    if (!m_pStream || !m_pKey)
        return E_FAIL;
    // The caller's buffer is const, so the cipher output needs its own. Asking for at least one
    // byte keeps a null result meaning out of memory, since malloc(0) may return null.
    uint8_t* pScratch = static_cast<uint8_t*>(std::malloc(nCount ? nCount : 1));
    if (!pScratch)
        return E_OUTOFMEMORY;
    m_pKey->Encrypt(nCount, 0, pBuffer, pScratch, nCount);
    HRESULT hr = m_pStream->Write(pScratch, nCount, pnWritten);
    std::free(pScratch);
    return hr;
}

HRESULT XCryptSymKeyFile::Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition)
{
    return m_pStream ? m_pStream->Seek(nOffset, nOrigin, pnOldPosition) : E_FAIL;
}

HRESULT XCryptSymKeyFile::SetSize(uint32_t nSize) { return m_pStream ? m_pStream->SetSize(nSize) : E_FAIL; }

HRESULT XCryptSymKeyFile::Stat(XStreamStats* pStats) { return m_pStream ? m_pStream->Stat(pStats) : E_FAIL; }

HRESULT XCryptSymKeyFile::Flush()
{
    if (!m_pStream)
        return E_NOTIMPL;
    IXExtendedStream* pExt = nullptr;
    if (XFAILED(QorQueryInterface(m_pStream, &pExt)) || !pExt)
        return E_NOTIMPL;
    HRESULT hr = pExt->Flush();
    pExt->Release();
    return hr;
}
