// Filtered rescaling of one 8-bit channel.
#include "aux/XFilteredResample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

namespace QorResample
{
// Resizes one 8-bit channel in two passes, first across and then down, weighting source samples
// with a filter function the caller picks. Zoom drives the work: for each direction Contributors
// lists, for every output position, the source samples and weights that make it, and Weigh sums a
// row or column of samples by that list. Pixels are reached through the row span and stride of
// ChannelImage, so a channel inside interleaved data works like a packed one.
double HermiteFilter(double t)
{
    t = std::fabs(t);
    // Falls smoothly from 1 at distance 0 through 0.5 at 0.5 to 0 at 1, so a support of 1 covers
    // it.
    return t < 1.0 ? (2.0 * t - 3.0) * t * t + 1.0 : 0.0;
}

namespace
{
double Sinc(double x)
{
    // The float value of pi, so that weights match those made with it.
    constexpr double kPi = static_cast<double>(3.1415927f);
    if (x == 0.0)
        return 1.0;
    x *= kPi;
    return std::sin(x) / x;
}
} // namespace

double Lanczos3Filter(double t)
{
    t = std::fabs(t);
    // Negative between 1 and 2, about -0.135 at 1.5, so a weighted sum can leave the range 0 to
    // 255; a support of 3 covers the filter.
    return t < 3.0 ? Sinc(t) * Sinc(t / 3.0) : 0.0;
}

ChannelImage* NewChannelImage(int32_t nWidth, int32_t nHeight)
{
    if (nWidth <= 0 || nHeight <= 0)
        return nullptr;
    ChannelImage* p = new (std::nothrow) ChannelImage;
    if (!p)
        return nullptr;
    p->pData = new (std::nothrow) uint8_t[static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight)]();
    if (!p->pData)
    {
        delete p;
        return nullptr;
    }
    p->nWidth = nWidth;
    p->nHeight = nHeight;
    p->nRowSpan = nWidth;
    p->nStride = 1;
    p->bOwnsData = true;
    return p;
}

void FreeChannelImage(ChannelImage* pImage)
{
    if (!pImage)
        return;
    if (pImage->bOwnsData)
        delete[] pImage->pData;
    // The struct itself is deleted, so it must come from NewChannelImage and not be a view
    // returned by value.
    delete pImage;
}

ChannelImage ChannelView(int32_t nWidth, int32_t nHeight, uint8_t* pData, int32_t nRowSpan, int32_t nStride)
{
    ChannelImage view;
    view.nWidth = nWidth;
    view.nHeight = nHeight;
    view.pData = pData;
    view.nRowSpan = nRowSpan;
    view.nStride = nStride;
    return view;
}

namespace
{
uint8_t* SampleAt(const ChannelImage* pImage, int32_t x, int32_t y)
{
    // Widened before multiplying so that the offset in a large image does not overflow 32 bits.
    return pImage->pData + static_cast<std::ptrdiff_t>(y) * pImage->nRowSpan + static_cast<std::ptrdiff_t>(x) * pImage->nStride;
}
} // namespace

void GetRow(const ChannelImage* pImage, int32_t y, uint8_t* pBuffer)
{
    if (y < 0 || y >= pImage->nHeight)
        return;
    for (int32_t x = 0; x < pImage->nWidth; ++x)
        pBuffer[x] = *SampleAt(pImage, x, y);
}

void GetColumn(uint8_t* pBuffer, const ChannelImage* pImage, int32_t x)
{
    if (x < 0 || x >= pImage->nWidth)
        return;
    for (int32_t y = 0; y < pImage->nHeight; ++y)
        pBuffer[y] = *SampleAt(pImage, x, y);
}

void PutPixel(uint8_t uValue, ChannelImage* pImage, int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= pImage->nWidth || y >= pImage->nHeight)
        return;
    *SampleAt(pImage, x, y) = uValue;
}

