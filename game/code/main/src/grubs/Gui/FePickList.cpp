/*
 * Runs a pop-up list that scrolls a longer set of entries and headings over a fixed number of
 * rows. FePickList is the caller's handle and forwards to an implementation tied to the pop-up,
 * which can outlive the handle. Entries, headings and observers go in first; Open then locks the
 * list, and from there RefreshRows maps the data from m_FirstVisibleItem onto the buttons. Events
 * enter through the pop-up's handler, and a choice or Back goes to Pick, which tells the observers
 * and starts the closing animation. The pop-up's killed event finally deletes the implementation.
 */
#include "grubs/Gui/FePickList.h"

#include <cstdio>

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Input/InputSystem.h"
#include "xbase/XDebug.h"

namespace
{
constexpr int32_t kEvent_Back = 30;
constexpr int32_t kRows = FePickListImpl::kNumPickListButtons;
// An item needs all three flags before the list will give it the focus.
constexpr uint32_t kShown = Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable;

// Colours are written alpha, red, green, blue.
constexpr Gui::Colour kHeadingText = {255, 128, 128, 128};
constexpr Gui::Colour kWhite = {255, 255, 255, 255};
constexpr Gui::Colour kSchemeText = {255, 217, 0, 190};
constexpr Gui::Colour kSchemeBack = {255, 6, 6, 6};
constexpr Gui::Colour kRowBack = {255, 153, 145, 144};
constexpr float kHeadingTextSize = 35.0f;

// The looks are the menu button's; an item of another kind has none.
void SetLookEnabled(Gui::BaseItemImpl* pButton, bool bEnabled)
{
    if (FeButtonItemImpl* pMenuButton = FeAsMenuButton(pButton))
        pMenuButton->SetLookEnabled(bEnabled);
}

void SetLookText(Gui::BaseItemImpl* pButton, const Gui::Colour& disabledAndNormal, const Gui::Colour& highlighted)
{
    if (FeButtonItemImpl* pMenuButton = FeAsMenuButton(pButton))
    {
        pMenuButton->SetLookTextColour(FeButtonItemImpl::kLook_Disabled, disabledAndNormal);
        pMenuButton->SetLookTextColour(FeButtonItemImpl::kLook_Normal, disabledAndNormal);
        pMenuButton->SetLookTextColour(FeButtonItemImpl::kLook_Highlighted, highlighted);
    }
}

void SetBackColours(Gui::BaseItemImpl* pButton, const Gui::Colour& colour, bool bIncludeHighlighted)
{
    if (FeButtonItemImpl* pMenuButton = FeAsMenuButton(pButton))
        pMenuButton->SetBackColours(colour, bIncludeHighlighted);
}

void Show(Gui::BaseItemImpl* pItem, bool bShow)
{
    // ModifyFlags takes the bits to clear first and the bits to set second.
    if (pItem)
        pItem->ModifyFlags(bShow ? 0u : Gui::kBaseFlag_Visible, bShow ? Gui::kBaseFlag_Visible : 0u);
}

// Gives null when the button is missing, is no grid or has no such text item, so callers test the
// result before using it.
Gui::TextItemImpl* Label(Gui::BaseItemImpl* pButton)
{
    Gui::GridItemImpl* pGrid = pButton && pButton->IsKindOf(Gui::GridItemImpl::g_TypeId)
                                   ? static_cast<Gui::GridItemImpl*>(pButton)
                                   : nullptr;
    Gui::BaseItemImpl* pText = pGrid ? pGrid->FindItem("TextDescriptive") : nullptr;
    return pText && pText->IsKindOf(Gui::TextItemImpl::g_TypeId) ? static_cast<Gui::TextItemImpl*>(pText) : nullptr;
}

// Claims no event, which leaves those of the rows and arrows to the pop-up's own handler.
bool NoHandling(Gui::BaseItemImpl*, Gui::BaseEventImpl*)
{
    return false;
}

int32_t ChannelId(const char* pszName)
{
    return InputSystem::FindChannel(pszName);
}
} // namespace

// --- the implementation ---

