// The OpenGL draw action: its class, the frame cycle, the scene's lights,
// matrix loading, the switches with GL side effects, and the methods of
// skinned shapes, groups and screen copies.
#include "xsogl/XOglDrawAction.h"

#include <GL/gl.h>

#include "platform/gl/XGlFunctions.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xctr/XContainer.h"
#include "xs/RenderStateManager.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Scene.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Skinning.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XSOglUnit.h"
#include "xsogl/XglApiState.h"

QOR_IMPLEMENT_ACTION(XOglDrawAction, XDrawAction, &CLSID_XOglDrawAction, &g_XSOglUnit)

namespace
{
XOglDrawAction* Self(XActionBase* pAction)
{
    return static_cast<XOglDrawAction*>(pAction);
}

XStateManager* States(XOglDrawAction* pThis)
{
    return static_cast<XStateManager*>(pThis->GetStateManager());
}

// The screen the screen copy reads from and restores, shared by every
// action (the render manager sets it when the display changes).
uint32_t s_uScreenWidth = 0;
uint32_t s_uScreenHeight = 0;
// The texture screen copies go into, made on first use and kept.
GLuint s_uScreenCopyTexture = 0;
} // namespace

XOglDrawAction::XOglDrawAction()
{
    if (XStateManager* pStates = QorGetStateManager())
    {
        pStates->SetAction(this, this);
        SetStateManager(pStates);
    }
}

XOglDrawAction::~XOglDrawAction()
{
    XStateManager* pStates = States(this);
    if (pStates && pStates->GetAction() == this)
        pStates->SetAction(nullptr, nullptr);
    SetPsShape(nullptr);
    SetBoundSlShader(nullptr);
    for (auto& row : m_apReplacementMaps)
        for (XContainer*& p : row)
            if (p)
            {
                p->Release();
                p = nullptr;
            }
}

HRESULT XOglDrawAction::Apply(XContainer* pRoot)
{
    const HRESULT hr = QorActionImpl<IXDrawAction>::Apply(pRoot);
    if (m_bDrawBounds)
        DrawBoundSpheres();
    m_BoundSpheres.clear();
    return hr;
}

HRESULT XOglDrawAction::Begin(XContainer*)
{
    XStateManager* pStates = States(this);
    const uint32_t nUnits = g_pApiState ? g_pApiState->m_uImageUnitCount : 1;
    if (pStates)
        pStates->ResizeStageStates(nUnits);
    m_uTriangleCount = 0;
    m_uDebugTriangleCount = 0;
    m_uFontPage = 0;
    m_pfnLastDraw = nullptr;
    m_uOglFlags &= static_cast<uint8_t>(~kFlagLightsAllowed);
    m_BoundSpheres.clear();
    m_uKeyBase = 0;
    m_uDrawCount = 0;
    EndRun();
    if (m_bStreamBufferEnabled && !m_bStreamBufferInitialized)
    {
        m_StreamBuffer.resize((m_nStreamBufferSize + 15u) / 16u);
        m_bStreamBufferInitialized = true;
    }
    if (pStates)
    {
        XTextureStage* pDefault = XStateManagerSingleton::Get()->GetDefaultStage();
        for (uint32_t n = 0; n < nUnits; ++n)
            pStates->SetStageState(pDefault, n);
    }
    for (KeyNode& node : m_Keys)
        node.bUsed = false;
    // Culling may have been switched behind the manager (the culling switch,
    // shadow compare); the frame's first cull attribute goes to GL.
    if (pStates)
        pStates->Invalidate(&XCullFace::c_class);
    return S_OK;
}

HRESULT XOglDrawAction::End(XContainer*)
{
    // Keys not drawn this frame are dropped; their slots are not handed back,
    // so the colours of the keys that stay do not change.
    m_Keys.remove_if([](const KeyNode& node) { return !node.bUsed; });
    EndRun();
    m_uLastDrawCount = m_uDrawCount;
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
    // The offset runs across the blocks: counted from the buffer's bytes as
    // a whole, not from the first block's sixteen.
    uint8_t* p = reinterpret_cast<uint8_t*>(m_StreamBuffer.data()) + m_nStreamBufferBaseOffset;
    m_nStreamBufferBaseOffset += static_cast<uint32_t>(StreamRound(nBytes));
    QOR_ASSERT(m_nStreamBufferBaseOffset < m_nStreamBufferSize);
    return p;
}

