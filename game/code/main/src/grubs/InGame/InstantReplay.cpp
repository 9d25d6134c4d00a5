#include "grubs/InGame/InstantReplay.h"

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Hud/HudComponent.h"
#include "grubs/InGame/HudMan.h"
#include "grubs/InGame/InGameMenu.h"
#include "grubs/InGame/InGameTime.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/FadeMan.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/ReplayMan.h"
#include "grubs/framework/TaskManHooks.h"
#include "script/ScriptUtils.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"

// ---- the game's world ----

namespace
{
Gui::GridItem g_PopUp;
} // namespace

void InstantReplayWorld::PauseClock()
{
    InGameTime::Pause();
}
void InstantReplayWorld::ResumeClock()
{
    InGameTime::Resume();
}
void InstantReplayWorld::ChangeMenuLock(int32_t nDelta)
{
    // The menu's own operation asserts the lock never goes below 0.
    InGameHelper::LockInGameMenu(nDelta < 0);
}
bool InstantReplayWorld::IsSimulating()
{
    return HudIsSimulating();
}
void InstantReplayWorld::HideWind()
{
    if (HudMan* pHud = HudMan::GetInstance())
        pHud->SetComponentShown(kHudComponent_Wind, false, false);
}
void InstantReplayWorld::HideForReveal()
{
    HudMan* pHud = HudMan::GetInstance();
    if (!pHud)
        return;
    if (!IsSimulating())
        pHud->SetComponentShown(kHudComponent_TeamHealth, false, false);
    pHud->SetComponentShown(kHudComponent_Timer, false, false);
    pHud->SetComponentShown(kHudComponent_Wind, false, false);
    pHud->LogicalUpdate(0);
}
void InstantReplayWorld::ShowPrompts(bool bShow)
{
    if (HudMan* pHud = HudMan::GetInstance())
        pHud->SetComponentShown(kHudComponent_Replay, bShow, false);
}
void InstantReplayWorld::HideSavePrompt()
{
    if (HudMan* pHud = HudMan::GetInstance())
        pHud->HideReplaySavePrompt();
}
bool InstantReplayWorld::IsPeepActive(uint32_t uPeep)
{
    return uPeep < UserMan::kMaxPeeps && (UserMan::GetPeepFlags(uPeep) & UserMan::kPeep_Active) != 0;
}
uint32_t InstantReplayWorld::AddPeep()
{
    return UserMan::AddPeep();
}
void InstantReplayWorld::RemovePeep(uint32_t uPeep)
{
    UserMan::RemovePeep(uPeep);
}
int32_t InstantReplayWorld::MapUserToGui(uint32_t uPeep)
{
    return UserMan::MapUserToGui(uPeep);
}
void InstantReplayWorld::ShareBinder(uint32_t uHost, uint32_t uGuest)
{
    UserMan::ShareBinderWithGuest(uHost, uGuest);
}
bool InstantReplayWorld::CreatePopUp(bool (*pfnHandler)(Gui::BaseItemImpl*, Gui::BaseEventImpl*), uint32_t uUserMask)
{
    Gui::GridItem main = Gui::GetMainItem();
    if (!main.Get())
        return false;
    g_PopUp = Gui::GridItem(Gui::ListItem(main.Get()).CreateChild(Gui::Hash("ScreenReplayPopUp"), pfnHandler, 0));
    if (!g_PopUp.Get())
        return false;
    g_PopUp->SetUserMask(uUserMask);
    return true;
}
void InstantReplayWorld::KillPopUp()
{
    if (!g_PopUp.Get())
        return;
    Gui::BaseItem item(g_PopUp.Get());
    g_PopUp = Gui::GridItem();
    item.Kill();
}
bool InstantReplayWorld::HasPopUp()
{
    return g_PopUp.Get() != nullptr;
}
void InstantReplayWorld::EnablePopUp(bool bEnabled)
{
    if (!g_PopUp.Get())
        return;
    const uint32_t uActive = Gui::kBaseFlag_Active;
    g_PopUp->ModifyFlags(bEnabled ? 0u : uActive, bEnabled ? uActive : 0u);
}
uint32_t InstantReplayWorld::GetEngineMs()
{
    return QorGetMilliseconds();
}
void InstantReplayWorld::Report(const char* pszWhat)
{
    QOR_CHECK_TEXT(false, pszWhat);
}

