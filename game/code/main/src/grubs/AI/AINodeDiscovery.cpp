// AINodeMan's discovery: each test places the active grub on a node,
// applies one move and steps the live world (inside the simulation
// bracket) until the grub comes to rest, falls, drowns or gives up; a new
// resting place it stands on becomes a node.
#include <cstring>

#include "grubs/AI/AIGrubMan.h"
#include "grubs/AI/AINodeMan.h"
#include "grubs/AI/AISimulationManager.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubInputRecord.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/EquipEnum.h"
#include "xbase/XDebug.h"

namespace
{
bool IsWalk(int32_t nMove)
{
    return nMove == int32_t(kAIMove_WalkLeft) || nMove == int32_t(kAIMove_WalkRight);
}

bool IsJump(int32_t nMove)
{
    return nMove == int32_t(kAIMove_JumpLeft) || nMove == int32_t(kAIMove_JumpRight);
}

void GrubPosition(Grub* pGrub, float* pfX, float* pfY)
{
    float z = 0.0f;
    pGrub->GetPosition(*pfX, *pfY, z);
}

// Lets go of everything the test pressed: the source's slots and the
// grub's own input record the move was applied through. The record must
// see a release, not only a zero value: a jump held in the record makes
// the grub jump again as soon as it lands.
void ReleaseInputs(Grub* pGrub)
{
    if (AIGrubMan* pHands = AIGrubMan::GetInstance())
        pHands->ReleaseAll();
    pGrub->GetInputRecord().SetReleased(kGrubInput_WalkLeftRight, 0.0f);
    pGrub->GetInputRecord().SetReleased(kGrubInput_Jump, 0.0f);
}

void ReleaseJump(Grub* pGrub)
{
    if (AIGrubMan* pHands = AIGrubMan::GetInstance())
        pHands->SetInput(AIGrubMan::kSlot_Jump, 0.0f);
    pGrub->GetInputRecord().SetReleased(kGrubInput_Jump, 0.0f);
}
} // namespace

bool AINodeMan::TeamHasParachute()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    return pTurn && pTeams && pTeams->GetAmmo(int32_t(pTurn->GetTeamIndex()), kEquip_Parachute) > 0;
}

void AINodeMan::ClearTestRecord()
{
    std::memset(&m_Test, 0, sizeof(m_Test));
    m_SettleCount = 0;
    m_FallCount = 0;
    m_TestSteps = 0;
    m_StableWait = 0;
}

void AINodeMan::Start(uint32_t uTestCallLimit, float x, float y, uint32_t uNodeBudget)
{
    m_NumNodes = 0;
    std::memset(m_aNodes, 0, sizeof(m_aNodes));
    m_TestCallLimit = uTestCallLimit;
    m_TestCallCount = 0;
    ClearTestRecord();
    m_NodeBudget = uNodeBudget;
    ClearTestQueues();
    AddNode(x, y, kInvalidNodeId, kNoMove, 0, false, false, IsGrubUnderwaterAt(GetActiveGrub(), x, y));
    SaveGrubStart();
    GetNextTest();
    if (m_TestNode >= 0)
        StartTest();
}

void AINodeMan::SaveGrubStart()
{
    m_pStartGrub = GetActiveGrub();
    if (!m_pStartGrub || !m_pStartGrub->GetAvatar().IsValid())
    {
        m_pStartGrub = nullptr;
        return;
    }
    const size_t uSize = m_pStartGrub->GetDataSize() + AvatarHandle::kImageSize;
    if (m_GrubStart.size() != uSize)
        m_GrubStart.assign(uSize, 0);
    else
        std::memset(m_GrubStart.data(), 0, uSize);
    m_pStartGrub->SaveData(m_GrubStart.data());
    m_pStartGrub->GetAvatar().SaveState(m_GrubStart.data() + m_pStartGrub->GetDataSize());
}

void AINodeMan::RestoreGrubStart()
{
    Grub* pGrub = m_pStartGrub;
    if (!pGrub || pGrub != GetActiveGrub() ||
        m_GrubStart.size() != pGrub->GetDataSize() + AvatarHandle::kImageSize)
        return;
    pGrub->PreLoad();
    pGrub->LoadData(m_GrubStart.data());
    bool bValid = false;
    pGrub->GetAvatar().LoadState(m_GrubStart.data() + pGrub->GetDataSize(), &bValid);
    QOR_CHECK(bValid, "Avatar restoration failed");
    pGrub->PostLoad();
}

