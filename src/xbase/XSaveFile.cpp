/*
 * Keeps one stream per save and closes it by one of two paths: Commit finishes the bytes and then
 * releases the stream, Abandon only releases it. Open and the destructor both go through Abandon,
 * so a save left open is dropped, not finished. A null stream pointer means that no save is open.
 */
#include "xbase/XSaveFile.h"

#include "xbase/IXStream.h"
#include "xbase/QorObject.h"
#include "xbase/Win32Storage.h"

XSaveFile::~XSaveFile()
{
    Abandon();
}

HRESULT XSaveFile::Open(const char* pszPath, IXStorage* pStorage, bool bResolveRoots)
{
    Abandon();
    if (!pszPath)
        return E_INVALIDARG;
    if (!pStorage)
        pStorage = QorGetDefaultStorage();
    if (!pStorage)
        return E_FAIL;
    const uint32_t nMode = kStreamOpenWrite | kStreamOpenCreate | kStreamOpenSave;
    IXStream* pStream = nullptr;
    HRESULT hr = bResolveRoots ? pStorage->OpenStream(pszPath, nMode, &pStream)
                               : pStorage->CreateStream(pszPath, nMode, &pStream);
    // Success without a stream counts as failure, so S_OK means that GetStream is non-null.
    if (XFAILED(hr) || !pStream)
        return XFAILED(hr) ? hr : E_FAIL;
    m_pStream = pStream;
    return S_OK;
}

HRESULT XSaveFile::Commit()
{
    if (!m_pStream)
        return E_FAIL;
    HRESULT hr = S_OK;
    if (XFileSystemStream* pFile = dynamic_cast<XFileSystemStream*>(m_pStream))
    {
        hr = pFile->CommitSave();
    }
    else
    {
        // A stream without the extended interface has nothing to flush here, so hr stays S_OK.
        IXExtendedStream* pExtended = nullptr;
        if (XSUCCEEDED(QorQueryInterface(m_pStream, &pExtended)) && pExtended)
        {
            hr = pExtended->Flush();
            pExtended->Release();
        }
    }
    IXStream* pStream = m_pStream;
    m_pStream = nullptr;
    pStream->Release();
    return XFAILED(hr) ? E_FAIL : S_OK;
}

void XSaveFile::Abandon()
{
    // The file stream removes an uncommitted temporary file when it closes.
    if (m_pStream)
        m_pStream->Release();
    m_pStream = nullptr;
}
