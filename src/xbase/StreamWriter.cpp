/*
 * Writes a byte-order mark on attaching and then values in that order, reversing them in a local
 * copy so that the caller's data stays unchanged. All writes pass through one virtual function,
 * which remembers a failure until the next attach. Closing uses that record to commit or abandon a
 * file opened by path; a stream the caller attached is only released.
 */
#include "xbase/StreamWriter.h"

#include "xbase/IXStream.h"
#include "xbase/Win32Storage.h"
#include "xbase/XDebug.h"

StreamWriter::~StreamWriter()
{
    Close();
}

HRESULT StreamWriter::Open(const char* pszPath, bool bReversed)
{
    Close();
    HRESULT hr = m_Save.Open(pszPath);
    if (XFAILED(hr))
        return hr;
    hr = Attach(bReversed, m_Save.GetStream());
    return XFAILED(hr) ? hr : S_OK;
}

HRESULT StreamWriter::Attach(bool bReversed, IXStream* pStream)
{
    // Taken before the old reference goes, in case both are the same stream.
    if (pStream)
        pStream->AddRef();
    if (m_pStream)
        m_pStream->Release();
    m_pStream = pStream;
    m_bSwap = bReversed;
    // Must precede WriteMark, which can set the flag again.
    m_bWriteFailed = false;
    HRESULT hr = WriteMark();
    return XFAILED(hr) ? hr : S_OK;
}

HRESULT StreamWriter::WriteMark()
{
    uint16_t nMark = m_bSwap ? 0xFF00 : 0x00FF;
    return WriteBytes(&nMark, sizeof(nMark));
}

HRESULT StreamWriter::Close()
{
    if (m_pStream)
        m_pStream->Release();
    m_pStream = nullptr;
    // A stream that came through Attach alone has no save file behind it, so there is nothing to
    // commit.
    if (!m_Save.GetStream())
        return S_OK;
    if (m_bWriteFailed)
    {
        m_Save.Abandon();
        return E_FAIL;
    }
    return m_Save.Commit();
}

HRESULT StreamWriter::WriteBytes(const void* pSource, uint32_t n)
{
    if (!m_pStream)
        return E_FAIL;
    HRESULT hr = m_pStream->Write(pSource, n, nullptr);
    if (XFAILED(hr))
        m_bWriteFailed = true;
    return hr;
}

HRESULT StreamWriter::WriteValue(const void* pSource, uint32_t Size)
{
    QOR_ASSERT((Size == 1) || (Size == 2) || (Size == 4) || (Size == 8));
    if (Size != 1 && Size != 2 && Size != 4 && Size != 8)
        return E_INVALIDARG;
    if (!m_bSwap)
        return WriteBytes(pSource, Size);
    const uint8_t* p = static_cast<const uint8_t*>(pSource);
    uint8_t local[8];
    for (uint32_t i = 0; i < Size; ++i)
        local[i] = p[Size - 1 - i];
    return WriteBytes(local, Size);
}
