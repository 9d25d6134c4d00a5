// The payload base: activation, motion, the update cycle, contacts, the
// explosion with its fire and chained payloads, snapshots; and the shell and
// bare explosion built on it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "PayloadTestSupport.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/ExplosionPayload.h"
#include "grubs/Payloads/ProjectilePayload.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/Flame.h"
#include "grubs/World/FlameMan.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/ReplayMan.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TweakCache.h"
#include "support/AssertCatcher.h"

namespace
{
// The shell file with the keys given, in place of the generated entry's.
std::string ShellFile(const std::string& keys)
{
    return "Bazooka =\n{\n    Payload =\n    {\n        PayloadID = \"kPayload_Bazooka\";\n        StoryName = "
           "\"Bazooka\";\n" +
           keys + "    }\n}\n";
}
} // namespace

class BasePayloadTest : public PayloadFixture
{
protected:
    BasePayload* Shell() { return m_pMan->GetPoolPayload(kPayload_Bazooka, 0); }
    PhysicsAvatar& ShellAvatar() { return Shell()->GetAvatar().GetAvatar(); }
    BasePayload* DropShell(float x, float y, float vx = 0.0f, float vy = 0.0f, int32_t nFacing = 2)
    {
        PayloadDrop drop = ItemDrop(kEquip_Bazooka, x, y, vx, vy);
        drop.m_Facing = nFacing;
        EXPECT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
        return Shell();
    }
    void StartRound(float fGravity)
    {
        MatchSpec::SetRoundGravityFactor(0, fGravity);
        MatchSpec::LockMatch();
        MatchSpec::OpenRound();
    }
};

TEST_F(BasePayloadTest, TheDropVelocityAndTheStepsWindAndGravity)
{
    PAYLOAD_NEEDS_DATA();
    WriteEquipFile("Bazooka.txt", ShellFile("        WindFactor = 1.0;\n"));
    Start();
    StartRound(-300.0f);
    BasePayload* pShell = DropShell(100.0f, 300.0f, 300.0f, 150.0f);
    EXPECT_NEAR(ShellAvatar().m_vVel.x, 9.9f, 1e-5f);
    EXPECT_NEAR(ShellAvatar().m_vVel.y, 4.95f, 1e-5f);
    SetWind(20.0f);
    // The built match sets every flag: the wind floor lifts the push.
    ASSERT_NE(MatchSpec::GetMatchFlag2(), 0);
    pShell->ApplyWindAndGravity();
    EXPECT_NEAR(ShellAvatar().GetImpulse().x, 150.0f, 1e-3f);
    MatchSpec::ClearMatchFlag(2);
    ShellAvatar().SetImpulse({0.0f, 0.0f});
    pShell->ApplyWindAndGravity();
    const XVector2f v = ShellAvatar().GetImpulse();
    EXPECT_NEAR(v.x, 3.267f, 1e-4f);
    EXPECT_NEAR(v.y, -0.3267f, 1e-5f);

    const struct
    {
        float fWind, fFactor, fExpected;
    } kFloor[] = {{0.0f, 1.0f, 150.0f},
                  {74.9f / 0.16335f, 1.0f, 150.0f},
                  {-74.9f / 0.16335f, 1.0f, -150.0f},
                  {75.0f / 0.16335f, 1.0f, 150.0f},
                  {-75.0f / 0.16335f, 1.0f, -150.0f},
                  {20.0f, 0.0f, 0.0f}};
    for (const auto& c : kFloor)
        EXPECT_NEAR(BasePayload::WindImpulse(c.fWind, c.fFactor, true), c.fExpected, 1e-3f) << c.fWind;
    EXPECT_NEAR(BasePayload::WindImpulse(20.0f, 1.0f, false), 3.267f, 1e-4f);
}

TEST_F(BasePayloadTest, TheSpinTurnsForARightFacingDrop)
{
    PAYLOAD_NEEDS_DATA();
    WriteEquipFile("Bazooka.txt", ShellFile("        Spin = 5.0;\n"));
    Start();
    for (int32_t nFacing : {0, 1, 2})
    {
        DropShell(100.0f, 300.0f, 0.0f, 0.0f, nFacing);
        EXPECT_FLOAT_EQ(ShellAvatar().m_fSpin, nFacing == 1 ? -5.0f : 5.0f) << nFacing;
    }
}

