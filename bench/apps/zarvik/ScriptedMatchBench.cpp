// The scripted match's logical steps per second: the game program plays the
// generated two-team level headless from an input script with its fixed,
// unpaced frames; the match's wall time is read from the log's stamps of
// the flow steps that enter and leave it. The reference, in the same run, is
// the same number of steps of the game task tree with managers that do
// nothing. Reported: the ratio of the match's time to the reference's and
// the logical steps per 33 ms of wall time (the target: at least 20).
#include <benchmark/benchmark.h>

#include "support/HeadlessGame.h"
#include "support/ScriptedMatch.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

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
using namespace ScriptedMatch;

// Nobody ends a turn early (the script walks and aims but fires nothing):
// the match plays this many steps.
constexpr uint32_t kMatchSteps = kFirstTurnStep + kTurns * kTurnSteps;
constexpr uint32_t kManagers = 40;

// The log's millisecond stamp of the line holding the mark, -1 if none.
double StampOf(const std::string& log, const char* pszMark)
{
    const size_t at = log.find(pszMark);
    if (at == std::string::npos)
        return -1.0;
    const size_t start = log.rfind('\n', at);
    return std::atof(log.c_str() + (start == std::string::npos ? 0 : start + 1));
}

// The stamp of the mark's n-th line (0 the first), -1 if there are fewer.
double StampOfNth(const std::string& log, const char* pszMark, uint32_t uNth)
{
    size_t at = log.find(pszMark);
    for (uint32_t u = 0; u < uNth && at != std::string::npos; ++u)
        at = log.find(pszMark, at + 1);
    if (at == std::string::npos)
        return -1.0;
    const size_t start = log.rfind('\n', at);
    return std::atof(log.c_str() + (start == std::string::npos ? 0 : start + 1));
}

// The game program run headless over the run folder's root, whose options
// were edited (bAsked) to ask for its match: its exit code (after at most
// 300 s) and its log; false with the failure when it cannot run.
bool RunGame(const std::filesystem::path& dir, bool bAsked, int* pnExit, std::string* pLog, std::string* pFailure)
{
    if (!bAsked)
    {
        *pFailure = "cannot edit the game options in " + dir.string();
        return false;
    }
    const std::string logPath = (dir / "log.txt").string();
    const pid_t pid = StartHeadlessGame(QOR_BENCH_ZARVIK_PATH, (dir / "root").string(), logPath, (dir / "runtime").string(),
                                        (dir / "user").string());
    if (pid < 0)
    {
        *pFailure = "cannot start the game program";
        return false;
    }
    *pnExit = WaitOrKill(pid, std::chrono::steady_clock::now() + std::chrono::seconds(300));
    *pLog = ReadFile(logPath);
    return true;
}

struct MatchRun
{
    double dSeconds = -1.0;
    // Why there is no time: empty when the match played through.
    std::string failure;
};

// The seconds the match ran, or why it did not play through (the run's
// folder and log are then kept for a look).
MatchRun PlayMatch()
{
    MatchRun run;
    const std::filesystem::path dir = MakeRunFolder(QOR_BENCH_DATA_ROOT, "zarvik-bench-match", &run.failure);
    if (dir.empty())
        return run;
    const std::string logPath = (dir / "log.txt").string();
    int nExit = 0;
    std::string log;
    if (!RunGame(dir, AskForMatch(dir / "root", InputScript(1, false)), &nExit, &log, &run.failure))
        return run;
    const double dIn = StampOf(log, "GameFlow::StepMatchRunning");
    const double dOut = StampOf(log, "GameFlow::StepMatchOver");
    if (nExit != 0 || dIn < 0.0 || dOut <= dIn || log.find("FinalStateHash") == std::string::npos)
    {
        run.failure = "the scripted match did not play through (exit code " + std::to_string(nExit) +
                      "; 137 after the 300 s limit): see " + logPath;
        return run;
    }
    std::filesystem::remove_all(dir);
    run.dSeconds = (dOut - dIn) / 1000.0;
    return run;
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
    MatchRun match;
    double dEmpty = 0.0;
    for (auto _ : state)
    {
        match = PlayMatch();
        dEmpty = EmptyTreeSteps();
    }
    if (!match.failure.empty())
    {
        state.SkipWithError(match.failure.c_str());
        return;
    }
    state.counters["match_steps"] = kMatchSteps;
    state.counters["match_s"] = match.dSeconds;
    state.counters["steps_per_33ms"] = kMatchSteps / (match.dSeconds / 0.033);
    state.counters["ratio_to_empty_tree"] = dEmpty > 0.0 ? match.dSeconds / dEmpty : 0.0;
}
BENCHMARK(BM_ScriptedMatchStepsAgainstEmptyTree)->Iterations(1)->Unit(benchmark::kSecond);

