// Zip archives mounted as read-only storages.
//
// XZipManager, a process-wide singleton kept by the central registry, opens
// zip files as XZipArchive storages and keeps the list of open archives. An
// archive reads the end record and the central directory once and keeps a
// table of its entries; it opens an entry by name (case-insensitively, with
// either slash) as an XZipStream, which copies a stored entry or inflates a
// deflated one while it is read, and checks the entry's CRC-32 once it has
// been read whole. XZipStorageEnum lists the entries.
//
// Archives are outside input: every size, count and offset is checked
// against the file and the buffers before use, and bad data ends a read or
// an open with a failure and a logged warning. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/IXStream.h"
#include "xbase/QorObject.h"
#include "xbase/QorSingletonClass.h"

inline constexpr GUID CLSID_XZipManager = {0x7C969D97, 0x60AA, 0x4C5E, {0xB2, 0x46, 0xA9, 0xF3, 0x0C, 0x82, 0xA9, 0x44}};
inline constexpr GUID CLSID_XZipArchive = {0x8A3A6B6E, 0x0F1B, 0x4D0E, {0x8A, 0xE6, 0xB7, 0xDA, 0xAA, 0x50, 0x2F, 0x1A}};

class XZipArchive;

class IXZipManager : public IXUnknown
{
public:
    // An archive over the stream (which it keeps a reference to), or the
    // failure with null.
    virtual HRESULT OpenArchiveFromStream(IXStream* pStream, IXStorage** ppArchive) = 0;
    // Opens the path for reading through the default storage, then as above.
    virtual HRESULT OpenArchive(const char* pszPath, IXStorage** ppArchive) = 0;
};

class XZipManager : public QorObject<IXZipManager, QOR::OnHeap>
{
    QOR_DECLARE_SINGLETON_CLASS(XZipManager)
    QOR_BEGIN_INTERFACE_MAP(XZipManager)
        QOR_INTERFACE_ENTRY_IID(IID_IXUnknown, IXZipManager)
    QOR_END_INTERFACE_MAP()

public:
    // Made once by its singleton class (a request through the central
    // registry), which registers it there; the registry keeps it.
    XZipManager();
    ~XZipManager() override;

    HRESULT OpenArchiveFromStream(IXStream* pStream, IXStorage** ppArchive) override;
    HRESULT OpenArchive(const char* pszPath, IXStorage** ppArchive) override;

    // The singleton (borrowed), made through the central registry when none
    // exists. Its final release forgets it, so a later request makes a new
    // manager.
    static XZipManager* GetInstance();

    // The open archives in order of creation (not counted).
    const std::vector<XZipArchive*>& GetArchives() const { return m_archiveList; }
    void AddArchive(XZipArchive* pArchive);
    void RemoveArchive(XZipArchive* pArchive);

private:
    std::vector<XZipArchive*> m_archiveList;
};

// One central-directory entry.
struct XZipEntry
{
    char Name[116];          // NUL-terminated, backslashes turned into slashes
    uint32_t nDataOffset;    // where the entry's data starts (from the local header)
    uint32_t nCompressedSize;
    uint32_t nUncompressedSize;
    uint32_t nLocalHeaderOffset;
    uint32_t nCrc32;
    uint16_t nMethod;        // 0 stored, 8 deflated
    uint16_t nFlags;         // general-purpose bits; bit 0: encrypted
    bool bDataOffsetKnown;
};

class XZipArchive : public QorObject<IXStorage, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XZipArchive)
    QOR_BEGIN_INTERFACE_MAP(XZipArchive)
        QOR_INTERFACE_ENTRY(IXStorage)
    QOR_END_INTERFACE_MAP()

public:
    XZipArchive();
    ~XZipArchive() override;

    // Reads the end record and the central directory of the stream (once: a
    // second call answers whether the first succeeded).
    HRESULT Open(IXStream* pStream);

    HRESULT CreateStream(const char* pszPath, uint32_t nMode, IXStream** ppStream) override;
    // Read mode only (E_NOTIMPL otherwise); E_FAIL for a missing entry, a
    // method other than stored or deflated, an encrypted entry or a bad
    // local header.
    HRESULT OpenStream(const char* pszPath, uint32_t nMode, IXStream** ppStream) override;
    HRESULT CreateStorage(const char* pszPath, uint32_t nMode, IXStorage** ppStorage) override;
    HRESULT OpenStorage(const char* pszPath, uint32_t nMode, IXStorage** ppStorage) override;
    HRESULT EnumElements(IXStorageEnum** ppEnum) override;
    HRESULT Reserved9(uint32_t nValue) override;
    HRESULT EnableLookAhead(bool bEnable) override;
    HRESULT SetLookAheadFile(const char* pszPath) override;
    bool Reserved12() override;
    HRESULT AddRoot(const char* pszName, const char* pszTarget, IXStorage* pStorage) override;
    HRESULT RemoveRoot(const char* pszName) override;
    HRESULT ResolvePath(const char* pszPath, XString* pstrResolved, IXStorage** ppStorage) override;
    HRESULT SetFileEventHandler(IXFileEventHandler* pHandler) override;

    // The first entry whose name equals the name ignoring case, or null.
    XZipEntry* FindFile(const char* pszName);
    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_Files.size()); }
    const XZipEntry* GetEntry(uint32_t nIndex) const { return nIndex < m_Files.size() ? &m_Files[nIndex] : nullptr; }
    IXStream* GetFileStream() const { return m_pFile; }

private:
    HRESULT ReadDirectory(uint32_t nFileSize);
    HRESULT LocateData(XZipEntry* pEntry);
    void Fail(const char* pszWhat);

    IXStream* m_pFile = nullptr;
    XZipManager* m_pManager = nullptr;
    bool m_bOpened = false;
    bool m_bHasTable = false;
    uint32_t m_nFileSize = 0;
    std::vector<XZipEntry> m_Files;
};
