/*
 * Turns an object graph into an XML archive by running each object's Write twice against this same
 * class, with m_eState deciding what the calls do. While collecting, value calls put out no text
 * and SaveObject recurses through Collect, filling m_ObjectList and m_ObjectIndexMap.
 * WriteDocument then assigns ids and runs Write again, this time with values going through
 * WriteSingle and references looked up in the map. Text gathers in m_Buffer and reaches the stream
 * through Flush. The first error reported through Fail stays in m_hrError and decides the result
 * of the save. The stream, tag source and id generator must be set before the root SaveObject.
 */
#include "xml/XXmlObjectOut.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "xbase/IXStream.h"
#include "xbase/QorClassManager.h"
#include "xbase/XDebug.h"
#include "xml/XXmlBase64.h"
#include "xml/XXmlInstanceTag.h"
#include "xml/XXmlUnit.h"

using namespace XXml;


QOR_IMPLEMENT_CLASS(XXmlObjectOut, XXmlObjectOut, &CLSID_XXmlObjectOut, &g_XXmlUnit)

namespace
{
// Checked after an element is complete, so the buffer can grow past this size before it is
// flushed.
constexpr size_t kFlushSize = 16384;
constexpr uint32_t kBlockLine = 80;

std::string Number(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
// The result must fit in 63 characters, because n is the full formatted length even when vsnprintf
// truncates. The longest text made here is a GUID with 38 characters. A formatting error gives an
// empty string.
std::string Number(const char* pszFormat, ...)
{
    char a[64];
    va_list args;
    va_start(args, pszFormat);
    int n = std::vsnprintf(a, sizeof(a), pszFormat, args);
    va_end(args);
    return std::string(a, n > 0 ? static_cast<size_t>(n) : 0);
}

// Reals keep the archive's established text form, "%g" of the value as a
// double: six significant digits, so 1234.5678 is stored as 1234.57. Files
// written so far rely on it; a binary archive keeps every bit. The C locale's
// decimal point is used whatever the user's locale.
template <class T>
std::string Real(T value)
{
    char a[64];
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    // uselocale changes the calling thread only, so other threads keep their decimal point. If
    // newlocale fails, the number is formatted in the current locale.
    locale_t old = c ? uselocale(c) : static_cast<locale_t>(0);
    int n = std::snprintf(a, sizeof(a), "%g", static_cast<double>(value));
    if (c)
    {
        uselocale(old);
        freelocale(c);
    }
    return std::string(a, n > 0 ? static_cast<size_t>(n) : 0);
}

// Writes elements 0..n-1 in order; stops at and returns the first failure.
template <class F>
HRESULT ForEach(uint32_t nCount, F fn)
{
    for (uint32_t i = 0; i < nCount; ++i)
    {
        HRESULT hr = fn(i);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

// Upper-case hex in braces, grouped 8-4-4-4-12. The first two bytes of Data4 form the fourth group
// and the other six the last.
std::string GuidText(const GUID& g)
{
    return Number("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3, g.Data4[0],
                  g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}
} // namespace

// Decodes each sequence to its code point and then tests the value, since well-formed bytes can
// still encode something XML forbids. Empty text passes, and a zero byte fails as a control
// character.
bool QorXmlIsCarryable(const char* pText, size_t nLength)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pText);
    for (size_t i = 0; i < nLength;)
    {
        uint8_t c = p[i];
        if (c < 0x80)
        {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++i;
            continue;
        }
        // nMore is the number of continuation bytes and uCode starts with the payload bits of the
        // lead byte. For C3 A9, nMore is 1 and uCode starts as 3; the loop below makes it (3 << 6)
        // | 0x29 = 0xE9.
        size_t nMore;
        uint32_t uCode;
        if ((c & 0xE0) == 0xC0)
            nMore = 1, uCode = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            nMore = 2, uCode = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            nMore = 3, uCode = c & 0x07;
        else
            return false;
        // The text ends inside the sequence. This must come before the loop, which reads p[i +
        // nMore].
        if (nLength - i <= nMore)
            return false;
        for (size_t k = 1; k <= nMore; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            uCode = (uCode << 6) | (p[i + k] & 0x3F);
        }
        // Smallest code point that needs nMore continuation bytes. C0 80 decodes to 0, below the
        // 0x80 required for one such byte, so it is refused as overlong.
        static const uint32_t c_auMin[4] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms, surrogates, the two non-characters XML excludes
        // and values past Unicode's range.
        if (uCode < c_auMin[nMore] || (uCode >= 0xD800 && uCode <= 0xDFFF) || uCode == 0xFFFE || uCode == 0xFFFF ||
            uCode > 0x10FFFF)
            return false;
        i += nMore + 1;
    }
    return true;
}

// Stricter than XML, which also allows many non-ASCII letters. Null and empty names are refused,
// so callers can pass an unchecked pointer.
bool QorXmlIsName(const char* pszName)
{
    if (!pszName || !*pszName)
        return false;
    for (const char* p = pszName; *p; ++p)
    {
        char c = *p;
        bool bLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
        bool bOther = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!bLetter && !(bOther && p != pszName))
            return false;
    }
    return true;
}

XXmlObjectOut::XXmlObjectOut() = default;

// m_pTagSource is a plain pointer with a manual reference, unlike m_pStream, so it has to be
// released here.
XXmlObjectOut::~XXmlObjectOut()
{
    if (m_pTagSource)
        m_pTagSource->Release();
}

// Text still waiting in the buffer is dropped, not sent to the old or the new stream.
HRESULT XXmlObjectOut::SetStream(IXStream* pStream)
{
    m_pStream = pStream;
    m_Buffer.clear();
    return S_OK;
}

void XXmlObjectOut::SetTagSource(IXXmlTagSource* pSource)
{
    // The new source is referenced before the old one is released, so passing the current source
    // again cannot destroy it in between.
    if (pSource)
        pSource->AddRef();
    if (m_pTagSource)
        m_pTagSource->Release();
    m_pTagSource = pSource;
}

HRESULT XXmlObjectOut::SetSkipDefaultValues(bool bSkip)
{
    m_bSkipDefaultValues = bSkip;
    return S_OK;
}

// Keeps the first error but returns the one passed in. An object's Write may ignore a failed call,
// and the save still fails because SaveObject and WriteDocument look at m_hrError.
HRESULT XXmlObjectOut::Fail(HRESULT hr)
{
    if (XSUCCEEDED(m_hrError))
        m_hrError = hr;
    return hr;
}

// ---------------------------------------------------------------------------
// Text output

void XXmlObjectOut::Put(const char* psz)
{
    m_Buffer += psz;
}

// The full set is for attribute values, which stand in single quotes here. Element text uses the
// short set and keeps quotes, tabs and line feeds as they are. Escaping '>' also keeps "]]>" out
// of element text, where XML forbids it.
void XXmlObjectOut::PutEscaped(const char* pText, size_t nLength, bool bFullSet)
{
    for (size_t i = 0; i < nLength; ++i)
    {
        char c = pText[i];
        switch (c)
        {
        case '&': m_Buffer += "&amp;"; break;
        case '<': m_Buffer += "&lt;"; break;
        case '>': m_Buffer += "&gt;"; break;
        // A parser turns a raw carriage return into a line feed, and an
        // attribute's tab and line feed into blanks: references keep them.
        case '\r': m_Buffer += "&#13;"; break;
        case '"': m_Buffer += bFullSet ? "&quot;" : "\""; break;
        case '\'': m_Buffer += bFullSet ? "&apos;" : "'"; break;
        case '\t': m_Buffer += bFullSet ? "&#9;" : "\t"; break;
        case '\n': m_Buffer += bFullSet ? "&#10;" : "\n"; break;
        default: m_Buffer += c; break;
        }
    }
}

// The buffer is emptied on failure too, so text that failed to go out is never sent again. A short
// write counts as a failure even if the stream reports success.
HRESULT XXmlObjectOut::Flush()
{
    if (m_Buffer.empty())
        return S_OK;
    if (!m_pStream)
    {
        m_Buffer.clear();
        return Fail(E_POINTER);
    }
    uint32_t nWritten = 0;
    HRESULT hr = m_pStream->Write(m_Buffer.data(), static_cast<uint32_t>(m_Buffer.size()), &nWritten);
    if (XSUCCEEDED(hr) && nWritten != m_Buffer.size())
        hr = E_FAIL;
    m_Buffer.clear();
    return XFAILED(hr) ? Fail(hr) : S_OK;
}

// ---------------------------------------------------------------------------
// Objects

HRESULT XXmlObjectOut::SaveObject(IXSerializable* pObject, const char* pszName)
{
    QOR_ASSERT(pszName != 0);
    switch (m_eState)
    {
    case kStateIdle:
    {
        // Set before the recursive call below, which thereby reaches Collect instead of starting
        // another save.
        m_eState = kStateCollecting;
        m_uObjectCount = 0;
        m_ObjectList.clear();
        m_ObjectIndexMap.clear();
        // Entry 0 stands for the null reference, so real objects start at index 1. Being in the
        // list, its id "Null" is also reserved when ids are assigned.
        m_ObjectList.push_back({nullptr, XString("NilObject"), XString("Null")});
        m_hrError = S_OK;
        HRESULT hr = SaveObject(pObject, pszName ? pszName : "");
        // Picks up an error that an object's Write received but did not return.
        if (XSUCCEEDED(hr))
            hr = m_hrError;
        if (XFAILED(hr))
        {
            // Nothing has gone to the stream at this point, as the collecting pass produces no
            // text.
            m_eState = kStateWriting;
            return hr;
        }
        return WriteDocument();
    }
    case kStateCollecting:
        return Collect(pObject, pszName);
    case kStateWriting:
    {
        if (!QorXmlIsName(pszName))
            return Fail(E_INVALIDARG);
        // Collect never puts null in the map, so a null reference is not found and falls back to
        // entry 0, giving href='Null'.
        auto it = m_ObjectIndexMap.find(pObject);
        const XString& strId = m_ObjectList[it == m_ObjectIndexMap.end() ? 0 : it->second].strId;
        Put("      <");
        Put(pszName);
        Put(" href='");
        PutEscaped(strId, strId.GetLength(), true);
        Put("'/>\n");
        return m_Buffer.size() >= kFlushSize ? Flush() : S_OK;
    }
    default:
        QorAssertFailed(__FILE__, __LINE__, "false");
        return S_OK;
    }
}

// Adds an object the first time it is met, then follows its references depth first through its own
// Write. Null and already known objects succeed without a new entry, so a shared object is written
// once.
HRESULT XXmlObjectOut::Collect(IXSerializable* pObject, const char* pszName)
{
    if (!pObject || m_ObjectIndexMap.count(pObject))
        return S_OK;
    // Each level of references costs several stack frames, and this bounds the recursion. The root
    // is collected at depth 0.
    if (m_nDepth >= kMaxDepth)
    {
        QorTrace("XXmlObjectOut: the graph is deeper than %u references\n", kMaxDepth);
        return Fail(E_FAIL);
    }
    ++m_uObjectCount;
    // The list already holds entry 0, so before the push its size equals the new object's index.
    // For the first object both are 1.
    QOR_ASSERT(m_uObjectCount == m_ObjectList.size());
    XString strPreferred;
    // An object without a tag keeps an empty id here, and AssignIds fills it in later.
    if (g_bXXmlTaggingEnabled && m_pTagSource)
        if (XmlInstanceTag* pTag = m_pTagSource->GetInstanceTag(pObject))
            strPreferred = pTag->m_strTag;
    m_ObjectList.push_back({pObject, XString(pszName ? pszName : ""), strPreferred});
    // The object must be in the map before its Write runs. With A referring to B and B back to A,
    // the second visit to A then ends at once instead of recursing until the depth limit.
    m_ObjectIndexMap[pObject] = m_uObjectCount;
    ++m_nDepth;
    HRESULT hr = pObject->Write(this);
    --m_nDepth;
    // A failing Write would leave a document the object cannot read back.
    return XFAILED(hr) ? Fail(hr) : S_OK;
}

HRESULT XXmlObjectOut::SaveObjectArray(IXSerializable* const* ppObjects, uint32_t nCount, const char* pszName)
{
    // A null array is written as nCount null references, so the number of elements is kept.
    return ForEach(nCount, [&](uint32_t i) { return SaveObject(ppObjects ? ppObjects[i] : nullptr, pszName); });
}

// The counter only moves forward, and numbers whose id is taken are skipped: if a tag has already
// claimed "id-0", the first generated id is "id-1".
XString XXmlObjectOut::GenerateId()
{
    XString strId;
    do
    {
        int32_t n = m_uNextIdNumber++;
        strId.Format("%s-%d", "id", n);
    } while (m_UsedIds.count(strId));
    return strId;
}

// Works in list order, so when two objects prefer the same id the earlier one keeps it and the
// later one gets a generated id. This has to run after collecting and before any text, because a
// reference may name an object whose element comes later.
void XXmlObjectOut::AssignIds()
{
    for (Entry& entry : m_ObjectList)
    {
        if (!entry.strId.IsEmpty())
        {
            if (m_UsedIds.count(entry.strId))
                entry.strId = GenerateId();
        }
        else
        {
            XString strId;
            if (m_pIdGenerator && XSUCCEEDED(m_pIdGenerator->GenerateId(&strId, entry.pObject)))
                entry.strId = strId;
            else
                entry.strId = GenerateId();
        }
        m_UsedIds.insert(entry.strId);
    }
}

HRESULT XXmlObjectOut::WriteDocument()
{
    AssignIds();
    // Checked before the first Put, so an unusable id fails the save with nothing sent to the
    // stream.
    for (const Entry& entry : m_ObjectList)
        if (entry.strId.IsEmpty() || !QorXmlIsCarryable(entry.strId, entry.strId.GetLength()))
            return Fail(E_INVALIDARG);
    Put("<?xml version='1.0' ?>\n<qorArchive>\n");
    Put("  <qorObjects>\n");
    m_eState = kStateWriting;
    // Entry 0 has no object and gets no element. An error recorded during one object ends the loop
    // before the next.
    for (uint32_t i = 1; i <= m_uObjectCount && XSUCCEEDED(m_hrError); ++i)
    {
        // The reference stays valid across Write because SaveObject adds no entries in the writing
        // state.
        Entry& entry = m_ObjectList[i];
        QorClass* pClass = entry.pObject->GetClass();
        const char* pszClass = pClass ? pClass->GetClassName() : nullptr;
        if (!QorXmlIsName(pszClass))
            return Fail(E_INVALIDARG);
        Put("    <");
        Put(pszClass);
        Put(" id='");
        PutEscaped(entry.strId, entry.strId.GetLength(), true);
        Put("'>\n");
        // Second run of the object's Write. It must refer to the same objects as in the collecting
        // pass, since only those have entries and ids.
        HRESULT hr = entry.pObject->Write(this);
        if (XFAILED(hr))
            return Fail(hr);
        Put("    </");
        Put(pszClass);
        Put(">\n");
        // The result can be ignored, as a failed Flush is recorded in m_hrError, which the loop
        // condition tests.
        if (m_Buffer.size() >= kFlushSize)
            Flush();
    }
    if (XFAILED(m_hrError))
        return m_hrError;
    Put("  </qorObjects>\n");
    Put("</qorArchive>\n");
    Flush();
    return m_hrError;
}

// ---------------------------------------------------------------------------
// Values

HRESULT XXmlObjectOut::WriteSingle(const std::string& text, const char* pszName, bool bDefault, bool bCheckText)
{
    // Tested before the state, so a skipped default returns S_FALSE in both passes. S_FALSE is a
    // success code and does not stop an array or a save.
    if (bDefault && m_bSkipDefaultValues)
        return S_FALSE;
    if (m_eState != kStateWriting)
        return S_OK;
    QOR_ASSERT(pszName);
    // Names and text are checked in the writing pass only. bCheckText is false where the text is
    // formatted here and is plain ASCII, such as numbers.
    if (!QorXmlIsName(pszName) || (bCheckText && !QorXmlIsCarryable(text.data(), text.size())))
        return Fail(E_INVALIDARG);
    // Inside an attribute group the value becomes name='text' with a trailing blank; otherwise it
    // is an element on its own line.
    if (m_bEmitAttributes)
    {
        Put(pszName);
        Put("='");
        PutEscaped(text.data(), text.size(), true);
        Put("' ");
    }
    else
    {
        Put("      <");
        Put(pszName);
        Put(">");
        PutEscaped(text.data(), text.size(), false);
        Put("</");
        Put(pszName);
        Put(">\n");
    }
    return m_Buffer.size() >= kFlushSize ? Flush() : S_OK;
}

// Leaves the start tag open so that the following single values land in it as attributes. Pos with
// x = 1 and y = 2 becomes <Pos x='1' y='2' />. If all the values are skipped as defaults, the
// empty element <Pos /> remains. Every call needs a matching EndAttributes, and groups do not
// nest.
HRESULT XXmlObjectOut::BeginAttributes(const char* pszName, uint32_t)
{
    if (m_eState != kStateWriting)
        return S_OK;
    QOR_ASSERT(m_bEmitAttributes == false);
    if (!QorXmlIsName(pszName))
        return Fail(E_INVALIDARG);
    m_bEmitAttributes = true;
    Put("      <");
    Put(pszName);
    Put(" ");
    return S_OK;
}

HRESULT XXmlObjectOut::EndAttributes(const char*)
{
    if (m_eState != kStateWriting)
        return S_OK;
    Put("/>\n");
    m_bEmitAttributes = false;
    return S_OK;
}

// Elements are passed with bDefault false, so none is skipped: the number of elements is the only
// trace of the array's length. pValues must be valid unless nCount is 0.
#define QOR_XML_ARRAY(Name, T)                                                              \
    HRESULT XXmlObjectOut::Name##Array(const T* pValues, uint32_t nCount, const char* pszName) \
    {                                                                                      \
        return ForEach(nCount, [&](uint32_t i) { return Name(pValues[i], pszName, false); }); \
    }

QOR_XML_ARRAY(WriteFloat64, double)
QOR_XML_ARRAY(WriteFloat32, float)
QOR_XML_ARRAY(WriteUint64, uint64_t)
QOR_XML_ARRAY(WriteInt64, int64_t)
QOR_XML_ARRAY(WriteUint32, uint32_t)
QOR_XML_ARRAY(WriteInt32, int32_t)
QOR_XML_ARRAY(WriteUint16, uint16_t)
QOR_XML_ARRAY(WriteInt16, int16_t)
QOR_XML_ARRAY(WriteUint8, uint8_t)
QOR_XML_ARRAY(WriteInt8, int8_t)
QOR_XML_ARRAY(WriteBool, bool)

HRESULT XXmlObjectOut::WriteGuidArray(const GUID* pValues, uint32_t nCount, const char* pszName)
{
    return ForEach(nCount, [&](uint32_t i) { return WriteGuid(&pValues[i], pszName, false); });
}

HRESULT XXmlObjectOut::WriteStringArray(const XString* pValues, uint32_t nCount, const char* pszName)
{
    return ForEach(nCount, [&](uint32_t i) { return WriteString(&pValues[i], pszName, false); });
}

HRESULT XXmlObjectOut::WriteGuid(const GUID* pValue, const char* pszName, bool bDefault)
{
    // Refused in both passes. The error is returned without Fail, so it reaches the save through
    // the object's own Write.
    if (!pValue)
        return E_POINTER;
    return WriteSingle(GuidText(*pValue), pszName, bDefault, false);
}

HRESULT XXmlObjectOut::WriteString(const XString* pValue, const char* pszName, bool bDefault)
{
    if (!pValue)
        return E_POINTER;
    // Built with an explicit length, so an embedded zero byte reaches the text check and is
    // refused instead of cutting the string short.
    return WriteSingle(std::string(*pValue, pValue->GetLength()), pszName, bDefault, true);
}

HRESULT XXmlObjectOut::WriteFloat64(double dValue, const char* pszName, bool bDefault)
{
    return WriteSingle(Real(dValue), pszName, bDefault, false);
}

HRESULT XXmlObjectOut::WriteFloat32(float fValue, const char* pszName, bool bDefault)
{
    return WriteSingle(Real(fValue), pszName, bDefault, false);
}

HRESULT XXmlObjectOut::WriteUint64(uint64_t uValue, const char* pszName, bool bDefault)
{
    return WriteSingle(Number("%llu", static_cast<unsigned long long>(uValue)), pszName, bDefault, false);
}

HRESULT XXmlObjectOut::WriteInt64(int64_t nValue, const char* pszName, bool bDefault)
{
    return WriteSingle(Number("%lld", static_cast<long long>(nValue)), pszName, bDefault, false);
}

HRESULT XXmlObjectOut::WriteUint32(uint32_t uValue, const char* pszName, bool bDefault)
{
    return WriteSingle(Number("%u", uValue), pszName, bDefault, false);
}

HRESULT XXmlObjectOut::WriteInt32(int32_t nValue, const char* pszName, bool bDefault)
{
    return WriteSingle(Number("%d", nValue), pszName, bDefault, false);
}

HRESULT XXmlObjectOut::WriteUint16(uint16_t uValue, const char* pszName, bool bDefault)
{
    // The narrower integers widen without loss and produce the same text as their 32-bit forms.
    return WriteUint32(uValue, pszName, bDefault);
}

HRESULT XXmlObjectOut::WriteInt16(int16_t nValue, const char* pszName, bool bDefault)
{
    return WriteInt32(nValue, pszName, bDefault);
}

HRESULT XXmlObjectOut::WriteUint8(uint8_t uValue, const char* pszName, bool bDefault)
{
    return WriteUint32(uValue, pszName, bDefault);
}

HRESULT XXmlObjectOut::WriteInt8(int8_t nValue, const char* pszName, bool bDefault)
{
    return WriteInt32(nValue, pszName, bDefault);
}

HRESULT XXmlObjectOut::WriteBool(bool bValue, const char* pszName, bool bDefault)
{
    return WriteSingle(bValue ? "true" : "false", pszName, bDefault, false);
}

HRESULT XXmlObjectOut::WriteEnum(uint32_t uValue, const char* const* ppszValueNames, const char* pszName,
                                 bool bDefault)
{
    // The name table ends with a null pointer and needs at least one name. This and the range
    // check below run in the collecting pass too, so a bad value fails before any text is written.
    if (!ppszValueNames || !ppszValueNames[0])
    {
        QorAssertFailed(__FILE__, __LINE__, "ppIt[0]");
        return Fail(E_INVALIDARG);
    }
    // Finds the longest prefix shared by all names and leaves it out of the text: {"kRed",
    // "kBlue"} gives "Red" and "Blue". It compares characters, not words, so {"kOff", "kOn"} gives
    // "ff" and "n". Adding or renaming a name can therefore change the text of the other values.
    size_t nPrefix = std::strlen(ppszValueNames[0]);
    uint32_t uEnumCount = 1;
    for (const char* const* pp = ppszValueNames + 1; *pp; ++pp, ++uEnumCount)
    {
        size_t n = 0;
        while (n < nPrefix && (*pp)[n] == ppszValueNames[0][n])
            ++n;
        nPrefix = n;
    }
    // A single name would be its own prefix and leave empty text, so it is written whole.
    if (uEnumCount == 1)
        nPrefix = 0;
    if (!(uValue < uEnumCount))
    {
        QorAssertFailed(__FILE__, __LINE__, "uEnumValue < uEnumCount");
        return Fail(E_INVALIDARG);
    }
    return WriteSingle(ppszValueNames[uValue] + nPrefix, pszName, bDefault, true);
}

HRESULT XXmlObjectOut::WriteEnumArray(const uint32_t* pValues, uint32_t nCount, const char* const* ppszValueNames,
                                      const char* pszName)
{
    return ForEach(nCount, [&](uint32_t i) { return WriteEnum(pValues[i], ppszValueNames, pszName, false); });
}

HRESULT XXmlObjectOut::WriteBytes(const void* pData, uint32_t nCount, const char* pszName)
{
    if (m_eState != kStateWriting)
        return S_OK;
    QOR_ASSERT(pszName != 0);
    QOR_ASSERT(m_bEmitAttributes == false);
    // A block is an element of its own and cannot stand inside an open start tag, hence the
    // refusal within an attribute group. Null data is accepted only with a count of 0.
    if (!QorXmlIsName(pszName) || m_bEmitAttributes || (!pData && nCount))
        return Fail(E_INVALIDARG);
    std::vector<uint8_t> text;
    QorXmlBase64Encode(text, nCount, static_cast<const uint8_t*>(pData));
    Put("      <");
    Put(pszName);
    Put("><![CDATA[");
    // Each line starts with its line feed, and "]]>" follows the last one directly: 136 encoded
    // characters give lines of 80 and 56. The base64 alphabet has no ']', so the data cannot close
    // the CDATA section early.
    for (size_t i = 0; i < text.size(); i += kBlockLine)
    {
        m_Buffer += '\n';
        m_Buffer.append(reinterpret_cast<const char*>(text.data()) + i, std::min<size_t>(kBlockLine, text.size() - i));
    }
    Put("]]>\n      </");
    Put(pszName);
    Put(">\n");
    return m_Buffer.size() >= kFlushSize ? Flush() : S_OK;
}

HRESULT XXmlObjectOut::WriteChunk(const void*, uint32_t, const char*)
{
    // Succeeds without output, so the tag bytes do not appear in the document.
    return S_OK;
}

HRESULT XXmlObjectOut::WriteArrayCount(uint32_t, const char*)
{
    // Accepted and dropped, so an object's Write can announce a count without affecting the XML.
    return S_OK;
}
