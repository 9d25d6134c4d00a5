/*
 * Reads an XML archive into a graph of objects, in two parser passes over the same stream. The
 * first pass creates the objects and records their ids; the second collects each object's
 * attributes and fields and calls its Read, which comes back into the typed reads here. Because
 * the objects exist by then, a reference may name one that stands later in the archive. The
 * top-level ReadObject starts the work, and the parser's callbacks drive a state machine that also
 * tells that call from the ones nested in an object's Read. Values are found by name and taken
 * once.
 */
#include "xml/XXmlObjectIn.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string_view>
#include <type_traits>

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
// Text without '&' is taken as it stands; otherwise the result is written
// to the scratch text.
std::string_view Unescaped(std::string_view text, std::string& scratch)
{
    // The returned view points into the given text or into the scratch text, so it holds until
    // either changes.
    if (text.find('&') == std::string_view::npos)
        return text;
    scratch.clear();
    scratch.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        // What has been written is not looked at again: "&amp;lt;" gives '&', then "lt;" is
        // copied, and the result is "&lt;", not "<".
        if (text.compare(i, 4, "&lt;") == 0)
            scratch += '<', i += 4;
        else if (text.compare(i, 4, "&gt;") == 0)
            scratch += '>', i += 4;
        else if (text.compare(i, 5, "&amp;") == 0)
            scratch += '&', i += 5;
        else
            scratch += text[i++];
    }
    return scratch;
}

// FNV-1a of a field name, so that a lookup compares names only on a match.
uint32_t NameHash(const char* psz, size_t* pnLength)
{
    uint32_t h = 2166136261u;
    const char* p = psz;
    for (; *p; ++p)
        h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
    *pnLength = static_cast<size_t>(p - psz);
    return h;
}

// White space as std::isspace has it, which is asked only about characters
// that may be white space in some locale: printable ASCII never is, and
// values mostly begin with a digit or a sign.
size_t SkipSpace(std::string_view text)
{
    size_t i = 0;
    while (i < text.size())
    {
        // The cast matters: std::isspace is undefined for a negative char, which bytes above 0x7F
        // would be where char is signed.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c > ' ' && c < 0x7F) || !std::isspace(c))
            break;
        ++i;
    }
    return i;
}

// Decimal integer: leading white space, an optional sign, digits up to the
// first other character (none: 0). Accumulated modulo 2^64, so that every
// signed and unsigned value up to 64 bits comes back in the low bits.
uint64_t ParseInteger(std::string_view text)
{
    size_t i = SkipSpace(text);
    bool bNegative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        bNegative = text[i++] == '-';
    uint64_t u = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        u = u * 10 + static_cast<uint64_t>(text[i] - '0');
    // Negation in unsigned arithmetic cannot overflow. "-1" gives 64 one bits, which the caller's
    // cast turns into -1 for a signed type and 255 for uint8_t. A value too large for its type
    // wraps: "300" read as uint8_t is 44.
    return bNegative ? (~u + 1) : u;
}

template <class T>
T ParseReal(std::string_view text)
{
    // std::from_chars takes neither leading white space nor a plus sign, so both are skipped
    // first. A plus before a minus stays, so that "+-5" fails and gives 0 instead of -5.
    size_t i = SkipSpace(text);
    if (i < text.size() && text[i] == '+' && i + 1 < text.size() && text[i + 1] != '-')
        ++i;
    T value = 0;
    // Text that is no number and a number out of the type's range both give 0. Characters after
    // the number are ignored: "1.5x" is 1.5. The result does not depend on the locale.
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
        // Both bounds are included. A character that is no hex digit is passed over without a
        // shift, so "12G4" gives 0x124.
        int d = HexDigit(p[i]);
        if (d >= 0)
            u = (u << 4) | static_cast<uint32_t>(d);
    }
    return u;
}

size_t EnumPrefix(const char* const* ppszNames, bool bSingleWhole)
{
    // Finds the length of the beginning that the names in a null-terminated list share. It starts
    // as the length of the first name and shrinks with each further one: COLOR_RED and COLOR_GREEN
    // give 6. The list must hold at least one name.
    size_t n = std::strlen(ppszNames[0]);
    bool bSingle = true;
    for (const char* const* pp = ppszNames + 1; *pp; ++pp)
    {
        bSingle = false;
        size_t k = 0;
        // Cannot run past a shorter name: its terminator differs from the first name's character
        // at that place.
        while (k < n && (*pp)[k] == ppszNames[0][k])
            ++k;
        n = k;
    }
    // A list of one name has nothing to compare with; the flag decides whether its whole name
    // counts as prefix or none of it.
    return bSingle && !bSingleWhole ? 0 : n;
}
} // namespace

