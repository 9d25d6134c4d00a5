// The OpenGL draw action: its class, frame counters and matrix loading.
#include "xsogl/XOglDrawAction.h"

#include <GL/gl.h>

#include "platform/gl/XGlFunctions.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XSOglUnit.h"

QOR_IMPLEMENT_ACTION(XOglDrawAction, XDrawAction, &CLSID_XOglDrawAction, &g_XSOglUnit)

HRESULT XOglDrawAction::Begin(XContainer*)
{
    m_uTriangleCount = 0;
    m_uDrawCount = 0;
    m_uFontPage = 0;
    m_pfnLastDraw = nullptr;
    return S_OK;
}

HRESULT XOglDrawAction::End(XContainer*)
{
    m_uLastDrawCount = m_uDrawCount;
    return S_OK;
}

HRESULT XOglDrawAction::ApplyMatrices()
{
    g_Gl.LoadMatrixf(reinterpret_cast<const float*>(&GetModelViewMatrix()));
    return S_OK;
}

void XOglDrawAction::SetSkinPalette(const XMatrix4f* pBones, uint32_t nBones)
{
    m_SkinBones.assign(pBones, pBones + (pBones ? nBones : 0));
}

XOglContext* XOglDrawAction::GetOglContext()
{
    IXRenderContext* pContext = GetRenderContext();
    IXOglRenderContext* pOgl = nullptr;
    if (!pContext || XFAILED(pContext->QueryInterface(IID_IXOglRenderContext, reinterpret_cast<void**>(&pOgl))) ||
        !pOgl)
        return nullptr;
    pOgl->Release(); // the action holds its context
    return static_cast<XOglContext*>(pOgl);
}
