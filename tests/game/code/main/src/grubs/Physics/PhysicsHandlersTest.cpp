// The collision handlers, driven by hand-made contacts: their shaping of
// the response, the interactions they queue and their results; the
// explorers' handlers and the crate collection check.
#include <gtest/gtest.h>

#include <vector>

#include "PhysicsTestSupport.h"
#include "grubs/Physics/PhysicalEntity.h"
#include "grubs/Camera/CameraProject.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsScreen.h"
#include "grubs/Physics/Postmaster.h"
#include "support/AssertCatcher.h"

namespace
{
// A running physics world with two circles, A and B, made to touch (radius 1, centres 2 apart), on
// which a test calls handlers directly. The usual order is to build the world, write the contact
// records or sensors for A and B, make a contact, call the handler, then pop the queues. The world
// is stepped only where a test needs time to pass.
struct HandlerWorld
{
    PhysicsWorld world;
    AvatarIndex_t a, b;
    HandlerWorld()
    {
        // The side tables (contact records, overlaps) live outside the world, so they are cleared
        // before the test writes its own entries. A test must therefore fill them after this
        // constructor has run, or its entries are lost.
        PhysicsHandlers_ResetSideTables();
        a = world.Circle(0.0f, 0.0f, 1.0f, 1.0f);
        b = world.Circle(0.0f, -2.0f, 1.0f, 1.0f);
        world.A(a).m_fFriction = 0.5f;
        world.A(b).m_fFriction = 0.5f;
        // Handlers are called here outside a step, so appending is switched on by hand to let them
        // queue interactions.
        Man().SetCanAppendInteractions(true);
    }
    // The destructor body runs before the member world is destroyed, so the manager can still be
    // reached here.
    ~HandlerWorld()
    {
        Man().SetCanAppendInteractions(false);
        PhysicsHandlers_ResetSideTables();
    }
    PhysicsMan& Man() { return world.Man(); }
    // Gives both bodies the same elasticity, friction and inverse mass, so any difference a test
    // finds afterwards was put there by the handler. The normal is taken as given and not scaled
    // to unit length. A mode of 0 stands for the prediction pass; the default 1 is an ordinary
    // contact.
    PhysicsContact Contact(XVector2f n, float fApproach, int32_t nMode = 1)
    {
        PhysicsContact c{};
        c.m_A = AvatarHandle(a, Man().GetKey(a));
        c.m_B = AvatarHandle(b, Man().GetKey(b));
        c.m_vNormal = n;
        // A pair that came into the step approaching as fast.
        c.m_fApproachSpeed = c.m_fCarriedSpeed = fApproach;
        c.m_fElasticityA = c.m_fElasticityB = 0.5f;
        c.m_fInvMassA = c.m_fInvMassB = 1.0f;
        c.m_fInvMomentA = c.m_fInvMomentB = 1.0f;
        c.m_fFrictionA = c.m_fFrictionB = 0.5f;
        c.m_nMode = nMode;
        return c;
    }
    // Pops until the queue is empty, so it also serves to discard old entries: a second call
    // returns only what was queued since the first.
    std::vector<PhysicsInteraction> Pop(AvatarIndex_t u)
    {
        std::vector<PhysicsInteraction> v;
        PhysicsInteraction i;
        while (Man().PopInteraction(u, i))
            v.push_back(i);
        return v;
    }
    // A's sensor and B's category under it.
    void Sense(const char* pszSensor, const char* pszCategory)
    {
        const uint32_t s = Postmaster_GetSensorId(pszSensor);
        Man().GetWork(a).m_nSensor = int32_t(s);
        // B's category is stored per sensor, at the index of A's sensor. The same body can hold
        // another category under a different sensor, so both halves must use the same sensor id.
        Man().GetWork(b).m_auCategories[s] = uint32_t(Postmaster_FindCategory(pszSensor, pszCategory));
    }
};
} // namespace

