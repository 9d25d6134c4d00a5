// Fire and poison: the flame thrower's blob burning and pushing a grub at
// its limited rates, spending its energy, sparing the grub that fired it,
// pushing the way the flame or the grub goes; the fire fans the petrol bomb
// and the blob leave; the poison pellet arming, its cloud poisoning every
// grub inside on every update and following it until its life is over;
// and the three kinds' snapshots.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "PayloadTestSupport.h"
#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/FirePayloads.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadLinks.h"
#include "grubs/Physics/PhysicalEntity.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/Flame.h"
#include "grubs/World/FlameMan.h"
#include "grubs/World/PhysicsObject.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/TaskMan.h"
#include "support/TestPaths.h"
#include "xbase/QorPtr.h"

using namespace PayloadCommon;

namespace
{
// The stories delivered while it is installed, with their words and
// values: a delivery reopens the story just closed and closes the copy its
// target reads.
class FireStories : public RecordingStories
{
public:
    void Open(StoryHelper* pHelper, StoryId Base) override
    {
        m_bDelivery = Base != ~0u && Base == m_LastClosed;
        RecordingStories::Open(pHelper, Base);
    }
    StoryId Close(StoryHelper* pHelper) override
    {
        const StoryId id = RecordingStories::Close(pHelper);
        if (m_bDelivery)
            m_Delivered.push_back({Words(id), Get(id)});
        m_bDelivery = false;
        m_LastClosed = id;
        return id;
    }
    struct Delivered
    {
        std::string words;
        std::map<std::string, float> values;
    };
    // The delivered stories whose words hold the text.
    std::vector<Delivered> With(const std::string& text) const
    {
        std::vector<Delivered> found;
        for (const Delivered& d : m_Delivered)
            if (d.words.find(text) != std::string::npos)
                found.push_back(d);
        return found;
    }
    // Forgets what was delivered, and the story closed last (a story
    // reopened to add words to it is no delivery).
    void Clear()
    {
        m_Delivered.clear();
        m_LastClosed = ~0u;
    }
    std::vector<Delivered> m_Delivered;
    StoryId m_LastClosed = ~0u;
    bool m_bDelivery = false;
};

// The options' text with the flames' starting energy set, whatever the
// generated value is.
std::string WithFlameEnergy(std::string text, int32_t nEnergy)
{
    const std::string key = "FlameInitialEnergy = ";
    const size_t at = text.find(key);
    const size_t end = at == std::string::npos ? at : text.find(';', at);
    EXPECT_NE(end, std::string::npos) << "the options give the flames no energy";
    if (end != std::string::npos)
        text.replace(at, end - at, key + std::to_string(nEnergy));
    return text;
}
} // namespace

