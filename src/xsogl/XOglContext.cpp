// The OpenGL render context over an SDL GL context.
#include "xsogl/XOglContext.h"

#include <SDL.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlSdlLoader.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"
#include "xs/RenderStateManager.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglApiResourceManager.h"
#include "xsogl/XOglCaps.h"
#include "xsogl/XOglScreenMatrices.h"
#include "xsogl/XOglWindow.h"
#include "xsogl/XSOglUnit.h"

QOR_IMPLEMENT_CLASS(XOglContext, XOglContext, &CLSID_XOglContext, &g_XSOglUnit)

namespace
{
// Makes a container through the class registry by its class id. The caller owns the one reference
// it comes with; null means the creation failed.
template <class T>
T* NewContainer()
{
    IXSerializable* p = nullptr;
    if (XFAILED(QorGetRezur()->CreateInstance(T::c_clsid, IID_IXSerializable, reinterpret_cast<void**>(&p))) || !p)
        return nullptr;
    return static_cast<T*>(static_cast<XContainer*>(p));
}

// Takes the new reference before dropping the old one, so that storing the object already in the
// slot is harmless. With a count of 1 it goes to 2 and back to 1; the other way round it would
// reach 0 and be destroyed before it was stored.
template <class T>
void Hold(T*& pSlot, T* pNew)
{
    if (pNew)
        pNew->AddRef();
    T* pOld = pSlot;
    pSlot = pNew;
    if (pOld)
        pOld->Release();
}

// For lists that own one reference per entry. The pointers are dropped right after their release,
// so a second call finds nothing to do.
template <class T>
void ReleaseAllOf(std::vector<T*>& list)
{
    for (T* p : list)
        p->Release();
    list.clear();
}

bool SameName(const char* a, const char* b)
{
    QOR_CHECK(a && b, "QorStrcmp does not handle NULL strings");
    return a && b && std::strcmp(a, b) == 0;
}

// The text belongs to the image, so it must not be kept longer than the image or past a change of
// its name. Null stands for no texture or no image in it.
const char* ImageName(XTextureMap* pTexture)
{
    XImage* pImage = pTexture ? QorCast<XImage>(pTexture->m_pTexture.Get()) : nullptr;
    return pImage ? static_cast<const char*>(pImage->m_strName) : nullptr;
}

XTextureMap* TextureOf(XContainer* p)
{
    return p ? QorCast<XTextureMap>(p) : nullptr;
}

// Calls f for every live instance of exactly the class T.
template <class T, class F>
void ForEachLive(F f)
{
    // The link to the next instance is read after f returns, so f must not destroy the instance it
    // is given.
    for (Qor_IdObjectRootBase* p = T::c_class.GetFirstInstance(); p; p = p->m_pNextInstance)
        f(static_cast<T*>(static_cast<XContainer*>(p)));
}

// Changing the render target changes depth writes (and without a depth
// buffer the depth test) behind the render-state manager's back.
void ForgetDepthStates(bool bDepthTest)
{
    // The manager remembers the last state it applied and could skip a change it believes is in
    // force. Invalidating the class makes it forget that.
    XStateManager* pStates = QorGetStateManager();
    if (!pStates)
        return;
    pStates->Invalidate(&XZBufferWriteEnable::c_class);
    if (bDepthTest)
        pStates->Invalidate(&XDepthTest::c_class);
}

struct OverlayEntry
{
    uint32_t uHandle;
    float fWidth, fHeight;
};

void AddOverlayEntry(std::vector<OverlayEntry>& entries, XTextureMap* pTexture, float fCellW, float fCellH)
{
    // Without a GL handle there is no texture object to show. This also keeps 0 out of the list,
    // which the overlay's duplicate test relies on.
    if (!pTexture->m_uApiHandle)
        return;
    OverlayEntry e{pTexture->m_uApiHandle, fCellW, fCellH};
    // The image's aspect: the shorter side shrinks.
    if (XImage* pImage = QorCast<XImage>(pTexture->m_pTexture.Get()); pImage && pImage->m_uWidth && pImage->m_uHeight)
    {
        // A 256 by 128 image keeps the cell's width and gets 128 / 256 = 0.5 of its height. Square
        // images, and those without a size, fill the cell. The cast to float keeps the division
        // from being a whole-number one, which would give 0.
        if (pImage->m_uWidth > pImage->m_uHeight)
            e.fHeight *= static_cast<float>(pImage->m_uHeight) / pImage->m_uWidth;
        else if (pImage->m_uHeight > pImage->m_uWidth)
            e.fWidth *= static_cast<float>(pImage->m_uWidth) / pImage->m_uHeight;
    }
    entries.push_back(e);
}
} // namespace

