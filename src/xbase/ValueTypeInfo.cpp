/*
 * Handles composite values by walking a static table of field records, handing each field to its
 * own type at the value's address plus the field's offset. Reading, writing and formatting all
 * follow that walk, so nested value types recurse through the same calls. Binary reads can skip it
 * when the cached layout flags, computed on first need, show a uniform run of fields. The name map
 * at the end is separate: it chains entries by index inside one growing vector.
 */
#include "xbase/ValueTypeInfo.h"

#include "xbase/IXObjectInputStream.h"
#include "xbase/IXObjectOutputStream.h"
#include "xbase/PrimitiveTypeInfo.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xbase/XTypeConverter.h"

namespace XBase
{
ValueTypeInfo::~ValueTypeInfo()
{
    if (m_ppFields)
    {
        for (uint32_t i = 0; i < GetFieldCount(); ++i)
            delete static_cast<ValueTypeFieldInfo*>(m_ppFields[i]);
        delete[] m_ppFields;
    }
}

// The array and its descriptions belong to this object and are freed in its destructor, so callers
// must not delete them.
FieldInfo** ValueTypeInfo::GetFields(uint32_t* pnCount)
{
    uint32_t nCount = GetFieldCount();
    if (!m_ppFields)
    {
        m_ppFields = new FieldInfo*[nCount];
        for (uint32_t i = 0; i < nCount; ++i)
            m_ppFields[i] = new ValueTypeFieldInfo(GetFieldRecord(i));
    }
    if (pnCount)
        *pnCount = nCount;
    return m_ppFields;
}

// Three 4-byte fields of one type at offsets 0, 4 and 8 match uEnd at 4 and 8, giving flags 7.
// With the last at 12, bit 0 stays clear and the flags are 6.
void ValueTypeInfo::ComputeFlags()
{
    uint32_t nCount = GetFieldCount();
    if (!nCount)
    {
        QorAssertFailed("ValueTypeInfo", 258, "uFieldCount");
        return;
    }
    const FieldRecord* pFirst = GetFieldRecord(0);
    // Returning before the flags are set leaves bit 2 clear, so IsPacked answers false and tries
    // again on its next call.
    if (!pFirst->pType)
        return;
    bool bBackToBack = true, bOneType = true;
    uint32_t uEnd = pFirst->uOffset + pFirst->pType->GetSize();
    for (uint32_t i = 1; i < nCount; ++i)
    {
        const FieldRecord* p = GetFieldRecord(i);
        if (p->pType != pFirst->pType)
            bOneType = false;
        if (p->uOffset != uEnd)
            bBackToBack = false;
        // The first field's size can stand for every field because IsPacked accepts bit 0 only
        // together with bit 1.
        uEnd += pFirst->pType->GetSize();
    }
    m_uFlags = (bBackToBack ? 1u : 0u) | (bOneType ? 2u : 0u) | 4u;
}

bool ValueTypeInfo::IsPacked()
{
    if (!(m_uFlags & 4))
        ComputeFlags();
    return (m_uFlags & 3) == 3;
}

HRESULT ValueTypeInfo::WriteValues(IXObjectOutputStream* pStream, const void* pValues, const char* pszName,
                                   uint32_t nCount, const void* pContext)
{
    const uint8_t* p = static_cast<const uint8_t*>(pValues);
    uint32_t nFields = GetFieldCount();
    HRESULT hrFirst = S_OK;
    for (uint32_t n = 0; n < nCount; ++n, p += GetSize())
    {
        pStream->BeginAttributes(pszName, 0);
        for (uint32_t i = 0; i < nFields; ++i)
        {
            const FieldRecord* pField = GetFieldRecord(i);
            HRESULT hr = pField->pType->WriteValues(pStream, p + pField->uOffset, pField->pszName, 1, pContext);
            // A failed field does not stop the writing: the remaining fields and the closing
            // EndAttributes still go out, and the first error is returned.
            if (XFAILED(hr) && XSUCCEEDED(hrFirst))
                hrFirst = hr;
        }
        pStream->EndAttributes(pszName);
    }
    return hrFirst;
}

HRESULT ValueTypeInfo::ReadValues(IXObjectInputStream* pStream, void* pValues, const char* pszName, uint32_t nCount,
                                  const void* pContext)
{
    uint32_t nFields = GetFieldCount();
    if (!pStream->IsTextFormat() && IsPacked())
    {
        const FieldRecord* pFirst = GetFieldRecord(0);
        void* pDest = pValues ? static_cast<uint8_t*>(pValues) + pFirst->uOffset : nullptr;
        // Two values of three fields become one read of 6 elements under the first field's name,
        // with no attribute groups around them.
        return pFirst->pType->ReadValues(pStream, pDest, pFirst->pszName, nCount * nFields, pContext);
    }
    uint8_t* p = static_cast<uint8_t*>(pValues);
    HRESULT hrFirst = S_OK;
    for (uint32_t n = 0; n < nCount; ++n)
    {
        pStream->BeginAttributes(pszName, 0);
        for (uint32_t i = 0; i < nFields; ++i)
        {
            const FieldRecord* pField = GetFieldRecord(i);
            // A null pValues reaches the fields as null rather than as a bare offset.
            HRESULT hr = pField->pType->ReadValues(pStream, p ? p + pField->uOffset : nullptr, pField->pszName, 1,
                                                   pContext);
            // A failed read leaves the input in an unknown place: stop.
            if (XFAILED(hr))
                return hr;
        }
        pStream->EndAttributes(pszName);
        if (p)
            p += GetSize();
    }
    return hrFirst;
}

HRESULT ValueTypeInfo::Format(XString* pOut, const void* pValue, uint32_t uReserved, const void* pContext)
{
    IXTypeConverter* pConverter = QorGetValueTypeConverter();
    if (pConverter && pConverter->CanConvert(this, &StringTypeInfo::c_instance))
        return pConverter->Convert(pValue, this, pOut, &StringTypeInfo::c_instance);
    *pOut = "(";
    uint32_t nFields = GetFieldCount();
    for (uint32_t i = 0; i < nFields; ++i)
    {
        const FieldRecord* pField = GetFieldRecord(i);
        XString strValue;
        pField->pType->Format(&strValue, static_cast<const uint8_t*>(pValue) + pField->uOffset, uReserved, nullptr);
        // The separator joins the value text before the name is put in front, so the last field
        // also closes the parenthesis.
        strValue += (i + 1 < nFields) ? ", " : ")";
        XString strPart;
        strPart.Format("%s = %s", pField->pszName, static_cast<const char*>(strValue));
        *pOut += strPart;
    }
    return S_OK;
}
} // namespace XBase

