// The shared level-0 index strip: its length and start, and every cell
// covered by exactly its two triangles, split along the diagonal of the
// row pair's parity, all wound the same way. The section meshes: border
// duplicates kept equal by every writer, the samples and the edge nudge,
// the smoothing, the water rule of the draw lists and the level of detail.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Landscape3DTestSupport.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "support/AssertCatcher.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"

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
    std::vector<uint16_t> front(static_cast<size_t>(W) * H, kDrawnLand), back(front.size(), 10000);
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
    v.zf = 130.0f;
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

// The land behind the back layer (the generator's crust about the land)
// is drawn only where the information image is scorched, so its triangles
// are left out of the drawn lists, in both passes, until carved samples
// (a crater's bowl) scorch the image under them; land in front of the back
// layer is listed scorched or not. The crater's samples, those of the nine
// by nine units about world unit (352, 160), lie in section (5, 2), and
// their scorch (three units about them) does too.
TEST(Landscape3DMesh, TheCrustBehindTheBackLayerIsListedOnlyWhereScorched)
{
    const auto carve = [](uint16_t* pFront) {
        for (int32_t y = 156; y <= 164; ++y)
            for (int32_t x = 348; x <= 356; ++x)
                pFront[static_cast<size_t>(2 * y) * W + 2 * x] |= 0x8000;
    };
    struct Case
    {
        const char* pszWhat;
        uint16_t uFront;
        bool bCarved;
        uint32_t nSections;
    };
    for (const Case& c : {Case{"crust", 20000, false, 0u}, Case{"crust with a crater", 20000, true, 1u},
                          Case{"land", kDrawnLand, false, 72u}, Case{"land with a crater", kDrawnLand, true, 72u}})
    {
        SCOPED_TRACE(c.pszWhat);
        auto land = MakeBuiltLandscape();
        ASSERT_NE(land->GetMainShape(), nullptr);
        std::vector<uint16_t> front(static_cast<size_t>(W) * H, c.uFront), back(front.size(), 10000);
        if (c.bCarved)
            carve(front.data());
        land->SetHeightMaps(front.data(), back.data(), W, H);
        land->BuildMesh(0, false);
        land->RebuildRegion(0, 0, 768, 384, nullptr);
        land->SetVisible(true);
        land->Update();
        EXPECT_EQ(land->GetMainShape()->m_Batches.GetCount(), c.nSections);
        EXPECT_EQ(land->GetShadowShape()->m_Batches.GetCount(), c.nSections);
        if (c.nSections == 1u)
        {
            EXPECT_TRUE(land->IsSectionMainVisible(5, 2));
            EXPECT_GE(land->GetInfoTexel(352, 160)[3], Landscape3D::kDrawnScorch);
        }
    }

    // A crater made after the lists were: the region rebuilt lists the
    // crust under its scorch again.
    auto land = MakeBuiltLandscape();
    std::vector<uint16_t> front(static_cast<size_t>(W) * H, 20000), back(front.size(), 10000);
    land->SetHeightMaps(front.data(), back.data(), W, H);
    land->BuildMesh(0, false);
    land->RebuildRegion(0, 0, 768, 384, nullptr);
    land->SetVisible(true);
    land->Update();
    EXPECT_EQ(land->GetMainShape()->m_Batches.GetCount(), 0u);
    carve(land->GetFrontMap());
    land->RebuildRegion(345, 153, 360, 168, nullptr);
    land->Update();
    EXPECT_EQ(land->GetMainShape()->m_Batches.GetCount(), 1u);
    EXPECT_TRUE(land->IsSectionMainVisible(5, 2));
}

// Every cell of a strip over a side x side grid covered by its two
// triangles, all wound the same way; the triangle count.
uint32_t CountStripTriangles(const std::vector<uint16_t>& strip, int32_t nSide, uint32_t* pWrongWinding,
                             std::set<Tri>* pFound)
{
    uint32_t nTriangles = 0;
    for (size_t j = 0; j + 2 < strip.size(); ++j)
    {
        uint16_t a = strip[j], b = strip[j + 1], c = strip[j + 2];
        if (a == b || b == c || a == c)
            continue;
        if (j % 2)
            std::swap(a, b);
        ++nTriangles;
        const int ax = a % nSide, ay = a / nSide, bx = b % nSide, by = b / nSide, cx = c % nSide, cy = c / nSide;
        *pWrongWinding += (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) <= 0;
        pFound->insert(Sorted(a, b, c));
    }
    return nTriangles;
}

