// The girder gadget against a recording girder manager: the rotation steps
// applied every step and wrapping after 28, the start point above the
// remembered target or the grub, backing out and unequipping while placing,
// a confirmed girder remembered as the next start, a spot the girder calls
// invalid, the single refusal with no girder manager, snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GadgetTestSupport.h"
#include "grubs/Gadgets/EquipChecks.h"
#include "grubs/Gadgets/GirderGadget.h"
#include "grubs/Gadgets/StrikeSeams.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/framework/TaskMan.h"
#include "support/AssertCatcher.h"

namespace
{
// Sixteen girders; a placed or held one is not free.
class RecordingGirders : public EquipPoolHooks
{
public:
    // Hands out the lowest free index, so the choice is predictable: 0 for the first girder, 0
    // again after a cancel, 1 once girder 0 has been fixed. With all sixteen taken it returns -1.
    int32_t FindFreeGirder() override
    {
        for (int32_t i = 0; i < 16; ++i)
            if (!m_abTaken[i])
                return i;
        return -1;
    }
    // True for 0 to 15 whether or not the girder is taken; only an index outside the pool fails.
    bool HasGirder(int32_t Index) override { return Index >= 0 && Index < 16; }
    void BeginGirderPlacement(int32_t Index, float x, float y, float fAnchorX, float fAnchorY,
                              float fMaxDistance) override
    {
        // Only a cancel clears this flag. Finishing leaves it set, which is why a fixed girder is
        // not handed out again.
        m_abTaken[Index] = true;
        m_Log.push_back("Begin(" + std::to_string(Index) + ")");
        m_Start[0] = x;
        m_Start[1] = y;
        m_MaxDistance = fMaxDistance;
    }
    // Adds one angle per call, so the length of m_Angles counts the steps that applied an angle.
    // It stays out of m_Log so that tests can compare the begin, finish and cancel calls exactly.
    void PlaceGirder(int32_t Index, float x, float y, float fAngle) override
    {
        m_Angles.push_back(fAngle);
        m_At[0] = x;
        m_At[1] = y;
    }
    // Gives one answer for every girder and position; a test flips m_bValid to make the current
    // spot good or bad.
    bool IsGirderInValidPlace(int32_t Index) override { return m_bValid; }
    void FinishGirderPlacement(int32_t Index) override { m_Log.push_back("Finish(" + std::to_string(Index) + ")"); }
    void CancelGirderPlacement(int32_t Index) override
    {
        m_abTaken[Index] = false;
        m_Log.push_back("Cancel(" + std::to_string(Index) + ")");
    }

    bool m_abTaken[16] = {};
    bool m_bValid = true;
    std::vector<std::string> m_Log;
    std::vector<float> m_Angles;
    float m_Start[2] = {}, m_At[2] = {};
    // Starts at a negative value, so that a distance of zero passed to BeginGirderPlacement can be
    // told from no call at all.
    float m_MaxDistance = -1.0f;
};

class SoundLog : public StrikeHooks
{
public:
    void OnSoundPlayed(const char* pszPath, float x, float y) override { m_Sounds.emplace_back(pszPath); }
    std::vector<std::string> m_Sounds;
};

class GirderGadgetTest : public GadgetFixture
{
protected:
    void SetUp() override
    {
        GadgetFixture::SetUp();
        ServeStandIns(false);
        SetStrikeHooks(&m_Sounds);
        EquipEnum::SetPoolHooks(&m_Girders);
        SetItemGadget(kEquip_Girder, ItemEntries());
        Start();
    }
    void TearDown() override
    {
        // Both hooks point at members of this fixture, so they are unhooked before those members
        // are destroyed.
        EquipEnum::SetPoolHooks(nullptr);
        SetStrikeHooks(nullptr);
        GadgetFixture::TearDown();
    }
    // Virtual so that a derived fixture can change the item's data; SetUp reads it before Start,
    // early enough for the override to be what gets loaded.
    virtual std::string ItemEntries() const { return "        MaxGirderDistance = 120.0;\n        DeploymentLimit = 3;\n"; }
    GirderGadget* EquipGirder()
    {
        Equip(kEquip_Girder);
        return Gadget<GirderGadget>(kGadget_Girder);
    }
    // Sends one press straight to the gadget's input channel without stepping, so the angle step
    // changes only at the caller's next Step.
    void Rotate()
    {
        const PropertyInputEvent Press = {kInputEvent_LevelPositive, FindInputChannel("RotateCW"), 1.0f};
        LogicalGuiInput::DispatchToChannel(BaseGadget::kInputLink_Channel, Press, LogicalGuiInput::kNoUser);
    }
    // Takes two steps, one with the select press and one after its release. The edges are cleared
    // in between so that the second step does not see the same press again.
    void Confirm()
    {
        TargetHelper* pTarget = m_pMan->GetTargetHelper();
        pTarget->GetInput().SetPositive(TargetHelper::kInput_Select, 1.0f);
        Step();
        pTarget->GetInput().ClearEdges();
        pTarget->GetInput().SetReleased(TargetHelper::kInput_Select, 0.0f);
        pTarget->GetInput().ClearEdges();
        Step();
    }

