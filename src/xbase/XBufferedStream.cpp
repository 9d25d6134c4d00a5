/*
 * Serves small reads from one heap buffer that mirrors an aligned stretch of an inner stream, and
 * loads object graphs through it. Read rounds the buffered position down to a window start, has
 * FillWindow fetch that window and copies out of it. Seek moves the position alone, while Write
 * and SetSize go to the inner stream and drop the window. XFile forwards its calls to a stream
 * opened from the default storage. The loaders set up a source, hand it to ReadGraph and then give
 * back their own references. An inner stream must be set before data can flow.
 */
#include "xbase/XBufferedStream.h"

#include <cstdio>
#include <cstdlib>

#include "xbase/StandardWrappers.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMemStorage.h"
#include "xbase/Rezur.h"
#include "xbase/XConfigDb.h"
#include "xbase/XDebug.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XUnit.h"

QOR_IMPLEMENT_CLASS(XBufferedStream, XBufferedStream, &CLSID_XBufferedStream, &g_XBaseUnit)

// ---------------------------------------------------------------------------
// XBufferedStream

XBufferedStream::XBufferedStream() = default;

XBufferedStream::~XBufferedStream()
{
    // Still null if no window was ever fetched, which free accepts.
    std::free(m_pBuffer);
    if (m_pOutput)
        m_pOutput->Release();
}

void XBufferedStream::SetStream(IXStream* pStream)
{
    if (m_pOutput)
        QOR_ASSERT(m_pOutput == 0);
    // The new stream is retained before the old one is released, so passing the stream already
    // held cannot drop its last reference in between.
    if (pStream)
        pStream->AddRef();
    if (m_pOutput)
        m_pOutput->Release();
    m_pOutput = pStream;
    m_nWindowBytes = 0;
}

void XBufferedStream::SetBufferSize(uint32_t nSize)
{
    // The buffer is allocated with the size current at the first fill, and FillWindow later reads
    // m_nBufferSize bytes into it, so the size must not change afterwards.
    if (m_pBuffer)
    {
        QOR_ASSERT(m_pBuffer == 0);
        return; // the window in use keeps its size
    }
    // Zero is ignored because Read takes the position modulo this size.
    if (nSize)
        m_nBufferSize = nSize;
}

// Makes the window begin at nStart, a multiple of the buffer size. A failing inner read still
// records the bytes it delivered, so Read can use them when the result is XE_STREAM_END.
HRESULT XBufferedStream::FillWindow(uint32_t nStart)
{
    if (!m_pBuffer)
    {
        m_pBuffer = static_cast<uint8_t*>(std::malloc(m_nBufferSize));
        if (!m_pBuffer)
            return E_OUTOFMEMORY;
        m_nWindowBytes = 0;
    }
    // An empty window is never reused, so a fetch that gave no bytes is tried again on the next
    // call.
    if (nStart == m_nWindowStart && m_nWindowBytes != 0)
        return S_OK;
    if (!m_pOutput)
        return E_FAIL;

    // Marked empty before the inner stream is touched, so a failing seek leaves no old bytes that
    // count as valid.
    m_nWindowBytes = 0;
    uint32_t nInner = 0;
    // A zero move from the current place reports where the inner stream stands; reading windows in
    // sequence then needs no repositioning.
    HRESULT hr = m_pOutput->Seek(0, kSeekCurrent, &nInner);
    if (XFAILED(hr))
        return hr;
    if (nInner != nStart)
    {
        hr = m_pOutput->Seek(nStart, kSeekSet, nullptr);
        if (XFAILED(hr))
            return hr;
    }
    uint32_t nRead = 0;
    hr = m_pOutput->Read(m_pBuffer, m_nBufferSize, &nRead);
    m_nWindowStart = nStart;
    // A count larger than the buffer cannot be right and is taken as no data, which keeps the copy
    // in Read within bounds.
    m_nWindowBytes = nRead <= m_nBufferSize ? nRead : 0;
    return hr;
}

// Copies window by window until the request is met or no bytes are left. With 64 KB windows over a
// 70000-byte stream, reading 10000 bytes at 60000 takes 5536 from window 0, then 4464 from window
// 65536.
HRESULT XBufferedStream::Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead)
{
    QorStoreCount(pnRead, 0);
    uint8_t* pDest = static_cast<uint8_t*>(pBuffer);
    uint32_t nDone = 0;
    while (nDone < nCount)
    {
        // Position 70000 with the default size gives 70000 - 4464 = 65536.
        uint32_t nStart = m_nPosition - m_nPosition % m_nBufferSize;
        HRESULT hr = FillWindow(nStart);
        if (XFAILED(hr) && hr != XE_STREAM_END)
        {
            QorStoreCount(pnRead, nDone);
            return hr;
        }
        // Summed in 64 bits, since a full window at 0xFFFF0000 ends at 0x100000000, which would
        // wrap to 0 in 32 bits.
        uint64_t nEnd = static_cast<uint64_t>(m_nWindowStart) + m_nWindowBytes;
        uint32_t nAvailable = m_nPosition < nEnd ? static_cast<uint32_t>(nEnd - m_nPosition) : 0;
        uint32_t n = nCount - nDone;
        if (n > nAvailable)
            n = nAvailable;
        // No byte at this position means the end of the data. The result is still S_OK, so callers
        // recognise the end by a short count.
        if (n == 0)
            break;
        QorMemcpy(pDest + nDone, m_pBuffer + (m_nPosition - m_nWindowStart), n);
        m_nPosition += n;
        nDone += n;
        QorStoreCount(pnRead, nDone);
    }
    return S_OK;
}

