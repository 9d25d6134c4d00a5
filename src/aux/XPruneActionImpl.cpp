// The prune action: the keep verdicts and the removal of the children that
// lost theirs.
#include "aux/XPruneAction.h"

#include <vector>

#include "aux/XSAuxUnit.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Core.h"

QOR_IMPLEMENT_ACTION(XPruneAction, XAction, &CLSID_XPruneAction, &g_XSAuxUnit)

namespace
{
// Bit 3 of a container's internal flags protects it from pruning.
constexpr uint8_t kKeepFlag = 0x08;

bool HasKeepFlag(XContainer* pCtr)
{
    return (pCtr->GetInternalFlags() & kKeepFlag) != 0;
}
} // namespace

XPruneAction* XPruneAction::Create()
{
    return QorCreateHeld<XPruneAction>();
}

HRESULT XPruneAction::Apply(XContainer* pRoot)
{
    // The end-of-search code some walks stop with counts as done; a pruning
    // that ran through is a success.
    constexpr HRESULT kStopped = MakeResult(0x90000005u);
    HRESULT hr = QorActionImpl<IXPruneAction>::Apply(pRoot);
    return hr < 0 && hr != kStopped ? hr : S_OK;
}

HRESULT XPruneAction::Begin(XContainer*)
{
    m_uKeep = 0;
    m_pCurrentGroup = nullptr;
    return S_OK;
}

HRESULT XPruneAction::AttachObject(IXUnknown* pObject)
{
    m_pAttached = pObject;
    return S_OK;
}

HRESULT XPruneAction::SetKeep(int32_t nKeep)
{
    m_uKeep = static_cast<uint8_t>(nKeep);
    return S_OK;
}

namespace
{
XPruneAction* Prune(XActionBase* pAction)
{
    return static_cast<XPruneAction*>(pAction);
}

// Visits each child, then removes those whose verdict was not to keep them;
// the node is kept when children remain or it carries the keep flag.
HRESULT PruneChildren(XPruneAction* p, XInteriorNode* pNode)
{
    std::vector<uint32_t> removed;
    for (uint32_t i = 0; i < pNode->GetChildCount(); ++i)
    {
        XNode* pChild = pNode->GetChild(i);
        if (!pChild)
            continue;
        p->m_uKeep = 0;
        HRESULT hr = QorApplyAction(p, pChild);
        if (hr < 0)
            return hr;
        if (!p->m_uKeep)
            removed.push_back(i);
    }
    for (uint32_t n = 0; n < removed.size(); ++n)
        QorMFRemoveRefs(pNode, &XInteriorNode::m_Children, removed[n] - n, 1);
    p->m_uKeep = pNode->GetChildCount() > 0 || HasKeepFlag(pNode);
    return S_OK;
}

HRESULT InteriorNodeMethod(XActionBase* pAction, XContainer* pCtr)
{
    return PruneChildren(Prune(pAction), static_cast<XInteriorNode*>(pCtr));
}

HRESULT ContainerMethod(XActionBase* pAction, XContainer*)
{
    Prune(pAction)->m_uKeep = 1;
    return S_OK;
}

HRESULT GroupMethod(XActionBase* pAction, XContainer* pCtr)
{
    XGroup* pGroup = static_cast<XGroup*>(pCtr);
    XContainer* pCore = pGroup->m_pCore.Get();
    if (!pCore)
        return PruneChildren(Prune(pAction), pGroup);
    Prune(pAction)->m_pCurrentGroup = pGroup;
    return QorApplyAction(pAction, pCore);
}

HRESULT CoreMethod(XActionBase* pAction, XContainer* pCtr)
{
    XPruneAction* p = Prune(pAction);
    XInteriorNode* pGroup = QorDynamicCast<XInteriorNode>(p->m_pCurrentGroup);
    if (!pGroup)
    {
        p->m_uKeep = 1;
        return S_OK;
    }
    HRESULT hr = PruneChildren(p, pGroup);
    if (hr < 0)
        return hr;
    if (HasKeepFlag(pCtr))
        p->m_uKeep = 1;
    return S_OK;
}

HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    Prune(pAction)->m_uKeep = static_cast<XShape*>(pCtr)->m_pGeometry.Get() != nullptr;
    return S_OK;
}

const XMethodBinding c_XPruneActionMethods[] = {
    {&CLSID_XContainer, &ContainerMethod, 1, 0},
    {&XInteriorNode::c_clsid, &InteriorNodeMethod, 1, 0},
    {&XGroup::c_clsid, &GroupMethod, 1, 0},
    {&XCore::c_clsid, &CoreMethod, 1, 0},
    {&XShape::c_clsid, &ShapeMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XPruneAction, &CLSID_XPruneAction, c_XPruneActionMethods)
