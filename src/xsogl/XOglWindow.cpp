// The window, screen, display modes and pixel formats over SDL2.
#include "xsogl/XOglWindow.h"

#include <SDL.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/gl/XGlFunctions.h"
#include "xbase/Logging.h"
#include "xctr/XMFImpl.h"
#include "xbase/QorObjectHelpers.h"
#include "xs/XS_Image.h"
#include "xsogl/XSOglUnit.h"

// Connects the renderer to SDL2: it lists and picks display modes, creates or adopts the SDL
// window that OpenGL draws into, and routes SDL events to the object owning that window. The
// file-level variables are shared by the whole process, so a mode picked on one screen object
// shapes every full-screen window created later. A window joins the window table when created or
// attached and leaves it in Forget, and HandleEvent reaches only windows in that table. Each
// screen, and each window object while it has a window, holds its own count on SDL's video
// subsystem and gives it back once.
QOR_IMPLEMENT_CLASS(XOglWindow, XOglWindow, &CLSID_XOglWindow, &g_XSOglUnit)
QOR_IMPLEMENT_CLASS(XOglScreen, XOglScreen, &CLSID_XOglScreen, &g_XSOglUnit)

namespace
{
// The window table: which object owns which SDL window.
std::vector<std::pair<void*, XOglWindow*>> s_Windows;
// Target of events that carry no window id. When this window is forgotten it becomes null; it does
// not fall back to another window still in the table.
void* s_pMainWindow = nullptr;
// Read only by Confine, so a change takes effect the next time a window confines its cursor.
bool s_bFreeCursor = false;
uint32_t s_uModeEnumerations = 0;
bool s_bHaveFullScreenMode = false;
// Meaningful only while s_bHaveFullScreenMode is true; RestoreDisplayMode clears the flag and
// leaves the old values here.
XOglDevMode s_FullScreenMode;

// SDL counts these starts, so each success must be matched by exactly one SDL_QuitSubSystem. The
// m_bVideo members remember whether one is owed.
bool StartVideo()
{
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// The one pixel format every window asks for: double-buffered RGBA with a
// 24-bit depth buffer and no stencil.
XOglPixelFormatDesc RequestedFormat()
{
    XOglPixelFormatDesc d;
    d.uFlags = kPixelFormatDrawToWindow | kPixelFormatSupportOpenGl | kPixelFormatDoubleBuffer;
    d.uColourBits = 32;
    d.uRedBits = d.uGreenBits = d.uBlueBits = 8;
    d.uDepthBits = 24;
    return d;
}

// Must run before SDL_CreateWindow, because SDL reads these attributes when it makes an OpenGL
// window. The values have to agree with RequestedFormat, which is what callers are told. The
// compatibility profile is needed because the renderer uses client arrays and other fixed-function
// calls that a core profile lacks.
void RequestFormat()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}

// Null for an SDL window that no XOglWindow has created or attached.
XOglWindow* FindWindow(void* pHandle)
{
    for (auto& entry : s_Windows)
        if (entry.first == pHandle)
            return entry.second;
    return nullptr;
}

// The new object comes with one reference, which the receiver must Release.
template <class T>
T* NewObject()
{
    T* p = new T();
    p->AddRef();
    return p;
}
} // namespace

// Works through a buffer of 64 UTF-16 units, the last being the terminator. A 16-bit unit takes at
// most 3 bytes in UTF-8, so 63 units need at most 189 bytes plus the closing zero, which fits the
// 193 bytes of aOut. A null title gives an empty string.
void XOglCutTitle(const char* pszTitle, char (&aOut)[64 * 3 + 1])
{
    char16_t aWide[64];
    QorUTF8ToWideBuffer(XString(pszTitle ? pszTitle : ""), aWide);
    size_t uAt = 0;
    for (const char16_t* p = aWide; *p; ++p)
    {
        char aBytes[4];
        uint32_t nBytes = 0;
        QorUTF8Encode(*p, aBytes, &nBytes);
        std::memcpy(aOut + uAt, aBytes, nBytes);
        uAt += nBytes;
    }
    aOut[uAt] = 0;
}

// ---- display modes and pixel formats ----

HRESULT XOglDisplayMode::GetModeSize(uint32_t* puWidth, uint32_t* puHeight)
{
    if (puWidth)
        *puWidth = m_uWidth;
    if (puHeight)
        *puHeight = m_uHeight;
    return S_OK;
}