TEST_F(BasePayloadTest, TheHardTimeOutFiresOnceOnTheFirstStepPastIt)
{
    PAYLOAD_NEEDS_DATA();
    WriteEquipFile("Bazooka.txt", ShellFile("        HardTimeOut = 1000;\n        GravityFactor = 0.0;\n"));
    Start();
    m_pTaskMan->SetGameClock(10000);
    BasePayload* pShell = DropShell(100.0f, 300.0f);
    EXPECT_EQ(pShell->GetHardTimeOut(), 11000u);
    pShell->UpdateHardTimeOut(11000);
    EXPECT_TRUE(pShell->IsInPlay());
    pShell->UpdateHardTimeOut(11001);
    EXPECT_FALSE(pShell->IsInPlay());
    EXPECT_EQ(pShell->GetHardTimeOut(), ~0u);

    WriteEquipFile("Bazooka.txt", ShellFile("        HardTimeOut = 0;\n"));
    StopManager();
    EquipData::Release();
    TweakCache::Reset();
    EquipData::Load();
    m_pMan = QorNewTask<PayloadMan>();
    m_pMan->AddRef();
    m_pMan->Initialise();
    pShell = DropShell(100.0f, 300.0f);
    EXPECT_EQ(pShell->GetHardTimeOut(), ~0u);
    pShell->UpdateHardTimeOut(~0u - 1);
    EXPECT_TRUE(pShell->IsInPlay());
}

// Water: one entry, removal below the level and the offset in that step;
// skimming when the entry is flat enough, never at the edges or with angle
// 0; an explosion below the barrier does nothing.
TEST_F(BasePayloadTest, WaterEntrySkimsSinksAndSilencesTheExplosion)
{
    PAYLOAD_NEEDS_DATA();
    WriteEquipFile("Bazooka.txt", ShellFile("        WaterSkimAngle = 2.0;\n        BarrierDepthOffset = -10.0;\n"
                                            "        ExplosionEffect = \"BazookaExplosionFX\";\n"));
    Start(true);
    SetWaterLevel(100.0f);
    const struct
    {
        float x, y, vx, vy;
        bool bSkims;
    } kCases[] = {{200.0f, 99.0f, 300.0f, -100.0f, true},
                  {200.0f, 99.0f, 100.0f, -100.0f, false},
                  {0.0f, 99.0f, 300.0f, -100.0f, false},
                  {768.0f, 99.0f, 300.0f, -100.0f, false}};
    for (const auto& c : kCases)
    {
        BasePayload* pShell = DropShell(c.x, c.y, c.vx, c.vy);
        pShell->UpdateBarrier();
        EXPECT_TRUE(pShell->IsBelowWater());
        EXPECT_EQ(ShellAvatar().m_vVel.y > 0.0f, c.bSkims) << c.x << " " << c.vx;
        // Entering again is not a second entry.
        const XVector2f v = ShellAvatar().m_vVel;
        pShell->UpdateBarrier();
        EXPECT_EQ(ShellAvatar().m_vVel.y, v.y);
        s_Effects.clear();
        pShell->Explode();
        EXPECT_TRUE(s_Effects.empty());
        EXPECT_TRUE(pShell->IsInPlay());
    }
    BasePayload* pShell = DropShell(200.0f, 89.0f);
    pShell->UpdateBarrier();
    EXPECT_FALSE(pShell->IsInPlay()) << "below the level and the offset it leaves in the entering step";

    WriteEquipFile("Bazooka.txt", ShellFile("        WaterSkimAngle = 0.0;\n"));
}

