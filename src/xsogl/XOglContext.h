// The renderer's OpenGL rendering context. It owns the GL context made on
// the window, the one framebuffer object every off-screen canvas renders
// through, the GL state-cache record, and the named render surfaces,
// canvases and uniform proxies the scene script and the draw traversal look
// up. Every GL call goes through the GL function table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/QorObject.h"
#include "xs/IXRenderContext.h"
#include "xsogl/XglApiState.h"
#include "xsogl/XOglWindowServices.h"

class IXOglWindow;
class XOglApiResourceManager;
class IXOglRenderSurface;
class XContainer;
class XUniform;
class XPsProg;
class XSlShader;
class XString;

inline constexpr GUID IID_IXOglRenderContext = {
    0x5D7A3C19, 0xE42B, 0x4F68, {0x8A, 0x93, 0x1C, 0x6E, 0x05, 0xB7, 0xD2, 0x4F}};
inline constexpr GUID CLSID_XOglContext = {0x94E2B6A0, 0x1F3D, 0x4C87, {0xB5, 0x6C, 0x7A, 0x08, 0xE3, 0x19, 0x5D, 0x62}};

// Vendor codes from the first letter of the GL vendor string.
enum XOglVendor : uint32_t
{
    kOglVendorOther = 0,
    kOglVendorNvidia = 1,
    kOglVendorAti = 2,
    kOglVendorIntel = 3,
};

class IXOglRenderContext : public IXRenderContext
{
public:
    virtual HRESULT Create(IXUnknown* pTarget) = 0;
    virtual HRESULT MakeCurrent() = 0;
    virtual HRESULT ReleaseCurrent() = 0;
    virtual IXOglWindow* GetTargetWindow() = 0;
    virtual HRESULT BeginFrame() = 0;
    virtual HRESULT Clear(uint32_t uFlags) = 0;
    virtual HRESULT SetClearColour(const float* pRgba) = 0;
    virtual float* GetClearColour(float* pRgba) = 0;
    virtual HRESULT SetClearDepth(float fDepth) = 0;
    virtual float GetClearDepth() = 0;
    virtual HRESULT SetClearStencil(int32_t nValue) = 0;
    virtual int32_t GetClearStencil() = 0;
    virtual HRESULT SetViewport(int32_t x, int32_t y, int32_t nWidth, int32_t nHeight) = 0;
    virtual HRESULT GetViewport(int32_t* px, int32_t* py, int32_t* pnWidth, int32_t* pnHeight) = 0;
    virtual HRESULT CreateRenderSurface(const char* pszName, uint32_t uWidth, uint32_t uHeight, uint32_t uFormat) = 0;
    virtual HRESULT AddRenderSurface(XTextureMap* pTexture) = 0;
    virtual HRESULT CreateCanvas(const char* pszName, const char* pszColour, bool bResolveColour,
                                 const char* pszDepth, bool bResolveDepth) = 0;
    virtual XTextureMap* FindRenderSurface(const char* pszName) = 0;
    virtual HRESULT SetDefaultSurface(XTextureMap* pTexture) = 0;
    virtual HRESULT ClearDefaultSurface() = 0;
    virtual HRESULT SetCanvas(XRenderCanvas* pCanvas) = 0;
    virtual HRESULT ClearCanvas() = 0;
    virtual XRenderCanvas* GetCanvas() = 0;
    virtual HRESULT ClearSurfacesAndCanvases() = 0;
    virtual HRESULT AddUniformProxy(XUniformProxy* pProxy) = 0;
    virtual HRESULT ClearUniformProxies() = 0;
    virtual HRESULT SetFallbackUniform(XUniform* pUniform) = 0;
    virtual HRESULT ClearFallbackProxy() = 0;
    // The developer overlay: the textures whose handles lie in [first, last]
    // drawn side by side over the window, cells of the given size. A last
    // handle of 0 (the default) switches it off.
    virtual HRESULT DrawTextureOverlay() = 0;
    virtual HRESULT SetTextureOverlay(uint32_t uFirstHandle, uint32_t uLastHandle, uint32_t uCellSize) = 0;
    // Forget what GL-side state the scene containers cache: shape bindings,
    // and the changed bit set on every proxy texture, uniform proxy and
    // program so they are resolved or compiled again.
    virtual HRESULT ResetShapeBindings() = 0;
    virtual HRESULT InvalidateProxyTextures() = 0;
    virtual HRESULT InvalidateUniformProxies() = 0;
    virtual HRESULT InvalidatePrograms() = 0;
    // Adopts a GL context made elsewhere (an SDL GL context) for the target.
    virtual HRESULT AttachContext(void* pGlContext, IXUnknown* pTarget) = 0;
    virtual void* GetGlContext() = 0;
};
QOR_DECLARE_IID(IXOglRenderContext, IID_IXOglRenderContext);

