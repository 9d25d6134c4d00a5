// The grub's equipment requests, the gadget control exchange and the weapon
// panel's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "GrubTestLand.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubControlHooks.h"
#include "grubs/Grubs/GrubGadgetHooks.h"
#include "grubs/Grubs/GrubInputRecord.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/TaskMan.h"

namespace
{
// A gadget manager that records what the grub hands it and answers with a
// prepared change of the record.
class FakeGadgets : public GrubGadgetHooks
{
public:
    // The item ids pile up in order, while team, unit and avatar keep just the latest call, so a
    // test pairs m_Equipped.back() with the other three.
    void Equip(int32_t EquipID, int32_t Team, int32_t Unit, uint32_t, uint32_t, const AvatarHandle& Avatar) override
    {
        m_Equipped.push_back(EquipID);
        m_nTeam = Team;
        m_nUnit = Unit;
        m_uAvatar = Avatar.GetIdent();
    }
    void Process(GadgetUpdate& rUpdate) override
    {
        // The record is copied before the answer changes it, so m_Seen shows what the grub put in
        // and not what the manager gave back.
        m_Seen.push_back(rUpdate);
        if (m_pfnAnswer)
            m_pfnAnswer(rUpdate);
    }
    std::vector<int32_t> m_Equipped;
    std::vector<GadgetUpdate> m_Seen;
    int32_t m_nTeam = -1, m_nUnit = -1;
    AvatarIndex_t m_uAvatar = kPAI_Invalid;
    // A plain function pointer, so a lambda set here must capture nothing. It stays in force for
    // later Process calls until replaced; null hands the record back as it came.
    void (*m_pfnAnswer)(GadgetUpdate&) = nullptr;
};

class FakePanel : public GrubControlHooks
{
public:
    void OpenWeaponPanel() override { ++m_nOpened; }
    void OnClosePass(int32_t nGrub) override { m_Passes.push_back(nGrub); }
    std::vector<int32_t> m_Passes;
    void SelectHotKey(uint32_t uKey) override { m_Keys.push_back(uKey); }
    int m_nOpened = 0;
    std::vector<uint32_t> m_Keys;
};

class GrubControlTest : public ::testing::Test
{
protected:
    // m_World is a member, so its two grubs already exist when the hooks are installed here.
    void SetUp() override
    {
        GrubGadgetHooks::Set(&m_Gadgets);
        GrubControlHooks::Set(&m_Panel);
        m_pTurn = QorNewTask<BaseTurnStats>();
        m_pTurn->AddRef();
    }
    // The fakes are declared after m_World and so are destroyed before it. The hooks must be
    // cleared here, or they would still point at dead objects while the world and its grubs go
    // down.
    void TearDown() override
    {
        m_pTurn->Release();
        GrubGadgetHooks::Set(nullptr);
        GrubControlHooks::Set(nullptr);
    }
    Grub& G() { return m_World.GetGrub(0); }
    Grub& Other() { return m_World.GetGrub(1); }

    GrubTestWorld m_World{GrubTestLand::kProfile_Course, 2};
    FakeGadgets m_Gadgets;
    FakePanel m_Panel;
    BaseTurnStats* m_pTurn = nullptr;
};

constexpr uint8_t kAllC = 0xFF;
// The flags of m_FlagsD that stand for permissions. The other bits of that byte, such as
// kGrubD_GadgetWalking and kGrubD_UseGadgetSlideLimit, carry gadget overrides and are left out of
// the comparison.
constexpr uint8_t kPermissionsD = kGrubD_Pushable | kGrubD_MayBePoisoned | kGrubD_LeavesGravestoneTag | kGrubD_MaySteerInAir;
} // namespace

