// Edge span arrays: runs and elements built from images, node queries at
// column ends, element activation, the two file kinds written and read
// back, and files that must be refused.
#include "grubs/Landscape3D/EdgeSpanArray.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "LandGenTestSupport.h"
#include "support/AssertCatcher.h"

namespace edge_span_test
{
// An image of w x h pixels from a colour rule; heights the low byte of x + y.
template <class Colour> std::vector<uint32_t> Image(uint32_t w, uint32_t h, Colour colour)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            pixels[y * w + x] = (colour(x, y) & 0xFFFFFFu) | (((x + y) & 0xFFu) << 24);
    return pixels;
}

std::unique_ptr<EdgeSpanArray> Build(const std::vector<uint32_t>& pixels, uint32_t w, uint32_t h)
{
    auto p = std::make_unique<EdgeSpanArray>();
    EXPECT_TRUE(p->BuildFromPixels(pixels.data(), w, h));
    return p;
}

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

TEST(EdgeSpanArray, NodesAndTheirEndsAtColumnEnds)
{
    // Column 0: colour 1 rows 0-3, colour 2 rows 4-9; column 1: colour 3
    // throughout; column 2: colour 2 rows 0-6, colour 1 rows 7-9.
    const auto pixels = Image(3, 10, [](uint32_t x, uint32_t y) -> uint32_t {
        if (x == 0)
            return y < 4 ? 1 : 2;
        if (x == 1)
            return 3;
        return y < 7 ? 2 : 1;
    });
    auto p = Build(pixels, 3, 10);
    EXPECT_EQ(p->GetNumLines(), 3u);
    EXPECT_EQ(p->GetNumNodes(), 5u);
    EXPECT_EQ(p->GetNumElements(), 3u);
    struct Case
    {
        uint32_t x, y;
        int32_t node;
        uint32_t start, end, colour;
    } cases[] = {
        {0, 0, 0, 0, 4, 1}, {0, 3, 0, 0, 4, 1}, {0, 4, 1, 4, 10, 2}, {0, 9, 1, 4, 10, 2},
        // A single run from row 0 followed by a column that also starts at
        // row 0 ends at the image height.
        {1, 0, 2, 0, 10, 3}, {1, 9, 2, 0, 10, 3}, {2, 6, 3, 0, 7, 2}, {2, 9, 4, 7, 10, 1},
    };
    for (const Case& c : cases)
    {
        const int32_t n = p->GetNodeAt(c.x, c.y);
        ASSERT_EQ(n, c.node) << c.x << "," << c.y;
        uint32_t s = 0, e = 0, el = 0;
        bool bActive = true;
        ASSERT_TRUE(p->GetNodeInfo(static_cast<uint32_t>(n), &s, &e, &el, &bActive));
        EXPECT_EQ(s, c.start);
        EXPECT_EQ(e, c.end);
        EXPECT_EQ(p->GetColour(el), c.colour);
        EXPECT_FALSE(bActive);
    }
    // Element boxes: colour 2 spans columns 0-2, rows 0 to 10 (exclusive).
    uint32_t uMin = 0, uMax = 0;
    p->GetElementYRange(2, 0, &uMin, &uMax);
    EXPECT_EQ(uMin, 0u);
    EXPECT_EQ(uMax, 10u);
    int32_t cx = 0, cy = 0;
    ASSERT_TRUE(p->GetElementCentre(1, &cx, &cy));
    EXPECT_EQ(cx, 1);
    EXPECT_EQ(cy, 5);
    // Heights and a column past the width.
    EXPECT_FLOAT_EQ(p->GetHeight(2, 9), 11.0f / 255.0f);
    AssertCatcher catcher;
    EXPECT_EQ(p->GetNodeAt(3, 0), -1);
    EXPECT_TRUE(catcher.Saw("Invalid span line index"));
    EXPECT_EQ(p->GetLine(3), nullptr);
}

