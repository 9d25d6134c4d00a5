/*
 * Button events on this screen become moves of replays between the replay manager's slots. The
 * screen, the replay pop-up and the confirmation each have a static callback that finds the
 * handler through the item's user data and passes the event to HandleEvent, PopupEvent or
 * ConfirmEvent. Keeping a replay crosses all three: the temporary button opens the pop-up, its
 * ButtonB switches to kMode_ChooseSlot, a kept button sets m_TargetButton and asks for
 * confirmation, and yes runs SaveReplay. That only marks m_bSaved; the file is written on back.
 * m_pPopup holds either the pop-up or the confirmation, one at a time.
 */
#include "grubs/frontend/ScreenReplaysHandler.h"

#include <cstdio>
#include <ctime>

#include "grubs/Gui/FeReplayButton.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Platform/Platform.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/ReplayMan.h"
#include "xbase/XDebug.h"
#include "xbase/XTypes.h"
#include "xplatform/Impl/GamerImpl.h"

namespace
{
constexpr int32_t kEvent_ButtonActivated = 29;
constexpr int32_t kEvent_Back = 30;
// The front end is shown again after a match (here: a replay's view).
constexpr int32_t kEvent_ReturnFromGame = 50;
constexpr const char* kTemporaryFile = "TemporaryFile";

// A missing manager counts as a failed save, so WriteKeptReplays keeps its flag and tells the
// player.
HRESULT SaveThroughReplayMan()
{
    ReplayMan* pRm = ReplayMan::GetInstance();
    return pRm ? pRm->SaveReplayFile() : E_FAIL;
}
ScreenReplaysHandler::SaveFileFunction g_pfnSaveFile = &SaveThroughReplayMan;
ScreenReplaysHandler::ViewFunction g_pfnView = &GameFlow::ViewReplay;

// The front-end area the presence names, published for the user's gamer.
void PublishArea(int32_t nUser, const char* pszArea)
{
    // A user without a gamer publishes nothing, and the named value stays as it was.
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(nUser);
    if (!gamer)
        return;
    Platform::SetNamedValue("FrontEndArea", pszArea);
    PresenceHelper::Publish(XPlatform::Gamer(gamer.Get()));
}

bool IsNamed(const Gui::BaseItemImpl* pItem, const char* pszName)
{
    // A null item matches no name, so callers can pass the result of FeEventItem untested.
    return pItem && pItem->GetName() == Gui::Hash(pszName);
}

void SetLabel(const Gui::GridItem& item, const char* pszPath, const char* pszKey)
{
    // A path that is missing or is not a text item is skipped.
    if (auto* pText = Gui::Cast<Gui::TextItemImpl>(item.FindItem(pszPath).Get()))
        pText->SetText(Gui::Text(Gui::LookupText(pszKey)));
}

void SetFocusable(Gui::BaseItemImpl* pItem, bool bFocusable)
{
    // ModifyFlags takes the flags to clear first and those to set second. What is switched here is
    // the Active flag.
    if (pItem)
        pItem->ModifyFlags(bFocusable ? 0u : Gui::kBaseFlag_Active, bFocusable ? Gui::kBaseFlag_Active : 0u);
}
} // namespace

ScreenReplaysHandler::ScreenReplaysHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenReplaysHandler::OnReplaysEvent);
}

ScreenReplaysHandler::~ScreenReplaysHandler()
{
    // The pop-up hangs under the main item and carries this object as its user data, so it has to
    // go before the object does.
    ClosePopup();
    if (m_Notice.IsActive())
        m_Notice.Close();
}

FeBaseScreenHandler* ScreenReplaysHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                  const FeScreenArgument&)
{
    return new ScreenReplaysHandler(parent, screenId);
}

void ScreenReplaysHandler::SetSaveFile(SaveFileFunction pfnSave)
{
    g_pfnSaveFile = pfnSave ? pfnSave : &SaveThroughReplayMan;
}

