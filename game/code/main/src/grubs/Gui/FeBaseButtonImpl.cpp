/*
 * Keeps, for each button, bit sets of the users who focus, hover over and press it, and derives
 * from them the set for whom it is highlighted. HandleEvent updates the sets and calls
 * UpdateHighlight, which calls the enter and leave hooks when the highlight begins or ends. A
 * Select or Fire press is remembered by its source, and a matching click by a highlighted user
 * reaches OnClick, which sends the activation back through HandleEvent and starts a countdown that
 * OnPump runs. One pointer-mode flag, shared by all buttons, decides whether hovering is needed
 * for a highlight.
 */
#include "grubs/Gui/FeBaseButtonImpl.h"

#include "grubs/Gui/GadgetButton.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/framework/PropertyInput.h"
#include "xbase/XDebug.h"

namespace
{
bool g_bPointerMode = false;

bool IsChannel(int32_t nChannel, int32_t nWanted)
{
    // A negative wanted channel matches nothing. Without that test an event that is no input,
    // whose channel is -1, would match a channel that is not there.
    return nWanted >= 0 && nChannel == nWanted;
}

int32_t SelectChannel()
{
    return FindInputChannel("Select");
}

int32_t FireChannel()
{
    return FindInputChannel("Fire");
}
} // namespace

bool FeBaseButtonImpl::FollowsTheKeys() const
{
    // The weapon panel's cells keep their own rule between its keys and
    // the pointer.
    return !IsKindOf(GadgetButton::g_TypeId);
}

uint32_t FeLowestUser(uint8_t uUsers)
{
    QOR_CHECK((uUsers & 0x1f) != 0, "(Flag & 0x1f) != 0");
    // Set 0x0c, users 2 and 3, gives 2. An empty set trips the check and falls back to user 0.
    for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
        if (uUsers & (1u << u))
            return u;
    return 0;
}

void FeSetPointerMode(bool bPointerMode)
{
    // Highlights are not recomputed here; each button takes up the new mode at its next
    // UpdateHighlight.
    g_bPointerMode = bPointerMode;
    for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
        Gui::SetUserPointerEnabled(u, bPointerMode);
}

bool FeIsPointerMode()
{
    return g_bPointerMode;
}

FeBaseButtonImpl::FeBaseButtonImpl()
{
    FeBaseButtonImpl::UpdateHighlight();
}

FeBaseButtonImpl::FeBaseButtonImpl(Gui::Data& reader) : GridItemImpl(reader)
{
    FeBaseButtonImpl::UpdateHighlight();
}

bool FeBaseButtonImpl::HandleEvent(Gui::BaseEventImpl* pEvent)
{
    // The item's own handler comes first, and its true ends the event before any set changes.
    if (m_pHandler && m_pHandler(this, pEvent))
        return true;
    const bool bUserEvent = pEvent->IsKindOf(Gui::UserEventImpl::g_TypeId);
    const uint32_t uUser = bUserEvent ? static_cast<Gui::UserEventImpl*>(pEvent)->GetUser() : 0;
    // An event without a user counts as user 0's; a user out of range gets an empty bit, which
    // changes no set.
    const uint8_t uBit = static_cast<uint8_t>(uUser < Gui::kMaxUsers ? 1u << uUser : 0u);
    const bool bInput = pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId);
    const int32_t nChannel = bInput ? static_cast<Gui::InputEventImpl*>(pEvent)->GetChannel() : -1;
    switch (pEvent->GetType())
    {
    case Gui::kGuiEvent_Pump:
        OnPump();
        return true;
    case Gui::kGuiEvent_FocusGained:
        // A change of focus or hover forgets the press, so a press begun before it cannot end as a
        // click.
        m_PressSource = kPress_None;
        // The focus given by a screen or a dialog that opens, not by the
        // pointer moving onto the button: the pointer rests elsewhere, and
        // the player is shown the focused entry his keys will act on until
        // the pointer moves again.
        if (FeIsPointerMode() && !(m_HoverUsers & uBit) && FollowsTheKeys())
            FeSetPointerMode(false);
        // Set after the mode switch, so that the highlight sees both: user 1 focused without
        // hovering gets highlight 0x02 in navigation mode but none in pointer mode.
        m_FocusUsers |= uBit;
        UpdateHighlight();
        OnFocusGained(uUser);
        break;
    case Gui::kGuiEvent_FocusLost:
        m_PressSource = kPress_None;
        m_FocusUsers &= static_cast<uint8_t>(~uBit);
        UpdateHighlight();
        OnFocusLost(uUser);
        break;
    case Gui::kGuiEvent_PointerEnter:
        m_PressSource = kPress_None;
        m_HoverUsers |= uBit;
        UpdateHighlight();
        break;
    case Gui::kGuiEvent_PointerLeave:
        m_PressSource = kPress_None;
        m_HoverUsers &= static_cast<uint8_t>(~uBit);
        UpdateHighlight();
        break;
    case Gui::kGuiEvent_InputPress:
    {
        if (!bInput)
            break;
        bool bPressed = false;
        // A press of Select says what the player works with: the pointer's
        // button (it carries Select too) is pointer work, so the button
        // under the pointer takes it, and a click over no entry reaches no
        // focused one; a key or a pad's button is keyboard work, so the
        // focused entry takes it wherever the mouse rests, as navigation
        // leaves pointer mode.
        if (IsChannel(nChannel, SelectChannel()) && FollowsTheKeys())
        {
            const int32_t nPointerButton = Gui::GetConfig().nPointerButton;
            const bool bPointer = nPointerButton >= 0 && Gui::GetInputState(uUser, nPointerButton) > 0;
            if (bPointer != FeIsPointerMode())
                FeSetPointerMode(bPointer);
        }
        // The first source wins: Fire pressed while Select is remembered changes nothing, and the
        // end and the click must come from the remembered channel.
        if (IsChannel(nChannel, SelectChannel()) && m_PressSource == kPress_None)
        {
            m_PressSource = kPress_Select;
            bPressed = true;
        }
        else if (IsChannel(nChannel, FireChannel()) && m_PressSource == kPress_None)
        {
            m_PressSource = kPress_Fire;
            bPressed = true;
        }
        if (bPressed)
        {
            // The bit is set even for a user without the highlight; OnPress needs some user who is
            // both highlighted and pressing.
            m_PressedUsers |= uBit;
            UpdateHighlight();
            if (m_HighlightUsers & m_PressedUsers)
                OnPress();
        }
        if (!m_NoNavigation)
        {
            const Gui::Config& config = Gui::GetConfig();
            for (int32_t i = 0; i < 4; ++i)
                if (IsChannel(nChannel, config.anNavigate[i]))
                {
                    // Relies on the four navigate events being numbered consecutively in the order
                    // of anNavigate. The press counts as consumed whatever becomes of the navigate
                    // event.
                    Gui::UserEventImpl navigate(Gui::kGuiEvent_NavigateUp + i, this, uUser);
                    HandleEvent(&navigate);
                    return true;
                }
        }
        break;
    }
    case Gui::kGuiEvent_InputEnd:
        if (bInput && ((IsChannel(nChannel, SelectChannel()) && m_PressSource == kPress_Select) ||
                       (IsChannel(nChannel, FireChannel()) && m_PressSource == kPress_Fire)))
        {
            // m_PressSource is kept here because the click case still compares it.
            m_PressedUsers &= static_cast<uint8_t>(~uBit);
            UpdateHighlight();
            if (!(m_HighlightUsers & m_PressedUsers))
                OnRelease();
        }
        break;
    case Gui::kGuiEvent_InputClick:
        if (bInput && (m_HighlightUsers & uBit) &&
            ((IsChannel(nChannel, SelectChannel()) && m_PressSource == kPress_Select) ||
             (IsChannel(nChannel, FireChannel()) && m_PressSource == kPress_Fire)))
        {
            // Cleared before OnClick, so a second click event needs a new press.
            m_PressSource = kPress_None;
            OnClick(uUser);
        }
        break;
    default:
        break;
    }
    return GridItemImpl::HandleEvent(pEvent);
}

