// The graphical resource manager: pools, lookups, update lists, lights,
// bundles, single resources, string tables and sections.
#include "xrm/XGraphicalResourceManager.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "xbase/Logging.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Win32Timer.h"
#include "xbase/XBufferedStream.h"
#include "xbase/XConfigDb.h"
#include "xbase/XLogStream.h"
#include "xbase/XMultiStorage.h"
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XFieldDescriptor.h"
#include "xctr/XMFImpl.h"
#include "xctr/XObjectList.h"
#include "xrender/SceneScript.h"
#include "qorhelp/IXResourceManager.h"
#include "xrm/XGraphBasedInstance.h"
#include "xrm/XBitmapResource.h"
#include "xrm/XCustomResource.h"
#include "xrm/XMeshDescriptor.h"
#include "xrm/XNullResource.h"
#include "xrm/XResourceInstance.h"
#include "xrm/XTextDescriptor.h"
#include "xs/XS_CullSort.h"

QOR_DEFINE_CONTAINER(XRM_XBUNDLESTRINGTABLES, &g_XrmUnit)
QOR_IMPLEMENT_SINGLETON_CLASS(XGraphicalResourceManager, XGraphicalResourceManager, &CLSID_XGraphicalResourceManager,
                              &g_XrmUnit)

namespace
{
// Set by the constructor and cleared by the destructor. It holds no counted reference, so it does
// not keep the manager alive.
XGraphicalResourceManager* g_pManager = nullptr;

// The class GUID of directional lights, made when a light is added without
// an object of its own.
constexpr GUID c_DirectionalLightClass = {0xB55FB36A, 0xD16D, 0x4CA2, {0x9A, 0xB0, 0x04, 0x34, 0x7D, 0x45, 0xEC, 0x19}};

// A registered class by name, or null (classes of other libraries that
// this one does not link by name).
QorClass* FindClassByName(const char* pszName)
{
    IRezur* pRezur = QorGetRezur();
    // The registry is walked from the start on each call and the result is not kept, so a caller
    // such as FindLight pays for the whole walk each time. Null entries are skipped, and the
    // comparison is exact and case-sensitive.
    for (uint32_t i = 0; i < pRezur->GetClassCount(); ++i)
        if (QorClass* pClass = pRezur->GetClassByIndex(i); pClass && std::strcmp(pClass->GetClassName(), pszName) == 0)
            return pClass;
    return nullptr;
}

// The format must hold exactly one %s, since the name is the only argument passed on.
void LogError(const char* pszFormat, const char* pszName)
{
    QorGetUnitLogStream(&g_XrmUnit, XUnitContext::kError)->Printf(pszFormat, pszName);
}

// The pool operations of the six kinds, by resource type. Kinds that are
// not built yet have no pool: capacity 0, sizing refused.
struct PoolOps
{
    HRESULT (*pfnSetMax)(uint32_t);
    uint16_t (*pfnCapacity)();
    uint16_t (*pfnFree)();
    // The text Shutdown reports when descriptors of this kind are still allocated; it is kept per
    // kind because the check there runs in a loop.
    const char* pszAllocatedCheck;
};

// Indexed directly by resource type, so the rows must stay in the order of the type constants, and
// c_apszPoolKeys must keep the same order. If there were fewer rows than kRDT_Count, the language
// would fill the rest with null pointers, which the callers test for before calling.
const PoolOps c_aPools[kRDT_Count] = {
    {&XBitmapDescriptor::SetMaxInstances, &XBitmapDescriptor::GetMaxInstances,
     &XBitmapDescriptor::GetNumFreeInstances, "XBitmapDescriptor::GetNumAllocatedInstances() == 0"},
    {&XMeshDescriptor::SetMaxInstances, &XMeshDescriptor::GetMaxInstances, &XMeshDescriptor::GetNumFreeInstances,
     "XMeshDescriptor::GetNumAllocatedInstances() == 0"},
    {&XCustomDescriptor::SetMaxInstances, &XCustomDescriptor::GetMaxInstances,
     &XCustomDescriptor::GetNumFreeInstances, "XCustomDescriptor::GetNumAllocatedInstances() == 0"},
    {&XSpriteSetDescriptor::SetMaxInstances, &XSpriteSetDescriptor::GetMaxInstances,
     &XSpriteSetDescriptor::GetNumFreeInstances, "XSpriteSetDescriptor::GetNumAllocatedInstances() == 0"},
    {&XTextDescriptor::SetMaxInstances, &XTextDescriptor::GetMaxInstances, &XTextDescriptor::GetNumFreeInstances,
     "XTextDescriptor::GetNumAllocatedInstances() == 0"},
    {&XNullDescriptor::SetMaxInstances, &XNullDescriptor::GetMaxInstances, &XNullDescriptor::GetNumFreeInstances,
     "XNullDescriptor::GetNumAllocatedInstances() == 0"},
};

// The configuration key that sizes each pool, in the same order as c_aPools. The constructor is
// the one place that reads them.
const char* const c_apszPoolKeys[kRDT_Count] = {"GRM.MaxBitmaps",    "GRM.MaxMeshes", "GRM.MaxCustom",
                                                "GRM.MaxSpriteSets", "GRM.MaxText",   "GRM.MaxNulls"};

// Descriptors in use are counted as capacity less free: a pool of 20 with 17 free gives 3. The
// type is not range-checked here, so the caller must pass one below kRDT_Count.
uint16_t Allocated(uint32_t uType)
{
    const PoolOps& ops = c_aPools[uType];
    return ops.pfnCapacity ? static_cast<uint16_t>(ops.pfnCapacity() - ops.pfnFree()) : 0;
}
} // namespace

// Hands out a borrowed pointer, null before a manager is constructed and after it is destroyed, so
// callers must test it.
IXGraphicalResourceManager* GrmGetManager()
{
    return g_pManager;
}

XGraphicalResourceManager::XGraphicalResourceManager()
{
    // 0xFFFF marks an empty cache entry; FindResourceIndex tests for it before it uses the slot
    // number.
    for (CacheEntry& e : m_aNameCache)
        e = {nullptr, 0xFFFF};
    QOR_CHECK(g_pManager == nullptr, "c_pInstance == 0");
    g_pManager = this;
    // The pools are sized here because SetMaxInstances refuses once the manager is initialised. A
    // negative setting counts as 0. Without a key only the custom pool gets a default, 20; the
    // other kinds keep the capacity their descriptor class already has.
    for (uint32_t uType = 0; uType < kRDT_Count; ++uType)
    {
        int32_t nValue = 0;
        if (XSUCCEEDED(XConfigDb::GetInt(c_apszPoolKeys[uType], &nValue)))
            SetMaxInstances(uType, static_cast<uint32_t>(nValue < 0 ? 0 : nValue));
        else if (uType == kRDT_Custom)
            SetMaxInstances(uType, 20);
    }
    // The light root lives as long as the manager: its reference is taken here and given back in
    // the destructor, so Shutdown leaves the lights in place. If it could not be made, the light
    // methods find it null and return early.
    m_pLightRoot = QorCreateInstance<XInteriorNode>();
    if (m_pLightRoot)
        m_pLightRoot->AddRef();
}

