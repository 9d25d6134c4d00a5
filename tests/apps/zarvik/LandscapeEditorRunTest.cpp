// The game program driven by a "FrontEndScript" through the landscape
// editor with a pad: headless, on a copy of the generated root, with its own
// user-data folder. The player signs in with the pad's "Start", activates
// "Customisation" and goes down to "Landscape Editor"; the editor generates a
// landscape (its seed is logged) and draws over the customise screen; the
// pad opens and closes a sub-menu, steps to "Back", and the question about
// the unsaved landscape is answered "No"; the customise screen comes back,
// and the program leaves from the main menu with code 0.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "grubs/Gui/GuiHash.h"
#include "support/HeadlessGame.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"

bool CopyGeneratedRoot(const TempDir& root);

namespace
{
// Presses of pad 0, each held a few steps, with the steps that follow it
// before the next one (a screen's swing, the editor's fades and its
// generation).
std::string PadScript()
{
    std::string s = "# The landscape editor with a pad\n";
    uint32_t t = 40;
    auto press = [&](const char* pszButton, uint32_t uHold, uint32_t uAfter) {
        s += std::to_string(t) + " GamePad0 " + pszButton + " 1\n";
        t += uHold;
        s += std::to_string(t) + " GamePad0 " + pszButton + " 0\n";
        t += uAfter;
    };
    auto mark = [&](const char* pszName) {
        s += std::to_string(t) + " Screenshot " + pszName + "\n";
        t += 4;
    };
    // A GUI line, played once its step has come; the script's step stands
    // until it is done, so the presses after it keep their distance.
    auto gui = [&](const char* pszLine, uint32_t uAfter) {
        s += std::to_string(t) + " " + pszLine + "\n";
        t += uAfter;
    };
    press("Start", 20, 140);
    // On the main menu "Customisation" is activated by name (the menu's
    // entries change as the game grows; the line waits for the menu); the
    // customise menu starts on "My Teams": four down is the editor.
    gui("Activate Customisation", 60);
    for (int i = 0; i < 4; ++i)
        press("DpadDown", 8, 6);
    mark("Customise");
    press("A", 14, 240);
    mark("Editor");
    // "Construction" opens and back closes it; seven right is "Back".
    press("DpadRight", 8, 6);
    press("A", 8, 30);
    press("B", 8, 30);
    for (int i = 0; i < 7; ++i)
        press("DpadRight", 8, 6);
    press("A", 8, 60);
    // The dialog's "No" (right of "Yes"): leave without saving.
    press("DpadRight", 8, 20);
    press("A", 8, 150);
    // Back to the main menu, its quit question, "Yes".
    press("B", 8, 90);
    press("B", 8, 70);
    press("A", 8, 60);
    return s;
}

} // namespace

TEST(LandscapeEditorRun, TheCustomiseMenuOpensTheEditorAndBackReturnsToIt)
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
        out << PadScript();
    }
    const std::filesystem::path runtime = logs.Path() / "rt";
    std::filesystem::create_directories(runtime);
    const std::string logFile = (logs.Path() / "run.txt").string();
    // A small window: the pictures are only compared with each other.
    const pid_t pid = StartHeadlessGame(QOR_ZARVIK_PATH, root.Path().string(), logFile, runtime.string(),
                                        (logs.Path() / "user").string(),
                                        {"/CONFIG:root:/Default.cfg", "/WIN", "/W:320", "/H:180"});
    ASSERT_GT(pid, 0);
    const int nExit = ScriptedMatch::WaitOrKill(pid, std::chrono::steady_clock::now() + std::chrono::seconds(400));
    const std::string log = ScriptedMatch::ReadFile(logFile);
    EXPECT_EQ(nExit, 0) << log;

    const size_t uCustomise = log.find("Front end: screen \"ScreenCustomise\" created");
    ASSERT_NE(uCustomise, std::string::npos) << log;
    const size_t uEntered = log.find("LandscapeEditor: front-end area FrontEndLandscapeEditor", uCustomise);
    ASSERT_NE(uEntered, std::string::npos) << log;
    const size_t uSeed = log.find("Seed =", uEntered);
    ASSERT_NE(uSeed, std::string::npos) << log;
    const size_t uGenerated = log.find("LandscapeEditor: landscape generated", uSeed);
    ASSERT_NE(uGenerated, std::string::npos) << log;
    const size_t uLeft = log.find("LandscapeEditor: front-end area FrontEndGeneral", uGenerated);
    ASSERT_NE(uLeft, std::string::npos) << log;
    char szBack[80];
    std::snprintf(szBack, sizeof(szBack), "LandscapeEditor: left the editor for the screen %08x",
                  static_cast<uint32_t>(Gui::Hash("ScreenCustomise")));
    EXPECT_NE(log.find(szBack, uLeft), std::string::npos) << log;
    EXPECT_NE(log.find("GameFlow::StepExit", uLeft), std::string::npos) << log;
    EXPECT_EQ(log.find("AssertionReport"), std::string::npos) << log;

    // The editor's picture is not the customise screen's.
    const std::string customise = ScriptedMatch::ReadFile((root.Path() / "Customise.bmp").string());
    const std::string editor = ScriptedMatch::ReadFile((root.Path() / "Editor.bmp").string());
    ASSERT_FALSE(customise.empty() || editor.empty()) << log;
    ASSERT_EQ(customise.size(), editor.size());
    size_t uDiffering = 0;
    for (size_t i = 54; i < editor.size(); ++i)
        uDiffering += customise[i] != editor[i] ? 1u : 0u;
    EXPECT_GT(uDiffering, editor.size() / 10);
}