class FirePayloadTest : public PayloadFixture
{
protected:
    // The game options as generated, the flames' starting energy given, and
    // the world with a story engine that keeps what it closes.
    void StartFire(int32_t nEnergy = 100, bool bCave = false)
    {
        const std::filesystem::path options =
            std::filesystem::path(QOR_DATA_ROOT) / "commondata/Scripts/GameOptions.txt";
        std::string text;
        if (FILE* pFile = std::fopen(options.string().c_str(), "rb"))
        {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0;)
                text.append(buffer, n);
            std::fclose(pFile);
        }
        m_Dir.Write("Scripts/GameOptions.txt", WithFlameEnergy(text, nEnergy));
        GameOptions::Init();
        m_bOptions = true;
        GameOptions::Load();
        ASSERT_EQ(GameOptions::GetFlameInitialEnergy(), nEnergy);
        Start(bCave);
        m_pStories.reset();
        m_pKeeping = new FireStories();
        m_pStories.reset(m_pKeeping);
    }
    void TearDown() override
    {
        for (QorPtr<PhysicalEntity>& p : m_Grubs)
            p = nullptr;
        m_Grubs.clear();
        if (m_bOptions)
            GameOptions::Term();
        Flame::ResetHooks();
        PayloadFixture::TearDown();
    }
    template <class T>
    T* Drop(int32_t EquipID, float x, float y, float vx = 0.0f, float vy = 0.0f)
    {
        return static_cast<T*>(DropAndFind(ItemDrop(EquipID, x, y, vx, vy)));
    }
    // A grub: an entity with health, a facing and a body at the point.
    PhysicalEntity* AddGrub(float x, float y, int32_t nFacing = 0, int32_t nHealth = 100)
    {
        m_Grubs.emplace_back(QorNewTask<PhysicalEntity>());
        PhysicalEntity* p = m_Grubs.back().Get();
        p->CreateAvatar(kAS_Circle);
        p->GetAvatar().SetRadius(4.0f);
        p->GetAvatar().SetPosition({x, y});
        p->SetHealth(nHealth);
        p->SetFacing(nFacing);
        return p;
    }
    // The blob touching the grub, which its sensor sees as the category.
    PhysicsInteraction Touch(BasePayload* pBlob, PhysicalEntity* pGrub, uint32_t uCategory = kCat_Grub)
    {
        PhysicsMan& man = m_pWorld->Man();
        const AvatarIndex_t other = pGrub->GetAvatar().GetIdent();
        man.GetWork(other).m_auCategories[pBlob->GetAvatar().GetWork().m_nSensor] = uCategory;
        PhysicsInteraction contact{};
        contact.m_vPoint = pGrub->GetAvatar().GetAvatar().m_vPos;
        contact.m_vNormal = {0.0f, 1.0f};
        contact.m_A = pBlob->GetAvatar();
        contact.m_B = AvatarHandle(other, man.GetKey(other));
        return contact;
    }
    // A grub of the alliance (1 to 4) as the poison cloud senses it.
    AvatarHandle& AddBody(int32_t nAlliance, float x, float y)
    {
        PhysicalEntity* p = AddGrub(x, y);
        AvatarHandle& h = p->GetAvatar();
        h.SetMass(1.0f);
        char szTags[32];
        std::snprintf(szTags, sizeof(szTags), "<Alliance%d> <Grub>", nAlliance);
        Postmaster::ClassifyAvatar(szTags, h);
        h.Enable();
        h.SetPosition({x, y});
        return h;
    }
    size_t Count(const std::string& text) const { return m_pKeeping->With(text).size(); }

    FireStories* m_pKeeping = nullptr;
    std::vector<QorPtr<PhysicalEntity>> m_Grubs;
    bool m_bOptions = false;
};

// Touching the same grub on every update, the blob burns it once a second
// (updates 0, 31 and 62: a cooldown of 1000 falls by 33 and ends below 34)
// and pushes it once per 200 ms (every seventh update), each burn spending
// one energy; the burn's story carries the options' damage and push.
TEST_F(FirePayloadTest, ABlobBurnsAGrubOnceASecondAndPushesItOncePer200Ms)
{
    PAYLOAD_NEEDS_DATA();
    StartFire(100);
    auto* pBlob = Drop<FlameThrowerPayload>(kEquip_FlameThrower, 300.0f, 300.0f);
    ASSERT_NE(pBlob, nullptr);
    EXPECT_EQ(pBlob->GetEnergy(), 100);
    PhysicalEntity* pGrub = AddGrub(304.0f, 300.0f);
    std::vector<int> burns, pushes;
    for (int u = 0; u < 63; ++u)
    {
        if (u > 0)
            pBlob->LogicalUpdate(Now());
        m_pKeeping->Clear();
        pBlob->OnContact(Touch(pBlob, pGrub));
        for (const auto& c : m_pKeeping->With("Source Flame"))
        {
            if (c.values.at("Damage-Fire") > 0.0f)
                burns.push_back(u);
            if (c.values.at("Push-Force") > 0.0f)
                pushes.push_back(u);
            EXPECT_FLOAT_EQ(c.values.at("Push-Delta-y"), 0.94f);
        }
        ASSERT_TRUE(pBlob->IsInPlay()) << u;
    }
    EXPECT_EQ(burns, (std::vector<int>{0, 31, 62}));
    EXPECT_EQ(pushes, (std::vector<int>{0, 7, 14, 21, 28, 35, 42, 49, 56}));
    EXPECT_EQ(pBlob->GetEnergy(), 97);
    EXPECT_EQ(pBlob->GetBurnCooldown(), FlameThrowerPayload::kBurnCooldown);

    // The story's numbers are the options'.
    pBlob->RemoveFromPlay();
    pBlob = Drop<FlameThrowerPayload>(kEquip_FlameThrower, 300.0f, 300.0f);
    m_pKeeping->Clear();
    pBlob->OnContact(Touch(pBlob, pGrub));
    const auto burnt = m_pKeeping->With("Source Flame");
    ASSERT_EQ(burnt.size(), 1u);
    EXPECT_FLOAT_EQ(burnt[0].values.at("Damage-Fire"), static_cast<float>(GameOptions::GetFlameObjectDamage()));
    EXPECT_FLOAT_EQ(burnt[0].values.at("Push-Force"), GameOptions::GetFlameObjectPush());
}

