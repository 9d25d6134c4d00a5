// The crate and barrel bots with recording payload, grub and team fakes:
// contacts recorded by the real handlers on a bot's avatar become behaviour
// at the bot's next logical update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/InteractionBots.h"
#include "support/AssertCatcher.h"

namespace
{
// Knows which entities are crates, barrels and payloads, and logs each call.
class RecordingBotHooks : public InteractionBotHooks
{
public:
    // Having an entry in Payloads is what makes an entity a payload; the flags then say whether it
    // is also a crate or a barrel. An entry with all flags false is a plain payload such as a
    // shell.
    struct Payload
    {
        bool bCrate = false, bBarrel = false, bAtRest = false, bCollected = false, bInvulnerable = false;
        CrateContents Contents;
    };
    std::map<PhysicalEntity*, Payload> Payloads;
    std::map<PhysicalEntity*, std::string> Names;
    std::vector<std::string> Log;
    std::vector<CrateMessage> Messages;
    PhysicalEntity* pCurrent = nullptr;
    std::string ClassName;
    std::vector<PhysicalEntity*> TeamGrubs;
    bool bCpu = false;
    float fBuff = 0.0f;
    std::map<PhysicalEntity*, int32_t> Healed;
    int32_t nCoins = 0;
    std::vector<std::pair<int32_t, int32_t>> Ammo;

    void Note(const char* pszWhat, PhysicalEntity* p) { Log.push_back(std::string(pszWhat) + " " + Names[p]); }
    // The lookup uses find and not the index operator, because indexing would add an entry and
    // turn the entity asked about into a payload.
    bool Is(PhysicalEntity* p, bool Payload::*pFlag)
    {
        auto it = Payloads.find(p);
        return it != Payloads.end() && it->second.*pFlag;
    }

