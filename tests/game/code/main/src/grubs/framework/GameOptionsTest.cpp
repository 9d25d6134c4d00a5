// The game options: the merge of the options file over the command-line
// entries, the cached flame values, the interest levels, the section
// caches and the named reads and writes.
#include <gtest/gtest.h>

#include <string>

#include "FrameworkTestSupport.h"
#include "grubs/framework/GameOptions.h"
#include "script/ScriptDatum.h"
#include "script/ScriptReport.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xbase/XString.h"

namespace
{
using Script::Datum;

// One entry for each name in kFlameKeys, indented to sit inside the block that WriteOptions wraps
// around it. The numbers differ from one another and are exact in binary, so a value read into the
// wrong slot shows up in the checks.
const char kFlames[] =
    "    FlameInitialSpeed = 1.5;\n    FlameObjectDamage = 7;\n    FlameObjectPush = 2.5;\n"
    "    FlameLandBurnTime = 900;\n    FlameLandBurnSpeed = 0.5;\n    FlameMass = 3.0;\n"
    "    FlameAirResistance = 0.25;\n    FlameCollisionRadius = 4.0;\n    FlameDamageRadius = 5.0;\n"
    "    FlameEmberGravityFactor = 0.75;\n    FlameEmberWindFactor = 0.125;\n    FlameInitialEnergy = -3;\n"
    "    FlameFriction = 0.875;\n";

// The names in the order in which loading reads them, not merely a set: the missing-value test
// walks the reports in this order. Its expected count of 13 asserts is the length of this table,
// so a new flame value needs an entry here, one in kFlames and a new count there.
const char* const kFlameKeys[] = {"FlameInitialSpeed",    "FlameObjectDamage",
                                  "FlameObjectPush",      "FlameLandBurnTime",
                                  "FlameLandBurnSpeed",   "FlameMass",
                                  "FlameAirResistance",   "FlameCollisionRadius",
                                  "FlameDamageRadius",    "FlameEmberGravityFactor",
                                  "FlameEmberWindFactor", "FlameInitialEnergy",
                                  "FlameFriction"};

// Joins the whole report log with nothing between the lines. Because new lines go at the end, the
// length of an earlier result marks where later reports begin.
std::string OptionReports()
{
    std::string s;
    for (uint32_t i = 0; i < Script::GetReportCount(); ++i)
        s += static_cast<const char*>(Script::GetReportLine(i));
    return s;
}

class GameOptionsTest : public ::testing::Test
{
protected:
    // The order matters: the storage has to be there before a load can find the file, and the
    // report log before anything is reported. TearDown undoes the steps in reverse.
    void SetUp() override
    {
        // Taken before Init, so the tree itself counts as live data that TearDown must see
        // released again.
        m_nLive = Datum::GetLiveCount();
        m_pStorage = new TestRootStorage(m_Dir.Path().string(), "scripts");
        Script::InitReport();
        GameOptions::Init();
    }
    void TearDown() override
    {
        GameOptions::Term();
        Script::TermReport();
        delete m_pStorage;
        // Checked after Term, when each datum the test made must be gone, including trees replaced
        // by a second Init and sections replaced by a load.
        EXPECT_EQ(Datum::GetLiveCount(), m_nLive);
    }
    // Writes the options file with the entries.
    void WriteOptions(const std::string& entries)
    {
        // The closing brace follows the entries directly, so the text passed in must end its last
        // entry with a semicolon and a line break. A second call in the same test replaces the
        // earlier file.
        m_Dir.Write("Scripts/GameOptions.txt", "GameOptions =\n{\n" + entries + "}\n");
    }
    // Asks for the root each time, since Init puts a new tree in place and a pointer kept from
    // before it would be stale.
    static Datum* Root() { return GameOptions::GetRoot(); }

    TempDir m_Dir;
    TestRootStorage* m_pStorage = nullptr;
    int32_t m_nLive = 0;
};
} // namespace

