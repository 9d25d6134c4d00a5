// The random landscape generator: stage counts, pauses, the layer values,
// the shaping stages on small made-up maps, water, and determinism of whole
// generations for every mask type.
#include "grubs/Landscape3D/RandomLandscape.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "LandGenTestSupport.h"
#include "grubs/Landscape3D/EdgeSpanArray.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"
#include "support/AssertCatcher.h"
#include "support/OwnProcess.h"
#include "xbase/StandardWrappers.h"
#include "xapp/TaskManager.h"

namespace landgen_test
{
TEST(RandomLandscape, StageCountsWithAndWithoutCrustAndPauses)
{
    GenWorld world;
    const PreviewLandData data = MakeData(0, 11);
    EXPECT_EQ(world.Generate(data, false, 11), 26);
    EXPECT_EQ(world.Gen().GetStage(), RandomLandscape::kStage_Finished);
    EXPECT_EQ(world.Generate(data, true, 11), 5);

    // Paused: the stage stays, nothing is drawn.
    QorSeedLogicRand(11);
    world.Gen().Start(&data, true);
    EXPECT_EQ(world.Gen().GetStage(), RandomLandscape::kStage_CreateSpanArray);
    world.Hooks().m_bPaused = true;
    uint32_t auBefore[5], auAfter[5];
    QorGetLogicRandState(auBefore);
    for (int i = 0; i < 3; ++i)
        world.Gen().LogicalUpdate(0);
    QorGetLogicRandState(auAfter);
    EXPECT_EQ(world.Gen().GetStage(), RandomLandscape::kStage_CreateSpanArray);
    EXPECT_TRUE(std::equal(auBefore, auBefore + 5, auAfter));
    world.Hooks().m_bPaused = false;
    EXPECT_EQ(world.RunToEnd(), 4);

    // Finalise without the maps ready stays.
    world.Gen().SetStage(RandomLandscape::kStage_Finalise);
    world.Gen().SetFlags(0);
    world.Gen().LogicalUpdate(0);
    EXPECT_EQ(world.Gen().GetStage(), RandomLandscape::kStage_Finalise);
    EXPECT_TRUE(RandomLandscape::IsGeneratorBusy());
    EXPECT_TRUE(LandscapeMan::GetInstance()->IsLandscapeBusy());
    world.Gen().SetStage(RandomLandscape::kStage_Finished);
    EXPECT_FALSE(LandscapeMan::GetInstance()->IsLandscapeBusy());
}

// Each start of the generator traces its seed on a line of its own: the
// next trace line (here the manager's) does not run on after the number.
TEST(RandomLandscape, TheSeedLineOfAStartEndsBeforeTheNextTraceLine)
{
    GenWorld world;
    const PreviewLandData data = MakeData(0, 11);
    QorSeedLogicRand(11);
    testing::internal::CaptureStdout();
    world.Gen().Start(&data, true);
    QorPrintf("LandscapeMan::CleanUp()\n");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string line = "Seed = " + std::to_string(static_cast<int32_t>(data.GetSeed())) + "\n";
    EXPECT_NE(out.find("\n" + line + "LandscapeMan::CleanUp()\n"), std::string::npos) << out;
}

TEST(RandomLandscape, LevelsAndTheNoCrustLayers)
{
    GenWorld world;
    const PreviewLandData data = MakeData(0, 5);
    EXPECT_EQ(world.Generate(data, true, 5), 5);
    EXPECT_EQ(world.Gen().GetBaseHeight(), 19837);
    EXPECT_EQ(world.Gen().GetEdgeValue(), 137);
    EXPECT_EQ(world.Gen().GetFrontLayerHeight(), 31673);
    EXPECT_EQ(world.Gen().GetBackLayerHeight(), 26212);
    // Every pixel is land (31673), an active edge pixel (26212) or air;
    // every back pixel is the base.
    const uint16_t* pFront = g_pLodLand->GetFrontMap();
    const uint16_t* pBack = g_pLodLand->GetBackMap();
    const EdgeSpanArray* pEdge = world.Gen().GetEdgeSpanArray();
    ASSERT_NE(pEdge, nullptr);
    uint32_t nLand = 0, nEdge = 0;
    for (uint32_t r = 0; r < H; ++r)
        for (uint32_t x = 0; x < W; ++x)
        {
            const uint16_t f = pFront[r * W + x];
            ASSERT_EQ(pBack[r * W + x], 19837);
            ASSERT_TRUE(f == 0 || f == 26212 || f == 31673) << f;
            nLand += f == 31673;
            nEdge += f == 26212;
            if (f == 0)
            {
                ASSERT_FALSE(pEdge->IsActiveAt(x, r));
            }
        }
    EXPECT_GT(nLand, 100000u);
    EXPECT_GT(nEdge, 1000u);
}

// The smoothing on made-up maps: 98 columns per update, the last low-
// resolution column and row never a left or lower neighbour, a value 0
// leaving a pixel alone, and land at most E dropping to the back level.
TEST(RandomLandscape, SmoothingSlicesAndItsEdgeCases)
{
    GenWorld world;
    RandomLandscape& g = world.Gen();
    g.PrepareMaps(W, H);
    std::fill_n(g.GetLowResMap(), RandomLandscape::kLowResMapWidth * RandomLandscape::kLowResMapHeight, 0);
    g.SetStage(RandomLandscape::kStage_FilterLandscapeMap);
    for (int i = 0; i < 4; ++i)
        g.LogicalUpdate(0);
    ASSERT_EQ(g.GetStage(), RandomLandscape::kStage_SmoothHeightMap);
    uint8_t* L = g.GetLowResMap();
    auto low = [&](uint32_t cx, uint32_t rr) -> uint8_t& { return L[rr * RandomLandscape::kLowResMapWidth + cx]; };
    low(767, 10) = low(767, 11) = 200;
    low(766, 10) = low(766, 11) = 10;
    low(100, 383) = 255;
    low(100, 382) = 0;
    low(300, 50) = low(301, 50) = low(300, 51) = low(301, 51) = 100;
    uint16_t* pFront = g.GetFrontMap();
    auto front = [&](uint32_t x, uint32_t r) -> uint16_t& { return pFront[r * W + x]; };
    front(1535, 20) = 0;     // air beside land: raised to the edge level
    front(1535, 21) = 31673; // land deep inside: F - 2500 without crust
    front(200, 767) = 0;     // the last row reads row 383
    front(600, 100) = 31673; // land where v <= E
    front(5, 5) = 12345;     // v = 0: unchanged
    uint32_t n = 0;
    while (g.GetStage() == RandomLandscape::kStage_SmoothHeightMap)
    {
        g.LogicalUpdate(0);
        ++n;
        if (g.GetStage() == RandomLandscape::kStage_SmoothHeightMap)
        {
            ASSERT_EQ(g.GetSmoothColumn(), 98 * n);
        }
    }
    EXPECT_EQ(n, 16u); // 15 x 98 columns, then the last 66
    EXPECT_EQ(g.GetStage(), RandomLandscape::kStage_EdgeLayerHeightAdjust);
    EXPECT_EQ(front(1535, 20), 26212);
    EXPECT_EQ(front(1535, 21), 31673 - 2500);
    EXPECT_EQ(front(200, 767), 26212);
    EXPECT_EQ(front(600, 100), 26212);
    EXPECT_EQ(front(5, 5), 12345);
}

// Water points pour into the basin under them; points left of the map or
// above its top are outside and never looked up.
TEST(RandomLandscape, WaterFillsBasinsAndSkipsPointsOutsideTheMap)
{
    GenWorld world;
    world.Hooks().m_bWater = true;
    SpanArray& rSpans = BaseLandscape::GetInstance()->GetCollisionMap();
    rSpans.BeginBuild(H);
    for (uint32_t x = 0; x < W; ++x)
    {
        rSpans.NewLine(static_cast<int32_t>(x));
        const bool bWall = (x >= 500 && x < 510) || (x >= 600 && x < 610);
        rSpans.OpenSpan(bWall ? 600 : 700);
        rSpans.CloseSpan(H - 1);
    }
    rSpans.CloseSpan(H - 1);
    RandomLandscapeMask& m = world.Gen().GetMask();
    m.Clear();
    m.m_WaterData.m_bHasWater = 1;
    m.m_WaterData.m_fMinWater = 0.0f;
    m.m_WaterData.m_fMaxWater = 1.0f;
    m.m_WaterData.m_uNumPoints = 3;
    m.m_WaterData.m_Points[0] = {-5, 100};
    m.m_WaterData.m_Points[1] = {550, 900};
    m.m_WaterData.m_Points[2] = {550, 100};
    for (uint32_t uStart = 0; uStart < 3; ++uStart)
    {
        world.Hooks().m_Fills.clear();
        world.Gen().SpawnWater();
        ASSERT_EQ(world.Hooks().m_Fills.size(), 1u);
        const auto& box = world.Hooks().m_Fills[0];
        EXPECT_FLOAT_EQ(box.l, 255.0f);
        EXPECT_FLOAT_EQ(box.r, 299.5f);
        EXPECT_FLOAT_EQ(box.b, 34.0f);
        EXPECT_GT(box.t, box.b);
    }
}

struct DigestCase
{
    uint32_t uType;
    uint32_t uSeed;
    uint64_t uCollision;
    uint64_t uFront;
    uint64_t uBack;
    int32_t nDraws;
};

// Recorded digests: a change in any of them is a change of every
// landscape the game makes from these seeds.
const DigestCase c_aDigests[] = {
    {0, 1, 0x11EF627E527778B7ull, 0x6C4F8C0285FF58E3ull, 0x303362EB4C310383ull, 167},
    {1, 1, 0xAF46852B604DBAF9ull, 0x372F006D24F4C41Cull, 0x303362EB4C310383ull, 202},
    {2, 1, 0x8A388CA93E3E914Cull, 0x45C98FD46B338E22ull, 0x303362EB4C310383ull, 183},
    {3, 1, 0x9B3877FCA24CDF7Bull, 0x641F858D353FD10Aull, 0x303362EB4C310383ull, 389},
    {0, 90210, 0x19DBA1FE2E639ED4ull, 0x38506579003A766Aull, 0x303362EB4C310383ull, 160},
    {2, 4242, 0xFB21366B6DAB788Full, 0x3A9B8265B756D0D1ull, 0x303362EB4C310383ull, 183},
};

void CheckDigests(bool bPrint)
{
    GenWorld world;
    world.Hooks().m_bWater = true;
    for (const DigestCase& c : c_aDigests)
    {
        const PreviewLandData data = MakeData(c.uType, c.uSeed, -1);
        ASSERT_EQ(world.Generate(data, false, c.uSeed), 26);
        if (bPrint)
            std::printf("    {%u, %u, 0x%016llXull, 0x%016llXull, 0x%016llXull, %d},\n", c.uType, c.uSeed,
                        static_cast<unsigned long long>(world.CollisionDigest()),
                        static_cast<unsigned long long>(world.FrontDigest()),
                        static_cast<unsigned long long>(world.BackDigest()), world.LastDraws());
        EXPECT_EQ(world.CollisionDigest(), c.uCollision) << c.uType << "/" << c.uSeed;
        EXPECT_EQ(world.FrontDigest(), c.uFront) << c.uType << "/" << c.uSeed;
        EXPECT_EQ(world.BackDigest(), c.uBack) << c.uType << "/" << c.uSeed;
        EXPECT_EQ(world.LastDraws(), c.nDraws) << c.uType << "/" << c.uSeed;
    }
}

TEST(RandomLandscape, EveryMaskTypeGivesItsRecordedLandscapeHereAndInASecondProcess)
{
    CheckDigests(false);
    // Twice in one process: nothing of one generation leaks into the next.
    CheckDigests(false);
    ExpectInOwnProcess([] { CheckDigests(false); });
}
} // namespace landgen_test
