// The game program driven through its front end by a "FrontEndScript":
// headless, on a copy of the generated root, with its own user-data folder.
// The keyboard's Return at the title signs the player in; the title leaves
// for the main menu (the intro is not in the data yet, so a new player goes
// there too); Return opens help and options and then the credits, Escape
// goes back twice; the main menu's "Leaderboards" leads through the mode
// choice to the campaign's first board, which lists this machine's rows,
// and back twice returns; "Achievements" lists every achievement locked for
// a new player and back returns; help and options leads to the video
// settings and then the audio settings, each time back twice; Escape on the main menu asks to quit and
// Return on "Yes" ends the program with 0. Screenshots taken by the script
// are read back, their words by the OCR engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "support/BmpFrame.h"
#include "support/HeadlessGame.h"
#include "support/Ocr.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"

bool CopyGeneratedRoot(const TempDir& root);
bool CopyGeneratedRootWithIntro(const TempDir& root);

namespace
{
// The steps, counted from the front end's first. Presses are held 20 steps
// and come well after each screen has settled: a slow frame may run several
// steps, and the GUI must see the key down and up in different frames. The
// main menu opens on its first entry, "Play": seven presses of Down (held 6
// steps, under the GUI's half-second repeat) reach "Help and Options".
const char* const c_pszScript = "# title, main menu, help and options, credits, back twice, leaderboards, video settings, quit\n"
                                "40 Screenshot Title\n"
                                "60 Keyboard Return 1\n"
                                "80 Keyboard Return 0\n"
                                "340 Screenshot Main\n"
                                "350 Keyboard Down 1\n"
                                "356 Keyboard Down 0\n"
                                "365 Keyboard Down 1\n"
                                "371 Keyboard Down 0\n"
                                "380 Keyboard Down 1\n"
                                "386 Keyboard Down 0\n"
                                "395 Keyboard Down 1\n"
                                "401 Keyboard Down 0\n"
                                "410 Keyboard Down 1\n"
                                "416 Keyboard Down 0\n"
                                "425 Keyboard Down 1\n"
                                "431 Keyboard Down 0\n"
                                "440 Keyboard Down 1\n"
                                "446 Keyboard Down 0\n"
                                "455 Keyboard Return 1\n"
                                "470 Keyboard Return 0\n"
                                "570 Screenshot Help\n"
                                "580 Keyboard Return 1\n"
                                "600 Keyboard Return 0\n"
                                "690 Screenshot Credits\n"
                                "700 Keyboard Escape 1\n"
                                "720 Keyboard Escape 0\n"
                                "820 Keyboard Escape 1\n"
                                "840 Keyboard Escape 0\n"
                                "# the leaderboards through the main menu: the campaign's first board\n"
                                "# (the mode choice's fourth button, \"Classic\", holds the campaign); its\n"
                                "# first read is the player's own row, second behind the rival's time\n"
                                "850 Activate Leaderboards\n"
                                "850 WaitScreen LeaderboardGameMode\n"
                                "850 Activate Classic\n"
                                "850 WaitScreen ScreenLeaderboardsALT\n"
                                "850 WaitText Slot0.TextRank 0002\n"
                                "850 WaitText Slot0.TextCriteriaValue1 01:01.50\n"
                                "860 Screenshot Boards\n"
                                "870 Back\n"
                                "870 WaitScreen LeaderboardGameMode\n"
                                "870 Back\n"
                                "870 WaitScreen ScreenMain\n"
                                "# the achievements: listed with their state (a new player's all locked),\n"
                                "# back focused as the screen opens; back returns to the main menu\n"
                                "870 Activate Achievements\n"
                                "870 WaitScreen ScreenAchievements\n"
                                "870 WaitItem Back Focused\n"
                                "870 WaitText State00 Locked\n"
                                "870 WaitText State34 Locked\n"
                                "880 Screenshot Achievements\n"
                                "890 Back\n"
                                "890 WaitScreen ScreenMain\n"
                                "# the video settings: the headless run draws on the processor, so\n"
                                "# start-up chose the light effects and the screen shows them; the\n"
                                "# picture comes once the screen's swing has ended\n"
                                "890 Activate HelpAndOptions\n"
                                "890 WaitScreen ScreenHelpAndOptions\n"
                                "890 Activate VideoSettings\n"
                                "890 WaitScreen ScreenVideoSettings\n"
                                "890 WaitText EffectsDetail.TextValue Light\n"
                                "950 Screenshot Video\n"
                                "960 Back\n"
                                "960 WaitScreen ScreenHelpAndOptions\n"
                                "960 Back\n"
                                "960 WaitScreen ScreenMain\n"
                                "# the audio settings through help and options, and back twice\n"
                                "960 Activate HelpAndOptions\n"
                                "960 WaitScreen ScreenHelpAndOptions\n"
                                "960 Activate AudioSettings\n"
                                "960 WaitScreen ScreenAudioSettings\n"
                                "970 Screenshot Audio\n"
                                "980 Back\n"
                                "980 WaitScreen ScreenHelpAndOptions\n"
                                "980 Back\n"
                                "980 WaitScreen ScreenMain\n"
                                "1030 Keyboard Escape 1\n"
                                "1050 Keyboard Escape 0\n"
                                "1110 Screenshot Prompt\n"
                                "1120 Keyboard Return 1\n"
                                "1140 Keyboard Return 0\n";

// Pixels whose three channels are all at least the floor.
uint32_t CountLight(const BmpFrame& frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int nFloor)
{
    uint32_t n = 0;
    for (int32_t y = y0; y < y1 && y < frame.nHeight; ++y)
        for (int32_t x = x0; x < x1 && x < frame.nWidth; ++x)
        {
            const uint8_t* p = frame.At(x, y);
            if (p[0] >= nFloor && p[1] >= nFloor && p[2] >= nFloor)
                ++n;
        }
    return n;
}

uint32_t CountDiffering(const BmpFrame& a, const BmpFrame& b)
{
    uint32_t n = 0;
    if (a.nWidth != b.nWidth || a.nHeight != b.nHeight)
        return 0;
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
        if (std::abs(a.rgb[i] - b.rgb[i]) + std::abs(a.rgb[i + 1] - b.rgb[i + 1]) + std::abs(a.rgb[i + 2] - b.rgb[i + 2]) > 24)
            ++n;
    return n;
}

// The pixels of the frame's right half (the set-up's team slots) near the
// colour: near enough that the scenery's sky behind the slots, a deeper
// blue than an alliance's, is not taken for a team's name (it stands 70 or
// more from the blue alliance's colour).
uint32_t CountNearOnTheRight(const BmpFrame& frame, int nRed, int nGreen, int nBlue)
{
    uint32_t n = 0;
    for (int32_t y = 0; y < frame.nHeight; ++y)
        for (int32_t x = frame.nWidth / 2; x < frame.nWidth; ++x)
        {
            const uint8_t* p = frame.At(x, y);
            n += std::abs(p[0] - nRed) + std::abs(p[1] - nGreen) + std::abs(p[2] - nBlue) < 48 ? 1u : 0u;
        }
    return n;
}

// Navigation keys are held 6 steps, under the GUI's half-second repeat;
// presses come as soon as each screen's 1.5 s swing has ended. On the main
// menu "Play" is activated by name (the menu's entries change as the game
// grows; the line waits for the menu). On the set-up the focus starts on
// the owner's slot: down reaches the add slot; the add list's focus starts
// on its first entry (a guest of the owner), down reaches the first
// computer stable; back on the set-up, the random-map switch is turned on
// (the match then starts without the landscape chooser), right from it is
// the third slot, and down from there (past the hidden fourth) "Start". The match's picture comes some
// 150 steps after its start (loading takes the rest). The pause menu is
// asked for some 900 steps after the start: asked in the match's first
// turn (the computer's, in the runs seen) it did not open. Its quit, once
// answered, ends the match; the set-up's picture is taken once it is back.
const char* const c_pszVersusScript = "# title, main menu, Play, Deathmatch, add a computer team, Start\n"
                                      "40 Keyboard Return 1\n"
                                      "60 Keyboard Return 0\n"
                                      "200 Activate Play\n"
                                      "304 Keyboard Return 1\n"
                                      "319 Keyboard Return 0\n"
                                      "369 Screenshot Setup\n"
                                      "374 Keyboard Down 1\n"
                                      "380 Keyboard Down 0\n"
                                      "389 Keyboard Return 1\n"
                                      "404 Keyboard Return 0\n"
                                      "439 Keyboard Down 1\n"
                                      "445 Keyboard Down 0\n"
                                      "454 Keyboard Return 1\n"
                                      "469 Keyboard Return 0\n"
                                      "490 Activate RandomMap\n"
                                      "519 Screenshot Added\n"
                                      "524 Keyboard Right 1\n"
                                      "530 Keyboard Right 0\n"
                                      "539 Keyboard Down 1\n"
                                      "545 Keyboard Down 0\n"
                                      "554 Keyboard Return 1\n"
                                      "569 Keyboard Return 0\n"
                                      "719 Screenshot Match\n"
                                      "1500 Press UserMenu\n"
                                      "1501 WaitItem ExitGame Visible\n"
                                      "1502 Activate ExitGame\n"
                                      "1503 Activate StandardDialog2.ButtonA\n"
                                      "1504 WaitScreen ScreenVersusDeathMatch\n"
                                      "1604 Screenshot Again\n";

// The single player's road: "Single Player" activated on the main menu;
// its list starts on "Campaign", the selection on the
// training group's button and the mission screen on "Start".
const char* const c_pszMissionScript = "# title, main menu, Single Player, Campaign, Training, Start\n"
                                       "40 Keyboard Return 1\n"
                                       "60 Keyboard Return 0\n"
                                       "200 Activate SinglePlayer\n"
                                       "295 Keyboard Return 1\n"
                                       "310 Keyboard Return 0\n"
                                       "365 Keyboard Return 1\n"
                                       "380 Keyboard Return 0\n"
                                       "435 Screenshot Mission\n"
                                       "440 Keyboard Return 1\n"
                                       "455 Keyboard Return 0\n"
                                       "640 Screenshot Match\n";
} // namespace