// Each part starts from an emptied queue for A, as merging depends on what the pair already has
// queued. HandleGrubGrub keeps the larger approach speed (2 then 1 leaves 2; 1 then 3 leaves 3),
// while RecordAndCollide keeps the last one (3 then 1 leaves 1).
TEST(PhysicsHandlers, GrubsLandOnGrubsSoftlyAndKeepTheFasterContact)
{
    HandlerWorld w;
    g_aGrubContactRecords[w.a].uKind = kGCK_Standing;
    g_aGrubContactRecords[w.b].uKind = kGCK_Standing;
    PhysicsContact c = w.Contact({0.6f, -0.8f}, 2.0f);
    // A handler's result says whether the pair passes through: false lets the collision response
    // go on, true drops it.
    EXPECT_FALSE(HandleGrubGrub(&c));
    EXPECT_EQ(0.0f, c.m_fElasticityA);
    EXPECT_EQ(0.0f, c.m_fElasticityB);
    // Slower later contacts of the pair leave the queued one; faster ones
    // replace it.
    PhysicsContact slow = w.Contact({0.6f, -0.8f}, 1.0f);
    HandleGrubGrub(&slow);
    std::vector<PhysicsInteraction> q = w.Pop(w.a);
    ASSERT_EQ(1u, q.size());
    EXPECT_EQ(2.0f, q[0].m_fApproachSpeed);
    EXPECT_EQ(0, q[0].m_nValue);
    EXPECT_EQ(1u, w.Pop(w.b).size());

    PhysicsContact first = w.Contact({0.0f, -1.0f}, 1.0f), fast = w.Contact({0.0f, -1.0f}, 3.0f);
    HandleGrubGrub(&first);
    HandleGrubGrub(&fast);
    q = w.Pop(w.a);
    ASSERT_EQ(1u, q.size());
    EXPECT_EQ(3.0f, q[0].m_fApproachSpeed);
    // MergeReplace always takes the newer contact.
    PhysicsContact r1 = w.Contact({0.0f, 1.0f}, 3.0f), r2 = w.Contact({0.0f, 1.0f}, 1.0f);
    RecordAndCollide(&r1);
    RecordAndCollide(&r2);
    q = w.Pop(w.a);
    ASSERT_EQ(1u, q.size());
    EXPECT_EQ(1.0f, q[0].m_fApproachSpeed);
}

// The sliding cases come as a mirrored pair, which shows that the outcome follows the kinds of the
// grubs and not which of them is A.
TEST(PhysicsHandlers, GrubPairsFollowTheirKinds)
{
    struct Case
    {
        const char* pszName;
        uint32_t uKindA, uFlagsA, uKindB, uFlagsB;
        bool bOverlapping;
        bool bResult;
        // Expected inverse masses after the call; 1 is the value Contact() gave. At 100 the
        // standing grub reacts as a very light body and takes nearly all of the push, and at 0 it
        // cannot be moved by the jumper above it.
        float fInvMassA, fInvMassB;
        int32_t nCodeA, nCodeB; // -1: nothing queued
    } cases[] = {
        {"overlapping grubs pass", kGCK_Standing, 0x20, kGCK_Standing, 0, true, true, 1.0f, 1.0f, 0, 0},
        {"overlapping, one blasted", kGCK_Blasted, 0x20, kGCK_Standing, 0, true, true, 1.0f, 1.0f, 0, 0},
        {"sliding into standing", kGCK_Sliding, 0, kGCK_Standing, 1, false, false, 1.0f, 100.0f, -1, 2},
        {"standing hit by sliding", kGCK_Standing, 1, kGCK_Sliding, 0, false, false, 100.0f, 1.0f, 2, -1},
        {"hit by a blasted grub", kGCK_Standing, 0, kGCK_Blasted, 0, false, false, 1.0f, 1.0f, 4, -1},
        {"standing under a jumper", kGCK_Standing, 0, kGCK_Jumping, 0, false, false, 0.0f, 1.0f, 0, 0},
    };
    for (const Case& k : cases)
    {
        // A new world for each case clears the contact records and overlaps, so an overlap added
        // for an early case cannot let a later pair pass.
        HandlerWorld w;
        // The record takes the flags first and the kind second, the reverse of the order in the
        // case table.
        g_aGrubContactRecords[w.a] = {k.uFlagsA, k.uKindA, 0.0f, 0.7f, 0, {1, 1}, 0};
        g_aGrubContactRecords[w.b] = {k.uFlagsB, k.uKindB, 0.0f, 0.7f, 0, {1, 1}, 0};
        if (k.bOverlapping)
            GrubOverlapExplorer_AddOverlap(w.a, w.b);
        PhysicsContact c = w.Contact({0.0f, -0.5f}, 1.0f);
        EXPECT_EQ(k.bResult, HandleGrubGrub(&c)) << k.pszName;
        EXPECT_EQ(k.fInvMassA, c.m_fInvMassA) << k.pszName;
        EXPECT_EQ(k.fInvMassB, c.m_fInvMassB) << k.pszName;
        const std::vector<PhysicsInteraction> qa = w.Pop(w.a), qb = w.Pop(w.b);
        // A code of -1 means an empty queue; any other code, 0 included, means exactly one
        // interaction with that value. The size check does not stop the test, so the reads of the
        // first entry below are guarded.
        EXPECT_EQ(k.nCodeA < 0 ? 0u : 1u, qa.size()) << k.pszName;
        EXPECT_EQ(k.nCodeB < 0 ? 0u : 1u, qb.size()) << k.pszName;
        if (!qa.empty())
        {
            EXPECT_EQ(k.nCodeA, qa[0].m_nValue) << k.pszName;
        }
        if (!qb.empty())
        {
            EXPECT_EQ(k.nCodeB, qb[0].m_nValue) << k.pszName;
        }
    }
}

