// The scripted online run: two game processes on this machine play one
// match in lockstep over the platform's local target ("OnlineRun" = "host"
// and "join"). Each has its own copy of the data root, whose local target
// file gives it its own player and device and names the one registry folder
// both share, and its own user-data folder. The host announces the match,
// the joiner finds it and joins, the host's level becomes the match both
// play, and each plays its own player's turns from its own input script.
// Both must log the same synchronisation tests after every turn, read every
// input page in its step (also when the other side's pages come in the
// middle of a pump), and end in the same state. When the lead's process is
// killed in its turn, the tail ends the turn at once and says who has left.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/HeadlessGame.h"
#include "support/LocalOnline.h"
#include "support/OnlineService.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

bool CopyGeneratedRoot(const TempDir& root);

namespace
{
namespace fs = std::filesystem;
using LocalOnline::ReplaceIn;

// The turns the long run plays, the host's team and the joiner's by turns
// (2 turns take some 20 s of game time, 10 some 62 s).
constexpr uint32_t kOnlineTurns = 10;
// The game-time step (game time / 33) of each turn's first line. The first
// turn begins at step 77, once the match has placed its grubs; each later
// one 154 steps after the first line of the turn before (the shot, the
// grub's one-second retreat, the synchronisation and the next grub's way to
// the hot seat take that long). Each turn's lines come 30 steps after it
// has begun: a line before it would be lost, and a turn that waited for its
// clock would shift every later turn off its lines.
constexpr uint32_t kFirstLineStep = 116;
constexpr uint32_t kTurnLineSpacing = 154 + 30;
constexpr uint32_t TurnLineStep(uint32_t uTurn)
{
    return kFirstLineStep + uTurn * kTurnLineSpacing;
}

// One side's input script: its own player (player 0 of its machine) takes
// the shotgun, steps, aims and fires in each of its own turns (the host's
// team plays the odd turns counted from 1, the joiner's the even ones).
std::string SideScript(uint32_t uSide)
{
    std::string text = "# the online run, side " + std::to_string(uSide + 1) + "\n";
    for (uint32_t t = uSide; t < kOnlineTurns; t += 2)
    {
        const uint32_t s = TurnLineStep(t);
        const auto line = [&](uint32_t uStep, const char* pszChannel, int nValue) {
            text += std::to_string(uStep) + " 0 " + pszChannel + " " + std::to_string(nValue) + "\n";
        };
        // Each grub steps toward the other island and back by turns, so it
        // stays on its own.
        const int nWalk = ((t / 2) % 2 == 0) == (uSide == 0) ? 1 : -1;
        line(s + 1, "ToggleGadget3", 1);
        line(s + 3, "ToggleGadget3", 0);
        line(s + 5, "WalkLeftRight", nWalk);
        line(s + 10, "WalkLeftRight", 0);
        line(s + 12, "AimUpDown", 1);
        line(s + 16, "AimUpDown", 0);
        line(s + 18, "Fire", 1);
        line(s + 20, "Fire", 0);
    }
    return text;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// This side's player and device in the local target file, and the shared
// registry.
bool SetIdentity(const fs::path& root, const fs::path& registry, uint32_t uSide)
{
    return LocalOnline::SetIdentity(root, registry, uSide);
}

// The scripted match with one-second retreats, so that ten turns with a
// shot each fit in a short run: the level's retreat times (one per item)
// are 3 s.
bool ShortenRetreats(const fs::path& root)
{
    const fs::path file = root / "commondata/Levels/ScriptedMatch.txt";
    std::string text = ReadText(file);
    const size_t at = text.find("RetreatTimes =");
    const size_t end = at == std::string::npos ? at : text.find('}', at);
    if (end == std::string::npos)
        return false;
    uint32_t uItems = 0;
    for (size_t i = text.find("Item = 3;", at); i != std::string::npos && i < end; i = text.find("Item = 3;", i))
    {
        text.replace(i, 9, "Item = 1;");
        ++uItems;
    }
    std::ofstream out(file, std::ios::binary);
    out << text;
    return uItems > 0 && static_cast<bool>(out);
}

// This side's player on the online target: the account and persona of
// "Side<n>" with its key file, the test's service, a short liveness, and the datagrams
// between the two made lossy (10 % lost, 25 % held back behind later ones,
// 5 % sent twice), each side with its own seed.
bool SetSteamIdentity(const fs::path& root, TestOnlineService& service, uint32_t uSide)
{
    const fs::path file = root / "commondata/PlatformSteam.txt";
    std::string text = ReadText(file);
    const std::string n = std::to_string(uSide + 1);
    const std::string key = service.KeyFile("side" + n);
    const bool bEdited =
        !key.empty() &&
        LocalOnline::ReplaceIn(text, "address = \"tcp:127.0.0.1:6379\";", "address = \"" + service.Address() + "\";") &&
        LocalOnline::ReplaceIn(text, "password_file;", "password_file = \"" + key + "\";") &&
        LocalOnline::ReplaceIn(text, "account = \"player1\";", "account = \"side" + n + "\";") &&
        LocalOnline::ReplaceIn(text, "persona = \"Player One\";", "persona = \"Side" + n + "\";") &&
        LocalOnline::ReplaceIn(text, "        peer_address = \"127.0.0.1\";",
                  "        peer_address = \"127.0.0.1\";\n        liveness_ms = 3000;\n        impairment =\n        {\n"
                  "            loss = 10;\n            reorder = 25;\n            duplicate = 5;\n            seed = " +
                      std::to_string(7 + uSide) + ";\n        }") &&
        LocalOnline::ReplaceIn(text, "socket_recv_death = 10000;", "socket_recv_death = 5000;");
    std::ofstream out(file, std::ios::binary);
    out << text;
    return bEdited && static_cast<bool>(out);
}

// The children still running are killed and reaped on every way out.
using LocalOnline::Children;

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

const char* const c_apszModes[2] = {"host", "join"};
// The joiner's line for a search that ended with no match.
const char* const c_pszEmptySearch = "OnlineRun join: no match found yet; searching again";

// The two sides of a run: their data roots, the registry both share, their
// logs, user-data and runtime folders, and the processes while they run.
class OnlineRunTest : public ::testing::Test
{
protected:
    // Both roots ready for the run: each side's identity, script and turn
    // count; false (with a failed assertion) when a root cannot be made,
    // and m_bNoRoot when the build generates none.
    void Prepare(const std::string (&scripts)[2], const uint32_t (&turns)[2], const std::string& options = "")
    {
        if (!CopyGeneratedRoot(m_Roots[0]))
        {
            m_bNoRoot = true;
            return;
        }
        ASSERT_TRUE(CopyGeneratedRoot(m_Roots[1]));
        const fs::path registry = m_Shared.Path() / "registry";
        fs::create_directories(registry);
        for (uint32_t i = 0; i < 2; ++i)
        {
            ASSERT_TRUE(SetIdentity(m_Roots[i].Path(), registry, i));
            ASSERT_TRUE(ShortenRetreats(m_Roots[i].Path()));
            ASSERT_TRUE(ScriptedMatch::AskForMatch(m_Roots[i].Path(), scripts[i],
                                                   std::string("    ShowMovies = 0;\n    OnlineRun = \"") +
                                                       c_apszModes[i] + "\";\n" + kNoLegalFloor + options,
                                                   turns[i]));
        }
    }
    // The same run on the online target through the service.
    void PrepareSteam(TestOnlineService& service, const std::string (&scripts)[2], const uint32_t (&turns)[2],
                      const std::string& options)
    {
        ASSERT_NO_FATAL_FAILURE(Prepare(scripts, turns, options));
        if (m_bNoRoot)
            return;
        for (uint32_t i = 0; i < 2; ++i)
            ASSERT_TRUE(SetSteamIdentity(m_Roots[i].Path(), service, i));
        m_Extra = {"/PLATFORM:Steam"};
    }
    // Both sides; when asked, the joiner first and the host once the
    // joiner's log says its search found nothing. A head start by the clock
    // is not enough: on a loaded machine the joiner's boot can outlast it,
    // and its first search then finds the host's match.
    void Start(bool bHostAfterAnEmptySearch = false)
    {
        m_Children.pids.assign(2, -1);
        for (const uint32_t i : bHostAfterAnEmptySearch ? std::vector<uint32_t>{1, 0} : std::vector<uint32_t>{0, 1})
        {
            if (i == 0 && bHostAfterAnEmptySearch)
            {
                const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(300);
                bool bSearched = false;
                while (!(bSearched = LogOf(1).find(c_pszEmptySearch) != std::string::npos) &&
                       std::chrono::steady_clock::now() < stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ASSERT_TRUE(bSearched) << "the joiner never searched alone\n" << LogOf(1);
            }
            const std::string side = c_apszModes[i];
            const std::string runtime = (m_Shared.Path() / ("rt-" + side)).string();
            fs::create_directories(runtime);
            m_Children.pids[i] = StartHeadlessGame(QOR_ZARVIK_PATH, m_Roots[i].Path().string(), LogPath(i), runtime,
                                                   (m_Shared.Path() / ("user-" + side)).string(), Args());
            ASSERT_GT(m_Children.pids[i], 0);
        }
    }
    std::vector<std::string> Args() const
    {
        std::vector<std::string> args = {"/CONFIG:root:/Default.cfg", "/LOG:ALL", "/WIN", "/W:160", "/H:96"};
        args.insert(args.end(), m_Extra.begin(), m_Extra.end());
        return args;
    }
    std::string LogPath(uint32_t uSide) const { return m_Shared.File(std::string("log-") + c_apszModes[uSide] + ".txt"); }
    // The side's log so far (an online run writes each frame's lines at its
    // end).
    std::string LogOf(uint32_t uSide) const { return ReadText(LogPath(uSide)); }
    // Waits for the side to end (killed at the deadline) and reads its log.
    SideRun Finish(uint32_t uSide, std::chrono::steady_clock::time_point deadline)
    {
        const int nExit = ScriptedMatch::WaitOrKill(m_Children.pids[uSide], deadline);
        m_Children.pids[uSide] = -1;
        return Read(LogOf(uSide), nExit);
    }
    // Kills the side at once.
    void Kill(uint32_t uSide)
    {
        kill(m_Children.pids[uSide], SIGKILL);
        waitpid(m_Children.pids[uSide], nullptr, 0);
        m_Children.pids[uSide] = -1;
    }

    TempDir m_Roots[2], m_Shared;
    Children m_Children;
    bool m_bNoRoot = false;
    std::vector<std::string> m_Extra;
};

std::string BothLogs(const SideRun (&runs)[2])
{
    return "host exit " + std::to_string(runs[0].nExitCode) + ", joiner exit " + std::to_string(runs[1].nExitCode) +
           "\n---- host:\n" + runs[0].log + "\n---- joiner:\n" + runs[1].log;
}

// The number that follows the first line of the log holding the text, from
// the position on; -1 without one.
int64_t NumberAfter(const std::string& log, const std::string& text, size_t from)
{
    const size_t at = log.find(text, from);
    return at == std::string::npos ? -1 : std::atoll(log.c_str() + at + text.size());
}
} // namespace

TEST_F(OnlineRunTest, TwoProcessesPlayOneMatchInLockstepAndEndInTheSameState)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a match paced at the game's clock takes too long under the address sanitizer";
#endif
    // Each side's session waits when its input is drained and hands the game
    // what came meanwhile, so the other side's pages come in the middle of
    // its pumps.
    ASSERT_NO_FATAL_FAILURE(
        Prepare({SideScript(0), SideScript(1)}, {kOnlineTurns, kOnlineTurns}, "    OnlineRunInputWait = 12;\n"));
    if (m_bNoRoot)
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_NO_FATAL_FAILURE(Start());
    // The match is paced at the game's clock: some 75 s where the machine
    // keeps the pace. A loaded machine stretches every step (five minutes at
    // a load of 25 on eight cores), so the limit leaves room.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(540);
    SideRun runs[2];
    for (uint32_t i = 0; i < 2; ++i)
        runs[i] = Finish(i, deadline);

    // A side that failed is told with both logs: the other one says why as
    // often as its own does.
    ASSERT_TRUE(runs[0].nExitCode == 0 && runs[1].nExitCode == 0) << BothLogs(runs);
    for (const SideRun& run : runs)
    {
        ASSERT_EQ(run.trace.size(), kOnlineTurns) << run.log;
        EXPECT_EQ(run.log.find("unread input"), std::string::npos) << run.log;
        EXPECT_EQ(run.hash.size(), 8u) << run.log;
        // Each turn was played from its side's script: the shotgun taken
        // and fired.
        for (uint32_t t = 0; t < run.trace.size(); ++t)
            EXPECT_EQ(run.trace[t].rfind("TurnTrace turn " + std::to_string(t + 1) + " team " + std::to_string(t % 2) +
                                             " grub " + std::to_string(t / 2 % 2) + " item Shotgun ",
                                         0),
                      0u)
                << run.trace[t];
        EXPECT_EQ(run.log.find("AssertionReport"), std::string::npos) << run.log;
        // No page of the other side refused (the next turn's lead picks
        // from its panel before this side has entered that turn).
        EXPECT_EQ(run.log.find("was refused"), std::string::npos) << run.log;
        // The other side's input came in the middle of a pump in many
        // steps of its turns.
        const size_t uWaits = run.log.find("OnlineRun input came during ");
        ASSERT_NE(uWaits, std::string::npos) << run.log;
        EXPECT_GE(std::atoi(run.log.c_str() + uWaits + 28), 5) << run.log;
    }
    EXPECT_NE(runs[0].log.find("OnlineRun team 0 rival Side1"), std::string::npos) << runs[0].log;
    EXPECT_NE(runs[1].log.find("OnlineRun team 0 rival Side1"), std::string::npos) << runs[1].log;
    // The tests of the turns both took part in, line for line (the side that
    // leaves first may miss the other's test after the last turn): one at
    // the match's start and one after each turn but the last, each with
    // both devices' hashes, all agreed.
    const size_t uCommon = std::min(runs[0].syncTests.size(), runs[1].syncTests.size());
    for (size_t i = 0; i < uCommon; ++i)
        EXPECT_EQ(runs[0].syncTests[i], runs[1].syncTests[i]) << i;
    EXPECT_GE(uCommon, 2u * kOnlineTurns);
    for (const std::string& line : runs[0].syncTests)
        EXPECT_NE(line.find(" agreed 1"), std::string::npos) << line;
    EXPECT_EQ(runs[0].trace, runs[1].trace);
    EXPECT_EQ(runs[0].hash, runs[1].hash);
}

// The lead's machine goes away in the middle of its turn: the tail, which
// can no longer be told the turn's input nor its end, ends the turn at once
// (its clock would otherwise wait for the lead's steps for ever), tells its
// player who has left, and plays on.
TEST_F(OnlineRunTest, KillingTheLeadMidTurnEndsTheTurnAtOnceOnTheTail)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a match paced at the game's clock takes too long under the address sanitizer";
#endif
    // The host's grub walks through its turn; the joiner has nothing to
    // play before the host's turn is over.
    const std::string hostScript = "# the host walks\n" + std::to_string(TurnLineStep(0) + 1) +
                                   " 0 WalkLeftRight 1\n" + std::to_string(TurnLineStep(0) + 400) +
                                   " 0 WalkLeftRight 0\n";
    ASSERT_NO_FATAL_FAILURE(Prepare({hostScript, "# the joiner's turn does not come\n"}, {2, 1}));
    if (m_bNoRoot)
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_NO_FATAL_FAILURE(Start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);

