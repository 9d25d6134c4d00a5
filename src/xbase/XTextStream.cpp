/*
 * Turns values into characters and passes them to the target stream's Write. Output takes one of
 * two routes: strings, characters and Printf text go through WriteText, which escapes XML
 * characters when that is switched on, while numbers, booleans, addresses and padding go straight
 * to WriteRaw. WriteRaw is the one place that calls the target, and it drops the output when there
 * is none. Radix, width, precision and escaping are state of the object and stay set until
 * changed.
 */
#include "xbase/XTextStream.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdlib>

#include "xbase/IXStream.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xbase/XTempString.h"

namespace
{
// The XML special characters, looked up by their place in this text.
constexpr char c_szSpecial[] = "<>\"'&";
// Both tables follow the order of c_szSpecial, because SpecialIndex returns one index for all
// three. A new character needs an entry in each, with the length matching its text.
const char* const c_aEscapes[] = {"&lt;", "&gt;", "&quot;", "&apos;", "&amp;"};
constexpr uint32_t c_aEscapeLengths[] = {4, 4, 6, 6, 5};

int SpecialIndex(char c)
{
    for (int i = 0; c_szSpecial[i]; ++i)
        if (c_szSpecial[i] == c)
            return i;
    return -1;
}

// The C library's integer conversion: signed in radix 10, the bits as an
// unsigned number in every other radix. Lower-case digits. The buffer holds
// the longest text, 32 binary digits and the terminator.
uint32_t ConvertInteger(int32_t nValue, uint32_t nRadix, char (&szOut)[36])
{
    if (nRadix < 2 || nRadix > 36)
        nRadix = 10;
    const bool bNegative = nRadix == 10 && nValue < 0;
    // Negating in unsigned arithmetic also works for the smallest value: -2147483648 becomes
    // 2147483648, which has no positive int32_t form.
    uint32_t u = bNegative ? 0u - static_cast<uint32_t>(nValue) : static_cast<uint32_t>(nValue);
    char szDigits[33];
    uint32_t n = 0;
    // The body runs at least once, so 0 gives the digit "0". Digits come out lowest first and are
    // reversed into szOut below.
    do
    {
        const uint32_t d = u % nRadix;
        szDigits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + (d - 10));
        u /= nRadix;
    } while (u != 0);
    uint32_t nLength = 0;
    if (bNegative)
        szOut[nLength++] = '-';
    while (n > 0)
        szOut[nLength++] = szDigits[--n];
    szOut[nLength] = 0;
    return nLength;
}
} // namespace

XTextStream::XTextStream(IXSequentialStream* pStream) : m_pStream(pStream), m_bHoldsReference(pStream != nullptr)
{
    if (m_pStream)
        m_pStream->AddRef();
}

XTextStream::XTextStream(IXSequentialStream* pSelf, SelfTarget) : m_pStream(pSelf), m_bHoldsReference(false)
{
}

XTextStream::~XTextStream()
{
    // Only a reference taken by the public constructor is given back; a stream that is its own
    // target never took one.
    if (m_pStream && m_bHoldsReference)
        m_pStream->Release();
}

void XTextStream::WriteRaw(const char* pText, uint32_t nLength)
{
    if (m_pStream)
        m_pStream->Write(pText, nLength, nullptr);
}

void XTextStream::WriteRaw(const char* pszText)
{
    WriteRaw(pszText, static_cast<uint32_t>(QorStrlen(pszText)));
}

void XTextStream::WriteText(const char* pText, uint32_t nLength)
{
    if (!IsEscaping())
    {
        WriteRaw(pText, nLength);
        return;
    }
    // The first pass measures the result and the second fills it, so the text reaches the target
    // in a single Write. "a<b" needs 1 + 4 + 1 = 6 bytes and becomes "a&lt;b". Text that is
    // already escaped is escaped again, since its '&' is special too.
    uint32_t nEscaped = 0;
    bool bSpecial = false;
    for (uint32_t i = 0; i < nLength; ++i)
    {
        const int k = SpecialIndex(pText[i]);
        bSpecial = bSpecial || k >= 0;
        nEscaped += k >= 0 ? c_aEscapeLengths[k] : 1;
    }
    // With nothing to replace, the caller's text is written directly and no memory is allocated.
    if (!bSpecial)
    {
        WriteRaw(pText, nLength);
        return;
    }
    char* pBuffer = static_cast<char*>(std::malloc(static_cast<size_t>(nEscaped) + 1));
    QOR_ASSERT(pBuffer);
    if (!pBuffer)
        return;
    char* pOut = pBuffer;
    for (uint32_t i = 0; i < nLength; ++i)
    {
        const int k = SpecialIndex(pText[i]);
        if (k >= 0)
        {
            // The copy also writes a terminator, which the next character overwrites; the extra
            // byte in the allocation leaves room for the last one.
            QorStrcpy(pOut, c_aEscapes[k]);
            pOut += c_aEscapeLengths[k];
        }
        else
        {
            *pOut++ = pText[i];
        }
    }
    *pOut = 0;
    WriteRaw(pBuffer, nEscaped);
    std::free(pBuffer);
}

void XTextStream::WriteInteger(int32_t nValue)
{
    char szText[36];
    // The sign counts toward the width, and the spaces go in front: -42 in width 6 is three spaces
    // and "-42". A longer number is not cut.
    const uint32_t nLength = ConvertInteger(nValue, GetRadix(), szText);
    if (nLength < GetWidth())
        PadSpaces(GetWidth() - nLength);
    WriteRaw(szText, nLength);
}