// Friction and elasticity start at 0.5, so a 0.5 in the table means the handler left that value
// alone. The first row shows that grip is set even when the contact is then passed: friction
// becomes 20 although the result is true and nothing is queued.
TEST(PhysicsHandlers, GrubBlockersPassStandingGrubsInThePredictionAndShapeTheRest)
{
    struct Case
    {
        uint32_t uKind;
        int32_t nMode;
        float fNormalY;
        bool bResult;
        float fFrictionA, fElasticity;
        size_t nQueued;
    } cases[] = {
        {kGCK_Standing, 0, -1.0f, true, 20.0f, 0.5f, 0},  // prediction: passed
        {kGCK_Standing, 1, -1.0f, false, 20.0f, 0.0f, 1}, // on its feet: grip
        {kGCK_Walking, 1, -0.5f, false, 0.5f, 0.0f, 1},   // too steep to stand
        {kGCK_Blasted, 1, -1.0f, false, 0.0f, 0.0f, 1},   // slides freely
        {kGCK_Jumping, 0, -1.0f, true, 0.5f, 0.5f, 0},
        {kGCK_Jumping, 0, 1.0f, false, 0.5f, 0.5f, 1}, // a jumper's head keeps its bounce
    };
    for (const Case& k : cases)
    {
        HandlerWorld w;
        g_aGrubContactRecords[w.a] = {0, k.uKind, 0.0f, 0.7f, 0, {1, 1}, 0};
        PhysicsContact c = w.Contact({0.0f, k.fNormalY}, 1.0f, k.nMode);
        EXPECT_EQ(k.bResult, HandleGrubBlocker(&c)) << k.uKind << " " << k.nMode;
        EXPECT_EQ(k.fFrictionA, c.m_fFrictionA) << k.uKind;
        EXPECT_EQ(k.fElasticity, c.m_fElasticityA) << k.uKind;
        const std::vector<PhysicsInteraction> q = w.Pop(w.a);
        // This check ends the whole test on failure, so the cases after a failing one are not run.
        ASSERT_EQ(k.nQueued, q.size()) << k.uKind;
        if (!q.empty())
        {
            EXPECT_EQ(8, q[0].m_nValue);
        }
    }
}

// The normals that come in are nearly vertical, yet the handlers replace them with a purely
// horizontal one: (-1, 0) for the L border and (1, 0) for the R border.
TEST(PhysicsHandlers, CavernBordersSetTheirNormals)
{
    HandlerWorld w;
    PhysicsContact l = w.Contact({0.3f, 0.95f}, 1.0f), r = w.Contact({-0.3f, -0.95f}, 1.0f);
    EXPECT_FALSE(HandleGrubCavernBorderL(&l));
    EXPECT_FALSE(HandleGrubCavernBorderR(&r));
    EXPECT_EQ(-1.0f, l.m_vNormal.x);
    EXPECT_EQ(0.0f, l.m_vNormal.y);
    EXPECT_EQ(1.0f, r.m_vNormal.x);
    EXPECT_EQ(0.0f, r.m_vNormal.y);
    // Recorded on the grub, in the order they came.
    const std::vector<PhysicsInteraction> q = w.Pop(w.a);
    ASSERT_EQ(1u, q.size()); // one pair: the second replaced the first
    // The second contact came in with a normal x of -0.3, so a queued 1 shows that the recorded
    // interaction carries the replaced normal, not the original one.
    EXPECT_EQ(1.0f, q[0].m_vNormal.x);
}

