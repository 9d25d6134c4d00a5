// What a player waits for each frame: the game program plays the scripted
// match's first turn headless, then draws 300 frames of the match through
// its own game loop at 1280 x 720 from the round's start camera, timing
// each, and then the engine demo's scene the same number of frames in the
// same window as the reference (the game option "TimeFrames", see
// game/code/main/src/grubs/framework/FrameTiming.h). Reported: the match
// frame's median milliseconds (the target: at most 33 on two cores with a
// software renderer), its ratio to the reference's, the audio mixer's share
// of one core over those frames (the target: at most 0.05), and, printed,
// where the frame goes pass by pass and layer by layer. Run once with the
// settings a new user gets and once with the best ones forced through the
// settings file.
#include <benchmark/benchmark.h>

#include "support/HeadlessGame.h"
#include "support/ScriptedMatch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace ScriptedMatch;

constexpr uint32_t kFrames = 300;

// The number after the word in the line, or -1.
double ValueAfter(const std::string& line, const std::string& word)
{
    const size_t at = line.find(" " + word + " ");
    return at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + word.size() + 2);
}

struct FrameRun
{
    std::string failure; // empty when the frames were timed
    std::string settings;
    double dMatchMs = 0.0, dMatchMeanMs = 0.0, dReferenceMs = 0.0;
    double dMixerShare = -1.0;
    struct Pass
    {
        std::string name;
        double dMs, dShare;
    };
    std::vector<Pass> passes;
};

// Plays the first turn and times the frames; extraConfig is added to the
// settings file.
FrameRun TimeFrames(const std::string& extraConfig)
{
    FrameRun run;
    const std::filesystem::path dir = MakeRunFolder(QOR_BENCH_DATA_ROOT, "zarvik-bench-frames", &run.failure);
    if (dir.empty())
        return run;
    if (!extraConfig.empty())
        std::ofstream(dir / "root" / "Default.cfg", std::ios::app) << extraConfig;
    if (!AskForMatch(dir / "root", InputScript(1, false), "    TimeFrames = " + std::to_string(kFrames) + ";\n", 1))
    {
        run.failure = "cannot edit the game options in " + dir.string();
        return run;
    }
    const std::string logPath = (dir / "log.txt").string();
    const pid_t pid = StartHeadlessGame(QOR_BENCH_ZARVIK_PATH, (dir / "root").string(), logPath, (dir / "runtime").string(),
                                        (dir / "user").string());
    if (pid < 0)
    {
        run.failure = "cannot start the game program";
        return run;
    }
    const int nExit = WaitOrKill(pid, std::chrono::steady_clock::now() + std::chrono::seconds(600));
    std::istringstream log(ReadFile(logPath));
    bool bDone = false;
    for (std::string line; std::getline(log, line);)
    {
        if (line.rfind("FrameTiming ", 0) != 0)
            continue;
        if (line.rfind("FrameTiming settings ", 0) == 0)
            run.settings = line.substr(21);
        else if (line.rfind("FrameTiming match ", 0) == 0)
        {
            run.dMatchMs = ValueAfter(line, "median_ms");
            run.dMatchMeanMs = ValueAfter(line, "mean_ms");
        }
        else if (line.rfind("FrameTiming reference ", 0) == 0)
            run.dReferenceMs = ValueAfter(line, "median_ms");
        else if (line.rfind("FrameTiming mixer ", 0) == 0)
            run.dMixerShare = ValueAfter(line, "share");
        else if (line.rfind("FrameTiming pass \"", 0) == 0)
        {
            const size_t end = line.find('"', 18);
            if (end != std::string::npos)
                run.passes.push_back({line.substr(18, end - 18), ValueAfter(line, "mean_ms"), ValueAfter(line, "share")});
        }
        else if (line == "FrameTiming done")
            bDone = true;
    }
    if (nExit != 0 || !bDone || run.dMatchMs <= 0.0 || run.dReferenceMs <= 0.0)
    {
        run.failure = "the frames were not timed (exit code " + std::to_string(nExit) +
                      "; 137 after the 600 s limit): see " + logPath;
        return run;
    }
    std::filesystem::remove_all(dir);
    return run;
}

void Report(benchmark::State& state, const FrameRun& run, const char* pszWhat)
{
    if (!run.failure.empty())
    {
        state.SkipWithError(run.failure.c_str());
        return;
    }
    state.counters["match_ms"] = run.dMatchMs;
    state.counters["match_mean_ms"] = run.dMatchMeanMs;
    state.counters["reference_ms"] = run.dReferenceMs;
    state.counters["ratio_to_reference"] = run.dMatchMs / run.dReferenceMs;
    if (run.dMixerShare >= 0.0)
        state.counters["mixer_share_of_core"] = run.dMixerShare;
    // Where the frame goes: the steps that take at least half a percent,
    // slowest first (the shares are of frames drawn with every pass waited
    // for, which are slower than the timed ones).
    std::vector<FrameRun::Pass> passes = run.passes;
    std::sort(passes.begin(), passes.end(), [](const auto& a, const auto& b) { return a.dMs > b.dMs; });
    std::printf("%s (%s): match frame %.1f ms median, reference %.2f ms\n", pszWhat, run.settings.c_str(),
                run.dMatchMs, run.dReferenceMs);
    double dRest = 0.0;
    for (const FrameRun::Pass& pass : passes)
        if (pass.dShare >= 0.005)
            std::printf("  %-40s %7.2f ms %5.1f%%\n", pass.name.c_str(), pass.dMs, pass.dShare * 100.0);
        else
            dRest += pass.dMs;
    std::printf("  %-40s %7.2f ms\n", "(every other step)", dRest);
}

// The settings a new user gets on this machine's renderer.
void BM_MatchFrame(benchmark::State& state)
{
    FrameRun run;
    for (auto _ : state)
        run = TimeFrames("");
    Report(state, run, "as a new user gets it");
}
BENCHMARK(BM_MatchFrame)->Iterations(1)->Unit(benchmark::kSecond);

// The best settings the video options offer, forced through the settings
// file.
void BM_MatchFrameBestSettings(benchmark::State& state)
{
    FrameRun run;
    for (auto _ : state)
        run = TimeFrames("/AA:Fxaa\n/ShadowQuality:High\n");
    Report(state, run, "with the best settings");
}
BENCHMARK(BM_MatchFrameBestSettings)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
