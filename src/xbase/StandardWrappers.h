// Checked wrappers of the C string, memory, formatting, time and environment
// functions.
//
// Each wrapper asserts its pointer arguments, then does what the C function
// does. The simple string and memory wrappers are inline so that the check
// costs one test and an untaken branch; the case, number, formatting, time
// and environment wrappers live in StandardWrappers.cpp.
//
// A wrapper given a pointer that its assertion forbids reports it and then
// returns a neutral result (0, the empty text, the destination unchanged)
// rather than dereferencing it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "xbase/XDebug.h"

// ---------------------------------------------------------------------------
// String comparison and search

// Compares byte by byte as unsigned values; returns -1, 0 or +1.
inline int QorStrcmp(const char* pszStr1, const char* pszStr2)
{
    QOR_ASSERT(pszStr1 && pszStr2 && "QorStrcmp does not handle NULL strings");
    if (!pszStr1 || !pszStr2)
        return (pszStr1 == pszStr2) ? 0 : (pszStr1 ? 1 : -1);
    // The C library compares as unsigned bytes, a word at a time; only the
    // sign of its answer is kept.
    const int n = std::strcmp(pszStr1, pszStr2);
    return (n > 0) - (n < 0);
}

inline int QorStrncmp(const char* pszStr1, const char* pszStr2, size_t count)
{
    QOR_ASSERT(pszStr1 && pszStr2 && "QorStrncmp does not handle NULL strings");
    if (!pszStr1 || !pszStr2)
        return (pszStr1 == pszStr2) ? 0 : (pszStr1 ? 1 : -1);
    return std::strncmp(pszStr1, pszStr2, count);
}

inline const char* QorStrstr(const char* pszSearchIn, const char* pszSearchFor)
{
    QOR_ASSERT(pszSearchIn && pszSearchFor && "QorStrstr does not handle NULL strings");
    if (!pszSearchIn || !pszSearchFor)
        return nullptr;
    return std::strstr(pszSearchIn, pszSearchFor);
}

inline char* QorStrstr(char* pszSearchIn, const char* pszSearchFor)
{
    return const_cast<char*>(QorStrstr(static_cast<const char*>(pszSearchIn), pszSearchFor));
}

inline const char* QorStrchr(const char* pszSearchIn, int character)
{
    QOR_ASSERT(pszSearchIn && "QorStrchr does not handle NULL strings");
    if (!pszSearchIn)
        return nullptr;
    return std::strchr(pszSearchIn, character);
}

inline char* QorStrchr(char* pszSearchIn, int character)
{
    return const_cast<char*>(QorStrchr(static_cast<const char*>(pszSearchIn), character));
}

inline const char* QorStrRchr(const char* pszSearchIn, int character)
{
    QOR_ASSERT(pszSearchIn && "QorStrRchr does not handle NULL strings");
    if (!pszSearchIn)
        return nullptr;
    return std::strrchr(pszSearchIn, character);
}

// strtok semantics, including its hidden scan state. A null pszToken (the
// continuation form) is reported and then continues the previous scan.
inline char* QorStrtok(char* pszToken, const char* pszDelim)
{
    QOR_ASSERT(pszToken && pszDelim && "QorStrtok does not handle NULL strings");
    if (!pszDelim)
        return nullptr;
    return std::strtok(pszToken, pszDelim);
}

// ---------------------------------------------------------------------------
// String length, copy

inline size_t QorStrlen(const char* pszText)
{
    QOR_ASSERT(pszText && "QorStrlen does not handle NULL strings");
    if (!pszText)
        return 0;
    const char* p = pszText;
    while (*p)
        ++p;
    return static_cast<size_t>(p - pszText);
}

inline char* QorStrcpy(char* pszDest, const char* pszSource)
{
    QOR_ASSERT(pszDest && pszSource && "QorStrcpy does not handle NULL strings");
    if (!pszDest || !pszSource)
        return pszDest;
    char* d = pszDest;
    while ((*d++ = *pszSource++) != 0)
    {
    }
    return pszDest;
}

// C semantics: no terminator is added when the source has count or more
// characters.
inline char* QorStrncpy(char* pszDest, const char* pszSource, size_t count)
{
    QOR_ASSERT(pszDest && pszSource && "QorStrncpy does not handle NULL strings");
    if (!pszDest || !pszSource)
        return pszDest;
    return std::strncpy(pszDest, pszSource, count);
}

