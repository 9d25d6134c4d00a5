// Typed data resources: details, hooks, and the compare-then-store setters.
#include "xrm/XDataResource.h"

#include <cstring>

#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Exported.h"

namespace
{
// Implements the objects that hold one typed, named value each. The base keeps a counted details
// object, made by the constructor of the concrete kind, and a linked list of hook records that it
// does not own; name, flags and value live in the details, the section in the resource. A plain
// setter compares first, stores a value that differs and then walks the hook list, so a hook
// already sees the new value. Containers and string tables hold a counted object instead.
// DrmCreateResource hands out a resource with count 0, so its holder has to take the first
// reference.
constexpr const char* c_apszTypeNames[] = {"Int32",     "Uint32",      "Float32", "Vector",   "String",
                                           "Container", "StringTable", "Color",   "Undefined"};
} // namespace

const char* DrmGetTypeName(uint32_t uType)
{
    // Ids past the last real type share the final entry, so the index stays inside the table
    // whatever number comes in.
    return c_apszTypeNames[uType < kDRT_Undefined ? uType : kDRT_Undefined];
}

XContainer* DrmNewContainer(QorClass* pClass)
{
    // Attribute classes are accepted beside container classes; a null class, such as the result of
    // a failed lookup, ends here as well.
    if (!pClass || (pClass->GetCategory() != QorClass::kCategoryContainer &&
                    pClass->GetCategory() != QorClass::kCategoryAttribute))
        return nullptr;
    IXUnknown* pUnk = pClass->CreateInstance();
    // Container classes hand out their serialisable interface first.
    return pUnk ? QorDynamicCast<XContainer>(static_cast<IXSerializable*>(pUnk)) : nullptr;
}

// ---------------------------------------------------------------------------
// The base

XDataResourceDescriptor::~XDataResourceDescriptor()
{
    // Both checks state what must hold by now: DetachHooks or RemoveHook has emptied the list,
    // since the records live elsewhere and would keep pointing at a dead value, and the last
    // reference is gone.
    QOR_CHECK(m_pHookList == nullptr, "m_pHookList == 0");
    QOR_CHECK(m_uRefCount == 0, "m_uRefCount == 0");
    if (m_pResource)
        m_pResource->Release();
    m_pResource = nullptr;
    m_uSection = kDrmNoSection;
}

HRESULT XDataResourceDescriptor::QueryInterface(REFGUID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return E_FAIL;
}

uint32_t XDataResourceDescriptor::AddRef()
{
    if (!QOR_CHECK(m_uRefCount != 0xFFFFFFFFu, "m_uRefCount != 0xffffffff"))
        return m_uRefCount;
    return ++m_uRefCount;
}

uint32_t XDataResourceDescriptor::Release()
{
    if (!QOR_CHECK(m_uRefCount != 0, "m_uRefCount"))
        return 0;
    // The count is copied to a local because Destroy deletes this object; reading the member
    // afterwards would touch freed memory.
    const uint32_t uCount = --m_uRefCount;
    if (uCount == 0)
        Destroy();
    return uCount;
}

template <class D> D* XDataResourceDescriptor::MakeDetails()
{
    // When creation fails m_pResource stays null. The typed Details() accessors do not test for
    // that, so CreateInSlot looks at GetDetails() before it uses a new resource.
    D* pDetails = QorCreateInstance<D>();
    if (pDetails)
        pDetails->AddRef();
    m_pResource = pDetails;
    return pDetails;
}

const char* XDataResourceDescriptor::GetName()
{
    if (!QOR_CHECK(m_pResource, "m_pResource"))
        return "";
    return m_pResource->m_strName;
}

uint32_t XDataResourceDescriptor::GetFlags()
{
    if (!QOR_CHECK(m_pResource, "m_pResource"))
        return 0;
    return m_pResource->m_uFlags;
}

HRESULT XDataResourceDescriptor::SetName(const XString& name)
{
    if (!QOR_CHECK(m_pResource, "m_pResource"))
        return E_FAIL;
    // A copy of the characters: the caller's text block is not shared, so
    // the name cache's keys (block addresses) stay the caller's.
    m_pResource->m_strName = XString(static_cast<const char*>(name), name.GetLength());
    return S_OK;
}

HRESULT XDataResourceDescriptor::SetFlags(uint32_t uFlags)
{
    if (!QOR_CHECK(m_pResource, "m_pResource"))
        return E_FAIL;
    m_pResource->m_uFlags = uFlags;
    return S_OK;
}

