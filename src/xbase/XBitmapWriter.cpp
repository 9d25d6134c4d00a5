/*
 * Turns a borrowed view of an image into a bitmap file on a stream. One table, indexed by format
 * code, decides whether a format is accepted and gives the pixel sizes used by the bounds check,
 * the row conversion and the headers. QorWriteBitmap makes its checks and works out every size
 * first, then sends headers, optional palette and rows in file order. Rows pass one at a time
 * through a single reused buffer, so the whole picture is never held twice.
 */
#include "xbase/XBitmapWriter.h"

#include <vector>

#include "xbase/IXStream.h"
#include "xbase/StandardWrappers.h"

namespace
{
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPaletteSize = 256 * 4;
// 72 / 0.0254 = 2834.6, cut to a whole number.
constexpr uint32_t kPixelsPerMetre = 2834; // 72 dots per inch

void WriteLE16(uint16_t uValue, uint8_t* pBytes)
{
    pBytes[0] = static_cast<uint8_t>(uValue);
    pBytes[1] = static_cast<uint8_t>(uValue >> 8);
}

// Per accepted format code: source bytes per pixel and bits per pixel
// written; refused formats have zeros.
struct FormatLayout
{
    uint32_t uSourceBytes;
    uint32_t uFileBits;
};
// The position in the table is the format code, so the order must match the kImageFormat_ values.
// A format added here also needs a case in ConvertRow unless its source bytes already match the
// file's.
constexpr FormatLayout kLayouts[] = {
    {3, 24}, // R8G8B8
    {4, 24}, // A8R8G8B8
    {0, 0},  // X8R8G8B8: refused
    {2, 16}, // X1R5G5B5
    {2, 16}, // A1R5G5B5
    {2, 16}, // R5G6B5
    {1, 8},  // A8
};

FormatLayout LayoutOf(uint32_t uFormat)
{
    // Codes past the table (7 and up) get the same zeros as a refused format, so callers test only
    // for 0.
    return uFormat < sizeof(kLayouts) / sizeof(kLayouts[0]) ? kLayouts[uFormat] : FormatLayout{0, 0};
}

uint32_t SourceBytesPerPixel(uint32_t uFormat)
{
    return LayoutOf(uFormat).uSourceBytes;
}

// Converts one source row into the file's pixel layout.
void ConvertRow(uint32_t uFormat, const uint8_t* pSrc, uint8_t* pDst, uint32_t uWidth)
{
    switch (uFormat)
    {
    case XBitmap::kImageFormat_R8G8B8:
    case XBitmap::kImageFormat_A8R8G8B8:
    {
        // The step is 3 or 4 bytes; with 4, the last source byte is passed over unread.
        const uint32_t step = SourceBytesPerPixel(uFormat);
        for (uint32_t x = 0; x < uWidth; ++x, pSrc += step, pDst += 3)
        {
            pDst[0] = pSrc[2];
            pDst[1] = pSrc[1];
            pDst[2] = pSrc[0];
        }
        break;
    }
    case XBitmap::kImageFormat_R5G6B5:
        // The file's 16-bit pixels are 5-5-5: drop green's lowest bit.
        for (uint32_t x = 0; x < uWidth; ++x, pSrc += 2, pDst += 2)
        {
            const uint16_t p = static_cast<uint16_t>(pSrc[0] | (pSrc[1] << 8));
            const uint16_t r = (p >> 11) & 0x1F;
            // Green's six bits start at bit 5, so shifting by 6 loses the lowest: green 33 (word
            // 0x0420) becomes 16 and is stored as 0x0200.
            const uint16_t g = (p >> 6) & 0x1F;
            const uint16_t b = p & 0x1F;
            WriteLE16(static_cast<uint16_t>((r << 10) | (g << 5) | b), pDst);
        }
        break;
    default:
        // 5-5-5 words and 8-bit values are already in the file's layout.
        QorMemcpy(pDst, pSrc, uWidth * SourceBytesPerPixel(uFormat));
        break;
    }
}

// Writes all n bytes or fails.
HRESULT WriteAll(IXStream* pStream, const void* pData, uint32_t nBytes)
{
    uint32_t nWritten = 0;
    const HRESULT hr = pStream->Write(pData, nBytes, &nWritten);
    if (XFAILED(hr))
        return hr;
    return nWritten == nBytes ? S_OK : E_FAIL;
}

// True when every row of the top level lies inside the pixel bytes.
bool TopLevelInside(const XBitmapImageView& image)
{
    // An image without rows needs no pixels or level lists. Returning here also keeps uHeight - 1
    // below from going negative.
    if (image.uHeight == 0)
        return true;
    if (image.nLevelOffsets == 0 || image.nLevelPitches == 0 || !image.pLevelOffsets || !image.pLevelPitches)
        return false;
    if (!image.pPixels)
        return false;
    const uint64_t rowBytes = static_cast<uint64_t>(image.uWidth) * SourceBytesPerPixel(image.uFormat);
    // The last row counts only its pixels, not its full pitch: 10 x 4 pixels of 3 bytes at pitch
    // 32 and offset 0 need 3 * 32 + 30 = 126 bytes, not 128. The sum is 64-bit so that large
    // offsets and pitches cannot wrap and pass the test.
    const uint64_t lastRowEnd = static_cast<uint64_t>(image.pLevelOffsets[0]) +
                                static_cast<uint64_t>(image.uHeight - 1) * image.pLevelPitches[0] + rowBytes;
    return lastRowEnd <= image.nPixelBytes;
}
} // namespace

