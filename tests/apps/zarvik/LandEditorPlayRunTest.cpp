// The game program driven by a "FrontEndScript" from the landscape editor
// into matches on the landscape it saved: headless, on a copy of the
// generated root, with its own user-data folder kept for a second run. In
// the editor the player paints a stroke with the mouse, saves the landscape
// as "T1" through the file list (the name typed on the keyboard), loads it
// back and tests it in the firing range, whose pause menu quits back to the
// editor; leaving the editor then brings back the customise screen, drawn
// and answering its back, and the run stops on the main menu. The next
// run's versus set-up has its round choose its landscape: the chooser lists
// and loads "T1", and the run stops once that round's play begins. The
// log's CRC-32s hold the land the firing range plays on, the editor's land
// when it is back and the land the versus round builds against the land
// image of the file.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "grubs/Gui/GuiHash.h"
#include "support/BmpFrame.h"
#include "support/FrontEndScriptWriter.h"
#include "support/HeadlessGame.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"

bool CopyGeneratedRoot(const TempDir& root);

// A namespace of its own: the program tests are compiled in batches.
namespace LandEditorPlayRun
{
constexpr const char* kPath = "\"user:/UserLandscapes/T1.gul\"";

// The scripts. A GUI line holds the script's step until it is done, so the
// lines after it keep their distance from it; source lines are held a few
// steps and followed by the steps a screen's swing or fade takes. Inside a
// match (whose screens are not the front end's, until its pause menu is up)
// and in the landscape chooser (which stands while the game goes into the
// match) no wait is done: there the lines come after fixed steps.


// The editor: a stroke, "Save" as T1, "Load" T1, "Test", and the range
// quit back to the editor.
std::string EditorScript()
{
    FrontEndScriptWriter w("editor: stroke, save T1, load T1, firing range, back in the editor");
    // The editor's menus once its landscape is ready: the loading screen
    // goes once the editor has made (or brought back) its landscape, and
    // the busy mark once a generated one is built.
    auto editorReady = [&w] {
        w.Gui("WaitItem MainButton Visible");
        w.Gui("WaitItem TextLoading Hidden");
        w.Gui("WaitItem BuildingLandscape Hidden");
        w.Pass(30);
    };
    // The pause menu's quit, once it is open, and its question answered.
    auto quitMatch = [&w] {
        w.Gui("WaitItem ExitGame Visible");
        w.Gui("Activate ExitGame");
        w.Gui("Activate StandardDialog2.ButtonA");
    };

    w.Key("Return", 20, 40);
    w.Gui("WaitScreen ScreenMain");
    w.Gui("Activate Customisation");
    w.Gui("WaitScreen ScreenCustomise");
    w.Gui("WaitItem LandscapeEditor Visible");
    w.Pass(30);
    w.Set("Screenshot", "Customise", 4);
    w.Gui("Activate LandscapeEditor");
    editorReady();
    // The paint panel opens on the brush in use; Return takes it. The
    // stroke goes up the whole height of the map, through its caves, then
    // the tool goes and a navigation key ends the pointer's mode.
    w.Gui("Activate Construction");
    w.Gui("Activate Paint");
    w.Key("Return", 6, 24);
    w.Pointer("X", "0.4", 0);
    w.Pointer("Y", "0.25", 10);
    w.Set("Mouse MouseLeft", "1", 10);
    for (const char* pszY : {"0.35", "0.45", "0.55", "0.65", "0.75"})
        w.Pointer("Y", pszY, 10);
    w.Set("Mouse MouseLeft", "0", 10);
    w.Key("Escape", 6, 24);
    w.Gui("Press NavigateDown");
    // Save: the list opens on the name's entry, which takes the typing at
    // once; Return ends the name and moves to confirm.
    w.Gui("Activate MainButton");
    w.Gui("Activate Save");
    w.Gui("WaitItem TextInput Focused");
    w.Gui("Type T1");
    w.Gui("Press Select");
    w.Gui("WaitItem ButtonConfirm Focused");
    w.Gui("Activate ButtonConfirm");
    w.Pass(30);
    // Load: the first name of the list, then confirm.
    w.Gui("Activate MainButton");
    w.Gui("Activate Load");
    w.Gui("WaitItem Button0 Visible");
    w.Gui("Activate Button0");
    w.Gui("WaitItem ButtonConfirm Focused");
    w.Gui("Activate ButtonConfirm");
    w.Pass(30);
    // The firing range, its pause menu once it plays, and its quit.
    w.Gui("Activate MainButton");
    w.Gui("Activate Test");
    w.Pass(300);
    w.Gui("Press UserMenu");
    quitMatch();
    w.Pass(1);
    editorReady();
    // Out of the editor the range came back to: the customise screen is
    // drawn again as it was, and its back answers. The customise screen the
    // editor hides is passed over, so "Back" is the editor's own.
    w.Gui("Activate Back");
    w.Gui("WaitItem LandscapeEditor Visible");
    w.Pass(30);
    w.Set("Screenshot", "CustomiseAgain", 4);
    w.Gui("Back");
    w.Gui("WaitScreen ScreenMain");
    return w.Text();
}

// The versus set-up: a computer team in the second slot (its pick list's
// second entry), the round's landscape chosen, "Start"; in the chooser T1
// loaded, "Continue".
std::string VersusScript()
{
    FrontEndScriptWriter w("versus: computer team, choose the landscape, load T1, continue");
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
    w.Pass(155);
    // The chooser's focus starts on "Random": left twice is "Load"; the
    // list's focus starts on cancel, up is the first name, whose Return
    // moves the focus to confirm; down from "Load" is "Continue".
    w.Key("Left", 6, 9);
    w.Key("Left", 6, 9);
    w.Key("Return", 15, 55);
    w.Key("Up", 6, 9);
    w.Key("Return", 15, 15);
    w.Key("Return", 15, 60);
    w.Key("Down", 6, 9);
    w.Key("Return", 15, 0);
    return w.Text();
}

// A window of two fifths of the default's width: the editor's frames and
// the matches' draw on the processor, a small window is quicker to draw.
std::vector<std::string> SmallWindow()
{
    return {"/WIN", "/W:512", "/H:288"};
}

// The log of a run stopped once it holds the first text and the second
// after it (or after uSeconds, a guard against a hang rather than a speed
// check: a loaded machine takes minutes; the two runs share the test's
// ten minutes).
std::string StopOnceLogged(pid_t pid, const std::string& logFile, const char* pszFirst, const char* pszThen,
                           uint32_t uSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(uSeconds);
    const auto logged = [&] {
        const std::string log = ScriptedMatch::ReadFile(logFile);
        const size_t uAt = log.find(pszFirst);
        return uAt != std::string::npos && log.find(pszThen, uAt) != std::string::npos;
    };
    while (std::chrono::steady_clock::now() < deadline && !logged())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ScriptedMatch::WaitOrKill(pid, std::chrono::steady_clock::now());
    return ScriptedMatch::ReadFile(logFile);
}

// The eight hex digits after the first text found from uFrom on, and the
// position after them; empty (and npos) when the text is not there.
std::string CrcAfter(const std::string& log, const std::string& text, size_t* puFrom)
{
    const size_t uAt = log.find(text, *puFrom);
    if (uAt == std::string::npos)
    {
        *puFrom = std::string::npos;
        return std::string();
    }
    *puFrom = uAt + text.size() + 8;
    return log.substr(uAt + text.size(), 8);
}
} // namespace LandEditorPlayRun

