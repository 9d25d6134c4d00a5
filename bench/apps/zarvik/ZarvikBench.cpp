// The game program's start: wall time from launch to the title's first
// drawn frame (the log's "the front end's first frame is drawn": the first
// frame that draws the title's screens with at least a quarter of their
// light through the fade in from black), headless,
// in the data root (the generated one when the build has it, else an empty
// folder), against the legal screen's 5000 ms floor in the same run. The start cannot beat the floor; the ratio to it is the figure
// (its target is at most 1.3, and it grows with the data). Where the time
// goes is printed: the time before the game's clock starts (the program's
// loading, the graphics probe, the window) and each start-up step and flow
// step after it, from the log's millisecond stamps. And the title's idle
// cost against the engine demo's (below).
#include <benchmark/benchmark.h>

#include "support/HeadlessGame.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double kLegalFloorSeconds = 5.0;
// The line the game logs once it has drawn the title's first frame.
constexpr const char* kTitleDrawn = "the front end's first frame is drawn";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The data root the run uses, made when needed.
std::string DataRoot()
{
    const std::string generated = QOR_BENCH_DATA_ROOT;
    if (!generated.empty() && std::filesystem::is_directory(generated))
        return generated;
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "zarvik-bench-root";
    std::filesystem::create_directories(empty);
    return empty.string();
}

// The log's lines with their game-clock stamps ("  1234 | + Game | step").
struct Stamped
{
    double dMs;
    std::string text;
};
std::vector<Stamped> StampedLines(const std::string& log)
{
    std::vector<Stamped> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        const size_t bar = line.find(" | ");
        const size_t last = line.rfind(" | ");
        if (bar == std::string::npos || last == bar || line.find_first_not_of(" 0123456789") != bar + 1)
            continue;
        lines.push_back({std::atof(line.c_str()), line.substr(last + 3)});
    }
    return lines;
}

// Prints where the start's time went: before the clock, then every step
// that took at least 30 ms (the time from its line to the next).
void PrintSteps(const std::string& log, double dSeconds)
{
    const std::vector<Stamped> lines = StampedLines(log);
    if (lines.empty())
        return;
    double dIdle = -1.0;
    for (const Stamped& line : lines)
        if (line.text.find(kTitleDrawn) != std::string::npos)
        {
            dIdle = line.dMs;
            break;
        }
    if (dIdle < 0.0)
        return;
    std::printf("start-up to the title's first frame: %.0f ms\n", dSeconds * 1000.0);
    std::printf("  %-48s %7.0f ms\n", "(before the game's clock starts)", dSeconds * 1000.0 - dIdle);
    for (size_t i = 0; i + 1 < lines.size() && lines[i].dMs < dIdle; ++i)
    {
        const double dStep = lines[i + 1].dMs - lines[i].dMs;
        if (dStep >= 30.0)
            std::printf("  %-48s %7.0f ms\n", lines[i].text.substr(0, 48).c_str(), dStep);
    }
}

// Seconds from launch to the title's first frame; a negative value when it
// never got there. The program is closed afterwards as the desktop closes it. The log
// is handed back for its steps.
double LaunchToTitle(const std::string& root, std::string* pLog)
{
    const std::string logPath = (std::filesystem::temp_directory_path() / "zarvik-bench.log").string();
    const std::filesystem::path runtimePath = std::filesystem::temp_directory_path() / "zarvik-bench-runtime";
    std::filesystem::create_directories(runtimePath);
    const std::string runtimeDir = runtimePath.string();
    std::string program = QOR_BENCH_ZARVIK_PATH;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = StartHeadlessGame(program, root, logPath, runtimeDir, (runtimePath / "user").string());
    if (pid < 0)
        return -1.0;
    double dSeconds = -1.0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(120))
    {
        if (ReadAll(logPath).find(kTitleDrawn) != std::string::npos)
        {
            dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        int nStatus = 0;
        if (waitpid(pid, &nStatus, WNOHANG) == pid)
            return -1.0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGTERM);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    *pLog = ReadAll(logPath);
    std::filesystem::remove(logPath);
    return dSeconds;
}

void BM_LaunchToTitle(benchmark::State& state)
{
    const std::string root = DataRoot();
    for (auto _ : state)
    {
        std::string log;
        const double dSeconds = LaunchToTitle(root, &log);
        if (dSeconds < 0.0)
        {
            state.SkipWithError("the game did not draw its title");
            return;
        }
        state.SetIterationTime(dSeconds);
        state.counters["ratio_to_floor"] = dSeconds / kLegalFloorSeconds;
        PrintSteps(log, dSeconds);
    }
}
BENCHMARK(BM_LaunchToTitle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// What the title costs while nobody touches anything: the process's
// processor time (user + system, all its threads) over kIdleSeconds once
// the title has been up kIdleSettleSeconds (its fade in done), as a share of
// one core (the target: at most 0.5 on two cores with a software
// renderer), against the engine demo's over the same span in the same
// window, whose scene turns without rest.
constexpr int kIdleSettleSeconds = 3;
constexpr int kIdleSeconds = 10;

// The processor seconds a live process has used, or a negative value.
double ProcessorSeconds(pid_t pid)
{
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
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

// The share of a core the process used over kIdleSeconds after the settling
// time, or a negative value when it ended first.
double IdleShare(pid_t pid)
{
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSettleSeconds));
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
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
}

void BM_IdleTitle(benchmark::State& state)
{
    const std::string root = DataRoot();
    const std::string logPath = (std::filesystem::temp_directory_path() / "zarvik-bench-idle.log").string();
    const std::filesystem::path runtimePath = std::filesystem::temp_directory_path() / "zarvik-bench-idle-runtime";
    std::filesystem::create_directories(runtimePath);
    for (auto _ : state)
    {
        const pid_t pid = StartHeadlessGame(QOR_BENCH_ZARVIK_PATH, root, logPath, runtimePath.string(),
                                            (runtimePath / "user").string());
        if (pid < 0)
        {
            state.SkipWithError("cannot start the game program");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        bool bTitle = false;
        while (!bTitle && std::chrono::steady_clock::now() - start < std::chrono::seconds(120))
        {
            bTitle = ReadAll(logPath).find(kTitleDrawn) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const double dShare = bTitle ? IdleShare(pid) : -1.0;
        StopChild(pid);
        if (dShare < 0.0)
        {
            state.SkipWithError("the game did not stay at its title");
            return;
        }
        state.SetIterationTime(kIdleSeconds);
        state.counters["share_of_core"] = dShare;
        std::printf("idle title: %.3f of a core\n", dShare);
    }
    std::filesystem::remove(logPath);
}
BENCHMARK(BM_IdleTitle)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The reference: the engine demo over the same span, in the window of the
// game's settings.
void BM_IdleTitleDemoReference(benchmark::State& state)
{
    for (auto _ : state)
    {
        const pid_t pid = fork();
        if (pid == 0)
        {
            const int nNull = open("/dev/null", O_WRONLY);
            if (nNull < 0 || dup2(nNull, 1) < 0 || dup2(nNull, 2) < 0)
                _exit(126);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            execl(QOR_BENCH_DEMO_PATH, QOR_BENCH_DEMO_PATH, "/WIN", "/W:1280", "/H:720", nullptr);
            _exit(127);
        }
        if (pid < 0)
        {
            state.SkipWithError("cannot start the engine demo");
            return;
        }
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

// The reference: the legal screen's floor itself.
void BM_LegalScreenFloor(benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(5000));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_LegalScreenFloor)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
