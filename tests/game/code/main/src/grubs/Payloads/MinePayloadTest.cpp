// The land mine: its fuse and arming, the trigger circle that any grub
// sets off, the randomly placed mine's wait, duds and the forced fizzle
// before the first turn, EMP and lightning, its own damage and push, water,
// the computer player's quick path and its 185-byte snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PayloadTestSupport.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/MinePayload.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/TaskMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"

namespace
{
// The mine file with the keys given after the generated entry's own.
std::string MineFile(const std::string& keys)
{
    // The first of a repeated key is the one read.
    return "Mine =\n{\n    Payload =\n    {\n" + keys +
           "        PayloadID = \"kPayload_Mine\";\n        StoryName = \"Mine\";\n"
           "        CollisionRadius = 3.0;\n        GravityFactor = 0.0;\n        ExplosionEffect = \"MineFX\";\n"
           "        TriggerRadius = 30.0;\n        ArmingTime = 2.0;\n        FuseTime = 2.9;\n    }\n}\n";
}
} // namespace

class MinePayloadTest : public PayloadFixture
{
protected:
    void StartMines(const std::string& keys = "")
    {
        WriteEquipFile("Mine.txt", MineFile(keys));
        Start();
        // Past the round's first turn: a mine explodes rather than fizzles.
        m_pTurnStats->IncrementTurnNumber();
    }
    MinePayload* Mine(uint32_t i = 0) { return static_cast<MinePayload*>(m_pMan->GetPoolPayload(kPayload_Mine, i)); }
    PayloadDrop MineDrop(float x, float y, int32_t nFuse = -1)
    {
        PayloadDrop drop = ItemDrop(kEquip_Mine, x, y);
        drop.m_FuseTime = nFuse;
        drop.m_Team = 0;
        drop.m_GrubId = 0;
        return drop;
    }
    MinePayload* DropMine(float x, float y, int32_t nFuse = -1)
    {
        EXPECT_TRUE(XSUCCEEDED(m_pMan->Drop(MineDrop(x, y, nFuse))));
        return Mine();
    }
    // A grub's body of the alliance (1 to 4) at the point.
    AvatarHandle& AddGrub(int32_t nAlliance, float x, float y)
    {
        m_Grubs.emplace_back();
        AvatarHandle& h = m_Grubs.back();
        h.Create(kAS_Circle, -1);
        h.SetRadius(4.0f);
        h.SetMass(1.0f);
        char szTags[32];
        std::snprintf(szTags, sizeof(szTags), "<Alliance%d> <Grub>", nAlliance);
        Postmaster::ClassifyAvatar(szTags, h);
        h.Enable();
        h.SetPosition({x, y});
        return h;
    }
    StoryId WordStory(const char* pszWords)
    {
        m_pStories->Open(nullptr, ~0u);
        m_pStories->AppendWords(nullptr, pszWords);
        return m_pStories->Close(nullptr);
    }
    void TearDown() override
    {
        for (AvatarHandle& h : m_Grubs)
            if (h.IsValid())
                h.Destroy();
        m_Grubs.clear();
        PayloadFixture::TearDown();
    }
    std::vector<AvatarHandle> m_Grubs;
};

// The fuse: the drop's when it carries one, else the whole seconds of
// "FuseTime" (2.9 gives 2000); arming takes "ArmingTime", and the trigger
// senses nothing until then.
TEST_F(MinePayloadTest, TheFuseComesFromTheDropOrTheWholeSecondsAndArmingTakesItsTime)
{
    PAYLOAD_NEEDS_DATA();
    StartMines();
    const uint32_t uStart = Now();
    MinePayload* pMine = DropMine(200.0f, 300.0f);
    EXPECT_EQ(pMine->GetFuseTime(), 2000u);
    EXPECT_EQ(pMine->GetMineState(), MinePayload::kState_Arming);
    EXPECT_EQ(pMine->GetAlarmTime(), uStart + 2000u);
    ASSERT_TRUE(pMine->GetTrigger().IsValid());
    EXPECT_FALSE(pMine->GetTrigger().IsEnabled());
    EXPECT_FLOAT_EQ(pMine->GetTrigger().GetAvatar().m_fRadius, 30.0f);
    while (Now() < uStart + 2000u)
    {
        EXPECT_EQ(pMine->GetMineState(), MinePayload::kState_Arming) << Now() - uStart;
        Step();
    }
    Step();
    EXPECT_EQ(pMine->GetMineState(), MinePayload::kState_Armed);
    EXPECT_TRUE(pMine->GetTrigger().IsEnabled());
    pMine->RemoveFromPlay();
    EXPECT_FALSE(pMine->GetTrigger().IsValid()) << "the trigger leaves with the mine";

    pMine = DropMine(200.0f, 300.0f, 1234);
    EXPECT_EQ(pMine->GetFuseTime(), 1234u);
}

