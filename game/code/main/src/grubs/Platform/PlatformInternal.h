// The bridge's state, shared by its three source files (lifecycle,
// requests, invites). Not for the rest of the game.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Platform/Platform.h"
#include "grubs/Platform/PlatformGame.h"
#include "grubs/framework/GameFlow.h"

namespace Script
{
class Datum;
}

namespace Platform::Internal
{
using Step = void (*)();

struct State
{
    XPlatform::Matron matron;
    XPlatform::Bridge bridge;
    XPlatform::Portal portal;
    XPlatform::Storage storage;
    XPlatform::Confab confab;
    XPlatform::Finder finder;
    // Held request pages.
    XPlatform::Docket priDialogReq;
    XPlatform::Docket dialogReq;
    XPlatform::Docket pendingDialogReq;
    XPlatform::Docket mainMenuReq;
    XPlatform::Gopher inviteTicket;
    XPlatform::Gamer invitedGamer;
    // The downloaded-content list request, polled once per frame.
    XPlatform::Gopher contentTicket;
    Step priSlot = nullptr;
    Step dialogSlot = nullptr;
    Step serviceSlot = nullptr;
    XPlatform::Result status = XPlatform::kResult_Pending;
    uint8_t severity = 0;
    uint64_t pendingLobby = 0;
    uint32_t codaCount = 0;
    bool pausedByPlatform = false;
    bool portalWasRunning = false;
    bool shuttingDown = false;
    bool codaShown = false;
    bool contentInstalled = false;
    bool mainMenuDeferred = false;
    bool dialogCreated = false;
    bool initialised = false;
    Script::Datum* pConfig = nullptr;
    InviteState invite = kInvite_Idle;
    // The rivals whose push-to-talk is held.
    std::vector<uint64_t> talking;
};

State& S();
PlatformGame& Game();

// Steps of the service slot.
void Step_OpenMatron();
void Step_Matron();
void Step_Bridge();
void Step_Portal();
void Step_Storage();
void Step_Recovery();
void Step_ReopenDelay();
void Step_Reopen();
void Step_Invite();

// Requests (step 5 of the pump); false when a dialog request was taken
// and the frame's work ends.
bool HandleRequests();
// Marks the portal's gamers as playing while a match is played, and takes
// the mark off after it.
void MarkPlayingGamers();
// The dialog slot's first step for the held dialog request.
void Step_ShowDialog();
// Closes the dialogs that are up without an answer (the portal closed).
void CloseDialogsWithoutAnswer();
bool IsDialogStep(Step step);
bool IsPriStep(Step step);

// Invites.
void SendInviteCheck();
// Runs the keyboard step's part of an accepted invite: true while the
// confirmation waits.
bool InviteDuringCoda();
// Shows the confirmation over a text-entry session.
void ShowCodaConfirmation();

// The gamer of the portal with the code, or an empty handle.
XPlatform::Gamer FindPortalGamer(uint64_t uCode);
// A text of the language tables, empty when missing.
XString LookUp(const char* pszIdent);
} // namespace Platform::Internal
