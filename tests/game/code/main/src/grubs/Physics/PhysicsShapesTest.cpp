// Descriptor shapes against the landscape, circles, boxes, each other and
// rays; their generators; and the descriptor services (map bounds, the
// water grid, carving the land under a shape).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PhysicsLandSupport.h"
#include "grubs/Physics/PhysicsPixels.h"
#include "support/AssertCatcher.h"

namespace
{
// One centre value serves both axes, and the rim counts as inside: for c 16 and r 10, (26, 16)
// gives 100 <= 100 and is solid, while (27, 16) gives 121 and is not.
bool InDisc(int32_t x, int32_t y, int32_t c, int32_t r)
{
    return (x - c) * (x - c) + (y - c) * (y - c) <= r * r;
}
} // namespace

TEST(PhysicsShapes, PixelFramesTakeTheWholeDegreeOfTheCommittedAngle)
{
    // Expected results of rounding to the nearest degree and wrapping into 0 to 359. 359.6 rounds
    // to 360 and wraps to 0, and 721 wraps to 1. Below zero the results fit adding a half and
    // cutting towards zero: -1 becomes -0.5 and then 0, while -2 becomes -1.5, then -1, which
    // wraps to 359.
    struct Case
    {
        float fDegrees;
        int32_t nWhole;
    } cases[] = {{0.0f, 0}, {0.49f, 0}, {0.51f, 1}, {359.6f, 0}, {-1.0f, 0}, {-2.0f, 359}, {721.0f, 1}};
    for (const Case& k : cases)
        EXPECT_EQ(k.nWhole, PhysicsPixels::WholeDegree(k.fDegrees * 0.017453292f)) << k.fDegrees;

    LandWorld w;
    w.land.Flat(700);
    // A quarter disc: its centre of mass lies off the image centre.
    w.AddDescriptor("Quarter", 32, [](int32_t x, int32_t y) { return x >= 16 && y >= 16 && InDisc(x, y, 16, 12); });
    const AvatarIndex_t d = w.DescriptorAvatar("Quarter", 100.0f, 200.0f);
    PhysicsAvatar& D = w.Man().GetAvatar(d);
    // The image follows the committed angle; the centre the new position.
    D.m_fAngle = 30.4f * 0.017453292f;
    PhysicsPixels::Image m;
    // Place turns the avatar's position and angle into pixel terms. The angle of 30.4 degrees must
    // come out as whole degree 30, which then selects the descriptor's column data for that angle.
    ASSERT_TRUE(PhysicsPixels::Place(w.land.Land(), D, w.descriptors[0].get(), &m));
    EXPECT_EQ(30, m.nAngle);
    const AvatarDescriptor& desc = *w.descriptors[0];
    // World x 100 is pixel column 200, at two pixels to the unit. The centre of mass offset is cut
    // to whole pixels before use, subtracted from the column and added to the row because rows
    // count downwards.
    EXPECT_EQ(200 - int32_t(desc.m_vCentreOfMass.x), m.nX0);
    EXPECT_EQ(w.land.Land().WorldToPixelY(200.0f) + int32_t(desc.m_vCentreOfMass.y), m.nY0);
    // Half of the 32 pixel image is 16, so nR0 lies 16 rows below the centre and samples are
    // counted upwards from it. The first column is likewise 16 left of the centre plus the first
    // used column at 30 degrees.
    EXPECT_EQ(m.nY0 + 16, m.nR0);
    EXPECT_EQ(m.nX0 - 16 + desc.m_aAngles[30].nFirstColumn, m.nFirst);
}

