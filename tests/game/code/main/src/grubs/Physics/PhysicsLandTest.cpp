// The landscape shape tests, their contact generators, the disc table, and
// the queries built on them (rays, explorations, blasts, landscape
// contacts), against small maps built in the test with the landscape's own
// span builder.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "PhysicsTestSupport.h"
#include "grubs/framework/StaticToken.h"
#include "PhysicsLandSupport.h"
#include "support/AssertCatcher.h"


// The 0.45 added to the radius keeps the end columns from collapsing: for radius 1, column -1
// gives 1.45 squared minus 1, or 1.1025, whose root truncates to 1 rather than 0. The column
// argument runs from 0 to 2r, so the centre sits at index r.
TEST(PhysicsLand, DiscTableHoldsTheRoundedDiscColumnHeights)
{
    PhysicsWorld world;
    for (int32_t r = 1; r <= PhysicsMan::kMaxAvatarRadius; ++r)
        for (int32_t j = -r; j <= r; ++j)
        {
            const double q = (r + 0.45) * (r + 0.45) - double(j) * double(j);
            const int32_t h = int32_t(std::sqrt(float(q)));
            ASSERT_EQ(h, world.Man().DiscHeight(r, j + r)) << "radius " << r << " column " << j;
        }
    EXPECT_EQ(1, world.Man().DiscHeight(1, 0));
    EXPECT_EQ(300, world.Man().DiscHeight(300, 300));
}

// RowY(592) is 87.5, and at two pixels per unit the circle's centre falls on column 200 with
// columns 190 to 210 in reach. A column is recorded when its lowest disc row passes 600, so its
// height must be at least 9. That holds for offsets -5 to 5, which makes 11 records.
TEST(PhysicsLand, CircleOnFlatLandRecordsTheCoveredColumnsAndChoosesThreeContacts)
{
    LandWorld w;
    w.land.Flat(600);
    // Pixel radius 10, centre on row 592: the disc reaches rows 582 .. 602.
    const AvatarIndex_t c = w.world.Circle(100.0f, TestLand::RowY(592), 5.0f, 1.0f);
    ASSERT_TRUE(w.Test(c, w.Land()));
    int32_t nExpected = 0;
    for (int32_t j = 0; j <= 20; ++j)
        if (600 < 592 + w.Man().DiscHeight(10, j))
            ++nExpected;
    ASSERT_EQ(nExpected, w.Man().m_nGenInputs);
    const PhysicsOverlap& first = w.Man().m_aOverlaps[0];
    // The uncovered columns split evenly between the two sides: 190 + (21 - 11) / 2 = 195.
    EXPECT_EQ(200 - 10 + (21 - nExpected) / 2, first.nColumn);
    ASSERT_EQ(3, w.Man().m_nPenetrationCount);
    const int32_t n = nExpected;
    // The contacts come out as first, last, middle, not left to right: records 0, 10 and 5, on
    // columns 195, 205 and 200.
    const int32_t chosen[3] = {0, n - 1, n / 2};
    for (int k = 0; k < 3; ++k)
    {
        const PhysicsContact& ct = w.Man().m_aContacts[k];
        const PhysicsOverlap& o = w.Man().m_aOverlaps[chosen[k]];
        EXPECT_FLOAT_EQ(float(o.nColumn) * 0.5f, ct.m_vPoint.x);
        EXPECT_FLOAT_EQ(TestLand::RowY(o.nRowA), ct.m_vPoint.y);
        // From the circle (A) into the land (B).
        EXPECT_LT(ct.m_vNormal.y, 0.0f);
        EXPECT_NEAR(1.0f, ct.m_vNormal.Length(), 1e-5f);
    }
    // The middle record lies under the centre: straight down.
    EXPECT_NEAR(0.0f, w.Man().m_aContacts[2].m_vNormal.x, 1e-5f);

    // Swapped, every normal turns round.
    ASSERT_TRUE(w.Test(w.Land(), c));
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(w.Man().m_aContacts[k].m_vNormal.y, 0.0f);

    // Lifted clear of the land: nothing.
    w.world.A(c).m_vNewPos.y += 10.0f;
    // Only m_vNewPos was moved, so this also shows that the pair test reads the new pose. Ten
    // units are 20 pixels, which puts the lowest disc row at 582, above the land's top at 600.
    EXPECT_FALSE(w.Test(c, w.Land()));
}

