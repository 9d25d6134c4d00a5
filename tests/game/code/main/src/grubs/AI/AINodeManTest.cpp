// The movement-node store (nodes, queries, test queues, best node) and the
// node scoring terms, on the computer player's test bed without physics, so
// the probe adds nothing and each case sets the flags it needs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../Payloads/PayloadTestSupport.h"
#include "AITestSupport.h"
#include "grubs/AI/AIInfluenceMap.h"
#include "grubs/AI/AIGrubMan.h"
#include "grubs/AI/AINodeMan.h"
#include "grubs/AI/AISimulationManager.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/Match/MatchSpec.h"
#include "support/MatchSpecBuild.h"
#include "support/AssertCatcher.h"

namespace
{
// Weights that tell the terms apart: field i weighs -(i + 1), with the
// fields that must not be negative positive instead.
void MakeWeights(AINodeScore aOut[AIWeights::kNumLevels])
{
    uint32_t uCount = 0;
    const AIWeights::Key* pKeys = AIWeights::GetNodeKeys(&uCount);
    for (uint32_t l = 0; l < AIWeights::kNumLevels; ++l)
    {
        std::memset(&aOut[l], 0, sizeof(aOut[l]));
        for (uint32_t k = 0; k < uCount; ++k)
        {
            const float f = float(pKeys[k].uField + 1) * float(l + 1);
            aOut[l].Fields()[pKeys[k].uField] = pKeys[k].eSign == AIWeights::kSign_NotPositive ? -f : f;
        }
    }
}

class AINodeManTest : public AIFixture
{
protected:
    void SetUp() override
    {
        AIFixture::SetUp();
        MakeWeights(m_aWeights);
        m_pNodes = std::make_unique<AINodeMan>(m_aWeights);
    }
    void TearDown() override
    {
        m_pNodes.reset();
        AIFixture::TearDown();
    }
    void Add(float x, float y, int32_t nParent, int32_t nMove, uint32_t uFlags = 0)
    {
        m_pNodes->AddNode(x, y, nParent, nMove, uFlags, false, false, false);
    }
    // Every (node, move) test until the queues are empty.
    std::vector<std::pair<int32_t, int32_t>> DrainTests()
    {
        std::vector<std::pair<int32_t, int32_t>> tests;
        for (m_pNodes->GetNextTest(); m_pNodes->GetTestNode() >= 0; m_pNodes->GetNextTest())
            tests.push_back({m_pNodes->GetTestNode(), m_pNodes->GetTestMove()});
        return tests;
    }

