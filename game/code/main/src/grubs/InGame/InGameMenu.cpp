/*
 * Runs the in-game pause menu, from opening it over the match to resuming, restarting or leaving.
 * InGameHelper decides whether and for whom the menu opens and handles the HUD and the pause,
 * while InGameMenu owns the screens, the focus and the confirmation dialog. Waiting is done by
 * pumps: the menu item's handler is swapped between OnItemEvent, OnDialogResult and OnExitSaved,
 * and each of them requests another pump while it still has something to wait for. Init must come
 * before Open, and Close finishes only on the pump that follows it. The state is kept in
 * file-level variables, so there is one menu at a time.
 */
#include "grubs/InGame/InGameMenu.h"

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeFrontEndHooks.h"
#include "grubs/Gui/FeGlobalAnimImpl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/InGame/HudMan.h"
#include "grubs/InGame/InstantReplay.h"
#include "grubs/InGame/InGameTime.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/FadeMan.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/PropertyInput.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/XPlatformServices.h"

namespace
{
typedef void (*Callback)();

Gui::GridItem g_Blank;
Gui::GridItem g_Menu;
Gui::Hash g_MenuName;
// Set by Open and cleared by ClearActive on the pump after Close, not by Close itself. In between,
// the menu is already hidden but still counts as active, so Open refuses.
bool g_bActive = false;
FeStandardDialog* g_Dialog = nullptr;
bool g_bRestartAllowed = true;
const Gui::Hash kDefaultChoice;
// The choice the open confirmation is about, "Restart" or "ExitGame"; kDefaultChoice when no
// question is pending.
Gui::Hash g_Pending;
// Called once by Close, which empties it before the call. Shutdown drops it without calling it.
Callback g_pfnClose = nullptr;
// A single slot that OnItemEvent runs on every pump until it is emptied. Setting it replaces
// whatever was waiting: Close thereby ends the polling for the leaderboards.
Callback g_pfnDeferred = nullptr;
// The menu's user and the item that user had in focus before it opened,
// given back when it closes.
uint32_t g_uUser = 0;
Gui::BaseItem g_PreviousFocus;

// The leaderboards request: one at a time, for the user who asked.
bool g_bLeaderboardsPending = false;
uint32_t g_uLeaderboardsUser = 0;
LeaderboardsAccess g_DefaultLeaderboards;
// Never null: Set puts the default object back when given null, so callers need no check.
LeaderboardsAccess* g_pLeaderboards = &g_DefaultLeaderboards;
XPlatform::Gopher g_LeaderboardsTicket;

// Can be called at any time: without a pending request it does nothing but clear the flag again.
void ReleaseLeaderboardsRequest()
{
    if (g_bLeaderboardsPending)
        g_pLeaderboards->Release();
    g_bLeaderboardsPending = false;
}

// With no GameState the answer is false, so the menu stays up.
bool IsExitTheGoal()
{
    const GameState* pState = GameState::GetInstance();
    return pState && pState->GetGoal() == kGameState_Exit;
}
bool (*g_pfnIsGameEnding)() = &IsExitTheGoal;

// The helper's side.
int32_t g_InGameMenuLock = 0;
// Whether this menu paused the match, so that closing gives back exactly
// what opening took.
bool g_bPausedByMenu = false;

// The kind is tested before the cast, since handlers receive events of several kinds; an event
// that carries no item gives null.
Gui::BaseItemImpl* EventItem(Gui::BaseEventImpl* pEvent)
{
    return pEvent->IsKindOf(Gui::ItemEventImpl::g_TypeId) ? static_cast<Gui::ItemEventImpl*>(pEvent)->GetItem()
                                                           : nullptr;
}

// An unknown channel name gives a negative index and matches nothing, even if an event carried the
// same negative number.
bool IsChannel(Gui::BaseEventImpl* pEvent, const char* pszChannel)
{
    if (!pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId))
        return false;
    const int32_t nWanted = FindInputChannel(pszChannel);
    return nWanted >= 0 && static_cast<Gui::InputEventImpl*>(pEvent)->GetChannel() == nWanted;
}

void RequestPump()
{
    if (g_Menu.Get())
        g_Menu->RequestPump();
}

void ClearActive()
{
    g_bActive = false;
    g_pfnDeferred = nullptr;
}