// Rebuilds the expected overlap records from the placed image and compares them one by one with
// those the pair test left in the manager, so the order of columns and spans matters as well as
// the values.
TEST(PhysicsShapes, DescriptorOnLandRecordsRowRangesAndContactsAtHalfRows)
{
    LandWorld w;
    w.land.Flat(600);
    w.AddDescriptor("Disc", 32, [](int32_t x, int32_t y) { return InDisc(x, y, 16, 10); });
    // Centre 6 pixels above the land: the disc's lower part is in it.
    const AvatarIndex_t d = w.DescriptorAvatar("Disc", 100.0f, TestLand::RowY(594));
    ASSERT_TRUE(w.Test(d, w.Land()));
    PhysicsPixels::Image m;
    ASSERT_TRUE(PhysicsPixels::Place(w.land.Land(), w.Man().GetAvatar(d), w.descriptors[0].get(), &m));
    std::vector<PhysicsOverlap> expected;
    for (int32_t c = m.nFirst; c <= m.nLast; ++c)
        m.ForSpans(c, [&](int32_t f, int32_t l) {
            // Samples run upwards from nR0 and rows run downwards, so the span's last sample gives
            // its top row and its first sample gives the bottom.
            const int32_t top = m.nR0 - l, bottom = m.nR0 - f;
            // The comparison is strict, so a span that only touches row 600 leaves no record. One
            // that goes deeper is clipped to the land: rows 590 to 604 are recorded as 600 to 604.
            if (600 < bottom && top < 767)
                expected.push_back({c, top > 600 ? top : 600, bottom < 767 ? bottom : 767, 0});
        });
    ASSERT_EQ(int32_t(expected.size()), w.Man().m_nGenInputs);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].nColumn, w.Man().m_aOverlaps[i].nColumn);
        EXPECT_EQ(expected[i].nRowA, w.Man().m_aOverlaps[i].nRowA);
        EXPECT_EQ(expected[i].nRowB, w.Man().m_aOverlaps[i].nRowB);
    }
    // However many columns overlap, this pair is reduced to three contacts, unlike the box pair
    // further down, which keeps one per record.
    ASSERT_EQ(3, w.Man().m_nPenetrationCount);
    const PhysicsOverlap& o = w.Man().m_aOverlaps[0];
    // The contact lies at the middle of the recorded rows, with halves kept. Rows 600 and 604
    // average to 602, which is y (767 - 602) / 2 = 82.5.
    EXPECT_FLOAT_EQ((767.0f - float(o.nRowA + o.nRowB) * 0.5f) * 0.5f, w.Man().m_aContacts[0].m_vPoint.y);
    for (int k = 0; k < 3; ++k)
        EXPECT_LT(w.Man().m_aContacts[k].m_vNormal.y, 0.0f);
    // Normals point from the first avatar to the second, so naming the land first turns them from
    // downwards to upwards.
    ASSERT_TRUE(w.Test(w.Land(), d));
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(w.Man().m_aContacts[k].m_vNormal.y, 0.0f);
    // Lifted clear: nothing.
    w.Man().GetAvatar(d).m_vNewPos.y += 20.0f;
    EXPECT_FALSE(w.Test(d, w.Land()));
}

TEST(PhysicsShapes, DescriptorAndCircleMeetInOneWeightedContact)
{
    LandWorld w;
    // Land that starts at row 767 has its surface at y 0, far below the shapes at y 100, so only
    // the two shapes under test can meet.
    w.land.Flat(767);
    w.AddDescriptor("Disc", 32, [](int32_t x, int32_t y) { return InDisc(x, y, 16, 10); });
    // A bar two pixels thick: its spans are one sample high.
    w.AddDescriptor("Bar", 32, [](int32_t x, int32_t y) { return x >= 4 && x <= 27 && (y == 15 || y == 16); });
    const AvatarIndex_t d = w.DescriptorAvatar("Disc", 100.0f, 100.0f);
    // The disc's radius of 10 samples is 5 units and the circle's is 2. With centres 6 apart they
    // overlap by about one unit, straight above the disc's centre.
    const AvatarIndex_t c = w.world.Circle(100.0f, 100.0f + 6.0f, 2.0f, 1.0f);
    ASSERT_TRUE(w.Test(d, c));
    ASSERT_EQ(1, w.Man().m_nPenetrationCount);
    const PhysicsContact& ct = w.Man().m_aContacts[0];
    EXPECT_NEAR(100.0f, ct.m_vPoint.x, 0.5f);
    EXPECT_GT(ct.m_vPoint.y, 100.0f);
    EXPECT_GT(ct.m_vNormal.y, 0.9f);
    // The circle first: the normal turns round.
    ASSERT_TRUE(w.Test(c, d));
    EXPECT_LT(w.Man().m_aContacts[0].m_vNormal.y, -0.9f);
    // Apart: nothing.
    w.Man().GetAvatar(c).m_vNewPos.y += 20.0f;
    EXPECT_FALSE(w.Test(d, c));

    const AvatarIndex_t bar = w.DescriptorAvatar("Bar", 300.0f, 100.0f);
    const AvatarIndex_t c2 = w.world.Circle(300.0f, 100.0f, 2.0f, 1.0f);
    // The circle is centred on the bar and still makes no contact: spans whose two ends are only
    // one sample apart do not count as an overlap in this test.
    EXPECT_FALSE(w.Test(bar, c2));
}

