// The tele-swap in a small physics world: one living grub, dead and
// out-of-team slots in the cycle, a blocked partner spot with room above
// (and the exact exchange of the two positions), the swap test leaving
// both avatars' predictions as found, aborting while choosing, the
// weapon panel input, the waits of the timeline and snapshots.
#include <gtest/gtest.h>

#include <map>

#include "UtilityTestSupport.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/Gadgets/TeleSwapGadget.h"
#include "grubs/framework/TaskMan.h"
#include "support/GadgetPhysicsWorld.h"

namespace
{
// Grub avatars of the physics world by grub.
class GrubAvatars : public ShotWorldHooks
{
public:
    uint16_t GetGrubAvatar(int32_t GrubIdent) override
    {
        // A lookup with find leaves the map as it is. Using [] would add a grub that was never
        // placed, with avatar 0, which reads like a real index instead of 0xFFFF.
        const auto it = m_Avatars.find(GrubIdent);
        return it == m_Avatars.end() ? 0xFFFF : it->second;
    }
    std::map<int32_t, uint16_t> m_Avatars;
};

// Keeps two pictures of each grub in agreement: a circle in the physics world, used to see whether
// a spot is free, and a position in the hooks, which the swap rewrites and the tests read back.
class TeleSwapGadgetTest : public GadgetFixture
{
protected:
    void SetUp() override
    {
        GadgetFixture::SetUp();
        ServeStandIns(false);
        SetStrikeHooks(&m_Strike);
        SetMovementHooks(&m_Panel);
        ShotWorld::SetHooks(&m_Avatars);
        SetItemGadget(kEquip_Teleswap, "        DeploymentLimit = 1;\n"
                                       "        Target = { UnsetInvalidState = { ResourceName = \"\"; Scale = 1.0; "
                                       "TeamShaderName = \"\"; } }\n");
        // Team 0: grubs 0 to 3 along a line, 100 apart.
        for (int32_t g = 0; g < 4; ++g)
            Place(g, 100.0f * static_cast<float>(g), 0.0f);
        Start();
    }
    void TearDown() override
    {
        // The hooks point at members of this fixture, so they are unset before those members are
        // destroyed.
        ShotWorld::SetHooks(nullptr);
        SetMovementHooks(nullptr);
        SetStrikeHooks(nullptr);
        GadgetFixture::TearDown();
    }
    void Place(int32_t Grub, float x, float y)
    {
        // The circle has radius 2 and neighbours stand 100 apart, so the grubs themselves do not
        // overlap at the start.
        m_Avatars.m_Avatars[Grub] = m_World.Circle(x, y, 2.0f);
        m_Hooks.m_GrubPositions[Grub] = {x, y};
    }
    TeleSwapGadget* EquipSwap()
    {
        GadgetOwner Owner;
        Owner.m_EquipID = kEquip_Teleswap;
        Owner.m_Team = 0;
        Owner.m_Grub = 0;
        const uint16_t Avatar = m_Avatars.m_Avatars[0];
        // The handle pairs the avatar's index with its current key, so grub 0 has to be placed
        // before this runs.
        Owner.m_Avatar = AvatarHandle(Avatar, m_World.Key(Avatar));
        m_pMan->Equip(Owner);
        return Gadget<TeleSwapGadget>(kGadget_TeleSwap);
    }
    // One "Fire" and one step lead from the equipped state to choosing. Tests that need the
    // equipped state itself call EquipSwap instead.
    TeleSwapGadget* Choosing()
    {
        TeleSwapGadget* p = EquipSwap();
        Press("Fire");
        Step();
        return p;
    }
    // Each call moves the choice on by one living grub, since the press is followed by a single
    // step.
    void Next()
    {
        Press("FuseNext");
        Step();
    }
    uint32_t State(TeleSwapGadget* p) const { return p->GetOwnData().m_State; }

    GadgetPhysicsWorld m_World;
    UtilityStrikeLog m_Strike;
    PanelLog m_Panel;
    GrubAvatars m_Avatars;
};
} // namespace