// RequestEquipment only notes the item as pending; the switch itself happens in the following
// world step. The first half checks which requests are noted, the second follows one through to
// the gadget manager.
TEST_F(GrubControlTest, EquipmentRequestsNeedTheActiveGrubAndStockWithoutDelay)
{
    // Not the active grub: refused, nothing changes.
    EXPECT_FALSE(Other().RequestEquipment(0));
    EXPECT_EQ(Other().GetPendingEquipment(), Grub::kNoEquipment);
    // Item 0 always; others only with the team's stock and no delay.
    EXPECT_TRUE(G().RequestEquipment(0));
    EXPECT_EQ(G().GetPendingEquipment(), 0);
    EXPECT_FALSE(G().RequestEquipment(5)); // no team logic: no stock
    EXPECT_FALSE(G().RequestEquipment(-1));
    EXPECT_FALSE(G().RequestEquipment(Grub::kNoEquipment));
    // Created only now, because the refusal of item 5 above depends on there being no team logic
    // to ask for stock.
    TeamLogic* pTeams = QorNewTask<TeamLogic>();
    pTeams->AddRef();
    const struct
    {
        uint32_t uAmmo;
        uint8_t uDelay;
        bool bAccepted;
    } kCases[] = {{0, 0, false}, {3, 0, true}, {3, 2, false}, {255, 0, true}, {255, 255, false}};
    for (const auto& c : kCases)
    {
        // The stock goes to zero before the row's amount is set, so no row depends on how much the
        // previous one left behind.
        pTeams->SetAmmoFromScript(0, 5, 0);
        pTeams->SetAmmoFromScript(0, 5, c.uAmmo);
        pTeams->SetDelay(0, 5, c.uDelay);
        // Written directly, because a refused request leaves the pending item alone: after the
        // accepted row {3, 0} the refused row {3, 2} would otherwise still read 5.
        G().GetData().m_PendingEquipment = Grub::kNoEquipment;
        // The delay is a uint8_t, which a stream would print as a character, hence the cast to
        // int.
        EXPECT_EQ(G().RequestEquipment(5), c.bAccepted) << c.uAmmo << " " << int(c.uDelay);
        EXPECT_EQ(G().GetPendingEquipment(), c.bAccepted ? 5 : Grub::kNoEquipment);
    }
    // The next update selects an accepted item: the gadget manager equips it
    // for the grub.
    pTeams->SetAmmoFromScript(0, 5, 2);
    // The last row above left a delay of 255, which would refuse the request below.
    pTeams->SetDelay(0, 5, 0);
    ASSERT_TRUE(G().RequestEquipment(5));
    m_World.Step();
    // A fatal check, since back() on an empty vector is undefined.
    ASSERT_FALSE(m_Gadgets.m_Equipped.empty());
    EXPECT_EQ(m_Gadgets.m_Equipped.back(), 5);
    EXPECT_EQ(m_Gadgets.m_nTeam, 0);
    EXPECT_EQ(m_Gadgets.m_nUnit, 0);
    EXPECT_EQ(m_Gadgets.m_uAvatar, G().GetAvatar().GetIdent());
    EXPECT_EQ(G().GetEquipment(), 5);
    EXPECT_EQ(G().GetPendingEquipment(), Grub::kNoEquipment);
    pTeams->Release();
}

TEST_F(GrubControlTest, AGrubWithoutControlAppliesThePreparedDefaults)
{
    // The answer would take walking away. If the manager were asked after all, kGrubB_MayWalk
    // would end up clear and the check below would catch it.
    m_Gadgets.m_pfnAnswer = [](GadgetUpdate& u) { u.m_CanWalk = 0; };
    Grub::Data& d = G().GetData();
    // The permissions are cleared first, so that finding them set afterwards can only be the work
    // of UpdateGadgetControl.
    d.m_FlagsB &= static_cast<uint8_t>(~kGrubB_MayWalk);
    d.m_FlagsC = 0;
    d.m_FlagsD &= static_cast<uint8_t>(~kPermissionsD);
    G().UpdateGadgetControl(1234);
    EXPECT_TRUE(m_Gadgets.m_Seen.empty());
    EXPECT_TRUE(G().TestB(kGrubB_MayWalk));
    EXPECT_EQ(d.m_FlagsC, kAllC);
    EXPECT_EQ(d.m_FlagsD & kPermissionsD, kPermissionsD);
    EXPECT_FALSE(G().IsInState(kGrubState_Dead));
}