void ScreenReplaysHandler::SetView(ViewFunction pfnView)
{
    g_pfnView = pfnView ? pfnView : &GameFlow::ViewReplay;
}

// Gives an empty string when the local time can't be worked out or the text doesn't fit the
// buffer. In the "C" locale and UTC, time 0 gives "01/01/70 00:00".
std::string ScreenReplaysHandler::FormatReplayDate(int64_t Time)
{
    const std::time_t t = static_cast<std::time_t>(Time);
    std::tm local{};
    char szText[81] = {};
    if (!localtime_r(&t, &local) || std::strftime(szText, sizeof(szText), "%x %H:%M", &local) == 0)
        return std::string();
    return szText;
}

bool ScreenReplaysHandler::OnReplaysEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenReplaysHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleEvent(pItem, pEvent);
}

bool ScreenReplaysHandler::OnPopupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenReplaysHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->PopupEvent(pItem, pEvent);
}

bool ScreenReplaysHandler::OnConfirmEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenReplaysHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->ConfirmEvent(pItem, pEvent);
}

// The state of an earlier visit is dropped before Refresh, which then picks the temporary slot to
// show.
void ScreenReplaysHandler::OnEnter()
{
    m_TempSlot = -1;
    m_TargetButton = -1;
    m_bSaved = false;
    m_Mode = kMode_Browse;
    Refresh();
    PublishArea(m_GuiUser, "FrontEndReplayMenu");
}

// Null when the screen is gone, the item is missing or it is not a replay button, so callers have
// to test the result.
FeReplayButton* ScreenReplaysHandler::FindButton(const char* pszName) const
{
    return m_Screen.IsValid() ? Gui::Cast<FeReplayButton>(m_Screen.FindItem(pszName).Get()) : nullptr;
}

// Buttons are numbered from 1: number 3 is the item "PermanentFile3".
FeReplayButton* ScreenReplaysHandler::PermanentButton(int32_t nNumber) const
{
    char szName[32];
    std::snprintf(szName, sizeof(szName), "PermanentFile%d", static_cast<int>(nNumber));
    return FindButton(szName);
}

// Besides drawing the button this stores the slot in it. SaveReplay and ViewReplay later read that
// index to learn which slot the button stands for, with -1 meaning empty.
void ScreenReplaysHandler::ShowReplay(int64_t Time, uint32_t SlotId, FeReplayButton* pButton)
{
    QOR_CHECK(pButton != nullptr, "pButton != 0");
    if (!pButton)
        return;
    pButton->SetDescription(FormatReplayDate(Time).c_str());
    char szImage[32];
    std::snprintf(szImage, sizeof(szImage), "ReplayPlaceholder%u", SlotId);
    pButton->SetImage(szImage, 0);
    pButton->SetFilled();
    pButton->SetReplayIndex(static_cast<int32_t>(SlotId));
}

void ScreenReplaysHandler::Refresh()
{
    const ReplayMan* pRm = ReplayMan::GetInstance();
    for (int32_t k = 1; k <= static_cast<int32_t>(kPermanentButtons); ++k)
    {
        FeReplayButton* pButton = PermanentButton(k);
        if (!pButton)
            continue;
        int64_t Time = 0;
        // The kept slots follow straight after the temporary ones: if the last temporary slot were
        // 10, button 3 would show slot 13.
        const uint32_t Slot = ReplayMan::kLastTemporary + static_cast<uint32_t>(k);
        // Without a replay manager the kept buttons all show as empty.
        if (pRm && pRm->GetReplayTime(Slot, &Time))
            ShowReplay(Time, Slot, pButton);
        else
            pButton->SetEmpty();
    }
    // Reset before the search, so that a slot whose replay is gone is not kept as the shown one.
    // The lowest filled temporary slot wins.
    m_TempSlot = -1;
    FeReplayButton* pTemp = FindButton(kTemporaryFile);
    for (uint32_t Slot = ReplayMan::kFirstTemporary; pRm && Slot <= ReplayMan::kLastTemporary; ++Slot)
    {
        int64_t Time = 0;
        if (pRm->GetReplayTime(Slot, &Time))
        {
            m_TempSlot = static_cast<int32_t>(Slot);
            if (pTemp)
                ShowReplay(Time, Slot, pTemp);
            // Leaves before the SetEmpty below, which is for the case that no temporary slot is
            // filled.
            return;
        }
    }
    if (pTemp)
        pTemp->SetEmpty();
}

