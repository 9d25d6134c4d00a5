// The walking animals' shared machine, through the yak: walking over
// ground made of obstacle boxes (steps up and down within the step heights,
// a crate passed through, a wall turned from under a low ceiling that
// blocks the hurdle ray, a hop at an open wall that falls back and turns,
// no movement without a facing), the cliff edge with and without jumping
// and turning, the turn lock-out, the fuse (0 blows it up at once, the
// warning from 5 seconds, none never counts down), the water, the yak's
// "Fire" on its input link and its second jump, and the 209-byte snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "PayloadTestSupport.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Hud/HudComponent.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Gadgets/StrikeWorld.h"
#include "grubs/Payloads/BisonPayload.h"
#include "grubs/Payloads/MolePayload.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Payloads/PayloadMan.h"
#include "grubs/Payloads/RocketYakPayload.h"
#include "grubs/Payloads/SkunkPayload.h"
#include "grubs/Payloads/TortoisePayload.h"
#include "grubs/Payloads/YakPayload.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/PropertyInput.h"
#include "support/AssertCatcher.h"
#include "landscape/BaseLandscape.h"
#include "landscape/SpanArray.h"

namespace
{
// Steps of 0.99 a step (30 a second), up to 4 up and down, the hurdle ray
// 3 steps ahead and 42 up, a half-second lock-out on turns.
std::string YakFile(bool bJumpAndTurn)
{
    const std::string flag = bJumpAndTurn ? "true" : "false";
    return "Yak =\n{\n    Payload =\n    {\n        PayloadID = \"kPayload_Yak\";\n        StoryName = \"Yak\";\n"
           "        CollisionShape = \"Box\";\n        CollisionWidth = 4.0;\n        CollisionHeight = 3.0;\n"
           "        Mass = 3.0;\n        GravityFactor = 1.0;\n        StaticAspects = \"<Animal>\";\n"
           "        ExplosionEffect = \"BazookaExplosionFX\";\n        WalkSpeed = 30.0;\n        StepUpHeight = 4.0;\n"
           "        StepDownHeight = -4.0;\n        HurdleHeight = 14.0;\n        JumpTurnRayScaleFactor = 3.0;\n"
           "        ScaleFactorOnX = 2.0;\n        CanJump = " +
           flag + ";\n        CanTurn = " + flag +
           ";\n        TurnLockOut = 500;\n"
           "        JumpImpulse = { x = 60.0; y = 150.0; z = 0.0; }\n    }\n}\n";
}

// The skunk: no gravity (it stays where it is put), a cloud every second,
// one cloud a time (the file's second entry, of the poison kind, which the
// tests' payload class serves).
const char kSkunkFile[] =
    "Skunk =\n{\n    Payload =\n    {\n        PayloadID = \"kPayload_Skunk\";\n        StoryName = \"Skunk\";\n"
    "        CollisionShape = \"Box\";\n        CollisionWidth = 4.0;\n        CollisionHeight = 3.0;\n"
    "        Mass = 3.0;\n        GravityFactor = 0.0;\n        ExplosionEffect = \"BazookaExplosionFX\";\n"
    "        WalkSpeed = 0.0;\n        StepUpHeight = 4.0;\n        StepDownHeight = -4.0;\n        HurdleHeight = 14.0;\n"
    "        CanJump = true;\n        CanTurn = true;\n        LaunchDelay = 1.0;\n        ChainedPayloads = 1;\n"
    "    }\n    Payload = { PayloadID = \"kPayload_Poison\"; StoryName = \"SkunkGas\"; CollisionShape = \"Circle\"; "
    "CollisionRadius = 2.0; Mass = 1.0; GravityFactor = 0.0; ExplosionEffect = \"BazookaExplosionFX\"; }\n}\n";

// The tortoise: its landing limit given, a hop that lets out one payload
// (the file's second entry, of the poison kind the tests' class serves).
std::string TortoiseFile(float fBounceAngle)
{
    return "Tortoise =\n{\n    Payload =\n    {\n        PayloadID = \"kPayload_Tortoise\";\n"
           "        StoryName = \"Tortoise\";\n        CollisionShape = \"Box\";\n        CollisionWidth = 4.0;\n"
           "        CollisionHeight = 3.0;\n        Mass = 3.0;\n        GravityFactor = 1.0;\n"
           "        ExplosionEffect = \"BazookaExplosionFX\";\n        WalkSpeed = 30.0;\n        StepUpHeight = 4.0;\n"
           "        StepDownHeight = -4.0;\n        ScaleFactorOnX = 2.0;\n        CanJump = false;\n"
           "        CanTurn = true;\n        TurnLockOut = 500;\n        HopImpulse = { x = 0.0; y = 150.0; z = 0.0; }\n"
           "        BounceAngle = " +
           std::to_string(fBounceAngle) +
           ";\n        ChainedPayloads = 1;\n    }\n    Payload = { PayloadID = \"kPayload_Poison\"; StoryName = "
           "\"Hop\"; CollisionShape = \"Circle\"; CollisionRadius = 1.0; Mass = 1.0; GravityFactor = 0.0; "
           "ExplosionEffect = \"BazookaExplosionFX\"; }\n}\n";
}

// The HUD rows the fuse uses: the warning's shown bit and the number.
class FuseHooks : public GadgetHooks
{
public:
    void SetHudComponent(int32_t Component, bool bShow) override
    {
        if (Component == kHudComponent_EquipNumbers)
            m_Bits.push_back(bShow);
    }
    void ShowEquipNumbers(float x, float y, float fOffsetX, float fOffsetY, uint32_t uNumber) override
    {
        m_Numbers.push_back(uNumber);
    }
    bool GetTargetPosition(float* pX, float* pY) override
    {
        *pX = m_afTarget[0];
        *pY = m_afTarget[1];
        return m_bTarget;
    }
    bool m_bTarget = false;
    float m_afTarget[2] = {0.0f, 0.0f};
    std::vector<bool> m_Bits;
    std::vector<uint32_t> m_Numbers;
};

// The camera requests a flight takes and gives back.
class CameraRecorder : public StrikeHooks
{
public:
    int32_t RequestCameraLock(uint32_t OwnerHandle) override
    {
        m_Requests.push_back(++m_nNext);
        return m_nNext;
    }
    void WithdrawCameraRequest(int32_t RequestId) override { m_Withdrawn.push_back(RequestId); }
    void SetCameraTargetPosition(int32_t RequestId, float x, float y, float z) override {}
    bool IsTerrainIndestructible() override { return m_bIndestructible; }
    std::vector<int32_t> m_Requests, m_Withdrawn;
    int32_t m_nNext = 0;
    bool m_bIndestructible = false;
};

// A flight of 120 a second (3.96 a step), turning at pi a second.
const char kRocketYakFile[] =
    "RocketYak =\n{\n    Payload =\n    {\n        PayloadID = \"kPayload_RocketYak\";\n"
    "        StoryName = \"RocketYak\";\n        CollisionShape = \"Box\";\n        CollisionWidth = 4.0;\n"
    "        CollisionHeight = 3.0;\n        Mass = 3.0;\n        GravityFactor = 1.0;\n"
    "        ExplosionEffect = \"BazookaExplosionFX\";\n        WalkSpeed = 0.0;\n        StepUpHeight = 4.0;\n"
    "        StepDownHeight = -4.0;\n        HurdleHeight = 14.0;\n        CanJump = true;\n        CanTurn = true;\n"
    "        FlySpeed = 120.0;\n        TurnRate = 1.0;\n        AITurnSpeedUp = 20.0;\n    }\n}\n";

// The bison: "NumExplosions" rams before the last, its horn straight above
// it when asked (so it misses a wall ahead).
std::string BisonFile(uint32_t uRams, float fHornX = 7.0f, float fHornY = 0.0f)
{
    return "RagingBison =\n{\n    Payload =\n    {\n        PayloadID = \"kPayload_RagingBison\";\n"
           "        StoryName = \"RagingBison\";\n        CollisionShape = \"Box\";\n        CollisionWidth = 4.0;\n"
           "        CollisionHeight = 3.0;\n        CollisionRadius = 2.0;\n        HornRadius = 1.0;\n"
           "        GroundCheckXOffset = 6.0;\n        HornXOffset = " +
           std::to_string(fHornX) + ";\n        HornYOffset = " + std::to_string(fHornY) +
           ";\n        RecoilNudge = 2.0;\n        Mass = 3.0;\n        GravityFactor = 1.0;\n"
           "        ExplosionEffect = \"BazookaExplosionFX\";\n        WalkSpeed = 30.0;\n        StepUpHeight = 4.0;\n"
           "        StepDownHeight = -4.0;\n        CanJump = false;\n        CanTurn = false;\n"
           "        JumpImpulse = { x = 30.0; y = 60.0; z = 0.0; }\n        NumExplosions = " +
           std::to_string(uRams) + ";\n        SnortTimer = 2000;\n        RecoilDelay = 500;\n    }\n}\n";
}

// The mole: a burrow of 40 a second (1.32 a step), turning at half pi a
// second, the open-space look 12 ahead.
const char kMoleFile[] =
    "Mole =\n{\n    Payload =\n    {\n        PayloadID = \"kPayload_Mole\";\n        StoryName = \"Mole\";\n"
    "        CollisionShape = \"Box\";\n        CollisionWidth = 3.0;\n        CollisionHeight = 2.5;\n"
    "        Mass = 2.0;\n        GravityFactor = 1.0;\n        ExplosionEffect = \"BazookaExplosionFX\";\n"
    "        WalkSpeed = 20.0;\n        StepUpHeight = 4.0;\n        StepDownHeight = -4.0;\n        HurdleHeight = 10.0;\n"
    "        JumpTurnRayScaleFactor = 3.0;\n        ScaleFactorOnX = 2.0;\n        CanJump = true;\n        CanTurn = true;\n"
    "        JumpImpulse = { x = 50.0; y = 120.0; z = 0.0; }\n        LeapImpulse = { x = 60.0; y = 200.0; z = 0.0; }\n"
    "        BurrowSpeed = 40.0;\n        BurrowGougeRadius = 5.0;\n        DistanceAheadMultiplier = 2.0;\n"
    "        BurrowFallingCheckDist = 12.0;\n        BurrowTurnRate = 0.5;\n    }\n}\n";

int32_t FindAnimalChannel(const char* pszName)
{
    const std::string name = pszName ? pszName : "";
    return name == "Fire" ? 0 : (name == "WalkLeftRight" ? 1 : -1);
}

struct Box
{
    float cx, cy, hw, hh;
    const char* pszTags;
};
// The ground: its top at 100 from x 100 to 500.
constexpr Box kGround{300.0f, 90.0f, 200.0f, 10.0f, "<Object>"};
// The same as land (the tortoise lands on nothing else; the bison's circle
// rams obstacles, not land).
constexpr Box kLandGround{300.0f, 90.0f, 200.0f, 10.0f, "<Landscape>"};
// The yak stands half a unit above the ground's top.
constexpr float kStartX = 200.0f, kStartY = 103.5f, kStep = 0.99f;
} // namespace

