// The dynamic water: units, the request queues, the queries, the step's
// arithmetic against references computed here in float32, behaviour of
// pools, the worker thread against the synchronous mode, the snapshot, the
// hooks it plugs and its script natives.
#include "grubs/World/DynamicWaterMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "game/code/shared/script/ScriptModuleSupport.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/DynamicWaterGeometry.h"
#include "grubs/World/DynamicWaterPC.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/Flame.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/GameOptions.h"
#include "landscape/BaseLandscape.h"
#include "landscape/SpanArray.h"
#include "script/Script.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "support/TestPaths.h"
#include "xbase/XMultiStorage.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"

namespace
{
using World = DynamicWaterMan::World;

float g_fSeaLevel = 0.0f;
bool g_bSeaLevel = false;

// Land: columns of solid rows [top, 767] described per pixel column.
void BuildLand(BaseLandscape& land, int32_t (*pfnTop)(int32_t x))
{
    SpanArray& rMap = land.GetCollisionMap();
    rMap.BeginBuild(768);
    for (int32_t x = 0; x < 1536; ++x)
    {
        rMap.NewLine(x);
        rMap.OpenSpan(static_cast<uint32_t>(pfnTop(x)));
        rMap.CloseSpan(767);
    }
}

class WaterTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        uint32_t auSeed[5] = {1, 2, 3, 4, 5};
        QorSetLogicRandState(auSeed);
        g_bSeaLevel = false;
        ExplosionMan::GetHooks().GetWaterLevel = [](float* pf) {
            *pf = g_fSeaLevel;
            return g_bSeaLevel;
        };
        m_pGround = std::make_unique<PhysicsGround>();
    }
    void TearDown() override
    {
        m_pWater.reset();
        m_pGround.reset();
        ExplosionMan::ResetHooks();
        DynamicWaterPC::SetSynchronousDefault(false);
        WorldFixture::TearDown();
    }

    struct Releaser
    {
        void operator()(DynamicWaterMan* p) const { p->Release(); }
    };
    using WaterPtr = std::unique_ptr<DynamicWaterMan, Releaser>;

    static WaterPtr Make(bool bThreaded)
    {
        DynamicWaterPC::SetSynchronousDefault(!bThreaded);
        auto* p = static_cast<DynamicWaterPC*>(DynamicWaterPC::c_class.GetCreateFunction()());
        p->AddRef();
        p->Initialise();
        return WaterPtr(p);
    }
    void Start(bool bThreaded = false)
    {
        m_pWater = Make(bThreaded);
        m_pWater->SetVelocityRamp(1.0f);
    }
    DynamicWaterMan& W() { return *m_pWater; }
    World& Wld() { return m_pWater->GetWorldForTest(); }
    // One logical update at the time.
    void Update(uint32_t uTime)
    {
        InLogical([&] { m_pWater->LogicalUpdate(uTime); });
    }
    bool Prepare(uint32_t uTime)
    {
        bool b = false;
        InLogical([&] { b = m_pWater->PrepareStep(uTime); });
        return b;
    }
    // Puts a resting drop straight into the table.
    void Put(float x, float y, float vx = 0.0f, float vy = 0.0f)
    {
        World& w = Wld();
        WaterDrop& d = w.aDrops[w.uCurrentBuffer][w.m_nNumDrops];
        d = WaterDrop{};
        d.x = x;
        d.y = y;
        d.vx = vx;
        d.vy = vy;
        d.uIndex = static_cast<uint16_t>(w.m_nNumDrops);
        ++w.m_nNumDrops;
    }
    const WaterDrop& Drop(uint32_t i) { return W().GetDrops()[i]; }

    std::unique_ptr<PhysicsGround> m_pGround;
    WaterPtr m_pWater;
};

// The step of an isolated drop, in float32 as the step computes it.
void IsolatedSubStep(float& x, float& y, float& vx, float& vy)
{
    const float ax = 0.0f, ay = -0.029f;
    const float ox = x, oy = y;
    x += vx + ax / 2.0f;
    y += vy + ay / 2.0f;
    vx = x - ox;
    vy = y - oy;
}

// --------------------------------------------------------------------------

TEST_F(WaterTest, UnitsFollowTheWaterScale)
{
    GameOptions::Init();
    Script::Token two;
    two.AssignText("2.0", Script::kToken_Float);
    ASSERT_EQ(GameOptions::GetRoot()->SetChildValue("WaterScale", two), S_OK);
    Start();
    EXPECT_FLOAT_EQ(DynamicWaterMan::WorldToWaterX(0.0f), 192.0f);
    EXPECT_FLOAT_EQ(DynamicWaterMan::WorldToWaterLength(100.0f), 50.0f);
    for (float f : {-384.0f, 0.0f, 17.25f, 1152.0f})
    {
        EXPECT_FLOAT_EQ(DynamicWaterMan::WaterToWorldX(DynamicWaterMan::WorldToWaterX(f)), f);
        EXPECT_FLOAT_EQ(DynamicWaterMan::WaterToWorldLength(DynamicWaterMan::WorldToWaterLength(f)), f);
    }
    m_pWater.reset();
    GameOptions::Term();
    // Without the tweak the scale is 1 and the offset 0.
    Start();
    EXPECT_EQ(DynamicWaterMan::WorldToWaterX(12.5f), 12.5f);
}

TEST_F(WaterTest, TheBlockHasItsFixedLayoutAndStartsZeroed)
{
    static_assert(sizeof(WaterDrop) == 48);
    static_assert(sizeof(World) == 566312);
    Start();
    EXPECT_EQ(W().GetDataSize(), 566313u);
    const World& w = W().GetWorld();
    EXPECT_EQ(w.fJitter, 0.75f);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&w);
    size_t uNonZero = 0;
    for (size_t i = 0; i < sizeof(World); ++i)
        uNonZero += p[i] != 0;
    // Only the jitter's bytes.
    EXPECT_LE(uNonZero, 4u);
}

// Requests ---------------------------------------------------------------------

