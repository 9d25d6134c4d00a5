// Render targets of the OpenGL renderer. A target is the window or an
// off-screen render surface; the render context accepts either. A render
// surface only describes its target (the screen it belongs to, its size and
// pixel format) and makes no GL object of its own.
#pragma once

#include <cstdint>

#include "xbase/IXUnknown.h"
#include "xbase/QorObject.h"

class XImage;

// A display screen and a pixel format of the OpenGL renderer (their
// operations come with the window and the render context).
inline constexpr GUID IID_IXOglScreen = {0x0F4B7C62, 0x91D3, 0x4A5E, {0xB8, 0x27, 0x6E, 0x13, 0xC9, 0x4A, 0x02, 0xD5}};
inline constexpr GUID IID_IXOglPixelFormat = {
    0x5C81A3E9, 0x2D46, 0x4B07, {0x93, 0xF1, 0x0A, 0x6B, 0xE2, 0x58, 0x7C, 0x14}};
class IXOglScreen : public IXUnknown
{
};
QOR_DECLARE_IID(IXOglScreen, IID_IXOglScreen);
class IXOglPixelFormat : public IXUnknown
{
};
QOR_DECLARE_IID(IXOglPixelFormat, IID_IXOglPixelFormat);

inline constexpr GUID IID_IXRenderTarget = {0x7D3E2B18, 0x64A0, 0x4C9F, {0x8E, 0x51, 0x2F, 0xB6, 0x0D, 0x93, 0xA7, 0x4C}};
inline constexpr GUID IID_IXRenderSurface = {0xA41C6F07, 0x58E2, 0x4D3B, {0x9F, 0x6A, 0x13, 0xD8, 0x4E, 0x20, 0xB5, 0x79}};
inline constexpr GUID IID_IXOglRenderSurface = {
    0x2B95D4A6, 0x0E37, 0x4681, {0xAC, 0x3D, 0x7F, 0x51, 0x96, 0xE8, 0x0B, 0x2A}};
inline constexpr GUID CLSID_XOglRenderSurface = {
    0x1B5F1DB9, 0x7BB0, 0x4826, {0x8E, 0x1F, 0x48, 0xF8, 0x91, 0x26, 0xC3, 0xCC}};

class IXRenderTarget : public IXUnknown
{
public:
    // The screen the target belongs to (no reference added).
    virtual IXOglScreen* GetScreen() = 0;
    virtual IXOglPixelFormat* GetPixelFormat() = 0;
    // Writes each value whose pointer is not null.
    virtual HRESULT GetSize(int32_t* pnWidth, int32_t* pnHeight) = 0;
    virtual HRESULT Reserved() = 0;
    virtual HRESULT ReadPixels(int32_t x, int32_t y, int32_t nWidth, int32_t nHeight, XImage* pImage,
                               uint32_t uArg1, uint32_t uArg2) = 0;
};
QOR_DECLARE_IID(IXRenderTarget, IID_IXRenderTarget);

class IXRenderSurface : public IXRenderTarget
{
};
QOR_DECLARE_IID(IXRenderSurface, IID_IXRenderSurface);

class IXOglRenderSurface : public IXRenderSurface
{
public:
    virtual QorClass* GetClass() = 0;
    // Keeps the screen and format objects' interfaces (null for an object
    // without them) and the size.
    virtual HRESULT Initialise(IXUnknown* pScreen, int32_t nWidth, int32_t nHeight, IXUnknown* pFormat) = 0;
};
QOR_DECLARE_IID(IXOglRenderSurface, IID_IXOglRenderSurface);

class XOglRenderSurface : public QorObject<IXOglRenderSurface, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XOglRenderSurface)
    QOR_BEGIN_INTERFACE_MAP(XOglRenderSurface)
        QOR_INTERFACE_ENTRY(IXOglRenderSurface)
        QOR_INTERFACE_ENTRY(IXRenderSurface)
        QOR_INTERFACE_ENTRY(IXRenderTarget)
    QOR_END_INTERFACE_MAP()

public:
    XOglRenderSurface() = default;
    ~XOglRenderSurface() override;

    IXOglScreen* GetScreen() override { return m_pScreen; }
    // A render surface has no pixel format of its own.
    IXOglPixelFormat* GetPixelFormat() override { return nullptr; }
    HRESULT GetSize(int32_t* pnWidth, int32_t* pnHeight) override;
    HRESULT Reserved() override { return E_NOTIMPL; }
    // Copies a rectangle of what the current context reads from (the bound
    // canvas) into the image, as the window does; E_FAIL without a current
    // context or for a rectangle outside the surface.
    HRESULT ReadPixels(int32_t x, int32_t y, int32_t nWidth, int32_t nHeight, XImage* pImage, uint32_t,
                       uint32_t) override;
    HRESULT Initialise(IXUnknown* pScreen, int32_t nWidth, int32_t nHeight, IXUnknown* pFormat) override;

private:
    IXOglScreen* m_pScreen = nullptr;
    IXOglPixelFormat* m_pPixelFormat = nullptr;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
};

// Reads a rectangle of the current read framebuffer into the image as 8-bit
// RGB. The image is as wide as the rectangle rounded up to 4 pixels: only
// the rectangle itself is read (nothing outside it is touched) and the
// padding columns are black. uReadBuffer selects the buffer to read (0
// keeps the current one) for the read only. Needs a current GL context.
HRESULT XOglReadPixelsInto(int32_t x, int32_t y, int32_t nWidth, int32_t nHeight, XImage* pImage,
                           uint32_t uReadBuffer);

// True for the depth formats among the engine's image formats (D16 to
// D24S8); a number past the known formats is reported and answers false.
bool XOglIsDepthFormat(uint32_t uFormat);
