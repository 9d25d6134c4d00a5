// The game program driven by a "FrontEndScript" into a local match whose
// round chooses its landscape: headless, on a copy of the generated root,
// with its own user-data folder (seeded with the sample landscape on this
// first run). The versus set-up gets a computer team, its random-map
// switch left off; the round opens the landscape chooser, whose load list
// offers "Sample"; the player loads it and continues, and the chooser writes
// the loaded landscape into the round. The run stops there: the round's
// loading on a loaded machine takes longer than a test should (the land a
// round builds from a loaded file is held by the editor's play run).
// Screenshots of the chooser, one on its generated landscape and one on
// the loaded sample, with the game's notes of where the land lies on the
// window, show the preview drawn and the theme's title written.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/BmpFrame.h"
#include "support/ChooserShot.h"
#include "support/HeadlessGame.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"

bool CopyGeneratedRoot(const TempDir& root);

// A namespace of its own: the program tests are compiled in batches.
namespace LandscapeChooserRun
{
// Navigation keys are held 6 steps, presses come once each screen's swing
// has ended. To "Start" as the versus run goes; then left to "Back", up
// to the random-map switch (left off, as it starts, so the round opens the
// chooser), down and right back to "Start". In the chooser the focus starts on "Random": left twice is
// "Load"; the list's focus starts on cancel, up is the first name, whose
// Return moves the focus to confirm; down from "Load" is "Continue". The
// chooser is shot once its first preview stands (the focus on "Load") and
// once the sample is loaded.
const char* const c_pszChooseSample = "# Play, Deathmatch, a computer team, random map off, Start, load Sample\n"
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
                                      "826 Screenshot ChooserGenerated\n"
                                      "830 Keyboard Return 1\n"
                                      "845 Keyboard Return 0\n"
                                      "900 Keyboard Up 1\n"
                                      "906 Keyboard Up 0\n"
                                      "915 Keyboard Return 1\n"
                                      "930 Keyboard Return 0\n"
                                      "945 Keyboard Return 1\n"
                                      "960 Keyboard Return 0\n"
                                      "1010 Screenshot ChooserLoaded\n"
                                      "1020 Keyboard Down 1\n"
                                      "1026 Keyboard Down 0\n"
                                      "1035 Keyboard Return 1\n"
                                      "1050 Keyboard Return 0\n";

// The chooser's pictures with the game's notes of where the land lies.
using Shot = ChooserShot;

// The theme's physics objects as its preview bundle colours their squares,
// by their index in the theme's list: log, crate, water butt, rock, beehive.
const uint8_t c_aObjectColours[5][3] = {
    {120, 80, 40}, {170, 120, 60}, {60, 90, 140}, {110, 110, 100}, {220, 180, 40}};

// A pixel in the colour as the light shades it: a multiple of it, from a
// little over half to a little over its whole, each channel near its share
// (a colour washed towards white or grey is none).
bool InColour(const uint8_t* p, const uint8_t* c)
{
    const double dDot = double(p[0]) * c[0] + double(p[1]) * c[1] + double(p[2]) * c[2];
    const double dNorm = double(c[0]) * c[0] + double(c[1]) * c[1] + double(c[2]) * c[2];
    const double k = dDot / dNorm;
    if (k < 0.55 || k > 1.25)
        return false;
    for (int i = 0; i < 3; ++i)
        if (std::abs(p[i] - k * c[i]) > 24.0)
            return false;
    return true;
}

// The theme's title ("TextHeaderThemeRLG", 600 x 32 at 0, 215 of the
// layout, its colour 255 230 160): its written pixels, and the columns from
// the first to the last of them.
struct Title
{
    uint32_t uInk = 0;
    int32_t nLeft = 0, nRight = -1;
};
Title ReadTitle(const BmpFrame& frame)
{
    Title title;
    // The layout's units in pixels: the layout is fitted to the width.
    const auto px = [&frame](int32_t nUnits) { return nUnits * frame.nWidth / 1024; };
    title.nLeft = frame.nWidth;
    for (int32_t y = frame.nHeight / 2 - px(229); y < frame.nHeight / 2 - px(201); ++y)
        for (int32_t x = frame.nWidth / 2 - px(300); x < frame.nWidth / 2 + px(300); ++x)
        {
            const uint8_t* p = frame.At(x, y);
            if (p[0] > 200 && p[1] > 170 && p[0] - p[2] > 40)
            {
                ++title.uInk;
                title.nLeft = std::min(title.nLeft, x);
                title.nRight = std::max(title.nRight, x);
            }
        }
    return title;
}
} // namespace LandscapeChooserRun

