// The editor's flood fill on a live landscape: each kind on an enclosed
// area, the island's margins, four-way connection only, presses that change
// nothing, random masks against a plain four-way fill written here, and a
// one-pixel comb that needs a seed per run.
#include "grubs/LandscapeEditor/LandEditorFloodfillTool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "LandEditorTerrainFixture.h"
#include "support/AssertCatcher.h"

namespace
{
// Adds ring-shaped masks and a press given in pixels to the terrain fixture. The tests compare two
// records of the landscape: the spans, which say what is solid, and the front map, whose level
// tells land from background.
class LandEditorFloodfillTest : public LandEditorTerrainFixture
{
protected:
    // A ring of land: solid from (x0, y0) to (x1, y1) with a hollow one
    // pixel inside, and what the hollow holds.
    std::vector<uint8_t> Ring(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        // Masks are stored column after column, so pixel (x, y) is at x * H + y. Swapping the two
        // would still index memory but describe another shape.
        std::vector<uint8_t> mask(static_cast<size_t>(W) * H, 0);
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t y = y0; y <= y1; ++y)
                mask[static_cast<size_t>(x) * H + y] = (x == x0 || x == x1 || y == y0 || y == y1) ? 1 : 0;
        return mask;
    }
    bool Fill(LandEditorFloodfillTool& tool, int32_t x, int32_t row, int32_t nKind, bool bCavern = true)
    {
        // Cavern mode is set on every call, since one tool may serve several presses and would
        // otherwise keep the mode of the last one. X and Y turn the pixel into the world position
        // the tool expects.
        tool.SetCavern(bCavern);
        tool.SetPosition({X(x), Y(row)});
        return tool.Fill(nKind);
    }
    uint16_t LandLevel() { return static_cast<uint16_t>(Land3D().GetFrontLayerValue()); }
    uint16_t BackLevel() { return static_cast<uint16_t>(Land3D().GetBackLayerValue()); }
};

// A plain four-way fill over a dense mask, within the limits.
uint32_t ReferenceFill(std::vector<uint8_t>* pMember, int32_t W, int32_t H, int32_t x, int32_t y, int32_t x0,
                       int32_t x1, int32_t y0)
{
    // An explicit stack replaces recursion, because an area can be more than a million pixels and
    // a call per pixel could exhaust the program's stack.
    std::vector<std::pair<int32_t, int32_t>> stack{{x, y}};
    uint32_t n = 0;
    while (!stack.empty())
    {
        auto [cx, cy] = stack.back();
        stack.pop_back();
        // Neighbours are pushed unchecked and judged here when popped. The limits are tested
        // before the mask is read, so no index outside it is formed. There is a limit for the top,
        // y0, but none for the bottom except H.
        if (cx < x0 || cx > x1 || cy < y0 || cy >= H || !(*pMember)[static_cast<size_t>(cx) * H + cy])
            continue;
        (*pMember)[static_cast<size_t>(cx) * H + cy] = 0;
        ++n;
        stack.push_back({cx + 1, cy});
        stack.push_back({cx - 1, cy});
        stack.push_back({cx, cy + 1});
        stack.push_back({cx, cy - 1});
    }
    return n;
}
} // namespace

