// The mega grenade, the homing missile and the flame orb: the grenade's
// settling, blast, freeze and reset, and the smoke it hands back whichever
// way it leaves; the missile's lock-on, steering, contacts and its end in
// water or at its time-out; the orb's launch, pushes and dispersal; and
// the three kinds' snapshots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PayloadTestSupport.h"
#include "grubs/Director/DirectorService.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/FlameOrbPayload.h"
#include "grubs/Payloads/HomingPayload.h"
#include "grubs/Payloads/MegaGrenadePayload.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/EquipEnum.h"

using namespace PayloadCommon;

namespace
{
// The stories closed while it is installed, with their words and values.
class KeepingStories : public RecordingStories
{
public:
    StoryId Close(StoryHelper* pHelper) override
    {
        const StoryId id = RecordingStories::Close(pHelper);
        m_Closed.push_back({Words(id), Get(id)});
        return id;
    }
    struct Closed
    {
        std::string words;
        std::map<std::string, float> values;
    };
    std::vector<Closed> m_Closed;
};

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}
} // namespace

class FiredPayloadTest : public PayloadFixture
{
protected:
    void TearDown() override
    {
        if (m_pDirector)
            m_pDirector->Release();
        if (m_pEffects)
        {
            m_pEffects->Shutdown();
            m_pEffects->Release();
        }
        PayloadFixture::TearDown();
    }
    void StartRound(float fGravity)
    {
        MatchSpec::SetRoundGravityFactor(0, fGravity);
        MatchSpec::LockMatch();
        MatchSpec::OpenRound();
    }
    void StartEffects()
    {
        m_pEffects = QorNewTask<EffectsMan>();
        m_pEffects->AddRef();
        m_pEffects->Initialise();
    }
    // A director playing one scene, "T<n>", for each warning category.
    void StartDirector()
    {
        std::string categories, scenes;
        for (int n = 1; n <= 5; ++n)
        {
            const std::string s = std::to_string(n);
            categories += "TimedPayload" + s + " = { G = { E = \"T" + s + "\"; } } ";
            scenes += "T" + s + " = { TrackCount = 1; Track = { Event = { Type = \"LookAtCamera\"; Time = 0; } " +
                      "Event = { Type = \"StopFade\"; Time = 500; } } } ";
        }
        m_pDirector = QorNewTask<DirectorService>();
        m_pDirector->AddRef();
        const std::string lib = "L = { CategoryList = { " + categories + " } SceneData = { " + scenes + " } }";
        ASSERT_TRUE(m_pDirector->LoadSceneLibraryText(lib.c_str()));
    }
    std::vector<std::string> PlayingScenes() const
    {
        std::vector<std::string> names;
        for (int n = 0; n <= 6; ++n)
            if (m_pDirector->IsScenePlaying(("T" + std::to_string(n)).c_str()))
                names.push_back("T" + std::to_string(n));
        return names;
    }
    template <class T>
    T* Drop(int32_t EquipID, float x, float y, float vx = 0.0f, float vy = 0.0f, int32_t nFacing = 2)
    {
        PayloadDrop drop = ItemDrop(EquipID, x, y, vx, vy);
        drop.m_Facing = nFacing;
        return static_cast<T*>(DropAndFind(drop));
    }
    void WriteKeys(const std::string& file, const std::string& from, const std::string& to)
    {
        WriteEquipFile(file, Replace(ReadEquipFile(file), from, to));
    }

    DirectorService* m_pDirector = nullptr;
    EffectsMan* m_pEffects = nullptr;
};

