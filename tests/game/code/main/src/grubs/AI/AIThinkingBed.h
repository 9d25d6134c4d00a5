// The payloads' world with the computer player's links installed and its
// thinking helpers (the shot search, the node manager, the item priorities,
// the manager and the influence map) made by the test and released before
// the world goes, the order in which they lean on each other.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "../Payloads/PayloadTestSupport.h"
#include "grubs/AI/AIEquipPriorityList.h"
#include "grubs/AI/AIInfluenceMap.h"
#include "grubs/AI/AILinks.h"
#include "grubs/AI/AIMan.h"
#include "grubs/AI/AINodeMan.h"
#include "grubs/AI/AIShotMan.h"
#include "grubs/AI/AISimulationManager.h"
#include "grubs/AI/AIWeights.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/SpanArray.h"

class AIThinkingFixture : public PayloadFixture
{
protected:
    void SetUp() override
    {
        PayloadFixture::SetUp();
        m_pTaskMan->SetHooks(nullptr);
        AILinks::Install(true);
    }
    void TearDown() override
    {
        ReleaseThinking();
        AILinks::Install(false);
        PayloadFixture::TearDown();
    }

    // Closes a simulation a failed test left open and lets the helpers go.
    void ReleaseThinking()
    {
        if (AISimulationManager::IsSimulating())
            AISimulationManager::GetInstance()->EndSimulation();
        Property::SetMode(Property::kMode_Outside);
        if (m_pAi)
        {
            m_pTaskMan->RemoveChildren(m_pAi);
            m_pAi->Shutdown();
            m_pAi->Release();
            m_pAi = nullptr;
        }
        if (m_pMap)
            m_pMap->Release();
        m_pMap = nullptr;
        m_pPriorities.reset();
        m_pNodes.reset();
        m_pShots.reset();
    }

    // The helpers over m_aWeights, plain node scores, the items' mood
    // weights and their tests per search.
    void MakeThinking(const float (&aafMoods)[AIWeights::kNumMoods][kEquip_Max], const float (&afTests)[kEquip_Max])
    {
        m_pShots = std::make_unique<AIShotMan>(m_aWeights);
        const AINodeScore aNode[AIWeights::kNumLevels] = {};
        m_pNodes = std::make_unique<AINodeMan>(aNode);
        m_pPriorities = std::make_unique<AIEquipPriorityList>(aafMoods, afTests);
        m_pAi = QorNewTask<AIMan>();
        m_pAi->AddRef();
        m_pAi->Initialise();
        // The computer player's own random draws (seeded with 0).
        m_pMap = QorNewTask<AIInfluenceMap>();
        m_pMap->AddRef();
        m_pMap->Initialise();
    }
    void MakeThinking(const float (&afTests)[kEquip_Max])
    {
        const float aafMoods[AIWeights::kNumMoods][kEquip_Max] = {};
        MakeThinking(aafMoods, afTests);
    }

    // The collision map made a flat cave: solid from the top to the roof's
    // row and from the floor's row down, across the whole width.
    static void BuildCave(int32_t nRoofRow, int32_t nFloorRow)
    {
        SpanArray& spans = BaseLandscape::GetInstance()->GetCollisionMap();
        spans.BeginBuild(768);
        for (int32_t x = 0; x < 1536; ++x)
        {
            spans.NewLine(x);
            spans.OpenSpan(0);
            spans.CloseSpan(uint32_t(nRoofRow));
            spans.OpenSpan(uint32_t(nFloorRow));
            spans.CloseSpan(767);
        }
    }
    // The height of the cave's floor at x.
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
