// The front end's pictures: the title's wordmark ("Picture = Wordmark"),
// the game's name in large letters of the text font, emboldened, filled
// with a warm gradient under a dark rim and a soft shadow; and the small
// scenes ("Picture = Scene") the how-to-play pages and the campaign's
// missions show: a sky graded to its horizon over rolling land with grass
// (or a strip of sea), and the entry's symbols standing in it, drawn from
// the same layers as the weapon panel's pictograms. Each entry gives the
// picture's size in pixels ("PictureWidth", "PictureHeight") and its
// colours; a layer's "Size" is its larger side as a fraction of the
// picture's height, "X" and "Y" move its centre by fractions of the
// picture (right and down). And the backdrop of the front end's scene
// ("Picture = Backdrop"), the far wall the menus' toys stand before: a wide
// sky with clouds over a sea with distant islands, so that the title and
// the menus open onto the game's world instead of a flat wall.
#include <algorithm>
#include <cmath>
#include <string>

#include "qordatagen/DataGen.h"
#include "qordatagen/Pictures.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XString.h"
#include "xmath/XColor.h"

using Script::Datum;

namespace DataGen
{
namespace
{
bool PictureSize(Context& context, const Datum* pEntry, const char* pszWhat, int32_t* pnWidth, int32_t* pnHeight)
{
    const char* pszName = pEntry ? TextOf(pEntry->GetValue().GetText()) : "";
    if (!pEntry || XFAILED(Script::ToNumber(pEntry, "PictureWidth", pnWidth)) ||
        XFAILED(Script::ToNumber(pEntry, "PictureHeight", pnHeight)) || *pnWidth < 16 || *pnHeight < 16 ||
        *pnWidth > 2048 || *pnHeight > 2048)
    {
        context.Error(std::string(pszWhat) + " " + pszName + " has no usable picture size");
        return false;
    }
    return true;
}

Rgbaf Colour(const XColor4ub& c)
{
    return {c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
}

Rgbaf Mixed(const Rgbaf& a, const Rgbaf& b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// An optional colour of the entry, or the fallback.
bool ReadOptionalColour(Context& context, const Datum* pEntry, const char* pszKey, const Rgbaf& fallback, Rgbaf* pOut)
{
    *pOut = fallback;
    if (!pEntry->Find(pszKey))
        return true;
    XColor4ub c = {};
    if (XFAILED(Script::ToColour(pEntry, pszKey, &c)))
    {
        context.Error(std::string("the picture ") + TextOf(pEntry->GetValue().GetText()) + " has an unusable " + pszKey);
        return false;
    }
    *pOut = Colour(c);
    return true;
}
} // namespace

bool PaintWordmark(Context& context, const Datum* pEntry, Picture* pOut)
{
    int32_t w = 0, h = 0;
    if (!PictureSize(context, pEntry, "the wordmark", &w, &h))
        return false;
    XString strText;
    if (XFAILED(Script::ToString(pEntry, "Text", &strText)) || strText.IsEmpty())
    {
        context.Error("the wordmark has no text");
        return false;
    }
    const std::string text = static_cast<const char*>(strText);
    SymbolFonts& fonts = FontsOf(context);
    // The letters as large as the picture holds with room for the rim and
    // the shadow, each letter on a gentle arc, the middle highest.
    double fHeight = h * 0.68;
    const double fMargin = h * 0.14;
    // The letters stand a little apart, so that their rims do not run
    // into one another.
    const double fTrackShare = 0.07 * static_cast<double>(text.size() > 1 ? text.size() - 1 : 0);
    const double fFull = fonts.LineWidth(text, fHeight) + fTrackShare * fHeight;
    fHeight = std::min(fHeight, fHeight * (w - 2.0 * fMargin) / std::max(1.0, fFull));
    const double fTrack = 0.07 * fHeight;
    const double fWidth = fonts.LineWidth(text, fHeight) + fTrackShare * fHeight;
    Picture glyphs(w, h);
    std::string strError;
    double x = (w - fWidth) / 2.0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const std::string letter = text.substr(i, 1);
        const double fLetter = fonts.LineWidth(letter, fHeight);
        const double u = (x + fLetter / 2.0) / w * 2.0 - 1.0;
        const double fLift = h * 0.06 * (1.0 - u * u);
        if (letter != " " && !fonts.DrawLine(&glyphs, letter, x + fLetter / 2.0, h * 0.5 - fLift, fHeight,
                                             {1.0, 1.0, 1.0, 1.0}, &strError))
        {
            context.Error("the wordmark cannot draw " + letter + ": " + strError);
            return false;
        }
        x += fLetter + fTrack;
    }
    // Bold strokes: the glyphs widened in their own colour.
    AddOutline(&glyphs, fHeight * 0.045, {1.0, 1.0, 1.0, 1.0});
    // The face: a warm gold at the top to orange at the foot, a lighter
    // band across the upper part.
    Rgbaf top, foot, rim, shadow;
    if (!ReadOptionalColour(context, pEntry, "Top", Rgb(255, 226, 96), &top) ||
        !ReadOptionalColour(context, pEntry, "Bottom", Rgb(232, 112, 28), &foot) ||
        !ReadOptionalColour(context, pEntry, "Rim", Rgb(64, 30, 12), &rim) ||
        !ReadOptionalColour(context, pEntry, "Shadow", Rgb(0, 0, 0, 110), &shadow))
        return false;
    Picture face(w, h);
    for (int32_t py = 0; py < h; ++py)
    {
        const double t = std::clamp((py - (h - fHeight) / 2.0) / fHeight, 0.0, 1.0);
        Rgbaf c = Mixed(top, foot, t);
        const double fBand = std::exp(-std::pow((t - 0.28) / 0.1, 2.0));
        c = Mixed(c, {1.0, 1.0, 0.92, 1.0}, 0.35 * fBand);
        for (int32_t px = 0; px < w; ++px)
        {
            const double a = glyphs.At(px, py).a;
            face.At(px, py) = {c.r * a, c.g * a, c.b * a, a};
        }
    }
    AddOutline(&face, fHeight * 0.06, rim);
    // The shadow: the rimmed letters' shape, down and right, soft.
    *pOut = Picture(w, h);
    const int32_t dx = static_cast<int32_t>(std::lround(fHeight * 0.05)), dy = static_cast<int32_t>(std::lround(fHeight * 0.07));
    for (int32_t py = 0; py < h; ++py)
        for (int32_t px = 0; px < w; ++px)
        {
            double a = 0.0;
            for (int32_t k = -1; k <= 1; ++k)
                for (int32_t j = -1; j <= 1; ++j)
                {
                    const int32_t sx = px - dx + j * 2, sy = py - dy + k * 2;
                    if (sx >= 0 && sy >= 0 && sx < w && sy < h)
                        a += face.At(sx, sy).a / 9.0;
                }
            pOut->At(px, py) = {shadow.r * a * shadow.a, shadow.g * a * shadow.a, shadow.b * a * shadow.a, a * shadow.a};
        }
    pOut->Over(face, 0, 0);
    return true;
}

bool PaintScene(Context& context, const Datum* pEntry, Picture* pOut)
{
    int32_t w = 0, h = 0;
    if (!PictureSize(context, pEntry, "the scene", &w, &h))
        return false;
    Rgbaf sky, horizon, soil, grass, sea;
    if (!ReadOptionalColour(context, pEntry, "Sky", Rgb(96, 160, 232), &sky) ||
        !ReadOptionalColour(context, pEntry, "Horizon", Rgb(206, 228, 246), &horizon) ||
        !ReadOptionalColour(context, pEntry, "Soil", Rgb(140, 96, 60), &soil) ||
        !ReadOptionalColour(context, pEntry, "Grass", Rgb(96, 168, 56), &grass) ||
        !ReadOptionalColour(context, pEntry, "Sea", Rgb(0, 0, 0, 0), &sea))
        return false;
    float fLand = 0.68f;
    Script::ToNumber(pEntry, "?Land", &fLand);
    *pOut = Picture(w, h);
    // The sky, graded to its horizon, and a few soft clouds.
    for (int32_t py = 0; py < h; ++py)
    {
        const Rgbaf c = Mixed(sky, horizon, std::pow(py / static_cast<double>(h), 1.4));
        for (int32_t px = 0; px < w; ++px)
        {
            const double fCloud = std::clamp((TiledNoise(px * 6.0 / w, py * 4.0 / h, 64, 3, 91u) - 0.58) * 5.0, 0.0, 0.8) *
                                  std::clamp(1.0 - py / (h * fLand), 0.0, 1.0);
            const Rgbaf m = Mixed(c, {1.0, 1.0, 1.0, 1.0}, fCloud);
            pOut->At(px, py) = {m.r, m.g, m.b, 1.0};
        }
    }
    // The land: rolling hills, soil under a band of grass; or, where the
    // entry has a sea, a strip of water with light crests in front of it.
    const double fSea = sea.a > 0.0 ? 0.86 : 2.0;
    for (int32_t px = 0; px < w; ++px)
    {
        const double u = px / static_cast<double>(w);
        const double fTop = h * (fLand + 0.05 * std::sin(u * 7.0 + 0.6) + 0.03 * std::sin(u * 17.0 + 2.0));
        for (int32_t py = 0; py < h; ++py)
        {
            const double fDepth = py - fTop;
            if (py >= fSea * h)
            {
                const double fWave = 0.5 + 0.5 * std::sin(u * 40.0 + py * 0.9);
                const double fCrest = py < fSea * h + 2.0 ? 0.6 : 0.12 * fWave;
                const Rgbaf c = Mixed(sea, {1.0, 1.0, 1.0, 1.0}, fCrest);
                pOut->At(px, py) = {c.r, c.g, c.b, 1.0};
                continue;
            }
            if (fDepth < -0.5)
                continue;
            const double fGrain = 0.88 + 0.24 * TiledNoise(px * 0.35, py * 0.35, 256, 2, 92u);
            const double fGrass = std::clamp((h * 0.06 - fDepth) / 2.0, 0.0, 1.0);
            Rgbaf c = Mixed(soil, grass, fGrass);
            c = {std::min(1.0, c.r * fGrain), std::min(1.0, c.g * fGrain), std::min(1.0, c.b * fGrain), 1.0};
            const double a = std::clamp(fDepth + 0.5, 0.0, 1.0);
            pOut->Blend(px, py, c, a);
        }
    }
    // The symbols, bottom up.
    if (!DrawLayers(context, pEntry, "the scene", w, h, pOut))
        return false;
    // A thin dark frame, so the picture reads on any page.
    const Rgbaf frame = Rgb(30, 26, 22);
    for (int32_t py = 0; py < h; ++py)
        for (int32_t px = 0; px < w; ++px)
            if (px < 2 || py < 2 || px >= w - 2 || py >= h - 2)
                pOut->At(px, py) = frame;
    return true;
}

bool PaintBackdrop(Context& context, const Datum* pEntry, Picture* pOut)
{
    int32_t w = 0, h = 0;
    if (!PictureSize(context, pEntry, "the backdrop", &w, &h))
        return false;
    Rgbaf sky, horizon, sea, land, far;
    // Deep colours: the front end's scene lays its pale haze over what
    // stands this far back, about halving every colour towards white.
    if (!ReadOptionalColour(context, pEntry, "Sky", Rgb(30, 96, 200), &sky) ||
        !ReadOptionalColour(context, pEntry, "Horizon", Rgb(96, 150, 214), &horizon) ||
        !ReadOptionalColour(context, pEntry, "Sea", Rgb(12, 62, 108), &sea) ||
        !ReadOptionalColour(context, pEntry, "Land", Rgb(48, 124, 36), &land) ||
        !ReadOptionalColour(context, pEntry, "FarLand", Rgb(70, 112, 124), &far))
        return false;
    // The horizon's row (a fraction of the height from the top).
    float fHorizon = 0.7f;
    Script::ToNumber(pEntry, "?HorizonAt", &fHorizon);
    const double fSeaTop = h * std::clamp(static_cast<double>(fHorizon), 0.2, 0.95);
    *pOut = Picture(w, h);
    // The sky: deep above, pale at the horizon, with banks of cloud that
    // thin out towards it; light tops, greyer undersides.
    for (int32_t py = 0; py < h; ++py)
    {
        const double t = std::clamp(py / fSeaTop, 0.0, 1.0);
        const Rgbaf c = Mixed(sky, horizon, std::pow(t, 1.6));
        for (int32_t px = 0; px < w; ++px)
        {
            const double u = px / static_cast<double>(w), v = py / static_cast<double>(h);
            const double d = TiledNoise(u * 5.0, v * 3.0, 64, 5, 131u);
            const double dBelow = TiledNoise(u * 5.0, (v + 0.02) * 3.0, 64, 5, 131u);
            const double fCloud = std::clamp((d - 0.55) * 4.0, 0.0, 0.9) * std::clamp((1.0 - t) * 1.6, 0.0, 1.0);
            // Never quite white: the scene's own toys (the main menu's
            // drifting cloud) stand out in front of the far sky.
            const double shade = 0.72 + 0.14 * std::clamp((d - dBelow) * 10.0 + 0.5, 0.0, 1.0);
            const Rgbaf m = Mixed(c, {shade, shade, std::min(1.0, shade * 1.06), 1.0}, fCloud);
            pOut->At(px, py) = {m.r, m.g, m.b, 1.0};
        }
    }
    // Far islands on the horizon, hazy, then two nearer ones with grass on
    // their crowns and darker soil at their feet.
    const struct
    {
        double u, fWidth, fHeight;
        bool bNear;
    } islands[] = {{0.12, 0.16, 0.05, false}, {0.47, 0.22, 0.07, false}, {0.86, 0.14, 0.04, false},
                   {0.28, 0.2, 0.11, true},   {0.74, 0.24, 0.13, true}};
    for (const auto& island : islands)
    {
        const double cx = island.u * w, rx = island.fWidth * w / 2.0, fTop = island.fHeight * h;
        for (int32_t px = std::max(0, static_cast<int32_t>(cx - rx)); px < std::min(w, static_cast<int32_t>(cx + rx) + 1); ++px)
        {
            const double x = (px - cx) / rx;
            if (std::abs(x) >= 1.0)
                continue;
            const double fBump = 1.0 + 0.18 * std::sin(px * 0.045 + island.u * 9.0) * (1.0 - x * x);
            const double fHigh = fTop * std::pow(1.0 - x * x, 0.7) * fBump;
            const double fCrown = fSeaTop - fHigh;
            for (int32_t py = std::max(0, static_cast<int32_t>(fCrown) - 1); py < static_cast<int32_t>(fSeaTop) + 1 && py < h; ++py)
            {
                const double a = std::clamp(py + 1.0 - fCrown, 0.0, 1.0);
                Rgbaf c = far;
                if (island.bNear)
                {
                    const double fDepth = (py - fCrown) / std::max(1.0, fHigh);
                    const double fGrain = 0.9 + 0.2 * TiledNoise(px * 0.08, py * 0.08, 256, 2, 137u);
                    c = Mixed(land, Rgb(92, 60, 34), std::clamp((fDepth - 0.25) * 2.5, 0.0, 1.0));
                    c = {c.r * fGrain, c.g * fGrain, c.b * fGrain, 1.0};
                }
                pOut->Blend(px, py, c, a);
            }
        }
    }
    // The sea: paler towards the horizon, with rows of light crests that
    // crowd together into the distance.
    for (int32_t py = static_cast<int32_t>(fSeaTop); py < h; ++py)
    {
        const double t = (py - fSeaTop) / std::max(1.0, h - fSeaTop);
        const Rgbaf c = Mixed(Mixed(sea, horizon, 0.45), sea, std::sqrt(t));
        for (int32_t px = 0; px < w; ++px)
        {
            // Short broken crests: a wave train whose bright tops the
            // noise lets through in patches only.
            const double fWave = std::sin(px * (0.05 + 0.02 * (1.0 - t)) + std::pow(t, 0.5) * 180.0 +
                                          3.0 * TiledNoise(px * 0.01, py * 0.02, 256, 2, 139u));
            const double fPatch = std::clamp((TiledNoise(px * 0.03, py * 0.09, 256, 2, 141u) - 0.58) * 5.0, 0.0, 1.0);
            const double fCrest = std::clamp((fWave - 0.9) * 5.0, 0.0, 0.45) * fPatch;
            const Rgbaf m = Mixed(c, {0.86, 0.9, 0.92, 1.0}, fCrest);
            const double a = std::clamp(py + 1.0 - fSeaTop, 0.0, 1.0);
            pOut->Blend(px, py, {m.r, m.g, m.b, 1.0}, a);
        }
    }
    return true;
}
} // namespace DataGen