// The first slot from nStart towards nEnd (both included) that holds a
// replay becomes the shown one; nothing changes when none does.
void ScreenReplaysHandler::ShowTemporary(int32_t nStart, int32_t nEnd, int32_t nStep)
{
    const ReplayMan* pRm = ReplayMan::GetInstance();
    if (!pRm)
        return;
    // The sign of the step decides which end stops the loop. Going back from slot 5 with slot 4
    // empty and 3 filled, it tries 4 and shows 3. A start already past the end, as with the right
    // arrow on the last slot, runs no step.
    for (int32_t n = nStart; nStep < 0 ? n >= nEnd : n <= nEnd; n += nStep)
    {
        int64_t Time = 0;
        if (pRm->GetReplayTime(static_cast<uint32_t>(n), &Time))
        {
            m_TempSlot = n;
            if (FeReplayButton* pTemp = FindButton(kTemporaryFile))
                ShowReplay(Time, static_cast<uint32_t>(n), pTemp);
            return;
        }
    }
}

void ScreenReplaysHandler::PreviousTemporary()
{
    // This also catches -1, when no temporary replay is shown.
    if (m_TempSlot <= static_cast<int32_t>(ReplayMan::kFirstTemporary))
        return;
    ShowTemporary(m_TempSlot - 1, static_cast<int32_t>(ReplayMan::kFirstTemporary), -1);
}

void ScreenReplaysHandler::NextTemporary()
{
    // From -1 the search would begin at slot 0, which is the current recording and not a temporary
    // replay.
    if (m_TempSlot < 0)
        return;
    ShowTemporary(m_TempSlot + 1, static_cast<int32_t>(ReplayMan::kLastTemporary), 1);
}

void ScreenReplaysHandler::SetMode(int32_t nMode, uint32_t uUser)
{
    // Kept because the selection moves back to the temporary button only when a slot was being
    // chosen.
    const int32_t nPrevious = m_Mode;
    m_Mode = nMode;
    if (!m_Screen.IsValid())
        return;
    Gui::BaseItemImpl* pPrompt = m_Screen.FindItem("SavePrompt").Get();
    Gui::BaseItemImpl* pTemp = m_Screen.FindItem(kTemporaryFile).Get();
    Gui::BaseItemImpl* pLeft = m_Screen.FindItem("ArrowLeft").Get();
    Gui::BaseItemImpl* pRight = m_Screen.FindItem("ArrowRight").Get();
    const Gui::ListItem list(m_Screen.Get());
    if (nMode == kMode_ChooseSlot)
    {
        if (pPrompt)
            pPrompt->ModifyFlags(0, Gui::kBaseFlag_Visible);
        // The selection moves to the first kept button before the temporary button and the arrows
        // lose their Active flag, so it isn't left on an item that can't be used.
        list.SetSelectedItem(uUser, PermanentButton(1));
        SetFocusable(pTemp, false);
        SetFocusable(pLeft, false);
        SetFocusable(pRight, false);
        // Empty kept buttons are made active too, since an empty slot is a valid target here.
        for (int32_t k = 1; k <= static_cast<int32_t>(kPermanentButtons); ++k)
            SetFocusable(PermanentButton(k), true);
        return;
    }
    if (pPrompt)
        pPrompt->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    SetFocusable(pTemp, true);
    // The temporary button is active again by now and can take the selection. When the mode was
    // already browsing, the player's selection stays where it is.
    if (nPrevious == kMode_ChooseSlot)
        list.SetSelectedItem(uUser, pTemp);
    SetFocusable(pLeft, true);
    SetFocusable(pRight, true);
    // Choosing a slot made all kept buttons active whatever they hold, so each is set again from
    // its index: -1 as empty, any other as filled.
    for (int32_t k = 1; k <= static_cast<int32_t>(kPermanentButtons); ++k)
        if (FeReplayButton* pButton = PermanentButton(k))
        {
            if (pButton->GetReplayIndex() == -1)
                pButton->SetEmpty();
            else
                pButton->SetFilled();
        }
}