XOglContext::XOglContext() : m_pLedger(XOglApiResourceManager::Get())
{
    CreateShaderContext();
}

XOglContext::~XOglContext()
{
    // Goes first, since it needs both the target window, which DropTargets gives up, and the
    // ledger, which is released last.
    DestroyGlContext();
    DestroyShaderContext();
    ResetShapeBindings();
    InvalidateProxyTextures();
    InvalidateUniformProxies();
    DropTargets();
    ClearFallbackProxy();
    ClearSurfacesAndCanvases();
    ReleaseAllOf(m_Proxies);
    if (m_pLedger)
        m_pLedger->Release();
}

void XOglContext::DestroyGlContext()
{
    if (!m_pGlContext)
        return;
    // The GL objects go while their context is still current.
    SDL_Window* pWindow = m_pTargetWindow ? static_cast<SDL_Window*>(m_pTargetWindow->GetWindowHandle()) : nullptr;
    // GL deletes objects in whichever context is current, so ReleaseAll runs only once this one
    // has been made current; otherwise the handles could name another context's objects.
    if (m_pLedger && pWindow && SDL_GL_MakeCurrent(pWindow, static_cast<SDL_GLContext>(m_pGlContext)) == 0)
        m_pLedger->ReleaseAll();
    // The global points at a member of this object and would dangle once the object is gone.
    // Another context's state is left alone.
    if (g_pApiState == &m_ApiState)
        g_pApiState = nullptr;
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_pGlContext));
    m_pGlContext = nullptr;
}

void XOglContext::DropTargets()
{
    // The window may have been given another compiler since, so it is cleared only when it still
    // names this context. This has to happen before the window's reference is released.
    if (m_pTargetWindow && m_pTargetWindow->GetShaderCompiler() == this)
        m_pTargetWindow->SetShaderCompiler(nullptr);
    QorSetInterface<IXOglWindow>(m_pTargetWindow, nullptr);
    QorSetInterface<IXOglRenderSurface>(m_pTargetSurface, nullptr);
}

bool XOglContext::SelectTarget(IXUnknown* pTarget)
{
    // A context takes one target in its life between two DropTargets calls. Overwriting a held
    // pointer would lose its reference, so a second target is refused.
    if (!QOR_CHECK(m_pTargetWindow == nullptr && m_pTargetSurface == nullptr,
                   "m_pTargetWindow == 0 && m_pTargetSurface == 0") ||
        !pTarget)
        return false;
    // The window interface is tried first, then the render surface. The reference from
    // QueryInterface stays in the member until DropTargets releases it, and at most one of the two
    // members ends up set.
    if (XSUCCEEDED(pTarget->QueryInterface(IID_IXOglWindow, reinterpret_cast<void**>(&m_pTargetWindow))) &&
        m_pTargetWindow)
        return true;
    m_pTargetWindow = nullptr;
    if (XSUCCEEDED(pTarget->QueryInterface(IID_IXOglRenderSurface, reinterpret_cast<void**>(&m_pTargetSurface))) &&
        m_pTargetSurface)
        return true;
    m_pTargetSurface = nullptr;
    return false;
}

HRESULT XOglContext::Create(IXUnknown* pTarget)
{
    if (!SelectTarget(pTarget))
        return E_FAIL;
    // Only a window carries a GL context.
    SDL_Window* pWindow = m_pTargetWindow ? static_cast<SDL_Window*>(m_pTargetWindow->GetWindowHandle()) : nullptr;
    // A render surface target leaves pWindow null, so no context is made and creation fails below
    // with the target dropped again.
    SDL_GLContext pContext = pWindow ? SDL_GL_CreateContext(pWindow) : nullptr;
    if (!pContext)
    {
        DropTargets();
        return E_FAIL;
    }
    m_pGlContext = pContext;
    // The GL functions are loaded once for the process; a later context finds a resolver already
    // in place.
    if (!XGlGetResolver())
        XGlLoadFromSdl();
    // A context that cannot be made current is of no use: creation fails.
    if (XFAILED(MakeCurrent()))
    {
        // Must come before DropTargets, because it reaches the window through m_pTargetWindow.
        DestroyGlContext();
        DropTargets();
        return E_FAIL;
    }
    SetDefaultState();
    const char* pszVendor = reinterpret_cast<const char*>(g_Gl.GetString(GL_VENDOR));
    // One framebuffer object serves every canvas: SetCanvas swaps its attachments. The function
    // pointer is null where the extension is missing, and m_uFramebuffer is then not filled in.
    if (g_Gl.GenFramebuffersEXT)
        g_Gl.GenFramebuffersEXT(1, &m_uFramebuffer);
    m_uVendor = VendorOf(pszVendor);
    // The vendor's define leads the window's list.
    m_pTargetWindow->SetShaderCompiler(this);
    return S_OK;
}

