// The data resource manager: the table of named values, lookups, hooks,
// error reports and the bank operations.
#include "xrm/XDataResourceManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "xbase/QorObjectHelpers.h"
#include "xbase/XBinaryObjectIn.h"
#include "xbase/XBinaryObjectOut.h"
#include "xbase/XBufferedStream.h"
#include "xbase/XConfigDb.h"
#include "xbase/XReferenceBreaker.h"
#include "xbase/XSaveFile.h"
#include "xctr/XMFImpl.h"
#include "xml/XXmlObjectIn.h"
#include "xml/XXmlObjectOut.h"
#include "xrm/XrmUnit.h"
#include "xs/XS_Exported.h"

// Keeps named values in a fixed-size open-addressing hash table. FindIndex turns a name into its
// slot, or into the free slot where it may go, and setters, getters, hooks and renames work from
// that answer. A removed value leaves a tombstone so that longer probes still pass its slot. Hook
// records come from a fixed pool and return to it with their last reference. Saving collects
// values from the table into a bank; loading sends a bank through EnterRoot and AddBank, which
// refuses values that reach a reference cycle and gives the rest to SetData.
QOR_IMPLEMENT_SINGLETON_CLASS(XDataResourceManager, XDataResourceManager, &CLSID_XDataResourceManager, &g_XrmUnit)

XDataResourceManager* XDataResourceManager::c_pInstance = nullptr;

IXDataResourceManager* QorGetDataResourceManager()
{
    return QorGetSingleton<XDataResourceManager>();
}

namespace
{
constexpr const char* c_pszBankRoot = "DataResourceManagerBank";
constexpr const char* c_pszTruncated = "\n\nTRUNCATED...\n";
constexpr const char* c_pszSeparator = "\n------------------------------------\n";

// A configuration value clamped into [nMin, nMax]; the default when the
// key is absent.
uint32_t ConfigCount(const char* pszKey, int32_t nDefault, int32_t nMin, int32_t nMax)
{
    int32_t nValue = nDefault;
    XConfigDb::GetInt(pszKey, &nValue);
    // Clamped while still signed: a configured -5 with a minimum of 0 becomes 0, where a cast made
    // first would have turned it into a huge count.
    return static_cast<uint32_t>(std::clamp(nValue, nMin, nMax));
}

template <class T> T* CreateObject()
{
    // Goes through the primary interface first, so that the second cast can adjust the pointer to
    // the start of T. The callers take the first reference themselves.
    return static_cast<T*>(static_cast<typename T::QorPrimaryInterface*>(T::QorCreate()));
}
} // namespace

// ---------------------------------------------------------------------------
// Hook records

uint32_t UpdateHookInfo::AddRef()
{
    if (!QOR_CHECK(uRefCount != 0x7FFFFFFFu, "uRefCount != 0x7fffffff"))
        return uRefCount;
    return ++uRefCount;
}

uint32_t UpdateHookInfo::Release()
{
    if (!QOR_CHECK(uRefCount != 0, "uRefCount"))
        return 0;
    // A record is not deleted at zero: it belongs to the manager's pool, and FinalRelease unlinks
    // it from its value and puts its index back on the free list.
    const uint32_t uCount = --uRefCount;
    if (uCount == 0)
        FinalRelease();
    return uCount;
}

void UpdateHookInfo::FinalRelease()
{
    // Goes through the static pointer because a record knows no manager; once that pointer is
    // cleared there is no pool to return to and nothing is done.
    if (XDataResourceManager::c_pInstance)
        XDataResourceManager::c_pInstance->RemoveUpdateHook(this);
}

// ---------------------------------------------------------------------------
// Construction

XDataResourceManager::XDataResourceManager()
{
    QOR_CHECK(c_pInstance == nullptr, "c_pInstance == 0");
    c_pInstance = this;
    // Slot indices are 16 bits with 0xFFFF for none: a larger table is
    // clamped, and an empty one would leave nothing to hash into.
    m_uMaxInstances = ConfigCount("DRM.MaxInstances", kDefaultMaxInstances, 1, kMaxInstancesLimit);
    m_uMaxHooks = ConfigCount("DRM.MaxHooks", kDefaultMaxHooks, 0, kMaxHooksLimit);
    m_pDataInstances.assign(m_uMaxInstances, nullptr);
    m_Tombstones.assign(m_uMaxInstances, false);
    m_SlotHashes.assign(m_uMaxInstances, 0);
    // Sized once, here. Hook holders and the resources' lists keep raw pointers into this vector,
    // and RemoveUpdateHook computes an index from the address, so the vector must not grow or move
    // afterwards.
    m_Hooks.resize(m_uMaxHooks);
    m_FreeHooks.reserve(m_uMaxHooks);
    // The free list is used as a stack from its back: with 4 records, index 3 is handed out first
    // and a returned record is the next to go out.
    for (uint32_t i = 0; i < m_uMaxHooks; ++i)
        m_FreeHooks.push_back(i);
    m_uFreeInstances = m_uMaxInstances;
    ClearNameCache();
    m_pClassResolver = new ErrorHookClassResolver(this);
    m_pClassResolver->AddRef();
    m_pFieldResolver = new ErrorHookFieldResolver(this);
}

XDataResourceManager::~XDataResourceManager()
{
    // Runs while c_pInstance is still set, so a hook whose last reference goes away during the
    // teardown of a value can still find its pool.
    Shutdown();
    if (c_pInstance == this)
        c_pInstance = nullptr;
    // The field resolver is a plain owned object, while the class resolver is counted and may also
    // be held by a reader, so the manager only gives up its own reference.
    delete m_pFieldResolver;
    m_pClassResolver->Release();
}

HRESULT XDataResourceManager::Initialise()
{
    // A second call is refused until Shutdown has cleared the flag.
    if (m_bInitialised)
        return E_FAIL;
    m_bInitialised = true;
    return S_OK;
}

