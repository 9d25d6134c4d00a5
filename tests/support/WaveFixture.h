// Sample files and measurements for audio tests: RIFF WAVE bytes of given
// samples, sine tones, and the level and frequency of mixed output.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wavefixture
{
inline void Put16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Samples in [-1, 1], interleaved; 16-bit integer PCM or 32-bit float.
inline std::string MakeWave(const std::vector<float>& samples, uint32_t uRate, uint16_t uChannels,
                            uint16_t uBits = 16)
{
    std::string data;
    for (float f : samples)
    {
        if (uBits == 32)
        {
            uint32_t u;
            std::memcpy(&u, &f, 4);
            Put32(data, u);
        }
        else if (uBits == 8)
            data += static_cast<char>(static_cast<uint8_t>(std::lround(f * 127.0f) + 128));
        else
            Put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(f * 32767.0f))));
    }
    std::string s = "RIFF";
    Put32(s, 36 + static_cast<uint32_t>(data.size()));
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, uBits == 32 ? 3 : 1);
    Put16(s, uChannels);
    Put32(s, uRate);
    Put32(s, uRate * uChannels * (uBits / 8));
    Put16(s, uChannels * (uBits / 8));
    Put16(s, uBits);
    s += "data";
    Put32(s, static_cast<uint32_t>(data.size()));
    return s + data;
}

inline std::vector<float> Tone(double dFrequency, float fAmplitude, uint32_t uRate, double dSeconds)
{
    std::vector<float> samples(static_cast<size_t>(uRate * dSeconds));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = fAmplitude * static_cast<float>(std::sin(2.0 * M_PI * dFrequency * i / uRate));
    return samples;
}

// Root-mean-square of one channel of interleaved 16-bit frames, in [0, 1].
inline double Rms(const int16_t* p, size_t nFrames, int nChannel, int nChannels = 2)
{
    double d = 0.0;
    for (size_t i = 0; i < nFrames; ++i)
    {
        double v = p[i * nChannels + nChannel] / 32768.0;
        d += v * v;
    }
    return nFrames ? std::sqrt(d / nFrames) : 0.0;
}

// Frequency of one channel from its rising zero crossings.
inline double Frequency(const int16_t* p, size_t nFrames, uint32_t uRate, int nChannel, int nChannels = 2)
{
    size_t nFirst = 0, nLast = 0, nCrossings = 0;
    for (size_t i = 1; i < nFrames; ++i)
        if (p[(i - 1) * nChannels + nChannel] < 0 && p[i * nChannels + nChannel] >= 0)
        {
            if (nCrossings == 0)
                nFirst = i;
            nLast = i;
            ++nCrossings;
        }
    return nCrossings > 1 ? (nCrossings - 1) * static_cast<double>(uRate) / (nLast - nFirst) : 0.0;
}
} // namespace wavefixture
