// Grub movement on the test course through the real physics and landscape.
#include <gtest/gtest.h>

#include <vector>

#include "GrubTestLand.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubInputRecord.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/TaskMan.h"

namespace
{
class GrubMovementTest : public ::testing::Test
{
protected:
    GrubTestWorld m_World{GrubTestLand::kProfile_Course, 1};
    Grub& G() { return m_World.GetGrub(0); }
    PhysicsAvatar& Body() { return G().GetAvatar().GetAvatar(); }
    XVector2f Pos() { return Body().m_vPos; }
    void Walk(float f) { G().GetData().m_Input.SetValue(kGrubInput_WalkLeftRight, f); }
    void PressJump() { G().GetData().m_Input.SetPositive(kGrubInput_Jump, 1.0f); }
    void ReleaseJump() { G().GetData().m_Input.SetReleased(kGrubInput_Jump, 0.0f); }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            m_World.Step();
            G().ClearInputEdges();
        }
    }
};
} // namespace

TEST(GrubTestLandTest, CourseGroundHeights)
{
    GrubTestLand land(GrubTestLand::kProfile_Course);
    const float f = land.GroundY(60.0f);
    EXPECT_NEAR(f, GrubTestLand::kFlatY, 0.5f);
    EXPECT_FLOAT_EQ(land.GroundY(140.0f) - f, 2.0f);
    // The ray meets the landscape half a pixel above where a box rests on it
    // and the box step exactly at its top.
    EXPECT_NEAR(land.GroundY(250.0f) - f, 2.01f - 0.25f, 1e-4f);
    EXPECT_GT(land.GroundY(345.0f) - f, 20.0f);
    EXPECT_NEAR(land.GroundY(470.0f) - f, -20.0f, 1e-3f);
}

TEST_F(GrubMovementTest, WalkInputIsQuantised)
{
    const struct
    {
        float fIn, fOut;
    } kCases[] = {{1.0f, 1.0f},   {0.75f, 1.0f},   {0.74f, 0.5f},  {0.25f, 0.5f}, {0.24f, 0.0f}, {0.0f, 0.0f},
                  {-0.24f, 0.0f}, {-0.25f, -0.5f}, {-0.74f, -0.5f}, {-0.75f, -1.0f}, {-1.0f, -1.0f}};
    for (const auto& c : kCases)
    {
        Walk(c.fIn);
        EXPECT_EQ(G().GetWalkInput(), c.fOut) << c.fIn;
    }
    // An input that is not live reads as none.
    Walk(1.0f);
    G().GetData().m_Input.SetFilter(kGrubInput_WalkLeftRight, false);
    EXPECT_EQ(G().GetWalkInput(), 0.0f);
}

TEST_F(GrubMovementTest, StandsStillAndWalksOnFlatGround)
{
    Steps(5);
    EXPECT_TRUE(G().IsInState(kGrubState_Stable));
    EXPECT_TRUE(G().TestA(kGrubA_OnWalkableGround));
    const XVector2f p0 = Pos();
    Walk(1.0f);
    Steps(10);
    EXPECT_TRUE(G().IsInState(kGrubState_Walking));
    // WalkSpeed 30 per second: 0.99 per step.
    EXPECT_NEAR(Pos().x - p0.x, 9.9f, 1.0f);
    EXPECT_NEAR(Pos().y, p0.y, 0.01f);
    Walk(0.0f);
    Steps(2);
    EXPECT_TRUE(G().IsInState(kGrubState_Stable));
}

TEST_F(GrubMovementTest, TurnsWithTurnDelayBeforeWalkingAgainstItsFacing)
{
    Steps(3);
    const XVector2f p0 = Pos();
    const uint32_t uStart = m_World.Now();
    Walk(-1.0f);
    Steps(1);
    EXPECT_TRUE(G().IsInState(kGrubState_Turning));
    EXPECT_EQ(G().GetData().m_Timer, uStart + 200u);
    // No movement while turning; the facing flips when the delay ends.
    while (G().IsInState(kGrubState_Turning) && m_World.Now() < uStart + 400u)
    {
        EXPECT_EQ(G().GetFacing(), 1);
        Steps(1);
    }
    EXPECT_EQ(G().GetFacing(), 0);
    EXPECT_GE(m_World.Now(), uStart + 200u);
    EXPECT_NEAR(Pos().x, p0.x, 0.01f);
    Steps(5);
    EXPECT_TRUE(G().IsInState(kGrubState_Walking));
    EXPECT_LT(Pos().x, p0.x - 2.0f);
}

