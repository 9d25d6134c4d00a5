// The button base: per user focus, hover, highlight, press, release and
// click with the activation climbing to the screen and the second release
// four pumps later; navigation presses; the pointer mode for every user.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GuiTestSupport.h"
#include "grubs/Gui/FeBaseButtonImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/framework/PropertyInput.h"

using namespace GuiTest;

namespace
{
// Channel numbers made up for these tests. TestChannels hands out kSelect and kFire by name, while
// kDown reaches the gui through the config in SetUp.
constexpr int32_t kSelect = 10, kFire = 11, kDown = 3;

// Stands in for the game's channel lookup while a test runs. A name other than the two below gives
// -1.
int32_t TestChannels(const char* pszChannel)
{
    if (std::strcmp(pszChannel, "Select") == 0)
        return kSelect;
    if (std::strcmp(pszChannel, "Fire") == 0)
        return kFire;
    return -1;
}

// Writes each hook into the shared log, so a test can compare the exact order of calls. The focus
// and press hooks log without calling the base.
class ButtonProbe : public FeBaseButtonImpl
{
public:
    void UpdateHighlight() override { FeBaseButtonImpl::UpdateHighlight(); }
    // Logs before calling the base, because the base sends the activation up to the screen. That
    // gives "click 0" ahead of "screen 29" in the log.
    void OnClick(uint32_t u) override { Note("click " + std::to_string(u)), FeBaseButtonImpl::OnClick(u); }
    void OnFocusGained(uint32_t u) override { Note("gained " + std::to_string(u)); }
    void OnFocusLost(uint32_t u) override { Note("lost " + std::to_string(u)); }
    void OnFocusEnter(uint32_t u) override { Note("enter " + std::to_string(u)); }
    void OnFocusLeave(uint32_t u) override { Note("leave " + std::to_string(u)); }
    void OnPress() override { Note("press"); }
    void OnRelease() override { Note("release"); }
    void Note(const std::string& line) { Log().push_back(line); }
};

// Plays the screen above the button. Returning true takes the event; other types are passed over
// unlogged.
bool ScreenHandler(Gui::BaseItemImpl*, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    // The type is tested first, so the cast to InputEventImpl is made for input presses alone.
    const bool bDownPress = nType == Gui::kGuiEvent_InputPress &&
                            static_cast<Gui::InputEventImpl*>(pEvent)->GetChannel() == kDown;
    if (nType == Gui::kGuiEvent_ButtonActivated || (nType >= 19 && nType <= 22) || bDownPress)
    {
        Log().push_back("screen " + std::to_string(nType));
        return true;
    }
    return false;
}

struct ButtonTest : CoreFixture
{
    // Does its own set-up instead of calling CoreFixture::SetUp, since Gui::Init must get a config
    // with a navigation channel. The live count is read before Init, so nothing that Init makes is
    // in it.
    void SetUp() override
    {
        m_pfnOldFinder = SetInputChannelFinder(&TestChannels);
        m_nLive = Gui::ObjectImpl::GetLiveCount();
        Log().clear();
        Gui::Config config;
        // Slot 1 is the direction that comes out as event 20, the second in the range 19 to 22
        // that ScreenHandler logs.
        config.anNavigate[1] = kDown;
        Gui::Init(config);
        auto* pScreen = new Gui::ListItemImpl();
        pScreen->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_FocusChildren);
        pScreen->SetHandler(&ScreenHandler);
        Gui::GetMainItem()->AddChild(pScreen);
        m_pButton = new ButtonProbe();
        m_pButton->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable);
        pScreen->AddChild(m_pButton);
    }
    void TearDown() override
    {
        // The pointer mode is switched off while the gui still exists, and the old channel finder
        // goes back last, after the base has torn down.
        FeSetPointerMode(false);
        CoreFixture::TearDown();
        SetInputChannelFinder(m_pfnOldFinder);
    }
    // Feeds one channel and pumps once, so each call is one frame of input.
    void Step(uint32_t uUser, int32_t nChannel, float fValue)
    {
        Gui::SetInput(uUser, nChannel, fValue);
        Gui::Update();
    }
    // Both channels handed in, as the user manager does every step.
    void Hold(float fSelect, float fFire)
    {
        Gui::SetInput(0, kSelect, fSelect);
        Gui::SetInput(0, kFire, fFire);
        Gui::Update();
    }
    InputChannelFinder m_pfnOldFinder = nullptr;
    ButtonProbe* m_pButton = nullptr;
};
} // namespace

TEST_F(ButtonTest, APressAndClickInOrderWithTheActivationAtTheScreen)
{
    Gui::EnableUser(0, true);
    Gui::Update();
    // The highlight hook runs before the focus hook.
    EXPECT_EQ(Log(), (std::vector<std::string>{"enter 0", "gained 0"}));
    // The users are a bit mask: user 0 is bit 0, so the value is 1.
    EXPECT_EQ(m_pButton->GetHighlightUsers(), 1u);
    Log().clear();
    Hold(1.0f, 0.0f);
    Hold(1.0f, 1.0f); // a second source while Select is down: nothing
    Hold(1.0f, 0.0f);
    EXPECT_EQ(Log(), (std::vector<std::string>{"press"}));
    Hold(0.0f, 0.0f);
    EXPECT_EQ(Log(), (std::vector<std::string>{"press", "release", "click 0", "screen 29"}));
    // The click has been sent, yet user 0 still counts as pressed until the delayed second
    // release.
    EXPECT_EQ(m_pButton->GetPressedUsers(), 1u);
    Log().clear();
    // Three pumps pass in silence; the fourth brings the second release and clears the pressed
    // bit.
    for (int i = 0; i < 3; ++i)
        Gui::Update();
    EXPECT_TRUE(Log().empty());
    Gui::Update();
    EXPECT_EQ(Log(), (std::vector<std::string>{"release"}));
    EXPECT_EQ(m_pButton->GetPressedUsers(), 0u);
    // A pump asked for another reason leaves the timer alone.
    Log().clear();
    m_pButton->RequestPump();
    Gui::Update();
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(m_pButton->GetPressTimer(), 0);
}