TEST_F(GameOptionsTest, FileEntriesReplaceEarlierEntriesOfTheSameName)
{
    // The switches "/NOSOUND" and "/NOMUSIC" as start-up stores them.
    GameOptions::SetTrue("NoSound");
    GameOptions::SetTrue("NoMusic");
    // The lower-case "nosound" must still replace "NoSound", and "Level" appears twice to cover
    // duplicates inside the file itself.
    WriteOptions(std::string(kFlames) + "    nosound = false;\n    Level = First;\n    Level = Second;\n");
    GameOptions::Load();
    // Both start at the opposite of the expected result, so a read that succeeds without storing
    // anything fails the test.
    bool bNoSound = true, bNoMusic = false;
    EXPECT_EQ(Script::ToBool(Root(), "NoSound", &bNoSound), S_OK);
    EXPECT_FALSE(bNoSound);
    EXPECT_EQ(Script::ToBool(Root(), "NoMusic", &bNoMusic), S_OK);
    EXPECT_TRUE(bNoMusic);
    // One "NoSound" and one "Level" remain, the file's last; the earlier
    // entries that stay come first.
    uint32_t nSound = 0, nLevel = 0;
    // Walks the children instead of looking the names up, because a lookup gives back one entry
    // and would hide a leftover duplicate.
    for (int32_t i = 0; i < Root()->GetCount(); ++i)
    {
        nSound += Root()->GetChild(i)->GetName() == "NoSound";
        nLevel += Root()->GetChild(i)->GetName() == "Level";
    }
    EXPECT_EQ(nSound, 1u);
    EXPECT_EQ(nLevel, 1u);
    // The tree held NoSound, then NoMusic. The file's entry displaces NoSound, so NoMusic moves up
    // to index 0 and the file's entries follow it.
    EXPECT_STREQ(Root()->GetChild(0)->GetName().GetText(), "NoMusic");
    const char* pszLevel = nullptr;
    EXPECT_EQ(Script::AsText(Root(), "Level", &pszLevel), S_OK);
    EXPECT_STREQ(pszLevel, "Second");
}

TEST_F(GameOptionsTest, FlameValuesAreReadInOrderAndMissingOnesKeepTheirValue)
{
    WriteOptions(kFlames);
    AssertCatcher asserts;
    GameOptions::Load();
    EXPECT_EQ(asserts.Count(), 0u);
    EXPECT_FLOAT_EQ(GameOptions::GetFlameInitialSpeed(), 1.5f);
    EXPECT_EQ(GameOptions::GetFlameObjectDamage(), 7u);
    EXPECT_FLOAT_EQ(GameOptions::GetFlameObjectPush(), 2.5f);
    EXPECT_EQ(GameOptions::GetFlameLandBurnTime(), 900u);
    EXPECT_FLOAT_EQ(GameOptions::GetFlameLandBurnSpeed(), 0.5f);
    EXPECT_FLOAT_EQ(GameOptions::GetFlameMass(), 3.0f);
    // The file gives the resistance but the getter returns what is left of the speed: 1 - 0.25 =
    // 0.75.
    EXPECT_FLOAT_EQ(GameOptions::GetFlameAirRetention(), 0.75f);
    EXPECT_FLOAT_EQ(GameOptions::GetFlameCollisionRadius(), 4.0f);
    EXPECT_FLOAT_EQ(GameOptions::GetFlameDamageRadius(), 5.0f);
    EXPECT_FLOAT_EQ(GameOptions::GetFlameEmberGravityFactor(), 0.75f);
    EXPECT_FLOAT_EQ(GameOptions::GetFlameEmberWindFactor(), 0.125f);
    EXPECT_EQ(GameOptions::GetFlameInitialEnergy(), -3);
    EXPECT_FLOAT_EQ(GameOptions::GetFlameFriction(), 0.875f);

    // A tree without them: each is reported in the table's order, with the
    // source file, and loading goes on to the next; the values stay.
    GameOptions::Term();
    // The tree is new and empty, yet the flame values cached by the first load outlive it, which
    // the checks at the end rely on.
    GameOptions::Init();
    WriteOptions("    Other = 1;\n");
    asserts.Clear();
    // Marks the end of the log so far, so the search below sees only what the second load reports.
    size_t at = OptionReports().size();
    GameOptions::Load();
    ASSERT_EQ(asserts.Count(), 13u);
    for (const std::string& report : asserts.Reports())
        EXPECT_NE(report.find("GameOptions.cpp"), std::string::npos) << report;
    EXPECT_TRUE(asserts.Saw("XSUCCEEDED(Result)"));
    std::string reports = OptionReports();
    for (const char* pszKey : kFlameKeys)
    {
        // Each search starts where the last one matched, so a key reported too early is not found
        // and the order is proved. The quotes make the match cover the whole name.
        size_t next = reports.find(std::string("'") + pszKey + "'", at);
        ASSERT_NE(next, std::string::npos) << pszKey;
        at = next;
    }
    // Still the result of the first load. Had the failed read stored a resistance of 0, this would
    // be 1 - 0 = 1.
    EXPECT_FLOAT_EQ(GameOptions::GetFlameAirRetention(), 0.75f);
    EXPECT_EQ(GameOptions::GetFlameInitialEnergy(), -3);
    EXPECT_NE(Root()->Find("Other"), nullptr);
}

