/*
 * Runs one SDL window with its OpenGL context and turns SDL's event queue into callbacks. Create
 * starts video, opens the window and registers it as the open one; Destroy undoes those steps.
 * PumpEvents drains the queue and offers each event to a window procedure, the open window's own
 * callback and an input sink. The hooks, counters and kept error text are static, so they outlive
 * a window. A display requirement has to be set before Create starts video, because SDL picks its
 * driver then.
 */
#include "platform/window/XSdlWindow.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <cstring>
#include <string>

// The window most recently created with success; translated events go to it.
XSdlWindow* XSdlWindow::c_pOpenWindow = nullptr;
char XSdlWindow::c_szError[256] = {};
XInputEventSink XSdlWindow::c_pfnInputSink = nullptr;
void* XSdlWindow::c_pInputSinkContext = nullptr;
XInputEventSink XSdlWindow::c_pfnWindowProcedure = nullptr;
void* XSdlWindow::c_pWindowProcedureContext = nullptr;
// Counts events taken from the queue, including those TranslateEvent has no code for.
uint32_t XSdlWindow::c_uEventCount = 0;
uint32_t XSdlWindow::c_uEventLooks = 0;

XSdlWindow::~XSdlWindow()
{
    Destroy();
}

bool XSdlWindow::Create(const char* pszTitle, uint32_t uWidth, uint32_t uHeight, bool bFullScreen, int32_t nVSync)
{
    // A second call keeps the window and its context, so GL objects survive; the title is not
    // applied. The result is that of the full screen switch.
    if (m_pWindow)
    {
        SDL_Window* pWindow = static_cast<SDL_Window*>(m_pWindow);
        SDL_SetWindowSize(pWindow, static_cast<int>(uWidth), static_cast<int>(uHeight));
        SetSwapInterval(nVSync);
        return SetFullScreen(bFullScreen);
    }
    // SDL counts starts of a subsystem. The flag makes this object take one reference and give it
    // back in Destroy, even if Create fails after this point and is called again.
    if (!m_bVideoStarted)
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return KeepError();
        m_bVideoStarted = true;
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 uFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | (bFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_Window* pWindow = SDL_CreateWindow(pszTitle ? pszTitle : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                           static_cast<int>(uWidth), static_cast<int>(uHeight), uFlags);
    if (!pWindow)
        return KeepError();
    SDL_GLContext pContext = SDL_GL_CreateContext(pWindow);
    if (!pContext)
    {
        // The error is copied before the window is destroyed, as that call could replace SDL's
        // text.
        KeepError();
        SDL_DestroyWindow(pWindow);
        return false;
    }
    // Drops the reason of an earlier failure, so that GetError falls back to SDL's current text.
    c_szError[0] = 0;
    m_pWindow = pWindow;
    m_pContext = pContext;
    m_bFullScreen = bFullScreen;
    SetSwapInterval(nVSync);
    // Needs a current context, which SDL_GL_CreateContext has just made so.
    const char* pszRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::snprintf(m_szRenderer, sizeof(m_szRenderer), "%s", pszRenderer ? pszRenderer : "unknown");
    SDL_DisableScreenSaver();
    c_pOpenWindow = this;
    return true;
}

void XSdlWindow::SetSwapInterval(int32_t nVSync)
{
    m_bVSync = ApplySwapInterval(nVSync);
}

// Any nonzero request becomes an interval of 1. The result is true only if sync was asked for, the
// driver accepted it and reads back nonzero, and the video driver has a real display: a request of
// 1 under "offscreen" gives false.
bool XSdlWindow::ApplySwapInterval(int32_t nVSync)
{
    // Some drivers (an X server without the extension) refuse this.
    const bool bTaken = SDL_GL_SetSwapInterval(nVSync ? 1 : 0) == 0 && SDL_GL_GetSwapInterval() != 0;
    const char* pszDriver = SDL_GetCurrentVideoDriver();
    const bool bDisplay =
        pszDriver && std::strcmp(pszDriver, "offscreen") != 0 && std::strcmp(pszDriver, "dummy") != 0;
    return nVSync && bTaken && bDisplay;
}

// Can be called repeatedly or after a failed Create, since each step checks its own state. The
// context goes before its window, and the video system last.
void XSdlWindow::Destroy()
{
    if (m_pContext)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_pContext));
    if (m_pWindow)
        SDL_DestroyWindow(static_cast<SDL_Window*>(m_pWindow));
    m_pContext = nullptr;
    m_pWindow = nullptr;
    m_bVSync = false;
    m_szRenderer[0] = 0;
    // If another window has registered itself since, its registration and the disabled screen
    // saver are left alone.
    if (c_pOpenWindow == this)
    {
        c_pOpenWindow = nullptr;
        SDL_EnableScreenSaver();
    }
    if (m_bVideoStarted)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_bVideoStarted = false;
    }
}

