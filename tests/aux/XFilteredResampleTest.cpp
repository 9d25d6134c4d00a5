// Filtered rescaling of one channel: the weights of the halving case, exact
// reproduction at the same size, and agreement with a direct evaluation of
// the same filters written independently (sums are truncated, so a sum that
// lands within rounding of an integer may differ by one), including windows
// that reach past the mirrored edge, interleaved channels and zooms on
// several threads.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "aux/XFilteredResample.h"

using namespace QorResample;

namespace ResampleTest
{
std::vector<uint8_t> Random(size_t n, uint32_t uSeed)
{
    std::mt19937 rng(uSeed);
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

std::vector<uint8_t> ZoomPlanar(const std::vector<uint8_t>& src, int sw, int sh, int dw, int dh, Filter f, double s)
{
    std::vector<uint8_t> source = src, dest(static_cast<size_t>(dw) * dh, 0xCD);
    ChannelImage in = ChannelView(sw, sh, source.data(), sw);
    ChannelImage out = ChannelView(dw, dh, dest.data(), dw);
    Zoom(&out, &in, f, s);
    return dest;
}

// The filters and the mirrored window evaluated directly from their
// formulas, position by position, with no contributor lists.
double Hermite(double t)
{
    t = t < 0 ? -t : t;
    return t < 1 ? 2 * t * t * t - 3 * t * t + 1 : 0;
}
double Lanczos3(double t)
{
    const double pi = 3.1415927f;
    auto sinc = [pi](double x) { return x == 0 ? 1.0 : std::sin(pi * x) / (pi * x); };
    t = t < 0 ? -t : t;
    return t < 3 ? sinc(t) * sinc(t / 3) : 0;
}
int Mirror(long j, int n)
{
    long k = j < 0 ? -j : (j >= n ? 2L * n - j - 1 : j);
    return static_cast<int>(k < 0 ? 0 : (k > n - 1 ? n - 1 : k));
}
// One axis: out[i] from in[] of n samples.
std::vector<uint8_t> Axis(const std::vector<double>& in, int nOut, double (*f)(double), double support)
{
    const int n = static_cast<int>(in.size());
    const double scale = static_cast<double>(nOut) / n;
    std::vector<uint8_t> out(nOut);
    for (int i = 0; i < nOut; ++i)
    {
        const double c = i / scale;
        const double w = scale < 1 ? support / scale : support;
        double sum = 0;
        for (long j = static_cast<long>(std::ceil(c - w)); j <= static_cast<long>(std::floor(c + w)); ++j)
            sum += in[Mirror(j, n)] * (scale < 1 ? f((c - j) * scale) * scale : f(c - j));
        out[i] = static_cast<uint8_t>(sum < 0 ? 0 : (sum > 255 ? 255 : sum));
    }
    return out;
}
std::vector<uint8_t> Direct(const std::vector<uint8_t>& src, int sw, int sh, int dw, int dh, double (*f)(double),
                            double support)
{
    std::vector<uint8_t> temp(static_cast<size_t>(dw) * sh), out(static_cast<size_t>(dw) * dh);
    for (int y = 0; y < sh; ++y)
    {
        std::vector<double> row(src.begin() + y * sw, src.begin() + (y + 1) * sw);
        std::vector<uint8_t> r = Axis(row, dw, f, support);
        std::copy(r.begin(), r.end(), temp.begin() + y * dw);
    }
    for (int x = 0; x < dw; ++x)
    {
        std::vector<double> col(sh);
        for (int y = 0; y < sh; ++y)
            col[y] = temp[static_cast<size_t>(y) * dw + x];
        std::vector<uint8_t> c = Axis(col, dh, f, support);
        for (int y = 0; y < dh; ++y)
            out[static_cast<size_t>(y) * dw + x] = c[y];
    }
    return out;
}
} // namespace ResampleTest

using namespace ResampleTest;

TEST(FilteredResample, HalvingWithHermiteWeighsQuarterHalfQuarterAndMirrorsAtTheEdge)
{
    // A column of 200 at source x = p; every row the same, so the vertical
    // pass (weights summing to 1) keeps the horizontal results.
    struct Case
    {
        int p;
        std::vector<uint8_t> row;
    };
    const Case cases[] = {
        {0, {100, 0, 0, 0}},   // position 0 weighs source 0 by 0.5
        {1, {100, 50, 0, 0}},  // position 0 takes source 1 twice: itself and its mirror at -1
        {2, {0, 100, 0, 0}},   // 2i weighs 0.5
        {3, {0, 50, 50, 0}},   // 2i +- 1 weigh 0.25
        {7, {0, 0, 0, 50}},    // 7 weighs 0.25; the window end 8 weighs 0
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> src(64, 0);
        for (int y = 0; y < 8; ++y)
            src[y * 8 + c.p] = 200;
        const std::vector<uint8_t> out = ZoomPlanar(src, 8, 8, 4, 4, &HermiteFilter, kHermiteSupport);
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + y * 4, out.begin() + y * 4 + 4), c.row) << "p=" << c.p;
    }
}

TEST(FilteredResample, SameSizeWithHermiteReproducesTheSource)
{
    const std::vector<uint8_t> src = Random(13 * 7, 3);
    EXPECT_EQ(ZoomPlanar(src, 13, 7, 13, 7, &HermiteFilter, kHermiteSupport), src);
}

