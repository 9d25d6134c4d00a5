// The projectile gadgets against the recording payload fake: the charge,
// the launch record (velocity, aim, plane direction), bullets of a shot,
// the refused drop, the homing gadget chained, the unpowered gadget
// jumping, standing and falling, simulated shots and two equal runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "HeardSounds.h"
#include "ShotTestSupport.h"
#include "StrikeFixture.h"
#include "grubs/Gadgets/HomingGadget.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Gadgets/ProjectileGadget.h"
#include "grubs/Gadgets/UnpoweredProjectileGadget.h"
#include "grubs/Grubs/GadgetLaunchPointCache.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/framework/EquipData.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"
#include "xbase/XTigerHash.h"
#include "xmath/XVector2.h"

namespace
{
using ProjectileGadgetTest = ShotFixture;

// A shot on a real physics world, heard through the generated event
// project: the grub that holds the gadget stands somewhere of its own.
class ProjectileGadgetHeardTest : public StrikeFixture
{
protected:
    void TearDown() override
    {
        StrikeFixture::TearDown();
        m_Heard.Stop();
    }
    HeardSounds m_Heard;
};
} // namespace

// The charge of a shot held down is heard from the grub that charges it,
// from its first samples on, not from the world's origin.
TEST_F(ProjectileGadgetHeardTest, TheChargeIsHeardFromTheGrubThatHoldsTheGadget)
{
    SetItemGadget(kEquip_Bazooka, kShotItem);
    MakeWorld(false);
    // Far from the origin on purpose: (260, 180) is about 316 units away, so a sound left at (0,
    // 0) cannot pass for one at the grub.
    MakeOwner(260.0f, 180.0f);
    Start();
    m_Heard.Start(m_Dir, *m_pRoot);
    EquipOwned(kEquip_Bazooka);
    auto* p = Gadget<ProjectileGadget>(kGadget_Projectile);
    ASSERT_NE(p, nullptr);
    Frame();
    ASSERT_EQ(p->GetState(), AngledGadget::kAiming);
    // Read before the charge begins and compared after it, so the test also relies on the grub
    // standing still for that frame.
    const XVector2f vGrub = PhysicsMan::GetInstance()->GetAvatar(m_Owner.m_Index).m_vPos;
    p->GetInput().SetPositive(BaseGadget::kInput_Fire, 1.0f);
    Frame();
    ASSERT_EQ(p->GetState(), AngledGadget::kCharging);
    float afStart[3] = {}, afNow[3] = {};
    ASSERT_TRUE(m_Heard.Heard("Fendle/Weapons/PowerUp", afStart, afNow)) << "no charge plays";
    // Guards the checks below: with the grub near the origin they would hold even for a sound that
    // was never placed.
    EXPECT_GT(std::hypot(vGrub.x, vGrub.y), 100.0f);
    EXPECT_FLOAT_EQ(afStart[0], vGrub.x);
    EXPECT_FLOAT_EQ(afStart[1], vGrub.y);
    EXPECT_FLOAT_EQ(afNow[0], vGrub.x);
    EXPECT_FLOAT_EQ(afNow[1], vGrub.y);
    p->Unequip();
}

