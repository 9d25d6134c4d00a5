/*
 * Ties front-end screens and the searching pop-up to their GUI items. Each object takes a 32-bit
 * word, stores itself under it and gives the word to its item as user data; the static OnItemEvent
 * functions turn the word back into the object and pass the event on. The item's killed event
 * deletes the object, so code outside should end a screen or pop-up through its item. The pop-up
 * also polls a shared session, g_Session, on pump events and closes when that session has
 * finished.
 */
#include "grubs/frontend/FeScreenHandler.h"

#include <cstdio>
#include <map>

#include "analytics/XAnalyticsManager.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/framework/GameApp.h"
#include "grubs/frontend/FeForeground.h"
#include "grubs/frontend/FeScreenStack.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"

namespace
{
// Handlers and pop-ups by their words; a word is never handed out twice
// (0 is none), so the word of one that has gone finds nothing.
template <class T> std::map<uint32_t, T*>& Words()
{
    // One map for each type T, made on first use, so a handler's word looked up among the pop-ups
    // finds nothing.
    static std::map<uint32_t, T*> words;
    return words;
}
// Shared by both maps, so handlers and pop-ups draw their words from one sequence.
uint32_t g_uNextWord = 0;

template <class T> uint32_t TakeWord(T* p)
{
    // After 0xFFFFFFFF the counter wraps to 0, which stands for no word, so it steps on to 1.
    if (++g_uNextWord == 0)
        ++g_uNextWord;
    Words<T>()[g_uNextWord] = p;
    return g_uNextWord;
}

template <class T> T* FindWord(uint32_t uWord)
{
    const auto it = Words<T>().find(uWord);
    return it == Words<T>().end() ? nullptr : it->second;
}

constexpr float kBackSeconds = 1.5f;
const Gui::Hash c_Searching("StandardDialog1");

Gui::ListItem MainItem()
{
    return Gui::ListItem(Gui::GetMainItem().Get());
}

// The platform's confab: its change count and result.
uint32_t ConfabCount()
{
    const XPlatform::Confab confab = Platform::GetConfab();
    return confab.IsValid() ? confab.GetChangeCount() : 0;
}

int32_t ConfabResult()
{
    const XPlatform::Confab confab = Platform::GetConfab();
    // Without a valid confab the result is 1, which Poll treats as finished, not as something to
    // wait for.
    return confab.IsValid() ? static_cast<int32_t>(confab.GetResult()) : 1;
}

void CancelConfab()
{
    Platform::SetStateFlags();
}

// The join is null by default, so a plain FeSearchingPopup starts nothing itself and just watches
// the confab.
FeSearchingPopup::Session g_Session{nullptr, &ConfabCount, &ConfabResult, &CancelConfab};
} // namespace

FeBaseScreenHandler::FeBaseScreenHandler(const Gui::Object& parent, Gui::Hash screenId) : m_ScreenId(screenId)
{
    // The word has to be taken before CreateChild, which receives it as the item's user data;
    // events can find the handler from then on.
    m_uWord = TakeWord(this);
    Gui::ListItem list(parent);
    Gui::BaseItem item = list.CreateChild(screenId, &FeBaseScreenHandler::OnItemEvent, m_uWord);
    m_Screen = Gui::GridItem(item);
    m_StartTime = QorGetMilliseconds();
}

FeBaseScreenHandler::~FeBaseScreenHandler()
{
    // The word goes first, so events raised by the Kill below no longer find this handler and
    // cannot delete it a second time. This holds whether the delete came from the killed event or
    // from elsewhere.
    Words<FeBaseScreenHandler>().erase(m_uWord);
    if (m_HelpDialog.IsActive())
        m_HelpDialog.Close();
    Gui::BaseItem screen(m_Screen.Get());
    m_Screen = nullptr;
    screen.Kill();
}

FeBaseScreenHandler* FeBaseScreenHandler::FromUserData(uint32_t uUserData)
{
    return FindWord<FeBaseScreenHandler>(uUserData);
}

bool FeBaseScreenHandler::OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // An item whose handler has gone finds no entry for its word, and the event is reported as not
    // consumed.
    FeBaseScreenHandler* pHandler = pItem ? FromUserData(pItem->GetUserData()) : nullptr;
    return pHandler && pHandler->HandleEvent(pItem, pEvent);
}

