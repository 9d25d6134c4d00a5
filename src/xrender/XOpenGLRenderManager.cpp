/*
 * Draws frames by running a scene script: it creates the screen, window, GL context and draw
 * action, sorts each layer's graph into bins, then draws the passes in script order and presents.
 * Initialise or SetFullScreen makes the devices through CreateDevices, and Render returns without
 * drawing until a script is set and the devices exist. The layers' bins are filled once per frame,
 * and RenderPass then marks which of them DrawCollected turns into a display list for the draw
 * action. The picture made by the passes before the live pass can be held for a frame, guarded by
 * m_bSceneDrawn, which device, script and recording changes reset. Screenshots read the window
 * back and go out as 24-bit BMP files.
 */
#include "xrender/XOpenGLRenderManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "platform/gl/XGlSdlLoader.h"
#include "platform/window/XSdlWindow.h"
#include "qorhelp/IXCamera.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "qorhelp/IXResourceManager.h"
#include "qorhelp/QorEngineActivity.h"
#include "xbase/Logging.h"
#include "xbase/QorClassManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XLogStream.h"
#include "xbase/XSaveFile.h"
#include "xrender/SceneScript.h"
#include "xrender/XRenderDebugText.h"
#include "xrender/XRenderUnit.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Bound.h"
#include "xs/XS_Core.h"
#include "xs/XS_CullSort.h"
#include "xs/XS_Image.h"
#include "xs/XS_Main.h"
#include "xs/XS_Scene.h"
#include "xs/XS_Textures.h"
#include "xsogl/XOglCompileAction.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XOglWindow.h"

// One per process: the first request through the central registry makes it
// and registers it there; later requests get the same manager.
QOR_IMPLEMENT_SINGLETON_CLASS(XOpenGLRenderManager, XOpenGLRenderManager, &CLSID_XOpenGLRenderManager,
                              &g_XRenderUnit)

namespace
{
// Holds no reference. The constructor sets it and the destructor clears it, so QorGetRenderManager
// answers null before the manager is made and after it has gone.
IXRenderManager* g_pRenderManager = nullptr;

// The screenshot counter: the next "Screen%03d.bmp" tried.
uint32_t g_uScreenshotCounter = 0;

// A callback node whose header carries this bit (the hidden flag) is not run.
constexpr uint32_t kHiddenHeaderBit = 1u << 26;
// The flag byte bit that marks the draw action's default attributes.
constexpr uint8_t kDefaultAttributeFlag = 0x01;
// glGetString's name of the renderer string (no GL header here).
constexpr uint32_t kGlRenderer = 0x1F01;
// A layer name before a comma fits this many characters less one.
constexpr size_t kMaxLayerName = 256;

// Takes the pointer itself by reference so that it can null it. A second call on the same member
// then does nothing, which lets ReleaseDevices run from a failed start, from Shutdown and again
// from the destructor.
template <class T>
void ReleaseHeld(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

// The cast must go back through IXSerializable because EnsureCanvas stored the canvas through that
// base. A direct cast from IXUnknown could name another base subobject and give a wrong address. A
// null target stays null, which SetCanvas takes as the window.
XRenderCanvas* CanvasOf(IXUnknown* pTarget)
{
    return pTarget ? static_cast<XRenderCanvas*>(static_cast<IXSerializable*>(pTarget)) : nullptr;
}

// Writes byte by byte, low byte first, so the result depends neither on the host's byte order nor
// on the alignment of p. 0x1234 becomes 34 12; bits above the low 16 are dropped.
void PutLe16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The low half goes first. 921654 is 0x000E1036 and is stored as 36 10 0E 00.
void PutLe32(uint8_t* p, uint32_t v)
{
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
}
} // namespace

IXRenderManager* QorGetRenderManager()
{
    return g_pRenderManager;
}

XOpenGLRenderManager::XOpenGLRenderManager()
{
    QOR_CHECK(QorGetRenderManager() == nullptr, "QorGetRenderManager() == 0");
    g_pRenderManager = this;
    // Looked up once, here. If no resource manager exists yet, m_pGrm stays null, and the uses of
    // it elsewhere test for that.
    m_pGrm = QorGetGraphicalResourceManager();
    if (m_pGrm)
        m_pGrm->AddRef();
}

// The order matters: handlers and the debug overlay go first, then the script and scene, then the
// devices. The overlay has to be deleted before ReleaseDevices because its GL objects need the
// context.
XOpenGLRenderManager::~XOpenGLRenderManager()
{
    QOR_CHECK(QorGetRenderManager() == this, "QorGetRenderManager() == this");
    if (g_pRenderManager == this)
        g_pRenderManager = nullptr;
    for (IXRenderEventHandler* pHandler : m_Handlers)
        pHandler->Release();
    m_Handlers.clear();
    // The overlay's GL objects go while their context still exists.
    delete m_pDebugText;
    m_pDebugText = nullptr;
    // The stream came from the overlay just deleted, so the pointer is only forgotten here, not
    // released.
    m_pDebugStream = nullptr;
    ReleaseHeld(m_pScript);
    ReleaseHeld(m_pScene);
    ReleaseHeld(m_pGather);
    ReleaseDevices();
    ReleaseHeld(m_pCullSort);
    ReleaseHeld(m_pBound);
    ReleaseHeld(m_pGrm);
}

// ---- devices ----------------------------------------------------------------

int32_t XOpenGLRenderManager::SelectDisplayMode(IXOglDisplayMode* const* ppModes, uint32_t uCount,
                                                XDisplaySettings* pSettings)
{
    // Scores each mode and keeps the best: 3 points each for exact width and height, 2 each for
    // the lower and upper depth limits, 1 each for the two refresh limits. With 1024 x 768, 16 to
    // 32 bits and 60 to 75 Hz wanted, a 1024 x 768, 32-bit, 60 Hz mode scores 12, and 800 x 600
    // with the same depth and rate scores 6.
    int32_t nBest = -1;
    // Starting at -1 lets the first usable mode win even with a score of 0, so -1 is returned only
    // when the list holds no usable mode.
    int32_t nBestScore = -1;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        IXOglDisplayMode* pMode = ppModes[i];
        if (!pMode)
            continue;
        uint32_t uWidth = 0, uHeight = 0;
        pMode->GetModeSize(&uWidth, &uHeight);
        // A driver without real modes lists an empty one.
        if (uWidth == 0 || uHeight == 0)
            continue;
        const uint32_t uBits = pMode->GetBitsPerPixel();
        const uint32_t uRate = pMode->GetRefreshRate();
        int32_t nScore = 0;
        nScore += uWidth == pSettings->uWidth ? 3 : 0;
        nScore += uHeight == pSettings->uHeight ? 3 : 0;
        nScore += uBits >= pSettings->uDepth ? 2 : 0;
        nScore += uBits <= pSettings->uDepth2 ? 2 : 0;
        nScore += uRate >= pSettings->uRefreshRate ? 1 : 0;
        nScore += uRate <= pSettings->uRefreshRate2 ? 1 : 0;
        // A later mode must do strictly better.
        if (nScore > nBestScore)
        {
            nBestScore = nScore;
            nBest = static_cast<int32_t>(i);
        }
    }
    if (nBest < 0)
        return -1;
    // The settings are overwritten with what the chosen mode really is, and each range of depth
    // and refresh rate collapses to a single value. The caller therefore passes a copy if it may
    // still need the request.
    IXOglDisplayMode* pMode = ppModes[nBest];
    pMode->GetModeSize(&pSettings->uWidth, &pSettings->uHeight);
    pSettings->uDepth = pSettings->uDepth2 = pMode->GetBitsPerPixel();
    pSettings->uRefreshRate = pSettings->uRefreshRate2 = pMode->GetRefreshRate();
    return nBest;
}

