// The online target's socket for one peer: each packet's part 1 goes as
// one peer-to-peer packet to the peer's identity (part 2, the side band,
// is not sent, as with the local target's sockets). The online service
// reads the packets that arrive and hands each from this peer to the
// socket's OnDataRecv.
#pragma once

#include "xplatform/Targ/Mswin/Steam/SteamApi.h"
#include "xplatform/Targ/SocketTarg.h"

namespace XPlatform
{
class SocketSteam final : public SocketTarg
{
public:
    explicit SocketSteam(Steam::CSteamID remote) : m_Remote(remote) {}

    void OnDataSend(const uint8_t* pPart1, uint32_t uSize1, const uint8_t* pPart2, uint32_t uSize2) override;

    Steam::CSteamID GetRemoteId() const { return m_Remote; }

private:
    Steam::CSteamID m_Remote;
};
} // namespace XPlatform
