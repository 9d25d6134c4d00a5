// The step's fixed tables at and past their limits, non-finite input, and
// the interaction lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PhysicsTestSupport.h"
#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/framework/StaticToken.h"
#include "support/AssertCatcher.h"

TEST(PhysicsLimits, ACrowdFillsTheCandidatesAndTheEdgesWithoutOverrun)
{
    // 400 circles heaped in one spot: every pair is a candidate twice over
    // (far past 15,000) and the contact graph past 3,000 edges.
    PhysicsWorld world;
    AssertCatcher asserts;
    for (int i = 0; i < 400; ++i)
    {
        AvatarIndex_t u = world.Circle(float(i % 20) * 0.1f, float(i / 20) * 0.1f, 3.0f, 1.0f, 0.0f);
        world.A(u).m_vVel = {float(i % 7) * 0.1f - 0.3f, -0.5f};
    }
    world.Step(2);
    EXPECT_TRUE(asserts.Saw("m_nNextCollisionCheck <= m_nNextIntersectionCheck"));
    // Reported once per step, not per candidate.
    EXPECT_LE(asserts.Count(), 12u);
    for (int k = 0; k < world.Man().GetActiveCount(); ++k)
    {
        const PhysicsAvatar& a = world.A(world.Man().GetActiveIdent(k));
        EXPECT_LE(a.m_anCandidates[1], int32_t(CANDIDATES_MAX));
        EXPECT_TRUE(std::isfinite(a.m_vPos.x) && std::isfinite(a.m_vPos.y));
    }
}

TEST(PhysicsLimits, NonFiniteImpulsesAndVelocitiesAreZeroed)
{
    PhysicsWorld world;
    AssertCatcher asserts;
    AvatarIndex_t u = world.Circle(0.0f, 0.0f, 1.0f, 1.0f);
    const float inf = std::numeric_limits<float>::infinity();
    world.A(u).AddImpulse({inf, 1.0f});
    EXPECT_TRUE(asserts.Saw("QorFinite(m_vImpulse.x) && QorFinite(m_vImpulse.y)"));
    EXPECT_EQ(0.0f, world.W(u).m_vImpulse.x);
    world.A(u).SetVelocity({std::numeric_limits<float>::quiet_NaN(), 2.0f});
    EXPECT_TRUE(asserts.Saw("QorFinite(m_vVel.x) && QorFinite(m_vVel.y)"));
    EXPECT_EQ(0.0f, world.A(u).m_vVel.x);
    // Written behind the checks' back, the step still zeroes it.
    world.W(u).m_vImpulse = {inf, -inf};
    asserts.Clear();
    world.Step();
    EXPECT_TRUE(asserts.Saw("QorFinite(m_vCachedImpulse[nI].x) && QorFinite(m_vCachedImpulse[nI].y)"));
    EXPECT_TRUE(std::isfinite(world.A(u).m_vPos.x));
    // Huge positions reach the broadphase clamped.
    world.A(u).m_vPos = {3.0e38f, -3.0e38f};
    world.Step();
    SUCCEED();
}

namespace
{
PhysicsMan* g_pMan = nullptr;
int32_t g_nValue = 0;
bool Queue(PhysicsContact* pContact)
{
    g_pMan->AppendInteraction(pContact->m_A.GetIdent(), *pContact, &PhysicsMan::MergeReplace, ++g_nValue);
    return false;
}
} // namespace

TEST(PhysicsLimits, InteractionsQueueMergeAndPop)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    AssertCatcher asserts;
    AvatarIndex_t floor = world.Box(0.0f, -1.0f, 10.0f, 1.0f, -1.0f);
    Postmaster::ClassifyAvatar("<Object>", AvatarHandle(floor, man.GetKey(floor)));
    world.W(floor).m_uMaskA = 0;
    AvatarIndex_t c = world.Circle(0.0f, 1.5f, 1.0f, 1.0f);
    AvatarHandle h(c, man.GetKey(c));
    h.SetSensor("TestSensor");
    h.SetCategoryBitA("Obstacle");
    Postmaster_SetHandler(Postmaster_GetSensorId("TestSensor"), StaticToken::Intern("Obstacle"), &Queue);
    g_pMan = &man;
    g_nValue = 0;
    world.A(c).m_vVel = {0.0f, -1.0f};
    world.Step();
    // Many contacts of one pair, merged into one record with the newest value.
    ASSERT_GT(g_nValue, 1);
    PhysicsInteraction rec;
    ASSERT_TRUE(h.PopInteraction(rec));
    EXPECT_EQ(g_nValue, rec.m_nValue);
    EXPECT_EQ((uint32_t(floor) << 16) + c, rec.m_uPairKey);
    PhysicsInteraction untouched = rec;
    untouched.m_nValue = -5;
    EXPECT_FALSE(h.PopInteraction(untouched));
    EXPECT_EQ(-5, untouched.m_nValue);

    // Outside a step nothing is appended.
    PhysicsContact contact{};
    man.AppendInteraction(c, contact, &PhysicsMan::MergeReplace, 1);
    EXPECT_TRUE(asserts.Saw("c_pTheInstance->m_bCanAppendInteractions"));
    // A head outside the pool answers nothing.
    world.A(c).m_nInteractionHead = int32_t(INTERACTIONS_MAX);
    EXPECT_FALSE(h.PopInteraction(rec));
    EXPECT_TRUE(asserts.Saw("nIndex >= 0 && nIndex < INTERACTIONS_MAX"));
}