FePickListImpl::FePickListImpl(uint32_t uPopupId, uint32_t uUser)
    : FeGlobalAnimImpl("PopupLocator", "PopupLocator"), m_User(static_cast<int32_t>(uUser))
{
    Gui::ListItem main(Gui::GetMainItem().Get());
    if (main.IsValid())
        m_Popup = Gui::GridItem(main.CreateChild(uPopupId, nullptr, GetUserData()).Get());
    // Without a pop-up the list stays an empty shell: later methods test m_Popup before they touch
    // a row.
    if (!m_Popup.Get())
        return;
    // A user past the mask's eight bits is reported, not shifted.
    const uint32_t uMask = uUser < 8 ? 1u << uUser : 256u;
    // User 3 gives the mask 8; a user of 8 or more gives 256, the first value this check rejects.
    QOR_CHECK(uMask < 256, "UserMask < 256");
    m_Popup->SetUserMask(uMask);
    // Matched by the pop in the destructor.
    FePushPopupScreen(main, m_Popup->GetName());
    PlayAnim("In", Gui::BaseItem(m_Popup.Get()));

    for (const char* pszArrow : {"ArrowUp", "ArrowDown"})
        if (Gui::BaseItemImpl* pArrow = m_Popup->FindItem(pszArrow))
        {
            pArrow->SetHandler(&NoHandling);
            pArrow->SetUserData(GetUserData());
            Show(Label(pArrow), false);
        }
    for (int32_t r = 0; r < kRows; ++r)
        for (const char* pszFormat : {"Button%d", "ButtonLeft%d", "ButtonRight%d"})
            if (Gui::BaseItemImpl* pButton = Find(pszFormat, r))
            {
                pButton->SetHandler(&NoHandling);
                pButton->SetUserData(GetUserData());
            }
    // The first row's label serves as the model for ordinary rows. It has to be read before
    // RefreshRows runs, which gives headings and the scheme entry other sizes or colours on these
    // same buttons.
    if (Gui::TextItemImpl* pStyle = Label(Find("Button%d", 0)))
    {
        m_RowTextColour = pStyle->GetColour();
        m_RowTextSize = static_cast<uint8_t>(pStyle->GetFontSize());
    }
    m_Lock = 0;
    m_Closing = 0;

    // Up and down go to the nearest row that can take the focus, then the
    // arrow; a right button prefers the right side of the rows it passes.
    char sz[32];
    auto name = [&sz](const char* pszFormat, int32_t r) {
        std::snprintf(sz, sizeof(sz), pszFormat, r);
        return Gui::Hash(sz);
    };
    const char* const apLeftFirst[3] = {"Button%d", "ButtonLeft%d", "ButtonRight%d"};
    const char* const apRightFirst[3] = {"Button%d", "ButtonRight%d", "ButtonLeft%d"};
    for (int32_t r = 0; r < kRows; ++r)
        for (const char* pszSelf : {"Button%d", "ButtonLeft%d", "ButtonRight%d"})
        {
            const Gui::Hash self = name(pszSelf, r);
            // Character 6 follows "Button": it is 'R' for the right button, 'L' for the left one
            // and '%' for the full-width one, so only right buttons get the right-first order.
            const char* const* apOrder = pszSelf[6] == 'R' ? apRightFirst : apLeftFirst;
            m_NavLinks.Add(self);
            // Candidates are added nearest row first. Row 2 lists row 1, then row 0, then the
            // arrow, with all three names for a row because which of them is shown changes as the
            // list scrolls.
            for (int32_t q = r - 1; q >= 0; --q)
                for (int32_t n = 0; n < 3; ++n)
                    m_NavLinks.AddUp(self, name(apOrder[n], q));
            m_NavLinks.AddUp(self, "ArrowUp");
            for (int32_t q = r + 1; q < kRows; ++q)
                for (int32_t n = 0; n < 3; ++n)
                    m_NavLinks.AddDown(self, name(apOrder[n], q));
            m_NavLinks.AddDown(self, "ArrowDown");
        }
    for (int32_t r = 0; r < kRows; ++r)
    {
        const Gui::Hash left = name("ButtonLeft%d", r);
        const Gui::Hash right = name("ButtonRight%d", r);
        m_NavLinks.AddRight(left, right);
        m_NavLinks.AddLeft(right, left);
    }
    m_NavLinks.Add("ArrowUp");
    m_NavLinks.Add("ArrowDown");
    for (int32_t r = 0; r < kRows; ++r)
        for (int32_t n = 0; n < 3; ++n)
            m_NavLinks.AddDown("ArrowUp", name(apLeftFirst[n], r));
    m_NavLinks.AddDown("ArrowUp", "ArrowDown");
    // Runs from the bottom row upwards, so that going up from the lower arrow meets the nearest
    // row first.
    for (int32_t r = kRows - 1; r >= 0; --r)
        for (int32_t n = 0; n < 3; ++n)
            m_NavLinks.AddUp("ArrowDown", name(apLeftFirst[n], r));
    m_NavLinks.AddUp("ArrowDown", "ArrowUp");
}