// Makes screen, window, context, draw and compile action in that order, each needing the ones
// before it. On failure it returns with whatever was already made still in the members; the caller
// must then call ReleaseDevices, as Initialise and SetFullScreen do. m_Applied is written only at
// the end, so it describes the last set of devices that was completed.
HRESULT XOpenGLRenderManager::CreateDevices()
{
    // A reference, not a copy: a full-screen mode that is accepted below changes m_Requested
    // itself, and the window is then created at that mode's size.
    XDisplaySettings& req = m_Requested;
    m_pScreen = QorCreateHeld<XOglScreen>();
    // Why video could not start is what a user needs to hear; later SDL
    // calls would overwrite it.
    if (!XSdlWindow::IsVideoRunning())
        XSdlWindow::KeepLastError();
    if (!m_pScreen)
        return E_FAIL;
    if (req.bFullScreen && !m_pExternalWindow)
    {
        uint32_t uCount = 0;
        XOglDisplayMode* const* ppModes = m_pScreen->EnumDisplayModes(&uCount);
        // Copied into a vector of interface pointers, because SelectDisplayMode takes an array of
        // IXOglDisplayMode pointers and an array of derived pointers does not convert to one. A
        // null list gives an empty vector.
        std::vector<IXOglDisplayMode*> modes(ppModes, ppModes + (ppModes ? uCount : 0));
        // A mode the display refuses to switch to leaves the request as it
        // was (the window then covers the desktop).
        XDisplaySettings chosen = req;
        const int32_t nMode = SelectDisplayMode(modes.data(), static_cast<uint32_t>(modes.size()), &chosen);
        if (nMode >= 0 && XSUCCEEDED(m_pScreen->SetDisplayMode(modes[static_cast<uint32_t>(nMode)], 0)))
            req = chosen;
    }

    // The last double-buffered format with 5 red bits; the window asks for
    // its own format whatever is chosen.
    uint32_t uFormats = 0;
    XOglPixelFormat* const* ppFormats = m_pScreen->EnumPixelFormats(&uFormats);
    XOglPixelFormat* pFormat = nullptr;
    for (uint32_t i = 0; ppFormats && i < uFormats; ++i)
        if (ppFormats[i]->GetBufferCount() == 2 && ppFormats[i]->GetRedBits() == 5)
            pFormat = ppFormats[i];

    m_pWindow = QorCreateHeld<XOglWindow>();
    if (!m_pWindow)
        return E_FAIL;
    HRESULT hr = S_OK;
    if (m_pExternalWindow)
        hr = m_pWindow->AttachWindow(m_pScreen, m_pExternalWindow);
    else
    {
        XString strTitle;
        if (XFAILED(QorGetRezur()->GetApplicationName(&strTitle)))
            strTitle = "";
        uint32_t uScreenWidth = 0, uScreenHeight = 0;
        m_pScreen->GetResolution(&uScreenWidth, &uScreenHeight);
        // Centres the window, with the x position moved 10 pixels to the right. On a 1920 x 1080
        // screen a 1024 x 768 window goes to x = 960 - 512 + 10 = 458 and y = 540 - 384 = 156. The
        // halves are made signed before subtracting, so a window larger than the screen gets a
        // negative position instead of a huge unsigned one.
        const int32_t x = static_cast<int32_t>(uScreenWidth / 2) - static_cast<int32_t>(req.uWidth / 2) + 10;
        const int32_t y = static_cast<int32_t>(uScreenHeight / 2) - static_cast<int32_t>(req.uHeight / 2);
        hr = m_pWindow->CreateDisplayWindow(m_pScreen, strTitle, x, y, static_cast<int32_t>(req.uWidth),
                                            static_cast<int32_t>(req.uHeight), pFormat, req.bFullScreen != 0);
    }
    if (XFAILED(hr))
    {
        // SDL's error text is kept before the caller's clean-up makes further SDL calls. When
        // video never started, the reason kept at the top of this method is the useful one and
        // must not be replaced.
        if (XSdlWindow::IsVideoRunning())
            XSdlWindow::KeepLastError();
        return hr;
    }
    m_pWindow->SetMessageCallback(&OnWindowMessage, 0);
    XSdlWindow::SetWindowProcedure(&RouteEvent, nullptr);
    // The scene script's passes are the window's render targets.
    m_pWindow->SetRenderTargetSet(m_pScript);

    m_pContext = QorCreateHeld<XOglContext>();
    if (!m_pContext)
        return E_FAIL;
    hr = m_pContext->Create(static_cast<IXOglWindow*>(m_pWindow));
    if (XSUCCEEDED(hr))
        hr = m_pContext->MakeCurrent();
    if (XFAILED(hr))
        return hr;
    // A full-screen window covers the display at the mode's size.
    int32_t nWidth = static_cast<int32_t>(req.uWidth), nHeight = static_cast<int32_t>(req.uHeight);
    // The window is asked for its real size because it can differ from the request, as with an
    // external window. The requested size only serves as the starting value of both variables.
    m_pWindow->GetSize(&nWidth, &nHeight);
    m_pContext->SetViewport(0, 0, nWidth, nHeight);
    XOglDrawAction::SetScreenSize(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nHeight));

    m_pDraw = QorCreateHeld<XOglDrawAction>();
    m_pCompile = QorCreateHeld<XOglCompileAction>();
    if (!m_pDraw || !m_pCompile)
        return E_FAIL;
    m_pDraw->SetRenderContext(m_pContext);
    m_pCompile->SetDrawAction(m_pDraw);

    m_bVSync = XSdlWindow::ApplySwapInterval(req.nVerticalSync);
    m_Applied = req;
    return S_OK;
}

// Can be called with some or all of the devices missing, since each step tests its pointer. The
// event route is cut before the window is released, so that no SDL event is passed on to a window
// that is going away. Users of the context are released before the context, and the context before
// its window and screen.
void XOpenGLRenderManager::ReleaseDevices()
{
    // Pictures in the canvases belong to the context being released, so no later frame may hold
    // them.
    m_bSceneDrawn = false;
    if (m_pScreen && m_Applied.bFullScreen)
        m_pScreen->RestoreDisplayMode();
    if (m_pWindow)
        XSdlWindow::SetWindowProcedure(nullptr, nullptr);
    ReleaseHeld(m_pDraw);
    ReleaseHeld(m_pContext);
    ReleaseHeld(m_pWindow);
    ReleaseHeld(m_pScreen);
    ReleaseHeld(m_pCompile);
    m_bVSync = false;
}

// Gives a fresh draw action its five default attributes and then swaps them for shared records. It
// has to run after every CreateDevices, because the defaults live in the draw action, which is new
// each time.
void XOpenGLRenderManager::SetDefaultOverrides()
{
    // Sets the default bit and leaves the other internal flags as they are. It returns its
    // argument so that marking and storing fit in one statement.
    auto Mark = [](XAttribute* p) {
        p->SetInternalFlags(static_cast<uint8_t>(p->GetInternalFlags() | kDefaultAttributeFlag));
        return p;
    };
    XAttribute* apDefaults[5] = {};
    if (XCullFace* p = QorCreateHeld<XCullFace>())
    {
        p->m_eCullMode = static_cast<decltype(p->m_eCullMode)>(2);
        apDefaults[0] = Mark(p);
    }
    if (XShadeMode* p = QorCreateHeld<XShadeMode>())
    {
        p->m_eShadeMode = static_cast<decltype(p->m_eShadeMode)>(2);
        apDefaults[1] = Mark(p);
    }
    if (XFillMode* p = QorCreateHeld<XFillMode>())
    {
        p->m_eFillMode = static_cast<decltype(p->m_eFillMode)>(3);
        apDefaults[2] = Mark(p);
    }
    if (XIgnoreVertexAlpha* p = QorCreateHeld<XIgnoreVertexAlpha>())
    {
        p->m_bEnable = false;
        apDefaults[3] = Mark(p);
    }
    if (XStencilTest* p = QorCreateHeld<XStencilTest>())
    {
        p->m_bEnable = false;
        apDefaults[4] = Mark(p);
    }
    for (XAttribute* p : apDefaults)
        if (p)
        {
            // The draw action is given the attribute before the creating reference is dropped;
            // from then on the draw action's hold is what keeps it alive.
            m_pDraw->SetOverrideAttribute(p);
            p->Release();
        }
    // Equal attributes elsewhere then share these records.
    IXResourceManager* pResources = QorGetResourceManager();
    if (!pResources)
        return;
    uint32_t uCount = 0;
    XAttribute* const* ppHeld = m_pDraw->GetAttributes(&uCount);
    // The list is copied before the loop because SetOverrideAttribute, called inside it, changes
    // the very set that GetAttributes returned.
    std::vector<XAttribute*> held(ppHeld, ppHeld + (ppHeld ? uCount : 0));
    for (XAttribute* p : held)
    {
        XAttribute* pShared = pResources->ShareAttribute(p);
        if (!pShared)
            continue;
        // Replaces the draw action's own record by the shared one. ShareAttribute hands over a
        // reference, which is released once the draw action has been given the attribute.
        m_pDraw->SetOverrideAttribute(pShared);
        pShared->Release();
    }
}

// The bound action, scene and cull-sort action are made only if missing. They do not depend on a
// window and outlive Shutdown, so a second Initialise keeps them and remakes only the devices.
HRESULT XOpenGLRenderManager::Initialise()
{
    HRESULT hr = CreateDevices();
    if (XFAILED(hr))
    {
        ReleaseDevices();
        return hr;
    }
    if (!m_pBound)
        m_pBound = QorCreateHeld<XBoundAction>();
    if (!m_pScene)
        m_pScene = XScene::Create();
    if (!m_pCullSort)
        m_pCullSort = QorCreateHeld<XCullSortAction>();
    if (m_pGrm && m_pCullSort)
        m_pGrm->Initialise(m_pCullSort);
    const float afBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    m_pContext->SetClearColour(afBlack);
    SetDefaultOverrides();
    return S_OK;
}

// Recording has to end first: SetRecordingGl does nothing without a context, so after
// ReleaseDevices the recorder's function table would stay in place.
HRESULT XOpenGLRenderManager::Shutdown()
{
    // The driver's objects go through the driver's table, and the next
    // context loads the driver's table only when none is loaded.
    SetRecordingGl(false);
    ReleaseDevices();
    return S_OK;
}

