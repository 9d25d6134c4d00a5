// The BomberBird: the chopper's bounds and follow factor, the whole run
// from the fire press to the explosion at the confirmed point, a used-up
// turn freezing the aim, an explosion height at or above the start, two
// uses in one turn, the time scale put back on every way out, and where the
// chopper is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "HeardSounds.h"
#include "StrikeFixture.h"
#include "grubs/Gadgets/BomberBirdGadget.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/framework/TaskMan.h"
#include "xmath/XVector2.h"

namespace
{
// Stands in for the fixture's strike hooks and keeps a history as well as the latest scale:
// m_Scale answers what speed is in force, while m_Scales also shows a call that set the value
// already there.
class ClockHooks : public RecordingStrikeHooks
{
public:
    void SetTimeScale(float fScale) override
    {
        m_Scale = fScale;
        m_Scales.push_back(fScale);
    }
    void OnSoundPlayed(const char* pszPath, float x, float y) override { m_Played.emplace_back(pszPath); }
    // Starts at normal speed, so a later check for 1.0 proves a restore only where the slow value
    // was seen first.
    float m_Scale = 1.0f;
    std::vector<float> m_Scales;
    std::vector<std::string> m_Played;
};

class BomberBirdGadgetTest : public StrikeFixture
{
protected:
    void SetUp() override
    {
        StrikeFixture::SetUp();
        // The strike hooks are the fixture's, with the clock recorded.
        m_pStrike.reset();
        // The old hooks are destroyed before these are constructed; assigning straight over them
        // would construct the new ones first and destroy the old ones afterwards.
        m_pStrike = std::make_unique<ClockHooks>();
    }
    void TearDown() override
    {
        StrikeFixture::TearDown();
        // Stop runs after each test although only the hearing test calls Start, so it has to
        // accept a recorder that was never started.
        m_Heard.Stop();
    }
    // The cast is unchecked and holds only because SetUp put a ClockHooks into m_pStrike; a test
    // that swaps in another hooks type must not call this.
    ClockHooks& Clock() { return static_cast<ClockHooks&>(*m_pStrike); }
    // Writes the item's script text, then builds the world, the owner and the gadgets from it.
    // Extra is appended after the standard entries, and m_fTimeToImpact is read here, so a test
    // has to change it before this call.
    void StartBird(const std::string& Extra = "", float fExplodeZ = 0.5f)
    {
        SetItemGadget(kEquip_BomberBird,
                      "        ResetDelay = 0.5;\n        BomberXOffset = 5.0;\n        BomberYOffset = 40.0;\n"
                      "        BomberZOffset = 10.0;\n        DrunkMaxWobbleRadius = 2.0;\n"
                      "        DrunkMaxOffsetRadius = 1.0;\n        DrunkWobbleSpeedX = 3.0;\n"
                      "        DrunkWobbleSpeedY = 4.0;\n        DrunkOffsetSpeedX = 5.0;\n"
                      "        DrunkOffsetSpeedY = 6.0;\n        Drunk = true;\n        SwayOnZ = 0.02;\n"
                      "        SwayOnY = 0.03;\n        SwayBackOnZ = 0.01;\n        SwayBackOnY = 0.01;\n"
                      "        SwingAnimSpeed = 2.0;\n        SlowMotionSpeed = 0.25;\n        WaitTime = 100;\n"
                      "        TimeToImpact = " + std::to_string(m_fTimeToImpact) +
                          ";\n        MaxArcHeight = 20.0;\n        ExplosionPositionOnZ = " +
                          std::to_string(fExplodeZ) +
                          ";\n        ZoomIncrement = 0.1;\n        ExplosionEffect = \"Boom\";\n" + Extra);
        MakeWorld(false);
        MakeOwner(100.0f, 150.0f);
        Start();
    }
    // Returns a value, so it can only use EXPECT; the callers assert that the pointer is not null
    // before they use it.
    BomberBirdGadget* EquipBird()
    {
        EquipOwned(kEquip_BomberBird);
        BomberBirdGadget* p = Gadget<BomberBirdGadget>(kGadget_BomberBird);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(m_pMan->GetCurrentGadget(), p);
        return p;
    }
    // Reads through m_pBird, as do StepUntil and PressFire, so a test has to store EquipBird's
    // result there first.
    uint32_t State() const { return m_pBird->GetOwnData().m_State; }
    // Steps until the state is at least the given one; the steps taken.
    uint32_t StepUntil(uint32_t Wanted, uint32_t Limit = 400)
    {
        uint32_t n = 0;
        // Compares by number, so it relies on the states being numbered in the order of the run
        // and also stops at a later state than the one wanted. Running into Limit is not reported:
        // callers check State() or the count afterwards.
        while (State() < Wanted && n < Limit)
        {
            Frame();
            ++n;
        }
        return n;
    }
    void PressFire()
    {
        m_pBird->GetOwnInput().SetPositive(BomberBirdGadget::kInput_Fire, 1.0f);
        Frame();
        // Drops the edge after the one frame that should see it, so that later frames do not take
        // the same press for a new one.
        m_pBird->GetOwnInput().ClearEdges();
    }
    // Fire, the chopper in, the aim at the point and its confirmation.
    void FlyInAndConfirm(float x, float y)
    {
        PressFire();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(State(), BomberBirdGadget::kState_FadingIn);
        StepUntil(BomberBirdGadget::kState_Aiming);
        ASSERT_EQ(State(), BomberBirdGadget::kState_Aiming);
        TargetHelper* pTarget = m_pMan->GetTargetHelper();
        pTarget->SetPosition(x, y);
        // The gadget gets one frame with the new target position before the selection arrives, so
        // the aim and its confirmation are separate steps.
        Frame();
        pTarget->GetInput().SetPositive(TargetHelper::kInput_Select, 1.0f);
        Frame();
        pTarget->GetInput().ClearEdges();
        // The small limit is part of the check: the throw has to begin within five more frames of
        // the confirmation.
        StepUntil(BomberBirdGadget::kState_Throwing, 5);
        ASSERT_EQ(State(), BomberBirdGadget::kState_Throwing);
    }

