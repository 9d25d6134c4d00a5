// The electromagnet: its force law as a table (the range's edge, the
// attracting magnet's inner limit, the repelling one down to 1e-10, the cap
// and the side push with the capped force), untagged avatars left alone,
// the life span in turns and lightning's recharge, the computer player's
// bracket (the magnet keeps its avatar and leaves play once it settles; the
// payload manager steps only magnets that pull), the physics handlers'
// magnet questions through the links, and the 189-byte snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PayloadTestSupport.h"
#include "grubs/Payloads/ElectromagnetPayload.h"
#include "grubs/Payloads/PayloadAiHooks.h"
#include "grubs/Payloads/PayloadLinks.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/TaskMan.h"

namespace
{
// The story engine that answers the magnet's story values.
class MagnetStories : public RecordingStories
{
public:
    bool GetNumber(const char* pszName, float& rValue) override
    {
        const std::string name = pszName ? pszName : "";
        if (name == "InitialHealth")
        {
            rValue = 60.0f;
            return true;
        }
        if (name == "TurnLifeSpan")
        {
            rValue = 2.0f;
            return true;
        }
        return RecordingStories::GetNumber(pszName, rValue);
    }
};

// The tweaks the tests work with: range 100, inner limit 10, 2 at the edge,
// at most 50, tolerance 4.
const char kMagnetFile[] =
    "Electromagnet =\n{\n    Payload =\n    {\n        PayloadID = \"kPayload_Electromagnet\";\n"
    "        StoryName = \"Electromagnet\";\n        CollisionShape = \"Circle\";\n        CollisionRadius = 4.0;\n"
    "        Mass = 3.0;\n        GravityFactor = 0.0;\n        StaticAspects = \"<Magnet>\";\n"
    "        ExplosionEffect = \"BazookaExplosionFX\";\n        MaxRange = 100.0;\n        MinAttractRange = 10.0;\n"
    "        ForceAtMaxRange = 2.0;\n        MaxForce = 50.0;\n        Tolerance = 4.0;\n    }\n}\n";
} // namespace

class ElectromagnetTest : public PayloadFixture
{
protected:
    void TearDown() override
    {
        PayloadLinks::Install(false);
        if (m_pRound)
        {
            m_pRound->Release();
            m_pRound = nullptr;
        }
        PayloadFixture::TearDown();
    }
    void StartMagnets()
    {
        WriteEquipFile("Electromagnet.txt", kMagnetFile);
        Start();
        m_pStories.reset();
        m_pStories.reset(new MagnetStories());
        m_pRound = QorNewTask<BaseRoundStats>();
        m_pRound->AddRef();
    }
    ElectromagnetPayload* DropMagnet(float x, float y, bool bAttract)
    {
        PayloadDrop drop = ItemDrop(kEquip_Electromagnet, x, y);
        drop.m_Mode[1] = bAttract ? 1 : 0;
        EXPECT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
        for (uint32_t i = 0; i < m_pMan->GetPoolSize(kPayload_Electromagnet); ++i)
        {
            auto* p = static_cast<ElectromagnetPayload*>(m_pMan->GetPoolPayload(kPayload_Electromagnet, i));
            if (p->IsInPlay() && p->GetAvatarPosition().x == x)
                return p;
        }
        return nullptr;
    }
    void SetTurns(uint32_t n)
    {
        while (m_pRound->GetGameTurns() < n)
            m_pRound->IncrementGameTurns();
    }

    BaseRoundStats* m_pRound = nullptr;
};

