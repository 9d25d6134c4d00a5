// The landscape service's placement searches driving the running physics
// through the service's hooks: the searching avatar's extents, its place,
// its broadphase entry and the location explorer's test.
#include "grubs/Physics/PhysicsLandscapeHooks.h"

#include <memory>

#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"
#include "xapp/TaskManager.h"

namespace
{
// A landscape service on flat ground from row 600 (its top at world y
// 83.5) and a physics world beside it, inside a logical update.
class PhysicsLandscapeHooksTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pFactory = GetLodLandFactory();
        SetLodLandFactory(nullptr);
        m_pTm = static_cast<TaskManager*>(TaskManager::QorCreate());
        m_pTm->AddRef();
        m_pLandMan = static_cast<LandscapeMan*>(LandscapeMan::c_class.GetCreateFunction()());
        ASSERT_NE(m_pLandMan, nullptr);
        m_pLandMan->AddRef();
        BaseLandscape& rLand = m_pLandMan->GetLandscape();
        rLand.SetScale(0.5f);
        rLand.InitLandscape(false);
        SpanArray& rMap = rLand.GetCollisionMap();
        rMap.BeginBuild(768);
        for (int32_t x = 0; x < 1536; ++x)
        {
            rMap.NewLine(x);
            rMap.OpenSpan(600);
            rMap.CloseSpan(767);
        }
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        QorSeedLogicRand(4242);
        m_pWorld = std::make_unique<PhysicsWorld>();
        m_uLocation = Postmaster_GetSensorId("LocationExplorer");
    }
    void TearDown() override
    {
        m_Searcher.Destroy();
        m_pWorld.reset();
        TaskManager::SetUpdateType(kUpdateTypeNone);
        LandscapeMan::ResetHooks();
        m_pLandMan->Release();
        m_pTm->Release();
        SetLodLandFactory(m_pFactory);
    }

    // The searching avatar: a box of the given half extents.
    void MakeSearcher(float w, float h)
    {
        m_Searcher.Create(kAS_Box, -1);
        m_Searcher.Enable();
        m_Searcher.SetExtents(w, h);
        m_Searcher.SetPosition({-500.0f, -500.0f});
    }
    // A box the location explorer sees under the named category.
    AvatarIndex_t Obstacle(float x, float y, float w, float h, const char* pszCategory)
    {
        const AvatarIndex_t u = m_pWorld->Box(x, y, w, h, 1.0f);
        m_pWorld->W(u).m_auCategories[m_uLocation] =
            static_cast<uint32_t>(Postmaster_FindCategory("LocationExplorer", pszCategory));
        return u;
    }
    PhysicsAvatar& Searcher() { return m_Searcher.GetAvatar(); }

    LodLandFactory m_pFactory = nullptr;
    TaskManager* m_pTm = nullptr;
    LandscapeMan* m_pLandMan = nullptr;
    std::unique_ptr<PhysicsWorld> m_pWorld;
    AvatarHandle m_Searcher;
    uint32_t m_uLocation = 0;
};

TEST_F(PhysicsLandscapeHooksTest, DropPointsAvoidWhatTheLocationExplorerSees)
{
    // An object over the left half of the map, 50 to 250 high: every drop
    // there (7.2 above the ground) overlaps it.
    Obstacle(192.0f, 150.0f, 192.0f, 100.0f, "Object");
    MakeSearcher(2.0f, 2.0f);
    int32_t nLeftWithoutPhysics = 0;
    for (int32_t n = 0; n < 40; ++n)
    {
        LandVector out{};
        m_pLandMan->FindDropPoint(&out, &m_Searcher);
        ASSERT_GE(out.x, 384.0f + 2.0f);
        // The avatar stands where the search left it, both poses, with its
        // broadphase entry refreshed there.
        EXPECT_EQ(Searcher().m_vPos.x, out.x);
        EXPECT_EQ(Searcher().m_vPos.y, out.z);
        EXPECT_EQ(Searcher().m_vNewPos.y, out.z);
        EXPECT_FALSE(m_pWorld->Man().ExploreAvatarInPlace(m_Searcher.GetIdent(), m_uLocation, 32767));
    }
    // The same searches with the do-nothing defaults land on the left too.
    LandscapeMan::ResetHooks();
    for (int32_t n = 0; n < 40; ++n)
    {
        LandVector out{};
        m_pLandMan->FindDropPoint(&out, &m_Searcher);
        nLeftWithoutPhysics += out.x < 384.0f ? 1 : 0;
    }
    EXPECT_GT(nLeftWithoutPhysics, 5);
}