TEST_F(TeleSwapGadgetTest, WithOneLivingGrubOnlyTheActiveGrubIsFoundAndConfirmingIsRefused)
{
    m_Hooks.m_Dead = {{1, true}, {2, true}, {3, true}};
    TeleSwapGadget* p = Choosing();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(State(p), TeleSwapGadget::kState_Choosing);
    // The cycle passes the three dead slots and comes back to grub 0, which is shown as the
    // partner but cannot be swapped with itself.
    Next();
    EXPECT_EQ(p->GetOwnData().m_PartnerGrub, 0);
    EXPECT_EQ(p->GetOwnData().m_CanSwap, 0u);
    Press("Fire");
    Step();
    EXPECT_EQ(State(p), TeleSwapGadget::kState_Choosing);
    EXPECT_EQ(m_Strike.Count("Fendle/HUD/WP_Reject"), 1u);
    EXPECT_EQ(p->GetDeploymentCount(), 0u);
}

TEST_F(TeleSwapGadgetTest, DeadSlotsAreSkippedAndSlotsBeyondTheTeamAreNeverVisited)
{
    m_Hooks.m_Dead[2] = true;
    TeleSwapGadget* p = Choosing();
    std::vector<int32_t> Seen;
    for (int i = 0; i < 5; ++i)
    {
        Next();
        Seen.push_back(p->GetOwnData().m_PartnerGrub);
    }
    // From grub 0 the cycle goes to 1, skips the dead 2 to reach 3, wraps to 0 and starts again.
    // The active grub is thus part of the cycle.
    EXPECT_EQ(Seen, (std::vector<int32_t>{1, 3, 0, 1, 3}));
    for (int32_t g = 4; g < 8; ++g)
        EXPECT_EQ(m_Hooks.Count("MarkedGrub(" + std::to_string(g) + ")"), 0u) << g;
}

TEST_F(TeleSwapGadgetTest, ABlockedSpotWithRoomAboveStillSwapsAndTheExactPositionsAreExchanged)
{
    // An obstacle just under grub 1's spot: grub 0 does not fit there, but
    // 5.0 above it does.
    m_World.Obstacle(100.0f, -3.0f, 2.0f);
    TeleSwapGadget* p = Choosing();
    Next();
    ASSERT_EQ(p->GetOwnData().m_PartnerGrub, 1);
    Step();
    // The obstacle's centre is 3 below the spot, less than its size 2 plus the grub's radius 2, so
    // they overlap. Raised by 5.0 the distance is 8 and the grub fits.
    EXPECT_EQ(p->GetOwnData().m_CanSwap, 1u);
    Press("Fire");
    Step();
    ASSERT_EQ(State(p), TeleSwapGadget::kState_Flare);
    EXPECT_EQ(p->GetDeploymentCount(), 1u);
    EXPECT_EQ(m_Hooks.Count("SelectGrub(0,1)"), 1u);
    EXPECT_EQ(m_Hooks.Count("StopGrub(0)"), 1u);
    EXPECT_EQ(m_Hooks.Count("StopGrub(1)"), 1u);
    // The waits add up to about 250 steps, so 400 leaves room to finish, while a gadget that got
    // stuck would fail the next check instead of hanging the test.
    for (int i = 0; i < 400 && State(p) != TeleSwapGadget::kState_Done; ++i)
        Step();
    ASSERT_EQ(State(p), TeleSwapGadget::kState_Done);
    // The raised spot only decides whether the swap is allowed: grub 0 lands at (100, 0), not at
    // (100, 5).
    EXPECT_EQ(m_Hooks.m_GrubPositions[0], (std::pair<float, float>{100.0f, 0.0f}));
    EXPECT_EQ(m_Hooks.m_GrubPositions[1], (std::pair<float, float>{0.0f, 0.0f}));
    // One position write for each grub, so neither is put down at a spot in between.
    EXPECT_EQ(m_Hooks.Count("GrubPosition("), 2u);
    EXPECT_FALSE(m_Hooks.m_Hidden[0]);
    EXPECT_FALSE(m_Hooks.m_Hidden[1]);
    EXPECT_EQ(m_Strike.m_CameraRequests, 0);
    EXPECT_EQ(p->GetOwnData().m_ActivityKey, -1);
    EXPECT_EQ(m_Strike.Count("Fendle/Utilities/TeleSwap"), 1u);
}

