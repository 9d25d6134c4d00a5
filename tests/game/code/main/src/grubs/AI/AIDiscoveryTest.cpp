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
#include <functional>
#include <vector>

#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/framework/EquipEnum.h"

namespace
{
// What one test of a discovery did: the node and move it tried, the
// outcome it wrote on the test node (cleared before it), the node's blocked
// bits once it ended, and the nodes before and
// after it.
struct TestRun
{
    int32_t nNode, nMove;
    uint32_t uOutcome, uBlocked;
    uint32_t uBefore, uAfter;
};

struct Discovery
{
    float x0 = 0.0f, y0 = 0.0f;
    bool bDone = false;
    std::vector<TestRun> runs;
    const TestRun* Find(int32_t nNode, int32_t nMove) const
    {
        for (const TestRun& r : runs)
            if (r.nNode == nNode && r.nMove == nMove)
                return &r;
        return nullptr;
    }
};

// The course's places and what a discovery from each must show. Each row
// may change the world first (class values, the pool, parachute stock).
struct DiscoveryCase
{
    const char* pszName;
    float fStartX;
    uint32_t uBudget;
    std::function<void(AICourseBed&)> prepare;
    std::function<void(const Discovery&, AINodeMan&)> check;
};

constexpr float kStandY = GrubTestLand::kFlatY + 5.25f; // the grub's centre on the flat

int32_t FindNode(AINodeMan& n, int32_t nParent, int32_t nMove)
{
    for (uint32_t i = 1; i < n.GetNumNodes(); ++i)
        if (n.GetParent(int32_t(i)) == nParent && n.GetMove(int32_t(i)) == nMove)
            return int32_t(i);
    return -1;
}

Discovery Discover(AICourseBed& bed, float x, uint32_t uBudget)
{
    Discovery d;
    bed.m_pWorld->Stand(0, x);
    float z = 0.0f;
    bed.Grub0().GetPosition(d.x0, d.y0, z);
    bed.Open();
    AINodeMan& n = *bed.m_pNodes;
    n.Start(250, d.x0, d.y0, uBudget);
    for (int nCall = 0; nCall < 300 && !d.bDone; ++nCall)
    {
        const int32_t nNode = n.GetTestNode();
        const int32_t nMove = n.GetTestMove();
        const uint32_t uBefore = n.GetNumNodes();
        // The outcome read after the test is this test's alone.
        if (nNode >= 0)
            n.SetNodeOutcome(nNode, AINodeMan::kOutcome_None);
        d.bDone = n.UpdateDiscovery();
        if (nNode >= 0)
            d.runs.push_back({nNode, nMove, n.GetNodeOutcome(nNode), n.GetNodeBlockedWalks(nNode), uBefore,
                              n.GetNumNodes()});
    }
    bed.m_pSim->EndSimulation();
    return d;
}

// Parachute stock for the grub's team: the tests of a long fall go on.
struct Parachutes
{
    TeamLogic* pTeams = nullptr;
    Parachutes()
    {
        pTeams = QorNewTask<TeamLogic>();
        pTeams->AddRef();
        pTeams->SetAmmoFromScript(0, kEquip_Parachute, 1);
    }
    ~Parachutes() { pTeams->Release(); }
};

TEST(AIDiscoveryCases, TheCourseShowsEachWayATestEnds)
{
    std::unique_ptr<Parachutes> pStock;
    const DiscoveryCase kCases[] = {
        {"budget 5 stops after the 11th node", 200.0f, 5, nullptr,
         [](const Discovery& d, AINodeMan& n) {
             EXPECT_TRUE(d.bDone);
             EXPECT_EQ(n.GetNumNodes(), 11u);
             EXPECT_EQ(d.runs.back().uAfter, 11u);
             for (uint32_t q = 0; q < 3; ++q)
                 EXPECT_EQ(n.GetQueue(q).GetLength(), 0u);
         }},
        {"jumps and back flips from the flat land and leave nodes", 200.0f, 60, nullptr,
         [](const Discovery& d, AINodeMan& n) {
             const int32_t nLeft = FindNode(n, 0, kAIMove_JumpLeft);
             const int32_t nRight = FindNode(n, 0, kAIMove_JumpRight);
             ASSERT_GT(nLeft, 0);
             ASSERT_GT(nRight, 0);
             float xl = 0.0f, yl = 0.0f, xr = 0.0f, yr = 0.0f;
             n.GetNodePosition(nLeft, &xl, &yl);
             n.GetNodePosition(nRight, &xr, &yr);
             // The two jumps go as far either way.
             EXPECT_GT(d.x0 - xl, 10.0f);
             EXPECT_NEAR(d.x0 - xl, xr - d.x0, 0.05f);
             EXPECT_NEAR(yl, d.y0, 0.1f);
             bool bFlip = false;
             for (uint32_t i = 1; i < n.GetNumNodes(); ++i)
                 bFlip |= n.GetMove(int32_t(i)) >= int32_t(kAIMove_BackFlipFacingLeft);
             EXPECT_TRUE(bFlip);
             // A jump back onto a node already known merges with it: the jump
             // left from the root's right-hand neighbour ends on the root.
             const TestRun* pBack = d.Find(nRight, kAIMove_JumpLeft);
             ASSERT_NE(pBack, nullptr);
             EXPECT_EQ(pBack->uAfter, pBack->uBefore);
         }},
        {"a walk into the slope marks its blocked bit and adds nothing", 200.0f, 60, nullptr,
         [](const Discovery& d, AINodeMan& n) {
             const int32_t nFoot = FindNode(n, 0, kAIMove_WalkRight);
             ASSERT_GT(nFoot, 0);
             const TestRun* p = d.Find(nFoot, kAIMove_WalkRight);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->uBlocked & AINodeMan::kBlocked_WalkRight, AINodeMan::kBlocked_WalkRight);
             EXPECT_EQ(p->uAfter, p->uBefore);
         }},
        {"a jump right before the step lands on it", 105.0f, 60, nullptr,
         [](const Discovery& d, AINodeMan& n) {
             const int32_t nUp = FindNode(n, 0, kAIMove_JumpRight);
             ASSERT_GT(nUp, 0);
             float x = 0.0f, y = 0.0f;
             n.GetNodePosition(nUp, &x, &y);
             EXPECT_GT(x, GrubTestLand::kStep20X);
             EXPECT_NEAR(y, kStandY + 2.0f, 0.1f);
         }},
        {"a jump into the pool marks outcome 1 and adds nothing", 525.0f, 60,
         // A grub that takes no fall damage, and the turn's water a little
         // above the pool's surface, where the grub lands sinking slowly.
         [](AICourseBed& bed) {
             bed.m_pWorld->SetClassValue("MinImpactDamageVelocity", 1000.0f);
             bed.m_pTurn->SetWaterLevel(GrubTestLand::kFlatY - 4.0f);
         },
         [](const Discovery& d, AINodeMan&) {
             const TestRun* p = d.Find(0, kAIMove_JumpLeft);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->uOutcome, AINodeMan::kOutcome_Water);
             EXPECT_EQ(p->uAfter, p->uBefore);
         }},
        {"a long fall without parachute stock ends the test in the air", 410.0f, 60, nullptr,
         [](const Discovery& d, AINodeMan& n) {
             const TestRun* p = d.Find(0, kAIMove_JumpRight);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->uOutcome, AINodeMan::kOutcome_Fell);
             EXPECT_EQ(p->uAfter, p->uBefore);
             EXPECT_EQ(FindNode(n, 0, kAIMove_JumpRight), -1);
         }},
        {"with stock the long fall goes on to the dry basin", 410.0f, 60,
         [&pStock](AICourseBed& bed) {
             bed.m_pWorld->Land().SetWaterOn(false);
             bed.m_pTurn->SetWaterLevel(-1000.0f);
             pStock = std::make_unique<Parachutes>();
         },
         [](const Discovery& d, AINodeMan& n) {
             const int32_t nDown = FindNode(n, 0, kAIMove_JumpRight);
             ASSERT_GT(nDown, 0);
             float x = 0.0f, y = 0.0f;
             n.GetNodePosition(nDown, &x, &y);
             EXPECT_GT(x, GrubTestLand::kBasinX);
             EXPECT_LT(x, GrubTestLand::kBasinEndX);
             EXPECT_NEAR(y, kStandY - 20.0f, 0.5f);
             EXPECT_EQ(d.Find(0, kAIMove_JumpRight)->uOutcome, AINodeMan::kOutcome_Fell);
             // No parachute opened on the way (no gadget in this world).
             EXPECT_FALSE(n.GetNodeNeedsParachute(nDown));
         }},
    };
    for (const DiscoveryCase& c : kCases)
    {
        SCOPED_TRACE(c.pszName);
        AssertCatcher catcher; // the probe's grub reports (no game hooks here)
        AICourseBed bed;
        if (c.prepare)
            c.prepare(bed);
        const Discovery d = Discover(bed, c.fStartX, c.uBudget);
        c.check(d, *bed.m_pNodes);
        pStock.reset();
    }
}
} // namespace