XTextStream& XTextStream::operator<<(signed char n)
{
    WriteInteger(n);
    return *this;
}

XTextStream& XTextStream::operator<<(unsigned char n)
{
    WriteInteger(n);
    return *this;
}

XTextStream& XTextStream::operator<<(short n)
{
    WriteInteger(n);
    return *this;
}

XTextStream& XTextStream::operator<<(unsigned short n)
{
    WriteInteger(n);
    return *this;
}

XTextStream& XTextStream::operator<<(int n)
{
    WriteInteger(n);
    return *this;
}

XTextStream& XTextStream::operator<<(unsigned int n)
{
    WriteInteger(static_cast<int32_t>(n));
    return *this;
}

XTextStream& XTextStream::operator<<(long n)
{
    return *this << static_cast<long long>(n);
}

XTextStream& XTextStream::operator<<(unsigned long n)
{
    return *this << static_cast<unsigned long long>(n);
}

XTextStream& XTextStream::operator<<(long long n)
{
    // 64-bit values are printed in decimal whatever the radix, and without padding. The long
    // overloads come through here as well, so they follow the same rule.
    XTempString<24> str("%lld", n);
    WriteRaw(str, static_cast<uint32_t>(QorStrlen(str)));
    return *this;
}

XTextStream& XTextStream::operator<<(unsigned long long n)
{
    XTempString<24> str("%llu", n);
    WriteRaw(str, static_cast<uint32_t>(QorStrlen(str)));
    return *this;
}

XTextStream& XTextStream::operator<<(float f)
{
    return *this << static_cast<double>(f);
}

XTextStream& XTextStream::operator<<(double d)
{
    // With the initial width 0 and precision 6, 1.5 prints as "1.500000".
    XTempString<64> str("%*.*f", static_cast<int>(GetWidth()), static_cast<int>(GetPrecision()), d);
    WriteRaw(str, static_cast<uint32_t>(QorStrlen(str)));
    return *this;
}

XTextStream& XTextStream::operator<<(bool b)
{
    if (b)
        WriteRaw("true", 4);
    else
        WriteRaw("false", 5);
    return *this;
}

XTextStream& XTextStream::operator<<(char c)
{
    // Goes through the string overload so that a single '<' is escaped like any other text. A NUL
    // character gives an empty string and so adds no text.
    const char szText[2] = {c, 0};
    return *this << static_cast<const char*>(szText);
}

XTextStream& XTextStream::operator<<(const char* psz)
{
    QOR_ASSERT(psz);
    if (psz)
        WriteText(psz, static_cast<uint32_t>(QorStrlen(psz)));
    return *this;
}

XTextStream& XTextStream::operator<<(const XString& str)
{
    // Uses the string's own length and does not search for a terminator.
    WriteText(str, str.GetLength());
    return *this;
}

XTextStream& XTextStream::operator<<(const void* p)
{
    // Eight digits are a minimum: a wider address prints in full, at most 2 + 16 characters, which
    // fits the 24 bytes.
    XTempString<24> str("0x%08" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    WriteRaw(str, static_cast<uint32_t>(QorStrlen(str)));
    return *this;
}

XTextStream& XTextStream::Printf(const char* pszFormat, ...)
{
    char szLocal[512];
    va_list args;
    va_start(args, pszFormat);
    // Formatting uses up an argument list, so each attempt works on a fresh copy and args itself
    // stays unread for the next one.
    va_list attempt;
    va_copy(attempt, args);
    int n = QorVsnprintf(szLocal, sizeof(szLocal), pszFormat, attempt);
    va_end(attempt);
    if (n >= 0)
    {
        WriteText(szLocal, static_cast<uint32_t>(n));
        va_end(args);
        return *this;
    }
    // Too long for the local buffer: double a heap buffer until it fits. A
    // format that fails for another reason than room stops at the 32-bit
    // limit instead of growing for ever.
    for (uint32_t nSize = 1024; nSize != 0 && nSize <= 0x40000000u; nSize *= 2)
    {
        char* pTempAlloc = static_cast<char*>(std::malloc(nSize));
        // When memory runs out, or no size up to the limit is enough, the loop ends with nothing
        // written, and the stream can still be used.
        if (!QOR_CHECK(pTempAlloc, "pTempAlloc"))
            break;
        va_copy(attempt, args);
        n = QorVsnprintf(pTempAlloc, nSize, pszFormat, attempt);
        va_end(attempt);
        if (n >= 0)
        {
            WriteText(pTempAlloc, static_cast<uint32_t>(n));
            std::free(pTempAlloc);
            break;
        }
        std::free(pTempAlloc);
    }
    va_end(args);
    return *this;
}

XTextStream& XTextStream::PadSpaces(uint32_t n)
{
    static const char c_szSpaces[64] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    while (n > 0)
    {
        // The array has no terminator, so the length must be passed along. 150 spaces go out as
        // 64, 64 and 22.
        const uint32_t nChunk = n < sizeof(c_szSpaces) ? n : static_cast<uint32_t>(sizeof(c_szSpaces));
        WriteRaw(c_szSpaces, nChunk);
        n -= nChunk;
    }
    return *this;
}

XTextStream& XTextStream::Indent(const IndentItem& item)
{
    // The text is written raw, so markup in it stays intact even while escaping is on.
    if (item.pszText && item.nLength)
        WriteRaw(item.pszText, item.nLength);
    PadSpaces(item.nCount < 32 ? item.nCount : 32);
    return *this;
}
