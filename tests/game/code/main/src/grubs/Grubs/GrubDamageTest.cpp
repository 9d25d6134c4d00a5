// Grub damage: the story words a grub writes, the damage-kind summary and
// bounded truncation; then grubs in a small physics world reading stories
// built with the story helper over a fixture grammar: previews (shock limit,
// pushes, their limit and upward lean), what each damage kind does, who
// ignores stories, healing and poison, the turn ender, resurrection,
// crushes, falls, drowning, death and the blast's flights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../Director/StoryTestSupport.h"
#include "GrubManTestSupport.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubDamageHooks.h"
#include "grubs/Grubs/GrubDamageRules.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/StaticToken.h"
#include "grubs/framework/TaskMan.h"
#include "support/AssertCatcher.h"
#include "support/MatchSpecBuild.h"
#include "xapp/TaskManager.h"

namespace
{
using GrubDamageRules::DamageKindSummary;

// The class name and the push of 0.5 are the same for all the facts built here. A hated grub of -1
// means none.
GrubStoryFacts Facts(uint32_t uTeam, uint32_t uUnit, bool bPhantom, bool bInPlay, bool bBlasted, bool bOnGround,
                     int32_t nHated)
{
    GrubStoryFacts f;
    f.uTeam = uTeam;
    f.uUnit = uUnit;
    f.bPhantom = bPhantom;
    f.pszClass = "Soldier";
    f.bInPlay = bInPlay;
    f.bBlasted = bBlasted;
    f.bOnGround = bOnGround;
    f.nHatedGrub = nHated;
    f.fExplosionPush = 0.5f;
    return f;
}
} // namespace

TEST(GrubDamageRules, SourceAndTargetWordsInTheirOrder)
{
    struct Case
    {
        GrubStoryFacts facts;
        const char* pszSource;
        const char* pszTarget;
    };
    // One bInPlay fact gives InPlay in the source words and Active in the target words. On-Ground
    // and the push appear only for a target, Hates only for a source. Hated grub 0 is a real grub
    // and is written, and a phantom has the word in place of its unit number.
    const Case cases[] = {
        {Facts(1, 2, false, false, false, false, -1), "Source Team 1 Grub 2 Soldier",
         "Target Team 1 Grub 2 Soldier Grub-Explosion-Push 0.500000"},
        {Facts(0, 3, false, true, true, true, 7), "Source Team 0 Grub 3 Soldier InPlay Blasted Hates 7",
         "Target Team 0 Grub 3 Soldier Active Blasted On-Ground Grub-Explosion-Push 0.500000"},
        {Facts(3, 0, true, true, false, false, 0), "Source Team 3 Grub Phantom Soldier InPlay Hates 0",
         "Target Team 3 Grub Phantom Soldier Active Grub-Explosion-Push 0.500000"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GrubDamageRules::SourceWords(c.facts), c.pszSource);
        EXPECT_EQ(GrubDamageRules::TargetWords(c.facts), c.pszTarget);
    }
    // The number keeps the C form whatever the process's locale.
    GrubStoryFacts f = Facts(0, 0, false, false, false, false, -1);
    // A negative value that is exact in binary: it must come out with a point and six decimals.
    f.fExplosionPush = -1.25f;
    EXPECT_EQ(GrubDamageRules::TargetWords(f), "Target Team 0 Grub 0 Soldier Grub-Explosion-Push -1.250000");
}

// A kind wins when it holds at least half of the sum, the earlier one on a tie; when none does,
// the answer is shock. A negative sum means healing outweighed the damage and gives the health
// kind.
TEST(GrubDamageRules, DamageKindSummaryTiesHalfSumAndNegativeSum)
{
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float afTotals[6];
        int32_t nKind;
    };
    // The columns are shock, fall, fire, poison, drowning and health. NaN counts as 0, so the last
    // row has a sum of 3, all of it fire. Two infinite totals become 2147483520 each; their sum no
    // longer fits in 32 bits, yet each must still count as half of it.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, kGrubDamage_Shock},
        {{0, 30, 0, 0, 0, 0}, kGrubDamage_Fall},
        {{0, 0, 20, 0, 20, 0}, kGrubDamage_Fire},      // a tie: the first
        {{10, 10, 10, 40, 0, 0}, kGrubDamage_Poison},  // 40 is half of 80
        {{20, 20, 20, 25, 0, 0}, kGrubDamage_Shock},   // 25 is below half of 85
        {{0, 0, 0, 0, 0, -5}, kGrubDamage_Health},     // a negative sum
        {{5, 0, 0, 0, 0, -10}, kGrubDamage_Health},
        // Huge and endless totals are taken within the 32-bit range.
        {{0, 0, 0, 0, 1.0e30f, 0}, kGrubDamage_Drowning},
        {{kInf, kInf, 0, 0, 0, 0}, kGrubDamage_Shock},
        {{0, 0, 0, kInf, 0, -kInf}, kGrubDamage_Health}, // -2^31 outweighs 2^31 - 128
        {{kNaN, 0, 3, 0, 0, 0}, kGrubDamage_Fire},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DamageKindSummary(c.afTotals), c.nKind) << c.afTotals[0] << " " << c.afTotals[5];
}

// Converting a float outside the integer's range is undefined in C++, so the value is bounded
// first. Floats just below 2^31 lie 128 apart, which makes 2147483520 the largest one that fits;
// -2^31 is itself a float and fits exactly.
TEST(GrubDamageRules, TruncationTowardZeroWithinTheRange)
{
    struct Case
    {
        float fValue;
        int32_t nExpected;
    };
    for (const Case& c : {Case{0.9f, 0}, Case{-0.9f, 0}, Case{41.99f, 41}, Case{-3.5f, -3}, Case{1.0e20f, 2147483520},
                          Case{-1.0e20f, INT32_MIN}, Case{std::numeric_limits<float>::quiet_NaN(), 0},
                          Case{std::numeric_limits<float>::infinity(), 2147483520}})
        EXPECT_EQ(GrubDamageRules::Truncate(c.fValue), c.nExpected) << c.fValue;
}