TEST(FrontEndScript, ReturnSignsInTheMainMenuFollowsAndEscapeThenYesQuitsWithZero)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the game program walked through its menus takes too long under the address sanitizer";
#endif
    TempDir root, logs;
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(InsertGameOptions(root.Path(), "    FrontEndScript = \"common:/FrontEndScript.txt\";\n"
                                               "    ShowMovies = 0;\n"));
    {
        std::ofstream out(root.Path() / "commondata/FrontEndScript.txt", std::ios::binary);
        out << c_pszScript;
    }
    const std::string runtime = (logs.Path() / "rt").string();
    const std::string user = (logs.Path() / "user").string();
    std::filesystem::create_directories(runtime);
    // This machine's first campaign board, as the local target keeps it in
    // the user-data folder: a rival's time and the player's own (the local
    // identity's gamer 4096), second on a board where the lower time wins.
    {
        const std::filesystem::path boards = std::filesystem::path(user) / "LocalData/Leaderboards";
        std::filesystem::create_directories(boards);
        std::ofstream out(boards / "CampaignMission9.txt", std::ios::binary);
        out << "leaderboard 1\nrow 5001 Time 60000\nrow 4096 Time 61500\n";
    }
    // A quarter of the settings' window: the counts below follow its area.
    const pid_t pid = StartHeadlessGame(QOR_ZARVIK_PATH, root.Path().string(), logs.File("log.txt"), runtime, user,
                                        {"/CONFIG:root:/Default.cfg", "/WIN", "/W:640", "/H:360"});
    ASSERT_GT(pid, 0);
    // A guard against a hang, not a speed check.
    const int nExit = ScriptedMatch::WaitOrKill(pid, std::chrono::steady_clock::now() + std::chrono::seconds(300));
    const std::string log = ScriptedMatch::ReadFile(logs.File("log.txt"));
    EXPECT_EQ(nExit, 0) << log;
    EXPECT_NE(log.find("front-end script: \"common:/FrontEndScript.txt\" started"), std::string::npos) << log;
    EXPECT_NE(log.find("Title: signed in"), std::string::npos) << log;
    for (const char* pszScreen :
         {"ScreenMain", "ScreenHelpAndOptions", "ScreenCredits", "LeaderboardGameMode", "ScreenLeaderboardsALT",
          "ScreenAchievements", "ScreenVideoSettings"})
        EXPECT_NE(log.find(std::string("Front end: screen \"") + pszScreen + "\" created"), std::string::npos)
            << pszScreen << log;
    EXPECT_NE(log.find("Main menu: exit"), std::string::npos) << log;
    EXPECT_EQ(log.find("AssertionReport"), std::string::npos) << log;
    // The run writes into its user-data folder (the save), not the root.
    EXPECT_TRUE(std::filesystem::exists(user)) << log;

    const BmpFrame title = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Title.bmp"));
    const BmpFrame main = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Main.bmp"));
    const BmpFrame help = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Help.bmp"));
    const BmpFrame credits = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Credits.bmp"));
    const BmpFrame prompt = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Prompt.bmp"));
    const BmpFrame boards = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Boards.bmp"));
    const BmpFrame achievements = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Achievements.bmp"));
    const BmpFrame video = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Video.bmp"));
    const BmpFrame audio = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Audio.bmp"));
    for (const BmpFrame* pFrame : {&title, &main, &help, &credits, &prompt, &boards, &achievements, &video, &audio})
        ASSERT_FALSE(pFrame->IsEmpty()) << log;
    // The title's prompt (600 x 40 GUI units at (0, -190) of 1024 x 576,
    // light text pulsing toward white) draws light pixels in its box; a
    // cleared frame has none there.
    const int32_t w = title.nWidth, h = title.nHeight;
    const int32_t x0 = w / 2 - w * 300 / 1024, x1 = w / 2 + w * 300 / 1024;
    const int32_t y0 = h / 2 + h * 170 / 576, y1 = h / 2 + h * 210 / 576;
    // (Counts are of a 1280 x 720 frame, scaled to this one's area.)
    const auto scaled = [w, h](uint32_t uCount) { return static_cast<uint32_t>(uint64_t(uCount) * w * h / (1280 * 720)); };
    EXPECT_GT(CountLight(title, x0, y0, x1, y1, 200), scaled(100));
    // The main menu's column of buttons (white bodies) stands where the
    // title had none, and the exit prompt changes the picture again.
    const int32_t bx0 = w / 2 - w * 150 / 1024, bx1 = w / 2 + w * 150 / 1024;
    EXPECT_GT(CountLight(main, bx0, h / 8, bx1, h * 7 / 8, 200), CountLight(title, bx0, h / 8, bx1, h * 7 / 8, 200) + scaled(2000))
        << log;
    // Each screen changes the picture: the main menu, help and options, the
    // credits, and the main menu again under its exit prompt.
    const uint32_t uSome = static_cast<uint32_t>(w * h / 50);
    EXPECT_GT(CountDiffering(main, help), uSome);
    EXPECT_GT(CountDiffering(help, credits), uSome);
    EXPECT_GT(CountDiffering(main, prompt), uSome);
    EXPECT_GT(CountDiffering(credits, prompt), uSome);
    EXPECT_GT(CountDiffering(main, achievements), uSome);
    // The player's row is drawn: its light body (640 x 28 GUI units at y
    // 76, right of its time's text); the rows the read did not fill stay
    // hidden over the screen's dark panel.
    const auto rowBody = [&](const BmpFrame& frame, int nRow) {
        const int32_t nY = 76 - 32 * nRow;
        return CountLight(frame, w / 2 + w * 280 / 1024, h / 2 - h * (nY + 10) / 576, w / 2 + w * 315 / 1024,
                          h / 2 - h * (nY - 10) / 576, 200);
    };
    const uint32_t uBody = static_cast<uint32_t>((w * 35 / 1024) * (h * 20 / 576) / 2);
    EXPECT_GT(rowBody(boards, 0), uBody) << "the player's row is drawn";
    for (int nRow : {1, 2, 9})
        EXPECT_LT(rowBody(boards, nRow), uBody / 4) << "row " << nRow << " is hidden";

    // The words read as a person reads them: the OCR engine reads the
    // title's prompt under its name, and the main menu's column entry by
    // entry (the layout's buttons 62.5 of 720 rows apart from row 110, the
    // focused one white on red), at least 95% of the words exactly. Glyphs
    // drawn as filled boxes once passed every count above.
    ASSERT_TRUE(Ocr::Available()) << "the OCR engine and its English data (scripts/deps --dev)";
    struct Reading
    {
        const BmpFrame* pFrame;
        float afRegion[4];
        int nSegmentation;
        std::vector<std::string> words;
        int32_t nScale = 3;
    };
    // The title's name is a wordmark of letters drawn large, read from the
    // picture shrunk to a sixth, as one word; its prompt below it as it is.
    const BmpFrame titleSmall = Ocr::Shrunk(title, 6);
    std::vector<Reading> readings = {{&titleSmall, {0.15f, 0.55f, 0.85f, 0.79f}, 8, {"Grubs"}, 2},
                                     {&title, {0.1f, 0.79f, 0.9f, 1.0f}, 11, {"Press", "Return", "or", "Start"}}};
    const std::vector<std::vector<std::string>> entries = {
        {"Play"},         {"Single", "Player"}, {"Online"},       {"Customise"},     {"Replays"},
        {"Leaderboards"}, {"Achievements"},     {"Help", "and", "Options"}, {"Exit", "Game"}};
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const float fCentre = (110.0f + 62.5f * static_cast<float>(i)) / 720.0f;
        readings.push_back({&main, {0.35f, fCentre - 0.04f, 0.65f, fCentre + 0.04f}, 7, entries[i]});
    }
    // The video screen's effects detail (300 x 52 GUI units at (170, -84)):
    // its caption, and below it (the two overlap at this size, so each is
    // read on its own) the light effects start-up chose.
    readings.push_back({&video, {0.53f, 0.605f, 0.80f, 0.685f}, 7, {"Effects"}});
    readings.push_back({&video, {0.53f, 0.655f, 0.80f, 0.69f}, 7, {"Light"}});
    // The audio settings: the title and the three bars' captions, light on
    // the screen's dark panel.
    readings.push_back({&audio, {0.3f, 0.0f, 0.7f, 0.15f}, 7, {"Audio", "Settings"}});
    for (const auto& [fTop, word] : {std::pair{0.17f, "Effects"}, std::pair{0.31f, "Music"}, std::pair{0.45f, "Narrator"}})
        readings.push_back({&audio, {0.3f, fTop, 0.65f, fTop + 0.07f}, 7, {word}});
    size_t uExpected = 0, uRead = 0;
    for (const Reading& r : readings)
    {
        const Ocr::Rect region = Ocr::Part(*r.pFrame, r.afRegion[0], r.afRegion[1], r.afRegion[2], r.afRegion[3]);
        const std::string text = Ocr::Read(*r.pFrame, region, r.nSegmentation, r.nScale);
        uExpected += r.words.size();
        uRead += Ocr::CountRead(r.words, text);
        const std::string missing = Ocr::Missing(r.words, text);
        if (!missing.empty())
            std::printf("missing \"%s\" from what was read: %s\n", missing.c_str(), text.c_str());
    }
    EXPECT_GE(uRead * 100, uExpected * 95) << uRead << " of " << uExpected << " words read";
}

