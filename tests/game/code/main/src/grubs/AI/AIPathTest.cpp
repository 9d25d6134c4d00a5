// The route search: the heap under it, the search's entry rules (water,
// the row above the map, the last leg into the goal), route lengths and
// bends, and over 2,000 random start and goal pairs on random landscapes
// and water levels, that A* finds a route exactly when a breadth-first
// search over the same chunks and rules does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "AITestSupport.h"
#include "grubs/AI/AIAStarMan.h"
#include "grubs/AI/AIHeap.h"
#include "grubs/AI/AIRopeMan.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "support/AssertCatcher.h"

namespace
{
// Pixel rows and columns of the test land: world x = column / 2, world
// y = (767 - row) / 2.
float WorldX(int32_t c)
{
    return float(c) * 0.5f;
}
float WorldY(int32_t r)
{
    return float(AITestLand::kHeight - 1 - r) * 0.5f;
}

class AIPathTest : public AIFixture
{
protected:
    void SetUp() override
    {
        AIFixture::SetUp();
        m_pLand = std::make_unique<AITestLand>();
        m_pTurn = QorNewTask<BaseTurnStats>();
        m_pTurn->AddRef();
        m_pTurn->SetWaterLevel(-100.0f);
        m_pStar = std::make_unique<AIAStarMan>();
    }
    void TearDown() override
    {
        m_pStar.reset();
        m_pTurn->Release();
        m_pLand.reset();
        AIFixture::TearDown();
    }
    // Runs a search to its end; whether it found the goal.
    bool Search(float x0, float y0, float x1, float y1, int* pnSteps = nullptr)
    {
        m_pStar->Start(x0, y0, x1, y1);
        bool bFound = false;
        int n = 0;
        while (!m_pStar->Step(&bFound) && n < 100000)
            ++n;
        if (pnSteps)
            *pnSteps = n + 1;
        return bFound;
    }
    // The route popped off the path stack, start first.
    std::vector<int32_t> PopRoute()
    {
        std::vector<int32_t> route;
        AIStack& rPath = m_pStar->GetPath();
        while (!rPath.IsEmpty())
        {
            route.push_back(int32_t(rPath.Peek()));
            rPath.Pop();
        }
        return route;
    }
    // The world centre of a chunk.
    static float CentreX(int32_t c) { return WorldX(c * 32 + 16); }
    static float CentreY(int32_t r) { return WorldY(r * 16 + 8); }

