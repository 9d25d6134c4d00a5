/*
 * Runs a team's surrender as a state machine stepped by Process, started by a fire event or, in a
 * network game, by a deadline. Surrender opens the sequence and calls MarkTeam to set the flags of
 * the living grubs; the later states then change the current grub, tell the team logic and end the
 * turn. The states share m_Sd, whose m_NextTime holds the gadget time at which the next change is
 * due, and Equip has to run first to put the machine in its waiting state.
 */
#include "grubs/Gadgets/SurrenderGadget.h"

#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/GrubLimits.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(SurrenderGadget, BaseGadget, XEntityClass, &CLSID_SurrenderGadget, &g_GameUnit)

void SurrenderGadget::Initialise()
{
    BaseGadget::Initialise();
    m_Sd.m_NextTime = 0;
}

// Own block first, the base block behind it: LoadData reads in the same order, and the returned
// sum has to agree with GetDataSize.
uint32_t SurrenderGadget::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Sd, sizeof(Data));
    return sizeof(Data) + BaseGadget::SaveData(pDest + sizeof(Data));
}

uint32_t SurrenderGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Sd, pSource, sizeof(Data));
    return sizeof(Data) + BaseGadget::LoadData(pSource + sizeof(Data));
}

void SurrenderGadget::Equip()
{
    BaseGadget::Equip();
    // m_NextTime needs no reset here, because Surrender writes it before a state reads it.
    m_Sd.m_State = kState_Waiting;
    // Three meanings share this field: 0 waits for the player, 1 is armed without a deadline, and
    // a larger value is the deadline itself.
    m_Sd.m_AutoSurrender = 0;
    if (MatchSpec::GetIsNetworkGame() && !GetGadgetHooks().IsSlotLoginPending(GetTeam()))
        m_Sd.m_AutoSurrender = 1;
}

void SurrenderGadget::Process(GadgetUpdate& rUpdate)
{
    BaseGadget::Process(rUpdate);
    // With m_AutoSurrender at 0 no state advances while the turn is ending; an automatic surrender
    // carries on.
    if (m_Sd.m_AutoSurrender == 0 && IsTurnEnding())
        return;
    GadgetHooks& rHooks = GetGadgetHooks();
    const uint32_t Now = GetGadgetTime();
    switch (m_Sd.m_State)
    {
    case kState_Waiting:
        UpdateAimPose();
        if (m_Sd.m_AutoSurrender == 0)
        {
            if (CanDeploy(rUpdate) && HasDeploymentsLeft() && rUpdate.m_Contact && IsFireEvent())
                Surrender();
        }
        else if (m_Sd.m_AutoSurrender == 1)
        {
            // The first waiting step turns the 1 into a deadline: at time 5000 it becomes 6000,
            // and the first step at or past 6000 surrenders.
            m_Sd.m_AutoSurrender = rUpdate.m_Time + 1000;
            if (IsFireEvent())
                Surrender();
        }
        else if (m_Sd.m_AutoSurrender <= rUpdate.m_Time || IsFireEvent())
            Surrender();
        break;
    case kState_Marked:
        UpdateAimPose();
        if (Now >= m_Sd.m_NextTime)
        {
            Complete();
            const int32_t Current = rHooks.GetCurrentGrubIdent();
            // Without a valid current grub only its flags are skipped; the team still surrenders
            // below.
            if (Current >= 0 && static_cast<uint32_t>(Current) < GrubLimits::kMaxGrubsPerRound)
            {
                if (HasGrubPoser())
                    TurnPose();
                rHooks.SetGrubSurrender(Current, true, false);
                rHooks.SetGrubSurrendering(Current);
            }
            // Together with the 1500 from Surrender, the turn ends no sooner than 4.5 s after the
            // order.
            m_Sd.m_NextTime = Now + 3000;
            if (rHooks.HasTeamLogic())
                rHooks.SurrenderTeam(GetTeam());
            m_Sd.m_State = kState_Surrendered;
        }
        break;
    case kState_Surrendered:
        UpdateAimPose();
        // The turned pose is set again on each step, after UpdateAimPose has run.
        if (GetTeam() >= 0 && GetGrub() >= 0 && rHooks.HasTeamLogic() && HasGrubPoser() && rHooks.GetCurrentGrubIdent() >= 0)
            TurnPose();
        if (Now >= m_Sd.m_NextTime)
        {
            EndTurn();
            m_Sd.m_State = kState_Done;
        }
        break;
    case kState_Done: break;
    default: QOR_CHECK(false, "Unknown Surrender State!"); break;
    }
}

void SurrenderGadget::Surrender()
{
    GadgetHooks& rHooks = GetGadgetHooks();
    Deploy();
    if (!IsSimulating())
    {
        const int32_t Nearest = rHooks.FindNearestOtherGrub(GetGrubIdent());
        if (Nearest >= 0)
            rHooks.GrubSays(Nearest, "Skip");
    }
    m_Sd.m_State = kState_Marked;
    m_Sd.m_NextTime = GetGadgetTime() + 1500;
    MarkTeam();
}

void SurrenderGadget::MarkTeam()
{
    GadgetHooks& rHooks = GetGadgetHooks();
    const int32_t Team = GetTeam();
    if (Team < 0)
        return;
    const uint32_t Count = MatchSpec::GetTeamNumGrubs(static_cast<uint32_t>(Team));
    for (uint32_t Slot = 0; Slot < Count; ++Slot)
    {
        if (!rHooks.IsGrubAlive(Team, static_cast<int32_t>(Slot)))
            continue;
        const int32_t Ident = rHooks.GetGrubIdent(Team, static_cast<int32_t>(Slot));
        if (Ident < 0)
            continue;
        // The gadget's own grub gets the opposite pair for now; Process gives the current grub
        // (true, false) once the 1500 ms wait is over.
        if (static_cast<int32_t>(Slot) == GetGrub())
            rHooks.SetGrubSurrender(Ident, false, true);
        else
        {
            rHooks.SetGrubSurrender(Ident, true, false);
            rHooks.SetGrubSurrendering(Ident);
        }
    }
}

void SurrenderGadget::TurnPose()
{
    GadgetHooks& rHooks = GetGadgetHooks();
    const int32_t Current = rHooks.GetCurrentGrubIdent();
    // && binds tighter than ?:, so having no current grub gives half a turn, just as a facing of 0
    // does.
    const float a = Current >= 0 && rHooks.GetGrubFacing(Current) != 0 ? 0.0f : 3.1415927f;
    rHooks.SetPoseRotation(GetGrubIdent(), 0.0f, a, 0.0f);
}

// Closes only a manual surrender that was not used; one already under way keeps its state.
void SurrenderGadget::OnTurnEnd()
{
    if (m_Sd.m_AutoSurrender == 0 && m_Sd.m_State == kState_Waiting)
        m_Sd.m_State = kState_Done;
}