void AINodeMan::StartTest()
{
    ClearTestRecord();
    GetNodePosition(m_TestNode, &m_Test.m_afPrevious[0], &m_Test.m_afPrevious[1]);
    m_Test.m_afLastSample[0] = m_Test.m_afPrevious[0];
    m_Test.m_afLastSample[1] = m_Test.m_afPrevious[1];
    // Crates a simulated collection meets are counted from the test's start.
    if (AISimulationManager* pSim = AISimulationManager::GetInstance())
        pSim->ClearVicinityFlags();
    // Every test starts from the grub as discovery found it (state, timers,
    // facing, inputs, body), only placed at the test's node: what the last
    // test left (a fall, a jump under way, a turn) would change the move.
    RestoreGrubStart();
    m_MoveTest = AIGrubMan::MoveTest();
    m_MoveTest.m_pPosition = m_Test.m_afPrevious;
    m_MoveTest.m_pGrub = GetActiveGrub();
    if (AIGrubMan* pHands = AIGrubMan::GetInstance())
        pHands->StartMoveTest(m_MoveTest, uint32_t(m_TestMove));
}

bool AINodeMan::UpdateDiscovery()
{
    const uint32_t uCalls = m_TestCallCount++;
    if (uCalls > m_TestCallLimit)
        return true;
    // Before the shot the grub holds its parachute, so that a long fall
    // opens it during the tests.
    if (m_nShotPhase == 0 && TeamHasParachute())
    {
        GadgetMan* pGadgets = GadgetMan::GetInstance();
        AISimulationManager* pSim = AISimulationManager::GetInstance();
        BaseGadget* pParachute = pGadgets ? pGadgets->GetGadget(EquipEnum::GetGadget(kEquip_Parachute)) : nullptr;
        BaseGadget* pHeld = pGadgets ? pGadgets->GetCurrentGadget() : nullptr;
        // Both the held gadget and the parachute are listed before the
        // parachute is taken: the trial's end puts each back as it was
        // before the trial, together with the stories it holds. Listed only
        // once the parachute is held, the parachute would come back holding
        // stories the trial took and the story archive no longer counts.
        if (pSim)
            for (BaseGadget* pGadget : {pHeld, pParachute})
                if (pGadget)
                {
                    pSim->AddEntity(pGadget);
                    pGadget->RegisterProperties();
                }
        Grub* pGrub = GetActiveGrub();
        const bool bOpened = pParachute && pHeld == pParachute && pParachute->GetDeploymentCount() != 0;
        if (pGrub && (pHeld != pParachute || bOpened))
        {
            // A parachute an earlier test opened belongs to that test, which
            // is over (each test starts from the grub as discovery found
            // it): the choice is open again, as at the start of a turn, and
            // the next test takes a fresh one. The gadget manager is listed,
            // so the live choice comes back when the trial ends.
            if (bOpened)
                pGadgets->SetAllowSelect(true);
            pGrub->SelectEquipment(kEquip_Parachute);
        }
    }
    if (m_TestNode >= 0)
        while (!UpdateTest())
        {
        }
    GetNextTest();
    if (m_TestNode < 0)
        return true;
    StartTest();
    return false;
}

void AINodeMan::UpdateSettleCount(Grub* pGrub)
{
    if (pGrub->IsInState(kGrubState_Stable) && pGrub->TestA(kGrubA_InContact))
    {
        ++m_SettleCount;
        ++m_Test.m_uStep;
        return;
    }
    if (pGrub->IsInState(kGrubState_Sliding))
    {
        m_SettleCount = 0;
        m_Test.m_uStep = 0;
        return;
    }
    // Moving without resting: every sixth step, a grub that has not moved
    // further than about a walk step's worth counts as settling.
    if (++m_Test.m_uStep % 6 != 0)
        return;
    float x = 0.0f, y = 0.0f;
    GrubPosition(pGrub, &x, &y);
    const float s = GrubStats::FindClassValue(pGrub->GetGrubIndex(), "WalkSpeed", 0.0f) * 0.033f;
    const float dx = x - m_Test.m_afLastSample[0];
    if (dx * dx > 2.0f * s * s)
        m_SettleCount = 0;
    else
        m_SettleCount += 6;
    m_Test.m_afLastSample[0] = x;
    m_Test.m_afLastSample[1] = y;
}

