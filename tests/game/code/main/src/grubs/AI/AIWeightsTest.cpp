// The tuning files' loaders and the risk functions the scoring weighs: a
// level block falls back on "Normal", every fault is reported (and listed
// for the data build), and the risks of rising water and cover overhead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AITestSupport.h"
#include "grubs/AI/AIRisk.h"
#include "grubs/AI/AIWeights.h"
#include "landscape/SpanArray.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"

namespace
{
class AIWeightsTest : public ::testing::Test
{
protected:
    void SetUp() override { Script::Datum::Init(); }
    void TearDown() override { Script::Datum::Term(); }

    // A character file: five blocks, the third "Normal" with every key at
    // fNormal (the signs' own direction), plus the extra lines given.
    static std::string Characters(const std::string& strRookie, const std::string& strNormalExtra = "",
                                  const char* pszThird = "Normal", const char* pszSkip = "")
    {
        std::string s = "CpuCharacter = {\n Rookie = {" + strRookie + "}\n Cadet = {}\n " + pszThird + " = {\n";
        for (const AIWeights::Key* (*pfn)(uint32_t*) : {&AIWeights::GetShotKeys, &AIWeights::GetNodeKeys})
        {
            uint32_t n = 0;
            const AIWeights::Key* p = pfn(&n);
            for (uint32_t i = 0; i < n; ++i)
            {
                if (std::strcmp(p[i].pszKey, pszSkip) == 0)
                    continue;
                const float f = p[i].eSign == AIWeights::kSign_NotPositive ? -float(i + 1) : float(i + 1);
                s += "  " + std::string(p[i].pszKey) + " = " + std::to_string(f) + ";\n";
            }
        }
        return s + strNormalExtra + " }\n Marksman = {}\n Mastermind = {}\n}\n";
    }
    static Script::Datum* Parse(const std::string& s)
    {
        return Script::Datum::LoadText(s.c_str(), uint32_t(s.size()), "test");
    }
};

TEST_F(AIWeightsTest, ALevelTakesWhatItLeavesOutFromNormal)
{
    Script::Datum* pRoot = Parse(Characters("GrubDamageScore = 7; CloseToMagnetScore = 3; TimeOut = -1;"));
    ASSERT_NE(pRoot, nullptr);
    AICpuCharacter w;
    std::vector<std::string> problems;
    AssertCatcher Catcher;
    EXPECT_TRUE(AIWeights::LoadCpuCharacter(pRoot, &w, &problems));
    EXPECT_EQ(Catcher.Count(), 0u);
    EXPECT_EQ(problems, std::vector<std::string>());
    // The Rookie's own values; everything else is Normal's in every level.
    EXPECT_FLOAT_EQ(w.m_aafShot[0][0], 7.0f);
    EXPECT_FLOAT_EQ(w.m_aafShot[0][45], -1.0f); // TimeOut, any sign
    EXPECT_FLOAT_EQ(w.m_aNode[0].CloseToMagnetScore, 3.0f);
    EXPECT_FLOAT_EQ(w.m_aafShot[1][0], 1.0f);
    EXPECT_FLOAT_EQ(w.m_aNode[4].CloseToMagnetScore, 11.0f);
    EXPECT_FLOAT_EQ(w.m_aNode[3].SuddenDeathRiskScore, -1.0f);
    EXPECT_FLOAT_EQ(w.m_aNode[2].DoomsdayScore, 28.0f);
    EXPECT_FLOAT_EQ(w.m_aNode[2].LowAmmoPenalty, -25.0f); // from LowAmmoPenaltyNode
    EXPECT_FLOAT_EQ(w.m_aafShot[2][18], -13.0f);          // from LowAmmoPenaltyShot
    EXPECT_FLOAT_EQ(w.m_aNode[2].Unused, 0.0f);
    pRoot->Release();
}

TEST_F(AIWeightsTest, EveryFaultOfTheCharacterFileIsReportedAndListed)
{
    struct Case
    {
        const char* pszWhat;
        std::string strText;
        const char* pszReport;  // what the assertion reporter sees
        const char* pszProblem; // what the list says
    };
    const std::vector<Case> cases = {
        {"wrong sign", Characters("SuddenDeathRiskScore = 4;"), "m_CPUScore[i].SuddenDeathRiskScore <= 0",
         "Rookie.SuddenDeathRiskScore"},
        {"wrong sign of a shot key", Characters("LowAmmoPenaltyShot = 1;"), "m_CPUScore[i].LowAmmoPenalty <= 0",
         "LowAmmoPenaltyShot"},
        {"missing everywhere", Characters("", "", "Normal", "BendyPenalty"), "Temp != 0", "BendyPenalty"},
        {"third block not Normal", Characters("", "", "Veteran"), "Def->GetName() == \"Normal\"", "third block"},
        {"not a number", Characters("Skill = { a = 1; }"), "((HRESULT)(Result) >= 0)", "Rookie.Skill"},
        {"four blocks", "CpuCharacter = { A = {} B = {} Normal = {} D = {} }",
         "Tweaks->GetCount() == kAILOD_NumDifficultyLevels", "4 blocks"},
    };
    for (const Case& t : cases)
    {
        Script::Datum* pRoot = Parse(t.strText);
        ASSERT_NE(pRoot, nullptr) << t.pszWhat;
        AICpuCharacter w;
        std::vector<std::string> problems;
        AssertCatcher Catcher;
        EXPECT_FALSE(AIWeights::LoadCpuCharacter(pRoot, &w, &problems)) << t.pszWhat;
        EXPECT_TRUE(Catcher.Saw(t.pszReport)) << t.pszWhat;
        bool bListed = false;
        for (const std::string& s : problems)
            bListed = bListed || s.find(t.pszProblem) != std::string::npos;
        EXPECT_TRUE(bListed) << t.pszWhat << ": " << (problems.empty() ? "" : problems[0]);
        pRoot->Release();
    }
    // An unknown key is only listed: the game goes on without a report.
    Script::Datum* pRoot = Parse(Characters("GrubDamageScor = 7;"));
    AICpuCharacter w;
    std::vector<std::string> problems;
    AssertCatcher Catcher;
    EXPECT_FALSE(AIWeights::LoadCpuCharacter(pRoot, &w, &problems));
    EXPECT_EQ(Catcher.Count(), 0u);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("unknown key \"GrubDamageScor\""), std::string::npos);
    pRoot->Release();
}

