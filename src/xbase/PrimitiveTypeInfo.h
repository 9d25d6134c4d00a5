// Type descriptions of the primitive value types: how each writes and reads
// runs of values through the object streams, formats a value into a string
// and parses one from text. Field descriptors and data-exchange fields hold
// pointers to these one-per-type static objects.
#pragma once

#include "xbase/TypeInfo.h"

class XTextStream;

namespace XBase
{
// Plain defaults: the stream and parse operations answer E_NOTIMPL.
class PrimitiveTypeInfo : public TypeInfo
{
public:
    QorClass* GetClass() override { return nullptr; }
    HRESULT WriteValues(IXObjectOutputStream* pStream, const void* pValues, const char* pszName, uint32_t nCount,
                        const void* pContext) override;
    HRESULT ReadValues(IXObjectInputStream* pStream, void* pValues, const char* pszName, uint32_t nCount,
                       const void* pContext) override;
    HRESULT Parse(void* pValue, const char* pszText, const void* pContext) override;
    // One value as text (integers in the stream's radix and width); the
    // default writes nothing.
    virtual void WriteText(XTextStream* pStream, const void* pValue, const void* pContext) {}
};

#define QOR_DECLARE_PRIMITIVE_TYPE(Name)                                                                      \
    class Name : public PrimitiveTypeInfo                                                                     \
    {                                                                                                         \
    public:                                                                                                   \
        const TypeRecord* GetRecord() override;                                                               \
        HRESULT WriteValues(IXObjectOutputStream* pStream, const void* pValues, const char* pszName,          \
                            uint32_t nCount, const void* pContext) override;                                  \
        HRESULT ReadValues(IXObjectInputStream* pStream, void* pValues, const char* pszName, uint32_t nCount, \
                           const void* pContext) override;                                                    \
        HRESULT Format(XString* pOut, const void* pValue, uint32_t uReserved, const void* pContext) override;  \
        HRESULT Parse(void* pValue, const char* pszText, const void* pContext) override;                      \
        void WriteText(XTextStream* pStream, const void* pValue, const void* pContext) override;              \
        static Name c_instance;                                                                               \
    }

QOR_DECLARE_PRIMITIVE_TYPE(VoidTypeInfo);
QOR_DECLARE_PRIMITIVE_TYPE(BooleanTypeInfo);
QOR_DECLARE_PRIMITIVE_TYPE(Int8TypeInfo);
QOR_DECLARE_PRIMITIVE_TYPE(Uint8TypeInfo);
QOR_DECLARE_PRIMITIVE_TYPE(Int16TypeInfo);
QOR_DECLARE_PRIMITIVE_TYPE(Uint16TypeInfo);
QOR_DECLARE_PRIMITIVE_TYPE(Int32TypeInfo);
QOR_DECLARE_PRIMITIVE_TYPE(Uint32TypeInfo);
QOR_DECLARE_PRIMITIVE_TYPE(XFourCCTypeInfo);
QOR_DECLARE_PRIMITIVE_TYPE(Int64TypeInfo);
QOR_DECLARE_PRIMITIVE_TYPE(Uint64TypeInfo);
QOR_DECLARE_PRIMITIVE_TYPE(Float32TypeInfo);
QOR_DECLARE_PRIMITIVE_TYPE(Float64TypeInfo);
QOR_DECLARE_PRIMITIVE_TYPE(StringTypeInfo);
QOR_DECLARE_PRIMITIVE_TYPE(Bitfield32TypeInfo);
QOR_DECLARE_PRIMITIVE_TYPE(Bitfield64TypeInfo);
// Values are interface pointers; written as object references.
QOR_DECLARE_PRIMITIVE_TYPE(InterfaceTypeInfo);
// A pointer is never saved: it is written as 0 and read back as null.
QOR_DECLARE_PRIMITIVE_TYPE(PointerTypeInfo);
// The context of every operation is the null-terminated value-name table.
QOR_DECLARE_PRIMITIVE_TYPE(EnumTypeInfo);

// Parses an unsigned decimal through 32 bits with the range report of the
// integer types; used by enumerations for numeric texts.
uint32_t ParseEnumNumber(const char* pszText);
// Length of the prefix all names of a null-terminated table share, and the
// number of names.
uint32_t CommonNamePrefix(const char* const* ppNames, uint32_t* pnNames);
} // namespace XBase