// The counterpart of the test above: with the offsets of 5.0 up, down, right and left blocked as
// well, "Fire" brings the rejection sound and the state stays at choosing.
TEST_F(TeleSwapGadgetTest, NoFreeSpotAtAllRefusesTheSwap)
{
    // Obstacles on grub 1's spot and on all four spots around it.
    for (const auto& o : {std::pair<float, float>{100.0f, 0.0f}, {100.0f, 5.0f}, {100.0f, -5.0f}, {105.0f, 0.0f},
                          {95.0f, 0.0f}})
        m_World.Obstacle(o.first, o.second, 1.0f);
    TeleSwapGadget* p = Choosing();
    Next();
    Step();
    EXPECT_EQ(p->GetOwnData().m_CanSwap, 0u);
    Press("Fire");
    Step();
    EXPECT_EQ(State(p), TeleSwapGadget::kState_Choosing);
    EXPECT_EQ(m_Strike.Count("Fendle/HUD/WP_Reject"), 1u);
}

// The predictions are set away from the bodies' positions, grub 0's at (1.5, 2.5) while it stands
// at (0, 0). A swap test that reset them to the positions, rather than to the values it found,
// would fail here.
TEST_F(TeleSwapGadgetTest, TheSwapTestLeavesBothAvatarsPredictionsAsFound)
{
    m_World.Obstacle(100.0f, -3.0f, 2.0f);
    TeleSwapGadget* p = Choosing();
    Next();
    const uint16_t aAvatars[2] = {m_Avatars.m_Avatars[0], m_Avatars.m_Avatars[1]};
    // Predictions somewhere else than the positions, with an angle.
    m_World.SetProbe(aAvatars[0], 1.5f, 2.5f, 0.75f);
    m_World.SetProbe(aAvatars[1], 101.5f, 3.5f, -0.5f);
    struct Before
    {
        float x, y, a;
        int32_t Box[4];
    } aBefore[2];
    for (int i = 0; i < 2; ++i)
    {
        m_World.Probe(aAvatars[i], &aBefore[i].x, &aBefore[i].y);
        aBefore[i].a = m_World.ProbeAngle(aAvatars[i]);
        ASSERT_TRUE(m_World.Span(aAvatars[i], aBefore[i].Box));
    }
    // Called directly, so no step comes between the two readings. The obstacle under grub 1's spot
    // makes the test try a further spot before it succeeds.
    EXPECT_TRUE(p->CanSwap());
    for (int i = 0; i < 2; ++i)
    {
        float x = 0.0f, y = 0.0f;
        m_World.Probe(aAvatars[i], &x, &y);
        // The comparison is exact on purpose: moving the prediction back by the same offset could
        // leave a rounding error, so the old values have to be restored.
        EXPECT_EQ(x, aBefore[i].x) << i;
        EXPECT_EQ(y, aBefore[i].y) << i;
        EXPECT_EQ(m_World.ProbeAngle(aAvatars[i]), aBefore[i].a) << i;
        int32_t Box[4] = {};
        ASSERT_TRUE(m_World.Span(aAvatars[i], Box));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(Box[k], aBefore[i].Box[k]) << i << "," << k;
    }
}

TEST_F(TeleSwapGadgetTest, AnAbortWhileChoosingLeavesNoCameraRequestActivityOrLink)
{
    for (int Way = 0; Way < 3; ++Way)
    {
        TeleSwapGadget* p = Choosing();
        Next();
        ASSERT_EQ(State(p), TeleSwapGadget::kState_Choosing);
        EXPECT_EQ(m_Strike.m_CameraRequests, 1);
        EXPECT_TRUE(p->GetControls().IsAttached());
        if (Way == 0)
        {
            // The time left is looked at during a step, so this way needs one; the other two end
            // the gadget within the call.
            m_Hooks.m_TurnTimeLeft = 1.0f;
            Step();
        }
        else if (Way == 1)
            p->OnTurnEnd();
        else
            p->DisableControls();
        EXPECT_EQ(State(p), TeleSwapGadget::kState_Done) << Way;
        EXPECT_EQ(m_Strike.m_CameraRequests, 0) << Way;
        EXPECT_EQ(p->GetOwnData().m_tCamReqId, -1) << Way;
        EXPECT_EQ(p->GetOwnData().m_ActivityKey, -1) << Way;
        EXPECT_FALSE(p->GetControls().IsAttached()) << Way;
        EXPECT_EQ(p->GetDeploymentCount(), 0u);
        // Without this the next round would start with no time left and could not stay in
        // choosing.
        m_Hooks.m_TurnTimeLeft = 30.0f;
        m_pMan->Deselect();
    }
}

