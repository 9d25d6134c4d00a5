// The theme's land texture ("Picture = LandSoil" on the landscape's
// "Landscape02"): one picture that the landscape's program stretches over
// the whole 768 x 384 unit world, in two halves side by side. The left half
// is the soil: grain of fine noise, strata that wander across the world and
// darken with depth, and stones lit from above; its alpha is a streaky
// noise the program ragged the grass's lower edge with, as tufts. The right
// half is the grass the program lays on the land's upper surfaces, in
// blades. The program adds the rim, the darker background layer and the
// scorch (LandscapePrograms.cpp); the picture holds only what does not
// depend on where the surface is. The entry's colours give the theme its
// palette: "Soil" near the surface, "Deep" far below it, "Stone" and
// "Grass".
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "qordatagen/DataGen.h"
#include "qordatagen/Pictures.h"
#include "script/ScriptUtils.h"
#include "xmath/XColor.h"

namespace DataGen
{
namespace
{
// Each half's size in texels: 4 texels to 3 world units across and up.
constexpr int32_t kHalfWidth = 1024, kHeight = 512;
constexpr double kUnitsPerTexel = 768.0 / kHalfWidth;

uint32_t Hash(uint32_t a, uint32_t b, uint32_t uSeed)
{
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ uSeed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// A hash as a number in 0..1.
double Unit(uint32_t h)
{
    return (h & 0xFFFFFFu) / static_cast<double>(0xFFFFFFu);
}

// Noise over world units that never visibly repeats across the world.
double Noise(double x, double y, double fCell, int32_t nOctaves, uint32_t uSeed)
{
    return TiledNoise(x / fCell, y / fCell, 1 << 12, nOctaves, uSeed);
}

Rgbaf Mix(const Rgbaf& a, const Rgbaf& b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0};
}

Rgbaf Scaled(const Rgbaf& c, double k)
{
    return {std::clamp(c.r * k, 0.0, 1.0), std::clamp(c.g * k, 0.0, 1.0), std::clamp(c.b * k, 0.0, 1.0), 1.0};
}

double Smoothstep(double a, double b, double x)
{
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

bool ReadColour(Context& context, const Script::Datum* pEntry, const char* pszKey, Rgbaf* pOut)
{
    XColor4ub c = {};
    if (!pEntry || XFAILED(Script::ToColour(pEntry, pszKey, &c)))
    {
        context.Error(std::string("the land texture needs its colour ") + pszKey);
        return false;
    }
    *pOut = Rgb(c.r, c.g, c.b);
    return true;
}

// The soil at world (x, y) before the stones: the strata's colour, mottled
// and grained.
Rgbaf SoilAt(double x, double y, const Rgbaf& soil, const Rgbaf& deep)
{
    // Strata: bands about 26 units thick whose lines wander up and down
    // across the world; each band its own shade, a thin darker seam
    // between two bands.
    const double s = y + 22.0 * (Noise(x, 0.0, 150.0, 3, 11u) - 0.5) + 6.0 * (Noise(x, y, 24.0, 2, 12u) - 0.5);
    const double fBand = s / 26.0;
    const double fIndex = std::floor(fBand), f = fBand - fIndex;
    const uint32_t uBand = static_cast<uint32_t>(static_cast<int32_t>(fIndex) + 1000);
    const double fShade = 0.86 + 0.24 * Unit(Hash(uBand, 3u, 5u));
    const double fWarm = Unit(Hash(uBand, 4u, 5u));
    const double fSeam = 1.0 - 0.22 * (1.0 - Smoothstep(0.0, 0.08, f)) - 0.12 * Smoothstep(0.9, 1.0, f);
    // Deeper land (lower in the world) takes more of the deep colour.
    const double fDepth = std::clamp(1.0 - y / 300.0, 0.0, 1.0) * 0.7 + 0.3 * fWarm;
    Rgbaf c = Mix(soil, deep, fDepth);
    // Mottling over a few units and the grain of single texels.
    const double fMottle = 0.9 + 0.2 * Noise(x, y, 9.0, 3, 21u);
    const double fGrain = 0.92 + 0.16 * Noise(x, y, 1.3, 2, 22u);
    // Light specks of grit.
    const double fGrit = Unit(Hash(static_cast<uint32_t>(x / kUnitsPerTexel), static_cast<uint32_t>(y / kUnitsPerTexel), 23u));
    const double fSpeck = fGrit > 0.985 ? 1.25 : (fGrit < 0.01 ? 0.7 : 1.0);
    return Scaled(c, fShade * fSeam * fMottle * fGrain * fSpeck);
}

// The stones, on a jittered grid of 20-unit cells: about a third of the
// cells hold one, a flattened ellipse turned at random, shaded as a dome
// lit from the upper left, with a dark rim and a shadow below it in the
// soil. The picture is painted texel by texel, so each texel asks the
// cells about it.
struct Stone
{
    double cx, cy, rx, ry, c, s, fTone;
};

bool StoneOf(int32_t i, int32_t j, Stone* pOut)
{
    constexpr double kCell = 20.0;
    const uint32_t h = Hash(static_cast<uint32_t>(i + 4096), static_cast<uint32_t>(j + 4096), 31u);
    if (Unit(h) > 0.36)
        return false;
    const double fSize = Unit(Hash(h, 1u, 32u));
    pOut->rx = 1.8 + 3.8 * fSize * fSize;
    pOut->ry = pOut->rx * (0.55 + 0.3 * Unit(Hash(h, 2u, 32u)));
    pOut->cx = (i + 0.2 + 0.6 * Unit(Hash(h, 3u, 32u))) * kCell;
    pOut->cy = (j + 0.2 + 0.6 * Unit(Hash(h, 4u, 32u))) * kCell;
    const double fTurn = 3.14159265358979 * Unit(Hash(h, 5u, 32u));
    pOut->c = std::cos(fTurn);
    pOut->s = std::sin(fTurn);
    pOut->fTone = 0.8 + 0.4 * Unit(Hash(h, 6u, 32u));
    return true;
}

Rgbaf WithStones(double x, double y, Rgbaf c, const Rgbaf& stone)
{
    constexpr double kCell = 20.0;
    const int32_t i0 = static_cast<int32_t>(std::floor(x / kCell)), j0 = static_cast<int32_t>(std::floor(y / kCell));
    double fShadow = 0.0;
    for (int32_t j = j0 - 1; j <= j0 + 1; ++j)
        for (int32_t i = i0 - 1; i <= i0 + 1; ++i)
        {
            Stone st;
            if (!StoneOf(i, j, &st))
                continue;
            // The texel in the stone's own axes, its edge at d = 1.
            const double dx = x - st.cx, dy = y - st.cy;
            const double u = (dx * st.c + dy * st.s) / st.rx, v = (-dx * st.s + dy * st.c) / st.ry;
            const double d = std::sqrt(u * u + v * v);
            // The shadow falls below the stone (lower y), a little right.
            const double su = ((dx - 0.5) * st.c + (dy + 1.0) * st.s) / (st.rx * 1.2);
            const double sv = (-(dx - 0.5) * st.s + (dy + 1.0) * st.c) / (st.ry * 1.3);
            fShadow = std::max(fShadow, 1.0 - Smoothstep(0.7, 1.1, std::sqrt(su * su + sv * sv)));
            if (d >= 1.0)
                continue;
            // The dome's normal in world axes and its light from up-left.
            const double nz = std::sqrt(std::max(0.0, 1.0 - d * d));
            const double wx = u * st.c - v * st.s, wy = u * st.s + v * st.c;
            const double fLit = std::clamp(0.35 + 0.65 * (-0.45 * wx + 0.55 * wy + 0.7 * nz), 0.15, 1.2);
            const double fRim = Smoothstep(0.75, 1.0, d);
            const double fSpeckle = 0.93 + 0.14 * Noise(x, y, 0.9, 1, static_cast<uint32_t>(i * 31 + j));
            const Rgbaf lit = Scaled(stone, st.fTone * fLit * fSpeckle * (1.0 - 0.45 * fRim));
            // Soft at its very edge so the stone does not stair-step.
            c = Mix(c, lit, 1.0 - Smoothstep(0.9, 1.0, d));
            fShadow = 0.0;
            return c;
        }
    return Scaled(c, 1.0 - 0.35 * fShadow);
}

// The grass: blades, stretched noise taller than it is wide, light and
// dark, over clumps a few units across.
Rgbaf GrassAt(double x, double y, const Rgbaf& grass)
{
    const double fBlade = Noise(x * 3.0, y * 0.35, 2.0, 2, 41u);
    const double fClump = Noise(x, y, 7.0, 2, 42u);
    const double fYellow = Noise(x, y, 40.0, 2, 43u);
    Rgbaf c = Scaled(grass, 0.72 + 0.5 * fBlade * (0.7 + 0.6 * fClump));
    const Rgbaf dry = {std::min(1.0, c.r * 1.35 + 0.05), c.g * 1.02, c.b * 0.8, 1.0};
    return Mix(c, dry, 0.45 * Smoothstep(0.55, 0.8, fYellow));
}
} // namespace

bool PaintLandSoil(Context& context, const Script::Datum* pEntry, Picture* pOut)
{
    Rgbaf soil, deep, stone, grass;
    if (!ReadColour(context, pEntry, "Soil", &soil) || !ReadColour(context, pEntry, "Deep", &deep) ||
        !ReadColour(context, pEntry, "Stone", &stone) || !ReadColour(context, pEntry, "Grass", &grass))
        return false;
    *pOut = Picture(2 * kHalfWidth, kHeight);
    // The picture's top row is the world's bottom: the landscape's program
    // reads the world's top at the image's first row, which holds the
    // picture's last.
    for (int32_t py = 0; py < kHeight; ++py)
    {
        const double y = (py + 0.5) * kUnitsPerTexel;
        for (int32_t px = 0; px < kHalfWidth; ++px)
        {
            const double x = (px + 0.5) * kUnitsPerTexel;
            const Rgbaf ground = WithStones(x, y, SoilAt(x, y, soil, deep), stone);
            // Tufts: streaks a unit or two wide that hang a few units.
            const double fTuft = 0.35 + 0.65 * Noise(x * 1.6, y * 0.25, 1.5, 2, 51u);
            pOut->At(px, py) = {ground.r * fTuft, ground.g * fTuft, ground.b * fTuft, fTuft};
            pOut->At(kHalfWidth + px, py) = GrassAt(x, y, grass);
        }
    }
    return true;
}
} // namespace DataGen
