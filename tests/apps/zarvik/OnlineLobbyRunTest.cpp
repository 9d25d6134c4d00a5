// Two game processes walked by their front-end scripts through the online
// screens, each with its own copy of the data root, player and user-data
// folder, over either platform target: the local one (one registry folder,
// no server; each side its own device) and the online one (a service of the
// test's own on a private socket, each side signed in as its own account,
// the peers' datagrams between them on 127.0.0.1). The screens, the scripts
// and what is checked are the same on both.
//
// A, the host: main menu, "Online" (the name check puts the player's team
// into the match being set up), "Create Player Match" with four players and
// one friends' slot, "Continue": the create-lobby dialog announces the match
// and A enters its own lobby as master. B, started once A's lobby is open:
// "Player Match" left at any mode and scheme, four players, three wins,
// "Search": the results list A's match with its host's name and "1/4";
// choosing it joins A's lobby. A readies (its mark turns green on B's
// screen), then B: the match begins on both machines, every member's
// network game open, both agree on the first turn's state, and the first
// turn's team surrenders, which ends the match. Back in the lobby every
// mark is cleared; B readies again, A's new turn time clears B's mark, and
// A's "Start" runs the countdown on both.
//
// Pixels: each filled slot's team line draws text and the empty ones none
// (A's picture); A's ready box turns from red (A's picture) to green while
// B's stays red (B's picture); back from the match the lobby stands on the
// front end's scenery again, and the countdown's number draws smaller from
// one pump to the next (A's).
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
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/BmpFrame.h"
#include "support/HeadlessGame.h"
#include "support/LocalOnline.h"
#include "support/OnlineService.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"

bool CopyGeneratedRoot(const TempDir& root);

