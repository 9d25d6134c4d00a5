/*
 * Converts arrays of values by looking up a function under a key packed from the source and
 * destination type ids. RegisterBaseConverters fills the map through SetConverter with instances
 * of one loop template, each built around a small per-element function. Convert hands its single
 * value to ConvertArray, which calls the function GetConverter finds, so a pair without an entry
 * fails with E_NOTIMPL. Apart from the registry, a counted pointer holds the converter that value
 * types share.
 */
#include "xbase/XTypeConverter.h"

#include <cstring>

#include "xbase/PrimitiveTypeInfo.h"
#include "xbase/XBaseUnit.h"

QOR_IMPLEMENT_SINGLETON_CLASS(XTypeConverter, XTypeConverter, &CLSID_XTypeConverter, &g_XBaseUnit)

namespace
{
// The source id fills the high half, so direction matters: ids 3 and 5 give 0x00030005 one way and
// 0x00050003 the other. Neither pointer may be null.
uint32_t Key(XBase::TypeInfo* pSource, XBase::TypeInfo* pDest)
{
    return (static_cast<uint32_t>(pSource->GetTypeId()) << 16) | pDest->GetTypeId();
}

// One element conversion per pair, applied over the array.
template <class S, class D, D (*Convert)(S)>
HRESULT ConvertEach(const void* pSource, XBase::TypeInfo*, void* pDest, XBase::TypeInfo*, uint32_t nCount)
{
    // Both pointers are used unchecked unless nCount is 0. Elements are written in ascending
    // order, so a widening conversion must not run in place: writing the first uint32_t would
    // overwrite source bytes 1 to 3 before they are read.
    const S* pS = static_cast<const S*>(pSource);
    D* pD = static_cast<D*>(pDest);
    for (uint32_t i = 0; i < nCount; ++i)
        pD[i] = Convert(pS[i]);
    return S_OK;
}

template <class D>
D FromByte(uint8_t b)
{
    return static_cast<D>(b);
}
// Any non-zero byte becomes 1, so 200 is stored as 1 and not kept as 200.
uint8_t ByteToBool(uint8_t b)
{
    return b ? 1 : 0;
}
// Toward zero to 32 bits, then the destination's low bits.
template <class D>
D FromFloat(float f)
{
    // For uint8_t, 300.7f becomes 300 and then 44 (300 - 256), and -1.5f becomes -1 and then 255.
    // Values wrap; they are not clamped.
    return static_cast<D>(static_cast<int32_t>(f));
}
uint32_t FloatToUint32(float f)
{
    // The 64-bit step keeps the upper half of the unsigned range, which int32_t cannot hold:
    // 3000000000.0f arrives intact, and -1.0f wraps to 4294967295.
    return static_cast<uint32_t>(static_cast<int64_t>(f));
}
template <class S>
float ToFloat(S v)
{
    // A float carries 24 significant bits, so larger 32-bit integers may be rounded: 16777217
    // becomes 16777216. The 8-bit and 16-bit sources are exact.
    return static_cast<float>(v);
}

IXTypeConverter* s_pValueTypeConverter = nullptr;
} // namespace

IXTypeConverter* QorGetValueTypeConverter()
{
    // No reference is added for the caller, and the result is null while no converter is set.
    return s_pValueTypeConverter;
}

void QorSetValueTypeConverter(IXTypeConverter* pConverter)
{
    // The new reference is taken before the old one is dropped, so setting the current converter
    // again cannot release its last reference in between. Null just clears the slot.
    if (pConverter)
        pConverter->AddRef();
    if (s_pValueTypeConverter)
        s_pValueTypeConverter->Release();
    s_pValueTypeConverter = pConverter;
}

bool XTypeConverter::CanConvert(XBase::TypeInfo* pSourceType, XBase::TypeInfo* pDestType)
{
    return GetConverter(pSourceType, pDestType) != nullptr;
}

HRESULT XTypeConverter::Convert(const void* pSource, XBase::TypeInfo* pSourceType, void* pDest,
                                XBase::TypeInfo* pDestType)
{
    return ConvertArray(pSource, pSourceType, pDest, pDestType, 1);
}

