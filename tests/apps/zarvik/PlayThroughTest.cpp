// The whole game as a new player meets it, through its menus: the game
// program driven by the play-through's front-end and match scripts
// (tests/support/PlayThrough.h), headless, each run on a fresh copy of the
// generated root with its own user-data folder. Two first runs side by side
// play the intro, save a landscape in the editor, rename the team and play
// a local match of two rounds against the computer, each on a landscape the
// chooser generates, to the match's debriefing, alike to the step; back in
// the set-up with the same line-up, each leaves by the menus and exits with
// 0 by itself. Their pictures show the title, the set-up's two teams before
// the match and after it, the chooser's preview and its load list, the
// charge, the HUD in the player's turn and the computer's and both
// debriefings; the save keeps the team, the intro, the round's counters and
// the landscape. A next run on the first run's folder finds them, plays a
// match on the saved landscape, in which the player lays a mine that the
// save then counts, and leaves by the menus as the first runs do.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "qordatagen/HudColours.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "support/BmpFrame.h"
#include "support/ChooserShot.h"
#include "support/FileBytes.h"
#include "support/HeadlessGame.h"
#include "support/PlayThrough.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"

bool CopyGeneratedRootWithIntro(const TempDir& root);

// A namespace of its own: the program tests are compiled in batches.
namespace PlayThroughRun
{
struct PlayRun
{
    int nExit = -1;
    std::string log;
    std::filesystem::path root;
};

// The lines of a kind, in order.
std::vector<std::string> Lines(const std::string& log, const char* pszPrefix)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(pszPrefix, 0) == 0)
            lines.push_back(line);
    return lines;
}


BmpFrame Picture(const PlayRun& run, const char* pszName)
{
    return BmpFrame::FromBmp(ScriptedMatch::ReadFile(run.root / (std::string(pszName) + ".bmp")));
}

// The pixels of a box (fractions of the frame, x0 y0 x1 y1 from the top
// left) that pass the test.
template <class Test>
uint32_t CountIn(const BmpFrame& f, float x0, float y0, float x1, float y1, Test test)
{
    uint32_t n = 0;
    for (int32_t y = static_cast<int32_t>(y0 * f.nHeight); y < static_cast<int32_t>(y1 * f.nHeight); ++y)
        for (int32_t x = static_cast<int32_t>(x0 * f.nWidth); x < static_cast<int32_t>(x1 * f.nWidth); ++x)
            n += test(f.At(x, y)) ? 1u : 0u;
    return n;
}
bool Red(const uint8_t* p)
{
    return p[0] > 120 && p[0] > 2 * p[1] && p[0] > 2 * p[2];
}
bool Blue(const uint8_t* p)
{
    return p[2] > 120 && p[2] > 2 * p[0] && 2 * p[2] > 3 * p[1];
}
bool Light(const uint8_t* p)
{
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
}
bool Lit(const uint8_t* p)
{
    return p[0] > 24 || p[1] > 24 || p[2] > 24;
}

// A pixel of the power bar's fill: its colour, or the self-harm warning's.
bool BarFill(const uint8_t* p)
{
    for (const HudColours::Rgb& c : {HudColours::kPowerFill, HudColours::kPowerHarm})
        if (std::abs(p[0] - c.r) <= 6 && std::abs(p[1] - c.g) <= 6 && std::abs(p[2] - c.b) <= 6)
            return true;
    return false;
}

// The pixels of the box in a team's flat HUD colour.
uint32_t TeamColourIn(const BmpFrame& f, float x0, float y0, float x1, float y1, int nTeam)
{
    const HudColours::Rgb& c = HudColours::kTeamColours[nTeam];
    return CountIn(f, x0, y0, x1, y1, [&c](const uint8_t* p) {
        return std::abs(p[0] - c.r) <= 6 && std::abs(p[1] - c.g) <= 6 && std::abs(p[2] - c.b) <= 6;
    });
}

// The window the runs draw in (the GUI and the HUD scale with it, a small
// one draws quicker on the processor), and the whole log, with the seam
// audit's lines.
std::vector<std::string> Window()
{
    return {"/WIN", "/W:512", "/H:288", "/LOG:ALL"};
}

