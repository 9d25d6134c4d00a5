// Menu buttons: looks from the table by body mesh, text colours per look,
// the glow, sounds per body, the target screen and going back, a click the
// screen takes, the look switched off, chat commands to a group, and every
// subset of the named children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeFrontEndHooks.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GuiChatImpl.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiVideoItemImpl.h"
#include "support/TestPaths.h"
#include "support/AssertCatcher.h"

using Gui::Colour;

namespace
{
// The layers the captions were placed in, in order.
std::vector<std::string> g_BtnPlaces;

// A caption without a renderer: the setters do nothing and the width is fixed at 10. Place is the
// one call that leaves a trace.
struct BtnText : Gui::TextGraphics
{
    void SetText(const char*) override {}
    float GetTextWidth() override { return 10.0f; }
    void SetJustification(int32_t) override {}
    void SetOn(bool) override {}
    void SetBackLayer(bool) override {}
    void SetColour(const Colour&) override {}
    void SetGradient(const Colour&, const Colour&) override {}
    void SetBackColour(const Colour&) override {}
    float Scroll(float, float) override { return -1.0f; }
    void Place(int32_t, const Gui::Transform&, float) override
    {
        // The layer is read from the screen mode in force at the moment of placing, which tells
        // the overlay pass from the normal one. A null layer is stored as an empty string.
        const char* pszLayer = Gui::GetScreenMode().pszLayer;
        g_BtnPlaces.push_back(pszLayer ? pszLayer : "");
    }
};

// Every mesh's clips finish when the test says; its position is fixed.
struct BtnMesh : Gui::MeshGraphics
{
    // Shared by all meshes, since the tests have no handle on the single objects the factory
    // makes. SetUp sets it back to true.
    static inline bool s_bFinished = true;
    void SetOn(bool) override {}
    int32_t FindAnim(const char*) override { return -1; }
    // Accepts any clip name and hands out the same handle, so whether a clip is still running
    // depends on s_bFinished alone.
    bool PlayAnim(const char*, uint8_t, float, int32_t* pnHandle) override
    {
        *pnHandle = 1;
        return true;
    }
    void StopAnims(int32_t) override {}
    void SetPose(int32_t, float, float) override {}
    bool IsFinished(int32_t) override { return s_bFinished; }
    float GetAnimLength(int32_t) override { return 1.0f; }
    void SetTint(const float*) override {}
    void Place(int32_t, const XMatrix43f&) override {}
    bool GetWorldPosition(float afOut[3]) override
    {
        // Three different values, so a swapped axis would show when the cursor target is compared
        // with 1, 2, 3.
        afOut[0] = 1.0f, afOut[1] = 2.0f, afOut[2] = 3.0f;
        return true;
    }
};

// Every mesh 4 wide, 2 high and 0.5 deep.
bool BtnBox(const char*, float afBox[6])
{
    // The low corner, then the high one: 2 - (-2) = 4 wide, 1 - (-1) = 2 high, 0.5 - 0 = 0.5 deep.
    // The looks then hold the inverses 0.25 and 0.5.
    const float af[6] = {-2.0f, -1.0f, 0.0f, 2.0f, 1.0f, 0.5f};
    for (int i = 0; i < 6; ++i)
        afBox[i] = af[i];
    return true;
}

// These logs are globals because the hooks are plain function pointers, and a lambda that captures
// cannot become one.
std::vector<std::string> g_BtnSounds;
std::vector<std::string> g_BtnScreens;

// Ink and paper are written into the layout's text record; red and white below are what the
// highlighted look is expected to use. All four differ, so a colour from the wrong source is
// noticed.
constexpr Colour c_BtnInk = {255, 10, 20, 30};
constexpr Colour c_BtnPaper = {128, 40, 50, 60};
constexpr Colour c_BtnRed = {255, 148, 20, 52};
constexpr Colour c_BtnWhite = {255, 255, 255, 255};

// Makes BtnScreenHandler take the activation, as a screen that handles the click itself would.
// SetUp resets it and the click cases set it per row.
bool g_bBtnTakeClicks = false;
// Logs activations and going back; takes the activation when told.
bool BtnScreenHandler(Gui::BaseItemImpl*, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    if (nType == Gui::kGuiEvent_ButtonActivated || nType == kFeEvent_Back)
        GuiTest::Log().push_back("screen " + std::to_string(nType));
    // Going back is logged but never taken, whatever the flag says.
    return g_bBtnTakeClicks && pEvent->GetType() == Gui::kGuiEvent_ButtonActivated;
}

// The children a button's layout may give it, by bit.
enum BtnChildren : uint32_t
{
    // Separate bits, so counting from 0 to 15 runs through every combination. The pads bit stands
    // for three children at once.
    kBody = 1,
    kArrow = 2,
    kText = 4,
    kPads = 8,
};

// The mesh name travels in the item's extra bytes, written by the record in the form the loader
// reads.
Gui::LayoutItem BtnMeshChild(const char* pszName, const char* pszMesh)
{
    Gui::LayoutItem mesh = Gui::MakeLayoutItem("MeshItemImpl", pszName, 0x1, {100.0f, 40.0f});
    Gui::MeshItemRecord record;
    record.meshName = pszMesh;
    record.Write(mesh.extra);
    return mesh;
}

// Builds a menu button's layout item in memory. The children go in as body, arrow, text and pads,
// and those left out of uChildren are simply absent.
Gui::LayoutItem Button(const char* pszName, const char* pszBody, uint32_t uChildren, const char* pszTarget = "",
                       const char* pszTopic = "", bool bSilent = false)
{
    Gui::LayoutItem button = Gui::MakeLayoutItem("FeButtonItemImpl", pszName, 0x7, {100.0f, 40.0f});
    if (uChildren & kBody)
        button.children.push_back(BtnMeshChild("BoxButton", pszBody));
    if (uChildren & kArrow)
        button.children.push_back(BtnMeshChild("BoxArrow", "FEArrowWhiteSmall"));
    if (uChildren & kText)
    {
        Gui::LayoutItem text = Gui::MakeLayoutItem("TextItemImpl", "TextDescriptive", 0x1, {90.0f, 20.0f});
        Gui::TextItemRecord record;
        const Colour ink = c_BtnInk, paper = c_BtnPaper;
        // The record keeps colours as four bytes, alpha first. Both text colours get the ink, so
        // the caption has no gradient between two different colours.
        const uint8_t aInk[4] = {ink.a, ink.r, ink.g, ink.b}, aPaper[4] = {paper.a, paper.r, paper.g, paper.b};
        std::copy(aInk, aInk + 4, record.aColour);
        std::copy(aInk, aInk + 4, record.aColour2);
        std::copy(aPaper, aPaper + 4, record.aBackColour);
        record.Write(text.extra);
        button.children.push_back(text);
    }
    // Skipping the six letters of "BoxPad" leaves the pad's letter, so "BoxPadB" gets the mesh
    // "FEPadB".
    if (uChildren & kPads)
        for (const char* pszPad : {"BoxPadA", "BoxPadB", "BoxPadX"})
            button.children.push_back(BtnMeshChild(pszPad, (std::string("FEPad") + (pszPad + 6)).c_str()));
    // Positions and rotations run parallel to the children, so each child needs one entry in both.
    for (size_t i = 0; i < button.children.size(); ++i)
    {
        button.positions.push_back({0.0f, 0.0f});
        button.rotations.push_back(0.0f);
    }
    FeButtonItemRecord record;
    // An empty name is stored as 0, meaning no target, rather than as the hash of an empty string;
    // the topic below works the same way.
    record.uTargetScreen = pszTarget[0] ? Gui::Hash::Of(pszTarget) : 0;
    record.uChatTopic = pszTopic[0] ? Gui::Hash::Of(pszTopic) : 0;
    record.uSilent = bSilent;
    record.Write(button.extra);
    return button;
}

// Runs real menu buttons on stub graphics. Sounds and screen changes are caught by hooks, and the
// buttons are loaded from layout items as a layout file's would be.
struct MenuButtonTest : GuiTest::CoreFixture
{
    void SetUp() override
    {
        g_BtnSounds.clear();
        g_BtnScreens.clear();
        g_bBtnTakeClicks = false;
        BtnMesh::s_bFinished = true;
        // The factories and hooks are in place before the base set-up starts the gui, so whatever
        // is made later gets the stubs.
        Gui::SetTextGraphicsFactory([]() -> Gui::TextGraphics* { return new BtnText; });
        Gui::SetMeshGraphicsFactory([](const char*) -> Gui::MeshGraphics* { return new BtnMesh; });
        FeSetMeshBoxSource(&BtnBox);
        FeSetSoundHook([](const char* pszEvent) { g_BtnSounds.push_back(pszEvent); });
        FeFrontEndHooks hooks;
        hooks.pfnGotoScreen = [](Gui::Hash screen, float fSeconds, uint32_t uUser) {
            // One string per call: screen hash, tenths of a second, user. A change over 1.5
            // seconds by user 2 ends in " 15 2".
            g_BtnScreens.push_back(std::to_string(screen.Value()) + " " + std::to_string(int(fSeconds * 10)) + " " +
                                   std::to_string(uUser));
        };
        FeSetFrontEndHooks(hooks);
        CoreFixture::SetUp();
        // Must come before Make, whose layout items name the kind FeButtonItemImpl.
        FeRegisterButtonKinds();
        m_pScreen = new Gui::ListItemImpl();
        m_pScreen->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
        m_pScreen->SetHandler(&BtnScreenHandler);
        Gui::GetMainItem()->AddChild(m_pScreen);
    }
    void TearDown() override
    {
        // The base tears the gui down first, while the stubs and hooks still stand; only then are
        // they taken away.
        CoreFixture::TearDown();
        FeSetSoundHook(nullptr);
        FeSetFrontEndHooks(FeFrontEndHooks());
        FeSetMeshBoxSource(nullptr);
        Gui::SetMeshGraphicsFactory(nullptr);
        Gui::SetTextGraphicsFactory(nullptr);
    }
    // The buttons, made from their records and put on the screen.
    std::vector<FeButtonItemImpl*> Make(const std::vector<Gui::LayoutItem>& buttons)
    {
        std::vector<std::pair<const char*, Gui::LayoutItem>> items;
        std::vector<std::string> names;
        // All names are stored before any c_str() is taken in the next loop. Growing the vector
        // afterwards could move the strings and leave the items with dangling pointers.
        for (size_t i = 0; i < buttons.size(); ++i)
            names.push_back("Button" + std::to_string(i));
        for (size_t i = 0; i < buttons.size(); ++i)
            items.emplace_back(names[i].c_str(), buttons[i]);
        EXPECT_TRUE(GuiTest::LoadLayout(items));
        std::vector<FeButtonItemImpl*> out;
        for (const std::string& name : names)
        {
            // This handle ends with each turn of the loop; the raw pointer stays in use as a child
            // of m_pScreen.
            Gui::BaseItem item;
            Gui::BaseItem::Create(item, Gui::Hash::Of(name.c_str()));
            auto* p = Gui::Cast<FeButtonItemImpl>(item.Get());
            EXPECT_NE(p, nullptr);
            if (p)
                m_pScreen->AddChild(p);
            // Pushed even when null, so an index in the result matches the index in the input.
            out.push_back(p);
        }
        return out;
    }
    // A single button is always named "Button0". Tests that call this in a loop count on a new
    // load replacing the item of that name.
    FeButtonItemImpl* MakeOne(const Gui::LayoutItem& button) { return Make({button})[0]; }
    // Looks the child up by its layout name, so it is meant for buttons built with kBody; Caption
    // likewise needs kText.
    static Gui::MeshItemImpl* Body(FeButtonItemImpl* p)
    {
        return Gui::Cast<Gui::MeshItemImpl>(p->FindChild(Gui::Hash("BoxButton")));
    }
    static Gui::TextItemImpl* Caption(FeButtonItemImpl* p)
    {
        return Gui::Cast<Gui::TextItemImpl>(p->FindChild(Gui::Hash("TextDescriptive")));
    }
    // Sends the focus event straight to the button for user 0. No user has to be enabled, and the
    // focus manager is not involved.
    static void Focus(FeButtonItemImpl* p, bool bGained)
    {
        Gui::UserEventImpl event(bGained ? Gui::kGuiEvent_FocusGained : Gui::kGuiEvent_FocusLost, p, 0);
        p->HandleEvent(&event);
    }
    Gui::ListItemImpl* m_pScreen = nullptr;
};
} // namespace

