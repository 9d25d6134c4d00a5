// Glyph pages of the text resource: the font rasterised through FreeType,
// unhinted, into one square page of 8-bit coverage with each glyph's
// placement and metrics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DataGen
{
struct RasterGlyph
{
    char16_t cUnicode = 0;
    // Placement on the page, in pixels (top-left corner, size).
    uint32_t uX = 0, uY = 0, uWidth = 0, uHeight = 0;
    // Pixels: the pen to the bitmap's left edge and to its top (up), and the
    // advance.
    float fLeft = 0, fTop = 0, fAdvance = 0;
};

struct RasterPage
{
    uint32_t uSize = 0;            // width and height in pixels
    std::vector<uint8_t> coverage; // uSize * uSize bytes, top row first
    std::vector<RasterGlyph> glyphs;
    float fAscent = 0, fDescent = 0; // pixels (descent negative)
};

// The characters in page order: '?' first (the fallback glyph), then
// printable ASCII (with '?' again) and printable Latin-1. False with a reason when
// the font cannot be read or the glyphs do not fit the page.
bool RasterisePage(const std::string& strFontPath, uint32_t uPixelSize, uint32_t uPageSize, RasterPage* pPage,
                   std::string* pError);
} // namespace DataGen
