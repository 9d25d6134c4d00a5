// The title screen's camera curves, pulse and usage-report formats, and the
// main menu's version text and exit prompt, against the front end's test
// wiring (fake text and meshes, no platform: the title waits for the
// services all along).
#include <new>
#include <string>
#include <vector>

#include "FeTestSupport.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameState.h"
#include "grubs/frontend/FeStackState.h"
#include "grubs/frontend/FeStillView.h"
#include "grubs/frontend/ScreenMainHandler.h"
#include "grubs/frontend/ScreenTitleHandler.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "xbase/Win32Timer.h"
#include "xplatform/Impl/MethodImpl.h"

using namespace FeTest;

namespace
{
using TitleScreen = Fixture;
using MainMenu = Fixture;

std::string TitleText(const char* pszColour)
{
    return std::string("    Title TextItemImpl at 0 -190 {\n        flags 0x1\n        size 600 40\n"
                       "        textId -\n        fontSize 28\n        colour ") +
           pszColour + "\n        colour2 " + pszColour +
           "\n        backColour 0 0 0 0\n        align -\n    }\n";
}

std::string Button(const char* pszName, int x)
{
    return std::string("    ") + pszName + " FeButtonItemImpl at " + std::to_string(x) +
           " -100 {\n        flags 0x7\n        size 300 56\n        target -\n        noNavigation 0\n"
           "        chatTopic -\n        silent 0\n    }\n";
}

std::string VersionText()
{
    return "    Version TextItemImpl at 420 -260 {\n        flags 0x1\n        size 160 24\n        textId -\n"
           "        fontSize 18\n        colour 255 200 200 210\n        colour2 255 200 200 210\n"
           "        backColour 0 0 0 0\n        align -\n    }\n";
}

// A fixed draw sequence for the drift's ends.
float g_afDraws[4] = {0.0f, 1.0f, 0.25f, 0.75f};
uint32_t g_uDraw = 0;
float FixedDraw()
{
    return g_afDraws[g_uDraw++ % 4];
}

void FreshGameState()
{
    GameState* pState = GameState::GetInstance();
    pState->~GameState();
    new (pState) GameState();
}

} // namespace

// The title is up, for whoever waits for its screen to be still (the idle
// benchmark, the frame hold), once its camera has flown in: the drift that
// follows goes on as long as the title stays.
TEST_F(TitleScreen, TheTitleArrivesUntilItsCameraHasFlownIn)
{
    // Without its logo: the test wiring's layout never ends the logo's clip.
    const std::string start = "    Start GridItemImpl at 0 0 {\n        flags 0x3\n        size 1024 576\n" +
                              TitleText("255 0 0 0") + "    }\n";
    ASSERT_TRUE(LoadTree(Screen("ScreenTitle", "BackgroundGeneric", false, start)));
    ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenTitle"), &ScreenTitleHandler::Create));
    g_uDraw = 0;
    ScreenTitleHandler::SetLinks({nullptr, nullptr, &FixedDraw});
    EXPECT_FALSE(FeIsTitleArriving()) << "no title";
    FeSetBaseScreen(Main(), Gui::Hash("ScreenTitle"));
    ScreenTitleHandler* pTitle = ScreenTitleHandler::GetInstance();
    ASSERT_NE(pTitle, nullptr);
    uint32_t uFrame = 0;
    for (; uFrame < 400 && pTitle->GetCameraMove() != ScreenTitleHandler::kCamera_Drift; ++uFrame)
    {
        ASSERT_TRUE(FeIsTitleArriving()) << "frame " << uFrame << " of the flight in";
        pTitle->Frame();
    }
    ASSERT_EQ(pTitle->GetCameraMove(), ScreenTitleHandler::kCamera_Drift);
    EXPECT_FALSE(FeIsTitleArriving()) << "drifting since frame " << uFrame;
    for (uint32_t i = 0; i < 30; ++i)
        pTitle->Frame();
    EXPECT_FALSE(FeIsTitleArriving()) << "drifting";
    ScreenTitleHandler::SetLinks({});
    FeClearScreens();
}

