// The game program's front end in its real window: the application linked
// as the program is, started headless (SDL's offscreen window over Mesa) on
// a copy of the generated data root with a temporary user-data folder, run
// through its flow to the front end's idle step; the frames it presents are
// read back from the window. The title screen's panel draws over the
// scenery, leaves the picture when the screens are hidden, and a dimmed form
// draws darker; Return at the title leaves it through a black picture to the
// main menu, and the pointer alone signs in there and clicks its way through
// the main menu, help and options and the credits and back. Before the front
// end, the boot's legal and loading screens draw their texts. A screen of the
// checks' own, added to the layout, is pushed and drawn with its scenery,
// grid pages and credits roll. The idle title keeps its scene's pictures
// while its prompt pulses; the idle main menu draws its grubs' clips at a
// lower pace and answers a key at once.
#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <utility>

#include "FrontEndWindowRun.h"
#include "grubs/frontend/ScreenLeaderboardsHandler.h"
#include "grubs/frontend/ScreenHowToPlayHandler.h"
#include "grubs/framework/GameApp.h"
#include "grubs/frontend/FeStillView.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/frontend/FeTransitions.h"
#include "grubs/frontend/ScreenTitleHandler.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/Hud/HudDefs.h"
#include "grubs/Gui/FeAudioButton.h"
#include "grubs/frontend/ScreenVideoSettingsHandler.h"
#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Platform/Platform.h"
#include "grubs/World/LoadingScreen.h"
#include "platform/online/XServiceConnection.h"
#include "support/OnlineAdmin.h"
#include "support/OnlineService.h"
#include "support/BmpFrame.h"
#include "support/Ocr.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Targ/Mswin/Steam/SteamApi.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"
#include "xplatform/XPlatformResult.h"

namespace
{
// The title screen's panel (760 x 260, 150 below the centre) inside its
// edges, in window pixels from the centre of a window 1024 wide, y up.
constexpr Box kPanel = {-370, -270, 370, -40};
// The title's wordmark (720 x 136, 98 below the centre) and the prompt
// (600 x 40, 190 below).
constexpr Box kTitle = {-360, -166, 360, -30};
constexpr Box kPrompt = {-300, -210, 300, -170};
} // namespace

namespace
{
// The words the OCR engine reads in a box of a frame (from the window's
// centre, y up) in the segmentation mode (7 a line, 8 a word), the frame
// first shrunk by the factor (a wordmark's large letters).
std::string ReadText(const Picture& picture, Box box, int32_t nShrink, int nSegmentation = 7)
{
    const BmpFrame frame = AsFrame(picture);
    const Ocr::Rect r = {(picture.nWidth / 2 + box.nLeft) / nShrink, (picture.nHeight / 2 - box.nTop) / nShrink,
                         (picture.nWidth / 2 + box.nRight) / nShrink, (picture.nHeight / 2 - box.nBottom) / nShrink};
    return Ocr::Read(Ocr::Shrunk(frame, nShrink), r, nSegmentation);
}

// The logical clock: the pointer's actions are paced by it (below).
uint32_t LogicalClock()
{
    const TaskMan* pTasks = TaskMan::GetInstance();
    return pTasks ? pTasks->GetGameClock() : 0u;
}
} // namespace