    bool IsPayload(PhysicalEntity* p) override { return Payloads.count(p) != 0; }
    bool IsCrate(PhysicalEntity* p) override { return Is(p, &Payload::bCrate); }
    bool IsBarrel(PhysicalEntity* p) override { return Is(p, &Payload::bBarrel); }
    bool IsAtRest(PhysicalEntity* p) override { return Is(p, &Payload::bAtRest); }
    // The flag is set as well as logged, so a later contact finds the crate at rest and the test
    // can show that it is not settled again.
    void Settle(PhysicalEntity* p) override
    {
        Payloads[p].bAtRest = true;
        Note("settle", p);
    }
    void Explode(PhysicalEntity* p) override { Note("explode", p); }
    void RemoveFromPlay(PhysicalEntity* p) override { Note("remove", p); }
    void DelayedDestruction(PhysicalEntity* p) override { Note("delayed", p); }
    bool IsInvulnerable(PhysicalEntity* p) override { return Is(p, &Payload::bInvulnerable); }
    bool IsCollected(PhysicalEntity* p) override { return Is(p, &Payload::bCollected); }
    void Collect(PhysicalEntity* p) override
    {
        Payloads[p].bCollected = true;
        Note("collect", p);
    }
    CrateContents GetContents(PhysicalEntity* p) override { return Payloads[p].Contents; }
    void ExplodeBoobyTrap(float, float, const char* pszSound) override { Log.push_back(std::string("trap ") + pszSound); }
    PhysicalEntity* GetCurrentGrub() override { return pCurrent; }
    // Every entity is on team 2, and GetTeamGrubs checks that the same number comes back to it.
    int32_t GetTeam(PhysicalEntity*) override { return 2; }
    std::string GetClassName(PhysicalEntity*) override { return ClassName; }
    std::vector<PhysicalEntity*> GetTeamGrubs(int32_t nTeam) override
    {
        EXPECT_EQ(nTeam, 2);
        return TeamGrubs;
    }
    // Amounts are added up per entity, so healing somebody twice gives a wrong total and is not
    // hidden.
    void Heal(PhysicalEntity* p, int32_t n, bool) override { Healed[p] += n; }
    void TrackGrub(PhysicalEntity*, const char* psz) override { Log.push_back(std::string("track ") + psz); }
    void AddTally(PhysicalEntity*, CrateTally e) override { Log.push_back("tally " + std::to_string(e)); }
    void AddCoins(int32_t, int32_t n) override { nCoins += n; }
    bool IsTeamCpu(int32_t) override { return bCpu; }
    void AddAmmo(int32_t, int32_t e, int32_t q) override { Ammo.emplace_back(e, q); }
    // Success needs both the expected name and a non-zero fBuff. With the default of 0 the tweak
    // counts as absent, so a test that wants the buff must set it.
    bool ReadTweak(const char* psz, float& r) override
    {
        r = fBuff;
        return std::string(psz) == "ScienceHealthCrateBuff" && fBuff != 0.0f;
    }
    void SetScriptGlobal(const char* psz, int32_t n) override { Log.push_back(std::string(psz) + "=" + std::to_string(n)); }
    void CallScript(const char* psz) override { Log.push_back(std::string("event ") + psz); }
    void ShowWorldText(const CrateMessage& r, float, float) override { Messages.push_back(r); }
    void PlayEffect(const char* psz, float, float) override { Log.push_back(std::string("effect ") + psz); }
    void PlaySound(const char* psz) override { Log.push_back(std::string("sound ") + psz); }
    // Only whole entries match, so the text must include the name, as in "settle crate".
    size_t Count(const std::string& s) const { return size_t(std::count(Log.begin(), Log.end(), s)); }
};

// The handlers ask about crates through their own hooks.
class HandlerHooks : public PhysicsGameHooks
{
public:
    explicit HandlerHooks(RecordingBotHooks& r) : m_r(r) {}
    // The answer comes from the same fake that the bots ask, so the handlers and the bots cannot
    // disagree on what is a crate.
    bool IsCrate(PhysicalEntity* p) override { return m_r.IsCrate(p); }

private:
    RecordingBotHooks& m_r;
};

class InteractionBotsTest : public WorldFixture
{
protected:
    // The ground is made before the bots, whose avatars live in its physics, and both sets of
    // hooks are in place before any bot is created.
    void SetUp() override
    {
        WorldFixture::SetUp();
        PhysicsHandlers_ResetSideTables();
        m_pGround = std::make_unique<PhysicsGround>();
        // Contacts reach the bots as interactions appended by the handlers, so appending is
        // allowed before a test sends its first contact.
        m_pGround->Physics().SetCanAppendInteractions(true);
        InteractionBots_SetHooks(&m_Fake);
        m_pHandlerHooks = std::make_unique<HandlerHooks>(m_Fake);
        PhysicsHandlers_SetGameHooks(m_pHandlerHooks.get());
        // The array order is also the order in which Update runs the bots.
        m_apBots[0] = Create(CrateInteractionBot::c_class);
        m_apBots[1] = Create(CrateDestructionBot::c_class);
        m_apBots[2] = Create(CrateCollectionBot::c_class);
        m_apBots[3] = Create(BarrelDestructionBot::c_class);
    }
    // Entities and bots are released while the ground and the hooks still exist, since destroying
    // them touches both physics and game state. The hooks are cleared afterwards because they
    // point into this fixture, which is about to go.
    void TearDown() override
    {
        for (PhysicalEntity* p : m_Entities)
            p->Release();
        // The array starts out null, so a set-up that stopped early is still cleaned up.
        for (BaseInteractionBot* p : m_apBots)
            if (p)
                p->Release();
        // A null instance shows that the fixture held the last reference to the bot, so no bot
        // leaks into the next test.
        EXPECT_EQ(CrateInteractionBot::GetInstance(), nullptr);
        EXPECT_EQ(CrateCollectionBot::GetInstance(), nullptr);
        PhysicsHandlers_SetGameHooks(nullptr);
        InteractionBots_SetHooks(nullptr);
        m_pGround.reset();
        PhysicsHandlers_ResetSideTables();
        WorldFixture::TearDown();
    }
    static BaseInteractionBot* Create(const XEntityClass& rClass)
    {
        auto* p = static_cast<BaseInteractionBot*>(rClass.GetCreateFunction()());
        p->AddRef();
        p->Initialise();
        return p;
    }
    // An entity with a classified circle avatar.
    PhysicalEntity* Make(const char* pszName, const char* pszTags, float x)
    {
        auto* p = new PhysicalEntity();
        p->AddRef();
        p->CreateAvatar(kAS_Circle);
        AvatarHandle& h = p->GetAvatar();
        h.SetRadius(1.0f);
        h.SetPosition({x, 50.0f});
        h.Enable();
        // The tags classify the avatar only. What the bots believe about the entity comes from the
        // fake's Payloads, so the two can be made to differ.
        Postmaster::ClassifyAvatar(pszTags, h);
        // The list takes over the reference added above, and TearDown releases it; tests must not
        // release these entities themselves.
        m_Entities.push_back(p);
        m_Fake.Names[p] = pszName;
        return p;
    }
    // The entry makes the entity both a crate and a payload for the bots, while the tags still
    // decide what kind of crate its avatar is.
    PhysicalEntity* Crate(const char* pszName, const char* pszTags, float x)
    {
        PhysicalEntity* p = Make(pszName, pszTags, x);
        m_Fake.Payloads[p].bCrate = true;
        return p;
    }
    // The handle is built from the slot number and the key that the slot has now. If the avatar is
    // destroyed later, the slot's key changes and a handle taken earlier no longer matches.
    static AvatarHandle Handle(PhysicalEntity* p)
    {
        const AvatarHandle& h = p->GetAvatar();
        return AvatarHandle(h.GetIdent(), PhysicsMan::GetInstance()->GetKey(h.GetIdent()));
    }
    // A contact of A (the sensor's owner) with B through a handler.
    static void Hit(bool (*pfnHandler)(PhysicsContact*), PhysicalEntity* a, PhysicalEntity* b)
    {
        PhysicsContact c{};
        c.m_A = Handle(a);
        c.m_B = Handle(b);
        c.m_vPoint = {3.0f, 4.0f};
        c.m_vNormal = {0.0f, 1.0f};
        c.m_fApproachSpeed = 0.1f;
        pfnHandler(&c);
    }
    void Update()
    {
        // Time moves on by 33 ms before the bots run, and each bot must answer 33. Every bot runs
        // each time, so a contact meant for one is also seen to leave the others quiet.
        SetTime(m_uNow += 33);
        InLogical([&] {
            for (BaseInteractionBot* p : m_apBots)
                EXPECT_EQ(p->LogicalUpdate(m_uNow), 33);
        });
    }