// Follows one grub through four control updates: one with overrides, one without answers, one with
// a walk request and one after that walk has ended. Each builds on the state the previous one
// left, so the order matters.
TEST_F(GrubControlTest, TheGadgetsAnswersAreAppliedAndStoredValuesLastOneStep)
{
    // With control granted, UpdateGadgetControl passes the record to the manager; the test above
    // shows that it does not without it.
    G().SetControl(true, false);
    m_Gadgets.m_Seen.clear();
    m_Gadgets.m_pfnAnswer = [](GadgetUpdate& u) {
        u.m_NewFacing.Set(0);
        // The push has three components, but only the first two reach the avatar's impulse, so 9.0
        // leaves no trace in the checks below.
        u.m_Push.Set({0.25f, 0.5f, 9.0f});
        u.m_Drag.Set(0.5f);
        u.m_NextTurnEquip.Set(7);
        u.m_StepUpHeight.Set(1.5f);
        u.m_SlideContactSpeed.Set(0.75f);
        u.m_CanJump = 0;
        u.m_CanFall = 0;
        u.m_AirControl = 0;
    };
    // Starts the impulse from zero, so that the pushed values can be compared exactly.
    G().GetAvatar().GetAvatar().SetImpulse({0.0f, 0.0f});
    G().UpdateGadgetControl(4321);
    ASSERT_EQ(m_Gadgets.m_Seen.size(), 1u);
    // A reference into the vector, good only until the next Process call appends to it; it must
    // not be used after the second update below.
    const GadgetUpdate& seen = m_Gadgets.m_Seen[0];
    EXPECT_EQ(seen.m_Time, 4321u);
    // The record carried facing 1, the grub's own before the answer; the grub then has facing 0,
    // the answer's.
    EXPECT_EQ(seen.m_Facing, 1);
    EXPECT_EQ(seen.m_Contact, G().TestA(kGrubA_InContact) ? 1 : 0);
    EXPECT_EQ(seen.m_Walking, 0);
    EXPECT_EQ(seen.m_Ready, 1);
    EXPECT_EQ(G().GetFacing(), 0);
    const XVector2f v = G().GetAvatar().GetAvatar().GetImpulse();
    EXPECT_EQ(v.x, 0.25f);
    EXPECT_EQ(v.y, 0.5f);
    EXPECT_EQ(G().GetAvatar().GetWork().m_fDrag, 0.5f);
    // Item 7 is taken although this test has no team logic. An item given by the gadget does not
    // pass the stock check of RequestEquipment.
    EXPECT_EQ(G().GetEquipment(), 7);
    EXPECT_TRUE(G().TestE(kGrubE_UseGadgetStepHeight));
    EXPECT_EQ(G().GetData().m_GadgetStepHeight, 1.5f);
    EXPECT_TRUE(G().TestD(kGrubD_UseGadgetSlideLimit));
    EXPECT_FALSE(G().TestC(kGrubC_MayJump));
    EXPECT_FALSE(G().TestC(kGrubC_MayFall));
    EXPECT_FALSE(G().TestD(kGrubD_MaySteerInAir));
    EXPECT_TRUE(G().TestB(kGrubB_MayWalk));
    // The next step without those answers: the overrides end, the
    // permissions come back.
    m_Gadgets.m_pfnAnswer = nullptr;
    // The permissions return because a fresh record starts with them granted and this time no
    // answer withdraws any.
    G().UpdateGadgetControl(4354);
    EXPECT_FALSE(G().TestE(kGrubE_UseGadgetStepHeight));
    EXPECT_FALSE(G().TestD(kGrubD_UseGadgetSlideLimit));
    EXPECT_TRUE(G().TestC(kGrubC_MayJump));
    EXPECT_TRUE(G().TestC(kGrubC_MayFall));
    // A walk request walks in the facing direction under the gadget.
    m_Gadgets.m_pfnAnswer = [](GadgetUpdate& u) { u.m_WalkRequest = 1; };
    G().UpdateGadgetControl(4387);
    EXPECT_TRUE(G().IsInState(kGrubState_Walking));
    EXPECT_TRUE(G().TestD(kGrubD_GadgetWalking));
    // The facing of 0 from the first answer still holds, and facing 0 walks toward negative x.
    EXPECT_LT(G().GetData().m_WalkVelocity, 0.0f);
    // Once the walk is over the player's own walk input counts again.
    m_Gadgets.m_pfnAnswer = nullptr;
    // The walking mark outlives the request itself. It is dropped by the first control update that
    // finds the grub out of the walking state.
    G().ChangeState(kGrubState_Stable);
    G().UpdateGadgetControl(4420);
    EXPECT_FALSE(G().TestD(kGrubD_GadgetWalking));
}