// The title screen draws in the window: its panel over the generic scenery,
// where the cleared picture would be one colour; the title hides the front
// end's foreground (the vignette and its shade), so no dark frame; with the
// screens hidden (as in a match) the panel's area changes; shown again, the
// panel comes back; dimmed as a form losing focus is, the panel draws
// darker under its see-through cover. The title and the prompt draw over
// the panel in their own colours (the prompt pulsing toward white).
// Then the pointer alone drives the front end, from the window's event
// queue: its left button signs the player in; once the title's leave has
// faded, the picture is black; the main menu draws every entry's text and
// its version; a click on "Help and Options" opens that screen, one on
// its "Credits" the roll, and from it (left by the Escape key: the roll has
// no button, and the pointer no back) a click on "Back" returns to the main
// menu.
TEST(FrontEndWindow, TheTitleDrawsDimsAndFadesOutAndThePointerWalksTheMenus)
{
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        TempDir user;
        Picture shown, hidden, again, dimmed, pulse0, pulse18;
        int32_t nDepth = 0;
        bool bTitleOnTop = false;
        // The title's leave: its fade runs on the wall clock, its camera
        // move by logical steps, and the leave ends once both have. While
        // the fade runs, the steps are slowed to a crawl (a millisecond a
        // frame), so that whatever the machine's speed a frame is drawn with
        // the fade over and the title still leaving.
        Picture faded;
        bool bLeaving = false, bLeftAfterFade = false, bFadeOverSeen = false;
        // An event pushed after a frame is taken from the queue in the next
        // frame, after its logical steps: the pointer's actions wait for two
        // steps after that, so that a move, a press and its release are each
        // read by steps of their own, however many steps a frame runs.
        uint32_t uPushFrame = 0, uPumpedClock = 0;
        // The prompt's pulse at its low and at its high (white around frame
        // 18; a frame may run more than one step, so near those frames).
        const auto everyFrame = [&](WindowApp& app) {
            if (app.m_uFrames == uPushFrame + 1)
                uPumpedClock = LogicalClock();
            const ScreenTitleHandler* pTitle = ScreenTitleHandler::GetInstance();
            const bool bLeave = pTitle && pTitle->GetCameraMove() == ScreenTitleHandler::kCamera_Leave;
            if (bLeave && !bLeaving)
            {
                bLeaving = true;
                app.SetFixedStep(1);
            }
            else if (bLeave && faded.Empty() && !FeIsFading() && !bFadeOverSeen)
            {
                // The frame just presented was drawn before this look at the
                // clock, perhaps with the fade's last step short of black;
                // the next is drawn with it over.
                bFadeOverSeen = true;
            }
            else if (bLeave && faded.Empty() && bFadeOverSeen)
            {
                faded = app.Read();
                app.SetFixedStep(0);
            }
            else if (bLeaving && !bLeave && !bLeftAfterFade)
            {
                bLeftAfterFade = !faded.Empty();
                app.SetFixedStep(0);
            }
            // Not while the screens are hidden or dimmed.
            if (!pTitle || (!hidden.Empty() && again.Empty()) || !dimmed.Empty())
                return;
            const uint32_t uPulse = pTitle->GetPulseFrame();
            if ((uPulse <= 1 || uPulse >= 36) && pulse0.Empty())
                pulse0 = app.Read();
            else if (uPulse >= 16 && uPulse <= 21 && !pulse0.Empty() && pulse18.Empty())
                pulse18 = app.Read();
        };
        std::vector<WindowApp::Action> actions = {
            [&](WindowApp& app) {
                shown = app.Read();
                nDepth = FeGetStackDepth();
                bTitleOnTop = FeGetTopScreenName() == Gui::Hash("ScreenTitle");
                InLogicalStep([] { FeHideScreens(Gui::GetMainItem().Get()); });
            },
            [&](WindowApp& app) {
                hidden = app.Read();
                InLogicalStep([] { FeRestoreScreens(Gui::GetMainItem().Get()); });
            },
            [&](WindowApp& app) {
                again = app.Read();
                InLogicalStep([] {
                    FeSendDataEvent(FeGetScreenItem(FeGetStackDepth() - 1), 45, FeBaseScreen::kDimmed);
                });
            },
            [&](WindowApp& app) {
                dimmed = app.Read();
                InLogicalStep([] { FeSendDataEvent(FeGetScreenItem(FeGetStackDepth() - 1), 45, 0.0f); });
            }};

        // The pointer's part: its actions are paced by the steps that read
        // them rather than by the usual few frames.
        Picture menu, help, credits, back;
        std::string version;
        std::vector<std::string> tops, hovered;
        // Where the pointer stood at each click, for a click that missed.
        std::ostringstream pointerNotes;
        uint32_t uUser = 0;
        Gui::Vector2 corner{};
        float afUnits[2] = {};
        const auto paced = [&](std::function<void(WindowApp&)> fn) {
            actions.push_back([&, fn](WindowApp& app) {
                app.m_uWait = 0;
                if (app.m_uFrames < uPushFrame + 2 || LogicalClock() - uPumpedClock < 2u * TaskMan::kStepMs)
                {
                    --app.m_uNext;
                    return;
                }
                fn(app);
                uPushFrame = app.m_uFrames;
            });
        };
        // Repeats, frame after frame, until the screen is on top and still.
        const auto waitFor = [&](const char* pszScreen, std::function<void(WindowApp&)> then) {
            actions.push_back([&, pszScreen, then](WindowApp& app) {
                app.m_uWait = 0;
                if (FeGetTopScreenName() != Gui::Hash(pszScreen))
                {
                    --app.m_uNext;
                    return;
                }
                tops.push_back(pszScreen);
                then(app);
                uPushFrame = app.m_uFrames;
            });
        };
        // A move of the pointer, and an action that waits until the GUI has
        // read it: the pointer stands elsewhere. The pace alone is not enough
        // on a loaded machine, where a move has been seen read only after
        // more frames and steps than the pace gives.
        bool bMovePushed = false;
        Gui::Vector2 movedFrom{};
        const auto pushMove = [&](int32_t dx, int32_t dy) {
            bMovePushed = dx != 0 || dy != 0;
            movedFrom = Gui::GetUserPointer(uUser);
            PushMouseMove(dx, dy);
        };
        const auto afterMove = [&](std::function<void(WindowApp&)> fn) {
            paced([&, fn](WindowApp& app) {
                if (bMovePushed && Gui::GetUserPointer(uUser) == movedFrom)
                {
                    --app.m_uNext;
                    return;
                }
                bMovePushed = false;
                fn(app);
            });
        };
        // The pointer onto an entry of the top screen (layout units from the
        // centre), short of it and then a little on (a screen follows the
        // pointer once it moves over an item), and a click there.
        const auto clickOn = [&](const char* pszItem, float fX, float fY) {
            paced([&, fX, fY](WindowApp&) {
                const Gui::Vector2 at = Gui::GetUserPointer(uUser);
                if (afUnits[0] > 0.0f && afUnits[1] > 0.0f)
                    pushMove(int32_t((fX - 10.0f - at.x) / afUnits[0]), -int32_t((fY - at.y) / afUnits[1]));
            });
            afterMove([&](WindowApp&) {
                if (afUnits[0] > 0.0f)
                    pushMove(int32_t(10.0f / afUnits[0]), 0);
            });
            afterMove([&, pszItem](WindowApp&) {
                const Gui::BaseItemImpl* pHover = Gui::GetUserHoverImpl(uUser);
                if (pHover && pHover->GetName() == Gui::Hash(pszItem))
                    hovered.push_back(pszItem);
                const Gui::Vector2 at = Gui::GetUserPointer(uUser);
                pointerNotes << pszItem << ": pointer (" << at.x << ", " << at.y << ") over "
                             << (pHover ? pHover->GetName().Value() : 0u) << ", units " << afUnits[0] << " x "
                             << afUnits[1] << ", corner (" << corner.x << ", " << corner.y << "), transitioning "
                             << FeIsTransitioning() << ", animating " << FeIsAnimating() << ", clock "
                             << LogicalClock() << "\n";
                PushLeftButton(true);
            });
            paced([](WindowApp&) { PushLeftButton(false); });
        };
        paced([](WindowApp&) { PushLeftButton(true); });
        paced([](WindowApp&) { PushLeftButton(false); });
        waitFor("ScreenMain", [&](WindowApp& app) {
            menu = app.Read();
            version = static_cast<const char*>(
                Gui::TextItem(Gui::GridItem(FeGetScreenItem(FeGetStackDepth() - 1)).FindItem("Version")).GetText());
            // The signed-in player's GUI user; the pointer far down and left,
            // where it stops at the GUI's corner whatever its start.
            for (uint32_t uPeep = 0; uPeep < UserMan::kMaxPeeps; ++uPeep)
                if (UserMan::GetGamer(uPeep) && UserMan::GetGuiUser(uPeep) >= 0)
                {
                    uUser = static_cast<uint32_t>(UserMan::GetGuiUser(uPeep));
                    break;
                }
            PushMouseMove(-4000, 4000);
        });
        // Once the GUI has read that move: the pointer stands at the GUI's
        // lower left corner (it may have stood there before).
        paced([&](WindowApp& app) {
            const Gui::Rect rect = Gui::GetGuiRect();
            if (!(Gui::GetUserPointer(uUser) == Gui::Vector2{rect.x0, rect.y0}))
            {
                --app.m_uNext;
                return;
            }
            corner = Gui::GetUserPointer(uUser);
            pushMove(100, -100);
        });
        // The GUI units a window pixel moves the pointer, from that move.
        afterMove([&](WindowApp&) {
            const Gui::Vector2 moved = Gui::GetUserPointer(uUser);
            afUnits[0] = (moved.x - corner.x) / 100.0f;
            afUnits[1] = (moved.y - corner.y) / 100.0f;
        });
        clickOn("HelpAndOptions", 0.0f, -150.0f);
        waitFor("ScreenHelpAndOptions", [&](WindowApp& app) { help = app.Read(); });
        clickOn("Credits", 0.0f, -26.0f);
        waitFor("ScreenCredits", [&](WindowApp& app) {
            credits = app.Read();
            PushKey(SDL_SCANCODE_ESCAPE, true);
        });
        paced([](WindowApp&) { PushKey(SDL_SCANCODE_ESCAPE, false); });
        waitFor("ScreenHelpAndOptions", [](WindowApp&) {});
        clickOn("Back", 0.0f, -210.0f);
        waitFor("ScreenMain", [&](WindowApp& app) { back = app.Read(); });
        RunFrontEnd(root, user, std::move(actions), false, everyFrame);
        ASSERT_FALSE(shown.Empty() || hidden.Empty() || again.Empty() || dimmed.Empty());
        ASSERT_FALSE(pulse0.Empty() || pulse18.Empty());
        // The pulse changes the prompt's pixels between its low and its high.
        const Box pulsed = Scaled(pulse0, kPrompt);
        EXPECT_GT(pulse18.Changed(pulse0, pulsed.nLeft, pulsed.nBottom, pulsed.nRight, pulsed.nTop), 100u);
        // The logo is the game's name drawn large: its letters read back.
        EXPECT_EQ(Ocr::CountRead({"Grubs"}, ReadText(shown, Scaled(shown, kTitle), 6, 8)), 1u)
            << ReadText(shown, Scaled(shown, kTitle), 6, 8);
        EXPECT_EQ(nDepth, 1);
        EXPECT_TRUE(bTitleOnTop);
        const Box panel = Scaled(shown, kPanel);
        const uint32_t uPanelArea = uint32_t(panel.nRight - panel.nLeft) * uint32_t(panel.nTop - panel.nBottom);
        // The scenery ("BackgroundGeneric", the game's world as a
        // backdrop) fills the window around the panel, unshaded (and the
        // opaque panel its own 38, 58, 92): along the window's top the sky,
        // light and blue the strongest; beside the panel the sea, blue the
        // strongest and darker than that sky. The title hides the
        // foreground, so no vignette and no dark frame (22, 16, 12) round
        // the picture.
        const auto count = [&](Box box, auto&& is) {
            uint32_t uCount = 0, uBright = 0;
            for (int32_t y = shown.nHeight / 2 + box.nBottom; y < shown.nHeight / 2 + box.nTop; ++y)
                for (int32_t x = shown.nWidth / 2 + box.nLeft; x < shown.nWidth / 2 + box.nRight; ++x)
                {
                    const uint8_t* p = &shown.rgb[(static_cast<size_t>(y) * shown.nWidth + x) * 3];
                    if (is(p))
                        ++uCount, uBright += uint32_t(p[0] + p[1] + p[2]);
                }
            return std::pair{uCount, uCount ? uBright / uCount : 0u};
        };
        const auto blue = [](const uint8_t* p) { return p[2] >= p[0] + 20 && p[2] >= p[1] && p[2] > 120; };
        const Box top = {-shown.nWidth / 2 + 60, shown.nHeight / 2 - 60, shown.nWidth / 2 - 60, shown.nHeight / 2 - 20};
        const Box beside = {panel.nLeft - 100, panel.nBottom, panel.nLeft - 20, panel.nBottom + 150};
        const auto [uSky, uSkyBright] = count(top, blue);
        const auto [uSea, uSeaBright] = count(beside, blue);
        EXPECT_GT(uSky, uint32_t(shown.nWidth - 120) * 20u) << "the sky along the top";
        EXPECT_GT(uSea, 80u * 150u / 2u) << "the sea beside the panel";
        EXPECT_LT(uSeaBright + 40u, uSkyBright) << "the sea is not darker than the sky";
        EXPECT_EQ(CountColour(shown, {-shown.nWidth / 2, -shown.nHeight / 4, -shown.nWidth / 2 + 8, shown.nHeight / 4},
                              22, 16, 12),
                  0u);
        EXPECT_GT(CountColour(shown, panel, 38, 58, 92), uPanelArea / 2);
        // The title and the prompt draw over the panel in their own
        // colours, every run: not behind it, not in black.
        const Box title = Scaled(shown, kTitle), prompt = Scaled(shown, kPrompt);
        EXPECT_GT(CountBright(shown, prompt), 300u);
        EXPECT_EQ(Ocr::CountRead({"Grubs"}, ReadText(again, title, 6, 8)), 1u) << ReadText(again, title, 6, 8);
        // Hidden, the panel is gone.
        EXPECT_EQ(CountColour(hidden, panel, 38, 58, 92), 0u);
        EXPECT_GT(shown.Changed(hidden, panel.nLeft, panel.nBottom, panel.nRight, panel.nTop), uPanelArea / 2);
        // Shown again, the panel is back over the scenery.
        EXPECT_GT(CountColour(again, panel, 38, 58, 92), uPanelArea / 2);
        // Dimmed, darker; but the cover is see-through, so the panel still
        // shows under it rather than a solid black box.
        const double dDimmed = dimmed.MeanBrightness(panel.nLeft, panel.nBottom, panel.nRight, panel.nTop);
        const double dAgain = again.MeanBrightness(panel.nLeft, panel.nBottom, panel.nRight, panel.nTop);
        EXPECT_LT(dDimmed, 0.9 * dAgain);
        EXPECT_GT(dDimmed, 0.2 * dAgain);

        // The title's leave: once its fade is over, and before the leave
        // ends, the picture is black.
        EXPECT_TRUE(bLeftAfterFade) << "the leave ended before its fade";
        ASSERT_FALSE(faded.Empty());
        const Box whole = {-faded.nWidth / 2, -faded.nHeight / 2, faded.nWidth / 2, faded.nHeight / 2};
        EXPECT_LT(faded.MeanBrightness(whole.nLeft, whole.nBottom, whole.nRight, whole.nTop), 3.0);
        EXPECT_EQ(CountBright(faded, whole), 0u);

        // The pointer's road, each screen on top in turn, each entry under
        // the pointer when clicked.
        EXPECT_EQ(tops, (std::vector<std::string>{"ScreenMain", "ScreenHelpAndOptions", "ScreenCredits",
                                                  "ScreenHelpAndOptions", "ScreenMain"}));
        EXPECT_EQ(hovered, (std::vector<std::string>{"HelpAndOptions", "Credits", "Back"})) << pointerNotes.str();
        ASSERT_FALSE(menu.Empty() || help.Empty() || credits.Empty() || back.Empty());
        // The main menu's nine entries (300 x 44, 50 apart down from 200)
        // each draw their text: dark on the body, white on the highlighted
        // one, in letters' strokes, which cover a part of the line, not all
        // of it as a filled box would. A stroke's pixel stands well apart
        // from the entry's body, read at the line's left end.
        for (int32_t k = 0; k < 9; ++k)
        {
            const Box text = Scaled(menu, {-140, 200 - 50 * k - 16, 140, 200 - 50 * k + 16});
            const uint8_t* pBody =
                &menu.rgb[(static_cast<size_t>(menu.nHeight / 2 + (text.nBottom + text.nTop) / 2) * menu.nWidth +
                           menu.nWidth / 2 + text.nLeft + 1) *
                          3];
            uint32_t uInk = 0;
            for (int32_t y = menu.nHeight / 2 + text.nBottom; y < menu.nHeight / 2 + text.nTop; ++y)
                for (int32_t x = menu.nWidth / 2 + text.nLeft; x < menu.nWidth / 2 + text.nRight; ++x)
                {
                    const uint8_t* p = &menu.rgb[(static_cast<size_t>(y) * menu.nWidth + x) * 3];
                    int nDiff = 0;
                    for (int c = 0; c < 3; ++c)
                        nDiff = std::max(nDiff, std::abs(int(p[c]) - int(pBody[c])));
                    uInk += nDiff > 60 ? 1u : 0u;
                }
            const uint32_t uLine = uint32_t(text.nRight - text.nLeft) * uint32_t(text.nTop - text.nBottom);
            EXPECT_GT(uInk, uLine / 40) << "entry " << k;
            EXPECT_LT(uInk, uLine / 2) << "entry " << k;
        }
        // The version (160 x 24 at 420, -260) draws in its colour on the
        // main menu only, and reads over the scenery: the OCR engine reads
        // it, its glyphs' cores in its colour.
        EXPECT_EQ(version.rfind("Ver#", 0), 0u) << version;
        const Box versionBox = Scaled(menu, {340, -272, 500, -248});
        const std::vector<std::string> versionWords = Ocr::Words(version);
        EXPECT_EQ(Ocr::CountRead(versionWords, ReadText(menu, versionBox, 1)), versionWords.size())
            << ReadText(menu, versionBox, 1);
        EXPECT_EQ(Ocr::CountRead(versionWords, ReadText(back, versionBox, 1)), versionWords.size())
            << ReadText(back, versionBox, 1);
        EXPECT_GT(CountColour(menu, versionBox, 200, 200, 210), 150u);
        EXPECT_GT(CountColour(back, versionBox, 200, 200, 210), 150u);
        EXPECT_EQ(CountColour(help, versionBox, 200, 200, 210), 0u);
        EXPECT_EQ(CountColour(credits, versionBox, 200, 200, 210), 0u);
        // Help and options draws its own column of entries where the main
        // menu's stood; the roll takes the column away; back, the main
        // menu's upper entries below the first draw as they did (the first
        // was focused when the menu opened, "Help and Options" is when it
        // comes back).
        const Box column = Scaled(menu, {-150, -230, 150, 270});
        const uint32_t uColumn = uint32_t(column.nRight - column.nLeft) * uint32_t(column.nTop - column.nBottom);
        EXPECT_GT(help.Changed(menu, column.nLeft, column.nBottom, column.nRight, column.nTop), uColumn / 10);
        EXPECT_GT(credits.Changed(help, column.nLeft, column.nBottom, column.nRight, column.nTop), uColumn / 3);
        const Box upper = Scaled(menu, {-150, -25, 150, 175});
        EXPECT_LT(back.Changed(menu, upper.nLeft, upper.nBottom, upper.nRight, upper.nTop),
                  uint32_t(upper.nRight - upper.nLeft) * uint32_t(upper.nTop - upper.nBottom) / 50);
    });
}

// Return at the title signs the local gamer in and the title leaves: the
// picture is black once the camera's move and the fade have ended (the
// first frame after them), and the main menu follows (the intro skipped)
// and fades in over it.
TEST(FrontEndWindow, TheTitlesLeaveEndsInBlackAndTheMainMenuFadesInOverIt)
{
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        TempDir user;
        Picture before, black, menu;
        bool bLeaving = false;
        // The first frame after the leave's end, read as it was presented.
        const auto everyFrame = [&](WindowApp& app) {
            const ScreenTitleHandler* pTitle = ScreenTitleHandler::GetInstance();
            const bool bMoving = pTitle && pTitle->GetCameraMove() == ScreenTitleHandler::kCamera_Leave;
            if (bMoving)
                bLeaving = true;
            else if (bLeaving && black.Empty())
                black = app.Read();
        };
        RunFrontEnd(root, user,
                    {[&](WindowApp& app) {
                         // Return at the title once the local target's gamer is listed.
                         if (Platform::GetPortal().GetResult() != XPlatform::kResult_Running ||
                             Platform::GetPortal().GetGamers().GetTailSize() == 0)
                         {
                             --app.m_uNext;
                             return;
                         }
                         before = app.Read();
                         PushKey(SDL_SCANCODE_RETURN, true);
                     },
                     [&](WindowApp&) { PushKey(SDL_SCANCODE_RETURN, false); },
                     [&](WindowApp& app) {
                         if (FeGetTopScreenName() != Gui::Hash("ScreenMain"))
                         {
                             --app.m_uNext;
                             return;
                         }
                         menu = app.Read();
                     }},
                    false, everyFrame, {"/NOPLAYABLEINTRO"});
        ASSERT_FALSE(before.Empty() || black.Empty() || menu.Empty());
        EXPECT_TRUE(bLeaving);
        const int32_t nW = black.nWidth / 2, nH = black.nHeight / 2;
        EXPECT_GT(before.MeanBrightness(-nW, -nH, nW, nH), 150.0) << "the title's scenery";
        EXPECT_LT(black.MeanBrightness(-nW, -nH, nW, nH), 6.0) << "black at the leave's end";
        // The main menu fades in over the black.
        EXPECT_GT(menu.MeanBrightness(-nW, -nH, nW, nH), 150.0) << "the main menu's scenery";
    });
}

// A program that quits in the front end without leaving it through the flow
// (the main loop ended at once) lets go of what the front end holds while
// the engine is still there: the run ends cleanly (under the address checker,
// with nothing touched after it was freed), and with no assertion report.
TEST(FrontEndWindow, QuittingWithoutTheFlowLeavesTheFrontEndBeforeTheEngineGoes)
{
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        TempDir user;
        bool bEntered = false;
        RunFrontEnd(
            root, user, {[&](WindowApp&) { bEntered = FeGetStackDepth() == 1; }}, true);
        EXPECT_TRUE(bEntered);
        // Left: nothing of the stack is kept.
        EXPECT_EQ(FeGetStackDepth(), 0);
    });
}

