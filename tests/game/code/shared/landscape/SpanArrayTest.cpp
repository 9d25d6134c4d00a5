/*
 * Pins how SpanArray is built, edited, saved and restored, and how it refuses input that is
 * malformed or too large. Maps come from MakeMap, which goes through the span file loader, or from
 * the BeginBuild, NewLine, OpenSpan and CloseSpan sequence. Single-column edits are staged first
 * and reach the nodes that ColumnOf reads only through CommitUpdates, while circles and rectangles
 * commit themselves. The refusal tests compare the map before and after, because a rejected load
 * or edit must leave the committed nodes as they were.
 */
#include "landscape/SpanArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "game/code/shared/landscape/LandscapeTestSupport.h"
#include "landscape/SpanFile.h"
#include "xmath/XMath.h"

namespace
{
// A 1536 x 768 test pattern with floating islands, columns full to the
// bottom and empty columns.
bool PatternSolid(int32_t c, int32_t r)
{
    // Columns 5, 102, 199 and so on stay empty. Column 1 shows the rest: an island from row 113 to
    // 133 (top 100 + 13, thickness 20 + 1) and ground from row 427 down. Islands end by row 188
    // and ground starts at 420 or lower, so the two stay separate runs.
    if (c % 97 == 5)
        return false;
    if (r >= 420 + (c * 7) % 53)
        return true;
    int32_t top = 100 + (c * 13) % 61;
    return (c % 3 != 0) && r >= top && r < top + 20 + c % 9;
}

TEST(SpanArrayTest, QuarterCircleTableHoldsTheEngineValues)
{
    // Heights fall from 126 at the centre to 0 at the last entry. They are scaled by radius / 128
    // and cut to whole rows, so a changed entry changes the shape of circles.
    SpanArray spans;
    const uint16_t* pArc = SpanArray::GetArcTable();
    EXPECT_EQ(pArc[0], 126);
    EXPECT_EQ(pArc[16], 125);
    EXPECT_EQ(pArc[64], 109);
    EXPECT_EQ(pArc[126], 15);
    EXPECT_EQ(pArc[127], 0);
}

TEST(SpanArrayTest, ThreeWaysOfBuildingAgreeAndCopyAndSnapshotKeepTheMap)
{
    const int32_t W = 1536;
    const int32_t H = 768;
    // Column by column, closing each run at its first free row (as the
    // bitmap build does) and at the height when it reaches the bottom.
    auto built = std::make_unique<SpanArray>();
    built->BeginBuild(H);
    for (int32_t c = 0; c < W; ++c)
    {
        built->NewLine(c);
        bool bOpen = false;
        for (int32_t r = 0; r < H; ++r)
        {
            bool bSolid = PatternSolid(c, r);
            if (bSolid && !bOpen)
                built->OpenSpan(static_cast<uint32_t>(r));
            else if (!bSolid && bOpen)
                built->CloseSpan(static_cast<uint32_t>(r));
            bOpen = bSolid;
        }
        if (bOpen)
            built->CloseSpan(H);
    }

    // The bitmap is stored bottom row first, so map row 0 goes to the last row of pixels. Of the
    // four bytes per pixel only the fourth is set: 65 must read as land and 64 as free, which pins
    // the threshold between them.
    std::vector<uint8_t> pixels(static_cast<size_t>(W) * H * 4, 0);
    for (int32_t c = 0; c < W; ++c)
        for (int32_t r = 0; r < H; ++r)
            pixels[(static_cast<size_t>(H - 1 - r) * W + c) * 4 + 3] = PatternSolid(c, r) ? 65 : 64;
    auto fromBitmap = std::make_unique<SpanArray>();
    fromBitmap->BuildFromBitmap(pixels.data(), W, H);
    EXPECT_TRUE(SameMap(*built, *fromBitmap));
    // The pattern has 2533 runs, 1520 of ground and 1013 of islands. This bound keeps the
    // comparisons from passing on maps that are equal only because they are nearly empty.
    EXPECT_GT(built->GetNumNodes(), 2000u);

    TempDir dir;
    std::string path = dir.File("level.sam");
    ASSERT_TRUE(XSUCCEEDED(SaveSpanFile(*built, path.c_str())));
    auto fromFile = std::make_unique<SpanArray>();
    ASSERT_TRUE(fromFile->LoadSpanFile(path.c_str()));
    EXPECT_TRUE(SameMap(*built, *fromFile));

    auto copy = std::make_unique<SpanArray>();
    built->CopyTo(copy.get());
    EXPECT_TRUE(SameMap(*built, *copy));

    std::vector<uint8_t> snap(built->GetSnapshotSize());
    ASSERT_EQ(built->WriteSnapshot(snap.data(), static_cast<uint32_t>(snap.size())), snap.size());
    auto restored = std::make_unique<SpanArray>();
    // The snapshot header has room only for the line and node counts, not for the height.
    // BeginBuild has to set it first, or SameMap's check of GetMaxLineLength would have nothing to
    // match.
    restored->BeginBuild(H);
    ASSERT_TRUE(restored->ReadSnapshot(snap.data(), static_cast<uint32_t>(snap.size())));
    EXPECT_TRUE(SameMap(*built, *restored));
}

// One edit of column 1: the edit function only stages its change, and the test that runs the case
// does the commit.
struct EditCase
{
    const char* name;
    TestColumn before;
    std::function<void(SpanArray&)> edit;
    TestColumn after;
};

TEST(SpanArrayTest, SingleColumnEdits)
{
    // Ranges include both end rows. AddSpan clamps to the row count itself, not to the last row,
    // so 700..900 on 768 rows ends at 768. SetSpanElement skips a node that meets the range only
    // at the range's first or last row, while SetSpanElementRows changes that row too: for [20,
    // 30] and range 10..20 the first leaves the node alone and the second gives [20, 20] and [21,
    // 30]. Removal also joins touching nodes of one element elsewhere in the column, as [0, 4] and
    // [5, 9] become [0, 9].
    const EditCase cases[] = {
        {"add merges with the same element", {{10, 20, 1}}, [](SpanArray& s) { s.AddSpan(1, 5, 25); }, {{5, 25, 1}}},
        {"add around an indestructible node",
         {{10, 20, 2}},
         [](SpanArray& s) { s.AddSpan(1, 5, 25); },
         {{5, 9, 1}, {10, 20, 2}, {21, 25, 1}}},
        {"add into empty column", {}, [](SpanArray& s) { s.AddSpan(1, 30, 40); }, {{30, 40, 1}}},
        {"add clamps to one past the last row", {}, [](SpanArray& s) { s.AddSpan(1, 700, 900); }, {{700, 768, 1}}},
        {"remove splits", {{10, 20, 1}}, [](SpanArray& s) { s.RemoveSpan(1, 12, 15, false); }, {{10, 11, 1}, {16, 20, 1}}},
        {"remove spares element 2", {{10, 20, 2}}, [](SpanArray& s) { s.RemoveSpan(1, 12, 15, false); }, {{10, 20, 2}}},
        {"forced remove splits element 2",
         {{10, 20, 2}},
         [](SpanArray& s) { s.RemoveSpan(1, 12, 15, true); },
         {{10, 11, 2}, {16, 20, 2}}},
        {"remove clamps its end", {{600, 767, 1}}, [](SpanArray& s) { s.RemoveSpan(1, 700, 5000, false); }, {{600, 699, 1}}},
        {"remove whole and cut ends",
         {{0, 5, 1}, {10, 20, 1}, {30, 40, 1}},
         [](SpanArray& s) { s.RemoveSpan(1, 3, 35, false); },
         {{0, 2, 1}, {36, 40, 1}}},
        {"remove closes up touching neighbours above and below the range",
         {{0, 4, 1}, {5, 9, 1}, {20, 30, 1}, {40, 44, 1}, {45, 50, 1}},
         [](SpanArray& s) { s.RemoveSpan(1, 22, 25, false); },
         {{0, 9, 1}, {20, 21, 1}, {26, 30, 1}, {40, 50, 1}}},
        {"remove into a column already staged",
         {{10, 40, 1}},
         [](SpanArray& s) {
             // The second removal has to start from the staged nodes. If it went back to the
             // committed [10, 40], the cut at 12..15 would be lost.
             s.RemoveSpan(1, 12, 15, false);
             s.RemoveSpan(1, 30, 35, false);
         },
         {{10, 11, 1}, {16, 29, 1}, {36, 40, 1}}},
        {"remove spares element 2 inside the range",
         {{10, 20, 1}, {21, 30, 2}, {31, 40, 1}},
         [](SpanArray& s) { s.RemoveSpan(1, 15, 35, false); },
         {{10, 14, 1}, {21, 30, 2}, {36, 40, 1}}},
        {"element: a node starting on the range's last row is left alone", {{20, 30, 1}}, [](SpanArray& s) { s.SetSpanElement(1, 10, 20, true); }, {{20, 30, 1}}},
        {"element: a node ending on the range's first row is left alone", {{0, 10, 1}}, [](SpanArray& s) { s.SetSpanElement(1, 10, 20, true); }, {{0, 10, 1}}},
        {"element: a one-row node touching both ends is left alone", {{10, 10, 1}}, [](SpanArray& s) { s.SetSpanElement(1, 10, 10, true); }, {{10, 10, 1}}},
        {"editor rows: a node starting on the range's last row takes that row", {{20, 30, 1}}, [](SpanArray& s) { s.SetSpanElementRows(1, 10, 20, true); }, {{20, 20, 2}, {21, 30, 1}}},
        {"editor rows: a node ending on the range's first row takes that row", {{0, 10, 1}}, [](SpanArray& s) { s.SetSpanElementRows(1, 10, 20, true); }, {{0, 9, 1}, {10, 10, 2}}},
        {"editor rows: a one-row node", {{10, 10, 1}}, [](SpanArray& s) { s.SetSpanElementRows(1, 10, 10, true); }, {{10, 10, 2}}},
        {"editor rows: inside splits in three", {{0, 30, 1}}, [](SpanArray& s) { s.SetSpanElementRows(1, 10, 20, true); }, {{0, 9, 1}, {10, 20, 2}, {21, 30, 1}}},
        {"element: upper part", {{15, 30, 1}}, [](SpanArray& s) { s.SetSpanElement(1, 10, 20, true); }, {{15, 20, 2}, {21, 30, 1}}},
        {"element: lower part", {{5, 15, 1}}, [](SpanArray& s) { s.SetSpanElement(1, 10, 20, true); }, {{5, 9, 1}, {10, 15, 2}}},
        {"element: inside splits in three",
         {{0, 30, 1}},
         [](SpanArray& s) { s.SetSpanElement(1, 10, 20, true); },
         {{0, 9, 1}, {10, 20, 2}, {21, 30, 1}}},
        {"inverted range changes nothing", {{10, 20, 1}}, [](SpanArray& s) { s.AddSpan(1, 25, 5); }, {{10, 20, 1}}},
        {"column past the array ignored", {{10, 20, 1}}, [](SpanArray& s) { s.AddSpan(-1, 0, 5); s.AddSpan(1538, 0, 5); }, {{10, 20, 1}}},
    };
    for (const EditCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        AssertCatcher reports;
        // The edited column sits between a full one and an empty one. Column 0 shows that
        // neighbours keep their nodes, and column 2 shows that later start indices move with the
        // new node count, even for a column without nodes.
        auto spans = MakeMap(768, {{{0, 767, 1}}, c.before, {}});
        c.edit(*spans);
        EXPECT_EQ(ColumnOf(*spans, 1), c.before) << "staged edits are invisible";
        spans->CommitUpdates();
        EXPECT_EQ(ColumnOf(*spans, 1), c.after);
        EXPECT_EQ(ColumnOf(*spans, 0), (TestColumn{{0, 767, 1}}));
        // Committed columns are packed in order.
        EXPECT_EQ(spans->GetLine(1).SpanIndex, 1);
        EXPECT_EQ(spans->GetLine(2).SpanIndex, 1 + c.after.size());
        EXPECT_EQ(spans->GetNumNodes(), 1 + c.after.size());
    }
}

TEST(SpanArrayTest, CrowdedColumnFillsAtMostFiveGapsPerEdit)
{
    // 137 one-row nodes with two-row gaps; one more node makes 138.
    TestColumn col;
    // The nodes lie at rows 0, 3, up to 408. The added node brings the count to 138, and filling
    // five gaps from the top joins the nodes at 0, 3, 6, 9, 12 and 15 into [0, 15]. That leaves
    // 138 - 5 = 133 nodes, with 18 still on its own.
    for (int32_t k = 0; k < 137; ++k)
        col.push_back({3 * k, 3 * k, 1});
    auto spans = MakeMap(768, {col});
    spans->AddSpan(0, 600, 610);
    spans->CommitUpdates();
    TestColumn after = ColumnOf(*spans, 0);
    ASSERT_EQ(after.size(), 133u);
    EXPECT_EQ(after[0], (TestNode{0, 15, 1}));
    EXPECT_EQ(after[1], (TestNode{18, 18, 1}));
    EXPECT_EQ(after.back(), (TestNode{600, 610, 1}));

    // Below 138 nodes nothing is filled.
    auto sparse = MakeMap(768, {TestColumn(col.begin(), col.begin() + 100)});
    sparse->AddSpan(0, 600, 610);
    sparse->CommitUpdates();
    EXPECT_EQ(ColumnOf(*sparse, 0).size(), 101u);
}

TEST(SpanArrayTest, CirclesOfRadiusOneAndTen)
{
    std::vector<TestColumn> full(40, TestColumn{{0, 767, 1}});
    // Radius 1 scales the centre height to 126 / 128, cut to 0, so just row 100 of column 20 goes.
    auto one = MakeMap(768, full);
    one->ApplyCircle(20, 100, 1, true, false);
    EXPECT_EQ(ColumnOf(*one, 20), (TestColumn{{0, 99, 1}, {101, 767, 1}}));
    EXPECT_EQ(ColumnOf(*one, 19), full[19]);
    EXPECT_EQ(ColumnOf(*one, 21), full[21]);

    auto ten = MakeMap(768, full);
    // The centre height is 1260 / 128, cut to 9, which removes rows 91 to 109. The circle covers
    // nine columns on each side, so 11 and 29 are cut while 10 and 30, a full radius away, are
    // untouched.
    ten->ApplyCircle(20, 100, 10, true, false);
    EXPECT_EQ(ColumnOf(*ten, 20), (TestColumn{{0, 90, 1}, {110, 767, 1}}));
    EXPECT_EQ(ColumnOf(*ten, 10), full[10]);
    EXPECT_EQ(ColumnOf(*ten, 30), full[30]);
    EXPECT_NE(ColumnOf(*ten, 11), full[11]);
    EXPECT_NE(ColumnOf(*ten, 29), full[29]);

    // Adding a disc to an empty map gives the same shape.
    auto add = MakeMap(768, std::vector<TestColumn>(40));
    add->ApplyCircle(20, 100, 10, false, false);
    EXPECT_EQ(ColumnOf(*add, 20), (TestColumn{{91, 109, 1}}));
    // In each column the added run must exactly fill the gap that the removal left.
    for (uint32_t x = 11; x < 30; ++x)
    {
        TestColumn removed = ColumnOf(*ten, x);
        TestColumn added = ColumnOf(*add, x);
        ASSERT_EQ(removed.size(), 2u);
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(removed[0].end + 1, added[0].start);
        EXPECT_EQ(removed[1].start - 1, added[0].end);
    }
}

TEST(SpanArrayTest, UpdateRoomAtTheUsableLimit)
{
    auto spans = std::make_unique<SpanArray>();
    // Exactly at the usable limit a staged edit is still accepted, and GetUpdateCount gives the
    // staged column's node count rather than -1.
    BuildWithNodeCount(*spans, SpanArray::kMaxUsableSpanNodes);
    ASSERT_EQ(spans->GetNumNodes(), 62456u);
    spans->AddSpan(5, 700, 710);
    EXPECT_TRUE(spans->CheckUpdateRoom());
    EXPECT_GE(spans->GetUpdateCount(5), 0);

    // One node more and the edit is refused, with nothing left staged for column 5. The first
    // map's edit was not committed either, and the final count of 62457 shows that it did not
    // carry over into this build.
    BuildWithNodeCount(*spans, SpanArray::kMaxUsableSpanNodes + 1);
    spans->AddSpan(5, 700, 710);
    EXPECT_FALSE(spans->CheckUpdateRoom());
    EXPECT_EQ(spans->GetUpdateCount(5), -1);
    spans->CommitUpdates();
    EXPECT_EQ(spans->GetNumNodes(), 62457u);
}

TEST(SpanArrayTest, SnapshotBufferOneByteShortWritesNothing)
{
    auto spans = MakeMap(768, {{{10, 20, 1}}, {{5, 6, 2}, {30, 40, 1}}});
    uint32_t uSize = spans->GetSnapshotSize();
    // Two lines and three nodes take four bytes each and the header four more, 24 in all.
    EXPECT_EQ(uSize, 4u * (2 + 3) + 4);
    // The fill value makes a partial write visible: a refused call must leave all 24 bytes alone,
    // not just return 0.
    std::vector<uint8_t> buffer(uSize, 0xAB);
    EXPECT_EQ(spans->WriteSnapshot(buffer.data(), uSize - 1), 0u);
    EXPECT_EQ(buffer, std::vector<uint8_t>(uSize, 0xAB));
    EXPECT_EQ(spans->WriteSnapshot(buffer.data(), uSize), uSize);
}

TEST(SpanArrayTest, EmptySpanFileLoadsAnEmptyMapOfItsHeight)
{
    // A file with no columns is just its eight header bytes, and it is valid. The height still
    // comes from the header, and a lookup in a column that does not exist answers false.
    auto spans = MakeMap(400, {});
    EXPECT_EQ(spans->GetMaxLineLength(), 400u);
    EXPECT_EQ(spans->GetNumLines(), 0u);
    EXPECT_FALSE(spans->IsSolidAt(3, 3));
}

// --- mends ------------------------------------------------------------------------

TEST(SpanArrayTest, BadSpanFilesAreRejectedWholeAndLeaveTheMap)
{
    // These bytes are an 8-byte header, two column entries of 4 bytes from offset 8, and two
    // 5-byte nodes from offset 16, 26 bytes in all. So offset 2 is the row count, 6 the node
    // count, 12 the second column's first node index and 14 its node count. Values are stored low
    // byte first.
    std::vector<uint8_t> good = SamBytes(768, {{{10, 20, 1}}, {{30, 40, 2}}});
    auto Patch16 = [](std::vector<uint8_t> b, size_t at, uint16_t v) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
        return b;
    };
    struct Bad
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // All of these columns are empty and the file is otherwise well formed, so the column count
    // alone must cause the refusal.
    std::vector<uint8_t> tooManyColumns = SamBytes(768, std::vector<TestColumn>(1538));
    std::vector<uint8_t> shortFile(good.begin(), good.end() - 1);
    std::vector<uint8_t> longFile = good;
    longFile.push_back(0);
    const Bad cases[] = {
        {"1538 columns", tooManyColumns},
        {"one byte short", shortFile},
        {"one byte long", longFile},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
        {"node count past the nodes", Patch16(good, 6, 3)},
        {"column past the node count", Patch16(good, 12, 2)},
        {"column count past the nodes", Patch16(good, 14, 2)},
        {"rows beyond 11 bits", Patch16(good, 2, 2048)},
    };
    for (const Bad& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto spans = MakeMap(768, {{{1, 2, 1}}});
        // Created after the starting map, so the count of one covers the failed load alone.
        AssertCatcher reports;
        EXPECT_FALSE(spans->LoadSpanData(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())));
        EXPECT_EQ(reports.Count(), 1u);
        EXPECT_EQ(spans->GetNumLines(), 1u);
        EXPECT_EQ(ColumnOf(*spans, 0), (TestColumn{{1, 2, 1}}));
    }
    AssertCatcher reports;
    auto spans = MakeMap(768, {{{1, 2, 1}}});
    EXPECT_FALSE(spans->LoadSpanFile("/nonexistent/folder/level.sam"));
    EXPECT_TRUE(reports.Saw("Could not load in the CPN span file"));
    EXPECT_EQ(ColumnOf(*spans, 0), (TestColumn{{1, 2, 1}}));
    EXPECT_TRUE(spans->LoadSpanData(good.data(), static_cast<uint32_t>(good.size())));
}

