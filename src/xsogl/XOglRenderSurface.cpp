// Off-screen render surfaces.
#include "xsogl/XOglRenderSurface.h"

#include "xbase/QorObjectHelpers.h"
#include "xs/XS_Image.h"
#include "xsogl/XSOglUnit.h"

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

bool XOglIsDepthFormat(uint32_t uFormat)
{
    if (uFormat >= kImageFormat_D16 && uFormat <= kImageFormat_D24S8)
        return true;
    QOR_CHECK(uFormat <= kImageFormat_X8R8G8B8_LE, "false && \"New image format added\"");
    return false;
}
