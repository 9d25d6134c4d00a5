/*
 * Holds one script value whose kind can change: nothing, a bool, an integer, a float, a text, a
 * GUID, a native method or a reference to another value. Most setters and getters first follow
 * references through Target and act on the value at the end; SetXref and GetXref deal with the
 * reference itself. A getter that has to convert stores the result back, so reading can change the
 * kind. Texts and GUIDs live in counted buffers that copies share and that are replaced whole
 * rather than edited. Write and Read exchange a kind number followed by the data of that kind.
 */
#include "script/ScriptValue.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "script/ScriptNumber.h"
#include "script/ScriptReport.h"
#include "script/ScriptToken.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"

namespace
{
// The shared empty buffer: its count is never used for freeing, and its
// sixteen zero bytes are both the empty text and the null GUID.
struct EmptyBuffer
{
    int32_t nRefs;
    uint32_t nLength;
    alignas(8) uint8_t aData[16];
};
EmptyBuffer s_Empty = {1, 0, {0}};

// Largest text record read from a stream that cannot tell its size.
constexpr uint32_t kMaxUnboundedText = 16u << 20;

// The GUID as the failure texts and GetText print it.
struct GuidText
{
    // The text is 37 characters: two braces, 32 hex digits and three hyphens. With its NUL it
    // takes 38 of the 40 bytes.
    char sz[40];
    explicit GuidText(const uint8_t* p)
    {
        GUID g;
        std::memcpy(&g, p, sizeof(g));
        Script::Number::Format(sz, sizeof(sz), "{%.8X-%.4X-%.4X-%.2X%.2X%.2X%.2X%.2X%.2X%.2X%.2X}", g.Data1, g.Data2, g.Data3, g.Data4[0],
                               g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    }
};

// Compares the bytes and not the address, so a null GUID in a buffer of its own is recognised as
// well as the shared one.
bool IsNullGuid(const uint8_t* p)
{
    static const uint8_t aZero[16] = {0};
    return std::memcmp(p, aZero, 16) == 0;
}

// The whole text as a number, as the standard conversions read it (leading
// white space and a sign; the base from the prefix); false when characters
// are left over or there are no digits.
bool WholeUnsigned(const char* psz, uint32_t* pValue)
{
    // Base 0 lets the prefix choose the base, so "0x1F" gives 31. For "12ab" the parse stops at
    // 'a', short of pEnd, and for an empty text it does not move from psz; both are refused.
    const char* pEnd = psz + std::strlen(psz);
    const char* p = Script::Number::ParseUnsigned(psz, pEnd, 0, pValue);
    return p != psz && p == pEnd;
}

bool WholeSigned(const char* psz, int32_t* pValue)
{
    const char* pEnd = psz + std::strlen(psz);
    const char* p = Script::Number::ParseSigned(psz, pEnd, 0, pValue);
    return p != psz && p == pEnd;
}

bool WholeFloat(const char* psz, double* pValue)
{
    // Parsed as a double; GetFloat does the check that the result also fits a float.
    const char* pEnd = psz + std::strlen(psz);
    const char* p = Script::Number::ParseFloat(psz, pEnd, pValue);
    return p != psz && p == pEnd;
}

const char* BoolText(uint8_t b) { return b ? "true" : "false"; }
} // namespace

namespace Script
{
const char* Value::EmptyData() { return reinterpret_cast<const char*>(s_Empty.aData); }

Value::Buffer* Value::NewBuffer(uint32_t nLength)
{
    // The buffer's header and its data are one allocation, with the data directly behind the
    // header. The extra zeroed byte past nLength keeps the data terminated whatever is copied into
    // the first nLength bytes.
    Buffer* p = static_cast<Buffer*>(std::malloc(sizeof(Buffer) + nLength + 1));
    if (!p)
        return nullptr;
    p->nRefs = 1;
    p->nLength = nLength;
    std::memset(p + 1, 0, nLength + 1);
    return p;
}

Value::Buffer* Value::GetBuffer() const
{
    // Call this only on a value that holds a text or a GUID: any other kind would have its data
    // misread as a pointer.
    const char* p = m_nType == kType_Text ? m_Data.pText : reinterpret_cast<const char*>(m_Data.pGuid);
    // The shared empty buffer is recognised by its address and answered with null, which tells
    // callers that there is no count to change and nothing to free.
    if (p == EmptyData())
        return nullptr;
    // The value stores a pointer to the data, and the header lies just before it, so one step back
    // reaches the count and the length.
    return reinterpret_cast<Buffer*>(const_cast<char*>(p)) - 1;
}

const void* Value::GetBufferData() const
{
    // Returns the data as stored, without converting anything; null means that the value at the
    // end of the references is neither a text nor a GUID.
    const Value* t = Target();
    if (t->m_nType == kType_Text)
        return t->m_Data.pText;
    if (t->m_nType == kType_Guid)
        return t->m_Data.pGuid;
    return nullptr;
}

void Value::Clear()
{
    // Drops this value's share of its buffer and frees it with the last one. References are not
    // followed, so clearing a reference leaves its target as it was.
    if (HasBuffer())
    {
        Buffer* p = GetBuffer();
        if (p && --p->nRefs == 0)
            std::free(p);
    }
    m_nType = kType_None;
    m_Data.nRaw = 0;
}

Value::Value(const Value& other) : m_nType(other.m_nType), m_Data(other.m_Data)
{
    // The constructor has already copied the pointer, so the count must go up here or the first of
    // the two values to be cleared would free the buffer under the other. A copied reference leads
    // to the same target and takes no count.
    if (HasBuffer())
        if (Buffer* p = GetBuffer())
            ++p->nRefs;
}

Value& Value::operator=(const Value& other)
{
    if (this != &other)
    {
        // Take the new buffer before dropping the old: they may be one.
        Value copy(other);
        Clear();
        m_nType = copy.m_nType;
        m_Data = copy.m_Data;
        // The buffer's count already includes copy's share, which now belongs to this value.
        // Setting copy to no kind stops it from giving that share back when it goes out of scope.
        copy.m_nType = kType_None;
    }
    return *this;
}

Value* Value::Target()
{
    Value* p = this;
    // References can form a chain: if a refers to b and b is later made a reference to c, then a
    // reaches c through b.
    while (p->m_nType == kType_Xref)
    {
        // A null link ends the walk at the reference itself, so the result can still be of kind
        // kType_Xref. Assign tests for that, and the getters that switch on the target's kind fail
        // in their default case.
        if (!QOR_CHECK(p->m_Data.pXref != nullptr, "m_Data.m_X != 0"))
            return p;
        p = p->m_Data.pXref;
    }
    return p;
}

const Value* Value::Target() const { return const_cast<Value*>(this)->Target(); }

Value& Value::Assign(const Value& source)
{
    // Unlike operator=, which replaces this value even if it is a reference, this writes through
    // the reference and leaves the link in place.
    Value* t = Target();
    if (t->m_nType != kType_Xref)
        *t = source;
    return *this;
}

bool Value::Is(uint32_t nType) const { return Target()->m_nType == nType; }

// Returns a copy of the value at the end; later changes to the original do not reach it.
Value Value::Deref() const { return *Target(); }

HRESULT Value::SetBool(bool bValue)
{
    // As in the setters below, a reference stays a reference and its target receives the new
    // value. Clear must come before the new kind is set, because it needs the old kind to know
    // whether there is a buffer to release.
    Value* t = Target();
    t->Clear();
    t->m_nType = kType_Bool;
    t->m_Data.b = bValue ? 1 : 0;
    return S_OK;
}

HRESULT Value::SetUint(uint32_t nValue)
{
    Value* t = Target();
    t->Clear();
    t->m_nType = kType_Uint;
    t->m_Data.u = nValue;
    return S_OK;
}

HRESULT Value::SetSint(int32_t nValue)
{
    Value* t = Target();
    t->Clear();
    t->m_nType = kType_Sint;
    t->m_Data.s = nValue;
    return S_OK;
}

HRESULT Value::SetFloat(float fValue)
{
    Value* t = Target();
    // The old value is dropped before the check, so after a refused infinity or NaN the target
    // holds nothing.
    t->Clear();
    if (!std::isfinite(fValue))
    {
        Report(kReport_Failure, "Script::Value::SetFloat : *** FAILURE ***\n\t...non-finite value specified\n");
        return E_FAIL;
    }
    t->m_nType = kType_Float;
    t->m_Data.f = fValue;
    return S_OK;
}

void Value::SetTextBuffer(Buffer* pBuffer)
{
    // Takes over the caller's count on pBuffer without adding one; null selects the shared empty
    // text. It acts on this value itself, so callers resolve references first.
    Clear();
    m_nType = kType_Text;
    m_Data.pText = pBuffer ? reinterpret_cast<char*>(pBuffer + 1) : const_cast<char*>(EmptyData());
}

HRESULT Value::SetText(const char* pszText)
{
    Value* t = Target();
    if (!pszText || !*pszText)
    {
        t->SetTextBuffer(nullptr);
        return S_OK;
    }
    size_t n = std::strlen(pszText);
    // Keeps the length with its terminator well inside 32 bits for the casts and sums that follow.
    if (n >= 0x7FFFFFF0u)
        return E_OUTOFMEMORY;
    // The stored length counts the NUL: "abc" gives 4. Write and Read rely on this, as the
    // terminator is part of the record.
    Buffer* p = NewBuffer(static_cast<uint32_t>(n + 1));
    if (!p)
        return E_OUTOFMEMORY;
    std::memcpy(p + 1, pszText, n + 1);
    // The old text may be the one being set: it is dropped only now.
    t->SetTextBuffer(p);
    return S_OK;
}

HRESULT Value::SetGuid(const GUID* pGuid)
{
    Value* t = Target();
    // A null pointer and an all-zero GUID both select the shared buffer, so neither needs an
    // allocation.
    if (!pGuid || IsNullGuid(reinterpret_cast<const uint8_t*>(pGuid)))
    {
        t->Clear();
        t->m_nType = kType_Guid;
        t->m_Data.pGuid = s_Empty.aData;
        return S_OK;
    }
    Buffer* p = NewBuffer(16);
    if (!p)
        return E_OUTOFMEMORY;
    // Copied before Clear because pGuid may point into the buffer that Clear releases. If the
    // allocation fails, the old value is still in place.
    std::memcpy(p + 1, pGuid, 16);
    t->Clear();
    t->m_nType = kType_Guid;
    t->m_Data.pGuid = reinterpret_cast<uint8_t*>(p + 1);
    return S_OK;
}

HRESULT Value::SetMethod(const Native* pMethod)
{
    Value* t = Target();
    t->Clear();
    t->m_nType = kType_Trap;
    // Only the address is kept, with no count, so the method's description must outlive the value.
    t->m_Data.pMethod = pMethod;
    return S_OK;
}

HRESULT Value::SetXref(Value& target)
{
    // The end of the target's chain is found before Clear, since this value may itself be a link
    // in it. Storing the end keeps new references one step long.
    Value* pTarget = target.Target();
    Clear();
    // A reference to itself would never end.
    if (!QOR_CHECK(pTarget != this, "pTarget != this"))
        return E_FAIL;
    m_nType = kType_Xref;
    // A plain pointer that keeps nothing alive: the target must stay at its address for as long as
    // the reference is used.
    m_Data.pXref = pTarget;
    return S_OK;
}

HRESULT Value::GetBool(bool* pValue)
{
    // Like the number getters below, a failure leaves both *pValue and the stored value unchanged.
    Value* t = Target();
    bool b = false;
    switch (t->m_nType)
    {
    case kType_None:
        Report(kReport_Failure, "Script::Value::GetBool : *** FAILURE ***\n\t...cannot convert from uninitialised type\n");
        return E_FAIL;
    case kType_Bool:
        b = t->m_Data.b != 0;
        break;
    case kType_Text:
    {
        static const char* const kTrue[] = {"1", "yes", "on", "true"};
        static const char* const kFalse[] = {"0", "no", "off", "false"};
        bool bFound = false;
        // The two lists are paired by position. "OFF" matches the third false word, which sets
        // bFound and leaves b false. A text such as "2" matches neither list and is refused,
        // although the number 2 converts to true.
        for (int i = 0; i < 4 && !bFound; ++i)
        {
            if (Number::CompareNoCase(t->m_Data.pText, kTrue[i]) == 0)
                b = bFound = true;
            else if (Number::CompareNoCase(t->m_Data.pText, kFalse[i]) == 0)
                bFound = true;
        }
        if (!bFound)
        {
            Report(kReport_Failure, "Script::Value::GetBool : *** FAILURE ***\n\t...cannot convert from '%s' to bool\n", t->m_Data.pText);
            return E_FAIL;
        }
        break;
    }
    case kType_Uint:
    case kType_Sint:
        // The signed and unsigned numbers occupy the same four bytes, and zero has the same bits
        // in both, so one test serves the two kinds.
        b = t->m_Data.u != 0;
        break;
    case kType_Float:
        b = t->m_Data.f != 0.0f;
        break;
    case kType_Guid:
        b = !IsNullGuid(t->m_Data.pGuid);
        break;
    case kType_Trap:
        b = t->m_Data.pMethod != nullptr;
        break;
    // Reached by a reference whose link is null, or by a kind not listed above.
    default:
        QOR_CHECK(false, "false");
        return E_FAIL;
    }
    // The conversion is kept and can lose information: an unsigned 5 read as a bool becomes true,
    // and a later GetUint gives 1. It also releases a text buffer, so a pointer from an earlier
    // GetText may no longer be valid.
    if (t->m_nType != kType_Bool)
        t->SetBool(b);
    *pValue = b;
    return S_OK;
}

HRESULT Value::GetUint(uint32_t* pValue)
{
    Value* t = Target();
    uint32_t n = 0;
    switch (t->m_nType)
    {
    case kType_None:
        Report(kReport_Failure, "Script::Value::GetUint : *** FAILURE ***\n\t...cannot convert from uninitialised type\n");
        return E_FAIL;
    case kType_Bool:
        n = t->m_Data.b;
        break;
    case kType_Text:
        // The conversion gives 0xFFFFFFFF on overflow, so that value fails.
        if (!WholeUnsigned(t->m_Data.pText, &n) || n == 0xFFFFFFFFu)
        {
            Report(kReport_Failure, "Script::Value::GetUint : *** FAILURE ***\n\t...cannot convert '%s' to an unsigned integer\n",
                   t->m_Data.pText);
            return E_FAIL;
        }
        break;
    case kType_Uint:
        n = t->m_Data.u;
        break;
    case kType_Sint:
        if (t->m_Data.s < 0)
        {
            Report(kReport_Failure, "Script::Value::GetUint : *** FAILURE ***\n\t...'%d' cannot be converted to an unsigned integer\n",
                   t->m_Data.s);
            return E_FAIL;
        }
        n = static_cast<uint32_t>(t->m_Data.s);
        break;
    case kType_Float:
    {
        // 2^32 itself does not fit.
        float f = t->m_Data.f;
        // fmod by 1 leaves the fraction: 2.0 passes as 2, 2.5 leaves 0.5 and is refused. The range
        // must be tested before the cast, which is undefined for a value that does not fit.
        if (f < 0.0f || f >= 4294967296.0f || std::fmod(f, 1.0f) != 0.0f)
        {
            Report(kReport_Failure, "Script::Value::GetUint : *** FAILURE ***\n\t...'%f' cannot be converted to an unsigned integer\n",
                   static_cast<double>(f));
            return E_FAIL;
        }
        n = static_cast<uint32_t>(f);
        break;
    }
    case kType_Guid:
        Report(kReport_Failure, "Script::Value::GetUint : *** FAILURE ***\n\t...'%s' cannot be converted to an unsigned integer\n",
               GuidText(t->m_Data.pGuid).sz);
        return E_FAIL;
    case kType_Trap:
        Report(kReport_Failure, "Script::Value::GetUint : *** FAILURE ***\n\t...cannot convert from '[method]' to an unsigned integer\n");
        return E_FAIL;
    default:
        QOR_CHECK(false, "false");
        return E_FAIL;
    }
    // From here on the value is an unsigned number: the text "0x10" has become 16, and GetText
    // would now give "16".
    if (t->m_nType != kType_Uint)
        t->SetUint(n);
    *pValue = n;
    return S_OK;
}

HRESULT Value::GetSint(int32_t* pValue)
{
    Value* t = Target();
    int32_t n = 0;
    switch (t->m_nType)
    {
    case kType_None:
        Report(kReport_Failure, "Script::Value::GetSint : *** FAILURE ***\n\t...cannot convert from uninitialised type\n");
        return E_FAIL;
    case kType_Bool:
        n = t->m_Data.b;
        break;
    case kType_Text:
        // The bounds are what the conversion gives on overflow.
        if (!WholeSigned(t->m_Data.pText, &n) || n == INT32_MIN || n == INT32_MAX)
        {
            Report(kReport_Failure, "Script::Value::GetSint : *** FAILURE ***\n\t...cannot convert '%s' to a signed integer\n", t->m_Data.pText);
            return E_FAIL;
        }
        break;
    case kType_Uint:
        // The largest signed value is 2147483647; anything above it would turn negative in the
        // cast.
        if (t->m_Data.u > 2147483647u)
        {
            Report(kReport_Failure, "Script::Value::GetSint : *** FAILURE ***\n\t...'%u' cannot be converted to a signed integer\n", t->m_Data.u);
            return E_FAIL;
        }
        n = static_cast<int32_t>(t->m_Data.u);
        break;
    case kType_Sint:
        n = t->m_Data.s;
        break;
    case kType_Float:
    {
        // 2^31 itself does not fit; -2^31 does.
        float f = t->m_Data.f;
        // Both limits are exact as floats. The lower one is included and the upper one is not,
        // because the largest integer that fits, 2147483647, has no exact float.
        if (f < -2147483648.0f || f >= 2147483648.0f || std::fmod(f, 1.0f) != 0.0f)
        {
            Report(kReport_Failure, "Script::Value::GetSint : *** FAILURE ***\n\t...'%f' cannot be converted to a signed integer\n",
                   static_cast<double>(f));
            return E_FAIL;
        }
        n = static_cast<int32_t>(f);
        break;
    }
    case kType_Guid:
        Report(kReport_Failure, "Script::Value::GetSint : *** FAILURE ***\n\t...%s cannot be converted to a signed integer\n",
               GuidText(t->m_Data.pGuid).sz);
        return E_FAIL;
    case kType_Trap:
        Report(kReport_Failure, "Script::Value::GetSint : *** FAILURE ***\n\t...cannot convert from '[method]' to a signed integer\n");
        return E_FAIL;
    default:
        QOR_CHECK(false, "false");
        return E_FAIL;
    }
    if (t->m_nType != kType_Sint)
        t->SetSint(n);
    *pValue = n;
    return S_OK;
}

HRESULT Value::GetFloat(float* pValue)
{
    Value* t = Target();
    float f = 0.0f;
    switch (t->m_nType)
    {
    case kType_None:
        Report(kReport_Failure, "Script::Value::GetFloat : *** FAILURE ***\n\t...cannot convert from uninitialised type\n");
        return E_FAIL;
    case kType_Bool:
        f = t->m_Data.b ? 1.0f : 0.0f;
        break;
    case kType_Text:
    {
        double d = 0.0;
        // Too large for a float is refused like too large for a double:
        // float values are always finite.
        if (!WholeFloat(t->m_Data.pText, &d) || !std::isfinite(static_cast<float>(d)))
        {
            Report(kReport_Failure, "Script::Value::GetFloat : *** FAILURE ***\n\t...cannot convert '%s' to a float\n", t->m_Data.pText);
            return E_FAIL;
        }
        f = static_cast<float>(d);
        break;
    }
    case kType_Uint:
        // A float holds integers exactly only up to 2^24, so 16777217 becomes 16777216. As the
        // result is stored back, the lost digit cannot be recovered by a later GetUint.
        f = static_cast<float>(t->m_Data.u);
        break;
    case kType_Sint:
        f = static_cast<float>(t->m_Data.s);
        break;
    case kType_Float:
        f = t->m_Data.f;
        break;
    case kType_Guid:
        Report(kReport_Failure, "Script::Value::GetFloat : *** FAILURE ***\n\t...%s cannot be converted to a float\n", GuidText(t->m_Data.pGuid).sz);
        return E_FAIL;
    case kType_Trap:
        Report(kReport_Failure, "Script::Value::GetFloat : *** FAILURE ***\n\t...cannot convert from '[method]' to a float\n");
        return E_FAIL;
    default:
        QOR_CHECK(false, "false");
        return E_FAIL;
    }
    if (t->m_nType != kType_Float)
        t->SetFloat(f);
    *pValue = f;
    return S_OK;
}

HRESULT Value::GetText(const char** ppText)
{
    Value* t = Target();
    // Wide enough for the longest "%f" of a finite float: a sign, 39 digits, the point, six
    // decimals and the NUL make 48 characters.
    char sz[64];
    const char* pszNew = nullptr;
    switch (t->m_nType)
    {
    case kType_None:
        Report(kReport_Failure, "Script::Value::GetText : *** FAILURE ***\n\t...cannot convert from uninitialised type\n");
        return E_FAIL;
    case kType_Bool:
        pszNew = BoolText(t->m_Data.b);
        break;
    // The caller gets the value's own buffer and not a copy. It must not be used after this value
    // is set, cleared or converted by another getter, unless another value still shares the
    // buffer.
    case kType_Text:
        *ppText = t->m_Data.pText;
        return S_OK;
    case kType_Uint:
        Number::Format(sz, sizeof(sz), "%u", t->m_Data.u);
        pszNew = sz;
        break;
    case kType_Sint:
        Number::Format(sz, sizeof(sz), "%d", t->m_Data.s);
        pszNew = sz;
        break;
    case kType_Float:
        Number::Format(sz, sizeof(sz), "%f", static_cast<double>(t->m_Data.f));
        pszNew = sz;
        break;
    case kType_Guid:
        // The GuidText object lives only until the end of this statement, so its text is moved to
        // the local array, which lasts until SetText has copied it.
        std::memcpy(sz, GuidText(t->m_Data.pGuid).sz, 40);
        pszNew = sz;
        break;
    case kType_Trap:
        Report(kReport_Failure, "Script::Value::GetText : *** FAILURE ***\n\t...cannot convert from '[method]' to text\n");
        return E_FAIL;
    default:
        QOR_CHECK(false, "false");
        return E_FAIL;
    }
    // The value becomes a text, which gives the returned pointer a buffer to live in after sz is
    // gone. A float keeps only the six decimals printed: 0.1 becomes "0.100000".
    HRESULT hr = t->SetText(pszNew);
    if (XFAILED(hr))
        return hr;
    *ppText = t->m_Data.pText;
    return S_OK;
}

HRESULT Value::GetGuid(GUID* pValue)
{
    Value* t = Target();
    switch (t->m_nType)
    {
    case kType_None:
        Report(kReport_Failure, "Script::Value::GetGuid : *** FAILURE ***\n\t...cannot convert from uninitialised type\n");
        return E_FAIL;
    case kType_Bool:
        Report(kReport_Failure, "Script::Value::GetGuid : *** FAILURE ***\n\t...cannot convert '%s' to a GUID\n", BoolText(t->m_Data.b));
        return E_FAIL;
    case kType_Text:
    {
        // Parsed into a local because ParseGuid may store some parts before it fails; *pValue is
        // written only once the text has been accepted and stored.
        GUID g = {};
        if (!ParseGuid(t->m_Data.pText, static_cast<uint32_t>(std::strlen(t->m_Data.pText)), &g))
        {
            Report(kReport_Failure, "Script::Value::GetGuid: *** FAILURE ***\n\t...cannot convert '%s' to a GUID\n", t->m_Data.pText);
            return E_FAIL;
        }
        HRESULT hr = t->SetGuid(&g);
        if (XFAILED(hr))
            return hr;
        *pValue = g;
        return S_OK;
    }
    case kType_Uint:
        Report(kReport_Failure, "Script::Value::GetGuid : *** FAILURE ***\n\t...cannot convert '%u' to a GUID\n", t->m_Data.u);
        return E_FAIL;
    case kType_Sint:
        Report(kReport_Failure, "Script::Value::GetGuid : *** FAILURE ***\n\t...cannot convert '%d' to a GUID\n", t->m_Data.s);
        return E_FAIL;
    case kType_Float:
        Report(kReport_Failure, "Script::Value::GetGuid : *** FAILURE ***\n\t...cannot convert '%f' to a GUID\n", static_cast<double>(t->m_Data.f));
        return E_FAIL;
    case kType_Guid:
        std::memcpy(pValue, t->m_Data.pGuid, sizeof(GUID));
        return S_OK;
    case kType_Trap:
        Report(kReport_Failure, "Script::Value::GetGuid : *** FAILURE ***\n\t...cannot convert from '[method]' to a GUID\n");
        return E_FAIL;
    default:
        QOR_CHECK(false, "false");
        return E_FAIL;
    }
}

HRESULT Value::GetMethod(const Native** ppMethod)
{
    // No other kind converts to a method, so this getter never changes the stored value. The
    // method pointer it returns may be null, as SetMethod accepts null.
    Value* t = Target();
    switch (t->m_nType)
    {
    case kType_None:
        Report(kReport_Failure, "Script::Value::GetMethod : *** FAILURE ***\n\t...cannot convert from uninitialised type\n");
        return E_FAIL;
    case kType_Bool:
        Report(kReport_Failure, "Script::Value::GetMethod : *** FAILURE ***\n\t...cannot convert '%s' to a method\n", BoolText(t->m_Data.b));
        return E_FAIL;
    case kType_Text:
        Report(kReport_Failure, "Script::Value::GetMethod : *** FAILURE ***\n\t...cannot convert '%s' to a method\n", t->m_Data.pText);
        return E_FAIL;
    case kType_Uint:
        Report(kReport_Failure, "Script::Value::GetMethod : *** FAILURE ***\n\t...cannot convert '%u' to a method\n", t->m_Data.u);
        return E_FAIL;
    case kType_Sint:
        Report(kReport_Failure, "Script::Value::GetMethod : *** FAILURE ***\n\t...cannot convert '%d' to a method\n", t->m_Data.s);
        return E_FAIL;
    case kType_Float:
        Report(kReport_Failure, "Script::Value::GetMethod : *** FAILURE ***\n\t...cannot convert '%f' to a method\n",
               static_cast<double>(t->m_Data.f));
        return E_FAIL;
    case kType_Guid:
        Report(kReport_Failure, "Script::Value::GetMethod : *** FAILURE ***\n\t...%s cannot be converted to a method\n", GuidText(t->m_Data.pGuid).sz);
        return E_FAIL;
    case kType_Trap:
        *ppMethod = t->m_Data.pMethod;
        return S_OK;
    default:
        QOR_CHECK(false, "false");
        return E_FAIL;
    }
}

HRESULT Value::GetXref(Value** ppValue)
{
    // Looks at this value's own kind without following references, since the link itself is
    // wanted. The result is the next value in the chain, which may be a reference too.
    switch (m_nType)
    {
    case kType_None:
        Report(kReport_Failure, "Script::Value::GetXref : *** FAILURE ***\n\t...cannot convert from uninitialised type\n");
        return E_FAIL;
    case kType_Bool:
        Report(kReport_Failure, "Script::Value::GetXref : *** FAILURE ***\n\t...cannot convert '%s' to [xref]\n", BoolText(m_Data.b));
        return E_FAIL;
    case kType_Text:
        Report(kReport_Failure, "Script::Value::GetXref : *** FAILURE ***\n\t...cannot convert '%s' to [xref]\n", m_Data.pText);
        return E_FAIL;
    case kType_Uint:
        Report(kReport_Failure, "Script::Value::GetXref : *** FAILURE ***\n\t...cannot convert '%u' to [xref]\n", m_Data.u);
        return E_FAIL;
    case kType_Sint:
        Report(kReport_Failure, "Script::Value::GetXref : *** FAILURE ***\n\t...cannot convert '%d' to [xref]\n", m_Data.s);
        return E_FAIL;
    case kType_Float:
        Report(kReport_Failure, "Script::Value::GetXref : *** FAILURE ***\n\t...cannot convert '%f' to [xref]\n", static_cast<double>(m_Data.f));
        return E_FAIL;
    case kType_Guid:
        Report(kReport_Failure, "Script::Value::GetXref : *** FAILURE ***\n\t...%s cannot be converted to [xref]\n", GuidText(m_Data.pGuid).sz);
        return E_FAIL;
    case kType_Trap:
        Report(kReport_Failure, "Script::Value::GetXref : *** FAILURE ***\n\t...cannot convert 'method' to [xref]\n");
        return E_FAIL;
    case kType_Xref:
        if (!QOR_CHECK(m_Data.pXref != nullptr, "m_Data.m_X != 0"))
            return E_FAIL;
        *ppValue = m_Data.pXref;
        return S_OK;
    default:
        QOR_CHECK(false, "false");
        return E_FAIL;
    }
}

HRESULT Value::GetUint(uint32_t* pIndex, const char* const* ppNames, uint32_t nCount)
{
    const char* pszText = nullptr;
    // Goes through GetText, so a number is compared by its digits: an unsigned 5 matches the name
    // "5". The value stays a text afterwards, even when no name matches.
    HRESULT hr = GetText(&pszText);
    if (XFAILED(hr))
        return hr;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        // Null names are passed over without shifting the positions of the others, and the first
        // match wins. A null list matches nothing and ends in the failure below.
        if (ppNames && ppNames[i] && Number::CompareNoCase(pszText, ppNames[i]) == 0)
        {
            *pIndex = i;
            return S_OK;
        }
    }
    Report(kReport_Failure, "Script::Value::GetUint : *** FAILURE ***\n\t...'%s' is not a valid enumerant\n", pszText);
    return E_FAIL;
}

HRESULT Value::GetUint(uint32_t* pIndex, uint32_t nCount, ...)
{
    // The arguments must be nCount pointers of type const char*; they are gathered so that the
    // array overload can do the comparison.
    std::vector<const char*> names(nCount);
    va_list args;
    va_start(args, nCount);
    for (uint32_t i = 0; i < nCount; ++i)
        names[i] = va_arg(args, const char*);
    va_end(args);
    return GetUint(pIndex, names.data(), nCount);
}

HRESULT Value::Write(StreamWriter& writer) const
{
    // The kind is written as it stands, without following references, and tells Read which data
    // comes next.
    uint32_t nType = m_nType;
    HRESULT hr = writer.SaveEndian32(&nType);
    if (XFAILED(hr))
        return hr;
    switch (m_nType)
    {
    case kType_None:
        return S_OK;
    case kType_Bool:
        return writer.WriteBytes(&m_Data.b, 1);
    case kType_Text:
    {
        Buffer* p = GetBuffer();
        // The shared empty text has no buffer and is written as length 0 with no bytes. Otherwise
        // the length includes the NUL: "abc" is written as 4 and then four bytes.
        uint32_t n = p ? p->nLength : 0;
        if (XFAILED(hr = writer.SaveEndian32(&n)))
            return hr;
        return n ? writer.WriteBytes(m_Data.pText, n) : S_OK;
    }
    case kType_Uint:
    case kType_Sint:
    case kType_Float:
        // The three number kinds share the same four bytes, so they are written alike and only the
        // kind number tells them apart.
        return writer.SaveEndian32(&m_Data.u);
    case kType_Guid:
    {
        GUID g;
        std::memcpy(&g, m_Data.pGuid, sizeof(g));
        // Written field by field so that the first three go through the writer as numbers of their
        // own width, while the last eight are plain bytes. Read must take them in the same order.
        if (XFAILED(hr = writer.SaveEndian32(&g.Data1)) || XFAILED(hr = writer.WriteValue(&g.Data2, 2)) ||
            XFAILED(hr = writer.WriteValue(&g.Data3, 2)))
            return hr;
        return writer.WriteBytes(g.Data4, 8);
    }
    default:
        // Methods and references stand for things of this run only.
        QOR_CHECK(false, "false");
        return S_OK;
    }
}

HRESULT Value::Read(StreamReader& reader)
{
    // Cleared first, and the kind is set only once the data is complete, so any failure below
    // leaves an empty value.
    Clear();
    uint32_t nType = 0;
    HRESULT hr = reader.LoadEndian32(&nType);
    if (XFAILED(hr))
        return hr;
    switch (nType)
    {
    case kType_None:
        return S_OK;
    case kType_Bool:
    {
        uint8_t b = 0;
        if (XFAILED(hr = reader.ReadBytes(&b, 1)))
            return hr;
        m_nType = kType_Bool;
        m_Data.b = b;
        return S_OK;
    }
    case kType_Text:
    {
        uint32_t n = 0;
        if (XFAILED(hr = reader.LoadEndian32(&n)))
            return hr;
        if (n == 0)
        {
            SetTextBuffer(nullptr);
            return S_OK;
        }
        XBoundedStreamReader bounds;
        // The length comes from the stream, so it is checked before anything that large is
        // allocated. A stream that can tell its size must still hold n bytes; for any other the
        // limit is 16 MiB, or 16777216 bytes.
        bool bFits = XSUCCEEDED(bounds.Begin(reader.GetStream())) ? bounds.Has(n) : n <= kMaxUnboundedText;
        if (!bFits)
        {
            Report(kReport_Failure, "Script::Value::Read : *** FAILURE ***\n\t...a text of %u bytes is longer than the stream\n", n);
            return E_FAIL;
        }
        Buffer* p = NewBuffer(n);
        if (!p)
            return E_FAIL;
        char* pText = reinterpret_cast<char*>(p + 1);
        // n is at least 1 here, so the last byte exists, and it is looked at only after a complete
        // read. The record must carry its own NUL, as SetText stores it.
        if (XFAILED(hr = reader.ReadBytes(pText, n)) || pText[n - 1] != 0)
        {
            // The value does not own the buffer yet, so it has to be freed here.
            std::free(p);
            // A failed read keeps the reader's own error code; only the missing NUL is reported
            // here.
            if (XSUCCEEDED(hr))
            {
                Report(kReport_Failure, "Script::Value::Read : *** FAILURE ***\n\t...a text does not end in NUL\n");
                hr = E_FAIL;
            }
            return hr;
        }
        SetTextBuffer(p);
        return S_OK;
    }
    case kType_Uint:
    case kType_Sint:
    case kType_Float:
    {
        uint32_t n = 0;
        if (XFAILED(hr = reader.LoadEndian32(&n)))
            return hr;
        std::memcpy(&m_Data.u, &n, 4);
        // Checked here because this path does not use SetFloat, and the other methods count on
        // stored floats being finite. The bits are wiped before the failure, and the kind is still
        // none.
        if (nType == kType_Float && !std::isfinite(m_Data.f))
        {
            m_Data.nRaw = 0;
            Report(kReport_Failure, "Script::Value::Read : *** FAILURE ***\n\t...non-finite value specified\n");
            return E_FAIL;
        }
        m_nType = nType;
        return S_OK;
    }
    case kType_Guid:
    {
        GUID g = {};
        if (XFAILED(hr = reader.LoadEndian32(&g.Data1)) || XFAILED(hr = reader.ReadValue(&g.Data2, 2)) ||
            XFAILED(hr = reader.ReadValue(&g.Data3, 2)) || XFAILED(hr = reader.ReadBytes(g.Data4, 8)))
            return hr;
        // A null GUID gets a buffer of its own here, where SetGuid would use the shared one;
        // IsNullGuid treats the two alike.
        Buffer* p = NewBuffer(16);
        if (!p)
            return E_FAIL;
        std::memcpy(p + 1, &g, 16);
        m_nType = kType_Guid;
        m_Data.pGuid = reinterpret_cast<uint8_t*>(p + 1);
        return S_OK;
    }
    default:
        // Methods and references point into one run of the program, and
        // unknown kinds mean nothing: a record of either is refused.
        Report(kReport_Failure, "Script::Value::Read : *** FAILURE ***\n\t...a value of kind %u cannot be read\n", nType);
        return E_FAIL;
    }
}
} // namespace Script
