// Field records and field descriptors of container classes.
//
// Every data member of a container class is described by a static field
// record and by a descriptor object that the class's setup function makes
// from it. The descriptors are what the generic container operations call:
// copy a field, compare it, set it from floats or text, write and read it.
//
// Single-value descriptors address the member at its byte offset for
// writing, reading and comparing; copying and setting go through the
// record's getter and setter, so a class can react to a change. A record
// without a getter or setter reads or stores the member directly.
#pragma once

#include <cstdint>

#include "xbase/TypeInfo.h"
#include "xbase/XReferenceBreaker.h"

class XContainer;
class XContainerClass;
class XTextStream;
class IXObjectOutputStream;
class IXObjectInputStream;

// Reads the value into pOut (a value of the field's type).
typedef void (*XFieldGetter)(XContainer* pCtr, void* pOut);
// Stores the value; the result is returned by Copy and the setting calls.
typedef HRESULT (*XFieldSetter)(XContainer* pCtr, const void* pValue);

// What a reference or enumeration field refers to: for a container
// reference the referenced class's name; for an enumeration its type name
// and the null-terminated value-name table (index = value).
struct XFieldElement
{
    const char* pszName;
    uint32_t uReserved;
    const void* pContext; // value names of an enumeration, else null
};

// Field flags (top byte of the packed word).
enum XFieldFlags : uint32_t
{
    kFieldMulti = 0x01,
    kFieldTransient = 0x04, // never written or read; still copied
    kFieldStandard = 0x08,  // set on every field
    kFieldObsolete = 0x20,  // never written or copied; read and dropped from older data
    kFieldVertexData = 0x40,
};

struct XFieldRecord
{
    const char* pszName;
    // Bits 0-15 byte offset in the container, 16-23 field index (position
    // in the declaring class's flat field list), 24-31 flags.
    uint32_t uPacked;
    XBase::TypeInfo* pType;
    const XFieldElement* pElement;
    // Null-terminated {name, parameters}: "Schema" and "Obsolete" with a
    // "FromVersion" parameter, "Description".
    const TypeAttribute* pAttributes;
    // Single-value fields only.
    XFieldGetter pfnGet;
    XFieldSetter pfnSet;
    const void* pDefault; // may be null: zero
};

constexpr uint32_t QorFieldPacked(uint32_t uOffset, uint32_t uIndex, uint32_t uFlags)
{
    return (uOffset & 0xFFFF) | ((uIndex & 0xFF) << 16) | ((uFlags & 0xFF) << 24);
}

class XFieldDescriptor
{
public:
    explicit XFieldDescriptor(const XFieldRecord* pRecord);
    virtual ~XFieldDescriptor() = default;

    // Copies the value pSrcFD describes in pSrc into this field of pDest.
    virtual HRESULT Copy(XContainer* pDest, XContainer* pSrc, XFieldDescriptor* pSrcFD) = 0;
    virtual bool Equals(XContainer* pA, XContainer* pB) = 0;
    virtual void SetFromFloats(XContainer* pCtr, uint32_t uMask, float* pFloats) {}
    // The value as text; without a container a placeholder.
    virtual void Print(XTextStream* pStream, XContainer* pCtr) = 0;
    virtual HRESULT Write(IXObjectOutputStream* pStream, XContainer* pCtr) = 0;
    // A null container reads the value and drops it.
    virtual HRESULT Read(IXObjectInputStream* pStream, XContainer* pCtr) = 0;
    // Drops every object reference the field holds (reader clean-up).
    virtual void ClearReferences(XContainer* pCtr) {}
    // Calls pfnVisit with every object reference the field holds.
    virtual void VisitReferences(XContainer* pCtr, QorReferenceVisit pfnVisit, void* pContext) {}
    // Whether the field can hold object references: a descriptor that
    // overrides the two calls above says so here, since the container class
    // lists such fields once and the sweeps after a load walk only those.
    virtual bool HoldsReferences() const { return false; }

    const XFieldRecord* GetRecord() const { return m_pRecord; }
    XBase::TypeInfo* GetType() const { return m_pRecord->pType; }
    const char* GetName() const { return m_pRecord->pszName; }
    uint32_t GetOffset() const { return m_pRecord->uPacked & 0xFFFF; }
    uint32_t GetIndex() const { return (m_pRecord->uPacked >> 16) & 0xFF; }
    uint32_t GetFlags() const { return m_pRecord->uPacked >> 24; }
    bool IsMField() const { return (GetFlags() & kFieldMulti) != 0; }
    // The word a type operation takes as context (enumeration names).
    const void* GetElementContext() const { return m_pRecord->pElement ? m_pRecord->pElement->pContext : nullptr; }
    // The attribute of that name, or null.
    const TypeAttribute* FindAttribute(const char* pszName) const;