TEST(FilteredResample, MatchesADirectEvaluationOfTheFilters)
{
    struct Case
    {
        int sw, sh, dw, dh;
        bool bLanczos;
    };
    // Shrinking, enlarging, mixed, a one-sample-wide source and windows
    // reaching far past the mirrored edge (4 -> 1 with Lanczos3 spans 25).
    const Case cases[] = {{16, 12, 7, 5, false}, {16, 12, 7, 5, true},  {5, 5, 13, 9, false},
                          {5, 5, 13, 9, true},   {64, 48, 32, 24, true}, {1, 6, 5, 3, true},
                          {4, 4, 1, 1, true},    {3, 2, 1, 7, false},   {9, 9, 2, 2, true}};
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> src = Random(static_cast<size_t>(c.sw) * c.sh, c.sw * 31 + c.dw);
        Filter f = c.bLanczos ? &Lanczos3Filter : &HermiteFilter;
        const double s = c.bLanczos ? kLanczos3Support : kHermiteSupport;
        const std::vector<uint8_t> got = ZoomPlanar(src, c.sw, c.sh, c.dw, c.dh, f, s);
        const std::vector<uint8_t> want = Direct(src, c.sw, c.sh, c.dw, c.dh, c.bLanczos ? &Lanczos3 : &Hermite, s);
        ASSERT_EQ(got.size(), want.size());
        size_t nOff = 0;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_LE(std::abs(got[i] - want[i]), 1) << i;
            nOff += got[i] != want[i];
        }
        EXPECT_LE(nOff * 5, got.size())
            << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << (c.bLanczos ? " Lanczos3" : " Hermite");
    }
}

TEST(FilteredResample, Lanczos3OvershootIsClampedToTheByteRange)
{
    // Enlarging a dark notch in a bright row rings above 255 beside it (277
    // and 291 before clamping), a bright line in a dark row below 0 (-24 and
    // -37): clamped, not wrapped round.
    for (uint8_t uField : {uint8_t{255}, uint8_t{0}})
    {
        std::vector<uint8_t> src(16 * 2, uField);
        src[8] = src[16 + 8] = static_cast<uint8_t>(255 - uField);
        const std::vector<uint8_t> out = ZoomPlanar(src, 16, 2, 48, 2, &Lanczos3Filter, kLanczos3Support);
        for (int x : {19, 20, 28, 29})
            for (int y = 0; y < 2; ++y)
            {
                if (uField == 255)
                {
                    EXPECT_GE(out[y * 48 + x], 254) << x;
                }
                else
                    EXPECT_EQ(out[y * 48 + x], 0) << x;
            }
    }
}

TEST(FilteredResample, InterleavedChannelsResampleLikePlanarOnesAndLeaveTheOthers)
{
    const int sw = 10, sh = 6, dw = 4, dh = 3;
    std::vector<uint8_t> rgba = Random(static_cast<size_t>(sw) * sh * 4, 9);
    std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * 4, 7);
    for (int ch = 0; ch < 3; ++ch)
    {
        ChannelImage in = ChannelView(sw, sh, rgba.data() + ch, sw * 4, 4);
        ChannelImage o = ChannelView(dw, dh, out.data() + ch, dw * 4, 4);
        Zoom(&o, &in, &Lanczos3Filter, kLanczos3Support);
    }
    for (int ch = 0; ch < 4; ++ch)
    {
        std::vector<uint8_t> planar(static_cast<size_t>(sw) * sh), got(static_cast<size_t>(dw) * dh);
        for (size_t i = 0; i < planar.size(); ++i)
            planar[i] = rgba[4 * i + ch];
        for (size_t i = 0; i < got.size(); ++i)
            got[i] = out[4 * i + ch];
        if (ch < 3)
        {
            EXPECT_EQ(got, ZoomPlanar(planar, sw, sh, dw, dh, &Lanczos3Filter, kLanczos3Support)) << ch;
        }
        else
            EXPECT_EQ(got, std::vector<uint8_t>(got.size(), 7));
    }
}

TEST(FilteredResample, ChannelImagesAndTheirAccessorsStayInsideTheImage)
{
    EXPECT_EQ(NewChannelImage(0, 4), nullptr);
    ChannelImage* p = NewChannelImage(3, 2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(p->pData, p->pData + 6), std::vector<uint8_t>(6, 0));
    PutPixel(9, p, 2, 1);
    PutPixel(5, p, 3, 0); // outside: ignored
    PutPixel(5, p, 0, -1);
    uint8_t row[3] = {1, 1, 1}, col[2] = {1, 1};
    GetRow(p, 1, row);
    EXPECT_EQ(row[2], 9);
    GetRow(p, 2, row); // outside: nothing copied
    EXPECT_EQ(row[2], 9);
    GetColumn(col, p, 2);
    EXPECT_EQ(col[0], 0);
    EXPECT_EQ(col[1], 9);
    FreeChannelImage(p);
    FreeChannelImage(nullptr);
}

TEST(FilteredResample, ZoomsOnSeveralThreadsGiveTheSequentialResults)
{
    const std::vector<uint8_t> a = Random(40 * 30, 1), b = Random(17 * 23, 2);
    const std::vector<uint8_t> ea = ZoomPlanar(a, 40, 30, 13, 11, &Lanczos3Filter, 3.0);
    const std::vector<uint8_t> eb = ZoomPlanar(b, 17, 23, 50, 9, &HermiteFilter, 1.0);
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 50; ++k)
            {
                if (t % 2 == 0 && ZoomPlanar(a, 40, 30, 13, 11, &Lanczos3Filter, 3.0) != ea)
                    ++failures[t];
                if (t % 2 == 1 && ZoomPlanar(b, 17, 23, 50, 9, &HermiteFilter, 1.0) != eb)
                    ++failures[t];
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}
