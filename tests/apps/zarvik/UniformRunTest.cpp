// The game program driven to a team's uniform by a "FrontEndScript":
// headless, on a copy of the generated root, with its own user-data folder.
// From the main menu the player activates "Customisation", goes down three
// times (past the schemes) to "Team Uniform", opens the helmets, moves one entry right of the focused
// one (the team wears a helmet, glasses and a face at the start, each
// ticked) and chooses it; back on the uniform screen Back asks whether to
// keep the changes and Return (Yes) saves the stable.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/HeadlessGame.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"

bool CopyGeneratedRoot(const TempDir& root);

namespace
{
// Steps counted from the front end's first, each press once the screen's
// swing has ended, held under the GUI's key repeat. On the main menu
// "Customisation" is activated by name (the menu's entries change as the
// game grows; the line waits for the menu); the customise menu's focus
// starts on "My Teams", three down (past "Edit Scheme") is "Team
// Uniform"; the uniform's
// starts on "Helmet"; the helmet list's on a worn entry.
const char* const c_pszUniform = "40 Keyboard Return 1\n"
                                 "60 Keyboard Return 0\n"
                                 "200 Activate Customisation\n"
                                 "301 Keyboard Down 1\n"
                                 "309 Keyboard Down 0\n"
                                 "315 Keyboard Down 1\n"
                                 "323 Keyboard Down 0\n"
                                 "327 Keyboard Down 1\n"
                                 "335 Keyboard Down 0\n"
                                 "341 Keyboard Return 1\n"
                                 "355 Keyboard Return 0\n"
                                 "417 Keyboard Return 1\n"
                                 "431 Keyboard Return 0\n"
                                 "493 Keyboard Right 1\n"
                                 "501 Keyboard Right 0\n"
                                 "507 Keyboard Return 1\n"
                                 "521 Keyboard Return 0\n"
                                 "563 Keyboard Escape 1\n"
                                 "577 Keyboard Escape 0\n"
                                 "643 Keyboard Escape 1\n"
                                 "657 Keyboard Escape 0\n"
                                 "713 Keyboard Return 1\n"
                                 "727 Keyboard Return 0\n";
constexpr const char* kUniformChosen = "Team uniform: Accessories \"";
constexpr const char* kUniformKept = "Team uniform: the changes are kept";
constexpr const char* kUniformSaved = "save: the stored file \"MainData\" of gamer ";
} // namespace

TEST(UniformRun, AHelmetChosenOnTheUniformScreensIsKeptAndSaved)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the game program walked through its menus takes too long under the address sanitizer";
#endif
    TempDir root, logs;
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(InsertGameOptions(root.Path(), "    FrontEndScript = \"common:/FrontEndScript.txt\";\n"
                                               "    ShowMovies = 0;\n"));
    const std::string log = ScriptedMatch::RunFrontEndScript(QOR_ZARVIK_PATH, root.Path(), logs.Path(), c_pszUniform,
                                                             "run.txt", kUniformKept, kUniformSaved);
    for (const char* pszScreen : {"ScreenCustomise", "ScreenTeamUniform", "ScreenTeamUniformHelmet"})
        EXPECT_NE(log.find(std::string("Front end: screen \"") + pszScreen + "\" created"), std::string::npos)
            << pszScreen << log;
    const size_t uChosen = log.find(kUniformChosen);
    ASSERT_NE(uChosen, std::string::npos) << log;
    // A helmet, glasses or a face: the blank entry (an empty name) lies left
    // of them all.
    EXPECT_NE(log.compare(uChosen + std::strlen(kUniformChosen), 1, "\""), 0) << log;
    const size_t uKept = log.find(kUniformKept, uChosen);
    ASSERT_NE(uKept, std::string::npos) << log;
    EXPECT_NE(log.find(kUniformSaved, uKept), std::string::npos) << log;
    EXPECT_EQ(log.find("AssertionReport"), std::string::npos) << log;
}
