// The scene resource cache and its default request handler.
#include "xrm/XResourceManager.h"

#include <cstring>

#include "xbase/QorObjectHelpers.h"
#include "xbase/StandardWrappers.h"
#include "xbase/Win32Storage.h"
#include "xbase/XBufferedStream.h"
#include "xbase/XMemStorage.h"
#include "xrm/XTgaLoader.h"
#include "xs/XSUnit.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_GraphSet.h"
#include "xs/XS_Image.h"

// Resolves scene images, graph sets and shared attributes to live objects, loading them on a miss
// and keeping them for later. A lookup searches a list of named entries first, then asks the
// current request handler and stores the result under the requested name. The default handler
// tries an object archive for an image before it decodes the plain file from memory. Ownership
// ties the parts together: the cache keeps one reference per listed object and callers get their
// own, so Purge reads a count of one as unused.
QOR_IMPLEMENT_CLASS(XResourceRequestHandler, XResourceRequestHandler, &CLSID_XResourceRequestHandler, &g_XSUnit)
QOR_IMPLEMENT_SINGLETON_CLASS(XResourceManager, XResourceManager, &CLSID_XResourceManager, &g_XSUnit)

namespace
{
// The test is strictly less than, so the longest name tried has 250 characters, or 254 with ".qor"
// appended.
constexpr size_t kMaxArchiveNameLength = 251;

// The archive root as an image, or null.
XImage* AsImage(IXSerializable* pRoot)
{
    // The class is tested first because the static_cast checks nothing. No reference is added: the
    // result stands for pRoot's own.
    QorClass* pClass = pRoot ? pRoot->GetClass() : nullptr;
    return pClass && pClass->IsKindOf(&XImage::c_class) ? static_cast<XImage*>(static_cast<XContainer*>(pRoot))
                                                        : nullptr;
}

// The archive root as a graph set, or null.
IXSerializable* AsGraphSet(IXSerializable* pRoot)
{
    QorClass* pClass = pRoot ? pRoot->GetClass() : nullptr;
    return pClass && pClass->IsKindOf(&XGraphSet::c_class) ? pRoot : nullptr;
}

// Loads an object archive: its root with the load's reference, or the
// load's failure with nothing held.
HRESULT LoadRoot(const char* pszName, IXSerializable** ppRoot)
{
    *ppRoot = nullptr;
    IXSerializable* pRoot = nullptr;
    const HRESULT hr = QorLoadObjectFile(pszName, &pRoot, nullptr);
    if (XFAILED(hr))
    {
        if (pRoot)
            pRoot->Release();
        return hr;
    }
    *ppRoot = pRoot;
    return hr;
}

// The text after the name's last ".", or null without one.
const char* Extension(const char* pszName)
{
    // The last dot counts: "wall.old.tga" gives "tga", and "wall." gives an empty string, not
    // null.
    const char* pszDot = std::strrchr(pszName, '.');
    return pszDot ? pszDot + 1 : nullptr;
}

// The name without its drive and folders.
const char* FileNameOf(const char* pszPath)
{
    // Each separator moves the start past itself, so "c:/tex/wall.tga" gives "wall.tga" and a path
    // ending in a separator gives an empty string.
    const char* pszName = pszPath;
    for (const char* p = pszPath; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':')
            pszName = p + 1;
    return pszName;
}

// The whole stream copied into a new memory stream (one reference).
HRESULT ReadIntoMemory(IXStream* pFile, XMemoryStream** ppMemory)
{
    *ppMemory = nullptr;
    XStreamStats stats = {};
    HRESULT hr = pFile->Stat(&stats);
    if (XFAILED(hr))
        return hr;
    XMemoryStream* pMemory = XMemoryStream::CreateInstance(true);
    pMemory->AddRef();
    XStreamBuffer buffer = {};
    hr = pMemory->SetSize(stats.nSize);
    if (XSUCCEEDED(hr))
        hr = pMemory->GetBuffer(&buffer);
    // Read may deliver less than asked, so it is repeated from the offset reached: 10 bytes may
    // come as 6 and then 4. An empty file skips the loop and gives an empty stream.
    for (uint32_t nDone = 0; XSUCCEEDED(hr) && nDone < stats.nSize;)
    {
        uint32_t nRead = 0;
        hr = pFile->Read(static_cast<uint8_t*>(buffer.pBuffer) + nDone, stats.nSize - nDone, &nRead);
        if (XSUCCEEDED(hr) && nRead == 0)
            hr = E_FAIL; // the file is shorter than it said
        nDone += nRead;
    }
    if (XFAILED(hr))
    {
        pMemory->Release();
        return hr;
    }
    pMemory->Seek(0, kSeekSet, nullptr);
    *ppMemory = pMemory;
    return S_OK;
}
} // namespace