class AnimalTest : public PayloadFixture
{
protected:
    void SetUp() override
    {
        PayloadFixture::SetUp();
        m_pPreviousFinder = SetInputChannelFinder(&FindAnimalChannel);
        m_pPreviousHooks = SetGadgetHooks(&m_Hud);
    }
    // The animals' channel maps are built on the first event a class gets,
    // the detach of a link going with the pools among them: the finder goes
    // last.
    void TearDown() override
    {
        ClearBoxes();
        PayloadFixture::TearDown();
        SetGadgetHooks(m_pPreviousHooks);
        SetInputChannelFinder(m_pPreviousFinder);
    }
    void ClearBoxes()
    {
        for (AvatarHandle& h : m_aBoxes)
            if (h.IsValid())
                h.Destroy();
        m_nBoxes = 0;
    }
    // A fresh world for a table's case: the yak's file, gravity, the boxes.
    void StartWorld(const std::vector<Box>& boxes, bool bJumpAndTurn = true)
    {
        ClearBoxes();
        WriteEquipFile("Yak.txt", YakFile(bJumpAndTurn));
        if (m_pMan)
            Restart();
        else
        {
            Start();
            MatchSpec::SetRoundGravityFactor(0, -300.0f);
            MatchSpec::LockMatch();
            MatchSpec::OpenRound();
        }
        for (const Box& b : boxes)
        {
            AvatarHandle& h = m_aBoxes[m_nBoxes++];
            h.Create(kAS_Box, -1);
            h.SetExtents(b.hw, b.hh);
            Postmaster::ClassifyAvatar(b.pszTags, h);
            h.SetPosition({b.cx, b.cy});
            h.GetAvatar().MakeImmovable();
            h.Enable();
        }
    }
    YakPayload* DropYak(float x, float y, int32_t nFacing, int32_t nFuse = -1)
    {
        PayloadDrop drop = ItemDrop(kEquip_Yak, x, y);
        drop.m_Facing = nFacing;
        drop.m_FuseTime = nFuse;
        return static_cast<YakPayload*>(DropAndFind(drop));
    }

    FuseHooks m_Hud;
    GadgetHooks* m_pPreviousHooks = nullptr;
    InputChannelFinder m_pPreviousFinder = nullptr;
    AvatarHandle m_aBoxes[6];
    int m_nBoxes = 0;
};

// Forty steps from (200, 103.5) facing right over different ground.
TEST_F(AnimalTest, WalkingOverTheGround)
{
    PAYLOAD_NEEDS_DATA();
    const float fFlatX = kStartX + 40.0f * kStep;
    const struct
    {
        const char* pszCase;
        std::vector<Box> boxes;
        int32_t nFacing;
        float fMinX, fMaxX, fY;
        int32_t nFacingAfter;
    } kCases[] = {
        {"flat", {kGround}, 1, fFlatX - 0.1f, fFlatX + 0.1f, kStartY, 1},
        {"a step up of 3 is climbed", {kGround, {300.0f, 101.5f, 80.0f, 1.5f, "<Object>"}}, 1, fFlatX - 1.1f,
         fFlatX + 0.1f, kStartY + 3.0f, 1},
        {"a step down of 3 is followed",
         {{160.0f, 90.0f, 60.0f, 10.0f, "<Object>"}, {360.0f, 87.0f, 140.0f, 10.0f, "<Object>"}}, 1,
         fFlatX - 0.1f, fFlatX + 0.1f, kStartY - 3.0f, 1},
        {"a crate is walked through", {kGround, {225.0f, 110.0f, 3.0f, 10.0f, "<Crate>"}}, 1, fFlatX - 0.1f,
         fFlatX + 0.1f, kStartY, 1},
        {"a trigger zone is walked through", {kGround, {225.0f, 110.0f, 3.0f, 10.0f, "<Trigger>"}}, 1,
         fFlatX - 0.1f, fFlatX + 0.1f, kStartY, 1},
        {"a crate's trigger zone is walked through", {kGround, {225.0f, 110.0f, 3.0f, 10.0f, "<NoCrateTrigger>"}}, 1,
         fFlatX - 0.1f, fFlatX + 0.1f, kStartY, 1},
        {"a gravestone stops it as a wall does",
         {kGround, {230.0f, 130.0f, 3.0f, 30.0f, "<Gravestone>"}, {224.0f, 115.0f, 2.0f, 3.0f, "<Object>"}}, 1,
         150.0f, 222.0f, kStartY, 0},
        {"no facing: it stays", {kGround}, 2, kStartX - 0.01f, kStartX + 0.01f, kStartY, 2},
        {"a wall under a low ceiling: the hurdle ray is blocked, it turns",
         {kGround, {230.0f, 130.0f, 3.0f, 30.0f, "<Object>"}, {224.0f, 115.0f, 2.0f, 3.0f, "<Object>"}}, 1, 150.0f,
         222.0f, kStartY, 0},
        {"an open wall: it hops, falls back by the place it jumped from and turns",
         {kGround, {230.0f, 130.0f, 3.0f, 30.0f, "<Object>"}}, 1, 150.0f, 226.0f, kStartY, 0},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszCase);
        StartWorld(c.boxes);
        YakPayload* p = DropYak(kStartX, kStartY, c.nFacing);
        ASSERT_NE(p, nullptr);
        Step(40);
        const XVector2f v = p->GetAvatarPosition();
        EXPECT_GE(v.x, c.fMinX);
        EXPECT_LE(v.x, c.fMaxX);
        EXPECT_NEAR(v.y, c.fY, 0.6f);
        EXPECT_EQ(p->GetFacing(), c.nFacingAfter);
        EXPECT_TRUE(p->IsInPlay());
    }
}

