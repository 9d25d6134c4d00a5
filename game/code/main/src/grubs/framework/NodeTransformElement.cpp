// The transform-chain search: one engine traversal with a handler for
// groups and one for transforms.
#include "grubs/framework/NodeTransformElement.h"

#include <cstring>

#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xctr/XAction.h"
#include "xmath/XMatrix.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Core.h"
#include "xs/XS_Main.h"

namespace
{
// The traversal's stop code once the node is found.
constexpr HRESULT kFound = static_cast<HRESULT>(0x90000005u);

// Carries the search between Find and the two handlers, which receive just the action and the
// container. Find keeps it on its stack and publishes it through s_pCurrent. The pointers in work
// are borrowed; references are taken in TakeChain alone.
struct SearchState
{
    NodeTransformElement* pElement;
    const char* pszName; // null: the first transform group below one transform
    // Starts at 1 and falls by one for each transform entered, so 0 means the walk stands below
    // exactly one.
    int32_t nDepth;
    std::vector<XMatrix*> work;
};

// The search running on this (the main) thread.
SearchState* s_pCurrent = nullptr;

void TakeChain(NodeTransformElement* pElement, const std::vector<XMatrix*>& chain)
{
    // The new references come before the releases, so a transform that is in both chains cannot
    // drop to zero in between.
    for (XMatrix* p : chain)
        p->AddRef();
    for (XMatrix* p : pElement->m_Chain)
        p->Release();
    pElement->m_Chain = chain;
}

// An empty group answers S_OK, which ends this walk without a find.
HRESULT HandOnFirstChild(XActionBase* pAction, XGroup* pGroup)
{
    XContainer* pChild = pGroup->GetChildCount() ? pGroup->GetChild(0) : nullptr;
    return pChild ? QorApplyAction(pAction, pChild) : S_OK;
}

HRESULT GroupHandler(XActionBase* pAction, XContainer* pCtr)
{
    SearchState* s = s_pCurrent;
    if (!QOR_CHECK(s != nullptr, "s_pCurrent"))
        return S_OK;
    XGroup* pGroup = static_cast<XGroup*>(pCtr);
    XMatrix* pTransform = QorDynamicCast<XMatrix>(pGroup->m_pCore.Get());
    // Without a name, the first transform group is met at depth 1 and passed; TransformHandler
    // lowers the depth to 0, and the next transform group below it matches.
    if (pTransform && (s->pszName ? std::strcmp(pGroup->m_strName, s->pszName) == 0 : s->nDepth == 0))
    {
        // This push needs no pop: TakeChain copies the list at once and kFound ends the search.
        s->work.push_back(pTransform);
        TakeChain(s->pElement, s->work);
        return kFound;
    }
    if (pTransform)
    {
        // TransformHandler asks the action for its current group to find the child to go on to, so
        // the group is set before its transform is applied.
        pAction->SetParentContainer(pGroup);
        return QorApplyAction(pAction, pTransform);
    }
    return HandOnFirstChild(pAction, pGroup);
}

HRESULT TransformHandler(XActionBase* pAction, XContainer* pCtr)
{
    SearchState* s = s_pCurrent;
    if (!QOR_CHECK(s != nullptr, "s_pCurrent"))
        return S_OK;
    XGroup* pGroup = QorDynamicCast<XGroup>(QorCurrentGroup(pAction));
    s->work.push_back(static_cast<XMatrix*>(pCtr));
    --s->nDepth;
    const HRESULT hr = pGroup ? HandOnFirstChild(pAction, pGroup) : S_OK;
    // Popped on kFound as well; the element already has its own copy of the chain by then.
    s->work.pop_back();
    // The depth goes back up with the pop, so siblings met later are
    // counted at their own depth.
    ++s->nDepth;
    return hr;
}
} // namespace

HRESULT NodeTransformElement::Find(const char* pszName, NodeTransformElement* pElement, XContainer* pRoot)
{
    if (!pElement || !pRoot)
        return E_FAIL;
    IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_XAction);
    IXAction* pAction = nullptr;
    if (!pUnk || XFAILED(QorQueryInterface(pUnk, &pAction)) || !pAction)
        return E_FAIL;
    pAction->GetDispatchTable()->AddMethod(&XGroup::c_class, &GroupHandler, 1);
    pAction->GetDispatchTable()->AddMethod(&XMatrix::c_class, &TransformHandler, 1);
    SearchState state{pElement, pszName, 1, {}};
    // The outer search, if one is running, is put back after Apply, so a nested Find does not
    // leave s_pCurrent pointing at a dead stack frame.
    SearchState* pPrevious = s_pCurrent;
    s_pCurrent = &state;
    const HRESULT hr = pAction->Apply(pRoot);
    s_pCurrent = pPrevious;
    pAction->Release();
    // S_OK from the traversal means that it ran out of nodes, so only the stop code counts as
    // success. The chain is replaced just before that code is returned, hence a failed search
    // changes nothing.
    if (hr != kFound)
        return E_FAIL;
    pElement->m_strName = pszName ? pszName : "";
    pElement->m_uNameHash = QorStringHash(pElement->m_strName);
    return S_OK;
}

void NodeTransformElement::Concatenate(const NodeTransformElement* pElement, XMatrix43f* pOut)
{
    XMatrix43f product = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    if (pElement)
        for (const XMatrix* pTransform : pElement->m_Chain)
        {
            XMatrix43f next;
            // For a chain of A then B the product goes from identity to A, then to B times A. The
            // separate result keeps product intact while it is being read.
            XMatrix43f::Multiply(next, pTransform->m_Matrix, product);
            product = next;
        }
    *pOut = product;
}

XMatrix* NodeTransformElement::GetLast(const NodeTransformElement* pElement)
{
    return pElement && !pElement->m_Chain.empty() ? pElement->m_Chain.back() : nullptr;
}

bool NodeTransformElement::IsNamed(const NodeTransformElement* pElement, const char* pszName)
{
    // Only hashes are compared, so different names with equal hashes both match. Null counts as
    // the empty string, whose hash is 5381; a cleared element keeps 0 and so does not match it.
    return pElement && QorStringHash(pszName ? pszName : "") == pElement->m_uNameHash;
}

void NodeTransformElement::Clear(NodeTransformElement* pElement)
{
    if (!pElement)
        return;
    for (XMatrix* p : pElement->m_Chain)
        p->Release();
    pElement->m_Chain.clear();
    pElement->m_strName = "";
    pElement->m_uNameHash = 0;
}