// The boot screens draw in the window before the front end: the legal
// screen's notice in its own light colour in the middle of the picture, then
// the loading screen's "Loading..." in its own colour at the bottom right,
// its turning mark beside it in the mark's colour, and the tip it picked
// above them, with the notice gone. The loading screen
// comes in through a fade from black: frame after frame its picture only
// brightens, up to the full colour. The legal screen keeps no floor here,
// so the game's data is left for the loading screen to cover; it stands
// for as long as its bundles load (at least two frames). How many frames
// fall in that time (or in the fade) depends on the machine's load, so the
// checks ask only that one was drawn and read, and that the fade never
// darkens.
TEST(FrontEndWindow, TheLegalScreenAndThenTheLoadingScreenDrawOnBoot)
{
    TempDir root;
    if (std::string(QOR_DATA_ROOT).empty() || !std::filesystem::is_directory(QOR_DATA_ROOT))
        GTEST_SKIP() << "this build generates no data root";
    std::filesystem::copy(QOR_DATA_ROOT, root.Path(), std::filesystem::copy_options::recursive);
    ASSERT_TRUE(InsertGameOptions(root.Path(), kNoLegalFloor));
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        TempDir user;
        Picture legal, loading;
        // The indicator's mean brightness in each frame of the loading
        // screen's step: the fade to black before it, then the fade in.
        std::vector<double> fade;
        RunFrontEnd(root, user, {[](WindowApp&) {}}, false, [&](WindowApp& app) {
            GameFlow* pFlow = GameFlow::GetInstance();
            const std::string step = pFlow ? pFlow->GetStepName() : "";
            // The last frame of each screen: the loading screen has faded
            // in from black by the time its step moves on.
            if (step == "GameFlow::StepLegalWait")
            {
                legal = app.Read();
            }
            else if (step == "GameFlow::StepDrawLoading")
            {
                loading = app.Read();
                const Box b = Scaled(loading, {270, -260, 490, -220});
                fade.push_back(loading.MeanBrightness(b.nLeft, b.nBottom, b.nRight, b.nTop));
            }
        });
        ASSERT_FALSE(legal.Empty() || loading.Empty());
        // The notice (960 x 60 at the centre), "Loading..." (220 x 40, 380
        // right of and 240 below the centre) and the tip (800 x 80, 170
        // below the centre).
        const Box notice = Scaled(legal, {-480, -30, 480, 30});
        const Box indicator = Scaled(loading, {270, -260, 490, -220});
        const Box tip = Scaled(loading, {-400, -210, 400, -130});
        EXPECT_GT(CountColour(legal, notice, 235, 235, 235), 300u);
        EXPECT_EQ(CountColour(legal, indicator, 250, 220, 120), 0u);
        EXPECT_GT(CountColour(loading, indicator, 250, 220, 120), 100u);
        EXPECT_EQ(CountColour(loading, notice, 235, 235, 235), 0u);
        // The turning mark left of "Loading..." (40 x 40 at 240 right of and
        // 240 below the centre, rocking a few units) in its own colour: a
        // mesh drawn after the tip's text once took that text's colours.
        const Box mark = Scaled(loading, {210, -270, 270, -210});
        EXPECT_GT(CountColour(loading, mark, 90, 200, 230), 600u);
        EXPECT_EQ(CountColour(legal, mark, 90, 200, 230), 0u);
        // The tip's words draw where the legal screen had nothing.
        EXPECT_GT(CountBright(loading, tip), 100u);
        EXPECT_EQ(CountBright(legal, tip), 0u);
        for (size_t i = 1; i < fade.size(); ++i)
            EXPECT_GE(fade[i] + 2.0, fade[i - 1]) << "the fade darkened at frame " << i << " of " << fade.size();
    });
}

// A card below the minimum (the probe's verdict given here as the
// program's start gives it) is told so in the game's own window: the legal
// screen shows the warning's title and text under its notice, as the OCR
// engine reads them (and no system box is asked for: the start's own test
// sees to that, and to the warning's once per user-data folder). A card
// that is not short shows the legal screen without it.
// The legal screen's floor here leaves the game's data time to load behind
// it, unless the machine is so loaded that the screen's own bundles outlast
// the floor: a run whose data loaded behind the legal screen (as the flow
// tells) goes to the title without a loading screen (none is made before
// the title is on screen), any other shows one. The title fades in from
// black, and the first frame the game counts as the title's shows it, at
// least a fifth as bright as the frame at the fade's end.
TEST(FrontEndWindow, ACardBelowTheMinimumIsWarnedOnTheLegalScreen)
{
    TempDir root;
    if (std::string(QOR_DATA_ROOT).empty() || !std::filesystem::is_directory(QOR_DATA_ROOT))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(Ocr::Available()) << "the OCR engine and its English data (scripts/deps --dev)";
    std::filesystem::copy(QOR_DATA_ROOT, root.Path(), std::filesystem::copy_options::recursive);
    ASSERT_TRUE(InsertGameOptions(root.Path(), "    LegalScreenMs = 800;\n"));
    for (const bool bShort : {true, false})
    {
        SCOPED_TRACE(bShort ? "a card below the minimum" : "a card that is not");
        ExpectInOwnProcess([&] {
            TempUserData xdg;
            TempDir user;
            // The system's language is English, whatever the machine's.
            setenv("LANG", "en_GB.UTF-8", 1);
            unsetenv("LC_ALL");
            unsetenv("LC_MESSAGES");
            GameApp::SetShaderWarningPending(bShort);
            Picture legal, titleFirst, titleFaded;
            bool bLoadingBeforeTitle = false, bSkipped = false;
            RunFrontEnd(root, user, {[](WindowApp&) {}}, false, [&](WindowApp& app) {
                GameFlow* pFlow = GameFlow::GetInstance();
                const std::string step = pFlow ? pFlow->GetStepName() : "";
                if (step == "GameFlow::StepLegalWait")
                    legal = app.Read();
                const LoadingScreen* pLoading = LoadingScreen::GetInstance();
                if (!GameFlow::HasTitleOnScreen())
                    bLoadingBeforeTitle = bLoadingBeforeTitle || (pLoading && pLoading->HasScreen());
                else if (titleFirst.Empty())
                {
                    titleFirst = app.Read();
                    bSkipped = pFlow && pFlow->IsBootLoadingScreenSkipped();
                }
                else if (titleFaded.Empty() && pFlow && !pFlow->GetOverride())
                    titleFaded = app.Read(); // the flow waits on the title's fade no more
            });
            ASSERT_FALSE(legal.Empty());
            EXPECT_EQ(bLoadingBeforeTitle, !bSkipped);
            ASSERT_FALSE(titleFirst.Empty() || titleFaded.Empty());
            const Box whole = {-titleFirst.nWidth / 2, -titleFirst.nHeight / 2, titleFirst.nWidth / 2,
                               titleFirst.nHeight / 2};
            const double dFaded = titleFaded.MeanBrightness(whole.nLeft, whole.nBottom, whole.nRight, whole.nTop);
            EXPECT_GT(dFaded, 100.0);
            EXPECT_GE(titleFirst.MeanBrightness(whole.nLeft, whole.nBottom, whole.nRight, whole.nTop), dFaded / 5.0);
            const BmpFrame frame = AsFrame(legal);
            // The notice reads in the middle either way.
            const std::string notice = Ocr::Read(frame, Ocr::Part(frame, 0.02f, 0.42f, 0.98f, 0.58f), 6, 2);
            const std::vector<std::string> noticeWords =
                Ocr::Words("All characters and events in this game are fictitious.");
            EXPECT_GE(Ocr::CountRead(noticeWords, notice) * 100, noticeWords.size() * 95) << notice;
            // The warning below it: its title, its text under it.
            const std::string warning = Ocr::Read(frame, Ocr::Part(frame, 0.1f, 0.62f, 0.9f, 0.96f), 6, 2);
            const std::vector<std::string> words = Ocr::Words(
                "OpenGL shader support missing Your Graphics card is below minimum specifications. You may "
                "encounter some graphical issues while playing the game.");
            const size_t uRead = Ocr::CountRead(words, warning);
            if (bShort)
                EXPECT_GE(uRead * 100, words.size() * 95)
                    << uRead << " of " << words.size() << " words read: " << warning;
            else
                EXPECT_EQ(uRead, 0u) << warning;
        });
    }
}

namespace
{
// A screen for the drawn checks, added to the layout the data build writes:
// a dialog panel at the top, a grid of one row of three 100 x 100 cells at
// the bottom, a credits roll at the right, a menu button at the left that
// opens a second screen (a panel low in the middle), all over the audio
// region's contents; and the grid's two kinds of cell, a red and a white
// button.
const char* const c_pszCheckScreens = R"(
ScreenDrawCheck FeBaseScreen {
    flags 0x8043
    size 1024 576
    Panel MeshItemImpl at 0 170 {
        flags 0x1
        size 640 160
        modelWidth 640
        modelHeight 320
        mesh FE_DialogPanel
        firstAnim ""
    }
    Grid FeScrollParent at 0 -170 {
        flags 0x43
        size 330 100
        horizontal 0
        topicUp CheckGridUp
        topicDown CheckGridDown
        topicLeft -
        topicRight -
        minColumnGap 10
        minRowGap 10
        forceColumns 0
    }
    Button FeButtonItemImpl at -300 -20 {
        flags 0x7
        size 200 80
        BoxButton MeshItemImpl at 0 0 {
            flags 0x1
            size 200 80
            modelWidth 320
            modelHeight 64
            mesh FEButtonWhite
            firstAnim ""
        }
        target ScreenDrawCheckB
        noNavigation 0
        chatTopic -
        silent 0
    }
    Credits FeCredits at 330 -20 {
        flags 0x1
        size 300 200
        headingSize 32
        normalSize 16
        gap 60
        creditsKey Gui.Credits.Roll
    }
    overlay 0
    contents ContentsAudio
    defaultItem Grid
    origin -512 -288 0
    angles 0 0
    maxFragments 1
    fragmentCount 1
    edges 0 1024
    fragments 0 0 -1500 0
}
ScreenDrawCheckB FeBaseScreen {
    flags 0x8003
    size 1024 576
    Panel MeshItemImpl at 0 -150 {
        flags 0x1
        size 760 260
        modelWidth 760
        modelHeight 260
        mesh FE_Panel
        firstAnim ""
    }
    overlay 0
    contents ContentsAudio
    defaultItem -
    origin -512 -288 0
    angles 0 0
    maxFragments 1
    fragmentCount 1
    edges 0 1024
    fragments 0 0 -1500 0
}
CheckCellRed FeMenuUniformItem {
    flags 0x7
    size 100 100
    Button GridItemImpl at 0 0 {
        flags 0x3
        size 100 100
        BoxButton MeshItemImpl at 0 0 {
            flags 0x1
            size 100 100
            modelWidth 320
            modelHeight 64
            mesh FEButtonRed
            firstAnim ""
        }
    }
}
CheckCellWhite FeMenuUniformItem {
    flags 0x7
    size 100 100
    Button GridItemImpl at 0 0 {
        flags 0x3
        size 100 100
        BoxButton MeshItemImpl at 0 0 {
            flags 0x1
            size 100 100
            modelWidth 320
            modelHeight 64
            mesh FEButtonWhite
            firstAnim ""
        }
    }
}
)";

// The root's layout file written again from its source with the check
// screens added, through the same parser and writer as the data build.
bool AddCheckScreens(const std::filesystem::path& root)
{
    std::ifstream in(QOR_LAYOUT_SOURCE);
    std::stringstream text;
    text << in.rdbuf() << c_pszCheckScreens;
    Gui::LayoutTree tree;
    std::string error;
    if (!in || !Gui::ParseLayoutTree(text.str(), FeAllLayoutKinds(), tree, error))
    {
        ADD_FAILURE() << error;
        return false;
    }
    const std::vector<uint8_t> bytes = Gui::WriteLayoutItems(tree.items, false);
    std::ofstream out(root / "DataPC/FrontEnd.gui", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The mean row (window pixels from the centre, y up) of the box's pixels
// of the colour, and how many there are.
double MeanRow(const Picture& picture, Box box, uint8_t r, uint8_t g, uint8_t b, uint32_t* puCount)
{
    double dSum = 0.0;
    uint32_t uCount = 0;
    for (int32_t y = picture.nHeight / 2 + box.nBottom; y < picture.nHeight / 2 + box.nTop; ++y)
        for (int32_t x = picture.nWidth / 2 + box.nLeft; x < picture.nWidth / 2 + box.nRight; ++x)
        {
            const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.nWidth + x) * 3];
            if (std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2)
            {
                dSum += y - picture.nHeight / 2;
                ++uCount;
            }
        }
    *puCount = uCount;
    return uCount ? dSum / uCount : 0.0;
}

FeScrollParent* CheckGrid()
{
    Gui::BaseItemImpl* pScreen = FeGetScreenItem(FeGetStackDepth() - 1);
    auto* pList = pScreen && pScreen->IsKindOf(Gui::GridItemImpl::g_TypeId) ? static_cast<Gui::GridItemImpl*>(pScreen)
                                                                           : nullptr;
    Gui::BaseItemImpl* pGrid = pList ? pList->FindItem("Grid") : nullptr;
    return pGrid && pGrid->IsKindOf(FeScrollParent::g_TypeId) ? static_cast<FeScrollParent*>(pGrid) : nullptr;
}

