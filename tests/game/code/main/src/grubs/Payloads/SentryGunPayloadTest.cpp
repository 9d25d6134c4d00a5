// The sentry gun: its barrel's turning, what it sees (armed or not, land
// and grubs of its own alliance in the way, a gun without a team), its
// round from raising the head through locking and firing its turn's shots
// to flopping until the next turn, losing sight and engaging again without
// the lock delay, damage, the pulse and lightning, the water, and the
// 289-byte snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PayloadTestSupport.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/SentryGunPayload.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/TaskMan.h"

namespace
{
// Answers the gun's health and keeps the values of the shots that reached
// an avatar: a story with a push direction that is delivered (opened and
// closed again for its target).
class GunStories : public RecordingStories
{
public:
    bool GetNumber(const char* pszName, float& rValue) override
    {
        if (pszName && std::string(pszName) == "InitialHealth")
        {
            rValue = 100.0f;
            return true;
        }
        return RecordingStories::GetNumber(pszName, rValue);
    }
    void Open(StoryHelper* pHelper, StoryId Base) override
    {
        m_OpenBase = Base;
        RecordingStories::Open(pHelper, Base);
    }
    StoryId Close(StoryHelper* pHelper) override
    {
        const StoryId id = RecordingStories::Close(pHelper);
        const std::map<std::string, float>& values = Get(id);
        if (values.count("Push-Delta-x") && values.count("Shock-Range"))
        {
            if (m_ShotIds.count(m_OpenBase))
                m_Shots.push_back(values);
            else
                m_ShotIds.insert(id);
        }
        return id;
    }
    std::vector<std::map<std::string, float>> m_Shots;

private:
    std::set<StoryId> m_ShotIds;
    StoryId m_OpenBase = ~0u;
};

// Quick turning (a sweep's end within a few steps; aimed to within two
// degrees, which the barrel stops short by), no spread, three shots a turn,
// no gravity: the gun stays where it is put.
const char kGunFile[] =
    "SentryGun =\n{\n    Payload =\n    {\n        PayloadID = \"kPayload_SentryGun\";\n"
    "        StoryName = \"SentryGun\";\n        CollisionShape = \"Box\";\n        CollisionWidth = 3.0;\n"
    "        CollisionHeight = 3.0;\n        Mass = 5.0;\n        GravityFactor = 0.0;\n"
    "        StaticAspects = \"<SentryGun>\";\n        ExplosionEffect = \"BazookaExplosionFX\";\n"
    "        ScanningRange = 100.0;\n        ScanningAngle = 30.0;\n        ScanningSpeed = 300.0;\n"
    "        BootingSpeed = 600.0;\n        TrackingSpeed = 60.0;\n        FlopSpeed = 600.0;\n"
    "        FlopAngle = 150.0;\n        TargetLockDelay = 200;\n        ShowHeadDelayMillisec = 100;\n"
    "        AmmoPerTurn = 3;\n        FiringError = 0.0;\n        LandGouge = 3.0;\n        PivotOffsetY = 6.0;\n"
    "        TrackingOffsetY = 0.0;\n    }\n}\n";

using State = SentryGunPayload::eState;
} // namespace

