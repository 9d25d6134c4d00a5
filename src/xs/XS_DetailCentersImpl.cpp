// The update-detail-centres action's methods.
#include "xs/XS_DetailCenters.h"

#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xs/XSUnit.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Bound.h"
#include "xs/XS_Core.h"
#include "xs/XS_Main.h"

// Recomputes detail switch centres in one traversal of the graph. Begin refreshes the bounds,
// because the shape method reads them, and resets the transform. On the way down matrix nodes
// extend the shared transform, and shapes leave their root-space centre in m_LastCenter; a switch
// reads both once its own traversal has returned.
QOR_IMPLEMENT_ACTION(XUpdateDetailCentersAction, XAction, &CLSID_XUpdateDetailCentersAction, &g_XSUnit)

XUpdateDetailCentersAction* XUpdateDetailCentersAction::Create()
{
    return QorCreateHeld<XUpdateDetailCentersAction>();
}

HRESULT XUpdateDetailCentersAction::Begin(XContainer* pRoot)
{
    if (XBoundAction* pBound = XBoundAction::Create())
    {
        pBound->Apply(pRoot);
        pBound->Release();
    }
    m_Transform = c_IdentityMatrix43f;
    return S_OK;
}

namespace
{
XUpdateDetailCentersAction* Centers(XActionBase* pAction)
{
    return static_cast<XUpdateDetailCentersAction*>(pAction);
}

// The core method runs first, so that the shapes below have set m_LastCenter before it is read.
// With the switch under a translation of (10, 0, 0) and a shape centred at (2, 0, 0), the last
// centre is (12, 0, 0) and the switch gets (2, 0, 0).
HRESULT DetailSwitchMethod(XActionBase* pAction, XContainer* pCtr)
{
    QorCoreMethod(pAction, pCtr);
    XUpdateDetailCentersAction* p = Centers(pAction);
    XDetailSwitch* pSwitch = static_cast<XDetailSwitch*>(pCtr);
    pSwitch->m_Center = {p->m_LastCenter.x - p->m_Transform.m41, p->m_LastCenter.y - p->m_Transform.m42,
                         p->m_LastCenter.z - p->m_Transform.m43};
    pSwitch->SetChanged();
    return S_OK;
}

HRESULT MatrixMethod(XActionBase* pAction, XContainer* pCtr)
{
    XUpdateDetailCentersAction* p = Centers(pAction);
    // Kept as a copy: it is an input to the product written over m_Transform, and restoring it
    // afterwards keeps this matrix from reaching the node's siblings.
    const XMatrix43f previous = p->m_Transform;
    XMatrix43f::Multiply(p->m_Transform, static_cast<XMatrix*>(pCtr)->m_Matrix, previous);
    QorCoreMethod(pAction, pCtr);
    p->m_Transform = previous;
    return S_OK;
}

HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XUpdateDetailCentersAction* p = Centers(pAction);
    const XBoundSphere& bounds = static_cast<XShape*>(pCtr)->m_Bounds;
    p->m_Transform.TransformPoint({bounds.x, bounds.y, bounds.z}, p->m_LastCenter);
    return S_OK;
}

const XMethodBinding c_XUpdateDetailCentersActionMethods[] = {
    {&XDetailSwitch::c_clsid, &DetailSwitchMethod, 1, 0},
    {&XMatrix::c_clsid, &MatrixMethod, 1, 0},
    {&XShape::c_clsid, &ShapeMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XUpdateDetailCentersAction, &CLSID_XUpdateDetailCentersAction,
                   c_XUpdateDetailCentersActionMethods)