HRESULT XOglContext::AttachContext(void* pGlContext, IXUnknown* pTarget)
{
    // Adopts a context made elsewhere, which DestroyGlContext will later delete like one of its
    // own.
    m_pGlContext = pGlContext;
    SelectTarget(pTarget);
    if (!XGlGetResolver())
        XGlLoadFromSdl();
    MakeCurrent();
    SetDefaultState();
    if (g_Gl.GetString)
        m_uVendor = VendorOf(reinterpret_cast<const char*>(g_Gl.GetString(GL_VENDOR)));
    if (m_pTargetWindow)
        m_pTargetWindow->SetShaderCompiler(this);
    return S_OK;
}

uint32_t XOglContext::VendorOf(const char* pszVendor)
{
    // The first letter decides, so "NVIDIA Corporation" gives the NVIDIA value and "Intel" the
    // Intel one. A null or empty string falls to the default case.
    switch (pszVendor ? pszVendor[0] : 0)
    {
    case 'A':
        return kOglVendorAti;
    case 'N':
        return kOglVendorNvidia;
    case 'I':
        return kOglVendorIntel;
    default:
        return kOglVendorOther;
    }
}

void XOglContext::SetDefaultState()
{
    // XglInitUnitCounts works on the state g_pApiState points to, so this context's state is put
    // there for the call and the former pointer restored afterwards.
    XglApiState* pWas = g_pApiState;
    g_pApiState = &m_ApiState;
    XglInitUnitCounts();
    g_pApiState = pWas;
    g_Gl.Disable(GL_CULL_FACE);
    g_Gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    g_Gl.Disable(GL_STENCIL_TEST);
    // Reads an error flag to clear it, so that an earlier failure is not blamed on a later call.
    g_Gl.GetError();
    g_Gl.Enable(GL_DEPTH_TEST);
    g_Gl.DepthFunc(GL_LEQUAL);
    g_Gl.Disable(GL_ALPHA_TEST);
    // Adds the specular colour after texturing, so highlights are not darkened by the texture.
    g_Gl.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
}

HRESULT XOglContext::MakeCurrent()
{
    SDL_Window* pWindow = m_pTargetWindow ? static_cast<SDL_Window*>(m_pTargetWindow->GetWindowHandle()) : nullptr;
    // SDL returns 0 for success. On failure the global state pointer is left as it was, so it does
    // not name a context that is not current.
    if (!pWindow || !m_pGlContext || SDL_GL_MakeCurrent(pWindow, static_cast<SDL_GLContext>(m_pGlContext)) != 0)
        return E_FAIL;
    if (g_Gl.GetError)
        g_Gl.GetError();
    // The probe needs a current context, which is first certain here. Later switches skip it, as
    // looking up every entry point is slow.
    if (!m_bProbed)
    {
        ProbeGlCapabilities();
        m_bProbed = true;
    }
    // From here on the cached state in use is the one that belongs to the context now current.
    g_pApiState = &m_ApiState;
    return S_OK;
}

HRESULT XOglContext::ReleaseCurrent()
{
    if (g_pApiState == &m_ApiState)
        g_pApiState = nullptr;
    SDL_Window* pWindow = m_pTargetWindow ? static_cast<SDL_Window*>(m_pTargetWindow->GetWindowHandle()) : nullptr;
    // A null context detaches whatever is current on this thread. A failure is reported by the
    // check but not returned.
    const bool bSuccess = SDL_GL_MakeCurrent(pWindow, nullptr) == 0;
    QOR_CHECK(bSuccess, "bSuccess");
    return S_OK;
}

// The flag bits are 1 for colour, 2 for depth and 4 for stencil. Flags of 3, for example, clear
// colour and depth and take the branch that opens the depth mask.
HRESULT XOglContext::Clear(uint32_t uFlags)
{
    GLbitfield uMask = 0;
    if (uFlags & 1)
        uMask |= GL_COLOR_BUFFER_BIT;
    if (uFlags & 2)
        uMask |= GL_DEPTH_BUFFER_BIT;
    if (uFlags & 4)
        uMask |= GL_STENCIL_BUFFER_BIT;
    if (uFlags & 2)
    {
        // A depth clear writes through the depth mask: open it for the clear.
        GLboolean bWrite = GL_TRUE;
        g_Gl.GetBooleanv(GL_DEPTH_WRITEMASK, &bWrite);
        g_Gl.DepthMask(GL_TRUE);
        g_Gl.Clear(uMask);
        // Puts the former mask back, so a caller that had depth writes off finds them off and the
        // render-state manager's memory stays true.
        g_Gl.DepthMask(bWrite);
    }
    else
        g_Gl.Clear(uMask);
    QOR_CHECK(g_Gl.GetError() == GL_NO_ERROR, " OGL Clear failed. Please update your graphics card drivers ");
    return S_OK;
}

