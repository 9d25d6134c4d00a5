// The climbing rope with the real physics: swings counted per turn, the
// shot, pay-out and hook, the chain's limits, the swing's push, reeling,
// the automatic hop, letting go, and two equal runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "MovementTestSupport.h"
#include "grubs/Gadgets/ClimbingRopeGadget.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/Gadgets/TeleportGadget.h"
#include "grubs/World/InteractionBots.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "support/AssertCatcher.h"

namespace
{
const char kRopeItem[] = "        SegmentMass = 0.1;\n        SegmentRadius = 0.5;\n        GrappleMass = 0.2;\n"
                         "        InternalStiffness = 0.01;\n        BigLinkTension = 0.5;\n"
                         "        SmallLinkTension = 0.0;\n        ExtendSpeed = 1.0;\n        ReRopeAngleFactor = 1.0;\n"
                         "        ReRopeManualAngleMod = 0.5;\n        AttachVelocityDamping = 0.5;\n"
                         "        BounceBoostStrength = 1.2;\n        BounceBoostDuration = 0.5;\n"
                         "        BounceBoostMinSpeed = 0.3;\n        MiniBounceBoostStrength = 0.5;\n"
                         "        MaxSwingForceAngle = 60.0;\n        SwingForce = 0.05;\n        ReelInSpeed = 10.0;\n"
                         "        ReelOutSpeed = 10.0;\n        ReelOutGrubPushFactor = 0.1;\n"
                         "        ReelOutPushVerticalBias = 0;\n        DustEffect = \"RopeDust\";\n"
                         "        CanDeployWhileJumping = true;\n"
                         "        Chaining = { Teleport = \"kGadget_Teleport\"; Parachute = \"kGadget_Parachute\"; }\n";

// The standard lines whose keys extra does not name, then extra's lines.
std::string ReplaceEntries(const std::string& standard, const std::string& extra)
{
    auto Key = [](const std::string& line) {
        const size_t b = line.find_first_not_of(' ');
        const size_t e = line.find_first_of(" =", b);
        return b == std::string::npos ? std::string() : line.substr(b, e - b);
    };
    std::vector<std::string> Replaced;
    size_t p = 0;
    for (size_t q; (q = extra.find('\n', p)) != std::string::npos; p = q + 1)
        Replaced.push_back(Key(extra.substr(p, q - p)));
    std::string out;
    p = 0;
    for (size_t q; (q = standard.find('\n', p)) != std::string::npos; p = q + 1)
    {
        const std::string line = standard.substr(p, q - p);
        bool bKeep = true;
        for (const std::string& k : Replaced)
            bKeep = bKeep && k != Key(line);
        if (bKeep)
            out += line + "\n";
    }
    return out + extra;
}

class ClimbingRopeTest : public MovementFixture
{
protected:
    // The rope item, with the entries of extra replacing the standard ones.
    void StartRope(const std::string& extra = "", uint32_t MaxLength = 48)
    {
        SetItemGadget(kEquip_ClimbingRope, ReplaceEntries(kRopeItem, extra) + "        MaxRopeLength = " +
                                               std::to_string(MaxLength) + ";\n");
        Start();
    }
    ClimbingRopeGadget* Rope() { return Gadget<ClimbingRopeGadget>(kGadget_ClimbingRope); }
    const ClimbingRopeGadget::Data& D() { return Rope()->GetRopeData(); }
    void Press(uint32_t Input) { Rope()->GetRopeInput().SetPositive(Input, 1.0f); }
    void Hold(uint32_t Input, float fValue)
    {
        if (fValue > 0.0f)
            Rope()->GetRopeInput().SetPositive(Input, fValue);
        else if (fValue < 0.0f)
            Rope()->GetRopeInput().SetNegative(Input, fValue);
        else
            Rope()->GetRopeInput().SetReleased(Input, 0.0f);
    }
    // Equips, makes the pool and shoots; steps until hooked (or n steps).
    void ShootAndHook(uint32_t MaxSteps = 80)
    {
        EquipGrub(kEquip_ClimbingRope);
        StepWorld(true); // create
        Press(ClimbingRopeGadget::kIn_Fire);
        StepWorld(true); // fire
        ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Extending);
        for (uint32_t i = 0; i < MaxSteps && Rope()->GetState() == ClimbingRopeGadget::kState_Extending; ++i)
            StepWorld(false);
    }
    uint32_t LinkCount() { return static_cast<uint32_t>(Physics().GetData().m_nLinkCount); }
    // A scripted swing: pushes both ways, reels in and out.
    void ScriptedSwing(int Steps)
    {
        for (int i = 0; i < Steps; ++i)
        {
            Hold(ClimbingRopeGadget::kIn_WalkLeftRight, (i / 40) % 2 ? 1.0f : -1.0f);
            Hold(ClimbingRopeGadget::kIn_AimUpDown, i % 100 < 20 ? 1.0f : (i % 100 > 80 ? -1.0f : 0.0f));
            GrubBody().AddImpulse({0.0f, -0.02f});
            StepWorld(false);
        }
    }
    // The computer player's trial of a rope shot from where the rope
    // stands: the ranges the rope and the manager register and the grub's
    // and rope's bodies are saved, the shot hooks and swings on the
    // simulation's clock, and everything is put back.
    void SimulateRopeShot()
    {
        Property::SetMode(Property::kMode_Outside);
        Property::SetMode(Property::kMode_Simulation);
        Physics().BeginSimulation();
        Physics().BeginSimulatingAvatar(AvatarHandle(m_Grub, Physics().GetKey(m_Grub)));
        EquipEnum::SnapshotGadget(kEquip_ClimbingRope, m_pMan->GetGadgets());
        m_pMan->PrepareSimulation();
        ASSERT_TRUE(Property::IsRegistered(&D().m_SavedCategory));
        std::vector<std::vector<uint8_t>> Saved;
        for (uint32_t i = 0; i < Property::g_ItemCount; ++i)
        {
            const auto* p = static_cast<const uint8_t*>(Property::g_ItemArray[i].m_Head);
            Saved.emplace_back(p, static_cast<const uint8_t*>(Property::g_ItemArray[i].m_Tail));
        }
        const uint32_t Clock = m_pTaskMan->GetGameClock();
        m_TaskHooks.m_bSimulating = true;
        m_TaskHooks.m_SimulationTime = Clock;
        const size_t Presented = m_Move.m_Log.size();
        Press(ClimbingRopeGadget::kIn_Fire);
        StepWorld(true);
        for (int i = 0; i < 80 && Rope()->GetState() == ClimbingRopeGadget::kState_Extending; ++i)
            StepWorld(false);
        EXPECT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
        EXPECT_GT(LinkCount(), 0u);
        ScriptedSwing(60);
        // Nothing was shown or played for the trial.
        EXPECT_EQ(m_Move.m_Log.size(), Presented);
        m_TaskHooks.m_bSimulating = false;
        for (uint32_t i = 0; i < Property::g_ItemCount; ++i)
            std::memcpy(const_cast<void*>(Property::g_ItemArray[i].m_Head), Saved[i].data(), Saved[i].size());
        Physics().EndSimulation();
        Property::SetMode(Property::kMode_Outside);
        m_pTaskMan->SetGameClock(Clock);
    }
};
} // namespace