// The force law on a target at a distance straight to the magnet's left
// (so no side push) or below it (the side push applies).
TEST_F(ElectromagnetTest, TheForceLaw)
{
    PAYLOAD_NEEDS_DATA();
    StartMagnets();
    ElectromagnetPayload* pPull = DropMagnet(300.0f, 300.0f, true);
    ElectromagnetPayload* pPush = DropMagnet(500.0f, 300.0f, false);
    ASSERT_NE(pPull, nullptr);
    ASSERT_NE(pPush, nullptr);
    EXPECT_EQ(pPull->GetStrength(), 1.0f);
    EXPECT_TRUE(pPull->IsAttracting());
    EXPECT_FALSE(pPush->IsAttracting());
    const float fJust = 99.99f;
    const float fAtJust = 2.0f * 100.0f * 100.0f / (fJust * fJust);
    const struct
    {
        const char* pszCase;
        bool bAttract;
        float dx, dy; // target - magnet
        float fx, fy; // the force added
    } kCases[] = {
        {"attract, at the range", true, -100.0f, 0.0f, 0.0f, 0.0f},
        {"attract, just inside", true, -fJust, 0.0f, fAtJust, 0.0f},
        {"attract, half the range", true, -50.0f, 0.0f, 8.0f, 0.0f},
        {"attract, at the inner limit", true, -10.0f, 0.0f, 50.0f, 0.0f},
        {"attract, inside the inner limit", true, -9.99f, 0.0f, 0.0f, 0.0f},
        {"repel, at the range", false, -100.0f, 0.0f, 0.0f, 0.0f},
        {"repel, half the range", false, -50.0f, 0.0f, -8.0f, 0.0f},
        {"repel, close in: capped", false, -1.0f, 0.0f, -50.0f + (4.0f - 1.0f) * -50.0f, 0.0f},
        {"repel, 1e-4 away: still pushed", false, -1e-4f, 0.0f, -50.0f + (4.0f - 1e-4f) * -50.0f, 0.0f},
        // Below the magnet: pushed down, and aside with the capped force.
        {"repel, just below", false, 0.0f, -2.0f, 4.0f * 50.0f, -50.0f},
    };
    for (const auto& c : kCases)
    {
        ElectromagnetPayload* p = c.bAttract ? pPull : pPush;
        const XVector2f m = p->GetAvatarPosition();
        XVector2f f{0.0f, 0.0f};
        p->AccumulateForce({m.x + c.dx, m.y + c.dy}, f);
        EXPECT_NEAR(f.x, c.fx, std::fabs(c.fx) * 1e-4f + 1e-4f) << c.pszCase;
        EXPECT_NEAR(f.y, c.fy, std::fabs(c.fy) * 1e-4f + 1e-4f) << c.pszCase;
        EXPECT_LE(std::fabs(f.y), 50.0f) << c.pszCase;
    }
    // Off, or out of play: nothing.
    pPull->RemoveFromPlay();
    XVector2f f{0.0f, 0.0f};
    pPull->AccumulateForce({250.0f, 300.0f}, f);
    EXPECT_EQ(f.x, 0.0f);
}

// Through the physics: a magnetic shell (tagged "<Magnetic>" with an
// "AffectedByMagnets") inside the range is pulled towards an attracting
// magnet; an untagged one beside it never moves.
TEST_F(ElectromagnetTest, OnlyMagneticPayloadsArePulled)
{
    PAYLOAD_NEEDS_DATA();
    WriteEquipFile("Bazooka.txt",
                   "Bazooka =\n{\n    Payload = { PayloadID = \"kPayload_Bazooka\"; StoryName = \"Bazooka\"; "
                   "CollisionShape = \"Circle\"; CollisionRadius = 2.0; Mass = 1.0; GravityFactor = 0.0; "
                   "StaticAspects = \"<Payload> <Magnetic>\"; AffectedByMagnets = 1.0; "
                   "ExplosionEffect = \"BazookaExplosionFX\"; }\n}\n");
    WriteEquipFile("Grenade.txt",
                   "Grenade =\n{\n    Payload = { PayloadID = \"kPayload_Grenade\"; StoryName = \"Grenade\"; "
                   "CollisionShape = \"Circle\"; CollisionRadius = 2.0; Mass = 1.0; GravityFactor = 0.0; "
                   "StaticAspects = \"<Payload>\"; ExplosionEffect = \"BazookaExplosionFX\"; }\n}\n");
    StartMagnets();
    ElectromagnetPayload* pMagnet = DropMagnet(300.0f, 300.0f, true);
    ASSERT_NE(pMagnet, nullptr);
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kEquip_Bazooka, 250.0f, 300.0f))));
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kEquip_Grenade, 250.0f, 320.0f))));
    BasePayload* pShell = m_pMan->GetPoolPayload(kPayload_Bazooka, 0);
    BasePayload* pGrenade = m_pMan->GetPoolPayload(kPayload_Grenade, 0);
    Step(5);
    EXPECT_GT(pShell->GetAvatarPosition().x, 250.0f) << "pulled towards the magnet";
    EXPECT_EQ(pGrenade->GetAvatarPosition().x, 250.0f) << "not magnetic";
    EXPECT_EQ(pGrenade->GetAvatarPosition().y, 320.0f);
}

