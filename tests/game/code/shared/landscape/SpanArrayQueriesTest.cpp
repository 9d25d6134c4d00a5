/*
 * Checks SpanArray's queries against small hand-made columns, then its edits against a slow model
 * that stores one element per pixel. The query tests build a map with MakeMap and compare answers
 * with rows worked out by hand, mainly at the edges of spans. The random test applies the same
 * edits to the span array and to DenseMap, then compares the committed nodes with the runs
 * DenseMap finds. AddSpan and RemoveSpan only stage a change, so the test calls CommitUpdates
 * after them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "game/code/shared/landscape/LandscapeTestSupport.h"
#include "landscape/SpanArray.h"

namespace
{
enum class Ray
{
    SolidDown,
    SolidUp,
    FreeUp,
    FreeDown,
};

struct RayCase
{
    Ray ray;
    uint16_t y;
    uint16_t length;
    int32_t expected;
};

TEST(SpanArrayQueriesTest, RaysOnColumnTenToTwenty)
{
    // Column 1 holds [10, 20]; column 2 holds [0, 20].
    auto spans = MakeMap(768, {{}, {{10, 20, 1}}, {{0, 20, 1}}});
    // A ray covers length rows counting its start: from 5, length 10 sees rows 5 to 14 and meets
    // 10, while length 5 stops at 9 and gives -1. A start on a span's edge row is not inside it,
    // so a solid ray down from 10 gives -1 and a free ray up from 10 gives 10. The far edges
    // differ: a free ray up from 15 gives 9, the row beyond the span, but down it gives 20, the
    // span's last row.
    const RayCase cases[] = {
        {Ray::SolidDown, 5, 10, 10},  {Ray::SolidDown, 5, 5, -1},   {Ray::SolidDown, 15, 1, 15},
        {Ray::SolidDown, 10, 20, -1}, {Ray::SolidDown, 20, 30, -1}, {Ray::SolidUp, 25, 10, 20},
        {Ray::SolidUp, 25, 5, -1},    {Ray::SolidUp, 15, 10, 15},   {Ray::SolidUp, 10, 5, -1},
        {Ray::FreeUp, 15, 10, 9},     {Ray::FreeUp, 15, 5, -1},     {Ray::FreeUp, 10, 5, 10},
        {Ray::FreeUp, 25, 5, 25},     {Ray::FreeDown, 15, 10, 20},  {Ray::FreeDown, 15, 5, -1},
        {Ray::FreeDown, 5, 10, 5},    {Ray::FreeDown, 20, 5, 20},
    };
    for (const RayCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ray " << static_cast<int>(c.ray) << " y " << c.y << " length " << c.length);
        int32_t got = 0;
        switch (c.ray)
        {
        case Ray::SolidDown:
            got = spans->FirstSolidDown(1, c.y, c.length);
            break;
        case Ray::SolidUp:
            got = spans->FirstSolidUp(1, c.y, c.length);
            break;
        case Ray::FreeUp:
            got = spans->FirstFreeUp(1, c.y, c.length);
            break;
        case Ray::FreeDown:
            got = spans->FirstFreeDown(1, c.y, c.length);
            break;
        }
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(spans->FirstFreeUp(2, 15, 10), -1) << "a span from the top has no free row above";
    EXPECT_EQ(spans->FirstSolidDown(0, 0, 700), -1) << "empty column";
    // A start above the map is cut to row 0 and the ray is shortened to match: -20 with length 40
    // still reaches row 19 and finds 10, but with length 20 nothing is left. Starts below the map
    // and columns outside 0 to 2 give -1.
    EXPECT_EQ(spans->FirstSolidDownClamped(1, -20, 40), 10);
    EXPECT_EQ(spans->FirstSolidDownClamped(1, -20, 20), -1);
    EXPECT_EQ(spans->FirstSolidDownClamped(1, 768, 5), -1);
    EXPECT_EQ(spans->FirstSolidDownClamped(-1, 5, 50), -1);
    EXPECT_EQ(spans->FirstSolidDownClamped(3, 5, 50), -1);
}

TEST(SpanArrayQueriesTest, PointsDepthBlocksAndDiscs)
{
    auto spans = MakeMap(768, {{}, {{10, 20, 1}}, {{10, 20, 2}, {30, 40, 1}}, {}});
    for (uint32_t y : {10u, 20u})
        EXPECT_TRUE(spans->IsSolidAt(1, y));
    for (uint32_t y : {9u, 21u})
        EXPECT_EQ(spans->GetNodeAt(1, y), nullptr);
    EXPECT_TRUE(spans->IsIndestructibleAt(2, 15));
    EXPECT_FALSE(spans->IsIndestructibleAt(1, 15));
    EXPECT_FALSE(spans->IsIndestructibleAt(2, 35));

    // Depth adds end minus start: 10 for [10, 20] and 10 for [30, 40]. With the limit at 35 the
    // second node, which runs on to 40, adds nothing.
    EXPECT_EQ(spans->SolidDepthAbove(2, 0xFFFF, 50), 20);
    EXPECT_EQ(spans->SolidDepthAbove(2, 0xFFFF, 35), 10);

    int32_t c = -9;
    int32_t r = -9;
    // The end column and end row are exclusive, so an empty rectangle has no hit and yet counts as
    // fully solid.
    EXPECT_FALSE(spans->RectHit(1, 0, 1, 100, &c, &r)) << "x = endx examines nothing";
    EXPECT_TRUE(spans->RectFullySolid(1, 0, 1, 100, &c, &r));
    EXPECT_TRUE(spans->RectHit(0, 15, 2, 25, &c, &r));
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 15);
    EXPECT_FALSE(spans->RectHit(0, 20, 3, 25, &c, &r)) << "a span ending at y does not count";
    EXPECT_FALSE(spans->RectHit(0, 0, 3, 10, &c, &r)) << "a span starting at endy does not count";
    EXPECT_TRUE(spans->RectFullySolid(1, 12, 3, 18, &c, &r));
    EXPECT_FALSE(spans->RectFullySolid(1, 12, 3, 25, &c, &r));
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 20);

    // Radius 1 tests an empty ray at the centre: only land the ray starts in.
    EXPECT_TRUE(spans->CircleHit(1, 15, 1, &c, &r));
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 15);
    EXPECT_FALSE(spans->CircleHit(1, 10, 1, &c, &r));
    EXPECT_FALSE(spans->CircleHit(1, 5, 1, &c, &r));
    EXPECT_FALSE(spans->CircleHit(1, 15, 0, &c, &r));
    EXPECT_TRUE(spans->CircleHit(0, 8, 4, &c, &r));
    EXPECT_EQ(c, 1);
}

// A plain per-pixel element array mirroring the span edits: the committed
// runs of the span array must be the maximal runs of equal elements here.
class DenseMap
{
public:
    // Each column has nRows + 1 pixels, because span edits may reach the row one past the last.
    DenseMap(int32_t nWidth, int32_t nRows) : m_nWidth(nWidth), m_nRows(nRows), m_Pixels(static_cast<size_t>(nWidth) * (nRows + 1), 0) {}

    void Add(int32_t x, int32_t y0, int32_t y1)
    {
        if (!Clip(x, &y0, &y1))
            return;
        for (int32_t y = y0; y <= y1; ++y)
            if (!At(x, y))
                At(x, y) = 1;
    }
    void Remove(int32_t x, int32_t y0, int32_t y1, bool bForce)
    {
        if (!Clip(x, &y0, &y1))
            return;
        for (int32_t y = y0; y <= y1; ++y)
            if (bForce || !(At(x, y) & 2))
                At(x, y) = 0;
    }
    // fScale is nRadius / 128 and the index moves 128 / nRadius per column, so the 128 table
    // entries are spread over nRadius columns on each side. Radius 10 takes entry 0 at the centre:
    // 126 * 10 / 128 = 9.84, cut to 9, which gives 19 rows. The heights come from SpanArray's own
    // table, so a wrong entry there would not show up in this comparison.
    void Circle(int32_t cx, int32_t cy, int32_t nRadius, bool bRemove, bool bForce)
    {
        float fScale = static_cast<float>(nRadius) * 0.0078125f;
        float fStep = 1.0f / fScale;
        float fSum = 0.0f;
        for (int32_t i = 0; i < nRadius; ++i)
        {
            int32_t nIndex = static_cast<int32_t>(fSum) > 127 ? 127 : static_cast<int32_t>(fSum);
            int32_t h = static_cast<int32_t>(SpanArray::GetArcTable()[nIndex] * fScale);
            for (int32_t nSide = 0; nSide < (i == 0 ? 1 : 2); ++nSide)
            {
                int32_t x = nSide == 0 ? cx + i : cx - i;
                bRemove ? Remove(x, cy - h, cy + h, bForce) : Add(x, cy - h, cy + h);
            }
            fSum = fSum + fStep;
        }
    }
    TestColumn Runs(int32_t x) const
    {
        TestColumn out;
        for (int32_t y = 0; y <= m_nRows; ++y)
        {
            int32_t e = m_Pixels[static_cast<size_t>(x) * (m_nRows + 1) + y];
            if (!e)
                continue;
            if (!out.empty() && out.back().end == y - 1 && out.back().element == e)
                out.back().end = y;
            else
                out.push_back({y, y, e});
        }
        return out;
    }
    uint8_t& At(int32_t x, int32_t y) { return m_Pixels[static_cast<size_t>(x) * (m_nRows + 1) + y]; }

private:
    // The order matters: an inverted range is refused before clamping, since 210..205 on 200 rows
    // would otherwise become the valid range 200..200. A range wholly outside is not dropped:
    // -10..-3 becomes 0..0 and edits row 0.
    bool Clip(int32_t x, int32_t* y0, int32_t* y1) const
    {
        if (x < 0 || x >= m_nWidth || *y0 > *y1)
            return false;
        *y0 = *y0 < 0 ? 0 : (*y0 > m_nRows ? m_nRows : *y0);
        *y1 = *y1 < 0 ? 0 : (*y1 > m_nRows ? m_nRows : *y1);
        return true;
    }
    int32_t m_nWidth;
    int32_t m_nRows;
    std::vector<uint8_t> m_Pixels;
};

TEST(SpanArrayQueriesTest, RandomEditsMatchADensePixelArray)
{
    const int32_t W = 48;
    const int32_t H = 200;
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        auto Rand = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
        // Start from random land with some indestructible runs.
        DenseMap dense(W, H);
        std::vector<TestColumn> columns(W);
        for (int32_t x = 0; x < W; ++x)
        {
            for (int32_t y = 0; y < H; ++y)
                dense.At(x, y) = static_cast<uint8_t>(Rand(0, 9) < 3 ? 0 : (Rand(0, 9) < 2 ? 2 : 1));
            columns[x] = dense.Runs(x);
        }
        auto spans = MakeMap(H, columns);
        for (int32_t step = 0; step < 400; ++step)
        {
            int32_t x = Rand(-2, W + 1);
            int32_t y0 = Rand(-10, H + 10);
            int32_t y1 = y0 + Rand(0, 40);
            bool bForce = Rand(0, 3) == 0;
            switch (Rand(0, 4))
            {
            case 0:
                spans->AddSpan(x, y0, y1);
                spans->CommitUpdates();
                dense.Add(x, y0, y1);
                break;
            case 1:
                spans->RemoveSpan(x, y0, y1, bForce);
                spans->CommitUpdates();
                dense.Remove(x, y0, y1, bForce);
                break;
            case 2:
            {
                int32_t r = Rand(1, 12);
                bool bRemove = Rand(0, 2) != 0;
                // Circles and rectangles commit by themselves, so no CommitUpdates follows.
                spans->ApplyCircle(x, y0, r, bRemove, bForce);
                dense.Circle(x, y0, r, bRemove, bForce);
                break;
            }
            default:
            {
                int32_t x1 = x + Rand(0, 5);
                bool bRemove = Rand(0, 1) != 0;
                spans->ApplyRectangle(x, y0, x1, y1, bRemove, bForce);
                for (int32_t cx = x; cx <= x1; ++cx)
                    bRemove ? dense.Remove(cx, y0, y1, bForce) : dense.Add(cx, y0, y1);
                break;
            }
            }
        }
        uint32_t nTotal = 0;
        for (int32_t x = 0; x < W; ++x)
        {
            TestColumn runs = dense.Runs(x);
            // From 138 nodes on, an edit fills small gaps in a SpanArray column, which DenseMap
            // does not model, so the comparison only holds below that.
            ASSERT_LT(runs.size(), 138u);
            ASSERT_EQ(ColumnOf(*spans, x), runs) << "column " << x;
            nTotal += static_cast<uint32_t>(runs.size());
        }
        EXPECT_EQ(spans->GetNumNodes(), nTotal);
    }
}
} // namespace