TEST(Landscape3DMesh, TheLevel1StripCoversEveryCoarseCellOnceWithOneWinding)
{
    const std::vector<uint16_t>& strip = Landscape3D::GetLevel1Strip();
    ASSERT_EQ(strip.size(), 2205u);
    EXPECT_LT(*std::max_element(strip.begin(), strip.end()), 33u * 33u);
    uint32_t nWrong = 0;
    std::set<Tri> found;
    EXPECT_EQ(CountStripTriangles(strip, 33, &nWrong, &found), 2048u);
    EXPECT_EQ(nWrong, 0u);
    // Two distinct triangles in every cell, each within its cell.
    std::set<std::pair<int, int>> cells;
    for (const Tri& t : found)
    {
        const int k0 = std::min({t[0] / 33, t[1] / 33, t[2] / 33}), l0 = std::min({t[0] % 33, t[1] % 33, t[2] % 33});
        const int k1 = std::max({t[0] / 33, t[1] / 33, t[2] / 33}), l1 = std::max({t[0] % 33, t[1] % 33, t[2] % 33});
        EXPECT_EQ(k1 - k0, 1);
        EXPECT_EQ(l1 - l0, 1);
        cells.insert({k0, l0});
    }
    EXPECT_EQ(found.size(), 2048u);
    EXPECT_EQ(cells.size(), 1024u);
}

// What a mesh draws, seen straight on: samples every quarter unit over a
// window of the world, each marked when it lies in a triangle whose front
// depth, interpolated, reaches the half unit every pass draws from.
class Coverage
{
public:
    static constexpr float kStep = 0.25f;
    Coverage(float x0, float y0, float x1, float y1)
        : m_x0(x0), m_y0(y0), m_nx(static_cast<int32_t>((x1 - x0) / kStep)),
          m_ny(static_cast<int32_t>((y1 - y0) / kStep)), m_Drawn(static_cast<size_t>(m_nx) * m_ny, 0)
    {
    }
    // The triangles of one section's strip; vertex(i) gives its x, y, depth
    // in world units.
    template <class Fn>
    void AddStrip(const std::vector<uint16_t>& strip, Fn vertex)
    {
        for (size_t j = 0; j + 2 < strip.size(); ++j)
            if (strip[j] != strip[j + 1] && strip[j + 1] != strip[j + 2] && strip[j] != strip[j + 2])
                AddTriangle(vertex(strip[j]), vertex(strip[j + 1]), vertex(strip[j + 2]));
    }
    bool Drawn(int32_t i, int32_t j) const
    {
        return i >= 0 && j >= 0 && i < m_nx && j < m_ny && m_Drawn[static_cast<size_t>(j) * m_nx + i];
    }
    int32_t Width() const { return m_nx; }
    int32_t Height() const { return m_ny; }
    uint32_t Count() const { return static_cast<uint32_t>(std::count(m_Drawn.begin(), m_Drawn.end(), 1)); }

private:
    void AddTriangle(const std::array<float, 3>& a, const std::array<float, 3>& b, const std::array<float, 3>& c)
    {
        const float fArea = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        if (fArea == 0.0f || std::max({a[2], b[2], c[2]}) < 0.5f)
            return;
        const auto index = [&](float v, float o) { return static_cast<int32_t>(std::floor((v - o) / kStep)); };
        const int32_t i0 = std::max(index(std::min({a[0], b[0], c[0]}), m_x0), 0);
        const int32_t i1 = std::min(index(std::max({a[0], b[0], c[0]}), m_x0), m_nx - 1);
        const int32_t j0 = std::max(index(std::min({a[1], b[1], c[1]}), m_y0), 0);
        const int32_t j1 = std::min(index(std::max({a[1], b[1], c[1]}), m_y0), m_ny - 1);
        for (int32_t j = j0; j <= j1; ++j)
            for (int32_t i = i0; i <= i1; ++i)
            {
                const float x = m_x0 + (static_cast<float>(i) + 0.5f) * kStep;
                const float y = m_y0 + (static_cast<float>(j) + 0.5f) * kStep;
                const float wa = ((b[0] - x) * (c[1] - y) - (b[1] - y) * (c[0] - x)) / fArea;
                const float wb = ((c[0] - x) * (a[1] - y) - (c[1] - y) * (a[0] - x)) / fArea;
                const float wc = 1.0f - wa - wb;
                if (wa >= 0.0f && wb >= 0.0f && wc >= 0.0f && wa * a[2] + wb * b[2] + wc * c[2] >= 0.5f)
                    m_Drawn[static_cast<size_t>(j) * m_nx + i] = 1;
            }
    }
    float m_x0, m_y0;
    int32_t m_nx, m_ny;
    std::vector<uint8_t> m_Drawn;
};

std::array<float, 3> WorldOf(const int16_t* p)
{
    return {p[0] / 32.0f, p[1] / 32.0f, p[2] / 32.0f};
}