    RecordingGirders m_Girders;
    SoundLog m_Sounds;
};

class GirderWithoutDistanceTest : public GirderGadgetTest
{
protected:
    // Leaves out only MaxGirderDistance; the deployment limit stays the same, so the missing entry
    // is the sole difference from the base fixture.
    std::string ItemEntries() const override { return "        DeploymentLimit = 3;\n"; }
};
} // namespace

TEST_F(GirderWithoutDistanceTest, AMissingMaximumDistanceIsReportedAndReadAsZero)
{
    m_Girders.m_MaxDistance = -1.0f;
    // Set up before the equip, so a report raised while equipping or while stepping is caught.
    AssertCatcher Catcher;
    EquipGirder();
    Step();
    EXPECT_EQ(m_Girders.m_MaxDistance, 0.0f);
    EXPECT_TRUE(Catcher.Saw("XSUCCEEDED(Result)"));
}

TEST_F(GirderGadgetTest, TwentyEightPressesComeBackToTheStartAndTheAngleIsAppliedEveryStep)
{
    GirderGadget* pGirder = EquipGirder();
    ASSERT_NE(pGirder, nullptr);
    EXPECT_TRUE(pGirder->GetControls().IsAttached());
    Step();
    ASSERT_EQ(pGirder->GetOwnData().m_State, GirderGadget::kState_Placing);
    EXPECT_EQ(m_Girders.m_MaxDistance, 120.0f);
    // With 28 steps to a turn, the first press gives step 1 and the last, i = 27, gives 28 % 28 =
    // 0.
    for (uint32_t i = 0; i < GirderGadget::kAngleSteps; ++i)
    {
        Rotate();
        Step();
        EXPECT_EQ(pGirder->GetOwnData().m_AngleStep, (i + 1) % GirderGadget::kAngleSteps);
    }
    // A step without a press still applies the angle.
    Step();
    // Placing steps: the first applied step 0, each press is seen on the
    // step after it applied the previous angle.
    ASSERT_EQ(m_Girders.m_Angles.size(), GirderGadget::kAngleSteps + 1);
    // The opening step only begins the placement; the 28 loop steps and the extra one make 29
    // angles. Entry 0 is angle 0, entry 27 is 27 angle steps, and entry 28 is 0 again after the
    // wrap.
    for (uint32_t i = 0; i <= GirderGadget::kAngleSteps; ++i)
        EXPECT_FLOAT_EQ(m_Girders.m_Angles[i], static_cast<float>(i % GirderGadget::kAngleSteps) * GirderGadget::kAngleStep)
            << i;
    EXPECT_EQ(m_Girders.m_Angles.back(), 0.0f);
    // A full circle in radians, which makes one angle step about 0.2244.
    EXPECT_FLOAT_EQ(GirderGadget::kAngleStep * 28.0f, 6.2831855f);
}