TEST_F(MenuButtonTest, LooksComeFromTheTableByBodyAndTheTextColoursPerLook)
{
    FeButtonItemImpl* p = MakeOne(Button("B", "FEButtonWhite", kBody | kText));
    ASSERT_NE(p->GetLookRow(), nullptr);
    // Look 0 is disabled, 1 normal and 2 highlighted, the same numbers that GetVisualState
    // returns. The layout names the white body, and the other two come from its row in the table.
    EXPECT_STREQ(p->GetLook(0).body.Get(), "FEButtonGrey");
    EXPECT_STREQ(p->GetLook(1).body.Get(), "FEButtonWhite");
    EXPECT_STREQ(p->GetLook(2).body.Get(), "FEButtonRed");
    for (int32_t nLook = 0; nLook < 3; ++nLook)
    {
        // The inverse of the stub box: 1 / 4 = 0.25 and 1 / 2 = 0.5.
        EXPECT_FLOAT_EQ(p->GetLook(nLook).fInvWidth, 0.25f);
        EXPECT_FLOAT_EQ(p->GetLook(nLook).fInvHeight, 0.5f);
        EXPECT_FLOAT_EQ(p->GetLook(nLook).fDepth, 0.5f);
    }
    EXPECT_TRUE(p->GetLook(0).text == c_BtnInk && p->GetLook(0).back == c_BtnPaper);
    EXPECT_TRUE(p->GetLook(1).text == c_BtnInk && p->GetLook(1).back == c_BtnPaper);
    // The highlighted look ignores the layout's colours, while the disabled and normal looks above
    // keep them.
    EXPECT_TRUE(p->GetLook(2).text == c_BtnWhite && p->GetLook(2).back == c_BtnRed);
    EXPECT_EQ(p->GetVisualState(), 1);
    EXPECT_FLOAT_EQ(Body(p)->GetInvWidth(), 0.25f);

    // Highlighted: the red body, white text on red, the glow shown.
    Focus(p, true);
    EXPECT_EQ(p->GetVisualState(), 2);
    EXPECT_STREQ(Body(p)->GetMeshName().Get(), "FEButtonRed");
    EXPECT_TRUE(Caption(p)->GetColour() == c_BtnWhite && Caption(p)->GetBackColour() == c_BtnRed);
    ASSERT_NE(p->GetGlow(), nullptr);
    EXPECT_TRUE(p->GetGlow()->AreAnyFlags(Gui::kBaseFlag_Visible));
    // Gaining the highlight makes exactly one sound; making the button made none.
    EXPECT_EQ(g_BtnSounds, std::vector<std::string>{"Fendle/Frontend/FE_Shift"});

    // The look returns only once the body's clip has settled.
    BtnMesh::s_bFinished = false;
    p->PlayBodyAnimation("Wobble", 1.0f);
    Gui::Update();
    EXPECT_STREQ(Body(p)->GetCurrentAnim().Get(), "Wobble");
    Focus(p, false);
    // The glow goes at once, but the body waits for its clip.
    EXPECT_FALSE(p->GetGlow()->AreAnyFlags(Gui::kBaseFlag_Visible));
    p->UpdateHighlight();
    // Still highlighted: with the clip running, UpdateHighlight puts off the return to normal. The
    // same call succeeds once the clip reports finished.
    EXPECT_EQ(p->GetVisualState(), 2);
    BtnMesh::s_bFinished = true;
    p->UpdateHighlight();
    EXPECT_EQ(p->GetVisualState(), 1);
    EXPECT_STREQ(Body(p)->GetMeshName().Get(), "FEButtonWhite");
    EXPECT_TRUE(Caption(p)->GetColour() == c_BtnInk);

    // Inactive: the disabled look at the next layout.
    p->ModifyFlags(Gui::kBaseFlag_Active, 0);
    // Clearing Active is not enough by itself; the pump runs the layout that picks the disabled
    // look.
    Gui::Update();
    EXPECT_EQ(p->GetVisualState(), 0);
    EXPECT_STREQ(Body(p)->GetMeshName().Get(), "FEButtonGrey");
}

