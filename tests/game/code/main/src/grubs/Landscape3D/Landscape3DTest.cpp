/*
 * Checks the landscape's front and back height maps after level loading, row writes, crater
 * carving, brushes and mounds, mostly by reading single pixels back through FrontAt and BackAt.
 * Each test builds its own landscape and fills both maps with known values first, so that a later
 * change can be told from what was there before. Carving is tested twice: with hand-picked pixels,
 * and against CarveByRule, a slow reference that runs on a second copy of the same front map. Map
 * rows and collision or brush rows run in opposite directions, so many expectations convert with H
 * - 1 - row. The lists of dirty sections are checked for what carving adds and for what Update
 * takes off again.
 */
#include "grubs/Landscape3D/Landscape3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "Landscape3DTestSupport.h"
#include "game/code/shared/landscape/LandscapeTestSupport.h"
#include "landscape/BaseLandscape.h"
#include "support/AssertCatcher.h"
#include "xmath/XMath.h"

namespace
{
constexpr int32_t W = Landscape3D::kMapWidth;
constexpr int32_t H = Landscape3D::kMapHeight;

// At half a unit per pixel, the 768 by 384 world built here covers the map exactly, so world
// coordinates are half the pixel columns and rows.
std::unique_ptr<Landscape3D> MakeBuilt()
{
    return MakeBuiltLandscape();
}

// Front and back maps of one value each.
void FillMaps(Landscape3D& rLand, uint16_t uFront, uint16_t uBack)
{
    std::vector<uint16_t> front(static_cast<size_t>(W) * H, uFront);
    std::vector<uint16_t> back(static_cast<size_t>(W) * H, uBack);
    rLand.SetHeightMaps(front.data(), back.data(), W, H);
}

// The target value of a crater at depth t, the way the carving computes it.
int32_t Target(const Landscape3D& rLand, float t)
{
    // Depths become heights by measuring from the zero depth, with 150 units spanning 0 to 32766.
    // At t = -10 this is (-9 - 10 + 129) / 150 * 32766 = 24028.4, cut to 24028.
    float v = (rLand.GetBackLayerDepth() + t - rLand.GetZeroDepth()) / 150.0f * 32766.0f;
    // Below the zero depth the result is negative, and the stored height has no sign, so it stops
    // at 0.
    return v > 0.0f ? static_cast<int32_t>(v) : 0;
}

// The layer values follow from the depths: the back layer is (-9 + 129) / 150 * 32766 = 26212.8,
// and depth 0 gives the solid threshold, 129 / 150 * 32766 = 28178.76.
TEST(Landscape3DTest, LayersAndLevelValues)
{
    auto land = MakeBuilt();
    EXPECT_NEAR(land->GetFrontLayerValue(), 31673.8f, 0.1f);
    EXPECT_NEAR(land->GetBackLayerValue(), 26212.8f, 0.1f);
    EXPECT_NEAR(land->GetSolidThreshold(), 28178.76f, 0.1f);
    EXPECT_NEAR(land->GetZeroDepth(), -129.0f, 1e-3f);
    EXPECT_NEAR(land->GetBackLayerDepth(), -9.0f, 1e-3f);
    EXPECT_EQ(land->GetHeightMapMemSize(), 2359296u);
    EXPECT_FALSE(land->IsVisible());

    std::vector<uint16_t> level(static_cast<size_t>(W) * H, 20000);
    // Loading halves each value and keeps the half only when it is above the back value of 10000.
    // The filler 20000 gives exactly 10000 and becomes 0, while 20002 gives 10001 and stays. 65535
    // halves to 32767, which leaves the top bit clear.
    level[5] = 20002;
    level[W + 7] = 65535;
    land->SetLevelHeightMap(level.data());
    EXPECT_EQ(land->FrontAt(0, 0), 0);
    EXPECT_EQ(land->FrontAt(5, 0), 10001);
    EXPECT_EQ(land->FrontAt(7, 1), 32767);
    EXPECT_EQ(land->BackAt(5, 0), 10000);

    // Two forts of half the width side by side.
    std::vector<uint16_t> fort(static_cast<size_t>(W / 2) * 4, 40000);
    // Four rows go into the right half. The column just left of the half and the row just below
    // the fort must keep the 0 that the level load left there.
    land->SetFortHeightMap(4, W / 2, fort.data(), W / 2);
    EXPECT_EQ(land->FrontAt(W / 2, 3), 20000);
    EXPECT_EQ(land->FrontAt(W / 2 - 1, 3), 0);
    EXPECT_EQ(land->FrontAt(W / 2, 4), 0);

    // Solid when at least the play layer's value; rows from the top.
    land->GetFrontMap()[(H - 1 - 10) * W + 20] = 28179;
    // The threshold 28178.76 lies between these two neighbouring values, so 28179 counts as solid
    // and 28178 does not.
    land->GetFrontMap()[(H - 1 - 11) * W + 20] = 28178;
    EXPECT_EQ(land->GetFrontHeightIfSolid(20, 10), 28179);
    EXPECT_EQ(land->GetFrontHeightIfSolid(20, 11), 0);
    EXPECT_EQ(land->GetFrontHeightIfSolid(-1, 10), 0);
    EXPECT_EQ(land->GetFrontHeightIfSolid(20, 768), 0);

    AssertCatcher reports;
    std::vector<uint16_t> small(16, 0);
    // Maps of another size are refused as a whole. The height written above must survive the call,
    // which shows that nothing was copied before the refusal.
    land->SetHeightMaps(small.data(), small.data(), 4, 4);
    EXPECT_EQ(reports.Count(), 2u);
    EXPECT_EQ(land->GetFrontHeightIfSolid(20, 10), 28179);
}

// A height file's row goes where it is asked, halved and kept only above the
// back layer, and a row or span that does not fit the map writes nothing.
TEST(Landscape3DTest, HeightRowsFillOnlyTheirSpan)
{
    auto land = MakeBuilt();
    FillMaps(*land, 7, 7);
    const std::vector<uint16_t> values(W, 40000);
    struct Case
    {
        // The start and the count are checked separately: no values at column W is accepted, yet
        // no values at W + 1 is refused. In the wrapping case 1 + 0xFFFFFFFF is 0 in 32 bits, so a
        // check on the plain sum would let it through.
        const char* pszRow;
        uint32_t uRow, uX0, nValues;
        bool bTaken;
    } cases[] = {
        {"a whole first row", 0, 0, W, true},
        {"the right half of the last row", H - 1, W / 2, W / 2, true},
        {"one value at the last column", 5, W - 1, 1, true},
        {"no values", 6, W, 0, true},
        {"a row past the map", H, 0, 1, false},
        {"a span one past the right edge", 7, W / 2, W / 2 + 1, false},
        {"a start past the right edge", 8, W + 1, 0, false},
        {"a start that wraps the count", 9, 1, 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(land->SetHeightRow(c.uRow, c.uX0, values.data(), c.nValues), c.bTaken) << c.pszRow;
        // A row past the map has no pixels to read back, so its return value is the whole check.
        if (c.uRow >= static_cast<uint32_t>(H))
            continue;
        // These columns sit at both map edges and on both sides of the middle, where the spans of
        // the cases begin or end.
        for (int32_t x : {0, 1, W / 2 - 1, W / 2, W - 1})
        {
            const bool bInSpan = c.bTaken && static_cast<uint32_t>(x) >= c.uX0 &&
                                 static_cast<uint64_t>(x) < static_cast<uint64_t>(c.uX0) + c.nValues;
            EXPECT_EQ(land->FrontAt(x, static_cast<int32_t>(c.uRow)), bInSpan ? 20000 : 7) << c.pszRow << " at " << x;
            EXPECT_EQ(land->BackAt(x, static_cast<int32_t>(c.uRow)), bInSpan ? 10000 : 7) << c.pszRow << " at " << x;
        }
    }
    const std::vector<uint16_t> low(4, 20000);
    EXPECT_TRUE(land->SetHeightRow(10, 0, low.data(), 4));
    EXPECT_EQ(land->FrontAt(0, 10), 0) << "not above the back layer";
    EXPECT_FALSE(land->SetHeightRow(11, 0, nullptr, 4));
}

// The centre pixel is cut to the bowl's full depth, a column that is still solid in the collision
// map is spared, and the ring around the bowl is only blended. A carved pixel carries 0x8000 on
// top of its 15-bit height.
TEST(Landscape3DTest, CraterCarvesBowlAndRingWhereTheCollisionMapIsEmpty)
{
    auto land = MakeBuilt();
    FillMaps(*land, 32766, 10000);
    // The collision map is empty except column 305, solid from top to bottom.
    std::vector<TestColumn> columns(W);
    columns[305] = {{0, 767, 1}};
    auto spans = MakeMap(H, columns);

    const LandPoint centre{300.0f, 300.0f, 0.0f};
    land->CarveCrater(centre, 10.0f, spans.get()); // 20 pixels
    const int32_t T = Target(*land, -10.0f);
    EXPECT_EQ(land->FrontAt(300, 300), T | 0x8000);
    EXPECT_EQ(land->FrontAt(305, 300), 32766) << "still solid in the collision map";
    // 25 pixels out of 20 gives 1.25 squared, 1.5625, which is beyond the ring's limit of 1.5.
    EXPECT_EQ(land->FrontAt(300, 300 + 25), 32766) << "outside the ring";
    // In the ring (u = 1.1) the weight is clamped to 0.2 towards the front layer.
    const int32_t ring = Target(*land, land->GetLayerSpan() * 150.0f);
    // Pixel 322 is 22 / 20 = 1.1 radii out, where the unclamped weight would be 1 - 0.5 * 0.1 * 10
    // = 0.5.
    const int32_t first = static_cast<int32_t>((1.0f - 0.2f) * 32766.0f + 0.2f * static_cast<float>(ring));
    EXPECT_EQ(land->FrontAt(322, 300), first | 0x8000);
    EXPECT_EQ(land->BackAt(300, 300), 10000) << "the back map is not carved";

    land->CarveCrater(centre, 10.0f, spans.get());
    EXPECT_EQ(land->FrontAt(300, 300), T | 0x8000) << "nothing lower inside the disc";
    int32_t second = land->FrontAt(322, 300) & 0x7FFF;
    EXPECT_LT(second, first);
    // Each pass closes a fifth of the gap that is left to the ring's target, so the second step is
    // smaller than the first. The extra 1 allows for cutting to whole numbers.
    EXPECT_LE(first - second, (first - ring) / 5 + 1);

    // A pixel radius under one carves nothing; the disc ignores the map.
    auto before = std::vector<uint16_t>(land->GetFrontMap(), land->GetFrontMap() + W * H);
    // 0.4 units at 0.5 units per pixel is 0.8, which is cut to a radius of 0 pixels.
    land->CarveCrater(LandPoint{600.0f, 300.0f, 0.0f}, 0.4f, spans.get());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), land->GetFrontMap()));
    land->CarveDisc(centre, 10.0f);
    // Column 305 is 5 / 20 = 0.25 radii from the centre, hence the 0.0625 under the root. The
    // earlier crater left it at 32766, so this cut must come from the disc.
    EXPECT_EQ(land->FrontAt(305, 300), Target(*land, -(QorSqrt(1.0f - 0.0625f) * 10.0f)) | 0x8000);

    // A crater wider than 120 world units reaches height 0 at its centre,
    // not a wrapped tall value.
    land->CarveDisc(LandPoint{1000.0f, 400.0f, 0.0f}, 200.0f);
    // The centre would be at (-9 - 200 + 129) = -80 units, below the zero depth, so the height
    // stops at 0. The mask takes off the carved bit.
    EXPECT_EQ(land->FrontAt(1000, 400) & 0x7FFF, 0);
    // Far outside the map or not finite: nothing, and no crash.
    land->CarveDisc(LandPoint{1e9f, -1e9f, 0.0f}, 1e9f);
    land->CarveDisc(LandPoint{100.0f, 100.0f, 0.0f}, std::numeric_limits<float>::quiet_NaN());
}