HRESULT XOglContext::SetClearColour(const float* pRgba)
{
    if (!pRgba)
        return E_INVALIDARG;
    g_Gl.ClearColor(pRgba[0], pRgba[1], pRgba[2], pRgba[3]);
    return S_OK;
}

float* XOglContext::GetClearColour(float* pRgba)
{
    if (pRgba)
        g_Gl.GetFloatv(GL_COLOR_CLEAR_VALUE, pRgba);
    return pRgba;
}

HRESULT XOglContext::SetClearDepth(float fDepth)
{
    g_Gl.ClearDepth(fDepth);
    return S_OK;
}

float XOglContext::GetClearDepth()
{
    float f = 0.0f;
    g_Gl.GetFloatv(GL_DEPTH_CLEAR_VALUE, &f);
    return f;
}

HRESULT XOglContext::SetClearStencil(int32_t nValue)
{
    g_Gl.ClearStencil(nValue);
    return S_OK;
}

int32_t XOglContext::GetClearStencil()
{
    GLint n = 0;
    g_Gl.GetIntegerv(GL_STENCIL_CLEAR_VALUE, &n);
    return n;
}

HRESULT XOglContext::SetViewport(int32_t x, int32_t y, int32_t nWidth, int32_t nHeight)
{
    // Kept for GetViewport, which answers from these numbers and does not ask GL. A viewport set
    // directly through g_Gl would not show up there.
    m_anViewport[0] = x;
    m_anViewport[1] = y;
    m_anViewport[2] = nWidth;
    m_anViewport[3] = nHeight;
    g_Gl.Viewport(x, y, nWidth, nHeight);
    return S_OK;
}

HRESULT XOglContext::GetViewport(int32_t* px, int32_t* py, int32_t* pnWidth, int32_t* pnHeight)
{
    int32_t* apOut[4] = {px, py, pnWidth, pnHeight};
    // Callers pass null for the values they do not want.
    for (int i = 0; i < 4; ++i)
        if (apOut[i])
            *apOut[i] = m_anViewport[i];
    return S_OK;
}

HRESULT XOglContext::SetProjectionMatrix(const XMatrix4f& m)
{
    g_Gl.MatrixMode(GL_PROJECTION);
    g_Gl.LoadMatrixf(reinterpret_cast<const float*>(&m));
    // Leaves the model-view stack selected, so matrix calls that set no mode of their own do not
    // change the projection.
    g_Gl.MatrixMode(GL_MODELVIEW);
    return S_OK;
}

XMatrix4f* XOglContext::GetProjectionMatrix(XMatrix4f& out)
{
    g_Gl.GetFloatv(GL_PROJECTION_MATRIX, reinterpret_cast<float*>(&out));
    return &out;
}

HRESULT XOglContext::SetModelViewMatrix(const XMatrix4f& m)
{
    g_Gl.MatrixMode(GL_MODELVIEW);
    g_Gl.LoadMatrixf(reinterpret_cast<const float*>(&m));
    return S_OK;
}

XMatrix4f* XOglContext::GetModelViewMatrix(XMatrix4f& out)
{
    g_Gl.GetFloatv(GL_MODELVIEW_MATRIX, reinterpret_cast<float*>(&out));
    return &out;
}

// ---- surfaces, canvases, proxies ----