TEST_F(GrubControlTest, TheTurnLearnsOfWalksAndJumpsOnlyOutsideTheSimulation)
{
    struct SimHooks : TaskManHooks
    {
        bool m_bSimulating = false;
        bool IsSimulatingShot() override { return m_bSimulating; }
    } hooks;
    // The hooks object lives on this test's stack, so it has to be taken out again before the test
    // returns.
    m_World.Tasks().SetHooks(&hooks);
    G().SetControl(true, false);
    enum eWay
    {
        kWalkInput,
        kGadgetWalk,
        kJump,
    };
    const struct
    {
        eWay Way;
        bool bSimulating;
    } kCases[] = {{kWalkInput, false}, {kWalkInput, true}, {kGadgetWalk, false},
                  {kGadgetWalk, true}, {kJump, false},     {kJump, true}};
    for (const auto& c : kCases)
    {
        // The turn's marks stay set once made, so they are cleared for each row; otherwise the
        // first row would satisfy the later unsimulated ones.
        m_pTurn->SetGrubMoved(false);
        m_pTurn->SetTurnActionDone(false);
        m_pTurn->SetInputSeen(false);
        G().ChangeState(kGrubState_Stable);
        G().ClearInput(kGrubInput_WalkLeftRight);
        G().ClearInput(kGrubInput_Jump);
        // Set by hand, since no world step runs in this loop to find the ground.
        G().GetData().m_FlagsA |= kGrubA_InContact;
        // A step without a gadget's answer: every permission granted.
        m_Gadgets.m_pfnAnswer = nullptr;
        // Runs before the simulation switch goes on. With the grub back in the stable state, it
        // also drops the gadget walking mark that an earlier row may have left.
        G().UpdateGadgetControl(1000);
        hooks.m_bSimulating = c.bSimulating;
        switch (c.Way)
        {
        case kWalkInput:
            G().GetData().m_Input.SetValue(kGrubInput_WalkLeftRight, 1.0f);
            G().ProcessActiveInput();
            break;
        case kGadgetWalk:
            m_Gadgets.m_pfnAnswer = [](GadgetUpdate& u) { u.m_WalkRequest = 1; };
            G().UpdateGadgetControl(1000);
            break;
        case kJump:
            G().SetInputPress(kGrubInput_Jump, 1.0f);
            G().ProcessActiveInput();
            break;
        }
        hooks.m_bSimulating = false;
        // The grub walks or jumps in both modes; only what the turn is told differs.
        EXPECT_TRUE(G().IsInState(c.Way == kJump ? kGrubState_Jumping : kGrubState_Walking)) << c.Way;
        EXPECT_EQ(m_pTurn->GetGrubMoved(), !c.bSimulating) << c.Way << " " << c.bSimulating;
        EXPECT_EQ(m_pTurn->GetTurnActionDone(), !c.bSimulating) << c.Way << " " << c.bSimulating;
        // A gadget's walk is no input of the player's.
        EXPECT_EQ(m_pTurn->GetInputSeen(), !c.bSimulating && c.Way != kGadgetWalk) << c.Way << " " << c.bSimulating;
    }
    m_Gadgets.m_pfnAnswer = nullptr;
    m_World.Tasks().SetHooks(nullptr);
}

TEST_F(GrubControlTest, TheActiveGrubTakesInputThroughItsLinkOnChannelFour)
{
    // The fixture's grub 0 starts out active, so it is switched off first to see the link appear.
    G().SetActive(false);
    EXPECT_FALSE(G().IsActive());
    EXPECT_FALSE(LogicalGuiInput::IsAttached("Grub", 4, 0));
    G().SetActive(true);
    EXPECT_TRUE(G().IsActive());
    EXPECT_TRUE(LogicalGuiInput::IsAttached("Grub", 4, 0));
    // An event on the channel lands in the grub's record (a detach clears
    // it, so only the record's own state is compared).
    G().OnInputLink(&G(), PropertyInputEvent{kInputEvent_FocusGained, 0, 0.0f});
    EXPECT_TRUE(G().GetData().m_Input.IsEnabled());
    G().SetActive(false);
    EXPECT_FALSE(LogicalGuiInput::IsAttached("Grub", 4, 0));
    EXPECT_FALSE(G().GetData().m_Input.IsEnabled());
    // The links are held statically and would outlast this test.
    LogicalGuiInput::Reset();
}

