// Feeds arbitrary bytes to the WAVE reader: samples it accepts are whole
// frames of values in [-1, 1].
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/audio/XWaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    XWaveSamples samples;
    if (!XReadWave(pData, static_cast<uint32_t>(nSize), &samples, nullptr))
        return 0;
    if (samples.uChannels < 1 || samples.uChannels > 2 || samples.Samples.size() % samples.uChannels)
        abort();
    for (float f : samples.Samples)
        if (!(f >= -1.0f && f <= 1.0f))
            abort();
    return 0;
}