HRESULT XOglContext::CreateRenderSurface(const char* pszName, uint32_t uWidth, uint32_t uHeight, uint32_t uFormat)
{
    // The image stores its size in 16 bits: a width of 65536 would be cut down to 0, so it is
    // refused.
    if (!pszName || uWidth > 0xFFFF || uHeight > 0xFFFF)
        return E_INVALIDARG;
    // A name already in use is an error here, whereas AddRenderSurface replaces the surface of
    // that name.
    for (XTextureMap* p : m_Surfaces)
    {
        const char* pszHave = ImageName(p);
        if (pszHave && std::strcmp(pszHave, pszName) == 0)
            return E_FAIL;
    }
    XTextureMap* pTexture = NewContainer<XTextureMap>();
    XImage* pImage = NewContainer<XImage>();
    // One of the two may have been created even though the other failed, so each is released on
    // its own.
    if (!pTexture || !pImage)
    {
        if (pTexture)
            pTexture->Release();
        if (pImage)
            pImage->Release();
        return E_FAIL;
    }
    pImage->m_strName = pszName;
    pImage->m_uWidth = static_cast<uint16_t>(uWidth);
    pImage->m_uHeight = static_cast<uint16_t>(uHeight);
    pImage->m_eFormat = static_cast<decltype(pImage->m_eFormat)>(uFormat);
    pTexture->m_pTexture.Set(pImage);
    // Gives up the creation reference; the texture's field is what keeps the image from here on.
    pImage->Release();
    // Relies on the depth formats being neighbours in the enum, from D16 to D24S8. Depth values
    // are sampled with nearest filtering, since blending two depths gives one that belongs to
    // neither surface.
    const bool bDepth = uFormat >= kImageFormat_D16 && uFormat <= kImageFormat_D24S8;
    pTexture->m_eAddressModeS = kAddressModeClamp;
    pTexture->m_eAddressModeT = kAddressModeClamp;
    pTexture->m_eMagFilter = bDepth ? kFilterModeNearest : kFilterModeLinear;
    pTexture->m_eMinFilter = bDepth ? kFilterModeNearest : kFilterModeLinear;
    pTexture->m_fMaxAnisotropy = 1.0f;
    pTexture->m_eMipFilter = kFilterModeNone;
    // The list takes over the creation reference, so there is no AddRef here, unlike in
    // AddRenderSurface.
    m_Surfaces.push_back(pTexture);
    return S_OK;
}

HRESULT XOglContext::AddRenderSurface(XTextureMap* pTexture)
{
    if (!QOR_CHECK(pTexture != nullptr, "Invalid surface specified"))
        return E_INVALIDARG;
    const char* pszName = ImageName(pTexture);
    if (!QOR_CHECK(pszName != nullptr, "Surface has no image"))
        return E_INVALIDARG;
    // The loop variable is a reference to the list's own slot, so Hold swaps the surface in place
    // and its position in the list stays the same.
    for (XTextureMap*& p : m_Surfaces)
    {
        const char* pszHave = ImageName(p);
        if (pszHave && std::strcmp(pszHave, pszName) == 0)
        {
            Hold(p, pTexture);
            return S_OK;
        }
    }
    pTexture->AddRef();
    m_Surfaces.push_back(pTexture);
    return S_OK;
}

XTextureMap* XOglContext::FindRenderSurface(const char* pszName)
{
    for (XTextureMap* p : m_Surfaces)
    {
        const char* pszHave = ImageName(p);
        if (pszHave && SameName(pszHave, pszName))
            return p;
    }
    // An unknown name gives the default surface, which may be null. The pointer is borrowed: the
    // caller adds a reference if it keeps it.
    return m_pDefaultSurface;
}

XTextureMap* XOglContext::FindCanvasTexture(const char* pszName)
{
    // A canvas wins over a surface of the same name and gives its colour buffer. Unlike
    // FindRenderSurface, an unknown name gives null and not the default surface.
    if (XRenderCanvas* pCanvas = FindCanvas(pszName))
        return QorCast<XTextureMap>(pCanvas->m_pColorBuffer.Get());
    for (XTextureMap* p : m_Surfaces)
    {
        const char* pszHave = ImageName(p);
        if (pszHave && pszName && SameName(pszHave, pszName))
            return p;
    }
    return nullptr;
}

HRESULT XOglContext::CreateCanvas(const char* pszName, const char* pszColour, bool bResolveColour,
                                  const char* pszDepth, bool bResolveDepth)
{
    XTextureMap* pColour = pszColour ? FindRenderSurface(pszColour) : nullptr;
    XTextureMap* pDepth = pszDepth ? FindRenderSurface(pszDepth) : nullptr;
    // A null name means the canvas goes without that buffer. A name that was given but leads to no
    // surface, not even the default one, fails before anything is created.
    if ((pszColour && !pColour) || (pszDepth && !pDepth))
        return E_FAIL;
    XRenderCanvas* pCanvas = NewContainer<XRenderCanvas>();
    if (!pCanvas)
        return E_FAIL;
    pCanvas->m_strName = pszName ? pszName : "";
    pCanvas->m_pDepthBuffer.Set(pDepth);
    pCanvas->m_pColorBuffer.Set(pColour);
    pCanvas->m_bResolveDepth = bResolveDepth;
    pCanvas->m_bResolveColour = bResolveColour;
    m_Canvases.push_back(pCanvas);
    return S_OK;
}

XRenderCanvas* XOglContext::FindCanvas(const char* pszName)
{
    for (XRenderCanvas* p : m_Canvases)
        if (SameName(p->m_strName, pszName))
            return p;
    return nullptr;
}

HRESULT XOglContext::SetDefaultSurface(XTextureMap* pTexture)
{
    Hold(m_pDefaultSurface, pTexture);
    return S_OK;
}