XGraphicalResourceManager::~XGraphicalResourceManager()
{
    Shutdown();
    // The records go while g_pManager still points here, so code reached by a descriptor's Unload
    // can still get the manager through GrmGetManager.
    FreeRecords();
    m_Callbacks.clear();
    m_CustomData.clear();
    m_SceneNames.clear();
    // Cleared only when it still names this object, so that destroying one manager does not take
    // the pointer away from another that has since set it.
    if (g_pManager == this)
        g_pManager = nullptr;
    QorSetInterface<XInteriorNode>(m_pLightRoot, nullptr);
    QorSetInterface<SceneScript>(m_pSceneScript, nullptr);
    QorSetInterface<XBundleStringTables>(m_pStringTables, nullptr);
    QorSetInterface<XContainer>(m_pFog, nullptr);
    ReleaseShaderLibrary();
}

HRESULT XGraphicalResourceManager::Initialise(XCullSortAction* pCullSort)
{
    QOR_CHECK(pCullSort != nullptr, "pCullSort != 0");
    // A second Initialise first shuts the manager down, which also sets the emptied pools to 0.
    // The configuration keys are not read again here, so a caller that wants pools afterwards must
    // call Shutdown itself, then SetMaxInstances, then Initialise.
    if (IsInitialised())
    {
        const HRESULT hr = Shutdown();
        if (XFAILED(hr))
            return hr;
    }
    // From here on SetMaxInstances refuses, so the pool sizes are fixed until Shutdown clears the
    // flag.
    m_uFlags |= kFlagInitialised;
    m_pCullSort = pCullSort;
    if (pCullSort)
    {
        // Two bins for each of the scene script's 70 layers: the even one
        // sorted by render state, the odd one back to front; the last bin
        // is never drawn.
        pCullSort->SetBinCount(kCullSortBins);
        pCullSort->SetGeomClassBin(0, 0);
        pCullSort->SetGeomClassBin(1, 1);
        // The low bit of the bin number picks the sort mode: bins 0, 2 and 4 get mode 0, bins 1, 3
        // and 5 get mode 1. The loop stops one short of the end because the last bin gets its own
        // mode below.
        for (uint32_t nBin = 0; nBin + 1 < kCullSortBins; ++nBin)
            pCullSort->SetBinSortMode(nBin, nBin & 1);
        pCullSort->SetBinSortMode(kCullSortBins - 1, 4);
    }
    // Fog is optional: when no class of this name is registered, m_pFog is left as it was and
    // Initialise still succeeds.
    if (QorClass* pFogClass = FindClassByName("XFog"))
    {
        IXUnknown* pFog = pFogClass->CreateInstance();
        XContainer* pContainer = pFog ? QorDynamicCast<XContainer>(static_cast<IXSerializable*>(pFog)) : nullptr;
        if (pContainer)
        {
            QorSetInterface(m_pFog, pContainer);
            // The fog class is known only by name here, so its field is set through the field
            // descriptor instead of a member. The dynamic_cast gives null both for a missing field
            // and for a descriptor of another kind, and then nothing is set.
            if (auto* pEnable = dynamic_cast<XSFDescriptor*>(
                    XContainerClass::FindFieldByName(pContainer->GetContainerClass(), "Enable")))
            {
                const uint8_t uOne = 1;
                pEnable->SetValue(pContainer, &uOne);
            }
        }
    }
    return S_OK;
}

HRESULT XGraphicalResourceManager::Shutdown()
{
    if (IsInitialised())
    {
        // Turning auto-unload on also unloads, at once, each loaded section that has no instances.
        // This runs while the initialised flag is still set because UnloadSection checks for it.
        // The setting stays on afterwards, so a later Initialise starts with auto-unload on for
        // each section.
        for (uint32_t i = 0; i < kMaxSections; ++i)
            SetSectionAutoUnload(static_cast<uint8_t>(i), true);
        UnloadIdleSections();
    }
    bool bAllocated = false;
    for (uint32_t uType = 0; uType < kRDT_Count; ++uType)
        bAllocated |= Allocated(uType) != 0;
    // One more pass when descriptors are still out. Like the pass above it does nothing while a
    // progress callback is set.
    if (bAllocated)
        UnloadIdleSections();
    for (uint32_t uType = 0; uType < kRDT_Count; ++uType)
        QOR_CHECK_TEXT(Allocated(uType) == 0, c_aPools[uType].pszAllocatedCheck);
    for (uint32_t i = 0; i < kMaxSections; ++i)
        QOR_CHECK(XBaseResourceDescriptor::c_uSectionInstanceCount[i] == 0,
                  "c_uSectionInstanceCount[ sectionID ] == 0");
    // The flag must be cleared before ClearTables, which checks that the manager is no longer
    // initialised.
    m_uFlags &= ~kFlagInitialised;
    ClearTables();
    // The lists are only checked, not emptied: each instance is expected to have left through
    // RemoveFromUpdateList before this point.
    QOR_CHECK(m_UpdateList.empty(), "m_UpdateList.size() == 0");
    QOR_CHECK(m_PausedUpdateList.empty(), "m_PausedUpdateList.size() == 0");
    QOR_CHECK(m_RealtimeUpdateList.empty(), "m_RealtimeUpdateList.size() == 0");
    // Only pools with nothing allocated are shrunk to 0; a pool that still has descriptors out
    // keeps its capacity.
    for (uint32_t uType = 0; uType < kRDT_Count; ++uType)
        if (c_aPools[uType].pfnSetMax && Allocated(uType) == 0)
            c_aPools[uType].pfnSetMax(0);
    return S_OK;
}

HRESULT XGraphicalResourceManager::ClearTables()
{
    QOR_CHECK(!IsInitialised(), "!m_bInitialised");
    // Each filled slot holds a reference, which is dropped here. The trie and the bundle and
    // single-resource records are separate and are left alone.
    for (IXBaseResourceDescriptor*& p : m_apResources)
        QorSetInterface<IXBaseResourceDescriptor>(p, nullptr);
    // The cache remembers slot numbers, which mean nothing once the table is empty, so it is reset
    // together with the table.
    for (CacheEntry& e : m_aNameCache)
        e = {nullptr, 0xFFFF};
    m_uNumAvailableResources = 0;
    return S_OK;
}

// ---------------------------------------------------------------------------
// The descriptor table

uint32_t XGraphicalResourceManager::HashName(const char* pszName)
{
    // A null name is reported and hashes to 0. A name of 32 characters or more is reported too,
    // but still hashed in full.
    if (!QOR_CHECK(pszName != nullptr, "pString != 0"))
        return 0;
    QOR_CHECK(std::strlen(pszName) < 32, "QorStrlen( pString ) < 32");
    uint32_t h = 0;
    for (const char* p = pszName; *p; ++p)
    {
        // Each step shifts by four bits and adds the character as a signed value: "AB" gives 65,
        // then 65 * 16 + 66 = 1106. A byte above 127 counts as negative, so 0xE9 subtracts 23.
        // Changing the signedness would move such names to other slots.
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
        // The top four bits are folded back into bits 4 to 7 and cleared, so the next shift does
        // not lose them. For example 0x10000041 gives g = 0x10000000, g >> 24 = 0x10, and the
        // result 0x51.
        const uint32_t g = h & 0xF0000000u;
        if (g)
            h = h ^ g ^ (g >> 24);
    }
    return h % kMaxResources;
}

