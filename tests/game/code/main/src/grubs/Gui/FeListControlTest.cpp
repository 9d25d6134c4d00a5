// The list control over a form with six buttons and two arrows built by the
// layout writer: what the buttons and arrows show, scrolling, activation,
// the links Lock sets and the focus it moves.
#include <map>
#include <string>

#include "GuiTestSupport.h"
#include "PopupTestSupport.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Input/InputSystem.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"

namespace
{
// Exercises a scrolling list of entries laid over six fixed buttons and two arrows, on a form
// built in memory. Fill adds entries and locks the list; tests then send it button events or
// scroll channels and read back labels, visibility, button values and form links. Two globals
// collect what comes out: the sound hook appends sound names here, and the entry callback appends
// values to g_Activated. Fill gives entry u the value 100 + u, so a value tells which entry a
// button stands for.
std::vector<std::string> g_Sounds;
std::vector<uint32_t> g_Activated;

void Activated(uint32_t uValue, void* pContext)
{
    g_Activated.push_back(uValue);
    // The list has to hand back the very pointer given to AddItem; the tests pass the address of
    // the vector itself.
    EXPECT_EQ(pContext, &g_Activated);
}

class ListControlTest : public GuiTest::CoreFixture
{
protected:
    void SetUp() override
    {
        Script::Datum::Init();
        InputSystem::Init();
        // PressChannel looks these two up by name, so they must exist before any test sends a
        // scroll event.
        InputSystem::AddChannel("NavigateScrollUp");
        InputSystem::AddChannel("NavigateScrollDown");
        g_Sounds.clear();
        g_Activated.clear();
        // The lambda captures nothing, which is why the sounds go to a global.
        FeSetSoundHook([](const char* psz) { g_Sounds.push_back(psz); });
        GuiTest::CoreFixture::SetUp();
        std::vector<GuiTest::ItemSpec> children;
        // Has to come before the layout is loaded and the arrows are created from it.
        FeRegisterButtonKinds();
        for (const char* pszName : {"Button0", "Button1", "Button2", "Button3", "Button4", "Button5"})
            children.push_back(GuiTest::Item("GridItemImpl", pszName, 0x7, {100.0f, 20.0f},
                                             {PopupTest::Text("TextDescriptive")}));
        // The arrows are menu buttons: their looks are what the list sets.
        for (const char* pszName : {"ArrowUp", "ArrowDown"})
            children.push_back(PopupTest::MenuButton(pszName, "FEArrowWhiteUp"));
        GuiTest::ItemSpec form = GuiTest::Item("FormItemImpl", "ScreenList", 0x3 | Gui::kFormFlag_ShowAll,
                                               {400.0f, 300.0f}, children);
        // The form starts without links, so any link a test finds later was set by the list.
        Gui::FormItemImpl::WriteLinks(form.extra, {});
        ASSERT_TRUE(GuiTest::LoadLayout({{"ScreenList", form}}));
        m_Screen = Gui::GetMainItem().Get() ? Gui::ListItem(Gui::GetMainItem().Get()).CreateChild(Gui::Hash("ScreenList"))
                                            : Gui::BaseItem();
        ASSERT_TRUE(m_Screen.Get());
        // Created here and not as a plain member because it needs the screen item, which exists
        // only once the layout is loaded. TearDown deletes it.
        m_pList = new FeListControl(Gui::ListItem(m_Screen.Get()), 6, "ArrowUp", "ArrowDown", "Back");
        XtsVector<uint32_t> buttons;
        // The order of the hashes gives the button index: index 2 is Button2.
        for (int i = 0; i < 6; ++i)
            buttons.PushBack(Gui::Hash::Of(("Button" + std::to_string(i)).c_str()));
        m_pList->SetButtons(buttons);
    }
    void TearDown() override
    {
        // The list goes first because it was built on the screen item that is killed next.
        delete m_pList;
        m_Screen.Kill();
        GuiTest::CoreFixture::TearDown();
        FeSetSoundHook(nullptr);
        InputSystem::Clear();
        Gui::DataLibImplFree();
        Script::Datum::Term();
    }
    void Fill(uint32_t uCount)
    {
        for (uint32_t u = 0; u < uCount; ++u)
            m_pList->AddItem(Gui::Text(("Entry " + std::to_string(u)).c_str()), &Activated, 100 + u, &g_Activated);
        // Locking ends the filling and brings buttons, arrows and links into line with the
        // entries, so nothing is read before it.
        m_pList->Lock();
    }
    Gui::BaseItemImpl* Child(const char* pszName) const
    {
        return Gui::ListItem(m_Screen.Get())->FindChild(Gui::Hash(pszName));
    }
    bool Visible(const char* pszName) const { return Child(pszName)->AreAnyFlags(Gui::kBaseFlag_Visible); }
    std::string Shown() const
    {
        // One digit for each button in index order, then a word for each visible arrow: ten
        // entries give "111111 up down", three give "111000".
        std::string s;
        for (int i = 0; i < 6; ++i)
            s += Visible(("Button" + std::to_string(i)).c_str()) ? "1" : "0";
        return s + (Visible("ArrowUp") ? " up" : "") + (Visible("ArrowDown") ? " down" : "");
    }
    bool Activate(const char* pszName)
    {
        // The event names the button as its source but is sent to the list, and the return value
        // tells whether the list handled it.
        Gui::UserEventImpl event(Gui::kGuiEvent_ButtonActivated, Child(pszName), 0);
        return m_pList->HandleEvent(&event);
    }
    bool PressChannel(const char* pszChannel)
    {
        Gui::InputEventImpl event(Gui::kGuiEvent_InputPress, m_Screen.Get(), 0, InputSystem::FindChannel(pszChannel),
                                  1, 1.0f);
        return m_pList->HandleEvent(&event);
    }