FePickListImpl::~FePickListImpl()
{
    // Clears the front object's pointer, so its later calls report a missing list and don't reach
    // a deleted one.
    if (m_pOwner)
        m_pOwner->m_Impl = nullptr;
    // A front end left with the list open has emptied the screen stack
    // under the pop-up already: there is nothing left to pop.
    if (m_Popup.Get() && FeGetScreenDepth() > 0)
        FePopPopupScreen(m_Popup->GetName());
    Gui::BaseItem popup(m_Popup.Get());
    // The member is emptied before the kill, so anything the kill sets off that asks this object
    // for its pop-up finds none.
    m_Popup = nullptr;
    popup.Kill();
    m_NavLinks.Clear();
    m_Observers.clear();
    m_Data.clear();
}

Gui::BaseItemImpl* FePickListImpl::Find(const char* pszFormat, int32_t nRow) const
{
    if (!m_Popup.Get())
        return nullptr;
    char sz[32];
    std::snprintf(sz, sizeof(sz), pszFormat, nRow);
    return m_Popup->FindChild(Gui::Hash(sz));
}

bool FePickListImpl::IsFocusable(const char* pszName) const
{
    const Gui::BaseItemImpl* pItem = m_Popup.Get() ? m_Popup->FindChild(Gui::Hash(pszName)) : nullptr;
    return pItem && pItem->AreAllFlags(kShown);
}

void FePickListImpl::Open()
{
    // An empty list is reported but still opens; a pick in it then comes out as a cancel.
    QOR_CHECK(!m_Data.empty(), "m_Data.GetTailSize() > 0");
    if (!QOR_CHECK(!m_Lock, "!m_Lock"))
        return;
    // Must come before RefreshRows, which refuses to run unlocked. From here on entries, headings
    // and observers are rejected.
    m_Lock = 1;
    m_FirstVisibleItem = 0;
    RefreshRows();
    FocusFirst();
}

void FePickListImpl::AddEntry(const Gui::Text& label, const Gui::Text& label2, uint32_t uValue1, uint32_t uValue2,
                              bool bEnabled)
{
    if (!QOR_CHECK(!m_Lock, "!m_Lock"))
        return;
    Entry entry;
    // Stored already translated, so RefreshRows can compare it with the translated scheme label.
    entry.label = Gui::LookupText(label);
    // An empty second label is kept empty because RefreshRows reads it as a row with one wide
    // button instead of a left and right pair.
    entry.label2 = label2.IsEmpty() ? Gui::Text() : Gui::Text(Gui::LookupText(label2));
    entry.uValue1 = uValue1;
    entry.uValue2 = uValue2;
    entry.selectable = 1;
    entry.enabled = bEnabled ? 1 : 0;
    m_Data.push_back(entry);
}

// Unlike AddEntry this doesn't set selectable, and that flag is what the drawing and focus code
// goes by to tell headings from entries.
void FePickListImpl::AddHeading(const Gui::Text& label)
{
    if (!QOR_CHECK(!m_Lock, "!m_Lock"))
        return;
    Entry entry;
    entry.label = Gui::LookupText(label);
    entry.enabled = 1;
    m_Data.push_back(entry);
}