    RecordingBotHooks m_Fake;
    std::unique_ptr<HandlerHooks> m_pHandlerHooks;
    std::unique_ptr<PhysicsGround> m_pGround;
    BaseInteractionBot* m_apBots[4] = {};
    std::vector<PhysicalEntity*> m_Entities;
    uint32_t m_uNow = 0;
};
} // namespace

TEST_F(InteractionBotsTest, ACrateAtRestIsSettledOnceAndAMovingOneOnlyRaisesDust)
{
    PhysicalEntity* pCrate = Crate("crate", "<Crate>", 0.0f);
    PhysicalEntity* pLand = Make("land", "<Landscape>", 10.0f);
    // Two contacts before one update, then a third after the crate has settled, add up to one
    // settle and one puff of dust over both updates.
    Hit(&HandleCrateObstacle, pCrate, pLand);
    Hit(&HandleCrateObstacle, pCrate, pLand);
    Update();
    Hit(&HandleCrateObstacle, pCrate, pLand);
    Update();
    EXPECT_EQ(m_Fake.Count("settle crate"), 1u);
    EXPECT_EQ(m_Fake.Count("effect DustySmallFX"), 1u);

    // Moving faster than 1: dust, no settling.
    m_Fake.Log.clear();
    // The flag is cleared so that the speed alone, 2 against the limit of 1, keeps the crate from
    // being settled.
    m_Fake.Payloads[pCrate].bAtRest = false;
    pCrate->GetAvatar().GetAvatar().SetVelocity({2.0f, 0.0f});
    Hit(&HandleCrateObstacle, pCrate, pLand);
    Update();
    EXPECT_EQ(m_Fake.Log, std::vector<std::string>{"effect DustySmallFX"});
}

