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
// settings a new user gets, once with those and the full effects, once
// with the best ones forced through the settings file and once at 640 x 360 (what the passes of fixed size cost),
// and once with the GL recorded instead of drawn (below). The processor time
// of the process a frame is reported beside each median.
//
// And the match as it is played: "QuickVersus" 1 (the player's team, whose
// turns nobody plays and so time out, against a computer team that plays
// its own) with the HUD, started with "/UNPACED" so that frames do not wait
// for the display while the logical steps follow the clock, every frame of
// 60 s timed (the game option "TimeMatchSeconds"), computer turns among
// them, and the mixer's share over the same frames.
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
    std::string settings, window, renderer;
    double dMatchMs = 0.0, dMatchMeanMs = 0.0, dReferenceMs = 0.0;
    // The process's processor time a frame (all its threads), medians.
    double dMatchCpuMs = -1.0, dReferenceCpuMs = -1.0;
    // The GL calls a frame, when they were recorded.
    double dMatchCalls = -1.0, dReferenceCalls = -1.0;
    double dMixerShare = -1.0;
    // The wall time and game time of the timed frames; the turns begun in
    // them, by whose input they took (the log's "AIInput" lines).
    double dWallMs = 0.0, dGameMs = 0.0;
    uint32_t uComputerTurns = 0, uOwnTurns = 0;
    struct Pass
    {
        std::string name;
        double dMs, dShare;
    };
    std::vector<Pass> passes;
};

// Reads the "FrameTiming" lines of a run's log; false when the frames were
// not timed whole.
bool ReadTiming(const std::string& text, FrameRun* pRun)
{
    std::istringstream log(text);
    bool bDone = false, bTiming = false;
    for (std::string line; std::getline(log, line);)
    {
        // The turns that began while the frames were timed.
        if (bTiming && line.find("| AIInput team ") != std::string::npos)
        {
            if (line.size() > 3 && line.compare(line.size() - 3, 3, " AI") == 0)
                ++pRun->uComputerTurns;
            else
                ++pRun->uOwnTurns;
        }
        if (line.rfind("FrameTiming ", 0) != 0)
            continue;
        if (line.rfind("FrameTiming settings ", 0) == 0)
        {
            pRun->settings = line.substr(21);
            bTiming = true;
        }
        else if (line.rfind("FrameTiming window ", 0) == 0)
        {
            pRun->window = line.substr(19, line.find(" renderer") - 19);
            const size_t at = line.find(" renderer \"");
            const size_t end = at == std::string::npos ? at : line.find('"', at + 11);
            if (end != std::string::npos)
                pRun->renderer = line.substr(at + 11, end - at - 11);
            bTiming = false;
        }
        else if (line.rfind("FrameTiming match ", 0) == 0)
        {
            pRun->dMatchMs = ValueAfter(line, "median_ms");
            pRun->dMatchMeanMs = ValueAfter(line, "mean_ms");
        }
        else if (line.rfind("FrameTiming clock ", 0) == 0)
        {
            pRun->dWallMs = ValueAfter(line, "wall_ms");
            pRun->dGameMs = ValueAfter(line, "game_ms");
        }
        else if (line.rfind("FrameTiming reference ", 0) == 0)
            pRun->dReferenceMs = ValueAfter(line, "median_ms");
        else if (line.rfind("FrameTiming match_cpu ", 0) == 0)
            pRun->dMatchCpuMs = ValueAfter(line, "median_ms");
        else if (line.rfind("FrameTiming reference_cpu ", 0) == 0)
            pRun->dReferenceCpuMs = ValueAfter(line, "median_ms");
        else if (line.rfind("FrameTiming match_gl_calls ", 0) == 0)
            pRun->dMatchCalls = ValueAfter(line, "a_frame");
        else if (line.rfind("FrameTiming reference_gl_calls ", 0) == 0)
            pRun->dReferenceCalls = ValueAfter(line, "a_frame");
        else if (line.rfind("FrameTiming mixer ", 0) == 0)
            pRun->dMixerShare = ValueAfter(line, "share");
        else if (line.rfind("FrameTiming pass \"", 0) == 0)
        {
            const size_t end = line.find('"', 18);
            if (end != std::string::npos)
                pRun->passes.push_back({line.substr(18, end - 18), ValueAfter(line, "mean_ms"), ValueAfter(line, "share")});
        }
        else if (line == "FrameTiming done")
            bDone = true;
    }
    return bDone && pRun->dMatchMs > 0.0 && pRun->dReferenceMs > 0.0;
}