    AINodeScore m_aWeights[AIWeights::kNumLevels];
    std::unique_ptr<AINodeMan> m_pNodes;
};

TEST_F(AINodeManTest, TheStoreKeepsTheRootAndRefusesPlacesByMinesAndFlames)
{
    AssertCatcher catcher;
    EXPECT_EQ(AINodeMan::GetInstance(), m_pNodes.get());
    EXPECT_TRUE(m_pNodes->AreAllNodesUnderwater()) << "no node has its byte clear";
    // A start on a mine keeps the root.
    Add(100.0f, 50.0f, -1, -1, AIVicinity::kMine);
    ASSERT_EQ(m_pNodes->GetNumNodes(), 1u);
    EXPECT_EQ(m_pNodes->GetNodeFlags(0), AIVicinity::kMine);
    EXPECT_EQ(m_pNodes->GetParent(0), -1);
    EXPECT_EQ(m_pNodes->GetMove(0), -1);
    // Later places near a mine or a flame add nothing.
    Add(130.0f, 50.0f, 0, kAIMove_WalkRight, AIVicinity::kMine);
    Add(130.0f, 50.0f, 0, kAIMove_WalkRight, AIVicinity::kFlame | AIVicinity::kHealthCrate);
    EXPECT_EQ(m_pNodes->GetNumNodes(), 1u);
    m_pNodes->AddNode(130.0f, 52.0f, 0, kAIMove_JumpRight, AIVicinity::kWeaponCrate | AIVicinity::kCoinCrate, true,
                      false, true);
    ASSERT_EQ(m_pNodes->GetNumNodes(), 2u);
    float x = 0.0f, y = 0.0f;
    m_pNodes->GetNodePosition(1, &x, &y);
    EXPECT_EQ(x, 130.0f);
    EXPECT_EQ(y, 52.0f);
    EXPECT_EQ(m_pNodes->GetParent(1), 0);
    EXPECT_EQ(m_pNodes->GetMove(1), int32_t(kAIMove_JumpRight));
    EXPECT_TRUE(m_pNodes->GetNodeNeedsParachute(1));
    EXPECT_TRUE(m_pNodes->GetNodeIsUnderwater(1));
    EXPECT_FALSE(m_pNodes->GetNodeWasBlasted(1));
    EXPECT_EQ(m_pNodes->GetNodeCrateFlags(1), AIVicinity::kWeaponCrate | AIVicinity::kCoinCrate);
    EXPECT_EQ(m_pNodes->GetNodeProbeGrub(1), -1);
    EXPECT_FALSE(m_pNodes->AreAllNodesUnderwater());

    // Within 6 in x and in y is inside; 6 itself is not.
    EXPECT_TRUE(m_pNodes->IsInsideNode(1, 135.9f, 46.1f));
    EXPECT_FALSE(m_pNodes->IsInsideNode(1, 136.0f, 52.0f));
    EXPECT_FALSE(m_pNodes->IsInsideNode(1, 130.0f, 58.0f));
    EXPECT_TRUE(m_pNodes->IsNearExistingNode(104.0f, 45.0f));
    EXPECT_FALSE(m_pNodes->IsNearExistingNode(115.0f, 50.0f));
    EXPECT_EQ(catcher.Count(), 0u);

    // Bad indices are reported by name and answer nothing.
    m_pNodes->GetNodePosition(2, &x, &y);
    EXPECT_TRUE(catcher.Saw("AINodeMan::GetNodePosition() - Invalid Node Id!"));
    EXPECT_EQ(m_pNodes->GetParent(-1), -1);
    EXPECT_FALSE(m_pNodes->IsInsideNode(7, 130.0f, 52.0f));
    EXPECT_TRUE(catcher.Saw("AINodeMan::IsInsideNode() - Invalid Node Id!"));
    EXPECT_EQ(x, 0.0f);

    // The store holds 60; the 61st is reported and dropped.
    catcher.Clear();
    m_pNodes->Reset(0.0f, 0.0f);
    EXPECT_EQ(m_pNodes->GetNumNodes(), 1u);
    for (uint32_t u = 1; u < AINodeMan::kMaxNodes; ++u)
        Add(float(u) * 10.0f, 0.0f, int32_t(u) - 1, kAIMove_WalkRight);
    EXPECT_EQ(m_pNodes->GetNumNodes(), AINodeMan::kMaxNodes);
    EXPECT_EQ(catcher.Count(), 0u) << "60 nodes fill each queue with 40 words, not 256";
    Add(999.0f, 0.0f, 0, kAIMove_WalkRight);
    EXPECT_TRUE(catcher.Saw("AINodeMan::AddNode() - Too many nodes added!"));
    EXPECT_EQ(m_pNodes->GetNumNodes(), AINodeMan::kMaxNodes);
}

// Every node queues its six tests; walks come first before the shot, jumps
// and back flips first after it; a corrupt queue word is reported and
// skipped.
TEST_F(AINodeManTest, TestsComeOffTheQueuesByKindInTheShotPhasesOrder)
{
    AssertCatcher catcher;
    Add(100.0f, 50.0f, -1, -1);
    Add(150.0f, 50.0f, 0, kAIMove_WalkRight);
    const std::vector<std::pair<int32_t, int32_t>> before = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}, {0, 3},
                                                             {1, 2}, {1, 3}, {0, 4}, {0, 5}, {1, 4}, {1, 5}};
    EXPECT_EQ(DrainTests(), before);
    EXPECT_EQ(m_pNodes->GetTestNode(), AINodeMan::kInvalidNodeId);
    EXPECT_EQ(m_pNodes->GetTestMove(), AINodeMan::kNoMove);

    m_pNodes->SetShotPhase(2);
    m_pNodes->Reset(100.0f, 50.0f);
    Add(150.0f, 50.0f, 0, kAIMove_WalkRight);
    const std::vector<std::pair<int32_t, int32_t>> after = {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {0, 4}, {0, 5},
                                                            {1, 4}, {1, 5}, {0, 0}, {0, 1}, {1, 0}, {1, 1}};
    EXPECT_EQ(DrainTests(), after);
    EXPECT_EQ(catcher.Count(), 0u);
}