// A mega grenade never at rest never blows; one that rests with
// "BlastDelay" 2800 plays "TimedPayload3" (2700: "TimedPayload2"), blows at
// the first update at or past the delay, hides and freezes where it blew,
// and leaves on the first update past "ResetDelay" after the blast.
TEST_F(FiredPayloadTest, TheMegaGrenadeBlowsOnlyAfterRestingThenFreezesAndLeaves)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    StartDirector();
    MegaGrenadePayload* pMega = Drop<MegaGrenadePayload>(kEquip_MegaGrenade, 300.0f, 300.0f);
    ASSERT_NE(pMega, nullptr);
    Step(200);
    EXPECT_EQ(pMega->GetBlastTime(), MegaGrenadePayload::kNone);
    EXPECT_TRUE(s_Effects.empty());
    pMega->RemoveFromPlay();

    for (const auto& c : {std::pair<uint32_t, const char*>{2800, "T3"}, {2700, "T2"}})
    {
        WriteKeys("MegaGrenade.txt", "BlastDelay = 2800", "BlastDelay = " + std::to_string(c.first));
        Restart();
        m_pDirector->StopAll();
        m_pTaskMan->SetGameClock(5000);
        pMega = Drop<MegaGrenadePayload>(kEquip_MegaGrenade, 300.0f, 300.0f);
        Step();
        pMega->OnSettled();
        EXPECT_EQ(PlayingScenes(), std::vector<std::string>{c.second});
        EXPECT_EQ(pMega->GetBlastTime(), 5000u + c.first);
        s_Effects.clear();
        while (pMega->GetBlastTime() != MegaGrenadePayload::kNone && Now() < 20000)
            Step();
        const uint32_t uBlewAt = Now() - 33;
        EXPECT_GE(uBlewAt, 5000u + c.first);
        EXPECT_LT(uBlewAt, 5000u + c.first + 33);
        EXPECT_EQ(s_Effects.size(), 1u) << "the blast";
        EXPECT_EQ(pMega->GetResetTime(), uBlewAt + 1500);
        EXPECT_TRUE(pMega->IsInPlay());
        EXPECT_EQ(pMega->GetMesh()->GetData().m_Visible, 0);
        const XVector2f p = pMega->GetAvatarPosition();
        Step(10);
        EXPECT_EQ(pMega->GetAvatarPosition().x, p.x);
        EXPECT_EQ(pMega->GetAvatarPosition().y, p.y);
        while (pMega->IsInPlay() && Now() < 30000)
            Step();
        EXPECT_GT(Now() - 33, uBlewAt + 1500) << "the first update past the reset time";
        EXPECT_LE(Now() - 33, uBlewAt + 1500 + 33);
        WriteKeys("MegaGrenade.txt", "BlastDelay = " + std::to_string(c.first), "BlastDelay = 2800");
    }
}

// Below the water line the mega grenade sinks slowly, rests without its hum,
// blows nothing at the blast time but still freezes and leaves on time.
TEST_F(FiredPayloadTest, AMegaGrenadeRestingUnderWaterBlowsNothingButLeavesOnTime)
{
    PAYLOAD_NEEDS_DATA();
    WriteKeys("MegaGrenade.txt", "BarrierDepthOffset = -40.0", "BarrierDepthOffset = -1000.0");
    Start();
    SetWaterLevel(400.0f);
    m_pTaskMan->SetGameClock(1000);
    MegaGrenadePayload* pMega = Drop<MegaGrenadePayload>(kEquip_MegaGrenade, 300.0f, 399.0f, 100.0f, -100.0f);
    pMega->UpdateBarrier();
    EXPECT_EQ(pMega->GetGravityFactor(), 0.5f);
    EXPECT_EQ(pMega->GetAvatar().GetAvatar().m_vVel.x, 0.0f);
    Step();
    pMega->OnSettled();
    EXPECT_FALSE(pMega->GetHum()->IsPlaying());
    s_Effects.clear();
    Step(100);
    EXPECT_TRUE(s_Effects.empty());
    EXPECT_NE(pMega->GetResetTime(), MegaGrenadePayload::kNone);
    Step(50);
    EXPECT_FALSE(pMega->IsInPlay());
}

// The smoke of a rested grenade goes back to the pool whether it leaves by
// its blast or without it (sunk, timed out), and its id is cleared each
// time.
TEST_F(FiredPayloadTest, TheMegaGrenadesSmokeGoesBackHoweverItLeaves)
{
    PAYLOAD_NEEDS_DATA();
    // Only the smoke is a pooled effect of the grenade here.
    WriteKeys("MegaGrenade.txt", "TrailEffect = \"BazookaTrailFX\"", "TrailEffect = \"\"");
    WriteKeys("MegaGrenade.txt", "BlastEffect = \"BlastLargeFX\"", "BlastEffect = \"\"");
    Start();
    StartEffects();
    for (const bool bBlast : {false, true})
    {
        MegaGrenadePayload* pMega = Drop<MegaGrenadePayload>(kEquip_MegaGrenade, 300.0f, 300.0f);
        Step();
        pMega->OnSettled();
        const int32_t nSmoke = pMega->GetSmokeEffect();
        ASSERT_NE(nSmoke, -1);
        EXPECT_EQ(m_pEffects->GetData().m_ParticleEffectCount, 1);
        EXPECT_EQ(m_pEffects->GetData().NumFollowing, 1u);
        if (bBlast)
        {
            pMega->Explode();
            EXPECT_EQ(pMega->GetSmokeEffect(), -1);
        }
        pMega->RemoveFromPlay();
        EXPECT_EQ(pMega->GetSmokeEffect(), -1);
        EXPECT_EQ(m_pEffects->GetData().m_ParticleEffectCount, 0) << (bBlast ? "after the blast" : "without a blast");
        EXPECT_EQ(m_pEffects->GetData().NumFollowing, 0u);
    }
}

