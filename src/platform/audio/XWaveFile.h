// Reading RIFF WAVE sample files: integer PCM of 8, 16, 24 or 32 bits and
// 32-bit float, one or two channels, becomes interleaved floats in [-1, 1].
#pragma once

#include <cstdint>
#include <vector>

struct XWaveSamples
{
    uint32_t uRate = 0;
    uint32_t uChannels = 0;
    std::vector<float> Samples; // interleaved, uChannels per frame

    uint32_t GetFrameCount() const { return uChannels ? static_cast<uint32_t>(Samples.size() / uChannels) : 0; }
};

// Limits that keep a hostile header from asking for absurd work.
inline constexpr uint32_t kWaveMinRate = 1000;
inline constexpr uint32_t kWaveMaxRate = 192000;
inline constexpr uint32_t kWaveMaxFrames = 64u * 1024u * 1024u;

// False, with a short reason, for anything but a whole, supported file.
bool XReadWave(const void* pData, uint32_t nSize, XWaveSamples* pOut, const char** ppszError);
