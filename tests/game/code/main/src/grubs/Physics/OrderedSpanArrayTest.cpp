// The broadphase: endpoint order, parked spans, queries, chained overlap
// lists, and the sweep against a plain all-pairs loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "grubs/Physics/OrderedSpanArray.h"
#include "support/AssertCatcher.h"

namespace
{
std::vector<int32_t> Partners(const OrderedSpanArray& a, int32_t n)
{
    std::vector<int32_t> v;
    a.ForEachOverlap(n, [&](int32_t m) { v.push_back(m); });
    return v;
}

std::set<int32_t> QuerySet(OrderedSpanArray& a, float maxX, float maxY, float minX, float minY)
{
    int32_t buf[512];
    int32_t n = a.Query(maxX, maxY, minX, minY, buf, 512);
    return std::set<int32_t>(buf, buf + n);
}
} // namespace

TEST(OrderedSpanArray, EdgeCases)
{
    auto p = std::make_unique<OrderedSpanArray>();
    OrderedSpanArray& a = *p;
    AssertCatcher asserts;

    // Equal coordinates: a new endpoint goes after the existing ones, so a
    // later span ending where others start touches them (and overlaps), a
    // later span starting where others end does not.
    a.Update(1, 0, 10, 0, 10);
    a.Update(2, 0, 10, 0, 10);
    a.Update(3, 10, 20, 10, 20);
    a.Update(4, -10, 0, 0, 10);
    a.FindOverlaps();
    EXPECT_EQ((std::vector<int32_t>{4, 2}), Partners(a, 1));
    EXPECT_EQ((std::vector<int32_t>{4, 1}), Partners(a, 2));
    EXPECT_TRUE(Partners(a, 3).empty());
    EXPECT_EQ((std::vector<int32_t>{1, 2}), Partners(a, 4));
    a.Park(4);

    // Query edges: a max x equal to a span's min x excludes it, a min x
    // equal to a span's max x includes it.
    EXPECT_EQ((std::set<int32_t>{1, 2}), QuerySet(a, 10.0f, 100.0f, -5.0f, -100.0f));
    EXPECT_EQ((std::set<int32_t>{3}), QuerySet(a, 30.0f, 100.0f, 20.0f, -100.0f));
    EXPECT_EQ((std::set<int32_t>{1, 2, 3}), QuerySet(a, 11.0f, 100.0f, 10.0f, -100.0f));

    // A parked span is in no list and no query, and its endpoints move
    // when the slot is used again.
    a.Park(3);
    a.FindOverlaps();
    EXPECT_EQ((std::vector<int32_t>{2}), Partners(a, 1));
    EXPECT_TRUE(QuerySet(a, 30.0f, 100.0f, 15.0f, -100.0f).empty());
    a.Update(3, -50, -40, 0, 10);
    a.FindOverlaps();
    EXPECT_TRUE(Partners(a, 3).empty());
    a.Update(3, 5, 6, 5, 6);
    a.FindOverlaps();
    EXPECT_EQ((std::vector<int32_t>{2, 1}), Partners(a, 3));
    EXPECT_EQ(0u, asserts.Count());

    // A query over capacity: exactly the capacity, reported.
    int32_t buf[2];
    EXPECT_EQ(2, a.Query(100.0f, 100.0f, -100.0f, -100.0f, buf, 2));
    EXPECT_TRUE(asserts.Saw("nBufferSize >= m_nCurrentOverlapListSize"));

    // Out-of-range span numbers are refused.
    asserts.Clear();
    a.Update(512, 0, 1, 0, 1);
    a.Update(-1, 0, 1, 0, 1);
    EXPECT_EQ(2u, asserts.Count());
}

TEST(OrderedSpanArray, LongListsContinueInLaterChunks)
{
    auto p = std::make_unique<OrderedSpanArray>();
    OrderedSpanArray& a = *p;
    for (int32_t n = 0; n < 40; ++n)
        a.Update(n, 0, 100, 0, 100);
    a.FindOverlaps();
    EXPECT_EQ(39u, Partners(a, 0).size());
    const int32_t nNext = a.GetChunk(0)[15];
    EXPECT_GE(nNext, 512);
    EXPECT_LT(nNext, OrderedSpanArray::kOverlapChunks_Max);
    EXPECT_EQ(1, a.GetChunk(nNext)[0] >= 0 ? 1 : 0);
}

TEST(OrderedSpanArray, ChunksRunningOutStopTheLists)
{
    // 500 spans all overlapping need 500 lists of 499 partners, far past the
    // chunk storage: the lists stop, reported once, nothing written past.
    auto p = std::make_unique<OrderedSpanArray>();
    OrderedSpanArray& a = *p;
    AssertCatcher asserts;
    for (int32_t n = 0; n < 500; ++n)
        a.Update(n, 0, 100, 0, 100);
    a.FindOverlaps();
    EXPECT_EQ(1u, asserts.Count());
    EXPECT_TRUE(asserts.Saw("to.chunk < kOverlapChunks_Max"));
    size_t nTotal = 0;
    for (int32_t n = 0; n < 500; ++n)
    {
        std::vector<int32_t> v = Partners(a, n);
        EXPECT_LE(v.size(), 499u);
        nTotal += v.size();
    }
    EXPECT_LE(nTotal, size_t(OrderedSpanArray::kOverlapChunks_Max) * 15);
}