TEST_F(ProjectileGadgetTest, TheChargeTable)
{
    // The limit leaves room for the shots of all three cases from the one item.
    SetItemGadget(kEquip_Bazooka, std::string("        DeploymentLimit = 9;\n") + kShotItem);
    Start();
    struct Case
    {
        const char* pszName;
        // The step of the release is itself a charging step that adds no charge. Released at 10,
        // the loop counts 11 steps and the charge stays 10/33; held down, it grows by 1/33 a step
        // and is full after 33.
        int HeldSteps;      // steps of charging with Fire held; -1 until full
        float fComputer;    // the stored power at release, <0 none
        int ExpectedSteps;  // charging steps until firing
        float fCharge;
    } aCases[] = {
        {"held until full: launches without a release", -1, -1.0f, 33, 1.0f},
        {"released after 10 steps keeps the charge", 10, -1.0f, 11, 10.0f / 33.0f},
        {"the computer's power above 1 is limited", 0, 1.5f, 1, 1.0f},
    };
    for (const Case& c : aCases)
    {
        // The fake keeps its drops from case to case; clearing them makes the count of one below
        // mean this case's shot.
        m_Payloads.m_Drops.clear();
        Equip(kEquip_Bazooka);
        auto* p = Gadget<ProjectileGadget>(kGadget_Projectile);
        Step();
        ASSERT_EQ(p->GetState(), AngledGadget::kAiming) << c.pszName;
        Hold(p);
        Step();
        ASSERT_EQ(p->GetState(), AngledGadget::kCharging) << c.pszName;
        // The deployment is counted when charging starts, before any payload has left.
        EXPECT_EQ(p->GetDeploymentCount(), 1u) << c.pszName;
        int Steps = 0;
        // The cap of 50 is above the 33 steps of a full charge, so it ends the loop only when a
        // charge fails to finish.
        while (p->GetState() == AngledGadget::kCharging && Steps < 50)
        {
            // A HeldSteps of -1 never matches, which keeps Fire down until the charge is full.
            if (c.HeldSteps >= 0 && Steps == c.HeldSteps)
            {
                Release(p);
                // Set in the step of the release, when the gadget takes up the stored power: 1.5
                // must come out as a charge of 1.0.
                if (c.fComputer >= 0.0f)
                    m_World.m_ShotPower = c.fComputer;
            }
            const GadgetUpdate Update = Step();
            EXPECT_EQ(Update.m_CanWalk, 0) << c.pszName;
            ++Steps;
        }
        EXPECT_EQ(Steps, c.ExpectedSteps) << c.pszName;
        EXPECT_NEAR(p->GetProjectileData().m_Charge, c.fCharge, 1e-5f) << c.pszName;
        EXPECT_EQ(p->GetState(), AngledGadget::kFiring) << c.pszName;
        // In the first case Fire is still down here. The payload leaves in the step after the
        // change to firing.
        Release(p);
        Step();
        ASSERT_EQ(m_Payloads.m_Drops.size(), 1u) << c.pszName;
        const PayloadDrop& d = m_Payloads.m_Drops[0];
        // The charge runs linearly from power 2 to 10. With 10/33 it is 2 + 2.424 = 4.424, so
        // along the aim (0.6, 0.8) the velocity is about (2.65, 3.54).
        const float fPower = 2.0f + 8.0f * p->GetProjectileData().m_Charge;
        EXPECT_FLOAT_EQ(d.m_Velocity[0], 0.6f * fPower) << c.pszName;
        EXPECT_FLOAT_EQ(d.m_Velocity[1], 0.8f * fPower) << c.pszName;
        EXPECT_FLOAT_EQ(d.m_Rotation[0], 0.6f);
        EXPECT_FLOAT_EQ(d.m_Direction[1], 0.8f);
        EXPECT_EQ(d.m_Array, EquipData::GetDatum(kEquip_Bazooka));
        EXPECT_EQ(d.m_Facing, 1);
        EXPECT_EQ(d.m_GrubId, 0);
        p->Unequip();
    }
}

TEST_F(ProjectileGadgetTest, TheRandomDeviationTurnsTheAimAndKeepsThePower)
{
    SetItemGadget(kEquip_Bazooka, std::string("        AimAngleRandomVariation = 40.0;\n") + kShotItem);
    Start();
    // A fixed seed makes the deviation repeatable, so the check that the aim has turned at all
    // cannot fail by chance.
    QorSeedLogicRand(1234);
    Equip(kEquip_Bazooka);
    auto* p = Gadget<ProjectileGadget>(kGadget_Projectile);
    Step();
    Hold(p);
    // Fire is never released: the charge fills after 33 steps and launches by itself, within the
    // 40 allowed, at the full power of 10.
    for (int i = 0; i < 40 && m_Payloads.m_Drops.empty(); ++i)
        Step();
    ASSERT_EQ(m_Payloads.m_Drops.size(), 1u);
    const PayloadDrop& d = m_Payloads.m_Drops[0];
    // The table math keeps the length to within its precision.
    EXPECT_NEAR(std::sqrt(d.m_Velocity[0] * d.m_Velocity[0] + d.m_Velocity[1] * d.m_Velocity[1]), 10.0f, 1e-2f);
    // At most 20 degrees away from (0.6, 0.8), and turned.
    const float fCos = d.m_Rotation[0] * 0.6f + d.m_Rotation[1] * 0.8f;
    // The variation of 40 degrees is the whole width, 20 to each side, and cos 20 degrees is
    // 0.9397. The upper bound asks for a turn of at least about 0.08 degrees.
    EXPECT_GE(fCos, 0.9396f);
    EXPECT_LT(fCos, 0.999999f);
    // The velocity must follow the turned aim, not the original one.
    EXPECT_FLOAT_EQ(d.m_Velocity[0], d.m_Rotation[0] * 10.0f);
}