TEST(EdgeSpanArray, ALoadedColumnStartingBelowRowZeroFindsNothingAbove)
{
    auto p = Build(Image(1, 8, [](uint32_t, uint32_t y) { return y < 4 ? 1u : 2u; }), 1, 8);
    std::vector<uint8_t> spans = p->EncodeSpans();
    // Column 0 from node 1 only: its run starts at row 4.
    Put16(spans, 10, 1);
    Put16(spans, 12, 1);
    auto q = std::make_unique<EdgeSpanArray>();
    ASSERT_TRUE(q->LoadSpansData(spans.data(), static_cast<uint32_t>(spans.size())));
    EXPECT_EQ(q->GetNodeAt(0, 3), -1);
    EXPECT_EQ(q->GetNodeAt(0, 4), 1);
    EXPECT_FALSE(q->IsActiveAt(0, 2));
}

TEST(EdgeSpanArray, ActivationByHeightMapThenByThreeOfFourSearches)
{
    // Colour 0 (black) everywhere except: a reached element R in the middle
    // column band, element A left of it (surrounded on three sides by R),
    // element B with R only to one side.
    constexpr uint32_t w = 200, h = 200;
    auto colour = [](uint32_t x, uint32_t y) -> uint32_t {
        if (x >= 90 && x < 110 && y >= 90 && y < 110)
            return 0xA; // A, inside R's ring
        if (x >= 60 && x < 140 && y >= 60 && y < 140)
            return 0x5; // R
        if (x >= 150 && x < 170 && y >= 90 && y < 110)
            return 0xB; // B, right of R's ring
        return 0;
    };
    auto p = Build(Image(w, h, colour), w, h);
    std::vector<uint16_t> map(w * h, 0);
    map[70 * w + 70] = 1; // reaches R only
    p->ActivateElements(map.data(), w, h);
    auto element = [&](uint32_t x, uint32_t y) { return p->GetNode(static_cast<uint32_t>(p->GetNodeAt(x, y))).Element; };
    EXPECT_TRUE(p->IsActive(element(70, 70)));
    // A: all four searches from its centre meet R.
    EXPECT_TRUE(p->IsActive(element(100, 100)));
    // B: only the search to the left meets R (or A): two or more fail.
    EXPECT_FALSE(p->IsActive(element(160, 100)));
    // Black never becomes active.
    EXPECT_FALSE(p->IsActive(element(0, 0)));

    AssertCatcher catcher;
    p->ActivateElements(map.data(), w + 1, h);
    EXPECT_TRUE(catcher.Saw("Width of height map does not match width of edge span array"));
}

