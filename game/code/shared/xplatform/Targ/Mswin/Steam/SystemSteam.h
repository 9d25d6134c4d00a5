// The system service of the online platform target: it keeps whether the
// client is connected to the online service, from the connection's
// callbacks, with the state datum and the switch its handlers answer
// through.
#pragma once

#include <atomic>
#include <utility>
#include <vector>

#include "xplatform/Impl/CommonImpl.h"
#include "xplatform/Targ/Mswin/Steam/SteamApi.h"

namespace XPlatform
{
class SwitchImpl;

class SystemSteam : public SystemImpl
{
public:
    SystemSteam();
    ~SystemSteam() override;

    // Keeps the state datum (replacing and releasing one held) and the
    // switch; the common bind comes first.
    void Attach(Script::Datum* pState, SwitchImpl* pSwitch);
    bool Despatch(const Handle<DataPageImpl>& page) override;

    bool IsConnectedToSteam() const { return m_bConnected; }
    // The involvement mask last told for the gamer (0 when none).
    uint32_t GetInvolved(uint64_t uGamerCode) const;

private:
    void OnSteamServersConnected(Steam::SteamServersConnected_t* pCallback);
    void OnSteamServerConnectFailure(Steam::SteamServerConnectFailure_t* pCallback);
    void OnSteamServersDisconnected(Steam::SteamServersDisconnected_t* pCallback);

    Script::Datum* m_pState = nullptr;
    SwitchImpl* m_pSwitch = nullptr;
    // Read on other threads (the game asks, tests wait for it).
    std::atomic<bool> m_bConnected{false};
    std::vector<std::pair<uint64_t, uint32_t>> m_Involved;

    Steam::CCallback<SystemSteam, Steam::SteamServersConnected_t> m_ServersConnected;
    Steam::CCallback<SystemSteam, Steam::SteamServerConnectFailure_t> m_ServerConnectFailure;
    Steam::CCallback<SystemSteam, Steam::SteamServersDisconnected_t> m_ServersDisconnected;
};
} // namespace XPlatform