// A grub of the owner's own alliance sets the mine off: the countdown
// beeps every 400 ms from the trigger, and the mine explodes in the step
// that reaches the detonation time, leaving play. A dud instead goes inert
// and stays.
TEST_F(MinePayloadTest, AnyGrubTriggersTheCountdownWhichEndsInABlastOrADudsFizzle)
{
    PAYLOAD_NEEDS_DATA();
    StartMines("        ArmingTime = 0.0;\n");
    for (bool bDud : {false, true})
    {
        s_Effects.clear();
        PayloadDrop drop = MineDrop(200.0f, 300.0f, 1000);
        drop.m_Dud = bDud ? 1 : 0;
        ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
        MinePayload* pMine = Mine();
        Step(2);
        ASSERT_EQ(pMine->GetMineState(), MinePayload::kState_Armed);
        Step(3);
        EXPECT_EQ(pMine->GetMineState(), MinePayload::kState_Armed) << "nobody near";
        AvatarHandle& grub = AddGrub(1, 210.0f, 300.0f);
        uint32_t uTriggered = 0;
        for (int i = 0; i < 5 && pMine->GetMineState() == MinePayload::kState_Armed; ++i)
        {
            uTriggered = Now();
            Step();
        }
        ASSERT_EQ(pMine->GetMineState(), MinePayload::kState_Triggered);
        EXPECT_EQ(pMine->GetAlarmTime(), uTriggered + 1000u);
        grub.Destroy();
        uint32_t uLast = 0;
        while (pMine->IsInPlay() && pMine->GetMineState() == MinePayload::kState_Triggered &&
               Now() < uTriggered + 2000u)
        {
            uLast = Now();
            Step();
        }
        EXPECT_GE(uLast, uTriggered + 1000u);
        EXPECT_LT(uLast, uTriggered + 1000u + 33u) << "in the step that reaches the detonation time";
        if (!bDud)
        {
            EXPECT_FALSE(pMine->IsInPlay());
            EXPECT_EQ(s_Effects, (std::vector<std::string>{"MineFX@200,300"}));
        }
        else
        {
            EXPECT_TRUE(pMine->IsInPlay());
            EXPECT_EQ(pMine->GetMineState(), MinePayload::kState_Inert);
            EXPECT_TRUE(s_Effects.empty());
            Step(60);
            EXPECT_TRUE(pMine->IsInPlay()) << "a dud lies there, harmless";
            EXPECT_EQ(pMine->GetMineState(), MinePayload::kState_Inert);
            pMine->RemoveFromPlay();
        }
    }
}