// Switches by tearing all devices down and building them again. Handlers hear PreDeviceChange with
// the wanted settings while the old devices still exist, DevicesReleased once they are gone, and
// PostDeviceChange with the settings in force when the new ones are ready. If the new devices
// cannot be made, the last call is not sent and the error is returned.
HRESULT XOpenGLRenderManager::SetFullScreen(bool bFullScreen)
{
    m_Requested.bFullScreen = bFullScreen ? 1 : 0;
    // Handlers may remove themselves while being told.
    const std::vector<IXRenderEventHandler*> handlers = m_Handlers;
    for (IXRenderEventHandler* pHandler : handlers)
        pHandler->PreDeviceChange(m_Requested);
    // The compile action is detached before the draw action is released, so that it does not keep
    // working with the old one.
    if (m_pCompile)
        m_pCompile->SetDrawAction(nullptr);
    // The shader defines are the game's choice, not the window's: the new
    // window compiles with them too.
    std::vector<XString> defines;
    if (m_pWindow)
        defines = m_pWindow->GetShaderDefines();
    ReleaseDevices();
    for (IXRenderEventHandler* pHandler : handlers)
        pHandler->DevicesReleased();
    HRESULT hr = CreateDevices();
    if (XFAILED(hr))
    {
        ReleaseDevices();
        return hr;
    }
    // Set before the handlers' PostDeviceChange, so that shaders compiled by a handler in that
    // call already see the defines.
    m_pWindow->SetShaderDefines(defines);
    const float afBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    m_pContext->SetClearColour(afBlack);
    SetDefaultOverrides();
    for (IXRenderEventHandler* pHandler : handlers)
        pHandler->PostDeviceChange(m_Applied);
    if (m_pCompile)
        m_pCompile->SetDrawAction(m_pDraw);
    return S_OK;
}

HRESULT XOpenGLRenderManager::SetDisplaySettings(const XDisplaySettings& settings)
{
    // Only stored. The settings take effect when CreateDevices next runs, through Initialise or
    // SetFullScreen; GetScreenSize keeps answering from the window or m_Applied until then.
    m_Requested = settings;
    return S_OK;
}

XOglDisplayMode* const* XOpenGLRenderManager::GetDisplayModes(uint32_t* puCount)
{
    if (!m_pScreen)
    {
        if (puCount)
            *puCount = 0;
        return nullptr;
    }
    uint32_t uCount = 0;
    XOglDisplayMode* const* pp = m_pScreen->EnumDisplayModes(&uCount);
    if (puCount)
        *puCount = uCount;
    return pp;
}

HRESULT XOpenGLRenderManager::SetExternalWindow(void* pWindowHandle)
{
    // Also only stored. From the next CreateDevices on, a non-null handle means that the window is
    // attached instead of created and that no display mode is switched.
    m_pExternalWindow = pWindowHandle;
    return S_OK;
}

IXRenderContext* XOpenGLRenderManager::GetRenderContext()
{
    return m_pContext;
}

IXWindow* XOpenGLRenderManager::GetWindow()
{
    // The manager itself implements IXWindow and hands itself out, but only while a real window
    // handle stands behind it; callers must expect null before Initialise and after Shutdown.
    return m_pWindow && m_pWindow->GetWindowHandle() ? static_cast<IXWindow*>(this) : nullptr;
}

const char* XOpenGLRenderManager::GetRendererName() const
{
    const char* psz = m_pContext && g_Gl.GetString ? reinterpret_cast<const char*>(g_Gl.GetString(kGlRenderer))
                                                   : nullptr;
    return psz ? psz : "";
}

// ---- window events ------------------------------------------------------------

void XOpenGLRenderManager::RouteEvent(const void* pEvent, void*)
{
    XOglWindow::HandleEvent(pEvent);
}

void XOpenGLRenderManager::OnWindowMessage(void*, const void* pEvent, XOglWindow* pWindow)
{
    // The callback is static, so the manager is found through the singleton. Messages of another
    // window, or messages that arrive before a callback is set, are dropped, and so are events
    // that TranslateEvent has no translation for.
    XOpenGLRenderManager* pThis = c_pTheInstance;
    if (!pThis || pWindow != pThis->m_pWindow || !pThis->m_pfnEventCallback)
        return;
    uint32_t uEvent = 0, uParam = 0;
    if (XSdlWindow::TranslateEvent(pEvent, &uEvent, &uParam))
        pThis->m_pfnEventCallback(uEvent, uParam, pThis->m_pEventContext);
}

HRESULT XOpenGLRenderManager::SetWindowEventCallback(XWindowEventCallback pfnCallback, void* pContext)
{
    m_pfnEventCallback = pfnCallback;
    m_pEventContext = pContext;
    return S_OK;
}

// ---- frame ------------------------------------------------------------------

bool XOpenGLRenderManager::IsRenderingSuspended()
{
    // The flag belongs to the whole process rather than to this object. It is read and written
    // through an atomic's load and store, and Render tests it once at the start of a frame.
    return g_bEngineSuspended.load();
}

void XOpenGLRenderManager::SetRenderingSuspended(bool bSuspended)
{
    g_bEngineSuspended.store(bSuspended);
}

// Runs one frame: advance time, fill the layers' bins, draw the passes, then overlay and present.
// While paused, suspended or without a script it returns S_OK with nothing changed, so the scene's
// clock stands still. Without devices the clock still advances but nothing is drawn.
HRESULT XOpenGLRenderManager::Render(int32_t nMilliseconds)
{
    if (m_bPaused || !m_pScript || g_bEngineSuspended.load())
        return S_OK;
    QorEngineActivityScope activity;
    if (m_pGrm)
        m_pGrm->Update(static_cast<float>(nMilliseconds) / 1000.0f);
    // Time is summed in whole milliseconds and turned into seconds afterwards, so no rounding
    // error builds up from frame to frame. A total of 90016 gives 90.016 seconds.
    m_nTotalTime += nMilliseconds;
    if (!m_pDraw || !m_pContext || !m_pCullSort || !m_pWindow)
        return S_OK;
    const float fSeconds = static_cast<float>(m_nTotalTime) / 1000.0f;
    m_pCullSort->SetTimeStep(fSeconds);
    m_pDraw->SetTime(fSeconds);
    // Must come before the loop below: the sort modes and entries set there are what the passes
    // draw from, and a later reset would lose them.
    m_pCullSort->ResetBins();
    if (m_bPassTiming)
    {
        // Waiting for the driver before taking the start mark keeps work left over from the
        // previous frame out of the first measured step.
        if (g_Gl.Finish)
            g_Gl.Finish();
        m_nPassMark = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
    }

    // Every layer fills two bins of its own: opaque geometry the first,
    // blended geometry the second (the first too when neither is sorted).
    const uint32_t uLayers = m_pScript->GetNumLayers();
    for (uint32_t i = 0; i < uLayers; ++i)
    {
        SceneLayer* pLayer = m_pScript->GetLayer(i);
        if (!QOR_CHECK(pLayer != nullptr, "The layer's gone missing!"))
            continue;
        XInteriorNode* pRoot = pLayer->GetNode();
        if (!pRoot)
            continue;
        uint32_t uPrimary = kSceneSort_State, uSecondary = kSceneSort_State;
        pLayer->GetSort(&uPrimary, &uSecondary);
        // Layer i owns bins 2i and 2i + 1, so layer 3 fills bins 6 and 7. RenderPass and the prep
        // and cleanup setters compute the same numbers; change them together. With both modes
        // unsorted, opaque and transparent geometry of layer 3 both go to bin 6.
        const uint32_t nBin = 2 * i;
        const bool bOneBin = uPrimary == kSceneSort_Unsorted && uSecondary == kSceneSort_Unsorted;
        m_pCullSort->SetGeomClassBin(kGeomClassOpaque, nBin);
        m_pCullSort->SetGeomClassBin(kGeomClassTransparent, bOneBin ? nBin : nBin + 1);
        // The frame's reset leaves bins unsorted: the layer's modes hold.
        m_pCullSort->SetBinSortMode(nBin, uPrimary);
        m_pCullSort->SetBinSortMode(nBin + 1, uSecondary);
        m_pCullSort->SetName(pLayer->GetName());
        // A layer whose graph reads as it did last frame files last
        // frame's entries again instead of being walked.
        m_pCullSort->ApplyKept(i, pRoot);
    }

    if (m_pScene)
        m_pDraw->DrawScene(m_pScene);
    m_pContext->BeginFrame();
    if (m_bPassTiming)
        MarkPass("cull and sort");
    const uint32_t uPasses = m_pScript->GetNumPasses();
    // The scene's canvases keep their pictures only from a frame that drew
    // them in this context at this size.
    const uint32_t uLive = FindLivePass();
    int32_t nWidth = 0, nHeight = 0;
    GetScreenSize(&nWidth, &nHeight);
    // The scene is held only if the caller asked for it, a valid picture exists, at least one pass
    // precedes the live one, the size is unchanged and GL calls are not being recorded. Any
    // condition that fails gives a full frame instead.
    const bool bHoldScene = m_bHoldScene && m_bSceneDrawn && uLive > 0 && nWidth == m_nSceneWidth &&
                            nHeight == m_nSceneHeight && !m_bRecordingGl;
    // The request counts for one frame only, whether it was granted or not; the caller has to ask
    // again before each frame.
    m_bHoldScene = false;
    // With passes 'Shadow', 'Main' and 'Gui' and 'Gui' as the live pass, uLive is 2. A held frame
    // then draws only 'Gui' over the canvases of the earlier frame; a full frame starts at 0.
    for (uint32_t p = bHoldScene ? uLive : 0; p < uPasses; ++p)
    {
        ScenePass* pPass = m_pScript->GetPass(p);
        m_pCurrentPass = pPass;
        if (pPass && pPass->IsEnabled())
        {
            RenderPass(p, pPass);
            if (m_bPassTiming)
                MarkPass(pPass->GetName());
        }
    }
    m_pCurrentPass = nullptr;
    if (bHoldScene)
        ++m_uFramesSceneHeld;
    else if (uLive > 0)
    {
        // Taken only when the scene passes really ran, so that GetSceneViewShift compares with the
        // view in the canvases and not with that of the last held frame.
        ReadSceneView(&m_SceneView);
        // Recorded, nothing reached the canvases.
        m_bSceneDrawn = !m_bRecordingGl;
        m_nSceneWidth = nWidth;
        m_nSceneHeight = nHeight;
    }
    DrawDebugText();
    m_pContext->DrawTextureOverlay();
    // Unlike the scene view, this is stored for held frames too: HasViewChangedSinceDrawn asks
    // about the last frame rendered, held or full.
    ReadView(&m_DrawnView);
    Present();
    if (m_bPassTiming)
        MarkPass("present");
    return S_OK;
}