HRESULT XOglContext::ClearDefaultSurface()
{
    Hold<XTextureMap>(m_pDefaultSurface, nullptr);
    return S_OK;
}

HRESULT XOglContext::SetCanvas(XRenderCanvas* pCanvas)
{
    // The canvas is held before any GL call, so it stays the current one even when this method
    // then returns E_FAIL.
    Hold(m_pCanvas, pCanvas);
    XTextureMap* pColour = pCanvas ? TextureOf(pCanvas->m_pColorBuffer.Get()) : nullptr;
    XTextureMap* pDepth = pCanvas ? TextureOf(pCanvas->m_pDepthBuffer.Get()) : nullptr;
    // Without framebuffer objects the window is the only target: asking for it succeeds, and a
    // canvas with a buffer fails.
    if (!g_Gl.BindFramebufferEXT)
        return pColour || pDepth ? E_FAIL : S_OK;
    // Attachment calls act on the bound framebuffer, so it is bound even on the way back to the
    // window, to detach the last canvas's textures from it first.
    g_Gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_uFramebuffer);
    if (!pColour && !pDepth)
    {
        // Back to the window.
        g_Gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
        g_Gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        g_Gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        // The canvas before may have closed these masks, as one without colour does, and the
        // window needs them open.
        g_Gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        g_Gl.DepthMask(GL_TRUE);
        g_Gl.DrawBuffer(GL_BACK);
        g_Gl.ReadBuffer(GL_BACK);
        // The depth test is not touched on this path, so the manager's memory of it still holds.
        ForgetDepthStates(false);
        return S_OK;
    }
    GLuint uColour = 0;
    if (pColour)
    {
        uColour = pColour->m_uApiHandle;
        QOR_CHECK(uColour != 0, "The colour image for this canvas must have been created before it can be used!");
    }
    g_Gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, uColour, 0);
    GLuint uDepth = 0;
    if (!pDepth)
        g_Gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    else
    {
        uDepth = pDepth->m_uApiHandle;
        QOR_CHECK(uDepth != 0, "The depth image for this canvas must have been created before it can be used!");
        XImage* pImage = QorCast<XImage>(pDepth->m_pTexture.Get());
        // D24S8 holds depth and stencil in one texture and fills both attachments. Other depth
        // formats fill depth alone, and the stencil attachment is cleared so that no texture of an
        // earlier canvas stays on it.
        if (pImage && pImage->m_eFormat == kImageFormat_D24S8)
            g_Gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, uDepth, 0);
        else if (uDepth)
        {
            g_Gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, uDepth, 0);
            g_Gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_TEXTURE_2D, 0, 0);
        }
        else
            g_Gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    }
    // A canvas with just a depth texture, say handle 7, gets its colour mask closed, draw and read
    // buffers of GL_NONE and an open depth mask. With the draw buffer still naming an empty colour
    // attachment, the framebuffer would count as incomplete.
    const GLboolean bColour = uColour ? GL_TRUE : GL_FALSE;
    g_Gl.ColorMask(bColour, bColour, bColour, bColour);
    g_Gl.DepthMask(uDepth ? GL_TRUE : GL_FALSE);
    g_Gl.DrawBuffer(uColour ? GL_COLOR_ATTACHMENT0_EXT : GL_NONE);
    g_Gl.ReadBuffer(uColour ? GL_COLOR_ATTACHMENT0_EXT : GL_NONE);
    if (!uDepth)
        g_Gl.Disable(GL_DEPTH_TEST);
    // The depth mask was set above in either case; the depth test was changed only when there is
    // no depth texture.
    ForgetDepthStates(!uDepth);
    return g_Gl.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT ? S_OK : E_FAIL;
}

HRESULT XOglContext::ClearCanvas()
{
    // Drops the reference and makes no GL call, so the framebuffer binding stays as it is.
    // SetCanvas(nullptr) is the way back to the window.
    Hold<XRenderCanvas>(m_pCanvas, nullptr);
    return S_OK;
}

HRESULT XOglContext::ClearSurfacesAndCanvases()
{
    ClearCanvas();
    ReleaseAllOf(m_Canvases);
    ReleaseAllOf(m_Surfaces);
    ClearDefaultSurface();
    return S_OK;
}

HRESULT XOglContext::AddUniformProxy(XUniformProxy* pProxy)
{
    if (!QOR_CHECK(pProxy != nullptr, "Invalid uinform specified"))
        return E_INVALIDARG;
    if (!QOR_CHECK(pProxy->m_pUniform.Get() != nullptr, "UniformProxy has no uniform"))
        return E_INVALIDARG;
    // Proxies are told apart by name: a second one with the same name takes the slot of the first,
    // whose reference Hold releases.
    for (XUniformProxy*& p : m_Proxies)
        if (std::strcmp(p->m_strProxyName, pProxy->m_strProxyName) == 0)
        {
            Hold(p, pProxy);
            return S_OK;
        }
    pProxy->AddRef();
    m_Proxies.push_back(pProxy);
    return S_OK;
}

