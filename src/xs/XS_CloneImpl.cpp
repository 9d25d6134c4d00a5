// The clone actions: copy-or-reuse through the clone map, the walk over an
// object's container references, and the two visits.
#include "xs/XS_Clone.h"

#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XContainer.h"
#include "xctr/XFieldDescriptor.h"
#include "xctr/XMFDescriptor.h"
#include "xs/XSUnit.h"
#include "xs/XS_References.h"
#include "xs/XS_Core.h"

// Clones object graphs in two ways around a clone map that pairs a source object with its copy,
// which keeps shared objects shared and lets cycles end. CloneVisit copies an object first and
// then redirects the references inside the copy, with Shares deciding what is left as it is.
// ConservativeVisit walks the source and copies only on request or when something below was
// replaced. Both hand their outcome to the enclosing visit through m_pResult, so it is reset
// before a nested QorApplyAction and set again after the walk.
QOR_IMPLEMENT_ACTION(XCloneAction, XAction, &CLSID_XCloneAction, &g_XSUnit)
QOR_IMPLEMENT_ACTION(XConservativeCloneAction, XAction, &CLSID_XConservativeCloneAction, &g_XSUnit)

// ---------------------------------------------------------------------------
// Container references of a container

XContainer* QorCreateContainer(QorClass* pClass)
{
    IXUnknown* pNew = pClass ? pClass->CreateInstance() : nullptr;
    return pNew ? QorDynamicCast<XContainer>(static_cast<IXSerializable*>(pNew)) : nullptr;
}

XContainer* QorAsContainer(IXUnknown* pObject)
{
    if (!pObject)
        return nullptr;
    IXSerializable* pSerializable = nullptr;
    if (XFAILED(QorQueryInterface(pObject, &pSerializable)) || !pSerializable)
        return nullptr;
    // The holder of the field keeps the object alive.
    pSerializable->Release();
    QorClass* pClass = pSerializable->GetClass();
    // The downcast is unchecked, so the class test has to come first; an object of another kind
    // yields null.
    return pClass && pClass->IsKindOf(&XContainer::c_class) ? static_cast<XContainer*>(pSerializable) : nullptr;
}

bool QorIsContainerReferenceField(XFieldDescriptor* pField)
{
    // Transient container fields do count as references here; the compare action filters those out
    // itself before it asks.
    return pField->GetType()->GetTypeCode() == XBase::kTypeContainer && !(pField->GetFlags() & kFieldObsolete);
}

// Null stands for an index out of range, an empty slot and a value that is no container alike. A
// single field answers only to index 0.
XContainer* QorGetReference(XContainer* pCtr, XFieldDescriptor* pField, uint32_t nIndex)
{
    IXUnknown* pValue = nullptr;
    if (pField->IsMField())
    {
        uint32_t nCount = 0;
        const uint8_t* pElements = static_cast<XMFDescriptor*>(pField)->GetElements(pCtr, &nCount);
        if (!pElements || nIndex >= nCount)
            return nullptr;
        pValue = reinterpret_cast<IXUnknown* const*>(pElements)[nIndex];
    }
    else if (nIndex == 0)
    {
        static_cast<XSFDescriptor*>(pField)->GetValue(pCtr, &pValue);
    }
    return QorAsContainer(pValue);
}

uint32_t QorReferenceCount(XContainer* pCtr, XFieldDescriptor* pField)
{
    // A single field counts as one slot even when it holds null, so a loop over the count must
    // still test what QorGetReference returns.
    if (!pField->IsMField())
        return 1;
    uint32_t nCount = 0;
    static_cast<XMFDescriptor*>(pField)->GetElements(pCtr, &nCount);
    return nCount;
}

HRESULT QorSetReference(XContainer* pCtr, XFieldDescriptor* pField, uint32_t nIndex, XContainer* pObject)
{
    if (pField->IsMField())
        return QorMFSetRef(pCtr, pField->GetOffset(), pObject, nIndex);
    return static_cast<XSFDescriptor*>(pField)->SetValue(pCtr, &pObject);
}

