/*
 * Finds a datum by path below a parent and converts its value text to a typed result, or replaces
 * that text. Readers share one chain: Lookup handles the marker and finds the datum, Read passes
 * it to a conversion, and the conversion ends in a Token method that parses the text or in a plain
 * copy or comparison of it. Vectors and colours repeat that last step for each named component,
 * arrays for each child by position. The setters share Lookup and then give the datum a new value,
 * while the two Add functions append to the parent directly.
 */
#include "script/ScriptUtils.h"

#include <cstdarg>
#include <vector>

#include "script/ScriptDatum.h"
#include "script/ScriptReport.h"
#include "script/ScriptToken.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xmath/XColor.h"
#include "xmath/XVector2.h"
#include "xmath/XVector3.h"
#include "xmath/XVector4.h"

namespace
{
using Script::Datum;

// The frame every path accessor shares: the marker, the lookup, the report
// of a missing datum.
template <class D> D* Lookup(D* pParent, const char* pszPath, const char* pszAccessor)
{
    // A null path is treated as the empty text, so the marker test and the report below can read
    // it.
    const char* pszGiven = pszPath ? pszPath : "";
    // Just one leading marker is taken off: "?speed" looks for "speed", while "?+speed" would look
    // for "+speed" as an optional datum.
    char cMarker = (*pszGiven == '?' || *pszGiven == '+') ? *pszGiven : 0;
    D* pFound = pParent ? pParent->Find(cMarker ? pszGiven + 1 : pszGiven) : nullptr;
    // A null parent counts as a missing datum and is reported with an empty parent name. "?"
    // silences the report only: the caller still gets null and returns E_FAIL.
    if (!pFound && cMarker != '?')
    {
        // The path is printed as given, marker included, and before the assertion, so the log
        // already names it when "+" stops the program.
        Script::Report(Script::kReport_Failure, "%s : *** FAILURE ***\n\t...the datum '%s' is undefined in '%s'\n", pszAccessor, pszGiven,
                       pParent ? pParent->GetName().GetText() : "");
        if (cMarker == '+')
            QOR_CHECK(false, "!IsAssert(Path)");
    }
    return pFound;
}

template <class T, class F> HRESULT Read(const Datum* pParent, const char* pszPath, const char* pszAccessor, T* pValue, F convert)
{
    // The marker covers the look-up alone. With "?", a datum that exists but holds a malformed
    // value is still reported by its conversion and fails.
    const Datum* pFound = Lookup(pParent, pszPath, pszAccessor);
    return pFound ? convert(pFound, pValue) : E_FAIL;
}

// Components of a vector or colour: each a child of the block found.
template <class T, size_t N>
HRESULT Components(const Datum* pBlock, const char* const (&apszNames)[N], T* apOut[N], const char* pszFailure)
{
    // The names and the output pointers run in parallel, and both arrays must have N entries or
    // the call does not compile. Components are found by name, so their order in the datum does
    // not matter.
    for (size_t i = 0; i < N; ++i)
    {
        const Datum* pChild = pBlock->Find(apszNames[i]);
        if (!pChild)
        {
            // A missing component is reported even when the block's own path was marked "?", since
            // this look-up does not go through Lookup.
            Script::Report(Script::kReport_Failure, pszFailure, pBlock->GetName().GetText());
            return E_FAIL;
        }
        HRESULT hr = pChild->GetValue().ToNumber(apOut[i]);
        // Components before the failing one are already stored: with a bad "z", x and y hold new
        // values and z its old one.
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

// Both texts are used as formats with one %s, which receives the name of the block and not of the
// component.
const char kVectorFailure[] = "Script::ToVector : *** FAILURE ***\n\t...Invalid vector value in token '%s'\n";
const char kColourFailure[] = "Script::ToColour : *** FAILURE ***\n\t...Invalid colour value in token '%s'\n";
const char* const kXyzw[] = {"x", "y", "z", "w"};
const char* const kXyz[] = {"x", "y", "z"};
const char* const kXy[] = {"x", "y"};
const char* const kRgba[] = {"red", "green", "blue", "alpha"};

// A named function rather than a lambda because both ToVector and ToArray convert with it.
HRESULT Vector3(const Datum* pBlock, XVector3f* p)
{
    float* ap[] = {&p->x, &p->y, &p->z};
    return Components(pBlock, kXyz, ap, kVectorFailure);
}

template <class T, class F>
HRESULT Elements(const Datum* pParent, const char* pszPath, T* pArray, uint32_t nLimit, uint32_t* pCount, F convert)
{
    // Elements are taken by position and their names are not looked at. A block without children
    // succeeds with a count of 0.
    const Datum* pBlock = Lookup(pParent, pszPath, "Script::ToArray");
    if (!pBlock)
        return E_FAIL;
    uint32_t nCount = static_cast<uint32_t>(pBlock->GetCount());
    QOR_CHECK(nCount < nLimit, "Thing->GetCount() < Limit");
    // Never past the caller's array, whatever the file holds.
    uint32_t nFill = nCount < nLimit ? nCount : nLimit;
    for (uint32_t i = 0; i < nFill; ++i)
    {
        HRESULT hr = convert(pBlock->GetChild(static_cast<int32_t>(i)), &pArray[i]);
        if (XFAILED(hr))
            return hr;
    }
    // Checked after the filling, so the caller still gets the first elements. With a limit of 4
    // and 6 children, four are stored, then the call reports and fails, and *pCount keeps its old
    // value.
    if (nCount > nLimit)
    {
        Script::Report(Script::kReport_Failure, "Script::ToArray : *** FAILURE ***\n\t...the datum '%s' holds more than %u elements\n",
                       pszPath ? pszPath : "", nLimit);
        return E_FAIL;
    }
    // The count is optional: pass null when it is not wanted.
    if (pCount)
        *pCount = nCount;
    return S_OK;
}

HRESULT IndexOf(const Datum* pDatum, uint32_t* pIndex, const char* const* ppNames, uint32_t nCount)
{
    const Script::Token& value = pDatum->GetValue();
    // A null name is skipped but keeps its position, so the indices of later names do not shift.
    // With duplicate names the first one wins.
    for (uint32_t i = 0; i < nCount; ++i)
    {
        if (ppNames[i] && value == ppNames[i])
        {
            *pIndex = i;
            return S_OK;
        }
    }
    Script::Report(Script::kReport_Failure, "Script::ToIndex : *** FAILURE ***\n\t...the datum '%s' is undefined for '%s'\n",
                   pDatum->GetName().GetText(), value.GetText());
    return E_FAIL;
}

} // namespace

namespace Script
{
// From here to ToGuidValue the type of the out pointer selects the Token conversion, and with it
// the accepted range. These take a datum already found, so pDatum must not be null.
HRESULT ToFloatValue(const Datum* pDatum, float* pValue) { return pDatum->GetValue().ToNumber(pValue); }
HRESULT ToUnsignedValue(const Datum* pDatum, uint32_t* pValue) { return pDatum->GetValue().ToNumber(pValue); }
HRESULT ToUnsignedValue(const Datum* pDatum, uint16_t* pValue) { return pDatum->GetValue().ToNumber(pValue); }
HRESULT ToUnsignedValue(const Datum* pDatum, uint8_t* pValue) { return pDatum->GetValue().ToNumber(pValue); }
HRESULT ToSignedValue(const Datum* pDatum, int32_t* pValue) { return pDatum->GetValue().ToNumber(pValue); }
HRESULT ToSignedValue(const Datum* pDatum, int16_t* pValue) { return pDatum->GetValue().ToNumber(pValue); }
HRESULT ToSignedValue(const Datum* pDatum, int8_t* pValue) { return pDatum->GetValue().ToNumber(pValue); }
HRESULT ToBoolValue(const Datum* pDatum, bool* pValue) { return pDatum->GetValue().ToBool(pValue); }
HRESULT ToStringValue(const Datum* pDatum, XString* pValue) { return AssignText(pDatum->GetValue(), *pValue); }
HRESULT ToGuidValue(const Datum* pDatum, GUID* pValue) { return pDatum->GetValue().ToGuid(pValue); }

HRESULT ToNumber(const Datum* pParent, const char* pszPath, float* pValue)
{
    return Read(pParent, pszPath, "Script::ToNumber", pValue, [](const Datum* d, float* p) { return ToFloatValue(d, p); });
}

HRESULT ToNumber(const Datum* pParent, const char* pszPath, uint32_t* pValue)
{
    // ToUnsignedValue is overloaded, so its bare name could not be deduced as the conversion; the
    // lambda fixes which overload is meant.
    return Read(pParent, pszPath, "Script::ToNumber", pValue, [](const Datum* d, uint32_t* p) { return ToUnsignedValue(d, p); });
}

HRESULT ToNumber(const Datum* pParent, const char* pszPath, uint16_t* pValue)
{
    return Read(pParent, pszPath, "Script::ToNumber", pValue, [](const Datum* d, uint16_t* p) { return ToUnsignedValue(d, p); });
}

HRESULT ToNumber(const Datum* pParent, const char* pszPath, uint8_t* pValue)
{
    return Read(pParent, pszPath, "Script::ToNumber", pValue, [](const Datum* d, uint8_t* p) { return ToUnsignedValue(d, p); });
}

HRESULT ToNumber(const Datum* pParent, const char* pszPath, int32_t* pValue)
{
    return Read(pParent, pszPath, "Script::ToNumber", pValue, [](const Datum* d, int32_t* p) { return ToSignedValue(d, p); });
}

HRESULT ToNumber(const Datum* pParent, const char* pszPath, int16_t* pValue)
{
    return Read(pParent, pszPath, "Script::ToNumber", pValue, [](const Datum* d, int16_t* p) { return ToSignedValue(d, p); });
}

HRESULT ToNumber(const Datum* pParent, const char* pszPath, int8_t* pValue)
{
    return Read(pParent, pszPath, "Script::ToNumber", pValue, [](const Datum* d, int8_t* p) { return ToSignedValue(d, p); });
}

HRESULT ToBool(const Datum* pParent, const char* pszPath, bool* pValue)
{
    return Read(pParent, pszPath, "Script::ToBool", pValue, [](const Datum* d, bool* p) { return ToBoolValue(d, p); });
}

HRESULT ToString(const Datum* pParent, const char* pszPath, XString* pValue)
{
    return Read(pParent, pszPath, "Script::ToString", pValue, [](const Datum* d, XString* p) { return ToStringValue(d, p); });
}

HRESULT AsText(const Datum* pParent, const char* pszPath, const char** ppText)
{
    // Nothing is copied or converted: the pointer leads into the token's own buffer. An empty
    // value succeeds and gives the empty text.
    return Read(pParent, pszPath, "Script::AsText", ppText, [](const Datum* d, const char** p) {
        *p = d->GetValue().GetText();
        return S_OK;
    });
}

HRESULT ToGuid(const Datum* pParent, const char* pszPath, GUID* pValue)
{
    return Read(pParent, pszPath, "Script::ToGuid", pValue, [](const Datum* d, GUID* p) { return ToGuidValue(d, p); });
}

HRESULT ToIndex(const Datum* pParent, const char* pszPath, uint32_t* pIndex, const char* const* ppNames, uint32_t nCount)
{
    // A null list is searched as a list of no names, so a datum that is found then reports the
    // mismatch and fails.
    return Read(pParent, pszPath, "Script::ToIndex", pIndex,
                [&](const Datum* d, uint32_t* p) { return IndexOf(d, p, ppNames, ppNames ? nCount : 0); });
}

HRESULT ToIndex(const Datum* pParent, const char* pszPath, uint32_t* pIndex, uint32_t nCount, ...)
{
    // The caller must pass at least nCount arguments, each a const char*. They are gathered into
    // an array so that the other overload does the search.
    std::vector<const char*> names(nCount);
    va_list args;
    va_start(args, nCount);
    ReadNameArguments(names.data(), nCount, args);
    va_end(args);
    return ToIndex(pParent, pszPath, pIndex, names.data(), nCount);
}

HRESULT ToVector(const Datum* pParent, const char* pszPath, XVector4f* pValue)
{
    return Read(pParent, pszPath, "Script::ToVector", pValue, [](const Datum* d, XVector4f* p) {
        float* ap[] = {&p->x, &p->y, &p->z, &p->w};
        return Components(d, kXyzw, ap, kVectorFailure);
    });
}

HRESULT ToVector(const Datum* pParent, const char* pszPath, XVector3f* pValue)
{
    return Read(pParent, pszPath, "Script::ToVector", pValue, Vector3);
}

HRESULT ToVector(const Datum* pParent, const char* pszPath, XVector2f* pValue)
{
    return Read(pParent, pszPath, "Script::ToVector", pValue, [](const Datum* d, XVector2f* p) {
        float* ap[] = {&p->x, &p->y};
        return Components(d, kXy, ap, kVectorFailure);
    });
}

HRESULT ToColour(const Datum* pParent, const char* pszPath, XColor4f* pValue)
{
    return Read(pParent, pszPath, "Script::ToColour", pValue, [](const Datum* d, XColor4f* p) {
        float* ap[] = {&p->r, &p->g, &p->b, &p->a};
        return Components(d, kRgba, ap, kColourFailure);
    });
}

HRESULT ToColour(const Datum* pParent, const char* pszPath, XColor4ub* pValue)
{
    return Read(pParent, pszPath, "Script::ToColour", pValue, [](const Datum* d, XColor4ub* p) {
        uint8_t* ap[] = {&p->r, &p->g, &p->b, &p->a};
        return Components(d, kRgba, ap, kColourFailure);
    });
}

HRESULT ToArray(const Datum* pParent, const char* pszPath, XVector3f* pArray, uint32_t nLimit, uint32_t* pCount)
{
    return Elements(pParent, pszPath, pArray, nLimit, pCount, Vector3);
}

HRESULT ToArray(const Datum* pParent, const char* pszPath, float* pArray, uint32_t nLimit, uint32_t* pCount)
{
    // ToFloatValue has a single signature, so it can be passed by name where the unsigned version
    // below needs a lambda.
    return Elements(pParent, pszPath, pArray, nLimit, pCount, ToFloatValue);
}

HRESULT ToArray(const Datum* pParent, const char* pszPath, uint32_t* pArray, uint32_t nLimit, uint32_t* pCount)
{
    return Elements(pParent, pszPath, pArray, nLimit, pCount, [](const Datum* d, uint32_t* p) { return ToUnsignedValue(d, p); });
}

HRESULT SetText(Datum* pParent, const char* pszPath, const char* pszText)
{
    // The path markers work for writing too: "?" makes setting a missing datum fail without a
    // report.
    Datum* pFound = Lookup(pParent, pszPath, "Script::SetText");
    return pFound ? pFound->SetValueText(pszText) : E_FAIL;
}

HRESULT SetNumber(Datum* pParent, const char* pszPath, float fValue)
{
    Datum* pFound = Lookup(pParent, pszPath, "Script::SetNumber");
    if (!pFound)
        return E_FAIL;
    Token value;
    // "%f" keeps six decimals: 0.5 is stored as "0.500000", and 0.0000001 as "0.000000". If the
    // formatting fails, the datum keeps its old value.
    HRESULT hr = Token::PrintF(value, kToken_Float, "%f", static_cast<double>(fValue));
    return XSUCCEEDED(hr) ? pFound->SetValue(value) : hr;
}

HRESULT SetNumber(Datum* pParent, const char* pszPath, uint32_t nValue)
{
    Datum* pFound = Lookup(pParent, pszPath, "Script::SetNumber");
    if (!pFound)
        return E_FAIL;
    Token value;
    HRESULT hr = Token::PrintF(value, kToken_Unsigned, "%u", nValue);
    return XSUCCEEDED(hr) ? pFound->SetValue(value) : hr;
}

Datum* AddName(Datum* pParent, const char* pszText) { return Datum::Add(pParent, "Name", pszText); }

Datum* AddNumber(Datum* pParent, const char* pszName, uint32_t nValue)
{
    Token value;
    if (XFAILED(Token::PrintF(value, kToken_Unsigned, "%u", nValue)))
        return nullptr;
    return Datum::Add(pParent, pszName, value);
}
} // namespace Script
