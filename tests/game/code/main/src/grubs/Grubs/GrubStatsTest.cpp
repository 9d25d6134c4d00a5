// The grub statistics: value and name limits, the launch point mirrored by
// facing, class values from "Turn-Start" stories of a fixture grammar and of
// the data root's grammar, the short name of an unknown class, the numbering
// of a round's grubs, the snapshot and two equal runs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../Director/StoryTestSupport.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/Property.h"
#include "script/ScriptToken.h"
#include "support/AssertCatcher.h"
#include "support/MatchSpecBuild.h"
#include "xbase/StreamReader.h"

namespace
{
// This index must stay in step with the keyword order of GrubStats: Values leaves out the kind at
// this index, while ClassGrammar spells the word "JumpX" itself. If the two drifted apart, one
// keyword would be missing from the grammar and another would be given twice.
constexpr int kJumpX = 6;

// Every keyword but "JumpX" (and nSkip) with the value base + its kind, as
// rule target text.
std::string Values(float fBase, int nSkip)
{
    std::string s;
    for (int k = 0; k < GrubStats::kNumKinds; ++k)
    {
        if (k == nSkip || k == kJumpX)
            continue;
        char sz[32];
        // The values are whole numbers and "%g" prints them without a decimal point, so with a
        // base of 100 kind 27 is written as " 127".
        std::snprintf(sz, sizeof(sz), " %g", fBase + static_cast<float>(k));
        s += std::string(" ") + GrubStats::GetKeyword(k) + sz;
    }
    return s;
}

// The turn-start rule gives every keyword but "JumpX"; the class words give
// that one (and "Heavy" nothing else).
std::string ClassGrammar(int nSkip = -1)
{
    // The default of -1 equals no kind, so just "JumpX" is left out of the turn-start rule and a
    // class rule has to supply it: a story with Heavy gets 5, one with Scout 9. Soldier has no
    // rule, so its story gets no "JumpX" at all. Passing 69 drops the last keyword as well.
    return "Turn-Start |->" + Values(100.0f, nSkip) + " ;\nHeavy |-> JumpX 5 ;\nScout |-> JumpX 9 ;\n";
}

constexpr char kWords[] = "Turn-Start Team Grub Heavy Scout Soldier";

struct StatsFixture : ::testing::Test
{
    void SetUp() override
    {
        // The match spec is static state that outlives a test, so it is reset here and again in
        // TearDown; otherwise a locked match would reach the next test.
        MatchSpec::ResetForTests();
        m_pStats = QorNewTask<GrubStats>();
        m_pStats->AddRef();
    }
    void TearDown() override
    {
        // Only the numbering test makes a TeamLogic, so the pointer is null in the others.
        if (m_pTeams)
            m_pTeams->Release();
        m_pStats->Release();
        MatchSpec::ResetForTests();
        if (Property::g_Mode != Property::kMode_Outside)
            Property::SetMode(Property::kMode_Outside);
    }
    // A locked match at round 0: teams of uGrubs grubs, team t's round
    // fielding aRound[t] of them, grub u of team t of class "C<t><u>".
    void Match(const std::vector<uint32_t>& round, uint32_t uGrubs)
    {
        MatchSpecBuild::Fill(static_cast<uint32_t>(round.size()), uGrubs, 1, 6, false);
        for (uint32_t t = 0; t < round.size(); ++t)
        {
            // The team size and the number fielded are separate. Match({2, 3}, 3) names C00, C01
            // and C02 for team 0 but fields two grubs, so C02 belongs to the team and gets no grub
            // index in the round.
            MatchSpec::SetRoundTeamNumGrubs(0, t, round[t]);
            for (uint32_t u = 0; u < uGrubs; ++u)
                MatchSpec::SetTeamGrubClass(t, u, ("C" + std::to_string(t) + std::to_string(u)).c_str());
        }
        // The order matters: counts and class names go in first, then the match is locked and the
        // round opened, and SetupForMatch comes last because it takes the class names and the
        // numbering from the finished spec.
        MatchSpec::LockMatch();
        MatchSpec::OpenRound();
        if (Property::g_Mode != Property::kMode_Logical)
            Property::SetMode(Property::kMode_Logical);
        m_pStats->SetupForMatch();
    }
    GrubStats* m_pStats = nullptr;
    TeamLogic* m_pTeams = nullptr;
};

std::vector<uint8_t> Snapshot(GrubStats* pStats)
{
    // SaveData writes straight into the buffer, so the buffer must already have the size that
    // GetDataSize reports. The returned byte count has to agree with it, and two snapshots can
    // then be compared byte for byte.
    std::vector<uint8_t> bytes(pStats->GetDataSize());
    EXPECT_EQ(pStats->SaveData(bytes.data()), bytes.size());
    return bytes;
}
} // namespace

