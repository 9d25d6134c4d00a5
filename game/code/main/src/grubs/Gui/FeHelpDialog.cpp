/*
 * Fetches help pages through replaceable hooks that all help dialogs share and shows them in a
 * standard dialog. Show and ShowList reset the page list and hand the first page to ShowPage,
 * which opens the dialog with OnItemEvent as its handler. Events then pass through HandleEvent,
 * and the confirming button leads to NextPage, which relies on the user and force setting that
 * ShowPage stored.
 */
#include "grubs/Gui/FeHelpDialog.h"

#include <cstring>

#include "grubs/Gui/GuiEventImpl.h"

namespace
{
constexpr int32_t kEvent_Back = 30;
FeHelpPageHooks g_Pages;

bool HasText(const char* psz)
{
    return psz && *psz;
}
} // namespace

// Any of the three pointers may be null: without pfnGetByGuiHash no page opens, without
// pfnFindByName later pages are stepped over, and without pfnMarkSeen nothing is marked.
void FeSetHelpPageHooks(const FeHelpPageHooks& hooks)
{
    g_Pages = hooks;
}

FeHelpDialog::~FeHelpDialog()
{
    ClearNarrationGroup();
    m_Pages.clear();
}

void FeHelpDialog::MarkSeen(const HelpDialogEntry& entry) const
{
    if (!entry.Seen && HasText(entry.SeenID) && g_Pages.pfnMarkSeen)
        g_Pages.pfnMarkSeen(static_cast<uint32_t>(m_GuiUser), entry.SeenID);
}

bool FeHelpDialog::Show(const Gui::ListItem& parent, uint32_t uUserMask, uint32_t uGuiUser, uint32_t uNameHash,
                        bool bForce)
{
    m_Pages.clear();
    m_Page = 0;
    return ShowPage(parent, uUserMask, uGuiUser, uNameHash, bForce);
}

bool FeHelpDialog::ShowList(const Gui::ListItem& parent, uint32_t uUserMask, uint32_t uGuiUser,
                            const char* pszPages, bool bForce)
{
    m_Pages.clear();
    m_Page = 0;
    if (!HasText(pszPages))
        return false;
    // For "A,,B" the second comma gives a length of 0, so nothing is stored and p moves on by one;
    // the result is A and B.
    for (const char* p = pszPages; *p;)
    {
        const char* pEnd = std::strchr(p, ',');
        const size_t uLength = pEnd ? static_cast<size_t>(pEnd - p) : std::strlen(p);
        if (uLength > 0)
            m_Pages.emplace_back(XString(p, static_cast<uint32_t>(uLength)));
        p += uLength + (pEnd ? 1 : 0);
    }
    if (m_Pages.empty())
        return false;
    // The first page is found by the hash of its name, the later ones by the name itself in
    // NextPage.
    const bool bShown = ShowPage(parent, uUserMask, uGuiUser, Gui::Hash(m_Pages[0]), bForce);
    if (!bShown)
        m_Pages.clear();
    return bShown;
}

bool FeHelpDialog::ShowPage(const Gui::ListItem& parent, uint32_t uUserMask, uint32_t uGuiUser, uint32_t uNameHash,
                            bool bForce)
{
    m_Force = bForce ? 1 : 0;
    m_GuiUser = static_cast<int32_t>(uGuiUser);
    HelpDialogEntry entry{};
    if (!g_Pages.pfnGetByGuiHash || XFAILED(g_Pages.pfnGetByGuiHash(uNameHash, uGuiUser, &entry)))
        return false;
    // A page without a seen ID cannot be held back, whatever its Seen flag says.
    if (entry.Seen && !m_Force && HasText(entry.SeenID))
        return false;
    FeStandardDialog::Show(parent, uUserMask, entry.TitleText, entry.HelpText, "Gui.Common.Okay", "", "", true,
                           kHighlight_Default, entry.NarrationID, entry.NarrationBank, &FeHelpDialog::OnItemEvent);
    MarkSeen(entry);
    return true;
}

void FeHelpDialog::EndList()
{
    m_Page = 0;
    m_Pages.clear();
}

bool FeHelpDialog::NextPage()
{
    ++m_Page;
    // A page opened by Show leaves m_Pages empty, so its first confirmation gives 1 >= 0 and
    // closes the dialog.
    if (m_Page >= static_cast<int32_t>(m_Pages.size()) || !m_Item.Get())
    {
        EndList();
        m_Result = kResult_ButtonA;
        Dismiss();
        return true;
    }
    // The old narration stops before the lookup, so it falls silent even when the next page is
    // stepped over and the old text stays.
    StopNarrationEvent();
    m_NarrationEvent = Gui::Text();
    HelpDialogEntry entry{};
    if (!g_Pages.pfnFindByName ||
        XFAILED(g_Pages.pfnFindByName(m_Pages[static_cast<size_t>(m_Page)], static_cast<uint32_t>(m_GuiUser), &entry)))
        return true;
    // A seen page is stepped over: what is on screen stays until the next
    // confirmation.
    if (entry.Seen && !m_Force && HasText(entry.SeenID))
        return true;
    SetContent(entry.NarrationID, entry.TitleText, entry.HelpText, entry.NarrationBank);
    MarkSeen(entry);
    return true;
}

bool FeHelpDialog::HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    if (!pEvent)
        return false;
    if (pEvent->GetType() == Gui::kGuiEvent_ButtonActivated)
    {
        const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
        static const Gui::Hash s_ButtonA("ButtonA");
        if (pFrom && pFrom->GetName() == s_ButtonA)
        {
            m_ResultUser = static_cast<int32_t>(FeEventUser(pEvent, 0));
            return NextPage();
        }
    }
    // Going back drops the rest of the list; pages not reached are not marked seen.
    if (pEvent->GetType() == kEvent_Back)
    {
        EndList();
        m_Result = kResult_Cancelled;
        m_ResultUser = static_cast<int32_t>(FeEventUser(pEvent, 0));
        Dismiss();
        return true;
    }
    return FeStandardDialog::HandleEvent(pItem, pEvent);
}

// The handler is static, so the dialog is recovered from the item's user data; without an item or
// a dialog the event counts as unhandled.
bool FeHelpDialog::OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // Only help dialogs install this handler.
    FeHelpDialog* pDialog =
        pItem ? static_cast<FeHelpDialog*>(FeGlobalAnimImpl::FromUserData(pItem->GetUserData())) : nullptr;
    return pDialog ? pDialog->HandleEvent(pItem, pEvent) : false;
}
