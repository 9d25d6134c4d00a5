// Two game processes walked by their front-end scripts through the online
// screens over the platform's local target (one registry folder, no
// server), each with its own copy of the data root, player, device and
// user-data folder.
//
// A, the host: main menu, "Online" (the name check puts the player's team
// into the match being set up), "Create Player Match" with four players and
// one friends' slot, "Continue": the create-lobby dialog announces the match
// and A enters its own lobby as master. B, started once A's lobby is open:
// "Player Match" left at any mode and scheme, four players, three wins,
// "Search": the results list A's match with its host's name and "1/4";
// choosing it joins A's lobby. Both ready: the match starts (A's input
// script surrenders in the first turn), and both come back to the lobby
// with empty ready lists. B readies again; A changes the turn time, which
// resets every ready mark; A presses "Start" and the countdown runs.
//
// Pixels of A's pictures: each filled slot's team line draws text and the
// empty ones none; a slot's ready box turns from red to green when its
// player readies; the countdown's number draws smaller from one picture to
// the next.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/BmpFrame.h"
#include "support/HeadlessGame.h"
#include "support/LocalOnline.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"

bool CopyGeneratedRoot(const TempDir& root);

// A namespace of its own: the program tests are compiled in batches.
namespace OnlineLobbyRun
{
namespace fs = std::filesystem;

// The window the pictures are taken in (GUI units scale by width / 1024).
constexpr int32_t kWidth = 512, kHeight = 288;

// Sign in at the title, then the GUI lines of each side. Every line waits
// for what it needs, so the steps only order them.
const char* const c_pszHost = "# A: host a player match of four with one friend's slot\n"
                              "40 Keyboard Return 1\n"
                              "60 Keyboard Return 0\n"
                              "61 WaitScreen ScreenMain\n"
                              "61 Activate Online\n"
                              "62 WaitScreen ScreenOnline\n"
                              "62 WaitItem OnlineParty Hidden\n"
                              "62 Activate CreatePlayerGame\n"
                              "63 WaitScreen CreatePlayerMatch\n"
                              "63 Activate Players\n"
                              "64 Activate Players\n"
                              "65 Activate FriendSlots\n"
                              "66 Activate Continue\n"
                              "67 WaitScreen ScreenNetworkGameLobby\n"
                              "67 WaitItem PlayerSlot02.BoxReadyRed Visible\n"
                              "70 Screenshot LobbyBoth 3\n"
                              "74 Press Ready\n"
                              "75 WaitItem PlayerSlot01.BoxReadyGreen Visible\n"
                              "78 Screenshot ReadyA 3\n"
                              "82 WaitItem PlayerSlot02.BoxReadyGreen Visible\n"
                              "83 WaitItem PlayerSlot02.BoxReadyRed Visible\n"
                              "84 WaitItem PlayerSlot02.BoxReadyGreen Visible\n"
                              "85 Activate Turn\n"
                              "86 WaitItem PlayerSlot02.BoxReadyRed Visible\n"
                              "87 Activate Start\n"
                              "88 WaitItem Start Disabled\n"
                              "90 Screenshot CountA 1\n"
                              "96 Screenshot CountB 1\n"
                              "100 WaitScreen ScreenNetworkGameLobby\n";

const char* const c_pszJoiner = "# B: search for a player match and join A's\n"
                                "40 Keyboard Return 1\n"
                                "60 Keyboard Return 0\n"
                                "61 WaitScreen ScreenMain\n"
                                "61 Activate Online\n"
                                "62 WaitScreen ScreenOnline\n"
                                "62 Activate CustomGame\n"
                                "63 WaitScreen ScreenCustomGameOptions\n"
                                "63 Activate Search\n"
                                "64 WaitScreen ScreenResultGame\n"
                                "64 WaitText SearchResult0.TextDescriptive Side1\n"
                                "64 WaitText TextDescriptivePlayers 1/4\n"
                                "65 Activate SearchResult0\n"
                                "66 WaitScreen ScreenNetworkGameLobby\n"
                                "66 WaitItem PlayerSlot01.BoxReadyGreen Visible\n"
                                "67 Press Ready\n"
                                "68 WaitItem PlayerSlot02.BoxReadyGreen Visible\n"
                                "69 WaitItem PlayerSlot02.BoxReadyRed Visible\n"
                                "72 Press Ready\n"
                                "73 WaitItem PlayerSlot02.BoxReadyGreen Visible\n"
                                "74 WaitItem PlayerSlot02.BoxReadyRed Visible\n"
                                "80 WaitScreen ScreenNetworkGameLobby\n";

// A's team surrenders in the first turn (the surrender is the tenth row's
// item, its key pressed twice; the match's steps are game time / 33). Which
// local player signed in at the title is the front end's choice: the lines
// are given to every local player, and only the one whose team plays takes
// them.
std::string SurrenderScript()
{
    std::string text = "# A surrenders in the first turn\n";
    const struct
    {
        uint32_t uStep;
        const char* pszChannel;
        int nValue;
    } c_aLines[] = {{117, "ToggleGadget10", 1}, {119, "ToggleGadget10", 0}, {161, "ToggleGadget10", 1},
                    {163, "ToggleGadget10", 0}, {196, "Fire", 1},           {198, "Fire", 0}};
    for (const auto& line : c_aLines)
        for (uint32_t p = 0; p < 7; ++p)
            text += std::to_string(line.uStep) + " " + std::to_string(p) + " " + line.pszChannel + " " +
                    std::to_string(line.nValue) + "\n";
    return text;
}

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

bool WaitForLine(const std::string& logPath, const std::string& line, std::chrono::steady_clock::time_point deadline)
{
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (ScriptedMatch::ReadFile(logPath).find(line) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

int32_t Count(const std::string& text, const std::string& what)
{
    int32_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A box of GUI units (1024 x 576, centre 0, y up) in the picture.
struct Box
{
    int32_t nLeft, nBottom, nRight, nTop;
};

template <class Pred>
uint32_t CountIn(const BmpFrame& f, Box box, Pred pred)
{
    uint32_t n = 0;
    const double d = f.nWidth / 1024.0;
    for (int32_t y = f.nHeight / 2 - int32_t(box.nTop * d); y < f.nHeight / 2 - int32_t(box.nBottom * d); ++y)
        for (int32_t x = f.nWidth / 2 + int32_t(box.nLeft * d); x < f.nWidth / 2 + int32_t(box.nRight * d); ++x)
            if (x >= 0 && y >= 0 && x < f.nWidth && y < f.nHeight && pred(f.At(x, y)))
                ++n;
    return n;
}

bool IsRed(const uint8_t* p)
{
    return p[0] > 150 && p[1] < 80 && p[2] < 80;
}
bool IsGreen(const uint8_t* p)
{
    return p[1] > 150 && p[0] < 90 && p[2] < 100;
}
bool IsDark(const uint8_t* p)
{
    return p[0] < 90 && p[1] < 90 && p[2] < 100;
}
bool IsLight(const uint8_t* p)
{
    return p[0] > 150 && p[1] > 150 && p[2] > 150;
}

// Slot n's team line (below its name, 300 x 18 at (-40, -16) of the slot
// button at (220, 150 - 70n)) and its ready box (28 x 28 at (170, 8)).
Box TeamLine(int32_t n)
{
    const int32_t y = 150 - 70 * n - 16;
    return {180 - 140, y - 8, 180 + 140, y + 8};
}
Box ReadyBox(int32_t n)
{
    const int32_t y = 150 - 70 * n + 8;
    return {390 - 12, y - 12, 390 + 12, y + 12};
}
} // namespace OnlineLobbyRun

using namespace OnlineLobbyRun;

TEST(OnlineLobbyRunTest, TwoProcessesCreateSearchJoinReadyPlayReturnAndCountDown)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "two whole game programs take too long under the address sanitizer";
#endif
    TempDir roots[2], shared;
    namespace fs = std::filesystem;
    if (!CopyGeneratedRoot(roots[0]))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(CopyGeneratedRoot(roots[1]));
    const fs::path registry = shared.Path() / "registry";
    fs::create_directories(registry);
    const char* const apszScripts[2] = {c_pszHost, c_pszJoiner};
    for (uint32_t i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(LocalOnline::SetIdentity(roots[i].Path(), registry, i));
        std::string options = "    FrontEndScript = \"common:/FrontEndScript.txt\";\n    ShowMovies = 0;\n";
        options += kNoLegalFloor;
        if (i == 0)
            options += "    InputScript = \"common:/ScriptedInput.txt\";\n";
        ASSERT_TRUE(InsertGameOptions(roots[i].Path(), options));
        std::ofstream(roots[i].Path() / "commondata/FrontEndScript.txt", std::ios::binary) << apszScripts[i];
        std::ofstream(roots[i].Path() / "commondata/ScriptedInput.txt", std::ios::binary) << SurrenderScript();
    }
    const auto start = std::chrono::steady_clock::now();
    // A guard against a hang, not a speed check.
    const auto deadline = start + std::chrono::seconds(400);
    Children children;
    std::string logs[2];
    for (uint32_t i = 0; i < 2; ++i)
        logs[i] = shared.File("log-" + std::to_string(i) + ".txt");
    const auto run = [&](uint32_t i) {
        const std::string runtime = (shared.Path() / ("rt" + std::to_string(i))).string();
        fs::create_directories(runtime);
        children.pids.push_back(StartHeadlessGame(QOR_ZARVIK_PATH, roots[i].Path().string(), logs[i], runtime,
                                                  (shared.Path() / ("user" + std::to_string(i))).string(),
                                                  {"/LOG:ALL", "/WIN", "/W:" + std::to_string(kWidth),
                                                   "/H:" + std::to_string(kHeight)}));
    };
    run(0);
    // B searches once A's match is announced and its lobby open.
    const bool bHosting = WaitForLine(logs[0], "Lobby: in the session as master", deadline);
    run(1);
    // Each script's last line is played once everything before it was.
    const auto lastLine = [&](uint32_t i) {
        return "front-end script line " + std::to_string(Count(apszScripts[i], "\n")) + ": ";
    };
    const bool bHostDone = bHosting && WaitForLine(logs[0], lastLine(0), deadline);
    const bool bJoinerDone = WaitForLine(logs[1], lastLine(1), deadline);
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (pid_t& pid : children.pids)
    {
        kill(pid, SIGTERM);
        ScriptedMatch::WaitOrKill(pid, std::chrono::steady_clock::now() + std::chrono::seconds(20));
        pid = -1;
    }
    const std::string a = ScriptedMatch::ReadFile(logs[0]), b = ScriptedMatch::ReadFile(logs[1]);
    const std::string both = "---- A:\n" + a + "\n---- B:\n" + b;
    ASSERT_TRUE(bHostDone && bJoinerDone) << both;
    std::printf("the two processes took %.1f s\n", dSeconds);

    // A: the online menu's name check, the announce and the lobby.
    EXPECT_NE(a.find("Create-lobby dialog: announced Public game type 2, 3 public and 1 private slots"),
              std::string::npos)
        << a;
    EXPECT_NE(a.find("Lobby: in the session as master, 1 rival(s)"), std::string::npos) << a;
    // B: the results, the join, the lobby as member.
    EXPECT_NE(b.find("Front end: screen \"ScreenGameSearch\" created"), std::string::npos) << b;
    EXPECT_NE(b.find("Lobby: in the session as member"), std::string::npos) << b;
    // Both played the match and came back to the lobby.
    for (const std::string* pLog : {&a, &b})
    {
        EXPECT_NE(pLog->find("Lobby: back from the match"), std::string::npos) << *pLog;
        EXPECT_NE(pLog->find("item Surrender"), std::string::npos) << *pLog;
        EXPECT_EQ(pLog->find("AssertionReport"), std::string::npos) << *pLog;
        EXPECT_EQ(pLog->find("was refused"), std::string::npos) << *pLog;
    }
    EXPECT_NE(a.find("Lobby: the countdown runs"), std::string::npos) << a;
    EXPECT_NE(b.find("Lobby: the countdown runs"), std::string::npos) << b;

    const fs::path& shots = roots[0].Path();
    const BmpFrame lobby = BmpFrame::FromBmp(ScriptedMatch::ReadFile(shots / "LobbyBoth.bmp"));
    const BmpFrame ready = BmpFrame::FromBmp(ScriptedMatch::ReadFile(shots / "ReadyA.bmp"));
    const BmpFrame countA = BmpFrame::FromBmp(ScriptedMatch::ReadFile(shots / "CountA.bmp"));
    const BmpFrame countB = BmpFrame::FromBmp(ScriptedMatch::ReadFile(shots / "CountB.bmp"));
    for (const BmpFrame* pFrame : {&lobby, &ready, &countA, &countB})
        ASSERT_FALSE(pFrame->IsEmpty()) << both;
    // The two filled slots' team lines draw text on their light bar; the two
    // empty ones draw no bar and no text.
    for (int32_t n = 0; n < 4; ++n)
    {
        const uint32_t uLight = CountIn(lobby, TeamLine(n), IsLight);
        const uint32_t uDark = CountIn(lobby, TeamLine(n), IsDark);
        if (n < 2)
            EXPECT_TRUE(uLight > 20 && uDark > 5) << "slot " << n << ": " << uLight << " light, " << uDark << " dark";
        else
            EXPECT_EQ(uDark, 0u) << "slot " << n;
    }
    // A's ready box was red and turns green; B's stays red.
    EXPECT_GT(CountIn(lobby, ReadyBox(0), IsRed), 20u);
    EXPECT_EQ(CountIn(lobby, ReadyBox(0), IsGreen), 0u);
    EXPECT_GT(CountIn(ready, ReadyBox(0), IsGreen), 20u);
    EXPECT_EQ(CountIn(ready, ReadyBox(0), IsRed), 0u);
    EXPECT_GT(CountIn(ready, ReadyBox(1), IsRed), 20u);
    // The countdown's number: light pixels above the slots, fewer in the
    // later picture (each second's number shrinks from 60 by 2 a pump).
    const Box number = {-300, 120, 300, 288};
    const uint32_t uFirst = CountIn(countA, number, IsLight), uLater = CountIn(countB, number, IsLight);
    EXPECT_GT(uFirst, 0u);
    EXPECT_LT(uLater, uFirst);
}
