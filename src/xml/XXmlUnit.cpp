// The XML archive unit: its record, its one module, the registration of the
// writer and reader classes, instance tags and the file helpers.
#include <cstdio>

#include "xbase/IXStream.h"
#include "xbase/Logging.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XBufferedStream.h"
#include "xbase/XConfigDb.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"
#include "xbase/XSaveFile.h"
#include "xbase/XUnit.h"
#include "xml/XXml.h"
#include "xml/XXmlInstanceTag.h"
#include "xml/XXmlObjectIn.h"
#include "xml/XXmlObjectOut.h"

bool g_bXXmlTaggingEnabled = false;

namespace
{
constexpr GUID c_XXmlUnitGuid = {0x7D83E996, 0x0376, 0x45D6, {0xA3, 0xF4, 0x65, 0x7D, 0x98, 0xEC, 0x0D, 0x4D}};
XUnitContext g_XXmlContext;

int32_t TaggingStart()
{
    int32_t nEnabled = 0;
    XConfigDb::GetInt("XXml.TaggingEnabled", &nEnabled);
    g_bXXmlTaggingEnabled = nEnabled != 0;
    return 0;
}
} // namespace

XUnit g_XXmlUnit = {"XXml", nullptr, nullptr, &c_XXmlUnitGuid, 0, &g_XXmlContext, false, true};

namespace
{
XUnitRegistration s_XXmlUnitRegistration(&g_XXmlUnit);
XUnitModule s_TaggingModule = {nullptr, "XXml_tagging", &TaggingStart, nullptr, 0, &g_XXmlUnit};
XUnitModuleRegistration s_TaggingRegistration(&s_TaggingModule);
} // namespace

namespace XXml
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XXmlUnit)
}

void RegisterXXmlClasses()
{
    static const char* const s_Order[] = {"XXmlObjectOut", "XXmlObjectIn", nullptr};
    QorRegisterUnitClasses(&g_XXmlUnit, s_Order);
}

// ---------------------------------------------------------------------------
// Tags

XXmlTagMap::~XXmlTagMap()
{
    for (auto& entry : m_Tags)
        entry.second->Release();
}

void XXmlTagMap::SetTag(IXSerializable* pObject, const XString& strTag)
{
    XmlInstanceTag*& pTag = m_Tags[pObject];
    if (pTag)
        pTag->Release();
    pTag = new XmlInstanceTag(strTag);
}

XmlInstanceTag* XXmlTagMap::GetInstanceTag(IXSerializable* pObject)
{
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
    // A new file replaces the old one only once it is whole.
    XSaveFile save;
    HRESULT hr = save.Open(pszPath, nullptr, false);
    IXStream* pStream = save.GetStream();
    if (XFAILED(hr) || !pStream)
    {
        Trace("QorSaveObjectXml: failed to open file '%s'!\n", pszPath ? pszPath : "");
        return XFAILED(hr) ? hr : E_FAIL;
    }
    IXObjectOutputStream* pWriter = nullptr;
    hr = QorGetRezur()->CreateInstance(CLSID_XXmlObjectOut, IID_IXObjectOutputStream,
                                       reinterpret_cast<void**>(&pWriter));
    if (XSUCCEEDED(hr) && !pWriter)
        hr = E_FAIL;
    if (XSUCCEEDED(hr))
    {
        pWriter->SetStream(pStream);
        hr = pWriter->SaveObject(pObject, pszPath);
        if (XFAILED(hr))
            Trace("QorSaveObjectXml: SaveObject failed on file '%s'!\n", pszPath);
        pWriter->Release();
    }
    if (XSUCCEEDED(hr))
    {
        hr = save.Commit();
        if (XFAILED(hr))
            Trace("QorSaveObjectXml: could not write file '%s' to the disk!\n", pszPath);
    }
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
    IXStream* pBuffered = nullptr;
    hr = QorGetRezur()->CreateInstance(CLSID_XBufferedStream, IID_IXStream, reinterpret_cast<void**>(&pBuffered));
    if (XSUCCEEDED(hr) && pBuffered)
    {
        static_cast<XBufferedStream*>(pBuffered)->SetStream(pFile);
        IXObjectInputStream* pReader = nullptr;
        hr = QorGetRezur()->CreateInstance(CLSID_XXmlObjectIn, IID_IXObjectInputStream,
                                           reinterpret_cast<void**>(&pReader));
        if (XSUCCEEDED(hr) && pReader)
        {
            pReader->SetStream(pBuffered);
            hr = pReader->ReadObject(ppObject, nullptr);
            if (XFAILED(hr))
                Trace("QorLoadObjectXml: ReadObject failed on file '%s'!\n", pszPath);
            pReader->Release();
        }
        pBuffered->Release();
    }
    pFile->Release();
    return hr;
}
