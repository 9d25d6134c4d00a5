#include "xml/XXmlObjectIn.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "xbase/IXStream.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"
#include "xbase/XReferenceBreaker.h"
#include "xbase/XTempString.h"
#include "xml/XXmlBase64.h"
#include "xml/XXmlUnit.h"

using namespace XXml;

QOR_IMPLEMENT_CLASS(XXmlObjectIn, XXmlObjectIn, &CLSID_XXmlObjectIn, &g_XXmlUnit)

namespace
{
void Trace(const char* pszText)
{
    QorTrace("%s", pszText);
    if (XEventLogStream* pLog = XXml::QorGetWarningStream())
        pLog->Printf("%s", pszText);
}

// The element text is unescaped once more after the parser's pass: "&lt;",
// "&gt;" and "&amp;" become "<", ">" and "&" in one left-to-right scan.
// Text without '&' is taken as it stands (its buffer moves, nothing is
// copied); text is left empty.
void TakeUnescaped(std::string& text, std::string* pOut)
{
    if (text.find('&') == std::string::npos)
    {
        pOut->swap(text);
        text.clear();
        return;
    }
    std::string& out = *pOut;
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        if (text.compare(i, 4, "&lt;") == 0)
            out += '<', i += 4;
        else if (text.compare(i, 4, "&gt;") == 0)
            out += '>', i += 4;
        else if (text.compare(i, 5, "&amp;") == 0)
            out += '&', i += 5;
        else
            out += text[i++];
    }
    text.clear();
}

// FNV-1a of a field name, so that a lookup compares names only on a match.
uint32_t NameHash(const char* psz)
{
    uint32_t h = 2166136261u;
    for (; *psz; ++psz)
        h = (h ^ static_cast<uint8_t>(*psz)) * 16777619u;
    return h;
}

// Decimal integer: leading white space, an optional sign, digits up to the
// first other character (none: 0). Accumulated modulo 2^64, so that every
// signed and unsigned value up to 64 bits comes back in the low bits.
uint64_t ParseInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool bNegative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        bNegative = text[i++] == '-';
    uint64_t u = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        u = u * 10 + static_cast<uint64_t>(text[i] - '0');
    return bNegative ? (~u + 1) : u;
}

template <class T>
T ParseReal(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && text[i] == '+' && i + 1 < text.size() && text[i + 1] != '-')
        ++i;
    T value = 0;
    if (std::from_chars(text.data() + i, text.data() + text.size(), value).ec != std::errc())
        value = 0;
    return value;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

uint32_t HexField(const char* p, uint32_t nFrom, uint32_t nTo)
{
    uint32_t u = 0;
    for (uint32_t i = nFrom; i <= nTo; ++i)
    {
        int d = HexDigit(p[i]);
        if (d >= 0)
            u = (u << 4) | static_cast<uint32_t>(d);
    }
    return u;
}

size_t EnumPrefix(const char* const* ppszNames, bool bSingleWhole)
{
    size_t n = std::strlen(ppszNames[0]);
    bool bSingle = true;
    for (const char* const* pp = ppszNames + 1; *pp; ++pp)
    {
        bSingle = false;
        size_t k = 0;
        while (k < n && (*pp)[k] == ppszNames[0][k])
            ++k;
        n = k;
    }
    return bSingle && !bSingleWhole ? 0 : n;
}
} // namespace

XXmlObjectIn::XXmlObjectIn()
{
    m_ObjectIdMap["obj-0"] = 0;
    m_ObjectIdMap["Null"] = 0;
    m_Objects.push_back(nullptr);
    IXTypeResolver* pResolver = nullptr;
    if (XSUCCEEDED(QorQueryInterface(static_cast<IRezur*>(QorGetRezur()), &pResolver)))
        m_pTypeResolver = pResolver;
}

XXmlObjectIn::~XXmlObjectIn()
{
    if (m_pXmlParser)
        XML_ParserFree(m_pXmlParser);
    ClearObjectData();
    ReleaseObjects(false);
    if (m_pTypeResolver)
        m_pTypeResolver->Release();
}