TEST_F(AINodeManTest, TheBestNodeIsTheHighestAndTiesKeepTheLowerIndex)
{
    Add(0.0f, 0.0f, -1, -1);
    EXPECT_EQ(m_pNodes->SelectBestNode(), 0);
    for (int i = 1; i < 5; ++i)
        Add(float(i) * 20.0f, 0.0f, 0, kAIMove_WalkRight);
    const float scores[5] = {-3.0f, 2.0f, 5.0f, 5.0f, 4.999f};
    for (int i = 0; i < 5; ++i)
        m_pNodes->SetNodeScore(i, scores[i]);
    EXPECT_EQ(m_pNodes->SelectBestNode(), 2);
    for (int i = 0; i < 5; ++i)
        m_pNodes->SetNodeScore(i, -1.0f);
    EXPECT_EQ(m_pNodes->SelectBestNode(), 0);
}

// The basic terms, by flag and outcome, at the Normal level.
TEST_F(AINodeManTest, BasicTermsFollowTheFlagsAndTheOutcome)
{
    AssertCatcher catcher;
    const AINodeScore& w = m_aWeights[AIWeights::kNormalLevel];
    struct Case
    {
        uint32_t uFlags;
        uint32_t uOutcome;
        float AINodeScore::*pField;
        float fExpected;
    };
    const Case cases[] = {
        {AIVicinity::kBarrel, 0, &AINodeScore::CloseToBarrelScore, w.CloseToBarrelScore},
        {AIVicinity::kMine, 0, &AINodeScore::CloseToMineScore, w.CloseToMineScore},
        {AIVicinity::kFlame, 0, &AINodeScore::CloseToFlameScore, w.CloseToFlameScore},
        {AIVicinity::kObject, 0, &AINodeScore::CloseToObjectScore, w.CloseToObjectScore},
        {AIVicinity::kNearShot, 0, &AINodeScore::CloseToPayloadExplosionPoint, w.CloseToPayloadExplosionPoint},
        {AIVicinity::kMagnetPolarised, 0, &AINodeScore::CloseToMagnetScore, -w.CloseToMagnetScore},
        {AIVicinity::kMagnet, 0, &AINodeScore::CloseToMagnetScore, w.CloseToMagnetScore},
        {0, AINodeMan::kOutcome_Water, &AINodeScore::DangerOfDrowningScore, w.DangerOfDrowningScore},
        {0, AINodeMan::kOutcome_Fell, &AINodeScore::DangerOfFallingScore, w.DangerOfFallingScore},
        // Probe-only bits carry no term of their own.
        {AIVicinity::kGirder | AIVicinity::kDynamite | AIVicinity::kSentryGun, 0, nullptr, 0.0f},
    };
    for (const Case& k : cases)
    {
        AINodeScore s = {};
        float fTotal = 1.0f;
        m_pNodes->AddBasicScore(AIWeights::kNormalLevel, s, fTotal, k.uFlags, k.uOutcome, -1, 0.0f);
        if (k.pField)
        {
            EXPECT_EQ(s.*k.pField, k.fExpected) << std::hex << k.uFlags << " " << k.uOutcome;
        }
        EXPECT_FLOAT_EQ(fTotal, 1.0f + k.fExpected) << std::hex << k.uFlags << " " << k.uOutcome;
    }
    // The sudden-death term scales with the factor given.
    AINodeScore s = {};
    float fTotal = 0.0f;
    m_pNodes->AddBasicScore(0, s, fTotal, 0, 0, -1, 0.25f);
    EXPECT_FLOAT_EQ(s.SuddenDeathRiskScore, m_aWeights[0].SuddenDeathRiskScore * 0.25f);
    EXPECT_FLOAT_EQ(fTotal, s.SuddenDeathRiskScore);
    EXPECT_EQ(catcher.Count(), 0u);
    // A grub flag needs the grub.
    m_pNodes->AddBasicScore(0, s, fTotal, AIVicinity::kGrub, 0, 3, 0.0f);
    EXPECT_TRUE(catcher.Saw("AINodeMan::AddBasicScore() - Invalid Grub!"));
}