void XOglDrawAction::SetSkinPalette(const XMatrix4f* pBones, uint32_t nBones)
{
    m_SkinBones.assign(pBones, pBones + (pBones ? nBones : 0));
    m_uBoneCount = static_cast<uint32_t>(m_SkinBones.size());
    m_pSkinPalette = m_SkinBones.empty() ? nullptr : m_SkinBones.data();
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

HRESULT XOglDrawAction::DrawScene(IXScene* pScene)
{
    if (!QOR_CHECK(pScene != nullptr, "pScene != 0"))
        return E_POINTER;
    CacheMethods();
    // Every light and its world matrix first: the scene recomputes a matrix
    // on request, and drawing a light must not see another one's.
    struct SceneLight
    {
        XContainer* pNode;
        XMatrix4f World;
    };
    static std::vector<SceneLight> s_Lights; // main thread only, reused
    s_Lights.clear();
    const uint32_t nLights = pScene->GetLightCount();
    for (uint32_t i = 0; i < nLights; ++i)
    {
        XContainer* pNode = nullptr;
        uintptr_t uGraph = 0;
        const XMatrix43f* pWorld = nullptr;
        if (XFAILED(pScene->GetLight(i, &pNode, &uGraph)) || !pNode ||
            XFAILED(pScene->GetLightMatrix(pNode, uGraph, &pWorld)) || !pWorld)
            continue;
        SceneLight light{pNode, {}};
        XMatrix4f::FromMatrix43f(light.World, *pWorld);
        s_Lights.push_back(light);
    }

    const XMatrix4f savedView = GetViewMatrix();
    const XMatrix4f savedWorld = GetWorldMatrix();
    SetViewMatrix(c_IdentityMatrix4f);
    // Scene lights are global: none of them is held back for a light scope.
    m_uOglFlags &= static_cast<uint8_t>(~kFlagInLightScope);
    BeginSceneLights();
    for (const SceneLight& light : s_Lights)
    {
        SetWorldMatrix(light.World);
        QorApplyAction(this, light.pNode);
    }
    s_Lights.clear();

    g_Gl.PolygonOffset(0.0f, 0.0f);
    g_Gl.Disable(GL_POLYGON_OFFSET_FILL);
    // Whatever the frame before left in GL is forgotten: every kind's
    // default goes to GL again.
    if (XStateManager* pStates = States(this))
    {
        pStates->ForgetApiStates();
        pStates->RestoreDefaults();
    }
    EndSceneLights();
    SetWorldMatrix(savedWorld);
    SetViewMatrix(savedView);
    return S_OK;
}

void XOglDrawAction::SetShadowCompare(bool bOn)
{
    m_bShadowCompare = bOn;
    if (!bOn)
        return;
    // The shadow pass's depth surface is the canvas bound for the pass.
    XOglContext* pContext = GetOglContext();
    XRenderCanvas* pCanvas = pContext ? pContext->GetCanvas() : nullptr;
    auto* pDepth = pCanvas ? QorCast<XTextureMap>(pCanvas->m_pDepthBuffer.Get()) : nullptr;
    if (!QOR_CHECK(pDepth != nullptr, "A shadow pass needs a canvas with a depth surface"))
        return;
    pDepth->m_eMinFilter = kFilterModeLinear;
    pDepth->m_eMagFilter = kFilterModeLinear;
    g_Gl.BindTexture(GL_TEXTURE_2D, pDepth->m_uApiHandle);
    g_Gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    g_Gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g_Gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g_Gl.BindTexture(GL_TEXTURE_2D, 0);
}

// Both switches act on GL at once, every time, and make the state manager
// forget its attribute of the kind they override, so the next attribute of
// that kind is applied (and reads the switch) again.
void XOglDrawAction::SetWireframe(bool bOn)
{
    m_bWireframe = bOn;
    g_Gl.PolygonMode(GL_FRONT_AND_BACK, bOn ? GL_LINE : GL_FILL);
    if (XStateManager* pStates = States(this))
        pStates->Invalidate(&XFillMode::c_class);
}

void XOglDrawAction::SetCullingDisabled(bool bOn)
{
    m_bCullingDisabled = bOn;
    if (bOn)
        g_Gl.Disable(GL_CULL_FACE);
    else
        g_Gl.Enable(GL_CULL_FACE);
    if (XStateManager* pStates = States(this))
        pStates->Invalidate(&XCullFace::c_class);
}

void XOglDrawAction::SetScreenSize(uint32_t uWidth, uint32_t uHeight)
{
    s_uScreenWidth = uWidth;
    s_uScreenHeight = uHeight;
}

namespace
{
// The shape's bones become the skin palette for its geometry; the shape's
// own bounds stand for the skin, so draw bounds is off meanwhile.
HRESULT SkinShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    auto* pShape = static_cast<XSkinShape*>(pCtr);
    static std::vector<XMatrix4f> s_Bones; // main thread only, reused
    const uint32_t nBones = pShape->m_Bones.GetCount();
    s_Bones.resize(nBones);
    IXSerializable* const* ppBones = pShape->m_Bones.Elements<IXSerializable*>();
    for (uint32_t i = 0; i < nBones; ++i)
    {
        auto* pBone = QorCast<XBone>(static_cast<XContainer*>(ppBones[i]));
        s_Bones[i] = pBone ? pBone->m_Transform : c_IdentityMatrix4f;
    }
    pThis->SetSkinPalette(s_Bones.data(), nBones);
    const bool bDrawBounds = pThis->m_bDrawBounds;
    pThis->m_bDrawBounds = false;
    const HRESULT hr = QorCallClassMethod(&XShape::c_class, pAction, pCtr);
    pThis->m_bDrawBounds = bDrawBounds;
    pThis->ClearSkinPalette();
    return hr;
}

// A group's core is drawn instead of its children, with the core's address
// added to the identification key base for the while.
HRESULT GroupMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    auto* pGroup = static_cast<XGroup*>(pCtr);
    XContainer* pCore = pGroup->m_pCore.Get();
    if (!pCore)
        return QorDispatchChildren(pGroup, pAction);
    const uintptr_t uSaved = pThis->m_uKeyBase;
    pThis->m_uKeyBase += reinterpret_cast<uintptr_t>(pCore);
    const HRESULT hr = QorGroupMethod(pAction, pCtr);
    pThis->m_uKeyBase = uSaved;
    return hr;
}