namespace
{
// The parachute gadget signals through the movement seam that it opened
// while the grub under test falls; the node the fall ends on keeps it. The
// signal is given here the way the gadget gives it, in the middle of the
// jump off the plateau into the dry basin.
TEST(AIDiscoveryCases, AParachuteOpenedOnTheWayMarksTheNodeItLandsOn)
{
    AssertCatcher catcher;
    AICourseBed bed;
    bed.m_pWorld->Land().SetWaterOn(false);
    bed.m_pTurn->SetWaterLevel(-1000.0f);
    Parachutes stock;
    bed.m_pWorld->Stand(0, 410.0f);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bed.Grub0().GetPosition(x, y, z);
    bed.Open();
    AINodeMan& n = *bed.m_pNodes;
    n.Start(250, x, y, 60);
    int nCalls = 0;
    while (!(n.GetTestNode() == 0 && n.GetTestMove() == int32_t(kAIMove_JumpRight)) && nCalls++ < 20)
        ASSERT_FALSE(n.UpdateDiscovery());
    const uint32_t uBefore = n.GetNumNodes();
    uint32_t uSteps = 0;
    while (!n.UpdateTest() && uSteps++ < AINodeMan::kMaxTestSteps)
        if (uSteps == 15)
            GetMovementHooks().SetAiParachuteOpened();
    bed.m_pSim->EndSimulation();
    ASSERT_EQ(n.GetNumNodes(), uBefore + 1);
    EXPECT_EQ(n.GetMove(int32_t(uBefore)), int32_t(kAIMove_JumpRight));
    EXPECT_TRUE(n.GetNodeNeedsParachute(int32_t(uBefore)));
    for (uint32_t i = 0; i < uBefore; ++i)
        EXPECT_FALSE(n.GetNodeNeedsParachute(int32_t(i)));
}
} // namespace