// Runs the game program in the run's folder (its root set up) with the
// arguments, and reads its figures.
FrameRun RunTimed(const std::filesystem::path& dir, const std::vector<std::string>& args)
{
    FrameRun run;
    const std::string logPath = (dir / "log.txt").string();
    const pid_t pid = StartHeadlessGame(QOR_BENCH_ZARVIK_PATH, (dir / "root").string(), logPath, (dir / "runtime").string(),
                                        (dir / "user").string(), args);
    if (pid < 0)
    {
        run.failure = "cannot start the game program";
        return run;
    }
    const int nExit = WaitOrKill(pid, std::chrono::steady_clock::now() + std::chrono::seconds(600));
    if (nExit != 0 || !ReadTiming(ReadFile(logPath), &run))
    {
        run.failure = "the frames were not timed (exit code " + std::to_string(nExit) +
                      "; 137 after the 600 s limit): see " + logPath;
        return run;
    }
    std::filesystem::remove_all(dir);
    return run;
}

// Plays the first turn and times the frames; extraConfig is added to the
// settings file, extraOptions to the game options.
FrameRun TimeFrames(const std::string& extraConfig, const std::string& extraOptions = "")
{
    FrameRun run;
    const std::filesystem::path dir = MakeRunFolder(QOR_BENCH_DATA_ROOT, "zarvik-bench-frames", &run.failure);
    if (dir.empty())
        return run;
    if (!extraConfig.empty())
        std::ofstream(dir / "root" / "Default.cfg", std::ios::app) << extraConfig;
    if (!AskForMatch(dir / "root", InputScript(1, false),
                     "    TimeFrames = " + std::to_string(kFrames) + ";\n" + extraOptions, 1))
    {
        run.failure = "cannot edit the game options in " + dir.string();
        return run;
    }
    return RunTimed(dir, {});
}

// The seconds of "QuickVersus" 1 timed as it plays.
constexpr uint32_t kQuickVersusSeconds = 60;

