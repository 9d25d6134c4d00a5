/*
 * Presents a list of entries of any length through a fixed row of buttons, with two arrows that
 * scroll it. The control holds a window on its entries: button i shows entry m_FirstVisibleItem +
 * i, and refreshing, activation and value queries all use that sum. Set it up by constructor or
 * Init, then call SetButtons, AddItem for each entry, and Lock, which fills the buttons and links
 * navigation. HandleEvent then turns presses into scrolling or the entry's callback, and Clear
 * opens the list for new entries.
 */
#include "grubs/Gui/FeListControl.h"

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Input/InputSystem.h"
#include "xbase/XDebug.h"

namespace
{
FeSoundHook g_pfnSound = nullptr;
constexpr const char* kRejectSound = "Fendle/Frontend/FE_Reject";
} // namespace

void FeSetSoundHook(FeSoundHook pfnHook)
{
    g_pfnSound = pfnHook;
}

void FePlaySound(const char* pszEvent)
{
    // Without a hook the front end stays silent.
    if (g_pfnSound && pszEvent)
        g_pfnSound(pszEvent);
}

FeListControl::FeListControl(const Gui::ListItem& list, int32_t nNumButtons, Gui::Hash upArrow, Gui::Hash downArrow,
                             Gui::Hash)
    : m_NumButtons(nNumButtons), m_UpArrowName(upArrow), m_DownArrowName(downArrow), m_List(list)
{
    Setup();
}

// Only keeps the arrow names; Setup looks the arrows up in the list, so it has to wait until Init
// brings one.
FeListControl::FeListControl(Gui::Hash upArrow, Gui::Hash downArrow, Gui::Hash)
    : m_UpArrowName(upArrow), m_DownArrowName(downArrow)
{
}

void FeListControl::Init(const Gui::ListItem& list)
{
    if (!QOR_CHECK(!m_Initialised, "!m_Initialised"))
        return;
    m_List = list;
    Setup();
}

// Runs once for each control, from the constructor that takes a list or from Init.
void FeListControl::Setup()
{
    if (!QOR_CHECK(!m_Initialised, "!m_Initialised"))
        return;
    // The arrows show no label.
    for (Gui::Hash arrow : {m_UpArrowName, m_DownArrowName})
        if (Gui::BaseItemImpl* pArrow = Child(arrow))
            if (pArrow->IsKindOf(Gui::ListItemImpl::g_TypeId))
                if (Gui::BaseItemImpl* pText =
                        static_cast<Gui::ListItemImpl*>(pArrow)->FindChild(Gui::Hash("TextDescriptive")))
                    pText->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    m_FirstVisibleItem = 0;
    m_Locked = false;
    m_Initialised = true;
}

Gui::BaseItemImpl* FeListControl::Child(Gui::Hash name) const
{
    return m_List.Get() ? m_List->FindChild(name) : nullptr;
}

// Buttons are held as name hashes and looked up on every call, so no item pointer is kept here.
// Null means a bad index, no list, or no child of that name.
Gui::BaseItemImpl* FeListControl::Button(int32_t nButton) const
{
    if (nButton < 0 || static_cast<uint32_t>(nButton) >= m_ButtonList.GetTailSize())
        return nullptr;
    return Child(Gui::Hash(m_ButtonList[static_cast<uint32_t>(nButton)]));
}

void FeListControl::SetButtons(const XtsVector<uint32_t>& buttons)
{
    QOR_CHECK(m_Initialised, "m_Initialised");
    // The counts must agree: Refresh walks these names but decides by m_NumButtons whether the
    // list scrolls, and Lock reads as many names as there are visible entries.
    QOR_CHECK(buttons.GetTailSize() == static_cast<uint32_t>(m_NumButtons),
              "ButtonList.GetTailSize() == m_NumButtons");
    m_ButtonList = buttons;
}

// The entry appears on a button only at the next refresh, normally from Lock. pContext is stored
// as a bare pointer, so what it points to must live as long as the entry can be activated.
void FeListControl::AddItem(const Gui::Text& text, Callback pfnCallback, uint32_t uValue, void* pContext)
{
    QOR_CHECK(m_Initialised, "m_Initialised");
    if (!QOR_CHECK(!m_Locked, "!m_Locked"))
        return;
    Entry entry;
    entry.text = text;
    entry.pfnCallback = pfnCallback;
    entry.uValue = uValue;
    entry.pContext = pContext;
    m_DataList.push_back(entry);
}