void FePickListImpl::AddObserver(Observer pfnObserver, void* pContext)
{
    if (!QOR_CHECK(!m_Lock, "!m_Lock"))
        return;
    // Only the same function with the same context counts as a duplicate; one function may be
    // added for several contexts.
    for (const ObserverEntry& it : m_Observers)
        if (!QOR_CHECK((it.m_Callback != pfnObserver) || (it.m_Context != pContext),
                       "((it->m_Callback != Observer) || (it->m_Context != Context)) && \"Same observer function "
                       "added to picklist twice\""))
            return;
    m_Observers.push_back({pfnObserver, pContext});
}

// Rewrites each row in full, because scrolling hands a button to a different entry: what a heading
// or the scheme entry changed has to be undone for the next one. It needs the lock, and it must
// follow each change of m_FirstVisibleItem.
void FePickListImpl::RefreshRows()
{
    if (!QOR_CHECK(m_Lock, "m_Lock") || !m_Popup.Get())
        return;
    const Gui::Text scheme(Gui::LookupText("Gui.Scheme.CreateScheme"));
    for (int32_t r = 0; r < kRows; ++r)
    {
        Gui::BaseItemImpl* pButton = Find("Button%d", r);
        Gui::BaseItemImpl* pLeft = Find("ButtonLeft%d", r);
        Gui::BaseItemImpl* pRight = Find("ButtonRight%d", r);
        // With m_FirstVisibleItem at 3, row 2 shows entry 5.
        const int32_t i = m_FirstVisibleItem + r;
        // Rows past the last entry hide all three of their buttons.
        if (i >= GetCount())
        {
            Show(pButton, false);
            Show(pLeft, false);
            Show(pRight, false);
            continue;
        }
        const Entry& entry = m_Data[static_cast<size_t>(i)];
        if (!entry.selectable || entry.label2.IsEmpty())
        {
            Show(pLeft, false);
            Show(pRight, false);
            // A heading stays visible but loses Active and Focusable, so the focus passes over it;
            // an entry gets all three flags back.
            if (pButton)
                pButton->ModifyFlags(entry.selectable ? 0u : Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable,
                                     entry.selectable ? kShown : Gui::kBaseFlag_Visible);
            SetLookEnabled(pButton, entry.enabled != 0);
            if (Gui::GridItemImpl* pGrid = pButton && pButton->IsKindOf(Gui::GridItemImpl::g_TypeId)
                                               ? static_cast<Gui::GridItemImpl*>(pButton)
                                               : nullptr)
                Show(pGrid->FindItem("BoxButton"), entry.selectable != 0);
            Gui::TextItemImpl* pText = Label(pButton);
            if (pText)
                pText->SetText(entry.label);
            if (!entry.selectable)
            {
                if (pText)
                    pText->SetFontSize(kHeadingTextSize);
                SetLookText(pButton, kHeadingText, kWhite);
                continue;
            }
            // The button may have carried a heading before the last scroll, with the larger size
            // still set.
            if (pText)
                pText->SetFontSize(static_cast<float>(m_RowTextSize));
            if (entry.label == scheme)
            {
                SetLookText(pButton, kSchemeText, kSchemeText);
                SetBackColours(pButton, kSchemeBack, true);
                if (pText)
                {
                    pText->SetColour(kSchemeText);
                    pText->SetBackColour(kSchemeBack);
                    pText->ModifyFlags(0, Gui::kTextFlag_BackLayer);
                }
                continue;
            }
            SetLookText(pButton, m_RowTextColour, kWhite);
            SetBackColours(pButton, kRowBack, false);
            if (pText)
            {
                const FeBaseButtonImpl* pBase = pButton->IsKindOf(FeBaseButtonImpl::g_TypeId)
                                                    ? static_cast<const FeBaseButtonImpl*>(pButton)
                                                    : nullptr;
                // Setting the normal colour on a row that a user has highlighted would wipe out
                // its highlight, so that row stays white.
                pText->SetColour(pBase && pBase->GetHighlightUsers() != 0 ? kWhite : m_RowTextColour);
                // Takes away the back layer that the scheme entry may have left on this button.
                pText->ModifyFlags(Gui::kTextFlag_BackLayer, 0);
            }
            continue;
        }
        Show(pButton, false);
        for (Gui::BaseItemImpl* pSide : {pLeft, pRight})
        {
            if (!pSide)
                continue;
            // Visible is enough here: headings take Active and Focusable from the wide button
            // only, never from this pair.
            pSide->ModifyFlags(0, Gui::kBaseFlag_Visible);
            SetLookEnabled(pSide, entry.enabled != 0);
            if (Gui::TextItemImpl* pText = Label(pSide))
            {
                pText->SetText(pSide == pLeft ? entry.label : entry.label2);
                pText->SetFontSize(static_cast<float>(m_RowTextSize));
            }
            SetLookText(pSide, m_RowTextColour, kWhite);
        }
    }
    SetLookEnabled(m_Popup->FindChild("ArrowUp"), m_FirstVisibleItem != 0);
    // With one entry more than there are rows, this arrow is enabled at position 0 and disabled at
    // position 1.
    SetLookEnabled(m_Popup->FindChild("ArrowDown"), m_FirstVisibleItem + kRows < GetCount());
    // Comes after the flags of the rows and arrows are settled, since the links lead to whichever
    // buttons are shown now.
    ApplyNavLinks();
}

