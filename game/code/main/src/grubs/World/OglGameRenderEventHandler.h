// The game's listener for the render manager's display resets. A reset
// destroys and re-creates the window, the GL context and every render
// surface, and with them everything the game set up on them. Before it the
// handler keeps the theme's named render surfaces and colour proxies; after
// it, it hands them to the new context and has every render-dependent part
// of the game set itself up again for the new screen, in a fixed order, so
// that a match survives a switch to full screen.
//
// The steps go through RenderResetSteps, whose defaults act on the game's
// services (each guarded by the presence of what it acts on); tests put a
// recording set in its place.
#pragma once

#include <cstdint>

#include "qorhelp/IXRenderManager.h"
#include "xbase/QorObject.h"

class IXCamera;
class XTextureMap;
class XUniformProxy;

class RenderResetSteps
{
public:
    virtual ~RenderResetSteps() = default;
    // The context's named objects: a surface it does not hold comes back as
    // its default surface, a proxy it does not hold as null.
    virtual XTextureMap* FindSurface(const char* pszName);
    virtual XUniformProxy* FindUniformProxy(const char* pszName);
    virtual void AddSurface(XTextureMap* pSurface);
    virtual void AddUniformProxy(XUniformProxy* pProxy);
    virtual void LoadSceneScript();
    // The application's current camera (borrowed), or null.
    virtual IXCamera* GetAppCamera();
    virtual void RebindLayerCameras();
    virtual void RefreshAntiAliasing();
    virtual void SetHudReload();
    virtual void FitFrontEndCamera();
    virtual void ResizeSmoke(int32_t nWidth, int32_t nHeight);
    virtual void SetWaterRenderInputs();
    virtual void SetupFluid();
    // The current background's screen size when there is one; false
    // without a background manager or background.
    virtual bool UpdateBackgroundScreenSize();
    virtual void BindShadowLocator(const char* pszPrimary, const char* pszSecondary);
    virtual bool IsWindowMinimised();
    virtual void MinimiseWindow();
    virtual void SetCompileOptions();
    virtual void CameraManTakeCamera();
};

// Seams for the subsystems that are not there yet: each is called when set.
struct RenderResetHooks
{
    void (*SetHudReload)() = nullptr;
    void (*FitFrontEndCamera)() = nullptr;
    void (*CameraManTakeCamera)() = nullptr;
};

class OglGameRenderEventHandler : public QorObject<IXRenderEventHandler, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(OglGameRenderEventHandler)
    QOR_BEGIN_INTERFACE_MAP(OglGameRenderEventHandler)
        QOR_INTERFACE_ENTRY(IXRenderEventHandler)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    enum eKept : int32_t
    {
        kLightmap,
        kWaterReflection,
        kRipplesColour,
        kSkylight,
        kKeptSurfaces
    };
    static const char* const kSurfaceNames[kKeptSurfaces];
    static const char* const kShadowColour;
    static const char* const kWaterColour;

    OglGameRenderEventHandler() = default;
    ~OglGameRenderEventHandler() override;

    // Keeps the theme's named objects of the current context.
    HRESULT PreDeviceChange(const XDisplaySettings& settings) override;
    // Sets the game up again on the new devices.
    HRESULT PostDeviceChange(const XDisplaySettings& settings) override;
    HRESULT DevicesReleased() override { return S_OK; }

    // Registers with the render manager (which keeps a reference) and
    // remembers it for the removal in the destructor.
    void Register(IXRenderManager* pRenderManager);

    XTextureMap* GetKeptSurface(int32_t nKept) const
    {
        return nKept >= 0 && nKept < kKeptSurfaces ? m_apSurfaces[nKept] : nullptr;
    }
    XUniformProxy* GetKeptShadowColour() const { return m_pShadowColour; }
    XUniformProxy* GetKeptWaterColour() const { return m_pWaterColour; }

    static RenderResetSteps& GetSteps();
    // Null brings the defaults back; not owned.
    static void SetSteps(RenderResetSteps* pSteps);
    static RenderResetHooks& GetHooks();

private:
    void ReleaseKept();

    IXRenderManager* m_pRenderManager = nullptr;
    XTextureMap* m_apSurfaces[kKeptSurfaces] = {};
    XUniformProxy* m_pShadowColour = nullptr;
    XUniformProxy* m_pWaterColour = nullptr;
    bool m_bMinimised = false;
};
