// The OpenGL draw action: its class, frame counters and matrix loading.
#include "xsogl/XOglDrawAction.h"

#include <GL/gl.h>

#include "platform/gl/XGlFunctions.h"
#include "xbase/XDebug.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XSOglUnit.h"

QOR_IMPLEMENT_ACTION(XOglDrawAction, XDrawAction, &CLSID_XOglDrawAction, &g_XSOglUnit)

HRESULT XOglDrawAction::Begin(XContainer*)
{
    m_uTriangleCount = 0;
    m_uDrawCount = 0;
    m_uFontPage = 0;
    m_pfnLastDraw = nullptr;
    if (m_bStreamBufferEnabled && !m_bStreamBufferInitialized)
    {
        m_StreamBuffer.resize((m_nStreamBufferSize + 15u) / 16u);
        m_bStreamBufferInitialized = true;
    }
    return S_OK;
}

HRESULT XOglDrawAction::SetStreamBufferSize(uint32_t nBytes)
{
    m_nStreamBufferSize = nBytes;
    return S_OK;
}

static uint64_t StreamRound(uint64_t nBytes)
{
    return (nBytes + 15u) & ~uint64_t{15};
}

bool XOglDrawAction::StreamFits(uint64_t nBytes) const
{
    return m_bStreamBufferInitialized && m_nStreamBufferBaseOffset + StreamRound(nBytes) < m_nStreamBufferSize;
}

void* XOglDrawAction::AllocateStream(uint32_t nBytes)
{
    QOR_ASSERT(m_bStreamBufferEnabled);
    QOR_ASSERT(m_bStreamBufferInitialized);
    if (!m_bStreamBufferInitialized)
        return nullptr;
    uint8_t* p = m_StreamBuffer.data()->aBytes + m_nStreamBufferBaseOffset;
    m_nStreamBufferBaseOffset += static_cast<uint32_t>(StreamRound(nBytes));
    QOR_ASSERT(m_nStreamBufferBaseOffset < m_nStreamBufferSize);
    return p;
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

// The switches' GL side effects and method swaps come with the debug modes;
// until then they only store the switch.
HRESULT XOglDrawAction::DrawScene(IXScene*)
{
    return S_OK;
}

void XOglDrawAction::SetShadowCompare(bool bOn)
{
    m_bShadowCompare = bOn;
}

void XOglDrawAction::SetWireframe(bool bOn)
{
    m_bWireframe = bOn;
}

void XOglDrawAction::SetCullingDisabled(bool bOn)
{
    m_bCullingDisabled = bOn;
}

void XOglDrawAction::SetDrawBounds(bool bOn)
{
    m_bDrawBounds = bOn;
}

void XOglDrawAction::SetShaderIdColours(bool bOn)
{
    m_bShaderIdColours = bOn;
}

void XOglDrawAction::SetGeometryIdColours(bool bOn)
{
    m_bGeometryIdColours = bOn;
}

void XOglDrawAction::SetScreenSize(uint32_t, uint32_t)
{
}