TEST(PhysicsShapes, DescriptorAndBoxPushAlongTheBoxFaces)
{
    LandWorld w;
    w.land.Flat(767);
    w.AddDescriptor("Square", 32, [](int32_t x, int32_t y) { return x >= 8 && x <= 24 && y >= 8 && y <= 24; });
    // A box 20 x 40 pixels.
    const AvatarIndex_t b = w.world.Box(100.0f, 100.0f, 5.0f, 10.0f, -1.0f);
    w.Man().GetAvatar(b).m_fMomentOfInertia = -1.0f;
    // The square resting on the box's top, a little sunk in.
    const AvatarIndex_t d = w.DescriptorAvatar("Square", 100.0f, 100.0f + 10.0f + 2.5f);
    ASSERT_TRUE(w.Test(d, b));
    ASSERT_GT(w.Man().m_nPenetrationCount, 2);
    // One contact per record.
    EXPECT_EQ(w.Man().m_nGenInputs, w.Man().m_nPenetrationCount);
    // m_anGenBox holds the box in pixels: entries 0 and 1 are its left and right columns, 2 and 3
    // its top and bottom rows. The checks below use it to tell which face a record belongs to.
    const int32_t top = w.Man().m_anGenBox[2];
    int nInner = 0;
    for (int32_t i = 0; i < w.Man().m_nPenetrationCount; ++i)
    {
        const PhysicsOverlap& o = w.Man().m_aOverlaps[i];
        // Records in the box's outermost columns belong to its sides or corners and are not held
        // to the top face's normal. The columns between must start at the top row and push
        // straight down.
        if (o.nColumn == w.Man().m_anGenBox[0] || o.nColumn == w.Man().m_anGenBox[1])
            continue;
        ++nInner;
        EXPECT_EQ(top, o.nRowA);
        EXPECT_EQ(0.0f, w.Man().m_aContacts[i].m_vNormal.x);
        EXPECT_EQ(-1.0f, w.Man().m_aContacts[i].m_vNormal.y);
    }
    // Without this count the loop could pass by skipping every record.
    EXPECT_GT(nInner, 0);
    ASSERT_TRUE(w.Test(b, d));
    EXPECT_EQ(1.0f, w.Man().m_aContacts[1].m_vNormal.y);

    // Against the box's left side, away from its corners: (1, 0).
    PhysicsAvatar& D = w.Man().GetAvatar(d);
    // The centre moves to x 92, which puts the square's right side near 96 against the box's left
    // side at 95. Both positions are set, so the avatar has no movement between them.
    D.m_vPos = D.m_vNewPos = {100.0f - 5.0f - 4.0f + 1.0f, 100.0f};
    ASSERT_TRUE(w.Test(d, b));
    bool bSide = false;
    // Looks for a record in the box's left column that starts at neither its top nor its bottom
    // row; there the normal must be purely sideways. bSide makes sure at least one was found.
    for (int32_t i = 0; i < w.Man().m_nPenetrationCount; ++i)
        if (w.Man().m_aOverlaps[i].nColumn == w.Man().m_anGenBox[0] && w.Man().m_aOverlaps[i].nRowA != top &&
            w.Man().m_aOverlaps[i].nRowA != w.Man().m_anGenBox[3])
        {
            bSide = true;
            EXPECT_EQ(1.0f, w.Man().m_aContacts[i].m_vNormal.x);
            EXPECT_EQ(0.0f, w.Man().m_aContacts[i].m_vNormal.y);
        }
    EXPECT_TRUE(bSide);
}

TEST(PhysicsShapes, DescriptorPairsTakeTheFrameOfTheLargerShape)
{
    LandWorld w;
    w.land.Flat(767);
    w.AddDescriptor("Big", 48, [](int32_t x, int32_t y) { return InDisc(x, y, 24, 18); });
    w.AddDescriptor("Small", 32, [](int32_t x, int32_t y) { return InDisc(x, y, 16, 8); });
    // Big on the left, small on the right, overlapping.
    const AvatarIndex_t big = w.DescriptorAvatar("Big", 100.0f, 100.0f);
    // The radii are 18 and 8 samples, or 9 and 4 units. Their sum of 13 exceeds the distance of
    // 12, so the discs overlap by about one unit.
    const AvatarIndex_t small = w.DescriptorAvatar("Small", 100.0f + 12.0f, 100.0f);
    for (bool bBigFirst : {true, false})
    {
        ASSERT_TRUE(bBigFirst ? w.Test(big, small) : w.Test(small, big));
        // The larger descriptor supplies the frame whichever way the pair is named. m_nGenSource
        // tells its place in the pair: 0 when it comes first, 1 when it comes second.
        EXPECT_EQ(w.descriptors[0].get(), w.Man().m_pGenDescriptor);
        EXPECT_EQ(bBigFirst ? 0 : 1, w.Man().m_nGenSource);
        ASSERT_GT(w.Man().m_nPenetrationCount, 0);
        // The choice of frame must not leak into the normals. They still point from the first
        // avatar to the second: to the right when the big one is first, to the left otherwise.
        for (int32_t i = 0; i < w.Man().m_nPenetrationCount; ++i)
            EXPECT_EQ(bBigFirst, w.Man().m_aContacts[i].m_vNormal.x > 0.0f) << i;
    }
    w.Man().GetAvatar(small).m_vNewPos.x += 30.0f;
    EXPECT_FALSE(w.Test(big, small));
}