    // Not owned. Tests that call Restart fetch it again through EquipBird on the next round.
    BomberBirdGadget* m_pBird = nullptr;
    float m_fTimeToImpact = 660.0f;
    HeardSounds m_Heard;
};
} // namespace

TEST_F(BomberBirdGadgetTest, TheFollowFactorFallsWithTheHeightToGoAndStopsAtItsFloor)
{
    struct Case
    {
        float dy, k;
    };
    // The factor falls in a straight line from 0.12 by 0.00035 a unit: 100 units give 0.12 - 0.035
    // = 0.085, and 200 units reach the floor of 0.05. The sign of the distance makes no
    // difference, and a huge distance must not take the factor below the floor.
    for (const Case& c : {Case{0.0f, 0.12f}, Case{100.0f, 0.085f}, Case{-100.0f, 0.085f}, Case{200.0f, 0.05f},
                          Case{400.0f, 0.05f}, Case{-1.0e6f, 0.05f}})
        EXPECT_NEAR(BomberBirdGadget::FollowFactor(c.dy), c.k, 1e-6f) << c.dy;
}

TEST_F(BomberBirdGadgetTest, TheChopperStaysInsideItsBoundsWhateverTheTarget)
{
    struct Case
    {
        float x, y;
    };
    // Three targets lie outside on both axes, the last two test one far-off coordinate beside a
    // moderate one.
    for (const Case& c : {Case{-5000.0f, -5000.0f}, Case{5000.0f, 5000.0f}, Case{-5000.0f, 5000.0f},
                          Case{5000.0f, 200.0f}, Case{300.0f, -100.0f}})
    {
        SCOPED_TRACE(c.x);
        StartBird();
        m_pBird = EquipBird();
        ASSERT_NE(m_pBird, nullptr);
        PressFire();
        // Set right after the press, so the out-of-range target already applies during the fly-in.
        m_pMan->GetTargetHelper()->SetPosition(c.x, c.y);
        for (int i = 0; i < 120; ++i)
        {
            Frame();
            // The bounds are checked only from this state on; when the press is handled the
            // chopper has no place of its own yet.
            if (State() < BomberBirdGadget::kState_GettingReady)
                continue;
            const float* p = m_pBird->GetOwnData().m_ChopperPos;
            ASSERT_GE(p[0], BomberBirdGadget::kMinX);
            ASSERT_LE(p[0], BomberBirdGadget::kMaxX);
            ASSERT_GE(p[1], BomberBirdGadget::kMinY);
            ASSERT_LE(p[1], BomberBirdGadget::kMaxY);
        }
        // Also proves that the loop reached the checked states; a bird stuck in an earlier one
        // would have skipped each bounds check and passed.
        EXPECT_EQ(State(), BomberBirdGadget::kState_Aiming);
        m_pBird->Unequip();
        Restart();
    }
}