namespace
{
// A camera as the view's words: its identity, view and projection.
void AddCamera(IXCamera* pCamera, std::vector<uint32_t>* pView)
{
    // The address is stored as two words, so replacing one camera by another counts as a change
    // even when their matrices are equal. It is widened to 64 bits before the shift because
    // shifting a 32-bit value by 32 is undefined. A camera adds 2 + 16 + 16 = 34 words, a null one
    // just 2.
    const uintptr_t uAddress = reinterpret_cast<uintptr_t>(pCamera);
    pView->push_back(static_cast<uint32_t>(uAddress));
    pView->push_back(static_cast<uint32_t>(static_cast<uint64_t>(uAddress) >> 32));
    if (!pCamera)
        return;
    for (const XMatrix4f* pMatrix : {&pCamera->GetViewMatrix(), &pCamera->GetProjectionMatrix()})
    {
        uint32_t auWords[16];
        static_assert(sizeof(auWords) == sizeof(XMatrix4f), "a 4 x 4 matrix of floats");
        // The floats are copied as raw bits, so views are compared exactly and a change in the
        // last bit is noticed.
        std::memcpy(auWords, pMatrix, sizeof(auWords));
        pView->insert(pView->end(), std::begin(auWords), std::end(auWords));
    }
}
} // namespace

// Flattens the cameras of the layers and the switches and cameras of the passes into one list of
// words, in script order. Only equality of two such lists has a meaning; the words are not read
// back. Without a script the list is empty.
void XOpenGLRenderManager::ReadView(std::vector<uint32_t>* pView) const
{
    pView->clear();
    if (!m_pScript)
        return;
    for (uint32_t i = 0; i < m_pScript->GetNumLayers(); ++i)
        if (const SceneLayer* pLayer = m_pScript->GetLayer(i))
            AddCamera(pLayer->GetCamera(), pView);
    for (uint32_t p = 0; p < m_pScript->GetNumPasses(); ++p)
        if (const ScenePass* pPass = m_pScript->GetPass(p))
        {
            pView->push_back(pPass->IsEnabled() ? 1u : 0u);
            AddCamera(pPass->GetCameraOverride(), pView);
        }
}

bool XOpenGLRenderManager::HasViewChangedSinceDrawn() const
{
    std::vector<uint32_t> view;
    ReadView(&view);
    return view != m_DrawnView;
}

void XOpenGLRenderManager::SetLivePass(const char* pszPass)
{
    // Null is treated as the empty name, which means no live pass. Setting the same name again
    // returns early and keeps the held picture; a new name moves the border between scene and live
    // passes, so the picture counts as undrawn.
    const std::string strPass = pszPass ? pszPass : "";
    if (strPass == m_strLivePass)
        return;
    m_strLivePass = strPass;
    m_bSceneDrawn = false;
}

// The result is both an index and the number of passes that may be held. 0 therefore covers no
// script, no name, an unknown name and a live pass that comes first: in each case there is nothing
// before it to hold.
uint32_t XOpenGLRenderManager::FindLivePass() const
{
    if (!m_pScript || m_strLivePass.empty())
        return 0;
    for (uint32_t p = 0; p < m_pScript->GetNumPasses(); ++p)
        if (const ScenePass* pPass = m_pScript->GetPass(p);
            pPass && m_strLivePass == static_cast<const char*>(pPass->GetName()))
            return p;
    return 0;
}

// Records the passes before the live pass: which of them and of their layers are switched on, and
// the cameras they use. A disabled pass leaves its switch only. With no script FindLivePass
// returns 0, so the loop never touches the null pointer.
void XOpenGLRenderManager::ReadSceneView(SceneView* pView) const
{
    pView->switches.clear();
    pView->cameras.clear();
    const auto addCamera = [pView](IXCamera* pCamera) {
        SceneCamera shot;
        // A null camera still gets an entry, with identity matrices, so that entry i of two
        // snapshots with equal switches stands for the same use of a camera.
        shot.pCamera = pCamera;
        shot.view.SetIdentity();
        shot.viewProjection.SetIdentity();
        shot.target = {0.0f, 0.0f, 0.0f};
        if (pCamera)
        {
            shot.view = pCamera->GetViewMatrix();
            XMatrix4f::Multiply(shot.viewProjection, shot.view, pCamera->GetProjectionMatrix());
            shot.target = pCamera->GetTarget();
        }
        pView->cameras.push_back(shot);
    };
    const uint32_t uLive = FindLivePass();
    for (uint32_t p = 0; p < uLive; ++p)
    {
        const ScenePass* pPass = m_pScript->GetPass(p);
        pView->switches.push_back(pPass && pPass->IsEnabled() ? 1u : 0u);
        if (!pPass || !pPass->IsEnabled())
            continue;
        addCamera(pPass->GetCameraOverride());
        for (uint32_t n = 0; n < pPass->GetNumLayers(); ++n)
        {
            const SceneLayer* pLayer = m_pScript->GetPassLayer(p, n);
            pView->switches.push_back(pLayer && pLayer->IsEnabled() ? 1u : 0u);
            if (pLayer)
                addCamera(pLayer->GetCamera());
        }
    }
}

namespace
{
// Where a point lands in normalised device co-ordinates; false behind the
// camera.
bool Project(const XMatrix4f& m, float x, float y, float z, float w, float* pfX, float* pfY, float* pfZ)
{
    // The point is a row vector multiplied from the left, matching the view-times-projection order
    // in ReadSceneView. The fourth row of the matrix therefore holds the translation.
    const float cx = x * m.m11 + y * m.m21 + z * m.m31 + w * m.m41;
    const float cy = x * m.m12 + y * m.m22 + z * m.m32 + w * m.m42;
    const float cz = x * m.m13 + y * m.m23 + z * m.m33 + w * m.m43;
    const float cw = x * m.m14 + y * m.m24 + z * m.m34 + w * m.m44;
    // Written as a negated comparison so that a NaN is refused as well. It also keeps the
    // divisions below away from zero.
    if (!(cw > 1.0e-6f))
        return false;
    *pfX = cx / cw;
    *pfY = cy / cw;
    if (pfZ)
        *pfZ = cz / cw;
    return true;
}
} // namespace

