// The game flow's "?Level" start and the script editor's default test match
// go straight to the match spec.
#include <gtest/gtest.h>

#include <string>

#include "MatchSpecTestSupport.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchSpecCheck.h"
#include "grubs/Match/MatchUnit.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/GameFlowHooks.h"
#include "grubs/framework/ScriptEditorMan.h"
#include "script/Script.h"
#include "support/AssertCatcher.h"
#include "support/MatchSpecBuild.h"
#include "support/TempDir.h"
#include "xbase/StreamReader.h"

using namespace MatchSpec;

namespace
{
class MatchSpecLinksTest : public MatchSpecTest::Fixture
{
protected:
    void SetUp() override
    {
        MatchSpecTest::Fixture::SetUp();
        ASSERT_EQ(Script::Init(), S_OK);
        InstallGameLinks(true);
    }
    void TearDown() override
    {
        InstallGameLinks(false);
        Script::Term();
        MatchSpecTest::Fixture::TearDown();
    }
};
} // namespace

TEST_F(MatchSpecLinksTest, TheEditorsTestMatchIsBuiltWrittenAndReadBack)
{
    AssertCatcher asserts;
    ScriptEditorMan::BuildDefaultTestMatch(3);
    EXPECT_TRUE(asserts.Saw("pTheme != 0 && \"Theme has not been set\"")); // no theme loaded here
    ASSERT_EQ(GetState(), kState_Match_Open);
    EXPECT_EQ(ScriptEditorMan::GetHooks()->GetSpecState(), ScriptEditorHooks::kState_Match_Open);
    EXPECT_STREQ(GetStoryLexiconFile(), "common:/StoryLexicon.lef");
    ASSERT_EQ(GetNumTeams(), 3u);
    EXPECT_STREQ(GetTeamName(2), "FEText.DemoTeam1");
    EXPECT_TRUE(GetTeamNameIsTextId(2));
    EXPECT_STREQ(GetTeamFort(1), "Fort01");
    EXPECT_EQ(GetTeamNumGrubs(0), 16u);
    EXPECT_STREQ(GetTeamGrubBadge(1, 15, 0), "NoBadge");
    ASSERT_EQ(GetNumAlliances(), 3u);
    EXPECT_STREQ(GetAllianceName(2), "Gui.Alliance3");
    EXPECT_EQ(GetTeamAlliance(2), 2);
    ASSERT_EQ(GetNumRounds(), 1u);
    EXPECT_EQ(GetRoundTeamEquipAmmo(0, 1, 1), 3);
    EXPECT_EQ(GetRoundTeamEquipAmmo(0, 2, 25), 5);
    EXPECT_EQ(GetRoundTeamEquipAmmo(0, 0, 29), 5);
    EXPECT_EQ(GetRoundGrubHealth(0, 2, 15), 100u);
    EXPECT_STREQ(GetRoundNarrationBank(0), "normal");
    EXPECT_TRUE(IsValid(g_Ms, GetState())) << GetLastRefusal();

    // Written through the editor (its mark, then the form) and read back.
    TempDir dir;
    const std::string path = dir.File("Test.spec");
    ASSERT_EQ(ScriptEditorMan::WriteMatchSpec(path.c_str()), S_OK);
    EXPECT_EQ(dir.Read("Test.spec").substr(0, 2), std::string("\xFF\x00", 2));
    const std::string expected = MatchSpecTest::DescribeLive();
    MatchSpec::ResetForTests();
    StreamReader reader;
    ASSERT_EQ(reader.Open(path.c_str()), S_OK);
    ASSERT_EQ(ReadBinary(reader), S_OK) << GetLastRefusal();
    EXPECT_TRUE(MatchSpecTest::Same(MatchSpecTest::DescribeLive(), expected));

    // A second test match needs the match spec dead first.
    asserts.Clear();
    ScriptEditorMan::BuildDefaultTestMatch(2);
    EXPECT_TRUE(asserts.Saw("g_State == kState_Dead"));
}

TEST_F(MatchSpecLinksTest, TheLevelStartImportsAndLocks)
{
    TempDir dir;
    MatchSpecBuild::Fill(2, 3, 1, 5, false);
    const std::string expected = MatchSpecTest::DescribeLive();
    const std::string level = dir.File("level.txt");
    ASSERT_EQ(ExportFile(level.c_str()), S_OK);
    Kill();
    GameFlowHooks hooks;
    EXPECT_EQ(hooks.LoadMatchFile(level.c_str()), S_OK) << GetLastRefusal();
    EXPECT_EQ(GetState(), kState_Match_Lock);
    EXPECT_TRUE(MatchSpecTest::Same(MatchSpecTest::DescribeLive(), expected));
    Kill();
    EXPECT_EQ(hooks.LoadMatchFile(dir.File("none.txt").c_str()), E_FAIL);
    EXPECT_EQ(GetState(), kState_Dead);
    // Without the match unit nothing loads a level.
    InstallGameLinks(false);
    EXPECT_EQ(hooks.LoadMatchFile(level.c_str()), E_FAIL);
}

// The snapshot leaves the GUI users' state out of a network game's hash:
// each machine has its own. It asks the match spec while the unit runs.
TEST_F(MatchSpecLinksTest, TheSnapshotReadsTheNetworkFlagOfTheMatchSpec)
{
    SnapshotParts parts;
    SetIsNetworkGame(false);
    EXPECT_FALSE(parts.IsNetworkGame());
    SetIsNetworkGame(true);
    EXPECT_TRUE(parts.IsNetworkGame());
    InstallGameLinks(false);
    EXPECT_FALSE(parts.IsNetworkGame());
    SetIsNetworkGame(false);
}
