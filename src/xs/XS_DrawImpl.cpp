// The draw action (see XS_Draw.h) and the render context's default forms.
#include "xs/XS_Draw.h"

#include <algorithm>

#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xs/XCamera.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

// Carries out the platform-neutral part of drawing a display list. Matrix entries set the world
// and view matrices here or pass the projection to the render context, and setters only mark
// derived matrices stale, so the work waits until a getter or a flush needs it. Proxies are
// resolved by name through the context, keep what they found, and look again when changed.
// Override attributes are held by reference and composed by the state manager. A derived action
// has to supply the traversal, and a context must be set before projection entries or unresolved
// proxies are visited.
QOR_IMPLEMENT_ACTION(XDrawAction, XAction, &CLSID_XDrawAction, &g_XSUnit)

XTextureMap* IXRenderContext::FindCanvasTexture(const char* pszName)
{
    // Null covers both an unknown canvas and one whose colour buffer is not a texture map; callers
    // cannot tell the two apart.
    XRenderCanvas* pCanvas = FindCanvas(pszName);
    return pCanvas ? QorCast<XTextureMap>(pCanvas->m_pColorBuffer.Get()) : nullptr;
}

namespace
{
XDrawAction* Self(XActionBase* pAction)
{
    return static_cast<XDrawAction*>(pAction);
}

// An absent child counts as success, so optional parts need no test at the call.
HRESULT Visit(XActionBase* pAction, XContainer* pCtr)
{
    return pCtr ? QorApplyAction(pAction, pCtr) : S_OK;
}

// The context to resolve proxies with; its absence is reported.
IXRenderContext* ContextFor(XActionBase* pAction)
{
    IXRenderContext* pContext = Self(pAction)->GetRenderContext();
    QOR_CHECK(pContext != nullptr, "The draw action has no render context");
    return pContext;
}

// Resolves the texture map of a proxy from the named canvas when it has none
// or the container changed. A failure leaves the reference and the changed
// bit as they were, so the next visit looks again.
HRESULT ResolveCanvasTexture(XActionBase* pAction, XContainer* pProxy, QorCtrMember& textureMap,
                             const XString& strName, const char* pszFailure)
{
    // The name is looked up only on the first visit or after a change; otherwise the reference
    // already held is used and no context is needed.
    if (textureMap.Get() && !pProxy->IsChanged())
        return S_OK;
    IXRenderContext* pContext = ContextFor(pAction);
    XTextureMap* pTexture = pContext ? pContext->FindCanvasTexture(strName) : nullptr;
    if (!QOR_CHECK_TEXT(pTexture != nullptr, pszFailure))
        return E_FAIL;
    textureMap.Set(pTexture);
    pProxy->ClearChanged();
    return S_OK;
}

HRESULT ProjectionEntryMethod(XActionBase* pAction, XContainer* pCtr)
{
    // The projection is not kept in the action, so unlike the world and view entries this one
    // fails without a context.
    IXRenderContext* pContext = ContextFor(pAction);
    if (!pContext)
        return E_FAIL;
    pContext->SetProjectionMatrix(static_cast<XMatrixEntry*>(pCtr)->m_Matrix);
    return S_OK;
}

HRESULT ViewEntryMethod(XActionBase* pAction, XContainer* pCtr)
{
    // Going through the setter marks the model-view, the inverse view and the platform's matrices
    // stale together.
    Self(pAction)->SetViewMatrix(static_cast<XMatrixEntry*>(pCtr)->m_Matrix);
    return S_OK;
}

HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XShape* pShape = static_cast<XShape*>(pCtr);
    // The shader goes first so that its state is in force when the geometry is drawn. A shader
    // failure does not stop the geometry, whose result replaces it; a shape with neither returns
    // S_OK.
    HRESULT hr = Visit(pAction, pShape->m_pShader.Get());
    if (XContainer* pGeometry = pShape->m_pGeometry.Get())
        hr = QorApplyAction(pAction, pGeometry);
    return hr;
}