namespace
{
// Poison's own number comes from the grammar; everything else is written
// into the stories as the game's writers would.
constexpr char kDamageWords[] = "Match Round Turn Turn-Start Source Target System Team Grub Phantom InPlay Active Blasted "
                          "On-Ground Hates Soldier Gadget Payload Poisonous Poisoned Drowning Lightning KamikazeRound";
// A story with Poisonous gains Poisoned and a poison damage of 10, and one with Blast-Test gains
// 40 shock under a limit of 50. The expected numbers of the poison and preview tests come from
// here.
constexpr char kDamageGrammar[] = "Poisonous |-> Poisoned Poison-Damage 10 ;\n"
                            "Blast-Test |-> Shock-Damage 40 Shock-Limit 50 ;\n";

// Stores each call as a row of its arguments in their order, for whole lists to be compared. Mind
// that a hit starts with the struck grub, while damage dealt starts with the source.
class RecordingTallies : public TallyManHooks
{
public:
    void RecordDamage(int32_t nGrub, int32_t nAttacker, int32_t nAmount, int32_t nKind) override
    {
        m_Damage.push_back({nGrub, nAttacker, nAmount, nKind});
    }
    void RecordHit(int32_t nGrub, int32_t nSource, int32_t nEquip) override { m_Hits.push_back({nGrub, nSource, nEquip}); }
    void RecordDamageDealt(int32_t nSource, int32_t nVictim, int32_t nAmount, int32_t nEquip) override
    {
        m_Dealt.push_back({nSource, nVictim, nAmount, nEquip});
    }
    void RecordCrush(int32_t nGrub, int32_t nAttacker, int32_t nAmount) override
    {
        m_Crushes.push_back({nGrub, nAttacker, nAmount});
    }
    void RecordDeath(int32_t nGrub, int32_t nCause) override { m_Deaths.push_back({nGrub, nCause}); }
    void RecordResurrection(int32_t nGrub) override { m_Resurrections.push_back(nGrub); }
    void RecordChoke(int32_t nGrub) override { m_Chokes.push_back(nGrub); }
    std::vector<std::vector<int32_t>> m_Damage, m_Hits, m_Dealt, m_Crushes, m_Deaths;
    std::vector<int32_t> m_Resurrections, m_Chokes;
};

class RecordingDamageHooks : public GrubDamageHooks
{
public:
    // The index is the position in m_Grubs, so a grub must be appended at the place its own index
    // names. Anything outside the list gives null.
    Grub* FindGrub(int32_t nGrubIndex) override
    {
        return nGrubIndex >= 0 && nGrubIndex < int32_t(m_Grubs.size()) ? m_Grubs[nGrubIndex] : nullptr;
    }
    void ShowDamageNumber(int32_t nGrub, int32_t nAmount, const uint8_t aRgba[4], float x, float y) override
    {
        m_Numbers.push_back({nGrub, nAmount});
    }
    void PlayEffect(const char* pszEffect, float x, float y) override { m_Effects.push_back(pszEffect); }
    std::vector<Grub*> m_Grubs;
    std::vector<std::vector<int32_t>> m_Numbers;
    std::vector<std::string> m_Effects;
};

class RecordingPoser : public GrubPoserLink
{
public:
    void SetAnimState(uint32_t uState) override { m_States.push_back(uState); }
    std::vector<uint32_t> m_States;
};

// Lets a test switch the shot simulation on around single calls; it has to be switched off again
// before the next ordinary step.
class SimulationHooks : public TaskManHooks
{
public:
    bool IsSimulatingShot() override { return m_bSimulating; }
    bool m_bSimulating = false;
};

// Builds just the tasks that damage needs, without a grub manager: the grubs are made by hand and
// found through m_Hooks. Time does not run by itself; a test calls the grub's methods directly and
// reads the recorders.
struct DamageWorld : ::testing::Test
{
    void SetUp() override
    {
        MatchSpec::ResetForTests();
        // Two teams of two grubs in one round, alliances by team; every grub
        // leaves a gravestone.
        MatchSpecBuild::Fill(2, 2, 1, 6, false);
        for (uint32_t t = 0; t < 2; ++t)
        {
            MatchSpec::SetRoundTeamNumGrubs(0, t, 2);
            for (uint32_t u = 0; u < 2; ++u)
                MatchSpec::SetRoundGrubLeavesGravestone(0, t, u, true);
        }
        MatchSpec::SetRoundFallDamage(0, 1.0f);
        // Gravity that makes a fall of height h land at sqrt(2 h) a step.
        MatchSpec::SetRoundGravityFactor(0, -1.0f / (0.033f * 0.033f));
        // The round's values are set before the match is locked and the round opened.
        MatchSpec::LockMatch();
        MatchSpec::OpenRound();

        m_pEngine = QorNewTask<TaskManager>();
        m_pEngine->AddRef();
        m_pTaskMan = QorNewTask<TaskMan>();
        m_pTaskMan->AddRef();
        m_pTaskMan->SetHooks(&m_Sim);
        GameOptions::Init();

        // Tokens and category tables are static and may hold entries of earlier tests, so they are
        // emptied before the Postmaster and the physics fill them anew.
        StaticToken::ClearAll();
        Postmaster_ClearTables();
        m_pPost = new Postmaster();
        m_pPost->AddRef();
        m_pPost->Initialise();
        m_pPhysics = new PhysicsMan();
        m_pPhysics->AddRef();
        m_pPhysics->Initialise();

        m_pStories = std::make_unique<StoryTest::System>(kDamageWords, kDamageGrammar);
        m_pTurn = QorNewTask<BaseTurnStats>();
        m_pTurn->AddRef();
        m_pEnder = QorNewTask<BaseTurnEnder>();
        m_pEnder->AddRef();
        m_pStats = QorNewTask<GrubStats>();
        m_pStats->AddRef();
        // Needs m_pStats in place, since it loads the values into that task.
        SetClassValues();
        m_pTeams = QorNewTask<TeamLogic>();
        m_pTeams->AddRef();
        m_pTeams->Initialise();

        GrubDamageHooks::Set(&m_Hooks);
        // The previous tally hooks are kept so that TearDown can put them back for other tests.
        m_pOldTallies = SetTallyMan(&m_Tallies);
        // Grub 0 is team 0's and grub 1 team 1's, both unit 0. The round itself has two grubs a
        // team, so in the round's own counting team 1 starts at 2; only the hit test below relies
        // on that counting.
        for (int32_t i = 0; i < 2; ++i)
            m_Hooks.m_Grubs.push_back(NewGrub(i, i, 0));
    }
    void TearDown() override
    {
        // The grubs are let go first, while the hooks, stories and physics they work with still
        // exist. The poser link is cut because m_Poser belongs to the fixture, which a grub with a
        // further reference could outlive.
        for (Grub* pGrub : m_Hooks.m_Grubs)
        {
            pGrub->SetPoserLink(nullptr);
            pGrub->Release();
        }
        SetTallyMan(m_pOldTallies);
        GrubDamageHooks::Set(nullptr);
        m_pTeams->Release();
        m_pStats->Release();
        m_pEnder->Release();
        m_pTurn->Release();
        m_pStories.reset();
        m_pPhysics->Shutdown();
        m_pPhysics->Release();
        m_pPost->Release();
        GameOptions::Term();
        m_pTaskMan->SetHooks(nullptr);
        m_pTaskMan->Reset();
        m_pTaskMan->Release();
        m_pEngine->Release();
        MatchSpec::ResetForTests();
    }