TEST_F(GameOptionsTest, AMissingFileKeepsOnlyTheCommandLineEntries)
{
    GameOptions::SetShowMovies(2);
    // Taken after SetShowMovies, which bumps the counter itself, so that the final comparison
    // covers the load alone.
    uint32_t nCount = GameOptions::GetChangeCount();
    // The value may come from a test that ran earlier in the same process, so it is compared with
    // itself and not with a fixed number.
    float fSpeed = GameOptions::GetFlameInitialSpeed();
    AssertCatcher asserts;
    GameOptions::Load();
    EXPECT_TRUE(asserts.Saw("Options != 0"));
    EXPECT_NE(OptionReports().find("couldn't open file 'scripts:/Scripts/GameOptions.txt'"), std::string::npos);
    ASSERT_EQ(Root()->GetCount(), 1);
    uint32_t nShow = 0;
    EXPECT_EQ(Script::ToNumber(Root(), "ShowMovies", &nShow), S_OK);
    EXPECT_EQ(nShow, 2u);
    // A load that finds no file changes nothing in the tree, so it does not count as a change.
    EXPECT_EQ(GameOptions::GetChangeCount(), nCount);
    EXPECT_EQ(GameOptions::GetFlameInitialSpeed(), fSpeed);
}

TEST_F(GameOptionsTest, InterestLevelsByName)
{
    // Names match without regard to case, and whatever is not recognised, the empty name included,
    // gives kInterest_Max. "VeryHighest" shows that the whole name is compared, not just its
    // beginning.
    struct Case
    {
        const char* pszName;
        uint32_t nLevel;
    } cases[] = {{"None", kInterest_None},      {"verylow", kInterest_VeryLow}, {"LOW", kInterest_Low},
                 {"Medium", kInterest_Medium},  {"hIGH", kInterest_High},       {"veryhigh", kInterest_VeryHigh},
                 {"Max", kInterest_Max},        {"Sideways", kInterest_Max},    {"", kInterest_Max},
                 {"VeryHighest", kInterest_Max}};
    for (const Case& c : cases)
        EXPECT_EQ(GameOptions::GetInterestFromName(c.pszName), c.nLevel) << c.pszName;
    // The enumerator names, each read back by its part after the prefix.
    const char* const apszNames[] = {"kInterest_None", "kInterest_VeryLow",  "kInterest_Low", "kInterest_Medium",
                                     "kInterest_High", "kInterest_VeryHigh", "kInterest_Max", "[unknown interest id]"};
    // Levels 0 to 6 are the enumerators and 7 is the first value past them.
    for (uint32_t uLevel = 0; uLevel < 8; ++uLevel)
    {
        EXPECT_STREQ(GameOptions::GetInterestName(uLevel), apszNames[uLevel]) << uLevel;
        // kInterest_Max is left out because unknown names give it too, so reading it back would
        // prove nothing.
        if (uLevel < kInterest_Max)
        {
            // "kInterest_" is 10 characters long, so "kInterest_Low" + 10 is "Low".
            EXPECT_EQ(GameOptions::GetInterestFromName(GameOptions::GetInterestName(uLevel) + 10), uLevel);
        }
    }
    EXPECT_STREQ(GameOptions::GetInterestName(~0u), "[unknown interest id]");

    WriteOptions(
        "    Interest =\n    {\n        Payload = veryhigh;\n        Flame = Max;\n        Explosion = Sideways;\n"
        "        Mine = Low;\n        Mine = High;\n        Blank;\n    }\n");
    GameOptions::Load();
    EXPECT_EQ(GameOptions::GetInterest("Payload"), static_cast<uint32_t>(kInterest_VeryHigh));
    EXPECT_EQ(GameOptions::GetInterest("flame"), static_cast<uint32_t>(kInterest_Max));
    EXPECT_EQ(GameOptions::GetInterest("Explosion"), static_cast<uint32_t>(kInterest_Max));
    // Inside a section the first of two equal names answers, Low and not High. This differs from
    // the top level, where the merge keeps the last one.
    EXPECT_EQ(GameOptions::GetInterest("Mine"), static_cast<uint32_t>(kInterest_Low));
    EXPECT_EQ(GameOptions::GetInterest("Blank"), static_cast<uint32_t>(kInterest_Max));
    EXPECT_EQ(GameOptions::GetInterest("Absent"), static_cast<uint32_t>(kInterest_Max));
    EXPECT_NE(OptionReports().find("the datum 'Absent' is undefined in 'Interest'"), std::string::npos);
}

