// The secondary drop and the explosion tool against the recording payload
// fake: "AltFire" while falling or walking, repeated drops, the room test,
// the velocities, the refusal; the tool's item cycling, its drops and its
// cancel.
#include <gtest/gtest.h>

#include "ShotTestSupport.h"
#include "grubs/Gadgets/ExplosionToolGadget.h"
#include "grubs/Gadgets/SecondaryDropGadget.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/TaskMan.h"
#include "support/AssertCatcher.h"

namespace
{
// The gadgets here are driven as a chaining gadget drives them: their own
// Process with the grub's record.
class SecondaryDropGadgetTest : public ShotFixture
{
protected:
    // The gadget sees the time before the clock moves on by 33, and the input is pumped last,
    // ready for the next call. The record is taken by value, so stamping the time leaves the
    // caller's copy alone.
    void Drive(BaseGadget* p, GadgetUpdate Update)
    {
        Update.m_Time = Now();
        p->Process(Update);
        m_pTaskMan->SetGameClock(m_pTaskMan->GetGameClock() + 33);
        LogicalGuiInput::Pump(m_pTaskMan->GetGameClock());
    }
};

// A grub that touches the ground and is ready, neither falling nor walking: the condition under
// which a drop is accepted.
GadgetUpdate Standing()
{
    GadgetUpdate Update;
    Update.m_Contact = 1;
    Update.m_Ready = 1;
    return Update;
}
} // namespace

// A press made at the wrong moment must be lost, not kept until the grub stands still.
TEST_F(SecondaryDropGadgetTest, AltFireWhileFallingOrWalkingIsIgnoredAndNotLatched)
{
    SetItemGadget(kEquip_Dynamite, std::string("        DeploymentLimit = 3;\n") + kShotItem);
    Start();
    auto* p = Gadget<SecondaryDropGadget>(kGadget_SecondaryDropGadget);
    p->Setup(kEquip_Dynamite, EquipData::GetDatum(kEquip_Dynamite), 0, 0, AvatarHandle(), 0, ~0u);
    p->Equip();
    EXPECT_EQ(p->GetState(), SecondaryDropGadget::kSecondaryDropWaiting);
    // Pass 0 sets the falling flag and pass 1 the walking flag, each on top of an otherwise
    // acceptable record.
    for (int Way : {0, 1})
    {
        GadgetUpdate Update = Standing();
        (Way == 0 ? Update.m_Falling : Update.m_Walking) = 1;
        p->GetDropInput().SetPositive(SecondaryDropGadget::kChannel_AltFire, 1.0f);
        Drive(p, Update);
        EXPECT_EQ(p->GetState(), SecondaryDropGadget::kSecondaryDropWaiting) << Way;
        // Removes the press edge while the button stays held. A gadget that had remembered the
        // press, or that reacted to a held button, would drop in the standing update that follows.
        p->GetDropInput().ClearEdges();
        Drive(p, Standing());
        EXPECT_EQ(p->GetState(), SecondaryDropGadget::kSecondaryDropWaiting) << Way;
        // Releases the button and clears that edge too, so the second pass begins with a fresh
        // press.
        p->GetDropInput().SetReleased(SecondaryDropGadget::kChannel_AltFire, 0.0f);
        p->GetDropInput().ClearEdges();
    }
    EXPECT_TRUE(m_Payloads.m_Drops.empty());
}

