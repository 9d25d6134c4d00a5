#include "grubs/AI/AILinks.h"

#include "grubs/AI/AIGrubMan.h"
#include "grubs/AI/AIMan.h"
#include "grubs/AI/AIPayloadMan.h"
#include "grubs/AI/AIProcessor.h"
#include "grubs/AI/AIShotMan.h"
#include "grubs/AI/AIUnit.h"
#include "grubs/AI/AISimulationManager.h"
#include "grubs/Gadgets/GadgetHooksChain.h"
#include "grubs/Input/InputScript.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogicHooksChain.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/Payloads/PayloadAiHooks.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/TaskManHooks.h"
#include "xbase/Logging.h"
#include "xbase/XLogStream.h"

namespace
{
AISimulationManager* Sim()
{
    return AISimulationManager::GetInstance();
}

// The physics asks about avatars it would leave out of a simulated step.
class PhysicsLink : public PhysicsAIHooks
{
public:
    bool AcceptInteraction(AvatarIndex_t uReceiver) override
    {
        return Sim() ? Sim()->IsDynamicPhysEnt(uReceiver) : true;
    }
    bool AcceptInteraction(const AvatarHandle& Receiver, const PhysicsContact& rContact) override
    {
        return Sim() ? Sim()->OnSimulatedContact(Receiver, rContact) : true;
    }
    // What a test's explosion would do to an entity goes to the shot search.
    void RecordPrediction(PhysicalEntity* pEntity, const StoryPreview& rPreview) override
    {
        if (AIShotMan* pShots = AIShotMan::GetInstance())
            pShots->OnStoryPreviewed(pEntity, rPreview);
    }
};

// Drops made while simulating, and the payloads the snapshot must keep.
class PayloadLink : public PayloadAiHooks
{
public:
    HRESULT Drop(const PayloadDrop& rDrop) override
    {
        AIPayloadMan* pPayloads = AIPayloadMan::GetInstance();
        return pPayloads && pPayloads->Drop(rDrop) ? S_OK : E_FAIL;
    }
    void AddEntity(TaskObject* pEntity) override
    {
        if (Sim())
            Sim()->AddEntity(pEntity);
    }
};

// The gadget helpers join the snapshot.
class GadgetLink : public GadgetHooksChain
{
public:
    void AddSimulationEntity(TaskObject* pEntity) override
    {
        if (Sim())
            Sim()->AddEntity(pEntity);
        else
            GadgetHooksChain::AddSimulationEntity(pEntity);
    }
};

// The round's computer-player rows: its set-up binds the teams, its start
// asks the influence map for the land.
class RoundLink : public RoundLogicHooksChain
{
public:
    void PrepareAi() override
    {
        if (AIMan* pAi = AIMan::GetInstance())
            pAi->PrepareTeams();
        else
            RoundLogicHooksChain::PrepareAi();
    }
    void RefreshAiInfluence() override
    {
        if (AIMan* pAi = AIMan::GetInstance())
            pAi->MarkInfluence(AIMan::kInfluence_RoundStart);
        else
            RoundLogicHooksChain::RefreshAiInfluence();
    }
    void EndAi() override
    {
        if (AIMan* pAi = AIMan::GetInstance())
            pAi->EndRound();
        else
            RoundLogicHooksChain::EndAi();
    }
};

// The turn's: the acting pass before every step, the turn's start and
// end, and the flags the processor reads; each computer turn also asks the
// influence map for the danger.
class TurnLink : public TurnAiHooks
{
public:
    TurnAiHooks* m_pNext = nullptr;
    void PreStep() override
    {
        if (AIProcessor* p = Processor())
        {
            if (p->IsHotSeat())
                ++m_uHotSeatSteps;
            p->LogicUpdate();
        }
        else
            Next().PreStep();
    }
    void SetStateFlags(bool bHotSeat, bool bTurnRunning, bool bRetreat) override
    {
        // Nothing reads the retreat flag.
        if (AIProcessor* p = Processor())
        {
            if (bHotSeat && !p->IsHotSeat())
            {
                NoteTurnInput();
                m_uHotSeatSteps = 0;
            }
            else if (!bHotSeat && p->IsHotSeat())
                NoteHotSeatLeft(m_uHotSeatSteps);
            p->SetHotSeat(bHotSeat);
            p->SetInTurn(bTurnRunning);
        }
        else
            Next().SetStateFlags(bHotSeat, bTurnRunning, bRetreat);
    }
    void ClearSelection() override
    {
        if (AIProcessor* p = Processor())
            p->ClearGrubSelection();
        else
            Next().ClearSelection();
    }
    void StartTurn(uint32_t uTeam) override
    {
        if (AIProcessor* p = Processor())
            p->StartTurn();
        else
            Next().StartTurn(uTeam);
    }
    void RefreshInfluence(uint32_t uValue) override
    {
        if (AIMan* pAi = AIMan::GetInstance())
            pAi->MarkInfluence(uValue);
        else
            Next().RefreshInfluence(uValue);
    }
    void EndTurn() override
    {
        if (AIProcessor* p = Processor())
        {
            NoteTurnEnd(*p);
            p->Abort();
        }
        else
            Next().EndTurn();
    }

private:
    // One line on the unit's information stream (shown with /LOG:ALL) as
    // each turn enters the hot seat: whether the turn's player plays
    // through the computer's "AI" source ("AI") or its own ("own"), so a
    // run's log shows who holds each team's pad.
    static void NoteTurnInput()
    {
        const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
        const AIGrubMan* pHands = AIGrubMan::GetInstance();
        if (!pTurn || !pHands)
            return;
        if (XEventLogStream* pStream = QorGetUnitLogStream(&g_AIUnit, XUnitContext::kInfo))
            pStream->Printf("AIInput team %u %s\n", pTurn->GetTeamIndex(),
                            pHands->IsTeamOnSource(pTurn->GetTeamIndex()) ? "AI" : "own");
    }
    // And as it leaves the hot seat, the steps it spent there: a computer
    // turn leaves it with the computer's first press, a human turn without
    // input when its time runs out.
    static void NoteHotSeatLeft(uint32_t uSteps)
    {
        const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
        if (!pTurn)
            return;
        if (XEventLogStream* pStream = QorGetUnitLogStream(&g_AIUnit, XUnitContext::kInfo))
            pStream->Printf("AIHotSeat team %u steps %u\n", pTurn->GetTeamIndex(), uSteps);
    }
    // And as a computer turn ends, what it played and what its thinking
    // took (AIProcessor::FormatTurnRecord): a turn that played nothing
    // says what held it.
    static void NoteTurnEnd(AIProcessor& rProcessor)
    {
        AIProcessor::TurnRecord record;
        if (!rProcessor.FinishTurnRecord(&record))
            return;
        if (XEventLogStream* pStream = QorGetUnitLogStream(&g_AIUnit, XUnitContext::kInfo))
        {
            char szLine[256];
            AIProcessor::FormatTurnRecord(record, szLine, sizeof(szLine));
            pStream->Printf("%s\n", szLine);
        }
    }
    uint32_t m_uHotSeatSteps = 0;
    // The processor of the round's manager (none without a manager).
    static AIProcessor* Processor() { return AIMan::GetInstance() ? AIProcessor::GetInstance() : nullptr; }
    TurnAiHooks& Next() { return m_pNext ? *m_pNext : m_Default; }
    TurnAiHooks m_Default;
};

bool IsSimulatingShot()
{
    return AISimulationManager::IsSimulating();
}

uint32_t SimulationTime()
{
    return AISimulationManager::GetSimulationTime();
}

// The script feed leaves the players of computer teams to the computer.
bool IsComputerPlayer(uint32_t uPeep)
{
    const int32_t nSlot = UserMan::GetPeepSlot(uPeep);
    return nSlot >= 0 && static_cast<uint32_t>(nSlot) < MatchSpec::GetNumTeams() &&
           !MatchSpec::GetTeamCpuCharacter(static_cast<uint32_t>(nSlot)).IsEmpty();
}

PhysicsLink g_Physics;
PayloadLink g_Payload;
GadgetLink g_Gadget;
RoundLink g_Round;
TurnLink g_Turn;
bool g_bInstalled = false;
} // namespace

