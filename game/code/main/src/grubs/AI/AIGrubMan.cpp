#include "grubs/AI/AIGrubMan.h"

#include <vector>

#include "grubs/AI/AICommands.h"
#include "grubs/AI/AIProcessor.h"
#include "grubs/AI/AISimulationManager.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubInputRecord.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputMapper.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "xbase/XDebug.h"

AIGrubMan* AIGrubMan::c_pTheInstance = nullptr;

namespace
{
const char* const kSlotNames[AIGrubMan::kSlot_Count] = {"WalkLeftRight", "AimUpDown", "Fire",   "Jump",
                                                        "FuseTime",      "FuseNext",  "Cancel", "TargetSelect"};
// The game channels a computer team's player takes from the source: the
// slots' and the weapon panel's.
const char* const kBoundChannels[] = {"WalkLeftRight", "AimUpDown", "Fire",         "Jump",      "FuseTime",
                                      "FuseNext",      "Cancel",    "TargetSelect", "EquipPanel"};

uint32_t PeepOfTeam(uint32_t uTeam)
{
    for (uint32_t p = 0; p < UserMan::kMaxPeeps; ++p)
        if ((UserMan::GetPeepFlags(p) & UserMan::kPeep_Used) && UserMan::GetPeepSlot(p) == static_cast<int32_t>(uTeam))
            return p;
    return UserMan::kInvalidPeep;
}

Grub* CurrentGrub()
{
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    GrubMan* pGrubs = GrubMan::GetInstance();
    return pTurn && pGrubs ? pGrubs->GetGrubByIndex(static_cast<int32_t>(pTurn->GetGrubIndex())) : nullptr;
}
} // namespace

AIGrubMan::AIGrubMan()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "(c_pTheInstance == 0) && \"AIGrubMan already instanced!\""))
        c_pTheInstance = this;
}