TEST_F(SecondaryDropGadgetTest, RepeatedDropsUpToTheLimitWithTheRoomTestAndTheVelocities)
{
    SetItemGadget(kEquip_Dynamite, std::string("        DeploymentLimit = 3;\n        SecondaryDropVelocityScale = 0.5;\n") + kShotItem);
    Start();
    auto* p = Gadget<SecondaryDropGadget>(kGadget_SecondaryDropGadget);
    p->Setup(kEquip_Dynamite, EquipData::GetDatum(kEquip_Dynamite), 0, 0, AvatarHandle(), 0, ~0u);
    p->Equip();
    m_World.m_Offset[0] = 1.0f;
    m_World.m_Offset[1] = 2.0f;
    m_World.m_Offset[2] = 3.0f;
    // Each row gives the room test's answer, the avatar's velocity and the state after the drop.
    // The third drop reaches the limit of 3, so it ends in the finishing state instead of waiting
    // for another press.
    const struct
    {
        bool bRoom;
        float vx, vy;
        uint32_t After;
    } aDrops[] = {{true, 0.0f, 0.0f, SecondaryDropGadget::kSecondaryDropWaiting},
                  {false, 1.0f, 2.0f, SecondaryDropGadget::kSecondaryDropWaiting},
                  {true, 0.0f, 0.0f, SecondaryDropGadget::kSecondaryDropFinishing}};
    for (size_t i = 0; i < 3; ++i)
    {
        m_World.m_bRoom = aDrops[i].bRoom;
        m_World.m_Velocity[0] = aDrops[i].vx;
        m_World.m_Velocity[1] = aDrops[i].vy;
        // A drop takes two updates: the first accepts the press and enters the dropping state, the
        // second makes the payload. The button is released in between so that the next round is a
        // new press.
        p->GetDropInput().SetPositive(SecondaryDropGadget::kChannel_AltFire, 1.0f);
        Drive(p, Standing());
        EXPECT_EQ(p->GetState(), SecondaryDropGadget::kSecondaryDropDropping) << i;
        p->GetDropInput().SetReleased(SecondaryDropGadget::kChannel_AltFire, 0.0f);
        p->GetDropInput().ClearEdges();
        Drive(p, Standing());
        EXPECT_EQ(p->GetState(), aDrops[i].After) << i;
        ASSERT_EQ(m_Payloads.m_Drops.size(), i + 1);
        const PayloadDrop& d = m_Payloads.m_Drops[i];
        // No room above the launch point: at the avatar itself, z 0.
        EXPECT_EQ(d.m_Position[0], aDrops[i].bRoom ? 1.0f : 0.0f) << i;
        EXPECT_EQ(d.m_Position[1], aDrops[i].bRoom ? 2.0f : 0.0f) << i;
        EXPECT_EQ(d.m_Position[2], aDrops[i].bRoom ? 3.0f : 0.0f) << i;
        // The second row moves at (1, 2), so with the scale of 0.5 the payload gets about 15.15
        // and 30.30. Rows without movement give zero.
        EXPECT_FLOAT_EQ(d.m_Velocity[0], aDrops[i].vx * 30.30303f * 0.5f) << i;
        EXPECT_FLOAT_EQ(d.m_Velocity[1], aDrops[i].vy * 30.30303f * 0.5f) << i;
        EXPECT_EQ(d.m_Velocity[2], 0.0f);
        EXPECT_EQ(d.m_Rotation[0], 0.0f);
        EXPECT_EQ(d.m_Rotation[1], 0.0f);
        EXPECT_EQ(d.m_Rotation[2], 0.0f);
        EXPECT_EQ(d.m_PayloadIndex, 0u);
        EXPECT_EQ(p->GetDeploymentCount(), i + 1);
    }
    // The finishing state lasts one update.
    Drive(p, Standing());
    EXPECT_EQ(p->GetState(), SecondaryDropGadget::kSecondaryDropIdle);
}

TEST_F(SecondaryDropGadgetTest, ARefusedDropPlaysTheRejectAndSpendsNothing)
{
    SetItemGadget(kEquip_Dynamite, kShotItem);
    Start();
    // Makes the recording fake refuse the payload, as if it did not fit.
    m_Payloads.m_bFits = false;
    auto* p = Gadget<SecondaryDropGadget>(kGadget_SecondaryDropGadget);
    p->Setup(kEquip_Dynamite, EquipData::GetDatum(kEquip_Dynamite), 0, 0, AvatarHandle(), 0, ~0u);
    p->Equip();
    p->GetDropInput().SetPositive(SecondaryDropGadget::kChannel_AltFire, 1.0f);
    Drive(p, Standing());
    p->GetDropInput().ClearEdges();
    Drive(p, Standing());
    // After the refusal the gadget waits again with its count at zero, so the player can try once
    // more. The equip panel channel must not stay filtered either, or the player could not change
    // the item.
    EXPECT_EQ(m_World.Count("Sound(Fendle/HUD/WP_Reject)"), 1u);
    EXPECT_EQ(p->GetState(), SecondaryDropGadget::kSecondaryDropWaiting);
    EXPECT_EQ(p->GetDeploymentCount(), 0u);
    EXPECT_FALSE(p->GetDropInput().GetFilter(SecondaryDropGadget::kChannel_EquipPanel));
}