bool AINodeMan::ConsiderNode(Grub* pGrub)
{
    const float x = m_Test.m_afCurrent[0];
    const float y = m_Test.m_afCurrent[1];
    if (IsNearExistingNode(x, y) || !pGrub->TestA(kGrubA_OnWalkableGround))
        return true;
    // The grub's walk or jump state outlasts the inputs that were just let
    // go by a step or two: a grub standing on walkable ground is given a
    // few steps to come to rest before the place is given up.
    if (!pGrub->IsInState(kGrubState_Stable))
        return ++m_StableWait > kMaxStableWait;
    if (m_Test.m_bWasBlasted && m_SettleCount < 30)
        return false;
    const AISimulationManager* pSim = AISimulationManager::GetInstance();
    m_Test.m_uCrateFlags |= pSim ? (pSim->GetVicinityFlags() & AIVicinity::kCrates) : 0;
    AddNode(x, y, m_TestNode, m_TestMove, m_Test.m_uCrateFlags, m_Test.m_bNeedsParachute != 0,
            m_Test.m_bWasBlasted != 0, IsGrubUnderwaterAt(pGrub, x, y));
    // Enough places found: the remaining tests are dropped.
    if (m_NumNodes > 2 * m_NodeBudget || m_NumNodes >= kMaxNodes)
        ClearTestQueues();
    return true;
}

bool AINodeMan::UpdateTest()
{
    AIGrubMan* pHands = AIGrubMan::GetInstance();
    Grub* pGrub = m_MoveTest.m_pGrub;
    if (!pHands || !pGrub || m_TestNode < 0)
        return true;
    // 1.
    GrubPosition(pGrub, &m_Test.m_afPrevious[0], &m_Test.m_afPrevious[1]);
    pHands->StepMoveTest(m_MoveTest);
    GrubPosition(pGrub, &m_Test.m_afCurrent[0], &m_Test.m_afCurrent[1]);
    const float x = m_Test.m_afCurrent[0];
    const float y = m_Test.m_afCurrent[1];
    if (++m_TestSteps >= kMaxTestSteps)
        return true;
    // 2: a walk that goes the wrong way has nowhere new to go.
    if ((m_TestMove == int32_t(kAIMove_WalkLeft) && x > m_Test.m_afLastSample[0]) ||
        (m_TestMove == int32_t(kAIMove_WalkRight) && x < m_Test.m_afLastSample[0]))
        return true;
    // 3.
    const bool bInside = IsInsideNode(m_TestNode, x, y);
    UpdateSettleCount(pGrub);
    // 4.
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (pTurn && y < pTurn->GetWaterLevel())
    {
        SetNodeOutcome(m_TestNode, kOutcome_Water);
        return true;
    }
    // 5.
    if (pGrub->IsInState(kGrubState_Sliding))
        return true;
    // 6.
    const bool bFallDamage = pGrub->IsFallDamaging();
    if (pGrub->IsInState(kGrubState_Falling) || bFallDamage)
    {
        ++m_FallCount;
        if (m_FallCount > 3 || bFallDamage)
        {
            SetNodeOutcome(m_TestNode, kOutcome_Fell);
            if (IsWalk(m_TestMove) || !TeamHasParachute())
                return true;
        }
    }
    else
        m_FallCount = 0;
    // 7.
    if (IsWalk(m_TestMove))
    {
        if (bInside)
        {
            if (m_SettleCount <= 10)
                return false;
            SetNodeBlockedWalk(m_TestNode, m_TestMove == int32_t(kAIMove_WalkLeft) ? kBlocked_WalkLeft
                                                                                 : kBlocked_WalkRight);
            return true;
        }
        if (m_SettleCount <= 10)
            return false;
        ReleaseInputs(pGrub);
        return ConsiderNode(pGrub);
    }
    if (!bInside)
    {
        if (IsJump(m_TestMove))
            ReleaseInputs(pGrub);
        ReleaseJump(pGrub);
    }
    if (pGrub->IsInState(kGrubState_Stable))
        ReleaseInputs(pGrub);
    if (m_SettleCount <= 7)
        return false;
    if (bInside)
        return true;
    return ConsiderNode(pGrub);
}
