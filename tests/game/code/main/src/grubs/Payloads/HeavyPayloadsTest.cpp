// The bunker buster and the monolith: the buster's burrows within its
// budget and its bursts past it, on hard land, in an indestructible round
// and on grubs, its indifference to payloads; the monolith's grub strikes
// with their five-update wait, its impacts up to its budget, what it lets
// be; and both kinds' snapshots.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "PayloadTestSupport.h"
#include "grubs/Gadgets/StrikeWorld.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/HeavyPayloads.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/TaskMan.h"

using namespace PayloadCommon;

namespace
{
class IndestructibleRound : public StrikeHooks
{
public:
    bool IsTerrainIndestructible() override { return m_bIndestructible; }
    bool m_bIndestructible = false;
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

class HeavyPayloadTest : public PayloadFixture
{
protected:
    template <class T>
    T* Drop(int32_t EquipID, float x, float y)
    {
        return static_cast<T*>(DropAndFind(ItemDrop(EquipID, x, y)));
    }
    void SetBudget(const char* pszItem, uint32_t uBudget)
    {
        const std::string file = std::string(pszItem) + ".txt";
        WriteEquipFile(file, Replace(ReadEquipFile(file), "MaxNumBounces = 3;",
                                     "MaxNumBounces = " + std::to_string(uBudget) + ";"));
    }
};

// "MaxNumBounces" 3: three land contacts burrow (slowly down, no wind or
// gravity until the next update, still in play), the fourth bursts it at
// the payload. Hard land or an indestructible round bursts it at the first
// contact; a grub or an obstacle bursts it where it touched; another
// payload does nothing.
TEST_F(HeavyPayloadTest, TheBunkerBusterBurrowsWithinItsBudgetAndBurstsPastIt)
{
    PAYLOAD_NEEDS_DATA();
    SetBudget("BunkerBuster", 3);
    Start();
    BunkerBusterPayload* pBuster = Drop<BunkerBusterPayload>(kEquip_BunkerBuster, 300.0f, 300.0f);
    ASSERT_NE(pBuster, nullptr);
    EXPECT_EQ(pBuster->GetMaxLandContacts(), 3u);
    for (uint32_t i = 1; i <= 3; ++i)
    {
        s_Effects.clear();
        pBuster->OnContact(ContactAs(pBuster, kCat_Landscape, 300.0f, 300.0f));
        ASSERT_TRUE(pBuster->IsInPlay()) << i;
        EXPECT_TRUE(pBuster->IsBurrowing());
        EXPECT_EQ(pBuster->GetLandContacts(), i);
        EXPECT_TRUE(s_Effects.empty()) << i;
        const PhysicsAvatar& a = pBuster->GetAvatar().GetAvatar();
        EXPECT_EQ(a.m_vVel.x, 0.0f);
        EXPECT_EQ(a.m_vVel.y, -0.5f);
        EXPECT_EQ(pBuster->GetGravityFactor(), 0.0f);
        pBuster->LogicalUpdate(Now());
        EXPECT_FALSE(pBuster->IsBurrowing());
        EXPECT_EQ(pBuster->GetGravityFactor(), 1.0f);
    }
    pBuster->OnContact(ContactAs(pBuster, kCat_Landscape, 300.0f, 290.0f));
    EXPECT_FALSE(pBuster->IsInPlay());
    ASSERT_EQ(s_Effects.size(), 1u);

    IndestructibleRound round;
    StrikeHooks* pPrevious = SetStrikeHooks(&round);
    round.m_bIndestructible = true;
    pBuster = Drop<BunkerBusterPayload>(kEquip_BunkerBuster, 300.0f, 300.0f);
    pBuster->OnContact(ContactAs(pBuster, kCat_Landscape, 300.0f, 300.0f));
    EXPECT_FALSE(pBuster->IsInPlay()) << "an indestructible round";
    EXPECT_EQ(pBuster->GetLandContacts(), 1u);
    round.m_bIndestructible = false;
    SetStrikeHooks(pPrevious);

    const struct
    {
        uint32_t uCategory;
        bool bBursts;
    } kCases[] = {{kCat_Grub, true}, {kCat_ActiveGrub, true}, {kCat_Obstacle, true}, {kCat_Payload, false},
                  {kCat_Barrel, false}};
    for (const auto& c : kCases)
    {
        pBuster = Drop<BunkerBusterPayload>(kEquip_BunkerBuster, 300.0f, 300.0f);
        s_Effects.clear();
        pBuster->OnContact(ContactAs(pBuster, c.uCategory, 305.0f, 295.0f));
        EXPECT_EQ(!pBuster->IsInPlay(), c.bBursts) << c.uCategory;
        if (c.bBursts)
        {
            ASSERT_EQ(s_Effects.size(), 1u) << c.uCategory;
            EXPECT_EQ(s_Effects[0], "BazookaExplosionFX@305,295");
        }
        else
        {
            EXPECT_TRUE(s_Effects.empty()) << c.uCategory;
            EXPECT_EQ(pBuster->GetLandContacts(), 0u);
            pBuster->RemoveFromPlay();
        }
    }
}

// A grub is struck once, not again while it keeps touching, and again
// after five updates without touching; with "MaxNumBounces" 2 two land
// impacts leave it in play and the third ends it: three impact blasts and
// its own, four in all. Gravestones and mines do nothing.
TEST_F(HeavyPayloadTest, TheMonolithStrikesEachGrubOnceAndEndsPastItsBudget)
{
    PAYLOAD_NEEDS_DATA();
    SetBudget("Monolith", 2);
    Start();
    MonolithPayload* pSlab = Drop<MonolithPayload>(kEquip_Monolith, 300.0f, 300.0f);
    ASSERT_NE(pSlab, nullptr);
    EXPECT_EQ(pSlab->GetMaxImpacts(), 2u);
    const uint32_t uDrop = Now();
    EXPECT_GE(pSlab->GetNextGroan(), uDrop + 2000);
    EXPECT_LT(pSlab->GetNextGroan(), uDrop + 6000);

    // The grub, seen through the monolith's own sensor; each touch is one
    // update's contact.
    s_Effects.clear();
    pSlab->OnContact(ContactAs(pSlab, kCat_Grub, 300.0f, 300.0f));
    EXPECT_EQ(s_Effects.size(), 1u);
    EXPECT_EQ(pSlab->GetImpacts(), 1u);
    EXPECT_TRUE(pSlab->GetHit(0).IsValid());
    for (int i = 0; i < 8; ++i)
    {
        pSlab->LogicalUpdate(Now());
        pSlab->OnContact(ContactAs(pSlab, kCat_ActiveGrub, 300.0f, 300.0f));
    }
    EXPECT_EQ(s_Effects.size(), 1u) << "still touching";
    for (int i = 0; i < 4; ++i)
        pSlab->LogicalUpdate(Now());
    EXPECT_TRUE(pSlab->GetHit(0).IsValid()) << "four updates apart";
    pSlab->LogicalUpdate(Now());
    EXPECT_FALSE(pSlab->GetHit(0).IsValid()) << "five updates apart";
    pSlab->OnContact(ContactAs(pSlab, kCat_Grub, 300.0f, 300.0f));
    EXPECT_EQ(s_Effects.size(), 2u);
    EXPECT_EQ(pSlab->GetImpacts(), 2u);
    EXPECT_TRUE(pSlab->IsInPlay());

    // What it lets be, in its sensor's own categories.
    for (uint32_t uCategory : {6u, 8u})
    {
        pSlab->OnContact(ContactAs(pSlab, uCategory, 300.0f, 300.0f));
        EXPECT_EQ(s_Effects.size(), 2u) << uCategory;
    }

    // A fresh one: two land impacts keep it, the third ends it.
    pSlab->RemoveFromPlay();
    pSlab = Drop<MonolithPayload>(kEquip_Monolith, 300.0f, 300.0f);
    pSlab->GetAvatar().GetAvatar().SetVelocity({1.0f, -3.0f});
    s_Effects.clear();
    for (uint32_t i = 1; i <= 2; ++i)
    {
        pSlab->OnContact(ContactAs(pSlab, kCat_Landscape, 300.0f, 280.0f));
        EXPECT_TRUE(pSlab->IsInPlay()) << i;
        // The fall turns along the surface's normal, (0, 1) here.
        const PhysicsAvatar& a = pSlab->GetAvatar().GetAvatar();
        EXPECT_EQ(a.m_vVel.x, 0.0f);
    }
    pSlab->OnContact(ContactAs(pSlab, kCat_Obstacle, 310.0f, 270.0f));
    EXPECT_FALSE(pSlab->IsInPlay());
    EXPECT_EQ(s_Effects.size(), 4u);
    ASSERT_FALSE(s_Effects.empty());
    EXPECT_EQ(s_Effects.back(), "BazookaExplosionFX@310,270") << "put at the point before its own blast";
}

// Each kind's snapshot: its own words first, its size, and one saved
// mid-fall and loaded repeats its next 100 steps byte for byte.
TEST_F(HeavyPayloadTest, SnapshotsHoldTheKindsWordsFirstAndRepeatAfterALoad)
{
    PAYLOAD_NEEDS_DATA();
    // No land: what the blasts and burrows cut is not in these images.
    Start();
    MatchSpec::SetRoundGravityFactor(0, -300.0f);
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    m_pTaskMan->SetGameClock(10000);
    const struct
    {
        int32_t EquipID;
        uint32_t uSize;
        uint32_t uBudget; // the second word
    } kCases[] = {{kEquip_BunkerBuster, 158, 3}, {kEquip_Monolith, 305, 3}};
    for (const auto& c : kCases)
    {
        BasePayload* p = DropAndFind(ItemDrop(c.EquipID, 300.0f, 300.0f, 150.0f, 200.0f));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->GetDataSize(), c.uSize);
        std::vector<uint8_t> image(c.uSize, 0xAB);
        ASSERT_EQ(p->SaveData(image.data()), c.uSize);
        uint32_t auWords[3] = {};
        std::memcpy(auWords, image.data(), sizeof(auWords));
        if (c.EquipID == kEquip_BunkerBuster)
            EXPECT_EQ(auWords[1], c.uBudget);
        else
            EXPECT_EQ(auWords[2], c.uBudget);
        Step(3);
        EXPECT_GE(ExpectTheSameStepsAfterALoad(p, std::to_string(c.EquipID), true), 50u);
        if (p->IsInPlay())
            p->RemoveFromPlay();
        m_pTaskMan->SetGameClock(10000);
    }
}
