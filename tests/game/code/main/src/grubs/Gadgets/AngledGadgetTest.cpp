// The angled gadget's state machine through the projectile gadget: the end
// of the turn by state, the reset delay, the flags at the end of a shot,
// the aim without contact and the snapshot of a shot being charged.
#include <gtest/gtest.h>

#include <vector>

#include "ShotTestSupport.h"
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/ProjectileGadget.h"
#include "grubs/framework/TaskMan.h"

namespace
{
using AngledGadgetTest = ShotFixture;

} // namespace

// One started fixture serves all six rows. Each row equips the gadget afresh, forces the state,
// raises the done signal and allows a single step, so the check covers what that one step does:
// kReady, kTargetStart and kAiming must reach kDead, the other three must not.
TEST_F(AngledGadgetTest, TheEndOfTheTurnEndsTheUseBeforeChargingAndLetsAShotUnderWayFinish)
{
    SetItemGadget(kEquip_Bazooka, kShotItem);
    Start();
    const struct
    {
        uint32_t State;
        bool bEnds;
    } aCases[] = {{AngledGadget::kReady, true},     {AngledGadget::kTargetStart, true}, {AngledGadget::kAiming, true},
                  {AngledGadget::kCharging, false}, {AngledGadget::kFiring, false},     {AngledGadget::kFired, false}};
    for (const auto& c : aCases)
    {
        // The row before left kSignal_Done standing; uncleared, it would already be there in the
        // first step after Equip, before the state under test is set.
        m_Hooks.m_Signal = kSignal_None;
        Equip(kEquip_Bazooka);
        auto* p = Gadget<ProjectileGadget>(kGadget_Projectile);
        Step();
        p->SetState(c.State);
        m_Hooks.m_Signal = kSignal_Done;
        Step();
        if (c.bEnds)
            EXPECT_EQ(p->GetState(), AngledGadget::kDead) << c.State;
        else
            EXPECT_NE(p->GetState(), AngledGadget::kDead) << c.State;
        p->Unequip();
    }
}

TEST_F(AngledGadgetTest, FinishShotSetsTheResetTimeAndTheFlagsAndResettingWaitsForIt)
{
    SetItemGadget(kEquip_Bazooka, std::string("        DeploymentLimit = 2;\n") + kShotItem);
    Start();
    Equip(kEquip_Bazooka);
    auto* p = Gadget<ProjectileGadget>(kGadget_Projectile);
    // One deployment of two: only the clock runs again.
    p->Deploy();
    // Cleared after Deploy, so what the two flags show below was left by FinishShot and not by the
    // deployment.
    m_Hooks.m_abTurnFlags[kTurnFlag_GadgetUsed] = false;
    m_Hooks.m_abTurnFlags[kTurnFlag_ClockRunning] = false;
    m_pTaskMan->SetGameClock(10000);
    p->SetState(AngledGadget::kFiring);
    p->FinishShot();
    // The delay comes to 500: clock 10000 + 500 = 10500.
    EXPECT_EQ(p->GetResetTime(), 10500u);
    EXPECT_EQ(p->GetState(), AngledGadget::kFired);
    EXPECT_FALSE(m_Hooks.m_abTurnFlags[kTurnFlag_GadgetUsed]);
    EXPECT_TRUE(m_Hooks.m_abTurnFlags[kTurnFlag_ClockRunning]);
    // The last deployment: the gadget is used.
    p->Deploy();
    // Two of two deployments are made now, so the call that left this flag alone a moment ago has
    // to raise it.
    m_Hooks.m_abTurnFlags[kTurnFlag_GadgetUsed] = false;
    p->FinishShot();
    EXPECT_TRUE(m_Hooks.m_abTurnFlags[kTurnFlag_GadgetUsed]);

    // Resetting advances at the first step at or after 10 500.
    p->SetState(AngledGadget::kResetting);
    std::vector<uint32_t> Times;
    // The cap of 20 ends the loop even if the state never changes. Steps are 33 apart from 10000:
    // fifteen give 10495, still short of 10500, and the sixteenth gives 10528, where kReady
    // follows.
    for (int i = 0; i < 20 && p->GetState() == AngledGadget::kResetting; ++i)
        Times.push_back(Step().m_Time);
    EXPECT_EQ(p->GetState(), AngledGadget::kReady);
    EXPECT_EQ(Times.back(), 10528u);
    EXPECT_EQ(Times[Times.size() - 2], 10495u);
}

TEST_F(AngledGadgetTest, WithoutContactTheAimAndTheReticleStayAsTheyAre)
{
    SetItemGadget(kEquip_Bazooka, kShotItem);
    Start();
    Equip(kEquip_Bazooka);
    auto* p = Gadget<ProjectileGadget>(kGadget_Projectile);
    Step();
    ASSERT_EQ(p->GetState(), AngledGadget::kAiming);
    const size_t Before = m_Hooks.Count("HudReticle");
    // The input is pressed fully before the aim is read, so an unchanged aim means that the steps
    // ignored a held input, not that there was none.
    m_pMan->GetAimAngleHelper()->GetInput().SetPositive(0, 1.0f);
    const float fAim = m_pMan->GetAimAngleHelper()->GetAimValue();
    for (int i = 0; i < 5; ++i)
        Step(false);
    EXPECT_EQ(m_pMan->GetAimAngleHelper()->GetAimValue(), fAim);
    EXPECT_EQ(m_Hooks.Count("HudReticle"), Before);
    // One step with contact adds exactly one reticle call, which ties the silence of the five
    // steps before to the missing contact.
    Step(true);
    EXPECT_EQ(m_Hooks.Count("HudReticle"), Before + 1);
}

TEST_F(AngledGadgetTest, ASnapshotTakenWhileChargingRestoresTheStateAndTimes)
{
    SetItemGadget(kEquip_Bazooka, std::string("        LaunchDelay = 0.3;\n") + kShotItem);
    Start();
    Equip(kEquip_Bazooka);
    auto* p = Gadget<ProjectileGadget>(kGadget_Projectile);
    Step();
    Hold(p);
    Step();
    Step();
    ASSERT_EQ(p->GetState(), AngledGadget::kCharging);
    // Set by hand, so the launch time compared after the load is a known one, 4321.
    p->SetLaunchTime(4321);
    std::vector<uint8_t> Bytes(p->GetDataSize());
    EXPECT_EQ(p->SaveData(Bytes.data()), Bytes.size());
    // Both blocks are copied by value; references would follow the gadget through the steps below
    // and compare it with itself.
    const AngledGadget::Data Saved = p->GetAngledData();
    const ProjectileGadget::Data SavedShot = p->GetProjectileData();
    const uint32_t Deployments = p->GetDeploymentCount();
    Release(p);
    for (int i = 0; i < 30; ++i)
        Step();
    // Had the shot still been charging here, the state check after LoadData would pass without a
    // load.
    ASSERT_NE(p->GetState(), AngledGadget::kCharging);
    EXPECT_EQ(p->LoadData(Bytes.data()), Bytes.size());
    EXPECT_EQ(p->GetState(), AngledGadget::kCharging);
    EXPECT_EQ(p->GetLaunchTime(), Saved.m_LaunchTime);
    EXPECT_EQ(p->GetResetTime(), Saved.m_ResetTime);
    EXPECT_EQ(p->GetProjectileData().m_Charge, SavedShot.m_Charge);
    EXPECT_EQ(p->GetDeploymentCount(), Deployments);
    // The snapshot is its own words, the angled block and the base's.
    EXPECT_EQ(p->GetDataSize(), 16u + 12u + BaseGadget::kDataSize + 1u);
}