FeCredits* CheckCredits()
{
    Gui::BaseItemImpl* pScreen = FeGetScreenItem(FeGetStackDepth() - 1);
    auto* pList = pScreen && pScreen->IsKindOf(Gui::GridItemImpl::g_TypeId) ? static_cast<Gui::GridItemImpl*>(pScreen)
                                                                           : nullptr;
    Gui::BaseItemImpl* pCredits = pList ? pList->FindItem("Credits") : nullptr;
    return pCredits && pCredits->IsKindOf(FeCredits::g_TypeId) ? static_cast<FeCredits*>(pCredits) : nullptr;
}


constexpr Box kCheckPanel = {-310, 100, 310, 240};
// The menu button (200 x 80 at (-300, -20)) inside its edges, and the
// second screen's panel (760 x 260, 150 below the centre).
constexpr Box kCheckButton = {-390, -50, -210, 10};
constexpr float kButtonX = -300.0f, kButtonY = -20.0f;
constexpr Box kCheckGrid = {-160, -215, 160, -125};
constexpr Box kCheckCredits = {185, -115, 475, 75};
} // namespace

// One run of the program, several drawn checks on a screen of its own:
// - a push from the title: a frame in the middle of it differs from the
//   picture before and after it; after it the title's panel is gone and
//   the new screen's panel drawn, and the audio region's contents mesh
//   (absent from the title's scenery) shows;
// - the PageDown key, through the program's input chain, pages the grid:
//   page 2's white cells replace page 1's red ones;
// - a credits heading rises by the distance the roll scrolled;
// - over a dialog, the Escape key (the cancel channel) pops the dialog, the
//   interface locked while the pop runs; and so does the pad's cancel
//   button;
// - the menu button draws its body at its own size; the mouse moved over
//   it and its left button clicked open the button's screen, whose panel
//   draws over the same scenery.
// The keys and the mouse reach the front end as a player's do, from the
// window's event queue through the raw input, the binders and channels to
// GUI user 0 (the title's discovery, which the title screen's handler will
// start, is entered by the check).
namespace
{
// The pixels of the audio scene's stage: its planks' lit wood, red well
// over green and green well over blue, neither dark nor pale.
uint32_t CountStagePlanks(const Picture& picture, Box box)
{
    uint32_t uCount = 0;
    for (int32_t y = picture.nHeight / 2 + box.nBottom; y < picture.nHeight / 2 + box.nTop; ++y)
        for (int32_t x = picture.nWidth / 2 + box.nLeft; x < picture.nWidth / 2 + box.nRight; ++x)
        {
            const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.nWidth + x) * 3];
            uCount += p[0] >= 90 && p[0] <= 235 && p[0] >= p[1] + 25 && p[1] >= p[2] + 20 ? 1u : 0u;
        }
    return uCount;
}
} // namespace

TEST(FrontEndWindow, APushTheAudioContentsAGridsSecondPageACreditsLineAndTheKeysDriveIt)
{
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(AddCheckScreens(root.Path()));
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        TempDir user;
        Picture before, middle, after, page1, page2, roll1, roll2;
        bool bPushing = false, bPopping = false, bUnlockedInPop = false;
        uint32_t uPushFrames = 0, uPopFrames = 0;
        float afScroll[2] = {};
        bool bGridFilled = false, bDiscovering = false;
        int32_t nFocusAfterPage = -1, nDepthWithDialog = 0, nDepthAfterPop = 0;
        bool bCheckAfterPop = false;
        bool bPadButton = false, bPadPopping = false, bUnlockedInPadPop = false, bCheckAfterPadPop = false;
        uint32_t uPadPopFrames = 0;
        int32_t nDepthWithPadDialog = 0, nDepthAfterPadPop = 0;
        Picture button, clicked;
        Gui::Vector2 corner{};
        bool bOverButton = false, bSecondOnTop = false;
        int32_t nDepthBeforeClick = 0, nDepthAfterClick = 0;
        RunFrontEnd(
            root, user,
            {[&](WindowApp& app) {
                 before = app.Read();
                 // The scenery's depth of field as before the title took its
                 // own (the check screens are measured without it).
                 DofSettings::Reset();
                 bPushing = FeGotoScreen(Gui::Hash("ScreenDrawCheck"), 1.5f, 0) != nullptr;
             },
             [&](WindowApp& app) {
                 after = app.Read();
                 // Page 1 red, page 2 white; snap mode: the page jumps
                 // rather than gliding on the wall clock. The player's
                 // focus on the first cell.
                 FeScrollParent* pGrid = CheckGrid();
                 if (!pGrid)
                     return;
                 pGrid->Reset();
                 pGrid->SetSnapToPosition(true);
                 for (const char* psz : {"CheckCellRed", "CheckCellRed", "CheckCellRed", "CheckCellWhite",
                                         "CheckCellWhite", "CheckCellWhite"})
                     Gui::ListItem(pGrid).CreateChild(Gui::Hash(psz));
                 pGrid->Refresh();
                 // The title has entered player discovery: until a player
                 // joins, every local device drives GUI user 0.
                 bDiscovering = UserMan::GetGlobalBinder() != nullptr;
                 Gui::SetUserFocus(0, pGrid->GetChild(0));
                 bGridFilled = pGrid->GetCount() == 6 && pGrid->GetFocusIndex() == 0;
             },
             [&](WindowApp& app) {
                 page1 = app.Read();
                 PushKey(SDL_SCANCODE_PAGEDOWN, true);
             },
             [&](WindowApp&) {
                 PushKey(SDL_SCANCODE_PAGEDOWN, false);
                 if (FeScrollParent* pGrid = CheckGrid())
                     nFocusAfterPage = pGrid->GetFocusIndex();
             },
             [&](WindowApp& app) {
                 page2 = app.Read();
                 if (FeCredits* pCredits = CheckCredits())
                     pCredits->SetScrollPosition(afScroll[0] = -150.0f);
             },
             [&](WindowApp& app) {
                 roll1 = app.Read();
                 if (FeCredits* pCredits = CheckCredits())
                     pCredits->SetScrollPosition(afScroll[1] = -110.0f);
             },
             [&](WindowApp& app) {
                 roll2 = app.Read();
                 // A dialog over the screen (the player's focus stays on
                 // the grid below it).
                 FeGotoScreen(Gui::Hash("StandardDialog0"), 0.5f, 0);
             },
             [&](WindowApp&) {
                 nDepthWithDialog = FeGetStackDepth();
                 // Back, as a player cancels (a press and its release):
                 // the dialog pops.
                 PushKey(SDL_SCANCODE_ESCAPE, true);
             },
             [&](WindowApp&) {
                 bPopping = true;
                 PushKey(SDL_SCANCODE_ESCAPE, false);
             },
             [&](WindowApp&) {
                 nDepthAfterPop = FeGetStackDepth();
                 bCheckAfterPop = FeGetTopScreenName() == Gui::Hash("ScreenDrawCheck");
                 // The dialog again, for the pad's cancel.
                 FeGotoScreen(Gui::Hash("StandardDialog0"), 0.5f, 0);
             },
             [&](WindowApp&) {
                 nDepthWithPadDialog = FeGetStackDepth();
                 // The pad's cancel button, written into the pad's input
                 // source as the pad's events write it: the dialog pops.
                 bPadButton = GuiEventDriver::Set("GamePad0", "B", 1.0f);
                 bPadPopping = true;
             },
             [&](WindowApp&) { GuiEventDriver::Set("GamePad0", "B", 0.0f); },
             [&](WindowApp&) {
                 bPadPopping = false;
                 nDepthAfterPadPop = FeGetStackDepth();
                 bCheckAfterPadPop = FeGetTopScreenName() == Gui::Hash("ScreenDrawCheck");
                 // The mouse, from the window's event queue like the keys:
                 // far down and left first, where the pointer stops at the
                 // GUI's corner whatever its start.
                 PushMouseMove(-4000, 4000);
             },
             [&](WindowApp&) {
                 corner = Gui::GetUserPointer(0);
                 PushMouseMove(100, -100);
             },
             [&](WindowApp&) {
                 // GUI units a window pixel moves the pointer, from the
                 // move just made; then onto the button, short of its
                 // centre, and a little on (a screen follows the pointer
                 // once it moves over an item).
                 const Gui::Vector2 moved = Gui::GetUserPointer(0);
                 const float fx = (moved.x - corner.x) / 100.0f, fy = (moved.y - corner.y) / 100.0f;
                 if (fx <= 0.0f || fy <= 0.0f)
                     return;
                 PushMouseMove(int32_t((kButtonX - 10.0f - moved.x) / fx), -int32_t((kButtonY - moved.y) / fy));
             },
             [&](WindowApp& app) {
                 PushMouseMove(int32_t(10.0f / 1.25f), 0);
                 button = app.Read();
             },
             [&](WindowApp&) {
                 const Gui::BaseItemImpl* pHover = Gui::GetUserHoverImpl(0);
                 bOverButton = pHover && pHover->GetName() == Gui::Hash("Button");
                 nDepthBeforeClick = FeGetStackDepth();
                 PushLeftButton(true);
             },
             [&](WindowApp&) { PushLeftButton(false); },
             [&](WindowApp& app) {
                 UserMan::LeaveDiscovery();
                 nDepthAfterClick = FeGetStackDepth();
                 bSecondOnTop = FeGetTopScreenName() == Gui::Hash("ScreenDrawCheckB");
                 clicked = app.Read();
             }},
            false, [&](WindowApp& app) {
                // The third frame of the push: the scenery fading in from
                // black under the arriving screen.
                if (bPushing && !bPopping && FeIsTransitioning() && ++uPushFrames == 3)
                    middle = app.Read();
                // The interface stays locked while the pop runs.
                if (bPopping && FeIsTransitioning())
                {
                    ++uPopFrames;
                    bUnlockedInPop = bUnlockedInPop || g_UiLock == 0;
                }
                if (bPadPopping && FeIsTransitioning())
                {
                    ++uPadPopFrames;
                    bUnlockedInPadPop = bUnlockedInPadPop || g_UiLock == 0;
                }
            });
        ASSERT_TRUE(bPushing);
        ASSERT_FALSE(before.Empty() || middle.Empty() || after.Empty() || page1.Empty() || page2.Empty() ||
                     roll1.Empty() || roll2.Empty());

        // The push.
        const Box titlePanel = Scaled(before, kPanel), panel = Scaled(before, kCheckPanel);
        const Box whole = {-before.nWidth / 2, -before.nHeight / 2, before.nWidth / 2, before.nHeight / 2};
        const uint32_t uWhole = uint32_t(before.nWidth) * uint32_t(before.nHeight);
        EXPECT_GT(middle.Changed(before, whole.nLeft, whole.nBottom, whole.nRight, whole.nTop), uWhole / 10);
        EXPECT_GT(middle.Changed(after, whole.nLeft, whole.nBottom, whole.nRight, whole.nTop), uWhole / 10);
        const uint32_t uPanelArea = uint32_t(panel.nRight - panel.nLeft) * uint32_t(panel.nTop - panel.nBottom);
        // The title draws its panel unshaded (it hides the foreground); the
        // foreground is back once the title has gone.
        EXPECT_GT(CountColour(before, titlePanel, 38, 58, 92), uPanelArea / 2);
        EXPECT_EQ(CountColour(after, titlePanel, 38, 58, 92), 0u);
        EXPECT_GT(CountColour(after, panel, 46, 50, 70), uPanelArea / 2);
        EXPECT_EQ(CountColour(before, panel, 46, 50, 70), 0u);
        // The audio region's contents, a stage of wooden planks between two
        // speakers, only after the push.
        // (The title's wordmark is gold to orange, as wood is: it is left out.)
        EXPECT_EQ(CountStagePlanks(before, whole) - CountStagePlanks(before, Scaled(before, kTitle)), 0u);
        EXPECT_GT(CountStagePlanks(after, whole), uWhole / 50);

        // The pop on the cancel key, locked throughout.
        EXPECT_GT(uPopFrames, 0u);
        EXPECT_FALSE(bUnlockedInPop);
        EXPECT_EQ(nDepthWithDialog, 2);
        EXPECT_EQ(nDepthAfterPop, 1);
        EXPECT_TRUE(bCheckAfterPop);
        // And on the pad's cancel button.
        EXPECT_TRUE(bPadButton);
        EXPECT_GT(uPadPopFrames, 0u);
        EXPECT_FALSE(bUnlockedInPadPop);
        EXPECT_EQ(nDepthWithPadDialog, 2);
        EXPECT_EQ(nDepthAfterPadPop, 1);
        EXPECT_TRUE(bCheckAfterPadPop);

        // The grid's pages, on the page-down key.
        EXPECT_TRUE(bGridFilled);
        EXPECT_TRUE(bDiscovering);
        EXPECT_EQ(nFocusAfterPage, 3);
        const Box grid = Scaled(page1, kCheckGrid);
        const uint32_t uGridArea = uint32_t(grid.nRight - grid.nLeft) * uint32_t(grid.nTop - grid.nBottom);
        EXPECT_GT(CountColour(page1, grid, 200, 50, 40), uGridArea / 2);
        EXPECT_EQ(CountColour(page1, grid, 215, 215, 220), 0u);
        EXPECT_GT(CountColour(page2, grid, 215, 215, 220), uGridArea / 2);
        EXPECT_EQ(CountColour(page2, grid, 200, 50, 40), 0u);

        // The menu button draws its white body at its own size, the scenery
        // around it; a left click on it, the pointer brought there by the
        // mouse's moves, opens its screen over the check screen, which
        // draws its panel over the same scenery.
        ASSERT_FALSE(button.Empty() || clicked.Empty());
        const Box body = Scaled(button, kCheckButton);
        const uint32_t uBody = uint32_t(body.nRight - body.nLeft) * uint32_t(body.nTop - body.nBottom);
        EXPECT_GT(CountColour(button, body, 215, 215, 220) + CountColour(button, body, 200, 50, 40), uBody * 9 / 10);
        const Box above = Scaled(button, {-500, 40, -330, 280});
        EXPECT_EQ(CountColour(button, above, 215, 215, 220) + CountColour(button, above, 200, 50, 40), 0u);
        EXPECT_GT(CountStagePlanks(button, whole), uWhole / 50);
        EXPECT_TRUE(bOverButton);
        EXPECT_EQ(nDepthAfterClick, nDepthBeforeClick + 1);
        EXPECT_TRUE(bSecondOnTop);
        const Box second = Scaled(clicked, kPanel);
        const uint32_t uSecond = uint32_t(second.nRight - second.nLeft) * uint32_t(second.nTop - second.nBottom);
        EXPECT_GT(CountColour(clicked, second, 38, 58, 92), uSecond / 2);
        EXPECT_EQ(CountColour(clicked, panel, 46, 50, 70), 0u);
        // Under the second screen's panel, which covers much of the stage.
        EXPECT_GT(CountStagePlanks(clicked, whole), uWhole / 100);
        EXPECT_LT(CountColour(clicked, whole, 215, 215, 220), uWhole / 100);

        // The credits heading ("Grubs"), 40 units higher after 40 units of
        // scrolling.
        const Box credits = Scaled(roll1, kCheckCredits);
        uint32_t uCount1 = 0, uCount2 = 0;
        const double dRow1 = MeanRow(roll1, credits, 255, 90, 30, &uCount1);
        const double dRow2 = MeanRow(roll2, credits, 255, 90, 30, &uCount2);
        EXPECT_GT(uCount1, 50u);
        EXPECT_NEAR(uCount2, uCount1, uCount1 / 10 + 5);
        EXPECT_NEAR(dRow2 - dRow1, (afScroll[1] - afScroll[0]) * roll1.nWidth / 1024.0, 1.5);
    });
}

