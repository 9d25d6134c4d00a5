// Pick lists on a test pop-up of six rows (centre, left and right buttons)
// and two arrows, with a fake pop-up animation and the menu button's looks
// recorded: rows and looks, picks and their observers, scrolling and focus,
// and the implementation's life with its pop-up.
#include <map>
#include <string>
#include <vector>

#include "PopupTestSupport.h"
#include "grubs/Gui/FePickList.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Input/InputSystem.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"

namespace
{
// The layout's text colour for the row buttons. It differs from the heading and scheme colours, so
// a test can tell a colour kept from the layout from one the list has set.
constexpr Gui::Colour kRowColour = {255, 40, 50, 60};
// A user other than 0, so a pop-up opened for the wrong user shows up: the expected user mask is
// 1u << 2, which is 4.
constexpr uint32_t kUser = 2;


// One observer call. The context is stored as the int it pointed to, so a test can tell which
// registration was called.
struct Pick
{
    uint32_t uValue1, uValue2;
    int32_t nResult;
    int nContext;
};
std::vector<Pick> g_Picks;
// When set, the next observer call releases this list and clears the pointer. It carries the
// reference the fixture held, so whoever sets it must also null m_pList, or the reference would be
// given back twice.
FePickList* g_pReleaseOnPick = nullptr;

// The observer the tests register. Its context must point to an int that is still alive when a
// pick arrives, which is why the tests pass fixture members.
void Observe(uint32_t uValue1, uint32_t uValue2, int32_t nResult, void* pContext)
{
    g_Picks.push_back({uValue1, uValue2, nResult, *static_cast<int*>(pContext)});
    // The pick is recorded first, then the list is released while the call from the implementation
    // is still on the stack. Clearing the pointer keeps a second call from releasing again.
    if (g_pReleaseOnPick)
    {
        g_pReleaseOnPick->Release();
        g_pReleaseOnPick = nullptr;
    }
}

// Builds the form the list fills: two arrows and six rows of three buttons, 20 children in all.
// The tests find them by name, Button<r>, ButtonLeft<r> and ButtonRight<r>, so a renamed child
// breaks the helpers below.
GuiTest::ItemSpec Popup()
{
    std::vector<GuiTest::ItemSpec> children = {PopupTest::MenuButton("ArrowUp", "FEArrowWhiteUp"),
                                               PopupTest::MenuButton("ArrowDown", "FEArrowWhiteUp")};
    for (int r = 0; r < 6; ++r)
    {
        const std::string s = std::to_string(r);
        children.push_back(PopupTest::MenuButton(("Button" + s).c_str(), "FEPickListButton01", {}, kRowColour, 22));
        children.push_back(PopupTest::MenuButton(("ButtonLeft" + s).c_str(), "FEPickListButton02", {}, kRowColour, 22));
        children.push_back(PopupTest::MenuButton(("ButtonRight" + s).c_str(), "FEPickListButton02", {}, kRowColour, 22));
    }
    GuiTest::ItemSpec form =
        GuiTest::Item("FormItemImpl", "PickPopup", 0x3 | Gui::kFormFlag_ShowAll, {400.0f, 300.0f}, children);
    // The form is stored with no navigation links. The links a test finds later must therefore
    // have been set after the layout was loaded.
    Gui::FormItemImpl::WriteLinks(form.extra, {});
    return form;
}

// Keeps one list at a time in m_pList and holds one reference to it. The helpers reach the pop-up
// through that list's implementation, so they work only while both exist; a test that releases the
// list early must keep its own handle to the pop-up.
class PickListTest : public GuiTest::CoreFixture
{
protected:
    void SetUp() override
    {
        Script::Datum::Init();
        InputSystem::Init();
        // The channels must be added before FindChannel can give the numbers that Channel() later
        // sends.
        InputSystem::AddChannel("NavigateScrollUp");
        InputSystem::AddChannel("NavigateScrollDown");
        m_nScrollUp = InputSystem::FindChannel("NavigateScrollUp");
        m_nScrollDown = InputSystem::FindChannel("NavigateScrollDown");
        GuiTest::CoreFixture::SetUp();
        // A failed ASSERT here leaves SetUp at once and skips the test body, but TearDown still
        // runs, which is why it checks m_pList before using it.
        ASSERT_TRUE(GuiTest::LoadLayout({{"PickPopup", Popup()}}));
        FeRegisterButtonKinds();
        g_Picks.clear();
        // Taken before a list is opened, so this is the depth the stack must return to in
        // TearDown.
        m_uDepth = FeGetScreenDepth();
    }
    void TearDown() override
    {
        // Killed as the implementation kills it: its handler hears the end.
        if (m_pList && m_pList->GetImpl())
            m_pList->GetImpl()->GetPopup()->QueueKill();
        if (m_pList)
            m_pList->Release();
        // Pop-ups whose list a test has already released can't be reached through m_pList, so they
        // are killed from the handles ReleaseList kept.
        for (Gui::GridItem& popup : m_Left)
            popup->QueueKill();
        m_Left.clear();
        // The queued kills are carried out in this update, so the depth can be compared only after
        // it, and while the GUI is still up.
        Gui::Update();
        EXPECT_EQ(FeGetScreenDepth(), m_uDepth) << "the pop-up left the screen stack";
        GuiTest::CoreFixture::TearDown();
        InputSystem::Clear();
        Gui::DataLibImplFree();
        Script::Datum::Term();
    }
    // Overwrites m_pList without releasing it, so a test that makes a second list must give back
    // the first one beforehand. The reference taken here is the one that TearDown, ReleaseList or
    // the test itself returns.
    FePickList& Make()
    {
        m_pList = new FePickList(Gui::Hash("PickPopup"), kUser);
        m_pList->AddRef();
        return *m_pList;
    }
    // n entries "E<i>" with values (100 + i, 200 + i); headings where asked.
    FePickList& Fill(int n, std::vector<int> headings = {}, bool bOpen = true)
    {
        FePickList& list = Make();
        // A heading uses up an index as well, so an entry's first value minus 100 is its position
        // in the list. With a heading at 4, the entry (105, 205) stands at position 5, right below
        // it.
        for (int i = 0; i < n; ++i)
        {
            const std::string s = std::to_string(i);
            bool bHeading = false;
            for (int h : headings)
                bHeading |= h == i;
            if (bHeading)
                list.AddHeading(("H" + s).c_str());
            else
                list.AddEnabledEntry(("E" + s).c_str(), "", 100 + i, 200 + i);
        }
        // Registered before Open, since the list refuses observers afterwards.
        list.AddObserver(&Observe, &m_nContextA);
        if (bOpen)
            list.Open();
        return list;
    }
    // Null once the pop-up has gone, and m_pList itself must not be null. The helpers below don't
    // check either.
    FePickListPointer* Impl() { return m_pList->GetImpl(); }
    Gui::GridItemImpl* PopupItem() { return Impl()->GetPopup().Get(); }
    // The name may be a dotted path, so "Button0.BoxButton" reaches a child of the row's button.
    Gui::BaseItemImpl* Child(const std::string& name) { return PopupItem()->FindItem(name.c_str()); }
    FeButtonItemImpl* MenuButton(const std::string& name) { return Gui::Cast<FeButtonItemImpl>(Child(name)); }
    bool LookEnabled(const std::string& name) { return MenuButton(name)->IsLookEnabled(); }
    std::vector<Gui::Colour> LookText(const std::string& name)
    {
        std::vector<Gui::Colour> colours;
        for (int32_t nLook = 0; nLook < 3; ++nLook)
            colours.push_back(MenuButton(name)->GetLook(nLook).text);
        return colours;
    }
    // The body the button shows now.
    std::string Body(const std::string& name)
    {
        // A missing mesh item or an unset name gives an empty string: a std::string can't be built
        // from a null pointer, and the comparison then fails in the test instead of crashing it.
        const Gui::MeshItemImpl* p = Gui::Cast<Gui::MeshItemImpl>(Child(name + ".BoxButton"));
        return p && p->GetMeshName().Get() ? p->GetMeshName().Get() : "";
    }
    bool Visible(const std::string& name) { return Child(name)->AreAnyFlags(Gui::kBaseFlag_Visible); }
    std::string Label(const std::string& button)
    {
        const Gui::TextItemImpl* p = Gui::Cast<Gui::TextItemImpl>(Child(button + ".TextDescriptive"));
        return p && p->GetText().Get() ? p->GetText().Get() : "";
    }
    int32_t Selected() { return PopupItem()->GetSelectedIndex(kUser); }
    int32_t IndexOf(const std::string& name) { return PopupItem()->IndexOf(Child(name)); }
    // Hands the event straight to the button, so neither focus nor the input system takes part.
    // The result tells whether the event was consumed.
    bool Activate(const std::string& name)
    {
        Gui::UserEventImpl event(Gui::kGuiEvent_ButtonActivated, Child(name), kUser);
        return Child(name)->HandleEvent(&event);
    }
    // Sends only the notice that focus was gained and doesn't set the form's selection. The
    // implementation's focus row must follow from the event alone.
    void Focus(const std::string& name)
    {
        Gui::UserEventImpl event(Gui::kGuiEvent_FocusGained, Child(name), kUser);
        Child(name)->HandleEvent(&event);
    }
    // The press goes to Button0 whichever row has the focus, so a scroll that follows depends on
    // the channel and not on the focused row.
    bool Channel(int32_t nChannel)
    {
        Gui::InputEventImpl event(Gui::kGuiEvent_InputPress, Child("Button0"), kUser, nChannel, 1, 1.0f);
        return Child("Button0")->HandleEvent(&event);
    }
    // Event 30 is sent to the pop-up itself, not to a button, and the list answers it with
    // kButtonCancel.
    bool Back()
    {
        Gui::UserEventImpl event(30, PopupItem(), kUser);
        return PopupItem()->HandleEvent(&event);
    }