// A randomly placed mine waits 4000 ms with its circle 1.4 times as wide,
// deaf to grubs, then arms at once; its random dud needs the round's dud
// setting.
TEST_F(MinePayloadTest, ARandomlyPlacedMineWaitsThenArmsAtOnce)
{
    PAYLOAD_NEEDS_DATA();
    StartMines();
    MatchSpec::SetRoundDudMines(0, false);
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    PayloadDrop drop = MineDrop(200.0f, 300.0f);
    drop.m_Dud = 1;
    MinePayload* pMine = Mine();
    ASSERT_TRUE(XSUCCEEDED(pMine->CompleteRandomDrop(drop)));
    EXPECT_EQ(drop.m_Dud, 0) << "dud mines are off this round";
    const uint32_t uStart = Now();
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
    EXPECT_EQ(pMine->GetMineState(), MinePayload::kState_Waiting);
    EXPECT_EQ(pMine->GetWaitEndTime(), uStart + 4000u);
    EXPECT_NEAR(pMine->GetTrigger().GetAvatar().m_fRadius, 42.0f, 1e-4f);
    AddGrub(2, 205.0f, 300.0f);
    while (Now() <= uStart + 4000u)
    {
        ASSERT_EQ(pMine->GetMineState(), MinePayload::kState_Waiting) << Now() - uStart;
        Step();
    }
    Step();
    EXPECT_NE(pMine->GetMineState(), MinePayload::kState_Waiting);
    EXPECT_FLOAT_EQ(pMine->GetTrigger().GetAvatar().m_fRadius, 30.0f);
    Step(3);
    EXPECT_EQ(pMine->GetMineState(), MinePayload::kState_Triggered) << "armed without the arming delay";
    pMine->RemoveFromPlay();
    EXPECT_EQ(pMine->GetMineFlags() & MinePayload::kMineFlag_RandomlyPlaced, 0);
}

// Whether a mine is a dud: its own byte of the drop, never the mode bytes
// (the toss gadget that throws mines writes its mode 1 into both); a mine
// placed at random is drawn a dud only with the round's dud setting on and
// a chance above 0.
TEST_F(MinePayloadTest, ADudComesFromItsOwnByteOrTheRoundsChanceNeverFromTheThrowsMode)
{
    PAYLOAD_NEEDS_DATA();
    StartMines("        ArmingTime = 0.0;\n");
    PayloadDrop thrown = MineDrop(200.0f, 300.0f, 100);
    thrown.m_Mode[0] = thrown.m_Mode[1] = 1;
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(thrown)));
    EXPECT_FALSE(Mine()->IsDud());
    AddGrub(1, 205.0f, 300.0f);
    for (int i = 0; i < 20 && Mine()->IsInPlay(); ++i)
        Step();
    EXPECT_FALSE(Mine()->IsInPlay()) << "thrown in mode 1, it explodes";
    EXPECT_EQ(s_Effects, (std::vector<std::string>{"MineFX@200,300"}));

    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    GameOptions::Init();
    ASSERT_NE(Script::AddNumber(GameOptions::GetRoot(), "DudMineChance", 0u), nullptr);
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    QorSeedLogicRand(99);
    const struct
    {
        bool bDudMines;
        uint32_t uChance;
        bool bDud;
    } kCases[] = {{true, 0, false}, {true, 100, true}, {false, 100, false}};
    for (const auto& c : kCases)
    {
        MatchSpec::SetRoundDudMines(0, c.bDudMines);
        ASSERT_TRUE(XSUCCEEDED(Script::SetNumber(GameOptions::GetRoot(), "DudMineChance", c.uChance)));
        // Ten draws: a chance of 0 never gives a dud, 100 always does.
        for (int i = 0; i < 10; ++i)
        {
            PayloadDrop drop = MineDrop(200.0f, 300.0f);
            ASSERT_TRUE(XSUCCEEDED(Mine()->CompleteRandomDrop(drop)));
            EXPECT_EQ(drop.m_Dud != 0, c.bDud) << c.bDudMines << " " << c.uChance << " draw " << i;
        }
    }
    TaskManager::SetUpdateType(kUpdateTypeNone);
    GameOptions::Term();
}

// Before the round's first turn a mine's countdown ends in a fizzle.
TEST_F(MinePayloadTest, BeforeTheFirstTurnATriggeredMineFizzles)
{
    PAYLOAD_NEEDS_DATA();
    WriteEquipFile("Mine.txt", MineFile("        ArmingTime = 0.0;\n"));
    Start();
    ASSERT_EQ(m_pTurnStats->GetTurnNumber(), 0u);
    MinePayload* pMine = DropMine(200.0f, 300.0f, 100);
    Step(2);
    AddGrub(3, 200.0f, 300.0f);
    AssertCatcher asserts; // no grub manager here: none teleports in
    Step(10);
    EXPECT_TRUE(pMine->IsInPlay());
    EXPECT_TRUE(pMine->IsDud());
    EXPECT_EQ(pMine->GetMineState(), MinePayload::kState_Inert);
    EXPECT_TRUE(asserts.Saw("pGrubMan != 0"));
}

