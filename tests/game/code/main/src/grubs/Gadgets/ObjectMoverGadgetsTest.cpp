// The object movers, telekinesis and the saucer, in a real physics world
// with a scenery crate: the probe that flies at nothing until its timer and
// passes through its own grub, the grab and the placement test (measured
// from the object, leaving the object's probe pose and broadphase box as
// found), rotation in steps applied only by the move, the object's mass and
// look given back at the end of the turn; the saucer leaving without the
// object when time runs out, arriving at the drop point after the controls
// are taken away, the copy shown the step after the lift, its hover above
// the cursor, and its turns counted only while carrying; for both, a
// snapshot that restores the turn the move then applies, and two runs that
// give equal world and gadget state.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GadgetTestSupport.h"
#include "ObjectTestWorld.h"
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/StrikeWorld.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/Gadgets/TelekinesisGadget.h"
#include "grubs/Gadgets/UFOGadget.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/framework/TaskMan.h"
#include "support/AssertCatcher.h"

namespace
{
class SoundLog : public StrikeHooks
{
public:
    void OnSoundPlayed(const char* pszPath, float x, float y) override { m_Sounds.emplace_back(pszPath); }
    size_t Count(const std::string& s) const
    {
        size_t n = 0;
        for (const std::string& t : m_Sounds)
            n += t == s ? 1 : 0;
        return n;
    }
    std::vector<std::string> m_Sounds;
};

const char kTelekinesis[] = "        AvatarRadius = 4.0;\n        ShotPower = 100.0;\n        ShotTimer = 1000;\n"
                            "        FireOffset = 10.0;\n        MaxDistance = 60.0;\n"
                            "        AvatarParticleFX = \"TeleProbeFX\";\n";
const char kSaucer[] = "        ForceTagetPositionValid = false;\n";

class ObjectMoverTest : public GadgetFixture
{
protected:
    static constexpr uint32_t kStartClock = 1000;
    void SetUp() override
    {
        GadgetFixture::SetUp();
        // Every kind its own class, the saucer's included.
        ServeStandIns(false);
        SetStrikeHooks(&m_Sounds);
        // Large enough that the probe starts inside it.
        m_Grub = m_World->Grub(0.0f, 0.0f, 12.0f);
        SetItemGadget(kEquip_Telekinesis, kTelekinesis);
        SetItemGadget(kEquip_UFO, kSaucer);
        m_pTaskMan->SetGameClock(kStartClock);
        Start();
    }
    void TearDown() override
    {
        SetStrikeHooks(nullptr);
        GadgetFixture::TearDown();
    }
    template <class T> T* EquipItem(int32_t EquipID, int32_t Kind)
    {
        GadgetOwner Owner;
        Owner.m_EquipID = EquipID;
        Owner.m_Team = 0;
        Owner.m_Grub = 0;
        Owner.m_Avatar = AvatarHandle(m_Grub, m_World->Key(m_Grub));
        m_pMan->Equip(Owner);
        // Aimed straight up.
        m_pMan->GetAimAngleHelper()->SetAimAngle(1, 0.0f);
        return Gadget<T>(Kind);
    }
    // One physics step, then one gadget step; the world's hash after it
    // kept when a test asks.
    void Tick()
    {
        m_World->Step();
        Step();
        if (m_pHashes)
            m_pHashes->push_back(m_World->Hash());
    }
    template <class T> uint32_t TicksInState(T* pGadget, uint32_t Limit = 1000)
    {
        const uint32_t State = pGadget->GetOwnData().m_State;
        uint32_t n = 0;
        while (pGadget->GetOwnData().m_State == State && n < Limit)
        {
            Tick();
            ++n;
        }
        return n;
    }
    template <uint32_t N> void Press(PropertyInput<N>& rInput, uint32_t Slot)
    {
        rInput.SetPositive(Slot, 1.0f);
        Tick();
        rInput.ClearEdges();
        rInput.SetReleased(Slot, 0.0f);
        rInput.ClearEdges();
    }
    void Confirm()
    {
        TargetHelper* pTarget = m_pMan->GetTargetHelper();
        pTarget->GetInput().SetPositive(TargetHelper::kInput_Select, 1.0f);
        Tick();
        pTarget->GetInput().ClearEdges();
        pTarget->GetInput().SetReleased(TargetHelper::kInput_Select, 0.0f);
        pTarget->GetInput().ClearEdges();
        Tick();
    }
    void Cursor(float x, float y)
    {
        m_pMan->GetTargetHelper()->SetPosition(x, y);
        Tick();
        Tick();
    }
    // Makes the gadgets and the world with its grub again, from the same
    // clock, for a second run.
    void Restart()
    {
        StopManager();
        m_World.reset();
        m_pTaskMan->SetGameClock(kStartClock);
        m_World = std::make_unique<ObjectTestWorld>();
        m_Grub = m_World->Grub(0.0f, 0.0f, 12.0f);
        Start();
    }
    template <class T> std::vector<uint8_t> WholeBlock(T* pGadget)
    {
        std::vector<uint8_t> Block(pGadget->GetDataSize(), 0xCD);
        EXPECT_EQ(pGadget->SaveData(Block.data()), Block.size());
        return Block;
    }
    // The gadget's own block: the base block after it holds the manager's
    // link and tweak ids, which differ between two managers.
    template <class T> std::vector<uint8_t> OwnBlock(T* pGadget)
    {
        std::vector<uint8_t> Block = WholeBlock(pGadget);
        Block.resize(sizeof(typename T::Data));
        return Block;
    }
    // Plays a run twice from the same start (the run leaves its gadget's own
    // block at the end), keeping the world's hash after every step: the world
    // must move, and both runs give the same hashes and block.
    template <class Play> void ExpectTwoEqualRuns(Play&& fnPlay)
    {
        std::vector<uint64_t> Hashes[2];
        std::vector<uint8_t> Blocks[2];
        for (int Run = 0; Run < 2; ++Run)
        {
            if (Run > 0)
                Restart();
            m_pHashes = &Hashes[Run];
            fnPlay(Blocks[Run]);
            m_pHashes = nullptr;
        }
        EXPECT_GT(Hashes[0].size(), 80u);
        ASSERT_FALSE(Hashes[0].empty());
        EXPECT_NE(Hashes[0].front(), Hashes[0].back());
        EXPECT_EQ(Hashes[0], Hashes[1]);
        EXPECT_EQ(Blocks[0], Blocks[1]);
    }
    // Fires the telekinesis straight up and lets the probe take the crate
    // standing above the grub.
    TelekinesisGadget* Grab(uint16_t Object)
    {
        TelekinesisGadget* p = EquipItem<TelekinesisGadget>(kEquip_Telekinesis, kGadget_Telekinesis);
        EXPECT_NE(p, nullptr);
        if (!p)
            return nullptr;
        Press(p->GetControls().GetRecord(), TelekinesisGadget::kControl_Fire);
        EXPECT_EQ(p->GetOwnData().m_State, TelekinesisGadget::kState_Flight);
        TicksInState(p, 40);
        EXPECT_EQ(p->GetOwnData().m_State, TelekinesisGadget::kState_Placing);
        EXPECT_EQ(p->GetOwnData().m_Grabbed.m_Index, Object);
        return p;
    }