// Discovery's bookkeeping without a grub to move (each test ends at once):
// the root comes first with its six tests, every call runs one test, and
// the call limit ends discovery early.
TEST_F(AINodeManTest, DiscoveryRunsOneTestACallWithinItsCallLimit)
{
    AssertCatcher catcher;
    m_pNodes->Start(250, 100.0f, 50.0f, 5);
    ASSERT_EQ(m_pNodes->GetNumNodes(), 1u);
    EXPECT_EQ(m_pNodes->GetTestNode(), 0);
    EXPECT_EQ(m_pNodes->GetTestMove(), int32_t(kAIMove_WalkLeft));
    int nCalls = 1;
    while (!m_pNodes->UpdateDiscovery() && nCalls < 100)
        ++nCalls;
    EXPECT_EQ(nCalls, 6) << "one call per test of the root";
    EXPECT_EQ(m_pNodes->GetTestNode(), AINodeMan::kInvalidNodeId);

    // A limit of 2: the third call is the last that runs a test.
    m_pNodes->Start(2, 100.0f, 50.0f, 5);
    nCalls = 1;
    while (!m_pNodes->UpdateDiscovery() && nCalls < 100)
        ++nCalls;
    EXPECT_EQ(nCalls, 4);
    EXPECT_EQ(m_pNodes->GetTestCallCount(), 4u);
    EXPECT_EQ(m_pNodes->GetNumNodes(), 1u);
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}

// A grub times its turns and jumps by the task manager's clock, which reads
// the trial's clock inside the bracket: each step of a move test moves it
// on by a step, and outside a trial the tests leave the live clock alone.
TEST(AIMoveTestClock, EachStepOfATestMovesTheTrialClockOn)
{
    AssertCatcher catcher;
    AISimulationManager sim;
    AIGrubMan hands;
    AIGrubMan::MoveTest test;
    AISimulationManager::SetSimulationTime(5000);
    for (int i = 0; i < 3; ++i)
        hands.StepMoveTest(test);
    EXPECT_EQ(AISimulationManager::GetSimulationTime(), 5000u);
    sim.BeginSimulation();
    for (int i = 0; i < 3; ++i)
        hands.StepMoveTest(test);
    EXPECT_EQ(AISimulationManager::GetSimulationTime(), 5000u + 3u * AIGrubMan::kStepMs);
    EXPECT_EQ(test.m_uElapsed, 6u * AIGrubMan::kStepMs);
    sim.EndSimulation();
}

// Crates of a node and of the nodes on the way to it; the basic pass's
// drowning term from a node whose test led into water.
TEST_F(AINodeManTest, NodePassesScoreCratesOnTheWayAndTheWaterATestFound)
{
    AssertCatcher catcher;
    const AINodeScore& w = m_aWeights[AIWeights::kNormalLevel];
    Add(0.0f, 0.0f, -1, -1, AIVicinity::kHealthCrate);
    Add(20.0f, 0.0f, 0, kAIMove_WalkRight, AIVicinity::kWeaponCrate);
    Add(40.0f, 0.0f, 1, kAIMove_WalkRight);
    Add(20.0f, 30.0f, 0, kAIMove_JumpRight, AIVicinity::kUtilityCrate | AIVicinity::kCoinCrate);
    m_pNodes->ScoreNodesForCrates();
    // Without an active grub its health counts as full.
    EXPECT_FLOAT_EQ(m_pNodes->GetNodeScore(0), w.HealthCrateScore);
    EXPECT_FLOAT_EQ(m_pNodes->GetNodeScore(1), w.WeaponCrateScore + w.HealthCrateScore);
    EXPECT_FLOAT_EQ(m_pNodes->GetNodeScore(2), w.WeaponCrateScore + w.HealthCrateScore);
    EXPECT_FLOAT_EQ(m_pNodes->GetNodeScore(3), w.UtilityCrateScore + w.CoinCrateScore + w.HealthCrateScore);
    EXPECT_EQ(m_pNodes->GetNode(3)->m_Utility.UtilityCrateScore, w.UtilityCrateScore);
    EXPECT_EQ(m_pNodes->GetNode(3)->m_Utility.HealthCrateScore, 0.0f) << "the way's crates add to the total only";
    EXPECT_EQ(m_pNodes->SelectBestNode(), 3);

    // Node 1's test into the water marks it; the basic pass weighs it
    // though the node itself is dry, and forgets the crates.
    m_pNodes->SetNodeOutcome(1, AINodeMan::kOutcome_Water);
    m_pNodes->ScoreNodesBasic();
    EXPECT_FLOAT_EQ(m_pNodes->GetNodeScore(1), w.DangerOfDrowningScore);
    EXPECT_EQ(m_pNodes->GetNode(1)->m_Utility.WeaponCrateScore, 0.0f);
    EXPECT_FLOAT_EQ(m_pNodes->GetNodeScore(0), 0.0f);
    EXPECT_EQ(m_pNodes->SelectBestNode(), 0);
    EXPECT_EQ(catcher.Count(), 0u);
}

