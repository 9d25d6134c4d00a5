/*
 * Paints and combines floating-point pictures in memory, then turns a finished one into an engine
 * image. Pixels are kept premultiplied by alpha throughout, so layering and averaging are plain
 * weighted sums; colours passed in by callers are straight, and the alpha is divided out again
 * only when the image is written. Glyphs rendered through FreeType, filled shapes and outlines all
 * end in the same two compositing steps, one for whole pictures and one for single covered pixels.
 * Font faces are opened on first use and shared by later calls, and each text call sets the pixel
 * size it needs on them. The tiling noise stands apart and depends on its arguments alone.
 */
#include "qordatagen/Pictures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "qordatagen/DataGen.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Image.h"

namespace DataGen
{
// The fill is a straight colour and is stored premultiplied: {1, 0.5, 0, 0.5} becomes {0.5, 0.25,
// 0, 0.5}. A negative side counts as zero when the pixels are allocated.
Picture::Picture(int32_t w, int32_t h, const Rgbaf& fill)
    : nWidth(w), nHeight(h),
      pixels(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)),
             Rgbaf{fill.r * fill.a, fill.g * fill.a, fill.b * fill.a, fill.a})
{
}

// Both pictures are premultiplied, so the top's colour is added as it stands and only the lower
// pixel is scaled by what the top lets through. Alpha 0.5 over alpha 0.5 gives 0.5 + 0.5 * 0.5 =
// 0.75. The offset may be negative; whatever falls outside is clipped.
void Picture::Over(const Picture& top, int32_t x0, int32_t y0)
{
    for (int32_t y = 0; y < top.nHeight; ++y)
        for (int32_t x = 0; x < top.nWidth; ++x)
        {
            const int32_t tx = x + x0, ty = y + y0;
            if (tx < 0 || ty < 0 || tx >= nWidth || ty >= nHeight)
                continue;
            const Rgbaf& s = top.At(x, y);
            Rgbaf& d = At(tx, ty);
            const double k = 1.0 - s.a;
            d = {s.r + d.r * k, s.g + d.g * k, s.b + d.b * k, s.a + d.a * k};
        }
}

void Picture::Blend(int32_t x, int32_t y, const Rgbaf& c, double fCoverage)
{
    if (x < 0 || y < 0 || x >= nWidth || y >= nHeight || fCoverage <= 0.0)
        return;
    const double a = c.a * std::min(fCoverage, 1.0);
    Rgbaf& d = At(x, y);
    const double k = 1.0 - a;
    d = {c.r * a + d.r * k, c.g * a + d.g * k, c.b * a + d.b * k, a + d.a * k};
}

// Channels are given as 0 to 255 and are not clamped; 51 becomes 0.2. The result is straight, not
// premultiplied.
Rgbaf Rgb(int r, int g, int b, int a)
{
    return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
}

// ---- symbol fonts ----