TEST_F(TitleScreen, TheApproachDriftAndLeaveFollowTheirCurvesAndTheTextPulses)
{
    // The prompt and the logo are "Title" and "Panel" of the group "Start".
    const std::string start = "    Start GridItemImpl at 0 0 {\n        flags 0x3\n        size 1024 576\n" +
                              TitleText("255 0 0 0") + Panel() + "    }\n";
    ASSERT_TRUE(LoadTree(Screen("ScreenTitle", "BackgroundGeneric", false, start)));
    ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenTitle"), &ScreenTitleHandler::Create));
    g_uDraw = 0;
    ScreenTitleHandler::SetLinks({nullptr, nullptr, &FixedDraw});
    FeSetBaseScreen(Main(), Gui::Hash("ScreenTitle"));
    ScreenTitleHandler* pTitle = ScreenTitleHandler::GetInstance();
    ASSERT_NE(pTitle, nullptr);
    EXPECT_EQ(pTitle->GetState(), ScreenTitleHandler::kState_WaitForServices);
    EXPECT_EQ(pTitle->GetOffset()[1], -256.0f);

    // The approach from (0, -256, 0) comes to rest on (0, -64, 0) on frame
    // 357, never past it; the drift then begins.
    uint32_t uArrival = 0;
    for (uint32_t uFrame = 1; uFrame <= 400 && uArrival == 0; ++uFrame)
    {
        pTitle->Frame();
        if (pTitle->GetCameraMove() == ScreenTitleHandler::kCamera_Drift)
            uArrival = uFrame;
        else
            ASSERT_LT(pTitle->GetOffset()[1], -64.0f) << uFrame;
    }
    EXPECT_EQ(uArrival, 357u);
    // The logo's clip "In" was asked for once, with its sound (it idles
    // once the GUI's layout has played the clip).
    EXPECT_GE(pTitle->GetLogoStep(), 6u);
    const std::string log = Joined();
    const size_t uSound = log.find("Fendle/Frontend/FE_ZarvikLogo");
    EXPECT_NE(uSound, std::string::npos) << log;
    EXPECT_EQ(log.find("Fendle/Frontend/FE_ZarvikLogo", uSound + 1), std::string::npos) << log;
    // The drift's ends from the draws (0, 1, 0.25, 0.75): x = (2 x 0.75 - 1)
    // x 2 = 1, y = (2 x 0.25 - 1) x 2 - 64 = -65; half-way at frame 150.
    EXPECT_FLOAT_EQ(pTitle->GetEndOffset()[0], 1.0f);
    EXPECT_FLOAT_EQ(pTitle->GetEndOffset()[1], -65.0f);
    for (uint32_t uFrame = 0; uFrame < 150; ++uFrame)
        pTitle->Frame();
    EXPECT_NEAR(pTitle->GetOffset()[0], 0.5f, 1e-4f);
    EXPECT_NEAR(pTitle->GetOffset()[1], -64.5f, 1e-4f);
    // Every drift stays inside x [-2, 2], y [-66, -62] with the wider draws.
    g_afDraws[2] = 0.0f;
    g_afDraws[3] = 1.0f;
    for (uint32_t uFrame = 0; uFrame < 700; ++uFrame)
    {
        pTitle->Frame();
        ASSERT_GE(pTitle->GetOffset()[0], -2.0f);
        ASSERT_LE(pTitle->GetOffset()[0], 2.0f);
        ASSERT_GE(pTitle->GetOffset()[1], -66.0f);
        ASSERT_LE(pTitle->GetOffset()[1], -62.0f);
    }

    // The pulse repeats every 38 frames.
    const uint32_t uPulse = pTitle->GetPulseFrame();
    for (uint32_t i = 0; i < ScreenTitleHandler::kPulseFrames; ++i)
        pTitle->Frame();
    EXPECT_EQ(pTitle->GetPulseFrame(), uPulse);

    // The leave: t = (15 / 45)^2 = 1/9 of the way on frame 15; the prompt
    // hides.
    const float fStartY = pTitle->GetOffset()[1];
    pTitle->BeginLeave();
    for (uint32_t i = 0; i < 15; ++i)
        pTitle->Frame();
    EXPECT_NEAR(pTitle->GetOffset()[1], fStartY + (5.0f - fStartY) / 9.0f, 1e-3f);
    Gui::GridItem screen(pTitle->GetScreen());
    ASSERT_TRUE(screen.FindItem("Start.Title").IsValid());
    EXPECT_FALSE(screen.FindItem("Start.Title")->AreAnyFlags(Gui::kBaseFlag_Visible));
    EXPECT_EQ(pTitle->GetCameraMove(), ScreenTitleHandler::kCamera_Leave);

    ScreenTitleHandler::SetLinks({});
    g_afDraws[2] = 0.25f;
    g_afDraws[3] = 0.75f;
    FeClearScreens();
    Gui::Update(); // the kill reaches the item: the handler goes with it
    EXPECT_EQ(ScreenTitleHandler::GetInstance(), nullptr);
}