TEST_F(ClimbingRopeTest, SwingsPerUseFollowTheRoundAndTheGrubsClass)
{
    struct Row
    {
        uint32_t Round;
        float Grub;
        uint32_t Expected;
    } const aRows[] = {{1, 2.0f, 3}, {1, -1.5f, 1}, {2, 0.0f, 2}, {0, 0.9f, 0}, {1, -1.0f, 1}};
    StartRope();
    for (const Row& r : aRows)
    {
        m_Move.m_Swings = r.Round;
        m_Move.m_Class["NumClimbingRopeSwings"] = r.Grub;
        EquipGrub(kEquip_ClimbingRope);
        EXPECT_EQ(D().m_SwingsLeft, r.Expected) << r.Round << " " << r.Grub;
        m_pMan->Deselect();
    }
}

TEST_F(ClimbingRopeTest, EquippingARopeNotDeadReportsAndStillEquips)
{
    StartRope();
    EquipGrub(kEquip_ClimbingRope);
    StepWorld(true);
    ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Ready);
    AssertCatcher Catcher;
    Rope()->Equip();
    EXPECT_TRUE(Catcher.Saw("Invalid initial state"));
    EXPECT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Create);
}

TEST_F(ClimbingRopeTest, TheShotPaysOutHooksTheCeilingAndHoldsTheGrub)
{
    Wall(0.0f, 21.0f, 50.0f, 1.0f);
    StartRope();
    m_Move.m_Swings = 2;
    ShootAndHook();
    ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
    const auto& d = D();
    EXPECT_TRUE(d.m_Flags & ClimbingRopeGadget::kAnchored);
    EXPECT_TRUE(d.m_Flags & ClimbingRopeGadget::kPendulumAttached);
    EXPECT_TRUE(d.m_Flags & ClimbingRopeGadget::kDeployed);
    // About 20 units of rope at 1.5 a segment.
    EXPECT_GE(d.m_uNumActive, 10u);
    EXPECT_LE(d.m_uNumActive, 15u);
    // n - 1 links along the chain, one to the anchor, one to the grub.
    EXPECT_EQ(LinkCount(), d.m_uNumActive + 1);
    // The grapple lies one rest distance from the hook point at most.
    const XVector2f G = d.m_Segments[0].GetPosition();
    EXPECT_NEAR(G.y, 18.5f, 1.6f);
    EXPECT_EQ(Rope()->GetDeploymentCount(), 1u);
    EXPECT_EQ(m_Move.Count("Commentary(Comm.RopesLeft,NumRopes,1)"), 1u);
    EXPECT_EQ(m_Move.Count("Effect(RopeDust)"), 1u);
    EXPECT_EQ(m_Move.Count("PushFilter"), 1u);
    // Every segment in use is enabled; the rest and the spare are not.
    for (uint32_t i = 0; i < ClimbingRopeGadget::kMaxSegments; ++i)
        EXPECT_EQ(d.m_Segments[i].IsEnabled(), i < d.m_uNumActive) << i;
    EXPECT_FALSE(d.m_SpareObj.IsEnabled());
    // Hanging on: no more pay-out, whatever the grub does.
    const uint32_t n = d.m_uNumActive;
    GrubBody().m_vVel = {0.0f, -1.0f};
    for (int i = 0; i < 10; ++i)
        StepWorld(false);
    EXPECT_EQ(D().m_uNumActive, n);
    AssertCatcher Catcher;
    EXPECT_EQ(Rope()->AddSegment(), n - 1);
    EXPECT_TRUE(Catcher.Saw("Can't add new segments while the pendulum is attached"));
    // The grub hangs within the rope's reach of the ceiling.
    EXPECT_GT(GrubBody().m_vPos.y, 18.5f - 1.5f * static_cast<float>(n) - 2.0f);
}

