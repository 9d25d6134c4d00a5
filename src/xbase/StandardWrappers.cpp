/*
 * Implements the case-insensitive, number, case-changing, formatting, time and environment
 * wrappers, each testing its pointers before the C library or a local loop does the work. Case
 * changes share one template for 8-bit and 16-bit text, and the bounded formatter hands its
 * arguments to the va_list form. Both time conversions fill the same per-thread structure, while
 * the time text has its own buffer, so a converted time can be passed straight on to be formatted.
 */
#include "xbase/StandardWrappers.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

int QorStricmp(const char* pszStr1, const char* pszStr2)
{
    QOR_ASSERT(pszStr1 && pszStr2 && "QorStricmp does not handle NULL strings");
    // A null sorts before any string and equals another null, so swapping the arguments just flips
    // the sign.
    if (!pszStr1 || !pszStr2)
        return (pszStr1 == pszStr2) ? 0 : (pszStr1 ? 1 : -1);
    return ::strcasecmp(pszStr1, pszStr2);
}

int QorStrnicmp(const char* pszStr1, const char* pszStr2, size_t count)
{
    QOR_ASSERT(pszStr1 != NULL && pszStr2 != NULL && "QorStrnicmp does not accept NULL parameters");
    if (!pszStr1 || !pszStr2)
        return (pszStr1 == pszStr2) ? 0 : (pszStr1 ? 1 : -1);
    for (size_t i = 0; i < count; ++i)
    {
        // tolower is defined only for EOF and unsigned char values, so a negative char has to be
        // converted first.
        int a = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(pszStr1[i])));
        int b = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(pszStr2[i])));
        // Testing a for 0 stops at a shared end before either string is read past its terminator;
        // if only the second ends, the bytes differ. Comparing "ab" with "ABC" for 3 positions
        // returns 0 - 99 = -99.
        if (a == 0 || a != b)
            return a - b;
    }
    return 0;
}

int QorAtoi(const char* pszSource)
{
    QOR_ASSERT(pszSource && "QorAtoi does not handle NULL strings");
    return pszSource ? std::atoi(pszSource) : 0;
}

float QorAtof(const char* pszSource)
{
    QOR_ASSERT(pszSource && "QorAtof does not handle NULL strings");
    return pszSource ? static_cast<float>(std::atof(pszSource)) : 0.0f;
}

int64_t QorAtoi64(const char* pszSource)
{
    QOR_ASSERT(pszSource != NULL && "QorAtoi64 does not accept a NULL string");
    return pszSource ? static_cast<int64_t>(std::strtoll(pszSource, nullptr, 10)) : 0;
}

