// A stream that keeps everything written to it as text, for checking what a
// writer produced. It lives on the test's stack and counts no references.
// Writes can be made to fail from a given write on, and each write is kept
// apart too, to check how a writer cuts its output.
#pragma once

#include <string>
#include <vector>

#include "xbase/IXStream.h"
#include "xbase/QorObject.h"

class CaptureStream : public QorObject<IXStream, QOR::OnStackNoRefCnt>
{
    QOR_DECLARE_OBJECT(CaptureStream)
    QOR_BEGIN_INTERFACE_MAP(CaptureStream)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    HRESULT Read(void*, uint32_t, uint32_t* pnRead) override
    {
        QorStoreCount(pnRead, 0);
        return E_NOTIMPL;
    }
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override
    {
        if (m_nFailFrom >= 0 && static_cast<int>(m_Writes.size()) >= m_nFailFrom)
            return E_FAIL;
        std::string piece(static_cast<const char*>(pBuffer), nCount);
        m_Writes.push_back(piece);
        m_Text += piece;
        QorStoreCount(pnWritten, nCount);
        return S_OK;
    }
    HRESULT Seek(uint32_t, uint32_t, uint32_t*) override { return E_NOTIMPL; }
    HRESULT SetSize(uint32_t) override { return E_NOTIMPL; }
    HRESULT Stat(XStreamStats*) override { return E_NOTIMPL; }

    const std::string& Text() const { return m_Text; }
    const std::vector<std::string>& Writes() const { return m_Writes; }
    void Clear()
    {
        m_Text.clear();
        m_Writes.clear();
    }
    // Writes number n (counting from 0) and all later ones fail.
    void FailFrom(int n) { m_nFailFrom = n; }

private:
    std::string m_Text;
    std::vector<std::string> m_Writes;
    int m_nFailFrom = -1;
};
