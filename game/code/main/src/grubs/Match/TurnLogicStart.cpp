// The turn logic from the start of play to the running turn: entering the
// match, each turn's start, random crates, the hot seat, grub selection and
// the running turn with its time limit, warnings and idle behaviour.
#include <cstring>

#include "grubs/Input/UserMan.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/RivalImpl.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/KnockOutHelper.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/TurnLogic.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/Match/TurnLogicInternal.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/framework/ReplayMan.h"
#include "grubs/framework/TurnTrace.h"
#include "xapp/TaskManager.h"
#include "xbase/XString.h"

using namespace TurnLogicDetail;

namespace
{
bool IsReplayPlayingBack() { return GetTurnHudHooks().IsReplayPlayingBack(); }

void StopReplaySegment()
{
    if (ReplayMan* pReplay = ReplayMan::GetInstance())
        pReplay->Stop();
}

// The local player of a match slot: its GUI user and host peep; false when
// the slot has none (a computer team, or a player on another machine).
struct SlotPlayer
{
    // The value -1 means no GUI user, for which UserBit gives no bit.
    int32_t m_GuiUser = -1;
    int32_t m_Host = -1;
    bool m_bLoginIdle = true;
};

// Takes the first active peep that sits in the slot. When it answers false, pOut keeps whatever it
// held, which for a fresh SlotPlayer is no user and no host.
bool FindSlotPlayer(uint32_t uSlot, SlotPlayer* pOut)
{
    uint32_t auPeeps[UserMan::kMaxGuiUsers] = {};
    uint32_t uCount = UserMan::GetActivePeeps(auPeeps);
    for (uint32_t i = 0; i < uCount; ++i)
    {
        if (UserMan::GetPeepSlot(auPeeps[i]) != static_cast<int32_t>(uSlot))
            continue;
        pOut->m_GuiUser = UserMan::GetGuiUser(auPeeps[i]);
        int32_t nHost = UserMan::GetHostPeep(auPeeps[i]);
        // A peep without a host counts as its own: if peep 3 gets a negative answer, its host is
        // 3. That lets hosts be compared directly in SetGuiUserMasks.
        pOut->m_Host = nHost >= 0 ? nHost : static_cast<int32_t>(auPeeps[i]);
        XPlatform::Handle<XPlatform::RivalImpl> Login = UserMan::GetLogin(auPeeps[i]);
        // Idle means there is no login, or its result is something other than 0.
        pOut->m_bLoginIdle = !Login.IsValid() || Login.Get()->GetResult() != 0;
        return true;
    }
    return false;
}

// A GUI user's bit; none for a user outside the eight the masks hold.
uint32_t UserBit(int32_t nGuiUser) { return (nGuiUser >= 0 && nGuiUser < 8) ? (1u << nGuiUser) : 0u; }
} // namespace

// Marks the flow as under way unless it is already dead, and starts the first turn before raising
// the event, so handlers find the turn's team and grub already chosen.
void TurnLogic::StateEnterMatch()
{
    if (GetSignal() != kSignal_Dead)
        SetFlowSignal(kSignal_Over);
    BeginNextTurn();
    RaiseEvent("OnEnterMatch");
}

