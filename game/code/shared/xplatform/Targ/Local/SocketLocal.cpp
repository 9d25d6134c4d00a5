/*
 * Sends a socket's packets as datagrams to one peer port and, in Deliver, drains the endpoint
 * until Receive returns 0, filtering by sender and by first byte.
 */
#include "xplatform/Targ/Local/SocketLocal.h"

#include "platform/online/XDatagramEndpoint.h"

namespace XPlatform
{
void SocketLocal::OnDataSend(const uint8_t* pPart1, uint32_t uSize1, const uint8_t*, uint32_t)
{
    m_pEndpoint->Send(m_PeerPort, pPart1, uSize1);
}

bool SocketLocal::IsSocketDatagram(const uint8_t* pBytes, uint32_t uSize)
{
    // The size test comes first, as an empty datagram has no kind byte.
    return uSize != 0 && pBytes[0] < kSocketKind_Limit;
}

uint32_t SocketLocal::Deliver(XDatagramEndpoint& endpoint, SocketLocal& socket)
{
    uint8_t aBuffer[XDatagramEndpoint::kMaxDatagram];
    uint32_t uCount = 0;
    uint16_t uFrom = 0;
    while (const uint32_t uSize = endpoint.Receive(aBuffer, &uFrom))
    {
        if (uFrom != socket.GetPeerPort() || !IsSocketDatagram(aBuffer, uSize))
            continue;
        socket.OnDataRecv(aBuffer, uSize, nullptr, 0);
        ++uCount;
    }
    return uCount;
}
} // namespace XPlatform