// At an edge whose drop is deeper than a step: an animal that may jump or
// turn sees it ahead and does not move (it reports a wall); one that may do
// neither steps over and falls to the ground below.
TEST_F(AnimalTest, AtACliffEdge)
{
    PAYLOAD_NEEDS_DATA();
    const std::vector<Box> kCliff = {{160.0f, 90.0f, 42.0f, 10.0f, "<Object>"},
                                     {360.0f, 70.0f, 158.0f, 10.0f, "<Object>"}};
    for (bool bJumpAndTurn : {true, false})
    {
        SCOPED_TRACE(bJumpAndTurn ? "may jump and turn" : "may neither jump nor turn");
        StartWorld(kCliff, bJumpAndTurn);
        // Its box still half a unit over the upper ground's end (202).
        YakPayload* p = DropYak(205.5f, kStartY, 1);
        ASSERT_NE(p, nullptr);
        bool bFound = false, bMoved = true;
        p->StepAlongGround(kStep, -4.0f, 4.0f, bFound, bMoved);
        EXPECT_TRUE(bFound);
        EXPECT_FALSE(bMoved);
        EXPECT_FLOAT_EQ(p->GetAvatarPosition().x, bJumpAndTurn ? 205.5f : 205.5f + kStep);
        if (bJumpAndTurn)
            continue;
        Step(60);
        EXPECT_NEAR(p->GetAvatarPosition().y, 83.5f, 1.0f) << "fell to the ground below and walks on";
        EXPECT_GT(p->GetAvatarPosition().x, 215.0f);
    }
}

// A turn locks out the next for "TurnLockOut" (500 ms: 16 steps).
TEST_F(AnimalTest, ATurnLocksOutTheNext)
{
    PAYLOAD_NEEDS_DATA();
    StartWorld({kGround});
    YakPayload* p = DropYak(kStartX, kStartY, 2);
    ASSERT_NE(p, nullptr);
    p->SetFacing(1);
    p->TurnAround();
    EXPECT_EQ(p->GetFacing(), 0);
    EXPECT_EQ(p->GetTurnLockOut(), 500u);
    p->TurnAround();
    EXPECT_EQ(p->GetFacing(), 0) << "locked out";
    p->SetFacing(2);
    Step(15);
    p->TurnAround();
    EXPECT_EQ(p->GetFacing(), 2) << "still locked out";
    Step();
    p->TurnAround();
    EXPECT_EQ(p->GetFacing(), 0) << "any facing but left turns to the left";
}

// The fuse: 0 blows the animal up on its first update; the warning shows
// from 5 seconds down, not at 6; none never counts down nor shows; the
// water takes an animal without a sink clip out at once, without a blast.
TEST_F(AnimalTest, TheFuseAndTheWater)
{
    PAYLOAD_NEEDS_DATA();
    StartWorld({kGround});
    s_Effects.clear();
    YakPayload* p = DropYak(kStartX, kStartY, 1, 0);
    ASSERT_NE(p, nullptr);
    Step();
    EXPECT_FALSE(p->IsInPlay());
    EXPECT_EQ(s_Effects.size(), 1u);

    StartWorld({kGround});
    p = DropYak(kStartX, kStartY, 1, 6000);
    ASSERT_NE(p, nullptr);
    m_Hud.m_Bits.clear();
    m_Hud.m_Numbers.clear();
    Step();
    ASSERT_FALSE(m_Hud.m_Numbers.empty());
    EXPECT_EQ(m_Hud.m_Numbers.back(), 6u);
    EXPECT_FALSE(m_Hud.m_Bits.back());
    while (p->GetFuse() > 5000)
        Step();
    Step();
    EXPECT_EQ(m_Hud.m_Numbers.back(), 5u);
    EXPECT_TRUE(m_Hud.m_Bits.back());

    StartWorld({kGround});
    p = DropYak(kStartX, kStartY, 1, -1);
    ASSERT_NE(p, nullptr);
    m_Hud.m_Bits.clear();
    m_Hud.m_Numbers.clear();
    Step(10);
    EXPECT_EQ(p->GetFuse(), AnimalPayload::kNoFuse);
    EXPECT_TRUE(m_Hud.m_Numbers.empty());
    for (bool b : m_Hud.m_Bits)
        EXPECT_FALSE(b);

    s_Effects.clear();
    SetWaterLevel(150.0f);
    Step();
    EXPECT_FALSE(p->IsInPlay()) << "no sink clip: out at the water";
    EXPECT_TRUE(s_Effects.empty());
}

// "Fire" on the animals' channel blows the yak up at the gadget's next
// look; a jump while airborne restarts the clip and gives no new impulse.
TEST_F(AnimalTest, TheYaksFireAndSecondJump)
{
    PAYLOAD_NEEDS_DATA();
    StartWorld({kGround});
    YakPayload* p = DropYak(kStartX, kStartY, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetDataSize(), 209u);
    EXPECT_TRUE(p->GetLink().IsAttached());
    p->Jump();
    EXPECT_EQ(p->GetState(), YakPayload::kYak_Jumping);
    const XVector2f vFirst = p->GetAvatar().GetAvatar().GetImpulse();
    EXPECT_GT(vFirst.y, 0.0f);
    p->Jump();
    EXPECT_EQ(p->GetAvatar().GetAvatar().GetImpulse().y, vFirst.y) << "no second impulse";
    EXPECT_EQ(p->GetMotionValue(), -1.0f);

    PayloadGadgetStatus status{Now(), {true, true, true, true}};
    p->GetGadgetStatus(status);
    EXPECT_TRUE(p->IsInPlay()) << "no Fire yet";
    s_Effects.clear();
    LogicalGuiInput::DispatchToChannel(AnimalInputLink::kChannel, {kInputEvent_LevelPositive, 0, 1.0f},
                                       LogicalGuiInput::kNoUser);
    p->GetGadgetStatus(status);
    EXPECT_FALSE(p->IsInPlay());
    EXPECT_EQ(s_Effects.size(), 1u);
    EXPECT_FALSE(p->GetLink().IsAttached());
}