    std::unique_ptr<ObjectTestWorld> m_World = std::make_unique<ObjectTestWorld>();
    uint16_t m_Grub = 0;
    SoundLog m_Sounds;
    std::vector<uint64_t>* m_pHashes = nullptr;
};
} // namespace

TEST_F(ObjectMoverTest, AProbeAtNothingPassesItsOwnGrubFliesItsTimeThenWaitsAndCompletes)
{
    TelekinesisGadget* p = EquipItem<TelekinesisGadget>(kEquip_Telekinesis, kGadget_Telekinesis);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetOwnData().m_State, TelekinesisGadget::kState_Aiming);
    const uint32_t FiredAt = Now();
    Press(p->GetControls().GetRecord(), TelekinesisGadget::kControl_Fire);
    ASSERT_EQ(p->GetOwnData().m_State, TelekinesisGadget::kState_Flight);
    EXPECT_EQ(p->GetOwnData().m_ExpiryTime, FiredAt + 1000u);
    EXPECT_EQ(p->GetDeploymentCount(), 1u);
    // Aimed straight up, 10.0 from the grub's centre (inside the grub), 3.3
    // a step; the grub's own avatar does not stop it.
    float x = 0.0f, y = 0.0f;
    m_World->Position(p->GetOwnData().m_Probe.m_Index, &x, &y);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_NEAR(y, 10.0f, 1.0e-4f);
    const uint32_t Steps = TicksInState(p);
    EXPECT_EQ(p->GetOwnData().m_State, TelekinesisGadget::kState_WaitTimer);
    // The first step after the expiry time: 1000 ms is 30.3 steps.
    EXPECT_EQ(Steps, 31u);
    TicksInState(p);
    EXPECT_EQ(p->GetOwnData().m_State, TelekinesisGadget::kState_Ended);
    EXPECT_FALSE(m_World->IsAvatarEnabled(p->GetOwnData().m_Probe.m_Index));
}

