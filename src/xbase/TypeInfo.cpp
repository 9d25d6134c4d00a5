/*
 * Gives type descriptions their process-wide ids and supplies default bodies for operations that a
 * type does not implement. The defaults report the call, then answer with an empty list, 0 or
 * E_NOTIMPL, so the caller can go on. Attribute queries walk the table in the type's record, and a
 * separate search looks through one attribute's parameters for its FromVersion entry.
 */
#include "xbase/TypeInfo.h"

#include <cstring>

#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"

namespace
{
// Type ids are handed out in construction order; 0 is never a valid id. A
// plain zero-initialised counter: type objects are built during static
// initialisation, before any constructor could have set it up.
uint16_t l_uNextId = 0;

// An operation that a type does not implement was called: that is a bug in
// the caller, so it is reported; the caller gets the "no data" answer.
void TypeOperationMissing(const char* pszWhat)
{
    QOR_CHECK_TEXT(false, pszWhat);
}
} // namespace

namespace XBase
{
HRESULT MemberInfo::QueryInterface(REFGUID, void**)
{
    return E_NOTIMPL;
}

TypeInfo::TypeInfo()
{
    // Incrementing before use makes the first id 1. After 65535 the counter wraps to 0, which the
    // assertion reports.
    ++l_uNextId;
    QOR_ASSERT(l_uNextId != 0);
    m_uTypeId = l_uNextId;
}

TypeInfo::~TypeInfo() = default;

uint16_t TypeInfo::PeekLastTypeId()
{
    // Despite its name, the counter holds the id handed out last, or 0 before the first type is
    // built.
    return l_uNextId;
}

void TypeInfo::SetLastTypeIdForTest(uint16_t uId)
{
    // The next type built gets uId + 1: setting 65534 yields 65535, and the type after that trips
    // the assertion.
    l_uNextId = uId;
}

FieldInfo** TypeInfo::GetFields(uint32_t* pnCount)
{
    TypeOperationMissing("TypeInfo::GetFields not implemented");
    // The count is optional. Setting it to 0 matches the null list, so a loop over the result does
    // nothing; the other list defaults do the same.
    if (pnCount)
        *pnCount = 0;
    return nullptr;
}

uint32_t TypeInfo::GetFieldCount()
{
    TypeOperationMissing("TypeInfo::GetFieldCount not implemented");
    return 0;
}

MemberInfo** TypeInfo::GetMethods(uint32_t* pnCount)
{
    TypeOperationMissing("TypeInfo::GetMethods not implemented");
    if (pnCount)
        *pnCount = 0;
    return nullptr;
}

uint32_t TypeInfo::GetMethodCount()
{
    TypeOperationMissing("TypeInfo::GetMethodCount not implemented");
    return 0;
}

MemberInfo** TypeInfo::GetBases(uint32_t* pnCount)
{
    TypeOperationMissing("TypeInfo::GetBases not implemented");
    if (pnCount)
        *pnCount = 0;
    return nullptr;
}

uint32_t TypeInfo::GetBaseCount()
{
    TypeOperationMissing("TypeInfo::GetBaseCount not implemented");
    return 0;
}

MemberInfo** TypeInfo::GetEnumerators(uint32_t* pnCount)
{
    TypeOperationMissing("TypeInfo::GetEnumerators not implemented");
    if (pnCount)
        *pnCount = 0;
    return nullptr;
}

uint32_t TypeInfo::GetEnumeratorCount()
{
    TypeOperationMissing("TypeInfo::GetEnumeratorCount not implemented");
    return 0;
}

HRESULT TypeInfo::WriteValues(IXObjectOutputStream*, const void*, const char*, uint32_t, const void*)
{
    TypeOperationMissing("TypeInfo::WriteValues not implemented");
    return E_NOTIMPL;
}

HRESULT TypeInfo::ReadValues(IXObjectInputStream*, void*, const char*, uint32_t, const void*)
{
    TypeOperationMissing("TypeInfo::ReadValues not implemented");
    return E_NOTIMPL;
}

HRESULT TypeInfo::Format(XString*, const void*, uint32_t, const void*)
{
    TypeOperationMissing("TypeInfo::Format not implemented");
    return E_NOTIMPL;
}

HRESULT TypeInfo::Parse(void*, const char*, const void*)
{
    TypeOperationMissing("TypeInfo::Parse not implemented");
    return E_NOTIMPL;
}

HRESULT TypeInfo::ReservedOperation3(void*, void*, void*)
{
    TypeOperationMissing("TypeInfo::ReservedOperation3 not implemented");
    return E_NOTIMPL;
}

HRESULT TypeInfo::ReservedOperation2(void*, void*)
{
    TypeOperationMissing("TypeInfo::ReservedOperation2 not implemented");
    return E_NOTIMPL;
}

uint32_t TypeInfo::GetAttributeCount()
{
    const TypeAttribute* pAttr = GetRecord()->pAttributes;
    uint32_t n = 0;
    // A missing table counts as empty. Otherwise an entry with a null name ends it, so two named
    // entries before that one give 2.
    if (pAttr)
        while (pAttr[n].pszName)
            ++n;
    return n;
}

const TypeAttribute* TypeInfo::FindAttribute(const char* pszName)
{
    const TypeAttribute* pAttr = GetRecord()->pAttributes;
    if (!pAttr || !pszName)
        return nullptr;
    // Names match by exact case, and the first of two equal names wins.
    for (; pAttr->pszName; ++pAttr)
        if (QorStrcmp(pAttr->pszName, pszName) == 0)
            return pAttr;
    return nullptr;
}

// Accepts null, so the result of FindAttribute can be passed in without a test. The returned entry
// is borrowed from the attribute's parameters.
const TypeAttributeParam* FindFromVersion(const TypeAttribute* pAttribute)
{
    if (!pAttribute || !pAttribute->pParams)
        return nullptr;
    // A null pszValue ends the list, not a null pszName: an entry with a value but no name is
    // skipped and the search goes on.
    for (const TypeAttributeParam* p = pAttribute->pParams; p->pszValue; ++p)
        if (p->pszName && QorStrcmp(p->pszName, "FromVersion") == 0)
            return p;
    return nullptr;
}
} // namespace XBase