    std::string Label(const char* pszButton) const
    {
        const Gui::TextItemImpl* p =
            Gui::Cast<Gui::TextItemImpl>(Gui::ListItem(Child(pszButton))->FindChild(Gui::Hash("TextDescriptive")));
        return p && p->GetText().Get() ? p->GetText().Get() : "";
    }

    PopupTest::Fakes m_Fakes;
    Gui::BaseItem m_Screen;
    FeListControl* m_pList = nullptr;
};

} // namespace

TEST_F(ListControlTest, LabelsAndArrowLooksFollowTheScroll)
{
    // An arrow's look is separate from its visibility: at the top of a long list ArrowUp is still
    // visible, only drawn disabled.
    auto enabled = [this](const char* pszArrow) {
        const FeButtonItemImpl* p = FeAsMenuButton(Child(pszArrow));
        return p && p->IsLookEnabled();
    };
    auto body = [this](const char* pszArrow) {
        const Gui::MeshItemImpl* p =
            Gui::Cast<Gui::MeshItemImpl>(Gui::ListItem(Child(pszArrow))->FindChild(Gui::Hash("BoxButton")));
        return std::string(p && p->GetMeshName().Get() ? p->GetMeshName().Get() : "");
    };
    // Ten entries on six buttons let the first visible entry run from 0 to 4.
    Fill(10);
    EXPECT_EQ(Label("Button0"), "Entry 0");
    EXPECT_EQ(Label("Button5"), "Entry 5");
    EXPECT_FALSE(enabled("ArrowUp")) << "nothing above";
    EXPECT_EQ(body("ArrowUp"), "FEArrowGreyUp") << "the disabled look's arrow";
    EXPECT_EQ(body("ArrowDown"), "FEArrowWhiteUp");
    EXPECT_TRUE(enabled("ArrowDown"));
    EXPECT_TRUE(Activate("ArrowDown"));
    EXPECT_EQ(Label("Button0"), "Entry 1");
    EXPECT_EQ(Label("Button5"), "Entry 6");
    EXPECT_TRUE(enabled("ArrowUp"));
    EXPECT_EQ(body("ArrowUp"), "FEArrowWhiteUp");
    // Three more steps take the first visible entry from 1 to 4, so Button5 shows entry 4 + 5 = 9,
    // the last one.
    for (int i = 0; i < 3; ++i)
        Activate("ArrowDown");
    EXPECT_FALSE(enabled("ArrowDown")) << "nothing below";
    EXPECT_EQ(Label("Button5"), "Entry 9");
    EXPECT_EQ(body("ArrowDown"), "FEArrowGreyUp");
}

TEST_F(ListControlTest, TenEntriesScrollOnSixButtons)
{
    Fill(10);
    EXPECT_EQ(Shown(), "111111 up down");
    EXPECT_FALSE(Gui::ListItem(Child("ArrowUp"))->FindChild(Gui::Hash("TextDescriptive"))->AreAnyFlags(
        Gui::kBaseFlag_Visible))
        << "arrows show no label";
    EXPECT_EQ(m_pList->GetButtonValue(2), 102);
    EXPECT_TRUE(Activate("ArrowDown"));
    // The scroll channel moves the list by the same single entry as the arrow. Three steps in all
    // put entry 3 + 2 = 5 on button 2, hence the value 105.
    EXPECT_TRUE(PressChannel("NavigateScrollDown"));
    EXPECT_TRUE(Activate("ArrowDown"));
    EXPECT_EQ(m_pList->GetFirstVisibleItem(), 3);
    EXPECT_EQ(m_pList->GetButtonValue(2), 105);
    EXPECT_TRUE(Activate("ArrowDown"));
    EXPECT_EQ(m_pList->GetFirstVisibleItem(), 4);
    // Steps that do move the list play no sound through the hook.
    EXPECT_TRUE(g_Sounds.empty());
    // At the end: nothing moves and the reject sound plays.
    EXPECT_TRUE(Activate("ArrowDown"));
    EXPECT_EQ(m_pList->GetFirstVisibleItem(), 4);
    EXPECT_EQ(g_Sounds, std::vector<std::string>{"Fendle/Frontend/FE_Reject"});
    // With the first visible entry at 4, button 5 stands for entry 9, whose value is 109.
    EXPECT_TRUE(Activate("Button5"));
    EXPECT_EQ(g_Activated, std::vector<uint32_t>{109});
    EXPECT_TRUE(PressChannel("NavigateScrollUp"));
    EXPECT_EQ(m_pList->GetFirstVisibleItem(), 3);
}