// With a bounce speed set, elasticity is scaled by approach speed over bounce speed, at most 1. At
// 5 against 10 the 0.5 is halved to 0.25; at 20 against 10 it stays 0.5. A bounce speed of 0
// leaves elasticity unscaled, and kPCF_NoBounce gives 0 whatever the speed.
TEST(PhysicsHandlers, PayloadsReportAxialStrikesAndScaleTheirBounce)
{
    struct Case
    {
        const char* pszName;
        uint32_t uFlags;
        float fBounce;
        XVector2f vNormal;
        float fApproach;
        int32_t nCode;
        float fElasticity;
    } cases[] = {
        {"mine struck along its axis", kPCF_Directional, 0.0f, {0.0f, -1.0f}, 1.0f, 16, 0.5f},
        {"mine struck sideways", kPCF_Directional, 0.0f, {1.0f, 0.0f}, 1.0f, 0, 0.5f},
        {"bounce at half speed", 0, 10.0f, {0.0f, -1.0f}, 5.0f, 0, 0.25f},
        {"bounce at full speed", 0, 10.0f, {0.0f, -1.0f}, 20.0f, 0, 0.5f},
        {"no bounce", kPCF_NoBounce, 10.0f, {0.0f, -1.0f}, 20.0f, 0, 0.0f},
    };
    for (const Case& k : cases)
    {
        HandlerWorld w;
        w.Sense("PayloadSensor", "Landscape");
        g_aPayloadContactRecords[w.a] = {k.uFlags, 0.0f, k.fBounce};
        PhysicsContact c = w.Contact(k.vNormal, k.fApproach);
        EXPECT_FALSE(HandlePayloadContact(&c)) << k.pszName;
        EXPECT_FLOAT_EQ(k.fElasticity, c.m_fElasticityA) << k.pszName;
        const std::vector<PhysicsInteraction> q = w.Pop(w.a);
        ASSERT_EQ(1u, q.size()) << k.pszName;
        EXPECT_EQ(k.nCode, q[0].m_nValue) << k.pszName;
    }
    // Passing through grubs: code 256, no response.
    HandlerWorld w;
    // The category under the payload's sensor matters here: the pass flag is tried against a body
    // that the sensor sees as a grub, where the cases above used landscape.
    w.Sense("PayloadSensor", "Grub");
    g_aPayloadContactRecords[w.a] = {kPCF_GrubsPass, 0.0f, 0.0f};
    PhysicsContact c = w.Contact({0.0f, -1.0f}, 1.0f);
    EXPECT_TRUE(HandlePayloadContact(&c));
    const std::vector<PhysicsInteraction> q = w.Pop(w.a);
    // A contact that is passed through is still queued, so the payload learns of the grub it went
    // through.
    ASSERT_EQ(1u, q.size());
    EXPECT_EQ(256, q[0].m_nValue);
    // A one-shot payload leaves the step's further contacts.
    g_aPayloadContactRecords[w.a] = {kPCF_OneShot, 0.0f, 0.0f};
    w.Sense("PayloadSensor", "Landscape");
    PhysicsContact d = w.Contact({0.0f, -1.0f}, 1.0f);
    HandlePayloadContact(&d);
    // The mark is set on the avatar's shape and not on the contact, which is how it reaches the
    // other contacts of the same step.
    EXPECT_TRUE(w.world.A(w.a).m_eShape & kAS_ExcludedBit);
}

// The crate bot receives every contact handled here, while the sound bot receives only the one
// that is fast enough: an approach of 1 reaches both, 0.2 only the crate bot.
TEST(PhysicsHandlers, BotsReceiveWhatIsRecordedForThemOnlyWhenTheyExist)
{
    HandlerWorld w;
    PhysicsContact c = w.Contact({0.0f, -1.0f}, 1.0f);
    // No bots yet: nothing anywhere, no report.
    AssertCatcher asserts;
    EXPECT_FALSE(HandleCrateObstacle(&c));
    EXPECT_EQ(0u, asserts.Count());
    const AvatarIndex_t crateBot = w.world.Circle(500.0f, 500.0f, 1.0f, 1.0f);
    const AvatarIndex_t soundBot = w.world.Circle(520.0f, 500.0f, 1.0f, 1.0f);
    PhysicsHandlers_SetBotAvatar(kBot_CrateInteraction, AvatarHandle(crateBot, 1));
    PhysicsHandlers_SetBotAvatar(kBot_CollisionSound, AvatarHandle(soundBot, 1));
    HandleCrateObstacle(&c);
    EXPECT_EQ(1u, w.Pop(crateBot).size());
    EXPECT_EQ(1u, w.Pop(soundBot).size()); // approach above 0.3
    PhysicsContact soft = w.Contact({0.0f, -1.0f}, 0.2f);
    HandleCrateObstacle(&soft);
    EXPECT_EQ(1u, w.Pop(crateBot).size());
    EXPECT_EQ(0u, w.Pop(soundBot).size());
    // Empty handles take the bots away before the world that holds their avatars is destroyed.
    PhysicsHandlers_SetBotAvatar(kBot_CrateInteraction, AvatarHandle());
    PhysicsHandlers_SetBotAvatar(kBot_CollisionSound, AvatarHandle());
}