TEST(PhysicsLand, ATinyCircleIsAPointWithOneUpwardContact)
{
    LandWorld w;
    w.land.Flat(600);
    const AvatarIndex_t c = w.world.Circle(100.0f, TestLand::RowY(650), 0.2f, 1.0f);
    // The normal stays (0, 1) in both orders, unlike that of a larger circle, which turns round
    // when the pair is swapped.
    for (AvatarIndex_t first : {c, w.Land()})
    {
        ASSERT_TRUE(w.Test(first, first == c ? w.Land() : c));
        ASSERT_EQ(1, w.Man().m_nPenetrationCount);
        EXPECT_EQ(0.0f, w.Man().m_aContacts[0].m_vNormal.x);
        EXPECT_EQ(1.0f, w.Man().m_aContacts[0].m_vNormal.y);
    }
    const PhysicsOverlap* p = nullptr;
    // The pair test hits here, yet this query reports no columns for the same circle, so a zero
    // count does not mean that the avatar is clear of the land.
    EXPECT_EQ(0, w.Man().GetLandscapeContacts(c, &p));
    w.world.A(c).m_vNewPos.y = TestLand::RowY(590);
    EXPECT_FALSE(w.Test(c, w.Land()));
}

TEST(PhysicsLand, BoxOnLandRecordsEveryOverlappedRowAndUsesTheFirstAndLast)
{
    LandWorld w;
    // Box of half extents 5 x 5 (pixels 190 .. 210 across, rows bottom-20 ..
    // bottom).
    const float y = TestLand::RowY(600) + 5.0f;
    const AvatarIndex_t b = w.world.Box(100.0f, y, 5.0f, 5.0f, -1.0f);
    w.world.A(b).m_fMomentOfInertia = -1.0f;
    const int32_t bottom = w.land.Land().WorldToPixelY(y - 5.0f);
    ASSERT_EQ(600, bottom);
    // A land top level with the box's bottom row counts as touching, not overlapping, and gives
    // nothing. One row higher, rows 599 and 600 are both recorded across the 21 columns 190 to
    // 210, hence 42 records.
    struct Case
    {
        int32_t nTop;
        int32_t nRecords;
    } cases[] = {{bottom, 0}, {bottom - 1, 2 * 21}, {bottom + 5, 0}};
    for (const Case& k : cases)
    {
        w.land.Flat(k.nTop);
        const bool bHit = w.Test(b, w.Land());
        ASSERT_EQ(k.nRecords > 0, bHit) << k.nTop;
        if (!bHit)
            continue;
        ASSERT_EQ(k.nRecords, w.Man().m_nGenInputs);
        ASSERT_EQ(2, w.Man().m_nPenetrationCount);
        const PhysicsContact& a = w.Man().m_aContacts[0];
        const PhysicsContact& z = w.Man().m_aContacts[1];
        EXPECT_FLOAT_EQ(95.0f, a.m_vPoint.x);
        EXPECT_FLOAT_EQ(TestLand::RowY(bottom - 1), a.m_vPoint.y);
        EXPECT_FLOAT_EQ(105.0f, z.m_vPoint.x);
        EXPECT_FLOAT_EQ(TestLand::RowY(bottom), z.m_vPoint.y);
        // Into the land from the box.
        EXPECT_LT(a.m_vNormal.y, 0.0f);
        ASSERT_TRUE(w.Test(w.Land(), b));
        EXPECT_GT(w.Man().m_aContacts[0].m_vNormal.y, 0.0f);
    }
}