// Whom a blob touches, and how: the grub that fired it is never touched;
// an entity without health is neither burnt nor spends energy; with one
// energy the blob goes at its first burn; the push goes the flame's way,
// or, when the flame is still, the grub's way, or left for a grub standing
// still facing right.
TEST_F(FirePayloadTest, TheBlobSparesItsFirerAndPushesTheWayTheFlameOrTheGrubGoes)
{
    PAYLOAD_NEEDS_DATA();
    StartFire(1);
    const struct
    {
        const char* pszCase;
        uint32_t uCategory;
        int32_t nHealth;
        float fBlobVx, fGrubVx;
        int32_t nFacing;
        bool bStory, bGoes;
        float fAcross;
    } kCases[] = {
        {"the firing grub", kCat_ActiveGrub, 100, 0.0f, 0.0f, 0, false, false, 0.0f},
        {"no health", kCat_Grub, 0, 0.0f, 0.0f, 0, false, false, 0.0f},
        {"flame going left", kCat_Grub, 100, -2.0f, 3.0f, 0, true, true, -0.34f},
        {"flame going right", kCat_Grub, 100, 2.0f, -3.0f, 1, true, true, 0.34f},
        {"still flame, grub going left", kCat_Grub, 100, 0.0f, -1.0f, 0, true, true, -0.34f},
        {"still flame, grub going right", kCat_Grub, 100, 0.0f, 1.0f, 1, true, true, 0.34f},
        {"all still, grub facing right", kCat_Grub, 100, 0.0f, 0.0f, 1, true, true, -0.34f},
        {"all still, grub facing left", kCat_Grub, 100, 0.0f, 0.0f, 0, true, true, 0.34f},
    };
    for (const auto& c : kCases)
    {
        auto* pBlob = Drop<FlameThrowerPayload>(kEquip_FlameThrower, 300.0f, 300.0f);
        ASSERT_NE(pBlob, nullptr) << c.pszCase;
        PhysicalEntity* pGrub = AddGrub(304.0f, 300.0f, c.nFacing, c.nHealth);
        pBlob->GetAvatar().GetAvatar().m_vVel = {c.fBlobVx, 0.0f};
        pGrub->GetAvatar().GetAvatar().m_vVel = {c.fGrubVx, 0.0f};
        m_pKeeping->Clear();
        pBlob->OnContact(Touch(pBlob, pGrub, c.uCategory));
        const auto stories = m_pKeeping->With("Source Flame");
        ASSERT_EQ(stories.size(), c.bStory ? 1u : 0u) << c.pszCase;
        EXPECT_EQ(!pBlob->IsInPlay(), c.bGoes) << c.pszCase;
        if (c.bStory)
            EXPECT_FLOAT_EQ(stories[0].values.at("Push-Delta-x"), c.fAcross) << c.pszCase;
        else
            EXPECT_EQ(pBlob->GetEnergy(), 1) << c.pszCase;
        if (pBlob->IsInPlay())
            pBlob->RemoveFromPlay();
    }
}

