/*
 * Builds tokens, whose text sits in a buffer behind a small header, and converts that text to
 * numbers, booleans and GUIDs. Buffers come from the heap or are cut from a TokenArena block,
 * while empty text uses one shared static buffer. Comparisons ignore case and mostly go by a hash
 * that is computed on first use and kept in the header. The number conversions write their output
 * only on success and report each failure once.
 */
#include "script/ScriptToken.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "script/ScriptNumber.h"
#include "script/ScriptReport.h"
#include "xbase/XString.h"

namespace
{
// Folds A to Z so that names differing in case hash alike. Going through int8_t gives bytes above
// 127 the same result whether or not char is signed. From 5381, both 'A' and 'a' give 177573 ^ 97
// = 177604.
uint32_t Step(uint32_t h, char c)
{
    int32_t v = static_cast<int8_t>(c);
    if (v >= 'A' && v <= 'Z')
        v += 'a' - 'A';
    return (h * 33u) ^ static_cast<uint32_t>(v);
}

constexpr uint32_t kPrintBufferSize = 2048;

const char* End(const Script::Token& token) { return token.GetText() + token.GetLength(); }

const char kUnsignedFailure[] = "Script::Token::ToNumber : *** FAILURE ***\n\t...Invalid unsigned value in token '%s'\n";
const char kSignedFailure[] = "Script::Token::ToNumber : *** FAILURE ***\n\t...Invalid signed value in token '%s'\n";

// A narrower number: the 32-bit conversion (whose failure it reports
// alone), then the narrower range; out of range leaves the output alone.
template <class T> HRESULT Narrow(const Script::Token& token, T* pValue, const char* pszFailure)
{
    using Wide = std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t>;
    Wide n = 0;
    HRESULT hr = token.ToNumber(&n);
    if (XFAILED(hr))
        return hr;
    // "300" converts as a 32-bit number but is refused for uint8_t, whose limit is 255. Wide has
    // the signedness of T, so the comparisons do not mix signs.
    if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max())
    {
        Script::Report(Script::kReport_Failure, pszFailure, token.GetText());
        return E_FAIL;
    }
    *pValue = static_cast<T>(n);
    return S_OK;
}

// One hexadecimal field up to the first non-digit, as the unsigned
// conversion in base 16 reads it.
const char* HexField(const char* p, const char* pEnd, uint32_t* pValue)
{
    return Script::Number::ParseUnsigned(p, pEnd, 16, pValue);
}
} // namespace