// The influence map's water, flow and blurred land feed the drowning and
// darkside terms; land overhead the cover term.
TEST_F(AINodeManTest, MapAndLandTermsReadTheInfluenceMapAndTheLandAbove)
{
    AITestLand land;
    AIInfluenceMap* pMap = QorNewTask<AIInfluenceMap>();
    pMap->AddRef();
    pMap->Initialise();
    pMap->LogicalUpdate(0);
    AssertCatcher catcher;
    const AINodeScore& w = m_aWeights[1];

    pMap->SetValue(100.0f, 100.0f, AIInfluence::kLayer_Water, 40);
    pMap->SetValue(100.0f, 100.0f, AIInfluence::kLayer_Flow, 90);
    pMap->SetValue(300.0f, 100.0f, AIInfluence::kLayer_Flow, 30);
    EXPECT_FLOAT_EQ(m_pNodes->GetDrowningDanger(100.0f, 100.0f), 0.4f) << "water before flow";
    EXPECT_FLOAT_EQ(m_pNodes->GetDrowningDanger(300.0f, 100.0f), 0.3f);
    AINodeScore s = {};
    float fTotal = 0.0f;
    m_pNodes->AddUnderwaterScore(1, s, fTotal, 100.0f, 100.0f);
    EXPECT_FLOAT_EQ(s.UnderwaterScore, 0.4f * w.UnderwaterScore);

    // Darkside: blurred land / 100 at the destination, doubled from a node
    // with a blocked walk, the total grown by the shot's count.
    pMap->SetValue(500.0f, 200.0f, AIInfluence::kLayer_Blurred, 75);
    Add(0.0f, 0.0f, -1, -1);
    Add(30.0f, 0.0f, 0, kAIMove_WalkRight);
    m_pNodes->SetNodeBlockedWalk(1, AINodeMan::kBlocked_WalkLeft);
    struct Case
    {
        int32_t nNode;
        uint32_t uCount;
        float fTerm, fTotal;
    };
    const Case cases[] = {{0, 1, 0.75f * w.DarksidingScore, 0.75f * w.DarksidingScore},
                          {0, 0, 0.75f * w.DarksidingScore, 0.0f},
                          {1, 1, 1.5f * w.DarksidingScore, 1.5f * w.DarksidingScore}};
    for (const Case& k : cases)
    {
        s = {};
        fTotal = 0.0f;
        m_pNodes->AddDarksideScore(1, s, fTotal, k.nNode, 500.0f, 200.0f, k.uCount);
        EXPECT_FLOAT_EQ(s.DarksidingScore, k.fTerm) << k.nNode << " " << k.uCount;
        EXPECT_FLOAT_EQ(fTotal, k.fTotal) << k.nNode << " " << k.uCount;
    }

    // A roof 10 above y + 5.5 over every column: cover 0.421 of the weight.
    const int32_t nUnder = AITestLand::kHeight - 1 - int32_t((100.0f + 5.5f + 10.0f) * 2.0f + 0.5f);
    land.Build([&](int32_t, int32_t r) { return r < nUnder; });
    s = {};
    fTotal = 0.0f;
    m_pNodes->AddOverheadCover(1, s, fTotal, 400.0f, 100.0f);
    EXPECT_NEAR(s.OverheadCoverScore, 0.421f * w.OverheadCoverScore, 0.006f * w.OverheadCoverScore);
    EXPECT_FLOAT_EQ(fTotal, s.OverheadCoverScore);
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");

    m_pTaskMan->Reset();
    pMap->Release();
}