TEST_F(AIWeightsTest, PriorityAndTestFilesReadItemKeysAndListTheRest)
{
    Script::Datum* pRoot = Parse("W = { Normal = { BazookaWeight = 100; GrenadeWeight = 0.5; Bazookaweight2 = 1; }"
                                 " Angry = { MineWeight = 30; } }");
    float aafWeights[AIWeights::kNumMoods][kEquip_Max];
    std::vector<std::string> problems;
    EXPECT_FALSE(AIWeights::LoadPriorityWeights(pRoot, aafWeights, &problems));
    EXPECT_FLOAT_EQ(aafWeights[0][kEquip_Bazooka], 100.0f);
    EXPECT_FLOAT_EQ(aafWeights[0][kEquip_Grenade], 0.5f);
    EXPECT_FLOAT_EQ(aafWeights[0][kEquip_Mine], 0.0f);
    EXPECT_FLOAT_EQ(aafWeights[1][kEquip_Mine], 30.0f);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Bazookaweight2"), std::string::npos);
    pRoot->Release();

    pRoot = Parse("T = { Normal = { MineTests = 4; ShotgunTests = -1; } }");
    float afTests[kEquip_Max];
    problems.clear();
    EXPECT_FALSE(AIWeights::LoadTestsPerWeapon(pRoot, afTests, &problems));
    EXPECT_FLOAT_EQ(afTests[kEquip_Mine], 4.0f);
    EXPECT_FLOAT_EQ(afTests[kEquip_Bazooka], 0.0f);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("below 0"), std::string::npos);
    pRoot->Release();

    // A first block not named "Normal", and a third block, are reported.
    pRoot = Parse("W = { Calm = {} Angry = {} Spare = {} }");
    AssertCatcher Catcher;
    EXPECT_FALSE(AIWeights::LoadPriorityWeights(pRoot, aafWeights, &problems));
    EXPECT_TRUE(Catcher.Saw("kAIMood_Max"));
    pRoot->Release();
}