XNameIndexMap::XNameIndexMap()
{
    for (uint16_t& u : m_aBuckets)
        u = 0;
    m_Entries.reserve(8);
}

XNameIndexMap::~XNameIndexMap() = default;

uint32_t XNameIndexMap::Hash(const char* pszName)
{
    uint32_t h = 5381;
    // Bytes are taken as unsigned so that those above 127 hash alike whether char is signed or
    // not.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszName); *p; ++p)
        h = (h * 33) ^ *p;
    return h;
}

void XNameIndexMap::Insert(const XString& strName, uint16_t uValue)
{
    uint32_t uBucket = Hash(strName) & (kBuckets - 1);
    // Links are positions plus one, leaving 0 for "none", and stay valid when the vector
    // reallocates. "x" and "h" both hash to bucket 13: inserted in that order, the bucket holds 1
    // and the first entry's uNext becomes 2.
    uint16_t uNew = static_cast<uint16_t>(m_Entries.size() + 1);
    if (m_aBuckets[uBucket] == 0)
        m_aBuckets[uBucket] = uNew;
    else
    {
        uint16_t u = m_aBuckets[uBucket];
        for (;;)
        {
            Entry& e = m_Entries[u - 1];
            if (QorStrcmp(e.strName, strName) == 0)
            {
                e.uValue = uValue;
                return;
            }
            if (e.uNext == 0)
            {
                e.uNext = uNew;
                break;
            }
            u = e.uNext;
        }
    }
    m_Entries.push_back({strName, uValue, 0});
}

HRESULT XNameIndexMap::Find(const char* pszName, uint16_t* puValue) const
{
    if (!pszName)
        return E_FAIL;
    for (uint16_t u = m_aBuckets[Hash(pszName) & (kBuckets - 1)]; u; u = m_Entries[u - 1].uNext)
    {
        if (QorStrcmp(m_Entries[u - 1].strName, pszName) == 0)
        {
            // A null puValue turns the lookup into a plain presence test.
            if (puValue)
                *puValue = m_Entries[u - 1].uValue;
            return S_OK;
        }
    }
    return E_FAIL;
}