// The chopper is heard where it is: from the grub that calls it in while it
// has no place of its own yet (not from the world's origin), then from
// wherever it flies.
TEST_F(BomberBirdGadgetTest, TheChopperIsHeardFromItsCallerThenWhereItFlies)
{
    StartBird();
    // Started before the fire press, so that the position the chopper sound begins with is
    // captured too.
    m_Heard.Start(m_Dir, *m_pRoot);
    m_pBird = EquipBird();
    ASSERT_NE(m_pBird, nullptr);
    const PhysicsAvatar& rOwner = PhysicsMan::GetInstance()->GetAvatar(m_Owner.m_Index);
    // A copy, because the later distance check needs the place the call came from even if the grub
    // moves.
    const XVector2f vCaller = rOwner.m_vPos;
    PressFire();
    float afStart[3] = {}, afNow[3] = {};
    ASSERT_TRUE(m_Heard.Heard("Fendle/Weapons/BomberBirdChopper", afStart, afNow));
    EXPECT_NEAR(afStart[0], vCaller.x, 1.0f);
    EXPECT_NEAR(afStart[1], vCaller.y, 1.0f);
    m_pMan->GetTargetHelper()->SetPosition(300.0f, 120.0f);
    StepUntil(BomberBirdGadget::kState_Aiming);
    ASSERT_EQ(State(), BomberBirdGadget::kState_Aiming);
    for (int i = 0; i < 10; ++i)
        Frame();
    ASSERT_TRUE(m_Heard.Heard("Fendle/Weapons/BomberBirdChopper", afStart, afNow));
    const float* p = m_pBird->GetOwnData().m_ChopperPos;
    // Without this distance the comparisons below would also pass for a chopper, and a sound, that
    // never left the caller.
    EXPECT_GT(std::hypot(p[0] - vCaller.x, p[1] - vCaller.y), 20.0f) << "the chopper never flew off";
    EXPECT_FLOAT_EQ(afNow[0], p[0]);
    EXPECT_FLOAT_EQ(afNow[1], p[1]);
    EXPECT_FLOAT_EQ(afNow[2], p[2]);
    m_pBird->Unequip();
}

TEST_F(BomberBirdGadgetTest, AWholeRunThrowsSlowlyAndExplodesAtTheConfirmedPointThenEndsTheTurnAtNormalSpeed)
{
    StartBird();
    m_pBird = EquipBird();
    ASSERT_NE(m_pBird, nullptr);
    FlyInAndConfirm(300.0f, 120.0f);
    EXPECT_EQ(Clock().m_Scale, 0.25f);
    // Compared with the helper's own position rather than with 300 and 120, so the check still
    // holds if the helper adjusts what it was given.
    EXPECT_EQ(m_pBird->GetOwnData().m_GrenadeTarget[0], m_pMan->GetTargetHelper()->GetX());
    EXPECT_EQ(m_pBird->GetOwnData().m_GrenadeTarget[1], m_pMan->GetTargetHelper()->GetY());
    // The throw waits "WaitTime" (more than 100 ms: four steps), then the
    // grenade flies from the hand.
    EXPECT_EQ(StepUntil(BomberBirdGadget::kState_Flying), 4u);
    // Read on the frame the flight begins, while the chopper's height is still the one the grenade
    // left from.
    const float fStartZ = m_pBird->GetOwnData().m_GrenadeStart[2];
    EXPECT_EQ(fStartZ, m_pBird->GetOwnData().m_ChopperPos[2]);
    // With a single deployment the run goes to the end wait instead; StepUntil stops there too
    // because that state is numbered no lower than the reset wait.
    StepUntil(BomberBirdGadget::kState_ResetWait);
    // Has to be an ASSERT, since the next lines index the first explosion.
    ASSERT_EQ(m_pStrike->m_Explosions.size(), 1u);
    EXPECT_EQ(m_pStrike->m_Explosions[0].x, m_pMan->GetTargetHelper()->GetX());
    EXPECT_EQ(m_pStrike->m_Explosions[0].y, m_pMan->GetTargetHelper()->GetY());
    // One deployment allowed: the end wait fades the chopper out, then the
    // turn ends and the clock is back to normal.
    EXPECT_EQ(State(), BomberBirdGadget::kState_EndWait);
    EXPECT_EQ(m_Hooks.m_Signal, kSignal_None);
    StepUntil(BomberBirdGadget::kState_Done);
    EXPECT_EQ(State(), BomberBirdGadget::kState_Done);
    EXPECT_EQ(m_pBird->GetOwnData().m_Fade, 0.0f);
    EXPECT_EQ(m_Hooks.m_Signal, kSignal_Done);
    EXPECT_EQ(Clock().m_Scale, 1.0f);
    EXPECT_EQ(m_pBird->GetOwnData().m_ActivityHandle, -1);
    // The three sounds of the run.
    for (const char* psz : {"Fendle/Weapons/BomberBirdChopper", "Fendle/Weapons/BomberBirdDrop",
                            "Fendle/Weapons/BomberBirdThrow"})
        EXPECT_EQ(std::count(Clock().m_Played.begin(), Clock().m_Played.end(), std::string(psz)), 1) << psz;
}