TEST_F(StatsFixture, OneInstanceMadeExplicitly)
{
    EXPECT_EQ(GrubStats::GetInstance(), m_pStats);
    AssertCatcher catcher;
    GrubStats* pSecond = QorNewTask<GrubStats>();
    // Making a second instance while the first lives raises the assertion. Both are then released,
    // after which GetInstance asserts and answers null rather than making an object on demand.
    pSecond->AddRef();
    EXPECT_TRUE(catcher.Saw("c_pTheInstance == 0"));
    pSecond->Release();
    m_pStats->Release();
    catcher.Clear();
    EXPECT_EQ(GrubStats::GetInstance(), nullptr);
    EXPECT_TRUE(catcher.Saw("not instanced yet - these are not real singletons, and must be instanced explicitly"));
    // TearDown releases m_pStats without a null check, so the test has to leave a live instance
    // behind.
    m_pStats = QorNewTask<GrubStats>();
    m_pStats->AddRef();
}

TEST_F(StatsFixture, ValueAndNameLimits)
{
    GrubStats::Data d;
    std::memset(&d, 0, sizeof(d));
    // The values lie in one flat array of 70 kinds by 16 grubs, indexed by kind x 16 + grub. With
    // each slot holding its own index, kind 69 of grub 15 reads 69 x 16 + 15 = 1119 and kind 1 of
    // grub 2 reads 18.
    for (int i = 0; i < 1120; ++i)
        d.m_Values[i] = static_cast<float>(i);
    m_pStats->LoadData(reinterpret_cast<const uint8_t*>(&d));
    EXPECT_EQ(m_pStats->GetClassValue(69, 15), 1119.0f);
    EXPECT_EQ(m_pStats->GetClassValue(1, 2), 18.0f);
    m_pStats->SetGrubAngle(3, 0.25f);
    EXPECT_EQ(m_pStats->GetClassValue(GrubStats::kKind_GrubAngle, 3), 0.25f);
    // Kind and grub are range-checked separately. Kind 0 with grub 16 would land on flat slot 16,
    // which is inside the array and holds 16.0, so a check of the flat index alone would let it
    // through. A refused read answers 0.
    for (auto kg : {std::pair{70, 0}, {0, 16}, {-1, 0}, {0, -1}})
    {
        AssertCatcher catcher;
        EXPECT_EQ(m_pStats->GetClassValue(kg.first, kg.second), 0.0f);
        EXPECT_TRUE(catcher.Saw("(0 <= nIndex) && (nIndex < size)")) << kg.first << "/" << kg.second;
    }

    // The name field holds 32 bytes with its terminator: 31 characters fit, while 32 raise the
    // assertion and leave the name empty.
    const std::string s31(31, 'n'), s32(32, 'n');
    m_pStats->SetClassName(4, s31.c_str());
    EXPECT_EQ(std::string(m_pStats->GetClassName(4)), s31);
    AssertCatcher catcher;
    m_pStats->SetClassName(5, s32.c_str());
    EXPECT_TRUE(catcher.Saw("strGrubClass.GetLength() < sizeof(Temp.m_Text)"));
    EXPECT_EQ(std::string(m_pStats->GetClassName(5)), "");
    catcher.Clear();
    // An index past the last grub gives an empty string and one assertion. It must not give null,
    // since callers build strings from the result.
    EXPECT_EQ(std::string(m_pStats->GetClassName(16)), "");
    EXPECT_EQ(catcher.Count(), 1u);

    EXPECT_EQ(GrubStats::FindKind("CrushDamageCap"), 69);
    EXPECT_EQ(GrubStats::FindKind("Max-Walkable-Slope"), 27);
    EXPECT_EQ(GrubStats::FindKind("Nothing"), -1);
}

