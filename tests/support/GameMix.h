// The game's own mix of a few moments, made offline through the audio
// layer's mixer from the generated data root: the title with its music, a
// turn with a shot and a blast under the meadow's music, and the teams'
// and the narrator's lines. scripts/listen writes them for a person to
// hear; the data root's test measures them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GameMix
{
// An event started so many seconds into a moment.
struct Cue
{
    double dAt;
    const char* pszEvent;
};

struct Moment
{
    const char* pszName; // the file name, without ".wav"
    double dSeconds;
    std::vector<Cue> cues;
};

const std::vector<Moment>& Moments();

// Interleaved stereo 16-bit frames at the mixer's output rate.
struct Mixed
{
    uint32_t uRate = 0;
    std::vector<int16_t> frames;
};

// Mixes each moment from the root's event project (the audio layer without
// a device, the mixer called by hand in 10 ms blocks, each cue started at
// the block it falls in). False with the reason when the project or an
// event cannot be had.
bool MixMoments(const std::string& strDataRoot, std::vector<Mixed>* pOut, std::string* pError);

// A RIFF WAVE file of the mix.
std::string WaveFile(const Mixed& mixed);
} // namespace GameMix