// Asks SDL again by index instead of copying the stored members. If SDL refuses, the record keeps
// what the caller put in it and is still returned, so a non-null result does not prove it was
// filled.
XOglDevMode* XOglDisplayMode::GetDevMode(XOglDevMode* pDevMode)
{
    if (!QOR_CHECK(pDevMode != nullptr, "((pDevMode) != 0)"))
        return nullptr;
    SDL_DisplayMode mode = {};
    if (SDL_GetDisplayMode(0, static_cast<int>(m_uIndex), &mode) == 0)
    {
        pDevMode->uWidth = static_cast<uint32_t>(mode.w);
        pDevMode->uHeight = static_cast<uint32_t>(mode.h);
        pDevMode->uBitsPerPixel = SDL_BITSPERPIXEL(mode.format);
        pDevMode->uRefreshRate = static_cast<uint32_t>(mode.refresh_rate);
    }
    return pDevMode;
}

// ---- screen ----

XOglScreen::XOglScreen()
{
    m_bVideo = StartVideo();
}

XOglScreen::~XOglScreen()
{
    // Only the screen's own references are dropped here; an object that a caller has also
    // referenced outlives the screen.
    for (XOglDisplayMode* p : m_DisplayModes)
        p->Release();
    for (XOglPixelFormat* p : m_PixelFormats)
        p->Release();
    if (m_bVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

HRESULT XOglScreen::GetResolution(uint32_t* puWidth, uint32_t* puHeight)
{
    SDL_DisplayMode mode = {};
    // With no video or no answer from SDL the size is reported as 0 x 0, still with S_OK, so
    // callers must check for zero.
    if (!m_bVideo || SDL_GetDesktopDisplayMode(0, &mode) != 0)
        mode.w = mode.h = 0;
    if (puWidth)
        *puWidth = static_cast<uint32_t>(mode.w);
    if (puHeight)
        *puHeight = static_cast<uint32_t>(mode.h);
    return S_OK;
}

// Each call releases the previous objects and rebuilds the list, so an array or an unreferenced
// format from an earlier call must not be used afterwards.
XOglPixelFormat* const* XOglScreen::EnumPixelFormats(uint32_t* puCount)
{
    // The window system offers OpenGL windows one format here: the one every
    // window asks for.
    for (XOglPixelFormat* p : m_PixelFormats)
        p->Release();
    m_PixelFormats.clear();
    XOglPixelFormat* pFormat = NewObject<XOglPixelFormat>();
    pFormat->m_uIndex = 1;
    pFormat->m_Desc = RequestedFormat();
    m_PixelFormats.push_back(pFormat);
    if (puCount)
        *puCount = static_cast<uint32_t>(m_PixelFormats.size());
    return m_PixelFormats.data();
}

XOglDisplayMode* const* XOglScreen::EnumDisplayModes(uint32_t* puCount)
{
    if (!QOR_CHECK(puCount != nullptr, "pnCount != 0"))
        return nullptr;
    // An empty list is the only sign that nothing was enumerated yet. Once filled it is not
    // rebuilt, so the returned array stays valid as long as the screen does.
    if (m_DisplayModes.empty() && m_bVideo)
    {
        ++s_uModeEnumerations;
        // SDL returns a negative number on failure, which makes the loop run zero times.
        const int nModes = std::min(SDL_GetNumDisplayModes(0), 10000);
        for (int i = 0; i < nModes; ++i)
        {
            SDL_DisplayMode mode = {};
            // Stopping, rather than skipping, keeps each mode's index equal to its place in the
            // list.
            if (SDL_GetDisplayMode(0, i, &mode) != 0)
                break;
            XOglDisplayMode* p = NewObject<XOglDisplayMode>();
            p->m_uIndex = static_cast<uint32_t>(i);
            p->m_uWidth = static_cast<uint16_t>(mode.w);
            p->m_uHeight = static_cast<uint16_t>(mode.h);
            p->m_uRefreshRate = static_cast<uint16_t>(mode.refresh_rate);
            p->m_uBitsPerPixel = static_cast<uint8_t>(SDL_BITSPERPIXEL(mode.format));
            p->m_uKind = 2;
            m_DisplayModes.push_back(p);
        }
    }
    *puCount = static_cast<uint32_t>(m_DisplayModes.size());
    return m_DisplayModes.data();
}

HRESULT XOglScreen::SetDisplayMode(IXOglDisplayMode* pMode, uint32_t)
{
    if (!pMode)
        return E_INVALIDARG;
    XOglDevMode wanted;
    pMode->GetModeSize(&wanted.uWidth, &wanted.uHeight);
    wanted.uBitsPerPixel = pMode->GetBitsPerPixel();
    wanted.uRefreshRate = pMode->GetRefreshRate();
    // The display must offer a mode of that size.
    SDL_DisplayMode ask = {};
    ask.w = static_cast<int>(wanted.uWidth);
    ask.h = static_cast<int>(wanted.uHeight);
    ask.refresh_rate = static_cast<int>(wanted.uRefreshRate);
    SDL_DisplayMode got = {};
    // SDL looks for the closest mode that is large enough, so the size has to be compared
    // afterwards: a request for 1000 x 700 may come back as 1024 x 768 and is refused. The refresh
    // rate is not compared, so a mode of the right size at another rate is accepted.
    if (!m_bVideo || !SDL_GetClosestDisplayMode(0, &ask, &got) || got.w != ask.w || got.h != ask.h)
        return E_FAIL;
    // Remembered for later windows as well: CreateDisplayWindow takes its full-screen size from
    // this record.
    s_FullScreenMode = wanted;
    s_bHaveFullScreenMode = true;
    for (auto& entry : s_Windows)
    {
        SDL_Window* pWindow = static_cast<SDL_Window*>(entry.first);
        if (SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN)
            SDL_SetWindowDisplayMode(pWindow, &got);
    }
    return S_OK;
}

// Windows stay full-screen but go back to covering the desktop at its own mode; windowed ones are
// left alone.
HRESULT XOglScreen::RestoreDisplayMode()
{
    s_bHaveFullScreenMode = false;
    for (auto& entry : s_Windows)
    {
        SDL_Window* pWindow = static_cast<SDL_Window*>(entry.first);
        // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit plus one more.
        // Masking with both and comparing with the plain flag picks only windows that switched the
        // display mode.
        if ((SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN)
            SDL_SetWindowFullscreen(pWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    return S_OK;
}

uint32_t XOglScreen::DisplayModeEnumerations()
{
    return s_uModeEnumerations;
}

const XOglDevMode* XOglScreen::FullScreenMode()
{
    // Points at the shared record, whose contents change with the next successful SetDisplayMode.
    return s_bHaveFullScreenMode ? &s_FullScreenMode : nullptr;
}

// ---- window ----

XOglWindow::~XOglWindow()
{
    // The compiler pointer is not counted, so only the screen and the target set have references
    // to give up after this.
    Forget();
    QorSetInterface<IXOglScreen>(m_pScreen, nullptr);
    QorSetInterface<IXOglRenderTargetSet>(m_pTargetSet, nullptr);
}

HRESULT XOglWindow::SetRenderTargetSet(IXOglRenderTargetSet* pSet)
{
    QorSetInterface(m_pTargetSet, pSet);
    return S_OK;
}

HRESULT XOglWindow::SetShaderCompiler(IXOglShaderCompiler* pCompiler)
{
    // The pointer is stored whatever the compiler answers; a failure is returned but does not
    // detach it.
    m_pCompiler = pCompiler;
    return pCompiler ? pCompiler->SetCompileOptions(m_ShaderDefines) : S_OK;
}

HRESULT XOglWindow::SetShaderDefines(const std::vector<XString>& defines)
{
    // Kept even without a compiler, so that one attached later receives the list from
    // SetShaderCompiler.
    m_ShaderDefines = defines;
    return m_pCompiler ? m_pCompiler->SetCompileOptions(m_ShaderDefines) : S_OK;
}

// Undoes CreateDisplayWindow or AttachWindow. A null m_pWindow marks the work as done, so a second
// call does nothing.
void XOglWindow::Forget()
{
    if (!m_pWindow)
        return;
    // Has to come while m_pWindow is still set and the SDL window still exists.
    ReleaseCursor();
    auto it = std::find_if(s_Windows.begin(), s_Windows.end(), [this](auto& e) { return e.second == this; });
    if (QOR_CHECK(it != s_Windows.end(), "false"))
        s_Windows.erase(it);
    if (s_pMainWindow == m_pWindow)
        s_pMainWindow = nullptr;
    // An attached window belongs to whoever made it and is left open.
    if (m_bOwnWindow)
        SDL_DestroyWindow(static_cast<SDL_Window*>(m_pWindow));
    if (s_Windows.empty())
        SDL_EnableScreenSaver();
    m_pWindow = nullptr;
    // Comes last because destroying the window still needs the video subsystem.
    if (m_bVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_bVideo = false;
}

// The screen and pixel format arguments are ignored: the format is the fixed one from
// RequestFormat. An object holds one window at a time, so a second call fails.
HRESULT XOglWindow::CreateDisplayWindow(IXOglScreen*, const XString& strTitle, int32_t x, int32_t y, int32_t nWidth,
                                        int32_t nHeight, IXOglPixelFormat*, bool bFullScreen)
{
    if (m_pWindow || nWidth <= 0 || nHeight <= 0)
        return E_FAIL;
    if (!StartVideo())
        return E_FAIL;
    RequestFormat();
    XOglCutTitle(static_cast<const char*>(strTitle), m_szTitle);
    Uint32 uFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    int nX = x, nY = y, nW = nWidth, nH = nHeight;
    const XOglDevMode* pMode = XOglScreen::FullScreenMode();
    if (bFullScreen)
    {
        // With a display mode chosen the display switches to it; otherwise
        // the window covers the desktop at its own mode.
        uFlags |= pMode ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_DisplayMode desk = {};
        SDL_GetDesktopDisplayMode(0, &desk);
        // Full screen overrides the caller's position and size. On a 1920 x 1080 desktop with a
        // 1280 x 720 mode chosen the window is 1280 x 720 at 0, 0; with no mode chosen it is 1920
        // x 1080.
        nX = nY = 0;
        nW = pMode ? static_cast<int>(pMode->uWidth) : desk.w;
        nH = pMode ? static_cast<int>(pMode->uHeight) : desk.h;
    }
    SDL_Window* pWindow = SDL_CreateWindow(m_szTitle, nX, nY, nW, nH, uFlags);
    if (!pWindow)
    {
        // m_bVideo is not set yet, so Forget would not give this start back.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return E_FAIL;
    }
    m_bVideo = true;
    m_pWindow = pWindow;
    m_bOwnWindow = true;
    SDL_ShowCursor(SDL_DISABLE);
    s_Windows.emplace_back(m_pWindow, this);
    s_pMainWindow = m_pWindow;
    // No screen saver or display power-down while the game runs.
    SDL_DisableScreenSaver();
    Confine();
    return S_OK;
}

HRESULT XOglWindow::AttachWindow(IXOglScreen* pScreen, void* pWindowHandle)
{
    if (m_pWindow || !pWindowHandle)
        return E_FAIL;
    // Only a window made for OpenGL can carry the context.
    if (!(SDL_GetWindowFlags(static_cast<SDL_Window*>(pWindowHandle)) & SDL_WINDOW_OPENGL))
        return E_FAIL;
    if (!StartVideo())
        return E_FAIL;
    // The object's own count keeps video running for as long as it uses the window, even if the
    // window's maker gives up its count.
    m_bVideo = true;
    QorSetInterface<IXOglScreen>(m_pScreen, pScreen);
    m_pWindow = pWindowHandle;
    m_bOwnWindow = false;
    s_pMainWindow = m_pWindow;
    s_Windows.emplace_back(m_pWindow, this);
    // Only the copy that GetTitle returns is cut; the window's own title is not changed.
    const char* pszTitle = SDL_GetWindowTitle(static_cast<SDL_Window*>(pWindowHandle));
    XOglCutTitle(pszTitle, m_szTitle);
    return S_OK;
}

IXOglPixelFormat* XOglWindow::GetPixelFormat()
{
    if (!QOR_CHECK(m_pWindow != nullptr, "m_hWnd"))
        return nullptr;
    // Starts from the requested values, so an attribute SDL cannot report keeps its requested
    // value.
    XOglPixelFormat* p = NewObject<XOglPixelFormat>();
    p->m_Desc = RequestedFormat();
    // With a context current the bits it really got.
    if (SDL_GL_GetCurrentContext())
    {
        int n = 0;
        if (SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &n) == 0)
            p->m_Desc.uDepthBits = static_cast<uint8_t>(n);
        if (SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &n) == 0)
            p->m_Desc.uStencilBits = static_cast<uint8_t>(n);
        if (SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &n) == 0)
            p->m_Desc.uAlphaBits = static_cast<uint8_t>(n);
        if (SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &n) == 0 && !n)
            p->m_Desc.uFlags &= ~kPixelFormatDoubleBuffer;
    }
    return p;
}

HRESULT XOglWindow::GetSize(int32_t* pnWidth, int32_t* pnHeight)
{
    if (!m_pWindow)
        return E_FAIL;
    int w = 0, h = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(m_pWindow), &w, &h);
    if (pnWidth)
        *pnWidth = w;
    if (pnHeight)
        *pnHeight = h;
    return S_OK;
}

HRESULT XOglWindow::SetSize(int32_t nWidth, int32_t nHeight)
{
    if (!m_pWindow || nWidth <= 0 || nHeight <= 0)
        return E_FAIL;
    SDL_SetWindowSize(static_cast<SDL_Window*>(m_pWindow), nWidth, nHeight);
    return S_OK;
}

HRESULT XOglWindow::GetPosition(int32_t* px, int32_t* py)
{
    if (!m_pWindow)
        return E_FAIL;
    // The window's place on the desktop, the counterpart of SetPosition.
    int x = 0, y = 0;
    SDL_GetWindowPosition(static_cast<SDL_Window*>(m_pWindow), &x, &y);
    if (px)
        *px = x;
    if (py)
        *py = y;
    return S_OK;
}

HRESULT XOglWindow::SetPosition(int32_t x, int32_t y)
{
    if (!m_pWindow)
        return E_FAIL;
    SDL_SetWindowPosition(static_cast<SDL_Window*>(m_pWindow), x, y);
    return S_OK;
}

HRESULT XOglWindow::Present()
{
    // Without a window nothing is swapped, yet the result is S_OK.
    if (m_pWindow)
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_pWindow));
    return S_OK;
}

