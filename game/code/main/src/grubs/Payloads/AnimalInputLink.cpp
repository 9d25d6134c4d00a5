/*
 * Keeps a named input link in step with m_bDefined: Define sets the flag from the result of the
 * registration, and the other calls leave the link alone while it is false.
 */
#include "grubs/Payloads/AnimalInputLink.h"

#include "grubs/Hud/LogicalGuiInput.h"

void AnimalInputLink::Define()
{
    ResetRecord();
    m_rLinkId = LogicalGuiInput::NewOwnerId();
    // The user data is passed as a base pointer because the callback casts it back from void* to
    // exactly that type.
    m_bDefined = LogicalGuiInput::DefineLink(m_pszName, m_rLinkId, m_pfnCallback, static_cast<AnimalInputLink*>(this));
}

void AnimalInputLink::Undefine()
{
    if (m_bDefined)
        LogicalGuiInput::UndefineLink(m_pszName, m_rLinkId);
    m_bDefined = false;
}

void AnimalInputLink::Attach()
{
    if (m_bDefined)
        LogicalGuiInput::AttachLink(m_pszName, kChannel, m_rLinkId);
}

void AnimalInputLink::Detach()
{
    if (m_bDefined)
        LogicalGuiInput::DetachLink(m_pszName, kChannel, m_rLinkId);
}

bool AnimalInputLink::IsAttached() const
{
    return m_bDefined && LogicalGuiInput::IsAttached(m_pszName, kChannel, m_rLinkId);
}