TEST_F(ButtonTest, HighlightPerUserAndInPointerMode)
{
    Gui::EnableUser(0, true);
    Gui::Update();
    Gui::EnableUser(1, true);
    // Cleared between EnableUser and Update, so the line expected below comes from the pump.
    Log().clear();
    Gui::Update();
    // A second user: only its focus hook.
    EXPECT_EQ(Log(), (std::vector<std::string>{"gained 1"}));
    // Users 0 and 1 together: 1 | 2 = 3.
    EXPECT_EQ(m_pButton->GetHighlightUsers(), 3u);
    Log().clear();
    Gui::EnableUser(0, false);
    Gui::Update();
    Gui::EnableUser(1, false);
    Gui::Update();
    // User 0 leaves no "leave" line because user 1 still highlights the button. The last user
    // gives "leave 1" and then "lost 1".
    EXPECT_EQ(Log(), (std::vector<std::string>{"lost 0", "leave 1", "lost 1"}));

    // Pointer mode: focus alone does not highlight; every user's pointer
    // follows the mode.
    Gui::EnableUser(0, true);
    Gui::Update();
    FeSetPointerMode(true);
    EXPECT_TRUE(FeIsPointerMode());
    for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
        EXPECT_TRUE(Gui::IsUserPointerEnabled(u));
    m_pButton->UpdateHighlight();
    EXPECT_EQ(m_pButton->GetFocusUsers(), 1u);
    EXPECT_EQ(m_pButton->GetHighlightUsers(), 0u);
    Gui::PositionalEventImpl enter(Gui::kGuiEvent_PointerEnter, m_pButton, 0, {});
    // Handed straight to the button, so no pointer position or hit test is involved.
    m_pButton->HandleEvent(&enter);
    EXPECT_EQ(m_pButton->GetHighlightUsers(), 1u);
    // A focus given while the pointer rests elsewhere (a screen or a
    // dialog that opens) ends pointer mode: the focused entry shows, and
    // the keys act on it.
    Gui::PositionalEventImpl leave(Gui::kGuiEvent_PointerLeave, m_pButton, 0, {});
    m_pButton->HandleEvent(&leave);
    EXPECT_EQ(m_pButton->GetHighlightUsers(), 0u);
    // Taking user 0 away and bringing it back makes the button gain focus afresh, which is what
    // ends pointer mode.
    Gui::EnableUser(0, false);
    Gui::Update();
    Gui::EnableUser(0, true);
    Gui::Update();
    EXPECT_FALSE(FeIsPointerMode());
    EXPECT_EQ(m_pButton->GetHighlightUsers(), 1u);
    FeSetPointerMode(false);
    for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
        EXPECT_FALSE(Gui::IsUserPointerEnabled(u));

    // Inactive: highlighted for nobody, and its click is refused.
    Log().clear();
    // The first argument of ModifyFlags clears flags and the second sets them, so this takes
    // Active away.
    m_pButton->ModifyFlags(Gui::kBaseFlag_Active, 0);
    m_pButton->UpdateHighlight();
    EXPECT_EQ(m_pButton->GetHighlightUsers(), 0u);
    Gui::InputEventImpl press(Gui::kGuiEvent_InputPress, m_pButton, 0, kSelect, 1, 1.0f);
    Gui::InputEventImpl click(Gui::kGuiEvent_InputClick, m_pButton, 0, kSelect, 0, 0.0f);
    m_pButton->HandleEvent(&press);
    m_pButton->HandleEvent(&click);
    // The one line comes from losing the highlight; neither "press" nor "click 0" follows from the
    // two events.
    EXPECT_EQ(Log(), (std::vector<std::string>{"leave 0"}));
}

TEST_F(ButtonTest, NavigationPressesBecomeNavigationEventsUnlessSwitchedOff)
{
    Gui::EnableUser(0, true);
    Gui::Update();
    Log().clear();
    Step(0, kDown, 1.0f);
    Step(0, kDown, 0.0f);
    // The screen sees 20 and no 13: the raw press does not climb as well once it has become
    // navigation. Letting go of the channel logs nothing.
    EXPECT_EQ(Log(), (std::vector<std::string>{"screen 20"}));
    m_pButton->SetNoNavigation(true);
    Log().clear();
    Step(0, kDown, 1.0f);
    // With navigation off, the raw press itself (type 13) climbs to the screen.
    EXPECT_EQ(Log(), (std::vector<std::string>{"screen 13"}));
    // Killed: clicks are ignored.
    m_pButton->AddRef();
    // The extra reference taken above keeps the object valid for the calls after Kill, until the
    // Release at the end.
    m_pButton->Kill();
    EXPECT_TRUE(m_pButton->IsDead());
    Log().clear();
    m_pButton->OnClick(0);
    // This line is the probe's own; a click that went through would have added "screen 29".
    EXPECT_EQ(Log(), (std::vector<std::string>{"click 0"}));
    Gui::Update();
    m_pButton->Release();
}