namespace Script
{
Token::EmptyBlock Token::s_Empty = {{1, kToken_End, 0, 0}, {0, 0, 0, 0}};

// Null hashes like empty text, to 5381, which is also what GetHash returns for an empty token. For
// the same characters both overloads agree, so a name hashed from a C string matches a token's
// hash.
uint32_t Token::CalcHash(const char* pszText)
{
    uint32_t h = 5381;
    for (const char* p = pszText; p && *p; ++p)
        h = Step(h, *p);
    return h;
}

uint32_t Token::CalcHash(uint32_t nLength, const char* pText)
{
    uint32_t h = 5381;
    for (uint32_t i = 0; pText && i < nLength; ++i)
        h = Step(h, pText[i]);
    return h;
}

// The shared empty buffer is never counted: it lives for the whole process
// and is never freed, so its count would only be a shared write.
void Token::FreeBuffer()
{
    std::free(Head());
}

void Token::Clear() { Release(); }

HRESULT Token::Assign(int32_t nKind, const char* pText, uint32_t nLength)
{
    // Empty text drops the given kind: the token is simply released.
    if (nLength == 0 || !pText)
    {
        Release();
        return S_OK;
    }
    // Keeps header, text and terminator from wrapping when added in 32 bits.
    if (nLength > 0x7FFFFFF0u)
        return E_OUTOFMEMORY;
    // On a 16-byte boundary, which tells it from an arena's buffer.
    Header* h = static_cast<Header*>(std::aligned_alloc(16, TokenArena::Rounded(static_cast<uint32_t>(sizeof(Header)) + nLength + 1)));
    if (!h)
        return E_OUTOFMEMORY;
    return Fill(h, nKind, pText, nLength, 0);
}

HRESULT Token::AssignInNewBlock(int32_t nKind, const char* pText, uint32_t nLength, TokenArena& arena)
{
    // Text the arena does not take goes to the heap, as it does when no block can be had, so the
    // caller sees no difference.
    if (nLength == 0 || !pText || nLength > TokenArena::kMaxText)
        return Assign(nKind, pText, nLength);
    Header* h = static_cast<Header*>(arena.Take(static_cast<uint32_t>(sizeof(Header)) + nLength + 1));
    if (!h)
        return Assign(nKind, pText, nLength);
    return Fill(h, nKind, pText, nLength, kArenaBit);
}

// Gives up the arena's own count; buffers already handed out still hold theirs.
TokenArena::~TokenArena()
{
    if (m_pBlock)
        Drop(m_pBlock);
}

// Cuts buffers one after another from the current block and never reuses a gap. The request must
// fit an empty block together with the Block header, which is not checked here; AssignInNewBlock
// limits the text for that.
void* TokenArena::Take(uint32_t nBytes)
{
    nBytes = Rounded(nBytes);
    if (!m_pBlock || m_nUsed + nBytes > kBlockBytes)
    {
        // A block aligned to its own size can be found from any address inside it by masking. It
        // is allocated before the old one is dropped, so a failure leaves the arena as it was.
        void* p = std::aligned_alloc(kBlockBytes, kBlockBytes);
        if (!p)
            return nullptr;
        if (m_pBlock)
            Drop(m_pBlock);
        m_pBlock = static_cast<Block*>(p);
        // This first count is the arena's own and keeps the block alive while it is being filled,
        // even if every buffer in it is given back.
        m_pBlock->nLive = 1;
        m_nUsed = sizeof(Block);
    }
    void* p = reinterpret_cast<char*>(m_pBlock) + m_nUsed;
    m_nUsed += nBytes;
    ++m_pBlock->nLive;
    return p;
}

HRESULT Token::AssignText(const char* pszText, int32_t nKind)
{
    return Assign(nKind, pszText, pszText ? static_cast<uint32_t>(std::strlen(pszText)) : 0);
}

uint32_t Token::GetHash() const
{
    // The shared empty buffer is answered here, so the cached hash below is never written into it.
    if (m_pText == EmptyText())
        return 5381;
    Header* h = Head();
    // 0 means not yet computed; a text that really hashes to 0 is hashed again on each call, with
    // the same result.
    if (h->nHash == 0)
        h->nHash = CalcHash(GetLength(), m_pText);
    return h->nHash;
}

bool Token::operator==(const Token& other) const
{
    // Unequal hashes settle it cheaply; equal ones may be a collision, so the text still decides.
    return GetHash() == other.GetHash() && Number::CompareNoCase(m_pText, other.m_pText) == 0;
}

bool Token::operator==(const char* pszText) const
{
    return Number::CompareNoCase(m_pText, pszText ? pszText : "") == 0;
}

// Orders by hash first, so the order suits lookups and is not alphabetical.
int Token::Compare(const Token& other) const
{
    uint32_t a = GetHash(), b = other.GetHash();
    if (a != b)
        return a < b ? -1 : 1;
    return Number::CompareNoCase(m_pText, other.m_pText);
}

HRESULT Token::ToNumber(float* pValue) const
{
    int32_t nKind = GetKind();
    double d = 0.0;
    // Whole numbers are accepted as floats too; other kinds are refused whatever their text looks
    // like.
    if (nKind == kToken_Signed || nKind == kToken_Unsigned || nKind == kToken_Float)
    {
        Number::ParseFloat(m_pText, End(*this), &d);
        // A value too large for a float is refused like one too large for
        // a double: neither may reach the game as an infinity.
        float f = static_cast<float>(d);
        if (std::isfinite(f))
        {
            *pValue = f;
            return S_OK;
        }
    }
    Report(kReport_Failure, "Script::Token::ToNumber : *** FAILURE ***\n\t...Invalid float value in token '%s'\n", m_pText);
    return E_FAIL;
}

HRESULT Token::ToNumber(uint32_t* pValue) const
{
    int32_t nKind = GetKind();
    if (nKind == kToken_Unsigned || (nKind == kToken_Signed && m_pText[0] != '-'))
    {
        uint32_t n = 0;
        Number::ParseUnsigned(m_pText, End(*this), 0, &n);
        // The conversion also gives 0xFFFFFFFF on overflow: only the two
        // exact spellings of the largest value are that value.
        if (n != 0xFFFFFFFFu || *this == "4294967295" || *this == "0xFFFFFFFF")
        {
            *pValue = n;
            return S_OK;
        }
    }
    Report(kReport_Failure, kUnsignedFailure, m_pText);
    return E_FAIL;
}

HRESULT Token::ToNumber(uint16_t* pValue) const { return Narrow(*this, pValue, kUnsignedFailure); }

HRESULT Token::ToNumber(uint8_t* pValue) const { return Narrow(*this, pValue, kUnsignedFailure); }

HRESULT Token::ToNumber(int32_t* pValue) const
{
    int32_t nKind = GetKind();
    if (nKind == kToken_Signed || nKind == kToken_Unsigned)
    {
        int32_t n = 0;
        Number::ParseSigned(m_pText, End(*this), 10, &n);
        // The bounds are what the conversion gives on overflow.
        if (n != INT32_MIN && n != INT32_MAX)
        {
            *pValue = n;
            return S_OK;
        }
    }
    Report(kReport_Failure, kSignedFailure, m_pText);
    return E_FAIL;
}

HRESULT Token::ToNumber(int16_t* pValue) const { return Narrow(*this, pValue, kSignedFailure); }

HRESULT Token::ToNumber(int8_t* pValue) const { return Narrow(*this, pValue, kSignedFailure); }

HRESULT Token::ToBool(bool* pValue) const
{
    // Goes by the text alone, not the kind, and ignores case: "TRUE" is accepted, "1" is not.
    if (*this == "true")
        *pValue = true;
    else if (*this == "false")
        *pValue = false;
    else
    {
        Report(kReport_Failure, "Script::Token::ToBool : *** FAILURE ***\n\t...Invalid boolean value in token '%s'\n", m_pText);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT Token::ToGuid(GUID* pValue) const
{
    if (ParseGuid(m_pText, GetLength(), pValue))
        return S_OK;
    Report(kReport_Failure, "Script::Token::ToGuid: *** FAILURE ***\n\t...Invalid GUID value in token '%s'\n", m_pText);
    return E_FAIL;
}

HRESULT Token::PrintF(Token& token, int32_t nKind, const char* pszFormat, ...)
{
    // Cleared before formatting, so the arguments must not point into this token's text, and a
    // failure leaves it empty.
    token.Clear();
    char szBuffer[kPrintBufferSize];
    va_list args;
    va_start(args, pszFormat);
    int n = Number::FormatV(szBuffer, sizeof(szBuffer), pszFormat, args);
    va_end(args);
    // The terminator needs a place too, so 2047 characters is the longest text that fits.
    if (n < 0 || static_cast<uint32_t>(n) >= kPrintBufferSize)
    {
        Report(kReport_Failure, "Script::Token::PrintF : *** FAILURE ***\n\t...token buffer overflow\n");
        return E_FAIL;
    }
    return token.Assign(nKind, szBuffer, static_cast<uint32_t>(n));
}

HRESULT AssignText(const Token& token, XString& strOut)
{
    strOut = token.GetText();
    return S_OK;
}

// Fills the fields as it goes, so the output is meaningful only when true is returned.
bool ParseGuid(const char* pText, uint32_t nLength, GUID* pGuid)
{
    // The form is 8, 4, 4 and 16 digits with three dashes, 35 characters between the braces; the
    // last group has no dash inside.
    if (nLength != 37 || pText[0] != '{' || pText[36] != '}')
        return false;
    const char* pEnd = pText + 36;
    uint32_t n = 0;
    const char* p = HexField(pText + 1, pEnd, &n);
    // 0xFFFFFFFF is also the overflow result, so a first field of that value is refused.
    if (n == 0xFFFFFFFFu || p >= pEnd || *p != '-')
        return false;
    pGuid->Data1 = n;
    p = HexField(p + 1, pEnd, &n);
    if (n > 0xFFFFu || p >= pEnd || *p != '-')
        return false;
    pGuid->Data2 = static_cast<uint16_t>(n);
    p = HexField(p + 1, pEnd, &n);
    if (n > 0xFFFFu || p >= pEnd || *p != '-')
        return false;
    pGuid->Data3 = static_cast<uint16_t>(n);
    // The sixteen characters after the third dash, up to the closing brace,
    // are the eight bytes of data4.
    const char* pBytes = p + 1;
    if (pEnd - pBytes != 16)
        return false;
    for (int i = 0; i < 8; ++i)
    {
        // The high digit comes first: "A7" gives 10 * 16 + 7 = 167.
        int hi = Number::DigitValue(pBytes[2 * i]);
        int lo = Number::DigitValue(pBytes[2 * i + 1]);
        if (hi > 15 || lo > 15)
            return false;
        pGuid->Data4[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

// The caller must have passed at least nCount C strings. Only the pointers are stored, and
// afterwards the caller may do no more with its list than end it.
void ReadNameArguments(const char** ppNames, uint32_t nCount, va_list args)
{
    for (uint32_t i = 0; i < nCount; ++i)
        ppNames[i] = va_arg(args, const char*);
}

} // namespace Script