TEST_F(InteractionBotsTest, PayloadsAndStrikesDestroyCratesAndBarrels)
{
    PhysicalEntity* pCrate = Crate("crate", "<Crate>", 0.0f);
    PhysicalEntity* pBarrel = Make("barrel", "<Barrel>", 20.0f);
    m_Fake.Payloads[pBarrel].bBarrel = true;
    PhysicalEntity* pShell = Make("shell", "<Payload>", 10.0f);
    // Indexing adds a default entry, which makes the shell a payload that is neither crate nor
    // barrel. Without this line the bot would not take it for one, whatever its tag says.
    m_Fake.Payloads[pShell];
    PhysicalEntity* pStrike = Make("strike", "<StrikeAvatar>", 30.0f);

    // The payload goes off and leaves play before the crate does, and the log is compared in that
    // order. The barrel below differs: it gets a delayed destruction and no explosion at once.
    Hit(&HandleCrateDestroy, pCrate, pShell);
    Update();
    EXPECT_EQ(m_Fake.Log, (std::vector<std::string>{"explode shell", "remove shell", "explode crate", "remove crate"}));

    m_Fake.Log.clear();
    Hit(&HandleBarrelDestroy, pBarrel, pStrike);
    Update();
    EXPECT_EQ(m_Fake.Log, std::vector<std::string>{"delayed barrel"});

    // A computer player's look-ahead leaves the barrel alone.
    m_Fake.Log.clear();
    // The flag covers both the contact and the update, and is put back before the check so that a
    // failure cannot leave it set.
    m_Hooks.m_bSimulating = true;
    Hit(&HandleBarrelDestroy, pBarrel, pStrike);
    Update();
    m_Hooks.m_bSimulating = false;
    EXPECT_TRUE(m_Fake.Log.empty());

    // An invulnerable crate only passes the payload on.
    m_Fake.Log.clear();
    // The fake only logs a removal, so the crate that exploded above can be hit again, this time
    // unable to be harmed.
    m_Fake.Payloads[pCrate].bInvulnerable = true;
    Hit(&HandleCrateDestroy, pCrate, pShell);
    Update();
    EXPECT_EQ(m_Fake.Log, (std::vector<std::string>{"explode shell", "remove shell"}));
}

TEST_F(InteractionBotsTest, CoinCrateForAComputerTeamAddsCoinsAndOneListedWeapon)
{
    PhysicalEntity* pGrub = Make("grub", "<Grub>", 10.0f);
    m_Fake.pCurrent = pGrub;
    m_Fake.bCpu = true;
    PhysicalEntity* pCrate = Crate("crate", "<CoinCrate>", 0.0f);
    // The values are the crate's number, the quantity, the weapon and whether it is a trap. Here 7
    // comes back as LastCrateCollected and 50 as the coins; the weapon is 0 because the bonus
    // weapon comes from a list.
    m_Fake.Payloads[pCrate].Contents = {7, 50, 0, false};
    Hit(&HandleCrateCollect, pCrate, pGrub);
    Update();
    EXPECT_EQ(m_Fake.nCoins, 50);
    ASSERT_EQ(m_Fake.Ammo.size(), 1u);
    // The weapon is not fixed, so the test asks only that it is one of the list, with a quantity
    // of 1.
    EXPECT_NE(std::find(std::begin(kCoinCrateWeapons), std::end(kCoinCrateWeapons), m_Fake.Ammo[0].first),
              std::end(kCoinCrateWeapons));
    EXPECT_EQ(m_Fake.Ammo[0].second, 1);
    EXPECT_EQ(m_Fake.Count("LastCrateCollected=7"), 1u);
    EXPECT_EQ(m_Fake.Count("event OnCoinCrateCollected"), 1u);
    EXPECT_EQ(m_Fake.Count("sound Fendle/Weapons/CratePickupCoins"), 1u);
    ASSERT_EQ(m_Fake.Messages.size(), 1u);
    EXPECT_EQ(m_Fake.Messages[0].Key, "Com.Crate.Coins");
    EXPECT_EQ(m_Fake.Messages[0].Values[0], "50");

    // Collected once only.
    Hit(&HandleCrateCollect, pCrate, pGrub);
    Update();
    EXPECT_EQ(m_Fake.nCoins, 50);
}

