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
    IXStream* pStream = nullptr;
    HRESULT hr = QorGetDefaultStorage()->OpenStream(pszPath, kStreamOpenWrite, &pStream);
    if (XFAILED(hr))
        return hr;
    hr = Attach(bReversed, pStream);
    pStream->Release();
    return XFAILED(hr) ? hr : S_OK;
}

HRESULT StreamWriter::Attach(bool bReversed, IXStream* pStream)
{
    if (pStream)
        pStream->AddRef();
    if (m_pStream)
        m_pStream->Release();
    m_pStream = pStream;
    m_bSwap = bReversed;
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
    return S_OK;
}

HRESULT StreamWriter::WriteBytes(const void* pSource, uint32_t n)
{
    if (!m_pStream)
        return E_FAIL;
    return m_pStream->Write(pSource, n, nullptr);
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
