// How far the computer's direct shots reach: a bazooka candidate on flat
// open ground is solved and flown in the computer player's pools for
// targets up to its flat range, and none is found past it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "../Payloads/PayloadTestSupport.h"
#include "grubs/AI/AIEquipPriorityList.h"
#include "grubs/AI/AIInfluenceMap.h"
#include "grubs/AI/AILinks.h"
#include "grubs/AI/AIMan.h"
#include "grubs/AI/AINodeMan.h"
#include "grubs/AI/AIShotMan.h"
#include "grubs/AI/AISimulationManager.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "landscape/BaseLandscape.h"
#include "support/AssertCatcher.h"

namespace
{
// The payloads' world with its cave made flat: a roof 20 units deep at the
// top and a level floor 250 px (125 units) above the bottom, 230 units of
// air between; gravity -300, still air; the computer player's manager and
// its helpers with plain weights.
class AIShotRangeTest : public PayloadFixture
{
protected:
    static constexpr int32_t kRoofRow = 40;
    static constexpr int32_t kFloorRow = 500;

    void SetUp() override
    {
        PayloadFixture::SetUp();
        m_pTaskMan->SetHooks(nullptr);
        AILinks::Install(true);
    }
    void TearDown() override
    {
        if (AISimulationManager::IsSimulating())
            AISimulationManager::GetInstance()->EndSimulation();
        Property::SetMode(Property::kMode_Outside);
        if (m_pAi)
        {
            m_pTaskMan->RemoveChildren(m_pAi);
            m_pAi->Shutdown();
            m_pAi->Release();
        }
        if (m_pMap)
            m_pMap->Release();
        m_pPriorities.reset();
        m_pNodes.reset();
        m_pShots.reset();
        AILinks::Install(false);
        PayloadFixture::TearDown();
    }
    void StartAi()
    {
        Start(true);
        SpanArray& spans = BaseLandscape::GetInstance()->GetCollisionMap();
        spans.BeginBuild(768);
        for (int32_t x = 0; x < 1536; ++x)
        {
            spans.NewLine(x);
            spans.OpenSpan(0);
            spans.CloseSpan(uint32_t(kRoofRow));
            spans.OpenSpan(uint32_t(kFloorRow));
            spans.CloseSpan(767);
        }
        MatchSpec::LockMatch();
        MatchSpec::OpenRound();
        MatchSpec::SetRoundGravityFactor(0, -300.0f);
        g_Ms.m_Match.MatchFlags[2] = 0; // no wind floor
        m_pShots = std::make_unique<AIShotMan>(m_aWeights);
        const AINodeScore aNode[AIWeights::kNumLevels] = {};
        m_pNodes = std::make_unique<AINodeMan>(aNode);
        float aafWeights[AIWeights::kNumMoods][kEquip_Max] = {};
        float afTests[kEquip_Max] = {};
        afTests[kEquip_Bazooka] = 10.0f;
        m_pPriorities = std::make_unique<AIEquipPriorityList>(aafWeights, afTests);
        m_pAi = QorNewTask<AIMan>();
        m_pAi->AddRef();
        m_pAi->Initialise();
        m_pMap = QorNewTask<AIInfluenceMap>();
        m_pMap->AddRef();
        m_pMap->Initialise();
        Step(3);
    }
    static float Floor(float x)
    {
        const BaseLandscape* pLand = BaseLandscape::GetInstance();
        return pLand->FirstSolidBelow(x, pLand->GetWorldHeight() * 0.5f, pLand->GetWorldHeight());
    }

    AIShotScore m_aWeights[AIWeights::kNumLevels] = {};
    std::unique_ptr<AIShotMan> m_pShots;
    std::unique_ptr<AINodeMan> m_pNodes;
    std::unique_ptr<AIEquipPriorityList> m_pPriorities;
    AIMan* m_pAi = nullptr;
    AIInfluenceMap* m_pMap = nullptr;
};
} // namespace

// A bazooka whose top speed is 424.26 under gravity -300 reaches 600 on
// level ground (at 45 degrees). From one node it finds a candidate for a
// target on the floor 60, 180, 360 and 540 away, which lands by the
// target; 640 and 680 away no candidate is solved.
TEST_F(AIShotRangeTest, ABazookaReachesTargetsUpToItsFlatRangeAndNoneBeyond)
{
    PAYLOAD_NEEDS_DATA();
    std::string text = ReadEquipFile("Bazooka.txt");
    const size_t at = text.find("MaxShotPower = 600.0;");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, std::strlen("MaxShotPower = 600.0;"), "MaxShotPower = 424.26;");
    WriteEquipFile("Bazooka.txt", text);
    StartAi();
    // Shots leave from where a standing grub holds its weapon, this high
    // above the floor (from there the top speed reaches 610 on the floor).
    constexpr float kStand = 10.0f;
    const float x0 = 80.0f;
    ASSERT_NEAR(Floor(x0), Floor(x0 + 540.0f), 0.01f);
    PhysicsMan& rPhysics = *PhysicsMan::GetInstance();
    struct Case
    {
        float fDistance;
        bool bReached;
    };
    const Case cases[] = {{60.0f, true}, {180.0f, true}, {360.0f, true}, {540.0f, true},
                          {640.0f, false}, {680.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fDistance);
        const float x1 = x0 + c.fDistance;
        m_pNodes->Reset(x0, Floor(x0) + kStand);
        m_pShots->ClearTargets();
        m_pShots->AddTarget(nullptr, x1, Floor(x1));
        const uint64_t uBefore = rPhysics.HashState();
        Property::SetMode(Property::kMode_Outside);
        Property::SetMode(Property::kMode_Simulation);
        AISimulationManager::GetInstance()->BeginSimulation();
        AISimulationManager::GetInstance()->TakeSnapshot();
        const uint8_t uStart = m_pShots->StartTests(kEquip_Bazooka);
        EXPECT_EQ(uStart == 0, c.bReached);
        if (uStart == 0)
        {
            EXPECT_EQ(m_pShots->UpdateTest(kEquip_Bazooka), 1);
            const AIShot& s = m_pShots->GetCurrentShot();
            EXPECT_EQ(s.m_Facing, 1u);
            EXPECT_NEAR(s.m_afEndPosition[0], x1, 12.0f);
            EXPECT_NEAR(s.m_afEndPosition[1], Floor(x1), 5.0f);
        }
        AISimulationManager::GetInstance()->EndSimulation();
        Property::SetMode(Property::kMode_Outside);
        EXPECT_EQ(rPhysics.HashState(), uBefore);
    }
}