TEST(EdgeSpanArray, HeightFilesEnlargeEachStoredByteToABlock)
{
    // 1536 x 8 heights stored at w = 384: each byte becomes a 4 x 4 block.
    constexpr uint32_t W = 1536, Hh = 8;
    auto p = Build(Image(W, Hh, [](uint32_t, uint32_t) { return 1u; }), W, Hh);
    std::vector<uint8_t> alp(8 + 384 * 2);
    Put16(alp, 0, W);
    Put16(alp, 2, Hh);
    Put16(alp, 4, 384);
    Put16(alp, 6, 2);
    for (uint32_t i = 0; i < 384 * 2; ++i)
        alp[8 + i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(p->LoadHeightsData(alp.data(), static_cast<uint32_t>(alp.size())));
    for (uint32_t y = 0; y < Hh; ++y)
        for (uint32_t x = 0; x < W; ++x)
            ASSERT_FLOAT_EQ(p->GetHeight(x, y), static_cast<uint8_t>(((y / 4) * 384 + x / 4) * 7) / 255.0f);
    // The writer stores the same form.
    EXPECT_EQ(p->EncodeHeights(4).size(), 8u + 384u * 2u);
}

TEST(EdgeSpanArray, FilesWrittenReadBackAndAFullColourTableIsReported)
{
    const std::vector<uint32_t> pixels = landgen_test::EdgeImage(false);
    auto p = Build(pixels, landgen_test::W, landgen_test::H);
    auto q = std::make_unique<EdgeSpanArray>();
    const std::vector<uint8_t> spans = p->EncodeSpans(), heights = p->EncodeHeights(1);
    ASSERT_TRUE(q->LoadSpansData(spans.data(), static_cast<uint32_t>(spans.size())));
    ASSERT_TRUE(q->LoadHeightsData(heights.data(), static_cast<uint32_t>(heights.size())));
    EXPECT_EQ(q->EncodeSpans(), spans);
    EXPECT_EQ(q->EncodeHeights(1), heights);

    AssertCatcher catcher;
    for (uint32_t c = q->GetNumElements(); c < EdgeSpanArray::kMaxElements; ++c)
        q->FindOrAddColour(0x100000u + c);
    EXPECT_EQ(catcher.Count(), 0u);
    EXPECT_EQ(q->FindOrAddColour(0xFFFFFFu), EdgeSpanArray::kMaxElements - 1);
    EXPECT_TRUE(catcher.Saw("Too many elements in image, increase limit"));
}

// Every header field, line, node and length is checked; a file that fails
// is refused and leaves the array empty.
TEST(EdgeSpanArray, BrokenSpanFilesAreRefused)
{
    auto p = Build(Image(4, 6, [](uint32_t x, uint32_t y) { return 1 + (x + y / 3) % 3; }), 4, 6);
    const std::vector<uint8_t> good = p->EncodeSpans();
    const uint32_t uLines = 10, uNodes = uLines + 4 * 4;
    struct Case
    {
        const char* name;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"too many lines", 4, 1538},      {"too many nodes", 6, 32768},  {"too many elements", 8, 1024},
        {"line past the nodes", uLines, 200}, {"node element past the table", uNodes + 2, 3},
        {"node element past 1024", uNodes + 2, 5000}, {"node below the image", uNodes, 6},
        {"starts not rising", uNodes + 4, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bad = good;
        Put16(bad, c.at, c.value);
        auto q = std::make_unique<EdgeSpanArray>();
        AssertCatcher catcher;
        EXPECT_FALSE(q->LoadSpansData(bad.data(), static_cast<uint32_t>(bad.size()))) << c.name;
        EXPECT_EQ(q->GetNumLines(), 0u) << c.name;
        EXPECT_GT(catcher.Count(), 0u) << c.name;
    }
    for (size_t n : {size_t{0}, size_t{9}, good.size() - 1})
    {
        auto q = std::make_unique<EdgeSpanArray>();
        AssertCatcher catcher;
        EXPECT_FALSE(q->LoadSpansData(good.data(), static_cast<uint32_t>(n))) << n;
    }
}

TEST(EdgeSpanArray, BrokenHeightFilesAreRefused)
{
    auto p = Build(Image(16, 8, [](uint32_t, uint32_t) { return 1u; }), 16, 8);
    auto alp = [](uint32_t W, uint32_t Hh, uint32_t w, uint32_t h, uint32_t nData) {
        std::vector<uint8_t> b(8 + nData, 9);
        Put16(b, 0, W);
        Put16(b, 2, Hh);
        Put16(b, 4, w);
        Put16(b, 6, h);
        return b;
    };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
    } cases[] = {
        {"exact", alp(16, 8, 4, 2, 8), true},
        {"w of 0", alp(16, 8, 0, 2, 8), false},
        {"W below w", alp(16, 8, 32, 8, 256), false},
        {"h of 0", alp(16, 8, 4, 0, 8), false},
        {"too few rows for the enlargement", alp(16, 8, 4, 1, 8), false},
        {"data shorter than w x h", alp(16, 8, 4, 2, 7), false},
        {"W not the array's width", alp(32, 8, 8, 2, 16), false},
        {"H not the array's height", alp(16, 9, 4, 3, 12), false},
        {"factor leaves columns unstored", alp(16, 8, 5, 3, 15), false},
        {"short header", std::vector<uint8_t>(7, 1), false},
    };
    for (const Case& c : cases)
    {
        AssertCatcher catcher;
        EXPECT_EQ(p->LoadHeightsData(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.ok) << c.name;
        EXPECT_EQ(p->HasHeights(), c.ok) << c.name;
        if (!c.ok)
        {
            EXPECT_EQ(p->GetHeight(0, 0), 0.0f);
            EXPECT_TRUE(catcher.Saw("Invalid height array")) << c.name;
        }
    }
}
} // namespace edge_span_test
