// The editor's brush and line tool on a live, empty landscape: sizes and
// modes, the shapes one stamp paints, the island's margins, a stroke to its
// own start, background over land, mirroring, and a full map that refuses
// the edit before any height changes.
#include "grubs/LandscapeEditor/LandEditorBrush.h"

#include <gtest/gtest.h>

#include "LandEditorTerrainFixture.h"
#include "support/AssertCatcher.h"

namespace
{
// Paints with the brush and the line tool, then counts pixels in the collision spans and in the
// front height map, which have to agree on where land is. Positions are given in pixels through X
// and Y, or directly in landscape units for the line tool. A stroke starts from the previous
// position set on the brush, while a stamp needs only its own point. Masks are stored column by
// column, so pixel (x, y) is at x * H + y. Several tests also check what an edit must leave alone.
class LandEditorBrushTest : public LandEditorTerrainFixture
{
protected:
    uint16_t LandLevel() { return static_cast<uint16_t>(Land3D().GetFrontLayerValue()); }
};
} // namespace

TEST(LandEditorBrushSettings, SizesClampAndModesToggle)
{
    LandEditorBrush brush;
    EXPECT_FLOAT_EQ(brush.GetSize(), 11.0f);
    // Steps 0 and 10 are the ends of the range and give sizes 2 and 22, so Grow at the top and
    // Shrink at the bottom have no effect.
    brush.SetSize(10);
    EXPECT_FLOAT_EQ(brush.GetSize(), 22.0f);
    brush.Grow();
    EXPECT_FLOAT_EQ(brush.GetSize(), 22.0f);
    brush.SetSize(0);
    EXPECT_FLOAT_EQ(brush.GetSize(), 2.0f);
    brush.Shrink();
    EXPECT_FLOAT_EQ(brush.GetSize(), 2.0f);
    brush.SetSize(40);
    EXPECT_FLOAT_EQ(brush.GetSize(), 22.0f) << "steps past 10 clamp";

    // Toggling swaps 0 and 2 and leaves 1 as it is; an unknown mode such as 7 is reported and
    // becomes 2.
    struct
    {
        int32_t nFrom, nTo;
        bool bReported;
    } const cases[] = {{0, 2, false}, {2, 0, false}, {1, 1, false}, {7, 2, true}};
    for (const auto& c : cases)
    {
        // Made anew for each case, so a report counts only for the case that raised it.
        AssertCatcher reports;
        brush.SetMode(c.nFrom);
        brush.ToggleMode();
        EXPECT_EQ(brush.GetMode(), c.nTo) << "from " << c.nFrom;
        EXPECT_EQ(reports.Saw("unhandled LandEditorBrush BrushMode"), c.bReported) << "from " << c.nFrom;
    }
}

TEST_F(LandEditorBrushTest, OneStampPaintsTheShapesPixelsInTheCollisionMapAndTheHeightMap)
{
    // Exact pixel counts at both ends of the size range pin the shapes down; a change in rounding
    // or in the shape's outline would move these numbers.
    struct
    {
        int32_t nMode, nStep;
        uint32_t uPixels;
    } const cases[] = {{LandEditorBrush::kMode_Round, 0, 12},
                       {LandEditorBrush::kMode_Round, 10, 1516},
                       {LandEditorBrush::kMode_Square, 0, 20},
                       {LandEditorBrush::kMode_Square, 10, 1980}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.nMode << " step " << c.nStep);
        Empty();
        LandEditorBrush brush;
        brush.SetCavern(true);
        brush.SetMode(c.nMode);
        brush.SetSize(c.nStep);
        brush.Stamp(false, kStroke_DrawLand, {X(700), Y(400)});
        EXPECT_EQ(CountSolid(), c.uPixels);
        EXPECT_EQ(CountFront(LandLevel()), c.uPixels) << "land and collisions agree";
        EXPECT_TRUE(Spans().IsSolidAt(700, 400));
        // A stroke to its own start paints the one shape.
        Empty();
        // The stroke starts at this position, so it has to be set before Stroke is called; here
        // start and end are the same point.
        brush.SetPreviousPosition({X(700), Y(400)});
        brush.Stroke(false, kStroke_DrawLand, {X(700), Y(400)});
        EXPECT_EQ(CountSolid(), c.uPixels);
    }
}

