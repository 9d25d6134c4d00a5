// The game program's settings survive its restart: two runs of the program
// driven by a "FrontEndScript", headless, on a copy of the generated root
// and one user-data folder. The first walks the main menu into "Help and
// Options": on the keyboard's controls screen it scrolls to "Prior" and
// gives it the key J through the capture pop-up; on the audio screen it
// steps the music bar down to level 3; on the video screen it picks 800 x
// 600 in a window, accepts and keeps it; it leaves by the menus and the quit
// question, and the program ends with 0. The player's configuration file and
// the gamer's save in the user-data folder hold the three. The second run
// starts in an 800 x 600 picture, its audio screen draws the music bar at
// level 3, and J pressed on the bar steps the music down as "Prior" does:
// the bar is drawn at 2 and the save it leaves holds 0.2.
//
// The offscreen display lists no modes: the game option "DisplayModes"
// lists two for the video screen. The first run starts in a small window
// (its frames are drawn on the processor) until it keeps 800 x 600.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/BmpFrame.h"
#include "support/FileBytes.h"
#include "support/FrontEndScriptWriter.h"
#include "support/HeadlessGame.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"

bool CopyGeneratedRoot(const TempDir& root);

// A namespace of its own: the program tests are compiled in batches.
namespace SettingsRestartRun
{
// Both runs sign in at the title and go from the main menu into "Help and
// Options"; both leave it, the main menu and the program by the menus.
void ToOptions(FrontEndScriptWriter& w)
{
    w.Key("Return", 20, 40);
    w.Gui("WaitScreen ScreenMain");
    w.Gui("Activate HelpAndOptions");
    w.Gui("WaitScreen ScreenHelpAndOptions");
}
void Quit(FrontEndScriptWriter& w)
{
    w.Gui("Back");
    w.Gui("WaitScreen ScreenMain");
    w.Key("Escape", 6, 60);
    w.Key("Return", 6, 60);
}

// The controls screen's arrow scrolls a channel a press: 14 presses show
// "Prior" on the last of its 11 rows.
constexpr int kPressesToPrior = 14;

std::string FirstScript()
{
    FrontEndScriptWriter w("settings chosen: Prior on J, music 3, 800 x 600 windowed");
    ToOptions(w);
    // "Prior" given J: the row's button opens the capture pop-up, which
    // takes the key pressed and let go; the row then shows the key.
    w.Gui("Activate Controls");
    w.Gui("WaitScreen ScreenPCControls");
    w.Gui("Activate Controls");
    w.Gui("WaitScreen ScreenControls");
    for (int i = 0; i < kPressesToPrior; ++i)
        w.Gui("Activate ArrowDown");
    w.Gui("WaitText TextPCName10 Prior");
    w.Gui("Activate PCMapped10Left");
    w.Pass(30);
    w.Key("j", 6, 30);
    w.Gui("WaitText PCMapped10Left.TextPCMapped10Left j");
    w.Gui("Back");
    w.Gui("WaitScreen ScreenPCControls");
    w.Gui("Back");
    w.Gui("WaitScreen ScreenHelpAndOptions");
    // The music bar from 10 (a new player's 1.0) down to 3.
    w.Gui("Activate AudioSettings");
    w.Gui("WaitScreen ScreenAudioSettings");
    w.Gui("Activate MusicBar");
    for (int i = 0; i < 7; ++i)
        w.Gui("Press NavigateLeft");
    w.Pass(10);
    w.Shot("MusicChosen");
    w.Gui("Back");
    w.Gui("WaitScreen ScreenHelpAndOptions");
    // The modes of a group run from the largest: 800 x 600 is the 4:3
    // group's second. The run is in a window, which the choice keeps; the
    // keep-or-revert dialog's first button keeps.
    w.Gui("Activate VideoSettings");
    w.Gui("WaitScreen ScreenVideoSettings");
    w.Gui("Activate Button1");
    w.Gui("Activate Accept");
    w.Gui("Activate ButtonA");
    w.Pass(30);
    w.Gui("Back");
    w.Gui("WaitScreen ScreenHelpAndOptions");
    Quit(w);
    return w.Text();
}

// The next run: its first picture, the audio screen as it opens, and J
// pressed on the music bar.
std::string SecondScript()
{
    FrontEndScriptWriter w("settings kept: the picture's size, the music bar, J as Prior");
    w.Set("Screenshot", "First", 0);
    ToOptions(w);
    w.Gui("Activate AudioSettings");
    w.Gui("WaitScreen ScreenAudioSettings");
    w.Gui("Activate MusicBar");
    w.Pass(10);
    w.Shot("MusicKept");
    w.Key("j", 6, 30);
    w.Shot("MusicStepped");
    w.Gui("Back");
    w.Gui("WaitScreen ScreenHelpAndOptions");
    Quit(w);
    return w.Text();
}

// Runs the program on the root with the script and the further command-line
// arguments until it ends (or a guard against a hang: a loaded machine
// takes minutes): its exit code and log.
int RunProgram(const TempDir& root, const TempDir& logs, const std::string& script, const char* pszLog,
               std::vector<std::string> args, std::string* pLog)
{
    {
        std::ofstream out(root.Path() / "commondata/FrontEndScript.txt", std::ios::binary);
        out << script;
    }
    const std::filesystem::path runtime = logs.Path() / "rt";
    std::filesystem::create_directories(runtime);
    const std::string logFile = (logs.Path() / pszLog).string();
    const pid_t pid = StartHeadlessGame(QOR_ZARVIK_PATH, root.Path().string(), logFile, runtime.string(),
                                        (logs.Path() / "user").string(), std::move(args));
    if (pid <= 0)
        return -1;
    const int nCode = ScriptedMatch::WaitOrKill(pid, std::chrono::steady_clock::now() + std::chrono::seconds(300));
    *pLog = ScriptedMatch::ReadFile(logFile);
    return nCode;
}

// The level the music bar draws: the light cells along its middle, less
// its two arrows. The 1024 x 576 layout covers the picture (a 4:3 one is
// cut at the sides); the bar is 320 wide with its middle at -60, 55.
int32_t MusicBarLevel(const BmpFrame& frame)
{
    const double d = std::max(frame.nWidth / 1024.0, frame.nHeight / 576.0);
    const int32_t y = frame.nHeight / 2 - static_cast<int32_t>(55 * d);
    int32_t nRuns = 0;
    bool bLight = false;
    for (int32_t x = frame.nWidth / 2 - static_cast<int32_t>(230 * d);
         x < frame.nWidth / 2 + static_cast<int32_t>(110 * d); ++x)
    {
        const uint8_t* p = frame.At(x, y);
        const bool bNow = std::min({p[0], p[1], p[2]}) > 190;
        nRuns += bNow && !bLight ? 1 : 0;
        bLight = bNow;
    }
    return nRuns - 2;
}

// The gamer's stored main file in the user-data folder (its folder is the
// platform's name of the gamer), or an empty path.
std::filesystem::path FindSave(const std::filesystem::path& user)
{
    if (std::filesystem::is_directory(user))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(user))
            if (entry.is_regular_file() && entry.path().filename() == "MainData.dat")
                return entry.path();
    return {};
}

