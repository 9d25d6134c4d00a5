// The soak: the game program, headless, plays what a person plays in an
// hour, in a loop: the front end, a landscape editor session and three
// local matches against the computer, then the main menu again. It
// samples the program's resident memory and, after the first loop (which
// loads what every later loop uses), allows each loop's peak at most 5%
// above the loop before it: memory that grows with play (a leak, a cache
// or a log without a bound) fails it. A long run (label "long"): outside
// the test command, run by scripts/soak, which prints the figures.
//
// The matches play unpaced (an input script drives them, a thousand steps
// a frame): one round each, the player's side doing nothing, every turn of
// it running out on its clock, so the computer wins (or the sudden death
// ends it); the script's repeated "Select" closes the debriefing. The menus
// keep the display's pace. QOR_SOAK_LOOPS sets the loops (default 3, each
// some half an hour of game time).
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/FrontEndScriptWriter.h"
#include "support/HeadlessGame.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"

namespace Soak
{
constexpr uint32_t kMatchesPerLoop = 3;
// The longest a loop may take on a loaded machine; a guard, not a check.
constexpr uint32_t kSecondsPerLoop = 1800;

// The program's resident memory in kB, or 0 once it has gone.
uint64_t ResidentKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10);
    return 0;
}

// The number of the line the writer writes next (the title is line 1).
uint32_t NextLine(const FrontEndScriptWriter& w)
{
    return static_cast<uint32_t>(std::count(w.Text().begin(), w.Text().end(), '\n')) + 1;
}

// The front-end script: sign in, then the loops; the number of the last
// line of each loop (its return to the main menu) goes to pLoopEnds. The
// way out follows the last loop.
std::string FrontEndScript(uint32_t uLoops, std::vector<uint32_t>* pLoopEnds)
{
    FrontEndScriptWriter w("the soak: the editor and three matches against the computer, again and again");
    w.Key("Return", 20, 40);
    w.Gui("WaitScreen ScreenMain");
    for (uint32_t uLoop = 0; uLoop < uLoops; ++uLoop)
    {
        // A landscape editor session: its generated landscape, then back,
        // leaving it unsaved ("No").
        w.Gui("Activate Customisation");
        w.Gui("WaitScreen ScreenCustomise");
        w.Gui("Activate LandscapeEditor");
        w.Gui("WaitItem MainButton Visible");
        w.Gui("WaitItem TextLoading Hidden");
        w.Gui("WaitItem BuildingLandscape Hidden");
        w.Pass(30);
        w.Gui("Activate Back");
        w.Pass(30);
        w.Gui("Activate ButtonB");
        w.Gui("WaitScreen ScreenCustomise");
        // The customise screen stands once the editor has let it go.
        w.Pass(60);
        w.Gui("Activate Back");
        w.Gui("WaitScreen ScreenMain");
        for (uint32_t uMatch = 0; uMatch < kMatchesPerLoop; ++uMatch)
        {
            w.Gui("Activate Play");
            w.Gui("WaitScreen ScreenVsGameMode");
            w.Gui("Activate Deathmatch");
            w.Gui("WaitScreen ScreenVersusDeathMatch");
            w.Pass(25);
            // The first computer stable of the add list in the second slot
            // and a generated landscape, every match: the set-up entered
            // from the game modes starts again with the player's team alone.
            w.Key("Down", 6, 9);
            w.Key("Return", 15, 35);
            w.Key("Down", 6, 9);
            w.Key("Return", 15, 55);
            // The scheme's round of 20 minutes to win twice, turns of 60 s:
            // one round of 5 minutes instead, turns of 15 s (a press takes
            // each button to its next value, round the list), so a match
            // ends within some 10 minutes of game time (the sudden death
            // after the round's time ends what is left).
            for (const auto& [pszItem, nPresses] : {std::pair{"Wins", 2}, std::pair{"Round", 4}, std::pair{"Turn", 2}})
                for (int i = 0; i < nPresses; ++i)
                    w.Gui(std::string("Activate ") + pszItem);
            w.Gui("Activate Start");
            // The round on the landscape its chooser generates.
            w.Gui("WaitItem LoadButton Visible");
            w.Gui("WaitItem BuildingLandscape Hidden");
            w.Pass(20);
            w.Gui("Activate Continue");
            w.Gui("WaitScreen ScreenVersusDeathMatch");
            w.Pass(30);
            w.Gui("Back");
            w.Gui("WaitScreen ScreenVsGameMode");
            w.Gui("Back");
            if (uMatch + 1 == kMatchesPerLoop)
                pLoopEnds->push_back(NextLine(w));
            w.Gui("WaitScreen ScreenMain");
        }
        w.Pass(20);
    }
    w.Key("Escape", 6, 90);
    w.Key("Return", 6, 60);
    return w.Text();
}

