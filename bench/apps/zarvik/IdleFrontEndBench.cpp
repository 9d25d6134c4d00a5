// What the front end costs while nobody touches anything: the game program
// starts headless in the settings' 1280 x 720 window (on a copy of the
// generated data root, the legal screen without its floor and the movies
// off) and goes to the title, or with a front-end script's Return to the
// main menu; once the front end logs that screen "up and still" (it is on
// top, its transition and the scenery's flight done, every toy idle), the
// process's processor time (user + system, all its threads) is read over
// kIdleSeconds of wall time as a share of one core, with the frames a
// second drawn meanwhile and the share of them that kept the scene's
// pictures (a software renderer's title, whose scene barely moves; read
// from the front end's line as it is left). The targets: at most 0.5 on
// two cores with a software renderer, at most 0.05 with the GL recorded
// instead of drawn ("/RECORDGL": the game's own work a frame, what a
// graphics card cannot take off the processor). Beside them: the
// frames a second drawn while the screen arrived (from its "on top" line
// to its "up and still" line, the scenery moving all the while; the
// target: at least 30), and the engine demo's share over the same span in
// the same window, whose scene turns without rest.
#include <benchmark/benchmark.h>

#include "HeadlessDemo.h"
#include "support/HeadlessGame.h"
#include "support/ScriptedMatch.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kIdleSeconds = 8;
// The demo has no screen to wait for: its first seconds (the window, the
// scene's building) are left out.
constexpr int kDemoSettleSeconds = 3;

