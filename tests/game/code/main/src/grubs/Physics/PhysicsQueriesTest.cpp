// Ray casts, explorations and blasts.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/Postmaster.h"
#include "support/AssertCatcher.h"

namespace
{
// Keeps the values of every blast story as they were written.
class BlastStories : public FakeStories
{
public:
    void AddValue(StoryHelper* p, const char* pszName, float fValue) override
    {
        if (std::string(pszName) == "Shock-Range")
            m_Blasts.emplace_back();
        if (!m_Blasts.empty())
            m_Blasts.back()[pszName] = fValue;
        FakeStories::AddValue(p, pszName, fValue);
    }
    std::vector<std::map<std::string, float>> m_Blasts;
};

struct QueryWorld
{
    PhysicsWorld world;
    PhysicsMan& Man() { return world.Man(); }
    AvatarIndex_t Circle(float x, float y, float r)
    {
        AvatarIndex_t u = world.Circle(x, y, r, 1.0f);
        Man().UpdateBroadphase(u);
        return u;
    }
    AvatarIndex_t Box(float x, float y, float w, float h)
    {
        AvatarIndex_t u = world.Box(x, y, w, h, 1.0f);
        Man().UpdateBroadphase(u);
        return u;
    }
};
} // namespace

TEST(PhysicsQueries, RayCastsFindTheNearestHitWithinMaskAndExclusions)
{
    QueryWorld w;
    const AvatarIndex_t c = w.Circle(10.0f, 0.0f, 2.0f);
    const AvatarIndex_t b = w.Box(30.0f, 0.0f, 2.0f, 2.0f);

    RayCastResult r;
    r.m_vPoint = {-7.0f, -7.0f};
    // Missing everything: -1 and the result untouched.
    EXPECT_EQ(-1.0f, w.Man().RayCast({0.0f, 10.0f}, {40.0f, 10.0f}, 1, ~0u, &r));
    EXPECT_EQ(-7.0f, r.m_vPoint.x);
    EXPECT_FALSE(r.m_Avatar.IsValid());

    // The nearer circle, at its surface.
    const float t = w.Man().RayCast({0.0f, 0.0f}, {40.0f, 0.0f}, 1, ~0u, &r);
    EXPECT_FLOAT_EQ(0.2f, t);
    EXPECT_EQ(c, r.m_Avatar.GetIdent());
    EXPECT_FLOAT_EQ(8.0f, r.m_vPoint.x);
    // Ending exactly on the circle's surface: fraction 1.
    EXPECT_FLOAT_EQ(1.0f, w.Man().RayCast({0.0f, 0.0f}, {8.0f, 0.0f}, 1, ~0u, nullptr));
    // From inside the box: 0.
    EXPECT_EQ(0.0f, w.Man().RayCast({30.0f, 1.0f}, {50.0f, 1.0f}, 1, ~0u, &r));
    EXPECT_EQ(b, r.m_Avatar.GetIdent());

    // The circle's category left out of the mask: the box is hit instead.
    w.Man().GetWork(c).m_auCategories[1] = 5;
    EXPECT_FLOAT_EQ(0.7f, w.Man().RayCast({0.0f, 0.0f}, {40.0f, 0.0f}, 1, ~(1u << 5), &r));
    EXPECT_EQ(b, r.m_Avatar.GetIdent());
    // An excluded box is not hit either.
    w.Man().GetAvatar(b).m_eShape |= kAS_ExcludedBit;
    EXPECT_EQ(-1.0f, w.Man().RayCast({0.0f, 0.0f}, {40.0f, 0.0f}, 1, ~(1u << 5), &r));
}

TEST(PhysicsQueries, BlastsDeliverRangesAndDirectionsToBlastableAvatarsInRange)
{
    QueryWorld w;
    BlastStories stories;
    const uint32_t uSensor = Postmaster_GetSensorId("ExplosionSensor");
    ASSERT_LT(uSensor, kPMSensorsMax);
    const AvatarIndex_t at = w.Circle(50.0f, 50.0f, 1.0f);
    const AvatarIndex_t near = w.Circle(53.0f, 54.0f, 1.0f);
    const AvatarIndex_t unblastable = w.Circle(51.0f, 50.0f, 1.0f);
    const AvatarIndex_t far = w.Circle(70.0f, 50.0f, 1.0f);
    for (AvatarIndex_t u : {at, near, far})
        w.Man().GetWork(u).m_auCategories[uSensor] = 1;
    w.Man().GetWork(unblastable).m_auCategories[uSensor] = 0;

    const StoryId story = stories.Make({{"Exp-Range", 10.0f}});
    w.Man().ApplyExplosion({50.0f, 50.0f}, story);
    ASSERT_EQ(2u, stories.m_Blasts.size());
    std::map<std::string, float>& a = stories.m_Blasts[0];
    EXPECT_EQ(0.0f, a["Shock-Range"]);
    EXPECT_EQ(0.0f, a["Push-Range"]);
    EXPECT_EQ(0.0f, a["Push-Delta-x"]);
    EXPECT_EQ(0.0f, a["Push-Delta-y"]);
    std::map<std::string, float>& b = stories.m_Blasts[1];
    EXPECT_FLOAT_EQ(5.0f, b["Shock-Range"]);
    EXPECT_FLOAT_EQ(5.0f, b["Push-Range"]);
    EXPECT_FLOAT_EQ(0.6f, b["Push-Delta-x"]);
    EXPECT_FLOAT_EQ(0.8f, b["Push-Delta-y"]);
    EXPECT_EQ(0.0f, b["Torque"]);

    // A story without a range reaches nothing, and says so.
    AssertCatcher asserts;
    stories.m_Blasts.clear();
    w.Man().ApplyExplosion({50.0f, 50.0f}, stories.Make({{"Exp-Timer", 1.0f}}));
    EXPECT_TRUE(stories.m_Blasts.empty());
    EXPECT_TRUE(asserts.Saw("XSUCCEEDED(Result)"));
    stories.Release(story);
}