TEST_F(ClimbingRopeTest, ARopeOfOneSegmentFailsAsSoonAsASecondIsNeeded)
{
    StartRope("", 1);
    EquipGrub(kEquip_ClimbingRope);
    StepWorld(true);
    Press(ClimbingRopeGadget::kIn_Fire);
    StepWorld(true);
    AssertCatcher Catcher;
    for (int i = 0; i < 5 && Rope()->GetState() == ClimbingRopeGadget::kState_Extending; ++i)
        StepWorld(false);
    EXPECT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Released);
    EXPECT_EQ(D().m_uNumActive, 1u);
    StepWorld(false);
    EXPECT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Ready);
    EXPECT_EQ(D().m_uNumActive, 0u);
    EXPECT_EQ(LinkCount(), 0u);
    EXPECT_EQ(Rope()->GetDeploymentCount(), 0u);
}

TEST_F(ClimbingRopeTest, AMaxRopeLengthAbove48PaysOutToTheWholePoolAndNoFurther)
{
    // Without the cap the 49th pay-out would move the last segment and link
    // it to itself.
    StartRope("", 60);
    EquipGrub(kEquip_ClimbingRope);
    StepWorld(true);
    Press(ClimbingRopeGadget::kIn_Fire);
    StepWorld(true);
    for (int i = 0; i < 150 && Rope()->GetState() == ClimbingRopeGadget::kState_Extending; ++i)
        StepWorld(false);
    EXPECT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Released);
    EXPECT_EQ(D().m_uNumActive, 48u);
    EXPECT_EQ(LinkCount(), 47u);
    for (int32_t i = 0; i < Physics().GetData().m_nLinkCount; ++i)
        EXPECT_NE(Physics().GetData().m_aLinks[i].m_uA, Physics().GetData().m_aLinks[i].m_uB);
}

TEST_F(ClimbingRopeTest, AShotStillFlyingAfterThirteenSecondsIsReleased)
{
    StartRope("        ExtendSpeed = 0.001;\n");
    EquipGrub(kEquip_ClimbingRope);
    StepWorld(true);
    Press(ClimbingRopeGadget::kIn_Fire);
    StepWorld(true);
    uint32_t Steps = 0;
    while (Rope()->GetState() == ClimbingRopeGadget::kState_Extending && Steps < 500)
    {
        StepWorld(false);
        ++Steps;
    }
    EXPECT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Released);
    // 13000 ms at 33 a step: the timer reaches 0 in the 394th step.
    EXPECT_EQ(Steps, 394u);
}

TEST_F(ClimbingRopeTest, AFirstShotHookingWithALaterSegmentKeepsTheRestOneRestDistanceFromTheContact)
{
    StartRope();
    EquipGrub(kEquip_ClimbingRope);
    StepWorld(true);
    Press(ClimbingRopeGadget::kIn_Fire);
    StepWorld(true);
    for (int i = 0; i < 8; ++i)
        StepWorld(false);
    ClimbingRopeGadget* pRope = Rope();
    const uint32_t n = D().m_uNumActive;
    ASSERT_GE(n, 4u);
    // Segment 2 touches an anchor body at a point 5 above it.
    const AvatarIndex_t uWall = Wall(40.0f, 40.0f, 1.0f, 1.0f);
    PhysicsInteraction Contact{};
    Contact.m_A = D().m_Segments[2];
    Contact.m_B = AvatarHandle(uWall, Physics().GetKey(uWall));
    const XVector2f P2 = D().m_Segments[2].GetPosition();
    Contact.m_vPoint = {P2.x, P2.y + 5.0f};
    pRope->AttachGrapple(2, Contact);
    EXPECT_EQ(D().m_uNumActive, n - 2);
    EXPECT_TRUE(D().m_Flags & ClimbingRopeGadget::kAnchored);
    const XVector2f G = D().m_Segments[0].GetPosition();
    EXPECT_NEAR(G.x, P2.x, 1e-4f);
    EXPECT_NEAR(Contact.m_vPoint.y - G.y, 1.5f, 1e-4f);
    // The anchor offset is the contact in the wall's frame.
    EXPECT_NEAR(D().m_AnchorOffset[0], P2.x - 40.0f, 1e-4f);
    EXPECT_NEAR(D().m_AnchorOffset[1], P2.y + 5.0f - 40.0f, 1e-4f);
}