// Starts a run of the scripts in a fresh copy of the root on the user-data
// folder; the pid, or 0 when it could not start.
pid_t Start(const TempDir& root, const std::filesystem::path& logs, const char* pszName, bool bNextRun,
            const std::filesystem::path& user)
{
    if (!CopyGeneratedRootWithIntro(root) || !PlayThrough::Prepare(root.Path(), bNextRun))
        return 0;
    // Each run its own runtime folder: the game keeps one instance a folder.
    const std::filesystem::path runtime = logs / (std::string("rt") + pszName);
    std::filesystem::create_directories(runtime);
    std::filesystem::create_directories(user);
    const pid_t pid = StartHeadlessGame(QOR_ZARVIK_PATH, root.Path().string(),
                                        (logs / (std::string(pszName) + ".txt")).string(), runtime.string(),
                                        user.string(), Window());
    return pid > 0 ? pid : 0;
}

// Every run leaves by its menus: its exit code once it has ended (killed
// at the deadline).
PlayRun Finish(pid_t pid, const TempDir& root, const std::filesystem::path& logs, const char* pszName,
               std::chrono::steady_clock::time_point deadline)
{
    PlayRun run;
    run.root = root.Path();
    run.nExit = ScriptedMatch::WaitOrKill(pid, deadline);
    run.log = ScriptedMatch::ReadFile(logs / (std::string(pszName) + ".txt"));
    return run;
}

// A lifetime counter of the player's save (the local target's gamer's
// stored block, its main data read as the game reads it); -1 when the save
// or the counter is not there.
int64_t SavedCounter(const std::filesystem::path& user, const char* pszName)
{
    const std::string block = ScriptedMatch::ReadFile(user / "LocalData/4096/MainData.dat");
    if (block.size() < 4)
        return -1;
    uint32_t uSize = 0;
    for (size_t i = block.size(); i-- > block.size() - 4;)
        uSize = (uSize << 8) | static_cast<uint8_t>(block[i]);
    if (uSize > block.size() - 4)
        return -1;
    Script::Datum* pFile = Script::Datum::LoadText(block.data(), uSize, "MainData");
    if (!pFile)
        return -1;
    uint32_t uValue = 0;
    const Script::Datum* pMain = pFile->GetChild("MainData");
    const bool bRead = pMain && Script::ToNumber(pMain, (std::string("?") + pszName).c_str(), &uValue) == 0;
    pFile->Release();
    return bRead ? int64_t(uValue) : -1;
}

} // namespace PlayThroughRun

