// The renderer's place on the desktop, over SDL2: the screen (its
// resolution, pixel formats and display modes, and the mode a full-screen
// window switches to), the display-mode and pixel-format value objects it
// hands out, and the one window the render context draws into. Window
// system records are plain structs here and window handles are opaque (an
// SDL window); nothing above this folder sees an SDL header.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/QorObject.h"
#include "xbase/XString.h"
#include "xsogl/XOglRenderSurface.h"
#include "xsogl/XOglWindowServices.h"

// The pixel format a window asks for, and what a context reports it got.
struct XOglPixelFormatDesc
{
    uint16_t uSize = 40;
    uint16_t uVersion = 1;
    uint32_t uFlags = 0; // kPixelFormat* bits
    uint8_t uPixelType = 0; // 0 RGBA, 1 colour index
    uint8_t uColourBits = 0;
    uint8_t uRedBits = 0;
    uint8_t uGreenBits = 0;
    uint8_t uBlueBits = 0;
    uint8_t uAlphaBits = 0;
    uint8_t uDepthBits = 0;
    uint8_t uStencilBits = 0;
};
enum : uint32_t
{
    kPixelFormatDoubleBuffer = 0x1,
    kPixelFormatDrawToWindow = 0x4,
    kPixelFormatSupportOpenGl = 0x20,
};

// One display mode as the window system describes it.
struct XOglDevMode
{
    uint32_t uWidth = 0;
    uint32_t uHeight = 0;
    uint32_t uBitsPerPixel = 0;
    uint32_t uRefreshRate = 0;
};

inline constexpr GUID IID_IXOglDisplayMode = {0x3E6A0B52, 0x7C14, 0x4D89, {0x9B, 0x02, 0x51, 0xF7, 0xA3, 0x6C, 0x8E, 0x21}};
inline constexpr GUID IID_IXOglWindow = {0x8A51C2F3, 0x0D67, 0x4B1E, {0xA4, 0x39, 0x26, 0x7E, 0x5B, 0xC0, 0x91, 0xD8}};
inline constexpr GUID IID_IXWindowSurface = {0x49D0E7A8, 0x6B25, 0x4C3F, {0x81, 0x5A, 0xE2, 0x07, 0x9C, 0x34, 0x6F, 0xB1}};
inline constexpr GUID CLSID_XOglWindow = {0xC5E8A2D1, 0x4F63, 0x4B97, {0x8D, 0x1E, 0x30, 0xA9, 0x57, 0xB2, 0x6C, 0x04}};
inline constexpr GUID CLSID_XOglScreen = {0x71B3F0E6, 0x2A98, 0x4C5D, {0xB6, 0x47, 0x9E, 0x13, 0x08, 0xD5, 0xA2, 0x7F}};

class XOglDisplayMode;
class XOglPixelFormat;

// Display modes and pixel formats are value objects the screen and window
// make themselves (no run-time class).
class IXOglDisplayMode : public IXUnknown
{
public:
    virtual HRESULT GetModeSize(uint32_t* puWidth, uint32_t* puHeight) = 0;
    virtual uint32_t GetBitsPerPixel() = 0;
    virtual uint32_t GetRefreshRate() = 0;
    virtual uint32_t GetModeKind() = 0;
    // Fills the record from the window system for the mode's index; null
    // for a null record.
    virtual XOglDevMode* GetDevMode(XOglDevMode* pDevMode) = 0;
};
QOR_DECLARE_IID(IXOglDisplayMode, IID_IXOglDisplayMode);

class XOglDisplayMode : public QorObject<IXOglDisplayMode, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(XOglDisplayMode)
    QOR_BEGIN_INTERFACE_MAP(XOglDisplayMode)
        QOR_INTERFACE_ENTRY(IXOglDisplayMode)
    QOR_END_INTERFACE_MAP()
public:
    HRESULT GetModeSize(uint32_t* puWidth, uint32_t* puHeight) override;
    uint32_t GetBitsPerPixel() override { return m_uBitsPerPixel; }
    uint32_t GetRefreshRate() override { return m_uRefreshRate; }
    uint32_t GetModeKind() override { return m_uKind; }
    XOglDevMode* GetDevMode(XOglDevMode* pDevMode) override;

    uint32_t m_uIndex = 0;
    uint16_t m_uWidth = 0;
    uint16_t m_uHeight = 0;
    uint16_t m_uRefreshRate = 0;
    uint8_t m_uBitsPerPixel = 0;
    uint8_t m_uKind = 2;
};

// The pixel format interface is declared with the render surfaces; its
// operations are these.
class XOglPixelFormat : public QorObject<IXOglPixelFormat, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(XOglPixelFormat)
    QOR_BEGIN_INTERFACE_MAP(XOglPixelFormat)
        QOR_INTERFACE_ENTRY(IXOglPixelFormat)
    QOR_END_INTERFACE_MAP()
