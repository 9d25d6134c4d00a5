/*
 * Keeps a bounded chat history, shows its newest part as flow markup in a pop-up and collects the
 * line typed there. Item events arrive at the static OnItemEvent, which finds the owning dialog in
 * a shared list and passes them to its HandleEvent. A finished edit is parked in m_Pending until
 * TakePending fetches it; it enters the history only through AddMessage. m_Last, the index just
 * past the last message shown, is the scroll position, and Refresh turns it into a page.
 */
#include "grubs/Gui/FePCTextChatDialog.h"

#include "grubs/Gui/FeTextEditDialog.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "grubs/Input/InputSystem.h"
#include "xbase/XDebug.h"

namespace
{
constexpr int32_t kEvent_Back = 30;
// The front-end screen leaves its animated meshes out of its layout.
constexpr uint32_t kScreenFlag_NoCoverups = 0x10000000;

const char* const c_apszTeamFonts[4] = {"{font Font18Red}", "{font Font18Blue}", "{font Font18Yellow}",
                                        "{font Font18Green}"};

// The dialogs alive, so that an item's event finds the dialog that owns it.
std::vector<FePCTextChatDialog*>& Dialogs()
{
    static std::vector<FePCTextChatDialog*> s_Dialogs;
    return s_Dialogs;
}

bool IsChannel(int32_t nChannel, const char* pszA, const char* pszB)
{
    // The sign test keeps an event with a negative channel from matching a name whose lookup came
    // back negative.
    return nChannel >= 0 && (nChannel == InputSystem::FindChannel(pszA) || nChannel == InputSystem::FindChannel(pszB));
}
} // namespace

FePCTextChatDialog::~FePCTextChatDialog()
{
    // Takes the dialog out of the shared list; a pointer left there would send later events to a
    // destroyed object.
    Close();
}

XString FePCTextChatDialog::Neutralise(const char* pszText)
{
    XString out(pszText ? pszText : "");
    out.Replace("{", "(");
    return out;
}

void FePCTextChatDialog::Open(uint32_t uUserMask, uint32_t uUser)
{
    // Reopening starts from a closed state, so the dialog can't stand in the shared list twice.
    Close();
    Gui::ListItem main(Gui::GetMainItem().Get());
    m_Item = Gui::GridItem(main.CreateChild(Gui::Hash("ScreenTextChat"), &OnItemEvent).Get());
    if (!m_Item.Get())
        return;
    // Done only once the item exists. An event the item sends before this finds no dialog and is
    // reported as unhandled.
    Dialogs().push_back(this);
    // The new flow item has shown nothing yet, so the record of the last page is made invalid;
    // otherwise Refresh could take the page as already laid out and leave it blank.
    m_uShownChanges = ~0u;
    m_uFit = 0;
    if (Gui::BaseItemImpl* pFlow = m_Item->FindItem("FormationHint1"))
        if (pFlow->IsKindOf(Gui::FlowItemImpl::g_TypeId))
            static_cast<Gui::FlowItemImpl*>(pFlow)->SetText(Gui::Text());
    m_Last = static_cast<uint32_t>(m_History.size());
    Refresh();
    Refresh();
    m_Item->ModifyFlags(0, kScreenFlag_NoCoverups);
    // A mask past eight bits is reported and the item keeps the mask it had.
    if (QOR_CHECK(uUserMask < 256, "UserMask < 256"))
        m_Item->SetUserMask(uUserMask);
    m_User = static_cast<int32_t>(uUser);
    m_Pending = Message();
    if (Gui::TextEditItemImpl* pEdit = Gui::Cast<Gui::TextEditItemImpl>(m_Item->FindItem("TextInput")))
    {
        pEdit->SetMaxLength(kMaxTextLength);
        pEdit->DisableEndOnNavigateDown();
        pEdit->BeginPermanentEditing(uUser);
        Gui::ListItem(m_Item.Get()).SetSelectedItem(uUser, pEdit);
    }
    m_Item->RequestPump();
}