namespace
{
// The first campaign mission's time of the gamer, written through the
// portal as the score keeper writes it.
XPlatform::Gopher WriteMissionTime(uint64_t uGamer, int64_t nMilliseconds)
{
    XPlatform::Docket column = Platform::GetMatron().CreateDocket("LeaderboardColumn");
    column.SetString("ColumnName", "Time");
    column.SetSint64("Value", nMilliseconds);
    XtsVector<XPlatform::Docket> columns;
    columns.PushBack(column);
    XPlatform::Docket write = Platform::GetMatron().CreateDocket("PortalWriteLeaderboard");
    write.SetUint64("GamerCode", uGamer);
    write.SetString("Leaderboard", "CampaignMission9");
    write.SetDockets("Columns", columns);
    return Platform::GetPortal().Send(write);
}
} // namespace

// The leaderboards on the local target, in the real window: the player's
// time reaches this machine's board through the write the score keeper
// sends, beside 29 rivals' rows already kept; the campaign's first board
// read for everyone draws ten rows with their names (dark text on the rows'
// light bodies), and the next board, which has no scores, draws its message
// and no row.
TEST(FrontEndWindow, TheLeaderboardsScreenListsThisMachinesBoardAndAnEmptyBoardsMessage)
{
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        TempDir user;
        {
            std::string board = "leaderboard 1\n";
            for (int i = 1; i <= 29; ++i)
                board += "row " + std::to_string(5000 + i) + " Time " + std::to_string(60000 + 1000 * i) + "\n";
            user.Write("LocalData/Leaderboards/CampaignMission9.txt", board);
        }
        XPlatform::Gopher written;
        Picture rows, empty;
        uint32_t uNumRows = 0, uNamedRows = 0;
        bool bPlayerListed = false;
        std::string emptyBoard;
        // The screen's handler while it is the top screen.
        auto boards = [] { return dynamic_cast<ScreenLeaderboardsHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1)); };
        auto press = [](ScreenLeaderboardsHandler* pScreen, const char* pszItem) {
            Gui::GridItem screen(pScreen->GetScreen());
            Gui::UserEventImpl event(29, screen.FindItem(pszItem).Get(), 0);
            screen->HandleEvent(&event);
        };
        // An action that runs again until its screen's read has ended.
        auto settled = [&](WindowApp& app) {
            ScreenLeaderboardsHandler* pScreen = boards();
            if (pScreen && !pScreen->IsBusy() && pScreen->GetCurrentBoardIndex() >= 0)
                return pScreen;
            --app.m_uNext;
            return static_cast<ScreenLeaderboardsHandler*>(nullptr);
        };
        RunFrontEnd(
            root, user,
            {[&](WindowApp& app) {
                 // The player's row, as the score keeper writes a mission's
                 // time, once the portal runs.
                 if (Platform::GetPortal().GetResult() != XPlatform::kResult_Running)
                 {
                     --app.m_uNext;
                     return;
                 }
                 written = WriteMissionTime(4096, 61500);
             },
             [&](WindowApp& app) {
                 if (written.IsBusy())
                 {
                     --app.m_uNext;
                     return;
                 }
                 EXPECT_EQ(written.GetResult(), XPlatform::kResult_Success);
                 ScreenLeaderboardsHandler::SetCategory(ScreenLeaderboardsHandler::kCategory_Campaign);
                 FeGotoScreen(Gui::Hash("ScreenLeaderboardsALT"), 1.5f, 0);
             },
             [&](WindowApp& app) {
                 // The first read (the player's own row); then everyone.
                 if (ScreenLeaderboardsHandler* pScreen = settled(app))
                 {
                     auto* pFilter = Gui::Cast<FeMultiStateButton>(Gui::GridItem(pScreen->GetScreen()).FindItem("Criteria1").Get());
                     ASSERT_NE(pFilter, nullptr);
                     pFilter->SetEntry(ScreenLeaderboardsHandler::kFilter_All);
                     press(pScreen, "Criteria1");
                 }
             },
             [&](WindowApp& app) {
                 ScreenLeaderboardsHandler* pScreen = settled(app);
                 if (!pScreen)
                     return;
                 uNumRows = pScreen->GetNumRows();
                 Gui::GridItem screen(pScreen->GetScreen());
                 for (int k = 0; k < 10; ++k)
                 {
                     const std::string name = static_cast<const char*>(
                         Gui::TextItem(screen.FindItem(("Slot" + std::to_string(k) + ".TextPlayerName").c_str())).GetText());
                     uNamedRows += name.empty() ? 0 : 1;
                     bPlayerListed |= name == "Player One";
                 }
                 rows = app.Read();
                 press(pScreen, "ArrowRight");
             },
             [&](WindowApp& app) {
                 // The next board's name shows at once, its read starts a
                 // moment later (by the clock) and ends with no rows.
                 ScreenLeaderboardsHandler* pScreen = settled(app);
                 if (!pScreen || pScreen->GetCurrentBoardIndex() == 0 || pScreen->GetNumRows() != 0)
                 {
                     if (pScreen)
                         --app.m_uNext;
                     return;
                 }
                 emptyBoard = static_cast<const char*>(pScreen->GetBoards()[static_cast<size_t>(pScreen->GetCurrentBoardIndex())].m_Name);
                 // The step that ended the read may have shown its message
                 // after this frame's layout: a later frame draws the board
                 // as it now is.
                 app.m_uWait = 1;
             },
             [&](WindowApp& app) { empty = app.Read(); }});
        EXPECT_EQ(uNumRows, 30u);
        EXPECT_EQ(uNamedRows, 10u);
        EXPECT_TRUE(bPlayerListed) << "the player's time is the second best";
        EXPECT_EQ(emptyBoard, "CampaignMission10");
        ASSERT_FALSE(rows.Empty());
        ASSERT_FALSE(empty.Empty());
        // Each row's name box (260 x 24 at x -60 of the 640-wide rows, row
        // k at y 76 - 32 k above the centre) holds dark text on a light
        // body; the empty board draws no row body there, and its message
        // (620 x 40 at y -60) draws light text on the panel.
        auto dark = [](const Picture& picture, Box box) {
            uint32_t uCount = 0;
            for (int32_t y = picture.nHeight / 2 + box.nBottom; y < picture.nHeight / 2 + box.nTop; ++y)
                for (int32_t x = picture.nWidth / 2 + box.nLeft; x < picture.nWidth / 2 + box.nRight; ++x)
                {
                    const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.nWidth + x) * 3];
                    uCount += p[0] + p[1] + p[2] < 300 ? 1u : 0u;
                }
            return uCount;
        };
        for (int k = 0; k < 10; ++k)
        {
            const Box name = Scaled(rows, {-190, 76 - 32 * k - 10, 70, 76 - 32 * k + 10});
            const Box body = Scaled(rows, {100, 76 - 32 * k - 10, 300, 76 - 32 * k + 10});
            EXPECT_GT(dark(rows, name), 10u) << "row " << k << " has its name";
            EXPECT_GT(CountBright(rows, body), 200u) << "row " << k << " has its body";
            if (k < 3 || k > 6)
            {
                EXPECT_LT(CountBright(empty, body), 20u) << "no row " << k << " on the empty board";
            }
        }
        EXPECT_GT(CountBright(empty, Scaled(empty, {-300, -75, 300, -45})), 50u) << "the empty board's message";
    });
}

// On the online target (a service of the test's own): the player signs in
// at the title and opens the leaderboards from the main menu. The service
// stops: a score written meanwhile is answered with failure and kept, and
// the connection's loss raises its notice, whose answer leads back to the
// main menu. The service comes back: the kept score reaches its board.
TEST(FrontEndWindow, OnTheOnlineTargetALostConnectionLeadsToTheMainMenuAndAKeptScoreIsSentLater)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        TestOnlineService service;
        ASSERT_TRUE(service.Start());
        {
            const std::filesystem::path file = root.Path() / "commondata/PlatformSteam.txt";
            std::ifstream in(file, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            const std::string from = "address = \"tcp:127.0.0.1:6379\";";
            const size_t uAt = text.find(from);
            ASSERT_NE(uAt, std::string::npos);
            text.replace(uAt, from.size(), "address = \"" + service.Address() + "\";");
            // The target file's own account, with its key file.
            const std::string key = service.KeyFile("player1");
            ASSERT_FALSE(key.empty());
            const std::string noKey = "password_file;";
            const size_t uKeyAt = text.find(noKey);
            ASSERT_NE(uKeyAt, std::string::npos);
            text.replace(uKeyAt, noKey.size(), "password_file = \"" + key + "\";");
            std::ofstream(file, std::ios::binary) << text;
        }
        TempUserData xdg;
        TempDir user;
        XPlatform::Gopher written;
        uint64_t uPlayer = 0;
        bool bWriteFailed = false, bNotice = false, bMainAfter = false;
        std::string kept;
        auto top = [](const char* pszScreen) { return FeGetTopScreenName() == Gui::Hash(pszScreen); };
        RunFrontEnd(
            root, user,
            {[&](WindowApp& app) {
                 // Signed in at the service: Return at the title.
                 if (Platform::GetPortal().GetResult() != XPlatform::kResult_Running ||
                     Platform::GetPortal().GetGamers().GetTailSize() == 0)
                 {
                     --app.m_uNext;
                     return;
                 }
                 uPlayer = Platform::GetPortal().GetGamers()[0].GetCode();
                 PushKey(SDL_SCANCODE_RETURN, true);
             },
             [&](WindowApp&) { PushKey(SDL_SCANCODE_RETURN, false); },
             [&](WindowApp& app) {
                 if (!top("ScreenMain"))
                 {
                     --app.m_uNext;
                     return;
                 }
                 // The screen entered by the signed-in player's own GUI user.
                 ScreenLeaderboardsHandler::SetCategory(ScreenLeaderboardsHandler::kCategory_Campaign);
                 FeGotoScreen(Gui::Hash("ScreenLeaderboardsALT"), 1.5f,
                              static_cast<uint32_t>(UserMan::GetGuiUser(UserMan::GetMainPeep())));
             },
             [&](WindowApp& app) {
                 auto* pScreen = dynamic_cast<ScreenLeaderboardsHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1));
                 if (!pScreen || pScreen->IsBusy() || pScreen->GetCurrentBoardIndex() < 0)
                 {
                     --app.m_uNext;
                     return;
                 }
                 service.Stop();
             },
             [&](WindowApp& app) {
                 // Signed out: the mission's time, as the score keeper writes it.
                 if (Steam::SteamUser() && Steam::SteamUser()->BLoggedOn())
                 {
                     --app.m_uNext;
                     return;
                 }
                 written = WriteMissionTime(uPlayer, 70000);
             },
             [&](WindowApp& app) {
                 // The notice of the lost connection, over the screens.
                 if (written.IsBusy() || !Platform::IsPlatformDialogUp())
                 {
                     --app.m_uNext;
                     return;
                 }
                 bWriteFailed = written.GetResult() == XPlatform::kResult_Failure;
                 bNotice = true;
                 PushKey(SDL_SCANCODE_RETURN, true);
             },
             [&](WindowApp&) { PushKey(SDL_SCANCODE_RETURN, false); },
             [&](WindowApp& app) {
                 if (!top("ScreenMain"))
                 {
                     --app.m_uNext;
                     return;
                 }
                 bMainAfter = true;
                 EXPECT_TRUE(service.Start());
             },
             [&](WindowApp& app) {
                 // Back: the kept score is sent once the client has signed in
                 // again.
                 XServiceConnection direct;
                 if (ConnectAsAdmin(direct, service, 500))
                 {
                     XServiceReplyPtr handle = direct.Call({"HGET", "qor:lb:names", "CampaignMission9"});
                     if (handle && handle->Is(XServiceReply::kString))
                     {
                         XServiceReplyPtr score = direct.Call({"ZSCORE", "qor:lb:" + std::string(handle->Text()),
                                                               Steam::Client::FormatId(uPlayer)});
                         if (score && score->Is(XServiceReply::kString))
                             kept = std::string(score->Text());
                     }
                 }
                 if (kept.empty())
                     --app.m_uNext;
             }},
            false, {}, {"/PLATFORM:Steam"});
        EXPECT_NE(uPlayer, 0u);
        EXPECT_TRUE(bWriteFailed) << "a write while signed out is answered with failure";
        EXPECT_TRUE(bNotice);
        EXPECT_TRUE(bMainAfter) << "the notice's answer leads to the main menu";
        EXPECT_EQ(kept, "70000");
    });
}

