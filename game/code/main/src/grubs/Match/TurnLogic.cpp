/*
 * Drives a round's turns one logical step at a time: LogicalUpdate looks for an end of play first,
 * then runs the handler of the current main state. Handlers share the snapshot block m_Ld, and a
 * state entered in one step is first handled in the next. IsWorldSettled tells waiting states
 * whether activities, moving bodies and water have come to rest, keeping its wait clocks in m_Ld
 * so that a loaded game goes on waiting from the same point. Initialise must run before the first
 * step, since it sets the starting state and attaches the input links whose handlers act on this
 * object.
 */
#include "grubs/Match/TurnLogic.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/framework/TurnTrace.h"
#include "grubs/Match/TurnLogicInternal.h"
#include "grubs/Stats/BaseMatchStats.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/GameView.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/ThemeMan.h"
#include "script/Script.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "script/ScriptValue.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(TurnLogic, BaseTurnLogic, XEntityClass, &CLSID_TurnLogic, &g_GameUnit)

TurnLogic* TurnLogic::c_pTheInstance = nullptr;

using namespace TurnLogicDetail;

namespace
{
// One observer serves the whole program, not one per turn logic: setting another replaces it, and
// null turns observation off.
TurnLogic::EventObserver g_pfnObserver = nullptr;
void* g_pObserverUser = nullptr;

const char* const kSuddenDeathMusic = "Fendle/Music/SuddenDeath";
const char* const kMusicGroup = "Fendle/Music";
} // namespace

namespace TurnLogicDetail
{
BaseTurnStats* Turn() { return BaseTurnStats::GetInstance(); }
BaseRoundStats* Round() { return BaseRoundStats::GetInstance(); }
TeamLogic* Teams() { return TeamLogic::GetInstance(); }

// Game time in milliseconds, or 0 without a task manager. The settle test's wait clocks use 0 for
// "not waiting".
uint32_t Now()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan ? pTaskMan->GetTime() : 0;
}

// Falls back to the default when there is no options tree or the value does not convert. The
// default is returned outright, so the result never depends on what a failed conversion left in
// the local variable.
uint32_t ReadOptionUint(const char* pszPath, uint32_t uDefault)
{
    Script::Datum* pRoot = GameOptions::GetRoot();
    uint32_t u = uDefault;
    if (!pRoot || XFAILED(Script::ToNumber(pRoot, pszPath, &u)))
        return uDefault;
    return u;
}

float ReadOptionFloat(const char* pszPath, float fDefault)
{
    Script::Datum* pRoot = GameOptions::GetRoot();
    float f = fDefault;
    if (!pRoot || XFAILED(Script::ToNumber(pRoot, pszPath, &f)))
        return fDefault;
    return f;
}

// Compares without regard to case; a missing tree, a missing option or a null text counts as no
// match.
bool IsOptionText(const char* pszPath, const char* pszWord)
{
    Script::Datum* pRoot = GameOptions::GetRoot();
    const char* pszText = nullptr;
    if (!pRoot || XFAILED(Script::AsText(pRoot, pszPath, &pszText)) || !pszText)
        return false;
    return strcasecmp(pszText, pszWord) == 0;
}
} // namespace TurnLogicDetail

TurnLogic::TurnLogic()
{
    m_Ld = {};
    // Team and grub numbers start at 0, so a zeroed block would name a real team and a real grub;
    // -1 stands for none.
    m_Ld.m_PreviousTeam = -1;
    m_Ld.m_DyingGrub = -1;
    m_Ld.m_CameraRequest = -1;
    c_pTheInstance = this;
}

