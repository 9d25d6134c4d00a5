// The grub placer: its states and steps, the random fallback's land rules
// (and its bound when the water is near the top), the spawn ranges, the
// cursor's rule, the hot-seat timing from the teleport-in datum, the team
// selection's bound, the settled test and the snapshot record.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "PlacerTestLand.h"
#include "support/AssertCatcher.h"
#include "support/ScriptsRoot.h"
#include "support/TempDir.h"
#include "grubs/Grubs/BaseGrubPlacerLogic.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/framework/GameOptions.h"
#include "landscape/BaseLandscape.h"
#include "landscape/SpanArray.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xapp/BaseTask.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"

namespace
{
// The body the searches move: half extents 5 by 10; whether it overlaps
// anything is the test's to say. The last place and mask are kept.
struct Body
{
    // The hook lambdas capture nothing, so what they read and record has to be static. It
    // therefore outlives a single test.
    static inline bool s_bOverlap = false;
    static inline float s_fX = 0.0f, s_fY = 0.0f;
    static inline int32_t s_nMask = 0;
    // Only the overlap answer is reset here. The last place and mask carry over from the test
    // before, so read them only after a search has run, or clear them first as the cursor test
    // does.
    static void Install()
    {
        LandscapeManHooks& rHooks = LandscapeMan::GetHooks();
        // The avatar pointer is ignored by these hooks, which is what lets the tests pass nullptr
        // as the body to move.
        rHooks.GetAvatarExtent = [](void*, float* pW, float* pH) {
            *pW = 5.0f;
            *pH = 10.0f;
        };
        rHooks.PlaceAvatar = [](void*, float x, float y) {
            s_fX = x;
            s_fY = y;
        };
        rHooks.ExploreOverlaps = [](void*, int32_t nMask) {
            s_nMask = nMask;
            return s_bOverlap;
        };
        s_bOverlap = false;
    }
};

class PlacerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Land.emplace();
        // A fixed seed makes the random draws repeat, so a test's draw counts do not depend on
        // which tests ran before it.
        QorSeedLogicRand(4242);
        Body::Install();
        Script::Datum::Init();
        m_pPlacer = static_cast<BaseGrubPlacerLogic*>(
            QorGetRezur()->FindClass(&CLSID_BaseGrubPlacerLogic)->GetCreateFunction()());
        m_pPlacer->AddRef();
    }
    void TearDown() override
    {
        // The placer goes first, while the turn stats, the datums and the land it worked with
        // still exist. The land is destroyed last.
        m_pPlacer->Release();
        if (m_pTurn)
            m_pTurn->Release();
        Script::Datum::Term();
        m_Land.reset();
    }
    BaseLandscape& Land() { return m_Land->Land(); }
    // Land from world height fTop down to the bottom in every column.
    void Ground(float fTop)
    {
        SpanArray& rMap = Land().GetCollisionMap();
        rMap.BeginBuild(768);
        // Pixel rows count downwards while world heights count upwards, so the surface is the
        // span's first row and 767 its last.
        const int32_t nRow = Land().WorldToPixelY(fTop);
        for (int32_t x = 0; x < 1536; ++x)
        {
            rMap.NewLine(x);
            rMap.OpenSpan(nRow);
            rMap.CloseSpan(767);
        }
    }
    void Empty()
    {
        SpanArray& rMap = Land().GetCollisionMap();
        rMap.BeginBuild(768);
        // Columns without land are still started, so the map has all 1536 lines and simply no
        // spans in them.
        for (int32_t x = 0; x < 1536; ++x)
            rMap.NewLine(x);
    }
    // Created on first use, so a test that does not call this runs without turn stats. The fixture
    // keeps one reference until TearDown. ChooseRandomPoint takes no water argument: tests set the
    // water level on this object instead.
    BaseTurnStats& Turn()
    {
        if (!m_pTurn)
        {
            m_pTurn = static_cast<BaseTurnStats*>(BaseTurnStats::c_class.GetCreateFunction()());
            m_pTurn->AddRef();
        }
        return *m_pTurn;
    }
    void Step(uint32_t n = 1)
    {
        for (uint32_t i = 0; i < n; ++i)
            m_pPlacer->LogicalUpdate(0);
    }

    std::optional<PlacerTestLand> m_Land;
    BaseTurnStats* m_pTurn = nullptr;
    BaseGrubPlacerLogic* m_pPlacer = nullptr;
};