XXmlObjectIn::XXmlObjectIn()
{
    // Index 0 of the object list is the null object, and both ids lead to it, so a reference to
    // either reads as null. The archive's own objects start at index 1, which is the root.
    m_ObjectIdMap["obj-0"] = 0;
    m_ObjectIdMap["Null"] = 0;
    m_Objects.push_back(nullptr);
    IXTypeResolver* pResolver = nullptr;
    // The reference obtained here is kept until the destructor or SetTypeResolver releases it.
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
    // Names, values and contents are offsets into m_Text, and m_pCurrentElement points into
    // m_Fields, so everything that describes the current object has to be dropped together.
    if (m_ObjectData.pObject)
        m_ObjectData.pObject->Release();
    m_ObjectData.pObject = nullptr;
    m_ObjectData.nFirstAttribute = 0;
    m_ObjectData.nEndAttribute = 0;
    m_Text.clear();
    m_Attributes.clear();
    m_Fields.clear();
    m_nFirstField = 0;
    m_pCurrentElement = nullptr;
}

void XXmlObjectIn::ReleaseObjects(bool bBreakReferences)
{
    // The breaker runs over the whole list before the first release: breaking one object's
    // references may release others, and the list's own references keep those alive until the loop
    // is done.
    QorReferenceBreaker pfnBreaker = QorGetReferenceBreaker();
    if (bBreakReferences && pfnBreaker)
        for (IXSerializable* pObject : m_Objects)
            if (pObject)
                pfnBreaker(pObject);
    // The list is swapped out and has its null entry back before the first release, so that code
    // run by an object's destruction finds it in its initial form.
    std::vector<IXSerializable*> objects;
    objects.swap(m_Objects);
    m_Objects.push_back(nullptr);
    for (IXSerializable* pObject : objects)
        if (pObject)
            pObject->Release();
}

HRESULT XXmlObjectIn::SetStream(IXStream* pStream)
{
    // No reference is taken: the caller keeps the stream alive until the archive has been read.
    m_pStream = pStream;
    m_bGroupMissing = false;
    return S_OK;
}

HRESULT XXmlObjectIn::SetProgressCallback(XObjectProgressCallback)
{
    // Accepted without effect; reading reports no progress.
    return S_OK;
}

HRESULT XXmlObjectIn::SetInputHook(IXObjectInputHook* pHook)
{
    // Held without a reference, so the hook must outlive the reading.
    m_pInputHook = pHook;
    return S_OK;
}

HRESULT XXmlObjectIn::SetTypeResolver(IXTypeResolver* pResolver)
{
    // The new resolver gets its reference before the old one loses its own; otherwise setting the
    // same resolver again could destroy it.
    if (pResolver)
        pResolver->AddRef();
    if (m_pTypeResolver)
        m_pTypeResolver->Release();
    m_pTypeResolver = pResolver;
    return S_OK;
}

HRESULT XXmlObjectIn::AddPostLoadCallback(void* pUserData, XPostLoadCallback pfnCallback, int32_t nPriority)
{
    // Recorded for now: the calls run at the end of the top-level ReadObject, when the whole graph
    // has been read, and are dropped if the archive fails.
    m_PostLoadCalls.push_back({pUserData, pfnCallback, nPriority});
    return S_OK;
}

uint8_t XXmlObjectIn::GetClassVersion(QorClass* pClass)
{
    // The version is the class's present one; nothing in the archive is consulted.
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
    // Expat may still deliver a few callbacks after the stop, such as the end of an empty element;
    // the error state makes the handlers ignore them. The stop cannot be resumed, and the parse
    // call then returns an error, which ParsePass turns into E_FAIL.
    Trace(pszMessage);
    m_eState = kStateError;
    // Nothing more of this document will be used.
    if (m_pXmlParser)
        XML_StopParser(m_pXmlParser, XML_FALSE);
}

XML_Parser XXmlObjectIn::CreateParser(bool bTextHandlers)
{
    XML_Parser p = XML_ParserCreate(nullptr);
    if (p)
        InstallHandlers(p, bTextHandlers);
    return p;
}

void XXmlObjectIn::InstallHandlers(XML_Parser p, bool bTextHandlers)
{
    // Needed for a reset parser as well as for a new one, since a reset drops the user data and
    // the handlers. The first pass goes without the CDATA handlers, because it does not look at
    // field contents.
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &OnStartElement, &OnEndElement);
    // Text counts only inside a field element: the text handler is set
    // while one is open, so that the parser does not hand over the white
    // space between elements.
    if (bTextHandlers)
        XML_SetCdataSectionHandler(p, &OnStartCdata, &OnEndCdata);
    // An archive has no document type. Refusing one refuses every entity
    // definition with it, so no entity can expand into more text.
    XML_SetStartDoctypeDeclHandler(p, &OnDoctype);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
}

void XXmlObjectIn::TraceParserError()
{
    // Code and position come from the parser, so this has to run before the parser is freed or
    // reset.
    XTempString<512> message("XML parser error: '%s'\n", XML_ErrorString(XML_GetErrorCode(m_pXmlParser)));
    Trace(message);
    message.Format("error near line %d, column %d\n", static_cast<int>(XML_GetCurrentLineNumber(m_pXmlParser)),
                   static_cast<int>(XML_GetCurrentColumnNumber(m_pXmlParser)));
    Trace(message);
}