TEST_F(ObjectMoverTest, AnotherGrubOnThePathStopsTheProbeWithNothingHeld)
{
    m_World->Grub(0.0f, 30.0f, 3.0f);
    TelekinesisGadget* p = EquipItem<TelekinesisGadget>(kEquip_Telekinesis, kGadget_Telekinesis);
    ASSERT_NE(p, nullptr);
    Press(p->GetControls().GetRecord(), TelekinesisGadget::kControl_Fire);

    const uint32_t Steps = TicksInState(p);
    EXPECT_EQ(p->GetOwnData().m_State, TelekinesisGadget::kState_WaitTimer);
    EXPECT_LT(Steps, 10u);
    EXPECT_EQ(p->GetOwnData().m_Grabbed.m_Index, 0xFFFF);
    // The deployment stays counted, and the gadget completes at the timer.
    EXPECT_EQ(p->GetDeploymentCount(), 1u);
    TicksInState(p);
    EXPECT_EQ(p->GetOwnData().m_State, TelekinesisGadget::kState_Ended);
}

TEST_F(ObjectMoverTest, ThePlacementIsMeasuredFromTheObjectAndLeavesItsProbeAsFound)
{
    const uint16_t Crate = m_World->Object(0.0f, 40.0f);
    TelekinesisGadget* p = Grab(Crate);
    ASSERT_NE(p, nullptr);
    float px = 0.0f, py = 0.0f;
    m_World->Probe(Crate, &px, &py);
    const float fAngle = m_World->ProbeAngle(Crate);
    int32_t aBox[4] = {}, aAfter[4] = {};
    ASSERT_TRUE(m_World->Span(Crate, aBox));
    struct Case
    {
        float x, y;
        bool bValid;
    } Cases[] = {
        // 55 above the crate (95 above the grub): within reach of the crate.
        {0.0f, 95.0f, true},
        // 30 beside the grub but 68 from the crate.
        {-30.0f, -20.0f, false},
        // The crate's own place, where it fits.
        {0.0f, 40.0f, true},
        // 61 from the crate.
        {61.0f, 40.0f, false},
    };
    for (const Case& c : Cases)
    {
        EXPECT_EQ(p->IsValidTarget(c.x, c.y), c.bValid) << c.x << "," << c.y;
        float x = 0.0f, y = 0.0f;
        m_World->Probe(Crate, &x, &y);
        EXPECT_EQ(x, px);
        EXPECT_EQ(y, py);
        EXPECT_EQ(m_World->ProbeAngle(Crate), fAngle);
        ASSERT_TRUE(m_World->Span(Crate, aAfter));
        EXPECT_EQ(std::vector<int32_t>(aAfter, aAfter + 4), std::vector<int32_t>(aBox, aBox + 4));
    }
    // A spot taken by an obstacle is refused though it is within reach.
    m_World->Obstacle(40.0f, 40.0f, 6.0f);
    m_World->Step();
    EXPECT_FALSE(p->IsValidTarget(40.0f, 40.0f));
}

