/*
 * Runs the text entry pop-up: Show builds the item from the layout and sets the result to waiting,
 * events then reach HandleEvent through the static OnItemEvent, and a button or back stores the
 * result, the user and, for button B, the text before closing. The result outlives the item, so
 * the owner can poll it after the pop-up has gone. OnItemEvent serves only the global instance
 * g_FeTextEditDialog, so another instance would not receive its item's events that way.
 */
#include "grubs/Gui/FeTextEditDialog.h"

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"

FeTextEditDialog g_FeTextEditDialog;

namespace
{
constexpr int32_t kEvent_Back = 30;

uint32_t EventUser(const Gui::BaseEventImpl* pEvent, int32_t nFallback)
{
    // The kind is checked before the static cast. A fallback of -1 passes through uint32_t and is
    // -1 again when HandleEvent stores it in m_User.
    if (pEvent->IsKindOf(Gui::UserEventImpl::g_TypeId))
        return static_cast<const Gui::UserEventImpl*>(pEvent)->GetUser();
    return static_cast<uint32_t>(nFallback);
}

const Gui::BaseItemImpl* EventItem(const Gui::BaseEventImpl* pEvent)
{
    if (pEvent->IsKindOf(Gui::ItemEventImpl::g_TypeId))
        return static_cast<const Gui::ItemEventImpl*>(pEvent)->GetItem();
    return nullptr;
}
} // namespace

// The GUI closes the dialog when it ends; what is left here is only let go.
FeTextEditDialog::~FeTextEditDialog()
{
    m_Item = nullptr;
}

Gui::BaseItemImpl* FeTextEditDialog::FindChild(const char* pszName) const
{
    // Null without an open item, which lets Show and HandleEvent look up parts without testing
    // m_Item each time.
    return m_Item.Get() ? m_Item->FindItem(pszName) : nullptr;
}

void FeTextEditDialog::Show(uint32_t uUser, const char* pszTitle, const char* pszDefaultText,
                            const char* pszInstructions, const char* pszDescription, const char* pszButtonA,
                            const char* pszButtonB, Gui::HookFunction pfnCallback, uint32_t uMaxLength,
                            bool bCancellable, bool bForceFocus)
{
    // A second request replaces the open dialog, as the standard dialog
    // does, rather than leaving an unreachable item on the screen.
    Close();
    // Cleared for each request, so text accepted earlier is not returned if this one ends with
    // button A or a cancel.
    m_Text = "";
    Gui::ListItem main(Gui::GetMainItem().Get());
    m_Item = Gui::GridItem(main.CreateChild(Gui::Hash("ScreenTextInput"), &OnItemEvent).Get());
    if (pszTitle && *pszTitle)
        if (Gui::TextItemImpl* pTitle = Gui::Cast<Gui::TextItemImpl>(FindChild("Title")))
            pTitle->SetText(Gui::Text(Gui::LookupText(pszTitle)));
    // Each pair holds the caller's label and the path of the text inside the button; a null or
    // empty label is passed over.
    const char* const apszLabels[2][2] = {{pszButtonA, "ButtonA.TextDescriptive"},
                                          {pszButtonB, "ButtonB.TextDescriptive"}};
    for (const auto& label : apszLabels)
        if (label[0] && *label[0])
            if (Gui::TextItemImpl* pLabel = Gui::Cast<Gui::TextItemImpl>(FindChild(label[1])))
                pLabel->SetText(Gui::Text(Gui::LookupText(label[0])));
    // A "TextInput" of another kind is reported by the cast.
    if (Gui::TextEditItemImpl* pEdit = Gui::Cast<Gui::TextEditItemImpl>(FindChild("TextInput")))
    {
        if (pszInstructions && *pszInstructions)
            pEdit->SetPrompt(Gui::LookupText(pszInstructions));
        if (pszDefaultText && *pszDefaultText)
            pEdit->SetText(pszDefaultText);
        pEdit->SetMaxLength(uMaxLength);
    }
    // The description names its text by id; none shows the empty text.
    if (Gui::FlowItemImpl* pHint = Gui::Cast<Gui::FlowItemImpl>(FindChild("FormationHint1")))
        Gui::FlowItem(pHint).SetTextId(Gui::Hash(pszDescription ? pszDescription : ""));
    m_Cancellable = bCancellable ? 1 : 0;
    if (m_Item.Get())
        m_Item->SetUserMask(255);
    // The asking user is only the starting value: HandleEvent replaces it with the user of the
    // event that ends the dialog.
    m_User = static_cast<int32_t>(uUser);
    m_Callback = pfnCallback;
    m_Result = kResult_Waiting;
    if (bForceFocus && m_Item.Get())
    {
        // Selects the text edit for the asking user, then requests a pump, whose handler keeps the
        // selection there while editing.
        Gui::ListItem(m_Item.Get()).SetSelectedItem(uUser, FindChild("TextInput"));
        m_Item->RequestPump();
    }
}

bool FeTextEditDialog::IsActive() const
{
    return m_Item.Get() && m_Item->AreAnyFlags(Gui::kBaseFlag_Visible);
}