TEST_F(ProjectileGadgetTest, ThreeBulletsLeaveTwoHundredMillisecondsApartCountedInSteps)
{
    SetItemGadget(kEquip_Bazooka, std::string("        NumBulletsPerShot = 3;\n        DelayBetweenBullets = 0.2;\n"
                                      "        LaunchDelay = 0.1;\n") + kShotItem);
    Start();
    Equip(kEquip_Bazooka);
    auto* p = Gadget<ProjectileGadget>(kGadget_Projectile);
    Step();
    Hold(p);
    Step();
    Release(p);
    const uint32_t Released = Step().m_Time;
    // The launch time is a deadline in milliseconds, not a step. At 33 ms a step, three steps make
    // 99 and miss the 100, so the first bullet leaves at the fourth, 132 ms after the release.
    EXPECT_EQ(p->GetLaunchTime(), Released + 100);
    for (int i = 0; i < 40; ++i)
        Step();
    ASSERT_EQ(m_Payloads.m_Drops.size(), 3u);
    const uint32_t t = m_Payloads.m_Drops[0].m_Time;
    EXPECT_EQ(t, Released + 132);
    // Deadlines of 200 ms checked once per 33 ms step: 7 steps each.
    EXPECT_EQ(m_Payloads.m_Drops[1].m_Time, t + 231);
    // The wait starts again when a bullet really leaves: six steps make 198 ms and fall short of
    // 200, seven make 231. The bullets therefore leave 132, 363 and 594 ms after the release;
    // counted from the 100 ms deadline, the second would already leave at 330.
    EXPECT_EQ(m_Payloads.m_Drops[2].m_Time, t + 462);
    EXPECT_EQ(p->GetState(), AngledGadget::kDead);
    EXPECT_EQ(m_Hooks.Count("TurnFlag(2,1)") > 0, true);
}

TEST_F(ProjectileGadgetTest, AZeroOffsetAndVelocityGiveThePlaneDirectionDown)
{
    // Both ends of the power range are zero, so the velocity is zero whatever the charge and
    // cannot supply a direction.
    SetItemGadget(kEquip_Bazooka, std::string("        MinShotPower = 0.0;\n        MaxShotPower = 0.0;\n") + kShotItem);
    Start();
    Equip(kEquip_Bazooka);
    auto* p = Gadget<ProjectileGadget>(kGadget_Projectile);
    Step();
    Hold(p);
    for (int i = 0; i < 40 && m_Payloads.m_Drops.empty(); ++i)
        Step();
    ASSERT_EQ(m_Payloads.m_Drops.size(), 1u);
    EXPECT_EQ(m_Payloads.m_Drops[0].m_Direction[0], 0.0f);
    EXPECT_EQ(m_Payloads.m_Drops[0].m_Direction[1], -1.0f);
    // An offset gives its own direction.
    m_World.m_Offset[0] = 3.0f;
    // (3, -4) has length 5, so the direction becomes (0.6, -0.8) although the velocity is still
    // zero.
    m_World.m_Offset[1] = -4.0f;
    Equip(kEquip_Bazooka);
    Step();
    Hold(p);
    // The first drop is still in the list, so this waits for a second one.
    for (int i = 0; i < 40 && m_Payloads.m_Drops.size() < 2; ++i)
        Step();
    ASSERT_EQ(m_Payloads.m_Drops.size(), 2u);
    EXPECT_FLOAT_EQ(m_Payloads.m_Drops[1].m_Direction[0], 0.6f);
    EXPECT_FLOAT_EQ(m_Payloads.m_Drops[1].m_Direction[1], -0.8f);
    EXPECT_FLOAT_EQ(m_Payloads.m_Drops[1].m_Position[0], 3.0f);
}

