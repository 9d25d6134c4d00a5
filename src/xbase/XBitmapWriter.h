// Writes the top level of an image as an uncompressed bitmap file: a 14-byte
// file header "BM", a 40-byte info header, a grey-ramp palette for 8-bit
// files, then the pixel rows, bottom row of the picture first (the image's
// row 0 is written first), each padded with zeros to a multiple of 4 bytes.
//
//   24-bit colour formats: red and blue swapped to blue-green-red, alpha
//                          dropped;
//   16-bit formats:        5-5-5 words (the 5-6-5 format is converted);
//   8-bit alpha:           written as grey.
//
// Every other format is refused before anything is written.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

class IXStream;

// Pixel-format codes of the engine's images, by value.
namespace XBitmap
{
constexpr uint32_t kImageFormat_R8G8B8 = 0;
constexpr uint32_t kImageFormat_A8R8G8B8 = 1;
constexpr uint32_t kImageFormat_X8R8G8B8 = 2;
constexpr uint32_t kImageFormat_X1R5G5B5 = 3;
constexpr uint32_t kImageFormat_A1R5G5B5 = 4;
constexpr uint32_t kImageFormat_R5G6B5 = 5;
constexpr uint32_t kImageFormat_A8 = 6;
} // namespace XBitmap

// What the writer reads of an image: its format, size, pixel bytes and the
// per-level lists of byte offsets into the pixel bytes and of row pitches
// (entry 0 is the top level, the only one written). The view borrows every
// pointer.
struct XBitmapImageView
{
    uint32_t uFormat;
    uint16_t uWidth;
    uint16_t uHeight;
    const uint8_t* pPixels;
    uint32_t nPixelBytes;
    const uint32_t* pLevelOffsets;
    uint32_t nLevelOffsets;
    const uint32_t* pLevelPitches;
    uint32_t nLevelPitches;
};

// Writes the file to the stream at its position: the headers (one write of
// 14 bytes, one of 40), the palette (256 writes of 4 bytes) for 8-bit files,
// then one write per row. Returns S_OK when written; E_FAIL for a refused
// format; E_INVALIDARG when the top level's rows do not lie inside the pixel
// bytes; E_POINTER without a stream (nothing is written in these cases).
// A failing write ends the file: its code is returned (E_FAIL for a short
// write that reported success).
HRESULT QorWriteBitmap(const XBitmapImageView& image, IXStream* pStream);

// Bits per pixel written for a format code, or 0 when it is refused.
uint32_t QorBitmapBitsPerPixel(uint32_t uFormat);

// Little-endian 32-bit values at any alignment, byte by byte.
uint32_t QorReadLE32(const uint8_t* pBytes);
void QorWriteLE32(uint32_t uValue, uint8_t* pBytes);