TEST(PhysicsShapes, RaysHitDescriptorsAndTheLand)
{
    LandWorld w;
    w.land.Flat(600);
    w.AddDescriptor("Disc", 32, [](int32_t x, int32_t y) { return InDisc(x, y, 16, 10); });
    const AvatarIndex_t d = w.DescriptorAvatar("Disc", 100.0f, 200.0f);
    // The avatar was placed without a step, so its broadphase entry is brought up to date before
    // any ray is cast.
    w.Man().UpdateBroadphase(d);
    RayCastResult r;
    const float t = w.Man().RayCast({60.0f, 200.0f}, {140.0f, 200.0f}, 1, ~0u, &r);
    EXPECT_EQ(d, r.m_Avatar.GetIdent());
    // The ray is 80 units long with the disc's centre halfway. The surface is 5 units earlier, so
    // the hit is at 35 / 80 = 0.4375, and the tolerance of 0.02 allows 1.6 units for the pixel
    // outline.
    EXPECT_NEAR(0.5f - 5.0f / 80.0f, t, 0.02f);
    // Straight down past the disc onto the land (row 600 is y 83.5).
    const float u = w.Man().RayCast({40.0f, 200.0f}, {40.0f, 0.0f}, 1, ~0u, &r);
    EXPECT_EQ(w.Land(), r.m_Avatar.GetIdent());
    EXPECT_NEAR((200.0f - 83.5f) / 200.0f, u, 0.01f);
    // From inside the land: 0.
    EXPECT_EQ(0.0f, w.Man().RayCast({40.0f, 50.0f}, {40.0f, 10.0f}, 1, ~0u, nullptr));
}

TEST(PhysicsShapes, AMissingDescriptorIsReportedAndFindsNothing)
{
    LandWorld w;
    w.land.Flat(600);
    AssertCatcher asserts;
    // The name was never added as a descriptor, so the avatar keeps index -1. It is placed right
    // at the land's surface, so the empty result below comes from the missing shape and not from
    // distance.
    const AvatarIndex_t d = w.DescriptorAvatar("Nothing", 100.0f, TestLand::RowY(600));
    EXPECT_EQ(-1, w.Man().GetAvatar(d).m_nDescriptor);
    EXPECT_FALSE(w.Test(d, w.Land()));
    EXPECT_TRUE(asserts.Saw("a descriptor shape without a loaded descriptor"));
}

TEST(PhysicsShapes, ShapesInsideTheMapStopAtEveryEdge)
{
    LandWorld w;
    w.land.Flat(767);
    w.AddDescriptor("Disc", 32, [](int32_t x, int32_t y) { return InDisc(x, y, 16, 10); });
    const AvatarIndex_t d = w.DescriptorAvatar("Disc", 300.0f, 200.0f);
    // The disc reaches 5 units from its centre. At x 6 it starts at 1 and is inside, at x 3 it
    // would start at -2. At y 378 it ends at 383, just under the map's upper edge, and at 382 it
    // would end at 387.
    struct Case
    {
        float x, y;
        bool bInside;
    } cases[] = {{300.0f, 200.0f, true}, {6.0f, 200.0f, true},   {3.0f, 200.0f, false}, {762.0f, 200.0f, true},
                 {766.0f, 200.0f, false}, {300.0f, 378.0f, true}, {300.0f, 382.0f, false}, {300.0f, 6.0f, true},
                 {300.0f, 3.0f, false}};
    for (const Case& k : cases)
    {
        w.Man().GetAvatar(d).m_vNewPos = {k.x, k.y};
        EXPECT_EQ(k.bInside, w.Man().IsShapeInsideMap(d)) << k.x << ", " << k.y;
    }
    AssertCatcher asserts;
    const AvatarIndex_t c = w.world.Circle(10.0f, 10.0f, 1.0f, 1.0f);
    // For a circle the query reports that it is not implemented and still answers true, so callers
    // cannot use it to keep a circle on the map.
    EXPECT_TRUE(w.Man().IsShapeInsideMap(c));
    EXPECT_TRUE(asserts.Saw("not implemented yet"));
}