HRESULT XXmlObjectIn::Parse()
{
    QOR_ASSERT(m_pXmlParser == 0);
    if (m_pXmlParser || !m_pStream)
        return E_FAIL;
    // The archive may begin in the middle of the stream; the second pass has to return to this
    // place and not to the stream's start.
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
    HRESULT hrResult = ParsePass();
    // A document cut short gets here with success, so the objects before the cut are still read in
    // the second pass and the fault is reported there.
    if (XSUCCEEDED(hrResult) && m_eState != kStateError)
    {
        m_bFirstPass = false;
        hrResult = m_pStream->Seek(nStart, kSeekSet, nullptr);
        if (XSUCCEEDED(hrResult))
        {
            // A reset parser is a new one that keeps its buffer, which by now
            // is as large as the document.
            if (XML_ParserReset(m_pXmlParser, nullptr))
                InstallHandlers(m_pXmlParser, true);
            else
            {
                XML_ParserFree(m_pXmlParser);
                m_pXmlParser = CreateParser(true);
            }
            if (!m_pXmlParser)
                hrResult = E_OUTOFMEMORY;
        }
        if (XSUCCEEDED(hrResult))
        {
            // The first pass left the machine at its end state or, in a document cut short,
            // somewhere inside; the second has to start again at the root element.
            m_eState = kStateExpectArchive;
            m_bInCdata = false;
            hrResult = ParsePass();
        }
    }
    if (m_pXmlParser)
        XML_ParserFree(m_pXmlParser);
    // Error and the destructor both test this pointer, so it must not keep the address of a freed
    // parser.
    m_pXmlParser = nullptr;
    // A document that ends early leaves the pass short of its end.
    if (XSUCCEEDED(hrResult) && m_eState != kStateDone && m_eState != kStateError)
    {
        // The result code is still a success here; ReadObject looks at the state as well and makes
        // it E_FAIL.
        Trace("The archive ends before its root element closes\n");
        m_eState = kStateError;
    }
    return hrResult;
}

namespace
{
// The faults the parser finds only because the document ends where it does.
// Handed the same bytes as a piece with more to follow, it would have made
// the same calls and waited for the rest instead.
bool FaultOfTheEnd(XML_Error eError)
{
    switch (eError)
    {
    case XML_ERROR_NO_ELEMENTS:
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR:
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
        return true;
    default:
        return false;
    }
}
} // namespace