bool XGraphicalResourceManager::AddResource(IXBaseResourceDescriptor* pDescriptor)
{
    const uint32_t uHash = HashName(pDescriptor->GetResourceId());
    QOR_CHECK(uHash < kMaxResources, "uHashValue < kMaxResources");
    // A full table refuses the entry instead of probing without end.
    if (!QOR_CHECK(m_uNumAvailableResources + 1 < kMaxResources, "m_uNumAvailableResources+1 < kMaxResources"))
        return false;
    // The refusal above leaves at least one slot empty, which is what ends a failed search early.
    // A second descriptor with a known id is still stored, further along the probe run, and only
    // the return value tells; FindResourceIndex then finds the earlier one.
    bool bDuplicate = false;
    for (uint32_t k = 0; k < kMaxResources; ++k)
    {
        // Linear probing that wraps at the end of the table: starting from the last slot, the next
        // one tried is slot 0.
        IXBaseResourceDescriptor*& rSlot = m_apResources[(uHash + k) % kMaxResources];
        if (!rSlot)
        {
            // The table takes its own reference, which ClearTables gives back. The count goes up
            // for duplicates as well, since they use a slot.
            QorSetInterface(rSlot, pDescriptor);
            ++m_uNumAvailableResources;
            return !bDuplicate;
        }
        // Equal ids hash to the same start, so an earlier one is met on the way to the first empty
        // slot. This holds while slots are emptied all together, as ClearTables does; emptying a
        // single slot would break the probe runs.
        if (std::strcmp(rSlot->GetResourceId(), pDescriptor->GetResourceId()) == 0)
            bDuplicate = true;
    }
    QOR_CHECK(false, "uHashOffset < kMaxResources");
    return false;
}

HRESULT XGraphicalResourceManager::FindResourceIndex(const char* pszName, uint32_t* puIndex)
{
    if (!QOR_CHECK(pszName != nullptr, "pPtr != 0"))
        return E_FAIL;
    const uintptr_t p = reinterpret_cast<uintptr_t>(pszName);
    // The cache is keyed by the address of the name, not its text. The index is the sum of the
    // four low address bytes, modulo 256: address 0x12345678 gives 0x78 + 0x56 + 0x34 + 0x12 =
    // 0x114, so entry 0x14.
    CacheEntry& entry = m_aNameCache[(p + (p >> 8) + (p >> 16) + (p >> 24)) & 0xFF];
    if (entry.pName == pszName && entry.uSlot != 0xFFFF)
    {
        QOR_CHECK(kMaxResources > entry.uSlot, "kMaxResources > uResourceIndex");
        IXBaseResourceDescriptor* pSlot = entry.uSlot < kMaxResources ? m_apResources[entry.uSlot] : nullptr;
        // The text is compared again even on a cache hit, because the same address may by now hold
        // another name. On a mismatch the full search below runs and replaces the entry.
        if (pSlot && std::strcmp(pSlot->GetResourceId(), pszName) == 0)
        {
            *puIndex = entry.uSlot;
            return S_OK;
        }
    }
    const uint32_t uHash = HashName(pszName);
    for (uint32_t k = 0; k < kMaxResources; ++k)
    {
        const uint32_t uSlot = (uHash + k) % kMaxResources;
        IXBaseResourceDescriptor* pSlot = m_apResources[uSlot];
        // An empty slot ends the probe run: had the name been added, it would have been put here
        // or earlier.
        if (!pSlot)
            return E_FAIL;
        if (std::strcmp(pSlot->GetResourceId(), pszName) == 0)
        {
            *puIndex = uSlot;
            // Only hits are remembered. The stored address is later compared but not read through,
            // so the caller's string need not outlive the call. The slot number must fit in 16
            // bits and differ from 0xFFFF.
            entry = {pszName, static_cast<uint16_t>(uSlot)};
            return S_OK;
        }
    }
    return E_FAIL;
}

// Walks the table in slot order, which is hash order, not name order. The caller starts the cursor
// at 0 and passes it back unchanged: with slots 3 and 7 filled the calls give slot 3 (cursor 4),
// slot 7 (cursor 8), then false. On false the descriptor pointer is not written.
bool XGraphicalResourceManager::NextResource(uint32_t* puCursor, IXBaseResourceDescriptor** ppDescriptor)
{
    while (*puCursor < kMaxResources && !m_apResources[*puCursor])
        ++*puCursor;
    if (*puCursor >= kMaxResources)
        return false;
    *ppDescriptor = m_apResources[(*puCursor)++];
    return true;
}

// ---------------------------------------------------------------------------
// Lookups and instances

IXBaseResourceDescriptor* XGraphicalResourceManager::FindDescriptor(const char* pszName)
{
    // This looks in the trie, which LoadBundleFrom and LoadResource fill, and not in the hashed
    // table that AddResource fills. A name known to one is not thereby known to the other.
    QOR_CHECK(IsInitialised(), "m_bInitialised");
    XBaseResourceDescriptor* pDescriptor = nullptr;
    m_Trie.Find(pszName, &pDescriptor);
    return pDescriptor;
}

HRESULT XGraphicalResourceManager::HasResource(const char* pszName)
{
    QOR_CHECK(IsInitialised(), "m_bInitialised");
    XBaseResourceDescriptor* pDescriptor = nullptr;
    return m_Trie.Find(pszName, &pDescriptor);
}

// Does not succeed for any name: one found in the descriptor table gives E_NOTIMPL, while a null
// or unknown one is reported and gives E_FAIL.
HRESULT XGraphicalResourceManager::Reserved2(const char* pszName)
{
    uint32_t uIndex = 0;
    if (pszName && XSUCCEEDED(FindResourceIndex(pszName, &uIndex)))
        return E_NOTIMPL;
    QOR_CHECK(false, "false");
    return E_FAIL;
}

HRESULT XGraphicalResourceManager::CreateInstance(const char* pszName, IXResourceInstance** ppInstance,
                                                  const char* pszLayers, bool bRealTime)
{
    IXBaseResourceDescriptor* pDescriptor = FindDescriptor(pszName);
    if (!pDescriptor)
        return E_FAIL;
    const XString strLayers(pszLayers);
    return pDescriptor->CreateInstance(ppInstance, strLayers, bRealTime);
}

HRESULT XGraphicalResourceManager::CreateInstanceMatching(const char* pszPrefix, const char* pszToken,
                                                          IXResourceInstance** ppInstance, const char* pszLayers,
                                                          bool bRealTime)
{
    QOR_CHECK(IsInitialised(), "m_bInitialised");
    XBaseResourceDescriptor* pDescriptor = nullptr;
    // The result is compared with S_OK itself, so any other success code of the trie counts as no
    // match.
    if (m_Trie.FindMatching(pszPrefix, pszToken, &pDescriptor) != S_OK || !pDescriptor)
        return E_FAIL;
    const XString strLayers(pszLayers);
    return pDescriptor->CreateInstance(ppInstance, strLayers, bRealTime);
}