HRESULT XDataResourceDescriptor::AddHook(UpdateHookInfo* pHook)
{
    if (!pHook)
        return E_INVALIDARG;
    pHook->pNext = nullptr;
    // Walking the address of each link instead of the records makes the empty list no special
    // case: the first append writes m_pHookList itself.
    UpdateHookInfo** ppLink = &m_pHookList;
    while (*ppLink)
        ppLink = &(*ppLink)->pNext;
    *ppLink = pHook;
    return S_OK;
}

HRESULT XDataResourceDescriptor::RemoveHook(UpdateHookInfo* pHook)
{
    for (UpdateHookInfo** ppLink = &m_pHookList; *ppLink; ppLink = &(*ppLink)->pNext)
        if (*ppLink == pHook)
        {
            *ppLink = pHook->pNext;
            pHook->pNext = nullptr;
            return S_OK;
        }
    QOR_CHECK(false, "false");
    return E_FAIL;
}

HRESULT XDataResourceDescriptor::FireHooks()
{
    HRESULT hrResult = S_OK;
    for (UpdateHookInfo* pHook = m_pHookList; pHook; pHook = pHook->pNext)
        if (pHook->pfnCallback)
        {
            // The next link is read after the callback returns. A hook appended by a callback is
            // therefore still called in this walk, while a callback that unlinks its own record
            // clears pNext and ends the walk there.
            const HRESULT hr = pHook->pfnCallback(this, pHook->pUserData);
            if (XFAILED(hr))
                hrResult = hr;
        }
    return hrResult;
}

void XDataResourceDescriptor::DetachHooks()
{
    // The list head is cleared first and each next link is saved before its record is reset. The
    // records are not released: their holders keep them, and kDrmNoSlot tells a later
    // RemoveUpdateHook that there is no value to unlink from.
    UpdateHookInfo* pHook = m_pHookList;
    m_pHookList = nullptr;
    while (pHook)
    {
        UpdateHookInfo* pNext = pHook->pNext;
        pHook->pNext = nullptr;
        pHook->uResourceIndex = kDrmNoSlot;
        pHook = pNext;
    }
}

// ---------------------------------------------------------------------------
// Plain values

namespace
{
// Stores a value that differs and calls the hooks: S_OK, else S_FALSE.
template <class T, class Equal> HRESULT StoreIfChanged(XDataResourceDescriptor* pResource, T& rStored, const T& value,
                                                     Equal equal)
{
    if (equal(rStored, value))
        return S_FALSE;
    rStored = value;
    // The hooks run after the store so that they read the new value. Their result is dropped here:
    // S_OK means that the value changed, not that the hooks succeeded.
    pResource->FireHooks();
    return S_OK;
}
} // namespace

XIntResource::XIntResource() { MakeDetails<XIntResourceDetails>(); }
XUintResource::XUintResource() { MakeDetails<XUintResourceDetails>(); }
XFloatResource::XFloatResource() { MakeDetails<XFloatResourceDetails>(); }
XVectorResource::XVectorResource() { MakeDetails<XVectorResourceDetails>(); }
XColorResource::XColorResource() { MakeDetails<XColorResourceDetails>(); }
XStringResource::XStringResource() { MakeDetails<XStringResourceDetails>(); }
XContainerResource::XContainerResource() { MakeDetails<XContainerResourceDetails>(); }
// A string table is kept in the same details class as a container; only the resource type tells
// the two apart.
XStringTableResource::XStringTableResource() { MakeDetails<XContainerResourceDetails>(); }

HRESULT XIntResource::SetValue(int32_t nValue)
{
    return StoreIfChanged(this, Details()->m_nValue, nValue, [](int32_t a, int32_t b) { return a == b; });
}

HRESULT XUintResource::SetValue(uint32_t uValue)
{
    return StoreIfChanged(this, Details()->m_uValue, uValue, [](uint32_t a, uint32_t b) { return a == b; });
}

HRESULT XFloatResource::SetValue(float fValue)
{
    // Floating-point equality: a NaN is never equal, so it is always a change.
    return StoreIfChanged(this, Details()->m_fValue, fValue, [](float a, float b) { return a == b; });
}

HRESULT XVectorResource::SetValue(const float* pValue)
{
    if (!pValue)
        return E_INVALIDARG;
    const XVector3f value{pValue[0], pValue[1], pValue[2]};
    return StoreIfChanged(this, Details()->m_Value, value,
                          [](const XVector3f& a, const XVector3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; });
}

const uint8_t* XColorResource::GetValue() const
{
    return &Details()->m_Value.r;
}

HRESULT XColorResource::SetValue(const uint8_t* pValue)
{
    if (!pValue)
        return E_INVALIDARG;
    const XColor4ub value{pValue[0], pValue[1], pValue[2], pValue[3]};
    return StoreIfChanged(this, Details()->m_Value, value, [](const XColor4ub& a, const XColor4ub& b) {
        return std::memcmp(&a, &b, sizeof(XColor4ub)) == 0;
    });
}

