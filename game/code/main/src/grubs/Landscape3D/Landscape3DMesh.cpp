// The section meshes' shared index data (see Landscape3D.h).
#include "grubs/Landscape3D/Landscape3D.h"

namespace
{
constexpr uint16_t kSide = 65; // vertices per section row and column

std::vector<uint16_t> BuildLevel0Strip()
{
    std::vector<uint16_t> strip;
    strip.reserve(64u * 2u * kSide + 63u * 3u);
    for (uint16_t k = 0; k < kSide - 1; ++k)
    {
        const uint16_t uLow = static_cast<uint16_t>(k * kSide), uHigh = static_cast<uint16_t>(uLow + kSide);
        // Even row pairs split their cells from (k, l) to (k + 1, l + 1) and
        // start on the upper row; odd ones split from (k, l + 1) to
        // (k + 1, l) and start on the lower row. Each row pair is 130
        // indices, so a join of three keeps the next one's first triangle at
        // the strip parity that gives it the same winding.
        const uint16_t uFirst = (k & 1) ? uLow : uHigh, uSecond = (k & 1) ? uHigh : uLow;
        if (k > 0)
        {
            const uint16_t uLast = strip.back();
            strip.insert(strip.end(), {uLast, uFirst, uFirst});
        }
        for (uint16_t l = 0; l < kSide; ++l)
        {
            strip.push_back(static_cast<uint16_t>(uFirst + l));
            strip.push_back(static_cast<uint16_t>(uSecond + l));
        }
    }
    return strip;
}
} // namespace

const std::vector<uint16_t>& Landscape3D::GetLevel0Strip()
{
    static const std::vector<uint16_t> s_strip = BuildLevel0Strip();
    return s_strip;
}