// The carving rule pixel by pixel, the plain way: every pixel of the
// (2R + 7)^2 square on the map, its span looked up on its own.
void CarveByRule(const Landscape3D& rLand, std::vector<uint16_t>& rFront, float x, float y, float fWorldRadius,
                 const SpanArray& rSpans)
{
    const int32_t px = static_cast<int32_t>(x);
    const int32_t py = static_cast<int32_t>(y);
    const int32_t Ri = static_cast<int32_t>(fWorldRadius / rLand.GetWorldPerPixel());
    if (Ri <= 0)
        return;
    const float fRi = static_cast<float>(Ri);
    const float fRing = rLand.GetLayerSpan() * 150.0f;
    // Map row j looks up collision row H - j, so the loop starts at 1: row 0 would ask for row
    // 768, one past the last. The margin of 3 pixels also trims the ring, which at a radius of 20
    // would otherwise reach 24 pixels along the axes.
    for (int32_t j = std::max(1, py - Ri - 3); j <= std::min(H - 1, py + Ri + 3); ++j)
    {
        for (int32_t c = std::max(0, px - Ri - 3); c <= std::min(W - 1, px + Ri + 3); ++c)
        {
            const float u = static_cast<float>(c - px) / fRi;
            const float v = static_cast<float>(j - py) / fRi;
            const float N = u * u + v * v;
            if (!(N < 1.5f) || rSpans.IsSolidAt(static_cast<uint32_t>(c), static_cast<uint32_t>(H - j)))
                continue;
            float w = 1.0f;
            float t = 0.0f;
            if (N < 1.0f)
                t = -(QorSqrt(1.0f - N) * fWorldRadius);
            else
            {
                t = fRing;
                // The weight falls with distance and faster for larger craters. At a world radius
                // of 10 it stays at the 0.2 cap up to 1.16 radii and reaches 0 at 1.2, where the
                // pixel is left alone.
                w = 1.0f - 0.5f * (QorSqrt(N) - 1.0f) * fWorldRadius;
                w = w > 0.2f ? 0.2f : (w < 0.0f ? 0.0f : w);
            }
            const int32_t T = Target(rLand, t);
            uint16_t& rValue = rFront[static_cast<size_t>(j) * W + c];
            const int32_t V = rValue & 0x7FFF;
            // Carving never raises land, and a pixel that is not lowered keeps its old top bit.
            // Inside the bowl w is 1, so the result is exactly T.
            if (V > T && w > 0.0f)
                rValue = static_cast<uint16_t>(
                    static_cast<int32_t>((1.0f - w) * static_cast<float>(V) + w * static_cast<float>(T)) | 0x8000);
        }
    }
}

