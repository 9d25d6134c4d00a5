/*
 * Checks the read-only questions asked of a landscape: points, vertical rays, headroom, areas,
 * normals, line hits and chunk positions. The fixture builds one small terrain by hand, and the
 * tests compare answers with values worked out from its rows. Most distances are in world units,
 * half a unit per pixel, so many expected values end in .5. Vertical queries return -1 when they
 * find nothing.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/code/shared/landscape/LandscapeTestSupport.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"

namespace
{
// Ground from row 600; column 10 full (to row 768), column 11 to row 767;
// an overhang at rows 400..420 over columns 100..120; a bump from row 595 at
// columns 200..204. World y of row r is (767 - r) / 2, world x of column c
// is c / 2.
class LandscapeQueriesTest : public GameLandscapeTest
{
protected:
    void SetUp() override
    {
        GameLandscapeTest::SetUp();
        SpanArray& rMap = m_pLand->GetCollisionMap();
        // Columns are added from left to right and their spans from top to bottom, so the overhang
        // has to be opened before the ground.
        rMap.BeginBuild(768);
        for (int32_t x = 0; x < 1536; ++x)
        {
            rMap.NewLine(x);
            if (x == 10 || x == 11)
            {
                rMap.OpenSpan(0);
                // Closing at 768, one past the last row, is what marks the column as full. Column
                // 11 covers rows 0 to 767 and still does not count as full.
                rMap.CloseSpan(x == 10 ? 768 : 767);
                continue;
            }
            if (x >= 100 && x <= 120)
            {
                rMap.OpenSpan(400);
                rMap.CloseSpan(420);
            }
            rMap.OpenSpan(x >= 200 && x <= 204 ? 595 : 600);
            rMap.CloseSpan(767);
        }
    }
};

TEST_F(LandscapeQueriesTest, PointsAndRaysWithAndWithoutSolidOutside)
{
    struct Case
    {
        const char* name;
        float x, y, length;
        bool bSolid;         // IsPointSolid
        float fSolidBelow;   // FirstSolidBelow
        float fFreeAbove;    // FirstFreeAbove
        // Set when the start point lies off the map, so the answers depend on the solid-outside
        // setting. The values in the table are those for the setting turned off.
        bool bOutsideMatters;
    };
    const Case cases[] = {
        {"in the ground", 30.0f, 10.0f, 400.0f, true, 10.0f, 84.0f, false},
        {"in the air", 30.0f, 200.0f, 400.0f, false, 83.5f, 200.0f, false},
        {"air, short ray", 30.0f, 200.0f, 50.0f, false, -1.0f, 200.0f, false},
        {"under the overhang", 55.0f, 150.0f, 400.0f, false, 83.5f, 150.0f, false},
        {"above the map", 30.0f, 400.0f, 400.0f, false, 83.5f, 383.5f, true},
        {"left of the map", -5.0f, 10.0f, 400.0f, false, -1.0f, -1.0f, true},
    };
    // The last pass leaves solid outside turned on, and the checks after the loop run in that
    // state.
    for (bool bSolidOutside : {false, true})
    {
        m_pLand->SetSolidOutside(bSolidOutside);
        EXPECT_EQ(m_pLand->IsSolidOutside(), bSolidOutside);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << (bSolidOutside ? " (solid outside)" : ""));
            bool bSolid = c.bOutsideMatters ? bSolidOutside : c.bSolid;
            EXPECT_EQ(m_pLand->IsPointSolid(c.x, c.y), bSolid);
            float fBelow = c.fSolidBelow;
            // Left of the map there is no column to scan, so the result stays -1 even with solid
            // outside.
            if (c.bOutsideMatters && bSolidOutside && c.x >= 0.0f)
                fBelow = 383.5f; // straight to the top row
            EXPECT_FLOAT_EQ(m_pLand->FirstSolidBelow(c.x, c.y, c.length), fBelow);
            EXPECT_FLOAT_EQ(m_pLand->FirstFreeAbove(c.x, c.y, c.length), c.fFreeAbove);
        }
    }
    EXPECT_FLOAT_EQ(m_pLand->FirstFreeBelow(55.0f, 100.0f, 300.0f), 100.0f);
    EXPECT_FLOAT_EQ(m_pLand->FirstFreeBelow(55.0f, 180.0f, 300.0f), 173.5f) << "the overhang's last row counts as free";
    EXPECT_FLOAT_EQ(m_pLand->FirstSolidAbove(55.0f, 84.0f, 400.0f), 173.5f);
    // This ray runs past the top of the map and still finds nothing, although outside counts as
    // solid here.
    EXPECT_FLOAT_EQ(m_pLand->FirstSolidAbove(30.0f, 84.0f, 400.0f), -1.0f);
    EXPECT_FLOAT_EQ(m_pLand->GetSolidDepth(55.0f, 384.0f, 10.0f), 10.0f);
    EXPECT_FLOAT_EQ(m_pLand->GetSolidDepth(-1.0f, 384.0f, 10.0f), -1.0f);

    // The argument is a map column, not a world x: 10 and 11 select the two specially built
    // columns. Column 1600 is past the right edge and counts as empty or full.
    EXPECT_TRUE(m_pLand->IsColumnEmptyOrFull(10.0f));
    EXPECT_FALSE(m_pLand->IsColumnEmptyOrFull(11.0f));
    EXPECT_FALSE(m_pLand->IsColumnEmptyOrFull(60.0f));
    EXPECT_TRUE(m_pLand->IsColumnEmptyOrFull(1600.0f));
    EXPECT_TRUE(m_pLand->TestElementAt(-5.0f, 10.0f) == m_pLand->IsSolidOutside());
    EXPECT_FALSE(m_pLand->TestElementAt(30.0f, 10.0f));
}

TEST_F(LandscapeQueriesTest, HeadroomBoxesAndDiscs)
{
    // Measured from the floor, not from the given point: the overhang's last row is at 173.5 and
    // the ground's top row at 83.5, which leaves 90. Starting inside the ground measures from 84
    // instead, hence 89.5.
    EXPECT_FLOAT_EQ(m_pLand->GetHeadroom(55.0f, 88.5f, 100.0f), 90.0f);
    EXPECT_FLOAT_EQ(m_pLand->GetHeadroom(55.0f, 20.0f, 100.0f), 89.5f) << "from inside the ground: the surface is the first free row";
    EXPECT_FLOAT_EQ(m_pLand->GetHeadroom(30.0f, 88.5f, 100.0f), -1.0f) << "open air";

    // Rows 590..598 over columns 190..200: the bump at column 200 is the
    // right edge, which is not examined.
    EXPECT_TRUE(m_pLand->IsRectClear(97.5f, 86.5f, 2.5f, 2.0f));
    EXPECT_FALSE(m_pLand->IsRectClear(98.0f, 86.5f, 2.5f, 2.0f));
    EXPECT_TRUE(m_pLand->IsRectSolid(300.0f, 50.0f, 5.0f, 5.0f));
    // y 75 to 85 covers rows 617 to 597, and the rows above 600 are air.
    EXPECT_FALSE(m_pLand->IsRectSolid(300.0f, 80.0f, 5.0f, 5.0f));
    EXPECT_TRUE(m_pLand->IsCircleClear(300.0f, 100.0f, 10.0f));
    // The disc reaches down to y 80, row 607, which is below the surface. With its centre at 100
    // it stops at row 587.
    EXPECT_FALSE(m_pLand->IsCircleClear(300.0f, 90.0f, 10.0f));
}

TEST_F(LandscapeQueriesTest, NormalsAndLineHits)
{
    LandVector n{};
    // Starts as true so that the false expected below must have been written by the call.
    bool bDegenerate = true;
    m_pLand->GetNormal(&n, 30.0f, 84.0f, 0.0f, 0.0f, &bDegenerate);
    EXPECT_FLOAT_EQ(n.x, 0.0f);
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    EXPECT_FALSE(bDegenerate) << "flat floor";
    m_pLand->GetNormal(&n, 30.0f, 200.0f, 0.0f, 0.0f, &bDegenerate);
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    EXPECT_FALSE(bDegenerate) << "open air";
    // Deep in land there is no surface to read, so the normal is the motion reversed and
    // normalised: (3, 4) has length 5, giving (-0.6, -0.8). Without motion it falls back to
    // straight down.
    m_pLand->GetNormal(&n, 30.0f, 30.0f, 3.0f, 4.0f, &bDegenerate);
    EXPECT_NEAR(n.x, -0.6f, 1e-3f);
    EXPECT_NEAR(n.y, -0.8f, 1e-3f);
    EXPECT_TRUE(bDegenerate) << "buried: reversed motion";
    m_pLand->GetNormal(&n, 30.0f, 30.0f, 0.0f, 0.0f, &bDegenerate);
    EXPECT_FLOAT_EQ(n.x, 0.0f);
    EXPECT_FLOAT_EQ(n.y, -1.0f);
    EXPECT_TRUE(bDegenerate);
    // x 99 is column 198, two columns left of the bump, so the normal leans away from it. The
    // degenerate flag is optional and may be null.
    m_pLand->GetNormal(&n, 99.0f, 84.0f, 0.0f, 0.0f, nullptr); // left of the bump
    EXPECT_LT(n.x, 0.0f);

    // The end point is both input and output: a hit overwrites it with the contact point and a
    // miss leaves it alone. It is therefore set again before each call.
    LandVector to{60.0f, 200.0f, 0.0f};
    EXPECT_TRUE(m_pLand->LineHit(LandVector{30.0f, 10.0f, 0.0f}, &to)) << "from inside land";
    EXPECT_FLOAT_EQ(to.x, 30.0f);
    EXPECT_FLOAT_EQ(to.y, 10.0f);
    to = LandVector{60.0f, 250.0f, 0.0f};
    EXPECT_FALSE(m_pLand->LineHit(LandVector{30.0f, 200.0f, 0.0f}, &to)) << "through air";
    EXPECT_FLOAT_EQ(to.x, 60.0f);
    EXPECT_FLOAT_EQ(to.y, 250.0f);
    to = LandVector{30.0f, 10.0f, 0.0f};
    EXPECT_TRUE(m_pLand->LineHit(LandVector{30.0f, 200.0f, 0.0f}, &to));
    EXPECT_FLOAT_EQ(to.x, 30.0f);
    EXPECT_FLOAT_EQ(to.y, 84.0f) << "the last free row";
}

TEST_F(LandscapeQueriesTest, ChunkConversions)
{
    EXPECT_EQ(m_pLand->GetChunkColumns(), 48u);
    EXPECT_EQ(m_pLand->GetChunkRows(), 48u);
    // A chunk is 1536 / 48 = 32 columns wide and 768 / 48 = 16 rows high. World x 100 is column
    // 200, and 200 / 32 gives 6; y 100 is row 567, and 567 / 16 gives 35.
    EXPECT_EQ(m_pLand->WorldXToChunkColumn(100.0f), 6u);
    EXPECT_EQ(m_pLand->WorldYToChunkRow(100.0f), 35u);
    // The way back gives the middle of the chunk, not its edge: row 8 is y 379.5, and column 32 +
    // 16 = 48 is x 24.
    EXPECT_FLOAT_EQ(m_pLand->ChunkRowToWorldY(0), 379.5f);
    EXPECT_FLOAT_EQ(m_pLand->ChunkColumnToWorldX(1), 24.0f);
    // Chunks are numbered row by row: 3 * 48 + 2 = 146.
    EXPECT_EQ(m_pLand->GetChunkIndex(2, 3), 146);
}
} // namespace
