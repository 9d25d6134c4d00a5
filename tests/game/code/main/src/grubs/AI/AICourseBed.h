// A real grub for the movement-node tests and benchmark: the grub movement
// tests' course with one grub standing on its flat start, the turn's
// statistics (water at the course's pool), the "AI" input source, the
// simulation bracket with its links and a node store (zero weights) told
// to move that grub. A few live steps are run first, as a turn has had
// before the computer thinks: they put the land in the broadphase.
#pragma once

#include <memory>

#include "GrubTestLand.h"
#include "grubs/AI/AIGrubMan.h"
#include "grubs/AI/AILinks.h"
#include "grubs/AI/AINodeMan.h"
#include "grubs/AI/AISimulationManager.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Stats/BaseTurnStats.h"

struct AICourseBed
{
    AICourseBed()
    {
        m_pWorld = std::make_unique<GrubTestWorld>(GrubTestLand::kProfile_Course, 1);
        m_pTurn = QorNewTask<BaseTurnStats>();
        m_pTurn->AddRef();
        m_pTurn->SetWaterLevel(GrubTestLand::kWaterY);
        m_pHands = std::make_unique<AIGrubMan>();
        AILinks::Install(true);
        m_pSim = std::make_unique<AISimulationManager>();
        const AINodeScore aWeights[AIWeights::kNumLevels] = {};
        m_pNodes = std::make_unique<AINodeMan>(aWeights);
        m_pNodes->SetGrubUnderTest(&Grub0());
        for (int i = 0; i < 3; ++i)
            m_pWorld->Step();
    }
    ~AICourseBed()
    {
        m_pNodes.reset();
        if (AISimulationManager::IsSimulating())
            m_pSim->EndSimulation();
        m_pSim.reset();
        AILinks::Install(false);
        m_pHands.reset();
        m_pTurn->Release();
        m_pWorld.reset();
    }
    AICourseBed(const AICourseBed&) = delete;
    AICourseBed& operator=(const AICourseBed&) = delete;

    Grub& Grub0() { return m_pWorld->GetGrub(0); }
    // The bracket opened from the live clock; it simulates the turn's grub,
    // here the grub under test.
    void Open()
    {
        AISimulationManager::SetSimulationTime(m_pWorld->Now());
        m_pSim->BeginSimulation();
        m_pWorld->Land().Man().BeginSimulatingAvatar(Grub0().GetAvatar());
    }

    std::unique_ptr<GrubTestWorld> m_pWorld;
    BaseTurnStats* m_pTurn = nullptr;
    std::unique_ptr<AIGrubMan> m_pHands;
    std::unique_ptr<AISimulationManager> m_pSim;
    std::unique_ptr<AINodeMan> m_pNodes;
};