// Both meshes of the sections 1 to 4 across and 0 to 3 up, seen over the
// window 120 to 300 across and 60 to 200 up.
void DrawBothMeshes(const Landscape3D& rLand, Coverage* pFull, Coverage* pCoarse)
{
    for (int32_t sy = 0; sy <= 3; ++sy)
        for (int32_t sx = 1; sx <= 4; ++sx)
        {
            pFull->AddStrip(Landscape3D::GetLevel0Strip(),
                            [&](uint16_t i) { return WorldOf(rLand.GetSectionVertex(sx, sy, i % 65, i / 65)); });
            pCoarse->AddStrip(Landscape3D::GetLevel1Strip(),
                              [&](uint16_t i) { return WorldOf(rLand.GetCoarseVertex(sx, sy, i % 33, i / 33)); });
        }
}

// How far (in samples, up to nLimit) the nearest sample drawn in rTo lies
// from a sample drawn in rFrom and not in rTo, over all of them: 0 when
// rTo draws all rFrom draws; nLimit + 1 when one lies farther.
int32_t FarthestUncovered(const Coverage& rFrom, const Coverage& rTo, int32_t nLimit)
{
    int32_t nFarthest = 0;
    for (int32_t j = 0; j < rFrom.Height(); ++j)
        for (int32_t i = 0; i < rFrom.Width(); ++i)
        {
            if (!rFrom.Drawn(i, j) || rTo.Drawn(i, j))
                continue;
            int32_t nBest = nLimit + 1;
            for (int32_t dj = -nLimit; dj <= nLimit; ++dj)
                for (int32_t di = -nLimit; di <= nLimit; ++di)
                    if (rTo.Drawn(i + di, j + dj))
                        nBest = std::min(nBest, static_cast<int32_t>(std::ceil(std::sqrt(di * di + dj * dj))));
            nFarthest = std::max(nFarthest, nBest);
        }
    return nFarthest;
}

TEST(Landscape3DMesh, TheCoarseMeshCoversTheFullMeshsLandAndReachesLittleBeyondIt)
{
    auto land = std::make_unique<Landscape3D>();
    land->SetCoarseMeshes(true);
    land->SetWorldPerPixel(0.5f);
    land->Build(768.0f, 384.0f, 150.0f, false);
    ASSERT_TRUE(land->DrawsCoarseMeshes());
    // Map pixel (c, r) is world (c / 2, r / 2): a wavy hill with a crater in
    // it, a ledge and a post one unit thick, and a blob of one unit, all
    // within the window and across section borders (x 192 and 256, y 128).
    std::vector<uint16_t> front(static_cast<size_t>(W) * H, 0), back(front.size(), 10000);
    const auto set = [&](int32_t c, int32_t r) { front[static_cast<size_t>(r) * W + c] = 20000; };
    for (int32_t c = 280; c < 560; ++c)
        for (int32_t r = 160; r < 290 + static_cast<int32_t>(30.0 * std::sin(c / 17.0)); ++r)
            if ((c - 440) * (c - 440) + (r - 210) * (r - 210) > 400)
                set(c, r);
    for (int32_t c = 320; c < 520; ++c)
        set(c, 350), set(c, 351);
    for (int32_t r = 280; r < 380; ++r)
        set(384, r), set(385, r);
    set(300, 390), set(301, 390), set(300, 391), set(301, 391);
    land->SetHeightMaps(front.data(), back.data(), W, H);
    land->BuildMesh(0, false);
    land->Update();

    Coverage full(120.0f, 60.0f, 300.0f, 200.0f), coarse(120.0f, 60.0f, 300.0f, 200.0f);
    DrawBothMeshes(*land, &full, &coarse);
    ASSERT_GT(full.Count(), 10000u);
    // No land the full mesh draws is missing: the thin ledge, the post and
    // the blob included.
    EXPECT_EQ(FarthestUncovered(full, coarse, 4), 0);
    // And the coarse mesh draws no sample more than 3.5 units (14 samples)
    // from one the full mesh draws: a coarse vertex takes land from a full
    // one up to 1.8 units away, and its triangles reach a cell's diagonal
    // (2.8 units) beyond it, where the full land reaches about one unit.
    const int32_t nBeyond = FarthestUncovered(coarse, full, 16);
    EXPECT_LE(nBeyond, 14);
    EXPECT_GT(nBeyond, 0);
    EXPECT_LT(coarse.Count(), full.Count() * 13 / 10);

    // A crater across the border of four sections (world 256, 128), made
    // after the coarse meshes were: each frame's update remakes the coarse
    // vertices of every section it reaches, the neighbours that read it
    // included.
    for (int32_t r = 236; r < 276; ++r)
        for (int32_t c = 492; c < 532; ++c)
            front[static_cast<size_t>(r) * W + c] = 0;
    std::copy(front.begin(), front.end(), land->GetFrontMap());
    for (int32_t sy : {1, 2})
        for (int32_t sx : {3, 4})
            land->MarkSectionDirty(sy, sx);
    for (int32_t i = 0; i < 40 && !land->GetHeightDirty().empty(); ++i)
        land->Update();
    Coverage full2(120.0f, 60.0f, 300.0f, 200.0f), coarse2(120.0f, 60.0f, 300.0f, 200.0f);
    DrawBothMeshes(*land, &full2, &coarse2);
    EXPECT_LT(full2.Count(), full.Count());
    EXPECT_EQ(FarthestUncovered(full2, coarse2, 4), 0);
    EXPECT_LE(FarthestUncovered(coarse2, full2, 16), 14);
    // The crater's middle was land and is air in both.
    const int32_t i = static_cast<int32_t>((256.0f - 120.0f) * 4), j = static_cast<int32_t>((128.0f - 60.0f) * 4);
    EXPECT_TRUE(full.Drawn(i, j));
    EXPECT_FALSE(full2.Drawn(i, j));
    EXPECT_FALSE(coarse2.Drawn(i, j));
}

