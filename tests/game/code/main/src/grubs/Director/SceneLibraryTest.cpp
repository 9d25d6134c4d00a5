/*
 * Feeds small scripts, and at the end the generated library file, to SceneLibrary and checks what
 * the load keeps, drops and reports. LoadScene wraps track text in a library of one scene, and the
 * tests read it back through TrackOf and GetEvent. The fixture's AssertCatcher holds the reports;
 * LoadScene clears it first, so what it then holds comes from the latest load. Script::Datum must
 * be up before a text is loaded and goes down only after the library is emptied.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/AssertCatcher.h"
#include "grubs/Director/SceneLibrary.h"
#include "script/ScriptDatum.h"

namespace
{
class SceneLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override { Script::Datum::Init(); }
    void TearDown() override
    {
        // Emptied while Script::Datum is still up: m_Library is a member and is destroyed only
        // after TearDown returns, when Term has already run.
        m_Library.Clear();
        Script::Datum::Term();
    }
    // A library of one scene "S" (in category "Idle") with the tracks given
    // as text, and what the load reported.
    void LoadScene(const std::string& strTrackCount, const std::string& strTracks)
    {
        // The scene is the only one, so TrackOf finds it at index 0. The track count is passed
        // apart from the tracks so that a test can make the two disagree.
        const std::string text = "SceneLibrary = { CategoryList = { Idle = { Group = { Entry = \"S\"; } } } "
                                 "SceneData = { S = { TrackCount = " +
                                 strTrackCount + "; " + strTracks + " } } }";
        m_Asserts.Clear();
        ASSERT_TRUE(m_Library.LoadText(text.c_str()));
    }
    // The default event keeps the track from being marked kNoEvents, so a comparison of the whole
    // flag word shows the effect of the criteria alone.
    static std::string Track(const std::string& strCriteria, const std::string& strEvents = "Event = { Type = \"LookAt\"; Time = 0; }")
    {
        return "Track = { " + (strCriteria.empty() ? std::string() : "Criteria = { " + strCriteria + " } ") + strEvents + " }";
    }
    const SceneTrack& TrackOf(uint32_t uTrack) { return *m_Library.GetTrack(0, uTrack); }

    SceneLibrary m_Library;
    AssertCatcher m_Asserts;
};

TEST_F(SceneLibraryTest, CategoriesAreFoundByTheirExactNameAndHaveOnePriorityEach)
{
    EXPECT_EQ(SceneLibrary::FindCategory("Cutscene"), uint32_t(kSC_Cutscene));
    EXPECT_EQ(SceneLibrary::FindCategory("cutscene"), uint32_t(kSC_None));
    EXPECT_EQ(SceneLibrary::FindCategory(""), uint32_t(kSC_None));
    EXPECT_EQ(SceneLibrary::FindCategory("Greeting"), 38u);
    EXPECT_EQ(SceneLibrary::FindCategory("TimedPayload5"), 27u);
    EXPECT_EQ(g_uSceneCategoryPriority[kSC_Cutscene], 1000u);
    EXPECT_EQ(g_uSceneCategoryPriority[kSC_Idle], 1u);
    EXPECT_EQ(g_uSceneCategoryPriority[kSC_OneManBand], 0u);

    EXPECT_TRUE(SceneLibrary::CheckPriorityTable(kSC_Count));
    EXPECT_EQ(m_Asserts.Count(), 0u);
    EXPECT_FALSE(SceneLibrary::CheckPriorityTable(kSC_Count - 1));
    EXPECT_TRUE(m_Asserts.Saw("Scene category priority list out of date!"));

    // A block named in lower case is no category and is never chosen.
    ASSERT_TRUE(m_Library.LoadText("L = { CategoryList = { cutscene = { G = { E = \"S\"; } } } "
                                   "SceneData = { S = { TrackCount = 0; } } }"));
    // The unknown block is still stored, under kSC_None, so the count is 1 although the search for
    // kSC_Cutscene finds nothing.
    ASSERT_EQ(m_Library.GetCategories().size(), 1u);
    EXPECT_EQ(m_Library.GetCategories()[0].m_uCategory, uint32_t(kSC_None));
    EXPECT_EQ(m_Library.FindCategoryBlock(kSC_Cutscene), nullptr);
}

TEST_F(SceneLibraryTest, EventsArePackedAsTimeTimes256PlusTheirCode)
{
    LoadScene("1", Track("", "Event = { Type = \"LookAt\"; Time = 1500; } Event = { Type = \"SubtitleText\"; Time = 16777215; }"));
    EXPECT_EQ(m_Asserts.Count(), 0u);
    const SceneTrack& t = TrackOf(0);
    ASSERT_EQ(t.m_uEventCount, 2u);
    // The type takes the low 8 bits and the time the 24 above: 1500 * 256 + 1 = 384001, LookAt
    // having code 1. The second event uses the largest time that fits, 2^24 - 1 = 16777215.
    EXPECT_EQ(m_Library.GetEvent(t.m_uFirstEvent)->m_uPacked, 384001u);
    EXPECT_EQ(m_Library.GetEvent(t.m_uFirstEvent + 1)->GetTime(), 16777215u);
    EXPECT_EQ(m_Library.GetEvent(t.m_uFirstEvent + 1)->GetType(), uint32_t(kEvent_SubtitleText));
}

TEST_F(SceneLibraryTest, BrokenEventsAreReportedAndLeftOut)
{
    struct Case
    {
        const char* pszEvent;
        const char* pszReport;
    };
    const Case cases[] = {
        // Times the packed word cannot hold would wrap into another time.
        {"Event = { Type = \"LookAt\"; Time = 16777216; }", "Time lies outside"},
        {"Event = { Type = \"LookAt\"; Time = -1; }", "Time lies outside"},
        // Type names are exact.
        {"Event = { Type = \"lookAt\"; Time = 0; }", "Type names no event type"},
        {"Event = { Type = \"LookAt\"; }", "Child != 0"},
        {"Event = { Time = 5; }", "Child != 0"},
    };
    for (const Case& c : cases)
    {
        // A good event follows the broken one, so the load must go on after its report: the one
        // event left is the StopFade, packed as 1792 plus its code.
        LoadScene("1", Track("", std::string(c.pszEvent) + " Event = { Type = \"StopFade\"; Time = 7; }"));
        EXPECT_TRUE(m_Asserts.Saw(c.pszReport)) << c.pszEvent;
        const SceneTrack& t = TrackOf(0);
        ASSERT_EQ(t.m_uEventCount, 1u) << c.pszEvent;
        EXPECT_EQ(m_Library.GetEvent(t.m_uFirstEvent)->m_uPacked, 7u * 256u + kEvent_StopFade) << c.pszEvent;
    }
}

TEST_F(SceneLibraryTest, EveryCriteriaKeySetsItsFlagBit)
{
    struct Case
    {
        const char* pszCriteria;
        uint32_t uFlags;
    };
    // Flags are compared whole, so a stray bit fails as surely as a missing one. Heavy, Soldier,
    // Scout and Scientist set their bit when given as false, and Heavy = true sets none; Critical
    // and Lead set theirs when true.
    const Case cases[] = {
        {"Critical = true;", 0x1},        {"Friend = 0;", 0x2},
        {"Foe = 0;", 0x4},                {"Sick = true;", 0x8},
        {"See = 0;", 0x10},               {"Blind = 0;", 0x20},
        {"Near = 0;", 0x40},              {"Lead = true;", 0x80},
        {"Payload = true;", 0x100},       {"InFront = 0;", 0x200},
        {"Behind = 0;", 0x400},           {"ActiveGrub = true;", 0x800},
        {"OnScreen = true;", 0x1000},     {"Targeted = true;", 0x4000},
        {"Safe = true;", 0x10000},        {"Threat = true;", 0x20000},
        {"Heavy = false;", 0x200000},     {"Soldier = false;", 0x400000},
        {"Scout = false;", 0x800000},     {"Scientist = false;", 0x1000000},
        {"Director = true;", 0x2000000},  {"ForceTeamIndex = 1; ForceUnitIndex = 2;", 0x8000000 | 0x4000000},
        {"ForceTeamIndex = 1;", 0x8000000}, {"KnockedOut = true;", 0x10000000},
        {"Trinket1Locator = true;", 0x40000000}, {"Trinket2Locator = true;", 0x80000000},
        // Keys that set no condition bit.
        {"Heavy = true;", 0},             {"Critical = false; Lead = false;", 0},
        {"Sick = false; KnockedOut = false;", 0},
    };
    for (const Case& c : cases)
    {
        // The criteria sit on the second track because a relation such as Friend = 0 must name an
        // earlier one. That relation also marks track 0, so only track 1 is compared.
        LoadScene("2", Track("") + " " + Track(c.pszCriteria));
        EXPECT_EQ(m_Asserts.Count(), 0u) << c.pszCriteria;
        EXPECT_EQ(TrackOf(1).m_uFlags, c.uFlags) << c.pszCriteria;
    }
    // The value-compared keys remember that they were given.
    LoadScene("2", Track("") + " " + Track("Sick = false; KnockedOut = true;"));
    // In m_uFlags, Sick = false looks the same as no Sick key at all; m_uTested keeps the
    // difference, so both bits are set here.
    EXPECT_EQ(TrackOf(1).m_uTested, 0x8u | 0x10000000u);
    LoadScene("2", Track("") + " " + Track("ForceTeamIndex = 3; ForceUnitIndex = 1;"));
    EXPECT_EQ(TrackOf(1).m_nForcedTeam, 3);
    EXPECT_EQ(TrackOf(1).m_nForcedUnit, 1);
}

TEST_F(SceneLibraryTest, RelationsNameAnEarlierTrackAndMakeItCritical)
{
    LoadScene("3", Track("") + " " + Track("") + " " + Track("See = 0; Near = 1;"));
    EXPECT_EQ(m_Asserts.Count(), 0u);
    EXPECT_EQ(TrackOf(0).m_uFlags, SceneCriteria::kCritical);
    EXPECT_EQ(TrackOf(1).m_uFlags, SceneCriteria::kCritical);
    EXPECT_EQ(TrackOf(2).m_uSee, 0u);
    EXPECT_EQ(TrackOf(2).m_uNear, 1u);

    // Track 2 naming track 3 (or itself) is reported and the relation
    // dropped: no flag, no track past it marked.
    for (const char* pszRelation : {"See = 3;", "Blind = 2;", "Near = 3;", "InFront = 5;", "Friend = 2;"})
    {
        // With four tracks, 3 is a real index but a later one, 2 is the track itself and 5 does
        // not exist. All of them break the same rule: the index must be below the track's own.
        LoadScene("4", Track("") + " " + Track("") + " " + Track(pszRelation) + " " + Track(""));
        EXPECT_TRUE(m_Asserts.Saw("Relative track MUST be before this one!")) << pszRelation;
        EXPECT_EQ(TrackOf(2).m_uFlags, 0u) << pszRelation;
        EXPECT_EQ(TrackOf(3).m_uFlags, 0u) << pszRelation;
        EXPECT_EQ(TrackOf(2).m_uSee, SceneTrack::kNone);
    }
}

TEST_F(SceneLibraryTest, TrackCountsAndTrackBlocksAreHeldToEachOther)
{
    // A track without events is marked.
    LoadScene("2", Track("") + " Track = { }");
    EXPECT_EQ(TrackOf(1).m_uFlags, SceneCriteria::kNoEvents);
    EXPECT_EQ(TrackOf(0).m_uFlags & SceneCriteria::kNoEvents, 0u);

    // More tracks than the arrays hold: reported, clamped to 16.
    std::string tracks;
    for (int i = 0; i < 17; ++i)
        tracks += Track("") + " ";
    LoadScene("17", tracks);
    EXPECT_TRUE(m_Asserts.Saw("uTrackCount <= kTracks_Max"));
    EXPECT_EQ(m_Library.GetScene(0)->m_uTrackCount, 16u);
    EXPECT_EQ(m_Library.GetTrack(0, 16), nullptr);

    // More Track blocks than TrackCount: reported, the rest ignored.
    LoadScene("1", Track("Lead = true;") + " " + Track("Critical = true;"));
    EXPECT_TRUE(m_Asserts.Saw("more Track blocks than its TrackCount"));
    EXPECT_EQ(m_Library.GetScene(0)->m_uTrackCount, 1u);
    // kLead alone shows that the first block was kept and the surplus one did not overwrite it.
    EXPECT_EQ(TrackOf(0).m_uFlags, SceneCriteria::kLead);
}

TEST_F(SceneLibraryTest, EntriesNamingNoSceneAreSkippedAndUnreadableFilesFail)
{
    ASSERT_TRUE(m_Library.LoadText("L = { CategoryList = { Idle = { G = { E = \"A\"; E = \"Nope\"; E = \"B\"; } } } "
                                   "SceneData = { B = { TrackCount = 0; } A = { TrackCount = 0; } } }"));
    const SceneLibrary::Category* pIdle = m_Library.FindCategoryBlock(kSC_Idle);
    ASSERT_NE(pIdle, nullptr);
    ASSERT_EQ(pIdle->m_Groups.size(), 1u);
    // An unknown name keeps its place in the group as -1, so a reader of groups must expect it. A
    // is 1 and B is 0 because indexes follow SceneData, not the order of the entries.
    EXPECT_EQ(pIdle->m_Groups[0], (std::vector<int32_t>{1, -1, 0}));

    m_Asserts.Clear();
    EXPECT_FALSE(m_Library.LoadText("L = { SceneData = { "));
    EXPECT_TRUE(m_Asserts.Saw("failed to load scene library"));
    // The load before this one succeeded, so a failed load is shown to drop the old scenes too.
    EXPECT_FALSE(m_Library.IsLoaded());
    EXPECT_EQ(m_Library.GetSceneCount(), 0u);
}

TEST_F(SceneLibraryTest, TheGeneratedLibraryLoadsWithNoReport)
{
    std::ifstream file(std::string(QOR_DATA_ROOT) + "/commondata/Efmv/SceneLibrary.txt", std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    m_Asserts.Clear();
    ASSERT_TRUE(m_Library.LoadText(text.c_str()));
    EXPECT_EQ(m_Asserts.Count(), 0u);
    // Every category has its block; the game's common situations have scenes.
    ASSERT_EQ(m_Library.GetCategories().size(), size_t(kSC_Count - 1));
    for (uint32_t c = 1; c < kSC_Count; ++c)
        EXPECT_NE(m_Library.FindCategoryBlock(c), nullptr) << g_apszSceneCategoryName[c];
    for (uint32_t c : {kSC_Idle, kSC_StartTurn, kSC_DamageInflicted, kSC_BigDamage, kSC_Mistake, kSC_FirstBlood,
                       kSC_Victory, kSC_Greeting})
    {
        const SceneLibrary::Category* p = m_Library.FindCategoryBlock(c);
        ASSERT_FALSE(p->m_Groups.empty()) << g_apszSceneCategoryName[c];
        // Only the first group is walked; -1 here would mean an entry naming a scene that the file
        // does not define.
        for (int32_t nScene : p->m_Groups[0])
            EXPECT_GE(nScene, 0) << g_apszSceneCategoryName[c];
    }
}
} // namespace