TEST_F(PlacerTest, ConstructionStatesAndInvalidValues)
{
    // A reference to the placer's live record, so the checks below see the effect of each step
    // without fetching it again.
    const BaseGrubPlacerLogic::Data& d = m_pPlacer->GetData();
    EXPECT_EQ(d.m_PlacementState, 0u);
    EXPECT_EQ(d.m_TeleportStep, 0u);
    EXPECT_EQ(d.m_GrubToKill, -1);
    EXPECT_EQ(d.m_tCamReqId, ~0u);
    Step();
    EXPECT_EQ(d.m_PlacementState, 1u);
    // State 1 is a resting state: further steps change nothing until a placement or a teleport-in
    // is requested.
    Step(3);
    EXPECT_EQ(d.m_PlacementState, 1u);
    {
        AssertCatcher asserts;
        m_pPlacer->GetDataForTests().m_PlacementState = 6;
        Step();
        EXPECT_TRUE(asserts.Saw("0 && \"Invalid Grub Placer State\""));
        EXPECT_EQ(d.m_PlacementState, 6u);
    }
    {
        AssertCatcher asserts;
        // State 4 has to be set as well, because the teleport step is looked at only while the
        // placer is in its teleport-in state. The bad step is reported and left as it was.
        m_pPlacer->GetDataForTests().m_PlacementState = 4;
        m_pPlacer->SetTeleportStep(10);
        Step();
        EXPECT_TRUE(asserts.Saw("0 && \"Invalid TeleportIn State \""));
        EXPECT_EQ(d.m_TeleportStep, 10u);
    }
    // Nothing to teleport in: the round logic finds step 9 at once.
    m_pPlacer->RequestTeleportIn();
    EXPECT_EQ(d.m_PlacementState, 4u);
    EXPECT_TRUE(m_pPlacer->IsTeleportInFinished());
    // The count of grubs to place decides the outcome: with 0 the request above was finished at
    // once, with 2 the same request begins at step 1.
    m_pPlacer->GetDataForTests().m_uNumGrubsToPlace = 2;
    m_pPlacer->RequestTeleportIn();
    EXPECT_EQ(d.m_TeleportStep, 1u);
    // Initial placement without a grub manager is reported and still ends
    // in the same step.
    AssertCatcher asserts;
    m_pPlacer->RequestPlacement();
    Step();
    EXPECT_TRUE(asserts.Saw("pGrubMan != 0"));
    EXPECT_TRUE(m_pPlacer->IsPlacementFinished());
}

TEST_F(PlacerTest, SnapshotRecordIs61BytesAndRoundTrips)
{
    ASSERT_EQ(m_pPlacer->GetDataSize(), 61u);
    // The filler is neither 0 nor -1, so the values checked after loading this buffer must have
    // been written by SaveData.
    std::vector<uint8_t> fresh(61, 0xAB);
    ASSERT_EQ(m_pPlacer->SaveData(fresh.data()), 61u);
    BaseGrubPlacerLogic::Data& d = m_pPlacer->GetDataForTests();
    d.m_PlacementState = 4;
    d.m_TeleportStep = 7;
    d.m_uNumGrubsToPlace = 3;
    d.m_GrubToKill = 2;
    d.m_CamTarget[0] = 12.5f;
    d.m_CamEndTime = 9000;
    d.m_Input.SetPositive(1, 1.0f);
    // Suspension travels in the record too, as its last byte, index 60.
    m_pPlacer->Suspend();
    std::vector<uint8_t> played(61, 0);
    m_pPlacer->SaveData(played.data());
    EXPECT_EQ(played[60], 1);
    // Loading the fresh record first moves the placer away from the played values. Without this
    // the second load could do nothing and the comparison would still hold.
    ASSERT_EQ(m_pPlacer->LoadData(fresh.data()), 61u);
    EXPECT_EQ(m_pPlacer->GetData().m_GrubToKill, -1);
    EXPECT_EQ(m_pPlacer->GetData().m_PlacementState, 0u);
    ASSERT_EQ(m_pPlacer->LoadData(played.data()), 61u);
    std::vector<uint8_t> again(61, 0);
    m_pPlacer->SaveData(again.data());
    EXPECT_EQ(again, played);
    EXPECT_EQ(m_pPlacer->GetData().m_TeleportStep, 7u);
}