TEST(Landscape3DMesh, BothPassesDrawTheCoarseMeshesAtLevelOneWhenAsked)
{
    for (bool bCoarse : {false, true})
    {
        SCOPED_TRACE(bCoarse);
        auto land = std::make_unique<Landscape3D>();
        land->SetCoarseMeshes(bCoarse);
        land->SetWorldPerPixel(0.5f);
        land->Build(768.0f, 384.0f, 150.0f, false);
        FillWithLand(*land);
        land->SetVisible(true);
        land->Update(nullptr, nullptr, 0.0f);
        land->SetLodDistances(100.0f, 200.0f, 300.0f);
        land->SelectLod(150.0f);
        EXPECT_EQ(land->GetCurrentLod(), bCoarse ? 1 : 0);
        EXPECT_EQ(land->GetSectionCoarseGeoSet(0, 0) != nullptr, bCoarse);
        for (XPsMultiShape* pShape : {land->GetMainShape(), land->GetShadowShape()})
        {
            ASSERT_NE(pShape, nullptr);
            ASSERT_EQ(pShape->m_Batches.GetCount(), 72u);
            const auto* pBatch = static_cast<const XPsGeoBatch*>(pShape->m_Batches.Elements<IXSerializable*>()[0]);
            ASSERT_NE(pBatch, nullptr);
            const auto* pSet = static_cast<const XPsGeoSet*>(pBatch->m_pGeometry.Get());
            ASSERT_NE(pSet, nullptr);
            // All land: every triangle of the strip draws, as a list; the
            // coarse mesh's land stands far enough in front of the back
            // layer that each of its 256 blocks is two triangles.
            EXPECT_EQ(pSet->m_eType, kPsGeoType_IndexedTriangles);
            EXPECT_EQ(pSet->m_uPrimitiveCount, bCoarse ? 512u : 8192u);
            EXPECT_EQ(pSet, bCoarse ? land->GetSectionCoarseGeoSet(0, 0) : land->GetSectionGeoSet(0, 0));
        }
        // The coarse vertices are the full ones of even rows and columns.
        if (bCoarse)
        {
            EXPECT_TRUE(std::equal(land->GetCoarseVertex(2, 1, 5, 7), land->GetCoarseVertex(2, 1, 5, 7) + 4,
                                   land->GetSectionVertex(2, 1, 10, 14)));
        }
    }
}

TEST(Landscape3DMesh, ABlockMergesOnlyWhenAllItsVerticesStandClearOfTheLipOnTheGrid)
{
    // A block's nine coarse vertices on the regular grid (row y a multiple
    // of 64, columns 64 apart), each front depth given in units.
    struct Case
    {
        const char* pszWhat;
        float fDepth;         // every vertex's
        int32_t nOdd;         // the vertex (of 9) that differs, or -1
        float fOddDepth;      // its depth
        int16_t nOddNudge;    // added to its y
        bool bMerges;
    };
    auto land = MakeBuiltLandscape();
    const float fMerge = land->MergeDepth();
    const float fLip = fMerge / 32.0f; // about back layer + 17
    ASSERT_GT(fLip, 130.0f);
    ASSERT_LT(fLip, 140.0f);
    for (const Case& c : {Case{"well in front", 150.0f, -1, 0.0f, 0, true},
                          Case{"just clear of the lip", fLip + 0.05f, -1, 0.0f, 0, true},
                          Case{"one corner in the lip", 150.0f, 0, fLip - 0.1f, 0, false},
                          Case{"the middle in the lip", 150.0f, 4, fLip - 0.1f, 0, false},
                          Case{"one vertex behind the back layer", 150.0f, 8, 100.0f, 0, false},
                          Case{"one vertex in the air", 150.0f, 5, 0.0f, 0, false},
                          Case{"a vertex nudged up at the land's edge", 150.0f, 7, 150.0f, 16, false},
                          Case{"the first corner nudged up", 150.0f, 0, 150.0f, 16, false}})
    {
        SCOPED_TRACE(c.pszWhat);
        std::vector<int16_t> mesh(4 * Landscape3D::kCoarseVertices, 0);
        const int32_t bx = 3, by = 5;
        for (int32_t K = 2 * by; K <= 2 * by + 2; ++K)
            for (int32_t L = 2 * bx; L <= 2 * bx + 2; ++L)
            {
                const int32_t n = 3 * (K - 2 * by) + (L - 2 * bx);
                int16_t* p = &mesh[4 * static_cast<size_t>(K * Landscape3D::kCoarseSide + L)];
                p[0] = static_cast<int16_t>(64 * L + 16);
                p[1] = static_cast<int16_t>(64 * K + (n == c.nOdd ? c.nOddNudge : 0));
                p[2] = static_cast<int16_t>((n == c.nOdd ? c.fOddDepth : c.fDepth) * 32.0f);
            }
        EXPECT_EQ(Landscape3D::BlockMerges(mesh.data(), bx, by, fMerge), c.bMerges);
    }
}