// ---------------------------------------------------------------------------
// Clone map and the shared state

HRESULT XCloneMap::Insert(XContainer* pSource, XContainer* pCopy)
{
    // A source keeps its first copy: a second insert for it fails and takes no reference. The map
    // owns a reference on the copy, but none on the source used as key.
    if (!m_Map.emplace(pSource, pCopy).second)
        return E_FAIL;
    pCopy->AddRef();
    return S_OK;
}

void XCloneMap::Clear()
{
    // Emptied first: releasing a copy may release objects that look here.
    std::map<XContainer*, XContainer*> map;
    map.swap(m_Map);
    for (auto& item : map)
        item.second->Release();
}

template <class Interface>
void XCloneActionState<Interface>::SetResult(XContainer* pObject)
{
    // The new object is referenced before the old one is released, so setting the current result
    // again cannot destroy it in between.
    if (pObject)
        pObject->AddRef();
    XContainer* pOld = m_pResult;
    m_pResult = pObject;
    if (pOld)
        pOld->Release();
}

template <class Interface>
HRESULT XCloneActionState<Interface>::CopyOrReuse(XContainer* pObject, XContainer** ppCopy)
{
    // The return value tells the cases apart: 1 for a copy that was already in the map, S_OK for a
    // fresh one whose references still need work.
    if (XContainer* pMapped = m_Map.Find(pObject))
    {
        SetResult(pMapped);
        *ppCopy = pMapped;
        return 1;
    }
    XContainer* pCopy = QorCreateContainer(pObject->GetClass());
    if (!pCopy)
        return E_FAIL;
    // Held while it is filled: a copy starts without references.
    pCopy->AddRef();
    HRESULT hr = pCopy->CopyFrom(pObject);
    if (XSUCCEEDED(hr))
        hr = m_Map.Insert(pObject, pCopy);
    if (XSUCCEEDED(hr))
        SetResult(pCopy);
    // On success the map's reference keeps the copy alive, so *ppCopy is borrowed and the caller
    // must not release it. On failure this gives up the reference taken above.
    pCopy->Release();
    if (XFAILED(hr))
        return hr;
    *ppCopy = pCopy;
    return S_OK;
}

// The member templates are defined in this source file, so both instantiations are spelled out for
// users elsewhere to link against.
template class XCloneActionState<IXCloneAction>;
template class XCloneActionState<IXConservativeCloneAction>;

// ---------------------------------------------------------------------------
// XCloneAction

XCloneAction* XCloneAction::Create()
{
    return QorCreateHeld<XCloneAction>();
}

HRESULT XCloneAction::Begin(XContainer*)
{
    m_bRoot = true;
    return S_OK;
}

HRESULT XCloneAction::AddSharedClass(QorClass* pClass)
{
    if (!QOR_CHECK(pClass != nullptr, "pClass"))
        return E_POINTER;
    m_SharedClasses.push_back(pClass);
    return S_OK;
}

HRESULT XCloneAction::SetCloneCallback(XCloneCallback pfnCallback, uintptr_t uUserData)
{
    m_pfnCallback = pfnCallback;
    m_uUserData = uUserData;
    return S_OK;
}

HRESULT XCloneAction::ClearSharedClasses()
{
    m_SharedClasses.clear();
    return S_OK;
}

