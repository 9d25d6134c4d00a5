/*
 * Keeps the process-wide table of container classes and runs saving, loading, copying and
 * comparing of containers from their field descriptors. A class object links itself into a list
 * when constructed; FinishSetup, run after its own descriptors are added, gives it an id and
 * builds its lists. Those lists then drive the XContainer methods: read steps for loading, the
 * flat list for copying and comparing, reference fields for breaking cycles. An id is the class's
 * index in the shared table, so whatever moves a class in that table must also rewrite the headers
 * of its live instances. The replace and share utilities walk the class list and each class's
 * instance chain to reach live containers.
 */
#include "xctr/XContainer.h"

#include <algorithm>

#include "xbase/IXObjectInputStream.h"
#include "xbase/IXObjectOutputStream.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/StandardWrappers.h"
#include "xbase/ValueTypeInfo.h"
#include "xbase/XDebug.h"
#include "xbase/XReferenceBreaker.h"
#include "xbase/XTextStream.h"
#include "xctr/ContainerTypeInfo.h"
#include "xctr/QorArray.h"
#include "xctr/XCtrUnit.h"
#include "xctr/XMFDescriptor.h"

namespace
{
// Container ids have 10 bits, so they must stay below 1024. AssignId will not append past this,
// and ApplyFixedIds ignores bindings at or above it.
constexpr uint32_t kMaxContainerClasses = 1024;
// Bounds the stack array in BuildFieldList; a longer inheritance chain trips the check there and
// is cut short.
constexpr uint32_t kMaxDepth = 32;

// The process-wide container state, built on first use so that static
// class objects can join it from any static initialiser.
struct ContainerState
{
    // A slot can be null, after its class was destroyed or where a fixed id lies beyond the
    // classes in use, so readers must test each entry.
    std::vector<XContainerClass*> classes; // indexed by container id
    // The tables are kept by address and scanned again on each ApplyFixedIds, so they must stay
    // alive after registration.
    std::vector<const XContainerIdBinding*> fixedTables;
    // Holds classes from construction on, including those that have no id yet.
    XContainerClass* pFirstClass = nullptr;
    sigslot::signal0<> idsChanged;
    sigslot::signal1<uint32_t> classAdded;
};

ContainerState& State()
{
    // Allocated once and never deleted, so class objects destroyed during program exit can still
    // unlink themselves from it.
    static ContainerState* s_pState = new ContainerState;
    return *s_pState;
}

// Other archive data that holds references (a graph set) answers for its
// own.
IXReferenceHolder* HolderOf(IXSerializable* pObject)
{
    // A non-null result carries the reference taken by the interface query; the caller must
    // release it.
    IXReferenceHolder* pHolder = nullptr;
    QorClass* pClass = pObject->GetClass();
    if (pClass && pClass->IsArchiveData() && XSUCCEEDED(QorQueryInterface(pObject, &pHolder)))
        return pHolder;
    return nullptr;
}

void BreakReferences(IXSerializable* pObject)
{
    QorClass* pClass = pObject->GetClass();
    // Containers are recognised by class and cast directly; other objects go through the holder
    // interface.
    if (pClass && pClass->IsKindOf(&XContainer::c_class))
        static_cast<XContainer*>(pObject)->ClearReferences();
    else if (IXReferenceHolder* pHolder = HolderOf(pObject))
    {
        pHolder->ClearReferences();
        pHolder->Release();
    }
}

void VisitReferences(IXSerializable* pObject, QorReferenceVisit pfnVisit, void* pContext)
{
    QorClass* pClass = pObject->GetClass();
    if (pClass && pClass->IsKindOf(&XContainer::c_class))
        static_cast<XContainer*>(pObject)->VisitReferences(pfnVisit, pContext);
    else if (IXReferenceHolder* pHolder = HolderOf(pObject))
    {
        pHolder->VisitReferences(pfnVisit, pContext);
        pHolder->Release();
    }
}

struct BreakerInstall
{
    // Runs during static initialisation, handing these two functions to the reference breaker as
    // hooks so that it can reach into containers.
    BreakerInstall()
    {
        QorSetReferenceBreaker(&BreakReferences);
        QorSetReferenceVisitor(&VisitReferences);
    }
} s_BreakerInstall;
} // namespace

// ---------------------------------------------------------------------------
// XContainerClass

