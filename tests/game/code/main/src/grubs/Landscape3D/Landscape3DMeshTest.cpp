// The shared level-0 index strip: its length and start, and every cell
// covered by exactly its two triangles, split along the diagonal of the
// row pair's parity, all wound the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "grubs/Landscape3D/Landscape3D.h"

namespace landscape3d_mesh_test
{
using Tri = std::array<uint16_t, 3>;

Tri Sorted(uint16_t a, uint16_t b, uint16_t c)
{
    Tri t = {a, b, c};
    std::sort(t.begin(), t.end());
    return t;
}

TEST(Landscape3DMesh, TheLevel0StripCoversEveryCellOnceWithOneWinding)
{
    const std::vector<uint16_t>& strip = Landscape3D::GetLevel0Strip();
    ASSERT_EQ(strip.size(), 8509u);
    EXPECT_EQ(std::vector<uint16_t>(strip.begin(), strip.begin() + 6), (std::vector<uint16_t>{65, 0, 66, 1, 67, 2}));

    std::set<Tri> expected;
    for (int k = 0; k < 64; ++k)
        for (int l = 0; l < 64; ++l)
        {
            const auto v = [](int row, int col) { return static_cast<uint16_t>(row * 65 + col); };
            if (k % 2 == 0) // diagonal (k, l) - (k + 1, l + 1)
            {
                expected.insert(Sorted(v(k, l), v(k + 1, l), v(k + 1, l + 1)));
                expected.insert(Sorted(v(k, l), v(k, l + 1), v(k + 1, l + 1)));
            }
            else // diagonal (k, l + 1) - (k + 1, l)
            {
                expected.insert(Sorted(v(k, l), v(k, l + 1), v(k + 1, l)));
                expected.insert(Sorted(v(k + 1, l), v(k, l + 1), v(k + 1, l + 1)));
            }
        }
    ASSERT_EQ(expected.size(), 8192u);

    std::set<Tri> found;
    uint32_t nTriangles = 0, nWrongWinding = 0;
    for (size_t j = 0; j + 2 < strip.size(); ++j)
    {
        uint16_t a = strip[j], b = strip[j + 1], c = strip[j + 2];
        ASSERT_LT(std::max({a, b, c}), 65u * 65u);
        if (a == b || b == c || a == c)
            continue;
        if (j % 2)
            std::swap(a, b);
        ++nTriangles;
        // Counter-clockwise in the section's plane (x = column, y = row up).
        const int ax = a % 65, ay = a / 65, bx = b % 65, by = b / 65, cx = c % 65, cy = c / 65;
        nWrongWinding += (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) <= 0;
        found.insert(Sorted(a, b, c));
    }
    EXPECT_EQ(nTriangles, 8192u);
    EXPECT_EQ(nWrongWinding, 0u);
    EXPECT_EQ(found, expected);
}
} // namespace landscape3d_mesh_test