    void* GetAddress(XContainer* pCtr) const { return reinterpret_cast<uint8_t*>(pCtr) + GetOffset(); }

    // One value of the field's type as text: primitive types write it
    // themselves, others are formatted into a string first.
    void PrintValue(XTextStream* pStream, const void* pValue) const;

    // The per-field steps of XContainer::Read and a field-by-field write:
    // 1 when the field was skipped, else the descriptor's result.
    static HRESULT ReadField(XContainer* pCtr, XFieldDescriptor* pFD, IXObjectInputStream* pStream);
    static HRESULT WriteField(XContainer* pCtr, XFieldDescriptor* pFD, IXObjectOutputStream* pStream);
    // ReadField once the archive's version of the declaring class is known.
    static HRESULT ReadFieldAtVersion(XContainer* pCtr, XFieldDescriptor* pFD, IXObjectInputStream* pStream,
                                      uint8_t uVersion);

    // The class versions from which the "Schema" and "Obsolete" attributes
    // apply, -1 without the attribute; read from the record once.
    int32_t GetSchemaFromVersion() const { return m_nSchemaFrom; }
    int32_t GetObsoleteFromVersion() const { return m_nObsoleteFrom; }

protected:
    const XFieldRecord* m_pRecord;

private:
    int16_t m_nSchemaFrom = -1;
    int16_t m_nObsoleteFrom = -1;
};

// Base of single-value descriptors.
class XSFDescriptor : public XFieldDescriptor
{
public:
    explicit XSFDescriptor(const XFieldRecord* pRecord);

    HRESULT Copy(XContainer* pDest, XContainer* pSrc, XFieldDescriptor* pSrcFD) override;
    bool Equals(XContainer* pA, XContainer* pB) override;
    // Mask 1 only; the first float converted by the field's kind.
    void SetFromFloats(XContainer* pCtr, uint32_t uMask, float* pFloats) override;
    void Print(XTextStream* pStream, XContainer* pCtr) override;
    HRESULT Write(IXObjectOutputStream* pStream, XContainer* pCtr) override;
    HRESULT Read(IXObjectInputStream* pStream, XContainer* pCtr) override;
    // Parses the text with the field's type and sets the value when that
    // succeeds; returns the parse result.
    virtual HRESULT SetFromText(const char* pszText, XContainer* pCtr);

    // Value access through the getter and setter (or the member itself).
    void GetValue(XContainer* pCtr, void* pOut);
    HRESULT SetValue(XContainer* pCtr, const void* pValue);
    const void* GetDefault() const { return m_aDefault; }
    void SetDefault(const void* pValue);

protected:
    // A value of the field's type converted from one float (mask 1).
    virtual bool ConvertFloat(float f, void* pOut) { return false; }
    // Stores into the member without a setter.
    virtual void StoreDirect(void* pMember, const void* pValue);
    virtual void LoadDirect(const void* pMember, void* pOut);

    alignas(8) uint8_t m_aDefault[64] = {};
    XFieldGetter m_pfnGet;
    XFieldSetter m_pfnSet;
};

// Declares AddToClass for a descriptor class.
#define QOR_FIELD_DESCRIPTOR_ADD(Self)                                                        \
    static Self* AddToClass(const XFieldRecord* pRecord, XContainerClass* pClass);

// Defines it: a new descriptor of the record, appended to the class's own
// descriptors.
#define QOR_IMPLEMENT_ADD_TO_CLASS(Self)                                                      \
    Self* Self::AddToClass(const XFieldRecord* pRecord, XContainerClass* pClass)              \
    {                                                                                         \
        Self* pFD = new Self(pRecord);                                                        \
        pClass->AddDescriptor(pFD);                                                           \
        return pFD;                                                                           \
    }

// The single-value descriptor classes; they differ in value type and in the
// float conversion.
#define QOR_DECLARE_SF_NUMERIC(Self)                                      \
    class Self : public XSFDescriptor                                     \
    {                                                                     \
    public:                                                               \
        using XSFDescriptor::XSFDescriptor;                               \
        QOR_FIELD_DESCRIPTOR_ADD(Self)                                    \
    protected:                                                            \
        bool ConvertFloat(float f, void* pOut) override;                  \
    }
