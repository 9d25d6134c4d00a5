// The mask shape rasteriser: draws, knots, crossings, the flood fill with
// its queue, and the isolated-pixel pass.
#include "grubs/Landscape3D/MaskShape.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "LandGenTestSupport.h"
#include "grubs/Landscape3D/LandscapeMask.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"

namespace landgen_test
{
// A logical update with a seeded stream for the length of a test.
class MaskShapeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        QorSeedLogicRand(1234);
        QorGetLogicRandState(m_auFrom);
    }
    void TearDown() override { TaskManager::SetUpdateType(kUpdateTypeNone); }
    int32_t Draws()
    {
        uint32_t auNow[5];
        QorGetLogicRandState(auNow);
        const int32_t n = CountDraws(m_auFrom, auNow);
        std::copy(auNow, auNow + 5, m_auFrom);
        return n;
    }

    uint32_t m_auFrom[5] = {};
};

RandomLandscapeMask::Shape Polygon(const std::vector<std::pair<uint32_t, uint32_t>>& points, bool bHole = false)
{
    RandomLandscapeMask::Shape s = {};
    s.m_uNumPoints = static_cast<uint32_t>(points.size());
    s.m_eType = bHole ? RandomLandscapeMask::kShape_Hole : RandomLandscapeMask::kShape_Fill;
    s.m_fIncludeChance = 1.0f;
    for (size_t i = 0; i < points.size(); ++i)
    {
        s.m_Points[i].m_uCoordX = points[i].first;
        s.m_Points[i].m_uCoordY = points[i].second;
    }
    return s;
}

TEST_F(MaskShapeTest, IncludeChanceZeroIsStillDecidedByOneDraw)
{
    RandomLandscapeMask mask;
    mask.m_uNumShapes = 2;
    mask.m_Shapes[0] = Ellipse(400, 300, 200, 100, 6, 20, 20, false);
    mask.m_Shapes[0].m_fIncludeChance = 0.0f;
    mask.m_Shapes[1] = mask.m_Shapes[0];
    MaskImage image;
    ASSERT_TRUE(image.Allocate(W, H));
    MaskShapeRasteriser r;
    r.Generate(mask, image);
    // Two decisions and the 24 wave draws; nothing drawn.
    EXPECT_EQ(Draws(), 26);
    EXPECT_EQ(image.Get(400, 300), 0);
}

TEST_F(MaskShapeTest, KnotsOnTheLeftEdgeKeepTheirPlaceWithoutDraws)
{
    RandomLandscapeMask mask;
    mask.m_uNumShapes = 1;
    mask.m_Shapes[0] = Polygon({{0, 100}, {0, 300}});
    mask.m_Shapes[0].m_uSplineRandomX = mask.m_Shapes[0].m_uSplineRandomY = 50;
    MaskShapeRasteriser r;
    r.SetSpreads(50, 50);
    ASSERT_TRUE(r.LayOutLines(mask, 0));
    r.PlaceKnots(mask, 0, W, H);
    EXPECT_EQ(Draws(), 0);
    ASSERT_EQ(r.GetTotalKnots(), 12u);
    for (uint32_t k = 0; k < 6; ++k)
    {
        EXPECT_EQ(r.GetKnot(k).x, 0.0f);
        EXPECT_NEAR(r.GetKnot(k).y, 100.0f + k * 200.0f / 6.0f, 0.001f);
    }
}

TEST_F(MaskShapeTest, LineLengthsGiveOneKnotPerFortyPixelsAndOne)
{
    RandomLandscapeMask mask;
    mask.m_uNumShapes = 1;
    // Lines of 79.9 (79 x 12), 80 and the closing line.
    mask.m_Shapes[0] = Polygon({{100, 100}, {179, 112}, {259, 112}});
    MaskShapeRasteriser r;
    ASSERT_TRUE(r.LayOutLines(mask, 0));
    EXPECT_NEAR(r.GetLine(0).m_fDist, 79.9f, 0.01f);
    EXPECT_EQ(r.GetLine(0).uKnots, 2u);
    EXPECT_EQ(r.GetLine(1).m_fDist, 80.0f);
    EXPECT_EQ(r.GetLine(1).uKnots, 3u);
    EXPECT_EQ(Draws(), 0);

    // A shape whose control polygon would not fit is rejected with a report.
    std::vector<std::pair<uint32_t, uint32_t>> zigzag;
    for (uint32_t i = 0; i < 16; ++i)
        zigzag.push_back({i % 2 ? 1535u : 0u, 10 * i + 5 * (i % 2)});
    mask.m_Shapes[0] = Polygon(zigzag);
    AssertCatcher catcher;
    EXPECT_FALSE(r.LayOutLines(mask, 0));
    EXPECT_TRUE(catcher.Saw("The shape's control polygon exceeds kMaxControlPoints"));
}