// ModifyFlags takes the flags to clear first and the flags to set second, so showing passes (0,
// Visible) and hiding passes (Visible, 0).
void SetShown(const Gui::GridItem& item, bool bShown)
{
    if (item.Get())
        item->ModifyFlags(bShown ? 0u : uint32_t(Gui::kBaseFlag_Visible), bShown ? uint32_t(Gui::kBaseFlag_Visible) : 0u);
}

void SignalTurnEnder(int32_t nSignal)
{
    if (BaseTurnEnder* p = BaseTurnEnder::GetInstance())
        p->Signal(nSignal);
}

// Puts the question to the users in the backdrop's mask, which Open set to the menu's user alone.
// From here the menu's events go to OnDialogResult, which polls the dialog; OnItemEvent, and with
// it the deferred callback, rests until there is an answer.
void ShowConfirmation(const char* pszTitle, const char* pszText, const char* pszButtonA, Gui::Hash choice)
{
    if (!g_Dialog || !g_Blank.Get())
        return;
    g_Dialog->Show(Gui::ListItem(g_Blank.Get()), g_Blank->GetUserMask(), pszTitle, pszText, pszButtonA,
                   "Gui.Common.Cancel", Gui::Text(), true, FeStandardDialog::kHighlight_Default, nullptr, nullptr);
    g_Pending = choice;
    if (g_Menu.Get())
        g_Menu->SetHandler(&InGameMenu::OnDialogResult);
    RequestPump();
}
} // namespace

// ---- the leaderboards' platform side ----

bool LeaderboardsAccess::IsAvailable(uint32_t uGuiUser)
{
    // Needs a valid portal, a gamer behind the GUI user, and a front end that can change screens;
    // without the last, a granted request could show nothing.
    return Platform::GetPortal().IsValid() && UserMan::GetGamerByGuiUser(int32_t(uGuiUser)).IsValid() &&
           FeGetFrontEndHooks().pfnGotoScreen != nullptr;
}

// Returns false without touching the ticket when the gamer or the page is missing. The caller
// marks the request as pending only on true.
bool LeaderboardsAccess::Send(uint32_t uGuiUser)
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(int32_t(uGuiUser));
    XPlatform::Docket page = Platform::GetMatron().CreateDocket("PortalLeaderboardsAccessReq");
    if (!gamer.IsValid() || !page.IsValid() || !page.SetUint64("GamerCode", gamer->GetGamerCode()))
        return false;
    g_LeaderboardsTicket = Platform::GetPortal().Send(page);
    return g_LeaderboardsTicket.IsValid();
}

// A ticket that is neither busy nor valid counts as failed, so the caller's polling comes to an
// end in every case but a running request.
LeaderboardsAccess::Progress LeaderboardsAccess::Poll()
{
    if (g_LeaderboardsTicket.IsBusy())
        return kRunning;
    return g_LeaderboardsTicket.IsValid() && g_LeaderboardsTicket.GetResult() == XPlatform::kResult_Success ? kSucceeded
                                                                                                           : kFailed;
}

void LeaderboardsAccess::Release()
{
    g_LeaderboardsTicket.Reset();
}

void LeaderboardsAccess::ShowScreen(uint32_t uGuiUser)
{
    FeRequestScreen(Gui::Hash("LeaderboardGameModeInGame"), 1.5f, uGuiUser);
}

void LeaderboardsAccess::Set(LeaderboardsAccess* pAccess)
{
    g_pLeaderboards = pAccess ? pAccess : &g_DefaultLeaderboards;
}

LeaderboardsAccess& LeaderboardsAccess::Get()
{
    return *g_pLeaderboards;
}