namespace
{
using Point = std::pair<int32_t, int32_t>; // fixed-point world x, y
using WorldTri = std::array<Point, 3>;

int64_t Orient(const Point& a, const Point& b, const Point& p)
{
    return static_cast<int64_t>(b.first - a.first) * (p.second - a.second) -
           static_cast<int64_t>(b.second - a.second) * (p.first - a.first);
}

WorldTri TriangleAt(const int16_t* pVertices, const uint16_t* pIndices)
{
    WorldTri t;
    for (int32_t i = 0; i < 3; ++i)
        t[i] = {pVertices[4 * pIndices[i]], pVertices[4 * pIndices[i] + 1]};
    return t;
}

// The triangles a section's coarse geometry draws (its list and that of
// its plain blocks, with bPlain the plain ones only), and those the coarse
// strip would draw without any block merged.
std::vector<WorldTri> ListedTriangles(const Landscape3D& rLand, int32_t sx, int32_t sy, bool bPlain = false)
{
    std::vector<WorldTri> tris;
    for (const XPsGeoSet* pSet : {bPlain ? nullptr : rLand.GetSectionCoarseGeoSet(sx, sy), rLand.GetSectionPlainGeoSet(sx, sy)})
    {
        const auto* pIndexSet = pSet ? QorDynamicCast<XIndexSet>(pSet->m_pIndexSet.Get()) : nullptr;
        if (!pIndexSet)
            continue;
        const uint16_t* pIndices = pIndexSet->m_Index.Elements<uint16_t>();
        for (uint32_t i = 0; i < pSet->m_uPrimitiveCount; ++i)
            tris.push_back(TriangleAt(rLand.GetCoarseVertex(sx, sy, 0, 0), pIndices + 3 * i));
    }
    return tris;
}

std::vector<WorldTri> UnmergedTriangles(const Landscape3D& rLand, int32_t sx, int32_t sy)
{
    std::vector<uint16_t> list;
    Landscape3D::ListDrawnTriangles(Landscape3D::GetLevel1Strip(), rLand.GetCoarseVertex(sx, sy, 0, 0), &list,
                                    rLand.GetInformationImage(), rLand.BehindDepth());
    std::vector<WorldTri> tris;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        tris.push_back(TriangleAt(rLand.GetCoarseVertex(sx, sy, 0, 0), &list[i]));
    return tris;
}

// How many of the triangles hold each sample of the section's square, a
// quarter unit apart. No sample lies on an edge: a sample's fixed-point x
// is odd and its y twice an odd number, where the vertices' are multiples
// of 16 and the edges run along the grid, across a cell's diagonal or
// (nudged) a 16th off it. A triangle wound the wrong way holds none.
std::vector<uint8_t> Cover(const std::vector<WorldTri>& tris, int32_t sx, int32_t sy, uint32_t* pWrongWinding)
{
    constexpr int32_t kN = 66 * 4;
    std::vector<uint8_t> cover(static_cast<size_t>(kN) * kN, 0);
    const int32_t x0 = 2048 * sx, y0 = 2048 * sy;
    for (const WorldTri& t : tris)
    {
        *pWrongWinding += Orient(t[0], t[1], t[2]) <= 0;
        const auto index = [](int32_t v, int32_t o) { return (v - o) / 8; };
        const int32_t i0 = std::max(index(std::min({t[0].first, t[1].first, t[2].first}), x0) - 1, 0);
        const int32_t i1 = std::min(index(std::max({t[0].first, t[1].first, t[2].first}), x0) + 1, kN - 1);
        const int32_t j0 = std::max(index(std::min({t[0].second, t[1].second, t[2].second}), y0) - 1, 0);
        const int32_t j1 = std::min(index(std::max({t[0].second, t[1].second, t[2].second}), y0) + 1, kN - 1);
        for (int32_t j = j0; j <= j1; ++j)
            for (int32_t i = i0; i <= i1; ++i)
            {
                const Point p = {x0 + 8 * i + 3, y0 + 8 * j + 6};
                if (Orient(t[0], t[1], p) > 0 && Orient(t[1], t[2], p) > 0 && Orient(t[2], t[0], p) > 0)
                    ++cover[static_cast<size_t>(j) * kN + i];
            }
    }
    return cover;
}

// The directed edges of the triangles with no edge running back along
// them: the outline of what they draw, and any crack between them.
std::set<std::pair<Point, Point>> OpenEdges(const std::vector<WorldTri>& tris)
{
    std::set<std::pair<Point, Point>> edges;
    for (const WorldTri& t : tris)
        for (int32_t i = 0; i < 3; ++i)
        {
            const std::pair<Point, Point> e = {t[i], t[(i + 1) % 3]};
            if (!edges.erase({e.second, e.first}))
                edges.insert(e);
        }
    return edges;
}

struct MergedCheck
{
    uint32_t nSamplesDiffering = 0, nWrongWinding = 0, nCracks = 0;
    size_t nListed = 0, nUnmerged = 0;
};

// Every section's list against the strip's own triangles: the same
// samples drawn, each once; and over the whole world every open edge of
// the lists is one of the strip's or lies on the world's border.
MergedCheck CheckMergedLists(const Landscape3D& rLand)
{
    MergedCheck check;
    std::vector<WorldTri> all, allUnmerged;
    for (int32_t sy = 0; sy < Landscape3D::kSectionsY; ++sy)
        for (int32_t sx = 0; sx < Landscape3D::kSectionsX; ++sx)
        {
            const std::vector<WorldTri> listed = ListedTriangles(rLand, sx, sy);
            const std::vector<WorldTri> unmerged = UnmergedTriangles(rLand, sx, sy);
            uint32_t nUnused = 0;
            const std::vector<uint8_t> a = Cover(listed, sx, sy, &check.nWrongWinding);
            const std::vector<uint8_t> b = Cover(unmerged, sx, sy, &nUnused);
            for (size_t i = 0; i < a.size(); ++i)
                check.nSamplesDiffering += a[i] != b[i] || a[i] > 1;
            check.nListed += listed.size();
            check.nUnmerged += unmerged.size();
            all.insert(all.end(), listed.begin(), listed.end());
            allUnmerged.insert(allUnmerged.end(), unmerged.begin(), unmerged.end());
        }
    const std::set<std::pair<Point, Point>> outline = OpenEdges(allUnmerged);
    constexpr int32_t kLeft = 16, kRight = 32 * 768 + 16, kTop = 32 * 384;
    for (const auto& e : OpenEdges(all))
    {
        const bool bBorder = (e.first.first == kLeft && e.second.first == kLeft) ||
                             (e.first.first == kRight && e.second.first == kRight) ||
                             (e.first.second == 0 && e.second.second == 0) ||
                             (e.first.second >= kTop && e.second.second >= kTop);
        check.nCracks += !bBorder && !outline.count(e);
    }
    return check;
}
} // namespace