TEST(PlayThrough, TwoFirstRunsPlayTheSameGameThroughTheMenusAndTheNextRunFindsWhatTheyKept)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the whole game through its menus takes too long under the address sanitizer";
#endif
    using namespace PlayThroughRun;
    TempDir rootA, rootB, rootC, logs;
    const std::filesystem::path userA = logs.Path() / "userA";
    const pid_t pidA = Start(rootA, logs.Path(), "A", false, userA);
    if (pidA == 0 && !std::filesystem::exists(rootA.Path() / "commondata"))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_GT(pidA, 0);
    const pid_t pidB = Start(rootB, logs.Path(), "B", false, logs.Path() / "userB");
    ASSERT_GT(pidB, 0);
    // The two first runs and the next share one limit, a guard against a
    // hang rather than a speed check: it stays under the test command's own
    // 600 s, so that a hang is reported here with the runs' logs. (The first
    // runs take about 130 s and the next 50 s at a load of 45 on 15 cores;
    // a limit of their own for the first runs, 380 s, cut them off at a
    // load of 90 while the test command's limit was still 220 s away.)
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(570);
    const PlayRun a = Finish(pidA, rootA, logs.Path(), "A", deadline);
    const PlayRun b = Finish(pidB, rootB, logs.Path(), "B", deadline);

    for (const PlayRun* pRun : {&a, &b})
    {
        const std::string& log = pRun->log;
        EXPECT_EQ(pRun->nExit, 0) << log;
        EXPECT_EQ(log.find("AssertionReport"), std::string::npos) << log;
        EXPECT_EQ(log.find("waited too long"), std::string::npos) << log;
        // The intro first, then the editor's save, the team's new name and
        // the chooser's list of the saved landscape and the sample.
        const size_t uIntro = log.find("PlayableIntro: completed");
        ASSERT_NE(uIntro, std::string::npos) << log;
        const size_t uSaved = log.find("Landscape editor: saved \"user:/UserLandscapes/Hill.gul\"", uIntro);
        EXPECT_NE(uSaved, std::string::npos) << log;
        EXPECT_NE(log.find("teams listed: \"Hilltop\"", uIntro), std::string::npos) << log;
        EXPECT_NE(log.find("Landscape chooser: the load list lists 2 landscape(s)", uIntro), std::string::npos) << log;
        // Each round's chooser continues with its generated landscape, the
        // second's over the running match.
        const size_t uFirst = log.find("Landscape chooser: continue with a generated landscape", uIntro);
        ASSERT_NE(uFirst, std::string::npos) << log;
        EXPECT_NE(log.find("Landscape chooser: continue with a generated landscape", uFirst + 1), std::string::npos)
            << log;
        // Back in the set-up the line-up is the one that went into the
        // match; then the main menu and the way out.
        std::vector<std::string> into, after;
        for (const std::string& line : Lines(log, "Versus set-up: "))
        {
            if (line.rfind("Versus set-up: into the match, ", 0) == 0)
                into.push_back(line.substr(std::string("Versus set-up: into the match, ").size()));
            if (line.rfind("Versus set-up: after the match, ", 0) == 0)
                after.push_back(line.substr(std::string("Versus set-up: after the match, ").size()));
        }
        EXPECT_EQ(into.size(), 2u) << log;
        EXPECT_EQ(after, into) << log;
        EXPECT_NE(log.find("WaitScreen ScreenMain done", log.find("Versus set-up: after the match")), std::string::npos)
            << log;
    }
    // The intro's turn, and the local match: its first round, the
    // computer's turn, the player's bazooka, the computer's again and the
    // player's surrender, the round's tallies the computer's; its second,
    // the player's turn run out, the computer's and the player's surrender,
    // which gives the computer's alliance the match. Both runs play the
    // local match alike, to the step each turn began and to its hash.
    const std::vector<std::string> traceA = Lines(a.log, "TurnTrace ");
    ASSERT_EQ(traceA.size(), 8u) << a.log;
    const auto teamAndItem = [](const std::string& line, const char* pszTeam, const char* pszItem) {
        return line.find(std::string(" team ") + pszTeam + " ") != std::string::npos &&
               (!pszItem || line.find(std::string(" item ") + pszItem + " ") != std::string::npos);
    };
    EXPECT_TRUE(teamAndItem(traceA[0], "0", "Surrender")) << traceA[0];
    EXPECT_TRUE(teamAndItem(traceA[1], "1", nullptr)) << traceA[1];
    EXPECT_EQ(traceA[1].find(" item - "), std::string::npos) << "the computer played an item: " << traceA[1];
    EXPECT_TRUE(teamAndItem(traceA[2], "0", "Bazooka")) << traceA[2];
    EXPECT_TRUE(teamAndItem(traceA[3], "1", nullptr)) << traceA[3];
    EXPECT_TRUE(teamAndItem(traceA[4], "0", "Surrender")) << traceA[4];
    EXPECT_TRUE(teamAndItem(traceA[5], "0", "-")) << "the player's turn runs out: " << traceA[5];
    EXPECT_TRUE(teamAndItem(traceA[6], "1", nullptr)) << traceA[6];
    EXPECT_EQ(traceA[6].find(" item - "), std::string::npos) << "the computer played an item: " << traceA[6];
    EXPECT_TRUE(teamAndItem(traceA[7], "0", "Surrender")) << traceA[7];
    for (const PlayRun* pRun : {&a, &b})
        EXPECT_EQ(Lines(pRun->log, "MatchWinner "),
                  (std::vector<std::string>{"MatchWinner alliance 1", "MatchWinner alliance 1"}));
    EXPECT_EQ(Lines(b.log, "TurnTrace "), traceA);
    const std::vector<std::string> hashes = Lines(a.log, "FinalStateHash ");
    const std::vector<std::string> hashesB = Lines(b.log, "FinalStateHash ");
    ASSERT_EQ(hashes.size(), 2u) << a.log;
    ASSERT_EQ(hashesB.size(), 2u) << b.log;
    EXPECT_EQ(hashesB[0], hashes[0]) << "the intro, as its last round left it";
    EXPECT_EQ(hashesB[1], hashes[1]) << "the local match";
    // Each round from its chooser's "Continue" on: its turns, one surrender
    // ending it, its tallies and its debriefing shown and closed.
    const char* const pszContinue = "Landscape chooser: continue with a generated landscape";
    const size_t uMatch = a.log.find(pszContinue);
    ASSERT_NE(uMatch, std::string::npos) << a.log;
    const size_t uSecond = a.log.find(pszContinue, uMatch + 1);
    ASSERT_NE(uSecond, std::string::npos) << a.log;
    const std::string rounds[2] = {a.log.substr(uMatch, uSecond - uMatch), a.log.substr(uSecond)};
    for (const std::string& round : rounds)
    {
        EXPECT_GE(Lines(round, "TurnPlays ").size(), 3u) << round;
        EXPECT_EQ(Lines(round, "TurnEvent OnLeavePlay").size(), 1u) << "the surrender ends the round";
        EXPECT_NE(round.find("RoundEndScreen shown 1"), std::string::npos) << round;
        EXPECT_NE(round.find("RoundEndScreen closed"), std::string::npos) << round;
    }
    // The computer's petrol bomb burns the player's grubs but kills none.
    EXPECT_NE(rounds[0].find("TallyTeam 1 kills 0 damage "), std::string::npos) << rounds[0];
    EXPECT_NE(rounds[1].find("TallyTeam 0 kills 0 "), std::string::npos) << rounds[1];
    const std::string match = a.log.substr(uMatch);
    const std::string matchB = b.log.substr(std::min(b.log.size(), b.log.find(pszContinue)));
    for (const char* pszKind : {"TurnBegins ", "TurnPlays ", "TallyTeam "})
        EXPECT_EQ(Lines(matchB, pszKind), Lines(match, pszKind)) << pszKind;

    // The pictures: the title's logo and text box on the cleared frame; the
    // set-up's two teams in their alliances' colours, before the match and
    // after it; the power bar longer late in the charge; the HUD's timer and
    // team bars along the bottom; each debriefing's boxes over the match.
    const BmpFrame title = Picture(a, "Title");
    const BmpFrame setUp = Picture(a, "SetUp");
    const BmpFrame setUpAgain = Picture(a, "SetUpAgain");
    const BmpFrame early = Picture(a, "ChargeEarly");
    const BmpFrame late = Picture(a, "ChargeLate");
    const BmpFrame debriefing = Picture(a, "Debriefing");
    const BmpFrame matchDebriefing = Picture(a, "MatchDebriefing");
    for (const BmpFrame* pFrame : {&title, &setUp, &setUpAgain, &early, &late, &debriefing, &matchDebriefing})
        ASSERT_FALSE(pFrame->IsEmpty()) << a.log;
    const uint32_t uAll = static_cast<uint32_t>(title.nWidth * title.nHeight);
    EXPECT_GT(CountIn(title, 0, 0, 1, 1, Lit), uAll / 20);
    // The player's name in the red alliance's colour, the computer's team in
    // the focused second slot with its name in light letters.
    EXPECT_GT(CountIn(setUp, 0.5f, 0.2f, 1, 0.35f, Red), 50u);
    EXPECT_GT(CountIn(setUp, 0.5f, 0.33f, 1, 0.47f, Light), 20u);
    // After the match the same two slots, the focus gone from the second to
    // "Start": the computer's team's name in the blue alliance's colour.
    EXPECT_GT(CountIn(setUpAgain, 0.5f, 0.2f, 1, 0.35f, Red), 50u) << "the player's team in its slot";
    EXPECT_GT(CountIn(setUpAgain, 0.5f, 0.33f, 1, 0.47f, Blue), 20u) << "the computer's team in its slot";
    // The bar's fill is in its own colour, or in the warning's while land
    // or a grub stands close along the aim: the straight-up shot has
    // neither close ahead, the level one had.
    EXPECT_GT(CountIn(late, 0, 0, 1, 0.8f, BarFill), CountIn(early, 0, 0, 1, 0.8f, BarFill) + 10);
    EXPECT_GT(CountIn(late, 0, 0.85f, 1, 1, Red), 30u) << "the timer and the red team's bar";
    EXPECT_GT(CountIn(late, 0, 0.85f, 1, 1, Blue), 30u) << "the blue team's bar";
    // The turn's clock (the bottom-right corner) stands in the colour of
    // the team whose turn it is: the player's red while it charges, the
    // computer's blue on its turn.
    const BmpFrame computerTurn = Picture(a, "ComputerTurn");
    ASSERT_FALSE(computerTurn.IsEmpty()) << a.log;
    const uint32_t auPlayer[2] = {TeamColourIn(early, 0.8f, 0.8f, 1, 1, 0), TeamColourIn(early, 0.8f, 0.8f, 1, 1, 1)};
    const uint32_t auComputer[2] = {TeamColourIn(computerTurn, 0.8f, 0.8f, 1, 1, 0),
                                    TeamColourIn(computerTurn, 0.8f, 0.8f, 1, 1, 1)};
    std::printf("clock corner: player's turn %u red %u blue, computer's turn %u red %u blue\n", auPlayer[0],
                auPlayer[1], auComputer[0], auComputer[1]);
    EXPECT_GT(auPlayer[0], 200u) << "the clock in the player's colour on its turn";
    EXPECT_EQ(auPlayer[1], 0u);
    EXPECT_GT(auComputer[1], 200u) << "the clock in the computer's colour on its turn";
    EXPECT_EQ(auComputer[0], 0u);
    // The chooser's preview draws the generated land in the theme's soil
    // and grass and the air around its shape the dark backdrop; the open
    // load list writes its first name (dark letters) on its first entry's
    // light box (the layout's 380 x 24 at 0, 130 above the middle, fitted
    // to the width).
    const ChooserShot chooser = ChooserShot::Read(a.root, "Chooser");
    ASSERT_FALSE(chooser.frame.IsEmpty()) << a.log;
    ASSERT_GT(chooser.points.size(), 200u) << "the notes of the land on the window";
    const double dLand = chooser.Share('L', ChooserShot::LandColoured),
                 dAir = chooser.Share('A', ChooserShot::Backdrop);
    std::printf("chooser preview: %.2f of the land in its colours, %.2f of the air the backdrop\n", dLand, dAir);
    EXPECT_GT(dLand, 0.9) << "the generated land is drawn";
    EXPECT_GT(dAir, 0.4) << "the preview draws the land's shape, not a lit box";
    const BmpFrame list = Picture(a, "ChooserList");
    ASSERT_FALSE(list.IsEmpty()) << a.log;
    const float fUnitX = 1.0f / 1024.0f, fUnitY = static_cast<float>(list.nWidth) / 1024.0f / list.nHeight;
    const float aEntry[4] = {0.5f - 190 * fUnitX, 0.5f - 142 * fUnitY, 0.5f + 190 * fUnitX, 0.5f - 118 * fUnitY};
    const uint32_t uBox =
        static_cast<uint32_t>((aEntry[2] - aEntry[0]) * list.nWidth * (aEntry[3] - aEntry[1]) * list.nHeight);
    const uint32_t uInk = CountIn(list, aEntry[0], aEntry[1], aEntry[2], aEntry[3],
                                  [](const uint8_t* p) { return p[0] + p[1] + p[2] < 240; });
    const uint32_t uPaper = CountIn(list, aEntry[0], aEntry[1], aEntry[2], aEntry[3], Light);
    std::printf("load list's first entry: %u of %u pixels ink, %u light\n", uInk, uBox, uPaper);
    EXPECT_GT(uInk, 20u) << "the first entry's name is written";
    EXPECT_GT(uPaper, uBox / 3) << "the first entry's box is drawn";
    EXPECT_GT(CountIn(debriefing, 0.2f, 0, 0.8f, 0.2f, Light), 20u) << "the debriefing's title";
    EXPECT_GT(CountIn(matchDebriefing, 0.2f, 0, 0.8f, 0.2f, Light), 20u) << "the match's debriefing's title";

    // The save: the team, the intro played, the round's counters, the
    // landscape.
    EXPECT_TRUE(TestFiles::AnyFileHolds(userA, "Hilltop"));
    EXPECT_TRUE(TestFiles::AnyFileHolds(userA, "IntroCompleted"));
    // Each round's end adds the player's round counts to its saved
    // counters (its kills, crates, special items) and saves: the player
    // killed nothing, took no crate and laid no mine (a counter the save
    // does not hold reads -1).
    EXPECT_EQ(SavedCounter(userA, "GrubsKilledEnemy"), 0);
    EXPECT_EQ(SavedCounter(userA, "HealthCratesCollected"), 0);
    const int64_t nMinesBefore = SavedCounter(userA, "NumUsedMine");
    EXPECT_EQ(nMinesBefore, 0);
    EXPECT_GT(std::filesystem::file_size(userA / "UserLandscapes" / "Hill.gul"), 0u);

    // The next run on the first run's folder: no intro, the renamed team
    // listed, the saved landscape loaded and played on. In its first round
    // the player lays a mine in its turn and surrenders the next; in the
    // second, on a generated landscape, it surrenders its first turn; then
    // the menus and the way out.
    const pid_t pidC = Start(rootC, logs.Path(), "C", true, userA);
    ASSERT_GT(pidC, 0);
    const PlayRun c = Finish(pidC, rootC, logs.Path(), "C", deadline);
    EXPECT_EQ(c.nExit, 0) << c.log;
    EXPECT_EQ(c.log.find("AssertionReport"), std::string::npos) << c.log;
    EXPECT_EQ(c.log.find("waited too long"), std::string::npos) << c.log;
    EXPECT_EQ(c.log.find("PlayableIntro:"), std::string::npos) << c.log;
    EXPECT_NE(c.log.find("teams listed: \"Hilltop\""), std::string::npos) << c.log;
    EXPECT_NE(c.log.find("Landscape chooser: loaded \"user:/UserLandscapes/Hill.gul\""), std::string::npos) << c.log;
    EXPECT_NE(c.log.find("Landscape chooser: continue with a user landscape"), std::string::npos) << c.log;
    const std::vector<std::string> traceC = Lines(c.log, "TurnTrace ");
    ASSERT_EQ(traceC.size(), 5u) << c.log;
    EXPECT_TRUE(teamAndItem(traceC[0], "1", nullptr)) << traceC[0];
    EXPECT_TRUE(teamAndItem(traceC[1], "0", "Mine")) << traceC[1];
    EXPECT_TRUE(teamAndItem(traceC[2], "1", nullptr)) << traceC[2];
    EXPECT_TRUE(teamAndItem(traceC[3], "0", "Surrender")) << traceC[3];
    EXPECT_TRUE(teamAndItem(traceC[4], "0", "Surrender")) << traceC[4];
    EXPECT_EQ(Lines(c.log, "MatchWinner "), std::vector<std::string>{"MatchWinner alliance 1"}) << c.log;
    EXPECT_NE(c.log.find("WaitScreen ScreenMain done", c.log.find("Versus set-up: after the match")), std::string::npos)
        << c.log;
    // The mine is the player's first: the save counts it on the counters
    // the first run left.
    EXPECT_EQ(SavedCounter(userA, "NumUsedMine"), nMinesBefore + 1);
    EXPECT_EQ(SavedCounter(userA, "HealthCratesCollected"), 0);
    // Every seam answered in both runs' matches.
    for (const PlayRun* pRun : {&a, &c})
    {
        EXPECT_NE(pRun->log.find("SeamAudit match: 0 of "), std::string::npos) << pRun->log;
        EXPECT_EQ(pRun->log.find("SeamAtDefault match "), std::string::npos) << pRun->log;
    }
}
