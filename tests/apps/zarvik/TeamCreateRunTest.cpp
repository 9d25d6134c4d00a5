// The game program driven to a new team by a "FrontEndScript": headless, on
// a copy of the generated root, with its own user-data folder. From the main
// menu the player activates "Customisation", goes into "My Teams", up to the
// create entry, names the team on the keyboard ("jet"), ends the typing
// with Return and accepts it with Return; the new team's grubs open at once,
// and backing out of them and of the team list stores the stable. The save
// file written into the user-data folder holds the team, and the game
// started again on that folder lists it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/FileBytes.h"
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
// starts on "My Teams"; the team list's on the current team, one up
// is the create entry.
const char* const c_pszCreateTeam = "40 Keyboard Return 1\n"
                                "60 Keyboard Return 0\n"
                                "200 Activate Customisation\n"
                                "301 Keyboard Return 1\n"
                                "315 Keyboard Return 0\n"
                                "377 Keyboard Up 1\n"
                                "385 Keyboard Up 0\n"
                                "391 Keyboard Return 1\n"
                                "405 Keyboard Return 0\n"
                                "437 Keyboard j 1\n"
                                "443 Keyboard j 0\n"
                                "449 Keyboard e 1\n"
                                "455 Keyboard e 0\n"
                                "461 Keyboard t 1\n"
                                "467 Keyboard t 0\n"
                                "481 Keyboard Return 1\n"
                                "495 Keyboard Return 0\n"
                                "511 Keyboard Return 1\n"
                                "525 Keyboard Return 0\n"
                                "611 Keyboard Escape 1\n"
                                "625 Keyboard Escape 0\n"
                                "691 Keyboard Escape 1\n"
                                "705 Keyboard Escape 0\n";
// The next program run over the same user-data folder: to "My Teams".
const char* const c_pszList = "40 Keyboard Return 1\n"
                              "60 Keyboard Return 0\n"
                              "200 Activate Customisation\n"
                              "301 Keyboard Return 1\n"
                              "315 Keyboard Return 0\n";
constexpr const char* kCreated = "Organise teams: team ";
constexpr const char* kListed = "teams listed:";
constexpr const char* kSaved = "save: the stored file \"MainData\" of gamer ";

} // namespace

TEST(TeamCreateRun, ATeamNamedOnTheKeyboardIsStoredAndListedByTheNextRun)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the game program walked through its menus takes too long under the address sanitizer";
#endif
    TempDir root, logs;
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(InsertGameOptions(root.Path(), "    FrontEndScript = \"common:/FrontEndScript.txt\";\n"
                                               "    ShowMovies = 0;\n"));
    const std::string log = ScriptedMatch::RunFrontEndScript(QOR_ZARVIK_PATH, root.Path(), logs.Path(), c_pszCreateTeam,
                                                             "create.txt", kCreated, kSaved);
    for (const char* pszScreen : {"ScreenCustomise", "ScreenOrganiseTeam", "ScreenEditTeamGrubs"})
        EXPECT_NE(log.find(std::string("Front end: screen \"") + pszScreen + "\" created"), std::string::npos)
            << pszScreen << log;
    EXPECT_NE(log.find("Organise teams: team 1 \"jet\" created"), std::string::npos) << log;
    EXPECT_NE(log.find(kSaved, log.find(kCreated)), std::string::npos) << log;
    EXPECT_EQ(log.find("AssertionReport"), std::string::npos) << log;
    EXPECT_TRUE(TestFiles::AnyFileHolds(logs.Path() / "user", "\"jet\"")) << "the stored stable holds the team";

    // Started again on the same user-data folder, the game lists the team.
    const std::string next =
        ScriptedMatch::RunFrontEndScript(QOR_ZARVIK_PATH, root.Path(), logs.Path(), c_pszList, "list.txt", kListed);
    const size_t uListed = next.find(kListed);
    ASSERT_NE(uListed, std::string::npos) << next;
    EXPECT_NE(next.substr(uListed, next.find('\n', uListed) - uListed).find("\"jet\""), std::string::npos) << next;
    EXPECT_EQ(next.find("AssertionReport"), std::string::npos) << next;
}
