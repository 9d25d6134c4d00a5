/*
 * Puts platform requests into the matron's inbox, runs bridge frames, and checks both the calls
 * made on the game and the acknowledgements sent back. The usual order is Post or Dialog, then
 * Frames, then game.Take() and Sent(), each of which returns what was logged since its last call.
 * The frame counts are deliberate, as several tests pin down in which frame something happens.
 * Where a request cannot be served yet, the tests tell one left waiting in the inbox from one
 * taken and dropped by the inbox count.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/code/main/src/grubs/Platform/PlatformTestGame.h"
#include "support/AssertCatcher.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/MethodImpl.h"
#include "xplatform/Impl/PortalImpl.h"
#include "xplatform/Impl/StorageImpl.h"

using namespace XPlatform;

namespace PlatformRequestsTest
{
using PlatformTest::kGamer;
using PlatformTest::RecordingGame;
using Requests = PlatformTest::RecordedBridge;

// Reads a text field for comparison. A field that yields nothing leaves the vector without
// storage, and the null check turns that into "", since a std::string must not be built from a
// null pointer; a missing field and an empty one therefore look the same here.
std::string Text(const Handle<DataPageImpl>& page, const char* pszField)
{
    XtsVector<char> text;
    page->GetString(pszField, text);
    return text.Begin() ? text.Begin() : "";
}

TEST_F(Requests, PriorityDialogOverAnOpenDialog)
{
    Dialog("DialogReq", 1, "First");
    Frames(1);
    EXPECT_EQ(game.Take(), "") << "taking the request ends the frame";
    Frames(1);
    EXPECT_EQ(game.Take(), "Show T:First;");
    EXPECT_TRUE(Platform::IsPlatformDialogUp());
    EXPECT_EQ(game.lastDialog.uUserMask, 0xFFu);

    Dialog("PriDialogReq", 2, "Pri");
    // The priority request needs the same two frames as the first dialog, one to take it and one
    // to show it.
    Frames(2);
    EXPECT_EQ(game.Take(), "Close;Show T:Pri;Popup;NoOverlay;") << "the open dialog makes way";
    game.dialogResult = RecordingGame::kDialog_Button2;
    Frames(1);
    EXPECT_EQ(game.Take(), "PopupOff;Overlay;");
    // A single acknowledgement, for code 2: the dialog that was pushed aside has not been
    // answered, only closed for now.
    ASSERT_EQ(Sent(), "DialogAck;");
    EXPECT_EQ(last["DialogAck"]->MustGetUint32("DialogCode"), 2u);
    EXPECT_EQ(Text(last["DialogAck"], "ButtonIdent"), "No");
    EXPECT_EQ(last["DialogAck"]->MustGetUint64("GamerCode"), kGamer) << "the answering user's gamer";

    Frames(1);
    EXPECT_EQ(game.Take(), "Show T:First;") << "the earlier dialog is shown again";
    // Dialog 1 is answered only now, under its own code, so being displaced neither lost it nor
    // answered it early.
    game.dialogResult = RecordingGame::kDialog_Button1;
    Frames(1);
    ASSERT_EQ(Sent(), "DialogAck;");
    EXPECT_EQ(last["DialogAck"]->MustGetUint32("DialogCode"), 1u);
    EXPECT_EQ(Text(last["DialogAck"], "ButtonIdent"), "Yes");
    EXPECT_FALSE(Platform::IsPlatformDialogUp());
}

TEST_F(Requests, DialogResetsWithdrawOnlyTheirDialog)
{
    Handle<DataPageImpl> request = Dialog("DialogReq", 7, "Seven");
    Handle<DataFormImpl> form(new DataFormImpl("SearchReplace", "Test"));
    Handle<DataPageImpl> pair = p.Page("SearchReplace");
    pair->MustSetText("Search", "Seven");
    pair->MustSetText("Replace", "7");
    HandleVector<ObjectImpl> pairs;
    pairs.PushBack(Handle<ObjectImpl>(pair.Get()));
    // The request is already in the inbox, but no frame has run, so fields set through this handle
    // still reach the bridge. Post(...)->MustSet... relies on the same thing.
    request->MustSetVector("Replacements", pairs);
    request->MustSetText("Highlight", "ButtonB");
    Frames(2);
    EXPECT_EQ(game.Take(), "Show T:7;") << "tags replaced in every text";
    EXPECT_EQ(game.lastDialog.uHighlight, 2u);

    // Code 9 matches no dialog, while 7 is the one held.
    Post("DialogRst")->MustSetUint32("DialogCode", 9);
    Frames(2);
    EXPECT_EQ(Sent(), "");
    EXPECT_TRUE(Platform::IsPlatformDialogUp()) << "another dialog's reset leaves it alone";
    EXPECT_EQ(p.matron->GetInboxCount(), 0u) << "a reset naming no held dialog is dropped";
    Post("DialogRst")->MustSetUint32("DialogCode", 7);
    Frames(1);
    EXPECT_EQ(game.Take(), "Close;");
    // A withdrawn dialog is still acknowledged, so the platform gets an answer for each code it
    // withdraws; the empty ButtonIdent sets this apart from a user's choice.
    ASSERT_EQ(Sent(), "DialogAck;");
    EXPECT_EQ(last["DialogAck"]->MustGetUint32("DialogCode"), 7u);
    EXPECT_EQ(Text(last["DialogAck"], "ButtonIdent"), "") << "withdrawn, no button chosen";
    EXPECT_FALSE(Platform::IsPlatformDialogUp());
}

TEST_F(Requests, DialogUnderTheUiLockShowsOnUnlock)
{
    Platform::LockUi();
    Dialog("DialogReq", 3, "Locked");
    Frames(5);
    EXPECT_EQ(game.Take(), "");
    // The lock holds back only the showing: the request has been taken and counts as a dialog that
    // is up.
    EXPECT_TRUE(Platform::IsPlatformDialogUp());
    Platform::UnlockUi();
    Frames(1);
    EXPECT_EQ(game.Take(), "Show T:Locked;");
    AssertCatcher catcher;
    // This unlock has no matching lock, so the bridge reports it through its assertion on
    // g_UiLock.
    Platform::UnlockUi();
    EXPECT_TRUE(catcher.Saw("g_UiLock"));
}

TEST_F(Requests, HealthCheckWaitsForAHeldDialog)
{
    Dialog("DialogReq", 4, "Held");
    Frames(2);
    Handle<StorageImpl> storage(new StorageImpl);
    storage->Fail(kResult_MatchNotFound);
    // The storage method is put in its ended state with a failure set, so the health check has
    // something to find as soon as it looks.
    storage->SetState(MethodImpl::kState_Ended);
    Platform::Internal::S().storage = Storage(storage.Get());
    Frames(3);
    EXPECT_EQ(Platform::GetStatus(), kResult_Running) << "not checked while the dialog is held";
    // Answering the dialog frees the check, and within two frames the storage's failure becomes
    // the platform's status.
    game.dialogResult = RecordingGame::kDialog_Button1;
    Frames(2);
    EXPECT_EQ(Platform::GetStatus(), kResult_MatchNotFound);
}

TEST_F(Requests, PortalClosingClosesTheDialogUnanswered)
{
    Dialog("DialogReq", 5, "Five");
    Frames(3);
    game.Take();
    // Resetting the portal closes the dialog without an acknowledgement, in contrast to a
    // DialogRst, which sends one.
    Platform::Internal::S().portal.Reset();
    Frames(1);
    EXPECT_EQ(game.Take(), "Close;");
    EXPECT_EQ(Sent(), "");
    EXPECT_FALSE(Platform::IsPlatformDialogUp());
}

TEST_F(Requests, TranslationsFillEveryItem)
{
    Handle<DataPageImpl> request = Post("TranslationReq");
    request->MustSetUint32("TranslationCode", 12);
    HandleVector<ObjectImpl> items;
    // Two items in one request show that the answer keeps their order and their number, under the
    // request's own code.
    for (const char* psz : {"Gui.A", "Gui.B"})
    {
        Handle<DataPageImpl> item = p.Page("TranslationItem");
        item->MustSetText("Ident", psz);
        items.PushBack(Handle<ObjectImpl>(item.Get()));
    }
    request->MustSetVector("Items", items);
    Frames(1);
    ASSERT_EQ(Sent(), "TranslationAck;");
    const Handle<DataPageImpl>& ack = last["TranslationAck"];
    EXPECT_EQ(ack->MustGetUint32("TranslationCode"), 12u);
    const HandleVector<ObjectImpl> answered = ack->MustGetVector("Items");
    ASSERT_EQ(answered.GetTailSize(), 2u);
    EXPECT_EQ(Text(Handle<DataPageImpl>(answered[0]), "Value"), "T:Gui.A");
    EXPECT_EQ(Text(Handle<DataPageImpl>(answered[1]), "Value"), "T:Gui.B");
}

TEST_F(Requests, KeyboardOpenDataAndKill)
{
    ASSERT_TRUE(p.Insert(kGamer, 1, "Player One"));
    Handle<DataPageImpl> open = Post("VkInputOpenReq");
    open->MustSetUint64("GamerCode", kGamer);
    open->MustSetText("Title", "Name");
    Frames(1);
    EXPECT_EQ(game.Take(), "TextEntry 0 Name;");
    ASSERT_EQ(Sent(), "VkInputOpenAck;");
    // Running and not Success, because the text entry has only just opened; the typed text follows
    // later in a VkInputDataSyn.
    EXPECT_EQ(last["VkInputOpenAck"]->MustGetUint32("Result"), kResult_Running);
    EXPECT_EQ(Platform::GetCodaCount(), 1u);

    Post("VkInputDataDen");
    Post("VkInputKillReq");
    // Both requests are served in this one frame, the data before the kill.
    Frames(1);
    EXPECT_EQ(Sent(), "VkInputDataSyn;VkInputKillAck;");
    EXPECT_EQ(Text(last["VkInputDataSyn"], "Input"), "Some more input");
    EXPECT_EQ(last["VkInputKillAck"]->MustGetUint32("Result"), kResult_Success);
    EXPECT_EQ(Platform::GetCodaCount(), 1u) << "a kill leaves the text entry open";

    game.text = "Bob";
    // Confirming sends the final text without a VkInputDataDen asking for it, and brings the coda
    // count from 1 to 0.
    game.textResult = RecordingGame::kDialog_Button1;
    Frames(1);
    ASSERT_EQ(Sent(), "VkInputDataSyn;");
    EXPECT_EQ(Text(last["VkInputDataSyn"], "Input"), "Bob");
    EXPECT_EQ(Platform::GetCodaCount(), 0u);
    AssertCatcher catcher;
    // The count is already zero here, so another end is reported instead of taking it below zero.
    Platform::EndCoda();
    EXPECT_TRUE(catcher.Saw("g_InviteCodaCount > 0"));
}

// A keyboard request for a gamer nobody signed in as is refused, and no
// text entry opens for no user.
TEST_F(Requests, KeyboardForAnUnknownGamerIsRefused)
{
    Post("VkInputOpenReq")->MustSetUint64("GamerCode", 999);
    AssertCatcher catcher;
    Frames(1);
    EXPECT_TRUE(catcher.Saw("i != GamerList.GetTailSize()"));
    EXPECT_EQ(game.Take(), "");
    // A refusal is still answered, with Failure in place of Running, so the platform is not left
    // waiting for the keyboard.
    ASSERT_EQ(Sent(), "VkInputOpenAck;");
    EXPECT_EQ(last["VkInputOpenAck"]->MustGetUint32("Result"), kResult_Failure);
    EXPECT_EQ(Platform::GetCodaCount(), 0u);
    EXPECT_FALSE(Platform::Internal::S().dialogSlot);
}

TEST_F(Requests, PauseOnlyByTheBridgesOwnPause)
{
    // The game's condition, the calls expected of it, and how many of the four posted requests
    // should remain in the inbox.
    struct Row
    {
        const char* pszName;
        bool bLoadingScreen;
        bool bLoading;
        uint32_t uState;
        bool bSession;
        const char* pszLog;
        uint32_t uQueued;
    };
    // An empty log has two meanings, told apart by the last column: 4 means that the requests were
    // left queued because the game cannot pause yet, and 0 that they were taken and ignored, as in
    // the front end or online.
    const Row rows[] = {
        {"in a match", true, false, RecordingGame::kState_InMatch, false, "Pause;Resume;", 0},
        {"no loading screen", false, false, RecordingGame::kState_InMatch, false, "", 4},
        {"loading", true, true, RecordingGame::kState_InMatch, false, "", 4},
        {"front end", true, false, RecordingGame::kState_FrontEnd, false, "", 0},
        {"online session", true, false, RecordingGame::kState_InMatch, true, "", 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        game.loadingScreen = row.bLoadingScreen;
        game.loading = row.bLoading;
        game.state = row.uState;
        if (row.bSession)
            OpenSession();
        // Each request is posted twice, yet the first row expects one Pause and one Resume: a
        // repeated pause, or a resume with no pause in force, does nothing.
        for (const char* psz : {"PauseReq", "PauseReq", "UnPauseReq", "UnPauseReq"})
            Post(psz);
        Frames(1);
        EXPECT_EQ(game.Take(), row.pszLog);
        EXPECT_EQ(p.matron->GetInboxCount(), row.uQueued);
        Platform::GetConfab().Close();
        Platform::Internal::S().confab.Reset();
        Handle<DataPageImpl> page;
        // Empties the inbox for the next row. With four left over, the first call takes both
        // pauses, then the second takes both resumes, and the loop ends when neither finds a page.
        while (p.matron->Recv("PauseReq", page) || p.matron->Recv("UnPauseReq", page))
        {
        }
    }
}

TEST_F(Requests, MainMenuInEachGameState)
{
    // In the front end: the main screen, once the match goal is gone.
    game.goal = RecordingGame::kState_InMatch;
    Post("MainMenuReq");
    Frames(3);
    // The request is kept over these frames, not dropped, and is served in the first frame after
    // the goal changes.
    EXPECT_EQ(game.Take(), "");
    game.goal = RecordingGame::kState_FrontEnd;
    Frames(1);
    EXPECT_EQ(game.Take(), "Screen ScreenMain 0 15;");
    EXPECT_FALSE(Platform::Internal::S().mainMenuReq.IsValid());

    // In a local match: the in-game menu.
    game.state = game.goal = RecordingGame::kState_InMatch;
    Post("MainMenuReq");
    Frames(2);
    EXPECT_EQ(game.Take(), "InGameMenu;");

    // In a network match: back to the front end first.
    game.network = true;
    Post("MainMenuReq");
    Frames(3);
    // The goal is set once although three frames ran, and the main screen waits until the state
    // has really become the front end.
    EXPECT_EQ(game.Take(), "Goal 3;");
    game.state = RecordingGame::kState_FrontEnd;
    Frames(1);
    EXPECT_EQ(game.Take(), "Screen ScreenMain 0 15;");

    // In-game menu requests outside a match are dropped.
    Post("InGameMenuReq");
    Frames(1);
    EXPECT_EQ(game.Take(), "");
    // An empty inbox shows that the request was consumed and not saved for the next match, unlike
    // the main menu request above.
    EXPECT_EQ(p.matron->GetInboxCount(), 0u);
    game.state = RecordingGame::kState_InMatch;
    Post("InGameMenuReq");
    Frames(1);
    EXPECT_EQ(game.Take(), "InGameMenu;");
}

TEST_F(Requests, SavesWaitForAnIdleSaveManager)
{
    game.saveIdle = false;
    Post("XPlatformSaveReq")->MustSetUint64("GamerCode", kGamer);
    Frames(2);
    EXPECT_EQ(game.Take(), "");
    // The save request stays in the inbox until it can be served, so it is neither lost nor
    // started early.
    EXPECT_EQ(p.matron->GetInboxCount(), 1u);
    game.saveIdle = true;
    Frames(1);
    EXPECT_EQ(game.Take(), "Save 4096;");
}

// The content notice asks for the content list and mounts once the list's
// ticket has ended; the frames go on meanwhile.
TEST_F(Requests, DownloadedContentAnsweredAcrossFrames)
{
    Post("DLC_DownloadedReq");
    Frames(1);
    EXPECT_EQ(game.Take(), "Show T:Gui.DLC.Installed.Title;");
    ASSERT_EQ(Sent(), "ListDLCEnumReq;");
    Frames(10);
    EXPECT_EQ(game.Take(), "") << "nothing mounted before the answer";
    // Ends the list's ticket by the number in the request; only after this may the content be
    // mounted.
    ASSERT_TRUE(p.Ticket(last["ListDLCEnumReq"]->MustGetUint32("Gophid"), kResult_Success));
    Frames(1);
    EXPECT_EQ(game.Take(), "Mount;");
    // More frames must not mount a second time.
    Frames(3);
    EXPECT_EQ(game.Take(), "");
}

TEST_F(Requests, NamedValuesAndAdvertisingGoThroughTheMatron)
{
    Platform::SetFinderCanAdvertise(true);
    Platform::SetNamedValue("a.b", "c");
    // No frame is run before this, so both pages go out from the calls themselves.
    ASSERT_EQ(Sent(), "FinderCanAdvertise;TargetSetNamedValue;");
    EXPECT_TRUE(last["FinderCanAdvertise"]->MustGetBool("Advertise"));
    EXPECT_EQ(Text(last["TargetSetNamedValue"], "Name"), "a.b");
    EXPECT_EQ(Text(last["TargetSetNamedValue"], "Value"), "c");
}

// In a session, a local rival with an active local user talks while its
// push-to-talk is held above the smallest float step; each press is counted
// once. A remote rival, and a local one without a user, are left alone.
TEST_F(Requests, PushToTalkTurnsTheLocalMicrophoneOn)
{
    ASSERT_TRUE(p.Insert(kGamer, 1, "Player One"));
    ASSERT_TRUE(p.Insert(5000, 2, "Player Two"));
    game.pushToTalk[kGamer] = 0.0f;
    Frames(1);
    EXPECT_EQ(Sent(), "") << "no session, nothing read";
    // Three kinds of rival: kGamer has a push-to-talk value, 5000 is signed in without one, and 30
    // is not among the portal's gamers.
    OpenSession({kGamer, 5000, 30});
    game.Take();
    // Discards what opening the session sent, so that the first step starts from an empty log.
    Sent();
    struct Step
    {
        float fValue;
        const char* pszSent;
        const char* pszLog;
    };
    // Each step builds on the one before. A value equal to 1.1920929e-7 is not a press, 0.5 after
    // 1.0 is still the same press and sends nothing, 0.0 switches off without an event, and 2.0e-7
    // is just enough for a second press.
    const Step steps[] = {
        {0.0f, "", ""},
        {1.1920929e-7f, "", ""},
        {1.0f, "ConfabVoiceActivateMicrophone;", "Event Communication/PushToTalkPressed;"},
        {0.5f, "", ""},
        {0.0f, "ConfabVoiceActivateMicrophone;", ""},
        {2.0e-7f, "ConfabVoiceActivateMicrophone;", "Event Communication/PushToTalkPressed;"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.fValue);
        game.pushToTalk[kGamer] = step.fValue;
        Frames(1);
        EXPECT_EQ(Sent(), step.pszSent);
        EXPECT_EQ(game.Take(), step.pszLog);
        // On a silent step, last still holds the page of an earlier one, so it is looked at only
        // when something was sent.
        if (*step.pszSent)
        {
            EXPECT_EQ(last["ConfabVoiceActivateMicrophone"]->MustGetUint64("RivalCode"), kGamer);
            // The expected switch follows from the step's value: true for 1.0 and 2.0e-7, false
            // for the release at 0.0.
            EXPECT_EQ(last["ConfabVoiceActivateMicrophone"]->MustGetBool("OnOff"), step.fValue > 1.1920929e-7f);
        }
    }
    Platform::GetConfab().Close();
}
} // namespace PlatformRequestsTest