// A match of four turns, then the view of the replay in temporary slot 2
// (kept through the player's replay file first): the steps per second of
// each, from the log's stamps of entering and leaving each match (the view
// left at its end step).
struct ViewRun
{
    double dMatchStepsPerSecond = 0.0;
    double dViewStepsPerSecond = 0.0;
    uint32_t uViewSteps = 0;
    std::string failure;
};

ViewRun PlayMatchAndView()
{
    ViewRun run;
    const std::filesystem::path dir = MakeRunFolder(QOR_BENCH_DATA_ROOT, "zarvik-bench-view", &run.failure);
    if (dir.empty())
        return run;
    const std::string logPath = (dir / "log.txt").string();
    constexpr uint32_t kViewTurns = 4;
    // Shots fired: a turn records from its first shot.
    int nExit = 0;
    std::string log;
    if (!RunGame(dir,
                 AskForMatch(dir / "root", InputScript(1, true), "    ShowMovies = 0;\n    ViewReplay = 2;\n", kViewTurns),
                 &nExit, &log, &run.failure))
        return run;
    const double dIn = StampOfNth(log, "GameFlow::StepMatchRunning", 0);
    const double dOut = StampOfNth(log, "GameFlow::StepMatchOver", 0);
    const double dViewIn = StampOfNth(log, "GameFlow::StepMatchRunning", 1);
    // The view's end leaves its match within a few steps.
    const double dViewEnd = StampOfNth(log, "GameFlow::StepMatchOver", 1);
    const size_t uView = log.find("ReplayView step ");
    run.uViewSteps = uView == std::string::npos ? 0u : static_cast<uint32_t>(std::atoi(log.c_str() + uView + 16));
    if (nExit != 0 || dIn < 0.0 || dOut <= dIn || dViewIn <= dOut || dViewEnd <= dViewIn || run.uViewSteps == 0)
    {
        run.failure = "the match and its replay's view did not play through (exit code " + std::to_string(nExit) +
                      "): see " + logPath;
        return run;
    }
    std::filesystem::remove_all(dir);
    // Each turn lasts its period from its lines: the match about this long.
    run.dMatchStepsPerSecond = (kFirstTurnStep + kViewTurns * kFiringTurnSteps) / ((dOut - dIn) / 1000.0);
    run.dViewStepsPerSecond = run.uViewSteps / ((dViewEnd - dViewIn) / 1000.0);
    return run;
}

void BM_ReplayViewStepsAgainstItsMatch(benchmark::State& state)
{
    ViewRun run;
    for (auto _ : state)
        run = PlayMatchAndView();
    if (!run.failure.empty())
    {
        state.SkipWithError(run.failure.c_str());
        return;
    }
    state.counters["match_steps_per_s"] = run.dMatchStepsPerSecond;
    state.counters["view_steps"] = run.uViewSteps;
    state.counters["view_steps_per_s"] = run.dViewStepsPerSecond;
    state.counters["ratio_view_to_match"] = run.dViewStepsPerSecond / run.dMatchStepsPerSecond;
}
BENCHMARK(BM_ReplayViewStepsAgainstItsMatch)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
