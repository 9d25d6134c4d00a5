// The game program's start: wall time from launch to the title's first
// drawn frame (the log's "the front end's first frame is drawn": the first
// frame that draws the title's screens with at least a quarter of their
// light through the fade in from black), headless,
// in the data root (the generated one when the build has it, else an empty
// folder), against the legal screen's 5000 ms floor in the same run. The start cannot beat the floor; the ratio to it is the figure
// (its target is at most 1.3, and it grows with the data). Where the time
// goes is printed: the time before the game's clock starts (the program's
// loading, the graphics probe, the window) and each start-up step and flow
// step after it, from the log's millisecond stamps. (The idle front end's
// cost is IdleFrontEndBench.cpp's.)
#include <benchmark/benchmark.h>

#include "support/HeadlessGame.h"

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
