// Help and options' entries and their up and down chain, and the credits'
// roll leaving by itself as back does, slow or fast, against the front
// end's test wiring (no gamer: the per-gamer entries are disabled).
#include <string>
#include <vector>

#include "FeTestSupport.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiVideoItemImpl.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/frontend/FeCredits.h"
#include "grubs/frontend/FeStackState.h"
#include "grubs/frontend/ScreenCreditsHandler.h"
#include "grubs/frontend/FeScenePasses.h"
#include "grubs/frontend/ScreenHelpAndOptionsHandler.h"
#include "grubs/frontend/ScreenQuillbarrow.h"

using namespace FeTest;

namespace
{
using HelpAndOptions = Fixture;
using CreditsScreen = Fixture;
using NarratorScreen = Fixture;

// Builds the layout text of one button, with the height and flags left to the caller. Every entry
// has the same size, target and topic fields, so tests only differ in what they check: which
// entries take part in the chain.
std::string Entry(const char* pszName, int y, const char* pszFlags)
{
    return std::string("    ") + pszName + " FeButtonItemImpl at 0 " + std::to_string(y) + " {\n        flags " +
           pszFlags + "\n        size 300 40\n        target -\n        noNavigation 0\n        chatTopic -\n"
                      "        silent 0\n    }\n";
}

// The targets of the item's up and down links, 0 for none.
std::pair<uint32_t, uint32_t> UpDown(const Gui::FormItemImpl* pForm, const char* pszItem)
{
    // An item the form keeps no links for gives null here and counts as having neither neighbour.
    const Gui::FormItemImpl::Links* pLinks = pForm->FindLinks(Gui::Hash(pszItem));
    if (!pLinks)
        return {0u, 0u};
    // An empty link target is stored as the hash of no name, which need not be 0. Turning it into
    // 0 lets it compare equal to what NameOf gives for a null name.
    const auto value = [](uint32_t u) { return Gui::Hash::IsEmptyValue(u) ? 0u : u; };
    return {value(pLinks->auTargets[Gui::kFormLink_Up]), value(pLinks->auTargets[Gui::kFormLink_Down])};
}

// A null name gives 0, the same value UpDown gives for a missing link, so the two ends of the
// chain can be checked with the same comparison as its middle.
uint32_t NameOf(const char* pszName)
{
    return pszName ? Gui::Hash::Of(pszName) : 0u;
}
} // namespace