XContainerClass::XContainerClass(const TypeRecord* pRecord, QorClass* pParent, QorCreateFunc pfnCreate,
                                 uint32_t uCategory, QorStaticInitFunc pfnSetup)
    : QorClass(pRecord, pParent, pfnCreate, uCategory, pfnSetup)
{
    // Only links the class at the head of the list, newest first. No id is taken here, because the
    // descriptors are not there until setup runs.
    ContainerState& state = State();
    m_pNextContainerClass = state.pFirstClass;
    state.pFirstClass = this;
}

XContainerClass::~XContainerClass()
{
    ContainerState& state = State();
    // Walking the links and not the nodes lets the head and a middle entry be unlinked by the same
    // assignment.
    for (XContainerClass** pp = &state.pFirstClass; *pp; pp = &(*pp)->m_pNextContainerClass)
    {
        if (*pp == this)
        {
            *pp = m_pNextContainerClass;
            break;
        }
    }
    // The slot is emptied, not erased: erasing would shift later entries and break the rule that
    // an id is an index. AssignId hands the empty slot out again.
    for (XContainerClass*& p : state.classes)
        if (p == this)
            p = nullptr;
    // Only own descriptors are owned. The flat list also points at those of parent classes, which
    // must not be deleted from here.
    for (XFieldDescriptor* pFD : m_OwnDescriptors)
        delete pFD;
    delete m_pNameIndex;
}

XFieldDescriptor* XContainerClass::GetOwnDescriptor(uint32_t i)
{
    if (!QOR_CHECK(i < m_OwnDescriptors.size(), "__n < size()"))
        return nullptr;
    return m_OwnDescriptors[i];
}

// Takes ownership of the descriptor. The flat list, read steps and reference fields do not show it
// until BuildFieldList runs.
HRESULT XContainerClass::AddDescriptor(XFieldDescriptor* pFD)
{
    m_OwnDescriptors.push_back(pFD);
    return S_OK;
}

// The signal comes last so that listeners find the class with its id and field lists in place. The
// id is read from the class at that moment, since AssignId may have renumbered it.
int32_t XContainerClass::FinishSetup(XContainerClass* pClass)
{
    AssignId(pClass);
    BuildFieldList(pClass);
    State().classAdded.Emit(pClass->GetContainerId());
    return 0;
}

uint32_t XContainerClass::AssignId(XContainerClass* pClass)
{
    std::vector<XContainerClass*>& classes = State().classes;
    // Running setup again for a class already in the table keeps its id.
    for (XContainerClass* p : classes)
        if (p == pClass)
            return pClass->GetContainerId();
    // The first empty slot is reused before the table grows: with slots {A, null, C} the new class
    // gets id 1.
    auto it = std::find(classes.begin(), classes.end(), nullptr);
    uint32_t nId;
    if (it != classes.end())
    {
        *it = pClass;
        nId = static_cast<uint32_t>(it - classes.begin());
    }
    else
    {
        nId = static_cast<uint32_t>(classes.size());
        // With a full table the class is left out and its present id is returned unchanged.
        if (!QOR_CHECK(nId < kMaxContainerClasses, "m_nID == nID"))
            return pClass->GetContainerId();
        classes.push_back(pClass);
    }
    // The slot index has to be stored first, because ApplyFixedIds updates only classes that it
    // moves.
    pClass->SetContainerId(nId);
    // A fixed table may want another id for this class, or this slot for another class, hence the
    // id is read again for the return value.
    ApplyFixedIds();
    return pClass->GetContainerId();
}

