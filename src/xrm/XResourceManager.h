// The scene resource cache (see qorhelp/IXResourceManager.h) and its
// default request handler.
//
// XResourceRequestHandler loads an image by name: an object archive named
// after it (the name and ".qor") whose root is an image comes first; else
// the named file itself is read and, when its extension is "tga", decoded.
// Graph sets are object archives of exactly the name.
//
// XResourceManager is the process-wide cache: names compare without regard
// to case and the first match in insertion order wins; the cache holds one
// reference on every cached or pooled object, and every object it hands out
// carries one more for the caller.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "qorhelp/IXResourceManager.h"
#include "xbase/QorObject.h"
#include "xbase/QorSingletonClass.h"

class IXStorage;

class XResourceRequestHandler : public QorObject<IXResourceRequestHandler, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XResourceRequestHandler)
    QOR_BEGIN_INTERFACE_MAP(XResourceRequestHandler)
        QOR_INTERFACE_ENTRY(IXResourceRequestHandler)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    ~XResourceRequestHandler() override;

    // The archive is tried only for names shorter than 251 characters, with
    // missing-file reports quietened; an archive whose root is not an image
    // falls back to the plain file. A decoded image is named after the file
    // without its folders, an archive's image after the request. E_FAIL for
    // a plain file whose extension is not "tga" or that does not decode;
    // the storage's failure when it cannot be opened or read.
    HRESULT RequestImage(const char* pszName, XImage** ppImage) override;
    // The archive's root when it is a graph set ("XGraphSet" or a class
    // derived from it), else E_FAIL.
    HRESULT RequestGraphSet(const char* pszName, IXSerializable** ppGraphSet) override;
    HRESULT RequestOther(const char* pszName, XContainer** ppObject) override;

private:
    // The storage plain files are read from: the default storage at the
    // first request (one reference).
    IXStorage* m_pStorage = nullptr;
};

class XResourceManager : public QorObject<IXResourceManager, QOR::OnHeap>
{
    QOR_DECLARE_SINGLETON_CLASS(XResourceManager)
    QOR_BEGIN_INTERFACE_MAP(XResourceManager)
        QOR_INTERFACE_ENTRY(IXResourceManager)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    // Starts with an XResourceRequestHandler made through the registry.
    XResourceManager();
    ~XResourceManager() override;

    HRESULT SetRequestHandler(IXResourceRequestHandler* pHandler) override;
    HRESULT AddImage(const char* pszName, XImage* pImage) override;
    HRESULT AddGraphSet(const char* pszName, IXSerializable* pGraphSet) override;
    HRESULT GetImage(const char* pszName, XImage** ppImage) override;
    HRESULT GetGraphSet(const char* pszName, IXSerializable** ppGraphSet) override;
    HRESULT GetResource(const char* pszName, IXSerializable** ppObject) override;
    // Equal means XAttribute::IsEqual: same class, same state.
    XAttribute* ShareAttribute(XAttribute* pAttribute) override;
    HRESULT Purge(bool bReleaseAll) override;

    // What the cache holds (for diagnostics and tests).
    size_t GetImageCount() const { return m_Images.size(); }
    size_t GetGraphSetCount() const { return m_GraphSets.size(); }
    size_t GetSharedAttributeCount() const { return m_SharedAttributes.size(); }

private:
    struct Entry
    {
        std::string strName;
        IXSerializable* pObject; // one reference
    };
    static IXSerializable* Find(const std::vector<Entry>& entries, const char* pszName);
    static HRESULT Add(std::vector<Entry>* pEntries, const char* pszName, IXSerializable* pObject);
    template <class T>
    HRESULT Get(std::vector<Entry>* pEntries, const char* pszName, T** ppOut, const char* pszOutCheck,
                HRESULT (IXResourceRequestHandler::*pfnRequest)(const char*, T**));

    IXResourceRequestHandler* m_pRequestHandler = nullptr;
    std::vector<Entry> m_Images;
    std::vector<Entry> m_GraphSets;
    std::vector<XAttribute*> m_SharedAttributes; // one reference each
    // The pooled attributes by their equality hash, each bucket in pooling
    // order: the first equal one of a bucket is the first equal one pooled.
    // Only looked up, never walked.
    std::unordered_map<uint64_t, std::vector<XAttribute*>> m_SharedIndex;
    void IndexSharedAttributes();
};