TEST_F(ClimbingRopeTest, ReelingInWaitsItsCoolDownAndAFailedReelStartsTheHopClock)
{
    Wall(0.0f, 21.0f, 50.0f, 1.0f);
    StartRope();
    m_Move.m_Class["ClimbingRopeAutoHopDelay"] = 0.2f;
    m_Move.m_Class["ClimbingRopeAutoHopX"] = 2.0f;
    m_Move.m_Class["ClimbingRopeAutoHopY"] = 3.0f;
    ShootAndHook();
    ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
    const uint32_t uSwings = D().m_SwingsLeft;
    Hold(ClimbingRopeGadget::kIn_AimUpDown, 1.0f);
    std::vector<uint32_t> Counts, Timers;
    for (int i = 0; i < 9; ++i)
    {
        StepWorld(false);
        Counts.push_back(D().m_uNumActive);
        Timers.push_back(D().m_Timer);
    }
    // 100 -> 67 -> 34 -> 1 -> 0: the next segment goes four steps later.
    EXPECT_EQ(Timers[0], 100u);
    EXPECT_EQ(Timers[1], 67u);
    EXPECT_EQ(Timers[2], 34u);
    EXPECT_EQ(Timers[3], 1u);
    EXPECT_EQ(Timers[4], 100u);
    EXPECT_EQ(Counts[0] - 1, Counts[4]);
    EXPECT_EQ(Counts[3], Counts[0]);
    // Letting go of up cancels the hop clock.
    Hold(ClimbingRopeGadget::kIn_AimUpDown, 0.0f);
    StepWorld(false);
    EXPECT_EQ(D().m_TouchTime, 0u);
    // Down to one segment, a failing reel-in starts the clock, and the hop
    // follows the delay without using a swing.
    Rope()->GetRopeInput().SetPositive(ClimbingRopeGadget::kIn_AimUpDown, 1.0f);
    uint32_t Guard = 0;
    while (D().m_TouchTime == 0 && Guard++ < 400)
        StepWorld(false);
    ASSERT_NE(D().m_TouchTime, 0u);
    EXPECT_EQ(D().m_uNumActive, 1u);
    const uint32_t Started = D().m_TouchTime;
    while (Rope()->GetState() == ClimbingRopeGadget::kState_Swinging && Guard++ < 400)
        StepWorld(false);
    EXPECT_GE(Now(), Started + 200);
    EXPECT_LE(Now(), Started + 200 + 66);
    EXPECT_TRUE(D().m_Flags & ClimbingRopeGadget::kAutoHopped);
    EXPECT_EQ(D().m_SwingsLeft, uSwings);
}

TEST_F(ClimbingRopeTest, AReelSpeedOfZeroIsReportedAndDoesNotReel)
{
    Wall(0.0f, 21.0f, 50.0f, 1.0f);
    StartRope("        ReelInSpeed = 0.0;\n");
    ShootAndHook();
    ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
    const uint32_t n = D().m_uNumActive;
    Hold(ClimbingRopeGadget::kIn_AimUpDown, 1.0f);
    AssertCatcher Catcher;
    for (int i = 0; i < 5; ++i)
        StepWorld(false);
    EXPECT_TRUE(Catcher.Saw("ReelInSpeed > 0"));
    EXPECT_EQ(D().m_uNumActive, n);
    EXPECT_EQ(D().m_Timer, 0u);
}

TEST_F(ClimbingRopeTest, ReelingOutWithTheLastSegmentOnTheGrubFailsAndLeavesTheRope)
{
    Wall(0.0f, 21.0f, 50.0f, 1.0f);
    StartRope();
    ShootAndHook();
    ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
    const uint32_t n = D().m_uNumActive;
    const uint32_t Links = LinkCount();
    GrubBody().m_vPos = D().m_Segments[n - 1].GetPosition();
    GadgetUpdate Update;
    EXPECT_EQ(Rope()->ReelOut(Update), ClimbingRopeGadget::kFail);
    EXPECT_EQ(D().m_uNumActive, n);
    EXPECT_EQ(LinkCount(), Links);
    EXPECT_TRUE(std::isfinite(GrubBody().m_vVel.x));
    // Away from the grub a reel-out adds a segment a rest distance on.
    GrubBody().m_vPos = {D().m_Segments[n - 1].GetPosition().x, D().m_Segments[n - 1].GetPosition().y - 5.0f};
    EXPECT_EQ(Rope()->ReelOut(Update), 0u);
    EXPECT_EQ(D().m_uNumActive, n + 1);
}