TEST_F(PlacerTest, SpawnRangesByAllianceInAFortsRound)
{
    struct Case
    {
        bool bForts;
        int32_t nAlliance;
        int32_t nMin, nMax;
    };
    // The alliance's parity picks the half: 0 and 2 get the left columns, 1 and 3 the right. Both
    // ranges are 702 wide, with the columns between 734 and 800 left out. Outside a forts round
    // the answer is 0 to 0, whatever the alliance.
    const Case cases[] = {{true, 0, 32, 734}, {true, 2, 32, 734}, {true, 1, 800, 1502},
                          {true, 3, 800, 1502}, {false, 0, 0, 0}, {false, 1, 0, 0}};
    for (const Case& c : cases)
    {
        // Starting at -1 shows that the 0 to 0 answer is really written and not just left alone.
        int32_t nMin = -1, nMax = -1;
        BaseGrubPlacerLogic::GetSpawnRange(c.bForts, c.nAlliance, &nMin, &nMax);
        EXPECT_EQ(nMin, c.nMin) << c.bForts << " " << c.nAlliance;
        EXPECT_EQ(nMax, c.nMax) << c.bForts << " " << c.nAlliance;
    }
}

TEST_F(PlacerTest, TheCursorRefusesEdgesTheOtherHalfAndTouchingBodies)
{
    const float W = Land().GetWorldWidth();
    // The dividing line belongs to neither half: exactly at mid both alliance 0 and alliance 1 are
    // refused, and half a unit to their own side is accepted. The outer limits are exclusive in
    // the same way, so 1.0 is refused and 1.5 accepted.
    const float mid = (W - 1.0f) * 0.5f;
    struct Case
    {
        float x;
        int32_t nAlliance; // -1: not a forts round
        bool bOverlap;
        bool bValid;
    };
    const Case cases[] = {
        {0.5f, -1, false, false},       {1.0f, -1, false, false},      {1.5f, -1, false, true},
        {W - 1.5f, -1, false, true},    {W - 1.0f, -1, false, false},  {W * 0.5f, -1, true, false},
        {mid - 0.5f, 0, false, true},   {mid, 0, false, false},        {mid + 2.0f, 0, false, false},
        {mid, 1, false, false},         {mid + 0.5f, 1, false, true},  {mid - 2.0f, 1, false, false},
        {W - 1.0f, 1, false, false},    {1.0f, 0, false, false},
    };
    for (const Case& c : cases)
    {
        Body::s_bOverlap = c.bOverlap;
        // Cleared for each case so that a mask recorded by the previous one cannot satisfy the
        // check.
        Body::s_nMask = 0;
        EXPECT_EQ(BaseGrubPlacerLogic::IsPointFree(nullptr, c.x, 100.0f, c.nAlliance), c.bValid)
            << c.x << " alliance " << c.nAlliance;
        // A point refused for its edge or its half need not reach the overlap search, so the
        // recorded place and mask are checked only for valid points and for those refused by an
        // overlap.
        if (c.bValid || c.bOverlap)
        {
            EXPECT_EQ(Body::s_nMask, 0x4FFF);
            EXPECT_EQ(Body::s_fX, c.x);
            EXPECT_EQ(Body::s_fY, 100.0f);
        }
    }
}