TEST_F(LandEditorBrushTest, AnIslandKeepsItsEdgesClearAndACavernDoesNot)
{
    for (bool bCavern : {false, true})
    {
        SCOPED_TRACE(bCavern ? "cavern" : "island");
        Empty();
        LandEditorBrush brush;
        brush.SetCavern(bCavern);
        brush.SetSize(10);
        // The stroke runs down column 1, close enough to the edge for the largest brush to cover
        // columns 0 to 3, which an island has to keep clear.
        brush.SetPreviousPosition({X(1), Y(100)});
        brush.Stroke(false, kStroke_DrawLand, {X(1), Y(700)});
        const std::vector<uint8_t> mask = SolidMask();
        uint32_t nEdge = 0, nTop = 0;
        for (int32_t x = 0; x < 4; ++x)
            for (int32_t y = 0; y < H; ++y)
                nEdge += mask[static_cast<size_t>(x) * H + y];
        for (int32_t x = 0; x < W; ++x)
            for (int32_t y = 0; y < 4; ++y)
                nTop += mask[static_cast<size_t>(x) * H + y];
        if (bCavern)
            EXPECT_GT(nEdge, 0u);
        else
            EXPECT_EQ(nEdge, 0u);
        // Column 4 is the first one past the margin, so the island loses those four columns and no
        // more.
        EXPECT_TRUE(Spans().IsSolidAt(4, 300));
        EXPECT_EQ(nTop, 0u) << "the stroke stays below row 78 either way";
    }
}

TEST_F(LandEditorBrushTest, BackgroundGoesOnlyWhereNothingShowsAndErasingTakesItAll)
{
    LandEditorBrush brush;
    brush.SetCavern(true);
    brush.SetSize(5);
    brush.Stamp(false, kStroke_DrawLand, {X(300), Y(300)});
    const uint32_t nLand = CountSolid();
    // The background brush is larger than the land brush, step 8 against 5, so a ring around the
    // land gets the background while the land inside keeps its level.
    brush.SetSize(8);
    brush.Stamp(false, kStroke_DrawBackground, {X(300), Y(300)});
    EXPECT_EQ(CountSolid(), nLand) << "background adds no collisions";
    EXPECT_EQ(CountFront(LandLevel()), nLand) << "background over land changes nothing";
    const uint16_t uBack = static_cast<uint16_t>(Land3D().GetBackLayerValue());
    EXPECT_GT(CountFront(uBack), 0u);
    EXPECT_EQ(Front(300, 300), LandLevel());

    // Still at step 8, so it covers all the land drawn at step 5 and leaves nothing solid. Only
    // the plain erase after it clears the background too.
    brush.Stamp(false, kStroke_EraseToBackground, {X(300), Y(300)});
    EXPECT_EQ(CountSolid(), 0u);
    EXPECT_EQ(Front(300, 300), uBack) << "erasing to the background leaves the background";
    brush.Stamp(false, kStroke_Erase, {X(300), Y(300)});
    EXPECT_EQ(Front(300, 300), 0);
    EXPECT_EQ(CountFront(uBack), 0u);
}

TEST_F(LandEditorBrushTest, TheIndestructibleBrushChangesTheElementOnlyAndTheMasksFollow)
{
    LandEditorBrush brush;
    brush.SetCavern(true);
    brush.SetSize(10);
    brush.Stamp(false, kStroke_DrawLand, {X(500), Y(500)});
    const uint32_t nLand = CountSolid();
    // The first argument selects the indestructible brush. It changes the element of land that is
    // already there, so the solid count has to stay the same.
    brush.Stamp(true, kStroke_DrawLand, {X(500), Y(500)});
    EXPECT_EQ(CountSolid(), nLand);
    // The indestructible brush sits 2 columns right and 5 rows up.
    EXPECT_TRUE(Spans().IsIndestructibleAt(502, 495));
    // This pixel is 22 columns left of the indestructible brush's centre at column 502, out of its
    // reach.
    EXPECT_FALSE(Spans().IsIndestructibleAt(480, 500));
    // The info texture has half the resolution and its rows run the other way, so pixel (502, 495)
    // is texel (251, 136).
    const uint8_t* pTexel = Land3D().GetInfoTexel(502 / 2, (767 - 495) / 2);
    EXPECT_EQ(pTexel[2], 255) << "the column's mask shows it";
    brush.Stamp(true, kStroke_Erase, {X(500), Y(500)});
    EXPECT_FALSE(Spans().IsIndestructibleAt(502, 495));
    EXPECT_EQ(CountSolid(), nLand) << "the indestructible eraser only gives the land back its element";
}