// The selected shot's blast: nodes within its reach (the blast's range and
// a grub's width, with a tenth more) are marked when the item blasts and
// the shot scored; the danger term weighs the distance to its end within
// twice the range when the item is explosive, and the map's danger where
// the grub's feet would be.
TEST_F(AINodeManTest, TheSelectedShotMarksNodesInReachAndWeighsItsBlast)
{
    AITestLand land;
    AIInfluenceMap* pMap = QorNewTask<AIInfluenceMap>();
    pMap->AddRef();
    pMap->Initialise();
    pMap->LogicalUpdate(0);
    AssertCatcher catcher;
    const AINodeScore& w = m_aWeights[AIWeights::kNormalLevel];
    // The shot ends at (300, 100); reach (50 + 0) x 1.1 = 55 (no grub: no
    // width).
    Add(300.0f, 100.0f, -1, -1);
    Add(354.0f, 100.0f, 0, kAIMove_WalkRight);
    Add(300.0f, 46.0f, 0, kAIMove_JumpRight);
    Add(356.0f, 100.0f, 1, kAIMove_WalkRight);
    struct Case
    {
        const char* pszName;
        int32_t nEquip;
        float fFirstScore;
        bool bShot;
        uint32_t uMarked; // bit per node
    };
    const Case cases[] = {
        {"a grenade that scored", kEquip_Grenade, 1.0f, true, 0x7},
        {"a mine that scored", kEquip_Mine, 0.5f, true, 0x7},
        {"a shotgun does not blast", kEquip_Shotgun, 1.0f, true, 0x0},
        {"a shot that scored nothing", kEquip_Grenade, 0.0f, true, 0x0},
        {"no shot", kEquip_Grenade, 1.0f, false, 0x0},
    };
    for (const Case& c : cases)
    {
        for (uint32_t u = 0; u < 4; ++u)
            const_cast<AINode*>(m_pNodes->GetNode(int32_t(u)))->m_Flags = 0;
        AISelectedShot shot;
        shot.m_nEquip = c.nEquip;
        shot.m_fEndX = 300.0f;
        shot.m_fEndY = 100.0f;
        shot.m_fFirstScore = c.fFirstScore;
        shot.m_fExpRange = 50.0f;
        m_pNodes->SetSelectedShot(c.bShot ? &shot : nullptr);
        m_pNodes->MarkNodesNearSelectedShot();
        for (uint32_t u = 0; u < 4; ++u)
            EXPECT_EQ((m_pNodes->GetNodeFlags(int32_t(u)) & AIVicinity::kNearShot) != 0, ((c.uMarked >> u) & 1) != 0)
                << c.pszName << " node " << u;
    }

    // Danger: an explosive shot's blast over twice its range, then the
    // map's danger.
    AISelectedShot shot;
    shot.m_nEquip = kEquip_Grenade;
    shot.m_fEndX = 300.0f;
    shot.m_fEndY = 100.0f;
    shot.m_fFirstScore = 1.0f;
    shot.m_fExpRange = 50.0f;
    shot.m_bExplosive = true;
    m_pNodes->SetSelectedShot(&shot);
    pMap->SetValue(500.0f, 100.0f, AIInfluence::kLayer_Danger, 60);
    struct Danger
    {
        float x, y;
        bool bExplosive;
        float fExplosion, fTrap;
    };
    const Danger dangers[] = {
        {325.0f, 100.0f, true, 0.75f * w.ExplosionRiskScore, 0.0f},
        {300.0f, 200.0f, true, 0.0f, 0.0f}, // at twice the range: outside
        {325.0f, 100.0f, false, 0.0f, 0.0f},
        {500.0f, 100.0f, true, 0.0f, 0.6f * w.GrenadeTrapRiskScore},
    };
    for (const Danger& d : dangers)
    {
        shot.m_bExplosive = d.bExplosive;
        m_pNodes->SetSelectedShot(&shot);
        AINodeScore s = {};
        float fTotal = 0.0f;
        m_pNodes->AddDangerScore(AIWeights::kNormalLevel, s, fTotal, d.x, d.y);
        EXPECT_FLOAT_EQ(s.ExplosionRiskScore, d.fExplosion) << d.x << " " << d.y;
        EXPECT_FLOAT_EQ(s.GrenadeTrapRiskScore, d.fTrap) << d.x << " " << d.y;
        EXPECT_FLOAT_EQ(fTotal, d.fExplosion + d.fTrap) << d.x << " " << d.y;
    }

    // The danger pass marks first; the full pass weighs the mark as the
    // basic term does, with the crates and the blast (in a round whose
    // water does not rise: no sudden-death change).
    MatchSpecBuild::Fill(1, 1, 1, 6, false);
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    shot.m_bExplosive = true;
    m_pNodes->SetSelectedShot(&shot);
    const_cast<AINode*>(m_pNodes->GetNode(1))->m_Flags = AIVicinity::kWeaponCrate;
    m_pNodes->ScoreNodesForDanger();
    EXPECT_NE(m_pNodes->GetNodeFlags(1) & AIVicinity::kNearShot, 0u);
    EXPECT_FLOAT_EQ(m_pNodes->GetNodeScore(0), w.ExplosionRiskScore);
    EXPECT_FLOAT_EQ(m_pNodes->GetNodeScore(3), (1.0f - 56.0f / 100.0f) * w.ExplosionRiskScore);
    m_pNodes->ScoreNodesFull();
    EXPECT_FLOAT_EQ(m_pNodes->GetNode(1)->m_Utility.CloseToPayloadExplosionPoint, w.CloseToPayloadExplosionPoint);
    EXPECT_FLOAT_EQ(m_pNodes->GetNode(1)->m_Utility.WeaponCrateScore, w.WeaponCrateScore);
    EXPECT_FLOAT_EQ(m_pNodes->GetNodeScore(1), w.CloseToPayloadExplosionPoint + w.WeaponCrateScore +
                                                   (1.0f - 54.0f / 100.0f) * w.ExplosionRiskScore);
    EXPECT_EQ(m_pNodes->GetNode(3)->m_Utility.CloseToPayloadExplosionPoint, 0.0f);
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
    MatchSpec::ResetForTests();

    m_pTaskMan->Reset();
    pMap->Release();
}

