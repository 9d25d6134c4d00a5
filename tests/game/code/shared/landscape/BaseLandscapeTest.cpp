/*
 * Checks how a landscape edits and reports its collision map, using a map of 1536 columns by 768
 * rows at two pixels per world unit. Edits go through the landscape, and the results are read back
 * from the map as spans of solid rows. Whole maps are compared with a copy taken beforehand where
 * an edit must leave nothing changed. The global change flag, the crater records and the step copy
 * are shared state, so the order of calls within a test matters.
 */
#include "landscape/BaseLandscape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "game/code/shared/landscape/LandscapeTestSupport.h"
#include "landscape/LodLand.h"
#include "support/AssertCatcher.h"

namespace
{
// A landscape at the game's scale with no visual landscape, its collision
// map land from row 600 down.
class BaseLandscapeTest : public GameLandscapeTest
{
protected:
    void SetUp() override
    {
        // The base setup has to come first, because the ground is built in the landscape it
        // provides.
        GameLandscapeTest::SetUp();
        BuildGround(m_pLand->GetCollisionMap(), 600);
        // Cleared last, so a test that later finds the flag true knows its own calls raised it.
        g_bLandscapeChanged = false;
    }
    const SpanArray& Map() const { return m_pLand->GetCollisionMap(); }
};

TEST_F(BaseLandscapeTest, SizesAndConversions)
{
    EXPECT_EQ(BaseLandscape::GetInstance(), m_pLand.get());
    EXPECT_EQ(g_pLodLand, nullptr);
    EXPECT_EQ(m_pLand->GetWidth(), 1536);
    EXPECT_EQ(m_pLand->GetHeight(), 768);
    EXPECT_FLOAT_EQ(m_pLand->GetWorldWidth(), 768.0f);
    EXPECT_FLOAT_EQ(m_pLand->GetWorldHeight(), 384.0f);
    // X rounds to the nearest column as floor(2x + 0.5). Rows count downwards from the top, so row
    // = 767 - floor(2y + 0.5), and world y 0 is the bottom row.
    EXPECT_EQ(m_pLand->WorldToPixelX(0.0f), 0);
    EXPECT_EQ(m_pLand->WorldToPixelY(0.0f), 767);
    // Results are not clamped: 767.75 gives floor(1536.0) = 1536, one past the last column, and y
    // 383.75 gives 767 - 768 = -1. Callers must check the range before indexing.
    EXPECT_EQ(m_pLand->WorldToPixelX(767.75f), 1536);
    EXPECT_EQ(m_pLand->WorldToPixelY(383.75f), -1);
    EXPECT_EQ(m_pLand->WorldToPixelX(-0.25f), 0) << "floor(-0.5 + 0.5)";
    EXPECT_EQ(m_pLand->WorldToPixelX(-0.3f), -1);
    // Lengths are cut, not rounded: 10.9 * 2 = 21.8 becomes 21.
    EXPECT_EQ(m_pLand->WorldToPixelLength(10.9f, 2.0f), 21);
    EXPECT_FLOAT_EQ(m_pLand->PixelToWorldY(767), 0.0f);
    EXPECT_FLOAT_EQ(m_pLand->PixelToWorldX(3), 1.5f);

    // Points that are not finite or lie far away read as outside the map.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Converting NaN or a huge float straight to an integer is undefined in C++, so these values
    // need handling before the cast.
    for (float v : {inf, -inf, nan, 1e30f, -1e30f})
    {
        int32_t c = m_pLand->WorldToPixelX(v);
        int32_t r = m_pLand->WorldToPixelY(v);
        EXPECT_TRUE(c < 0 || c >= 1536) << v;
        EXPECT_TRUE(r < 0 || r >= 768) << v;
        EXPECT_FALSE(m_pLand->IsPointSolid(v, 10.0f));
        EXPECT_FALSE(m_pLand->IsPointSolid(10.0f, v));
    }
    m_pLand->CutCrater(nan, 10.0f, 20.0f);
    m_pLand->CutCrater(10.0f, 10.0f, nan);
    m_pLand->CutCrater(1e30f, -1e30f, 1e30f);
    // One span per column is the untouched ground, so none of the three craters split or removed a
    // span.
    EXPECT_EQ(Map().GetNumNodes(), 1536u);
}

TEST_F(BaseLandscapeTest, CratersOrdinaryForcedAndIndestructible)
{
    // Columns 700..739 of the ground are indestructible from row 600 to 620.
    for (int32_t x = 700; x < 740; ++x)
        m_pLand->SetElementRange(x, 600, 620, true);
    EXPECT_TRUE(Map().IsIndestructibleAt(710, 610));

    // Crater at world (360, 76): pixel (720, 615), radius 20 pixels.
    m_pLand->CutCrater(360.0f, 76.0f, 10.0f);
    EXPECT_TRUE(g_bLandscapeChanged);
    EXPECT_EQ(m_pLand->GetCraterCount(), 1u);
    EXPECT_TRUE(Map().IsSolidAt(720, 610)) << "indestructible land survives";
    EXPECT_FALSE(Map().IsSolidAt(720, 625)) << "ordinary land below is cut";
    EXPECT_TRUE(Map().IsSolidAt(720, 640));

    // The indestructible flag: nothing changes, nothing is recorded.
    auto before = std::make_unique<SpanArray>();
    Map().CopyTo(before.get());
    g_bLandscapeChanged = false;
    m_pLand->SetIndestructible(true);
    // This crater is centred on row 599, right at the surface, so it would cut ground if the flag
    // were off.
    m_pLand->CutCrater(100.0f, 84.0f, 10.0f);
    EXPECT_TRUE(SameMap(Map(), *before));
    EXPECT_EQ(m_pLand->GetCraterCount(), 1u);
    EXPECT_FALSE(g_bLandscapeChanged);

    // The forced crater cuts regardless, through indestructible land too.
    m_pLand->CutCraterForced(360.0f, 76.0f, 10.0f);
    EXPECT_FALSE(Map().IsSolidAt(720, 610));
    EXPECT_EQ(m_pLand->GetCraterCount(), 2u);
    EXPECT_TRUE(g_bLandscapeChanged);
}

// With one node more than the usable limit, both kinds of crater give up before cutting, recording
// or raising the change flag.
TEST_F(BaseLandscapeTest, CraterOnAFullMapIsSkipped)
{
    BuildWithNodeCount(m_pLand->GetCollisionMap(), SpanArray::kMaxUsableSpanNodes + 1);
    auto before = std::make_unique<SpanArray>();
    Map().CopyTo(before.get());
    m_pLand->GetCollisionMap().AddSpan(3, 700, 710); // a pending edit that is dropped
    m_pLand->CutCrater(100.0f, 380.0f, 10.0f);
    m_pLand->CutCraterForced(100.0f, 380.0f, 10.0f);
    // Column 3 reads -1 once its queued span has been discarded, so the edit can't slip in with a
    // later update.
    EXPECT_EQ(Map().GetUpdateCount(3), -1);
    EXPECT_TRUE(SameMap(Map(), *before));
    EXPECT_EQ(m_pLand->GetCraterCount(), 0u);
    EXPECT_FALSE(g_bLandscapeChanged);
}

TEST_F(BaseLandscapeTest, CraterRecordsAndTheStepCopy)
{
    // Radius 0 at y 300 (row 167) stays in open air, so only the record list is exercised. It
    // holds 299 entries and the last cut, at x 299, is not kept.
    for (int32_t i = 0; i < 300; ++i)
        m_pLand->CutCrater(static_cast<float>(i), 300.0f, 0.0f);
    uint32_t nCount = 0;
    m_pLand->UpdateStepCopy();
    EXPECT_EQ(m_pLand->GetCraterCount(), 299u) << "unread records stay";
    // Fetching the records marks them as read, which lets the next UpdateStepCopy empty the list.
    // The earlier call had to keep them.
    const BaseLandscape::CraterRecord* pRecords = m_pLand->GetCraterRecords(&nCount);
    EXPECT_EQ(nCount, 299u);
    EXPECT_FLOAT_EQ(pRecords[298].x, 298.0f);
    EXPECT_FLOAT_EQ(pRecords[298].y, 300.0f);
    m_pLand->UpdateStepCopy();
    EXPECT_EQ(m_pLand->GetCraterCount(), 0u);

    EXPECT_TRUE(SameMap(m_pLand->GetStepCopy(), Map()));
    m_pLand->CutCrater(100.0f, 84.0f, 10.0f);
    EXPECT_FALSE(SameMap(m_pLand->GetStepCopy(), Map()));
    // The step copy lags behind the live map until UpdateStepCopy runs. Row 604 in column 200 is 5
    // rows below the crater's centre, so it is solid in the copy and already cut in the map.
    EXPECT_TRUE(m_pLand->GetStepCopy().IsSolidAt(200, 599 + 5));
    m_pLand->UpdateStepCopy();
    EXPECT_TRUE(SameMap(m_pLand->GetStepCopy(), Map()));
    EXPECT_FALSE(m_pLand->GetStepCopy().IsSolidAt(200, 599 + 5));
}

TEST_F(BaseLandscapeTest, MoundsColumnRangesAndElements)
{
    // Near the right edge the mound is cut at the map's width.
    m_pLand->AddMound(767.0f, 200.0f, 20.0f, 10.0f);
    EXPECT_TRUE(Map().IsSolidAt(1534, 367));
    EXPECT_TRUE(Map().IsSolidAt(1535, 367));
    EXPECT_EQ(Map().GetNumLines(), 1536u);
    // The middle keeps its full height, the ends thin.
    m_pLand->AddMound(100.0f, 200.0f, 20.0f, 12.0f);
    // World (100, 200) is column 200, row 367. A thickness of 12 is 24 pixels, giving 367 - 12 =
    // 355 to 367 + 12 = 379. At the left end, 20 columns away, only 4 rows remain on each side.
    EXPECT_EQ(ColumnOf(Map(), 200).front(), (TestNode{355, 379, 1}));
    EXPECT_EQ(ColumnOf(Map(), 180).front(), (TestNode{363, 371, 1}));

    // True clears the range and false fills it. Both ends are inclusive and rows past the bottom
    // are clipped, so 5000 and 900 act as 767.
    m_pLand->SetColumnRange(true, 50, 650, 5000);
    EXPECT_EQ(ColumnOf(Map(), 50), (TestColumn{{600, 649, 1}}));
    m_pLand->SetColumnRange(false, 50, 700, 900);
    EXPECT_EQ(ColumnOf(Map(), 50), (TestColumn{{600, 649, 1}, {700, 767, 1}}));
    m_pLand->RemoveColumnRange(51, 610, 620);
    EXPECT_EQ(ColumnOf(Map(), 51), (TestColumn{{600, 609, 1}, {621, 767, 1}}));
    // The third value of a node is its kind: 1 is ordinary land and 2 is indestructible. Touching
    // spans of different kinds stay separate instead of merging.
    m_pLand->SetElementRange(52, 700, 767, true);
    EXPECT_EQ(ColumnOf(Map(), 52), (TestColumn{{600, 699, 1}, {700, 767, 2}}));
}

TEST_F(BaseLandscapeTest, NormalGridHas25Pairs)
{
    const int32_t* pGrid = m_pLand->GetNormalGrid();
    ASSERT_NE(pGrid, nullptr);
    struct Pair
    {
        int32_t gx, gy, a, b;
    };
    const Pair pairs[] = {{0, 0, 0, 0}, {0, 2, 100, 0}, {1, 0, 0, 100}, {-2, 2, 70, -70}, {2, -1, -44, 89}, {-1, -2, -89, -44}};
    for (const Pair& p : pairs)
    {
        // Pairs are stored column by column from gx -2, and within a column from gy 2 downwards.
        // For (1, 0), k = 3 * 5 + 2 = 17, so the pair sits at entries 34 and 35.
        int32_t k = (p.gx + 2) * 5 + (2 - p.gy);
        // The first number follows gy and the second gx, scaled to length 100 and cut towards
        // zero. For (2, -1) the length is sqrt(5), so -44.7 becomes -44 and 89.4 becomes 89.
        EXPECT_EQ(pGrid[2 * k], p.a) << p.gx << "," << p.gy;
        EXPECT_EQ(pGrid[2 * k + 1], p.b) << p.gx << "," << p.gy;
    }
    g_bLandscapeChanged = false;
    m_pLand->BuildNormalGrid();
    EXPECT_TRUE(g_bLandscapeChanged);
}

TEST_F(BaseLandscapeTest, SnapshotWithoutVisualLandscapeIsTheCollisionMap)
{
    m_pLand->CutCrater(100.0f, 84.0f, 10.0f);
    uint32_t uSize = m_pLand->GetSnapshotSize();
    EXPECT_EQ(uSize, Map().GetSnapshotSize());
    std::vector<uint8_t> snap(uSize);
    ASSERT_EQ(m_pLand->SaveSnapshot(snap.data(), uSize), uSize);
    // A buffer one byte short saves nothing and returns 0. The load below still uses the bytes of
    // the earlier full save.
    EXPECT_EQ(m_pLand->SaveSnapshot(snap.data(), uSize - 1), 0u);
    auto saved = std::make_unique<SpanArray>();
    Map().CopyTo(saved.get());
    m_pLand->CutCrater(300.0f, 84.0f, 10.0f);
    ASSERT_TRUE(m_pLand->LoadSnapshot(snap.data(), uSize));
    EXPECT_TRUE(SameMap(Map(), *saved));

    // The catcher must exist before the damaged load, since that load raises an assert report. A
    // rejected snapshot has to leave the current map as it was.
    AssertCatcher reports;
    snap[0] = 0xFF;
    snap[1] = 0xFF;
    EXPECT_FALSE(m_pLand->LoadSnapshot(snap.data(), uSize));
    EXPECT_EQ(reports.Count(), 1u);
    EXPECT_TRUE(SameMap(Map(), *saved));
}
} // namespace