TEST_F(ObjectMoverTest, EightTurnsMake120DegreesAppliedOnlyByTheMove)
{
    const uint16_t Crate = m_World->Object(0.0f, 40.0f);
    TelekinesisGadget* p = Grab(Crate);
    ASSERT_NE(p, nullptr);
    const float fBefore = m_World->Angle(Crate);
    for (int i = 0; i < 8; ++i)
        Press(p->GetControls().GetRecord(), TelekinesisGadget::kControl_RotateCW);
    float fTurn = 0.0f;
    for (int i = 0; i < 8; ++i)
        fTurn += TelekinesisGadget::kRotationStep;
    EXPECT_EQ(p->GetOwnData().m_Rotation, fTurn);
    EXPECT_NEAR(p->GetOwnData().m_Rotation * 180.0f / 3.14159265f, 120.0f, 1.0e-3f);
    EXPECT_NEAR(p->GetCarried().GetGhost()->GetData().m_afRotation[2], fTurn, 1.0e-6f);
    EXPECT_EQ(m_World->Angle(Crate), fBefore);
    Cursor(0.0f, 80.0f);
    Confirm();
    // The move itself runs on the confirming step's successor.
    if (p->GetOwnData().m_State == TelekinesisGadget::kState_Move)
        Tick();
    ASSERT_EQ(p->GetOwnData().m_State, TelekinesisGadget::kState_Appear);
    EXPECT_EQ(m_World->Angle(Crate), fTurn);
    float x = 0.0f, y = 0.0f;
    m_World->Position(Crate, &x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 80.0f);
    EXPECT_FALSE(m_World->IsObjectEnabled(Crate));
    EXPECT_EQ(m_World->Mass(Crate), -1.0f);
    EXPECT_EQ(m_Sounds.Count("Fendle/Utilities/TelekenesisOut"), 1u);
}

TEST_F(ObjectMoverTest, TheEndOfTheTurnDuringTheAppearGivesTheObjectBackItsMassAndLook)
{
    const uint16_t Crate = m_World->Object(0.0f, 40.0f, 2.5f);
    TelekinesisGadget* p = Grab(Crate);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetOwnData().m_SavedMass, 2.5f);
    Cursor(0.0f, 80.0f);
    Confirm();
    if (p->GetOwnData().m_State == TelekinesisGadget::kState_Move)
        Tick();
    ASSERT_EQ(p->GetOwnData().m_State, TelekinesisGadget::kState_Appear);
    EXPECT_FALSE(m_World->IsObjectShown(Crate));
    p->OnTurnEnd();
    EXPECT_EQ(p->GetOwnData().m_State, TelekinesisGadget::kState_Ended);
    EXPECT_TRUE(m_World->IsObjectShown(Crate));
    EXPECT_TRUE(m_World->IsObjectEnabled(Crate));
    EXPECT_EQ(m_World->Mass(Crate), 2.5f);
    EXPECT_FALSE(m_Hooks.GetTurnFlag(kTurnFlag_GadgetSpent));
}

TEST_F(ObjectMoverTest, TakingTheControlsAwayAfterTheMoveStillGivesTheObjectBack)
{
    const uint16_t Crate = m_World->Object(0.0f, 40.0f, 2.5f);
    TelekinesisGadget* p = Grab(Crate);
    ASSERT_NE(p, nullptr);
    Cursor(0.0f, 80.0f);
    Confirm();
    if (p->GetOwnData().m_State == TelekinesisGadget::kState_Move)
        Tick();
    ASSERT_EQ(p->GetOwnData().m_State, TelekinesisGadget::kState_Appear);
    p->DisableControls();
    EXPECT_EQ(p->GetOwnData().m_State, TelekinesisGadget::kState_Parked);
    EXPECT_TRUE(m_World->IsObjectShown(Crate));
    EXPECT_TRUE(m_World->IsObjectEnabled(Crate));
    EXPECT_EQ(m_World->Mass(Crate), 2.5f);
}