TEST_F(ProjectileGadgetTest, ARefusedDropReturnsToAimingWithTheClockRunningAndNoPayloadManagerReportsOnce)
{
    SetItemGadget(kEquip_Bazooka, std::string("        DeploymentLimit = 3;\n") + kShotItem);
    Start();
    // The launch fails in two ways: first the manager is there but the payload does not fit, then
    // there is no manager at all. Both must leave the gadget in the same state; they differ in the
    // assert alone.
    for (bool bManager : {true, false})
    {
        if (bManager)
            m_Payloads.m_bFits = false;
        else
            PayloadSeam::SetHooks(nullptr);
        Equip(kEquip_Bazooka);
        // Made anew in each round, so the count covers that round's asserts and not the ones
        // before.
        AssertCatcher Catcher;
        auto* p = Gadget<ProjectileGadget>(kGadget_Projectile);
        Step();
        Hold(p);
        Step();
        Release(p);
        Step();
        // Cleared by hand just before the step that fails to launch, so finding it set afterwards
        // proves that the gadget set it again.
        m_Hooks.m_abTurnFlags[kTurnFlag_ClockRunning] = false;
        Step();
        EXPECT_EQ(p->GetState(), AngledGadget::kReady) << bManager;
        // The failed launch still counts as a deployment. The count is 1 in the second round too,
        // so it starts over when the item is equipped.
        EXPECT_EQ(p->GetDeploymentCount(), 1u) << bManager;
        EXPECT_TRUE(m_Hooks.m_abTurnFlags[kTurnFlag_ClockRunning]) << bManager;
        EXPECT_TRUE(m_Payloads.m_Drops.empty());
        EXPECT_EQ(Catcher.Count(), bManager ? 0u : 1u) << (Catcher.Count() ? Catcher.Expressions().front() : "");
        // It aims again.
        Step();
        EXPECT_EQ(p->GetState(), AngledGadget::kAiming);
        Equip(kEquip_Nothing);
    }
    // The second round took the fake away; it is put back so that the rest of the fixture finds it
    // in place.
    PayloadSeam::SetHooks(&m_Payloads);
}

TEST_F(ProjectileGadgetTest, TheHomingGadgetTargetsThenChainedFiresAtTheMinimumPowerOnRelease)
{
    SetItemGadget(kEquip_HomingMissile, kShotItem);
    Start();
    Equip(kEquip_HomingMissile);
    auto* p = Gadget<HomingGadget>(kGadget_Homing);
    // Sets the chained flag directly, in place of a gadget that would chain this one. It is set
    // after equipping and before the first step.
    const_cast<BaseGadget::Data&>(p->GetData()).m_Flags |= BaseGadget::kFlag_Chained;
    TargetHelper* pTarget = m_pMan->GetTargetHelper();
    Step();
    EXPECT_EQ(p->GetState(), AngledGadget::kTargetStart);
    Step();
    EXPECT_EQ(p->GetState(), AngledGadget::kTargeting);
    Step();
    // The point is set before AltFire confirms it, since the step that sees the press takes the
    // target.
    pTarget->SetPosition(40.0f, 50.0f);
    pTarget->GetInput().SetPositive(TargetHelper::kInput_AltFire, 1.0f);
    for (int i = 0; i < 5 && p->GetState() == AngledGadget::kTargeting; ++i)
        Step();
    EXPECT_EQ(p->GetState(), AngledGadget::kWaitRelease);
    // The confirming sound must play once, however many steps the loop above has taken.
    EXPECT_EQ(m_World.Count("Sound(Fendle/Weapons/HomingTarget)"), 1u);
    // Fire is not down: straight to firing, deployed, at the minimum power.
    Step();
    EXPECT_EQ(p->GetState(), AngledGadget::kFiring);
    EXPECT_EQ(p->GetDeploymentCount(), 1u);
    Step();
    ASSERT_EQ(m_Payloads.m_Drops.size(), 1u);
    const PayloadDrop& d = m_Payloads.m_Drops[0];
    // A chained shot has no charging phase, so the power is the lower end of the range: 0.6 x 2 =
    // 1.2.
    EXPECT_FLOAT_EQ(d.m_Velocity[0], 0.6f * 2.0f);
    EXPECT_FLOAT_EQ(d.m_Target[0], pTarget->GetX());
    EXPECT_FLOAT_EQ(d.m_Target[1], pTarget->GetY());
    EXPECT_EQ(d.m_Target[2], 0.0f);
}