struct SymbolFonts::Faces
{
    FT_Library library = nullptr;
    // Indexed by Kind, in step with astrPaths; a null entry is a face not opened so far.
    FT_Face apFaces[3] = {};
    std::string astrPaths[3];
    ~Faces()
    {
        // Faces go before the library: FT_Done_FreeType destroys the faces still open in it, so
        // closing one afterwards would touch freed memory.
        for (FT_Face face : apFaces)
            if (face)
                FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// Only stores the paths. No font is read here, so a bad path shows up at the first Draw, DrawLine
// or LineWidth that needs it.
SymbolFonts::SymbolFonts(const std::string& strEmoji, const std::string& strIcons, const std::string& strText)
    : m_pFaces(new Faces)
{
    m_pFaces->astrPaths[kEmoji] = strEmoji;
    m_pFaces->astrPaths[kIcon] = strIcons;
    m_pFaces->astrPaths[kText] = strText;
    // A null library makes OpenFace return null, so a failed start of FreeType is reported as a
    // font that cannot be opened.
    if (FT_Init_FreeType(&m_pFaces->library) != 0)
        m_pFaces->library = nullptr;
}

SymbolFonts::~SymbolFonts() = default;

namespace
{
// The face of the kind, opened on first use; null when it cannot be read.
FT_Face OpenFace(FT_Library library, FT_Face* pFace, const std::string& strPath)
{
    // A failure is not remembered: the slot stays null and the next call tries the file again. An
    // empty path is never tried.
    if (!*pFace && library && !strPath.empty() && FT_New_Face(library, strPath.c_str(), 0, pFace) != 0)
        *pFace = nullptr;
    return *pFace;
}

// A glyph's image as a premultiplied picture: a colour bitmap as it is, a
// coverage bitmap in the colour.
bool GlyphPicture(const FT_Bitmap& bitmap, const Rgbaf& colour, Picture* pOut)
{
    const int32_t w = static_cast<int32_t>(bitmap.width), h = static_cast<int32_t>(bitmap.rows);
    *pOut = Picture(w, h);
    // A blank glyph such as a space has no pixels. It counts as a success with an empty picture,
    // before the pixel format is looked at.
    if (w == 0 || h == 0)
        return true;
    const int32_t nPitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
    for (int32_t y = 0; y < h; ++y)
    {
        // Rows are stepped by the pitch, not by the width, since FreeType may pad them.
        const uint8_t* pRow = bitmap.buffer + static_cast<ptrdiff_t>(y) * nPitch;
        for (int32_t x = 0; x < w; ++x)
        {
            Rgbaf& d = pOut->At(x, y);
            if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA)
            {
                // Premultiplied blue, green, red, alpha.
                const uint8_t* p = pRow + 4 * x;
                // A colour glyph keeps its own colours; only the alpha of the requested colour
                // applies. The source is premultiplied already, so all four channels are scaled by
                // it.
                d = {p[2] / 255.0 * colour.a, p[1] / 255.0 * colour.a, p[0] / 255.0 * colour.a, p[3] / 255.0 * colour.a};
            }
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
            {
                // The coverage byte becomes alpha: 128 with an opaque colour gives about 0.5, and
                // the colour is premultiplied by that. Formats other than these two, such as one
                // bit per pixel, fail.
                const double a = pRow[x] / 255.0 * colour.a;
                d = {colour.r * a, colour.g * a, colour.b * a, a};
            }
            else
                return false;
        }
    }
    return true;
}

// The picture scaled to fit fSize at its larger side, centred on (cx, cy),
// laid over the target: resampled by area over the covered source pixels.
void PlaceScaled(Picture* pTarget, const Picture& glyph, double cx, double cy, double fSize)
{
    // An empty glyph draws nothing; going on would divide by zero below.
    if (glyph.nWidth == 0 || glyph.nHeight == 0)
        return;
    // One scale serves both axes, so the proportions hold. A 136 x 128 glyph at size 34 has s =
    // 0.25 and covers 34 x 32; centred on (20, 20) it starts at (3, 4).
    const double s = fSize / std::max(glyph.nWidth, glyph.nHeight);
    const double w = glyph.nWidth * s, h = glyph.nHeight * s;
    const double x0 = cx - w / 2.0, y0 = cy - h / 2.0;
    // Rounded outwards so that partly covered edge pixels are kept: a span from 3.25 to 13.25
    // touches pixels 3 to 13.
    const int32_t ix0 = static_cast<int32_t>(std::floor(x0)), iy0 = static_cast<int32_t>(std::floor(y0));
    const int32_t ix1 = static_cast<int32_t>(std::ceil(x0 + w)), iy1 = static_cast<int32_t>(std::ceil(y0 + h));
    Picture placed(ix1 - ix0, iy1 - iy0);
    for (int32_t ty = iy0; ty < iy1; ++ty)
        for (int32_t tx = ix0; tx < ix1; ++tx)
        {
            // The target pixel in source pixels.
            const double sx0 = (tx - x0) / s, sx1 = (tx + 1 - x0) / s;
            const double sy0 = (ty - y0) / s, sy1 = (ty + 1 - y0) / s;
            Rgbaf sum;
            double fArea = 0.0;
            for (int32_t sy = std::max(0, static_cast<int32_t>(std::floor(sy0)));
                 sy < std::min(glyph.nHeight, static_cast<int32_t>(std::ceil(sy1))); ++sy)
            {
                // The height of the source row that lies within the target pixel; multiplied by
                // the matching width it is that source pixel's weight. At s = 0.25 an inner target
                // pixel averages 4 x 4 source pixels.
                const double fy = std::min<double>(sy + 1, sy1) - std::max<double>(sy, sy0);
                for (int32_t sx = std::max(0, static_cast<int32_t>(std::floor(sx0)));
                     sx < std::min(glyph.nWidth, static_cast<int32_t>(std::ceil(sx1))); ++sx)
                {
                    const double f = fy * (std::min<double>(sx + 1, sx1) - std::max<double>(sx, sx0));
                    if (f <= 0.0)
                        continue;
                    const Rgbaf& p = glyph.At(sx, sy);
                    sum = {sum.r + p.r * f, sum.g + p.g * f, sum.b + p.b * f, sum.a + p.a * f};
                    fArea += f;
                }
            }
            // Divided by the whole pixel's area: a pixel half outside the
            // glyph is half covered.
            const double fPixel = (sx1 - sx0) * (sy1 - sy0);
            if (fArea > 0.0 && fPixel > 0.0)
                placed.At(tx - ix0, ty - iy0) = {sum.r / fPixel, sum.g / fPixel, sum.b / fPixel, sum.a / fPixel};
        }
    pTarget->Over(placed, ix0, iy0);
}

// One UTF-8 text as code points (invalid bytes taken as Latin-1).
std::vector<char32_t> CodePoints(const std::string& strText)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < strText.size();)
    {
        const uint8_t c = static_cast<uint8_t>(strText[i]);
        // A last byte cannot start a longer sequence, so it is taken as it is. This also keeps the
        // reads of strText[i + 1] below within the text.
        if (c < 0x80 || i + 1 >= strText.size())
        {
            out.push_back(c);
            ++i;
        }
        else if ((c & 0xE0) == 0xC0)
        {
            // Five bits of the lead byte and six of the next: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
            out.push_back(static_cast<char32_t>(((c & 0x1F) << 6) | (strText[i + 1] & 0x3F)));
            i += 2;
        }
        else if ((c & 0xF0) == 0xE0 && i + 2 < strText.size())
        {
            out.push_back(static_cast<char32_t>(((c & 0x0F) << 12) | ((strText[i + 1] & 0x3F) << 6) |
                                                (strText[i + 2] & 0x3F)));
            i += 3;
        }
        else
        {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}
} // namespace

// (cx, cy) is the centre of the glyph's bitmap and fSize the length of its larger side, not the
// font size: a small dot and a tall letter both grow to fSize. On failure nothing is drawn and
// *pError is written, so pError must not be null.
bool SymbolFonts::Draw(Picture* pPicture, Kind eKind, char32_t c, double cx, double cy, double fSize,
                       const Rgbaf& colour, std::string* pError)
{
    FT_Face face = OpenFace(m_pFaces->library, &m_pFaces->apFaces[eKind], m_pFaces->astrPaths[eKind]);
    if (!face)
    {
        *pError = "cannot open the font " + m_pFaces->astrPaths[eKind];
        return false;
    }
    const FT_UInt uGlyph = FT_Get_Char_Index(face, c);
    // Index 0 is the font's missing-character glyph. Stopping here reports the character instead
    // of drawing a placeholder box.
    if (uGlyph == 0)
    {
        char sz[64];
        std::snprintf(sz, sizeof(sz), "the font has no character U+%04X: ", static_cast<unsigned>(c));
        *pError = sz + m_pFaces->astrPaths[eKind];
        return false;
    }
    FT_Error error = 0;
    if (eKind == kEmoji)
    {
        // A bitmap font of fixed sizes: the largest strike, scaled down.
        error = face->num_fixed_sizes > 0 ? FT_Select_Size(face, face->num_fixed_sizes - 1) : 1;
        if (!error)
            error = FT_Load_Glyph(face, uGlyph, FT_LOAD_COLOR);
        // A glyph that loads as something other than a bitmap must be rendered first, as
        // GlyphPicture reads pixels only.
        if (!error && face->glyph->format != FT_GLYPH_FORMAT_BITMAP)
            error = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    }
    else
    {
        // Drawn four times larger and resampled: smooth edges at small sizes.
        error = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(8.0, fSize * 4.0)));
        // The size has to be set before the load, which renders at the face's current size. A
        // requested size of 16 renders at 64 pixels, and sizes of 2 or less at 8.
        if (!error)
            error = FT_Load_Glyph(face, uGlyph, FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
    }
    Picture glyph;
    // The error is tested first, so GlyphPicture never reads a glyph slot whose load failed.
    if (error || !GlyphPicture(face->glyph->bitmap, colour, &glyph))
    {
        *pError = "cannot render a character of " + m_pFaces->astrPaths[eKind];
        return false;
    }
    PlaceScaled(pPicture, glyph, cx, cy, fSize);
    return true;
}