// The road of a local match: "Play" on the main menu, "Deathmatch" on the
// game mode; on the set-up the second slot opens the add list, whose first
// computer stable joins; "Start" starts the match. Once it has run and its
// picture is taken, the pause menu's quit ends it, and the set-up comes
// back with the same line-up; the run is stopped there.

TEST(FrontEndScript, PlayDeathmatchAComputerTeamAndStartRunTheMatch)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a match of the game program takes too long to load under the address sanitizer";
#endif
    TempDir root, logs;
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(InsertGameOptions(root.Path(), "    FrontEndScript = \"common:/FrontEndScript.txt\";\n"
                                               "    ShowMovies = 0;\n"));
    {
        std::ofstream out(root.Path() / "commondata/FrontEndScript.txt", std::ios::binary);
        out << c_pszVersusScript;
    }
    const std::string runtime = (logs.Path() / "rt").string();
    const std::string user = (logs.Path() / "user").string();
    std::filesystem::create_directories(runtime);
    // A quarter of the settings' window, where the set-up's labels are
    // large enough to be read.
    const pid_t pid = StartHeadlessGame(QOR_ZARVIK_PATH, root.Path().string(), logs.File("log.txt"), runtime, user,
                                        {"/CONFIG:root:/Default.cfg", "/LOG:ALL", "/WIN", "/W:640", "/H:360"});
    ASSERT_GT(pid, 0);
    // The set-up's picture after the match ends the run; the deadline
    // guards against a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    const std::filesystem::path match = root.Path() / "Match.bmp";
    const std::filesystem::path again = root.Path() / "Again.bmp";
    // The log names a picture once its file is written whole.
    while (std::chrono::steady_clock::now() < deadline &&
           ScriptedMatch::ReadFile(logs.File("log.txt")).find("Screenshot Again at step") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, SIGTERM);
    ScriptedMatch::WaitOrKill(pid, std::chrono::steady_clock::now() + std::chrono::seconds(20));
    const std::string log = ScriptedMatch::ReadFile(logs.File("log.txt"));
    EXPECT_NE(log.find("Title: signed in"), std::string::npos) << log;
    for (const char* pszScreen : {"ScreenMain", "ScreenVsGameMode", "ScreenVersusDeathMatch"})
        EXPECT_NE(log.find(std::string("Front end: screen \"") + pszScreen + "\" created"), std::string::npos)
            << pszScreen << log;
    EXPECT_NE(log.find("GameFlow::StepMatchRunning"), std::string::npos) << log;
    EXPECT_NE(log.find("Versus set-up: the match starts with 2 team(s)"), std::string::npos) << log;
    EXPECT_EQ(log.find("AssertionReport"), std::string::npos) << log;
    // The pause menu's quit ends the match and the set-up comes back with
    // the line-up that went into it: the same teams in the same slots and
    // alliances, the computer's player given back.
    const auto lineUp = [&log](const char* pszWhen) {
        std::string lines;
        const std::string prefix = std::string("Versus set-up: ") + pszWhen + ", slot ";
        for (size_t uAt = log.find(prefix); uAt != std::string::npos; uAt = log.find(prefix, uAt + 1))
            lines += log.substr(uAt + prefix.size(), log.find('\n', uAt) - uAt - prefix.size()) + ";";
        return lines;
    };
    const std::string into = lineUp("into the match");
    EXPECT_NE(into.find("1: \"Mudlarks\", alliance 1, computer;"), std::string::npos) << into;
    EXPECT_EQ(std::count(into.begin(), into.end(), ';'), 2) << into;
    EXPECT_EQ(lineUp("after the match"), into) << log;
    const size_t back = log.find("Versus set-up: back from the match with 2 team(s)");
    ASSERT_NE(back, std::string::npos) << log;
    EXPECT_GT(back, log.find("GameFlow::StepMatchOver")) << log;

    const BmpFrame setup = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Setup.bmp"));
    const BmpFrame added = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Added.bmp"));
    const BmpFrame played = BmpFrame::FromBmp(ScriptedMatch::ReadFile(match));
    const BmpFrame shown = BmpFrame::FromBmp(ScriptedMatch::ReadFile(again));
    for (const BmpFrame* pFrame : {&setup, &added, &played, &shown})
        ASSERT_FALSE(pFrame->IsEmpty()) << log;
    // The match draws its own picture, not the front end's; afterwards the
    // set-up's picture is back, the computer's team in its slot with its
    // name in its alliance's blue (64, 100, 255), which the set-up had
    // nowhere before the team was added.
    const uint32_t uSome = static_cast<uint32_t>(played.nWidth * played.nHeight / 10);
    EXPECT_GT(CountDiffering(added, played), uSome);
    EXPECT_GT(CountDiffering(setup, played), uSome);
    EXPECT_GT(CountDiffering(shown, played), uSome);
    EXPECT_GT(CountNearOnTheRight(shown, 64, 100, 255), 10u);
    EXPECT_EQ(CountNearOnTheRight(setup, 64, 100, 255), 0u);

    // The set-up's labels read as a person reads them: the OCR engine reads
    // its title, its section headers (light on their dark bars, over the
    // scene's light land for the landscape's), the scheme's and its
    // options' labels (dark on their light buttons, their rows given of
    // 720), the add slot and the two buttons below, at least 95% of the
    // words exactly.
    ASSERT_TRUE(Ocr::Available()) << "the OCR engine and its English data (scripts/deps --dev)";
    struct Reading
    {
        float afRegion[4];
        std::vector<std::string> words;
    };
    std::vector<Reading> readings = {{{0.3f, 0.03f, 0.7f, 0.13f}, {"Deathmatch"}},
                                     {{0.1f, 0.16f, 0.43f, 0.215f}, {"Scheme"}},
                                     {{0.52f, 0.16f, 0.9f, 0.215f}, {"Teams"}},
                                     {{0.1f, 0.22f, 0.43f, 0.29f}, {"Beginner"}},
                                     {{0.52f, 0.34f, 0.9f, 0.42f}, {"Add", "a", "team"}},
                                     {{0.1f, 0.675f, 0.43f, 0.74f}, {"Landscape"}},
                                     {{0.17f, 0.88f, 0.36f, 0.955f}, {"Back"}},
                                     {{0.62f, 0.88f, 0.81f, 0.955f}, {"Start"}}};
    const std::pair<float, std::vector<std::string>> rows[] = {{260.0f, {"Round", "time"}}, {322.0f, {"Turn", "time"}},
                                                                {385.0f, {"Wins"}},          {447.0f, {"Teleport", "in"}},
                                                                {560.0f, {"Random", "map"}}};
    for (const auto& [fRow, words] : rows)
        readings.push_back({{0.1f, fRow / 720.0f - 0.035f, 0.31f, fRow / 720.0f + 0.035f}, words});
    size_t uExpected = 0, uRead = 0;
    for (const Reading& r : readings)
    {
        const Ocr::Rect region = Ocr::Part(setup, r.afRegion[0], r.afRegion[1], r.afRegion[2], r.afRegion[3]);
        const std::string text = Ocr::Read(setup, region, 7, 3);
        uExpected += r.words.size();
        uRead += Ocr::CountRead(r.words, text);
        const std::string missing = Ocr::Missing(r.words, text);
        if (!missing.empty())
            std::printf("missing \"%s\" from what was read: %s\n", missing.c_str(), text.c_str());
    }
    EXPECT_GE(uRead * 100, uExpected * 95) << uRead << " of " << uExpected << " words read";
}