bool XCloneAction::Shares(XContainer* pObject)
{
    // Read and cleared in one go, so only the first object asked about after Begin counts as the
    // root.
    const bool bRoot = m_bRoot;
    m_bRoot = false;
    // Shallow: the root alone is copied; list and callback are not asked.
    if (m_nMode == kCloneShallow)
        return !bRoot;
    QorClass* pClass = pObject->GetClass();
    bool bShare = false;
    // The root gets no exemption here: a hierarchy clone applied to a shape shares it, and the
    // result is the shape itself unless the callback objects.
    if (m_nMode == kCloneHierarchy)
        bShare = !pClass->IsKindOf(&XInteriorNode::c_class) && !pClass->IsKindOf(&XCore::c_class);
    // Matching is by kind, so a listed class covers its derived classes too. The list can add
    // sharing but never take it away.
    for (QorClass* pShared : m_SharedClasses)
        if (pClass->IsKindOf(pShared))
        {
            bShare = true;
            break;
        }
    // The callback has the last word. It receives the decision so far as "would copy": for a
    // shared object it gets false, and returning nonzero has it copied after all.
    if (m_pfnCallback)
        bShare = m_pfnCallback(pObject, !bShare, m_uUserData) == 0;
    return bShare;
}

namespace
{
HRESULT CloneVisit(XActionBase* pBase, XContainer* pObject)
{
    XCloneAction* p = static_cast<XCloneAction*>(pBase);
    if (p->Shares(pObject))
    {
        XContainer* pMapped = p->m_Map.Find(pObject);
        p->SetResult(pMapped ? pMapped : pObject);
        return S_OK;
    }
    XContainer* pCopy = nullptr;
    HRESULT hr = p->CopyOrReuse(pObject, &pCopy);
    // A reused copy (1) stops here as well, since its references are handled by the visit that
    // created it.
    if (hr != S_OK)
        return hr;
    // The copy still references what the source does: each reference is
    // redirected to the copy made for it.
    QorForEachReference(pCopy, [p, pCopy](XFieldDescriptor* pField, uint32_t nIndex, XContainer* pRef) {
        // The copy entered the map before this walk, so a cycle ends here: with A -> B -> A, the
        // visit of B finds A's copy and points B's copy at it.
        if (XContainer* pMapped = p->m_Map.Find(pRef))
        {
            QorSetReference(pCopy, pField, nIndex, pMapped);
            return S_OK;
        }
        if (p->m_nMode == kCloneShallow)
            return S_OK;
        p->SetResult(nullptr);
        QorApplyAction(p, pRef);
        // A visit that failed leaves no result: the reference stays.
        if (p->m_pResult && p->m_pResult != pRef)
            QorSetReference(pCopy, pField, nIndex, p->m_pResult);
        return S_OK;
    });
    // Nested visits have overwritten the result, so this object's own copy is put back for the
    // caller.
    p->SetResult(pCopy);
    return S_OK;
}

const XMethodBinding c_XCloneActionMethods[] = {{&CLSID_XContainer, &CloneVisit, 1, 0}, {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XCloneAction, &CLSID_XCloneAction, c_XCloneActionMethods)

// ---------------------------------------------------------------------------
// XConservativeCloneAction

XConservativeCloneAction* XConservativeCloneAction::Create()
{
    return QorCreateHeld<XConservativeCloneAction>();
}

HRESULT XConservativeCloneAction::Begin(XContainer*)
{
    m_uSubtree = kConservativeNoCopy;
    m_Walking.clear();
    m_BackReferences.clear();
    return S_OK;
}

HRESULT XConservativeCloneAction::End(XContainer* pRoot)
{
    m_Walking.clear();
    m_BackReferences.clear();
    return XCloneActionState<IXConservativeCloneAction>::End(pRoot);
}

HRESULT XConservativeCloneAction::SetCloneCallback(XConservativeCloneCallback pfnCallback, uintptr_t uUserData)
{
    m_pfnCallback = pfnCallback;
    m_uUserData = uUserData;
    return S_OK;
}

namespace
{
// Points the references met while the object was being walked at its copy.
void RedirectBackReferences(XConservativeCloneAction* p, XContainer* pObject, XContainer* pCopy)
{
    std::vector<XConservativeCloneAction::BackReference>& refs = p->m_BackReferences;
    // Entries for other targets are compacted to the front; nKept never passes i, so none is
    // overwritten before it is read.
    size_t nKept = 0;
    for (size_t i = 0; i < refs.size(); ++i)
    {
        const XConservativeCloneAction::BackReference& ref = refs[i];
        if (ref.pTarget != pObject)
        {
            refs[nKept++] = ref;
            continue;
        }
        if (!pCopy)
            continue;
        // A holder that was not copied has no entry in the map, and its reference stays on the
        // original.
        if (XContainer* pHolderCopy = p->m_Map.Find(ref.pHolder))
            QorSetReference(pHolderCopy, ref.pField, ref.nIndex, pCopy);
    }
    refs.resize(nKept);
}

HRESULT ConservativeVisit(XActionBase* pBase, XContainer* pObject)
{
    XConservativeCloneAction* p = static_cast<XConservativeCloneAction*>(pBase);
    if (XContainer* pMapped = p->m_Map.Find(pObject))
    {
        p->SetResult(pMapped);
        return S_OK;
    }
    // Kept on the stack and restored below, so a subtree request reaches the descendants but not
    // the siblings visited later.
    const uint32_t uSubtree = p->m_uSubtree;
    const uint32_t uRequest = (p->m_pfnCallback ? p->m_pfnCallback(pObject, p->m_uUserData) : 0) | uSubtree;
    XContainer* pCopy = nullptr;
    bool bChanged = false;
    HRESULT hr = S_OK;
    if (uRequest == kConservativeCopy || uRequest == kConservativeCopySubtree)
    {
        p->m_uSubtree = uRequest == kConservativeCopySubtree ? kConservativeCopySubtree : uSubtree;
        hr = p->CopyOrReuse(pObject, &pCopy);
        bChanged = true;
    }
    if (hr >= 0)
    {
        p->m_Walking.insert(pObject);
        // The source is walked, not the copy, because a copy may not exist yet. Example: A -> B ->
        // A with a copy requested for B alone. B's reference to A is recorded as a back reference,
        // B's copy makes A change, A is copied, and RedirectBackReferences then points B's copy at
        // A's.
        hr = QorForEachReference(pObject, [&](XFieldDescriptor* pField, uint32_t nIndex, XContainer* pRef) {
            XContainer* pReplacement = pRef;
            if (XContainer* pMapped = p->m_Map.Find(pRef))
            {
                pReplacement = pMapped;
                bChanged = true;
            }
            else if (p->m_Walking.count(pRef))
            {
                // A cycle back to an object whose fate is not known yet.
                p->m_BackReferences.push_back({pObject, pField, nIndex, pRef});
            }
            else
            {
                p->SetResult(nullptr);
                QorApplyAction(p, pRef);
                if (p->m_pResult && p->m_pResult != pRef)
                {
                    pReplacement = p->m_pResult;
                    bChanged = true;
                }
            }
            // The copy is put off until the first change. CopyFrom brings over the references
            // already passed, so if the second of three changes, the first needs no further work.
            if (bChanged && !pCopy)
            {
                HRESULT hrCopy = p->CopyOrReuse(pObject, &pCopy);
                if (hrCopy < 0)
                    return hrCopy;
            }
            // A differing replacement implies bChanged, so pCopy is set by now.
            if (pReplacement != pRef)
                QorSetReference(pCopy, pField, nIndex, pReplacement);
            return S_OK;
        });
        p->m_Walking.erase(pObject);
    }
    p->m_uSubtree = uSubtree;
    if (hr < 0)
        return hr;
    RedirectBackReferences(p, pObject, bChanged ? pCopy : nullptr);
    // An unchanged object returns itself; the enclosing visit then sees its own reference again
    // and does not count it as a change.
    p->SetResult(bChanged ? pCopy : pObject);
    return S_OK;
}

const XMethodBinding c_XConservativeCloneActionMethods[] = {{&CLSID_XContainer, &ConservativeVisit, 1, 0},
                                                            {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XConservativeCloneAction, &CLSID_XConservativeCloneAction, c_XConservativeCloneActionMethods)