// Chooses the next team and resets the per-turn flags. The states that follow lead through sudden
// death, crates and the knock-out check to the hot seat, where the turn's clock starts.
void TurnLogic::BeginNextTurn()
{
    SetMainState(kMainState_SuddenDeath);
    // The team that played the turn now ending (none before the first).
    if (const BaseTurnStats* pEnding = Turn())
        m_Ld.m_PreviousTeam = pEnding->GetTurnNumber() != 0 ? static_cast<int8_t>(pEnding->GetTeamIndex()) : int8_t(-1);
    // Runs after the ending team has been noted and before the team and grub are read below; moved
    // either way, one of the two would name the wrong turn.
    if (TeamLogic* pTeams = Teams())
    {
        pTeams->AdvanceTurn();
        pTeams->StartTeamTurn();
    }
    BaseTurnStats* pTurn = Turn();
    BaseRoundStats* pRound = Round();
    if (pTurn)
    {
        uint32_t uTeam = pTurn->GetTeamIndex();
        uint32_t uTeamTurns = pRound ? pRound->GetTeamTurns(static_cast<int32_t>(uTeam)) : 0;
        pTurn->SetTurnStoryId(GetTurnDirectorHooks().OpenTurnStory(pRound ? pRound->GetRoundStoryId() : ~0u, uTeamTurns));
        pTurn->IncrementTurnNumber();
        pTurn->SetTurnActionDone(false);
        pTurn->SetRetreatStarted(false);
        pTurn->SetGadgetFired(false);
        // A grub hurt in the turn before (its own shot) is no reason to
        // hold the next turn's grub back.
        pTurn->SetGrubDamaged(false);
        pTurn->SetCurrentGrubDamaged(false);
        pTurn->SetGadgetCompleted(false);
        pTurn->SetGadgetAvailable(true);
        pTurn->SetDamageApplied(false);
    }
    // The ender may still be marked done from the turn before, which would end the new turn as
    // soon as it ran.
    if (BaseFlowEnder* pEnder = GetEnder())
        pEnder->ResetSignal();
    if (pTurn)
        GetTallyMan().TurnBegin(pTurn->GetTeamIndex(), pTurn->GetGrubIndex());
    TurnTrace::BeginTurn();
    SetGuiUserMasks();
}

// Builds three masks of GUI users. Mask 1 holds the current player alone; mask 0 adds other local
// players; mask 2 equals mask 0 when a computer team plays or the session is busy, and mask 1
// otherwise.
void TurnLogic::SetGuiUserMasks()
{
    BaseTurnStats* pTurn = Turn();
    if (!pTurn)
        return;
    uint32_t uCurrent = pTurn->GetTeamIndex();
    SlotPlayer Current;
    bool bCurrentLocal = FindSlotPlayer(uCurrent, &Current);
    // A team without a local player (a computer team, a remote player) has
    // no GUI user: it adds no bit, so the masks stay within eight users.
    uint32_t uCurrentBit = bCurrentLocal ? UserBit(Current.m_GuiUser) : 0u;
    uint32_t uMask0 = uCurrentBit;
    uint32_t uTeams = MatchSpec::GetNumTeams();
    for (uint32_t uTeam = 0; uTeam < uTeams; ++uTeam)
    {
        SlotPlayer Player;
        if (!FindSlotPlayer(uTeam, &Player) || !Player.m_bLoginIdle)
            continue;
        // A player who shares the current player's host is left out. If user 0 plays on host 0,
        // user 1 on host 0 adds nothing, while user 2 on another host adds bit 4 and makes the
        // mask 5. With no local current player the hosts are not compared.
        if (uTeam == uCurrent || !bCurrentLocal || Player.m_Host != Current.m_Host)
            uMask0 |= UserBit(Player.m_GuiUser);
    }
    bool bAllUsers = MatchSpec::IsTeamCpu(uCurrent) || GetTurnOnlineHooks().IsSessionBusy();
    TurnHudHooks& rHud = GetTurnHudHooks();
    rHud.SetGuiUserMask(0, uMask0 & 0xFFu);
    rHud.SetGuiUserMask(1, uCurrentBit & 0xFFu);
    rHud.SetGuiUserMask(2, (bAllUsers ? uMask0 : uCurrentBit) & 0xFFu);
}

void TurnLogic::StateRandomCrates()
{
    if (!IsWorldSettled())
        return;
    // The next state waits for the world to settle again, which gives crates dropped here time to
    // land before the hot seat.
    SetMainState(kMainState_SettleBeforeHotSeat);
    if (MatchSpec::GetCurrentRoundCratesPerTurn() != 0)
        SpawnRandomCrates();
}

