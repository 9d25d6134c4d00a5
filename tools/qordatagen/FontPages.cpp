#include "qordatagen/FontPages.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace DataGen
{
namespace
{
std::vector<char16_t> PageCharacters()
{
    // Glyph 0 is the fallback, which the text resource maps no character
    // to: the question mark stands there for characters the page lacks and
    // again in its own place, so a text's own question marks are drawn.
    std::vector<char16_t> chars = {u'?'};
    for (char16_t c = 0x20; c < 0x7F; ++c)
        chars.push_back(c);
    for (char16_t c = 0xA0; c <= 0xFF; ++c)
        if (c != 0xAD) // the soft hyphen draws nothing
            chars.push_back(c);
    return chars;
}

// A FreeType library and face, let go in reverse.
struct Face
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Face()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};
} // namespace

bool RasterisePage(const std::string& strFontPath, uint32_t uPixelSize, uint32_t uPageSize, RasterPage* pPage,
                   std::string* pError)
{
    Face font;
    if (FT_Init_FreeType(&font.library) != 0 || FT_New_Face(font.library, strFontPath.c_str(), 0, &font.face) != 0 ||
        FT_Set_Pixel_Sizes(font.face, 0, uPixelSize) != 0)
    {
        *pError = "cannot open the font " + strFontPath;
        return false;
    }
    pPage->uSize = uPageSize;
    pPage->coverage.assign(static_cast<size_t>(uPageSize) * uPageSize, 0);
    pPage->glyphs.clear();
    pPage->fAscent = static_cast<float>(font.face->size->metrics.ascender) / 64.0f;
    pPage->fDescent = static_cast<float>(font.face->size->metrics.descender) / 64.0f;
    // Shelves of one line each, with a pixel of space around every glyph so
    // filtering never picks up a neighbour.
    constexpr uint32_t kGap = 1;
    uint32_t uX = kGap, uY = kGap, uShelf = 0;
    for (char16_t c : PageCharacters())
    {
        if (FT_Load_Char(font.face, c, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0)
        {
            *pError = "cannot render a character of the font";
            return false;
        }
        const FT_GlyphSlot slot = font.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.width && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0))
        {
            *pError = "the font's glyphs are not rendered as 8-bit coverage";
            return false;
        }
        RasterGlyph glyph;
        glyph.cUnicode = c;
        glyph.uWidth = bitmap.width;
        glyph.uHeight = bitmap.rows;
        glyph.fLeft = static_cast<float>(slot->bitmap_left);
        glyph.fTop = static_cast<float>(slot->bitmap_top);
        glyph.fAdvance = static_cast<float>(slot->advance.x) / 64.0f;
        if (uX + glyph.uWidth + kGap > uPageSize)
        {
            uX = kGap;
            uY += uShelf + kGap;
            uShelf = 0;
        }
        if (uY + glyph.uHeight + kGap > uPageSize || glyph.uWidth + 2 * kGap > uPageSize)
        {
            *pError = "the glyphs do not fit one page";
            return false;
        }
        glyph.uX = uX;
        glyph.uY = uY;
        for (uint32_t row = 0; row < bitmap.rows; ++row)
        {
            const uint8_t* pSource = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            uint8_t* pTarget = &pPage->coverage[static_cast<size_t>(uY + row) * uPageSize + uX];
            for (uint32_t col = 0; col < bitmap.width; ++col)
                pTarget[col] = pSource[col];
        }
        uX += glyph.uWidth + kGap;
        if (glyph.uHeight > uShelf)
            uShelf = glyph.uHeight;
        pPage->glyphs.push_back(glyph);
    }
    return true;
}
} // namespace DataGen
