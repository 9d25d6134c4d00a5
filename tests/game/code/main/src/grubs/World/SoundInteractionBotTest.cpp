// The collision-sound bot over the audio layer: contacts recorded by a
// collision handler on its avatar are sounded at its next logical update,
// each side by its own sound type and name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "WorldTestSupport.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/SoundInteractionBot.h"
#include "support/AssertCatcher.h"

namespace
{
class SoundInteractionBotTest : public AudioWorldFixture
{
protected:
    void SetUp() override
    {
        AudioWorldFixture::SetUp();
        StartSound();
        // Cleared here and again in TearDown, so that entries made for one test's avatars don't
        // meet the next test's.
        PhysicsHandlers_ResetSideTables();
        m_pGround = std::make_unique<PhysicsGround>();
        m_pGround->Physics().SetCanAppendInteractions(true);
        m_pBot = static_cast<SoundInteractionBot*>(SoundInteractionBot::c_class.GetCreateFunction()());
        ASSERT_NE(m_pBot, nullptr);
        m_pBot->AddRef();
        m_pBot->Initialise();
    }
    void TearDown() override
    {
        // Slots that were never filled are skipped. The avatars go while the ground still exists,
        // then the bot, then the ground, with the base fixture last.
        for (AvatarHandle& h : m_Avatars)
            if (h.GetIdent() != kPAI_Invalid)
                h.Destroy();
        m_pBot->Release();
        EXPECT_EQ(SoundInteractionBot::GetInstance(), nullptr);
        m_pGround.reset();
        PhysicsHandlers_ResetSideTables();
        AudioWorldFixture::TearDown();
    }
    // A circle classified by its tags, with its sound name.
    AvatarHandle Make(const char* pszTags, const char* pszSound, float x)
    {
        // The slot keeps the handle that TearDown destroys, so a test can make at most sixteen
        // avatars; the index also follows the order of the Make calls.
        AvatarHandle& h = m_Avatars[m_uAvatars++];
        h.Create(kAS_Circle, -1);
        h.SetRadius(1.0f);
        h.SetPosition({x, 100.0f});
        Postmaster::ClassifyAvatar(pszTags, h);
        g_apAvatarSoundNames[h.GetIdent()] = pszSound;
        // What the test gets is a second handle with the ident and its key at this moment. If the
        // avatar is destroyed through its slot, this copy still carries the old key.
        return AvatarHandle(h.GetIdent(), m_pGround->Physics().GetKey(h.GetIdent()));
    }
    // A contact of A on B, recorded as the handlers record a hard one.
    void Hit(const AvatarHandle& a, const AvatarHandle& b, float fSpeed, float x = 5.0f, float y = 7.0f)
    {
        PhysicsContact c{};
        c.m_A = a;
        c.m_B = b;
        c.m_vPoint = {x, y};
        c.m_vNormal = {0.0f, 1.0f};
        // Both speeds are set alike, so a test's single number decides whether the contact counts
        // as hard and how fast it sounds.
        c.m_fApproachSpeed = c.m_fCarriedSpeed = fSpeed;
        // The contact goes straight to a handler, so no bodies have to move or collide. Nothing
        // sounds yet; that waits for Update.
        HandleCrateObstacle(&c);
    }
    void Update()
    {
        // The clock and the bot are given the same time, 33 further on at each call, and the bot
        // is expected to ask for 33 again.
        SetTime(m_uNow += 33);
        InLogical([&] { EXPECT_EQ(m_pBot->LogicalUpdate(m_uNow), 33); });
    }

    static constexpr const char* kEvents[] = {"Fendle/Weapons/GrubImpact", "Fendle/Weapons/GrenadeBounce",
                                              "Fendle/Impacts/Wood", "Fendle/Impacts/Payload"};
    std::unique_ptr<PhysicsGround> m_pGround;
    SoundInteractionBot* m_pBot = nullptr;
    AvatarHandle m_Avatars[16];
    uint32_t m_uAvatars = 0;
    uint32_t m_uNow = 0;
};
} // namespace