XUniformProxy* XOglContext::FindUniformProxy(const char* pszName)
{
    for (XUniformProxy* p : m_Proxies)
        if (SameName(p->m_strProxyName, pszName))
            return p;
    // An unknown name gives the fallback proxy, or null while no fallback uniform has been set.
    return m_pFallbackProxy;
}

HRESULT XOglContext::ClearUniformProxies()
{
    ReleaseAllOf(m_Proxies);
    return ClearFallbackProxy();
}

HRESULT XOglContext::SetFallbackUniform(XUniform* pUniform)
{
    // The proxy is made on the first call and kept; later calls exchange its uniform, so pointers
    // handed out by FindUniformProxy stay good until ClearFallbackProxy.
    if (!m_pFallbackProxy)
    {
        m_pFallbackProxy = NewContainer<XUniformProxy>();
        if (!m_pFallbackProxy)
            return E_FAIL;
        m_pFallbackProxy->m_strProxyName = "FallbackProxy";
        m_pFallbackProxy->SetChanged();
    }
    m_pFallbackProxy->m_pUniform.Set(pUniform);
    return S_OK;
}

HRESULT XOglContext::ClearFallbackProxy()
{
    Hold<XUniformProxy>(m_pFallbackProxy, nullptr);
    return S_OK;
}

HRESULT XOglContext::SetTextureOverlay(uint32_t uFirstHandle, uint32_t uLastHandle, uint32_t uCellSize)
{
    m_uOverlayFirst = uFirstHandle;
    m_uOverlayLast = uLastHandle;
    m_uOverlayCell = uCellSize;
    return S_OK;
}

HRESULT XOglContext::DrawTextureOverlay()
{
    // A last handle of 0 switches the overlay off, as GL texture names start at 1.
    if (!m_uOverlayLast)
        return S_OK;
    // The overlay belongs on the window, so the current canvas is left first. It is not set again
    // afterwards.
    SetCanvas(nullptr);
    XglPushScreenMatrices();
    // Everything below is put back by the pops: the state cache and the
    // render-state manager see no change.
    g_Gl.PushAttrib(GL_ALL_ATTRIB_BITS);
    g_Gl.PushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    g_Gl.Enable(GL_TEXTURE_2D);
    for (GLenum uCap : {GL_BLEND, GL_CULL_FACE, GL_ALPHA_TEST, GL_LIGHTING})
        g_Gl.Disable(uCap);
    // With GL_ALWAYS the quads pass in front of whatever the scene left in the depth buffer.
    g_Gl.DepthFunc(GL_ALWAYS);
    for (GLenum uArray : {GL_COLOR_ARRAY, GL_EDGE_FLAG_ARRAY, GL_INDEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY,
                          GL_VERTEX_ARRAY})
        g_Gl.DisableClientState(uArray);
    // The quads use fixed-function texturing, which an active vertex or fragment program would
    // replace.
    DisableVertexProfile();
    DisableFragmentProfile();

    GLint anViewport[4] = {0, 0, 1, 1};
    g_Gl.GetIntegerv(GL_VIEWPORT, anViewport);
    // The cell as a fraction of the viewport: 128 on a viewport 512 wide gives 0.25. The starting
    // values above and the max with 1 keep the division from being by zero.
    const float fCellW = static_cast<float>(m_uOverlayCell) / static_cast<float>(std::max(anViewport[2], 1));
    const float fCellH = static_cast<float>(m_uOverlayCell) / static_cast<float>(std::max(anViewport[3], 1));
    std::vector<OverlayEntry> entries;
    // ForEachLive visits instances of exactly one class, so the derived texture class needs its
    // own pass.
    ForEachLive<XTextureMap>([&](XTextureMap* p) { AddOverlayEntry(entries, p, fCellW, fCellH); });
    ForEachLive<XOglTextureMap>([&](XOglTextureMap* p) { AddOverlayEntry(entries, p, fCellW, fCellH); });
    // Sorting puts equal handles side by side, which is what lets the loop below drop duplicates
    // by looking at the previous one.
    std::sort(entries.begin(), entries.end(),
              [](const OverlayEntry& a, const OverlayEntry& b) { return a.uHandle < b.uHandle; });
    float x = -1.0f, y = -1.0f;
    uint32_t uPrevious = 0;
    for (const OverlayEntry& e : entries)
    {
        // Several texture maps can share one GL texture, which is drawn once. Both ends of the
        // handle range are included.
        if (e.uHandle == uPrevious || e.uHandle < m_uOverlayFirst || e.uHandle > m_uOverlayLast)
            continue;
        uPrevious = e.uHandle;
        g_Gl.BindTexture(GL_TEXTURE_2D, e.uHandle);
        g_Gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
        g_Gl.Begin(GL_QUADS);
        g_Gl.TexCoord2f(0, 0);
        g_Gl.Vertex3f(x, y, -1.0f);
        g_Gl.TexCoord2f(0, 1);
        g_Gl.Vertex3f(x, y + e.fHeight, -1.0f);
        g_Gl.TexCoord2f(1, 1);
        g_Gl.Vertex3f(x + e.fWidth, y + e.fHeight, -1.0f);
        g_Gl.TexCoord2f(1, 0);
        g_Gl.Vertex3f(x + e.fWidth, y, -1.0f);
        g_Gl.End();
        // Moves on by the whole cell and not by the shrunken quad, so the grid stays even. With a
        // cell width of 0.25 a row starts at -1 and wraps once x is above 0.75, which makes eight
        // quads.
        x += fCellW;
        if (x > 1.0f - fCellW)
        {
            x = -1.0f;
            y += fCellH;
        }
    }
    // The pops mirror the pushes in reverse order, with the screen matrices last as they were
    // pushed first.
    g_Gl.PopClientAttrib();
    g_Gl.PopAttrib();
    XglPopScreenMatrices();
    return S_OK;
}

