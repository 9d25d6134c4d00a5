/*
 * Dispatches containers to methods through arrays indexed by container id, and builds those
 * arrays. A class table starts from the parent class's table and adds the start-up binding lists;
 * an action's own table shares the class array or, with local bindings, copies and changes it.
 * CacheMethods fetches the array, setting up the action system first if needed, and QorApplyAction
 * indexes it. A container class added later marks all tables stale and rebuilds from the root
 * class. XActionClass also computes each class array directly, as a cross-check.
 */
#include "xctr/XAction.h"

#include <cstring>

#include "xbase/QorClassManager.h"
#include "xbase/QorProcessor.h"
#include "xbase/XDebug.h"
#include "xctr/XContainer.h"
#include "xctr/XCtrUnit.h"

namespace
{
// List mode (0..4) to the stored binding mode: bit 0 "does not propagate",
// bit 1 "sticky".
const uint8_t c_auStoredMode[5] = {0, 0, 2, 3, 1};

// State shared by class objects, actions and the event helper. An action class's id is its index
// in classes, so a dying class nulls its slot instead of erasing it, which would shift the other
// ids.
struct ActionState
{
    std::vector<XActionClass*> classes; // by action id; null slots reused
    std::vector<XActionBase*> actions;  // every live action
    bool bInitialised = false;
    bool bInitialising = false; // InitialiseActionSystem is running
    uint32_t uCapabilities = 0;
};

// Made on first use because class objects in other source files may need it during static
// construction, and never deleted because their destructors still use it at exit.
ActionState& State()
{
    static ActionState* s_pState = new ActionState;
    return *s_pState;
}

uint8_t StoredMode(uint32_t uListMode)
{
    return uListMode < 5 ? c_auStoredMode[uListMode] : 0;
}

// The direct container subclasses of the class with the container id, in
// container-class list order: only set-up classes hold their id.
template <class F>
void ForEachContainerSubclass(uint32_t nCtrId, F fn)
{
    XContainerClass* pBase = XContainerClass::FromId(nCtrId);
    if (!pBase)
        return;
    uint32_t nCount = XContainerClass::GetContainerClassCount();
    for (uint32_t i = 0; i < nCount; ++i)
    {
        XContainerClass* p = XContainerClass::FromId(i);
        if (p && p != pBase && p->GetParent() == pBase)
            fn(i);
    }
}

// Follows the container classes' ClassAdded signal: every table grows to
// the new number of container ids.
struct EventHelper : sigslot::has_slots<sigslot::single_threaded>
{
    // Tables are marked stale first so that the rebuild sees the new class count. Before the
    // system is initialised marking is enough, as InitialiseActionSystem builds everything at its
    // end.
    void OnClassAdded(uint32_t)
    {
        XActionDispatchTable::InvalidateAllDispatchTables();
        if (State().bInitialised)
            XAction::c_class.Initialise();
    }
    void Connect()
    {
        // The container unit's stop drops every connection of the signal.
        if (!IsConnectedTo(&XContainerClass::ClassAdded()))
            XContainerClass::ClassAdded().Connect(this, &EventHelper::OnClassAdded);
    }
};

EventHelper& Helper()
{
    static EventHelper* s_pHelper = [] {
        EventHelper* p = new EventHelper;
        p->Connect();
        return p;
    }();
    return *s_pHelper;
}

struct HelperAtStartUp
{
    HelperAtStartUp() { Helper(); }
} s_HelperAtStartUp;

} // namespace

HRESULT DefaultActionMethod(XActionBase*, XContainer*)
{
    return S_OK;
}

// ---------------------------------------------------------------------------
// XActionBase

XActionBase::XActionBase()
{
    // An action may be constructed before class set-up has run, so the table's class is set up on
    // demand. Without a create function m_pTable stays null, which CacheMethods and the destructor
    // allow for.
    QorClass* pTableClass = &XActionDispatchTable::c_class;
    if (!pTableClass->IsInitialised())
        QorClass::Initialise(pTableClass);
    if (!QOR_CHECK(pTableClass->GetCreateFunction(), "m_pfnCreateInstance"))
        return;
    IXUnknown* pUnk = pTableClass->CreateInstance();
    m_pTable = static_cast<XActionDispatchTable*>(static_cast<IXActionDispatchTable*>(pUnk));
    m_pTable->AddRef();
    // GetActionClass is still pure virtual while this constructor runs, so the table only stores
    // the action here and looks up the class table in its first GetMethods.
    m_pTable->SetOwner(nullptr, this, false);
    State().actions.push_back(this);
}