// The road of a mission: "Single Player", "Campaign", the training group
// and "Start" on its first mission: the mission's own match runs. The run
// is stopped once the match's picture is taken.
TEST(FrontEndScript, SinglePlayerTrainingAndStartPlayTheFirstMission)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a match of the game program takes too long to load under the address sanitizer";
#endif
    TempDir root, logs;
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(InsertGameOptions(root.Path(), "    FrontEndScript = \"common:/FrontEndScript.txt\";\n"
                                               "    ShowMovies = 0;\n"));
    {
        std::ofstream out(root.Path() / "commondata/FrontEndScript.txt", std::ios::binary);
        out << c_pszMissionScript;
    }
    const std::string runtime = (logs.Path() / "rt").string();
    const std::string user = (logs.Path() / "user").string();
    std::filesystem::create_directories(runtime);
    const pid_t pid = StartHeadlessGame(QOR_ZARVIK_PATH, root.Path().string(), logs.File("log.txt"), runtime, user,
                                        {"/CONFIG:root:/Default.cfg", "/LOG:ALL", "/WIN", "/W:160", "/H:96"});
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    const std::filesystem::path match = root.Path() / "Match.bmp";
    while (std::chrono::steady_clock::now() < deadline &&
           ScriptedMatch::ReadFile(logs.File("log.txt")).find("Screenshot Match at step") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, SIGTERM);
    ScriptedMatch::WaitOrKill(pid, std::chrono::steady_clock::now() + std::chrono::seconds(20));
    const std::string log = ScriptedMatch::ReadFile(logs.File("log.txt"));
    for (const char* pszScreen : {"ScreenSinglePlayerGame", "ScreenCampaignSelection", "ScreenCampaign"})
        EXPECT_NE(log.find(std::string("Front end: screen \"") + pszScreen + "\" created"), std::string::npos)
            << pszScreen << log;
    EXPECT_NE(log.find("Mission screen: mission \"Campaign01\" of \"Training\" starts with 2 team(s)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("GameFlow::StepMatchRunning"), std::string::npos) << log;
    EXPECT_EQ(log.find("AssertionReport"), std::string::npos) << log;
    const BmpFrame mission = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Mission.bmp"));
    const BmpFrame played = BmpFrame::FromBmp(ScriptedMatch::ReadFile(match));
    ASSERT_FALSE(mission.IsEmpty()) << log;
    ASSERT_FALSE(played.IsEmpty()) << log;
    EXPECT_GT(CountDiffering(mission, played), static_cast<uint32_t>(played.nWidth * played.nHeight / 10));
}

// A new player plays the short intro first. The first run: Return at the
// title signs him in, the title leaves into the playable intro's match,
// whose input script has the player take the surrender in the first turn
// (the tenth row's key twice, then fire; written for every player slot, as
// the slot discovery gives the keyboard's player is the device's), the
// match ends, the intro is recorded, and the main menu follows; Escape and
// Return on "Yes" end the program with 0. The second run, over the same
// user-data folder, goes from the title straight to the main menu. Both
// runs hold a match script, so every assertion report is logged; their
// front ends run by the real clock, the intro's match unpaced, and the
// front-end script's steps count the front end's alone.
TEST(FrontEndScript, AFirstRunPlaysTheIntroAndTheNextGoesStraightToTheMainMenu)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a match of the game program takes too long to load under the address sanitizer";
#endif
    TempDir root, logs;
    if (!CopyGeneratedRootWithIntro(root))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(InsertGameOptions(root.Path(), "    FrontEndScript = \"common:/FrontEndScript.txt\";\n"
                                               "    InputScript = \"common:/IntroScript.txt\";\n"
                                               "    ShowMovies = 0;\n"));
    {
        std::ofstream out(root.Path() / "commondata/IntroScript.txt", std::ios::binary);
        out << "# the first turn's player surrenders\n";
        const struct
        {
            uint32_t uStep;
            const char* pszChannel;
            int nValue;
        } c_Lines[] = {{117, "ToggleGadget10", 1}, {119, "ToggleGadget10", 0}, {161, "ToggleGadget10", 1},
                       {163, "ToggleGadget10", 0}, {196, "Fire", 1},           {198, "Fire", 0}};
        for (const auto& line : c_Lines)
            for (uint32_t p = 0; p < 7; ++p)
                out << line.uStep << " " << p << " " << line.pszChannel << " " << line.nValue << "\n";
        // The intro ends on its debriefing, as every match does: "Select"
        // every second once it may stand (its round's last motions settle
        // some 600 to 900 steps after the surrender) closes it.
        for (uint32_t uAt = 196 + 1000; uAt < 196 + 3000; uAt += 30)
            for (const auto& [uStep, nValue] : {std::pair{uAt, 1}, std::pair{uAt + 2, 0}})
                for (uint32_t p = 0; p < 7; ++p)
                    out << uStep << " " << p << " Select " << nValue << "\n";
    }
    const std::string runtime = (logs.Path() / "rt").string();
    const std::string user = (logs.Path() / "user").string();
    std::filesystem::create_directories(runtime);
    const auto run = [&](const char* pszScript, const char* pszLog) {
        {
            std::ofstream out(root.Path() / "commondata/FrontEndScript.txt", std::ios::binary);
            out << pszScript;
        }
        const pid_t pid = StartHeadlessGame(QOR_ZARVIK_PATH, root.Path().string(), logs.File(pszLog), runtime, user,
                                            {"/W:320", "/H:180"});
        EXPECT_GT(pid, 0);
        const int nExit =
            pid > 0 ? ScriptedMatch::WaitOrKill(pid, std::chrono::steady_clock::now() + std::chrono::seconds(300)) : -1;
        return std::make_pair(nExit, ScriptedMatch::ReadFile(logs.File(pszLog)));
    };
    // The intro starts some 50 steps after the press and the main menu
    // stands some 120 steps after the match: the menu's presses come with
    // room to spare.
    const auto [nFirst, first] = run("40 Keyboard Return 1\n"
                                     "60 Keyboard Return 0\n"
                                     "420 Screenshot Main\n"
                                     "430 Keyboard Escape 1\n"
                                     "450 Keyboard Escape 0\n"
                                     "500 Keyboard Return 1\n"
                                     "520 Keyboard Return 0\n",
                                     "first.txt");
    EXPECT_EQ(nFirst, 0) << first;
    EXPECT_EQ(first.find("AssertionReport"), std::string::npos) << first;
    const size_t intro = first.find("PlayableIntro: the intro starts with 2 team(s)");
    ASSERT_NE(intro, std::string::npos) << first;
    EXPECT_NE(first.find("TurnTrace turn 1 team 0 grub 0 item Surrender ", intro), std::string::npos) << first;
    const size_t completed = first.find("PlayableIntro: completed", intro);
    ASSERT_NE(completed, std::string::npos) << first;
    const size_t menu = first.find("Front end: screen \"ScreenMain\" created", completed);
    EXPECT_NE(menu, std::string::npos) << first;
    EXPECT_NE(first.find("save: the stored file \"MainData\" of gamer ", completed), std::string::npos) << first;
    EXPECT_NE(first.find("Main menu: exit", menu == std::string::npos ? 0 : menu), std::string::npos) << first;
    const BmpFrame main = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Main.bmp"));
    ASSERT_FALSE(main.IsEmpty()) << first;
    // The menu's buttons are light on the darker scenery.
    EXPECT_GT(CountLight(main, 0, 0, main.nWidth, main.nHeight, 200), static_cast<uint32_t>(main.nWidth * main.nHeight / 50));

    // The second run, by the first pad (a pad's Start signs its player in;
    // that player's keyboard drives him as well), visits the narrator on the
    // way: help and options (seven presses down from "Play", where the main
    // menu opens), down from the credits to the narrator, his
    // first video (no movies in a test's root: the video screen stands
    // empty) closed by the pad's back, and back out to the main menu's exit
    // prompt, answered by the pad's "A".
    const auto [nSecond, second] = run("40 GamePad0 Start 1\n"
                                       "60 GamePad0 Start 0\n"
                                       "250 GamePad0 DpadDown 1\n"
                                       "256 GamePad0 DpadDown 0\n"
                                       "265 GamePad0 DpadDown 1\n"
                                       "271 GamePad0 DpadDown 0\n"
                                       "280 GamePad0 DpadDown 1\n"
                                       "286 GamePad0 DpadDown 0\n"
                                       "295 GamePad0 DpadDown 1\n"
                                       "301 GamePad0 DpadDown 0\n"
                                       "310 GamePad0 DpadDown 1\n"
                                       "316 GamePad0 DpadDown 0\n"
                                       "325 GamePad0 DpadDown 1\n"
                                       "331 GamePad0 DpadDown 0\n"
                                       "340 GamePad0 DpadDown 1\n"
                                       "346 GamePad0 DpadDown 0\n"
                                       "355 GamePad0 A 1\n"
                                       "370 GamePad0 A 0\n"
                                       "465 GamePad0 DpadDown 1\n"
                                       "471 GamePad0 DpadDown 0\n"
                                       "485 GamePad0 A 1\n"
                                       "500 GamePad0 A 0\n"
                                       "595 GamePad0 A 1\n"
                                       "610 GamePad0 A 0\n"
                                       "645 Screenshot Video\n"
                                       "655 GamePad0 B 1\n"
                                       "670 GamePad0 B 0\n"
                                       "705 Screenshot Narrator\n"
                                       "715 GamePad0 B 1\n"
                                       "730 GamePad0 B 0\n"
                                       "825 GamePad0 B 1\n"
                                       "840 GamePad0 B 0\n"
                                       "935 GamePad0 B 1\n"
                                       "950 GamePad0 B 0\n"
                                       "1005 GamePad0 A 1\n"
                                       "1020 GamePad0 A 0\n",
                                       "second.txt");
    EXPECT_EQ(nSecond, 0) << second;
    EXPECT_EQ(second.find("AssertionReport"), std::string::npos) << second;
    EXPECT_NE(second.find("Title: signed in"), std::string::npos) << second;
    EXPECT_EQ(second.find("PlayableIntro:"), std::string::npos) << second;
    EXPECT_NE(second.find("Front end: screen \"ScreenMain\" created"), std::string::npos) << second;
    EXPECT_NE(second.find("Main menu: exit"), std::string::npos) << second;
    EXPECT_NE(second.find("Front end: screen \"ScreenQuillbarrowOptions\" created"), std::string::npos) << second;
    const size_t video = second.find("Narrator: video \"zarvik_long_ingame\"");
    EXPECT_NE(video, std::string::npos) << second;
    EXPECT_NE(second.find("Narrator: video closed", video == std::string::npos ? 0 : video), std::string::npos)
        << second;
    // The video screen covers the narrator's screen in black; closed, his
    // screen is back.
    const BmpFrame shown = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Video.bmp"));
    const BmpFrame closed = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Narrator.bmp"));
    ASSERT_FALSE(shown.IsEmpty() || closed.IsEmpty()) << second;
    EXPECT_LT(CountLight(shown, 0, 0, shown.nWidth, shown.nHeight, 60), static_cast<uint32_t>(shown.nWidth * shown.nHeight / 50));
    EXPECT_GT(CountDiffering(shown, closed), static_cast<uint32_t>(shown.nWidth * shown.nHeight / 4));
}