// Writes all the handler's entries into a layout, lets OnEnter set their flags, then reads the
// flags and the links back from the screen's form. The links are checked last because they depend
// on which entries ended up shown and enabled.
TEST_F(HelpAndOptions, WithoutAGamerTheSettingsAreOffAndTheChainSkipsHiddenAndDisabledEntries)
{
    // "VideoSettings" and "Quillbarrow" written disabled, as entries whose
    // screens are still to come are.
    std::string entries;
    // The first entry lies at 250 and each next one 46 lower: 250, 204, 158 and so on. With
    // buttons 40 high that leaves 6 between neighbours.
    int y = 250;
    for (const char* pszEntry : ScreenHelpAndOptionsHandler::c_apszEntries)
    {
        // 0x5 is 0x7 without the bit 0x2, which marks an entry as enabled; the bit 0x1, which
        // shows it, stays set.
        const bool bOff = std::string(pszEntry) == "VideoSettings" || std::string(pszEntry) == "Quillbarrow";
        entries += Entry(pszEntry, y, bOff ? "0x5" : "0x7");
        y -= 46;
    }
    ASSERT_TRUE(LoadTree(Screen("ScreenHelpAndOptions", "-", false, entries)));
    ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenHelpAndOptions"), &ScreenHelpAndOptionsHandler::Create));
    FeSetBaseScreen(Main(), Gui::Hash("ScreenHelpAndOptions"));
    FeBaseScreenHandler* pHandler = FeGetScreenHandler(0);
    ASSERT_NE(dynamic_cast<ScreenHelpAndOptionsHandler*>(pHandler), nullptr);
    pHandler->OnEnter();
    Gui::GridItem screen(pHandler->GetScreen());
    // Only the three lowest bits are compared, so other flags the screen may carry do not matter.
    // 0x5 reads as shown but disabled, 0x6 as enabled but hidden.
    auto flags = [&](const char* pszItem) { return screen.FindItem(pszItem)->GetFlags() & 0x7u; };
    // No gamer: the settings that keep per-gamer data are disabled, still
    // shown; "Load" is never offered; "ReEnableSave" hides.
    EXPECT_EQ(flags("AudioSettings"), 0x5u);
    EXPECT_EQ(flags("Controls"), 0x5u);
    EXPECT_EQ(flags("Load"), 0x6u);
    EXPECT_EQ(flags("ReEnableSave"), 0x6u);
    EXPECT_EQ(flags("PlayableIntro"), 0x7u) << "not in a match";

    const auto* pForm = Gui::Cast<Gui::FormItemImpl>(screen.Get());
    ASSERT_NE(pForm, nullptr);
    // The entries that are both shown and enabled, from top to bottom. Each must link straight to
    // the next one here, whatever lies between them on the screen.
    const std::vector<const char*> chain = {"HowToPlay", "PadControls", "PlayableIntro", "Credits", "Back"};
    for (size_t i = 0; i < chain.size(); ++i)
    {
        SCOPED_TRACE(chain[i]);
        const auto links = UpDown(pForm, chain[i]);
        // The chain does not wrap: "HowToPlay" has no link up and "Back" none down, which is where
        // NameOf gets its null.
        EXPECT_EQ(links.first, NameOf(i == 0 ? nullptr : chain[i - 1]));
        EXPECT_EQ(links.second, NameOf(i + 1 == chain.size() ? nullptr : chain[i + 1]));
    }
    for (const char* pszSkipped : {"Controls", "AudioSettings", "VideoSettings", "Load", "ReEnableSave", "Quillbarrow"})
    {
        // Entries left out must not keep links of their own either, so both directions are
        // expected to be 0.
        const auto links = UpDown(pForm, pszSkipped);
        EXPECT_EQ(links.first + links.second, 0u) << pszSkipped;
    }
    FeClearScreens();
}