    // The class values the damage rules read, the same for every grub.
    void SetClassValues()
    {
        // A zeroed snapshot is filled in through the Data layout and loaded as a whole, so a class
        // value not listed below reads 0.
        std::vector<uint8_t> bytes(GrubStats::kSnapshotSize, 0);
        GrubStats::Data& rData = *reinterpret_cast<GrubStats::Data*>(bytes.data());
        const std::pair<const char*, float> values[] = {
            {"GrubPushY", 2.0f},         {"MinImpactDamageVelocity", 10.0f}, {"MaxImpactDamageVelocity", 20.0f},
            {"MaxFallDamageAmount", 50.5f}, {"CrushThreshold", 100.0f},     {"CrushScale", 0.5f},
            {"CrushDamageCap", 30.0f}};
        // The values lie kind by kind, with all grubs of one kind side by side, so grub g of a
        // kind sits at kind * kMaxGrubs + g.
        for (const auto& [pszKey, fValue] : values)
            for (int32_t g = 0; g < GrubStats::kMaxGrubs; ++g)
                rData.m_Values[GrubStats::FindKind(pszKey) * GrubStats::kMaxGrubs + g] = fValue;
        // Names for the round's four grubs, two teams of two. The name goes into the stories, so
        // it must be among kDamageWords.
        for (int32_t g = 0; g < 4; ++g)
            std::strcpy(rData.m_ClassNames[g], "Soldier");
        m_pStats->LoadData(bytes.data());
    }

    // A grub in play with 100 health, a body at (100, 100) and the
    // permissions the damage rules look at.
    Grub* NewGrub(int32_t nIndex, int32_t nTeam, int32_t nUnit)
    {
        // The caller gets the reference taken here; appending the grub to m_Grubs passes it to
        // TearDown, which releases it.
        Grub* pGrub = QorNewTask<Grub>();
        pGrub->AddRef();
        Grub::Data& d = pGrub->GetData();
        d.m_GrubIndex = nIndex;
        d.m_UnitIndex = nUnit;
        d.m_HatedGrub = -1;
        // The whole flag bytes are assigned, so permissions not named here, walking and jumping
        // among them, are off for these grubs.
        d.m_FlagsC = kGrubC_MayDrown | kGrubC_TakesFallDamage;
        d.m_FlagsD = kGrubD_MayBePoisoned;
        pGrub->GetState().m_nSubclass = nTeam;
        // The lowest bit marks the grub as in play; Kill and SetHealthToOne leave a grub without
        // it alone.
        pGrub->GetState().m_uFlags |= 1;
        pGrub->SetHealth(100);
        pGrub->SetFacing(1);
        pGrub->CreateAvatar(kAS_Circle);
        pGrub->GetAvatar().Enable();
        pGrub->GetAvatar().SetMass(1.0f);
        pGrub->GetAvatar().SetPosition(XVector2f{100.0f, 100.0f});
        pGrub->SetPoserLink(&m_Poser);
        return pGrub;
    }
    Grub& G(int32_t i) { return *m_Hooks.m_Grubs[i]; }
    // Runs the body as a logical update, where the logic stream may draw.
    template <class F>
    void InLogical(F body)
    {
        // Tests wrap in this whatever may blast a grub, since a blast draws from the logic stream.
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        body();
        TaskManager::SetUpdateType(kUpdateTypeNone);
    }
    // The caller owns the returned story and has to release it.
    StoryId Story(const std::string& words) { return m_pStories->Story(words.c_str()); }
    // A story delivered as physics delivers it: opened, the grub's target
    // words added, closed and applied.
    void Deliver(Grub& rGrub, const std::string& words)
    {
        const StoryId Id = Story(words);
        rGrub.ReceiveStory(Id);
        // Gives back the test's own reference. A grub that keeps the story, as with poison, holds
        // one of its own.
        m_pStories->helper->Release(Id);
    }
    StoryPreview Preview(Grub& rGrub, const std::string& words)
    {
        const StoryId Id = Story(words);
        StoryPreview preview{};
        // A preview takes its story from the hooks' current one and not as an argument. It is set
        // back to ~0u before the release, so that the hooks do not go on naming a story that is
        // gone.
        GetStoryHooks().SetCurrent(Id);
        rGrub.PreviewStory(nullptr, preview);
        GetStoryHooks().SetCurrent(~0u);
        m_pStories->helper->Release(Id);
        return preview;
    }
    // Says whose turn it is. Crush tallies, hate and resurrection all look at this grub or its
    // team.
    void Current(int32_t nTeam, int32_t nGrub)
    {
        m_pTurn->SetTeamIndex(static_cast<uint32_t>(nTeam));
        m_pTurn->SetGrubIndex(static_cast<uint32_t>(nGrub));
    }

    TaskManager* m_pEngine = nullptr;
    TaskMan* m_pTaskMan = nullptr;
    SimulationHooks m_Sim;
    Postmaster* m_pPost = nullptr;
    PhysicsMan* m_pPhysics = nullptr;
    std::unique_ptr<StoryTest::System> m_pStories;
    BaseTurnStats* m_pTurn = nullptr;
    BaseTurnEnder* m_pEnder = nullptr;
    GrubStats* m_pStats = nullptr;
    TeamLogic* m_pTeams = nullptr;
    RecordingDamageHooks m_Hooks;
    RecordingTallies m_Tallies;
    TallyManHooks* m_pOldTallies = nullptr;
    RecordingPoser m_Poser;
};
} // namespace

TEST_F(DamageWorld, AGrubWritesItsWordsIntoTheStory)
{
    Grub& g = G(1);
    g.GetData().m_HatedGrub = 0;
    StoryHelper& h = *m_pStories->helper;
    h.Open(~0u);
    g.AddStorySource(&h);
    const StoryId Source = h.Close();
    EXPECT_EQ(m_pStories->Read(Source), "Source Team 1 Grub 0 Soldier InPlay Hates 0");
    h.Open(~0u);
    g.AddStoryTarget(&h);
    const StoryId Target = h.Close();
    // The 2.000000 is the GrubPushY class value set up by the fixture.
    EXPECT_EQ(m_pStories->Read(Target), "Target Team 1 Grub 0 Soldier Active Grub-Explosion-Push 2.000000");
    h.Release(Source);
    h.Release(Target);
}