TEST_F(ClimbingRopeTest, ABlockedReelOutPlacesTheSegmentOneFifthToTheSide)
{
    Wall(0.0f, 21.0f, 50.0f, 1.0f);
    StartRope();
    ShootAndHook();
    ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
    const uint32_t n = D().m_uNumActive;
    const XVector2f P = D().m_Segments[n - 1].GetPosition();
    GrubBody().m_vPos = {P.x, P.y - 6.0f};
    // A thin obstacle right where the new segment would go (1.5 below P),
    // leaving room 0.2 to the positive side.
    Wall(P.x - 0.7f, P.y - 1.5f, 0.3f, 0.2f);
    GadgetUpdate Update;
    ASSERT_EQ(Rope()->ReelOut(Update), 0u);
    const XVector2f Q = D().m_Segments[n].GetPosition();
    EXPECT_NEAR(Q.y, P.y - 1.5f, 1e-4f);
    EXPECT_NEAR(Q.x - P.x, 0.2f, 1e-4f) << Q.x;
    // The last segment is back where it was.
    EXPECT_NEAR(D().m_Segments[n - 1].GetPosition().y, P.y, 1e-4f);
}

TEST_F(ClimbingRopeTest, ThePushWorksEitherWayAtTheBottomAndOnlyAlongTheMotionElsewhere)
{
    EXPECT_EQ(ClimbingRopeGadget::SwingTheta(5.0f, 0.000005f), 0.0f);
    EXPECT_EQ(ClimbingRopeGadget::SwingTheta(-5.0f, -0.000005f), 0.0f);
    EXPECT_NEAR(ClimbingRopeGadget::SwingTheta(1.0f, 1.0f), -45.0f, 0.05f);
    EXPECT_NEAR(ClimbingRopeGadget::SwingTheta(1.0f, -1.0f), -135.0f, 0.05f);
    EXPECT_NEAR(ClimbingRopeGadget::SwingTheta(-1.0f, -1.0f), 135.0f, 0.05f);

    Wall(0.0f, 21.0f, 50.0f, 1.0f);
    StartRope();
    ShootAndHook();
    ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
    for (int i = 0; i < 30; ++i)
        StepWorld(false);
    const float Y = (132.0f * (1.0f - static_cast<float>(D().m_uNumActive) / 24.0f) + 200.0f) / 30.30303f;
    // At the bottom, at rest: either way pushes.
    GrubBody().m_vVel = {0.0f, 0.0f};
    Hold(ClimbingRopeGadget::kIn_WalkLeftRight, -1.0f);
    Rope()->ApplySwingForce();
    EXPECT_NEAR(D().m_SwingAngle, -Y, 0.3f);
    EXPECT_TRUE(D().m_Flags & ClimbingRopeGadget::kSwingInput);
    // The angle never leaves the limit.
    for (int i = 0; i < 40; ++i)
        Rope()->ApplySwingForce();
    EXPECT_GE(D().m_SwingAngle, -60.0f);
    // Moving right, away from the bottom: pushing left does nothing and
    // the angle relaxes by Y.
    GrubBody().m_vPos = {15.0f, GrubBody().m_vPos.y};
    GrubBody().m_vVel = {1.0f, 0.0f};
    const float fBefore = D().m_SwingAngle;
    Rope()->ApplySwingForce();
    EXPECT_NEAR(D().m_SwingAngle, fBefore + Y, 1e-3f);
    // Pushing right, along the motion, works.
    Hold(ClimbingRopeGadget::kIn_WalkLeftRight, 1.0f);
    Rope()->ApplySwingForce();
    EXPECT_NEAR(D().m_SwingAngle, fBefore + 2.0f * Y, 1e-3f);
}

TEST_F(ClimbingRopeTest, LettingGoUsesASwingTheTurnsEndLeavesNoneAndTheGroundCompletes)
{
    Wall(0.0f, 21.0f, 50.0f, 1.0f);
    StartRope("        ExtendSpeed = 0.5;\n");
    m_Move.m_Swings = 3;
    ShootAndHook();
    ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
    Press(ClimbingRopeGadget::kIn_Fire);
    StepWorld(false);
    EXPECT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Released);
    EXPECT_EQ(D().m_SwingsLeft, 2u);
    StepWorld(false);
    EXPECT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Ready);
    EXPECT_EQ(D().m_uNumActive, 0u);
    EXPECT_EQ(LinkCount(), 0u);
    // Re-rope in the air, then the turn's time runs out while swinging.
    Press(ClimbingRopeGadget::kIn_Fire);
    StepWorld(false);
    ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Extending);
    for (int i = 0; i < 80 && Rope()->GetState() == ClimbingRopeGadget::kState_Extending; ++i)
        StepWorld(false);
    ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
    m_Hooks.m_TurnTimeLeft = 1.0f;
    StepWorld(false);
    EXPECT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Released);
    EXPECT_EQ(D().m_SwingsLeft, 0u);
    m_Hooks.m_TurnTimeLeft = 30.0f;
    StepWorld(false);
    // A wall in the air ends re-roping but not the item.
    StepWorld(true, false);
    EXPECT_EQ(D().m_SwingsLeft, 0u);
    EXPECT_TRUE(Rope()->IsEquipped());
    // The ground completes it.
    StepWorld(true, true);
    EXPECT_FALSE(Rope()->IsEquipped());
    EXPECT_FALSE(D().m_Flags & ClimbingRopeGadget::kDeployed);
}