TEST(PhysicsLimits, DescriptorsByName)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    AssertCatcher asserts;
    static const AvatarDescriptor a{"Barrel", 4.0f, 8.0f, 0.3f, 0.4f, 0.9f, 6.0f};
    static const AvatarDescriptor b{"Girder", 9.0f, 18.0f, 0.1f, 0.2f, 0.8f, 12.0f};
    man.SetDescriptorSlot(0, &a);
    man.SetDescriptorSlot(1, &b);
    AvatarHandle h;
    h.Create(kAS_Descriptor, -1);
    h.SetDescriptor("Girder");
    EXPECT_EQ(1, h.GetAvatar().m_nDescriptor);
    EXPECT_EQ(9.0f, h.GetAvatar().m_fMass);
    EXPECT_EQ(12.0f, h.GetAvatar().m_vHalfExtents.y);
    EXPECT_EQ(0.8f, h.GetWork().m_fDrag);
    h.UpdateMomentOfInertia();
    EXPECT_EQ(18.0f, h.GetAvatar().m_fMomentOfInertia);
    // An unknown name: reported, no descriptor, the values kept.
    h.SetDescriptor("Nothing");
    EXPECT_EQ(-1, h.GetAvatar().m_nDescriptor);
    EXPECT_EQ(9.0f, h.GetAvatar().m_fMass);
    EXPECT_EQ(1u, asserts.Count());
}

namespace
{
class FakeWater : public PhysicsWater
{
public:
    int m_nCalls = 0;
    float m_fStrength = -1.0f;
    void TouchWater(const XVector2f& vMin, const XVector2f& vMax, float fStrength, const XVector2f& vVel,
                    XVector2f& rFlow, float& rDepth, float& rSurface) override
    {
        ++m_nCalls;
        m_fStrength = fStrength;
        rFlow = {1.0f, 0.0f};
        rDepth = 3.0f;
        rSurface = 42.0f;
    }
};
} // namespace

TEST(PhysicsLimits, WaterCouplingOnlyWithAWaterManager)
{
    PhysicsWorld world;
    AvatarIndex_t u = world.Circle(0.0f, 0.0f, 1.0f, 2.0f);
    world.W(u).m_uMaskA = 0;
    PhysicsWork& w = world.W(u);
    w.m_fWaterThreshold = 0.5f;
    w.m_fWaterMassFactor = 10.0f;
    w.m_fWaterQueryFactor = 1.0f;
    w.m_fWaterCap = 0.1f;
    w.m_fWaterDrag = 0.25f;
    // No water manager: the coupling is skipped.
    world.Step();
    EXPECT_EQ(0.0f, world.A(u).m_vVel.x);
    EXPECT_FALSE(world.A(u).m_uFlags & kAF_InWater);

    FakeWater water;
    world.Man().SetWater(&water);
    world.Step();
    EXPECT_EQ(1, water.m_nCalls); // the landscape avatar has no threshold
    EXPECT_TRUE(world.A(u).m_uFlags & kAF_InWater);
    EXPECT_EQ(42.0f, w.m_fWaterResult);
    EXPECT_EQ(0.25f, world.A(u).m_fWorkingFriction);
    // g = min(3 / (10 * 2), 0.1) = 0.1; impulse = d * m * g = 0.2; v += 0.2/2.
    EXPECT_FLOAT_EQ(0.1f, world.A(u).m_vVel.x);
    EXPECT_EQ(2.0f, water.m_fStrength);
    world.Man().SetWater(nullptr);
}
