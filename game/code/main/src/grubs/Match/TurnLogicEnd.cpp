// The turn logic from the grub's action to the next turn: the settle after
// an action, the retreat, leaving the turn, the waits between the
// end-of-turn steps, the script's hold on the end of the turn, the grace
// period and leaving play.
#include "grubs/Input/UserMan.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/RivalImpl.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TurnLogic.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/Match/TurnLogicInternal.h"
#include "grubs/Platform/Platform.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/framework/ReplayMan.h"
#include "grubs/framework/TurnTrace.h"
#include "xbase/XDebug.h"

using namespace TurnLogicDetail;

namespace
{
// The trace names a grub by its slot in its team (the round's grub index
// when the teams cannot say).
int32_t TraceGrubSlot(uint32_t uGrub)
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    // The limit is tested before the cast, because an index such as ~0u would turn negative as a
    // signed number.
    const int32_t nSlot = pTeams && uGrub <= static_cast<uint32_t>(INT32_MAX) ? pTeams->GetGrubSlot(static_cast<int32_t>(uGrub)) : -1;
    return nSlot >= 0 ? nSlot : static_cast<int32_t>(uGrub);
}

void StopReplaySegment()
{
    if (ReplayMan* pReplay = ReplayMan::GetInstance())
        pReplay->Stop();
}
} // namespace

// A retreat takes precedence and does not wait for the world to settle; the damage after an action
// does.
void TurnLogic::StateActionSettle()
{
    BaseTurnStats* pTurn = Turn();
    if (pTurn && pTurn->GetRetreatStarted())
        EnterRetreat();
    else if (IsWorldSettled())
        EnterActionDamage();
}

void TurnLogic::EnterActionDamage()
{
    TurnHudHooks& rHud = GetTurnHudHooks();
    rHud.SetGameControlsEnabled(false);
    rHud.HideEquipPanel();
    SetMainState(kMainState_ActionDamage);
    // Step 1 makes the next RunDamageRound call apply the damage immediately, where 0 would spend
    // a call on getting there.
    m_Ld.m_DamageStep = 1;
}

// Reuses the turn timer for the retreat. The time used has to be worked out first, because
// SetTurnTime below replaces the time left that it is derived from.
void TurnLogic::EnterRetreat()
{
    BaseTurnStats* pTurn = Turn();
    if (!pTurn)
        return;
    // The time used; in rounds without a turn limit, and in per-team timing
    // rounds, the time left exceeds the turn time: count none rather than
    // wrap the unsigned counter.
    double dUsed = static_cast<double>(MatchSpec::GetCurrentRoundTurnTime()) -
                   (static_cast<double>(pTurn->GetTurnTimeLeftMs()) / 1000.0 + 1.0);
    // With a turn time of 45 and 20500 ms left, 45 - (20.5 + 1) gives 23.5, counted as 23. With
    // 60000 ms left the result is -16, counted as 0.
    uint32_t uUsed = dUsed > 0.0 ? static_cast<uint32_t>(dUsed) : 0u;
    GetStatsMan().AddToCounter(StatsManHooks::kCounter_TimeUsed, uUsed);
    SetMainState(kMainState_Retreat);
    m_Ld.m_DamageStep = 0;
    GetTurnGrubServices().StartRetreat(pTurn->GetGrubIndex());
    pTurn->SetTurnTimerRunning(true);
    SetTurnTime(static_cast<uint32_t>(pTurn->GetRetreatTime() * 1000.0f));
    // Marks the request as taken. TurnEndConditions ignores an expired timer while this flag is
    // set.
    pTurn->SetRetreatStarted(false);
    RaiseEvent("OnEnterRetreatTime");
}

void TurnLogic::StateRetreat()
{
    BaseTurnStats* pTurn = Turn();
    if (!pTurn)
        return;
    TurnEndConditions();
    UpdateTimers();
    // Checked again after UpdateTimers, so the retreat ends in the same step in which its time
    // runs out, and does so even with a gadget active, which TurnEndConditions would let play on.
    if (pTurn->GetTurnTimeLeftMs() == 0)
        SetEnderDone();
    if (IsEnderEndingTurn())
        LeaveTurn();
}