// The launch grace: a passing grub's contact restarts the count and is
// ignored; ten clear steps end it; a simulated flight never counts.
TEST_F(BasePayloadTest, TheLaunchGraceEndsAfterTenClearSteps)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    BasePayload* pShell = DropShell(100.0f, 300.0f);
    EXPECT_TRUE(pShell->IsLaunchGrace());
    EXPECT_EQ(g_aPayloadContactRecords[pShell->GetAvatar().GetIdent()].uFlags & kPCF_ActiveGrubPasses,
              kPCF_ActiveGrubPasses);
    for (int i = 0; i < 9; ++i)
        pShell->UpdateLaunchGrace();
    EXPECT_TRUE(pShell->IsLaunchGrace());
    pShell->UpdateLaunchGrace();
    EXPECT_FALSE(pShell->IsLaunchGrace());

    pShell = DropShell(100.0f, 300.0f);
    m_TaskHooks.m_bSimulating = true;
    m_pWorld->Man().BeginSimulation();
    for (int i = 0; i < 40; ++i)
        pShell->LogicalUpdate(Now());
    m_pWorld->Man().EndSimulation();
    m_TaskHooks.m_bSimulating = false;
    EXPECT_TRUE(pShell->IsLaunchGrace());
}

// A sticky payload on a surface whose normal points down loses its gravity
// until an impulse gives it back, with its restitution and spin.
TEST_F(BasePayloadTest, AStickyPayloadStaysUntilAnImpulse)
{
    PAYLOAD_NEEDS_DATA();
    WriteEquipFile("Bazooka.txt", ShellFile("        BounceBehaviour = \"Sticky\";\n        Restitution = 0.5;\n"
                                            "        Spin = 2.0;\n"));
    Start();
    BasePayload* pShell = DropShell(100.0f, 300.0f, 30.0f, 0.0f);
    EXPECT_TRUE(pShell->IsSticky());
    PhysicsInteraction contact{};
    contact.m_vPoint = {100.0f, 300.0f};
    contact.m_vNormal = {0.0f, -1.0f};
    contact.m_A = pShell->GetAvatar();
    contact.m_B = AvatarHandle(m_pWorld->Man().GetLandscapeAvatar().GetIdent(),
                               m_pWorld->Man().GetKey(m_pWorld->Man().GetLandscapeAvatar().GetIdent()));
    pShell->OnContact(contact);
    EXPECT_EQ(pShell->GetGravityFactor(), 0.0f);
    EXPECT_EQ(ShellAvatar().m_fSpin, 0.0f);
    EXPECT_EQ(ShellAvatar().m_fElasticity, 0.0f);
    pShell->ApplyImpulse({1.0f, 1.0f}, 0.0f);
    EXPECT_EQ(pShell->GetGravityFactor(), 1.0f);
    EXPECT_EQ(ShellAvatar().m_fSpin, 2.0f);
    EXPECT_EQ(ShellAvatar().m_fElasticity, 0.5f);
}

// The shell bursts on the land: the explosion manager gets the drop's story
// followed by "Payload Bazooka" and the effect, and the shell leaves play
// with its blast left to play out.
TEST_F(BasePayloadTest, TheShellBurstsOnTheLandWithItsStoryAndEffect)
{
    PAYLOAD_NEEDS_DATA();
    Start(true);
    EffectsMan* pEffects = QorNewTask<EffectsMan>();
    pEffects->AddRef();
    pEffects->Initialise();
    PayloadDrop drop = ItemDrop(kEquip_Bazooka, 300.0f, 300.0f, 0.0f, -300.0f);
    drop.m_StoryID = m_pStories->Make({});
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
    ProjectilePayload* pShell = static_cast<ProjectilePayload*>(Shell());
    EXPECT_NE(pShell->GetTrailEffect(), -1);
    int n = 0;
    for (; n < 200 && pShell->IsInPlay(); ++n)
        Step();
    ASSERT_FALSE(pShell->IsInPlay()) << "the shell never reached the land";
    // The land's debris comes with it.
    size_t nBlasts = 0;
    for (const std::string& e : s_Effects)
        nBlasts += e.rfind("BazookaExplosionFX@", 0) == 0 ? 1 : 0;
    EXPECT_EQ(nBlasts, 1u);
    EXPECT_EQ(pShell->GetTrailEffect(), -1);
    EXPECT_EQ(pShell->GetBlastEffect(), -1);
    // The blast was handed to the effects manager to finish, not killed.
    EXPECT_EQ(pEffects->GetData().NumDiscarded, 1u);
    pEffects->Shutdown();
    pEffects->Release();
}