TEST_F(MenuButtonTest, ABodyNotInTheTableIsReportedAndLeftAlone)
{
    // Must exist before the button is made, because the report comes while the button is being
    // built.
    AssertCatcher catcher;
    FeButtonItemImpl* p = MakeOne(Button("B", "FEMystery", kBody | kText));
    EXPECT_TRUE(catcher.Saw("m_ResourceData->Enabled != 0"));
    EXPECT_EQ(p->GetLookRow(), nullptr);
    EXPECT_EQ(p->GetGlow(), nullptr);
    EXPECT_STREQ(Body(p)->GetMeshName().Get(), "FEMystery");
    // The highlighted text still turns white, on the text's own back colour.
    EXPECT_TRUE(p->GetLook(2).text == c_BtnWhite && p->GetLook(2).back == c_BtnPaper);
    Focus(p, true);
    // With no row there is no red body to change to, so the layout's mesh stays even when
    // highlighted.
    EXPECT_STREQ(Body(p)->GetMeshName().Get(), "FEMystery");
}

TEST_F(MenuButtonTest, OnlyRowsWithAGlowNameMakeAGlow)
{
    const std::vector<FeButtonItemImpl*> buttons =
        Make({Button("A", "FEArrowDarkSmall", kBody), Button("B", "FEButtonToggle01", kBody),
              Button("C", "FEButtonWhite", kText)});
    // This body does have a row, but one without a glow name.
    EXPECT_EQ(buttons[0]->GetGlow(), nullptr);
    ASSERT_NE(buttons[1]->GetGlow(), nullptr);
    EXPECT_STREQ(buttons[1]->GetGlow()->GetMeshName().Get(), "FEButtonToggleBlueGlow");
    // The glow knows the button as its parent but is not in the child list, hence the index of -1.
    // Code that walks the children will not meet it.
    EXPECT_EQ(buttons[1]->GetGlow()->GetParentImpl(), buttons[1]);
    EXPECT_EQ(buttons[1]->IndexOf(buttons[1]->GetGlow()), -1);
    EXPECT_FALSE(buttons[1]->GetGlow()->AreAnyFlags(Gui::kBaseFlag_Visible));
    // Without a body there is no row and no glow.
    EXPECT_EQ(buttons[2]->GetGlow(), nullptr);
}