// The processor seconds a live process has used, or a negative value.
double ProcessorSeconds(pid_t pid)
{
    const std::string stat = ScriptedMatch::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The fields after the command's name, which may hold spaces: the
    // state first, the user and system times eleventh and twelfth after it.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1.0;
    std::istringstream fields(stat.substr(close + 1));
    std::vector<std::string> values;
    for (std::string field; fields >> field;)
        values.push_back(field);
    if (values.size() < 13)
        return -1.0;
    return (std::atof(values[11].c_str()) + std::atof(values[12].c_str())) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The share of a core the process used over kIdleSeconds from now, or a
// negative value when it ended first.
double IdleShare(pid_t pid)
{
    const double dBefore = ProcessorSeconds(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    const double dAfter = ProcessorSeconds(pid);
    const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return dBefore < 0.0 || dAfter < 0.0 ? -1.0 : (dAfter - dBefore) / dWall;
}

void StopChild(pid_t pid)
{
    kill(pid, SIGTERM);
    ScriptedMatch::WaitOrKill(pid, std::chrono::steady_clock::now() + std::chrono::seconds(60));
}

// A front-end line of the log ("  1234 | + Frontend | Front end: ...,
// 56 frames presented, 12 over a kept scene"): its millisecond stamp, its
// frame count and (where asked) its count over a kept scene; false when
// the log has no such line.
bool FindNote(const std::string& log, const std::string& text, double* pdMs, double* pdFrames,
              double* pdKept = nullptr)
{
    const size_t at = log.find(text);
    if (at == std::string::npos)
        return false;
    const size_t start = log.rfind('\n', at);
    *pdMs = std::atof(log.c_str() + (start == std::string::npos ? 0 : start + 1));
    *pdFrames = std::atof(log.c_str() + at + text.size());
    if (pdKept)
    {
        const size_t end = log.find('\n', at);
        const size_t presented = log.find(" frames presented, ", at);
        if (presented == std::string::npos || presented > end)
            return false;
        *pdKept = std::atof(log.c_str() + presented + std::strlen(" frames presented, "));
    }
    return true;
}

struct IdleRun
{
    std::string failure; // empty when measured
    double dShare = -1.0;
    // Frames a second while the screen arrived, and how long it took.
    double dArrivalFps = -1.0, dArrivalMs = 0.0;
    // Frames a second from its standing still to the front end's leaving
    // (the idle span and the way out), and the share of them drawn over a
    // kept scene.
    double dIdleFps = -1.0, dKeptShare = -1.0;
};

// The screen's idle share: the title, or the main menu after a Return at
// the title; with bRecordGl, its GL recorded from the first frame on.
IdleRun MeasureIdle(const char* pszScreen, bool bMenu, bool bRecordGl)
{
    IdleRun run;
    const std::filesystem::path dir = ScriptedMatch::MakeRunFolder(QOR_BENCH_DATA_ROOT, "zarvik-bench-idle", &run.failure);
    if (dir.empty())
        return run;
    std::string options = std::string(kNoLegalFloor) + kNoPlayableIntro + "    ShowMovies = 0;\n";
    if (bMenu)
    {
        // Steps from the front end's first: the title takes the key once it
        // has faded in, and sees it down and up in different frames.
        options += "    FrontEndScript = \"common:/FrontEndScript.txt\";\n";
        std::ofstream(dir / "root/commondata/FrontEndScript.txt", std::ios::binary)
            << "60 Keyboard Return 1\n80 Keyboard Return 0\n";
    }
    if (!InsertGameOptions(dir / "root", options))
    {
        run.failure = "cannot edit the game options in " + dir.string();
        return run;
    }
    std::vector<std::string> args = {"/CONFIG:root:/Default.cfg"};
    if (bRecordGl)
        args.push_back("/RECORDGL");
    const std::string logPath = (dir / "log.txt").string();
    const pid_t pid =
        StartHeadlessGame(QOR_BENCH_ZARVIK_PATH, (dir / "root").string(), logPath, (dir / "runtime").string(),
                          (dir / "user").string(), args);
    if (pid < 0)
    {
        run.failure = "cannot start the game program";
        return run;
    }
    const std::string onTop = std::string("Front end: screen \"") + pszScreen + "\" on top, ";
    const std::string still = std::string("Front end: screen \"") + pszScreen + "\" is up and still, ";
    // A guard against a hang: a loaded 2-core machine takes a minute.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    std::string log;
    bool bStill = false;
    while (!bStill && std::chrono::steady_clock::now() < deadline)
    {
        int nStatus = 0;
        if (waitpid(pid, &nStatus, WNOHANG) == pid)
        {
            run.failure = "the game program ended before its screen was still: see " + logPath;
            return run;
        }
        log = ScriptedMatch::ReadFile(logPath);
        bStill = log.find(still) != std::string::npos;
        if (!bStill)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.dShare = bStill ? IdleShare(pid) : -1.0;
    StopChild(pid);
    log = ScriptedMatch::ReadFile(logPath);
    double dTopMs = 0.0, dTopFrames = 0.0, dStillMs = 0.0, dStillFrames = 0.0, dStillKept = 0.0;
    if (run.dShare < 0.0 || !FindNote(log, onTop, &dTopMs, &dTopFrames) ||
        !FindNote(log, still, &dStillMs, &dStillFrames, &dStillKept))
    {
        run.failure = std::string("the screen ") + pszScreen + " was never still: see " + logPath;
        return run;
    }
    run.dArrivalMs = dStillMs - dTopMs;
    run.dArrivalFps = run.dArrivalMs > 0.0 ? (dStillFrames - dTopFrames) * 1000.0 / run.dArrivalMs : -1.0;
    double dLeftMs = 0.0, dLeftFrames = 0.0, dLeftKept = 0.0;
    if (!FindNote(log, "Front end: left, ", &dLeftMs, &dLeftFrames, &dLeftKept) || dLeftFrames <= dStillFrames)
    {
        run.failure = std::string("the front end was never left after ") + pszScreen + ": see " + logPath;
        return run;
    }
    run.dIdleFps = dLeftMs > dStillMs ? (dLeftFrames - dStillFrames) * 1000.0 / (dLeftMs - dStillMs) : -1.0;
    run.dKeptShare = (dLeftKept - dStillKept) / (dLeftFrames - dStillFrames);
    std::filesystem::remove_all(dir);
    return run;
}

void Report(benchmark::State& state, const IdleRun& run, const char* pszWhat)
{
    if (!run.failure.empty())
    {
        state.SkipWithError(run.failure.c_str());
        return;
    }
    state.SetIterationTime(kIdleSeconds);
    state.counters["share_of_core"] = run.dShare;
    state.counters["arrival_fps"] = run.dArrivalFps;
    state.counters["idle_fps"] = run.dIdleFps;
    state.counters["kept_scene_share"] = run.dKeptShare;
    std::printf("%s: %.3f of a core idle at %.1f frames a second, %.0f%% of them over a kept scene; %.1f frames a "
                "second over the %.0f ms it took to arrive\n",
                pszWhat, run.dShare, run.dIdleFps, 100.0 * run.dKeptShare, run.dArrivalFps, run.dArrivalMs);
}

void BM_IdleTitle(benchmark::State& state)
{
    IdleRun run;
    for (auto _ : state)
        run = MeasureIdle("ScreenTitle", false, false);
    Report(state, run, "idle title");
}
BENCHMARK(BM_IdleTitle)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_IdleTitleRecordedGl(benchmark::State& state)
{
    IdleRun run;
    for (auto _ : state)
        run = MeasureIdle("ScreenTitle", false, true);
    Report(state, run, "idle title, GL recorded");
}
BENCHMARK(BM_IdleTitleRecordedGl)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_IdleMainMenu(benchmark::State& state)
{
    IdleRun run;
    for (auto _ : state)
        run = MeasureIdle("ScreenMain", true, false);
    Report(state, run, "idle main menu");
}
BENCHMARK(BM_IdleMainMenu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_IdleMainMenuRecordedGl(benchmark::State& state)
{
    IdleRun run;
    for (auto _ : state)
        run = MeasureIdle("ScreenMain", true, true);
    Report(state, run, "idle main menu, GL recorded");
}
BENCHMARK(BM_IdleMainMenuRecordedGl)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The reference: the engine demo over the same span, in the window of the
// game's settings.
void BM_IdleTitleDemoReference(benchmark::State& state)
{
    for (auto _ : state)
    {
        const pid_t pid = StartHeadlessDemo();
        if (pid < 0)
        {
            state.SkipWithError("cannot start the engine demo");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(kDemoSettleSeconds));
        const double dShare = IdleShare(pid);
        StopChild(pid);
        if (dShare < 0.0)
        {
            state.SkipWithError("the engine demo ended early");
            return;
        }
        state.SetIterationTime(kIdleSeconds);
        state.counters["share_of_core"] = dShare;
        std::printf("engine demo: %.3f of a core\n", dShare);
    }
}
BENCHMARK(BM_IdleTitleDemoReference)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