// The fallback's land: a disc at a sample inside something, a ledge under
// a sample high above the ground or with none in reach, nothing with ground
// close below, and a disc after more than 20 draws.
TEST_F(PlacerTest, RandomFallbackAddsADiscOrALedgeAsTheSampleNeeds)
{
    const float H = Land().GetWorldHeight();
    {
        SCOPED_TRACE("inside something");
        Empty();
        Body::s_bOverlap = true;
        uint32_t n = 0;
        const LandVector p = BaseGrubPlacerLogic::ChooseRandomPoint(nullptr, &n);
        EXPECT_EQ(n, 1u);
        EXPECT_EQ(Body::s_nMask, 0x5FFF);
        // The body's centre is tried 10 above the sample, its half height, so that it stands on
        // the sample. When a disc is added the sample itself is returned, not the centre.
        EXPECT_EQ(Body::s_fY - 10.0f, p.y);
        EXPECT_TRUE(Land().IsPointSolid(p.x, p.y));
        // Solid at 14 and empty at 18 puts the disc's radius between the two without tying the
        // test to exact pixels.
        EXPECT_TRUE(Land().IsPointSolid(p.x + 14.0f, p.y));
        EXPECT_FALSE(Land().IsPointSolid(p.x + 18.0f, p.y));
    }
    {
        SCOPED_TRACE("no ground in reach");
        Empty();
        Body::s_bOverlap = false;
        const LandVector p = BaseGrubPlacerLogic::ChooseRandomPoint(nullptr, nullptr);
        // With a ledge the returned point is the body's centre, so taking off 10 gives the sample.
        // The ledge's top lies there, it reaches about 30 to the side and is roughly 16 thick.
        const float y = p.y - 10.0f;
        EXPECT_TRUE(Land().IsPointSolid(p.x, y - 2.0f));
        EXPECT_TRUE(Land().IsPointSolid(p.x + 28.0f, y - 14.0f));
        EXPECT_FALSE(Land().IsPointSolid(p.x + 32.0f, y - 2.0f));
        EXPECT_FALSE(Land().IsPointSolid(p.x, y - 18.0f));
        EXPECT_FALSE(Land().IsPointSolid(p.x, y + 1.0f));
    }
    {
        SCOPED_TRACE("high above the ground");
        Ground(20.0f);
        const LandVector p = BaseGrubPlacerLogic::ChooseRandomPoint(nullptr, nullptr);
        // Every sample lies at least 40 up: its body more than 25 above.
        EXPECT_TRUE(Land().IsPointSolid(p.x, p.y - 12.0f)) << p.x << " " << p.y;
        EXPECT_FALSE(Land().IsPointSolid(p.x, p.y - 9.0f)) << p.x << " " << p.y;
    }
    {
        SCOPED_TRACE("ground close: the body is inside land below the surface");
        // The samples fall inside the land here, but the hook reports no overlap, so neither disc
        // nor ledge is due. The equal snapshots show that the land was left untouched.
        Ground(H - 20.0f);
        std::vector<uint8_t> before(Land().GetSnapshotSize()), after(Land().GetSnapshotSize());
        Land().SaveSnapshot(before.data(), uint32_t(before.size()));
        uint32_t n = 0;
        const LandVector p = BaseGrubPlacerLogic::ChooseRandomPoint(nullptr, &n);
        EXPECT_EQ(n, 1u);
        Land().SaveSnapshot(after.data(), uint32_t(after.size()));
        EXPECT_EQ(after, before);
        EXPECT_FALSE(Land().IsPointSolid(p.x, H - 10.0f));
        // The point keeps the body height: no disc was needed.
        EXPECT_EQ(Body::s_fY, p.y);
    }
    {
        SCOPED_TRACE("after more than 20 draws");
        Ground(H - 20.0f);
        // A sample must lie more than 20 above the water, here above H - 44. The samples end at
        // about H - 40, so just a thin band is accepted and many draws fail first. The count
        // depends on the seed and on the draws made by the blocks above, so adding a draw earlier
        // can change it.
        Turn().SetWaterLevel(H - 64.0f);
        uint32_t n = 0;
        const LandVector p = BaseGrubPlacerLogic::ChooseRandomPoint(nullptr, &n);
        ASSERT_GT(n, 20u);
        EXPECT_GT(p.y, H - 44.0f);
        EXPECT_EQ(Body::s_fY - 10.0f, p.y);
    }
}