TEST_F(MenuButtonTest, ClicksSoundByBodyGoToTheTargetOrBack)
{
    // One click and what it must cause. bTaken says whether the screen takes the activation, and
    // uScreens is how many screen changes follow.
    struct Case
    {
        const char* pszBody;
        const char* pszTarget;
        bool bSilent;
        bool bTaken;
        std::vector<std::string> sounds;
        size_t uScreens;
        std::vector<std::string> log;
    };
    const std::string strSelect = "Fendle/Frontend/FE_Select";
    // The sound depends on body and target. Arrow bodies have their own, a silent button has none,
    // and "BACK" sounds FE_Back only if the button really goes back: when the screen takes the
    // click, the select sound plays instead. "BACK" also shows up as event 30 after the
    // activation, never as a screen change.
    const Case cases[] = {
        {"FEButtonWhite", "", false, false, {strSelect}, 0, {"screen 29"}},
        {"FEButtonWhiteArrow", "", false, false, {"Fendle/Frontend/FE_HighlightShift"}, 0, {"screen 29"}},
        {"FEArrowWhiteUp", "", false, false, {"Fendle/Frontend/FE_HighlightShift"}, 0, {"screen 29"}},
        {"FEButtonWhite", "", true, false, {}, 0, {"screen 29"}},
        {"FEButtonWhite", "BACK", false, false, {"Fendle/Frontend/FE_Back"}, 0, {"screen 29", "screen 30"}},
        {"FEButtonWhite", "ScreenOptions", false, false, {strSelect}, 1, {"screen 29"}},
        // Taken by the screen: no screen change, the sound all the same.
        {"FEButtonWhite", "ScreenOptions", false, true, {strSelect}, 0, {"screen 29"}},
        {"FEButtonWhite", "BACK", false, true, {strSelect}, 0, {"screen 29"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszBody) + " -> " + c.pszTarget + (c.bTaken ? " taken" : ""));
        FeButtonItemImpl* p = MakeOne(Button("B", c.pszBody, kBody, c.pszTarget, "", c.bSilent));
        // Emptied after the button is made, so the comparison covers the click alone.
        g_BtnSounds.clear();
        g_BtnScreens.clear();
        GuiTest::Log().clear();
        g_bBtnTakeClicks = c.bTaken;
        // User 2 rather than 0, so that a lost user number would show in the screen string.
        p->OnClick(2);
        EXPECT_EQ(g_BtnSounds, c.sounds);
        EXPECT_EQ(GuiTest::Log(), c.log);
        // An assertion that stops the test, because the entry is indexed just below.
        ASSERT_EQ(g_BtnScreens.size(), c.uScreens);
        if (c.uScreens)
        {
            EXPECT_EQ(g_BtnScreens[0], std::to_string(Gui::Hash::Of("ScreenOptions")) + " 15 2");
        }
        // The delayed second release is set up for every row, taken or not.
        EXPECT_TRUE(p->AreAnyFlags(kButtonFlag_ReleasePending));
        m_pScreen->RemoveChild(p);
    }
}

