// What the game holds in memory at its most: the peak resident set of a run
// of the game program like the play-through (the title, the front end, a
// local match of the player's team against a computer team with its HUD,
// the way out), against the engine demo's over 600 frames in the same
// window size, in the same run. The figure is the ratio (its target: at
// most 2); both peaks are reported in megabytes. The kernel's own count of
// each child's peak is read when it ends (wait4).
#include <benchmark/benchmark.h>

#include "HeadlessDemo.h"
#include "support/HeadlessGame.h"
#include "support/PlayThrough.h"
#include "support/ScriptedMatch.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace ScriptedMatch;

struct Peak
{
    double dMegabytes = -1.0;
    int nExit = -1;
};

// Waits for the child within the limit (killed after it) and reads its peak
// resident set; the play-through's run leaves by its menus.
Peak WaitForPeak(pid_t pid, std::chrono::seconds limit)
{
    Peak peak;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int nStatus = 0;
    rusage usage = {};
    for (;;)
    {
        const pid_t done = wait4(pid, &nStatus, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0)
            return peak;
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            wait4(pid, &nStatus, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    peak.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    // Kilobytes on Linux.
    peak.dMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return peak;
}

// The engine demo's 600 frames at 1280 x 720, headless.
Peak DemoPeak()
{
    const pid_t pid = StartHeadlessDemo({"/FRAMES:600"});
    if (pid < 0)
        return {};
    return WaitForPeak(pid, std::chrono::seconds(300));
}

// The play-through's run A, from a fresh copy of the data root.
Peak GamePeak(std::string* pFailure)
{
    const std::filesystem::path dir = MakeRunFolder(QOR_BENCH_DATA_ROOT, "zarvik-bench-memory", pFailure);
    if (dir.empty())
        return {};
    if (!PlayThrough::Prepare(dir / "root"))
    {
        *pFailure = "cannot write the play-through's scripts into " + dir.string();
        return {};
    }
    const std::string logPath = (dir / "log.txt").string();
    const pid_t pid = StartHeadlessGame(QOR_BENCH_ZARVIK_PATH, (dir / "root").string(), logPath,
                                        (dir / "runtime").string(), (dir / "user").string());
    if (pid < 0)
    {
        *pFailure = "cannot start the game program";
        return {};
    }
    const Peak peak = WaitForPeak(pid, std::chrono::seconds(PlayThrough::kTimeLimitSeconds));
    if (peak.nExit != 0)
        *pFailure = "the play-through did not end with 0 (" + std::to_string(peak.nExit) + "): see " + logPath;
    else
        std::filesystem::remove_all(dir);
    return peak;
}

void BM_PeakMemoryAgainstDemo(benchmark::State& state)
{
    Peak game, demo;
    std::string failure;
    for (auto _ : state)
    {
        game = GamePeak(&failure);
        demo = DemoPeak();
    }
    if (!failure.empty())
    {
        state.SkipWithError(failure.c_str());
        return;
    }
    if (demo.nExit != 0 || demo.dMegabytes <= 0.0)
    {
        state.SkipWithError("the engine demo did not draw its 600 frames");
        return;
    }
    state.counters["game_mb"] = game.dMegabytes;
    state.counters["demo_mb"] = demo.dMegabytes;
    state.counters["ratio_to_demo"] = game.dMegabytes / demo.dMegabytes;
    std::printf("peak resident memory: play-through %.0f MB, engine demo %.0f MB\n", game.dMegabytes, demo.dMegabytes);
}
BENCHMARK(BM_PeakMemoryAgainstDemo)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
