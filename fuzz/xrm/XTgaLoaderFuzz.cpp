// Feeds arbitrary bytes to the TGA decoder, in both row orders, and through
// the loader into an image. A read either fails with its message or gives a
// decoded image that is walked and freed; an image the loader filled is
// checked, classified, converted and halved the way its users would.
// AddressSanitizer reports any bad access; the live images and palettes are
// counted around every input, since LeakSanitizer cannot see objects that
// the class instance lists keep reachable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XMemStorage.h"
#include "xrm/XTgaLoader.h"
#include "xs/XS_Image.h"
#include "xs/XS_Validate.h"

namespace
{
uint32_t g_uSink = 0;

uint32_t LiveObjects()
{
    return XImage::c_class.GetInstanceCount() + XPalette::c_class.GetInstanceCount();
}

void Walk(const TgaImage* pImg)
{
    const size_t n = static_cast<size_t>(pImg->width) * pImg->height * pImg->components;
    for (size_t i = 0; i < n; i += 61)
        g_uSink += pImg->pixels[i];
    for (int32_t i = 0; pImg->cmap && i < pImg->cmapEntries * pImg->cmapBits / 8; i += 7)
        g_uSink += pImg->cmap[i];
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    QorStartEngineOnce();
    if (nSize > 0xFFFFFFFFu)
        return 0;
    const uint32_t nBefore = LiveObjects();
    XMemoryStream* pStream = XMemoryStream::CreateFromData(pData, static_cast<uint32_t>(nSize));
    pStream->AddRef();
    for (bool bFlip : {false, true})
        if (TgaImage* pImg = tga_read(pStream, "fuzz", bFlip))
        {
            Walk(pImg);
            tga_free(pImg);
        }

    XTgaLoader* pLoader = QorCreateInstance<XTgaLoader>();
    XImage* pImage = QorCreateInstance<XImage>();
    pLoader->AddRef();
    pImage->AddRef();
    if (pLoader->ReadImage(pStream, pImage) == S_OK)
    {
        if (!XsCheckImage(pImage))
            std::abort(); // the loader lays out what it fills
        g_uSink += XImage::ComputeAlphaClass(pImage);
        if (pImage->m_uWidth <= 256 && pImage->m_uHeight <= 256)
        {
            QorConvertImageFormat(pImage, kImageFormat_NgcRGBA8);
            XImage::Resize(pImage, pImage->m_uWidth / 2 ? pImage->m_uWidth / 2 : 1,
                           pImage->m_uHeight / 2 ? pImage->m_uHeight / 2 : 1);
        }
    }
    pImage->Release();
    pLoader->Release();
    pStream->Release();
    if (LiveObjects() != nBefore)
    {
        std::fprintf(stderr, "images or palettes left alive\n");
        std::abort();
    }
    return 0;
}
