// The information image: its size and transposed layout, the normals
// against a double-precision reference over the clipped window, the scorch
// of carved samples, and the indestructible coverage with its ramp.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Landscape3DTestSupport.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "landscape/SpanArray.h"
#include "xs/XS_Image.h"

namespace landscape3d_image_test
{
constexpr int32_t W = Landscape3D::kMapWidth;
constexpr int32_t H = Landscape3D::kMapHeight;

// Bytes 0, 1 and 3 of texel (x, y) computed plainly in double precision.
void Reference(const std::vector<uint16_t>& front, int32_t x, int32_t y, int32_t* pnx, int32_t* pny, int32_t* pScorch)
{
    static const double c_w[7] = {-0.7, -1, -1, 0, 1, 1, 0.7};
    const double hc = front[static_cast<size_t>(2 * y) * W + 2 * x] & 0x7FFF;
    double nx = 0, ny = 0, nz = 1;
    int32_t nScorch = 0;
    for (int32_t i = -3; i <= 3; ++i)
        for (int32_t k = -3; k <= 3; ++k)
        {
            if ((i == 0 && k == 0) || x + i < 0 || x + i > 767 || y + k < 0 || y + k > 383)
                continue;
            const uint16_t v = front[static_cast<size_t>(2 * (y + k)) * W + 2 * (x + i)];
            nScorch += (v & 0x8000) ? 5 : 0;
            const double d = -((v & 0x7FFF) - hc) * 150.0 / 32766.0;
            nx += d * c_w[i + 3];
            ny += d * c_w[k + 3];
            nz += 1;
        }
    const double r = 1.0 / std::sqrt(nx * nx + ny * ny + nz * nz);
    *pnx = static_cast<int32_t>(nx * r * 100 + 128);
    *pny = static_cast<int32_t>(ny * r * 100 + 128);
    *pScorch = nScorch;
}

TEST(Landscape3DImage, FlatSlopedAndBumpyMapsAgainstTheReference)
{
    // Flat: a level normal everywhere, and the image's shape.
    std::vector<uint16_t> front(static_cast<size_t>(W) * H, 25000);
    auto land = MakeLandscapeWithFront(front);
    XImage* pImage = land->GetInformationXImage();
    ASSERT_NE(pImage, nullptr);
    EXPECT_EQ(pImage->m_uWidth, 384);
    EXPECT_EQ(pImage->m_uHeight, 768);
    EXPECT_EQ(pImage->m_eFormat, kImageFormat_A8R8G8B8);
    land->RebuildRegion(-10, -10, 2000, 2000, nullptr);
    for (int32_t x : {0, 1, 400, 767})
        for (int32_t y : {0, 2, 200, 383})
        {
            EXPECT_EQ(land->GetInfoTexel(x, y)[0], 128);
            EXPECT_EQ(land->GetInfoTexel(x, y)[1], 128);
            EXPECT_EQ(land->GetInfoTexel(x, y)[3], 0);
        }

    // A slope rising towards +x tips the normal towards -x.
    for (int32_t r = 0; r < H; ++r)
        for (int32_t c = 0; c < W; ++c)
            front[static_cast<size_t>(r) * W + c] = static_cast<uint16_t>(10000 + c * 10);
    land = MakeLandscapeWithFront(front);
    land->RebuildRegion(0, 0, 768, 384, nullptr);
    EXPECT_LT(land->GetInfoTexel(300, 100)[0], 128);
    EXPECT_EQ(land->GetInfoTexel(300, 100)[1], 128);

    // Bumpy with carved samples: every texel of bands at the borders and
    // in the middle within one of the reference, the scorch exact.
    uint32_t s = 5;
    for (uint16_t& v : front)
    {
        s = s * 1664525u + 1013904223u;
        v = static_cast<uint16_t>(((s >> 9) % 20000) | ((s >> 30) == 0 ? 0x8000 : 0));
    }
    land = MakeLandscapeWithFront(front);
    land->RebuildRegion(0, 0, 768, 384, nullptr);
    int32_t nFar = 0, nScorchWrong = 0;
    for (int32_t x = 0; x < 768; ++x)
        for (int32_t y = 0; y < 384; ++y)
        {
            if (!(x < 5 || x > 762 || y < 5 || y > 378 || x % 97 == 0))
                continue;
            int32_t nx = 0, ny = 0, nScorch = 0;
            Reference(front, x, y, &nx, &ny, &nScorch);
            const uint8_t* p = land->GetInfoTexel(x, y);
            nFar += std::abs(p[0] - nx) > 1 || std::abs(p[1] - ny) > 1;
            nScorchWrong += p[3] != nScorch;
        }
    EXPECT_EQ(nFar, 0);
    EXPECT_EQ(nScorchWrong, 0);
}

TEST(Landscape3DImage, OneCarvedSampleScorchesItsNeighbourhood)
{
    std::vector<uint16_t> front(static_cast<size_t>(W) * H, 25000);
    // The sample of texel (100, 50), carved.
    front[static_cast<size_t>(2 * 50) * W + 2 * 100] |= 0x8000;
    auto land = MakeLandscapeWithFront(front);
    land->RebuildRegion(90, 40, 110, 60, nullptr);
    EXPECT_EQ(land->GetInfoTexel(100, 50)[3], 0); // its own sample is not counted
    EXPECT_EQ(land->GetInfoTexel(103, 47)[3], 5);
    EXPECT_EQ(land->GetInfoTexel(97, 53)[3], 5);
    EXPECT_EQ(land->GetInfoTexel(104, 50)[3], 0);
}

TEST(Landscape3DImage, IndestructibleCoverageRampsAndIsKeptWithoutSpans)
{
    std::vector<uint16_t> front(static_cast<size_t>(W) * H, 25000);
    auto land = MakeLandscapeWithFront(front);
    SpanArray spans;
    spans.BeginBuild(768);
    for (int32_t x = 0; x < 1538; ++x)
    {
        spans.NewLine(x);
        spans.OpenSpan(0);
        spans.CloseSpan(767);
    }
    // Columns 400 to 599 wholly indestructible.
    for (int32_t x = 400; x < 600; ++x)
        spans.SetSpanElement(x, 0, 767, true);
    ASSERT_TRUE(spans.CommitUpdates());

    land->RebuildRegion(140, 64, 300, 128, &spans);
    // Texel columns 203 to 296 see seven indestructible pixel columns: the
    // counters climb one per texel row from the region's lower edge.
    for (int32_t k = 0; k < 7; ++k)
        EXPECT_EQ(land->GetInfoTexel(250, 64 + k)[2], 7 * (k + 1) * 255 / 49) << k;
    EXPECT_EQ(land->GetInfoTexel(250, 100)[2], 255);
    // At the border of the indestructible columns only some of the seven
    // pixel columns count.
    EXPECT_EQ(land->GetInfoTexel(199, 100)[2], 2 * 7 * 255 / 49); // pixel columns 395..401
    EXPECT_EQ(land->GetInfoTexel(150, 100)[2], 0);

    // Rebuilt without a span array the coverage stays.
    land->RebuildRegion(200, 64, 300, 128, nullptr);
    EXPECT_EQ(land->GetInfoTexel(250, 100)[2], 255);

    // The column mask of one pixel column.
    land->UpdateColumnMask(401, &spans);
    EXPECT_EQ(land->GetInfoTexel(200, 10)[2], 255);
    land->UpdateColumnMask(100, &spans);
    EXPECT_EQ(land->GetInfoTexel(50, 10)[2], 0);
    land->UpdateColumnMask(-1, &spans);
    land->UpdateColumnMask(1536, &spans);
}
} // namespace landscape3d_image_test