// Only begins the departure: it stops a grub choice under way, hides the turn's elements and tells
// the scripts. The subsystems are wound up by StateLeaveTurn once the world is settled.
void TurnLogic::LeaveTurn()
{
    SetMainState(kMainState_LeaveTurn);
    TurnGadgetHooks& rGadgets = GetTurnGadgetHooks();
    if (rGadgets.IsSelectingGrub())
        rGadgets.StopGrubSelect();
    GetTurnHudHooks().HideTurnElements(false);
    RaiseEvent("OnLeaveTurn");
}

void TurnLogic::StateLeaveTurn()
{
    if (!IsWorldSettled())
        return;
    BaseTurnStats* pTurn = Turn();
    GetTurnWorldHooks().SceneryTurnEnds();
    if (pTurn && MatchSpec::IsTeamCpu(pTurn->GetTeamIndex()))
        GetTurnAiHooks().EndTurn();
    GetTurnGadgetHooks().DisableCurrentControls();
    GetTurnGadgetHooks().SetGadgetsEnabled(false);
    TurnGrubServices& rGrubs = GetTurnGrubServices();
    if (pTurn)
        rGrubs.EndTurn(pTurn->GetGrubIndex());
    // Must precede the turn damage state, whose round applies the poison damage added here.
    rGrubs.ApplyEndOfTurnEffects();
    SetMainState(kMainState_TurnDamage);
    m_Ld.m_DamageStep = 1;
}

// First of two settle waits in a row. The replay segment is closed between them, before any water
// rises.
void TurnLogic::StateSettleAfterDamage()
{
    if (!IsWorldSettled())
        return;
    SetMainState(kMainState_SettleBeforeWater);
    m_Ld.m_DamageStep = 0;
    StopReplaySegment();
}

void TurnLogic::StateSettleBeforeWater()
{
    if (!IsWorldSettled())
        return;
    TurnHudHooks& rHud = GetTurnHudHooks();
    // Taking the request also clears it, so a replay is started once, and before the state changes
    // to the water rise.
    if (rHud.TakeReplayRequest())
    {
        rHud.StartReplay();
        StopReplaySegment();
    }
    SetMainState(kMainState_WaterRise);
    m_Ld.m_DamageStep = 0;
}

void TurnLogic::StateSettleAfterWater()
{
    if (!IsWorldSettled())
        return;
    SetMainState(kMainState_WaterDamage);
    // Starts a fresh damage round for whatever the water did.
    m_Ld.m_DamageStep = 1;
}

// Enters the wait whether or not something holds the turn. The event is raised only when a hold is
// set, and StateWaitDelay tests the same two conditions to decide when to move on.
void TurnLogic::StateDelayedEndOfTurn()
{
    SetMainState(kMainState_WaitDelay);
    m_Ld.m_DamageStep = 0;
    BaseTurnStats* pTurn = Turn();
    if (pTurn)
        pTurn->SetDamageApplied(true);
    if (IsDelayNextTurnSet() || (pTurn && pTurn->GetDelayedEndOfTurnEnabled()))
        RaiseEvent("OnDelayedEndOfTurn");
}

void TurnLogic::StateWaitDelay()
{
    BaseTurnStats* pTurn = Turn();
    // Both holds must be cleared before the turn can end. Without turn stats only the first one
    // counts.
    if (!IsDelayNextTurnSet() && !(pTurn && pTurn->GetDelayedEndOfTurnEnabled()))
        EnterGracePeriod();
}

// Closes the turn's records and starts the grace timer. Besides the normal path through
// StateWaitDelay, it is entered early from RaiseWater and EnterTurnRunning when the round ender
// has signalled. The team and grub are recorded here, while the turn stats still name them, since
// BeginNextTurn advances to the next team.
void TurnLogic::EnterGracePeriod()
{
    SetMainState(kMainState_GracePeriod);
    m_Ld.m_DamageStep = 0;
    BaseTurnStats* pTurn = Turn();
    if (pTurn)
    {
        uint32_t uGrub = pTurn->GetGrubIndex();
        GetTallyMan().TurnEnd(pTurn->GetTeamIndex(), uGrub);
        TurnTrace::EndTurn(pTurn->GetTurnNumber(), static_cast<int32_t>(pTurn->GetTeamIndex()), TraceGrubSlot(uGrub));
        // An index outside the round's grubs skips this one record; the rest of the turn's closing
        // still runs.
        if (QOR_CHECK(uGrub < BaseTurnStats::kMaxGrubsPerRound, "(0 <= nIndex) && (nIndex < size)"))
            GetStatsMan().EndTurn(uGrub);
    }
    PublishMultiplayerStatus();
    if (pTurn)
    {
        GetTurnHudHooks().ShowGrubName(pTurn->GetGrubIndex(), false, 0);
        GetTurnDirectorHooks().ReleaseStory(pTurn->GetTurnStoryId());
        // Forgets the released story, so its id cannot be used again through the turn stats.
        pTurn->SetTurnStoryId(~0u);
    }
    StopReplaySegment();
    GetTurnOnlineHooks().TurnOver();
    // If the option cannot be read the time is 0, and StateGracePeriod does not wait.
    SetTurnTime(ReadOptionUint("EndOfTurnGracePeriod", 0));
    if (pTurn)
        pTurn->SetTurnTimerRunning(true);
}

