// The compare-graphs action: the lock-step field walk and the disabled-test
// shortcut.
#include "xs/XS_CompareGraphs.h"

#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XContainer.h"
#include "xctr/XFieldDescriptor.h"
#include "xs/XSUnit.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_References.h"

QOR_IMPLEMENT_ACTION(XCompareGraphsAction, XAction, &CLSID_XCompareGraphsAction, &g_XSUnit)

XCompareGraphsAction* XCompareGraphsAction::Create()
{
    return QorCreateHeld<XCompareGraphsAction>();
}

HRESULT XCompareGraphsAction::Begin(XContainer* pRoot)
{
    m_ReferenceStack.clear();
    m_VisitStack.clear();
    if (!QOR_CHECK(m_pReference.Get() != nullptr, "m_pReference"))
        return E_POINTER;
    m_ReferenceStack.push_back(m_pReference.Get());
    m_VisitStack.push_back(pRoot);
    return S_OK;
}

HRESULT XCompareGraphsAction::SetReferenceGraph(XContainer* pRoot)
{
    m_pReference = pRoot;
    return S_OK;
}

HRESULT XCompareGraphsAction::SetCompareMode(int32_t nMode)
{
    m_nMode = nMode;
    return S_OK;
}

namespace
{
constexpr HRESULT kDifferent = 1;

// Compares two referenced objects by content: the pair is pushed, the
// action visits the applied graph's object and the pair is popped.
HRESULT CompareReferenced(XCompareGraphsAction* p, XContainer* pObject, XContainer* pReference)
{
    p->m_VisitStack.push_back(pObject);
    p->m_ReferenceStack.push_back(pReference);
    HRESULT hr = QorApplyAction(p, pObject);
    p->m_VisitStack.pop_back();
    p->m_ReferenceStack.pop_back();
    return hr;
}
} // namespace

HRESULT XCompareGraphsAction::CompareWithReference(XContainer* pObject)
{
    XContainer* pReference = m_ReferenceStack.empty() ? nullptr : m_ReferenceStack.back();
    if (!pReference || pObject->GetClass() != pReference->GetClass())
        return kDifferent;
    for (XFieldDescriptor* pField : pObject->GetContainerClass()->GetFieldList())
    {
        // What archives leave out (run-time handles, retired fields) never
        // makes two objects different.
        if (pField->GetFlags() & (kFieldTransient | kFieldObsolete))
            continue;
        if (!QorIsContainerReferenceField(pField))
        {
            if (!pField->Equals(pObject, pReference))
                return kDifferent;
            continue;
        }
        const uint32_t nCount = QorReferenceCount(pObject, pField);
        if (nCount != QorReferenceCount(pReference, pField))
            return kDifferent;
        for (uint32_t i = 0; i < nCount; ++i)
        {
            XContainer* pA = QorGetReference(pObject, pField, i);
            XContainer* pB = QorGetReference(pReference, pField, i);
            if (!pA || !pB)
            {
                if (pA != pB)
                    return kDifferent;
                continue;
            }
            // Deep mode compares a single value's content even when both
            // point to the same object; list elements that are the same
            // object are equal as they are.
            const bool bSame = pA == pB;
            if (m_nMode != kCompareDeep)
            {
                if (!bSame)
                    return kDifferent;
                continue;
            }
            if (bSame && pField->IsMField())
                continue;
            HRESULT hr = CompareReferenced(this, pA, pB);
            if (hr != S_OK)
                return hr;
        }
    }
    return S_OK;
}

namespace
{
HRESULT CompareVisit(XActionBase* pAction, XContainer* pObject)
{
    return static_cast<XCompareGraphsAction*>(pAction)->CompareWithReference(pObject);
}

// A disabled test equals another disabled test of its class whatever its
// other settings; alpha tests only when both may be shared.
template <class Test, bool bOnlyShareable>
HRESULT DisabledTestVisit(XActionBase* pAction, XContainer* pObject)
{
    XCompareGraphsAction* p = static_cast<XCompareGraphsAction*>(pAction);
    XContainer* pReference = p->m_ReferenceStack.empty() ? nullptr : p->m_ReferenceStack.back();
    if (pReference && pReference->GetClass() == pObject->GetClass() && !static_cast<Test*>(pObject)->m_bEnable &&
        !static_cast<Test*>(pReference)->m_bEnable)
    {
        constexpr uint8_t kShareable = 0x01;
        if (!bOnlyShareable ||
            ((pObject->GetInternalFlags() & kShareable) && (pReference->GetInternalFlags() & kShareable)))
            return S_OK;
    }
    return p->CompareWithReference(pObject);
}

const XMethodBinding c_XCompareGraphsActionMethods[] = {
    {&CLSID_XContainer, &CompareVisit, 1, 0},
    {&XAlphaTest::c_clsid, &DisabledTestVisit<XAlphaTest, true>, 1, 0},
    {&XDepthTest::c_clsid, &DisabledTestVisit<XDepthTest, false>, 1, 0},
    {&XStencilTest::c_clsid, &DisabledTestVisit<XStencilTest, false>, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XCompareGraphsAction, &CLSID_XCompareGraphsAction, c_XCompareGraphsActionMethods)
