// The scripted match's logical steps per second: the game program plays the
// generated two-team level headless from an input script with its fixed,
// unpaced frames; the match's wall time is read from the log's stamps of
// the flow steps that enter and leave it. The reference, in the same run, is
// the same number of steps of the game task tree with managers that do
// nothing. Reported: the ratio of the match's time to the reference's and
// the logical steps per 33 ms of wall time (the target: at least 20).
#include <benchmark/benchmark.h>

#include "support/HeadlessGame.h"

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

#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskObject.h"

namespace
{
class EmptyManager : public TaskObject
{
    QOR_DECLARE_CLASS(EmptyManager)
public:
    int32_t LogicalUpdate(uint32_t) override { return 33; }
};
} // namespace

QOR_IMPLEMENT_CLASS(EmptyManager, TaskObject, nullptr, nullptr)

namespace
{
constexpr uint32_t kTurns = 20;
// Nobody ends a turn early: the first runs from this step and each lasts
// its 30 s and the steps between turns, so the match plays this many steps.
constexpr uint32_t kFirstTurnStep = 116;
constexpr uint32_t kTurnSteps = 1016;
constexpr uint32_t kMatchSteps = kFirstTurnStep + kTurns * kTurnSteps;
constexpr uint32_t kManagers = 40;

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The log's millisecond stamp of the line holding the mark, -1 if none.
double StampOf(const std::string& log, const char* pszMark)
{
    const size_t at = log.find(pszMark);
    if (at == std::string::npos)
        return -1.0;
    const size_t start = log.rfind('\n', at);
    return std::atof(log.c_str() + (start == std::string::npos ? 0 : start + 1));
}

// Seconds the match ran, -1 when it did not play through.
double PlayMatch()
{
    const std::string generated = QOR_BENCH_DATA_ROOT;
    if (generated.empty() || !std::filesystem::is_directory(generated))
        return -1.0;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zarvik-bench-match";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy(generated, dir / "root", std::filesystem::copy_options::recursive);
    const std::filesystem::path options = dir / "root/commondata/Scripts/GameOptions.txt";
    std::string text = ReadAll(options);
    text.insert(text.rfind('}'), "    AutoExec = true;\n    Level = \"common:/Levels/ScriptedMatch.txt\";\n"
                                 "    InputScript = \"common:/ScriptedInput.txt\";\n    PlayTurns = 20;\n");
    std::ofstream(options, std::ios::binary) << text;
    std::string script;
    for (uint32_t t = 0; t < kTurns; ++t)
    {
        const uint32_t s = kFirstTurnStep + t * kTurnSteps;
        const std::string p = " " + std::to_string(t % 2) + " ";
        script += std::to_string(s + 5) + p + "WalkLeftRight 1\n" + std::to_string(s + 20) + p + "WalkLeftRight 0\n" +
                  std::to_string(s + 30) + p + "AimUpDown 1\n" + std::to_string(s + 40) + p + "AimUpDown 0\n";
    }
    std::ofstream(dir / "root/commondata/ScriptedInput.txt", std::ios::binary) << script;
    std::filesystem::create_directories(dir / "runtime");
    const std::string logPath = (dir / "log.txt").string();
    const pid_t pid = StartHeadlessGame(QOR_BENCH_ZARVIK_PATH, (dir / "root").string(), logPath, (dir / "runtime").string());
    if (pid < 0)
        return -1.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    int nStatus = 0;
    while (waitpid(pid, &nStatus, WNOHANG) != pid)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &nStatus, 0);
            return -1.0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string log = ReadAll(logPath);
    std::filesystem::remove_all(dir);
    const double dIn = StampOf(log, "GameFlow::StepMatchRunning");
    const double dOut = StampOf(log, "GameFlow::StepMatchOver");
    if (dIn < 0.0 || dOut <= dIn || log.find("FinalStateHash") == std::string::npos)
        return -1.0;
    return (dOut - dIn) / 1000.0;
}

// Seconds for the match's steps of a tree of managers that do nothing.
double EmptyTreeSteps()
{
    TaskMan* pTaskMan = static_cast<TaskMan*>(TaskMan::QorCreate());
    pTaskMan->AddRef();
    EmptyManager* pRoot = static_cast<EmptyManager*>(EmptyManager::QorCreate());
    pTaskMan->SetRoot(pRoot);
    for (uint32_t i = 0; i < kManagers; ++i)
        pTaskMan->AddChild(pRoot, static_cast<EmptyManager*>(EmptyManager::QorCreate()));
    const auto start = std::chrono::steady_clock::now();
    uint32_t t = 0;
    for (uint32_t i = 0; i < kMatchSteps; ++i, t += 33)
        benchmark::DoNotOptimize(pTaskMan->LogicalUpdate(t));
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pTaskMan->RemoveChildren(pRoot);
    pTaskMan->SetRoot(nullptr);
    pTaskMan->Release();
    return dSeconds;
}

void BM_ScriptedMatchStepsAgainstEmptyTree(benchmark::State& state)
{
    double dMatch = -1.0, dEmpty = 0.0;
    for (auto _ : state)
    {
        dMatch = PlayMatch();
        dEmpty = EmptyTreeSteps();
    }
    if (dMatch <= 0.0)
    {
        state.SkipWithError("the scripted match did not play through (no generated data root?)");
        return;
    }
    state.counters["match_steps"] = kMatchSteps;
    state.counters["match_s"] = dMatch;
    state.counters["steps_per_33ms"] = kMatchSteps / (dMatch / 0.033);
    state.counters["ratio_to_empty_tree"] = dEmpty > 0.0 ? dMatch / dEmpty : 0.0;
}
BENCHMARK(BM_ScriptedMatchStepsAgainstEmptyTree)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