// The gadgets' seams read class values by keyword; before the statistics
// exist, or for a word that is no class value, they keep their defaults.
TEST_F(StatsFixture, ClassValuesByKeywordForTheGadgets)
{
    m_pStats->SetGrubAngle(15, 2.5f);
    EXPECT_EQ(GrubStats::FindClassValue(15, "GrubAngle", 7.0f), 2.5f);
    // "Mass" is a known keyword that has not been computed, so its stored 0 is returned, not the
    // default. The default of 7 is for an unknown word, a grub index outside 0 to 15, or no
    // statistics object.
    EXPECT_EQ(GrubStats::FindClassValue(15, "Mass", 7.0f), 0.0f);
    EXPECT_EQ(GrubStats::FindClassValue(15, "NoSuchValue", 7.0f), 7.0f);
    EXPECT_EQ(GrubStats::FindClassValue(16, "GrubAngle", 7.0f), 7.0f);
    EXPECT_EQ(GrubStats::FindClassValue(-1, "GrubAngle", 7.0f), 7.0f);
    // This drops the last reference and destroys the instance. The static lookup has to cope with
    // that and give the default, and a new instance is made afterwards for TearDown.
    m_pStats->Release();
    EXPECT_EQ(GrubStats::FindClassValue(15, "GrubAngle", 7.0f), 7.0f);
    m_pStats = QorNewTask<GrubStats>();
    m_pStats->AddRef();
}

TEST_F(StatsFixture, LaunchPointsMirroredByFacing)
{
    GadgetLaunchPointCache& rCache = m_pStats->GetLaunchPointCache();
    const uint32_t uRow = rCache.FindOrAddClass(77);
    // An entry holds the direction first and then the point: direction (0.6, 0.8), point (4, 5).
    // Both entries are equal, so the expected numbers do not depend on which of the two is used.
    rCache.SetEquip(uRow, 3, {{0.6f, 0.8f, 4.0f, 5.0f}, {0.6f, 0.8f, 4.0f, 5.0f}});
    GrubStats::Data d;
    std::memset(&d, 0, sizeof(d));
    // A launch row of -1 means that the grub has no row. The zero fill above would have pointed
    // all grubs at row 0, so the rows are overwritten before grub 2 gets its real one.
    for (int32_t& r : d.m_LaunchRows)
        r = -1;
    d.m_LaunchRows[2] = static_cast<int32_t>(uRow);
    m_pStats->LoadData(reinterpret_cast<const uint8_t*>(&d));
    struct Case
    {
        int32_t nFacing;
        float fX;
        float fDirX;
    };
    // Facing 1 keeps the stored x and facing 0 negates it, so 4 becomes -4 and 0.6 becomes -0.6.
    // Any other facing gives x = 0, while y stays at 5 and 0.8 in all four cases.
    for (const Case& c : {Case{0, -4.0f, -0.6f}, Case{1, 4.0f, 0.6f}, Case{2, 0.0f, 0.0f}, Case{-1, 0.0f, 0.0f}})
    {
        float afDir[3], afPoint[3];
        m_pStats->GetLaunchPoint(afDir, 2, 3, c.nFacing, 0.0f, afPoint);
        EXPECT_EQ(afPoint[0], c.fX) << c.nFacing;
        EXPECT_EQ(afPoint[1], 5.0f);
        EXPECT_EQ(afPoint[2], 0.0f);
        EXPECT_EQ(afDir[0], c.fDirX) << c.nFacing;
        EXPECT_EQ(afDir[1], 0.8f);
    }
    // The direction may be left out; a grub without a row answers zeros.
    float afPoint[3] = {9, 9, 9};
    m_pStats->GetLaunchPoint(nullptr, 2, 3, 1, 0.5f, afPoint);
    EXPECT_EQ(afPoint[0], 4.0f);
    m_pStats->GetLaunchPoint(nullptr, 7, 3, 1, 0.5f, afPoint);
    EXPECT_EQ(afPoint[0], 0.0f);
    EXPECT_EQ(afPoint[1], 0.0f);
}

