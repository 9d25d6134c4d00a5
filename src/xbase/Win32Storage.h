// The storage over the file system, its stream over a C library FILE, and
// the process-wide default storage through which paths are opened.
//
// Paths may separate folders with "\" or "/". Data authored on a
// case-insensitive file system names files in any case: where a path is not
// found as written, each component is matched case-insensitively within its
// folder. That happens here, once, so callers never retry.
#pragma once

#include <vector>

#include <cstdint>
#include <cstdio>

#include "xbase/IXStream.h"
#include "xbase/QorObject.h"
#include "xbase/XString.h"

class XFileSystemStorage;

class XFileSystemStream : public QorObject<IXExtendedStream, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(XFileSystemStream)
    QOR_BEGIN_INTERFACE_MAP(XFileSystemStream)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
        QOR_INTERFACE_ENTRY(IXExtendedStream)
    QOR_END_INTERFACE_MAP()

public:
    XFileSystemStream();
    // A stream over a FILE that the caller opened and keeps; never closed here.
    explicit XFileSystemStream(FILE* pFile);
    ~XFileSystemStream() override;

    // Opens the path (already resolved) in the given open mode; closes a
    // file already open first. XE_STREAM_OPEN_FAILED when it cannot, or
    // when the path names a folder. With kStreamOpenSave (and write, without
    // read or append) the bytes go to a temporary file in the destination's
    // folder until CommitSave.
    HRESULT Open(uint32_t nMode, const char* pszPath);
    // Flushes, syncs and closes the file, checking each step; for a save,
    // then renames the temporary file over the destination. Any failure
    // removes the temporary file and leaves the destination as it was.
    // The stream is closed afterwards either way.
    HRESULT CommitSave();
    void SetStorage(XFileSystemStorage* pStorage);

    // XE_STREAM_END when a read of a positive count found nothing.
    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    // E_FAIL when fewer bytes than asked were written (disk full).
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition) override;
    HRESULT SetSize(uint32_t nSize) override; // accepted without effect
    HRESULT Stat(XStreamStats* pStats) override;
    HRESULT Flush() override;


private:
    // The result of closing; an unfinished save is abandoned (its temporary
    // file removed).
    HRESULT Close();
    HRESULT OpenForSave(const char* pszPath);
    // Repositions in place when the last transfer was nPreviousOp (1 write,
    // -1 read); false when the C library refuses.
    bool SwitchDirection(int32_t nPreviousOp);
    void Advance(uint32_t nDone, uint32_t nAsked);

    FILE* m_pFile = nullptr;
    uint32_t m_nPosition = 0;
    int32_t m_nLastOp = 0; // 0 none or a seek since, 1 write, -1 read
    XFileSystemStorage* m_pStorage = nullptr;
    bool m_bBorrowed = false;
    XString m_strSaveTarget; // the destination of an unfinished save, else empty
    XString m_strSaveTemp;
};

class XFileSystemStorage : public QorObject<IXStorage, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(XFileSystemStorage)
    QOR_BEGIN_INTERFACE_MAP(XFileSystemStorage)
        QOR_INTERFACE_ENTRY(IXStorage)
    QOR_END_INTERFACE_MAP()

public:
    static XFileSystemStorage* CreateInstance();

    // The folder below which this storage opens paths; "/" is appended
    // unless the text is empty or already ends in a separator. A storage
    // with a root keeps every path inside it: a path with a ".." component
    // or a drive form is refused (E_INVALIDARG). Without a root, paths pass
    // to the C library unchanged.
    void SetRoot(const char* pszPath);
    const XString& GetRoot() const { return m_strRoot; }

    HRESULT CreateStream(const char* pszPath, uint32_t nMode, IXStream** ppStream) override;
    HRESULT OpenStream(const char* pszPath, uint32_t nMode, IXStream** ppStream) override;
    // Creates no folder: null storage, S_OK.
    HRESULT CreateStorage(const char* pszPath, uint32_t nMode, IXStorage** ppStorage) override;
    // A sub-folder as a storage; E_FAIL for a missing folder or a file.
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


protected:
    XString m_strRoot;
};

// The file-system storage of the process's current folder; at most one
// exists at a time.
class XDefaultFileSystemStorage : public XFileSystemStorage
{
public:
    XDefaultFileSystemStorage();
    ~XDefaultFileSystemStorage() override;

    static XDefaultFileSystemStorage* GetInstance() { return c_pInstance; }
    // A new instance, not installed as the default storage.
    static XDefaultFileSystemStorage* CreateInstance();

private:
    static XDefaultFileSystemStorage* c_pInstance;
};

// The installed default storage, borrowed (not add-referenced). When none is
// installed, installs the default file-system storage (creating it if no
// instance is alive).
IXStorage* QorGetDefaultStorage();
// Installs the storage (adding a reference) and releases the previous one.
void QorSetDefaultStorage(IXStorage* pStorage);
// Releases the installed storage.
void QorResetDefaultStorage();

// Reads a whole file of the default storage into pData: false when it
// cannot be opened or read, or is larger than nMaxSize bytes (then nothing
// is read). Quiet opens report no missing file to the file-event handler.
bool QorReadWholeFile(const char* pszPath, uint32_t nMaxSize, std::vector<uint8_t>* pData, bool bQuiet = false);

// While the counter is above 0, loaders do not report files they fail to
// open: true raises it, false lowers it.
void QorQuietMissingFiles(bool bQuiet);
extern int32_t g_nQuietMissingFiles;