// A comb of seven long teeth has more than 257 knots: every segment is
// drawn, the last one included, and the drawing ends.
TEST_F(MaskShapeTest, ShapesOfMoreThan257KnotsAreDrawnWhole)
{
    RandomLandscapeMask mask;
    mask.m_uNumShapes = 1;
    mask.m_Shapes[0] = Polygon({{0, 0}, {1500, 0}, {1500, 100}, {40, 100}, {40, 200}, {1500, 200}, {1500, 300},
                                {40, 300}, {40, 400}, {1500, 400}, {1500, 500}, {40, 500}, {40, 600}, {1500, 600},
                                {1500, 700}, {0, 700}});
    MaskShapeRasteriser r;
    ASSERT_TRUE(r.LayOutLines(mask, 0));
    EXPECT_GT(r.GetTotalKnots(), 257u);
    EXPECT_LE(r.GetTotalKnots(), MaskShapeRasteriser::kMaxKnots);
    MaskImage image;
    ASSERT_TRUE(image.Allocate(W, H));
    r.Generate(mask, image);
    // The last two lines, along the top and down the left edge, are drawn.
    for (uint32_t x = 100; x < 1400; x += 100)
        EXPECT_EQ(image.Get(x, 700), 0xFF) << x;
    for (uint32_t y = 50; y < 650; y += 100)
        EXPECT_EQ(image.Get(0, y), 0xFF) << y;
}

TEST(MaskShape, SegmentsThatTouchDoNotCross)
{
    using V = MaskShapeRasteriser::Vec;
    struct Case
    {
        V a, b, c, d;
        bool bCross;
    } cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true},
        {{0, 0}, {10, 10}, {10, 10}, {20, 0}, false}, // shared end point
        {{0, 0}, {10, 0}, {5, 0}, {15, 0}, false},    // collinear overlap
        {{0, 0}, {10, 0}, {5, 0}, {5, 10}, false},    // end on the other
        {{0, 0}, {10, 0}, {0, 5}, {10, 5}, false},    // parallel
    };
    for (const Case& c : cases)
    {
        V at = {};
        EXPECT_EQ(MaskShapeRasteriser::SegmentsCross(c.a, c.b, c.c, c.d, &at), c.bCross);
        if (c.bCross)
        {
            EXPECT_FLOAT_EQ(at.x, 5.0f);
            EXPECT_FLOAT_EQ(at.y, 5.0f);
        }
    }
}

TEST_F(MaskShapeTest, TheCrossingCheckUntanglesOrReducesTheSpreads)
{
    MaskShapeRasteriser r;
    // A figure of eight: the ring's first and fifth lines cross.
    const MaskShapeRasteriser::Vec knots[7] = {{100, 100}, {300, 300}, {500, 100}, {500, 300},
                                              {300, 100}, {100, 300}, {100, 100}};
    r.SetTotalKnots(7);
    for (uint32_t k = 0; k < 7; ++k)
        r.SetKnot(k, knots[k]);
    r.SetSpreads(40, 40);
    r.BuildControlPolygon();
    EXPECT_EQ(r.GetNumControlPoints(), 24u);
    bool bCrossed = false;
    for (uint32_t c = 0; c + 1 < 24 && !bCrossed; ++c)
        for (uint32_t d = c + 1; d + 1 < 24 && !bCrossed; ++d)
            bCrossed = MaskShapeRasteriser::SegmentsCross(r.GetControlPoint(c), r.GetControlPoint(c + 1),
                                                          r.GetControlPoint(d), r.GetControlPoint(d + 1), nullptr);
    ASSERT_TRUE(bCrossed);
    const bool bOk = r.CheckCrossings(W, H);
    uint32_t sx = 0, sy = 0;
    r.GetSpreads(&sx, &sy);
    EXPECT_EQ(sx, bOk ? 40u : 34u);
    EXPECT_EQ(Draws(), 0);
}

TEST_F(MaskShapeTest, HolesCutCavernsAndFillsAddLand)
{
    MaskShapeRasteriser r;
    MaskImage image;
    ASSERT_TRUE(image.Allocate(W, H));
    const RandomLandscapeMask cavern = TestMask(2);
    r.Generate(cavern, image);
    EXPECT_EQ(image.Get(768, 400), 0x00);
    EXPECT_EQ(image.Get(5, 5), 0xFF);
    EXPECT_EQ(image.Get(1530, 760), 0xFF);
    const RandomLandscapeMask island = TestMask(0);
    r.Generate(island, image);
    EXPECT_EQ(image.Get(768, 260), 0xFF);
    EXPECT_EQ(image.Get(5, 700), 0x00);
    EXPECT_GT(Draws(), 24);
}

TEST(MaskShape, FourEqualNeighboursKeepAPixelAndThreeInvertIt)
{
    MaskImage image;
    ASSERT_TRUE(image.Allocate(32, 16));
    // A 3 x 3 block: the first corner has 3 equal neighbours, the pixel
    // beside it then 4 (the corner already cleared), the next again 3.
    for (uint32_t y = 5; y < 8; ++y)
        for (uint32_t x = 10; x < 13; ++x)
            image.Set(x, y, 0xFF);
    MaskShapeRasteriser::RemoveIsolatedPixels(image);
    EXPECT_EQ(image.Get(10, 5), 0x00);
    EXPECT_EQ(image.Get(11, 5), 0xFF);
    EXPECT_EQ(image.Get(12, 5), 0x00);
}

