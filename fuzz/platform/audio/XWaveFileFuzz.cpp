// Feeds arbitrary bytes to the WAVE reader: samples it accepts are whole
// frames of values in [-1, 1]. The layout a streamed file is read by, from
// its first bytes, names only frames inside the file, and those decode to
// what the whole file's reading gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/audio/XWaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const uint32_t uSize = static_cast<uint32_t>(nSize);
    XWaveSamples samples;
    const bool bWhole = XReadWave(pData, uSize, &samples, nullptr);
    if (bWhole)
    {
        if (samples.uChannels < 1 || samples.uChannels > 2 || samples.Samples.size() % samples.uChannels)
            abort();
        for (float f : samples.Samples)
            if (!(f >= -1.0f && f <= 1.0f))
                abort();
    }
    // The layout from a head of the file (its first byte says how long).
    const uint32_t uHead = nSize ? std::min<uint32_t>(uSize, 12u + pData[0] * 4u) : 0;
    XWaveLayout layout;
    if (!XReadWaveLayout(pData, uHead, uSize, &layout, nullptr))
        return 0;
    const uint64_t uEnd = layout.uDataOffset + static_cast<uint64_t>(layout.uFrames) * layout.GetFrameBytes();
    if (layout.uChannels < 1 || layout.uChannels > 2 || layout.GetFrameBytes() == 0 || uEnd > uSize || !bWhole ||
        layout.uFrames != samples.GetFrameCount())
        abort();
    std::vector<float> frames(static_cast<size_t>(layout.uFrames) * layout.uChannels);
    XDecodeWaveFrames(layout, pData + layout.uDataOffset, layout.uFrames, frames.data());
    if (frames != samples.Samples)
        abort();
    return 0;
}