TEST_F(ProjectileGadgetTest, TheUnpoweredGadgetJumpingStandingAndFalling)
{
    SetItemGadget(kEquip_PoisonGun, std::string("        CanDeployWhileJumping = true;\n        LaunchDelay = 0.1;\n") + kShotItem);
    Start();
    enum
    {
        kJumping,
        kStanding,
        kFalling
    };
    for (int Mode : {kJumping, kStanding, kFalling})
    {
        m_Payloads.m_Drops.clear();
        Equip(kEquip_PoisonGun);
        auto* p = Gadget<UnpoweredProjectileGadget>(kGadget_PoisonGun);
        GadgetUpdate Update;
        // Contact and readiness are the same in all three modes, so any difference in the outcome
        // comes from the jumping and falling flags.
        Update.m_Contact = 1;
        Update.m_Ready = 1;
        Update.m_Jumping = Mode == kJumping;
        Update.m_Falling = Mode == kFalling;
        Fire(p);
        const uint32_t Pressed = StepWith(Update).m_Time;
        uint32_t Fired = 0;
        // 80 steps are 2640 ms, enough for the launch and for the 1500 ms wait that follows it.
        for (int i = 0; i < 80; ++i)
        {
            const uint32_t Before = p->GetState();
            const uint32_t Time = StepWith(Update).m_Time;
            // Catches the first step that leaves kFired by comparing the state on both sides of
            // the step; the test for zero keeps a later change from overwriting it.
            if (Before == AngledGadget::kFired && p->GetState() != AngledGadget::kFired && Fired == 0)
                Fired = Time;
        }
        if (Mode == kFalling)
        {
            EXPECT_TRUE(m_Payloads.m_Drops.empty());
            // A press while falling is refused outright: it neither launches nor uses up a
            // deployment.
            EXPECT_EQ(p->GetDeploymentCount(), 0u);
            continue;
        }
        ASSERT_EQ(m_Payloads.m_Drops.size(), 1u) << Mode;
        // Standing, 165 ms are five steps: four to get past the 100 ms delay (three make only 99)
        // and the one step that the jumping shot takes as well.
        const uint32_t Launched = m_Payloads.m_Drops[0].m_Time;
        // Jumping: the state changes in the step of the press and the
        // payload leaves in the next; standing: "LaunchDelay" later.
        EXPECT_EQ(Launched, Mode == kJumping ? Pressed + 33 : Pressed + 165) << Mode;
        // The next state change 1500 ms after the change to firing.
        EXPECT_GE(Fired, Launched - 33 + 1500) << Mode;
        // The window is one step wide: the wait ends at the first step past 1500 ms. That is the
        // 46th, at 1518 ms.
        EXPECT_LT(Fired, Launched - 33 + 1533) << Mode;
        // Random power within the range.
        const float fSpeed = std::sqrt(m_Payloads.m_Drops[0].m_Velocity[0] * m_Payloads.m_Drops[0].m_Velocity[0] +
                                       m_Payloads.m_Drops[0].m_Velocity[1] * m_Payloads.m_Drops[0].m_Velocity[1]);
        EXPECT_GE(fSpeed, 2.0f);
        // The power is random, so just the limits of 2 and 10 can be checked, with no exact value.
        EXPECT_LE(fSpeed, 10.0f);
        EXPECT_EQ(p->GetState(), AngledGadget::kDead) << Mode;
        // The poison gun leaves the pose alone at the end.
    }
}

// The wait after a shot is cleared on the way back to ready: otherwise the
// gadget fires again by itself at the next step.
TEST_F(ProjectileGadgetTest, AnUnpoweredGadgetWithDeploymentsLeftWaitsForAnotherPress)
{
    SetItemGadget(kEquip_PoisonGun, std::string("        DeploymentLimit = 2;\n") + kShotItem);
    Start();
    Equip(kEquip_PoisonGun);
    auto* p = Gadget<UnpoweredProjectileGadget>(kGadget_PoisonGun);
    Fire(p);
    // 120 steps are almost four seconds, well past the 1500 ms wait, so a shot that the gadget
    // fired by itself would show up in the count.
    for (int i = 0; i < 120; ++i)
        Step();
    EXPECT_EQ(m_Payloads.m_Drops.size(), 1u);
    EXPECT_EQ(p->GetState(), AngledGadget::kReady);
    EXPECT_EQ(p->GetWaitTime(), 0u);
    Fire(p);
    for (int i = 0; i < 120; ++i)
        Step();
    // The drops are not cleared in between: two in all means one for each press.
    EXPECT_EQ(m_Payloads.m_Drops.size(), 2u);
}