void ScreenReplaysHandler::ClosePopup()
{
    if (!m_pPopup.Get())
        return;
    m_pPopup->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    // A local handle does the killing after the member is cleared, so an event sent during the
    // removal that leads back here finds no pop-up and returns at once.
    Gui::BaseItem item(m_pPopup.Get());
    m_pPopup = nullptr;
    item.Kill();
}

void ScreenReplaysHandler::ClosePopupAndBrowse(uint32_t uUser)
{
    ClosePopup();
    SetMode(kMode_Browse, uUser);
}

void ScreenReplaysHandler::ShowReplayPopup(int32_t nKind)
{
    // The member can hold just one item, so an open pop-up or confirmation is removed before the
    // new one takes its place.
    ClosePopup();
    m_pPopup = Gui::GridItem(Gui::ListItem(Gui::GetMainItem().Get())
                                 .CreateChild(Gui::Hash("ReplayPopup1"), &ScreenReplaysHandler::OnPopupEvent,
                                              GetUserData()));
    // PopupEvent and ViewReplay read the kind later: it decides what ButtonB does and which slot
    // is viewed.
    m_PopupKind = nKind;
    if (!m_pPopup.Get())
        return;
    m_pPopup->ModifyFlags(0, Gui::kBaseFlag_Visible);
    SetLabel(m_pPopup, "ButtonA.TextDescriptive", "Gui.Replay.View");
    SetLabel(m_pPopup, "ButtonB.TextDescriptive", nKind == kPopup_Temporary ? "Gui.Replay.Save" : "Gui.Replay.Upload");
}

// Uses the same member as the replay pop-up but its own callback, so yes and no arrive in
// ConfirmEvent. The kind of the last pop-up is left alone.
void ScreenReplaysHandler::ShowConfirm(bool bOccupied)
{
    ClosePopup();
    m_pPopup = Gui::GridItem(Gui::ListItem(Gui::GetMainItem().Get())
                                 .CreateChild(Gui::Hash("StandardDialog2"), &ScreenReplaysHandler::OnConfirmEvent,
                                              GetUserData()));
    if (!m_pPopup.Get())
        return;
    m_pPopup->ModifyFlags(0, Gui::kBaseFlag_Visible);
    SetLabel(m_pPopup, "Title", "Gui.Common.Save");
    SetLabel(m_pPopup, "ButtonA.TextDescriptive", "Gui.Common.Yes");
    SetLabel(m_pPopup, "ButtonB.TextDescriptive", "Gui.Common.No");
    if (auto* pBody = Gui::Cast<Gui::FlowItemImpl>(m_pPopup.FindItem("Body").Get()))
        pBody->SetText(Gui::Text(Gui::LookupText(bOccupied ? "Gui.Replay.ConfirmOverwrite" : "Gui.Replay.Confirm")));
}

void ScreenReplaysHandler::ShowNotice(const char* pszBody, uint32_t uUser, const char* pszTitle)
{
    // One bit for each user: user 2 gives 4. A number out of range gives the bit of user 0, which
    // also keeps the shift within the width of the type.
    const uint32_t uMask = uUser < Gui::kMaxUsers ? 1u << uUser : 1u;
    m_Notice.Show(Gui::ListItem(Gui::GetMainItem().Get()), uMask, pszTitle, pszBody, "Gui.Common.Ok",
                  Gui::Text(), Gui::Text(), true, FeStandardDialog::kHighlight_ButtonA, nullptr, nullptr);
}

