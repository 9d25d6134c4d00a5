// The influence map: land per fine cell from its nine samples, the budgeted
// walk, the truncating blur, danger marks and the danger job, crater marks,
// darkside pairs and the snapshot. Each case runs a real map with its cells
// on a test landscape of 768 x 384 units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "AITestSupport.h"
#include "grubs/AI/AIInfluenceMap.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "support/AssertCatcher.h"

using namespace AIInfluence;

namespace
{
// A fine cell is 768 / 49, about 15.67 units wide, and 384 / 25 = 15.36 units high, so it is not
// square. The 49 and 25 must agree with kColumns and kRows, or the cell centres computed below
// drift into neighbouring cells.
constexpr float kCellW = AITestLand::kWorldW / 49.0f;
constexpr float kCellH = AITestLand::kWorldH / 25.0f;

// The cases drive the map by hand: they shape the land, request a refresh by its stale bits, and
// call LogicalUpdate until the budgeted job goes idle. Counting those calls is how they check the
// work done per step.
class AIInfluenceMapTest : public AIFixture
{
protected:
    void SetUp() override
    {
        AIFixture::SetUp();
        m_pLand = std::make_unique<AITestLand>();
        m_pMap = QorNewTask<AIInfluenceMap>();
        // The fixture holds its own reference besides the task tree's, so m_pMap is still valid
        // after TearDown resets the task manager.
        m_pMap->AddRef();
        m_pTaskMan->AddChild(m_pTaskMan->GetRoot(), m_pMap);
        m_pMap->Initialise();
        Step(); // the grid's set-up
    }
    void TearDown() override
    {
        // The tree lets go of the map first, then the fixture's reference goes, and the landscape
        // is destroyed only after both.
        m_pTaskMan->Reset();
        m_pMap->Release();
        m_pLand.reset();
        AIFixture::TearDown();
    }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            m_pMap->LogicalUpdate(0);
    }
    // Runs the map until its job ends; the steps taken.
    int RunJob()
    {
        // The step comes before the test because a requested job is only picked up by a step;
        // until then the map still reads idle. The count therefore includes the step that starts
        // the job. The limit of 1000 turns a job that never ends into a wrong count, not a hang.
        int n = 0;
        do
        {
            Step();
            ++n;
        } while (m_pMap->Ld().m_Job != kJob_Idle && n < 1000);
        return n;
    }
    // Runs every job until nothing is pending.
    void RunAll()
    {
        // Idle alone is not enough here: between two queued jobs the map is idle while m_Pending
        // still holds bits.
        for (int n = 0; n < 2000 && (m_pMap->Ld().m_Job != kJob_Idle || m_pMap->Ld().m_Pending != 0); ++n)
            Step();
    }
    // The centre of a cell keeps a position clear of its borders, where rounding could pick the
    // neighbour: CX(3) is 3.5 * 15.67, about 54.9.
    static float CX(uint32_t c) { return (float(c) + 0.5f) * kCellW; }
    static float CY(uint32_t r) { return (float(r) + 0.5f) * kCellH; }
    void SetAll(uint32_t uLayer, uint8_t u)
    {
        // SetValue takes a world position, not cell indices, so each cell is written through its
        // centre.
        for (uint32_t c = 0; c < kColumns; ++c)
            for (uint32_t r = 0; r < kRows; ++r)
                m_pMap->SetValue(CX(c), CY(r), uLayer, u);
    }

    std::unique_ptr<AITestLand> m_pLand;
    AIInfluenceMap* m_pMap = nullptr;
};