// On sloping land the yak leans with the ground, but only its mesh does:
// its box stays upright, so walking up the slope into an obstacle box
// (tested box against box) makes no physics report.
TEST_F(AnimalTest, OnASlopeTheMeshLeansAndTheBoxStaysUpright)
{
    PAYLOAD_NEEDS_DATA();
    WriteEquipFile("Yak.txt", YakFile(true));
    Start(true);
    MatchSpec::SetRoundGravityFactor(0, -300.0f);
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    // The landscape's floor rises one pixel every four columns (a slope of
    // a quarter) from row 520 at the left; pixels are half a unit.
    SpanArray& spans = BaseLandscape::GetInstance()->GetCollisionMap();
    spans.BeginBuild(768);
    for (int32_t x = 0; x < 1536; ++x)
    {
        spans.NewLine(x);
        spans.OpenSpan(uint32_t(520 - x / 4));
        spans.CloseSpan(767);
    }
    Step(2);
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    const float x0 = 200.0f;
    const float fGround = pLand->FirstSolidBelow(x0, pLand->GetWorldHeight(), pLand->GetWorldHeight());
    // A wall standing on the slope ahead of the yak.
    AvatarHandle& wall = m_aBoxes[m_nBoxes++];
    wall.Create(kAS_Box, -1);
    wall.SetExtents(3.0f, 20.0f);
    Postmaster::ClassifyAvatar("<Object>", wall);
    wall.SetPosition({x0 + 12.0f, fGround + 22.0f});
    wall.GetAvatar().MakeImmovable();
    wall.Enable();
    AssertCatcher reports;
    YakPayload* p = DropYak(x0, fGround + 2.0f, 1);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 60; ++i)
    {
        Step();
        p->UpdateOrientation();
        ASSERT_EQ(p->GetAvatar().GetAvatar().m_fAngle, 0.0f) << i;
    }
    EXPECT_TRUE(p->IsInPlay());
    // (The test file's yak names no clips or sounds, which reports too.)
    for (const std::string& e : reports.Expressions())
    {
        EXPECT_EQ(e.find("rotate"), std::string::npos) << e;
        EXPECT_EQ(e.find("GetNewAngle"), std::string::npos) << e;
    }
    // The ground's lean: a rise of 1 in 4 is about 0.245 radians up to the
    // right, which the mesh turns by.
    EXPECT_NEAR(p->GetOrientation()[2], std::atan(0.25f), 0.05f);
}

// The snapshots as a table: the base's 149, the animal's 40 and each
// kind's own (yak 20, skunk 28, tortoise 24, rocket yak 44, bison 60,
// mole 44). Saved while the animal walks towards a step and a wall (the
// rocket yak while it flies), no padding byte of the image is left from the
// buffer and each repeats its next 100 steps.
TEST_F(AnimalTest, SnapshotsRepeatAfterALoad)
{
    PAYLOAD_NEEDS_DATA();
    PayloadMan::ServeKindWith(kPayload_Poison, &CLSID_TestPayload);
    WriteEquipFile("Skunk.txt", kSkunkFile);
    WriteEquipFile("Tortoise.txt", TortoiseFile(-0.7f));
    WriteEquipFile("RocketYak.txt", kRocketYakFile);
    WriteEquipFile("RagingBison.txt", BisonFile(2));
    WriteEquipFile("Mole.txt", kMoleFile);
    const struct
    {
        int32_t EquipID;
        uint32_t uSize;
        bool bFly;
        uint32_t uKindPad; // where the kind's own pad bytes lie in the image (0: none)
    } kCases[] = {{kEquip_Yak, 209u, false, 0u},
                  {kEquip_Skunk, 217u, false, 0u},
                  {kEquip_Tortoise, 213u, false, 0u},
                  {kEquip_RocketYak, 233u, true, 0u},
                  {kEquip_RagingBison, 249u, false, 0u},
                  {kEquip_Mole, 233u, false, 189u + 21u}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.uSize);
        StartWorld({kGround, {240.0f, 101.5f, 5.0f, 1.5f, "<Object>"}, {280.0f, 130.0f, 3.0f, 30.0f, "<Object>"}});
        PayloadDrop drop = ItemDrop(c.EquipID, kStartX, kStartY);
        drop.m_Facing = 1;
        drop.m_FuseTime = 9000;
        auto* p = static_cast<AnimalPayload*>(DropAndFind(drop));
        ASSERT_NE(p, nullptr);
        if (c.bFly)
            static_cast<RocketYakPayload*>(p)->TakeOff();
        Step(5);
        EXPECT_EQ(p->GetDataSize(), c.uSize);
        std::vector<uint8_t> image(c.uSize, 0xAB);
        EXPECT_EQ(p->SaveData(image.data()), c.uSize);
        // Padding is zero in every image, also after a load of an image
        // whose padding bytes carry something.
        std::vector<size_t> pads = {150, 151, 152, 191, 192};
        if (c.EquipID != kEquip_RagingBison)
            pads.push_back(190); // the input record's padding, else the bison's first handle's
        if (c.uKindPad != 0)
            pads.insert(pads.end(), {c.uKindPad, c.uKindPad + 1, c.uKindPad + 2});
        for (int nRound = 0; nRound < 2; ++nRound)
        {
            for (size_t i : pads)
                EXPECT_EQ(image[i], 0) << "byte " << i << ", round " << nRound;
            std::vector<uint8_t> dirty = image;
            for (size_t i : pads)
                dirty[i] = 0xAB;
            EXPECT_EQ(p->LoadData(dirty.data()), c.uSize);
            EXPECT_EQ(p->SaveData(image.data()), c.uSize);
        }
        // The bison rams the wall and goes before the hundredth step.
        EXPECT_GE(ExpectTheSameStepsAfterALoad(p, "animal", true), c.EquipID == kEquip_RagingBison ? 50u : 100u);
    }
    // Every payload of the pools is given a load at a snapshot load: an
    // animal out of play has no entry to read and reports nothing.
    AssertCatcher catcher;
    for (int32_t Kind : {kPayload_Yak, kPayload_Skunk, kPayload_Tortoise, kPayload_RocketYak, kPayload_RagingBison})
    {
        BasePayload* p = m_pMan->GetPoolPayload(Kind, 0);
        ASSERT_FALSE(p->IsInPlay());
        p->PostLoad();
    }
    EXPECT_EQ(catcher.Count(), 0u);
}

// The skunk with a 3000 ms fuse and no input gasses from its 91st update,
// lets out a cloud on the gas's first update and then on the first past
// each further second (three in all) and blows up on the 91st update of the
// gas, its blast letting out one more. A first "Fire" starts the gas at once with the whole fuse again; the
// water ends it.
TEST_F(AnimalTest, TheSkunksGasThenBlast)
{
    PAYLOAD_NEEDS_DATA();
    PayloadMan::ServeKindWith(kPayload_Poison, &CLSID_TestPayload);
    WriteEquipFile("Skunk.txt", kSkunkFile);
    StartWorld({kGround});
    auto* p = static_cast<SkunkPayload*>(DropAndFind([&] {
        PayloadDrop drop = ItemDrop(kEquip_Skunk, kStartX, kStartY + 10.0f);
        drop.m_Facing = 1;
        drop.m_FuseTime = 3000;
        return drop;
    }()));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetDataSize(), 217u);
    auto Clouds = [this] {
        uint32_t n = 0;
        for (uint32_t i = 0; i < m_pMan->GetPoolSize(kPayload_Poison); ++i)
            n += m_pMan->GetPoolPayload(kPayload_Poison, i)->IsInPlay() ? 1 : 0;
        return n;
    };
    Step(90);
    EXPECT_FALSE(p->IsGassing());
    Step();
    EXPECT_TRUE(p->IsGassing()) << "the 91st update";
    EXPECT_EQ(p->GetFuse(), 3000u);
    std::vector<int> drops;
    s_Effects.clear();
    for (int i = 1; i <= 91 && p->IsInPlay(); ++i)
    {
        const uint32_t uBefore = Clouds();
        Step();
        if (Clouds() > uBefore)
            drops.push_back(i);
        if (i < 91)
        {
            EXPECT_TRUE(p->IsInPlay()) << i;
        }
    }
    EXPECT_FALSE(p->IsInPlay()) << "the 91st update of the gas";
    EXPECT_EQ(s_Effects.size(), 1u);
    // Three while it gasses, and one more with its blast (an explosion lets
    // out the chained payloads).
    EXPECT_EQ(drops, (std::vector<int>{1, 32, 63, 91}));

    StartWorld({kGround});
    p = static_cast<SkunkPayload*>(DropAndFind([&] {
        PayloadDrop drop = ItemDrop(kEquip_Skunk, kStartX, kStartY + 10.0f);
        drop.m_FuseTime = 3000;
        return drop;
    }()));
    ASSERT_NE(p, nullptr);
    Step(80);
    LogicalGuiInput::DispatchToChannel(AnimalInputLink::kChannel, {kInputEvent_LevelPositive, 0, 1.0f},
                                       LogicalGuiInput::kNoUser);
    PayloadGadgetStatus status{Now(), {true, true, true, true}};
    p->GetGadgetStatus(status);
    EXPECT_TRUE(p->IsGassing());
    EXPECT_EQ(p->GetFuse(), 3000u) << "the whole fuse again";
    Step();
    const uint32_t uClouds = Clouds();
    EXPECT_EQ(uClouds, 1u);
    SetWaterLevel(200.0f);
    Step();
    EXPECT_FALSE(p->IsInPlay());
    EXPECT_EQ(p->GetTrailEffect(), -1);
    EXPECT_FALSE(p->GetLink().IsAttached());
    Step(40);
    EXPECT_LE(Clouds(), uClouds) << "no cloud after the water";
}