TEST_F(BomberBirdGadgetTest, AnExplosionHeightAtOrAboveTheStartExplodesOnTheFirstFlightFrame)
{
    struct Case
    {
        float z;
        bool bFirstFrame;
    };
    // The first height is far above any start, so one flight frame is enough; the second is far
    // below, so the same frame must leave the grenade flying.
    for (const Case& c : {Case{1.0e6f, true}, Case{-1.0e6f, false}})
    {
        SCOPED_TRACE(c.z);
        StartBird("", c.z);
        m_pBird = EquipBird();
        ASSERT_NE(m_pBird, nullptr);
        FlyInAndConfirm(300.0f, 120.0f);
        StepUntil(BomberBirdGadget::kState_Flying);
        ASSERT_EQ(State(), BomberBirdGadget::kState_Flying);
        Frame();
        EXPECT_EQ(State() == BomberBirdGadget::kState_Exploding, c.bFirstFrame);
        m_pBird->Unequip();
        Restart();
    }
}

TEST_F(BomberBirdGadgetTest, AZeroTimeToImpactPutsTheGrenadeOnTheTargetAtOnce)
{
    // Has to come before StartBird, which writes the value into the script.
    m_fTimeToImpact = 0.0f;
    StartBird();
    m_pBird = EquipBird();
    ASSERT_NE(m_pBird, nullptr);
    FlyInAndConfirm(300.0f, 120.0f);
    StepUntil(BomberBirdGadget::kState_Flying);
    ASSERT_EQ(State(), BomberBirdGadget::kState_Flying);
    // A single frame: with no flight time the grenade has to be at its target on the first update,
    // with a finite position despite the zero duration.
    Frame();
    EXPECT_EQ(State(), BomberBirdGadget::kState_Exploding);
    ASSERT_NE(m_pBird->GetGrenade(), nullptr);
    const float* p = m_pBird->GetGrenade()->GetData().m_afPosition;
    EXPECT_EQ(p[0], m_pBird->GetOwnData().m_GrenadeTarget[0]);
    EXPECT_NEAR(p[1], m_pBird->GetOwnData().m_GrenadeTarget[1], 1e-3f);
    m_pBird->Unequip();
}

