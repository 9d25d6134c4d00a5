/*
 * Carries the game's render setup across a display reset. Register adds the handler to the render
 * manager; PreDeviceChange then takes references to named surfaces and colour proxies and notes
 * whether the window is minimised, and PostDeviceChange hands the objects over, drops the
 * references and runs the other setup steps. Both reach the game through g_pSteps, one set shared
 * by all handlers. Three of the default steps go on to g_Hooks, where an unset hook does nothing.
 */
#include "grubs/World/OglGameRenderEventHandler.h"

#include <SDL.h>

#include "grubs/Landscape3D/Fluid.h"
#include "grubs/Landscape3D/SmokeEffect.h"
#include "grubs/World/AntiAliasing.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/BaseBackground.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/World/SceneScriptMan.h"
#include "grubs/World/ShadowMan.h"
#include "grubs/World/WorldUnit.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameIds.h"
#include "grubs/framework/GameUnit.h"
#include "qorhelp/IXCamera.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglContext.h"
#include "grubs/framework/SeamAudit.h"

QOR_IMPLEMENT_CLASS(OglGameRenderEventHandler, OglGameRenderEventHandler, &CLSID_OglGameRenderEventHandler,
                    &g_GameUnit)

const char* const OglGameRenderEventHandler::kSurfaceNames[kKeptSurfaces] = {"ThemeLightmap", "WaterRefection",
                                                                             "ThemeRipplesColour", "ThemeSkylight"};
const char* const OglGameRenderEventHandler::kShadowColour = "Themeshadowcolour";
const char* const OglGameRenderEventHandler::kWaterColour = "ThemeWaterColour";

namespace
{
RenderResetSteps g_DefaultSteps;
RenderResetSteps* g_pSteps = &g_DefaultSteps;
RenderResetHooks g_Hooks;

// Null when there is no render manager or it is not the OpenGL one, so each default step that uses
// the context has to test for it.
XOglContext* Context()
{
    XOpenGLRenderManager* pRender = dynamic_cast<XOpenGLRenderManager*>(QorGetRenderManager());
    return pRender ? pRender->GetOglContext() : nullptr;
}

// Swaps one held reference for another; a null pNew just lets go. The new object is referenced
// before the old one is released, because when both are the same object and this is its last
// reference, releasing first would destroy it.
template <class T>
void Hold(T*& rpHeld, T* pNew)
{
    if (pNew)
        pNew->AddRef();
    if (rpHeld)
        rpHeld->Release();
    rpHeld = pNew;
}
} // namespace

XTextureMap* RenderResetSteps::FindSurface(const char* pszName)
{
    XOglContext* pContext = Context();
    return pContext ? pContext->FindRenderSurface(pszName) : nullptr;
}

XUniformProxy* RenderResetSteps::FindUniformProxy(const char* pszName)
{
    XOglContext* pContext = Context();
    return pContext ? QorDynamicCast<XUniformProxy>(pContext->FindUniformProxy(pszName)) : nullptr;
}

void RenderResetSteps::AddSurface(XTextureMap* pSurface)
{
    if (XOglContext* pContext = Context())
        pContext->AddRenderSurface(pSurface);
}

void RenderResetSteps::AddUniformProxy(XUniformProxy* pProxy)
{
    if (XOglContext* pContext = Context())
        pContext->AddUniformProxy(pProxy);
}

void RenderResetSteps::LoadSceneScript()
{
    if (SceneScriptMan* p = SceneScriptMan::GetInstance())
        p->LoadSceneScript();
}

// The qualified call runs the base class's GetCamera even if GameApp overrides it.
IXCamera* RenderResetSteps::GetAppCamera()
{
    GameApp* pApp = GameApp::Get();
    return pApp ? pApp->Qor3dAppBase::GetCamera() : nullptr;
}

void RenderResetSteps::RebindLayerCameras()
{
    if (GameApp* pApp = GameApp::Get())
        pApp->SetupRenderLayers();
}