void FeListControl::Lock()
{
    QOR_CHECK(m_Initialised, "m_Initialised");
    // A second Lock is only reported; it still refreshes and links again.
    QOR_CHECK(!m_Locked, "!m_Locked && \"Locking list twice - no problem, but possibly indicating a code mistake\"");
    m_Locked = true;
    Refresh();
    // Has to follow Refresh, which decides what is visible: a user whose focus sits on an item
    // that is now hidden is moved to the first button.
    for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
        if (Gui::BaseItemImpl* pFocus = Gui::GetUserFocusImpl(u); pFocus && !pFocus->AreAnyFlags(Gui::kBaseFlag_Visible))
            SelectFirstButton(u);
    const Gui::FormItem form(m_List.Get() && m_List->IsKindOf(Gui::FormItemImpl::g_TypeId)
                                 ? static_cast<Gui::FormItemImpl*>(m_List.Get())
                                 : nullptr);
    const int32_t n = GetVisibleCount();
    if (!form.Get() || n <= 0)
        return;
    // With three visible buttons this links 0 to 1 and 1 to 2 downwards; the last one is then
    // joined to the down arrow in both directions.
    for (int32_t i = 0; i + 1 < n; ++i)
        form.SetNavDown(Gui::Hash(m_ButtonList[static_cast<uint32_t>(i)]),
                        Gui::Hash(m_ButtonList[static_cast<uint32_t>(i + 1)]));
    const Gui::Hash last(m_ButtonList[static_cast<uint32_t>(n - 1)]);
    form.SetNavDown(last, m_DownArrowName);
    form.SetNavUp(m_DownArrowName, last);
}

// Touches only the data: the buttons keep their old texts until the next Lock, and pressing one
// meanwhile finds no entry in ActivateButton.
void FeListControl::Clear()
{
    m_Locked = false;
    m_DataList.clear();
    m_FirstVisibleItem = 0;
}

// Brings arrows, button visibility and labels into line with the window; call it after any change
// to m_FirstVisibleItem or the entries.
void FeListControl::Refresh()
{
    const int32_t nCount = static_cast<int32_t>(m_DataList.size());
    QOR_CHECK(m_FirstVisibleItem < nCount || nCount == 0,
              "(m_FirstVisibleItem < static_cast<int32>(m_DataList.GetTailSize())) || (m_DataList.GetTailSize() == 0)");
    const bool bScrolls = m_NumButtons < nCount;
    // The arrows show while the list scrolls, each with its enabled look
    // while entries lie beyond it.
    if (FeButtonItemImpl* pUp = FeAsMenuButton(Child(m_UpArrowName)))
        pUp->SetLookEnabled(m_FirstVisibleItem > 0);
    // With 4 buttons and 10 entries the window can start at 0 to 6; at 6 the sum is 10, so the
    // down arrow loses its enabled look.
    if (FeButtonItemImpl* pDown = FeAsMenuButton(Child(m_DownArrowName)))
        pDown->SetLookEnabled(m_FirstVisibleItem + m_NumButtons < nCount);
    // ModifyFlags takes the bits to clear first and the bits to set second.
    for (Gui::Hash arrow : {m_UpArrowName, m_DownArrowName})
        if (Gui::BaseItemImpl* pArrow = Child(arrow))
            pArrow->ModifyFlags(bScrolls ? 0u : Gui::kBaseFlag_Visible, bScrolls ? Gui::kBaseFlag_Visible : 0u);
    const int32_t nButtons = static_cast<int32_t>(m_ButtonList.GetTailSize());
    // The index is shared by both loops: with 4 buttons and 2 entries the first loop fills buttons
    // 0 and 1, and the second hides 2 and 3.
    int32_t i = 0;
    for (; i < nButtons && m_FirstVisibleItem + i < nCount; ++i)
        if (Gui::BaseItemImpl* pButton = Button(i))
        {
            pButton->ModifyFlags(0, Gui::kBaseFlag_Visible);
            Gui::BaseItemImpl* pLabel = pButton->IsKindOf(Gui::GridItemImpl::g_TypeId)
                                            ? static_cast<Gui::GridItemImpl*>(pButton)->FindItem("TextDescriptive")
                                            : nullptr;
            if (pLabel && pLabel->IsKindOf(Gui::TextItemImpl::g_TypeId))
                static_cast<Gui::TextItemImpl*>(pLabel)->SetText(
                    m_DataList[static_cast<size_t>(m_FirstVisibleItem + i)].text);
        }
    for (; i < nButtons; ++i)
        if (Gui::BaseItemImpl* pButton = Button(i))
            pButton->ModifyFlags(Gui::kBaseFlag_Visible, 0);
}

// Moves the window by one entry and reports whether it moved; at the end nothing changes and
// HandleEvent plays the reject sound.
bool FeListControl::ScrollDown()
{
    if (m_NumButtons + m_FirstVisibleItem < static_cast<int32_t>(m_DataList.size()))
    {
        ++m_FirstVisibleItem;
        Refresh();
        return true;
    }
    return false;
}

bool FeListControl::ScrollUp()
{
    if (m_FirstVisibleItem > 0)
    {
        --m_FirstVisibleItem;
        Refresh();
        return true;
    }
    return false;
}