void FePickListImpl::ApplyNavLinks()
{
    m_NavLinks.Apply(Gui::FormItem(m_Popup));
}

// Row -1 stands for the upper arrow and kRows for the lower one. Returns false and leaves the
// selection alone when nothing in that row can take the focus.
bool FePickListImpl::FocusRow(uint32_t uUser, int32_t nRow)
{
    if (!m_Popup.Get() || nRow < -1)
        return false;
    Gui::ListItem popup(m_Popup.Get());
    if (nRow == -1 || nRow == kRows)
    {
        Gui::BaseItemImpl* pArrow = m_Popup->FindChild(nRow == -1 ? "ArrowUp" : "ArrowDown");
        if (!pArrow || !pArrow->AreAllFlags(kShown))
            return false;
        popup.SetSelectedItem(uUser, pArrow);
        return true;
    }
    if (nRow > kRows)
        return false;
    // Just one kind of button is shown per row, so the first that is shown wins; for a pair that
    // is the left one.
    for (const char* pszFormat : {"Button%d", "ButtonLeft%d", "ButtonRight%d"})
    {
        Gui::BaseItemImpl* pItem = Find(pszFormat, nRow);
        if (pItem && pItem->AreAllFlags(kShown))
        {
            popup.SetSelectedItem(uUser, pItem);
            return true;
        }
    }
    return false;
}

// The reverse of FocusRow, with the same -1 and kRows for the arrows. An item that is neither
// arrow nor row gives -2 after the assertion.
int32_t FePickListImpl::GetFocusRow(const Gui::BaseItemImpl* pItem) const
{
    if (pItem)
    {
        const Gui::Hash name = pItem->GetName();
        if (name == Gui::Hash("ArrowUp"))
            return -1;
        if (name == Gui::Hash("ArrowDown"))
            return kRows;
        char sz[32];
        for (int32_t r = 0; r < kRows; ++r)
            for (const char* pszFormat : {"Button%d", "ButtonLeft%d", "ButtonRight%d"})
            {
                std::snprintf(sz, sizeof(sz), pszFormat, r);
                if (name == Gui::Hash(sz))
                    return r;
            }
    }
    QOR_ASSERT(false && "picklist focus is somewhere unexpected");
    return -2;
}

void FePickListImpl::Pick(int32_t nRow, int32_t nResult)
{
    // An empty list (or a row past its end) reports its values as 0.
    const int32_t nIndex = m_FirstVisibleItem + nRow;
    const bool bEntry = nIndex >= 0 && nIndex < GetCount();
    const uint32_t uValue1 = bEntry ? m_Data[static_cast<size_t>(nIndex)].uValue1 : 0;
    const uint32_t uValue2 = bEntry ? m_Data[static_cast<size_t>(nIndex)].uValue2 : 0;
    // A row without an entry can't count as chosen, whatever button was pressed.
    if (!bEntry)
        nResult = FePickList::kButtonCancel;
    // Observers may release the front object; the list is copied first.
    const std::vector<ObserverEntry> observers = m_Observers;
    for (const ObserverEntry& it : observers)
        it.m_Callback(uValue1, uValue2, nResult, it.m_Context);
    // The observers have run by now. The flag tells the pump to kill the pop-up once the animation
    // ends; if none could be started, the kill is queued here and the flag dropped at once.
    m_Closing = 1;
    if (!PlayAnim("Out", Gui::BaseItem(m_Popup.Get())) && m_Popup.Get())
    {
        m_Popup->QueueKill();
        m_Closing = 0;
    }
}

