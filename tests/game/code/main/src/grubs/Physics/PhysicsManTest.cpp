// The physics step: integration against closed forms, rest, slot order,
// collisions and their resolution, snapshots and the computer player's
// save and restore.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "PhysicsTestSupport.h"
#include "grubs/framework/StaticToken.h"
#include "support/AssertCatcher.h"

namespace
{
// The context of one pair, for testing a shape test on its own.
bool RunPairTest(PhysicsMan& man, AvatarIndex_t a, AvatarIndex_t b, std::vector<PhysicsContact>* pOut = nullptr)
{
    PhysicsPairTest t = man.SetPair(a, b);
    bool bHit = (man.*t)();
    if (pOut)
        pOut->assign(man.m_aContacts, man.m_aContacts + man.m_nPenetrationCount);
    return bHit;
}
} // namespace

TEST(PhysicsStep, IntegrationFollowsTheClosedForms)
{
    PhysicsWorld world;
    AvatarIndex_t u = world.Circle(100.0f, 50.0f, 1.0f, 4.0f);
    world.W(u).m_uMaskA = 0; // nothing to collide with
    const float J = 2.0f, m = 4.0f;
    for (int n = 1; n <= 40; ++n)
    {
        world.A(u).AddImpulse({J, 0.0f});
        world.Step();
        ASSERT_EQ(float(n) * J / m, world.A(u).m_vVel.x) << n;
        ASSERT_EQ(100.0f + (J / m) * float(n * (n + 1) / 2), world.A(u).m_vPos.x) << n;
    }

    // Mass 0 or less ignores impulses; a moment of 0 or less ignores
    // angular impulses.
    for (float fMass : {0.0f, -1.0f})
    {
        AvatarIndex_t v = world.Circle(300.0f, 300.0f + fMass * 50.0f, 1.0f, fMass);
        world.W(v).m_uMaskA = 0;
        world.A(v).SetMomentOfInertia(fMass < 0.0f ? -1.0f : 0.0f);
        world.A(v).AddImpulse({5.0f, 5.0f});
        world.A(v).AddAngularImpulse(3.0f);
        world.Step();
        EXPECT_EQ(0.0f, world.A(v).m_vVel.x);
        EXPECT_EQ(0.0f, world.A(v).m_fSpin);
    }

    // Slot 0 (the landscape avatar) is prepared after every other slot.
    PhysicsMan& man = world.Man();
    ASSERT_GT(man.GetActiveCount(), 1);
    EXPECT_EQ(0, man.GetActiveIdent(man.GetActiveCount() - 1));
    EXPECT_EQ(u, man.GetActiveIdent(0));
}

TEST(PhysicsStep, RestAfterTenStepsBelowTheThreshold)
{
    PhysicsWorld world;
    AvatarIndex_t u = world.Circle(0.0f, 0.0f, 1.0f, 1.0f);
    world.W(u).m_uMaskA = 0;
    AvatarHandle h(u, world.Man().GetKey(u));
    h.SetRestThreshold(0.001f);
    world.A(u).m_vVel = {0.01f, 0.0f};
    for (int i = 1; i <= 9; ++i)
    {
        world.Step();
        EXPECT_EQ(uint32_t(i), world.W(u).m_uRestCounter);
        EXPECT_NE(0.0f, world.A(u).m_vVel.x);
    }
    const float fX = world.A(u).m_vPos.x;
    world.Step();
    EXPECT_EQ(0.0f, world.A(u).m_vVel.x);
    EXPECT_EQ(fX, world.A(u).m_vPos.x);
    // One step above the threshold resets the counter.
    world.A(u).m_vVel = {1.0f, 0.0f};
    world.Step();
    EXPECT_EQ(0u, world.W(u).m_uRestCounter);
    EXPECT_EQ(fX + 1.0f, world.A(u).m_vPos.x);
}