TEST_F(GameOptionsTest, WritesBumpTheCounterAndCachedSectionsAreFoundAgain)
{
    WriteOptions(
        "    Camera =\n    {\n        Distance = 12.5;\n        Chase =\n        {\n            Close =\n            "
        "{\n"
        "                LandscapeOffsets =\n                {\n                    Width = 3.25;\n                }\n"
        "                LookDelay = 40;\n            }\n        }\n    }\n");
    uint32_t nBefore = GameOptions::GetChangeCount();
    GameOptions::Load();
    // One load is one change, however many entries it merges.
    EXPECT_EQ(GameOptions::GetChangeCount(), nBefore + 1);
    const Datum* pCamera = GameOptions::GetCameraDatum(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(pCamera, nullptr);
    EXPECT_EQ(pCamera, Root()->Find("Camera"));
    // Null components are skipped wherever they stand, so this asks for Camera.Chase.Close.
    // Comparing pointers shows that the result is the tree's own datum and not a copy.
    EXPECT_EQ(GameOptions::GetCameraDatum(nullptr, "Chase", nullptr, "Close"), Root()->Find("Camera.Chase.Close"));
    EXPECT_FLOAT_EQ(GameOptions::GetCameraFloat("Chase", "Close", "LandscapeOffsets", "Width"), 3.25f);
    EXPECT_EQ(GameOptions::GetCameraUnsigned("Chase", "Close", "LookDelay"), 40u);
    EXPECT_FLOAT_EQ(GameOptions::GetCameraFloat("Distance", nullptr, nullptr, nullptr), 12.5f);
    // A missing component finds nothing; its read is reported and gives 0.
    EXPECT_EQ(GameOptions::GetCameraDatum("Chase", "Far", nullptr, nullptr), nullptr);
    EXPECT_EQ(GameOptions::GetCameraUnsigned("Chase", "Far", "LookDelay"), 0u);
    EXPECT_NE(OptionReports().find("Script::ToNumber : *** FAILURE ***"), std::string::npos);

    // A section made by a write is found on the next use: the write bumped
    // the counter the cache keeps.
    EXPECT_EQ(GameOptions::GetInterest("Payload"), static_cast<uint32_t>(kInterest_Max));
    uint32_t nCount = GameOptions::GetChangeCount();
    // The dotted name creates the missing Interest section along with the entry, and the whole
    // write counts once.
    GameOptions::SetTrue("Interest.Payload");
    EXPECT_EQ(GameOptions::GetChangeCount(), nCount + 1);
    EXPECT_NE(Root()->Find("Interest"), nullptr);
    // Writes to the datum directly, which leaves the counter alone.
    Root()->Find("Interest.Payload")->SetValueText("Medium");
    EXPECT_EQ(GameOptions::GetInterest("Payload"), static_cast<uint32_t>(kInterest_Medium));

    GameOptions::SetShowMovies(3);
    GameOptions::SetShowMovies(0);
    // SetTrue gives one and the two SetShowMovies calls give two, so nCount + 3. Writing 0 counts
    // like any other value.
    EXPECT_EQ(GameOptions::GetChangeCount(), nCount + 3);
    uint32_t nShow = 9;
    EXPECT_EQ(Script::ToNumber(Root(), "ShowMovies", &nShow), S_OK);
    EXPECT_EQ(nShow, 0u);
    GameOptions::SetTrue("Debug.Deep.Switch");
    bool bSwitch = false;
    EXPECT_EQ(Script::ToBool(Root(), "debug.deep.switch", &bSwitch), S_OK);
    EXPECT_TRUE(bSwitch);

    // Replacing the section through a load drops the old one; the cache
    // follows.
    WriteOptions("    Camera =\n    {\n        Distance = 2.0;\n    }\n");
    // From here pCamera refers to the dropped section, so the checks below look Camera up again.
    GameOptions::Load();
    EXPECT_FLOAT_EQ(GameOptions::GetCameraFloat("Distance", nullptr, nullptr, nullptr), 2.0f);
    EXPECT_EQ(GameOptions::GetCameraDatum(nullptr, nullptr, nullptr, nullptr), Root()->Find("Camera"));

    // A new tree keeps nothing cached from the one it replaced.
    GameOptions::Init();
    EXPECT_EQ(GameOptions::GetCameraDatum(nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GameOptions::GetInterest("Payload"), static_cast<uint32_t>(kInterest_Max));
}

// A new tree is a change: a section read before the tree had it, and
// before any load, is looked up again once the tree has it (the cache was
// once cleared to the counter's own starting value and kept answering
// nothing), and values cached against the counter are read again.
TEST_F(GameOptionsTest, ANewTreeCountsAsAChange)
{
    const uint32_t nBefore = GameOptions::GetChangeCount();
    GameOptions::Init();
    EXPECT_EQ(GameOptions::GetChangeCount(), nBefore + 1);
    // Makes the cache remember that there is no Camera section at the current count.
    EXPECT_EQ(GameOptions::GetCameraDatum(nullptr, nullptr, nullptr, nullptr), nullptr);
    // This bump is what makes the read below work. Datum::Add does not touch the counter, so
    // without it the remembered null would still be the answer.
    GameOptions::Init();
    Datum* pCamera = Datum::Add(Root(), "Camera", "");
    Datum::Add(pCamera, "Distance", "");
    ASSERT_EQ(Script::SetNumber(pCamera, "Distance", 7.0f), S_OK);
    EXPECT_FLOAT_EQ(GameOptions::GetCameraFloat("Distance", nullptr, nullptr, nullptr), 7.0f);
    const uint32_t nCount = GameOptions::GetChangeCount();
    GameOptions::Term();
    // Dropping the tree is a change as well, so nothing cached against the counter outlives it.
    EXPECT_EQ(GameOptions::GetChangeCount(), nCount + 1);
    // Restores the state SetUp left, for TearDown to take apart.
    GameOptions::Init();
}

TEST_F(GameOptionsTest, NamedReadsReportAMissingKeyAndGiveZero)
{
    WriteOptions(
        "    LifeFireFromPhysicsObject = 150;\n    NumFireFromBarrels = 4;\n    RandomLandscapeCamZMult = 1.5;\n");
    GameOptions::Load();
    // Placed after the load, which reports the absent flame values; only the named reads below are
    // counted.
    AssertCatcher asserts;
    EXPECT_EQ(GameOptions::GetLifeFireFromPhysicsObject(), 150u);
    EXPECT_EQ(GameOptions::GetNumFireFromBarrels(), 4u);
    EXPECT_EQ(asserts.Count(), 0u);
    EXPECT_EQ(GameOptions::GetLifeFireFromBarrels(), 0u);
    EXPECT_EQ(asserts.Count(), 1u);
    // Filled with 9 so that both slots must be written: the first gets the file's 1.5, the second
    // the 0 of a missing key, which adds the second assert.
    float afMults[2] = {9.0f, 9.0f};
    GameOptions::GetRandomLandscapeCamMults(afMults);
    EXPECT_FLOAT_EQ(afMults[0], 1.5f);
    EXPECT_FLOAT_EQ(afMults[1], 0.0f);
    EXPECT_EQ(asserts.Count(), 2u);
    EXPECT_TRUE(asserts.Saw("XSUCCEEDED(Result)"));
}
