/*
 * Drives the speech manager with game events and checks which grub speaks, which scene plays and
 * what is refused. A fake game world answers the manager's questions from a fixed layout of four
 * grubs and writes each line or scene it is asked for into a log, which the tests take and compare
 * as text. The fixture installs that world before it creates and initialises the manager, and
 * removes it after the release. Later tests look past the log at the manager's saved data,
 * checking rate limits, first blood and whether a snapshot can be restored byte for byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "grubs/Director/DirectorIds.h"
#include "grubs/Director/GrubGroupMan.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/Property.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"

namespace
{
// Two teams of two grubs (grubs 0 and 1 of team 0, 2 and 3 of team 1), one
// alliance per team; grub 0's turn. Every line and scene is recorded.
class SpeechWorld : public GrubGroupManHooks
{
public:
    bool IsSimulating() override { return m_bSimulating; }
    uint32_t GetGameTime() override { return m_uTime; }
    void PlaySpeech(uint32_t uGrub, const char* pszBank, const char* pszLine) override
    {
        m_Log.push_back("say " + std::to_string(uGrub) + " " + pszBank + "/" + pszLine);
    }
    void PlayScene(const char* pszCategory, TrackableHandle hActor, const char* pszScene,
                   TrackableHandle hSecond) override
    {
        // The actor's handle is printed as a number, so grub 2 shows as 102; an invalid handle
        // shows as "none". The scene name and second actor appear only when given, as in "scene
        // Greeting 101 with 102".
        std::string s = std::string("scene ") + pszCategory + " " +
                        (hActor.IsValid() ? std::to_string(hActor.m_uValue) : std::string("none"));
        if (pszScene)
            s += std::string(" ") + pszScene;
        if (hSecond.IsValid())
            s += " with " + std::to_string(hSecond.m_uValue);
        m_Log.push_back(s);
    }
    const char* GetTeamSpeechBank(int32_t nTeam) override { return nTeam == 0 ? "Bank0" : nTeam == 1 ? "Bank1" : ""; }
    const char* GetTeamGrubClass(int32_t nTeam, int32_t nUnit) override { return nUnit == 0 ? "Scout" : "Heavy"; }
    const char* GetTeamVictoryDance(int32_t nTeam) override { return nTeam == 0 ? "Dance0" : "Dance1"; }
    int32_t GetAllianceCount() override { return 2; }
    int32_t GetAllianceTeamCount(int32_t) override { return 1; }
    int32_t GetAllianceTeam(int32_t nAlliance, int32_t) override { return nAlliance; }
    int32_t GetTeamGrubCount(int32_t) override { return 2; }
    // Grubs are numbered team by team: grub 3 is team 3 / 2 = 1, unit 3 % 2 = 1, and GetGrubIndex
    // turns that back into 1 * 2 + 1 = 3. The range test matters for -1, because -1 / 2 is 0 in
    // C++ and would pass for team 0.
    int32_t GetGrubTeam(int32_t nGrub) override { return nGrub >= 0 && nGrub < 4 ? nGrub / 2 : -1; }
    int32_t GetGrubUnit(int32_t nGrub) override { return nGrub >= 0 && nGrub < 4 ? nGrub % 2 : -1; }
    int32_t GetGrubIndex(int32_t nTeam, int32_t nUnit) override { return nTeam * 2 + nUnit; }
    // Actor handles 100 + grub index.
    TrackableHandle GetGrubActor(int32_t nGrub) override { return TrackableHandle(100u + uint32_t(nGrub)); }
    // The mask keeps any index inside the four entries; -1, for example, reads entry 3.
    float GetPoisonDamage(int32_t nGrub) override { return m_afPoison[nGrub & 3]; }
    bool IsPoisoned(int32_t nGrub) override { return m_abPoisoned[nGrub & 3]; }
    bool IsGrubPlayable(int32_t nTeam, int32_t nUnit) override { return m_abPlayable[(nTeam * 2 + nUnit) & 3]; }
    int32_t GetCurrentGrub() override { return m_nCurrent; }
    int32_t GetCurrentTeam() override { return m_nCurrent >= 0 ? m_nCurrent / 2 : -1; }
    // Place alone decides: a negative x means nobody is near, and anything else finds grub 3.
    int32_t FindNearestGrub(float x, float) override { return x < 0.0f ? -1 : 3; }
    // Flipping the lowest bit pairs 0 with 1 and 2 with 3, which are the two grubs of a team.
    int32_t FindNearestTeamMate(int32_t nGrub) override { return nGrub ^ 1; }
    int32_t FindNearestOtherTeamGrub(int32_t nGrub) override { return nGrub < 2 ? 2 : 0; }
    int32_t FindNearestGrubTo(int32_t nGrub) override { return nGrub ^ 1; }

    // Hands over the log and leaves it empty, so each check sees just what was said since the
    // previous Take. Tests also call it to throw away lines they do not care about.
    std::vector<std::string> Take()
    {
        std::vector<std::string> v;
        v.swap(m_Log);
        return v;
    }

    bool m_bSimulating = false;
    uint32_t m_uTime = 0;
    int32_t m_nCurrent = 0;
    float m_afPoison[4] = {};
    bool m_abPoisoned[4] = {};
    bool m_abPlayable[4] = {true, true, true, true};
    std::vector<std::string> m_Log;
};

using Lines = std::vector<std::string>;

// Gives each test a freshly made manager and world. Grub 0 of team 0 has the turn unless a test
// changes m_nCurrent, and the game time starts at 0.
class GrubGroupManTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Property::SetMode(Property::kMode_Logical);
        SetGrubGroupManHooks(&m_World);
        // The manager is created through the class registry by its id, as a task would be, so a
        // missing registration fails here. The reference added below is the one TearDown releases.
        QorClass* pClass = QorGetRezur()->FindClass(&CLSID_GrubGroupMan);
        ASSERT_NE(pClass, nullptr);
        m_pMan = static_cast<GrubGroupMan*>(pClass->GetCreateFunction()());
        m_pMan->AddRef();
        m_pMan->Initialise();
    }
    void TearDown() override
    {
        // The manager goes while its hooks are still installed; the dictionary that holds its
        // words is shut down after it.
        m_pMan->Release();
        SetGrubGroupManHooks(nullptr);
        Dictionary::Shutdown();
        Property::SetMode(Property::kMode_Outside);
    }

    SpeechWorld m_World;
    GrubGroupMan* m_pMan = nullptr;
};

TEST_F(GrubGroupManTest, OneInstanceMadeByItsClassId)
{
    EXPECT_EQ(GrubGroupMan::GetInstance(), m_pMan);
    AssertCatcher asserts;
    QorClass* pClass = QorGetRezur()->FindClass(&CLSID_GrubGroupMan);
    auto* pSecond = static_cast<GrubGroupMan*>(pClass->GetCreateFunction()());
    pSecond->AddRef();
    // Making a second manager is reported, yet the first stays the instance, both while the second
    // lives and after it is released.
    EXPECT_TRUE(asserts.Saw("c_pTheInstance == 0"));
    pSecond->Release();
    EXPECT_EQ(GrubGroupMan::GetInstance(), m_pMan);
}

TEST_F(GrubGroupManTest, BucketNamesAndLookUp)
{
    // Look-up ignores case. An unknown name and a null name both give 71, one past the last
    // bucket, 70.
    EXPECT_EQ(GrubGroupMan::FindBucket("poison"), 39u);
    EXPECT_EQ(GrubGroupMan::FindBucket("FRIENDLY"), 13u);
    EXPECT_EQ(GrubGroupMan::FindBucket("Crate"), 15u);
    EXPECT_EQ(GrubGroupMan::FindBucket("Airstrike"), 71u);
    EXPECT_EQ(GrubGroupMan::FindBucket(nullptr), 71u);
    EXPECT_STREQ(GrubGroupMan::GetBucketName(0), "Jump");
    EXPECT_STREQ(GrubGroupMan::GetBucketName(70), "Sneeze");
    EXPECT_STREQ(GrubGroupMan::GetBucketName(36), "");
    AssertCatcher asserts;
    EXPECT_STREQ(GrubGroupMan::GetBucketName(71), "[Unknown SpeechBucket]");
    EXPECT_TRUE(asserts.Saw("Speech Bucket overrun"));
    // Saying an overrun bucket reports it and says nothing.
    m_pMan->SayBucket(1, 71);
    EXPECT_TRUE(m_World.Take().empty());
}

TEST_F(GrubGroupManTest, SilentBucketsAndClassLines)
{
    // Buckets 36 and 37 are valid numbers but have nothing to say; 36 has the empty name checked
    // in the look-up test.
    m_pMan->SayBucket(1, 36);
    m_pMan->SayBucket(1, 37);
    EXPECT_TRUE(m_World.Take().empty());
    // This bucket's line is completed with the class of the grub that speaks: grub 2 is unit 0 of
    // its team, a Scout, and grub 1 is unit 1, a Heavy.
    m_pMan->SayBucket(2, GrubGroupMan::kBucket_FriendlyClass);
    m_pMan->SayBucket(1, GrubGroupMan::kBucket_FriendlyClass);
    m_pMan->SayBucket(3, GrubGroupMan::kBucket_Poison);
    EXPECT_EQ(m_World.Take(), (Lines{"say 2 Bank1/FriendlyScout", "say 1 Bank0/FriendlyHeavy", "say 3 Bank1/Poison"}));
    // A grub of no team has no voice; an empty line is nothing.
    m_pMan->Say(9, "Jump");
    m_pMan->Say(1, "");
    m_pMan->Say(-1, "Jump");
    EXPECT_TRUE(m_World.Take().empty());
}

// A limited line blocks the four limited buckets for that grub for 30000 of game time. Said at
// 10000, the next is allowed at 40000, so 39999 is refused and 40000 is accepted. Refused attempts
// do not push the limit back. Jump and Friendly ignore the limit, and grub 2 has a limit of its
// own.
TEST_F(GrubGroupManTest, FourBucketsShareOneRateLimitPerGrub)
{
    struct Case
    {
        uint32_t uTime;
        int32_t nGrub;
        uint32_t uBucket;
        bool bSaid;
    };
    const Case cases[] = {
        {10000, 1, GrubGroupMan::kBucket_EnemyProximity, true},
        {10033, 1, GrubGroupMan::kBucket_Mercy, false},
        {20000, 1, GrubGroupMan::kBucket_FriendlyClass, false},
        {39999, 1, GrubGroupMan::kBucket_NeedHelp, false},
        {20000, 1, GrubGroupMan::kBucket_Jump, true},
        {20000, 1, GrubGroupMan::kBucket_Friendly, true},
        {20000, 2, GrubGroupMan::kBucket_Mercy, true},
        {40000, 1, GrubGroupMan::kBucket_NeedHelp, true},
        {40033, 1, GrubGroupMan::kBucket_EnemyProximity, false},
    };
    for (const Case& c : cases)
    {
        m_World.m_uTime = c.uTime;
        m_pMan->SayBucket(c.nGrub, c.uBucket);
        EXPECT_EQ(m_World.Take().size(), c.bSaid ? 1u : 0u) << c.uTime << " bucket " << c.uBucket;
    }
    // The last accepted lines set these: 40000 + 30000 for grub 1 and 20000 + 30000 for grub 2.
    EXPECT_EQ(m_pMan->GetData().m_auNextSpeechTime[1], 70000u);
    EXPECT_EQ(m_pMan->GetData().m_auNextSpeechTime[2], 50000u);
}

// Grub 0 has the turn, so the victim's relation to it picks the reaction. A team-mate says Traitor
// up to 50 and Friendly above; an enemy gets DamageInflicted up to 75 and BigDamage above; hurting
// oneself is a Mistake at any amount. Poison comes off first: 60 - 10 leaves 50, which is still
// Traitor, while 10 - 10.5 leaves nothing to react to.
TEST_F(GrubGroupManTest, DamageSpeaksOrPlaysByAmountAndVictim)
{
    struct Case
    {
        int32_t nGrub;
        int32_t nAmount;
        float fPoison;
        bool bPoisoned;
        const char* pszExpected; // "" for nothing
    };
    const Case cases[] = {
        {1, 50, 0.0f, false, "say 1 Bank0/Traitor"},
        {1, 51, 0.0f, false, "say 1 Bank0/Friendly"},
        {2, 75, 0.0f, false, "scene DamageInflicted 102"},
        {3, 76, 0.0f, false, "scene BigDamage 103"},
        {0, 5, 0.0f, false, "scene Mistake 100"},
        {0, 500, 0.0f, false, "scene Mistake 100"},
        {2, 0, 0.0f, false, ""},
        // Gathered poison that is not yet marked is taken off the amount.
        {2, 10, 9.9f, false, "scene DamageInflicted 102"},
        {2, 10, 10.5f, false, ""},
        {2, 10, 10.5f, true, "scene DamageInflicted 102"},
        {1, 60, 10.0f, false, "say 1 Bank0/Traitor"},
    };
    for (const Case& c : cases)
    {
        // Clears the damage flag left by the case before, or the cases that expect no reaction
        // would find it still set.
        m_pMan->Initialise();
        m_World.m_afPoison[c.nGrub] = c.fPoison;
        m_World.m_abPoisoned[c.nGrub] = c.bPoisoned;
        m_pMan->OnDamage(c.nGrub, c.nAmount);
        const Lines said = m_World.Take();
        if (*c.pszExpected)
            EXPECT_EQ(said, Lines{c.pszExpected}) << c.nGrub << " " << c.nAmount;
        else
            EXPECT_TRUE(said.empty()) << c.nGrub << " " << c.nAmount;
        EXPECT_EQ(m_pMan->GetData().m_bDamageThisTurn, *c.pszExpected ? 1 : 0);
        m_World.m_afPoison[c.nGrub] = 0.0f;
        m_World.m_abPoisoned[c.nGrub] = false;
    }
}

TEST_F(GrubGroupManTest, FirstBloodOnceAfterInitialisationAndTheNoDamageWord)
{
    m_pMan->SetGadgetWords("Hello", "Missed");
    // No damage this turn, so the nearest grub of the other team, grub 2, says the second gadget
    // word. First blood is not used up by such a turn, as the next check shows.
    m_pMan->OnTurnDamageDone();
    EXPECT_EQ(m_World.Take(), Lines{"say 2 Bank1/Missed"});
    m_pMan->OnDamage(2, 30);
    m_World.Take();
    m_pMan->OnTurnDamageDone();
    EXPECT_EQ(m_World.Take(), Lines{"scene FirstBlood 100"});
    // The damage flag is cleared but first blood stays spent, so the second damaging turn ends
    // without a scene. It has no "Missed" either, because damage was done.
    m_pMan->ResetTurn();
    m_pMan->OnDamage(2, 30);
    m_World.Take();
    m_pMan->OnTurnDamageDone();
    EXPECT_TRUE(m_World.Take().empty());
    // Makes first blood pending again, as for a new game.
    m_pMan->Initialise();
    m_pMan->OnDamage(3, 30);
    m_World.Take();
    m_pMan->OnTurnDamageDone();
    EXPECT_EQ(m_World.Take(), Lines{"scene FirstBlood 100"});
    // No gadget word: a turn without damage is silent.
    m_pMan->ResetTurn();
    m_pMan->SetGadgetWords(nullptr, "");
    m_pMan->OnTurnDamageDone();
    EXPECT_TRUE(m_World.Take().empty());
}

TEST_F(GrubGroupManTest, TheThirdSwapSpeaksAndFiringStartsTheCountAgain)
{
    m_pMan->SetGadgetWords("FireWeapon", nullptr);
    // The first two swaps are silent; the third speaks, and so does the fourth, so the count is
    // not cleared by speaking.
    const bool abSpeaks[] = {false, false, true, true};
    for (bool bSpeaks : abSpeaks)
    {
        m_pMan->OnWeaponSwap();
        EXPECT_EQ(m_World.Take(), bSpeaks ? Lines{"say 0 Bank0/WeaponSwap"} : Lines{});
    }
    // Says the first gadget word and clears the swap count. Without that, the very next swap would
    // speak.
    m_pMan->OnDeployment();
    EXPECT_EQ(m_World.Take(), Lines{"say 0 Bank0/FireWeapon"});
    m_pMan->OnWeaponSwap();
    m_pMan->OnWeaponSwap();
    EXPECT_TRUE(m_World.Take().empty());
    // The two swaps just made are forgotten too. If the count carried over, the first swap of this
    // turn would be the third and would speak.
    m_pMan->OnStartTurn();
    EXPECT_EQ(m_World.Take(), Lines{"scene StartTurn none"});
    m_pMan->OnWeaponSwap();
    m_pMan->OnWeaponSwap();
    EXPECT_TRUE(m_World.Take().empty());
}

TEST_F(GrubGroupManTest, EventsPickTheirSpeakers)
{
    // Words travel as dictionary numbers in a payload, so the text is turned into its number
    // first. The current grub is the one who says it.
    const uint32_t uWord = Dictionary::Lookup("Yippee");
    m_pMan->OnWaterDeath(1); // a team-mate of the current grub drowned: silent
    m_pMan->OnWaterDeath(3);
    // The skipping grub does not speak; grub 2, the nearest of the other team, comments on it. The
    // homing weapon works the same way, with target 2 answered by grub 0.
    m_pMan->OnSkip(0);
    m_pMan->OnHomingWeapon(2);
    m_pMan->OnStrikeWarning(5.0f, 5.0f);
    m_pMan->OnStrikeWarning(-5.0f, 5.0f); // nobody near: silent
    m_pMan->OnCrateCollected(1, true);
    m_pMan->OnCrateCollected(1, false);
    m_pMan->SayPayloadWord(uWord);
    m_pMan->NearestTeamMateSaysBucket(2, GrubGroupMan::kBucket_Cheer);
    m_pMan->NearestOtherGrubSaysBucket(1, GrubGroupMan::kBucket_Jump);
    m_pMan->OnGreeting(1, 2);
    m_pMan->OnBored();
    // One comparison covers the whole run, so the order of the lines and the silence of the two
    // silent events are checked together.
    EXPECT_EQ(m_World.Take(), (Lines{"say 0 Bank0/WaterDeath", "say 2 Bank1/Skip", "say 0 Bank0/HomingWeapon",
                                     "say 3 Bank1/Airstrike", "say 1 Bank0/HealthCrate", "say 1 Bank0/Crate",
                                     "say 0 Bank0/Yippee", "say 3 Bank1/Cheer", "say 0 Bank0/Jump",
                                     "scene Greeting 101 with 102", "scene Bored none"}));
    // Lines that name a bucket keep the bucket's limit.
    m_World.m_uTime = 1000;
    // The name is matched without regard to case and spoken as the bucket spells it, "Mercy". The
    // second try comes at the same time and is refused; Kamikaze is not limited and goes through.
    m_pMan->SayLine(3, "mercy");
    m_pMan->SayLine(3, "Mercy");
    m_pMan->SayLine(3, "Kamikaze");
    EXPECT_EQ(m_World.Take(), (Lines{"say 3 Bank1/Mercy", "say 3 Bank1/Kamikaze"}));
}

// The current grub speaks if it belongs to the winning alliance, and this is not subject to the
// playable test, as the last row shows. Otherwise the first playable grub of the alliance speaks:
// 2, or 3 when 2 is out. If none is playable, nothing is said and no scene plays. The dance is
// that of the speaker's team.
TEST_F(GrubGroupManTest, VictorySpeakerAndDance)
{
    struct Case
    {
        int32_t nCurrent;
        uint32_t uAlliance;
        bool abPlayable[4];
        Lines expected;
    };
    const Case cases[] = {
        {2, 1, {true, true, true, true}, {"say 2 Bank1/Victory", "scene Victory 102 Dance1"}},
        {0, 1, {true, true, true, true}, {"say 2 Bank1/Victory", "scene Victory 102 Dance1"}},
        {0, 1, {true, true, false, true}, {"say 3 Bank1/Victory", "scene Victory 103 Dance1"}},
        {-1, 0, {true, true, true, true}, {"say 0 Bank0/Victory", "scene Victory 100 Dance0"}},
        {0, 1, {true, true, false, false}, {}},
        {3, 1, {false, false, false, false}, {"say 3 Bank1/Victory", "scene Victory 103 Dance1"}},
    };
    for (const Case& c : cases)
    {
        m_World.m_nCurrent = c.nCurrent;
        std::memcpy(m_World.m_abPlayable, c.abPlayable, sizeof(c.abPlayable));
        m_pMan->OnVictory(c.uAlliance);
        EXPECT_EQ(m_World.Take(), c.expected) << c.nCurrent << " " << c.uAlliance;
    }
    AssertCatcher asserts;
    // There are two alliances, 0 and 1, so 2 is the first number out of range: it is reported and
    // nobody speaks.
    m_pMan->OnVictory(2);
    EXPECT_TRUE(asserts.Saw("GrubGroupMan::OnVictory failed"));
    EXPECT_TRUE(m_World.Take().empty());
}

// Calls that would otherwise speak or play a scene are made while simulating, and the log must
// stay empty. The saved state matters as much, since simulated play must not use up what the real
// turn needs.
TEST_F(GrubGroupManTest, NothingWhileTheComputerPlayerSimulates)
{
    m_World.m_bSimulating = true;
    m_pMan->SetGadgetWords("Hello", "Missed");
    m_pMan->Say(1, "Hello");
    m_pMan->SayBucket(1, GrubGroupMan::kBucket_EnemyProximity);
    m_pMan->OnDamage(2, 90);
    m_pMan->OnDamage(0, 90);
    m_pMan->OnTurnDamageDone();
    m_pMan->OnVictory(0);
    m_pMan->OnGreeting(0, 1);
    m_pMan->OnDeployment();
    m_pMan->OnStrikeWarning(1.0f, 1.0f);
    EXPECT_TRUE(m_World.Take().empty());
    // Simulated speech leaves the limits alone, and a simulated turn is no
    // first blood.
    EXPECT_EQ(m_pMan->GetData().m_auNextSpeechTime[1], 0u);
    EXPECT_EQ(m_pMan->GetData().m_bFirstBloodPending, 1);
}

TEST_F(GrubGroupManTest, SnapshotHoldsTheFieldsAndTheSuspendedFlag)
{
    ASSERT_EQ(m_pMan->GetDataSize(), 81u);
    // Filled with a value other than the expected ones, so that a checked byte SaveData fails to
    // write shows up.
    std::vector<uint8_t> fresh(81, 0xCD);
    ASSERT_EQ(m_pMan->SaveData(fresh.data()), 81u);
    // Initialised: times and count 0, both words none, damage 0, first
    // blood pending.
    for (uint32_t i = 0; i < 68; ++i)
        ASSERT_EQ(fresh[i], 0) << i;
    for (uint32_t i = 68; i < 76; ++i)
        ASSERT_EQ(fresh[i], 0xFF) << i;
    EXPECT_EQ(fresh[76], 0);
    EXPECT_EQ(fresh[77], 1);
    EXPECT_EQ(fresh[78], 0);
    EXPECT_EQ(fresh[79], 0);

    // Changes as many fields as possible before saving: a speech time, the swap count, both words,
    // the damage and first blood flags, and the suspended flag in byte 80.
    m_World.m_uTime = 5000;
    m_pMan->SayBucket(3, GrubGroupMan::kBucket_Mercy);
    m_pMan->OnWeaponSwap();
    m_pMan->SetGadgetWords("A", "B");
    m_pMan->OnDamage(2, 10);
    m_pMan->OnTurnDamageDone();
    m_pMan->Suspend();
    std::vector<uint8_t> played(81, 0);
    ASSERT_EQ(m_pMan->SaveData(played.data()), 81u);
    EXPECT_EQ(played[80], 1);
    EXPECT_NE(played, fresh);

    // Wipes the played state and resumes, so the equality below can come only from what LoadData
    // brings back, the suspended flag included.
    m_pMan->Initialise();
    m_pMan->Resume();
    ASSERT_EQ(m_pMan->LoadData(played.data()), 81u);
    std::vector<uint8_t> again(81, 0);
    m_pMan->SaveData(again.data());
    EXPECT_EQ(again, played);
    // Mercy was said at 5000, so grub 3 is limited until 5000 + 30000.
    EXPECT_EQ(m_pMan->GetData().m_auNextSpeechTime[3], 35000u);
    EXPECT_EQ(m_pMan->GetData().m_bFirstBloodPending, 0);
}

// The same events from two managers give the same bytes.
TEST_F(GrubGroupManTest, TwoRunsOfTheSameEventsGiveEqualBytes)
{
    auto Run = [&]() {
        // The second run starts from what the first left behind, so Initialise must bring back
        // every saved field or the bytes differ.
        m_pMan->Initialise();
        std::vector<uint8_t> bytes(81, 0);
        for (uint32_t i = 0; i < 400; ++i)
        {
            // Time and current grub are set from i at each step, so nothing left in the world
            // leaks into the next run. At i = 45 the time is 32985, grub 1 has the turn, grub 315
            // % 4 = 3 is asked for bucket 27 + 5 = 32, a swap follows, and grub 1 takes 45 damage.
            m_World.m_uTime = i * 733;
            m_World.m_nCurrent = int32_t(i % 4);
            m_pMan->SayBucket(int32_t(i * 7 % 4), 27 + i % 8);
            if (i % 5 == 0)
                m_pMan->OnWeaponSwap();
            if (i % 9 == 0)
                m_pMan->OnDamage(int32_t(i % 4), int32_t(i % 90));
            if (i % 11 == 0)
                m_pMan->OnTurnDamageDone();
            if (i % 13 == 0)
                m_pMan->ResetTurn();
        }
        m_pMan->SaveData(bytes.data());
        // The lines are dropped; this test compares saved state alone.
        m_World.Take();
        return bytes;
    };
    const std::vector<uint8_t> first = Run();
    EXPECT_EQ(Run(), first);
}
} // namespace
