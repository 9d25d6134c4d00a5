// The XML archive's instance tags and its file helpers.
#include "xml/XXml.h"

#include "xbase/IXStream.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XBufferedStream.h"
#include "xbase/XLogStream.h"
#include "xml/XXmlInstanceTag.h"
#include "xml/XXmlObjectIn.h"
#include "xml/XXmlObjectOut.h"
#include "xml/XXmlUnit.h"

// ---------------------------------------------------------------------------
// Tags

XXmlTagMap::~XXmlTagMap()
{
    // The map owns its tags and a tag's Release deletes it, so each tag is released once here. The
    // objects serve as keys and get no Release.
    for (auto& entry : m_Tags)
        entry.second->Release();
}

void XXmlTagMap::SetTag(IXSerializable* pObject, const XString& strTag)
{
    // The lookup inserts a null entry for an object seen for the first time, so one slot serves
    // both a first tag and a replacement; the null test tells them apart.
    XmlInstanceTag*& pTag = m_Tags[pObject];
    if (pTag)
        pTag->Release();
    pTag = new XmlInstanceTag(strTag);
}

XmlInstanceTag* XXmlTagMap::GetInstanceTag(IXSerializable* pObject)
{
    // Looks up with find, not operator[]: a query for an untagged object must not insert a null
    // entry, on which the destructor would call Release. The returned tag still belongs to the
    // map.
    auto it = m_Tags.find(pObject);
    return it == m_Tags.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// File helpers

namespace
{
void Trace(const char* pszFormat, const char* pszPath)
{
    QorTrace(pszFormat, pszPath);
    if (XEventLogStream* pLog = XXml::QorGetWarningStream())
        pLog->Printf(pszFormat, pszPath);
}
} // namespace

HRESULT QorSaveObjectXml(const char* pszPath, IXSerializable* pObject)
{
    IXStorage* pStorage = QorGetDefaultStorage();
    IXStream* pStream = nullptr;
    // Write, create and truncate: a shorter archive must not keep the tail
    // of an older file.
    HRESULT hr = pStorage ? pStorage->CreateStream(pszPath, kStreamOpenWrite | kStreamOpenCreate, &pStream) : E_FAIL;
    // A success code without a stream counts as a failure too and becomes E_FAIL.
    if (XFAILED(hr) || !pStream)
    {
        Trace("QorSaveObjectXml: failed to open file '%s'!\n", pszPath ? pszPath : "");
        return XFAILED(hr) ? hr : E_FAIL;
    }
    IXObjectOutputStream* pWriter = nullptr;
    hr = QorGetRezur()->CreateInstance(CLSID_XXmlObjectOut, IID_IXObjectOutputStream,
                                       reinterpret_cast<void**>(&pWriter));
    if (XSUCCEEDED(hr) && pWriter)
    {
        pWriter->SetStream(pStream);
        hr = pWriter->SaveObject(pObject, pszPath);
        if (XFAILED(hr))
            Trace("QorSaveObjectXml: SaveObject failed on file '%s'!\n", pszPath);
        pWriter->Release();
    }
    pStream->Release();
    return hr;
}

HRESULT QorLoadObjectXml(const char* pszPath, IXSerializable** ppObject)
{
    IXStorage* pStorage = QorGetDefaultStorage();
    IXStream* pFile = nullptr;
    HRESULT hr = pStorage ? pStorage->OpenStream(pszPath, kStreamOpenRead, &pFile) : E_FAIL;
    if (XFAILED(hr) || !pFile)
    {
        Trace("QorLoadObjectXml: failed to open file '%s'!\n", pszPath ? pszPath : "");
        return XFAILED(hr) ? hr : E_FAIL;
    }
    // The file is read through a buffered stream, since the reader asks for its input in small
    // pieces and goes over it twice.
    IXStream* pBuffered = nullptr;
    hr = QorGetRezur()->CreateInstance(CLSID_XBufferedStream, IID_IXStream, reinterpret_cast<void**>(&pBuffered));
    if (XSUCCEEDED(hr) && pBuffered)
    {
        // The downcast holds because the instance was created under CLSID_XBufferedStream.
        static_cast<XBufferedStream*>(pBuffered)->SetStream(pFile);
        IXObjectInputStream* pReader = nullptr;
        hr = QorGetRezur()->CreateInstance(CLSID_XXmlObjectIn, IID_IXObjectInputStream,
                                           reinterpret_cast<void**>(&pReader));
        if (XSUCCEEDED(hr) && pReader)
        {
            pReader->SetStream(pBuffered);
            // The null name marks the top-level read, which parses the whole archive before it
            // returns.
            hr = pReader->ReadObject(ppObject, nullptr);
            if (XFAILED(hr))
                Trace("QorLoadObjectXml: ReadObject failed on file '%s'!\n", pszPath);
            // Released from the reader inwards: the reader keeps its stream without a reference,
            // so the buffered stream has to outlive it.
            pReader->Release();
        }
        pBuffered->Release();
    }
    pFile->Release();
    return hr;
}
