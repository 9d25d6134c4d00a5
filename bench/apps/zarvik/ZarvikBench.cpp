// The game program's start: wall time from launch to the front end's idle
// step, headless, in the data root (the generated one when the build has
// it, else an empty folder), against the legal screen's 5000 ms floor in the
// same run. The start cannot beat the floor; the ratio to it is the figure
// (its target is at most 1.5, and it grows with the data).
#include <benchmark/benchmark.h>

#include "support/HeadlessGame.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace
{
constexpr double kLegalFloorSeconds = 5.0;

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

// Seconds from launch to the front end; a negative value when it never got
// there. The program is closed afterwards as the desktop closes it.
double LaunchToFrontEnd(const std::string& root)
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
        if (ReadAll(logPath).find("GameFlow::StepFrontEndIdle") != std::string::npos)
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
    std::filesystem::remove(logPath);
    return dSeconds;
}

void BM_LaunchToFrontEnd(benchmark::State& state)
{
    const std::string root = DataRoot();
    for (auto _ : state)
    {
        const double dSeconds = LaunchToFrontEnd(root);
        if (dSeconds < 0.0)
        {
            state.SkipWithError("the game did not reach the front end");
            return;
        }
        state.SetIterationTime(dSeconds);
        state.counters["ratio_to_floor"] = dSeconds / kLegalFloorSeconds;
    }
}
BENCHMARK(BM_LaunchToFrontEnd)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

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