TEST(PhysicsStep, EqualCirclesHeadOnSwapVelocities)
{
    PhysicsWorld world;
    AvatarIndex_t a = world.Circle(0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    AvatarIndex_t b = world.Circle(2.5f, 0.0f, 1.0f, 1.0f, 1.0f);
    world.A(a).m_vVel = {1.0f, 0.0f};
    world.A(b).m_vVel = {-1.0f, 0.0f};
    world.Step();
    EXPECT_FLOAT_EQ(-1.0f, world.A(a).m_vVel.x);
    EXPECT_FLOAT_EQ(1.0f, world.A(b).m_vVel.x);
    EXPECT_FLOAT_EQ(0.0f, world.A(a).m_vVel.x + world.A(b).m_vVel.x);

    // Restitution is the smaller elasticity.
    PhysicsWorld world2;
    a = world2.Circle(0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    b = world2.Circle(2.5f, 0.0f, 1.0f, 1.0f, 0.5f);
    world2.A(a).m_vVel = {1.0f, 0.0f};
    world2.A(b).m_vVel = {-1.0f, 0.0f};
    world2.Step();
    EXPECT_FLOAT_EQ(-0.5f, world2.A(a).m_vVel.x);
    EXPECT_FLOAT_EQ(0.5f, world2.A(b).m_vVel.x);
}

TEST(PhysicsStep, MassZeroTakesTheWholeCorrection)
{
    PhysicsWorld world;
    AvatarIndex_t light = world.Circle(0.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    AvatarIndex_t heavy = world.Circle(2.5f, 0.0f, 1.0f, 5.0f, 1.0f);
    world.A(light).m_vVel = {1.0f, 0.0f};
    world.A(heavy).m_vVel = {-1.0f, 0.0f};
    world.Step();
    EXPECT_EQ(-1.0f, world.A(heavy).m_vVel.x);
    EXPECT_LT(world.A(light).m_vVel.x, -0.9f);
}

TEST(CollisionTests, CircleCircle)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    // Exactly touching (R^2 = |d|^2): no contact.
    AvatarIndex_t a = world.Circle(0.0f, 0.0f, 1.0f, 1.0f);
    AvatarIndex_t b = world.Circle(2.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_FALSE(RunPairTest(man, a, b));
    // Overlapping: the point on A's side, the normal from A to B.
    world.A(b).m_vNewPos = world.A(b).m_vPos = {1.5f, 0.0f};
    std::vector<PhysicsContact> c;
    ASSERT_TRUE(RunPairTest(man, a, b, &c));
    ASSERT_EQ(1u, c.size());
    EXPECT_FLOAT_EQ(0.75f, c[0].m_vPoint.x);
    EXPECT_FLOAT_EQ(1.0f, c[0].m_vNormal.x);
    // The same position: the normal (0, 1).
    world.A(b).m_vNewPos = world.A(b).m_vPos = {0.0f, 0.0f};
    ASSERT_TRUE(RunPairTest(man, a, b, &c));
    EXPECT_EQ(0.0f, c[0].m_vNormal.x);
    EXPECT_EQ(1.0f, c[0].m_vNormal.y);
}

TEST(CollisionTests, CircleBoxInEveryRegion)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    AvatarIndex_t box = world.Box(0.0f, 0.0f, 2.0f, 1.0f, 1.0f);
    struct Case
    {
        float x, y;      // circle centre (radius 1)
        float nx, ny;    // normal from circle to box
        float px, py;    // contact point
    };
    const float k = 0.70710677f;
    const Case cases[] = {
        {0.5f, 1.5f, 0.0f, -1.0f, 0.5f, 1.0f},   // above the top face
        {-0.5f, -1.5f, 0.0f, 1.0f, -0.5f, -1.0f}, // below
        {2.5f, 0.2f, -1.0f, 0.0f, 2.0f, 0.2f},   // right face
        {2.5f, 1.5f, -k, -k, 2.0f, 1.0f},        // beyond a corner
        {1.5f, 0.8f, 0.0f, -1.0f, 1.5f, 1.8f},   // centre inside, nearer the top
    };
    for (const Case& t : cases)
    {
        AvatarIndex_t c = world.Circle(t.x, t.y, 1.0f, 1.0f);
        std::vector<PhysicsContact> out;
        ASSERT_TRUE(RunPairTest(man, c, box, &out)) << t.x << "," << t.y;
        EXPECT_NEAR(t.nx, out[0].m_vNormal.x, 1e-6f) << t.x << "," << t.y;
        EXPECT_NEAR(t.ny, out[0].m_vNormal.y, 1e-6f) << t.x << "," << t.y;
        EXPECT_NEAR(t.px, out[0].m_vPoint.x, 1e-6f) << t.x << "," << t.y;
        EXPECT_NEAR(t.py, out[0].m_vPoint.y, 1e-6f) << t.x << "," << t.y;
        // Seen from the box (the swapped entry), the normal still points
        // from A (now the box) to B (the circle).
        ASSERT_TRUE(RunPairTest(man, box, c, &out));
        EXPECT_NEAR(-t.nx, out[0].m_vNormal.x, 1e-6f);
        EXPECT_NEAR(-t.ny, out[0].m_vNormal.y, 1e-6f);
        world.A(c).m_vPos = world.A(c).m_vNewPos = {1000.0f, 1000.0f};
    }
    // Beyond a corner but out of reach: no contact.
    AvatarIndex_t far = world.Circle(2.9f, 1.9f, 1.0f, 1.0f);
    EXPECT_FALSE(RunPairTest(man, far, box));
}

TEST(CollisionTests, BoxBoxTakesTheAxisOfLeastOverlapFraction)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    AvatarIndex_t a = world.Box(0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    AvatarIndex_t b = world.Box(2.5f, 1.8f, 1.0f, 1.0f, 1.0f);
    // A moves right by 1 and up by 0.5: in x it overlaps for half the move,
    // in y it overlapped before the move began, so it came in through B's
    // side.
    world.A(a).m_vNewPos = {1.0f, 0.5f};
    std::vector<PhysicsContact> c;
    ASSERT_TRUE(RunPairTest(man, a, b, &c));
    EXPECT_EQ(1.0f, c[0].m_vNormal.x);
    EXPECT_EQ(0.0f, c[0].m_vNormal.y);
    EXPECT_EQ(1.5f, c[0].m_vPoint.x);
    // Mostly upwards: it came in through B's bottom face.
    world.A(a).m_vNewPos = {0.2f, 1.0f};
    world.A(b).m_vNewPos = world.A(b).m_vPos = {1.5f, 2.5f};
    ASSERT_TRUE(RunPairTest(man, a, b, &c));
    EXPECT_EQ(0.0f, c[0].m_vNormal.x);
    EXPECT_EQ(1.0f, c[0].m_vNormal.y);
    EXPECT_FLOAT_EQ(1.5f, c[0].m_vPoint.y);
    EXPECT_FLOAT_EQ(0.8f, c[0].m_vPoint.x);
    // Touching counts; apart does not.
    world.A(a).m_vNewPos = {0.5f, 0.0f};
    world.A(b).m_vNewPos = world.A(b).m_vPos = {2.5f, 0.0f};
    EXPECT_TRUE(RunPairTest(man, a, b));
    world.A(b).m_vNewPos = {2.6f, 0.0f};
    EXPECT_FALSE(RunPairTest(man, a, b));
}

TEST(CollisionTests, Rays)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    AvatarIndex_t ray = man.GetRayAvatar().GetIdent();
    AvatarIndex_t circle = world.Circle(10.0f, 0.0f, 2.0f, 1.0f);
    AvatarIndex_t box = world.Box(0.0f, 20.0f, 2.0f, 2.0f, 1.0f);
    struct Case
    {
        AvatarIndex_t target;
        float sx, sy, ex, ey;
        bool bHit;
        float t;
    };
    const Case cases[] = {
        {circle, 0.0f, 0.0f, 20.0f, 0.0f, true, 0.4f},
        {circle, 0.0f, 0.0f, 8.0f, 0.0f, true, 1.0f},  // ends on the surface
        {circle, 0.0f, 5.0f, 20.0f, 5.0f, false, 0.0f},
        {circle, 10.0f, 1.0f, 10.0f, 1.0f, true, 0.0f}, // a point inside
        {circle, 0.0f, 0.0f, 0.0f, 0.0f, false, 0.0f},  // a point outside
        {box, 0.0f, 20.0f, 9.0f, 20.0f, true, 0.0f},    // starts inside
        {box, -10.0f, 20.0f, 10.0f, 20.0f, true, 0.4f},
        {box, 0.0f, 10.0f, 0.0f, 30.0f, true, 0.4f},
        {box, 5.0f, 10.0f, 5.0f, 30.0f, false, 0.0f},
    };
    for (const Case& t : cases)
    {
        man.m_vRayFrom = {t.sx, t.sy};
        man.m_vRayTo = {t.ex, t.ey};
        man.m_fRayHitFraction = -1.0f;
        EXPECT_EQ(t.bHit, RunPairTest(man, ray, t.target)) << t.sx << "," << t.sy << " " << t.ex;
        if (t.bHit)
        {
            EXPECT_FLOAT_EQ(t.t, man.m_fRayHitFraction);
        }
    }
}

TEST(PhysicsStep, SweptSubStepsCatchAFastSmallCircle)
{
    PhysicsWorld world;
    AvatarIndex_t c = world.Circle(0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    world.Box(15.0f, 0.0f, 0.5f, 10.0f, -1.0f, 1.0f);
    world.A(c).m_vVel = {30.0f, 0.0f};
    world.Step();
    EXPECT_LT(world.A(c).m_vPos.x, 15.0f);
    EXPECT_LT(world.A(c).m_vVel.x, 0.0f);

    // A shape of no size and a non-finite distance end in bounded work.
    PhysicsWorld world2;
    AvatarIndex_t z = world2.Circle(0.0f, 0.0f, 0.0f, 1.0f, 0.5f);
    world2.Circle(0.0f, 0.0f, 0.0f, 1.0f, 0.5f);
    world2.A(z).m_vVel = {1.0e30f, 0.0f};
    world2.Step();
    SUCCEED();
}

namespace
{
std::vector<std::pair<int32_t, float>> g_Seen;
bool RecordApproach(PhysicsContact* pContact)
{
    g_Seen.push_back({pContact->m_nMode, pContact->m_fApproachSpeed});
    return false;
}
} // namespace

TEST(PhysicsStep, FivePassesRemoveRisingShares)
{
    PhysicsWorld world;
    AvatarIndex_t floor = world.Box(0.0f, -1.0f, 10.0f, 1.0f, -1.0f);
    AvatarHandle hFloor(floor, world.Man().GetKey(floor));
    Postmaster::ClassifyAvatar("<Object>", hFloor);
    AvatarIndex_t c = world.Circle(0.0f, 1.0f, 1.0f, 1.0f);
    AvatarHandle h(c, world.Man().GetKey(c));
    h.SetSensor("TestSensor");
    h.SetCategoryBitA("Obstacle");
    Postmaster_SetHandler(Postmaster_GetSensorId("TestSensor"), StaticToken::Intern("Obstacle"), &RecordApproach);
    world.A(c).m_vVel = {0.0f, -1.0f};
    g_Seen.clear();
    world.Step();
    std::vector<float> speeds;
    for (auto& s : g_Seen)
        if (s.first == 4)
            speeds.push_back(s.second);
    // Two levels; the circle meets the floor four times a pass until the
    // fourth pass stops it (at rest it only touches, which is no contact).
    ASSERT_EQ(13u, speeds.size());
    const float ratios[] = {0.8f, 0.5f, 0.2f};
    for (int nPass = 0; nPass < 3; ++nPass)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(ratios[nPass], speeds[nPass * 4 + i + 1] / speeds[nPass * 4 + i], 1e-5f) << nPass << " " << i;
    EXPECT_NEAR(0.8f, speeds[4] / speeds[3], 1e-5f);
    // The fourth pass removes all of it.
    EXPECT_GT(speeds[12], 0.0f);
    EXPECT_NEAR(0.0f, world.A(c).m_vVel.y, 1e-7f);
}

TEST(PhysicsStep, AStackOfBoxesHoldsStill)
{
    PhysicsWorld world;
    world.Box(0.0f, -5.0f, 50.0f, 5.0f, -1.0f, 0.0f, 1.0f);
    AvatarIndex_t boxes[3];
    for (int i = 0; i < 3; ++i)
        boxes[i] = world.Box(0.0f, 5.0f + 10.0f * float(i), 5.0f, 5.0f, 1.0f, 0.0f, 1.0f);
    for (int n = 0; n < 1000; ++n)
    {
        for (AvatarIndex_t b : boxes)
            world.A(b).AddImpulse({0.0f, -0.2f});
        world.Step();
        if (n == 10)
        {
            // Ranked from the ground up.
            EXPECT_GT(world.A(boxes[0]).m_nContactLevel, world.A(boxes[1]).m_nContactLevel);
            EXPECT_GT(world.A(boxes[1]).m_nContactLevel, world.A(boxes[2]).m_nContactLevel);
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(5.0f + 10.0f * float(i), world.A(boxes[i]).m_vPos.y, 0.5f) << i;
        EXPECT_NEAR(0.0f, world.A(boxes[i]).m_vPos.x, 1e-3f) << i;
    }
}

TEST(PhysicsSnapshot, SaveStepLoadStepGivesTheSameBytes)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    for (int i = 0; i < 20; ++i)
    {
        AvatarIndex_t u = world.Circle(float(i % 5) * 3.0f, float(i / 5) * 3.0f + 10.0f, 1.2f, 1.0f, 0.3f, 0.5f);
        world.A(u).m_vVel = {0.1f * float(i % 3), -0.2f};
    }
    world.Box(5.0f, -5.0f, 40.0f, 5.0f, -1.0f, 0.2f, 1.0f);
    EXPECT_EQ(201209u, man.GetDataSize());
    std::vector<uint8_t> saved(man.GetDataSize()), first(man.GetDataSize()), second(man.GetDataSize());
    EXPECT_EQ(201209u, man.SaveData(saved.data()));
    world.Step(100);
    man.SaveData(first.data());
    man.LoadData(saved.data());
    man.PostLoad();
    world.Step(100);
    man.SaveData(second.data());
    EXPECT_EQ(first, second);

    // Snapshots are refused while a shot is simulated.
    AssertCatcher asserts;
    man.BeginSimulation();
    std::vector<uint8_t> during(man.GetDataSize(), 0xAB);
    man.SaveData(during.data());
    EXPECT_TRUE(asserts.Saw("!m_bSimulationRunning"));
    EXPECT_EQ(0xAB, during[0]);
    man.LoadData(saved.data());
    man.EndSimulation();
    man.SaveData(during.data());
    EXPECT_EQ(second, during);
}

// The interaction pool is not in the image. A load of the image just taken
// (nothing stepped since) keeps the pending interactions, so a restore at
// the step it was taken in changes nothing; a load after another step, or
// of another image, empties every list rather than point into the pool.
TEST(PhysicsSnapshot, ALoadKeepsPendingInteractionsOnlyWhileThePoolIsTheImages)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    const AvatarIndex_t ball = world.Circle(0.0f, 1.1f, 1.0f, 1.0f, 0.0f, 0.5f);
    world.Box(0.0f, -5.0f, 40.0f, 5.0f, -1.0f, 0.2f, 1.0f);
    world.Step(3);
    // A handler's interaction for the ball, queued as the step would.
    man.SetCanAppendInteractions(true);
    man.AppendInteraction(ball, PhysicsContact{}, &PhysicsMan::MergeReplace, 7);
    man.SetCanAppendInteractions(false);
    const int32_t nHead = world.A(ball).m_nInteractionHead;
    ASSERT_GE(nHead, 0);
    std::vector<uint8_t> image(man.GetDataSize()), other(man.GetDataSize());
    man.SaveData(image.data());
    man.LoadData(image.data());
    man.PostLoad();
    PhysicsInteraction popped{};
    EXPECT_TRUE(man.PopInteraction(ball, popped));
    EXPECT_EQ(popped.m_nValue, 7);
    man.LoadData(image.data()); // still the pool's step: popped again
    EXPECT_EQ(world.A(ball).m_nInteractionHead, nHead);

    world.Step(1);
    man.SaveData(other.data());
    man.LoadData(image.data()); // the pool holds a later step's records
    EXPECT_EQ(world.A(ball).m_nInteractionHead, -1);
    world.Step(1);
    man.SaveData(image.data());
    man.LoadData(other.data()); // not the image last taken
    EXPECT_EQ(world.A(ball).m_nInteractionHead, -1);
}

TEST(PhysicsSnapshot, SimulationRestoresWhatItStepped)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    AvatarIndex_t a = world.Circle(0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    AvatarIndex_t b = world.Circle(2.5f, 0.0f, 1.0f, 1.0f, 0.5f);
    AvatarIndex_t c = world.Circle(50.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    world.A(a).m_vVel = {1.0f, 0.0f};
    world.A(c).m_vVel = {1.0f, 0.0f};
    world.Step();
    // A live interaction pending for c when the simulation starts.
    man.SetCanAppendInteractions(true);
    man.AppendInteraction(c, PhysicsContact{}, &PhysicsMan::MergeReplace, 9);
    man.SetCanAppendInteractions(false);
    ASSERT_GE(world.A(c).m_nInteractionHead, 0);
    std::vector<uint8_t> before(sizeof(PhysicsMan::Data));
    std::memcpy(before.data(), &man.GetData(), before.size());
    const uint64_t uHashBefore = man.HashState();

    man.BeginSimulation();
    man.BeginSimulatingAvatar(AvatarHandle(a, man.GetKey(a)));
    man.BeginSimulatingAvatar(AvatarHandle(b, man.GetKey(b)));
    // The trial's own bodies: one it destroys again, one it leaves.
    const AvatarIndex_t made = man.CreateAvatar(kAS_Circle, -1);
    man.DestroyAvatar(made);
    ASSERT_NE(man.CreateAvatar(kAS_Circle, -1), kPAI_Invalid);
    for (int i = 0; i < 10; ++i)
    {
        man.PrepareStep();
        man.Step();
    }
    EXPECT_NE(0, std::memcmp(&world.A(a), before.data() + sizeof(PhysicsWork) * AVATARS_MAX +
                                             sizeof(PhysicsAvatar) * a, sizeof(PhysicsAvatar)));
    // c was not simulated: untouched by the trial steps.
    EXPECT_EQ(50.0f + 1.0f, world.A(c).m_vPos.x);
    man.EndSimulation();
    // Every byte as before: the records (the trial's bodies' slots free,
    // their keys unmoved), the interaction lists and the active count, so
    // the state hash is unchanged; and the live step's
    // pending interaction is still there to be taken.
    EXPECT_EQ(0, std::memcmp(before.data(), &man.GetData(), before.size()));
    EXPECT_EQ(uHashBefore, man.HashState());
    PhysicsInteraction popped{};
    EXPECT_TRUE(man.PopInteraction(c, popped));
    EXPECT_EQ(popped.m_nValue, 9);
}

// Brought to rest: below its rest threshold for the 10 steps after which a
// step no longer moves it; a body still moving, or one set moving again,
// is not.
TEST(PhysicsSnapshot, ABodyIsSettledOnceItHasRestedTenSteps)
{
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    const AvatarIndex_t still = world.Circle(0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    const AvatarIndex_t moving = world.Circle(20.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    const AvatarHandle hStill(still, man.GetKey(still)), hMoving(moving, man.GetKey(moving));
    hStill.SetRestThreshold(0.01f);
    hMoving.SetRestThreshold(0.01f);
    world.A(moving).m_vVel = {1.0f, 0.0f};
    world.Step(9);
    EXPECT_FALSE(hStill.TestSettleState());
    world.Step(1);
    EXPECT_TRUE(hStill.TestSettleState());
    EXPECT_FALSE(hMoving.TestSettleState());
    world.A(still).m_vVel = {0.0f, 2.0f};
    world.Step(1);
    EXPECT_FALSE(hStill.TestSettleState());
    AssertCatcher asserts;
    EXPECT_FALSE(AvatarHandle().TestSettleState());
    EXPECT_TRUE(asserts.Saw("m_uIdent != kPAI_Invalid"));
}

TEST(PhysicsSnapshot, SimulationPutsBackTheLinksItMadeAndRemoved)
{
    // A trial shot links a simulated body to one the simulation does not
    // step (a rope's grapple to the ground) and drops an older link.
    PhysicsWorld world;
    PhysicsMan& man = world.Man();
    AvatarIndex_t a = world.Circle(0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    AvatarIndex_t b = world.Circle(3.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    AvatarIndex_t c = world.Circle(6.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    ASSERT_NE(man.CreateLink(a, b, 3.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), nullptr);
    std::vector<uint8_t> before(sizeof(PhysicsMan::Data));
    std::memcpy(before.data(), &man.GetData(), before.size());

    man.BeginSimulation();
    man.BeginSimulatingAvatar(AvatarHandle(a, man.GetKey(a)));
    man.DestroyLink(a, b);
    ASSERT_NE(man.CreateLink(a, c, 6.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), nullptr);
    man.PrepareStep();
    man.Step();
    man.EndSimulation();

    EXPECT_EQ(man.GetData().m_nLinkCount, 1);
    EXPECT_EQ(man.GetData().m_aLinks[0].m_uA, a);
    EXPECT_EQ(man.GetData().m_aLinks[0].m_uB, b);
    // b and c were never simulated, yet their link slots are as before.
    EXPECT_EQ(0, std::memcmp(before.data(), &man.GetData(), offsetof(PhysicsMan::Data, m_nActiveCount)));
    // Outside a simulation, ending one changes no link.
    man.DestroyLink(a, b);
    man.EndSimulation();
    EXPECT_EQ(man.GetData().m_nLinkCount, 0);
}