TEST_F(MenuButtonTest, TheLookSwitchedOffShowsTheDisabledBodyOnlyWhileNormal)
{
    FeButtonItemImpl* p = MakeOne(Button("B", "FEButtonWhite", kBody | kArrow | kText));
    // Not the Active flag: the button only looks disabled. Body and arrow change together, without
    // a pump in between.
    p->SetLookEnabled(false);
    EXPECT_STREQ(Body(p)->GetMeshName().Get(), "FEButtonGrey");
    auto* pArrow = Gui::Cast<Gui::MeshItemImpl>(p->FindChild(Gui::Hash("BoxArrow")));
    EXPECT_STREQ(pArrow->GetMeshName().Get(), "FEArrowDarkSmall");
    // The normal look's colours stay.
    EXPECT_TRUE(Caption(p)->GetColour() == c_BtnInk);
    p->SetLookEnabled(true);
    EXPECT_STREQ(Body(p)->GetMeshName().Get(), "FEButtonWhite");
    EXPECT_STREQ(pArrow->GetMeshName().Get(), "FEArrowWhiteSmall");

    Focus(p, true);
    p->SetLookEnabled(false);
    // While highlighted, switching the look off changes nothing on screen; the red body, red arrow
    // and white text stay.
    EXPECT_STREQ(Body(p)->GetMeshName().Get(), "FEButtonRed");
    EXPECT_STREQ(pArrow->GetMeshName().Get(), "FEArrowRedSmall");
    EXPECT_TRUE(Caption(p)->GetColour() == c_BtnWhite);
}