TEST_F(ListControlTest, AShortListHidesWhatItDoesNotNeedAndLinksDown)
{
    Fill(3);
    EXPECT_EQ(Shown(), "111000");
    const Gui::FormItemImpl* pForm = static_cast<Gui::FormItemImpl*>(m_Screen.Get());
    auto down = [&](const char* pszItem) {
        const Gui::FormItemImpl::Links* pLinks = pForm->FindLinks(Gui::Hash(pszItem));
        // An item without links reads as target 0, so a missing link fails the comparison instead
        // of crashing.
        return pLinks ? pLinks->auTargets[Gui::kFormLink_Down] : 0u;
    };
    EXPECT_EQ(down("Button0"), Gui::Hash::Of("Button1"));
    EXPECT_EQ(down("Button1"), Gui::Hash::Of("Button2"));
    // The last button in use, not the last of the six, links down to the arrow, and the arrow
    // links back up to it. This holds although the arrow is hidden here.
    EXPECT_EQ(down("Button2"), Gui::Hash::Of("ArrowDown"));
    const Gui::FormItemImpl::Links* pArrow = pForm->FindLinks(Gui::Hash("ArrowDown"));
    ASSERT_NE(pArrow, nullptr);
    EXPECT_EQ(pArrow->auTargets[Gui::kFormLink_Up], Gui::Hash::Of("Button2"));
    EXPECT_EQ(m_pList->GetVisibleCount(), 3);
    EXPECT_TRUE(m_pList->IsLastVisibleButton(2));
    EXPECT_FALSE(m_pList->IsLastVisibleButton(1));
    // A list that fits leaves the scroll channels to its owner.
    EXPECT_FALSE(PressChannel("NavigateScrollDown"));
    // Button 3 exists but has no entry behind it, which gives -1.
    EXPECT_EQ(m_pList->GetButtonValue(3), -1);
    EXPECT_TRUE(m_pList->SelectLastVisibleButton(1));
}

// A button without an entry, or an index outside the buttons, calls nothing.
TEST_F(ListControlTest, ActivatingWithoutAnEntryCallsNothing)
{
    Fill(3);
    // Collects the failed checks so that the test can go on and look for their texts.
    AssertCatcher reports;
    // Entry 0 + 4 is not below 3, so the check fails and no callback runs, yet the event still
    // counts as handled.
    EXPECT_TRUE(Activate("Button4"));
    m_pList->ActivateButton(-1);
    m_pList->ActivateButton(50);
    EXPECT_TRUE(g_Activated.empty());
    EXPECT_TRUE(reports.Saw("m_FirstVisibleItem + ButtonIndex < static_cast<int32>(m_DataList.GetTailSize())"));
    EXPECT_TRUE(reports.Saw("m_FirstVisibleItem + ButtonIndex >= 0"));
    // Six buttons end at index 5, so 6 fails the check on the button index itself.
    EXPECT_EQ(m_pList->GetButtonValue(6), -1);
    EXPECT_TRUE(reports.Saw("Button < m_ButtonList.GetTailSize()"));
    // A valid index still works after the rejected ones: only 101 is recorded.
    m_pList->ActivateButton(1);
    EXPECT_EQ(g_Activated, std::vector<uint32_t>{101});
}

TEST_F(ListControlTest, FillingEndsAtLockAndStartsAgainAfterClear)
{
    Fill(2);
    {
        // Lives for this block only, so a report raised by the refilling below would not be
        // swallowed here.
        AssertCatcher reports;
        m_pList->AddItem(Gui::Text("Late"), &Activated, 7, &g_Activated);
        EXPECT_TRUE(reports.Saw("!m_Locked"));
        EXPECT_EQ(m_pList->GetItemCount(), 2u);
    }
    // Clear has to empty the list and lift the lock: the count afterwards is 1, not 3.
    m_pList->Clear();
    m_pList->AddItem(Gui::Text("Again"), &Activated, 7, &g_Activated);
    m_pList->Lock();
    EXPECT_EQ(m_pList->GetItemCount(), 1u);
    EXPECT_EQ(Shown(), "100000");
    EXPECT_STREQ(m_pList->GetItem(0).text, "Again");
}

// A user whose focus sits on a button the lock hides moves to button 0.
TEST_F(ListControlTest, FocusOnAHiddenButtonMovesToTheFirst)
{
    // Selection and focus both start on Button4. Two entries leave only Button0 and Button1 in
    // use, so Lock must move the user to index 0.
    Gui::ListItem(m_Screen.Get()).SetSelectedItem(0, Child("Button4"));
    Gui::SetUserFocus(0, Child("Button4"));
    Child("Button4")->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    Fill(2);
    EXPECT_EQ(Gui::ListItem(m_Screen.Get())->GetSelectedIndex(0), 0);
}