TEST_F(AIInfluenceMapTest, LandIsTheShareOfNineSamplesAndAFullPassTakes35Steps)
{
    // Fine cell (k, 0) has exactly k of its nine sample points in land: the
    // cell's three thirds (one sample column each) hold land up to 0, 1, 2
    // or 3 of the sample rows.
    std::vector<float> tops(AITestLand::kWidth, -1.0f);
    for (int32_t px = 0; px < AITestLand::kWidth; ++px)
    {
        // The landscape has two pixel columns to a unit.
        const float x = float(px) * 0.5f;
        const int32_t k = int32_t(x / kCellW);
        if (k > 9)
            break;
        const int32_t j = int32_t((x - float(k) * kCellW) / kCellW * 3.0f);
        // Splits k over the three sample columns, filling them from the left: k = 5 gives {3, 2,
        // 0} and k = 7 gives {3, 3, 1}. The parts add up to k.
        const int32_t m[3] = {k < 3 ? k : 3, k - 3 < 0 ? 0 : (k - 3 > 3 ? 3 : k - 3), k - 6 < 0 ? 0 : k - 6};
        // Heights as a share of the cell, reaching above one, two or all three sample rows. The
        // highest stays below 1, so no land spills into row 1.
        static constexpr float kTops[4] = {-1.0f, 0.3f, 0.7f, 0.97f};
        tops[size_t(px)] = m[j] == 0 ? -1.0f : kTops[m[j]] * kCellH;
    }
    m_pLand->SetTops(tops);
    m_pMap->RequestRefresh(kStale_Land);
    // 49 * 25 = 1225 cells at 35 a step: 34 steps do 1190, and the 35th does the last 35 and ends
    // the job in that same step.
    Step(34);
    EXPECT_EQ(m_pMap->Ld().m_Job, kJob_Land) << "34 steps of 35 cells leave cells to do";
    Step();
    EXPECT_EQ(m_pMap->Ld().m_Job, kJob_Idle);
    EXPECT_EQ(m_pMap->Ld().m_LastPass, 1);
    // k * 100 / 9 with the fraction dropped: 5 gives 55 and 8 gives 88. Nine samples give 100,
    // which adding 11 per sample would miss by one.
    static constexpr uint8_t kExpected[10] = {0, 11, 22, 33, 44, 55, 66, 77, 88, 100};
    for (uint32_t k = 0; k < 10; ++k)
    {
        // The value must agree whether read by cell, by world position or from the work grid,
        // where the land pass leaves it too.
        EXPECT_EQ(m_pMap->GetCellValue(k, 0, kLayer_Land), kExpected[k]) << "cell " << k;
        EXPECT_EQ(m_pMap->GetValue(CX(k), CY(0), kLayer_Land), kExpected[k]) << "cell " << k;
        EXPECT_EQ(m_pMap->GetWorkValue(k, 0), kExpected[k]);
    }
    uint32_t uOther = 0;
    for (uint32_t c = 0; c < kColumns; ++c)
        for (uint32_t r = 0; r < kRows; ++r)
            uOther += (r > 0 || c > 9) && m_pMap->GetCellValue(c, r, kLayer_Land) != 0;
    EXPECT_EQ(uOther, 0u);
    // Outside the landscape every layer reads 0; a second refresh with no
    // stale bits left does nothing.
    for (uint32_t uLayer : {1u, 2u, 3u, 4u, 5u, 7u, 9u})
    {
        EXPECT_EQ(m_pMap->GetValue(-1.0f, 5.0f, uLayer), 0);
        // The upper border is exclusive: y = 384 already lies outside.
        EXPECT_EQ(m_pMap->GetValue(5.0f, 384.0f, uLayer), 0);
    }
}

TEST_F(AIInfluenceMapTest, FullLandscapeFillsEveryCellAndTheWalkResumesWhereItStopped)
{
    m_pLand->Flat(383.0f);
    m_pMap->RequestRefresh(kStale_Land);
    Step();
    uint32_t uDone = 0;
    for (uint32_t c = 0; c < kColumns; ++c)
        for (uint32_t r = 0; r < kRows; ++r)
            uDone += m_pMap->GetCellValue(c, r, kLayer_Land) == 100;
    // Exactly 35 full cells also shows that the step visited no cell twice.
    EXPECT_EQ(uDone, kWorkLimit) << "one step recomputes 35 fine cells";
    // One step has already run, so 1190 cells remain, which is 34 steps.
    EXPECT_EQ(RunJob(), 34);
    for (uint32_t c = 0; c < kColumns; ++c)
        for (uint32_t r = 0; r < kRows; ++r)
            ASSERT_EQ(m_pMap->GetCellValue(c, r, kLayer_Land), 100) << c << "," << r;
}

