// The parachute: opening by itself when falling fast, the slowed opening,
// the wind's pull and clamp, steering up and down, closing on touch and
// handing over to a chained jetpack.
#include <gtest/gtest.h>

#include <string>

#include "MovementTestSupport.h"
#include "grubs/Gadgets/JetpackGadget.h"
#include "grubs/Gadgets/ParachuteGadget.h"

namespace
{
// The expected numbers in the tests below come from these values: the wind factor 0.1 gives the
// clamp of 12 and the wind target of 7.5, and the descent speed 2.0 gives the steady downward push
// of 0.066 per step.
const char kParachuteItem[] = "        ParachuteWindFactor = 0.1;\n        ParachuteLateralImpulse = 1.0;\n"
                              "        ParachuteVerticalImpulse = 1.0;\n        ParachuteNormalDescentSpeed = 2.0;\n"
                              "        ParachuteDragFactor = 0.9;\n        CanDeployWhileFallingFast = true;\n"
                              "        Chaining = { JetPack = \"kGadget_JetPack\"; }\n";
const char kChainedJetpackItem[] = "        MinVerticalThrust = 0.1;\n        MaxVerticalThrust = 0.5;\n"
                            "        MaxHorizontalThrust = 0.3;\n        DeltaHorizontalThrust = 1.0;\n"
                            "        DeltaVerticalThrust = 2.0;\n        UpwardsThrustWhenNotBoosting = 0.0;\n"
                            "        MaxHorizontalSpeed = 5.0;\n        MaxVerticalSpeed = 5.0;\n"
                            "        MaxSpeedThrustReduction = 0.5;\n        FuelBurnRate = 1.0;\n";

class ParachuteTest : public MovementFixture
{
protected:
    // Both items are set up before Start(), since the parachute's Chaining entry names the jetpack
    // that the last test hands over to.
    void StartParachute()
    {
        SetItemGadget(kEquip_Parachute, kParachuteItem);
        SetItemGadget(kEquip_JetPack, kChainedJetpackItem);
        Start();
    }
    ParachuteGadget* Chute() { return Gadget<ParachuteGadget>(kGadget_Parachute); }
    const ParachuteGadget::Data& D() { return Chute()->GetParachuteData(); }
    // Equipped and opened by a fire press in the air; now descending.
    void Open()
    {
        // A failed ASSERT in here returns from Open() alone; the calling test carries on, so the
        // first failure reported is the one to read.
        EquipGrub(kEquip_Parachute);
        Chute()->GetParachuteInput().SetPositive(ParachuteGadget::kIn_Fire, 1.0f);
        StepWorld(false);
        ASSERT_EQ(D().m_State, ParachuteGadget::kState_Opening);
        Chute()->GetParachuteInput().SetReleased(ParachuteGadget::kIn_Fire, 0.0f);
        // Drops the edges of the press and the release, so the next step sees Fire simply up and
        // the move to descending is not due to new input.
        Chute()->GetParachuteInput().ClearEdges();
        StepWorld(false);
        ASSERT_EQ(D().m_State, ParachuteGadget::kState_Descending);
    }
};
} // namespace

TEST_F(ParachuteTest, AGrubFallingFastOpensItByItselfEvenTouchingSomething)
{
    StartParachute();
    EquipGrub(kEquip_Parachute);
    StepWorld(true);
    EXPECT_EQ(D().m_State, ParachuteGadget::kState_Ready);
    // The one thing changed between the two steps: there is no Fire press and the contact stays,
    // so the opening must come from the fall.
    m_FallingFast = 1;
    StepWorld(true);
    EXPECT_EQ(D().m_State, ParachuteGadget::kState_Opening);
    EXPECT_EQ(Chute()->GetDeploymentCount(), 1u);
}

TEST_F(ParachuteTest, OpeningQuartersTheSpeedAndRemovesUpwardSpeed)
{
    struct Row
    {
        // Velocity before and after. Both parts are divided by four, but an upward y becomes 0
        // first: (4, 2) gives (1, 0), while (4, -8) gives (1, -2). Quarters are exact in binary,
        // so the checks can ask for equality.
        float vx, vy, ex, ey;
    } const aRows[] = {{4.0f, 2.0f, 1.0f, 0.0f}, {4.0f, -8.0f, 1.0f, -2.0f}, {-2.0f, -1.0f, -0.5f, -0.25f}};
    StartParachute();
    for (const Row& r : aRows)
    {
        EquipGrub(kEquip_Parachute);
        Chute()->GetParachuteInput().SetPositive(ParachuteGadget::kIn_Fire, 1.0f);
        StepWorld(false);
        ASSERT_EQ(D().m_State, ParachuteGadget::kState_Opening);
        GrubBody().m_vVel = {r.vx, r.vy};
        GadgetUpdate U;
        U.m_Ready = 1;
        // Process() is called directly, so the velocity checked is the one the gadget itself
        // leaves behind.
        Chute()->Process(U);
        EXPECT_EQ(GrubBody().m_vVel.x, r.ex);
        EXPECT_EQ(GrubBody().m_vVel.y, r.ey);
        // Puts the parachute away so that the next row can equip and open it afresh.
        m_pMan->Deselect();
    }
}