// The fire: the petrol bomb smashes on the land and its blast spills
// "FireCount" flames with the flames' own energy, which die out once the
// turns of "FireLifeSpan" have passed; the blob's flames carry the energy
// it has left; a blob wetted by water goes up in steam and leaves no fire.
TEST_F(FirePayloadTest, ThePetrolBombAndTheBlobLeaveFlamesThatBurnTheirTurnsAndDieOut)
{
    PAYLOAD_NEEDS_DATA();
    StartFire(40, true);
    // The flames count the round's turns.
    Flame::GetHooks().GetTurnNumber = [] {
        const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
        return pTurn ? pTurn->GetTurnNumber() : 0u;
    };
    QorPtr<FlameMan> pFlames(static_cast<FlameMan*>(FlameMan::c_class.GetCreateFunction()()));
    pFlames->Initialise();
    const auto active = [&] {
        std::vector<const Flame*> flames;
        for (uint32_t i = 0; i < FlameMan::kPoolSize; ++i)
            if (pFlames->GetFlame(i)->IsActive())
                flames.push_back(pFlames->GetFlame(i));
        return flames;
    };

    auto* pBomb = Drop<PetrolBombPayload>(kEquip_PetrolBomb, 300.0f, 300.0f, 0.0f, -300.0f);
    ASSERT_NE(pBomb, nullptr);
    s_Effects.clear();
    for (int n = 0; n < 100 && pBomb->IsInPlay(); ++n)
        Step();
    ASSERT_FALSE(pBomb->IsInPlay()) << "the bottle never reached the land";
    size_t nBlasts = 0;
    for (const std::string& e : s_Effects)
        nBlasts += e.rfind("PetrolBombExplosionFX@", 0) == 0 ? 1 : 0;
    EXPECT_EQ(nBlasts, 1u);
    std::vector<const Flame*> flames = active();
    ASSERT_EQ(flames.size(), 8u);
    const uint32_t uTurn = m_pTurnStats->GetTurnNumber();
    for (const Flame* p : flames)
    {
        EXPECT_EQ(p->GetData().Energy, 40) << "the flames' own energy";
        EXPECT_EQ(p->GetData().ExpiryTurn, uTurn + 2);
    }
    // A turn passes: still burning; the second: out.
    for (uint32_t t = 1; t <= 2; ++t)
    {
        m_pTurnStats->IncrementTurnNumber();
        for (uint32_t i = 0; i < FlameMan::kPoolSize; ++i)
            pFlames->GetFlame(i)->LogicalUpdate(Now());
        EXPECT_EQ(active().size(), t == 1 ? 8u : 0u) << t;
    }

    // A blob that burnt a grub once bursts on the land: its two flames
    // carry its 39.
    auto* pBlob = Drop<FlameThrowerPayload>(kEquip_FlameThrower, 300.0f, 300.0f, 0.0f, -300.0f);
    ASSERT_NE(pBlob, nullptr);
    pBlob->OnContact(Touch(pBlob, AddGrub(360.0f, 300.0f)));
    ASSERT_EQ(pBlob->GetEnergy(), 39);
    for (int n = 0; n < 100 && pBlob->IsInPlay(); ++n)
        Step();
    ASSERT_FALSE(pBlob->IsInPlay()) << "the blob never reached the land";
    flames = active();
    ASSERT_EQ(flames.size(), 2u);
    for (const Flame* p : flames)
        EXPECT_EQ(p->GetData().Energy, 39);

    // Wetted: steam, out of play, no blast and no fire.
    pFlames->BurnOutAll();
    for (uint32_t i = 0; i < FlameMan::kPoolSize; ++i)
        pFlames->GetFlame(i)->Extinguish(true);
    pBlob = Drop<FlameThrowerPayload>(kEquip_FlameThrower, 300.0f, 300.0f);
    pBlob->GetAvatar().SetFlags(kAF_InWater);
    s_Effects.clear();
    pBlob->LogicalUpdate(Now());
    EXPECT_FALSE(pBlob->IsInPlay());
    EXPECT_TRUE(s_Effects.empty());
    EXPECT_TRUE(active().empty());
    pFlames->Shutdown();
}