TEST_F(GrubMovementTest, StepOfTwoIsPlacedAndOfTwoPointZeroOneVaultsForTwoFrames)
{
    // Steps of 1.0 towards each step until the ground changes.
    struct Case
    {
        float fStartX;
        float fRise;
        int32_t nVaultFrames;
    };
    for (const Case& c : {Case{GrubTestLand::kStep20X - 12.0f, 2.0f, 0}, Case{GrubTestLand::kStep201X - 12.0f, 2.01f, 2}})
    {
        m_World.Stand(0, c.fStartX);
        const float y0 = Pos().y;
        int32_t r = 1;
        for (int i = 0; i < 20 && r == 1 && Pos().y == y0 && G().GetData().m_VaultFrames == 0; ++i)
            r = G().Step(1.0f, -3.0f, 3.0f);
        EXPECT_EQ(r, 1) << c.fRise;
        EXPECT_EQ(G().GetData().m_VaultFrames, c.nVaultFrames) << c.fRise;
        if (c.nVaultFrames == 0)
        {
            EXPECT_FLOAT_EQ(Pos().y - y0, c.fRise);
        }
        else
        {
            // The vault moves the body when its frames run: half way on the
            // first while the vault clip plays, landing on the last (or as
            // soon as the poser's clip has finished).
            EXPECT_EQ(Pos().y, y0);
            EXPECT_NEAR(G().GetData().m_VaultTarget.y - y0, c.fRise, 0.001f);
            for (int32_t i = 0; i < c.nVaultFrames && G().GetData().m_VaultFrames > 0; ++i)
                G().StepMotionTimers();
            EXPECT_EQ(G().GetData().m_VaultFrames, 0);
            EXPECT_NEAR(Pos().y - y0, c.fRise, 0.001f);
            EXPECT_TRUE(G().IsInState(kGrubState_Stable));
        }
    }
}

TEST_F(GrubMovementTest, TooSteepSlopeGivesThreeAndTheWalkRetriesWithTheLookAhead)
{
    m_World.Stand(0, GrubTestLand::kSlopeX - 12.0f);
    int32_t r = 1;
    XVector2f p = Pos();
    for (int i = 0; i < 20 && r == 1; ++i)
    {
        p = Pos();
        r = G().Step(1.0f, -3.0f, 3.0f);
    }
    EXPECT_EQ(r, 3);
    EXPECT_EQ(Pos().x, p.x);
    EXPECT_LT(G().GetData().m_GroundNormal.y, G().GetWalkableSlopeCos());
    // A walk into it stays at the foot of the slope.
    Walk(1.0f);
    Steps(10);
    EXPECT_NEAR(Pos().x, p.x, 1.0f);
    EXPECT_LT(Pos().y, p.y + 3.0f);
}

TEST_F(GrubMovementTest, HoldingJumpJumpsForwardAndPressingAgainWithinJumpDelayBackflips)
{
    Steps(3);
    // Held through the delay: a forward jump when it ends.
    const uint32_t uStart = m_World.Now();
    PressJump();
    Steps(1);
    EXPECT_TRUE(G().IsInState(kGrubState_Jumping));
    EXPECT_EQ(G().GetSubState(), 3u);
    EXPECT_EQ(G().GetData().m_Timer, uStart + 200u);
    while (G().GetSubState() == 3u && m_World.Now() < uStart + 400u)
        Steps(1);
    EXPECT_EQ(G().GetSubState(), 7u);
    EXPECT_FALSE(G().TestB(kGrubB_Backflipping));
    Steps(1);
    EXPECT_GT(Body().m_vVel.y, 1.5f);
    EXPECT_GT(Body().m_vVel.x, 1.0f); // facing right
    ReleaseJump();
    for (int i = 0; i < 60 && !G().IsInState(kGrubState_Stable); ++i)
        Steps(1);
    EXPECT_TRUE(G().IsInState(kGrubState_Stable));

    // Released and pressed again within the delay: a backflip, straight up
    // without walk input.
    Steps(3);
    const float x0 = Pos().x;
    PressJump();
    Steps(1);
    ReleaseJump();
    Steps(1);
    EXPECT_EQ(G().GetSubState(), 4u);
    PressJump();
    Steps(1);
    EXPECT_EQ(G().GetSubState(), 6u);
    for (int i = 0; i < 10 && G().GetSubState() == 6u; ++i)
        Steps(1);
    EXPECT_EQ(G().GetSubState(), 7u);
    EXPECT_TRUE(G().TestB(kGrubB_Backflipping));
    Steps(1);
    EXPECT_GT(Body().m_vVel.y, 2.0f);
    EXPECT_EQ(Body().m_vVel.x, 0.0f);
    EXPECT_EQ(Pos().x, x0);
}