XActionBase::~XActionBase()
{
    std::vector<XActionBase*>& actions = State().actions;
    for (size_t i = 0; i < actions.size(); ++i)
        if (actions[i] == this)
        {
            actions.erase(actions.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    if (m_pTable)
    {
        m_pTable->SetOwner(nullptr, nullptr, false);
        m_pTable->Release();
    }
}

// The cached array is borrowed from a table's vector and may move when that table is rebuilt, so
// BuildDispatchTable calls this again for live actions. A binding added to the action's own table
// takes effect at the next call.
void XActionBase::CacheMethods()
{
    // An action's table derives from its class's table, which exists once
    // the action system is set up. The application's start does that; a
    // program that applies an action before (a tool, a test, a library used
    // on its own) gets the same set-up here rather than an action that
    // silently visits nothing.
    if (!State().bInitialised && !State().bInitialising)
        XActionClass::InitialiseActionSystem();
    m_pClass = GetActionClass();
    m_pMethods = m_pTable ? m_pTable->GetMethods(&m_nMethodCount) : nullptr;
    // Without a table the old count would survive beside a null array; a count of 0 sends every id
    // to DefaultActionMethod.
    if (!m_pMethods)
        m_nMethodCount = 0;
}

HRESULT QorApplyAction(XActionBase* pAction, XContainer* pContainer)
{
    if (!pAction || !pContainer)
        return E_POINTER;
    // The depth counts nested calls, not visited containers, since it drops again on return. Calls
    // entered at depth 0 to 1023 run; the next deeper one fails.
    if (pAction->m_nDepth >= XActionBase::kMaxDepth)
    {
        QorTrace("QorApplyAction: the graph is deeper than %u containers\n", XActionBase::kMaxDepth);
        return E_FAIL;
    }
    uint32_t nId = pContainer->m_uClassId;
    // An id past the cached count, such as one handed out after the array was fetched, gets the
    // default method instead of a read beyond the array.
    QorActionMethod_t pfn = nId < pAction->m_nMethodCount ? pAction->m_pMethods[nId] : &DefaultActionMethod;
    ++pAction->m_nDepth;
    HRESULT hr = pfn(pAction, pContainer);
    --pAction->m_nDepth;
    return hr;
}

// ---------------------------------------------------------------------------
// XActionDispatchTable

QOR_IMPLEMENT_CLASS(XActionDispatchTable, XActionDispatchTable, &CLSID_XActionDispatchTable, &g_XCtrUnit)

XActionDispatchTable::~XActionDispatchTable()
{
    if (m_pParent)
        m_pParent->Release();
}

// The owners are plain pointers without a reference, so each owner clears them in its destructor.
void XActionDispatchTable::SetOwner(XActionClass* pClass, XActionBase* pAction, bool bClassTable)
{
    m_pOwnerClass = pClass;
    m_pOwnerAction = pAction;
    m_uTableFlags = bClassTable ? (m_uTableFlags | kClassTable) : (m_uTableFlags & ~kClassTable);
}

HRESULT XActionDispatchTable::AddMethod(QorClass* pContainerClass, QorActionMethod_t pfnMethod, uint16_t uMode)
{
    if (!pContainerClass || !pContainerClass->IsKindOf(&XContainer::c_class))
        return E_INVALIDARG;
    if (!pContainerClass->IsInitialised())
        QorClass::Initialise(pContainerClass);
    // The mode is in stored form: 1 here means not propagated, while list mode 1 is ordinary. Of
    // two bindings with mode 0 for one class the first added wins, so a replacement needs
    // RemoveMethod first.
    m_LocalBindings.push_back({pContainerClass, pfnMethod, uMode});
    m_uTableFlags &= static_cast<uint8_t>(~(kBuilt | kNoLocalBindings));
    return S_OK;
}

HRESULT XActionDispatchTable::RemoveMethod(QorClass* pContainerClass, QorActionMethod_t pfnMethod)
{
    for (auto it = m_LocalBindings.begin(); it != m_LocalBindings.end(); ++it)
    {
        if (it->pClass == pContainerClass && it->pfnMethod == pfnMethod)
        {
            m_LocalBindings.erase(it);
            // Built again without the binding, like after AddMethod.
            m_uTableFlags &= static_cast<uint8_t>(~kBuilt);
            if (m_LocalBindings.empty())
                m_uTableFlags |= kNoLocalBindings;
            else
                m_uTableFlags &= static_cast<uint8_t>(~kNoLocalBindings);
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT XActionDispatchTable::SetParent(IXActionDispatchTable* pParent)
{
    XActionDispatchTable* pTable = pParent ? QorCast<XActionDispatchTable>(pParent) : nullptr;
    // Referencing the new parent before releasing the old one lets the same parent be set again.
    // With a null parent, an action's table falls back to its class table at the next GetMethods.
    if (pTable)
        pTable->AddRef();
    if (m_pParent)
        m_pParent->Release();
    m_pParent = pTable;
    Invalidate();
    return S_OK;
}

uint8_t XActionDispatchTable::GetBindingByte(uint32_t nCtrId) const
{
    if (!QOR_CHECK(nCtrId < m_MethodBindingTable.size(), "nCtrId < m_MethodBindingTable.size()"))
        return 0;
    return m_MethodBindingTable[nCtrId];
}

void XActionDispatchTable::InvalidateAllDispatchTables()
{
    // Only the flag is cleared; the old arrays stay readable through cached pointers until
    // GetMethods rebuilds them.
    for (Qor_IdObjectRootBase* p = c_class.GetFirstInstance(); p; p = p->m_pNextInstance)
        static_cast<XActionDispatchTable*>(p)->Invalidate();
}

// Writes one entry, then carries the method down the container class tree. The low two bits of a
// byte are the stored mode; a byte with neither kInherited nor kPropagated was bound in this
// table. Example: a group class is bound to f with byte 0, then its base class to g. The walk
// reaches the group with 0x80, finds its own entry and returns, so f stays for the group and the
// classes below it.
void XActionDispatchTable::SetMethod(uint32_t nCtrId, QorActionMethod_t pfnMethod, uint8_t uByte)
{
    if (!QOR_CHECK(nCtrId < m_MethodTable.size() && nCtrId < m_MethodBindingTable.size(),
                   "nCtrId < m_MethodTable.size()"))
        return;
    uint8_t c = uByte & 3;
    uint8_t uOld = m_MethodBindingTable[nCtrId];
    uint8_t d = uOld & 3;
    bool bOwn = (uOld & (kInherited | kPropagated)) == 0;
    // An inherited sticky entry, 0x42, yields only to modes 2 and 3, while an inherited 0x41
    // yields to any binding.
    bool bStore;
    if (d == 0)
    {
        if (bOwn)
            return; // the first binding made in this table wins
        bStore = true;
    }
    else if (d == 1)
        bStore = !bOwn;
    else
        bStore = c == 2 || c == 3;
    if (bStore)
    {
        m_MethodTable[nCtrId] = pfnMethod;
        m_MethodBindingTable[nCtrId] = uByte;
    }
    // Runs even if this entry kept its method, so subclasses below a sticky entry are still
    // reached. They receive plain kPropagated: stickiness stays with the class named in the
    // binding.
    if ((c & 1) == 0)
        ForEachContainerSubclass(nCtrId, [&](uint32_t nSub) { SetMethod(nSub, pfnMethod, kPropagated); });
}

void XActionDispatchTable::ApplyBindingLists(XActionClass* pClass)
{
    const GUID* pGuid = pClass ? pClass->GetClassGuid() : nullptr;
    if (!pGuid)
        return;
    uint32_t uMask = XActionClass::GetCapabilityMask();
    for (XStartupRecord* pRecord : QorGetStartupRecords(kStartupKindMethodBindings))
    {
        if (!pRecord->pClassId || std::memcmp(pRecord->pClassId, pGuid, sizeof(GUID)) != 0)
            continue;
        for (const XMethodBinding* p = static_cast<const XMethodBinding*>(pRecord->pData); p && p->pClassId; ++p)
        {
            uint32_t nId = 0;
            // A container class without an id yet is passed over; adding it later rebuilds the
            // tables. A binding that needs bits 3 under mask 1 is skipped too, so an ordinary one
            // listed after it for the same class can apply instead.
            if (XFAILED(XContainerClass::FindContainerId(p->pClassId, &nId)) || (p->uCapabilities & ~uMask))
                continue;
            SetMethod(nId, p->pfnMethod, StoredMode(p->uMode));
        }
    }
}

// Class tables and tables with local bindings fill their own array; any other table hands out its
// parent's. Exits after a failed check leave kBuilt clear, so the next call tries again.
QorActionMethod_t* XActionDispatchTable::GetMethods(uint32_t* pnCount)
{
    auto Result = [&](std::vector<QorActionMethod_t>& v) {
        if (pnCount)
            *pnCount = static_cast<uint32_t>(v.size());
        return v.empty() ? nullptr : v.data();
    };
    bool bClassTable = (m_uTableFlags & kClassTable) != 0;
    bool bLocal = (m_uTableFlags & kNoLocalBindings) == 0;
    if (m_uTableFlags & kBuilt)
    {
        if (bClassTable || bLocal || !m_pParent)
            return Result(m_MethodTable);
        // The parent is asked each time because it may have been rebuilt since.
        return m_pParent->GetMethods(pnCount);
    }
    uint32_t nCount = XContainerClass::GetContainerClassCount();
    if (!m_pParent && bClassTable)
    {
        m_MethodTable.assign(nCount, &DefaultActionMethod);
        // Marks the defaults as replaceable; a byte of 0 would count as a binding made here and
        // block the lists.
        m_MethodBindingTable.assign(nCount, kPropagated);
        ApplyBindingLists(m_pOwnerClass);
        m_uTableFlags |= kBuilt;
        return Result(m_MethodTable);
    }
    if (!m_pParent)
    {
        if (!QOR_CHECK(m_pOwnerAction, "pActionInstance != 0"))
            return Result(m_MethodTable);
        XActionClass* pClass = m_pOwnerAction->GetActionClass();
        XActionDispatchTable* pClsTbl = pClass ? pClass->GetClassTable() : nullptr;
        if (!QOR_CHECK(pClsTbl, "pClsTbl != 0"))
            return Result(m_MethodTable);
        // The destructor releases m_pParent, so a parent found here needs its own reference.
        pClsTbl->AddRef();
        m_pParent = pClsTbl;
    }
    uint32_t nParent = 0;
    QorActionMethod_t* pParentMethods = m_pParent->GetMethods(&nParent);
    if (bClassTable || bLocal)
    {
        m_MethodTable.assign(pParentMethods, pParentMethods + nParent);
        m_MethodBindingTable.resize(nParent);
        // Keeps the mode but resets the origin: a sticky 2 becomes 0x42 and still resists, while 0
        // or 0x80 becomes 0x40 and can be overridden.
        for (uint32_t i = 0; i < nParent; ++i)
            m_MethodBindingTable[i] = static_cast<uint8_t>((m_pParent->GetBindingByte(i) & 3) | kInherited);
        if (bClassTable)
            ApplyBindingLists(m_pOwnerClass);
        else
            for (const LocalBinding& b : m_LocalBindings)
                SetMethod(b.pClass->GetContainerId(), b.pfnMethod, static_cast<uint8_t>(b.uMode));
        m_uTableFlags |= kBuilt;
        return Result(m_MethodTable);
    }
    m_uTableFlags |= kBuilt;
    if (pnCount)
        *pnCount = nParent;
    return pParentMethods;
}

// ---------------------------------------------------------------------------
// XActionClass

XActionClass::XActionClass(const TypeRecord* pRecord, QorClass* pParent, QorCreateFunc pfnCreate)
    : QorClass(pRecord, pParent, pfnCreate, kCategoryAction, &XActionClass::Register)
{
    // The flags as they stand when the class object is built (the processor
    // is read later, when the base unit starts).
    uint32_t uFeatures = g_QorCpuFlags;
    // Bits are only ever added, so a class object constructed later can extend the mask. Both
    // features together give 3.
    State().uCapabilities |= ((uFeatures & QOR_CPU_SSE) ? 1u : 0u) | ((uFeatures & QOR_CPU_EDX31) ? 2u : 0u);
}

XActionClass::~XActionClass()
{
    for (XActionClass*& p : State().classes)
        if (p == this)
            p = nullptr;
    // Class objects go at process exit, in an order no file controls: the
    // dispatch table's own class may be gone already, so the class table is
    // only cut loose from its owner, not released.
    if (m_pClassTable)
        m_pClassTable->SetOwner(nullptr, nullptr, true);
}

uint32_t XActionClass::GetCapabilityMask()
{
    return State().uCapabilities;
}

bool XActionClass::IsActionSystemInitialised()
{
    return State().bInitialised;
}

void XActionClass::FreeDirectTable()
{
    std::vector<QorActionMethod_t>().swap(m_DispatchTable);
    std::vector<uint8_t>().swap(m_BindingState);
}

// Takes the id the class already has, else the first freed slot, else a new one at the end, so
// registering twice adds no second entry.
int32_t XActionClass::Register(QorClass* pClass)
{
    XActionClass* pThis = static_cast<XActionClass*>(pClass);
    std::vector<XActionClass*>& classes = State().classes;
    uint32_t nId = 0;
    bool bFound = false;
    for (uint32_t i = 0; i < classes.size() && !bFound; ++i)
        if (classes[i] == pThis)
            nId = i, bFound = true;
    for (uint32_t i = 0; i < classes.size() && !bFound; ++i)
        if (!classes[i])
            classes[i] = pThis, nId = i, bFound = true;
    if (!bFound)
    {
        nId = static_cast<uint32_t>(classes.size());
        classes.push_back(pThis);
    }
    pThis->SetContainerId(nId);
    QOR_CHECK(pThis->GetContainerId() == nId, "m_nID == nID");
    if (State().bInitialised)
        pThis->Initialise();
    return 0;
}

void XActionClass::InitialiseActionSystem()
{
    Helper().Connect();
    // While this is false, Register and OnClassAdded build no tables, so InitialiseAll does not
    // trigger a rebuild for each class.
    State().bInitialised = false;
    State().bInitialising = true;
    QorClassManager::InitialiseAll();
    if (!XAction::c_class.IsInitialised())
        QorClass::Initialise(&XAction::c_class);
    State().bInitialising = false;
    // Must be set before the build below: BuildDispatchTable calls CacheMethods on live actions,
    // which would start this set-up again if both flags were false.
    State().bInitialised = true;
    XActionDispatchTable::InvalidateAllDispatchTables();
    XAction::c_class.Initialise();
}

int32_t XActionClass::Initialise()
{
    if (!m_pClassTable)
    {
        QorClass* pTableClass = &XActionDispatchTable::c_class;
        if (!pTableClass->IsInitialised())
            QorClass::Initialise(pTableClass);
        IXUnknown* pUnk = pTableClass->CreateInstance();
        m_pClassTable = static_cast<XActionDispatchTable*>(static_cast<IXActionDispatchTable*>(pUnk));
        m_pClassTable->AddRef();
        m_pClassTable->SetOwner(this, nullptr, true);
        XActionClass* pParent = IsRoot() ? nullptr : static_cast<XActionClass*>(GetParent());
        // SetParent needs the parent's class table, so a parent without one is initialised first,
        // whatever the order of registration.
        if (pParent && !pParent->m_pClassTable)
            pParent->Initialise();
        m_pClassTable->SetParent(pParent ? pParent->m_pClassTable : nullptr);
    }
    BuildDispatchTable();
    // Subclasses come after BuildDispatchTable because they copy this class's direct arrays. The
    // loop walks a copy of the list, so a change to it during the recursion cannot break the
    // iteration.
    for (XActionClass* p : std::vector<XActionClass*>(State().classes))
        if (p && p != this && p->GetParent() == this)
            p->Initialise();
    uint32_t nCount = 0;
    QorActionMethod_t* pfns = m_pClassTable->GetMethods(&nCount);
    // The empty test precedes memcmp because GetMethods returns null for an empty array.
    QOR_CHECK(nCount >= m_DispatchTable.size() &&
                  (m_DispatchTable.empty() ||
                   std::memcmp(pfns, m_DispatchTable.data(), m_DispatchTable.size() * sizeof(QorActionMethod_t)) == 0),
              "QorMemcmp( pfns, pfns2, m_DispatchTable.size() * sizeof(QorActionMethod_t*)) == 0");
    return 0;
}

QorActionMethod_t XActionClass::GetMethod(uint32_t nCtrId) const
{
    if (!QOR_CHECK(nCtrId < m_DispatchTable.size(), "nCtrId < m_DispatchTable.size()"))
        return &DefaultActionMethod;
    return m_DispatchTable[nCtrId];
}

// State 0 marks a free entry, including one filled from a base class, so a later direct binding
// can replace it. The recursion passes mode 0 and enters only subclasses in state 0; one bound
// earlier keeps its method and shields the classes below it.
void XActionClass::SetMethod(uint32_t nCtrId, QorActionMethod_t pfnMethod, uint32_t uListMode)
{
    if (!QOR_CHECK(nCtrId < m_DispatchTable.size(), "nCtrId < m_DispatchTable.size()"))
        return;
    uint8_t uState = m_BindingState[nCtrId];
    if (uState == 1 || (uState == 2 && uListMode == 0))
        return;
    m_DispatchTable[nCtrId] = pfnMethod;
    m_BindingState[nCtrId] = static_cast<uint8_t>(uListMode);
    ForEachContainerSubclass(nCtrId, [&](uint32_t nSub) {
        if (m_BindingState[nSub] == 0)
            SetMethod(nSub, pfnMethod, 0);
    });
}

void XActionClass::BuildDispatchTable()
{
    uint32_t nCount = XContainerClass::GetContainerClassCount();
    XActionClass* pParent = IsRoot() ? nullptr : static_cast<XActionClass*>(GetParent());
    if (!pParent)
    {
        m_DispatchTable.assign(nCount, &DefaultActionMethod);
        m_BindingState.assign(nCount, 0);
    }
    else
    {
        m_DispatchTable = pParent->m_DispatchTable;
        m_DispatchTable.resize(nCount, &DefaultActionMethod);
        m_BindingState.assign(nCount, 0);
        // Only state 2 carries over from the parent class; other entries restart at 0 so that this
        // class's list can bind them anew.
        for (uint32_t i = 0; i < nCount && i < pParent->m_BindingState.size(); ++i)
            m_BindingState[i] = pParent->m_BindingState[i] == 2 ? 2 : 0;
    }
    uint32_t uMask = GetCapabilityMask();
    const GUID* pGuid = GetClassGuid();
    for (XStartupRecord* pRecord : QorGetStartupRecords(kStartupKindMethodBindings))
    {
        if (!pGuid || !pRecord->pClassId || std::memcmp(pRecord->pClassId, pGuid, sizeof(GUID)) != 0)
            continue;
        for (const XMethodBinding* p = static_cast<const XMethodBinding*>(pRecord->pData); p; ++p)
        {
            if (!p->pClassId)
            {
                // A proper end entry has no method. A method beside a null class id points to a
                // bad entry, and the bindings after it are not applied.
                QOR_CHECK(!p->pfnMethod, "Method binding list contains a null CLSID and will be truncated!");
                break;
            }
            uint32_t nId = 0;
            if (XFAILED(XContainerClass::FindContainerId(p->pClassId, &nId)) || (p->uCapabilities & ~uMask))
                continue;
            SetMethod(nId, p->pfnMethod, p->uMode);
        }
    }
    // Live actions of the class dispatch through the rebuilt array.
    for (XActionBase* pAction : State().actions)
        if (pAction->GetActionClass() == this)
            pAction->CacheMethods();
}

// ---------------------------------------------------------------------------
// XAction

QOR_IMPLEMENT_ACTION(XAction, XAction, &CLSID_XAction, &g_XCtrUnit)
