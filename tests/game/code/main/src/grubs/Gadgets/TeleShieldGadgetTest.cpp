// The tele-shield: the active grub as the first candidate, a shielded grub
// refused, "FuseNext" cycling on its held bits over the living team-mates,
// the weapon panel input ending the gadget without a deployment, the
// 4750 ms sequence in 33 ms steps, aborts and snapshots.
#include <gtest/gtest.h>

#include "UtilityTestSupport.h"
#include "grubs/Gadgets/TeleShieldGadget.h"
#include "grubs/framework/TaskMan.h"

namespace
{
const char kShieldItem[] = "        DeploymentLimit = 1;\n"
                           "        Target = { UnsetInvalidState = { ResourceName = \"\"; Scale = 1.0; "
                           "TeamShaderName = \"\"; } }\n";

class TeleShieldGadgetTest : public GadgetFixture
{
protected:
    void SetUp() override
    {
        GadgetFixture::SetUp();
        ServeStandIns(false);
        SetStrikeHooks(&m_Strike);
        SetMovementHooks(&m_Panel);
        SetItemGadget(kEquip_Teleshield, kShieldItem);
        Start();
    }
    void TearDown() override
    {
        SetMovementHooks(nullptr);
        SetStrikeHooks(nullptr);
        GadgetFixture::TearDown();
    }
    TeleShieldGadget* EquipShield(int32_t Grub = 0)
    {
        Equip(kEquip_Teleshield, 0, Grub);
        return Gadget<TeleShieldGadget>(kGadget_TeleShield);
    }
    // Equipped and choosing, the first candidate being the active grub.
    TeleShieldGadget* Choosing(int32_t Grub = 0)
    {
        TeleShieldGadget* p = EquipShield(Grub);
        Press("Fire");
        Step();
        return p;
    }
    uint32_t State(TeleShieldGadget* p) const { return p->GetOwnData().m_State; }

    UtilityStrikeLog m_Strike;
    PanelLog m_Panel;
};
} // namespace