namespace
{
// The mean of each colour channel over a box (window pixels from the
// centre, y up).
struct MeanColour
{
    double r = 0.0, g = 0.0, b = 0.0;
};
MeanColour MeanOf(const Picture& picture, Box box)
{
    MeanColour mean;
    uint64_t uCount = 0;
    for (int32_t y = picture.nHeight / 2 + box.nBottom; y < picture.nHeight / 2 + box.nTop; ++y)
        for (int32_t x = picture.nWidth / 2 + box.nLeft; x < picture.nWidth / 2 + box.nRight; ++x)
        {
            const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.nWidth + x) * 3];
            mean.r += p[0], mean.g += p[1], mean.b += p[2];
            ++uCount;
        }
    if (uCount)
        mean.r /= double(uCount), mean.g /= double(uCount), mean.b /= double(uCount);
    return mean;
}
// How many of the box's pixels differ from its bottom-left one by more than
// a step of rounding: 0 for a plain box.
uint32_t Spread(const Picture& picture, Box box)
{
    const uint8_t* pCorner = &picture.rgb[(static_cast<size_t>(picture.nHeight / 2 + box.nBottom) * picture.nWidth +
                                           picture.nWidth / 2 + box.nLeft) *
                                          3];
    uint32_t uCount = 0;
    for (int32_t y = picture.nHeight / 2 + box.nBottom; y < picture.nHeight / 2 + box.nTop; ++y)
        for (int32_t x = picture.nWidth / 2 + box.nLeft; x < picture.nWidth / 2 + box.nRight; ++x)
        {
            const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.nWidth + x) * 3];
            int nDiff = 0;
            for (int c = 0; c < 3; ++c)
                nDiff = std::max(nDiff, std::abs(int(p[c]) - int(pCorner[c])));
            uCount += nDiff > 8 ? 1u : 0u;
        }
    return uCount;
}
// The middle of a weapon-panel button (eleven columns 50 apart from -250,
// rows 50 apart from 100), in layout units.
Box ButtonMiddle(int32_t nSlot)
{
    const int32_t x = -250 + 50 * (nSlot % 11), y = 100 - 50 * (nSlot / 11);
    return {x - 12, y - 12, x + 12, y + 12};
}
bool IsShown(const char* pszItem)
{
    const Gui::BaseItem item = Gui::GridItem(FeGetScreenItem(FeGetStackDepth() - 1)).FindItem(pszItem);
    return item.IsValid() && (item->GetFlags() & Gui::kBaseFlag_Visible) != 0;
}
} // namespace

// How to play in the window: a page's picture fills its box in the picture's
// own colours (the overview's blue sky, the timers' violet dusk), so two
// pages differ, and each is a drawn scene; on the weapon panel an enabled weapon's button
// draws its icon, a disabled one (the shotgun, switched off in the root's
// equipment file) only its plain box, and highlighting them shows and hides
// the weapon's name and description.
TEST(FrontEndWindow, HowToPlaysPagesShowTheirPicturesAndTheWeaponPanelOnlyEnabledIcons)
{
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    {
        const std::filesystem::path equip = root.Path() / "commondata/Scripts/Equip/EquipEnabled.txt";
        std::ifstream in(equip);
        std::stringstream text;
        text << in.rdbuf();
        std::string strEquip = text.str();
        const size_t uShotgun = strEquip.find("    Shotgun =");
        ASSERT_NE(uShotgun, std::string::npos);
        const size_t uEnabled = strEquip.find("Enabled = true;", uShotgun);
        ASSERT_NE(uEnabled, std::string::npos);
        strEquip.replace(uEnabled, 15, "Enabled = false;");
        in.close();
        std::ofstream(equip, std::ios::trunc) << strEquip;
    }
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        TempDir user;
        // The display page turns to its next picture every five seconds by
        // the clock, and a loaded machine's frames between the page step and
        // the read can outlast that: the page's clock stands still here, so
        // the read is of the picture the page opens with.
        ScreenHowToPlayTemplateHandler::SetClock([] { return 0u; });
        Picture overview, timers, panel;
        bool bTemplate = false, bPanelOnTop = false, bNameOnEnabled = false, bNameOnDisabled = true;
        const int32_t nShotgun = HudDefs::GetEquipMapping(kEquip_Shotgun).nPanelSlot;
        const int32_t nPistol = HudDefs::GetEquipMapping(kEquip_MachinePistol).nPanelSlot;
        const auto focus = [](int32_t nSlot) {
            char szButton[32];
            std::snprintf(szButton, sizeof(szButton), "WeaponButton%02d", static_cast<int>(nSlot));
            Gui::SetUserFocus(0, Gui::GridItem(FeGetScreenItem(FeGetStackDepth() - 1)).FindItem(szButton).Get());
        };
        RunFrontEnd(root, user,
                    {[&](WindowApp&) {
                         // "The basics": its overview first.
                         g_HowToPlayTopic = 1;
                         g_HowToPlaySection = 1;
                         InLogicalStep([] { FeGotoScreen(Gui::Hash("ScreenHowToPlayTemplate"), 1.5f, 0); });
                     },
                     [&](WindowApp& app) {
                         overview = app.Read();
                         auto* pPages = dynamic_cast<ScreenHowToPlayTemplateHandler*>(
                             FeGetScreenHandler(FeGetStackDepth() - 1));
                         bTemplate = pPages != nullptr;
                         if (pPages)
                             InLogicalStep([&] { pPages->StepPage(4); });
                     },
                     [&](WindowApp& app) {
                         timers = app.Read();
                         InLogicalStep([] { FeGotoScreen(Gui::Hash("ScreenHTPWeaponPanel"), 1.5f, 0); });
                     },
                     [&](WindowApp& app) {
                         panel = app.Read();
                         bPanelOnTop = FeGetTopScreenName() == Gui::Hash("ScreenHTPWeaponPanel");
                         InLogicalStep([&] { focus(nPistol); });
                     },
                     [&](WindowApp&) {
                         bNameOnEnabled = IsShown("TextWeaponName") && IsShown("TextItemDescription");
                         InLogicalStep([&] { focus(nShotgun); });
                     },
                     [&](WindowApp&) { bNameOnDisabled = IsShown("TextWeaponName") || IsShown("TextItemDescription"); }});
        ScreenHowToPlayTemplateHandler::SetClock(nullptr);
        ASSERT_TRUE(bTemplate);
        ASSERT_FALSE(overview.Empty() || timers.Empty() || panel.Empty());
        // The picture's upper part, inside "MovieBGBox" (400 x 300 at -220,
        // -10).
        const Box upper = Scaled(overview, {-400, 60, -40, 130});
        const MeanColour o = MeanOf(overview, upper), t = MeanOf(timers, upper);
        EXPECT_GT(o.b - o.r, 50.0) << o.r << " " << o.g << " " << o.b;
        EXPECT_GT(o.g - o.r, 40.0) << o.r << " " << o.g << " " << o.b;
        EXPECT_GT(t.b - t.g, 50.0) << t.r << " " << t.g << " " << t.b;
        const Box picture = Scaled(overview, {-400, -150, -40, 130});
        EXPECT_GT(timers.Changed(overview, picture.nLeft, picture.nBottom, picture.nRight, picture.nTop),
                  uint32_t(picture.nRight - picture.nLeft) * uint32_t(picture.nTop - picture.nBottom) / 2);
        // Each picture shows something: a drawn scene of many colours
        // (its symbols, land and sky), where a box of one colour, or a
        // gradient, has a few.
        for (const Picture* pPage : {&overview, &timers})
        {
            std::set<uint32_t> colours;
            for (int32_t y = pPage->nHeight / 2 + picture.nBottom; y < pPage->nHeight / 2 + picture.nTop; ++y)
                for (int32_t x = pPage->nWidth / 2 + picture.nLeft; x < pPage->nWidth / 2 + picture.nRight; ++x)
                {
                    const uint8_t* p = &pPage->rgb[(static_cast<size_t>(y) * pPage->nWidth + x) * 3];
                    colours.insert(uint32_t(p[0] >> 4) << 8 | uint32_t(p[1] >> 4) << 4 | uint32_t(p[2] >> 4));
                }
            EXPECT_GE(colours.size(), 100u);
        }
        // The weapon panel: an icon in the enabled button, nothing in the
        // disabled one.
        ASSERT_TRUE(bPanelOnTop);
        ASSERT_GE(nShotgun, 0);
        ASSERT_GE(nPistol, 0);
        const Box pistol = Scaled(panel, ButtonMiddle(nPistol)), shotgun = Scaled(panel, ButtonMiddle(nShotgun));
        // The enabled button's pictogram is a drawing, not one colour: much
        // of its middle differs from the middle's corner.
        const MeanColour empty = MeanOf(panel, shotgun);
        const uint32_t uMiddle = uint32_t(pistol.nRight - pistol.nLeft) * uint32_t(pistol.nTop - pistol.nBottom);
        EXPECT_GT(Spread(panel, pistol), uMiddle / 6) << "of " << uMiddle;
        EXPECT_EQ(Spread(panel, shotgun), 0u);
        // The empty button is the panel's own plain box: the same as the
        // panel beside the buttons.
        const MeanColour beside = MeanOf(panel, Scaled(panel, {-300, -150, -290, -140}));
        EXPECT_NEAR(empty.r + empty.g + empty.b, beside.r + beside.g + beside.b, 30.0);
        EXPECT_TRUE(bNameOnEnabled);
        EXPECT_FALSE(bNameOnDisabled);
    });
}

