// The time bomb and the fused payloads: the countdown and its label, the
// fuse-warning scenes, the explosion in the step that reaches the timer,
// the bombs' and bomblets' contacts, the sinking in water, dynamite's own
// fuse, and the kinds' snapshots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PayloadTestSupport.h"
#include "grubs/Director/DirectorService.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/FusedPayloads.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/EquipEnum.h"
#include "support/AssertCatcher.h"

namespace
{
// The HUD's rows the time bombs use: the label's shown bit and the numbers.
class LabelHooks : public GadgetHooks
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
        m_fOffsetY = fOffsetY;
    }
    std::vector<bool> m_Bits;
    std::vector<uint32_t> m_Numbers;
    float m_fOffsetY = 0.0f;
};

// The payload whose explosion the effect hook watches: whether it was still
// in play when its blast was played.
BasePayload* g_pWatched = nullptr;
std::vector<bool> g_InPlayAtBlast;
void WatchEffect(const char* pszName, float x, float y, float z)
{
    if (g_pWatched)
        g_InPlayAtBlast.push_back(g_pWatched->IsInPlay());
}

std::string Lib(const std::string& strCategories, const std::string& strScenes)
{
    return "L = { CategoryList = { " + strCategories + " } SceneData = { " + strScenes + " } }";
}
} // namespace

class FusedPayloadTest : public PayloadFixture
{
protected:
    void SetUp() override
    {
        PayloadFixture::SetUp();
        m_pPrevious = SetGadgetHooks(&m_Hud);
        g_pWatched = nullptr;
        g_InPlayAtBlast.clear();
    }
    void TearDown() override
    {
        SetGadgetHooks(m_pPrevious);
        if (m_pDirector)
        {
            m_pDirector->Release();
            m_pDirector = nullptr;
        }
        PayloadFixture::TearDown();
    }
    template <class T = TimeBombPayload>
    T* Payload(int32_t Kind, uint32_t uIndex = 0)
    {
        return static_cast<T*>(m_pMan->GetPoolPayload(Kind, uIndex));
    }
    // Drops the item's first payload with the fuse at the point.
    TimeBombPayload* DropFused(int32_t EquipID, int32_t nFuse, float x = 300.0f, float y = 300.0f, float vx = 0.0f,
                               float vy = 0.0f)
    {
        PayloadDrop drop = ItemDrop(EquipID, x, y, vx, vy);
        drop.m_FuseTime = nFuse;
        return DropAndFind(drop);
    }
    TimeBombPayload* DropAndFind(const PayloadDrop& rDrop)
    {
        return static_cast<TimeBombPayload*>(PayloadFixture::DropAndFind(rDrop));
    }
    // A director whose library plays one scene for each fuse-warning
    // category, named after its seconds.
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
        ASSERT_TRUE(m_pDirector->LoadSceneLibraryText(Lib(categories, scenes).c_str()));
    }
    std::vector<std::string> PlayingScenes() const
    {
        std::vector<std::string> names;
        for (int n = 0; n <= 6; ++n)
            if (m_pDirector->IsScenePlaying(("T" + std::to_string(n)).c_str()))
                names.push_back("T" + std::to_string(n));
        return names;
    }
    PhysicsInteraction ContactAs(BasePayload* pPayload, uint32_t uCategory)
    {
        return PayloadFixture::ContactAs(pPayload, uCategory, 310.0f, 290.0f);
    }

    LabelHooks m_Hud;
    GadgetHooks* m_pPrevious = nullptr;
    DirectorService* m_pDirector = nullptr;
};

