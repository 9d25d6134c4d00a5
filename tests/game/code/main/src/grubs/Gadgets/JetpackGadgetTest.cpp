// The jetpack: fuel and its display, burning, steering and braking, the
// height limit, take-off, the first upward step and the end of a flight.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MovementTestSupport.h"
#include "grubs/Gadgets/JetpackGadget.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Gadgets/ParachuteGadget.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/TaskMan.h"

namespace
{
const char kJetpackItem[] = "        MinVerticalThrust = 0.1;\n        MaxVerticalThrust = 0.5;\n"
                            "        MaxHorizontalThrust = 0.3;\n        DeltaHorizontalThrust = 1.0;\n"
                            "        DeltaVerticalThrust = 2.0;\n        UpwardsThrustWhenNotBoosting = 0.02;\n"
                            "        MaxHorizontalSpeed = 5.0;\n        MaxVerticalSpeed = 5.0;\n"
                            "        MaxSpeedThrustReduction = 0.5;\n        CanDeployWhileJumping = true;\n"
                            "        Chaining = { Parachute = \"kGadget_Parachute\"; }\n";

class JetpackTest : public MovementFixture
{
protected:
    void StartJetpack(float fBurnRate = 1.0f, float fUpwards = 0.02f)
    {
        std::string Item = kJetpackItem;
        Item.replace(Item.find("0.02;"), 5, std::to_string(fUpwards) + ";");
        SetItemGadget(kEquip_JetPack, Item + "        FuelBurnRate = " + std::to_string(fBurnRate) + ";\n");
        Start();
    }
    JetpackGadget* Jet() { return Gadget<JetpackGadget>(kGadget_JetPack); }
    const JetpackGadget::Data& D() { return Jet()->GetJetpackData(); }
    // Equips and takes off: one click, the start step; now flying.
    void TakeOff()
    {
        EquipGrub(kEquip_JetPack);
        Jet()->GetJetpackInput().SetClickPositive(JetpackGadget::kIn_Fire, 1.0f);
        StepWorld(true);
        StepWorld(true);
        ASSERT_EQ(D().m_State, JetpackGadget::kState_Flying);
    }
    void Hold(uint32_t Input, float fValue)
    {
        if (fValue > 0.0f)
            Jet()->GetJetpackInput().SetPositive(Input, fValue);
        else if (fValue < 0.0f)
            Jet()->GetJetpackInput().SetNegative(Input, fValue);
        else
            Jet()->GetJetpackInput().SetReleased(Input, 0.0f);
    }
};
} // namespace

TEST_F(JetpackTest, InfiniteFuelNeverChangesAndIsNeverShown)
{
    StartJetpack();
    m_Move.m_bInfiniteFuel = true;
    TakeOff();
    Hold(JetpackGadget::kIn_AimUpDown, 1.0f);
    Hold(JetpackGadget::kIn_WalkLeftRight, 1.0f);
    for (int i = 0; i < 20; ++i)
        StepWorld(false);
    EXPECT_EQ(D().m_Fuel, 10.0f);
    EXPECT_EQ(m_Move.Count("Fuel("), 0u);
    EXPECT_EQ(m_Hooks.Count("Hud(6,1)"), 0u);
    EXPECT_EQ(D().m_State, JetpackGadget::kState_Flying);
}

TEST_F(JetpackTest, HalfAUnitOfFuelEndsTheFlightTheStepAfterGoingNegativeWithoutShowingIt)
{
    StartJetpack();
    m_Move.m_Fuel = 0.5f;
    TakeOff();
    EXPECT_EQ(m_Hooks.Count("Hud(6,1)"), 1u);
    Hold(JetpackGadget::kIn_AimUpDown, 1.0f);
    StepWorld(false);
    EXPECT_EQ(D().m_Fuel, -0.5f);
    // Shown before the burn: 0.5 truncated.
    EXPECT_EQ(m_Move.Count("Fuel(0)"), 1u);
    const size_t Shown = m_Move.Count("Fuel(");
    StepWorld(false);
    EXPECT_EQ(D().m_State, JetpackGadget::kState_Ending);
    EXPECT_EQ(m_Move.Count("Fuel("), Shown);
    StepWorld(false);
    // No deployments left: the item's after-fire behaviour, finished.
    EXPECT_EQ(D().m_State, JetpackGadget::kState_Finished);
    EXPECT_FALSE(Jet()->IsEquipped());
}