// The steering's angles: the nose wants the angle of the line from the
// target to the missile turned round, a step turns at most the limit, the
// short way round past pi, and not at all inside the dead band.
TEST(HomingSteering, DesiredAnglesAndTurnsByTable)
{
    const struct
    {
        float dx, dy, desired;
    } kDesired[] = {{50.0f, 0.0f, 3.1415927f},  {0.0f, 50.0f, -1.5707964f}, {0.0f, 0.0f, -1.5707964f},
                    {-50.0f, 0.0f, 0.0f},       {0.0f, -50.0f, 1.5707964f}, {50.0f, 50.0f, -2.3561945f}};
    for (const auto& c : kDesired)
        EXPECT_NEAR(HomingPayload::DesiredAngle(c.dx, c.dy), c.desired, 1e-5f) << c.dx << "," << c.dy;
    const struct
    {
        float diff, limit, turn;
    } kTurns[] = {{3.0f, 0.1f, 0.1f},       {3.2f, 0.1f, -0.1f}, {-3.0f, 0.1f, -0.1f}, {-3.2f, 0.1f, 0.1f},
                  {0.05f, 0.1f, 0.05f},     {-0.05f, 0.1f, -0.05f}, {0.00001f, 0.1f, 0.0f}};
    for (const auto& c : kTurns)
        EXPECT_NEAR(HomingPayload::TurnFor(c.diff, c.limit), c.turn, 1e-6f) << c.diff;
}

// With "HomingDelay" 0 the missile locks on at its first update: gravity
// off, facing its path; each step pushes it along the line to the target
// (right: +x; above: +y; at the target: +y), and "MaxHomingSpeed" 0 stops
// a moving missile before each step's push.
TEST_F(FiredPayloadTest, TheMissileLocksOnAndPushesTowardsItsTarget)
{
    PAYLOAD_NEEDS_DATA();
    WriteKeys("HomingMissile.txt", "HomingDelay = 1.0", "HomingDelay = 0.0");
    Start();
    const struct
    {
        float tx, ty;
        float sx, sy; // the push's signs
    } kCases[] = {{400.0f, 300.0f, 1.0f, 0.0f}, {300.0f, 400.0f, 0.0f, 1.0f}, {300.0f, 300.0f, 0.0f, 1.0f}};
    for (const auto& c : kCases)
    {
        PayloadDrop drop = ItemDrop(kEquip_HomingMissile, 300.0f, 300.0f);
        drop.m_Target[0] = c.tx;
        drop.m_Target[1] = c.ty;
        HomingPayload* pMissile = static_cast<HomingPayload*>(DropAndFind(drop));
        ASSERT_NE(pMissile, nullptr);
        EXPECT_EQ(pMissile->GetHomingState(), HomingPayload::kState_Coasting);
        pMissile->LogicalUpdate(Now());
        EXPECT_EQ(pMissile->GetHomingState(), HomingPayload::kState_Homing);
        EXPECT_EQ(pMissile->GetGravityFactor(), 0.0f);
        EXPECT_TRUE(pMissile->IsFacing());
        const XVector2f before = pMissile->GetAvatar().GetAvatar().GetImpulse();
        pMissile->Steer();
        const XVector2f push = pMissile->GetAvatar().GetAvatar().GetImpulse() - before;
        EXPECT_NEAR(push.x, c.sx * 1.5f * 0.033f, 1e-4f) << c.tx << "," << c.ty;
        EXPECT_NEAR(push.y, c.sy * 1.5f * 0.033f, 1e-4f) << c.tx << "," << c.ty;
        pMissile->RemoveFromPlay();
    }

    WriteKeys("HomingMissile.txt", "MaxHomingSpeed = 12.0", "MaxHomingSpeed = 0.0");
    Restart();
    PayloadDrop drop = ItemDrop(kEquip_HomingMissile, 300.0f, 300.0f, 100.0f, 0.0f);
    drop.m_Target[0] = 600.0f;
    drop.m_Target[1] = 300.0f;
    HomingPayload* pMissile = static_cast<HomingPayload*>(DropAndFind(drop));
    pMissile->LogicalUpdate(Now());
    pMissile->Steer();
    EXPECT_EQ(pMissile->GetAvatar().GetAvatar().m_vVel.x, 0.0f);
    EXPECT_EQ(pMissile->GetAvatar().GetAvatar().m_vVel.y, 0.0f);
}