TEST_F(ClimbingRopeTest, InfiniteRopeNeverCountsDownAndShowsNoCommentary)
{
    Wall(0.0f, 21.0f, 50.0f, 1.0f);
    StartRope();
    m_Move.m_bInfiniteRope = true;
    ShootAndHook();
    ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
    Press(ClimbingRopeGadget::kIn_Fire);
    StepWorld(false);
    EXPECT_EQ(D().m_SwingsLeft, 1u);
    EXPECT_EQ(m_Move.Count("Commentary"), 0u);
}

TEST_F(ClimbingRopeTest, TurnEndEndsAReadyRopeAtOnceAndASwingingOneAfterItsRelease)
{
    Wall(0.0f, 21.0f, 50.0f, 1.0f);
    StartRope();
    EquipGrub(kEquip_ClimbingRope);
    StepWorld(true);
    Rope()->OnTurnEnd();
    EXPECT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Dead);
    m_pMan->Deselect();
    ShootAndHook();
    ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
    Rope()->OnTurnEnd();
    EXPECT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
    Press(ClimbingRopeGadget::kIn_Fire);
    StepWorld(false);
    StepWorld(false);
    EXPECT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Dead);
}

TEST_F(ClimbingRopeTest, TheWeaponPanelsPickChainsTheKindTheChainingListNames)
{
    Wall(0.0f, 21.0f, 50.0f, 1.0f);
    StartRope();
    ShootAndHook();
    ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
    // Pick the teleport in the weapon panel.
    Rope()->GetChainFilter().SetSelection(kEquip_Teleport);
    StepWorld(false);
    EXPECT_EQ(Rope()->GetChainedGadgetID(), kGadget_Teleport);
    // A chained gadget that has not deployed leaves the rope swinging.
    EXPECT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
    // An item the chaining list does not name gives no gadget kind: the
    // report, and the null gadget chained instead.
    AssertCatcher Catcher;
    Rope()->GetChainFilter().SetSelection(kEquip_Bazooka);
    StepWorld(false);
    EXPECT_TRUE(Catcher.Saw("GadgetID"));
    EXPECT_EQ(Rope()->GetChainedGadgetID(), kGadget_Null);
}

TEST_F(ClimbingRopeTest, AGrubFacingLeftMirrorsTheRopeMeshAndTurnsItsOffsetByPi)
{
    Wall(0.0f, 21.0f, 50.0f, 1.0f);
    StartRope();
    m_Move.m_Class["GrubScale"] = 2.0f;
    ShootAndHook();
    ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
    for (int32_t Facing : {1, 0})
    {
        m_Facing = Facing;
        m_Move.m_RopeMeshPlacements.clear();
        m_Move.m_abMeshLoaded[kRopeMesh_Rope] = true;
        StepWorld(false);
        ASSERT_FALSE(m_Move.m_RopeMeshPlacements.empty());
        const std::vector<float>& p = m_Move.m_RopeMeshPlacements.back();
        EXPECT_EQ(p[4], 2.0f);
        EXPECT_EQ(p[5], Facing ? 2.0f : -2.0f);
        // The mesh sits 2.7 x scale from the grub along b, b = a - pi when
        // facing left.
        const float b = Facing ? p[3] : p[3] - 3.14159265f;
        const XVector2f g = GrubBody().m_vPos;
        (void)g;
        EXPECT_NEAR(std::cos(b), std::cos(std::atan2(D().m_HandOffset[1], D().m_HandOffset[0])), 1e-3f);
        EXPECT_NEAR(std::sqrt(D().m_HandOffset[0] * D().m_HandOffset[0] + D().m_HandOffset[1] * D().m_HandOffset[1]),
                    2.5f, 1e-3f);
    }
    // The rope is held at the hand: the link's grub side is the offset.
    const PhysicsLink* pLink = nullptr;
    for (int32_t i = 0; i < Physics().GetData().m_nLinkCount; ++i)
        if (Physics().GetData().m_aLinks[i].m_uB == m_Grub || Physics().GetData().m_aLinks[i].m_uA == m_Grub)
            pLink = &Physics().GetData().m_aLinks[i];
    ASSERT_NE(pLink, nullptr);
    const XVector2f o = pLink->m_uB == m_Grub ? pLink->m_vAnchorB : pLink->m_vAnchorA;
    EXPECT_EQ(o.x, D().m_HandOffset[0]);
    EXPECT_EQ(o.y, D().m_HandOffset[1]);
}