TEST_F(ProjectileGadgetTest, ASimulatedShotShowsNothingAndLeavesNoResidueForTheRealShot)
{
    SetItemGadget(kEquip_Bazooka, std::string("        AimAngleRandomVariation = 30.0;\n") + kShotItem);
    Start();
    auto Shoot = [&](bool bSimulating) {
        m_TaskHooks.m_bSimulating = bSimulating;
        // The simulation starts from the present game time, so both shots see time run on
        // normally.
        m_TaskHooks.m_SimulationTime = Now();
        // Seeding again in each call gives both shots the same random numbers; without it their
        // deviations would differ and the comparison below would mean nothing.
        QorSeedLogicRand(77);
        Equip(kEquip_Bazooka);
        auto* p = Gadget<ProjectileGadget>(kGadget_Projectile);
        // Cleared after Equip(), so the presentation calls counted are those of the steps and the
        // shot.
        m_Hooks.m_Log.clear();
        m_World.m_Log.clear();
        Step();
        Hold(p);
        Step();
        // The charge is left partial, so the comparison also covers the steps counted while
        // charging.
        for (int i = 0; i < 9; ++i)
            Step();
        Release(p);
        for (int i = 0; i < 40; ++i)
            Step();
        m_TaskHooks.m_bSimulating = false;
        return p->GetState();
    };
    Shoot(true);
    EXPECT_EQ(m_Hooks.PresentationCalls(), 0u);
    EXPECT_EQ(m_World.PresentationCalls(), 0u);
    ASSERT_EQ(m_Payloads.m_Drops.size(), 1u);
    // A copy, because the list is cleared before the real shot; the second drop can stay a
    // reference.
    const PayloadDrop Simulated = m_Payloads.m_Drops[0];
    m_Payloads.m_Drops.clear();
    Shoot(false);
    // Shows that the counter works: the zeros of the simulated shot would prove little if a real
    // one made no calls either.
    EXPECT_GT(m_Hooks.PresentationCalls(), 0u);
    ASSERT_EQ(m_Payloads.m_Drops.size(), 1u);
    const PayloadDrop& Real = m_Payloads.m_Drops[0];
    // Compared byte by byte: the real shot must repeat the simulated one exactly, not just
    // closely.
    EXPECT_EQ(std::memcmp(Simulated.m_Velocity, Real.m_Velocity, sizeof(Real.m_Velocity)), 0);
    EXPECT_EQ(std::memcmp(Simulated.m_Rotation, Real.m_Rotation, sizeof(Real.m_Rotation)), 0);
    EXPECT_EQ(Simulated.m_RandomSeed, Real.m_RandomSeed);
}

