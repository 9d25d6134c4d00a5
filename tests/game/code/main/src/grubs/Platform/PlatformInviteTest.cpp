/*
 * Drives the bridge's invite states from an answered check to the lobby, first against a recording
 * game and hand-made target answers, then with two real processes. The fixture arms one
 * InviteCheck, a test answers it through Accept or AcceptOnline, and Walk runs frames and returns
 * the state reached. Game calls come back from game.Take() and sent pages from Sent() as one
 * ordered string each, so the order of calls is part of what is tested. Answers copy their ticket
 * number from the last InviteCheck, so a check has to go out before it can be answered.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "game/code/main/src/grubs/Platform/PlatformTestGame.h"
#include "game/code/shared/xplatform/Targ/Local/PeerProcess.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MatchImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/MethodImpl.h"
#include "xplatform/Impl/PortalImpl.h"
#include "xplatform/Targ/Local/LocalFinder.h"
#include "xplatform/Targ/Local/MatchFromInvite.h"

using namespace XPlatform;

namespace PlatformInviteTest
{
using PlatformTest::kGamer;
using PlatformTest::RecordingGame;

// The searching pop-up opens the session on the cached match.
RecordingGame* g_pGame = nullptr;

// Its address is stored in game.pfnPopup, so it is a free function and finds the game through
// g_pGame, which SetUp fills. The match must be cached before the pop-up shows, as the logs' order
// "Cache" then "Searching" confirms.
void OpenInvitedSession()
{
    Platform::OpenConfab(Platform::GetPortal(), g_pGame->cachedMatch);
}

struct Invites : PlatformTest::RecordedBridge
{
    void SetUp() override
    {
        RecordedBridge::SetUp();
        EXPECT_TRUE(p.Insert(kGamer, 1, "Player One"));
        g_pGame = &game;
        game.pfnPopup = &OpenInvitedSession;
        Platform::Internal::SendInviteCheck();
        // Reading the log here also empties it, so a later "InviteCheck;" in a test means a newly
        // armed check and not this one.
        ASSERT_EQ(Sent(), "InviteCheck;");
        game.Take();
    }
    // The answer to the outstanding check: an invite for the gamer to the
    // match 55.
    void Accept(uint64_t uGamer, Result uResult = kResult_Success)
    {
        // The invite is nested three deep: this page sits in a one-element Answer vector, which
        // sits in a TargetAnswer page.
        Handle<DataPageImpl> answer = p.Page("InviteAnswer");
        answer->MustSetUint64("GamerCode", uGamer);
        answer->MustSetUint64("ConfabCode", 55);
        answer->MustSetPage("AppletMatchData", p.Page("FinderGamerElem"));
        HandleVector<ObjectImpl> answers;
        answers.PushBack(Handle<ObjectImpl>(answer.Get()));
        Handle<DataPageImpl> page = p.Page("TargetAnswer");
        // The Gophid ties the answer to the check sent last; after a re-arm, the number of the
        // earlier check would no longer do.
        page->MustSetUint32("Gophid", last["InviteCheck"]->MustGetUint32("Gophid"));
        // The invite page is attached whatever the result is, so a failing result has to stop the
        // invite even though its contents look complete.
        page->MustSetUint32("Result", uResult);
        page->MustSetVector("Answer", answers);
        // A fatal assertion in a helper returns from the helper only; the calling test carries on.
        ASSERT_TRUE(p.Deliver(page));
    }
    // The online target's answer: the invited gamer's page first, then the
    // match's page (a found match naming the lobby 77).
    void AcceptOnline(uint64_t uGamer)
    {
        Handle<DataPageImpl> invite = p.Page("InviteData");
        invite->MustSetUint64("GamerCode", uGamer);
        // Only this second page has a ConfabCode, so "Cache 77" in the game's log shows that the
        // match was read from it and not from the gamer's page.
        Handle<DataPageImpl> match = p.Page("FinderInsertMatch");
        match->MustSetUint64("ConfabCode", 77);
        match->MustSetUint64("InvitedGamerCode", uGamer);
        match->MustSetPage("TargetMatchData", p.Page("TargetMatchData"));
        HandleVector<ObjectImpl> answers;
        answers.PushBack(Handle<ObjectImpl>(invite.Get()));
        answers.PushBack(Handle<ObjectImpl>(match.Get()));
        Handle<DataPageImpl> page = p.Page("TargetAnswer");
        page->MustSetUint32("Gophid", last["InviteCheck"]->MustGetUint32("Gophid"));
        page->MustSetUint32("Result", kResult_Success);
        page->MustSetVector("Answer", answers);
        ASSERT_TRUE(p.Deliver(page));
    }
    // Frames, the target answering a session's open as running, or failed
    // when the join is to fail.
    Platform::InviteState Walk(int nFrames = 20)
    {
        // All the frames are run with no early exit, so the returned state is one in which the
        // bridge has come to rest, not one it was passing through.
        for (int i = 0; i < nFrames; ++i)
        {
            Frames(1);
            // Tried after each frame, because the frame in which the session's open goes out
            // depends on how long the earlier states took.
            AnswerConfabOpen(joinFails ? kResult_MatchNotFound : kResult_Running);
        }
        return Platform::GetInviteState();
    }
    bool joinFails = false;
};

TEST_F(Invites, AcceptedDuringALocalMatchEndsItAndReachesTheLobby)
{
    // State and goal both say in a match, so the bridge has to end the turn and leave before it
    // may show the main screen.
    game.state = game.goal = RecordingGame::kState_InMatch;
    Accept(kGamer);
    // No local player holds the gamer, so a sign-in is made, and the walk then rests until the
    // save manager is idle.
    EXPECT_EQ(Walk(), Platform::kInvite_WaitSave);
    EXPECT_EQ(game.Take(), "Event Friends/FriendsInvited;TurnEnd 4;LeaveMatch;Screen ScreenMain 0 15;SignIn 4096;");
    EXPECT_TRUE(Platform::GetInvitedGamer().GetCode() == kGamer);
    game.saveIdle = true;
    // The walk ends in the same state it began in, so the state alone proves little; the log on
    // the next line shows that the path was really taken.
    EXPECT_EQ(Walk(), Platform::kInvite_WaitInvite);
    EXPECT_EQ(game.Take(), "Cache 55;Searching;Filter 4096;Team 4096;Lobby 0;");
    EXPECT_TRUE(Platform::GetConfab().IsBusy()) << "the session joined";
    EXPECT_TRUE(Platform::GetInvitedGamer().Get()->IsInvolved(kInvolvedType_OnlineMenus));
    EXPECT_EQ(Sent(), "InviteCheck;") << "the next check armed";
}

TEST_F(Invites, TheOnlineTargetsAnswerOfTwoPagesReachesTheLobbyOfTheMatchPage)
{
    // With the gamer already playing locally and no match running, the expected log has no
    // TurnEnd, LeaveMatch or SignIn.
    game.localPlayers.insert(kGamer);
    AcceptOnline(kGamer);
    EXPECT_EQ(Walk(), Platform::kInvite_WaitInvite);
    EXPECT_EQ(game.Take(), "Event Friends/FriendsInvited;Screen ScreenMain 0 15;Cache 77;Searching;Filter 4096;Team 4096;Lobby 0;");
    EXPECT_TRUE(Platform::GetConfab().IsBusy()) << "the session joined";
}

TEST_F(Invites, AGamerWithALocalPlayerSkipsTheSignIn)
{
    game.localPlayers.insert(kGamer);
    // Holds the walk at the team data: the log stops after "Filter 4096;", before Team and Lobby,
    // until the filter reports done.
    game.filterDone = false;
    Accept(kGamer);
    EXPECT_EQ(Walk(), Platform::kInvite_TeamData);
    EXPECT_EQ(game.Take(), "Event Friends/FriendsInvited;Screen ScreenMain 0 15;Cache 55;Searching;Filter 4096;");
    game.filterDone = true;
    EXPECT_EQ(Walk(), Platform::kInvite_WaitInvite);
}

TEST_F(Invites, WaitsUntilTheGameIsReady)
{
    game.menuBuilt = false;
    Accept(kGamer);
    EXPECT_EQ(Walk(), Platform::kInvite_WaitInvite);
    EXPECT_EQ(game.Take(), "");
    // The state is WaitInvite both with and without an invite in hand; this flag is what tells an
    // accepted invite that is being held back from none at all.
    EXPECT_TRUE(Platform::IsInviteAccepted());
    game.menuBuilt = true;
    // Spares the walk the sign-in and its wait for the save, so one Walk reaches the lobby.
    game.localPlayers.insert(kGamer);
    EXPECT_EQ(Walk(), Platform::kInvite_WaitInvite);
    EXPECT_NE(game.Take().find("Lobby 0"), std::string::npos);
}

TEST_F(Invites, FailuresRearmTheCheck)
{
    // One way for an invite to fail; pszReport is the assertion text expected during the walk, or
    // null where none is checked.
    struct Row
    {
        const char* pszName;
        uint64_t uGamer;
        Result uResult;
        bool bJoinFails;
        const char* pszReport;
    };
    const Row rows[] = {
        {"failed ticket", kGamer, kResult_Failure, false, nullptr},
        // The gamer code matches nobody signed in: no sign-in of an empty
        // gamer, the next check instead.
        {"unknown gamer", 12345, kResult_Success, false, "i!=gamerList.GetTailSize()"},
        {"failed join", kGamer, kResult_Success, true, nullptr},
    };
    game.localPlayers.insert(kGamer);
    // The rows share one fixture, so each can be answered only because the row before it left a
    // fresh check armed.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        joinFails = row.bJoinFails;
        Accept(row.uGamer, row.uResult);
        // Created after the delivery, so it sees the reports raised while the bridge walks, not
        // those of Accept itself.
        AssertCatcher catcher;
        Walk();
        EXPECT_EQ(Platform::GetInviteState(), Platform::kInvite_WaitInvite);
        ASSERT_EQ(Sent(), "InviteCheck;") << "re-armed";
        EXPECT_EQ(game.Take().find("SignIn"), std::string::npos);
        EXPECT_EQ(game.Take().find("Lobby"), std::string::npos);
        if (row.pszReport)
        {
            EXPECT_TRUE(catcher.Saw(row.pszReport));
        }
        // Drops the session a row may have opened, so that the next row starts without one.
        Platform::Internal::S().confab.Reset();
    }
}

TEST_F(Invites, DuringAKeyboardSessionTheConfirmationComesFirst)
{
    game.localPlayers.insert(kGamer);
    Handle<DataPageImpl> open = Post("VkInputOpenReq");
    open->MustSetUint64("GamerCode", kGamer);
    open->MustSetText("Title", "Name");
    Frames(1);
    EXPECT_EQ(Sent(), "VkInputOpenAck;");
    // Discards the log of the opening text entry, leaving only what the invite causes.
    game.Take();

    // Cancel: the player goes on typing and the check is armed again.
    Accept(kGamer);
    Frames(2);
    EXPECT_EQ(game.Take(), "Show T:Gui.Invite.CodaTitle;");
    // The buttons count from zero, so buttons[1] is the one that kDialog_Button2 presses below.
    EXPECT_EQ(game.lastDialog.buttons[1], "T:Gui.Common.Cancel");
    game.dialogResult = RecordingGame::kDialog_Button2;
    Frames(3);
    // An empty log means that no CancelText was issued: declining leaves the text entry untouched.
    EXPECT_EQ(game.Take(), "");
    EXPECT_EQ(Sent(), "InviteCheck;");
    EXPECT_EQ(Platform::GetCodaCount(), 1u) << "still typing";
    EXPECT_FALSE(Platform::IsInviteAccepted());

    // Okay: the text entry ends, answered, and the invite goes on.
    Accept(kGamer);
    Frames(2);
    EXPECT_EQ(game.Take(), "Show T:Gui.Invite.CodaTitle;");
    game.dialogResult = RecordingGame::kDialog_Button1;
    Frames(1);
    // Confirming cancels the game's text entry and still sends the platform its VkInputDataSyn,
    // which brings the coda count from 1 to 0 before the walk resumes.
    EXPECT_EQ(game.Take(), "CancelText;");
    EXPECT_EQ(Sent(), "VkInputDataSyn;");
    EXPECT_EQ(Platform::GetCodaCount(), 0u);
    EXPECT_EQ(Walk(), Platform::kInvite_WaitInvite);
    EXPECT_NE(game.Take().find("Lobby 0"), std::string::npos);
}

TEST_F(Invites, APendingLobbyGoesIntoTheNextCheck)
{
    // This is the check from SetUp, sent before any lobby was set, hence zero.
    EXPECT_EQ(last["InviteCheck"]->MustGetUint64("LobbyID"), 0u);
    Platform::SetPendingLobby(77);
    // Setting the lobby sends nothing by itself; the next check carries it, and the one after that
    // is back to zero.
    Platform::Internal::SendInviteCheck();
    ASSERT_EQ(Sent(), "InviteCheck;");
    EXPECT_EQ(last["InviteCheck"]->MustGetUint64("LobbyID"), 77u);
    Platform::Internal::SendInviteCheck();
    ASSERT_EQ(Sent(), "InviteCheck;");
    EXPECT_EQ(last["InviteCheck"]->MustGetUint64("LobbyID"), 0u) << "used once";
}

// A plain TEST, because the fake clock has to be in place before SetUp arms the check. The fixture
// is therefore built by hand, with an empty TestBody to make it concrete, and SetUp and TearDown
// are called explicitly.
TEST(InviteExpiry, AnUnansweredCheckExpiresAndIsRearmed)
{
    PlatformTest::FakeClock clock;
    struct Fixture : Invites
    {
        void TestBody() override {}
    } f;
    f.SetUp();
    Fixture::Frames(5);
    EXPECT_EQ(f.Sent(), "");
    // The five frames before this sent nothing, so it is the clock and not the number of frames
    // that expires the check.
    clock.Advance(60001);
    Fixture::Frames(2);
    EXPECT_EQ(Platform::GetInviteState(), Platform::kInvite_WaitInvite);
    EXPECT_EQ(f.Sent(), "InviteCheck;") << "the expired check re-armed";
    f.TearDown();
}

TEST(MatchFromInvite, KeepsTheInvitesFourValues)
{
    PlatformTest::RecordedPortal p;
    Handle<DataPageImpl> answer = p.Page("InviteAnswer");
    answer->MustSetUint64("ConfabCode", 9);
    answer->MustSetUint64("InvitedGamerCode", 3);
    // Only the target's data is set, so the applet's data must come out empty below; the two
    // fields must not be mixed up.
    answer->MustSetPage("TargetMatchData", p.Page("FinderGamerElem"));
    const Handle<MatchImpl> match = MatchFromInvite(answer);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->GetConfabCode(), 9u);
    EXPECT_EQ(match->GetInvitedGamerCode(), 3u);
    EXPECT_TRUE(match->GetTargetMatchData());
    EXPECT_FALSE(match->GetAppletMatchData());
    // A null page gives a null match instead of a fault.
    EXPECT_FALSE(MatchFromInvite(Handle<DataPageImpl>()));
    EXPECT_FALSE(MatchFromInvite(p.Page("FinderGamerElem"))) << "no confab code";
}
} // namespace PlatformInviteTest

// Two game instances as processes on 127.0.0.1: the host opens a session
// and invites the other's gamer through the shared registry; the invited
// instance's bridge walks its invite states to the lobby and its session
// joins the host's. Each process has a time limit.
namespace InviteProcesses
{
using namespace PeerProcess;

TEST(InviteProcesses, AnInvitedGameFollowsTheInviteIntoTheHostsSession)
{
    TempDir folder;
    // Both command lines name the same folder, where the processes meet, and the code after
    // "invite=" has to equal the gamer code given to the guest, 5001.
    const std::vector<std::string> hostArgs = {QOR_PLATFORM_PEER_PATH, "host", folder.Path().string(), "host",
                                               QOR_PLATFORM_SCRIPTS_DIR, "4096", "50", "2", "0", "invite=5001"};
    const std::vector<std::string> guestArgs = {QOR_PLATFORM_BRIDGE_PEER_PATH, folder.Path().string(), "guest",
                                                QOR_PLATFORM_SCRIPTS_DIR, "5001", "20"};
    Child host = Spawn(hostArgs, folder.File("host.out"));
    ASSERT_GT(host.pid, 0);
    Child guest = Spawn(guestArgs, folder.File("guest.out"));
    ASSERT_GT(guest.pid, 0);
    // One deadline is computed for both waits, so the pair gets 90 seconds together, not 90 each.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    const int nGuest = Wait(guest, limit);
    const int nHost = Wait(host, limit);
    // The outputs are read after both waits, and each is attached to its assertions, as it is the
    // only trace of what a child did.
    const std::string guestOut = folder.Read("guest.out");
    const std::string hostOut = folder.Read("host.out");
    EXPECT_EQ(nGuest, 0) << guestOut;
    EXPECT_NE(guestOut.find("invite WaitInvite,FindGamer,LeaveMatch,SignIn,CreateMatch,JoinSession,TeamData,AddTeam,Rearm"),
              std::string::npos)
        << guestOut;
    // Both sides must list the same two rivals, with the host as master 1 and the guest as master
    // 0.
    EXPECT_NE(guestOut.find(" lobby 0 rivals 4096,5001 master 0"), std::string::npos) << guestOut;
    EXPECT_EQ(nHost, 0) << hostOut;
    EXPECT_NE(hostOut.find("rivals 4096,5001 messages 0 master 1"), std::string::npos) << hostOut;
    EXPECT_NE(hostOut.find("alone"), std::string::npos) << "the invited game left again: " << hostOut;
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "registry" / LocalFinder::InviteName(5001)))
        << "the invite was taken";
}
} // namespace InviteProcesses
