// The game-side platform bridge: the game's single owner of the platform
// services. It opens them one after another at start-up, keeps one handle
// to each and hands out copies, pumps the matron every frame, watches the
// services' results and recovers from failures by severity without
// stopping the game, and turns the platform's requests (dialogs,
// translations, text entry, pause, menus, saves, downloaded content,
// invites) into game actions through the game seam (PlatformGame.h).
// Main thread only.
#pragma once

#include <cstdint>

#include "xplatform/XPlatformServices.h"

namespace Platform
{
// Opens the platform: the configuration "scripts:/Platform.txt", the
// standard dialog, and one pump so that the matron's open request goes out
// at once. The other services open over the following frames.
void Init();
// Marks the bridge as shutting down and fails the matron unless it ended.
void StartShutdown();
void Term();
// The per-frame pump.
void Update();
// True while the matron has not ended (what shutdown waits for).
bool IsBusy();

XPlatform::Matron GetMatron();
XPlatform::Bridge GetBridge();
XPlatform::Portal GetPortal();
XPlatform::Storage GetStorage();
XPlatform::Confab GetConfab();
XPlatform::Finder GetFinder();

// The open helpers of the online and front-end code.
void OpenFinder(const XPlatform::Portal& portal, const XtsVector<XPlatform::Gamer>& gamers,
                const XPlatform::Docket& search);
void OpenConfab(const XPlatform::Portal& portal, const XPlatform::Match& match);
// Opens the portal over the running bridge with the logins and resumes the
// portal step; the portal must be empty.
void OpenPortal(const XtsVector<XPlatform::Login>& logins);

// Fails the confab and the finder unless they ended (leaving a session).
void SetStateFlags();
void SetFinderCanAdvertise(bool bAdvertise);
void SetNamedValue(const char* pszName, const char* pszValue);

// While locked no platform dialog is shown. The lock is the game's user
// interface lock (g_UiLock), which screen transitions take too: no
// platform dialog opens in the middle of one.
void LockUi();
void UnlockUi();
bool IsUiLocked();
// A lobby to join, for the next invite check.
void SetPendingLobby(uint64_t uLobbyId);
bool IsPlatformDialogUp();
bool IsInviteAccepted();
// A screen holding unsaved work: invites wait until it is given back.
void BeginCoda();
// The end of a text-entry session, or of a screen's unsaved work.
void EndCoda();
uint32_t GetCodaCount();

// The outcome of the last health check, and the severity being recovered.
XPlatform::Result GetStatus();
uint8_t GetSeverity();

// The invite machine's states.
enum InviteState : uint32_t
{
    kInvite_Idle,
    kInvite_WaitInvite,
    kInvite_Confirm,
    kInvite_FindGamer,
    kInvite_WaitSessionEnd,
    kInvite_LeaveMatch,
    kInvite_WaitMatchEnd,
    kInvite_SignIn,
    kInvite_WaitSave,
    kInvite_CreateMatch,
    kInvite_JoinSession,
    kInvite_TeamData,
    kInvite_AddTeam,
    kInvite_Rearm,
};
InviteState GetInviteState();
XPlatform::Gamer GetInvitedGamer();

// Hooks the bridge into the game application's start-up, frame and
// shutdown seams, and takes it out again.
void InstallHooks();
void RemoveHooks();
} // namespace Platform