class SentryGunTest : public PayloadFixture
{
protected:
    void TearDown() override
    {
        for (AvatarHandle& h : m_aGrubs)
            if (h.IsValid())
                h.Destroy();
        if (m_pRound)
        {
            m_pRound->Release();
            m_pRound = nullptr;
        }
        PayloadFixture::TearDown();
    }
    // Teams 0 and 2 are allies (alliance 0), team 1 is alliance 1.
    // A second call starts a fresh world (for a table's next case).
    void StartGuns(bool bCave = false)
    {
        for (AvatarHandle& h : m_aGrubs)
            if (h.IsValid())
                h.Destroy();
        if (m_pMan)
            Restart(bCave);
        else
        {
            WriteEquipFile("SentryGun.txt", kGunFile);
            Start(bCave);
        }
        m_pStories.reset();
        m_pStories.reset(m_pGunStories = new GunStories());
        if (!m_pRound)
        {
            m_pRound = QorNewTask<BaseRoundStats>();
            m_pRound->AddRef();
        }
        MatchSpec::SetNumTeams(3);
        MatchSpec::SetNumAlliances(2);
        MatchSpec::SetAllianceNumTeams(0, 2);
        MatchSpec::SetAllianceTeam(0, 0, 0);
        MatchSpec::SetAllianceTeam(0, 1, 2);
        MatchSpec::SetAllianceNumTeams(1, 1);
        MatchSpec::SetAllianceTeam(1, 0, 1);
    }
    SentryGunPayload* DropGun(float x, float y, int32_t nTeam, bool bArmed = true)
    {
        PayloadDrop drop = ItemDrop(kEquip_SentryGun, x, y);
        drop.m_Team = nTeam;
        drop.m_Facing = 1;
        auto* p = static_cast<SentryGunPayload*>(DropAndFind(drop));
        if (p && bArmed)
            p->OnRoundReady();
        return p;
    }
    // A moving grub of the alliance (0 .. 3) at the point.
    AvatarHandle& AddGrub(int i, float x, float y, int nAlliance)
    {
        AvatarHandle& h = m_aGrubs[i];
        h.Create(kAS_Circle, -1);
        h.SetRadius(3.0f);
        const std::string tags = "<Alliance" + std::to_string(nAlliance + 1) + "> <Grub>";
        Postmaster::ClassifyAvatar(tags.c_str(), h);
        h.SetFlags(kAF_Flag2);
        h.SetPosition({x, y});
        h.SetMass(1.0f);
        h.Enable();
        g_aGrubContactRecords[h.GetIdent()].uFlags = 4;
        return h;
    }
    // Steps until the gun is in the state (at most n steps).
    bool StepUntil(SentryGunPayload* p, int32_t nState, int n = 60)
    {
        for (int i = 0; i < n && p->GetGunState() != nState; ++i)
            Step();
        return p->GetGunState() == nState;
    }
    void SetTurns(uint32_t n)
    {
        while (m_pRound->GetGameTurns() < n)
            m_pRound->IncrementGameTurns();
    }
    StoryId StoryWith(const char* pszWord)
    {
        StoryHooks& rStory = GetStoryHooks();
        const StoryId Base = m_pStories->Make({});
        StoryHelper* pHelper = rStory.GetHelper();
        rStory.Open(pHelper, Base);
        rStory.AppendWords(pHelper, pszWord);
        const StoryId Story = rStory.Close(pHelper);
        rStory.Release(Base);
        return Story;
    }

    BaseRoundStats* m_pRound = nullptr;
    GunStories* m_pGunStories = nullptr;
    AvatarHandle m_aGrubs[3];
};

// The barrel turns one step (speed x 0.033 degrees) at a time and stops
// within a step of its target.
TEST_F(SentryGunTest, TheBarrelTurnsAStepAtATime)
{
    PAYLOAD_NEEDS_DATA();
    StartGuns();
    SentryGunPayload* p = DropGun(300.0f, 300.0f, 0);
    ASSERT_NE(p, nullptr);
    const struct
    {
        float fTarget, fCurrent, fSpeed;
        int32_t nResult;
        float fAfter;
    } kCases[] = {
        {90.0f, 0.0f, 100.0f, SentryGunPayload::kTurn_Up, 3.3f},
        {-90.0f, 0.0f, 100.0f, SentryGunPayload::kTurn_Down, -3.3f},
        {3.0f, 0.0f, 100.0f, SentryGunPayload::kTurn_There, 0.0f},
        {-3.0f, 0.0f, 100.0f, SentryGunPayload::kTurn_There, 0.0f},
        {45.0f, 45.0f, 100.0f, SentryGunPayload::kTurn_There, 45.0f},
    };
    for (const auto& c : kCases)
    {
        p->SetAngles(c.fTarget, c.fCurrent);
        EXPECT_EQ(p->RotateTowards(c.fSpeed), c.nResult) << c.fTarget;
        EXPECT_NEAR(p->GetCurrentAngle(), c.fAfter, 1e-4f) << c.fTarget;
    }
}