// The tortoise meets its ground as landscape (it lands on nothing else). At
// an edge it walks off when the way ahead is clear and turns when a crate
// lies there; "Fire" hops it only while it stands (letting out its
// payload), and it lands only where the contact normal's y lies below its
// "BounceAngle".
TEST_F(AnimalTest, TheTortoiseTurnsAtCratesAndHopsFromTheGround)
{
    PAYLOAD_NEEDS_DATA();
    PayloadMan::ServeKindWith(kPayload_Poison, &CLSID_TestPayload);
    auto Drop = [this](float x, float y) {
        PayloadDrop drop = ItemDrop(kEquip_Tortoise, x, y);
        drop.m_Facing = 1;
        return static_cast<TortoisePayload*>(DropAndFind(drop));
    };
    constexpr Box kUpper{160.0f, 90.0f, 42.0f, 10.0f, "<Landscape>"};
    constexpr Box kLower{360.0f, 70.0f, 158.0f, 10.0f, "<Landscape>"};
    for (bool bCrate : {false, true})
    {
        SCOPED_TRACE(bCrate ? "a crate beyond the edge" : "a clear way");
        WriteEquipFile("Tortoise.txt", TortoiseFile(-0.7f));
        std::vector<Box> boxes = {kUpper, kLower};
        if (bCrate)
            boxes.push_back({240.0f, 103.5f, 3.0f, 6.0f, "<Crate>"});
        StartWorld(boxes);
        TortoisePayload* p = Drop(205.5f, kStartY);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetDataSize(), 213u);
        Step();
        EXPECT_EQ(p->GetFacing(), bCrate ? 0 : 1);
        EXPECT_EQ(p->GetState(), bCrate ? TortoisePayload::kTortoise_Walking : TortoisePayload::kTortoise_Falling);
    }

    const struct
    {
        float fBounceAngle;
        bool bLands;
    } kCases[] = {{-0.7f, true}, {-1.5f, false}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.fBounceAngle);
        WriteEquipFile("Tortoise.txt", TortoiseFile(c.fBounceAngle));
        StartWorld({kLandGround});
        // Let go above the ground: it walks off into the air and falls.
        TortoisePayload* p = Drop(kStartX, kStartY + 15.0f);
        ASSERT_NE(p, nullptr);
        PayloadGadgetStatus status{Now(), {true, true, true, true}};
        auto Fire = [&] {
            LogicalGuiInput::DispatchToChannel(AnimalInputLink::kChannel, {kInputEvent_LevelPositive, 0, 1.0f},
                                               LogicalGuiInput::kNoUser);
            p->GetGadgetStatus(status);
            LogicalGuiInput::DispatchToChannel(AnimalInputLink::kChannel, {kInputEvent_StepBegun, 0, 0.0f},
                                               LogicalGuiInput::kNoUser);
        };
        Step();
        EXPECT_EQ(p->GetState(), TortoisePayload::kTortoise_Falling);
        Fire();
        EXPECT_EQ(p->GetState(), TortoisePayload::kTortoise_Falling) << "Fire in the air does nothing";
        Step(40);
        if (!c.bLands)
        {
            EXPECT_FALSE(p->IsLanded());
            EXPECT_EQ(p->GetState(), TortoisePayload::kTortoise_Falling);
            continue;
        }
        EXPECT_EQ(p->GetState(), TortoisePayload::kTortoise_Walking);
        ASSERT_TRUE(p->IsLanded());
        Fire();
        EXPECT_EQ(p->GetState(), TortoisePayload::kTortoise_Hopping);
        EXPECT_TRUE(m_pMan->GetPoolPayload(kPayload_Poison, 0)->IsInPlay()) << "its payload let out";
        Step(2);
        Fire();
        EXPECT_EQ(p->GetState(), TortoisePayload::kTortoise_Hopping) << "Fire in the air does nothing";
        for (int i = 0; i < 60 && p->GetState() != TortoisePayload::kTortoise_Walking; ++i)
            Step();
        EXPECT_EQ(p->GetState(), TortoisePayload::kTortoise_Walking) << "landed again";
    }
}