char* QorItoa(int32_t value, char* pszDest)
{
    QOR_ASSERT(pszDest != NULL && "QorItoa does not accept a NULL string");
    if (!pszDest)
        return pszDest;
    // Work on the magnitude as unsigned so that INT32_MIN has one too.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // Ten digits are enough: the largest magnitude, that of INT32_MIN, is 2147483648.
    char digits[10];
    int n = 0;
    // The body runs at least once, so 0 yields one digit. Digits come out lowest first: -120
    // stores 0, 2, 1, and the copy below reverses them after the sign.
    do
    {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    char* p = pszDest;
    if (value < 0)
        *p++ = '-';
    while (n)
        *p++ = digits[--n];
    *p = 0;
    return pszDest;
}

namespace
{
// Shifts the units between from and to in place, up to the terminator; with delta 32, 'A' (65)
// becomes 'a' (97). The range test does not depend on the locale, as tolower does.
template <class C> C* AsciiCase(C* psz, C from, C to, int delta)
{
    for (C* p = psz; *p; ++p)
        if (*p >= from && *p <= to)
            *p = static_cast<C>(*p + delta);
    return psz;
}
} // namespace

char* QorStrlwr(char* pszStr)
{
    QOR_ASSERT(pszStr != NULL && "QorStrlwr does not accept a NULL string");
    return pszStr ? AsciiCase<char>(pszStr, 'A', 'Z', 32) : pszStr;
}

char* QorStrupr(char* pszStr)
{
    QOR_ASSERT(pszStr != NULL && "QorStrupr does not accept a NULL string");
    return pszStr ? AsciiCase<char>(pszStr, 'a', 'z', -32) : pszStr;
}

char16_t* QorStrlwr(char16_t* pszStr)
{
    QOR_ASSERT(pszStr != NULL && "QorStrlwr does not accept a NULL string");
    return pszStr ? AsciiCase<char16_t>(pszStr, u'A', u'Z', 32) : pszStr;
}

char16_t* QorStrupr(char16_t* pszStr)
{
    QOR_ASSERT(pszStr != NULL && "QorStrupr does not accept a NULL string");
    return pszStr ? AsciiCase<char16_t>(pszStr, u'a', u'z', -32) : pszStr;
}

int QorPrintf(const char* pszFormat, ...)
{
    QOR_ASSERT(pszFormat != NULL && "QorPrintf does not accept a NULL string");
    if (!pszFormat)
        return -1;
    va_list args;
    va_start(args, pszFormat);
    int n = std::vprintf(pszFormat, args);
    va_end(args);
    return n;
}

int QorVsprintf(char* pszBuffer, const char* pszFormat, va_list args)
{
    QOR_ASSERT(pszBuffer != NULL && "QorVsprintf does not accept a NULL buffer");
    QOR_ASSERT(pszFormat != NULL && "QorVsprintf does not accept a NULL format string");
    if (!pszBuffer || !pszFormat)
        return -1;
    return std::vsprintf(pszBuffer, pszFormat, args);
}

int QorSprintf(char* pBuffer, const char* pszFormat, ...)
{
    QOR_ASSERT(pBuffer != NULL && "QorSprintf does not accept a NULL buffer");
    QOR_ASSERT(pszFormat != NULL && "QorSprintf does not accept a NULL format string");
    if (!pBuffer || !pszFormat)
        return -1;
    va_list args;
    va_start(args, pszFormat);
    int n = std::vsprintf(pBuffer, pszFormat, args);
    va_end(args);
    return n;
}

int QorVsnprintf(char* pBuffer, uint32_t iMaxSize, const char* pszFormat, va_list args)
{
    QOR_ASSERT(iMaxSize > 0);
    if (!pBuffer || !pszFormat || iMaxSize == 0)
        return -1;
    int n = std::vsnprintf(pBuffer, iMaxSize, pszFormat, args);
    // Guarantees a terminator even when vsnprintf reports an error; iMaxSize is at least 1 here,
    // so the index cannot wrap.
    pBuffer[iMaxSize - 1] = 0;
    // vsnprintf returns the length the whole text needs, without its terminator. With iMaxSize 8,
    // a text of 7 characters returns 7, while one of 8 returns -1 and is cut to 7.
    if (n < 0 || static_cast<uint32_t>(n) >= iMaxSize)
        return -1;
    return n;
}

int QorSnprintf(char* pBuffer, uint32_t iMaxSize, const char* pszFormat, ...)
{
    QOR_ASSERT(pBuffer != NULL && "QorSnprintf does not accept a NULL buffer");
    QOR_ASSERT(pszFormat != NULL && "QorSnprintf does not accept a NULL format string");
    va_list args;
    va_start(args, pszFormat);
    int n = QorVsnprintf(pBuffer, iMaxSize, pszFormat, args);
    va_end(args);
    return n;
}

namespace
{
// Shared by QorGmtime and QorLocaltime, so a caller that needs both results at once must copy the
// first.
thread_local struct tm t_Time;
thread_local char t_szAsctime[64];
} // namespace

struct tm* QorGmtime(const int64_t* pTime)
{
    QOR_ASSERT(pTime != NULL && "QorGmtime does not accept a NULL time pointer");
    if (!pTime)
        return nullptr;
    time_t t = static_cast<time_t>(*pTime);
    return ::gmtime_r(&t, &t_Time);
}

struct tm* QorLocaltime(const int64_t* pTime)
{
    QOR_ASSERT(pTime != NULL && "QorLocaltime does not accept a NULL time pointer");
    if (!pTime)
        return nullptr;
    time_t t = static_cast<time_t>(*pTime);
    return ::localtime_r(&t, &t_Time);
}

char* QorAsctime(const struct tm* pTime)
{
    QOR_ASSERT(pTime != NULL && "QorAsctime does not accept a NULL time pointer");
    if (!pTime)
        return nullptr;
    return ::asctime_r(pTime, t_szAsctime);
}

const char* QorGetenv(const char* pszVarName)
{
    QOR_ASSERT(pszVarName != NULL && "QorGetenv does not accept a NULL name");
    // Null also means that the variable is not set. The text belongs to the environment, so
    // callers must not free it.
    return pszVarName ? std::getenv(pszVarName) : nullptr;
}