HRESULT XGraphicalResourceManager::SetMaxInstances(uint32_t uType, uint32_t uCount)
{
    // Pools can be sized only before Initialise or after Shutdown. The type test must pass before
    // c_aPools is indexed.
    if (!QOR_CHECK(!IsInitialised(), "false") || !QOR_CHECK(uType < kRDT_Count, "false"))
        return E_FAIL;
    return c_aPools[uType].pfnSetMax ? c_aPools[uType].pfnSetMax(uCount) : E_FAIL;
}

uint16_t XGraphicalResourceManager::GetMaxInstances(uint32_t uType)
{
    if (!QOR_CHECK(uType < kRDT_Count, "false"))
        return 0;
    return c_aPools[uType].pfnCapacity ? c_aPools[uType].pfnCapacity() : 0;
}

uint16_t XGraphicalResourceManager::GetNumFreeInstances(uint32_t uType)
{
    if (!QOR_CHECK(uType < kRDT_Count, "false"))
        return 0;
    return c_aPools[uType].pfnFree ? c_aPools[uType].pfnFree() : 0;
}

HRESULT XGraphicalResourceManager::DumpInstances()
{
    QOR_CHECK(IsInitialised(), "m_bInitialised");
    return S_OK;
}

// ---------------------------------------------------------------------------
// Update lists

HRESULT XGraphicalResourceManager::Update(float fSeconds)
{
    QOR_CHECK(!(m_uFlags & kFlagUpdating), "!m_bUpdating");
    if (!IsInitialised())
        return S_OK;
    m_uFlags |= kFlagUpdating;
    // Idle sections go before the instances are stepped, so a section whose last instance
    // disappears during this update is unloaded by a later one.
    UnloadIdleSections();
    UpdateLists(fSeconds);
    // The flag must be cleared before the deferred removals run; while it is set,
    // RemoveFromUpdateList would only queue them again.
    m_uFlags &= ~kFlagUpdating;
    std::vector<IXResourceInstance*> deferred;
    // The queue is swapped into a local list, so the loop walks a list that nothing else can
    // change.
    deferred.swap(m_DeferredRemoveList);
    for (IXResourceInstance* pInstance : deferred)
        RemoveFromUpdateList(pInstance);
    return S_OK;
}

HRESULT XGraphicalResourceManager::UpdateLists(float fSeconds)
{
    // A failing instance does not stop the others; the last failure is the one returned.
    HRESULT hr = S_OK;
    const uint32_t uNow = QorGetMilliseconds();
    // The first call has no earlier time to measure from, so it takes the present one and steps
    // the real-time instances by 0 seconds.
    if (!m_bHaveRealtime)
    {
        m_uLastRealtime = uNow;
        m_bHaveRealtime = true;
    }
    // Unsigned subtraction stays right when the millisecond counter wraps: now 5 and last
    // 0xFFFFFFFB gives 10.
    uint32_t uElapsed = uNow - m_uLastRealtime;
    // A long stall is cut to a tenth of a second: 250 ms steps the instances by 0.1 s. The start
    // time still moves to now, so the other 150 ms are dropped and not caught up later.
    if (uElapsed > 100)
        uElapsed = 100;
    m_uLastRealtime = uNow;
    const float fRealtime = static_cast<float>(uElapsed) / 1000.0f;
    // Indices, not iterators: an instance may ask for removals (deferred)
    // while it is stepped.
    for (size_t i = 0; i < m_RealtimeUpdateList.size(); ++i)
        if (const HRESULT r = m_RealtimeUpdateList[i]->Update(fRealtime); XFAILED(r))
            hr = r;
    // While paused, m_UpdateList stands still, but instances added during the pause are still
    // stepped, with the caller's time and not the real time.
    if (IsPaused())
    {
        for (size_t i = 0; i < m_PausedUpdateList.size(); ++i)
            if (const HRESULT r = m_PausedUpdateList[i]->Update(fSeconds); XFAILED(r))
                hr = r;
        return hr;
    }
    // The first update after a pause moves the instances added during it to the normal list, so
    // the next pause stops them like the rest.
    m_UpdateList.insert(m_UpdateList.end(), m_PausedUpdateList.begin(), m_PausedUpdateList.end());
    m_PausedUpdateList.clear();
    for (size_t i = 0; i < m_UpdateList.size(); ++i)
        if (const HRESULT r = m_UpdateList[i]->Update(fSeconds); XFAILED(r))
            hr = r;
    return hr;
}

HRESULT XGraphicalResourceManager::AddToUpdateList(IXResourceInstance* pInstance)
{
    // The lists hold plain pointers without taking a reference, so an instance must be removed
    // before it is destroyed. Nothing looks for duplicates: an instance added twice is stepped
    // twice and needs two removals.
    QOR_CHECK(!(m_uFlags & kFlagUpdating), "!m_bUpdating");
    // Real time is tested first, so a real-time instance goes to its own list whether or not the
    // manager is paused.
    if (pInstance->IsRealTime())
        m_RealtimeUpdateList.push_back(pInstance);
    else if (IsPaused())
        m_PausedUpdateList.push_back(pInstance);
    else
        m_UpdateList.push_back(pInstance);
    return S_OK;
}

void XGraphicalResourceManager::RemoveFromList(std::vector<IXResourceInstance*>& list, size_t i)
{
    // The last element fills the gap, so the order is not kept: removing index 1 from A, B, C, D
    // leaves A, D, C. Done in the middle of a stepping loop, this could move an instance to an
    // index already passed and skip it, which is why removals are deferred during an update.
    list[i] = list.back();
    list.pop_back();
}

HRESULT XGraphicalResourceManager::RemoveFromUpdateList(IXResourceInstance* pInstance)
{
    // During an update S_OK only means the request was queued. Whether the instance was listed at
    // all comes out when Update replays the queue.
    if (m_uFlags & kFlagUpdating)
    {
        m_DeferredRemoveList.push_back(pInstance);
        return S_OK;
    }
    for (std::vector<IXResourceInstance*>* pList : {&m_UpdateList, &m_PausedUpdateList, &m_RealtimeUpdateList})
        for (size_t i = 0; i < pList->size(); ++i)
            if ((*pList)[i] == pInstance)
            {
                RemoveFromList(*pList, i);
                return S_OK;
            }
    QOR_CHECK(false, "false");
    return E_FAIL;
}

HRESULT XGraphicalResourceManager::SetPaused(bool bPaused)
{
    // No change returns 1, a success code other than S_OK, so a caller can tell that the state was
    // already as asked.
    if (bPaused == IsPaused())
        return 1;
    // Only the flag changes here; the next UpdateLists moves the instances between lists when it
    // sees that the pause is over.
    m_uFlags = static_cast<uint8_t>(bPaused ? (m_uFlags | kFlagPaused) : (m_uFlags & ~kFlagPaused));
    return S_OK;
}

// ---------------------------------------------------------------------------
// The scene script

