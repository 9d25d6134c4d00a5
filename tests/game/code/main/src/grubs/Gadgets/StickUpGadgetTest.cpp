// The stick-up on a real physics world: whom it robs, what the weapon
// panel is offered, what a pick moves and how closing the panel ends it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "StrikeFixture.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Gadgets/StickUpGadget.h"
#include "landscape/BaseLandscape.h"
#include "support/AssertCatcher.h"

namespace
{
// Teams as the gadgets' fake has them (team t's slot s is grub t × 4 + s),
// stocks held here, and the robbery's presentation recorded.
class StealHooks : public RecordingStrikeHooks
{
public:
    // Ident 6 gives team 6 / 4 = 1 and slot 6 % 4 = 2. Both outputs are written for a negative
    // ident too; only the return value says that they mean nothing.
    bool GetGrubTeamSlot(int32_t GrubIdent, int32_t* pTeam, int32_t* pSlot) override
    {
        *pTeam = GrubIdent / 4;
        *pSlot = GrubIdent % 4;
        return GrubIdent >= 0;
    }
    // Looks the pair up both ways round, so a test inserts an alliance once.
    bool AreTeamsAllied(int32_t TeamA, int32_t TeamB) override
    {
        return m_Allied.count({TeamA, TeamB}) || m_Allied.count({TeamB, TeamA});
    }
    uint32_t GetNumTeams() override { return 4; }
    uint32_t GetNumTeamGrubs(int32_t Team) override { return 4; }
    // A stock that was never set reads as 0, because the map's index operator adds a zero entry.
    uint32_t GetTeamAmmo(int32_t Team, int32_t EquipID) override { return m_Ammo[{Team, EquipID}]; }
    uint32_t GetRoundTeamAmmo(int32_t Team, int32_t EquipID) override { return 5; }
    // Moves one unit. A stock of 255 is unlimited and stays as it is on either side; a limited
    // receiver is capped, so 9 + 1 gives 9 and the unit is lost. The giver must hold at least one.
    // Both references stay good because inserting into a std::map does not move its other entries.
    void MoveAmmo(int32_t FromTeam, int32_t ToTeam, int32_t EquipID) override
    {
        uint32_t& rFrom = m_Ammo[{FromTeam, EquipID}];
        uint32_t& rTo = m_Ammo[{ToTeam, EquipID}];
        if (rFrom != 255)
            --rFrom;
        if (rTo != 255)
            rTo = rTo + 1 > 9 ? 9 : rTo + 1;
    }
    bool CanHoldInCave(int32_t EquipID) override { return m_CaveItems.count(EquipID) != 0; }
    bool IsEquipPanelShown() override { return m_bPanelShown; }
    void ShowRobberyComment(int32_t RobberGrub, int32_t RobbedGrub) override
    {
        m_Comments.push_back({RobberGrub, RobbedGrub});
    }

