// The shared level-0 index strip: its length and start, and every cell
// covered by exactly its two triangles, split along the diagonal of the
// row pair's parity, all wound the same way. The section meshes: border
// duplicates kept equal by every writer, the samples and the edge nudge,
// the smoothing, the water rule of the draw lists and the level of detail.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <vector>

#include "Landscape3DTestSupport.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "support/AssertCatcher.h"
#include "xs/XS_PsGeometry.h"

namespace landscape3d_mesh_test
{
constexpr int32_t W = Landscape3D::kMapWidth;
constexpr int32_t H = Landscape3D::kMapHeight;

// Every vertex held by two or more sections has the same four values in
// each of them; the count of differing copies.
int32_t CountUnequalDuplicates(const Landscape3D& rLand)
{
    int32_t nBad = 0;
    for (int32_t sy = 0; sy < Landscape3D::kSectionsY; ++sy)
        for (int32_t sx = 0; sx < Landscape3D::kSectionsX; ++sx)
            for (int32_t k = 0; k <= 64; ++k)
                for (int32_t l = 0; l <= 64; ++l)
                {
                    // The owner of the world vertex this one stands for.
                    const int32_t x = 64 * sx + l, y = 64 * sy + k;
                    if (x >= 768 || y >= 384)
                        continue;
                    const int16_t* a = rLand.GetSectionVertex(sx, sy, l, k);
                    const int16_t* b = rLand.GetSectionVertex(x / 64, y / 64, x % 64, y % 64);
                    nBad += !std::equal(a, a + 4, b);
                }
    return nBad;
}

std::vector<uint16_t> Bumpy(uint32_t uSeed)
{
    std::vector<uint16_t> map(static_cast<size_t>(W) * H);
    uint32_t s = uSeed;
    for (uint16_t& v : map)
    {
        s = s * 1664525u + 1013904223u;
        v = static_cast<uint16_t>(20000 + (s >> 20) % 12000);
    }
    return map;
}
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
TEST(Landscape3DMesh, EveryWriterKeepsTheBorderDuplicatesEqual)
{
    auto land = MakeBuiltLandscape();
    std::vector<uint16_t> front = Bumpy(7), back = Bumpy(8);
    land->SetHeightMaps(front.data(), back.data(), W, H);
    EXPECT_EQ(CountUnequalDuplicates(*land), 0);

    // The samples: an odd row at the whole unit, an even one half a unit to
    // the right one pixel further; the depth of the front and back values.
    Landscape3D::Vertex v;
    land->BuildMesh(1, false);
    land->BuildMesh(0, false);
    land->GetVertex(&v, 70, 65);
    EXPECT_EQ(v.x, 70.0f);
    EXPECT_EQ(static_cast<int32_t>(v.zf * 32.0f), static_cast<int32_t>(front[132 * W + 140] * 150.0f / 32766.0f * 32.0f));
    EXPECT_EQ(static_cast<int32_t>(v.zb * 32.0f), static_cast<int32_t>(back[132 * W + 140] * 150.0f / 32766.0f * 32.0f));
    land->GetVertex(&v, 70, 64);
    EXPECT_EQ(v.x, 70.5f);
    EXPECT_EQ(static_cast<int32_t>(v.zf * 32.0f), static_cast<int32_t>(front[130 * W + 141] * 150.0f / 32766.0f * 32.0f));
    land->GetVertex(&v, 800, 10);
    EXPECT_EQ(v.x, 800.0f);
    EXPECT_EQ(v.zf, 0.0f);

    // A refreshed section writes its heights into its neighbours' copies.
    std::fill(land->GetFrontMap(), land->GetFrontMap() + static_cast<size_t>(W) * H, 31000);
    land->MarkSectionDirty(2, 3);
    land->Update();
    EXPECT_EQ(CountUnequalDuplicates(*land), 0);
    land->GetVertex(&v, 3 * 64, 2 * 64);
    EXPECT_EQ(static_cast<int32_t>(v.zf * 32.0f), static_cast<int32_t>(31000 * 150.0f / 32766.0f * 32.0f));

    // SetVertex on a corner shared by four sections.
    land->SetVertex(128, 64, Landscape3D::Vertex{1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_EQ(CountUnequalDuplicates(*land), 0);
    EXPECT_EQ(land->GetSectionVertex(1, 0, 64, 64)[2], 96);
    land->SetVertex(-1, 5, Landscape3D::Vertex{1.0f, 2.0f, 3.0f, 4.0f});
    land->SetVertex(5, 384, Landscape3D::Vertex{1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_EQ(CountUnequalDuplicates(*land), 0);

    // The modified flag asks the renderer to take the vertices again.
    XPsVertexDataSet* pSet = land->GetSectionVertexData(3, 2);
    ASSERT_NE(pSet, nullptr);
    pSet->ClearChanged();
    land->MarkSectionDirty(2, 3);
    land->Update();
    EXPECT_TRUE(pSet->IsChanged());
}

TEST(Landscape3DMesh, TheUpperEdgeOfTheLandIsNudgedHalfAUnit)
{
    auto land = MakeBuiltLandscape();
    // Land up to map row 200 (exclusive): the vertex sampling row 198 is on
    // the upper edge only if row 199 is land and 200 not.
    std::vector<uint16_t> front(static_cast<size_t>(W) * H, 0), back(static_cast<size_t>(W) * H, 10000);
    for (int32_t r = 0; r < 200; ++r)
        std::fill(front.begin() + static_cast<size_t>(r) * W, front.begin() + static_cast<size_t>(r + 1) * W, 32766);
    land->SetHeightMaps(front.data(), back.data(), W, H);
    Landscape3D::Vertex v;
    // World row y samples map row 2y + 2: y = 98 samples row 198 (land
    // above it at 199), y = 99 samples row 200 (no land).
    land->GetVertex(&v, 10, 99);
    EXPECT_EQ(v.y, 99.0f);
    land->GetVertex(&v, 10, 98);
    EXPECT_EQ(v.y, 98.0f);
    for (int32_t c = 0; c < W; ++c)
        front[199 * static_cast<size_t>(W) + c] = 0;
    land->SetHeightMaps(front.data(), back.data(), W, H);
    land->GetVertex(&v, 10, 98);
    EXPECT_EQ(v.y, 98.5f);
}

TEST(Landscape3DMesh, SmoothingMovesTheNeighbourOfASpikeAndLeavesFlatLand)
{
    auto land = MakeBuiltLandscape();
    std::vector<uint16_t> front(static_cast<size_t>(W) * H, 20000), back(static_cast<size_t>(W) * H, 10000);
    land->SetHeightMaps(front.data(), back.data(), W, H);
    std::vector<int16_t> before;
    for (int32_t i = 0; i < Landscape3D::kSectionCount; ++i)
        for (int32_t k = 0; k <= 64; ++k)
            for (int32_t l = 0; l <= 64; ++l)
            {
                const int16_t* p = land->GetSectionVertex(i % 12, i / 12, l, k);
                before.insert(before.end(), p, p + 4);
            }
    land->SmoothMesh(false);
    size_t n = 0;
    int32_t nChanged = 0;
    for (int32_t i = 0; i < Landscape3D::kSectionCount; ++i)
        for (int32_t k = 0; k <= 64; ++k)
            for (int32_t l = 0; l <= 64; ++l, n += 4)
                nChanged += !std::equal(before.begin() + static_cast<ptrdiff_t>(n),
                                        before.begin() + static_cast<ptrdiff_t>(n + 4),
                                        land->GetSectionVertex(i % 12, i / 12, l, k));
    EXPECT_EQ(nChanged, 0);

    // A spike of 10 units at (100, 101): the first vertex in scan order
    // that has it in its ring is (99, 100), where it is the single outlier
    // R3; that vertex moves to the mean of R2 (99, 101) and R4 (100, 100).
    Landscape3D::Vertex flat, spike, moved;
    land->GetVertex(&flat, 100, 101);
    spike = flat;
    spike.zf += 10.0f;
    land->SetVertex(100, 101, spike);
    Landscape3D::Vertex r2, r4;
    land->GetVertex(&r2, 99, 101);
    land->GetVertex(&r4, 100, 100);
    land->SmoothMesh(false);
    land->GetVertex(&moved, 99, 100);
    EXPECT_FLOAT_EQ(moved.x, (r2.x + r4.x) * 0.5f);
    EXPECT_FLOAT_EQ(moved.y, (r2.y + r4.y) * 0.5f);
    EXPECT_FLOAT_EQ(moved.zf, flat.zf);
    // The spike itself (all six neighbours below it) stays.
    Landscape3D::Vertex after;
    land->GetVertex(&after, 100, 101);
    EXPECT_EQ(after.zf, spike.zf);
    // A rise of 4 units or less is no outlier.
    land->SetHeightMaps(front.data(), back.data(), W, H);
    spike = flat;
    spike.zf += 4.0f;
    land->SetVertex(100, 101, spike);
    land->GetVertex(&r2, 99, 100);
    land->SmoothMesh(false);
    land->GetVertex(&moved, 99, 100);
    EXPECT_EQ(moved.x, r2.x);
    EXPECT_EQ(CountUnequalDuplicates(*land), 0);
}

TEST(Landscape3DMesh, SectionsUnderTheWaterAreNotDrawnAndTheLevelStaysZero)
{
    auto land = MakeBuiltLandscape();
    ASSERT_NE(land->GetMainShape(), nullptr);
    FillWithLand(*land);
    land->SetVisible(true);
    struct Case
    {
        float fWater;
        uint32_t nDrawn;
    };
    // Row sy is hidden once the water reaches 64 sy + 96 (its top 32 below).
    for (const Case& c : {Case{0.0f, 72u}, Case{95.9f, 72u}, Case{96.0f, 60u}, Case{160.0f, 48u}, Case{416.0f, 0u}})
    {
        SCOPED_TRACE(c.fWater);
        land->Update(nullptr, nullptr, c.fWater);
        EXPECT_EQ(land->GetMainShape()->m_Batches.GetCount(), c.nDrawn);
        EXPECT_EQ(land->GetShadowShape()->m_Batches.GetCount(), c.nDrawn);
    }
    // A section all of air draws nothing, in either pass; one vertex of
    // land in it draws it again.
    std::vector<uint16_t> front(static_cast<size_t>(W) * H, 20000), back(front.size(), 10000);
    // Section (2, 0) samples map rows 2 to 130 and columns 256 to 385.
    for (int32_t r = 0; r < 132; ++r)
        for (int32_t c = 254; c < 388; ++c)
            front[static_cast<size_t>(r) * W + c] = 0;
    land->SetHeightMaps(front.data(), back.data(), W, H);
    land->BuildMesh(0, false);
    land->Update(nullptr, nullptr, 0.0f);
    EXPECT_EQ(land->GetMainShape()->m_Batches.GetCount(), 71u);
    EXPECT_EQ(land->GetShadowShape()->m_Batches.GetCount(), 71u);
    Landscape3D::Vertex v;
    land->GetVertex(&v, 140, 30);
    v.zf = 10.0f;
    land->SetVertex(140, 30, v);
    land->Update(nullptr, nullptr, 0.0f);
    EXPECT_EQ(land->GetMainShape()->m_Batches.GetCount(), 72u);

    // Invisible: nothing drawn.
    land->SetVisible(false);
    land->Update(nullptr, nullptr, 0.0f);
    EXPECT_EQ(land->GetMainShape()->m_Batches.GetCount(), 0u);

    AssertCatcher catcher;
    for (float d : {-1.0f, 10.0f, 5000.0f})
    {
        land->SetLodDistances(d, d, d);
        land->SelectLod(d < 0 ? 0.0f : d);
        EXPECT_EQ(land->GetCurrentLod(), 0);
    }
    // Distances not set are reported once per landscape, not every frame.
    EXPECT_EQ(catcher.Count(), 3u);
}
} // namespace landscape3d_mesh_test