inline char* QorStrcat(char* pszDest, const char* pszSource)
{
    QOR_ASSERT(pszDest && pszSource && "QorStrcat does not handle NULL strings");
    if (!pszDest || !pszSource)
        return pszDest;
    char* d = pszDest;
    while (*d)
        ++d;
    while ((*d++ = *pszSource++) != 0)
    {
    }
    return pszDest;
}

// ---------------------------------------------------------------------------
// Memory

inline void* QorMemcpy(void* pDest, const void* pSrc, size_t nBytes)
{
    QOR_ASSERT(((pDest && pSrc) || nBytes == 0) && "QorMemcpy does not handle NULL buffers");
    if (!pDest || !pSrc || nBytes == 0)
        return pDest;
    return std::memcpy(pDest, pSrc, nBytes);
}

inline void* QorMemmove(void* pDest, const void* pSrc, size_t nBytes)
{
    QOR_ASSERT(((pDest && pSrc) || nBytes == 0) && "QorMemmove does not handle NULL buffers");
    if (!pDest || !pSrc || nBytes == 0)
        return pDest;
    return std::memmove(pDest, pSrc, nBytes);
}

// Compares 32-bit words while they are equal, then bytes (unsigned) from the
// first unequal word or over the last 1 to 3 bytes. Returns -1, 0 or +1.
inline int QorMemcmp(const void* pBuff1, const void* pBuff2, size_t nBytes)
{
    QOR_ASSERT(((pBuff1 && pBuff2) || (nBytes == 0)) && "QorMemcmp does not handle NULL buffers");
    if (!pBuff1 || !pBuff2 || nBytes == 0)
        return 0;
    const unsigned char* a = static_cast<const unsigned char*>(pBuff1);
    const unsigned char* b = static_cast<const unsigned char*>(pBuff2);
    while (nBytes >= 4)
    {
        uint32_t wa, wb;
        std::memcpy(&wa, a, 4);
        std::memcpy(&wb, b, 4);
        if (wa != wb)
            break;
        a += 4;
        b += 4;
        nBytes -= 4;
    }
    for (; nBytes; --nBytes, ++a, ++b)
        if (*a != *b)
            return (*a < *b) ? -1 : 1;
    return 0;
}

inline void* QorMemset(void* pDest, int value, size_t nBytes)
{
    QOR_ASSERT(pDest && "QorMemset does not handle NULL buffers");
    if (!pDest)
        return pDest;
    return std::memset(pDest, value, nBytes);
}

// ---------------------------------------------------------------------------
// Case-insensitive comparison, numbers and case changes (StandardWrappers.cpp)

int QorStricmp(const char* pszStr1, const char* pszStr2);
// Returns (lowered byte of pszStr1) - (lowered byte of pszStr2) at the first
// position where pszStr1 ends or they differ; 0 after count equal positions.
int QorStrnicmp(const char* pszStr1, const char* pszStr2, size_t count);

int QorAtoi(const char* pszSource);
float QorAtof(const char* pszSource);
int64_t QorAtoi64(const char* pszSource);
// Decimal text of the value; pszDest needs room for 12 bytes.
char* QorItoa(int32_t value, char* pszDest);

// Only the ASCII letters change; every byte or unit of 128 and above stays.
char* QorStrlwr(char* pszStr);
char* QorStrupr(char* pszStr);
char16_t* QorStrlwr(char16_t* pszStr);
char16_t* QorStrupr(char16_t* pszStr);

// ---------------------------------------------------------------------------
// Formatting

int QorPrintf(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
// Unbounded: the caller guarantees room.
int QorSprintf(char* pBuffer, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
int QorVsprintf(char* pszBuffer, const char* pszFormat, va_list args);
// Formats into at most iMaxSize bytes and always terminates the buffer.
// Returns the text length when it fit (fewer than iMaxSize characters),
// otherwise -1 with the first iMaxSize - 1 characters in the buffer.
int QorSnprintf(char* pBuffer, uint32_t iMaxSize, const char* pszFormat, ...)
    __attribute__((format(printf, 3, 4)));
int QorVsnprintf(char* pBuffer, uint32_t iMaxSize, const char* pszFormat, va_list args);

// ---------------------------------------------------------------------------
// Time and environment

// Broken-down UTC and local times of a 64-bit time value. The result lives in
// per-thread storage that the next call on the same thread overwrites; null
// when the time cannot be represented.
struct tm* QorGmtime(const int64_t* pTime);
struct tm* QorLocaltime(const int64_t* pTime);
// The 26-character asctime text in per-thread storage; null when the year
// does not fit the format.
char* QorAsctime(const struct tm* pTime);
const char* QorGetenv(const char* pszVarName);