TEST_F(WaterTest, AnAddOfNoAmountBecomesAFillAndHoldsBackTheQueue)
{
    Start();
    ASSERT_EQ(W().RequestAddWater(300.0f, 150.0f, 0, 10.0f, 6.0f, 0.0f, 0.0f), S_OK);
    ASSERT_EQ(W().RequestAddWater(400.0f, 150.0f, 5, 4.0f, 4.0f, 0.0f, 0.0f), S_OK);
    ASSERT_TRUE(Prepare(33));
    const uint32_t uFill = W().GetNumDrops();
    EXPECT_GT(uFill, 10u);
    EXPECT_EQ(Wld().m_nNumAddWaterRequests, 1u);
    for (uint32_t i = 0; i < uFill; ++i)
    {
        EXPECT_GE(Drop(i).x, 295.0f);
        EXPECT_LE(Drop(i).x, 305.0f);
        EXPECT_EQ(Drop(i).uSpawnCountdown, 0u);
    }
    ASSERT_TRUE(Prepare(66));
    EXPECT_EQ(W().GetNumDrops(), uFill + 5);
    EXPECT_EQ(Wld().m_nNumAddWaterRequests, 0u);
}

TEST_F(WaterTest, AddsFillTheTableOnlyToItsLimitAndUseUpCandidatesOnLand)
{
    Start();
    for (uint32_t i = 0; i < 2990; ++i)
        Put(20.0f + static_cast<float>(i % 200) * 3.5f, 120.0f + static_cast<float>(i / 200) * 3.5f);
    W().RequestAddWater(300.0f, 300.0f, 50, 20.0f, 20.0f, 0.5f, 0.0f);
    ASSERT_TRUE(Prepare(33));
    EXPECT_EQ(W().GetNumDrops(), 3000u);
    uint32_t uSpawned = 0;
    for (uint32_t i = 0; i < 3000; ++i)
        uSpawned += Drop(i).uSpawnCountdown == 255 ? 1 : 0;
    EXPECT_EQ(uSpawned, 10u);

    // On solid land every candidate draws its two values but makes nothing.
    m_pWater.reset();
    Start();
    uint32_t auBefore[5];
    QorGetLogicRandState(auBefore);
    W().RequestAddWater(300.0f, 40.0f, 20, 10.0f, 10.0f, 0.0f, 0.0f);
    ASSERT_TRUE(Prepare(33));
    EXPECT_EQ(W().GetNumDrops(), 0u);
    uint32_t auAfter[5], auExpected[5];
    QorGetLogicRandState(auAfter);
    QorSetLogicRandState(auBefore);
    InLogical([] {
        for (int i = 0; i < 40; ++i)
            QorLogicRandFloat();
    });
    QorGetLogicRandState(auExpected);
    EXPECT_EQ(std::memcmp(auAfter, auExpected, sizeof(auAfter)), 0);
}

TEST_F(WaterTest, FillsLayStaggeredRowsAndAFillThatDoesNotFitKeepsNothing)
{
    Start();
    W().RequestFillArea(100.0f, 100.0f, 110.0f, 104.0f, 0.0f, 0.0f);
    EXPECT_EQ(Wld().uSettleCountdown, DynamicWaterMan::kSettleSteps);
    ASSERT_TRUE(Prepare(33));
    EXPECT_EQ(Wld().uSettleCountdown, 95u);
    // Rows at 100, +1.29472, ... below 104: four rows, alternately 6 and 5
    // drops (x from 100 or 100.952 in steps of 1.904 left of 110).
    ASSERT_EQ(W().GetNumDrops(), 6u + 5u + 6u + 5u);
    std::vector<float> ys, firstX;
    for (uint32_t i = 0; i < W().GetNumDrops(); ++i)
    {
        // The sort may reorder: collect by row.
        const WaterDrop& d = Drop(i);
        bool bKnown = false;
        for (size_t r = 0; r < ys.size(); ++r)
            if (ys[r] == d.y)
            {
                bKnown = true;
                firstX[r] = std::min(firstX[r], d.x);
            }
        if (!bKnown)
        {
            ys.push_back(d.y);
            firstX.push_back(d.x);
        }
    }
    ASSERT_EQ(ys.size(), 4u);
    std::vector<size_t> order = {0, 1, 2, 3};
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ys[a] < ys[b]; });
    float y = 100.0f;
    for (size_t r = 0; r < 4; ++r)
    {
        EXPECT_EQ(ys[order[r]], y);
        EXPECT_FLOAT_EQ(firstX[order[r]], (r & 1) ? 100.952f : 100.0f);
        y += 1.29472f;
    }

    // A fill that would pass 3000 keeps none of its drops and drops the
    // pending fills; an empty countdown still settles 96 steps.
    const uint32_t uBefore = W().GetNumDrops();
    W().RequestFillArea(100.0f, 100.0f, 700.0f, 370.0f, 0.0f, 0.0f);
    W().RequestFillArea(100.0f, 200.0f, 110.0f, 204.0f, 0.0f, 0.0f);
    ASSERT_TRUE(Prepare(33)); // same time: the countdown keeps the steps coming
    EXPECT_EQ(W().GetNumDrops(), uBefore);
    EXPECT_EQ(Wld().m_nNumFillAreaRequests, 0u);
    uint32_t uSteps = 1;
    while (Prepare(33))
        ++uSteps;
    EXPECT_EQ(uSteps, 95u);
    EXPECT_FALSE(Prepare(33));
    EXPECT_TRUE(Prepare(66));
}

