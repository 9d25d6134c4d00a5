// Feeds arbitrary bytes to the reader of saved preview land data. A buffer
// is taken whole or not at all; what is taken writes back to a buffer that
// reads to the same description, no longer than the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "grubs/Landscape3D/LandData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > 0xFFFFFF)
        return 0;
    PreviewLandData data;
    data.SetSeed(12345);
    if (!data.Read(pData, static_cast<uint32_t>(nSize)))
    {
        if (data.GetSeed() != 12345 || data.GetNumMines() != 0)
            std::abort();
        return 0;
    }
    std::vector<uint8_t> written;
    data.Write(&written);
    if (written.size() > nSize || written.size() != data.GetSerialisedSize())
        std::abort();
    PreviewLandData back;
    if (!back.Read(written.data(), static_cast<uint32_t>(written.size())) || !back.SameAs(data))
        std::abort();
    return 0;
}
