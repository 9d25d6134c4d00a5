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
// has ended. To "Start" as the versus run goes; then left to "Back", up
// to the random-map switch (Return turns it on), down and right back to
// "Start". In the chooser the focus starts on "Random": left twice is
// "Load"; the list's focus starts on cancel, up is the first name, whose
// Return moves the focus to confirm; down from "Load" is "Continue".
const char* const c_pszChooseSample = "# Play, Deathmatch, a computer team, random map on, Start, load Sample\n"
                                      "40 Keyboard Return 1\n"
                                      "60 Keyboard Return 0\n"
                                      "200 Activate Play\n"
                                      "295 Keyboard Return 1\n"
                                      "310 Keyboard Return 0\n"
                                      "365 Keyboard Down 1\n"
                                      "371 Keyboard Down 0\n"
                                      "380 Keyboard Return 1\n"
                                      "395 Keyboard Return 0\n"
                                      "430 Keyboard Down 1\n"
                                      "436 Keyboard Down 0\n"
                                      "445 Keyboard Return 1\n"
                                      "460 Keyboard Return 0\n"
                                      "515 Keyboard Down 1\n"
                                      "521 Keyboard Down 0\n"
                                      "530 Keyboard Down 1\n"
                                      "536 Keyboard Down 0\n"
                                      "545 Keyboard Left 1\n"
                                      "551 Keyboard Left 0\n"
                                      "560 Keyboard Up 1\n"
                                      "566 Keyboard Up 0\n"
                                      "575 Keyboard Return 1\n"
                                      "590 Keyboard Return 0\n"
                                      "600 Keyboard Down 1\n"
                                      "606 Keyboard Down 0\n"
                                      "615 Keyboard Right 1\n"
                                      "621 Keyboard Right 0\n"
                                      "630 Keyboard Return 1\n"
                                      "645 Keyboard Return 0\n"
                                      "800 Keyboard Left 1\n"
                                      "806 Keyboard Left 0\n"
                                      "815 Keyboard Left 1\n"
                                      "821 Keyboard Left 0\n"
                                      "830 Keyboard Return 1\n"
                                      "845 Keyboard Return 0\n"
                                      "900 Keyboard Up 1\n"
                                      "906 Keyboard Up 0\n"
                                      "915 Keyboard Return 1\n"
                                      "930 Keyboard Return 0\n"
                                      "945 Keyboard Return 1\n"
                                      "960 Keyboard Return 0\n"
                                      "1020 Keyboard Down 1\n"
                                      "1026 Keyboard Down 0\n"
                                      "1035 Keyboard Return 1\n"
                                      "1050 Keyboard Return 0\n";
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