namespace
{
// The box's dark pixels (a text drawn in the buttons' dark grey).
uint32_t CountDark(const Picture& picture, Box box)
{
    uint32_t uCount = 0;
    for (int32_t y = picture.nHeight / 2 + box.nBottom; y < picture.nHeight / 2 + box.nTop; ++y)
        for (int32_t x = picture.nWidth / 2 + box.nLeft; x < picture.nWidth / 2 + box.nRight; ++x)
        {
            const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.nWidth + x) * 3];
            uCount += p[0] < 90 && p[1] < 90 && p[2] < 100 ? 1u : 0u;
        }
    return uCount;
}
// The game's video system with the modes a monitor would list (the
// offscreen window lists none).
class ListingVideo : public FeVideoSystem
{
public:
    explicit ListingVideo(FeVideoSystem* pGame) : m_pGame(pGame) {}
    void GetModes(std::vector<Mode>* pModes) override
    {
        pModes->clear();
        for (const Mode& mode : {Mode{1920, 1080, 60, 32}, Mode{1280, 720, 60, 32}, Mode{1024, 768, 60, 32},
                                 Mode{800, 600, 60, 32}})
            pModes->push_back(mode);
    }
    XDisplaySettings GetDisplaySettings() override { return m_pGame->GetDisplaySettings(); }
    void SetDisplay(const XDisplaySettings& settings) override { m_pGame->SetDisplay(settings); }
    uint32_t GetAAMode() override { return m_pGame->GetAAMode(); }
    uint32_t GetAASupportedModes() override { return m_pGame->GetAASupportedModes(); }
    int32_t SetAAMode(uint32_t uMode) override { return m_pGame->SetAAMode(uMode); }
    std::vector<XString> GetShaderDefines() override { return m_pGame->GetShaderDefines(); }
    void SetShaderDefines(const std::vector<XString>& defines) override { m_pGame->SetShaderDefines(defines); }
    void GetDesktopMode(uint32_t* puWidth, uint32_t* puHeight, uint32_t* puRefresh) override
    {
        m_pGame->GetDesktopMode(puWidth, puHeight, puRefresh);
    }
    void GetDefaults(XDisplaySettings* pDisplay, std::vector<XString>* pDefines, uint32_t* puAAMode,
                     uint32_t* puEffectsDetail) override
    {
        m_pGame->GetDefaults(pDisplay, pDefines, puAAMode, puEffectsDetail);
    }
    uint32_t GetEffectsDetail() override { return m_pGame->GetEffectsDetail(); }
    void SetEffectsDetail(uint32_t uDetail) override { m_pGame->SetEffectsDetail(uDetail); }
    void SetStartAAMode(uint32_t uMode) override { m_pGame->SetStartAAMode(uMode); }
    HRESULT SetConfigValue(const char* pszName, const char* pszValue) override
    {
        return m_pGame->SetConfigValue(pszName, pszValue);
    }
    HRESULT DisableConfigValue(const char* pszName) override { return m_pGame->DisableConfigValue(pszName); }
    uint32_t GetMilliseconds() override { return m_pGame->GetMilliseconds(); }

private:
    FeVideoSystem* m_pGame;
};

Gui::BaseItemImpl* TopItem(const char* pszItem)
{
    return Gui::GridItem(FeGetScreenItem(FeGetStackDepth() - 1)).FindItem(pszItem).Get();
}
} // namespace

// The settings and replays screens draw what they hold: the music bar lit to
// level 3 and then 7 lights just the four segments between (the first three
// and the last three unchanged); the video screen's first mode entry shows
// its size in text, and 800 x 600 windowed, accepted and kept, makes the
// picture 800 x 600; an empty kept-replay button shows its picture within
// its own box.
TEST(FrontEndWindow, TheAudioBarLightsItsLevelsAndTheVideoAndReplayListsShowTheirEntries)
{
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        TempDir user;
        Picture level3, level7, video, kept, replays;
        bool bBar = false, bConfirming = false, bKept = false;
        std::string firstMode;
        ListingVideo* pVideo = nullptr;
        const auto setLevel = [&](uint32_t uLevel) {
            auto* pBar = Gui::Cast<FeAudioButton>(TopItem("MusicBar"));
            bBar = pBar != nullptr;
            if (pBar)
                InLogicalStep([&] { pBar->SetVolume(uLevel); });
        };
        RunFrontEnd(root, user,
                    {[&](WindowApp&) {
                         pVideo = new ListingVideo(FeGetVideoSystem());
                         FeSetVideoSystem(pVideo);
                         InLogicalStep([] { FeGotoScreen(Gui::Hash("ScreenAudioSettings"), 1.5f, 0); });
                     },
                     [&](WindowApp&) { setLevel(3); },
                     [&](WindowApp& app) {
                         level3 = app.Read();
                         setLevel(7);
                     },
                     [&](WindowApp& app) {
                         level7 = app.Read();
                         InLogicalStep([] { FeGotoScreen(Gui::Hash("ScreenReplays"), 1.5f, 0); });
                     },
                     [&](WindowApp& app) {
                         replays = app.Read();
                         InLogicalStep([] { FeGotoScreen(Gui::Hash("ScreenVideoSettings"), 1.5f, 0); });
                     },
                     [&](WindowApp& app) {
                         video = app.Read();
                         firstMode = Gui::TextItem(Gui::GridItem(FeGetScreenItem(FeGetStackDepth() - 1))
                                                       .FindItem("Button0.TextDescriptive"))
                                         .GetText()
                                         .Get();
                         // 800 x 600 of the 4:3 modes, windowed, accepted.
                         auto* pScreen = dynamic_cast<ScreenVideoSettingsHandler*>(
                             FeGetScreenHandler(FeGetStackDepth() - 1));
                         if (!pScreen)
                             return;
                         InLogicalStep([&] {
                             Gui::GridItem screen(pScreen->GetScreen());
                             Gui::ItemEventImpl right(29, screen.FindItem("ArrowRight").Get());
                             for (int i = 0; i < 4 && pScreen->GetAspectGroup() != ScreenVideoSettingsHandler::kAspect_4by3; ++i)
                                 screen->HandleEvent(&right);
                             const std::vector<XDisplaySettings>& group = pScreen->GetGroup(ScreenVideoSettingsHandler::kAspect_4by3);
                             for (uint32_t u = 0; u < group.size() && u < 6; ++u)
                                 if (group[u].uWidth == 800 && group[u].uHeight == 600)
                                 {
                                     const std::string button = "Button" + std::to_string(u);
                                     Gui::ItemEventImpl pick(29, screen.FindItem(button.c_str()).Get());
                                     screen->HandleEvent(&pick);
                                 }
                             Gui::ItemEventImpl accept(29, screen.FindItem("Accept").Get());
                             screen->HandleEvent(&accept);
                             bConfirming = pScreen->IsConfirming();
                         });
                     },
                     [&](WindowApp&) {
                         auto* pScreen = dynamic_cast<ScreenVideoSettingsHandler*>(
                             FeGetScreenHandler(FeGetStackDepth() - 1));
                         if (!pScreen)
                             return;
                         InLogicalStep([&] {
                             Gui::GridItem dialog(pScreen->GetDialog().GetItem());
                             Gui::ItemEventImpl yes(29, dialog.FindItem("ButtonA").Get());
                             dialog->HandleEvent(&yes);
                         });
                     },
                     [&](WindowApp& app) {
                         auto* pScreen = dynamic_cast<ScreenVideoSettingsHandler*>(
                             FeGetScreenHandler(FeGetStackDepth() - 1));
                         // The question flies out before the answer is taken,
                         // by the clock: on a fast machine that outlasts the
                         // few frames between actions, so this waits for it.
                         if (pScreen && pScreen->IsConfirming())
                         {
                             app.m_uWait = 0;
                             --app.m_uNext;
                             return;
                         }
                         bKept = pScreen && pScreen->GetCurrent().display.uWidth == 800;
                         kept = app.Read();
                     }});
        FeSetVideoSystem(nullptr);
        delete pVideo;
        ASSERT_TRUE(bBar);
        ASSERT_FALSE(level3.Empty() || level7.Empty() || video.Empty() || kept.Empty() || replays.Empty());
        // The music bar (its middle at -60, 55; segments 30 apart from -135).
        const auto segments = [&](int32_t nFirst, int32_t nLast) {
            return Scaled(level3, {-60 - 135 + 30 * nFirst - 12, 55 - 15, -60 - 135 + 30 * nLast + 12, 55 + 15});
        };
        const Box lit = segments(3, 6), below = segments(0, 2);
        const uint32_t uLitArea = uint32_t(lit.nRight - lit.nLeft) * uint32_t(lit.nTop - lit.nBottom);
        EXPECT_GT(level7.Changed(level3, lit.nLeft, lit.nBottom, lit.nRight, lit.nTop), uLitArea / 3);
        EXPECT_EQ(level7.Changed(level3, below.nLeft, below.nBottom, below.nRight, below.nTop), 0u);
        const Box beyond = segments(7, 9);
        EXPECT_EQ(level7.Changed(level3, beyond.nLeft, beyond.nBottom, beyond.nRight, beyond.nTop), 0u);
        // The mode entries (320 x 40 at -180, 70 and 26): their sizes drawn,
        // white on the focused red, dark on the next.
        EXPECT_FALSE(firstMode.empty());
        EXPECT_GT(CountColour(video, Scaled(video, {-330, 55, -30, 85}), 255, 255, 255), 40u) << firstMode;
        EXPECT_GT(CountDark(video, Scaled(video, {-330, 12, -30, 40})), 40u);
        EXPECT_TRUE(bConfirming);
        EXPECT_TRUE(bKept);
        EXPECT_EQ(kept.nWidth, 800);
        EXPECT_EQ(kept.nHeight, 600);
        // The first kept-replay button (340 x 64 at 0, 50): its picture (64 x
        // 48 at -130), the empty slot's grey shading, fills its box and stays
        // inside it: the button's body shows between the button's edge and
        // it and nowhere inside it, and it is shaded, not one flat colour.
        const Box icon = Scaled(replays, {-162, 26, -98, 74});
        const Box left = {icon.nLeft - 8, icon.nBottom, icon.nLeft - 2, icon.nTop};
        const uint8_t* pBody = &replays.rgb[(static_cast<size_t>(replays.nHeight / 2 + (left.nBottom + left.nTop) / 2) *
                                                 replays.nWidth +
                                             replays.nWidth / 2 + (left.nLeft + left.nRight) / 2) *
                                            3];
        const uint32_t uLeftArea = uint32_t(left.nRight - left.nLeft) * uint32_t(left.nTop - left.nBottom);
        EXPECT_EQ(CountColour(replays, left, pBody[0], pBody[1], pBody[2]), uLeftArea);
        EXPECT_EQ(CountColour(replays, {icon.nLeft + 2, icon.nBottom + 2, icon.nRight - 2, icon.nTop - 2}, pBody[0],
                              pBody[1], pBody[2]),
                  0u);
        const int32_t nThird = (icon.nTop - icon.nBottom) / 3;
        EXPECT_GT(std::abs(replays.MeanBrightness(icon.nLeft + 2, icon.nTop - nThird, icon.nRight - 2, icon.nTop - 2) -
                           replays.MeanBrightness(icon.nLeft + 2, icon.nBottom + 2, icon.nRight - 2, icon.nBottom + nThird)),
                  5.0);
    });
}

// A player with the keyboard whose mouse rests in the window off every
// entry: the main menu opens with its first entry focused and keeps it;
// Down, Down moves to the third and Return opens that entry's screen, where
// the first Down used to focus the last entry, "Exit Game". Back on the
// main menu, Up, Up and Return open the first entry's screen, whose own
// first entry takes the focus, and its set-up screen opens on its first
// team. Each key is a tap (pressed and let go between two frames, as a
// quick press at a low frame rate reaches the game), pushed once the
// player's input is open, and the next waits for what it does: the focus
// on the entry it leads to, or the screen it opens on top and taking input.
// A tap that is lost, or read twice, leaves the focus elsewhere and the run
// fails at its cap of frames, however loaded the machine.
TEST(FrontEndWindow, KeysActOnTheFocusFromTheFirstEntryWhereverThePointerRests)
{
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        TempDir user;
        std::vector<WindowApp::Action> actions;
        std::vector<std::string> tops, focus;
        uint32_t uUser = 0;
        bool bSignedIn = false;
        // The focused item's name among the screens' entries, or "-".
        const auto focusName = [&]() -> std::string {
            const Gui::BaseItemImpl* pFocus = Gui::GetUserFocusImpl(uUser);
            if (!pFocus)
                return "-";
            for (const char* pszName : {"Play", "SinglePlayer", "Online", "Customisation", "Replays", "Leaderboards",
                                        "Achievements", "HelpAndOptions", "Exit", "Deathmatch", "PlayerSlot01",
                                        "Start"})
                if (pFocus->GetName() == Gui::Hash(pszName))
                    return pszName;
            return "another item";
        };
        // Repeats, frame after frame, until the condition holds.
        const auto until = [&](std::function<bool()> condition, std::function<void()> then) {
            actions.push_back([condition, then](WindowApp& app) {
                app.m_uWait = 0;
                if (!condition())
                {
                    --app.m_uNext;
                    return;
                }
                then();
            });
        };
        const auto inputOpen = [&] { return !bSignedIn || !Gui::IsUserInputLocked(uUser); };
        const auto tap = [&](SDL_Scancode eKey) {
            until(inputOpen, [eKey] {
                PushKey(eKey, true);
                PushKey(eKey, false);
            });
        };
        // A tap, then its move of the focus onto the entry.
        const auto tapTo = [&](SDL_Scancode eKey, const char* pszEntry) {
            tap(eKey);
            until([&, pszEntry] { return focusName() == pszEntry; }, [&, pszEntry] { focus.push_back(pszEntry); });
        };
        // The screen on top, and the player's input no longer held by its
        // arrival.
        const auto screen = [&](const char* pszScreen, std::function<void()> then) {
            until([&, pszScreen] { return FeGetTopScreenName() == Gui::Hash(pszScreen) && inputOpen(); },
                  [&, pszScreen, then] {
                      tops.push_back(pszScreen);
                      then();
                  });
        };
        // The pointer to the window's lower left corner, off every entry of
        // the title and of the main menu.
        until([] { return true; }, [] { PushMouseMove(-4000, 4000); });
        tap(SDL_SCANCODE_RETURN);
        until([] { return FeGetTopScreenName() == Gui::Hash("ScreenMain"); }, [&] {
            for (uint32_t uPeep = 0; uPeep < UserMan::kMaxPeeps; ++uPeep)
                if (UserMan::GetGamer(uPeep) && UserMan::GetGuiUser(uPeep) >= 0)
                {
                    uUser = static_cast<uint32_t>(UserMan::GetGuiUser(uPeep));
                    break;
                }
            bSignedIn = true;
        });
        screen("ScreenMain", [&] { focus.push_back(focusName()); });
        tapTo(SDL_SCANCODE_DOWN, "SinglePlayer");
        tapTo(SDL_SCANCODE_DOWN, "Online");
        tap(SDL_SCANCODE_RETURN);
        screen("ScreenOnline", [] {});
        tap(SDL_SCANCODE_ESCAPE);
        screen("ScreenMain", [] {});
        // Back from its third entry's screen, the main menu keeps the entry
        // that opened it.
        until([&] { return focusName() == "Online"; }, [&] { focus.push_back("Online"); });
        tapTo(SDL_SCANCODE_UP, "SinglePlayer");
        tapTo(SDL_SCANCODE_UP, "Play");
        tap(SDL_SCANCODE_RETURN);
        screen("ScreenVsGameMode", [&] { focus.push_back(focusName()); });
        tap(SDL_SCANCODE_RETURN);
        screen("ScreenVersusDeathMatch", [&] { focus.push_back(focusName()); });
        RunFrontEnd(root, user, std::move(actions), false);
        EXPECT_EQ(focus, (std::vector<std::string>{"Play", "SinglePlayer", "Online", "Online", "SinglePlayer", "Play",
                                                   "Deathmatch", "PlayerSlot01"}));
        EXPECT_EQ(tops, (std::vector<std::string>{"ScreenMain", "ScreenOnline", "ScreenMain", "ScreenVsGameMode",
                                                  "ScreenVersusDeathMatch"}));
    });
}

