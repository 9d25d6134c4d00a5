// Invites: the one outstanding invite check, and the walk from an accepted
// invite to the lobby of the invited match.
#include "grubs/Platform/PlatformInternal.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MatchImpl.h"
#include "xplatform/Targ/Local/MatchFromInvite.h"

namespace Platform::Internal
{
namespace
{
constexpr float kScreenSeconds = 1.5f;

// The answer page of the invite ticket.
XPlatform::Docket InviteAnswer()
{
    const XPlatform::Gopher& ticket = S().inviteTicket;
    XPlatform::Docket page;
    // Guards the index: a ticket without answers gives back a default page instead of reading
    // answer 0.
    if (ticket.GetLength() > 0)
        page = ticket.GetAnswer(0);
    return page;
}

// The answer page that names the match: the one with a "ConfabCode" (the
// online target's second page, after the invited gamer's; the local
// target's only one).
XPlatform::Docket InviteMatchPage()
{
    const XPlatform::Gopher& ticket = S().inviteTicket;
    for (uint32_t i = 0; i < ticket.GetLength(); ++i)
    {
        XPlatform::Docket page;
        page = ticket.GetAnswer(i);
        uint64_t uCode = 0;
        // Only the presence of the field counts; the code read here is dropped and the first page
        // that has one is returned.
        if (page.GetUint64("ConfabCode", uCode))
            return page;
    }
    return XPlatform::Docket();
}

uint32_t InvitedUser()
{
    return Game().FindGuiUserByGamer(S().invitedGamer.GetCode());
}

// First step of the walk. It returns without changing s.invite while something is missing, so the
// same tests run again on the next call and the ticket stays held. Once the menu is ready, the
// walk goes on directly or by way of the confirmation.
void Invite_WaitInvite()
{
    State& s = S();
    PlatformGame& game = Game();
    // The ticket first: while it waits no list of gamers is copied.
    if (s.inviteTicket.GetResult() == XPlatform::kResult_Pending ||
        s.portal.GetResult() != XPlatform::kResult_Running || s.portal.GetGamers().GetTailSize() == 0)
        return;
    // Any end other than success drops to the rearm step, which sends a new check in place of this
    // ticket.
    if (s.inviteTicket.GetResult() != XPlatform::kResult_Success)
    {
        s.invite = kInvite_Rearm;
        return;
    }
    if (game.IsGameStatePending() || game.IsTransitionRunning() || !game.IsMainMenuBuilt())
    {
        if (game.IsScreenOpen("ScreenRandomLandscapeGenerator"))
            game.TellInviteWaiting();
        return;
    }
    game.AnalyticsEvent("Friends", "FriendsInvited");
    // OpenKeyboard raises codaCount for each text entry it opens. With one open the user is asked
    // first, because the walk would take them away from it.
    if (s.codaCount > 0)
    {
        ShowCodaConfirmation();
        s.invite = kInvite_Confirm;
    }
    else
        s.invite = kInvite_FindGamer;
}

void Invite_Confirm()
{
    State& s = S();
    const uint32_t uResult = Game().GetDialogResult();
    if (uResult == PlatformGame::kDialog_Open)
        return;
    // Button1 is the Okay set in ShowCodaConfirmation. Any other ending of the dialog counts as a
    // refusal: the ticket is dropped and a new check is armed.
    if (uResult == PlatformGame::kDialog_Button1)
        s.invite = kInvite_FindGamer;
    else
    {
        s.inviteTicket.Reset();
        s.invite = kInvite_Rearm;
    }
}

void Invite_FindGamer()
{
    State& s = S();
    uint64_t uCode = 0;
    InviteAnswer().GetUint64("GamerCode", uCode);
    const XPlatform::Gamer gamer = FindPortalGamer(uCode);
    // An invite for a gamer nobody signed in as goes no further: the next
    // check is armed instead of signing in an empty gamer.
    if (!QOR_CHECK(gamer.IsValid(), "i!=gamerList.GetTailSize()"))
    {
        s.invite = kInvite_Rearm;
        return;
    }
    s.invitedGamer = gamer;
    // A session still in use has to end before the match can be left, so it is closed here and
    // waited for in the next step. Without one the walk skips that wait.
    if (s.confab.IsBusy())
    {
        s.confab.Close();
        s.finder.Close();
        s.invite = kInvite_WaitSessionEnd;
    }
    else
        s.invite = kInvite_LeaveMatch;
}

void Invite_WaitSessionEnd()
{
    State& s = S();
    if (s.confab.IsBusy() || Game().IsTransitionRunning())
        return;
    s.invite = kInvite_LeaveMatch;
}

// Both ways lead to the main screen and then the sign-in step. Outside a match the screen change
// starts at once; inside one, Invite_WaitMatchEnd starts it after the game has left the in-match
// state.
void Invite_LeaveMatch()
{
    State& s = S();
    PlatformGame& game = Game();
    if (game.GetGameState() != PlatformGame::kState_InMatch)
    {
        game.GoToScreen("ScreenMain", InvitedUser(), kScreenSeconds);
        s.invite = kInvite_SignIn;
        return;
    }
    // Ended, so the turn ender lets the match go.
    game.SetTurnEndState(4);
    game.LeaveMatch();
    s.invite = kInvite_WaitMatchEnd;
}

void Invite_WaitMatchEnd()
{
    State& s = S();
    PlatformGame& game = Game();
    if (game.GetGameState() == PlatformGame::kState_InMatch || game.IsTransitionRunning())
        return;
    game.GoToScreen("ScreenMain", InvitedUser(), kScreenSeconds);
    s.invite = kInvite_SignIn;
}

// Waits until the match, the "ScreenXboxLive" screen and any transition are gone. A gamer who is
// already a local player goes straight to the match; a new one is signed in first, and
// Invite_WaitSave then holds the walk until the save manager is idle.
void Invite_SignIn()
{
    State& s = S();
    PlatformGame& game = Game();
    if (game.GetGameState() == PlatformGame::kState_InMatch || game.IsScreenOpen("ScreenXboxLive") ||
        game.IsTransitionRunning())
        return;
    const uint64_t uCode = s.invitedGamer.GetCode();
    if (game.HasLocalPlayer(uCode))
    {
        s.invite = kInvite_CreateMatch;
        return;
    }
    game.SignInMainPlayer(uCode);
    s.invite = kInvite_WaitSave;
}

void Invite_WaitSave()
{
    if (Game().IsSaveManagerIdle())
        S().invite = kInvite_CreateMatch;
}

// The match is built from a page of the invite ticket, so the ticket may be reset only after the
// match has been made and cached. The invited gamer's code is set before caching, so the game is
// handed a match that already carries it.
void Invite_CreateMatch()
{
    State& s = S();
    PlatformGame& game = Game();
    const XPlatform::Docket answer = InviteMatchPage();
    XPlatform::Handle<XPlatform::MatchImpl> match =
        XPlatform::MatchFromInvite(XPlatform::Handle<XPlatform::DataPageImpl>(answer.Get()));
    if (!QOR_CHECK(match, "Match.IsValid()"))
    {
        s.invite = kInvite_Rearm;
        return;
    }
    match->SetInvitedGamerCode(s.invitedGamer.GetCode());
    game.CacheInviteMatch(XPlatform::Match(match.Get()));
    s.inviteTicket.Reset();
    game.OpenSearchingPopup();
    s.invite = kInvite_JoinSession;
}

// Pending keeps waiting and running goes on to the name filter. Any other result gives the invite
// up and arms the next check.
void Invite_JoinSession()
{
    State& s = S();
    const XPlatform::Result uResult = s.confab.GetResult();
    if (uResult == XPlatform::kResult_Pending)
        return;
    if (uResult != XPlatform::kResult_Running)
    {
        s.invite = kInvite_Rearm;
        return;
    }
    Game().StartNameFilter(s.invitedGamer.GetCode());
    s.invite = kInvite_TeamData;
}

void Invite_TeamData()
{
    State& s = S();
    if (!Game().IsNameFilterDone())
        return;
    Game().AddInvitedTeam(s.invitedGamer.GetCode());
    s.invite = kInvite_AddTeam;
}

void Invite_AddTeam()
{
    State& s = S();
    PlatformGame& game = Game();
    if (game.IsTransitionRunning())
        return;
    game.OpenLobby(InvitedUser());
    if (s.invitedGamer.IsValid())
        s.invitedGamer.InsertInvolved(XPlatform::kInvolvedType_OnlineMenus);
    s.invite = kInvite_Rearm;
}
} // namespace

// Replaces the outstanding ticket and restarts the walk at its first step. The pending lobby is
// cleared once it is in the page, so it goes out with one check only: if it is 7, this check
// carries 7 and the next carries 0 unless it has been set again.
void SendInviteCheck()
{
    State& s = S();
    XPlatform::Docket page = s.matron.CreateDocket("InviteCheck");
    page.SetUint64("LobbyID", s.pendingLobby);
    s.pendingLobby = 0;
    s.inviteTicket = s.portal.Send(page);
    s.invite = kInvite_WaitInvite;
}

void ShowCodaConfirmation()
{
    DialogTexts texts;
    texts.title = LookUp("Gui.Invite.CodaTitle");
    texts.body = LookUp("Gui.Invite.CodaText");
    texts.buttons[0] = LookUp("Gui.Common.Okay");
    texts.buttons[1] = LookUp("Gui.Common.Cancel");
    Game().ShowDialog(texts);
}

// Called by Step_Keyboard on each of its turns. True means the question about the invite is up and
// the keyboard step must wait; false lets that step read the text entry. codaShown keeps the
// question from being opened again on every call.
bool InviteDuringCoda()
{
    State& s = S();
    if (!IsInviteAccepted())
    {
        s.codaShown = false;
        return false;
    }
    if (!s.codaShown)
    {
        ShowCodaConfirmation();
        s.codaShown = true;
        return true;
    }
    const uint32_t uResult = Game().GetDialogResult();
    if (uResult == PlatformGame::kDialog_Open)
        return true;
    s.codaShown = false;
    // Okay cancels the text entry but keeps the ticket, so the invite walk can still use it. Any
    // other answer replaces the ticket with a new check, which drops the accepted invite.
    if (uResult == PlatformGame::kDialog_Button1)
        Game().CancelTextEntry();
    else
        SendInviteCheck();
    return false;
}

// Runs one step of the walk per call; a step that is done sets s.invite for the next call. A
// matron that is not running hands the service slot to the recovery step, but the rest of this
// call still runs.
void Step_Invite()
{
    State& s = S();
    if (s.matron.GetResult() != XPlatform::kResult_Running)
        s.serviceSlot = &Step_Recovery;
    // A storage a recovery emptied opens again under the running portal.
    if (!s.storage.IsValid() && s.portal.GetResult() == XPlatform::kResult_Running)
        s.storage.Open(XPlatform::Object(s.portal));
    switch (s.invite)
    {
    case kInvite_Idle:
        break;
    case kInvite_WaitInvite:
        Invite_WaitInvite();
        break;
    case kInvite_Confirm:
        Invite_Confirm();
        break;
    case kInvite_FindGamer:
        Invite_FindGamer();
        break;
    case kInvite_WaitSessionEnd:
        Invite_WaitSessionEnd();
        break;
    case kInvite_LeaveMatch:
        Invite_LeaveMatch();
        break;
    case kInvite_WaitMatchEnd:
        Invite_WaitMatchEnd();
        break;
    case kInvite_SignIn:
        Invite_SignIn();
        break;
    case kInvite_WaitSave:
        Invite_WaitSave();
        break;
    case kInvite_CreateMatch:
        Invite_CreateMatch();
        break;
    case kInvite_JoinSession:
        Invite_JoinSession();
        break;
    case kInvite_TeamData:
        Invite_TeamData();
        break;
    case kInvite_AddTeam:
        Invite_AddTeam();
        break;
    // Finished, refused and failed walks all come back here, so a new check follows each of them.
    case kInvite_Rearm:
        SendInviteCheck();
        break;
    }
}
} // namespace Platform::Internal
