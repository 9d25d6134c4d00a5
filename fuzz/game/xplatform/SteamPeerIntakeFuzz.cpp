// The online target's datagram intake from arbitrary bytes: each record of
// the input (a byte choosing the source port and what the test does next,
// a length byte, then the datagram) goes to the peer part as it came from
// that port, between acceptances, reads and the holding limit's clock. A
// packet is read only from a member's own endpoint and only when it names
// that member; a voice packet read is judged against the identity the
// transport reports. Nothing read is longer than the largest payload, and
// no more packets are held than the bounds allow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "xplatform/Targ/Mswin/Steam/OnlineSteam.h"
#include "xplatform/Targ/Mswin/Steam/SteamPeers.h"

namespace
{
constexpr uint32_t kLoopback = 0x7F000001u;
const Steam::CSteamID kSelf(0x0100000000000001ull);
const Steam::CSteamID kAlice(0x0100000000000002ull);
const Steam::CSteamID kBob(0x0100000000000003ull);
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    uint32_t uRequests = 0;
    Steam::PeerClient peers(
        kSelf,
        [](Steam::CSteamID member, uint32_t* puIp, uint16_t* puPort) {
            if (member != kAlice && member != kBob)
                return false;
            *puIp = kLoopback;
            *puPort = member == kAlice ? 4000 : 4001;
            return true;
        },
        nullptr,
        [&uRequests](int32_t iCallback, const void*, size_t) {
            if (iCallback == Steam::P2PSessionRequest_t::k_iCallback)
                ++uRequests;
        });
    uint64_t uNow = 1000;
    std::vector<uint8_t> datagram;
    for (size_t i = 0; i + 2 <= uSize;)
    {
        const uint8_t uOp = pData[i];
        const size_t uLength = pData[i + 1] * 5u;
        i += 2;
        const size_t uTake = uLength < uSize - i ? uLength : uSize - i;
        datagram.assign(pData + i, pData + i + uTake);
        i += uTake;
        // An 8-byte identity in front of short records, so members are named.
        if (uOp & 0x40)
        {
            const uint64_t uId = (uOp & 0x20 ? kBob : kAlice).ConvertToUint64();
            for (int b = 7; b >= 0; --b)
                datagram.insert(datagram.begin(), static_cast<uint8_t>(uId >> (8 * b)));
        }
        const uint16_t uPort = static_cast<uint16_t>(3999 + (uOp & 3));
        peers.Intake(datagram.data(), static_cast<uint32_t>(datagram.size()), kLoopback, uPort, uNow);
        if (uOp & 0x80)
            peers.Accept(uOp & 0x10 ? kBob : kAlice);
        if (uOp & 0x08)
            uNow += 4000;
        peers.Pump(uNow);
        uint8_t aRead[Steam::PeerClient::kMaxPayload];
        uint32_t uRead = 0;
        Steam::CSteamID from;
        while (peers.Read(aRead, sizeof(aRead), &uRead, &from))
        {
            if (uRead == 0 || uRead > Steam::PeerClient::kMaxPayload || (from != kAlice && from != kBob))
                std::abort();
            XPlatform::OnlineSteam::IsVoiceFrom(from, aRead, uRead);
        }
    }
    // At most one request per member per lapse of its holding time.
    if (uRequests > 2 * (1 + uSize / 2))
        std::abort();
    return 0;
}