HRESULT XTypeConverter::ConvertArray(const void* pSource, XBase::TypeInfo* pSourceType, void* pDest,
                                     XBase::TypeInfo* pDestType, uint32_t nCount)
{
    if (!pSourceType || !pDestType)
        return E_POINTER;
    if (pSourceType == pDestType)
    {
        // The count is widened before multiplying so that, with a 64-bit size_t, a large array's
        // byte count does not wrap at 32 bits. memmove lets the two ranges overlap.
        size_t nBytes = static_cast<size_t>(nCount) * pSourceType->GetSize();
        if (nBytes)
        {
            QOR_ASSERT(pSource && pDest);
            if (pSource && pDest)
                std::memmove(pDest, pSource, nBytes);
        }
    }
    XTypeConvertFunc pfn = GetConverter(pSourceType, pDestType);
    if (!pfn)
        return E_NOTIMPL;
    return pfn(pSource, pSourceType, pDest, pDestType, nCount);
}

XTypeConvertFunc XTypeConverter::SetConverter(XBase::TypeInfo* pSourceType, XBase::TypeInfo* pDestType,
                                              XTypeConvertFunc pfnConvert)
{
    // Indexing the map creates a null entry for a new pair, which is why the old value comes back
    // as null. Storing null disables a pair, since GetConverter then answers as if it had no
    // entry.
    XTypeConvertFunc& slot = m_Converters[Key(pSourceType, pDestType)];
    XTypeConvertFunc pfnOld = slot;
    slot = pfnConvert;
    return pfnOld;
}

XTypeConvertFunc XTypeConverter::GetConverter(XBase::TypeInfo* pSourceType, XBase::TypeInfo* pDestType)
{
    if (!pSourceType || !pDestType)
        return nullptr;
    auto it = m_Converters.find(Key(pSourceType, pDestType));
    return it == m_Converters.end() ? nullptr : it->second;
}

void XTypeConverter::RegisterBaseConverters(IXTypeConverter* p)
{
    using namespace XBase;
    TypeInfo* pBool = &BooleanTypeInfo::c_instance;
    TypeInfo* pU8 = &Uint8TypeInfo::c_instance;
    TypeInfo* pI8 = &Int8TypeInfo::c_instance;
    TypeInfo* pU16 = &Uint16TypeInfo::c_instance;
    TypeInfo* pI16 = &Int16TypeInfo::c_instance;
    TypeInfo* pU32 = &Uint32TypeInfo::c_instance;
    TypeInfo* pI32 = &Int32TypeInfo::c_instance;
    TypeInfo* pF32 = &Float32TypeInfo::c_instance;
    // Booleans are stored as one byte, hence uint8_t as their element type. The template arguments
    // must match the storage of the two types named beside them, because the void pointers hide a
    // mismatch from the compiler.
    p->SetConverter(pBool, pU8, &ConvertEach<uint8_t, uint8_t, FromByte<uint8_t>>);
    p->SetConverter(pBool, pI8, &ConvertEach<uint8_t, int8_t, FromByte<int8_t>>);
    p->SetConverter(pU8, pBool, &ConvertEach<uint8_t, uint8_t, ByteToBool>);
    p->SetConverter(pBool, pU16, &ConvertEach<uint8_t, uint16_t, FromByte<uint16_t>>);
    p->SetConverter(pBool, pI16, &ConvertEach<uint8_t, int16_t, FromByte<int16_t>>);
    p->SetConverter(pBool, pU32, &ConvertEach<uint8_t, uint32_t, FromByte<uint32_t>>);
    p->SetConverter(pBool, pI32, &ConvertEach<uint8_t, int32_t, FromByte<int32_t>>);
    p->SetConverter(pF32, pU8, &ConvertEach<float, uint8_t, FromFloat<uint8_t>>);
    p->SetConverter(pF32, pI8, &ConvertEach<float, int8_t, FromFloat<int8_t>>);
    p->SetConverter(pF32, pU16, &ConvertEach<float, uint16_t, FromFloat<uint16_t>>);
    p->SetConverter(pF32, pI16, &ConvertEach<float, int16_t, FromFloat<int16_t>>);
    p->SetConverter(pF32, pI32, &ConvertEach<float, int32_t, FromFloat<int32_t>>);
    p->SetConverter(pF32, pU32, &ConvertEach<float, uint32_t, FloatToUint32>);
    p->SetConverter(pU8, pF32, &ConvertEach<uint8_t, float, ToFloat<uint8_t>>);
    p->SetConverter(pU16, pF32, &ConvertEach<uint16_t, float, ToFloat<uint16_t>>);
    p->SetConverter(pI8, pF32, &ConvertEach<int8_t, float, ToFloat<int8_t>>);
    p->SetConverter(pI16, pF32, &ConvertEach<int16_t, float, ToFloat<int16_t>>);
    p->SetConverter(pI32, pF32, &ConvertEach<int32_t, float, ToFloat<int32_t>>);
    p->SetConverter(pU32, pF32, &ConvertEach<uint32_t, float, ToFloat<uint32_t>>);
}