TEST_F(DamageWorld, PreviewCapsShockByTheLimitAndTheLimitedPending)
{
    struct Case
    {
        int32_t nPending;
        const char* pszWords;
        float fShock;
    };
    // The limit caps the sum with what is already pending: 50 - 20 leaves room for 30 of the 40,
    // and 60 pending leaves 0, not a negative amount. Without a limit, or with a limit of 0, the
    // full 40 comes through.
    const Case cases[] = {
        {20, "Blast-Test", 30.0f},
        {60, "Blast-Test", 0.0f},
        {0, "Blast-Test", 40.0f},
        {20, "Shock-Damage 40", 40.0f},
        {20, "Shock-Damage 40 Shock-Limit 0", 40.0f},
        // A story number beyond the 32-bit range stays inside it.
        {0, "Shock-Damage 1e30", 2147483520.0f},
        {0, "Health-Regen 25", 0.0f},
    };
    for (const Case& c : cases)
    {
        // The true picks the limited pending value, the one that counts against a story's shock
        // limit.
        G(0).SetPendingDamage(c.nPending, true);
        const StoryPreview p = Preview(G(0), c.pszWords);
        EXPECT_FLOAT_EQ(p.m_afValues[0], c.fShock) << c.pszWords << " on " << c.nPending;
    }
    EXPECT_FLOAT_EQ(Preview(G(0), "Health-Regen 25").m_afValues[1], 25.0f);
}

TEST_F(DamageWorld, PreviewPushesNeedBothDeltasRespectTheLimitAndLeanUpward)
{
    // A speed of 5 lies between the push limits 4 and 6 tried below: a grub already faster than
    // the limit gets no push, a slower one gets the whole push.
    G(0).GetAvatar().GetAvatar().SetVelocity(XVector2f{3.0f, 4.0f}); // speed 5
    const float s = 0.165f;
    // (10, 0) leaning by 2: (1, 2) / sqrt 5 at length 10.
    const float fLean = 10.0f / std::sqrt(5.0f);
    struct Case
    {
        const char* pszWords;
        float fX, fY;
    };
    // A delta given alone pushes nothing, but an explicit 0 counts as given. The lean needs
    // ArtificialExplosionPush to be non-zero and a Grub-Explosion-Push as well. It turns the push
    // without changing its length: (10, 0) becomes about (4.47, 8.94), which is (0.74, 1.48) after
    // scaling by 0.165.
    const Case cases[] = {
        {"Push-Delta-x 10", 0.0f, 0.0f},
        {"Push-Delta-y 10", 0.0f, 0.0f},
        {"Push-Delta-x 10 Push-Delta-y -20", 10.0f * s, -20.0f * s},
        {"Push-Delta-x 10 Push-Delta-y 0 Push-Limit 4", 0.0f, 0.0f},
        {"Push-Delta-x 10 Push-Delta-y 0 Push-Limit 6", 10.0f * s, 0.0f},
        {"Push-Delta-x 10 Push-Delta-y 0 ArtificialExplosionPush 1 Grub-Explosion-Push 2", fLean * s, 2.0f * fLean * s},
        {"Push-Delta-x 10 Push-Delta-y 0 ArtificialExplosionPush 0 Grub-Explosion-Push 2", 10.0f * s, 0.0f},
        {"Push-Delta-x 10 Push-Delta-y 0 ArtificialExplosionPush 1", 10.0f * s, 0.0f},
    };
    for (const Case& c : cases)
    {
        const StoryPreview p = Preview(G(0), c.pszWords);
        EXPECT_NEAR(p.m_afValues[2], c.fX, 1e-5f) << c.pszWords;
        EXPECT_NEAR(p.m_afValues[3], c.fY, 1e-5f) << c.pszWords;
    }
}

TEST_F(DamageWorld, EachDamageKindGoesToItsPendingValueAndTotal)
{
    struct Case
    {
        const char* pszWords;
        int32_t nPendingA, nPendingB, nHealth;
        uint8_t uBurning;
    };
    // Shock under a limit goes to the first pending value, shock without one to the second.
    // Pending amounts are cut to whole numbers, so 12.7 gives 12 and 0.9 gives 0, yet fire of 0.9
    // still sets the grub burning.
    const Case cases[] = {
        {"Blast-Test", 40, 0, 100, 0},
        {"Shock-Damage 12.7", 0, 12, 100, 0},
        {"Shock-Damage 0.9", 0, 0, 100, 0},
        {"Damage-Fire 5.5", 0, 5, 100, 1},
        {"Damage-Fire 0.9", 0, 0, 100, 1},
        {"Damage-Fall 0.9", 0, 0, 100, 0},
        {"Damage-Fall 1.5", 0, 1, 100, 0},
        // Health damage is applied at once.
        {"Damage-Health 30", 0, 0, 70, 0},
        {"Damage-Health -10", 0, 0, 110, 0},
    };
    for (const Case& c : cases)
    {
        Grub& g = G(0);
        // The pending damage starts afresh for each row, but the running totals do not: the checks
        // after the loop add up all the rows.
        g.ClearPendingDamage();
        g.SetHealth(100);
        Deliver(g, c.pszWords);
        EXPECT_EQ(g.GetPendingDamage(true), c.nPendingA) << c.pszWords;
        EXPECT_EQ(g.GetPendingDamage(false), c.nPendingB) << c.pszWords;
        EXPECT_EQ(g.GetHealth(), c.nHealth) << c.pszWords;
        EXPECT_EQ(g.GetData().m_Burning, c.uBurning) << c.pszWords;
    }
    const Grub::Data& d = G(0).GetData();
    // The totals keep the fractions that the pending values lose. Shock and fire below 1 are
    // counted too, while the fall of 0.9 is not, which leaves 1.5 as the fall total.
    EXPECT_FLOAT_EQ(d.m_ShockTotal, 40.0f + 12.7f + 0.9f);
    EXPECT_FLOAT_EQ(d.m_FireTotal, 5.5f + 0.9f);
    EXPECT_FLOAT_EQ(d.m_FallTotal, 1.5f);
    // Healing counts as negative: 30 - 10 = 20.
    EXPECT_FLOAT_EQ(d.m_HealthTotal, 20.0f);
    // Shock holds about 53 of a sum of about 81, more than half.
    EXPECT_EQ(G(0).GetDamageKindSummary(), kGrubDamage_Shock);
    G(0).ClearDamageTotals();
    EXPECT_FLOAT_EQ(G(0).GetData().m_ShockTotal, 0.0f);
}