QOR_DECLARE_SF_NUMERIC(XSFBoolDescriptor);
QOR_DECLARE_SF_NUMERIC(XSFUint8Descriptor);
QOR_DECLARE_SF_NUMERIC(XSFInt8Descriptor);
QOR_DECLARE_SF_NUMERIC(XSFUint16Descriptor);
QOR_DECLARE_SF_NUMERIC(XSFInt16Descriptor);
QOR_DECLARE_SF_NUMERIC(XSFUint32Descriptor);
QOR_DECLARE_SF_NUMERIC(XSFFourCCDescriptor);
QOR_DECLARE_SF_NUMERIC(XSFInt32Descriptor);
QOR_DECLARE_SF_NUMERIC(XSFUint64Descriptor);
QOR_DECLARE_SF_NUMERIC(XSFInt64Descriptor);
QOR_DECLARE_SF_NUMERIC(XSFFloat32Descriptor);
QOR_DECLARE_SF_NUMERIC(XSFFloat64Descriptor);
// Prints the value's name without the prefix all names share, or
// "Invalid (n)".
class XSFEnumDescriptor : public XSFDescriptor
{
public:
    using XSFDescriptor::XSFDescriptor;
    QOR_FIELD_DESCRIPTOR_ADD(XSFEnumDescriptor)
    void Print(XTextStream* pStream, XContainer* pCtr) override;

protected:
    bool ConvertFloat(float f, void* pOut) override;
};

#define QOR_DECLARE_SF_PLAIN(Self)                                        \
    class Self : public XSFDescriptor                                     \
    {                                                                     \
    public:                                                               \
        using XSFDescriptor::XSFDescriptor;                               \
        QOR_FIELD_DESCRIPTOR_ADD(Self)                                    \
    }
QOR_DECLARE_SF_PLAIN(XSFBitfield32Descriptor);
QOR_DECLARE_SF_PLAIN(XSFBitfield64Descriptor);

// A raw pointer: written as 0, read back as null.
class XSFPointerDescriptor : public XSFDescriptor
{
public:
    using XSFDescriptor::XSFDescriptor;
    QOR_FIELD_DESCRIPTOR_ADD(XSFPointerDescriptor)
    HRESULT Write(IXObjectOutputStream* pStream, XContainer* pCtr) override;
};

// A counted reference to a container (or to any interface): written as an
// object reference; storing adds a reference to the new object and drops
// the old one.
class XSFCtrDescriptor : public XSFDescriptor
{
public:
    using XSFDescriptor::XSFDescriptor;
    QOR_FIELD_DESCRIPTOR_ADD(XSFCtrDescriptor)
    HRESULT Write(IXObjectOutputStream* pStream, XContainer* pCtr) override;
    void ClearReferences(XContainer* pCtr) override;
    void VisitReferences(XContainer* pCtr, QorReferenceVisit pfnVisit, void* pContext) override;
    bool HoldsReferences() const override { return true; }

protected:
    void StoreDirect(void* pMember, const void* pValue) override;
};

class XSFInterfaceDescriptor : public XSFCtrDescriptor
{
public:
    using XSFCtrDescriptor::XSFCtrDescriptor;
    QOR_FIELD_DESCRIPTOR_ADD(XSFInterfaceDescriptor)
    // Written as the object's serialisable interface, null when it has none.
    HRESULT Write(IXObjectOutputStream* pStream, XContainer* pCtr) override;
};

class XSFStringDescriptor : public XSFDescriptor
{
public:
    explicit XSFStringDescriptor(const XFieldRecord* pRecord);
    ~XSFStringDescriptor() override;
    QOR_FIELD_DESCRIPTOR_ADD(XSFStringDescriptor)
    HRESULT Copy(XContainer* pDest, XContainer* pSrc, XFieldDescriptor* pSrcFD) override;
    bool Equals(XContainer* pA, XContainer* pB) override;
    HRESULT SetFromText(const char* pszText, XContainer* pCtr) override;
    static void SetDefault(XSFStringDescriptor* pFD, const char* pszDefault);
    const char* GetDefaultString() const;

protected:
    void StoreDirect(void* pMember, const void* pValue) override;
    void LoadDirect(const void* pMember, void* pOut) override;
};
