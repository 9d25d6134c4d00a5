/*
 * Runs a modal-style dialog of up to three buttons, with optional narration, from creation to
 * result. Show builds the item from a layout, fills it in, plays the "In" clip and sets the result
 * to waiting. Events come back through OnItemEvent to HandleEvent, where a button or an allowed
 * Back stores the result and the user and calls Dismiss. The item outlives that call while the
 * "Out" clip plays, and the pump event kills it once the clip has ended. Close skips the clip.
 * Narration goes through a set of hooks shared by the whole file.
 */
#include "grubs/Gui/FeStandardDialog.h"

#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "xbase/XDebug.h"
#include "grubs/framework/SeamAudit.h"

FeStandardDialog* g_FeDialog = nullptr;

namespace
{
constexpr int32_t kEvent_Back = 30;
FeNarrationHooks g_Narration;

// The load hook alone decides whether narration groups are handled; without it neither loading nor
// unloading takes place.
bool HasSoundResources()
{
    return g_Narration.pfnLoadGroup != nullptr;
}
} // namespace

void FeSetNarrationHooks(const FeNarrationHooks& hooks)
{
    g_Narration = hooks;
}

uint32_t FeEventUser(const Gui::BaseEventImpl* pEvent, uint32_t uFallback)
{
    if (pEvent && pEvent->IsKindOf(Gui::UserEventImpl::g_TypeId))
        return static_cast<const Gui::UserEventImpl*>(pEvent)->GetUser();
    // An event that carries no user yields the caller's fallback, which HandleEvent gives as 0.
    return uFallback;
}

const Gui::BaseItemImpl* FeEventItem(const Gui::BaseEventImpl* pEvent)
{
    if (pEvent && pEvent->IsKindOf(Gui::ItemEventImpl::g_TypeId))
        return static_cast<const Gui::ItemEventImpl*>(pEvent)->GetItem();
    return nullptr;
}

FeStandardDialog::FeStandardDialog() : FeGlobalAnimImpl("PopupLocator", "PopupLocator") {}

FeStandardDialog::~FeStandardDialog()
{
    StopNarrationEvent();
    ClearNarrationGroup();
    // The item carries this dialog's user data, which OnItemEvent turns back into a pointer, so
    // the item must go before the dialog does.
    KillItem();
}

void FeStandardDialog::KillItem()
{
    Gui::BaseItem item(m_Item.Get());
    // The local handle keeps hold of the item while m_Item is emptied, so m_Item is already empty
    // when Kill runs.
    m_Item = nullptr;
    item.Kill();
}

void FeStandardDialog::StopNarrationEvent()
{
    if (!m_NarrationEvent.IsEmpty() && g_Narration.pfnStopEvent)
        g_Narration.pfnStopEvent(m_NarrationEvent);
}

void FeStandardDialog::StartNarrationEvent(const char* pszEvent)
{
    if (!pszEvent || !*pszEvent)
        return;
    m_NarrationEvent = Gui::Text(pszEvent);
    FePlaySound(pszEvent);
}

// Needs a live m_Item, which both callers check first. Title and body are passed through
// LookupText before display.
void FeStandardDialog::SetTexts(const Gui::Text& title, const Gui::Text& body)
{
    if (Gui::TextItemImpl* pTitle = Gui::Cast<Gui::TextItemImpl>(m_Item->FindItem("Title")))
        pTitle->SetText(Gui::Text(Gui::LookupText(title)));
    if (Gui::FlowItemImpl* pBody = Gui::Cast<Gui::FlowItemImpl>(m_Item->FindItem("Body")))
        pBody->SetText(Gui::Text(Gui::LookupText(body)));
}