TEST(AIRiskTest, SuddenDeathRiskAndItsChange)
{
    struct Case
    {
        float fClock, fHeight, fRate, fRisk;
    };
    static constexpr Case kCases[] = {
        {100.0f, 50.0f, 10.0f, 1.0f / 3.0f}, // 100 + 50 x 20 / 10 = 200 of 300
        {100.0f, 50.0f, 0.0f, 0.0f},         // a water that never rises
        {100.0f, 50.0f, -3.0f, 0.0f},
        {0.0f, -20.0f, 10.0f, 1.0f},         // already under water: no height
        {250.0f, 10.0f, 1.0f, 0.0f},         // beyond 300
    };
    for (const Case& t : kCases)
    {
        AssertCatcher Catcher;
        EXPECT_NEAR(AIRisk::SuddenDeathRisk(t.fClock, t.fHeight, t.fRate), t.fRisk, 1e-6f)
            << t.fClock << " " << t.fHeight << " " << t.fRate;
        EXPECT_EQ(Catcher.Count(), 0u);
    }
    // Moving to a riskier place costs the change times the larger risk
    // squared; escaping the water gains it times the larger risk cubed.
    EXPECT_FLOAT_EQ(AIRisk::SuddenDeathChange(0.2f, 0.6f), 0.36f * 0.4f);
    EXPECT_FLOAT_EQ(AIRisk::SuddenDeathChange(0.6f, 0.2f), -0.36f * 0.4f);
    EXPECT_FLOAT_EQ(AIRisk::WaterEscapeChange(1.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(AIRisk::WaterEscapeChange(0.5f, 0.25f), 0.125f * 0.25f);
}

TEST(AIRiskTest, OverheadCoverCountsLandWithin50Above)
{
    AITestLand Land;
    // A roof whose underside lies d above y + 5.5 over every column; the
    // land is one slab from the roof's underside up to the top.
    struct Case
    {
        float fGap;
        float fCover;
    };
    static constexpr Case kCases[] = {{10.0f, 0.421f}, {25.0f, 0.263f}, {5.0f, 0.0f}, {2.0f, 0.0f}, {60.0f, 0.0f}};
    const float y = 100.0f;
    for (const Case& t : kCases)
    {
        // Solid from row 0 (the top) down to the underside: the test land
        // builds from a column's top down, so the slab is built by hand.
        SpanArray& s = Land.Land().GetCollisionMap();
        s.BeginBuild(uint32_t(AITestLand::kHeight));
        const int32_t nUnder = AITestLand::kHeight - 1 - int32_t(std::floor((y + 5.5f + t.fGap) * 2.0f + 0.5f));
        for (int32_t x = 0; x < AITestLand::kWidth; ++x)
        {
            s.NewLine(uint32_t(x));
            s.OpenSpan(0);
            s.CloseSpan(uint32_t(nUnder));
        }
        AssertCatcher Catcher;
        EXPECT_NEAR(AIRisk::GetOverheadCover(400.0f, y), t.fCover, 0.006f) << "gap " << t.fGap;
        EXPECT_EQ(Catcher.Count(), 0u);
    }
    // No land at all: no cover.
    Land.Flat(-1.0f);
    EXPECT_FLOAT_EQ(AIRisk::GetOverheadCover(400.0f, y), 0.0f);
}
} // namespace
