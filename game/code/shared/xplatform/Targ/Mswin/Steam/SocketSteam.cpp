#include "xplatform/Targ/Mswin/Steam/SocketSteam.h"

namespace XPlatform
{
void SocketSteam::OnDataSend(const uint8_t* pPart1, uint32_t uSize1, const uint8_t*, uint32_t)
{
    // Unreliable, on the one channel: a lost packet is the transport's
    // business.
    if (Steam::ISteamNetworking* pNetworking = Steam::SteamNetworking())
        pNetworking->SendP2PPacket(m_Remote, pPart1, uSize1, 0, 0);
}
} // namespace XPlatform
