// The scripted online run: two game processes on this machine play one
// match in lockstep over the platform's local target ("OnlineRun" = "host"
// and "join"). Each has its own copy of the data root, whose local target
// file gives it its own player and device and names the one registry folder
// both share, and its own user-data folder. The host announces the match,
// the joiner finds it and joins, the host's level becomes the match both
// play, and each plays its own player's turns from its own input script.
// Both must log the same synchronisation tests after every turn, read every
// input page in its step, and end in the same state.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/HeadlessGame.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

bool CopyGeneratedRoot(const TempDir& root);

namespace
{
namespace fs = std::filesystem;

// The turns the run plays: the host's team first, then the joiner's.
constexpr uint32_t kOnlineTurns = 2;
// The game-time step of each turn's first line: the first turn begins when
// the match has placed its grubs; the second once the first turn's shot,
// its retreat and the synchronisation after it are over.
constexpr uint32_t kTurnLineSteps[kOnlineTurns] = {116, 390};

// One side's input script: its own player (player 0 of its machine) takes
// the shotgun, walks, aims and fires in its own turn.
std::string SideScript(uint32_t uTurn)
{
    const uint32_t s = kTurnLineSteps[uTurn];
    std::string text = "# the online run, turn " + std::to_string(uTurn + 1) + "\n";
    const auto line = [&](uint32_t uStep, const char* pszChannel, int nValue) {
        text += std::to_string(uStep) + " 0 " + pszChannel + " " + std::to_string(nValue) + "\n";
    };
    line(s + 1, "ToggleGadget3", 1);
    line(s + 3, "ToggleGadget3", 0);
    line(s + 5, "WalkLeftRight", uTurn == 0 ? 1 : -1);
    line(s + 20, "WalkLeftRight", 0);
    line(s + 30, "AimUpDown", 1);
    line(s + 40, "AimUpDown", 0);
    line(s + 50, "Fire", 1);
    line(s + 52, "Fire", 0);
    return text;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ReplaceIn(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    return true;
}

// This side's player and device in the local target file, and the shared
// registry; a lost device is noticed within the run's time.
bool SetIdentity(const fs::path& root, const fs::path& registry, uint32_t uSide)
{
    const fs::path file = root / "commondata/PlatformLocal.txt";
    std::string text = ReadText(file);
    const std::string n = std::to_string(uSide + 1);
    const bool bEdited =
        ReplaceIn(text, "login_code = 1;", "login_code = " + n + ";") &&
        ReplaceIn(text, "gamer_code = 4096;", "gamer_code = " + std::to_string(4096 + uSide) + ";") &&
        ReplaceIn(text, "gamer_name = \"Player One\";", "gamer_name = \"Side" + n + "\";\n        device_code = " +
                                                           std::to_string(1000 + uSide) + ";") &&
        ReplaceIn(text, "    max_players = 4;", "    max_players = 4;\n    registry_folder = \"" + registry.string() + "\";") &&
        ReplaceIn(text, "socket_recv_death = 10000;", "socket_recv_death = 3000;");
    std::ofstream out(file, std::ios::binary);
    out << text;
    return bEdited && static_cast<bool>(out);
}

// The children still running are killed and reaped on every way out.
struct Children
{
    std::vector<pid_t> pids;
    ~Children()
    {
        for (pid_t pid : pids)
            if (pid > 0)
            {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
    }
};

struct SideRun
{
    int nExitCode = -1;
    std::string log;
    std::vector<std::string> syncTests;
    std::vector<std::string> trace;
    std::string hash;
};

SideRun Read(const std::string& log, int nExitCode)
{
    SideRun run;
    run.nExitCode = nExitCode;
    run.log = log;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("SyncTest ", 0) == 0)
            run.syncTests.push_back(line);
        else if (line.rfind("TurnTrace ", 0) == 0)
            run.trace.push_back(line);
        else if (line.rfind("FinalStateHash ", 0) == 0)
            run.hash = line.substr(15);
    }
    return run;
}
} // namespace

