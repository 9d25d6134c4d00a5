// The strike payloads: the strike's announcement by its last payload, the
// meteor's own contact rule and water, and the snapshots of both.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "PayloadTestSupport.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/StrikePayloads.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/Match/MatchSpec.h"
#include "platform/audio/XAudioEventSystem.h"
#include "script/ScriptUtils.h"
#include "sound/XAudioManager.h"
#include "support/TestPaths.h"
#include "xbase/Rezur.h"


using namespace PayloadCommon;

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

// The strikes' announcements as the game hears them: the generated event
// project, read through an "audio:" root by the sound resource manager,
// plays the announcement each strike names by its event alone when, and
// only when, the strike's last bomb comes into play.
TEST_F(StrikePayloadsTest, TheLastBombOfAStrikeStartsItsAnnouncementFromTheGeneratedProject)
{
    PAYLOAD_NEEDS_DATA();
    const std::filesystem::path audio = std::filesystem::path(QOR_DATA_ROOT) / "Audio/PC";
    std::filesystem::create_directories(m_Dir.Path() / "Audio/PC");
    for (const auto& entry : std::filesystem::directory_iterator(audio))
        std::filesystem::copy_file(entry.path(), m_Dir.Path() / "Audio/PC" / entry.path().filename());
    m_pRoot->AddRoot("audio", "./Audio");
    Start();
    SoundResourceMan* pSound = QorNewTask<SoundResourceMan>();
    pSound->AddRef();
    ASSERT_NE(pSound->GetAudioManager(), nullptr);
    XAudioEventSystem* pSystem = static_cast<XAudioManager*>(pSound->GetAudioManager())->GetEventSystem();
    const struct
    {
        int32_t EquipID;
        int32_t Kind;
        const char* pszEvent;
    } kStrikes[] = {{kEquip_AirStrike, kPayload_AirStrike, "Fendle/Weapons/SoundBankMisc_AIRSTRIKE"},
                    {kEquip_NapalmStrike, kPayload_NapalmStrike, "Fendle/Weapons/SoundBankGame_NAPALM_FIRE"},
                    {kEquip_WaterStrike, kPayload_WaterStrike, "Fendle/Weapons/SoundBankMisc_AIRSTRIKE"}};
    for (const auto& strike : kStrikes)
    {
        SCOPED_TRACE(strike.EquipID);
        QorPtr<BaseGadget> pGadget(QorNewTask<BaseGadget>());
        pGadget->SetExpectedPayloadCount(5);
        std::vector<uint32_t> playing;
        for (uint32_t i = 0; i < 5; ++i)
        {
            PayloadDrop drop = ItemDrop(strike.EquipID, 100.0f + 20.0f * float(i), 600.0f);
            drop.m_pWatcher = pGadget.Get();
            ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(drop)));
            playing.push_back(pSystem->CountPlaying(strike.pszEvent));
        }
        EXPECT_EQ(playing, (std::vector<uint32_t>{0, 0, 0, 0, 1}));
        for (uint32_t i = 0; i < 5; ++i)
            m_pMan->GetPoolPayload(strike.Kind, i)->RemoveFromPlay();
        pSystem->StopEvents(strike.pszEvent, true);
        pSystem->Update();
    }
    pSound->Release();
    QorGetRezur()->ReleaseSingleton(CLSID_XAudioManager);
    EXPECT_EQ(XAudioManager::c_pTheInstance, nullptr);
}