TEST(PhysicsShapes, WaterObstaclesMarkTheCellsOfTheShapeAtItsAngle)
{
    LandWorld w;
    w.land.Flat(767);
    w.AddDescriptor("Plank", 32, [](int32_t x, int32_t y) { return x >= 4 && x <= 27 && y >= 13 && y <= 18; });
    const AvatarIndex_t d = w.DescriptorAvatar("Plank", 100.0f, 100.0f);
    w.Man().GetAvatar(d).m_uFlags |= kAF_BlocksWater;
    w.Man().PrepareStep();
    for (float fDegrees : {0.0f, 90.0f})
    {
        PhysicsAvatar& D = w.Man().GetAvatar(d);
        D.m_fAngle = fDegrees * 0.017453292f;
        // The new angle is set along with the committed one, so the shape is not caught halfway
        // through a turn.
        D.SetNewAngle(D.m_fAngle);
        // Each angle gets a fresh grid; cells left from the level plank would widen the bounds of
        // the upright one.
        std::vector<uint16_t> grid(256 * 128, 0);
        // A cell per world unit.
        w.Man().RasterizeWaterObstacles(grid.data(), 1.0f, 0.0f);
        // The bounds start inside out. If no cell is marked x1 stays at -1 and x0 at 256, and the
        // assertion after the loops fails instead of measuring an empty box.
        int32_t x0 = 256, x1 = -1, y0 = 128, y1 = -1;
        for (int32_t r = 0; r < 128; ++r)
            for (int32_t c = 0; c < 256; ++c)
                if (grid[size_t(r) * 256 + size_t(c)])
                {
                    EXPECT_EQ(d, grid[size_t(r) * 256 + size_t(c)]);
                    x0 = c < x0 ? c : x0, x1 = c > x1 ? c : x1, y0 = r < y0 ? r : y0, y1 = r > y1 ? r : y1;
                }
        ASSERT_GE(x1, x0) << fDegrees;
        // The plank is 24 samples (12 units) long and 6 (3 units) thick.
        const int32_t nWide = x1 - x0 + 1, nTall = y1 - y0 + 1;
        if (fDegrees == 0.0f)
        {
            EXPECT_NEAR(12, nWide, 1);
            EXPECT_NEAR(3, nTall, 1);
        }
        else
        {
            EXPECT_NEAR(3, nWide, 1);
            EXPECT_NEAR(12, nTall, 1);
        }
        // With one cell per unit and the origin at 0, the shape's centre at (100, 100) is also
        // column 100 and row 100, so the grid's rows count upwards, unlike the land's.
        EXPECT_NEAR(100, (x0 + x1) / 2, 1);
        EXPECT_NEAR(100, (y0 + y1) / 2, 1);
    }
}

TEST(PhysicsShapes, CarvingCutsExactlyTheRecordedColumnRanges)
{
    LandWorld w;
    w.land.Flat(600);
    w.AddDescriptor("Disc", 32, [](int32_t x, int32_t y) { return InDisc(x, y, 16, 10); });
    const AvatarIndex_t d = w.DescriptorAvatar("Disc", 100.0f, TestLand::RowY(594));
    const PhysicsOverlap* p = nullptr;
    const int32_t n = w.Man().GetLandscapeContacts(d, &p);
    ASSERT_GT(n, 0);
    // The records are copied before the handle's calls below, so the checks do not depend on what
    // those calls do with the array the manager handed out.
    const std::vector<PhysicsOverlap> records(p, p + n);
    AvatarHandle h(d, w.Man().GetKey(d));
    EXPECT_TRUE(h.TouchesLandscape());
    EXPECT_TRUE(h.CarveLandscapeUnder());
    const BaseLandscape& land = w.land.Land();
    for (const PhysicsOverlap& o : records)
    {
        // Both ends of a record are cut. At the disc's centre column the record is rows 600 to
        // 604: those five become empty and row 605 must stay solid.
        for (int32_t r = o.nRowA; r <= o.nRowB; ++r)
            EXPECT_FALSE(land.IsSolidPixel(o.nColumn, r)) << o.nColumn << " " << r;
        EXPECT_TRUE(land.IsSolidPixel(o.nColumn, o.nRowB + 1)) << o.nColumn;
    }
    // With exactly the overlapping rows gone, the avatar no longer touches the land although it
    // has not moved.
    EXPECT_FALSE(h.TouchesLandscape());
}
