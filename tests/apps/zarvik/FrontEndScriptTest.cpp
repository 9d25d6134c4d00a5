// The game program driven through its front end by a "FrontEndScript":
// headless, on a copy of the generated root, with its own user-data folder.
// The keyboard's Return at the title signs the player in; the title leaves
// for the main menu (the intro is not in the data yet, so a new player goes
// there too); Escape on the main menu asks to quit and Return on "Yes" ends
// the program with 0. Screenshots taken by the script are read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/BmpFrame.h"
#include "support/HeadlessGame.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"

bool CopyGeneratedRoot(const TempDir& root);

namespace
{
// The steps, counted from the front end's first. Presses are held a few
// steps: a frame may run several steps, and discovery and the GUI read
// the sources once a step.
const char* const c_pszScript = "# title, main menu, quit\n"
                                "40 Screenshot Title\n"
                                "60 Keyboard Return 1\n"
                                "66 Keyboard Return 0\n"
                                "330 Screenshot Main\n"
                                "340 Keyboard Escape 1\n"
                                "346 Keyboard Escape 0\n"
                                "420 Screenshot Prompt\n"
                                "430 Keyboard Return 1\n"
                                "436 Keyboard Return 0\n";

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
} // namespace

TEST(FrontEndScript, ReturnSignsInTheMainMenuFollowsAndEscapeThenYesQuitsWithZero)
{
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
    const pid_t pid = StartHeadlessGame(QOR_ZARVIK_PATH, root.Path().string(), logs.File("log.txt"), runtime, user);
    ASSERT_GT(pid, 0);
    // A guard against a hang, not a speed check.
    const int nExit = ScriptedMatch::WaitOrKill(pid, std::chrono::steady_clock::now() + std::chrono::seconds(300));
    const std::string log = ScriptedMatch::ReadFile(logs.File("log.txt"));
    EXPECT_EQ(nExit, 0) << log;
    EXPECT_NE(log.find("front-end script: \"common:/FrontEndScript.txt\" started"), std::string::npos) << log;
    EXPECT_NE(log.find("Title: signed in"), std::string::npos) << log;
    EXPECT_NE(log.find("Front end: screen \"ScreenMain\" created"), std::string::npos) << log;
    EXPECT_NE(log.find("Main menu: exit"), std::string::npos) << log;
    EXPECT_EQ(log.find("AssertionReport"), std::string::npos) << log;
    // The run writes into its user-data folder (the save), not the root.
    EXPECT_TRUE(std::filesystem::exists(user)) << log;

    const BmpFrame title = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Title.bmp"));
    const BmpFrame main = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Main.bmp"));
    const BmpFrame prompt = BmpFrame::FromBmp(ScriptedMatch::ReadFile(root.Path() / "Prompt.bmp"));
    ASSERT_FALSE(title.IsEmpty()) << log;
    ASSERT_FALSE(main.IsEmpty()) << log;
    ASSERT_FALSE(prompt.IsEmpty()) << log;
    // The title's prompt (600 x 40 GUI units at (0, -190) of 1024 x 576,
    // light text pulsing toward white) draws light pixels in its box; a
    // cleared frame has none there.
    const int32_t w = title.nWidth, h = title.nHeight;
    const int32_t x0 = w / 2 - w * 300 / 1024, x1 = w / 2 + w * 300 / 1024;
    const int32_t y0 = h / 2 + h * 170 / 576, y1 = h / 2 + h * 210 / 576;
    EXPECT_GT(CountLight(title, x0, y0, x1, y1, 200), 100u);
    // The main menu's column of buttons (white bodies) stands where the
    // title had none, and the exit prompt changes the picture again.
    const int32_t bx0 = w / 2 - w * 150 / 1024, bx1 = w / 2 + w * 150 / 1024;
    EXPECT_GT(CountLight(main, bx0, h / 8, bx1, h * 7 / 8, 200), CountLight(title, bx0, h / 8, bx1, h * 7 / 8, 200) + 2000)
        << log;
    EXPECT_GT(CountDiffering(main, prompt), static_cast<uint32_t>(w * h / 50));
}