HRESULT XXmlObjectIn::ParsePass()
{
    // The rest of the stream goes to the parser as one final piece when the
    // stream tells its size: between pieces the parser counts lines and
    // columns over every byte, a tenth of its work, while with no piece to
    // follow it works a position out only for an error report. The stream
    // is still read 16 KB at a time, straight into the parser's buffer.
    //
    // The first pass must not report what only the document's end reveals
    // (a document cut short): its fault would come before the objects read
    // in the second pass. So a fault of the end in the first pass ends the
    // pass as the end of the stream would have ended it, and the second pass
    // reports it.
    constexpr uint32_t kMaxPiece = 1u << 30;
    // This size stays in use when the stream cannot tell its size or position.
    uint32_t nPiece = kReadSize;
    XStreamStats stats = {};
    uint32_t nPosition = 0;
    // A stream of 1000 bytes read from 0 gets a piece of 1001: one read brings 1000 bytes, the
    // next asks for one more, gets none and so finds the end within the same piece. The cap keeps
    // the size within the int that the parser's calls take.
    if (XSUCCEEDED(m_pStream->Stat(&stats)) && XSUCCEEDED(m_pStream->Seek(0, kSeekCurrent, &nPosition)) &&
        stats.nSize >= nPosition)
        // One byte more, so that the read that finds the end fits as well.
        nPiece = std::min(stats.nSize - nPosition, kMaxPiece - 1) + 1;
    for (;;)
    {
        char* pBuffer = static_cast<char*>(XML_GetBuffer(m_pXmlParser, static_cast<int>(nPiece)));
        if (!pBuffer)
            return E_OUTOFMEMORY;
        uint32_t nHave = 0;
        bool bEnd = false;
        HRESULT hrRead = S_OK;
        while (nHave < nPiece)
        {
            const uint32_t nAsk = std::min(kReadSize, nPiece - nHave);
            uint32_t nRead = 0;
            HRESULT hr = m_pStream->Read(pBuffer + nHave, nAsk, &nRead);
            // A count above the request would carry nHave past the buffer, so it counts as nothing
            // read.
            if (nRead > nAsk)
                nRead = 0;
            if (XFAILED(hr) && hr != XE_STREAM_END)
            {
                // What came before the failed read is parsed as it would
                // have been piece by piece; the read's failure is the result.
                hrRead = hr;
                break;
            }
            // Counted before the test for the end, because the result XE_STREAM_END may come along
            // with the last bytes.
            nHave += nRead;
            if (nRead == 0 || hr == XE_STREAM_END)
            {
                bEnd = true;
                break;
            }
        }
        // A failed read does not make the piece final; otherwise the parser would complain about a
        // document cut short and hide the read's own failure.
        const bool bFinal = bEnd && XSUCCEEDED(hrRead);
        if (XML_ParseBuffer(m_pXmlParser, static_cast<int>(nHave), bFinal ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
        {
            if (bFinal && m_bFirstPass && m_eState != kStateError && FaultOfTheEnd(XML_GetErrorCode(m_pXmlParser)))
                return S_OK;
            TraceParserError();
            return E_FAIL;
        }
        if (m_eState == kStateError)
            return E_FAIL;
        if (XFAILED(hrRead) || bFinal)
            return hrRead;
        // The stream holds more than it told: the rest piece by piece.
        nPiece = kReadSize;
    }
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
    // The states follow the nesting: qorArchive holds qorArchiveHeader and qorObjects, the header
    // holds units and these hold classes, while qorObjects holds one element per object with its
    // field elements inside. An element out of place ends the parsing with an error, but an
    // unknown attribute of a unit or class is just traced.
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
        // Both passes see the header; storing it in the second one too would list each unit twice.
        if (m_bFirstPass)
        {
            m_Units.push_back({});
            for (const char** pp = ppszAttributes; pp[0]; pp += 2)
            {
                // The parser's list alternates names and values and ends with a null pointer, so a
                // name is followed by its value.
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
            // A class element has no state of its own. Its end tag arrives while the state is
            // still kStateInUnit and is ignored there, since its name is not "unit".
            m_Units.back().classes.push_back(cls);
        }
        break;
    case kStateInObjects:
        // ObjectStart may fail, and the state must not cover up the error it has set.
        ObjectStart(pszName, ppszAttributes);
        if (m_eState != kStateError)
            m_eState = kStateInObject;
        break;
    case kStateInObject:
        // The first pass follows the fields for their nesting and keeps nothing of them, not even
        // their text.
        if (!m_bFirstPass)
        {
            // A field's attributes go behind the object's own in the same list, and the field
            // remembers its range. With two attributes on the object and one on the first field,
            // the object has the range 0 to 2 and the field 2 to 3, ends excluded.
            const uint32_t nFirstAttribute = static_cast<uint32_t>(m_Attributes.size());
            AddAttributes(ppszAttributes);
            XmlFieldElement& element = m_Fields.emplace_back();
            const Key name = KeyOf(pszName);
            element.uNameHash = name.uHash;
            element.name = AddText(pszName, name.nLength);
            element.nFirstAttribute = nFirstAttribute;
            element.nEndAttribute = static_cast<uint32_t>(m_Attributes.size());
            // Set after the names and attribute values have been added, so that the content begins
            // at the end of m_Text and can grow there until the element closes.
            element.content.nOffset = static_cast<uint32_t>(m_Text.size());
            XML_SetCharacterDataHandler(m_pXmlParser, &OnCharacterData);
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
        if (!m_bFirstPass)
        {
            // White space up to the next field is no longer handed over. The terminator added
            // below is not part of the content's length; it lets the text be passed to the input
            // hook as a C string.
            XML_SetCharacterDataHandler(m_pXmlParser, nullptr);
            // The content's terminator.
            m_Text.push_back('\0');
        }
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
    // Starts from empty lists, so the object's own attributes begin at index 0.
    ClearObjectData();
    AddAttributes(ppszAttributes);
    m_ObjectData.nEndAttribute = static_cast<uint32_t>(m_Attributes.size());
    m_ObjectData.strClass = pszName;
    if (m_bFirstPass)
    {
        // Without a resolver, or for a name it does not know, the archive fails as a whole;
        // objects are not skipped one by one.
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
                // Taking a reference and giving it back lets an object that was created without
                // one destroy itself.
                pUnk->AddRef();
                pUnk->Release();
            }
            Error(XTempString<256>("Unable to create type '%s'\n", pszName));
            return;
        }
        // The reference from the interface query passes to m_ObjectData, and ClearObjectData gives
        // it back.
        m_ObjectData.pObject = pObj;
        return;
    }
    // Second pass: the object made in the first one is found again by its id. The attribute is
    // looked at without being taken.
    const XmlAttribute* pId = FindAttribute(0, m_ObjectData.nEndAttribute, KeyOf("id"));
    if (!QOR_CHECK(pId, "itAttr != m_ObjectData.m_AttributeList.end()"))
        return;
    auto itId = m_ObjectIdMap.find(std::string_view(Text(pId->value), pId->value.nLength));
    // If the id leads to no object, pObject stays null, and ObjectEnd passes over the element
    // without a Read.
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
        // The hook is not told about a missing id, as the first pass reports no values.
        TextView id;
        bool bFound = Lookup(KeyOf("id"), &id, false);
        QOR_ASSERT(bFound == true);
        // The list's size before the push is the index the object is about to get: 1 for the
        // first. If an id occurs twice, the later object replaces the earlier one in the map.
        if (bFound)
            m_ObjectIdMap[std::string(id.p, id.n)] = static_cast<uint32_t>(m_Objects.size());
        if (m_ObjectData.pObject)
        {
            // The list takes a reference of its own, because ClearObjectData below gives up the
            // one in m_ObjectData.
            m_ObjectData.pObject->AddRef();
            m_Objects.push_back(m_ObjectData.pObject);
        }
        ClearObjectData();
        return;
    }
    IXSerializable* pObject = m_ObjectData.pObject;
    if (pObject)
    {
        // The object pulls its values through the typed reads while the state is still
        // kStateInObject; that is how a ReadObject call from inside Read is known to mean a
        // reference.
        pObject->Read(this);
        if (m_pInputHook)
        {
            // What the object did not ask for goes to the hook, fields first. Of the attributes,
            // just the object's own range is reported, not those of its fields.
            for (const XmlFieldElement& element : m_Fields)
                if (!element.bTaken)
                    m_pInputHook->OnUnreadValue(pObject, Text(element.name), Text(element.content));
            for (uint32_t i = 0; i < m_ObjectData.nEndAttribute; ++i)
                if (!m_Attributes[i].bTaken)
                    m_pInputHook->OnUnreadValue(pObject, Text(m_Attributes[i].name), Text(m_Attributes[i].value));
        }
    }
    ClearObjectData();
}

void XXmlObjectIn::OnCharacterData(void* pUser, const char* pText, int nLength)
{
    XXmlObjectIn* pThis = static_cast<XXmlObjectIn*>(pUser);
    if (pThis->m_bFirstPass || pThis->m_eState != kStateInField || pThis->m_Fields.empty() || nLength <= 0)
        return;
    XmlFieldElement& element = pThis->m_Fields.back();
    if (element.bDecoded)
        return;
    size_t n = static_cast<size_t>(nLength);
    if (pThis->m_bInCdata)
    {
        // A CDATA section holds base64, and the decoder has no notion of line breaks: it would
        // decode one like a character and shift everything after it. So a piece loses the line
        // break at its end.
        if (n > 0 && pText[n - 1] == '\n')
            --n;
        if (n > 0 && pText[n - 1] == '\r')
            --n;
        element.bCdata = true;
    }
    // The content is the last text of the buffer while its element is open.
    pThis->m_Text.append(pText, n);
    // The parser may hand over one content in several pieces, so the length adds up over the
    // calls.
    element.content.nLength += static_cast<uint32_t>(n);
}

void XXmlObjectIn::OnStartCdata(void* pUser)
{
    static_cast<XXmlObjectIn*>(pUser)->m_bInCdata = true;
}

void XXmlObjectIn::OnEndCdata(void* pUser)
{
    XXmlObjectIn* pThis = static_cast<XXmlObjectIn*>(pUser);
    pThis->m_bInCdata = false;
    if (pThis->m_bFirstPass || pThis->m_eState != kStateInField || pThis->m_Fields.empty())
        return;
    XmlFieldElement& element = pThis->m_Fields.back();
    if (element.bDecoded)
        return;
    // Decoded into a separate vector, since the source lies in the very part of m_Text that the
    // result replaces.
    std::vector<uint8_t> bytes;
    // A malformed block is traced and becomes an empty one; the reading goes on.
    if (XFAILED(QorXmlBase64Decode(bytes, pThis->Text(element.content), element.content.nLength)))
        Trace(XTempString<256>("Byte block '%s' is malformed\n", pThis->Text(element.name)));
    // The block replaces the text; text after it is not taken.
    pThis->m_Text.resize(element.content.nOffset);
    pThis->m_Text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    element.content.nLength = static_cast<uint32_t>(bytes.size());
    element.bCdata = true;
    // From now on the content is raw bytes, which may include zeros, so its length counts and not
    // its terminator.
    element.bDecoded = true;
}

// ---------------------------------------------------------------------------
// Objects

HRESULT XXmlObjectIn::ReadObject(IXSerializable** ppObject, const char* pszName)
{
    // The same method serves two callers, and the state tells which one it is: kStateIdle means
    // the top-level call, which reads the archive; kStateInObject means a call from an object's
    // Read, which asks for a reference.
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
        // The null entry alone makes the size 1. An archive without objects therefore succeeds and
        // leaves *ppObject as it was. Otherwise *ppObject must hold null or a reference on entry,
        // since the old one is released.
        if (m_Objects.size() > 1 && ppObject)
        {
            if (*ppObject)
                (*ppObject)->Release();
            *ppObject = m_Objects[1];
            (*ppObject)->AddRef();
        }
        std::vector<PostLoad> calls;
        // The list is swapped out, so a callback that registers another one does not change the
        // list being walked; the added call is not run here.
        calls.swap(m_PostLoadCalls);
        // Higher priorities run first, and equal ones keep the order in which they were
        // registered: A with 5, B with 1 and C with 5 run as A, C, B.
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
        XmlFieldElement* pField = FindField(pszName);
        IXSerializable* pNew = nullptr;
        if (pField)
        {
            // The field's href attribute holds the id of the object it refers to.
            const XmlAttribute* pHref = FindAttribute(pField->nFirstAttribute, pField->nEndAttribute, KeyOf("href"));
            auto itId = pHref ? m_ObjectIdMap.find(std::string_view(Text(pHref->value), pHref->value.nLength))
                              : m_ObjectIdMap.end();
            // The ids "obj-0" and "Null" pass this test and give the null entry, so a reference
            // written as null is not traced as a broken one.
            if (itId == m_ObjectIdMap.end() || itId->second >= m_Objects.size())
                Trace(XTempString<256>("Reference '%s' names no object of the archive; read as null\n",
                                       pszName ? pszName : ""));
            else
                pNew = m_Objects[itId->second];
            // Taken even when the reference leads nowhere, so that in an array the next call moves
            // on to the next element.
            Take(pField);
        }
        if (ppObject)
        {
            // The new object gets its reference before the old one is released, as both may be the
            // same object. A missing field sets *ppObject to null.
            if (pNew)
                pNew->AddRef();
            if (*ppObject)
                (*ppObject)->Release();
            *ppObject = pNew;
        }
        return S_OK;
    }
    case kStateError:
        // After an error *ppObject is left as it was.
        return S_OK;
    default:
        // A finished archive leaves the state kStateDone, so a second top-level call ends here:
        // one reader reads one archive.
        m_eState = kStateError;
        return S_OK;
    }
}