// The meteor bursts on land, grubs (the one whose turn it is too) and
// obstacles where it touches them, and passes barrels, other payloads
// (meteors included) and the cavern's borders. The tagged rows go through
// the postmaster's classing of a body; the others give the category itself.
TEST_F(StrikePayloadsTest, AMeteorBurstsOnLandGrubsAndObstaclesOnly)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    const struct
    {
        const char* pszTags;
        uint32_t uCategory;
        bool bBursts;
    } kCases[] = {{"<Landscape>", 0, true},
                  {"<Object>", 0, true},
                  {"<Barrel>", 0, false},
                  {"<Payload>", 0, false},
                  {nullptr, kCat_Grub, true},
                  {nullptr, kCat_ActiveGrub, true},
                  {nullptr, kCat_CavernBorderL, false},
                  {nullptr, kCat_CavernBorderR, false},
                  {nullptr, kCat_CavernBorderT, false}};
    for (const auto& c : kCases)
    {
        s_Effects.clear();
        ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kEquip_Doomsday, 300.0f, 600.0f))));
        DoomsdayPayload* pMeteor = static_cast<DoomsdayPayload*>(m_pMan->GetPoolPayload(kPayload_Doomsday, 0));
        ASSERT_TRUE(pMeteor->IsInPlay());
        AvatarHandle other;
        PhysicsInteraction contact{};
        if (c.pszTags)
        {
            other.Create(kAS_Circle, -1);
            Postmaster::ClassifyAvatar(c.pszTags, other);
            contact.m_vPoint = {301.0f, 590.0f};
            contact.m_A = pMeteor->GetAvatar();
            contact.m_B = other;
        }
        else
            contact = ContactAs(pMeteor, c.uCategory, 301.0f, 590.0f);
        pMeteor->OnContact(contact);
        const std::string row = c.pszTags ? c.pszTags : "category " + std::to_string(c.uCategory);
        EXPECT_EQ(!pMeteor->IsInPlay(), c.bBursts) << row;
        EXPECT_EQ(s_Effects, c.bBursts ? std::vector<std::string>{"BazookaExplosionFX@301,590"}
                                       : std::vector<std::string>{})
            << row;
        if (pMeteor->IsInPlay())
            pMeteor->RemoveFromPlay();
        if (c.pszTags)
            other.Destroy();
    }
}

// The fire trail of a meteor that shows no mesh (its mesh entity has no
// instance): with no locator it follows the meteor's body; with a locator
// but no mesh to carry it, it is started where it is, neither
// bound to a node nor following the body. Either way it goes back to the
// pool as the meteor leaves play.
TEST_F(StrikePayloadsTest, AMeteorsFireTrailFollowsItsBodyOrStaysPutWithoutAMeshForItsLocator)
{
    PAYLOAD_NEEDS_DATA();
    std::string item = ReadEquipFile("Doomsday.txt");
    const std::string mesh = "PayloadMesh = \"Boulder\";";
    ASSERT_NE(item.find(mesh), std::string::npos);
    item.replace(item.find(mesh), mesh.size(), "PayloadMesh = \"\";");
    WriteEquipFile("Doomsday.txt", item);
    Start();
    EffectsMan* pEffects = QorNewTask<EffectsMan>();
    pEffects->AddRef();
    pEffects->Initialise();
    for (const char* pszLocator : {"", "Flame"})
    {
        SCOPED_TRACE(pszLocator);
        ASSERT_TRUE(XSUCCEEDED(
            Script::SetText(EquipData::GetDatum(kEquip_Doomsday), "Payload.FireTrailLocator", pszLocator)));
        ASSERT_TRUE(XSUCCEEDED(m_pMan->Drop(ItemDrop(kEquip_Doomsday, 300.0f, 600.0f))));
        DoomsdayPayload* pMeteor = static_cast<DoomsdayPayload*>(m_pMan->GetPoolPayload(kPayload_Doomsday, 0));
        ASSERT_NE(pMeteor->GetMesh(), nullptr);
        ASSERT_EQ(pMeteor->GetMesh()->GetView(), nullptr) << "the meteor shows no mesh";
        const int32_t nTrail = pMeteor->GetFireTrailEffect();
        ASSERT_NE(nTrail, -1);
        const BaseParticleEffect* pTrail = pEffects->GetEffect(nTrail);
        ASSERT_NE(pTrail, nullptr);
        EXPECT_TRUE(pTrail->IsEffectActive());
        EXPECT_EQ(pTrail->GetData().m_Flags[1] & BaseParticleEffect::kFlag_Bound, 0);
        const EffectsMan::Data& rData = pEffects->GetData();
        bool bFollows = false;
        for (uint32_t i = 0; i < rData.NumFollowing; ++i)
            bFollows = bFollows || (rData.FollowList[i] == static_cast<uint32_t>(nTrail) &&
                                    rData.FollowRecords[nTrail].uIdent == pMeteor->GetAvatar().GetIdent());
        EXPECT_EQ(bFollows, pszLocator[0] == 0);
        pMeteor->RemoveFromPlay();
        EXPECT_EQ(pMeteor->GetFireTrailEffect(), -1);
        EXPECT_TRUE(pTrail->IsFree());
    }
    pEffects->Shutdown();
    pEffects->Release();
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
