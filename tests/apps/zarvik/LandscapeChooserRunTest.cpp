// The game program driven by a "FrontEndScript" into a local match whose
// round chooses its landscape: headless, on a copy of the generated root,
// with its own user-data folder (seeded with the sample landscape on this
// first run). The versus set-up gets a computer team and its random-map
// switch turned on; the round opens the landscape chooser, whose load list
// offers "Sample"; the player loads it and continues, and the chooser writes
// the loaded landscape into the round. The run stops there: the round's
// loading on a loaded machine takes longer than a test should.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <csignal>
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
// Navigation keys are held 6 steps, presses come once each screen's swing
// has ended. Up to "Play" (five times, past "Online") and on to "Start" as
// the versus run goes; then left to "Back", up to the random-map switch
// (Return turns it on), down and right back to "Start". In the chooser the focus starts on "Random": left twice is
// "Load"; the list's focus starts on cancel, up is the first name, whose
// Return moves the focus to confirm; down from "Load" is "Continue".
const char* const c_pszChooseSample = "# Play, Deathmatch, a computer team, random map on, Start, load Sample\n"
                                      "40 Keyboard Return 1\n"
                                      "60 Keyboard Return 0\n"
                                      "200 Keyboard Up 1\n"
                                      "206 Keyboard Up 0\n"
                                      "209 Keyboard Up 1\n"
                                      "215 Keyboard Up 0\n"
                                      "218 Keyboard Up 1\n"
                                      "224 Keyboard Up 0\n"
                                      "227 Keyboard Up 1\n"
                                      "233 Keyboard Up 0\n"
                                      "236 Keyboard Up 1\n"
                                      "242 Keyboard Up 0\n"
                                      "245 Keyboard Return 1\n"
                                      "258 Keyboard Return 0\n"
                                      "304 Keyboard Return 1\n"
                                      "319 Keyboard Return 0\n"
                                      "374 Keyboard Down 1\n"
                                      "380 Keyboard Down 0\n"
                                      "389 Keyboard Return 1\n"
                                      "404 Keyboard Return 0\n"
                                      "439 Keyboard Down 1\n"
                                      "445 Keyboard Down 0\n"
                                      "454 Keyboard Return 1\n"
                                      "469 Keyboard Return 0\n"
                                      "524 Keyboard Down 1\n"
                                      "530 Keyboard Down 0\n"
                                      "539 Keyboard Down 1\n"
                                      "545 Keyboard Down 0\n"
                                      "554 Keyboard Left 1\n"
                                      "560 Keyboard Left 0\n"
                                      "569 Keyboard Up 1\n"
                                      "575 Keyboard Up 0\n"
                                      "584 Keyboard Return 1\n"
                                      "599 Keyboard Return 0\n"
                                      "609 Keyboard Down 1\n"
                                      "615 Keyboard Down 0\n"
                                      "624 Keyboard Right 1\n"
                                      "630 Keyboard Right 0\n"
                                      "639 Keyboard Return 1\n"
                                      "654 Keyboard Return 0\n"
                                      "809 Keyboard Left 1\n"
                                      "815 Keyboard Left 0\n"
                                      "824 Keyboard Left 1\n"
                                      "830 Keyboard Left 0\n"
                                      "839 Keyboard Return 1\n"
                                      "854 Keyboard Return 0\n"
                                      "909 Keyboard Up 1\n"
                                      "915 Keyboard Up 0\n"
                                      "924 Keyboard Return 1\n"
                                      "939 Keyboard Return 0\n"
                                      "954 Keyboard Return 1\n"
                                      "969 Keyboard Return 0\n"
                                      "1029 Keyboard Down 1\n"
                                      "1035 Keyboard Down 0\n"
                                      "1044 Keyboard Return 1\n"
                                      "1059 Keyboard Return 0\n";
} // namespace

TEST(LandscapeChooserRun, ARoundThatChoosesItsLandscapeTakesTheLoadedSample)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a match of the game program takes too long to load under the address sanitizer";
#endif
    TempDir root, logs;
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(InsertGameOptions(root.Path(), "    FrontEndScript = \"common:/FrontEndScript.txt\";\n"
                                               "    ShowMovies = 0;\n"));
    const std::string log = ScriptedMatch::RunFrontEndScript(QOR_ZARVIK_PATH, root.Path(), logs.Path(),
                                                             c_pszChooseSample, "run.txt", "user landscape yes");
    EXPECT_NE(log.find("Versus set-up: the match starts with 2 team(s)"), std::string::npos) << log;
    EXPECT_NE(log.find("Landscape chooser: open"), std::string::npos) << log;
    EXPECT_NE(log.find("Landscape chooser: the load list lists 1 landscape(s)"), std::string::npos) << log;
    EXPECT_NE(log.find("Landscape chooser: loaded \"user:/UserLandscapes/Sample.gul\""), std::string::npos) << log;
    EXPECT_NE(log.find("Landscape chooser: continue with a user landscape"), std::string::npos) << log;
    EXPECT_NE(log.find("user landscape yes"), std::string::npos) << log;
    EXPECT_EQ(log.find("AssertionReport"), std::string::npos) << log;
}
