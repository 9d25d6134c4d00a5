// The datum form: export and import against the binary round trip, a
// hand-written level file, refusals, and the C locale for numbers.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "MatchSpecTestSupport.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchSpecCheck.h"
#include "script/Script.h"
#include "script/ScriptDatum.h"
#include "support/MatchSpecBuild.h"
#include "support/TempDir.h"

using namespace MatchSpec;

namespace
{
// Wraps the base fixture with the script system and a leak check: datums are reference counted, so
// each test must end with as many live ones as it began with. The helpers below turn text into a
// live match spec and back, and release the trees they hold on each path.
class MatchSpecDatumTest : public MatchSpecTest::Fixture
{
protected:
    void SetUp() override
    {
        MatchSpecTest::Fixture::SetUp();
        ASSERT_EQ(Script::Init(), S_OK);
        // Counted after Script::Init, so datums that exist by then belong to the baseline and are
        // not taken for a leak.
        m_nLive = Script::Datum::GetLiveCount();
    }
    void TearDown() override
    {
        // Compared while the script system is still up, as the baseline was; the teardown then
        // runs in the reverse order of the setup.
        EXPECT_EQ(Script::Datum::GetLiveCount(), m_nLive);
        Script::Term();
        MatchSpecTest::Fixture::TearDown();
    }
    // Text that does not parse gives E_POINTER, while a tree that parses returns whatever
    // ImportDatum says. The tree is released after a refusal too, or the live count in TearDown
    // would be off.
    HRESULT ImportText(const std::string& text)
    {
        Script::Datum* pTree = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "test");
        if (!pTree)
            return E_POINTER;
        HRESULT hr = ImportDatum(pTree);
        pTree->Release();
        return hr;
    }
    // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
    // that returns a string. A failed export comes back as empty text.
    std::string ExportText()
    {
        Script::Datum* pRoot = ExportDatum();
        EXPECT_NE(pRoot, nullptr);
        std::string text;
        if (pRoot)
        {
            EXPECT_EQ(Script::Datum::Format(pRoot, text), S_OK);
            pRoot->Release();
        }
        return text;
    }
    int32_t m_nLive = 0;
};

// Two teams, one round: what a level file holds at the least.
const char kMinimalLevel[] = "MatchSpec =\n{\n"
                             "    Teams = { Team = { Name = \"Red\"; Grubs = { Grub = { Name = \"A\"; } } }\n"
                             "              Team = { Name = \"Blue\"; ColourIndex = 1; Grubs = { Grub; Grub; } } }\n"
                             "    Alliances = { Alliance = { Teams = { Team = 0; } } Alliance = { Teams = { Team = 1; } } }\n"
                             "    Rounds = { Round = { NumRopeSwings = 5; Restitution = 0.65; Friction = -1.5;\n"
                             "        CameraStartPosition = { x = 384; y = 192.25; }\n"
                             "        Teams = { Team = { Grubs = { Grub = { Health = 100; } } }\n"
                             "                  Team = { Equipment = { Entry = \"Bazooka\" { Ammo = 3; Enabled = true; } } } } } }\n"
                             "}\n";
} // namespace

TEST_F(MatchSpecDatumTest, ExportThenImportEqualsTheBinaryRoundTrip)
{
    MatchSpecBuild::FillMaximal();
    g_Ms.m_Match.Rounds[2].LandValue = 1.0e-30f; // needs an exponent: written as text
    g_Ms.m_Match.Rounds[3].Friction = -0.1f;
    const uint32_t NaNBits = 0x7FC01234u; // a payload of its own
    // Copied as bits, so no float conversion can change the payload. A NaN never equals itself, so
    // the test relies on descriptions and bytes, not on a float comparison.
    std::memcpy(&g_Ms.m_Match.Rounds[4].WaterRiseRate, &NaNBits, 4);
    // The description, the binary form and the text are all taken from the same live record,
    // before the reset below wipes it.
    const std::string expected = MatchSpecTest::DescribeLive();
    const std::string binary = MatchSpecTest::WriteBytes(false);
    const std::string text = ExportText();
    ASSERT_FALSE(text.empty());
    // Searching backwards from position 0 can only match at the very start, so this is a "starts
    // with" test.
    EXPECT_EQ(text.rfind("MatchSpec =", 0), 0u);

    MatchSpec::ResetForTests();
    ASSERT_EQ(ImportText(text), S_OK) << GetLastRefusal();
    EXPECT_EQ(GetState(), kState_Match_Lock);
    EXPECT_EQ(GetSpecTag(), 0xDEADBEEFu);
    EXPECT_TRUE(MatchSpecTest::Same(MatchSpecTest::DescribeLive(), expected));
    // The import leaves the match locked; it is set back to open before the second write, whose
    // bytes must equal those taken before the reset.
    MatchSpec::SetState(kState_Match_Open);
    EXPECT_EQ(MatchSpecTest::WriteBytes(false), binary);
}