// The rocket yak: "Fire" sends it straight up whatever its facing, the
// heading wraps past pi, "WalkLeftRight" turns it, the next "Fire" drops it
// and the fall ends on the first contact; a second take-off gives back the
// camera request it held. A computer-played one ignores "Fire", takes off
// under open sky and turns towards the target.
TEST_F(AnimalTest, TheRocketYakFliesAndFalls)
{
    PAYLOAD_NEEDS_DATA();
    CameraRecorder camera;
    StrikeHooks* pPreviousStrike = SetStrikeHooks(&camera);
    WriteEquipFile("RocketYak.txt", kRocketYakFile);
    auto Drop = [this](int32_t nFacing, int32_t nTeam) {
        PayloadDrop drop = ItemDrop(kEquip_RocketYak, kStartX, kStartY);
        drop.m_Facing = nFacing;
        drop.m_Team = nTeam;
        return static_cast<RocketYakPayload*>(DropAndFind(drop));
    };
    auto Send = [](int32_t nType, int32_t nChannel) {
        LogicalGuiInput::DispatchToChannel(AnimalInputLink::kChannel, {nType, nChannel, 1.0f}, LogicalGuiInput::kNoUser);
    };
    for (int32_t nFacing : {0, 1})
    {
        SCOPED_TRACE(nFacing);
        StartWorld({kGround});
        RocketYakPayload* p = Drop(nFacing, -1);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetDataSize(), 233u);
        PayloadGadgetStatus status{Now(), {true, true, true, true}};
        Send(kInputEvent_LevelPositive, 0);
        p->GetGadgetStatus(status);
        Send(kInputEvent_StepBegun, 0);
        EXPECT_EQ(p->GetState(), RocketYakPayload::kRocketYak_Flying);
        EXPECT_FALSE(status.m_abFlags[0]) << "the gadget waits while it flies";
        EXPECT_EQ(p->GetHeading(), 0.0f);
        Step(5);
        EXPECT_NEAR(p->GetAvatarPosition().x, kStartX, 1e-3f) << "straight up";
        EXPECT_NEAR(p->GetAvatarPosition().y, kStartY + 5.0f * 3.96f, 1e-2f);

        // Held right: the heading turns by pi x 0.033 a step.
        Send(kInputEvent_LevelPositive, 1);
        p->GetGadgetStatus(status);
        p->GetGadgetStatus(status);
        EXPECT_NEAR(p->GetHeading(), 2.0f * 3.14159265f * 0.033f, 1e-5f);
        Send(kInputEvent_LevelReleased, 1);

        // The next Fire drops it; back on the ground it blows up.
        Send(kInputEvent_LevelPositive, 0);
        p->GetGadgetStatus(status);
        Send(kInputEvent_StepBegun, 0);
        EXPECT_EQ(p->GetState(), RocketYakPayload::kRocketYak_Falling);
        s_Effects.clear();
        for (int i = 0; i < 60 && p->IsInPlay(); ++i)
            Step();
        EXPECT_FALSE(p->IsInPlay()) << "its fall ends on the ground";
        EXPECT_EQ(s_Effects.size(), 1u);
    }

    const struct
    {
        float fStart, fDelta, fAfter;
    } kWraps[] = {{3.0f, 0.2f, 3.2f - 2.0f * 3.14159265f}, {-3.0f, -0.2f, 2.0f * 3.14159265f - 3.2f}, {1.0f, 0.5f, 1.5f}};
    StartWorld({kGround});
    RocketYakPayload* p = Drop(1, -1);
    ASSERT_NE(p, nullptr);
    for (const auto& w : kWraps)
    {
        p->AddHeading(w.fStart - p->GetHeading());
        p->AddHeading(w.fDelta);
        EXPECT_NEAR(p->GetHeading(), w.fAfter, 1e-5f) << w.fStart;
    }
    // A take-off with a request still held gives the old one back first.
    camera.m_Requests.clear();
    camera.m_Withdrawn.clear();
    p->TakeOff();
    p->EndFlight();
    p->TakeOff();
    EXPECT_EQ(camera.m_Requests, (std::vector<int32_t>{camera.m_nNext - 1, camera.m_nNext}));
    EXPECT_EQ(camera.m_Withdrawn, (std::vector<int32_t>{camera.m_nNext - 1}));
    p->RemoveFromPlay();
    EXPECT_EQ(camera.m_Withdrawn.back(), camera.m_nNext);
    EXPECT_EQ(p->GetCameraRequest(), -1);

    // Played by the computer: Fire does nothing; under open sky it takes
    // off and turns towards the target on its right.
    MatchSpec::SetNumTeams(1);
    MatchSpec::SetTeamCpuCharacter(0, "Tester");
    StartWorld({kGround});
    p = Drop(1, 0);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->IsComputerPlayed());
    PayloadGadgetStatus status{Now(), {true, true, true, true}};
    Send(kInputEvent_LevelPositive, 0);
    p->GetGadgetStatus(status);
    Send(kInputEvent_StepBegun, 0);
    m_Hud.m_bTarget = true;
    m_Hud.m_afTarget[0] = kStartX + 300.0f;
    m_Hud.m_afTarget[1] = kStartY + 100.0f;
    Step();
    EXPECT_EQ(p->GetState(), RocketYakPayload::kRocketYak_Flying) << "open sky above it";
    Step(10);
    EXPECT_GT(p->GetTurnRate(), 0.0f);
    EXPECT_GT(p->GetHeading(), 0.0f) << "turning right, towards the target";
    EXPECT_GT(p->GetAvatarPosition().x, kStartX);
    SetStrikeHooks(pPreviousStrike);
}

// The rocket yak's steering keys, one look of its gadget a case: a level
// held turns its flight by pi x 0.033 its way; a released key turns
// nothing, and a second level replaces the first rather than adding to it
// (a channel holds one level at a time: the two keys never add up); a yak still walking is not
// steered.
TEST_F(AnimalTest, TheRocketYaksSteeringKeys)
{
    PAYLOAD_NEEDS_DATA();
    CameraRecorder camera;
    StrikeHooks* pPreviousStrike = SetStrikeHooks(&camera);
    WriteEquipFile("RocketYak.txt", kRocketYakFile);
    auto Send = [](int32_t nType, int32_t nChannel) {
        LogicalGuiInput::DispatchToChannel(AnimalInputLink::kChannel, {nType, nChannel, 1.0f}, LogicalGuiInput::kNoUser);
    };
    const float fRate = 3.14159265f * 0.033f;
    const struct
    {
        const char* pszCase;
        bool bFlying;
        std::vector<int32_t> events; // on "WalkLeftRight", in order
        float fTurn;
    } kCases[] = {
        {"right held", true, {kInputEvent_LevelPositive}, fRate},
        {"left held", true, {kInputEvent_LevelNegative}, -fRate},
        {"right, then released", true, {kInputEvent_LevelPositive, kInputEvent_LevelReleased}, 0.0f},
        {"right, then left", true, {kInputEvent_LevelPositive, kInputEvent_LevelNegative}, -fRate},
        {"left, then right", true, {kInputEvent_LevelNegative, kInputEvent_LevelPositive}, fRate},
        {"right held while it walks", false, {kInputEvent_LevelPositive}, 0.0f},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszCase);
        StartWorld({kGround});
        PayloadDrop drop = ItemDrop(kEquip_RocketYak, kStartX, kStartY);
        drop.m_Facing = 1;
        auto* p = static_cast<RocketYakPayload*>(DropAndFind(drop));
        ASSERT_NE(p, nullptr);
        PayloadGadgetStatus status{Now(), {true, true, true, true}};
        if (c.bFlying)
        {
            Send(kInputEvent_LevelPositive, 0);
            p->GetGadgetStatus(status);
            Send(kInputEvent_StepBegun, 0);
            Send(kInputEvent_LevelReleased, 0);
            ASSERT_EQ(p->GetState(), RocketYakPayload::kRocketYak_Flying);
        }
        const float fBefore = p->GetHeading();
        for (int32_t nEvent : c.events)
            Send(nEvent, 1);
        p->GetGadgetStatus(status);
        EXPECT_NEAR(p->GetHeading() - fBefore, c.fTurn, 1e-5f);
        Send(kInputEvent_LevelReleased, 1);
    }
    SetStrikeHooks(pPreviousStrike);
}