HRESULT XOglWindow::SetMessageCallback(XOglMessageCallback pfn, uint32_t uData)
{
    m_pfnCallback = pfn;
    // Kept only for GetMessageCallback; HandleEvent does not pass it to the callback.
    m_uCallbackData = uData;
    return S_OK;
}

HRESULT XOglWindow::GetMessageCallback(XOglMessageCallback* ppfn, uint32_t* puData)
{
    if (ppfn)
        *ppfn = m_pfnCallback;
    if (puData)
        *puData = m_uCallbackData;
    return S_OK;
}

HRESULT XOglWindow::ReadPixels(int32_t x, int32_t y, int32_t nWidth, int32_t nHeight, XImage* pImage, uint32_t,
                               uint32_t)
{
    if (!m_pWindow || !SDL_GL_GetCurrentContext())
        return E_FAIL;
    // The frame on show.
    return XOglReadPixelsInto(x, y, nWidth, nHeight, pImage, GL_FRONT);
}

void XOglWindow::Confine()
{
    if (!m_pWindow)
        return;
    // Releases rather than just returning, so that a window confined before the switch was set is
    // freed at its next focus or click event.
    if (s_bFreeCursor)
    {
        ReleaseCursor();
        return;
    }
    SDL_SetWindowGrab(static_cast<SDL_Window*>(m_pWindow), SDL_TRUE);
}