bool FeBaseScreenHandler::HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    switch (pEvent->GetType())
    {
    case 44:
        QOR_CHECK(pEvent->IsKindOf(Gui::UserEventImpl::g_TypeId), "(Item == 0) || Item->IsKindOf(type::g_TypeId)");
        // Set before OnEnter, so that an override can already ask GetGuiUser who entered.
        m_GuiUser = static_cast<int32_t>(FeEventUser(pEvent, 0));
        OnEnter();
        return true;
    case Gui::kGuiEvent_Killed:
        // No member may be touched after this; the return uses none.
        delete this;
        return true;
    case 30:
        // The help dialog member is still read after this call, so the code relies on the pop not
        // killing the screen item before it returns.
        FePopScreen(kBackSeconds, FeEventUser(pEvent, 0));
        if (m_HelpDialog.IsActive())
            m_HelpDialog.Close();
        return true;
    case 33:
        if (m_HelpDialog.IsActive())
            m_HelpDialog.Close();
        // Leaving closes the help but the event is not consumed, so the caller sees it as still
        // open to others.
        return false;
    case 43:
        // Once an invite has been accepted no help is opened, though the event still counts as
        // consumed.
        if (!Platform::IsInviteAccepted() && m_Screen.IsValid())
            m_HelpDialog.Show(MainItem(), 255, static_cast<uint32_t>(m_GuiUser), m_Screen->GetName(), false);
        return true;
    default:
        return false;
    }
}

std::string FeBaseScreenHandler::FormatTimeOnScreen(uint32_t uSeconds, const char* pszName)
{
    // Up to 10 seconds stay exact, 11 to 60 round to the nearest 10, and longer times to the
    // nearest 30, with halves going up. So 74 gives 00:01:00 and 75 gives 00:01:30. Rounding comes
    // before the hours are split off, so 3585 becomes 3600 and prints as 01:00:00.
    uint32_t s = uSeconds, uHours = 0;
    if (s > 60)
    {
        const uint32_t r = s % 30;
        s = r >= 15 ? s + 30 - r : s - r;
        uHours = s / 3600;
        s %= 3600;
    }
    else if (s > 10)
    {
        const uint32_t r = s % 10;
        s = r >= 5 ? s + 10 - r : s - r;
    }
    char szText[128];
    // A long name is cut to fit the 128 bytes, terminator included; a null name leaves the text
    // ending at the underscore.
    std::snprintf(szText, sizeof(szText), "%02u:%02u:%02u_%s", uHours, s / 60, s % 60, pszName ? pszName : "");
    return szText;
}

void FeBaseScreenHandler::ReportTimeOnScreen(const char* pszName) const
{
    const std::string text = FormatTimeOnScreen((QorGetMilliseconds() - m_StartTime) / 1000, pszName);
    if (GameApp* pApp = GameApp::Get())
        if (IXAnalyticsManager* pAnalytics = pApp->GetAnalyticsManager())
            pAnalytics->LogCustom(text.c_str(), "TimeOnCustomiseScreens", false);
}

// --- The searching pop-up ----------------------------------------------------

void FeSearchingPopup::SetSession(const Session& session)
{
    // Missing count, result and cancel functions fall back to the confab's, but a missing join
    // stays null and then does nothing. An open pop-up reads g_Session at each poll, so a change
    // here also affects it, while its stored count still comes from the old session.
    g_Session = session;
    if (!g_Session.pfnGetCompletionCount)
        g_Session.pfnGetCompletionCount = &ConfabCount;
    if (!g_Session.pfnGetResult)
        g_Session.pfnGetResult = &ConfabResult;
    if (!g_Session.pfnCancel)
        g_Session.pfnCancel = &CancelConfab;
}

void FeSearchingPopup::Join()
{
    if (g_Session.pfnJoinSelected)
        g_Session.pfnJoinSelected();
}

FeJoinPopup* FeJoinPopup::Open()
{
    // The cast holds because the base Open returns either the object it was given or null.
    return static_cast<FeJoinPopup*>(FeSearchingPopup::Open(new FeJoinPopup()));
}

void FeJoinPopup::Join()
{
    // The match is read from the cache at this moment, so it must be stored there before the
    // pop-up is opened.
    Platform::OpenConfab(Platform::GetPortal(), FeOnlineCache::GetMatch());
}

