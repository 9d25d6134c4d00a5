// The toss gadgets against the recording payload fake: the launch
// countdown in steps, turning round during it, the forward speed by
// facing, a refused throw, the magnet's and the mole's modes and the plug
// hole's refusal at the start of the throw.
#include <gtest/gtest.h>

#include <vector>

#include "ShotTestSupport.h"
#include "grubs/Gadgets/ModeTossGadget.h"
#include "grubs/Gadgets/TossGadget.h"
#include "grubs/Hud/LogicalGuiInput.h"

namespace
{
using TossGadgetTest = ShotFixture;

// Property lines passed in go ahead of the shared shot item; without an argument the shared text
// stands alone.
std::string Item(const std::string& own = "") { return own + kShotItem; }
} // namespace

// The press is taken in one step and the payload leaves in a later one, when the countdown has
// reached zero. Each case starts the manager with a different delay and records the countdown
// after every step until the fake receives a drop.
TEST_F(TossGadgetTest, TheLaunchCountdownLosesThirtyThreePerStep)
{
    const struct
    {
        // Seconds as item text; the gadget counts in milliseconds, so "0.1" starts at 100.
        const char* pszDelay;
        // With 0.1 the last subtraction would take 33 from 1; the countdown stops at 0 instead of
        // wrapping round as an unsigned value. Even a delay of 0.0 gives two entries, since the
        // throw waits for the step after the press.
        std::vector<uint32_t> Countdowns; // after the press step and each step after
    } aCases[] = {{"0.0", {0, 0}}, {"0.1", {100, 67, 34, 1, 0}}, {"0.066", {66, 33, 0}}};
    for (const auto& c : aCases)
    {
        SetItemGadget(kEquip_Yak, Item(std::string("        LaunchDelay = ") + c.pszDelay + ";\n"));
        Start();
        Equip(kEquip_Yak);
        auto* p = Gadget<TossGadget>(kGadget_Toss);
        Fire(p);
        std::vector<uint32_t> Seen;
        Step();
        Seen.push_back(p->GetTossData().m_LaunchCountdown);
        EXPECT_EQ(p->GetTossData().m_State, TossGadget::kTossThrowing) << c.pszDelay;
        // The limit of ten ends the loop if no payload ever leaves; the checks below then report
        // it.
        while (m_Payloads.m_Drops.empty() && Seen.size() < 10)
        {
            Step();
            Seen.push_back(p->GetTossData().m_LaunchCountdown);
        }
        EXPECT_EQ(Seen, c.Countdowns) << c.pszDelay;
        ASSERT_EQ(m_Payloads.m_Drops.size(), 1u) << c.pszDelay;
        EXPECT_EQ(p->GetDeploymentCount(), 1u);
        StopManager();
        // A drop left over would end the next case's loop before its first pass.
        m_Payloads.m_Drops.clear();
    }
}

TEST_F(TossGadgetTest, TurningRoundThrowsAtOnceInTheStoredDirectionAndTheSpeedFollowsTheFacing)
{
    // One second is 1000 ms, or 31 steps of 33 ms, so a drop in the third step comes from the turn
    // and not from the countdown.
    SetItemGadget(kEquip_Yak, Item("        LaunchDelay = 1.0;\n"));
    Start();
    for (int32_t Facing : {1, 0})
    {
        Equip(kEquip_Yak);
        auto* p = Gadget<TossGadget>(kGadget_Toss);
        GadgetUpdate Update;
        Update.m_Contact = 1;
        Update.m_Ready = 1;
        Update.m_Facing = Facing;
        Fire(p);
        // This step takes the press and the next one counts down, so the throw is still pending
        // when the facing changes.
        StepWith(Update);
        StepWith(Update);
        EXPECT_TRUE(m_Payloads.m_Drops.empty());
        // The grub turns round: the payload leaves now, as pressed.
        Update.m_Facing = 1 - Facing;
        StepWith(Update);
        ASSERT_EQ(m_Payloads.m_Drops.size(), 1u) << Facing;
        const PayloadDrop& d = m_Payloads.m_Drops[0];
        // The drop keeps the facing of the press, not that of the update which set it off: after a
        // press at 1 the update says 0, yet the velocity is +5 and the direction +1.
        EXPECT_EQ(d.m_Facing, Facing);
        EXPECT_EQ(d.m_Velocity[0], Facing == 0 ? -5.0f : 5.0f);
        EXPECT_EQ(d.m_Velocity[1], 0.0f);
        EXPECT_EQ(d.m_Velocity[2], 0.0f);
        EXPECT_EQ(d.m_Rotation[0], Facing == 0 ? -0.6f : 0.6f);
        EXPECT_EQ(d.m_Direction[0], Facing == 0 ? -1.0f : 1.0f);
        EXPECT_EQ(d.m_Mode[0], 1);
        m_Payloads.m_Drops.clear();
        Equip(kEquip_Nothing);
    }
}