void XOglWindow::ReleaseCursor()
{
    if (m_pWindow)
        SDL_SetWindowGrab(static_cast<SDL_Window*>(m_pWindow), SDL_FALSE);
}

bool XOglWindow::IsCursorConfined() const
{
    // Asks SDL for the real state, so no flag here can fall out of step with it.
    return m_pWindow && SDL_GetWindowGrab(static_cast<SDL_Window*>(m_pWindow)) == SDL_TRUE;
}

void XOglWindow::SetFreeCursor(bool bFree)
{
    s_bFreeCursor = bFree;
}

void* XOglWindow::MainWindowHandle()
{
    return s_pMainWindow;
}

void XOglWindow::HandleEvent(const void* pEvent)
{
    const SDL_Event& e = *static_cast<const SDL_Event*>(pEvent);
    Uint32 uWindowId = 0;
    // SDL_Event is a union, so the window id may be read only from the member that matches the
    // event type. Types not listed keep id 0.
    switch (e.type)
    {
    case SDL_WINDOWEVENT:
        uWindowId = e.window.windowID;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        uWindowId = e.button.windowID;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        uWindowId = e.key.windowID;
        break;
    default:
        break;
    }
    // Id 0 means the main window. An id SDL no longer knows gives null and the event is dropped,
    // not sent to the main window.
    void* pHandle = uWindowId ? SDL_GetWindowFromID(uWindowId) : s_pMainWindow;
    XOglWindow* pWindow = pHandle ? FindWindow(pHandle) : nullptr;
    if (!pWindow)
        return;
    if (e.type == SDL_WINDOWEVENT)
    {
        switch (e.window.event)
        {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            pWindow->ReleaseCursor();
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            pWindow->Confine();
            break;
        default:
            break;
        }
    }
    else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)
    {
        // A click takes the cursor back after an earlier release; other buttons leave it as it is.
        if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT)
            pWindow->Confine();
    }
    // Runs last, after the cursor state has been updated, and nothing touches pWindow once it
    // returns.
    if (QorIsEngineInitialised() && pWindow->m_pfnCallback)
        pWindow->m_pfnCallback(pHandle, pEvent, pWindow);
}
