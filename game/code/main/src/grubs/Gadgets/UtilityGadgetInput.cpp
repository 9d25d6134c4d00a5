/*
 * Ties a utility's named GUI link to one owner id. A successful DefineLink sets m_bDefined; until
 * then attaching, detaching and undefining do nothing, and afterwards they all address the link by
 * the same name and owner.
 */
#include "grubs/Gadgets/UtilityGadgetInput.h"

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Hud/LogicalGuiInput.h"

bool IsUtilityInputEvent(InputState State) { return State.IsPressed(); }

bool IsUtilityInputHeld(InputState State) { return State.IsClicked(); }

bool UtilityInputLink::IsAttached() const
{
    return m_bDefined && LogicalGuiInput::IsAttached(m_pszName, BaseGadget::kInputLink_Channel, m_Owner);
}

void UtilityInputLink::Attach()
{
    if (m_bDefined && !IsAttached())
        LogicalGuiInput::AttachLink(m_pszName, BaseGadget::kInputLink_Channel, m_Owner);
}

void UtilityInputLink::Detach()
{
    if (m_bDefined)
        LogicalGuiInput::DetachLink(m_pszName, BaseGadget::kInputLink_Channel, m_Owner);
}

void UtilityInputLink::Undefine()
{
    if (!m_bDefined)
        return;
    // Detach acts only while m_bDefined is true, so the flag is cleared last.
    Detach();
    LogicalGuiInput::UndefineLink(m_pszName, m_Owner);
    m_bDefined = false;
}

void UtilityInputLink::DefineLink(uint32_t Owner, Callback pfnCallback, void* pUserData)
{
    m_Owner = Owner;
    m_bDefined = LogicalGuiInput::DefineLink(m_pszName, Owner, pfnCallback, pUserData);
}