// Drops up to the round's crates per turn, one random draw for each, without going over the limit
// of crates in play.
void TurnLogic::SpawnRandomCrates()
{
    TurnWorldHooks& rWorld = GetTurnWorldHooks();
    uint32_t uInPlay = rWorld.CountCrates();
    uint32_t uLimit = ReadOptionUint("RandomCrateSpawnLimit", 5);
    // Besides stopping at the limit, this keeps the unsigned subtraction below from wrapping.
    if (uInPlay >= uLimit)
        return;
    uint32_t uDrops = MatchSpec::GetCurrentRoundCratesPerTurn();
    // With a limit of 5, 3 crates in play and 4 due each turn, the drops are cut to 2.
    if (uDrops > uLimit - uInPlay)
        uDrops = uLimit - uInPlay;
    // The chances are stacked into rising bounds. Weapon 30, health 20, utility 10 and coin 5 give
    // 30, 50, 60 and 65, so a draw of 40 means health. A kind that no crate can contain adds 0,
    // which leaves its band empty.
    uint32_t uWeapon = rWorld.AnyWeaponInCrates() ? MatchSpec::GetCurrentRoundWeaponCrateChance() : 0u;
    uint32_t uHealth = uWeapon + MatchSpec::GetCurrentRoundHealthCrateChance();
    uint32_t uUtility = uHealth + (rWorld.AnyUtilityInCrates() ? MatchSpec::GetCurrentRoundUtilityCrateChance() : 0u);
    uint32_t uCoin = uUtility + MatchSpec::GetCurrentRoundCoinChance();
    // While the chances add up to less than 100, draws beyond the coin bound drop nothing. With a
    // sum of 120 the range grows to 120, so the chances act as shares instead of percentages.
    uint32_t uRange = uCoin < 100 ? 100 : uCoin;
    TurnHudHooks& rHud = GetTurnHudHooks();
    bool bDropped = false;
    for (uint32_t i = 0; i < uDrops; ++i)
    {
        uint32_t uDraw = static_cast<uint32_t>(QorLogicRandInt(static_cast<int32_t>(uRange)));
        uint32_t uKind;
        const char* pszComment;
        if (uDraw < uWeapon)
        {
            uKind = 1;
            pszComment = "Com.WeaponsCrateDrop.";
        }
        else if (uDraw < uHealth)
        {
            uKind = 0;
            pszComment = "Com.HealthDrop.";
        }
        else if (uDraw < uUtility)
        {
            uKind = 2;
            pszComment = "Com.CrateDrop.";
        }
        else if (uDraw < uCoin)
        {
            uKind = 3;
            pszComment = "Com.CrateDrop.";
        }
        else
            continue;
        rWorld.SpawnRandomPayloads(uKind, 1);
        rHud.ShowCommentary(rHud.GetRandomComment(pszComment));
        bDropped = true;
    }
    // The grub speaks once, however many crates fell, while the commentary runs for each drop.
    if (bDropped)
        if (BaseTurnStats* pTurn = Turn())
            GetTurnDirectorHooks().Speak(pTurn->GetGrubIndex(), "WeaponDrop");
}

void TurnLogic::StateSettleBeforeHotSeat()
{
    if (!IsWorldSettled())
        return;
    // Clears the helper just before the check state starts stepping it, so nothing from an earlier
    // turn carries over.
    if (KnockOutHelper* pHelper = KnockOutHelper::GetInstance())
        pHelper->Reset();
    SetMainState(kMainState_KnockOutCheck);
}

// Steps the helper until it gives a verdict: plays leads to the hot seat, skip leaves the turn
// without one, and any other answer stays in this state for another step. Without a helper the
// turn is played.
void TurnLogic::StateKnockOutCheck()
{
    KnockOutHelper* pHelper = KnockOutHelper::GetInstance();
    int32_t nAnswer = pHelper ? pHelper->Step() : KnockOutHelper::kAnswer_Plays;
    if (nAnswer == KnockOutHelper::kAnswer_Plays)
        EnterHotSeat();
    else if (nAnswer == KnockOutHelper::kAnswer_Skip)
        LeaveTurn();
}

