// The connection of a device to itself: every packet it sends comes
// straight back to its own receive entry, so the device's own pages travel
// the same road as everybody else's. Its codes are the same on both "ends",
// so its handshake completes with itself.
#pragma once

#include <cstdint>
#include <vector>

#include "xplatform/Targ/SocketTarg.h"

namespace XPlatform
{
class LooperTarg final : public SocketTarg
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Looper;

    // Not a socket by class: only the looper and the root.
    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // Copies both parts (receiving deciphers, and the packet buffer must
    // stay intact) and receives them.
    void OnDataSend(const uint8_t* pPart1, uint32_t uSize1, const uint8_t* pPart2, uint32_t uSize2) override;

private:
    std::vector<uint8_t> m_Part1;
    std::vector<uint8_t> m_Part2;
};
} // namespace XPlatform