HRESULT XDataResourceManager::Shutdown()
{
    for (XDataResourceDescriptor*& pResource : m_pDataInstances)
        if (pResource)
        {
            // Hooks go first because the destructor of a resource expects an empty list. The
            // release drops the table's reference alone, so a resource that someone else holds
            // lives on without a slot.
            pResource->DetachHooks();
            pResource->Release();
            pResource = nullptr;
        }
    m_uFreeInstances = m_uMaxInstances;
    ClearNameCache();
    m_bInitialised = false;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Lookup

uint16_t XDataResourceManager::HashName(const char* pszName) const
{
    if (!QOR_CHECK(pszName != nullptr, "pString != 0"))
        return 0;
    // The modulus is the table size, which the constructor keeps at 1 or more and within 16 bits,
    // so the cast loses nothing.
    return static_cast<uint16_t>(FullHash(pszName) % m_uMaxInstances);
}

// Each character shifts the sum up by four bits; whatever reaches the top four bits is folded back
// into bits 4 to 7 and cleared, so the result stays below 0x10000000. "AB" gives 0x41, then 0x410
// + 0x42 = 0x452, which is 1106; a table of 1000 slots starts its probe at slot 106.
uint32_t XDataResourceManager::FullHash(const char* pszName)
{
    uint32_t h = 0;
    for (const char* p = pszName; *p; ++p)
    {
        // Characters count as signed bytes: 0x80 and above are negative.
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        // A single character 0x80 adds 0xFFFFFF80; the top part 0xF0000000 is removed and 0xF0 is
        // mixed in, leaving 0x0FFFFF70. Treating characters as unsigned would give such names
        // other slots.
        const uint32_t g = h & 0xF0000000u;
        if (g)
            h = h ^ g ^ (g >> 24);
    }
    return h;
}

void XDataResourceManager::ClearNameCache()
{
    for (CacheEntry& entry : m_NameCache)
        entry = CacheEntry{};
}

// Success puts the slot of the name in *puIndex. Failure puts the slot where the name could be
// inserted there, or kDrmNoSlot when the probe meets no usable slot. A null name leaves *puIndex
// alone, which is why callers start it at kDrmNoSlot.
HRESULT XDataResourceManager::FindIndex(const XString& name, uint16_t* puIndex)
{
    const char* pszName = name;
    if (!QOR_CHECK(pszName != nullptr, "pPtr != 0"))
        return E_FAIL;
    // The cache is keyed by the address of the characters: the same string
    // object (or a copy sharing its block) finds its slot without hashing.
    const uintptr_t uKey = reinterpret_cast<uintptr_t>(pszName);
    // The cache position is the sum of the address bytes: 0x12345678 gives 0x12 + 0x34 + 0x56 +
    // 0x78 = 276, taken modulo the cache size. Addresses with the same sum simply overwrite each
    // other's entry.
    uint32_t uSum = 0;
    for (uint32_t i = 0; i < sizeof(uKey); ++i)
        uSum += static_cast<uint8_t>(uKey >> (8 * i));
    CacheEntry& cached = m_NameCache[uSum % kNameCacheSize];
    // An entry is only a hint. The block at that address may have been freed and reused for
    // another text, so the slot has to be occupied and its name has to match before the hit
    // counts.
    if (cached.uKey == uKey && QOR_CHECK(m_uMaxInstances > cached.uIndex, "m_uMaxInstances > uResourceIndex"))
    {
        XDataResourceDescriptor* pResource = Slot(cached.uIndex);
        if (pResource && std::strcmp(pResource->GetName(), pszName) == 0)
        {
            *puIndex = cached.uIndex;
            return S_OK;
        }
    }
    // Each slot keeps its name's full hash, so most slots of a probe are
    // passed without comparing texts.
    const uint32_t uHash = FullHash(pszName);
    uint32_t uIndex = uHash % m_uMaxInstances;
    // Linear probing with at most one visit per slot, so a table without a free slot ends the loop
    // instead of running round it.
    for (uint32_t n = 0; n < m_uMaxInstances; ++n)
    {
        XDataResourceDescriptor* pResource = Slot(static_cast<uint16_t>(uIndex));
        // Only a slot that was never emptied ends the search. If A and B both hash to 7, A sits in
        // 7 and B in 8; after A is removed, stopping at 7 would lose B. For the same reason a
        // tombstone is not offered as a place to insert.
        if (!pResource && !m_Tombstones[uIndex])
        {
            *puIndex = static_cast<uint16_t>(uIndex);
            return E_FAIL;
        }
        // The hash comes before the text, so strcmp runs only for equal 28-bit hashes. This relies
        // on m_SlotHashes being written whenever a resource enters a slot.
        if (pResource && m_SlotHashes[uIndex] == uHash && std::strcmp(pResource->GetName(), pszName) == 0)
        {
            cached.uKey = uKey;
            cached.uIndex = static_cast<uint16_t>(uIndex);
            *puIndex = static_cast<uint16_t>(uIndex);
            return S_OK;
        }
        if (++uIndex == m_uMaxInstances)
            uIndex = 0;
    }
    *puIndex = kDrmNoSlot;
    // The probe went round without a match or a usable slot. CreateInSlot and RenameData both
    // refuse this index.
    return E_FAIL;
}

template <class T> T* XDataResourceManager::FindTyped(const XString& name)
{
    uint16_t uIndex = kDrmNoSlot;
    if (XFAILED(FindIndex(name, &uIndex)))
        return nullptr;
    XDataResourceDescriptor* pResource = Slot(uIndex);
    // A value of another type is treated like a missing one. The type id is what makes the
    // static_cast valid.
    return pResource->GetResourceType() == T::GetStaticResourceType() ? static_cast<T*>(pResource) : nullptr;
}

// ---------------------------------------------------------------------------
// Creating and updating

XDataResourceDescriptor* XDataResourceManager::CreateInSlot(uint16_t uIndex, uint32_t uType, const XString& name,
                                                            uint32_t uSection, uint32_t uStoredFlags)
{
    // The index has to come from a failed FindIndex for this same name; any other slot would put
    // the value off its probe path, where later lookups would not meet it. A full table arrives
    // here as kDrmNoSlot.
    if (!QOR_CHECK(uIndex != kDrmNoSlot, "resIndex != 0xffff") ||
        !QOR_CHECK(uIndex < m_uMaxInstances, "resIndex < m_uMaxInstances") ||
        !QOR_CHECK(Slot(uIndex) == nullptr, "m_pDataInstances[ resIndex ] == 0"))
        return nullptr;
    XDataResourceDescriptor* pResource = DrmCreateResource(uType);
    if (!pResource || !pResource->GetDetails())
    {
        // The resource is still at count 0 and not in the table, so it is deleted directly;
        // Release on a zero count would only report.
        delete pResource;
        return nullptr;
    }
    pResource->AddRef();
    m_pDataInstances[uIndex] = pResource;
    // Stored from the same text as the name. FindIndex compares this hash first and would pass the
    // value over if the two disagreed.
    m_SlotHashes[uIndex] = FullHash(name);
    pResource->SetName(name);
    // Sections are kept in 8 bits, so 0x105 is stored as 5. The comparisons elsewhere narrow the
    // caller's number in the same way.
    pResource->SetSection(static_cast<uint8_t>(uSection));
    pResource->SetFlags(uStoredFlags);
    --m_uFreeInstances;
    return pResource;
}

// Settles which section counts and answers whether caller and value now agree. With a value in
// section 2 and a caller giving 5, no flag gives false; kDrmKeepSection changes the caller's
// number to 2; kDrmMoveSection moves the value to 5. With both, the caller's number becomes 2
// first and the move changes nothing.
bool XDataResourceManager::ApplySectionFlags(XDataResourceDescriptor* pResource, uint32_t* puSection, uint32_t uFlags)
{
    if (uFlags & kDrmKeepSection)
        *puSection = pResource->GetSection();
    if (uFlags & kDrmMoveSection)
        pResource->SetSection(static_cast<uint8_t>(*puSection));
    return static_cast<uint8_t>(*puSection) == pResource->GetSection();
}

template <class T, class V>
HRESULT XDataResourceManager::SetPlain(const XString& name, const V& value, uint32_t uSection, uint32_t uFlags,
                                       uint32_t uDroppedFlags)
{
    uint16_t uIndex = kDrmNoSlot;
    if (XFAILED(FindIndex(name, &uIndex)))
    {
        // The dropped flags steer this one call and are left out of the flags kept with the value.
        XDataResourceDescriptor* pResource =
            CreateInSlot(uIndex, T::GetStaticResourceType(), name, uSection, uFlags & ~uDroppedFlags);
        if (!pResource)
            return E_FAIL;
        // The setter's answer is ignored: a first value equal to the initial one gives S_FALSE,
        // yet the name was created and the caller gets S_OK. A new resource has no hooks to call.
        static_cast<T*>(pResource)->SetValue(value);
        return S_OK;
    }
    XDataResourceDescriptor* pResource = Slot(uIndex);
    // The order matters, since ApplySectionFlags may move the value. It runs only after the update
    // is allowed and the type fits, so a call refused for either of those leaves the section
    // alone.
    if (!QOR_CHECK(uFlags & kDrmUpdateExisting, "false") ||
        !QOR_CHECK(pResource->GetResourceType() == T::GetStaticResourceType(), "false") ||
        !QOR_CHECK(ApplySectionFlags(pResource, &uSection, uFlags), "false"))
        return E_FAIL;
    // For an existing name the setter's own answer is passed on, so S_FALSE tells the caller that
    // nothing changed.
    return static_cast<T*>(pResource)->SetValue(value);
}

HRESULT XDataResourceManager::SetData(const XString& name, int32_t nValue, uint32_t uSection, uint32_t uFlags)
{
    return SetPlain<XIntResource>(name, nValue, uSection, uFlags, kDrmUpdateExisting);
}

HRESULT XDataResourceManager::SetData(const XString& name, uint32_t uValue, uint32_t uSection, uint32_t uFlags)
{
    return SetPlain<XUintResource>(name, uValue, uSection, uFlags, kDrmUpdateExisting);
}

HRESULT XDataResourceManager::SetData(const XString& name, float fValue, uint32_t uSection, uint32_t uFlags)
{
    return SetPlain<XFloatResource>(name, fValue, uSection, uFlags, kDrmUpdateExisting);
}

// Three floats are read from the pointer. The test comes before the lookup, so a null vector does
// not create a name without a value.
HRESULT XDataResourceManager::SetData(const XString& name, const float* pVector, uint32_t uSection, uint32_t uFlags)
{
    if (!pVector)
        return E_INVALIDARG;
    return SetPlain<XVectorResource>(name, pVector, uSection, uFlags, kDrmUpdateExisting);
}

// Four bytes are read from the pointer, with the same early refusal of null.
HRESULT XDataResourceManager::SetData(const XString& name, const uint8_t* pColor, uint32_t uSection, uint32_t uFlags)
{
    if (!pColor)
        return E_INVALIDARG;
    return SetPlain<XColorResource>(name, pColor, uSection, uFlags, kDrmUpdateExisting);
}

HRESULT XDataResourceManager::SetData(const XString& name, const char* pszValue, uint32_t uSection, uint32_t uFlags)
{
    if (!QOR_CHECK(pszValue != nullptr, "m_pszData && s"))
        return E_INVALIDARG;
    // Strings also keep the two section flags out of the stored flags. They still act on this
    // call, because SetPlain masks only what it stores.
    return SetPlain<XStringResource>(name, pszValue, uSection, uFlags,
                                     kDrmUpdateExisting | kDrmKeepSection | kDrmMoveSection);
}

HRESULT XDataResourceManager::SetData(const XString& name, XStringTable* pTable, uint32_t uSection, uint32_t uFlags)
{
    return SetPlain<XStringTableResource>(name, pTable, uSection, uFlags, kDrmUpdateExisting);
}

// A new name gets a copy of the container. An existing name has three outcomes: null empties the
// value, kDrmReplaceContainer makes the given object itself the value, and otherwise the contents
// are copied into the stored object, which keeps its identity for those who hold it. Only that
// last way calls the hooks.
HRESULT XDataResourceManager::SetData(const XString& name, XContainer* pContainer, uint32_t uSection,
                                      uint32_t uFlags)
{
    uint16_t uIndex = kDrmNoSlot;
    if (XFAILED(FindIndex(name, &uIndex)))
    {
        auto* pResource = static_cast<XContainerResource*>(CreateInSlot(uIndex, kDRT_Container, name, uSection, uFlags));
        if (!pResource)
            return E_FAIL;
        if (pContainer)
        {
            if (XContainer* pCopy = DrmNewContainer(pContainer->GetClass()))
            {
                // The details take the copy before it is filled: it starts at count 0 and needs a
                // holder while CopyFrom works on it.
                pResource->ReplaceValue(pCopy);
                pCopy->CopyFrom(pContainer);
            }
            // A given object that nobody holds is the manager's to destroy.
            pContainer->AddRef();
            pContainer->Release();
        }
        return S_OK;
    }
    XDataResourceDescriptor* pFound = Slot(uIndex);
    if (!QOR_CHECK(pFound->GetResourceType() == kDRT_Container, "false"))
        return E_FAIL;
    auto* pResource = static_cast<XContainerResource*>(pFound);
    // The move of 0x08 happens even when the update is then refused.
    const bool bSameSection = ApplySectionFlags(pResource, &uSection, uFlags);
    // Unlike SetPlain, this refusal is not reported; only a wrong type is.
    if (!(uFlags & kDrmUpdateExisting) || !bSameSection)
        return E_FAIL;
    if (!pContainer)
    {
        pResource->ClearValue();
        return S_OK;
    }
    XContainer* pStored = pResource->GetValue();
    if (uFlags & kDrmReplaceContainer)
    {
        // A stored value fixes the class: a replacement must have exactly the same one. An entry
        // without a value accepts any container class.
        if (!QOR_CHECK(!pStored || pStored->GetClass() == pContainer->GetClass(), "false"))
            return E_FAIL;
        pResource->ReplaceValue(pContainer);
        return S_OK;
    }
    // An entry that was created or emptied without a value gets a new object of the given class
    // here, so the copy below has a target and the class check after it holds.
    if (!pStored)
    {
        pStored = DrmNewContainer(pContainer->GetClass());
        if (!pStored)
            return E_FAIL;
        pResource->ReplaceValue(pStored);
    }
    if (!QOR_CHECK(pStored->GetClass() == pContainer->GetClass(), "false"))
        return E_FAIL;
    pStored->CopyFrom(pContainer);
    // Contents are copied without a comparison, so the hooks are called even when the new contents
    // equal the old. Their result does not reach the caller.
    pResource->FireHooks();
    return S_OK;
}

// ---------------------------------------------------------------------------
// Arrays

namespace
{
// Every record through the setter; the last failure, else S_OK.
template <class R, class F> HRESULT ForEachRecord(const R* pRecords, uint32_t nCount, F set)
{
    // One bad record does not stop the rest; the caller learns only that some record failed. A
    // null array counts as empty and gives S_OK.
    HRESULT hrResult = S_OK;
    for (uint32_t i = 0; pRecords && i < nCount; ++i)
    {
        const HRESULT hr = set(pRecords[i]);
        if (XFAILED(hr))
            hrResult = hr;
    }
    return hrResult;
}
} // namespace

HRESULT XDataResourceManager::SetDataArray(const DrmColorRecord* pRecords, uint32_t nCount)
{
    return ForEachRecord(pRecords, nCount,
                         [&](const DrmColorRecord& r) { return SetData(r.strName, r.aValue, r.uSection, r.uFlags); });
}

HRESULT XDataResourceManager::SetDataArray(const DrmStringTableRecord* pRecords, uint32_t nCount)
{
    return ForEachRecord(pRecords, nCount, [&](const DrmStringTableRecord& r) {
        // The cast selects the string table overload, since a bare null pointer would fit several.
        // The records carry no table, so they declare names; an existing name that may be updated
        // loses its table.
        return SetData(r.strName, static_cast<XStringTable*>(nullptr), r.uSection, r.uFlags);
    });
}

HRESULT XDataResourceManager::SetDataArray(const DrmContainerRecord* pRecords, uint32_t nCount)
{
    return ForEachRecord(pRecords, nCount, [&](const DrmContainerRecord& r) {
        XContainer* pValue = nullptr;
        // Without a class id the name is entered with no value. With one, a new object of count 0
        // is made, and for a new name SetData copies it and then destroys it with its AddRef and
        // Release pair.
        if (r.pClassId)
        {
            pValue = DrmNewContainer(QorGetRezur()->FindClass(r.pClassId));
            if (!QOR_CHECK(pValue != nullptr, "pCtr != 0"))
                return E_FAIL;
        }
        return SetData(r.strName, pValue, r.uSection, r.uFlags);
    });
}

HRESULT XDataResourceManager::SetDataArray(const DrmStringRecord* pRecords, uint32_t nCount)
{
    return ForEachRecord(pRecords, nCount,
                         [&](const DrmStringRecord& r) { return SetData(r.strName, r.pszValue, r.uSection, r.uFlags); });
}

HRESULT XDataResourceManager::SetDataArray(const DrmVectorRecord* pRecords, uint32_t nCount)
{
    return ForEachRecord(pRecords, nCount,
                         [&](const DrmVectorRecord& r) { return SetData(r.strName, r.aValue, r.uSection, r.uFlags); });
}

HRESULT XDataResourceManager::SetDataArray(const DrmFloatRecord* pRecords, uint32_t nCount)
{
    return ForEachRecord(pRecords, nCount,
                         [&](const DrmFloatRecord& r) { return SetData(r.strName, r.fValue, r.uSection, r.uFlags); });
}

HRESULT XDataResourceManager::SetDataArray(const DrmUintRecord* pRecords, uint32_t nCount)
{
    return ForEachRecord(pRecords, nCount,
                         [&](const DrmUintRecord& r) { return SetData(r.strName, r.uValue, r.uSection, r.uFlags); });
}

HRESULT XDataResourceManager::SetDataArray(const DrmIntRecord* pRecords, uint32_t nCount)
{
    return ForEachRecord(pRecords, nCount,
                         [&](const DrmIntRecord& r) { return SetData(r.strName, r.nValue, r.uSection, r.uFlags); });
}

// ---------------------------------------------------------------------------
// Removing, renaming, walking

void XDataResourceManager::EmptySlot(uint16_t uIndex)
{
    m_pDataInstances[uIndex] = nullptr;
    // The mark keeps probe chains that run through this slot whole. The resource itself is neither
    // released nor changed; that is up to the caller.
    m_Tombstones[uIndex] = true;
}

HRESULT XDataResourceManager::RemoveData(const XString& name)
{
    uint16_t uIndex = kDrmNoSlot;
    const HRESULT hr = FindIndex(name, &uIndex);
    if (XFAILED(hr))
        return hr;
    XDataResourceDescriptor* pResource = Slot(uIndex);
    // A value that others still hold is refused, so nobody is left with a resource that its name
    // no longer reaches.
    if (!HeldByTableAlone(pResource))
        return E_FAIL;
    // Hooks still held elsewhere lose their value: their last release then
    // finds no slot to unlink from.
    pResource->DetachHooks();
    // The slot is emptied before the release, so code that runs while the value is destroyed
    // cannot find it in the table.
    EmptySlot(uIndex);
    pResource->Release();
    // Entries for the removed name would point at an empty slot. FindIndex would notice, but
    // dropping them all avoids finding out which ones they are.
    ClearNameCache();
    return S_OK;
}

HRESULT XDataResourceManager::RenameData(const XString& oldName, const XString& newName)
{
    uint16_t uOld = kDrmNoSlot, uNew = kDrmNoSlot;
    HRESULT hr = FindIndex(oldName, &uOld);
    if (XFAILED(hr))
        return hr;
    XDataResourceDescriptor* pResource = Slot(uOld);
    if (!HeldByTableAlone(pResource))
        return E_FAIL;
    // The new name must be free, so renaming a value to its own name fails too. The failed lookup
    // also supplies the target slot, which is empty and therefore differs from the old one.
    if (XSUCCEEDED(FindIndex(newName, &uNew)))
        return E_FAIL;
    if (!QOR_CHECK(uNew != kDrmNoSlot, "resIndex != 0xffff"))
        return E_FAIL;
    // The table's reference moves along with the pointer, so no AddRef or Release is needed. The
    // hash has to be that of the new name, or FindIndex would skip the slot.
    m_pDataInstances[uNew] = pResource;
    m_SlotHashes[uNew] = FullHash(newName);
    EmptySlot(uOld);
    pResource->SetName(newName);
    // The hooks follow the value to its new slot.
    for (UpdateHookInfo* pHook = pResource->GetHookList(); pHook; pHook = pHook->pNext)
        pHook->uResourceIndex = uNew;
    ClearNameCache();
    return S_OK;
}

HRESULT XDataResourceManager::Verify()
{
    HRESULT hrResult = S_OK;
    for (XDataResourceDescriptor* pResource : m_pDataInstances)
    {
        if (!pResource)
            continue;
        // Called for its check alone: it reports a resource that has no details object.
        pResource->GetName();
        XResourceDetails* pDetails = pResource->GetDetails();
        const XContainerClass* pExpected = nullptr;
        // The typed accessors cast the details without testing them, so this compares each type id
        // with the details class it stands for. Containers and string tables share one class.
        switch (pResource->GetResourceType())
        {
        case kDRT_Int32: pExpected = &XIntResourceDetails::c_class; break;
        case kDRT_Uint32: pExpected = &XUintResourceDetails::c_class; break;
        case kDRT_Float32: pExpected = &XFloatResourceDetails::c_class; break;
        case kDRT_Vector: pExpected = &XVectorResourceDetails::c_class; break;
        case kDRT_String: pExpected = &XStringResourceDetails::c_class; break;
        case kDRT_Container:
        case kDRT_StringTable: pExpected = &XContainerResourceDetails::c_class; break;
        case kDRT_Color: pExpected = &XColorResourceDetails::c_class; break;
        // This continue belongs to the for loop: an unknown type has no class to compare with, so
        // the check after the switch is skipped.
        default: hrResult = E_FAIL; continue;
        }
        if (!QOR_CHECK(pDetails && pDetails->GetClass()->IsKindOf(pExpected), "pObj->GetClass()->IsKindOf(&T::c_class)"))
            hrResult = E_FAIL;
    }
    return hrResult;
}

// Start with a cursor of 0 and a null or counted *ppResource. With values in slots 2 and 5 the
// calls leave the cursor at 3, then 6, then return false. Each step releases the previous
// resource, but the last one stays in *ppResource and is the caller's to release.
bool XDataResourceManager::NextResource(uint32_t* puCursor, IXDataResourceDescriptor** ppResource)
{
    if (!puCursor || !ppResource)
        return false;
    for (uint32_t i = *puCursor; i < m_uMaxInstances; ++i)
        if (XDataResourceDescriptor* pResource = m_pDataInstances[i])
        {
            *puCursor = i + 1;
            pResource->AddRef();
            if (*ppResource)
                (*ppResource)->Release();
            *ppResource = pResource;
            return true;
        }
    return false;
}

HRESULT XDataResourceManager::GetResource(const XString& name, IXDataResourceDescriptor** ppResource)
{
    if (!ppResource)
        return E_POINTER;
    // Only reports; the lookup goes on either way.
    QOR_CHECK(m_bInitialised, "m_bInitialised");
    uint16_t uIndex = kDrmNoSlot;
    const HRESULT hr = FindIndex(name, &uIndex);
    IXDataResourceDescriptor* pFound = XSUCCEEDED(hr) ? Slot(uIndex) : nullptr;
    // The new reference is taken before the old one is dropped, because *ppResource may already
    // hold this very object. When the name is not found the old one is still released and
    // *ppResource becomes null.
    if (pFound)
        pFound->AddRef();
    if (*ppResource)
        (*ppResource)->Release();
    *ppResource = pFound;
    return hr;
}

// ---------------------------------------------------------------------------
// Hooks

HRESULT XDataResourceManager::AddUpdateHook(const XString& name, DrmUpdateHookFunc pfnCallback, void* pUserData,
                                            UpdateHookInfo** ppHook)
{
    if (!ppHook)
        return E_POINTER;
    uint16_t uIndex = kDrmNoSlot;
    const HRESULT hr = FindIndex(name, &uIndex);
    if (XFAILED(hr))
        return hr;
    // The pool does not grow. This failure and an unknown name both return before *ppHook is
    // touched.
    if (m_FreeHooks.empty())
        return E_FAIL;
    UpdateHookInfo* pHook = &m_Hooks[m_FreeHooks.back()];
    m_FreeHooks.pop_back();
    // This count belongs to the caller; the value's list holds the record without counting it.
    // Releasing the caller's previous hook next may return that record to the pool, which cannot
    // clash with this one, already taken off the free list.
    pHook->AddRef();
    if (*ppHook)
        (*ppHook)->Release();
    *ppHook = pHook;
    pHook->pfnCallback = pfnCallback;
    pHook->pUserData = pUserData;
    pHook->uResourceIndex = uIndex;
    pHook->pNext = nullptr;
    Slot(uIndex)->AddHook(pHook);
    return S_OK;
}

HRESULT XDataResourceManager::RemoveUpdateHook(UpdateHookInfo* pHook)
{
    // Works back from the address to the pool index. Integers are used because comparing pointers
    // that may lie outside the array has no defined order.
    const uintptr_t uFirst = reinterpret_cast<uintptr_t>(m_Hooks.data());
    const uintptr_t uAddress = reinterpret_cast<uintptr_t>(pHook);
    const uint32_t uHookIndex =
        uAddress >= uFirst ? static_cast<uint32_t>((uAddress - uFirst) / sizeof(UpdateHookInfo)) : m_uMaxHooks;
    // The range test comes first so that the indexing is valid; the address test then rejects a
    // pointer into the middle of a record. With records of 40 bytes, an address 50 past the start
    // gives index 1, whose record begins at 40, and is refused.
    if (!QOR_CHECK(uHookIndex < m_uMaxHooks && &m_Hooks[uHookIndex] == pHook, "uHookIndex < m_uMaxHooks"))
        return E_FAIL;
    HRESULT hr = S_OK;
    // A hook whose value was removed has no slot: nothing to unlink.
    if (pHook->uResourceIndex < m_uMaxInstances)
        if (XDataResourceDescriptor* pResource = Slot(pHook->uResourceIndex))
            hr = pResource->RemoveHook(pHook);
    pHook->pfnCallback = nullptr;
    pHook->uResourceIndex = kDrmNoSlot;
    pHook->pNext = nullptr;
    pHook->pUserData = nullptr;
    // The index goes back only after the fields are cleared, so a free record carries no callback
    // and no link. This happens even when unlinking failed.
    m_FreeHooks.push_back(uHookIndex);
    return hr;
}

// ---------------------------------------------------------------------------
// Reading values

template <class T, class Copy> HRESULT XDataResourceManager::ReadAs(const XString& name, bool bHasOut, Copy copy)
{
    // A missing name, a wrong type and a null output pointer all give E_FAIL, and the output is
    // not written in any of these cases.
    T* pResource = FindTyped<T>(name);
    if (!pResource || !bHasOut)
        return E_FAIL;
    copy(pResource);
    return S_OK;
}

HRESULT XDataResourceManager::GetData(const XString& name, uint8_t* pColor)
{
    return ReadAs<XColorResource>(name, pColor, [&](auto* p) { std::memcpy(pColor, p->GetValue(), 4); });
}

HRESULT XDataResourceManager::GetData(const XString& name, XStringTable** ppTable)
{
    // The stored table itself is handed out without a reference, and it may be null with S_OK. A
    // caller that wants to keep it past the next change has to add one.
    return ReadAs<XStringTableResource>(name, ppTable, [&](auto* p) { *ppTable = p->GetValue(); });
}

HRESULT XDataResourceManager::GetData(const XString& name, XContainer** ppContainer)
{
    return ReadAs<XContainerResource>(name, ppContainer, [&](auto* p) { *ppContainer = p->GetValue(); });
}

HRESULT XDataResourceManager::GetData(const XString& name, const char** ppszValue)
{
    // The pointer leads into the stored string, so it may not be used after the value is set again
    // or removed.
    return ReadAs<XStringResource>(name, ppszValue, [&](auto* p) { *ppszValue = p->GetValue(); });
}

HRESULT XDataResourceManager::GetData(const XString& name, float* pVector3)
{
    return ReadAs<XVectorResource>(name, pVector3,
                                   [&](auto* p) { std::memcpy(pVector3, p->GetValue(), 3 * sizeof(float)); });
}

HRESULT XDataResourceManager::GetData(const XString& name, float& fValue)
{
    return ReadAs<XFloatResource>(name, true, [&](auto* p) { fValue = p->GetValue(); });
}

HRESULT XDataResourceManager::GetData(const XString& name, uint32_t& uValue)
{
    return ReadAs<XUintResource>(name, true, [&](auto* p) { uValue = p->GetValue(); });
}

HRESULT XDataResourceManager::GetData(const XString& name, int32_t& nValue)
{
    return ReadAs<XIntResource>(name, true, [&](auto* p) { nValue = p->GetValue(); });
}

HRESULT XDataResourceManager::GetDataType(const XString& name, uint32_t* puType)
{
    uint16_t uIndex = kDrmNoSlot;
    const bool bFound = XSUCCEEDED(FindIndex(name, &uIndex));
    // With a null puType the call is a plain test for existence.
    if (puType)
        *puType = bFound ? Slot(uIndex)->GetResourceType() : kDRT_Undefined;
    return bFound ? S_OK : E_FAIL;
}

// Empties the values that hold text or objects but keeps the resources, so names, flags and hooks
// remain and a later load can fill them again. Plain numbers, vectors and colours keep their
// values.
HRESULT XDataResourceManager::ReleaseSectionData(uint32_t uSection)
{
    HRESULT hrResult = S_OK;
    for (XDataResourceDescriptor* pResource : m_pDataInstances)
    {
        if (!pResource || pResource->GetSection() != static_cast<uint8_t>(uSection))
            continue;
        switch (pResource->GetResourceType())
        {
        // Strings go through the setter, so hooks hear of a change; the two cases below drop their
        // object without calling hooks.
        case kDRT_String: static_cast<XStringResource*>(pResource)->SetValue(""); break;
        case kDRT_Container: static_cast<XContainerResource*>(pResource)->ClearValue(); break;
        case kDRT_StringTable: static_cast<XStringTableResource*>(pResource)->ClearValue(); break;
        case kDRT_Int32:
        case kDRT_Uint32:
        case kDRT_Float32:
        case kDRT_Vector:
        case kDRT_Color: break;
        default:
            QOR_CHECK(false, "false");
            hrResult = E_FAIL;
            break;
        }
    }
    return hrResult;
}

// ---------------------------------------------------------------------------
// Errors

int32_t XDataResourceManager::ReportError(int32_t nLevel, const char* pszText)
{
    // The highest number since the last ClearErrors is kept: reports of 4 and then 1 leave 4.
    if (nLevel > m_nErrorLevel)
        m_nErrorLevel = nLevel;
    // A report without text still raises the level, as the lines above have already done.
    if (!pszText || !*pszText)
        return m_nErrorLevel;
    const uint32_t uMarker = static_cast<uint32_t>(std::strlen(c_pszTruncated));
    const uint32_t uLength = m_strErrorLog.GetLength();
    // The limit is tested before a text is added, so the last accepted text may run past it. From
    // then on texts are dropped and the marker is added once.
    if (uLength >= kMaxErrorLog)
    {
        // Compares the end of the log with the marker. The length test comes first because a log
        // shorter than the marker would put the pointer before its start.
        if (uLength < uMarker || std::strcmp(static_cast<const char*>(m_strErrorLog) + uLength - uMarker, c_pszTruncated))
            m_strErrorLog += c_pszTruncated;
        return m_nErrorLevel;
    }
    if (uLength)
        m_strErrorLog += c_pszSeparator;
    m_strErrorLog += pszText;
    return m_nErrorLevel;
}

void XDataResourceManager::ClearErrors()
{
    m_nErrorLevel = 0;
    m_strErrorLog = "";
}

// ---------------------------------------------------------------------------
// Banks

template <class Pred> XDataBank* XDataResourceManager::CollectBank(Pred select, bool bSorted)
{
    XDataBank* pBank = QorCreateInstance<XDataBank>();
    if (!pBank)
        return nullptr;
    // This reference passes to the caller, who must release the bank.
    pBank->AddRef();
    std::vector<XDataResourceDescriptor*> chosen;
    for (XDataResourceDescriptor* pResource : m_pDataInstances)
        if (pResource && select(pResource))
            chosen.push_back(pResource);
    // Table order depends on the hashes and the table size; sorting by name makes the same set of
    // values come out in the same order.
    if (bSorted)
        std::sort(chosen.begin(), chosen.end(), [](XDataResourceDescriptor* a, XDataResourceDescriptor* b) {
            return std::strcmp(a->GetName(), b->GetName()) < 0;
        });
    // The live details objects go into the bank, not the resources around them, so section and
    // hooks are not part of an entry.
    for (XDataResourceDescriptor* pResource : chosen)
        XDataBank::AddDetails(pBank, pResource->GetDetails());
    return pBank;
}

template <class Pred> HRESULT XDataResourceManager::WriteBank(IXObjectOutputStream* pStream, Pred select)
{
    if (!pStream)
        return E_POINTER;
    // A caller's stream gets the bank in table order, its root unnamed and
    // its section left at 0.
    XDataBank* pBank = CollectBank(select, false);
    if (!pBank)
        return E_FAIL;
    const HRESULT hr = pStream->SaveObject(pBank, nullptr);
    pBank->Release();
    return XFAILED(hr) ? hr : S_OK;
}

HRESULT XDataResourceManager::SaveBank(IXObjectOutputStream* pStream, uint32_t uSection)
{
    return WriteBank(pStream,
                     [&](XDataResourceDescriptor* p) { return p->GetSection() == static_cast<uint8_t>(uSection); });
}

HRESULT XDataResourceManager::SaveBankByFlags(IXObjectOutputStream* pStream, uint32_t uFlagMask)
{
    // One common bit is enough: flags 0x06 match the mask 0x04. A mask of 0 selects nothing and
    // writes an empty bank.
    return WriteBank(pStream, [&](XDataResourceDescriptor* p) { return (p->GetFlags() & uFlagMask) != 0; });
}

HRESULT XDataResourceManager::SaveBankFile(const char* pszPath, uint32_t uSection, uint32_t uFlags)
{
    if (!pszPath)
        return E_INVALIDARG;
    IXObjectOutputStream* pWriter = nullptr;
    // Declared outside the branch because the XML writer is given its address; it has to live
    // until the writer is released.
    XrmObjectIdGenerator idGenerator;
    // The binary format wins when both format flags are set; with neither there is no writer and
    // the call fails.
    if (uFlags & kDrmBinaryBank)
        pWriter = CreateObject<XBinaryObjectOut>();
    else if (uFlags & kDrmXmlBank)
    {
        XXmlObjectOut* pXml = CreateObject<XXmlObjectOut>();
        pXml->SetIdGenerator(&idGenerator);
        pWriter = pXml;
    }
    if (!QOR_CHECK(pWriter != nullptr, "false"))
        return E_FAIL;
    pWriter->AddRef();
    // The bank goes to a temporary file that replaces the old one only once
    // it is whole.
    XSaveFile save;
    HRESULT hr = save.Open(pszPath);
    XDataBank* pBank = nullptr;
    if (XSUCCEEDED(hr))
        hr = pWriter->SetStream(save.GetStream());
    if (XSUCCEEDED(hr))
    {
        pBank = CollectBank(
            [&](XDataResourceDescriptor* p) { return p->GetSection() == static_cast<uint8_t>(uSection); }, true);
        hr = pBank ? S_OK : E_FAIL;
    }
    if (XSUCCEEDED(hr))
    {
        // Only a bank saved to a file records its section; loading takes the section from its
        // caller instead.
        pBank->m_uSection = static_cast<uint8_t>(uSection);
        hr = pWriter->SaveObject(pBank, c_pszBankRoot);
    }
    if (pBank)
        pBank->Release();
    // Released before the commit, so nothing the writer still does with the stream can come after
    // the new file has taken its place.
    pWriter->Release();
    if (XSUCCEEDED(hr))
        hr = save.Commit();
    return XFAILED(hr) ? hr : S_OK;
}

// Takes over the reference in pRoot and releases it on every way out, including a failed read that
// left an object behind. AddBank must therefore hold or copy what it wants to keep.
HRESULT XDataResourceManager::EnterRoot(HRESULT hrRead, IXSerializable* pRoot, uint32_t uSection, uint32_t uFlags)
{
    HRESULT hr = hrRead;
    // The read error is passed on unchanged; the report only adds it to the log.
    if (XFAILED(hr))
        ReportError(1, "the bank could not be read");
    else if (XDataBank* pBank = QorDynamicCast<XDataBank>(pRoot))
        hr = AddBank(pBank, uSection, uFlags);
    else
    {
        ReportError(1, "the bank's root object is not a data bank");
        hr = E_FAIL;
    }
    if (pRoot)
        pRoot->Release();
    return hr;
}

HRESULT XDataResourceManager::ReadBank(IXObjectInputStream* pReader, const char* pszName, uint32_t uSection,
                                       uint32_t uFlags)
{
    IXSerializable* pRoot = nullptr;
    const HRESULT hr = pReader->ReadObject(&pRoot, pszName);
    return EnterRoot(hr, pRoot, uSection, uFlags);
}

HRESULT XDataResourceManager::LoadBankFile(const char* pszPath, uint32_t uSection, uint32_t uFlags)
{
    // Clears the log before anything else, so afterwards it describes this load alone, even when
    // the path is null.
    ClearErrors();
    if (!pszPath)
        return E_INVALIDARG;
    XFile* pFile = new XFile;
    pFile->AddRef();
    HRESULT hr = pFile->Open(pszPath, kStreamOpenRead);
    if (XFAILED(hr))
    {
        XString text;
        text.Format("cannot open the bank file \"%s\"", pszPath);
        ReportError(2, text);
        pFile->Release();
        return hr;
    }
    hr = LoadBankStream(pFile->GetStream(), uSection, uFlags);
    pFile->Release();
    return hr;
}

// Leaves earlier reports in place, since LoadBankFile has already cleared them; a direct caller
// who wants a fresh log has to call ClearErrors first.
HRESULT XDataResourceManager::LoadBankStream(IXStream* pStream, uint32_t uSection, uint32_t uFlags)
{
    IXObjectInputStream* pReader = nullptr;
    if (uFlags & kDrmBinaryBank)
        pReader = CreateObject<XBinaryObjectIn>();
    else if (uFlags & kDrmXmlBank)
        pReader = CreateObject<XXmlObjectIn>();
    if (!pReader)
    {
        ReportError(1, "the flags name no bank format");
        QOR_CHECK(false, "false");
        return E_FAIL;
    }
    pReader->AddRef();
    // The readers check every size and count against what the stream holds.
    HRESULT hr = pReader->SetStream(pStream);
    if (XSUCCEEDED(hr))
    {
        // Both resolvers are attached before the read, so classes that are not known and fields
        // that do not match reach this manager's log while the bank is being read.
        pReader->SetTypeResolver(m_pClassResolver);
        pReader->SetInputHook(m_pFieldResolver);
        hr = ReadBank(pReader, c_pszBankRoot, uSection, uFlags);
    }
    else
        ReportError(1, "the bank could not be read");
    pReader->Release();
    return hr;
}

HRESULT XDataResourceManager::LoadBankFromMemory(const void* pData, uint32_t nLength, uint32_t uSection,
                                                 uint32_t uFlags)
{
    // No format flag is looked at, and the resolvers are not attached on this path. Null data
    // skips the loader, but still goes through EnterRoot so that the failure is logged.
    ClearErrors();
    IXSerializable* pRoot = nullptr;
    const HRESULT hr = pData ? QorLoadObjectMemory(pData, nLength, &pRoot) : E_INVALIDARG;
    return EnterRoot(hr, pRoot, uSection, uFlags);
}

HRESULT XDataResourceManager::LoadBank(IXObjectInputStream* pStream)
{
    if (!pStream)
        return E_POINTER;
    IXSerializable* pRoot = nullptr;
    const HRESULT hr = pStream->ReadObject(&pRoot, nullptr);
    // Reports of the read itself are not kept; the values update existing
    // names and keep their sections.
    ClearErrors();
    // The 0 is the section for names that are not in the table yet; for existing ones
    // kDrmKeepSection puts the stored section in its place.
    return EnterRoot(hr, pRoot, 0, kDrmUpdateExisting | kDrmKeepSection);
}

namespace
{
// The objects a bank reaches, and which of them lie on a cycle of counted
// references or reach one. A read archive may make any object refer to any
// other, a value to itself among them; a value that reaches a cycle would
// never be freed (the manager lets its values go with plain releases), so
// it is refused, and the cycles are broken once the bank is entered. No
// value that is entered reaches an object on a cycle, so breaking those
// changes no entered value.
class BankCycles
{
public:
    explicit BankCycles(IXSerializable* pRoot)
    {
        m_pfnVisitor = QorGetReferenceVisitor();
        if (!pRoot || !m_pfnVisitor)
            return;
        Add(pRoot);
        // A breadth-first walk: Edge appends newly found objects to m_Nodes while the loop runs.
        // The index and the repeated size() are needed because that growth may move the vector.
        for (uint32_t i = 0; i < m_Nodes.size(); ++i)
        {
            Visit visit{this, i};
            m_pfnVisitor(m_Nodes[i], &Edge, &visit);
        }
        Classify();
    }

    bool ReachesCycle(IXUnknown* pObject) const
    {
        // Null, and an object the walk did not meet, both give -1 and count as free of cycles. So
        // does everything when there is no visitor.
        const int64_t n = Find(pObject);
        return n >= 0 && m_Reaches[static_cast<size_t>(n)];
    }

    // Breaks the references of every object on a cycle, each held while
    // the others are broken (breaking one may free another).
    void BreakCycles() const
    {
        QorReferenceBreaker pfnBreaker = QorGetReferenceBreaker();
        if (!pfnBreaker)
            return;
        // The list is complete before the first reference is broken, and the counts are all taken
        // before that too, so no pointer in it can go stale between the loops.
        std::vector<IXSerializable*> ring;
        for (size_t i = 0; i < m_Nodes.size(); ++i)
            if (m_OnCycle[i])
                ring.push_back(m_Nodes[i]);
        for (IXSerializable* p : ring)
            p->AddRef();
        for (IXSerializable* p : ring)
            pfnBreaker(p);
        for (IXSerializable* p : ring)
            p->Release();
    }

private:
    struct Visit
    {
        BankCycles* pSelf;
        uint32_t uFrom;
    };

    // The object behind an interface, as the archive made it.
    static IXSerializable* Identity(IXUnknown* p)
    {
        // One object may be reached through interfaces at different addresses. Asking each for the
        // same interface gives one pointer per object, which the map needs to recognise it again.
        IXSerializable* pObject = nullptr;
        if (!p || XFAILED(QorQueryInterface(p, &pObject)) || !pObject)
            return nullptr;
        // The graph holds it: the pointer stays valid without this one.
        pObject->Release();
        return pObject;
    }

    int64_t Find(IXUnknown* p) const
    {
        IXSerializable* pObject = Identity(p);
        auto it = pObject ? m_Index.find(pObject) : m_Index.end();
        return it == m_Index.end() ? -1 : static_cast<int64_t>(it->second);
    }

    uint32_t Add(IXSerializable* pObject)
    {
        auto found = m_Index.find(pObject);
        if (found != m_Index.end())
            return found->second;
        // Numbers are given out in order of discovery, and m_Nodes and m_Edges grow together, so a
        // number indexes both.
        const uint32_t n = static_cast<uint32_t>(m_Nodes.size());
        m_Index.emplace(pObject, n);
        m_Nodes.push_back(pObject);
        m_Edges.emplace_back();
        return n;
    }

    static void Edge(IXUnknown* pTarget, bool, void* pContext)
    {
        Visit& visit = *static_cast<Visit*>(pContext);
        if (IXSerializable* pObject = Identity(pTarget))
        {
            // Add may enlarge m_Edges, so it has to finish before the edge list of the source is
            // looked up. Repeated references add repeated edges, which do not change the result.
            const uint32_t n = visit.pSelf->Add(pObject);
            visit.pSelf->m_Edges[visit.uFrom].push_back(n);
        }
    }

    // Strongly connected parts (Tarjan's order, without recursion: a bank
    // may nest deeply): a part of several objects, or one that refers to
    // itself, is a cycle. Parts come out after every part they reach, so
    // whether a part reaches a cycle is known from those already out.
    void Classify()
    {
        // Example with edges 0 to 1, 1 to 2 and 2 to 1: order is 0, 1, 2 and low ends as 0, 1, 1.
        // Node 2 heads nothing, node 1 closes the part {1, 2}, which is a cycle, and node 0 then
        // forms a part of its own that is not on a cycle but reaches one.
        const size_t n = m_Nodes.size();
        constexpr uint32_t kUnseen = UINT32_MAX;
        std::vector<uint32_t> order(n, kUnseen), low(n, 0);
        std::vector<uint8_t> onStack(n, 0), done(n, 0);
        std::vector<uint32_t> stack;
        // Stands in for the call stack of the recursive form: each entry remembers which edge to
        // look at when the walk comes back to its node.
        std::vector<std::pair<uint32_t, uint32_t>> calls; // node, next edge
        m_OnCycle.assign(n, 0);
        m_Reaches.assign(n, 0);
        uint32_t uNext = 0;
        for (uint32_t uStart = 0; uStart < n; ++uStart)
        {
            if (order[uStart] != kUnseen)
                continue;
            calls.push_back({uStart, 0});
            order[uStart] = low[uStart] = uNext++;
            stack.push_back(uStart);
            onStack[uStart] = 1;
            while (!calls.empty())
            {
                const uint32_t v = calls.back().first;
                const uint32_t e = calls.back().second;
                if (e < m_Edges[v].size())
                {
                    // The position is advanced before a child is pushed, because afterwards back()
                    // is the child's entry.
                    ++calls.back().second;
                    const uint32_t w = m_Edges[v][e];
                    if (order[w] == kUnseen)
                    {
                        order[w] = low[w] = uNext++;
                        stack.push_back(w);
                        onStack[w] = 1;
                        calls.push_back({w, 0});
                    }
                    else if (onStack[w])
                        low[v] = std::min(low[v], order[w]);
                    continue;
                }
                // This is the return from a recursive call: the finished node hands its low value
                // to the node that entered it.
                calls.pop_back();
                if (!calls.empty())
                    low[calls.back().first] = std::min(low[calls.back().first], low[v]);
                // A lower value means the node can get back to an earlier one on the stack, so it
                // stays there until the head of its part is finished.
                if (low[v] != order[v])
                    continue;
                // v heads a part: its members are on the stack above it.
                size_t uFirst = stack.size() - 1;
                while (stack[uFirst] != v)
                    --uFirst;
                bool bCycle = stack.size() - uFirst > 1;
                bool bReaches = false;
                // Members of this part are marked done only in the next loop, so done[w] is true
                // just for parts that came out earlier, whose m_Reaches is final. An edge to
                // another member needs no look, since a part of several objects is already a
                // cycle.
                for (size_t k = uFirst; k < stack.size(); ++k)
                    for (uint32_t w : m_Edges[stack[k]])
                    {
                        if (w == stack[k])
                            bCycle = true;
                        else if (done[w])
                            bReaches = bReaches || m_Reaches[w];
                    }
                for (size_t k = uFirst; k < stack.size(); ++k)
                {
                    const uint32_t m = stack[k];
                    onStack[m] = 0;
                    done[m] = 1;
                    m_OnCycle[m] = bCycle;
                    m_Reaches[m] = bCycle || bReaches;
                }
                stack.resize(uFirst);
            }
        }
    }

    QorReferenceVisitor m_pfnVisitor = nullptr;
    // Maps an object to its number. The vectors below are all indexed by that number, and the
    // pointers are uncounted, so the root must stay held as long as this object is used.
    std::map<const IXSerializable*, uint32_t> m_Index;
    std::vector<IXSerializable*> m_Nodes;
    std::vector<std::vector<uint32_t>> m_Edges;
    std::vector<uint8_t> m_OnCycle;
    std::vector<uint8_t> m_Reaches;
};

// Calls enter(details) for every element of the array that is a T.
template <class T, class F> void ForEachDetails(const QorMFMember& array, F enter)
{
    // An archive can place any object in any array; an element of another class is passed over
    // without a report.
    XContainer* const* ppElements = XDataBank::Elements(array);
    for (uint32_t i = 0; i < array.GetCount(); ++i)
        if (T* pDetails = QorDynamicCast<T>(ppElements[i]))
            enter(pDetails);
}
} // namespace

HRESULT XDataResourceManager::AddBank(XDataBank* pBank, uint32_t uSection, uint32_t uFlags)
{
    if (!pBank)
        return E_POINTER;
    // A failing entry reports itself; the others still go in.
    const uint32_t uBase = uFlags & 0xFF;
    // The graph is examined before the first entry goes in. It keeps plain pointers, so the caller
    // has to hold the bank until this method returns.
    const BankCycles cycles(pBank);
    auto Cyclic = [&](XContainerResourceDetails* p) {
        // Tests the value and not the details around it, since the value is what the table would
        // keep.
        if (!cycles.ReachesCycle(p->m_pValue.Get()))
            return false;
        XString text;
        text.Format("the value of \"%s\" refers back to itself", static_cast<const char*>(p->m_strName));
        ReportError(4, text);
        return true;
    };
    // With the replace flag an existing name takes the object just read instead of a copy of it; a
    // new name still gets a copy. The details hold the object, so the AddRef and Release pair in
    // SetData does not destroy it.
    ForEachDetails<XContainerResourceDetails>(pBank->m_ContainerResources, [&](XContainerResourceDetails* p) {
        if (!Cyclic(p))
            SetData(p->m_strName, p->m_pValue.Get(), uSection, uBase | p->m_uFlags | kDrmReplaceContainer);
    });
    ForEachDetails<XFloatResourceDetails>(pBank->m_FloatResources, [&](XFloatResourceDetails* p) {
        SetData(p->m_strName, p->m_fValue, uSection, uBase | p->m_uFlags);
    });
    ForEachDetails<XIntResourceDetails>(pBank->m_IntResources, [&](XIntResourceDetails* p) {
        SetData(p->m_strName, p->m_nValue, uSection, uBase | p->m_uFlags);
    });
    ForEachDetails<XStringResourceDetails>(pBank->m_StringResources, [&](XStringResourceDetails* p) {
        SetData(p->m_strName, static_cast<const char*>(p->m_strValue), uSection, uBase | p->m_uFlags);
    });
    ForEachDetails<XContainerResourceDetails>(pBank->m_StringTableResources, [&](XContainerResourceDetails* p) {
        if (!Cyclic(p))
            SetData(p->m_strName, p->m_pValue.Get(), uSection, uBase | p->m_uFlags);
    });
    ForEachDetails<XUintResourceDetails>(pBank->m_UintResources, [&](XUintResourceDetails* p) {
        SetData(p->m_strName, p->m_uValue, uSection, uBase | p->m_uFlags);
    });
    ForEachDetails<XVectorResourceDetails>(pBank->m_VectorResources, [&](XVectorResourceDetails* p) {
        SetData(p->m_strName, &p->m_Value.x, uSection, uBase | p->m_uFlags);
    });
    ForEachDetails<XColorResourceDetails>(pBank->m_ColorResources, [&](XColorResourceDetails* p) {
        SetData(p->m_strName, &p->m_Value.r, uSection, uBase | p->m_uFlags);
    });
    // Comes last because an object on a cycle loses its references here, and the loops above still
    // had to read them.
    cycles.BreakCycles();
    return S_OK;
}

// ---------------------------------------------------------------------------
// Resolvers

ErrorHookClassResolver::ErrorHookClassResolver(XDataResourceManager* pManager) : m_pManager(pManager)
{
    // The query adds a reference, which the destructor gives back. Without an inner resolver each
    // lookup ends as an unknown class.
    QorQueryInterface(static_cast<IRezur*>(QorGetRezur()), &m_pInner);
}

ErrorHookClassResolver::~ErrorHookClassResolver()
{
    if (m_pInner)
        m_pInner->Release();
}

HRESULT ErrorHookClassResolver::QueryInterface(REFGUID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return E_NOTIMPL;
}

uint32_t ErrorHookClassResolver::Release()
{
    // The count is kept in a local because the object may be gone when it is returned.
    const uint32_t uCount = --m_uRefCount;
    if (uCount == 0)
        delete this;
    return uCount;
}

QorClass* ErrorHookClassResolver::ResolveClass(const GUID* pGuid)
{
    QorClass* pClass = m_pInner && pGuid ? m_pInner->ResolveClass(pGuid) : nullptr;
    if (!pClass)
    {
        XString text;
        if (pGuid)
            text.Format("unknown class {%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", pGuid->Data1,
                        pGuid->Data2, pGuid->Data3, pGuid->Data4[0], pGuid->Data4[1], pGuid->Data4[2],
                        pGuid->Data4[3], pGuid->Data4[4], pGuid->Data4[5], pGuid->Data4[6], pGuid->Data4[7]);
        // A null id leaves the text empty, so the level rises to 3 but the log gets no line. The
        // null result still goes back to the reader, which decides how to go on.
        m_pManager->ReportError(3, text);
    }
    return pClass;
}

QorClass* ErrorHookClassResolver::ResolveClassByName(const char* pszName)
{
    // A null name does not reach the inner resolver and is reported with empty quotes.
    QorClass* pClass = m_pInner && pszName ? m_pInner->ResolveClassByName(pszName) : nullptr;
    if (!pClass)
    {
        XString text;
        text.Format("unknown class \"%s\"", pszName ? pszName : "");
        m_pManager->ReportError(3, text);
    }
    return pClass;
}

void ErrorHookFieldResolver::OnUnreadValue(IXSerializable* pObject, const char* pszName, const char* pszValue)
{
    // Every object element of the XML form carries its id.
    if (!pszName || std::strcmp(pszName, "id") == 0)
        return;
    XString text;
    // Either the object or its class may be absent, and a question mark then stands in for the
    // class name; a null value is printed as empty.
    text.Format("%s: \"%s\" = \"%s\" was not read", pObject && pObject->GetClass() ? pObject->GetClass()->GetClassName() : "?",
                pszName, pszValue ? pszValue : "");
    m_pManager->ReportError(5, text);
}

void ErrorHookFieldResolver::OnMissingValue(IXSerializable* pObject, const char* pszName)
{
    // The base fields that every container writes.
    if (!pszName || !std::strcmp(pszName, "InternalFlags") || !std::strcmp(pszName, "UserFlags") ||
        !std::strcmp(pszName, "DxFieldCount"))
        return;
    XString text;
    text.Format("%s: the field \"%s\" is missing",
                pObject && pObject->GetClass() ? pObject->GetClass()->GetClassName() : "?", pszName);
    // Only recorded: the read goes on, and the level tells the caller of the load that a field was
    // absent.
    m_pManager->ReportError(4, text);
}