HRESULT XXmlObjectIn::ReadObjectArray(IXSerializable** ppObjects, uint32_t nCount, const char* pszName)
{
    for (uint32_t i = 0; i < nCount; ++i)
    {
        // Each call takes the next element of the same name in document order. Without a
        // destination the elements are still taken.
        HRESULT hr = ReadObject(ppObjects ? &ppObjects[i] : nullptr, pszName);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// Values

XXmlObjectIn::TextSpan XXmlObjectIn::AddText(const char* psz, size_t n)
{
    // An offset is kept instead of a pointer, because m_Text may move when it grows. The n
    // characters must be followed by a terminator, since n + 1 are copied.
    TextSpan span;
    span.nOffset = static_cast<uint32_t>(m_Text.size());
    span.nLength = static_cast<uint32_t>(n);
    // With its terminator, which the text has already.
    m_Text.append(psz, n + 1);
    return span;
}

void XXmlObjectIn::AddAttributes(const char** ppszAttributes)
{
    for (const char** pp = ppszAttributes; pp[0]; pp += 2)
    {
        XmlAttribute& attribute = m_Attributes.emplace_back();
        const Key name = KeyOf(pp[0]);
        attribute.uNameHash = name.uHash;
        attribute.name = AddText(pp[0], name.nLength);
        attribute.value = AddText(pp[1], std::strlen(pp[1]));
    }
}

XXmlObjectIn::Key XXmlObjectIn::KeyOf(const char* pszName)
{
    Key key;
    // The key borrows the name, which has to live as long as the key. A null name leaves a null
    // pointer in it, and Lookup takes that as not found.
    key.psz = pszName;
    if (pszName)
    {
        size_t nLength = 0;
        key.uHash = NameHash(pszName, &nLength);
        key.nLength = static_cast<uint32_t>(nLength);
    }
    return key;
}

bool XXmlObjectIn::SameName(uint32_t uHash, TextSpan name, const Key& key) const
{
    // Equal hashes do not prove equal names, so the characters are compared as well; the hash and
    // the length just rule out most candidates early.
    if (uHash != key.uHash || name.nLength != key.nLength)
        return false;
    // Names are short: a loop costs less than a call.
    const char* p = Text(name);
    for (uint32_t i = 0; i < key.nLength; ++i)
        if (p[i] != key.psz[i])
            return false;
    return true;
}

XXmlObjectIn::XmlAttribute* XXmlObjectIn::FindAttribute(uint32_t nFrom, uint32_t nEnd, const Key& key)
{
    for (uint32_t i = nFrom; i < nEnd; ++i)
    {
        XmlAttribute& a = m_Attributes[i];
        if (!a.bTaken && SameName(a.uNameHash, a.name, key))
            return &a;
    }
    return nullptr;
}

XXmlObjectIn::XmlFieldElement* XXmlObjectIn::FindField(const char* pszName)
{
    return pszName ? FindField(KeyOf(pszName)) : nullptr;
}

XXmlObjectIn::XmlFieldElement* XXmlObjectIn::FindField(const Key& key)
{
    // The fields before m_nFirstField have been taken, so the search can skip them; those taken
    // out of order after it are passed over by their flag.
    for (size_t i = m_nFirstField; i < m_Fields.size(); ++i)
    {
        XmlFieldElement& e = m_Fields[i];
        if (!e.bTaken && SameName(e.uNameHash, e.name, key))
            return &e;
    }
    return nullptr;
}

void XXmlObjectIn::Take(XmlFieldElement* pField)
{
    pField->bTaken = true;
    // Moves past the taken fields at the front. Taking field 1 before field 0 leaves the index at
    // 0, and taking field 0 then moves it to 2. This keeps reads in the order of writing from
    // searching the list from its start each time.
    while (m_nFirstField < m_Fields.size() && m_Fields[m_nFirstField].bTaken)
        ++m_nFirstField;
}

bool XXmlObjectIn::Lookup(const Key& key, TextView* pText, bool bTellHook)
{
    if (!key.psz)
        return false;
    // Attributes are looked for from the first one not taken: values are
    // mostly read in the order they were written.
    auto TakeAttribute = [&](uint32_t* pnFrom, uint32_t nEnd) {
        XmlAttribute* pAttribute = FindAttribute(*pnFrom, nEnd, key);
        if (!pAttribute)
            return false;
        pAttribute->bTaken = true;
        // The start of the range moves on for good, in the object's or the element's own record,
        // by the same rule as in Take.
        while (*pnFrom < nEnd && m_Attributes[*pnFrom].bTaken)
            ++*pnFrom;
        // Attribute values are used as the parser gave them; the second unescaping applies to
        // element text.
        pText->p = Text(pAttribute->value);
        pText->n = pAttribute->value.nLength;
        return true;
    };
    // Inside an attribute group the search ends with the element's attributes: a name not found
    // there is not looked for in the object, and the hook does not hear of it.
    if (m_pCurrentElement)
        return TakeAttribute(&m_pCurrentElement->nFirstAttribute, m_pCurrentElement->nEndAttribute);
    // The object's attributes come before its fields, so if both have the name, the attribute is
    // read first and the field by the next read of that name.
    if (TakeAttribute(&m_ObjectData.nFirstAttribute, m_ObjectData.nEndAttribute))
        return true;
    if (XmlFieldElement* pField = FindField(key))
    {
        // An empty element is an empty value, taken like any other so that
        // the elements of the same name after it keep their places.
        std::string_view text = Unescaped(std::string_view(Text(pField->content), pField->content.nLength), m_Unescaped);
        pText->p = text.data();
        pText->n = text.size();
        Take(pField);
        return true;
    }
    if (bTellHook && m_pInputHook && m_ObjectData.pObject)
        m_pInputHook->OnMissingValue(m_ObjectData.pObject, key.psz);
    return false;
}

// The typed reads: each public read names its value once; an array read
// works the name out once for all its elements.
template <class T>
HRESULT XXmlObjectIn::ReadValue(T* pValue, const Key& key)
{
    TextView view;
    // The lookup comes first so that a null destination still takes the value and later values of
    // the same name keep their places. A missing value leaves *pValue untouched with S_OK, so a
    // default set by the caller survives.
    if (!Lookup(key, &view, true) || !pValue)
        return S_OK;
    const std::string_view text(view.p, view.n);
    if constexpr (std::is_same_v<T, bool>)
    {
        // Other text, "1" for example, leaves the value as it was.
        if (text == "true")
            *pValue = true;
        else if (text == "false")
            *pValue = false;
    }
    else if constexpr (std::is_floating_point_v<T>)
        *pValue = ParseReal<T>(text);
    else if constexpr (std::is_same_v<T, XString>)
        pValue->Assign(view.p, static_cast<uint32_t>(view.n));
    else
        *pValue = static_cast<T>(ParseInteger(text));
    return S_OK;
}

template <>
HRESULT XXmlObjectIn::ReadValue<GUID>(GUID* pValue, const Key& key)
{
    TextView text;
    if (!Lookup(key, &text, true))
        return S_OK;
    // The zeroed buffer lets the fixed positions below be tested on a text of whatever length: a
    // short one shows zeros there and fails, and the last byte stays a terminator.
    char a[128] = {};
    std::memcpy(a, text.p, std::min<size_t>(text.n, 127));
    // The form is {8-4-4-4-12} hex digits, which puts the dashes at 9, 14, 19 and 24 and the
    // closing brace at 37. A bad text is an error, unlike a missing one, and ends an array read at
    // that element.
    if (a[0] != '{' || a[9] != '-' || a[14] != '-' || a[19] != '-' || a[24] != '-' || a[37] != '}')
        return E_FAIL;
    if (pValue)
    {
        pValue->Data1 = HexField(a, 1, 8);
        pValue->Data2 = static_cast<uint16_t>(HexField(a, 10, 13));
        pValue->Data3 = static_cast<uint16_t>(HexField(a, 15, 18));
        // Where each two-digit byte of Data4 begins. The step from 22 to 25 skips the dash at 24.
        static const uint32_t c_auFrom[8] = {20, 22, 25, 27, 29, 31, 33, 35};
        for (uint32_t i = 0; i < 8; ++i)
            pValue->Data4[i] = static_cast<uint8_t>(HexField(a, c_auFrom[i], c_auFrom[i] + 1));
    }
    return S_OK;
}

template <class T, class F>
HRESULT XXmlObjectIn::ReadValues(T* pValues, uint32_t nCount, const char* pszName, F read)
{
    const Key key = KeyOf(pszName);
    for (uint32_t i = 0; i < nCount; ++i)
    {
        // An element missing from the archive is no failure, so an array longer than the stored
        // one keeps the caller's values at its end.
        HRESULT hr = read(pValues ? &pValues[i] : nullptr, key);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

#define QOR_XML_READ(Name, T)                                                                \
    HRESULT XXmlObjectIn::Name(T* pValue, const char* pszName)                               \
    {                                                                                        \
        return ReadValue(pValue, KeyOf(pszName));                                            \
    }                                                                                        \
    HRESULT XXmlObjectIn::Name##Array(T* pValues, uint32_t nCount, const char* pszName)      \
    {                                                                                        \
        return ReadValues(pValues, nCount, pszName,                                          \
                          [this](T* p, const Key& key) { return ReadValue(p, key); });       \
    }

// The uses stand below the GUID specialisation of ReadValue, which must be declared before
// something instantiates it.
QOR_XML_READ(ReadGuid, GUID)
QOR_XML_READ(ReadString, XString)
QOR_XML_READ(ReadFloat64, double)
QOR_XML_READ(ReadFloat32, float)
QOR_XML_READ(ReadUint64, uint64_t)
QOR_XML_READ(ReadInt64, int64_t)
QOR_XML_READ(ReadUint32, uint32_t)
QOR_XML_READ(ReadInt32, int32_t)
QOR_XML_READ(ReadUint16, uint16_t)
QOR_XML_READ(ReadInt16, int16_t)
QOR_XML_READ(ReadUint8, uint8_t)
QOR_XML_READ(ReadInt8, int8_t)
QOR_XML_READ(ReadBool, bool)

HRESULT XXmlObjectIn::ReadEnum(uint32_t* pValue, const char* const* ppszValueNames, const char* pszName)
{
    return ReadEnumValue(pValue, ppszValueNames, KeyOf(pszName));
}

HRESULT XXmlObjectIn::ReadEnumValue(uint32_t* pValue, const char* const* ppszValueNames, const Key& key)
{
    TextView view;
    if (!Lookup(key, &view, true) || !pValue || !ppszValueNames || !ppszValueNames[0])
        return S_OK;
    const std::string_view text(view.p, view.n);
    // The archive may give a name in full or without the prefix the names share. For COLOR_RED and
    // COLOR_GREEN the prefix is 6 long, and both "COLOR_GREEN" and "GREEN" give 1. With a single
    // name the prefix is the whole name, so an empty text matches it too.
    size_t nPrefix = EnumPrefix(ppszValueNames, true);
    for (uint32_t i = 0; ppszValueNames[i]; ++i)
    {
        const char* psz = ppszValueNames[i];
        // The first match wins. Text that matches no name leaves *pValue unchanged, with S_OK.
        if (text == psz || (std::strlen(psz) >= nPrefix && text == psz + nPrefix))
        {
            *pValue = i;
            break;
        }
    }
    return S_OK;
}

HRESULT XXmlObjectIn::ReadEnumArray(uint32_t* pValues, uint32_t nCount, const char* const* ppszValueNames,
                                    const char* pszName)
{
    return ReadValues(pValues, nCount, pszName, [this, ppszValueNames](uint32_t* p, const Key& key) {
        return ReadEnumValue(p, ppszValueNames, key);
    });
}

HRESULT XXmlObjectIn::ReadBytes(void* pData, uint32_t nCount, const char* pszName)
{
    // Goes to the fields directly and not through Lookup: a block may contain the byte '&', and
    // unescaping could change its content. A missing block leaves the destination untouched and is
    // not told to the hook.
    XmlFieldElement* pField = FindField(pszName);
    if (!pField)
        return S_OK;
    HRESULT hr = S_OK;
    if (pData)
    {
        // A block shorter than asked is filled up with zeros and reported: 5 bytes stored for 8
        // wanted give three zeros and E_FAIL. A longer one is cut without an error. The field is
        // taken in both cases.
        size_t n = std::min<size_t>(nCount, pField->content.nLength);
        std::memcpy(pData, Text(pField->content), n);
        if (n < nCount)
        {
            std::memset(static_cast<uint8_t*>(pData) + n, 0, nCount - n);
            hr = E_FAIL;
        }
    }
    Take(pField);
    return hr;
}

HRESULT XXmlObjectIn::ReadArrayCount(uint32_t* pnCount, const char* pszName)
{
    // Counts without taking, so the array read that follows finds the same elements; it has to be
    // called before that read, since taken fields do not count.
    uint64_t nCount = 0;
    if (pszName)
    {
        const Key key = KeyOf(pszName);
        for (size_t i = m_nFirstField; i < m_Fields.size(); ++i)
        {
            const XmlFieldElement& e = m_Fields[i];
            if (!e.bTaken && SameName(e.uNameHash, e.name, key))
                nCount += e.bCdata ? e.content.nLength : 1;
        }
    }
    if (pnCount)
        *pnCount = static_cast<uint32_t>(std::min<uint64_t>(nCount, UINT32_MAX));
    return S_OK;
}

HRESULT XXmlObjectIn::BeginAttributes(const char* pszName, uint32_t)
{
    // Until EndAttributes, Lookup searches this element's attributes. The pointer stays good
    // because fields are added by the parser, which is waiting for the object's Read to return.
    m_pCurrentElement = FindField(pszName);
    // Remembered so that EndAttributes can tell a group that is absent from the archive from a
    // call without its BeginAttributes.
    m_bGroupMissing = !m_pCurrentElement;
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
    // The element is taken as a whole when its group ends, so that the next BeginAttributes of the
    // same name gets the next element. Attributes left unread in it are dropped without a report.
    m_pCurrentElement = nullptr;
    if (XmlFieldElement* pField = FindField(pszName))
        Take(pField);
    return S_OK;
}