#include "grubs/Physics/Postmaster.h"

namespace
{
// Escaping an object over the grub: the first object a ray meets above its
// head (or the one it stands on, which goes first) gives the under-object
// term its full weight at the object's middle, half at half its width and
// less beyond; with no object every node has the full weight. The object
// flag is no reason to avoid a place in this pass. Standing on an object is
// itself worth escaping.
TEST(AINodeScoring, EscapingAnObjectWeighsTheDistanceFromItsMiddle)
{
    AssertCatcher catcher; // the probe's grub reports, as above
    AICourseBed bed;
    AINodeScore aWeights[AIWeights::kNumLevels] = {};
    for (AINodeScore& w : aWeights)
    {
        w.UnderObjectScore = -8.0f;
        w.PObjEscapeScore = 3.0f;
    }
    bed.m_pNodes.reset();
    bed.m_pNodes = std::make_unique<AINodeMan>(aWeights);
    AINodeMan& n = *bed.m_pNodes;
    n.SetGrubUnderTest(&bed.Grub0());
    bed.m_pWorld->Stand(0, 60.0f);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bed.Grub0().GetPosition(x, y, z);
    // The handle owns the body: it is made in place.
    auto box = [&](AvatarHandle& h, float bx, float by, float fHalfW) {
        h.Create(kAS_Box, -1);
        h.SetExtents(fHalfW, 3.0f);
        h.SetPosition({bx, by});
        h.GetAvatar().MakeImmovable();
        Postmaster::ClassifyAvatar("<Object>", h);
        h.Enable();
        bed.m_pWorld->Land().Man().RefreshBroadphase(h.GetIdent());
    };
    n.Reset(x, y);
    n.AddNode(x + 5.0f, y, 0, kAIMove_WalkRight, AIVicinity::kObject, false, false, false);
    n.AddNode(x + 20.0f, y, 0, kAIMove_WalkRight, 0, false, false, false);
    ASSERT_EQ(n.GetNumNodes(), 3u);
    struct Case
    {
        const char* pszName;
        bool bOver, bUnder;
        float afTerm[3];
        float fEscape;
    };
    const Case cases[] = {
        {"no object", false, false, {-8.0f, -8.0f, -8.0f}, 0.0f},
        {"an object 20 above, half width 10", true, false, {-8.0f, -4.0f, 8.0f}, 0.0f},
        {"standing on one at +20, half width 20", true, true, {0.0f, -2.0f, -8.0f}, 3.0f},
    };
    AvatarHandle over, under;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        if (c.bOver && !over.IsValid())
            box(over, x, y + 20.0f, 10.0f);
        if (c.bUnder)
        {
            box(under, x + 20.0f, y - 8.0f, 20.0f);
            const AvatarIndex_t uUnder = under.GetIdent();
            bed.Grub0().GetData().m_FlagsB |= kGrubB_StandingOnPayload;
            bed.Grub0().GetData().m_StandingOn = AvatarHandle(uUnder, bed.m_pWorld->Land().Man().GetKey(uUnder));
        }
        n.ScoreNodesForObjectEscape();
        for (int32_t i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(n.GetNode(i)->m_Utility.UnderObjectScore, c.afTerm[i]) << i;
            EXPECT_EQ(n.GetNodeFlags(i) & AIVicinity::kObject, 0u) << i;
        }
        AINodeScore s = {};
        float fTotal = 0.0f;
        n.AddPObjEscapeScore(AIWeights::kNormalLevel, s, fTotal);
        EXPECT_EQ(s.PObjEscapeScore, c.fEscape);
        EXPECT_EQ(fTotal, c.fEscape);
    }
    bed.Grub0().GetData().m_FlagsB &= uint8_t(~kGrubB_StandingOnPayload);
    bed.Grub0().GetData().m_StandingOn = AvatarHandle();
    for (AvatarHandle* p : {&over, &under})
        if (p->IsOwner())
            p->Destroy();
}
} // namespace

