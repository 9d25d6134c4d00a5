// Numbers as text in the one form datum files and script values use,
// whatever the user's locale: the decimal point is always '.', and no
// conversion accepts hexadecimal floats, "inf" or "nan".
//
// The readers take the leading number of a text the way the classic C
// conversions do (leading white space, an optional sign, as many digits as
// fit the form) and say where it ended, so a caller can insist that the whole
// text was used. They never read past the end pointer.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace Script
{
namespace Number
{
// Unsigned 32-bit: base 16 after "0x" or "0X" followed by a hexadecimal
// digit, base 8 after a leading "0", base 10 otherwise (nBase 0); or the
// given base (10). A leading "-" negates modulo 2^32. A magnitude above
// 0xFFFFFFFF gives 0xFFFFFFFF. Returns the end of the number, or the start
// of the text when there are no digits (the value is then 0).
const char* ParseUnsigned(const char* p, const char* pEnd, int nBase, uint32_t* pValue);
// Signed 32-bit, as above; a result below -2147483648 or above 2147483647
// gives that bound.
const char* ParseSigned(const char* p, const char* pEnd, int nBase, int32_t* pValue);
// Decimal floating point: digits with an optional fraction and an optional
// exponent ("1e5"). An overflow gives plus or minus infinity, an underflow
// zero. Returns the start of the text when there are no digits (value 0).
const char* ParseFloat(const char* p, const char* pEnd, double* pValue);

// The value of a digit in bases up to 36 (letters of either case), 99 for
// any other character.
int DigitValue(char c);

// printf-style formatting with the C locale's conventions. Returns what
// vsnprintf returns (the length the whole text needs, or negative).
int FormatV(char* pBuffer, uint32_t nSize, const char* pszFormat, va_list args);
int Format(char* pBuffer, uint32_t nSize, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));

// ASCII-only case folding, the same folding as the name hash: bytes above
// 0x7F compare as they are in every locale.
inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
int CompareNoCase(const char* a, const char* b);
bool EqualNoCase(const char* a, const char* b, uint32_t nCount);
} // namespace Number
} // namespace Script
