/*
 * Drives the platform services through step functions held in three slots; each Update runs at
 * most one slot, the priority slot before the dialog slot before the service slot, so a pending
 * dialog holds the service chain back. The service chain runs matron, bridge, portal, storage,
 * invite, and each step waits for its service before it puts the next step in the slot. When the
 * health check in Update finds a failed result, it swaps in the recovery, delay and reopen steps,
 * which lead back into the chain at the service that has to be opened again. All of it works on
 * the one State that S() returns. Init must come first, because Update does nothing until it has
 * run, and Term undoes it.
 */
#include "grubs/Platform/Platform.h"

#include <algorithm>

#include "grubs/Platform/PlatformInternal.h"
#include "grubs/Platform/PlatformUnit.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/TaskManHooks.h"
#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MethodImpl.h"
#include "xplatform/Targ/Mswin/Steam/SteamApi.h"
#include "xplatform/Targ/Mswin/Steam/TargetSteam.h"
#include "xplatform/XPlatformRealm.h"

namespace Platform
{
namespace Internal
{
namespace
{
// Stands in while no game is plugged in, so callers of Game() need no null test.
PlatformGame g_NotThere;
PlatformGame* g_pGame = nullptr;

// Success counts here as well as pending and running, so a false answer means the service failed.
// The health check and DropFailed both rely on that reading.
bool IsUnfinished(XPlatform::Result uResult)
{
    return uResult == XPlatform::kResult_Pending || uResult == XPlatform::kResult_Running ||
           uResult == XPlatform::kResult_Success;
}

bool IsPending(XPlatform::Result uResult)
{
    return uResult == XPlatform::kResult_Pending;
}

// The fail step of a method (without a result) unless it has ended.
template <class H>
void FailService(const H& handle)
{
    handle.Close();
}

// Empties a handle only when its service has failed; one that is pending, running or ended with
// success is kept.
template <class H>
void DropFailed(H& handle)
{
    if (handle.IsValid() && !IsUnfinished(handle.GetResult()))
        handle.Reset();
}

// While in a session, every local rival with an active local user talks
// while its "PushToTalk" channel is held; the first frame of each press is
// counted.
void PushToTalk()
{
    State& s = S();
    if (!s.confab.IsBusy())
    {
        // Forgetting the held talkers means that a button still down when the next session starts
        // counts as a new press.
        s.talking.clear();
        return;
    }
    // Zero reads as released, and any value above this tiny threshold reads as pressed.
    constexpr float kPressed = 1.1920929e-7f;
    PlatformGame& game = Game();
    const XtsVector<XPlatform::Rival> rivals = s.confab.GetRivals();
    for (const XPlatform::Rival& rival : rivals)
    {
        const XPlatform::Gamer gamer = rival.GetGamer();
        float fValue = 0.0f;
        if (!gamer.IsValid() || !game.ReadPushToTalk(gamer.GetCode(), &fValue))
            continue;
        const bool bOn = fValue > kPressed;
        rival.ActivateMicrophone(bOn);
        const uint64_t uCode = rival.GetCode();
        // The list remembers who was talking last frame, so only the change is counted. With
        // values 0, 1, 1, 0 over four frames, the second frame adds the code and sends one event,
        // the third does nothing more, and the fourth removes the code.
        const auto it = std::find(s.talking.begin(), s.talking.end(), uCode);
        if (bOn && it == s.talking.end())
        {
            s.talking.push_back(uCode);
            game.AnalyticsEvent("Communication", "PushToTalkPressed");
        }
        else if (!bOn && it != s.talking.end())
            s.talking.erase(it);
    }
}

// Lets go of the held requests first and then of the services, dependents before what they were
// opened over: finder, storage and confab, then the portal, the bridge and the matron. Slots and
// the invite state are left alone, so the callers set those themselves.
void ReleaseAll()
{
    State& s = S();
    s.priDialogReq.Reset();
    s.dialogReq.Reset();
    s.pendingDialogReq.Reset();
    s.mainMenuReq.Reset();
    s.inviteTicket.Reset();
    s.contentTicket.Reset();
    s.invitedGamer.Reset();
    s.finder.Reset();
    s.storage.Reset();
    s.confab.Reset();
    s.portal.Reset();
    s.bridge.Reset();
    s.matron.Reset();
}

void OpenBridge()
{
    State& s = S();
    // The command line's choices reach the target as it signs in.
    XPlatform::OnlineOverrides overrides;
    overrides.account = GameOptions::GetText("OnlineAccount");
    overrides.service = GameOptions::GetText("OnlineService");
    overrides.keyFile = GameOptions::GetText("OnlineKey");
    XPlatform::SetOnlineOverrides(overrides);
    // The overrides must be set before this call, as the bridge starts opening here.
    s.bridge.Open(XPlatform::Object(s.matron), GameOptions::GetText("PlatformTarget"));
}

void OpenPortalOverBridge(const XtsVector<XPlatform::Login>& logins)
{
    State& s = S();
    s.portal.Open(XPlatform::Object(s.bridge), logins);
}
} // namespace

// The state is built on the first call and is the same object for every caller.
State& S()
{
    static State s_State;
    return s_State;
}

PlatformGame& Game()
{
    return g_pGame ? *g_pGame : g_NotThere;
}

// Searches a fresh list from the portal on every call; invalid handles are skipped before their
// code is read.
XPlatform::Gamer FindPortalGamer(uint64_t uCode)
{
    const XtsVector<XPlatform::Gamer> gamers = S().portal.GetGamers();
    for (const XPlatform::Gamer& gamer : gamers)
        if (gamer.IsValid() && gamer.GetCode() == uCode)
            return gamer;
    return {};
}

XString LookUp(const char* pszIdent)
{
    XString text;
    // A null or empty identifier never reaches the game, and a failed lookup returns a new string,
    // so anything left in the output by the attempt is dropped.
    if (!pszIdent || !*pszIdent || !Game().LookUpText(pszIdent, text))
        return XString();
    return text;
}

void Step_OpenMatron()
{
    State& s = S();
    s.matron.Open("scripts:/AppletConfig.txt");
    s.serviceSlot = &Step_Matron;
}

// The matron, bridge and portal steps open their service again when a
// recovery emptied its handle.
void Step_Matron()
{
    State& s = S();
    if (!s.matron.IsValid())
    {
        Step_OpenMatron();
        return;
    }
    const XPlatform::Result uResult = s.matron.GetResult();
    // Staying in the slot is the wait: the step runs again on a later frame. A failure also
    // returns here and is left to the health check.
    if (uResult != XPlatform::kResult_Running)
        return;
    // Without the automatic bridge the chain skips portal and storage and goes straight to the
    // invite step.
    if (!s.matron.IsAutoBridge())
    {
        s.serviceSlot = &Step_Invite;
        return;
    }
    OpenBridge();
    s.serviceSlot = &Step_Bridge;
}

void Step_Bridge()
{
    State& s = S();
    // An empty handle means a recovery took the bridge away. The step goes back to the matron if
    // that is not running, reopens the bridge if it is and opens bridges by itself, and otherwise
    // moves on to invites.
    if (!s.bridge.IsValid())
    {
        if (s.matron.GetResult() != XPlatform::kResult_Running)
            s.serviceSlot = &Step_Matron;
        else if (s.matron.IsAutoBridge())
            OpenBridge();
        else
            s.serviceSlot = &Step_Invite;
        return;
    }
    if (s.bridge.GetResult() != XPlatform::kResult_Running)
        return;
    if (s.bridge.IsAutoPortal())
    {
        OpenPortalOverBridge({});
        s.serviceSlot = &Step_Portal;
    }
    else
        s.serviceSlot = &Step_Invite;
}

void Step_Portal()
{
    State& s = S();
    if (!s.portal.IsValid())
    {
        // Without "auto_portal" the open-portal helper opens it when a user
        // signs in again.
        if (s.bridge.GetResult() == XPlatform::kResult_Running && s.bridge.IsAutoPortal())
            OpenPortalOverBridge({});
        else if (!s.bridge.IsValid())
            s.serviceSlot = &Step_Bridge;
        return;
    }
    if (s.portal.GetResult() != XPlatform::kResult_Running)
        return;
    SendInviteCheck();
    // Storage is opened over the portal, so this has to wait until the portal runs.
    s.storage.Open(XPlatform::Object(s.portal));
    s.serviceSlot = &Step_Storage;
}

void Step_Storage()
{
    State& s = S();
    // Only the pending state is waited for. A failed storage also lets the chain move on, and the
    // health check picks the failure up.
    if (s.storage.GetResult() == XPlatform::kResult_Pending)
        return;
    s.serviceSlot = &Step_Invite;
}

void Step_Recovery()
{
    State& s = S();
    const char* pszName = nullptr;
    uint32_t uSeverity = 0;
    // A result without a known name gets severity 0, which takes the fullest path: everything is
    // closed and reopened.
    if (!XPlatform::GetResultName(s.status, &pszName, &uSeverity))
        uSeverity = 0;
    // Kept in the state because Step_Reopen chooses its path by it on a later frame.
    s.severity = static_cast<uint8_t>(uSeverity);
    // Below 2 everything is released and reopened: every service is failed
    // first, so none is destroyed while it still runs.
    const bool bAll = uSeverity < 2;
    FailService(s.confab);
    FailService(s.finder);
    // The higher the severity, the deeper the closing goes. At 3 only the confab and finder are
    // closed, at 5 the portal and bridge go too while the matron stays, and at 1 everything is
    // closed.
    if (bAll || uSeverity >= 4)
        FailService(s.portal);
    if (bAll || uSeverity >= 5)
        FailService(s.bridge);
    if (bAll || uSeverity >= 6)
        FailService(s.matron);
    // Returning leaves this step in the slot, so it repeats until nothing is pending. The failed
    // status stays in place meanwhile, which keeps the health check from starting another
    // recovery.
    if (IsPending(s.matron.GetResult()) || IsPending(s.bridge.GetResult()) || IsPending(s.portal.GetResult()) ||
        IsPending(s.confab.GetResult()) || IsPending(s.storage.GetResult()))
        return;
    // Below 2 these three tests empty nothing; Step_Reopen then calls ReleaseAll instead.
    if (uSeverity >= 2)
    {
        s.confab.Reset();
        s.finder.Reset();
    }
    if (uSeverity >= 4)
    {
        s.storage.Reset();
        s.portal.Reset();
    }
    if (uSeverity >= 5)
        s.bridge.Reset();
    if (uSeverity >= 6)
        s.matron.Reset();
    // A service that failed is emptied whatever the severity, so the reopen
    // opens it again rather than meeting its failure at every check; the
    // storage lives under the portal and goes with it.
    DropFailed(s.confab);
    DropFailed(s.storage);
    DropFailed(s.portal);
    DropFailed(s.bridge);
    DropFailed(s.matron);
    if (!s.portal.IsValid())
        s.storage.Reset();
    // A dialog request that is still held gets its step back, and since the dialog slot goes
    // before the service slot, the reopen waits while that slot is filled.
    if ((s.dialogReq.IsValid() || s.pendingDialogReq.IsValid()) && !g_UiLock)
        s.dialogSlot = &Step_ShowDialog;
    s.serviceSlot = &Step_ReopenDelay;
}

// Spends one turn of the service slot doing nothing else, so a pump of the matron falls between
// the recovery and the reopen.
void Step_ReopenDelay()
{
    S().serviceSlot = &Step_Reopen;
}

void Step_Reopen()
{
    State& s = S();
    PlatformGame& game = Game();
    const bool bExit = game.GetGameGoal() == PlatformGame::kState_Exit;
    // Services are reopened only from the front end, so a recovery that starts during a match
    // waits here until the match is left. A game on its way out does not wait.
    if (!bExit && game.GetGameState() != PlatformGame::kState_FrontEnd)
        return;
    // A pending status arms the health check in Update again.
    s.status = XPlatform::kResult_Pending;
    const uint8_t uSeverity = s.severity;
    if (uSeverity < 2)
    {
        ReleaseAll();
        s.invite = kInvite_Idle;
        // When the game is exiting, the empty slot keeps the services from being opened once more.
        s.serviceSlot = bExit ? nullptr : &Step_OpenMatron;
    }
    else if (uSeverity <= 6)
    {
        // The step of the first service the recovery emptied: 2 and 3 the
        // invite step, 4 the portal's, 5 the bridge's, 6 the matron's.
        if (!s.matron.IsValid())
            s.serviceSlot = &Step_Matron;
        else if (!s.bridge.IsValid() && s.matron.IsAutoBridge())
            s.serviceSlot = &Step_Bridge;
        else if (!s.portal.IsValid() && s.bridge.IsValid())
            s.serviceSlot = &Step_Portal;
        else
            s.serviceSlot = &Step_Invite;
    }
    else
    {
        // Above 6 the platform is given up: nothing is reopened and the game is asked to exit,
        // unless that is already its goal.
        s.serviceSlot = nullptr;
        if (!bExit)
            game.RequestGameState(PlatformGame::kState_Exit);
        ReleaseAll();
        s.invite = kInvite_Idle;
    }
}
} // namespace Internal

using namespace Internal;

// Only the pointer is kept, so the game object must outlive its use here or be replaced with null
// first.
void SetPlatformGame(PlatformGame* pGame)
{
    g_pGame = pGame;
}

PlatformGame& GetPlatformGame()
{
    return Game();
}

void Init()
{
    State& s = S();
    QOR_CHECK(s.serviceSlot == nullptr, "g_Pump == 0");
    XPlatform::SetAllRealmLevels(2);
    XPlatform::RaiseRealm("Achievements");
    XPlatform::RaiseRealm("ProgressTracking");
    Script::Datum::Init();
    // The state holds this configuration until Term releases it.
    s.pConfig = Script::Datum::Load("scripts:/Platform.txt");
    QOR_CHECK(s.pConfig != nullptr, "g_Config != 0");
    s.status = XPlatform::kResult_Pending;
    s.severity = 0;
    s.codaCount = 0;
    s.shuttingDown = false;
    s.pausedByPlatform = false;
    s.portalWasRunning = false;
    s.contentInstalled = false;
    s.mainMenuDeferred = false;
    s.invite = kInvite_Idle;
    // With the other two slots empty, the Update at the end of Init runs this step at once.
    s.serviceSlot = &Step_OpenMatron;
    s.priSlot = nullptr;
    s.dialogSlot = nullptr;
    QOR_CHECK(!s.dialogCreated, "!g_FeDialog");
    s.dialogCreated = true;
    s.codaShown = false;
    s.pendingLobby = 0;
    // Must be set before the Update below, which otherwise returns without doing anything.
    s.initialised = true;
    Update();
}

void StartShutdown()
{
    State& s = S();
    s.shuttingDown = true;
    if (s.matron.IsValid())
        s.matron.Close();
}

bool IsBusy()
{
    const State& s = S();
    return s.initialised && s.matron.IsValid() && s.matron.IsBusy();
}

void Term()
{
    State& s = S();
    // Makes a second call harmless, as the first one clears the flag.
    if (!s.initialised)
        return;
    // The matron is closed before ReleaseAll drops its handle.
    StartShutdown();
    ReleaseAll();
    s.serviceSlot = nullptr;
    s.priSlot = nullptr;
    s.dialogSlot = nullptr;
    s.invite = kInvite_Idle;
    // The configuration is a Datum, so it is released before the Datum system itself ends.
    if (s.pConfig)
    {
        s.pConfig->Release();
        s.pConfig = nullptr;
    }
    Script::Datum::Term();
    QOR_CHECK(s.dialogCreated, "g_FeDialog");
    s.dialogCreated = false;
    s.initialised = false;
}

void Update()
{
    State& s = S();
    if (!s.initialised)
        return;
    // 1. A portal that stopped closes the dialogs that are up, unanswered.
    const XPlatform::Result uPortal = s.portal.GetResult();
    if (s.portalWasRunning && uPortal != XPlatform::kResult_Running && uPortal != XPlatform::kResult_Pending)
        CloseDialogsWithoutAnswer();
    // Remembered for the next frame, so the dialogs are closed once when the portal stops and not
    // on every frame after it.
    s.portalWasRunning = s.portal.IsValid() && uPortal == XPlatform::kResult_Running;
    // 2. One step.
    if (s.priSlot)
        s.priSlot();
    else if (s.dialogSlot)
        s.dialogSlot();
    else if (s.serviceSlot)
        s.serviceSlot();
    // 3. The pages the switch queued for the game, and the involvement of
    // a match being played.
    s.matron.Pump();
    MarkPlayingGamers();
    // 4. The health check, while no dialog request is held and no recovery
    // runs.
    const bool bHeld = s.priDialogReq.IsValid() || s.dialogReq.IsValid() || s.pendingDialogReq.IsValid();
    // The second test is false from a failure until Step_Reopen sets the status back to pending,
    // so one failure starts one recovery.
    if (!bHeld && IsUnfinished(s.status))
    {
        // The order decides which failure is reported when several services fail together: the
        // matron's comes before the bridge's, and so on down the list.
        const XPlatform::Result results[] = {s.matron.GetResult(), s.bridge.GetResult(), s.portal.GetResult(),
                                             s.confab.GetResult(), s.storage.GetResult()};
        for (XPlatform::Result uResult : results)
        {
            // Stored before the test so that Step_Recovery finds the failing result here. When
            // nothing failed, the status ends up as the storage's result, the last one checked.
            s.status = uResult;
            if (!IsUnfinished(uResult))
            {
                // This frame's step has already run, so the recovery starts on a later Update, and
                // requests, voice and online work are skipped for this frame.
                s.serviceSlot = &Step_Recovery;
                return;
            }
        }
    }
    // 5. Requests; a dialog request taken ends the frame's work.
    if (!HandleRequests())
        return;
    // 6. Voice: push-to-talk of the session's local players.
    PushToTalk();
    // 7. The online match's per-frame work.
    Game().NetGameStep();
}

XPlatform::Matron GetMatron()
{
    return S().matron;
}
XPlatform::Bridge GetBridge()
{
    return S().bridge;
}
XPlatform::Portal GetPortal()
{
    return S().portal;
}
XPlatform::Storage GetStorage()
{
    return S().storage;
}
XPlatform::Confab GetConfab()
{
    return S().confab;
}
XPlatform::Finder GetFinder()
{
    return S().finder;
}

void OpenFinder(const XPlatform::Portal& portal, const XtsVector<XPlatform::Gamer>& gamers,
                const XPlatform::Docket& search)
{
    S().finder.Open(portal, gamers, search);
}

void OpenConfab(const XPlatform::Portal& portal, const XPlatform::Match& match)
{
    S().confab.Open(portal, match);
}

void OpenPortal(const XtsVector<XPlatform::Login>& logins)
{
    State& s = S();
    // If either condition fails, nothing is opened and the service slot keeps its step.
    if (!QOR_CHECK(!s.portal.IsValid(), "!g_Portal.IsValid()") ||
        !QOR_CHECK(s.bridge.GetResult() == XPlatform::kResult_Running,
                   "g_Bridge.GetResult() == XPlatform::kResult_Running"))
        return;
    OpenPortalOverBridge(logins);
    // Puts the chain back at the portal, so the invite check and the storage follow as they do at
    // start-up.
    s.serviceSlot = &Step_Portal;
}

void SetStateFlags()
{
    State& s = S();
    s.confab.Close();
    s.finder.Close();
}

void SetFinderCanAdvertise(bool bAdvertise)
{
    State& s = S();
    XPlatform::Docket page = s.matron.CreateDocket("FinderCanAdvertise");
    page.SetBool("Advertise", bAdvertise);
    s.matron.Send(page);
}

void SetNamedValue(const char* pszName, const char* pszValue)
{
    State& s = S();
    XPlatform::Docket page = s.matron.CreateDocket("TargetSetNamedValue");
    page.SetString("Name", pszName);
    page.SetString("Value", pszValue);
    s.matron.Send(page);
}

void LockUi()
{
    // The lock is a flag and does not count, so locks must not be nested: one unlock frees it
    // however often it was taken.
    QOR_CHECK(!g_UiLock, "!g_UiLock");
    g_UiLock = 1;
}

void UnlockUi()
{
    QOR_CHECK(g_UiLock, "g_UiLock");
    g_UiLock = 0;
}

bool IsUiLocked()
{
    return g_UiLock != 0;
}

void SetPendingLobby(uint64_t uLobbyId)
{
    S().pendingLobby = uLobbyId;
}

bool IsPlatformDialogUp()
{
    return IsDialogStep(S().dialogSlot) || IsPriStep(S().priSlot);
}

bool IsInviteAccepted()
{
    const XPlatform::Gopher& ticket = S().inviteTicket;
    return ticket.IsValid() && ticket.GetResult() == XPlatform::kResult_Success;
}

void BeginCoda()
{
    ++S().codaCount;
}

void EndCoda()
{
    State& s = S();
    // The count is unsigned, so taking one from 0 would wrap to 4294967295; an unmatched call
    // leaves it at 0.
    if (QOR_CHECK(s.codaCount > 0, "g_InviteCodaCount > 0"))
        --s.codaCount;
}

uint32_t GetCodaCount()
{
    return S().codaCount;
}

XPlatform::Result GetStatus()
{
    return S().status;
}

uint8_t GetSeverity()
{
    return S().severity;
}

InviteState GetInviteState()
{
    return S().invite;
}

XPlatform::Gamer GetInvitedGamer()
{
    return S().invitedGamer;
}

namespace
{
void HookInit()
{
    Init();
}
void HookShutdown()
{
    StartShutdown();
}
// One pump while the matron still ends; the bridge closes once it has.
bool HookUpdate()
{
    Update();
    if (IsBusy())
        return true;
    // Reached only when the matron is no longer busy. Term clears the initialised flag, so later
    // calls pass straight through and return false.
    if (S().shuttingDown)
        Term();
    return false;
}
void HookFrame()
{
    Update();
}
// The online service's player chose the language they run the game in;
// without it (the local target, or a service not reached) the game keeps
// its own.
const char* HookGetLanguage()
{
    Steam::ISteamApps* pApps = Steam::SteamApps();
    return pApps ? pApps->GetCurrentGameLanguage() : nullptr;
}
} // namespace

void InstallHooks()
{
    GamePlatformHooks hooks;
    hooks.pfnInit = &HookInit;
    hooks.pfnSetPendingLobby = &SetPendingLobby;
    hooks.pfnStartShutdown = &HookShutdown;
    hooks.pfnUpdate = &HookUpdate;
    hooks.pfnGetLanguage = &HookGetLanguage;
    SetGamePlatformHooks(hooks);
    // Both routes end in Update. HookUpdate also reports whether the matron is still busy and
    // finishes the shutdown, while this one only pumps.
    TaskManHooks::SetPlatformUpdate(&HookFrame);
}

void RemoveHooks()
{
    // Default hooks replace the whole set at once. The services are not closed by this; that is
    // left to Term.
    SetGamePlatformHooks(GamePlatformHooks());
    TaskManHooks::SetPlatformUpdate(nullptr);
}
} // namespace Platform