TEST_F(WaterTest, QueuesRefuseBeyondTheirLimits)
{
    Start();
    AssertCatcher catcher;
    for (uint32_t i = 0; i < DynamicWaterMan::kMaxAddWater; ++i)
        ASSERT_EQ(W().RequestAddWater(100.0f, 100.0f, 1, 1.0f, 1.0f, 0.0f, 0.0f), S_OK);
    EXPECT_EQ(W().RequestAddWater(100.0f, 100.0f, 1, 1.0f, 1.0f, 0.0f, 0.0f), E_FAIL);
    for (uint32_t i = 0; i < DynamicWaterMan::kMaxFillAreaWater; ++i)
        ASSERT_EQ(W().RequestFillArea(100.0f, 100.0f, 101.0f, 101.0f, 0.0f, 0.0f), S_OK);
    EXPECT_EQ(W().RequestFillArea(100.0f, 100.0f, 101.0f, 101.0f, 0.0f, 0.0f), E_FAIL);
    for (uint32_t i = 0; i < DynamicWaterMan::kMaxRemoveWater; ++i)
        ASSERT_EQ(W().RequestRemoveWater(5, 4.0f, 100.0f, 100.0f), i);
    EXPECT_EQ(W().RequestRemoveWater(5, 4.0f, 100.0f, 100.0f), ~0u);
    EXPECT_EQ(catcher.Count(), 3u);
}

TEST_F(WaterTest, RemoveRequestsCountAcrossStepsAndFreeTheirSlotWhenCollected)
{
    Start();
    for (uint32_t i = 0; i < 10; ++i)
        Put(300.0f + static_cast<float>(i) * 0.1f, 200.0f);
    Put(350.0f, 200.0f);
    const uint32_t h = W().RequestRemoveWater(4, 25.0f, 300.0f, 200.0f);
    ASSERT_EQ(h, 0u);
    ASSERT_TRUE(Prepare(33));
    EXPECT_EQ(W().GetNumDrops(), 7u);
    ASSERT_TRUE(Prepare(66));
    EXPECT_EQ(W().GetNumDrops(), 3u);
    ASSERT_TRUE(Prepare(99));
    EXPECT_EQ(W().GetNumDrops(), 1u); // the far drop stays
    EXPECT_EQ(W().CollectRemovedWater(h), 10u);
    EXPECT_EQ(W().RequestRemoveWater(4, 25.0f, 0.0f, 0.0f), 0u); // the slot is free again

    // A bad handle or a free slot answers 0 after a report; a request for no
    // drops is refused instead of taking a slot that reads as free.
    AssertCatcher catcher;
    EXPECT_EQ(W().CollectRemovedWater(~0u), 0u);
    EXPECT_EQ(W().CollectRemovedWater(30), 0u);
    EXPECT_EQ(W().CollectRemovedWater(5), 0u);
    EXPECT_EQ(W().RequestRemoveWater(0, 25.0f, 0.0f, 0.0f), ~0u);
    EXPECT_EQ(catcher.Count(), 4u);
}

TEST_F(WaterTest, ASecondPushReplacesTheFirst)
{
    Start();
    W().RequestExplosionPush(10.0f, 20.0f, 100.0f);
    W().RequestExplosionPush(30.0f, 40.0f, 50.0f);
    const float* p = Wld().afPendingPush;
    EXPECT_EQ(p[0], 30.0f);
    EXPECT_EQ(p[1], 40.0f);
    EXPECT_FLOAT_EQ(p[2], 10.0f);
    ASSERT_TRUE(Prepare(33));
    EXPECT_EQ(Wld().afActivePush[0], 30.0f);
    EXPECT_EQ(Wld().afPendingPush[2], 0.0f);
}

TEST_F(WaterTest, TheEditorLineFillStopsAt2000AndRowsCanBeRemoved)
{
    Start();
    for (uint32_t r = 0; r < 3; ++r)
        W().FillLine(20.0f, 740.0f, 100.0f + static_cast<float>(r) * 2.0f);
    const uint32_t uRow = 379; // (740 - 20) / 1.904, both ends inside
    EXPECT_EQ(W().GetNumDrops(), 3 * uRow);
    W().RequestFillArea(100.0f, 300.0f, 110.0f, 310.0f, 0.0f, 0.0f);
    for (uint32_t r = 3; r < 6; ++r)
        W().FillLine(20.0f, 740.0f, 100.0f + static_cast<float>(r) * 2.0f);
    // The sixth row would pass 2000: it keeps none of its drops and drops the
    // pending fill.
    EXPECT_EQ(W().GetNumDrops(), 5 * uRow);
    EXPECT_EQ(Wld().m_nNumFillAreaRequests, 0u);
    // Points on land get no drop.
    m_pWater.reset();
    Start();
    W().FillLine(20.0f, 40.0f, 50.0f);
    EXPECT_EQ(W().GetNumDrops(), 0u);
    W().FillLine(20.0f, 40.0f, 100.0f);
    W().FillLine(20.0f, 40.0f, 102.0f);
    W().RemoveWaterInRow(25.0f, 30.0f, 100.5f);
    for (uint32_t i = 0; i < W().GetNumDrops(); ++i)
        EXPECT_FALSE(Drop(i).y == 100.0f && Drop(i).x >= 24.35f && Drop(i).x <= 30.65f);
    EXPECT_EQ(W().GetNumDrops(), 22u - 3u);
}

// Queries ----------------------------------------------------------------------