namespace InGameMenu
{
// The network game is tested first, so a network round of kind 2 still gets "ScreenPause".
// Offline, kind 2 gets "ScreenPauseSinglePlayer" and other kinds "ScreenPauseOffline".
const char* ScreenName(bool bNetworkGame, uint32_t uRoundKind)
{
    if (bNetworkGame)
        return "ScreenPause";
    return uRoundKind == 2 ? "ScreenPauseSinglePlayer" : "ScreenPauseOffline";
}

// Builds the screens hidden and resets the state for a new round. If the main item or the pause
// screen is missing, g_Menu stays empty and Open later returns without doing anything.
void Init()
{
    Gui::GridItem main = Gui::GetMainItem();
    if (main.IsValid())
    {
        g_Blank = Gui::GridItem(Gui::ListItem(main.Get()).CreateChild(Gui::Hash("BlankScreen")));
        // The backdrop hands the focus to its last child, the menu: the
        // GUI's focus pass then keeps the menu's user on the menu.
        if (g_Blank.Get())
            g_Blank->ModifyFlags(0, Gui::kBaseFlag_FocusChildren | Gui::kBaseFlag_FocusLast);
    }
    const char* pszScreen = ScreenName(MatchSpec::GetIsNetworkGame(), MatchSpec::GetCurrentRoundKind());
    g_MenuName = Gui::Hash(pszScreen);
    if (g_Blank.Get())
        g_Menu = Gui::GridItem(Gui::ListItem(g_Blank.Get()).CreateChild(g_MenuName, &OnItemEvent));
    QOR_CHECK(g_Menu.Get() != nullptr, "the pause screen is in the GUI data");
    // Hiding the backdrop is enough to start with; Open shows both the backdrop and the menu.
    SetShown(g_Blank, false);
    if (!QOR_CHECK(g_Dialog == nullptr, "g_Dialog == 0 && \"Leaking a FEStandardDialog @ InGameMenu::Init()\""))
        delete g_Dialog;
    // Owned here: Shutdown closes and deletes it, so each Init needs a Shutdown before the next
    // one.
    g_Dialog = new FeStandardDialog;
    g_bActive = false;
    g_bRestartAllowed = true;
    g_Pending = kDefaultChoice;
    g_pfnDeferred = nullptr;
    g_pfnClose = nullptr;
}

void Shutdown()
{
    if (g_Dialog)
    {
        g_Dialog->Close();
        delete g_Dialog;
        g_Dialog = nullptr;
    }
    // Nothing deferred may run for a menu that is gone, and no request
    // may answer it.
    ReleaseLeaderboardsRequest();
    g_pfnDeferred = nullptr;
    g_pfnClose = nullptr;
    g_bActive = false;
    g_PreviousFocus = Gui::BaseItem();
    // The menu goes before the backdrop that is its parent. The global is emptied before Kill,
    // while the local handle still refers to the item, so code that runs during Kill finds no
    // menu.
    for (Gui::GridItem* p : {&g_Menu, &g_Blank})
        if (p->Get())
        {
            Gui::BaseItem item(p->Get());
            *p = Gui::GridItem();
            item.Kill();
        }
}

bool IsActive()
{
    return g_Menu.Get() && g_bActive;
}

void SetRestartAllowed(bool bAllowed)
{
    g_bRestartAllowed = bAllowed;
}

bool IsRestartAllowed()
{
    return g_bRestartAllowed;
}

// Shows the menu for one user and moves that user's focus to it. It does not pause the match:
// OpenInGameMenu does so after checking IsActive, because this method can return without opening.
void Open(uint32_t uGuiUser)
{
    if (!QOR_CHECK(!g_bActive, "!g_bActive") || !g_Menu.Get() || !g_Blank.Get())
        return;
    g_bActive = true;
    g_Pending = kDefaultChoice;
    FePushPopupScreen(Gui::ListItem(g_Blank.Get()), g_MenuName);
    // One bit per user: user 2 gives mask 4. A number of 8 or more falls back to user 0 and mask
    // 1, which keeps the shift in range.
    const uint32_t uMask = 1u << (uGuiUser < 8 ? uGuiUser : 0);
    QOR_CHECK(uMask < 256, "UserMask < 256");
    g_Blank->SetUserMask(uMask);
    SetShown(g_Blank, true);
    SetShown(g_Menu, true);
    g_pfnClose = &InGameHelper::OnInGameMenuClosed;
    // The player's presses go to the menu, starting on its first item.
    g_uUser = uGuiUser < 8 ? uGuiUser : 0;
    if (g_uUser < Gui::kMaxUsers)
    {
        // Must be read before the focus moves to "ResumeGame", or Close would give the focus back
        // to the menu itself.
        g_PreviousFocus = Gui::GetUserFocus(g_uUser);
        if (Gui::BaseItemImpl* pFirst = g_Menu->FindChild(Gui::Hash("ResumeGame")))
            Gui::SetUserFocus(g_uUser, pFirst);
    }

    // When restarting is not allowed, clearing the flag is not enough: the neighbours' links are
    // changed too, so that down from "ResumeGame" goes to "HelpAndOptions" and up leads back. Both
    // cases set the links in full, since an earlier opening may have left the other ones.
    if (Gui::BaseItemImpl* pRestart = g_Menu->FindChild(Gui::Hash("Restart")))
    {
        Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(g_Menu.Get());
        if (g_bRestartAllowed)
        {
            pRestart->ModifyFlags(0, Gui::kBaseFlag_Active);
            if (pForm)
            {
                pForm->SetNavDown(Gui::Hash("ResumeGame"), Gui::Hash("Restart"));
                pForm->SetNavUp(Gui::Hash("HelpAndOptions"), Gui::Hash("Restart"));
            }
        }
        else
        {
            pRestart->ModifyFlags(Gui::kBaseFlag_Active, 0);
            if (pForm)
            {
                pForm->SetNavDown(Gui::Hash("ResumeGame"), Gui::Hash("HelpAndOptions"));
                pForm->SetNavUp(Gui::Hash("HelpAndOptions"), Gui::Hash("ResumeGame"));
            }
        }
    }
    // The leaderboards can be chosen only when they can be shown: else the
    // item is drawn but passed over.
    if (Gui::BaseItemImpl* pBoards = g_Menu->FindChild(Gui::Hash("Leaderboards")))
    {
        const bool bAvailable = g_pLeaderboards->IsAvailable(g_uUser);
        pBoards->ModifyFlags(bAvailable ? 0u : uint32_t(Gui::kBaseFlag_Active),
                             bAvailable ? uint32_t(Gui::kBaseFlag_Active) : 0u);
        // It is the last item: down from "ExitGame" leads to it or nowhere.
        if (Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(g_Menu.Get()))
            pForm->SetNavDown(Gui::Hash("ExitGame"), bAvailable ? Gui::Hash("Leaderboards") : Gui::Hash(Gui::kHashEmpty));
    }
    if (EffectsMan* pEffects = EffectsMan::GetInstance())
        pEffects->AddEffectRequest("Popup", 0);
    if (FadeMan* pFade = FadeMan::GetInstance())
        pFade->HideOverlay(true);
    // The menu's pumps watch for the game being asked to end.
    RequestPump();
}

// Takes back what Open did: pop-ups, handler, focus, effect and overlay. The active flag is left
// to ClearActive on the next pump.
void Close()
{
    if (!QOR_CHECK(g_bActive, "g_bActive"))
        return;
    if (g_Blank.Get())
    {
        // Index of the topmost screen. With the menu at index 1 and a dialog at 2, the loop pops
        // the dialog, stops at 1, and the menu is popped by name after it. Empty entries are
        // stepped over.
        const int32_t nBlank = int32_t(FeGetScreenDepth()) - 1;
        // Down to the backdrop's entry, then the menu itself when on top.
        for (int32_t n = nBlank; n >= 0; --n)
        {
            Gui::BaseItemImpl* pTop = FeGetScreen(uint32_t(n));
            if (pTop == g_Blank.Get() || pTop == g_Menu.Get())
                break;
            if (pTop)
                FePopPopupScreen(pTop->GetName());
        }
        FePopPopupScreen(g_MenuName);
    }
    // Close can be reached while OnDialogResult or OnExitSaved is installed; the next opening
    // needs OnItemEvent again.
    if (g_Menu.Get())
        g_Menu->SetHandler(&OnItemEvent);
    // The answer to a leaderboards request would have no menu to come
    // back to.
    ReleaseLeaderboardsRequest();
    g_pfnDeferred = &ClearActive;
    RequestPump();
    SetShown(g_Blank, false);
    g_Pending = kDefaultChoice;
    if (g_uUser < Gui::kMaxUsers)
    {
        Gui::SetUserFocus(g_uUser, g_PreviousFocus.Get());
        g_PreviousFocus = Gui::BaseItem();
    }
    // The pointer is copied and cleared first, so the callback cannot be run a second time from
    // within itself or by a later Close.
    if (Callback pfn = g_pfnClose)
    {
        g_pfnClose = nullptr;
        pfn();
    }
    if (EffectsMan* pEffects = EffectsMan::GetInstance())
        pEffects->WithdrawEffectRequest("Popup", 15);
    // With a restart signalled, the overlay stays hidden. This works only if the signal is given
    // before Close, as OnDialogResult does.
    const BaseTurnEnder* pEnder = BaseTurnEnder::GetInstance();
    if (!(pEnder && pEnder->GetSignal() == BaseFlowEnder::kSignal_Restart))
        if (FadeMan* pFade = FadeMan::GetInstance())
            pFade->HideOverlay(false);
}

// Pops the screens lying above the menu, topmost first, and makes the menu visible again, also
// when the exit path had hidden it. Unlike Close, it stops at an empty entry.
void ShowAgain()
{
    if (!g_Menu.Get())
        return;
    for (int32_t n = int32_t(FeGetScreenDepth()) - 1; n >= 0; --n)
    {
        Gui::BaseItemImpl* pTop = FeGetScreen(uint32_t(n));
        if (!pTop || pTop == g_Menu.Get())
            break;
        FePopPopupScreen(pTop->GetName());
    }
    SetShown(g_Menu, true);
}

// The menu's normal handler. Pumps drive the deferred callback and the watch for the game's end;
// the other events are button choices, back, and the menu key.
bool OnItemEvent(Gui::BaseItemImpl*, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    // Runs before the active test below. After Close this calls ClearActive, so the same pump
    // already sees an inactive menu, asks for no further pump, and does not start Leave again for
    // a game that is ending.
    if (nType == Gui::kGuiEvent_Pump && g_pfnDeferred)
        g_pfnDeferred();
    if (nType == Gui::kGuiEvent_Pump && g_bActive)
    {
        if (g_pfnIsGameEnding())
        {
            // No pump is requested here, since Leave requests its own for OnExitSaved.
            Leave();
            return true;
        }
        RequestPump();
    }
    if (nType == Gui::kGuiEvent_ButtonActivated)
    {
        Gui::BaseItemImpl* pChosen = EventItem(pEvent);
        const Gui::Hash name = pChosen ? pChosen->GetName() : Gui::Hash();
        if (name == Gui::Hash("ResumeGame"))
            Close();
        else if (name == Gui::Hash("ExitGame"))
            ShowConfirmation("Gui.GameMenu.ExitGame", "Gui.GameMenu.ExitGame.Text", "Gui.GameMenu.ExitGame",
                             Gui::Hash("ExitGame"));
        else if (name == Gui::Hash("Restart"))
            ShowConfirmation("Gui.GameMenu.Restart", "Gui.GameMenu.Restart.Text", "Gui.Common.Continue",
                             Gui::Hash("Restart"));
        else if (name == Gui::Hash("Leaderboards"))
        {
            // One request at a time; a greyed item is not chosen.
            if (!g_bLeaderboardsPending && pChosen->AreAnyFlags(Gui::kBaseFlag_Active) &&
                g_pLeaderboards->Send(g_uUser))
            {
                // Set only after Send has succeeded, so a failed request can be tried again at
                // once. The user is stored with it because the answer arrives on a later pump.
                g_bLeaderboardsPending = true;
                g_uLeaderboardsUser = g_uUser;
                g_pfnDeferred = &OnLeaderboardsReady;
                RequestPump();
            }
        }
        else if (name == Gui::Hash("Back"))
            // "Back" does what the back event does: the menu goes.
            Close();
        else
            return false;
        return true;
    }
    if (nType == kFeEvent_Back)
    {
        if (g_bActive)
            Close();
        return true;
    }
    if (nType == Gui::kGuiEvent_InputClick && IsChannel(pEvent, "UserMenu"))
    {
        // The visibility test matters between Close and its pump: the menu still counts as active
        // then, but the hidden backdrop keeps a second press from closing it again.
        if (IsActive() && g_Blank.Get() && g_Blank->AreAnyFlags(Gui::kBaseFlag_Visible))
            Close();
        return true;
    }
    return false;
}

// Polls the dialog while it is visible and unanswered. Once it has a result, or is no longer
// visible, the pending choice is carried out or dropped.
bool OnDialogResult(Gui::BaseItemImpl*, Gui::BaseEventImpl*)
{
    if (g_Dialog && g_Dialog->GetItem().Get() && g_Dialog->GetItem()->AreAnyFlags(Gui::kBaseFlag_Visible) &&
        g_Dialog->GetResult() == FeStandardDialog::kResult_Waiting)
    {
        // The question goes unanswered when the game is asked to end.
        if (g_pfnIsGameEnding())
            Leave();
        else
            RequestPump();
        return true;
    }
    // Must come before the switch: the exit branch installs OnExitSaved, which this line would
    // otherwise overwrite.
    if (g_Menu.Get())
        g_Menu->SetHandler(&OnItemEvent);
    const int32_t nResult = g_Dialog ? g_Dialog->GetResult() : FeStandardDialog::kResult_Cancelled;
    const Gui::Hash pending = g_Pending;
    g_Pending = kDefaultChoice;
    switch (nResult)
    {
    case FeStandardDialog::kResult_ButtonA:
        if (pending == Gui::Hash("Restart"))
        {
            GetTallyMan().RecordRetry();
            // Both enders are signalled before Close, which reads the turn ender's signal to
            // decide about the overlay.
            SignalTurnEnder(BaseFlowEnder::kSignal_Restart);
            if (BaseRoundEnder* p = BaseRoundEnder::GetInstance())
                p->Signal(BaseFlowEnder::kSignal_Restart);
            Close();
        }
        else if (pending == Gui::Hash("ExitGame"))
        {
            GetTallyMan().RecordQuit();
            if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
                pSaves->TriggerSaveGame();
            // Only the menu is hidden. It stays active, and an offline match stays paused, until
            // OnExitSaved finds the save finished and closes it.
            SetShown(g_Menu, false);
            if (g_Menu.Get())
                g_Menu->SetHandler(&OnExitSaved);
            RequestPump();
        }
        return true;
    case FeStandardDialog::kResult_ButtonB:
    case FeStandardDialog::kResult_Cancelled:
        return true;
    default:
        QOR_CHECK(false, "false && \"unhandled dialog result\"");
        return false;
    }
}

// Installed once a save has been triggered. It asks for pump after pump until the save manager is
// idle, and only then signals the abort, so the match does not end in the middle of the save.
// Without a save manager it goes on at once.
bool OnExitSaved(Gui::BaseItemImpl*, Gui::BaseEventImpl*)
{
    const SaveGameMan* pSaves = SaveGameMan::GetInstance();
    if (pSaves && !pSaves->IsIdle())
    {
        RequestPump();
        return true;
    }
    SignalTurnEnder(BaseFlowEnder::kSignal_Abort);
    if (g_bActive)
        Close();
    else if (g_Menu.Get())
        // Left from outside the menu: the menu is ready for its next opening.
        g_Menu->SetHandler(&OnItemEvent);
    return true;
}

// Polls the request once per pump as the deferred callback. The pump is requested first, so the
// early return for a running request keeps the polling alive. A failure shows nothing and just
// frees the slot for a new request.
void OnLeaderboardsReady()
{
    RequestPump();
    if (!g_bLeaderboardsPending)
    {
        g_pfnDeferred = nullptr;
        return;
    }
    const LeaderboardsAccess::Progress progress = g_pLeaderboards->Poll();
    if (progress == LeaderboardsAccess::kRunning)
        return;
    if (progress == LeaderboardsAccess::kSucceeded)
        g_pLeaderboards->ShowScreen(g_uLeaderboardsUser);
    ReleaseLeaderboardsRequest();
    g_pfnDeferred = nullptr;
}

bool IsLeaderboardsRequestPending()
{
    return g_bLeaderboardsPending;
}

// Leaves without asking, along the same path as a confirmed "ExitGame". It also works while the
// menu is closed, as long as Init has created it.
void Leave()
{
    if (!g_Menu.Get())
        return;
    // A question may still be on screen; its choice is dropped as well, so that no late answer is
    // acted on.
    if (g_Dialog)
        g_Dialog->Close();
    g_Pending = kDefaultChoice;
    GetTallyMan().RecordQuit();
    if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
        pSaves->TriggerSaveGame();
    SetShown(g_Menu, false);
    // The swap also ends the checks for the game's end in the other two handlers, so the quit is
    // recorded and the save triggered once, not on every pump.
    g_Menu->SetHandler(&OnExitSaved);
    RequestPump();
}

// Null restores the built-in query, so the handlers can call the pointer without a check.
void SetGameEndingQuery(bool (*pfnIsGameEnding)())
{
    g_pfnIsGameEnding = pfnIsGameEnding ? pfnIsGameEnding : &IsExitTheGoal;
}

const Gui::GridItem& GetMenuScreen()
{
    return g_Menu;
}
const Gui::GridItem& GetBlankScreen()
{
    return g_Blank;
}
FeStandardDialog* GetDialog()
{
    return g_Dialog;
}
} // namespace InGameMenu