TEST_F(JetpackTest, EachUsedDirectionBurnsTheRateAndARateOfZeroOrLessBurnsOne)
{
    struct Row
    {
        float Rate;
        bool bSide, bUp;
        float Burnt;
    } const aRows[] = {{2.0f, true, false, 2.0f}, {2.0f, true, true, 4.0f}, {0.0f, false, true, 1.0f},
                       {-3.0f, true, true, 2.0f}, {1.0f, false, false, 0.0f}};
    for (const Row& r : aRows)
    {
        StopManager();
        StartJetpack(r.Rate);
        TakeOff();
        Hold(JetpackGadget::kIn_WalkLeftRight, r.bSide ? -1.0f : 0.0f);
        Hold(JetpackGadget::kIn_AimUpDown, r.bUp ? 1.0f : 0.0f);
        StepWorld(false);
        EXPECT_EQ(10.0f - D().m_Fuel, r.Burnt) << r.Rate << " " << r.bSide << " " << r.bUp;
        m_pMan->Deselect();
    }
}

TEST_F(JetpackTest, WithNoSteeringTheGrubIsBrakedByAThirtiethOfItsSpeed)
{
    StartJetpack(1.0f, 0.0f);
    TakeOff();
    GrubBody().m_vVel = {2.0f, 0.0f};
    const GadgetUpdate U = StepWorld(false);
    ASSERT_TRUE(U.m_Push.m_bSet);
    EXPECT_FLOAT_EQ(U.m_Push.m_Value.x, -0.033f * 2.0f);
    EXPECT_EQ(D().m_HorizontalThrust, 0.0f);
    // With the physics: vx (1 - 0.033 / mass) after the step.
    EXPECT_NEAR(GrubBody().m_vVel.x, 2.0f * (1.0f - 0.033f), 1e-4f);
}

TEST_F(JetpackTest, AboveTheHeightOfAThousandThereIsNoVerticalPush)
{
    StartJetpack();
    TakeOff();
    GrubBody().m_vPos = {0.0f, 1000.5f};
    Hold(JetpackGadget::kIn_AimUpDown, 1.0f);
    Hold(JetpackGadget::kIn_WalkLeftRight, 1.0f);
    const GadgetUpdate U = StepWorld(false);
    ASSERT_TRUE(U.m_Push.m_bSet);
    EXPECT_EQ(U.m_Push.m_Value.y, 0.0f);
    EXPECT_GT(U.m_Push.m_Value.x, 0.0f);
    EXPECT_EQ(U.m_NewFacing.m_Value, 1);
}

TEST_F(JetpackTest, StandingGrubsGetTheTakeOffPushOnlyInStepsWithNegligibleThrust)
{
    StartJetpack(1.0f, 0.0f);
    TakeOff();
    GrubBody().m_vVel = {0.0f, 0.1f};
    GadgetUpdate U = StepWorld(true);
    ASSERT_TRUE(U.m_Push.m_bSet);
    EXPECT_FLOAT_EQ(U.m_Push.m_Value.y, 0.5f - 0.1f);
    // Thrusting up while standing: the thrust replaces the take-off push.
    Hold(JetpackGadget::kIn_AimUpDown, 1.0f);
    U = StepWorld(true);
    EXPECT_FLOAT_EQ(U.m_Push.m_Value.y, D().m_VerticalThrust);
}

TEST_F(JetpackTest, TheFirstUpwardStepFromRestIsTheMinimumPlusOneDelta)
{
    StartJetpack();
    TakeOff();
    Hold(JetpackGadget::kIn_AimUpDown, 1.0f);
    const GadgetUpdate U = StepWorld(false);
    EXPECT_FLOAT_EQ(U.m_Push.m_Value.y, 0.1f + 2.0f * 0.033f);
    EXPECT_EQ(Jet()->GetLoopEffectKey(), std::string("BoostFX"));
    EXPECT_EQ(m_Move.Count("LoopOn(Fendle/Utilities/JetPackLoop)"), 1u);
    Hold(JetpackGadget::kIn_AimUpDown, 0.0f);
    const GadgetUpdate U2 = StepWorld(false);
    EXPECT_FLOAT_EQ(U2.m_Push.m_Value.y, 0.02f);
    EXPECT_EQ(Jet()->GetLoopEffectKey(), std::string("LoopFX"));
    bool abFlags[2];
    Jet()->GetGadgetData(abFlags);
    EXPECT_FALSE(abFlags[0]);
}

