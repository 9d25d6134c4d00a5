// GUI users: the press states with their hysteresis and the events the
// dispatch sends, input locks and disabled users, the pointer, the focus
// following the lists' selections, help text, key repeat counted in steps
// whatever the clock does, and the user state through a snapshot stream.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/framework/DataSnapshot.h"
#include "support/AssertCatcher.h"
#include "support/FakeTicks.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/Win32Timer.h"
#include "xbase/XMemStorage.h"

using namespace GuiTest;

namespace
{
constexpr int32_t kPointerX = 0;
constexpr int32_t kPointerY = 1;
constexpr int32_t kUp = 2, kDown = 3, kLeft = 4, kRight = 5;
constexpr int32_t kButton = 10;
constexpr int32_t kStick = 11;

// An item that logs the events a user's passes send it ("tag:type" and,
// for input events, ":channel:state"); a hook can answer or act on them.
class UserProbe : public Gui::ListItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("UserProbe");
    explicit UserProbe(std::string tag, uint32_t uFlags = Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active |
                                                          Gui::kBaseFlag_Focusable)
        : m_Tag(std::move(tag))
    {
        ModifyFlags(0, uFlags);
        SetName(Gui::Hash(m_Tag.c_str()));
    }
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || ListItemImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }
    bool HandleEvent(Gui::BaseEventImpl* pEvent) override
    {
        const int32_t nType = pEvent->GetType();
        std::string line = m_Tag + ":" + std::to_string(nType);
        if (auto* pInput = Gui::Cast<Gui::InputEventImpl>(pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId) ? pEvent
                                                                                                          : nullptr))
            line += ":" + std::to_string(pInput->GetChannel()) + ":" + std::to_string(pInput->GetState());
        if (nType != Gui::kGuiEvent_Pump && nType != Gui::kGuiEvent_InputChange)
            Log().push_back(line);
        if (m_fnOn && m_fnOn(pEvent))
            return true;
        return false; // no climbing: the parents' logs stay their own
    }
    std::string m_Tag;
    std::function<bool(Gui::BaseEventImpl*)> m_fnOn;
};

Gui::Config TestConfig(bool bPointer)
{
    Gui::Config config;
    config.nPointerX = bPointer ? kPointerX : -1;
    config.nPointerY = bPointer ? kPointerY : -1;
    config.anNavigate[0] = kUp;
    config.anNavigate[1] = kDown;
    config.anNavigate[2] = kLeft;
    config.anNavigate[3] = kRight;
    config.pszHelpTextItem = "AutoPrompt";
    return config;
}

struct UserTest : ::testing::Test
{
    void Start(bool bPointer = false)
    {
        m_nLive = Gui::ObjectImpl::GetLiveCount();
        Log().clear();
        Gui::Init(TestConfig(bPointer));
        m_bStarted = true;
    }
    void TearDown() override
    {
        if (!m_bStarted)
            return;
        Gui::Done();
        EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), m_nLive);
    }
    // A probe appended to the list (the main root by default).
    UserProbe* Add(const char* pszTag, Gui::ListItemImpl* pParent = nullptr,
                   uint32_t uFlags = Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable)
    {
        auto* p = new UserProbe(pszTag, uFlags);
        (pParent ? pParent : Gui::GetMainItem().Get())->AddChild(p);
        return p;
    }
    void Step(int32_t nChannel, float fValue)
    {
        Gui::SetInput(0, nChannel, fValue);
        Gui::Update();
    }
    int32_t m_nLive = 0;
    bool m_bStarted = false;
};

std::string Joined()
{
    std::string out;
    for (const std::string& line : Log())
        out += (out.empty() ? "" : " ") + line;
    return out;
}
} // namespace