// A 3000 ms fuse dropped at 10 000 counts 4 at the drop, then 3, 2 and 1
// above the payload, and in the step that reaches 13 000 shows 1 once more
// and explodes while still in play, then leaves; the label's bit is set at
// the drop and cleared as the bomb leaves.
TEST_F(FusedPayloadTest, TheCountdownRunsFourToOneAndTheBombExplodesInTheStepThatReachesItsTimer)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    m_pTaskMan->SetGameClock(10000);
    TimeBombPayload* pBomb = DropFused(kEquip_Grenade, 3000);
    ASSERT_NE(pBomb, nullptr);
    EXPECT_EQ(pBomb->GetTimer(), 13000u);
    EXPECT_EQ(m_Hud.m_Bits, std::vector<bool>{true});
    g_pWatched = pBomb;
    ExplosionMan::GetHooks().PlayEffect = &WatchEffect;
    std::vector<uint32_t> shownAt;
    uint32_t uLast = 0;
    while (pBomb->IsInPlay() && Now() < 14000)
    {
        uLast = Now();
        Step();
        shownAt.push_back(m_Hud.m_Numbers.back());
    }
    EXPECT_FALSE(pBomb->IsInPlay());
    EXPECT_EQ(uLast, 13003u) << "the first step at or past the timer";
    EXPECT_EQ(shownAt.front(), 4u);
    EXPECT_EQ(shownAt.back(), 1u);
    std::vector<uint32_t> distinct;
    for (uint32_t u : shownAt)
        if (distinct.empty() || distinct.back() != u)
            distinct.push_back(u);
    EXPECT_EQ(distinct, (std::vector<uint32_t>{4, 3, 2, 1}));
    EXPECT_EQ(m_Hud.m_fOffsetY, 10.0f);
    ASSERT_FALSE(g_InPlayAtBlast.empty());
    EXPECT_TRUE(g_InPlayAtBlast.front()) << "the explosion comes before the removal";
    EXPECT_EQ(m_Hud.m_Bits.back(), false);
}

// The seconds shown and the warning scene's number, by the time left.
TEST(TimeBombNumbers, SecondsShownAndWarningScenesByTimeLeft)
{
    const struct
    {
        uint32_t uTimer, uTime, uShown;
    } kShown[] = {{13000, 10000, 4}, {13000, 10001, 3}, {13000, 11000, 3}, {13000, 11001, 2}, {13000, 12999, 1},
                  {13000, 13000, 1}, {13000, 13020, 1}, {13000, 14100, 0},  {13000, 15000, 99}, {300000, 0, 99}};
    for (const auto& c : kShown)
        EXPECT_EQ(TimeBombPayload::CountdownSeconds(c.uTimer, c.uTime), c.uShown) << c.uTimer << " at " << c.uTime;
    const struct
    {
        uint32_t uLeft;
        int32_t nScene;
    } kScenes[] = {{2800, 3}, {2700, 2}, {4800, 5}, {799, 0}, {800, 1}};
    for (const auto& c : kScenes)
        EXPECT_EQ(PayloadCommon::WarningSeconds(c.uLeft), c.nScene) << c.uLeft;
}

// Coming to rest with 2800 ms left plays "TimedPayload3", with 2700
// "TimedPayload2"; a bomb without a fuse never explodes by itself, clears
// the label's bit and plays no scene; the same rest while simulating plays
// nothing either.
TEST_F(FusedPayloadTest, RestingPlaysTheWarningOfTheSecondsLeftAndAnUnfusedBombNeverGoesOff)
{
    PAYLOAD_NEEDS_DATA();
    WriteEquipFile("Grenade.txt", "Grenade = { Payload = { PayloadID = \"kPayload_Grenade\"; StoryName = \"Grenade\"; "
                                  "ExplosionEffect = \"GrenadeExplosionFX\"; HardTimeOut = 0; } }\n");
    Start();
    StartDirector();
    const struct
    {
        uint32_t uFuse;
        const char* pszScene;
    } kCases[] = {{2800, "T3"}, {2700, "T2"}};
    for (const auto& c : kCases)
    {
        m_pDirector->StopAll();
        TimeBombPayload* pBomb = DropFused(kEquip_Grenade, static_cast<int32_t>(c.uFuse));
        pBomb->OnSettled();
        EXPECT_TRUE(pBomb->IsSettled());
        EXPECT_EQ(PlayingScenes(), std::vector<std::string>{c.pszScene}) << c.uFuse;
        pBomb->RemoveFromPlay();
    }

    m_pDirector->StopAll();
    m_Hud.m_Bits.clear();
    TimeBombPayload* pBomb = DropFused(kEquip_Grenade, -1);
    EXPECT_EQ(pBomb->GetTimer(), TimeBombPayload::kNoTimer);
    EXPECT_EQ(m_Hud.m_Bits, std::vector<bool>{false});
    pBomb->OnSettled();
    EXPECT_TRUE(PlayingScenes().empty());
    Step(400);
    EXPECT_TRUE(pBomb->IsInPlay()) << "no fuse: no explosion";
}

