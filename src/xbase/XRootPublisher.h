// The entry points of object browsing for the debug services.
//
// The root publisher is the debug HTTP server's default publisher; it
// publishes nothing. The browse manager, which the root publisher and the
// graphical resource manager hold, answers every operation without effect.
// Both are registry singletons, created by class GUID. Holders must fall back
// on their own means when Publish fails.
#pragma once

#include "xbase/IXPublisher.h"
#include "xbase/QorRefArray.h"
#include "xbase/QorSingletonClass.h"
#include "xbase/XString.h"

#include <vector>

class XTextStream;

inline constexpr GUID CLSID_XRootPublisher = {0xE37D96DE, 0x04B5, 0x434E, {0x85, 0x2C, 0xB0, 0xFE, 0x65, 0x29, 0x5A, 0xD9}};
inline constexpr GUID CLSID_XBrowseManager = {0x16A6BC96, 0x1E3A, 0x4673, {0x94, 0xC0, 0xA4, 0x2D, 0x89, 0xB3, 0x6A, 0xC3}};
inline constexpr GUID IID_IXBrowseManager = {0x4E8A1D27, 0x93B6, 0x4F05, {0xB2, 0x7C, 0x1D, 0x60, 0xE9, 0x38, 0x5A, 0x4C}};

// Eleven operations that the system gives no behaviour: each reports
// success without effect, except FindObject, which reports E_FAIL.
class IXBrowseManager : public IXUnknown
{
public:
    virtual HRESULT AddObject(IXUnknown* pObject, const char* pszName, const char* pszPath) = 0;
    virtual HRESULT RemoveObject(IXUnknown* pObject) = 0;
    virtual HRESULT SetObjectName(IXUnknown* pObject, const char* pszName) = 0;
    virtual HRESULT Refresh() = 0;
    virtual HRESULT AddFolder(const char* pszPath, const char* pszName, IXUnknown* pObject) = 0;
    virtual HRESULT RemoveFolder(const char* pszPath, const char* pszName) = 0;
    virtual HRESULT SetRoot(IXUnknown* pRoot) = 0;
    virtual HRESULT FindObject(const char* pszPath, IXUnknown** ppObject) = 0;
    virtual HRESULT Clear() = 0;
    virtual HRESULT Describe(IXUnknown* pObject, XTextStream* pStream) = 0;
    virtual HRESULT Flush() = 0;
};
QOR_DECLARE_IID(IXBrowseManager, IID_IXBrowseManager);

class XBrowseManager : public QorObject<IXBrowseManager, QOR::OnHeap>
{
    QOR_DECLARE_SINGLETON_CLASS(XBrowseManager)
    QOR_BEGIN_INTERFACE_MAP(XBrowseManager)
        QOR_INTERFACE_ENTRY(IXBrowseManager)
    QOR_END_INTERFACE_MAP()

public:
    ~XBrowseManager() override;

    HRESULT AddObject(IXUnknown*, const char*, const char*) override { return S_OK; }
    HRESULT RemoveObject(IXUnknown*) override { return S_OK; }
    HRESULT SetObjectName(IXUnknown*, const char*) override { return S_OK; }
    HRESULT Refresh() override { return S_OK; }
    HRESULT AddFolder(const char*, const char*, IXUnknown*) override { return S_OK; }
    HRESULT RemoveFolder(const char*, const char*) override { return S_OK; }
    HRESULT SetRoot(IXUnknown*) override { return S_OK; }
    HRESULT FindObject(const char*, IXUnknown**) override { return E_FAIL; }
    HRESULT Clear() override { return S_OK; }
    HRESULT Describe(IXUnknown*, XTextStream*) override { return S_OK; }
    HRESULT Flush() override { return S_OK; }

private:
    struct Entry
    {
        IXUnknown* pObject;
        XString strName;
        XString strPath;
    };
    // Nothing adds to these; they are released with the manager.
    std::vector<Entry> m_Entries;
    QorRefArray<IXUnknown> m_Objects;
    std::vector<Entry> m_Folders;
};

class XRootPublisher : public QorObject<IXPublisher, QOR::OnHeap>
{
    QOR_DECLARE_SINGLETON_CLASS(XRootPublisher)
    QOR_BEGIN_INTERFACE_MAP(XRootPublisher)
        QOR_INTERFACE_ENTRY(IXPublisher)
    QOR_END_INTERFACE_MAP()

public:
    // Obtains the browse manager from the registry and holds it.
    XRootPublisher();
    ~XRootPublisher() override;

    HRESULT Publish(uintptr_t, uintptr_t) override { return E_FAIL; }
    const void* GetPublisherInfo() override { return nullptr; }

    IXBrowseManager* GetBrowseManager() const { return m_pBrowseManager; }

private:
    IXBrowseManager* m_pBrowseManager = nullptr;
};

// HTML output manipulators: each writes its fixed text through the stream's
// ordinary string output (escaped when the stream escapes) and returns it.
namespace XHtml
{
XTextStream& BeginHtml(XTextStream& s);
XTextStream& EndHtml(XTextStream& s);
XTextStream& BeginHead(XTextStream& s);
XTextStream& EndHead(XTextStream& s);
XTextStream& BeginBody(XTextStream& s);
XTextStream& EndBody(XTextStream& s);
XTextStream& BeginCode(XTextStream& s);
XTextStream& EndCode(XTextStream& s);
XTextStream& BeginPre(XTextStream& s);
XTextStream& EndPre(XTextStream& s);
XTextStream& BeginUl(XTextStream& s);
XTextStream& EndUl(XTextStream& s);
XTextStream& BeginOl(XTextStream& s);
XTextStream& EndOl(XTextStream& s);
XTextStream& Li(XTextStream& s);
XTextStream& Hr(XTextStream& s);
XTextStream& EndSpan(XTextStream& s);

// A link: text, target and title (the title may be null).
struct Anchor
{
    const char* pszText;
    const char* pszTarget;
    const char* pszTitle;
};
XTextStream& WriteAnchor(XTextStream& s, const Anchor& anchor);
} // namespace XHtml