TEST_F(TitleScreen, PulseColoursAndPlayHours)
{
    const Gui::Colour black{0, 0, 0, 0};
    struct Pulse
    {
        uint32_t uFrame;
        uint8_t uByte;
    };
    // The first byte always 255; a base of 0 reads 241 on frames 18 and 19
    // and 0 on frame 0.
    for (const Pulse& p : {Pulse{0, 0}, Pulse{18, 241}, Pulse{19, 241}, Pulse{37, 0}})
    {
        const Gui::Colour c = ScreenTitleHandler::PulseColour(black, p.uFrame);
        EXPECT_EQ(c.a, 255) << p.uFrame;
        EXPECT_EQ(c.r, p.uByte) << p.uFrame;
        EXPECT_EQ(c.g, p.uByte) << p.uFrame;
        EXPECT_EQ(c.b, p.uByte) << p.uFrame;
    }
    const Gui::Colour base{7, 240, 240, 245};
    EXPECT_EQ(ScreenTitleHandler::PulseColour(base, 0).b, 245);
    EXPECT_EQ(ScreenTitleHandler::PulseColour(base, 0).a, 255);

    EXPECT_EQ(ScreenTitleHandler::FormatPlayHour(23, 30), "24:00");
    EXPECT_EQ(ScreenTitleHandler::FormatPlayHour(23, 29), "23:00");
    EXPECT_EQ(ScreenTitleHandler::FormatPlayHour(0, 30), "01:00");
    // The graphics card's two texts, either alone when the other is empty.
    EXPECT_EQ(ScreenTitleHandler::JoinCardTexts("Mesa", "llvmpipe"), "Mesa llvmpipe");
    EXPECT_EQ(ScreenTitleHandler::JoinCardTexts("", "llvmpipe"), "llvmpipe");
    EXPECT_EQ(ScreenTitleHandler::JoinCardTexts("Mesa", nullptr), "Mesa");
    EXPECT_EQ(ScreenTitleHandler::JoinCardTexts(nullptr, nullptr), "");
}