TEST_F(DamageWorld, InvulnerableSurrenderedAndHiddenGrubs)
{
    const std::string blast = "Shock-Damage 20 Push-Delta-x 0 Push-Delta-y 50";
    struct Case
    {
        void (*pfnSet)(Grub&);
        int32_t nPending;
        bool bPushed;
    };
    // Invulnerable and surrendered grubs ignore the story altogether. A hidden one takes no damage
    // but is still pushed, and the push brings it into the blasted state.
    const Case cases[] = {
        {[](Grub& g) { g.SetInvulnerable(true); }, 0, false},
        {[](Grub& g) { g.GetData().m_Surrendered = 1; }, 0, false},
        {[](Grub& g) { g.GetData().m_Hidden = 1; }, 0, true},
        {[](Grub&) {}, 20, true},
    };
    for (const Case& c : cases)
    {
        // The size before the append becomes the new grub's index, which keeps FindGrub's lookup
        // by position right. A new grub per row also keeps one row's marks away from the next.
        m_Hooks.m_Grubs.push_back(NewGrub(int32_t(m_Hooks.m_Grubs.size()), 1, 1));
        Grub& g = *m_Hooks.m_Grubs.back();
        c.pfnSet(g);
        InLogical([&] { Deliver(g, blast); });
        EXPECT_EQ(g.GetPendingDamage(false), c.nPending);
        EXPECT_EQ(g.GetAvatar().GetAvatar().GetImpulse().y != 0.0f, c.bPushed);
        EXPECT_EQ(g.IsInState(kGrubState_Blasted), c.bPushed);
    }
}

TEST_F(DamageWorld, HurtingTheActiveGrubEndsTheTurnUnlessAbortedAndHealingDoesNot)
{
    struct Case
    {
        int32_t nAmount;
        bool bActive, bSimulating;
        int32_t nSignalBefore, nSignalAfter;
        bool bGrubHurt, bCurrentHurt;
    };
    // An amount of 0 still counts as being hurt and ends the turn; a negative one, healing, does
    // neither. During a simulated shot the damage is stored as pending all the same, but neither
    // the turn's marks nor its ender are touched.
    const Case cases[] = {
        {10, true, false, BaseFlowEnder::kSignal_None, BaseFlowEnder::kSignal_Done, true, true},
        {0, true, false, BaseFlowEnder::kSignal_None, BaseFlowEnder::kSignal_Done, true, true},
        {10, false, false, BaseFlowEnder::kSignal_None, BaseFlowEnder::kSignal_None, true, false},
        {-10, true, false, BaseFlowEnder::kSignal_None, BaseFlowEnder::kSignal_None, false, false},
        {10, true, true, BaseFlowEnder::kSignal_None, BaseFlowEnder::kSignal_None, false, false},
        // Abandoning play is never overwritten (and stays so: last).
        {10, true, false, BaseFlowEnder::kSignal_Abort, BaseFlowEnder::kSignal_Abort, true, true},
    };
    for (const Case& c : cases)
    {
        Grub& g = G(0);
        g.ClearPendingDamage();
        g.GetData().m_FlagsA = c.bActive ? kGrubA_Active : 0;
        m_pTurn->SetGrubDamaged(false);
        m_pTurn->SetCurrentGrubDamaged(false);
        m_pEnder->ResetSignal();
        m_pEnder->Signal(c.nSignalBefore);
        // The switch covers the TakeDamage call alone, so the checks run as in normal play.
        m_Sim.m_bSimulating = c.bSimulating;
        EXPECT_FALSE(g.TakeDamage(c.nAmount, false));
        m_Sim.m_bSimulating = false;
        EXPECT_EQ(g.GetPendingDamage(false), c.nAmount) << c.nAmount;
        EXPECT_EQ(m_pEnder->GetSignal(), c.nSignalAfter) << c.nAmount << " active " << c.bActive;
        EXPECT_EQ(m_pTurn->GetGrubDamaged(), c.bGrubHurt) << c.nAmount;
        EXPECT_EQ(m_pTurn->GetCurrentGrubDamaged(), c.bCurrentHurt) << c.nAmount;
    }
    // A dead grub takes nothing and says so.
    G(1).ChangeState(kGrubState_Dead);
    // True means that the grub was already dead, not that damage was taken.
    EXPECT_TRUE(G(1).TakeDamage(5, false));
    EXPECT_EQ(G(1).GetPendingDamage(false), 0);
}

TEST_F(DamageWorld, PoisonIsPickedUpLeavesOneHealthAndHealingCuresIt)
{
    Grub& g = G(0);
    // No damage number is written here: Poisonous makes the grammar add Poison-Damage 10, which
    // ApplyPoison later reads from the kept story.
    const StoryId Poison = Story("Source Team 1 Grub 0 Gadget PoisonGun Poisonous");
    g.ReceiveStory(Poison);
    EXPECT_TRUE(g.HasPoisonStory());
    EXPECT_TRUE(g.TestE(kGrubE_NewlyPoisoned));
    // A second poisoning keeps the first.
    const uint32_t uHeld = g.GetData().m_PoisonStory;
    g.ReceiveStory(Poison);
    EXPECT_EQ(g.GetData().m_PoisonStory, uHeld);
    // From here on only the grub's own reference keeps the poison story alive for the ApplyPoison
    // calls below.
    m_pStories->helper->Release(Poison);

    struct Case
    {
        int32_t nHealth;
        bool bCanDie;
        int32_t nPending;
    };
    // Poison of 10 on 5 health gives 4, leaving 1, or all 5 when the option allows death. With 50
    // health the full 10 applies, and a grub with no health takes nothing.
    for (const Case& c : {Case{5, false, 4}, Case{5, true, 5}, Case{50, false, 10}, Case{0, false, 0}})
    {
        g.ClearPendingDamage();
        g.SetHealth(c.nHealth);
        // Options go back to their defaults for each row, or the CanDieOfPoisoning of one row
        // would reach the next.
        GameOptions::Init();
        if (c.bCanDie)
            GameOptions::SetTrue("CanDieOfPoisoning");
        g.ApplyPoison();
        EXPECT_EQ(g.GetPendingDamage(false), c.nPending) << c.nHealth << " " << c.bCanDie;
    }
    // Healing: no hurt flags, the poison released.
    g.ClearPendingDamage();
    // The grub is made active so that the checks on the hurt mark and the ender's signal mean
    // something: real damage would set both.
    g.GetData().m_FlagsA = kGrubA_Active;
    m_pTurn->SetGrubDamaged(false);
    Deliver(g, "Damage-Health -5");
    EXPECT_FALSE(g.HasPoisonStory());
    EXPECT_FALSE(m_pTurn->GetGrubDamaged());
    EXPECT_EQ(m_pEnder->GetSignal(), BaseFlowEnder::kSignal_None);
    // No story is left in the archive, so the grub's own reference went with the cure and not just
    // the test's.
    EXPECT_EQ(m_pStories->archive.GetUsedCount(), 0u);
}