// A refusal leaves the deployment count, the ammo and the turn flags untouched and puts the state
// back to waiting, so a second press works without equipping again.
TEST_F(TossGadgetTest, ARefusedThrowTakesNothingAndWaitsForAnotherPress)
{
    SetItemGadget(kEquip_Mine, Item());
    Start();
    m_Payloads.m_bFits = false;
    Equip(kEquip_Mine);
    auto* p = Gadget<TossGadget>(kGadget_Toss);
    Fire(p);
    Step();
    Step();
    EXPECT_EQ(m_World.Count("Sound(Fendle/HUD/WP_Reject)"), 1u);
    EXPECT_EQ(p->GetTossData().m_State, TossGadget::kTossWaiting);
    EXPECT_EQ(p->GetDeploymentCount(), 0u);
    EXPECT_EQ(m_Hooks.Count("Ammo"), 0u);
    EXPECT_TRUE(m_Hooks.m_abTurnFlags[kTurnFlag_ItemChoice]);
    EXPECT_TRUE(m_Hooks.m_abTurnFlags[kTurnFlag_ClockRunning]);
    m_Payloads.m_bFits = true;
    Fire(p);
    Step();
    Step();
    EXPECT_EQ(m_Payloads.m_Drops.size(), 1u);
    EXPECT_EQ(m_Hooks.Count("Ammo"), 1u);
    // The payload is already out; these steps let the gadget run on from the throw to its final
    // state.
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_EQ(p->GetTossData().m_State, TossGadget::kTossDone);
}

TEST_F(TossGadgetTest, TheMagnetAndTheMoleSwitchTheirModeWithFuseNextAndSaySo)
{
    SetItemGadget(kEquip_Electromagnet, Item());
    SetItemGadget(kEquip_Mole, Item());
    Start();
    const struct
    {
        int32_t Item;
        int32_t Kind;
        const char* pszMode0;
        const char* pszMode1;
        const char* pszStored;
    } aCases[] = {
        {kEquip_Electromagnet, kGadget_MagnetToss, "Commentary(Com.MagnetMode.Repel)", "Commentary(Com.MagnetMode.Attract)", "MagnetMode"},
        {kEquip_Mole, kGadget_MoleToss, "Commentary(Com.MoleMode.DigDown)", "Commentary(Com.MoleMode.LeapUp)", "MoleMode"},
    };
    for (const auto& c : aCases)
    {
        // The counts below are exact, so the log starts empty for each item.
        m_World.m_Log.clear();
        Equip(c.Item);
        auto* p = Gadget<ModeTossGadget>(c.Kind);
        // Equipped and never switched: mode 0.
        EXPECT_EQ(p->GetMode(), 0) << c.Item;
        EXPECT_EQ(m_World.Count(c.pszMode0), 1u);
        EXPECT_EQ(m_World.Count(std::string(c.pszStored) + "(1)"), 1u);
        Step();
        // The click is recorded here and acted on in the following step: the first one takes the
        // mode from 0 to 1, the second back to 0.
        p->GetModeInput().SetClickPositive(0, 1.0f);
        Step();
        EXPECT_EQ(p->GetMode(), 1);
        EXPECT_EQ(m_World.Count(c.pszMode1), 1u);
        p->GetModeInput().SetClickPositive(0, 1.0f);
        Step();
        EXPECT_EQ(p->GetMode(), 0);
        // One line from equipping and one from switching back.
        EXPECT_EQ(m_World.Count(c.pszMode0), 2u);
        Fire(p);
        Step();
        Step();
        ASSERT_EQ(m_Payloads.m_Drops.size(), 1u);
        // Both entries carry mode 0, whereas the plain toss gadget's drop has 1 in the first.
        EXPECT_EQ(m_Payloads.m_Drops[0].m_Mode[0], 0);
        EXPECT_EQ(m_Payloads.m_Drops[0].m_Mode[1], 0);
        m_Payloads.m_Drops.clear();
        Equip(kEquip_Nothing);
    }
    // The magnet was switched back to mode 0 before its throw and still answers for that mode
    // after being unequipped.
    EXPECT_STREQ(Gadget<MagnetTossGadget>(kGadget_MagnetToss)->GetColourKey(), "RepellMagnetColour");
}