TEST_F(ClimbingRopeTest, AScriptedSwingRunTwiceGivesEqualStates)
{
    Wall(0.0f, 21.0f, 50.0f, 1.0f);
    StartRope();
    m_Move.m_Gravity = 0.0f;
    std::vector<uint64_t> Hashes;
    std::vector<std::vector<uint8_t>> Images;
    for (int Run = 0; Run < 2; ++Run)
    {
        if (Run == 1)
        {
            // The second run from scratch: a new world, manager and clock.
            TearDown();
            SetUp();
            Wall(0.0f, 21.0f, 50.0f, 1.0f);
            StartRope();
        }
        ShootAndHook();
        ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
        for (int i = 0; i < 300; ++i)
        {
            Hold(ClimbingRopeGadget::kIn_WalkLeftRight, (i / 40) % 2 ? 1.0f : -1.0f);
            Hold(ClimbingRopeGadget::kIn_AimUpDown, i % 100 < 20 ? 1.0f : (i % 100 > 80 ? -1.0f : 0.0f));
            GrubBody().AddImpulse({0.0f, -0.02f});
            StepWorld(false);
        }
        Hashes.push_back(Physics().HashState());
        std::vector<uint8_t> Image(Rope()->GetDataSize());
        Rope()->SaveData(Image.data());
        Images.push_back(Image);
    }
    EXPECT_EQ(Hashes[0], Hashes[1]);
    // The rope's own block (the base's holds per-load handles such as the
    // tweak cache's).
    ASSERT_EQ(Images[0].size(), Images[1].size());
    for (size_t i = 0; i < sizeof(ClimbingRopeGadget::Data); ++i)
        if (Images[0][i] != Images[1][i])
        {
            ADD_FAILURE() << "the saved images differ at byte " << i;
            break;
        }
}

TEST_F(ClimbingRopeTest, TheRibbonCoversTheHookedRopeAndHidesWhenItIsDropped)
{
    Wall(0.0f, 21.0f, 50.0f, 1.0f);
    StartRope();
    EquipGrub(kEquip_ClimbingRope);
    StepWorld(true);
    Rope()->GraphicalUpdate(0);
    EXPECT_FALSE(Rope()->IsRibbonShown());
    m_pMan->Deselect();
    ShootAndHook();
    ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
    Rope()->GraphicalUpdate(0);
    EXPECT_TRUE(Rope()->IsRibbonShown());
    // 2 (n - 1) along the chain, the quad to the hand and the hook quad.
    EXPECT_EQ(Rope()->GetRibbon().GetTriangleCount(), 2 * (D().m_uNumActive - 1) + 4);
    // No resource manager here: no drawing objects, nothing reported.
    EXPECT_FALSE(Rope()->HasRopeGraphics());
    Press(ClimbingRopeGadget::kIn_Fire);
    StepWorld(false);
    StepWorld(false);
    Rope()->GraphicalUpdate(0);
    EXPECT_FALSE(Rope()->IsRibbonShown());
}

TEST_F(ClimbingRopeTest, ASimulatedUseFollowedByTheRealOneLeavesNoResidue)
{
    std::vector<uint64_t> Hashes;
    std::vector<std::vector<uint8_t>> Images;
    for (int Run = 0; Run < 2; ++Run)
    {
        if (Run == 1)
        {
            TearDown();
            SetUp();
        }
        m_Move.m_Log.clear();
        Wall(0.0f, 21.0f, 50.0f, 1.0f);
        StartRope();
        EquipGrub(kEquip_ClimbingRope);
        StepWorld(true); // the pool of bodies is made
        if (Run == 1)
        {
            SimulateRopeShot();
            EXPECT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Ready);
            EXPECT_EQ(LinkCount(), 0u);
            EXPECT_EQ(Rope()->GetDeploymentCount(), 0u);
        }
        Press(ClimbingRopeGadget::kIn_Fire);
        StepWorld(true);
        for (int i = 0; i < 80 && Rope()->GetState() == ClimbingRopeGadget::kState_Extending; ++i)
            StepWorld(false);
        ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
        ScriptedSwing(120);
        Hashes.push_back(Physics().HashState());
        std::vector<uint8_t> Image(Rope()->GetDataSize());
        Rope()->SaveData(Image.data());
        Images.push_back(Image);
    }
    EXPECT_EQ(Hashes[0], Hashes[1]);
    // The rope's own block (the base's holds per-load handles).
    ASSERT_EQ(Images[0].size(), Images[1].size());
    EXPECT_TRUE(std::equal(Images[0].begin(), Images[0].begin() + sizeof(ClimbingRopeGadget::Data),
                           Images[1].begin()));
    // Only the real hook was counted.
    EXPECT_EQ(m_Move.Count("RopeHook"), 1u);
}

