// The pause menu of a match: a blank backdrop screen with the menu screen on
// it (resume, restart, help and options, exit), one confirmation dialog
// for restart and exit, and the glue that hides the HUD, pauses the match
// and takes the game controls' input away while it is open.
//
// Two modules of free functions over module globals: InGameMenu (the
// screens and their events) and InGameHelper (what the match flow calls:
// open, close, lock). Outside network games the match is paused through
// in-game time, which stops the game's task tree; the menu itself only
// touches the GUI, the HUD's masks and the pause count, never the simulated
// state. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiGridItemImpl.h"

class FeStandardDialog;

namespace Gui
{
class BaseItemImpl;
class BaseEventImpl;
} // namespace Gui

// What the menu's leaderboards need of the platform and the front end: the
// access request for a player ("PortalLeaderboardsAccessReq" with the
// player's "GamerCode", one at a time) and the in-match leaderboards
// screen. Tests replace it.
class LeaderboardsAccess
{
public:
    enum Progress
    {
        kRunning,
        kSucceeded,
        kFailed,
    };
    virtual ~LeaderboardsAccess() = default;
    // The GUI user could see the leaderboards now: a portal to ask, the
    // user's gamer, and a front end that goes to screens.
    virtual bool IsAvailable(uint32_t uGuiUser);
    // False when no request could be sent.
    virtual bool Send(uint32_t uGuiUser);
    virtual Progress Poll();
    // Lets the request go, finished or not.
    virtual void Release();
    // "LeaderboardGameModeInGame" for the user.
    virtual void ShowScreen(uint32_t uGuiUser);

    // Null restores the default; not owned.
    static void Set(LeaderboardsAccess* pAccess);
    static LeaderboardsAccess& Get();
};

namespace InGameMenu
{
// The pause screen's template for the match: "ScreenPause" online,
// "ScreenPauseSinglePlayer" for a round of kind 2, else
// "ScreenPauseOffline".
const char* ScreenName(bool bNetworkGame, uint32_t uRoundKind);

// Builds the backdrop and the menu screen, hidden, and the dialog.
void Init();
// Closes the dialog and kills the screens.
void Shutdown();
// Shows the menu for the GUI user (only that user operates it).
void Open(uint32_t uGuiUser);
// Takes the menu off the screen; it counts as active until the next pump.
void Close();
// The menu on top again (after a platform dialog).
void ShowAgain();
bool IsActive();
void SetRestartAllowed(bool bAllowed);
bool IsRestartAllowed();

// The menu screen's handlers.
bool OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
bool OnDialogResult(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
bool OnExitSaved(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
// Deferred after the leaderboards choice: waits for the access request,
// shows the leaderboards when it succeeded, then lets the request go.
void OnLeaderboardsReady();
bool IsLeaderboardsRequestPending();
// The exit without its question (the platform leaving the match): the
// dialog closed, the quit recorded, the save asked for, the turn ended once
// the save is done.
void Leave();

// Whether the game has been asked to end (a close request, the program
// told to stop): the game state's exit goal by default. While the menu
// holds the match paused nothing in the match sees that request, so the
// menu watches for it at its pumps and leaves the match as its exit does.
// Null restores the default.
void SetGameEndingQuery(bool (*pfnIsGameEnding)());

// For tests and the drawn checks.
const Gui::GridItem& GetMenuScreen();
const Gui::GridItem& GetBlankScreen();
FeStandardDialog* GetDialog();
} // namespace InGameMenu

namespace InGameHelper
{
// Opens the menu for the GUI user (-1: the user of the player the game
// controls listen to, else user 0). Refused while locked or already
// active. Outside network games the HUD is hidden, the match paused and
// the game controls' input taken off until the menu closes.
void OpenInGameMenu(int32_t nGuiUser);
// What closing undoes: the HUD back, the match running again, the game
// controls' input back, and the hot-seat card again when it was up.
void OnInGameMenuClosed();
void CloseInGameMenuAndDialogs();
void CloseInGameMenu();
// Builds the menu for a round, locked once.
void InitInGameMenu();
// Raises the lock (unlock false) or lowers it; below 0 is reported.
void LockInGameMenu(bool bUnlock);
void SetInGameMenuLock(int32_t nLock);
int32_t GetInGameMenuLock();
void SetRestartAllowed(bool bAllowed);
// The menu's exit, asked for from outside the menu.
void LeaveMatch();
} // namespace InGameHelper