TEST_F(GrubMovementTest, BackflipGoesAgainstTheWalkInputWhicheverWayTheGrubFaces)
{
    Steps(3);
    for (int32_t nFacing : {0, 1})
        for (float fInput : {-1.0f, -0.5f, 0.5f, 1.0f})
        {
            m_World.Stand(0, 60.0f);
            G().SetFacing(nFacing);
            G().ChangeState(kGrubState_Jumping);
            G().SetSubState(6);
            G().GetData().m_Timer = m_World.Now();
            Body().SetImpulse({0.0f, 0.0f});
            Walk(fInput);
            G().UpdateJumpTiming();
            const XVector2f v = Body().GetImpulse();
            EXPECT_EQ(G().GetSubState(), 7u);
            // BackflipX 20 per second, mass 1: 0.66 per unit of input.
            EXPECT_NEAR(v.x, -0.66f * fInput, 1e-5f) << nFacing << " " << fInput;
            EXPECT_NEAR(v.y, 3.3f, 1e-5f);
        }
}

TEST_F(GrubMovementTest, InAirSteeringStopsAtTheCapAndKeepsAFasterGrubsSpeed)
{
    // Backflipping: BackflipXCap 10 per second is 0.33 per step; the push is
    // BackflipAfterTouch 0.05 a step.
    const struct
    {
        float fVx, fInput, fPush;
    } kCases[] = {{0.0f, 1.0f, 0.05f},  {0.3f, 1.0f, 0.03f},   {0.33f, 1.0f, 0.0f},  {0.5f, 1.0f, 0.0f},
                  {0.3f, -1.0f, -0.05f}, {-0.3f, -1.0f, -0.03f}, {-0.5f, -1.0f, 0.0f}, {0.1f, 0.0f, 0.0f}};
    for (const auto& c : kCases)
    {
        G().ChangeState(kGrubState_Jumping);
        G().GetData().m_SubState = 7;
        G().GetData().m_FlagsA &= static_cast<uint8_t>(~kGrubA_OnWalkableGround);
        G().GetData().m_FlagsB |= kGrubB_Backflipping;
        G().GetData().m_FlagsD |= kGrubD_MaySteerInAir;
        Body().SetVelocity({c.fVx, 0.0f});
        Body().SetImpulse({0.0f, 0.0f});
        Walk(c.fInput);
        G().UpdateState();
        EXPECT_NEAR(Body().GetImpulse().x, c.fPush, 1e-6f) << c.fVx << " " << c.fInput;
    }
}

TEST_F(GrubMovementTest, BouncesMoreThan329MsApartNeverStopASlideAndTwoWithinDo)
{
    Grub::Data& d = G().GetData();
    d.m_FlagsD |= kGrubD_ScriptedSlide;
    d.m_SlideSpeed = 5.0f;
    d.m_BounceCount = 0;
    d.m_LastBounceAt = static_cast<int32_t>(m_World.Now());
    for (int i = 0; i < 5; ++i)
    {
        m_World.Tasks().SetGameClock(m_World.Now() + 330);
        G().SlideBounce();
        EXPECT_EQ(d.m_BounceCount, 0);
        EXPECT_FALSE(G().ShouldStopSliding());
    }
    EXPECT_EQ(d.m_SlideSpeed, -5.0f); // negated five times
    m_World.Tasks().SetGameClock(m_World.Now() + 329);
    G().SlideBounce();
    EXPECT_EQ(d.m_BounceCount, 1);
    EXPECT_FALSE(G().ShouldStopSliding());
    m_World.Tasks().SetGameClock(m_World.Now() + 100);
    G().SlideBounce();
    EXPECT_EQ(d.m_BounceCount, 2);
    EXPECT_TRUE(G().ShouldStopSliding());
}