HRESULT XOglContext::ResetShapeBindings()
{
    // The handles name parameters of programs of this context: the next
    // draw looks them up again.
    auto Reset = [](XPsShape* p) {
        p->m_bGeometryParameterHandlesValid = false;
        p->m_bTextureParameterHandlesValid = false;
        if (XPsShaderInstance* pShader = QorDynamicCast<XPsShaderInstance>(p->m_pShader.Get()))
            pShader->InvalidateParameterHandles();
    };
    ForEachLive<XPsShape>(Reset);
    ForEachLive<XPsSkinShape>(Reset);
    ForEachLive<XPsMultiShape>(Reset);
    ForEachLive<XPsGeoBatch>([](XPsGeoBatch* p) {
        // A batch keeps its handles in the uniforms themselves, so they are zeroed one by one;
        // entries can be null.
        XUniformInstance* const* ppUniforms = p->m_Uniforms.Elements<XUniformInstance*>();
        for (uint32_t i = 0; i < p->m_Uniforms.GetCount(); ++i)
            if (ppUniforms[i])
                ppUniforms[i]->m_uParameterHandle = 0;
    });
    return S_OK;
}

HRESULT XOglContext::InvalidateProxyTextures()
{
    // Marks each live proxy texture as changed, so that whatever was worked out from it in this
    // context is not taken as current.
    ForEachLive<XPsProxyTexture>([](XContainer* p) { p->SetChanged(); });
    return S_OK;
}

HRESULT XOglContext::InvalidateUniformProxies()
{
    ForEachLive<XUniformProxy>([](XContainer* p) { p->SetChanged(); });
    return S_OK;
}

HRESULT XOglContext::InvalidatePrograms()
{
    // Vertex and fragment programs are separate classes, hence two passes. They are only marked
    // here; no GL program is deleted.
    ForEachLive<XPsVertProg>([](XContainer* p) { p->SetChanged(); });
    ForEachLive<XPsFragProg>([](XContainer* p) { p->SetChanged(); });
    return S_OK;
}

// Writes the ten register and unregister methods, which differ only in name. Each passes its
// arguments to the ledger method of the same name and gives E_FAIL when there is no ledger.
#define QOR_FORWARD_TO_LEDGER(Name)                                                                           \
    HRESULT XOglContext::Name(XContainer* pOwner, uint32_t uHandle)                                           \
    {                                                                                                         \
        return m_pLedger ? m_pLedger->Name(pOwner, uHandle) : E_FAIL;                                         \
    }
QOR_FORWARD_TO_LEDGER(RegisterTexture)
QOR_FORWARD_TO_LEDGER(UnregisterTexture)
QOR_FORWARD_TO_LEDGER(RegisterSlProgram)
QOR_FORWARD_TO_LEDGER(UnregisterSlProgram)
QOR_FORWARD_TO_LEDGER(RegisterPsProgram)
QOR_FORWARD_TO_LEDGER(UnregisterPsProgram)
QOR_FORWARD_TO_LEDGER(RegisterDisplayList)
QOR_FORWARD_TO_LEDGER(UnregisterDisplayList)
QOR_FORWARD_TO_LEDGER(RegisterBuffer)
QOR_FORWARD_TO_LEDGER(UnregisterBuffer)
#undef QOR_FORWARD_TO_LEDGER
