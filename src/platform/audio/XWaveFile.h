// Reading RIFF WAVE sample files: integer PCM of 8, 16, 24 or 32 bits and
// 32-bit float, one or two channels, becomes interleaved floats in [-1, 1].
// A long file (music) can be read in parts: its layout from the bytes
// before its samples, then any run of whole frames decoded on its own.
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

// Where a file's samples lie and how they are stored.
struct XWaveLayout
{
    uint32_t uRate = 0;
    uint32_t uChannels = 0;
    uint32_t uFormat = 0; // 1 integer PCM, 3 float
    uint32_t uBits = 0;
    uint32_t uDataOffset = 0; // of the first sample, from the start of the file
    uint32_t uFrames = 0;

    uint32_t GetFrameBytes() const { return uChannels * (uBits / 8); }
};

// The layout of a file of uFileSize bytes from its first nSize bytes, which
// must reach the start of its samples. False, with a short reason, for
// whatever XReadWave refuses: a layout it takes names only samples inside
// the file.
bool XReadWaveLayout(const void* pHead, uint32_t nSize, uint32_t uFileSize, XWaveLayout* pOut,
                     const char** ppszError);

// Decodes nFrames whole frames stored as the layout says (nFrames times
// its frame bytes at pData) into interleaved floats at pOut.
void XDecodeWaveFrames(const XWaveLayout& layout, const uint8_t* pData, uint32_t nFrames, float* pOut);