// Removing an armed bomb clears the label's bit even while another armed
// bomb is still in play; a fuse of 0 is reported and goes off at once.
TEST_F(FusedPayloadTest, RemovingAnArmedBombClearsTheLabelAndAZeroFuseGoesOffAtOnce)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    TimeBombPayload* pFirst = DropFused(kEquip_ClusterBomb, 3000, 200.0f, 300.0f);
    TimeBombPayload* pSecond = DropFused(kEquip_ClusterBomb, 3000, 400.0f, 300.0f);
    ASSERT_NE(pFirst, pSecond);
    pFirst->RemoveFromPlay();
    EXPECT_TRUE(pSecond->IsInPlay());
    EXPECT_EQ(m_Hud.m_Bits.back(), false);
    pSecond->RemoveFromPlay();

    AssertCatcher asserts;
    TimeBombPayload* pBomb = DropFused(kEquip_Grenade, 0);
    EXPECT_TRUE(asserts.Saw("m_Ld.m_Timer.Get() > pDrop->m_Time"));
    Step();
    EXPECT_FALSE(pBomb->IsInPlay());
}

// The bombs' contacts by class, fuse and category: the thrown bomb ignores
// everything but restarts its grace on the active grub; a cluster bomblet
// bursts on land, grubs, obstacles and barrels, a scatter bomblet passes
// barrels; neither bursts on another payload or a cavern border, so
// bomblets never set each other off.
TEST_F(FusedPayloadTest, BombsAndBombletsReactToTheirContactsByCategory)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    using namespace PayloadCommon;
    const uint32_t kAll[] = {kCat_Landscape, kCat_Grub,      kCat_Payload,       kCat_Obstacle,      kCat_ActiveGrub,
                             kCat_Barrel,    kCat_CavernBorderL, kCat_CavernBorderR, kCat_CavernBorderT};
    const struct
    {
        int32_t EquipID;
        int32_t Kind;
        const char* pszBursting; // one letter per category of kAll: B bursts
    } kCases[] = {{kEquip_ClusterBomb, kPayload_ClusterBomb, "BB-BBB---"},
                  {kEquip_ScatterBomb, kPayload_ScatterBomb, "BB-BB----"}};
    for (const auto& c : kCases)
        for (size_t i = 0; i < std::size(kAll); ++i)
        {
            // A bomblet: the item's second entry, dropped without a fuse.
            PayloadDrop drop = ItemDrop(c.EquipID, 300.0f, 300.0f);
            drop.m_PayloadIndex = 1;
            TimeBombPayload* pBomblet = DropAndFind(drop);
            ASSERT_NE(pBomblet, nullptr);
            s_Effects.clear();
            pBomblet->OnContact(ContactAs(pBomblet, kAll[i]));
            const bool bBursts = c.pszBursting[i] == 'B';
            EXPECT_EQ(!pBomblet->IsInPlay(), bBursts) << c.Kind << " category " << kAll[i];
            EXPECT_EQ(!s_Effects.empty(), bBursts) << c.Kind << " category " << kAll[i];
            if (bBursts)
            {
                EXPECT_EQ(s_Effects.front().rfind("BombletExplosionFX@310,290", 0), 0u) << s_Effects.front();
            }
            if (pBomblet->IsInPlay())
                pBomblet->RemoveFromPlay();

            // The thrown bomb with its grace: nothing bursts it.
            drop = ItemDrop(c.EquipID, 300.0f, 300.0f);
            drop.m_FuseTime = 3000;
            TimeBombPayload* pBomb = DropAndFind(drop);
            ASSERT_NE(pBomb, nullptr);
            for (int n = 0; n < 5; ++n)
                pBomb->UpdateLaunchGrace();
            pBomb->OnContact(ContactAs(pBomb, kAll[i]));
            EXPECT_TRUE(pBomb->IsInPlay());
            EXPECT_EQ(pBomb->GetGraceSteps(), kAll[i] == kCat_ActiveGrub ? 0u : 5u) << kAll[i];
            pBomb->RemoveFromPlay();
        }
}