namespace
{
// Each test starts from the grub as discovery found it, only placed at the
// test's node: after the walk left (which turns the grub and drops it off
// the course's end) the walk right starts facing right, standing, and walks
// at once instead of turning back first.
TEST(AIDiscoveryCases, EachTestStartsFromTheGrubAsDiscoveryFoundIt)
{
    AssertCatcher catcher; // the probe's grub reports, as above
    AICourseBed bed;
    Grub& g = bed.Grub0();
    bed.m_pWorld->Stand(0, 200.0f);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    g.GetPosition(x, y, z);
    ASSERT_EQ(g.GetFacing(), 1);
    bed.Open();
    AINodeMan& n = *bed.m_pNodes;
    n.Start(250, x, y, 60);
    ASSERT_EQ(n.GetTestMove(), int32_t(kAIMove_WalkLeft));
    ASSERT_FALSE(n.UpdateDiscovery());
    EXPECT_EQ(n.GetNodeOutcome(0), AINodeMan::kOutcome_Fell) << "the walk left fell off the end";
    ASSERT_EQ(n.GetTestNode(), 0);
    ASSERT_EQ(n.GetTestMove(), int32_t(kAIMove_WalkRight));
    // One step into the walk right.
    EXPECT_EQ(g.GetFacing(), 1);
    EXPECT_FALSE(g.IsInState(kGrubState_Turning | kGrubState_Falling));
    float x1 = 0.0f, y1 = 0.0f;
    g.GetPosition(x1, y1, z);
    EXPECT_GT(x1, x);
    EXPECT_NEAR(y1, y, 0.01f);
    bed.m_pSim->EndSimulation();
}
} // namespace