// The strikes' fires and the fires of burst barrels and burning objects
// last a few of the round's turns, as the petrol bomb's do, and then go
// out: a life counted in turns that reads like milliseconds (thousands of
// turns) would leave the land burning, and the grubs in it hopping, for
// the rest of the match. The napalm bomb and the meteor burst on the land
// and spill their flames; each flame dies out when its turns are over.
TEST_F(FirePayloadTest, StrikeBarrelAndObjectFiresBurnAFewTurnsAndDieOut)
{
    PAYLOAD_NEEDS_DATA();
    StartFire(40, true);
    Flame::GetHooks().GetTurnNumber = [] {
        const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
        return pTurn ? pTurn->GetTurnNumber() : 0u;
    };
    // The options' fires: a barrel's six flames and a burning object's,
    // each for two turns.
    EXPECT_EQ(GameOptions::GetNumFireFromBarrels(), 6u);
    EXPECT_EQ(GameOptions::GetLifeFireFromBarrels(), 2u);
    EXPECT_EQ(GameOptions::GetLifeFireFromPhysicsObject(), 2u);

    QorPtr<FlameMan> pFlames(static_cast<FlameMan*>(FlameMan::c_class.GetCreateFunction()()));
    pFlames->Initialise();
    const auto active = [&] {
        std::vector<const Flame*> flames;
        for (uint32_t i = 0; i < FlameMan::kPoolSize; ++i)
            if (pFlames->GetFlame(i)->IsActive())
                flames.push_back(pFlames->GetFlame(i));
        return flames;
    };
    const struct
    {
        const char* pszName;
        int32_t nEquip;
        size_t uFlames;
        uint32_t uTurns;
    } kCases[] = {{"napalm bomb", kEquip_NapalmStrike, 8u, 3u}, {"meteor", kEquip_Doomsday, 4u, 2u}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszName);
        BasePayload* pBomb = DropAndFind(ItemDrop(c.nEquip, 300.0f, 300.0f, 0.0f, -300.0f));
        ASSERT_NE(pBomb, nullptr);
        for (int n = 0; n < 200 && pBomb->IsInPlay(); ++n)
            Step();
        ASSERT_FALSE(pBomb->IsInPlay()) << "it never reached the land";
        const std::vector<const Flame*> flames = active();
        ASSERT_EQ(flames.size(), c.uFlames);
        const uint32_t uTurn = m_pTurnStats->GetTurnNumber();
        for (const Flame* p : flames)
            EXPECT_EQ(p->GetData().ExpiryTurn, uTurn + c.uTurns);
        // Burning through every turn but the last; out at the last.
        for (uint32_t t = 1; t <= c.uTurns; ++t)
        {
            m_pTurnStats->IncrementTurnNumber();
            for (uint32_t i = 0; i < FlameMan::kPoolSize; ++i)
                pFlames->GetFlame(i)->LogicalUpdate(Now());
            EXPECT_EQ(active().size(), t < c.uTurns ? c.uFlames : 0u) << t;
        }
    }
    pFlames->Shutdown();
}

// A grub that has touched water fires only a puff of steam: nothing comes
// into play, yet the drop succeeds and the firing gadget hears of the blob
// as fired and gone at once (else it would wait for a blob that never
// came). A dry grub's blob comes into play and is only heard of as fired.
TEST_F(FirePayloadTest, AGrubInWaterFiresOnlySteamAndItsGadgetHearsTheBlobGo)
{
    PAYLOAD_NEEDS_DATA();
    StartFire();
    // The round's grubs, read from the generated grub data.
    std::filesystem::copy_file(std::filesystem::path(QOR_DATA_ROOT) / "commondata/Scripts/Grub.txt",
                               m_Dir.Path() / "Scripts/Grub.txt");
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    QorPtr<GrubMan> pGrubs(QorNewTask<GrubMan>());
    pGrubs->Initialise();
    ASSERT_GT(pGrubs->GetNumGrubs(), 0u);
    Grub* pGrub = pGrubs->GetGrubByIndex(static_cast<int32_t>(m_pTurnStats->GetGrubIndex()));
    ASSERT_NE(pGrub, nullptr);
    QorPtr<BaseGadget> pGadget(QorNewTask<BaseGadget>());
    const auto inPlay = [&] {
        uint32_t n = 0;
        for (uint32_t i = 0; i < m_pMan->GetPoolSize(kPayload_FlameThrower); ++i)
            n += m_pMan->GetPoolPayload(kPayload_FlameThrower, i)->IsInPlay() ? 1 : 0;
        return n;
    };
    for (const bool bWet : {false, true})
    {
        uint8_t& rFlags = pGrub->GetData().m_FlagsA;
        rFlags = bWet ? uint8_t(rFlags | kGrubA_InWater) : uint8_t(rFlags & ~kGrubA_InWater);
        EXPECT_EQ(FlameThrowerPayload::IsFiringGrubInWater(), bWet);
        const uint32_t uBefore = inPlay();
        const uint32_t uDeployed = pGadget->GetDeployedPayloadCount();
        const uint32_t uFinished = pGadget->GetFinishedPayloadCount();
        PayloadDrop drop = ItemDrop(kEquip_FlameThrower, 300.0f, 300.0f);
        drop.m_pWatcher = pGadget.Get();
        EXPECT_TRUE(XSUCCEEDED(m_pMan->Drop(drop))) << bWet;
        EXPECT_EQ(inPlay(), uBefore + (bWet ? 0u : 1u)) << bWet;
        EXPECT_EQ(pGadget->GetDeployedPayloadCount(), uDeployed + 1) << bWet;
        EXPECT_EQ(pGadget->GetFinishedPayloadCount(), uFinished + (bWet ? 1u : 0u)) << bWet;
    }
    pGrubs->Shutdown();
}

