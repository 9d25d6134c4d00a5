// Half an hour of a match against the computer in the window: the game
// program, headless, walks the menus into a deathmatch of the player's team
// against the first computer stable, on a landscape made from its seed,
// and plays it at the display's pace (not a scripted run: every frame waits for
// the clock and the steps follow it), once drawing five frames a second and
// once fifteen, side by side, for thirty minutes of the clock from the
// match's start or until the match is over. The player does nothing but
// press Return now and then, which closes a round's end screen as a person
// waiting for the next round would; his turns run out on their clock. A
// long run (label "long"): run it by hand with
// QOR_LONG_TESTS=1 ctest --test-dir build -L long -R WindowMatch (or the test
// program with --gtest_filter=WindowMatch.LongRun*).
// QOR_WINDOW_MATCH_MINUTES sets the minutes (default 30).
//
// What a person watching would see go wrong: a computer turn in which the
// computer plays nothing, or plays only late in its turn; a turn that holds
// the match long past its time (a grub that never comes to rest); the
// program ending, or an assertion report. So: every computer turn plays
// its item (a shot, or a pass it chose) within two thirds of its turn time,
// unless the rules took the turn from its grub first; no computer turn
// lasts more than 30 s of game time past its turn time; turns keep coming;
// the program runs until it is stopped and makes no assertion report. The
// figures go to standard output.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/FrontEndScriptWriter.h"
#include "support/HeadlessGame.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"

namespace WindowMatch
{
// A computer turn's log line, from "AITurn " on ("AITurn team 1 grub 0
// item Bazooka damage 34 think 12 of 390 steps (3%) played at step 250 of
// 1818"): the steps the turn lasted, its thinking's share, the step it
// played at and the turn's time in steps.
struct Turn
{
    bool bTaken = false; // the rules took the turn before it could play
    bool bPlayed = false;
    uint32_t uSteps = 0;
    uint32_t uThinkShare = 0;
    uint32_t uPlayedAt = 0;
    uint32_t uTurnSteps = 0;
    std::string line;
};

std::vector<std::string> Lines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<Turn> Turns(const std::string& log)
{
    std::vector<Turn> turns;
    for (const std::string& line : Lines(log))
    {
        const size_t uAt = line.find("AITurn ");
        if (uAt == std::string::npos)
            continue;
        Turn t;
        t.line = line.substr(uAt);
        t.bTaken = t.line.find("played nothing: the turn was taken first") != std::string::npos;
        char szItem[64] = {};
        uint32_t uTeam = 0, uGrub = 0, uThink = 0;
        float fDamage = 0.0f;
        t.bPlayed = std::sscanf(t.line.c_str(),
                                "AITurn team %u grub %u item %63s damage %f think %u of %u steps (%u%%) played at "
                                "step %u of %u",
                                &uTeam, &uGrub, szItem, &fDamage, &uThink, &t.uSteps, &t.uThinkShare, &t.uPlayedAt,
                                &t.uTurnSteps) == 9;
        turns.push_back(t);
    }
    return turns;
}

// The longest wait by the clock (the milliseconds the program's log lines
// begin with) from one turn's start to the next within a round: a figure
// for the person's eye, which the machine's load stretches.
uint32_t LongestWaitMs(const std::string& log)
{
    uint32_t uLongest = 0, uLast = 0;
    bool bLast = false;
    for (const std::string& line : Lines(log))
    {
        if (line.find("RoundEndScreen shown") != std::string::npos)
            bLast = false;
        if (line.find("TurnLinks TurnStory") == std::string::npos)
            continue;
        const uint32_t uMs = static_cast<uint32_t>(std::strtoul(line.c_str(), nullptr, 10));
        if (bLast && uMs > uLast)
            uLongest = std::max(uLongest, uMs - uLast);
        uLast = uMs;
        bLast = true;
    }
    return uLongest;
}

size_t Count(const std::string& log, const char* pszText)
{
    size_t n = 0;
    for (size_t at = log.find(pszText); at != std::string::npos; at = log.find(pszText, at + 1))
        ++n;
    return n;
}

// The front-end script: sign in at the title, then a deathmatch against
// the first computer stable of the add list in the second slot, on the
// landscape the set-up makes from its seed (the chooser's screen left out:
// on a loaded machine it builds its previews for minutes), under the
// set-up's scheme (rounds of 20 minutes, turns of 60 s, two rounds to win);
// then Return for a moment every ten seconds, far past the half hour.
std::string FrontEndScript()
{
    FrontEndScriptWriter w("half an hour of a deathmatch against the computer, at the display's pace");
    w.Key("Return", 20, 40);
    w.Gui("WaitScreen ScreenMain");
    w.Gui("Activate Play");
    w.Gui("WaitScreen ScreenVsGameMode");
    w.Gui("Activate Deathmatch");
    w.Gui("WaitScreen ScreenVersusDeathMatch");
    w.Pass(25);
    w.Key("Down", 6, 9);
    w.Key("Return", 15, 35);
    w.Key("Down", 6, 9);
    w.Key("Return", 15, 55);
    w.Gui("Activate Start");
    w.Pass(600);
    for (int i = 0; i < 400; ++i)
        w.Key("Return", 12, 288);
    return w.Text();
}

struct WindowRun
{
    uint32_t uFramesPerSecond = 0;
    std::unique_ptr<TempDir> root, logs;
    std::string logFile;
    pid_t pid = -1;
    bool bStarted = false, bDone = false, bOver = false, bStopped = false;
    std::chrono::steady_clock::time_point matchStart{}, end{};
    int nExit = -1;
};
} // namespace WindowMatch