// Uses the desktop's own resolution, not a mode change. The stored state changes only when SDL
// accepts the switch.
bool XSdlWindow::SetFullScreen(bool bFullScreen)
{
    if (!m_pWindow)
        return false;
    if (SDL_SetWindowFullscreen(static_cast<SDL_Window*>(m_pWindow), bFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return false;
    m_bFullScreen = bFullScreen;
    return true;
}

// Shows a frame of plain clear colour: whatever was drawn into the back buffer before is cleared.
// The context is made current first so that the clear reaches this window.
void XSdlWindow::Present()
{
    if (!m_pWindow)
        return;
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_pWindow), static_cast<SDL_GLContext>(m_pContext));
    glClearColor(m_afClearColour[0], m_afClearColour[1], m_afClearColour[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_pWindow));
}

void XSdlWindow::SetClearColour(float fRed, float fGreen, float fBlue)
{
    m_afClearColour[0] = fRed;
    m_afClearColour[1] = fGreen;
    m_afClearColour[2] = fBlue;
}

// Gives 0 by 0 without a window. Both pointers must be valid.
void XSdlWindow::GetSize(uint32_t* puWidth, uint32_t* puHeight) const
{
    int nWidth = 0, nHeight = 0;
    if (m_pWindow)
        SDL_GetWindowSize(static_cast<SDL_Window*>(m_pWindow), &nWidth, &nHeight);
    *puWidth = static_cast<uint32_t>(nWidth);
    *puHeight = static_cast<uint32_t>(nHeight);
}

void XSdlWindow::SetEventCallback(XWindowEventCallback pfnCallback, void* pContext)
{
    m_pfnCallback = pfnCallback;
    m_pCallbackContext = pContext;
}

void XSdlWindow::Dispatch(uint32_t uEvent, uint32_t uParam)
{
    if (m_pfnCallback)
        m_pfnCallback(uEvent, uParam, m_pCallbackContext);
}

void XSdlWindow::SetInputEventSink(XInputEventSink pfnSink, void* pContext)
{
    c_pfnInputSink = pfnSink;
    c_pInputSinkContext = pContext;
}

void XSdlWindow::SetWindowProcedure(XInputEventSink pfnProcedure, void* pContext)
{
    c_pfnWindowProcedure = pfnProcedure;
    c_pWindowProcedureContext = pContext;
}

// A code of 0 means there is nothing to report, so the result is false and Dispatch is not called.
// Both outputs are written in either case.
bool XSdlWindow::TranslateEvent(const void* pEvent, uint32_t* puEvent, uint32_t* puParam)
{
    const SDL_Event& event = *static_cast<const SDL_Event*>(pEvent);
    uint32_t uEvent = 0, uParam = 0;
    switch (event.type)
    {
    case SDL_QUIT:
        uEvent = kWindowEventQuit;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_CLOSE:
            uEvent = kWindowEventClose;
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            uEvent = kWindowEventShow;
            uParam = 1;
            break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
            uEvent = kWindowEventHide;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            uEvent = kWindowEventDeactivate;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            uEvent = kWindowEventActivate;
            uParam = 1;
            break;
        default:
            break;
        }
        break;
    // KMOD_ALT covers the left and right keys. Other key presses leave the code at 0 and reach the
    // raw hooks only.
    case SDL_KEYDOWN:
        // Alt+Enter toggles full screen once per press.
        if (!event.key.repeat && event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT))
            uEvent = kWindowEventToggleFullScreen;
        break;
    default:
        break;
    }
    *puEvent = uEvent;
    *puParam = uParam;
    return uEvent != 0;
}