TEST(Landscape3DTest, CarvingMatchesThePlainPerPixelRule)
{
    auto land = MakeBuilt();
    // A fixed seed makes each run use the same maps and columns, so a mismatch can be repeated.
    uint32_t uSeed = 12345;
    auto Next = [&uSeed]() {
        uSeed = uSeed * 1664525u + 1013904223u;
        return uSeed >> 8;
    };
    std::vector<uint16_t> front(static_cast<size_t>(W) * H);
    for (uint16_t& v : front)
        v = static_cast<uint16_t>(Next());
    std::vector<uint16_t> back(static_cast<size_t>(W) * H, 10000);
    land->SetHeightMaps(front.data(), back.data(), W, H);
    // Columns of a few random runs each, some empty.
    std::vector<TestColumn> columns(W);
    for (TestColumn& column : columns)
    {
        uint32_t uRow = Next() % 200;
        for (uint32_t n = Next() % 5; n > 0 && uRow < 760; --n)
        {
            const uint32_t uEnd = std::min(767u, uRow + 1 + Next() % 120);
            column.push_back({static_cast<int32_t>(uRow), static_cast<int32_t>(uEnd), 1});
            // The next run starts at least two rows after the last one ended, which leaves an
            // empty row between them, so runs neither touch nor overlap.
            uRow = uEnd + 2 + Next() % 100;
        }
    }
    auto spans = MakeMap(H, columns);
    // Centres inside, at each edge and past them; radii from under a pixel
    // to beyond the height of the map.
    const float aCrater[][3] = {{300.0f, 300.0f, 10.0f}, {768.5f, 384.2f, 100.0f}, {2.0f, 5.0f, 37.3f},
                                {1533.7f, 765.0f, 61.0f}, {-20.0f, 400.0f, 30.0f}, {1560.0f, 10.0f, 25.0f},
                                {700.0f, 790.0f, 40.0f}, {900.0f, 200.0f, 0.6f}, {1000.0f, 400.0f, 420.0f},
                                {300.0f, 300.0f, 10.0f}};
    // Both maps keep their changes from crater to crater, so later ones cut land that is already
    // carved. The last repeats the first for that reason.
    for (const auto& crater : aCrater)
    {
        SCOPED_TRACE(crater[2]);
        land->CarveCrater(LandPoint{crater[0], crater[1], 0.0f}, crater[2], spans.get());
        CarveByRule(*land, front, crater[0], crater[1], crater[2], *spans);
        ASSERT_TRUE(std::equal(front.begin(), front.end(), land->GetFrontMap()));
    }
}