TEST_F(MainMenu, TheVersionShowsTheBuildAndCancelAsksBeforeTheGameEnds)
{
    EXPECT_EQ(ScreenMainHandler::FormatVersion(42), "Ver#0042");
    EXPECT_EQ(ScreenMainHandler::FormatVersion(12345), "Ver#12345");

    const std::string dialog = Screen("StandardDialog2", "POSITION", true, Button("ButtonA", -160) + Button("ButtonB", 160));
    ASSERT_TRUE(LoadTree(Screen("ScreenMain", "-", false, VersionText()) + dialog));
    ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenMain"), &ScreenMainHandler::Create));
    FreshGameState();
    g_MainMenuReached = false;
    FeSetBaseScreen(Main(), Gui::Hash("ScreenMain"));
    auto* pMain = dynamic_cast<ScreenMainHandler*>(FeGetScreenHandler(0));
    ASSERT_NE(pMain, nullptr);
    EXPECT_TRUE(g_MainMenuReached);
    Gui::GridItem screen(pMain->GetScreen());

    struct Case
    {
        const char* pszAnswer; // the dialog's button, or null for back
        bool bTransitioning;
        bool bExit;
    };
    const Case aCases[] = {{"ButtonB", false, false}, {nullptr, false, false}, {"ButtonA", true, false},
                           {"ButtonA", false, true}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszAnswer ? c.pszAnswer : "back");
        // Back (what the cancel channel sends the screen) opens the prompt.
        Gui::UserEventImpl back(30, screen.Get(), 0);
        EXPECT_TRUE(screen->HandleEvent(&back));
        ASSERT_TRUE(pMain->GetDialog().IsActive());
        EXPECT_EQ(pMain->GetState(), ScreenMainHandler::kState_WaitForExitAnswer);
        Gui::GridItem prompt(pMain->GetDialog().GetItem());
        if (c.pszAnswer)
        {
            Gui::ItemEventImpl pressed(29, prompt.FindItem(c.pszAnswer).Get());
            EXPECT_TRUE(prompt->HandleEvent(&pressed));
        }
        else
        {
            Gui::UserEventImpl cancel(30, prompt.Get(), 0);
            EXPECT_TRUE(prompt->HandleEvent(&cancel));
        }
        if (c.bTransitioning)
        {
            // An answer while the stack transitions is dropped.
            FeStack().pfnUpdate = [](float) {};
        }
        Gui::ItemEventImpl pump(Gui::kGuiEvent_Pump, screen.Get());
        screen->HandleEvent(&pump);
        FeStack().pfnUpdate = nullptr;
        EXPECT_EQ(pMain->GetState(), ScreenMainHandler::kState_Idle);
        EXPECT_EQ(GameState::GetInstance()->GetGoal() == kGameState_Exit, c.bExit);
    }
    FreshGameState();
    FeClearScreens();
}

// While the installed content is listed, the menu's entries and its
// cancel do nothing; once the listing has answered (here: nothing
// installed) the ticket goes and "Exit" asks to quit again.
TEST_F(MainMenu, PressesWaitForTheContentListing)
{
    const std::string dialog = Screen("StandardDialog2", "POSITION", true, Button("ButtonA", -160) + Button("ButtonB", 160));
    ASSERT_TRUE(LoadTree(Screen("ScreenMain", "-", false, VersionText() + Button("Exit", 0)) + dialog));
    ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenMain"), &ScreenMainHandler::Create));
    FreshGameState();
    FeSetBaseScreen(Main(), Gui::Hash("ScreenMain"));
    auto* pMain = dynamic_cast<ScreenMainHandler*>(FeGetScreenHandler(0));
    ASSERT_NE(pMain, nullptr);
    Gui::GridItem screen(pMain->GetScreen());
    XPlatform::Handle<XPlatform::GopherImpl> ticket(new XPlatform::GopherImpl(1, QorGetMilliseconds()));
    pMain->WaitForContentOf(XPlatform::Gopher(ticket));
    EXPECT_EQ(pMain->GetState(), ScreenMainHandler::kState_WaitForContent);
    const auto pump = [&] {
        Gui::ItemEventImpl event(Gui::kGuiEvent_Pump, screen.Get());
        screen->HandleEvent(&event);
    };
    for (int i = 0; i < 3; ++i)
    {
        pump();
        Gui::ItemEventImpl pressed(29, screen.FindItem("Exit").Get());
        EXPECT_TRUE(screen->HandleEvent(&pressed)) << "consumed";
        Gui::UserEventImpl back(30, screen.Get(), 0);
        EXPECT_TRUE(screen->HandleEvent(&back));
        EXPECT_FALSE(pMain->GetDialog().IsActive()) << i;
        EXPECT_TRUE(pMain->IsContentPending());
    }
    ticket->Complete(XPlatform::kResult_Success, {});
    pump();
    EXPECT_FALSE(pMain->IsContentPending());
    EXPECT_EQ(pMain->GetState(), ScreenMainHandler::kState_Idle);
    Gui::ItemEventImpl pressed(29, screen.FindItem("Exit").Get());
    EXPECT_TRUE(screen->HandleEvent(&pressed));
    EXPECT_TRUE(pMain->GetDialog().IsActive());
    pMain->GetDialog().Close();
    FreshGameState();
    FeClearScreens();
}