TEST_F(WaterTest, QueriesReadTheSampledDrops)
{
    Start();
    // Drops filling the cells of rows 40..41 (y 120..126) for x 300..330.
    for (float y = 121.0f; y < 126.0f; y += 2.0f)
        for (float x = 301.0f; x < 330.0f; x += 2.0f)
            Put(x, y, 0.25f, -0.5f);
    ASSERT_TRUE(Prepare(33));
    // The widened rectangle [299.16, 360.84] x [120.16, 125.84] covers cells
    // 99..120 by 40..41: 10 of 22 columns hold water.
    EXPECT_FLOAT_EQ(W().GetCoverage(300.0f, 121.0f, 360.0f, 125.0f), 100.0f * 20.0f / 44.0f);
    EXPECT_EQ(W().GetCoverage(500.0f, 121.0f, 560.0f, 125.0f), 0.0f);

    float fTop = 0.0f;
    uint32_t uCount = 0;
    W().GetWaterTop(300.0f, 100.0f, 340.0f, 140.0f, &fTop, &uCount);
    EXPECT_EQ(fTop, 125.0f);
    EXPECT_GT(uCount, 0u);
    DynamicWaterMan::Flow f = W().GetWaterFlow(300.0f, 100.0f, 340.0f, 140.0f);
    EXPECT_EQ(f.uCount, 45u);
    EXPECT_FLOAT_EQ(f.vx, 0.5f);
    EXPECT_FLOAT_EQ(f.vy, -1.0f);

    // Drops in land contact count for coverage but not for top or flow.
    for (uint32_t i = 0; i < W().GetNumDrops(); ++i)
        Wld().aDrops[Wld().uCurrentBuffer][i].uContact = 1;
    ASSERT_TRUE(Prepare(66));
    EXPECT_GT(W().GetCoverage(300.0f, 121.0f, 360.0f, 125.0f), 0.0f);
    W().GetWaterTop(300.0f, 100.0f, 340.0f, 140.0f, &fTop, &uCount);
    EXPECT_EQ(fTop, -1000.0f);
    EXPECT_EQ(uCount, 0u);
    EXPECT_EQ(W().GetWaterFlow(300.0f, 100.0f, 340.0f, 140.0f).uCount, 0u);

    AssertCatcher catcher;
    EXPECT_EQ(W().GetCoverage(10.0f, 0.0f, 0.0f, 10.0f), 0.0f);
    EXPECT_EQ(catcher.Count(), 1u);
}

TEST_F(WaterTest, TouchWaterCountsPushesAndReportsTheSurface)
{
    Start();
    for (float y = 121.0f; y < 126.0f; y += 2.0f)
        for (float x = 301.0f; x < 310.0f; x += 2.0f)
            Put(x, y);
    ASSERT_TRUE(Prepare(33));
    const DynamicWaterMan::Flow f = W().TouchWater(100.0f, 300.0f, 118.0f, 310.0f, 128.0f, 1.0f, 0.0f);
    EXPECT_EQ(f.uCount, 15u);
    EXPECT_FLOAT_EQ(f.fSurface, 125.0f + 1.5f * 1.4f);
    // Each touched drop gets half the way to twice the avatar's velocity.
    for (uint32_t i = 0; i < 15; ++i)
    {
        EXPECT_FLOAT_EQ(Wld().aImpulses[i].dvx, 0.5f * 2.0f);
        EXPECT_FLOAT_EQ(Wld().aImpulses[i].dvy, 0.00001f);
    }
    // The next step folds the impulses into the velocities and clears them.
    ASSERT_TRUE(Prepare(66));
    EXPECT_FLOAT_EQ(Drop(0).vx, 1.0f);
    EXPECT_EQ(Wld().aImpulses[0].dvx, 0.0f);
    EXPECT_EQ(Drop(0).uWobble, 4u);
    // A strength of 0 (a simulated shot) counts without pushing.
    const DynamicWaterMan::Flow g = W().TouchWater(0.0f, 300.0f, 118.0f, 310.0f, 128.0f, 1.0f, 0.0f);
    EXPECT_EQ(g.uCount, 15u);
    EXPECT_FLOAT_EQ(g.vx, 2.0f);
    EXPECT_EQ(Wld().aImpulses[0].dvx, 0.0f);
}

// The step's arithmetic -------------------------------------------------------

TEST_F(WaterTest, AnIsolatedDropFallsByTheFreeDropRule)
{
    Start();
    Put(300.0f, 200.0f, 0.5f, 0.25f);
    float x = 300.0f, y = 200.0f, vx = 0.5f, vy = 0.25f;
    for (uint32_t uStep = 0; uStep < 20; ++uStep)
    {
        ASSERT_TRUE(Prepare(33 * (uStep + 1)));
        W().Step();
        IsolatedSubStep(x, y, vx, vy);
        IsolatedSubStep(x, y, vx, vy);
        ASSERT_EQ(Drop(0).x, x) << uStep;
        ASSERT_EQ(Drop(0).y, y) << uStep;
        ASSERT_EQ(Drop(0).vx, vx) << uStep;
        ASSERT_EQ(Drop(0).vy, vy) << uStep;
    }
    // v grew by a / 2 per sub-step.
    EXPECT_NEAR(vy, 0.25f - 40 * 0.0145f, 1e-3f);

    // Its density is the self density 29 / pi, and pressure and rest density
    // follow from the smoothed density.
    const float rho = static_cast<float>(29.0 / 3.14159265358979323846);
    float rs = 0.0f, fPressure = 0.0f;
    m_pWater.reset();
    Start();
    Put(300.0f, 200.0f);
    ASSERT_TRUE(Prepare(33));
    W().Step();
    for (int k = 0; k < 2; ++k)
    {
        rs = 0.5f * rs + 0.5f * rho;
        float rho0 = 28.133333f - 1.7777778f * rs;
        rho0 = rho0 < 2.0f ? 2.0f : (rho0 > 10.0f ? 10.0f : rho0);
        fPressure = (rho - rho0) * 0.36f;
    }
    EXPECT_EQ(Drop(0).fSmoothedDensity, rs);
    EXPECT_EQ(Drop(0).fPressure, fPressure);
}

TEST_F(WaterTest, DensitiesOfAPairFollowTheKernel)
{
    Start();
    Put(300.0f, 200.0f);
    Put(301.5f, 200.5f);
    Put(305.0f, 200.0f); // beyond the radius of both
    W().SortDrops(DynamicWaterMan::SortMode::Worker);
    W().ComputeDensities();
    const float K = static_cast<float>(29.0 / (3.14159265358979323846 * static_cast<double>(static_cast<float>(
                                                                             2.8 * 2.8 * 2.8 * 2.8 * 2.8 * 2.8))));
    const float dx = 1.5f, dy = 0.5f;
    const float q = 7.84f - (dx * dx + dy * dy);
    const float w = K * (q + q * q * 0.5f);
    const float* pDensity = W().GetScratch().afDensity;
    std::vector<float> got;
    for (uint32_t i = 0; i < 3; ++i)
        got.push_back(pDensity[i]);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got[0], 0.0f);
    EXPECT_EQ(got[1], w);
    EXPECT_EQ(got[2], w);
}