namespace
{
// Shared by LineWidth and DrawLine, so that the measured width and the drawn line agree.
constexpr double kTextScale = 4.0;
}

// Sums the advances at the enlarged size and scales the sum back to target pixels. Advances are in
// 64ths of a pixel: 640 is 10 pixels, or 2.5 in the result. An unusable font gives 0, and a
// character that fails to load adds nothing.
double SymbolFonts::LineWidth(const std::string& strText, double fHeight)
{
    FT_Face face = OpenFace(m_pFaces->library, &m_pFaces->apFaces[kText], m_pFaces->astrPaths[kText]);
    if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(fHeight * kTextScale)) != 0)
        return 0.0;
    double fPen = 0.0;
    for (char32_t c : CodePoints(strText))
        if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING) == 0)
            fPen += face->glyph->advance.x / 64.0;
    return fPen / kTextScale;
}

// Centres the line's box, ascent plus descent and a small margin, on (cx, cy), not the ink of its
// letters. Lines of the same height therefore share a baseline whatever letters they hold.
bool SymbolFonts::DrawLine(Picture* pPicture, const std::string& strText, double cx, double cy, double fHeight,
                           const Rgbaf& colour, std::string* pError)
{
    FT_Face face = OpenFace(m_pFaces->library, &m_pFaces->apFaces[kText], m_pFaces->astrPaths[kText]);
    const FT_UInt uPixels = static_cast<FT_UInt>(fHeight * kTextScale);
    if (!face || FT_Set_Pixel_Sizes(face, 0, uPixels) != 0)
    {
        *pError = "cannot open the font " + m_pFaces->astrPaths[kText];
        return false;
    }
    // The line at four times the size, then resampled into place.
    const double fAscent = face->size->metrics.ascender / 64.0, fDescent = -face->size->metrics.descender / 64.0;
    // LineWidth answers in target pixels; this brings the width back to the enlarged size the line
    // is drawn at.
    const double fWidth = LineWidth(strText, fHeight) * kTextScale;
    // LineWidth sets the size of the same shared face, so it is set again before rendering.
    FT_Set_Pixel_Sizes(face, 0, uPixels);
    // The two extra pixels leave a margin of one on each side; the pen and the baseline below
    // start one pixel in to match.
    Picture line(static_cast<int32_t>(std::ceil(fWidth)) + 2, static_cast<int32_t>(std::ceil(fAscent + fDescent)) + 2);
    double fPen = 1.0;
    for (char32_t c : CodePoints(strText))
    {
        // A character that fails to load is skipped without moving the pen. One the font lacks
        // loads as the missing-character glyph, where Draw would report an error.
        if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0)
            continue;
        Picture glyph;
        if (!GlyphPicture(face->glyph->bitmap, colour, &glyph))
            continue;
        // bitmap_top counts up from the baseline while rows count down, hence the subtraction:
        // with an ascent of 60 and a top of 45 the glyph starts at row 16. The pen itself stays
        // fractional and is rounded only for placing, so rounding errors do not add up along the
        // line.
        line.Over(glyph, static_cast<int32_t>(std::lround(fPen)) + face->glyph->bitmap_left,
                  1 + static_cast<int32_t>(std::lround(fAscent)) - face->glyph->bitmap_top);
        fPen += face->glyph->advance.x / 64.0;
    }
    const double fScaledH = line.nHeight / kTextScale, fScaledW = line.nWidth / kTextScale;
    // A 202 x 90 line becomes 51 x 23. The lower limit of 1 keeps Resized from dividing by zero.
    Picture small = Resized(line, std::max(1, static_cast<int32_t>(std::lround(fScaledW))),
                            std::max(1, static_cast<int32_t>(std::lround(fScaledH))));
    pPicture->Over(small, static_cast<int32_t>(std::lround(cx - small.nWidth / 2.0)),
                   static_cast<int32_t>(std::lround(cy - small.nHeight / 2.0)));
    return true;
}

