// The local target's socket for one peer endpoint: each packet's part 1
// goes as one datagram to the peer's port on 127.0.0.1 (part 2, the side
// band, is not sent). Whoever reads the endpoint hands each datagram from
// that peer to the socket's OnDataRecv; Deliver does that for an endpoint
// with one peer, keeping the carrier's own datagrams (kinds 3 and above)
// from the socket.
#pragma once

#include <cstdint>

#include "xplatform/Targ/SocketTarg.h"

class XDatagramEndpoint;

namespace XPlatform
{
class SocketLocal final : public SocketTarg
{
public:
    // The endpoint must outlive the socket.
    SocketLocal(XDatagramEndpoint* pEndpoint, uint16_t uPeerPort) : m_pEndpoint(pEndpoint), m_PeerPort(uPeerPort) {}

    void OnDataSend(const uint8_t* pPart1, uint32_t uSize1, const uint8_t* pPart2, uint32_t uSize2) override;

    uint16_t GetPeerPort() const { return m_PeerPort; }

    // True for a datagram that may reach a socket: a kind below 3.
    static bool IsSocketDatagram(const uint8_t* pBytes, uint32_t uSize);
    // Reads every waiting datagram of the endpoint; those from the peer's
    // port that are socket datagrams go to the socket, the rest are
    // dropped. The count handed over.
    static uint32_t Deliver(XDatagramEndpoint& endpoint, SocketLocal& socket);

private:
    XDatagramEndpoint* m_pEndpoint;
    uint16_t m_PeerPort;
};
} // namespace XPlatform
