// Run-time type descriptions.
//
// Every type the engine reflects on (primitives, math value types, classes) is
// described by one static XBase::TypeInfo that points at a static TypeRecord.
// Descriptions live for the whole process and are not reference counted:
// AddRef and Release answer 1.
#pragma once

#include <cstdint>

#include "xbase/IXUnknown.h"

class XString;
struct XUnit;

// One parameter of a type attribute: {value text, name}. A run of them ends
// with an entry whose value is null; entries with a null name are skipped.
struct TypeAttributeParam
{
    const char* pszValue;
    const char* pszName;
};

// One attribute of a type: {name, parameter table}; a table of them ends with
// a null name.
struct TypeAttribute
{
    const char* pszName;
    const TypeAttributeParam* pParams;
};

// The static record of a type. A run-time class's record has a descriptor
// word of 0 and the instance size as its size.
struct TypeRecord
{
    const char* pszName;
    // Bits 3-5: kind (0 class, 2 value type, 3 primitive); bits 6-10: type code.
    uint16_t uDescriptor;
    uint16_t uSize;
    const GUID* pGuid; // null for a class that is not in the central registry
    XUnit* pUnit;
    // Bits 0-7 the layout byte, bits 8-15 the field count of a value type.
    uint32_t uLayout;
    uint32_t uVersion; // low byte used
    const TypeAttribute* pAttributes;
    const void* pFields; // value types only
};

namespace XBase
{
// Type codes (bits 6-10 of the descriptor word).
enum TypeCode : uint16_t
{
    kTypeVoid = 0,
    kTypeBoolean = 1,
    kTypeInt8 = 3,
    kTypeUint8 = 4,
    kTypeInt16 = 5,
    kTypeUint16 = 6,
    kTypeInt32 = 7,
    kTypeUint32 = 8,
    kTypeFourCC = 9,
    kTypeInt64 = 10,
    kTypeUint64 = 11,
    kTypeFloat32 = 12,
    kTypeFloat64 = 13,
    kTypeString = 16,
    kTypePointer = 22,
    kTypeEnum = 23,
    kTypeInterface = 24,
    kTypeContainer = 25,
    kTypeBitfield32 = 26,
    kTypeBitfield64 = 27,
    kTypeValueType = 30,
};

// Descriptor word of a primitive or value type: kind in bits 3-5, code in
// bits 6-10, and the constant 3 and 28 in bits 0-2 and 11-15.
constexpr uint16_t MakeDescriptor(uint16_t uKind, uint16_t uCode)
{
    return static_cast<uint16_t>(3u | (uKind << 3) | (uCode << 6) | (28u << 11));
}
constexpr uint16_t kKindClass = 0;
constexpr uint16_t kKindValueType = 2;
constexpr uint16_t kKindPrimitive = 3;

class FieldInfo;

// Root of every description.
class MemberInfo : public IXTypedObject
{
public:
    ~MemberInfo() override = default;
    // Descriptions are not objects one can query.
    HRESULT QueryInterface(REFGUID riid, void** ppv) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // Slot 4 (GetClass) stays abstract. Slot 5, GetRecord, is declared by
    // TypeInfo and FieldInfo with the record type each describes.
};

// Describes one type; owns a process-unique 16-bit id.
class TypeInfo : public MemberInfo
{
public:
    TypeInfo();
    ~TypeInfo() override;

    // Slot 5: the type's static record.
    virtual const TypeRecord* GetRecord() = 0;

    // The defaults below signal a programming error (an assertion report)
    // and return "no data" or E_NOTIMPL.
    virtual FieldInfo** GetFields(uint32_t* pnCount);
    virtual uint32_t GetFieldCount();
    virtual MemberInfo** GetMethods(uint32_t* pnCount);
    virtual uint32_t GetMethodCount();
    virtual MemberInfo** GetBases(uint32_t* pnCount);
    virtual uint32_t GetBaseCount();
    virtual MemberInfo** GetEnumerators(uint32_t* pnCount);
    virtual uint32_t GetEnumeratorCount();
    virtual HRESULT WriteValues(IXObjectOutputStream* pStream, const void* pValues, const char* pszName,
                                uint32_t nCount, const void* pContext);
    virtual HRESULT ReadValues(IXObjectInputStream* pStream, void* pValues, const char* pszName, uint32_t nCount,
                               const void* pContext);
    virtual HRESULT Format(XString* pOut, const void* pValue, uint32_t uReserved, const void* pContext);
    virtual HRESULT Parse(void* pValue, const char* pszText, const void* pContext);
    virtual HRESULT ReservedOperation3(void* pArg1, void* pArg2, void* pArg3);
    virtual HRESULT ReservedOperation2(void* pArg1, void* pArg2);

    uint16_t GetTypeId() const { return m_uTypeId; }

    // Record accessors.
    const char* GetName() { return GetRecord()->pszName; }
    uint16_t GetSize() { return GetRecord()->uSize; }
    const GUID* GetGuid() { return GetRecord()->pGuid; }
    XUnit* GetUnit() { return GetRecord()->pUnit; }
    uint8_t GetVersion() { return static_cast<uint8_t>(GetRecord()->uVersion); }
    uint16_t GetTypeCode() { return (GetRecord()->uDescriptor >> 6) & 0x1F; }
    uint16_t GetKindWord() { return GetRecord()->uDescriptor; }
    uint8_t GetTypeProperty() { return static_cast<uint8_t>(GetRecord()->uLayout); }
    bool IsPrimitive() { return (GetRecord()->uDescriptor & 0x38) == 0x18; }
    bool IsValueType() { return (GetRecord()->uDescriptor & 0x38) == 0x10; }
    uint32_t GetAttributeCount();
    // The attribute of that exact name, or null.
    const TypeAttribute* FindAttribute(const char* pszName);

    // The next link: run-time classes use it for the class manager's lists.
    TypeInfo* m_pNextType = nullptr;

    // Test seam: the id the next constructed type object will take minus 1.
    static uint16_t PeekLastTypeId();
    static void SetLastTypeIdForTest(uint16_t uId);

private:
    uint16_t m_uTypeId;
};

// The static entry of one field of a value type.
struct FieldRecord
{
    const char* pszName;
    uint16_t uReserved; // 0
    uint16_t uOffset;   // of the field within the value
    TypeInfo* pType;    // the field's own type
};

// Describes one field of a value type.
class FieldInfo : public MemberInfo
{
public:
    // Slot 5: the field's static entry.
    virtual const FieldRecord* GetRecord() = 0;
};

// The "FromVersion" parameter of an attribute, or null.
const TypeAttributeParam* FindFromVersion(const TypeAttribute* pAttribute);
} // namespace XBase