// ---- the sequence ----

namespace Replay
{
namespace
{
InstantReplayWorld g_DefaultWorld;
InstantReplayWorld* g_pWorld = &g_DefaultWorld;

constexpr float kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr const char* kFadeLayer = "PostProcess:Fade";
constexpr const char* kPopUpLayer = "PostProcess:Popup1";

struct State
{
    eStep eNow = kStep_None;
    bool bActive = false;
    bool bHalted = false;
    bool bInterrupted = false;
    bool bPlaying = false;
    bool bRestart = false;
    bool bSkip = false;
    uint8_t uSave = 0;
    uint32_t uHoldUntil = 0;
    uint32_t uHost = kNoPeep;
    uint32_t uTemp = kNoPeep;
    // The raises of the menu lock not yet given back.
    int32_t nLocks = 0;
    // The wait for the fade, and the steps a snapshot request has been
    // waited for.
    FadeWait fadeWait;
    uint32_t uSnapshotSteps = 0;
    // Whether the live state's snapshot was taken (restored only then).
    bool bLiveSaved = false;
};
State g;
DataSnapshot g_Live;

InstantReplayWorld& World()
{
    return *g_pWorld;
}

void Halt()
{
    if (g.bHalted)
        return;
    g.bHalted = true;
    World().PauseClock();
}
void Release()
{
    if (!g.bHalted)
        return;
    g.bHalted = false;
    World().ResumeClock();
}
void Lock()
{
    ++g.nLocks;
    World().ChangeMenuLock(+1);
}
void Unlock()
{
    if (g.nLocks <= 0)
        return;
    --g.nLocks;
    World().ChangeMenuLock(-1);
}

void StartFade(const float afEnd[4], const float afStart[4], const char* pszLayer)
{
    if (FadeMan* pFade = FadeMan::GetInstance())
        pFade->FadeColour(afEnd, afStart, kFadeMs, pszLayer);
    g.fadeWait.Begin(World().GetEngineMs());
}
// True while the fade runs; a fade past its length and the grace that is
// stuck (FadeWait) is given up (completed at once, with a report).
bool WaitFade()
{
    FadeMan* pFade = FadeMan::GetInstance();
    if (!pFade || pFade->IsIdle())
        return false;
    if (!g.fadeWait.IsStuck(World().GetEngineMs(), kFadeMs + kFadeGraceMs, pFade->GetUpdateCount()))
        return true;
    World().Report("Replay: a fade did not end; the replay goes on without it");
    pFade->Finish();
    return false;
}
// True while the snapshot request waits; after the limit, false with a
// report (the caller decides what a missing snapshot means).
bool WaitSnapshot(bool* pbTimedOut)
{
    *pbTimedOut = false;
    if (!g_Live.IsQueued())
    {
        g.uSnapshotSteps = 0;
        return false;
    }
    if (++g.uSnapshotSteps <= kSnapshotSteps)
        return true;
    g.uSnapshotSteps = 0;
    World().Report("Replay: a snapshot request was not served; the replay goes on without it");
    *pbTimedOut = true;
    return false;
}

ReplayMan* Manager()
{
    return ReplayMan::GetInstance();
}
bool IsPlayingBack()
{
    const ReplayMan* pRm = Manager();
    return pRm && pRm->GetMode() == ReplayMan::kMode_Playback;
}
// Playback has ended when the manager stopped or its recording is read to
// the end.
bool PlaybackEnded()
{
    if (!IsPlayingBack())
        return true;
    const ReplaySeg* pSeg = Manager()->GetActive();
    return !pSeg || (!pSeg->m_Snapshot.IsQueued() && pSeg->m_InpTail >= pSeg->m_InpStop);
}

void SaveReplay()
{
    ReplayMan* pRm = Manager();
    QOR_CHECK(pRm != nullptr, "pRm != 0");
    if (pRm)
        if (const uint32_t uSlot = pRm->ChooseTemporarySlot())
        {
            const HRESULT hRes = pRm->MoveReplay(0, uSlot);
            QOR_CHECK(XSUCCEEDED(hRes), "((HRESULT)(hRes) >= 0)");
        }
    g.uSave = 2;
}
void StopPlayback()
{
    if (!g.bPlaying)
        return;
    g.bPlaying = false;
    if (ReplayMan* pRm = Manager())
        pRm->Stop();
    if (g.uSave == 1)
        SaveReplay();
}

bool PopUpHandler(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    return HandlePopUpEvent(pItem, pEvent);
}

// Step 2 could not play the recording: the show goes straight to its
// end, as a skip would, with the clock still halted.
// Null: an end that is no fault, and is not reported.
void Abort(const char* pszWhy)
{
    if (pszWhy)
        World().Report(pszWhy);
    Unlock();
    g.bInterrupted = true;
    g.eNow = kStep_End;
}

void CleanUp()
{
    Release();
    StopPlayback();
    if (FadeMan* pFade = FadeMan::GetInstance())
        pFade->Finish();
    g.eNow = kStep_None;
    g.bActive = false;
    g.bInterrupted = false;
    g.bRestart = false;
    g.bSkip = false;
    g.uSave = 0;
    g.uSnapshotSteps = 0;
}

// The last fade ends at once and the show with it.
void FinishNow()
{
    if (FadeMan* pFade = FadeMan::GetInstance())
        pFade->Finish();
    Unlock();
    CleanUp();
}

void StepOnce()
{
    InstantReplayWorld& rWorld = World();
    bool bTimedOut = false;
    switch (g.eNow)
    {
    case kStep_None:
        return;
    case kStep_FadeOut:
        Lock();
        g.bLiveSaved = XSUCCEEDED(g_Live.RequestSave(kSnapshotFlags));
        StartFade(kBlack, kClear, kFadeLayer);
        g.eNow = kStep_Begin;
        return;
    case kStep_Begin:
    {
        if (WaitFade() || WaitSnapshot(&bTimedOut))
            return;
        if (bTimedOut)
            g.bLiveSaved = false;
        if (!rWorld.IsPeepActive(g.uTemp) || g.uTemp >= UserMan::kMaxPeeps)
            g.uTemp = rWorld.AddPeep();
        if (!rWorld.HasPopUp() && g.uTemp < UserMan::kMaxPeeps)
        {
            const int32_t nUser = rWorld.MapUserToGui(g.uTemp);
            const uint32_t uMask = nUser >= 0 && nUser < 8 ? 1u << nUser : 0u;
            rWorld.CreatePopUp(&PopUpHandler, uMask);
            rWorld.ShareBinder(g.uHost, g.uTemp);
        }
        // Nothing to come back to, or nothing to play: straight to the end.
        if (!g.bLiveSaved)
            return Abort("Replay: the live state was not saved; the replay is not played");
        ReplayMan* pRm = Manager();
        // A viewed replay records nothing, so its shows have nothing to
        // play: they hold the live game and give it back, as its match's did.
        if (!pRm || XFAILED(pRm->Start(ReplayMan::kMode_Playback)))
            return Abort(pRm && pRm->IsViewing() ? nullptr : "Replay: there is no recording to play");
        g.bPlaying = true;
        g.eNow = kStep_Reveal;
        return;
    }
    case kStep_Reveal:
        if (!IsPlayingBack() && !PlaybackEnded())
            return;
        rWorld.HideForReveal();
        rWorld.ShowPrompts(true);
        StartFade(kClear, kClear, kPopUpLayer);
        g.eNow = kStep_WaitReveal;
        return;
    case kStep_WaitReveal:
        if (WaitFade())
            return;
        g.uHoldUntil = rWorld.GetEngineMs() + kHoldMs;
        g.eNow = kStep_Hold;
        return;
    case kStep_Hold:
        if (static_cast<int32_t>(rWorld.GetEngineMs() - g.uHoldUntil) >= 0)
            g.eNow = kStep_Resume;
        return;
    case kStep_Resume:
        Release();
        Unlock();
        g.eNow = kStep_Watch;
        return;
    case kStep_Watch:
        if (!g.bInterrupted && !PlaybackEnded())
            return;
        Interrupt();
        g.eNow = kStep_AwaitStop;
        return;
    case kStep_AwaitStop:
        if (g.bInterrupted)
            g.eNow = kStep_End;
        return;
    case kStep_End:
        Lock();
        StartFade(kBlack, kClear, kFadeLayer);
        g.eNow = g.bRestart ? kStep_Begin : kStep_Restore;
        g.bInterrupted = false;
        g.bSkip = false;
        g.bRestart = false;
        return;
    case kStep_Restore:
        if (WaitFade())
            return;
        Halt();
        StopPlayback();
        rWorld.ShowPrompts(false);
        if (g.uTemp < UserMan::kMaxPeeps)
            rWorld.RemovePeep(g.uTemp);
        g.uTemp = kNoPeep;
        rWorld.KillPopUp();
        if (g.bLiveSaved)
            g_Live.RequestLoad();
        g.eNow = kStep_FadeIn;
        return;
    case kStep_FadeIn:
        if (WaitSnapshot(&bTimedOut))
            return;
        StartFade(kClear, kBlack, kFadeLayer);
        Release();
        g.eNow = kStep_Finish;
        return;
    case kStep_Finish:
        if (WaitFade())
            return;
        FinishNow();
        return;
    }
}
} // namespace

bool Start(uint32_t uPeep)
{
    // A show fading back in runs on the live game already, and a quick next
    // turn may end within its fade (a fade lasts wall-clock time, however
    // many steps run meanwhile): the next turn's show takes over from it,
    // so whether a turn is shown never depends on the frame rate.
    if (g.eNow == kStep_Finish)
        FinishNow();
    if (!QOR_CHECK(g.eNow == kStep_None, "g_pump == 0"))
        return false;
    g.uHost = uPeep;
    Halt();
    if (!World().IsSimulating())
        World().HideWind();
    g.bActive = true;
    g.bInterrupted = false;
    g.bRestart = false;
    g.bSkip = false;
    g.uSnapshotSteps = 0;
    g.eNow = kStep_FadeOut;
    return true;
}

bool Pump()
{
    StepOnce();
    return !g.bHalted;
}

bool IsActive()
{
    return g.bActive;
}

bool IsClockHalted()
{
    return g.bHalted;
}

bool HoldsLiveGame()
{
    // From the show's start, which halts the live game, until the step that
    // has the live state back and lets it run again; its last fade runs on
    // the live game.
    return g.bActive && g.eNow != kStep_None && g.eNow != kStep_Finish;
}

eStep GetStep()
{
    return g.eNow;
}

bool HasTempUser()
{
    return g.uTemp < UserMan::kMaxPeeps && World().IsPeepActive(g.uTemp);
}

uint32_t GetTempUserToken()
{
    QOR_CHECK(HasTempUser(), "g_TempUserToken.IsValid()");
    return g.uTemp;
}

void EnablePopUp(bool bEnabled)
{
    World().EnablePopUp(bEnabled);
}

void Interrupt()
{
    if (g.bInterrupted)
        return;
    g.bInterrupted = true;
    Halt();
    if (g.eNow == kStep_None)
        g.bActive = false;
    if (ReplayMan* pRm = Manager())
        pRm->Stop();
}

bool HandlePopUpEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    (void)pItem;
    if (!pEvent)
        return false;
    static const Gui::Hash s_Skip("ReplaySkip");
    static const Gui::Hash s_Restart("ReplayReStart");
    static const Gui::Hash s_Save("ReplaySave");
    const int32_t nType = pEvent->GetType();
    if (nType == kFeEvent_Back)
    {
        g.bSkip = true;
        Interrupt();
        return true;
    }
    if (nType != Gui::kGuiEvent_ButtonActivated || !pEvent->IsKindOf(Gui::ItemEventImpl::g_TypeId))
        return false;
    const Gui::BaseItemImpl* pSource = static_cast<Gui::ItemEventImpl*>(pEvent)->GetItem();
    if (!pSource)
        return false;
    if (pSource->GetName() == s_Skip)
    {
        g.bSkip = true;
        Interrupt();
        return true;
    }
    if (pSource->GetName() == s_Restart)
    {
        g.bRestart = true;
        Interrupt();
        return true;
    }
    if (pSource->GetName() == s_Save)
    {
        // Asked once: the prompt goes, the recording is kept at the end.
        if (g.uSave == 0)
        {
            g.uSave = 1;
            World().HideSavePrompt();
        }
        return true;
    }
    return false;
}