// "TurnLifeSpan" 2 from turn count 5: on through turn 7, off at 8, and the
// magnet stays in play; lightning restores its health and a fresh span.
TEST_F(ElectromagnetTest, TheLifeSpanEndsAndLightningRecharges)
{
    PAYLOAD_NEEDS_DATA();
    StartMagnets();
    SetTurns(5);
    ElectromagnetPayload* p = DropMagnet(300.0f, 300.0f, true);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetActivationTurn(), 5u);
    EXPECT_EQ(p->GetLifeSpan(), 2);
    EXPECT_EQ(p->GetHealth(), 60);
    EXPECT_EQ(p->GetMaxHealth(), 60);
    for (uint32_t uTurn : {5u, 6u, 7u})
    {
        SetTurns(uTurn);
        Step();
        EXPECT_EQ(p->GetStrength(), 1.0f) << uTurn;
    }
    SetTurns(8);
    Step();
    EXPECT_EQ(p->GetStrength(), 0.0f);
    EXPECT_TRUE(p->IsInPlay());
    XVector2f f{0.0f, 0.0f};
    p->AccumulateForce({250.0f, 300.0f}, f);
    EXPECT_EQ(f.x, 0.0f) << "an inert magnet pulls nothing";

    p->AddPendingDamage(40, false);
    Step();
    EXPECT_EQ(p->GetHealth(), 20);
    EXPECT_TRUE(p->IsDamagedShown());
    const StoryId Story = m_pStories->Make({});
    StoryHooks& rStory = GetStoryHooks();
    StoryHelper* pHelper = rStory.GetHelper();
    rStory.Open(pHelper, Story);
    rStory.AppendWords(pHelper, "Lightning");
    const StoryId Strike = rStory.Close(pHelper);
    SetTurns(9);
    p->ApplyStory(Strike);
    EXPECT_EQ(p->GetStrength(), 1.0f);
    EXPECT_EQ(p->GetHealth(), 60);
    EXPECT_FALSE(p->IsDamagedShown());
    EXPECT_EQ(p->GetActivationTurn(), 9u);
    rStory.Release(Strike);
    rStory.Release(Story);

    s_Effects.clear();
    p->AddPendingDamage(60, false);
    Step();
    EXPECT_FALSE(p->IsInPlay()) << "health 0 blows it up";
    EXPECT_EQ(s_Effects.size(), 1u);
}

// While the computer player simulates: the magnet keeps its avatar at the
// bracket's end (flag 0x200 set at activation) and a simulated one leaves
// play as it settles. The payload manager steps only magnets that pull.
TEST_F(ElectromagnetTest, TheComputerPlayersBracket)
{
    PAYLOAD_NEEDS_DATA();
    StartMagnets();
    ElectromagnetPayload* p = DropMagnet(300.0f, 300.0f, true);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->GetAvatar().TestFlags(BasePayload::kAvatarFlag_KeptInSimulation));
    EXPECT_TRUE(p->GetTrigger().TestFlags(BasePayload::kAvatarFlag_KeptInSimulation));
    m_TaskHooks.m_bSimulating = true;
    p->OnSettled();
    m_TaskHooks.m_bSimulating = false;
    EXPECT_FALSE(p->IsInPlay());
    EXPECT_TRUE(p->GetAvatar().IsValid()) << "kept for the bracket's restore";
    EXPECT_TRUE(p->GetTrigger().IsValid());

    ElectromagnetPayload* pOn = DropMagnet(400.0f, 300.0f, true);
    ElectromagnetPayload* pOff = DropMagnet(500.0f, 300.0f, true);
    ASSERT_NE(pOn, nullptr);
    ASSERT_NE(pOff, nullptr);
    SetTurns(10);
    Step();
    ASSERT_EQ(pOn->GetStrength(), 0.0f);
    // Recharge one; the other stays off.
    const StoryId Story = m_pStories->Make({});
    StoryHooks& rStory = GetStoryHooks();
    StoryHelper* pHelper = rStory.GetHelper();
    rStory.Open(pHelper, Story);
    rStory.AppendWords(pHelper, "Lightning");
    const StoryId Strike = rStory.Close(pHelper);
    pOn->ApplyStory(Strike);
    rStory.Release(Strike);
    rStory.Release(Story);
    pOn->AddPendingDamage(1, false);
    pOff->AddPendingDamage(1, false);
    m_pMan->StepElectromagnets();
    EXPECT_EQ(pOn->GetHealth(), 59) << "stepped";
    EXPECT_EQ(pOff->GetHealth(), 60) << "not stepped: it pulls nothing";
}

