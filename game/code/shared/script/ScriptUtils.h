// Typed access to datum trees by dotted path: the one way game code reads
// its settings out of datum files and writes a few back.
//
// Every accessor takes the parent datum and a path (Datum::Find), converts
// the value of the datum found with the token conversions and stores the
// result through its out parameter, returning 0 or E_FAIL. A path may start
// with a marker:
//   "?"  optional: a missing datum fails quietly;
//   "+"  required: a missing datum is reported and asserted;
//   none: a missing datum is reported.
// Outputs are left unchanged on failure (for vectors, colours and arrays the
// parts read before the failure are stored), so callers preset defaults and
// mark settings that may be absent with "?". No accessor creates a datum.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

class XString;
struct XVector2f;
struct XVector3f;
struct XVector4f;
struct XColor4f;
struct XColor4ub;

namespace Script
{
class Datum;

HRESULT ToNumber(const Datum* pParent, const char* pszPath, float* pValue);
HRESULT ToNumber(const Datum* pParent, const char* pszPath, uint32_t* pValue);
HRESULT ToNumber(const Datum* pParent, const char* pszPath, uint16_t* pValue);
HRESULT ToNumber(const Datum* pParent, const char* pszPath, uint8_t* pValue);
HRESULT ToNumber(const Datum* pParent, const char* pszPath, int32_t* pValue);
HRESULT ToNumber(const Datum* pParent, const char* pszPath, int16_t* pValue);
HRESULT ToNumber(const Datum* pParent, const char* pszPath, int8_t* pValue);
HRESULT ToBool(const Datum* pParent, const char* pszPath, bool* pValue);
// A copy of the value text (the shared empty string for no value).
HRESULT ToString(const Datum* pParent, const char* pszPath, XString* pValue);
// The value's own text, valid while the datum keeps that value.
HRESULT AsText(const Datum* pParent, const char* pszPath, const char** ppText);
HRESULT ToGuid(const Datum* pParent, const char* pszPath, GUID* pValue);
// The position of the value text among the names (without regard to case).
HRESULT ToIndex(const Datum* pParent, const char* pszPath, uint32_t* pIndex, uint32_t nCount, ...);
HRESULT ToIndex(const Datum* pParent, const char* pszPath, uint32_t* pIndex, const char* const* ppNames, uint32_t nCount);
// Children "x", "y", "z", "w" of the datum found.
HRESULT ToVector(const Datum* pParent, const char* pszPath, XVector4f* pValue);
HRESULT ToVector(const Datum* pParent, const char* pszPath, XVector3f* pValue);
HRESULT ToVector(const Datum* pParent, const char* pszPath, XVector2f* pValue);
// Children "red", "green", "blue", "alpha": floats, or bytes 0 to 255.
HRESULT ToColour(const Datum* pParent, const char* pszPath, XColor4f* pValue);
HRESULT ToColour(const Datum* pParent, const char* pszPath, XColor4ub* pValue);
// One element per child of the datum found, at most nLimit of them (more is
// asserted and fails after filling the array); the count is stored on
// success.
HRESULT ToArray(const Datum* pParent, const char* pszPath, XVector3f* pArray, uint32_t nLimit, uint32_t* pCount);
HRESULT ToArray(const Datum* pParent, const char* pszPath, float* pArray, uint32_t nLimit, uint32_t* pCount);
HRESULT ToArray(const Datum* pParent, const char* pszPath, uint32_t* pArray, uint32_t nLimit, uint32_t* pCount);

// Writers replace the value of an existing datum.
HRESULT SetText(Datum* pParent, const char* pszPath, const char* pszText);
HRESULT SetNumber(Datum* pParent, const char* pszPath, float fValue);
HRESULT SetNumber(Datum* pParent, const char* pszPath, uint32_t nValue);

// Appends a child "Name" holding the text.
Datum* AddName(Datum* pParent, const char* pszText);
// Appends a child holding the number; null when it cannot.
Datum* AddNumber(Datum* pParent, const char* pszName, uint32_t nValue);

// The conversions of a datum's own value, without a path.
HRESULT ToFloatValue(const Datum* pDatum, float* pValue);
HRESULT ToUnsignedValue(const Datum* pDatum, uint32_t* pValue);
HRESULT ToUnsignedValue(const Datum* pDatum, uint16_t* pValue);
HRESULT ToUnsignedValue(const Datum* pDatum, uint8_t* pValue);
HRESULT ToSignedValue(const Datum* pDatum, int32_t* pValue);
HRESULT ToSignedValue(const Datum* pDatum, int16_t* pValue);
HRESULT ToSignedValue(const Datum* pDatum, int8_t* pValue);
HRESULT ToBoolValue(const Datum* pDatum, bool* pValue);
HRESULT ToStringValue(const Datum* pDatum, XString* pValue);
HRESULT ToGuidValue(const Datum* pDatum, GUID* pValue);
} // namespace Script