// A bomb's blast drops its bomblets from the second entry without a fuse:
// the bomb is fused with no chain countdown, each bomblet unfused with the
// countdown at 2, falling by one each update.
TEST_F(FusedPayloadTest, TheBlastDropsUnfusedBombletsWhoseChainCountdownStartsAtTwo)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    auto* pBomb = static_cast<ClusterBombPayload*>(DropFused(kEquip_ClusterBomb, 3000));
    EXPECT_TRUE(pBomb->IsFused());
    EXPECT_EQ(pBomb->GetChainCountdown(), 0u);
    pBomb->Explode();
    pBomb->RemoveFromPlay();
    uint32_t uBomblets = 0;
    for (uint32_t i = 0; i < m_pMan->GetPoolSize(kPayload_ClusterBomb); ++i)
    {
        auto* p = Payload<ClusterBombPayload>(kPayload_ClusterBomb, i);
        if (!p->IsInPlay())
            continue;
        ++uBomblets;
        EXPECT_FALSE(p->IsFused());
        EXPECT_EQ(p->GetPayloadIndex(), 1u);
        EXPECT_EQ(p->GetChainCountdown(), 2u);
        EXPECT_EQ(p->GetTimer(), TimeBombPayload::kNoTimer);
    }
    EXPECT_EQ(uBomblets, 5u);
    auto* pBomblet = Payload<ClusterBombPayload>(kPayload_ClusterBomb, 1);
    pBomblet->LogicalUpdate(Now());
    EXPECT_EQ(pBomblet->GetChainCountdown(), 1u);
    pBomblet->LogicalUpdate(Now());
    pBomblet->LogicalUpdate(Now());
    EXPECT_EQ(pBomblet->GetChainCountdown(), 0u);
}

// Dynamite takes its entry's fuse whatever the player chose, 0xFFFFFFFF
// none, and keeps its grace against the thrower on every update.
TEST_F(FusedPayloadTest, DynamiteGoesOffItsOwnFuseAfterTheDropAndNeverWithoutOne)
{
    PAYLOAD_NEEDS_DATA();
    const std::string file = ReadEquipFile("Dynamite.txt");
    Start();
    for (const int32_t nFuse : {-1, 1000, 3000})
    {
        m_pTaskMan->SetGameClock(20000);
        TimeBombPayload* pBomb = DropFused(kEquip_Dynamite, nFuse);
        EXPECT_EQ(pBomb->GetTimer(), 25000u) << nFuse;
        pBomb->UpdateLaunchGrace();
        pBomb->LogicalUpdate(Now());
        EXPECT_EQ(pBomb->GetGraceSteps(), 0u);
        EXPECT_TRUE(pBomb->IsLaunchGrace());
        pBomb->RemoveFromPlay();
    }
    std::string never = file;
    const size_t at = never.find("FuseDelayOverride = 5000");
    ASSERT_NE(at, std::string::npos);
    never.replace(at, std::strlen("FuseDelayOverride = 5000"), "FuseDelayOverride = 4294967295; HardTimeOut = 0");
    WriteEquipFile("Dynamite.txt", never);
    Restart();
    TimeBombPayload* pBomb = DropFused(kEquip_Dynamite, 3000);
    EXPECT_EQ(pBomb->GetTimer(), TimeBombPayload::kNoTimer);
    Step(300);
    EXPECT_TRUE(pBomb->IsInPlay());
}