TEST_F(TeleShieldGadgetTest, TheActiveGrubMayShieldItself)
{
    TeleShieldGadget* p = Choosing(1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(State(p), TeleShieldGadget::kState_Choosing);
    EXPECT_EQ(p->GetOwnData().m_SelectedGrub, 1);
    EXPECT_TRUE(m_Hooks.m_abTurnFlags[kTurnFlag_PlayerActed]);
    Step();
    EXPECT_EQ(p->GetOwnData().m_CanShield, 1u);
    Press("Fire");
    Step();
    EXPECT_EQ(State(p), TeleShieldGadget::kState_Fly);
    EXPECT_EQ(p->GetDeploymentCount(), 1u);
    EXPECT_EQ(m_Hooks.Count("SelectGrub(0,1)"), 1u);
    EXPECT_EQ(m_Strike.Count("Fendle/HUD/WP_Reject"), 0u);
    for (int i = 0; i < 40 && State(p) != TeleShieldGadget::kState_Pause; ++i)
        Step();
    EXPECT_EQ(m_Strike.m_Shielded, (std::set<int32_t>{1}));
}

TEST_F(TeleShieldGadgetTest, AShieldedGrubIsRefusedAndTheChoiceGoesOn)
{
    m_Strike.m_Shielded.insert(0);
    TeleShieldGadget* p = Choosing();
    Step();
    EXPECT_EQ(p->GetOwnData().m_CanShield, 0u);
    Press("Fire");
    Step();
    EXPECT_EQ(State(p), TeleShieldGadget::kState_Choosing);
    EXPECT_EQ(m_Strike.Count("Fendle/HUD/WP_Reject"), 1u);
    EXPECT_EQ(p->GetDeploymentCount(), 0u);
    // Every other grub of the team shielded: no candidate can ever be taken.
    m_Strike.m_Shielded = {0, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
    {
        Hold("FuseNext");
        Step();
        Press("Fire");
        Step();
        EXPECT_EQ(State(p), TeleShieldGadget::kState_Choosing) << i;
    }
    EXPECT_EQ(p->GetDeploymentCount(), 0u);
    EXPECT_EQ(m_Strike.Count("Fendle/HUD/WP_Reject"), 7u);
}

TEST_F(TeleShieldGadgetTest, FuseNextCyclesOnItsHeldBitsOverTheLivingTeamMates)
{
    m_Hooks.m_Dead[2] = true;
    TeleShieldGadget* p = Choosing();
    // A press alone (event bits, no held bits) does not cycle.
    Press("FuseNext");
    Step();
    EXPECT_EQ(p->GetOwnData().m_SelectedGrub, 0);
    // Held: one candidate per step, the dead slot skipped, wrapping at the
    // team's grub count and coming back to the active grub.
    std::vector<int32_t> Seen;
    for (int i = 0; i < 4; ++i)
    {
        Hold("FuseNext");
        Step();
        Seen.push_back(p->GetOwnData().m_SelectedGrub);
    }
    EXPECT_EQ(Seen, (std::vector<int32_t>{1, 3, 0, 1}));
    EXPECT_EQ(m_Strike.Count("Fendle/Frontend/FE_HighlightShift"), 5u);
    // A grub of the other team is never a candidate.
    EXPECT_EQ(m_Hooks.Count("MarkedGrub(4)"), 0u);
}

TEST_F(TeleShieldGadgetTest, ThePanelInputInStatesZeroOrOneEndsWithoutADeployment)
{
    for (bool bChoosing : {false, true})
    {
        m_Panel.m_Opened = 0;
        TeleShieldGadget* p = EquipShield();
        // The press that chose the item, still seen on the equipping step,
        // is kept out.
        Press("EquipPanel");
        Step();
        EXPECT_EQ(State(p), TeleShieldGadget::kState_Equipped);
        if (bChoosing)
        {
            Press("Fire");
            Step();
            ASSERT_EQ(State(p), TeleShieldGadget::kState_Choosing);
        }
        Press("EquipPanel");
        Step();
        EXPECT_EQ(State(p), TeleShieldGadget::kState_Done) << bChoosing;
        EXPECT_EQ(m_Panel.m_Opened, 1) << bChoosing;
        EXPECT_EQ(p->GetDeploymentCount(), 0u);
        m_pMan->Deselect();
        EXPECT_FALSE(p->GetControls().IsAttached());
        EXPECT_EQ(p->GetOwnData().m_ActivityKey, -1);
    }
}

TEST_F(TeleShieldGadgetTest, TheSequenceTakes4750MsInStepsOfTheLogicStep)
{
    TeleShieldGadget* p = Choosing(1);
    Press("Fire");
    Step();
    ASSERT_EQ(State(p), TeleShieldGadget::kState_Fly);
    // Each wait ends on the first step at or after its deadline.
    const uint32_t aWaits[] = {500, 500, 500, 250, 500, 2500};
    uint32_t Nominal = 0;
    for (uint32_t i = 0; i < 6; ++i)
    {
        const uint32_t From = State(p);
        uint32_t n = 0;
        while (State(p) == From && n < 1000)
        {
            Step();
            ++n;
        }
        EXPECT_EQ(n, (aWaits[i] + 32) / 33) << "state " << From;
        Nominal += aWaits[i];
    }
    EXPECT_EQ(Nominal, 4750u);
    ASSERT_EQ(State(p), TeleShieldGadget::kState_Finish);
    EXPECT_EQ(m_Hooks.Count("Show(1)"), 16u);
    Step();
    EXPECT_EQ(State(p), TeleShieldGadget::kState_Done);
    EXPECT_EQ(p->GetOwnData().m_ActivityKey, -1);
    EXPECT_EQ(m_Strike.Count("Fendle/Utilities/TeleShieldTeleport"), 1u);
    EXPECT_EQ(m_Strike.Count("Fendle/Utilities/GrubSelect"), 1u);
}

TEST_F(TeleShieldGadgetTest, NoTimeLeftWhileChoosingAbortsAndTheTurnEndLeavesAShieldBeingSent)
{
    TeleShieldGadget* p = Choosing();
    m_Hooks.m_TurnTimeLeft = 1.0f;
    Step();
    EXPECT_EQ(State(p), TeleShieldGadget::kState_Done);
    EXPECT_EQ(p->GetDeploymentCount(), 0u);
    EXPECT_FALSE(p->GetControls().IsAttached());

    m_Hooks.m_TurnTimeLeft = 30.0f;
    m_pMan->Deselect();
    p = Choosing();
    Press("Fire");
    Step();
    ASSERT_EQ(State(p), TeleShieldGadget::kState_Fly);
    // The turn ending while the shield flies aborts it, as the turn's end
    // should; only the finishing states are left alone.
    p->OnTurnEnd();
    EXPECT_EQ(State(p), TeleShieldGadget::kState_Done);
}

TEST_F(TeleShieldGadgetTest, ASnapshotResumesTheWaitAndWritesNoStrayBytes)
{
    TeleShieldGadget* p = Choosing(1);
    Press("Fire");
    Step();
    Step();
    std::vector<uint8_t> Saved(p->GetDataSize(), 0xCD);
    ASSERT_EQ(p->SaveData(Saved.data()), Saved.size());
    EXPECT_EQ(Saved[49], 0u);
    EXPECT_EQ(Saved[50], 0u);
    EXPECT_EQ(Saved[51], 0u);
    const TeleShieldGadget::Data Before = p->GetOwnData();
    for (int i = 0; i < 20; ++i)
        Step();
    ASSERT_NE(State(p), Before.m_State);
    ASSERT_EQ(p->LoadData(Saved.data()), Saved.size());
    EXPECT_EQ(State(p), Before.m_State);
    EXPECT_EQ(p->GetOwnData().m_NextTime, Before.m_NextTime);
    std::vector<uint8_t> Again(Saved.size());
    p->SaveData(Again.data());
    EXPECT_EQ(Again, Saved);
}

TEST_F(TeleShieldGadgetTest, TwoRunsOfTheSameStepsGiveEqualSnapshots)
{
    std::vector<uint8_t> aRuns[2];
    for (std::vector<uint8_t>& rRun : aRuns)
    {
        m_pTaskMan->SetGameClock(5000);
        m_Strike.m_Shielded.clear();
        TeleShieldGadget* p = Choosing();
        Hold("FuseNext");
        Step();
        Step();
        Press("Fire");
        for (int i = 0; i < 60; ++i)
            Step();
        rRun.assign(p->GetDataSize(), 0);
        p->SaveData(rRun.data());
        m_pMan->Deselect();
    }
    EXPECT_EQ(aRuns[0], aRuns[1]);
}