// Next to a drop of more than 30 over thin land or water a positive total
// keeps a tenth; a negative one, a place on firm or level ground and one
// without the drop keep all of it.
TEST_F(AINodeManTest, ThePlaceAtTheEdgeOfADropKeepsATenthOfAPositiveTotal)
{
    AITestLand land;
    // Ground at 100 left of x = 200, at 20 right of it.
    std::vector<float> tops(static_cast<size_t>(AITestLand::kWidth));
    for (size_t c = 0; c < tops.size(); ++c)
        tops[c] = c < 400 ? 100.0f : 20.0f;
    land.SetTops(tops);
    AIInfluenceMap* pMap = QorNewTask<AIInfluenceMap>();
    pMap->AddRef();
    pMap->Initialise();
    pMap->LogicalUpdate(0);
    BaseTurnStats* pTurn = QorNewTask<BaseTurnStats>();
    pTurn->AddRef();
    pTurn->SetWaterLevel(-100.0f);
    AssertCatcher catcher;
    struct Case
    {
        const char* pszName;
        float x;
        uint8_t uBlurredBelow; // the blurred land 40 below the place
        float fWater;
        float fTotal, fExpected;
    };
    const Case cases[] = {
        {"edge, thin land, positive", 190.0f, 0, -100.0f, 10.0f, 1.0f},
        {"edge, thin land, negative", 190.0f, 0, -100.0f, -10.0f, -10.0f},
        {"edge, thick land", 190.0f, 95, -100.0f, 10.0f, 10.0f},
        {"edge, thick land over water", 190.0f, 95, 80.0f, 10.0f, 1.0f},
        {"level ground, thin land", 100.0f, 0, -100.0f, 10.0f, 10.0f},
    };
    for (const Case& c : cases)
    {
        pMap->SetValue(c.x, 105.0f - 40.0f, AIInfluence::kLayer_Blurred, c.uBlurredBelow);
        pTurn->SetWaterLevel(c.fWater);
        AINodeScore s = {};
        float fTotal = c.fTotal;
        m_pNodes->AddTeammateScore(AIWeights::kNormalLevel, s, fTotal, c.x, 105.0f);
        EXPECT_FLOAT_EQ(fTotal, c.fExpected) << c.pszName;
        EXPECT_EQ(s.CloseToTeammateScore, 0.0f) << c.pszName << ": no grubs";
    }
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
    pTurn->Release();
    m_pTaskMan->Reset();
    pMap->Release();
}