TEST_F(StatsFixture, TurnStartStoriesGiveEveryValue)
{
    const std::string grammar = ClassGrammar();
    StoryTest::System sys(kWords, grammar.c_str());
    const StoryId heavy = sys.Story("Team 0 Grub 1 Heavy");
    const StoryId scout = sys.Story("Team 1 Grub 0 Scout");
    {
        AssertCatcher catcher;
        m_pStats->ComputeClassValues(0, heavy);
        m_pStats->ComputeClassValues(1, scout);
        // The turn-start rule and the class word together cover all 70 keywords, so no missing
        // keyword may be reported.
        EXPECT_EQ(catcher.Count(), 0u);
    }
    for (int k = 0; k < GrubStats::kNumKinds; ++k)
    {
        const float fExpected = 100.0f + static_cast<float>(k);
        if (k == kJumpX) // the only rule the class words give
        {
            EXPECT_EQ(m_pStats->GetClassValue(k, 0), 5.0f);
            EXPECT_EQ(m_pStats->GetClassValue(k, 1), 9.0f);
        }
        else
        {
            EXPECT_EQ(m_pStats->GetClassValue(k, 0), fExpected) << GrubStats::GetKeyword(k);
            EXPECT_EQ(m_pStats->GetClassValue(k, 1), fExpected) << GrubStats::GetKeyword(k);
        }
    }
    // Both stories are released, the grubs' own stories kept.
    sys.archive.Release(heavy);
    sys.archive.Release(scout);
    // With the two stories released, nothing may be left in use in the archive, so
    // ComputeClassValues must give back whatever it built while evaluating them.
    EXPECT_EQ(sys.archive.GetUsedCount(), 0u);
}

TEST_F(StatsFixture, AMissingKeywordIsReportedAndLeftZero)
{
    Match({2}, 2);
    const std::string grammar = ClassGrammar(69);
    StoryTest::System sys(kWords, grammar.c_str());
    const StoryId soldier = sys.Story("Team 0 Grub 0 Soldier");
    // The catcher is set up after the story is built, so its count covers ComputeClassValues
    // alone.
    AssertCatcher catcher;
    m_pStats->ComputeClassValues(0, soldier);
    EXPECT_EQ(catcher.Count(), 2u); // JumpX (no class rule) and CrushDamageCap
    EXPECT_TRUE(catcher.Saw("Keyword missing from story grammer"));
    EXPECT_EQ(m_pStats->GetClassValue(69, 0), 0.0f);
    EXPECT_EQ(m_pStats->GetClassValue(6, 0), 0.0f);
    // A missing keyword does not stop the run: kind 68 still receives 100 + 68 = 168.
    EXPECT_EQ(m_pStats->GetClassValue(68, 0), 168.0f);
    // A new match zeroes what an earlier one computed.
    m_pStats->SetupForMatch();
    EXPECT_EQ(m_pStats->GetClassValue(68, 0), 0.0f);
    sys.archive.Release(soldier);
}

TEST_F(StatsFixture, ARoundFieldingFewerGrubsNumbersLikeTheGrubManager)
{
    // Team 0 fields 2 of its 3 grubs, team 1 all 3.
    Match({2, 3}, 3);
    // TeamLogic takes its numbering from the open round, so it is made after Match.
    m_pTeams = QorNewTask<TeamLogic>();
    m_pTeams->AddRef();
    m_pTeams->Initialise();
    // C02 is not fielded, so the numbering closes up: grub 2 is slot 0 of team 1, class C10.
    // TeamLogic must map index 2 to the same team and slot, or the statistics would describe
    // another grub.
    const char* kExpected[] = {"C00", "C01", "C10", "C11", "C12"};
    for (int32_t g = 0; g < 5; ++g)
    {
        EXPECT_EQ(std::string(m_pStats->GetClassName(g)), kExpected[g]) << g;
        const int32_t nTeam = m_pTeams->GetGrubTeam(g);
        const int32_t nSlot = m_pTeams->GetGrubSlot(g);
        EXPECT_EQ(MatchSpec::GetTeamGrubClass(static_cast<uint32_t>(nTeam), static_cast<uint32_t>(nSlot)),
                  kExpected[g]);
        // The badge token of the grub's slot, and one launch row per class.
        XString strBadge;
        Dictionary::GetString(static_cast<uint32_t>(m_pStats->GetBadge(g, 0)), strBadge);
        EXPECT_EQ(std::string(static_cast<const char*>(strBadge)), "Badge0");
        EXPECT_EQ(m_pStats->GetBadge(g, 1), -1);
        // The five classes differ, so they take launch rows 0 to 4 in grub order.
        EXPECT_EQ(m_pStats->GetLaunchRow(g), g);
    }
    EXPECT_EQ(std::string(m_pStats->GetClassName(5)), "");
    EXPECT_EQ(m_pStats->GetLaunchRow(5), -1);

    // The class words of a team slot go into a story.
    StoryTest::System sys(kWords, "Turn-Start |-> Grub ;");
    sys.helper->Open(~0u);
    m_pStats->AddClassStoryWords(1, 2, sys.helper.get());
    const StoryId words = sys.helper->Close();
    const StoryAtom* apAtoms[4];
    // The count is asserted because apAtoms[0] is read next. Slot 2 of team 1 contributes exactly
    // one word, its class name.
    ASSERT_EQ(sys.archive.Collect(words, apAtoms, 4), 1u);
    EXPECT_EQ(std::string(apAtoms[0]->GetName(), apAtoms[0]->GetLength()), "C12");
    sys.archive.Release(words);
}

