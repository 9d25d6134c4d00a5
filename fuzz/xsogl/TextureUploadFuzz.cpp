// Feeds arbitrary image headers, offsets and pixels to the texture upload.
// Every level the planner accepts is read whole, the way GL reads it, so
// AddressSanitizer reports any level that does not lie inside the data;
// the upload then runs through the recording GL table, and a small image
// is turned into its mip-colour image.
//
// Input: format, width (2 bytes), height (2 bytes), level count, depth,
// flags (bit 0: 3-D; bits 1-2: GL's unpack alignment 1, 2, 4 or 8), offset
// count, then that many 4-byte offsets, then the pixel bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gl/XGlRecorder.h"
#include "support/EngineStart.h"
#include "xbase/Rezur.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_CustomShaders.h"
#include "xs/XS_Image.h"
#include "xsogl/XOglDrawTexture.h"

namespace
{
uint32_t g_uSink = 0;

template <class T>
T* NewContainer()
{
    IXSerializable* p = nullptr;
    QorGetRezur()->CreateInstance(T::c_clsid, IID_IXSerializable, reinterpret_cast<void**>(&p));
    return static_cast<T*>(static_cast<XContainer*>(p));
}

uint32_t Read(const uint8_t*& p, size_t& n, uint32_t uBytes)
{
    uint32_t u = 0;
    for (uint32_t i = 0; i < uBytes && n > 0; ++i, --n)
        u |= uint32_t{*p++} << (8 * i);
    return u;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    QorStartEngineOnce();
    static const bool s_bGl = [] {
        XGlRecorder::Install();
        return true;
    }();
    (void)s_bGl;
    XGlRecorder::ClearCounts();

    XImage3D* pImage = NewContainer<XImage3D>();
    if (!pImage)
        return 0;
    pImage->m_eFormat = Read(pData, nSize, 1) % (kImageFormat_Count + 1);
    pImage->m_uWidth = static_cast<uint16_t>(Read(pData, nSize, 2));
    pImage->m_uHeight = static_cast<uint16_t>(Read(pData, nSize, 2));
    pImage->m_uMipLevels = static_cast<uint16_t>(Read(pData, nSize, 1) % 40);
    pImage->m_uDepth = static_cast<uint16_t>(Read(pData, nSize, 1));
    const uint32_t uFlags = Read(pData, nSize, 1);
    const uint32_t nOffsets = Read(pData, nSize, 1) % 40;
    if (nOffsets)
    {
        uint32_t* pOffsets = QorMFGetWritableData<uint32_t>(pImage, &XImage::m_Offsets, nullptr, nOffsets);
        for (uint32_t i = 0; i < nOffsets; ++i)
            pOffsets[i] = Read(pData, nSize, 4);
    }
    if (nSize)
    {
        // The pixels in an allocation of their own, so a read past them is
        // caught.
        uint8_t* pPixels = QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, static_cast<uint32_t>(nSize));
        std::memcpy(pPixels, pData, nSize);
    }

    const bool b3D = (uFlags & 1) != 0;
    const int32_t nAlignment = 1 << ((uFlags >> 1) & 3);
    std::vector<XglUploadLevel> levels;
    if (XglPlanUpload(pImage, b3D, nAlignment, &levels) >= 0)
        for (const XglUploadLevel& level : levels)
        {
            if (!level.pData || level.uBytes == 0)
                continue;
            std::vector<uint8_t> copy(level.pData, level.pData + level.uBytes);
            g_uSink += copy.front() + copy.back();
        }
    XglUploadImage(pImage, b3D, 0);

    if (pImage->m_uWidth <= 64 && pImage->m_uHeight <= 64)
    {
        XImage* pCopy = NewContainer<XImage>();
        XglBuildMipColourImage(pImage, pCopy);
        pCopy->Release();
    }
    pImage->Release();
    return 0;
}