// Doomsday and the equipment term refuse a team without strength instead
// of dividing by it; the equipment term must start from 0.
TEST_F(AINodeManTest, StrengthTermsRefuseNonPositiveStrengths)
{
    AssertCatcher catcher;
    AINodeScore s = {};
    float fTotal = 0.0f;
    // No active grub: nothing to count.
    m_pNodes->AddDoomsdayScore(2, s, fTotal, 0.0f, 300.0f);
    EXPECT_EQ(fTotal, 0.0f);
    EXPECT_EQ(s.DoomsdayScore, 0.0f);

    s.LowAmmoPenalty = -1.0f;
    m_pNodes->AddEquipScore(2, s, fTotal, 0, 0, 0.0f, 100.0f, 100.0f);
    EXPECT_TRUE(catcher.Saw("AINodeMan::AddEquipScore() - LowAmmoPenalty not reset!"));
}

// The probe in a physics world: each kind is found by its own box (a
// barrel further off than a mine), nothing beyond it, and a later node by
// a mine is refused while the root on it is kept.
class AINodeProbeTest : public PayloadFixture
{
protected:
    // A small static box tagged as the kind.
    void Place(const char* pszTag, float x, float y)
    {
        m_pWorld->AddBody({true, x, y, 3.0f, 3.0f, -1.0f, 0.2f, 0.7f, 0.0f, 0.0f});
        Postmaster::ClassifyAvatar(pszTag, m_pWorld->GetBody(m_pWorld->GetBodyCount() - 1));
    }
};

TEST_F(AINodeProbeTest, TheProbeFindsEachKindWithinItsBox)
{
    PAYLOAD_NEEDS_DATA();
    Start();
    Place("<Mine>", 300.0f, 600.0f);
    Place("<Flame>", 500.0f, 600.0f);
    Place("<Barrel>", 700.0f, 600.0f);
    AINodeScore aWeights[AIWeights::kNumLevels] = {};
    AINodeMan nodes(aWeights);
    AssertCatcher catcher;
    struct Case
    {
        float x, y;
        uint32_t uFlags;
    };
    const Case cases[] = {
        {300.0f, 600.0f, AIVicinity::kMine},   {318.0f, 600.0f, AIVicinity::kMine}, {330.0f, 600.0f, 0},
        {500.0f, 615.0f, AIVicinity::kFlame},  {500.0f, 640.0f, 0},                 {730.0f, 600.0f, AIVicinity::kBarrel},
        {750.0f, 600.0f, 0},                   {100.0f, 600.0f, 0},
    };
    for (const Case& k : cases)
    {
        uint32_t uFlags = 0xFFFFFFFFu;
        int32_t nGrub = 7;
        nodes.ProbeVicinity(k.x, k.y, &uFlags, &nGrub);
        EXPECT_EQ(uFlags, k.uFlags) << k.x << ", " << k.y;
        EXPECT_EQ(nGrub, -1);
    }
    nodes.AddNode(300.0f, 600.0f, -1, -1, 0, false, false, false);
    nodes.AddNode(310.0f, 600.0f, 0, kAIMove_WalkRight, 0, false, false, false);
    nodes.AddNode(400.0f, 600.0f, 0, kAIMove_WalkRight, 0, false, false, false);
    ASSERT_EQ(nodes.GetNumNodes(), 2u);
    EXPECT_EQ(nodes.GetNodeFlags(0), AIVicinity::kMine);
    EXPECT_EQ(nodes.GetNodeFlags(1), 0u);
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}
} // namespace