// The reference holds until a call whose settings name other fonts; that call destroys the old set
// along with its faces.
SymbolFonts& FontsOf(Context& context)
{
    // One set for the settings in use: a generation opens each face once.
    static std::unique_ptr<SymbolFonts> s_pFonts;
    static std::string s_strKey;
    const Settings& s = context.GetSettings();
    // The line break keeps the paths apart in the key, so that "a" and "bc" do not match "ab" and
    // "c".
    const std::string strKey = s.strEmojiFontPath + "\n" + s.strIconFontPath + "\n" + s.strFontPath;
    if (!s_pFonts || strKey != s_strKey)
    {
        s_pFonts = std::make_unique<SymbolFonts>(s.strEmojiFontPath, s.strIconFontPath, s.strFontPath);
        s_strKey = strKey;
    }
    return *s_pFonts;
}

// ---- shapes ----

namespace
{
// Whether the point lies inside the polygon (even-odd).
bool Inside(const std::vector<Point>& pts, double x, double y)
{
    bool bIn = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
        if ((pts[i].y > y) != (pts[j].y > y) &&
            x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
            bIn = !bIn;
    return bIn;
}

// Coverage comes from 16 sample points per pixel, at offsets 0.125, 0.375, 0.625 and 0.875 on each
// axis; 8 hits give 0.5. The bounds only limit the scan and are clipped to the picture, so they
// must enclose the shape or it is cut off.
template <class Fn>
void FillCovered(Picture* pPicture, double x0, double y0, double x1, double y1, const Rgbaf& colour, Fn inside)
{
    const int32_t ix0 = std::max(0, static_cast<int32_t>(std::floor(x0)));
    const int32_t iy0 = std::max(0, static_cast<int32_t>(std::floor(y0)));
    const int32_t ix1 = std::min(pPicture->nWidth, static_cast<int32_t>(std::ceil(x1)) + 1);
    const int32_t iy1 = std::min(pPicture->nHeight, static_cast<int32_t>(std::ceil(y1)) + 1);
    for (int32_t y = iy0; y < iy1; ++y)
        for (int32_t x = ix0; x < ix1; ++x)
        {
            int n = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    n += inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0) ? 1 : 0;
            pPicture->Blend(x, y, colour, n / 16.0);
        }
}
} // namespace