TEST(LandscapeChooserRun, ARoundThatChoosesItsLandscapeTakesTheLoadedSample)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a match of the game program takes too long to load under the address sanitizer";
#endif
    using namespace LandscapeChooserRun;
    TempDir root, logs;
    if (!CopyGeneratedRoot(root))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(InsertGameOptions(root.Path(), "    FrontEndScript = \"common:/FrontEndScript.txt\";\n"
                                               "    ShowMovies = 0;\n"));
    const std::string log = ScriptedMatch::RunFrontEndScript(QOR_ZARVIK_PATH, root.Path(), logs.Path(),
                                                             c_pszChooseSample, "run.txt", "user landscape yes", nullptr,
                                                             {}); // the settings' window: the title is read
    EXPECT_NE(log.find("Versus set-up: the match starts with 2 team(s)"), std::string::npos) << log;
    EXPECT_NE(log.find("Landscape chooser: open"), std::string::npos) << log;
    EXPECT_NE(log.find("Landscape chooser: the load list lists 1 landscape(s)"), std::string::npos) << log;
    EXPECT_NE(log.find("Landscape chooser: loaded \"user:/UserLandscapes/Sample.gul\""), std::string::npos) << log;
    EXPECT_NE(log.find("Landscape chooser: continue with a user landscape"), std::string::npos) << log;
    EXPECT_NE(log.find("user landscape yes"), std::string::npos) << log;
    EXPECT_EQ(log.find("AssertionReport"), std::string::npos) << log;

    // The first preview: the land's points drawn in the theme's soil and
    // grass, most of the air's the screen's dark backdrop around the land's
    // shape (the land's drawn edges stand a little into the air beside it).
    const Shot generated = Shot::Read(root.Path(), "ChooserGenerated");
    const Shot loaded = Shot::Read(root.Path(), "ChooserLoaded");
    ASSERT_FALSE(generated.frame.IsEmpty() || loaded.frame.IsEmpty()) << log;
    ASSERT_GT(generated.points.size(), 1000u) << "the notes of the land on the window";
    ASSERT_GT(loaded.points.size(), 1000u);
    const double dLand = generated.Share('L', Shot::LandColoured), dAir = generated.Share('A', Shot::Backdrop);
    std::printf("generated preview: %.2f of the land in its colours, %.2f of the air the backdrop\n", dLand, dAir);
    EXPECT_GT(dLand, 0.9) << "the generated land is drawn";
    EXPECT_GT(dAir, 0.4) << "the preview draws the land's shape, not a lit box";
    // The physics objects the preview places stand in their own colours:
    // the pixels about each one's place that are its colour, lit.
    uint32_t uPhysicsObjects = 0;
    for (const Shot::Object& o : generated.objects)
    {
        if (o.uKind != 4 || o.uParam >= 5)
            continue;
        ++uPhysicsObjects;
        uint32_t uOwn = 0;
        const int32_t cx = static_cast<int32_t>(o.px), cy = static_cast<int32_t>(o.py);
        for (int32_t y = std::max(cy - 12, 0); y <= std::min(cy + 12, generated.frame.nHeight - 1); ++y)
            for (int32_t x = std::max(cx - 12, 0); x <= std::min(cx + 12, generated.frame.nWidth - 1); ++x)
                uOwn += InColour(generated.frame.At(x, y), c_aObjectColours[o.uParam]) ? 1u : 0u;
        std::printf("physics object %u at %.0f, %.0f: %u pixels in its colour\n", o.uParam,
                    static_cast<double>(o.px), static_cast<double>(o.py), uOwn);
        EXPECT_GT(uOwn, 40u) << "physics object " << o.uParam << " at " << o.px << ", " << o.py;
    }
    EXPECT_GT(uPhysicsObjects, 0u) << "the preview places the theme's physics objects";
    // The sample's preview: its land drawn, also where the generated
    // landscape had air (a preview left as it was shows that air).
    EXPECT_GT(loaded.Share('L', Shot::LandColoured), 0.9) << "the loaded land is drawn";
    uint32_t uNew = 0, uNewLand = 0;
    for (const auto& point : loaded.points)
    {
        const uint8_t* p = point.second.kind == 'L' ? loaded.Above(point.second) : nullptr;
        const auto before = generated.points.find(point.first);
        if (p && before != generated.points.end() && before->second.kind == 'A')
        {
            ++uNew;
            uNewLand += Shot::LandColoured(p) ? 1u : 0u;
        }
    }
    ASSERT_GT(uNew, 100u) << "the sample has land where the generated landscape has none";
    EXPECT_GT(uNewLand, uNew * 9 / 10) << uNewLand << " of " << uNew;
    // The theme's title is written, and on the loaded landscape it says
    // so after the theme's name.
    const Title first = ReadTitle(generated.frame), custom = ReadTitle(loaded.frame);
    const int32_t nFirst = first.nRight - first.nLeft, nCustom = custom.nRight - custom.nLeft;
    std::printf("theme title: %u pixels over %d columns, loaded %u over %d\n", first.uInk, nFirst, custom.uInk,
                nCustom);
    EXPECT_GT(first.uInk, 200u) << "the theme's title is written";
    EXPECT_GT(nFirst, generated.frame.nWidth / 20);
    EXPECT_GT(nCustom, nFirst + nFirst / 5) << "the loaded landscape's mark follows the theme's name";
}
