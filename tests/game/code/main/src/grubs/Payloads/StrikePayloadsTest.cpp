// The strike payloads: the strike's announcement by its last payload, the
// meteor's own contact rule and water, and the snapshots of both.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "PayloadTestSupport.h"
#include "grubs/Payloads/StrikePayloads.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/Match/MatchSpec.h"


class StrikePayloadsTest : public PayloadFixture
{
};

// A strike of five announces on its fifth activation only; a watcher
// expecting six of five never; a bomb without a watcher never.
TEST_F(StrikePayloadsTest, TheLastPayloadOfAStrikeAnnouncesIt)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    for (uint32_t uExpected : {5u, 6u})
    {
        QorPtr<BaseGadget> pGadget(QorNewTask<BaseGadget>());
        pGadget->SetExpectedPayloadCount(uExpected);
        std::vector<bool> last;
        for (uint32_t i = 0; i < 5; ++i)
        {
            PayloadDrop drop = ItemDrop(kEquip_AirStrike, 100.0f + 20.0f * float(i), 600.0f);
            drop.m_pWatcher = pGadget.Get();
            ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
            last.push_back(StrikeAnnouncement::IsLastOfStrike(*m_pMan->GetPoolPayload(kPayload_AirStrike, i)));
        }
        EXPECT_EQ(last, (std::vector<bool>{false, false, false, false, uExpected == 5})) << uExpected;
        for (uint32_t i = 0; i < 5; ++i)
            m_pMan->GetPoolPayload(kPayload_AirStrike, i)->RemoveFromPlay();
    }
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kEquip_AirStrike, 100.0f, 600.0f))));
    EXPECT_FALSE(StrikeAnnouncement::IsLastOfStrike(*m_pMan->GetPoolPayload(kPayload_AirStrike, 0)));
}

// The meteor bursts on land and obstacles where it touches them, and passes
// barrels and other payloads (meteors included).
TEST_F(StrikePayloadsTest, AMeteorBurstsOnLandAndObstaclesOnly)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    const struct
    {
        const char* pszTags;
        bool bBursts;
    } kCases[] = {{"<Landscape>", true}, {"<Object>", true}, {"<Barrel>", false}, {"<Payload>", false}};
    for (const auto& c : kCases)
    {
        s_Effects.clear();
        ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kEquip_Doomsday, 300.0f, 600.0f))));
        DoomsdayPayload* pMeteor = static_cast<DoomsdayPayload*>(m_pMan->GetPoolPayload(kPayload_Doomsday, 0));
        ASSERT_TRUE(pMeteor->IsInPlay());
        AvatarHandle other;
        other.Create(kAS_Circle, -1);
        Postmaster::ClassifyAvatar(c.pszTags, other);
        PhysicsInteraction contact{};
        contact.m_vPoint = {301.0f, 590.0f};
        contact.m_A = pMeteor->GetAvatar();
        contact.m_B = other;
        pMeteor->OnContact(contact);
        EXPECT_EQ(!pMeteor->IsInPlay(), c.bBursts) << c.pszTags;
        EXPECT_EQ(s_Effects, c.bBursts ? std::vector<std::string>{"BazookaExplosionFX@301,590"}
                                       : std::vector<std::string>{})
            << c.pszTags;
        if (pMeteor->IsInPlay())
            pMeteor->RemoveFromPlay();
        other.Destroy();
    }
}

// Water takes the meteor out of play with no blast.
TEST_F(StrikePayloadsTest, AMeteorInWaterLeavesWithoutABlast)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kEquip_Doomsday, 300.0f, 600.0f, 0.0f, -300.0f))));
    BasePayload* pMeteor = m_pMan->GetPoolPayload(kPayload_Doomsday, 0);
    SetWaterLevel(590.0f);
    for (int i = 0; i < 30 && pMeteor->IsInPlay(); ++i)
        Step();
    EXPECT_FALSE(pMeteor->IsInPlay());
    EXPECT_TRUE(s_Effects.empty());
}

// The air strike's bomb and the meteor keep the projectile's 149 bytes; each
// saved in its fall and loaded repeats its next 100 steps byte for byte.
TEST_F(StrikePayloadsTest, SnapshotsOfABombAndAMeteorRepeatAfterALoad)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    MatchSpec::SetRoundGravityFactor(0, -300.0f);
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    for (const auto& kind : {std::pair{kEquip_AirStrike, kPayload_AirStrike}, std::pair{kEquip_Doomsday, kPayload_Doomsday}})
    {
        SCOPED_TRACE(kind.first);
        ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kind.first, 300.0f, 700.0f, 40.0f, -100.0f))));
        BasePayload* pPayload = m_pMan->GetPoolPayload(kind.second, 0);
        ASSERT_TRUE(pPayload->IsInPlay());
        const uint32_t uSize = pPayload->GetDataSize();
        EXPECT_EQ(uSize, 149u);
        Step(5);
        EXPECT_GE(ExpectTheSameStepsAfterALoad(pPayload, std::to_string(kind.first), true), 10u);
        if (pPayload->IsInPlay())
            pPayload->RemoveFromPlay();
    }
}