// Copies the frame buffer into the shared texture (512 wide, 256 high for
// screens up to 480 pixels wide, else 512), then clears the screen for
// what draws over the copy.
HRESULT ScreenCopyMethod(XActionBase*, XContainer*)
{
    if (!s_uScreenCopyTexture)
    {
        g_Gl.GenTextures(1, &s_uScreenCopyTexture);
        g_Gl.BindTexture(GL_TEXTURE_2D, s_uScreenCopyTexture);
        g_Gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        g_Gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        g_Gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        g_Gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    g_Gl.BindTexture(GL_TEXTURE_2D, s_uScreenCopyTexture);
    const GLsizei nHeight = s_uScreenWidth <= 480 ? 256 : 512;
    g_Gl.CopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, 512, nHeight, 0);
    if (g_pApiState)
        XglWantTextureTarget(GL_TEXTURE_2D);
    g_Gl.Viewport(0, 0, static_cast<GLsizei>(s_uScreenWidth), static_cast<GLsizei>(s_uScreenHeight));
    g_Gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return S_OK;
}

const XMethodBinding c_XOglDrawActionMethods[] = {
    {&XSkinShape::c_clsid, &SkinShapeMethod, 1, 0},
    {&XGroup::c_clsid, &GroupMethod, 1, 0},
    {&XScreenCopy::c_clsid, &ScreenCopyMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XOglDrawAction, &CLSID_XOglDrawAction, c_XOglDrawActionMethods)