TEST_F(GrubMovementTest, SlidingFrictionRampsUpByItsRateAndStopsAtFriction)
{
    // Friction 0.5, SlidingFriction 0.1, ramp-up 2 s: 0.2 per second, 0.0066
    // per update.
    G().GetData().m_FlagsA &= static_cast<uint8_t>(~kGrubA_InContact);
    G().GetData().m_FlagsC &= static_cast<uint8_t>(~kGrubC_TakesFallDamage);
    G().ChangeState(kGrubState_Sliding);
    G().SetSubState(12);
    Body().m_fFriction = 0.1f;
    float fLast = 0.1f;
    int n = 0;
    for (; n < 100 && Body().m_fFriction < 0.5f; ++n)
    {
        G().UpdatePhysicsSlide();
        if (Body().m_fFriction < 0.5f)
        {
            EXPECT_NEAR(Body().m_fFriction - fLast, 0.0066f, 1e-6f);
        }
        fLast = Body().m_fFriction;
    }
    EXPECT_EQ(Body().m_fFriction, 0.5f);
    EXPECT_EQ(n, 61);
    G().UpdatePhysicsSlide();
    EXPECT_EQ(Body().m_fFriction, 0.5f);
    // From above it comes down to Friction the same way.
    Body().m_fFriction = 0.51f;
    G().UpdatePhysicsSlide();
    EXPECT_NEAR(Body().m_fFriction, 0.5034f, 1e-6f);
    G().UpdatePhysicsSlide();
    EXPECT_EQ(Body().m_fFriction, 0.5f);
}

TEST_F(GrubMovementTest, RecoveryNeedsWalkableGroundASteepEnoughFallAndAHardEnoughImpact)
{
    // RecoverMaxVerticalAngle 30, RecoverMinImpactSpeed 30 per second (0.99
    // per step); a blasted grub (the fall test of damage does not apply).
    const struct
    {
        bool bGround;
        float vx, vy, fImpulse;
        bool bRecover;
    } kCases[] = {
        {true, 0.0f, -3.0f, 1.0f, true},   {true, 1.0f, -3.0f, 1.0f, true},  {true, 2.0f, -3.0f, 1.0f, false},
        {true, 0.0f, -3.0f, 0.98f, false}, {false, 0.0f, -3.0f, 1.0f, false}, {true, 0.0f, 0.5f, 1.0f, false},
    };
    PhysicsInteraction c{};
    for (const auto& k : kCases)
    {
        G().ChangeState(kGrubState_Blasted);
        G().SetSubState(9);
        Grub::Data& d = G().GetData();
        d.m_FlagsA = static_cast<uint8_t>(k.bGround ? (d.m_FlagsA | kGrubA_OnWalkableGround)
                                                    : (d.m_FlagsA & ~kGrubA_OnWalkableGround));
        d.m_LastVelocity = {k.vx, k.vy};
        c.m_fApproachSpeed = k.fImpulse;
        c.m_vNormal = {0.0f, -1.0f};
        EXPECT_EQ(G().CanRecover(c), k.bRecover) << k.vx << " " << k.vy << " " << k.fImpulse;
        G().ReactToImpact(c);
        EXPECT_EQ(G().IsInState(kGrubState_Recovering), k.bRecover);
    }
}

TEST(GrubMovementDeterminismTest, SixteenGrubsOnRoughLandGiveEqualHashesTwice)
{
    auto run = []() {
        GrubTestWorld w(GrubTestLand::kProfile_Rough, 16);
        std::vector<uint64_t> hashes;
        for (uint32_t n = 0; n < 240; ++n)
        {
            w.DriveWalkers(n, 60, 90);
            w.Step();
            for (uint32_t i = 0; i < 16; ++i)
                w.GetGrub(i).ClearInputEdges();
            if (n % 20 == 19)
                hashes.push_back(w.Hash());
        }
        // Somebody went somewhere.
        EXPECT_NE(w.GetGrub(3).GetAvatar().GetAvatar().m_vPos.x, 40.0f + 8.0f * 3.0f);
        return hashes;
    };
    const std::vector<uint64_t> a = run();
    const std::vector<uint64_t> b = run();
    EXPECT_EQ(a, b);
}