// The movement hooks' own looping sounds (the fixture's fake stands aside):
// each is a sound entity the gadget made as its child, one per event, so it
// is saved with the gadget's subtree. Starting one ties it to the grub's
// avatar where it stands; nothing starts or stops, and none is playing,
// while the computer player simulates.
TEST_F(JetpackTest, TheLoopSoundsAreTheGadgetsOwnSoundEntitiesSavedWithItAndStartedAtTheGrub)
{
    StartJetpack();
    BaseSound* pIdle = FindLoopSound("Fendle/Utilities/JetPackIdle");
    BaseSound* pLoop = FindLoopSound("Fendle/Utilities/JetPackLoop");
    BaseSound* pChute = FindLoopSound("Fendle/Utilities/ParachuteLoop");
    ASSERT_NE(pIdle, nullptr);
    ASSERT_NE(pLoop, nullptr);
    ASSERT_NE(pChute, nullptr);
    EXPECT_EQ(pIdle->GetParent(), Jet());
    EXPECT_EQ(pLoop->GetParent(), Jet());
    EXPECT_EQ(pChute->GetParent(), Gadget<ParachuteGadget>(kGadget_Parachute));
    EXPECT_EQ(FindLoopSound("Fendle/Utilities/NoSuchLoop"), nullptr);
    EXPECT_EQ(FindLoopSound(""), nullptr);
    EXPECT_EQ(FindLoopSound(nullptr), nullptr);
    // A second making finds the first: the subtree keeps its size.
    const uint32_t uSize = m_pTaskMan->GetStateSize(Jet());
    EXPECT_GE(uSize, Jet()->GetDataSize() + 2 * BaseSound::kSnapshotSize);
    CreateLoopSound(Jet(), "Fendle/Utilities/JetPackLoop");
    EXPECT_EQ(m_pTaskMan->GetStateSize(Jet()), uSize);

    MovementHooks Defaults;
    GrubBody().m_vPos = {3.0f, 4.0f};
    Defaults.SetLoopSound("Fendle/Utilities/JetPackLoop", true, static_cast<uint16_t>(m_Grub));
    EXPECT_EQ(pLoop->GetData().m_afPosition[0], 3.0f);
    EXPECT_EQ(pLoop->GetData().m_afPosition[1], 4.0f);
    // The saved record carries the start; a loaded one comes back with it.
    std::vector<uint8_t> Saved(pLoop->GetDataSize());
    ASSERT_EQ(pLoop->SaveData(Saved.data()), BaseSound::kSnapshotSize);
    pLoop->SetPosition(0.0f, 0.0f, 0.0f);
    ASSERT_EQ(pLoop->LoadData(Saved.data()), BaseSound::kSnapshotSize);
    EXPECT_EQ(pLoop->GetData().m_afPosition[0], 3.0f);
    // No audio here: nothing plays, and stopping leaves the record alone.
    EXPECT_FALSE(Defaults.IsLoopSoundPlaying("Fendle/Utilities/JetPackLoop"));
    Defaults.SetLoopSound("Fendle/Utilities/JetPackLoop", false, static_cast<uint16_t>(m_Grub));
    EXPECT_EQ(pLoop->GetData().m_PlayUntil, 0u);

    // The simulation starts nothing.
    m_TaskHooks.m_bSimulating = true;
    GrubBody().m_vPos = {7.0f, 8.0f};
    Defaults.SetLoopSound("Fendle/Utilities/JetPackIdle", true, static_cast<uint16_t>(m_Grub));
    EXPECT_EQ(pIdle->GetData().m_afPosition[0], 0.0f);
    EXPECT_FALSE(Defaults.IsLoopSoundPlaying("Fendle/Utilities/JetPackIdle"));
    m_TaskHooks.m_bSimulating = false;
    Defaults.SetLoopSound("Fendle/Utilities/JetPackIdle", true, static_cast<uint16_t>(m_Grub));
    EXPECT_EQ(pIdle->GetData().m_afPosition[0], 7.0f);
}