void XXmlObjectIn::ClearObjectData()
{
    if (m_ObjectData.pObject)
        m_ObjectData.pObject->Release();
    m_ObjectData.pObject = nullptr;
    m_ObjectData.fields.clear();
    m_ObjectData.attributes.clear();
    m_pCurrentElement = nullptr;
}

void XXmlObjectIn::ReleaseObjects(bool bBreakReferences)
{
    QorReferenceBreaker pfnBreaker = QorGetReferenceBreaker();
    if (bBreakReferences && pfnBreaker)
        for (IXSerializable* pObject : m_Objects)
            if (pObject)
                pfnBreaker(pObject);
    std::vector<IXSerializable*> objects;
    objects.swap(m_Objects);
    m_Objects.push_back(nullptr);
    for (IXSerializable* pObject : objects)
        if (pObject)
            pObject->Release();
}

HRESULT XXmlObjectIn::SetStream(IXStream* pStream)
{
    m_pStream = pStream;
    m_bGroupMissing = false;
    return S_OK;
}

HRESULT XXmlObjectIn::SetProgressCallback(XObjectProgressCallback)
{
    return S_OK;
}

HRESULT XXmlObjectIn::SetInputHook(IXObjectInputHook* pHook)
{
    m_pInputHook = pHook;
    return S_OK;
}

HRESULT XXmlObjectIn::SetTypeResolver(IXTypeResolver* pResolver)
{
    if (pResolver)
        pResolver->AddRef();
    if (m_pTypeResolver)
        m_pTypeResolver->Release();
    m_pTypeResolver = pResolver;
    return S_OK;
}

HRESULT XXmlObjectIn::AddPostLoadCallback(void* pUserData, XPostLoadCallback pfnCallback, int32_t nPriority)
{
    m_PostLoadCalls.push_back({pUserData, pfnCallback, nPriority});
    return S_OK;
}

uint8_t XXmlObjectIn::GetClassVersion(QorClass* pClass)
{
    return pClass ? pClass->GetVersion() : 0;
}

HRESULT XXmlObjectIn::ReadInterface(void**, REFGUID, const char*)
{
    return E_NOTIMPL;
}

HRESULT XXmlObjectIn::ReadChunk(const void*, uint32_t, const char*)
{
    return S_OK;
}

// ---------------------------------------------------------------------------
// Parsing

void XXmlObjectIn::Error(const char* pszMessage)
{
    Trace(pszMessage);
    m_eState = kStateError;
    // Nothing more of this document will be used.
    if (m_pXmlParser)
        XML_StopParser(m_pXmlParser, XML_FALSE);
}

XML_Parser XXmlObjectIn::CreateParser(bool bTextHandlers)
{
    XML_Parser p = XML_ParserCreate(nullptr);
    if (!p)
        return nullptr;
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &OnStartElement, &OnEndElement);
    if (bTextHandlers)
    {
        XML_SetCharacterDataHandler(p, &OnCharacterData);
        XML_SetCdataSectionHandler(p, &OnStartCdata, &OnEndCdata);
    }
    // An archive has no document type. Refusing one refuses every entity
    // definition with it, so no entity can expand into more text.
    XML_SetStartDoctypeDeclHandler(p, &OnDoctype);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    return p;
}

