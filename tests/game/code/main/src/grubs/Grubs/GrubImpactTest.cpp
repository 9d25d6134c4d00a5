// What the grub's contact processing does with the real damage rules on the
// test course: fall damage when landing on ground and under water, and
// crush damage from pushes that oppose each other but not from one push.
#include <gtest/gtest.h>

#include <memory>

#include "../Director/StoryTestSupport.h"
#include "GrubTestLand.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/GameOptions.h"

namespace
{
constexpr char kImpactWords[] = "Match Round Turn Source Target Team Grub Phantom InPlay Active Blasted On-Ground Hates";
constexpr char kImpactGrammar[] = "Blast-Test |-> Shock-Damage 40 ;\n";

class GrubImpactTest : public ::testing::Test
{
protected:
    GrubTestWorld m_World{GrubTestLand::kProfile_Course, 3};
    StoryTest::System m_Stories{kImpactWords, kImpactGrammar};
    BaseTurnStats* m_pTurn = nullptr;

    void SetUp() override
    {
        m_pTurn = QorNewTask<BaseTurnStats>();
        m_pTurn->AddRef();
        m_pTurn->SetWaterLevel(GrubTestLand::kWaterY);
        for (uint32_t i = 0; i < 3; ++i)
        {
            Grub& g = m_World.GetGrub(i);
            g.GetData().m_FlagsC |= kGrubC_TakesFallDamage;
            g.SetHealth(100);
        }
        // Out of the way of the first grub's landings.
        m_World.Stand(1, 600.0f);
        m_World.Stand(2, 640.0f);
    }
    void TearDown() override
    {
        if (m_SoundBot.IsValid())
        {
            PhysicsHandlers_SetBotAvatar(kBot_CollisionSound, AvatarHandle());
            m_SoundBot.Destroy();
        }
        m_pTurn->Release();
    }

    // A mailbox standing in for the collision-sound bot: the handlers queue
    // on it the contacts they want sounded.
    AvatarHandle m_SoundBot;
    void ListenForImpactSounds()
    {
        m_SoundBot.Create(kAS_Box, -1);
        m_SoundBot.SetPosition(XVector2f{900.0f, 900.0f});
        PhysicsHandlers_SetBotAvatar(kBot_CollisionSound, m_SoundBot);
    }
    // One step; the impact sounds it asked for that involve the first grub.
    uint32_t Step()
    {
        m_World.Step();
        uint32_t uSounds = 0;
        PhysicsInteraction i;
        const AvatarIndex_t uGrub = G().GetAvatar().GetIdent();
        while (m_SoundBot.IsValid() && m_SoundBot.PopInteraction(i))
            uSounds += i.m_A.GetIdent() == uGrub || i.m_B.GetIdent() == uGrub ? 1u : 0u;
        return uSounds;
    }

    Grub& G(uint32_t i = 0) { return m_World.GetGrub(i); }
    PhysicsAvatar& Body(uint32_t i = 0) { return G(i).GetAvatar().GetAvatar(); }
    // The first grub dropped from fHeight above its standing place at x
    // until it stands again or floats; the height its fall was measured
    // from.
    float DropAndLand(float x, float fHeight, uint32_t* pSounds = nullptr)
    {
        m_World.Stand(0, x);
        Step();
        const float fTop = Body().m_vPos.y + fHeight;
        G().GetAvatar().SetPosition(XVector2f{Body().m_vPos.x, fTop});
        Body().SetVelocity({0.0f, 0.0f});
        G().GetData().m_FlagsA &= static_cast<uint8_t>(~kGrubA_OnWalkableGround);
        G().GetData().m_FlagsE &= static_cast<uint8_t>(~kGrubE_Supported);
        G().ChangeState(kGrubState_Falling);
        // The contacts of the step it stood in are gone with the ground.
        PhysicsInteraction Stale;
        while (G().GetAvatar().PopInteraction(Stale))
        {
        }
        // Until it stands, or floats still in the water.
        for (int i = 0; i < 120 && !G().TestA(kGrubA_OnWalkableGround); ++i)
        {
            const uint32_t uSounds = Step();
            if (pSounds)
                *pSounds += uSounds;
            if (G().TestA(kGrubA_InWater) && Body().m_vVel.y > -0.001f && Body().m_vVel.y < 0.001f)
                break;
        }
        return fTop;
    }
    // The damage the class values give for a fall landing at fSpeed a step
    // (MinImpactDamageVelocity 3, MaxImpactDamageVelocity 8,
    // MaxFallDamageAmount 30, the round's fall damage 1).
    static int32_t FallDamage(float fSpeed)
    {
        if (fSpeed < 3.0f)
            return 0;
        const float t = (fSpeed - 3.0f) / 5.0f;
        return static_cast<int32_t>(30.0f * (t > 1.0f ? 1.0f : t));
    }
};
} // namespace

