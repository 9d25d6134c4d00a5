// A storage that keeps every stream opened for writing in memory, by path:
// the engine's writers (the save file, the datum writer) save into it, and
// the generator puts the whole root on disk at the end in one pass. The
// root becomes whole by the final rename of its folder, so the files need
// no flush to disk one by one.
#pragma once

#include <map>
#include <string>

#include "xbase/IXStream.h"
#include "xbase/QorObject.h"

class XMemoryStream;

namespace DataGen
{
class MemoryFolder : public QorObject<IXStorage, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(MemoryFolder)
    QOR_BEGIN_INTERFACE_MAP(MemoryFolder)
        QOR_INTERFACE_ENTRY(IXStorage)
    QOR_END_INTERFACE_MAP()

public:
    MemoryFolder() = default;
    ~MemoryFolder() override;

    // Opening for writing makes a new empty stream for the path (replacing
    // an earlier one); opening for reading gives a stream over the bytes
    // written. Paths are written as they stand; a read matches them ignoring
    // case, as the game's file storage reads a root.
    HRESULT CreateStream(const char* pszPath, uint32_t nMode, IXStream** ppStream) override;
    HRESULT OpenStream(const char* pszPath, uint32_t nMode, IXStream** ppStream) override;
    HRESULT CreateStorage(const char*, uint32_t, IXStorage**) override { return E_NOTIMPL; }
    HRESULT OpenStorage(const char*, uint32_t, IXStorage**) override { return E_NOTIMPL; }
    HRESULT EnumElements(IXStorageEnum**) override { return E_NOTIMPL; }
    HRESULT Reserved9(uint32_t) override { return E_NOTIMPL; }
    HRESULT EnableLookAhead(bool) override { return E_NOTIMPL; }
    HRESULT SetLookAheadFile(const char*) override { return E_NOTIMPL; }
    bool Reserved12() override { return false; }
    HRESULT AddRoot(const char*, const char*, IXStorage*) override { return E_NOTIMPL; }
    HRESULT RemoveRoot(const char*) override { return E_NOTIMPL; }
    HRESULT ResolvePath(const char*, XString*, IXStorage**) override { return E_NOTIMPL; }
    HRESULT SetFileEventHandler(IXFileEventHandler*) override { return S_OK; }

    // The bytes written to the path; false when nothing was.
    bool GetBytes(const std::string& strPath, const uint8_t** ppData, uint32_t* pnSize) const;

private:
    // The written path a read of the path opens (the path itself when none).
    std::string FindReadable(const char* pszPath) const;
    static std::string Fold(const char* pszPath);

    std::map<std::string, XMemoryStream*> m_Files; // one reference each
    // The written paths by their lower-case form (the first written of
    // paths that differ only in case).
    std::map<std::string, std::string> m_ByFoldedPath;
};
} // namespace DataGen