TEST_F(GirderGadgetTest, TheFirstGirderStartsAboveTheRememberedTargetOrTheGrub)
{
    struct Case
    {
        bool bRemembered;
        float x, y;
    };
    // Without a remembered target the start is the grub's 0, 0 raised by 15, and the 40, 60 set
    // below must be ignored. With one, 60 + 15 gives 75.
    for (const Case& c : {Case{false, 0.0f, 15.0f}, Case{true, 40.0f, 75.0f}})
    {
        m_Hooks.m_bTargetSet = c.bRemembered;
        m_Hooks.m_TargetX = 40.0f;
        m_Hooks.m_TargetY = 60.0f;
        GirderGadget* pGirder = EquipGirder();
        Step();
        EXPECT_EQ(m_Girders.m_Start[0], c.x);
        EXPECT_EQ(m_Girders.m_Start[1], c.y);
        EXPECT_EQ(pGirder->GetOwnData().m_Point[0], c.x);
        EXPECT_EQ(pGirder->GetOwnData().m_Point[1], c.y);
        // The cursor starts there too, so the girder does not jump.
        EXPECT_EQ(m_pMan->GetTargetHelper()->GetX(), c.x);
        EXPECT_EQ(m_pMan->GetTargetHelper()->GetY(), c.y);
        // Placing forgets the remembered target until a girder is confirmed.
        EXPECT_FALSE(m_Hooks.m_bTargetSet);
        // Ends this placement so that the next case equips afresh and works out a new start point.
        m_pMan->Deselect();
    }
}

TEST_F(GirderGadgetTest, UnequippingWhilePlacingReturnsTheGirderAndForgetsIt)
{
    GirderGadget* pGirder = EquipGirder();
    Step();
    // Moves the angle off step 0, so that finding 0 after the unequip proves a reset.
    Rotate();
    Step();
    ASSERT_EQ(pGirder->GetOwnData().m_GirderIndex, 0);
    m_pMan->Deselect();
    EXPECT_EQ(m_Girders.m_Log, (std::vector<std::string>{"Begin(0)", "Cancel(0)"}));
    EXPECT_EQ(pGirder->GetOwnData().m_GirderIndex, -1);
    EXPECT_EQ(pGirder->GetOwnData().m_AngleStep, 0u);
    EXPECT_EQ(pGirder->GetOwnData().m_Flags, 0u);
    EXPECT_EQ(pGirder->GetOwnData().m_State, GirderGadget::kState_Done);
    EXPECT_FALSE(pGirder->GetControls().IsAttached());
    EXPECT_EQ(pGirder->GetDeploymentCount(), 0u);
    // The girder is free again: the next one takes the same.
    pGirder = EquipGirder();
    Step();
    EXPECT_EQ(pGirder->GetOwnData().m_GirderIndex, 0);
}

TEST_F(GirderGadgetTest, BackingOutUnequipsAndReturnsTheGirder)
{
    GirderGadget* pGirder = EquipGirder();
    Step();
    Step();
    // Nothing here calls Deselect: the cancel press on the target helper must by itself lead to
    // the girder being returned.
    m_pMan->GetTargetHelper()->GetInput().SetClickPositive(TargetHelper::kInput_Cancel, 1.0f);
    Step();
    Step();
    EXPECT_EQ(m_Girders.m_Log, (std::vector<std::string>{"Begin(0)", "Cancel(0)"}));
    EXPECT_EQ(pGirder->GetOwnData().m_GirderIndex, -1);
    EXPECT_EQ(pGirder->GetDeploymentCount(), 0u);
}

TEST_F(GirderGadgetTest, AConfirmedGirderIsFixedRememberedAndKeptUntilUnequip)
{
    GirderGadget* pGirder = EquipGirder();
    Step();
    // Moves the cursor away from the 0, 15 start and steps once before confirming, so the
    // remembered target can only match if it comes from the new position.
    m_pMan->GetTargetHelper()->SetPosition(30.0f, 50.0f);
    Step();
    Confirm();
    EXPECT_EQ(m_Girders.m_Log, (std::vector<std::string>{"Begin(0)", "Finish(0)"}));
    EXPECT_EQ(pGirder->GetOwnData().m_State, GirderGadget::kState_Done);
    EXPECT_EQ(pGirder->GetOwnData().m_GirderIndex, 0);
    EXPECT_EQ(pGirder->GetOwnData().m_Flags, 0u);
    EXPECT_EQ(pGirder->GetDeploymentCount(), 1u);
    EXPECT_EQ(m_Hooks.Count("Stats(5,10)"), 1u);
    EXPECT_EQ(m_Hooks.Count("Stats(6,3)"), 1u);
    ASSERT_TRUE(m_Hooks.m_bTargetSet);
    EXPECT_EQ(m_Hooks.m_TargetX, 30.0f);
    EXPECT_EQ(m_Hooks.m_TargetY, 50.0f);
    Step();
    EXPECT_EQ(pGirder->GetOwnData().m_GirderIndex, 0);
    m_pMan->Deselect();
    EXPECT_EQ(pGirder->GetOwnData().m_GirderIndex, -1);
    // Fixed, not handed back.
    EXPECT_EQ(m_Girders.m_Log.size(), 2u);

    // The next girder starts 15.0 above the confirmed one and is another.
    pGirder = EquipGirder();
    Step();
    // Girder 0 is still marked as taken after being finished, so the search moves on to 1. A
    // cancelled girder would have been offered again.
    EXPECT_EQ(pGirder->GetOwnData().m_GirderIndex, 1);
    EXPECT_EQ(m_Girders.m_Start[0], 30.0f);
    EXPECT_EQ(m_Girders.m_Start[1], 65.0f);
}