// Works out a new index for each slot, first from the fixed tables and then for the rest, and
// rebuilds the table only if something moved. Example: with A, B, C at 0, 1, 2 and C bound to 0, C
// takes 0, B keeps 1 and A, pushed out, takes the free slot 2.
void XContainerClass::ApplyFixedIds()
{
    ContainerState& state = State();
    std::vector<XContainerClass*>& classes = state.classes;
    size_t n = classes.size();
    // 0xFFFF marks a slot not placed yet; fixed ids are below 1024 and cannot be mistaken for it.
    std::vector<uint16_t> newId(n, 0xFFFF);
    std::vector<uint8_t> allocMask(n, 0);
    bool bChanged = false;
    for (size_t i = 0; i < n; ++i)
    {
        if (!classes[i] || !classes[i]->GetClassGuid())
            continue;
        bool bFound = false;
        for (const XContainerIdBinding* pTable : state.fixedTables)
        {
            // The first match wins, so a table registered earlier overrides a later one for the
            // same GUID. The null GUID pointer ends the table.
            for (const XContainerIdBinding* p = pTable; p->pClassId && !bFound; ++p)
            {
                if (*p->pClassId == *classes[i]->GetClassGuid() && p->uContainerId < kMaxContainerClasses)
                {
                    uint32_t f = p->uContainerId;
                    // A fixed id may lie past the end of the table: binding id 7 among three
                    // classes grows the mask to eight entries, and unclaimed ones become null
                    // slots.
                    if (f >= allocMask.size())
                        allocMask.resize(f + 1, 0);
                    newId[i] = static_cast<uint16_t>(f);
                    allocMask[f] = 1;
                    bChanged = bChanged || f != i;
                    bFound = true;
                }
            }
            if (bFound)
                break;
        }
    }
    // Must follow the fixed pass, so that bound ids are already marked as taken. Slots without a
    // binding, empty ones included, stay where they are if they can.
    for (size_t k = n; k-- > 0;)
    {
        if (newId[k] != 0xFFFF)
            continue;
        if (!allocMask[k])
        {
            allocMask[k] = 1;
            newId[k] = static_cast<uint16_t>(k);
        }
        else
        {
            // Its own index is taken, so the lowest free one is used; if none is free the mask
            // grows by one.
            auto it = std::find(allocMask.begin(), allocMask.end(), 0);
            if (it == allocMask.end())
            {
                allocMask.push_back(0);
                it = allocMask.end() - 1;
            }
            *it = 1;
            newId[k] = static_cast<uint16_t>(it - allocMask.begin());
            bChanged = true;
        }
    }
    // Without a move the table, the instance headers and the listeners are all left alone.
    if (!bChanged)
        return;
    std::vector<XContainerClass*> newClasses(allocMask.size(), nullptr);
    for (size_t i = 0; i < n; ++i)
    {
        if (!QOR_CHECK(newClasses[newId[i]] == nullptr, "NewClassArray[ NewId[n] ] == 0"))
            continue;
        newClasses[newId[i]] = classes[i];
    }
    // The previous order is kept aside so that the loop below can tell which classes changed
    // place.
    std::vector<XContainerClass*> oldClasses;
    oldClasses.swap(classes);
    classes = newClasses;
    for (size_t i = 0; i < classes.size(); ++i)
    {
        XContainerClass* p = classes[i];
        if (p && (i >= oldClasses.size() || oldClasses[i] != p))
        {
            p->SetContainerId(static_cast<uint32_t>(i));
            // Each live container carries the id in its own header and actions dispatch on it, so
            // a stale header would select the wrong class.
            for (Qor_IdObjectRootBase* pHeader = p->GetFirstInstance(); pHeader; pHeader = pHeader->m_pNextInstance)
                pHeader->m_uClassId = static_cast<uint16_t>(i);
        }
    }
    // Emitted only after the table, the classes and the headers agree, so listeners can look up
    // new ids straight away.
    state.idsChanged.Emit();
}

HRESULT XContainerClass::RegisterIdTable(const XContainerIdBinding* pBindings)
{
    if (!pBindings)
        return E_POINTER;
    // Applied at once, so classes that already have ids, and their live instances, can be
    // renumbered by this call.
    State().fixedTables.push_back(pBindings);
    ApplyFixedIds();
    return S_OK;
}