// EMP by state, then lightning: only an arming, armed or triggered mine is
// knocked out, and lightning brings it back armed. One knocked out while
// arming keeps its trigger off and never goes off.
TEST_F(MinePayloadTest, EmpAndLightningByState)
{
    PAYLOAD_NEEDS_DATA();
    StartMines("        ArmingTime = 5.0;\n");
    const StoryId Emp = WordStory("Source Gadget EMP");
    const StoryId Lightning = WordStory("Source Lightning");
    const struct
    {
        uint32_t uState;
        uint32_t uAfterEmp;
    } kCases[] = {
        {MinePayload::kState_Inert, MinePayload::kState_Inert},
        {MinePayload::kState_Waiting, MinePayload::kState_Waiting},
        {MinePayload::kState_Arming, MinePayload::kState_Disabled},
        {MinePayload::kState_Armed, MinePayload::kState_Disabled},
        {MinePayload::kState_Triggered, MinePayload::kState_Disabled},
    };
    for (const auto& c : kCases)
    {
        // A pooled mine never dropped lies inert.
        MinePayload* pMine = c.uState == MinePayload::kState_Inert ? Mine(1) : DropMine(200.0f, 300.0f);
        if (c.uState == MinePayload::kState_Armed || c.uState == MinePayload::kState_Triggered)
            pMine->Arm();
        if (c.uState == MinePayload::kState_Triggered)
        {
            AddGrub(1, 200.0f, 300.0f);
            Step(2);
            m_Grubs.back().Destroy();
        }
        if (c.uState == MinePayload::kState_Waiting)
        {
            pMine->RemoveFromPlay();
            PayloadDrop drop = MineDrop(200.0f, 300.0f);
            pMine->CompleteRandomDrop(drop);
            ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
        }
        ASSERT_EQ(pMine->GetMineState(), c.uState);
        EXPECT_TRUE(pMine->ApplyStory(Emp));
        EXPECT_EQ(pMine->GetMineState(), c.uAfterEmp) << c.uState;
        pMine->ApplyStory(Lightning);
        const uint32_t uBack = c.uAfterEmp == MinePayload::kState_Disabled ? MinePayload::kState_Armed : c.uAfterEmp;
        EXPECT_EQ(pMine->GetMineState(), uBack) << c.uState;
        if (c.uState == MinePayload::kState_Arming)
        {
            EXPECT_FALSE(pMine->GetTrigger().IsEnabled());
            AddGrub(1, 200.0f, 300.0f);
            Step(5);
            EXPECT_EQ(pMine->GetMineState(), MinePayload::kState_Armed) << "never triggered";
            m_Grubs.back().Destroy();
        }
        if (pMine->IsInPlay())
            pMine->RemoveFromPlay();
    }
}

// The mine's own damage and push: a limited shock tops the limited pending
// damage up to the limit; an artificial lift bends the push upward, its
// strength kept, at the mine's scale of 0.165.
TEST_F(MinePayloadTest, ItsOwnDamageAndPush)
{
    PAYLOAD_NEEDS_DATA();
    StartMines();
    MinePayload* pMine = DropMine(200.0f, 300.0f);
    pMine->SetPendingDamage(20, true);
    EXPECT_TRUE(pMine->ApplyStory(m_pStories->Make({{"Shock-Damage", 30.0f}, {"Shock-Limit", 45.0f}})));
    EXPECT_EQ(pMine->GetPendingDamage(true), 45);
    pMine->ApplyStory(m_pStories->Make({{"Shock-Damage", 30.0f}}));
    EXPECT_EQ(pMine->GetPendingDamage(false), 30) << "without a limit, the unlimited pending damage";
    PhysicsAvatar& a = pMine->GetAvatar().GetAvatar();
    a.SetImpulse({0.0f, 0.0f});
    pMine->ApplyStory(m_pStories->Make({{"Push-Delta-x", 3.0f}, {"Push-Delta-y", 4.0f}, {"ArtificialExplosionPush", 1.0f}}));
    EXPECT_NEAR(a.GetImpulse().x, 0.261f, 1e-3f);
    EXPECT_NEAR(a.GetImpulse().y, 0.783f, 1e-3f);
    a.SetImpulse({0.0f, 0.0f});
    pMine->ApplyStory(m_pStories->Make({{"Push-Delta-x", 3.0f}}));
    EXPECT_EQ(a.GetImpulse().x, 0.0f) << "a push needs both deltas";
}

