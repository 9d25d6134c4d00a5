// The computer player's tuning files: the generated ones load through the
// game's loaders without a report, and a source file with an unknown key,
// a key missing from "Normal" or a weight of the wrong sign is refused by
// the data build's check.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grubs/AI/AIWeights.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "support/FileBytes.h"
#include "support/TestPaths.h"

namespace
{
using TestFiles::ReadFile;

// Script data is set up and torn down around each test, so a test must release every root it
// parses before it ends.
class AiFilesTest : public ::testing::Test
{
protected:
    void SetUp() override { Script::Datum::Init(); }
    void TearDown() override { Script::Datum::Term(); }
    static Script::Datum* Parse(const std::string& s)
    {
        // The caller owns the root and must release it; callers also allow for a null one.
        return Script::Datum::LoadText(s.c_str(), uint32_t(s.size()), "test");
    }
    // The source's check with the text replaced once.
    static std::vector<std::string> Problems(const char* pszName, const std::string& strFrom, const std::string& strTo)
    {
        std::string s = ReadFile(std::string(QOR_DATAGEN_CONTENT) + "/" + pszName);
        const size_t n = s.find(strFrom);
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value. The guard below then keeps replace from throwing on npos.
        EXPECT_NE(n, std::string::npos) << strFrom;
        if (n != std::string::npos)
            s.replace(n, strFrom.size(), strTo);
        Script::Datum* pRoot = Parse(s);
        std::vector<std::string> problems;
        AssertCatcher Catcher;
        // The edited text must be refused, whatever the reasons given; the caller looks for the
        // particular one in the returned list.
        EXPECT_FALSE(DataGen::CheckAiFile(pszName, pRoot, &problems));
        if (pRoot)
            pRoot->Release();
        return problems;
    }
};

TEST_F(AiFilesTest, TheGeneratedFilesLoadWithoutAReport)
{
    AssertCatcher Catcher;
    AICpuCharacter w;
    Script::Datum* pRoot = Parse(ReadFile(std::string(QOR_DATA_ROOT) + "/commondata/Scripts/AI/CpuCharacter.txt"));
    ASSERT_NE(pRoot, nullptr);
    // One list is handed to every loader and check in this test, so it gathers all their
    // complaints for the single comparison at the end.
    std::vector<std::string> problems;
    EXPECT_TRUE(AIWeights::LoadCpuCharacter(pRoot, &w, &problems));
    EXPECT_TRUE(DataGen::CheckAiFile("ai/CpuCharacter.txt", pRoot, &problems));
    const char* const apszLevels[] = {"Rookie", "Cadet", "Normal", "Marksman", "Mastermind"};
    // The order counts, not just the names: levels are taken by position, with Normal third.
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_STREQ(pRoot->GetChild(i)->GetName().GetText(), apszLevels[i]);
    // The levels differ where the characters should: skill rises.
    for (uint32_t u = 1; u < AIWeights::kNumLevels; ++u)
        EXPECT_GT(w.m_aafShot[u][40], w.m_aafShot[u - 1][40]);
    pRoot->Release();

    float aafWeights[AIWeights::kNumMoods][kEquip_Max];
    pRoot = Parse(ReadFile(std::string(QOR_DATA_ROOT) + "/commondata/Scripts/AI/WeaponPriorityWeights.txt"));
    ASSERT_NE(pRoot, nullptr);
    EXPECT_TRUE(AIWeights::LoadPriorityWeights(pRoot, aafWeights, &problems));
    EXPECT_GT(aafWeights[0][kEquip_Bazooka], 0.0f);
    // Passing the turn and surrendering must weigh exactly 0 in the first mood, while the bazooka
    // must weigh something.
    EXPECT_EQ(aafWeights[0][kEquip_PassTurn], 0.0f);
    EXPECT_EQ(aafWeights[0][kEquip_Surrender], 0.0f);
    pRoot->Release();

    float afTests[kEquip_Max];
    pRoot = Parse(ReadFile(std::string(QOR_DATA_ROOT) + "/commondata/Scripts/AI/CpuNumberOfTestsPerWeapon.txt"));
    ASSERT_NE(pRoot, nullptr);
    EXPECT_TRUE(AIWeights::LoadTestsPerWeapon(pRoot, afTests, &problems));
    // Every item that can be drawn gets test shots.
    for (int32_t e = 0; e < kEquip_Max; ++e)
    {
        // The weights read above decide which items are held to this: one weighing 100 must have
        // tests, one weighing 0.5 or 0 may have none.
        if (aafWeights[0][e] >= 1.0f)
        {
            EXPECT_GT(afTests[e], 0.0f) << EquipEnum::GetEquipName(e);
        }
    }
    pRoot->Release();
    // Compared with an empty list rather than tested with empty(), so that a failure prints the
    // problems themselves.
    EXPECT_EQ(problems, std::vector<std::string>());
    EXPECT_EQ(Catcher.Count(), 0u);
}

TEST_F(AiFilesTest, TheDataBuildRefusesUnknownKeysGapsInNormalAndWrongSigns)
{
    struct Case
    {
        const char* pszFile;
        std::string strFrom, strTo;
        const char* pszProblem;
    };
    // Each strFrom must match the source file to the letter, so retuning one of these values means
    // changing its case here too. Only the first match is edited. The misspelt keys are added
    // beside the right ones, so the unknown key is the only thing wrong; taking "Skill" away as
    // well could raise a second complaint.
    const std::vector<Case> cases = {
        {"ai/CpuCharacter.txt", "Skill = 0.2;", "Skill = 0.2; Skil = 1;", "unknown key \"Skil\""},
        {"ai/CpuCharacter.txt", "BendyPenalty = -0.3;", "", "lacks \"BendyPenalty\""},
        {"ai/CpuCharacter.txt", "CloseToMineScore = -10.0;", "CloseToMineScore = 10.0;", "CloseToMineScore <= 0"},
        {"ai/WeaponPriorityWeights.txt", "BazookaWeight = 100;", "BazookaWeight = 100; BazukaWeight = 3;",
         "unknown key \"BazukaWeight\""},
        {"ai/WeaponPriorityWeights.txt", "GrenadeWeight = 100;", "GrenadeWeight = -100;", "below 0"},
        {"ai/CpuNumberOfTestsPerWeapon.txt", "MineTests = 6;", "MineTests = 6; MineTest = 6;",
         "unknown key \"MineTest\""},
    };
    for (const Case& t : cases)
    {
        const std::vector<std::string> problems = Problems(t.pszFile, t.strFrom, t.strTo);
        bool bFound = false;
        // Any problem containing the fragment will do, so the message may say more around it and
        // other problems may stand beside it.
        for (const std::string& s : problems)
            bFound = bFound || s.find(t.pszProblem) != std::string::npos;
        // A miss does not stop the loop, so one run shows every case that fails, each with its
        // file and the text it wanted.
        EXPECT_TRUE(bFound) << t.pszFile << ": " << t.pszProblem;
    }
}
} // namespace