HRESULT XGraphicalResourceManager::SetSceneScript(SceneScript* pScript)
{
    // The first script is taken as it is, with no layers to carry over.
    if (!m_pSceneScript)
    {
        QorSetInterface(m_pSceneScript, pScript);
        return S_OK;
    }
    // Layers are matched by index, so the new script must have at least as many as the old one;
    // otherwise some content would have no layer to go to, and the old script stays in use.
    if (!pScript || pScript->GetNumLayers() < m_pSceneScript->GetNumLayers())
        return E_FAIL;
    for (uint32_t i = 0; i < m_pSceneScript->GetNumLayers(); ++i)
    {
        XInteriorNode* pOld = m_pSceneScript->GetLayer(i)->GetNode();
        XInteriorNode* pNew = pScript->GetLayer(i)->GetNode();
        // The children are added to the new layer without being taken out of the old one, so they
        // are held on both sides until the old script is let go.
        for (uint32_t c = 0; c < pOld->GetChildCount(); ++c)
            pNew->AddChild(pOld->GetChild(c));
        if (pOld->GetChildCount())
            pNew->SetChanged();
    }
    QorSetInterface(m_pSceneScript, pScript);
    return S_OK;
}

// Gives null both without a scene script and for an unknown layer name. The node belongs to the
// layer, and the caller gets no reference of its own.
XInteriorNode* XGraphicalResourceManager::GetLayerRoot(const char* pszLayer)
{
    SceneLayer* pLayer = m_pSceneScript ? m_pSceneScript->FindLayer(pszLayer) : nullptr;
    return pLayer ? pLayer->GetNode() : nullptr;
}

// ---------------------------------------------------------------------------
// Lights

XNode* XGraphicalResourceManager::AddLight(const char* pszName, XNode* pLight)
{
    if (!m_pLightRoot)
        return nullptr;
    if (!pLight)
    {
        IXUnknown* pUnk = QorGetRezur()->CreateInstance(c_DirectionalLightClass);
        pLight = pUnk ? QorDynamicCast<XNode>(static_cast<IXSerializable*>(pUnk)) : nullptr;
        if (!pLight)
        {
            if (pUnk)
            {
                // The new object carries no reference yet, so this pair takes the count up and
                // back to zero, which frees it.
                pUnk->AddRef();
                pUnk->Release();
            }
            return nullptr;
        }
    }
    // A light passed in is renamed to pszName. Names are not checked for duplicates; a later
    // search gives the first match in child order.
    pLight->m_strName = pszName;
    m_pLightRoot->AddChild(pLight);
    m_pLightRoot->SetChanged();
    return pLight;
}

XNode* XGraphicalResourceManager::SearchLight(const char* pszName)
{
    // The lights are the root's children: a name is looked for among them
    // and below them, as a search of the root finds it.
    if (!m_pLightRoot)
        return nullptr;
    // The search starts at each child and not at the root, so the root's own name cannot match.
    // The first child whose graph holds the name wins.
    for (uint32_t i = 0; i < m_pLightRoot->GetChildCount(); ++i)
        if (XNode* pFound = GrmFindNode(m_pLightRoot->GetChild(i), pszName))
            return pFound;
    return nullptr;
}

HRESULT XGraphicalResourceManager::RemoveLight(const char* pszName)
{
    XNode* pFound = SearchLight(pszName);
    if (!pFound)
        return E_FAIL;
    // Only a direct child of the root is removed; a node found deeper is not
    // a light of this root.
    for (uint32_t i = 0; i < m_pLightRoot->GetChildCount(); ++i)
        if (m_pLightRoot->GetChild(i) == pFound)
        {
            // The pointer found is not used after this, since the child list may have held the
            // last reference to it.
            QorMFRemoveRefs(m_pLightRoot, &XInteriorNode::m_Children, i, 1);
            m_pLightRoot->SetChanged();
            return S_OK;
        }
    return E_FAIL;
}

XNode* XGraphicalResourceManager::FindLight(const char* pszName)
{
    XNode* pFound = SearchLight(pszName);
    QorClass* pLightClass = FindClassByName("XLight");
    // IsKindOf also accepts classes derived from XLight. Only the first node of that name is
    // tested: if it is not a light the result is null, as it is when no XLight class is
    // registered.
    if (!pFound || !pLightClass || !pFound->GetClass()->IsKindOf(pLightClass))
        return nullptr;
    return pFound;
}

// ---------------------------------------------------------------------------
// Progress

XGrmProgressCallback XGraphicalResourceManager::SetProgressCallback(XGrmProgressCallback pfnCallback)
{
    // The old callback is returned so that a caller can put it back. While one is set,
    // UnloadIdleSections does nothing, so it should be set back to null once the loading is done.
    XGrmProgressCallback pfnOld = m_pfnProgress;
    m_pfnProgress = pfnCallback;
    return pfnOld;
}

HRESULT XGraphicalResourceManager::PulseProgress()
{
    // Index 0 of 0 is a plain sign of life without a position; a callback must not divide by the
    // count.
    Progress(0, 0);
    return S_OK;
}

void XGraphicalResourceManager::Progress(uint32_t uIndex, uint32_t uCount)
{
    if (m_pfnProgress)
        m_pfnProgress(uIndex, uCount);
}

namespace
{
// The object reader's hook: a pulse of the progress callback.
void LoaderProgress()
{
    // The object reader takes a plain function without an object, so the manager is reached
    // through the global pointer.
    if (g_pManager)
        g_pManager->PulseProgress();
}
} // namespace

// ---------------------------------------------------------------------------
// Archives, bundles and single resources

HRESULT XGraphicalResourceManager::LoadArchive(const char* pszPath, const void* pBuffer, uint32_t uLength,
                                               XObjectList** ppList)
{
    *ppList = nullptr;
    IXSerializable* pRoot = nullptr;
    // A buffer, when given, wins over the path, which is then not opened. Only a load from a file
    // passes the progress hook to the reader.
    HRESULT hr = pBuffer ? QorLoadObjectMemory(pBuffer, uLength, &pRoot)
                         : QorLoadObjectFile(pszPath, &pRoot, &LoaderProgress);
    // A load that succeeds but gives no root object also counts as a failure.
    if (XFAILED(hr) || !pRoot)
        return XFAILED(hr) ? hr : E_FAIL;
    // On success the reference from the load passes to the caller with the list, and the caller
    // must release it. On failure the list pointer is null and nothing is left to release.
    XObjectList* pList = QorDynamicCast<XObjectList>(pRoot);
    if (!pList)
    {
        pRoot->Release();
        return E_NOINTERFACE;
    }
    *ppList = pList;
    return S_OK;
}

const BundleRecord* XGraphicalResourceManager::FindBundle(const char* pszName)
{
    if (!pszName)
        return nullptr;
    const uint32_t uHash = QorStringHash(pszName);
    // The hash only makes the search cheaper; the text is compared as well because two names can
    // share a hash.
    for (BundleRecord* p = m_pBundles; p; p = p->pNext)
        if (p->uHash == uHash && p->strName.Compare(pszName) == 0)
            return p;
    return nullptr;
}

const SingleResourceRecord* XGraphicalResourceManager::FindSingleResource(const char* pszName)
{
    if (!pszName)
        return nullptr;
    const uint32_t uHash = QorStringHash(pszName);
    for (SingleResourceRecord* p = m_pSingles; p; p = p->pNext)
        if (p->uHash == uHash && p->strName.Compare(pszName) == 0)
            return p;
    return nullptr;
}