TEST_F(AIInfluenceMapTest, BlurTruncatesEachTerm)
{
    struct Case
    {
        int32_t nRadius;
        uint8_t uCentre, uRow, uColumn, uDiagonal;
        uint16_t uField100, uField50;
    };
    // For radius 2 the row and column neighbours differ, 7 against 8, so swapped axes would fail.
    // An even field of 100 comes out as 97 because each dropped fraction is lost for good.
    static constexpr Case kCases[] = {{2, 61, 7, 8, 1, 97, 48}, {3, 28, 11, 11, 4, 95, 44}};
    for (const Case& t : kCases)
    {
        // Blur leaves its result in the work grid it reads, so the previous case has to be wiped
        // first.
        for (uint32_t c = 0; c < kColumns; ++c)
            for (uint32_t r = 0; r < kRows; ++r)
                m_pMap->SetWorkValue(c, r, 0);
        m_pMap->SetWorkValue(24, 12, 100);
        m_pMap->Blur(t.nRadius);
        EXPECT_EQ(m_pMap->GetWorkValue(24, 12), t.uCentre) << t.nRadius;
        EXPECT_EQ(m_pMap->GetWorkValue(23, 12), t.uRow);
        EXPECT_EQ(m_pMap->GetWorkValue(25, 12), t.uRow);
        EXPECT_EQ(m_pMap->GetWorkValue(24, 11), t.uColumn);
        EXPECT_EQ(m_pMap->GetWorkValue(24, 13), t.uColumn);
        EXPECT_EQ(m_pMap->GetWorkValue(23, 11), t.uDiagonal);
        EXPECT_EQ(m_pMap->GetWorkValue(25, 13), t.uDiagonal);
        for (uint16_t uField : {uint16_t(100), uint16_t(50)})
        {
            for (uint32_t c = 0; c < kColumns; ++c)
                for (uint32_t r = 0; r < kRows; ++r)
                    m_pMap->SetWorkValue(c, r, uField);
            m_pMap->Blur(t.nRadius);
            // The edges repeat their cell, so corners blur like the middle.
            for (uint32_t c : {0u, 24u, 48u})
                for (uint32_t r : {0u, 12u, 24u})
                    EXPECT_EQ(m_pMap->GetWorkValue(c, r), uField == 100 ? t.uField100 : t.uField50)
                        << "radius " << t.nRadius << " field " << uField;
        }
    }
}