    // The front object goes; its pop-up stays for TearDown.
    void ReleaseList()
    {
        // The handle must be taken before the release, because the implementation can no longer be
        // reached through m_pList afterwards.
        if (m_pList->GetImpl())
            m_Left.push_back(m_pList->GetImpl()->GetPopup());
        m_pList->Release();
        m_pList = nullptr;
    }

    PopupTest::Fakes m_Fakes;
    FePickList* m_pList = nullptr;
    std::vector<Gui::GridItem> m_Left;
    // The two contexts are told apart by value, 1 and 2. As fixture members they outlive the lists
    // that hold their addresses.
    int m_nContextA = 1;
    int m_nContextB = 2;
    int32_t m_nScrollUp = -1;
    int32_t m_nScrollDown = -1;
    uint32_t m_uDepth = 0;
};
} // namespace

// Three entries on six rows: rows 0 to 2 are shown, rows 3 to 5 are hidden, and there is nothing
// to scroll to in either direction.
TEST_F(PickListTest, AShortListHidesTheRowsPastTheEndAndDisablesBothArrows)
{
    Fill(3);
    EXPECT_EQ(PopupItem()->GetUserMask(), 1u << kUser);
    EXPECT_EQ(FeGetScreenDepth(), m_uDepth + 1);
    // Screens are indexed from 0, so the old depth is the index of the screen just pushed.
    EXPECT_EQ(FeGetScreen(m_uDepth), PopupItem());
    EXPECT_EQ(PopupTest::Anim().played, (std::vector<std::string>{"In"}));
    for (int r = 0; r < 6; ++r)
    {
        SCOPED_TRACE(r);
        const std::string s = std::to_string(r);
        EXPECT_EQ(Visible("Button" + s), r < 3);
        // The entries have an empty second label and so use the centre button. The left and right
        // buttons stay hidden even in the filled rows.
        EXPECT_FALSE(Visible("ButtonLeft" + s));
        EXPECT_FALSE(Visible("ButtonRight" + s));
    }
    EXPECT_EQ(Label("Button1"), "E1");
    EXPECT_FALSE(LookEnabled("ArrowUp"));
    EXPECT_FALSE(LookEnabled("ArrowDown"));
    // The layout gave this arrow a white body, so the grey one can only come from the disabled
    // look.
    EXPECT_EQ(Body("ArrowUp"), "FEArrowGreyUp") << "the menu button shows its disabled arrow";
    EXPECT_FALSE(Child("ArrowUp.TextDescriptive")->AreAnyFlags(Gui::kBaseFlag_Visible)) << "arrows show no label";
    EXPECT_EQ(Selected(), IndexOf("Button0")) << "the first entry focused";
    EXPECT_EQ(Impl()->GetFocusRowIndex(), 0);
    // The navigation table: row 2's down list ends at the arrow.
    const Gui::FormItemImpl::Links* pLinks = Gui::Cast<Gui::FormItemImpl>(PopupItem())->FindLinks("Button0");
    ASSERT_NE(pLinks, nullptr);
    // Link targets are name hashes. Up from row 0 leads to the arrow even though the arrow is
    // disabled here.
    EXPECT_EQ(pLinks->auTargets[Gui::kFormLink_Down], uint32_t(Gui::Hash("Button1")));
    EXPECT_EQ(pLinks->auTargets[Gui::kFormLink_Up], uint32_t(Gui::Hash("ArrowUp")));
}