void FePCTextChatDialog::Close()
{
    // Leaves the list before the item is closed, so events sent by the closing item no longer
    // reach this dialog. The history is untouched.
    std::vector<FePCTextChatDialog*>& dialogs = Dialogs();
    for (size_t i = 0; i < dialogs.size(); ++i)
        if (dialogs[i] == this)
        {
            dialogs.erase(dialogs.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    FeCloseDialogItem(m_Item);
}

bool FePCTextChatDialog::IsEditing() const
{
    const Gui::TextEditItemImpl* pEdit =
        m_Item.Get() ? Gui::Cast<Gui::TextEditItemImpl>(m_Item->FindItem("TextInput")) : nullptr;
    return pEdit && pEdit->IsEditing();
}

void FePCTextChatDialog::AddMessage(int32_t nType, int32_t nTeam, const char* pszText, const char* pszSender)
{
    // Taken before the oldest message is dropped. In a full history of 257 a view at the end has
    // m_Last 257, and the size is 256 after the erase, so comparing later would take that view for
    // a scrolled one.
    const uint32_t uBefore = static_cast<uint32_t>(m_History.size());
    if (m_History.size() >= kMaxHistory)
        m_History.erase(m_History.begin());
    Message message;
    message.ChatType = nType;
    message.ChatTeam = nTeam;
    message.sender = pszSender ? pszSender : "";
    message.text = pszText ? pszText : "";
    m_History.push_back(message);
    ++m_uChanges;
    if (!IsOpen())
        return;
    if (m_Last == uBefore)
    {
        m_Last = static_cast<uint32_t>(m_History.size());
        Refresh();
    }
    // A view scrolled up keeps its place; with the oldest gone it stays
    // within the history.
    if (m_Last > m_History.size())
        m_Last = static_cast<uint32_t>(m_History.size());
    Refresh();
}

bool FePCTextChatDialog::TakePending(Message* pOut)
{
    // kChatNone marks an empty slot. A null pOut also returns false and leaves the line waiting.
    if (m_Pending.ChatType == kChatNone || !pOut)
        return false;
    // The sender isn't filled in: pOut keeps whatever sender it came with.
    pOut->ChatType = m_Pending.ChatType;
    pOut->ChatTeam = m_Pending.ChatTeam;
    pOut->text = m_Pending.text;
    m_Pending = Message();
    return true;
}

void FePCTextChatDialog::ScrollUp()
{
    // Stops at 22, so scrolling up never leaves the view with fewer messages to choose from than a
    // page may hold.
    if (m_Last > kLinesAtRest)
    {
        --m_Last;
        Refresh();
    }
}

void FePCTextChatDialog::ScrollDown()
{
    if (m_Last < m_History.size())
    {
        ++m_Last;
        Refresh();
    }
}

void FePCTextChatDialog::ScrollToEnd()
{
    m_Last = static_cast<uint32_t>(m_History.size());
    Refresh();
}

XString FePCTextChatDialog::BuildHistoryMarkup() const
{
    XString out("{Page TextChatPageStyle}");
    const uint32_t uLast = m_Last < m_History.size() ? m_Last : static_cast<uint32_t>(m_History.size());
    uint32_t uAdded = 0;
    // With m_Last 30 and m_Lines 22 this runs from message 8 to 29. The test before the
    // subtraction keeps the unsigned start from wrapping when the history is shorter than the
    // page.
    for (uint32_t i = uLast > m_Lines ? uLast - m_Lines : 0; i < uLast && uAdded < m_Lines; ++i, ++uAdded)
    {
        const Message& m = m_History[i];
        out += "{Para SmlParaLeft}";
        // A team outside 0 to 3 takes the first font instead of reading past the table.
        const char* pszTeam = c_apszTeamFonts[m.ChatTeam >= 0 && m.ChatTeam < 4 ? m.ChatTeam : 0];
        switch (m.ChatType)
        {
        case kChatGeneral:
            out += pszTeam;
            out += Neutralise(m.sender);
            // Only general chat switches to white after the sender; team and private lines keep
            // one colour throughout.
            out += "{font Font18White}";
            out += Neutralise(m.text);
            break;
        case kChatTeam:
            out += pszTeam;
            out += Neutralise(m.sender);
            out += Neutralise(m.text);
            break;
        case kChatPrivate:
            out += "{font Font18Pink}";
            out += Neutralise(m.sender);
            out += Neutralise(m.text);
            break;
        case kChatInfo:
            // A local notice: its own tags stay.
            out += "{font Font18Orange}";
            out += m.text;
            break;
        default:
            break;
        }
    }
    return out;
}

// The history goes into the flow item "FormationHint1": as many of the
// newest messages up to the view's end as fit on one page, at most 22.
// Fewer messages from the top never need more room, so the count is
// searched from the one shown before (a new message mostly changes it by
// one) rather than by dropping one message per layout from 22: every trial
// then flows about one page instead of several. A single message longer
// than a page is shown alone from its start. A refresh with the same view
// of the same history lays nothing out again.
void FePCTextChatDialog::Refresh()
{
    Gui::BaseItemImpl* pItem = m_Item.Get() ? m_Item->FindItem("FormationHint1") : nullptr;
    // An empty history needs no layout, since Open has already cleared the flow item.
    if (!pItem || !pItem->IsKindOf(Gui::FlowItemImpl::g_TypeId) || m_History.empty())
        return;
    if (m_uShownChanges == m_uChanges && m_uShownLast == m_Last)
        return;
    Gui::FlowItemImpl* pFlow = static_cast<Gui::FlowItemImpl*>(pItem);
    // A trial is a real layout: it replaces the item's text and changes m_Lines, so the last trial
    // run is what the item shows.
    auto fits = [this, pFlow](uint32_t uLines) {
        m_Lines = uLines;
        pFlow->SetText(Gui::Text(BuildHistoryMarkup()));
        ++m_uLayouts;
        return pFlow->GetPageCount() <= 1;
    };
    const uint32_t uShown = m_Last < m_History.size() ? m_Last : static_cast<uint32_t>(m_History.size());
    const uint32_t uCap = uShown < kLinesAtRest ? (uShown > 0 ? uShown : 1) : kLinesAtRest;
    // Starts one above the last count, as a shorter new message may leave room for one more. With
    // 15 shown before and a cap of 22 the first trial is 16; if 16 overflows and 15 fits, two
    // layouts settle it.
    uint32_t uTry = m_uFit > 0 && m_uFit < uCap ? m_uFit + 1 : uCap;
    uint32_t uFit = 1;
    if (fits(uTry))
    {
        uFit = uTry;
        while (uFit < uCap && fits(uFit + 1))
            ++uFit;
    }
    else
    {
        // uLow fits (or is the floor of one), uHigh overflows.
        uint32_t uLow = 1, uHigh = uTry;
        if (uHigh > 2 && fits(uHigh - 1))
            uLow = uHigh - 1;
        else if (uHigh > 2)
            uHigh -= 1;
        // Halves the gap until the bounds are neighbours: with 1 and 15 the next trial is 8. A
        // first trial of 1 that overflows skips the loop, and 1 is used all the same.
        while (uHigh - uLow > 1)
        {
            const uint32_t uMid = uLow + (uHigh - uLow) / 2;
            if (fits(uMid))
                uLow = uMid;
            else
                uHigh = uMid;
        }
        uFit = uLow;
    }
    // The last trial may have been one that overflowed, so the chosen count is laid out again
    // unless it is already on the page.
    if (m_Lines != uFit)
        fits(uFit);
    m_uFit = uFit;
    m_uShownChanges = m_uChanges;
    m_uShownLast = m_Last;
    // Back to the full count, so that BuildHistoryMarkup called from outside offers up to 22
    // messages and not the fitted number.
    m_Lines = kLinesAtRest;
}

bool FePCTextChatDialog::HandleEvent(Gui::BaseEventImpl* pEvent)
{
    if (!pEvent || !m_Item.Get())
        return false;
    const Gui::BaseItemImpl* pFrom = pEvent->IsKindOf(Gui::ItemEventImpl::g_TypeId)
                                         ? static_cast<Gui::ItemEventImpl*>(pEvent)->GetItem()
                                         : nullptr;
    switch (pEvent->GetType())
    {
    case kEvent_Back:
        // Back is consumed without closing the window; here an edit ended with empty text closes
        // it.
        return true;
    case Gui::kGuiEvent_ButtonActivated:
        if (pFrom && pFrom->GetName() == Gui::Hash("ArrowUp"))
            ScrollUp();
        else if (pFrom && pFrom->GetName() == Gui::Hash("ArrowDown"))
            ScrollDown();
        return true;
    case Gui::kGuiEvent_InputClick:
        if (pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId))
        {
            const int32_t nChannel = static_cast<Gui::InputEventImpl*>(pEvent)->GetChannel();
            if (IsChannel(nChannel, "NavigateUp", "NavigateScrollUp"))
            {
                ScrollUp();
                return true;
            }
            if (IsChannel(nChannel, "NavigateDown", "NavigateScrollDown"))
            {
                ScrollDown();
                return true;
            }
        }
        return false;
    case Gui::TextEditItemImpl::kEvent_EndEdit:
    {
        Gui::TextEditItemImpl* pEdit = Gui::Cast<Gui::TextEditItemImpl>(m_Item->FindItem("TextInput"));
        // Copied before the edit is cleared below, as the text still has to go into m_Pending.
        const XString text = pEdit ? pEdit->GetText() : XString("");
        m_Last = static_cast<uint32_t>(m_History.size());
        Refresh();
        if (!text.IsEmpty() && pEdit)
        {
            m_Pending.ChatType = kChatGeneral;
            m_Pending.ChatTeam = 0;
            m_Pending.text = text;
            pEdit->SetText("");
            if (m_User >= 0)
            {
                Gui::ListItem(m_Item.Get()).SetSelectedItem(static_cast<uint32_t>(m_User), pEdit);
                pEdit->BeginEditing(true);
            }
        }
        else
        {
            m_Pending = Message();
            Close();
        }
        return true;
    }
    default:
        return false;
    }
}

bool FePCTextChatDialog::OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // Returns straight after the handler, which may call Close and erase from the vector being
    // walked; going on with the loop would use invalid iterators.
    for (FePCTextChatDialog* pDialog : Dialogs())
        if (pItem && pDialog->m_Item.Get() == pItem)
            return pDialog->HandleEvent(pEvent);
    return false;
}