// Starts the pause before the turn proper, with the turn timer counting the hot seat time. The
// grub, camera, wind and gadgets are made ready here, so they are in place when EnterTurn runs.
void TurnLogic::EnterHotSeat()
{
    BaseTurnStats* pTurn = Turn();
    m_Ld.m_WaterWaitStart = 0;
    SetMainState(kMainState_HotSeat);
    m_Ld.m_DamageStep = 0;
    if (pTurn)
        pTurn->SetTurnTimerRunning(true);
    uint32_t uHotSeatMs = static_cast<uint32_t>(MatchSpec::GetCurrentRoundHotSeatTime()) * 1000u;
    SetTurnTime(uHotSeatMs);
    TurnHudHooks& rHud = GetTurnHudHooks();
    rHud.HideTurnElements(IsReplayPlayingBack());
    // A hot seat time of 0 shows neither popup nor panel, and StateHotSeat leaves as soon as it
    // finds no time left.
    if (uHotSeatMs != 0)
    {
        GetTurnWorldHooks().AddScreenEffect("Popup", kPopupSteps);
        // Remembers that the effect was added, so EnterTurn removes it only in that case.
        m_Ld.m_Flags2 |= kTurnFlag2_HotSeatPopup;
        if (!rHud.IsMenuDialogUp())
            rHud.ShowHotSeatPanel((m_Ld.m_Flags & kTurnFlag_SuddenDeath) != 0);
    }
    if (!pTurn)
        return;
    pTurn->SetInHotSeat(true);
    RaiseEvent("OnEnterHotSeat");
    GetTurnGadgetHooks().SetGadgetsEnabled(true);
    GetTurnGadgetHooks().AllowGadgetSelect();
    uint32_t uGrub = pTurn->GetGrubIndex();
    GetTurnGrubServices().PrepareTurn(uGrub);
    GetTurnDirectorHooks().RequestGrubCamera(uGrub);
    BaseRoundStats* pRound = Round();
    pTurn->ChooseWind(pRound ? pRound->GetWindPower() : 0, pRound ? pRound->GetWindDirection() : 0);
    // Drops a leave request still set from an earlier turn, which would cut this hot seat short.
    pTurn->SetLeaveHotSeat(false);
    // The computer player begins during the hot seat, ahead of EnterTurn.
    if (MatchSpec::IsTeamCpu(pTurn->GetTeamIndex()))
    {
        GetTurnAiHooks().StartTurn(pTurn->GetTeamIndex());
        GetTurnAiHooks().RefreshInfluence(128);
    }
}

void TurnLogic::StateHotSeat()
{
    BaseTurnStats* pTurn = Turn();
    if (!pTurn)
        return;
    UpdateTimers();
    // Running out of time is turned into the same request that can be set from elsewhere, so there
    // is a single way out of the hot seat.
    if (pTurn->GetTurnTimeLeftMs() == 0)
        pTurn->SetLeaveHotSeat(true);
    if (!pTurn->GetLeaveHotSeat())
        return;
    RaiseEvent("OnLeaveHotSeat");
    EnterTurn();
    // Counterpart of the end-turn timing in StateWaterDamage. EnterTurn has run by now, so the
    // heal belongs to the turn just begun.
    if (IsScienceBuffTiming("start-turn"))
    {
        ApplyScienceHealthBuff();
        SetMainState(kMainState_GrubSelectStart);
    }
    else
        StateGrubSelectStart();
}

// Switches from the hot seat to the turn: takes down the popup, gives the timer the turn's length,
// and resets the idle watch and the turn's record.
void TurnLogic::EnterTurn()
{
    BaseTurnStats* pTurn = Turn();
    if (!pTurn)
        return;
    TurnHudHooks& rHud = GetTurnHudHooks();
    pTurn->SetInHotSeat(false);
    pTurn->SetTurnTimerRunning(true);
    rHud.HideHotSeatPanel();
    if (m_Ld.m_Flags2 & kTurnFlag2_HotSeatPopup)
    {
        GetTurnWorldHooks().RemoveScreenEffect("Popup", kPopupSteps);
        m_Ld.m_Flags2 &= static_cast<uint8_t>(~kTurnFlag2_HotSeatPopup);
    }
    uint32_t uTeam = pTurn->GetTeamIndex();
    uint32_t uGrub = pTurn->GetGrubIndex();
    BaseRoundStats* pRound = Round();
    if (pRound && pRound->GetGameTurns() == 1)
    {
        XString Intro = MatchSpec::GetCurrentRoundIntroText();
        if (!Intro.IsEmpty())
            rHud.ShowCommentary(Intro);
    }
    // A round without a turn timer gets 1 and not 0, because TurnEndConditions reads 0 as time run
    // out. Such a round also skips the turn start commentary.
    uint32_t uTurnMs = 1;
    if (!(m_Ld.m_Flags & kTurnFlag_NoTurnTimer))
    {
        XString Line(rHud.GetRandomComment("Com.TurnStart."));
        Line.Replace("TeamName", MatchSpec::GetTeamDisplayName(uTeam));
        Line.Replace("GrubName", GetTurnGrubServices().GetGrubName(uGrub));
        rHud.ShowCommentary(Line);
        uTurnMs = static_cast<uint32_t>(MatchSpec::GetCurrentRoundTurnTime()) * 1000u;
    }
    SetTurnTime(uTurnMs);
    pTurn->SetIdleTime(0);
    m_Ld.m_Flags &= static_cast<uint8_t>(~kTurnFlag_IdleHint);
    RaiseEvent("OnEnterTurn");
    // The segment is left alone while a replay is playing back.
    if (!IsReplayPlayingBack())
        StopReplaySegment();
    rHud.ShowGrubName(uGrub, true, kNameShowMs);
    GetStatsMan().ClearTurnRecord();
    GetTurnWorldHooks().SceneryTurnBegins();
    GetTurnDirectorHooks().TurnBegins();
    GetTurnDirectorHooks().PlayScene("StartTurn", uGrub);
}

