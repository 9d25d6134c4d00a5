// The generator's pictures: the painter that draws the item pictograms, the
// landscape's soil, the sky, the title's wordmark and the front end's
// pictures into plain RGBA buffers, from symbol fonts rasterised through
// FreeType (the colour emoji font, the interface icon font, the text font),
// shapes of our own and procedural noise; and the step that turns a buffer
// into an engine image. Everything is computed from integers and doubles in
// a fixed order, so a run gives the same bytes every time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class XImage;
class XPsTextureReference;
namespace Script
{
class Datum;
}

namespace DataGen
{
class Context;

// A colour with straight alpha, each channel 0 to 1.
struct Rgbaf
{
    double r = 0, g = 0, b = 0, a = 0;
};

// A buffer of premultiplied colours, row 0 at the top.
struct Picture
{
    int32_t nWidth = 0, nHeight = 0;
    std::vector<Rgbaf> pixels; // premultiplied

    Picture() = default;
    Picture(int32_t w, int32_t h, const Rgbaf& fill = {});
    Rgbaf& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(nWidth) + static_cast<size_t>(x)]; }
    const Rgbaf& At(int32_t x, int32_t y) const
    {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(nWidth) + static_cast<size_t>(x)];
    }
    // Lays the picture over this one with its top left at (x, y).
    void Over(const Picture& top, int32_t x, int32_t y);
    // A straight-alpha colour laid over pixel (x, y) with the coverage.
    void Blend(int32_t x, int32_t y, const Rgbaf& colour, double fCoverage);
};

// Straight colour from bytes.
Rgbaf Rgb(int r, int g, int b, int a = 255);

// The symbol fonts a picture draws from, opened once per generation.
class SymbolFonts
{
public:
    SymbolFonts(const std::string& strEmoji, const std::string& strIcons, const std::string& strText);
    ~SymbolFonts();
    SymbolFonts(const SymbolFonts&) = delete;
    SymbolFonts& operator=(const SymbolFonts&) = delete;

    enum Kind
    {
        kEmoji,
        kIcon,
        kText,
    };
    // Draws the character of the font into the picture, scaled so that its
    // larger side is fSize pixels, centred on (cx, cy). The icon and text
    // fonts are drawn in the colour; the emoji in their own colours, the
    // colour's alpha fading them. False with a reason when the font lacks
    // the character or cannot be read.
    bool Draw(Picture* pPicture, Kind eKind, char32_t c, double cx, double cy, double fSize, const Rgbaf& colour,
              std::string* pError);
    // A line of the text font, fHeight pixels from its ascender to its
    // baseline, centred on (cx, cy): the glyphs' coverage as a picture of
    // the line's size in the colour (null on failure, with the reason).
    bool DrawLine(Picture* pPicture, const std::string& strText, double cx, double cy, double fHeight,
                  const Rgbaf& colour, std::string* pError);
    // The text's width at that height, in pixels.
    double LineWidth(const std::string& strText, double fHeight);

private:
    struct Faces;
    std::unique_ptr<Faces> m_pFaces;
};

// The fonts of the generation's settings.
SymbolFonts& FontsOf(Context& context);

// Shapes of our own, anti-aliased by 4 x 4 samples a pixel. Points are in
// pixels of the picture (x right, y down).
struct Point
{
    double x, y;
};
void FillPolygon(Picture* pPicture, const std::vector<Point>& points, const Rgbaf& colour);
void FillEllipse(Picture* pPicture, double cx, double cy, double rx, double ry, const Rgbaf& colour);
// A rectangle turned by fAngle (radians) about its centre.
void FillBox(Picture* pPicture, double cx, double cy, double w, double h, double fAngle, const Rgbaf& colour);
// A band of width w along the segment.
void FillSegment(Picture* pPicture, Point a, Point b, double w, const Rgbaf& colour);
// A dark rim round whatever the picture holds: its alpha widened by
// fRadius pixels, in the colour, under the picture itself.
void AddOutline(Picture* pPicture, double fRadius, const Rgbaf& colour);
// Area-weighted resampling to the size.
Picture Resized(const Picture& source, int32_t w, int32_t h);

// Smooth value noise in 0..1 that tiles with the period (in lattice
// cells), of octaves halving in size and weight, from the seed.
double TiledNoise(double x, double y, int32_t nPeriod, int32_t nOctaves, uint32_t uSeed);

// The named pictures the bundles' entries draw with ("Picture" keys), the
// entry giving the picture's colours where it has some ("Top", "Bottom"):
// false after a report when the name is unknown or its drawing fails.
bool PaintNamedPicture(Context& context, const std::string& strName, const Script::Datum* pEntry, Picture* pOut);
// The weapon panel's pictograms, 8 x 8 cells of 64 pixels, the cell of icon
// number n at column n % 8 and row n / 8 from the top (Pictograms.cpp).
bool PaintPanelIcons(Context& context, Picture* pOut);
// The named picture as an image bound to the sampler of that name (a
// programmable shader's texture), repeating or clamped at its edges; null
// after a report.
XPsTextureReference* NewPictureTexture(Context& context, const std::string& strPicture, const char* pszSampler,
                                       bool bRepeat, const Script::Datum* pEntry = nullptr);

// The sky's clouds (SkyArt.cpp): soft puffs on a clear ground, tiling.
bool PaintClouds(Context& context, Picture* pOut);
// The theme's land texture (LandArt.cpp): the soil and the grass side by
// side, in the entry's colours ("Soil", "Deep", "Stone", "Grass").
bool PaintLandSoil(Context& context, const Script::Datum* pEntry, Picture* pOut);
// The title's wordmark and the front end's small scenes
// (FrontEndPictures.cpp), at the entry's "PictureWidth" x "PictureHeight".
bool PaintWordmark(Context& context, const Script::Datum* pEntry, Picture* pOut);
bool PaintScene(Context& context, const Script::Datum* pEntry, Picture* pOut);
bool PaintBackdrop(Context& context, const Script::Datum* pEntry, Picture* pOut);
// The entry's symbol layers drawn into the picture in order (Pictograms.cpp):
// "Emoji" and "Icon" characters and "Shape"s of our own, each "Size" a
// fraction of the picture's height, moved by "X" and "Y" fractions of its
// width and height; false after a report naming pszWhat.
bool DrawLayers(Context& context, const Script::Datum* pEntry, const char* pszWhat, int32_t nWidth, int32_t nHeight,
                Picture* pOut);

// A new engine image (A8R8G8B8, one level) of the picture, bottom row first
// as the renderer samples it (v up), straight alpha; null when it cannot be
// made.
XImage* NewImageOf(const Picture& picture, const char* pszName);
} // namespace DataGen