// A contact is sounded when it is a strike: the pair approaches faster than
// 0.3 and came into the step that fast (a body pressed into the ground by
// one step of gravity is not), and it is not the same pair's strike of the
// step before going on (a body takes a few steps to stop). Other pairs and
// a later strike of the same pair sound again.
TEST(PhysicsHandlers, OnlyAStrikeThatBeginsIsSounded)
{
    // In the third step the A-B strike goes on and adds nothing, while the pair with the third
    // body is new, so one sound is expected. The fifth step has an approach of 0.33, above the
    // limit, but a carried speed of 0; it is silent and ends the strike, which is why the sixth
    // step sounds again.
    HandlerWorld w;
    const AvatarIndex_t soundBot = w.world.Circle(520.0f, 500.0f, 1.0f, 1.0f);
    const AvatarIndex_t third = w.world.Circle(540.0f, 500.0f, 1.0f, 1.0f);
    PhysicsHandlers_SetBotAvatar(kBot_CollisionSound, AvatarHandle(soundBot, 1));
    const struct
    {
        float fApproach, fCarried;
        bool bThirdToo;
        size_t Sounds;
    } Steps[] = {
        {0.33f, 0.0f, false, 0}, // resting under gravity
        {2.0f, 2.0f, false, 1},  // a strike
        {1.0f, 0.9f, true, 1},   // it goes on; the third body's strike begins
        {0.5f, 0.4f, true, 0},   // both go on
        {0.33f, 0.0f, false, 0}, // at rest again
        {3.0f, 3.0f, false, 1},  // a new strike
        {0.2f, 0.2f, false, 0},  // too soft to sound
    };
    for (const auto& k : Steps)
    {
        // Stepping moves the world on by one step, so that the strikes of the last pass count as
        // those of the step before.
        w.world.Step();
        // Appending is switched on again after each step, as the handlers need it on and the test
        // does not rely on the step to leave it so.
        w.Man().SetCanAppendInteractions(true);
        // Throws away whatever the step itself queued for the sound bot, so that only the
        // hand-made contacts below are counted.
        w.Pop(soundBot);
        PhysicsContact c = w.Contact({0.0f, -1.0f}, k.fApproach);
        // Contact() sets the carried speed equal to the approach speed; a resting body needs it
        // lower, as in 0.33 against 0.
        c.m_fCarriedSpeed = k.fCarried;
        HandleCrateObstacle(&c);
        if (k.bThirdToo)
        {
            PhysicsContact t = w.Contact({0.0f, -1.0f}, k.fApproach);
            t.m_B = AvatarHandle(third, w.Man().GetKey(third));
            HandleCrateObstacle(&t);
        }
        EXPECT_EQ(w.Pop(soundBot).size(), k.Sounds) << k.fApproach;
    }
    PhysicsHandlers_SetBotAvatar(kBot_CollisionSound, AvatarHandle());
}