TEST_F(InteractionBotsTest, ScientistsHealthCrateHealsTheTeam)
{
    PhysicalEntity* pGrub = Make("grub", "<Grub>", 10.0f);
    PhysicalEntity* pMate = Make("mate", "<Grub>", 40.0f);
    PhysicalEntity* pOther = Make("other", "<Grub>", 60.0f);
    m_Fake.pCurrent = pGrub;
    m_Fake.ClassName = "Scientist";
    // The buff takes effect only with the class name set above and a tweak that can be read; a
    // value of 0 here would make ReadTweak fail.
    m_Fake.fBuff = 10.0f;
    m_Fake.TeamGrubs = {pGrub, pMate, pOther};
    PhysicalEntity* pCrate = Crate("crate", "<HealthCrate>", 0.0f);
    m_Fake.Payloads[pCrate].Contents = {3, 25, 0, false};
    Hit(&HandleCrateCollect, pCrate, pGrub);
    Update();
    // The collector gets the crate's own 25 and not 35, so the buff of 10 goes to the team mates
    // alone even though TeamGrubs lists the collector too.
    EXPECT_EQ(m_Fake.Healed[pGrub], 25);
    EXPECT_EQ(m_Fake.Healed[pMate], 10);
    EXPECT_EQ(m_Fake.Healed[pOther], 10);
    EXPECT_EQ(m_Fake.Count("track HealthCrate"), 1u);
    EXPECT_EQ(m_Fake.Count("event OnHealthCrateCollected"), 1u);
}

TEST_F(InteractionBotsTest, MessagesTrapsAndNoCollector)
{
    PhysicalEntity* pGrub = Make("grub", "<Grub>", 10.0f);
    m_Fake.pCurrent = pGrub;
    // Unlimited quantity shows the glyph.
    PhysicalEntity* pWeapon = Crate("weapon", "<WeaponCrate>", 0.0f);
    // A quantity of 255 stands for unlimited. Only the message text changes for it: the ammo is
    // still handed on as 255, for weapon 4.
    m_Fake.Payloads[pWeapon].Contents = {1, 255, 4, false};
    Hit(&HandleCrateCollect, pWeapon, pGrub);
    Update();
    ASSERT_EQ(m_Fake.Messages.size(), 1u);
    EXPECT_EQ(m_Fake.Messages[0].Key, "Com.Crate.Weapon");
    EXPECT_EQ(m_Fake.Messages[0].Values[1], "\xEF\x80\xAC");
    EXPECT_EQ(m_Fake.Ammo, (std::vector<std::pair<int32_t, int32_t>>{{4, 255}}));
    EXPECT_EQ(CrateCollectionBot::QuantityText(12), "12");

    // A booby trap explodes with no message and no contents.
    m_Fake.Messages.clear();
    PhysicalEntity* pTrap = Crate("trap", "<WeaponCrate>", 30.0f);
    m_Fake.Payloads[pTrap].Contents = {1, 3, 4, true};
    Hit(&HandleCrateCollect, pTrap, pGrub);
    Update();
    EXPECT_EQ(m_Fake.Count("trap Fendle/Weapons/Explosion"), 1u);
    EXPECT_TRUE(m_Fake.Messages.empty());
    // Ammo is not cleared between the parts, so the one entry is still that of the first crate and
    // the trap has added none.
    EXPECT_EQ(m_Fake.Ammo.size(), 1u);

    // No current grub: the crate is still collected, nobody gets anything.
    m_Fake.pCurrent = nullptr;
    PhysicalEntity* pCoins = Crate("coins", "<CoinCrate>", 60.0f);
    m_Fake.Payloads[pCoins].Contents = {7, 50, 0, false};
    Hit(&HandleCrateCollect, pCoins, pGrub);
    Update();
    EXPECT_TRUE(m_Fake.Payloads[pCoins].bCollected);
    EXPECT_EQ(m_Fake.nCoins, 0);
    EXPECT_TRUE(m_Fake.Messages.empty());
}

