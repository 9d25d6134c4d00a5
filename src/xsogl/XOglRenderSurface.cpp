// Off-screen render surfaces.
#include "xsogl/XOglRenderSurface.h"

#include <GL/gl.h>

#include <cstring>

#include "platform/gl/XGlFunctions.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Image.h"
#include "xsogl/XSOglUnit.h"
#include "xsogl/XglApiState.h"

// Keeps a render target's description, meaning its screen, pixel format and size, and copies
// framebuffer pixels into an image. Initialise fills the description, and the size it stores is
// what the surface's ReadPixels checks a rectangle against before handing over to
// XOglReadPixelsInto. That function works without a surface: it sizes the image, then has GL write
// straight into the image's own pixel data.
QOR_IMPLEMENT_CLASS(XOglRenderSurface, XOglRenderSurface, &CLSID_XOglRenderSurface, &g_XSOglUnit)

XOglRenderSurface::~XOglRenderSurface()
{
    QorSetInterface<IXOglPixelFormat>(m_pPixelFormat, nullptr);
    QorSetInterface<IXOglScreen>(m_pScreen, nullptr);
}

HRESULT XOglRenderSurface::GetSize(int32_t* pnWidth, int32_t* pnHeight)
{
    if (pnWidth)
        *pnWidth = m_nWidth;
    if (pnHeight)
        *pnHeight = m_nHeight;
    return S_OK;
}

HRESULT XOglRenderSurface::Initialise(IXUnknown* pScreen, int32_t nWidth, int32_t nHeight, IXUnknown* pFormat)
{
    // The queries add the references the members keep; the old ones go after.
    IXOglPixelFormat* pNewFormat = nullptr;
    IXOglScreen* pNewScreen = nullptr;
    if (pFormat)
        pFormat->QueryInterface(IID_IXOglPixelFormat, reinterpret_cast<void**>(&pNewFormat));
    if (pScreen)
        pScreen->QueryInterface(IID_IXOglScreen, reinterpret_cast<void**>(&pNewScreen));
    // Passing the same screen or format again is harmless: its new reference is held before the
    // old one is released.
    IXOglPixelFormat* pOldFormat = m_pPixelFormat;
    IXOglScreen* pOldScreen = m_pScreen;
    m_pPixelFormat = pNewFormat;
    m_pScreen = pNewScreen;
    if (pOldFormat)
        pOldFormat->Release();
    if (pOldScreen)
        pOldScreen->Release();
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    return S_OK;
}

// The sums are made in 64 bits so that a large x or y cannot wrap past the size test. Empty or
// negative sizes are refused further on, by XOglReadPixelsInto.
HRESULT XOglRenderSurface::ReadPixels(int32_t x, int32_t y, int32_t nWidth, int32_t nHeight, XImage* pImage,
                                      uint32_t, uint32_t)
{
    // A current context has its state cache current.
    if (!g_pApiState || x < 0 || y < 0 || static_cast<int64_t>(x) + nWidth > m_nWidth ||
        static_cast<int64_t>(y) + nHeight > m_nHeight)
        return E_FAIL;
    return XOglReadPixelsInto(x, y, nWidth, nHeight, pImage, 0);
}

HRESULT XOglReadPixelsInto(int32_t x, int32_t y, int32_t nWidth, int32_t nHeight, XImage* pImage,
                           uint32_t uReadBuffer)
{
    // 0xFFFC is the widest multiple of 4 that fits the 16-bit width; 0xFFFD would round up to
    // 0x10000 and be stored as 0.
    if (!pImage || nWidth <= 0 || nHeight <= 0 || nWidth > 0xFFFC || nHeight > 0xFFFF || !g_Gl.ReadPixels)
        return E_FAIL;
    const int32_t nRounded = (nWidth + 3) & ~3;
    // A failure after this point leaves the image with its new size and format.
    pImage->m_uWidth = static_cast<uint16_t>(nRounded);
    pImage->m_uHeight = static_cast<uint16_t>(nHeight);
    pImage->m_eFormat = kImageFormat_R8G8B8;
    pImage->m_uMipLevels = 1;
    if (XImage::AllocateMipLevels(pImage) < 0)
        return E_FAIL;
    const uint32_t uBytes = static_cast<uint32_t>(nRounded) * static_cast<uint32_t>(nHeight) * 3u;
    uint8_t* pPixels = QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, uBytes);
    if (!pPixels)
        return E_FAIL;
    std::memset(pPixels, 0, uBytes);
    GLint nWasReadBuffer = 0;
    if (uReadBuffer)
    {
        g_Gl.GetIntegerv(GL_READ_BUFFER, &nWasReadBuffer);
        g_Gl.ReadBuffer(uReadBuffer);
    }
    g_Gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows advance by the rounded width: for 5 pixels, GL writes 15 bytes and skips the other 9 of
    // each 24-byte row, which stay zero. The bottom row comes first.
    g_Gl.PixelStorei(GL_PACK_ROW_LENGTH, nRounded);
    g_Gl.ReadPixels(x, y, nWidth, nHeight, GL_RGB, GL_UNSIGNED_BYTE, pPixels);
    // Puts back GL's default packing, not whatever was set before the call.
    g_Gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    g_Gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    if (uReadBuffer)
        g_Gl.ReadBuffer(static_cast<GLenum>(nWasReadBuffer));
    return S_OK;
}

bool XOglIsDepthFormat(uint32_t uFormat)
{
    // Relies on the depth formats being numbered consecutively.
    if (uFormat >= kImageFormat_D16 && uFormat <= kImageFormat_D24S8)
        return true;
    QOR_CHECK(uFormat <= kImageFormat_X8R8G8B8_LE, "false && \"New image format added\"");
    return false;
}