public:
    bool IsRgba() const { return m_Desc.uPixelType == 0; }
    uint32_t GetBufferCount() const { return (m_Desc.uFlags & kPixelFormatDoubleBuffer) ? 2 : 1; }
    uint32_t GetRedBits() const { return m_Desc.uRedBits; }
    uint32_t GetGreenBits() const { return m_Desc.uGreenBits; }
    uint32_t GetBlueBits() const { return m_Desc.uBlueBits; }
    uint32_t GetAlphaBits() const { return m_Desc.uAlphaBits; }
    uint32_t GetColourBits() const { return m_Desc.uColourBits; }
    uint32_t GetDepthBits() const { return m_Desc.uDepthBits; }
    uint32_t GetStencilBits() const { return m_Desc.uStencilBits; }
    uint32_t GetIndex() const { return m_uIndex; }
    void GetDescriptor(XOglPixelFormatDesc* pDesc) const
    {
        if (pDesc)
            *pDesc = m_Desc;
    }

    uint16_t m_uIndex = 1;
    XOglPixelFormatDesc m_Desc;
};

class XOglScreen : public QorObject<IXOglScreen, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XOglScreen)
    QOR_BEGIN_INTERFACE_MAP(XOglScreen)
        QOR_INTERFACE_ENTRY(IXOglScreen)
    QOR_END_INTERFACE_MAP()
public:
    XOglScreen();
    ~XOglScreen() override;

    // The desktop size of the primary display.
    HRESULT GetResolution(uint32_t* puWidth, uint32_t* puHeight);
    // The pixel formats a window of this renderer can get (refilled on
    // every call; owned by the screen).
    XOglPixelFormat* const* EnumPixelFormats(uint32_t* puCount);
    // The primary display's modes, enumerated on the first call only.
    XOglDisplayMode* const* EnumDisplayModes(uint32_t* puCount);
    // Makes the mode the one full-screen windows switch to (applied at once
    // to an open full-screen window). E_FAIL for a mode the display lacks.
    HRESULT SetDisplayMode(IXOglDisplayMode* pMode, uint32_t uFlags);
    // Back to the desktop mode.
    HRESULT RestoreDisplayMode();
    void SetDeviceContext(void* pDc) { m_pDc = pDc; }
    void* GetDeviceContext() { return m_pDc; }

    // How many times this process asked the window system for its display
    // modes (each screen asks once).
    static uint32_t DisplayModeEnumerations();
    // The mode full-screen windows use, or null for the desktop's.
    static const XOglDevMode* FullScreenMode();

private:
    bool m_bVideo = false;
    void* m_pDc = nullptr;
    std::vector<XOglDisplayMode*> m_DisplayModes;
    std::vector<XOglPixelFormat*> m_PixelFormats;
};

// What a window passes its events to: (window handle, the SDL event, the
// window object).
class XOglWindow;
typedef void (*XOglMessageCallback)(void* pWindowHandle, const void* pEvent, XOglWindow* pWindow);

class IXWindowSurface : public IXRenderTarget
{
};
QOR_DECLARE_IID(IXWindowSurface, IID_IXWindowSurface);

class IXOglWindow : public IXWindowSurface
{
public:
    virtual HRESULT CreateDisplayWindow(IXOglScreen* pScreen, const XString& strTitle, int32_t x, int32_t y,
                                        int32_t nWidth, int32_t nHeight, IXOglPixelFormat* pFormat,
                                        bool bFullScreen) = 0;
    virtual HRESULT SetSize(int32_t nWidth, int32_t nHeight) = 0;
    virtual HRESULT GetPosition(int32_t* px, int32_t* py) = 0;
    virtual HRESULT SetPosition(int32_t x, int32_t y) = 0;
    virtual HRESULT Present() = 0;
    // The opaque window handle (an SDL window), null when none.
    virtual void* GetWindowHandle() = 0;
    virtual HRESULT SetMessageCallback(XOglMessageCallback pfn, uint32_t uData) = 0;
    virtual HRESULT GetMessageCallback(XOglMessageCallback* ppfn, uint32_t* puData) = 0;
    // Adopts a window made elsewhere; E_FAIL when it cannot carry OpenGL.
    virtual HRESULT AttachWindow(IXOglScreen* pScreen, void* pWindowHandle) = 0;
    virtual QorClass* GetClass() = 0;
    // The define list every program drawn into this window is compiled
    // with; never null.
    virtual IXOglShaderPrograms* GetShaderPrograms() = 0;
    // The pipeline's targets, null until the pipeline is given.
    virtual IXOglRenderTargetSet* GetRenderTargetSet() = 0;
    // Holds a reference to the set (null: none).
    virtual HRESULT SetRenderTargetSet(IXOglRenderTargetSet* pSet) = 0;
    // The render context compiling for this window, told the define list
    // now and on every change; null detaches. Not counted: the context
    // detaches before it lets the window go.
    virtual HRESULT SetShaderCompiler(IXOglShaderCompiler* pCompiler) = 0;
    virtual IXOglShaderCompiler* GetShaderCompiler() = 0;
};
QOR_DECLARE_IID(IXOglWindow, IID_IXOglWindow);