TEST(Landscape3DTest, SectionsJoinEachListOnceAndUpdateDrainsOneUnitPerCall)
{
    auto land = MakeBuilt();
    FillMaps(*land, 32766, 10000);
    // Two craters: the first over sections (1,2) and (2,2), the second
    // over (5,1) only; the first again adds nothing.
    land->CarveDisc(LandPoint{256.0f, 300.0f, 0.0f}, 10.0f);
    land->CarveDisc(LandPoint{700.0f, 200.0f, 0.0f}, 10.0f);
    land->CarveDisc(LandPoint{256.0f, 300.0f, 0.0f}, 10.0f);
    // 72 sections cover the map, 12 across and 6 down, each 128 pixels wide and high. The first
    // disc is centred on column 256, the border of sections 1 and 2, and row 300 lies in section
    // row 2.
    const std::vector<Landscape3D::Section> expected = {{1, 2}, {2, 2}, {5, 1}};
    EXPECT_EQ(land->GetHeightDirty(), expected);
    EXPECT_EQ(land->GetImageDirty(), expected);
    EXPECT_EQ(land->GetSmoothDirty(), expected);
    EXPECT_TRUE(land->GetSpareDirty().empty());

    // Nine entries wait in three lists, and the height list empties before the image list and that
    // before the smooth list. The tenth call finds nothing and must change nothing.
    const size_t sizes[][3] = {{2, 3, 3}, {1, 3, 3}, {0, 3, 3}, {0, 2, 3}, {0, 1, 3}, {0, 0, 3},
                               {0, 0, 2}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}};
    for (const auto& s : sizes)
    {
        land->Update();
        EXPECT_EQ(land->GetHeightDirty().size(), s[0]);
        EXPECT_EQ(land->GetImageDirty().size(), s[1]);
        EXPECT_EQ(land->GetSmoothDirty().size(), s[2]);
    }
    EXPECT_EQ(land->GetImageDirty().size(), 0u);

    land->ClearHeightMaps();
    EXPECT_EQ(land->GetHeightDirty().size(), 72u);
    EXPECT_EQ(land->BackAt(3, 3), 19789);
}