TEST_F(LandEditorFloodfillTest, EachKindFillsExactlyTheEnclosedArea)
{
    // The hollow of a ring 100 x 50 is 98 x 48 pixels.
    constexpr uint32_t kHollow = 98 * 48;
    // 100 * 50 = 5000 pixels less the hollow's 98 * 48 = 4704 leaves 296 for the one-pixel ring.
    constexpr uint32_t kRingPixels = 100 * 50 - kHollow;
    LandEditorFloodfillTool tool;
    struct
    {
        const char* pszName;
        int32_t nKind;
        // Column 450 is used throughout, so the row alone picks the target: 300 is the ring's top
        // edge, 325 lies in the hollow.
        int32_t nRow; // where the press goes
        // Needed for kind 3, since making land destructible that already is so counts as no change
        // and the press would return false.
        bool bIndestructibleRing;
        bool bBackdrop; // the hollow painted with the background level first
    } const cases[] = {
        {"0: land into the hollow", 0, 325, false, false},
        {"1: the ring erased", 1, 300, false, false},
        {"2: the ring made indestructible", 2, 300, false, false},
        {"3: an indestructible ring made destructible", 3, 300, true, false},
        {"4: background into the hollow", 4, 325, false, false},
        {"5: the hollow's background cleared", 5, 325, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        SetMask(Ring(400, 300, 499, 349), c.bIndestructibleRing ? SpanArray::kElement_Indestructible
                                                                : SpanArray::kElement_Land);
        if (c.bBackdrop)
            for (int32_t x = 401; x <= 498; ++x)
                for (int32_t y = 301; y <= 348; ++y)
                    Front(x, y) = BackLevel();
        EXPECT_TRUE(Fill(tool, 450, c.nRow, c.nKind));
        uint32_t nIndestructible = 0;
        for (int32_t x = 400; x <= 499; ++x)
            for (int32_t y = 300; y <= 349; ++y)
                nIndestructible += Spans().IsIndestructibleAt(x, y) ? 1 : 0;
        switch (c.nKind)
        {
        case 0:
            // Ring and hollow together give 5000. The count covers the whole landscape, so a fill
            // leaking out of the ring would show as well.
            EXPECT_EQ(CountSolid(), 100u * 50u);
            EXPECT_EQ(CountFront(LandLevel()), 100u * 50u);
            break;
        case 1:
            EXPECT_EQ(CountSolid(), 0u);
            EXPECT_EQ(CountFront(LandLevel()), 0u);
            // Erasing works on both records: the spans lose the ring, while its 296 front pixels
            // drop to the background level and not to nothing.
            EXPECT_EQ(CountFront(BackLevel()), kRingPixels) << "the ring lowered to the background";
            break;
        case 2:
            EXPECT_EQ(nIndestructible, kRingPixels);
            break;
        case 3:
            EXPECT_EQ(nIndestructible, 0u);
            EXPECT_EQ(CountSolid(), kRingPixels);
            break;
        case 4:
            // Kind 4 paints the front map only. The solid count stays at the ring's 296, so the
            // background must not turn into collision.
            EXPECT_EQ(CountFront(BackLevel()), kHollow);
            EXPECT_EQ(CountSolid(), kRingPixels);
            break;
        case 5:
            EXPECT_EQ(CountFront(BackLevel()), 0u);
            EXPECT_EQ(CountFront(LandLevel()), kRingPixels);
            break;
        }
    }
}

TEST_F(LandEditorFloodfillTest, AnEmptyIslandsSkyStopsFourPixelsShortOfItsSidesAndTop)
{
    LandEditorFloodfillTool tool;
    EXPECT_TRUE(Fill(tool, 700, 400, 0, false));
    // Without a cavern the fill keeps a margin at the left, right and top but reaches the bottom
    // row: (1531 - 4 + 1) * (767 - 4 + 1) = 1528 * 764 = 1167392. The single pixels below check
    // both sides of each limit.
    EXPECT_EQ(CountSolid(), 1167392u) << "columns 4 to 1531, rows 4 to 767";
    const std::vector<uint8_t> mask = SolidMask();
    EXPECT_FALSE(mask[3u * H + 400]);
    EXPECT_TRUE(mask[4u * H + 400]);
    EXPECT_TRUE(mask[1531u * H + 400]);
    EXPECT_FALSE(mask[1532u * H + 400]);
    EXPECT_FALSE(mask[700u * H + 3]);
    EXPECT_TRUE(mask[700u * H + 4]);
    EXPECT_TRUE(mask[700u * H + 767]);
    // An open area without obstacles should need hardly any waiting seeds; a stack that grew with
    // the number of columns would fail here.
    EXPECT_LE(tool.GetPeakStack(), 2u);
}

TEST_F(LandEditorFloodfillTest, ADiagonalTouchDoesNotConnect)
{
    std::vector<uint8_t> mask(static_cast<size_t>(W) * H, 0);
    for (int32_t x = 100; x < 110; ++x)
        for (int32_t y = 100; y < 110; ++y)
        {
            mask[static_cast<size_t>(x) * H + y] = 1;
            mask[static_cast<size_t>(x + 10) * H + y + 10] = 1; // touches (109, 109) at a corner
        }
    SetMask(mask);
    LandEditorFloodfillTool tool;
    EXPECT_TRUE(Fill(tool, 105, 105, 1));
    // The two squares have 100 pixels each, so exactly 100 left means the first went completely
    // and the second was not entered through the corner.
    EXPECT_EQ(CountSolid(), 100u);
    EXPECT_TRUE(Spans().IsSolidAt(115, 115));
}

TEST_F(LandEditorFloodfillTest, PressesThatChangeNothing)
{
    SetMask(Ring(400, 300, 499, 349));
    LandEditorFloodfillTool tool;
    // Counted once and compared after the last refused press, so a refused press that still
    // altered the land would be noticed even though it returned false.
    const uint32_t nBefore = CountSolid();
    EXPECT_FALSE(Fill(tool, 200, 200, 1)) << "erasing where there is no land";
    EXPECT_FALSE(Fill(tool, 450, 300, 0)) << "land onto land";
    EXPECT_FALSE(Fill(tool, 450, 300, 3)) << "destructible land made destructible";
    tool.SetCavern(true);
    tool.SetPosition({-5.0f, 100.0f});
    EXPECT_FALSE(tool.IsInside());
    EXPECT_FALSE(tool.Fill(0)) << "outside the landscape";
    {
        AssertCatcher reports;
        tool.SetPosition({X(200), Y(200)});
        // Kinds run from 0 to 5, so 6 is the first unknown one: it must be reported as well as
        // refused.
        EXPECT_FALSE(tool.Fill(6));
        EXPECT_TRUE(reports.Saw("unsupported floodfill type"));
    }
    // A press while region rebuilds are queued is ignored.
    Land3D().MarkSectionDirty(0, 0);
    EXPECT_FALSE(tool.Press(0, false));
    EXPECT_EQ(CountSolid(), nBefore);
    DrainRebuilds();
    // The very press refused above now succeeds, which shows that the queue was the reason. The
    // position is still pixel (200, 200), in the sky outside the ring.
    EXPECT_TRUE(tool.Press(0, false));
    EXPECT_GT(CountSolid(), nBefore);
}

TEST_F(LandEditorFloodfillTest, RandomMasksFillAsAPlainFourWayFill)
{
    // The fixed seed gives the same masks on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int32_t nRound = 0; nRound < 4; ++nRound)
    {
        SCOPED_TRACE(nRound);
        // Blocks of 8 x 8 pixels, a third of them land, so that every
        // column keeps well within an edit's nodes.
        std::vector<uint8_t> mask(static_cast<size_t>(W) * H, 0);
        for (int32_t bx = 0; bx < W / 8; ++bx)
            for (int32_t by = 0; by < H / 8; ++by)
                if (random() % 3 == 0)
                    for (int32_t x = bx * 8; x < bx * 8 + 8; ++x)
                        for (int32_t y = by * 8; y < by * 8 + 8; ++y)
                            mask[static_cast<size_t>(x) * H + y] = 1;
        SetMask(mask);
        // Four rounds cover the four combinations: kind 0 in rounds 0 and 1, kind 1 in 2 and 3,
        // with cavern mode on in the even ones.
        const bool bCavern = nRound % 2 == 0;
        const int32_t nKind = nRound < 2 ? 0 : 1;
        // A start pixel of the kind's area.
        int32_t sx = 700, sy = 400;
        // Moves right from (700, 400) to the first pixel that is land for erasing or sky for
        // filling, as a press on the other sort would change nothing.
        while (mask[static_cast<size_t>(sx) * H + sy] != (nKind == 1 ? 1 : 0))
            ++sx;
        std::vector<uint8_t> member(mask.size());
        for (size_t i = 0; i < mask.size(); ++i)
            member[i] = nKind == 1 ? mask[i] : !mask[i];
        std::vector<uint8_t> expected = mask;
        std::vector<uint8_t> left = member;
        // Outside a cavern the limits are columns 4 to W - 5 = 1531 and rows from 4, the margins
        // of the island test. The reference clears what it reaches in "left", so a pixel in
        // "member" but no longer in "left" belongs to the filled area.
        ReferenceFill(&left, W, H, sx, sy, bCavern ? 0 : 4, bCavern ? W - 1 : W - 5, bCavern ? 0 : 4);
        for (size_t i = 0; i < mask.size(); ++i)
            if (member[i] && !left[i])
                expected[i] = nKind == 1 ? 0 : 1;
        LandEditorFloodfillTool tool;
        EXPECT_TRUE(Fill(tool, sx, sy, nKind, bCavern));
        EXPECT_TRUE(SolidMask() == expected);
    }
}

TEST_F(LandEditorFloodfillTest, AOnePixelCombNeedsASeedPerRunAndStaysWithinTheStack)
{
    // Teeth of one pixel every other column, joined at the bottom: the sky
    // between them is one area of many narrow columns.
    std::vector<uint8_t> mask(static_cast<size_t>(W) * H, 0);
    // Even columns are land from row 700, odd ones from row 760. The gap pressed at (701, 720) is
    // closed on both sides there, so the fill must climb above row 700 to reach the next column.
    for (int32_t x = 0; x < W; ++x)
        for (int32_t y = 700; y < H; ++y)
            mask[static_cast<size_t>(x) * H + y] = (y >= 760 || x % 2 == 0) ? 1 : 0;
    SetMask(mask);
    LandEditorFloodfillTool tool;
    EXPECT_TRUE(Fill(tool, 701, 720, 0));
    EXPECT_EQ(CountSolid(), static_cast<uint32_t>(W) * H);
    EXPECT_LE(tool.GetPeakStack(), LandEditorFloodfillTool::kStackSize);
    // Every column holds a separate run of sky, 0 to 699 or 0 to 759, so at least W runs are
    // needed. The stack limit matters because a dropped seed would leave a gap unfilled and the
    // solid count short.
    EXPECT_GE(tool.GetRunsFilled(), static_cast<uint32_t>(W));
}