class XOglWindow : public QorObject<IXOglWindow, QOR::OnHeap>, public IXOglShaderPrograms
{
    QOR_DECLARE_CLASS(XOglWindow)
    QOR_BEGIN_INTERFACE_MAP(XOglWindow)
        QOR_INTERFACE_ENTRY(IXOglWindow)
        QOR_INTERFACE_ENTRY(IXWindowSurface)
        QOR_INTERFACE_ENTRY(IXRenderTarget)
    QOR_END_INTERFACE_MAP()
public:
    XOglWindow() = default;
    ~XOglWindow() override;

    IXOglScreen* GetScreen() override { return m_pScreen; }
    // A new pixel-format object describing the window's context (the
    // caller owns the reference); null without a window.
    IXOglPixelFormat* GetPixelFormat() override;
    HRESULT GetSize(int32_t* pnWidth, int32_t* pnHeight) override;
    HRESULT Reserved() override { return E_NOTIMPL; }
    // Copies a rectangle of the shown frame into the image as 8-bit RGB.
    // The image is as wide as the rectangle rounded up to 4 pixels; only
    // the rectangle is read, the padding columns are black.
    HRESULT ReadPixels(int32_t x, int32_t y, int32_t nWidth, int32_t nHeight, XImage* pImage, uint32_t,
                       uint32_t) override;
    HRESULT CreateDisplayWindow(IXOglScreen* pScreen, const XString& strTitle, int32_t x, int32_t y,
                                int32_t nWidth, int32_t nHeight, IXOglPixelFormat* pFormat,
                                bool bFullScreen) override;
    HRESULT SetSize(int32_t nWidth, int32_t nHeight) override;
    HRESULT GetPosition(int32_t* px, int32_t* py) override;
    HRESULT SetPosition(int32_t x, int32_t y) override;
    HRESULT Present() override;
    void* GetWindowHandle() override { return m_pWindow; }
    HRESULT SetMessageCallback(XOglMessageCallback pfn, uint32_t uData) override;
    HRESULT GetMessageCallback(XOglMessageCallback* ppfn, uint32_t* puData) override;
    HRESULT AttachWindow(IXOglScreen* pScreen, void* pWindowHandle) override;
    IXOglShaderPrograms* GetShaderPrograms() override { return this; }
    IXOglRenderTargetSet* GetRenderTargetSet() override { return m_pTargetSet; }
    HRESULT SetRenderTargetSet(IXOglRenderTargetSet* pSet) override;
    HRESULT SetShaderCompiler(IXOglShaderCompiler* pCompiler) override;
    IXOglShaderCompiler* GetShaderCompiler() override { return m_pCompiler; }

    // IXOglShaderPrograms
    HRESULT SetShaderDefines(const std::vector<XString>& defines) override;
    const std::vector<XString>& GetShaderDefines() const override { return m_ShaderDefines; }

    // The title as the window shows it: at most 63 code points.
    const char* GetTitle() const { return m_szTitle; }
    // Routes one SDL event to the window it belongs to: cursor confinement
    // follows activation, maximising, minimising and clicks; the screen
    // saver stays off; then the window's callback, once the engine runs.
    static void HandleEvent(const void* pEvent);
    // The last window created or attached (null when none).
    static void* MainWindowHandle();
    // Whether the cursor is confined to a window now.
    bool IsCursorConfined() const;
    // The switch that leaves the cursor free instead of confining it.
    static void SetFreeCursor(bool bFree);

private:
    void Confine();
    void ReleaseCursor();
    void Forget();

    IXOglScreen* m_pScreen = nullptr;
    void* m_pWindow = nullptr; // SDL_Window
    bool m_bOwnWindow = false;
    bool m_bVideo = false;
    XOglMessageCallback m_pfnCallback = nullptr;
    uint32_t m_uCallbackData = 0;
    char m_szTitle[64 * 3 + 1] = {};
    std::vector<XString> m_ShaderDefines;
    IXOglShaderCompiler* m_pCompiler = nullptr;
    IXOglRenderTargetSet* m_pTargetSet = nullptr;
};

// The title cut to 63 code points, re-encoded as UTF-8 into the buffer.
void XOglCutTitle(const char* pszTitle, char (&aOut)[64 * 3 + 1]);