TEST_F(LandEditorBrushTest, TheLineToolPaintsOneStrokeOnReleaseAndMirrorsIt)
{
    LandEditorBrush brush;
    brush.SetCavern(true);
    brush.SetSize(3);
    LandEditorLineTool line;
    // The first update with the button down sets the start of the line; the next one, still held,
    // moves only the end of the outline.
    EXPECT_FALSE(line.Update(brush, true, false, false, false, true, {100.0f, 100.0f}));
    EXPECT_FALSE(line.Update(brush, true, false, false, false, true, {150.0f, 120.0f}));
    EXPECT_EQ(CountSolid(), 0u) << "nothing while the button is held";
    EXPECT_GT(brush.GetNumDots(), 0u) << "the outline shows the stroke";
    // Releasing the button paints, and the line ends where the pointer is now, at (200, 100), not
    // at the earlier (150, 120).
    EXPECT_TRUE(line.Update(brush, false, false, false, false, true, {200.0f, 100.0f}));
    const std::vector<uint8_t> mask = SolidMask();
    // From (200, 568) to (400, 568) in pixels, and mirrored 1536 - x.
    for (int32_t x : {200, 300, 400})
    {
        EXPECT_TRUE(mask[static_cast<size_t>(x) * H + 568]) << x;
        EXPECT_TRUE(mask[static_cast<size_t>(W - x) * H + 568]) << "mirror of " << x;
    }
    // Column 768 is the mirror axis. It stays empty because the stroke ends near column 400 and
    // its mirror near 1136, so they are two strokes and not one joined line.
    EXPECT_FALSE(mask[static_cast<size_t>(768) * H + 568]);
    uint32_t nLeft = 0, nRight = 0;
    for (int32_t x = 0; x < W; ++x)
        for (int32_t y = 0; y < H; ++y)
            (x < W / 2 ? nLeft : nRight) += mask[static_cast<size_t>(x) * H + y];
    // Beyond the sampled points, the mirrored stroke has to have as many pixels as the drawn one.
    EXPECT_EQ(nLeft, nRight);
    EXPECT_FALSE(line.IsActive());
}

TEST_F(LandEditorBrushTest, AMapFullerThanAnEditMayGrowFromIsLeftAlone)
{
    // A comb of one-pixel spans: 64 per column over 980 columns is more
    // nodes than an edit may start from.
    std::vector<uint8_t> mask(static_cast<size_t>(W) * H, 0);
    // Taking every second row of 128 keeps the spans apart, so they cannot merge: 980 x 64 gives
    // 62,720 spans.
    for (int32_t x = 0; x < 980; ++x)
        for (int32_t y = 0; y < 128; y += 2)
            mask[static_cast<size_t>(x) * H + 500 + y] = 1;
    SetMask(mask);
    ASSERT_GT(Spans().GetNumNodes(), SpanArray::kMaxUsableSpanNodes);
    // A copy is needed because GetFrontMap points at the live map, which the stamp could change.
    const std::vector<uint16_t> before(Land3D().GetFrontMap(), Land3D().GetFrontMap() + static_cast<size_t>(W) * H);
    LandEditorBrush brush;
    brush.SetCavern(true);
    // Column 1200 is clear of the comb, which ends at column 979, so anything solid there could
    // come only from this stamp.
    brush.Stamp(false, kStroke_DrawLand, {X(1200), Y(300)});
    EXPECT_FALSE(Spans().IsSolidAt(1200, 300));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Land3D().GetFrontMap())) << "no height changed";
}
