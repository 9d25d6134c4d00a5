/*
 * Reads and formats numbers and compares names the same way whatever locale the user has. Both
 * integer readers share ReadMagnitude, which yields a sign and a saturated 64-bit magnitude, and
 * each then folds that into its own 32-bit range. ParseFloat finds the extent of the number itself
 * before std::from_chars converts it, and uses ParseSigned on the exponent when the result is out
 * of range. Formatting passes through FormatV, which switches the calling thread to a cached C
 * locale and back.
 */
#include "script/ScriptNumber.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <string>

namespace Script
{
namespace Number
{
int DigitValue(char c);
}
} // namespace Script

namespace
{
using Script::Number::DigitValue;

// Unlike isspace, this gives the same answer in every locale and is defined for negative char
// values.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The shared part of both integer readers: white space, sign, base prefix
// and digits, the magnitude saturated just above 32 bits.
struct Magnitude
{
    const char* pEnd = nullptr; // null: no digits
    bool bNegative = false;
    uint64_t nValue = 0; // saturated at 2^32
};

// Only a local copy of p moves, so without digits the callers can return their own start, before
// any white space or sign.
Magnitude ReadMagnitude(const char* p, const char* pEnd, int nBase)
{
    Magnitude m;
    while (p < pEnd && IsSpace(*p))
        ++p;
    if (p < pEnd && (*p == '+' || *p == '-'))
    {
        m.bNegative = *p == '-';
        ++p;
    }
    if (nBase == 0)
    {
        nBase = 10;
        if (p < pEnd && *p == '0')
        {
            nBase = 8;
            // The prefix counts only when a hexadecimal digit follows: "0x1F" gives 31, while
            // "0xg" is read in base 8 as 0 and ends at the 'x'.
            if (pEnd - p > 2 && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16)
            {
                nBase = 16;
                p += 2;
            }
        }
    }
    const char* pDigits = p;
    while (p < pEnd && DigitValue(*p) < nBase)
    {
        m.nValue = m.nValue * static_cast<unsigned>(nBase) + static_cast<unsigned>(DigitValue(*p));
        // Clamping after each digit keeps the next product well inside 64 bits. Later digits are
        // still consumed, so the end pointer covers the whole number.
        if (m.nValue > 0x100000000ull)
            m.nValue = 0x100000000ull;
        ++p;
    }
    if (p != pDigits)
        m.pEnd = p;
    return m;
}

locale_t CLocale()
{
    // Made once and kept for the life of the process.
    static locale_t s_Locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return s_Locale;
}
} // namespace