bool FePickListImpl::HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    (void)pItem;
    if (!pEvent)
        return false;
    if (pEvent->GetType() == Gui::kGuiEvent_Killed)
    {
        // The object is gone after this, so neither this method nor its callers may touch a member
        // once it returns.
        delete this;
        return true;
    }
    const int32_t nType = pEvent->GetType();
    if ((nType == Gui::kGuiEvent_Pump || nType == Gui::kGuiEvent_ButtonActivated || nType == kEvent_Back) &&
        !QOR_CHECK(m_Lock, "m_Lock"))
        return false;
    switch (nType)
    {
    case Gui::kGuiEvent_Pump:
        if (!Update(Gui::BaseItem(m_Popup.Get())) && m_Closing)
        {
            if (m_Popup.Get())
                m_Popup->QueueKill();
            // Cleared so that later pumps don't queue the kill again.
            m_Closing = 0;
        }
        return true;
    case Gui::kGuiEvent_ButtonActivated: {
        const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
        // Past this test a row button that Find doesn't have, and so returns as null, can't match
        // the event's item.
        if (!pFrom)
            return false;
        for (int32_t r = 0; r < kRows; ++r)
        {
            if (pFrom == Find("Button%d", r) || pFrom == Find("ButtonLeft%d", r))
            {
                Pick(r, FePickList::kButtonLeft);
                return true;
            }
            if (pFrom == Find("ButtonRight%d", r))
            {
                Pick(r, FePickList::kButtonRight);
                return true;
            }
        }
        return false;
    }
    case kEvent_Back:
        // Observers get the values of the first visible entry along with the cancel result, so
        // they must look at the result before using the values.
        Pick(0, FePickList::kButtonCancel);
        return true;
    default:
        return false;
    }
}

// --- the pointer behaviour ---

FePickListPointer::FePickListPointer(uint32_t uPopupId, uint32_t uUser) : FePickListImpl(uPopupId, uUser)
{
    // Installed here and not in the base class, because the handler casts the user data to this
    // derived type.
    if (m_Popup.Get())
        m_Popup->SetHandler(&OnPopupEvent);
}

bool FePickListPointer::OnPopupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // Only pick lists install this handler.
    FePickListPointer* pList =
        pItem ? static_cast<FePickListPointer*>(FeGlobalAnimImpl::FromUserData(pItem->GetUserData())) : nullptr;
    return pList ? pList->HandleEvent(pItem, pEvent) : false;
}

// Call it after Open, which resets the scroll position and sets the lock RefreshRows needs.
// Without a matching entry nothing changes.
void FePickListPointer::SelectEntry(uint32_t uValue1, uint32_t uValue2)
{
    int32_t nHeading = -1;
    int32_t nMatch = -1;
    for (int32_t i = 0; i < GetCount(); ++i)
    {
        const Entry& entry = m_Data[static_cast<size_t>(i)];
        if (!entry.selectable)
        {
            nHeading = i;
            continue;
        }
        if (entry.uValue1 == uValue1 && entry.uValue2 == uValue2)
        {
            nMatch = i;
            break;
        }
        // A heading counts only for the entry right below it. With a heading at 4, selecting entry
        // 5 puts 4 at the top and the focus on row 1, while selecting entry 6 puts 6 itself at the
        // top.
        nHeading = -1;
    }
    if (nMatch < 0)
        return;
    int32_t nTop = nHeading >= 0 ? nHeading : nMatch;
    if (GetCount() > kRows)
    {
        // Pulls the top back so that no rows stay empty: with kRows + 3 entries and the last one
        // selected, the top becomes 3 and the focus goes to the bottom row.
        if (nTop + kRows > GetCount())
            nTop = GetCount() - kRows;
    }
    else
        nTop = 0;
    m_FirstVisibleItem = nTop;
    m_FocusRow = nMatch - nTop;
    RefreshRows();
    FocusRow(static_cast<uint32_t>(m_User), m_FocusRow);
}