// One entry of each kind, in rows 0 to 3: a heading, a disabled entry, an entry with two labels,
// and one whose label gets colours of its own.
TEST_F(PickListTest, RowsShowHeadingsOneAndTwoLabelEntriesInTheirLooks)
{
    FePickList& list = Make();
    list.AddHeading("Teams");
    list.AddEntry("Alpha", "", 1, 2, false);
    list.AddEnabledEntry("Left", "Right", 3, 4);
    // Added by the same call as an ordinary entry. Only its label and values set it apart, yet the
    // colours checked below differ from the row colour.
    list.AddEnabledEntry("Gui.Scheme.CreateScheme", "", 5, 6);
    list.Open();

    EXPECT_TRUE(Child("Button0")->AreAllFlags(Gui::kBaseFlag_Visible));
    EXPECT_FALSE(Child("Button0")->AreAnyFlags(Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable)) << "heading";
    EXPECT_FALSE(Visible("Button0.BoxButton"));
    // The layout's size is 22, so the heading's 35 was set by the list.
    EXPECT_FLOAT_EQ(Gui::Cast<Gui::TextItemImpl>(Child("Button0.TextDescriptive"))->GetFontSize(), 35.0f);
    EXPECT_EQ(LookText("Button0"), (std::vector<Gui::Colour>{{255, 128, 128, 128}, {255, 128, 128, 128},
                                                                {255, 255, 255, 255}}));

    EXPECT_TRUE(Child("Button1")->AreAllFlags(0x7));
    EXPECT_FALSE(LookEnabled("Button1")) << "a disabled entry's look";
    EXPECT_TRUE(Visible("Button1.BoxButton"));
    const Gui::TextItemImpl* pText = Gui::Cast<Gui::TextItemImpl>(Child("Button1.TextDescriptive"));
    EXPECT_FLOAT_EQ(pText->GetFontSize(), 22.0f) << "the layout's row size";
    EXPECT_TRUE(pText->GetColour() == kRowColour) << "not highlighted: the row colour";
    EXPECT_FALSE(pText->AreAnyFlags(Gui::kTextFlag_BackLayer));
    EXPECT_EQ(Body("Button1"), "FEButtonGrey") << "the menu button shows its disabled body";
    for (int32_t nLook : {0, 1})
        EXPECT_TRUE(MenuButton("Button1")->GetLook(nLook).back == (Gui::Colour{255, 153, 145, 144}));
    EXPECT_TRUE(MenuButton("Button1")->GetLook(2).back == (Gui::Colour{255, 148, 20, 52})) << "the table row's";

    // An entry with two labels swaps the centre button for the left and right pair of the same
    // row.
    EXPECT_FALSE(Visible("Button2"));
    EXPECT_TRUE(Visible("ButtonLeft2") && Visible("ButtonRight2"));
    EXPECT_EQ(Label("ButtonLeft2"), "Left");
    EXPECT_EQ(Label("ButtonRight2"), "Right");

    const Gui::Colour scheme = {255, 217, 0, 190};
    const Gui::TextItemImpl* pScheme = Gui::Cast<Gui::TextItemImpl>(Child("Button3.TextDescriptive"));
    EXPECT_TRUE(pScheme->GetColour() == scheme);
    EXPECT_TRUE(pScheme->GetBackColour() == (Gui::Colour{255, 6, 6, 6}));
    EXPECT_TRUE(pScheme->AreAnyFlags(Gui::kTextFlag_BackLayer));
    EXPECT_EQ(LookText("Button3"), (std::vector<Gui::Colour>{scheme, scheme, scheme}));
    for (int32_t nLook : {0, 1, 2})
        EXPECT_TRUE(MenuButton("Button3")->GetLook(nLook).back == (Gui::Colour{255, 6, 6, 6}));
    EXPECT_EQ(Body("Button3"), "FEPickListButton01");

    // Row 1 holds the disabled "Alpha". Being disabled changes an entry's look but doesn't keep it
    // from taking the first focus; a heading is passed over.
    EXPECT_EQ(Selected(), IndexOf("Button1")) << "the first selectable entry, past the heading";
}