TEST_F(GirderGadgetTest, ASpotTheGirderCallsInvalidIsRefusedWithTheRejectionSound)
{
    GirderGadget* pGirder = EquipGirder();
    Step();
    // The spot turns bad only after placing has begun, so the refusal happens with a girder
    // already held.
    m_Girders.m_bValid = false;
    Step();
    Confirm();
    EXPECT_EQ(pGirder->GetOwnData().m_State, GirderGadget::kState_Placing);
    EXPECT_EQ(pGirder->GetDeploymentCount(), 0u);
    EXPECT_EQ(std::count(m_Sounds.m_Sounds.begin(), m_Sounds.m_Sounds.end(), "Fendle/HUD/WP_Reject"), 1);
    // A refusal neither finishes nor cancels: the same girder stays held, and the second Confirm
    // succeeds without equipping again.
    EXPECT_EQ(m_Girders.m_Log, std::vector<std::string>{"Begin(0)"});
    m_Girders.m_bValid = true;
    Step();
    Confirm();
    EXPECT_EQ(pGirder->GetDeploymentCount(), 1u);
}

TEST_F(GirderGadgetTest, WithNoGirderManagerTheFirstAttemptIsRefusedOnceAndNothingCompletes)
{
    EquipEnum::SetPoolHooks(nullptr);
    GirderGadget* pGirder = EquipGirder();
    AssertCatcher Catcher;
    // Several steps show that the refusal is not repeated: the gadget is done after the first
    // attempt and does not search again.
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_EQ(Catcher.Count(), 1u);
    EXPECT_TRUE(Catcher.Saw("No free girders left"));
    EXPECT_EQ(pGirder->GetOwnData().m_State, GirderGadget::kState_Done);
    EXPECT_EQ(pGirder->GetOwnData().m_GirderIndex, -1);
    EXPECT_EQ(pGirder->GetDeploymentCount(), 0u);
    EXPECT_FALSE(pGirder->IsValidTarget(0.0f, 0.0f));
    // Unequipping with index -1 has no girder to return and must not raise a second report.
    m_pMan->Deselect();
    EXPECT_EQ(Catcher.Count(), 1u);
}

TEST_F(GirderGadgetTest, ASnapshotWhilePlacingResumesTheSameGirderAndAngle)
{
    GirderGadget* pGirder = EquipGirder();
    Step();
    Rotate();
    Step();
    // The non-zero fill shows that the zero padding bytes checked below were written by SaveData
    // and not merely left alone.
    std::vector<uint8_t> Saved(pGirder->GetDataSize(), 0xCD);
    ASSERT_EQ(pGirder->SaveData(Saved.data()), Saved.size());
    const GirderGadget::Data Before = pGirder->GetOwnData();
    // Padding is written as zeroes.
    EXPECT_EQ(Saved[41], 0u);
    EXPECT_EQ(Saved[42], 0u);
    EXPECT_EQ(Saved[43], 0u);
    // Takes the angle from step 1 to step 2, so the load has a real difference to undo.
    Rotate();
    Step();
    EXPECT_NE(pGirder->GetOwnData().m_AngleStep, Before.m_AngleStep);
    ASSERT_EQ(pGirder->LoadData(Saved.data()), Saved.size());
    EXPECT_EQ(pGirder->GetOwnData().m_AngleStep, Before.m_AngleStep);
    EXPECT_EQ(pGirder->GetOwnData().m_GirderIndex, Before.m_GirderIndex);
    EXPECT_EQ(pGirder->GetOwnData().m_State, GirderGadget::kState_Placing);
    std::vector<uint8_t> Again(Saved.size());
    pGirder->SaveData(Again.data());
    // Saving again right after the load must give identical bytes, which also covers saved fields
    // that are not compared one by one above.
    EXPECT_EQ(Again, Saved);
}