// On a renderer that draws on the processor (Mesa's, under the offscreen
// window) the idle title keeps its scene's pictures and draws only the
// post-process, the HUD and the GUI over them. One logical step a frame
// once the title stands still: most frames keep the scene; the prompt
// still pulses between two kept frames, over scenery that is the picture
// the scene last drew (the sky along the top, light and blue); and the
// camera's slow drift draws the scene again once it has moved half a pixel.
TEST(FrontEndWindow, TheIdleTitleKeepsItsSceneWhileThePromptPulsesAndTheDriftGoesOn)
{
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        TempDir user;
        bool bArmed = false, bDone = false, bRedrawnAfterKept = false;
        uint32_t uFrames = 0, uKeptFrames = 0, uLastKept = 0;
        // The last frame that drew the scene, and the frame drawn over the
        // kept scene at the prompt's low and then at its high, with the
        // scene frame each kept.
        Picture drawn, low, high, lowScene, highScene;
        const auto manager = [] { return QorDynamicCast<XOpenGLRenderManager>(QorGetRenderManager()); };
        const auto everyFrame = [&](WindowApp& app) {
            const ScreenTitleHandler* pTitle = ScreenTitleHandler::GetInstance();
            XOpenGLRenderManager* pManager = manager();
            if (!bArmed || bDone || !pTitle || !pManager)
                return;
            const uint32_t uKept = pManager->GetFramesWithSceneHeld();
            const bool bKept = uKept != uLastKept;
            uLastKept = uKept;
            ++uFrames;
            uKeptFrames += bKept ? 1u : 0u;
            if (!bKept)
            {
                bRedrawnAfterKept = !high.Empty();
                drawn = app.Read();
            }
            const uint32_t uPulse = pTitle->GetPulseFrame();
            if (bKept && low.Empty() && !drawn.Empty() && (uPulse <= 1 || uPulse >= 36))
            {
                low = app.Read();
                lowScene = drawn;
            }
            else if (bKept && !low.Empty() && high.Empty() && uPulse >= 16 && uPulse <= 21)
            {
                high = app.Read();
                highScene = drawn;
            }
            bDone = bRedrawnAfterKept;
        };
        RunFrontEnd(root, user,
                    {[&](WindowApp& app) {
                         // The title arrived: its camera drifts, its prompt
                         // pulses, nothing else moves.
                         app.m_uWait = 0;
                         if (!FeIsViewStill())
                         {
                             --app.m_uNext;
                             return;
                         }
                         app.SetFixedStep(TaskMan::kStepMs);
                         bArmed = true;
                     },
                     [&](WindowApp& app) {
                         app.m_uWait = 0;
                         if (!bDone)
                         {
                             --app.m_uNext;
                             return;
                         }
                         app.SetFixedStep(0);
                     }},
                    false, everyFrame);
        ASSERT_TRUE(bDone) << uFrames << " frames, " << uKeptFrames << " over the kept scene";
        ASSERT_FALSE(low.Empty() || high.Empty() || lowScene.Empty() || highScene.Empty());
        EXPECT_GT(uKeptFrames * 2, uFrames) << "most frames keep the scene";
        // The prompt pulses over the kept scene.
        const Box prompt = Scaled(low, kPrompt);
        EXPECT_GT(high.Changed(low, prompt.nLeft, prompt.nBottom, prompt.nRight, prompt.nTop), 100u);
        // Above the panel, each kept frame shows the scenery as the scene
        // last drew it: the sky, light and blue.
        const Box sky = Scaled(low, {-480, 40, 480, 270});
        for (const auto& [pKept, pScene] : {std::pair{&low, &lowScene}, std::pair{&high, &highScene}})
        {
            EXPECT_EQ(pKept->Changed(*pScene, sky.nLeft, sky.nBottom, sky.nRight, sky.nTop), 0u);
            uint32_t uBlue = 0;
            for (int32_t y = pKept->nHeight / 2 + sky.nBottom; y < pKept->nHeight / 2 + sky.nTop; ++y)
                for (int32_t x = pKept->nWidth / 2 + sky.nLeft; x < pKept->nWidth / 2 + sky.nRight; ++x)
                {
                    const uint8_t* p = &pKept->rgb[(static_cast<size_t>(y) * pKept->nWidth + x) * 3];
                    uBlue += p[2] >= p[0] + 20 && p[2] >= p[1] && p[0] + p[1] + p[2] > 450 ? 1u : 0u;
                }
            EXPECT_GT(uBlue, uint32_t(sky.nRight - sky.nLeft) * uint32_t(sky.nTop - sky.nBottom) / 2);
        }
    });
}

// On a renderer that draws on the processor the idle main menu, whose grubs
// play their idle clips under a GUI that does not change, draws one frame of
// GameApp::IdleScenePace() and holds the others (the window keeps the last
// picture) while only its toys move. One logical step a frame meanwhile:
// most of those frames are held, never more in a row than the pace allows,
// and the frames drawn show the grubs' clips moving on. A key is answered at
// once: from its press to the first frame that shows the highlight on the
// next entry no frame is held, and that frame is the fourth, as when every
// frame is drawn (the window's queue is drained after the frame's update,
// and the screens take the key on the way through the game's input).
TEST(FrontEndWindow, TheIdleMainMenuDrawsItsGrubsAtALowerPaceAndAnswersAKeyAtOnce)
{
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        TempDir user;
        // The first two entries' buttons inside their edges and, below the
        // panel's sides, the two grubs.
        constexpr Box kPlay = {-120, 185, 120, 215}, kSinglePlayer = {-120, 135, 120, 165};
        static constexpr Box kLeftGrub = {-370, -190, -300, -70}, kRightGrub = {300, -190, 370, -70};
        const auto highlighted = [](const Picture& picture, Box box) {
            const Box b = Scaled(picture, box);
            uint32_t uRed = 0;
            for (int32_t y = picture.nHeight / 2 + b.nBottom; y < picture.nHeight / 2 + b.nTop; ++y)
                for (int32_t x = picture.nWidth / 2 + b.nLeft; x < picture.nWidth / 2 + b.nRight; ++x)
                {
                    const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.nWidth + x) * 3];
                    uRed += p[0] >= 150 && p[1] < 100 && p[2] < 100 ? 1u : 0u;
                }
            return uRed * 2 > uint32_t(b.nRight - b.nLeft) * uint32_t(b.nTop - b.nBottom);
        };
        const auto grubsChanged = [](const Picture& a, const Picture& b) {
            uint32_t uChanged = 0;
            for (const Box& box : {kLeftGrub, kRightGrub})
            {
                const Box s = Scaled(a, box);
                uChanged += a.Changed(b, s.nLeft, s.nBottom, s.nRight, s.nTop);
            }
            return uChanged;
        };
        const uint32_t uPace = GameApp::IdleScenePace();
        uint32_t uUser = 0;
        bool bSignedIn = false, bArmed = false, bPressed = false, bAnswered = false;
        // While only the toys moved: the frames, those drawn, the longest
        // run of held ones and the drawn frames whose grubs had moved on.
        uint32_t uMoving = 0, uDrawn = 0, uRun = 0, uLongestRun = 0, uGrubsMoved = 0;
        // From the key's press: the frames, the held ones, and the frame
        // that answered it.
        uint32_t uSincePress = 0, uHeldSincePress = 0, uAnsweredAt = 0;
        Picture lastDrawn, beforePress, answered;
        const auto everyFrame = [&](WindowApp& app) {
            if (!bArmed || bAnswered)
                return;
            const bool bHeld = app.IsFrameHeld();
            if (bPressed)
            {
                ++uSincePress;
                uHeldSincePress += bHeld ? 1u : 0u;
                if (!bHeld)
                    if (Picture now = app.Read(); !now.Empty() && highlighted(now, kSinglePlayer))
                    {
                        answered = std::move(now);
                        uAnsweredAt = uSincePress;
                        bAnswered = true;
                    }
                return;
            }
            if (!FeIsViewStillButToys() || FeIsViewStill())
            {
                uRun = 0;
                return;
            }
            ++uMoving;
            if (bHeld)
            {
                uLongestRun = std::max(uLongestRun, ++uRun);
                return;
            }
            uRun = 0;
            ++uDrawn;
            Picture now = app.Read();
            if (!lastDrawn.Empty() && !now.Empty() && grubsChanged(now, lastDrawn) > 0)
                ++uGrubsMoved;
            lastDrawn = std::move(now);
        };
        const auto inputOpen = [&] { return !bSignedIn || !Gui::IsUserInputLocked(uUser); };
        // Repeats, frame after frame, until the condition holds.
        const auto until = [](std::function<bool()> condition, std::function<void(WindowApp&)> then) {
            return [condition, then](WindowApp& app) {
                app.m_uWait = 0;
                if (!condition())
                {
                    --app.m_uNext;
                    return;
                }
                then(app);
            };
        };
        std::vector<WindowApp::Action> actions;
        // The pointer off every entry, then Return at the title.
        actions.push_back(until([] { return true; }, [](WindowApp&) { PushMouseMove(-4000, 4000); }));
        actions.push_back(until(inputOpen, [](WindowApp&) {
            PushKey(SDL_SCANCODE_RETURN, true);
            PushKey(SDL_SCANCODE_RETURN, false);
        }));
        actions.push_back(until([] { return FeGetTopScreenName() == Gui::Hash("ScreenMain"); }, [&](WindowApp&) {
            for (uint32_t uPeep = 0; uPeep < UserMan::kMaxPeeps; ++uPeep)
                if (UserMan::GetGamer(uPeep) && UserMan::GetGuiUser(uPeep) >= 0)
                {
                    uUser = static_cast<uint32_t>(UserMan::GetGuiUser(uPeep));
                    break;
                }
            bSignedIn = true;
        }));
        // The menu arrived and open to input, its toys alone left to move.
        actions.push_back(until([&] { return inputOpen() && FeIsViewStillButToys(); }, [&](WindowApp& app) {
            app.SetFixedStep(TaskMan::kStepMs);
            bArmed = true;
        }));
        actions.push_back(until([&] { return uDrawn >= 12; }, [&](WindowApp&) {
            beforePress = lastDrawn;
            PushKey(SDL_SCANCODE_DOWN, true);
            PushKey(SDL_SCANCODE_DOWN, false);
            bPressed = true;
        }));
        actions.push_back(until([&] { return bAnswered || uSincePress > 60; },
                                [](WindowApp& app) { app.SetFixedStep(0); }));
        RunFrontEnd(root, user, std::move(actions), false, everyFrame);
        ASSERT_GE(uDrawn, 12u);
        EXPECT_GT(uLongestRun, 0u) << "frames are held while only the grubs move";
        EXPECT_LE(uLongestRun, uPace - 1) << "a drawn frame at least every " << uPace;
        EXPECT_LE(uDrawn * 2, uMoving) << uDrawn << " of " << uMoving << " frames drawn";
        EXPECT_GT(uGrubsMoved, 0u) << "the drawn frames show the clips moving";
        ASSERT_FALSE(beforePress.Empty());
        EXPECT_TRUE(highlighted(beforePress, kPlay));
        EXPECT_FALSE(highlighted(beforePress, kSinglePlayer));
        ASSERT_TRUE(bAnswered) << uSincePress << " frames after the key";
        EXPECT_EQ(uHeldSincePress, 0u);
        EXPECT_LE(uAnsweredAt, 4u);
        EXPECT_FALSE(highlighted(answered, kPlay));
    });
}