// The whole round: head down until it has lain still, booting to its side,
// sweeping, locking onto a hostile grub, firing its turn's three shots one a
// step along the line to the grub, flopping until the next turn's refill,
// then booting again.
TEST_F(SentryGunTest, ItLocksFiresItsTurnsShotsAndWaitsForTheNextTurn)
{
    PAYLOAD_NEEDS_DATA();
    StartGuns();
    SetTurns(4);
    SentryGunPayload* p = DropGun(300.0f, 300.0f, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetDataSize(), 289u);
    EXPECT_EQ(p->GetHealth(), 100);
    EXPECT_EQ(p->GetGunState(), State::kSentry_Hidden);
    EXPECT_EQ(p->GetAmmo(), 3u);
    EXPECT_EQ(p->GetHostileAlliances(), 0xEu);
    Step(2);
    EXPECT_EQ(p->GetGunState(), State::kSentry_Hidden) << "the head waits for its delay";
    ASSERT_TRUE(StepUntil(p, State::kSentry_Scanning));
    // Sweeping around its right side.
    float fLow = 360.0f, fHigh = -360.0f;
    for (int i = 0; i < 20; ++i)
    {
        Step();
        fLow = std::min(fLow, p->GetCurrentAngle());
        fHigh = std::max(fHigh, p->GetCurrentAngle());
    }
    EXPECT_EQ(p->GetGunState(), State::kSentry_Scanning);
    EXPECT_LT(fLow, 70.0f);
    EXPECT_GT(fHigh, 110.0f);

    AddGrub(0, 360.0f, 306.0f, 1);
    ASSERT_TRUE(StepUntil(p, State::kSentry_Locking, 3));
    const uint32_t uLocked = Now();
    ASSERT_TRUE(StepUntil(p, State::kSentry_Firing, 10));
    EXPECT_GE(Now() - uLocked, 200u) << "the lock delay";
    ASSERT_TRUE(StepUntil(p, State::kSentry_OutOfAmmo, 30));
    EXPECT_EQ(p->GetAmmo(), 0u);
    ASSERT_EQ(m_pGunStories->m_Shots.size(), 3u);
    for (const auto& shot : m_pGunStories->m_Shots)
    {
        EXPECT_GT(shot.at("Push-Delta-x"), 0.99f) << "along the head's line";
        EXPECT_LT(std::fabs(shot.at("Push-Delta-y")), 0.05f);
        EXPECT_GT(shot.at("Shock-Range"), 50.0f);
        EXPECT_LT(shot.at("Shock-Range"), 60.0f);
    }
    EXPECT_EQ(p->GetTargetAngle(), 150.0f) << "flops to its side";
    Step(5);
    EXPECT_EQ(p->GetGunState(), State::kSentry_OutOfAmmo);
    EXPECT_EQ(m_pGunStories->m_Shots.size(), 3u);
    SetTurns(5);
    Step();
    EXPECT_EQ(p->GetAmmo(), 3u);
    EXPECT_EQ(p->GetGunState(), State::kSentry_Booting);
}

// What a gun locks onto, as a table: the gun's team, whether the round
// armed it, the target's alliance and what stands between (an ally of the
// gun's alliance, or land).
TEST_F(SentryGunTest, WhatItSees)
{
    PAYLOAD_NEEDS_DATA();
    enum Between
    {
        kNothing,
        kAllianceZeroGrub,
        kLand,
    };
    const struct
    {
        const char* pszCase;
        int32_t nTeam;
        bool bArmed;
        int nAlliance;
        Between eBetween;
        bool bLocks;
    } kCases[] = {
        {"a hostile grub", 0, true, 1, kNothing, true},
        {"not armed: sweeps, never locks", 0, false, 1, kNothing, false},
        {"a grub of its own alliance", 2, true, 0, kNothing, false},
        {"behind a grub of its own alliance", 0, true, 1, kAllianceZeroGrub, false},
        {"under the land", 0, true, 1, kLand, false},
        {"no team: any alliance", -1, true, 0, kNothing, true},
        {"no team: grubs hide nothing", -1, true, 3, kAllianceZeroGrub, true},
        {"no team: land still hides", -1, true, 3, kLand, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszCase);
        StartGuns(true);
        // The cave's floor is a little below 300.
        SentryGunPayload* p = DropGun(300.0f, 300.0f, c.nTeam, c.bArmed);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetHostileAlliances(), c.nTeam < 0 ? 0xFu : 0xEu);
        ASSERT_TRUE(StepUntil(p, State::kSentry_Scanning));
        if (c.eBetween == kLand)
            AddGrub(0, 380.0f, 200.0f, c.nAlliance);
        else
            AddGrub(0, 380.0f, 306.0f, c.nAlliance);
        if (c.eBetween == kAllianceZeroGrub)
            AddGrub(1, 340.0f, 306.0f, 0);
        const float fBefore = p->GetCurrentAngle();
        bool bMoved = false;
        for (int i = 0; i < 10 && p->GetGunState() == State::kSentry_Scanning; ++i)
        {
            Step();
            bMoved = bMoved || p->GetCurrentAngle() != fBefore;
        }
        EXPECT_EQ(p->GetGunState() == State::kSentry_Locking, c.bLocks);
        if (!c.bLocks)
        {
            EXPECT_EQ(p->GetGunState(), State::kSentry_Scanning);
            EXPECT_TRUE(bMoved) << "still sweeping";
            EXPECT_FALSE(p->HasTarget());
        }
    }
}

