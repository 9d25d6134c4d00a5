/*
 * Turns a decoded frame into tightly packed BGRA by way of an intermediate buffer that has room
 * for the scaler's overrun. XMovieConvertToBgra checks the frame, has Prepare lay out the buffer,
 * runs the scaler into it, and calls PackInto only once IsGuardIntact agrees. Prepare stores the
 * size and stride that the other two methods work from, so it must come first for each picture.
 */
#include "platform/movie/XMovieScaleTarget.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace
{
// The scaler writes opaque pixels (an alpha of 0xFF in every fourth byte),
// so no write of a pixel leaves a guard of this byte as it was.
constexpr uint8_t kGuardByte = 0x5A;
} // namespace

uint8_t* XMovieScaleTarget::Prepare(uint32_t uWidth, uint32_t uHeight, int* pnStride)
{
    m_uWidth = uWidth;
    m_uHeight = uHeight;
    // Widened before multiplying, so the row size is not computed in 32 bits. A width of 100 gives
    // rows of 400 bytes and a stride of 448; ten rows take 4480 bytes, and the guard starts at
    // 4544.
    const size_t nRow = static_cast<size_t>(uWidth) * 4;
    m_nStride = (nRow + kRowAlign - 1) / kRowAlign * kRowAlign;
    const size_t nPicture = m_nStride * uHeight;
    m_Bytes.resize(nPicture + kSlack + kGuard);
    // Rewritten for each picture, since a buffer reused at another size can have old pixels where
    // the guard now lies.
    std::fill(m_Bytes.begin() + static_cast<std::ptrdiff_t>(nPicture + kSlack), m_Bytes.end(), kGuardByte);
    *pnStride = static_cast<int>(m_nStride);
    return m_Bytes.data();
}

bool XMovieScaleTarget::IsGuardIntact() const
{
    const size_t nGuard = m_nStride * m_uHeight + kSlack;
    // Also covers a target that was never prepared: its empty buffer counts as not intact.
    if (m_Bytes.size() < nGuard + kGuard)
        return false;
    return std::all_of(m_Bytes.begin() + static_cast<std::ptrdiff_t>(nGuard), m_Bytes.end(),
                       [](uint8_t b) { return b == kGuardByte; });
}

void XMovieScaleTarget::PackInto(std::vector<uint8_t>* pPixels) const
{
    const size_t nRow = static_cast<size_t>(m_uWidth) * 4;
    pPixels->resize(nRow * m_uHeight);
    for (uint32_t y = 0; y < m_uHeight; ++y)
        std::memcpy(pPixels->data() + nRow * y, m_Bytes.data() + m_nStride * y, nRow);
}

bool XMovieConvertToBgra(const AVFrame* pFrame, SwsContext** ppScale, XMovieScaleTarget* pTarget,
                         std::vector<uint8_t>* pPixels)
{
    if (pFrame->width <= 0 || pFrame->height <= 0)
        return false;
    // The scaler stops the program (an assertion of its own) on a format
    // it has no description of, rather than refusing it.
    const AVPixelFormat eFormat = static_cast<AVPixelFormat>(pFrame->format);
    if (!av_pix_fmt_desc_get(eFormat) || !sws_isSupportedInput(eFormat))
        return false;
    *ppScale = sws_getCachedContext(*ppScale, pFrame->width, pFrame->height, eFormat, pFrame->width, pFrame->height,
                                    AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    // The call may have freed the old context, so its result replaces the caller's pointer even
    // when it is null.
    if (!*ppScale)
        return false;
    int nStride = 0;
    uint8_t* apDest[4] = {pTarget->Prepare(static_cast<uint32_t>(pFrame->width),
                                           static_cast<uint32_t>(pFrame->height), &nStride),
                          nullptr, nullptr, nullptr};
    int anStride[4] = {nStride, 0, 0, 0};
    if (sws_scale(*ppScale, pFrame->data, pFrame->linesize, 0, pFrame->height, apDest, anStride) <= 0)
        return false;
    // Checked before packing, so a refused picture leaves the caller's last pixels as they were.
    if (!pTarget->IsGuardIntact())
        return false;
    pTarget->PackInto(pPixels);
    return true;
}
