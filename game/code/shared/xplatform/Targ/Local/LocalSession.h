// The local target's half of an online session: the confab target, the
// datagram endpoint its sockets travel over (127.0.0.1), and what a
// platform does for a session besides: connecting to the devices the
// session names, deciding reservations against the most players a session
// may hold, and keeping the rivals and messages it is told of.
//
// A device's address is its endpoint packed into 64 bits: the IPv4 address
// in bits 16 to 47, the port in bits 0 to 15. Only 127.0.0.1 is ever
// connected; any other address is refused.
//
// Everything runs on the switch's worker thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/online/XDatagramEndpoint.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/ConfabTarg.h"

namespace Script
{
class Datum;
}

namespace XPlatform
{
class CommonImpl;
class SwitchImpl;

struct LocalSessionSettings
{
    // 0: drawn at start.
    uint64_t uDeviceCode = 0;
    // 0: a free port.
    uint16_t uPort = 0;
    // Players one session may hold.
    uint32_t uMaxPlayers = 4;
    // Makes the loopback lossy, for tests of the session over it.
    XDatagramImpairment impairment;
};

class LocalSession
{
public:
    static constexpr uint32_t kLoopbackIp = 0x7F000001u;

    // The service makes the pages; the switch carries them; the settings
    // datum is handed to every socket.
    LocalSession(CommonImpl& service, SwitchImpl* pSwitch, Script::Datum* pSocketSettings,
                 const LocalSessionSettings& settings);
    ~LocalSession();
    LocalSession(const LocalSession&) = delete;
    LocalSession& operator=(const LocalSession&) = delete;

    static uint64_t PackAddress(uint16_t uPort) { return uint64_t(kLoopbackIp) << 16 | uPort; }
    // False for an address that is not on 127.0.0.1 or has no port.
    static bool UnpackAddress(uint64_t uAddress, uint16_t* puPort);

    // This device's address (the endpoint opened on first use); 0 when no
    // endpoint can be opened.
    uint64_t GetAddress();
    uint64_t GetDeviceCode() const { return m_DeviceCode; }

    // Opens the session for the game's "ConfabOpenReq", with the local
    // gamers (code and name) as the device's rivals; a session already
    // open is dropped first. With no target confab data in the request this
    // device hosts the session, on the confab code given (drawn when 0).
    void Open(const DataPageImpl& request, const std::vector<std::pair<uint64_t, std::string>>& gamers,
              uint64_t uHostConfabCode);
    // Drops the session (its remotes are killed).
    void Close();
    // Reads the waiting datagrams, then pumps the confab target.
    void Pump();
    // The session's pages: from the game (match and rival messages, lock,
    // roam and kick requests) and from the confab target (connections,
    // reservations, rivals, target messages). False for other forms.
    bool Despatch(const Handle<DataPageImpl>& page);

    ConfabTarg* GetConfab() const { return m_Confab.Get(); }
    uint64_t GetConfabCode() const { return m_Confab ? m_Confab->GetConfabCode() : 0; }
    const std::vector<uint64_t>& GetReserved() const { return m_Reserved; }
    // Rivals the confab target told of, with their devices.
    const std::vector<std::pair<uint64_t, uint64_t>>& GetRivals() const { return m_Rivals; }
    uint32_t GetTargetMessageCount() const { return m_TargetMessages; }
    uint32_t GetSocketCount() const { return static_cast<uint32_t>(m_Sockets.size()); }
    // The session's datagram endpoint (its counts, for measurements).
    const XDatagramEndpoint& GetEndpoint() const { return m_Endpoint; }

private:
    // Connects the confab target to the device at the address.
    void Connect(uint64_t uAddress);
    bool IsForm(const DataPageImpl& page, const char* pszForm) const;

    CommonImpl& m_Service;
    SwitchImpl* m_pSwitch;
    Script::Datum* m_pSocketSettings;
    LocalSessionSettings m_Settings;
    uint64_t m_DeviceCode = 0;
    XDatagramEndpoint m_Endpoint;
    bool m_bOpenTried = false;
    Handle<ConfabTarg> m_Confab;
    // Sockets by the peer's port; the loop-back by this device's own.
    std::map<uint16_t, Handle<SocketTarg>> m_Sockets;
    std::vector<uint64_t> m_Reserved;
    std::vector<std::pair<uint64_t, uint64_t>> m_Rivals;
    uint32_t m_TargetMessages = 0;
};
} // namespace XPlatform