void TurnLogic::StateGracePeriod()
{
    UpdateTimers();
    BaseTurnStats* pTurn = Turn();
    if (pTurn && pTurn->GetTurnTimeLeftMs() != 0)
        return;
    // The round's end is acted on here, after the grace time: Over becomes Ending, and the test
    // below then leaves play in the same step instead of starting another turn.
    if (GetSignal() == kSignal_Over && HasRoundEnderSignalled())
        SetFlowSignal(kSignal_Ending);
    if (GetSignal() == kSignal_Ending)
        LeavePlay();
    else
        BeginNextTurn();
}

void TurnLogic::LeavePlay()
{
    if (GetSignal() != kSignal_Dead)
        SetFlowSignal(kSignal_Dead);
    StopReplaySegment();
    UserMan::EnableGameChannels();
    GetTurnAiHooks().EndTurn();
    TurnHudHooks& rHud = GetTurnHudHooks();
    rHud.ClearTeamPanels();
    rHud.EndPlayDisplay();
    RaiseEvent("OnLeavePlay");
    SetMainState(kMainState_None);
}

// Ranks a team by health: the sole lowest is losing, the sole highest is winning, and a shared
// place counts as drawing. For 100, 50, 50 the first team is winning and the other two are
// drawing; for 80, 80, 30 the last is losing and the others are drawing.
const char* TurnLogic::GetMultiplayerStatus(const uint32_t* puHealth, uint32_t uCount, uint32_t uTeam)
{
    // Also covers a count of 0, so puHealth[0] below is read only when it exists.
    if (uTeam >= uCount)
        return "StatusDrawing";
    uint32_t uHigh = puHealth[0], uLow = puHealth[0];
    for (uint32_t i = 1; i < uCount; ++i)
    {
        uHigh = puHealth[i] > uHigh ? puHealth[i] : uHigh;
        uLow = puHealth[i] < uLow ? puHealth[i] : uLow;
    }
    uint32_t uNumHigh = 0, uNumLow = 0;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        uNumHigh += puHealth[i] == uHigh ? 1u : 0u;
        uNumLow += puHealth[i] == uLow ? 1u : 0u;
    }
    if (puHealth[uTeam] == uLow && uNumLow == 1)
        return "StatusLosing";
    if (puHealth[uTeam] == uHigh && uNumHigh == 1)
        return "StatusWinning";
    return "StatusDrawing";
}

void TurnLogic::PublishMultiplayerStatus()
{
    BaseRoundStats* pRound = Round();
    if (!pRound)
        return;
    uint32_t auHealth[BaseRoundStats::kMaxTeamsPerRound] = {};
    uint32_t uTeams = MatchSpec::GetNumTeams();
    if (uTeams > BaseRoundStats::kMaxTeamsPerRound)
        uTeams = BaseRoundStats::kMaxTeamsPerRound;
    // All healths are gathered before the first status is worked out, because each status compares
    // a team with the whole set.
    for (uint32_t i = 0; i < uTeams; ++i)
        auHealth[i] = pRound->GetTeamHealth(static_cast<int32_t>(i));
    for (uint32_t i = 0; i < uTeams; ++i)
    {
        if (!UserMan::GetGamerBySlot(static_cast<int32_t>(i)).IsValid())
            continue;
        // The same named value is written for each gamer in turn, so it is published before the
        // next pass overwrites it.
        Platform::SetNamedValue("MultiplayerStatus", GetMultiplayerStatus(auHealth, uTeams, i));
        GetTurnOnlineHooks().PublishPresence();
    }
}
