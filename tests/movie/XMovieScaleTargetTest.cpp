#include <gtest/gtest.h>

extern "C" {
#include <libavutil/common.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/movie/XMovieScaleTarget.h"

namespace
{
// A picture whose every sample differs from its neighbours', so a row
// packed from the wrong place shows.
AVFrame* MakePicture(AVPixelFormat eFormat, int nWidth, int nHeight)
{
    AVFrame* pFrame = av_frame_alloc();
    if (!pFrame)
        return nullptr;
    pFrame->width = nWidth;
    pFrame->height = nHeight;
    pFrame->format = eFormat;
    if (av_frame_get_buffer(pFrame, 0) < 0)
    {
        av_frame_free(&pFrame);
        return nullptr;
    }
    const AVPixFmtDescriptor* pDesc = av_pix_fmt_desc_get(eFormat);
    for (int p = 0; p < 4 && pFrame->data[p]; ++p)
    {
        const bool bChroma = p == 1 || p == 2;
        const int nW = bChroma ? AV_CEIL_RSHIFT(nWidth, pDesc->log2_chroma_w) : nWidth;
        const int nH = bChroma ? AV_CEIL_RSHIFT(nHeight, pDesc->log2_chroma_h) : nHeight;
        for (int y = 0; y < nH; ++y)
            for (int x = 0; x < nW; ++x)
                pFrame->data[p][y * pFrame->linesize[p] + x] = static_cast<uint8_t>(16 + (x * 7 + y * 13 + p * 50) % 220);
    }
    return pFrame;
}

// The scaler's picture in a layout with room to spare on every side of a
// row: what the packed frame must hold.
std::vector<uint8_t> Reference(const AVFrame* pFrame)
{
    SwsContext* pScale = sws_getContext(pFrame->width, pFrame->height, static_cast<AVPixelFormat>(pFrame->format),
                                        pFrame->width, pFrame->height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr,
                                        nullptr, nullptr);
    if (!pScale)
        return {};
    const size_t nRow = static_cast<size_t>(pFrame->width) * 4;
    const size_t nStride = (nRow + 255) / 256 * 256;
    std::vector<uint8_t> roomy(nStride * static_cast<size_t>(pFrame->height) + 4096);
    uint8_t* apDest[4] = {roomy.data(), nullptr, nullptr, nullptr};
    int anStride[4] = {static_cast<int>(nStride), 0, 0, 0};
    sws_scale(pScale, pFrame->data, pFrame->linesize, 0, pFrame->height, apDest, anStride);
    sws_freeContext(pScale);
    std::vector<uint8_t> packed(nRow * static_cast<size_t>(pFrame->height));
    for (int y = 0; y < pFrame->height; ++y)
        std::memcpy(packed.data() + nRow * static_cast<size_t>(y), roomy.data() + nStride * static_cast<size_t>(y),
                    nRow);
    return packed;
}
} // namespace

// The scaler's vector code writes whole blocks of 16 pixels, so a picture
// whose width is not a multiple of 16 is written past its last pixel (a
// frame packed row against row lost up to 60 bytes of the next allocation
// on the heap that way). Through the decoder's own conversion, every
// picture of these formats and sizes stays inside its target (the guard
// after the slack is as it was) and comes out packed, each row equal to the
// scaler's own picture of it.
TEST(XMovieScaleTargetTest, EveryWidthStaysInsideItsTargetAndPacksWhole)
{
    const AVPixelFormat aeFormats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV444P, AV_PIX_FMT_GRAY8};
    const int anWidths[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 24, 25, 31, 33, 40, 63, 64, 65, 100, 257};
    const int anHeights[] = {1, 2, 3, 4, 5, 8};
    SwsContext* pScale = nullptr;
    XMovieScaleTarget target;
    for (AVPixelFormat eFormat : aeFormats)
        for (int nWidth : anWidths)
            for (int nHeight : anHeights)
            {
                AVFrame* pFrame = MakePicture(eFormat, nWidth, nHeight);
                ASSERT_NE(pFrame, nullptr);
                const std::vector<uint8_t> expected = Reference(pFrame);
                std::vector<uint8_t> pixels;
                const bool bConverted = XMovieConvertToBgra(pFrame, &pScale, &target, &pixels);
                av_frame_free(&pFrame);
                SCOPED_TRACE(testing::Message() << av_get_pix_fmt_name(eFormat) << " " << nWidth << " x " << nHeight);
                EXPECT_TRUE(bConverted);
                EXPECT_TRUE(target.IsGuardIntact());
                EXPECT_EQ(target.GetStride() % XMovieScaleTarget::kRowAlign, 0u);
                ASSERT_EQ(expected.size(), static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 4);
                EXPECT_TRUE(pixels == expected);
            }
    sws_freeContext(pScale);
}

// What the scaler cannot take (no format, one it does not read, no size)
// leaves the frame as it was.
TEST(XMovieScaleTargetTest, APictureTheScalerCannotTakeLeavesTheFrameAlone)
{
    AVFrame* pFrame = MakePicture(AV_PIX_FMT_YUV420P, 16, 16);
    ASSERT_NE(pFrame, nullptr);
    pFrame->format = AV_PIX_FMT_NONE;
    SwsContext* pScale = nullptr;
    XMovieScaleTarget target;
    std::vector<uint8_t> pixels(3, 7);
    EXPECT_FALSE(XMovieConvertToBgra(pFrame, &pScale, &target, &pixels));
    EXPECT_EQ(pixels, std::vector<uint8_t>(3, 7));
    pFrame->format = AV_PIX_FMT_CUDA;
    EXPECT_FALSE(XMovieConvertToBgra(pFrame, &pScale, &target, &pixels));
    EXPECT_EQ(pixels, std::vector<uint8_t>(3, 7));
    pFrame->format = AV_PIX_FMT_YUV420P;
    pFrame->width = 0;
    EXPECT_FALSE(XMovieConvertToBgra(pFrame, &pScale, &target, &pixels));
    EXPECT_EQ(pixels, std::vector<uint8_t>(3, 7));
    av_frame_free(&pFrame);
    sws_freeContext(pScale);
}