// Collects the chain from the class up to the root, then lists it twice in opposite orders. For D
// derived from B, the read steps run D, B with the root left out, while the flat list runs root,
// B, D.
void XContainerClass::BuildFieldList(XContainerClass* pClass)
{
    XContainerClass* aChain[kMaxDepth];
    uint32_t nCount = 0;
    for (QorClass* p = pClass; p;)
    {
        if (!QOR_CHECK(nCount < kMaxDepth, "nCount < kMaxDepth"))
            break;
        aChain[nCount++] = static_cast<XContainerClass*>(p);
        // The root is added before the stop, so its own descriptors reach the flat list although
        // the read steps skip them.
        if (p->IsRoot())
            break;
        p = p->GetParent();
    }
    pClass->m_FieldList.clear();
    pClass->m_ReadSteps.clear();
    for (uint32_t i = 0; i < nCount && !aChain[i]->IsRoot(); ++i)
        for (XFieldDescriptor* pFD : aChain[i]->m_OwnDescriptors)
            if (!(pFD->GetFlags() & kFieldTransient))
            {
                // The lookup starts at the most-derived class, so if a field index is declared
                // more than once, the most-derived declaration decides the version class.
                XContainerClass* pDeclaring = FindDeclaringClass(pClass, pFD->GetIndex());
                QOR_ASSERT(pDeclaring != 0);
                pClass->m_ReadSteps.push_back({pFD, pDeclaring ? pDeclaring : pClass});
            }
    pClass->m_ReferenceFields.clear();
    // Root first means a parent's fields keep the same flat positions in each derived class, which
    // code using positions relies on.
    while (nCount-- > 0)
        for (XFieldDescriptor* pFD : aChain[nCount]->m_OwnDescriptors)
        {
            pClass->m_FieldList.push_back(pFD);
            if (pFD->HoldsReferences())
                pClass->m_ReferenceFields.push_back(pFD);
        }
    // The index maps names to positions in the old list, so it is dropped here and FindFieldByName
    // builds it again when next asked.
    delete pClass->m_pNameIndex;
    pClass->m_pNameIndex = nullptr;
}

// An id inside the range can still give null, when its slot is empty.
XContainerClass* XContainerClass::FromId(uint32_t nCtrId)
{
    std::vector<XContainerClass*>& classes = State().classes;
    if (!QOR_CHECK(nCtrId < classes.size(), "nCtrId < c_ContainerClassArray.size()"))
        return nullptr;
    return classes[nCtrId];
}

uint32_t XContainerClass::GetContainerClassCount()
{
    return static_cast<uint32_t>(State().classes.size());
}

// Compares GUIDs by value, skipping empty slots and classes without one. On failure *pnId is
// untouched; a null pnId turns the call into a test for existence.
HRESULT XContainerClass::FindContainerId(const GUID* pClassId, uint32_t* pnId)
{
    std::vector<XContainerClass*>& classes = State().classes;
    for (size_t i = 0; i < classes.size(); ++i)
    {
        if (classes[i] && classes[i]->GetClassGuid() && pClassId && *classes[i]->GetClassGuid() == *pClassId)
        {
            if (pnId)
                *pnId = static_cast<uint32_t>(i);
            return S_OK;
        }
    }
    return E_FAIL;
}

XContainerClass* XContainerClass::FindDeclaringClass(XContainerClass* pClass, uint32_t nFieldIndex)
{
    for (QorClass* p = pClass; p && !p->IsRoot(); p = p->GetParent())
        for (XFieldDescriptor* pFD : static_cast<XContainerClass*>(p)->m_OwnDescriptors)
            if (pFD->GetIndex() == nFieldIndex)
                return static_cast<XContainerClass*>(p);
    return nullptr;
}

XFieldDescriptor* XContainerClass::FindFieldByName(XContainerClass* pClass, const char* pszName)
{
    if (!pClass || !pszName)
        return nullptr;
    // Built on the first lookup, from the flat list, so classes never searched by name cost
    // nothing.
    if (!pClass->m_pNameIndex)
    {
        pClass->m_pNameIndex = new XNameIndexMap;
        for (size_t i = 0; i < pClass->m_FieldList.size(); ++i)
            pClass->m_pNameIndex->Insert(XString(pClass->m_FieldList[i]->GetName()), static_cast<uint16_t>(i));
    }
    uint16_t uPosition = 0;
    if (XFAILED(pClass->m_pNameIndex->Find(pszName, &uPosition)) || uPosition >= pClass->m_FieldList.size())
        return nullptr;
    return pClass->m_FieldList[uPosition];
}

void XContainerClass::ReleaseAllClasses()
{
    ContainerState& state = State();
    // Follows the class list and not the id table, so classes that hold no id are emptied too. The
    // class objects themselves stay linked.
    for (XContainerClass* p = state.pFirstClass; p; p = p->m_pNextContainerClass)
    {
        for (XFieldDescriptor* pFD : p->m_OwnDescriptors)
            delete pFD;
        // Clearing the list after the deletes keeps the class destructor from deleting the same
        // descriptors again.
        p->m_OwnDescriptors.clear();
        p->m_FieldList.clear();
        p->m_ReadSteps.clear();
        p->m_ReferenceFields.clear();
        delete p->m_pNameIndex;
        p->m_pNameIndex = nullptr;
    }
    state.classes.clear();
    state.idsChanged.DisconnectAll();
    state.classAdded.DisconnectAll();
}