void FeCloseDialogItem(Gui::GridItem& rItem)
{
    if (!rItem.Get())
        return;
    // Editing ends while the item is still whole, before it is killed.
    if (Gui::TextEditItemImpl* pEdit = Gui::Cast<Gui::TextEditItemImpl>(rItem->FindItem("TextInput")))
        pEdit->SetEditing(false);
    // A second handle keeps the item at hand for Kill while the owner's handle is cleared first.
    // An event raised during Kill then no longer matches m_Item in OnItemEvent and is ignored, so
    // the dialog is not closed twice.
    Gui::BaseItem item(rItem.Get());
    rItem = nullptr;
    item.Kill();
}

void FeTextEditDialog::Close()
{
    FeCloseDialogItem(m_Item);
}

void FeTextEditDialog::Cancel()
{
    Close();
    // Set after Close, which leaves the result alone. Cancel stores kResult_Cancelled even if no
    // dialog was open, and does not change the user.
    m_Result = kResult_Cancelled;
}

// While typing, the pointer cannot reach the buttons.
void FeTextEditDialog::SetButtonsActive(bool bActive)
{
    for (const char* pszButton : {"ButtonA", "ButtonB"})
        if (Gui::BaseItemImpl* pButton = FindChild(pszButton))
        {
            // A menu button also has its look switched, so that it appears disabled as well as
            // being inactive; other items only lose or regain the active flag.
            if (FeButtonItemImpl* pMenuButton = FeAsMenuButton(pButton))
                pMenuButton->SetLookEnabled(bActive);
            pButton->ModifyFlags(bActive ? 0u : Gui::kBaseFlag_Active, bActive ? Gui::kBaseFlag_Active : 0u);
        }
}

bool FeTextEditDialog::HandleEvent(Gui::BaseEventImpl* pEvent)
{
    // Events are ignored once the dialog is closed.
    if (!pEvent || !m_Item.Get())
        return false;
    Gui::TextEditItemImpl* pEdit = Gui::Cast<Gui::TextEditItemImpl>(FindChild("TextInput"));
    const Gui::BaseItemImpl* pFrom = EventItem(pEvent);
    switch (pEvent->GetType())
    {
    case Gui::kGuiEvent_ButtonActivated:
        // The sender is tested for null first: otherwise a missing ButtonA, also null, would match
        // an event that carries no item.
        if (pFrom && pFrom == FindChild("ButtonA"))
        {
            m_Result = kResult_ButtonA;
            m_User = static_cast<int32_t>(EventUser(pEvent, m_User));
            Close();
            return true;
        }
        if (pFrom && pFrom == FindChild("ButtonB"))
        {
            // Read before Close, because the text edit belongs to the item that Close kills.
            // Without a text edit the result is an empty text.
            m_Text = pEdit ? pEdit->GetText() : XString("");
            m_Result = kResult_ButtonB;
            m_User = static_cast<int32_t>(EventUser(pEvent, m_User));
            Close();
            return true;
        }
        return false;
    case Gui::kGuiEvent_Pump:
        // While a known user is typing, each pump checks that the selection is still on the text
        // edit. If so another pump is requested to check again; if it has moved, it is put back.
        if (pEdit && pEdit->IsEditing() && m_User >= 0)
        {
            Gui::ListItem list(m_Item.Get());
            const uint32_t uUser = static_cast<uint32_t>(m_User);
            if (m_Item->GetSelectedIndex(uUser) == m_Item->IndexOf(pEdit))
                m_Item->RequestPump();
            else
                list.SetSelectedItem(uUser, pEdit);
        }
        return false;
    case kEvent_Back:
        // Back cancels only when allowed and not while typing. It is reported as handled in every
        // case, so a refused back does not go further as an unhandled event.
        if (!(pEdit && pEdit->IsEditing()) && m_Cancellable)
        {
            m_Result = kResult_Cancelled;
            m_User = static_cast<int32_t>(EventUser(pEvent, m_User));
            Close();
        }
        return true;
    case Gui::TextEditItemImpl::kEvent_BeginEdit:
        SetButtonsActive(false);
        return true;
    case Gui::TextEditItemImpl::kEvent_EndEdit:
        SetButtonsActive(true);
        // Moves the selection to the likely next step: button B, which takes the text, if
        // something was typed, otherwise button A. A negative user has no selection to move.
        if (m_User >= 0)
            Gui::ListItem(m_Item.Get())
                .SetSelectedItem(static_cast<uint32_t>(m_User),
                                 FindChild(pEdit && !pEdit->GetText().IsEmpty() ? "ButtonB" : "ButtonA"));
        return true;
    case Gui::TextEditItemImpl::kEvent_Insert:
    case Gui::TextEditItemImpl::kEvent_Changed:
        // The callback decides whether these events count as handled; without one they do not.
        return m_Callback ? m_Callback(m_Item.Get(), pEvent) : false;
    default:
        return false;
    }
}

bool FeTextEditDialog::OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // The item must be the one open now, so late events from a replaced or closed dialog cannot
    // answer the present one.
    if (!pItem || g_FeTextEditDialog.m_Item.Get() != pItem)
        return false;
    return g_FeTextEditDialog.HandleEvent(pEvent);
}