namespace InGameHelper
{
// Opens only with the lock at exactly 0 and no menu active. A negative user means that one is
// chosen here: first the replay's own player, then the user of the game controls.
void OpenInGameMenu(int32_t nGuiUser)
{
    if (InGameMenu::IsActive() || g_InGameMenuLock != 0)
        return;
    HudMan* pHud = HudMan::GetInstance();
    if (pHud)
    {
        pHud->CloseEquipPanel();
        if (!HudIsSimulating())
            pHud->SetComponentShown(kHudComponent_HotSeat, false, false);
    }
    // By default the menu is the game controls' user's: the turn's player
    // (the grub manager's mask holds that user alone).
    // A replay's pop-up belongs to its own player: the menu opens for it.
    if (nGuiUser < 0 && Replay::IsActive() && Replay::HasTempUser())
        nGuiUser = UserMan::GetGuiUser(Replay::GetTempUserToken());
    if (nGuiUser < 0)
    {
        // Takes the lowest set bit: mask 4 gives user 2. An empty mask gives user 0, and the
        // search stops at 7.
        const uint32_t uMask = LogicalGuiInput::GetUserMask(LogicalGuiInput::kChannel_GameControls);
        nGuiUser = 0;
        while (nGuiUser < 7 && uMask != 0 && !(uMask & (1u << nGuiUser)))
            ++nGuiUser;
    }
    InGameMenu::Open(uint32_t(nGuiUser));
    // Open may have refused. Pausing or hiding the HUD then would leave the match stuck, with no
    // menu whose closing undoes it.
    if (!InGameMenu::IsActive())
        return;
    Replay::EnablePopUp(false);
    // A network match runs on behind the menu: neither the pause nor the hiding of the HUD below
    // applies to it.
    if (MatchSpec::GetIsNetworkGame())
        return;
    if (pHud)
        pHud->HideAllComponents();
    // While the menu is up it holds the player's focus: the game controls,
    // which hear the player only through the focus, hear nothing.
    InGameTime::SetMode(InGameTime::kMode_Full);
    InGameTime::Pause();
    g_bPausedByMenu = true;
}

// Undoes OpenInGameMenu. Close reaches it through g_pfnClose, and CloseInGameMenuAndDialogs calls
// it directly.
void OnInGameMenuClosed()
{
    Replay::EnablePopUp(true);
    HudMan* pHud = HudMan::GetInstance();
    if (!MatchSpec::GetIsNetworkGame())
    {
        if (pHud)
            pHud->RestoreAllComponents();
        // Only the pause the menu made is withdrawn: another caller's stays.
        if (g_bPausedByMenu)
        {
            g_bPausedByMenu = false;
            InGameTime::Resume();
        }
    }
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    // The same simulation test as on opening, plus a turn that is still in the hot seat: if that
    // phase ended meanwhile, the component is not brought back.
    if (pHud && pTurn && pTurn->GetInHotSeat() && !HudIsSimulating())
    {
        pHud->SetComponentShown(kHudComponent_HotSeat, true, false);
        if (HudBase* p = pHud->GetElement(kHudComponent_HotSeat))
            p->Show(false);
    }
}

void CloseInGameMenuAndDialogs()
{
    // Called by hand and first, because Shutdown clears the close callback without running it and
    // the match would stay paused.
    OnInGameMenuClosed();
    InGameMenu::Shutdown();
}

void CloseInGameMenu()
{
    if (InGameMenu::IsActive())
    {
        // Clears away dialogs and other screens above the menu first, so that Close starts with
        // the menu on top.
        InGameMenu::ShowAgain();
        InGameMenu::Close();
    }
}

void InitInGameMenu()
{
    InGameMenu::Init();
    // The menu starts locked: it cannot open until LockInGameMenu(true) or SetInGameMenuLock(0)
    // brings the count to 0.
    g_InGameMenuLock = 1;
}

// The lock is a count, and true takes one away. From 1 after Init, a call with false gives 2, and
// two calls with true are then needed to reach 0.
void LockInGameMenu(bool bUnlock)
{
    g_InGameMenuLock += bUnlock ? -1 : 1;
    QOR_CHECK(g_InGameMenuLock >= 0, "g_InGameMenuLock >= 0");
}

void SetInGameMenuLock(int32_t nLock)
{
    g_InGameMenuLock = nLock;
}

int32_t GetInGameMenuLock()
{
    return g_InGameMenuLock;
}

void SetRestartAllowed(bool bAllowed)
{
    InGameMenu::SetRestartAllowed(bAllowed);
}

void LeaveMatch()
{
    InGameMenu::Leave();
}
} // namespace InGameHelper