void FeStandardDialog::Show(const Gui::ListItem& parent, uint32_t uUserMask, const Gui::Text& title,
                            const Gui::Text& body, const Gui::Text& textA, const Gui::Text& textB,
                            const Gui::Text& textC, bool bCancellable, int32_t nHighlight,
                            const char* pszNarrationEvent, const char* pszNarrationGroup,
                            Gui::HookFunction pfnHandler)
{
    // A dialog still open goes without its closing clip, and the input its
    // clip locked comes back.
    if (m_Item.Get())
    {
        StopAnim();
        KillItem();
    }
    StopNarrationEvent();
    // StopNarrationEvent needs the old name, so it is cleared only after that call.
    // StartNarrationEvent leaves the name alone when given null or "", and without this the old
    // event would still be on record.
    m_NarrationEvent = Gui::Text();
    SetNarrationGroup(pszNarrationGroup);
    StartNarrationEvent(pszNarrationEvent);

    // The first empty button text decides the layout. With textA and textC set but textB empty,
    // "StandardDialog1" is used and textC is ignored.
    const char* pszLayout = "StandardDialog3";
    if (textA.IsEmpty())
    {
        pszLayout = "StandardDialog0";
        QOR_ASSERT(nHighlight == kHighlight_Default);
    }
    else if (textB.IsEmpty())
    {
        pszLayout = "StandardDialog1";
        QOR_ASSERT((nHighlight == kHighlight_Default) || (nHighlight == kHighlight_ButtonA));
    }
    else if (textC.IsEmpty())
    {
        pszLayout = "StandardDialog2";
        QOR_ASSERT((nHighlight == kHighlight_Default) || (nHighlight == kHighlight_ButtonA) ||
                   (nHighlight == kHighlight_ButtonB));
    }
    else
    {
        QOR_ASSERT((nHighlight == kHighlight_Default) || (nHighlight == kHighlight_ButtonA) ||
                   (nHighlight == kHighlight_ButtonB) || (nHighlight == kHighlight_ButtonC));
    }
    // A handler passed by the caller takes the place of OnItemEvent, so HandleEvent then sees the
    // item's events only if that handler forwards them. An invalid parent leaves m_Item empty, and
    // the result below becomes kResult_Invalid.
    if (parent.IsValid())
        m_Item = Gui::GridItem(
            parent.CreateChild(Gui::Hash(pszLayout), pfnHandler ? pfnHandler : &OnItemEvent, GetUserData()));

    if (m_Item.Get())
    {
        SetTexts(title, body);
        const Gui::Text* apTexts[3] = {&textA, &textB, &textC};
        const char* const apszLabels[3] = {"ButtonA.TextDescriptive", "ButtonB.TextDescriptive",
                                           "ButtonC.TextDescriptive"};
        // Only the buttons up to the first absent one are in the layout.
        for (int32_t n = 0; n < 3 && !apTexts[n]->IsEmpty(); ++n)
            if (Gui::TextItemImpl* pLabel = Gui::Cast<Gui::TextItemImpl>(m_Item->FindItem(apszLabels[n])))
                pLabel->SetText(Gui::Text(Gui::LookupText(*apTexts[n])));
    }

    const char* pszSelect = nullptr;
    switch (nHighlight)
    {
    case kHighlight_Default:
        break;
    case kHighlight_ButtonA:
        QOR_ASSERT(!textA.IsEmpty());
        pszSelect = "ButtonA";
        break;
    case kHighlight_ButtonB:
        QOR_ASSERT(!textA.IsEmpty() && !textB.IsEmpty());
        pszSelect = "ButtonB";
        break;
    case kHighlight_ButtonC:
        QOR_ASSERT(!textA.IsEmpty() && !textB.IsEmpty() && !textC.IsEmpty());
        pszSelect = "ButtonC";
        break;
    default:
        QOR_ASSERT(false && "unhandled default highlight value in standard dialog");
        break;
    }
    // The selection is set for all user slots, whatever uUserMask holds.
    if (pszSelect && m_Item.Get())
        for (uint32_t uUser = 0; uUser < Gui::kMaxUsers; ++uUser)
            Gui::ListItem(m_Item.Get()).SetSelectedItem(uUser, m_Item->FindItem(pszSelect));

    m_Cancellable = bCancellable ? 1 : 0;
    QOR_ASSERT(uUserMask < 256);
    if (m_Item.Get())
        m_Item->SetUserMask(uUserMask);
    // Stays -1 until a button or an accepted Back records who answered.
    m_ResultUser = -1;
    m_Result = m_Item.Get() ? kResult_Waiting : kResult_Invalid;
    if (m_Item.Get())
        PlayAnim("In", Gui::BaseItem(m_Item.Get()));
    // A previous dialog may have been replaced in the middle of its "Out" clip, leaving this set.
    // The pump would then kill the new dialog as soon as its "In" clip ended.
    m_Closing = 0;
}

// A dialog that is flying out still counts as active while its item is visible.
bool FeStandardDialog::IsActive() const
{
    return m_Item.Get() && m_Item->AreAnyFlags(Gui::kBaseFlag_Visible);
}