TEST_F(UserTest, PressStatesAndTheEventsTheyDispatch)
{
    struct Case
    {
        std::vector<float> values;
        int32_t nState;
        const char* pszEvents; // input events 13 to 17 of channel 10
    };
    const Case cases[] = {
        {{0.9f}, 1, "b:13:10:1"},
        {{0.89f}, 0, ""},
        {{1.0f, 0.11f}, 1, "b:13:10:1"},
        {{1.0f, 0.1f}, 0, "b:13:10:1 b:14:10:0 b:16:10:0"},
        {{-0.9f}, -1, "b:15:10:-1"},
        {{-1.0f, -0.1f}, -1, "b:15:10:-1"},
        {{-1.0f, -0.09f}, 0, "b:15:10:-1 b:14:10:0 b:17:10:0"},
        // Straight across: -1 without a release between.
        {{1.0f, -1.0f}, -1, "b:13:10:1 b:15:10:-1"},
    };
    Start();
    Add("b");
    Gui::EnableUser(0, true);
    Gui::Update();
    ASSERT_EQ(Gui::GetUserFocusImpl(0)->GetName(), Gui::Hash("b"));
    for (const Case& c : cases)
    {
        Step(kButton, 0.0f);
        Step(kButton, 0.0f);
        Log().clear();
        for (float v : c.values)
            Step(kButton, v);
        std::vector<std::string> presses;
        for (const std::string& line : Log())
            if (line.rfind("b:1", 0) == 0 && line.size() > 4 && line[4] == ':')
                presses.push_back(line);
        Log() = presses;
        EXPECT_EQ(Gui::GetInputState(0, kButton), c.nState) << c.values.back();
        EXPECT_EQ(Joined(), c.pszEvents) << c.values.back();
    }
    // An analogue channel only reports changes.
    Gui::SetAnalogChannel(kStick);
    Step(kButton, 0.0f);
    Step(kButton, 0.0f);
    Log().clear();
    int32_t nChanges = 0;
    static_cast<UserProbe*>(Gui::GetUserFocusImpl(0))->m_fnOn = [&](Gui::BaseEventImpl* pEvent) {
        nChanges += pEvent->GetType() == Gui::kGuiEvent_InputChange;
        return false;
    };
    Step(kStick, 1.0f);
    Step(kStick, 0.0f);
    EXPECT_EQ(Joined(), "");
    EXPECT_EQ(nChanges, 2);
    static_cast<UserProbe*>(Gui::GetUserFocusImpl(0))->m_fnOn = nullptr; // it counted into this frame
    EXPECT_FALSE(Gui::IsInputHeld(0, kStick));

    // One user's passes on their own, bank flip included.
    Log().clear();
    Gui::SetInput(0, kButton, 1.0f);
    Gui::UpdateUser(0);
    Gui::SetInput(0, kButton, 0.0f);
    Gui::UpdateUser(0);
    EXPECT_EQ(Joined(), "b:13:10:1 b:14:10:0 b:16:10:0");
}

TEST_F(UserTest, LocksEndTheInputAndHoldingTheFocusOutlastsThem)
{
    Start();
    UserProbe* pButton = Add("b");
    Gui::EnableUser(0, true);
    Gui::Update();
    Step(kButton, 1.0f);
    Log().clear();
    // The first lock ends the press; the second and one unlock keep it.
    Gui::LockUserInput(0, true);
    EXPECT_EQ(Joined(), "b:14:10:0");
    Gui::LockUserInput(0, true);
    Gui::LockUserInput(0, false);
    EXPECT_TRUE(Gui::IsUserInputLocked(0));
    Gui::LockUserInput(0, false);
    EXPECT_FALSE(Gui::IsUserInputLocked(0));
    // Locked again and stepped, the focus goes (each ending the channel,
    // still active, once more);
    // released while held after the unlock: no click.
    Gui::LockUserInput(0, true);
    Step(kButton, 1.0f);
    EXPECT_EQ(Gui::GetUserFocusImpl(0), nullptr);
    Gui::LockUserInput(0, false);
    Step(kButton, 0.0f);
    Step(kButton, 0.0f);
    EXPECT_EQ(Joined(), "b:14:10:0 b:14:10:0 b:14:10:0 b:8 b:7");
    EXPECT_FALSE(Gui::IsInputHeld(0, kButton));
    {
        AssertCatcher asserts;
        Gui::LockUserInput(0, false);
        EXPECT_TRUE(asserts.Saw("g_Users[UserIndex].m_InputLocks >= 0"));
        Gui::LockUserInput(0, true);
    }

    // A focus that holds on is kept through a lock and a disable.
    pButton->ModifyFlags(0, Gui::kBaseFlag_HoldFocus);
    Gui::LockUserInput(0, true);
    Gui::EnableUser(0, false);
    Gui::Update();
    EXPECT_EQ(Gui::GetUserFocusImpl(0), pButton);
    pButton->ModifyFlags(Gui::kBaseFlag_HoldFocus, 0);
    Gui::Update();
    EXPECT_EQ(Gui::GetUserFocusImpl(0), nullptr);
    Gui::EnableUser(0, true);
    Gui::LockUserInput(0, false);
    Gui::Update();
    EXPECT_EQ(Gui::GetUserFocusImpl(0), pButton);
}

