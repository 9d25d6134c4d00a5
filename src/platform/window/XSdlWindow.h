// The program's window with its OpenGL context, and the window system's
// event pump, over SDL2. The rest of the engine sees only this interface:
// window events arrive as the engine's window event codes through one
// callback, so nothing above this folder includes an SDL or GL header.
#pragma once

#include <cstdint>

#include "qorhelp/XWindowEvents.h"

// Sees every event the pump drains (pEvent is an SDL_Event), after the
// window has taken what it needs: the input layer reads keys, buttons,
// movement, pads and focus changes from the one event queue this way.
typedef void (*XInputEventSink)(const void* pEvent, void* pContext);

class XSdlWindow
{
public:
    XSdlWindow() = default;
    ~XSdlWindow();
    XSdlWindow(const XSdlWindow&) = delete;
    XSdlWindow& operator=(const XSdlWindow&) = delete;

    // Opens the window at its final size with an OpenGL context, or changes
    // the size and mode of the open one. The screen saver is held off while
    // a window is open. nVSync 0 turns vertical sync off; a driver that
    // refuses the swap interval is not an error. False when no window could
    // be opened (the reason is kept for GetError).
    bool Create(const char* pszTitle, uint32_t uWidth, uint32_t uHeight, bool bFullScreen, int32_t nVSync);
    void Destroy();
    bool IsOpen() const { return m_pWindow != nullptr; }
    bool SetFullScreen(bool bFullScreen);
    bool IsFullScreen() const { return m_bFullScreen; }
    // Clears the back buffer to the clear colour (black until set) and shows
    // it.
    void Present();
    void SetClearColour(float fRed, float fGreen, float fBlue);
    void GetSize(uint32_t* puWidth, uint32_t* puHeight) const;
    // True when showing a frame waits for the display's vertical blank: sync
    // was asked for, the driver took it, and there is a display to wait for
    // (the offscreen and dummy drivers have none).
    bool IsVSyncInEffect() const { return m_bVSync; }
    // The OpenGL renderer's name, empty while no window is open.
    const char* GetRenderer() const { return m_szRenderer; }
    // The name of the video driver in use, or null before video starts.
    static const char* GetVideoDriver();

    void SetEventCallback(XWindowEventCallback pfnCallback, void* pContext);

    // Drains every waiting event without blocking; window events go to the
    // open window's callback, then every event to the input sink. True when
    // a quit request was among them. Works without a window as long as some
    // SDL subsystem that delivers events is running.
    static bool PumpEvents();
    // The events the pump has drained since the program started: a loop
    // that holds its frames while nothing changes draws again once this
    // moves (a key, the mouse, the window shown or resized).
    static uint32_t GetEventCount();
    // Waits up to uMilliseconds for an event to arrive, leaving it queued
    // for the next pump; true when one waits. Without the event subsystem
    // it sleeps the time out. A paced loop waits here rather than sleeping
    // the whole tick, so that input is answered within kEventLookMs of its
    // arrival.
    static bool WaitForEvent(uint32_t uMilliseconds);
    // The wait looks for new events this often, sleeping between looks: a
    // key or the mouse waits at most this long for its frame, and an idle
    // loop wakes a few times a tick rather than hundreds of times a second
    // (SDL's own timed wait looks every millisecond unless the video driver
    // can block on its events).
    static constexpr uint32_t kEventLookMs = 8;
    // The looks the waits have taken since the program started.
    static uint32_t GetEventLooks();
    // One sink at a time; null removes it.
    static void SetInputEventSink(XInputEventSink pfnSink, void* pContext);
    // The window procedure of a window made elsewhere (the renderer's own):
    // sees every event the pump drains, before the open window and the
    // input sink. One at a time; null removes it.
    static void SetWindowProcedure(XInputEventSink pfnProcedure, void* pContext);
    // The engine's window event code and parameter of an SDL event; false
    // for an event that is none.
    static bool TranslateEvent(const void* pEvent, uint32_t* puEvent, uint32_t* puParam);
    // Sets the current GL context's swap interval (nVSync 0: off). True when
    // presenting then waits for the vertical blank: the driver took it and
    // there is a display to wait for (the offscreen and dummy drivers have
    // none).
    static bool ApplySwapInterval(int32_t nVSync);
    // Puts a close request for the open window (else the window of the
    // current GL context) into the event queue (the same path as the user
    // closing it).
    static bool PostCloseRequest();
    // Why the last window failed to open (else SDL's latest error text).
    static const char* GetError();
    // Keeps SDL's latest error text as that reason, for a window made
    // elsewhere that failed to open; when video is not running, the reason
    // it could not start.
    static void KeepLastError() { KeepError(); }
    static bool IsVideoRunning();
    // From now on video starts only on a driver that shows windows on a
    // display, unless the environment names a driver (SDL_VIDEODRIVER, such
    // as "offscreen" for a run without one): left to itself the video system
    // would fall back to a driver without a display, and a program would run
    // unseen. Call before video starts. A window that then cannot open fails
    // with the video system's reason (GetError).
    static void RequireDisplay();

private:
    static bool KeepError();
    void Dispatch(uint32_t uEvent, uint32_t uParam);
    void SetSwapInterval(int32_t nVSync);

    void* m_pWindow = nullptr;  // SDL_Window
    void* m_pContext = nullptr; // SDL_GLContext
    bool m_bFullScreen = false;
    bool m_bVSync = false;
    float m_afClearColour[3] = {0.0f, 0.0f, 0.0f};
    char m_szRenderer[128] = {};
    bool m_bVideoStarted = false;
    XWindowEventCallback m_pfnCallback = nullptr;
    void* m_pCallbackContext = nullptr;

    static char c_szError[256];
    static XSdlWindow* c_pOpenWindow;
    static XInputEventSink c_pfnInputSink;
    static void* c_pInputSinkContext;
    static XInputEventSink c_pfnWindowProcedure;
    static void* c_pWindowProcedureContext;
    static uint32_t c_uEventCount;
    static uint32_t c_uEventLooks;
};