TEST_F(SecondaryDropGadgetTest, TheExplosionToolCyclesItemsDropsOnEveryConfirmedPointAndCancelUnequips)
{
    SetItemGadget(kEquip_AirStrike, std::string("        DeploymentLimit = 9;\n") + kShotItem);
    Start();
    auto* p = Gadget<ExplosionToolGadget>(kGadget_ExplosionTool);
    TargetHelper* pTarget = m_pMan->GetTargetHelper();
    // Sets up, equips and steps until the target helper accepts input. The tool needs two updates
    // to reach targeting and the helper one more for its own start. It is shared because the test
    // equips twice.
    auto Use = [&]() {
        p->Setup(kEquip_AirStrike, EquipData::GetDatum(kEquip_AirStrike), 0, 0, AvatarHandle(), 0, ~0u);
        p->Equip();
        Drive(p, Standing());
        Drive(p, Standing());
        EXPECT_EQ(p->GetState(), ExplosionToolGadget::kExplosionToolTargeting);
        // The target helper's own start step.
        Drive(p, Standing());
        EXPECT_EQ(pTarget->GetState(), TargetHelper::kState_Targeting);
    };
    Use();
    // Four clicks: "Dynamite", "Mine", "Bazooka", back to "Grenade".
    const char* const apszNames[] = {"Commentary(Dynamite)", "Commentary(Mine)", "Commentary(Bazooka)", "Commentary(Grenade)"};
    // The tool starts on "Grenade", index 0, and each click moves on by one, so the fourth wraps
    // round. A count of exactly 1 shows that a click announces its item once and does not skip
    // ahead.
    for (const char* pszName : apszNames)
    {
        p->GetToolInput().SetClickPositive(1, 1.0f);
        Drive(p, Standing());
        p->GetToolInput().ClearEdges();
        EXPECT_EQ(m_World.Count(pszName), 1u) << pszName;
    }
    // A fifth click selects index 1, "Dynamite". A value other than the starting one is needed to
    // show below that the choice is kept.
    p->GetToolInput().SetClickPositive(1, 1.0f);
    Drive(p, Standing());
    p->GetToolInput().ClearEdges();
    EXPECT_EQ(p->GetItemIndex(), 1u);
    // The choice survives unequipping.
    p->Unequip();
    Use();
    EXPECT_EQ(p->GetItemIndex(), 1u);

    // Every confirmed point is dropped on with z 0 and the item last.
    for (int i = 0; i < 2; ++i)
    {
        pTarget->SetPosition(30.0f + static_cast<float>(i), 40.0f);
        pTarget->GetInput().SetPositive(TargetHelper::kInput_Select, 1.0f);
        // Allows up to four updates for the selection to pass from the helper to the tool, and
        // stops at the drop so that the state right after it can be checked.
        for (int s = 0; s < 4 && m_Payloads.m_Drops.size() < static_cast<size_t>(i + 1); ++s)
            Drive(p, Standing());
        pTarget->GetInput().SetReleased(TargetHelper::kInput_Select, 0.0f);
        pTarget->GetInput().ClearEdges();
        ASSERT_EQ(m_Payloads.m_Drops.size(), static_cast<size_t>(i + 1));
        const PayloadDrop& d = m_Payloads.m_Drops[i];
        EXPECT_EQ(d.m_Position[0], 30.0f + static_cast<float>(i));
        EXPECT_EQ(d.m_Position[1], 40.0f);
        EXPECT_EQ(d.m_Position[2], 0.0f);
        EXPECT_EQ(d.m_Velocity[0], 0.0f);
        // Index 1 was chosen before unequipping, so this also shows that the kept choice is the
        // one really dropped.
        EXPECT_EQ(d.m_ExplosionItem, kEquip_Dynamite);
        EXPECT_EQ(d.m_Facing, 2);
        EXPECT_EQ(p->GetState(), ExplosionToolGadget::kExplosionToolRestart);
        // One update leads from the restart state back to targeting, without equipping again; this
        // is what allows several drops in a row.
        Drive(p, Standing());
        EXPECT_EQ(p->GetState(), ExplosionToolGadget::kExplosionToolTargeting);
        // Targeting starts again: the helper's start step.
        Drive(p, Standing());
    }
    EXPECT_EQ(p->GetDeploymentCount(), 2u);
    // Cancelling unequips.
    Drive(p, Standing());
    pTarget->GetInput().SetClickPositive(TargetHelper::kInput_Cancel, 1.0f);
    for (int s = 0; s < 4 && p->GetState() != ExplosionToolGadget::kExplosionToolIdle; ++s)
        Drive(p, Standing());
    EXPECT_EQ(p->GetState(), ExplosionToolGadget::kExplosionToolIdle);
    // Cancelling must not drop on the last point, so the count stays at the two confirmed ones.
    EXPECT_EQ(m_Payloads.m_Drops.size(), 2u);
}

TEST_F(SecondaryDropGadgetTest, TheExplosionToolsDropWithNoPayloadManagerIsReportedOnceAndMakesNothing)
{
    SetItemGadget(kEquip_AirStrike, kShotItem);
    Start();
    // Removing the hooks stands for having no payload manager. It is done after Start and undone
    // at the end of the test.
    PayloadSeam::SetHooks(nullptr);
    auto* p = Gadget<ExplosionToolGadget>(kGadget_ExplosionTool);
    p->Setup(kEquip_AirStrike, EquipData::GetDatum(kEquip_AirStrike), 0, 0, AvatarHandle(), 0, ~0u);
    p->Equip();
    Drive(p, Standing());
    Drive(p, Standing());
    Drive(p, Standing());
    // Created only now, so that it counts just what the drop itself reports.
    AssertCatcher Catcher;
    m_pMan->GetTargetHelper()->GetInput().SetPositive(TargetHelper::kInput_Select, 1.0f);
    for (int s = 0; s < 4 && p->GetDeploymentCount() == 0; ++s)
        Drive(p, Standing());
    // Unlike a refused secondary drop, this one still counts as a deployment, which is also what
    // ends the loop above.
    EXPECT_EQ(p->GetDeploymentCount(), 1u);
    EXPECT_EQ(Catcher.Count(), 1u);
    EXPECT_TRUE(Catcher.Saw("PayloadMan::Drop refused the drop"));
    PayloadSeam::SetHooks(&m_Payloads);
}