// ---------------------------------------------------------------------------
// The request handler

XResourceRequestHandler::~XResourceRequestHandler()
{
    if (m_pStorage)
        m_pStorage->Release();
}

// For "wall.tga" the archive "wall.tga.qor" comes first. A failed archive load is not passed on:
// pRoot stays null and the plain file decides the result.
HRESULT XResourceRequestHandler::RequestImage(const char* pszName, XImage** ppImage)
{
    if (!QOR_CHECK(ppImage != nullptr, "ppImage"))
        return E_INVALIDARG;
    *ppImage = nullptr;
    if (!QOR_CHECK(pszName != nullptr, "pszName"))
        return E_INVALIDARG;

    if (std::strlen(pszName) < kMaxArchiveNameLength)
    {
        const std::string archive = std::string(pszName) + ".qor";
        IXSerializable* pRoot = nullptr;
        // The switch surrounds this one load, where a missing file is an ordinary outcome, and is
        // turned off before the plain file is opened.
        QorQuietMissingFiles(true);
        LoadRoot(archive.c_str(), &pRoot);
        QorQuietMissingFiles(false);
        if (XImage* pImage = AsImage(pRoot))
        {
            pImage->m_strName = pszName;
            *ppImage = pImage; // the load's reference goes to the caller
            return S_OK;
        }
        // Any other root: the plain file is tried instead.
        if (pRoot)
            pRoot->Release();
    }

    if (!m_pStorage)
        QorSetInterface(m_pStorage, QorGetDefaultStorage());
    if (!m_pStorage)
        return E_FAIL;
    IXStream* pFile = nullptr;
    HRESULT hr = m_pStorage->OpenStream(pszName, kStreamOpenRead, &pFile);
    if (XFAILED(hr) || !pFile)
        return XFAILED(hr) ? hr : E_FAIL;
    XMemoryStream* pMemory = nullptr;
    hr = ReadIntoMemory(pFile, &pMemory);
    pFile->Release();
    if (XFAILED(hr))
        return hr;

    // The extension is examined after the file was read, so a missing "wall.bmp" returns the
    // storage's failure while an existing one returns E_FAIL.
    const char* pszExtension = Extension(pszName);
    XTgaLoader* pLoader = pszExtension && QorStricmp(pszExtension, "tga") == 0 ? QorCreateInstance<XTgaLoader>() : nullptr;
    XImage* pImage = pLoader ? QorCreateInstance<XImage>() : nullptr;
    hr = E_FAIL;
    if (pLoader && pImage)
    {
        pLoader->AddRef();
        pImage->AddRef();
        // Other success codes than S_OK also count as not decoded; the image is then released and
        // *ppImage stays null.
        hr = pLoader->ReadImage(pMemory, pImage) == S_OK ? S_OK : E_FAIL;
        pLoader->Release();
        if (XSUCCEEDED(hr))
        {
            pImage->m_strName = FileNameOf(pszName);
            *ppImage = pImage;
        }
        else
            pImage->Release();
    }
    pMemory->Release();
    return hr;
}

// The name is used as given, with no ".qor" added and no fallback. On success the load's reference
// passes to the caller.
HRESULT XResourceRequestHandler::RequestGraphSet(const char* pszName, IXSerializable** ppGraphSet)
{
    if (!QOR_CHECK(ppGraphSet != nullptr, "ppGraphSet"))
        return E_INVALIDARG;
    *ppGraphSet = nullptr;
    if (!QOR_CHECK(pszName != nullptr, "pszName"))
        return E_INVALIDARG;
    IXSerializable* pRoot = nullptr;
    if (const HRESULT hr = LoadRoot(pszName, &pRoot); XFAILED(hr))
        return hr;
    if (IXSerializable* pGraphSet = AsGraphSet(pRoot))
    {
        *ppGraphSet = pGraphSet;
        return S_OK;
    }
    if (pRoot)
        pRoot->Release();
    return E_FAIL;
}

