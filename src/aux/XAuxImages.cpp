// Working copies of images for the conversions.
#include "aux/XAuxImages.h"

#include "xbase/QorObjectHelpers.h"
#include "xs/XS_Image.h"

// Makes a converted copy beside the original, so a caller can fill it, or fail, without touching
// the image it started from.
XImage* QorAuxConvertedCopy(XImage* pSource, uint32_t eFormat, uint32_t uMipLevels)
{
    XImage* pCopy = QorCreateInstance<XImage>();
    if (!pCopy)
        return nullptr;
    pCopy->AddRef();
    pCopy->CopyFrom(pSource);
    pCopy->m_eFormat = eFormat;
    pCopy->m_uMipLevels = static_cast<uint16_t>(uMipLevels);
    // The layout depends on the new format and level count, so both are set first.
    if (XFAILED(XImage::AllocateMipLevels(pCopy)))
    {
        pCopy->Release();
        return nullptr;
    }
    return pCopy;
}

void QorAuxTakeOver(XImage* pImage, XImage* pConverted)
{
    pImage->CopyFrom(pConverted);
    pImage->SetChanged();
}
