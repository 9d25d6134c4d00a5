// The obstruction map computed the plain way, texel by texel, for the fluid
// test and its benchmark: each texel's landscape column and row from the
// smoke area, its solidity by scanning every span of the column, and each
// gradient texel by a full 7 x 7 weighted sum. Also a synthetic landscape
// that has what the build must handle: columns outside on both sides,
// columns without spans, thin spans between two texel rows, several spans
// per column, and a top above the landscape image.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "grubs/Landscape3D/Fluid.h"
#include "landscape/SpanArray.h"
#include "qorhelp/IXCamera.h"

namespace obstruction_reference
{
constexpr int32_t kWidth = 300;
constexpr int32_t kHeight = 200;

struct Landscape
{
    std::unique_ptr<SpanArray> pSpans = std::make_unique<SpanArray>();
    std::vector<uint16_t> front;
    ObstructionSource source;
};

// By default 0.5 pixels per world unit: the match area's x from -200 to
// 968 reaches past both sides of the 300 columns, its y from 0 to 512 past
// the top. (The benchmark takes a full-size landscape at 2 pixels per unit.)
inline std::unique_ptr<Landscape> MakeLandscape(int32_t kWidth = obstruction_reference::kWidth,
                                                int32_t kHeight = obstruction_reference::kHeight,
                                                float fPixelsPerWorld = 0.5f)
{
    auto p = std::make_unique<Landscape>();
    p->front.resize(static_cast<size_t>(kWidth) * kHeight);
    SpanArray& rSpans = *p->pSpans;
    rSpans.BeginBuild(static_cast<uint32_t>(kHeight));
    for (int32_t x = 0; x < kWidth; ++x)
    {
        rSpans.NewLine(x);
        if (x >= 40 && x < 50)
            continue; // no spans at all
        if (x >= 200 && x < 230)
        {
            rSpans.OpenSpan(0); // from the top of the image
            rSpans.CloseSpan(80);
        }
        if (x >= 100 && x < 121)
        {
            rSpans.OpenSpan(61); // one pixel between two texel rows
            rSpans.CloseSpan(62);
            rSpans.OpenSpan(90);
            rSpans.CloseSpan(static_cast<uint32_t>(110 + x % 7));
        }
        rSpans.OpenSpan(static_cast<uint32_t>(kHeight - 60 + (x * 13) % 30));
        rSpans.CloseSpan(static_cast<uint32_t>(kHeight));
    }
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            p->front[static_cast<size_t>(y) * kWidth + x] = static_cast<uint16_t>((x * 37 + y * 91) & 0x7FFF);
    p->source.pSpans = p->pSpans.get();
    p->source.nWidth = kWidth;
    p->source.nHeight = kHeight;
    p->source.fPixelsPerWorldX = fPixelsPerWorld;
    p->source.fPixelsPerWorldY = fPixelsPerWorld;
    p->source.pFront = p->front.data();
    p->source.uMapWidth = static_cast<uint32_t>(kWidth);
    p->source.uMapHeight = static_cast<uint32_t>(kHeight);
    return p;
}

inline bool IsSolid(const SpanArray& rSpans, int32_t p, int32_t y)
{
    const SpanLine& rLine = rSpans.GetLine(static_cast<uint32_t>(p));
    for (uint32_t i = 0; i < rLine.NumSpans; ++i)
    {
        const SpanNode& rNode = rSpans.GetNode(rLine.SpanIndex + i);
        if (static_cast<int32_t>(rNode.Start()) <= y && y < static_cast<int32_t>(rNode.End()))
            return true;
    }
    return false;
}

// Red and alpha (and the open texels whole) of texel columns c0 .. c1 - 1.
inline void ComputeColumns(const ObstructionSource& s, const XCameraFrustum& area, std::vector<uint8_t>& map,
                           int32_t c0, int32_t c1)
{
    auto texel = [&map](int32_t c, int32_t r) { return &map[(static_cast<size_t>(r) * 256 + c) * 4]; };
    const int32_t a = static_cast<int32_t>(std::floor(area.fBottom * s.fPixelsPerWorldY + 0.5f));
    const int32_t b = static_cast<int32_t>(std::floor(area.fTop * s.fPixelsPerWorldY + 0.5f));
    auto row = [&](int32_t j) {
        return static_cast<int32_t>(std::floor(static_cast<double>(s.nHeight - a) - j * (b - a) / 128.0));
    };
    for (int32_t c = c0; c < c1; ++c)
    {
        const float x = area.fLeft + (area.fRight - area.fLeft) * (static_cast<float>(c) * 0.00390625f);
        const int32_t p = static_cast<int32_t>(std::floor(x * s.fPixelsPerWorldX + 0.5f));
        bool bAbove = false;
        for (int32_t j = 0; j < 128; ++j)
        {
            uint8_t* t = texel(c, j);
            bAbove = bAbove || row(j + 1) < 0;
            if (p < 0 || p >= s.nWidth || bAbove)
            {
                t[0] = 0, t[1] = 0, t[2] = 255, t[3] = 255;
                continue;
            }
            const int32_t yNext = row(j + 1);
            t[2] = IsSolid(*s.pSpans, p, row(j)) ? 0 : 255;
            const uint16_t h = s.pFront[static_cast<size_t>(s.uMapHeight - 1 - yNext) * s.uMapWidth + p];
            t[3] = static_cast<uint8_t>(255 - (h >> 7));
        }
    }
}

// Blue from the solid texels: a full 7 x 7 weighted sum per texel.
inline void ComputeGradient(std::vector<uint8_t>& map)
{
    auto texel = [&map](int32_t c, int32_t r) { return &map[(static_cast<size_t>(r) * 256 + c) * 4]; };
    const int32_t A[7] = {200, 167, 134, 100, 67, 34, 0};
    const int32_t B[7] = {0, 42, 85, 127, 170, 212, 255};
    std::vector<uint8_t> blue(256 * 128, 0);
    for (int32_t c = 3; c < 253; ++c)
        for (int32_t r = 3; r < 125; ++r)
        {
            int32_t sa = 0, sb = 0;
            for (int32_t k = 0; k < 7; ++k)
                for (int32_t d = -3; d <= 3; ++d)
                {
                    const int32_t n = texel(c + d, r - 3 + k)[2] == 0 ? 1 : 0;
                    sa += A[k] * n;
                    sb += B[k] * n;
                }
            blue[static_cast<size_t>(r) * 256 + c] = static_cast<uint8_t>(std::max(sa, sb) / 40);
        }
    for (int32_t r = 0; r < 128; ++r)
        for (int32_t c = 0; c < 256; ++c)
            texel(c, r)[0] = blue[static_cast<size_t>(r) * 256 + c];
}

// The map the five steps make from a zeroed buffer.
inline std::vector<uint8_t> Compute(const ObstructionSource& s, const XCameraFrustum& area)
{
    std::vector<uint8_t> map(Fluid::kMapBytes, 0);
    ComputeColumns(s, area, map, 0, 256);
    ComputeGradient(map);
    return map;
}
} // namespace obstruction_reference