TEST_F(ParachuteTest, WithNoWindTheDriftIsPulledToZeroAndClamped)
{
    StartParachute();
    Open();
    GrubBody().m_vVel = {5.0f, -1.0f};
    GadgetUpdate U = StepWorld(false);
    ASSERT_TRUE(U.m_Push.m_bSet);
    // The pull goes towards the target drift, here 0, in proportion to the difference: (0 - 5) x
    // 0.066 = -0.33.
    EXPECT_FLOAT_EQ(U.m_Push.m_Value.x, 0.066f * -5.0f);
    EXPECT_FLOAT_EQ(U.m_Push.m_Value.y, -2.0f * 0.033f);
    EXPECT_EQ(U.m_Drag.m_Value, 0.9f);
    // Beyond 120 x the wind factor (12): clamped, the pull from before.
    GrubBody().m_vVel = {20.0f, -1.0f};
    U = StepWorld(false);
    // -1.32 shows that the push is worked out from the speed of 20; from the clamped 12 it would
    // be -0.792.
    EXPECT_FLOAT_EQ(U.m_Push.m_Value.x, 0.066f * -20.0f);
    EXPECT_LE(GrubBody().m_vVel.x, 12.0f);
    // Wind: the target is 150 x wind x factor.
    m_Move.m_Wind = 0.5f;
    // With no drift of its own the grub is pulled by the full target: 150 x 0.5 x 0.1 = 7.5, which
    // makes a push of 0.495.
    GrubBody().m_vVel = {0.0f, -1.0f};
    U = StepWorld(false);
    EXPECT_FLOAT_EQ(U.m_Push.m_Value.x, 0.066f * 7.5f);
}

TEST_F(ParachuteTest, UpAndDownPushWithOnlyUpCountingAsMovement)
{
    StartParachute();
    Open();
    GrubBody().m_vVel = {0.0f, -1.0f};
    Chute()->GetParachuteInput().SetNegative(ParachuteGadget::kIn_AimUpDown, -1.0f);
    GadgetUpdate U = StepWorld(false);
    // Steering adds to the steady descent push: down gives -0.033 - 0.066 = -0.099, and up,
    // further on, gives 0.033 - 0.066 = -0.033, so steering up slows the descent push without
    // reversing it.
    EXPECT_FLOAT_EQ(U.m_Push.m_Value.y, -0.033f - 2.0f * 0.033f);
    EXPECT_EQ(m_Move.Count("MovementFlags"), 0u);
    Chute()->GetParachuteInput().SetPositive(ParachuteGadget::kIn_AimUpDown, 1.0f);
    // The step before has changed the velocity, so it is put back to give both directions the same
    // start.
    GrubBody().m_vVel = {0.0f, -1.0f};
    U = StepWorld(false);
    EXPECT_FLOAT_EQ(U.m_Push.m_Value.y, 0.033f - 2.0f * 0.033f);
    EXPECT_EQ(m_Move.Count("MovementFlags"), 1u);
}

TEST_F(ParachuteTest, TouchingAnythingClosesItAndCompletesTheItem)
{
    StartParachute();
    Open();
    GadgetUpdate U = StepWorld(true);
    EXPECT_EQ(D().m_State, ParachuteGadget::kState_Ending);
    // The drag is back at 1.0 in the very step of the touch, while the item itself completes one
    // step later.
    EXPECT_EQ(U.m_Drag.m_Value, 1.0f);
    EXPECT_EQ(m_Move.Count("Sound(Fendle/Utilities/ParachuteClose)"), 1u);
    StepWorld(true);
    EXPECT_EQ(D().m_State, ParachuteGadget::kState_Finished);
    EXPECT_FALSE(Chute()->IsEquipped());
}

TEST_F(ParachuteTest, AChainedJetpackTakesOverInTheNextStepAfterItDeploys)
{
    StartParachute();
    Open();
    Chute()->GetChainFilter().SetSelection(kEquip_JetPack);
    StepWorld(false);
    ASSERT_EQ(Chute()->GetChainedGadgetID(), kGadget_JetPack);
    auto* pJet = Gadget<JetpackGadget>(kGadget_JetPack);
    // The jetpack is equipped in the step of the selection, but it becomes the manager's current
    // gadget only after it has deployed, two steps further on.
    EXPECT_TRUE(pJet->IsEquipped());
    // The chained jetpack starts on its "AltFire".
    pJet->GetJetpackInput().SetClickPositive(JetpackGadget::kIn_AltFire, 1.0f);
    StepWorld(false);
    EXPECT_EQ(pJet->GetDeploymentCount(), 1u);
    StepWorld(false);
    EXPECT_EQ(m_pMan->GetCurrentGadget(), pJet);
}