TEST_F(MenuButtonTest, ChatCommandsReachEveryButtonOfTheTopic)
{
    const std::vector<FeButtonItemImpl*> buttons =
        Make({Button("A", "FEButtonWhite", kBody, "", "Group"), Button("B", "FEButtonBlue", kBody, "", "Group"),
              Button("C", "FEButtonWhite", kBody, "", "Other")});
    // Buttons subscribe to their topic when built, so two of the three are in the group.
    EXPECT_EQ(Gui::ChatSubscriberCount(Gui::Hash("Group")), 2u);
    Gui::ChatBroadcast(Gui::Hash("Group"), kFeEvent_DisableLook);
    EXPECT_FALSE(buttons[0]->IsLookEnabled());
    EXPECT_FALSE(buttons[1]->IsLookEnabled());
    EXPECT_TRUE(buttons[2]->IsLookEnabled());
    // The two buttons have different bodies, white and blue, but their rows share the grey
    // disabled body.
    EXPECT_STREQ(Body(buttons[0])->GetMeshName().Get(), "FEButtonGrey");
    EXPECT_STREQ(Body(buttons[1])->GetMeshName().Get(), "FEButtonGrey");
    Gui::ChatBroadcast(Gui::Hash("Group"), kFeEvent_Hide);
    EXPECT_FALSE(buttons[0]->AreAnyFlags(Gui::kBaseFlag_Visible));
    EXPECT_TRUE(buttons[2]->AreAnyFlags(Gui::kBaseFlag_Visible));
    // The same commands as events of their own.
    Gui::UserEventImpl show(kFeEvent_Show, buttons[0], 0);
    // Sent to one button alone; returning true shows that the command was taken.
    EXPECT_TRUE(buttons[0]->HandleEvent(&show));
    EXPECT_TRUE(buttons[0]->AreAnyFlags(Gui::kBaseFlag_Visible));
    Gui::UserEventImpl enable(kFeEvent_EnableLook, buttons[0], 0);
    EXPECT_TRUE(buttons[0]->HandleEvent(&enable));
    EXPECT_TRUE(buttons[0]->IsLookEnabled());
    // A click tells the group, which takes it without acting.
    buttons[1]->OnClick(0);
    // The enable event above went to the first button only, so this one is still off from the
    // broadcast. Its click must not switch it back on or hide the other.
    EXPECT_FALSE(buttons[1]->IsLookEnabled());
    EXPECT_TRUE(buttons[0]->AreAnyFlags(Gui::kBaseFlag_Visible));
}