TEST_F(ObjectMoverTest, ASnapshotWhilePlacingRestoresTheRotationTheMoveThenApplies)
{
    const uint16_t Crate = m_World->Object(0.0f, 40.0f);
    TelekinesisGadget* p = Grab(Crate);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 2; ++i)
        Press(p->GetControls().GetRecord(), TelekinesisGadget::kControl_RotateCW);
    const std::vector<uint8_t> Saved = WholeBlock(p);
    const float fSaved = p->GetOwnData().m_Rotation;
    for (int i = 0; i < 3; ++i)
        Press(p->GetControls().GetRecord(), TelekinesisGadget::kControl_RotateCW);
    ASSERT_NE(p->GetOwnData().m_Rotation, fSaved);
    ASSERT_EQ(p->LoadData(Saved.data()), Saved.size());
    EXPECT_EQ(p->GetOwnData().m_State, TelekinesisGadget::kState_Placing);
    EXPECT_EQ(p->GetOwnData().m_Rotation, fSaved);
    EXPECT_EQ(p->GetOwnData().m_Grabbed.m_Index, Crate);
    EXPECT_EQ(WholeBlock(p), Saved);
    // The restored gadget goes on from there: the move turns the crate by
    // the saved rotation.
    Cursor(0.0f, 80.0f);
    Confirm();
    if (p->GetOwnData().m_State == TelekinesisGadget::kState_Move)
        Tick();
    ASSERT_EQ(p->GetOwnData().m_State, TelekinesisGadget::kState_Appear);
    EXPECT_EQ(m_World->Angle(Crate), fSaved);
}

TEST_F(ObjectMoverTest, TwoRunsOfAGrabTurnAndMoveGiveEqualWorldAndGadgetState)
{
    ExpectTwoEqualRuns([&](std::vector<uint8_t>& Block) {
        const uint16_t Crate = m_World->Object(0.0f, 40.0f, 2.5f);
        m_World->Object(30.0f, 60.0f, 1.5f);
        TelekinesisGadget* p = Grab(Crate);
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 3; ++i)
            Press(p->GetControls().GetRecord(), TelekinesisGadget::kControl_RotateCW);
        Cursor(-20.0f, 70.0f);
        Confirm();
        for (int i = 0; i < 120 && p->GetOwnData().m_State != TelekinesisGadget::kState_Ended; ++i)
            Tick();
        EXPECT_EQ(p->GetOwnData().m_State, TelekinesisGadget::kState_Ended);
        // The dropped crate falls on.
        for (int i = 0; i < 60; ++i)
            Tick();
        // The crate left its place and the world moved on after the drop.
        float x = 0.0f, y = 0.0f;
        m_World->Position(Crate, &x, &y);
        EXPECT_NE(x, 0.0f);
        Block = OwnBlock(p);
    });
}

namespace
{
class SaucerTest : public ObjectMoverTest
{
protected:
    // Takes the crate at the point with the saucer and brings it into the
    // carrying state.
    UFOGadget* Summon(float ox, float oy)
    {
        UFOGadget* p = EquipItem<UFOGadget>(kEquip_UFO, kGadget_UFO);
        EXPECT_NE(p, nullptr);
        if (!p)
            return nullptr;
        Tick();
        EXPECT_EQ(p->GetOwnData().m_State, UFOGadget::kState_Choosing);
        Cursor(ox, oy);
        Tick();
        EXPECT_TRUE(m_pMan->GetTargetHelper()->IsValid());
        Confirm();
        EXPECT_GE(p->GetOwnData().m_State, UFOGadget::kState_Arrive);
        TicksInState(p);
        if (p->GetOwnData().m_State == UFOGadget::kState_PickUp)
            TicksInState(p);
        EXPECT_EQ(p->GetOwnData().m_State, UFOGadget::kState_Carry);
        return p;
    }
};
} // namespace