// Each table row runs a list through its whole life: build, open, pick, closing clip, end of the
// implementation. Two registrations must give exactly two calls, in the order they were made.
TEST_F(PickListTest, PicksReportTheirValuesAndButtonToEveryObserverOnce)
{
    struct Row
    {
        const char* pszButton; // null: back
        int32_t nResult;
        uint32_t uValue1;
    };
    // A centre button reports kButtonLeft, just as the left one does. The back row expects 102
    // because the list is scrolled until entry 2 stands in row 0; an unscrolled list would give
    // 100.
    const Row aRows[] = {{"Button0", FePickList::kButtonLeft, 100},
                         {"ButtonLeft1", FePickList::kButtonLeft, 1},
                         {"ButtonRight1", FePickList::kButtonRight, 1},
                         {nullptr, FePickList::kButtonCancel, 102}};
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.nResult);
        g_Picks.clear();
        FePickList& list = Make();
        list.AddEnabledEntry("E0", "", 100, 200);
        list.AddEnabledEntry("L", "R", 1, 2);
        for (int i = 2; i < 9; ++i)
            list.AddEnabledEntry("E", "", 100 + i, 200 + i);
        list.AddObserver(&Observe, &m_nContextA);
        {
            AssertCatcher reports;
            // The same function with the same context is reported and not added. With another
            // context it counts as a new observer, as the next registration shows.
            list.AddObserver(&Observe, &m_nContextA);
            EXPECT_TRUE(reports.Saw("Same observer function added to picklist twice"));
        }
        list.AddObserver(&Observe, &m_nContextB);
        list.Open();
        if (row.pszButton)
            EXPECT_TRUE(Activate(row.pszButton));
        else
        {
            list.Select(108, 208); // the last six: entry 3 in row 0
            EXPECT_EQ(Impl()->GetFirstVisibleItem(), 3);
            // The list has nine entries, so the first visible one can be at most 9 - 6 = 3. Entry
            // 2 is within that limit and has no heading above it, so it moves to row 0.
            list.Select(102, 202);
            EXPECT_EQ(Impl()->GetFirstVisibleItem(), 2);
            EXPECT_TRUE(Back());
        }
        ASSERT_EQ(g_Picks.size(), 2u) << "one call per registration";
        EXPECT_EQ(g_Picks[0].nContext, 1);
        EXPECT_EQ(g_Picks[1].nContext, 2);
        EXPECT_EQ(g_Picks[0].nResult, row.nResult);
        EXPECT_EQ(g_Picks[0].uValue1, row.uValue1) << "back: row 0's values";
        // The pick starts the closing clip but doesn't end the implementation, which can still be
        // asked here.
        EXPECT_TRUE(Impl()->IsClosing());
        EXPECT_EQ(PopupTest::Anim().played.back(), "Out");
        // The pop-up goes when its clip ends; the implementation with it.
        PopupTest::EndClip();
        Gui::Update();
        Gui::Update();
        // The front object is still alive because the fixture's reference hasn't been given back
        // yet.
        EXPECT_EQ(list.GetImpl(), nullptr) << "the front object forgets the implementation that went";
        EXPECT_EQ(FeGetScreenDepth(), m_uDepth);
        {
            AssertCatcher reports;
            list.Open();
            EXPECT_TRUE(reports.Saw("m_Impl"));
        }
        // Released and cleared inside the loop, so that the next Make doesn't overwrite a held
        // reference and TearDown finds no list.
        m_pList->Release();
        m_pList = nullptr;
    }
}