TEST_F(StatsFixture, AnUnknownClassIsShortNamedSD)
{
    m_pStats->SetClassName(0, "NoSuchClass");
    AssertCatcher catcher;
    // The lookup reports the unknown name and falls back to "SD", and the speech pitch falls back
    // to the neutral 1.0, so callers get a usable value for both.
    EXPECT_EQ(std::string(static_cast<const char*>(m_pStats->GetClassShortName(0))), "SD");
    EXPECT_TRUE(catcher.Saw("No match to grub class name"));
    EXPECT_EQ(m_pStats->GetSpeechPitch(0), 1.0f);
}

TEST_F(StatsFixture, SnapshotRoundTrip)
{
    Match({3, 1}, 3);
    const std::string grammar = ClassGrammar();
    StoryTest::System sys(kWords, grammar.c_str());
    const StoryId heavy = sys.Story("Heavy");
    for (int32_t g = 0; g < 4; ++g)
        m_pStats->ComputeClassValues(g, heavy);
    sys.archive.Release(heavy);
    m_pStats->SetGrubAngle(2, -1.5f);
    // The 1120 float values take 4480 of these bytes. The size changes with any change to the
    // record's fields, and the number here has to follow it.
    EXPECT_EQ(m_pStats->GetDataSize(), 5312u);
    const std::vector<uint8_t> saved = Snapshot(m_pStats);
    ASSERT_EQ(saved.size(), 5312u);

    // The state is changed first and shown to differ, so that the match after LoadData proves a
    // restore. SetupForMatch clears the computed values and the angle is set to a different
    // number.
    m_pStats->SetupForMatch();
    m_pStats->SetGrubAngle(2, 3.0f);
    EXPECT_NE(Snapshot(m_pStats), saved);
    EXPECT_EQ(m_pStats->LoadData(saved.data()), 5312u);
    EXPECT_EQ(Snapshot(m_pStats), saved);
    EXPECT_EQ(m_pStats->GetClassValue(GrubStats::kKind_GrubAngle, 2), -1.5f);
    EXPECT_EQ(m_pStats->GetClassValue(6, 3), 5.0f);
    // Team 0 fields three grubs here, so index 3 is the first grub of team 1.
    EXPECT_EQ(std::string(m_pStats->GetClassName(3)), "C10");
}