void FePickListPointer::FocusFirst()
{
    int32_t i = 0;
    while (i < GetCount() && !IsSelectable(i))
        ++i;
    // Scrolls only if leading headings push the first entry off the page: an entry at index kRows
    // moves the top to 1 and gets the bottom row.
    if (i >= m_FirstVisibleItem + kRows)
        m_FirstVisibleItem = i - (kRows - 1);
    RefreshRows();
    m_FocusRow = i - m_FirstVisibleItem;
    FocusRow(static_cast<uint32_t>(m_User), m_FocusRow);
}

void FePickListPointer::FocusLast()
{
    int32_t i = GetCount() - 1;
    while (i > 0 && !IsSelectable(i))
        --i;
    if (i < 0)
        i = 0;
    // Puts the last selectable entry on the bottom row: index kRows + 1 gives a top of 2. A list
    // that fits stays at 0.
    m_FirstVisibleItem = i > kRows - 1 ? i - (kRows - 1) : 0;
    RefreshRows();
    m_FocusRow = i - m_FirstVisibleItem;
    FocusRow(static_cast<uint32_t>(m_User), m_FocusRow);
}

void FePickListPointer::MoveDown(uint32_t uUser)
{
    // The furthest row the focus may reach: the arrow if it can take it, otherwise the bottom row,
    // or the last entry of a short list.
    int32_t nLimit = IsFocusable("ArrowDown") ? kRows : kRows - 1;
    if (GetCount() < kRows)
        nLimit = GetCount() - 1;
    int32_t r = m_FocusRow + 1;
    // Steps over headings: from row 1 with a heading in row 2 the focus lands on row 3. If no row
    // qualifies, m_FocusRow stays and the same row is selected again.
    while (r < nLimit && !IsSelectable(m_FirstVisibleItem + r))
        ++r;
    // The arrow has to be tested first, since m_FirstVisibleItem + kRows may be a selectable entry
    // just below the page and would otherwise be taken for a row.
    if (r == kRows && nLimit == kRows)
        m_FocusRow = kScrollDownRow;
    else if (r <= nLimit && IsSelectable(m_FirstVisibleItem + r))
        m_FocusRow = r;
    FocusRow(uUser, m_FocusRow);
}

void FePickListPointer::MoveUp(uint32_t uUser)
{
    const int32_t nLower = IsFocusable("ArrowUp") ? -1 : 0;
    int32_t r = m_FocusRow - 1;
    while (r > nLower && !IsSelectable(m_FirstVisibleItem + r))
        --r;
    // Tested before the entry for the same reason as in MoveDown: row -1 may be a selectable entry
    // just above the page.
    if (r == -1 && nLower == -1)
        m_FocusRow = kScrollUpRow;
    else if (r >= nLower && IsSelectable(m_FirstVisibleItem + r))
        m_FocusRow = r;
    FocusRow(uUser, m_FocusRow);
}

// Returns false at the top, which lets HandleEvent pass the event on to the base class.
bool FePickListPointer::ScrollUp()
{
    if (m_FirstVisibleItem <= 0)
        return false;
    --m_FirstVisibleItem;
    AfterScroll();
    return true;
}

bool FePickListPointer::ScrollDown()
{
    if (m_FirstVisibleItem + kRows >= GetCount())
        return false;
    ++m_FirstVisibleItem;
    AfterScroll();
    return true;
}

void FePickListPointer::AfterScroll()
{
    // Comes first because it sets the arrows for the new position. If the arrow that had the focus
    // can no longer take it, the focus moves to the nearest end of the list.
    RefreshRows();
    if (m_FocusRow == kScrollUpRow && !IsFocusable("ArrowUp"))
        FocusFirst();
    else if (m_FocusRow == kScrollDownRow && !IsFocusable("ArrowDown"))
        FocusLast();
}