// The chained payloads come from the next entry, with the parent's own
// draws: angle 0 throws straight up, 90 degrees to the left.
TEST_F(BasePayloadTest, ChainedPayloadsComeFromTheNextEntryWithTheParentsDraws)
{
    PAYLOAD_NEEDS_DATA();
    WriteEquipFile("Bazooka.txt",
                   "Bazooka =\n{\n    Payload = { PayloadID = \"kPayload_Bazooka\"; StoryName = \"Bazooka\"; "
                   "ExplosionEffect = \"BazookaExplosionFX\"; ChainedPayloads = 3; ChainedMinSpeed = 100.0; "
                   "ChainedMaxSpeed = 100.0; ChainedMinAngle = 90.0; ChainedMaxAngle = 90.0; }\n"
                   "    Payload = { PayloadID = \"kPayload_Explosion\"; StoryName = \"Bit\"; "
                   "ExplosionEffect = \"BazookaExplosionFX\"; }\n}\n");
    Start();
    BasePayload* pShell = DropShell(100.0f, 300.0f);
    s_Effects.clear();
    pShell->Explode();
    // The shell's own blast, then three bare explosions of the second entry.
    EXPECT_EQ(s_Effects.size(), 4u);
    BasePayload* pBit = m_pMan->GetPoolPayload(kPayload_Explosion, 0);
    EXPECT_EQ(pBit->GetPayloadIndex(), 1u);
    EXPECT_EQ(pBit->GetPayloadHandle() >> 16, 6u) << "three times handed out and removed";
}

TEST_F(BasePayloadTest, TheChainedVelocityTurnsFromStraightUp)
{
    PAYLOAD_NEEDS_DATA();
    WriteEquipFile(
        "Bazooka.txt",
        "Bazooka =\n{\n    Payload = { PayloadID = \"kPayload_Bazooka\"; StoryName = \"Bazooka\"; "
        "ExplosionEffect = \"BazookaExplosionFX\"; ChainedPayloads = 1; ChainedMinSpeed = 100.0; "
        "ChainedMaxSpeed = 100.0; ChainedMinAngle = 0.0; ChainedMaxAngle = 0.0; GravityFactor = 0.0; }\n"
        "    Payload = { PayloadID = \"kPayload_Bazooka\"; StoryName = \"Bit\"; GravityFactor = 0.0; }\n}\n");
    Start();
    BasePayload* pShell = DropShell(100.0f, 300.0f);
    pShell->DropChainedPayloads();
    // The one shell was recycled for its own chained payload: angle 0 up.
    EXPECT_EQ(Shell()->GetPayloadIndex(), 1u);
    EXPECT_NEAR(ShellAvatar().m_vVel.x, 0.0f, 1e-4f);
    EXPECT_NEAR(ShellAvatar().m_vVel.y, 3.3f, 1e-4f);
    // With no further entry nothing is dropped.
    const uint32_t uHandle = Shell()->GetPayloadHandle();
    Shell()->DropChainedPayloads();
    EXPECT_EQ(Shell()->GetPayloadHandle(), uHandle);
}