TEST(Landscape3DMesh, MergedBlocksDrawTheSameLandWithFewerTrianglesAndNoCracks)
{
    auto land = std::make_unique<Landscape3D>();
    land->SetCoarseMeshes(true);
    land->SetWorldPerPixel(0.5f);
    land->Build(768.0f, 384.0f, 150.0f, false);
    ASSERT_TRUE(land->DrawsCoarseMeshes());
    // Map pixel (c, r) is world (c / 2, r / 2). Land well in front of the
    // back layer, air above world y 300 and in a cave, the generator's crust
    // in a band, and over the middle sections land whose front dips into
    // the lip here and there, so that merged blocks border blocks of cells
    // on every side and across section borders.
    std::vector<uint16_t> front(static_cast<size_t>(W) * H, kDrawnLand), back(front.size(), 10000);
    // The dips: one patch of 6 x 6 pixels in 25, picked by a hash of its
    // place.
    const auto dip = [](int32_t c, int32_t r) {
        const uint32_t h = static_cast<uint32_t>(c / 6) * 2654435761u ^ static_cast<uint32_t>(r / 6) * 40503u;
        return (h >> 7) % 25 == 0;
    };
    for (int32_t r = 0; r < H; ++r)
        for (int32_t c = 0; c < W; ++c)
        {
            uint16_t& v = front[static_cast<size_t>(r) * W + c];
            if (r >= 600 || (c - 300) * (c - 300) + (r - 200) * (r - 200) < 900)
                v = 0;
            else if (r >= 560)
                v = 20000;
            else if (c >= 320 && c < 1100 && dip(c, r))
                v = 28000;
        }
    land->SetHeightMaps(front.data(), back.data(), W, H);
    land->BuildMesh(0, false);
    land->RebuildRegion(0, 0, 768, 384, nullptr);
    land->SetVisible(true);
    land->Update();

    const MergedCheck before = CheckMergedLists(*land);
    EXPECT_EQ(before.nSamplesDiffering, 0u);
    EXPECT_EQ(before.nWrongWinding, 0u);
    EXPECT_EQ(before.nCracks, 0u);
    ASSERT_GT(before.nUnmerged, 40000u);
    EXPECT_LT(before.nListed, before.nUnmerged / 2);
    // Among the dips, merged blocks meet merged ones and blocks of cells
    // across the sections' borders (x 192 to 512 units, blocks 48 to 128).
    int32_t nBothMerged = 0, nMixed = 0;
    for (int32_t by = 0; by < 70; ++by)
        for (int32_t bx = 64; bx <= 112; bx += 16)
        {
            const bool a = land->IsBlockMerged(bx - 1, by), b = land->IsBlockMerged(bx, by);
            nBothMerged += a && b;
            nMixed += a != b;
        }
    EXPECT_GT(nBothMerged, 20);
    EXPECT_GT(nMixed, 20);

    // A crater across the corner of four sections (world 256, 128), made
    // after the lists were: its blocks are cells again, and so is what
    // borders them, in every section about it.
    for (int32_t r = 236; r < 276; ++r)
        for (int32_t c = 492; c < 532; ++c)
            land->GetFrontMap()[static_cast<size_t>(r) * W + c] = 0;
    for (int32_t sy : {1, 2})
        for (int32_t sx : {3, 4})
            land->MarkSectionDirty(sy, sx);
    for (int32_t i = 0; i < 40 && !land->GetHeightDirty().empty(); ++i)
        land->Update();
    ASSERT_TRUE(land->GetHeightDirty().empty());
    land->Update();
    EXPECT_TRUE(land->IsBlockMerged(60, 20));
    EXPECT_FALSE(land->IsBlockMerged(64, 32));
    EXPECT_FALSE(land->IsBlockMerged(63, 31));
    const MergedCheck after = CheckMergedLists(*land);
    EXPECT_EQ(after.nSamplesDiffering, 0u);
    EXPECT_EQ(after.nWrongWinding, 0u);
    EXPECT_EQ(after.nCracks, 0u);
    EXPECT_LT(after.nUnmerged, before.nUnmerged);
}

