// Movement-node tests with a real grub on the grub movement tests' course,
// inside the simulation bracket as a turn runs them.
#include <gtest/gtest.h>

#include <memory>

#include "AICourseBed.h"
#include "support/AssertCatcher.h"

namespace
{
class AIDiscoveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pBed = std::make_unique<AICourseBed>();
        m_pWorld = m_pBed->m_pWorld.get();
        m_pHands = m_pBed->m_pHands.get();
        m_pSim = m_pBed->m_pSim.get();
        m_pNodes = m_pBed->m_pNodes.get();
    }
    void TearDown() override { m_pBed.reset(); }

    std::unique_ptr<AICourseBed> m_pBed;
    GrubTestWorld* m_pWorld = nullptr;
    AIGrubMan* m_pHands = nullptr;
    AISimulationManager* m_pSim = nullptr;
    AINodeMan* m_pNodes = nullptr;
};

// In a trial the grub's clock runs with the test's steps: a walk left from
// a grub facing right turns (200 ms), then walks; walking off the course's
// left end it falls, which marks the node it left and ends the test.
TEST_F(AIDiscoveryTest, AWalkInATrialTurnsWalksAndMarksAFallFromTheEdge)
{
    // The probe meets the grub, which this world's physics cannot name as
    // one (the game's hooks are not installed here): its reports are kept
    // out of the log.
    AssertCatcher catcher;
    Grub& g = m_pWorld->GetGrub(0);
    m_pWorld->Stand(0, 60.0f);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    g.GetPosition(x, y, z);
    const float x0 = x;
    m_pBed->Open();
    m_pNodes->Start(250, x, y, 60);
    ASSERT_EQ(m_pNodes->GetTestMove(), int32_t(kAIMove_WalkLeft));
    int nSteps = 0;
    bool bDone = false;
    float fMinX = x0;
    while (!bDone && nSteps < int(AINodeMan::kMaxTestSteps))
    {
        bDone = m_pNodes->UpdateTest();
        g.GetPosition(x, y, z);
        fMinX = x < fMinX ? x : fMinX;
        ++nSteps;
        if (nSteps == 6)
        {
            EXPECT_EQ(x, x0) << "still turning";
        }
    }
    EXPECT_TRUE(bDone);
    EXPECT_LT(fMinX, 5.0f) << "walked to the course's end";
    EXPECT_EQ(m_pNodes->GetNodeOutcome(0), AINodeMan::kOutcome_Fell);
    EXPECT_EQ(m_pNodes->GetNodeBlockedWalks(0), 0u);
    EXPECT_EQ(m_pNodes->GetNumNodes(), 1u);

    m_pSim->EndSimulation();
}
} // namespace
namespace
{
// A whole discovery from the course's flat start: the walk right stops at
// the foot of the steep slope and leaves a node there, reached from the
// root by that walk; the walk left falls off the course's end and marks
// the root. Every node is a distinct place whose parent comes before it.
TEST_F(AIDiscoveryTest, ADiscoveryKeepsTheRestingPlacesOfItsMoves)
{
    AssertCatcher catcher; // the probe's grub reports, as above
    Grub& g = m_pWorld->GetGrub(0);
    m_pWorld->Stand(0, 60.0f);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    g.GetPosition(x, y, z);
    m_pBed->Open();
    m_pNodes->Start(250, x, y, 60);
    int nCalls = 1;
    while (!m_pNodes->UpdateDiscovery() && nCalls < 300)
        ++nCalls;
    m_pSim->EndSimulation();
    EXPECT_LT(nCalls, 300);
    const uint32_t uNodes = m_pNodes->GetNumNodes();
    ASSERT_GE(uNodes, 2u);
    EXPECT_EQ(m_pNodes->GetNodeOutcome(0), AINodeMan::kOutcome_Fell);
    float fx = 0.0f, fy = 0.0f;
    m_pNodes->GetNodePosition(1, &fx, &fy);
    EXPECT_NEAR(fx, GrubTestLand::kSlopeX, 2.0f);
    EXPECT_NEAR(fy, y, 1.0f);
    EXPECT_EQ(m_pNodes->GetParent(1), 0);
    EXPECT_EQ(m_pNodes->GetMove(1), int32_t(kAIMove_WalkRight));
    for (uint32_t i = 1; i < uNodes; ++i)
    {
        EXPECT_LT(m_pNodes->GetParent(int32_t(i)), int32_t(i));
        float xi = 0.0f, yi = 0.0f;
        m_pNodes->GetNodePosition(int32_t(i), &xi, &yi);
        for (uint32_t j = 0; j < i; ++j)
            EXPECT_FALSE(m_pNodes->IsInsideNode(int32_t(j), xi, yi)) << i << " " << j;
    }
}
} // namespace