FrameRun TimeQuickVersus()
{
    FrameRun run;
    const std::filesystem::path dir = MakeRunFolder(QOR_BENCH_DATA_ROOT, "zarvik-bench-versus", &run.failure);
    if (dir.empty())
        return run;
    if (!InsertGameOptions(dir / "root", std::string(kNoLegalFloor) +
                                             "    ShowMovies = 0;\n    QuickVersus = 1;\n    TimeMatchSeconds = " +
                                             std::to_string(kQuickVersusSeconds) + ";\n"))
    {
        run.failure = "cannot edit the game options in " + dir.string();
        return run;
    }
    // The settings a new user gets (a command line of its own reads no
    // settings file unless it names one).
    return RunTimed(dir, {"/CONFIG:root:/Default.cfg", "/UNPACED"});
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
    if (run.dMatchCpuMs >= 0.0)
        state.counters["match_cpu_ms"] = run.dMatchCpuMs;
    if (run.dReferenceCpuMs >= 0.0)
        state.counters["reference_cpu_ms"] = run.dReferenceCpuMs;
    // Where the frame goes: the steps that take at least half a percent,
    // slowest first (the shares are of frames drawn with every pass waited
    // for, which are slower than the timed ones).
    std::vector<FrameRun::Pass> passes = run.passes;
    std::sort(passes.begin(), passes.end(), [](const auto& a, const auto& b) { return a.dMs > b.dMs; });
    std::printf("%s (%s; window %s): match frame %.1f ms median, reference %.2f ms\n", pszWhat, run.settings.c_str(),
                run.window.c_str(), run.dMatchMs, run.dReferenceMs);
    if (run.dMatchCpuMs >= 0.0 && run.dReferenceCpuMs >= 0.0)
        std::printf("  processor time a frame: match %.2f ms median, reference %.2f ms\n", run.dMatchCpuMs,
                    run.dReferenceCpuMs);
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

// A new user's settings with the full effects in place of the light ones
// start-up gives a renderer on the processor: what the light ones save, in
// the same run.
void BM_MatchFrameFullEffects(benchmark::State& state)
{
    FrameRun run;
    for (auto _ : state)
        run = TimeFrames("/EffectsDetail:Full\n");
    Report(state, run, "with the full effects");
}
BENCHMARK(BM_MatchFrameFullEffects)->Iterations(1)->Unit(benchmark::kSecond);

// The best settings the video options offer, forced through the settings
// file.
void BM_MatchFrameBestSettings(benchmark::State& state)
{
    FrameRun run;
    for (auto _ : state)
        run = TimeFrames("/AA:Fxaa\n/ShadowQuality:High\n/EffectsDetail:Full\n");
    Report(state, run, "with the best settings");
}
BENCHMARK(BM_MatchFrameBestSettings)->Iterations(1)->Unit(benchmark::kSecond);

// A new user's settings in a window of 640 x 360: what is left of the frame
// is mostly the passes whose size does not follow the window.
void BM_MatchFrameSmallWindow(benchmark::State& state)
{
    FrameRun run;
    for (auto _ : state)
        run = TimeFrames("/W:640\n/H:360\n");
    Report(state, run, "at 640 x 360");
}
BENCHMARK(BM_MatchFrameSmallWindow)->Iterations(1)->Unit(benchmark::kSecond);

// What a graphics card cannot take off the processor: a new user's
// settings with the timed frames' GL recorded instead of drawn (the recording
// GL answers as the driver did), so each frame costs the game's own work:
// logic, traversal, culling and sorting, the HUD, the GUI and the calls'
// submission. The target: at most 4 ms median, against the demo's frame
// recorded the same way. The processor time is the figure to read on a
// loaded machine; the passes' times are the processor's too.
void BM_MatchFrameRecordedGl(benchmark::State& state)
{
    FrameRun run;
    for (auto _ : state)
        run = TimeFrames("", "    TimeFramesRecorded = 1;\n");
    Report(state, run, "with its GL recorded");
    if (run.failure.empty() && run.dMatchCalls >= 0.0)
    {
        state.counters["match_gl_calls"] = run.dMatchCalls;
        state.counters["reference_gl_calls"] = run.dReferenceCalls;
        std::printf("  GL calls a frame: match %.0f, reference %.0f\n", run.dMatchCalls, run.dReferenceCalls);
    }
    if (run.failure.empty() && run.renderer != "Recorder")
        state.SkipWithError("the frames were drawn by the driver, not recorded");
}
BENCHMARK(BM_MatchFrameRecordedGl)->Iterations(1)->Unit(benchmark::kSecond);

// The match as it plays, the computer's turns included.
void BM_MatchFrameQuickVersus(benchmark::State& state)
{
    FrameRun run;
    for (auto _ : state)
        run = TimeQuickVersus();
    Report(state, run, "QuickVersus 1 as it plays");
    if (!run.failure.empty())
        return;
    state.counters["computer_turns"] = run.uComputerTurns;
    state.counters["own_turns"] = run.uOwnTurns;
    state.counters["timed_s"] = run.dWallMs / 1000.0;
    // Below 1 when frames took longer than the engine's longest step (the
    // game then plays slower than the clock).
    state.counters["game_per_wall"] = run.dWallMs > 0.0 ? run.dGameMs / run.dWallMs : 0.0;
    std::printf("  turns begun in the timed frames: %u the computer's, %u the player's\n", run.uComputerTurns,
                run.uOwnTurns);
}
BENCHMARK(BM_MatchFrameQuickVersus)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