// The points may run either way round. Where the outline overlaps itself an even number of
// crossings leaves a hole. Fewer than three points draw nothing.
void FillPolygon(Picture* pPicture, const std::vector<Point>& points, const Rgbaf& colour)
{
    if (points.size() < 3)
        return;
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const Point& p : points)
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    FillCovered(pPicture, x0, y0, x1, y1, colour, [&](double x, double y) { return Inside(points, x, y); });
}

// A zero radius makes the division infinite or NaN, the test fails and nothing is drawn.
void FillEllipse(Picture* pPicture, double cx, double cy, double rx, double ry, const Rgbaf& colour)
{
    FillCovered(pPicture, cx - rx, cy - ry, cx + rx, cy + ry, colour, [&](double x, double y) {
        const double u = (x - cx) / rx, v = (y - cy) / ry;
        return u * u + v * v <= 1.0;
    });
}

// w and h are full sides and the angle is in radians. As rows count down, a positive angle turns
// clockwise on the picture: at a quarter turn the w side runs downwards.
void FillBox(Picture* pPicture, double cx, double cy, double w, double h, double fAngle, const Rgbaf& colour)
{
    const double c = std::cos(fAngle), s = std::sin(fAngle);
    std::vector<Point> pts;
    // The corners must go round the box in order; swapping two would cross the sides into a bow
    // tie.
    for (const auto& [u, v] : {std::pair{-0.5, -0.5}, std::pair{0.5, -0.5}, std::pair{0.5, 0.5}, std::pair{-0.5, 0.5}})
        pts.push_back({cx + u * w * c - v * h * s, cy + u * w * s + v * h * c});
    FillPolygon(pPicture, pts, colour);
}

// A box turned along the line, with flat ends exactly at a and b. From (0, 0) to (3, 4) it is 5
// long and centred on (1.5, 2). Two equal points give a box of no length, which draws nothing.
void FillSegment(Picture* pPicture, Point a, Point b, double w, const Rgbaf& colour)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    FillBox(pPicture, (a.x + b.x) / 2.0, (a.y + b.y) / 2.0, std::sqrt(dx * dx + dy * dy), w, std::atan2(dy, dx), colour);
}

