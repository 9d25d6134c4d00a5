// Decoding a peer's voice packet from arbitrary bytes: the first byte
// chooses the room the caller gives (up to the 22,050 bytes of the online
// service's buffer), the rest is the packet's frames. Every answer keeps
// within the room, and a failure writes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "xplatform/Targ/Mswin/Steam/SteamVoice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize < 1)
        return 0;
    static Steam::VoiceClient s_Voice("");
    const uint32_t uRoom = 22050u * (pData[0] + 1u) / 256u;
    std::vector<uint8_t> out(uRoom ? uRoom : 1);
    uint32_t uWritten = 0xFFFFFFFFu;
    const int32_t nResult =
        s_Voice.Decompress(pData + 1, static_cast<uint32_t>(uSize - 1), out.data(), uRoom, &uWritten, 11025);
    if (uWritten > uRoom || (nResult != Steam::k_EVoiceResultOK && uWritten != 0) || uWritten % 2 != 0)
        std::abort();
    return 0;
}