// The mode link's id comes from the one owner counter of every input link
// (the next after the gadget's own link), so that it starts again with the
// others when a new round is built.
TEST_F(TossGadgetTest, TheModeLinkTakesItsIdFromTheSharedOwnerCounter)
{
    Start();
    for (int32_t Kind : {kGadget_MagnetToss, kGadget_MoleToss})
    {
        const auto* p = Gadget<ModeTossGadget>(Kind);
        ASSERT_NE(p, nullptr) << Kind;
        // Compared with the gadget's own link and not with a fixed number, so it does not matter
        // how many links took an id earlier.
        EXPECT_EQ(p->GetModeLinkId(), p->GetLinkId() + 1) << Kind;
    }
    EXPECT_TRUE(LogicalGuiInput::IsLinkDefined("MagnetTossGadget",
                                               Gadget<ModeTossGadget>(kGadget_MagnetToss)->GetModeLinkId()));
    EXPECT_TRUE(
        LogicalGuiInput::IsLinkDefined("MoleTossGadget", Gadget<ModeTossGadget>(kGadget_MoleToss)->GetModeLinkId()));
}

TEST_F(TossGadgetTest, ThePlugHoleRefusesAtTheStartOfTheThrowWithoutThePlug)
{
    // The long delay keeps the check apart from the drop: two steps after the press the countdown
    // is far from zero, so a reject sound by then belongs to the start of the throw.
    SetItemGadget(kEquip_PlugHole, Item("        LaunchDelay = 1.0;\n"));
    Start();
    for (bool bFits : {false, true})
    {
        m_Payloads.m_bFits = bFits;
        m_World.m_Log.clear();
        Equip(kEquip_PlugHole);
        auto* p = Gadget<PlugHoleTossGadget>(kGadget_PlugHoleToss);
        Fire(p);
        Step();
        Step();
        EXPECT_EQ(m_World.Count("Model(3DPlug,1)"), bFits ? 1u : 0u) << bFits;
        EXPECT_EQ(m_World.Count("Sound(Fendle/HUD/WP_Reject)"), bFits ? 0u : 1u) << bFits;
        EXPECT_EQ(p->GetTossData().m_State, bFits ? TossGadget::kTossThrowing : TossGadget::kTossWaiting) << bFits;
        EXPECT_EQ(p->GetDeploymentCount(), 0u);
        if (bFits)
        {
            // Two steps have moved the clock by 66 ms, so Now() - 66 is the time at which the
            // press was handled. A press handled at 1000 gives a plug time of 1500.
            EXPECT_EQ(p->GetPlugTime(), Now() - 66 + 500);
            // Forty steps are 1320 ms, enough for the countdown of 1000 ms and the steps after the
            // throw.
            for (int i = 0; i < 40; ++i)
                Step();
            // Drops are not cleared between the passes, so a single one also shows that the
            // refused pass dropped nothing.
            EXPECT_EQ(m_Payloads.m_Drops.size(), 1u);
            EXPECT_EQ(p->GetTossData().m_State, TossGadget::kTossDone);
        }
        Equip(kEquip_Nothing);
    }
}