HRESULT XStringResource::SetValue(const char* pszValue)
{
    if (!QOR_CHECK(pszValue != nullptr, "m_pszData && s"))
        return E_INVALIDARG;
    XString& stored = Details()->m_strValue;
    // Compares the texts and not the addresses, so an equal text from another buffer counts as
    // unchanged and calls no hook.
    if (std::strcmp(stored, pszValue) == 0)
        return S_FALSE;
    stored = pszValue;
    FireHooks();
    return S_OK;
}

// ---------------------------------------------------------------------------
// Containers and string tables

HRESULT XContainerResource::CreateValue(const GUID& classId)
{
    XContainer* pValue = DrmNewContainer(QorGetRezur()->FindClass(&classId));
    if (!pValue)
        return E_FAIL;
    ReplaceValue(pValue);
    return S_OK;
}

XStringTable* XStringTableResource::GetValue() const
{
    // The details may hold any container, so the cast checks the class and a value of another kind
    // reads as no table.
    XContainer* pValue = Details()->m_pValue.Get();
    return pValue ? QorCast<XStringTable>(pValue) : nullptr;
}

HRESULT XStringTableResource::SetValue(XStringTable* pTable)
{
    XContainer* pStored = Details()->m_pValue.Get();
    // Also covers null set over null, which leaves the stored side non-null whenever pTable is
    // null further down.
    if (pStored == pTable)
        return S_FALSE;
    if (pTable && pStored && pStored->GetClass() == pTable->GetClass() && pStored->FieldsEqual(pTable))
        return S_FALSE;
    if (!pTable)
    {
        Details()->m_pValue.Set(nullptr);
        return FireHooks();
    }
    XContainer* pCopy = DrmNewContainer(pTable->GetClass());
    if (!pCopy)
        return E_FAIL;
    // The new container starts at count 0. This reference keeps it alive while it is filled and
    // until the details hold their own; the Release below then leaves the details as the owner.
    pCopy->AddRef();
    pCopy->CopyFrom(pTable);
    Details()->m_pValue.Set(pCopy);
    pCopy->Release();
    return FireHooks();
}

HRESULT XStringTableResource::GetString(uint32_t uIndex, const char16_t** ppUnits, uint32_t* puLength)
{
    XStringTable* pTable = GetValue();
    if (!QOR_CHECK(pTable != nullptr, "pCtr != 0"))
        return E_FAIL;
    const uint32_t uLengthCount = pTable->m_StringLength.GetCount();
    const uint32_t uOffsetCount = pTable->m_StringOffset.GetCount();
    // The two arrays are parallel, one length and one offset per string, so the single range check
    // on the index below serves both.
    if (!QOR_CHECK(uLengthCount == uOffsetCount, "uLengthCount == uOffsetCount"))
        return E_FAIL;
    if (uIndex >= uOffsetCount)
        return E_FAIL;
    // In 64 bits, so that a huge offset cannot wrap round into the data.
    const uint64_t uOffset = pTable->m_StringOffset.Elements<uint32_t>()[uIndex];
    const uint64_t uLength = pTable->m_StringLength.Elements<uint16_t>()[uIndex];
    // The end must lie strictly below the count: offset 10 with length 5 needs at least 16 units,
    // and 15 are refused. In 32 bits offset 0xFFFFFFFF with length 2 would have wrapped to 1 and
    // passed.
    if (!QOR_CHECK(uOffset + uLength < pTable->m_StringData.GetCount(),
                   "pOffsets[ uStringIndex ] + pLengths[ uStringIndex ] < uDataCount"))
        return E_FAIL;
    if (ppUnits)
        *ppUnits = pTable->m_StringData.Elements<char16_t>() + uOffset;
    if (puLength)
        *puLength = static_cast<uint32_t>(uLength);
    return S_OK;
}

XDataResourceDescriptor* DrmCreateResource(uint32_t uType)
{
    // A new value type needs a case here, a details class, a name in the table at the top and a
    // case in the manager's Verify and ReleaseSectionData.
    switch (uType)
    {
    case kDRT_Int32: return new XIntResource;
    case kDRT_Uint32: return new XUintResource;
    case kDRT_Float32: return new XFloatResource;
    case kDRT_Vector: return new XVectorResource;
    case kDRT_String: return new XStringResource;
    case kDRT_Container: return new XContainerResource;
    case kDRT_StringTable: return new XStringTableResource;
    case kDRT_Color: return new XColorResource;
    default: return nullptr;
    }
}