// A grub that goes while active (a round torn down mid-turn) leaves nothing
// on its input channel: the entry would point at the gone grub, and the
// next event, or the next grub of its index detaching, would call it.
TEST(GrubInputLink, AGrubGoneWhileActiveLeavesNothingOnItsChannel)
{
    LogicalGuiInput::Reset();
    {
        // The inner block destroys the world, and the grub with it, before the checks, without any
        // SetActive(false).
        GrubTestWorld world(GrubTestLand::kProfile_Course, 1);
        world.GetGrub(0).SetActive(true);
        // Fatal, because the two checks after the block would prove nothing if the link had not
        // been there to begin with.
        ASSERT_TRUE(LogicalGuiInput::IsAttached(Grub::kInputLinkName, Grub::kInputChannel, 0));
    }
    EXPECT_EQ(LogicalGuiInput::GetLinkCount(Grub::kInputChannel), 0u);
    EXPECT_FALSE(LogicalGuiInput::IsLinkDefined(Grub::kInputLinkName, 0));
    LogicalGuiInput::Reset();
}

TEST_F(GrubControlTest, ARemovedGrubIsDeadWithNoHealthAndNoDeathAnimation)
{
    G().SetHealth(80);
    G().SetControl(true, false);
    m_Gadgets.m_pfnAnswer = [](GadgetUpdate& u) { u.m_KillRequest = 1; };
    G().UpdateGadgetControl(1000);
    // A kill request leads straight to the dead state, unlike Grub::Kill, which goes through
    // kGrubState_Dying and its timer.
    EXPECT_TRUE(G().IsInState(kGrubState_Dead));
    EXPECT_EQ(G().GetHealth(), 0);
    EXPECT_EQ(G().GetTotalPendingDamage(), 0);
    EXPECT_FALSE(G().IsInPlay());
}

TEST_F(GrubControlTest, PanelKeysOpenThePanelAndSelectTheFirstHotKeyPressed)
{
    m_pTurn->SetGadgetAvailable(true);
    GrubInputBlock& in = G().GetData().m_Input;
    in.SetPositive(kGrubInput_EquipPanel, 1.0f);
    // The key passed on is the distance from kGrubInput_ToggleGadget1. Offsets 4 and 7 are pressed
    // together and only 4 is reported.
    in.SetPositive(kGrubInput_ToggleGadget1 + 4, 1.0f);
    in.SetPositive(kGrubInput_ToggleGadget1 + 7, 1.0f);
    G().ProcessActiveInput();
    EXPECT_EQ(m_Panel.m_nOpened, 1);
    EXPECT_EQ(m_Panel.m_Keys, std::vector<uint32_t>{4u});
    EXPECT_TRUE(m_pTurn->GetInputSeen());
    // Held without a new press: nothing more.
    in.ClearEdges();
    // ClearEdges takes away the new press while the inputs count as held, so neither the panel nor
    // a key reacts again.
    G().ProcessActiveInput();
    EXPECT_EQ(m_Panel.m_nOpened, 1);
    EXPECT_EQ(m_Panel.m_Keys.size(), 1u);
    // Without the panel allowed the keys do nothing.
    m_pTurn->SetGadgetAvailable(false);
    in.SetPositive(kGrubInput_ToggleGadget10, 1.0f);
    G().ProcessActiveInput();
    EXPECT_EQ(m_Panel.m_Keys.size(), 1u);
}