TEST_F(MatchSpecDatumTest, AHandWrittenLevelFileEndsLocked)
{
    ASSERT_EQ(ImportText(kMinimalLevel), S_OK) << GetLastRefusal();
    EXPECT_EQ(GetState(), kState_Match_Lock);
    EXPECT_EQ(GetNumTeams(), 2u);
    EXPECT_EQ(GetTeamNumGrubs(1), 2u);
    EXPECT_STREQ(GetTeamGrubName(0, 0), "A");
    EXPECT_EQ(GetTeamColourIndex(1), 1u);
    EXPECT_EQ(GetNumRounds(), 1u);
    // -1.5 and 192.25 have exact binary forms, so plain equality holds for them.
    EXPECT_EQ(GetRoundFriction(0), -1.5f);
    EXPECT_EQ(GetRoundCameraStartPosition(0).y, 192.25f);
    EXPECT_EQ(GetRoundGrubHealth(0, 0, 0), 100u);
    // Equipment is found here by its place in the file: Bazooka is the sole entry of team 1, so it
    // sits at index 0.
    EXPECT_EQ(g_Ms.m_Match.Rounds[0].Teams[1].Equipment[0].Ammo, 3);
    EXPECT_STREQ(g_Ms.m_Match.Rounds[0].Teams[1].Equipment[0].Name, "Bazooka");
    // The level text names no match flags, yet the list has its full length after the import.
    EXPECT_EQ(g_Ms.m_Match.MatchFlags.GetCount(), 11u);
    // Locking the match opens no round, so the index still stands before round 0.
    EXPECT_EQ(GetCurrentRoundIndex(), -1);
}

TEST_F(MatchSpecDatumTest, TreesThatAreNoMatchSpecAreRefusedWhole)
{
    std::string fiveTeams = "MatchSpec = { Teams = { Team; Team; Team; Team; Team; } }";
    std::string longName = "MatchSpec = { MissionName = \"" + std::string(1023, 'm') + "\"; }";
    const struct
    {
        const char* pszWhat;
        std::string Text;
        // Only a part of the refusal text: the check below searches for it, so the message may say
        // more around it.
        const char* pszReason;
    } aCases[] = {
        {"five teams", fiveTeams, "'Teams' holds 5 items (at most 4)"},
        {"unknown field", "MatchSpec = { MatchMode = 0; Colour = 3; }", "unknown field 'Colour' in 'MatchSpec'"},
        {"unknown field in a round", "MatchSpec = { Rounds = { Round = { Wind = 1; } } }", "unknown field 'Wind'"},
        {"wrong item", "MatchSpec = { Teams = { Grub; } }", "item 0 of 'Teams' is 'Grub', not 'Team'"},
        {"string of 1023", longName, "'MissionName' is 1023 characters long"},
        {"a word for a number", "MatchSpec = { RoundsToWin = many; }", "'many' of 'RoundsToWin'"},
        {"a byte above 255", "MatchSpec = { Rounds = { Round = { TurnTime = 256; } } }", "of 'TurnTime'"},
        {"a broken alliance", "MatchSpec = { Teams = { Team; } }", "team 0 is in 0 alliances"},
        {"a field twice", "MatchSpec = { Replays = true; Replays = false; }", "'Replays' is given twice"},
    };
    for (const auto& c : aCases)
    {
        // Each row starts from a freshly filled match that is then killed, so the row before
        // cannot influence it and the import starts from the dead state.
        MatchSpecBuild::Fill(2, 2, 1, 4, false);
        LockMatch();
        Kill();
        const std::string before = MatchSpecTest::DescribeLive();
        // E_FAIL rather than the E_POINTER of ImportText shows that the text did parse and that
        // the import itself refused the tree.
        EXPECT_EQ(ImportText(c.Text), E_FAIL) << c.pszWhat;
        EXPECT_NE(std::string(GetLastRefusal()).find(c.pszReason), std::string::npos)
            << c.pszWhat << ": " << GetLastRefusal();
        EXPECT_EQ(GetState(), kState_Dead) << c.pszWhat;
        EXPECT_TRUE(MatchSpecTest::Same(MatchSpecTest::DescribeLive(), before)) << c.pszWhat;
    }
}

TEST_F(MatchSpecDatumTest, NumbersReadAndWriteTheSameUnderACommaLocale)
{
    MatchSpecBuild::Fill(2, 2, 2, 6, false);
    const std::string text = ExportText();
    // A null name only asks for the current locale. The answer is copied because a later setlocale
    // call may overwrite the string it points to.
    const char* pszOld = std::setlocale(LC_NUMERIC, nullptr);
    const std::string old = pszOld ? pszOld : "C";
    bool bComma = false;
    // A name that is not installed makes setlocale return null and change nothing, so the loop
    // simply tries the next one.
    for (const char* pszLocale : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "nl_NL.UTF-8"})
        if (std::setlocale(LC_NUMERIC, pszLocale))
        {
            bComma = true;
            break;
        }
    if (!bComma)
    {
        std::setlocale(LC_NUMERIC, old.c_str());
        GTEST_SKIP() << "no comma-decimal locale is installed";
    }
    // The match is still the one exported above, so a decimal comma anywhere in the new text would
    // show as a difference.
    EXPECT_EQ(ExportText(), text);
    MatchSpec::ResetForTests();
    EXPECT_EQ(ImportText(kMinimalLevel), S_OK) << GetLastRefusal();
    // A parser that follows the locale would stop at the point in "0.65" and read 0.
    EXPECT_EQ(GetRoundRestitution(0), 0.65f);
    // The locale belongs to the whole process. The checks since the switch are EXPECTs, which do
    // not return early, so this line is reached even when they fail.
    std::setlocale(LC_NUMERIC, old.c_str());
}

TEST_F(MatchSpecDatumTest, FilesExportAndImportThroughTheStorage)
{
    TempDir dir;
    MatchSpecBuild::Fill(3, 4, 2, 5, false);
    const std::string expected = MatchSpecTest::DescribeLive();
    const std::string path = dir.File("level.txt");
    ASSERT_EQ(ExportFile(path.c_str()), S_OK);
    MatchSpec::ResetForTests();
    ASSERT_EQ(ImportFile(path.c_str()), S_OK) << GetLastRefusal();
    EXPECT_TRUE(MatchSpecTest::Same(MatchSpecTest::DescribeLive(), expected));
    // A path that was never written reports failure through the return value.
    EXPECT_EQ(ImportFile(dir.File("missing.txt").c_str()), E_FAIL);
}