void FeStandardDialog::Dismiss()
{
    StopNarrationEvent();
    // Nothing on screen: nothing to fly out.
    if (!m_Item.Get())
        return;
    m_Closing = 1;
    // If the clip cannot start, there is no end for the pump to wait for, so the item is killed at
    // once.
    if (!PlayAnim("Out", Gui::BaseItem(m_Item.Get())))
    {
        m_Closing = 0;
        KillItem();
    }
}

void FeStandardDialog::Close()
{
    StopNarrationEvent();
    StopAnim();
    m_Closing = 0;
    KillItem();
    // Overwrites whatever result was there, including a button already chosen; m_ResultUser is
    // left as it was.
    m_Result = kResult_Cancelled;
}

void FeStandardDialog::SetContent(const char* pszNarrationEvent, const Gui::Text& title, const Gui::Text& body,
                                  const char* pszNarrationGroup)
{
    if (!m_Item.Get())
        return;
    StopNarrationEvent();
    m_NarrationEvent = Gui::Text();
    // The old event is stopped before its group can be unloaded, and the new group is loaded
    // before the new event starts.
    SetNarrationGroup(pszNarrationGroup);
    StartNarrationEvent(pszNarrationEvent);
    SetTexts(title, body);
}

bool FeStandardDialog::HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    (void)pItem;
    if (!pEvent)
        return false;
    switch (pEvent->GetType())
    {
    case Gui::kGuiEvent_Pump:
        // Update stands first so that it runs on each pump, during the "In" clip too. Its false
        // return ends the dialog only when Dismiss has set m_Closing.
        if (!Update(Gui::BaseItem(m_Item.Get())) && m_Closing)
        {
            Gui::InvalidateLayout();
            KillItem();
            m_Closing = 0;
        }
        return true;
    case Gui::kGuiEvent_ButtonActivated: {
        static const Gui::Hash s_aButtons[3] = {"ButtonA", "ButtonB", "ButtonC"};
        const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
        if (!pFrom)
            return false;
        for (int32_t n = 0; n < 3; ++n)
            if (pFrom->GetName() == s_aButtons[n])
            {
                // Relies on the three button results being consecutive and in A, B, C order:
                // "ButtonC" is found at n = 2 and gives kResult_ButtonA + 2.
                m_Result = kResult_ButtonA + n;
                m_ResultUser = static_cast<int32_t>(FeEventUser(pEvent, 0));
                Dismiss();
                return true;
            }
        return false;
    }
    case kEvent_Back:
        if (m_Cancellable)
        {
            m_Result = kResult_Cancelled;
            m_ResultUser = static_cast<int32_t>(FeEventUser(pEvent, 0));
            Dismiss();
        }
        // Back counts as handled even when the dialog can't be cancelled, in which case it changes
        // nothing.
        return true;
    default:
        return false;
    }
}

bool FeStandardDialog::OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // The user data comes back as the FeGlobalAnimImpl base, so the cast is valid only for items
    // created with a FeStandardDialog's user data.
    FeStandardDialog* pDialog =
        pItem ? static_cast<FeStandardDialog*>(FeGlobalAnimImpl::FromUserData(pItem->GetUserData())) : nullptr;
    return pDialog ? pDialog->HandleEvent(pItem, pEvent) : false;
}

void FeStandardDialog::SetNarrationGroup(const char* pszGroup)
{
    if (!HasSoundResources())
        return;
    if (!pszGroup || !*pszGroup)
    {
        ClearNarrationGroup();
        return;
    }
    // Asking for the group already loaded keeps it, which avoids an unload and reload between
    // dialogs that share one.
    if (m_NarrationGroup == pszGroup)
        return;
    ClearNarrationGroup();
    g_Narration.pfnLoadGroup(pszGroup);
    m_NarrationGroup = pszGroup;
}

void FeStandardDialog::ClearNarrationGroup()
{
    if (!HasSoundResources() || m_NarrationGroup.IsEmpty())
        return;
    if (g_Narration.pfnUnloadGroup)
        g_Narration.pfnUnloadGroup(m_NarrationGroup);
    // The name doubles as the loaded mark: once it is empty, a second call returns early and
    // doesn't unload twice.
    m_NarrationGroup = "";
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM_ENTRIES(FeNarrationHooks, g_Narration, pfnLoadGroup, pfnUnloadGroup, pfnStopEvent)
