#include "grubs/AI/AIMan.h"

#include "grubs/AI/AIGrubMan.h"
#include "grubs/AI/AIIds.h"
#include "grubs/AI/AIInfluenceMap.h"
#include "grubs/AI/AIPayloadMan.h"
#include "grubs/AI/AISimulationManager.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(AIMan, BaseManager, XEntityClass, &CLSID_AIMan, &g_GameUnit)

AIMan* AIMan::c_pTheInstance = nullptr;

AIMan::AIMan()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

AIMan::~AIMan()
{
    m_pGrubMan.reset();
    m_pSimulation.reset();
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void AIMan::Initialise()
{
    if (!m_pSimulation && !AISimulationManager::GetInstance())
        m_pSimulation = std::make_unique<AISimulationManager>();
    if (!m_pGrubMan && !AIGrubMan::GetInstance())
        m_pGrubMan = std::make_unique<AIGrubMan>();
    if (!m_pPayloads && !AIPayloadMan::GetInstance())
    {
        IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_AIPayloadMan);
        AIPayloadMan* pPayloads = dynamic_cast<AIPayloadMan*>(pUnknown);
        if (QOR_CHECK(pPayloads != nullptr, "the class AIPayloadMan is not registered"))
        {
            m_pPayloads = pPayloads;
            if (TaskMan* pTaskMan = TaskMan::GetInstance())
                pTaskMan->AddChild(this, pPayloads);
            pPayloads->Initialise();
        }
    }
}

void AIMan::Shutdown()
{
    // A bracket still open puts the world back before the pools go.
    if (m_pSimulation && AISimulationManager::IsSimulating())
        m_pSimulation->EndSimulation();
    // The pools left the tree before (children shut down first).
    m_pPayloads = nullptr;
    m_pGrubMan.reset();
}

void AIMan::PrepareTeams()
{
    if (m_pGrubMan)
        m_pGrubMan->Initialise();
}

void AIMan::MarkInfluence(uint32_t uBits)
{
    m_uPendingInfluence |= uBits;
    if (AIInfluenceMap* pMap = AIInfluenceMap::GetInstance())
    {
        pMap->RequestRefresh(m_uPendingInfluence);
        m_uPendingInfluence = 0;
    }
}