TEST_F(ClimbingRopeTest, ATeleportChainedInTheAirSeesTheGrubTouchingAndTakesOver)
{
    Wall(0.0f, 21.0f, 50.0f, 1.0f);
    StartRope();
    ShootAndHook();
    ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
    Rope()->GetChainFilter().SetSelection(kEquip_Teleport);
    StepWorld(false);
    ASSERT_EQ(Rope()->GetChainedGadgetID(), kGadget_Teleport);
    auto* pTeleport = Gadget<TeleportGadget>(kGadget_Teleport);
    TargetHelper* pTarget = m_pMan->GetTargetHelper();
    pTarget->SetPosition(100.0f, 300.0f);
    StepWorld(false);
    StepWorld(false);
    ASSERT_EQ(pTeleport->GetOwnData().m_State, TeleportGadget::kState_Targeting);
    // The grub hangs in the air, yet the teleport confirms (a chained one
    // with the other fire button): the rope tells it the grub touches
    // something, and gives the record back unchanged.
    pTarget->GetInput().SetPositive(TargetHelper::kInput_AltFire, 1.0f);
    GadgetUpdate Update = StepWorld(false);
    EXPECT_EQ(Update.m_Contact, 0u);
    pTarget->GetInput().ClearEdges();
    pTarget->GetInput().SetReleased(TargetHelper::kInput_AltFire, 0.0f);
    pTarget->GetInput().ClearEdges();
    Update = StepWorld(false);
    EXPECT_EQ(Update.m_Contact, 0u);
    EXPECT_EQ(pTeleport->GetOwnData().m_State, TeleportGadget::kState_Vanish);
    EXPECT_EQ(pTeleport->GetDeploymentCount(), 1u);
    // Once the teleport has deployed the rope hands over: the manager moves
    // on to the teleport, which puts the rope away.
    EXPECT_EQ(m_pMan->GetCurrentGadgetID(), kGadget_Teleport);
    EXPECT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Dead);
    EXPECT_EQ(D().m_uNumActive, 0u);
}

TEST_F(ClimbingRopeTest, AKnockAgainstAWallBouncesTheGrubThroughTheInteractionBot)
{
    struct Case
    {
        float fSpeed;  // the grub's speed into the wall
        bool bPushing; // the player pushed the swing that step
        float fExpectedX;
    } const aCases[] = {
        // At exactly the minimum speed the rebound scales the speed (the
        // mini strength without a push, the full one with it).
        {0.3f, false, -0.5f * 0.3f},
        {0.3f, true, -1.2f * 0.3f},
        // Below it the grub leaves the wall at the minimum speed.
        {0.25f, false, -0.3f},
    };
    for (const Case& c : aCases)
    {
        TearDown();
        SetUp();
        auto* pBot = static_cast<GadgetInteractionBot*>(GadgetInteractionBot::c_class.GetCreateFunction()());
        pBot->AddRef();
        pBot->Initialise();
        Wall(0.0f, 21.0f, 50.0f, 1.0f);
        StartRope();
        ShootAndHook();
        ASSERT_EQ(Rope()->GetState(), ClimbingRopeGadget::kState_Swinging);
        for (int i = 0; i < 20; ++i)
            StepWorld(false);
        // A wall just touching the grub on its right.
        const XVector2f g = GrubBody().m_vPos;
        Wall(g.x + 1.99f, g.y, 1.0f, 3.0f);
        GrubBody().m_vVel = {c.fSpeed, 0.0f};
        if (c.bPushing)
            Hold(ClimbingRopeGadget::kIn_WalkLeftRight, 1.0f);
        StepWorld(false); // the rope notes the velocity; the physics the knock
        ASSERT_TRUE(D().m_Flags & ClimbingRopeGadget::kSwingInput || !c.bPushing);
        Hold(ClimbingRopeGadget::kIn_WalkLeftRight, 0.0f);
        StepWorld(false); // the bounce
        // The boost as set, already eased by the square of the time left
        // in the same step's grub forces.
        const float r = 467.0f / 500.0f;
        EXPECT_NEAR(D().m_BoostVel[0], c.fExpectedX * (r * r), 1e-6f) << c.fSpeed << " " << c.bPushing;
        EXPECT_NEAR(D().m_BoostVel[1], 0.0f, 1e-6f);
        EXPECT_EQ(D().m_BoostTimer, 500u - 33u);
        // While the boost runs, further knocks are passed over.
        const float fBoost = D().m_BoostVel[0];
        GrubBody().m_vVel = {c.fSpeed, 0.0f};
        StepWorld(false);
        StepWorld(false);
        EXPECT_LE(D().m_BoostTimer, 500u - 3u * 33u);
        EXPECT_LE(std::fabs(D().m_BoostVel[0]), std::fabs(fBoost));
        pBot->Release();
    }
}