uint32_t QorReadLE32(const uint8_t* pBytes)
{
    // Each byte is widened before shifting; otherwise it would be promoted to a signed int and a
    // top byte of 0x80 or more would reach the sign bit.
    return static_cast<uint32_t>(pBytes[0]) | (static_cast<uint32_t>(pBytes[1]) << 8) |
           (static_cast<uint32_t>(pBytes[2]) << 16) | (static_cast<uint32_t>(pBytes[3]) << 24);
}

void QorWriteLE32(uint32_t uValue, uint8_t* pBytes)
{
    pBytes[0] = static_cast<uint8_t>(uValue);
    pBytes[1] = static_cast<uint8_t>(uValue >> 8);
    pBytes[2] = static_cast<uint8_t>(uValue >> 16);
    pBytes[3] = static_cast<uint8_t>(uValue >> 24);
}

uint32_t QorBitmapBitsPerPixel(uint32_t uFormat)
{
    return LayoutOf(uFormat).uFileBits;
}

HRESULT QorWriteBitmap(const XBitmapImageView& image, IXStream* pStream)
{
    const uint32_t bitsPerPixel = QorBitmapBitsPerPixel(image.uFormat);
    // The order of these checks decides the code returned: a refused format gives E_FAIL even when
    // the stream is null too.
    if (bitsPerPixel == 0)
        return E_FAIL;
    if (!TopLevelInside(image))
        return E_INVALIDARG;
    if (!pStream)
        return E_POINTER;

    const uint32_t width = image.uWidth;
    const uint32_t height = image.uHeight;
    const uint32_t pixelBytes = width * bitsPerPixel / 8;
    // Rounds up to a multiple of 4: 10 pixels at 24 bits are 30 bytes, padded to 32.
    const uint32_t paddedRow = (pixelBytes + 3) & ~3u;
    const bool bPalette = bitsPerPixel == 8;
    // 54 without a palette, 1078 with one.
    const uint32_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + (bPalette ? kPaletteSize : 0);
    // The file's sizes are 32-bit fields.
    const uint64_t fileSize = pixelOffset + static_cast<uint64_t>(paddedRow) * height;
    // Past this test, the 32-bit product and sum used for the header fields cannot wrap.
    if (fileSize > 0xFFFFFFFFu)
        return E_INVALIDARG;
    const uint32_t imageSize = paddedRow * height;

    uint8_t fileHeader[kFileHeaderSize] = {};
    fileHeader[0] = 'B';
    fileHeader[1] = 'M';
    QorWriteLE32(pixelOffset + imageSize, fileHeader + 2);
    QorWriteLE32(pixelOffset, fileHeader + 10);

    uint8_t infoHeader[kInfoHeaderSize] = {};
    QorWriteLE32(kInfoHeaderSize, infoHeader + 0);
    QorWriteLE32(width, infoHeader + 4);
    QorWriteLE32(height, infoHeader + 8); // positive: bottom row first
    WriteLE16(1, infoHeader + 12);
    WriteLE16(static_cast<uint16_t>(bitsPerPixel), infoHeader + 14);
    QorWriteLE32(0, infoHeader + 16); // no compression
    QorWriteLE32(imageSize, infoHeader + 20);
    QorWriteLE32(kPixelsPerMetre, infoHeader + 24);
    QorWriteLE32(kPixelsPerMetre, infoHeader + 28);
    QorWriteLE32(bPalette ? 256 : 0, infoHeader + 32);
    QorWriteLE32(bPalette ? 256 : 0, infoHeader + 36);

    HRESULT hr = WriteAll(pStream, fileHeader, kFileHeaderSize);
    if (XFAILED(hr))
        return hr;
    hr = WriteAll(pStream, infoHeader, kInfoHeaderSize);
    if (XFAILED(hr))
        return hr;

    if (bPalette)
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            // Entry i is grey level i, so alpha bytes can be written unchanged as palette indexes.
            const uint8_t entry[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
            hr = WriteAll(pStream, entry, 4);
            if (XFAILED(hr))
                return hr;
        }
    }

    // Must come before the level lists are read: TopLevelInside accepts null lists when the height
    // is 0.
    if (height == 0)
        return S_OK;

    // Padding bytes stay zero: conversion only fills the pixels.
    std::vector<uint8_t> row(paddedRow, 0);
    // Held in 64 bits so that y * pitch is not cut to 32 bits.
    const uint64_t offset = image.pLevelOffsets[0];
    const uint64_t pitch = image.pLevelPitches[0];
    for (uint32_t y = 0; y < height; ++y)
    {
        ConvertRow(image.uFormat, image.pPixels + offset + y * pitch, row.data(), width);
        hr = WriteAll(pStream, row.data(), paddedRow);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}
