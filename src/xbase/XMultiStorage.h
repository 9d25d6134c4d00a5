// The storage through which the whole program opens its files: an ordered
// list of other storages tried in turn, a preferred storage tried first for
// writing, named roots (data:/Foo.qor), an optional file-event handler told
// about failed opens, and an optional look-ahead file that serves reads in a
// recorded order.
//
// The application creates one by class id, adds the file-system storage and
// makes it the preferred one, installs it as the default storage, and puts
// each mounted folder or archive in front of the list, so mounted files win
// over same-named files elsewhere. Used from the main thread.
#pragma once

#include <cstdint>

#include "xbase/IXStream.h"
#include "xbase/QorObject.h"
#include "xbase/XDiscHelp.h"
#include "xtl/vector.h"

inline constexpr GUID CLSID_XMultiStorage = {0x41278E55, 0x9D21, 0x4E74, {0xBE, 0xF8, 0x02, 0xDA, 0x95, 0x4A, 0x77, 0x2F}};

class IXMultiStorage : public IXStorage
{
public:
    // E_FAIL when the storage is already listed; else appends it.
    virtual HRESULT AddStorage(IXStorage* pStorage) = 0;
    // E_FAIL when the storage is already listed; else puts it first.
    virtual HRESULT InsertStorage(IXStorage* pStorage) = 0;
    // Non-null: must be listed (else E_FAIL, nothing changes). Null clears.
    virtual HRESULT SetPreferredStorage(IXStorage* pStorage) = 0;
    virtual uint32_t GetStorageCount() = 0;
    // Borrowed; an index outside the list is reported and answers null.
    virtual IXStorage* GetStorage(uint32_t nIndex) = 0;
    // E_FAIL when not listed; the preferred storage is cleared with it.
    virtual HRESULT RemoveStorage(IXStorage* pStorage) = 0;
    // Hands a file whose reader refused its bytes to the file-event handler
    // (nothing without one).
    virtual void OnReadFailed(const char* pszPath, const char* pszReason) = 0;
};
QOR_DECLARE_IID(IXMultiStorage, IID_IXMultiStorage);

// For the readers of data files: the file at pszPath (as the reader opened
// it) opened but its bytes do not read, for the reason given. Logs an error
// naming the file and the reason, then tells the default storage's
// file-event handler, which may end the program.
void QorReportUnreadableFile(const char* pszPath, const char* pszReason);

class XMultiStorage : public QorObject<IXMultiStorage, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XMultiStorage)
    QOR_BEGIN_INTERFACE_MAP(XMultiStorage)
        QOR_INTERFACE_ENTRY(IXMultiStorage)
        QOR_INTERFACE_ENTRY(IXStorage)
    QOR_END_INTERFACE_MAP()

public:
    // A new storage made through its run-time class, with no reference.
    static XMultiStorage* CreateInstance();
    ~XMultiStorage() override;

    // Tried on the preferred storage first when the mode writes or appends,
    // then on every listed storage in order; paths pass unchanged.
    HRESULT CreateStream(const char* pszPath, uint32_t nMode, IXStream** ppStream) override;
    // The look-ahead record for a read-only open while the look-ahead file is
    // in use; else the root path is resolved and opened in the root's storage
    // or through the list. A failure reaches the file-event handler unless
    // the mode has kStreamOpenQuiet.
    HRESULT OpenStream(const char* pszPath, uint32_t nMode, IXStream** ppStream) override;
    HRESULT CreateStorage(const char* pszPath, uint32_t nMode, IXStorage** ppStorage) override;
    HRESULT OpenStorage(const char* pszPath, uint32_t nMode, IXStorage** ppStorage) override;
    HRESULT EnumElements(IXStorageEnum** ppEnum) override;
    HRESULT Reserved9(uint32_t nValue) override;
    // true lowers the disable count, false raises it.
    HRESULT EnableLookAhead(bool bEnable) override;
    // Null drops the look-ahead file. Else opens the path through this
    // storage; on success the stream serves the following reads. Always S_OK.
    HRESULT SetLookAheadFile(const char* pszPath) override;
    bool Reserved12() override;
    HRESULT AddRoot(const char* pszName, const char* pszTarget, IXStorage* pStorage) override;
    HRESULT RemoveRoot(const char* pszName) override;
    HRESULT ResolvePath(const char* pszPath, XString* pstrResolved, IXStorage** ppStorage) override;
    HRESULT SetFileEventHandler(IXFileEventHandler* pHandler) override;

    HRESULT AddStorage(IXStorage* pStorage) override;
    HRESULT InsertStorage(IXStorage* pStorage) override;
    HRESULT SetPreferredStorage(IXStorage* pStorage) override;
    uint32_t GetStorageCount() override;
    IXStorage* GetStorage(uint32_t nIndex) override;
    HRESULT RemoveStorage(IXStorage* pStorage) override;
    void OnReadFailed(const char* pszPath, const char* pszReason) override;

    IXStorage* GetPreferredStorage() const { return m_pPreferred; }

private:
    template <class Out, class Op>
    HRESULT ListSearch(uint32_t nMode, Out** ppOut, Op op);
    HRESULT OpenThroughList(const char* pszPath, uint32_t nMode, IXStream** ppStream);

    xtl::vector<IXStorage*> m_StorageArray;
    IXStorage* m_pPreferred = nullptr;
    XDiscHelp m_DiscHelp;
    IXFileEventHandler* m_pHandler = nullptr;
};