// Contacts: another payload never bursts the missile; its own grub does not
// while the launch grace lasts, and does after it; the land does. The
// time-out while homing brings gravity back and keeps it facing its path,
// in play; water while coasting ends the homing before it began.
TEST_F(FiredPayloadTest, TheMissilesContactsTimeOutAndWater)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    HomingPayload* pMissile = Drop<HomingPayload>(kEquip_HomingMissile, 300.0f, 300.0f);
    pMissile->OnContact(ContactAs(pMissile, kCat_Payload, 300.0f, 300.0f));
    EXPECT_TRUE(pMissile->IsInPlay());
    ASSERT_TRUE(pMissile->IsLaunchGrace());
    pMissile->OnContact(ContactAs(pMissile, kCat_ActiveGrub, 300.0f, 300.0f));
    EXPECT_TRUE(pMissile->IsInPlay());
    pMissile->EndLaunchGrace();
    s_Effects.clear();
    pMissile->OnContact(ContactAs(pMissile, kCat_ActiveGrub, 305.0f, 295.0f));
    EXPECT_FALSE(pMissile->IsInPlay());
    EXPECT_EQ(pMissile->GetHomingState(), HomingPayload::kState_Spent);
    ASSERT_EQ(s_Effects.size(), 1u);
    EXPECT_EQ(s_Effects[0], "BazookaExplosionFX@305,295");

    pMissile = Drop<HomingPayload>(kEquip_HomingMissile, 300.0f, 300.0f);
    pMissile->CheckLockOn(pMissile->GetLockOnTime());
    pMissile->OnHardTimeOut();
    EXPECT_EQ(pMissile->GetHomingState(), HomingPayload::kState_Spent);
    EXPECT_EQ(pMissile->GetGravityFactor(), 1.0f);
    EXPECT_TRUE(pMissile->IsFacing());
    EXPECT_TRUE(pMissile->IsInPlay());
    pMissile->RemoveFromPlay();

    SetWaterLevel(200.0f);
    pMissile = Drop<HomingPayload>(kEquip_HomingMissile, 300.0f, 199.0f);
    pMissile->UpdateBarrier();
    EXPECT_EQ(pMissile->GetHomingState(), HomingPayload::kState_Spent);
    pMissile->LogicalUpdate(pMissile->GetLockOnTime() + 100);
    EXPECT_EQ(pMissile->GetHomingState(), HomingPayload::kState_Spent);
    EXPECT_EQ(pMissile->GetGravityFactor(), 1.0f);
}

// The orb flies level along the throw at "ShotPower" x 0.033 a step.
TEST_F(FiredPayloadTest, TheOrbFliesLevelAlongTheThrow)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    for (const auto& c : {std::pair<int32_t, float>{0, -6.6f}, {1, 6.6f}, {2, 0.0f}})
    {
        FlameOrbPayload* pOrb = Drop<FlameOrbPayload>(kEquip_FlameOrb, 300.0f, 300.0f, 0.0f, 0.0f, c.first);
        ASSERT_NE(pOrb, nullptr);
        EXPECT_NEAR(pOrb->GetAvatar().GetAvatar().m_vVel.x, c.second, 1e-5f) << c.first;
        EXPECT_EQ(pOrb->GetAvatar().GetAvatar().m_vVel.y, 0.0f);
        pOrb->RemoveFromPlay();
    }
}