TEST_F(WaterTest, TheFastInverseSquareRootIsCloseEverywhere)
{
    float fWorst = 0.0f;
    for (float x = 1.0f; x < 1.0e6f; x *= 1.0013f)
    {
        const double exact = 1.0 / std::sqrt(static_cast<double>(x));
        const float e = static_cast<float>(std::fabs(DynamicWaterMan::FastInvSqrt(x) - exact) / exact);
        fWorst = e > fWorst ? e : fWorst;
    }
    EXPECT_LT(fWorst, 2.5e-5f);
}

TEST_F(WaterTest, AnExplosionPushFallsOffWithDistance)
{
    Start();
    Put(300.0f, 200.0f);
    Put(100.0f, 300.0f);
    W().RequestExplosionPush(310.0f, 190.0f, 50.0f); // strength 10 in water terms
    ASSERT_TRUE(Prepare(33));
    W().SortDrops(DynamicWaterMan::SortMode::Worker);
    for (uint32_t i = 0; i < 2; ++i)
    {
        const float dx = Drop(i).x - 310.0f, dy = Drop(i).y - 190.0f;
        const float f = 10.0f / (dx * dx + dy * dy + 1.0f);
        EXPECT_FLOAT_EQ(W().GetScratch().afForce[i][0], f * dx);
        EXPECT_FLOAT_EQ(W().GetScratch().afForce[i][1], f * dy);
    }
}

TEST_F(WaterTest, ASixteenthDropInACellTakesOnlyGravity)
{
    Start();
    for (uint32_t i = 0; i < 16; ++i)
        Put(300.2f + static_cast<float>(i % 4) * 0.5f, 198.2f + static_cast<float>(i / 4) * 0.5f);
    ASSERT_TRUE(Prepare(33));
    ASSERT_EQ(Wld().auCellCounts[66 * 256 + 100], 15u);
    ASSERT_EQ(Wld().m_nNumCells, 1u);
    // The sixteenth is stored after the cell's drops and has no neighbours.
    EXPECT_EQ(Drop(15).x, 300.2f + 3 * 0.5f);
    EXPECT_EQ(Drop(15).y, 198.2f + 3 * 0.5f);
    W().ComputeDensities();
    EXPECT_EQ(W().GetScratch().afDensity[15], 0.0f);
    EXPECT_GT(W().GetScratch().afDensity[14], 0.0f);
    W().ComputeForces();
    EXPECT_EQ(W().GetScratch().afForce[15][0], 0.0f);
    EXPECT_EQ(W().GetScratch().afForce[15][1], 0.0f);
}

// Behaviour -------------------------------------------------------------------------

// A basin between walls at water x 100..110 and 200..210 (pixels 200..220,
// 400..420) from water y 150 down, on the flat ground.
int32_t BasinTop(int32_t x)
{
    return (x >= 200 && x < 220) || (x >= 400 && x < 420) ? 467 : 600;
}

TEST_F(WaterTest, ABasinKeepsItsDropsAndSettles)
{
    BuildLand(m_pGround->Land(), &BasinTop);
    Start();
    W().RequestFillArea(115.0f, 90.0f, 195.0f, 110.0f, 0.0f, 0.0f);
    uint32_t uTime = 0;
    Update(uTime += 33);
    const uint32_t uCount = W().GetNumDrops();
    ASSERT_GT(uCount, 500u);
    for (uint32_t i = 0; i < 400; ++i)
        Update(uTime += 33);
    EXPECT_EQ(W().GetNumDrops(), uCount);
    float fMax = 0.0f;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const WaterDrop& d = Drop(i);
        EXPECT_GT(d.x, 109.0f);
        EXPECT_LT(d.x, 201.0f);
        fMax = std::max(fMax, d.vx * d.vx + d.vy * d.vy);
    }
    EXPECT_LT(fMax, 0.05f);
    // The activity value is the largest squared speed of the last prepare.
    ASSERT_NE(ActivityMan::GetInstance(), nullptr);
    EXPECT_LT(ActivityMan::GetInstance()->GetWaterActivity(), 0.05f);
}

// A U-tube in solid rock: arms at water x 100..130 and 170..200 above y 90,
// joined by a channel at y 90..110.
void BuildUTube(BaseLandscape& land)
{
    SpanArray& rMap = land.GetCollisionMap();
    rMap.BeginBuild(768);
    for (int32_t x = 0; x < 1536; ++x)
    {
        rMap.NewLine(x);
        const bool bArm = (x >= 200 && x < 260) || (x >= 340 && x < 400);
        const bool bChannel = x >= 260 && x < 340;
        if (bArm)
            rMap.OpenSpan(588);
        else if (bChannel)
        {
            rMap.OpenSpan(0);
            rMap.CloseSpan(547);
            rMap.OpenSpan(588);
        }
        else
            rMap.OpenSpan(0);
        rMap.CloseSpan(767);
    }
}

TEST_F(WaterTest, AUTubeSettlesToEqualLevels)
{
    BuildUTube(m_pGround->Land());
    Start();
    W().RequestFillArea(101.0f, 90.5f, 129.0f, 170.0f, 0.0f, 0.0f);
    uint32_t uTime = 0;
    auto level = [&](float x0, float x1) {
        // The surface: the mean height of the five highest drops of the arm.
        std::vector<float> ys;
        for (uint32_t i = 0; i < W().GetNumDrops(); ++i)
            if (Drop(i).x >= x0 && Drop(i).x <= x1)
                ys.push_back(Drop(i).y);
        std::sort(ys.rbegin(), ys.rend());
        float f = 0.0f;
        for (size_t i = 0; i < 5 && i < ys.size(); ++i)
            f += ys[i] / 5.0f;
        return f;
    };
    // A channel of several drops' height: a narrow one holds a difference,
    // as drops touching land stop where they are.
    for (uint32_t i = 0; i < 600; ++i)
        Update(uTime += 33);
    const float fLeft = level(100.0f, 130.0f), fRight = level(170.0f, 200.0f);
    EXPECT_GT(fRight, 101.0f);
    EXPECT_NEAR(fLeft, fRight, 3.0f);
}