// A grenade that enters water stops, sinks at half gravity whatever the skim
// test did, and when its fuse runs out below the line leaves play without a
// blast.
TEST_F(FusedPayloadTest, AGrenadeInWaterSinksSlowlyAndLeavesWithoutABlast)
{
    PAYLOAD_NEEDS_DATA();
    WriteEquipFile("Grenade.txt", "Grenade = { Payload = { PayloadID = \"kPayload_Grenade\"; StoryName = \"Grenade\"; "
                                  "ExplosionEffect = \"GrenadeExplosionFX\"; WaterSkimAngle = 2.0; "
                                  "BarrierDepthOffset = -400.0; } }\n");
    Start();
    SetWaterLevel(100.0f);
    TimeBombPayload* pBomb = DropFused(kEquip_Grenade, 500, 300.0f, 99.0f, 300.0f, -100.0f);
    pBomb->UpdateBarrier();
    EXPECT_TRUE(pBomb->IsBelowWater());
    const PhysicsAvatar& a = pBomb->GetAvatar().GetAvatar();
    EXPECT_EQ(a.m_vVel.x, 0.0f);
    EXPECT_EQ(a.m_vVel.y, 0.0f);
    EXPECT_EQ(pBomb->GetGravityFactor(), 0.5f);
    s_Effects.clear();
    Step(20);
    EXPECT_FALSE(pBomb->IsInPlay());
    EXPECT_TRUE(s_Effects.empty());
}

// Each kind's snapshot: its own words first, its size, and a bomb saved
// mid-life and loaded repeats its next 100 steps byte for byte.
TEST_F(FusedPayloadTest, SnapshotsHoldTheKindsWordsFirstAndRepeatAfterALoad)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    MatchSpec::SetRoundGravityFactor(0, -300.0f);
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    const struct
    {
        int32_t EquipID;
        uint32_t uSize;
        uint32_t uTimerAt; // the byte where the timer's word lies
    } kCases[] = {{kEquip_Grenade, 153, 0}, {kEquip_ClusterBomb, 161, 8}, {kEquip_ScatterBomb, 161, 8},
                  {kEquip_Dynamite, 153, 0}};
    for (const auto& c : kCases)
    {
        m_pTaskMan->SetGameClock(10000);
        TimeBombPayload* pBomb = DropFused(c.EquipID, 4000, 300.0f, 600.0f, 100.0f, 200.0f);
        ASSERT_EQ(pBomb->GetDataSize(), c.uSize);
        std::vector<uint8_t> image(c.uSize, 0xAB);
        ASSERT_EQ(pBomb->SaveData(image.data()), c.uSize);
        uint32_t uTimer = 0;
        std::memcpy(&uTimer, &image[c.uTimerAt], 4);
        EXPECT_EQ(uTimer, c.EquipID == kEquip_Dynamite ? 15000u : 14000u);
        if (c.uTimerAt == 8)
        {
            uint32_t auWords[2] = {9, 9};
            std::memcpy(auWords, image.data(), 8);
            EXPECT_EQ(auWords[0], 0u) << "no chain countdown";
            EXPECT_EQ(auWords[1], 1u) << "fused";
        }
        Step(5);
        ExpectTheSameStepsAfterALoad(pBomb, std::to_string(c.EquipID), true);
        if (pBomb->IsInPlay())
            pBomb->RemoveFromPlay();
    }
}