TEST(PhysicsLand, GeneratorsMakeOneTwoOrThreeContacts)
{
    LandWorld w;
    w.land.Flat(600);
    const AvatarIndex_t c = w.world.Circle(100.0f, 100.0f, 5.0f, 1.0f);
    // The generators are driven directly: the pair, the centre, the velocity and the overlap
    // records are filled in by hand, so the number of inputs can be set freely.
    w.Man().SetPair(c, w.Land());
    w.Man().m_vGenCentre = {100.0f, 100.0f};
    w.Man().m_vGenVelocity = {0.0f, -1.0f};
    for (int32_t i = 0; i < 5; ++i)
        w.Man().m_aOverlaps[i] = {190 + i, 600, 0, 0};
    struct Case
    {
        int32_t nInputs, nCircle, nBox;
    } cases[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 2}, {5, 3, 2}};
    // The exact counts on every pass show that each generator starts its contact list afresh
    // instead of adding to the previous one.
    for (const Case& k : cases)
    {
        w.Man().m_nGenInputs = k.nInputs;
        w.Man().GenCircleLand();
        EXPECT_EQ(k.nCircle, w.Man().m_nPenetrationCount) << k.nInputs;
        if (k.nInputs == 5)
        {
            // First, last, middle.
            EXPECT_FLOAT_EQ(95.0f, w.Man().m_aContacts[0].m_vPoint.x);
            EXPECT_FLOAT_EQ(97.0f, w.Man().m_aContacts[1].m_vPoint.x);
            EXPECT_FLOAT_EQ(96.0f, w.Man().m_aContacts[2].m_vPoint.x);
        }
        w.Man().GenBoxLand();
        EXPECT_EQ(k.nBox, w.Man().m_nPenetrationCount) << k.nInputs;
    }
    // A centre on the overlap point itself: (0, -1) whichever side it is.
    w.Man().m_nGenInputs = 1;
    // Column 190 times 0.5 is 95, so the centre coincides with record 0 and the offset between
    // them has no length to normalise.
    w.Man().m_vGenCentre = {95.0f, TestLand::RowY(600)};
    for (bool bSwapped : {false, true})
    {
        w.Man().m_bTestSwapped = bSwapped;
        w.Man().GenCircleLand();
        EXPECT_EQ(0.0f, w.Man().m_aContacts[0].m_vNormal.x);
        EXPECT_EQ(-1.0f, w.Man().m_aContacts[0].m_vNormal.y);
    }
}

TEST(PhysicsLand, LimitsAreReportedAndHeld)
{
    LandWorld w;
    w.land.Flat(600);
    AssertCatcher asserts;
    // A circle of 300 pixels' radius reads the last run of the table.
    const AvatarIndex_t c = w.world.Circle(300.0f, TestLand::RowY(600), 150.0f, 1.0f);
    // The radius check is strict, so 300 is reported even though the table has a run for it, and
    // the test still carries on to find the overlap.
    EXPECT_TRUE(w.Test(c, w.Land()));
    EXPECT_TRUE(asserts.Saw("nRadius < kMaxAvatarRadius"));
    // The contact list stops at 256.
    w.Man().m_nPenetrationCount = 0;
    // The count is cleared first because the circle's own contacts are still in the list. Of these
    // 300 calls, the last 44 must be dropped.
    for (int i = 0; i < 300; ++i)
        w.Man().AddContact({0.0f, 0.0f}, {0.0f, 1.0f});
    EXPECT_EQ(256, w.Man().m_nPenetrationCount);
    EXPECT_TRUE(asserts.Saw("Imminent memory stomp!"));
}