HRESULT XGraphicalResourceManager::LoadBundleFrom(const char* pszName, const void* pBuffer, uint32_t uLength)
{
    // A bundle is not counted like a single resource: loading one that is already loaded is
    // refused, so one UnloadBundle is enough to remove it.
    if (!QOR_CHECK(pszName && !FindBundle(pszName), "0"))
        return E_FAIL;
    Progress(0, 0);
    XObjectList* pList = nullptr;
    const HRESULT hrLoad = LoadArchive(pszName, pBuffer, uLength, &pList);
    Progress(0, 0);
    if (XFAILED(hrLoad))
    {
        // No record is kept: the same name can be loaded again.
        LogError("ERROR! Failed to load bundle %s\n", pszName);
        QOR_CHECK(false, "0");
        // An archive whose root is not an object list gives E_NOINTERFACE, which callers of this
        // method see as E_FAIL.
        return hrLoad == E_NOINTERFACE ? E_FAIL : hrLoad;
    }
    BundleRecord* pRecord = new BundleRecord;
    pRecord->strName = pszName;
    pRecord->uHash = QorStringHash(pszName);
    pRecord->pNext = m_pBundles;
    m_pBundles = pRecord;
    const uint32_t uCount = pList->GetObjectCount();
    Progress(0, uCount);
    pRecord->descriptors.reserve(uCount);
    for (uint32_t i = 0; i < uCount; ++i)
    {
        GUID type = {};
        XContainer* pObject = nullptr;
        pList->GetObject(i, &type, &pObject);
        // The type is only reported here; the cast below decides whether the object is used. An
        // object that is no descriptor is skipped, so the record can hold fewer entries than the
        // archive, and the indices of GetBundleResourceName count only those kept.
        QOR_CHECK(type == GUID_GraphicalResource, "QorIsEqualGUID( gObjectType, GUID_GraphicalResource )");
        XBaseResourceDescriptor* pDescriptor = QorDynamicCast<XBaseResourceDescriptor>(pObject);
        if (!QOR_CHECK(pDescriptor != nullptr, "pDescriptor != 0 && \"bundle object is not a resource descriptor\""))
        {
            Progress(i, uCount);
            continue;
        }
        pDescriptor->Load();
        // The record takes its own reference, since the list that owns the object is released at
        // the end.
        pDescriptor->AddRef();
        pRecord->descriptors.push_back(pDescriptor);
        m_Trie.Insert(pDescriptor); // a name already there keeps its first descriptor
        Progress(i, uCount);
    }
    // PostLoad waits until each descriptor is loaded and in the trie, so one descriptor can look
    // up another of the same bundle whatever their order in the archive.
    for (IXBaseResourceDescriptor* pDescriptor : pRecord->descriptors)
        pDescriptor->PostLoad();
    pList->Release();
    Progress(uCount, uCount);
    return S_OK;
}

HRESULT XGraphicalResourceManager::UnloadBundle(const char* pszName)
{
    const BundleRecord* pFound = FindBundle(pszName);
    if (!QOR_CHECK(pFound != nullptr, "0"))
        return E_FAIL;
    // Walking the links and not the records lets the head of the list be unlinked in the same way
    // as any other.
    for (BundleRecord** pp = &m_pBundles; *pp; pp = &(*pp)->pNext)
        if (*pp == pFound)
        {
            *pp = pFound->pNext;
            break;
        }
    // The names all leave the trie before the first descriptor is unloaded, so a lookup made
    // during the unloading does not find one of them half gone.
    for (IXBaseResourceDescriptor* pDescriptor : pFound->descriptors)
        m_Trie.Remove(pDescriptor->GetResourceId());
    for (IXBaseResourceDescriptor* pDescriptor : pFound->descriptors)
    {
        pDescriptor->Unload();
        pDescriptor->Release();
    }
    delete pFound;
    return S_OK;
}

uint32_t XGraphicalResourceManager::GetBundleResourceCount(const char* pszBundle)
{
    const BundleRecord* pRecord = FindBundle(pszBundle);
    if (!QOR_CHECK(pRecord != nullptr, "false && \"bundle not loaded\""))
        return 0;
    return static_cast<uint32_t>(pRecord->descriptors.size());
}

HRESULT XGraphicalResourceManager::GetBundleResourceName(XString* pName, const char* pszBundle, uint32_t uIndex)
{
    *pName = "";
    const BundleRecord* pRecord = FindBundle(pszBundle);
    if (!QOR_CHECK(pRecord != nullptr, "false && \"bundle not loaded\""))
        return E_FAIL;
    // Valid indices run from 0 to the count less one, in load order. The name was emptied at the
    // start, so a refused call leaves an empty string and not an old one.
    if (!QOR_CHECK(uIndex < pRecord->descriptors.size(), "false && \"requested a resource that doesn't exist\""))
        return E_FAIL;
    *pName = pRecord->descriptors[uIndex]->GetResourceId();
    return S_OK;
}

HRESULT XGraphicalResourceManager::LoadResource(const char* pszFolder, const char* pszName)
{
    if (!pszName)
        return E_FAIL;
    if (const SingleResourceRecord* pFound = FindSingleResource(pszName))
    {
        // Records are keyed by the name alone, so a repeated load only adds a reference, even when
        // the folder differs: loading Lamp from A/ and then from B/ gives the one from A/ both
        // times. Each load needs its own ReleaseResource.
        ++const_cast<SingleResourceRecord*>(pFound)->uRefs;
        return S_OK;
    }
    // The folder must bring its own separator: "Data/" and "Lamp" give "Data/Lamp.qor". A null
    // folder leaves the name as the whole path.
    const XString strPath = XString(pszFolder ? pszFolder : "") + pszName + ".qor";
    IXSerializable* pRoot = nullptr;
    const HRESULT hr = QorLoadObjectFile(strPath, &pRoot, &LoaderProgress);
    XBaseResourceDescriptor* pDescriptor = XSUCCEEDED(hr) ? QorDynamicCast<XBaseResourceDescriptor>(pRoot) : nullptr;
    if (!pDescriptor)
    {
        // A resource that failed leaves no record: nothing can reach a
        // missing descriptor, and the next LoadResource tries again.
        if (pRoot)
            pRoot->Release();
        LogError("ERROR! Failed to load resource %s\n", pszName);
        QOR_CHECK(false, "0");
        return E_FAIL;
    }
    SingleResourceRecord* pRecord = new SingleResourceRecord;
    pRecord->strName = pszName;
    pRecord->uHash = QorStringHash(pszName);
    pRecord->uRefs = 1;
    pRecord->pDescriptor = pDescriptor; // the load's reference
    pRecord->pNext = m_pSingles;
    m_pSingles = pRecord;
    // The same order as for a bundle: load, make it findable by name, then PostLoad, which may
    // already look itself up.
    pDescriptor->Load();
    m_Trie.Insert(pDescriptor);
    pDescriptor->PostLoad();
    return S_OK;
}

