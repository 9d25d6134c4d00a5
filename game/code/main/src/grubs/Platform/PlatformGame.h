// What the platform bridge asks of the rest of the game: the standard and
// text-entry dialogs and screen changes of the front end, GUI texts, local
// users, the game state, in-game time and menus, the save manager, effects
// and the fade overlay, the turn ender, downloaded content, analytics and
// online play. Every answer of this base is "not there": no dialog can be
// shown, no local users, not in a match, the save manager idle and absent.
// Each subsystem plugs in here as it lands (SetPlatformGame).
#pragma once

#include <cstdint>

#include "xbase/XString.h"

namespace XPlatform
{
class Gopher;
class Match;
}

namespace Platform
{
// A standard dialog: its texts, the highlighted button (0 the dialog's
// default, 1 to 3) and the GUI users who may answer (one bit each).
struct DialogTexts
{
    XString title;
    XString body;
    XString buttons[3];
    uint32_t uHighlight = 0;
    uint32_t uUserMask = 0xFF;
};

struct TextEntry
{
    XString title;
    XString defaultText;
    XString instructions;
    XString description;
    uint32_t uMaxLen = 0;
    bool bForceFocus = false;
};

class PlatformGame
{
public:
    // Dialog and text-entry states: invalid (no dialog), open, or finished
    // with button 1, 2 or 3.
    enum : uint32_t
    {
        kDialog_Invalid = 0,
        kDialog_Open = 1,
        kDialog_Button1 = 2,
        kDialog_Button2 = 3,
        kDialog_Button3 = 4,
    };
    // Game states (current and goal).
    enum : uint32_t
    {
        kState_Boot = 0,
        kState_FrontEnd = 3,
        kState_InMatch = 4,
        kState_Exit = 6,
    };
    static constexpr uint32_t kNoUser = 0xFFFFFFFFu;

    virtual ~PlatformGame() = default;

    // The standard dialog (one, shared by every platform dialog).
    virtual bool ShowDialog(const DialogTexts& texts) { return false; }
    virtual void CloseDialog() {}
    virtual uint32_t GetDialogResult() { return kDialog_Invalid; }
    // The GUI user who answered the dialog.
    virtual uint32_t GetDialogUser() { return kNoUser; }
    // The text-entry dialog.
    virtual bool OpenTextEntry(uint32_t uGuiUser, const TextEntry& entry) { return false; }
    virtual uint32_t GetTextEntryResult() { return kDialog_Invalid; }
    virtual XString GetTextEntryText() { return XString(); }
    virtual void CancelTextEntry() {}
    // The language tables' text of an identifier; false when missing.
    virtual bool LookUpText(const char* pszIdent, XString& text) { return false; }

    // Local users.
    virtual uint32_t FindGuiUserByGamer(uint64_t uGamerCode) { return kNoUser; }
    virtual uint64_t GetGamerByGuiUser(uint32_t uGuiUser) { return 0; }
    virtual bool HasLocalPlayer(uint64_t uGamerCode) { return false; }
    virtual uint32_t GetMainGuiUser() { return kNoUser; }
    // The "PushToTalk" channel of the gamer's local player; false when the
    // gamer has no local player with an active local user.
    virtual bool ReadPushToTalk(uint64_t uGamerCode, float* pfValue) { return false; }
    // The GUI users of the local players whose teams play (one bit each).
    virtual uint32_t GetPlayingUserMask() { return 0; }
    // Makes the gamer the main local player: its player, its save data
    // initialised and saved, its stable reloaded, its presence published,
    // the previous main player removed with its cached data.
    virtual void SignInMainPlayer(uint64_t uGamerCode) {}

    // The game state.
    virtual uint32_t GetGameState() { return kState_Boot; }
    virtual uint32_t GetGameGoal() { return kState_Boot; }
    virtual bool IsGameStatePending() { return false; }
    // Sets the goal (unless it is exit) with the pending flag.
    virtual void RequestGameState(uint32_t uState) {}
    virtual bool IsNetworkMatch() { return false; }

    // Screens.
    virtual bool IsTransitionRunning() { return false; }
    virtual bool IsMainMenuBuilt() { return false; }
    virtual bool IsScreenOpen(const char* pszScreen) { return false; }
    virtual void GoToScreen(const char* pszScreen, uint32_t uGuiUser, float fSeconds) {}
    virtual void OpenLobby(uint32_t uGuiUser) {}
    // The random landscape generator screen, when open and idle, is told
    // that an invite waits.
    virtual void TellInviteWaiting() {}
    virtual bool HasLoadingScreen() { return false; }
    virtual bool IsLoading() { return false; }

    // In a match.
    virtual void PauseInGameTime() {}
    virtual void ResumeInGameTime() {}
    virtual void OpenInGameMenu() {}
    // Leaves the match through the in-game menu's exit.
    virtual void LeaveMatch() {}
    virtual void SetTurnEndState(uint32_t uState) {}

    // Saves.
    virtual bool HasSaveManager() { return false; }
    virtual bool IsSaveManagerIdle() { return true; }
    virtual void SaveGamer(uint64_t uGamerCode) {}

    // Effects and the fade overlay (behind a priority dialog).
    virtual void StartPopupEffect() {}
    virtual void WithdrawPopupEffect() {}
    virtual void ShowFadeOverlay(bool bShow) {}
    // The installed content the listing's answer names is mounted.
    virtual void MountInstalledContent(const XPlatform::Gopher& listing) {}
    virtual void AnalyticsEvent(const char* pszCategory, const char* pszName) {}

    // Online play.
    // The front end's online cache: its scheme cleared, the match stored.
    virtual void CacheInviteMatch(const XPlatform::Match& match) {}
    // The searching pop-up, which opens the confab on the cached match.
    virtual void OpenSearchingPopup() {}
    // The gamer's cached data loaded and the name filter started on it.
    virtual void StartNameFilter(uint64_t uGamerCode) {}
    virtual bool IsNameFilterDone() { return false; }
    // The gamer's team record built and added to the match parameters.
    virtual void AddInvitedTeam(uint64_t uGamerCode) {}
    virtual void NetGameStep() {}
};

// The game the bridge talks to; null brings the "not there" base back.
void SetPlatformGame(PlatformGame* pGame);
PlatformGame& GetPlatformGame();
} // namespace Platform