FeSearchingPopup* FeSearchingPopup::Open(FeSearchingPopup* pPopup)
{
    // Open takes ownership of the object: the caller must not delete it, even when null comes
    // back.
    if (!pPopup)
        return nullptr;
    pPopup->m_Popup = nullptr;
    pPopup->m_uWord = TakeWord(pPopup);
    Gui::BaseItem item = MainItem().CreateChild(c_Searching, &FeSearchingPopup::OnItemEvent, pPopup->m_uWord);
    pPopup->m_Popup = Gui::GridItem(item);
    if (!pPopup->m_Popup.IsValid())
    {
        // The entry must leave the map before the delete, or the word would lead to freed memory.
        Words<FeSearchingPopup>().erase(pPopup->m_uWord);
        delete pPopup;
        return nullptr;
    }
    const Gui::GridItem& popup = pPopup->m_Popup;
    Gui::TextItem(popup.FindItem("Title")).SetTextId(Gui::Hash::Of("Gui.Common.Searching"));
    Gui::FlowItem(popup.FindItem("Body")).SetTextId(Gui::Hash::Of("Gui.Common.GameFound"));
    Gui::TextItem(popup.FindItem("ButtonA.TextDescriptive")).SetTextId(Gui::Hash::Of("Gui.Common.Cancel"));
    if (auto* pButton = Gui::Cast<FeButtonItemImpl>(popup.FindItem("ButtonA").Get()))
        pButton->SetTargetScreen(Gui::Hash(FeButtonItemImpl::kBackScreen));
    pPopup->Join();
    // Read after Join, so a change of the count made while the join starts is part of the baseline
    // and is not mistaken for its completion.
    pPopup->m_SessionCount = g_Session.pfnGetCompletionCount ? g_Session.pfnGetCompletionCount() : 0;
    popup->RequestPump();
    return pPopup;
}

bool FeSearchingPopup::OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    FeSearchingPopup* pPopup = pItem ? FindWord<FeSearchingPopup>(pItem->GetUserData()) : nullptr;
    return pPopup && pPopup->HandleEvent(pItem, pEvent);
}

void FeSearchingPopup::Poll()
{
    if (!m_Popup.IsValid())
        return;
    const uint32_t uCount = g_Session.pfnGetCompletionCount ? g_Session.pfnGetCompletionCount() : 0;
    // An unchanged count means the result may still be that of an earlier session, so it is not
    // read yet. Opened at count 4, the pop-up waits while the count is 4; at 5 it waits on result
    // 0 and closes on 1 or 2. Each waiting path requests the next pump, without which polling
    // would stop.
    if (uCount == m_SessionCount)
    {
        m_Popup->RequestPump();
        return;
    }
    const int32_t nResult = g_Session.pfnGetResult ? g_Session.pfnGetResult() : 1;
    if (nResult == 0) // pending
        m_Popup->RequestPump();
    else
        m_Popup->QueueKill();
}

bool FeSearchingPopup::HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    switch (pEvent->GetType())
    {
    case Gui::kGuiEvent_Pump:
        Poll();
        return true;
    case Gui::kGuiEvent_Killed:
    {
        // As in the handler's destructor, the word is erased before Kill so that a nested event
        // cannot reach this object and delete it twice.
        Words<FeSearchingPopup>().erase(m_uWord);
        Gui::BaseItem popup(m_Popup.Get());
        m_Popup = nullptr;
        popup.Kill();
        delete this;
        return true;
    }
    case 30:
    {
        // Cancelling does not close the pop-up. The body text changes and polling goes on, until
        // the count has moved and the result is no longer 0.
        if (g_Session.pfnCancel)
            g_Session.pfnCancel();
        Gui::FlowItem body(m_Popup.FindItem("Body"));
        body.SetTextId(Gui::Hash::Of("Gui.Common.CancelSearch"));
        if (body.IsValid())
            body->ModifyFlags(0, Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable);
        if (Gui::BaseItem button = m_Popup.FindItem("ButtonA"); button.IsValid())
            button->ModifyFlags(Gui::kBaseFlag_Active, 0);
        return true;
    }
    case 31:
        // The larger foreground scale set here stays the target until event 32 sets it back to 1.
        FeSetForegroundTargetScale(1.2f);
        return true;
    case 32:
        FeSetForegroundTargetScale(1.0f);
        return true;
    default:
        return false;
    }
}