// Half extents of 5 sum to 10 across, so the overlap must reach 2.5. At 7 apart it is 3 and is
// recorded; at 8 it is 2 and is not. The vertical overlap is complete in these cases, so the
// horizontal one decides.
TEST(PhysicsHandlers, GrubOverlapsNeedAQuarterOfTheSummedExtents)
{
    HandlerWorld w;
    w.Sense("GrubOverlapExplorer", "Grub");
    w.world.A(w.a).m_vHalfExtents = {5.0f, 10.0f};
    w.world.A(w.b).m_vHalfExtents = {5.0f, 10.0f};
    struct Case
    {
        float fApart;
        bool bRecorded;
    } cases[] = {{7.0f, true}, {8.0f, false}, {0.0f, true}};
    for (const Case& k : cases)
    {
        // The cases share one world and overlaps stay until cleared; without this the pair
        // recorded at 7 apart would still be found at 8.
        GrubOverlapExplorer_ClearOverlaps(AvatarHandle(w.a, 1));
        w.world.A(w.a).m_vPos = {0.0f, 0.0f};
        w.world.A(w.b).m_vPos = {k.fApart, 0.0f};
        PhysicsContact c = w.Contact({1.0f, 0.0f}, 0.0f);
        EXPECT_FALSE(RecordGrubOverlap(&c));
        EXPECT_EQ(k.bRecorded, GrubOverlapExplorer_AreOverlapping(AvatarHandle(w.a, 1), AvatarHandle(w.b, 1)))
            << k.fApart;
        EXPECT_EQ(k.bRecorded, GrubOverlapExplorer_HasOverlaps(AvatarHandle(w.a, 1)));
    }
    // Shapes without extent are skipped.
    GrubOverlapExplorer_ClearOverlaps(AvatarHandle(w.a, 1));
    // Both bodies still stand on one spot from the last case, so the overlap and the quarter it is
    // compared with would both be 0. Only skipping such shapes gives a definite answer.
    w.world.A(w.a).m_vHalfExtents = {0.0f, 0.0f};
    w.world.A(w.b).m_vHalfExtents = {0.0f, 0.0f};
    PhysicsContact c = w.Contact({1.0f, 0.0f}, 0.0f);
    RecordGrubOverlap(&c);
    EXPECT_FALSE(GrubOverlapExplorer_HasOverlaps(AvatarHandle(w.a, 1)));

    // A 17th overlap is reported and dropped; the first 16 stay.
    AssertCatcher asserts;
    // Idents 100 to 116 make 17 entries for a list that was just found empty: 115 is the sixteenth
    // and stays, 116 is the one dropped. Bare idents are enough, with no avatars created for them.
    for (AvatarIndex_t u = 100; u < 117; ++u)
        GrubOverlapExplorer_AddOverlap(w.a, u);
    EXPECT_TRUE(asserts.Saw("Ran out of room to store an overlapping grub."));
    EXPECT_TRUE(GrubOverlapExplorer_AreOverlapping(AvatarHandle(w.a, 1), AvatarHandle(115, 1)));
    EXPECT_FALSE(GrubOverlapExplorer_AreOverlapping(AvatarHandle(w.a, 1), AvatarHandle(116, 1)));
    // Idents past the table are reported and stored nowhere.
    GrubOverlapExplorer_AddOverlap(500, 3);
    EXPECT_TRUE(asserts.Saw("Subject < AVATARS_MAX && Other < AVATARS_MAX"));
}

namespace
{
// Stands in for the game: it recognises an entity by comparing pointers with those the test has
// stored, and answers the other questions from public fields that the test changes between cases.
class CrateGame : public PhysicsGameHooks
{
public:
    PhysicalEntity* pGrub = nullptr;
    PhysicalEntity* pActive = nullptr;
    PhysicalEntity* pCrate = nullptr;
    PhysicalEntity* pMagnet = nullptr;
    // Here and for the current team -1 means no team; 0 already counts as a team.
    int32_t nCrateTeam = -1;
    int32_t nCurrentTeam = -1;
    bool bFalling = false;
    uint32_t uEnder = 0;
    float fStrength = 1.0f;
    bool bPolarity = true;
    // The null test keeps a null entity from matching a pointer that the test has left unset. The
    // active grub counts as a grub too, so only IsActiveGrub tells the two apart.
    bool IsGrub(PhysicalEntity* p) override { return p && (p == pGrub || p == pActive); }
    bool IsActiveGrub(PhysicalEntity* p) override { return p == pActive; }
    // A fixed index that the vicinity test expects to find again in its result.
    int32_t GetGrubRoundIndex(PhysicalEntity*) override { return 7; }
    bool IsGrubFallingTooFar(PhysicalEntity*) override { return bFalling; }
    bool IsCrate(PhysicalEntity* p) override { return p && p == pCrate; }
    bool GetCrateTeam(PhysicalEntity*, int32_t* pTeam) override
    {
        *pTeam = nCrateTeam;
        return nCrateTeam >= 0;
    }
    bool IsMagnet(PhysicalEntity* p) override { return p && p == pMagnet; }
    void GetMagnet(PhysicalEntity*, float* pf, bool* pb) override
    {
        *pf = fStrength;
        *pb = bPolarity;
    }
    int32_t GetCurrentTeam() override { return nCurrentTeam; }
    uint32_t GetTurnEnderState() override { return uEnder; }
};

// A physical entity standing for a grub, crate or magnet.
struct Thing
{
    PhysicalEntity* p;
    Thing()
    {
        p = new PhysicalEntity();
        // The reference taken here is the one the destructor releases. An avatar needs a running
        // world, so a Thing must be declared after the world and is then destroyed before it.
        p->AddRef();
        p->CreateAvatar(kAS_Circle);
        p->GetAvatar().Enable();
    }
    ~Thing()
    {
        // The avatar goes first, because Release may delete the entity that holds it.
        if (p->GetAvatar().IsOwner())
            p->GetAvatar().Destroy();
        p->Release();
    }
};
} // namespace