// Needs both a shown temporary replay and a chosen button; without either, nothing is moved and
// the player is told nothing.
void ScreenReplaysHandler::SaveReplay(uint32_t uUser)
{
    if (m_TempSlot == -1 || m_TargetButton == -1)
        return;
    FeReplayButton* pButton = PermanentButton(m_TargetButton);
    ReplayMan* pRm = ReplayMan::GetInstance();
    QOR_CHECK(pButton != nullptr, "pButton != 0");
    QOR_CHECK(pRm != nullptr, "pRm != 0");
    if (!pButton || !pRm)
        return;
    // A filled button is overwritten in its own slot. An empty one takes whichever free slot the
    // manager returns, and ShowReplay then stores that number in it, so until the next Refresh a
    // button's slot need not follow from its own number.
    uint32_t Target = pButton->GetReplayIndex() == -1 ? pRm->FindFreePermanentSlot()
                                                      : static_cast<uint32_t>(pButton->GetReplayIndex());
    // Every kept slot the manager holds is taken: moving to slot 0 would
    // overwrite the current recording, so the player is told instead.
    if (Target == 0)
    {
        ShowNotice("Gui.Replay.Full", uUser);
        return;
    }
    pRm->MoveReplay(static_cast<uint32_t>(m_TempSlot), Target);
    int64_t Time = 0;
    // The time is read back from the target after the move, so the button shows what the slot
    // really holds.
    if (pRm->GetReplayTime(Target, &Time))
        ShowReplay(Time, Target, pButton);
    // Only a mark that there is something to write; WriteKeptReplays does the writing when the
    // player goes back.
    m_bSaved = true;
}

// The pop-up's replay: the shown temporary one, or the kept one of the
// button that opened it.
void ScreenReplaysHandler::ViewReplay(uint32_t uUser)
{
    int32_t nSlot = m_TempSlot;
    if (m_PopupKind == kPopup_Kept)
    {
        const FeReplayButton* pButton = PermanentButton(m_TargetButton);
        nSlot = pButton ? pButton->GetReplayIndex() : -1;
    }
    // The slot has been read by now, and the pop-up goes before the view starts, so it is neither
    // left over the match nor under the notice.
    ClosePopup();
    // Stops on -1, an empty or missing button, and on 0, the current recording.
    if (nSlot <= 0)
        return;
    // A replay from an older file, or recorded outside a match the game
    // logged, has no match to play again.
    if (!g_pfnView(static_cast<uint32_t>(nSlot)))
        ShowNotice("Gui.Replay.CannotView", uUser, "Gui.Replay.View");
}

// True means that leaving may go on, which includes the case that nothing was kept and no write is
// needed.
bool ScreenReplaysHandler::WriteKeptReplays(uint32_t uUser)
{
    if (!m_bSaved)
        return true;
    // A failed write keeps the flag, so leaving again tries again: the kept
    // replay is not lost without the player knowing.
    if (XFAILED(g_pfnSaveFile()))
    {
        ShowNotice("Gui.Replay.SaveFailed", uUser);
        return false;
    }
    m_bSaved = false;
    return true;
}