// The debugging switches that skip the start press: "?ScriptEditor",
// "?AutoExec" together with a "?Level", or a kept replay ("?ViewReplay" 6
// to 9) viewed at the start without "?AutoExec" (its log drives the player
// the recording's match had); such a run claims its player's slot at set-up
// (discovery would hold every free slot for a press nobody makes), any other
// waits for a press with no player claimed.
TEST_F(TitleScreen, TheScriptEditorOrALevelPlayedAtOnceClaimsThePlayerAtSetUp)
{
    const std::string start = "    Start GridItemImpl at 0 0 {\n        flags 0x3\n        size 1024 576\n" +
                              TitleText("255 0 0 0") + Panel() + "    }\n";
    ASSERT_TRUE(LoadTree(Screen("ScreenTitle", "BackgroundGeneric", false, start)));
    ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenTitle"), &ScreenTitleHandler::Create));
    const struct
    {
        const char* pszRow;
        bool bScriptEditor, bAutoExec, bLevel;
        const char* pszViewReplay; // null: not set
        bool bSkips;
    } cases[] = {
        {"no switch", false, false, false, nullptr, false},
        {"the script editor", true, false, false, nullptr, true},
        {"a level played at once", false, true, true, nullptr, true},
        {"AutoExec without a level", false, true, false, nullptr, false},
        {"a level without AutoExec", false, false, true, nullptr, false},
        {"a kept replay viewed at the start", false, false, false, "6", true},
        {"the last kept slot", false, false, false, "9", true},
        {"a temporary slot, viewed only after a run's match", false, false, false, "2", false},
        {"past the kept slots", false, false, false, "10", false},
        {"a kept replay in a run with its own match", false, true, false, "6", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszRow);
        GameOptions::Init();
        if (c.bScriptEditor)
            GameOptions::SetTrue("ScriptEditor");
        if (c.bAutoExec)
            GameOptions::SetTrue("AutoExec");
        if (c.bLevel)
            GameOptions::SetText("Level", "common:/Levels/ScriptedMatch.txt");
        if (c.pszViewReplay)
        {
            Script::Token slot;
            ASSERT_TRUE(XSUCCEEDED(Script::Token::PrintF(slot, Script::kToken_Unsigned, "%s", c.pszViewReplay)));
            Script::Datum::Add(GameOptions::GetRoot(), "ViewReplay", slot);
        }
        FeSetBaseScreen(Main(), Gui::Hash("ScreenTitle"));
        ScreenTitleHandler* pTitle = ScreenTitleHandler::GetInstance();
        ASSERT_NE(pTitle, nullptr);
        EXPECT_EQ(pTitle->IsSkippingStart(), c.bSkips);
        EXPECT_EQ(pTitle->GetPeep() != ScreenTitleHandler::kInvalidPeep, c.bSkips);
        if (c.bSkips)
        {
            EXPECT_NE(UserMan::GetPeepFlags(pTitle->GetPeep()) & UserMan::kPeep_Active, 0u);
        }
        FeClearScreens();
        Gui::Update();
        UserMan::Term();
        GameOptions::Term();
    }
}