uint8_t GetSaveState()
{
    return g.uSave;
}

void Abandon()
{
    if (g.eNow == kStep_None && !g.bHalted && g.nLocks == 0 && g.uTemp == kNoPeep)
        return;
    InstantReplayWorld& rWorld = World();
    rWorld.ShowPrompts(false);
    if (g.uTemp < UserMan::kMaxPeeps)
        rWorld.RemovePeep(g.uTemp);
    g.uTemp = kNoPeep;
    rWorld.KillPopUp();
    while (g.nLocks > 0)
        Unlock();
    g.uSave = 0;
    CleanUp();
}

namespace
{
// The turn whose request was taken (one a turn).
uint32_t g_uTakenTurn = ~0u;

uint32_t TurnPeep(const BaseTurnStats& rTurn)
{
    const uint32_t uTeam = rTurn.GetTeamIndex();
    if (uTeam >= MatchSpec::GetNumTeams() || MatchSpec::IsTeamCpu(uTeam))
        return kNoPeep;
    const uint32_t uPeep = UserMan::FindPeepBySlot(static_cast<int32_t>(uTeam));
    return uPeep < UserMan::kMaxPeeps ? uPeep : kNoPeep;
}

void StepCallback()
{
    Pump();
}
} // namespace

bool TakeTurnRequest()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (!pTurn || !pTurn->GetReplaySuggested() || g_uTakenTurn == pTurn->GetTurnNumber())
        return false;
    bool bOn = false;
    const Script::Datum* pRoot = GameOptions::GetRoot();
    if (!pRoot || XFAILED(Script::ToBool(pRoot, "?InstantReplay", &bOn)) || !bOn)
        return false;
    if (TurnPeep(*pTurn) == kNoPeep)
        return false;
    g_uTakenTurn = pTurn->GetTurnNumber();
    return true;
}

void StartForTurn()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    const uint32_t uPeep = pTurn ? TurnPeep(*pTurn) : kNoPeep;
    if (uPeep != kNoPeep)
        Start(uPeep);
}

void InstallStep(bool bInstall)
{
    if (bInstall)
    {
        TaskManHooks::SetInGameStep(&StepCallback, &IsClockHalted);
        ReplayMan::SetHoldQuery(&HoldsLiveGame);
    }
    else
    {
        Abandon();
        ReplayMan::SetHoldQuery(nullptr);
        TaskManHooks::SetInGameStep(nullptr, nullptr);
        g_uTakenTurn = ~0u;
    }
}

void SetWorld(InstantReplayWorld* pWorld)
{
    g_pWorld = pWorld ? pWorld : &g_DefaultWorld;
}
} // namespace Replay