TEST(OnlineRun, TwoProcessesPlayOneMatchInLockstepAndEndInTheSameState)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a match paced at the game's clock takes too long under the address sanitizer";
#endif
    TempDir host, join, shared;
    if (!CopyGeneratedRoot(host))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(CopyGeneratedRoot(join));
    const fs::path registry = shared.Path() / "registry";
    fs::create_directories(registry);
    const TempDir* apRoots[2] = {&host, &join};
    const char* apszModes[2] = {"host", "join"};
    for (uint32_t i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(SetIdentity(apRoots[i]->Path(), registry, i));
        ASSERT_TRUE(ScriptedMatch::AskForMatch(apRoots[i]->Path(), SideScript(i),
                                               std::string("    ShowMovies = 0;\n    OnlineRun = \"") + apszModes[i] +
                                                   "\";\n" + kNoLegalFloor,
                                               kOnlineTurns));
    }

    Children children;
    for (uint32_t i = 0; i < 2; ++i)
    {
        const std::string side = apszModes[i];
        const std::string runtime = (shared.Path() / ("rt-" + side)).string();
        fs::create_directories(runtime);
        children.pids.push_back(StartHeadlessGame(
            QOR_ZARVIK_PATH, apRoots[i]->Path().string(), shared.File("log-" + side + ".txt"), runtime,
            (shared.Path() / ("user-" + side)).string(),
            {"/CONFIG:root:/Default.cfg", "/LOG:ALL", "/WIN", "/W:160", "/H:96"}));
        ASSERT_GT(children.pids.back(), 0);
    }
    // Some 30 s on a quiet machine (the match is paced at the game's clock);
    // a loaded one stretches every step, so the limit leaves room.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    SideRun runs[2];
    for (uint32_t i = 0; i < 2; ++i)
    {
        const int nExit = ScriptedMatch::WaitOrKill(children.pids[i], deadline);
        children.pids[i] = -1;
        runs[i] = Read(ReadText(shared.File(std::string("log-") + apszModes[i] + ".txt")), nExit);
    }

    // A side that failed is told with both logs: the other one says why as
    // often as its own does.
    ASSERT_TRUE(runs[0].nExitCode == 0 && runs[1].nExitCode == 0)
        << "host exit " << runs[0].nExitCode << ", joiner exit " << runs[1].nExitCode << "\n---- host:\n"
        << runs[0].log << "\n---- joiner:\n"
        << runs[1].log;
    for (const SideRun& run : runs)
    {
        ASSERT_EQ(run.trace.size(), kOnlineTurns) << run.log;
        EXPECT_EQ(run.log.find("unread input"), std::string::npos) << run.log;
        EXPECT_FALSE(run.syncTests.empty()) << run.log;
        EXPECT_EQ(run.hash.size(), 8u) << run.log;
        // Each side's turn was played from its own script: the shotgun taken
        // and fired.
        for (uint32_t t = 0; t < run.trace.size(); ++t)
            EXPECT_EQ(run.trace[t].rfind("TurnTrace turn " + std::to_string(t + 1) + " team " + std::to_string(t) +
                                             " grub 0 item Shotgun ",
                                         0),
                      0u)
                << run.trace[t];
        EXPECT_EQ(run.log.find("AssertionReport"), std::string::npos) << run.log;
    }
    EXPECT_NE(runs[0].log.find("OnlineRun team 0 rival Side1"), std::string::npos) << runs[0].log;
    EXPECT_NE(runs[1].log.find("OnlineRun team 0 rival Side1"), std::string::npos) << runs[1].log;
    // The tests of the turns both took part in, line for line (the side that
    // leaves first may miss the other's test after the last turn).
    const size_t uCommon = std::min(runs[0].syncTests.size(), runs[1].syncTests.size());
    for (size_t i = 0; i < uCommon; ++i)
        EXPECT_EQ(runs[0].syncTests[i], runs[1].syncTests[i]) << i;
    // A test at the match's start and one after the first turn, each with
    // both devices' hashes, all agreed.
    EXPECT_GE(uCommon, 4u);
    for (const std::string& line : runs[0].syncTests)
        EXPECT_NE(line.find(" agreed 1"), std::string::npos) << line;
    EXPECT_EQ(runs[0].trace, runs[1].trace);
    EXPECT_EQ(runs[0].hash, runs[1].hash);
}