TEST_F(BomberBirdGadgetTest, AUsedUpTurnFreezesTheAimUntilTheTurnsEndAbortsIt)
{
    StartBird();
    m_pBird = EquipBird();
    ASSERT_NE(m_pBird, nullptr);
    PressFire();
    StepUntil(BomberBirdGadget::kState_Aiming);
    ASSERT_EQ(State(), BomberBirdGadget::kState_Aiming);
    m_Hooks.m_abTurnFlags[kTurnFlag_GadgetSpent] = true;
    m_Hooks.m_TurnTimeLeft = 1.0f;
    // A full copy rather than a reference, since the live data may change during the frames that
    // follow.
    const BomberBirdGadget::Data Before = m_pBird->GetOwnData();
    // Gives the chopper somewhere to go, so that standing still shows the freeze and not just an
    // aim already reached.
    m_pMan->GetTargetHelper()->SetPosition(600.0f, 300.0f);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(State(), BomberBirdGadget::kState_Aiming);
    // The test set this flag itself; the gadget has to clear it while it stays in the aiming
    // state.
    EXPECT_FALSE(m_Hooks.m_abTurnFlags[kTurnFlag_GadgetSpent]);
    // Compared byte for byte, so even a drift in the last bit of a coordinate counts as movement.
    EXPECT_EQ(std::memcmp(Before.m_ChopperPos, m_pBird->GetOwnData().m_ChopperPos, sizeof(Before.m_ChopperPos)), 0);
    m_pBird->OnTurnEnd();
    EXPECT_EQ(State(), BomberBirdGadget::kState_Ready);
    // Both camera requests have to be given up by the abort; -1 is the value for none held.
    EXPECT_EQ(m_pBird->GetOwnData().m_CamZoomReqId, -1);
    EXPECT_EQ(m_pBird->GetOwnData().m_CamTypeReqId, -1);
}

TEST_F(BomberBirdGadgetTest, TwoUsesInOneTurnRearmThroughTheResetWaitAtNormalSpeed)
{
    StartBird("        DeploymentLimit = 2;\n");
    m_pBird = EquipBird();
    ASSERT_NE(m_pBird, nullptr);
    FlyInAndConfirm(300.0f, 120.0f);
    StepUntil(BomberBirdGadget::kState_ResetWait);
    ASSERT_EQ(State(), BomberBirdGadget::kState_ResetWait);
    // Leaving the throw for the reset wait puts the clock back at once.
    EXPECT_EQ(Clock().m_Scale, 1.0f);
    StepUntil(BomberBirdGadget::kState_Done);
    EXPECT_EQ(State(), BomberBirdGadget::kState_Done);
    // One of the two deployments is left, so reaching Done must not end the turn here, unlike in
    // the run with a single one.
    EXPECT_EQ(m_Hooks.m_Signal, kSignal_None);
    // The second use needs a new equip, and runs the whole way again.
    Step();
    EXPECT_EQ(State(), BomberBirdGadget::kState_Done);
    // Equipping again is what takes the gadget from Done back to Ready.
    m_pBird = EquipBird();
    ASSERT_NE(m_pBird, nullptr);
    ASSERT_EQ(State(), BomberBirdGadget::kState_Ready);
    FlyInAndConfirm(400.0f, 150.0f);
    EXPECT_EQ(Clock().m_Scale, 0.25f);
    StepUntil(BomberBirdGadget::kState_Done);
    EXPECT_EQ(State(), BomberBirdGadget::kState_Done);
    // The hooks keep both uses in one list, so a second use that never exploded would leave the
    // count at one.
    EXPECT_EQ(m_pStrike->m_Explosions.size(), 2u);
    EXPECT_EQ(Clock().m_Scale, 1.0f);
}

TEST_F(BomberBirdGadgetTest, EveryWayOutOfTheSlowMotionPutsTheClockBack)
{
    enum Way
    {
        kAbortOnTurnEnd,
        kUnequip,
        kAbort,
    };
    for (Way w : {kAbortOnTurnEnd, kUnequip, kAbort})
    {
        // Three exits from two states make six runs, each in a fresh world.
        for (uint32_t At : {uint32_t(BomberBirdGadget::kState_Throwing), uint32_t(BomberBirdGadget::kState_Flying)})
        {
            SCOPED_TRACE(testing::Message() << w << " " << At);
            // The explosion height far below the start keeps the grenade from blowing up on the
            // first flight frame, so the exit really happens in mid-flight.
            StartBird("", -1.0e6f);
            m_pBird = EquipBird();
            ASSERT_NE(m_pBird, nullptr);
            FlyInAndConfirm(300.0f, 120.0f);
            // For the throwing state this takes no steps, because FlyInAndConfirm already ends
            // there.
            StepUntil(At);
            ASSERT_EQ(State(), At);
            // The restore below means something only if the slow motion is on at this point.
            ASSERT_EQ(Clock().m_Scale, 0.25f);
            if (w == kAbortOnTurnEnd)
                m_pBird->OnTurnEnd();
            else if (w == kUnequip)
                m_pBird->Unequip();
            else
                m_pBird->Abort();
            // No frame runs in between: the exit call itself has to put the clock back.
            EXPECT_EQ(Clock().m_Scale, 1.0f);
            EXPECT_EQ(State(), BomberBirdGadget::kState_Ready);
            EXPECT_EQ(m_pBird->GetOwnData().m_ActivityHandle, -1);
            // For the unequip case this is a second call in a row, which the gadget has to accept.
            m_pBird->Unequip();
            Restart();
        }
    }
    // An abort before the throw leaves the clock alone.
    StartBird();
    m_pBird = EquipBird();
    ASSERT_NE(m_pBird, nullptr);
    PressFire();
    // Counts the calls instead of reading the scale, since a needless call setting 1.0 would leave
    // the value looking untouched.
    const size_t Before = Clock().m_Scales.size();
    m_pBird->OnTurnEnd();
    EXPECT_EQ(Clock().m_Scales.size(), Before);
}