TEST_F(DamageWorld, ADeadGrubOfTheCurrentAllianceIsResurrectedByHealing)
{
    struct Case
    {
        int32_t nCurrentTeam;
        bool bResurrected;
    };
    // The refused row comes first, because the grub stays resurrected after the other one.
    for (const Case& c : {Case{1, false}, Case{0, true}})
    {
        Grub& g = G(0);
        g.ChangeState(kGrubState_Dead);
        g.SetHealth(0);
        g.ClearPendingDamage();
        Current(c.nCurrentTeam, c.nCurrentTeam);
        Deliver(g, "Health-Regen 30");
        EXPECT_EQ(g.IsResurrected(), c.bResurrected);
        // The healing waits as negative pending damage; health stays at 0 until ApplyPendingDamage
        // turns the -30 into 30.
        EXPECT_EQ(g.GetPendingDamage(false), c.bResurrected ? -30 : 0);
        EXPECT_EQ(g.GetHealth(), 0);
        EXPECT_EQ(m_Tallies.m_Resurrections.size(), c.bResurrected ? 1u : 0u);
    }
    EXPECT_FLOAT_EQ(G(0).GetData().m_HealthTotal, -30.0f);
    // Applied, the pending healing becomes its health.
    G(0).ApplyPendingDamage();
    EXPECT_EQ(G(0).GetHealth(), 30);
}

TEST_F(DamageWorld, CrushesSqueezeOnlyWhenPushesOppose)
{
    // The contribution is the product, 2 * 60. With -1 as the second value the result is 20, as
    // though it were 10.
    EXPECT_FLOAT_EQ(Grub::CrushContribution(2.0f, 60.0f), 120.0f);
    EXPECT_FLOAT_EQ(Grub::CrushContribution(2.0f, -1.0f), 20.0f);
    Current(1, 1);
    struct Case
    {
        float fSum;
        XVector2f vPush;
        int32_t nDamage;
    };
    // The squeeze is the sum of the pushes less the length of their resultant. What exceeds the
    // threshold of 100 is scaled by 0.5 and capped at 30: 300 - 0 would give 100 and is cut to 30,
    // while 150 - 30 = 120 gives 10.
    const Case cases[] = {
        {300.0f, {0.0f, 0.0f}, 30},     // opposed: capped
        {300.0f, {300.0f, 0.0f}, 0},    // aligned: no squeeze
        {150.0f, {0.0f, 30.0f}, 10},    // excess 120: 0.5 * 20
        {201.0f, {0.0f, 100.0f}, 0},    // excess 101: 0.5 below 1
    };
    for (const Case& c : cases)
    {
        G(0).ClearPendingDamage();
        G(0).ApplyCrushDamage(c.fSum, c.vPush);
        EXPECT_EQ(G(0).GetPendingDamage(false), c.nDamage) << c.fSum;
    }
    // Crushes of less than one whole point are not tallied, so the second and fourth rows are
    // missing. The 1 is the current grub, named as the attacker.
    EXPECT_EQ(m_Tallies.m_Crushes, (std::vector<std::vector<int32_t>>{{0, 1, 30}, {0, 1, 10}}));
}

TEST_F(DamageWorld, FallsTakeTheSmallerSpeedUnderWater)
{
    // From 128 above the body it lands at 16 a step: 0.6 of the way from
    // 10 to 20, 30 of 50.5.
    Grub& g = G(0);
    // The body lies at y = 100, far below this level.
    m_pTurn->SetWaterLevel(500.0f);
    struct Case
    {
        bool bInWater;
        float fImpact;
        int32_t nDamage;
    };
    // In water the smaller of fall speed and impact counts: with 12, 0.2 of 50.5 gives 10, while
    // an impact of 30 leaves the fall speed of 16 and so 30. Out of water the impact is ignored,
    // even at 0.
    for (const Case& c : {Case{false, 12.0f, 30}, Case{true, 12.0f, 10}, Case{true, 30.0f, 30}, Case{false, 0.0f, 30}})
    {
        g.ClearPendingDamage();
        // The body is at y = 100, so this start makes the drop of 128. It is set again for each
        // row, so that no call can change the height for the next.
        g.GetData().m_FallStartY = 228.0f;
        if (c.bInWater)
            g.GetAvatar().SetFlags(kAF_InWater);
        else
            g.GetAvatar().GetAvatar().m_uFlags &= ~uint32_t(kAF_InWater);
        g.ApplyFallDamage(c.fImpact);
        EXPECT_EQ(g.GetPendingDamage(false), c.nDamage) << c.bInWater << " " << c.fImpact;
    }
    EXPECT_TRUE(g.IsFallDamaging());
    // The minimum impact velocity of 10 itself already does damage.
    EXPECT_TRUE(g.IsImpactDamaging(10.0f));
    EXPECT_FALSE(g.IsImpactDamaging(9.9f));
    // A start below the body gives a negative height, for which a square root would be NaN; the
    // speed is 0 instead.
    EXPECT_FLOAT_EQ(g.FallSpeedForHeight(-1.0f), 0.0f);
    // Without fall damage taken, nothing.
    g.ClearPendingDamage();
    g.GetData().m_FlagsC = 0;
    g.ApplyFallDamage(30.0f);
    EXPECT_EQ(g.GetPendingDamage(false), 0);
    EXPECT_FALSE(g.IsFallDamaging());
}

