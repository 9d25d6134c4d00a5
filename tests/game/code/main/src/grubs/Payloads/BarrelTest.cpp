// The explosive barrel: its drops (the landscape objects' hook, 5 higher),
// what ends it (any damage at once, a lit fuse 2500 ms later or 625 ms of
// the simulation's clock), its blast on the turn's story, the barrel bot's
// questions through the installed links, and its 157-byte snapshot.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PayloadTestSupport.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/Barrel.h"
#include "grubs/Payloads/PayloadLinks.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/InteractionBots.h"
#include "grubs/World/RandomLandObjectMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/PayloadData.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/TaskMan.h"
#include "support/AssertCatcher.h"

namespace
{
// The stories closed while it is installed, by their words.
class BarrelStories : public RecordingStories
{
public:
    StoryId Close(StoryHelper* pHelper) override
    {
        const StoryId id = RecordingStories::Close(pHelper);
        m_Closed.push_back(Words(id));
        return id;
    }
    std::vector<std::string> m_Closed;
};
} // namespace

class BarrelTest : public PayloadFixture
{
protected:
    void SetUp() override
    {
        PayloadFixture::SetUp();
        if (m_bHaveData)
            PayloadData::Load();
    }
    void TearDown() override
    {
        PayloadLinks::Install(false);
        PayloadFixture::TearDown();
    }
    Barrel* BarrelAt(uint32_t i = 0) { return static_cast<Barrel*>(m_pMan->GetPoolPayload(kPayload_Barrel, i)); }
    // A barrel put straight into play (as a script would) at the point.
    Barrel* Place(float x, float y)
    {
        PayloadDrop drop;
        drop.m_StoryID = m_pStories->Make({});
        Script::Datum* pDatum = PayloadData::GetDatum(kSP_Barrel);
        drop.m_Array = pDatum;
        drop.m_Time = Now();
        drop.m_Position[0] = x;
        drop.m_Position[1] = y;
        if (pDatum)
            pDatum->Release(); // the loaded data keeps it
        EXPECT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
        for (uint32_t i = 0; i < m_pMan->GetPoolSize(kPayload_Barrel); ++i)
            if (BarrelAt(i)->IsInPlay() && BarrelAt(i)->GetDropTime() == Now() &&
                BarrelAt(i)->GetAvatarPosition().x == x)
                return BarrelAt(i);
        return nullptr;
    }
};

// The landscape objects' barrels come in through the drop hook, 5 above the
// point, standing (no turning), with one point of health, no fuse and no
// time-out; with the links gone the hook drops nothing.
TEST_F(BarrelTest, TheLandscapeHookDropsABarrelFiveHigher)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    EXPECT_TRUE(m_pMan->HasPool(kPayload_Barrel));
    EXPECT_EQ(m_pMan->GetPoolSize(kPayload_Barrel), 16u);
    const float afXY[2] = {300.0f, 600.0f};
    RandomLandObjectMan::GetHooks().DropBarrel(afXY);
    EXPECT_FALSE(BarrelAt()->IsInPlay()) << "no payloads behind the hook yet";
    PayloadLinks::Install(true);
    RandomLandObjectMan::GetHooks().DropBarrel(afXY);
    Barrel* pBarrel = BarrelAt();
    ASSERT_TRUE(pBarrel->IsInPlay());
    EXPECT_EQ(pBarrel->GetAvatarPosition().x, 300.0f);
    EXPECT_EQ(pBarrel->GetAvatarPosition().y, 605.0f);
    EXPECT_EQ(pBarrel->GetHealth(), 1);
    EXPECT_FALSE(pBarrel->IsLit());
    EXPECT_EQ(pBarrel->GetHardTimeOut(), ~0u);
    EXPECT_EQ(pBarrel->GetOwnerGrub(), -1);
    EXPECT_TRUE(pBarrel->GetAvatar().TestFlags(0x2));
    PayloadLinks::Install(false);
    RandomLandObjectMan::GetHooks().DropBarrel(afXY);
    EXPECT_FALSE(BarrelAt(1)->IsInPlay());
}

