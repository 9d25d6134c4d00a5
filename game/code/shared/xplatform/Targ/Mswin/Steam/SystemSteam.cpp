#include "xplatform/Targ/Mswin/Steam/SystemSteam.h"

#include "script/ScriptDatum.h"
#include "xplatform/Impl/DataPageImpl.h"

namespace XPlatform
{
SystemSteam::SystemSteam()
    : m_ServersConnected(this, &SystemSteam::OnSteamServersConnected),
      m_ServerConnectFailure(this, &SystemSteam::OnSteamServerConnectFailure),
      m_ServersDisconnected(this, &SystemSteam::OnSteamServersDisconnected)
{
}

SystemSteam::~SystemSteam()
{
    if (m_pState)
        m_pState->Release();
}

void SystemSteam::Attach(Script::Datum* pState, SwitchImpl* pSwitch)
{
    if (pState)
        pState->AddRef();
    if (m_pState)
        m_pState->Release();
    m_pState = pState;
    m_pSwitch = pSwitch;
}

uint32_t SystemSteam::GetInvolved(uint64_t uGamerCode) const
{
    for (const auto& [uCode, uMask] : m_Involved)
        if (uCode == uGamerCode)
            return uMask;
    return 0;
}

bool SystemSteam::Despatch(const Handle<DataPageImpl>& page)
{
    if (!page || !IsForm(*page, kForm_TargetUpdateInvolved))
        return false;
    // The in-game flag of the mask picks the in-game notices.
    const uint64_t uGamer = page->MustGetUint64("GamerCode");
    const uint32_t uMask = page->MustGetUint32("Involved");
    for (auto& entry : m_Involved)
        if (entry.first == uGamer)
        {
            entry.second = uMask;
            return true;
        }
    m_Involved.emplace_back(uGamer, uMask);
    return true;
}

void SystemSteam::OnSteamServersConnected(Steam::SteamServersConnected_t*)
{
    m_bConnected = true;
}

void SystemSteam::OnSteamServerConnectFailure(Steam::SteamServerConnectFailure_t*)
{
    m_bConnected = false;
}

void SystemSteam::OnSteamServersDisconnected(Steam::SteamServersDisconnected_t*)
{
    m_bConnected = false;
}
} // namespace XPlatform
