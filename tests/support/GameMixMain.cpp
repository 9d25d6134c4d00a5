// Writes the game's own mix of a few moments into a folder, for
// scripts/listen:  game_mix <data root> <folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/XAudioEventSystem.h"
#include "support/GameMix.h"

// Exits 2 on wrong arguments and 1 when the mix or a write fails; files written before a failed
// one stay in the folder.
int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: game_mix <data root> <folder>\n");
        return 2;
    }
    std::vector<GameMix::Mixed> mixed;
    std::string strError;
    if (!GameMix::MixMoments(argv[1], &mixed, &strError))
    {
        std::fprintf(stderr, "game_mix: %s\n", strError.c_str());
        return 1;
    }
    for (size_t i = 0; i < mixed.size(); ++i)
    {
        // Mix i belongs to moment i because MixMoments began with an empty vector and went through
        // the same table in order.
        const std::string strPath = std::string(argv[2]) + "/" + GameMix::Moments()[i].pszName + ".wav";
        const std::string wave = GameMix::WaveFile(mixed[i]);
        std::ofstream out(strPath, std::ios::binary);
        out.write(wave.data(), static_cast<std::streamsize>(wave.size()));
        if (!out)
        {
            std::fprintf(stderr, "game_mix: cannot write %s\n", strPath.c_str());
            return 1;
        }
        // How loud it is, and whether it reaches full scale.
        double dSum = 0.0;
        int nPeak = 0;
        for (int16_t v : mixed[i].frames)
        {
            // Summed in double: two squares of -32768 already make 2^31, too much for an int.
            dSum += static_cast<double>(v) * v;
            // Widened to int first, so -32768 has the magnitude 32768, which is 0 dBFS below.
            nPeak = std::max(nPeak, std::abs(static_cast<int>(v)));
        }
        // Averaged over the samples of both channels; the lower bound of 1 keeps an empty mix from
        // dividing by zero.
        const double dRms = std::sqrt(dSum / static_cast<double>(std::max<size_t>(mixed[i].frames.size(), 1))) / 32768.0;
        // The added 1e-9 keeps silence out of log10(0) and prints it as -180 dBFS.
        std::printf("game_mix: %s (%.1f s, %.1f dBFS RMS, peak %.1f dBFS)\n", strPath.c_str(),
                    static_cast<double>(mixed[i].frames.size()) / 2.0 / mixed[i].uRate, 20.0 * std::log10(dRms + 1e-9),
                    20.0 * std::log10(nPeak / 32768.0 + 1e-9));
    }
    // What the mixing cost: its processor time over the time it mixed.
    const XAudioMixCost cost = XAudioGetMixCost();
    // Without mixed frames the share would divide by zero. As an example, 345 ms of processor time
    // for 34.5 s of sound prints 1.00%.
    if (cost.uFrames > 0)
        std::printf("game_mix: the mixer took %.2f%% of a core (%.0f ms of processor for %.1f s), at most %u voices\n",
                    100.0 * static_cast<double>(cost.uCpuNanoseconds) * 1e-9 /
                        (static_cast<double>(cost.uFrames) / kAudioOutputRate),
                    static_cast<double>(cost.uCpuNanoseconds) * 1e-6,
                    static_cast<double>(cost.uFrames) / kAudioOutputRate, cost.uMostVoices);
    return 0;
}
