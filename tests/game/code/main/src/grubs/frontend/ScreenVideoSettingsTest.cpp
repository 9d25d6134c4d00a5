// The video settings screen against a fake video system: which modes are
// listed in which aspect group, when "Accept" is enabled, and what keeping,
// refusing, backing out of and ignoring the dialog do to the display and to
// the configuration file.
#include <cstdio>
#include <string>
#include <vector>

#include "FeTestSupport.h"
#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/frontend/ScreenVideoSettingsHandler.h"
#include "qorhelp/QorConfigFile.h"
#include "qorhelp/XCmdLine.h"
#include "support/TempDir.h"

using namespace FeTest;

namespace
{
// Both refresh rates and both depths get the same value, so a display made here can equal one the
// screen builds from a mode.
XDisplaySettings Display(uint32_t uWidth, uint32_t uHeight, uint32_t uRefresh, bool bFullScreen)
{
    XDisplaySettings display;
    display.uWidth = uWidth;
    display.uHeight = uHeight;
    display.uRefreshRate = display.uRefreshRate2 = uRefresh;
    display.uDepth = display.uDepth2 = 32;
    display.nVerticalSync = 0;
    display.bFullScreen = bFullScreen ? 1 : 0;
    display.uDisplayOptions = 0;
    return display;
}

// Stands in for the display, the shader defines and the clock. What the screen sets is what it
// reads back next, as with a real system, and tests change the public fields directly to set the
// scene or move time. The configuration file is a real one written to a temporary directory.
class FakeVideo final : public FeVideoSystem
{
public:
    void GetModes(std::vector<Mode>* pModes) override { *pModes = modes; }
    XDisplaySettings GetDisplaySettings() override { return display; }
    // Counts reverts as well as changes: applying and then refusing gives 2.
    void SetDisplay(const XDisplaySettings& settings) override
    {
        display = settings;
        ++uDisplayChanges;
    }
    uint32_t GetAAMode() override { return uAAMode; }
    uint32_t GetAASupportedModes() override { return 3; }
    int32_t SetAAMode(uint32_t uMode) override
    {
        uAAMode = uMode;
        return 0;
    }
    std::vector<XString> GetShaderDefines() override { return defines; }
    void SetShaderDefines(const std::vector<XString>& newDefines) override { defines = newDefines; }
    // The desktop mode is 1920x1080 at 60 Hz, so one entry of the 16:9 group can carry the desktop
    // text.
    void GetDesktopMode(uint32_t* puWidth, uint32_t* puHeight, uint32_t* puRefresh) override
    {
        *puWidth = 1920;
        *puHeight = 1080;
        *puRefresh = 60;
    }
    void GetDefaults(XDisplaySettings* pDisplay, std::vector<XString>* pDefines, uint32_t* puAAMode,
                     uint32_t* puEffectsDetail) override
    {
        *pDisplay = defaultDisplay;
        *pDefines = {"-DSHADOW_QUALITY=2"};
        *puAAMode = 0;
        *puEffectsDetail = uDefaultDetail;
    }
    uint32_t GetEffectsDetail() override { return uDetail; }
    void SetEffectsDetail(uint32_t uNewDetail) override { uDetail = uNewDetail; }
    void SetStartAAMode(uint32_t uMode) override { uStartAAMode = uMode; }
    HRESULT SetConfigValue(const char* pszName, const char* pszValue) override
    {
        return config.SetValue(pszName, pszValue);
    }
    HRESULT DisableConfigValue(const char* pszName) override { return config.Disable(pszName); }
    uint32_t GetMilliseconds() override { return uNow; }