HRESULT XGraphicalResourceManager::ReleaseResource(const char* pszName)
{
    const SingleResourceRecord* pFound = FindSingleResource(pszName);
    // Releasing a name that is not loaded is not an error and is not reported.
    if (!pFound)
        return S_OK;
    SingleResourceRecord* pRecord = const_cast<SingleResourceRecord*>(pFound);
    if (pRecord->uRefs > 1)
    {
        --pRecord->uRefs;
        return S_OK;
    }
    // A name a bundle held first keeps the bundle's descriptor in the trie
    // (the single's insert was refused): releasing the single leaves it.
    XBaseResourceDescriptor* pListed = nullptr;
    if (m_Trie.Find(pRecord->pDescriptor->GetResourceId(), &pListed) == S_OK && pListed == pRecord->pDescriptor)
        m_Trie.Remove(pRecord->pDescriptor->GetResourceId());
    for (SingleResourceRecord** pp = &m_pSingles; *pp; pp = &(*pp)->pNext)
        if (*pp == pRecord)
        {
            *pp = pRecord->pNext;
            break;
        }
    // By now the trie and the record list no longer lead to the descriptor, so it can be unloaded
    // and the reference from the load given back.
    pRecord->pDescriptor->Unload();
    pRecord->pDescriptor->Release();
    delete pRecord;
    return S_OK;
}

void XGraphicalResourceManager::FreeRecords()
{
    // The call unlinks the head, so the loop moves on to the next bundle. The name passed belongs
    // to the record being deleted, so UnloadBundle must not read it after the delete.
    while (m_pBundles)
        UnloadBundle(m_pBundles->strName);
    while (m_pSingles)
    {
        // Setting the count to 1 makes a single ReleaseResource free the record, however many
        // loads are still outstanding.
        m_pSingles->uRefs = 1;
        ReleaseResource(m_pSingles->strName);
    }
}

// ---------------------------------------------------------------------------
// String tables

HRESULT XGraphicalResourceManager::LoadStringTablesFrom(const char* pszPath, const void* pBuffer, uint32_t uLength)
{
    XObjectList* pList = nullptr;
    const HRESULT hr = LoadArchive(pszPath, pBuffer, uLength, &pList);
    if (XFAILED(hr))
        return hr;
    XContainer* pObject = nullptr;
    XBundleStringTables* pTables = XSUCCEEDED(pList->FindObject(GUID_BundleStringTables, 0, &pObject))
                                       ? QorDynamicCast<XBundleStringTables>(pObject)
                                       : nullptr;
    if (pTables)
    {
        // The tables are still owned by the archive's list here, so the manager must take its
        // reference before the list is released below.
        QorSetInterface(m_pStringTables, pTables);
        // Every entry keeps its own copy of its text, so no entry points
        // into a container that a later load releases.
        const XString* pStrings = pTables->m_CallbackFunctions.Elements<XString>();
        if (const uint32_t n = pTables->m_CallbackFunctions.GetCount())
        {
            // Loading a new callback table drops the functions set for the old one; each has to be
            // set again. An archive with no callback names leaves the old table as it is.
            m_Callbacks.clear();
            for (uint32_t i = 0; i < n; ++i)
                m_Callbacks.push_back({pStrings[i], QorStringHash(pStrings[i]), nullptr});
            m_bHaveCallbackTable = true;
        }
        pStrings = pTables->m_CustomData.Elements<XString>();
        if (const uint32_t n = pTables->m_CustomData.GetCount())
        {
            m_CustomData.clear();
            // Reserved in full so that no push_back moves the entries: an entry's value may be the
            // address of its own text, which a move could leave pointing at the old place.
            m_CustomData.reserve(n);
            for (uint32_t i = 0; i < n; ++i)
            {
                // The text is stored first and then read back from the entry, because the address
                // kept below must be that of the entry's own copy.
                m_CustomData.push_back({pStrings[i], 0});
                CustomDataEntry& entry = m_CustomData.back();
                // atoi's reading, held within 32 bits.
                const long nValue = std::strtol(entry.strText, nullptr, 10);
                // Matters where long is wider than 32 bits: 3000000000 is held at 2147483647
                // instead of turning negative when narrowed.
                const int32_t nClamped =
                    nValue > INT32_MAX ? INT32_MAX : nValue < INT32_MIN ? INT32_MIN : static_cast<int32_t>(nValue);
                // A number other than zero is kept as the number; anything else is kept as a
                // pointer to the text. "42" gives 42 and "12abc" gives 12, but "abc" and also "0"
                // give the address of their text. The reader has to know which kind an index
                // holds.
                entry.nValue = nClamped ? static_cast<intptr_t>(nClamped)
                                        : reinterpret_cast<intptr_t>(static_cast<const char*>(entry.strText));
            }
            m_bHaveCustomDataTable = true;
        }
        pStrings = pTables->m_SceneNames.Elements<XString>();
        if (const uint32_t n = pTables->m_SceneNames.GetCount())
        {
            m_SceneNames.clear();
            for (uint32_t i = 0; i < n; ++i)
                m_SceneNames.push_back({pStrings[i], QorStringHash(pStrings[i])});
        }
    }
    pList->Release();
    // With a null path there is no file to name, so only the return value tells of the failure.
    if (!pTables && pszPath)
        QorReportUnreadableFile(pszPath, "its archive holds no string tables");
    return pTables ? S_OK : E_FAIL;
}

HRESULT XGraphicalResourceManager::SetCallbackFunction(const char* pszName, XGrmFunction pfnFunction)
{
    if (!QOR_CHECK(m_bHaveCallbackTable && pszName, "0"))
        return E_FAIL;
    const uint32_t uHash = QorStringHash(pszName);
    for (CallbackEntry& entry : m_Callbacks)
        if (entry.uHash == uHash && entry.strText.Compare(pszName) == 0)
        {
            // A function can be set once for each name; a second one is refused until a new
            // callback table is loaded.
            if (!QOR_CHECK(entry.pfnFunction.IsEmpty(), "0"))
                return E_FAIL;
            entry.pfnFunction = pfnFunction;
            return S_OK;
        }
    QOR_CHECK(false, "0");
    return E_FAIL;
}

HRESULT XGraphicalResourceManager::GetCallbackFunction(uint32_t uIndex, XGrmFunction* ppfnFunction)
{
    // The index is the position in the loaded callback table. An entry whose function has not been
    // set yet still gives S_OK, with an empty function, so the caller must test it before calling.
    if (!QOR_CHECK(m_bHaveCallbackTable, "0") || !QOR_CHECK(uIndex < m_Callbacks.size(), "0"))
        return E_FAIL;
    *ppfnFunction = m_Callbacks[uIndex].pfnFunction;
    return S_OK;
}