bool FeListControl::HandleEvent(Gui::BaseEventImpl* pEvent)
{
    if (!pEvent)
        return false;
    // Both the type number and the class are checked, since the cast that follows is unchecked.
    if (pEvent->GetType() == Gui::kGuiEvent_ButtonActivated && pEvent->IsKindOf(Gui::ItemEventImpl::g_TypeId))
    {
        const Gui::BaseItemImpl* pItem = static_cast<Gui::ItemEventImpl*>(pEvent)->GetItem();
        if (!pItem)
            return false;
        const Gui::Hash name = pItem->GetName();
        if (name == m_UpArrowName)
        {
            if (!ScrollUp())
                FePlaySound(kRejectSound);
            // The arrow's press is consumed even when the list could not move.
            return true;
        }
        if (name == m_DownArrowName)
        {
            if (!ScrollDown())
                FePlaySound(kRejectSound);
            return true;
        }
        const int32_t nButton = FindButton(name);
        if (nButton < 0)
            return false;
        ActivateButton(nButton);
        return true;
    }
    // The scroll inputs are taken only while there are more entries than buttons; otherwise the
    // press is left for others to handle.
    if (pEvent->GetType() == Gui::kGuiEvent_InputPress && pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId) &&
        m_NumButtons < static_cast<int32_t>(m_DataList.size()))
    {
        const int32_t nChannel = static_cast<Gui::InputEventImpl*>(pEvent)->GetChannel();
        // A negative channel never matches, whatever FindChannel returns for the name.
        if (nChannel >= 0 && nChannel == InputSystem::FindChannel("NavigateScrollUp"))
        {
            if (!ScrollUp())
                FePlaySound(kRejectSound);
            return true;
        }
        if (nChannel >= 0 && nChannel == InputSystem::FindChannel("NavigateScrollDown"))
        {
            if (!ScrollDown())
                FePlaySound(kRejectSound);
            return true;
        }
    }
    return false;
}

void FeListControl::ActivateButton(int32_t nButton)
{
    const int32_t nEntry = m_FirstVisibleItem + nButton;
    // An entry outside the list has no callback to call: a button without
    // an entry (hidden) or a bad index changes nothing.
    if (!QOR_CHECK(nEntry >= 0, "m_FirstVisibleItem + ButtonIndex >= 0") ||
        !QOR_CHECK(nEntry < static_cast<int32_t>(m_DataList.size()),
                   "m_FirstVisibleItem + ButtonIndex < static_cast<int32>(m_DataList.GetTailSize())"))
        return;
    const Entry& entry = m_DataList[static_cast<uint32_t>(nEntry)];
    // The entry is a reference into m_DataList, and the callback may clear or refill that list, so
    // nothing may read the entry after this call.
    if (entry.pfnCallback)
        entry.pfnCallback(entry.uValue, entry.pContext);
}

// Button 1 in a window starting at 2 gives the value of entry 3. A button without an entry gives
// -1, which a stored value of 0xFFFFFFFF would also give.
int32_t FeListControl::GetButtonValue(uint32_t uButton) const
{
    if (!QOR_CHECK(uButton < m_ButtonList.GetTailSize(), "Button < m_ButtonList.GetTailSize()"))
        return -1;
    const uint32_t uEntry = static_cast<uint32_t>(m_FirstVisibleItem) + uButton;
    if (uEntry >= m_DataList.size())
        return -1;
    return static_cast<int32_t>(m_DataList[uEntry].uValue);
}

int32_t FeListControl::GetVisibleCount() const
{
    const int32_t nCount = static_cast<int32_t>(m_DataList.size());
    return m_NumButtons < nCount ? m_NumButtons : nCount;
}

// Compares hashes only, and the first match wins if a name was given twice.
int32_t FeListControl::FindButton(Gui::Hash name) const
{
    for (uint32_t i = 0; i < m_ButtonList.GetTailSize(); ++i)
        if (m_ButtonList[i] == name.Value())
            return static_cast<int32_t>(i);
    return -1;
}

// Looks only at the buttons after nButton, not at the button itself; an index at or past the end
// therefore gives true.
bool FeListControl::IsLastVisibleButton(int32_t nButton) const
{
    for (int32_t i = nButton + 1; i < static_cast<int32_t>(m_ButtonList.GetTailSize()); ++i)
        if (const Gui::BaseItemImpl* pButton = Button(i); pButton && pButton->AreAnyFlags(Gui::kBaseFlag_Visible))
            return false;
    return true;
}

// Takes button 0 without looking at its visibility, unlike SelectLastVisibleButton.
void FeListControl::SelectFirstButton(uint32_t uUser)
{
    if (!QOR_CHECK(m_ButtonList.GetTailSize() > 0,
                   "(ButtonIndex >= 0) && (ButtonIndex < static_cast<int32>(m_ButtonList.GetTailSize()))"))
        return;
    m_List.SetSelectedItem(uUser, Button(0));
}

bool FeListControl::SelectLastVisibleButton(uint32_t uUser)
{
    for (int32_t i = static_cast<int32_t>(m_ButtonList.GetTailSize()) - 1; i >= 0; --i)
    {
        Gui::BaseItemImpl* pButton = Button(i);
        // A name without an item is reported and skipped, and the search goes on towards the first
        // button.
        if (!QOR_CHECK(pButton, "Button.IsValid()"))
            continue;
        if (pButton->AreAnyFlags(Gui::kBaseFlag_Visible))
        {
            m_List.SetSelectedItem(uUser, pButton);
            return true;
        }
    }
    // The condition is always false, so getting here is always reported; the user's selection
    // stays as it was.
    QOR_CHECK(false && "no visible items in list control", "false && \"no visible items in list control\"");
    return false;
}