TEST(PhysicsQueries, ExplorationsFindOverlapsAndInPlaceResetsThePrediction)
{
    QueryWorld w;
    const uint32_t uExplorer = Postmaster_GetSensorId("LocationExplorer");
    ASSERT_LT(uExplorer, kPMSensorsMax);
    ASSERT_EQ(uint32_t(kSensorType_Explorer), Postmaster_GetSensorType(uExplorer));
    const AvatarIndex_t a = w.Circle(0.0f, 0.0f, 2.0f);
    w.Circle(3.0f, 0.0f, 2.0f);
    const AvatarIndex_t lone = w.Circle(100.0f, 0.0f, 2.0f);
    w.Man().GetAvatar(a).m_vNewPos = {0.5f, 0.0f};
    // The neighbour is landscape to the location explorer: its handler keeps
    // the contact's normal.
    const AvatarIndex_t b = AvatarIndex_t(a + 1);
    w.Man().GetWork(b).m_auCategories[uExplorer] = uint32_t(Postmaster_FindCategory("LocationExplorer", "Landscape"));
    g_vLocationNormal = {0.0f, 0.0f};
    EXPECT_TRUE(w.Man().ExploreAvatarInPlace(a, uExplorer, ~0u));
    EXPECT_EQ(1.0f, g_vLocationNormal.x);
    const PhysicsAvatar& A = w.Man().GetAvatar(a);
    EXPECT_EQ(A.m_vPos.x, A.m_vNewPos.x);
    EXPECT_EQ(A.m_vPos.y, A.m_vNewPos.y);
    EXPECT_FALSE(w.Man().ExploreAvatar(lone, uExplorer, ~0u));
    // A sensor id past the table is refused.
    AssertCatcher asserts;
    EXPECT_FALSE(w.Man().ExploreAvatar(a, 40, ~0u));
    EXPECT_TRUE(asserts.Saw("uSensor < kPMSensorsMax"));
}

// A walking grub explores where it steps while another grub stands beside it.
// The other grub's own sensor would collide with it in the step, through a
// handler that is not the explorer's; the exploration only looks, so the
// neighbour makes no collision candidate and no mismatch is reported, and the
// explorer's handler still sees it.
TEST(PhysicsQueries, AnExplorationBuildsItsCandidatesOneSidedly)
{
    QueryWorld w;
    const uint32_t uExplorer = Postmaster_GetSensorId("LocationExplorer");
    const uint32_t uGrubSensor = Postmaster_GetSensorId("GrubSensor");
    const int32_t nGrubToGrub = Postmaster_FindCategory("GrubSensor", "Grub");
    ASSERT_GE(nGrubToGrub, 0);
    ASSERT_NE(Postmaster_GetHandler(uGrubSensor, uint32_t(nGrubToGrub)),
              Postmaster_GetHandler(uExplorer, uint32_t(Postmaster_FindCategory("LocationExplorer", "Grub"))));
    const AvatarIndex_t a = w.Circle(0.0f, 0.0f, 2.0f);
    const AvatarIndex_t b = w.Circle(3.0f, 0.0f, 2.0f);
    for (AvatarIndex_t u : {a, b})
    {
        PhysicsWork& rWork = w.Man().GetWork(u);
        rWork.m_nSensor = int32_t(uGrubSensor);
        rWork.m_uMaskA = 1u << nGrubToGrub;
        rWork.m_auCategories[uGrubSensor] = uint32_t(nGrubToGrub);
        rWork.m_auCategories[uExplorer] = uint32_t(Postmaster_FindCategory("LocationExplorer", "Grub"));
    }
    w.Man().GetAvatar(a).m_vNewPos = {0.5f, 0.0f};
    g_vLocationNormal = {0.0f, 0.0f};
    AssertCatcher asserts;
    EXPECT_TRUE(w.Man().ExploreAvatar(a, uExplorer, ~0u));
    EXPECT_EQ(asserts.Count(), 0u) << (asserts.Count() ? asserts.Reports()[0] : "");
    EXPECT_EQ(1.0f, g_vLocationNormal.x);
    const PhysicsAvatar& A = w.Man().GetAvatar(a);
    EXPECT_EQ(A.m_anCandidates[0], A.m_anCandidates[1]);
    // The grub's own sensor and masks are back for the step.
    EXPECT_EQ(w.Man().GetWork(a).m_nSensor, int32_t(uGrubSensor));
    EXPECT_EQ(w.Man().GetWork(a).m_uMaskA, 1u << nGrubToGrub);
}