    std::unique_ptr<AITestLand> m_pLand;
    BaseTurnStats* m_pTurn = nullptr;
    std::unique_ptr<AIAStarMan> m_pStar;
};

TEST(AIHeap, PopsInKeyOrderAndReportsItsBounds)
{
    AssertCatcher catcher;
    AIHeap heap;
    EXPECT_EQ(heap.PopMin(), AIHeap::kNone);
    const uint32_t keys[] = {50, 20, 70, 20, 10, 90, 30};
    for (uint32_t i = 0; i < 7; ++i)
        heap.Insert(100 + i, keys[i]);
    // Lower the 90 (id 105) below everything.
    heap.DecreaseKey(105, 5);
    std::vector<uint32_t> order;
    for (uint32_t u = heap.PopMin(); u != AIHeap::kNone; u = heap.PopMin())
        order.push_back(u);
    ASSERT_EQ(order.size(), 7u);
    EXPECT_EQ(order[0], 105u);
    EXPECT_EQ(order[1], 104u);
    // The two 20s in either order, then 30, 50, 70.
    EXPECT_TRUE((order[2] == 101u && order[3] == 103u) || (order[2] == 103u && order[3] == 101u));
    EXPECT_EQ((std::vector<uint32_t>(order.begin() + 4, order.end())), (std::vector<uint32_t>{106, 100, 102}));
    EXPECT_EQ(catcher.Count(), 0u);

    // Full: the 257th entry is reported and dropped; 256 pop in order.
    for (uint32_t i = 0; i < AIHeap::kAiMaxHeapSize; ++i)
        heap.Insert(i, (i * 7919u) % 1000u);
    heap.Insert(999, 0);
    EXPECT_TRUE(catcher.Saw("m_NumElements < kAiMaxHeapSize"));
    EXPECT_EQ(heap.GetCount(), AIHeap::kAiMaxHeapSize);
    uint32_t uLast = 0;
    for (uint32_t i = 0; i < AIHeap::kAiMaxHeapSize; ++i)
    {
        const uint32_t uId = heap.PopMin();
        ASSERT_NE(uId, 999u);
        const uint32_t uKey = (uId * 7919u) % 1000u;
        EXPECT_GE(uKey, uLast);
        uLast = uKey;
    }
    EXPECT_TRUE(heap.IsEmpty());

    // A missing id changes nothing; a key that is not smaller is reported
    // and stored.
    catcher.Clear();
    heap.Insert(1, 10);
    heap.Insert(2, 20);
    heap.DecreaseKey(3, 0);
    EXPECT_TRUE(catcher.Saw("m<m_NumElements"));
    heap.DecreaseKey(1, 30);
    EXPECT_TRUE(catcher.Saw("Val < m_Heap[m].Val"));
    EXPECT_EQ(heap.PopMin(), 2u);
    EXPECT_EQ(heap.PopMin(), 1u);
}

// The node array holds every chunk index: on the 768 x 384-unit level
// (1536 x 768 pixels) 48 x 48 chunks and the row above, up to index
// 2,304 + 47; a point at the right edge is in the last column, not the
// next row's first.
TEST_F(AIPathTest, TheNodesCoverEveryChunkOfATwoPixelPerUnitLevel)
{
    AssertCatcher catcher;
    m_pStar->Reset();
    EXPECT_EQ(m_pStar->GetGridCount(), 48u * 48u);
    EXPECT_EQ(m_pStar->GetNodeCount(), 48u * 49u);
    EXPECT_EQ(m_pStar->GetNodeIndex(47, 47), 2303);
    EXPECT_EQ(m_pStar->GetNodeIndex(47, -1), 2304 + 47);
    EXPECT_EQ(m_pStar->GetNodeIndex(48, 0), -1);
    EXPECT_EQ(m_pStar->GetNodeIndex(0, -2), -1);
    int32_t c = 0;
    int32_t r = 0;
    m_pStar->PointToChunk(767.9f, 0.0f, &c, &r);
    EXPECT_EQ(c, 47);
    EXPECT_EQ(r, 47);
    m_pStar->PointToChunk(0.0f, 383.9f, &c, &r);
    EXPECT_EQ(r, -1) << "the topmost pixel row rounds above the map";

    // From the bottom-left corner to the top-right one and to the row above
    // the map at the far right: every corner of the array is reached.
    EXPECT_TRUE(Search(1.0f, 1.0f, 767.9f, 383.9f));
    EXPECT_EQ(m_pStar->GetGoal(), 2304 + 47);
    EXPECT_TRUE(Search(767.9f, 383.9f, 767.9f, 0.5f));
    EXPECT_EQ(m_pStar->GetGoal(), 2303);
    EXPECT_EQ(catcher.Count(), 0u);
}

// Start and goal in one chunk: found at the first step, a one-node route
// refused. Points off the landscape start nothing.
TEST_F(AIPathTest, OneChunkRoutesAreFoundButRefusedAndOffMapPointsFindNothing)
{
    AssertCatcher catcher;
    int nSteps = 0;
    EXPECT_TRUE(Search(100.0f, 300.0f, 105.0f, 297.0f, &nSteps));
    EXPECT_EQ(nSteps, 1);
    EXPECT_FALSE(m_pStar->BuildPath());
    EXPECT_TRUE(m_pStar->GetPath().IsEmpty());

    struct Case
    {
        float x0, y0, x1, y1;
    };
    const Case cases[] = {
        {-0.1f, 100.0f, 200.0f, 100.0f}, {100.0f, -0.1f, 200.0f, 100.0f}, {100.0f, 100.0f, 768.0f, 100.0f},
        {100.0f, 100.0f, 200.0f, 384.0f}, {100.0f, 100.0f, 200.0f, 1e30f}, {NAN, 100.0f, 200.0f, 100.0f},
    };
    for (const Case& k : cases)
    {
        nSteps = 0;
        EXPECT_FALSE(Search(k.x0, k.y0, k.x1, k.y1, &nSteps)) << k.x0 << " " << k.y0 << " " << k.x1 << " " << k.y1;
        EXPECT_EQ(nSteps, 1);
        EXPECT_FALSE(m_pStar->BuildPath());
    }
    EXPECT_EQ(catcher.Count(), 0u);
}

// Straight routes cost nothing and keep 6 to 40 nodes; the route pops
// start first, chunk by adjacent chunk; an L-shaped route bends once.
TEST_F(AIPathTest, RoutesPopStartFirstKeepSixToFortyNodesAndCountTheirBends)
{
    AssertCatcher catcher;
    const int32_t nRow = 10;
    struct Case
    {
        int32_t nChunks; // columns from start to goal, both included
        bool bBuilt;
    };
    const Case cases[] = {{5, false}, {6, true}, {40, true}, {41, false}};
    for (const Case& k : cases)
    {
        ASSERT_TRUE(Search(CentreX(2), CentreY(nRow), CentreX(2 + k.nChunks - 1), CentreY(nRow))) << k.nChunks;
        EXPECT_EQ(m_pStar->GetNode(m_pStar->GetGoal())->m_G, 0u) << "a straight route has no bend";
        EXPECT_EQ(m_pStar->BuildPath(), k.bBuilt) << k.nChunks;
        const std::vector<int32_t> route = PopRoute();
        if (!k.bBuilt)
        {
            EXPECT_TRUE(route.empty());
            continue;
        }
        ASSERT_EQ(int32_t(route.size()), k.nChunks);
        for (int32_t i = 0; i < k.nChunks; ++i)
            EXPECT_EQ(route[size_t(i)], m_pStar->GetNodeIndex(2 + i, nRow)) << i;
    }

    // Over and up: one bend, whichever corner it turns.
    ASSERT_TRUE(Search(CentreX(5), CentreY(20), CentreX(15), CentreY(12)));
    EXPECT_EQ(m_pStar->GetNode(m_pStar->GetGoal())->m_G, 1u);
    ASSERT_TRUE(m_pStar->BuildPath());
    const std::vector<int32_t> route = PopRoute();
    ASSERT_EQ(route.size(), 19u);
    int nTurns = 0;
    for (size_t i = 0; i < route.size(); ++i)
    {
        int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
        if (i + 1 < route.size())
        {
            m_pStar->NodeToChunk(route[i], &c0, &r0);
            m_pStar->NodeToChunk(route[i + 1], &c1, &r1);
            EXPECT_EQ(std::abs(c0 - c1) + std::abs(r0 - r1), 1) << "adjacent chunks";
        }
        if (i + 2 < route.size())
        {
            int32_t c2 = 0, r2 = 0;
            m_pStar->NodeToChunk(route[i + 2], &c2, &r2);
            nTurns += (c0 != c2 && r0 != r2) ? 1 : 0;
        }
    }
    EXPECT_EQ(nTurns, 1);
    EXPECT_EQ(catcher.Count(), 0u);
}

// Chunks whose centre is below the water + 5 are never entered; the row
// above the map always is, even with the whole map under water.
TEST_F(AIPathTest, WaterKeepsTheSearchOutButTheRowAboveTheMapIsOpen)
{
    AssertCatcher catcher;
    // Row 40's centre is at (767 - 648) / 2 = 59.5 units.
    m_pTurn->SetWaterLevel(CentreY(40) - 5.0f + 0.25f);
    EXPECT_FALSE(Search(CentreX(2), CentreY(20), CentreX(30), CentreY(40)));
    for (uint32_t n = 0; n < m_pStar->GetNodeCount(); ++n)
    {
        int32_t c = 0, r = 0;
        m_pStar->NodeToChunk(int32_t(n), &c, &r);
        if (r >= 40)
        {
            EXPECT_EQ(m_pStar->GetNode(int32_t(n))->m_State, AIAStarMan::kState_New) << c << "," << r;
        }
    }
    m_pTurn->SetWaterLevel(CentreY(40) - 5.0f);
    EXPECT_TRUE(Search(CentreX(2), CentreY(20), CentreX(30), CentreY(40)));

    // Everything under water: from the top row along the row above the map.
    m_pTurn->SetWaterLevel(1000.0f);
    EXPECT_FALSE(Search(CentreX(2), CentreY(0), CentreX(30), CentreY(0)));
    ASSERT_TRUE(Search(CentreX(2), 383.9f, CentreX(30), 383.9f));
    ASSERT_TRUE(m_pStar->BuildPath());
    const std::vector<int32_t> route = PopRoute();
    ASSERT_EQ(route.size(), 29u);
    for (size_t i = 0; i < route.size(); ++i)
        EXPECT_EQ(route[i], m_pStar->GetNodeIndex(int32_t(2 + i), -1));
    EXPECT_EQ(catcher.Count(), 0u);
}

// The route may cross land, but the last leg into the goal must be clear:
// a goal in a closed pocket is never entered, and opening the pocket's
// roof lets the search in from above.
TEST_F(AIPathTest, AGoalWhoseLastLegMeetsLandIsNotEntered)
{
    AssertCatcher catcher;
    // Land from pixel row 200 down, with a pocket of pixel columns
    // 640..660, rows 430..450 around the goal (650, 440), in chunk (20, 27):
    // no neighbour's centre lies in it.
    auto pocket = [](int32_t c, int32_t r, bool bOpenRoof) {
        if (r < 200)
            return false;
        if (c >= 640 && c < 660 && r >= (bOpenRoof ? 200 : 430) && r < 450)
            return false;
        return true;
    };
    m_pLand->Build([&](int32_t c, int32_t r) { return pocket(c, r, false); });
    const float fGoalX = WorldX(650);
    const float fGoalY = WorldY(440);
    ASSERT_FALSE(m_pLand->Land().IsPointSolid(fGoalX, fGoalY));
    EXPECT_FALSE(Search(WorldX(100), WorldY(100), fGoalX, fGoalY));
    // The start inside the land, too: chunks are not tested for land.
    EXPECT_FALSE(Search(WorldX(100), WorldY(300), fGoalX, fGoalY));

    m_pLand->Build([&](int32_t c, int32_t r) { return pocket(c, r, true); });
    EXPECT_TRUE(Search(WorldX(100), WorldY(100), fGoalX, fGoalY));
    EXPECT_TRUE(Search(WorldX(100), WorldY(300), fGoalX, fGoalY));
    // The goal's chunk is entered from the chunk above it, whose centre
    // sees down the shaft.
    int32_t c = 0, r = 0, pc = 0, pr = 0;
    m_pStar->NodeToChunk(m_pStar->GetGoal(), &c, &r);
    m_pStar->NodeToChunk(m_pStar->GetNode(m_pStar->GetGoal())->m_Parent, &pc, &pr);
    EXPECT_EQ(pc, c);
    EXPECT_EQ(pr, r - 1);
    EXPECT_EQ(catcher.Count(), 0u);
}

// The reference: breadth-first over the same chunks with the same entry
// rules, written from the rules rather than from the search.
class ChunkBfs
{
public:
    explicit ChunkBfs(const BaseLandscape& rLand)
        : m_rLand(rLand), m_nCols(int32_t(rLand.GetChunkColumns())), m_nRows(int32_t(rLand.GetChunkRows()))
    {
    }
    void Chunk(float x, float y, int32_t* pc, int32_t* pr) const
    {
        *pc = std::min(m_rLand.WorldToPixelX(x) / 32, m_nCols - 1);
        const int32_t py = m_rLand.WorldToPixelY(y);
        *pr = py < 0 ? -1 : std::min(py / 16, m_nRows - 1);
    }
    bool Reaches(float x0, float y0, float x1, float y1, float fWater) const
    {
        int32_t sc = 0, sr = 0, gc = 0, gr = 0;
        Chunk(x0, y0, &sc, &sr);
        Chunk(x1, y1, &gc, &gr);
        if (sc == gc && sr == gr)
            return true;
        const auto id = [&](int32_t c, int32_t r) { return size_t((r + 1) * m_nCols + c); };
        std::vector<uint8_t> seen(size_t(m_nCols * (m_nRows + 1)), 0);
        std::vector<std::pair<int32_t, int32_t>> queue{{sc, sr}};
        seen[id(sc, sr)] = 1;
        for (size_t q = 0; q < queue.size(); ++q)
        {
            const auto [c, r] = queue[q];
            const int32_t next[4][2] = {{c + 1, r}, {c - 1, r}, {c, r - 1}, {c, r + 1}};
            for (const auto& nb : next)
            {
                const int32_t nc = nb[0];
                const int32_t nr = nb[1];
                if (nc < 0 || nc >= m_nCols || nr < -1 || nr >= m_nRows || seen[id(nc, nr)])
                    continue;
                const bool bGoal = nc == gc && nr == gr;
                if (nr >= 0)
                {
                    if (bGoal)
                    {
                        LandVector from{WorldX(c * 32 + 16), WorldY(r * 16 + 8), 0.0f};
                        LandVector to{x1, y1, 0.0f};
                        if (m_rLand.LineHit(from, &to))
                            continue; // another neighbour may still see it
                    }
                    if (WorldY(nr * 16 + 8) < fWater + 5.0f)
                        continue;
                }
                if (bGoal)
                    return true;
                seen[id(nc, nr)] = 1;
                queue.push_back({nc, nr});
            }
        }
        return false;
    }

private:
    const BaseLandscape& m_rLand;
    int32_t m_nCols, m_nRows;
};

TEST_F(AIPathTest, AStarFindsARouteExactlyWhenBreadthFirstSearchDoes)
{
    AssertCatcher catcher;
    std::mt19937 rng(122);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    int nReached = 0;
    int nBuilt = 0;
    int nPairs = 0;
    for (int nLand = 0; nLand < 10; ++nLand)
    {
        // Rolling hills with caves and floating islands, drawn into a pixel
        // image first.
        std::vector<uint8_t> solid(size_t(AITestLand::kWidth * AITestLand::kHeight), 0);
        auto at = [&](int32_t c, int32_t r) -> uint8_t& { return solid[size_t(r * AITestLand::kWidth + c)]; };
        float fTop = uniform(150.0f, 600.0f);
        for (int32_t c = 0; c < AITestLand::kWidth; ++c)
        {
            fTop = std::clamp(fTop + uniform(-3.0f, 3.0f), 60.0f, 740.0f);
            for (int32_t r = int32_t(fTop); r < AITestLand::kHeight; ++r)
                at(c, r) = 1;
        }
        for (int i = 0; i < 25; ++i)
        {
            const int32_t hc = int32_t(uniform(0, 1536)), hr = int32_t(uniform(50, 760)), rad = int32_t(uniform(10, 90));
            for (int32_t c = std::max(0, hc - rad); c < std::min(AITestLand::kWidth, hc + rad); ++c)
                for (int32_t r = std::max(0, hr - rad); r < std::min(AITestLand::kHeight, hr + rad); ++r)
                    if ((c - hc) * (c - hc) + (r - hr) * (r - hr) < rad * rad)
                        at(c, r) = i % 3 == 0 ? 1 : 0;
        }
        m_pLand->Build([&](int32_t c, int32_t r) { return at(c, r) != 0; });
        const ChunkBfs bfs(m_pLand->Land());
        for (int i = 0; i < 200; ++i, ++nPairs)
        {
            const float fWater = uniform(-20.0f, 330.0f);
            m_pTurn->SetWaterLevel(fWater);
            const float x0 = uniform(0.0f, 767.99f);
            const float y0 = uniform(0.0f, 383.99f);
            const float x1 = uniform(0.0f, 767.99f);
            // A quarter of the goals on the top rows, where the row above
            // the map matters.
            const float y1 = i % 4 == 0 ? uniform(370.0f, 383.99f) : uniform(0.0f, 383.99f);
            const bool bExpected = bfs.Reaches(x0, y0, x1, y1, fWater);
            const bool bFound = Search(x0, y0, x1, y1);
            ASSERT_EQ(bFound, bExpected) << "land " << nLand << " pair " << i << ": (" << x0 << ", " << y0
                                         << ") to (" << x1 << ", " << y1 << ") water " << fWater;
            nReached += bFound ? 1 : 0;
            if (!bFound || !m_pStar->BuildPath())
                continue;
            ++nBuilt;
            // A built route runs through adjacent chunks above the water.
            const std::vector<int32_t> route = PopRoute();
            ASSERT_GE(route.size(), 6u);
            ASSERT_LE(route.size(), 40u);
            for (size_t k = 0; k < route.size(); ++k)
            {
                int32_t c = 0, r = 0;
                m_pStar->NodeToChunk(route[k], &c, &r);
                if (k > 0)
                {
                    EXPECT_TRUE(r < 0 || WorldY(r * 16 + 8) >= fWater + 5.0f);
                    int32_t pc = 0, pr = 0;
                    m_pStar->NodeToChunk(route[k - 1], &pc, &pr);
                    EXPECT_EQ(std::abs(c - pc) + std::abs(r - pr), 1);
                }
            }
            EXPECT_EQ(route.back(), m_pStar->GetGoal());
        }
    }
    EXPECT_EQ(nPairs, 2000);
    // Both answers are well represented, and routes are built.
    EXPECT_GT(nReached, 300);
    EXPECT_LT(nReached, 1700);
    EXPECT_GT(nBuilt, 100);
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}

// The rope planner is over at its first start and keeps its state across
// a built route and a restart.
TEST(AIRopeMan, IsOverAtOnceAndRestartsFromTheLastBuiltState)
{
    AssertCatcher catcher;
    AIRopeMan rope;
    EXPECT_EQ(AIRopeMan::GetInstance(), &rope);
    AIPathPlanner& rPlanner = rope;
    EXPECT_TRUE(rPlanner.Start(1.0f, 2.0f, 3.0f, 4.0f));
    bool bFound = true;
    EXPECT_TRUE(rPlanner.Step(&bFound));
    EXPECT_FALSE(bFound);
    for (int i = 0; i < AIRopeMan::kStateWords; ++i)
        rope.GetState()[i] = float(i + 1);
    EXPECT_TRUE(rPlanner.BuildPath());
    for (int i = 0; i < AIRopeMan::kStateWords; ++i)
        rope.GetState()[i] = -1.0f;
    rope.Restart();
    for (int i = 0; i < AIRopeMan::kStateWords; ++i)
        EXPECT_EQ(rope.GetState()[i], float(i + 1));
    EXPECT_EQ(catcher.Count(), 0u);
    {
        AIRopeMan second;
        EXPECT_TRUE(catcher.Saw("AIRopeMan already instanced!"));
        EXPECT_EQ(AIRopeMan::GetInstance(), &rope);
    }
}
} // namespace