void RenderResetSteps::RefreshAntiAliasing()
{
    if (AntiAliasing* p = AntiAliasing::GetInstance())
        p->Refresh();
}

void RenderResetSteps::SetHudReload()
{
    if (g_Hooks.SetHudReload)
        g_Hooks.SetHudReload();
}

void RenderResetSteps::FitFrontEndCamera()
{
    if (g_Hooks.FitFrontEndCamera)
        g_Hooks.FitFrontEndCamera();
}

void RenderResetSteps::ResizeSmoke(int32_t nWidth, int32_t nHeight)
{
    if (SmokeEffect* p = SmokeEffect::GetInstance())
        p->OnScreenResize(nWidth, nHeight);
}

void RenderResetSteps::SetWaterRenderInputs()
{
    if (DynamicWaterMan* p = DynamicWaterMan::GetInstance())
        p->SetRenderInputs();
}

void RenderResetSteps::SetupFluid()
{
    if (Fluid* p = Fluid::GetInstance())
        p->SetupPasses();
}

bool RenderResetSteps::UpdateBackgroundScreenSize()
{
    BackgroundMan* pMan = BackgroundMan::GetInstance();
    BaseBackground* pBackground = pMan ? pMan->GetBackground() : nullptr;
    if (!pBackground)
        return false;
    pBackground->UpdateScreenSize();
    return true;
}

void RenderResetSteps::BindShadowLocator(const char* pszPrimary, const char* pszSecondary)
{
    if (ShadowMan* p = ShadowMan::GetInstance())
        p->SetupFromLayers(pszPrimary, pszSecondary);
}

// Asks SDL for the window of the current GL context; without one the answer is false.
bool RenderResetSteps::IsWindowMinimised()
{
    SDL_Window* pWindow = SDL_GL_GetCurrentWindow();
    return pWindow && (SDL_GetWindowFlags(pWindow) & SDL_WINDOW_MINIMIZED) != 0;
}

void RenderResetSteps::MinimiseWindow()
{
    if (SDL_Window* pWindow = SDL_GL_GetCurrentWindow())
        SDL_MinimizeWindow(pWindow);
}

void RenderResetSteps::SetCompileOptions()
{
    XOglContext* pContext = Context();
    GameApp* pApp = GameApp::Get();
    if (pContext && pApp)
        pContext->SetCompileOptions(pApp->GetShaderDefines());
}

void RenderResetSteps::CameraManTakeCamera()
{
    if (g_Hooks.CameraManTakeCamera)
        g_Hooks.CameraManTakeCamera();
}

RenderResetSteps& OglGameRenderEventHandler::GetSteps()
{
    return *g_pSteps;
}

// g_pSteps is kept non-null here, which GetSteps relies on when it dereferences it. A replacement
// set must stay alive until another call takes it out.
void OglGameRenderEventHandler::SetSteps(RenderResetSteps* pSteps)
{
    g_pSteps = pSteps ? pSteps : &g_DefaultSteps;
}

RenderResetHooks& OglGameRenderEventHandler::GetHooks()
{
    return g_Hooks;
}

// m_pRenderManager holds no reference, so it is used only while it is still the current manager.
// Comparing the addresses does not touch an object that may be gone.
OglGameRenderEventHandler::~OglGameRenderEventHandler()
{
    if (m_pRenderManager && m_pRenderManager == QorGetRenderManager())
        m_pRenderManager->RemoveRenderEventHandler(this);
    ReleaseKept();
}

void OglGameRenderEventHandler::Register(IXRenderManager* pRenderManager)
{
    m_pRenderManager = pRenderManager;
    if (pRenderManager)
        pRenderManager->AddRenderEventHandler(this);
}

void OglGameRenderEventHandler::ReleaseKept()
{
    for (XTextureMap*& p : m_apSurfaces)
        Hold(p, static_cast<XTextureMap*>(nullptr));
    Hold(m_pShadowColour, static_cast<XUniformProxy*>(nullptr));
    Hold(m_pWaterColour, static_cast<XUniformProxy*>(nullptr));
}