TEST_F(PickListTest, AnOwnerMayReleaseItsListInsideTheObserver)
{
    Fill(4);
    // The fixture's reference moves to the observer, and m_pList is cleared so that TearDown
    // doesn't release it too.
    g_pReleaseOnPick = m_pList;
    m_pList = nullptr;
    FePickListPointer* pImpl = g_pReleaseOnPick->GetImpl();
    // This handle keeps the pop-up reachable after the list has gone. Activate() can't be used
    // here, since it goes through m_pList, which is already null.
    Gui::GridItem popup(pImpl->GetPopup().Get());
    Gui::UserEventImpl event(Gui::kGuiEvent_ButtonActivated, popup->FindItem("Button2"), kUser);
    popup->FindItem("Button2")->HandleEvent(&event);
    ASSERT_EQ(g_Picks.size(), 1u);
    EXPECT_EQ(g_Picks[0].uValue1, 102u);
    EXPECT_EQ(g_pReleaseOnPick, nullptr);
    PopupTest::EndClip();
    Gui::Update();
    Gui::Update();
    // The item is still held by the handle, so a null parent means it was taken out of the tree.
    EXPECT_EQ(popup->GetParentImpl(), nullptr);
}

// Fourteen lines with headings at 0, 4 and 9. The target goes to row 0, or to row 1 if a heading
// stands directly above it, but the list never scrolls past 14 - 6 = 8.
TEST_F(PickListTest, SelectEntryShowsTheHeadingAboveOrTheLastSix)
{
    Fill(14, {0, 4, 9});
    m_pList->Select(105, 205); // after heading 4
    EXPECT_EQ(Impl()->GetFirstVisibleItem(), 4);
    EXPECT_EQ(Label("Button0"), "H4");
    EXPECT_EQ(Impl()->GetFocusRowIndex(), 1);
    EXPECT_EQ(Selected(), IndexOf("Button1"));

    m_pList->Select(107, 207); // not directly under a heading
    EXPECT_EQ(Impl()->GetFirstVisibleItem(), 7);

    // Entry 12 would go to row 0, but the last full page starts at 8, so it lands in row 12 - 8 =
    // 4 and row 5 shows entry 13.
    m_pList->Select(112, 212); // near the end
    EXPECT_EQ(Impl()->GetFirstVisibleItem(), 8);
    EXPECT_EQ(Impl()->GetFocusRowIndex(), 4);
    EXPECT_EQ(Label("Button5"), "E13");

    m_pList->Select(999, 999);
    EXPECT_EQ(Impl()->GetFirstVisibleItem(), 8) << "no match: nothing";
}