TEST_F(SaucerTest, RunningOutOfTimeWhileChoosingTheDropSendsTheSaucerAwayWithTheObjectUntouched)
{
    const uint16_t Crate = m_World->Object(0.0f, 40.0f, 2.5f);
    UFOGadget* p = Summon(0.0f, 40.0f);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetOwnData().m_Grabbed.m_Index, Crate);
    m_Hooks.m_TurnTimeLeft = 0.5f;
    Tick();
    EXPECT_GE(p->GetOwnData().m_State, UFOGadget::kState_Leave);
    EXPECT_EQ(p->GetOwnData().m_ObjectTaken, 0);
    float x = 0.0f, y = 0.0f;
    m_World->Position(Crate, &x, &y);
    EXPECT_NEAR(x, 0.0f, 0.5f);
    EXPECT_NEAR(y, 40.0f, 0.5f);
    EXPECT_TRUE(m_World->IsObjectShown(Crate));
    EXPECT_TRUE(m_World->IsObjectEnabled(Crate));
    EXPECT_EQ(m_World->Mass(Crate), 2.5f);
    for (int i = 0; i < 1000 && p->GetOwnData().m_State != UFOGadget::kState_Done; ++i)
        Tick();
    EXPECT_EQ(p->GetOwnData().m_State, UFOGadget::kState_Done);
}

TEST_F(SaucerTest, TheSaucerHoversAboveTheCursorAndTheCopyShowsTheStepAfterTheLift)
{
    const uint16_t Crate = m_World->Object(0.0f, 40.0f, 2.5f);
    UFOGadget* p = Summon(0.0f, 40.0f);
    ASSERT_NE(p, nullptr);
    Cursor(70.0f, 90.0f);
    const float* pSaucer = p->GetSaucer()->GetData().m_afPosition;
    EXPECT_EQ(pSaucer[0], 70.0f);
    EXPECT_EQ(pSaucer[1], 140.0f);
    EXPECT_EQ(pSaucer[2], 50.0f);
    float cx = 0.0f, cy = 0.0f;
    m_World->Position(Crate, &cx, &cy);
    Confirm();
    if (p->GetOwnData().m_State == UFOGadget::kState_Vanish)
        Tick();
    // The lift ran on this step: the copy waits for the next.
    ASSERT_EQ(p->GetOwnData().m_State, UFOGadget::kState_Appear);
    EXPECT_EQ(p->GetOwnData().m_ShowCopyPending, 1);
    EXPECT_EQ(p->GetOwnData().m_DeferredX, cx);
    EXPECT_EQ(p->GetOwnData().m_DeferredY, cy);
    EXPECT_FALSE(p->GetCarried().GetCopy()->GetData().m_Visible);
    Tick();
    EXPECT_EQ(p->GetOwnData().m_ShowCopyPending, 0);
    EXPECT_TRUE(p->GetCarried().GetCopy()->GetData().m_Visible);
    const float* pLocator = p->GetCarried().GetLocatorB()->GetData().m_afPosition;
    EXPECT_EQ(pLocator[0], cx);
    EXPECT_EQ(pLocator[1], cy);
}

TEST_F(SaucerTest, TakingTheControlsAwayAfterTheLiftStillBringsTheObjectToTheDrop)
{
    const uint16_t Crate = m_World->Object(0.0f, 40.0f, 2.5f);
    UFOGadget* p = Summon(0.0f, 40.0f);
    ASSERT_NE(p, nullptr);
    Cursor(70.0f, 90.0f);
    Confirm();
    if (p->GetOwnData().m_State == UFOGadget::kState_Vanish)
        Tick();
    ASSERT_EQ(p->GetOwnData().m_ObjectTaken, 1);
    p->DisableControls();
    EXPECT_EQ(p->GetOwnData().m_State, UFOGadget::kState_Appear);
    for (int i = 0; i < 1000 && p->GetOwnData().m_State != UFOGadget::kState_Done; ++i)
        Tick();
    EXPECT_EQ(p->GetOwnData().m_State, UFOGadget::kState_Done);
    float x = 0.0f, y = 0.0f;
    m_World->Position(Crate, &x, &y);
    EXPECT_NEAR(x, 70.0f, 0.5f);
    EXPECT_NEAR(y, 90.0f, 0.5f);
    EXPECT_TRUE(m_World->IsObjectShown(Crate));
    EXPECT_TRUE(m_World->IsObjectEnabled(Crate));
    EXPECT_EQ(m_World->Mass(Crate), 2.5f);
}