namespace
{
struct Contributor
{
    int32_t nIndex;
    double fWeight;
};

// The contributors of each of nDest output positions, flat, with the start
// of each position's list (nDest + 1 entries).
struct ContributorLists
{
    std::vector<Contributor> all;
    std::vector<size_t> start;
};

// Mirrors j at the edges of 0..n-1; what lies beyond one mirror reads the
// nearest edge sample.
int32_t SourceIndex(int64_t j, int32_t n)
{
    if (j < 0)
        j = -j;
    else if (j >= n)
        j = 2 * static_cast<int64_t>(n) - j - 1;
    return static_cast<int32_t>(std::clamp<int64_t>(j, 0, n - 1));
}

ContributorLists Contributors(int32_t nDest, int32_t nSource, Filter pfnFilter, double fSupport)
{
    ContributorLists lists;
    lists.start.reserve(static_cast<size_t>(nDest) + 1);
    const double fScale = static_cast<double>(nDest) / static_cast<double>(nSource);
    const bool bShrink = fScale < 1.0;
    // When shrinking, the filter is stretched over the source and its weights scaled down to
    // match. From 4 samples to 2, fScale is 0.5 and a support of 1 becomes a width of 2: position
    // 1 is centred on 2, takes samples 1, 2 and 3 with Hermite weights 0.25, 0.5 and 0.25, and
    // gives the two outermost contributors weight 0.
    const double fWidth = bShrink ? fSupport / fScale : fSupport;
    for (int32_t i = 0; i < nDest; ++i)
    {
        lists.start.push_back(lists.all.size());
        const double fCentre = i / fScale;
        const int64_t nLeft = static_cast<int64_t>(std::ceil(fCentre - fWidth));
        const int64_t nRight = static_cast<int64_t>(std::floor(fCentre + fWidth));
        for (int64_t j = nLeft; j <= nRight; ++j)
        {
            const double fDistance = fCentre - static_cast<double>(j);
            const double fWeight = bShrink ? pfnFilter(fDistance * fScale) * fScale : pfnFilter(fDistance);
            lists.all.push_back({SourceIndex(j, nSource), fWeight});
        }
    }
    lists.start.push_back(lists.all.size());
    return lists;
}

uint8_t Weigh(const ContributorLists& lists, int32_t i, const uint8_t* pSamples)
{
    double fSum = 0.0;
    for (size_t k = lists.start[i]; k < lists.start[i + 1]; ++k)
        fSum += pSamples[lists.all[k].nIndex] * lists.all[k].fWeight;
    // The clamp must precede the cast, as converting a double outside the range of a byte is
    // undefined.
    return static_cast<uint8_t>(std::clamp(fSum, 0.0, 255.0));
}
} // namespace

void Zoom(ChannelImage* pDest, const ChannelImage* pSource, Filter pfnFilter, double fSupport)
{
    if (!pDest || !pSource || !pfnFilter || !pDest->pData || !pSource->pData || pDest->nWidth <= 0 ||
        pDest->nHeight <= 0 || pSource->nWidth <= 0 || pSource->nHeight <= 0)
        return;
    // Holds the result of the first pass, already at the final width but still at the source
    // height. If it cannot be made, pDest is left untouched.
    ChannelImage* pTemp = NewChannelImage(pDest->nWidth, pSource->nHeight);
    if (!pTemp)
        return;
    const ContributorLists across = Contributors(pDest->nWidth, pSource->nWidth, pfnFilter, fSupport);
    // Long enough for a source row in the first pass and for an intermediate column, which has the
    // source's height, in the second.
    std::vector<uint8_t> line(static_cast<size_t>(std::max(pSource->nWidth, pSource->nHeight)));
    for (int32_t y = 0; y < pSource->nHeight; ++y)
    {
        GetRow(pSource, y, line.data());
        for (int32_t i = 0; i < pDest->nWidth; ++i)
            PutPixel(Weigh(across, i, line.data()), pTemp, i, y);
    }
    const ContributorLists down = Contributors(pDest->nHeight, pSource->nHeight, pfnFilter, fSupport);
    for (int32_t x = 0; x < pDest->nWidth; ++x)
    {
        GetColumn(line.data(), pTemp, x);
        for (int32_t i = 0; i < pDest->nHeight; ++i)
            PutPixel(Weigh(down, i, line.data()), pDest, x, i);
    }
    FreeChannelImage(pTemp);
}
} // namespace QorResample