HRESULT XGraphicalResourceManager::GetCustomData(uint32_t uIndex, intptr_t* pValue)
{
    // The value may be a pointer into the table, so it holds only until the next load replaces the
    // custom data or the manager is destroyed.
    if (!QOR_CHECK(m_bHaveCustomDataTable, "0") || !QOR_CHECK(uIndex < m_CustomData.size(), "0"))
        return E_FAIL;
    *pValue = m_CustomData[uIndex].nValue;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Paths

HRESULT XGraphicalResourceManager::SetBundleFolder(const char* pszPath)
{
    if (!QOR_CHECK(pszPath != nullptr, "0"))
        return E_FAIL;
    m_strBundleFolder = pszPath;
    const uint32_t n = m_strBundleFolder.GetLength();
    const char cLast = n ? static_cast<const char*>(m_strBundleFolder)[n - 1] : 0;
    // Either slash counts as an ending: "Data" becomes "Data/", while a path that already ends in
    // a slash or backslash is kept as given.
    if (cLast != '/' && cLast != '\\')
        m_strBundleFolder += "/";
    return S_OK;
}

HRESULT XGraphicalResourceManager::SetBundlePaths(const char* pszFolder, const char* pszPattern, bool bFlag)
{
    // The folder is taken as given, without the separator that SetBundleFolder adds, so the caller
    // must end it with one.
    m_strBundleFolder = pszFolder ? pszFolder : "Bundles/";
    m_bNumbered = pszPattern ? 1 : 0;
    // Without a pattern of the caller's the default one applies; read as a printf format it turns
    // 7 into "Bundl007.qor".
    m_strSectionPattern = pszPattern ? pszPattern : "Bundl%03d.qor";
    m_bPathFlag = bFlag ? 1 : 0;
    // The flag wins over the pattern: with both given, the pattern is stored but m_bNumbered is 0.
    if (bFlag)
        m_bNumbered = 0;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Sections

bool XGraphicalResourceManager::CheckSection(uint8_t uSection, bool bNeedInitialised)
{
    // A manager that is not initialised is only reported; the result depends on the range alone.
    // Callers index the section arrays only after this has returned true.
    if (bNeedInitialised)
        QOR_CHECK(IsInitialised(), "m_bInitialised");
    return QOR_CHECK(uSection < kMaxSections, "sectionID < kMaxSections");
}

HRESULT XGraphicalResourceManager::LoadSection(uint8_t uSection)
{
    if (!CheckSection(uSection, true))
        return E_FAIL;
    if (!QOR_CHECK(!m_aSectionLoaded[uSection], "false"))
        return E_FAIL;
    // Section files would replace descriptors of the descriptor table, which
    // no loader fills: replacement is not offered, and a section only
    // counts its instances and unloads its descriptors.
    return E_NOTIMPL;
}

HRESULT XGraphicalResourceManager::RequestSection(const uint32_t* pRequest)
{
    // The section is the low byte of the first word: 0x00000105 means section 5.
    if (!pRequest || !CheckSection(static_cast<uint8_t>(pRequest[0] & 0xFF), true))
        return E_FAIL;
    if (!QOR_CHECK(!m_aSectionLoaded[pRequest[0] & 0xFF], "false"))
        return E_FAIL;
    // The whole word is queued and not just the section number, so the upper bits are still there
    // for whoever takes up the request.
    m_PendingSectionRequests.push_back(pRequest[0]);
    return S_OK;
}

namespace
{
// What the unloaded descriptors alone used goes from the scene cache too.
void PurgeSceneCache()
{
    if (IXResourceManager* pCache = QorGetResourceManager())
        pCache->Purge(false);
}
} // namespace

HRESULT XGraphicalResourceManager::UnloadSection(uint8_t uSection)
{
    // A section that is out of range or not loaded leaves nothing to do, which counts as success.
    if (!CheckSection(uSection, true) || !m_aSectionLoaded[uSection])
        return S_OK;
    QOR_CHECK(XBaseResourceDescriptor::c_uSectionInstanceCount[uSection] == 0,
              "c_uSectionInstanceCount[ sectionID ] == 0 && \"Attempting to unload section when instances still remain!\"");
    // The section counts as unloaded from here on, even if one of its descriptors fails to unload
    // below; the last failure is returned.
    m_aSectionLoaded[uSection] = 0;
    HRESULT hr = S_OK;
    // Only descriptors in the hashed table are looked at; those known only through a bundle or a
    // single resource are not touched by a section's unloading.
    for (IXBaseResourceDescriptor* pDescriptor : m_apResources)
        if (pDescriptor && pDescriptor->IsLoaded() && *pDescriptor->GetSectionId() == uSection)
            if (const HRESULT r = pDescriptor->Unload(); XFAILED(r))
                hr = r;
    PurgeSceneCache();
    return hr;
}

HRESULT XGraphicalResourceManager::TrimSection(uint8_t uSection)
{
    if (!CheckSection(uSection, true) || !m_aSectionLoaded[uSection])
        return S_OK;
    HRESULT hr = S_OK;
    // Unlike UnloadSection this keeps the section marked as loaded and spares each descriptor that
    // still has instances.
    for (IXBaseResourceDescriptor* pDescriptor : m_apResources)
        if (pDescriptor && pDescriptor->IsLoaded() && *pDescriptor->GetSectionId() == uSection &&
            pDescriptor->GetNumInstances() == 0)
            if (const HRESULT r = pDescriptor->Unload(); XFAILED(r))
                hr = r;
    PurgeSceneCache();
    return hr;
}

HRESULT XGraphicalResourceManager::UnloadIdleSections()
{
    // While a progress callback is set nothing is unloaded here, which also holds for the calls
    // from Update and Shutdown. SetSectionAutoUnload does not pass through this test and can still
    // unload a section directly.
    if (m_pfnProgress)
        return S_OK;
    HRESULT hr = S_OK;
    for (uint32_t i = 0; i < kMaxSections; ++i)
        if (m_aSectionAutoUnload[i] && m_aSectionLoaded[i] && XBaseResourceDescriptor::c_uSectionInstanceCount[i] == 0)
            if (const HRESULT r = UnloadSection(static_cast<uint8_t>(i)); XFAILED(r))
                hr = r;
    return hr;
}

HRESULT XGraphicalResourceManager::SetSectionAutoUnload(uint8_t uSection, bool bAutoUnload)
{
    // The initialised check is left out, so the setting can be made before Initialise.
    if (!CheckSection(uSection, false))
        return E_FAIL;
    m_aSectionAutoUnload[uSection] = bAutoUnload ? 1 : 0;
    // An idle section goes at once instead of waiting for the next update, and the result is then
    // that of the unloading.
    if (bAutoUnload && m_aSectionLoaded[uSection] && XBaseResourceDescriptor::c_uSectionInstanceCount[uSection] == 0)
        return UnloadSection(uSection);
    return S_OK;
}

HRESULT XGraphicalResourceManager::IsSectionUnused(uint8_t uSection, bool* pbUnused)
{
    if (!CheckSection(uSection, true))
        return E_FAIL;
    *pbUnused = XBaseResourceDescriptor::c_uSectionInstanceCount[uSection] == 0;
    return S_OK;
}

HRESULT XGraphicalResourceManager::IsSectionLoaded(uint8_t uSection, bool* pbLoaded)
{
    if (!CheckSection(uSection, true))
        return E_FAIL;
    *pbLoaded = m_aSectionLoaded[uSection] != 0;
    return S_OK;
}

HRESULT XGraphicalResourceManager::SetSectionUserData(uint8_t uSection, uint8_t uValue)
{
    if (!CheckSection(uSection, false))
        return E_FAIL;
    m_aSectionUserData[uSection] = uValue;
    return S_OK;
}