TEST(Landscape3DMesh, APlainBlockHasNoScorchOrLongNormalWhereItsPixelsRead)
{
    // Block (10, 20) covers world x 40 to 44 (image rows) and y 80 to 84
    // (columns); its pixels' reads reach rows 39 to 45 and columns 79 to
    // 93. A flat image elsewhere: every normal's bytes 128, no scorch.
    struct Case
    {
        const char* pszWhat;
        int32_t x, y;       // the texel changed (row, column)
        uint8_t uNormalX;   // its first normal byte
        uint8_t uScorch;
        bool bPlain;
    };
    std::vector<uint8_t> info(4 * static_cast<size_t>(Landscape3D::kImageRows) * Landscape3D::kImageColumns);
    for (size_t i = 0; i < info.size(); i += 4)
        info[i] = info[i + 1] = 128;
    for (const Case& c : {Case{"flat", 42, 85, 128, 0, true},
                          Case{"scorched inside", 42, 85, 128, 5, false},
                          Case{"scorched a texel below", 42, 79, 128, 1, false},
                          Case{"scorched two texels below", 42, 78, 128, 255, true},
                          Case{"scorched as high as the crust reads", 42, 93, 128, 1, false},
                          Case{"scorched above that", 42, 94, 128, 255, true},
                          Case{"scorched a texel to the right", 45, 85, 128, 1, false},
                          Case{"scorched two to the right", 46, 85, 128, 255, true},
                          Case{"scorched a texel to the left", 39, 85, 128, 1, false},
                          Case{"scorched two to the left", 38, 85, 128, 255, true},
                          Case{"a gentle slope (0.57)", 42, 85, 200, 0, true},
                          Case{"a slope just over the margin (0.63)", 42, 85, 208, 0, false},
                          Case{"the land's edge (0.79)", 42, 88, 228, 0, false}})
    {
        SCOPED_TRACE(c.pszWhat);
        uint8_t* p = &info[4 * (static_cast<size_t>(c.x) * Landscape3D::kImageColumns + c.y)];
        const uint8_t saved[4] = {p[0], p[1], p[2], p[3]};
        p[0] = c.uNormalX;
        p[3] = c.uScorch;
        EXPECT_EQ(Landscape3D::BlockIsPlain(info.data(), 10, 20), c.bPlain);
        std::copy(saved, saved + 4, p);
    }
    // The world's corners read their edge texels, nothing beyond; no image
    // is never plain.
    EXPECT_TRUE(Landscape3D::BlockIsPlain(info.data(), 0, 0));
    EXPECT_TRUE(Landscape3D::BlockIsPlain(info.data(), Landscape3D::kBlocksX - 1, Landscape3D::kBlocksY - 1));
    EXPECT_FALSE(Landscape3D::BlockIsPlain(nullptr, 10, 20));
}