namespace Script
{
namespace Number
{
int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // 99 is above any base up to 36, so the digit loop stops here without a separate test.
    return 99;
}

const char* ParseUnsigned(const char* p, const char* pEnd, int nBase, uint32_t* pValue)
{
    Magnitude m = ReadMagnitude(p, pEnd, nBase);
    if (!m.pEnd)
    {
        *pValue = 0;
        return p;
    }
    uint32_t n = m.nValue > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(m.nValue);
    // A saturated magnitude is not negated, because 0 - 0xFFFFFFFF would turn it into 1. "-1"
    // gives 0xFFFFFFFF.
    if (m.bNegative && m.nValue <= 0xFFFFFFFFull)
        n = 0u - n;
    *pValue = n;
    return m.pEnd;
}

const char* ParseSigned(const char* p, const char* pEnd, int nBase, int32_t* pValue)
{
    Magnitude m = ReadMagnitude(p, pEnd, nBase);
    if (!m.pEnd)
    {
        *pValue = 0;
        return p;
    }
    // The bound is tested before the cast because 2147483648 does not fit in int32_t;
    // "-2147483648" therefore takes the INT32_MIN branch.
    if (m.bNegative)
        *pValue = m.nValue >= 0x80000000ull ? INT32_MIN : -static_cast<int32_t>(m.nValue);
    else
        *pValue = m.nValue >= 0x7FFFFFFFull ? INT32_MAX : static_cast<int32_t>(m.nValue);
    return m.pEnd;
}

const char* ParseFloat(const char* p, const char* pEnd, double* pValue)
{
    const char* pStart = p;
    *pValue = 0.0;
    while (p < pEnd && IsSpace(*p))
        ++p;
    bool bNegative = false;
    if (p < pEnd && (*p == '+' || *p == '-'))
    {
        bNegative = *p == '-';
        ++p;
    }
    // The conversion starts after the sign, since from_chars rejects a leading '+'.
    const char* pNumber = p;
    size_t nDigits = 0;
    while (p < pEnd && IsDigit(*p))
        ++p, ++nDigits;
    if (p < pEnd && *p == '.')
    {
        ++p;
        while (p < pEnd && IsDigit(*p))
            ++p, ++nDigits;
    }
    // Requiring a digit keeps "inf" and "nan" away from from_chars, which would accept them.
    if (nDigits == 0)
        return pStart;
    if (p < pEnd && (*p == 'e' || *p == 'E'))
    {
        // The exponent is taken only if it has a digit: "1e+" gives 1 and ends at the 'e'.
        const char* q = p + 1;
        if (q < pEnd && (*q == '+' || *q == '-'))
            ++q;
        if (q < pEnd && IsDigit(*q))
        {
            while (q < pEnd && IsDigit(*q))
                ++q;
            p = q;
        }
    }
    double d = 0.0;
    std::from_chars_result r = std::from_chars(pNumber, p, d, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
    {
        // from_chars leaves the value alone when it does not fit: tell an
        // overflow from an underflow by where the decimal point stands
        // relative to the first significant digit.
        long nPosition = 0; // digits before the point, or minus the zeros after it
        // "1e999" has one digit before the point, and 1 + 999 > 0 gives infinity; "0.001e-400"
        // gives -2 - 400, hence zero.
        const char* q = pNumber;
        while (q < p && *q == '0')
            ++q;
        if (q < p && IsDigit(*q))
            while (q < p && IsDigit(*q))
                ++q, ++nPosition;
        else if (q < p && *q == '.')
            for (++q; q < p && *q == '0'; ++q)
                --nPosition;
        while (q < p && *q != 'e' && *q != 'E')
            ++q;
        int32_t nExponent = 0;
        if (q < p)
            ParseSigned(q + 1, p, 10, &nExponent);
        d = (nPosition + nExponent > 0) ? HUGE_VAL : 0.0;
    }
    else if (r.ec != std::errc())
        return pStart;
    *pValue = bNegative ? -d : d;
    return p;
}

int FormatV(char* pBuffer, uint32_t nSize, const char* pszFormat, va_list args)
{
    locale_t c = CLocale();
    // uselocale affects the calling thread alone. If the C locale could not be made, the text is
    // formatted in the current one.
    locale_t old = c ? uselocale(c) : static_cast<locale_t>(0);
    int n = std::vsnprintf(pBuffer, nSize, pszFormat, args);
    if (c)
        uselocale(old);
    return n;
}

int Format(char* pBuffer, uint32_t nSize, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    int n = FormatV(pBuffer, nSize, pszFormat, args);
    va_end(args);
    return n;
}

int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // Compared as unsigned, bytes above 0x7F sort after ASCII even where char is signed.
        unsigned char ca = static_cast<unsigned char>(Lower(*a));
        unsigned char cb = static_cast<unsigned char>(Lower(*b));
        if (ca != cb || ca == 0)
            return ca < cb ? -1 : (ca > cb ? 1 : 0);
    }
}

bool EqualNoCase(const char* a, const char* b, uint32_t nCount)
{
    // A zero byte does not end the comparison, so both texts need nCount readable bytes unless
    // they differ earlier.
    for (uint32_t i = 0; i < nCount; ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}
} // namespace Number
} // namespace Script