TEST_F(SaucerTest, TurnsApplyOnlyWhileCarryingAndTheDropTurnsTheObjectByTheirSum)
{
    struct Case
    {
        int nBefore, nCarrying;
        float fDegrees;
    } Cases[] = {
        // Presses while choosing the object do nothing.
        {3, 0, 0.0f},
        {0, 1, 15.0f},
        {2, 8, 120.0f},
        // A full turn brings the object back to its own angle.
        {0, 24, 360.0f},
    };
    for (const Case& c : Cases)
    {
        SCOPED_TRACE(testing::Message() << c.nBefore << " before, " << c.nCarrying << " carrying");
        const uint16_t Crate = m_World->Object(0.0f, 40.0f, 2.5f);
        UFOGadget* p = EquipItem<UFOGadget>(kEquip_UFO, kGadget_UFO);
        ASSERT_NE(p, nullptr);
        Tick();
        ASSERT_EQ(p->GetOwnData().m_State, UFOGadget::kState_Choosing);
        for (int i = 0; i < c.nBefore; ++i)
            Press(p->GetControls().GetRecord(), UFOGadget::kControl_RotateCW);
        EXPECT_EQ(p->GetOwnData().m_Rotation, 0.0f);
        Cursor(0.0f, 40.0f);
        Tick();
        Confirm();
        for (int i = 0; i < 400 && p->GetOwnData().m_State != UFOGadget::kState_Carry; ++i)
            Tick();
        ASSERT_EQ(p->GetOwnData().m_State, UFOGadget::kState_Carry);
        for (int i = 0; i < c.nCarrying; ++i)
            Press(p->GetControls().GetRecord(), UFOGadget::kControl_RotateCW);
        float fTurn = 0.0f;
        for (int i = 0; i < c.nCarrying; ++i)
            fTurn += UFOGadget::kRotationStep;
        EXPECT_EQ(p->GetOwnData().m_Rotation, fTurn);
        EXPECT_NEAR(fTurn * 180.0f / 3.14159265f, c.fDegrees, 1.0e-3f);
        EXPECT_NEAR(p->GetCarried().GetGhost()->GetData().m_afRotation[2], fTurn, 1.0e-6f);
        EXPECT_EQ(m_World->Angle(Crate), 0.0f);
        Cursor(70.0f, 90.0f);
        Confirm();
        for (int i = 0; i < 1000 && p->GetOwnData().m_State != UFOGadget::kState_Done; ++i)
            Tick();
        ASSERT_EQ(p->GetOwnData().m_State, UFOGadget::kState_Done);
        float x = 0.0f, y = 0.0f;
        m_World->Position(Crate, &x, &y);
        EXPECT_NEAR(x, 70.0f, 0.5f);
        EXPECT_NEAR(y, 90.0f, 0.5f);
        // Compared as directions: the object may keep its angle wrapped.
        const float fAngle = m_World->Angle(Crate);
        EXPECT_NEAR(std::sin(fAngle), std::sin(fTurn), 1.0e-4f);
        EXPECT_NEAR(std::cos(fAngle), std::cos(fTurn), 1.0e-4f);
        Restart();
    }
}