// Tells how far, in pixels, the scene has moved since its canvases were drawn, so that a caller
// can decide whether holding the picture is acceptable. The result is the largest movement found
// over all cameras; kViewReplaced means that the two views cannot be compared. Nothing is drawn or
// stored.
float XOpenGLRenderManager::GetSceneViewShift()
{
    if (!m_bSceneDrawn)
        return kViewReplaced;
    SceneView now;
    ReadSceneView(&now);
    if (now.switches != m_SceneView.switches || now.cameras.size() != m_SceneView.cameras.size())
        return kViewReplaced;
    int32_t nWidth = 0, nHeight = 0;
    GetScreenSize(&nWidth, &nHeight);
    if (nWidth != m_nSceneWidth || nHeight != m_nSceneHeight)
        return kViewReplaced;
    float fShift = 0.0f;
    for (size_t i = 0; i < now.cameras.size(); ++i)
    {
        const SceneCamera& was = m_SceneView.cameras[i];
        const SceneCamera& is = now.cameras[i];
        // A different camera object is a cut and not a movement, even if it happens to stand in
        // the same place.
        if (was.pCamera != is.pCamera)
            return kViewReplaced;
        // Cameras that did not move are skipped, as are null ones, which have no points to
        // measure.
        if (!is.pCamera || std::memcmp(&was.viewProjection, &is.viewProjection, sizeof(XMatrix4f)) == 0)
            continue;
        // The points the camera framed: the point ahead of it at its
        // target's distance and four around that point at half the distance
        // across and up, each put through the old view and the new. Its place
        // and axes come from its view matrix (a light's camera may be placed
        // by its matrix alone).
        const XMatrix4f& v = was.view;
        const XVector3f right = {v.m11, v.m21, v.m31}, up = {v.m12, v.m22, v.m32}, back = {v.m13, v.m23, v.m33};
        // Undoes the view matrix: for a rotation the inverse is the transpose, so the place is
        // minus the translation taken along each axis. With no rotation and a translation of (0,
        // 0, -5), the camera stands at (0, 0, 5). This holds only while the view matrix has no
        // scale.
        const XVector3f place = {-(v.m41 * v.m11 + v.m42 * v.m12 + v.m43 * v.m13),
                                 -(v.m41 * v.m21 + v.m42 * v.m22 + v.m43 * v.m23),
                                 -(v.m41 * v.m31 + v.m42 * v.m32 + v.m43 * v.m33)};
        const float fDistance = std::sqrt((was.target.x - place.x) * (was.target.x - place.x) +
                                          (was.target.y - place.y) * (was.target.y - place.y) +
                                          (was.target.z - place.z) * (was.target.z - place.z));
        // A camera standing on its own target gives no distance at which to place the probes, and
        // one with non-finite numbers cannot be measured; both are answered as a new view.
        if (!(fDistance > 0.0f) || !std::isfinite(fDistance))
            return kViewReplaced;
        const float c_afAcrossUp[5][2] = {{0.0f, 0.0f}, {-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
        bool bSeen = false;
        for (const auto& probe : c_afAcrossUp)
        {
            const float a = probe[0] * fDistance, u = probe[1] * fDistance;
            // The camera looks against its back axis, hence the minus. A camera at (0, 0, 5) aimed
            // at the origin has a distance of 5, so the centre probe lies at z = 5 - 5 = 0 and the
            // other four lie 2.5 units to the sides and up or down.
            const float px = place.x - back.x * fDistance + right.x * a + up.x * u;
            const float py = place.y - back.y * fDistance + right.y * a + up.y * u;
            const float pz = place.z - back.z * fDistance + right.z * a + up.z * u;
            float fOldX = 0.0f, fOldY = 0.0f, fNewX = 0.0f, fNewY = 0.0f;
            // A probe the old view could not show says nothing about the picture and is left out.
            // One that was in front of the old camera and is now behind it, tested next, means the
            // view has turned too far to compare.
            if (!Project(was.viewProjection, px, py, pz, 1.0f, &fOldX, &fOldY, nullptr))
                continue;
            if (!Project(is.viewProjection, px, py, pz, 1.0f, &fNewX, &fNewY, nullptr))
                return kViewReplaced;
            bSeen = true;
            // Normalised co-ordinates run from -1 to 1, two units across the window, so half the
            // width turns a difference into pixels: 0.01 at 1920 wide is 9.6 pixels. The larger of
            // the two axes counts, not the diagonal.
            fShift = std::max({fShift, std::fabs(fNewX - fOldX) * 0.5f * static_cast<float>(nWidth),
                               std::fabs(fNewY - fOldY) * 0.5f * static_cast<float>(nHeight)});
        }
        // Without a single usable probe the shift would stay 0 and read as no movement, so the
        // view counts as replaced.
        if (!bSeen)
            return kViewReplaced;
    }
    return fShift;
}

// Draws one frame of another script through Render by swapping members and putting them back. The
// caller must keep the script alive during the call, since no reference is taken. With the
// resource manager and scene set to null, that frame neither updates the resources nor draws the
// gathered scene.
HRESULT XOpenGLRenderManager::RenderOtherScript(SceneScript* pScript, int32_t nMilliseconds)
{
    if (!pScript)
        return E_POINTER;
    SceneScript* pOwn = m_pScript;
    IXGraphicalResourceManager* pGrm = m_pGrm;
    XScene* pScene = m_pScene;
    const int64_t nTotalTime = m_nTotalTime;
    m_pScript = pScript;
    m_pGrm = nullptr;
    m_pScene = nullptr;
    m_bHoldScene = false;
    const HRESULT hr = Render(nMilliseconds);
    // The other script may have drawn into canvases the own one shares.
    m_bSceneDrawn = false;
    m_pScript = pOwn;
    m_pGrm = pGrm;
    m_pScene = pScene;
    // Restoring the total makes the extra frame cost the own script no time, although Render has
    // added nMilliseconds to it.
    m_nTotalTime = nTotalTime;
    return hr;
}

void XOpenGLRenderManager::WaitForDriver()
{
    if (g_Gl.Finish)
        g_Gl.Finish();
}

// Replaces the GL function table by one that counts calls, or puts the driver's table back. It
// needs a context and does nothing if the state is already the wanted one. Either change marks the
// scene undrawn, so no picture is held across it.
void XOpenGLRenderManager::SetRecordingGl(bool bOn)
{
    if (bOn == m_bRecordingGl || !m_pContext)
        return;
    m_bSceneDrawn = false;
    if (!bOn)
    {
        m_bRecordingGl = false;
        // The context has to be current before the driver's functions are loaded again.
        m_pContext->MakeCurrent();
        XGlLoadFromSdl();
        return;
    }
    // What the engine asks the driver while it draws, kept from the driver
    // itself: the extensions choose the draw paths and the unit counts and
    // unpack alignment size the work, so the recorded frame does what the
    // real one does.
    constexpr uint32_t kGlVendor = 0x1F00, kGlExtensions = 0x1F03;
    constexpr uint32_t c_auIntegers[] = {0x84E2 /* GL_MAX_TEXTURE_UNITS */, 0x8872 /* GL_MAX_TEXTURE_IMAGE_UNITS */,
                                         0x0CF5 /* GL_UNPACK_ALIGNMENT */, 0x0D33 /* GL_MAX_TEXTURE_SIZE */};
    // All questions to the driver are asked before Install, because afterwards g_Gl leads to the
    // recorder. The strings are copied at once for the same reason: the answers have to outlive
    // the exchange of the table.
    const char* pszVendor = g_Gl.GetString ? reinterpret_cast<const char*>(g_Gl.GetString(kGlVendor)) : nullptr;
    const char* pszExtensions = g_Gl.GetString ? reinterpret_cast<const char*>(g_Gl.GetString(kGlExtensions)) : nullptr;
    const std::string strVendor = pszVendor ? pszVendor : "", strExtensions = pszExtensions ? pszExtensions : "";
    int32_t anValues[std::size(c_auIntegers)] = {};
    for (size_t i = 0; i < std::size(c_auIntegers); ++i)
        if (g_Gl.GetIntegerv)
            g_Gl.GetIntegerv(c_auIntegers[i], &anValues[i]);
    XGlRecorder::Install();
    XGlRecorder::SetVendor(strVendor.c_str());
    XGlRecorder::SetExtensions(strExtensions.c_str());
    for (size_t i = 0; i < std::size(c_auIntegers); ++i)
        XGlRecorder::SetInteger(c_auIntegers[i], anValues[i]);
    m_bRecordingGl = true;
}

uint64_t XOpenGLRenderManager::GetRecordedGlCalls() const
{
    return m_bRecordingGl ? XGlRecorder::TotalCalls() : 0;
}

void XOpenGLRenderManager::SetPassTiming(bool bOn)
{
    m_bPassTiming = bOn;
}

// Charges the time since the previous mark to the given name and starts the next interval. Finish
// waits until the driver has done the work, so the time covers the drawing and not only the
// issuing of calls; this makes timed frames slower. 2500000 nanoseconds are added as 2.5 ms.
void XOpenGLRenderManager::MarkPass(const char* pszName)
{
    if (g_Gl.Finish)
        g_Gl.Finish();
    const int64_t nNow =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    const double dMilliseconds = static_cast<double>(nNow - m_nPassMark) / 1e6;
    m_nPassMark = nNow;
    const std::string name = pszName ? pszName : "";
    // Entries are found by name, so steps of the same name share one sum. uFrames counts marks: a
    // layer listed in two passes adds 2 per frame.
    auto it = std::find_if(m_PassTimes.begin(), m_PassTimes.end(), [&](const PassTime& t) { return t.Name == name; });
    if (it == m_PassTimes.end())
    {
        m_PassTimes.push_back(PassTime{name, 0.0, 0});
        it = m_PassTimes.end() - 1;
    }
    it->dMilliseconds += dMilliseconds;
    ++it->uFrames;
}

// Draws one pass: canvas, viewport and clears first, then its layers in the order listed. Layers
// are only marked at first and are drawn together by DrawCollected; a layer with its own code, a
// callback or pass timing forces an earlier draw.
void XOpenGLRenderManager::RenderPass(uint32_t uPass, ScenePass* pPass)
{
    // Canvases are made the first time a pass needs them. Index -1 means the window and needs
    // none.
    if (!pPass->GetCanvasTarget() && pPass->GetCanvasIndex() != -1)
        EnsureCanvas(pPass);

    // What a shadow pass drew from the light is read through the source
    // pass's camera.
    XMatrix4f view, projection;
    view.SetIdentity();
    projection.SetIdentity();
    const ScenePass* pSource = pPass->GetShadowSource();
    IXCamera* pShadowCamera = pSource ? pSource->GetCameraOverride() : nullptr;
    if (pShadowCamera)
    {
        view = pShadowCamera->GetViewMatrix();
        projection = pShadowCamera->GetProjectionMatrix();
    }
    // Set for every pass, with identity matrices when there is no shadow source, so that a pass
    // does not inherit the matrices of the one before.
    m_pDraw->SetShadowMatrices(view, projection);

    // The selection left by the previous pass is cleared; its last DrawCollected does not do so
    // itself.
    m_pCullSort->SetAllScenesToRender(0);
    if (XFAILED(m_pContext->SetCanvas(CanvasOf(pPass->GetCanvasTarget()))))
        return;
    float afViewport[4] = {};
    pPass->GetViewport(afViewport);
    if (XFAILED(m_pContext->SetViewport(static_cast<int32_t>(afViewport[0]), static_cast<int32_t>(afViewport[1]),
                                        static_cast<int32_t>(afViewport[2]), static_cast<int32_t>(afViewport[3]))))
        return;
    // Bit 0 asks for colour and bit 1 for depth, so a pass that clears both passes 3. With neither
    // flag set, the canvas keeps its contents and the clear colour is left alone.
    const uint32_t uClear = (pPass->GetClearColourFlag() ? 1u : 0u) | (pPass->GetClearDepthFlag() ? 2u : 0u);
    if (uClear)
    {
        m_pContext->SetClearColour(pPass->GetClearColour());
        if (XFAILED(m_pContext->Clear(uClear)))
            return;
    }
    const uint32_t uPassCode = *pPass->GetCode();
    m_pDraw->SetDrawKey(uPassCode);
    m_pDraw->SetShadowCompare(pPass->IsShadowPass());

    const uint32_t uPositions = pPass->GetNumLayers();
    for (uint32_t n = 0; n < uPositions; ++n)
    {
        SceneLayer* pLayer = m_pScript->GetPassLayer(uPass, n);
        if (!QOR_CHECK(pLayer != nullptr, "The layer's gone missing!"))
            continue;
        if (pLayer->IsEnabled())
        {
            // A layer with a code of its own is drawn alone under it.
            const uint32_t uLayerCode = *pLayer->GetCode();
            // Code 0 means that the layer has none of its own. In a pass with code 5 whose layers
            // have codes 0, 7 and 5, the first is drawn when the second is reached, the second
            // alone under 7, and the third under 5 again.
            const bool bOwnCode = uLayerCode != 0 && uLayerCode != uPassCode;
            if (bOwnCode)
            {
                // Layers collected so far must be drawn before the key changes, or they would be
                // drawn under this layer's code.
                DrawCollected();
                m_pCullSort->SetAllScenesToRender(0);
                m_pDraw->SetDrawKey(uLayerCode);
            }
            // The pass's camera wins over the layer's, which lets one layer be drawn from several
            // viewpoints, such as from the light in a shadow pass. The bins are shared between
            // passes, so the camera has to be set again for each use.
            IXCamera* pCamera = pPass->GetCameraOverride() ? pPass->GetCameraOverride() : pLayer->GetCamera();
            // Uses the layer's index in the script, not its position n in the pass, because Render
            // filled the bins by script index.
            const uint32_t nBin = 2 * static_cast<uint32_t>(pLayer->GetIndex());
            m_pCullSort->SetBinCamera(nBin, pCamera);
            m_pCullSort->SetBinCamera(nBin + 1, pCamera);
            m_pCullSort->SetSceneToRender(nBin, 1);
            m_pCullSort->SetSceneToRender(nBin + 1, 1);
            if (bOwnCode)
            {
                DrawCollected();
                m_pCullSort->SetAllScenesToRender(0);
                m_pDraw->SetDrawKey(uPassCode);
            }
        }
        // Callbacks run whether the layer is drawn or not, after what has
        // been collected so far.
        bool bFirst = true;
        const uint32_t uCallbacks = pLayer->GetNumCallbacks();
        for (uint32_t c = 0; c < uCallbacks; ++c)
        {
            XSceneFunc* pFunc = pLayer->GetCallback(c);
            if (!pFunc || (pFunc->m_uFlags & kHiddenHeaderBit))
                continue;
            // Drawn and cleared only before the first callback that runs. Nothing is collected
            // between callbacks, and without the clearing the same layers would be drawn again by
            // the next DrawCollected.
            if (bFirst)
            {
                DrawCollected();
                m_pCullSort->SetAllScenesToRender(0);
                bFirst = false;
            }
            m_pDraw->Apply(pFunc);
        }
        // Timed, each layer is drawn as soon as it is collected and charged
        // with its own time. The bins are drawn in layer order either way,
        // so the picture is the same while a pass lists its layers in their
        // script order (as the game's script does).
        if (m_bPassTiming)
        {
            DrawCollected();
            m_pCullSort->SetAllScenesToRender(0);
            MarkPass(pLayer->GetName());
        }
    }
    DrawCollected();
    m_pContext->ClearCanvas();
}

// Draws the bins marked at the moment and leaves them marked, so a caller that goes on collecting
// must clear the selection itself. An empty list counts as success and does not reach the draw
// action.
HRESULT XOpenGLRenderManager::DrawCollected()
{
    XDisplayList* pList = m_pCullSort ? m_pCullSort->SortAndBuild() : nullptr;
    if (!QOR_CHECK(pList != nullptr, "pCtr != 0"))
        return E_FAIL;
    if (pList->m_Children.GetCount() == 0)
        return S_OK;
    const HRESULT hr = m_pDraw->Apply(pList);
    return XFAILED(hr) ? hr : S_OK;
}

HRESULT XOpenGLRenderManager::EnsureSurface(int32_t nSurface)
{
    const SceneSurface* pSurface = m_pScript->GetSurface(static_cast<uint32_t>(nSurface));
    if (!QOR_CHECK(pSurface != nullptr, "pSurface != 0"))
        return E_FAIL;
    const char* pszName = pSurface->strName;
    // Surfaces are found by name in the context, so canvases, and scripts, that name the same
    // surface share one texture. For an existing surface the size and format in the script are not
    // looked at.
    if (XTextureMap* pHave = m_pContext->FindRenderSurface(pszName))
    {
        // A surface handed back to a new context after a display reset has
        // no GL texture there yet: drawing it once makes one.
        if (!pHave->m_uApiHandle)
            m_pDraw->Apply(pHave);
        return S_OK;
    }
    HRESULT hr = m_pContext->CreateRenderSurface(pszName, static_cast<uint32_t>(pSurface->nWidth),
                                                 static_cast<uint32_t>(pSurface->nHeight), pSurface->uFormat);
    if (XFAILED(hr))
        return hr;
    XTextureMap* pTexture = m_pContext->FindRenderSurface(pszName);
    if (!QOR_CHECK(pTexture != nullptr, "This surface was just created - it should exist!"))
        return E_FAIL;
    // Drawing the texture once makes its GL texture, which the canvas binds.
    m_pDraw->Apply(pTexture);
    return S_OK;
}

HRESULT XOpenGLRenderManager::EnsureCanvas(ScenePass* pPass)
{
    const SceneCanvas* pDef = m_pScript->GetCanvas(static_cast<uint32_t>(pPass->GetCanvasIndex()));
    if (!QOR_CHECK(pDef != nullptr, "pCanvas != 0"))
        return E_FAIL;
    const char* pszName = pDef->strName;
    // A canvas that another pass or script has already made under this name is taken as it is. Its
    // surfaces are created only when the canvas itself is missing, and they must exist first
    // because CreateCanvas refers to them by name.
    XRenderCanvas* pCanvas = m_pContext->FindCanvas(pszName);
    if (!pCanvas)
    {
        const SceneSurface* pColour =
            pDef->nColourSurface >= 0 ? m_pScript->GetSurface(static_cast<uint32_t>(pDef->nColourSurface)) : nullptr;
        const SceneSurface* pDepth =
            pDef->nDepthSurface >= 0 ? m_pScript->GetSurface(static_cast<uint32_t>(pDef->nDepthSurface)) : nullptr;
        if (pColour && XFAILED(EnsureSurface(pDef->nColourSurface)))
            QorGetErrorStream()->Printf("Failed to create a colour render surface\n");
        HRESULT hr = S_OK;
        if (pDepth && XFAILED(hr = EnsureSurface(pDef->nDepthSurface)))
        {
            QorGetErrorStream()->Printf("Failed to create a depth render surface\n");
            return hr;
        }
        hr = m_pContext->CreateCanvas(pszName, pColour ? static_cast<const char*>(pColour->strName) : nullptr,
                                      pDef->bResolveColour != 0,
                                      pDepth ? static_cast<const char*>(pDepth->strName) : nullptr,
                                      pDef->bResolveDepth != 0);
        if (XFAILED(hr))
        {
            QorGetErrorStream()->Printf("Failed to create a render canvas\n");
            return hr;
        }
        pCanvas = m_pContext->FindCanvas(pszName);
        if (!pCanvas)
            return E_FAIL;
    }
    // Stored through IXSerializable, the path that CanvasOf casts back along. Once set, RenderPass
    // finds the target and no longer calls this method for the pass.
    pPass->SetCanvasTarget(static_cast<IXSerializable*>(pCanvas));
    return S_OK;
}

void XOpenGLRenderManager::Present()
{
    if (!m_pWindow)
        return;
    // A recorded frame drew nothing: showing it would time the driver's
    // copy of the old picture.
    if (!m_bRecordingGl)
        m_pWindow->Present();
    // Counts recorded frames too, although they are not shown.
    ++m_uFramesPresented;
}

HRESULT XOpenGLRenderManager::SetClearColour(bool bFlag, const float* pRgba)
{
    m_bClearColour = bFlag;
    // A null colour or a missing context leaves the context's colour alone and still reports
    // success. Passes that clear set their own colour in RenderPass, so this value does not reach
    // them.
    return m_pContext && pRgba ? m_pContext->SetClearColour(pRgba) : S_OK;
}

// ---- handlers, layers, script ---------------------------------------------------

HRESULT XOpenGLRenderManager::AddRenderEventHandler(IXRenderEventHandler* pHandler)
{
    if (!pHandler)
        return E_INVALIDARG;
    // The list holds one reference for each handler. Adding a handler twice succeeds without a
    // second entry or reference, so one removal is always enough.
    if (std::find(m_Handlers.begin(), m_Handlers.end(), pHandler) == m_Handlers.end())
    {
        pHandler->AddRef();
        m_Handlers.push_back(pHandler);
    }
    return S_OK;
}

HRESULT XOpenGLRenderManager::RemoveRenderEventHandler(IXRenderEventHandler* pHandler)
{
    auto it = std::find(m_Handlers.begin(), m_Handlers.end(), pHandler);
    if (it == m_Handlers.end())
        return S_FALSE;
    // The entry goes before the reference: Release may destroy the handler, and the list must not
    // hold a dead pointer at that moment. An unknown handler gives S_FALSE and no release.
    m_Handlers.erase(it);
    pHandler->Release();
    return S_OK;
}

HRESULT XOpenGLRenderManager::GatherScene()
{
    // The scene object is emptied and reused rather than replaced, so each call rebuilds its
    // content from nothing and Render's DrawScene goes on using the same object.
    if (!m_pScene)
        m_pScene = XScene::Create();
    else
        m_pScene->Clear();
    if (!m_pGather)
        m_pGather = XGatherSceneAction::Create();
    if (!m_pScene || !m_pGather)
        return E_FAIL;
    m_pGather->SetScene(m_pScene);
    // The light root is gathered before the layers. Layers are gathered whether enabled or not, so
    // switching one on later does not need a new gathering for its sake.
    if (m_pGrm && m_pGrm->GetLightRoot())
        m_pGather->Apply(m_pGrm->GetLightRoot());
    const uint32_t uLayers = m_pScript ? m_pScript->GetNumLayers() : 0;
    for (uint32_t i = 0; i < uLayers; ++i)
    {
        const SceneLayer* pLayer = m_pScript->GetLayer(i);
        if (pLayer && pLayer->GetNode())
            m_pGather->Apply(pLayer->GetNode());
    }
    return S_OK;
}

HRESULT XOpenGLRenderManager::SetLayerCamera(const char* pszLayers, IXCamera* pCamera)
{
    if (!QOR_CHECK(m_pScript != nullptr, "A scene script must exist for this function to work"))
        return E_FAIL;
    if (!pszLayers)
        return E_INVALIDARG;
    // Names are handled one by one, in order; the first that fails ends the
    // call, the layers before it keep their new camera.
    const char* pszName = pszLayers;
    for (;;)
    {
        const char* pszComma = std::strchr(pszName, ',');
        const size_t uLength = pszComma ? static_cast<size_t>(pszComma - pszName) : std::strlen(pszName);
        // At most 255 characters fit, leaving one for the terminator written below.
        if (!QOR_CHECK(uLength < kMaxLayerName, "Layer name too long"))
            return E_FAIL;
        char szName[kMaxLayerName];
        // The name is copied exactly as it stands between the commas. 'Scene,Popup' names two
        // layers, but in 'Scene, Popup' the second name begins with a space and, as names are
        // compared exactly, does not match Popup.
        std::memcpy(szName, pszName, uLength);
        szName[uLength] = 0;
        SceneLayer* pLayer = m_pScript->FindLayer(szName);
        if (!QOR_CHECK(pLayer != nullptr, "The layer could not be found"))
            return E_FAIL;
        pLayer->SetCamera(pCamera);
        if (!pszComma)
            return S_OK;
        pszName = pszComma + 1;
    }
}

HRESULT XOpenGLRenderManager::SetLayerView(const char* pszLayer, float fLeft, float fRight, float fBottom, float fTop,
                                           float fUnitFactor)
{
    if (!QOR_CHECK(m_pScript != nullptr, "A scene script must exist for this function to work"))
        return E_FAIL;
    SceneLayer* pLayer = pszLayer ? m_pScript->FindLayer(pszLayer) : nullptr;
    if (!QOR_CHECK(pLayer != nullptr, "The layer could not be found"))
        return E_FAIL;
    // The final true marks the view as set; GetLayerView answers false for a layer that has not
    // been through here.
    pLayer->SetView({fLeft, fRight, fBottom, fTop, fUnitFactor, true});
    return S_OK;
}

bool XOpenGLRenderManager::GetLayerView(const char* pszLayer, SceneLayerView* pView) const
{
    // Asked whenever the GUI projects a mode: no report for a missing view.
    const SceneLayer* pLayer = m_pScript && pszLayer ? m_pScript->FindLayer(pszLayer) : nullptr;
    // On false the caller's view is left untouched, so defaults put there beforehand survive.
    if (!pLayer || !pLayer->GetView().bSet)
        return false;
    *pView = pLayer->GetView();
    return true;
}

IXCamera* XOpenGLRenderManager::GetLayerCamera(const char* pszLayer)
{
    if (!QOR_CHECK(m_pScript != nullptr, "A scene script must exist for this function to work"))
        return nullptr;
    const SceneLayer* pLayer = pszLayer ? m_pScript->FindLayer(pszLayer) : nullptr;
    if (!QOR_CHECK(pLayer != nullptr, "The layer could not be found"))
        return nullptr;
    return pLayer->GetCamera();
}

HRESULT XOpenGLRenderManager::SetDrawAction(IXAction* pAction)
{
    XOglDrawAction* pDraw = nullptr;
    if (pAction)
    {
        IXDrawAction* pInterface = nullptr;
        if (XFAILED(pAction->QueryInterface(IID_IXDrawAction, reinterpret_cast<void**>(&pInterface))))
            return E_INVALIDARG;
        // The rest of this class works with the concrete draw action, so one that only offers the
        // interface is refused with E_INVALIDARG. The queried reference can be released at once
        // because the caller still holds the object through pAction. A null action is allowed and
        // empties the member.
        pDraw = QorDynamicCast<XOglDrawAction>(static_cast<XDrawAction*>(pInterface));
        pInterface->Release();
        if (!pDraw)
            return E_INVALIDARG;
    }
    QorSetInterface(m_pDraw, pDraw);
    return S_OK;
}

IXAction* XOpenGLRenderManager::GetDrawAction()
{
    return m_pDraw;
}

HRESULT XOpenGLRenderManager::SetCullSortAction(IXCullSortAction* pAction)
{
    XCullSortAction* pCullSort = QorDynamicCast<XCullSortAction>(pAction);
    // Tells a null argument, which clears the action, from an object of another class, which is
    // refused and leaves the present action in place.
    if (pAction && !pCullSort)
        return E_INVALIDARG;
    QorSetInterface(m_pCullSort, pCullSort);
    return S_OK;
}

IXCullSortAction* XOpenGLRenderManager::GetCullSortAction()
{
    return m_pCullSort;
}

HRESULT XOpenGLRenderManager::SetSceneScript(SceneScript* pScript)
{
    // The new script is referenced before the old one is released, so setting the same script
    // again cannot destroy it. The old one is released last, after the window and the resource
    // manager have been given the new pointer.
    if (pScript)
        pScript->AddRef();
    SceneScript* pOld = m_pScript;
    m_pScript = pScript;
    m_bSceneDrawn = false;
    if (m_pWindow)
        m_pWindow->SetRenderTargetSet(pScript);
    const HRESULT hr = m_pGrm ? m_pGrm->SetSceneScript(pScript) : S_OK;
    if (pOld)
        pOld->Release();
    return hr;
}

HRESULT XOpenGLRenderManager::SetLayerScenePrepFunction(uint32_t uLayer, XContainer* pFunction)
{
    // The function hangs on the layer's first bin: for layer 4 that is bin 8. RenderPass marks
    // both bins of a layer together, so it belongs to the layer as a whole.
    return m_pCullSort ? m_pCullSort->SetScenePrepFunc(2 * uLayer, pFunction) : E_FAIL;
}

HRESULT XOpenGLRenderManager::SetLayerSceneCleanupFunction(uint32_t uLayer, XContainer* pFunction)
{
    return m_pCullSort ? m_pCullSort->SetSceneCleanupFunc(2 * uLayer, pFunction) : E_FAIL;
}

// ---- flags and switches ---------------------------------------------------------

XTextStream* XOpenGLRenderManager::CreateDebugText(const char* pszFontImage)
{
    // The overlay is made once and reused; a further call only loads a font image again and
    // switches the text on. The returned stream belongs to the overlay and dies with it, so the
    // caller must not use it after the manager has gone.
    if (!m_pDebugText)
        m_pDebugText = new XRenderDebugText();
    m_pDebugStream = m_pDebugText->Create(pszFontImage, QorGetResourceManager());
    m_bDebugText = true;
    return m_pDebugStream;
}

HRESULT XOpenGLRenderManager::EnableDebugText(bool bEnable)
{
    m_bDebugText = bEnable;
    if (m_pDebugText)
        m_pDebugText->Enable(bEnable);
    return S_OK;
}

// The overlay goes over the finished picture, in window pixels. Text
// written while it is switched off is dropped with the frame, so that it
// neither piles up nor shows all at once when it is switched on again.
void XOpenGLRenderManager::DrawDebugText()
{
    if (!m_pDebugText)
        return;
    // A null canvas selects the window itself, since the last pass may have drawn elsewhere.
    if (!m_bDebugText || XFAILED(m_pContext->SetCanvas(nullptr)))
    {
        m_pDebugText->ClearText();
        return;
    }
    int32_t nWidth = 0, nHeight = 0;
    m_pWindow->GetSize(&nWidth, &nHeight);
    // The viewport is set again because the last pass may have left a smaller one, which would
    // squeeze the text.
    m_pContext->SetViewport(0, 0, nWidth, nHeight);
    m_pDebugText->Draw(m_pDraw);
    m_pContext->ClearCanvas();
}

HRESULT XOpenGLRenderManager::SetPaused(bool bPaused)
{
    // Checked at the top of Render, which then returns before adding to the total time, so
    // animation continues where it stopped.
    m_bPaused = bPaused ? 1 : 0;
    return S_OK;
}

HRESULT XOpenGLRenderManager::SetDisplayOption(uint32_t uValue)
{
    m_uDisplayOption = uValue;
    return S_OK;
}

// The render context has nothing to do with either; it would answer success.
HRESULT XOpenGLRenderManager::ContextOption1(uint32_t)
{
    return S_OK;
}

HRESULT XOpenGLRenderManager::ContextOption2(uint32_t)
{
    return S_OK;
}

HRESULT XOpenGLRenderManager::SetOptionBit(uint32_t uBit, bool bOn)
{
    // The option byte has room for bits 0 to 7. Bits 8 to 31 are cut off by the cast, leaving a
    // mask of 0 that changes nothing.
    const uint8_t uMask = static_cast<uint8_t>(1u << uBit);
    m_uOptions = static_cast<uint8_t>(bOn ? (m_uOptions | uMask) : (m_uOptions & ~uMask));
    return S_OK;
}

HRESULT XOpenGLRenderManager::SetTextureReplacement(bool bOn)
{
    // The switch lives in the draw action and not here, so it can only be set while one exists;
    // the getter answers false without one. The three debug switches below follow the same rule.
    return m_pDraw ? m_pDraw->SetTextureReplacement(bOn) : E_FAIL;
}

bool XOpenGLRenderManager::GetTextureReplacement()
{
    return m_pDraw && m_pDraw->GetTextureReplacement();
}

HRESULT XOpenGLRenderManager::SetShaderIdColours(bool bOn)
{
    if (!m_pDraw)
        return E_FAIL;
    m_pDraw->SetShaderIdColours(bOn);
    return S_OK;
}

bool XOpenGLRenderManager::GetShaderIdColours()
{
    return m_pDraw && m_pDraw->GetShaderIdColours();
}

HRESULT XOpenGLRenderManager::SetGeometryIdColours(bool bOn)
{
    if (!m_pDraw)
        return E_FAIL;
    m_pDraw->SetGeometryIdColours(bOn);
    return S_OK;
}

bool XOpenGLRenderManager::GetGeometryIdColours()
{
    return m_pDraw && m_pDraw->GetGeometryIdColours();
}

HRESULT XOpenGLRenderManager::SetDrawBounds(bool bOn)
{
    if (!m_pDraw)
        return E_FAIL;
    m_pDraw->SetDrawBounds(bOn);
    return S_OK;
}

bool XOpenGLRenderManager::GetDrawBounds()
{
    return m_pDraw && m_pDraw->GetDrawBounds();
}

void XOpenGLRenderManager::GetScreenSize(int32_t* pnWidth, int32_t* pnHeight)
{
    // The applied settings serve while there is no window. A window's own size replaces them,
    // because the user or an owner of an external window may have resized it. Either pointer may
    // be null.
    int32_t nWidth = static_cast<int32_t>(m_Applied.uWidth), nHeight = static_cast<int32_t>(m_Applied.uHeight);
    if (m_pWindow)
        m_pWindow->GetSize(&nWidth, &nHeight);
    if (pnWidth)
        *pnWidth = nWidth;
    if (pnHeight)
        *pnHeight = nHeight;
}

uint32_t XOpenGLRenderManager::GetLastDrawCount()
{
    return m_pDraw ? m_pDraw->GetLastDrawCount() : 0;
}

// ---- screenshots ----------------------------------------------------------------

HRESULT XOpenGLRenderManager::WriteBmp(XImage* pImage, IXStream* pStream)
{
    if (!pImage || !pStream || pImage->m_eFormat != kImageFormat_R8G8B8)
        return E_FAIL;
    const uint32_t uWidth = pImage->m_uWidth, uHeight = pImage->m_uHeight;
    // The file size is a 32-bit field.
    const uint64_t nPixelBytes = static_cast<uint64_t>(uWidth) * uHeight * 3u;
    if (nPixelBytes > 0xFFFFFFFFu - 54u || pImage->m_Data.GetCount() < nPixelBytes)
        return E_FAIL;
    const uint32_t uPixelBytes = static_cast<uint32_t>(nPixelBytes);
    const uint8_t* pPixels = pImage->m_Data.Elements<uint8_t>();
    // The 54 bytes are a 14-byte file header followed by a 40-byte information header, and fields
    // not written stay zero. For 640 x 480 the pixels take 921600 bytes and the file size field
    // holds 921654.
    uint8_t aHeader[54] = {'B', 'M'};
    PutLe32(aHeader + 2, 54 + uPixelBytes);
    PutLe32(aHeader + 10, 54);
    PutLe32(aHeader + 14, 40);
    PutLe32(aHeader + 18, uWidth);
    PutLe32(aHeader + 22, uHeight);
    PutLe16(aHeader + 26, 1);
    PutLe16(aHeader + 28, 24);
    PutLe32(aHeader + 34, uPixelBytes);
    // Horizontal and vertical resolution in pixels per metre; 2834 is about 72 dots per inch.
    PutLe32(aHeader + 38, 2834);
    PutLe32(aHeader + 42, 2834);
    uint32_t uWritten = 0;
    HRESULT hr = pStream->Write(aHeader, sizeof aHeader, &uWritten);
    // A short write is an error even when the stream reports success, since the file would be cut
    // off.
    if (XFAILED(hr) || uWritten != sizeof aHeader)
        return XFAILED(hr) ? hr : E_FAIL;
    // A row at a time, red-green-blue turned into blue-green-red.
    std::vector<uint8_t> row(uWidth * 3);
    for (uint32_t y = 0; y < uHeight; ++y)
    {
        const uint8_t* pIn = pPixels + static_cast<size_t>(y) * uWidth * 3;
        for (uint32_t x = 0; x < uWidth; ++x)
        {
            row[x * 3 + 0] = pIn[x * 3 + 2];
            row[x * 3 + 1] = pIn[x * 3 + 1];
            row[x * 3 + 2] = pIn[x * 3 + 0];
        }
        hr = pStream->Write(row.data(), static_cast<uint32_t>(row.size()), &uWritten);
        if (XFAILED(hr) || uWritten != row.size())
            return XFAILED(hr) ? hr : E_FAIL;
    }
    return S_OK;
}

HRESULT XOpenGLRenderManager::SaveScreenshot(const char* pszName, IXStorage* pStorage)
{
    if (!m_pWindow || !m_pContext)
        return E_FAIL;
    XImage* pImage = QorCreateHeld<XImage>();
    if (!pImage)
        return E_OUTOFMEMORY;
    int32_t nWidth = 0, nHeight = 0;
    m_pWindow->GetSize(&nWidth, &nHeight);
    HRESULT hr = m_pWindow->ReadPixels(0, 0, nWidth, nHeight, pImage, 0, 0);
    if (XFAILED(hr))
    {
        pImage->Release();
        return hr;
    }
    // Without a storage of the caller's, the file goes to the default one. The search for a free
    // name looks in the same storage the picture is saved to.
    IXStorage* pStore = pStorage ? pStorage : QorGetDefaultStorage();
    XString strName;
    if (pszName)
        strName = pszName;
    else
    {
        // The first free name; the counter is not advanced after writing, so
        // the next screenshot skips this file again.
        for (;;)
        {
            // With Screen000.bmp and Screen001.bmp present, the first two opens succeed and
            // Screen002.bmp is used. The number is padded to three digits and simply grows longer
            // from 1000 on.
            strName.Format("Screen%03d.bmp", g_uScreenshotCounter);
            IXStream* pExisting = nullptr;
            if (XFAILED(pStore->OpenStream(strName, 1, &pExisting)))
                break;
            if (pExisting)
                pExisting->Release();
            ++g_uScreenshotCounter;
        }
    }
    hr = SaveBmp(pImage, strName, pStore);
    pImage->Release();
    return hr;
}

// Commit is reached only after the whole picture has been written, so a failure in opening or
// writing is returned without committing a partial file.
HRESULT XOpenGLRenderManager::SaveBmp(XImage* pImage, const char* pszName, IXStorage* pStorage)
{
    XSaveFile save;
    HRESULT hr = save.Open(pszName, pStorage, false);
    if (XSUCCEEDED(hr))
        hr = WriteBmp(pImage, save.GetStream());
    if (XSUCCEEDED(hr))
        hr = save.Commit();
    return hr;
}