// What ends a barrel, as a table: any damage blows it up in that update;
// a lit fuse 2500 ms after the light, a second light keeping the first
// fuse; nothing leaves it standing. The blast stands 2.75 above the barrel
// and tells the turn's story with the barrel's rule.
TEST_F(BarrelTest, DamageBlowsItUpAtOnceAndAFuseAfter2500ms)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    m_pStories.reset();
    auto* pStories = new BarrelStories();
    m_pStories.reset(pStories);
    m_pTurnStats->SetTurnStoryId(m_pStories->Make({}));
    pStories->m_Closed.clear();
    const struct
    {
        const char* pszCase;
        int nDamage;
        bool bLight;
        int nStepsToBlast; // -1: stands
    } kCases[] = {
        {"damage 1", 1, false, 1},
        {"damage 30", 30, false, 1},
        // The update at 33 x 76 ms after the light is the first at or past
        // its end.
        {"lit", 0, true, 77},
        {"nothing", 0, false, -1},
    };
    for (const auto& c : kCases)
    {
        s_Effects.clear();
        pStories->m_Closed.clear();
        Barrel* pBarrel = Place(300.0f, 300.0f);
        ASSERT_NE(pBarrel, nullptr) << c.pszCase;
        if (c.nDamage)
            pBarrel->AddPendingDamage(c.nDamage, false);
        const uint32_t uLit = Now();
        if (c.bLight)
        {
            pBarrel->LightFuse();
            EXPECT_EQ(pBarrel->GetFuseEnd(), uLit + 2500u) << c.pszCase;
        }
        int nSteps = 0;
        XVector2f at{};
        for (; nSteps < 100 && pBarrel->IsInPlay(); ++nSteps)
        {
            at = pBarrel->GetAvatarPosition();
            if (c.bLight && nSteps == 10)
            {
                pBarrel->LightFuse();
                EXPECT_EQ(pBarrel->GetFuseEnd(), uLit + 2500u) << "a second light keeps the fuse";
            }
            Step();
        }
        if (c.nStepsToBlast < 0)
        {
            EXPECT_TRUE(pBarrel->IsInPlay()) << c.pszCase;
            EXPECT_TRUE(s_Effects.empty()) << c.pszCase;
            pBarrel->RemoveFromPlay();
            continue;
        }
        EXPECT_EQ(nSteps, c.nStepsToBlast) << c.pszCase;
        ASSERT_EQ(s_Effects.size(), 1u) << c.pszCase;
        EXPECT_EQ(s_Effects[0].rfind("BazookaExplosionFX@", 0), 0u) << s_Effects[0];
        float fx = 0.0f, fy = 0.0f;
        ASSERT_EQ(std::sscanf(s_Effects[0].c_str(), "BazookaExplosionFX@%f,%f", &fx, &fy), 2) << s_Effects[0];
        EXPECT_NEAR(fy - at.y, 2.75f, 0.5f) << c.pszCase << ": the barrel barely moves in its last step";
        bool bStory = false;
        for (const std::string& words : pStories->m_Closed)
            bStory = bStory || words == "Source Script Gadget NullGadget Payload BarrelRound";
        EXPECT_TRUE(bStory) << c.pszCase;
    }
}

// A barrel dropped over the cave's floor lands and settles ("Idle") without
// a report: its contacts are read with the barrel sensor's categories.
TEST_F(BarrelTest, ItLandsAndSettlesOnItsOwnContacts)
{
    PAYLOAD_NEEDS_DATA();
    Start(true);
    MatchSpec::SetRoundGravityFactor(0, -300.0f);
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    AssertCatcher catcher;
    Barrel* pBarrel = Place(320.0f, 300.0f);
    ASSERT_NE(pBarrel, nullptr);
    for (int i = 0; i < 200 && !pBarrel->IsSettled(); ++i)
        Step();
    EXPECT_TRUE(pBarrel->IsSettled());
    EXPECT_TRUE(pBarrel->IsInPlay());
    EXPECT_LT(pBarrel->GetAvatarPosition().y, 300.0f);
    EXPECT_FALSE(catcher.Saw("Mismatch between Sensor"));
}

// Lit while the computer player simulates a shot, the fuse runs 625 ms of
// the simulation's clock.
TEST_F(BarrelTest, ASimulatedLightBurns625msOfTheSimulationClock)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    Barrel* pBarrel = Place(300.0f, 300.0f);
    ASSERT_NE(pBarrel, nullptr);
    m_TaskHooks.m_bSimulating = true;
    m_TaskHooks.m_SimulationTime = 777;
    pBarrel->LightFuse();
    m_TaskHooks.m_bSimulating = false;
    EXPECT_TRUE(pBarrel->IsLit());
    EXPECT_EQ(pBarrel->GetFuseEnd(), 777u + 625u);
}