TEST_F(GrubImpactTest, FallsHurtByTheirHeightOnLandAndNotWhenTheWaterCatchesTheGrub)
{
    const struct
    {
        float x, fHeight;
        bool bWater;
    } kCases[] = {
        {60.0f, 10.0f, false}, // below MinImpactDamageVelocity: nothing
        {60.0f, 40.0f, false}, // part of the way
        {60.0f, 120.0f, false}, // beyond MaxImpactDamageVelocity: the whole amount
        {470.0f, 60.0f, true},  // into the basin's water
    };
    for (const auto& c : kCases)
    {
        G().ClearPendingDamage();
        const float fTop = DropAndLand(c.x, c.fHeight);
        const float fFallSpeed = G().FallSpeedForHeight(fTop - Body().m_vPos.y);
        const int32_t nDamage = G().GetPendingDamage(false);
        EXPECT_EQ(G().TestA(kGrubA_InWater), c.bWater) << c.fHeight;
        if (!c.bWater)
        {
            // Truncation at the landing's measured height; within one of it.
            EXPECT_NEAR(nDamage, FallDamage(fFallSpeed), 1) << c.fHeight;
            if (c.fHeight > 100.0f)
            {
                EXPECT_EQ(nDamage, 30);
            }
            if (c.fHeight < 15.0f)
            {
                EXPECT_EQ(nDamage, 0);
            }
            else
            {
                EXPECT_GT(nDamage, 0) << c.fHeight;
            }
        }
        else
        {
            // The grub floats in the pool (it weighs no more than the
            // water): the water is no contact, so the fall does not hurt.
            EXPECT_FALSE(G().TestA(kGrubA_OnWalkableGround));
            EXPECT_GT(FallDamage(G().FallSpeedForHeight(fTop - Body().m_vPos.y)), 0);
            EXPECT_EQ(nDamage, 0);
        }
    }
}

// Under the levels' gravity a grub standing still is pressed into the
// ground a little harder than the impact-sound threshold every step; that
// is no impact. A grub dropped from any height makes one sound where it
// lands and none while it stands there after.
TEST_F(GrubImpactTest, AGrubAsksForOneImpactSoundWhenItLandsAndNoneWhileItStands)
{
    ListenForImpactSounds();
    m_World.Stand(0, 60.0f);
    uint32_t uResting = 0;
    for (int i = 0; i < 300; ++i)
        uResting += Step();
    EXPECT_TRUE(G().TestA(kGrubA_OnWalkableGround));
    EXPECT_EQ(uResting, 0u);

    for (float fHeight : {10.0f, 40.0f, 120.0f})
    {
        uint32_t uSounds = 0;
        DropAndLand(60.0f, fHeight, &uSounds);
        ASSERT_TRUE(G().TestA(kGrubA_OnWalkableGround)) << fHeight;
        for (int i = 0; i < 100; ++i)
            uSounds += Step();
        EXPECT_EQ(uSounds, 1u) << fHeight;
    }
}

TEST_F(GrubImpactTest, OpposedPushesCrushAndOnePushDoesNot)
{
    // Heavy bodies driven into the first grub from one side, then from both:
    // each contact carries the other's mass times its impulse.
    const float fX = 200.0f;
    m_World.Stand(0, fX);
    m_World.Step();
    struct Case
    {
        bool bLeft, bRight;
        bool bCrushed;
    };
    for (const Case& c : {Case{true, false, false}, Case{false, true, false}, Case{true, true, true}})
    {
        G().ClearPendingDamage();
        m_World.Stand(0, fX);
        m_World.Stand(1, c.bLeft ? fX - 4.5f : 600.0f);
        m_World.Stand(2, c.bRight ? fX + 4.5f : 640.0f);
        for (uint32_t i = 1; i < 3; ++i)
        {
            G(i).GetAvatar().SetMass(200.0f);
            Body(i).m_fFriction = 0.0f;
            const float fDir = i == 1 ? 1.0f : -1.0f;
            Body(i).SetVelocity({(i == 1 ? c.bLeft : c.bRight) ? fDir * 1.0f : 0.0f, 0.0f});
        }
        Body().SetVelocity({0.0f, 0.0f});
        // In the air, so that the ground's friction does not hold them.
        for (uint32_t i = 0; i < 3; ++i)
            G(i).GetAvatar().SetPosition(XVector2f{Body(i).m_vPos.x, Body(i).m_vPos.y + 5.0f});
        // The physics step finds the contacts; the first grub's contact
        // processing weighs them.
        m_World.StepPhysicsOnly();
        G().ProcessContacts();
        if (c.bCrushed)
        {
            // CrushDamageCap 50.
            EXPECT_EQ(G().GetPendingDamage(false), 50);
        }
        else
        {
            EXPECT_EQ(G().GetPendingDamage(false), 0) << c.bLeft;
        }
    }
}