// A namespace of its own: the program tests are compiled in batches.
namespace OnlineLobbyRun
{
namespace fs = std::filesystem;

// The window the pictures are taken in (GUI units scale by width / 1024).
constexpr int32_t kWidth = 512, kHeight = 288;

// The first turn's team surrenders: the surrender is the fourth item of the
// tenth row (after the team swap, the grub choice and the pass), its key
// pressed four times; in an online match it surrenders once equipped. The
// steps are the match's game time / 33; the first turn begins near step
// 125 and takes no keys for its first seconds. Every local player of both
// sides gets the lines, and only the one whose team has the turn plays
// them.
std::string SurrenderScript()
{
    std::string text = "# the first turn's team surrenders\n";
    const uint32_t c_auPresses[] = {260, 304, 348, 392};
    for (uint32_t uStep : c_auPresses)
        for (const auto& [uAt, pszValue] : {std::pair<uint32_t, const char*>{uStep, "1"}, {uStep + 2, "0"}})
            for (uint32_t p = 0; p < 7; ++p)
                text += std::to_string(uAt) + " " + std::to_string(p) + " ToggleGadget10 " + pszValue + "\n";
    return text;
}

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
                              "# B readies: the match, whose first turn's team surrenders;\n"
                              "# back in the lobby every ready mark is cleared\n"
                              "76 WaitItem PlayerSlot01.BoxReadyRed Visible\n"
                              "77 WaitItem PlayerSlot02.BoxReadyGreen Visible\n"
                              "# a new turn time clears B's mark again\n"
                              "78 Activate Turn\n"
                              "79 WaitItem PlayerSlot02.BoxReadyRed Visible\n"
                              "79 Screenshot BackInLobby 3\n"
                              "80 Activate Start\n"
                              "81 WaitItem Start Disabled\n"
                              "83 Screenshot CountA 1\n"
                              "84 Screenshot CountB 1\n"
                              "85 Screenshot CountC 1\n"
                              "86 Screenshot CountD 1\n"
                              "87 Screenshot CountE 1\n";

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
                                "67 Screenshot ReadyA 3\n"
                                "97 Press Ready\n"
                                "# the match; back in the lobby A's mark is cleared\n"
                                "98 WaitItem PlayerSlot01.BoxReadyRed Visible\n"
                                "99 Press Ready\n"
                                "100 WaitItem PlayerSlot02.BoxReadyGreen Visible\n"
                                "# A's new turn time clears it\n"
                                "101 WaitItem PlayerSlot02.BoxReadyRed Visible\n";


using LocalOnline::Children;

template <class F>
bool WaitFor(F done, std::chrono::steady_clock::time_point deadline)
{
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool WaitForLine(const std::string& logPath, const std::string& line, std::chrono::steady_clock::time_point deadline)
{
    return WaitFor([&] { return ScriptedMatch::ReadFile(logPath).find(line) != std::string::npos; }, deadline);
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
// The front end's blue scenery (lit or in shade), not the grey of an
// empty scene.
bool IsScenery(const uint8_t* p)
{
    return p[2] >= 80 && p[2] > p[0] + 20;
}

// The pixels of the box that are lighter in one picture than in another of
// the same screen (a translucent white drawn over it).
uint32_t CountLighter(const BmpFrame& f, const BmpFrame& under, Box box)
{
    if (f.nWidth != under.nWidth || f.nHeight != under.nHeight)
        return 0;
    return CountIn(f, box, [&](const uint8_t* a) {
        const uint8_t* b = under.rgb.data() + (a - f.rgb.data());
        return a[0] + a[1] + a[2] > b[0] + b[1] + b[2] + 45;
    });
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

// The platform target the two processes play over.
enum class Target
{
    Local,
    Service,
};
} // namespace OnlineLobbyRun

using namespace OnlineLobbyRun;

class OnlineLobbyRunTest : public ::testing::TestWithParam<Target>
{
};

TEST_P(OnlineLobbyRunTest, TwoProcessesCreateSearchJoinReadyCountDownAndBeginTheMatch)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "two whole game programs take too long under the address sanitizer";
#endif
    const bool bService = GetParam() == Target::Service;
    std::unique_ptr<TestOnlineService> service;
    if (bService)
    {
        QOR_REQUIRE_ONLINE_SERVICE();
        service = std::make_unique<TestOnlineService>();
    }
    TempDir roots[2], shared;
    namespace fs = std::filesystem;
    if (!CopyGeneratedRoot(roots[0]))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(CopyGeneratedRoot(roots[1]));
    if (service)
    {
        ASSERT_TRUE(service->Start()) << "the test's online service did not answer";
    }
    const fs::path registry = shared.Path() / "registry";
    fs::create_directories(registry);
    const char* const apszScripts[2] = {c_pszHost, c_pszJoiner};
    for (uint32_t i = 0; i < 2; ++i)
    {
        // On the local target the side's player and device come from its
        // target file; on the online one from its account, whose name is
        // the persona the other side sees, as the local player's name is.
        if (!bService)
        {
            ASSERT_TRUE(LocalOnline::SetIdentity(roots[i].Path(), registry, i));
        }
        std::string options = "    FrontEndScript = \"common:/FrontEndScript.txt\";\n    ShowMovies = 0;\n";
        options += kNoLegalFloor;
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
        std::vector<std::string> args = {"/LOG:ALL", "/WIN", "/W:" + std::to_string(kWidth),
                                         "/H:" + std::to_string(kHeight)};
        if (service)
        {
            // Each side signs in with its own account's key file.
            const std::string account = "Side" + std::to_string(i + 1);
            args.insert(args.end(), {"/PLATFORM:Steam", "/ONLINESERVICE:" + service->Address(),
                                     "/ONLINEKEY:" + service->KeyFile(account), "/ONLINEACCOUNT:" + account});
        }
        children.pids.push_back(StartHeadlessGame(QOR_ZARVIK_PATH, roots[i].Path().string(), logs[i], runtime,
                                                  (shared.Path() / ("user" + std::to_string(i))).string(), args));
    };
    run(0);
    // B searches once A's match is announced and its lobby open.
    const bool bHosting = WaitForLine(logs[0], "Lobby: in the session as master", deadline);
    run(1);
    // The run is over once A has its countdown's pictures and B has seen its
    // mark cleared and the countdown begin.
    const fs::path lastPicture = roots[0].Path() / "CountE.bmp";
    const bool bHostDone = bHosting && WaitForLine(logs[0], "WaitItem Start Disabled done", deadline) &&
                           WaitFor([&] { return fs::exists(lastPicture); }, deadline);
    const bool bJoinerDone = WaitForLine(logs[1], "WaitItem PlayerSlot02.BoxReadyRed Visible done", deadline) &&
                             WaitForLine(logs[1], "Lobby: the countdown runs", deadline);
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A picture's file is there only whole: the program writes it aside and
    // renames it into place once it is synced.
    // The logs of the run itself: once the first process is stopped the
    // other sees its master go (at once over the service, which removes a
    // leaving member), becomes master and refuses the pages the old one
    // sent before it went, which is right and none of this run's business.
    const std::string runLogs[2] = {ScriptedMatch::ReadFile(logs[0]), ScriptedMatch::ReadFile(logs[1])};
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
    if (service)
    {
        // Both signed in at the test's service, each as its own account.
        EXPECT_NE(a.find("online service: signed in as 'Side1'"), std::string::npos) << a;
        EXPECT_NE(b.find("online service: signed in as 'Side2'"), std::string::npos) << b;
    }

    // A: the online menu's name check, the announce and the lobby.
    EXPECT_NE(a.find("Create-lobby dialog: announced Public game type 2, 3 public and 1 private slots"),
              std::string::npos)
        << a;
    EXPECT_NE(a.find("Lobby: in the session as master, 1 rival(s)"), std::string::npos) << a;
    // B: the results, the join, the lobby as member.
    EXPECT_NE(b.find("Front end: screen \"ScreenGameSearch\" created"), std::string::npos) << b;
    EXPECT_NE(b.find("Lobby: in the session as member"), std::string::npos) << b;
    // Both began the match once every network game was open, agree on the
    // first turn's state, saw the surrender end it and came back to the
    // lobby; there A's new turn time cleared B's mark (B's line waited for
    // it) and the countdown ran on both.
    EXPECT_NE(a.find("Lobby: the match begins; every member's network game is open"), std::string::npos) << a;
    EXPECT_NE(b.find("Lobby: the match begins; this member's network game is open"), std::string::npos) << b;
    std::string hashes[2];
    for (uint32_t i = 0; i < 2; ++i)
    {
        const std::string& log = i == 0 ? a : b;
        for (const char* pszLine : {"Lobby: the match runs", "item Surrender", "Lobby: back from the match",
                                    "Lobby: the countdown runs"})
            EXPECT_NE(log.find(pszLine), std::string::npos) << pszLine << "\n" << log;
        EXPECT_EQ(runLogs[i].find("was refused"), std::string::npos) << runLogs[i];
        const char* const c_pszFirstSync = "SyncTest turn 1 device ";
        const size_t at = log.find(c_pszFirstSync);
        const size_t hash = at == std::string::npos ? at : log.find(" hash ", at);
        if (hash != std::string::npos)
            hashes[i] = log.substr(hash + 6, 8);
        EXPECT_NE(log.find("agreed 1", at == std::string::npos ? 0 : at), std::string::npos) << log;
    }
    EXPECT_FALSE(hashes[0].empty());
    EXPECT_EQ(hashes[0], hashes[1]);

    const fs::path& shots = roots[0].Path();
    const BmpFrame lobby = BmpFrame::FromBmp(ScriptedMatch::ReadFile(shots / "LobbyBoth.bmp"));
    const BmpFrame ready = BmpFrame::FromBmp(ScriptedMatch::ReadFile(roots[1].Path() / "ReadyA.bmp"));
    const BmpFrame back = BmpFrame::FromBmp(ScriptedMatch::ReadFile(shots / "BackInLobby.bmp"));
    std::vector<BmpFrame> counts;
    for (const char* pszShot : {"CountA", "CountB", "CountC", "CountD", "CountE"})
        counts.push_back(BmpFrame::FromBmp(ScriptedMatch::ReadFile(shots / (std::string(pszShot) + ".bmp"))));
    for (const BmpFrame* pFrame : {&lobby, &ready, &back})
        ASSERT_FALSE(pFrame->IsEmpty()) << both;
    for (const BmpFrame& count : counts)
        ASSERT_FALSE(count.IsEmpty()) << both;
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
    // Back from the match the lobby stands on the front end's scenery again
    // (the strip above the slots, beside the title), as before the match.
    const Box sky = {-470, 240, -150, 270};
    const uint32_t uSky = CountIn(lobby, sky, [](const uint8_t*) { return true; });
    EXPECT_EQ(CountIn(lobby, sky, IsScenery), uSky);
    EXPECT_EQ(CountIn(back, sky, IsScenery), uSky);
    // The countdown's number, a translucent white low in the middle between
    // "Back" and "Start", lightens the lobby's picture there. Each second's
    // number is drawn at 60 and shrinks by 2 a pump, to nearly nothing by
    // the second's end. The pictures are a frame apart, and a frame runs as
    // many pumps as its time holds (several on a loaded machine): a picture
    // late in a second shows a small number. So the number shows clearly in
    // one of them at least, and one pair within a second shows it shrink.
    // A machine loaded so that its frames come near a second apart puts a
    // new second between most pairs; five pictures still hold such a pair.
    const Box number = {-100, -285, 100, -170};
    std::vector<uint32_t> drawn;
    std::string figures;
    for (const BmpFrame& count : counts)
    {
        drawn.push_back(CountLighter(count, back, number));
        figures += (figures.empty() ? "" : ", ") + std::to_string(drawn.back());
    }
    EXPECT_GT(*std::max_element(drawn.begin(), drawn.end()), 200u) << figures;
    bool bShrinks = false;
    for (size_t i = 1; i < drawn.size(); ++i)
        bShrinks = bShrinks || drawn[i] < drawn[i - 1];
    EXPECT_TRUE(bShrinks) << figures;
}

INSTANTIATE_TEST_SUITE_P(Targets, OnlineLobbyRunTest, ::testing::Values(Target::Local, Target::Service),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return info.param == Target::Local ? "LocalTarget" : "OnlineService";
                         });