HRESULT OglGameRenderEventHandler::PreDeviceChange(const XDisplaySettings&)
{
    // kSurfaceNames and m_apSurfaces are both indexed by eKept, so the name table has to keep the
    // enum's order. The references taken here let the objects outlive the old context's own.
    RenderResetSteps& steps = GetSteps();
    // Each replaces (and lets go of) what an earlier pre-reset kept.
    for (int32_t i : {kSkylight, kLightmap, kWaterReflection, kRipplesColour})
        Hold(m_apSurfaces[i], steps.FindSurface(kSurfaceNames[i]));
    // A proxy that is not found empties its slot, so a colour kept from an earlier reset is not
    // handed on.
    Hold(m_pShadowColour, steps.FindUniformProxy(kShadowColour));
    Hold(m_pWaterColour, steps.FindUniformProxy(kWaterColour));
    // The new window comes up shown: remember how the old one was.
    m_bMinimised = steps.IsWindowMinimised();
    return S_OK;
}

HRESULT OglGameRenderEventHandler::PostDeviceChange(const XDisplaySettings& settings)
{
    RenderResetSteps& steps = GetSteps();
    steps.LoadSceneScript();
    // The camera's position and target are copied out before the layers are rebound and written
    // back afterwards. The camera is fetched again for that, so the values reach whichever one the
    // application returns by then.
    bool bCamera = false;
    XVector3f position = {}, target = {};
    if (IXCamera* pCamera = steps.GetAppCamera())
    {
        bCamera = true;
        position = pCamera->GetPosition();
        target = pCamera->GetTarget();
    }
    steps.RebindLayerCameras();
    steps.RefreshAntiAliasing();
    steps.SetHudReload();
    if (bCamera)
        if (IXCamera* pCamera = steps.GetAppCamera())
        {
            pCamera->SetPosition(position.x, position.y, position.z);
            pCamera->SetTarget(target.x, target.y, target.z);
        }
    steps.FitFrontEndCamera();
    steps.ResizeSmoke(static_cast<int32_t>(settings.uWidth), static_cast<int32_t>(settings.uHeight));
    steps.SetWaterRenderInputs();
    steps.SetupFluid();
    // The kept object goes to the new context before our reference is dropped, so it is still
    // alive during the call. The slot ends null, and a second PostDeviceChange without a new
    // PreDeviceChange hands nothing over twice.
    auto handSurface = [&steps](XTextureMap*& rp) {
        if (rp)
            steps.AddSurface(rp);
        Hold(rp, static_cast<XTextureMap*>(nullptr));
    };
    auto handProxy = [&steps](XUniformProxy*& rp) {
        if (rp)
            steps.AddUniformProxy(rp);
        Hold(rp, static_cast<XUniformProxy*>(nullptr));
    };
    handSurface(m_apSurfaces[kSkylight]);
    handProxy(m_pShadowColour);
    handProxy(m_pWaterColour);
    handSurface(m_apSurfaces[kLightmap]);
    handSurface(m_apSurfaces[kWaterReflection]);
    handSurface(m_apSurfaces[kRipplesColour]);
    // The shadow locator is set from the layers only when there is no background to take the new
    // screen size.
    if (!steps.UpdateBackgroundScreenSize())
        steps.BindShadowLocator("Main:GuiBackground", "MainBack:Background");
    // Minimising waits until the size-dependent steps above are done. Clearing the flag keeps a
    // later call without its own PreDeviceChange from minimising again.
    if (m_bMinimised)
        steps.MinimiseWindow();
    m_bMinimised = false;
    steps.SetCompileOptions();
    steps.CameraManTakeCamera();
    return S_OK;
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM_ENTRIES(RenderResetHooks, g_Hooks, SetHudReload, FitFrontEndCamera, CameraManTakeCamera)