// The physics handlers' questions through the links: a magnet answers its
// strength and polarity; a shell is no magnet.
TEST_F(ElectromagnetTest, ThePhysicsHandlersAskTheMagnet)
{
    PAYLOAD_NEEDS_DATA();
    StartMagnets();
    PayloadLinks::Install(true);
    ElectromagnetPayload* p = DropMagnet(300.0f, 300.0f, false);
    ASSERT_NE(p, nullptr);
    PhysicsGameHooks& rGame = PhysicsHandlers_GetGameHooks();
    EXPECT_TRUE(rGame.IsMagnet(p));
    EXPECT_FALSE(rGame.IsMagnet(m_pMan->GetPoolPayload(kPayload_Bazooka, 0)));
    EXPECT_FALSE(rGame.IsMagnet(nullptr));
    float fStrength = -1.0f;
    bool bPolarity = true;
    rGame.GetMagnet(p, &fStrength, &bPolarity);
    EXPECT_EQ(fStrength, 1.0f);
    EXPECT_FALSE(bPolarity);
    EXPECT_TRUE(rGame.IsCrate(m_pMan->GetPoolPayload(kPayload_HealthCrate, 0))) << "the crates' answers stay";
}

// 189 bytes: the magnet's 40 (padding zero) before the base's 149; a
// magnet saved while it falls repeats its next 100 steps.
TEST_F(ElectromagnetTest, SnapshotRepeatsAfterALoad)
{
    PAYLOAD_NEEDS_DATA();
    StartMagnets();
    SetTurns(3);
    ElectromagnetPayload* p = DropMagnet(300.0f, 3000.0f, true);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetDataSize(), 189u);
    std::vector<uint8_t> image(189, 0xAB);
    EXPECT_EQ(p->SaveData(image.data()), 189u);
    uint32_t uTurn = 0;
    std::memcpy(&uTurn, &image[0], 4);
    EXPECT_EQ(uTurn, 3u);
    EXPECT_EQ(image[9] | image[10] | image[11] | image[18] | image[19] | image[25] | image[26] | image[27], 0);
    p->SetGravityFactor(1.0f);
    Step(5);
    const uint32_t uClock = Now();
    std::vector<uint8_t> world(m_pWorld->Man().GetDataSize()), saved(189);
    m_pWorld->Man().SaveData(world.data());
    p->SaveData(saved.data());
    std::vector<std::vector<uint8_t>> first;
    for (int i = 0; i < 100; ++i)
    {
        Step();
        first.emplace_back(189);
        p->SaveData(first.back().data());
    }
    m_pWorld->Man().LoadData(world.data());
    m_pWorld->Man().PostLoad();
    p->LoadData(saved.data());
    p->PostLoad();
    m_pTaskMan->SetGameClock(uClock);
    for (int i = 0; i < 100; ++i)
    {
        Step();
        std::vector<uint8_t> again(189);
        p->SaveData(again.data());
        ASSERT_EQ(again, first[static_cast<size_t>(i)]) << "step " << i;
    }
}