    std::set<std::pair<int32_t, int32_t>> m_Allied;
    std::map<std::pair<int32_t, int32_t>, uint32_t> m_Ammo;
    std::set<int32_t> m_CaveItems;
    bool m_bPanelShown = false;
    std::vector<std::pair<int32_t, int32_t>> m_Comments;
};

// The weapon panel's stack as the panel seam sees it.
class PanelHooks : public MovementHooks
{
public:
    // Installs itself on construction and puts the former hooks back on destruction, so nested
    // instances must be destroyed in reverse order.
    PanelHooks() { m_pPrevious = SetMovementHooks(this); }
    ~PanelHooks() override { SetMovementHooks(m_pPrevious); }
    void PushEquipFilter(EquipFilter* pFilter) override { m_Stack.push_back(pFilter); }
    // A filter may be taken from anywhere in the stack, and one that is not there is ignored.
    void RemoveEquipFilter(EquipFilter* pFilter) override
    {
        for (size_t i = 0; i < m_Stack.size(); ++i)
            if (m_Stack[i] == pFilter)
                m_Stack.erase(m_Stack.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Only notes the request. Whether the panel counts as shown is decided by the test through
    // m_bPanelShown.
    void OpenEquipPanel(bool bOpen) override { m_Opened.push_back(bOpen); }

    std::vector<EquipFilter*> m_Stack;
    std::vector<bool> m_Opened;
    MovementHooks* m_pPrevious = nullptr;
};

// m_pStrike owns the steal hooks and m_pSteal is just a typed view of them, so it must not be used
// once m_pStrike is replaced. The panel hooks are a member and thus in place before SetUp runs and
// until after TearDown.
class StickUpGadgetTest : public StrikeFixture
{
protected:
    void SetUp() override
    {
        StrikeFixture::SetUp();
        // Frees the base fixture's hooks before StealHooks is constructed, so the two never exist
        // side by side.
        m_pStrike.reset();
        auto pSteal = std::make_unique<StealHooks>();
        // Taken before the move below, which leaves pSteal empty.
        m_pSteal = pSteal.get();
        m_pStrike = std::move(pSteal);
        SetItemGadget(kEquip_StickUp, "        MeleeRadius = 6.0;\n        MeleeAvatarXOffset = 3.0;\n"
                                      "        MeleeAvatarYOffset = 0.0;\n        LaunchDelay = 0.0;\n"
                                      "        ResetDelay = 0.0;\n        StaticAspects = \"<MeleeAvatar>\";\n"
                                      "        DeploymentLimit = 1;\n");
        // A cave (solid outside when a test says so); the grubs stand on
        // its floor.
        MakeWorld(true);
        // Walks down from 300 in steps of 0.5 until the point 1.1 below is solid. As the step
        // before found no ground, the height ends up 0.6 to 1.1 above the floor. Without any floor
        // the walk stops at 0.
        while (m_fY > 0.0f && !m_pWorld->IsSolid(100.0f, m_fY - 1.1f))
            m_fY -= 0.5f;
        MakeOwner(100.0f, m_fY);
        Start();
        EquipOwned(kEquip_StickUp);
        m_pStickUp = Gadget<StickUpGadget>(kGadget_StickUp);
        // Fatal here, since the tests use m_pStickUp without checking it again.
        ASSERT_NE(m_pStickUp, nullptr);
        ASSERT_EQ(m_pMan->GetCurrentGadget(), m_pStickUp);
    }
    // A grub of the team and slot at the point, known to the strike seam.
    StrikeAvatar AddGrub(int32_t Team, int32_t Slot, float x, float y)
    {
        const StrikeAvatar Grub = m_pWorld->AddBody("<Grub>", x, y, 0.5f, 0.0f);
        // The inverse of GetGrubTeamSlot: team 1 slot 2 is stored as 1 * 4 + 2 = 6.
        m_pStrike->m_GrubOfAvatar[Grub.m_Index] = Team * 4 + Slot;
        return Grub;
    }
    // Fires and runs the strike and the pause before the panel opens.
    void HoldUp(int32_t Facing = 1)
    {
        // The loop ends in one of two ways: a target was found and the gadget waits in the choose
        // phase, or there was nobody to rob and it has left the launching state. Callers therefore
        // check the phase themselves.
        Fire(m_pStickUp);
        Frame(Facing);
        for (int i = 0; i < 20 && m_pStickUp->GetState() == MeleeGadget::kMeleeState_Launching &&
                        m_pStickUp->GetStickUpData().m_Phase != StickUpGadget::kPhase_Choose;
             ++i)
            Frame(Facing);
    }
    // Gives a use that has already been settled up to five frames to reach the done state.
    void FinishUse()
    {
        for (int i = 0; i < 5 && m_pStickUp->GetState() != MeleeGadget::kMeleeState_Done; ++i)
            Frame();
    }

    PanelHooks m_Panel;
    StealHooks* m_pSteal = nullptr;
    float m_fY = 300.0f;
    StickUpGadget* m_pStickUp = nullptr;
};
} // namespace

TEST_F(StickUpGadgetTest, TheNearerEnemyInFrontIsRobbedNeverOneBehindAnAllyOrAShieldedGrub)
{
    struct Case
    {
        const char* pszName;
        int32_t Facing;
        bool bAllied;
        bool bShielded;
        int32_t TeamRobbed;
        int32_t SlotRobbed;
    };
    // The strike sensor's centre lies 3 units in front of the user: team 1
    // slot 2 stands 1 unit beyond it, team 2 slot 1 3 units beyond, team 3
    // slot 0 5 units behind the user (and above).
    const Case Cases[] = {
        {"nearer of two in front", 1, false, false, 1, 2},
        {"facing the other way", 0, false, false, 3, 0},
        {"nearer is allied", 1, true, false, -1, -1},
        {"nearer is shielded", 1, false, true, -1, -1},
    };
    for (const Case& c : Cases)
    {
        SCOPED_TRACE(c.pszName);
        m_pSteal->m_Allied.clear();
        m_pSteal->m_Shielded.clear();
        // The robber belongs to team 0, so this makes the grub of team 1, the nearest one in
        // front, an ally.
        if (c.bAllied)
            m_pSteal->m_Allied.insert({0, 1});
        if (c.bShielded)
            m_pSteal->m_Shielded[1 * 4 + 2] = true;
        const StrikeAvatar Near = AddGrub(1, 2, 104.0f, m_fY);
        const StrikeAvatar Far = AddGrub(2, 1, 106.0f, m_fY);
        const StrikeAvatar Behind = AddGrub(3, 0, 95.0f, m_fY + 2.0f);
        // Read anew for each case, as the check below is on the difference and not on the total.
        const uint32_t Deployed = m_pStickUp->GetDeploymentCount();
        HoldUp(c.Facing);
        // With the nearest grub allied or shielded the target is -1: the robbery does not pass on
        // to the enemy of team 2 standing behind it.
        EXPECT_EQ(m_pStickUp->GetStickUpData().m_TargetTeam, c.TeamRobbed);
        EXPECT_EQ(m_pStickUp->GetStickUpData().m_TargetSlot, c.SlotRobbed);
        if (c.TeamRobbed < 0)
        {
            // Nobody to rob: the use is counted at once and ends.
            EXPECT_EQ(m_pStickUp->GetDeploymentCount(), Deployed + 1);
            EXPECT_TRUE(m_Panel.m_Stack.empty());
        }
        else
        {
            EXPECT_EQ(m_pStickUp->GetStickUpData().m_Phase, StickUpGadget::kPhase_Choose);
            ASSERT_EQ(m_Panel.m_Stack.size(), 1u);
            EXPECT_EQ(m_Panel.m_Stack[0], &m_pStickUp->GetStealFilter());
        }
        // No story reaches a grub.
        EXPECT_EQ(DeliveriesTo(Near) + DeliveriesTo(Far) + DeliveriesTo(Behind), 0u);
        // For the cases still waiting in the choose phase this also proves that deselecting takes
        // the steal filter off the panel.
        m_pMan->Deselect();
        EXPECT_TRUE(m_Panel.m_Stack.empty());
        // The next case adds its own three grubs at the same points, so these have to go first.
        for (const StrikeAvatar& g : {Near, Far, Behind})
            m_pWorld->DestroyBody(g);
        EquipOwned(kEquip_StickUp);
    }
}

TEST_F(StickUpGadgetTest, ThePanelOffersTheTargetsStockAndAPickMovesOneUnit)
{
    // The target has a single bazooka and the robber already holds the full 9. The item is still
    // offered: a full stock does not rule it out, an unlimited one does.
    m_pSteal->m_Ammo[{1, kEquip_Bazooka}] = 1;
    m_pSteal->m_Ammo[{0, kEquip_Bazooka}] = 9;
    m_pSteal->m_Ammo[{1, kEquip_Grenade}] = 3;
    m_pSteal->m_Ammo[{0, kEquip_Grenade}] = 255;
    AddGrub(1, 2, 104.0f, m_fY);
    // Must be set before the hold-up, because a panel that is not shown ends the choice without a
    // pick.
    m_pSteal->m_bPanelShown = true;
    HoldUp();
    ASSERT_EQ(m_pStickUp->GetStickUpData().m_Phase, StickUpGadget::kPhase_Choose);
    EXPECT_EQ(m_Hooks.Count("Hud(4,1)"), 1u);
    const EquipList& rList = m_pStickUp->GetStealList();
    // The list has one entry per item and is indexed by the item's id, so items that cannot be
    // chosen are in it too.
    EXPECT_EQ(rList.m_Count, static_cast<uint32_t>(kEquip_Max));
    EXPECT_EQ(m_pStickUp->GetStealFilter().GetList(), &rList);
    EXPECT_EQ(rList.m_Entries[kEquip_Bazooka].m_bCanChoose, 1);
    EXPECT_EQ(rList.m_Entries[kEquip_Bazooka].m_Ammo, 1u);
    EXPECT_EQ(rList.m_Entries[kEquip_Bazooka].m_RoundAmmo, 5u);
    EXPECT_EQ(rList.m_Entries[kEquip_Bazooka].m_Value, 0);
    // The robber's unlimited stock makes the item not worth stealing.
    EXPECT_EQ(rList.m_Entries[kEquip_Grenade].m_bCanChoose, 0);

    // While the panel is up the stick-up waits.
    const uint32_t Deployed = m_pStickUp->GetDeploymentCount();
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(m_pStickUp->GetStickUpData().m_Phase, StickUpGadget::kPhase_Choose);
    EXPECT_EQ(m_pStickUp->GetDeploymentCount(), Deployed);

    // Setting the selection moves nothing by itself; the gadget picks it up in the next frame.
    m_pStickUp->GetStealFilter().SetSelection(kEquip_Bazooka);
    Frame();
    EXPECT_EQ((m_pSteal->m_Ammo[{1, kEquip_Bazooka}]), 0u);
    EXPECT_EQ((m_pSteal->m_Ammo[{0, kEquip_Bazooka}]), 9u); // capped at 9
    EXPECT_EQ(m_pStickUp->GetDeploymentCount(), Deployed + 1);
    ASSERT_EQ(m_pSteal->m_Comments.size(), 1u);
    EXPECT_EQ(m_pSteal->m_Comments[0].second, 1 * 4 + 2);
    EXPECT_TRUE(m_Panel.m_Stack.empty());
    EXPECT_EQ(m_Hooks.Count("Hud(4,0)"), 1u);
    FinishUse();
    EXPECT_EQ(m_pStickUp->GetState(), MeleeGadget::kMeleeState_Done);
}

TEST_F(StickUpGadgetTest, InACavernOnlyCaveItemsAreOfferedAndAnUnofferedPickMovesNothing)
{
    BaseLandscape* pLand = BaseLandscape::GetInstance();
    ASSERT_NE(pLand, nullptr);
    // This is what makes the level a cavern to the stick-up. With it set, an item must also be one
    // that may be held in a cave.
    pLand->SetSolidOutside(true);
    m_pSteal->m_CaveItems = {kEquip_Grenade};
    m_pSteal->m_Ammo[{1, kEquip_Grenade}] = 2;
    m_pSteal->m_Ammo[{1, kEquip_Bazooka}] = 2;
    AddGrub(1, 0, 104.0f, m_fY);
    m_pSteal->m_bPanelShown = true;
    HoldUp();
    const EquipList& rList = m_pStickUp->GetStealList();
    EXPECT_EQ(rList.m_Entries[kEquip_Grenade].m_bCanChoose, 1);
    EXPECT_EQ(rList.m_Entries[kEquip_Bazooka].m_bCanChoose, 0);
    // The target does own two bazookas, so it is the cave rule alone that turns this pick down.
    m_pStickUp->GetStealFilter().SetSelection(kEquip_Bazooka);
    Frame();
    EXPECT_EQ((m_pSteal->m_Ammo[{1, kEquip_Bazooka}]), 2u);
    EXPECT_EQ((m_pSteal->m_Ammo[{0, kEquip_Bazooka}]), 0u);
    EXPECT_TRUE(m_pSteal->m_Comments.empty());
    // Set back on the landscape instance itself. No ASSERT stands between the two calls, so a
    // failed check does not skip this.
    pLand->SetSolidOutside(false);
}

TEST_F(StickUpGadgetTest, ClosingThePanelWithoutAPickEndsTheUseUncounted)
{
    AddGrub(1, 2, 104.0f, m_fY);
    m_pSteal->m_bPanelShown = true;
    HoldUp();
    ASSERT_EQ(m_pStickUp->GetStickUpData().m_Phase, StickUpGadget::kPhase_Choose);
    const uint32_t Deployed = m_pStickUp->GetDeploymentCount();
    m_pSteal->m_bPanelShown = false;
    Frame();
    EXPECT_EQ(m_pStickUp->GetStickUpData().m_Phase, StickUpGadget::kPhase_Done);
    EXPECT_TRUE(m_Panel.m_Stack.empty());
    // Uncounted, the use is still there to try again.
    for (int i = 0; i < 3 && m_pStickUp->GetState() != MeleeGadget::kMeleeState_Ready; ++i)
        Frame();
    // The limit is one deployment, so a counted use would have spent it; an unchanged count and
    // the ready state go together.
    EXPECT_EQ(m_pStickUp->GetDeploymentCount(), Deployed);
    EXPECT_EQ(m_pStickUp->GetState(), MeleeGadget::kMeleeState_Ready);
    // The block ahead of the melee block: phase and target, 12 bytes.
    EXPECT_EQ(m_pStickUp->GetDataSize() - m_pStickUp->BaseGadget::GetDataSize(),
              StickUpGadget::kStickUpDataSize + MeleeGadget::kMeleeDataSize);
}

TEST_F(StickUpGadgetTest, StealingWhatTheTargetLacksIsReportedAndMovesNothing)
{
    AddGrub(1, 2, 104.0f, m_fY);
    m_pSteal->m_bPanelShown = true;
    HoldUp();
    // Created after the hold-up, so that only asserts raised by the pick are counted.
    AssertCatcher Catcher;
    // No stock was set in this test, so the target has 0 bazookas. The pick must raise exactly one
    // assert and leave the robber at 0.
    m_pStickUp->GetStealFilter().SetSelection(kEquip_Bazooka);
    Frame();
    EXPECT_EQ(Catcher.Count(), 1u);
    EXPECT_EQ((m_pSteal->m_Ammo[{0, kEquip_Bazooka}]), 0u);
    EXPECT_TRUE(m_pSteal->m_Comments.empty());
}