// Water takes a mine, triggered or not, out of play without a blast.
TEST_F(MinePayloadTest, WaterTakesItOutWithoutABlast)
{
    PAYLOAD_NEEDS_DATA();
    StartMines("        ArmingTime = 0.0;\n");
    MinePayload* pMine = DropMine(200.0f, 300.0f, 100);
    Step(2);
    AddGrub(1, 200.0f, 300.0f);
    Step();
    ASSERT_EQ(pMine->GetMineState(), MinePayload::kState_Triggered);
    SetWaterLevel(400.0f);
    Step();
    EXPECT_FALSE(pMine->IsInPlay());
    EXPECT_EQ(pMine->GetMineState(), MinePayload::kState_Inert);
    Step(10);
    EXPECT_TRUE(s_Effects.empty());
}

// While the computer player simulates, arming takes no time and an armed
// mine counts as triggered at once, with no grub near: armed in the first
// update, triggered in it too, detonated in the next.
TEST_F(MinePayloadTest, SimulatedAMineArmsAndTriggersAtOnce)
{
    PAYLOAD_NEEDS_DATA();
    StartMines();
    MinePayload* pMine = Mine();
    m_TaskHooks.m_bSimulating = true;
    m_TaskHooks.m_SimulationTime = 50000;
    m_pWorld->Man().BeginSimulation();
    PayloadDrop drop = MineDrop(200.0f, 300.0f);
    drop.m_Time = 50000;
    ASSERT_TRUE(XSUCCEEDED(pMine->Activate(drop)));
    EXPECT_EQ(pMine->GetMineState(), MinePayload::kState_Arming);
    EXPECT_EQ(pMine->GetAlarmTime(), 50000u);
    pMine->LogicalUpdate(50000);
    EXPECT_EQ(pMine->GetMineState(), MinePayload::kState_Armed);
    pMine->LogicalUpdate(50033);
    EXPECT_EQ(pMine->GetMineState(), MinePayload::kState_Triggered);
    EXPECT_EQ(pMine->GetAlarmTime(), 50000u) << "the arming time, never left undefined";
    pMine->LogicalUpdate(50066);
    EXPECT_FALSE(pMine->IsInPlay());
    m_pWorld->Man().EndSimulation();
    m_TaskHooks.m_bSimulating = false;
}

// 185 bytes: the mine's 36 (its padding zero) before the base's 149; a mine
// saved mid-countdown and loaded repeats its next 100 steps.
TEST_F(MinePayloadTest, SnapshotRepeatsAfterALoad)
{
    PAYLOAD_NEEDS_DATA();
    StartMines("        ArmingTime = 0.1;\n        GravityFactor = 1.0;\n");
    MinePayload* pMine = DropMine(200.0f, 3000.0f, 2500);
    EXPECT_EQ(pMine->GetDataSize(), 185u);
    std::vector<uint8_t> image(185, 0xAB);
    EXPECT_EQ(pMine->SaveData(image.data()), 185u);
    EXPECT_EQ(image[2] | image[3] | image[29] | image[30] | image[31], 0);
    EXPECT_EQ(image[8], MinePayload::kState_Arming);
    Step(5);
    AddGrub(4, 200.0f, pMine->GetAvatarPosition().y);
    Step(2);
    m_Grubs.back().Destroy();
    ASSERT_EQ(pMine->GetMineState(), MinePayload::kState_Triggered);
    ExpectTheSameStepsAfterALoad(pMine, "mine", false);
}