HRESULT XXmlObjectIn::Parse()
{
    QOR_ASSERT(m_pXmlParser == 0);
    if (m_pXmlParser || !m_pStream)
        return E_FAIL;
    uint32_t nStart = 0;
    if (XFAILED(m_pStream->Seek(0, kSeekCurrent, &nStart)))
        nStart = 0;
    m_pXmlParser = CreateParser(false);
    if (!m_pXmlParser)
        return E_OUTOFMEMORY;
    if (m_eState != kStateError)
        m_eState = kStateExpectArchive;
    m_bInCdata = false;
    m_bFirstPass = true;
    HRESULT hrResult = S_OK;
    for (;;)
    {
        void* pBuffer = XML_GetBuffer(m_pXmlParser, kReadSize);
        if (!pBuffer)
        {
            hrResult = E_OUTOFMEMORY;
            break;
        }
        uint32_t nRead = 0;
        HRESULT hr = m_pStream->Read(pBuffer, kReadSize, &nRead);
        if (nRead > kReadSize)
            nRead = 0;
        bool bEnd = nRead == 0 || hr == XE_STREAM_END;
        if (!bEnd && XFAILED(hr))
        {
            hrResult = hr;
            break;
        }
        if (bEnd && XFAILED(hr) && hr != XE_STREAM_END)
        {
            hrResult = hr;
            break;
        }
        if (bEnd && m_bFirstPass && m_eState != kStateError)
        {
            m_bFirstPass = false;
            XML_ParserFree(m_pXmlParser);
            m_pXmlParser = nullptr;
            hr = m_pStream->Seek(nStart, kSeekSet, nullptr);
            if (XFAILED(hr))
            {
                hrResult = hr;
                break;
            }
            m_pXmlParser = CreateParser(true);
            if (!m_pXmlParser)
            {
                hrResult = E_OUTOFMEMORY;
                break;
            }
            m_eState = kStateExpectArchive;
            m_bInCdata = false;
            continue;
        }
        if (XML_ParseBuffer(m_pXmlParser, static_cast<int>(nRead), bEnd ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
        {
            XTempString<512> message("XML parser error: '%s'\n",
                                     XML_ErrorString(XML_GetErrorCode(m_pXmlParser)));
            Trace(message);
            message.Format("error near line %d, column %d\n", static_cast<int>(XML_GetCurrentLineNumber(m_pXmlParser)),
                           static_cast<int>(XML_GetCurrentColumnNumber(m_pXmlParser)));
            Trace(message);
            hrResult = E_FAIL;
            break;
        }
        if (m_eState == kStateError)
        {
            hrResult = E_FAIL;
            break;
        }
        if (bEnd)
            break;
    }
    XML_ParserFree(m_pXmlParser);
    m_pXmlParser = nullptr;
    // A document that ends early leaves the pass short of its end.
    if (XSUCCEEDED(hrResult) && m_eState != kStateDone && m_eState != kStateError)
    {
        Trace("The archive ends before its root element closes\n");
        m_eState = kStateError;
    }
    return hrResult;
}

void XXmlObjectIn::OnStartElement(void* pUser, const char* pszName, const char** ppszAttributes)
{
    static_cast<XXmlObjectIn*>(pUser)->StartElement(pszName, ppszAttributes);
}

void XXmlObjectIn::OnEndElement(void* pUser, const char* pszName)
{
    static_cast<XXmlObjectIn*>(pUser)->EndElement(pszName);
}

void XXmlObjectIn::OnDoctype(void* pUser, const char*, const char*, const char*, int)
{
    static_cast<XXmlObjectIn*>(pUser)->Error("Document type declarations are not allowed in an archive\n");
}

void XXmlObjectIn::StartElement(const char* pszName, const char** ppszAttributes)
{
    switch (m_eState)
    {
    case kStateExpectArchive:
        if (std::strcmp(pszName, "qorArchive") == 0)
            m_eState = kStateInArchive;
        else
            Error("Not a QOR archive\n");
        break;
    case kStateInArchive:
        if (std::strcmp(pszName, "qorArchiveHeader") == 0)
            m_eState = kStateInHeader;
        else if (std::strcmp(pszName, "qorObjects") == 0)
            m_eState = kStateInObjects;
        else
            Error("Unknown qorArchive element!\n");
        break;
    case kStateInHeader:
        if (std::strcmp(pszName, "unit") != 0)
        {
            Error("Unknown header element\n");
            break;
        }
        if (m_bFirstPass)
        {
            m_Units.push_back({});
            for (const char** pp = ppszAttributes; pp[0]; pp += 2)
            {
                if (std::strcmp(pp[0], "name") == 0)
                    m_Units.back().strName = pp[1];
                else
                    Trace(XTempString<256>("Unknown unit attribute '%s'!\n", pp[0]));
            }
        }
        m_eState = kStateInUnit;
        break;
    case kStateInUnit:
        if (std::strcmp(pszName, "class") != 0)
        {
            Error("Unknown unit element\n");
            break;
        }
        if (m_bFirstPass && !m_Units.empty())
        {
            XmlArchiveClass cls = {XString(), 0, 0};
            for (const char** pp = ppszAttributes; pp[0]; pp += 2)
            {
                if (std::strcmp(pp[0], "name") == 0)
                    cls.strName = pp[1];
                else if (std::strcmp(pp[0], "instancecount") == 0)
                    cls.uInstanceCount = static_cast<uint16_t>(ParseInteger(pp[1]));
                else if (std::strcmp(pp[0], "baseid") == 0)
                    cls.uBaseId = static_cast<uint16_t>(ParseInteger(pp[1]));
                else
                    Trace(XTempString<256>("Unknown class attribute '%s'!\n", pp[0]));
            }
            m_Units.back().classes.push_back(cls);
        }
        break;
    case kStateInObjects:
        ObjectStart(pszName, ppszAttributes);
        if (m_eState != kStateError)
            m_eState = kStateInObject;
        break;
    case kStateInObject:
        if (!m_bFirstPass)
        {
            XmlFieldElement& element = m_ObjectData.fields.emplace_back();
            element.uNameHash = NameHash(pszName);
            element.strName = FieldName(pszName, element.uNameHash);
            AddAttributes(element.attributes, ppszAttributes);
        }
        m_eState = kStateInField;
        break;
    case kStateInField:
        Error("Elements not allowed inside field elements\n");
        break;
    case kStateError:
        break;
    default:
        QOR_CHECK(false, "false && \"Unknown state!\"");
        break;
    }
}

void XXmlObjectIn::EndElement(const char* pszName)
{
    switch (m_eState)
    {
    case kStateExpectArchive:
    case kStateInArchive:
        if (std::strcmp(pszName, "qorArchive") == 0)
            m_eState = kStateDone;
        break;
    case kStateInHeader:
        if (std::strcmp(pszName, "qorArchiveHeader") == 0)
            m_eState = kStateInArchive;
        break;
    case kStateInUnit:
        if (std::strcmp(pszName, "unit") == 0)
            m_eState = kStateInHeader;
        break;
    case kStateInObjects:
        if (std::strcmp(pszName, "qorObjects") == 0)
            m_eState = kStateInArchive;
        break;
    case kStateInObject:
        if (m_ObjectData.strClass == pszName)
        {
            ObjectEnd();
            if (m_eState != kStateError)
                m_eState = kStateInObjects;
        }
        else
            Error("Bad object terminator tag\n");
        break;
    case kStateInField:
        m_eState = kStateInObject;
        break;
    case kStateError:
        break;
    default:
        QOR_CHECK(false, "false && \"Unknown state!\"");
        break;
    }
}

void XXmlObjectIn::ObjectStart(const char* pszName, const char** ppszAttributes)
{
    ClearObjectData();
    AddAttributes(m_ObjectData.attributes, ppszAttributes);
    m_ObjectData.strClass = pszName;
    if (m_bFirstPass)
    {
        QorClass* pClass = m_pTypeResolver ? m_pTypeResolver->ResolveClassByName(pszName) : nullptr;
        // Archive data makes data objects only: never a singleton, a service
        // or any class whose creation has effects beyond itself.
        if (!pClass || !pClass->IsArchiveData())
        {
            Error(XTempString<256>("Unable to resolve type '%s'\n", pszName));
            return;
        }
        IXUnknown* pUnk = pClass->CreateInstance();
        IXSerializable* pObj = nullptr;
        if (!QOR_CHECK(pUnk && XSUCCEEDED(QorQueryInterface(pUnk, &pObj)) && pObj, "pObj != 0"))
        {
            if (pUnk)
            {
                pUnk->AddRef();
                pUnk->Release();
            }
            Error(XTempString<256>("Unable to create type '%s'\n", pszName));
            return;
        }
        m_ObjectData.pObject = pObj;
        return;
    }
    auto it = std::find_if(m_ObjectData.attributes.begin(), m_ObjectData.attributes.end(),
                           [](const XmlAttribute& a) { return a.strName == "id"; });
    if (!QOR_CHECK(it != m_ObjectData.attributes.end(), "itAttr != m_ObjectData.m_AttributeList.end()"))
        return;
    auto itId = m_ObjectIdMap.find(it->strValue);
    if (itId != m_ObjectIdMap.end() && itId->second < m_Objects.size() && m_Objects[itId->second])
    {
        m_ObjectData.pObject = m_Objects[itId->second];
        m_ObjectData.pObject->AddRef();
    }
}

void XXmlObjectIn::ObjectEnd()
{
    if (m_bFirstPass)
    {
        std::string id;
        bool bFound = Lookup("id", &id, false);
        QOR_ASSERT(bFound == true);
        if (bFound)
            m_ObjectIdMap[id] = static_cast<uint32_t>(m_Objects.size());
        if (m_ObjectData.pObject)
        {
            m_ObjectData.pObject->AddRef();
            m_Objects.push_back(m_ObjectData.pObject);
        }
        ClearObjectData();
        return;
    }
    IXSerializable* pObject = m_ObjectData.pObject;
    if (pObject)
    {
        pObject->Read(this);
        if (m_pInputHook)
        {
            for (const XmlFieldElement& element : m_ObjectData.fields)
                m_pInputHook->OnUnreadValue(pObject, element.strName, element.content.c_str());
            for (const XmlAttribute& attribute : m_ObjectData.attributes)
                m_pInputHook->OnUnreadValue(pObject, attribute.strName, attribute.strValue.c_str());
        }
    }
    ClearObjectData();
}

void XXmlObjectIn::OnCharacterData(void* pUser, const char* pText, int nLength)
{
    XXmlObjectIn* pThis = static_cast<XXmlObjectIn*>(pUser);
    if (pThis->m_bFirstPass || pThis->m_eState != kStateInField || pThis->m_ObjectData.fields.empty() || nLength <= 0)
        return;
    XmlFieldElement& element = pThis->m_ObjectData.fields.back();
    if (element.bDecoded)
        return;
    size_t n = static_cast<size_t>(nLength);
    if (pThis->m_bInCdata)
    {
        if (n > 0 && pText[n - 1] == '\n')
            --n;
        if (n > 0 && pText[n - 1] == '\r')
            --n;
        element.bCdata = true;
    }
    element.content.append(pText, n);
}

void XXmlObjectIn::OnStartCdata(void* pUser)
{
    static_cast<XXmlObjectIn*>(pUser)->m_bInCdata = true;
}

void XXmlObjectIn::OnEndCdata(void* pUser)
{
    XXmlObjectIn* pThis = static_cast<XXmlObjectIn*>(pUser);
    pThis->m_bInCdata = false;
    if (pThis->m_bFirstPass || pThis->m_eState != kStateInField || pThis->m_ObjectData.fields.empty())
        return;
    XmlFieldElement& element = pThis->m_ObjectData.fields.back();
    if (element.bDecoded)
        return;
    std::vector<uint8_t> bytes;
    if (XFAILED(QorXmlBase64Decode(bytes, element.content.data(), static_cast<uint32_t>(element.content.size()))))
        Trace(XTempString<256>("Byte block '%s' is malformed\n", static_cast<const char*>(element.strName)));
    element.content.assign(bytes.begin(), bytes.end());
    element.bCdata = true;
    element.bDecoded = true;
}

// ---------------------------------------------------------------------------
// Objects

HRESULT XXmlObjectIn::ReadObject(IXSerializable** ppObject, const char* pszName)
{
    switch (m_eState)
    {
    case kStateIdle:
    {
        HRESULT hr = Parse();
        if (XSUCCEEDED(hr) && m_eState == kStateError)
            hr = E_FAIL;
        ClearObjectData();
        if (XFAILED(hr))
        {
            // A half-read graph may hold cycles: break them so that it goes.
            m_eState = kStateError;
            ReleaseObjects(true);
            m_PostLoadCalls.clear();
            return hr;
        }
        if (m_Objects.size() > 1 && ppObject)
        {
            if (*ppObject)
                (*ppObject)->Release();
            *ppObject = m_Objects[1];
            (*ppObject)->AddRef();
        }
        std::vector<PostLoad> calls;
        calls.swap(m_PostLoadCalls);
        std::stable_sort(calls.begin(), calls.end(),
                         [](const PostLoad& a, const PostLoad& b) { return a.nPriority > b.nPriority; });
        for (const PostLoad& call : calls)
            if (call.pfnCallback)
                call.pfnCallback(call.pUserData, this);
        QorBreakUnreachable(m_Objects, m_Objects.size() > 1 ? m_Objects[1] : nullptr);
        return S_OK;
    }
    case kStateInObject:
    {
        if (m_bFirstPass)
            return S_OK;
        auto it = FindField(pszName);
        IXSerializable* pNew = nullptr;
        if (it != m_ObjectData.fields.end())
        {
            auto itHref = std::find_if(it->attributes.begin(), it->attributes.end(),
                                       [](const XmlAttribute& a) { return a.strName == "href"; });
            auto itId = itHref == it->attributes.end() ? m_ObjectIdMap.end() : m_ObjectIdMap.find(itHref->strValue);
            if (itId == m_ObjectIdMap.end() || itId->second >= m_Objects.size())
                Trace(XTempString<256>("Reference '%s' names no object of the archive; read as null\n",
                                       pszName ? pszName : ""));
            else
                pNew = m_Objects[itId->second];
            m_ObjectData.fields.erase(it);
        }
        if (ppObject)
        {
            if (pNew)
                pNew->AddRef();
            if (*ppObject)
                (*ppObject)->Release();
            *ppObject = pNew;
        }
        return S_OK;
    }
    case kStateError:
        return S_OK;
    default:
        m_eState = kStateError;
        return S_OK;
    }
}

HRESULT XXmlObjectIn::ReadObjectArray(IXSerializable** ppObjects, uint32_t nCount, const char* pszName)
{
    for (uint32_t i = 0; i < nCount; ++i)
    {
        HRESULT hr = ReadObject(ppObjects ? &ppObjects[i] : nullptr, pszName);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// Values

const XString& XXmlObjectIn::FieldName(const char* pszName, uint32_t uHash)
{
    const uint32_t uSlot = (uHash ^ (uHash >> 16)) % kNameSlots;
    XString& name = m_aFieldNames[uSlot];
    if (m_aFieldNameHashes[uSlot] != uHash || std::strcmp(name, pszName) != 0)
    {
        name = pszName;
        m_aFieldNameHashes[uSlot] = uHash;
    }
    return name;
}

void XXmlObjectIn::AddAttributes(std::list<XmlAttribute, NodeRecycler<XmlAttribute>>& list, const char** ppszAttributes)
{
    for (const char** pp = ppszAttributes; pp[0]; pp += 2)
    {
        XmlAttribute& attribute = list.emplace_back();
        attribute.uNameHash = NameHash(pp[0]);
        attribute.strName = FieldName(pp[0], attribute.uNameHash);
        attribute.strValue = pp[1];
    }
}

std::list<XXmlObjectIn::XmlFieldElement, XXmlObjectIn::NodeRecycler<XXmlObjectIn::XmlFieldElement>>::iterator
XXmlObjectIn::FindField(const char* pszName)
{
    if (!pszName)
        return m_ObjectData.fields.end();
    return FindField(pszName, NameHash(pszName));
}

std::list<XXmlObjectIn::XmlFieldElement, XXmlObjectIn::NodeRecycler<XXmlObjectIn::XmlFieldElement>>::iterator
XXmlObjectIn::FindField(const char* pszName, uint32_t uHash)
{
    return std::find_if(m_ObjectData.fields.begin(), m_ObjectData.fields.end(), [pszName, uHash](const XmlFieldElement& e) {
        return e.uNameHash == uHash && e.strName == pszName;
    });
}

bool XXmlObjectIn::Lookup(const char* pszName, std::string* pText, bool bTellHook)
{
    if (!pszName)
        return false;
    const uint32_t uHash = NameHash(pszName);
    auto Take = [&](std::list<XmlAttribute, NodeRecycler<XmlAttribute>>& list) {
        auto it = std::find_if(list.begin(), list.end(), [pszName, uHash](const XmlAttribute& a) {
            return a.uNameHash == uHash && a.strName == pszName;
        });
        if (it == list.end())
            return false;
        pText->swap(it->strValue);
        list.erase(it);
        return true;
    };
    if (m_pCurrentElement)
        return Take(m_pCurrentElement->attributes);
    if (Take(m_ObjectData.attributes))
        return true;
    auto it = FindField(pszName, uHash);
    if (it != m_ObjectData.fields.end())
    {
        // An empty element is an empty value, taken like any other so that
        // the elements of the same name after it keep their places.
        if (it->content.empty())
            pText->clear();
        else
            TakeUnescaped(it->content, pText);
        m_ObjectData.fields.erase(it);
        return true;
    }
    if (bTellHook && m_pInputHook && m_ObjectData.pObject)
        m_pInputHook->OnMissingValue(m_ObjectData.pObject, pszName);
    return false;
}

template <class T>
HRESULT XXmlObjectIn::ReadInteger(T* pValue, const char* pszName)
{
    std::string text;
    if (Lookup(pszName, &text, true) && pValue)
        *pValue = static_cast<T>(ParseInteger(text));
    return S_OK;
}

template <class T, class F>
HRESULT XXmlObjectIn::ReadEach(T* pValues, uint32_t nCount, const char* pszName, F fn)
{
    for (uint32_t i = 0; i < nCount; ++i)
    {
        HRESULT hr = fn(pValues ? &pValues[i] : nullptr, pszName);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT XXmlObjectIn::ReadUint64(uint64_t* p, const char* n) { return ReadInteger(p, n); }
HRESULT XXmlObjectIn::ReadInt64(int64_t* p, const char* n) { return ReadInteger(p, n); }
HRESULT XXmlObjectIn::ReadUint32(uint32_t* p, const char* n) { return ReadInteger(p, n); }
HRESULT XXmlObjectIn::ReadInt32(int32_t* p, const char* n) { return ReadInteger(p, n); }
HRESULT XXmlObjectIn::ReadUint16(uint16_t* p, const char* n) { return ReadInteger(p, n); }
HRESULT XXmlObjectIn::ReadInt16(int16_t* p, const char* n) { return ReadInteger(p, n); }
HRESULT XXmlObjectIn::ReadUint8(uint8_t* p, const char* n) { return ReadInteger(p, n); }
HRESULT XXmlObjectIn::ReadInt8(int8_t* p, const char* n) { return ReadInteger(p, n); }

HRESULT XXmlObjectIn::ReadFloat64(double* pValue, const char* pszName)
{
    std::string text;
    if (Lookup(pszName, &text, true) && pValue)
        *pValue = ParseReal<double>(text);
    return S_OK;
}

HRESULT XXmlObjectIn::ReadFloat32(float* pValue, const char* pszName)
{
    std::string text;
    if (Lookup(pszName, &text, true) && pValue)
        *pValue = ParseReal<float>(text);
    return S_OK;
}

HRESULT XXmlObjectIn::ReadString(XString* pValue, const char* pszName)
{
    std::string text;
    if (Lookup(pszName, &text, true) && pValue)
        pValue->Assign(text.data(), static_cast<uint32_t>(text.size()));
    return S_OK;
}

HRESULT XXmlObjectIn::ReadBool(bool* pValue, const char* pszName)
{
    std::string text;
    if (Lookup(pszName, &text, true) && pValue)
    {
        if (text == "true")
            *pValue = true;
        else if (text == "false")
            *pValue = false;
    }
    return S_OK;
}

HRESULT XXmlObjectIn::ReadEnum(uint32_t* pValue, const char* const* ppszValueNames, const char* pszName)
{
    std::string text;
    if (!Lookup(pszName, &text, true) || !pValue || !ppszValueNames || !ppszValueNames[0])
        return S_OK;
    size_t nPrefix = EnumPrefix(ppszValueNames, true);
    for (uint32_t i = 0; ppszValueNames[i]; ++i)
    {
        const char* psz = ppszValueNames[i];
        if (text == psz || (std::strlen(psz) >= nPrefix && text == psz + nPrefix))
        {
            *pValue = i;
            break;
        }
    }
    return S_OK;
}

HRESULT XXmlObjectIn::ReadGuid(GUID* pValue, const char* pszName)
{
    std::string text;
    if (!Lookup(pszName, &text, true))
        return S_OK;
    char a[128] = {};
    std::memcpy(a, text.data(), std::min<size_t>(text.size(), 127));
    if (a[0] != '{' || a[9] != '-' || a[14] != '-' || a[19] != '-' || a[24] != '-' || a[37] != '}')
        return E_FAIL;
    if (pValue)
    {
        pValue->Data1 = HexField(a, 1, 8);
        pValue->Data2 = static_cast<uint16_t>(HexField(a, 10, 13));
        pValue->Data3 = static_cast<uint16_t>(HexField(a, 15, 18));
        static const uint32_t c_auFrom[8] = {20, 22, 25, 27, 29, 31, 33, 35};
        for (uint32_t i = 0; i < 8; ++i)
            pValue->Data4[i] = static_cast<uint8_t>(HexField(a, c_auFrom[i], c_auFrom[i] + 1));
    }
    return S_OK;
}

#define QOR_XML_READ_ARRAY(Name, T)                                                          \
    HRESULT XXmlObjectIn::Name##Array(T* pValues, uint32_t nCount, const char* pszName)        \
    {                                                                                        \
        return ReadEach(pValues, nCount, pszName, [this](T* p, const char* n) { return Name(p, n); }); \
    }

QOR_XML_READ_ARRAY(ReadGuid, GUID)
QOR_XML_READ_ARRAY(ReadString, XString)
QOR_XML_READ_ARRAY(ReadFloat64, double)
QOR_XML_READ_ARRAY(ReadFloat32, float)
QOR_XML_READ_ARRAY(ReadUint64, uint64_t)
QOR_XML_READ_ARRAY(ReadInt64, int64_t)
QOR_XML_READ_ARRAY(ReadUint32, uint32_t)
QOR_XML_READ_ARRAY(ReadInt32, int32_t)
QOR_XML_READ_ARRAY(ReadUint16, uint16_t)
QOR_XML_READ_ARRAY(ReadInt16, int16_t)
QOR_XML_READ_ARRAY(ReadUint8, uint8_t)
QOR_XML_READ_ARRAY(ReadInt8, int8_t)
QOR_XML_READ_ARRAY(ReadBool, bool)

HRESULT XXmlObjectIn::ReadEnumArray(uint32_t* pValues, uint32_t nCount, const char* const* ppszValueNames,
                                    const char* pszName)
{
    return ReadEach(pValues, nCount, pszName,
                    [this, ppszValueNames](uint32_t* p, const char* n) { return ReadEnum(p, ppszValueNames, n); });
}

HRESULT XXmlObjectIn::ReadBytes(void* pData, uint32_t nCount, const char* pszName)
{
    auto it = FindField(pszName);
    if (it == m_ObjectData.fields.end())
        return S_OK;
    HRESULT hr = S_OK;
    if (pData)
    {
        size_t n = std::min<size_t>(nCount, it->content.size());
        std::memcpy(pData, it->content.data(), n);
        if (n < nCount)
        {
            std::memset(static_cast<uint8_t*>(pData) + n, 0, nCount - n);
            hr = E_FAIL;
        }
    }
    m_ObjectData.fields.erase(it);
    return hr;
}

HRESULT XXmlObjectIn::ReadArrayCount(uint32_t* pnCount, const char* pszName)
{
    uint64_t nCount = 0;
    if (pszName)
    {
        const uint32_t uHash = NameHash(pszName);
        for (const XmlFieldElement& e : m_ObjectData.fields)
            if (e.uNameHash == uHash && e.strName == pszName)
                nCount += e.bCdata ? e.content.size() : 1;
    }
    if (pnCount)
        *pnCount = static_cast<uint32_t>(std::min<uint64_t>(nCount, UINT32_MAX));
    return S_OK;
}

HRESULT XXmlObjectIn::BeginAttributes(const char* pszName, uint32_t)
{
    auto it = FindField(pszName);
    m_bGroupMissing = it == m_ObjectData.fields.end();
    m_pCurrentElement = m_bGroupMissing ? nullptr : &*it;
    return S_OK;
}

HRESULT XXmlObjectIn::EndAttributes(const char* pszName)
{
    if (!m_pCurrentElement)
    {
        QOR_CHECK(m_bGroupMissing, "m_pCurrentElement != 0");
        m_bGroupMissing = false;
        return S_OK;
    }
    m_pCurrentElement = nullptr;
    auto it = FindField(pszName);
    if (it != m_ObjectData.fields.end())
        m_ObjectData.fields.erase(it);
    return S_OK;
}