TEST(Landscape3DTest, BrushesColumnsAndMounds)
{
    auto land = MakeBuilt();
    FillMaps(*land, 0, 10000);
    // A point at y lands in map row H - y, so y = 0 falls just past the last row. The column below
    // runs from 50 down to 40 and is empty. Neither may touch a pixel or mark a section.
    land->DrawPoint(10.0f, 0.0f, Landscape3D::kDraw_AddLand);
    land->DrawColumn(10, 50, 40, Landscape3D::kDraw_AddLand);
    for (int32_t r = 0; r < H; ++r)
        ASSERT_EQ(land->FrontAt(10, r), 0);
    EXPECT_TRUE(land->GetHeightDirty().empty());

    land->DrawPoint(10.0f, 5.0f, Landscape3D::kDraw_AddLand);
    EXPECT_EQ(land->FrontAt(10, 763), 31673);
    EXPECT_EQ(land->BackAt(10, 763), 19837);
    // Column rows count from 0 at the map's last row, H - 1 - row, and include both ends. The
    // range -5 to 3 is clipped to 0 to 3, which is map rows 767 to 764.
    land->DrawColumn(20, -5, 3, Landscape3D::kDraw_AddLand);
    EXPECT_EQ(land->FrontAt(20, 767), 31673);
    EXPECT_EQ(land->FrontAt(20, 764), 31673);
    EXPECT_EQ(land->FrontAt(20, 763), 0);
    EXPECT_EQ(land->BackAt(20, 767), 10000) << "columns leave the back map";
    land->DrawColumn(20, 0, 3, Landscape3D::kDraw_Erase);
    EXPECT_EQ(land->FrontAt(20, 767), 0);

    AssertCatcher reports;
    land->DrawPoint(10.0f, 5.0f, 7);
    EXPECT_TRUE(reports.Saw("invalid draw mode"));

    // Recessing lowers only land.
    land->GetFrontMap()[(H - 1 - 100) * W + 30] = 31673;
    // Rows 99 to 101 are covered but only row 100 holds land, so row 99 must stay at 0 instead of
    // being lifted to the recessed height.
    land->RecessColumn(30, 99, 101);
    EXPECT_EQ(land->FrontAt(30, H - 1 - 100), 20212);
    EXPECT_EQ(land->BackAt(30, H - 1 - 100), 19837);
    EXPECT_EQ(land->FrontAt(30, H - 1 - 99), 0);

    // A mound raises the front map over the rows it adds to the spans.
    auto spans = MakeMap(H, std::vector<TestColumn>(W));
    // The mound is rounded: its middle column, 120, gets the full rows 300 to 330, while the edge
    // column 100 gets just 310 to 320. The front map must follow the same outline.
    land->AddMound(100, 300, 140, 330, spans.get());
    EXPECT_EQ(ColumnOf(*spans, 120), (TestColumn{{300, 330, 1}}));
    EXPECT_EQ(land->FrontAt(120, H - 1 - 300), 32766);
    EXPECT_EQ(land->FrontAt(120, H - 1 - 330), 32766);
    EXPECT_EQ(land->FrontAt(120, H - 1 - 331), 0);
    EXPECT_EQ(ColumnOf(*spans, 100), (TestColumn{{310, 320, 1}}));
    EXPECT_EQ(land->FrontAt(100, H - 1 - 309), 0);
}
} // namespace