sigslot::signal0<>& XContainerClass::IdsChanged()
{
    return State().idsChanged;
}

sigslot::signal1<uint32_t>& XContainerClass::ClassAdded()
{
    return State().classAdded;
}

// ---------------------------------------------------------------------------
// XContainer

namespace
{
int32_t RootContainerSetup(QorClass* pClass)
{
    return XContainerClass::FinishSetup(static_cast<XContainerClass*>(pClass));
}

// Calls fn(descriptor) for each own field, most-derived class first, the
// root not visited: the order of the stream.
template <class F>
void ForEachStreamField(XContainer* pCtr, F fn)
{
    // Transient and obsolete fields are passed on as well, so fn must filter them; returning false
    // ends the whole walk.
    for (QorClass* p = pCtr->GetClass(); p && !p->IsRoot(); p = p->GetParent())
        for (XFieldDescriptor* pFD : static_cast<XContainerClass*>(p)->GetOwnDescriptors())
            if (!fn(pFD))
                return;
}
} // namespace

// The root names itself as its parent, so a walk up the chain has to stop on IsRoot and not wait
// for a null parent.
QOR_IMPLEMENT_CONTAINER(XContainer, XContainer, &CLSID_XContainer, &g_XCtrUnit, 0, &RootContainerSetup)

HRESULT XContainer::Write(IXObjectOutputStream* pStream)
{
    // Writing goes on after a failure; only the first failing result is remembered.
    HRESULT hrFirst = S_OK;
    auto Note = [&hrFirst](HRESULT hr) {
        if (XFAILED(hr) && XSUCCEEDED(hrFirst))
            hrFirst = hr;
    };
    Note(pStream->WriteChunk("CTNR", 4, "Tag"));
    uint8_t uFlags = GetInternalFlags();
    Note(pStream->WriteUint8(uFlags, "InternalFlags", uFlags == 0));
    Note(pStream->WriteUint8(0, "UserFlags", true));
    Note(pStream->WriteUint8(0, "DxFieldCount", true));
    ForEachStreamField(this, [&](XFieldDescriptor* pFD) {
        // Obsolete fields are no longer written, but they stay in the read steps so that older
        // data holding them can still be read past.
        if (!(pFD->GetFlags() & (kFieldTransient | kFieldObsolete)))
            Note(pFD->Write(pStream, this));
        return true;
    });
    return hrFirst;
}