// The plain fill the rasteriser's must match: 4-connected, spreading
// vertically only into rows 1 .. height - 2.
void ReferenceFill(std::vector<uint8_t>& img, int32_t w, int32_t h, int32_t x, int32_t y, uint8_t v)
{
    std::deque<std::pair<int32_t, int32_t>> todo = {{x, y}};
    while (!todo.empty())
    {
        auto [px, py] = todo.front();
        todo.pop_front();
        if (img[py * w + px] == v)
            continue;
        img[py * w + px] = v;
        if (px > 0)
            todo.push_back({px - 1, py});
        if (px + 1 < w)
            todo.push_back({px + 1, py});
        if (py + 1 < h - 1)
            todo.push_back({px, py + 1});
        if (py - 1 > 0)
            todo.push_back({px, py - 1});
    }
}

TEST(MaskShape, FloodFillMatchesAPlainFillWhileTheQueueHolds)
{
    constexpr int32_t w = 256, h = 64;
    MaskImage image;
    ASSERT_TRUE(image.Allocate(w, h));
    std::vector<uint8_t> ref(w * h, 0);
    uint32_t lcg = 99;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            lcg = lcg * 1664525u + 1013904223u;
            const uint8_t v = (lcg >> 24) < 70 ? 0xFF : 0x00;
            image.Set(x, y, v);
            ref[y * w + x] = v;
        }
    image.Set(100, 30, 0);
    ref[30 * w + 100] = 0;
    AssertCatcher catcher;
    MaskShapeRasteriser r;
    r.FloodFill(image, 100, 30, 0xFF);
    ReferenceFill(ref, w, h, 100, 30, 0xFF);
    EXPECT_FALSE(catcher.Saw("Fill queue overflow"));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(image.Get(x, y), ref[y * w + x]) << x << "," << y;
    EXPECT_TRUE(r.GetFillQueue().IsEmpty());
}

TEST(FillQueue, RingOrderAndOverflow)
{
    auto q = std::make_unique<FillQueue>();
    FillQueue::Entry e = {};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(q->Push(i, 2 * i, 0));
    ASSERT_TRUE(q->Pop(&e));
    EXPECT_EQ(e.x, 0);
    AssertCatcher catcher;
    int32_t n = 0;
    while (q->Push(n, 7, 1))
        ++n;
    EXPECT_EQ(n, static_cast<int32_t>(FillQueue::FILL_QUEUESIZE) - 2);
    EXPECT_TRUE(catcher.Saw("Fill queue overflow"));
    EXPECT_EQ(q->GetLength(), FillQueue::FILL_QUEUESIZE);
    ASSERT_TRUE(q->Pop(&e));
    EXPECT_EQ(e.x, 1);
    EXPECT_EQ(e.y, 2);
    // A push equal to the entry before it is reported and still kept.
    catcher.Clear();
    FillQueue r;
    r.Push(4, 4, 0);
    r.Push(4, 4, 0);
    EXPECT_EQ(r.GetLength(), 2u);
    EXPECT_EQ(catcher.Count(), 1u);
}
TEST(FillQueue, EmptyPopWrapAroundAndTheRepeatCheckAtIndexZero)
{
    auto q = std::make_unique<FillQueue>();
    FillQueue::Entry e = {5, 5, 5};
    // An empty pop answers false and leaves the queue and the entry alone.
    EXPECT_FALSE(q->Pop(&e));
    EXPECT_EQ(q->GetLength(), 0u);
    EXPECT_EQ(q->GetHead(), 0u);
    EXPECT_EQ(e.x, 5);
    // 10240 pushes fill it; the next is dropped.
    AssertCatcher catcher;
    for (int32_t i = 0; i < static_cast<int32_t>(FillQueue::FILL_QUEUESIZE); ++i)
        ASSERT_TRUE(q->Push(i, 0, 0));
    EXPECT_EQ(catcher.Count(), 0u);
    EXPECT_FALSE(q->Push(-1, -1, 0));
    EXPECT_TRUE(catcher.Saw("Fill queue overflow"));
    // Emptied, the next entry lands at index 0 again: the repeat check skips
    // it even though it equals the entry stored last at the end.
    while (q->Pop(&e))
    {
    }
    EXPECT_EQ(e.x, static_cast<int32_t>(FillQueue::FILL_QUEUESIZE) - 1);
    EXPECT_EQ(q->GetHead(), 0u);
    catcher.Clear();
    ASSERT_TRUE(q->Push(static_cast<int32_t>(FillQueue::FILL_QUEUESIZE) - 1, 0, 0));
    EXPECT_EQ(catcher.Count(), 0u);
    ASSERT_TRUE(q->Pop(&e));
    EXPECT_EQ(e.x, static_cast<int32_t>(FillQueue::FILL_QUEUESIZE) - 1);
    EXPECT_EQ(q->GetHead(), 1u);
    EXPECT_FALSE(q->Pop(&e));
    EXPECT_EQ(q->GetLength(), 0u);
}
} // namespace landgen_test