// Walls at the left and right of the map's middle; a pool against the left
// wall flows right.
int32_t DamTop(int32_t x)
{
    return (x >= 200 && x < 220) || (x >= 600 && x < 620) ? 300 : 600;
}

TEST_F(WaterTest, ADamBreakFrontAdvancesUntilItReachesTheWall)
{
    BuildLand(m_pGround->Land(), &DamTop);
    Start();
    W().RequestFillArea(111.0f, 85.0f, 150.0f, 140.0f, 0.0f, 0.0f);
    uint32_t uTime = 0;
    Update(uTime += 33);
    auto front = [&] {
        float f = 0.0f;
        for (uint32_t i = 0; i < W().GetNumDrops(); ++i)
            f = std::max(f, Drop(i).x);
        return f;
    };
    // Let the ramp and the first collapse start.
    for (uint32_t i = 0; i < 10; ++i)
        Update(uTime += 33);
    // The front drop stops for a few steps whenever it settles on the floor
    // (a blocked move keeps its old position) until the water behind pushes
    // it on: the front gains ground in every window of 20 steps.
    std::vector<float> fronts = {front()};
    while (fronts.back() < 295.0f && fronts.size() < 500)
    {
        Update(uTime += 33);
        fronts.push_back(front());
    }
    for (size_t i = 20; i < fronts.size(); ++i)
        ASSERT_GT(fronts[i], fronts[i - 20]) << "step " << i;
    const float fFront = fronts.back();
    EXPECT_GE(fFront, 295.0f);
}

TEST_F(WaterTest, DropsBelowTheSeaLevelLeaveAtOnce)
{
    Start();
    Put(300.0f, 200.0f);
    Put(30.0f, 150.1f, 0.0f, -0.5f);
    Put(700.0f, 150.1f, 0.0f, -0.5f);
    g_fSeaLevel = 150.0f;
    g_bSeaLevel = true;
    Update(33);
    Update(66);
    EXPECT_EQ(W().GetNumDrops(), 1u);
    EXPECT_EQ(Drop(0).x, 300.0f);
    EXPECT_GT(W().GetSplashWeight() + 0.0f, -1.0f);
}

TEST_F(WaterTest, StuckDropsStayUnlessTheTableIsCrowded)
{
    Start();
    // Drops inside the ground.
    for (uint32_t i = 0; i < 10; ++i)
        Put(100.0f + static_cast<float>(i) * 5.0f, 50.0f);
    uint32_t uTime = 0;
    for (uint32_t i = 0; i < 40; ++i)
        Update(uTime += 33);
    EXPECT_EQ(W().GetNumDrops(), 10u);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(Drop(i).uContact & 0x7F, 1u);

    // Above 2800 the counter grows by the increment 3 in each blocked sub-step
    // of every fourth step.
    m_pWater.reset();
    Start();
    for (uint32_t i = 0; i < 2801; ++i)
        Put(20.0f + static_cast<float>(i % 240) * 3.0f, 50.0f - static_cast<float>(i / 240) * 3.0f);
    Wld().uStepCounter = 0;
    std::vector<uint32_t> counters;
    for (uint32_t i = 0; i < 8; ++i)
    {
        Update(uTime += 33);
        counters.push_back(Drop(0).uContact & 0x7Fu);
    }
    EXPECT_EQ(counters, (std::vector<uint32_t>{1, 1, 1, 7, 7, 7, 7, 13}));
}

TEST_F(WaterTest, APausedManagerServesRequestsWithoutMovingDrops)
{
    Start();
    W().SetPaused(true);
    Put(300.0f, 200.0f);
    W().RequestAddWater(400.0f, 200.0f, 3, 2.0f, 2.0f, 0.0f, 0.0f);
    Update(33);
    Update(66);
    EXPECT_EQ(W().GetNumDrops(), 4u);
    float fTop = 0.0f;
    uint32_t uCount = 0;
    W().GetWaterTop(290.0f, 190.0f, 310.0f, 210.0f, &fTop, &uCount);
    EXPECT_EQ(fTop, 200.0f);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Drop(i).vy, 0.0f);
    // Drawn all the same: one quad per drop; a reset leaves none.
    W().GraphicalUpdate(0);
    EXPECT_EQ(W().GetGeometry().GetDropletElements(), 4u);
    W().Reset();
    EXPECT_EQ(W().GetGeometry().GetDropletElements(), 0u);
}