TEST(SpanArrayTest, EditsThatWouldOverflowTheNodeBufferAreRefused)
{
    auto spans = std::make_unique<SpanArray>();
    AssertCatcher reports;
    // The builder itself stops at the storage limit and reports it, so the ten extra nodes are
    // dropped and the map is exactly full.
    BuildWithNodeCount(*spans, SpanArray::kMaxStoredNodes + 10);
    EXPECT_EQ(spans->GetNumNodes(), SpanArray::kMaxStoredNodes);
    EXPECT_TRUE(reports.Saw("Exceeded max span nodes"));

    // Without this the report from the build would satisfy the next check even if the edits
    // reported nothing.
    reports.Clear();
    TestColumn before = ColumnOf(*spans, 7);
    spans->AddSpan(7, 500, 510);
    spans->ApplyRectangle(100, 600, 110, 610, false, false);
    EXPECT_TRUE(reports.Saw("Exceeded max span nodes"));
    EXPECT_EQ(spans->GetNumNodes(), SpanArray::kMaxStoredNodes);
    EXPECT_EQ(ColumnOf(*spans, 7), before);
    EXPECT_EQ(spans->GetUpdateCount(7), -1);
}

TEST(SpanArrayTest, FullUpdateLineRefusesInsertions)
{
    // 144 one-row nodes five rows apart, then a long node that could split.
    TestColumn col;
    // The loop gives 143 nodes at rows 0, 6, up to 852. With [900, 950] the column holds 144, and
    // an edit that needs one more is refused.
    for (int32_t k = 0; k < 143; ++k)
        col.push_back({6 * k, 6 * k, 1});
    col.push_back({900, 950, 1});
    // Each edit needs at least one extra node: a new run in a gap, a new run below the rest, a
    // split by removal, a split in three by element, and a split in two. The column must come back
    // unchanged, so a refused split may not leave half its work behind.
    const std::function<void(SpanArray&)> edits[] = {
        [](SpanArray& s) { s.AddSpan(0, 2, 3); },
        [](SpanArray& s) { s.AddSpan(0, 1000, 1010); },
        [](SpanArray& s) { s.RemoveSpan(0, 920, 930, false); },
        [](SpanArray& s) { s.SetSpanElement(0, 920, 930, true); },
        [](SpanArray& s) { s.SetSpanElement(0, 940, 960, true); },
    };
    for (const auto& edit : edits)
    {
        auto spans = MakeMap(1100, {col});
        AssertCatcher reports;
        edit(*spans);
        spans->CommitUpdates();
        EXPECT_TRUE(reports.Saw("There is no space to add the node"));
        EXPECT_EQ(ColumnOf(*spans, 0), col);
    }
}