// The bison charges at a wall: "NumExplosions" 0 ends it at the first ram
// (its own blast only), 2 gives two ram blasts 15 above the contact, each
// with a recoil, and the third ram ends it. Land its horn meets within
// "RecoilDelay" of a ram is let be, a thing its collision circle meets is
// not. A wall its horn and circle both miss stops its progress: ten stuck
// steps end it. Snorts come "SnortTimer" plus up to 999 ms apart.
TEST_F(AnimalTest, TheBisonRamsRecoilsAndGoes)
{
    PAYLOAD_NEEDS_DATA();
    const std::vector<Box> kWallAhead = {kLandGround, {240.0f, 130.0f, 3.0f, 30.0f, "<Object>"}};
    auto Drop = [this] {
        PayloadDrop drop = ItemDrop(kEquip_RagingBison, kStartX, kStartY);
        drop.m_Facing = 1;
        return static_cast<BisonPayload*>(DropAndFind(drop));
    };
    // The gadget following it places its attached avatars each step.
    auto Run = [this](BisonPayload* p, int nSteps) {
        for (int i = 0; i < nSteps && p->IsInPlay(); ++i)
        {
            PayloadGadgetStatus status{Now(), {true, true, true, true}};
            p->GetGadgetStatus(status);
            Step();
        }
    };
    for (uint32_t uRams : {0u, 2u})
    {
        SCOPED_TRACE(uRams);
        WriteEquipFile("RagingBison.txt", BisonFile(uRams));
        StartWorld(kWallAhead);
        BisonPayload* p = Drop();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetState(), BisonPayload::kBison_Jumping) << "it leaps out";
        EXPECT_EQ(p->GetExplosionsLeft(), uRams);
        s_Effects.clear();
        Run(p, 300);
        EXPECT_FALSE(p->IsInPlay());
        ASSERT_EQ(s_Effects.size(), uRams + 1) << "the ram blasts and its own";
        for (uint32_t i = 0; i < uRams; ++i)
        {
            float x = 0.0f, y = 0.0f;
            ASSERT_EQ(std::sscanf(s_Effects[i].c_str(), "%*[^@]@%f,%f", &x, &y), 2) << s_Effects[i];
            EXPECT_NEAR(x, 237.0f, 3.0f) << "at the wall";
            EXPECT_NEAR(y, kStartY + 15.0f, 2.0f) << "15 above the contact";
        }
    }

    WriteEquipFile("RagingBison.txt", BisonFile(2));
    StartWorld({kLandGround});
    BisonPayload* p = Drop();
    ASSERT_NE(p, nullptr);
    Run(p, 30);
    ASSERT_EQ(p->GetState(), BisonPayload::kBison_Charging);
    const uint32_t uNow = Now();
    EXPECT_GE(p->GetNextSnort(), uNow - 33u);
    EXPECT_LE(p->GetNextSnort(), uNow + 2000u + 999u);
    EXPECT_TRUE(p->Ram(230.0f, 100.0f, true));
    EXPECT_EQ(p->GetRecoilTimer(), 500u);
    EXPECT_FALSE(p->Ram(230.0f, 100.0f, false)) << "the horn's land within the recoil delay";
    EXPECT_TRUE(p->Ram(230.0f, 100.0f, true)) << "a thing still rams";
    EXPECT_EQ(p->GetExplosionsLeft(), 0u);

    // The horn straight above it: neither horn nor circle sees the wall.
    WriteEquipFile("RagingBison.txt", BisonFile(2, 0.0f, 30.0f));
    StartWorld({kLandGround, {240.0f, 115.0f, 3.0f, 15.0f, "<Landscape>"}});
    p = Drop();
    ASSERT_NE(p, nullptr);
    s_Effects.clear();
    int nSteps = 0;
    while (p->IsInPlay() && nSteps < 200)
    {
        Run(p, 1);
        ++nSteps;
    }
    EXPECT_FALSE(p->IsInPlay()) << "stuck at the wall";
    EXPECT_EQ(s_Effects.size(), 1u) << "no ram: its own blast only";
    EXPECT_LT(p->GetAvatarPosition().x, 240.0f);
}

inline constexpr GUID CLSID_SinkingBisonForTests = {
    0x5E2A9E01, 0x1B7D, 0x4C83, {0x9F, 0x26, 0x3D, 0x81, 0xE4, 0x57, 0x0A, 0xCA}};

// A bison whose sink clip plays for as long as the test holds it: the test
// bed has no meshes, so a sinking animal would leave play at once.
class SinkingBisonForTests : public BisonPayload
{
    QOR_DECLARE_TASK_CLASS(SinkingBisonForTests, XEntityClass)

public:
    void RemoveFromPlay() override
    {
        if (!(IsSinking() && m_bHold))
            BisonPayload::RemoveFromPlay();
    }
    bool m_bHold = true;
};
QOR_IMPLEMENT_TASK_CLASS(SinkingBisonForTests, BisonPayload, XEntityClass, &CLSID_SinkingBisonForTests, &g_GameUnit)

// Only a charge rams, as a table of the bison's states: charging, the wall
// its circle meets rams; recoiling from that ram, land its horn's ray meets
// does not, even with no "RecoilDelay" to guard the recoil; leaping out, an
// obstacle its circle touches does not.
TEST_F(AnimalTest, TheBisonRamsOnlyWhileItCharges)
{
    PAYLOAD_NEEDS_DATA();
    std::string file = BisonFile(2);
    const std::string delay = "RecoilDelay = 500;";
    file.replace(file.find(delay), delay.size(), "RecoilDelay = 0;");
    WriteEquipFile("RagingBison.txt", file);
    // An obstacle wall ahead.
    StartWorld({kLandGround, {240.0f, 130.0f, 3.0f, 30.0f, "<Object>"}});
    PayloadDrop drop = ItemDrop(kEquip_RagingBison, kStartX, kStartY);
    drop.m_Facing = 1;
    BisonPayload* p = static_cast<BisonPayload*>(DropAndFind(drop));
    ASSERT_NE(p, nullptr);
    // Charging into the wall: its circle rams once, in a charging step, and
    // leaves the bison recoiling.
    uint32_t uRams = 0;
    for (int i = 0; i < 300 && p->IsInPlay() && uRams == 0; ++i)
    {
        PayloadGadgetStatus status{Now(), {true, true, true, true}};
        p->GetGadgetStatus(status);
        const bool bCharging = p->GetState() == BisonPayload::kBison_Charging;
        s_Effects.clear();
        Step();
        uRams = static_cast<uint32_t>(s_Effects.size());
        if (uRams)
        {
            EXPECT_TRUE(bCharging) << "a ram in step " << i;
        }
    }
    ASSERT_EQ(uRams, 1u) << "one ram in the step it met the wall";
    EXPECT_EQ(p->GetExplosionsLeft(), 1u);
    ASSERT_EQ(p->GetState(), BisonPayload::kBison_Recoiling);
    // Recoiling, land between it and its horn: no ram.
    AvatarHandle& land = m_aBoxes[m_nBoxes++];
    land.Create(kAS_Box, -1);
    land.SetExtents(0.5f, 10.0f);
    Postmaster::ClassifyAvatar("<Landscape>", land);
    const XVector2f at = p->GetAvatarPosition();
    land.SetPosition({(at.x + p->GetHornAvatar().GetAvatar().m_vPos.x) * 0.5f, at.y});
    land.GetAvatar().MakeImmovable();
    land.Enable();
    m_pWorld->Man().UpdateBroadphase(land.GetIdent());
    s_Effects.clear();
    p->CheckHornAvatar();
    p->CheckCollisionAvatar();
    EXPECT_TRUE(s_Effects.empty());
    EXPECT_EQ(p->GetExplosionsLeft(), 1u);
    EXPECT_EQ(p->GetState(), BisonPayload::kBison_Recoiling);
    p->RemoveFromPlay();

    // Leaping out against the obstacle.
    StartWorld({kLandGround, {kStartX + 2.0f, kStartY, 1.0f, 10.0f, "<Object>"}});
    drop = ItemDrop(kEquip_RagingBison, kStartX, kStartY);
    drop.m_Facing = 1;
    p = static_cast<BisonPayload*>(DropAndFind(drop));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetState(), BisonPayload::kBison_Jumping);
    s_Effects.clear();
    p->CheckCollisionAvatar();
    EXPECT_TRUE(s_Effects.empty());
    EXPECT_EQ(p->GetExplosionsLeft(), 2u);
    EXPECT_EQ(p->GetState(), BisonPayload::kBison_Jumping);
}