// Grows the picture's alpha by the radius, fills that with the colour and lays the picture on top.
// The size stays the same, so the shape needs a free border or its rim is cut off. The rim also
// lies beneath the shape and shows through half-transparent pixels.
void AddOutline(Picture* pPicture, double fRadius, const Rgbaf& colour)
{
    const int32_t r = static_cast<int32_t>(std::ceil(fRadius));
    // A soft disc: full inside the radius, fading over the last pixel. Its
    // weights are the same for every pixel; those of nothing are left out
    // (the rim's alpha is the largest of the neighbours' alpha times their
    // weight, and never below nothing).
    struct Tap
    {
        int32_t dx, dy;
        double w;
    };
    std::vector<Tap> disc;
    for (int32_t dy = -r; dy <= r; ++dy)
        for (int32_t dx = -r; dx <= r; ++dx)
        {
            const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            // With radius 2, a distance of 2 weighs 0.5, the offset (2, 1) about 0.26 and a
            // distance of 3 nothing.
            const double w = std::clamp(fRadius + 0.5 - d, 0.0, 1.0);
            if (w > 0.0)
                disc.push_back({dx, dy, w});
        }
    Picture rim(pPicture->nWidth, pPicture->nHeight);
    for (int32_t y = 0; y < pPicture->nHeight; ++y)
        for (int32_t x = 0; x < pPicture->nWidth; ++x)
        {
            double a = 0.0;
            for (const Tap& tap : disc)
            {
                const int32_t sx = x + tap.dx, sy = y + tap.dy;
                if (sx < 0 || sy < 0 || sx >= pPicture->nWidth || sy >= pPicture->nHeight)
                    continue;
                // The largest value is kept, not the sum, so many faint neighbours do not add up
                // to a solid rim.
                a = std::max(a, pPicture->At(sx, sy).a * tap.w);
            }
            // Written to a separate picture: growing in place would let new rim pixels feed the
            // ones after them.
            rim.Blend(x, y, colour, a);
        }
    rim.Over(*pPicture, 0, 0);
    *pPicture = std::move(rim);
}

// Averages by covered area, each axis scaled on its own, so the proportions may change. From 3
// pixels to 2, sx is 1.5: the first target pixel takes all of source pixel 0 and half of pixel 1,
// divided by 1.5. The source must have pixels. Premultiplied values keep the colour of transparent
// pixels from bleeding in.
Picture Resized(const Picture& source, int32_t w, int32_t h)
{
    Picture out(w, h);
    const double sx = static_cast<double>(source.nWidth) / w, sy = static_cast<double>(source.nHeight) / h;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
            Rgbaf sum;
            for (int32_t py = static_cast<int32_t>(std::floor(y0)); py < std::min(source.nHeight, static_cast<int32_t>(std::ceil(y1))); ++py)
            {
                const double fy = std::min<double>(py + 1, y1) - std::max<double>(py, y0);
                for (int32_t px = static_cast<int32_t>(std::floor(x0)); px < std::min(source.nWidth, static_cast<int32_t>(std::ceil(x1))); ++px)
                {
                    const double f = fy * (std::min<double>(px + 1, x1) - std::max<double>(px, x0));
                    const Rgbaf& p = source.At(px, py);
                    sum = {sum.r + p.r * f, sum.g + p.g * f, sum.b + p.b * f, sum.a + p.a * f};
                }
            }
            const double fArea = sx * sy;
            out.At(x, y) = {sum.r / fArea, sum.g / fArea, sum.b / fArea, sum.a / fArea};
        }
    return out;
}

// ---- noise ----