// A crate with a team is compared with the team whose turn it is, even when no grub is given. Of
// the turn ender states tried, 0 and 2 allow collection while 1, 3 and 4 refuse it.
TEST(PhysicsHandlers, CratesAreCollectedByTheRightGrubAtTheRightTime)
{
    PhysicsWorld world;
    CrateGame game;
    PhysicsHandlers_SetGameHooks(&game);
    Thing grub, crate;
    game.pGrub = grub.p;
    game.pCrate = crate.p;
    struct Case
    {
        const char* pszName;
        bool bGrub;
        int32_t nCrateTeam, nCurrentTeam;
        bool bFalling;
        uint32_t uEnder;
        bool bCollect;
    } cases[] = {
        {"no grub", false, -1, -1, false, 0, true},
        {"a grub", true, -1, -1, false, 0, true},
        {"the crate's team", true, 2, 2, false, 0, true},
        {"another team's crate", true, 2, 1, false, 0, false},
        {"a team crate and no team", false, 2, -1, false, 0, false},
        {"a falling grub", true, -1, -1, true, 0, false},
        {"turn ending (1)", true, -1, -1, false, 1, false},
        {"turn ending (2)", true, -1, -1, false, 2, true},
        {"turn ending (3)", true, -1, -1, false, 3, false},
        {"turn ending (4)", true, -1, -1, false, 4, false},
    };
    for (const Case& k : cases)
    {
        game.nCrateTeam = k.nCrateTeam;
        game.nCurrentTeam = k.nCurrentTeam;
        game.bFalling = k.bFalling;
        game.uEnder = k.uEnder;
        EXPECT_EQ(k.bCollect, CrateDongles_CanCollect(k.bGrub ? grub.p : nullptr, crate.p)) << k.pszName;
    }
    AssertCatcher asserts;
    EXPECT_FALSE(CrateDongles_CanCollect(grub.p, nullptr));
    EXPECT_TRUE(asserts.Saw("No crate for collection check"));
    // The hooks point at a local object, so they are cleared before it goes out of scope.
    PhysicsHandlers_SetGameHooks(nullptr);
}