// A grub the orb touches gets a push story: both ranges the distance
// between the centres, the push along the throw and none upward, and the
// orb goes; an obstacle gets the same with ranges 0; the land bursts it
// without a story; the active grub, a barrel, a payload and the cavern
// borders leave it flying with no story; its fuse only disperses it.
TEST_F(FiredPayloadTest, TheOrbPushesGrubsAndObstaclesBurstsOnLandAndOtherwiseFlies)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    m_pStories.reset();
    auto* pStories = new KeepingStories();
    m_pStories.reset(pStories);
    const struct
    {
        uint32_t uCategory;
        bool bGoes, bStory;
        bool bRanged;
    } kCases[] = {{kCat_Grub, true, true, true},          {kCat_Obstacle, true, true, false},
                  {kCat_Landscape, true, false, false},   {kCat_ActiveGrub, false, false, false},
                  {kCat_Barrel, false, false, false},     {kCat_Payload, false, false, false},
                  {kCat_CavernBorderL, false, false, false}, {kCat_CavernBorderR, false, false, false}};
    for (const auto& c : kCases)
    {
        FlameOrbPayload* pOrb = Drop<FlameOrbPayload>(kEquip_FlameOrb, 300.0f, 300.0f, 0.0f, 0.0f, 0);
        pStories->m_Closed.clear();
        const PhysicsInteraction contact = ContactAs(pOrb, c.uCategory, 303.0f, 300.0f);
        const XVector2f other = contact.m_B.GetAvatar().m_vPos;
        const float fDistance = (other - pOrb->GetAvatarPosition()).Length();
        pOrb->OnContact(contact);
        EXPECT_EQ(!pOrb->IsInPlay(), c.bGoes) << c.uCategory;
        const KeepingStories::Closed* pPush = nullptr;
        for (const auto& closed : pStories->m_Closed)
            if (closed.values.count("Push-Delta-x"))
                pPush = &closed;
        ASSERT_EQ(pPush != nullptr, c.bStory) << c.uCategory;
        if (pPush)
        {
            EXPECT_NE(pPush->words.find("Payload FlameOrbRound"), std::string::npos) << pPush->words;
            const float fRange = c.bRanged ? fDistance : 0.0f;
            EXPECT_FLOAT_EQ(pPush->values.at("Shock-Range"), fRange);
            EXPECT_FLOAT_EQ(pPush->values.at("Push-Range"), fRange);
            EXPECT_EQ(pPush->values.at("Push-Delta-x"), -1.0f);
            EXPECT_EQ(pPush->values.at("Push-Delta-y"), 0.0f);
        }
        if (pOrb->IsInPlay())
            pOrb->RemoveFromPlay();
    }
    // The fuse: the dispersal and nothing else.
    PayloadDrop drop = ItemDrop(kEquip_FlameOrb, 300.0f, 300.0f);
    drop.m_FuseTime = 100;
    auto* pOrb = static_cast<FlameOrbPayload*>(DropAndFind(drop));
    s_Effects.clear();
    pStories->m_Closed.clear();
    Step(5);
    EXPECT_FALSE(pOrb->IsInPlay());
    EXPECT_TRUE(s_Effects.empty()) << "no explosion";
    EXPECT_TRUE(pStories->m_Closed.empty());
}

// Each kind's snapshot: its own words first, its size, and one saved
// mid-flight and loaded repeats its next 100 steps byte for byte.
TEST_F(FiredPayloadTest, SnapshotsHoldTheKindsWordsFirstAndRepeatAfterALoad)
{
    PAYLOAD_NEEDS_DATA();
    Start(true);
    StartRound(-300.0f);
    m_pTaskMan->SetGameClock(10000);
    const struct
    {
        int32_t EquipID;
        uint32_t uSize;
        uint32_t auFirst[2]; // the first two words at the drop
    } kCases[] = {{kEquip_MegaGrenade, 161, {10000, MegaGrenadePayload::kNone}},
                  {kEquip_HomingMissile, 165, {HomingPayload::kState_Coasting, 11000}},
                  {kEquip_FlameOrb, 157, {1, TimeBombPayload::kNoTimer}}};
    for (const auto& c : kCases)
    {
        PayloadDrop drop = ItemDrop(c.EquipID, 300.0f, 300.0f, 150.0f, 200.0f);
        drop.m_Facing = 1;
        drop.m_Target[0] = 500.0f;
        drop.m_Target[1] = 200.0f;
        BasePayload* p = DropAndFind(drop);
        ASSERT_NE(p, nullptr);
        if (c.EquipID == kEquip_MegaGrenade)
            p->LogicalUpdate(Now());
        ASSERT_EQ(p->GetDataSize(), c.uSize);
        std::vector<uint8_t> image(c.uSize, 0xAB);
        ASSERT_EQ(p->SaveData(image.data()), c.uSize);
        uint32_t auWords[2] = {};
        std::memcpy(auWords, image.data(), 8);
        EXPECT_EQ(auWords[0], c.auFirst[0]) << c.EquipID;
        EXPECT_EQ(auWords[1], c.auFirst[1]) << c.EquipID;
        Step(3);
        ExpectTheSameStepsAfterALoad(p, std::to_string(c.EquipID), true);
        if (p->IsInPlay())
            p->RemoveFromPlay();
        m_pTaskMan->SetGameClock(10000);
    }
}