namespace AILinks
{
void Install(bool bInstall)
{
    if (bInstall)
    {
        if (g_bInstalled)
            return;
        g_bInstalled = true;
        TaskManHooks::SetShotSimulation(&IsSimulatingShot, &SimulationTime);
        PhysicsMan::SetAIHooks(&g_Physics);
        SetPayloadAiHooks(&g_Payload);
        g_Gadget.m_pNext = SetGadgetHooks(&g_Gadget);
        g_Round.Install(true);
        g_Turn.m_pNext = SetTurnAiHooks(&g_Turn);
        InputScript::SetLeaveUnbound(&IsComputerPlayer);
        AIMan::InstallNatives(true);
        return;
    }
    if (!g_bInstalled)
        return;
    g_bInstalled = false;
    AIMan::InstallNatives(false);
    InputScript::SetLeaveUnbound(nullptr);
    if (&GetTurnAiHooks() == &g_Turn)
        SetTurnAiHooks(g_Turn.m_pNext);
    g_Round.Install(false);
    if (&GetGadgetHooks() == &g_Gadget)
        SetGadgetHooks(g_Gadget.m_pNext);
    SetPayloadAiHooks(nullptr);
    if (&PhysicsMan::GetAIHooks() == &g_Physics)
        PhysicsMan::SetAIHooks(nullptr);
    TaskManHooks::SetShotSimulation(nullptr, nullptr);
}

bool IsInstalled()
{
    return g_bInstalled;
}
} // namespace AILinks