TEST_F(DamageWorld, DrowningDamageAndTheWater)
{
    Grub& g = G(0);
    m_pTurn->SetWaterLevel(500.0f);
    struct Case
    {
        bool bUnderWater;
        int32_t nHealth;
        bool bCanDie;
        int32_t nPending;
    };
    // Drowning takes 5, but leaves 1 health unless the option allows death: 3 health gives 2, or 3
    // with it. The dry row has to come first, since the water flag set by the later rows is not
    // taken back.
    for (const Case& c : {Case{false, 50, false, 0}, Case{true, 50, false, 5}, Case{true, 3, false, 2},
                          Case{true, 3, true, 3}})
    {
        g.ClearPendingDamage();
        g.SetHealth(c.nHealth);
        GameOptions::Init();
        if (c.bCanDie)
            GameOptions::SetTrue("CanDieOfDrowning");
        if (c.bUnderWater)
            g.GetAvatar().SetFlags(kAF_InWater);
        g.ApplyDrowning();
        EXPECT_EQ(g.GetPendingDamage(false), c.nPending) << c.nHealth << " " << c.bCanDie;
    }
    // One choke for each of the three rows under water, none for the dry one.
    EXPECT_EQ(m_Hooks.m_Effects, (std::vector<std::string>{"GrubsChokesFX", "GrubsChokesFX", "GrubsChokesFX"}));
    EXPECT_EQ(m_Tallies.m_Chokes, (std::vector<int32_t>{0, 0, 0}));
    // The total adds what was really taken after the cut to the grub's health, not 5 each time.
    EXPECT_FLOAT_EQ(g.GetData().m_DrowningTotal, 5.0f + 2.0f + 3.0f);

    // Reaching the water: no health left, drowning, the turn over for the
    // active grub; a second time nothing more.
    g.SetPendingDamage(7, true);
    g.GetData().m_FlagsA = kGrubA_Active;
    g.EnterWater();
    EXPECT_TRUE(g.IsInState(kGrubState_Drowning));
    EXPECT_EQ(g.GetHealth(), 0);
    EXPECT_EQ(g.GetTotalPendingDamage(), 0);
    EXPECT_EQ(m_pEnder->GetSignal(), BaseFlowEnder::kSignal_Done);
    g.EnterWater();
    // The second EnterWater finds the grub already drowning and adds no second death. Here the
    // cause is 0, whereas Kill below reports 2.
    EXPECT_EQ(m_Tallies.m_Deaths, (std::vector<std::vector<int32_t>>{{0, 0}}));
    // A grub that may not drown stays as it is.
    G(1).GetData().m_FlagsC = 0;
    G(1).EnterWater();
    EXPECT_TRUE(G(1).IsInState(kGrubState_Stable));
}

TEST_F(DamageWorld, KillRefusesGrubsOutOfPlayOrDying)
{
    Grub& g = G(0);
    m_pTaskMan->SetGameClock(1000);
    EXPECT_TRUE(g.Kill());
    EXPECT_TRUE(g.IsInState(kGrubState_Dying));
    // The dying state runs on a timer that ends 400 after the current time, so Kill does not make
    // the grub dead at once.
    EXPECT_EQ(g.GetData().m_Timer, m_pTaskMan->GetTime() + 400u);
    EXPECT_FALSE(g.Kill());
    G(1).GetState().m_uFlags &= ~1u;
    EXPECT_FALSE(G(1).Kill());
    // One death from three calls: the refused ones tally nothing.
    EXPECT_EQ(m_Tallies.m_Deaths, (std::vector<std::vector<int32_t>>{{0, 2}}));
}

TEST_F(DamageWorld, BlastFlightsFollowTheDrawAndTheFacing)
{
    // The draws the blasts will make, from one seed.
    std::vector<float> draws;
    // The stream is seeded, read ahead and seeded again, so that the blasts below meet the same
    // twelve values. This holds only as long as a blast takes exactly one draw; a second one would
    // shift all later expectations.
    InLogical([&] {
        QorSeedLogicRand(7);
        for (int i = 0; i < 12; ++i)
            draws.push_back(QorLogicRandFloat());
        QorSeedLogicRand(7);
    });
    std::vector<uint32_t> expected;
    for (int i = 0; i < 12; ++i)
    {
        // x runs through -1, 0 and 1 while the facing changes after every third blast, so the
        // twelve blasts cover the six combinations twice.
        const float x = (i % 3) - 1.0f;
        const int32_t nFacing = (i / 3) % 2;
        G(0).SetFacing(nFacing);
        InLogical([&] { G(0).Blast(XVector2f{x, 1.0f}); });
        // A draw below 0.25 gives the third flight whatever the direction. Otherwise a blast along
        // the facing gives the first, and one against it or straight up the second.
        expected.push_back(draws[i] < 0.25f                                         ? kGrubAnim_BlastFlight3
                           : (x > 0.0f && nFacing == 1) || (x < 0.0f && nFacing == 0) ? kGrubAnim_BlastFlight1
                                                                                    : kGrubAnim_BlastFlight2);
        EXPECT_TRUE(G(0).IsInState(kGrubState_Blasted));
    }
    EXPECT_EQ(m_Poser.m_States, expected);
    // Simulated blasts draw too, but show nothing.
    m_Poser.m_States.clear();
    m_Sim.m_bSimulating = true;
    uint32_t uAfter = 0;
    // Compares the value that follows a simulated blast with the one that follows a single float
    // draw from the same seed. They must match, or a simulated shot would leave the logic stream
    // at a different place than a real one.
    InLogical([&] {
        QorSeedLogicRand(7);
        G(0).Blast(XVector2f{1.0f, 1.0f});
        uAfter = QorLogicRand();
        QorSeedLogicRand(7);
        QorLogicRandFloat();
        EXPECT_EQ(QorLogicRand(), uAfter);
    });
    m_Sim.m_bSimulating = false;
    EXPECT_TRUE(m_Poser.m_States.empty());
}

TEST_F(DamageWorld, HitsAreCreditedToTheSourceGrubAndItsItem)
{
    // Team 1's second grub is the round's grub 3.
    const int32_t nBazooka = EquipEnum::GetEquipFromName("Bazooka");
    struct Case
    {
        const char* pszWords;
        bool bSimulating;
        std::vector<std::vector<int32_t>> hits, dealt;
    };
    // The round's number for the source is 1 * 2 + 1 = 3. A phantom or the system has no grub to
    // credit, and a simulated shot is not credited at all. Shock of 0.5 is cut to 0 and comes
    // without a push, so it is not even a hit.
    const Case cases[] = {
        {"Source Team 1 Grub 1 Soldier InPlay Gadget Bazooka Shock-Damage 20", false, {{0, 3, nBazooka}}, {{3, 0, 20, nBazooka}}},
        // A push alone is a hit; an unknown item is item 0 and deals nothing.
        {"Source Team 1 Grub 1 Soldier Gadget NoSuchThing Push-Delta-x 1 Push-Delta-y 1", false, {{0, 3, 0}}, {}},
        {"Source Team 1 Grub 1 Soldier Gadget Bazooka Shock-Damage 20", true, {}, {}},
        {"Source Team 1 Grub Phantom Soldier Gadget Bazooka Shock-Damage 20", false, {}, {}},
        {"Source System Drowning Shock-Damage 20", false, {}, {}},
        {"Source Team 1 Grub 1 Soldier Gadget Bazooka Shock-Damage 0.5", false, {}, {}},
    };
    for (const Case& c : cases)
    {
        m_Tallies.m_Hits.clear();
        m_Tallies.m_Dealt.clear();
        m_Sim.m_bSimulating = c.bSimulating;
        // Wrapped as a logical update because the row with a push blasts the grub, which draws a
        // random number.
        InLogical([&] { Deliver(G(0), c.pszWords); });
        m_Sim.m_bSimulating = false;
        EXPECT_EQ(m_Tallies.m_Hits, c.hits) << c.pszWords;
        EXPECT_EQ(m_Tallies.m_Dealt, c.dealt) << c.pszWords;
    }
}