TEST_F(MenuButtonTest, AnySubsetOfTheNamedChildrenWorks)
{
    // Runs from 0, a button with no children at all, to 15, which has all of them.
    for (uint32_t uChildren = 0; uChildren < 16; ++uChildren)
    {
        SCOPED_TRACE(uChildren);
        // Made anew for each subset, so the count below belongs to this one button.
        AssertCatcher catcher;
        FeButtonItemImpl* p = MakeOne(Button("B", "FEButtonWhiteArrow", uChildren, "ScreenNext"));
        Gui::Update();
        Focus(p, true);
        // The state follows the focus even when there is no body or caption to show it.
        EXPECT_EQ(p->GetVisualState(), 2);
        Gui::Update();
        // Called by hand, since no form is there to run the second pass. It must cope with a
        // missing glow and a missing caption.
        p->LayoutOverlay(0, Gui::Transform());
        p->OnClick(0);
        Focus(p, false);
        // By the end of these pumps both pending flags must be gone: the release left by the click
        // and the return to the normal look.
        for (int i = 0; i < 3; ++i)
            Gui::Update();
        EXPECT_EQ(p->GetVisualState(), 1);
        EXPECT_FALSE(p->AreAnyFlags(kButtonFlag_ReleasePending | kButtonFlag_ReturnToNormal));
        // The report is read only if there is one, as indexing an empty list would be invalid.
        EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
        if (uChildren & kPads)
        {
            // The pad glyph meshes of the layout are cleared; A is hidden.
            auto* pPadA = Gui::Cast<Gui::MeshItemImpl>(p->FindChild(Gui::Hash("BoxPadA")));
            auto* pPadB = Gui::Cast<Gui::MeshItemImpl>(p->FindChild(Gui::Hash("BoxPadB")));
            EXPECT_TRUE(pPadA->GetMeshName().IsEmpty() && pPadB->GetMeshName().IsEmpty());
            EXPECT_FALSE(pPadA->AreAnyFlags(Gui::kBaseFlag_Visible));
        }
        // The button is killed and pumped out before the next turn makes another under the same
        // name.
        p->Kill();
        Gui::Update();
        Gui::Update();
    }
}

