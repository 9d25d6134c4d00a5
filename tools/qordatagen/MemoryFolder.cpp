#include "qordatagen/MemoryFolder.h"

#include <strings.h>

#include "xbase/XMemStorage.h"

namespace DataGen
{
MemoryFolder::~MemoryFolder()
{
    for (auto& [path, pStream] : m_Files)
        pStream->Release();
}

HRESULT MemoryFolder::CreateStream(const char* pszPath, uint32_t nMode, IXStream** ppStream)
{
    if (!pszPath || !ppStream)
        return E_POINTER;
    *ppStream = nullptr;
    if (!(nMode & kStreamOpenWrite))
        return OpenStream(pszPath, nMode, ppStream);
    XMemoryStream* pStream = XMemoryStream::CreateInstance();
    if (!pStream)
        return E_OUTOFMEMORY;
    pStream->AddRef();
    XMemoryStream*& pSlot = m_Files[pszPath];
    if (pSlot)
        pSlot->Release();
    pSlot = pStream;
    pStream->AddRef();
    *ppStream = pStream;
    return S_OK;
}

HRESULT MemoryFolder::OpenStream(const char* pszPath, uint32_t nMode, IXStream** ppStream)
{
    if (!pszPath || !ppStream)
        return E_POINTER;
    *ppStream = nullptr;
    if (nMode & kStreamOpenWrite)
        return CreateStream(pszPath, nMode, ppStream);
    const uint8_t* pData = nullptr;
    uint32_t nSize = 0;
    if (!GetBytes(FindReadable(pszPath), &pData, &nSize))
        return XE_STREAM_OPEN_FAILED;
    XMemoryStream* pStream = XMemoryStream::CreateFromData(pData, nSize);
    if (!pStream)
        return E_OUTOFMEMORY;
    pStream->AddRef();
    *ppStream = pStream;
    return S_OK;
}

std::string MemoryFolder::FindReadable(const char* pszPath) const
{
    // "./" components and doubled slashes, as a storage's roots leave them.
    std::string strPath;
    for (const char* p = pszPath; *p; ++p)
    {
        if ((p == pszPath || p[-1] == '/') && p[0] == '.' && p[1] == '/')
        {
            ++p;
            continue;
        }
        if (*p == '/' && !strPath.empty() && strPath.back() == '/')
            continue;
        strPath += *p;
    }
    if (m_Files.count(strPath))
        return strPath;
    for (const auto& [strName, pStream] : m_Files)
        if (::strcasecmp(strName.c_str(), strPath.c_str()) == 0)
            return strName;
    return strPath;
}

bool MemoryFolder::GetBytes(const std::string& strPath, const uint8_t** ppData, uint32_t* pnSize) const
{
    const auto found = m_Files.find(strPath);
    if (found == m_Files.end())
        return false;
    XStreamStats stats = {};
    XStreamBuffer buffer = {};
    if (XFAILED(found->second->Stat(&stats)) || XFAILED(found->second->GetBuffer(&buffer)))
        return false;
    *ppData = static_cast<const uint8_t*>(buffer.pBuffer);
    *pnSize = stats.nSize;
    return true;
}
} // namespace DataGen