bool ScreenReplaysHandler::HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // Presses on known buttons end here. The return from a game and a back that may go on do their
    // work and then still reach the base handling.
    if (!pEvent)
        return false;
    if (pEvent->GetType() == kEvent_ButtonActivated)
    {
        const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
        if (IsNamed(pFrom, "ArrowLeft"))
        {
            PreviousTemporary();
            return true;
        }
        if (IsNamed(pFrom, "ArrowRight"))
        {
            NextTemporary();
            return true;
        }
        if (IsNamed(pFrom, kTemporaryFile))
        {
            ShowReplayPopup(kPopup_Temporary);
            return true;
        }
        for (int32_t k = 1; k <= static_cast<int32_t>(kPermanentButtons); ++k)
        {
            FeReplayButton* pButton = PermanentButton(k);
            if (!pButton || pFrom != pButton)
                continue;
            // Set before the mode is looked at, because both ways need it: SaveReplay reads it
            // after the confirmation, ViewReplay from the kept replay's pop-up.
            m_TargetButton = k;
            // When choosing, an empty button asks for a plain save and a filled one for an
            // overwrite. When browsing, an empty button opens nothing, but the press still counts
            // as handled.
            if (m_Mode == kMode_ChooseSlot)
                ShowConfirm(pButton->GetReplayIndex() != -1);
            else if (pButton->GetReplayIndex() != -1)
                ShowReplayPopup(kPopup_Kept);
            return true;
        }
    }
    if (pEvent->GetType() == kEvent_ReturnFromGame)
    {
        // Back from a view: the slots as they are now, browsing.
        ClosePopup();
        Refresh();
        // Needed as well as Refresh: a view can't return into a half-made slot choice, and the
        // Active flags and the prompt are set only by the mode.
        SetMode(kMode_Browse, FeEventUser(pEvent, 0));
    }
    if (pEvent->GetType() == kEvent_Back)
    {
        // After a failed write the back is swallowed, so the player stays on the screen with the
        // notice, and the presence keeps naming the replay menu.
        if (!WriteKeptReplays(FeEventUser(pEvent, 0)))
            return true;
        PublishArea(m_GuiUser, "FrontEndGeneral");
    }
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}

bool ScreenReplaysHandler::PopupEvent(Gui::BaseItemImpl*, Gui::BaseEventImpl* pEvent)
{
    if (!pEvent)
        return false;
    const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
    if (pEvent->GetType() == kEvent_ButtonActivated && IsNamed(pFrom, "ButtonA"))
    {
        ViewReplay(FeEventUser(pEvent, 0));
        return true;
    }
    // Only a temporary replay can go on to the slot choice. ButtonB of a kept replay drops to the
    // next test, which just closes the pop-up.
    if (pEvent->GetType() == kEvent_ButtonActivated && IsNamed(pFrom, "ButtonB") && m_PopupKind == kPopup_Temporary)
    {
        SetMode(kMode_ChooseSlot, FeEventUser(pEvent, 0));
        ClosePopup();
        return true;
    }
    if ((pEvent->GetType() == kEvent_ButtonActivated &&
         (IsNamed(pFrom, "ButtonA") || IsNamed(pFrom, "ButtonB") || IsNamed(pFrom, "BackButton"))) ||
        pEvent->GetType() == kEvent_Back)
    {
        ClosePopup();
        return true;
    }
    // The pop-up's other events are its own: the screen's common handling
    // would take the pop-up's removal for the screen's.
    return false;
}

bool ScreenReplaysHandler::ConfirmEvent(Gui::BaseItemImpl*, Gui::BaseEventImpl* pEvent)
{
    if (!pEvent)
        return false;
    const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
    // Read once, as both answers need the user whose selection returns to the temporary button.
    const uint32_t uUser = FeEventUser(pEvent, 0);
    if (pEvent->GetType() == kEvent_ButtonActivated && IsNamed(pFrom, "ButtonA"))
    {
        // The save comes before the change of mode: SetMode redraws the kept buttons from their
        // indexes, and the target has its new one only after SaveReplay. A notice shown by the
        // save stays up, as ClosePopup touches m_pPopup alone.
        SaveReplay(uUser);
        ClosePopupAndBrowse(uUser);
        return true;
    }
    // No and back move nothing, but they also end the slot choice rather than return to it.
    if ((pEvent->GetType() == kEvent_ButtonActivated && IsNamed(pFrom, "ButtonB")) ||
        pEvent->GetType() == kEvent_Back)
    {
        ClosePopupAndBrowse(uUser);
        return true;
    }
    return false;
}