TEST_F(SaucerTest, ASnapshotWhileCarryingRestoresTheTurnAndTheObjectTaken)
{
    const uint16_t Crate = m_World->Object(0.0f, 40.0f, 2.5f);
    UFOGadget* p = Summon(0.0f, 40.0f);
    ASSERT_NE(p, nullptr);
    Press(p->GetControls().GetRecord(), UFOGadget::kControl_RotateCW);
    Cursor(50.0f, 60.0f);
    const std::vector<uint8_t> Saved = WholeBlock(p);
    const UFOGadget::Data Before = p->GetOwnData();
    for (int i = 0; i < 4; ++i)
        Press(p->GetControls().GetRecord(), UFOGadget::kControl_RotateCW);
    Cursor(70.0f, 90.0f);
    ASSERT_NE(p->GetOwnData().m_Rotation, Before.m_Rotation);
    ASSERT_EQ(p->LoadData(Saved.data()), Saved.size());
    EXPECT_EQ(p->GetOwnData().m_State, UFOGadget::kState_Carry);
    EXPECT_EQ(p->GetOwnData().m_Rotation, Before.m_Rotation);
    EXPECT_EQ(p->GetOwnData().m_PickupAngle, Before.m_PickupAngle);
    EXPECT_EQ(p->GetOwnData().m_SavedMass, 2.5f);
    EXPECT_EQ(p->GetOwnData().m_Grabbed.m_Index, Crate);
    EXPECT_EQ(p->GetOwnData().m_ObjectTaken, Before.m_ObjectTaken);
    EXPECT_EQ(WholeBlock(p), Saved);
    // The restored turn is the one the drop applies.
    Confirm();
    for (int i = 0; i < 1000 && p->GetOwnData().m_State != UFOGadget::kState_Done; ++i)
        Tick();
    ASSERT_EQ(p->GetOwnData().m_State, UFOGadget::kState_Done);
    EXPECT_EQ(m_World->Angle(Crate), Before.m_Rotation);
}

TEST_F(SaucerTest, TwoRunsOfAPickUpTurnAndDropGiveEqualWorldAndGadgetState)
{
    ExpectTwoEqualRuns([&](std::vector<uint8_t>& Block) {
        const uint16_t Crate = m_World->Object(0.0f, 40.0f, 2.5f);
        m_World->Object(-40.0f, 20.0f, 1.5f);
        UFOGadget* p = Summon(0.0f, 40.0f);
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 5; ++i)
            Press(p->GetControls().GetRecord(), UFOGadget::kControl_RotateCW);
        Cursor(70.0f, 90.0f);
        Confirm();
        for (int i = 0; i < 1000 && p->GetOwnData().m_State != UFOGadget::kState_Done; ++i)
            Tick();
        EXPECT_EQ(p->GetOwnData().m_State, UFOGadget::kState_Done);
        float x = 0.0f, y = 0.0f;
        m_World->Position(Crate, &x, &y);
        EXPECT_NEAR(x, 70.0f, 0.5f);
        // The dropped crate falls on.
        for (int i = 0; i < 60; ++i)
            Tick();
        Block = OwnBlock(p);
    });
}

namespace
{
// An item whose tweaks lack every key the telekinesis reads.
class MissingTweaksTest : public GadgetFixture
{
protected:
    void SetUp() override
    {
        GadgetFixture::SetUp();
        m_Grub = m_World.Grub(0.0f, 0.0f, 2.0f);
        Start();
    }
    ObjectTestWorld m_World;
    uint16_t m_Grub = 0;
};
} // namespace

TEST_F(MissingTweaksTest, EveryUnreadTweakStartsAtZeroWithItsReport)
{
    GadgetOwner Owner;
    Owner.m_EquipID = kEquip_Telekinesis;
    Owner.m_Team = 0;
    Owner.m_Grub = 0;
    Owner.m_Avatar = AvatarHandle(m_Grub, m_World.Key(m_Grub));
    AssertCatcher Catcher;
    m_pMan->Equip(Owner);
    auto* p = Gadget<TelekinesisGadget>(kGadget_Telekinesis);
    ASSERT_NE(p, nullptr);
    const uint32_t FiredAt = Now();
    PropertyInput<2>& rInput = p->GetControls().GetRecord();
    rInput.SetPositive(TelekinesisGadget::kControl_Fire, 1.0f);
    m_World.Step();
    Step();
    ASSERT_EQ(p->GetOwnData().m_State, TelekinesisGadget::kState_Flight);
    EXPECT_EQ(p->GetOwnData().m_Speed, 0.0f);
    EXPECT_EQ(p->GetOwnData().m_ExpiryTime, FiredAt);
    EXPECT_TRUE(Catcher.Saw("XSUCCEEDED(Result)"));
}
