// The requests the platform side queues for the game in the matron's
// inbox, and the dialog, keyboard and main-menu steps they start.
#include "grubs/Platform/PlatformInternal.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/MatronImpl.h"

namespace Platform::Internal
{
namespace
{
// The index ties a field to a button: Show fills buttons[i] from entry i, and Answer uses the same
// index to find the ident of the pressed button.
const char* const c_ButtonFields[3] = {"Button1Ident", "Button2Ident", "Button3Ident"};

XString Field(const XPlatform::Docket& page, const char* pszName)
{
    XString text;
    page.GetString(pszName, text);
    return text;
}

// Counts from 1, so "ButtonB" gives 2; 0 stands for no highlight and is also the result for an
// empty or unknown text.
uint32_t Highlight(const XString& text)
{
    if (text == "ButtonA")
        return 1;
    if (text == "ButtonB")
        return 2;
    if (text == "ButtonC")
        return 3;
    return 0;
}

// The dialog request the dialog slot shows: the dialog request, else the
// pending one.
XPlatform::Docket& HeldDialog()
{
    State& s = S();
    // Returns a reference to the state's own docket, so a Reset by the caller empties the request
    // that is actually held.
    return s.dialogReq.IsValid() ? s.dialogReq : s.pendingDialogReq;
}

// Shows the request as the standard dialog; false while it cannot be shown
// yet (the UI is locked or the dialog is not there).
bool Show(const XPlatform::Docket& request, bool bPriority)
{
    State& s = S();
    // False keeps the show step in its slot, so the same request is tried again on the next turn.
    if (g_UiLock)
        return false;
    PlatformGame& game = Game();
    DialogTexts texts;
    const XString title = Field(request, "TitleIdent");
    const XString body = Field(request, "BodyIdent");
    QOR_CHECK(!title.IsEmpty(), "0 && \"Could not find Dialog TitleIdent!\"");
    QOR_CHECK(!body.IsEmpty(), "Okay");
    texts.title = LookUp(title);
    texts.body = LookUp(body);
    for (uint32_t i = 0; i < 3; ++i)
        texts.buttons[i] = LookUp(Field(request, c_ButtonFields[i]));
    XtsVector<XPlatform::Docket> replacements;
    if (request.GetDockets("Replacements", replacements))
        for (const XPlatform::Docket& pair : replacements)
        {
            // Replacements work on the looked-up texts, not on the idents, and run in the order of
            // the list. A later pair can therefore also match text that an earlier pair put in. A
            // pair without a search text is skipped.
            const XString search = Field(pair, "Search");
            if (search.IsEmpty())
                continue;
            const XString replace = Field(pair, "Replace");
            for (XString* pText : {&texts.title, &texts.body, &texts.buttons[0], &texts.buttons[1], &texts.buttons[2]})
                pText->Replace(search, replace);
        }
    texts.uHighlight = Highlight(Field(request, "Highlight"));
    // All eight user bits are set by default. During a match in a busy session only the users who
    // are playing may answer.
    texts.uUserMask = 0xFF;
    if (s.confab.IsBusy() && game.GetGameState() == PlatformGame::kState_InMatch)
        texts.uUserMask = game.GetPlayingUserMask();
    // Both kinds of request share the one standard dialog, so an ordinary one on screen is closed
    // first. Its request stays in s.dialogReq, and Answer brings it back after the priority dialog
    // is done.
    if (bPriority && s.dialogReq.IsValid())
        game.CloseDialog();
    if (!game.ShowDialog(texts))
        return false;
    if (bPriority)
    {
        game.StartPopupEffect();
        game.ShowFadeOverlay(false);
    }
    return true;
}

// True when the request was answered (the slot is then empty).
bool Answer(XPlatform::Docket& request, Step& slot, bool bPriority)
{
    State& s = S();
    PlatformGame& game = Game();
    // An empty request can never be answered, so the slot is freed instead of running this step
    // forever.
    if (!QOR_CHECK(request.IsValid(), "dialog.IsValid()"))
    {
        slot = nullptr;
        return true;
    }
    // While shutting down, the request is dropped and no "DialogAck" is sent.
    if (s.shuttingDown)
    {
        request.Reset();
        game.ShowFadeOverlay(true);
        slot = nullptr;
        return true;
    }
    uint32_t uResult = game.GetDialogResult();
    QOR_CHECK(uResult != PlatformGame::kDialog_Invalid,
              "g_FeDialog->GetResult() != FeStandardDialog::kResult_Invalid");
    uint32_t uCode = 0;
    request.GetUint32("DialogCode", uCode);
    bool bWithdrawn = false;
    XPlatform::Docket reset;
    // The platform can withdraw a dialog by its code. A match closes it at once and still goes on
    // to the acknowledgement below. uResult keeps the value read before the close, so a dialog
    // withdrawn while open is acknowledged with an empty "ButtonIdent".
    if (s.matron.ReceiveMessage("DialogRst", reset))
    {
        uint32_t uResetCode = 0;
        reset.GetUint32("DialogCode", uResetCode);
        if (uResetCode == uCode)
        {
            game.CloseDialog();
            bWithdrawn = true;
        }
        else
        {
            // A reset of another held dialog waits for that one.
            uint32_t uOther = 0;
            // Receiving the reset took it out of the inbox, so it is posted back if another held
            // request has its code. A reset that fits no held request is dropped.
            for (XPlatform::Docket* pOther : {&s.priDialogReq, &s.dialogReq, &s.pendingDialogReq})
                if (pOther != &request && pOther->GetUint32("DialogCode", uOther) && uOther == uResetCode)
                    s.matron.Get()->PostToApplet(XPlatform::Handle<XPlatform::DataPageImpl>(reset.Get()));
        }
    }
    if (!bWithdrawn && uResult == PlatformGame::kDialog_Open)
        return false;
    XPlatform::Docket ack = s.matron.CreateDocket("DialogAck");
    ack.SetUint32("DialogCode", uCode);
    // Turns the result into an index from 0: kDialog_Button2 less kDialog_Button1 is 1, which
    // reads "Button2Ident" from the request. Results outside the three buttons send an empty
    // ident.
    const bool bButton = uResult >= PlatformGame::kDialog_Button1 && uResult <= PlatformGame::kDialog_Button3;
    ack.SetString("ButtonIdent", bButton ? Field(request, c_ButtonFields[uResult - PlatformGame::kDialog_Button1])
                                         : XString());
    ack.SetUint64("GamerCode", game.GetGamerByGuiUser(game.GetDialogUser()));
    s.portal.Send(ack);
    // Reset only now, since the acknowledgement above still reads the button ident from the
    // request.
    request.Reset();
    slot = nullptr;
    if (bPriority)
    {
        game.WithdrawPopupEffect();
        game.ShowFadeOverlay(true);
        // An ordinary request that is still held starts over at its show step, because the
        // priority dialog took the standard dialog from it.
        if (s.dialogReq.IsValid() || s.pendingDialogReq.IsValid())
            s.dialogSlot = &Step_ShowDialog;
    }
    return true;
}

void Step_AnswerDialog()
{
    Answer(HeldDialog(), S().dialogSlot, false);
}

void Step_AnswerPri()
{
    Answer(S().priDialogReq, S().priSlot, true);
}

void Step_ShowPri()
{
    if (Show(S().priDialogReq, true))
        S().priSlot = &Step_AnswerPri;
}

void Step_Keyboard()
{
    State& s = S();
    PlatformGame& game = Game();
    QOR_CHECK(game.GetTextEntryResult() != PlatformGame::kDialog_Invalid,
              "g_FeTextEditDialog.GetResult() != FeTextEditDialog::kResult_Invalid");
    // An open invite question comes first; the text entry is not looked at until it has been
    // answered.
    if (InviteDuringCoda())
        return;
    // Read after the invite's turn: its Okay cancels the entry, which is
    // then answered and ended in this frame.
    const uint32_t uResult = game.GetTextEntryResult();
    if (uResult == PlatformGame::kDialog_Open)
        return;
    if (uResult >= PlatformGame::kDialog_Button1 && uResult <= PlatformGame::kDialog_Button3)
    {
        XPlatform::Docket data = s.matron.CreateDocket("VkInputDataSyn");
        data.SetString("Input", game.GetTextEntryText());
        s.matron.Send(data);
    }
    else
        QOR_CHECK(false, "!\"Dialog is in invalid status\"");
    // Reached for each ended entry, with or without a text sent. Freeing the slot lets waiting
    // dialog and main-menu requests be taken again.
    EndCoda();
    s.dialogSlot = nullptr;
}

void FinishMainMenu()
{
    State& s = S();
    s.mainMenuReq.Reset();
    s.mainMenuDeferred = false;
    s.dialogSlot = nullptr;
}

// Keeps the dialog slot until the request is fulfilled, so it may run for many frames. An offline
// match just opens the in-game menu. A network match is first sent to the front end; once the game
// is there, the front-end branch goes to the main screen and finishes. Other states wait.
void Step_MainMenu()
{
    State& s = S();
    PlatformGame& game = Game();
    const uint32_t uState = game.GetGameState();
    const uint32_t uGoal = game.GetGameGoal();
    if (uState == PlatformGame::kState_FrontEnd)
    {
        if (game.IsTransitionRunning())
            return;
        // The game is already on its way into a match, so the request is marked as deferred and
        // kept.
        if (uGoal == PlatformGame::kState_InMatch)
        {
            s.mainMenuDeferred = true;
            return;
        }
        game.GoToScreen("ScreenMain", game.GetMainGuiUser(), 1.5f);
        FinishMainMenu();
    }
    else if (uState == PlatformGame::kState_InMatch && uGoal != PlatformGame::kState_FrontEnd)
    {
        if (game.IsNetworkMatch())
        {
            // A game that is exiting keeps that goal. Once the goal is the front end, the outer
            // condition no longer holds, so the change is not requested again each frame.
            if (uGoal != PlatformGame::kState_Exit)
                game.RequestGameState(PlatformGame::kState_FrontEnd);
            return;
        }
        game.OpenInGameMenu();
        FinishMainMenu();
    }
}

void Send(const char* pszForm, const char* pszField, const char* pszText)
{
    State& s = S();
    XPlatform::Docket page = s.matron.CreateDocket(pszForm);
    page.SetString(pszField, pszText);
    s.matron.Send(page);
}

void SendResult(const char* pszForm, XPlatform::Result uResult)
{
    State& s = S();
    XPlatform::Docket page = s.matron.CreateDocket(pszForm);
    page.SetUint32("Result", uResult);
    s.matron.Send(page);
}

void Translate(const XPlatform::Docket& request)
{
    State& s = S();
    XPlatform::Docket ack = s.matron.CreateDocket("TranslationAck");
    uint32_t uCode = 0;
    request.GetUint32("TranslationCode", uCode);
    // The request's code is sent back so that the platform can match the answer to its question.
    ack.SetUint32("TranslationCode", uCode);
    XtsVector<XPlatform::Docket> items;
    request.GetDockets("Items", items);
    // The values are written into the received items before the list goes into the answer, so each
    // item returns with its ident and its text together.
    for (const XPlatform::Docket& item : items)
        item.SetString("Value", LookUp(Field(item, "Ident")));
    ack.SetDockets("Items", items);
    s.matron.Send(ack);
}

void OpenKeyboard(const XPlatform::Docket& request)
{
    State& s = S();
    PlatformGame& game = Game();
    uint64_t uGamer = 0;
    request.GetUint64("GamerCode", uGamer);
    TextEntry entry;
    request.GetUint32("MaxLen", entry.uMaxLen);
    entry.title = Field(request, "Title");
    entry.defaultText = Field(request, "Default");
    entry.instructions = Field(request, "Instructions");
    entry.description = Field(request, "Description");
    request.GetBool("ForceFocus", entry.bForceFocus);
    const XPlatform::Gamer gamer = FindPortalGamer(uGamer);
    // A gamer nobody signed in as gets no text entry: the platform hears
    // of the failure instead of waiting on an entry for no user.
    if (!QOR_CHECK(gamer.IsValid(), "i != GamerList.GetTailSize()") ||
        !game.OpenTextEntry(game.FindGuiUserByGamer(uGamer), entry))
    {
        SendResult("VkInputOpenAck", XPlatform::kResult_Failure);
        return;
    }
    SendResult("VkInputOpenAck", XPlatform::kResult_Running);
    // Counted only after the entry has opened. While the count is above zero, Invite_WaitInvite
    // asks before it follows an invite.
    ++s.codaCount;
    s.dialogSlot = &Step_Keyboard;
}

// The downloaded-content notice: a dialog, the content list requested, and
// the content mounted once the list's ticket has ended (polled once per
// frame, so the game goes on while the platform answers).
void PumpContent()
{
    State& s = S();
    PlatformGame& game = Game();
    if (s.contentTicket.IsValid())
    {
        if (s.contentTicket.GetResult() == XPlatform::kResult_Pending)
            return;
        // The ticket is handed over whatever its result was, and reset afterwards so that the next
        // notice can start.
        game.MountInstalledContent(s.contentTicket);
        s.contentTicket.Reset();
        return;
    }
    // The notice is only put off here: contentInstalled stays set until the game is in the front
    // end with no platform dialog up and no accepted invite.
    if (!s.contentInstalled || IsPlatformDialogUp() || game.GetGameState() != PlatformGame::kState_FrontEnd ||
        IsInviteAccepted())
        return;
    s.contentInstalled = false;
    DialogTexts texts;
    texts.title = LookUp("Gui.DLC.Installed.Title");
    texts.body = LookUp("Gui.DLC.Installed.Message");
    texts.buttons[0] = LookUp("Gui.Common.Okay");
    game.ShowDialog(texts);
    XPlatform::Docket page = s.matron.CreateDocket("ListDLCEnumReq");
    s.contentTicket = s.portal.Send(page);
    // An invalid ticket would never enter the polling branch above, so the mount is done right
    // away.
    if (!s.contentTicket.IsValid())
        game.MountInstalledContent(s.contentTicket);
}
} // namespace

// The keyboard and main-menu steps share the dialog slot but are not dialogs; leaving them out
// keeps CloseDialogsWithoutAnswer from ending them.
bool IsDialogStep(Step step)
{
    return step == &Step_ShowDialog || step == &Step_AnswerDialog;
}

bool IsPriStep(Step step)
{
    return step == &Step_ShowPri || step == &Step_AnswerPri;
}

void Step_ShowDialog()
{
    if (Show(HeldDialog(), false))
        S().dialogSlot = &Step_AnswerDialog;
}

// Drops the shown requests without a "DialogAck". The priority part also undoes the popup effect
// and the fade change that Show made.
void CloseDialogsWithoutAnswer()
{
    State& s = S();
    PlatformGame& game = Game();
    if (IsDialogStep(s.dialogSlot))
    {
        HeldDialog().Reset();
        game.CloseDialog();
        s.dialogSlot = nullptr;
    }
    if (IsPriStep(s.priSlot))
    {
        s.priDialogReq.Reset();
        game.CloseDialog();
        game.WithdrawPopupEffect();
        game.ShowFadeOverlay(true);
        s.priSlot = nullptr;
    }
}

// Returns false only when a dialog request was taken, which ends the work for this frame; the
// other requests then stay in the inbox. The remaining kinds are handled in one pass, and most are
// drained completely.
bool HandleRequests()
{
    State& s = S();
    PlatformGame& game = Game();
    XPlatform::Matron& matron = s.matron;
    // Most frames bring no request: nothing to look for.
    if (!matron.IsValid() || matron.Get()->GetInboxCount() == 0)
    {
        // Needed on quiet frames too, because a content ticket is polled here and its end does not
        // depend on a message in the inbox.
        PumpContent();
        return true;
    }
    // The dialog requests: taking one ends the frame's work. The dialog
    // slot also runs the keyboard and main-menu steps; a dialog waits in the
    // inbox until they are done.
    if (!s.priDialogReq.IsValid() && matron.ReceiveMessage("PriDialogReq", s.priDialogReq))
    {
        s.priSlot = &Step_ShowPri;
        return false;
    }
    // A priority request needs only its own slot, so it can come in over a keyboard or menu step.
    // The ordinary kinds need the shared slot to be empty.
    const bool bDialogFree = s.dialogSlot == nullptr;
    if (bDialogFree && !s.priDialogReq.IsValid() && !s.dialogReq.IsValid() &&
        matron.ReceiveMessage("DialogReq", s.dialogReq))
    {
        s.dialogSlot = &Step_ShowDialog;
        return false;
    }
    if (bDialogFree && !s.dialogReq.IsValid() && !s.pendingDialogReq.IsValid() &&
        matron.ReceiveMessage("PendingDialogReq", s.pendingDialogReq))
    {
        s.dialogSlot = &Step_ShowDialog;
        return false;
    }
    XPlatform::Docket page;
    while (matron.ReceiveMessage("TranslationReq", page))
        Translate(page);
    while (matron.ReceiveMessage("VkInputOpenReq", page))
        OpenKeyboard(page);
    while (matron.ReceiveMessage("VkInputDataDen", page))
        Send("VkInputDataSyn", "Input", "Some more input");
    while (matron.ReceiveMessage("VkInputKillReq", page))
        SendResult("VkInputKillAck", XPlatform::kResult_Success);
    // Outside this condition pause requests stay in the inbox, so one that arrives during loading
    // is handled after it.
    if (game.HasLoadingScreen() && !game.IsLoading())
    {
        while (matron.ReceiveMessage("PauseReq", page))
            if (!s.pausedByPlatform && !s.confab.IsBusy() && game.GetGameState() == PlatformGame::kState_InMatch)
            {
                game.PauseInGameTime();
                s.pausedByPlatform = true;
            }
        while (matron.ReceiveMessage("UnPauseReq", page))
            if (s.pausedByPlatform)
            {
                game.ResumeInGameTime();
                s.pausedByPlatform = false;
            }
    }
    // Taken only when both slots are free, since the menu step then occupies the dialog slot.
    // Until that time the request waits in the inbox.
    if (!s.priSlot && !s.dialogSlot && matron.ReceiveMessage("MainMenuReq", s.mainMenuReq))
        s.dialogSlot = &Step_MainMenu;
    while (matron.ReceiveMessage("InGameMenuReq", page))
        if (game.GetGameState() == PlatformGame::kState_InMatch)
            game.OpenInGameMenu();
    // Save requests are left in the inbox until the save manager exists and is idle.
    if (game.HasSaveManager() && game.IsSaveManagerIdle())
        while (matron.ReceiveMessage("XPlatformSaveReq", page))
        {
            uint64_t uGamer = 0;
            page.GetUint64("GamerCode", uGamer);
            game.SaveGamer(uGamer);
        }
    // Several notices in one frame set the same flag and so lead to one dialog and one content
    // list.
    while (matron.ReceiveMessage("DLC_DownloadedReq", page))
        s.contentInstalled = true;
    PumpContent();
    return true;
}
} // namespace Platform::Internal
