// The game program driven through the customise menu to the scheme editor
// by a "FrontEndScript": headless, on a copy of the generated root, with its
// own user-data folder. The player activates "Customisation", goes down to
// "Schemes", takes "Deathmatch", goes down the scheme list to "create",
// steps the first game option, leaves the page and the editor and answers
// Yes: the new scheme is saved. A second run over the same user-data folder
// lists it among the player's own schemes (the saved data reaches the
// player's schemes although it was loaded before he had a peep).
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
#include "support/TestPaths.h"

bool CopyGeneratedRoot(const TempDir& root);

namespace SchemeEditRun
{
// Steps counted from the front end's first; each press comes once the
// screen before has swung in and is held under the GUI's key repeat. On
// the main menu "Customisation" is activated by name (the menu's entries
// change as the game grows; the line waits for the menu).
const char* const c_pszToList = "40 Keyboard Return 1\n"
                                "60 Keyboard Return 0\n"
                                "200 Activate Customisation\n"
                                "301 Keyboard Down 1\n"
                                "309 Keyboard Down 0\n"
                                "313 Keyboard Down 1\n"
                                "321 Keyboard Down 0\n"
                                "327 Keyboard Return 1\n"
                                "341 Keyboard Return 0\n"
                                "411 Keyboard Return 1\n"
                                "425 Keyboard Return 0\n";
// Down the list to "create", into the game page, one step of its first
// option, back twice and Yes.
const char* const c_pszCreate = "491 Keyboard Down 1\n"
                                "499 Keyboard Down 0\n"
                                "503 Keyboard Down 1\n"
                                "511 Keyboard Down 0\n"
                                "515 Keyboard Down 1\n"
                                "523 Keyboard Down 0\n"
                                "529 Keyboard Return 1\n"
                                "543 Keyboard Return 0\n"
                                "681 Keyboard Down 1\n"
                                "689 Keyboard Down 0\n"
                                "695 Keyboard Return 1\n"
                                "709 Keyboard Return 0\n"
                                "781 Keyboard Return 1\n"
                                "795 Keyboard Return 0\n"
                                "831 Keyboard Escape 1\n"
                                "845 Keyboard Escape 0\n"
                                "911 Keyboard Escape 1\n"
                                "925 Keyboard Escape 0\n"
                                "981 Keyboard Return 1\n"
                                "995 Keyboard Return 0\n";
constexpr const char* kSchemeSaved = "Scheme editor: left (saved), scheme \"My Scheme 1\"";
constexpr const char* kSchemeStored = "save: the stored file \"MainData\" of gamer ";
constexpr const char* kSchemeListed = "Customise: scheme list of round type 0, the player's own: \"My Scheme 1\"";

// One program run, stopped once the log holds the line (and, with
// pszAfter, that line after it).
std::string RunSchemeScript(const TempDir& root, const TempDir& logs, const std::string& script, const char* pszLog,
                            const char* pszLine, const char* pszAfter)
{
    return ScriptedMatch::RunFrontEndScript(QOR_ZARVIK_PATH, root.Path(), logs.Path(), script, pszLog, pszLine,
                                            pszAfter);
}
} // namespace SchemeEditRun

using namespace SchemeEditRun;

TEST(SchemeEditRun, ASchemeMadeThroughCustomiseIsSavedAndListedByTheNextRun)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the game program walked through its menus takes too long under the address sanitizer";
#endif
    TempDir root, logs;
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(InsertGameOptions(root.Path(), "    FrontEndScript = \"common:/FrontEndScript.txt\";\n"
                                               "    ShowMovies = 0;\n"));
    const std::string first =
        RunSchemeScript(root, logs, std::string(c_pszToList) + c_pszCreate, "first.txt", kSchemeSaved, nullptr);
    const size_t uListed = first.find("Customise: scheme list of round type 0, the player's own: none");
    EXPECT_NE(uListed, std::string::npos) << first;
    EXPECT_NE(first.find(kSchemeSaved), std::string::npos) << first;
    // The editor leaves once the save it asked for is written.
    EXPECT_NE(first.find(kSchemeStored, uListed), std::string::npos) << first;
    EXPECT_EQ(first.find("AssertionReport"), std::string::npos) << first;

    const std::string second = RunSchemeScript(root, logs, c_pszToList, "second.txt", kSchemeListed, nullptr);
    EXPECT_NE(second.find(kSchemeListed), std::string::npos) << second;
    EXPECT_EQ(second.find("AssertionReport"), std::string::npos) << second;
}