TEST_F(MenuButtonTest, TheHighlightedContentDrawsInTheOverlayLayerLiftedByTheDepth)
{
    FeButtonItemImpl* p = MakeOne(Button("B", "FEButtonWhite", kBody | kText));
    // Starts from the hooks already set, so adding the cursor hook keeps the fixture's screen
    // hook.
    FeFrontEndHooks hooks = FeGetFrontEndHooks();
    // Static because the hook is a lambda without captures. It outlives the test, so it is emptied
    // first.
    static std::vector<float> s_Target;
    s_Target.clear();
    hooks.pfnSetCursorTarget = [](const float af[3]) {
        s_Target.assign(af, af + 3);
        return true;
    };
    FeSetFrontEndHooks(hooks);
    Focus(p, true);
    Gui::Update();
    // The depth comes from the body's box, 0.5 in the stub.
    EXPECT_FLOAT_EQ(p->GetDepth(), 0.5f);
    const int32_t nModes = Gui::GetScreenModeCount();
    const int32_t nNext = p->LayoutOverlay(0, Gui::Transform());
    // The glow and the text each take a number.
    EXPECT_EQ(nNext, 2);
    // The overlay pass adds a screen mode for its layer and must remove it again; one left behind
    // would change the layer of whatever is drawn next.
    EXPECT_EQ(Gui::GetScreenModeCount(), nModes);
    ASSERT_NE(p->GetGlow()->GetGraphics(), nullptr);
    Gui::Update();
    // The highlighted button offers its mesh's world position as the cursor's target during the
    // pump.
    EXPECT_EQ(s_Target, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(p->GetFocusUser(), 0);
}

// A highlighted button whose parent runs no second pass over it (a plain
// grid's, as the replay's pop-up over the match is) places its caption
// itself, in the overlay layer, where it would otherwise never be drawn;
// once a form has run that pass over it, its own pass leaves the caption
// to the form (placed once a frame, not twice).
TEST_F(MenuButtonTest, AHighlightedCaptionIsDrawnUnderAPlainGridAndOnceUnderAForm)
{
    FeButtonItemImpl* p = MakeOne(Button("B", "FEButtonWhite", kBody | kText));
    Gui::Update();
    Focus(p, true);
    ASSERT_EQ(p->GetVisualState(), 2);
    // Emptied after the highlight has settled, so that what is counted comes from one layout pass.
    g_BtnPlaces.clear();
    // Asks for a fresh layout; otherwise the pump may have nothing to place and the count would
    // prove nothing.
    Gui::InvalidateLayout();
    Gui::Update();
    EXPECT_FALSE(p->IsOverlaidByParent());
    ASSERT_EQ(g_BtnPlaces.size(), 1u) << "the highlighted caption is not drawn";
    EXPECT_EQ(g_BtnPlaces[0], "PostProcess:Gui1");
    // A form's second pass, as the forms run it after their first.
    p->LayoutOverlay(0, Gui::Transform());
    // The button remembers that a parent overlays it, and from then on its own pass skips the
    // caption.
    EXPECT_TRUE(p->IsOverlaidByParent());
    g_BtnPlaces.clear();
    Gui::InvalidateLayout();
    Gui::Update();
    EXPECT_TRUE(g_BtnPlaces.empty()) << "the caption is drawn by its own pass and the form's both";
    p->LayoutOverlay(0, Gui::Transform());
    // Exactly one entry for the frame, in the same layer the button used when it drew the caption
    // itself.
    EXPECT_EQ(g_BtnPlaces, (std::vector<std::string>{"PostProcess:Gui1"}));
}

// The layout fuzz program's seed with a video item and a menu button with
// every named child (written afresh with QOR_WRITE_SEEDS set) still builds
// both kinds through their factories.
TEST(GuiLayoutSeed, VideoAndMenuButtonBuildFromTheSeed)
{
    const std::string strPath = std::string(QOR_TEST_DATA_DIR) + "/fuzz/gui_layout/video_and_button";
    // The lambda builds the layout from scratch for when the seed is to be written. The checks
    // below have to agree with the names and values given here.
    const std::vector<uint8_t> bytes = GuiTest::SeedBytes(strPath, [] {
        Gui::LayoutItem video = Gui::MakeLayoutItem("VideoItemImpl", "Movie", 0x3, {320.0f, 180.0f});
        Gui::VideoItemRecord record;
        record.movieName = "Attract";
        record.auMovieSize[0] = 640;
        record.auMovieSize[1] = 360;
        record.Write(video.extra);
        const Gui::LayoutItem button = Button("Button", "FEButtonWhiteArrow", kBody | kArrow | kText | kPads,
                                              "ScreenOptions", "Group");
        return Gui::WriteLayoutItems({{"Movie", video}, {"Button", button}}, false);
    });
    ASSERT_FALSE(bytes.empty()) << strPath;
    // This test has no fixture, so it starts and ends the gui itself and compares the live object
    // count around the whole run.
    const int32_t nLive = Gui::ObjectImpl::GetLiveCount();
    Gui::Init(Gui::Config());
    // Without the button kinds registered, the loader would have no factory for FeButtonItemImpl.
    FeRegisterButtonKinds();
    ASSERT_TRUE(Gui::DataLibImplLoadFrom(bytes.data(), uint32_t(bytes.size()), "fuzz.gui"));
    {
        // Held in an inner block so both handles let go before Gui::Done; an item still referenced
        // would spoil the live count at the end.
        Gui::BaseItem movie, button;
        Gui::BaseItem::Create(movie, Gui::Hash::Of("Movie"));
        Gui::BaseItem::Create(button, Gui::Hash::Of("Button"));
        ASSERT_TRUE(movie.IsValid() && button.IsValid());
        EXPECT_STREQ(Gui::Cast<Gui::VideoItemImpl>(movie.Get())->GetMovieName().Get(), "Attract");
        auto* pButton = Gui::Cast<FeButtonItemImpl>(button.Get());
        ASSERT_NE(pButton, nullptr);
        // Body, arrow and text make three, and the pads bit adds three more.
        EXPECT_EQ(pButton->GetCount(), 6);
        EXPECT_TRUE(pButton->GetChatTopic() == Gui::Hash("Group"));
        // Follows from the body FEButtonWhiteArrow, one of those that click with the shift sound.
        EXPECT_TRUE(pButton->HasArrowSound());
    }
    Gui::Done();
    EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), nLive);
}