namespace
{
// Each step can be reversed, so different inputs give different outputs, and 0 stays 0. The
// multiplications rely on unsigned wrap-around.
uint32_t Mix(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// The lattice's corner value in 0..1 of wrapped coordinates, the seed
// already mixed.
double Lattice(uint32_t ux, uint32_t uy, uint32_t uMixedSeed)
{
    // The low 16 bits are divided by 65535, so both 0 and 1 can occur.
    return (Mix(ux * 73856093u ^ uy * 19349663u ^ uMixedSeed) & 0xFFFFu) / 65535.0;
}

// The coordinate wrapped into 0..nPeriod-1.
uint32_t Wrap(int32_t x, int32_t nPeriod)
{
    // The remainder keeps the sign in C++, hence the second step: -1 with period 4 gives -1 + 4 =
    // 3. The period must be above zero.
    return static_cast<uint32_t>(((x % nPeriod) + nPeriod) % nPeriod);
}

// Eases t with no slope at 0 and 1, so neighbouring cells meet without a crease; 0.25 becomes
// 0.15625.
double Smooth(double t)
{
    return t * t * (3.0 - 2.0 * t);
}
} // namespace

// Every picture's texels ask this many times: the seed is mixed and the
// corners wrapped once an octave, not once a corner.
double TiledNoise(double x, double y, int32_t nPeriod, int32_t nOctaves, uint32_t uSeed)
{
    // Coordinates are in lattice cells of the first octave, and the result repeats every nPeriod
    // along both axes. At least one octave is needed, or the final division is 0 by 0.
    double fSum = 0.0, fWeight = 0.0, fAmp = 1.0;
    for (int32_t o = 0; o < nOctaves; ++o)
    {
        // The period doubles along with the frequency, so each octave closes at the same place.
        // With nPeriod 4, x = 4 in octave 2 is cell 16 of 16, which wraps to 0. The shifted period
        // must fit in 32 bits.
        const int32_t p = nPeriod << o;
        const double fx = x * (1 << o), fy = y * (1 << o);
        const int32_t ix = static_cast<int32_t>(std::floor(fx)), iy = static_cast<int32_t>(std::floor(fy));
        const double tx = Smooth(fx - ix), ty = Smooth(fy - iy);
        // A seed of its own for each octave keeps them from repeating one lattice at different
        // scales.
        const uint32_t s = Mix(uSeed + static_cast<uint32_t>(o) * 7919u);
        const uint32_t ux = Wrap(ix, p), uy = Wrap(iy, p);
        // The last cell's right neighbour is corner 0, which joins the tile's edges without a
        // seam.
        const uint32_t ux1 = ux + 1 == static_cast<uint32_t>(p) ? 0u : ux + 1;
        const uint32_t uy1 = uy + 1 == static_cast<uint32_t>(p) ? 0u : uy + 1;
        const double a = Lattice(ux, uy, s), b = Lattice(ux1, uy, s);
        const double c = Lattice(ux, uy1, s), d = Lattice(ux1, uy1, s);
        fSum += fAmp * ((a + (b - a) * tx) * (1.0 - ty) + (c + (d - c) * tx) * ty);
        fWeight += fAmp;
        fAmp *= 0.5;
    }
    // Dividing by the summed weights, 1.75 for three octaves, keeps the result within 0 to 1.
    return fSum / fWeight;
}

// ---- images ----

XImage* NewImageOf(const Picture& picture, const char* pszName)
{
    // Refused before anything is created; the limit also keeps both sides within the 16-bit fields
    // below.
    if (picture.nWidth <= 0 || picture.nHeight <= 0 || picture.nWidth > 4096 || picture.nHeight > 4096)
        return nullptr;
    XImage* pImage = QorCreateInstance<XImage>();
    pImage->m_strName = pszName;
    pImage->m_uWidth = static_cast<uint16_t>(picture.nWidth);
    pImage->m_uHeight = static_cast<uint16_t>(picture.nHeight);
    pImage->m_uMipLevels = 1;
    pImage->m_eFormat = kImageFormat_A8R8G8B8;
    if (XFAILED(XImage::AllocateMipLevels(pImage)))
    {
        // A reference is taken only to be dropped at once, which lets go of the unfinished image.
        pImage->AddRef();
        pImage->Release();
        return nullptr;
    }
    uint32_t nBytes = 0;
    // The byte count comes from the data that AllocateMipLevels has laid out, so this must follow
    // it.
    uint8_t* pPixels = QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, &nBytes, pImage->m_Data.GetCount());
    // Clamps first, so a sum slightly above 1 cannot wrap round to a dark byte, then rounds: 0.5
    // becomes 128.
    const auto Byte = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    for (int32_t y = 0; y < picture.nHeight; ++y)
        for (int32_t x = 0; x < picture.nWidth; ++x)
        {
            // Row 0 of the image is the picture's bottom row.
            const Rgbaf& c = picture.At(x, picture.nHeight - 1 - y);
            uint8_t* p = pPixels + (static_cast<size_t>(y) * static_cast<size_t>(picture.nWidth) + static_cast<size_t>(x)) * 4;
            const double a = c.a;
            // The image holds straight colour, so the alpha is divided out: 0.25 at alpha 0.5 is
            // stored as 128. Fully transparent pixels are written black, which avoids dividing by
            // zero.
            p[0] = Byte(a > 0.0 ? c.r / a : 0.0);
            p[1] = Byte(a > 0.0 ? c.g / a : 0.0);
            p[2] = Byte(a > 0.0 ? c.b / a : 0.0);
            p[3] = Byte(a);
        }
    // Called after the loop, when the alpha bytes are in place.
    XImage::ComputeAlphaClass(pImage);
    return pImage;
}
} // namespace DataGen