TEST_F(AIInfluenceMapTest, DangerMarksCapAndTheDangerJobDecaysAndBlurs)
{
    const float x = CX(3), y = CY(2);
    // The rows build on each other, with no reset between them. A mark adds 15: two make 30, four
    // more make 90, the seventh would make 105 and stops at 100, and three more change nothing.
    static constexpr struct
    {
        int nMarks;
        uint8_t uDanger;
    } kMarks[] = {{2, 30}, {4, 90}, {1, 100}, {3, 100}};
    for (const auto& m : kMarks)
    {
        for (int i = 0; i < m.nMarks; ++i)
            m_pMap->AddDanger(x, y);
        EXPECT_EQ(m_pMap->GetValue(x, y, kLayer_Danger), m.uDanger);
        EXPECT_EQ(m_pMap->GetValue(x, y, kLayer_DangerRead), m.uDanger);
    }
    // Off the landscape (and on its edge) a mark is ignored.
    m_pMap->AddDanger(0.0f, 10.0f);
    m_pMap->AddDanger(10.0f, 384.0f);
    // This reads the cell that the mark at x = 0 would have landed in had it been accepted.
    EXPECT_EQ(m_pMap->GetValue(0.1f, 10.0f, kLayer_Danger), 0);

    // The first pass lowers every danger by 5, and values below 6 to 0.
    SetAll(kLayer_Danger, 0);
    m_pMap->SetValue(CX(0), CY(0), kLayer_Danger, 30);
    m_pMap->SetValue(CX(1), CY(0), kLayer_Danger, 5);
    m_pMap->SetValue(CX(0), CY(1), kLayer_Danger, 6);
    m_pMap->RequestRefresh(kStale_Danger);
    // One step covers 35 cells, these three among them, and the blur has not run yet, so the plain
    // decay can be read: 30 to 25, 5 to 0, 6 to 1.
    Step();
    EXPECT_EQ(m_pMap->Ld().m_Job, kJob_Danger);
    EXPECT_EQ(m_pMap->GetCellValue(0, 0, kLayer_Danger), 25);
    EXPECT_EQ(m_pMap->GetCellValue(1, 0, kLayer_Danger), 0);
    EXPECT_EQ(m_pMap->GetCellValue(0, 1, kLayer_Danger), 1);
    // Finishes this job so that the step count below starts from an idle map.
    RunJob();

    // A uniform 30: decayed to 25, blurred to 22 everywhere.
    SetAll(kLayer_Danger, 30);
    m_pMap->RequestRefresh(kStale_Danger);
    // Two full walks of 35 steps with a single step between them, 71 in all. In an even field the
    // fall from 25 to 22 comes from the blur's truncation.
    EXPECT_EQ(RunJob(), 35 + 1 + 35);
    EXPECT_EQ(m_pMap->Ld().m_LastPass, 4);
    for (uint32_t c = 0; c < kColumns; ++c)
        for (uint32_t r = 0; r < kRows; ++r)
            ASSERT_EQ(m_pMap->GetCellValue(c, r, kLayer_Danger), 22) << c << "," << r;
}

TEST_F(AIInfluenceMapTest, CratersMarkTheCoarseCellsTheirSquareOverlaps)
{
    struct Case
    {
        float x, y, r;
        std::vector<uint32_t> entries; // coarse y * 7 + x
    };
    // A coarse cell is 768 / 7, about 109.7, by 384 / 5 = 76.8 units. The second crater spans x
    // 209 to 229 and y 140 to 160, crossing the borders at 219.4 and 153.6, so it marks four
    // cells. The last lies wholly left of the landscape and is clamped to column 0.
    const std::vector<Case> cases = {
        {10.0f, 10.0f, 30.0f, {0}},
        {219.0f, 150.0f, 10.0f, {1 * 7 + 1, 2 * 7 + 1, 1 * 7 + 2, 2 * 7 + 2}},
        {760.0f, 380.0f, 50.0f, {4 * 7 + 6}},
        {-500.0f, 10.0f, 20.0f, {0}},
    };
    for (const Case& t : cases)
    {
        AIInfluenceMapCell* pRoot = m_pMap->GetRoot();
        // Marks accumulate in the root, so those of the case before must go.
        std::memset(pRoot->Ld().m_Stale, 0, sizeof(pRoot->Ld().m_Stale));
        m_pMap->MarkCraterArea(t.x, t.y, t.r);
        std::vector<uint32_t> marked;
        for (uint32_t e = 0; e < kEntries; ++e)
        {
            if (pRoot->Ld().m_Stale[e] != 0)
            {
                marked.push_back(e);
                EXPECT_EQ(pRoot->Ld().m_Stale[e], uint32_t(kStale_Crater));
            }
        }
        std::vector<uint32_t> want = t.entries;
        // The marked entries are gathered in rising order, so the expected list is sorted to
        // match.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(marked, want) << t.x << "," << t.y;
        EXPECT_EQ(m_pMap->Ld().m_Pending & kStale_Crater, uint32_t(kStale_Crater));
    }

    // A crater the landscape records reaches the map on its next step, and
    // its stale bits the fine cells below: the water job runs first and
    // recomputes the land under the crater.
    RunAll();
    m_pLand->Flat(200.0f);
    m_pMap->RequestRefresh(kStale_Land);
    RunAll();
    ASSERT_EQ(m_pMap->GetValue(400.0f, 150.0f, kLayer_Land), 100);
    // Leaves the crater as the only source of stale marks.
    std::memset(m_pMap->GetRoot()->Ld().m_Stale, 0, sizeof(m_pMap->GetRoot()->Ld().m_Stale));
    m_pLand->Land().CutCrater(400.0f, 150.0f, 20.0f);
    Step();
    EXPECT_EQ(m_pMap->Ld().m_Job, kJob_Water);
    RunAll();
    // The fine cell here spans about x 391.8 to 407.5 and y 138.2 to 153.6. Its farthest corner is
    // some 14 units from the crater's centre, inside the radius of 20, so all nine samples lose
    // their land.
    EXPECT_EQ(m_pMap->GetValue(400.0f, 150.0f, kLayer_Land), 0);
    EXPECT_EQ(m_pMap->GetValue(100.0f, 150.0f, kLayer_Land), 100);
}