// The blast sets fire at a fifth of the shell's velocity and, while a turn
// is recorded, marks where and how long after its drop the shell burst; a
// shell sunk below the barrier does neither.
TEST_F(BasePayloadTest, TheBlastSetsFireAtAFifthOfTheVelocityAndMarksTheTravelTime)
{
    PAYLOAD_NEEDS_DATA();
    WriteEquipFile("Bazooka.txt", ShellFile("        ExplosionEffect = \"BazookaExplosionFX\";\n"
                                            "        FireCount = 1;\n        FireSpread = 0.0;\n"
                                            "        FireLifeSpan = 3;\n        TravelTimeReplay = true;\n"
                                            "        BarrierDepthOffset = -500.0;\n"));
    Start();
    QorPtr<FlameMan> pFlames(static_cast<FlameMan*>(FlameMan::c_class.GetCreateFunction()()));
    pFlames->Initialise();
    QorPtr<ReplayMan> pReplay(QorNewTask<ReplayMan>());
    ASSERT_EQ(pReplay->Start(ReplayMan::kMode_Record), S_OK);

    m_pTaskMan->SetGameClock(10000);
    BasePayload* pShell = DropShell(100.0f, 300.0f, 300.0f, -150.0f);
    m_pTaskMan->SetGameClock(10660);
    const XVector2f vAt = pShell->GetAvatarPosition();
    const XVector2f vVelocity = ShellAvatar().m_vVel;
    pShell->Explode();
    ASSERT_TRUE(pFlames->GetFlame(0)->IsActive());
    EXPECT_FALSE(pFlames->GetFlame(1)->IsActive());
    // No spread: the one flame keeps the fifth across and gains its own
    // speed only upwards.
    EXPECT_NEAR(pFlames->GetFlame(0)->GetAvatar().GetAvatar().m_vVel.x, 0.2f * vVelocity.x, 1e-5f);
    EXPECT_GE(pFlames->GetFlame(0)->GetAvatar().GetAvatar().m_vVel.y, 0.2f * vVelocity.y);
    const ReplaySeg* pSeg = pReplay->GetCurrent();
    ASSERT_EQ(pSeg->GetMarkerCount(), 1u);
    const ReplayMarker* pMarker = &pSeg->m_Markers[0];
    EXPECT_EQ(pMarker->m_Kind, 2u);
    EXPECT_EQ(pMarker->m_A, static_cast<int32_t>(vAt.x));
    EXPECT_EQ(pMarker->m_B, static_cast<int32_t>(vAt.y));
    EXPECT_EQ(pMarker->m_Time, 10660u);
    EXPECT_EQ(pMarker->m_E, 660) << "the travel time since the drop";

    // Below the barrier: no blast, no fire, no marker.
    SetWaterLevel(400.0f);
    pShell = DropShell(100.0f, 300.0f);
    pShell->UpdateBarrier();
    ASSERT_TRUE(pShell->IsBelowWater());
    s_Effects.clear();
    pShell->Explode();
    EXPECT_TRUE(s_Effects.empty());
    EXPECT_FALSE(pFlames->GetFlame(1)->IsActive());
    EXPECT_EQ(pSeg->GetMarkerCount(), 1u);
    pReplay->Stop();
    pFlames->Shutdown();
}

// An unknown shape refuses the activation: out of play, the drop fails, no
// watcher hears of it.
TEST_F(BasePayloadTest, AnUnknownShapeRefusesTheActivation)
{
    PAYLOAD_NEEDS_DATA();
    WriteEquipFile("Bazooka.txt", ShellFile("        CollisionShape = \"Triangle\";\n"));
    Start();
    QorPtr<BaseGadget> pGadget(QorNewTask<BaseGadget>());
    PayloadDrop drop = ItemDrop(kEquip_Bazooka, 100.0f, 300.0f);
    drop.m_pWatcher = pGadget.Get();
    AssertCatcher asserts;
    EXPECT_TRUE(XFAILED(m_pMan->Drop(drop)));
    EXPECT_TRUE(asserts.Saw("Incorrect Shape Selected!"));
    EXPECT_FALSE(Shell()->IsInPlay());
    EXPECT_FALSE(Shell()->GetAvatar().IsValid());
    EXPECT_EQ(pGadget->GetDeployedPayloadCount(), 0u);
    EXPECT_EQ(pGadget->GetFinishedPayloadCount(), 0u);
}

// Snapshots: 149 bytes for a shell with its padding zero, 153 for the bare
// explosion (its type first), 5 for the manager; a shell saved in flight
// and loaded repeats its next 100 steps byte for byte.
TEST_F(BasePayloadTest, SnapshotsAreFixedBlocksAndAFlightRepeatsAfterALoad)
{
    PAYLOAD_NEEDS_DATA();
    WriteEquipFile("Bazooka.txt", ShellFile("        HardTimeOut = 0;\n        WindFactor = 1.0;\n"));
    Start();
    StartRound(-300.0f);
    SetWind(5.0f);
    BasePayload* pShell = DropShell(100.0f, 3000.0f, 200.0f, 100.0f);
    EXPECT_EQ(pShell->GetDataSize(), 149u);
    EXPECT_EQ(m_pMan->GetPoolPayload(kPayload_Explosion, 0)->GetDataSize(), 153u);
    EXPECT_EQ(m_pMan->GetDataSize(), 5u);
    std::vector<uint8_t> image(149, 0xAB);
    EXPECT_EQ(pShell->SaveData(image.data()), 149u);
    EXPECT_EQ(image[2] | image[3] | image[65] | image[66] | image[67] | image[106] | image[107], 0);
    EXPECT_EQ(image[104], 1) << "the reserved byte";
    std::vector<uint8_t> explosion(153, 0xAB);
    static_cast<ExplosionPayload*>(m_pMan->GetPoolPayload(kPayload_Explosion, 0))->SaveData(explosion.data());
    EXPECT_EQ(explosion[0] | explosion[1] | explosion[2] | explosion[3], 0) << "explosion type 0 first";

    Step(5);
    ExpectTheSameStepsAfterALoad(pShell, "shell", false);
}