TEST_F(SoundInteractionBotTest, EachSidePlaysItsOwnSoundByType)
{
    const AvatarHandle grenade = Make("<Grenade>", "Fendle/Weapons/GrenadeBounce", 0.0f);
    // The empty name keeps the landscape silent in every case, so what is heard there comes from
    // the other side.
    const AvatarHandle land = Make("<Landscape>", "", 10.0f);
    // The grub's name is one it must not play: its type has a fixed impact sound, and the second
    // case expects no payload sound at all.
    const AvatarHandle grub = Make("<Grub>", "Fendle/Impacts/Payload", 20.0f);
    const AvatarHandle object = Make("<PhysicsObject>", "Fendle/Impacts/Wood", 30.0f);
    const AvatarHandle payload = Make("<Payload>", "Fendle/Impacts/Payload", 40.0f);
    struct Case
    {
        const char* pszName;
        AvatarHandle a, b;
        // Expected events with their "Velocity" and "Type" (NaN: absent or
        // not played).
        struct Played
        {
            const char* pszEvent;
            // How many sounds the contact adds, not the total, since earlier cases have already
            // played some of the same events.
            uint32_t uCount;
            // The value depends on what the sounding side hits. The physics object gives 0 against
            // the grub or the payload and 1 against the landscape; the payload gives 1 against the
            // object and 2 against the landscape.
            float fType;
        } played[4];
    } cases[] = {
        {"grenade on landscape", grenade, land,
         {{"Fendle/Weapons/GrenadeBounce", 1, NAN}, {"Fendle/Weapons/GrubImpact", 0, NAN},
          {"Fendle/Impacts/Wood", 0, NAN}, {"Fendle/Impacts/Payload", 0, NAN}}},
        {"grub on a physics object", grub, object,
         {{"Fendle/Weapons/GrubImpact", 1, NAN}, {"Fendle/Impacts/Wood", 1, 0.0f},
          {"Fendle/Impacts/Payload", 0, NAN}, {"Fendle/Weapons/GrenadeBounce", 0, NAN}}},
        {"physics object on landscape", object, land,
         {{"Fendle/Impacts/Wood", 1, 1.0f}, {"Fendle/Weapons/GrubImpact", 0, NAN},
          {"Fendle/Impacts/Payload", 0, NAN}, {"Fendle/Weapons/GrenadeBounce", 0, NAN}}},
        {"landscape under a payload", land, payload,
         {{"Fendle/Impacts/Payload", 1, 2.0f}, {"Fendle/Impacts/Wood", 0, NAN},
          {"Fendle/Weapons/GrubImpact", 0, NAN}, {"Fendle/Weapons/GrenadeBounce", 0, NAN}}},
        {"payload on a physics object", payload, object,
         {{"Fendle/Impacts/Payload", 1, 1.0f}, {"Fendle/Impacts/Wood", 1, 0.0f},
          {"Fendle/Weapons/GrubImpact", 0, NAN}, {"Fendle/Weapons/GrenadeBounce", 0, NAN}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // Counts run on through the table. Wood stands at 1 before the third case and 2 after it,
        // and the difference of 1 is what the case states.
        uint32_t auBefore[4];
        for (uint32_t i = 0; i < 4; ++i)
            auBefore[i] = Playing(c.played[i].pszEvent);
        // A point other than Hit's default, so the position checks can't be met by the default
        // values.
        Hit(c.a, c.b, 2.5f, 12.0f, -3.0f);
        Update();
        for (uint32_t i = 0; i < 4; ++i)
        {
            const Case::Played& p = c.played[i];
            SCOPED_TRACE(p.pszEvent);
            EXPECT_EQ(Playing(p.pszEvent) - auBefore[i], p.uCount);
            if (p.uCount == 0)
                continue;
            // The parameters read must be those of the newest sound: by the third case wood has
            // been played with Type 0 and then 1, and 1 is expected.
            EXPECT_FLOAT_EQ(PlayingParameter(p.pszEvent, "Velocity"), 2.5f);
            float afPos[3];
            ASSERT_TRUE(PlayingPosition(p.pszEvent, afPos));
            EXPECT_FLOAT_EQ(afPos[0], 12.0f);
            EXPECT_FLOAT_EQ(afPos[1], -3.0f);
            // NaN never equals itself, so the marker for an absent value has to be tested with
            // isnan.
            if (!std::isnan(p.fType))
            {
                EXPECT_FLOAT_EQ(PlayingParameter(p.pszEvent, "Type"), p.fType);
            }
        }
    }
}

TEST_F(SoundInteractionBotTest, EmptyNamesAreSilentAndSoftContactsAreNotRecorded)
{
    const AvatarHandle land = Make("<Landscape>", "", 0.0f);
    // Each tag is checked for the type it yields, with -1 for one that has none. Both sides have
    // empty names, so a known type alone must not make a sound, not even at speed 3.
    const struct
    {
        const char* pszTags;
        int32_t nType;
    } kCases[] = {{"<PhysicsObject>", 0}, {"<Grenade>", 3}, {"<Mine>", 4},
                  {"<Payload>", 5},       {"<MeleeAvatar>", 6}, {"<Nothing>", -1}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszTags);
        const AvatarHandle a = Make(c.pszTags, "", 10.0f);
        EXPECT_EQ(SoundInteractionBot::GetSoundType(m_pBot->GetAvatar(), a.GetIdent()), c.nType);
        Hit(a, land, 3.0f);
        Update();
        for (const char* psz : kEvents)
            EXPECT_EQ(Playing(psz), 0u) << psz;
    }
    // At or below 0.3 the handlers record nothing for the bot.
    const AvatarHandle object = Make("<PhysicsObject>", "Fendle/Impacts/Wood", 20.0f);
    // Exactly on the limit, which shows that 0.3 itself still counts as soft. This object does
    // have a sound name, so only the speed can keep it silent.
    Hit(object, land, 0.3f);
    Update();
    EXPECT_EQ(Playing("Fendle/Impacts/Wood"), 0u);
}

TEST_F(SoundInteractionBotTest, ALaterContactOfThePairReplacesTheEarlierAndSpeedsArePositive)
{
    const AvatarHandle object = Make("<PhysicsObject>", "Fendle/Impacts/Wood", 0.0f);
    const AvatarHandle land = Make("<Landscape>", "", 10.0f);
    // The harder contact comes first on purpose: hearing 1.5 shows that the last one wins, not the
    // strongest.
    Hit(object, land, 4.0f);
    Hit(object, land, 1.5f);
    Update();
    EXPECT_EQ(Playing("Fendle/Impacts/Wood"), 1u);
    EXPECT_FLOAT_EQ(PlayingParameter("Fendle/Impacts/Wood", "Velocity"), 1.5f);
    // Nothing is left for the next step.
    Update();
    EXPECT_EQ(Playing("Fendle/Impacts/Wood"), 1u);

    // A record with a negative approach speed sounds with its size.
    PhysicsInteraction r{};
    r.m_A = object;
    r.m_B = land;
    r.m_vPoint = {1.0f, 2.0f};
    r.m_fApproachSpeed = -2.0f;
    // Handed to the bot directly, past the handler and its speed limit, and sounded at once
    // without an update. The 2.0 read back differs from the earlier 1.5, so it belongs to this
    // record.
    InLogical([&] { m_pBot->OnInteraction(r); });
    EXPECT_FLOAT_EQ(PlayingParameter("Fendle/Impacts/Wood", "Velocity"), 2.0f);
}

TEST_F(SoundInteractionBotTest, StaleRecordsAreSkippedAndASecondBotIsReported)
{
    const AvatarHandle object = Make("<PhysicsObject>", "Fendle/Impacts/Wood", 0.0f);
    const AvatarHandle land = Make("<Landscape>", "", 10.0f);
    Hit(object, land, 2.0f);
    // The object is destroyed before the bot's update: its key moved on.
    m_Avatars[0].Destroy();
    Update();
    EXPECT_EQ(Playing("Fendle/Impacts/Wood"), 0u);

    AssertCatcher catcher;
    SoundInteractionBot* pSecond = static_cast<SoundInteractionBot*>(SoundInteractionBot::c_class.GetCreateFunction()());
    pSecond->AddRef();
    EXPECT_TRUE(catcher.Saw("c_pTheInstance == 0"));
    // The second bot is a full object despite the report; letting it go must not clear the
    // registration of the first, which TearDown relies on when it checks that the instance is
    // gone.
    pSecond->Release();
    EXPECT_EQ(SoundInteractionBot::GetInstance(), m_pBot);
}