TEST_F(UserTest, FocusFollowsTheSelectionsAndShowsHelpText)
{
    Start();
    Gui::ListItemImpl* pMain = Gui::GetMainItem().Get();
    UserProbe* pOther = Add("other", pMain, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
    UserProbe* pList = Add("list", pMain, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_FocusChildren);
    UserProbe* pA = Add("a", pList);
    UserProbe* pB = Add("b", pList, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
    UserProbe* pC = Add("c", pList, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
    UserProbe* pD = Add("d", pList);
    Add("AutoPrompt", pList, Gui::kBaseFlag_Visible);
    pA->SetHelpText(true, Gui::Text("Press A"));
    (void)pOther;

    // The search from the selection forwards, then backwards.
    struct Case
    {
        int32_t nSelected;
        bool bDFocusable;
        UserProbe* pExpected;
    };
    const Case cases[] = {{1, true, pD}, {1, false, pA}, {-1, false, pA}, {3, true, pD}, {0, true, pA}};
    for (const Case& c : cases)
    {
        pList->SetSelectedIndex(0, c.nSelected);
        pD->ModifyFlags(c.bDFocusable ? 0u : uint32_t(Gui::kBaseFlag_Focusable), c.bDFocusable ? uint32_t(Gui::kBaseFlag_Focusable) : 0u);
        EXPECT_EQ(Gui::FocusCandidate(Gui::GetRootItem().Get(), 0), c.pExpected) << c.nSelected;
    }
    // User 1 has no selection: the search starts at the first child, where
    // a player reads a menu from; a list that asks for its last child (the
    // roots, whose last child is the top screen) starts there.
    EXPECT_EQ(Gui::FocusCandidate(Gui::GetRootItem().Get(), 1), pA);
    pList->ModifyFlags(0, Gui::kBaseFlag_FocusLast);
    EXPECT_EQ(Gui::FocusCandidate(Gui::GetRootItem().Get(), 1), pD);
    pList->ModifyFlags(Gui::kBaseFlag_FocusLast, 0);
    pA->SetUserMask(0x2);
    EXPECT_EQ(Gui::FocusCandidate(pList, 0), pD);
    pA->SetUserMask(255);

    // Disabled: no focus. Enabled: the selection's item, whose help text
    // the list's "AutoPrompt" shows.
    Gui::Update();
    EXPECT_EQ(Gui::GetUserFocusImpl(0), nullptr);
    Gui::EnableUser(0, true);
    Gui::Update();
    ASSERT_EQ(Gui::GetUserFocusImpl(0), pA);
    ASSERT_NE(Gui::GetUserHelpTextItem(0), nullptr);
    EXPECT_EQ(std::string(Gui::GetUserHelpTextItem(0)->GetText()), "Press A");

    // Moving the focus selects it in every list above, so the next update
    // keeps it; an item the user cannot focus is refused.
    Gui::SetUserFocus(0, pB);
    EXPECT_EQ(Gui::GetUserFocusImpl(0), pA);
    Gui::SetUserFocus(0, pD);
    EXPECT_EQ(pList->GetSelectedIndex(0), 3);
    EXPECT_EQ(pMain->GetSelectedIndex(0), 1);
    Gui::Update();
    EXPECT_EQ(Gui::GetUserFocusImpl(0), pD);
    EXPECT_EQ(std::string(Gui::GetUserHelpTextItem(0)->GetText()), "");
    EXPECT_EQ(Gui::GetUserFocusImpl(1), nullptr);
    (void)pC;
}

TEST_F(UserTest, ThePointerHoversFocusesAndSelectsByMask)
{
    UserProbe* pA = nullptr;
    UserProbe* pB = nullptr;
    // Two items side by side on a screen that starts with the first.
    auto Build = [&](uint32_t uSelectMask) {
        Gui::Config config = TestConfig(true);
        config.uPointerSelectMask = uSelectMask;
        if (m_bStarted)
            Gui::Done();
        m_nLive = Gui::ObjectImpl::GetLiveCount();
        Gui::Init(config);
        m_bStarted = true;
        // The user manager marks the pointer's channels analogue.
        Gui::SetAnalogChannel(kPointerX);
        Gui::SetAnalogChannel(kPointerY);
        UserProbe* pScreen = Add("screen", nullptr, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active |
                                                        Gui::kBaseFlag_FocusChildren);
        pA = Add("a", pScreen);
        pB = Add("b", pScreen);
        pA->SetSize({128, 64});
        pB->SetSize({128, 64});
        pScreen->SetChildPosition(0, -256, 0);
        pScreen->SetChildPosition(1, 256, 0);
        pScreen->SetSelectedIndex(0, 0);
        Gui::EnableUser(0, true);
    };
    auto PointAt = [&](float x, float y) {
        Gui::SetInput(0, kPointerX, x / 1024.0f + 0.5f);
        Gui::SetInput(0, kPointerY, y / 576.0f + 0.5f);
    };
    Build(0);

    // The right edge's 1.0 is placed inside the rectangle.
    Gui::SetInput(0, kPointerX, 1.0f);
    Gui::SetInput(0, kPointerY, 0.0f);
    Gui::Update();
    EXPECT_EQ(Gui::GetUserPointer(0), (Gui::Vector2{511, -288}));
    EXPECT_EQ(Gui::GetUserFocusImpl(0), pA);

    // Onto b: the focus hears first (4), then b becomes the hover item and,
    // not handling 5, the focus.
    PointAt(256, 0);
    Log().clear();
    Gui::Update();
    EXPECT_EQ(Gui::GetUserHoverImpl(0), pB);
    EXPECT_EQ(Gui::GetUserFocusImpl(0), pB);
    ASSERT_GE(Log().size(), 3u);
    EXPECT_EQ((std::vector<std::string>(Log().begin(), Log().begin() + 3)),
              (std::vector<std::string>{"a:4", "b:9", "b:5"}));

    // b keeps the pointer to itself (5 handled): with a select mask of 0 a
    // press leaves the focus where it is.
    Gui::SetUserFocus(0, pA);
    pB->m_fnOn = [](Gui::BaseEventImpl* pEvent) { return pEvent->GetType() == Gui::kGuiEvent_PointerOver; };
    PointAt(-256, 0);
    Gui::Update();
    PointAt(256, 0);
    Gui::Update();
    EXPECT_EQ(Gui::GetUserHoverImpl(0), pB);
    EXPECT_EQ(Gui::GetUserFocusImpl(0), pA);
    for (float v : {1.0f, 0.0f, 1.0f, 0.0f})
    {
        PointAt(256, 0);
        Step(kButton, v);
    }
    EXPECT_EQ(Gui::GetUserFocusImpl(0), pA);

    // With the channel's bit the press first offers the hovered item to the
    // focus (6), which lets it take the focus.
    Build(1u << kButton);
    pB->m_fnOn = [](Gui::BaseEventImpl* pEvent) { return pEvent->GetType() == Gui::kGuiEvent_PointerOver; };
    PointAt(256, 0);
    Gui::Update();
    PointAt(256, 0);
    Gui::Update();
    ASSERT_EQ(Gui::GetUserHoverImpl(0), pB);
    ASSERT_EQ(Gui::GetUserFocusImpl(0), pA);
    Log().clear();
    PointAt(256, 0);
    Step(kButton, 1.0f);
    EXPECT_EQ(Gui::GetUserFocusImpl(0), pB);
    EXPECT_EQ(Joined(), "a:6:10:1 a:14:10:0 a:8 b:7 b:13:10:1");
}

// The focus of a player who uses both the keyboard and the mouse: only a
// moving pointer moves it, the pointer leaving every entry keeps it, and a
// click acts on the entry under the pointer where a key acts on the focus.
// The accept channel carries the key and the button, as the game's binds
// them; the pointer's button has a channel of its own.
TEST_F(UserTest, OnlyAMovingPointerMovesTheFocusAndAClickActsWhereItPoints)
{
    constexpr int32_t kAccept = 12;
    Gui::Config config = TestConfig(true);
    config.nAccept = kAccept;
    config.nPointerButton = kButton;
    m_nLive = Gui::ObjectImpl::GetLiveCount();
    Log().clear();
    Gui::Init(config);
    m_bStarted = true;
    Gui::SetAnalogChannel(kPointerX);
    Gui::SetAnalogChannel(kPointerY);
    UserProbe* pScreen =
        Add("screen", nullptr, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_FocusChildren);
    UserProbe* pA = Add("a", pScreen);
    // b is not there yet: it opens under the resting pointer.
    UserProbe* pB = Add("b", pScreen, Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable);
    pA->SetSize({128, 64});
    pB->SetSize({128, 64});
    pScreen->SetChildPosition(0, -256, 0);
    pScreen->SetChildPosition(1, 256, 0);
    Gui::EnableUser(0, true);
    float fX = 256.0f, fY = 0.0f;
    // One step with the pointer at (fX, fY) and the channels' values.
    const auto StepAt = [&](std::initializer_list<std::pair<int32_t, float>> values) {
        Gui::SetInput(0, kPointerX, fX / 1024.0f + 0.5f);
        Gui::SetInput(0, kPointerY, fY / 576.0f + 0.5f);
        for (const auto& [nChannel, fValue] : values)
            Gui::SetInput(0, nChannel, fValue);
        Gui::Update();
    };
    // No selection: the screen's first entry.
    StepAt({});
    StepAt({});
    ASSERT_EQ(Gui::GetUserFocusImpl(0), pA);
    EXPECT_NE(Gui::GetUserHoverImpl(0), pB);

    // b shows under the pointer: it is hovered, but the focus stays.
    pB->ModifyFlags(0, Gui::kBaseFlag_Visible);
    Gui::InvalidateLayout();
    StepAt({});
    StepAt({});
    EXPECT_EQ(Gui::GetUserHoverImpl(0), pB);
    EXPECT_EQ(Gui::GetUserFocusImpl(0), pA);
    // The pointer moves over b: b takes the focus.
    fX += 8.0f;
    StepAt({});
    EXPECT_EQ(Gui::GetUserFocusImpl(0), pB);

    // The keyboard moves the focus back to a; the pointer rests over b.
    // Return (the accept channel alone) acts on a.
    Gui::SetUserFocus(0, pA);
    StepAt({});
    Log().clear();
    StepAt({{kAccept, 1.0f}});
    StepAt({});
    EXPECT_EQ(Gui::GetUserFocusImpl(0), pA);
    EXPECT_EQ(Joined(), "a:13:12:1 a:14:12:0 a:16:12:0");

    // A click (the button, carried by the accept channel too) acts on b:
    // the focus moves there first, and b hears the whole click.
    Log().clear();
    StepAt({{kAccept, 1.0f}, {kButton, 1.0f}});
    StepAt({});
    EXPECT_EQ(Gui::GetUserFocusImpl(0), pB);
    const std::string clicked = Joined();
    EXPECT_NE(clicked.find("b:7 b:13:10:1 b:13:12:1"), std::string::npos) << clicked;
    EXPECT_NE(clicked.find("b:16:12:0"), std::string::npos) << clicked;
    EXPECT_EQ(clicked.find("a:16"), std::string::npos) << clicked;
    EXPECT_EQ(clicked.find("a:13"), std::string::npos) << clicked;

    // The focus may keep the click to itself (6 handled).
    Gui::SetUserFocus(0, pA);
    pA->m_fnOn = [](Gui::BaseEventImpl* pEvent) { return pEvent->GetType() == Gui::kGuiEvent_PointerSelect; };
    StepAt({{kAccept, 1.0f}, {kButton, 1.0f}});
    StepAt({});
    EXPECT_EQ(Gui::GetUserFocusImpl(0), pA);
    pA->m_fnOn = nullptr;

    // The pointer leaves every entry, resting or moving: the focus stays.
    Gui::SetUserFocus(0, pB);
    for (float fTo : {0.0f, 4.0f, 8.0f})
    {
        fX = fTo;
        fY = 200.0f;
        StepAt({});
        EXPECT_NE(Gui::GetUserHoverImpl(0), pA);
        EXPECT_NE(Gui::GetUserHoverImpl(0), pB);
        EXPECT_EQ(Gui::GetUserFocusImpl(0), pB) << fTo;
    }
}

TEST_F(UserTest, ANavigationKeyRepeatsByStepsWhileEachPressMovesTheFocus)
{
    QorSetTickSource(&FakeTicks, 1000); // ticks are milliseconds
    g_nFakeTicks = 1000;
    Start();
    UserProbe* pList = Add("list", nullptr, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active |
                                                Gui::kBaseFlag_FocusChildren);
    std::vector<UserProbe*> items;
    for (const char* pszTag : {"i0", "i1", "i2", "i3", "i4"})
        items.push_back(Add(pszTag, pList));
    std::vector<uint64_t> moves;
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->m_fnOn = [&, i](Gui::BaseEventImpl* pEvent) {
            if (pEvent->GetType() != Gui::kGuiEvent_InputPress ||
                static_cast<Gui::InputEventImpl*>(pEvent)->GetChannel() != kDown)
                return false;
            if (i + 1 < items.size())
            {
                moves.push_back(g_nFakeTicks);
                Gui::SetUserFocus(0, items[i + 1]);
            }
            return true;
        };
    pList->SetSelectedIndex(0, 0);
    Gui::EnableUser(0, true);
    Gui::Update();
    ASSERT_EQ(Gui::GetUserFocusImpl(0), items[0]);
    for (int nStep = 0; nStep < 60; ++nStep)
    {
        g_nFakeTicks += 33;
        Step(kDown, 1.0f);
    }
    int32_t nPresses = 0;
    for (const std::string& line : Log())
        nPresses += line.find(":13:3:1") != std::string::npos;
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_EQ(Gui::GetUserFocusImpl(0), items[4]);
    // 500 ms before the first repeat, 150 ms before each next one (a step
    // to release the hold and one to see the new press).
    EXPECT_GE(moves[1] - moves[0], 500u);
    EXPECT_LE(moves[1] - moves[0], 500u + 2 * 33);
    for (size_t i = 2; i < moves.size(); ++i)
    {
        EXPECT_GE(moves[i] - moves[i - 1], 150u);
        EXPECT_LE(moves[i] - moves[i - 1], 150u + 2 * 33);
    }
    // The last press moved nothing: the key stays down without repeating.
    EXPECT_EQ(nPresses, 5);
    // Stalled frames: a second of wall time per step. A key held for eight
    // steps is one press, as it is at the full rate, and the key let go long
    // after its repeat was due starts the next press on the full delay.
    Gui::SetUserFocus(0, items[0]);
    Step(kDown, 0.0f);
    moves.clear();
    for (int nStep = 0; nStep < 8; ++nStep)
    {
        g_nFakeTicks += 1000;
        Step(kDown, 1.0f);
    }
    Step(kDown, 0.0f);
    EXPECT_EQ(moves.size(), 1u);
    EXPECT_EQ(Gui::GetUserFocusImpl(0), items[1]);
    for (UserProbe* pItem : items)
        pItem->m_fnOn = nullptr; // they noted into this frame
    QorSetTickSource(nullptr, 0);
}

TEST_F(UserTest, TheUserStateRoundTripsInBothByteOrders)
{
    Start();
    UserProbe* pList = Add("list", nullptr, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active |
                                                Gui::kBaseFlag_FocusChildren);
    Add("x", pList);
    UserProbe* pY = Add("y", pList);
    Gui::EnableUser(2, true);
    Gui::SetUserFocus(2, pY);
    Gui::SetInput(2, kStick, 0.25f);
    for (bool bReversed : {false, true})
    {
        XMemoryStream* pStream = XMemoryStream::CreateInstance();
        pStream->AddRef();
        {
            StreamWriter writer;
            ASSERT_EQ(writer.Attach(bReversed, pStream), S_OK);
            SnapshotParts parts;
            SetSnapshotGuiUser({&Gui::SaveUserState, &Gui::LoadUserState});
            ASSERT_EQ(parts.SaveGuiUser(2, writer), S_OK);
            writer.Close();
        }
        // Another state in between, then the saved one back.
        Gui::EnableUser(2, false);
        Gui::SetUserFocus(2, nullptr);
        Gui::SetInput(2, kStick, 0.0f);
        ASSERT_EQ(pStream->Seek(0, 0, nullptr), S_OK);
        {
            StreamReader reader;
            ASSERT_EQ(reader.Attach(pStream), S_OK);
            EXPECT_EQ(reader.IsSwapped(), bReversed);
            SnapshotParts parts;
            ASSERT_EQ(parts.LoadGuiUser(2, reader), S_OK);
            reader.Close();
        }
        EXPECT_TRUE(Gui::IsUserEnabled(2));
        EXPECT_EQ(Gui::GetUserFocusImpl(2), pY);
        EXPECT_EQ(Gui::GetInput(2, kStick), 0.25f);
        pStream->Release();
    }
    SetSnapshotGuiUser({});

    // A path naming an item that is not there fails the load.
    XMemoryStream* pStream = XMemoryStream::CreateInstance();
    pStream->AddRef();
    {
        StreamWriter writer;
        ASSERT_EQ(writer.Attach(false, pStream), S_OK);
        ASSERT_EQ(Gui::SaveUserState(2, writer), S_OK);
        writer.Close();
    }
    pY->SetName(Gui::Hash("renamed"));
    ASSERT_EQ(pStream->Seek(0, 0, nullptr), S_OK);
    StreamReader reader;
    ASSERT_EQ(reader.Attach(pStream), S_OK);
    EXPECT_EQ(Gui::LoadUserState(2, reader), E_FAIL);
    reader.Close();
    pStream->Release();

    // A path longer than the tree is deep fails at once; one that ends at
    // the root resolves.
    auto LoadPath = [](const std::vector<const char*>& names) {
        XMemoryStream* pPath = XMemoryStream::CreateInstance();
        pPath->AddRef();
        StreamWriter writer;
        writer.Attach(false, pPath);
        const int32_t anCounts[3] = {0, 0, 0};
        for (int32_t n : anCounts)
            writer.WriteValue(&n, 4);
        const uint8_t uOne = 1, uZero = 0;
        writer.WriteValue(&uOne, 1);
        const uint8_t aChannel[17] = {};
        for (int i = 0; i < Gui::kCoreInput_Limit; ++i)
            writer.WriteBytes(aChannel, sizeof(aChannel));
        for (const char* pszName : names)
        {
            const uint32_t uName = Gui::Hash::Of(pszName);
            writer.WriteValue(&uOne, 1);
            writer.WriteValue(&uName, 4);
        }
        writer.WriteValue(&uZero, 1); // no focus
        writer.Close();
        pPath->Seek(0, 0, nullptr);
        StreamReader in;
        in.Attach(pPath);
        const HRESULT hr = Gui::LoadUserState(2, in);
        in.Close();
        pPath->Release();
        return hr;
    };
    EXPECT_EQ(LoadPath({"GuiMain", "GuiMain", "GuiMain", "GuiMain", "GuiMain", "GuiMain", "GuiRoot"}), E_FAIL);
    EXPECT_EQ(LoadPath({"list", "GuiMain", "GuiRoot"}), S_OK);
    EXPECT_EQ(Gui::GetUserHoverImpl(2), pList);
    EXPECT_EQ(Gui::GetUserFocusImpl(2), nullptr);
}