// A charging bison snorts every "SnortTimer" plus up to 999 ms; sinking,
// held in play as its sink clip would hold it, it snorts no more.
TEST_F(AnimalTest, ASinkingBisonDoesNotSnort)
{
    PAYLOAD_NEEDS_DATA();
    PayloadMan::ServeKindWith(kPayload_RagingBison, &CLSID_SinkingBisonForTests);
    WriteEquipFile("RagingBison.txt", BisonFile(2));
    StartWorld({kLandGround});
    PayloadDrop drop = ItemDrop(kEquip_RagingBison, kStartX, kStartY);
    drop.m_Facing = 1;
    auto* p = static_cast<SinkingBisonForTests*>(DropAndFind(drop));
    ASSERT_NE(p, nullptr);
    // Charging, the snort's time moves on once it has come.
    Step(30);
    ASSERT_EQ(p->GetState(), BisonPayload::kBison_Charging);
    const uint32_t uFirst = p->GetNextSnort();
    while (Now() <= uFirst + 33u)
        Step();
    ASSERT_TRUE(p->IsInPlay());
    const uint32_t uSecond = p->GetNextSnort();
    EXPECT_GE(uSecond, uFirst + 2000u);
    EXPECT_LE(uSecond, uFirst + 33u + 2000u + 999u);

    SetWaterLevel(kStartY + 20.0f);
    Step();
    ASSERT_TRUE(p->IsInPlay());
    ASSERT_EQ(p->GetState(), BisonPayload::kBison_Sinking);
    const uint32_t uSinking = p->GetNextSnort();
    while (Now() <= uSinking + 2000u + 999u + 33u)
        Step();
    EXPECT_TRUE(p->IsInPlay());
    EXPECT_EQ(p->GetNextSnort(), uSinking) << "no snort while sinking";
    p->m_bHold = false;
    p->RemoveFromPlay();
}

// The mole in the cave's floor: digging down it heads pi along (0, -1) and
// a turn to the right wraps its heading to -pi + rate; without a fuse it
// burrows on, two craters a step (where it is and ahead of it); a grub in its way ends it (the firing one too), as do a
// gravestone and a barrel, while a crate, a trigger zone and land it can
// dig do not; indestructible terrain ends it at once and so does a second
// Fire. In the leap-up mode "Fire" while it prepares or leaps does nothing.
TEST_F(AnimalTest, TheMoleBurrows)
{
    PAYLOAD_NEEDS_DATA();
    CameraRecorder strike;
    StrikeHooks* pPreviousStrike = SetStrikeHooks(&strike);
    WriteEquipFile("Mole.txt", kMoleFile);
    auto Send = [](int32_t nType, int32_t nChannel) {
        LogicalGuiInput::DispatchToChannel(AnimalInputLink::kChannel, {nType, nChannel, 1.0f}, LogicalGuiInput::kNoUser);
    };
    // A mole that walked onto the cave's floor, then the press of Fire.
    auto Ready = [&](bool bLeapUp) {
        ClearBoxes();
        if (m_pMan)
            Restart(true);
        else
        {
            Start(true);
            MatchSpec::SetRoundGravityFactor(0, -300.0f);
            MatchSpec::LockMatch();
            MatchSpec::OpenRound();
        }
        PayloadDrop drop = ItemDrop(kEquip_Mole, 320.0f, 300.0f);
        drop.m_Facing = 1;
        drop.m_Mode[0] = bLeapUp ? 1 : 0;
        auto* p = static_cast<MolePayload*>(DropAndFind(drop));
        if (!p)
            return p;
        Step(80);
        return p;
    };
    auto Fire = [&](MolePayload* p) {
        PayloadGadgetStatus status{Now(), {true, true, true, true}};
        Send(kInputEvent_LevelPositive, 0);
        p->GetGadgetStatus(status);
        Send(kInputEvent_StepBegun, 0);
    };
    enum Trial
    {
        kNothing,
        kInItsWay, // a box of the tags below its nose
        kIndestructible,
        kSecondFire,
    };
    const struct
    {
        const char* pszCase;
        Trial eTrial;
        bool bInPlay;
        const char* pszTags = nullptr;
    } kCases[] = {
        {"no fuse: it burrows on", kNothing, true},
        {"a grub in its way", kInItsWay, false, "<Alliance1> <Grub>"},
        {"the firing grub in its way", kInItsWay, false, "<Alliance0> <ActiveGrub>"},
        {"a gravestone in its way", kInItsWay, false, "<Gravestone>"},
        {"a barrel in its way", kInItsWay, false, "<Barrel>"},
        {"a crate in its way", kInItsWay, true, "<Crate>"},
        {"a trigger zone in its way", kInItsWay, true, "<Trigger>"},
        {"indestructible terrain", kIndestructible, false},
        {"a second Fire", kSecondFire, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszCase);
        MolePayload* p = Ready(false);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->GetState(), MolePayload::kMole_Walking);
        strike.m_bIndestructible = c.eTrial == kIndestructible;
        const XVector2f v = p->GetAvatarPosition();
        Fire(p);
        ASSERT_EQ(p->GetState(), MolePayload::kMole_Burrowing);
        EXPECT_NEAR(p->GetHeading(), 3.14159265f, 1e-3f);
        EXPECT_NEAR(p->GetDirection().y, -1.0f, 1e-6f);
        if (c.eTrial == kInItsWay)
        {
            AvatarHandle& h = m_aBoxes[m_nBoxes++];
            h.Create(kAS_Box, -1);
            h.SetExtents(3.0f, 3.0f);
            Postmaster::ClassifyAvatar(c.pszTags, h);
            h.SetPosition({v.x, v.y - 15.0f});
            h.GetAvatar().MakeImmovable();
            h.Enable();
        }
        s_Effects.clear();
        Step();
        if (c.eTrial == kSecondFire && p->IsInPlay())
            Fire(p);
        for (int i = 0; i < 20 && p->IsInPlay(); ++i)
            Step();
        EXPECT_EQ(p->IsInPlay(), c.bInPlay);
        EXPECT_EQ(s_Effects.size(), c.bInPlay ? 0u : 1u);
        if (c.bInPlay)
        {
            EXPECT_NEAR(p->GetAvatarPosition().x, v.x, 1e-3f);
            EXPECT_NEAR(p->GetAvatarPosition().y, v.y - 21.0f * 1.32f, 0.01f) << "down through the land";
            // Two craters a step, of radius 5: one where it is and one twice
            // its stride ahead, which alone reaches 7.6 below it.
            if (c.eTrial == kNothing)
                if (const BaseLandscape* pLand = BaseLandscape::GetInstance())
                {
                    const XVector2f m = p->GetAvatarPosition();
                    EXPECT_FALSE(pLand->IsPointSolid(m.x, m.y - 4.5f));
                    EXPECT_FALSE(pLand->IsPointSolid(m.x, m.y - 7.0f)) << "the crater ahead";
                    EXPECT_TRUE(pLand->IsPointSolid(m.x, m.y - 9.0f)) << "beyond both";
                    EXPECT_TRUE(pLand->IsPointSolid(m.x + 8.0f, m.y)) << "beside its burrow";
                }
        }
        strike.m_bIndestructible = false;
    }

    // Turning right from straight down wraps to -pi + rate.
    MolePayload* p = Ready(false);
    ASSERT_NE(p, nullptr);
    Fire(p);
    PayloadGadgetStatus status{Now(), {true, true, true, true}};
    Send(kInputEvent_LevelPositive, 1);
    p->GetGadgetStatus(status);
    Send(kInputEvent_LevelReleased, 1);
    const float fRate = 0.5f * 3.14159265f * 0.033f;
    EXPECT_NEAR(p->GetHeading(), -3.14159265f + fRate, 1e-4f);

    p = Ready(true);
    ASSERT_NE(p, nullptr);
    Fire(p);
    EXPECT_EQ(p->GetState(), MolePayload::kMole_Preparing);
    EXPECT_EQ(p->GetDigState(), MolePayload::kDig_Begun);
    Fire(p);
    EXPECT_TRUE(p->IsInPlay()) << "Fire while it prepares does nothing";
    Step();
    EXPECT_EQ(p->GetState(), MolePayload::kMole_Leaping);
    Fire(p);
    EXPECT_TRUE(p->IsInPlay()) << "nor while it leaps";
    for (int i = 0; i < 60 && p->GetState() == MolePayload::kMole_Leaping; ++i)
        Step();
    EXPECT_EQ(p->GetState(), MolePayload::kMole_Burrowing) << "into the first land it meets";
    SetStrikeHooks(pPreviousStrike);
}