TEST(OrderedSpanArray, SweepMatchesAllPairs)
{
    auto p = std::make_unique<OrderedSpanArray>();
    OrderedSpanArray& a = *p;
    std::mt19937 rng(12345);
    // Starts even, ends odd: no start meets an end, whose order the sweep
    // leaves to the insertion history.
    std::uniform_int_distribution<int32_t> pos(-250, 250), size(0, 20), move(-8, 8);
    struct Box
    {
        int32_t x0, x1, y0, y1;
    };
    std::vector<Box> boxes(300);
    for (int round = 0; round < 20; ++round)
    {
        for (int32_t n = 0; n < 300; ++n)
        {
            Box& b = boxes[n];
            if (round == 0)
            {
                b.x0 = 2 * pos(rng);
                b.y0 = pos(rng);
            }
            else
            {
                b.x0 += 2 * move(rng);
                b.y0 += move(rng);
            }
            b.x1 = b.x0 + 2 * size(rng) + 1;
            b.y1 = b.y0 + size(rng);
            a.Update(n, b.x0, b.x1, b.y0, b.y1);
        }
        a.FindOverlaps();
        for (int32_t n = 0; n < 300; ++n)
        {
            std::vector<int32_t> expect;
            for (int32_t m = 0; m < 300; ++m)
                if (m != n && boxes[m].x0 <= boxes[n].x1 && boxes[n].x0 <= boxes[m].x1 &&
                    boxes[m].y0 <= boxes[n].y1 && boxes[n].y0 <= boxes[m].y1)
                    expect.push_back(m);
            std::vector<int32_t> got = Partners(a, n);
            std::sort(got.begin(), got.end());
            ASSERT_EQ(expect, got) << "round " << round << " span " << n;
        }
        // A query box against the same loop.
        const Box q{pos(rng), 0, pos(rng), 0};
        const int32_t qx1 = q.x0 + 100, qy1 = q.y0 + 100;
        std::set<int32_t> expect;
        for (int32_t m = 0; m < 300; ++m)
            if (boxes[m].x0 < qx1 && boxes[m].x1 >= q.x0 && boxes[m].y0 <= qy1 && boxes[m].y1 >= q.y0)
                expect.insert(m);
        EXPECT_EQ(expect, QuerySet(a, float(qx1), float(qy1), float(q.x0), float(q.y0)));
    }
}

// One span's list made alone is the sweep's list in the same order (the
// order decides which contact a query meets first): equal coordinates,
// parked spans and lists longer than one chunk included. The sweep's lists
// are taken first, since a single list leaves the others stale.
TEST(OrderedSpanArray, OneSpansListIsTheSweepsListInItsOrder)
{
    auto p = std::make_unique<OrderedSpanArray>();
    OrderedSpanArray& a = *p;
    std::mt19937 rng(777);
    struct Field
    {
        int32_t nSpread, nSize;
    };
    // A sparse field, a crowded one with coordinates on a coarse grid (many
    // ties), and one whose spans each meet dozens of others.
    for (const Field& f : {Field{400, 20}, Field{12, 3}, Field{60, 60}})
    {
        a.Clear();
        std::uniform_int_distribution<int32_t> pos(-f.nSpread, f.nSpread), size(0, f.nSize), move(-4, 4);
        std::vector<int32_t> x0(200), y0(200);
        for (int32_t n = 0; n < 200; ++n)
        {
            x0[n] = pos(rng);
            y0[n] = pos(rng);
        }
        for (int round = 0; round < 6; ++round)
        {
            for (int32_t n = 0; n < 200; ++n)
            {
                x0[n] += move(rng);
                y0[n] += move(rng);
                a.Update(n, x0[n], x0[n] + size(rng), y0[n], y0[n] + size(rng));
                if (n % 17 == round)
                    a.Park(n);
            }
            a.FindOverlaps();
            std::vector<std::vector<int32_t>> sweep(200);
            size_t uLongest = 0;
            for (int32_t n = 0; n < 200; ++n)
            {
                sweep[n] = Partners(a, n);
                uLongest = std::max(uLongest, sweep[n].size());
            }
            for (int32_t n = 0; n < 200; ++n)
            {
                a.FindOverlapsOf(n);
                ASSERT_EQ(sweep[n], Partners(a, n)) << "field " << f.nSpread << " round " << round << " span " << n;
            }
            if (f.nSize == 60)
            {
                EXPECT_GT(uLongest, 15u);
            }
        }
    }
}