TEST_F(GrubMovementTest, ScriptedSlideSlowsOnFlatGroundAndStops)
{
    // Without "PhysicsGrubSliding" the slide moves the body by the step
    // search: SlideMinDeceleration 50 per second squared takes 0.05445 off
    // the speed per step on the level; below SlideMinSlideSpeed (0.033 per
    // step) it stops.
    Steps(3);
    const XVector2f p0 = Pos();
    G().StartSlide(1.0f);
    EXPECT_TRUE(G().IsInState(kGrubState_Sliding));
    EXPECT_EQ(G().GetSubState(), 10u);
    Steps(1);
    EXPECT_EQ(G().GetSubState(), 11u);
    EXPECT_TRUE(G().TestD(kGrubD_ScriptedSlide));
    EXPECT_NEAR(G().GetData().m_SlideSpeed, 1.0f - 0.05445f, 1e-4f);
    EXPECT_NEAR(Pos().x - p0.x, 1.0f, 1e-4f);
    int n = 1;
    for (; n < 60 && G().IsInState(kGrubState_Sliding); ++n)
        Steps(1);
    EXPECT_TRUE(G().IsInState(kGrubState_Stable));
    EXPECT_EQ(n, 19);
    EXPECT_FALSE(G().TestD(kGrubD_ScriptedSlide));
    EXPECT_NEAR(Pos().y, p0.y, 0.01f);
    EXPECT_GT(Pos().x - p0.x, 9.0f);
}

TEST_F(GrubMovementTest, WalkingOffALedgeFallsAndLandsInTheWater)
{
    m_World.Stand(0, GrubTestLand::kBasinX - 10.0f);
    Steps(2);
    const float fTop = Pos().y;
    Walk(1.0f);
    bool bFell = false;
    float fFallStart = 0.0f;
    for (int i = 0; i < 40 && !G().TestA(kGrubA_InWater); ++i)
    {
        Steps(1);
        if (G().IsInState(kGrubState_Falling) && !bFell)
            bFell = true;
        if (bFell && !G().TestA(kGrubA_InContact))
            fFallStart = G().GetData().m_FallStartY;
    }
    EXPECT_TRUE(bFell);
    // The fall starts at the top of the path, kept while the grub drops.
    EXPECT_NEAR(fFallStart, fTop, 0.5f);
    EXPECT_TRUE(G().TestA(kGrubA_InWater));
    // The body's bottom lies more than 2 under the surface.
    EXPECT_LT(Pos().y - Body().m_vHalfExtents.y, GrubTestLand::kWaterY - 2.0f);
}

TEST_F(GrubMovementTest, PhysicsSlideLeavesItsStartAndStopsWhenSlow)
{
    // With "PhysicsGrubSliding" the slide takes the sliding friction and mass
    // and, like the scripted one, leaves sub-state 10 after its first update,
    // so it can stop and ramp its friction back.
    GameOptions::SetTrue("PhysicsGrubSliding");
    Steps(3);
    G().StartSlide(0.0f);
    EXPECT_EQ(G().GetSubState(), 10u);
    EXPECT_EQ(Body().m_fFriction, 0.1f);
    Body().SetVelocity({2.0f, 0.0f});
    G().UpdateState();
    EXPECT_EQ(G().GetSubState(), 11u);
    EXPECT_TRUE(G().IsInState(kGrubState_Sliding));
    Body().SetVelocity({0.01f, 0.0f});
    G().UpdateState();
    EXPECT_TRUE(G().IsInState(kGrubState_Stable));
    EXPECT_EQ(Body().m_fFriction, 0.5f);
}

// A grub that has stood long enough for the physics to bring its body to
// rest still falls the moment what it stands on goes (the land under it
// blown away, the box under it removed): its support going wakes it, so it
// neither hangs in the air in its falling state nor holds the turn's end.
TEST_F(GrubMovementTest, AGrubAtRestFallsWhenItsSupportGoes)
{
    struct Case
    {
        const char* pszWhat;
        float fX;
        bool bBox;
    };
    for (const Case& c : {Case{"land", 60.0f, false}, Case{"box", GrubTestLand::kStep201X + 25.0f, true}})
    {
        GrubTestWorld& world = m_World;
        Grub& g = G();
        world.Stand(0, c.fX);
        for (int i = 0; i < 30; ++i)
            world.Step();
        ASSERT_TRUE(g.IsInState(kGrubState_Stable)) << c.pszWhat;
        ASSERT_TRUE(g.GetAvatar().TestSettleState()) << c.pszWhat;
        const float y0 = g.GetAvatar().GetAvatar().m_vPos.y;
        if (c.bBox)
            world.Land().RemoveBox();
        else
            world.Land().CutGround(c.fX - 20.0f, c.fX + 20.0f);
        // The box stands 2.01 above the flat ground.
        bool bFell = false;
        for (int i = 0; i < 60 && !bFell; ++i)
        {
            world.Step();
            bFell = g.GetAvatar().GetAvatar().m_vPos.y < y0 - 1.5f;
        }
        EXPECT_TRUE(bFell) << c.pszWhat << ": the grub stayed at " << g.GetAvatar().GetAvatar().m_vPos.y;
    }
}