// Entries 0 to 6 are headings, so entry 7 is the first that can take focus. Putting it in row 5
// makes 7 - 5 = 2 the first visible entry; as 2 lies between 0 and the limit 10 - 6 = 4, both
// arrows are enabled.
TEST_F(PickListTest, FocusFirstScrollsTheFirstSelectableEntryIntoTheLastRow)
{
    Fill(10, {0, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(Impl()->GetFirstVisibleItem(), 2);
    EXPECT_EQ(Impl()->GetFocusRowIndex(), 5);
    EXPECT_EQ(Selected(), IndexOf("Button5"));
    EXPECT_TRUE(LookEnabled("ArrowUp"));
    EXPECT_TRUE(LookEnabled("ArrowDown"));
}

// With eight entries the first visible one ranges from 0 to 8 - 6 = 2. A step past either end is
// not consumed and leaves the list where it is.
TEST_F(PickListTest, ArrowsAndScrollChannelsMoveTheListOneEntry)
{
    Fill(8);
    Focus("ArrowUp");
    EXPECT_EQ(Impl()->GetFocusRowIndex(), FePickListPointer::kScrollUpRow);
    EXPECT_FALSE(Activate("ArrowUp")) << "at the top: not consumed";
    EXPECT_EQ(Impl()->GetFirstVisibleItem(), 0);

    Focus("ArrowDown");
    EXPECT_TRUE(Activate("ArrowDown"));
    EXPECT_TRUE(Activate("ArrowDown"));
    EXPECT_EQ(Impl()->GetFirstVisibleItem(), 2);
    EXPECT_EQ(Label("Button0"), "E2");
    EXPECT_FALSE(Activate("ArrowDown")) << "at the end";
    EXPECT_FALSE(LookEnabled("ArrowDown"));
    EXPECT_TRUE(LookEnabled("ArrowUp"));

    Focus("Button3");
    EXPECT_EQ(Impl()->GetFocusRowIndex(), 3);
    EXPECT_TRUE(Channel(m_nScrollUp));
    EXPECT_EQ(Impl()->GetFirstVisibleItem(), 1);
    EXPECT_TRUE(Channel(m_nScrollDown));
    EXPECT_FALSE(Channel(m_nScrollDown)) << "at the end: nothing scrolled";
    // Arrows are activated like the row buttons but must not be reported as picks.
    EXPECT_TRUE(g_Picks.empty());
}

// The boundary case: six entries fill the six rows exactly, so the scroll limit is 6 - 6 = 0.
TEST_F(PickListTest, AShortListDoesNotScroll)
{
    Fill(6);
    EXPECT_FALSE(Channel(m_nScrollDown));
    EXPECT_FALSE(Channel(m_nScrollUp));
    EXPECT_EQ(Impl()->GetFirstVisibleItem(), 0);
    EXPECT_FALSE(LookEnabled("ArrowDown"));
}

// Rows 2 and 3 are headings, so the focus visits rows 0, 1, 4 and 5 and then the down arrow.
TEST_F(PickListTest, MovingStepsOverHeadingsAndOntoFocusableArrows)
{
    Fill(8, {2, 3});
    EXPECT_EQ(Impl()->GetFocusRowIndex(), 0);
    Impl()->MoveDown(kUser);
    EXPECT_EQ(Impl()->GetFocusRowIndex(), 1);
    Impl()->MoveDown(kUser);
    EXPECT_EQ(Impl()->GetFocusRowIndex(), 4) << "over two headings";
    Impl()->MoveDown(kUser);
    Impl()->MoveDown(kUser);
    EXPECT_EQ(Impl()->GetFocusRowIndex(), FePickListPointer::kScrollDownRow) << "the arrow is focusable";
    EXPECT_EQ(Selected(), IndexOf("ArrowDown"));
    Impl()->MoveUp(kUser);
    EXPECT_EQ(Impl()->GetFocusRowIndex(), 5);
    Child("ArrowUp")->ModifyFlags(Gui::kBaseFlag_Focusable, 0);
    // Three moves lead from row 5 through 4 and 1 to 0. The other three must leave the focus
    // there.
    for (int i = 0; i < 6; ++i)
        Impl()->MoveUp(kUser);
    EXPECT_EQ(Impl()->GetFocusRowIndex(), 0) << "an unfocusable arrow stops the focus at row 0";
}

TEST_F(PickListTest, BuildingAfterOpenAndOpeningEmptyAreRefused)
{
    Fill(3);
    AssertCatcher reports;
    m_pList->AddEnabledEntry("Late", "", 1, 1);
    m_pList->AddHeading("Late");
    m_pList->AddObserver(&Observe, &m_nContextB);
    m_pList->Open();
    // One report for each of the four refused calls, and the count of 3 below shows that nothing
    // was added.
    EXPECT_EQ(reports.Count(), 4u);
    EXPECT_TRUE(reports.Saw("!m_Lock"));
    EXPECT_EQ(Impl()->GetCount(), 3);
    // The list is given back but its pop-up stays open, so Make can start a second list in the
    // same test.
    ReleaseList();

    Make();
    reports.Clear();
    m_pList->Open();
    EXPECT_TRUE(reports.Saw("m_Data.GetTailSize() > 0"));
    // Opening an empty list is reported, yet the pop-up exists: its rows are hidden and it still
    // answers back.
    EXPECT_FALSE(Visible("Button0"));
    m_pList->AddObserver(&Observe, &m_nContextA);
    EXPECT_TRUE(Back());
    ASSERT_EQ(g_Picks.size(), 0u) << "observers added after Open are refused";
}

TEST_F(PickListTest, BackOnAnEmptyListCancelsWithZeroValues)
{
    FePickList& list = Make();
    list.AddObserver(&Observe, &m_nContextA);
    {
        // Catches the report that opening an empty list raises. The observer was added before
        // Open, so it is accepted and hears the cancel.
        AssertCatcher reports;
        list.Open();
    }
    EXPECT_TRUE(Back());
    ASSERT_EQ(g_Picks.size(), 1u);
    EXPECT_EQ(g_Picks[0].nResult, FePickList::kButtonCancel);
    // Back normally reports the values of row 0. With no entry there, both values are zero.
    EXPECT_EQ(g_Picks[0].uValue1, 0u);
    EXPECT_EQ(g_Picks[0].uValue2, 0u);
}

TEST_F(PickListTest, AnOwnerThatKillsThePopupItselfEndsTheImplementationWithItsList)
{
    // Read before Fill, because Open starts the In clip and that locks input.
    const bool bLocked = Gui::IsUserInputLocked(0);
    Fill(3);
    Gui::GridItem popup(Impl()->GetPopup().Get());
    Gui::BaseItem(popup.Get()).Kill(); // the handler goes with the kill
    m_pList->Release();
    m_pList = nullptr;
    // Checked before an update runs: the stack entry and the lock must be gone as soon as the
    // pop-up is killed and the list released.
    EXPECT_EQ(FeGetScreenDepth(), m_uDepth) << "no stale screen stack entry";
    EXPECT_EQ(Gui::IsUserInputLocked(0), bLocked) << "the In clip's lock given back";
    Gui::Update();
    EXPECT_EQ(popup->GetParentImpl(), nullptr);
}
