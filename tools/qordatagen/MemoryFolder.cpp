/*
 * Keeps written streams in a map by exact path, with a second map from each lower-case path to a
 * written one. A write fills both maps, while a read resolves its path through them and gets a new
 * stream made from the stored bytes. CreateStream and OpenStream pass calls to each other on
 * opposite tests of the write flag, so a call changes hands at most once.
 */
#include "qordatagen/MemoryFolder.h"

#include "xbase/StandardWrappers.h"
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
    // This reference is the map's; the second AddRef is the caller's, so the stream outlives the
    // caller's Release.
    pStream->AddRef();
    XMemoryStream*& pSlot = m_Files[pszPath];
    // emplace keeps an existing entry: after writes to "A.dat" and then "a.dat", reading "A.DAT"
    // opens "A.dat".
    m_ByFoldedPath.emplace(Fold(pszPath), pszPath);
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

std::string MemoryFolder::Fold(const char* pszPath)
{
    std::string strFolded(pszPath);
    QorStrlwr(strFolded.data());
    return strFolded;
}

std::string MemoryFolder::FindReadable(const char* pszPath) const
{
    // The exact spelling wins, so paths differing only in case stay separately readable.
    if (m_Files.count(pszPath))
        return pszPath;
    const auto found = m_ByFoldedPath.find(Fold(pszPath));
    return found != m_ByFoldedPath.end() ? found->second : std::string(pszPath);
}

// On false the outputs are left untouched; on true the caller gets no reference to the stream.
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