// "ActivationDelay" 0.5: the pellet arms for 15 updates and becomes a
// cloud on the 16th (500 - 15 x 33 = 5, below a step); from then every
// grub of any alliance inside the cloud gets the poison story on every
// update, and none outside; the cloud follows the pellet, and when its
// "LifeTime" is over the pellet goes and the cloud with it.
TEST_F(FirePayloadTest, ThePelletArmsThenItsCloudPoisonsEveryGrubInsideOnEveryUpdate)
{
    PAYLOAD_NEEDS_DATA();
    StartFire();
    auto* pPellet = Drop<PoisonPayload>(kEquip_PoisonGun, 200.0f, 300.0f);
    ASSERT_NE(pPellet, nullptr);
    AddBody(1, 210.0f, 300.0f);
    AddBody(3, 195.0f, 310.0f);
    AvatarHandle& far = AddBody(2, 300.0f, 300.0f);
    ASSERT_TRUE(pPellet->GetCloud().IsValid());
    EXPECT_FALSE(pPellet->GetCloud().IsEnabled());
    EXPECT_FLOAT_EQ(pPellet->GetCloud().GetAvatar().m_fRadius, 30.0f);
    for (int u = 1; u <= 15; ++u)
    {
        Step();
        ASSERT_EQ(pPellet->GetPoisonState(), PoisonPayload::kState_Arming) << u;
    }
    EXPECT_EQ(pPellet->GetTimer(), 5u);
    Step();
    ASSERT_EQ(pPellet->GetPoisonState(), PoisonPayload::kState_Cloud);
    EXPECT_TRUE(pPellet->GetCloud().IsEnabled());
    EXPECT_EQ(pPellet->GetTimer(), 5000u);

    for (int u = 0; u < 5; ++u)
    {
        m_pKeeping->Clear();
        Step();
        EXPECT_EQ(Count("Poisonous"), 2u) << u;
    }
    // The third grub walks in.
    far.SetPosition({205.0f, 295.0f});
    m_pKeeping->Clear();
    Step();
    EXPECT_EQ(Count("Poisonous"), 3u);
    // The cloud follows the pellet.
    pPellet->GetAvatar().SetPosition({400.0f, 300.0f});
    m_pKeeping->Clear();
    Step();
    const XVector2f vCloud = pPellet->GetCloud().GetAvatar().m_vPos;
    EXPECT_EQ(vCloud.x, pPellet->GetAvatarPosition().x);
    EXPECT_EQ(vCloud.y, pPellet->GetAvatarPosition().y);
    m_pKeeping->Clear();
    Step();
    EXPECT_EQ(Count("Poisonous"), 0u) << "the grubs are left behind";

    int n = 0;
    for (; n < 200 && pPellet->IsInPlay(); ++n)
        Step();
    EXPECT_FALSE(pPellet->IsInPlay());
    EXPECT_EQ(pPellet->GetPoisonState(), PoisonPayload::kState_Finished);
    EXPECT_FALSE(pPellet->GetCloud().IsValid());
    // 5000 ms of cloud: 152 updates from the 16th (5000 - 151 x 33 = 17),
    // 8 of them above.
    EXPECT_EQ(n, 152 - 8);
}