// Runs the same roll twice, pumping the screen until the handler starts a transition by itself,
// and compares the number of pumps with the roll's height.
TEST_F(CreditsScreen, TheRollLeavesAsBackDoesOnceItHasPassedItsEndFiveTimesSoonerHeldFast)
{
    const std::string roll = "    Credits FeCredits at 0 0 {\n        flags 0x1\n        size 300 200\n"
                             "        headingSize 32\n        normalSize 16\n        gap 60\n        creditsKey -\n    }\n";
    // "ScreenMain" lies under the credits so that leaving them has a screen to return to; the end
    // of each round checks that it is on top again.
    ASSERT_TRUE(LoadTree(Screen("ScreenMain", "-") + Screen("ScreenCredits", "-", false, roll)));
    ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenCredits"), &ScreenCreditsHandler::Create));
    // The channel table of the local players.
    UserMan::Init();
    // A negative index means there is no such channel, and the fast round's press could not be
    // built without it.
    const int32_t nChannel = InputSystem::FindChannel("TargetUpDown");
    ASSERT_GE(nChannel, 0);
    for (const bool bFast : {false, true})
    {
        SCOPED_TRACE(bFast ? "fast" : "slow");
        FeSetBaseScreen(Main(), Gui::Hash("ScreenMain"));
        FeBaseScreenHandler* pHandler = FePushScreen(Main(), Gui::Hash("ScreenCredits"));
        // The screen must have finished coming in, since the pump loop below takes any running
        // transition as the roll leaving. The limit of 200 steps keeps a transition that never
        // ends from hanging the test.
        for (int i = 0; i < 200 && FeIsTransitioning(); ++i)
            FeUpdateTransition(33.0f), FeUpdateAnimations(33.0f);
        ASSERT_NE(dynamic_cast<ScreenCreditsHandler*>(pHandler), nullptr);
        EXPECT_FALSE(dynamic_cast<ScreenCreditsHandler*>(pHandler)->HasMusic()) << "not in the front end";
        Gui::GridItem screen(pHandler->GetScreen());
        auto* pCredits = Gui::Cast<FeCredits>(screen.FindItem("Credits").Get());
        ASSERT_NE(pCredits, nullptr);
        // A roll whose end lies at 100.
        pCredits->Parse("#Heading/^/Line/^/Line");
        // Starting at 0 instead of a window's height above the roll means the pumps count the
        // roll's height alone.
        pCredits->SetScrollPosition(0.0f);
        ASSERT_GT(pCredits->GetHeight(), 0.0f);
        // Dropping the fraction is harmless: the first whole position beyond 59.4 is 60, just as
        // it is beyond 59.
        const uint32_t uEnd = static_cast<uint32_t>(pCredits->GetHeight());
        if (bFast)
        {
            // The held channel's press, as the roll's screen sees it.
            Gui::InputEventImpl press(Gui::kGuiEvent_InputPress, screen.Get(), 0, nChannel, 1, 1.0f);
            EXPECT_FALSE(screen->HandleEvent(&press)) << "the input ends at the screen";
        }
        uint32_t uPumps = 0;
        while (!FeIsTransitioning() && uPumps < 1000)
        {
            // Each pump moves the roll one step. The pump that starts the transition is counted
            // too, since the loop's condition is read only after it.
            Gui::ItemEventImpl pump(Gui::kGuiEvent_Pump, screen.Get());
            screen->HandleEvent(&pump);
            ++uPumps;
        }
        EXPECT_TRUE(FeIsTransitioning()) << "left as back leaves";
        // The roll is over once its position is beyond its height, not when it reaches it. For a
        // height of 59 that takes 60 slow steps of one, or 59 / 5 + 1 = 12 fast steps of five,
        // which end at 60.
        EXPECT_EQ(uPumps, bFast ? uEnd / 5 + 1 : uEnd + 1);
        for (int i = 0; i < 200 && FeIsTransitioning(); ++i)
            FeUpdateTransition(33.0f), FeUpdateAnimations(33.0f);
        EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenMain"));
        FeClearScreens();
        Gui::Update();
    }
    UserMan::Term();
}

namespace
{
// The recorders below are lambdas without captures and cannot reach a test's locals, so what they
// note is kept here and cleared before use.
std::vector<std::string> g_Passes;
std::vector<std::string> g_Fades;
} // namespace