// A load whose tweak handle names no datum leaves the payload without its
// entry: its reads fail as a missing key's would, and it leaves play at its
// next update.
TEST_F(BasePayloadTest, ALoadOfAnUnknownTweakHandleLeavesPlayAtTheNextUpdate)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    BasePayload* pShell = DropShell(100.0f, 300.0f);
    std::vector<uint8_t> image(149);
    pShell->SaveData(image.data());
    const uint32_t uUnknown = 9999;
    std::memcpy(&image[12], &uUnknown, 4);
    pShell->LoadData(image.data());
    {
        AssertCatcher asserts;
        pShell->PostLoad();
        EXPECT_TRUE(asserts.Saw("Result == H2dMap::kResult_Success"));
        EXPECT_EQ(pShell->GetEntry(), nullptr);
        EXPECT_EQ(pShell->ReadFloat("Mass", 3.0f), 3.0f);
        EXPECT_TRUE(asserts.Saw("XSUCCEEDED(Result)"));
    }
    pShell->LogicalUpdate(Now());
    EXPECT_FALSE(pShell->IsInPlay());
}

// The whole pool saved and restored through the task tree before a shot
// (as a turn's snapshot is) plays the shot again byte for byte.
TEST_F(BasePayloadTest, APoolRestoredBeforeAShotPlaysItAgainByteForByte)
{
    PAYLOAD_NEEDS_DATA();
    Start(true);
    StartRound(-300.0f);
    QorPtr<TaskObject> pRoot(QorNewTask<BaseManager>());
    m_pTaskMan->SetRoot(pRoot.Get());
    m_pTaskMan->AddChild(pRoot.Get(), m_pMan);
    const uint32_t uClock = Now();
    std::vector<uint8_t> physics(m_pWorld->Man().GetDataSize());
    m_pWorld->Man().SaveData(physics.data());
    std::vector<uint8_t> tree(m_pTaskMan->GetTreeStateSize());
    ASSERT_EQ(m_pTaskMan->SaveState(tree.data(), static_cast<uint32_t>(tree.size())), tree.size());
    const auto shot = [&] {
        // The story engine's state goes with a snapshot in the game: here a
        // fresh engine hands out the same story numbers again.
        m_pStories.reset();
        m_pStories = std::make_unique<RecordingStories>();
        PayloadDrop drop = ItemDrop(kEquip_Bazooka, 300.0f, 300.0f, 150.0f, 200.0f);
        drop.m_StoryID = 1;
        EXPECT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
        Step(90);
        std::vector<uint8_t> after(m_pTaskMan->GetTreeStateSize());
        m_pTaskMan->SaveState(after.data(), static_cast<uint32_t>(after.size()));
        return after;
    };
    const std::vector<uint8_t> first = shot();
    m_pWorld->Man().LoadData(physics.data());
    m_pWorld->Man().PostLoad();
    ASSERT_TRUE(m_pTaskMan->LoadState(tree.data(), static_cast<uint32_t>(tree.size())));
    m_pTaskMan->SetGameClock(uClock);
    const std::vector<uint8_t> second = shot();
    ASSERT_EQ(first.size(), second.size());
    size_t nFirstDiff = first.size();
    for (size_t i = 0; i < first.size() && nFirstDiff == first.size(); ++i)
        if (first[i] != second[i])
            nFirstDiff = i;
    EXPECT_EQ(nFirstDiff, first.size()) << "first difference at byte " << nFirstDiff;
    m_pTaskMan->RemoveChild(pRoot.Get(), m_pMan);
    m_pTaskMan->SetRoot(nullptr);
}