// A poisonous physics object leaks through the payloads' link: a poison
// pellet at the point, going along the direction at 80 a second; before the
// links are in and after they are gone the leak drops nothing.
TEST_F(FirePayloadTest, APoisonousObjectsLeakIsAPelletOfThePoisonGun)
{
    PAYLOAD_NEEDS_DATA();
    StartFire();
    const float afAt[2] = {250.0f, 320.0f};
    const float afDir[2] = {0.5f, -0.25f};
    auto pellets = [&] {
        uint32_t n = 0;
        for (uint32_t i = 0; i < m_pMan->GetPoolSize(kPayload_Poison); ++i)
            n += m_pMan->GetPoolPayload(kPayload_Poison, i)->IsInPlay() ? 1u : 0u;
        return n;
    };
    EXPECT_FALSE(PhysicsObject::GetHooks().DropPoison(afAt, afDir));
    EXPECT_EQ(pellets(), 0u);
    PayloadLinks::Install(true);
    EXPECT_TRUE(PhysicsObject::GetHooks().DropPoison(afAt, afDir));
    ASSERT_EQ(pellets(), 1u);
    PoisonPayload* pPellet = nullptr;
    for (uint32_t i = 0; i < m_pMan->GetPoolSize(kPayload_Poison) && !pPellet; ++i)
        if (m_pMan->GetPoolPayload(kPayload_Poison, i)->IsInPlay())
            pPellet = static_cast<PoisonPayload*>(m_pMan->GetPoolPayload(kPayload_Poison, i));
    ASSERT_NE(pPellet, nullptr);
    EXPECT_EQ(pPellet->GetPoisonState(), PoisonPayload::kState_Arming);
    EXPECT_EQ(pPellet->GetAvatarPosition().x, 250.0f);
    EXPECT_EQ(pPellet->GetAvatarPosition().y, 320.0f);
    const XVector2f v = pPellet->GetAvatar().GetAvatar().m_vVel;
    EXPECT_NEAR(v.x, 40.0f * 0.033f, 1e-4f);
    EXPECT_NEAR(v.y, -20.0f * 0.033f, 1e-4f);
    PayloadLinks::Install(false);
    EXPECT_FALSE(PhysicsObject::GetHooks().DropPoison(afAt, afDir));
    EXPECT_EQ(pellets(), 1u);
}

// Each kind's snapshot: its own words first, its size, and one saved in
// flight and loaded repeats its next steps byte for byte (the pellet's
// through its arming and its cloud).
TEST_F(FirePayloadTest, SnapshotsHoldTheKindsWordsFirstAndRepeatAfterALoad)
{
    PAYLOAD_NEEDS_DATA();
    StartFire(60);
    m_pTaskMan->SetGameClock(10000);
    // A grub under the flight path, inside the pellet's cloud.
    AddBody(1, 300.0f, 322.0f);
    const struct
    {
        int32_t EquipID;
        uint32_t uSize;
        uint32_t auFirst[3]; // the first words at the drop
        uint32_t uWords;
    } kCases[] = {{kEquip_PetrolBomb, 149, {}, 0},
                  {kEquip_FlameThrower, 161, {0, 0, 60}, 3},
                  {kEquip_PoisonGun, 165, {0, 0, PoisonPayload::kState_Arming}, 3}};
    for (const auto& c : kCases)
    {
        BasePayload* p = DropAndFind(ItemDrop(c.EquipID, 300.0f, 300.0f, 20.0f, 0.0f));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->GetDataSize(), c.uSize);
        std::vector<uint8_t> image(c.uSize, 0xAB);
        ASSERT_EQ(p->SaveData(image.data()), c.uSize);
        uint32_t auWords[4] = {};
        std::memcpy(auWords, image.data(), sizeof(auWords));
        if (c.EquipID == kEquip_PoisonGun)
        {
            // The cloud's slot with its two padding bytes zero, its key 0
            // (owned), the state, then the arming time.
            EXPECT_EQ(auWords[0], static_cast<uint32_t>(static_cast<const PoisonPayload*>(p)->GetCloud().GetIdent()));
            EXPECT_EQ(auWords[1], 0u);
            EXPECT_EQ(auWords[2], c.auFirst[2]);
            EXPECT_EQ(auWords[3], 500u);
        }
        else
            for (uint32_t i = 0; i < c.uWords; ++i)
                EXPECT_EQ(auWords[i], c.auFirst[i]) << c.EquipID << " word " << i;
        Step(3);
        EXPECT_GE(ExpectTheSameStepsAfterALoad(p, std::to_string(c.EquipID), true), 50u) << c.EquipID;
        if (p->IsInPlay())
            p->RemoveFromPlay();
        m_pTaskMan->SetGameClock(10000);
    }
}