class XOglContext : public QorObject<IXOglRenderContext, QOR::OnHeap>, public IXOglShaderCompiler
{
    QOR_DECLARE_CLASS(XOglContext)
    QOR_BEGIN_INTERFACE_MAP(XOglContext)
        QOR_INTERFACE_ENTRY(IXOglRenderContext)
        QOR_INTERFACE_ENTRY(IXRenderContext)
    QOR_END_INTERFACE_MAP()
public:
    XOglContext();
    ~XOglContext() override;

    HRESULT SetProjectionMatrix(const XMatrix4f& m) override;
    XMatrix4f* GetProjectionMatrix(XMatrix4f& out) override;
    HRESULT SetModelViewMatrix(const XMatrix4f& m) override;
    XMatrix4f* GetModelViewMatrix(XMatrix4f& out) override;
    XRenderCanvas* FindCanvas(const char* pszName) override;
    XUniformProxy* FindUniformProxy(const char* pszName) override;

    // Creates the GL context on the target window and makes it current; a
    // context that cannot be made current is not kept (E_FAIL).
    HRESULT Create(IXUnknown* pTarget) override;
    HRESULT MakeCurrent() override;
    HRESULT ReleaseCurrent() override;
    IXOglWindow* GetTargetWindow() override { return m_pTargetWindow; }
    HRESULT BeginFrame() override { return S_OK; }
    // Bit 0 colour, bit 1 depth (written even while depth writes are off),
    // bit 2 stencil.
    HRESULT Clear(uint32_t uFlags) override;
    HRESULT SetClearColour(const float* pRgba) override;
    float* GetClearColour(float* pRgba) override;
    HRESULT SetClearDepth(float fDepth) override;
    float GetClearDepth() override;
    HRESULT SetClearStencil(int32_t nValue) override;
    int32_t GetClearStencil() override;
    HRESULT SetViewport(int32_t x, int32_t y, int32_t nWidth, int32_t nHeight) override;
    HRESULT GetViewport(int32_t* px, int32_t* py, int32_t* pnWidth, int32_t* pnHeight) override;
    HRESULT CreateRenderSurface(const char* pszName, uint32_t uWidth, uint32_t uHeight, uint32_t uFormat) override;
    HRESULT AddRenderSurface(XTextureMap* pTexture) override;
    HRESULT CreateCanvas(const char* pszName, const char* pszColour, bool bResolveColour, const char* pszDepth,
                         bool bResolveDepth) override;
    XTextureMap* FindRenderSurface(const char* pszName) override;
    // The colour buffer of the canvas of that name, else the render surface
    // of exactly that name (a canvas buffer is also named by its colour
    // surface); null when neither exists.
    XTextureMap* FindCanvasTexture(const char* pszName) override;
    HRESULT SetDefaultSurface(XTextureMap* pTexture) override;
    HRESULT ClearDefaultSurface() override;
    // Binds the canvas's buffers to the framebuffer object (null, or a
    // canvas without buffers, draws to the window). E_FAIL when the
    // framebuffer is not complete; the canvas stays current.
    HRESULT SetCanvas(XRenderCanvas* pCanvas) override;
    HRESULT ClearCanvas() override;
    XRenderCanvas* GetCanvas() override { return m_pCanvas; }
    HRESULT ClearSurfacesAndCanvases() override;
    HRESULT AddUniformProxy(XUniformProxy* pProxy) override;
    HRESULT ClearUniformProxies() override;
    HRESULT SetFallbackUniform(XUniform* pUniform) override;
    HRESULT ClearFallbackProxy() override;
    HRESULT DrawTextureOverlay() override;
    HRESULT SetTextureOverlay(uint32_t uFirstHandle, uint32_t uLastHandle, uint32_t uCellSize) override;
    HRESULT ResetShapeBindings() override;
    HRESULT InvalidateProxyTextures() override;
    HRESULT InvalidateUniformProxies() override;
    HRESULT InvalidatePrograms() override;
    HRESULT AttachContext(void* pGlContext, IXUnknown* pTarget) override;
    void* GetGlContext() override { return m_pGlContext; }