// Mend: water near the top used to leave the fallback drawing for ever.
TEST_F(PlacerTest, WaterNearTheTopEndsTheDrawsAtTheirBound)
{
    const float H = Land().GetWorldHeight();
    Ground(H - 20.0f);
    struct Case
    {
        float fWater;
        float fExpectedY;
    };
    // No sample can lie more than 20 above these waters.
    const Case cases[] = {{H - 60.0f, H}, {H - 50.0f, H}, {H + 100.0f, H}};
    for (const Case& c : cases)
    {
        // The previous case left a ledge at the top, so the ground is rebuilt to give each case
        // the same start.
        Ground(H - 20.0f);
        Turn().SetWaterLevel(c.fWater);
        uint32_t n = 0;
        const LandVector p = BaseGrubPlacerLogic::ChooseRandomPoint(nullptr, &n);
        EXPECT_EQ(n, BaseGrubPlacerLogic::kMaxRandomDraws) << c.fWater;
        // Once the draws run out the sample's height is set to the top of the world, even when the
        // water stands above it. The body's centre is then at H + 10.
        EXPECT_EQ(Body::s_fY - 10.0f, c.fExpectedY) << c.fWater;
        EXPECT_GE(p.x, 40.0f);
        // The ledge rule goes on: the body is 30 above the ground, so a
        // ledge holds it at the top.
        EXPECT_TRUE(Land().IsPointSolid(p.x, c.fExpectedY - 2.0f)) << c.fWater;
    }
}

TEST_F(PlacerTest, TheWorldIsSettledBelowTheThresholdsOfTheOptions)
{
    GameOptions::Init();
    auto* pActivities = static_cast<ActivityMan*>(ActivityMan::c_class.GetCreateFunction()());
    pActivities->AddRef();
    pActivities->Initialise();
    struct Case
    {
        bool bKeys;
        float fWater, fPhysics;
        bool bSettled;
    };
    // Without the keys both thresholds act as 0, so an activity of 0.1 already unsettles the
    // world. The limit itself still counts as settled: with 0.25 set, 0.25 passes and 0.26 does
    // not.
    const Case cases[] = {{false, 0.0f, 0.0f, true}, {false, 0.1f, 0.0f, false}, {false, 0.0f, 0.1f, false},
                          {true, 0.25f, 0.25f, true}, {true, 0.26f, 0.0f, false}, {true, 0.0f, 0.3f, false}};
    bool bKeys = false;
    for (const Case& c : cases)
    {
        // The keys are added once and stay, so the cases without keys must come first in the
        // table.
        if (c.bKeys && !bKeys)
        {
            bKeys = true;
            for (const char* pszKey : {"WaterThreshold", "PhysicsThreshold"})
            {
                ASSERT_NE(Script::Datum::Add(GameOptions::GetRoot(), pszKey, "0"), nullptr);
                ASSERT_EQ(Script::SetNumber(GameOptions::GetRoot(), pszKey, 0.25f), S_OK);
            }
        }
        pActivities->SetWaterActivity(c.fWater);
        pActivities->SetPhysicsActivity(c.fPhysics);
        EXPECT_EQ(m_pPlacer->IsWorldSettled(), c.bSettled) << c.bKeys << " " << c.fWater << " " << c.fPhysics;
    }
    // A busy activity keeps the world unsettled on its own, even with water and physics both at 0.
    const int32_t nKey = pActivities->BeginActivity(TrackableHandle());
    pActivities->SetActivityBusy(nKey, true);
    pActivities->SetWaterActivity(0.0f);
    pActivities->SetPhysicsActivity(0.0f);
    EXPECT_FALSE(m_pPlacer->IsWorldSettled());
    pActivities->Release();
    GameOptions::Term();
}

