// The game program driven through its stable screens by a "FrontEndScript":
// headless, on a copy of the generated root, with its own user-data folder.
// From the main menu the player activates "Customisation", goes down to
// "My Grubs", chooses his first grub, takes one letter off its name on the
// keyboard, ends the typing with Return and accepts with Return; back
// stores the stable (the run is stopped there). A second program run over
// the same user-data folder offers the stored name on the keyboard: the
// same presses take one more letter off it.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "support/HeadlessGame.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"

bool CopyGeneratedRoot(const TempDir& root);

namespace
{
// Steps counted from the front end's first. On the main menu
// "Customisation" is activated by name (the menu's entries change as the
// game grows; the line waits for the menu and holds the steps after it);
// the customise menu's focus starts on "My Teams", one down is "My Grubs"; the grub
// list's starts on the purchase entry, one down is the first grub. Presses come once each
// screen's swing has ended and are held under the GUI's key repeat.
const char* const c_pszRename = "40 Keyboard Return 1\n"
                                "60 Keyboard Return 0\n"
                                "200 Activate Customisation\n"
                                "301 Keyboard Down 1\n"
                                "309 Keyboard Down 0\n"
                                "315 Keyboard Return 1\n"
                                "329 Keyboard Return 0\n"
                                "391 Keyboard Down 1\n"
                                "399 Keyboard Down 0\n"
                                "405 Keyboard Return 1\n"
                                "419 Keyboard Return 0\n"
                                "451 Keyboard Backspace 1\n"
                                "457 Keyboard Backspace 0\n"
                                "471 Keyboard Return 1\n"
                                "485 Keyboard Return 0\n"
                                "501 Keyboard Return 1\n"
                                "515 Keyboard Return 0\n";
// Back on the grub list stores the stable and leaves.
const char* const c_pszBack = "551 Keyboard Escape 1\n"
                              "565 Keyboard Escape 0\n";
constexpr const char* kNamed = "Manage grubs: grub ";
constexpr const char* kSaved = "save: the stored file \"MainData\" of gamer ";

struct RunResult
{
    std::string log;
};

// One program run over the user-data folder, stopped once the log shows
// the grub named (and, with bSaved, the save written after that).
RunResult RunScript(const TempDir& root, const TempDir& logs, const std::string& script, const char* pszLog,
                    bool bSaved)
{
    return {ScriptedMatch::RunFrontEndScript(QOR_ZARVIK_PATH, root.Path(), logs.Path(), script, pszLog, kNamed,
                                             bSaved ? kSaved : nullptr)};
}

bool FindRename(const std::string& log, std::string& slot, std::string& name)
{
    std::smatch named;
    if (!std::regex_search(log, named, std::regex("Manage grubs: grub ([0-9]+) named \"([^\"]*)\"")))
        return false;
    slot = named[1].str();
    name = named[2].str();
    return true;
}
} // namespace

TEST(GrubRenameRun, ANameTypedOnTheKeyboardIsStoredAndOfferedByTheNextRun)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the game program walked through its menus takes too long under the address sanitizer";
#endif
    TempDir root, logs;
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(InsertGameOptions(root.Path(), "    FrontEndScript = \"common:/FrontEndScript.txt\";\n"
                                               "    ShowMovies = 0;\n"));
    const RunResult first = RunScript(root, logs, std::string(c_pszRename) + c_pszBack, "first.txt", true);
    for (const char* pszScreen : {"ScreenCustomise", "ScreenManageGrubs"})
        EXPECT_NE(first.log.find(std::string("Front end: screen \"") + pszScreen + "\" created"), std::string::npos)
            << pszScreen << first.log;
    EXPECT_NE(first.log.find(kSaved, first.log.find(kNamed)), std::string::npos) << first.log;
    EXPECT_EQ(first.log.find("AssertionReport"), std::string::npos) << first.log;
    std::string slot, name;
    ASSERT_TRUE(FindRename(first.log, slot, name)) << first.log;
    ASSERT_FALSE(name.empty());

    const RunResult second = RunScript(root, logs, c_pszRename, "second.txt", false);
    std::string secondSlot, secondName;
    ASSERT_TRUE(FindRename(second.log, secondSlot, secondName)) << second.log;
    EXPECT_EQ(secondSlot, slot);
    EXPECT_EQ(secondName, name.substr(0, name.size() - 1)) << name;
    EXPECT_EQ(second.log.find("AssertionReport"), std::string::npos) << second.log;
}
