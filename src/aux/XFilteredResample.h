// Filtered rescaling of one 8-bit channel, separably: every destination
// column gets a list of weighted source samples (its contributors), the
// rows are resampled into a temporary image of destination width x source
// height, then the columns of that into the destination. Weights come from
// a filter of the distance in source samples; when shrinking, the filter is
// stretched by the reduction so that every source sample counts. Weights are
// not normalised, and sums are clamped to 0..255 and truncated.
//
// The image is mirrored at its edges (index -1 reads sample 1). A window
// that reaches further than one image width past an edge (strong shrinking
// of a small image, or a single-sample source) reads the nearest edge
// sample instead: no index leaves the row. Contributor lists belong to one
// call, so zooms may run on several threads at once.
#pragma once

#include <cstdint>

namespace QorResample
{
// A view of one channel: uWidth x uHeight samples, nStride bytes apart in a
// row, rows nRowSpan bytes apart from pData on. Images made by
// NewChannelImage own zeroed data with nStride 1 and nRowSpan = width.
struct ChannelImage
{
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    uint8_t* pData = nullptr;
    int32_t nRowSpan = 0;
    int32_t nStride = 1;
    bool bOwnsData = false;
};

// A filter: its weight at a distance t, in source samples.
typedef double (*Filter)(double t);

// 2|t|^3 - 3t^2 + 1 inside |t| < 1 (support 1).
double HermiteFilter(double t);
inline constexpr double kHermiteSupport = 1.0;
// sinc(t) sinc(t / 3) inside |t| < 3 (support 3), pi as the float 3.1415927.
double Lanczos3Filter(double t);
inline constexpr double kLanczos3Support = 3.0;

// A channel image owning width x height zero bytes; null when a side is not
// positive or memory ran out.
ChannelImage* NewChannelImage(int32_t nWidth, int32_t nHeight);
// Frees the image (and its data when it owns it); null is ignored.
void FreeChannelImage(ChannelImage* pImage);
// A view over samples the caller owns.
ChannelImage ChannelView(int32_t nWidth, int32_t nHeight, uint8_t* pData, int32_t nRowSpan, int32_t nStride = 1);

// Copies the width samples of row y into pBuffer; a row outside the image
// copies nothing.
void GetRow(const ChannelImage* pImage, int32_t y, uint8_t* pBuffer);
// Copies the height samples of column x into pBuffer; nothing outside.
void GetColumn(uint8_t* pBuffer, const ChannelImage* pImage, int32_t x);
// Stores the sample; ignored outside the image.
void PutPixel(uint8_t uValue, ChannelImage* pImage, int32_t x, int32_t y);

// Resamples the source channel into the destination, whose width and height
// give the output size. An empty source or destination does nothing.
void Zoom(ChannelImage* pDest, const ChannelImage* pSource, Filter pfnFilter, double fSupport);
} // namespace QorResample