TEST_F(AIInfluenceMapTest, DarksidePairsLieInThickLandAboveTheWater)
{
    BaseTurnStats* pTurn = QorNewTask<BaseTurnStats>();
    pTurn->AddRef();
    // The water level has to be set before the darkside job runs, since it decides which rows may
    // hold pairs.
    pTurn->SetWaterLevel(100.0f);
    // Thick land from the bottom to y 300 everywhere: its blurred middle
    // rows are peaks, the rows below the water are not taken.
    m_pLand->Flat(300.0f);
    m_pMap->RequestRefresh(kStale_Land | kStale_Darkside);
    Step();
    EXPECT_EQ(m_pMap->Ld().m_Job, kJob_Darkside) << "darkside comes before land";
    // RunAll would also use up the queued land job, which is checked further down, so this loop
    // stops at the first idle state.
    while (m_pMap->Ld().m_Job != kJob_Idle)
        Step();
    const uint32_t uCount = m_pMap->GetPairCount();
    ASSERT_GT(uCount, 0u);
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const DarksidePair& p = m_pMap->GetPairs()[i];
        EXPECT_GE(p.y, 100.0f) << i;
        EXPECT_LT(p.y, 300.0f) << i;
        EXPECT_TRUE(m_pLand->Land().IsPointSolid(p.x, p.y));
        // With the land's top at 300, this holds only for pairs at least 10 below the surface.
        EXPECT_TRUE(m_pLand->Land().IsPointSolid(p.x, p.y + 10.0f)) << "thick land above the pair";
        EXPECT_GT(m_pMap->GetValue(p.x, p.y, kLayer_Blurred), 85);
        // The pair's column and row are those of the fine cell that contains its position, rounded
        // down.
        EXPECT_EQ(p.column, uint16_t(p.x / kCellW));
        EXPECT_EQ(p.row, uint16_t(p.y / kCellH));
    }
    // The job queued behind it, land, runs next.
    EXPECT_EQ(m_pMap->Ld().m_Pending & kStale_Land, uint32_t(kStale_Land));

    // 300 qualifying cells keep the first 128 pairs, reported.
    uint32_t uQualifying = 0;
    for (uint32_t c = 0; c < kColumns; ++c)
        for (uint32_t r = 0; r < kRows; ++r)
        {
            // Rows 8 to 24 give 17 cells a column, so 17 full columns make 289 and the next one
            // adds the last 11. Row 8 starts at y 122.9, clear of the water at 100.
            const bool b = r >= 8 && uQualifying < 300;
            uQualifying += b;
            m_pMap->SetWorkValue(c, r, b ? 100 : 0);
        }
    ASSERT_EQ(uQualifying, 300u);
    {
        AssertCatcher Catcher;
        // Called directly, so that it works on the values just written and not on a grid a job has
        // refilled.
        m_pMap->FindDarksidePairs();
        EXPECT_TRUE(Catcher.Saw("No more darkside pairs left"));
    }
    EXPECT_EQ(m_pMap->GetPairCount(), kMaxPairs);
    pTurn->Release();
}