// The team selection gives up after 101 tries; then the hot seat runs on
// the datum's times, ended early by a fresh press.
TEST_F(PlacerTest, TeamSelectionBoundAndHotSeatTimes)
{
    struct Case
    {
        const char* pszDatum;
        bool bPress;
        uint32_t uSteps; // hot-seat steps until targeting
        uint32_t uAllowed;
    };
    // A step takes 33 ms off the hot seat: 34 ms needs 2 steps, and 3000 ms needs 91, since 90
    // steps cover 2970. A missing time acts as 0, and the seat still takes one step.
    const Case cases[] = {
        {"T = { }", false, 1, 0},
        {"T = { TeleportHotSeatTime = 0; TeleportAllowedTime = 20; }", false, 1, 20},
        {"T = { TeleportHotSeatTime = 34; }", false, 2, 0},
        {"T = { TeleportHotSeatTime = 3000; TeleportAllowedTime = 15000; }", false, 91, 15000},
        {"T = { TeleportHotSeatTime = 3000; }", true, 2, 0},
    };
    Turn();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszDatum);
        TempDir dir;
        dir.Write("Scripts/TeleportInHelper.txt", c.pszDatum);
        ScriptsRoot root(dir.Path().string());
        // The count claims a grub although no team has one, so the request does not finish at once
        // and the selection has to run out of tries.
        m_pPlacer->GetDataForTests().m_uNumGrubsToPlace = 1;
        m_pPlacer->RequestTeleportIn();
        {
            // No grub of any team is left to place: 101 tries, then step 9.
            AssertCatcher asserts;
            Step();
        }
        ASSERT_TRUE(m_pPlacer->IsTeleportInFinished());
        ASSERT_NE(m_pPlacer->GetTeleportInDatum(), nullptr);
        // The selection cannot reach the hot seat without a grub, so the test jumps there. The
        // datum loaded by the request above stays in use.
        m_pPlacer->SetTeleportStep(BaseGrubPlacerLogic::kStep_BeginHotSeat);
        // A press from before the hot seat must not end it. If it did, the case of 91 steps would
        // stop far sooner.
        m_pPlacer->GetDataForTests().m_Input.SetPositive(0, 1.0f); // stripped at the first step
        Step();
        ASSERT_EQ(m_pPlacer->GetData().m_TeleportStep, 3u);
        uint32_t n = 0;
        // The limit lies well above the longest case, 91 steps, so a hot seat that does not end
        // fails the test instead of hanging it.
        while (m_pPlacer->GetData().m_TeleportStep == 3u && n < 200)
        {
            Step();
            ++n;
            // The press arrives after the first counted step, so the second one ends the seat: 2
            // steps instead of 91.
            if (c.bPress && n == 1)
                m_pPlacer->GetDataForTests().m_Input.SetPositive(2, 1.0f);
        }
        EXPECT_EQ(n, c.uSteps);
        EXPECT_EQ(m_pPlacer->GetData().m_TeleportStep, 4u);
        EXPECT_EQ(Turn().GetTurnTimeLeftMs(), c.uAllowed);
    }
}
} // namespace

namespace
{
// The same seed gives the same points and the same land.
TEST_F(PlacerTest, TwoRunsOfTheFallbackGiveTheSameLandAndPoints)
{
    auto Run = [&]() {
        QorSeedLogicRand(99);
        // The second run starts on land full of the first run's discs and ledges, so both the seed
        // and the ground must be set again for the runs to match.
        Ground(60.0f);
        std::vector<float> points;
        for (uint32_t i = 0; i < 40; ++i)
        {
            // Overlaps come every third call and the water goes through 0, 40, 80, 120 and 160. As
            // 3 and 5 share no factor, 40 calls meet all 15 combinations, on land that keeps what
            // earlier calls added.
            Body::s_bOverlap = i % 3 == 0;
            Turn().SetWaterLevel(float(i % 5) * 40.0f);
            const LandVector p = BaseGrubPlacerLogic::ChooseRandomPoint(nullptr, nullptr);
            points.push_back(p.x);
            points.push_back(p.y);
        }
        std::vector<uint8_t> land(Land().GetSnapshotSize());
        Land().SaveSnapshot(land.data(), uint32_t(land.size()));
        return std::make_pair(points, land);
    };
    const auto first = Run();
    EXPECT_EQ(Run(), first);
}
} // namespace