TEST_F(GrubImpactTest, ASlidingGrubSetsAStillOneSlidingWithPhysicsSliding)
{
    // A physics slide runs into a grub standing still: the standing grub's
    // contact carries type 2 and, with "PhysicsGrubSliding" on, it starts
    // sliding too, taking the other's velocity as its own.
    GameOptions::SetTrue("PhysicsGrubSliding");
    m_World.Stand(0, 200.0f);
    m_World.Stand(1, 188.0f);
    m_World.Step();
    ASSERT_TRUE(G().IsInState(kGrubState_Stable));
    G(1).StartSlide(0.0f);
    bool bSlid = false;
    for (int i = 0; i < 30 && !bSlid; ++i)
    {
        Body(1).SetVelocity({1.5f, 0.0f});
        m_World.Step();
        bSlid = G().IsInState(kGrubState_Sliding);
    }
    EXPECT_TRUE(bSlid);
    EXPECT_GT(Body().m_vVel.x, 0.0f);
    EXPECT_EQ(G().GetData().m_SlideSpeed, 0.0f);
}

// A grub blasted so lightly that it sets down without an impact to recover
// from, slide on or stand by still comes to stand once it rests on the
// ground: a grub left blasted would keep the world busy and the turn from
// ending. One blasted into the air stays blasted while it flies.
TEST_F(GrubImpactTest, ABlastedGrubThatSetsDownSoftlyStands)
{
    for (const float fPush : {0.0f, 0.2f, 1.0f})
    {
        m_World.Stand(0, 60.0f);
        for (int i = 0; i < 30; ++i)
            Step();
        ASSERT_TRUE(G().TestA(kGrubA_OnWalkableGround));
        G().Blast(XVector2f{0.0f, fPush});
        Step();
        Step();
        if (fPush > 0.5f)
        {
            EXPECT_TRUE(G().IsInState(kGrubState_Blasted)) << "in the air";
        }
        int n = 0;
        for (; n < 300 && G().IsInState(kGrubState_Blasted); ++n)
            Step();
        EXPECT_FALSE(G().IsInState(kGrubState_Blasted)) << fPush;
        for (int i = 0; i < 60; ++i)
            Step();
        EXPECT_TRUE(G().IsInState(kGrubState_Stable | kGrubState_Walking)) << fPush << " state " << G().GetCurrentState();
    }
}

// A grub blasted onto a crate, or falling onto one: the crate's contacts
// are no ground to the grub's moves, so nothing ended the flight of a grub
// that came to rest on top of one; it stayed blasted or falling, held still
// in the air by the crate, its activity busy, and the turn never ended.
// Once at rest on the crate it stands (and stays standing there).
TEST_F(GrubImpactTest, AGrubThatComesToRestOnACrateStands)
{
    constexpr float x = 60.0f, kHalf = 6.0f;
    const float fGround = m_World.Land().GroundY(x);
    AvatarHandle crate;
    crate.Create(kAS_Box, -1);
    crate.SetExtents(kHalf, kHalf);
    crate.SetPosition({x, fGround + kHalf});
    crate.GetAvatar().MakeImmovable();
    crate.SetSensor("CrateSensor");
    Postmaster::ClassifyAvatar("<Crate>", crate);
    crate.Enable();
    m_World.Land().Man().RefreshBroadphase(crate.GetIdent());

    for (const uint32_t uState : {kGrubState_Blasted, kGrubState_Falling})
    {
        // Set down softly on the crate's top, then blasted lightly there or
        // set falling onto it.
        m_World.Stand(0, x);
        G().GetAvatar().SetPosition({x, Body().m_vPos.y + 2.0f * kHalf + 1.0f});
        Body().SetVelocity({0.0f, 0.0f});
        for (int i = 0; i < 30; ++i)
            Step();
        ASSERT_GT(Body().m_vPos.y, fGround + 2.0f * kHalf) << "on the crate";
        if (uState == kGrubState_Blasted)
            G().Blast(XVector2f{0.0f, 0.2f});
        else
        {
            G().GetAvatar().SetPosition({x, Body().m_vPos.y + 3.0f});
            G().ChangeState(kGrubState_Falling);
        }
        Step();
        Step();
        int n = 0;
        for (; n < 300 && G().IsInState(uState); ++n)
            Step();
        EXPECT_FALSE(G().IsInState(uState)) << uState << " still after " << n << " steps";
        for (int i = 0; i < 60; ++i)
            Step();
        EXPECT_TRUE(G().IsInState(kGrubState_Stable)) << uState << ": " << G().GetCurrentState();
        EXPECT_GT(Body().m_vPos.y, fGround + 2.0f * kHalf) << uState << " still on the crate";
    }
    crate.Destroy();
}