// A box avatar in the water: the cell coupling hands it the drops' momentum
// and lift and takes the same from the drops; the touch coupling carries it
// along a flow and pushes the drops it touches.
TEST_F(WaterTest, AnAvatarAndTheDropsPushEachOther)
{
    Start();
    AvatarHandle box;
    box.Create(kAS_Box, -1);
    ASSERT_TRUE(box.IsValid());
    box.Enable();
    box.SetExtents(4.0f, 4.0f);
    box.SetPosition({152.0f, 122.0f});
    box.SetMass(2.0f);
    PhysicsWork& wk = box.GetWork();
    wk.m_fWaterMassFactor = 4.0f;
    wk.m_fWaterQueryFactor = 0.5f;
    // Five drops in cell (50, 40), moving right.
    for (uint32_t i = 0; i < 5; ++i)
        Put(150.5f + static_cast<float>(i) * 0.4f, 121.0f, 0.2f, 0.0f);
    Wld().auSampledCellStarts[40 * 256 + 50] = box.GetIdent();
    W().SortDrops(DynamicWaterMan::SortMode::Main);
    // r from the avatar to the cell centre (151.5, 121.5); u = mean drop
    // velocity - avatar velocity; g = 1 - c / (|u|^4 + c).
    const float ux = 1.0f / 5.0f * (0.2f * 5.0f), uy = 0.0f;
    const float u2 = ux * ux + uy * uy;
    const float g = 1.0f - 3000.0f / (u2 * u2 + 3000.0f);
    const float Jx = 5.0f / 4.0f * g * ux, Jy = 0.0005f * 5.0f + 5.0f / 4.0f * g * uy;
    EXPECT_FLOAT_EQ(wk.m_vImpulse.x, Jx);
    EXPECT_FLOAT_EQ(wk.m_vImpulse.y, Jy);
    EXPECT_FLOAT_EQ(wk.m_fAngularImpulse, (151.5f - 152.0f) * Jy - (121.5f - 122.0f) * Jx);
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(W().GetScratch().afForce[i][0], -0.5f / 5.0f * Jx);
        EXPECT_FLOAT_EQ(W().GetScratch().afForce[i][1], -0.5f / 5.0f * Jy);
    }
    wk.m_vImpulse = {0.0f, 0.0f};
    wk.m_fAngularImpulse = 0.0f;

    // Carried by a flow through the physics step's touch coupling.
    wk.m_fWaterThreshold = 0.0001f;
    wk.m_fWaterCap = 0.5f;
    wk.m_fWaterDrag = 0.5f;
    ASSERT_TRUE(Prepare(33));
    PhysicsMan::GetInstance()->LogicalUpdate(0);
    EXPECT_GT(box.GetAvatar().m_vVel.x, 0.0f);
    EXPECT_EQ(wk.m_fWaterResult, 121.0f + 1.5f * 1.4f);
    // The drops it touched got impulses towards its velocity.
    float fPush = 0.0f;
    for (uint32_t i = 0; i < 5; ++i)
        fPush += std::fabs(Wld().aImpulses[i].dvx);
    EXPECT_GT(fPush, 0.0f);
    box.Destroy();
}

// Threads and snapshots -------------------------------------------------------------

// The same scenario in either mode: fills, adds, explosions and craters cut
// by the main thread in the same updates; the state hash after every step.
class WaterThreadTest : public WaterTest
{
public:
    std::vector<uint64_t> Run(bool bThreaded, uint32_t uSteps)
    {
        std::vector<uint64_t> hashes;
        m_pGround = std::make_unique<PhysicsGround>();
        BuildLand(m_pGround->Land(), &BasinTop);
        uint32_t auSeed[5] = {9, 8, 7, 6, 5};
        QorSetLogicRandState(auSeed);
        Start(bThreaded);
        EXPECT_EQ(static_cast<DynamicWaterPC&>(W()).HasWorker(), bThreaded);
        uint32_t uTime = 0;
        for (uint32_t s = 0; s < uSteps; ++s)
        {
            InLogical([&] {
                if (s % 50 == 0)
                    W().RequestFillArea(120.0f, 120.0f + static_cast<float>(s % 100) * 0.1f, 160.0f, 140.0f, 0.0f,
                                        0.0f);
                if (s % 7 == 0)
                    W().RequestAddWater(150.0f, 200.0f, 20, 30.0f, 10.0f, 0.1f, -0.2f);
                if (s % 30 == 5)
                    W().RequestExplosionPush(150.0f, 100.0f, 40.0f);
                m_pWater->LogicalUpdate(uTime += 33);
                // The main thread cuts the land while the step may run.
                if (s % 40 == 20)
                    m_pGround->Land().CutCrater(110.0f + static_cast<float>(s % 3) * 40.0f, 80.0f, 6.0f);
                (void)W().TouchWater(50.0f, 140.0f, 85.0f, 150.0f, 95.0f, 0.0f, 0.0f);
            });
            hashes.push_back(W().HashState());
        }
        m_pWater.reset();
        m_pGround.reset();
        return hashes;
    }
};

TEST_F(WaterThreadTest, ThreadedAndSynchronousRunsGiveTheSameBytes)
{
    const std::vector<uint64_t> a = Run(false, 500);
    const std::vector<uint64_t> b = Run(true, 500);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "step " << i;
    // And a second threaded run repeats itself.
    EXPECT_EQ(Run(true, 60), std::vector<uint64_t>(b.begin(), b.begin() + 60));
}

// A scripted run (game options asking for turns or an input script) steps
// its water on the main thread; a game without one keeps the worker.
TEST_F(WaterTest, AScriptedRunStepsTheWaterOnTheMainThread)
{
    GameOptions::Init();
    Script::Datum::Add(GameOptions::GetRoot(), "PlayTurns", "20");
    WaterPtr pScripted = Make(true);
    EXPECT_TRUE(static_cast<DynamicWaterPC&>(*pScripted).IsSynchronous());
    EXPECT_FALSE(static_cast<DynamicWaterPC&>(*pScripted).HasWorker());
    pScripted.reset();
    GameOptions::Term();
    GameOptions::Init();
    WaterPtr pPlayed = Make(true);
    EXPECT_TRUE(static_cast<DynamicWaterPC&>(*pPlayed).HasWorker());
    pPlayed.reset();
    GameOptions::Term();
}

TEST_F(WaterTest, DestroyingTheThreadedManagerEndsTheWorkerAfterOneLastStep)
{
    Start(true);
    auto& pc = static_cast<DynamicWaterPC&>(W());
    ASSERT_TRUE(pc.HasWorker());
    Put(300.0f, 200.0f);
    Update(33);
    Update(66);
    (void)W().HashState(); // waits for the step in flight
    EXPECT_EQ(pc.GetWorkerSteps(), 2u);
    const uint32_t uBefore = DynamicWaterPC::GetTotalWorkerSteps();
    m_pWater.reset();
    EXPECT_EQ(DynamicWaterPC::GetTotalWorkerSteps(), uBefore + 1);
}