HRESULT XResourceRequestHandler::RequestOther(const char*, XContainer** ppObject)
{
    if (ppObject)
        *ppObject = nullptr;
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// The cache

XResourceManager::XResourceManager()
{
    // If creation fails, m_pRequestHandler stays null and names not in the cache give E_FAIL until
    // SetRequestHandler supplies a handler.
    if (XResourceRequestHandler* pHandler = QorCreateInstance<XResourceRequestHandler>())
        QorSetInterface<IXResourceRequestHandler>(m_pRequestHandler, pHandler);
}

XResourceManager::~XResourceManager()
{
    for (auto* pEntries : {&m_Images, &m_GraphSets})
        for (Entry& entry : *pEntries)
            entry.pObject->Release();
    for (XAttribute* pAttribute : m_SharedAttributes)
        pAttribute->Release();
    if (m_pRequestHandler)
        m_pRequestHandler->Release();
}

// Cached entries stay; the new handler is asked only about names that miss from now on.
HRESULT XResourceManager::SetRequestHandler(IXResourceRequestHandler* pHandler)
{
    QorSetInterface(m_pRequestHandler, pHandler);
    return S_OK;
}

IXSerializable* XResourceManager::Find(const std::vector<Entry>& entries, const char* pszName)
{
    for (const Entry& entry : entries)
        if (QorStricmp(entry.strName.c_str(), pszName) == 0)
            return entry.pObject;
    return nullptr;
}

// Existing entries are not looked for. Adding "Wall" and then "wall" leaves two, and Find answers
// with the first until Purge drops it.
HRESULT XResourceManager::Add(std::vector<Entry>* pEntries, const char* pszName, IXSerializable* pObject)
{
    pObject->AddRef();
    pEntries->push_back({pszName, pObject});
    return S_OK;
}

HRESULT XResourceManager::AddImage(const char* pszName, XImage* pImage)
{
    if (!QOR_CHECK(pszName != nullptr, "pszName != 0") || !QOR_CHECK(pImage != nullptr, "pImage != 0"))
        return E_INVALIDARG;
    return Add(&m_Images, pszName, pImage);
}

HRESULT XResourceManager::AddGraphSet(const char* pszName, IXSerializable* pGraphSet)
{
    if (!QOR_CHECK(pszName != nullptr, "pszName != 0") || !QOR_CHECK(pGraphSet != nullptr, "pGraphSet != 0"))
        return E_INVALIDARG;
    return Add(&m_GraphSets, pszName, pGraphSet);
}

// A cached object with a reference for the caller, else what the handler
// loads, cached under the name. A handler's success without an object is
// no success.
template <class T>
HRESULT XResourceManager::Get(std::vector<Entry>* pEntries, const char* pszName, T** ppOut, const char* pszOutCheck,
                              HRESULT (IXResourceRequestHandler::*pfnRequest)(const char*, T**))
{
    if (!QorCheck(ppOut != nullptr, __FILE__, __LINE__, pszOutCheck))
        return E_INVALIDARG;
    *ppOut = nullptr;
    if (!QOR_CHECK(pszName != nullptr, "pszName != 0"))
        return E_INVALIDARG;
    if (IXSerializable* pCached = Find(*pEntries, pszName))
    {
        // The cast below relies on each list holding one kind of object: m_Images receives only
        // XImage pointers.
        pCached->AddRef();
        *ppOut = static_cast<T*>(pCached);
        return S_OK;
    }
    if (!m_pRequestHandler)
        return E_FAIL;
    T* pLoaded = nullptr;
    const HRESULT hr = (m_pRequestHandler->*pfnRequest)(pszName, &pLoaded);
    if (XFAILED(hr) || !pLoaded)
    {
        if (pLoaded)
            pLoaded->Release();
        return XFAILED(hr) ? hr : E_FAIL;
    }
    // Add takes its own reference, so a loaded object leaves with the cache's and the load's,
    // which goes to the caller.
    Add(pEntries, pszName, pLoaded);
    *ppOut = pLoaded;
    return hr;
}

HRESULT XResourceManager::GetImage(const char* pszName, XImage** ppImage)
{
    return Get(&m_Images, pszName, ppImage, "ppImage != 0", &IXResourceRequestHandler::RequestImage);
}

HRESULT XResourceManager::GetGraphSet(const char* pszName, IXSerializable** ppGraphSet)
{
    return Get(&m_GraphSets, pszName, ppGraphSet, "ppGraphSet != 0", &IXResourceRequestHandler::RequestGraphSet);
}

// Both lists are searched before the extension matters, images first. On a miss, a name without an
// extension gives E_FAIL and an unknown extension E_INVALIDARG.
HRESULT XResourceManager::GetResource(const char* pszName, IXSerializable** ppObject)
{
    if (!QOR_CHECK(ppObject != nullptr, "ppCtr != 0"))
        return E_INVALIDARG;
    *ppObject = nullptr;
    if (!QOR_CHECK(pszName != nullptr, "pszName != 0"))
        return E_INVALIDARG;
    IXSerializable* pCached = Find(m_Images, pszName);
    if (!pCached)
        pCached = Find(m_GraphSets, pszName);
    if (pCached)
    {
        pCached->AddRef();
        *ppObject = pCached;
        return S_OK;
    }
    const char* pszExtension = Extension(pszName);
    if (!pszExtension)
        return E_FAIL;
    // The default handler decodes only "tga" files, so with it "wall.tif" succeeds only through an
    // image archive named "wall.tif.qor".
    if (QorStricmp(pszExtension, "TGA") == 0 || QorStricmp(pszExtension, "TIF") == 0 ||
        QorStricmp(pszExtension, "TIFF") == 0)
    {
        XImage* pImage = nullptr;
        const HRESULT hr = GetImage(pszName, &pImage);
        *ppObject = pImage;
        return hr;
    }
    if (QorStricmp(pszExtension, "RTG") == 0)
        return GetGraphSet(pszName, ppObject);
    if (QorStricmp(pszExtension, "QOR") != 0)
        return E_INVALIDARG;
    // A ".qor" name bypasses the request handler; the class of its root picks the list. It is
    // cached under the full name, so "wall.tga.qor" and "wall.tga" are separate entries.
    IXSerializable* pRoot = nullptr;
    if (const HRESULT hr = LoadRoot(pszName, &pRoot); XFAILED(hr))
        return hr;
    if (XImage* pImage = AsImage(pRoot))
    {
        AddImage(pszName, pImage);
        *ppObject = pImage; // the load's reference goes to the caller
        return S_OK;
    }
    if (IXSerializable* pGraphSet = AsGraphSet(pRoot))
    {
        AddGraphSet(pszName, pGraphSet);
        *ppObject = pGraphSet;
        return S_OK;
    }
    if (pRoot)
        pRoot->Release();
    return E_FAIL;
}

// Whether an equal attribute is found or this one is pooled, the result carries a new reference.
// The caller's reference on pAttribute is left as it was.
XAttribute* XResourceManager::ShareAttribute(XAttribute* pAttribute)
{
    if (!QOR_CHECK(pAttribute != nullptr, "pAttribute != 0"))
        return nullptr;
    // The hash only narrows the search and IsEqual decides, so unequal attributes with the same
    // hash share a bucket but stay distinct.
    std::vector<XAttribute*>& bucket = m_SharedIndex[pAttribute->GetEqualityHash()];
    for (XAttribute* pShared : bucket)
        if (pShared == pAttribute || pShared->IsEqual(pAttribute))
        {
            pShared->AddRef();
            return pShared;
        }
    pAttribute->AddRef(); // the pool's
    m_SharedAttributes.push_back(pAttribute);
    bucket.push_back(pAttribute);
    pAttribute->AddRef(); // the caller's
    return pAttribute;
}

// The index holds bare pointers without references. It must be rebuilt after attributes leave
// m_SharedAttributes, or ShareAttribute would call into destroyed objects.
void XResourceManager::IndexSharedAttributes()
{
    m_SharedIndex.clear();
    for (XAttribute* pShared : m_SharedAttributes)
        m_SharedIndex[pShared->GetEqualityHash()].push_back(pShared);
}

namespace
{
// Drops the objects whose only reference is the cache's: true when one
// went. An object whose count was already 0 was destroyed while still
// listed; it is reported and forgotten, never touched again.
template <class T, class GetObject>
bool DropUnheld(std::vector<T>* pItems, GetObject fObject)
{
    bool bRemoved = false;
    for (size_t i = 0; i < pItems->size();)
    {
        IXUnknown* pObject = fObject((*pItems)[i]);
        // Release returns the remaining count, so this pair reads it. An object held by the cache
        // alone goes 1, 2, 1 and is dropped; with one other holder it goes 2, 3, 2 and stays.
        pObject->AddRef();
        const uint32_t nRefCnt = pObject->Release();
        QOR_CHECK(nRefCnt != 0, "nRefCnt");
        if (nRefCnt == 1)
        {
            pObject->Release();
            pItems->erase(pItems->begin() + static_cast<ptrdiff_t>(i));
            bRemoved = true;
        }
        else
            ++i;
    }
    return bRemoved;
}
} // namespace

HRESULT XResourceManager::Purge(bool bReleaseAll)
{
    // Objects that callers still hold survive on those references, but a later request loads a new
    // copy. Shared attributes are not cleared here; they go only when unheld.
    if (bReleaseAll)
    {
        for (auto* pEntries : {&m_Images, &m_GraphSets})
        {
            for (Entry& entry : *pEntries)
                entry.pObject->Release();
            pEntries->clear();
        }
    }
    auto EntryObject = [](const Entry& entry) { return entry.pObject; };
    auto AttributeObject = [](XAttribute* p) -> XContainer* { return p; };
    // Dropping one object can release the last outside reference on another. If a graph set alone
    // holds an image, the first pass drops the graph set, the second the image, and the third
    // finds nothing and ends.
    for (bool bRemoved = true; bRemoved;)
    {
        bRemoved = DropUnheld(&m_Images, EntryObject);
        // The call stands left of ||, since the other order would skip it once bRemoved is true.
        bRemoved = DropUnheld(&m_SharedAttributes, AttributeObject) || bRemoved;
        bRemoved = DropUnheld(&m_GraphSets, EntryObject) || bRemoved;
    }
    IndexSharedAttributes();
    return S_OK;
}