// The shot's launch point is the grub statistics' cached launch data of
// the grub's class and the item: the sample at the aim, its x mirrored for
// a grub facing left; an item without data, or no statistics at all,
// answers zeros (the shot leaves the grub's centre). The movement
// utilities (the rope) read the same cache, and say when it has no data.
TEST_F(ProjectileGadgetTest, TheLaunchPointComesFromTheGrubStatisticsCache)
{
    ShotWorldHooks Defaults;
    MovementHooks Movement;
    // The nines are in no answer expected here, so a value that was not written cannot pass for a
    // zero.
    float afDirection[3] = {9.0f, 9.0f, 9.0f}, afOffset[3] = {9.0f, 9.0f, 9.0f};
    float afRopeDir[2] = {9.0f, 9.0f}, afRopeOffset[2] = {9.0f, 9.0f};
    // The case without statistics can be checked only while no instance exists, so it comes before
    // the one made below and is skipped if there already is one.
    if (!GrubStats::FindInstance())
    {
        Defaults.GetLaunchPoint(0, kEquip_Bazooka, 1, 0.5f, afDirection, afOffset);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(afDirection[i] + afOffset[i], 0.0f) << i;
        EXPECT_FALSE(Movement.GetLaunchPoint(0, kEquip_Bazooka, 1, 0.5f, afRopeDir, afRopeOffset));
    }
    GrubStats* pStats = QorNewTask<GrubStats>();
    pStats->AddRef();
    // Grub 2's class has row 0, where the bazooka goes level from (4, 5)
    // at f = 0.5 and up at f = 0.
    GadgetLaunchPointCache& rCache = pStats->GetLaunchPointCache();
    rCache.SetMaxEquips(GadgetLaunchPointCache::kFileMaxEquips);
    rCache.FindOrAddClass(0x1234u);
    // A sample holds the direction and then the offset. All of them point up with the offset (4,
    // 9), except number 45, which is the one that an aim of 0.5 reads.
    std::vector<GadgetLaunchPointCache::Sample> samples(GadgetLaunchPointCache::kAimSamples, {0.0f, 1.0f, 4.0f, 9.0f});
    samples[45] = {1.0f, 0.0f, 8.0f, 5.0f};
    rCache.SetEquip(0, kEquip_Bazooka, samples);
    std::vector<uint8_t> data(pStats->GetDataSize());
    pStats->SaveData(data.data());
    int32_t nRow = 0;
    // The row of grub 2 is set by way of a snapshot: save, overwrite the third int32_t of
    // m_LaunchRows with 0, load again. This relies on SaveData() placing Data at the start of the
    // buffer.
    std::memcpy(data.data() + offsetof(GrubStats::Data, m_LaunchRows) + 2 * sizeof(int32_t), &nRow, sizeof(nRow));
    pStats->LoadData(data.data());
    const struct
    {
        // A Facing of 0 turns the sign of x in both the direction and the offset and leaves y
        // alone: (8, 5) becomes (-8, 5).
        int32_t nEquip, Facing;
        float fAim;
        float afDirection[2], afOffset[2];
    } aCases[] = {{kEquip_Bazooka, 1, 0.5f, {1.0f, 0.0f}, {8.0f, 5.0f}},
                  {kEquip_Bazooka, 0, 0.5f, {-1.0f, 0.0f}, {-8.0f, 5.0f}},
                  {kEquip_Bazooka, 1, 0.0f, {0.0f, 1.0f}, {4.0f, 9.0f}},
                  {kEquip_Grenade, 1, 0.5f, {0.0f, 0.0f}, {0.0f, 0.0f}}};
    for (const auto& c : aCases)
    {
        Defaults.GetLaunchPoint(2, c.nEquip, c.Facing, c.fAim, afDirection, afOffset);
        EXPECT_NEAR(afDirection[0], c.afDirection[0], 1e-5f) << c.nEquip << " " << c.Facing << " " << c.fAim;
        EXPECT_NEAR(afDirection[1], c.afDirection[1], 1e-5f);
        EXPECT_NEAR(afOffset[0], c.afOffset[0], 1e-5f);
        EXPECT_NEAR(afOffset[1], c.afOffset[1], 1e-5f);
        EXPECT_EQ(afDirection[2], 0.0f);
        EXPECT_EQ(afOffset[2], 0.0f);
        const bool bKnown = c.nEquip == kEquip_Bazooka;
        // Filled with nines again, so the values of the case before cannot satisfy the comparison
        // with the shot's answer.
        afRopeDir[0] = afRopeDir[1] = afRopeOffset[0] = afRopeOffset[1] = 9.0f;
        // The two readers differ for an item without data: the shot gets zeros, the movement
        // utilities get false.
        EXPECT_EQ(Movement.GetLaunchPoint(2, c.nEquip, c.Facing, c.fAim, afRopeDir, afRopeOffset), bKnown);
        if (bKnown)
            for (int i = 0; i < 2; ++i)
            {
                EXPECT_EQ(afRopeDir[i], afDirection[i]) << i;
                EXPECT_EQ(afRopeOffset[i], afOffset[i]) << i;
            }
    }
    // Two idents outside the grubs' range and one grub that was given no row: all three are
    // answered with false.
    for (int32_t Grub : {-1, 1, 99})
        EXPECT_FALSE(Movement.GetLaunchPoint(Grub, kEquip_Bazooka, 1, 0.5f, afRopeDir, afRopeOffset)) << Grub;
    pStats->Release();
}

namespace
{
// Every snapshot byte of the manager and its children.
std::vector<uint8_t> SaveAll(GadgetMan* pMan)
{
    std::vector<uint8_t> Bytes;
    auto Add = [&](TaskObject* p) {
        const size_t At = Bytes.size();
        // Grown first and addressed afterwards, because resizing can move the buffer; At stays
        // good as an index where a pointer would not.
        Bytes.resize(At + p->GetDataSize());
        p->SaveData(Bytes.data() + At);
    };
    Add(pMan);
    for (TaskObject* p = pMan->GetFirstChild(); p; p = p->GetNextSibling())
        Add(p);
    return Bytes;
}

// The bytes carry no names or sizes, so the manager must have the same children in the same order
// as when SaveAll() ran. The value returned by each LoadData() is the distance to the next
// object's bytes.
void LoadAll(GadgetMan* pMan, const std::vector<uint8_t>& Bytes)
{
    uint32_t At = pMan->LoadData(Bytes.data());
    for (TaskObject* p = pMan->GetFirstChild(); p; p = p->GetNextSibling())
        At += p->LoadData(Bytes.data() + At);
}
} // namespace