TEST(WindowMatch, LongRunTheComputerPlaysEveryTurnOfHalfAnHourAtFiveAndFifteenFramesASecond)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "half an hour of play takes too long under the address sanitizer";
#endif
    using Clock = std::chrono::steady_clock;
    if (!std::getenv("QOR_LONG_TESTS"))
        GTEST_SKIP() << "a long run: QOR_LONG_TESTS=1 ctest -L long -R WindowMatch";
    uint32_t uMinutes = 30;
    if (const char* pszMinutes = std::getenv("QOR_WINDOW_MATCH_MINUTES"))
        uMinutes = std::max(2u, static_cast<uint32_t>(std::strtoul(pszMinutes, nullptr, 10)));

    std::vector<WindowMatch::WindowRun> runs(2);
    runs[0].uFramesPerSecond = 5;
    runs[1].uFramesPerSecond = 15;
    for (WindowMatch::WindowRun& r : runs)
    {
        r.root = std::make_unique<TempDir>();
        r.logs = std::make_unique<TempDir>();
        if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, r.root->Path()))
            GTEST_SKIP() << "this build generates no data root";
        ASSERT_TRUE(InsertGameOptions(r.root->Path(), "    ShowMovies = 0;\n"
                                                      "    FrontEndScript = \"common:/WindowMatch.txt\";\n"));
        std::ofstream(r.root->Path() / "commondata/WindowMatch.txt", std::ios::binary) << WindowMatch::FrontEndScript();
        const std::string runtime = (r.logs->Path() / "rt").string();
        std::filesystem::create_directories(runtime);
        r.logFile = r.logs->File("log.txt");
        r.pid = StartHeadlessGame(QOR_ZARVIK_PATH, r.root->Path().string(), r.logFile, runtime,
                                  (r.logs->Path() / "user").string(),
                                  {"/LOG:ALL", "/CONFIG:root:/Default.cfg", "/WIN", "/W:160", "/H:96",
                                   "/REFRESH:" + std::to_string(r.uFramesPerSecond)});
        ASSERT_GT(r.pid, 0);
    }

    // Each run until its match has run the minutes, or the match is over
    // (the front end is back), or the program ends. The match must start
    // within ten minutes and all be done within the minutes and 20 more:
    // guards against a hang, not speed checks.
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::minutes(uMinutes + 20);
    const auto stop = [](WindowMatch::WindowRun& r) {
        kill(r.pid, SIGTERM);
        r.nExit = ScriptedMatch::WaitOrKill(r.pid, Clock::now() + std::chrono::seconds(60));
        r.bDone = true;
        r.end = Clock::now();
    };
    while (Clock::now() < deadline &&
           std::any_of(runs.begin(), runs.end(), [](const WindowMatch::WindowRun& r) { return !r.bDone; }))
    {
        for (WindowMatch::WindowRun& r : runs)
        {
            if (r.bDone)
                continue;
            int nStatus = 0;
            if (waitpid(r.pid, &nStatus, WNOHANG) == r.pid)
            {
                r.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
                r.bDone = true;
                r.end = Clock::now();
                continue;
            }
            const std::string log = ScriptedMatch::ReadFile(r.logFile);
            const size_t uRunning = log.find("GameFlow::StepMatchRunning");
            if (!r.bStarted && uRunning != std::string::npos)
            {
                r.bStarted = true;
                r.matchStart = Clock::now();
            }
            r.bOver = uRunning != std::string::npos &&
                      log.find("GameFlow::StepFrontEndEntered", uRunning) != std::string::npos;
            if (r.bOver || (r.bStarted && Clock::now() > r.matchStart + std::chrono::minutes(uMinutes)))
            {
                r.bStopped = true;
                stop(r);
            }
            else if (!r.bStarted && Clock::now() > start + std::chrono::minutes(10))
                stop(r);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    for (WindowMatch::WindowRun& r : runs)
        if (!r.bDone)
            stop(r);

    for (const WindowMatch::WindowRun& r : runs)
    {
        SCOPED_TRACE(std::to_string(r.uFramesPerSecond) + " frames a second");
        const std::string log = ScriptedMatch::ReadFile(r.logFile);
        const std::string tail = log.substr(log.size() > 20000 ? log.size() - 20000 : 0);
        ASSERT_TRUE(r.bStarted) << "the match never started\n" << tail;
        EXPECT_TRUE(r.bStopped) << "the program ended by itself, with " << r.nExit << "\n" << tail;
        EXPECT_EQ(WindowMatch::Count(log, "AssertionReport "), 0u) << tail;

        const std::vector<WindowMatch::Turn> turns = WindowMatch::Turns(log);
        uint32_t uPlayed = 0, uTaken = 0, uMaxShare = 0, uShareSum = 0, uLatest = 0, uLatestOf = 1, uLongest = 0;
        for (const WindowMatch::Turn& t : turns)
        {
            if (t.bTaken)
            {
                ++uTaken;
                continue;
            }
            EXPECT_TRUE(t.bPlayed) << t.line;
            if (!t.bPlayed)
                continue;
            ++uPlayed;
            EXPECT_LE(t.uPlayedAt * 3, t.uTurnSteps * 2) << t.line;
            // The world settles within 30 s of game time after a turn's time
            // at the latest; a grub that never comes to rest holds it longer.
            EXPECT_LE(t.uSteps, t.uTurnSteps + 909) << t.line;
            uLongest = std::max(uLongest, t.uSteps);
            uMaxShare = std::max(uMaxShare, t.uThinkShare);
            uShareSum += t.uThinkShare;
            if (uint64_t(t.uPlayedAt) * uLatestOf > uint64_t(uLatest) * t.uTurnSteps)
            {
                uLatest = t.uPlayedAt;
                uLatestOf = t.uTurnSteps;
            }
        }
        const double dMinutes = std::chrono::duration<double>(r.end - r.matchStart).count() / 60.0;
        const size_t uTurnsBegun = WindowMatch::Count(log, "TurnLinks TurnStory");
        // The turns keep coming: a turn lasts at most a minute and a half of
        // game time with its settling, and the steps keep up with the clock
        // to within a half at five frames a second on a loaded machine.
        EXPECT_GE(static_cast<double>(uTurnsBegun), dMinutes / 2.5) << tail;
        EXPECT_GT(uPlayed, 0u) << tail;
        std::printf("window match, %u frames a second: %.1f minutes of the match by the clock%s, %zu rounds' end "
                    "screens, %zu turns begun, %zu computer turns (%u played, %u taken by the rules first), the "
                    "latest play at step %u of %u, the longest computer turn %u steps, thinking %u%% of a turn at "
                    "most and %u%% on average, the longest wait from one turn's start to the next %.1f s by the "
                    "clock, %zu assertion reports\n",
                    r.uFramesPerSecond, dMinutes, r.bOver ? " (the match over)" : "",
                    WindowMatch::Count(log, "RoundEndScreen shown"), uTurnsBegun, turns.size(), uPlayed, uTaken,
                    uLatest, uLatestOf, uLongest, uMaxShare, uPlayed ? uShareSum / uPlayed : 0u,
                    WindowMatch::LongestWaitMs(log) / 1000.0, WindowMatch::Count(log, "AssertionReport "));
    }
    std::fflush(stdout);
}