// Returns true if a quit event was among those drained; the rest of the queue is still delivered.
// The hooks get a pointer to a local event that the next poll overwrites, so they must copy what
// they keep.
bool XSdlWindow::PumpEvents()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return false;
    bool bQuit = false;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        ++c_uEventCount;
        if (event.type == SDL_QUIT)
            bQuit = true;
        if (c_pfnWindowProcedure)
            c_pfnWindowProcedure(&event, c_pWindowProcedureContext);
        uint32_t uEvent = 0, uParam = 0;
        // Tested for each event, since a callback may destroy the window in mid-loop.
        if (c_pOpenWindow && TranslateEvent(&event, &uEvent, &uParam))
            c_pOpenWindow->Dispatch(uEvent, uParam);
        if (c_pfnInputSink)
            c_pfnInputSink(&event, c_pInputSinkContext);
    }
    return bQuit;
}

uint32_t XSdlWindow::GetEventCount()
{
    return c_uEventCount;
}

// Returns true once an event is queued, and leaves it there for PumpEvents. With 0 milliseconds it
// looks once and does not sleep.
bool XSdlWindow::WaitForEvent(uint32_t uMilliseconds)
{
    // Still sleeps the full time, so a caller's loop does not spin before video starts.
    if (!SDL_WasInit(SDL_INIT_EVENTS))
    {
        SDL_Delay(uMilliseconds);
        return false;
    }
    // Not SDL's own timed wait: without a display to wait on (the offscreen
    // and dummy drivers) it polls, and its poll leaves the queue's end of
    // cycle mark behind, so that an event that came during the wait reached
    // the pump a frame late. Sleeps between looks (kEventLookMs) answer
    // input well within a frame, and an idle loop wakes a few times a tick.
    const uint32_t uStart = SDL_GetTicks();
    for (;;)
    {
        ++c_uEventLooks;
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
            return true;
        // From the clock, not the sleeps asked for: on a loaded machine a
        // sleep lasts longer than asked.
        const uint32_t uWaited = SDL_GetTicks() - uStart;
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32
        // ms.
        if (uWaited >= uMilliseconds)
            return false;
        const uint32_t uLeft = uMilliseconds - uWaited;
        // The last sleep is cut to the time left.
        SDL_Delay(uLeft < kEventLookMs ? uLeft : kEventLookMs);
    }
}

uint32_t XSdlWindow::GetEventLooks()
{
    return c_uEventLooks;
}

// Queues a close event as if the user had closed the window; it is handled at the next pump, not
// here.
bool XSdlWindow::PostCloseRequest()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    SDL_Window* pWindow = c_pOpenWindow ? static_cast<SDL_Window*>(c_pOpenWindow->m_pWindow) : SDL_GL_GetCurrentWindow();
    if (!pWindow)
        return false;
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(pWindow);
    // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative value on
    // error.
    return SDL_PushEvent(&event) == 1;
}

const char* XSdlWindow::GetVideoDriver()
{
    return SDL_GetCurrentVideoDriver();
}

// Later SDL calls (other subsystems starting) overwrite SDL's error text:
// the reason a window failed is copied when it fails.
bool XSdlWindow::KeepError()
{
    // Longer text is cut to fit the buffer. Returns false so that a failing caller can return this
    // call directly.
    std::snprintf(c_szError, sizeof(c_szError), "%s", SDL_GetError());
    return false;
}

// Must run before video starts. A driver already chosen by hint or environment variable is kept.
void XSdlWindow::RequireDisplay()
{
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER))
        return;
    // The video system tries the named drivers in turn, as it would all.
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
    {
        const char* pszName = SDL_GetVideoDriver(i);
        if (!pszName || std::strcmp(pszName, "offscreen") == 0 || std::strcmp(pszName, "dummy") == 0 ||
            std::strcmp(pszName, "evdev") == 0)
            continue;
        // Without any of these the Wayland library cannot find a compositor
        // and says so on standard error itself, before the video system's
        // own reason.
        if (std::strcmp(pszName, "wayland") == 0 && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("WAYLAND_SOCKET") &&
            !SDL_getenv("XDG_RUNTIME_DIR"))
            continue;
        // Builds a comma-separated list in SDL's own order, such as "x11,wayland".
        if (!drivers.empty())
            drivers += ',';
        drivers += pszName;
    }
    // A build without any display driver: a name no driver has, so that
    // video refuses to start.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.empty() ? "display" : drivers.c_str());
}

bool XSdlWindow::IsVideoRunning()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

// The kept reason of a failed Create wins over SDL's latest text. The pointer is to a shared
// buffer that a later Create can change.
const char* XSdlWindow::GetError()
{
    return c_szError[0] ? c_szError : SDL_GetError();
}