TEST_F(TeleSwapGadgetTest, ThePanelInputWhileChoosingUnequips)
{
    // Choosing() would already have used up the equipping step, the one on which the panel press
    // is ignored.
    TeleSwapGadget* p = EquipSwap();
    // The press that chose the item is not taken again.
    Press("EquipPanel");
    Step();
    EXPECT_EQ(State(p), TeleSwapGadget::kState_Equipped);
    EXPECT_TRUE(p->IsEquipped());
    Press("Fire");
    Step();
    ASSERT_EQ(State(p), TeleSwapGadget::kState_Choosing);
    Press("EquipPanel");
    Step();
    EXPECT_FALSE(p->IsEquipped());
    EXPECT_EQ(State(p), TeleSwapGadget::kState_Done);
    EXPECT_EQ(m_Strike.m_CameraRequests, 0);
    EXPECT_EQ(p->GetDeploymentCount(), 0u);
}

TEST_F(TeleSwapGadgetTest, TheTimelineWaitsItsStepsAndASnapshotResumesIt)
{
    TeleSwapGadget* p = Choosing();
    Next();
    Press("Fire");
    Step();
    ASSERT_EQ(State(p), TeleSwapGadget::kState_Flare);
    // Steps per state: 500, 1800, 2000, now, 1800, 2000, now.
    const uint32_t aWaits[] = {500, 1800, 2000, 0, 1800, 2000, 0};
    std::vector<uint8_t> Saved;
    for (uint32_t i = 0; i < 7; ++i)
    {
        const uint32_t From = State(p);
        if (From == TeleSwapGadget::kState_FlareAgain)
        {
            // Filled with 0xCD so that a padding byte SaveData skipped would show up as nonzero
            // below.
            Saved.assign(p->GetDataSize(), 0xCD);
            ASSERT_EQ(p->SaveData(Saved.data()), Saved.size());
        }
        uint32_t n = 0;
        while (State(p) == From && n < 1000)
        {
            Step();
            ++n;
        }
        // The wait is rounded up to whole 33 ms steps: 500 gives 16, 1800 gives 55 and 2000 gives
        // 61. A state without a wait still takes the one step that leaves it.
        EXPECT_EQ(n, aWaits[i] == 0 ? 1u : (aWaits[i] + 32) / 33) << "state " << From;
    }
    EXPECT_EQ(State(p), TeleSwapGadget::kState_Next);
    // The padding after the swap flag is written as zeroes.
    EXPECT_EQ(Saved[61], 0u);
    EXPECT_EQ(Saved[62], 0u);
    EXPECT_EQ(Saved[63], 0u);
    // Loading takes the gadget back from kState_Next. The clock is not turned back, so only the
    // state and the saved bytes are compared, not the waits.
    ASSERT_EQ(p->LoadData(Saved.data()), Saved.size());
    EXPECT_EQ(State(p), TeleSwapGadget::kState_FlareAgain);
    std::vector<uint8_t> Again(Saved.size());
    p->SaveData(Again.data());
    EXPECT_EQ(Again, Saved);
}

TEST_F(TeleSwapGadgetTest, TwoRunsOfTheSameStepsGiveEqualSnapshots)
{
    m_World.Obstacle(100.0f, -3.0f, 2.0f);
    std::vector<uint8_t> aRuns[2];
    for (std::vector<uint8_t>& rRun : aRuns)
    {
        // Both runs start at the same clock, as any time kept in the data would otherwise differ
        // between the snapshots.
        m_pTaskMan->SetGameClock(5000);
        TeleSwapGadget* p = Choosing();
        Next();
        Step();
        Press("Fire");
        // 150 steps end inside the timeline of about 250, so the snapshots compare a swap still
        // under way rather than two finished gadgets.
        for (int i = 0; i < 150; ++i)
            Step();
        rRun.assign(p->GetDataSize(), 0);
        p->SaveData(rRun.data());
        m_pMan->Deselect();
        // Put the grubs back for the next run.
        m_Hooks.m_GrubPositions[0] = {0.0f, 0.0f};
        m_Hooks.m_GrubPositions[1] = {100.0f, 0.0f};
    }
    EXPECT_EQ(aRuns[0], aRuns[1]);
}