// The barrel bot's questions through the installed links: a barrel is a
// barrel (a crate is not), its delayed destruction lights its fuse, its
// story words name it.
TEST_F(BarrelTest, TheBarrelBotsQuestionsThroughTheLinks)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    PayloadLinks::Install(true);
    Barrel* pBarrel = Place(300.0f, 300.0f);
    ASSERT_NE(pBarrel, nullptr);
    InteractionBotHooks& bots = InteractionBots_GetHooks();
    EXPECT_TRUE(bots.IsBarrel(pBarrel));
    EXPECT_TRUE(bots.IsPayload(pBarrel));
    EXPECT_FALSE(bots.IsCrate(pBarrel));
    EXPECT_FALSE(bots.IsBarrel(m_pMan->GetPoolPayload(kPayload_HealthCrate, 0)));
    EXPECT_FALSE(bots.IsBarrel(nullptr));
    const uint32_t uNow = Now();
    bots.DelayedDestruction(pBarrel);
    EXPECT_TRUE(pBarrel->IsLit());
    EXPECT_EQ(pBarrel->GetFuseEnd(), uNow + 2500u);
    // The entity's words go to the story being written.
    const StoryAppendWordsFunc pfnOld =
        SetStoryAppendWords([](StoryHelper* pHelper, const char* pszWords) { GetStoryHooks().AppendWords(pHelper, pszWords); });
    const StoryId Story = m_pStories->Make({});
    StoryHooks& rStory = GetStoryHooks();
    StoryHelper* pHelper = rStory.GetHelper();
    rStory.Open(pHelper, Story);
    pBarrel->DescribeAsSource(pHelper);
    pBarrel->DescribeAsTarget(pHelper);
    const StoryId Told = rStory.Close(pHelper);
    EXPECT_EQ(Words(Told), "Source Barrel Target Barrel");
    rStory.Release(Told);
    rStory.Release(Story);
    SetStoryAppendWords(pfnOld);
}

// 157 bytes: lit and the fuse end, then the base's 149; a barrel saved
// while its fuse burns and it falls repeats its next 100 steps, its blast
// and removal among them.
TEST_F(BarrelTest, SnapshotRepeatsAfterALoad)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    Barrel* pBarrel = Place(300.0f, 3000.0f);
    ASSERT_NE(pBarrel, nullptr);
    EXPECT_EQ(pBarrel->GetDataSize(), 157u);
    pBarrel->LightFuse();
    pBarrel->SetHealth(1);
    std::vector<uint8_t> image(157, 0xAB);
    EXPECT_EQ(pBarrel->SaveData(image.data()), 157u);
    uint32_t uLit = 0, uEnd = 0;
    std::memcpy(&uLit, &image[0], 4);
    std::memcpy(&uEnd, &image[4], 4);
    EXPECT_EQ(uLit, 1u);
    EXPECT_EQ(uEnd, Now() + 2500u);
    Step(5);
    const uint32_t uClock = Now();
    std::vector<uint8_t> world(m_pWorld->Man().GetDataSize()), saved(157);
    m_pWorld->Man().SaveData(world.data());
    pBarrel->SaveData(saved.data());
    std::vector<std::vector<uint8_t>> first;
    for (int i = 0; i < 100; ++i)
    {
        Step();
        first.emplace_back(157);
        pBarrel->SaveData(first.back().data());
    }
    EXPECT_FALSE(pBarrel->IsInPlay()) << "the fuse burnt out within the 100 steps";
    m_pWorld->Man().LoadData(world.data());
    m_pWorld->Man().PostLoad();
    pBarrel->LoadData(saved.data());
    pBarrel->PostLoad();
    m_pTaskMan->SetGameClock(uClock);
    for (int i = 0; i < 100; ++i)
    {
        Step();
        std::vector<uint8_t> again(157);
        pBarrel->SaveData(again.data());
        ASSERT_EQ(again, first[static_cast<size_t>(i)]) << "step " << i;
    }
}