AIGrubMan::~AIGrubMan()
{
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance != 0");
    if (m_pSource)
        InputSystem::RemoveSource(m_pSource.Get());
    m_pSource = nullptr;
    m_pDevice = nullptr;
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void AIGrubMan::Initialise()
{
    // 1: the device, one action per game channel in channel order, and the
    // source over it.
    if (!m_pSource)
    {
        const uint32_t uChannels = InputSystem::GetChannelCount();
        std::vector<InputDevice::ActionDef> defs(uChannels);
        for (uint32_t c = 0; c < uChannels; ++c)
            defs[c] = {InputSystem::GetChannelName(c), c};
        m_pDevice = new InputDevice(kSourceName, defs.data(), uChannels);
        m_pSource = new LocalSource(kSourceName, m_pDevice.Get());
        InputSystem::AddSource(m_pSource.Get());
    }
    // 3 (before the binding, which names the channels too).
    for (uint32_t s = 0; s < kSlot_Count; ++s)
        m_anSlotChannels[s] = InputSystem::FindChannel(kSlotNames[s]);
    // 2.
    BindTeams();
}

void AIGrubMan::BindTeams()
{
    for (uint32_t t = 0; t < MatchSpec::GetNumTeams(); ++t)
    {
        if (MatchSpec::GetTeamCpuCharacter(t).IsEmpty())
            continue;
        const uint32_t uPeep = PeepOfTeam(t);
        // A computer team without a local player has no binder to set:
        // reported and left.
        if (!QOR_CHECK(uPeep < UserMan::kMaxPeeps, "uPeepIndex < kMaxPeeps"))
            continue;
        UserMan::ClearBinder(uPeep);
        for (const char* pszChannel : kBoundChannels)
            UserMan::BindDeviceAction(uPeep, pszChannel, kSourceName, pszChannel);
        // Any input stays the player's own: the turn logic waits on it to
        // leave the hot seat, and the computer's first press must raise it.
        UserMan::BindOwnAnyInput(uPeep);
    }
}

bool AIGrubMan::IsTeamOnSource(uint32_t uTeam) const
{
    const uint32_t uPeep = PeepOfTeam(uTeam);
    const InputBinder* pBinder = uPeep < UserMan::kMaxPeeps ? UserMan::GetBinder(uPeep) : nullptr;
    const InputMapper* pFire = pBinder ? pBinder->GetMapperByName("Fire") : nullptr;
    if (!pFire || !m_pSource)
        return false;
    InputSourceList sources;
    pFire->CollectSources(sources);
    for (uint32_t i = 0; i < sources.GetCount(); ++i)
        if (sources.Get(i) == m_pSource.Get())
            return true;
    return false;
}

uint32_t AIGrubMan::SlotChannel(uint32_t uSlot) const
{
    if (!QOR_CHECK(uSlot < kSlot_Count, "false && \"Unrecognized action requested\""))
        return 0;
    return m_anSlotChannels[uSlot] >= 0 ? static_cast<uint32_t>(m_anSlotChannels[uSlot]) : ~0u;
}

void AIGrubMan::SetInput(uint32_t uSlot, float fValue)
{
    const uint32_t uChannel = SlotChannel(uSlot);
    if (!m_pSource)
        return;
    if (!QOR_CHECK(uChannel < m_pSource->GetDevice()->GetActionCount(), "Index < GetDevice()->GetActionCount()"))
        return;
    m_pSource->SetValue(uChannel, fValue);
}

float AIGrubMan::GetInput(uint32_t uSlot) const
{
    const uint32_t uChannel = SlotChannel(uSlot);
    if (!m_pSource)
        return 0.0f;
    if (!QOR_CHECK(uChannel < m_pSource->GetDevice()->GetActionCount(), "Index < GetDevice()->GetActionCount()"))
        return 0.0f;
    return m_pSource->GetValue(uChannel);
}

void AIGrubMan::ReleaseAll()
{
    if (!m_pSource)
        return;
    for (uint32_t i = 0; i < m_pSource->GetValueCount(); ++i)
        m_pSource->SetValue(i, 0.0f);
}

void AIGrubMan::PushInputNow()
{
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (!pTurn)
        return;
    const uint32_t uPeep = PeepOfTeam(pTurn->GetTeamIndex());
    if (uPeep >= UserMan::kMaxPeeps)
        return;
    UserMan::UpdatePeep(uPeep, !AISimulationManager::IsSimulating());
}

void AIGrubMan::StepWorld(Grub* pGrub, uint32_t uElapsed)
{
    // The grub times its turns, jumps and landings by the task manager's
    // clock, which reads the simulation's clock during a trial: each step
    // of a test moves it on, or a grub that turns before it walks would
    // turn for ever.
    if (AISimulationManager::IsSimulating())
        AISimulationManager::SetSimulationTime(AISimulationManager::GetSimulationTime() + kStepMs);
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (pPhysics)
    {
        if (pGrub && pGrub->GetAvatar().IsValid())
            pPhysics->RefreshBroadphase(pGrub->GetAvatar().GetIdent());
        pPhysics->PrepareStep();
        pPhysics->Step();
    }
    if (AISimulationManager::IsSimulating())
        AIProcessor::CountSimulatedStep();
    if (pGrub)
        pGrub->LogicalUpdate(uElapsed);
}

bool AIGrubMan::StartMoveTest(MoveTest& rTest, uint32_t uMove)
{
    // 1: the grub the caller names, by default the turn's.
    Grub* pGrub = rTest.m_pGrub ? rTest.m_pGrub : CurrentGrub();
    rTest.m_pGrub = pGrub;
    if (!pGrub)
        return false;
    // 2.
    AvatarHandle& h = pGrub->GetAvatar();
    if (h.IsValid() && rTest.m_pPosition)
    {
        PhysicsAvatar& a = h.GetAvatar();
        const XVector2f vStart{rTest.m_pPosition[0], rTest.m_pPosition[1]};
        a.m_vPos = vStart;
        a.m_vNewPos = vStart;
        if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
            pPhysics->UpdateBroadphase(h.GetIdent());
        a.m_vVel = {0.0f, 0.0f};
    }
    // 3.
    GrubInputBlock& rInput = pGrub->GetInputRecord();
    // Whatever was held is let go first (a held level is a state of the
    // record, not only its value), and no edge of it is left for the move.
    rInput.SetReleased(kGrubInput_WalkLeftRight, 0.0f);
    rInput.SetReleased(kGrubInput_Jump, 0.0f);
    rInput.ClearEdges();
    rInput.SetEnabled(true);
    rTest.m_uElapsed = 0;
    // 4.
    switch (uMove)
    {
    case kAIMove_WalkLeft:
        rInput.SetNegative(kGrubInput_WalkLeftRight, -1.0f);
        break;
    case kAIMove_WalkRight:
        rInput.SetPositive(kGrubInput_WalkLeftRight, 1.0f);
        break;
    case kAIMove_JumpLeft:
    case kAIMove_JumpRight:
        pGrub->SetFacing(uMove == kAIMove_JumpRight ? 1 : 0);
        rInput.SetPositive(kGrubInput_Jump, 1.0f);
        break;
    case kAIMove_BackFlipFacingLeft:
    case kAIMove_BackFlipFacingRight:
    {
        const bool bRight = uMove == kAIMove_BackFlipFacingRight;
        pGrub->SetFacing(bRight ? 1 : 0);
        rInput.SetPositive(kGrubInput_Jump, 1.0f);
        pGrub->ChangeState(kGrubState_Jumping);
        // Walking against the facing while jumping is the backflip.
        if (bRight)
            rInput.SetNegative(kGrubInput_WalkLeftRight, -1.0f);
        else
            rInput.SetPositive(kGrubInput_WalkLeftRight, 1.0f);
        pGrub->SetSubState(kBackflipSubState);
        break;
    }
    default:
        QOR_CHECK(false, "false && \"Invalid AI input type.\"");
        break;
    }
    // 5.
    StepWorld(pGrub, rTest.m_uElapsed);
    return false;
}

void AIGrubMan::StepMoveTest(MoveTest& rTest)
{
    if (BaseTurnStats* pTurn = BaseTurnStats::GetInstance())
        if (rTest.m_pGrub)
            pTurn->SetGrubIndex(static_cast<uint32_t>(rTest.m_pGrub->GetGrubIndex()));
    rTest.m_uElapsed += kStepMs;
    StepWorld(rTest.m_pGrub, rTest.m_uElapsed);
}

bool AIGrubMan::StepFall(Grub* pGrub, MoveTest& rTest, XVector2f& rPosition)
{
    if (!pGrub || !pGrub->GetAvatar().IsValid())
        return true;
    AvatarHandle& h = pGrub->GetAvatar();
    // 1: one step of free fall, as the grub's own update applies gravity.
    const int32_t nGrub = pGrub->GetGrubIndex();
    const float fMass = GrubStats::FindClassValue(nGrub, "Mass", h.GetAvatar().m_fMass);
    const float fGravity = MatchSpec::GetCurrentRoundIndex() >= 0 ? MatchSpec::GetCurrentRoundGravityFactor() : 0.0f;
    h.GetAvatar().m_vVel = {0.0f, fMass * fGravity * 0.033f * 0.033f};
    // 2.
    h.GetWork().m_fDrag = GrubStats::FindClassValue(nGrub, "Drag", h.GetWork().m_fDrag);
    // 3.
    rTest.m_uElapsed += kStepMs;
    StepWorld(pGrub, rTest.m_uElapsed);
    // 4.
    rPosition = h.GetPosition();
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    const bool bInWater = pTurn && rPosition.y <= pTurn->GetWaterLevel();
    return bInWater || rTest.m_uElapsed > kFallLimitMs;
}