TEST_F(WaterTest, ASnapshotRestoredStepsToTheSameBytes)
{
    for (bool bThreaded : {false, true})
    {
        Start(bThreaded);
        W().RequestFillArea(120.0f, 100.0f, 200.0f, 130.0f, 0.0f, 0.0f);
        uint32_t uTime = 0;
        for (uint32_t i = 0; i < 20; ++i)
            Update(uTime += 33);
        std::vector<uint8_t> image(W().GetDataSize());
        ASSERT_EQ(W().SaveData(image.data()), 566313u);
        const float fRamp = W().GetVelocityRamp();
        for (uint32_t i = 0; i < 10; ++i)
            Update(uTime + 33 * (i + 1));
        const uint64_t h1 = W().HashState();
        ASSERT_EQ(W().LoadData(image.data()), 566313u);
        W().SetVelocityRamp(fRamp);
        for (uint32_t i = 0; i < 10; ++i)
            Update(uTime + 33 * (i + 1));
        EXPECT_EQ(W().HashState(), h1) << bThreaded;
        m_pWater.reset();
    }
}

// Hooks and script natives ------------------------------------------------------------

TEST_F(WaterTest, TheManagerPlugsTheNeighboursSeams)
{
    Start();
    for (float y = 121.0f; y < 126.0f; y += 2.0f)
        for (float x = 301.0f; x < 310.0f; x += 2.0f)
            Put(x, y);
    ASSERT_TRUE(Prepare(33));
    EXPECT_EQ(LandscapeMan::GetHooks().GetWaterParticleCount(), 15u);
    EXPECT_GT(LandscapeMan::GetHooks().GetWaterInBox(300.0f, 120.0f, 310.0f, 126.0f), 0.0f);
    EXPECT_EQ(ExplosionMan::GetHooks().GetWaterDropCount(302.0f, 121.0f, 306.0f, 125.0f), 6u);
    EXPECT_EQ(Flame::GetHooks().GetWaterDropCount(302.0f, 121.0f, 306.0f, 125.0f), 6u);
    ExplosionMan::GetHooks().RequestWaterPush(1.0f, 2.0f, 5.0f);
    EXPECT_FLOAT_EQ(Wld().afPendingPush[2], 1.0f);
    m_pWater.reset();
    EXPECT_EQ(LandscapeMan::GetHooks().GetWaterParticleCount(), 0u);
    EXPECT_EQ(ExplosionMan::GetHooks().GetWaterDropCount(302.0f, 121.0f, 306.0f, 125.0f), 0u);
}

TEST_F(WaterTest, ScriptNativesQueueWater)
{
    Start();
    ASSERT_EQ(Script::Init(), S_OK);
    ASSERT_EQ(ScriptTest::LoadSource("a", ".import SpawnWater\n"
                                          "PushF 300.0\nPushF 200.0\nPushU 12\nPushF 4.0\nPushF 2.0\n"
                                          "CallNative SpawnWater\nSubSp 5\n"
                                          ".import SpawnWaterVolume\n"
                                          "PushF 100.0\nPushF 100.0\nPushF 104.0\nPushF 102.0\n"
                                          "CallNative SpawnWaterVolume\nSubSp 4\nHalt\n"),
              S_OK)
        << ScriptTest::AllReports();
    ASSERT_EQ(Script::Exec("a", nullptr), S_OK);
    Script::Pump();
    ASSERT_EQ(Wld().m_nNumAddWaterRequests, 1u) << ScriptTest::AllReports();
    EXPECT_EQ(Wld().aAdd[0].nAmount, 12);
    EXPECT_EQ(Wld().aAdd[0].fSpreadY, 2.0f);
    ASSERT_EQ(Wld().m_nNumFillAreaRequests, 1u);
    EXPECT_EQ(Wld().aFill[0].fTop, 102.0f);
    Script::Term();
}

// The water with its data and sounds: the generated datum read from the
// "scripts" root (its folder spelt "Scripts" on disk) and the two ambient
// loops following the flowing and splashing water.
class WaterAudioTest : public AudioWorldFixture
{
protected:
    void SetUp() override
    {
        AudioWorldFixture::SetUp();
        const std::string root = QOR_DATA_ROOT;
        std::ifstream in(root + "/commondata/Scripts/Water.txt", std::ios::binary);
        if (root.empty() || !in)
            GTEST_SKIP() << "this build generates no data root";
        std::stringstream text;
        text << in.rdbuf();
        m_Dir.Write("commondata/Scripts/Water.txt", text.str());
        m_pMulti->AddRoot("scripts", "./commondata", nullptr);
        StartSound();
        m_pRes->LoadGameGroups();
        m_pGround = std::make_unique<PhysicsGround>();
        DynamicWaterPC::SetSynchronousDefault(true);
        m_pWater = static_cast<DynamicWaterMan*>(DynamicWaterPC::c_class.GetCreateFunction()());
        m_pWater->AddRef();
        m_pWater->Initialise();
    }
    void TearDown() override
    {
        if (m_pWater)
            m_pWater->Release();
        m_pWater = nullptr;
        m_pGround.reset();
        DynamicWaterPC::SetSynchronousDefault(false);
        AudioWorldFixture::TearDown();
    }
    std::unique_ptr<PhysicsGround> m_pGround;
    DynamicWaterMan* m_pWater = nullptr;
};

TEST_F(WaterAudioTest, TheDatumIsHeldAndTheAmbientLoopsFollowTheWater)
{
    EXPECT_TRUE(m_pWater->HasDatum());
    EXPECT_EQ(Playing("Fendle/Water/WaterFlow"), 1u);
    EXPECT_EQ(Playing("Fendle/Water/WaterFill"), 1u);
    // A column of water dropped onto the ground splashes.
    m_pWater->SetVelocityRamp(1.0f);
    m_pWater->RequestFillArea(300.0f, 120.0f, 330.0f, 150.0f, 0.0f, 0.0f);
    uint32_t uTime = 0;
    for (uint32_t i = 0; i < 40; ++i)
        InLogical([&] { m_pWater->LogicalUpdate(uTime += 33); });
    const float fVolume = PlayingParameter("Fendle/Water/WaterFlow", "Volume");
    EXPECT_GT(fVolume, 0.0f);
    EXPECT_LE(fVolume, 0.99f);
    float afPos[3] = {};
    ASSERT_TRUE(PlayingPosition("Fendle/Water/WaterFlow", afPos));
    EXPECT_GT(afPos[0], 280.0f);
    EXPECT_LT(afPos[0], 350.0f);
}
} // namespace
