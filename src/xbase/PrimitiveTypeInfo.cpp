/*
 * Gives each primitive type one shared descriptor object that can describe, store, load, print and
 * parse values through untyped pointers. Macros stamp out the integer, real and stream code; void,
 * boolean, string, interface, pointer and enum add hand-written methods where their rules differ.
 * Stream calls go from the virtual method through WriteAs or ReadAs, which restore the element
 * type, to the overload that picks the stream's array operation. The descriptors keep no state
 * between calls, so what a value needs beyond its bytes, such as an enum's name list, arrives
 * through the context argument.
 */
#include "xbase/PrimitiveTypeInfo.h"

#include <cinttypes>
#include <cstdlib>
#include <limits>

#include "xbase/IXObjectInputStream.h"
#include "xbase/IXObjectOutputStream.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XBaseUnit.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xbase/XTextStream.h"

namespace XBase
{
namespace
{
// Being constexpr, it lets each record below be a compile-time constant. The type code is packed
// together with the primitive kind into one descriptor, and the fields a primitive does not use
// stay null or zero.
constexpr TypeRecord MakeRecord(const char* pszName, uint16_t uCode, uint16_t uSize)
{
    return TypeRecord{pszName, MakeDescriptor(kKindPrimitive, uCode), uSize, nullptr, &g_XBaseUnit, 0, 0, nullptr,
                      nullptr};
}

// The stream's array operation of each kind.
HRESULT WriteArray(IXObjectOutputStream* s, const bool* p, uint32_t n, const char* f) { return s->WriteBoolArray(p, n, f); }
HRESULT WriteArray(IXObjectOutputStream* s, const int8_t* p, uint32_t n, const char* f) { return s->WriteInt8Array(p, n, f); }
HRESULT WriteArray(IXObjectOutputStream* s, const uint8_t* p, uint32_t n, const char* f) { return s->WriteUint8Array(p, n, f); }
HRESULT WriteArray(IXObjectOutputStream* s, const int16_t* p, uint32_t n, const char* f) { return s->WriteInt16Array(p, n, f); }
HRESULT WriteArray(IXObjectOutputStream* s, const uint16_t* p, uint32_t n, const char* f) { return s->WriteUint16Array(p, n, f); }
HRESULT WriteArray(IXObjectOutputStream* s, const int32_t* p, uint32_t n, const char* f) { return s->WriteInt32Array(p, n, f); }
HRESULT WriteArray(IXObjectOutputStream* s, const uint32_t* p, uint32_t n, const char* f) { return s->WriteUint32Array(p, n, f); }
HRESULT WriteArray(IXObjectOutputStream* s, const int64_t* p, uint32_t n, const char* f) { return s->WriteInt64Array(p, n, f); }
HRESULT WriteArray(IXObjectOutputStream* s, const uint64_t* p, uint32_t n, const char* f) { return s->WriteUint64Array(p, n, f); }
HRESULT WriteArray(IXObjectOutputStream* s, const float* p, uint32_t n, const char* f) { return s->WriteFloat32Array(p, n, f); }
HRESULT WriteArray(IXObjectOutputStream* s, const double* p, uint32_t n, const char* f) { return s->WriteFloat64Array(p, n, f); }
HRESULT WriteArray(IXObjectOutputStream* s, const XString* p, uint32_t n, const char* f) { return s->WriteStringArray(p, n, f); }
// The reading overloads mirror the writing ones type for type. A new element type needs one of
// each, otherwise WriteAs or ReadAs does not compile for it.
HRESULT ReadArray(IXObjectInputStream* s, bool* p, uint32_t n, const char* f) { return s->ReadBoolArray(p, n, f); }
HRESULT ReadArray(IXObjectInputStream* s, int8_t* p, uint32_t n, const char* f) { return s->ReadInt8Array(p, n, f); }
HRESULT ReadArray(IXObjectInputStream* s, uint8_t* p, uint32_t n, const char* f) { return s->ReadUint8Array(p, n, f); }
HRESULT ReadArray(IXObjectInputStream* s, int16_t* p, uint32_t n, const char* f) { return s->ReadInt16Array(p, n, f); }
HRESULT ReadArray(IXObjectInputStream* s, uint16_t* p, uint32_t n, const char* f) { return s->ReadUint16Array(p, n, f); }
HRESULT ReadArray(IXObjectInputStream* s, int32_t* p, uint32_t n, const char* f) { return s->ReadInt32Array(p, n, f); }
HRESULT ReadArray(IXObjectInputStream* s, uint32_t* p, uint32_t n, const char* f) { return s->ReadUint32Array(p, n, f); }
HRESULT ReadArray(IXObjectInputStream* s, int64_t* p, uint32_t n, const char* f) { return s->ReadInt64Array(p, n, f); }
HRESULT ReadArray(IXObjectInputStream* s, uint64_t* p, uint32_t n, const char* f) { return s->ReadUint64Array(p, n, f); }
HRESULT ReadArray(IXObjectInputStream* s, float* p, uint32_t n, const char* f) { return s->ReadFloat32Array(p, n, f); }
HRESULT ReadArray(IXObjectInputStream* s, double* p, uint32_t n, const char* f) { return s->ReadFloat64Array(p, n, f); }
HRESULT ReadArray(IXObjectInputStream* s, XString* p, uint32_t n, const char* f) { return s->ReadStringArray(p, n, f); }

// Casting to T is what selects the overload, so T must match the real element type behind pValues.
// The name and the count also change places here: the type interface passes the name first, the
// streams take the count first.
template <class T>
HRESULT WriteAs(IXObjectOutputStream* pStream, const void* pValues, const char* pszName, uint32_t nCount)
{
    return WriteArray(pStream, static_cast<const T*>(pValues), nCount, pszName);
}

// Counterpart of WriteAs. Types that share a C++ type share a stream operation: XFourCC,
// Bitfield32 and Enum all load through ReadUint32Array.
template <class T>
HRESULT ReadAs(IXObjectInputStream* pStream, void* pValues, const char* pszName, uint32_t nCount)
{
    return ReadArray(pStream, static_cast<T*>(pValues), nCount, pszName);
}

// Decimal through 32 bits, checked against T's range; an out-of-range value
// is reported and still stored, cut to T's width.
template <class T>
HRESULT ParseInteger(void* pValue, const char* pszText)
{
    // Every width goes through this 32-bit number, so even the 64-bit types take only a 32-bit
    // value from text.
    int32_t n = QorAtoi(pszText);
    // Only types narrower than 32 bits can lose bits here, so only they are checked. For int8_t,
    // "300" is above 127: it is reported, and the low byte of 300, which is 44, is stored.
    if constexpr (sizeof(T) < 4)
    {
        // The signed limits are compared as int. The else keeps it to one report per value. An
        // unsigned type compares as uint32_t instead, so "-1" becomes 4294967295, fails the upper
        // limit and needs no separate test for negatives.
        if constexpr (std::numeric_limits<T>::is_signed)
        {
            if (!(n <= int(std::numeric_limits<T>::max())))
                QorAssertFailed("PrimitiveTypeImpl", __LINE__, "n <= int(std::numeric_limits<T>::max())");
            else if (!(n >= int(std::numeric_limits<T>::min())))
                QorAssertFailed("PrimitiveTypeImpl", __LINE__, "n >= int(std::numeric_limits<T>::min())");
        }
        else if (!(static_cast<uint32_t>(n) <= unsigned(std::numeric_limits<T>::max())))
            QorAssertFailed("PrimitiveTypeImpl", __LINE__, "n <= uint(std::numeric_limits<T>::max())");
        *static_cast<T*>(pValue) = static_cast<T>(n);
    }
    else if constexpr (std::numeric_limits<T>::is_signed)
        *static_cast<T*>(pValue) = static_cast<T>(n); // sign-extended
    else
        *static_cast<T*>(pValue) = static_cast<T>(static_cast<uint32_t>(n)); // zero-extended
    // Range trouble does not show in the result: a caller sees S_OK for a value that was cut as
    // well.
    return S_OK;
}
} // namespace

// The base versions of WriteValues, ReadValues and Parse answer E_NOTIMPL and touch neither the
// stream nor the value. A type that supports the operation overrides them.
HRESULT PrimitiveTypeInfo::WriteValues(IXObjectOutputStream*, const void*, const char*, uint32_t, const void*)
{
    return E_NOTIMPL;
}

HRESULT PrimitiveTypeInfo::ReadValues(IXObjectInputStream*, void*, const char*, uint32_t, const void*)
{
    return E_NOTIMPL;
}

HRESULT PrimitiveTypeInfo::Parse(void*, const char*, const void*)
{
    return E_NOTIMPL;
}

// Returns the length of the beginning that all names share and, if asked, the number of names.
// ppNames must end with a null entry. For "kRed", "kBlue", null the prefix is 1 and the count 2.
// With a single name the prefix is the whole name, which makes its short form empty. A null or
// empty list is reported and gives 0 for both.
uint32_t CommonNamePrefix(const char* const* ppNames, uint32_t* pnNames)
{
    uint32_t nNames = 0;
    uint32_t nPrefix = 0;
    QOR_ASSERT(ppNames && ppNames[0]);
    if (ppNames && ppNames[0])
    {
        nPrefix = static_cast<uint32_t>(QorStrlen(ppNames[0]));
        // Starts at the second name, because the first one supplied the starting length. When the
        // loop ends, nNames is the index of the null entry and therefore the count.
        for (nNames = 1; ppNames[nNames]; ++nNames)
        {
            uint32_t i = 0;
            // A name shorter than the prefix ends the loop by itself: its terminator differs from
            // the first name's character at that place, so nothing is read beyond it.
            while (i < nPrefix && ppNames[nNames][i] == ppNames[0][i])
                ++i;
            nPrefix = i;
        }
    }
    if (pnNames)
        *pnNames = nNames;
    return nPrefix;
}

// Negative text becomes a large number: "-1" gives 4294967295, which EnumTypeInfo::Parse then
// rejects as beyond the name list.
uint32_t ParseEnumNumber(const char* pszText)
{
    uint32_t u = 0;
    ParseInteger<uint32_t>(&u, pszText);
    return u;
}

// One definition per primitive type: record, stream kind, format, parse.
#define QOR_PRIMITIVE_STREAMS(Name, T)                                                                         \
    HRESULT Name::WriteValues(IXObjectOutputStream* pStream, const void* pValues, const char* pszName,        \
                              uint32_t nCount, const void*)                                                   \
    {                                                                                                         \
        return WriteAs<T>(pStream, pValues, pszName, nCount);                                                 \
    }                                                                                                         \
    HRESULT Name::ReadValues(IXObjectInputStream* pStream, void* pValues, const char* pszName, uint32_t nCount, \
                             const void*)                                                                     \
    {                                                                                                         \
        return ReadAs<T>(pStream, pValues, pszName, nCount);                                                  \
    }

// Defines the type's single shared object and its record. The record is a function-local constant,
// so GetRecord returns the same pointer at each call and callers must not free it.
#define QOR_PRIMITIVE_RECORD(Name, pszName, uCode, uSize)                 \
    Name Name::c_instance;                                                \
    const TypeRecord* Name::GetRecord()                                   \
    {                                                                     \
        static constexpr TypeRecord s_Record = MakeRecord(pszName, uCode, uSize); \
        return &s_Record;                                                 \
    }

// Cast matters twice. It widens the 8-bit types, which a text stream could otherwise take for
// characters, and it gives the variadic Format call exactly the argument type that pszFormat
// expects: int64_t is not long long on every platform, while "%lld" requires it.
#define QOR_PRIMITIVE_INTEGER(Name, pszName, uCode, T, pszFormat, Cast)                                \
    QOR_PRIMITIVE_RECORD(Name, pszName, uCode, sizeof(T))                                              \
    void Name::WriteText(XTextStream* pStream, const void* pValue, const void*)                        \
    {                                                                                                  \
        *pStream << static_cast<Cast>(*static_cast<const T*>(pValue));                                 \
    }                                                                                                  \
    QOR_PRIMITIVE_STREAMS(Name, T)                                                                     \
    HRESULT Name::Format(XString* pOut, const void* pValue, uint32_t, const void*)                     \
    {                                                                                                  \
        pOut->Format(pszFormat, static_cast<Cast>(*static_cast<const T*>(pValue)));                    \
        return S_OK;                                                                                   \
    }                                                                                                  \
    HRESULT Name::Parse(void* pValue, const char* pszText, const void*)                                \
    {                                                                                                  \
        return ParseInteger<T>(pValue, pszText);                                                       \
    }

// T fixes the size, the stream operation and the parse range together, while pszFormat and Cast
// have to agree with each other. XFourCC and the bitfields are handled as plain unsigned numbers,
// so their text is decimal.
QOR_PRIMITIVE_INTEGER(Int8TypeInfo, "Int8", kTypeInt8, int8_t, "%d", int)
QOR_PRIMITIVE_INTEGER(Uint8TypeInfo, "Uint8", kTypeUint8, uint8_t, "%u", unsigned)
QOR_PRIMITIVE_INTEGER(Int16TypeInfo, "Int16", kTypeInt16, int16_t, "%d", int)
QOR_PRIMITIVE_INTEGER(Uint16TypeInfo, "Uint16", kTypeUint16, uint16_t, "%u", unsigned)
QOR_PRIMITIVE_INTEGER(Int32TypeInfo, "Int32", kTypeInt32, int32_t, "%d", int)
QOR_PRIMITIVE_INTEGER(Uint32TypeInfo, "Uint32", kTypeUint32, uint32_t, "%u", unsigned)
QOR_PRIMITIVE_INTEGER(XFourCCTypeInfo, "XFourCC", kTypeFourCC, uint32_t, "%u", unsigned)
QOR_PRIMITIVE_INTEGER(Int64TypeInfo, "Int64", kTypeInt64, int64_t, "%lld", long long)
QOR_PRIMITIVE_INTEGER(Uint64TypeInfo, "Uint64", kTypeUint64, uint64_t, "%llu", unsigned long long)
QOR_PRIMITIVE_INTEGER(Bitfield32TypeInfo, "Bitfield32", kTypeBitfield32, uint32_t, "%u", unsigned)
QOR_PRIMITIVE_INTEGER(Bitfield64TypeInfo, "Bitfield64", kTypeBitfield64, uint64_t, "%llu", unsigned long long)

// Void: nothing to store.
QOR_PRIMITIVE_RECORD(VoidTypeInfo, "Void", kTypeVoid, 0)
HRESULT VoidTypeInfo::WriteValues(IXObjectOutputStream*, const void*, const char*, uint32_t, const void*)
{
    // Success without touching the stream: a void value takes up no space in it, and writing and
    // reading stay in step. The inherited version would answer E_NOTIMPL and make a caller that
    // checks results stop.
    return S_OK;
}
HRESULT VoidTypeInfo::ReadValues(IXObjectInputStream*, void*, const char*, uint32_t, const void*)
{
    return S_OK;
}
// The value is not looked at, so the pointer may be null. WriteText, in contrast, emits nothing at
// all.
HRESULT VoidTypeInfo::Format(XString* pOut, const void*, uint32_t, const void*)
{
    *pOut = "<nil>";
    return S_OK;
}
HRESULT VoidTypeInfo::Parse(void*, const char*, const void*)
{
    // Accepts whatever text it is given, including the "<nil>" that Format produces, and stores
    // nothing.
    return S_OK;
}
void VoidTypeInfo::WriteText(XTextStream*, const void*, const void*)
{
}

// Values are stored and loaded as bool, but the text methods look at the raw byte, so a nonzero
// byte other than 1 also counts as true.
QOR_PRIMITIVE_RECORD(BooleanTypeInfo, "Boolean", kTypeBoolean, 1)
QOR_PRIMITIVE_STREAMS(BooleanTypeInfo, bool)
HRESULT BooleanTypeInfo::Format(XString* pOut, const void* pValue, uint32_t, const void*)
{
    *pOut = *static_cast<const uint8_t*>(pValue) ? "true" : "false";
    return S_OK;
}
// The comparison turns the byte into a proper bool before the stream sees it. Without it the
// overload for a small integer would be chosen.
void BooleanTypeInfo::WriteText(XTextStream* pStream, const void* pValue, const void*)
{
    *pStream << (*static_cast<const uint8_t*>(pValue) != 0);
}
// Takes just the two words that Format writes, in upper or lower case: "TRUE" passes, while "1"
// and "yes" return E_FAIL. The stored value is left unchanged on failure.
HRESULT BooleanTypeInfo::Parse(void* pValue, const char* pszText, const void*)
{
    QOR_ASSERT(pValue);
    if (!pValue || !pszText)
        return E_FAIL;
    if (QorStricmp(pszText, "true") == 0)
        *static_cast<bool*>(pValue) = true;
    else if (QorStricmp(pszText, "false") == 0)
        *static_cast<bool*>(pValue) = false;
    else
        return E_FAIL;
    return S_OK;
}

// "%f" prints six decimals, so formatting and parsing again can lose digits: 0.1234567 comes back
// as 0.123457, and 0.0000001 as 0. Parse relies on atof, which gives 0.0 for text that is not a
// number, so such text stores zero and still returns S_OK. Null text is reported and stores zero
// as well.
#define QOR_PRIMITIVE_REAL(Name, pszName, uCode, T)                                      \
    QOR_PRIMITIVE_RECORD(Name, pszName, uCode, sizeof(T))                                \
    QOR_PRIMITIVE_STREAMS(Name, T)                                                       \
    HRESULT Name::Format(XString* pOut, const void* pValue, uint32_t, const void*)       \
    {                                                                                    \
        pOut->Format("%f", static_cast<double>(*static_cast<const T*>(pValue)));         \
        return S_OK;                                                                     \
    }                                                                                    \
    void Name::WriteText(XTextStream* pStream, const void* pValue, const void*)          \
    {                                                                                    \
        *pStream << *static_cast<const T*>(pValue);                                      \
    }                                                                                    \
    HRESULT Name::Parse(void* pValue, const char* pszText, const void*)                  \
    {                                                                                    \
        QOR_ASSERT(pszText);                                                             \
        *static_cast<T*>(pValue) = static_cast<T>(pszText ? std::atof(pszText) : 0.0);  \
        return S_OK;                                                                     \
    }
QOR_PRIMITIVE_REAL(Float32TypeInfo, "Float32", kTypeFloat32, float)
QOR_PRIMITIVE_REAL(Float64TypeInfo, "Float64", kTypeFloat64, double)

QOR_PRIMITIVE_RECORD(StringTypeInfo, "String", kTypeString, sizeof(XString))
QOR_PRIMITIVE_STREAMS(StringTypeInfo, XString)
HRESULT StringTypeInfo::Format(XString* pOut, const void* pValue, uint32_t, const void*)
{
    *pOut = *static_cast<const XString*>(pValue);
    return S_OK;
}
void StringTypeInfo::WriteText(XTextStream* pStream, const void* pValue, const void*)
{
    *pStream << *static_cast<const XString*>(pValue);
}
HRESULT StringTypeInfo::Parse(void* pValue, const char* pszText, const void*)
{
    // Only a missing target is an error. Null text counts as empty text and clears the string,
    // unlike the boolean parser, which refuses it.
    QOR_ASSERT(pValue);
    if (!pValue)
        return E_FAIL;
    *static_cast<XString*>(pValue) = (pszText && *pszText) ? pszText : "";
    return S_OK;
}

QOR_PRIMITIVE_RECORD(InterfaceTypeInfo, "Interface", kTypeInterface, sizeof(void*))
HRESULT InterfaceTypeInfo::WriteValues(IXObjectOutputStream* pStream, const void* pValues, const char* pszName,
                                       uint32_t nCount, const void*)
{
    IXUnknown* const* ppValues = static_cast<IXUnknown* const*>(pValues);
    // Each slot leads to one SaveObject call, also when it is null or its object is not
    // serialisable. That keeps the number of stored references equal to nCount, which ReadValues
    // asks for.
    for (uint32_t i = 0; i < nCount; ++i)
    {
        IXSerializable* pSer = nullptr;
        // A successful query adds a reference, which is given back right after the save. A failed
        // one leaves pSer null, and the null pointer is what gets saved.
        if (ppValues[i])
            QorQueryInterface(ppValues[i], &pSer);
        HRESULT hr = pStream->SaveObject(pSer, pszName);
        if (pSer)
            pSer->Release();
        // Tested after the release, so the early return does not leave a reference behind. Slots
        // already written stay in the stream.
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}
HRESULT InterfaceTypeInfo::ReadValues(IXObjectInputStream* pStream, void* pValues, const char* pszName,
                                      uint32_t nCount, const void*)
{
    // Interfaces derive singly from IXUnknown, so an object reference stored
    // as its serialisable interface is a valid interface pointer of the slot.
    return pStream->ReadObjectArray(static_cast<IXSerializable**>(pValues), nCount, pszName);
}
HRESULT InterfaceTypeInfo::Format(XString* pOut, const void* pValue, uint32_t, const void*)
{
    // At least eight upper-case hexadecimal digits, padded with zeros: address 0x1A2B gives
    // "00001A2B" and null gives "00000000". A longer address is printed in full, since the width
    // is only a minimum.
    pOut->Format("%08" PRIxPTR, reinterpret_cast<uintptr_t>(*static_cast<void* const*>(pValue)));
    return S_OK;
}
void InterfaceTypeInfo::WriteText(XTextStream* pStream, const void* pValue, const void*)
{
    *pStream << *static_cast<const void* const*>(pValue);
}
// The slot is overwritten without a Release, so a caller whose slot owns a reference has to drop
// it beforehand.
HRESULT InterfaceTypeInfo::Parse(void* pValue, const char* pszText, const void*)
{
    // Text never yields a live pointer.
    QorAtoi(pszText);
    *static_cast<void**>(pValue) = nullptr;
    return S_OK;
}

QOR_PRIMITIVE_RECORD(PointerTypeInfo, "Pointer", kTypePointer, sizeof(void*))
HRESULT PointerTypeInfo::WriteValues(IXObjectOutputStream* pStream, const void*, const char* pszName, uint32_t nCount,
                                     const void*)
{
    // The addresses are not looked at. Each pointer is represented by one 32-bit zero whatever the
    // platform's pointer size, so three pointers give three words, the same count and width that
    // ReadValues consumes.
    for (uint32_t i = 0; i < nCount; ++i)
    {
        HRESULT hr = pStream->WriteUint32(0, pszName, false);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}
HRESULT PointerTypeInfo::ReadValues(IXObjectInputStream* pStream, void* pValues, const char* pszName,
                                    uint32_t nCount, const void*)
{
    // The stored words are consumed and dropped: a value from a file never
    // becomes a pointer.
    HRESULT hr = pStream->ReadUint32Array(nullptr, nCount, pszName);
    // The slots are cleared even when the read failed, so no old address survives, and the
    // stream's result is still passed on below. A null pValues skips the clearing.
    if (pValues)
        for (uint32_t i = 0; i < nCount; ++i)
            static_cast<void**>(pValues)[i] = nullptr;
    return hr;
}
// Reports success, as 0 is S_OK, but leaves pOut as the caller passed it. The address is available
// as text through WriteText.
HRESULT PointerTypeInfo::Format(XString*, const void*, uint32_t, const void*)
{
    return 0;
}
void PointerTypeInfo::WriteText(XTextStream* pStream, const void* pValue, const void*)
{
    *pStream << *static_cast<const void* const*>(pValue);
}
HRESULT PointerTypeInfo::Parse(void* pValue, const char* pszText, const void*)
{
    // The parsed number is thrown away, as for interfaces, and the slot ends up null whatever the
    // text says.
    QorAtoi(pszText);
    *static_cast<void**>(pValue) = nullptr;
    return S_OK;
}

// An enum is stored as its 32-bit number, which is also its index in the name list. Inserting or
// reordering names therefore changes what values already stored mean; new names belong at the end.
QOR_PRIMITIVE_RECORD(EnumTypeInfo, "Enum", kTypeEnum, 4)
QOR_PRIMITIVE_STREAMS(EnumTypeInfo, uint32_t)
HRESULT EnumTypeInfo::Format(XString*, const void*, uint32_t, const void*)
{
    // Names are available through WriteText instead, which works from the list passed as context.
    return E_NOTIMPL;
}
// pContext must be the enum's null-terminated name list. With "kRed" and "kBlue" the shared prefix
// is "k", so value 1 is written as "Blue".
void EnumTypeInfo::WriteText(XTextStream* pStream, const void* pValue, const void* pContext)
{
    const char* const* ppNames = static_cast<const char* const*>(pContext);
    uint32_t nNames = 0;
    uint32_t nPrefix = CommonNamePrefix(ppNames, &nNames);
    uint32_t u = *static_cast<const uint32_t*>(pValue);
    // The unsigned comparison also catches negative values: -1 is held as 4294967295, lies beyond
    // the list and is written as "Invalid enum value (-1)". A null name list has zero names, so
    // every value ends up in that branch.
    if (u < nNames)
        *pStream << (ppNames[u] + nPrefix);
    else
        pStream->Printf("Invalid enum value (%d)", static_cast<int32_t>(u));
}
// Accepts the full name, the name without the shared prefix, or the number. With "kRed" and
// "kBlue", the texts "kBlue", "Blue" and "1" all store 1.
HRESULT EnumTypeInfo::Parse(void* pValue, const char* pszText, const void* pContext)
{
    const char* const* ppNames = static_cast<const char* const*>(pContext);
    uint32_t nNames = 0;
    uint32_t nPrefix = CommonNamePrefix(ppNames, &nNames);
    if (!pszText)
        return E_FAIL;
    // Names are tried before numbers and in list order, so the first match wins. The comparison is
    // case-sensitive, unlike the one for booleans.
    for (uint32_t i = 0; i < nNames; ++i)
    {
        if (QorStrcmp(ppNames[i], pszText) == 0 || QorStrcmp(ppNames[i] + nPrefix, pszText) == 0)
        {
            *static_cast<uint32_t*>(pValue) = i;
            return S_OK;
        }
    }
    uint32_t u = ParseEnumNumber(pszText);
    // A number has to name an existing entry: with two names, "2" fails and the old value is kept.
    if (u >= nNames)
        return E_FAIL;
    *static_cast<uint32_t*>(pValue) = u;
    return S_OK;
}
} // namespace XBase
