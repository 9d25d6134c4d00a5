// The compile action: display lists for geometry, programs through the
// draw action.
#include "xsogl/XOglCompileAction.h"

#include <GL/gl.h>

#include "platform/gl/XGlFunctions.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Core.h"
#include "xs/XS_Draw.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Skinning.h"
#include "xs/XS_Sprites.h"
#include "xsogl/XOglApiResourceManager.h"
#include "xsogl/XSOglUnit.h"

QOR_IMPLEMENT_ACTION(XOglCompileAction, XAction, &CLSID_XOglCompileAction, &g_XSOglUnit)

namespace
{
// The cast is unchecked. It holds because the methods that use it are bound to XOglCompileAction
// alone by the method table below.
XOglCompileAction* Self(XActionBase* pAction)
{
    return static_cast<XOglCompileAction*>(pAction);
}

// Applies the draw action to one container, outside any frame of its own:
// its methods only, without its Begin and End.
HRESULT DrawWith(XOglCompileAction* pThis, XContainer* pCtr)
{
    XDrawAction* pDraw = pThis->GetDrawTraversal();
    if (!pDraw)
        return S_OK;
    // The draw action's Begin does not run here, so its method table is made ready by hand before
    // it is applied.
    pDraw->CacheMethods();
    return QorApplyAction(pDraw, pCtr);
}

// Sends the geometry back through this same action, so it arrives in GeometryMethod. With the
// switch off, or without geometry, the shape counts as done.
HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XContainer* pGeometry = static_cast<XShape*>(pCtr)->m_pGeometry.Get();
    if (!Self(pAction)->GetCompileShapeGeometry() || !pGeometry)
        return S_OK;
    return QorApplyAction(pAction, pGeometry);
}

// Records the geometry's drawing into a display list, once: the ledger
// holds the list under the geometry and the display-list kind, so a graph
// compiled again makes no second list.
HRESULT GeometryMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglCompileAction* pThis = Self(pAction);
    XGeometry* pGeometry = static_cast<XGeometry*>(pCtr);
    XOglApiResourceManager* pLedger = pThis->GetLedger();
    if (!pLedger || pLedger->FindHandle(pGeometry, kOglResourceDisplayList) != 0)
        return S_OK;
    // GenLists gives 0 when it cannot make a list, and 0 is also the ledger's answer for no
    // record, so it must not be stored.
    const GLuint uList = g_Gl.GenLists(1);
    if (!uList)
        return E_FAIL;
    // GL_COMPILE records the commands without running them, so compiling puts nothing on the
    // screen.
    g_Gl.NewList(uList, GL_COMPILE);
    DrawWith(pThis, pGeometry);
    g_Gl.EndList();
    // The geometry gets the handle for drawing and the ledger gets it for deletion; both are set
    // once the list is closed.
    pGeometry->m_uDisplayList = uList;
    pLedger->RegisterDisplayList(pGeometry, uList);
    return S_OK;
}

HRESULT ProgramMethod(XActionBase* pAction, XContainer* pCtr)
{
    return DrawWith(Self(pAction), pCtr);
}

// Sprite sets and skinned shapes have no compile step of their own and take the default method.
// The null row ends the table.
const XMethodBinding c_XOglCompileActionMethods[] = {
    {&XShape::c_clsid, &ShapeMethod, 1, 0},
    {&XGeometry::c_clsid, &GeometryMethod, 1, 0},
    {&XSpriteSet::c_clsid, &DefaultActionMethod, 1, 0},
    {&XPsProg::c_clsid, &ProgramMethod, 1, 0},
    {&XSkinShape::c_clsid, &DefaultActionMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XOglCompileAction, &CLSID_XOglCompileAction, c_XOglCompileActionMethods)

XOglCompileAction::~XOglCompileAction()
{
    // Releases the draw action and clears the traversal pointer that aliases it.
    SetDrawAction(nullptr);
    QorSetInterface<IXUnknown>(m_pGraphFilter, nullptr);
    if (m_pLedger)
        m_pLedger->Release();
}

HRESULT XOglCompileAction::Apply(XContainer* pRoot)
{
    // The check's result is not used: the walk goes on, and DrawWith copes with the missing
    // action.
    QOR_CHECK(m_pDrawAction != nullptr, "Must set draw action first");
    return QorActionImpl<IXOglCompileAction>::Apply(pRoot);
}

HRESULT XOglCompileAction::Begin(XContainer*)
{
    // Get hands out a reference each time, so the ledger is fetched once and kept until the
    // destructor gives it back.
    if (!m_pLedger)
        m_pLedger = XOglApiResourceManager::Get();
    return S_OK;
}

HRESULT XOglCompileAction::SetGraphFilter(IXUnknown* pFilter)
{
    QorSetInterface(m_pGraphFilter, pFilter);
    return S_OK;
}

HRESULT XOglCompileAction::SetCompileShapeGeometry(bool bOn)
{
    m_bCompileShapeGeometry = bOn;
    return S_OK;
}

HRESULT XOglCompileAction::SetSecondarySwitch(bool bOn)
{
    m_bSecondarySwitch = bOn;
    return S_OK;
}

HRESULT XOglCompileAction::SetDrawAction(IXAction* pDrawAction)
{
    // The casts below are unchecked, so the class is tested first. A refused action leaves the
    // former one in place.
    if (pDrawAction && !pDrawAction->GetClass()->IsKindOf(&XDrawAction::c_class))
        return E_INVALIDARG;
    QorSetInterface(m_pDrawAction, pDrawAction);
    // Holds no reference of its own: it points into m_pDrawAction's object, so the two must change
    // together.
    m_pDrawTraversal = pDrawAction ? static_cast<XDrawAction*>(static_cast<IXDrawAction*>(pDrawAction)) : nullptr;
    return S_OK;
}