HRESULT XBufferedStream::Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten)
{
    QorStoreCount(pnWritten, 0);
    if (!m_pOutput)
        return E_FAIL;
    // The window may now be stale, and the inner stream sits wherever the
    // last fill left it: put it at the buffered position first, or refuse.
    m_nWindowBytes = 0;
    HRESULT hr = m_pOutput->Seek(m_nPosition, kSeekSet, nullptr);
    if (XFAILED(hr))
        return hr;
    uint32_t nWritten = 0;
    hr = m_pOutput->Write(pBuffer, nCount, &nWritten);
    // Advances even when the write fails, so the position matches the bytes that the inner stream
    // reported as taken.
    m_nPosition += nWritten;
    QorStoreCount(pnWritten, nWritten);
    return hr;
}

HRESULT XBufferedStream::Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition)
{
    // Stored before the origin is examined, so the caller gets the old position even if the seek
    // then fails.
    QorStoreCount(pnOldPosition, m_nPosition);
    switch (nOrigin)
    {
    case kSeekSet: m_nPosition = nOffset; return S_OK;
    // Unsigned wrap-around makes backward moves work: from 10, an offset of 0xFFFFFFFC (-4) gives
    // 6.
    case kSeekCurrent: m_nPosition += nOffset; return S_OK;
    case kSeekEnd:
    {
        if (!m_pOutput)
            return E_FAIL;
        // The size is asked for on each such seek, as the inner stream may have grown or been cut.
        XStreamStats stats = {};
        HRESULT hr = m_pOutput->Stat(&stats);
        if (XFAILED(hr))
            return hr;
        m_nPosition = stats.nSize + nOffset;
        return S_OK;
    }
    default:
        QOR_CHECK(false, "Internal error");
        return E_INVALIDARG;
    }
}

HRESULT XBufferedStream::SetSize(uint32_t nSize)
{
    if (!m_pOutput)
        return E_FAIL;
    m_nWindowBytes = 0; // a cut or grown inner stream invalidates the window
    return m_pOutput->SetSize(nSize);
}

HRESULT XBufferedStream::Stat(XStreamStats* pStats)
{
    return m_pOutput ? m_pOutput->Stat(pStats) : E_FAIL;
}

// ---------------------------------------------------------------------------
// XFile

XFile::~XFile()
{
    if (m_pStream)
        m_pStream->Release();
}

HRESULT XFile::Open(const char* pszPath, uint32_t nMode)
{
    if (m_pStream)
    {
        m_pStream->Release();
        // Cleared at once, so the released pointer is not left behind if the open fails.
        m_pStream = nullptr;
    }
    return QorGetDefaultStorage()->OpenStream(pszPath, nMode, &m_pStream);
}

HRESULT XFile::Close()
{
    if (!m_pStream)
        return E_FAIL;
    m_pStream->Release();
    m_pStream = nullptr;
    return S_OK;
}

HRESULT XFile::Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead)
{
    if (!m_pStream)
    {
        QorStoreCount(pnRead, 0);
        return E_FAIL;
    }
    return m_pStream->Read(pBuffer, nCount, pnRead);
}

HRESULT XFile::Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten)
{
    if (!m_pStream)
    {
        QorStoreCount(pnWritten, 0);
        return E_FAIL;
    }
    return m_pStream->Write(pBuffer, nCount, pnWritten);
}

HRESULT XFile::Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition)
{
    if (!m_pStream)
    {
        QorStoreCount(pnOldPosition, 0);
        return E_FAIL;
    }
    return m_pStream->Seek(nOffset, nOrigin, pnOldPosition);
}

HRESULT XFile::SetSize(uint32_t nSize)
{
    return m_pStream ? m_pStream->SetSize(nSize) : E_FAIL;
}

HRESULT XFile::Stat(XStreamStats* pStats)
{
    return m_pStream ? m_pStream->Stat(pStats) : E_FAIL;
}