// The frame timing belongs to the frames drawn, not to the steps: two
// machines drawing at other times keep the same image, and a load leaves
// the live timing alone (outside a trial, PostLoad starts it again).
TEST_F(BomberBirdGadgetTest, TheFrameTimingStaysOutOfTheImage)
{
    StartBird("", -1.0e6f);
    m_pBird = EquipBird();
    ASSERT_NE(m_pBird, nullptr);
    std::vector<std::vector<uint8_t>> Images;
    for (const uint32_t uFrameClock : {1000u, 4321u})
    {
        m_pBird->GraphicalUpdate(uFrameClock);
        // Shows that the live timing did change between the two saves, so equal images are not
        // just the result of equal input.
        ASSERT_EQ(m_pBird->GetOwnData().m_LastGraphicalTime, uFrameClock);
        Images.emplace_back(m_pBird->GetDataSize());
        m_pBird->SaveData(Images.back().data());
    }
    EXPECT_EQ(Images[0], Images[1]);
    m_pBird->LoadData(Images[0].data());
    // The image loaded was saved at 1000, yet the live value stays at that of the last draw.
    EXPECT_EQ(m_pBird->GetOwnData().m_LastGraphicalTime, 4321u);
    m_pBird->PostLoad();
    EXPECT_EQ(m_pBird->GetOwnData().m_LastGraphicalTime, 0u);
}

TEST_F(BomberBirdGadgetTest, ASnapshotMidFlightResumesAndTwoRunsGiveEqualState)
{
    std::vector<std::vector<uint8_t>> Blocks;
    const uint32_t Clock = m_pTaskMan->GetGameClock();
    for (int Run = 0; Run < 2; ++Run)
    {
        // Both runs start at the same game time; otherwise any clock value kept in the state would
        // differ between them.
        m_pTaskMan->SetGameClock(Clock);
        StartBird("", -1.0e6f);
        m_pBird = EquipBird();
        ASSERT_NE(m_pBird, nullptr);
        FlyInAndConfirm(300.0f, 120.0f);
        StepUntil(BomberBirdGadget::kState_Flying);
        Frame();
        std::vector<uint8_t> Saved(m_pBird->GetDataSize());
        ASSERT_EQ(m_pBird->SaveData(Saved.data()), Saved.size());
        // Moves the flight on past the saved moment, so the load has real changes to undo.
        for (int i = 0; i < 5; ++i)
            Frame();
        ASSERT_EQ(m_pBird->LoadData(Saved.data()), Saved.size());
        std::vector<uint8_t> Again(m_pBird->GetDataSize());
        m_pBird->SaveData(Again.data());
        // Save, load and save again must give the same bytes. The whole image can be compared here
        // because both copies come from the same manager.
        EXPECT_EQ(Saved, Again);
        for (int i = 0; i < 10; ++i)
            Frame();
        // The gadget's own block: the base block holds the manager's link
        // and tweak ids, which differ between two managers.
        std::vector<uint8_t> End(m_pBird->GetDataSize());
        m_pBird->SaveData(End.data());
        // Cutting the image to its first bytes keeps the gadget's own block, which relies on that
        // block being saved ahead of the base's.
        End.resize(BomberBirdGadget::kOwnDataSize);
        Blocks.push_back(End);
        m_pBird->Unequip();
        Restart();
    }
    EXPECT_EQ(Blocks[0], Blocks[1]);
}