bool FePickListPointer::HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // The killed event goes straight to the base class, which deletes this object, so its result
    // is returned without touching a member again. Before Open the rows aren't filled and
    // scrolling or focus tracking would have nothing to work on.
    if (!pEvent || pEvent->GetType() == Gui::kGuiEvent_Killed || !m_Lock)
        return FePickListImpl::HandleEvent(pItem, pEvent);
    const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
    switch (pEvent->GetType())
    {
    case Gui::kGuiEvent_ButtonActivated:
        if (pFrom && pFrom->GetName() == Gui::Hash("ArrowUp"))
        {
            QOR_ASSERT(m_FocusRow == kScrollUpRow);
            if (ScrollUp())
                return true;
        }
        else if (pFrom && pFrom->GetName() == Gui::Hash("ArrowDown"))
        {
            QOR_ASSERT(m_FocusRow == kScrollDownRow);
            if (ScrollDown())
                return true;
        }
        break;
    case Gui::kGuiEvent_InputPress:
        if (pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId))
        {
            const int32_t nChannel = static_cast<const Gui::InputEventImpl*>(pEvent)->GetChannel();
            // The sign test keeps a negative channel from matching a name whose lookup gave a
            // negative id.
            if (nChannel >= 0 && nChannel == ChannelId("NavigateScrollUp") && ScrollUp())
                return true;
            if (nChannel >= 0 && nChannel == ChannelId("NavigateScrollDown") && ScrollDown())
                return true;
        }
        break;
    case Gui::kGuiEvent_FocusGained:
        // Keeps the stored row in step when the focus was moved by something other than MoveUp and
        // MoveDown, which count from it.
        m_FocusRow = GetFocusRow(pFrom);
        QOR_ASSERT(m_FocusRow != kInvalidRow);
        break;
    default:
        break;
    }
    return FePickListImpl::HandleEvent(pItem, pEvent);
}

// --- the front object ---

FePickList::FePickList(uint32_t uPopupId, uint32_t uUser) : m_Impl(new FePickListPointer(uPopupId, uUser))
{
    // Gives the implementation the way back, so that its destructor can clear m_Impl here.
    m_Impl->SetOwner(this);
}

// The implementation belongs to its pop-up and is only unlinked here,
// unless the owner killed the pop-up itself: that kill clears the pop-up's
// handler, so the implementation would never hear of it and would keep its
// screen stack entry for ever.
FePickList::~FePickList()
{
    // Already null when the pop-up closed first and took the implementation with it.
    if (!m_Impl)
        return;
    // Unlinked before a possible delete, so the implementation's destructor doesn't write into
    // this object while it is being destroyed.
    m_Impl->SetOwner(nullptr);
    const Gui::GridItemImpl* pPopup = m_Impl->GetPopup().Get();
    if (!pPopup || !pPopup->GetHandler())
        delete m_Impl;
    m_Impl = nullptr;
}

void FePickList::AddEntry(const Gui::Text& label, const Gui::Text& label2, uint32_t uValue1, uint32_t uValue2,
                          bool bEnabled)
{
    // Once the pop-up has gone, m_Impl is null and the call is reported and dropped; the other
    // forwarding methods work the same way.
    if (QOR_CHECK(m_Impl, "m_Impl"))
        m_Impl->AddEntry(label, label2, uValue1, uValue2, bEnabled);
}

void FePickList::AddHeading(const Gui::Text& label)
{
    if (QOR_CHECK(m_Impl, "m_Impl"))
        m_Impl->AddHeading(label);
}

void FePickList::AddObserver(FePickListImpl::Observer pfnObserver, void* pContext)
{
    if (QOR_CHECK(m_Impl, "m_Impl"))
        m_Impl->AddObserver(pfnObserver, pContext);
}

void FePickList::Open()
{
    if (QOR_CHECK(m_Impl, "m_Impl"))
        m_Impl->Open();
}

void FePickList::Select(uint32_t uValue1, uint32_t uValue2)
{
    if (QOR_CHECK(m_Impl, "m_Impl"))
        m_Impl->SelectEntry(uValue1, uValue2);
}