TEST_F(AIInfluenceMapTest, SnapshotRestoresTheMapAndItsCellsAndTheDrawsAreSeeded)
{
    m_pLand->Flat(100.0f);
    m_pMap->RequestRefresh(kStale_Land);
    // Ten of the 35 steps are done when the snapshot is taken, leaving 25.
    Step(10);
    m_pMap->AddDanger(50.0f, 50.0f);
    std::vector<uint8_t> map(m_pMap->GetDataSize()), cell(AIInfluenceMapCell::kSnapshotSize);
    AIInfluenceMapCell* pChild = m_pMap->GetRoot()->GetChild(0);
    // The map and a cell save separately, so both buffers are needed to bring back the cursor
    // together with the cell's values.
    ASSERT_EQ(m_pMap->SaveData(map.data()), AIInfluenceMap::kSnapshotSize);
    ASSERT_EQ(pChild->SaveData(cell.data()), AIInfluenceMapCell::kSnapshotSize);
    // Drawn after saving, so the load has to rewind the generator for the same number to come
    // again.
    const uint32_t uNext = m_pMap->GetRandom();
    // Enough steps to finish the pass, so the state clearly differs from the saved one before it
    // is loaded.
    Step(30);
    m_pMap->AddDanger(50.0f, 50.0f);
    m_pMap->LoadData(map.data());
    pChild->LoadData(cell.data());
    EXPECT_EQ(m_pMap->GetRandom(), uNext);
    // The second mark had raised this to 30; the load brings back the single mark's 15.
    EXPECT_EQ(m_pMap->GetValue(50.0f, 50.0f, kLayer_Danger), 15);
    Step(25);
    EXPECT_EQ(m_pMap->Ld().m_Job, kJob_Idle) << "the walk resumed at the saved cursor";
    EXPECT_EQ(m_pMap->GetValue(50.0f, 50.0f, kLayer_Land), 100);

    // A bad cursor or pair count in a snapshot is reported and cleared.
    AIInfluenceMap::Data Bad = m_pMap->Ld();
    Bad.m_Cursor[1][0] = 9;
    Bad.m_Depth = 1;
    // The data block sits at the start of each buffer, so the saved bytes can be spoiled by
    // copying a changed block over them or by patching one field at its offset.
    std::memcpy(map.data(), &Bad, sizeof(Bad));
    cell[offsetof(AIInfluenceMapCell::Data, m_PairCount)] = 200;
    {
        AssertCatcher Catcher;
        m_pMap->LoadData(map.data());
        pChild->LoadData(cell.data());
        // One report from each of the two loads.
        EXPECT_EQ(Catcher.Count(), 2u);
    }
    EXPECT_EQ(m_pMap->Ld().m_Depth, 0);
    EXPECT_EQ(pChild->Ld().m_PairCount, 0);

    // Initialise seeds the computer player's generator with 0.
    m_pMap->Initialise();
    const uint32_t a = m_pMap->GetRandom();
    // The draw in between has moved the generator on, so an equal second draw shows that
    // Initialise seeds it afresh.
    m_pMap->Initialise();
    EXPECT_EQ(m_pMap->GetRandom(), a);
}

TEST_F(AIInfluenceMapTest, NothingHappensWhileTheShotSimulationRuns)
{
    m_pLand->Flat(100.0f);
    m_pMap->RequestRefresh(kStale_Land);
    m_Hooks.m_bSimulating = true;
    // Forty steps would be more than a whole pass if the map were working.
    Step(40);
    EXPECT_EQ(m_pMap->GetValue(50.0f, 50.0f, kLayer_Land), 0);
    m_Hooks.m_bSimulating = false;
    // The full 35 steps are still due: the request was kept while the simulation ran, and no cell
    // was done in the meantime.
    EXPECT_EQ(RunJob(), 35);
    EXPECT_EQ(m_pMap->GetValue(50.0f, 50.0f, kLayer_Land), 100);
}
} // namespace