// Losing sight while firing sends the gun back to booting; from there a
// grub it sees is engaged at once, without the lock delay.
TEST_F(SentryGunTest, LostSightBootsAgainAndTheNextTargetIsFiredAtAtOnce)
{
    PAYLOAD_NEEDS_DATA();
    StartGuns();
    SentryGunPayload* p = DropGun(300.0f, 300.0f, 0);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(StepUntil(p, State::kSentry_Scanning));
    AddGrub(0, 360.0f, 306.0f, 1);
    ASSERT_TRUE(StepUntil(p, State::kSentry_Firing, 12));
    // An ally steps into the line.
    AddGrub(1, 330.0f, 306.0f, 0);
    Step();
    EXPECT_EQ(p->GetGunState(), State::kSentry_Booting);
    EXPECT_FALSE(p->HasTarget());
    EXPECT_FALSE(p->IsFiring());
    m_aGrubs[1].Destroy();
    m_aGrubs[0].Destroy();
    const size_t uShots = m_pGunStories->m_Shots.size();
    AddGrub(2, 350.0f, 316.0f, 1);
    Step();
    EXPECT_EQ(p->GetGunState(), State::kSentry_Firing) << "no lock delay from booting";
    for (int i = 0; i < 60 && m_pGunStories->m_Shots.size() == uShots; ++i)
        Step();
    EXPECT_GT(m_pGunStories->m_Shots.size(), uShots);
}

// Damage: 24 shows the damaged effect, 25 does not, 0 is the death blast.
// A pulse disables it (no shots at a grub in sight) until lightning
// reboots it for the team whose turn it is. The water's surface ends it
// with its blast.
TEST_F(SentryGunTest, DamagePulseLightningAndWater)
{
    PAYLOAD_NEEDS_DATA();
    const struct
    {
        int32_t nDamage;
        bool bShown, bInPlay;
    } kDamage[] = {{75, false, true}, {76, true, true}, {100, false, false}};
    for (const auto& c : kDamage)
    {
        StartGuns();
        SentryGunPayload* p = DropGun(300.0f, 300.0f, 0);
        ASSERT_NE(p, nullptr);
        s_Effects.clear();
        p->AddPendingDamage(c.nDamage, false);
        Step();
        EXPECT_EQ(p->IsDamagedShown(), c.bShown) << c.nDamage;
        EXPECT_EQ(p->IsInPlay(), c.bInPlay) << c.nDamage;
        EXPECT_EQ(s_Effects.size(), c.bInPlay ? 0u : 1u) << c.nDamage;
    }

    StartGuns();
    SentryGunPayload* p = DropGun(300.0f, 300.0f, 0);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(StepUntil(p, State::kSentry_Scanning));
    const StoryId Emp = StoryWith("EMP");
    p->ApplyStory(Emp);
    GetStoryHooks().Release(Emp);
    EXPECT_EQ(p->GetGunState(), State::kSentry_Disabled);
    AddGrub(0, 360.0f, 306.0f, 1);
    Step(20);
    EXPECT_EQ(p->GetGunState(), State::kSentry_Disabled);
    EXPECT_TRUE(m_pGunStories->m_Shots.empty());
    EXPECT_EQ(p->GetAmmo(), 3u);

    m_pTurnStats->SetTeamIndex(1);
    const StoryId Strike = StoryWith("Lightning");
    p->ApplyStory(Strike);
    GetStoryHooks().Release(Strike);
    EXPECT_EQ(p->GetGunState(), State::kSentry_Booting);
    EXPECT_EQ(p->GetOwnerTeam(), 1);
    EXPECT_EQ(p->GetPlacingTeam(), 1);
    EXPECT_EQ(p->GetHostileAlliances(), 0xDu) << "now against alliance 0";
    // The grub of alliance 1 is its own side now; a grub of alliance 0 is
    // fired at.
    m_aGrubs[0].Destroy();
    AddGrub(1, 240.0f, 306.0f, 0);
    Step(3);
    EXPECT_EQ(p->GetGunState(), State::kSentry_Firing);

    s_Effects.clear();
    SetWaterLevel(400.0f);
    for (int i = 0; i < 5 && p->IsInPlay(); ++i)
        Step();
    EXPECT_FALSE(p->IsInPlay());
    EXPECT_EQ(s_Effects.size(), 1u) << "the death blast";
}

// 289 bytes: the gun's 140 before the base's 149; saved while it sweeps
// towards a grub it will lock onto and fire at, it repeats its next 100
// steps.
TEST_F(SentryGunTest, SnapshotRepeatsAfterALoad)
{
    PAYLOAD_NEEDS_DATA();
    StartGuns();
    SentryGunPayload* p = DropGun(300.0f, 300.0f, 0);
    ASSERT_NE(p, nullptr);
    std::vector<uint8_t> image(289, 0xAB);
    EXPECT_EQ(p->SaveData(image.data()), 289u);
    EXPECT_EQ(image[2] | image[3] | image[25] | image[26] | image[27] | image[97] | image[98] | image[99], 0);
    ASSERT_TRUE(StepUntil(p, State::kSentry_Scanning));
    AddGrub(0, 360.0f, 306.0f, 1);
    EXPECT_GT(ExpectTheSameStepsAfterALoad(p, "sentry gun", true), 20u);
    EXPECT_EQ(p->GetGunState(), State::kSentry_OutOfAmmo);
}