// A body adds its bit according to its category, and for grubs, magnets and crates also according
// to what the game hooks say. The active grub, a magnet of strength 0 and a crate of another team
// add nothing.
TEST(PhysicsHandlers, TheVicinitySetsTheBitsOfWhatIsNear)
{
    HandlerWorld w;
    CrateGame game;
    PhysicsHandlers_SetGameHooks(&game);
    Thing grub, active, crate, magnet;
    game.pGrub = grub.p;
    game.pActive = active.p;
    game.pCrate = crate.p;
    game.pMagnet = magnet.p;
    struct Case
    {
        const char* pszName;
        const char* pszCategory;
        PhysicalEntity* pEntity;
        int32_t nCrateTeam, nCurrentTeam;
        float fStrength;
        bool bPolarity;
        uint32_t uFlags;
    } cases[] = {
        {"a grub", "Grub", grub.p, -1, -1, 1.0f, true, 0x20},
        {"the active grub", "Grub", active.p, -1, -1, 1.0f, true, 0},
        {"a mine", "Mine", nullptr, -1, -1, 1.0f, true, 0x8},
        {"a barrel", "Barrel", nullptr, -1, -1, 1.0f, true, 0x10},
        {"dynamite", "Dynamite", nullptr, -1, -1, 1.0f, true, 0x1000},
        {"a girder", "Girder", nullptr, -1, -1, 1.0f, true, 0x2000},
        {"a flame", "Flame", nullptr, -1, -1, 1.0f, true, 0x100},
        {"a magnet pulling", "Magnet", magnet.p, -1, -1, 1.0f, true, 0x40},
        {"a magnet pushing", "Magnet", magnet.p, -1, -1, 1.0f, false, 0x80},
        {"a magnet switched off", "Magnet", magnet.p, -1, -1, 0.0f, true, 0},
        {"any team's weapon crate", "WeaponCrate", crate.p, -1, 1, 1.0f, true, 0x2},
        {"our health crate", "HealthCrate", crate.p, 1, 1, 1.0f, true, 0x1},
        {"their weapon crate", "WeaponCrate", crate.p, 2, 1, 1.0f, true, 0},
        {"a team crate, no team", "WeaponCrate", crate.p, 2, -1, 1.0f, true, 0},
        {"a coin crate", "CoinCrate", crate.p, -1, -1, 1.0f, true, 0x800},
    };
    for (const Case& k : cases)
    {
        w.Sense("AIVicinityExplorer", k.pszCategory);
        game.nCrateTeam = k.nCrateTeam;
        game.nCurrentTeam = k.nCurrentTeam;
        game.fStrength = k.fStrength;
        game.bPolarity = k.bPolarity;
        PhysicsContact c = w.Contact({1.0f, 0.0f}, 0.0f);
        // Cases with an entity put its avatar in B's place, so that the handler can get from the
        // contact to the grub, crate or magnet. The others keep the plain circle.
        if (k.pEntity)
            c.m_B = AvatarHandle(k.pEntity->GetAvatar().GetIdent(), w.Man().GetKey(k.pEntity->GetAvatar().GetIdent()));
        const uint32_t s = Postmaster_GetSensorId("AIVicinityExplorer");
        // Sense() gave the category to the plain circle only, so it is set again on whichever
        // avatar is now B.
        w.Man().GetWork(c.m_B.GetIdent()).m_auCategories[s] =
            uint32_t(Postmaster_FindCategory("AIVicinityExplorer", k.pszCategory));
        // The result is a global, so flags and grub index are put back before each call; otherwise
        // a bit from an earlier case could show up in this one.
        g_AIVicinity = {0, -1};
        EXPECT_FALSE(RecordVicinity(&c));
        EXPECT_EQ(k.uFlags, g_AIVicinity.uFlags) << k.pszName;
        if (k.uFlags == 0x20)
        {
            EXPECT_EQ(7, g_AIVicinity.nGrubRoundIndex);
        }
    }
    PhysicsHandlers_SetGameHooks(nullptr);
}

// The limits belong to the screen: 800 and 600 are inside, 800.1 and 600.5 are not, and 0 is
// inside while -0.1 is not.
TEST(PhysicsHandlers, ScreenQueriesCountTheEdgesAndNeedACamera)
{
    struct Case
    {
        float x, y;
        bool bInside;
    } cases[] = {{800.0f, 300.0f, true}, {0.0f, 0.0f, true}, {800.0f, 600.0f, true}, {800.1f, 300.0f, false},
                 {-0.1f, 10.0f, false},  {10.0f, 600.5f, false}};
    for (const Case& k : cases)
        EXPECT_EQ(k.bInside, ScreenQuery_IsInside({k.x, k.y, 0.0f}, 800.0f, 600.0f)) << k.x << ", " << k.y;
    // The camera's right edge (x = 1) lands on the screen's right edge.
    const XVector3f s = ProjectedToScreen({1.0f, 0.0f, 0.5f}, 800.0f, 600.0f);
    EXPECT_EQ(800.0f, s.x);
    // A camera y of 0 is the middle, so it lands at half the height of 600. The depth of 0.5 is
    // not carried over, and z becomes 0.
    EXPECT_EQ(300.0f, s.y);
    EXPECT_EQ(0.0f, s.z);
    EXPECT_TRUE(ScreenQuery_IsInside(s, 800.0f, 600.0f));
    // No application, no camera: off screen, points left alone.
    EXPECT_FALSE(ScreenQuery_IsOnScreen(XVector2f{1.0f, 2.0f}));
    XVector2f p[2] = {{1.0f, 2.0f}, {3.0f, 4.0f}};
    ScreenQuery_Project(p, 2);
    // The second point is the one checked, as it would show a change made anywhere along the array
    // and not just at its start.
    EXPECT_EQ(3.0f, p[1].x);
}