TurnLogic::~TurnLogic()
{
    // The links hold a raw pointer to this object, so they must be gone before it is. An owner of
    // 0 means Initialise never made that link.
    for (uint32_t& uOwner : m_LinkOwner)
        if (uOwner != 0)
        {
            LogicalGuiInput::DetachLink("TurnLogic", 1, uOwner);
            LogicalGuiInput::UndefineLink("TurnLogic", uOwner);
        }
    // A newer turn logic may already have taken the instance pointer in its constructor; only the
    // one still registered clears it.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void TurnLogic::SetEventObserver(EventObserver pfn, void* pUser)
{
    g_pfnObserver = pfn;
    g_pObserverUser = pUser;
}

void TurnLogic::Initialise()
{
    BaseTurnLogic::Initialise();
    SetMainState(kMainState_WaitStart);
    m_Ld.m_DamageStep = 0;
    m_Ld.m_PreviousTeam = -1;
    // The round time is set in minutes and counted in milliseconds: 15 minutes become 900000.
    if (BaseRoundStats* pRound = Round())
        pRound->SetRoundTimeLeft(static_cast<uint32_t>(MatchSpec::GetCurrentRoundRoundTime()) * 60000u);
    // Clears the script global that IsDelayNextTurnSet reads, so a value left from an earlier
    // round cannot delay this one.
    GetTurnGadgetHooks().PrepareGrubSelect();
    if (Script::IsInitialised())
        Script::FindGlobal(Script::Token::CalcHash("DelayNextTurn")).SetBool(false);
    m_Ld.m_IdleSceneCountdown = 0;
    m_Ld.m_CameraRequest = -1;
    // Link 0 takes the menu keys in every state, link 1 the hot seat's.
    static const LogicalGuiInput::LinkCallback kHandlers[2] = {&TurnLogic::OnMenuInput, &TurnLogic::OnHotSeatInput};
    for (uint32_t i = 0; i < 2; ++i)
    {
        // Each link gets its own owner id, kept in m_LinkOwner, because the destructor needs that
        // id to detach and undefine it.
        m_LinkOwner[i] = LogicalGuiInput::NewOwnerId();
        LogicalGuiInput::DefineLink("TurnLogic", m_LinkOwner[i], kHandlers[i], this);
        LogicalGuiInput::AttachLink("TurnLogic", 1, m_LinkOwner[i]);
    }
}

// Every path returns 33, the step length in milliseconds. An abort, a restart or the ending signal
// is looked at before the state switch, so it cuts short whichever state is current; in state None
// play has already been left and the test is skipped.
int32_t TurnLogic::LogicalUpdate(uint32_t uClock)
{
    BaseTurnLogic::LogicalUpdate(uClock);
    GetTurnAiHooks().PreStep();
    BaseFlowEnder* pEnder = GetEnder();
    int32_t nEnder = pEnder ? pEnder->GetSignal() : BaseFlowEnder::kSignal_None;
    if (m_Ld.m_MainState != kMainState_None &&
        (nEnder == BaseFlowEnder::kSignal_Abort || nEnder == BaseFlowEnder::kSignal_Restart || GetSignal() == kSignal_Ending))
    {
        LeavePlay();
        return 33;
    }
    switch (m_Ld.m_MainState)
    {
    case kMainState_WaitStart:
        if (GetSignal() == kSignal_Start)
            SetMainState(kMainState_Init);
        break;
    // A logic already signalled dead keeps that signal instead of being set back to Init. The
    // machine moves on either way, but then waits in WaitActivate until the signal becomes Active.
    case kMainState_Init:
        if (GetSignal() != kSignal_Dead)
            SetFlowSignal(kSignal_Init);
        SetMainState(kMainState_WaitActivate);
        break;
    case kMainState_WaitActivate:
        if (GetSignal() != kSignal_Active)
            break;
        GetTurnWorldHooks().DebrisTurnHook();
        ShowGrubsInPlay();
        // A turn time of 0 means turns without a limit. The flag is cleared as well as set, so it
        // always follows the current round's setting.
        if (MatchSpec::GetCurrentRoundTurnTime() == 0)
            m_Ld.m_Flags |= kTurnFlag_NoTurnTimer;
        else
            m_Ld.m_Flags &= static_cast<uint8_t>(~kTurnFlag_NoTurnTimer);
        GetTurnHudHooks().SetElementStates(false, false);
        GetTurnAiHooks().SetStateFlags(false, false, false);
        // Every grub's name and health plate, and the arrow over the grub
        // whose turn it is, stand from the match's start: nothing else
        // turns the plates on.
        GameView::SetNamePlateMode(GameView::kNamePlateBoth);
        GameView::ApplyNamePlateMode();
        // Set directly because the two calls above already gave the HUD and the computer player
        // the all-false flags that SetMainState would send for this state.
        m_Ld.m_MainState = kMainState_EnterMatch;
        break;
    case kMainState_EnterMatch: StateEnterMatch(); break;
    case kMainState_SuddenDeath:
        if (BaseTurnStats* pTurn = Turn())
            GetTurnOnlineHooks().TeamPlays(pTurn->GetTeamIndex());
        StartSuddenDeath();
        break;
    case kMainState_RandomCrates: StateRandomCrates(); break;
    case kMainState_SettleBeforeHotSeat: StateSettleBeforeHotSeat(); break;
    case kMainState_KnockOutCheck: StateKnockOutCheck(); break;
    case kMainState_HotSeat: StateHotSeat(); break;
    case kMainState_GrubSelectStart: StateGrubSelectStart(); break;
    case kMainState_GrubSelect: StateGrubSelect(); break;
    case kMainState_TurnRunning: StateTurnRunning(); break;
    case kMainState_ActionSettle: StateActionSettle(); break;
    case kMainState_ActionDamage: StateActionDamage(); break;
    case kMainState_Retreat: StateRetreat(); break;
    case kMainState_LeaveTurn: StateLeaveTurn(); break;
    case kMainState_TurnDamage: StateTurnDamage(); break;
    case kMainState_SettleAfterDamage: StateSettleAfterDamage(); break;
    case kMainState_SettleBeforeWater: StateSettleBeforeWater(); break;
    case kMainState_WaterRise: RaiseWater(); break;
    case kMainState_SettleAfterWater: StateSettleAfterWater(); break;
    case kMainState_WaterDamage: StateWaterDamage(); break;
    case kMainState_DelayedEndOfTurn: StateDelayedEndOfTurn(); break;
    case kMainState_WaitDelay: StateWaitDelay(); break;
    case kMainState_GracePeriod: StateGracePeriod(); break;
    case kMainState_None: break;
    default: QOR_CHECK_TEXT(false, "0 && \"Invalid Main State\""); break;
    }
    return 33;
}

// The hooks run before m_MainState changes, so one that asks for the main state still sees the old
// one. Their flags are computed from the new state: entering HotSeat sends true, false to the HUD,
// and entering any state other than HotSeat, TurnRunning or Retreat switches them all off.
void TurnLogic::SetMainState(uint32_t uState)
{
    GetTurnHudHooks().SetElementStates(uState == kMainState_HotSeat, uState == kMainState_TurnRunning);
    GetTurnAiHooks().SetStateFlags(uState == kMainState_HotSeat, uState == kMainState_TurnRunning,
                                   uState == kMainState_Retreat);
    m_Ld.m_MainState = uState;
}

TurnLogic::SettleOptions TurnLogic::ReadSettleOptions()
{
    SettleOptions o;
    o.m_WaterThreshold = ReadOptionFloat("WaterThreshold", 0.0f);
    o.m_WaterTimeout = ReadOptionUint("WaterTimeout", 0);
    o.m_PhysicsThreshold = ReadOptionFloat("PhysicsThreshold", 0.0f);
    return o;
}

namespace
{
// The settle test's three options as nodes of the options tree, found again
// whenever the tree changes: a step then only converts their values.
struct SettleNodes
{
    // The starting count of all ones makes the first call look the nodes up.
    uint32_t uChange = ~0u;
    const Script::Datum* pRoot = nullptr;
    const Script::Datum* apNode[3] = {};
};
SettleNodes g_SettleNodes;

TurnLogic::SettleOptions ReadSettleOptionsOfStep()
{
    const Script::Datum* pRoot = GameOptions::GetRoot();
    const uint32_t uChange = GameOptions::GetChangeCount();
    SettleNodes& rNodes = g_SettleNodes;
    // The cached nodes point into the options tree, so they hold only while both the root and the
    // change count are the same; using them after a change could follow pointers to nodes that are
    // gone.
    if (rNodes.uChange != uChange || rNodes.pRoot != pRoot)
    {
        static const char* const kNames[3] = {"WaterThreshold", "WaterTimeout", "PhysicsThreshold"};
        for (int i = 0; i < 3; ++i)
            rNodes.apNode[i] = pRoot ? pRoot->Find(kNames[i]) : nullptr;
        rNodes.uChange = uChange;
        rNodes.pRoot = pRoot;
    }
    // A missing option is read by path, which reports it.
    if (!rNodes.apNode[0] || !rNodes.apNode[1] || !rNodes.apNode[2])
        return TurnLogic::ReadSettleOptions();
    TurnLogic::SettleOptions o;
    float f = 0.0f;
    uint32_t u = 0;
    // A value that does not convert becomes 0. Without the explicit fallback the physics threshold
    // could pick up the water threshold still left in f.
    o.m_WaterThreshold = XSUCCEEDED(rNodes.apNode[0]->GetValue().ToNumber(&f)) ? f : 0.0f;
    o.m_WaterTimeout = XSUCCEEDED(rNodes.apNode[1]->GetValue().ToNumber(&u)) ? u : 0;
    o.m_PhysicsThreshold = XSUCCEEDED(rNodes.apNode[2]->GetValue().ToNumber(&f)) ? f : 0.0f;
    return o;
}
} // namespace

// Has side effects: each call may start, keep or reset the wait clocks in m_Ld, so a state that
// waits should ask every step. Busy activities and moving bodies share one clock, while water has
// its own. The world counts as settled when none of the three still holds it back.
bool TurnLogic::IsWorldSettled()
{
    // The options cannot change inside one logical step: read them once per
    // step (and again when the options tree changes).
    uint32_t uNow = Now();
    uint32_t uChange = GameOptions::GetChangeCount();
    // Both keys are needed: time catches a new step, the change count an edit within the same
    // step. LoadData spoils the time key to force a fresh read.
    if (uNow != m_StepOptionsTime || uChange != m_StepOptionsChange)
    {
        m_StepOptions = ReadSettleOptionsOfStep();
        m_StepOptionsTime = uNow;
        m_StepOptionsChange = uChange;
    }
    // A match the game is leaving (a quit, the window closed, SIGTERM)
    // waits for nothing more: an activity that never ends would otherwise
    // hold a turn whose ender has already signalled its end, which the
    // turn ender then no longer turns into the end of play.
    if (const GameState* pState = GameState::GetInstance(); pState && pState->GetGoal() != kGameState_InMatch)
        return true;
    ActivityMan* pActivities = ActivityMan::GetInstance();
    const bool bBusy = pActivities && pActivities->IsAnyBusy();
    const bool bMoving = pActivities && pActivities->GetPhysicsActivity() > m_StepOptions.m_PhysicsThreshold;
    // Something that never ends (a body that never comes to rest, an
    // activity whose owner never lets it go) would hold the match for
    // ever: busy activities and moving bodies hold the world back for
    // kHeldTimeoutMs of game time at most, counted from the first test that
    // found them holding it.
    bool bHeld = bBusy || bMoving;
    // Only a call that finds nothing busy and nothing moving restarts the clock. If an activity
    // ends while a body still moves, the same hold simply continues.
    if (!bHeld)
    {
        m_Ld.m_HeldSince = 0;
        m_bHeldReported = false;
    }
    else
    {
        if (m_Ld.m_HeldSince == 0)
            m_Ld.m_HeldSince = uNow;
        // A hold first seen at 10000 ms is given up at 130000 ms. The start time is kept, so later
        // calls also let the world go until it has once been quiet, and the flag keeps the log to
        // one report per hold.
        if (uNow - m_Ld.m_HeldSince >= kHeldTimeoutMs)
        {
            bHeld = false;
            if (!m_bHeldReported)
                ReportHeldWorld(pActivities);
        }
    }
    bool bSettled = true;
    // While an activity is busy the water is not looked at and its clock is reset, so the water
    // timeout starts only once activities have ended or been given up. Moving bodies do not stop
    // the water clock.
    if (bBusy && bHeld)
    {
        bSettled = false;
        m_Ld.m_WaterWaitStart = 0;
    }
    else
    {
        float fWater = pActivities ? pActivities->GetWaterActivity() : 0.0f;
        // The threshold option is in thousandths and the timeout in seconds: options of 50 and 5
        // mean that water activity above 0.05 holds the world back for less than 5000 ms. Calm
        // water resets the clock, so a later disturbance gets the full timeout again.
        if (fWater > m_StepOptions.m_WaterThreshold / 1000.0f)
        {
            // The water may never calm: it holds the world back for the
            // timeout only.
            if (m_Ld.m_WaterWaitStart == 0)
                m_Ld.m_WaterWaitStart = uNow;
            if (uNow - m_Ld.m_WaterWaitStart < m_StepOptions.m_WaterTimeout * 1000u)
                bSettled = false;
        }
        else
            m_Ld.m_WaterWaitStart = 0;
    }
    if (bMoving && bHeld)
        bSettled = false;
    return bSettled;
}

// What held the world back, once, for whoever reads the log: the busy
// activities' keys and interest values, and the bodies' activity level.
void TurnLogic::ReportHeldWorld(const ActivityMan* pActivities)
{
    m_bHeldReported = true;
    QorPrintf("TurnLogic: the world held back for %u ms in state %u; going on without it (physics %.3f)\n",
              kHeldTimeoutMs, m_Ld.m_MainState, static_cast<double>(pActivities->GetPhysicsActivity()));
    const ActivityMan::Data& rData = pActivities->GetData();
    // The second bound keeps the loop inside the array even if the stored count were larger than
    // it.
    for (uint32_t i = 0; i < rData.NumActivities && i < ActivityMan::kMaxActivities; ++i)
        if (rData.Activities[i].Busy)
            QorPrintf("TurnLogic: busy activity %u (value %d, owner 0x%08x)\n", rData.Activities[i].Key,
                      rData.Activities[i].Value, rData.Activities[i].Owner.m_uValue);
}

// Advances the clocks by one step, so it must run at most once per logical step. Which clocks move
// depends on the main state and on the round kind.
void TurnLogic::UpdateTimers()
{
    BaseTurnStats* pTurn = Turn();
    if (!pTurn)
        return;
    uint32_t uState = m_Ld.m_MainState;
    // This kind returns early: it ignores the timer-running switch and leaves the round and match
    // times alone.
    if (MatchSpec::GetCurrentRoundKind() == 3)
    {
        // Per-team timing: only the hot seat counts.
        if (uState == kMainState_HotSeat)
            pTurn->CountDownTurnTime();
        return;
    }
    if (!pTurn->GetTurnTimerRunning())
        return;
    // Without a turn limit the turn time stands still while the turn runs, but the round and match
    // times below still move.
    if (!(uState == kMainState_TurnRunning && (m_Ld.m_Flags & kTurnFlag_NoTurnTimer)))
        pTurn->CountDownTurnTime();
    // The hot seat and the grace period use up turn time only; they cost the round and the match
    // nothing.
    if (uState == kMainState_HotSeat || uState == kMainState_GracePeriod)
        return;
    if (BaseRoundStats* pRound = Round())
        pRound->CountDownRoundTime();
    if (BaseMatchStats* pMatch = BaseMatchStats::GetInstance())
        pMatch->SetMatchTime(pMatch->GetMatchTime() + 33);
}

// Also cuts the round time down to a whole second, so 61980 ms left becomes 61000.
void TurnLogic::SetTurnTime(uint32_t uMs)
{
    if (BaseTurnStats* pTurn = Turn())
        pTurn->SetTurnTimeLeft(uMs);
    if (BaseRoundStats* pRound = Round())
        pRound->SetRoundTimeLeft(pRound->GetRoundTimeLeft() / 1000u * 1000u);
}

// The trace and the observer hear of the event before the script runs, so events raised from
// within the script call come after this one in their order. Without a script engine they are
// still told.
void TurnLogic::RaiseEvent(const char* pszEvent)
{
    TurnTrace::NoteEvent(pszEvent);
    if (g_pfnObserver)
        g_pfnObserver(g_pObserverUser, pszEvent);
    if (Script::IsInitialised())
        Script::Call(Script::Token::CalcHash(pszEvent));
}

void TurnLogic::SetFlowSignal(int32_t nSignal)
{
    Signal(nSignal);
    if (g_pfnObserver)
    {
        char szText[16];
        snprintf(szText, sizeof(szText), "Signal %d", nSignal);
        g_pfnObserver(g_pObserverUser, szText);
    }
}

// A global that is not a boolean, or no script engine at all, counts as no delay.
bool TurnLogic::IsDelayNextTurnSet()
{
    if (!Script::IsInitialised())
        return false;
    Script::Value Global = Script::FindGlobal(Script::Token::CalcHash("DelayNextTurn"));
    bool bDelay = false;
    if (Global.Is(Script::Value::kType_Bool))
        Global.GetBool(&bDelay);
    return bDelay;
}

// Tests for Done alone, the signal SetEnderDone gives, whereas HasRoundEnderSignalled accepts any
// signal but None and asks the round ender.
bool TurnLogic::IsEnderEndingTurn() const
{
    BaseFlowEnder* pEnder = GetEnder();
    return pEnder && pEnder->IsSignalled(BaseFlowEnder::kSignal_Done);
}

bool TurnLogic::HasRoundEnderSignalled() const
{
    BaseRoundEnder* pRoundEnder = BaseRoundEnder::GetInstance();
    return pRoundEnder && pRoundEnder->GetSignal() != BaseFlowEnder::kSignal_None;
}

void TurnLogic::SetEnderDone()
{
    if (BaseFlowEnder* pEnder = GetEnder())
        pEnder->Signal(BaseFlowEnder::kSignal_Done);
}

// Goes over every grub slot, not just those in use, so that the names of grubs out of play are
// switched off too.
void TurnLogic::ShowGrubsInPlay()
{
    TurnGrubServices& rGrubs = GetTurnGrubServices();
    TurnHudHooks& rHud = GetTurnHudHooks();
    for (uint32_t uGrub = 0; uGrub < BaseTurnStats::kMaxGrubsPerRound; ++uGrub)
        rHud.ShowGrubName(uGrub, rGrubs.IsGrubInPlay(uGrub), 0);
}

// The block is copied as raw bytes, so the layout of Data is the saved format. SaveData and
// LoadData must keep the same order, own block first and base block after it, and the destination
// must hold GetDataSize bytes.
uint32_t TurnLogic::SaveData(uint8_t* pDest)
{
    memcpy(pDest, &m_Ld, sizeof(m_Ld));
    return sizeof(m_Ld) + BaseTurnLogic::SaveData(pDest + sizeof(m_Ld));
}

uint32_t TurnLogic::LoadData(const uint8_t* pSource)
{
    memcpy(&m_Ld, pSource, sizeof(m_Ld));
    // Game time may jump back to the step last read; an impossible time makes the next settle test
    // read the options again.
    m_StepOptionsTime = ~0u;
    return sizeof(m_Ld) + BaseTurnLogic::LoadData(pSource + sizeof(m_Ld));
}

// Brings the music into line with the loaded state, so it relies on LoadData having restored the
// flags. Sudden death takes precedence over the theme's track, and a track that is already playing
// is left alone.
void TurnLogic::PostLoad()
{
    SoundResourceMan* pSound = SoundResourceMan::GetInstance();
    if (!pSound)
        return;
    const char* pszPlaying = static_cast<const char*>(pSound->GetMusicTrack());
    if (m_Ld.m_Flags & kTurnFlag_SuddenDeath)
    {
        if (strcmp(pszPlaying, kSuddenDeathMusic) != 0)
            pSound->SetMusic(kMusicGroup, kSuddenDeathMusic);
        return;
    }
    const Script::Datum* pTheme = ThemeMan::GetTheme();
    const char* pszTrack = nullptr;
    const char* pszGroup = nullptr;
    HRESULT hRes = pTheme ? Script::AsText(pTheme, "Theme.MusicTrack", &pszTrack) : E_FAIL;
    if (XSUCCEEDED(hRes))
        hRes = Script::AsText(pTheme, "Theme.MusicSoundGroup", &pszGroup);
    if (!QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)") || !pszTrack || !pszGroup)
        return;
    if (strcmp(pszPlaying, pszTrack) != 0)
        pSound->SetMusic(pszGroup, pszTrack);
}

// pUserData is the object given to DefineLink. True is returned for the events dealt with here,
// false for the rest.
bool TurnLogic::OnMenuInput(void* pUserData, const PropertyInputEvent& rEvent)
{
    TurnLogic* pThis = static_cast<TurnLogic*>(pUserData);
    if (rEvent.m_nType != 16 || pThis->m_Ld.m_MainState == kMainState_None)
        return false;
    if (rEvent.m_nChannel == InputSystem::FindChannel("UserMenu"))
    {
        GetTurnHudHooks().OpenMenu(-1);
        return true;
    }
    uint32_t uState = pThis->m_Ld.m_MainState;
    // Select is reported as handled but does nothing while the match is still starting up.
    if ((uState == kMainState_Init || uState == kMainState_WaitActivate) &&
        rEvent.m_nChannel == InputSystem::FindChannel("Select"))
        return true;
    if (rEvent.m_nChannel == InputSystem::FindChannel("SkipCutscene"))
    {
        GetTurnDirectorHooks().SkipScenes();
        return true;
    }
    return false;
}

// Returns false even for input it acts on, so the event is never reported as handled here.
bool TurnLogic::OnHotSeatInput(void* pUserData, const PropertyInputEvent& rEvent)
{
    TurnLogic* pThis = static_cast<TurnLogic*>(pUserData);
    if (pThis->m_Ld.m_MainState != kMainState_HotSeat)
        return false;
    if ((rEvent.m_nType == 13 || rEvent.m_nType == 15) && rEvent.m_nChannel == InputSystem::FindChannel("AnyInput"))
    {
        // Only leaves a request in the turn's stats; the main state is not changed from an input
        // handler.
        if (BaseTurnStats* pTurn = Turn())
            pTurn->SetLeaveHotSeat(true);
    }
    else if (rEvent.m_nType == 16 && rEvent.m_nChannel == InputSystem::FindChannel("ToggleHealth"))
    {
        GetTurnHudHooks().ToggleHealthDisplay();
        if (BaseTurnStats* pTurn = Turn())
            GetTurnHudHooks().ShowGrubName(pTurn->GetGrubIndex(), true, kNameShowMs);
    }
    return false;
}