// A narrator's video: the music fades to nothing over a second from where
// it was, the fourteen passes of the game's scene go off and the video item
// shows its movie over the GUI; back closes it, and as it goes the passes
// come on again and the music fades back to the level it had.
TEST_F(NarratorScreen, AVideoFadesTheMusicOutAndBackAndTurnsTheScenePassesOffMeanwhile)
{
    // The video item is written with no flags, neither shown nor enabled, so finding 0x7 on it
    // later proves that the handler turned it on.
    const std::string video = "ScreenQuillbarrow GridItemImpl {\n    flags 0x43\n    size 1024 576\n"
                              "    VideoElement VideoItemImpl at 0 0 {\n        flags 0x0\n        size 1024 576\n"
                              "        movie \"\"\n        movieWidth 1024\n        movieHeight 576\n        loop 0\n"
                              "        skippable 1\n    }\n}\n";
    ASSERT_TRUE(LoadTree(Screen("ScreenQuillbarrowOptions", "-", false,
                                Entry("Quillbarrow1", 60, "0x7") + Entry("Quillbarrow2", 10, "0x7") +
                                    Entry("Quillbarrow3", -40, "0x7")) +
                         video));
    ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenQuillbarrowOptions"), &ScreenQuillbarrowHandler::Create));
    g_Passes.clear();
    g_Fades.clear();
    // Each switched pass is noted as its name followed by "+" for on or "-" for off, in the order
    // of the calls.
    FeSetScenePassSwitch([](const char* pszPass, bool bOn) { g_Passes.push_back(std::string(pszPass) + (bOn ? "+" : "-")); });
    // The first link reports a music level of 0.75; the second notes a fade as start, end and
    // milliseconds instead of playing it.
    ScreenQuillbarrowHandler::SetLinks({[] { return 0.75f; }, [](float fStart, float fEnd, uint32_t uMs) {
                                            g_Fades.push_back(std::to_string(fStart) + ">" + std::to_string(fEnd) + "/" +
                                                              std::to_string(uMs));
                                        }});
    FeSetBaseScreen(Main(), Gui::Hash("ScreenQuillbarrowOptions"));
    auto* pNarrator = dynamic_cast<ScreenQuillbarrowHandler*>(FeGetScreenHandler(0));
    ASSERT_NE(pNarrator, nullptr);
    Gui::GridItem screen(pNarrator->GetScreen());
    Gui::ItemEventImpl pressed(29, screen.FindItem("Quillbarrow2").Get());
    EXPECT_TRUE(screen->HandleEvent(&pressed));
    ASSERT_TRUE(pNarrator->IsVideoShown());
    EXPECT_FLOAT_EQ(pNarrator->GetSavedVolume(), 0.75f);
    ASSERT_EQ(g_Fades.size(), 1u);
    // Both sides go through std::to_string, so the text compared is "0.750000>0.000000/1000" with
    // the same six decimals.
    EXPECT_EQ(g_Fades[0], std::to_string(0.75f) + ">" + std::to_string(0.0f) + "/1000");
    ASSERT_EQ(g_Passes.size(), FeGetGameScenePassCount());
    for (uint32_t u = 0; u < FeGetGameScenePassCount(); ++u)
        EXPECT_EQ(g_Passes[u], std::string(FeGetGameScenePass(u)) + "-");
    auto* pVideo = Gui::Cast<Gui::VideoItemImpl>(pNarrator->GetVideoScreen().FindItem("VideoElement").Get());
    ASSERT_NE(pVideo, nullptr);
    EXPECT_EQ(pVideo->GetFlags() & 0x7u, 0x7u);
    // Choices count from 0, so the second button plays movie 1.
    EXPECT_EQ(pVideo->GetMovieName(), Gui::Text(ScreenQuillbarrowHandler::GetMovieName(1)));
    // A second choice while the video is up changes nothing.
    EXPECT_TRUE(screen->HandleEvent(&pressed));
    EXPECT_EQ(g_Fades.size(), 1u);

    Gui::UserEventImpl back(30, pNarrator->GetVideoScreen().Get(), 0);
    EXPECT_TRUE(pNarrator->GetVideoScreen()->HandleEvent(&back));
    Gui::Update();
    EXPECT_FALSE(pNarrator->IsVideoShown());
    ASSERT_EQ(g_Fades.size(), 2u);
    EXPECT_EQ(g_Fades[1], std::to_string(0.0f) + ">" + std::to_string(0.75f) + "/1000");
    // The log is not cleared in between: with fourteen passes, entries 0 to 13 are the switches
    // off and 14 to 27 the switches on, in the same order.
    ASSERT_EQ(g_Passes.size(), 2 * FeGetGameScenePassCount());
    for (uint32_t u = 0; u < FeGetGameScenePassCount(); ++u)
        EXPECT_EQ(g_Passes[FeGetGameScenePassCount() + u], std::string(FeGetGameScenePass(u)) + "+");
    EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenQuillbarrowOptions")) << "back closed the video, not the screen";
    {
        AssertCatcher catcher;
        // With three choices numbered 0 to 2, 3 is the first one out of range. It must be reported
        // and leave no video open.
        pNarrator->PlayVideo(3);
        EXPECT_TRUE(catcher.Saw("unhandled video selection"));
    }
    EXPECT_FALSE(pNarrator->IsVideoShown());
    // The switch and the links outlive the test, so they are taken out before later tests could
    // write into these logs.
    FeSetScenePassSwitch(nullptr);
    ScreenQuillbarrowHandler::SetLinks({});
    FeClearScreens();
    Gui::Update();
}