    std::vector<Mode> modes;
    XDisplaySettings display = Display(1024, 768, 60, true);
    XDisplaySettings defaultDisplay = Display(1024, 768, 60, true);
    uint32_t uAAMode = 0;
    // 7 is none of the modes the tests expect to be stored, so a start mode that was not written
    // stands out from a stored 0.
    uint32_t uStartAAMode = 7;
    uint32_t uDetail = 0;
    uint32_t uDefaultDetail = 0;
    // The first define has nothing to do with the screen. It is there to show that changing the
    // shadow quality leaves other defines and their order alone.
    std::vector<XString> defines = {"-DFOO", "-DSHADOW_QUALITY=2"};
    QorConfigFile config;
    // The screen's clock in milliseconds. It moves when a test changes it, so time-outs need no
    // real waiting.
    uint32_t uNow = 1000;
    uint32_t uDisplayChanges = 0;
};

// Children are placed between the size and the target line, the place the layout text has for
// nested items.
std::string Item(const std::string& name, const char* pszKind, const std::string& children = "")
{
    return "    " + name + " " + pszKind + " at 0 0 {\n        flags 0x7\n        size 100 40\n" + children +
           "        target -\n        noNavigation 0\n        chatTopic -\n        silent 0\n    }\n";
}

// The indent goes before each line, so the same text serves at screen level and, with eight
// spaces, inside a button.
std::string Text(const std::string& name, const char* pszIndent = "    ")
{
    const std::string in = pszIndent;
    return in + name + " TextItemImpl at 0 0 {\n" + in + "    flags 0x1\n" + in + "    size 100 30\n" + in +
           "    textId -\n" + in + "    fontSize 20\n" + in + "    colour 255 0 0 0\n" + in +
           "    colour2 255 0 0 0\n" + in + "    backColour 0 0 0 0\n" + in + "    align -\n" + in + "}\n";
}

// Builds the least the handler needs: six list buttons with a nested text, the arrows and
// commands, the five choice buttons, the captions, and a separate two-button dialog screen for the
// question. The names are those the tests look items up by, nested ones with a dot as in
// "Button0.TextDescriptive".
std::string VideoLayout()
{
    std::string items;
    for (int i = 0; i < 6; ++i)
        items += Item("Button" + std::to_string(i), "FeButtonItemImpl", Text("TextDescriptive", "        "));
    for (const char* pszButton : {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Defaults", "Accept", "Back"})
        items += Item(pszButton, "FeButtonItemImpl");
    for (const char* pszChoice : {"WindowMode", "VSync", "AAMode", "ShadowQuality", "EffectsDetail"})
        items += Item(pszChoice, "FeMultiStateButton", Text("TextValue", "        "));
    for (const char* pszText : {"AspectRatioCaption", "AspectRatio", "SizeCaption"})
        items += Text(pszText);
    const std::string dialog = "    ButtonA FeButtonItemImpl at -100 0 {\n        flags 0x7\n        size 100 40\n"
                               "        target -\n        noNavigation 0\n        chatTopic -\n        silent 0\n    }\n"
                               "    ButtonB FeButtonItemImpl at 100 0 {\n        flags 0x7\n        size 100 40\n"
                               "        target -\n        noNavigation 0\n        chatTopic -\n        silent 0\n    }\n";
    return Screen("ScreenVideoSettings", "-", false, items) + Screen("StandardDialog2", "POSITION", true, dialog);
}

struct VideoScreen : Fixture
{
    void SetUp() override
    {
        Fixture::SetUp();
        FeSetVideoSystem(&video);
        // Each test writes to its own temporary file, so saving touches no real configuration.
        video.config.SetPath(dir.File("Default.cfg").c_str());
        using Mode = FeVideoSystem::Mode;
        // Besides ordinary modes the list holds a repeat of 1920x1080, a 16-bit one and a 600x400
        // one, none of which may appear in a group. 1366x768 and 1360x768 are not exactly 16:9 but
        // belong there.
        video.modes = {Mode{1920, 1080, 60, 32}, Mode{1366, 768, 60, 32},  Mode{1680, 1050, 60, 32},
                       Mode{1024, 768, 60, 32},  Mode{1280, 1024, 60, 32}, Mode{1920, 1080, 60, 16},
                       Mode{600, 400, 60, 32},   Mode{1360, 768, 60, 32},  Mode{1440, 900, 60, 32},
                       Mode{1920, 1080, 60, 32}, Mode{800, 600, 60, 32},   Mode{2560, 1440, 360, 32}};
        ASSERT_TRUE(LoadTree(VideoLayout()));
        ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenVideoSettings"), &ScreenVideoSettingsHandler::Create));
    }
    // Screens are cleared before the video system is taken away and before the fixture's own video
    // object ends, so no handler outlives what it reads from.
    void TearDown() override
    {
        FeClearScreens();
        FeSetVideoSystem(nullptr);
        Fixture::TearDown();
    }
    // The handler takes the settings in force when OnEnter runs, so a test has to prepare the
    // fake's display, defines and detail before calling this.
    ScreenVideoSettingsHandler* Enter()
    {
        FeSetBaseScreen(Main(), Gui::Hash("ScreenVideoSettings"));
        auto* pHandler = dynamic_cast<ScreenVideoSettingsHandler*>(FeGetScreenHandler(0));
        if (pHandler)
            pHandler->OnEnter();
        return pHandler;
    }
    Gui::GridItem ScreenOf(const ScreenVideoSettingsHandler* pHandler) const
    {
        return Gui::GridItem(pHandler->GetScreen());
    }
    // Sends the activation straight to the named item, without a pointer position or focus. It
    // does not test whether the item is enabled, which lets a test press "Accept" while it is
    // disabled.
    void Press(ScreenVideoSettingsHandler* pHandler, const char* pszItem) const
    {
        Gui::GridItem screen = ScreenOf(pHandler);
        Gui::UserEventImpl pressed(29, screen.FindItem(pszItem).Get(), 0);
        screen->HandleEvent(&pressed);
    }
    // One update of the screen, in which it notices that the dialog's time has run out.
    void Pump(ScreenVideoSettingsHandler* pHandler) const
    {
        Gui::GridItem screen = ScreenOf(pHandler);
        Gui::ItemEventImpl pump(Gui::kGuiEvent_Pump, screen.Get());
        screen->HandleEvent(&pump);
    }
    // Shows the group holding the mode and chooses its entry.
    bool Choose(ScreenVideoSettingsHandler* pHandler, uint32_t uWidth, uint32_t uHeight)
    {
        // Four steps are enough to see each of the four aspect groups, since the right arrow goes
        // round and passes over empty ones.
        for (int nStep = 0; nStep < 4; ++nStep)
        {
            const std::vector<XDisplaySettings>& group = pHandler->GetGroup(pHandler->GetAspectGroup());
            // There are six buttons, so an entry past the sixth would need scrolling and is not
            // found here. Button i is taken to show entry i of the group.
            for (uint32_t i = 0; i < group.size() && i < 6; ++i)
                if (group[i].uWidth == uWidth && group[i].uHeight == uHeight)
                {
                    Press(pHandler, ("Button" + std::to_string(i)).c_str());
                    return true;
                }
            Press(pHandler, "ArrowRight");
        }
        return false;
    }
    bool IsAcceptEnabled(const ScreenVideoSettingsHandler* pHandler) const
    {
        return ScreenOf(pHandler).FindItem("Accept")->AreAnyFlags(Gui::kBaseFlag_Active);
    }
    // Setting the entry alone does not tell the handler; the press that follows makes it read the
    // button and compare. A failed ASSERT ends this helper and not the calling test.
    void SetChoice(ScreenVideoSettingsHandler* pHandler, const char* pszItem, uint32_t uEntry)
    {
        auto* pButton = Gui::Cast<FeMultiStateButton>(ScreenOf(pHandler).FindItem(pszItem).Get());
        ASSERT_NE(pButton, nullptr);
        pButton->SetEntry(uEntry);
        Press(pHandler, pszItem);
    }

    TempDir dir;
    FakeVideo video;
};

std::vector<std::string> Sizes(const std::vector<XDisplaySettings>& group)
{
    std::vector<std::string> sizes;
    for (const XDisplaySettings& mode : group)
        sizes.push_back(std::to_string(mode.uWidth) + "x" + std::to_string(mode.uHeight));
    return sizes;
}
} // namespace

TEST(VideoSettingsParsing, ShadowQualityAndAspectGroups)
{
    struct ShadowCase
    {
        std::vector<XString> defines;
        uint32_t uQuality;
    };
    // The result is the define's number less one, so "=3" gives 2. The first matching define wins,
    // as "=1" before "=3" gives 0, and a missing define or one without a value gives the middle
    // quality 1.
    const ShadowCase aShadow[] = {{{"-DSHADOW_QUALITY=3"}, 2},
                                  {{}, 1},
                                  {{"-DFOO=1", "-DSHADOW_QUALITY=1", "-DSHADOW_QUALITY=3"}, 0},
                                  {{"-DSHADOW_QUALITY"}, 1}};
    for (const ShadowCase& c : aShadow)
        EXPECT_EQ(ScreenVideoSettingsHandler::ParseShadowQuality(c.defines), c.uQuality) << c.defines.size();

    struct AspectCase
    {
        uint32_t uWidth, uHeight, uGroup;
    };
    // Groups 0 to 3 are 16:10, 16:9, 4:3 and the rest. The match allows a small difference:
    // 1366x768 is 1.779 and 1360x768 is 1.771 against 1.778. A height of zero goes to the rest and
    // must not be divided by.
    const AspectCase aAspect[] = {{1920, 1080, 1}, {1366, 768, 1}, {1360, 768, 1}, {1680, 1050, 0},
                                  {1440, 900, 0},  {1024, 768, 2}, {1280, 1024, 3}, {5, 0, 3}};
    for (const AspectCase& c : aAspect)
        EXPECT_EQ(ScreenVideoSettingsHandler::AspectGroupOf(c.uWidth, c.uHeight), c.uGroup)
            << c.uWidth << "x" << c.uHeight;
}

TEST(VideoSettingsParsing, AModeWordIsThreeNonzeroDecimalNumbersOrNothing)
{
    struct WordCase
    {
        const char* pszWord;
        bool bMode;
        uint32_t uWidth, uHeight, uRefresh;
    };
    // The whole word has to match: digits without a sign, a lower-case x, an @, and nothing after
    // the last number. 4294967295 is the largest width that fits; one more is refused and not
    // wrapped round to 0.
    const WordCase aCases[] = {
        {"1024x768@60", true, 1024, 768, 60},
        {"4294967295x1@1", true, 4294967295u, 1, 1},
        // A number past 32 bits was undefined to the scanf family.
        {"4294967296x768@60", false, 0, 0, 0},
        {"99999999999999999999x768@60", false, 0, 0, 0},
        {"1024x768@60x", false, 0, 0, 0},
        {"1024x768", false, 0, 0, 0},
        {"0x768@60", false, 0, 0, 0},
        {"-1x768@60", false, 0, 0, 0},
        {"+1x768@60", false, 0, 0, 0},
        {"1024X768@60", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        // Longer than any buffer a word was once copied into: not cut short
        // into a mode.
        {"1024x768@600000000000000000000000000000", false, 0, 0, 0},
    };
    for (const WordCase& c : aCases)
    {
        FeVideoSystem::Mode mode;
        EXPECT_EQ(ScreenVideoSettingsHandler::ParseModeWord(c.pszWord, &mode), c.bMode) << c.pszWord;
        // The numbers are checked for accepted words alone; a refused word promises nothing about
        // the mode passed in.
        if (c.bMode)
        {
            EXPECT_EQ(mode.uWidth, c.uWidth) << c.pszWord;
            EXPECT_EQ(mode.uHeight, c.uHeight) << c.pszWord;
            EXPECT_EQ(mode.uRefresh, c.uRefresh) << c.pszWord;
        }
    }
}

TEST_F(VideoScreen, ModesAreGroupedFilteredAndListedOnceWithTheDesktopMarked)
{
    ScreenVideoSettingsHandler* pHandler = Enter();
    ASSERT_NE(pHandler, nullptr);
    // Within a group the modes keep the order in which the system listed them; they are not sorted
    // by size, as 2560x1440 at the end of the next group shows.
    EXPECT_EQ(Sizes(pHandler->GetGroup(0)), (std::vector<std::string>{"1680x1050", "1440x900"}));
    EXPECT_EQ(Sizes(pHandler->GetGroup(1)), (std::vector<std::string>{"1920x1080", "1366x768", "1360x768", "2560x1440"}));
    EXPECT_EQ(Sizes(pHandler->GetGroup(2)), (std::vector<std::string>{"1024x768", "800x600"}));
    EXPECT_EQ(Sizes(pHandler->GetGroup(3)), (std::vector<std::string>{"1280x1024"}));
    // The display in force (1024x768 at 60 Hz) is the selected entry.
    EXPECT_EQ(pHandler->GetAspectGroup(), 2u);
    EXPECT_EQ(pHandler->GetSelectedResolution(), 0u);
    EXPECT_EQ(std::string(Gui::TextItem(ScreenOf(pHandler).FindItem("AspectRatio")).GetText()), "4/3");
    EXPECT_EQ(std::string(Gui::TextItem(ScreenOf(pHandler).FindItem("SizeCaption")).GetText()), "1024x768, 60Hz");

    // Right from 4:3 shows "Other", then wraps to 16:10 and 16:9, where
    // only the desktop's own mode carries the desktop text.
    Press(pHandler, "ArrowRight");
    EXPECT_EQ(pHandler->GetAspectGroup(), 3u);
    Press(pHandler, "ArrowRight");
    Press(pHandler, "ArrowRight");
    ASSERT_EQ(pHandler->GetAspectGroup(), 1u);
    ASSERT_EQ(pHandler->GetItemCount(), 4u);
    EXPECT_EQ(std::string(pHandler->GetItem(0).text), "1920x1080, 60Hz, Gui.Common.Desktop");
    // The separator stays even without the desktop text, so the string ends in a comma and a
    // space.
    EXPECT_EQ(std::string(pHandler->GetItem(1).text), "1366x768, 60Hz, ");
    EXPECT_EQ(std::string(pHandler->GetItem(3).text), "2560x1440, 360Hz, ");
    EXPECT_EQ(std::string(Gui::TextItem(ScreenOf(pHandler).FindItem("Button0.TextDescriptive")).GetText()),
              "1920x1080, 60Hz, Gui.Common.Desktop");
    Press(pHandler, "ArrowLeft");
    EXPECT_EQ(pHandler->GetAspectGroup(), 0u);

    // With only one group the arrows keep it.
    video.modes = {FeVideoSystem::Mode{1024, 768, 60, 32}};
    // Entering again rebuilds the groups from the new mode list; the other three are now empty, so
    // the arrows have nowhere to go.
    pHandler->OnEnter();
    Press(pHandler, "ArrowRight");
    EXPECT_EQ(pHandler->GetAspectGroup(), 2u);
    Press(pHandler, "ArrowLeft");
    EXPECT_EQ(pHandler->GetAspectGroup(), 2u);
    EXPECT_EQ(pHandler->GetItemCount(), 1u);
}

TEST_F(VideoScreen, AcceptIsEnabledExactlyWhileSomethingDiffersAndWithoutADifferenceNothingOpens)
{
    ScreenVideoSettingsHandler* pHandler = Enter();
    ASSERT_NE(pHandler, nullptr);
    EXPECT_FALSE(IsAcceptEnabled(pHandler));
    // The button follows a comparison with the settings in force and not a mark set by the last
    // press, which is why going back to the first mode or quality disables it again.
    ASSERT_TRUE(Choose(pHandler, 1280, 1024));
    EXPECT_TRUE(IsAcceptEnabled(pHandler));
    ASSERT_TRUE(Choose(pHandler, 1024, 768));
    EXPECT_FALSE(IsAcceptEnabled(pHandler)) << "back to the display in force";
    SetChoice(pHandler, "ShadowQuality", 2);
    EXPECT_TRUE(IsAcceptEnabled(pHandler));
    SetChoice(pHandler, "ShadowQuality", 1);
    EXPECT_FALSE(IsAcceptEnabled(pHandler));

    // Accept and Defaults without a difference apply nothing and ask nothing.
    for (const char* pszButton : {"Accept", "Defaults"})
    {
        // "Defaults" finds no difference either, because the fake's default display, shadow
        // quality, anti-aliasing and detail equal what is in force.
        Press(pHandler, pszButton);
        EXPECT_FALSE(pHandler->IsConfirming()) << pszButton;
        EXPECT_FALSE(pHandler->GetDialog().IsActive()) << pszButton;
    }
    EXPECT_EQ(video.uDisplayChanges, 0u);
    EXPECT_EQ(video.config.GetLineCount(), 0u);

    // An empty group has no entry to read: the pending display stays.
    video.modes.clear();
    pHandler->OnEnter();
    // Pressing a choice makes the screen gather its pending settings, including the selected
    // resolution. With no entry to select, the width of 1024 from the display in force has to
    // survive.
    SetChoice(pHandler, "WindowMode", 0);
    EXPECT_EQ(pHandler->GetPending().display.uWidth, 1024u);
    EXPECT_FALSE(IsAcceptEnabled(pHandler));
}

TEST_F(VideoScreen, TheDialogKeepsOrRevertsAndTheDeadlineHoldsAcrossAClockWrap)
{
    struct Case
    {
        const char* pszName;
        const char* pszAnswer; // a dialog button, "back", or null for none
        uint32_t uStart;       // the clock when Accept is pressed
        uint32_t uWait;        // then the clock moves on by this much
        bool bKept;            // kept and stored
        bool bOpen;            // the dialog is still open
    };
    // The limit is 20000 ms, tried one millisecond to each side. 0xFFFFF000 lies 4096 ms before
    // the 32-bit clock wraps, so 19999 ms later it reads 15903, which is less than the start; the
    // time passed has to come from an unsigned difference.
    const Case aCases[] = {
        {"yes", "ButtonA", 1000, 10, true, false},
        {"no", "ButtonB", 1000, 10, false, false},
        {"back", "back", 1000, 10, false, false},
        {"20001 ms", nullptr, 1000, 20001, false, false},
        {"19999 ms", nullptr, 1000, 19999, false, true},
        {"20001 ms over the wrap", nullptr, 0xFFFFF000u, 20001, false, false},
        {"19999 ms over the wrap", nullptr, 0xFFFFF000u, 19999, false, true},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        // A kept case leaves its display and defines in the fake, so each case puts back the
        // starting state before the screen is entered and reads it.
        video.display = Display(1024, 768, 60, true);
        video.defines = {"-DFOO", "-DSHADOW_QUALITY=2"};
        video.uDisplayChanges = 0;
        video.config = QorConfigFile();
        // Assigning a new configuration object drops the path as well as the lines, so it is set
        // again. The file is removed too, since the cases that keep nothing expect it to be empty.
        video.config.SetPath(dir.File("Default.cfg").c_str());
        std::remove(dir.File("Default.cfg").c_str());
        video.uNow = c.uStart;
        ScreenVideoSettingsHandler* pHandler = Enter();
        ASSERT_NE(pHandler, nullptr);
        // Three settings change together, one of size, one of window mode and one of shader
        // defines, so a revert that forgets one of them is caught below.
        ASSERT_TRUE(Choose(pHandler, 800, 600));
        SetChoice(pHandler, "WindowMode", 1);
        SetChoice(pHandler, "ShadowQuality", 2);
        Press(pHandler, "Accept");
        // Applied at once, asked about afterwards.
        ASSERT_TRUE(pHandler->IsConfirming());
        ASSERT_TRUE(pHandler->GetDialog().IsActive());
        EXPECT_EQ(video.display.uWidth, 800u);
        EXPECT_EQ(video.display.bFullScreen, 0);
        // The shadow define is replaced in its place; the unrelated one stays first.
        EXPECT_EQ(video.defines, (std::vector<XString>{"-DFOO", "-DSHADOW_QUALITY=3"}));

        Gui::GridItem prompt(pHandler->GetDialog().GetItem());
        if (c.pszAnswer && std::string(c.pszAnswer) == "back")
        {
            Gui::UserEventImpl cancel(30, prompt.Get(), 0);
            prompt->HandleEvent(&cancel);
        }
        else if (c.pszAnswer)
        {
            Gui::ItemEventImpl pressed(29, prompt.FindItem(c.pszAnswer).Get());
            prompt->HandleEvent(&pressed);
        }
        // Moved after the answer, so an answered dialog is already settled when the pump looks at
        // the time.
        video.uNow = c.uStart + c.uWait;
        Pump(pHandler);
        EXPECT_EQ(pHandler->IsConfirming(), c.bOpen);
        EXPECT_EQ(pHandler->GetDialog().IsActive(), c.bOpen);
        // The new settings are in force both after a yes and while the question is still open; the
        // other cases must be back at the old ones.
        const bool bNew = c.bKept || c.bOpen;
        EXPECT_EQ(video.display.uWidth, bNew ? 800u : 1024u);
        EXPECT_EQ(video.display.bFullScreen, bNew ? 0 : 1);
        EXPECT_EQ(video.defines[1], XString(bNew ? "-DSHADOW_QUALITY=3" : "-DSHADOW_QUALITY=2"));
        // One change for applying, and a second when the old display is put back.
        EXPECT_EQ(video.uDisplayChanges, bNew ? 1u : 2u);
        // An answer compares again (nothing differs then); a time-out leaves
        // "Accept" as it was when the dialog opened.
        if (!c.bOpen)
        {
            EXPECT_EQ(IsAcceptEnabled(pHandler), c.pszAnswer == nullptr);
        }
        if (!c.bOpen && !c.bKept)
        {
            // The buttons show the restored settings again.
            auto* pWindow = Gui::Cast<FeMultiStateButton>(ScreenOf(pHandler).FindItem("WindowMode").Get());
            EXPECT_EQ(pWindow->GetEntry(), 0u);
        }
        // Nothing reaches the file before a yes, even though the display has already changed. A
        // windowed display is stored as the closing /WIN line, without /FS.
        EXPECT_EQ(dir.Read("Default.cfg"),
                  c.bKept ? "/W:800\r\n/H:600\r\n/REFRESH:60\r\n/VSYNC:0\r\n/AA:None\r\n/ShadowQuality:High\r\n"
                            "/EffectsDetail:Full\r\n/WIN\r\n"
                          : "");
        if (c.bKept)
        {
            EXPECT_EQ(video.uStartAAMode, 0u);
        }
        // Two cases end with the dialog still open; clearing the screens removes it so that the
        // next case starts without one.
        FeClearScreens();
    }
}

TEST_F(VideoScreen, KeepingFullScreenDisablesTheWindowLineAndA360HzModeAppliesWhole)
{
    // Starts windowed, so choosing full screen has an existing /WIN line to deal with.
    video.display = Display(800, 600, 60, false);
    dir.Write("Default.cfg", "/WIN\r\n/NOMOVIES\r\n");
    XCmdLine read;
    // Has to be set before Load: the lines read are then kept and written back, where the other
    // tests start with no lines at all.
    video.config.SetKeepLinesRead(true);
    ASSERT_TRUE(video.config.Load(dir.File("Default.cfg").c_str(), &read));
    ScreenVideoSettingsHandler* pHandler = Enter();
    ASSERT_NE(pHandler, nullptr);
    ASSERT_TRUE(Choose(pHandler, 2560, 1440));
    SetChoice(pHandler, "WindowMode", 0);
    SetChoice(pHandler, "AAMode", 1);
    Press(pHandler, "Accept");
    ASSERT_TRUE(pHandler->IsConfirming());
    // The second refresh rate must follow the first, or the display would hold a mix of the 360 Hz
    // mode and the former 60 Hz one.
    EXPECT_EQ(video.display.uRefreshRate2, 360u);
    EXPECT_EQ(video.uAAMode, 1u);
    Gui::GridItem prompt(pHandler->GetDialog().GetItem());
    Gui::ItemEventImpl yes(29, prompt.FindItem("ButtonA").Get());
    prompt->HandleEvent(&yes);
    Pump(pHandler);
    // The old /WIN line is disabled where it stands by a second slash and /NOMOVIES is left as it
    // was. Settings the file did not have are added after them, with /FS last.
    EXPECT_EQ(dir.Read("Default.cfg"), "//WIN\r\n/NOMOVIES\r\n/W:2560\r\n/H:1440\r\n/REFRESH:360\r\n/VSYNC:0\r\n"
                                       "/AA:Fxaa\r\n/ShadowQuality:Medium\r\n/EffectsDetail:Full\r\n/FS\r\n");
    EXPECT_EQ(video.uStartAAMode, 1u);
    // Once kept, the new settings are the ones compared with, so nothing differs.
    EXPECT_FALSE(IsAcceptEnabled(pHandler));

    // Defaults bring the default display back, asked about as Accept is.
    Press(pHandler, "Defaults");
    EXPECT_TRUE(pHandler->IsConfirming());
    EXPECT_EQ(video.display.uWidth, 1024u);
    // The list has to move by itself from the 16:9 group of 2560x1440 to the 4:3 group of
    // 1024x768.
    EXPECT_EQ(pHandler->GetAspectGroup(), 2u) << "the list shows the default's group";
}

// The effects' detail shows what the game runs with, applies as soon as
// "Accept" is pressed, and is kept in the configuration file or put back
// like every other setting; "Defaults" brings start-up's choice back.
TEST_F(VideoScreen, TheEffectsDetailShowsAppliesAtOnceAndIsKeptOrPutBack)
{
    struct Case
    {
        const char* pszAnswer;
        bool bKept;
    };
    for (const Case& c : {Case{"ButtonA", true}, Case{"ButtonB", false}})
    {
        SCOPED_TRACE(c.pszAnswer);
        // Set anew in each pass, because the kept case leaves the detail at 0. Here 0 is full
        // effects and 1 light ones.
        video.uDetail = 1;
        video.config = QorConfigFile();
        video.config.SetPath(dir.File("Default.cfg").c_str());
        std::remove(dir.File("Default.cfg").c_str());
        ScreenVideoSettingsHandler* pHandler = Enter();
        ASSERT_NE(pHandler, nullptr);
        auto* pDetail = Gui::Cast<FeMultiStateButton>(ScreenOf(pHandler).FindItem("EffectsDetail").Get());
        ASSERT_NE(pDetail, nullptr);
        EXPECT_EQ(pDetail->GetEntry(), 1u);
        EXPECT_EQ(pHandler->GetCurrent().uEffectsDetail, 1u);
        EXPECT_FALSE(IsAcceptEnabled(pHandler));

        SetChoice(pHandler, "EffectsDetail", 0);
        EXPECT_TRUE(IsAcceptEnabled(pHandler));
        Press(pHandler, "Accept");
        ASSERT_TRUE(pHandler->IsConfirming());
        EXPECT_EQ(video.uDetail, 0u) << "applied before the question";
        // The count is not reset in this loop, so in the second pass it also shows that keeping
        // the detail in the first pass did not touch the display.
        EXPECT_EQ(video.uDisplayChanges, 0u) << "the display stays as it is";

        Gui::GridItem prompt(pHandler->GetDialog().GetItem());
        Gui::ItemEventImpl pressed(29, prompt.FindItem(c.pszAnswer).Get());
        prompt->HandleEvent(&pressed);
        Pump(pHandler);
        EXPECT_FALSE(pHandler->IsConfirming());
        EXPECT_EQ(video.uDetail, c.bKept ? 0u : 1u);
        // The button pointer taken before the dialog is still good, since the settings screen
        // stays in place until it is cleared at the end of the pass. After a no the button must
        // return to 1 along with the setting.
        EXPECT_EQ(pDetail->GetEntry(), c.bKept ? 0u : 1u);
        // A yes writes the full set of settings, not just the detail that changed, so the file
        // describes the whole state.
        EXPECT_EQ(dir.Read("Default.cfg"),
                  c.bKept ? "/W:1024\r\n/H:768\r\n/REFRESH:60\r\n/VSYNC:0\r\n/AA:None\r\n/ShadowQuality:Medium\r\n"
                            "/EffectsDetail:Full\r\n/FS\r\n"
                          : "");
        FeClearScreens();
    }

    // Start-up chose light effects (a software renderer): "Defaults" puts
    // them back over the player's full ones.
    video.uDetail = 0;
    // With display, shadows and anti-aliasing already at their defaults, the detail is the one
    // difference, and it alone has to be enough to apply and open the question.
    video.uDefaultDetail = 1;
    ScreenVideoSettingsHandler* pHandler = Enter();
    ASSERT_NE(pHandler, nullptr);
    Press(pHandler, "Defaults");
    EXPECT_TRUE(pHandler->IsConfirming());
    EXPECT_EQ(video.uDetail, 1u);
    // The current settings follow as soon as the defaults are applied, while the question is still
    // unanswered.
    EXPECT_EQ(pHandler->GetCurrent().uEffectsDetail, 1u);
}