// A team that may choose its grub starts the helper and stays in the select state, where
// StateGrubSelect follows the choice. Any other team goes straight on to the running turn.
void TurnLogic::StateGrubSelectStart()
{
    SetMainState(kMainState_GrubSelect);
    BaseTurnStats* pTurn = Turn();
    if (!pTurn)
        return;
    uint32_t uTeam = pTurn->GetTeamIndex();
    if (MatchSpec::GetTeamSelectGrub(uTeam))
    {
        TurnGadgetHooks& rGadgets = GetTurnGadgetHooks();
        rGadgets.PrepareGrubSelect();
        rGadgets.StartGrubSelect(static_cast<int32_t>(uTeam), static_cast<int32_t>(pTurn->GetUnitIndex()));
        GetTurnAiHooks().ClearSelection();
        return;
    }
    GetTurnGrubServices().ClearSelectionMark(pTurn->GetGrubIndex());
    EnterTurnRunning();
}

void TurnLogic::StateGrubSelect()
{
    BaseTurnStats* pTurn = Turn();
    if (!pTurn || !MatchSpec::GetTeamSelectGrub(pTurn->GetTeamIndex()))
        return;
    TurnGadgetHooks& rGadgets = GetTurnGadgetHooks();
    // Stepped before the test below, so a choice completed in this step starts the turn without
    // another step's wait.
    rGadgets.ProcessGrubSelect();
    if (rGadgets.IsSelectingGrub())
        return;
    // The index is read after the choice has ended, so it names the grub that will play.
    GetTurnGrubServices().ClearSelectionMark(pTurn->GetGrubIndex());
    EnterTurnRunning();
}

// Entered both at the start of a turn and after an action's damage when the turn goes on. It does
// not touch the time left, so the turn continues on the same clock.
void TurnLogic::EnterTurnRunning()
{
    SetMainState(kMainState_TurnRunning);
    m_Ld.m_DamageStep = 0;
    GetTurnAiHooks().ClearSelection();
    if (BaseTurnStats* pTurn = Turn())
    {
        pTurn->SetIdleTime(0);
        pTurn->SetDamageApplied(false);
    }
    // Clearing these lets the warnings and the idle hint be given again after an action, if their
    // conditions still hold.
    m_Ld.m_Flags &= static_cast<uint8_t>(~(kTurnFlag_FiveSecondWarning | kTurnFlag_IdleHint | kTurnFlag_FifteenSecondWarning));
    GetTurnWorldHooks().DebrisTurnHook();
    ShowGrubsInPlay();
    if (BaseTurnStats* pTurn = Turn())
        GetTurnHudHooks().PointArrowAt(pTurn->GetGrubIndex());
    // Stays last, since EnterGracePeriod replaces the running state set above when the round is
    // already decided.
    if (HasRoundEnderSignalled())
        EnterGracePeriod();
}

