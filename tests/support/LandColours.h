// How a picture test tells the theme's land from what lies around it, as a
// player does: by its colours. The land is drawn in its soil's browns with
// grass along its upper surfaces (a stone's grey stands among them here
// and there); land washed out to white or grey, the sky's blues and a
// dark backdrop are not land.
#pragma once

#include <algorithm>
#include <cstdint>

namespace LandColours
{
// An RGB pixel in the soil's browns or the grass's greens.
inline bool SoilOrGrass(const uint8_t* p)
{
    const int r = p[0], g = p[1], b = p[2];
    const int nHigh = std::max(r, std::max(g, b));
    return nHigh > 45 && nHigh < 235 && (r > b + 18 || g > b + 18);
}

// An RGB pixel in the soil's browns: red leads, blue trails. Grass, the
// sky and the green hills of a backdrop are not.
inline bool Soil(const uint8_t* p)
{
    const int r = p[0], g = p[1], b = p[2];
    return r > 45 && r < 235 && r > b + 18 && r + 6 >= g;
}
} // namespace LandColours