HRESULT XContainer::Read(IXObjectInputStream* pStream)
{
    if (XFAILED(pStream->ReadChunk("CTNR", 4, "Tag")))
        return E_FAIL;
    // Starts from the current flags, so the variable holds a sensible value before the stream
    // fills it.
    uint8_t uFlags = static_cast<uint8_t>(m_uFlags >> 24);
    HRESULT hr = pStream->ReadUint8(&uFlags, "InternalFlags");
    if (XFAILED(hr))
        return hr;
    // The mask 0x0D protects the changed bit: with 0x02 set in the container and 0x05 stored, the
    // top byte becomes 0x07.
    SetInternalFlags(uFlags);
    // Neither value is used for loading, but both bytes must be consumed or the fields after them
    // would be read from the wrong place.
    uint8_t uUser = 0, uDxCount = 0;
    hr = pStream->ReadUint8(&uUser, "UserFlags");
    if (XSUCCEEDED(hr))
        hr = pStream->ReadUint8(&uDxCount, "DxFieldCount");
    if (XFAILED(hr))
        return hr;
    // Data-exchange values are never stored with a container.
    QOR_ASSERT(uDxCount == 0);
    const std::vector<XContainerClass::ReadStep>& steps = GetContainerClass()->GetReadSteps();
    if (steps.empty())
    {
        // A class whose field list was never built: walk its classes.
        ForEachStreamField(this, [&](XFieldDescriptor* pFD) {
            hr = XFieldDescriptor::ReadField(this, pFD, pStream);
            return XSUCCEEDED(hr);
        });
        return XFAILED(hr) ? hr : S_OK;
    }
    // Fields of one class come together, so the archive is asked for each
    // class's version once per container.
    XContainerClass* pVersionClass = nullptr;
    uint8_t uVersion = 0;
    for (const XContainerClass::ReadStep& step : steps)
    {
        // The pointer starts null, so the first step fetches a version. For steps of D, D, B the
        // stream is asked twice, not three times.
        if (step.pVersionClass != pVersionClass)
        {
            pVersionClass = step.pVersionClass;
            uVersion = pStream->GetClassVersion(pVersionClass);
        }
        hr = XFieldDescriptor::ReadFieldAtVersion(this, step.pFD, pStream, uVersion);
        // Stops at once, unlike Write; fields read before the failure keep their new values.
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

XContainer* XContainer::NewCopy()
{
    const GUID* pGuid = GetClass()->GetClassGuid();
    IXUnknown* pUnk = pGuid ? QorGetRezur()->CreateInstance(*pGuid) : nullptr;
    XContainer* pCopy = QorDetail::FromPrimary<XContainer>(pUnk);
    if (!pCopy)
        return nullptr;
    // This reference becomes the caller's; if the copy fails, the Release below gives it up.
    pCopy->AddRef();
    // The registry is asked by GUID, so the class of the result is compared before any field is
    // copied.
    if (pCopy->GetClass() != GetClass() || XFAILED(pCopy->CopyFrom(this)))
    {
        pCopy->Release();
        return nullptr;
    }
    return pCopy;
}

HRESULT XContainer::CopyFrom(XContainer* pSrc)
{
    // Requires exactly the same class, not a derived one, since one descriptor is used for both
    // source and destination.
    if (!QOR_CHECK(pSrc && pSrc->GetContainerClass() == GetContainerClass(),
                   "pSrc->GetContainerClass() == GetContainerClass()"))
        return E_INVALIDARG;
    const std::vector<XFieldDescriptor*>& fields = GetContainerClass()->GetFieldList();
    // Runs from the most-derived fields back to the root's; testing before the decrement lets the
    // unsigned index stop at zero.
    for (size_t i = fields.size(); i-- > 0;)
        if (!(fields[i]->GetFlags() & kFieldObsolete))
            fields[i]->Copy(this, pSrc, fields[i]);
    // Only the saved bits are taken over; this container's changed bit is not affected.
    SetInternalFlags(pSrc->GetInternalFlags());
    return S_OK;
}

HRESULT XContainer::CopyField(uint32_t nFlatPosition, XContainer* pSrc)
{
    // The position counts from the root's fields down, as in the flat list. Internal flags are not
    // copied.
    const std::vector<XFieldDescriptor*>& fields = GetContainerClass()->GetFieldList();
    if (!pSrc || pSrc->GetContainerClass() != GetContainerClass() || nFlatPosition >= fields.size())
        return E_INVALIDARG;
    return fields[nFlatPosition]->Copy(this, pSrc, fields[nFlatPosition]);
}

HRESULT XContainer::CopyFieldAcross(XContainer* pSrc)
{
    constexpr uint32_t kDest = 11, kSource = 12;
    if (!pSrc)
        return E_POINTER;
    const std::vector<XFieldDescriptor*>& dest = GetContainerClass()->GetFieldList();
    const std::vector<XFieldDescriptor*>& source = pSrc->GetContainerClass()->GetFieldList();
    // The sizes are tested first because the later terms index the lists: the destination needs at
    // least 12 fields and the source 13. Type and single or multi-value form must both match for
    // one descriptor to read the other's field.
    if (dest.size() <= kDest || source.size() <= kSource || dest[kDest]->GetType() != source[kSource]->GetType() ||
        dest[kDest]->IsMField() != source[kSource]->IsMField())
        return E_INVALIDARG;
    return dest[kDest]->Copy(this, pSrc, source[kSource]);
}

bool XContainer::FieldsEqual(XContainer* pOther)
{
    if (!pOther || pOther->GetContainerClass() != GetContainerClass())
        return false;
    // Transient and obsolete fields count too, unlike in Write.
    for (XFieldDescriptor* pFD : GetContainerClass()->GetFieldList())
        if (!pFD->Equals(this, pOther))
            return false;
    // The getter masks the flags, so containers that differ only in the changed bit are equal.
    return GetInternalFlags() == pOther->GetInternalFlags();
}

void XContainer::ClearReferences()
{
    // Uses the list made by BuildFieldList, so classes without reference fields do no work here.
    for (XFieldDescriptor* pFD : GetContainerClass()->GetReferenceFields())
        pFD->ClearReferences(this);
}

void XContainer::VisitReferences(QorReferenceVisit pfnVisit, void* pContext)
{
    for (XFieldDescriptor* pFD : GetContainerClass()->GetReferenceFields())
        pFD->VisitReferences(this, pfnVisit, pContext);
}

uint32_t XContainer::ReplaceReferences(XContainer* const* ppOld, uint32_t nCount, XContainer* pNew)
{
    uint32_t nReplaced = 0;
    // Fields hold IXSerializable pointers, so each old container is converted to that interface
    // before comparing. Null never matches, so empty fields are not filled with pNew.
    auto IsOld = [&](IXUnknown* p) {
        for (uint32_t i = 0; i < nCount; ++i)
            if (p && p == static_cast<IXSerializable*>(ppOld[i]))
                return true;
        return false;
    };
    // Goes through the class list, then each class's live instances, then the flat field list, so
    // inherited fields are covered.
    for (XContainerClass* pClass = State().pFirstClass; pClass; pClass = pClass->GetNextContainerClass())
    {
        if (pClass->GetCategory() != QorClass::kCategoryContainer)
            continue;
        for (Qor_IdObjectRootBase* pHeader = pClass->GetFirstInstance(); pHeader; pHeader = pHeader->m_pNextInstance)
        {
            XContainer* pCtr = static_cast<XContainer*>(pHeader);
            for (XFieldDescriptor* pFD : pClass->GetFieldList())
            {
                uint32_t uCode = pFD->GetType()->GetTypeCode();
                if (uCode != XBase::kTypeContainer)
                    continue;
                if (!pFD->IsMField())
                {
                    IXUnknown* p = nullptr;
                    static_cast<XSFDescriptor*>(pFD)->GetValue(pCtr, &p);
                    if (IsOld(p))
                    {
                        IXUnknown* pValue = pNew ? static_cast<IXSerializable*>(pNew) : nullptr;
                        static_cast<XSFDescriptor*>(pFD)->SetValue(pCtr, &pValue);
                        ++nReplaced;
                    }
                    continue;
                }
                XMFDescriptor* pMFD = static_cast<XMFDescriptor*>(pFD);
                uint32_t n = 0;
                const uint8_t* pElements = pMFD->GetElements(pCtr, &n);
                // Looks through the read-only pointer first, so write access is requested only for
                // fields that hold a match.
                bool bAny = false;
                for (uint32_t i = 0; i < n && !bAny; ++i)
                    bAny = IsOld(reinterpret_cast<IXUnknown* const*>(pElements)[i]);
                if (!bAny)
                    continue;
                IXUnknown** pp = reinterpret_cast<IXUnknown**>(pMFD->GetElementsForWrite(pCtr, n, 0, nullptr));
                for (uint32_t i = 0; pp && i < n; ++i)
                {
                    if (IsOld(pp[i]))
                    {
                        IXUnknown* pValue = pNew ? static_cast<IXSerializable*>(pNew) : nullptr;
                        // The elements are changed in place, so counts are kept by hand. Adding
                        // before releasing keeps the object alive if the old and new pointers are
                        // the same.
                        if (pValue)
                            pValue->AddRef();
                        pp[i]->Release();
                        pp[i] = pValue;
                        // Counts replaced slots, not containers: two matches in one array add 2.
                        ++nReplaced;
                    }
                }
            }
        }
    }
    return nReplaced;
}

uint32_t XContainer::ReplaceArrays(QorArray* const* ppOld, QorArray* const* ppNew, uint32_t nCount)
{
    uint32_t nReplaced = 0;
    for (XContainerClass* pClass = State().pFirstClass; pClass; pClass = pClass->GetNextContainerClass())
    {
        if (pClass->GetCategory() != QorClass::kCategoryContainer)
            continue;
        for (Qor_IdObjectRootBase* pHeader = pClass->GetFirstInstance(); pHeader; pHeader = pHeader->m_pNextInstance)
            for (XFieldDescriptor* pFD : pClass->GetFieldList())
            {
                if (!pFD->IsMField())
                    continue;
                QorArray** ppMember = static_cast<XMFDescriptor*>(pFD)->GetMember(static_cast<XContainer*>(pHeader));
                // Stops at the first match, so pairs are not chained: with A to B and B to A given
                // together, a member holding A ends up with B. Pairs with a null new array are
                // skipped.
                for (uint32_t j = 0; j < nCount; ++j)
                {
                    if (*ppMember == ppOld[j] && ppNew[j])
                    {
                        *ppMember = ppNew[j];
                        ++nReplaced;
                        break;
                    }
                }
            }
    }
    return nReplaced;
}

uint32_t XContainer::ShareEqualArrays()
{
    uint32_t nShared = 0;
    for (XContainerClass* pClass = State().pFirstClass; pClass; pClass = pClass->GetNextContainerClass())
    {
        if (pClass->GetCategory() != QorClass::kCategoryContainer)
            continue;
        // Starting the inner loop after pA visits each pair of instances once: four containers of
        // a class give six pairs.
        for (Qor_IdObjectRootBase* pA = pClass->GetFirstInstance(); pA; pA = pA->m_pNextInstance)
            for (Qor_IdObjectRootBase* pB = pA->m_pNextInstance; pB; pB = pB->m_pNextInstance)
                for (XFieldDescriptor* pFD : pClass->GetFieldList())
                {
                    if (!pFD->IsMField())
                        continue;
                    XMFDescriptor* pMFD = static_cast<XMFDescriptor*>(pFD);
                    XContainer* a = static_cast<XContainer*>(pA);
                    XContainer* b = static_cast<XContainer*>(pB);
                    // The pointer test comes first, so members already on the same array are
                    // neither compared nor counted.
                    if (*pMFD->GetMember(a) != *pMFD->GetMember(b) && pMFD->Equals(a, b))
                    {
                        pMFD->Copy(b, a, pMFD);
                        ++nShared;
                    }
                }
    }
    return nShared;
}

// ---------------------------------------------------------------------------
// Container references as a primitive type

namespace XCtr
{
ContainerTypeInfo ContainerTypeInfo::c_instance;

const TypeRecord* ContainerTypeInfo::GetRecord()
{
    // A value of this type is a single pointer, hence the size of void*.
    static const TypeRecord s_Record = {"Container", XBase::MakeDescriptor(XBase::kKindPrimitive, XBase::kTypeContainer),
                                        sizeof(void*), nullptr, &g_XCtrUnit, 0, 0, nullptr, nullptr};
    return &s_Record;
}

HRESULT ContainerTypeInfo::WriteValues(IXObjectOutputStream* pStream, const void* pValues, const char* pszName,
                                       uint32_t nCount, const void*)
{
    IXSerializable* const* pp = static_cast<IXSerializable* const*>(pValues);
    for (uint32_t i = 0; i < nCount; ++i)
    {
        // Objects are saved one by one under the same name, and the first failure ends the loop
        // with later elements unwritten.
        HRESULT hr = pStream->SaveObject(pp[i], pszName);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT ContainerTypeInfo::ReadValues(IXObjectInputStream* pStream, void* pValues, const char* pszName,
                                      uint32_t nCount, const void*)
{
    IXSerializable** pp = static_cast<IXSerializable**>(pValues);
    HRESULT hr = pStream->ReadObjectArray(pp, nCount, pszName);
    if (XFAILED(hr) || !pp)
        return hr;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        // The archive may hold an object that is not a container, while other code casts these
        // values to XContainer. Such an element is released and nulled, and the loop goes on to
        // check the rest: {container, other, null} becomes {container, null, null} with E_FAIL.
        QorClass* pClass = pp[i] ? pp[i]->GetClass() : nullptr;
        if (pp[i] && !(pClass && pClass->IsKindOf(&XContainer::c_class)))
        {
            pp[i]->Release();
            pp[i] = nullptr;
            hr = E_FAIL;
        }
    }
    return hr;
}

HRESULT ContainerTypeInfo::Format(XString*, const void*, uint32_t, const void*)
{
    return S_OK;
}

void ContainerTypeInfo::WriteText(XTextStream* pStream, const void* pValue, const void*)
{
    // Sends the stored pointer itself to the text stream, not the contents of the container.
    if (pStream && pValue)
        *pStream << *static_cast<void* const*>(pValue);
}
} // namespace XCtr