// Two runs of the same match give the same bytes after many steps of
// angles written by gadgets.
TEST_F(StatsFixture, TwoEqualRunsGiveEqualState)
{
    const std::string grammar = ClassGrammar();
    std::vector<uint8_t> runs[2];
    for (auto& rRun : runs)
    {
        // The same statistics object serves both runs, so anything that SetupForMatch failed to
        // clear from the first could show up as a difference in the second snapshot.
        Match({2, 2}, 2);
        StoryTest::System sys(kWords, grammar.c_str());
        const StoryId stories[2] = {sys.Story("Team 0 Heavy"), sys.Story("Team 1 Scout")};
        for (int32_t g = 0; g < 4; ++g)
            m_pStats->ComputeClassValues(g, stories[g % 2]);
        uint32_t uState = 12345;
        for (int nStep = 0; nStep < 500; ++nStep)
        {
            // Unsigned arithmetic wraps in a defined way, so the fixed seed gives the same
            // sequence in both runs. Bits 28 and 29 choose the grub and the low 16 bits give a
            // fraction below 1. Halving the old angle keeps it bounded and makes each result
            // depend on the steps before it.
            uState = uState * 1664525u + 1013904223u;
            const int32_t g = static_cast<int32_t>(uState >> 28) & 3;
            const float fAngle = m_pStats->GetClassValue(GrubStats::kKind_GrubAngle, g) * 0.5f +
                                 static_cast<float>(uState & 0xFFFF) / 65536.0f;
            m_pStats->SetGrubAngle(g, fAngle);
        }
        for (StoryId id : stories)
            sys.archive.Release(id);
        rRun = Snapshot(m_pStats);
        // The spec is locked by now and is reset so that the next pass can fill it again.
        MatchSpec::ResetForTests();
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// The data root's grammar gives every class value for the four classes in
// "Turn-Start" stories, as the value table of the generator says; its
// launch-point cache loads with one row per class.
TEST_F(StatsFixture, TheDataRootGivesEveryClassValueAndACacheRow)
{
    const std::string root = std::string(QOR_DATA_ROOT) + "/commondata/";
    StoryMemPool pool;
    StoryLexicon lex(pool);
    StoryArchive archive;
    StoryGrammar grammar;
    archive.SetLexicon(&lex);
    grammar.SetLexicon(&lex);
    // Returns the error of Open without calling the loader, or else the loader's own result. The
    // reader is closed on both paths.
    auto read = [](const std::string& path, auto&& load) {
        StreamReader r;
        HRESULT hr = r.Open(path.c_str());
        if (XSUCCEEDED(hr))
            hr = load(r);
        r.Close();
        return hr;
    };
    // The lexicon is loaded before the grammar that refers to it, and either failure ends the test
    // here, since nothing after it could work.
    ASSERT_EQ(read(root + "StoryLexicon.lef", [&](StreamReader& r) { return lex.Load(r); }), S_OK);
    ASSERT_EQ(read(root + "StoryGrammar.lef", [&](StreamReader& r) { return grammar.Load(r); }), S_OK);
    StoryFunc::Register(grammar);
    auto pHelper = std::make_unique<StoryHelper>(archive, grammar);
    // The order of the classes is the column order of the value rows below: in row 1, Soldier has
    // 36, Scout 48, Heavy 26 and Scientist 34.
    const char* kClasses[] = {"Soldier", "Scout", "Heavy", "Scientist"};
    {
        AssertCatcher catcher;
        for (int32_t g = 0; g < 4; ++g)
        {
            const StoryId words = pHelper->AddWords(~0u, (std::string("Team 1 Grub 2 ") + kClasses[g]).c_str());
            m_pStats->ComputeClassValues(g, words);
            pHelper->Release(words);
        }
        EXPECT_EQ(catcher.Count(), 0u);
    }
    // A few rows of the table, by class.
    struct Row
    {
        int32_t nKind;
        float afValues[4];
    };
    for (const Row& r : {Row{0, {1.0f, 0.9f, 1.15f, 1.0f}}, Row{1, {36.0f, 48.0f, 26.0f, 34.0f}},
                         Row{36, {5, 6, 4, 5}}, Row{69, {30, 35, 25, 30}}})
        for (int32_t g = 0; g < 4; ++g)
            EXPECT_FLOAT_EQ(m_pStats->GetClassValue(r.nKind, g), r.afValues[g]) << GrubStats::GetKeyword(r.nKind);
    EXPECT_EQ(archive.GetUsedCount(), 0u);
    pHelper.reset();

    GadgetLaunchPointCache cache;
    ASSERT_EQ(cache.Load((root + "WeaponCache.aim").c_str()), S_OK);
    EXPECT_EQ(cache.GetMaxEquips(), 61u);
    ASSERT_EQ(cache.GetRowCount(), 4u);
    for (const char* pszClass : kClasses)
    {
        // The flag starts true so that FindOrAddClass must clear it. A false result shows that the
        // class hash was already a row of the loaded file, not one added by this lookup.
        bool bAdded = true;
        const uint32_t uRow = cache.FindOrAddClass(Script::Token::CalcHash(pszClass), &bAdded);
        EXPECT_FALSE(bAdded) << pszClass;
        EXPECT_EQ(cache.GetRow(uRow).m_Equips.size(), 61u);
    }
}