    // Registration of GL objects, forwarded to the ledger.
    HRESULT RegisterTexture(XContainer* pOwner, uint32_t uHandle);
    HRESULT UnregisterTexture(XContainer* pOwner, uint32_t uHandle);
    HRESULT RegisterSlProgram(XContainer* pOwner, uint32_t uHandle);
    HRESULT UnregisterSlProgram(XContainer* pOwner, uint32_t uHandle);
    HRESULT RegisterPsProgram(XContainer* pOwner, uint32_t uHandle);
    HRESULT UnregisterPsProgram(XContainer* pOwner, uint32_t uHandle);
    HRESULT RegisterDisplayList(XContainer* pOwner, uint32_t uHandle);
    HRESULT UnregisterDisplayList(XContainer* pOwner, uint32_t uHandle);
    HRESULT RegisterBuffer(XContainer* pOwner, uint32_t uHandle);
    HRESULT UnregisterBuffer(XContainer* pOwner, uint32_t uHandle);

    // Shader programs, compiled through the shader layer
    // (XOglContextPrograms.cpp). Options go to every compilation after
    // the vendor's define ("-D_ATI", "-D_INTEL"). A context on a window
    // takes the window's shader define list when it is made and whenever
    // the list changes.
    HRESULT SetCompileOptions(const std::vector<XString>& options) override;
    // The options array as the compiler gets it (null-terminated).
    const char* const* GetCompileOptions() const { return m_CompileOptions.data(); }
    uint32_t GetCompileOptionSlots() const { return static_cast<uint32_t>(m_CompileOptions.size()); }
    // Compiles the program's text (again), registering it with the ledger.
    // E_FAIL when the text does not compile cleanly; a text that failed is
    // not tried again until it (or the options) change.
    HRESULT CompileProgram(XPsProg* pProgram);
    // Compiles the shading-language shader's selected programs that are
    // marked changed, each tied to its program in the ledger, with the same
    // options and the same memory of failed texts. The first failure is
    // returned.
    HRESULT CompileSlShader(XSlShader* pShader);
    uint32_t GetVertexProfile();
    uint32_t GetFragmentProfile();
    HRESULT EnableVertexProfile();
    HRESULT EnableFragmentProfile();
    HRESULT DisableVertexProfile();
    HRESULT DisableFragmentProfile();
    uint32_t GetCgContext() const { return m_uShaderContext; }
    // What the last failed compilation reported (empty when none failed).
    const std::string& GetLastCompileListing() const { return m_strCompileListing; }

    uint32_t GetFramebufferName() const { return m_uFramebuffer; }
    uint32_t GetVendor() const { return m_uVendor; }
    XglApiState& GetApiState() { return m_ApiState; }
    // The vendor code of a GL vendor string.
    static uint32_t VendorOf(const char* pszVendor);

private:
    bool SelectTarget(IXUnknown* pTarget);
    void SetDefaultState();
    void DropTargets();
    void DestroyGlContext();

    std::vector<XRenderCanvas*> m_Canvases;
    std::vector<XTextureMap*> m_Surfaces;
    XRenderCanvas* m_pCanvas = nullptr;
    std::vector<XUniformProxy*> m_Proxies;
    XTextureMap* m_pDefaultSurface = nullptr;
    XUniformProxy* m_pFallbackProxy = nullptr;
    uint32_t m_uOverlayFirst = 0;
    uint32_t m_uOverlayLast = 0;
    uint32_t m_uOverlayCell = 128;

    IXOglWindow* m_pTargetWindow = nullptr;
    IXOglRenderSurface* m_pTargetSurface = nullptr;
    XOglApiResourceManager* m_pLedger = nullptr;
    void* m_pGlContext = nullptr; // SDL_GLContext
    XglApiState m_ApiState;
    bool m_bProbed = false;
    int32_t m_anViewport[4] = {};
    uint32_t m_uFramebuffer = 0;
    uint32_t m_uVendor = kOglVendorOther;

    void CreateShaderContext();
    void DestroyShaderContext();
    // Compiles a created program (sizing "skinMatrixs" first when
    // uArraySize is not 0); false when the compilation left a listing.
    bool CompileCreated(uint32_t uHandle, uint32_t uArraySize);
    // Remembers that the text of this key failed, with its listing.
    HRESULT CompileFailed(uint64_t uKey, const char* pszListing);
    bool HasFailedBefore(uint64_t uKey) const;
    friend class XOglSlCompiler;
    uint32_t m_uShaderContext = 0;
    uint32_t m_uVertexProfile = 0;
    uint32_t m_uFragmentProfile = 0;
    bool m_bVertexProfileEnabled = false;
    bool m_bFragmentProfileEnabled = false;
    std::vector<std::string> m_CompileOptionText;
    std::vector<const char*> m_CompileOptions{nullptr, nullptr};
    // Keys of the texts that failed to compile with the options in force.
    std::vector<uint64_t> m_FailedPrograms;
    std::string m_strCompileListing;
};