TEST_F(InteractionBotsTest, BorkedAndStaleInteractionsAreDropped)
{
    // The avatar is tagged as a crate, so the handler records the contact, but there is no entry
    // in Payloads and the bot finds that it is not a crate. It reports this and leaves the shell
    // alone too.
    PhysicalEntity* pNotCrate = Make("rock", "<Crate>", 0.0f);
    PhysicalEntity* pShell = Make("shell", "<Payload>", 10.0f);
    m_Fake.Payloads[pShell];
    {
        AssertCatcher catcher;
        Hit(&HandleCrateDestroy, pNotCrate, pShell);
        Update();
        EXPECT_TRUE(catcher.Saw("crate interaction borked"));
    }
    EXPECT_TRUE(m_Fake.Log.empty());

    // The shell's avatar is destroyed before the bot's update: its record
    // no longer matches the slot's key.
    PhysicalEntity* pCrate = Crate("crate", "<Crate>", 30.0f);
    Hit(&HandleCrateDestroy, pCrate, pShell);
    // The contact is already recorded with the old key, and the entity itself still exists, so
    // only the key comparison can drop the record. The crate is then spared as well.
    pShell->GetAvatar().Destroy();
    Update();
    EXPECT_TRUE(m_Fake.Log.empty());
}

TEST_F(InteractionBotsTest, TheGadgetBotKeepsItsHandleInNineBytesAndDestroysItsAvatar)
{
    // This bot is not in m_apBots, so neither Update nor TearDown handles it: the test runs and
    // releases it itself.
    auto* pBot = static_cast<GadgetInteractionBot*>(GadgetInteractionBot::c_class.GetCreateFunction()());
    pBot->AddRef();
    pBot->Initialise();
    ASSERT_EQ(GadgetInteractionBot::GetInstance(), pBot);
    const AvatarIndex_t uIdent = pBot->GetAvatar().GetIdent();
    ASSERT_NE(uIdent, kPAI_Invalid);
    EXPECT_EQ(pBot->LogicalUpdate(33), 33);
    ASSERT_EQ(pBot->GetDataSize(), 9u);
    uint8_t au[9];
    // The fill makes unwritten bytes visible: a skipped byte would stay 0xCD and fail the zero
    // checks below. uKey starts at 1 for the same reason.
    std::memset(au, 0xCD, sizeof au);
    EXPECT_EQ(pBot->SaveData(au), 9u);
    uint32_t uWord = 0, uKey = 1;
    std::memcpy(&uWord, au, 4);
    std::memcpy(&uKey, au + 4, 4);
    // The image is the avatar's slot number in four bytes, then a key of four bytes and a last
    // byte, both zero here. Loading it back must leave the bot on the same avatar.
    EXPECT_EQ(uWord, uIdent);
    EXPECT_EQ(uKey, 0u);
    EXPECT_EQ(au[8], 0u);
    EXPECT_EQ(pBot->LoadData(au), 9u);
    EXPECT_EQ(pBot->GetAvatar().GetIdent(), uIdent);

    // The key is read before the release because a destroyed avatar changes the key of its slot. A
    // different key afterwards shows that the bot took its avatar with it.
    const uint32_t uKeyBefore = m_pGround->Physics().GetKey(uIdent);
    pBot->Release();
    EXPECT_EQ(GadgetInteractionBot::GetInstance(), nullptr);
    EXPECT_NE(m_pGround->Physics().GetKey(uIdent), uKeyBefore);
}