// The number the save holds for a key ("MusicVolume = 0.300000;"), or -1.
double SaveNumber(const std::string& save, const char* pszKey)
{
    const std::string key = std::string(pszKey) + " = ";
    const size_t uAt = save.find(key);
    return uAt == std::string::npos ? -1.0 : std::atof(save.c_str() + uAt + key.size());
}
} // namespace SettingsRestartRun

TEST(SettingsRestartRun, TheKeyTheMusicAndTheDisplayChosenInTheMenusAreTheNextRunsOwn)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the game program walked through its menus takes too long under the address sanitizer";
#endif
    using namespace SettingsRestartRun;
    TempDir root, logs;
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(InsertGameOptions(root.Path(), "    FrontEndScript = \"common:/FrontEndScript.txt\";\n"
                                               "    ShowMovies = 0;\n"
                                               "    DisplayModes = \"1024x768@60 800x600@60\";\n"));
    const std::filesystem::path user = logs.Path() / "user";
    const auto picture = [&](const char* pszName) {
        return BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / (std::string(pszName) + ".bmp")));
    };

    std::string first;
    EXPECT_EQ(RunProgram(root, logs, FirstScript(), "first.txt", {"/WIN", "/W:512", "/H:288"}, &first), 0) << first;
    ASSERT_NE(first.find("WaitText PCMapped10Left.TextPCMapped10Left j done"), std::string::npos) << first;
    EXPECT_NE(first.find("Activate ButtonA done"), std::string::npos) << first;
    EXPECT_EQ(first.find("AssertionReport"), std::string::npos) << first;
    const BmpFrame chosen = picture("MusicChosen");
    ASSERT_FALSE(chosen.IsEmpty()) << first;
    EXPECT_EQ(MusicBarLevel(chosen), 3);
    // The kept display is the player's own configuration file, in a window;
    // the music and the key are in the gamer's save.
    const std::string config = ScriptedMatch::ReadFile(user / "Default.cfg");
    for (const char* pszLine : {"/WIN\r\n", "/W:800\r\n", "/H:600\r\n"})
        EXPECT_NE(config.find(pszLine), std::string::npos) << pszLine << config;
    EXPECT_EQ(config.find("/FS"), std::string::npos) << config;
    const std::filesystem::path saveFile = FindSave(user);
    ASSERT_FALSE(saveFile.empty()) << "the gamer's save is written";
    const std::string save = ScriptedMatch::ReadFile(saveFile);
    EXPECT_NEAR(SaveNumber(save, "MusicVolume"), 0.3, 1e-6) << save;
    const size_t uPrior = save.find("Prior = ");
    ASSERT_NE(uPrior, std::string::npos) << save;
    EXPECT_NE(save.substr(uPrior, save.find("Ready = ", uPrior) - uPrior).find("Action = \"j\""), std::string::npos)
        << save;

    std::string second;
    EXPECT_EQ(RunProgram(root, logs, SecondScript(), "second.txt", {}, &second), 0) << second;
    EXPECT_EQ(second.find("AssertionReport"), std::string::npos) << second;
    const BmpFrame start = picture("First"), kept = picture("MusicKept"), stepped = picture("MusicStepped");
    ASSERT_FALSE(start.IsEmpty() || kept.IsEmpty() || stepped.IsEmpty()) << second;
    EXPECT_EQ(start.nWidth, 800);
    EXPECT_EQ(start.nHeight, 600);
    // The bar opens at the level the first run left; J takes a step off,
    // and leaving keeps it.
    EXPECT_EQ(MusicBarLevel(kept), 3);
    EXPECT_EQ(MusicBarLevel(stepped), 2);
    EXPECT_NEAR(SaveNumber(ScriptedMatch::ReadFile(saveFile), "MusicVolume"), 0.2, 1e-6);
}