TEST_F(ProjectileGadgetTest, TwoRunsOfTheSameShotsGiveEqualStateHashes)
{
    const std::string Limit = "        DeploymentLimit = 2;\n        AimAngleRandomVariation = 25.0;\n";
    const std::string Direct = "        SetGrubTargetedFlags = true;\n        DirectFireMaxRange = 100.0;\n"
                               "        BetweenShotDelay = 0.2;\n        NozelSize = 3;\n        FlowRate = 10.0;\n"
                               "        WaterSpread = 0.5;\n        WaterPresure = 4.0;\n        SquirtDuration = 0.3;\n";
    const int32_t aItems[] = {kEquip_Bazooka, kEquip_Shotgun,       kEquip_MachinePistol, kEquip_WaterPistol,
                              kEquip_Yak,     kEquip_Electromagnet, kEquip_PoisonGun,     kEquip_HomingMissile};
    // All eight items get the same combined text, so one definition serves every kind of gadget in
    // the run.
    for (int32_t Item : aItems)
        SetItemGadget(Item, Limit + Direct + kShotItem);
    Start();
    m_World.m_GrubCount = 6;
    m_World.m_RayFraction = 0.25f;
    m_World.m_RayAvatar = 101;
    auto Run = [&]() {
        // The world's own state starts over as its managers' snapshots
        // would restore it.
        QorSeedLogicRand(99);
        // These belong to the fake world, which SaveAll() does not cover, so they have to be reset
        // by hand or the second run would start with different values.
        m_World.m_NextActivity = 0;
        m_World.m_NextEffect = 0;
        m_World.m_ShotPower = 0.0f;
        std::vector<std::vector<uint8_t>> Hashes;
        // 16 rounds go through the eight items twice, the second time on top of the state left by
        // the first.
        for (int32_t Round = 0; Round < 16; ++Round)
        {
            m_Hooks.m_Signal = kSignal_None;
            Equip(aItems[Round % 8], Round % 2, Round % 3);
            for (int32_t s = 0; s < 60; ++s)
            {
                // Fetched anew in every step, as the current gadget can change during a round.
                BaseGadget* p = m_pMan->GetCurrentGadget();
                // Fire goes down at steps 2, 13, 24 and so on, and up five steps later. The press
                // at step 57 has no release within the 60 steps, so a round ends with Fire held.
                if (s % 11 == 2)
                    Hold(p);
                if (s % 11 == 7)
                    Release(p);
                GadgetUpdate Update;
                // Contact is lost at every fifth step and the facing changes at steps 20 and 40,
                // so the gadgets also meet interruptions in the middle of a shot.
                Update.m_Contact = s % 5 != 0;
                Update.m_Supported = 1;
                Update.m_Ready = 1;
                Update.m_Facing = (s / 20) % 2;
                StepWith(Update);
            }
            // The gadgets' own state (the helpers' input masks follow the
            // input links, which are not game state).
            std::vector<uint8_t> Bytes;
            for (TaskObject* q = m_pMan->GetFirstChild(); q; q = q->GetNextSibling())
                if (q->GetClass()->IsKindOf(&BaseGadget::c_class))
                {
                    const size_t At = Bytes.size();
                    Bytes.resize(At + q->GetDataSize());
                    q->SaveData(Bytes.data() + At);
                }
            XTigerHash Hash;
            Hash.Init();
            Hash.Update(Bytes.data(), Bytes.size());
            const uint8_t* pDigest = Hash.Finish();
            // The digest is 24 bytes long and is copied, because Hash ends with this round.
            Hashes.emplace_back(pDigest, pDigest + 24);
            // Put away only after hashing, so the hash describes the gadget while it is still
            // equipped.
            Equip(kEquip_Nothing);
        }
        return Hashes;
    };
    m_pTaskMan->SetGameClock(5000);
    // Taken before the first run, so the second one can start from the very same bytes.
    const std::vector<uint8_t> Begin = SaveAll(m_pMan);
    const auto First = Run();
    const size_t FirstDrops = m_Payloads.m_Drops.size();
    LoadAll(m_pMan, Begin);
    // Gadgets store deadlines as clock times, as the launch time does, so the clock has to go back
    // together with the snapshot.
    m_pTaskMan->SetGameClock(5000);
    const auto Second = Run();
    ASSERT_EQ(First.size(), Second.size());
    for (size_t i = 0; i < First.size(); ++i)
        ASSERT_TRUE(First[i] == Second[i]) << "round " << i;
    // Equal hashes would also come from two runs in which nothing was fired; this makes sure that
    // shots were made.
    EXPECT_GT(FirstDrops, 4u);
    EXPECT_EQ(m_Payloads.m_Drops.size(), 2 * FirstDrops);
    // The drops were not cleared between the runs, so shot i of the second run lies FirstDrops
    // places further on.
    for (size_t i = 0; i < FirstDrops; ++i)
        EXPECT_EQ(std::memcmp(&m_Payloads.m_Drops[i].m_Velocity, &m_Payloads.m_Drops[FirstDrops + i].m_Velocity, 12), 0) << i;
}
