// The program's window with its OpenGL context, and the window system's
// event pump, over SDL2. The rest of the engine sees only this interface:
// window events arrive as the engine's window event codes through one
// callback, so nothing above this folder includes an SDL or GL header.
#pragma once

#include <cstdint>

// Event codes, equal to the engine's window and quit message ids.
enum XWindowEventCode : uint32_t
{
    kWindowEventClose = 256,
    kWindowEventShow = 257,
    kWindowEventHide = 258,
    kWindowEventDeactivate = 259,
    kWindowEventActivate = 260,
    kWindowEventQuit = 512,
    kWindowEventToggleFullScreen = 513,
};

// Returns non-zero when the event was consumed.
typedef uint32_t (*XWindowEventCallback)(uint32_t uEvent, uint32_t uParam, void* pContext);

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
    // Clears the back buffer and shows it.
    void Present();
    void GetSize(uint32_t* puWidth, uint32_t* puHeight) const;

    void SetEventCallback(XWindowEventCallback pfnCallback, void* pContext);

    // Drains every waiting event without blocking; window events go to the
    // open window's callback, then every event to the input sink. True when
    // a quit request was among them. Works without a window as long as some
    // SDL subsystem that delivers events is running.
    static bool PumpEvents();
    // One sink at a time; null removes it.
    static void SetInputEventSink(XInputEventSink pfnSink, void* pContext);
    // Puts a close request for the open window into the event queue (the
    // same path as the user closing it).
    static bool PostCloseRequest();
    static const char* GetError();

private:
    void Dispatch(uint32_t uEvent, uint32_t uParam);

    void* m_pWindow = nullptr;  // SDL_Window
    void* m_pContext = nullptr; // SDL_GLContext
    bool m_bFullScreen = false;
    bool m_bVideoStarted = false;
    XWindowEventCallback m_pfnCallback = nullptr;
    void* m_pCallbackContext = nullptr;

    static XSdlWindow* c_pOpenWindow;
    static XInputEventSink c_pfnInputSink;
    static void* c_pInputSinkContext;
};