TEST(LandEditorPlayRun, TheSavedLandscapeIsTheLandOfTheFiringRangeTheEditorAndAVersusRound)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a match of the game program takes too long to load under the address sanitizer";
#endif
    using namespace LandEditorPlayRun;
    TempDir root, logs;
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(InsertGameOptions(root.Path(), "    FrontEndScript = \"common:/FrontEndScript.txt\";\n"
                                               "    ShowMovies = 0;\n"));
    {
        std::ofstream out(root.Path() / "commondata/FrontEndScript.txt", std::ios::binary);
        out << EditorScript();
    }
    // The sample landscape is seeded only into a folder that is not there:
    // the lists hold what this run saves alone.
    const std::filesystem::path user = logs.Path() / "user";
    std::filesystem::create_directories(user / "UserLandscapes");
    const std::filesystem::path runtime = logs.Path() / "rt";
    std::filesystem::create_directories(runtime);
    const std::string logFile = (logs.Path() / "editor.txt").string();
    const pid_t pid = StartHeadlessGame(QOR_ZARVIK_PATH, root.Path().string(), logFile, runtime.string(), user.string(),
                                        SmallWindow());
    ASSERT_GT(pid, 0);
    const std::string log =
        StopOnceLogged(pid, logFile, "Landscape editor: the editor's landscape is back", "WaitScreen ScreenMain done", 400);

    // The editor saves the stroke's landscape, not the one it generated,
    // and loads it back.
    size_t uAt = log.find("LandscapeEditor: landscape generated, ");
    ASSERT_NE(uAt, std::string::npos) << log;
    const std::string before = CrcAfter(log, "a collision map of CRC-32 ", &uAt);
    ASSERT_EQ(before.size(), 8u) << log;
    uAt = log.find(std::string("Landscape editor: saved ") + kPath, uAt);
    ASSERT_NE(uAt, std::string::npos) << log;
    const std::string file = CrcAfter(log, std::string("user landscape ") + kPath + " loaded: land image CRC-32 ", &uAt);
    ASSERT_EQ(file.size(), 8u) << log;
    EXPECT_NE(file, before) << "the stroke painted no land";
    uAt = log.find(std::string("Landscape editor: loaded ") + kPath, uAt);
    ASSERT_NE(uAt, std::string::npos) << log;

    // The firing range plays on it, and the editor has it again after.
    uAt = log.find("Landscape editor: testing the landscape in the firing range", uAt);
    ASSERT_NE(uAt, std::string::npos) << log;
    EXPECT_NE(log.find("GameFlow::StepMatchRunning", uAt), std::string::npos) << log;
    EXPECT_EQ(CrcAfter(log, "Round: play begins on a collision map of CRC-32 ", &uAt), file) << log;
    ASSERT_NE(uAt, std::string::npos) << log;
    uAt = log.find("Landscape editor: back from the firing range", uAt);
    ASSERT_NE(uAt, std::string::npos) << log;
    EXPECT_EQ(CrcAfter(log, "Landscape editor: the editor's landscape is back, a collision map of CRC-32 ", &uAt),
              file)
        << log;
    ASSERT_NE(uAt, std::string::npos) << log;
    EXPECT_EQ(log.find("AssertionReport"), std::string::npos) << log;

    // Out of the editor: the customise screen is shown (its entry stands in
    // the tree shown) and its back leads to the main menu.
    char szBack[80];
    std::snprintf(szBack, sizeof(szBack), "LandscapeEditor: left the editor for the screen %08x",
                  static_cast<uint32_t>(Gui::Hash("ScreenCustomise")));
    EXPECT_NE(log.find(szBack, uAt), std::string::npos) << log;
    uAt = log.find("WaitItem LandscapeEditor Visible done", uAt);
    ASSERT_NE(uAt, std::string::npos) << log;
    EXPECT_NE(log.find("WaitScreen ScreenMain done", uAt), std::string::npos) << log;
    // The screen's entries are light boxes down the middle of the picture:
    // the share of light pixels there, drawn as before the editor (the
    // entry in focus and the scenery's light aside), not the bare backdrop
    // the range's way back once left.
    const auto entries = [](const BmpFrame& frame) {
        uint32_t uLight = 0, uAll = 0;
        for (int32_t y = frame.nHeight * 28 / 100; y < frame.nHeight * 80 / 100; ++y)
            for (int32_t x = frame.nWidth * 35 / 100; x < frame.nWidth * 65 / 100; ++x, ++uAll)
            {
                const uint8_t* p = frame.At(x, y);
                uLight += p[0] >= 170 && p[1] >= 170 && p[2] >= 170 ? 1u : 0u;
            }
        return uAll ? static_cast<double>(uLight) / uAll : 0.0;
    };
    const BmpFrame shownBefore = BmpFrame::FromBmp(ScriptedMatch::ReadFile((root.Path() / "Customise.bmp").string()));
    const BmpFrame shownAgain =
        BmpFrame::FromBmp(ScriptedMatch::ReadFile((root.Path() / "CustomiseAgain.bmp").string()));
    ASSERT_FALSE(shownBefore.IsEmpty() || shownAgain.IsEmpty()) << log;
    std::printf("customise screen: entries %.2f of the middle before the editor, %.2f after\n", entries(shownBefore),
                entries(shownAgain));
    ASSERT_GT(entries(shownBefore), 0.3) << "the customise screen's picture shows its entries";
    EXPECT_GT(entries(shownAgain), entries(shownBefore) * 0.8) << "the customise screen is drawn again";

    // The next run's versus round: its chooser lists and loads T1, and the
    // round builds the file's land.
    {
        std::ofstream out(root.Path() / "commondata/FrontEndScript.txt", std::ios::binary);
        out << VersusScript();
    }
    const std::string versusFile = (logs.Path() / "versus.txt").string();
    const pid_t versusPid =
        StartHeadlessGame(QOR_ZARVIK_PATH, root.Path().string(), versusFile, runtime.string(), user.string(), SmallWindow());
    ASSERT_GT(versusPid, 0);
    const std::string versus = StopOnceLogged(versusPid, versusFile, "Landscape chooser: continue with a user landscape",
                                              "Round: play begins on a collision map", 180);
    uAt = versus.find("Landscape chooser: the load list lists 1 landscape(s)");
    ASSERT_NE(uAt, std::string::npos) << versus;
    EXPECT_EQ(CrcAfter(versus, std::string("user landscape ") + kPath + " loaded: land image CRC-32 ", &uAt), file)
        << versus;
    ASSERT_NE(uAt, std::string::npos) << versus;
    uAt = versus.find("Landscape chooser: continue with a user landscape", uAt);
    ASSERT_NE(uAt, std::string::npos) << versus;
    EXPECT_EQ(CrcAfter(versus, "Round: its landscape, before its objects, is a collision map of CRC-32 ", &uAt), file)
        << versus;
    ASSERT_NE(uAt, std::string::npos) << versus;
    // The objects the chooser gives a landscape saved without any carve
    // their beds into it before play begins.
    EXPECT_NE(versus.find("Round: play begins on a collision map of CRC-32 ", uAt), std::string::npos) << versus;
    EXPECT_EQ(versus.find("AssertionReport"), std::string::npos) << versus;
}