int32_t FeBaseButtonImpl::Layout(int32_t nDrawOrder, const Gui::Transform& world)
{
    const int32_t nNext = GridItemImpl::Layout(nDrawOrder, world);
    if (AreAnyFlags(Gui::kBaseFlag_Visible))
    {
        CreateResources();
        UpdateHighlight();
    }
    else
        FreeResources();
    return nNext;
}

void FeBaseButtonImpl::Kill()
{
    QueueKill();
    // The kill is only queued, so until it is carried out this flag makes OnClick ignore the
    // button.
    m_Dead = true;
}

void FeBaseButtonImpl::UpdateHighlight()
{
    // An inactive button highlights nobody, so that nobody can click it.
    uint8_t uNew = g_bPointerMode ? static_cast<uint8_t>(m_FocusUsers & m_HoverUsers) : m_FocusUsers;
    if (!AreAnyFlags(Gui::kBaseFlag_Active))
        uNew = 0;
    if (uNew == m_HighlightUsers)
        return;
    if (uNew)
    {
        // Only the step between nobody and somebody calls a hook: going from 0x01 to 0x03 calls
        // none.
        if (!m_HighlightUsers)
            OnFocusEnter(FeLowestUser(uNew));
    }
    else
        OnFocusLeave(FeLowestUser(m_HighlightUsers));
    // Stored after the hooks, which therefore still see the old set. A hook must not call
    // UpdateHighlight, as it would find the same change again and recurse.
    m_HighlightUsers = uNew;
}

void FeBaseButtonImpl::OnClick(uint32_t uUser)
{
    if (m_Dead)
        return;
    if (uUser < Gui::kMaxUsers)
        m_PressedUsers |= static_cast<uint8_t>(1u << uUser);
    Gui::UserEventImpl activated(Gui::kGuiEvent_ButtonActivated, this, uUser);
    HandleEvent(&activated);
    m_PressTimer = kPressPumps;
    RequestPump();
}

void FeBaseButtonImpl::OnPump()
{
    if (m_PressTimer > 0)
    {
        // From 4 the count goes 3, 2, 1, asking for another pump each time; the fourth pump clears
        // every user's press and releases.
        if (--m_PressTimer == 0)
        {
            m_PressedUsers = 0;
            OnRelease();
        }
        else
        {
            Gui::InvalidateLayout();
            RequestPump();
        }
    }
    // Also catches a change of pointer mode or of the Active flag that came with no event.
    UpdateHighlight();
}

void FeBaseButtonImpl::OnFocusGained(uint32_t)
{
    // These default hooks only ask for a new layout; an override that does not call them must ask
    // itself.
    Gui::InvalidateLayout();
}

void FeBaseButtonImpl::OnFocusLost(uint32_t)
{
    Gui::InvalidateLayout();
}

void FeBaseButtonImpl::OnFocusEnter(uint32_t)
{
    Gui::InvalidateLayout();
}

void FeBaseButtonImpl::OnFocusLeave(uint32_t)
{
    Gui::InvalidateLayout();
}

void FeBaseButtonImpl::OnPress()
{
    Gui::InvalidateLayout();
}

void FeBaseButtonImpl::OnRelease()
{
    Gui::InvalidateLayout();
}
