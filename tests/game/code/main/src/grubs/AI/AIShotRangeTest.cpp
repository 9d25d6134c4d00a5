// How far the computer's direct shots reach: a bazooka candidate on flat
// open ground is solved and flown in the computer player's pools for
// targets up to its flat range, and none is found past it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "AIThinkingBed.h"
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
class AIShotRangeTest : public AIThinkingFixture
{
protected:
    static constexpr int32_t kRoofRow = 40;
    static constexpr int32_t kFloorRow = 500;

    void StartAi()
    {
        Start(true);
        BuildCave(kRoofRow, kFloorRow);
        MatchSpec::LockMatch();
        MatchSpec::OpenRound();
        MatchSpec::SetRoundGravityFactor(0, -300.0f);
        g_Ms.m_Match.MatchFlags[2] = 0; // no wind floor
        float afTests[kEquip_Max] = {};
        afTests[kEquip_Bazooka] = 10.0f;
        MakeThinking(afTests);
        Step(3);
    }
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
