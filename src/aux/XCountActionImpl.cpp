// The count action's methods.
#include "aux/XCountAction.h"

#include "aux/XSAuxUnit.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"

// Counts by giving the action its own method for each class of interest: the method raises a
// counter in the action and then, where there is something below, passes the walk on. Begin zeroes
// the four counters, so the totals read after a walk belong to that walk alone. A group adds one
// interior node and its core one more when the walk reaches it, so a group whose core holds two
// leaf nodes counts as four.
QOR_IMPLEMENT_ACTION(XCountAction, XAction, &CLSID_XCountAction, &g_XSAuxUnit)

XCountAction* XCountAction::Create()
{
    return QorCreateHeld<XCountAction>();
}

HRESULT XCountAction::Begin(XContainer*)
{
    m_nInteriorNodes = 0;
    m_nCores = 0;
    m_nLeafNodes = 0;
    m_nTriangles = 0;
    return S_OK;
}

namespace
{
XCountAction* Count(XActionBase* pAction)
{
    return static_cast<XCountAction*>(pAction);
}

HRESULT InteriorNodeMethod(XActionBase* pAction, XContainer* pCtr)
{
    ++Count(pAction)->m_nInteriorNodes;
    return QorDispatchChildren(static_cast<XInteriorNode*>(pCtr), pAction);
}

HRESULT GroupMethod(XActionBase* pAction, XContainer* pCtr)
{
    ++Count(pAction)->m_nInteriorNodes;
    return QorGroupMethod(pAction, pCtr);
}

HRESULT CoreMethod(XActionBase* pAction, XContainer* pCtr)
{
    ++Count(pAction)->m_nCores;
    return QorCoreMethod(pAction, pCtr);
}

HRESULT LeafNodeMethod(XActionBase* pAction, XContainer*)
{
    ++Count(pAction)->m_nLeafNodes;
    return S_OK;
}

// Shapes are not nodes here: only what they draw is counted.
HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XShape* pShape = static_cast<XShape*>(pCtr);
    // The shader's result is dropped, so a failure there does not stop the count; the geometry's
    // result is returned.
    if (XContainer* pShader = pShape->m_pShader.Get())
        QorApplyAction(pAction, pShader);
    if (XContainer* pGeometry = pShape->m_pGeometry.Get())
        return QorApplyAction(pAction, pGeometry);
    return S_OK;
}

HRESULT TriangleListMethod(XActionBase* pAction, XContainer* pCtr)
{
    // In a list each primitive is a triangle, so the count is added as it stands, for indexed and
    // plain sets alike.
    Count(pAction)->m_nTriangles += static_cast<XGeoSet*>(pCtr)->m_uPrimitiveCount;
    return S_OK;
}

// A strip of L vertices draws L - 2 triangles; shorter strips draw none.
void AddStrips(XActionBase* pAction, const QorMFMember& lengths)
{
    const uint16_t* pLengths = lengths.Elements<uint16_t>();
    // Lengths of 5, 2 and 3 add 3 + 0 + 1 = 4. The test also guards the unsigned subtraction: a
    // length of 1 would otherwise add 4294967295.
    for (uint32_t i = 0; i < lengths.GetCount(); ++i)
        if (pLengths[i] >= 3)
            Count(pAction)->m_nTriangles += pLengths[i] - 2u;
}

HRESULT TriangleStripMethod(XActionBase* pAction, XContainer* pCtr)
{
    AddStrips(pAction, static_cast<XTriangleStripSet*>(pCtr)->m_StripLength);
    return S_OK;
}

HRESULT IndexedTriangleStripMethod(XActionBase* pAction, XContainer* pCtr)
{
    AddStrips(pAction, static_cast<XIndexedTriangleStripSet*>(pCtr)->m_StripLength);
    return S_OK;
}

// The null row ends the table. A new kind of geometry needs a row here to have its triangles
// counted.
const XMethodBinding c_XCountActionMethods[] = {
    {&XNode::c_clsid, &LeafNodeMethod, 1, 0},
    {&XInteriorNode::c_clsid, &InteriorNodeMethod, 1, 0},
    {&XGroup::c_clsid, &GroupMethod, 1, 0},
    {&XCore::c_clsid, &CoreMethod, 1, 0},
    {&XShape::c_clsid, &ShapeMethod, 1, 0},
    {&XTriangleSet::c_clsid, &TriangleListMethod, 1, 0},
    {&XIndexedTriangleSet::c_clsid, &TriangleListMethod, 1, 0},
    {&XTriangleStripSet::c_clsid, &TriangleStripMethod, 1, 0},
    {&XIndexedTriangleStripSet::c_clsid, &IndexedTriangleStripMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XCountAction, &CLSID_XCountAction, c_XCountActionMethods)