    // The host's turn is in play on the joiner and its input arrives.
    const std::string inPlay = "NetGame : rival Side1 is in play";
    bool bInPlay = false;
    while (!bInPlay && std::chrono::steady_clock::now() < deadline)
    {
        const std::string log = LogOf(1);
        const size_t at = log.find(inPlay);
        bInPlay = at != std::string::npos && log.find("NetGame : input for", at) != std::string::npos;
        if (!bInPlay)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(bInPlay) << "---- host:\n" << LogOf(0) << "\n---- joiner:\n" << LogOf(1);
    Kill(0);
    const auto killed = std::chrono::steady_clock::now();

    SideRun joiner = Finish(1, deadline);
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    ASSERT_EQ(joiner.nExitCode, 0) << joiner.log;
    const std::string& log = joiner.log;
    const size_t uPlay = log.find(inPlay);
    ASSERT_NE(uPlay, std::string::npos);
    const size_t uLeft = log.find("NetGame : rival 'Side1' has left the game", uPlay);
    ASSERT_NE(uLeft, std::string::npos) << log;
    // What the player is shown ("Comm.PlayerHasLeft" with the rival's name).
    EXPECT_NE(log.find("NetGame : Side1 has left the game.", uPlay), std::string::npos) << log;
    // The turn ended right after: a few steps of game time from its start
    // (its clock stood while the tail waited for the lead), far inside its
    // 30 s.
    const size_t uStart = log.rfind("NetGame : turn started at time ", uPlay);
    ASSERT_NE(uStart, std::string::npos) << log;
    const int64_t nStarted = NumberAfter(log, "NetGame : turn started at time ", uStart);
    const int64_t nEnded = NumberAfter(log, "NetGame : turn ended at time ", uLeft);
    ASSERT_GE(nStarted, 0) << log;
    ASSERT_GE(nEnded, nStarted) << log;
    EXPECT_LT(nEnded - nStarted, 10000) << log;
    // The tail noticed within the local target's 3 s of silence, and the
    // run's one turn is over with it.
    EXPECT_LT(dSeconds, 30.0) << log;
    ASSERT_EQ(joiner.trace.size(), 1u) << log;
    EXPECT_EQ(joiner.trace[0].rfind("TurnTrace turn 1 team 0 ", 0), 0u) << joiner.trace[0];
    EXPECT_EQ(joiner.hash.size(), 8u) << log;
    EXPECT_EQ(log.find("AssertionReport"), std::string::npos) << log;
    EXPECT_EQ(log.find("unread input"), std::string::npos) << log;
}

// The run on the online target: the host announces its match on the
// service, the joiner finds it through matchmaking and joins the lobby,
// whose pages carry the teams, readiness and "EnterMatch" before the match.
// Between the two processes a tenth of the datagrams is lost, a quarter
// held back and a twentieth sent twice. Two test hooks desynchronise the
// joiner: at the end of turn 2 a crater only it has, at the end of turn 3 a
// grub's health. The joiner starts first and the host once the joiner's
// first search has found nothing; the joiner searches again until the host
// has announced. Each is found by the next test, repaired from the host
// (whose player had the turn, so it holds the highest bribe) with as many
// blocks as differ, of that part only, and the retest agrees.
TEST_F(OnlineRunTest, TwoProcessesOnTheOnlineServiceRepairEachDesyncUnderLossAndEndInTheSameState)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a match paced at the game's clock takes too long under the address sanitizer";
#endif
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    constexpr uint32_t kTurns = 4;
    std::string scripts[2];
    for (uint32_t i = 0; i < 2; ++i)
    {
        scripts[i] = "# the online run over the service, side " + std::to_string(i + 1) + "\n";
        std::string all = SideScript(i);
        // The turns past the fourth are left out.
        std::istringstream lines(all);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] != '#' && std::atoi(line.c_str()) < static_cast<int>(TurnLineStep(kTurns)))
                scripts[i] += line + "\n";
    }
    ASSERT_NO_FATAL_FAILURE(PrepareSteam(service, scripts, {kTurns, kTurns},
                                         "    OnlineDesyncLand = 2;\n    OnlineDesyncTurn = 3;\n"));
    if (m_bNoRoot)
        GTEST_SKIP() << "this build generates no data root";
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(Start(true));
    const auto deadline = started + std::chrono::seconds(300);
    SideRun runs[2];
    for (uint32_t i = 0; i < 2; ++i)
        runs[i] = Finish(i, deadline);
    std::printf("the online run over the service took %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    ASSERT_TRUE(runs[0].nExitCode == 0 && runs[1].nExitCode == 0) << BothLogs(runs);
    for (const SideRun& run : runs)
    {
        ASSERT_EQ(run.trace.size(), kTurns) << run.log;
        EXPECT_EQ(run.log.find("AssertionReport"), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find("unread input"), std::string::npos) << run.log;
        EXPECT_NE(run.log.find("OnlineRun: in the lobby"), std::string::npos) << run.log;
    }
    EXPECT_NE(runs[1].log.find(c_pszEmptySearch), std::string::npos) << runs[1].log;
    // The lobby's pages: the joiner's team reached the host, which entered
    // the match once both were ready; the joiner entered on its word.
    EXPECT_NE(runs[0].log.find("OnlineRun lobby team 'Side2's team'"), std::string::npos) << runs[0].log;
    EXPECT_NE(runs[0].log.find("OnlineRun: every rival is ready; entering the match"), std::string::npos);
    EXPECT_NE(runs[1].log.find("OnlineRun: the master enters the match"), std::string::npos) << runs[1].log;
    EXPECT_NE(runs[0].log.find("OnlineRun team 0 rival Side1"), std::string::npos) << runs[0].log;
    EXPECT_NE(runs[1].log.find("NetDesyncTest : crater cut at pixel"), std::string::npos) << runs[1].log;
    EXPECT_NE(runs[1].log.find("NetDesyncTest : grub 0's health changed"), std::string::npos) << runs[1].log;
    EXPECT_EQ(runs[0].log.find("NetDesyncTest :"), std::string::npos) << "the host changes nothing";

    // Every test line the same on both sides.
    const size_t uCommon = std::min(runs[0].syncTests.size(), runs[1].syncTests.size());
    EXPECT_GE(uCommon, 2u * kTurns);
    for (size_t i = 0; i < uCommon; ++i)
        EXPECT_EQ(runs[0].syncTests[i], runs[1].syncTests[i]) << i;
    // The host's device, from its team line.
    const size_t uTeam = runs[0].log.find("OnlineRun team 0 rival Side1 device ");
    ASSERT_NE(uTeam, std::string::npos);
    const std::string host = runs[0].log.substr(uTeam + 36, 16);
    const auto Lines = [](const std::string& log, const std::string& prefix) {
        std::vector<std::string> found;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    };
    for (const SideRun& run : runs)
    {
        // The tests after turns 2 and 3 (the kicks 3 and 4) disagree once
        // each; every other test agrees.
        for (const std::string& line : run.syncTests)
        {
            const bool bRepaired = line.rfind("SyncTest turn 3 ", 0) == 0 || line.rfind("SyncTest turn 4 ", 0) == 0;
            if (!bRepaired)
            {
                EXPECT_NE(line.find(" agreed 1"), std::string::npos) << line;
            }
        }
        for (const char* pszTurn : {"3", "4"})
        {
            const std::string turn = std::string("SyncTest turn ") + pszTurn + " ";
            const std::vector<std::string> tests = Lines(run.log, turn);
            ASSERT_EQ(tests.size(), 4u) << run.log;
            EXPECT_NE(tests[0].find(" agreed 0"), std::string::npos) << tests[0];
            EXPECT_NE(tests[2].find(" agreed 1"), std::string::npos) << tests[2];
            // Elected in the bribe round: the machine whose player had the
            // turn (the joiner's turn 2, the host's turn 3) bids highest.
            const std::string lead = tests[0].find(" bribe 4 ") != std::string::npos ? tests[0] : tests[1];
            ASSERT_NE(lead.find(" bribe 4 "), std::string::npos) << lead;
            const std::string elected = lead.substr(turn.size() + 7, 16);
            if (pszTurn[0] == '4')
            {
                EXPECT_EQ(elected, host) << "the host had turn 3";
            }
            else
            {
                EXPECT_NE(elected, host) << "the joiner had turn 2";
            }
            const std::string repair = std::string("SyncRepair turn ") + pszTurn + " ";
            EXPECT_EQ(Lines(run.log, repair + "elected "), std::vector<std::string>{repair + "elected " + elected});
            // The part that differs, and only it: the landscape after turn
            // 2, the data after turn 3; as many blocks taken as differ.
            const std::string part = pszTurn[0] == '3' ? "landscape" : "data";
            const std::string other = pszTurn[0] == '3' ? "data" : "landscape";
            const std::vector<std::string> blocks = Lines(run.log, repair + part + " blocks ");
            const std::vector<std::string> taken = Lines(run.log, repair + part + " taken ");
            ASSERT_EQ(blocks.size(), 1u) << run.log;
            ASSERT_EQ(taken.size(), 1u) << run.log;
            const int nBlocks = std::atoi(blocks[0].c_str() + (repair + part + " blocks ").size());
            EXPECT_GT(nBlocks, 0);
            EXPECT_EQ(std::atoi(taken[0].c_str() + (repair + part + " taken ").size()), nBlocks);
            EXPECT_TRUE(Lines(run.log, repair + other + " ").empty()) << run.log;
            EXPECT_EQ(Lines(run.log, repair + "restore").size(), 1u);
        }
    }
    EXPECT_EQ(runs[0].trace, runs[1].trace);
    EXPECT_EQ(runs[0].hash, runs[1].hash);
    EXPECT_EQ(runs[0].hash.size(), 8u);
}