TEST(PhysicsLand, LandscapeContactsGiveMiddleRowsOrRangesWhileSimulating)
{
    LandWorld w;
    w.land.Flat(600);
    const AvatarIndex_t c = w.world.Circle(100.0f, TestLand::RowY(600), 2.0f, 1.0f);
    const PhysicsOverlap* p = nullptr;
    const int32_t n = w.Man().GetLandscapeContacts(c, &p);
    ASSERT_GT(n, 0);
    // The records live in the manager's own array, so they have to be read before another query
    // refills it.
    ASSERT_EQ(w.Man().m_aOverlaps, p);
    // Centre on row 600, pixel radius 4: the middle column covers 600 .. 604.
    const PhysicsOverlap& mid = p[n / 2];
    EXPECT_EQ(200, mid.nColumn);
    // Outside a simulation nRowA is the middle of the covered range, (600 + 604) / 2 = 602;
    // between BeginSimulation and EndSimulation it is the range's top, with the bottom in nRowB.
    EXPECT_EQ(602, mid.nRowA);

    w.Man().BeginSimulation();
    const int32_t m = w.Man().GetLandscapeContacts(c, &p);
    w.Man().EndSimulation();
    ASSERT_EQ(n, m);
    EXPECT_EQ(600, p[m / 2].nRowA);
    EXPECT_EQ(604, p[m / 2].nRowB);
    EXPECT_EQ(0, w.Man().m_nPenetrationCount);
}

TEST(PhysicsLand, CirclesAndBoxesDroppedOnACaveSettleAndStayStill)
{
    std::vector<int32_t> tops(1536);
    // Each 40-pixel band dips by up to 10 rows in its middle, and every second band lies 20 rows
    // lower, so tops range from 560 to 590. Column 50, for example, gives 560 + 20 + 10 / 2 = 585.
    for (int32_t x = 0; x < 1536; ++x)
        tops[size_t(x)] = 560 + ((x / 40) % 2) * 20 + (x % 40 < 20 ? (x % 40) : 40 - (x % 40)) / 2;
    LandWorld w;
    w.land.Columns(tops);
    std::vector<AvatarIndex_t> bodies;
    for (int i = 0; i < 20; ++i)
    {
        // Bodies start 25 units apart and at most 3 units in half width, so none overlap at first,
        // and the last, at x 535, is still over the map.
        const float x = 60.0f + float(i) * 25.0f;
        AvatarIndex_t u = i % 2 ? w.world.Circle(x, 150.0f, 3.0f, 1.0f, 0.2f, 0.8f)
                                : w.world.Box(x, 150.0f, 3.0f, 2.0f, 1.0f, 0.2f, 0.8f);
        bodies.push_back(u);
    }
    for (AvatarIndex_t u : bodies)
        w.Man().GetWork(u).m_uMaskA = 0xFFFFFFFFu;
    auto step = [&](int n) {
        for (int k = 0; k < n; ++k)
        {
            // The downward pull is added by hand before every update.
            for (AvatarIndex_t u : bodies)
                w.world.A(u).AddVelocity({0.0f, -0.1f});
            w.Man().LogicalUpdate(0);
        }
    };
    step(300);
    std::vector<XVector2f> rest;
    for (AvatarIndex_t u : bodies)
    {
        // The lowest ground is row 590, or y 88.5, so a centre at or below 83.5 has gone through
        // it.
        const PhysicsAvatar& a = w.world.A(u);
        // On the land, not through it and not still falling.
        EXPECT_GT(a.m_vPos.y, TestLand::RowY(600)) << u;
        // The highest ground is row 560, or y 103.5, which leaves room for a body resting on a
        // peak or on another body.
        EXPECT_LT(a.m_vPos.y, 120.0f) << u;
        rest.push_back(a.m_vPos);
    }
    // The pull goes on during these steps, so a body that had only paused would drift past the
    // half unit, one pixel, allowed below.
    step(100);
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const PhysicsAvatar& a = w.world.A(bodies[i]);
        EXPECT_NEAR(rest[i].x, a.m_vPos.x, 0.5f) << i;
        EXPECT_NEAR(rest[i].y, a.m_vPos.y, 0.5f) << i;
    }
}