TEST_F(GrubControlTest, InteractionCircleReportsCloseActivePassesAndTracksEightOverlaps)
{
    PhysicsMan& man = m_World.Land().Man();
    AvatarHandle& circle = G().GetData().m_InteractionAvatar;
    circle.Create(kAS_Circle, -1);
    circle.SetRadius(15.0f);
    circle.SetSensor("GrubInteractionSensor");
    circle.Enable();
    // Categories are stored per sensor, so this index picks the slot of m_auCategories in which a
    // body says what it is to this circle.
    const uint32_t uSensor = static_cast<uint32_t>(circle.GetSensorIndex());
    const int32_t nActive = Postmaster_FindCategory("GrubInteractionSensor", "ActiveGrub");
    const int32_t nExplosive = Postmaster_FindCategory("GrubInteractionSensor", "ExplosiveObject");
    ASSERT_GE(nActive, 0);
    ASSERT_GE(nExplosive, 0);
    // Queues an overlap by hand, with the circle as A and the other body as B, in place of a
    // physics step. Appending is opened just for this one call.
    auto queue = [&](AvatarIndex_t uOther, int32_t nValue) {
        PhysicsContact c{};
        c.m_A = AvatarHandle(circle.GetIdent(), man.GetKey(circle.GetIdent()));
        c.m_B = AvatarHandle(uOther, man.GetKey(uOther));
        man.SetCanAppendInteractions(true);
        man.AppendInteraction(circle.GetIdent(), c, &PhysicsMan::MergeReplace, nValue);
        man.SetCanAppendInteractions(false);
    };

    // The active grub passing: reported within 15 units (squared 225).
    const AvatarIndex_t uOther = Other().GetAvatar().GetIdent();
    man.GetWork(uOther).m_auCategories[uSensor] = static_cast<uint32_t>(nActive);
    const XVector2f p = G().GetAvatar().GetAvatar().m_vPos;
    // With the limit at 15, a distance of exactly 15 still counts, while 15.01 squares to about
    // 225.3 and does not. A blasted grub is not reported even at 8.
    const struct
    {
        float dx;
        bool bBlasted, bReported;
    } kPasses[] = {{8.0f, false, true}, {15.0f, false, true}, {15.01f, false, false}, {8.0f, true, false}};
    for (const auto& k : kPasses)
    {
        m_Panel.m_Passes.clear();
        Other().PlaceAt(false, p.x + k.dx, p.y);
        Other().ChangeState(k.bBlasted ? kGrubState_Blasted : kGrubState_Stable);
        queue(uOther, 0);
        G().ProcessInteractions();
        EXPECT_EQ(m_Panel.m_Passes.size(), k.bReported ? 1u : 0u) << k.dx << " " << k.bBlasted;
        if (k.bReported)
        {
            // The index passed is that of the grub whose circle was entered, 0, not that of the
            // passing grub, 1.
            EXPECT_EQ(m_Panel.m_Passes[0], 0);
        }
        // Not seen in the next step: dropped.
        G().ProcessInteractions();
        // The empty table also makes the next row's overlap a new one; a pair still tracked would
        // not be reported again.
        EXPECT_EQ(G().GetData().m_InteractionCount, 0u);
    }
    Other().ChangeState(kGrubState_Stable);

    // Ten overlaps: eight tracked; a tracked pair seen again is refreshed,
    // not reported twice; those not seen are dropped.
    std::vector<AvatarHandle> objects(10);
    for (AvatarHandle& h : objects)
    {
        h.Create(kAS_Circle, -1);
        h.SetRadius(1.0f);
        man.GetWork(h.GetIdent()).m_auCategories[uSensor] = static_cast<uint32_t>(nExplosive);
        queue(h.GetIdent(), 1);
    }
    G().ProcessInteractions();
    // Ten overlaps were queued and the table holds eight, so two are left out.
    EXPECT_EQ(G().GetData().m_InteractionCount, 8u);
    m_Panel.m_Passes.clear();
    Other().PlaceAt(false, p.x + 5.0f, p.y);
    queue(objects[2].GetIdent(), 1);
    queue(objects[5].GetIdent(), 1);
    queue(uOther, 0);
    G().ProcessInteractions();
    // Of the eight tracked only two are seen again, so six go; the active grub joins them: 8 - 6 +
    // 1 = 3.
    ASSERT_EQ(G().GetData().m_InteractionCount, 3u);
    std::vector<AvatarIndex_t> kept;
    for (uint32_t i = 0; i < 3; ++i)
        kept.push_back(G().GetData().m_Interactions[i].m_Second.GetIdent());
    // Dropping entries may reorder the table, so both lists are sorted and only the membership is
    // compared.
    std::sort(kept.begin(), kept.end());
    std::vector<AvatarIndex_t> expected{objects[2].GetIdent(), objects[5].GetIdent(), uOther};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(m_Panel.m_Passes.size(), 1u);
    queue(uOther, 0);
    G().ProcessInteractions();
    EXPECT_EQ(m_Panel.m_Passes.size(), 1u);
    EXPECT_EQ(G().GetData().m_InteractionCount, 1u);
    // A surrendered grub drains its overlaps and tracks none.
    G().GetData().m_Surrendered = 1;
    queue(objects[0].GetIdent(), 1);
    G().ProcessInteractions();
    EXPECT_EQ(G().GetData().m_InteractionCount, 0u);
    PhysicsInteraction left;
    // The waiting overlaps were taken off the circle even though none was tracked, so none is left
    // to turn up later.
    EXPECT_FALSE(circle.PopInteraction(left));
    for (AvatarHandle& h : objects)
        h.Destroy();
}