// The match script: one part a match, each pressing "Select" for every
// player slot every ten seconds or so of the match (the game reads at most
// a mebibyte of script), which closes the debriefing soon after it stands
// (and does nothing in play); the parts reach past step 120000, some hour
// of game time, well past a match's end.
std::string MatchScript(uint32_t uMatches)
{
    // A press is 14 lines of at most 18 bytes.
    const uint32_t uPresses = 1000000u / (uMatches ? uMatches : 1u) / (14u * 18u);
    const uint32_t uEvery = std::max(300u, 120000u / std::max(uPresses, 1u));
    std::string part;
    for (uint32_t uStep = 200; uStep < 120000; uStep += uEvery)
        for (const char* pszValue : {"1", "0"})
            for (uint32_t uPlayer = 0; uPlayer < 7; ++uPlayer)
                part += std::to_string(uStep + (pszValue[0] == '0' ? 2 : 0)) + " " + std::to_string(uPlayer) +
                        " Select " + pszValue + "\n";
    std::string script;
    for (uint32_t u = 0; u < uMatches; ++u)
        script += (u ? "NextMatch\n" : "") + std::string("# match ") + std::to_string(u + 1) + "\n" + part;
    return script;
}

// The number of the last front-end script line the log says is done.
uint32_t LastLineDone(const std::string& log)
{
    const std::string key = "front-end script line ";
    const size_t uAt = log.rfind(key);
    return uAt == std::string::npos ? 0u : static_cast<uint32_t>(std::strtoul(log.c_str() + uAt + key.size(), nullptr, 10));
}
} // namespace Soak

TEST(Soak, LongRunAnHourOfMenusMatchesAndTheEditorKeepsItsMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an hour of play takes too long under the address sanitizer";
#endif
    if (!std::getenv("QOR_LONG_TESTS"))
        GTEST_SKIP() << "a long run: QOR_LONG_TESTS=1 ctest -L long (scripts/soak)";
    uint32_t uLoops = 3;
    if (const char* pszLoops = std::getenv("QOR_SOAK_LOOPS"))
        uLoops = std::max(2u, static_cast<uint32_t>(std::strtoul(pszLoops, nullptr, 10)));
    TempDir root, logs;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    std::vector<uint32_t> loopEnds;
    {
        std::ofstream out(root.Path() / "commondata/SoakFrontEnd.txt", std::ios::binary);
        out << Soak::FrontEndScript(uLoops, &loopEnds);
        std::ofstream match(root.Path() / "commondata/SoakMatches.txt", std::ios::binary);
        match << Soak::MatchScript(uLoops * Soak::kMatchesPerLoop);
    }
    ASSERT_TRUE(InsertGameOptions(root.Path(), "    ShowMovies = 0;\n"
                                               "    FrontEndScript = \"common:/SoakFrontEnd.txt\";\n"
                                               "    InputScript = \"common:/SoakMatches.txt\";\n"));
    const std::string runtime = (logs.Path() / "rt").string();
    std::filesystem::create_directories(runtime);
    const std::string logFile = logs.File("log.txt");
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = StartHeadlessGame(QOR_ZARVIK_PATH, root.Path().string(), logFile, runtime,
                                        (logs.Path() / "user").string());
    ASSERT_GT(pid, 0);

    // The peak of each loop, sampled twice a second until the program ends.
    std::vector<uint64_t> peaks(uLoops, 0);
    uint32_t uLoop = 0;
    const auto deadline = start + std::chrono::seconds(Soak::kSecondsPerLoop * uLoops);
    int nExit = -1;
    while (std::chrono::steady_clock::now() < deadline)
    {
        const uint64_t uKb = Soak::ResidentKb(pid);
        if (uKb == 0)
            break;
        const uint32_t uDone = Soak::LastLineDone(ScriptedMatch::ReadFile(logFile));
        while (uLoop + 1 < uLoops && uDone >= loopEnds[uLoop])
            ++uLoop;
        peaks[uLoop] = std::max(peaks[uLoop], uKb);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    nExit = ScriptedMatch::WaitOrKill(pid, std::chrono::steady_clock::now() + std::chrono::seconds(60));
    const std::string log = ScriptedMatch::ReadFile(logFile);
    const double dMinutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60.0;
    // The figures, for scripts/soak to print.
    const size_t uMatches = [&] {
        size_t n = 0;
        for (size_t at = log.find("FinalStateHash"); at != std::string::npos; at = log.find("FinalStateHash", at + 1))
            ++n;
        return n;
    }();
    std::printf("soak: %u loops, %zu matches, %.1f minutes by the clock\n", uLoops, uMatches, dMinutes);
    for (uint32_t u = 0; u < uLoops; ++u)
    {
        const double dMb = static_cast<double>(peaks[u]) / 1024.0;
        if (u == 0)
            std::printf("soak: loop 1 peak resident memory %.1f MB (the first loop loads what the others use)\n", dMb);
        else
            std::printf("soak: loop %u peak resident memory %.1f MB (%+.1f%% on the loop before)\n", u + 1, dMb,
                        peaks[u - 1] ? (static_cast<double>(peaks[u]) / static_cast<double>(peaks[u - 1]) - 1.0) * 100.0
                                     : 0.0);
    }
    std::fflush(stdout);
    EXPECT_EQ(nExit, 0) << log.substr(log.size() > 20000 ? log.size() - 20000 : 0);
    EXPECT_EQ(uMatches, static_cast<size_t>(uLoops * Soak::kMatchesPerLoop)) << "every match was played";
    EXPECT_EQ(log.find("waited too long"), std::string::npos);
    for (uint32_t u = 1; u < uLoops; ++u)
        EXPECT_LE(static_cast<double>(peaks[u]), static_cast<double>(peaks[u - 1]) * 1.05)
            << "loop " << u + 1 << " peaked at " << peaks[u] << " kB, the loop before at " << peaks[u - 1] << " kB";
}