HRESULT PsTexFontMethod(XActionBase* pAction, XContainer* pCtr)
{
    Self(pAction)->SetFont(pCtr);
    // Continues with the method bound for the shader instance class, so the font is drawn like any
    // other shader instance once it is current.
    return QorCallClassMethod(&XPsShaderInstance::c_class, pAction, pCtr);
}

const XMethodBinding c_XDrawActionMethods[] = {
    {&XMatrixEntry::c_clsid, &XDrawAction::DrawMatrixEntry, 1, 0},
    {&XProjectionMatrixEntry::c_clsid, &ProjectionEntryMethod, 1, 0},
    {&XViewMatrixEntry::c_clsid, &ViewEntryMethod, 1, 0},
    {&XShape::c_clsid, &ShapeMethod, 1, 0},
    {&XTexFont::c_clsid, &XDrawAction::DrawTexFont, 1, 0},
    {&XPsTexFont::c_clsid, &PsTexFontMethod, 1, 0},
    {&XPsProxyTexture::c_clsid, &XDrawAction::DrawProxyTexture, 1, 0},
    {&XUniformTextureSize::c_clsid, &XDrawAction::DrawUniformTextureSize, 1, 0},
    {&XUniformShadowMatrix::c_clsid, &XDrawAction::DrawUniformShadowMatrix, 1, 0},
    {&XUniformProxy::c_clsid, &XDrawAction::DrawUniformProxy, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XDrawAction, &CLSID_XDrawAction, c_XDrawActionMethods)

HRESULT XDrawAction::DrawMatrixEntry(XActionBase* pAction, XContainer* pCtr)
{
    Self(pAction)->SetWorldMatrix(static_cast<XMatrixEntry*>(pCtr)->m_Matrix);
    return S_OK;
}

HRESULT XDrawAction::DrawProxyTexture(XActionBase* pAction, XContainer* pCtr)
{
    XPsProxyTexture* pProxy = static_cast<XPsProxyTexture*>(pCtr);
    HRESULT hr = ResolveCanvasTexture(pAction, pProxy, pProxy->m_pTextureMap, pProxy->m_strRenderCanvasBufferName,
                                      "Proxy texture not found - see log for details");
    if (XFAILED(hr))
        return hr;
    // Once the proxy is resolved the visit reports success, whatever drawing the texture returned.
    Visit(pAction, pProxy->m_pTextureMap.Get());
    return S_OK;
}

HRESULT XDrawAction::DrawUniformTextureSize(XActionBase* pAction, XContainer* pCtr)
{
    XUniformTextureSize* pUniform = static_cast<XUniformTextureSize*>(pCtr);
    HRESULT hr = ResolveCanvasTexture(pAction, pUniform, pUniform->m_pTextureMap, pUniform->m_strRenderCanvasBufferName,
                                      "XUniformTextureSize: Proxy texture not found - see log for details");
    if (XFAILED(hr))
        return hr;
    XTextureMap* pTexture = static_cast<XTextureMap*>(pUniform->m_pTextureMap.Get());
    XImage* pImage = QorCast<XImage>(pTexture->m_pTexture.Get());
    if (!pImage)
    {
        QOR_CHECK(false, "XUniformTextureSize: Proxy texture has no image - see log for details");
        return E_FAIL;
    }
    // Written on each visit, not only when the proxy is resolved, so a change in the image's size
    // reaches the uniform. A 1024 by 512 image gives {1024.0, 512.0}.
    pUniform->m_Value = {static_cast<float>(pImage->m_uWidth), static_cast<float>(pImage->m_uHeight)};
    return QorCallClassMethod(&XUniformVector2f::c_class, pAction, pCtr);
}

HRESULT XDrawAction::DrawUniformShadowMatrix(XActionBase* pAction, XContainer* pCtr)
{
    XDrawAction* pThis = Self(pAction);
    // Row vectors take the leftmost matrix first: object to world, world to light, then the biased
    // projection. The result depends on the world matrix in force, so it is recomputed per visit,
    // and the shape's matrix entry has to come before it in the list.
    XMatrix4f worldLight;
    XMatrix4f::Multiply(worldLight, pThis->m_World, pThis->m_LightMatrix);
    XMatrix4f::Multiply(static_cast<XUniformShadowMatrix*>(pCtr)->m_Value, worldLight, pThis->m_BiasedLightProjection);
    return QorCallClassMethod(&XUniformMatrix4f::c_class, pAction, pCtr);
}

HRESULT XDrawAction::DrawUniformProxy(XActionBase* pAction, XContainer* pCtr)
{
    XUniformProxy* pProxy = static_cast<XUniformProxy*>(pCtr);
    if (!pProxy->m_pUniform.Get() || pProxy->IsChanged())
    {
        IXRenderContext* pContext = ContextFor(pAction);
        XUniformProxy* pFound = pContext ? pContext->FindProxyUniform(pProxy->m_strProxyName) : nullptr;
        if (!pFound)
        {
            QOR_CHECK(false, "XUniformProxy: Proxy uniform not found - see log for details");
            return E_FAIL;
        }
        // A proxy that finds itself keeps what it has.
        if (pFound != pProxy)
            pProxy->m_pUniform.Set(pFound->m_pUniform.Get());
        // Cleared even when the proxy found has no uniform yet. The reference is then still null,
        // so this visit fails below and the next one searches again.
        pProxy->ClearChanged();
    }
    XContainer* pUniform = pProxy->m_pUniform.Get();
    if (!pUniform)
        return E_FAIL;
    return QorApplyAction(pAction, pUniform);
}

// --- The action ---------------------------------------------------------------

XDrawAction::XDrawAction()
{
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_ModelView.SetIdentity();
    m_InverseView.SetIdentity();
    m_LightMatrix.SetIdentity();
    m_BiasedLightProjection.SetIdentity();
}

XDrawAction::~XDrawAction()
{
    // The list owns one reference per override, taken in SetAttribute.
    for (XAttribute* p : m_Overrides)
        p->Release();
    QorSetInterface<IXStateManager>(m_pStateManager, nullptr);
    QorSetInterface<IXRenderContext>(m_pContext, nullptr);
    QorSetInterface<XContainer>(m_pFont, nullptr);
}

HRESULT XDrawAction::Apply(XContainer*)
{
    return E_NOTIMPL;
}

HRESULT XDrawAction::Begin(XContainer*)
{
    return E_NOTIMPL;
}

HRESULT XDrawAction::End(XContainer*)
{
    return E_NOTIMPL;
}

HRESULT XDrawAction::SetRenderContext(IXRenderContext* pContext)
{
    if (pContext != m_pContext)
        QorSetInterface(m_pContext, pContext);
    return pContext ? S_OK : E_INVALIDARG;
}

HRESULT XDrawAction::SetViewMatrix(const XMatrix4f& m)
{
    m_View = m;
    // A new view affects all three derived results, whereas a new world matrix leaves the inverse
    // view valid.
    m_bModelViewStale = m_bPlatformStale = m_bInverseViewStale = true;
    return S_OK;
}

const XMatrix4f& XDrawAction::GetInverseViewMatrix()
{
    if (m_bInverseViewStale)
    {
        // A singular view leaves the previous inverse in place.
        XMatrix4f inverse;
        if (XSUCCEEDED(m_View.Invert(inverse)))
            m_InverseView = inverse;
        // Cleared after a failed inversion too, so a singular view is tried once and not again
        // until the view is set anew.
        m_bInverseViewStale = false;
    }
    return m_InverseView;
}

HRESULT XDrawAction::SetFont(XContainer* pFont)
{
    // Null drops the font held, as the destructor does.
    QorSetInterface(m_pFont, pFont);
    return S_OK;
}

HRESULT XDrawAction::SetAttribute(XAttribute* pAttribute)
{
    if (!QOR_CHECK(pAttribute != nullptr, "pAttr != 0"))
        return E_POINTER;
    // The kind, not the class, decides what is replaced. With kinds 3 and 5 held, another 5 takes
    // the second slot and the count stays 2; a 7 is appended and makes it 3.
    const uint16_t uKind = pAttribute->GetAttributeIndex();
    auto it = std::find_if(m_Overrides.begin(), m_Overrides.end(),
                           [uKind](XAttribute* p) { return p->GetAttributeIndex() == uKind; });
    // Taken before the old entry is released: if the same attribute is set again and the list
    // holds its last reference, releasing first would destroy it.
    pAttribute->AddRef();
    if (it != m_Overrides.end())
    {
        (*it)->Release();
        *it = pAttribute;
    }
    else
        m_Overrides.push_back(pAttribute);
    // Without a manager the overrides are only stored.
    if (m_pStateManager)
        m_pStateManager->ComposeStates(m_Overrides.data(), static_cast<uint32_t>(m_Overrides.size()));
    return S_OK;
}

HRESULT XDrawAction::RemoveAttribute(QorClass* pClass)
{
    if (!QOR_CHECK(pClass != nullptr, "pClass != 0"))
        return E_POINTER;
    if (!QOR_CHECK(pClass->GetCategory() == QorClass::kCategoryAttribute,
                   "pClass->GetCategory() == kCategoryRenderAttribute"))
        return E_INVALIDARG;
    // Compares class pointers for identity, so an attribute of a derived class does not match its
    // base.
    auto it = std::find_if(m_Overrides.begin(), m_Overrides.end(),
                           [pClass](XAttribute* p) { return p->GetClass() == pClass; });
    if (it == m_Overrides.end())
        return E_FAIL;
    (*it)->Release();
    // Later entries move down one place, so array pointers obtained from GetAttributes before this
    // must be fetched again.
    m_Overrides.erase(it);
    return S_OK;
}

XAttribute* const* XDrawAction::GetAttributes(uint32_t* pnCount)
{
    if (pnCount)
        *pnCount = static_cast<uint32_t>(m_Overrides.size());
    // Points into the list itself and holds only until the overrides next change. The entries
    // carry no extra reference for the caller.
    return m_Overrides.data();
}

XAttribute* const* XDrawAction::GetStateSet(uint32_t* pnCount)
{
    uint32_t n = 0;
    // With no manager the result is null with a count of 0, and the check reports it.
    XAttribute* const* pp = m_pStateManager ? m_pStateManager->GetStateSet(&n) : nullptr;
    QOR_CHECK(n > 0, "nCount > 0");
    if (pnCount)
        *pnCount = n;
    return pp;
}

HRESULT XDrawAction::SetTime(float fSeconds)
{
    m_fTime = fSeconds;
    return S_OK;
}

HRESULT XDrawAction::SetPlatformValue(const uint32_t* puValue)
{
    if (!puValue)
        return E_POINTER;
    m_uPlatformValue = *puValue;
    return S_OK;
}

HRESULT XDrawAction::SetPlatformFlag(uint32_t uFlag)
{
    // Only the low 8 bits are kept: 0x101 is stored as 1, and 0x100 as 0.
    m_uPlatformFlag = static_cast<uint8_t>(uFlag);
    return S_OK;
}

const XMatrix4f& XDrawAction::SetShadowMatrices(const XMatrix4f& light, const XMatrix4f& projection)
{
    // Scales by one half and adds half of w through the last row, so the offset survives the later
    // division by w. For x = -2 and w = 4 the result is -1 + 2 = 1, and 1 / 4 = 0.25, which is
    // where -0.5 falls in [0, 1].
    static constexpr XMatrix4f c_Bias = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f};
    m_LightMatrix = light;
    XMatrix4f::Multiply(m_BiasedLightProjection, projection, c_Bias);
    return m_BiasedLightProjection;
}

HRESULT XDrawAction::ApplyMatrices()
{
    QOR_CHECK(false, "You must overide this function with the functionality required by the target platform");
    return E_NOTIMPL;
}

HRESULT XDrawAction::DrawTexFont(XActionBase* pAction, XContainer* pCtr)
{
    // The font stays current after this draw, until another one is set.
    Self(pAction)->SetFont(pCtr);
    return QorCallClassMethod(&XSimpleShader::c_class, pAction, pCtr);
}

void XDrawAction::SetStateManager(IXStateManager* pManager)
{
    // Does not compose: overrides set earlier reach the new manager with the next SetAttribute.
    QorSetInterface(m_pStateManager, pManager);
}