TEST_F(PhysicsLandscapeHooksTest, AnAvatarTooTallForTheDropHeightMeetsTheLand)
{
    // Half height 20, placed 7.2 above the ground: the landscape's own
    // shape test reports the overlap on every attempt.
    MakeSearcher(2.0f, 20.0f);
    LandVector out{};
    m_pLandMan->FindDropPoint(&out, &m_Searcher);
    EXPECT_EQ(out.x, -1.0f);
    EXPECT_EQ(out.y, -1.0f);
    EXPECT_EQ(out.z, -1.0f);
}

TEST_F(PhysicsLandscapeHooksTest, GrubSpawnReadsSizesAndExploresTheAvatar)
{
    // A barrel over the left half; a grub (category 0) over x 500 to 600,
    // which the search's own mask leaves out and the clearance test's mask
    // 1 sees.
    Obstacle(192.0f, 150.0f, 192.0f, 100.0f, "Barrel");
    Obstacle(550.0f, 100.0f, 50.0f, 10.0f, "Grub");
    MakeSearcher(5.0f, 10.0f);
    struct Case
    {
        const char* name;
        float fExtra;
        bool bAvoidsGrub;
    };
    const Case cases[] = {
        {"no clearance", 0.0f, false},
        {"clearance 12", 12.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int32_t nOnGrub = 0;
        for (int32_t n = 0; n < 60; ++n)
        {
            LandVector out{};
            ASSERT_TRUE(m_pLandMan->FindGrubSpawnPoint(&m_Searcher, 0x7FFE, &out, 0, 0, 400, c.fExtra));
            EXPECT_GE(out.x, 384.0f + 5.0f);
            // Placed at the surface plus its half height; its size is back.
            EXPECT_EQ(Searcher().m_vPos.x, out.x);
            EXPECT_EQ(Searcher().m_vPos.y, out.y + 10.0f);
            EXPECT_EQ(Searcher().m_vHalfExtents.x, 5.0f);
            EXPECT_EQ(Searcher().m_vHalfExtents.y, 10.0f);
            nOnGrub += (out.x > 500.0f - 12.0f && out.x < 600.0f + 12.0f) ? 1 : 0;
        }
        if (c.bAvoidsGrub)
            EXPECT_EQ(nOnGrub, 0);
        else
            EXPECT_GT(nOnGrub, 0);
    }
}

TEST_F(PhysicsLandscapeHooksTest, ThePhysicsFillsOnlyItsOwnEntriesWhileItRuns)
{
    const LandscapeManHooks defaults;
    // Another neighbour's entry set before and after the physics came.
    LandscapeMan::GetHooks().GetWaterInBox = [](float, float, float, float) { return 1.0f; };
    m_pWorld.reset();
    const LandscapeManHooks& rHooks = LandscapeMan::GetHooks();
    EXPECT_EQ(rHooks.ExploreOverlaps, defaults.ExploreOverlaps);
    EXPECT_EQ(rHooks.PlaceAvatar, defaults.PlaceAvatar);
    EXPECT_EQ(rHooks.UpdateBroadPhase, defaults.UpdateBroadPhase);
    EXPECT_EQ(rHooks.GetAvatarExtent, defaults.GetAvatarExtent);
    EXPECT_EQ(rHooks.SetAvatarSize, defaults.SetAvatarSize);
    EXPECT_EQ(rHooks.GetWaterInBox(0.0f, 0.0f, 1.0f, 1.0f), 1.0f);

    m_pWorld = std::make_unique<PhysicsWorld>();
    EXPECT_NE(rHooks.ExploreOverlaps, defaults.ExploreOverlaps);
    EXPECT_EQ(rHooks.GetWaterInBox(0.0f, 0.0f, 1.0f, 1.0f), 1.0f);
    // No avatar or a stale one: no size, no overlap, nothing moved.
    float w = -1.0f, h = -1.0f;
    rHooks.GetAvatarExtent(nullptr, &w, &h);
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 0.0f);
    MakeSearcher(3.0f, 4.0f);
    AvatarHandle stale(m_Searcher.GetIdent(), m_pWorld->Man().GetKey(m_Searcher.GetIdent()));
    rHooks.GetAvatarExtent(&stale, &w, &h);
    EXPECT_EQ(w, 3.0f);
    m_Searcher.Destroy();
    rHooks.GetAvatarExtent(&stale, &w, &h);
    EXPECT_EQ(w, 0.0f);
    rHooks.PlaceAvatar(&stale, 10.0f, 10.0f);
    rHooks.SetAvatarSize(&stale, 9.0f, 9.0f);
    rHooks.UpdateBroadPhase(&stale);
    EXPECT_FALSE(rHooks.ExploreOverlaps(&stale, 32767));
    EXPECT_FALSE(rHooks.ExploreOverlaps(nullptr, 32767));
}
} // namespace