// Marks the ender done when the round is over or the time is up. Time does not end the turn while
// a gadget is active or a retreat is waiting to start. Both callers run it before UpdateTimers, so
// it judges the time left by the previous step.
void TurnLogic::TurnEndConditions()
{
    BaseTurnStats* pTurn = Turn();
    if (HasRoundEnderSignalled())
        SetEnderDone();
    if (pTurn && !pTurn->GetGadgetActive() && !pTurn->GetRetreatStarted() && pTurn->GetTurnTimeLeftMs() == 0)
    {
        SetEnderDone();
        GetStatsMan().AddToCounter(StatsManHooks::kCounter_TurnEnd, kTurnTimeOutCredit);
    }
}

// One step of the running turn: end conditions and timers first, then the idle watch, time
// warnings and scenes, and last the choice of the next state.
void TurnLogic::StateTurnRunning()
{
    BaseTurnStats* pTurn = Turn();
    if (!pTurn)
        return;
    TurnEndConditions();
    UpdateTimers();
    uint32_t uGrub = pTurn->GetGrubIndex();
    TurnHudHooks& rHud = GetTurnHudHooks();
    TurnDirectorHooks& rDirector = GetTurnDirectorHooks();
    // Each step without input adds 33. After 303 steps the idle time is 9999, which is not yet
    // over the limit below; step 304 makes it 10032 and sets off the idle hint.
    if (!pTurn->GetInputSeen())
        pTurn->SetIdleTime(pTurn->GetIdleTime() + 33);
    else
    {
        rHud.ShowGrubName(uGrub, false, 0);
        m_Ld.m_Flags &= static_cast<uint8_t>(~kTurnFlag_IdleHint);
        pTurn->SetIdleTime(0);
        pTurn->SetInputSeen(false);
    }
    bool bHuman = !MatchSpec::IsTeamCpu(pTurn->GetTeamIndex());
    // A round without a turn limit gives no time warnings.
    if (bHuman && !pTurn->GetRetreatStarted() && !(m_Ld.m_Flags & kTurnFlag_NoTurnTimer))
    {
        uint32_t uLeft = pTurn->GetTurnTimeLeftMs();
        // The flag makes each warning sound once until EnterTurnRunning clears it. At 15000 ms
        // nothing is said, at 14999 the first line is due and at 4999 the second. A turn that
        // begins with 10 seconds gets the first line immediately.
        if (uLeft <= 14999 && !(m_Ld.m_Flags & kTurnFlag_FifteenSecondWarning))
        {
            m_Ld.m_Flags |= kTurnFlag_FifteenSecondWarning;
            rDirector.Speak(uGrub, "ShortOnTime");
        }
        if (uLeft < 5000 && !(m_Ld.m_Flags & kTurnFlag_FiveSecondWarning))
        {
            m_Ld.m_Flags |= kTurnFlag_FiveSecondWarning;
            rDirector.Speak(uGrub, "FiveSecondsLeft");
        }
    }
    // Given once per idle spell: input clears both the flag and the idle time, after which a new
    // spell can build up.
    if (bHuman && !(m_Ld.m_Flags & kTurnFlag_IdleHint) && pTurn->GetIdleTime() > 9999 && !pTurn->GetGadgetActive())
    {
        m_Ld.m_Flags |= kTurnFlag_IdleHint;
        rDirector.PlayScene("Bored", uGrub);
        rHud.ShowGrubName(uGrub, true, kNameShowMs);
    }
    if (MatchSpec::GetIdleScenes())
    {
        // Counts steps and not time, and runs for computer teams as well. The scene plays when the
        // count reaches 0, and the count then starts over.
        if (--m_Ld.m_IdleSceneCountdown <= 0)
        {
            rDirector.PlayScene("Idle", uGrub);
            m_Ld.m_IdleSceneCountdown = kIdleSceneSteps;
        }
    }
    // The order sets the precedence. An ended turn beats a retreat, and a retreat beats the action
    // settle, so when an action is done and a retreat has been asked for in the same step, the
    // retreat comes first.
    if (IsEnderEndingTurn())
        LeaveTurn();
    else if (pTurn->GetRetreatStarted())
        EnterRetreat();
    else if (pTurn->GetTurnActionDone())
        SetMainState(kMainState_ActionSettle);
}