TEST(Landscape3DMesh, PlainBlocksAreListedApartAndLeaveItWhereACraterScorches)
{
    for (bool bCoarse : {false, true})
    {
        SCOPED_TRACE(bCoarse);
        auto land = std::make_unique<Landscape3D>();
        land->SetCoarseMeshes(bCoarse);
        land->SetWorldPerPixel(0.5f);
        land->Build(768.0f, 384.0f, 150.0f, false);
        FillWithLand(*land);
        land->RebuildRegion(0, 0, 768, 384, nullptr);
        land->SetVisible(true);
        land->Update();
        // With the full meshes nothing changes: no plain shape or lists.
        if (!bCoarse)
        {
            EXPECT_EQ(land->GetPlainShape(), nullptr);
            EXPECT_EQ(land->GetPlainShader(), nullptr);
            EXPECT_EQ(land->GetSectionPlainGeoSet(2, 1), nullptr);
            EXPECT_EQ(land->GetMainShape()->m_Batches.GetCount(), 72u);
            continue;
        }
        ASSERT_NE(land->GetPlainShape(), nullptr);
        EXPECT_EQ(land->GetPlainShape()->m_pShader.Get(), static_cast<XContainer*>(land->GetPlainShader()));
        EXPECT_EQ(land->GetPlainShape()->m_uPassTag, land->GetMainShape()->m_uPassTag);
        // Flat land far in front of the back layer: every block is plain but
        // along the world's top, where the land's edge is (its vertices
        // nudged up, no block merged). So the plain shape draws every
        // section, the land program only the top row's twelve, and the
        // shadow pass draws both lists.
        EXPECT_EQ(land->GetPlainShape()->m_Batches.GetCount(), 72u);
        EXPECT_EQ(land->GetMainShape()->m_Batches.GetCount(), 12u);
        EXPECT_EQ(land->GetShadowShape()->m_Batches.GetCount(), 84u);
        EXPECT_GT(land->GetSectionCoarseGeoSet(2, 5)->m_uPrimitiveCount, 0u);
        EXPECT_EQ(land->GetSectionPlainGeoSet(2, 1)->m_uPrimitiveCount, 512u);
        EXPECT_EQ(land->GetSectionCoarseGeoSet(2, 1)->m_uPrimitiveCount, 0u);

        // Carved samples about world (150, 100) scorch the image there: the
        // blocks whose reads meet the scorch leave the plain list, those
        // far from it stay, and the two lists still draw the same land.
        for (int32_t r = 196; r < 204; ++r)
            for (int32_t c = 296; c < 304; ++c)
                land->GetFrontMap()[static_cast<size_t>(r) * W + c] |= 0x8000;
        land->RebuildRegion(140, 90, 160, 110, nullptr);
        land->Update();
        const uint8_t* pInfo = land->GetInformationImage();
        EXPECT_GT(pInfo[4 * (150 * Landscape3D::kImageColumns + 100) + 3], 0u);
        EXPECT_FALSE(Landscape3D::BlockIsPlain(pInfo, 150 / 4, 100 / 4));
        EXPECT_FALSE(Landscape3D::BlockIsPlain(pInfo, 150 / 4, 88 / 4)); // its reads above reach the scorch
        EXPECT_TRUE(Landscape3D::BlockIsPlain(pInfo, 150 / 4, 120 / 4));
        EXPECT_TRUE(Landscape3D::BlockIsPlain(pInfo, 100 / 4, 100 / 4));
        const int32_t sx = 150 / 64, sy = 100 / 64;
        const uint32_t uPlain = land->GetSectionPlainGeoSet(sx, sy)->m_uPrimitiveCount;
        EXPECT_LT(uPlain, 512u);
        EXPECT_GT(uPlain, 256u);
        EXPECT_GT(land->GetSectionCoarseGeoSet(sx, sy)->m_uPrimitiveCount, 0u);
        EXPECT_EQ(land->GetMainShape()->m_Batches.GetCount(), 13u);
        // No plain triangle lies in a block that is not plain.
        uint32_t nOutside = 0;
        for (const WorldTri& t : ListedTriangles(*land, sx, sy, true))
        {
            const Point c = {(t[0].first + t[1].first + t[2].first) / 3, (t[0].second + t[1].second + t[2].second) / 3};
            nOutside += !Landscape3D::BlockIsPlain(pInfo, c.first / 128, c.second / 128);
        }
        EXPECT_EQ(nOutside, 0u);
        const MergedCheck check = CheckMergedLists(*land);
        EXPECT_EQ(check.nSamplesDiffering, 0u);
        EXPECT_EQ(check.nCracks, 0u);
        EXPECT_EQ(check.nWrongWinding, 0u);
    }
}
} // namespace landscape3d_mesh_test