TEST(SpanArrayTest, BadSnapshotsAreRefusedAndLeaveTheMap)
{
    // The snapshot is 20 bytes: line count at 0, node count at 2, two line entries from 4 and two
    // nodes from 12. Offset 8 is therefore the second line's first node index, and 2 is out of
    // range when the nodes are 0 and 1. Patch16 copies the value in the machine's own byte order
    // here.
    auto source = MakeMap(768, {{{10, 20, 1}}, {{30, 40, 2}}});
    std::vector<uint8_t> good(source->GetSnapshotSize());
    source->WriteSnapshot(good.data(), static_cast<uint32_t>(good.size()));
    auto Patch16 = [](std::vector<uint8_t> b, size_t at, uint16_t v) {
        std::memcpy(&b[at], &v, 2);
        return b;
    };
    const std::vector<uint8_t> cases[] = {
        Patch16(good, 0, 1539),                                // more lines than the array holds
        Patch16(good, 2, 5),                                   // node count past the buffer
        Patch16(good, 8, 2),                                   // a column past the node count
        std::vector<uint8_t>(good.begin(), good.end() - 1),    // one byte short
        std::vector<uint8_t>(good.begin(), good.begin() + 3),  // no header
    };
    for (const std::vector<uint8_t>& bytes : cases)
    {
        auto spans = MakeMap(768, {{{1, 2, 1}}});
        EXPECT_FALSE(spans->ReadSnapshot(bytes.data(), static_cast<uint32_t>(bytes.size())));
        EXPECT_EQ(spans->GetNumLines(), 1u);
        EXPECT_EQ(ColumnOf(*spans, 0), (TestColumn{{1, 2, 1}}));
    }
    // The unpatched bytes must load, which shows that the refusals above come from the changes
    // made to them.
    auto spans = MakeMap(768, {});
    EXPECT_TRUE(spans->ReadSnapshot(good.data(), static_cast<uint32_t>(good.size())));
    EXPECT_EQ(ColumnOf(*spans, 1), (TestColumn{{30, 40, 2}}));
}
} // namespace