HRESULT XFile::Flush()
{
    if (!m_pStream)
        return E_NOTIMPL;
    // A successful query hands over a reference of its own, which is given back after the flush.
    IXExtendedStream* pExtended = nullptr;
    if (XFAILED(m_pStream->QueryInterface(IID_IXExtendedStream, reinterpret_cast<void**>(&pExtended))) || !pExtended)
        return E_NOTIMPL;
    HRESULT hr = pExtended->Flush();
    pExtended->Release();
    return hr;
}

// ---------------------------------------------------------------------------
// Object-file loading

IXObjectInputStream* QorCreateObjectReader()
{
    IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_XBinaryObjectIn);
    if (!pUnk)
        return nullptr;
    IXObjectInputStream* pReader = nullptr;
    if (XFAILED(pUnk->QueryInterface(IID_IXObjectInputStream, reinterpret_cast<void**>(&pReader))))
    {
        // Not a reader: the object has no holder, so take it and let it go.
        pUnk->AddRef();
        pUnk->Release();
        return nullptr;
    }
    return pReader;
}

void QorReportMissingFile(const char* pszPath)
{
}

namespace
{
XBufferedStream* CreateBufferedStream()
{
    IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_XBufferedStream);
    if (!pUnk)
        return nullptr;
    XBufferedStream* pStream = static_cast<XBufferedStream*>(static_cast<IXStream*>(pUnk));
    // The new instance has no holder yet; this reference belongs to the caller.
    pStream->AddRef();
    return pStream;
}

// Reads the object graph from the stream with a new reader; the reader and
// the stream are released before returning.
HRESULT ReadGraph(IXStream* pInput, IXSerializable** ppRoot, XObjectProgressCallback pfnProgress)
{
    IXObjectInputStream* pReader = QorCreateObjectReader();
    if (!pReader)
        return E_FAIL;
    HRESULT hr = pReader->SetStream(pInput);
    if (XSUCCEEDED(hr))
    {
        pReader->SetProgressCallback(pfnProgress);
        hr = pReader->ReadObject(ppRoot, nullptr);
    }
    // Only the reader goes here; the caller still has to release its own reference to pInput.
    pReader->Release();
    return hr;
}
} // namespace

HRESULT QorLoadObjectFile(const char* pszPath, IXSerializable** ppRoot, XObjectProgressCallback pfnProgress)
{
    XFile* pFile = new XFile;
    pFile->AddRef();
    HRESULT hr = pFile->Open(pszPath, kStreamOpenRead);
    if (XFAILED(hr))
    {
        if (g_nQuietMissingFiles == 0)
            QorReportMissingFile(pszPath);
        pFile->Release();
        return hr;
    }

    // A missing key leaves -1, which counts as buffering on; only an explicit 0 turns it off.
    int32_t nBuffering = -1;
    XConfigDb::GetInt("QOR.FileBuffering", &nBuffering);
    // Borrowed, not retained: pFile has to stay alive while pInput is in use.
    IXStream* pInput = pFile->GetStream();
    XBufferedStream* pBuffered = nullptr;
    if (nBuffering != 0)
    {
        pBuffered = CreateBufferedStream();
        if (!pBuffered)
        {
            pFile->Release();
            return E_FAIL;
        }
        // The buffered stream takes its own reference to the inner one, so the final releases of
        // pBuffered and pFile do not depend on their order.
        pBuffered->SetStream(pInput);
        pInput = pBuffered;
    }
    hr = ReadGraph(pInput, ppRoot, pfnProgress);
    if (XFAILED(hr))
    {
        QorReportMissingFile(pszPath);
        // The file is there but its archive does not read: damaged, which
        // the file-event handler weighs as it weighs a missing file.
        if (g_nQuietMissingFiles == 0)
        {
            char szReason[96];
            std::snprintf(szReason, sizeof(szReason), "it is not an object archive this program reads (0x%08x)",
                          static_cast<unsigned>(hr));
            QorReportUnreadableFile(pszPath, szReason);
        }
    }
    if (pBuffered)
        pBuffered->Release();
    pFile->Release();
    return hr;
}

HRESULT QorLoadObjectMemory(const void* pData, uint32_t nSize, IXSerializable** ppRoot)
{
    // Created first, so a failure here leaves nothing else to release.
    XBufferedStream* pBuffered = CreateBufferedStream();
    if (!pBuffered)
        return E_FAIL;
    XMemoryStream* pImage = XMemoryStream::CreateInstance(false);
    pImage->AddRef();
    HRESULT hr = pImage->SetData(pData, nSize);
    if (XSUCCEEDED(hr))
    {
        // From here the image has two holders, this function and the buffered stream, and both let
        // go below.
        pBuffered->SetStream(pImage);
        hr = ReadGraph(pBuffered, ppRoot, nullptr);
    }
    if (XFAILED(hr))
        QorReportMissingFile(nullptr);
    pImage->Release();
    pBuffered->Release();
    return hr;
}
