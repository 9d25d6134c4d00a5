// Reflection of composite value types: a type description driven by a
// static table of named, typed fields (the math types use it), the
// description of one such field, and the name-to-index map through which a
// container class finds a field by name.
#pragma once

#include <vector>

#include "xbase/TypeInfo.h"
#include "xbase/XString.h"

namespace XBase
{
// Bits 0-7 of a value-type record's layout word: its type property; bits
// 8-15 its field count.
constexpr uint32_t MakeValueLayout(uint8_t uProperty, uint8_t uFieldCount)
{
    return static_cast<uint32_t>(uProperty) | (static_cast<uint32_t>(uFieldCount) << 8);
}

class ValueTypeFieldInfo : public FieldInfo
{
public:
    explicit ValueTypeFieldInfo(const FieldRecord* pEntry) : m_pEntry(pEntry) {}
    QorClass* GetClass() override { return nullptr; }
    const FieldRecord* GetRecord() override { return m_pEntry; }

private:
    const FieldRecord* m_pEntry;
};

class ValueTypeInfo : public TypeInfo
{
public:
    explicit ValueTypeInfo(const TypeRecord* pRecord) : m_pRecord(pRecord) {}
    ~ValueTypeInfo() override;

    QorClass* GetClass() override { return nullptr; }
    const TypeRecord* GetRecord() override { return m_pRecord; }
    // Built on the first call, then the same array.
    FieldInfo** GetFields(uint32_t* pnCount) override;
    uint32_t GetFieldCount() override { return (m_pRecord->uLayout >> 8) & 0xFF; }
    // Each value as an attribute group named pszName holding its fields,
    // each written with its own type under its own name.
    HRESULT WriteValues(IXObjectOutputStream* pStream, const void* pValues, const char* pszName, uint32_t nCount,
                        const void* pContext) override;
    // As written; from a binary stream, values whose fields lie back to back
    // and share one type are read as one flat array of that type.
    HRESULT ReadValues(IXObjectInputStream* pStream, void* pValues, const char* pszName, uint32_t nCount,
                       const void* pContext) override;
    // Through the type converter when it converts to strings, else
    // "(x = 1.000000, y = 2.000000)".
    HRESULT Format(XString* pOut, const void* pValue, uint32_t uReserved, const void* pContext) override;
    HRESULT Parse(void* pValue, const char* pszText, const void* pContext) override { return E_NOTIMPL; }

    const FieldRecord* GetFieldRecord(uint32_t i) const { return static_cast<const FieldRecord*>(m_pRecord->pFields) + i; }
    // True when all fields have one type and lie back to back.
    bool IsPacked();

private:
    void ComputeFlags();

    const TypeRecord* m_pRecord;
    FieldInfo** m_ppFields = nullptr;
    uint32_t m_uFlags = 0; // bit 0 back to back, bit 1 one type, bit 2 computed
};
} // namespace XBase

// Names to 16-bit values: 16 buckets of chains that grow, never rehashed.
class XNameIndexMap
{
public:
    XNameIndexMap();
    ~XNameIndexMap();
    XNameIndexMap(const XNameIndexMap&) = delete;
    XNameIndexMap& operator=(const XNameIndexMap&) = delete;

    // Adds the name, or overwrites the value of an equal (case-sensitive) name.
    void Insert(const XString& strName, uint16_t uValue);
    // S_OK with the value, or E_FAIL when absent.
    HRESULT Find(const char* pszName, uint16_t* puValue) const;
    HRESULT Find(const XString& strName, uint16_t* puValue) const { return Find(static_cast<const char*>(strName), puValue); }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_Entries.size()); }

    static uint32_t Hash(const char* pszName);

private:
    struct Entry
    {
        XString strName;
        uint16_t uValue;
        uint16_t uNext; // 1-based, 0 ends the chain
    };
    static constexpr uint32_t kBuckets = 16;
    uint16_t m_aBuckets[kBuckets];
    std::vector<Entry> m_Entries;
};