TEST_F(DamageWorld, BadlyHurtGrubsHateTheCurrentGrubAndRevengeClearsIt)
{
    Current(1, 1);
    struct Case
    {
        int32_t nTeam, nDamage, nHated;
    };
    // The limit lies between 28 and 29 points of damage. The last row puts the grub into the
    // current grub's own team, where even 40 raises no hate.
    for (const Case& c : {Case{0, 28, -1}, Case{0, 29, 1}, Case{1, 40, -1}})
    {
        Grub& g = G(0);
        g.GetState().m_nSubclass = c.nTeam;
        g.GetData().m_HatedGrub = -1;
        g.SetHealth(100);
        g.SetPendingDamage(c.nDamage, true);
        // Hate is decided when the pending damage is applied, not when it is taken.
        g.ApplyPendingDamage();
        EXPECT_EQ(g.GetHatedGrub(), c.nHated) << c.nTeam << " " << c.nDamage;
        EXPECT_EQ(g.GetHealth(), 100 - c.nDamage);
    }
    // The current grub hits the grub it hates: the hate is spent.
    G(0).GetState().m_nSubclass = 0;
    // Grub 1 is the current grub and now hates grub 0. A story that reaches grub 1 itself leaves
    // that hate alone; one that reaches grub 0 clears it, and the preview is enough for that.
    G(1).GetData().m_HatedGrub = 0;
    Preview(G(1), "Hates 1");
    EXPECT_EQ(G(1).GetHatedGrub(), 0);
    Preview(G(0), "Hates 0");
    EXPECT_EQ(G(1).GetHatedGrub(), -1);
}

TEST_F(DamageWorld, LightningSurrenderKnockOutAndHealthToOne)
{
    // Lightning shocks the grub instead of pushing it.
    Grub& g = G(0);
    InLogical([&] { Deliver(g, "Lightning Push-Delta-x 5 Push-Delta-y 5"); });
    EXPECT_TRUE(g.IsElectrocuted());
    EXPECT_TRUE(g.IsInState(kGrubState_Electrocution));
    // The story carries a push of 5 each way, yet no impulse arrives.
    EXPECT_EQ(g.GetAvatar().GetAvatar().GetImpulse().y, 0.0f);

    // Made invulnerable first, to show that surrendering takes the protection away.
    g.SetInvulnerable(true);
    g.Surrender();
    EXPECT_TRUE(g.IsSurrendered());
    EXPECT_FALSE(g.IsInvulnerable());
    EXPECT_TRUE(g.IsInState(kGrubState_Surrendering));

    G(1).SetKnockedOut(true);
    EXPECT_TRUE(G(1).IsKnockedOut());
    EXPECT_TRUE(G(1).IsInState(kGrubState_KnockedOut));
    G(1).SetKnockedOut(false);
    EXPECT_TRUE(G(1).IsInState(kGrubState_Stable));

    struct Case
    {
        int32_t nHealth;
        bool bInPlay;
        int32_t nAfter;
    };
    // The method only lowers health: 0 is not raised to 1. A health of 1023 and a grub out of play
    // are left as they are.
    for (const Case& c : {Case{50, true, 1}, Case{0, true, 0}, Case{1023, true, 1023}, Case{50, false, 50}})
    {
        Grub& h = G(1);
        h.SetHealth(c.nHealth);
        h.GetState().m_uFlags = c.bInPlay ? 1 : 0;
        h.SetHealthToOne();
        EXPECT_EQ(h.GetHealth(), c.nAfter) << c.nHealth << " " << c.bInPlay;
    }
}

// Damage finds the other grubs of the round (revenge, whether a team has a
// grub left) through the grub manager when nothing else is installed.
class DamageWithManager : public GrubManTest::Fixture
{
};

TEST_F(DamageWithManager, TheDefaultHooksFindTheManagersGrubs)
{
    // Two teams of two and one grubs give the indices 0 to 2, so 3 is the first one past the end.
    BuildRound({2, 1});
    StartManager();
    GrubDamageHooks& rHooks = GrubDamageHooks::Get();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(rHooks.FindGrub(i), m_pMan->GetGrubByIndex(i)) << i;
    // Without this the comparison above would also pass for two null pointers.
    EXPECT_NE(rHooks.FindGrub(2), nullptr);
    for (int32_t i : {-1, 3, 15})
        EXPECT_EQ(rHooks.FindGrub(i), nullptr) << i;
}

// A grub letting go of the hot seat adds only the turn's seconds to its
// statistics: the turn logic already added the whole turn record.
TEST_F(DamageWorld, TheTurnsEndAddsOnlyTheSecondsUsed)
{
    // Records both calls by name, so an unwanted EndTurn would show up in the list just as a
    // missing AddTurnSeconds would.
    struct Stats : StatsManHooks
    {
        void EndTurn(uint32_t uGrub) override { m_Calls.push_back("EndTurn " + std::to_string(uGrub)); }
        void AddTurnSeconds(uint32_t uGrub) override { m_Calls.push_back("AddTurnSeconds " + std::to_string(uGrub)); }
        std::vector<std::string> m_Calls;
    } stats;
    // The local object is installed for the two calls only, and the previous hooks return before
    // it goes out of scope.
    StatsManHooks* pOld = SetStatsMan(&stats);
    G(1).SetHealth(40);
    G(1).OnTurnEnd();
    G(0).SetHealth(0); // a dead grub adds nothing
    G(0).OnTurnEnd();
    SetStatsMan(pOld);
    EXPECT_EQ(stats.m_Calls, (std::vector<std::string>{"AddTurnSeconds 1"}));
}
