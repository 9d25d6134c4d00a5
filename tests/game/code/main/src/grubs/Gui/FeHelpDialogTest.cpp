// The help dialog over in-memory help pages and a fake progress service:
// seen pages, forced pages, page lists, turning pages and back.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "PopupTestSupport.h"
#include "grubs/Gui/FeHelpDialog.h"

namespace
{
// Drives a help dialog over a fixed table of four pages, a set of seen ids and a log of marks, all
// in memory. The fixture installs hooks that look a page up by hash or name and answer its seen
// state from g_Unlocked. Marking a page writes both g_Marked and g_Unlocked, so a page shown in
// one step counts as seen in the next. Tests open the dialog with Show or ShowList, press ButtonA
// with Confirm, then read labels, marks and result back.
struct Page
{
    const char *pszName, *pszTitle, *pszBody, *pszSeenId, *pszNarration, *pszBank;
};
const Page g_aPages[] = {
    {"ScreenMain", "Help.Main.T", "Help.Main.B", "SeenMain", "SayMain", "BankMain"},
    {"Intro", "Help.Intro.T", "Help.Intro.B", "", "", ""},
    {"Aim", "Help.Aim.T", "Help.Aim.B", "SeenAim", "SayAim", "BankAim"},
    {"Fire", "Help.Fire.T", "Help.Fire.B", "SeenFire", "", ""},
};
std::set<std::string> g_Unlocked;
std::vector<std::string> g_Marked;

HRESULT Fill(const Page& page, uint32_t, HelpDialogEntry* pOut)
{
    *pOut = HelpDialogEntry{page.pszName, page.pszTitle, page.pszBody, page.pszSeenId, page.pszNarration,
                            page.pszBank, true};
    // A page without a seen id never consults the set. With one, the answer follows g_Unlocked at
    // the moment of the call: once SeenAim is inserted, Aim reports seen.
    if (*page.pszSeenId)
        pOut->Seen = g_Unlocked.count(page.pszSeenId) != 0;
    return S_OK;
}

HRESULT ByHash(uint32_t uHash, uint32_t uUser, HelpDialogEntry* pOut)
{
    // A hash that matches no row falls through to E_FAIL and leaves pOut untouched.
    for (const Page& page : g_aPages)
        if (uint32_t(Gui::Hash(page.pszName)) == uHash)
            return Fill(page, uUser, pOut);
    return E_FAIL;
}

HRESULT ByName(const char* pszName, uint32_t uUser, HelpDialogEntry* pOut)
{
    // Names match without regard to case, so "aim" finds Aim as well.
    for (const Page& page : g_aPages)
        if (strcasecmp(page.pszName, pszName) == 0)
            return Fill(page, uUser, pOut);
    return E_FAIL;
}

class HelpDialogTest : public GuiTest::CoreFixture
{
protected:
    void SetUp() override
    {
        GuiTest::CoreFixture::SetUp();
        // Label and Confirm find Title and ButtonA by these names, so renaming a child here breaks
        // the helpers too.
        ASSERT_TRUE(GuiTest::LoadLayout(
            {{"StandardDialog1",
              GuiTest::Item("GridItemImpl", "StandardDialog1", 0x3, {400.0f, 300.0f},
                            {PopupTest::Text("Title"), PopupTest::Flow("Body"), PopupTest::Button("ButtonA")})}}));
        g_Unlocked.clear();
        g_Marked.clear();
        FeHelpPageHooks hooks;
        hooks.pfnGetByGuiHash = &ByHash;
        hooks.pfnFindByName = &ByName;
        // The log keeps who and what, as in "2:SeenAim"; the insert is what makes a second
        // unforced Show of the same page fail.
        hooks.pfnMarkSeen = [](uint32_t uUser, const char* psz) {
            g_Marked.push_back(std::to_string(uUser) + ":" + psz);
            g_Unlocked.insert(psz);
        };
        FeSetHelpPageHooks(hooks);
    }
    void TearDown() override
    {
        // Closed while the GUI core still stands: the dialog is a member and would otherwise hold
        // its item past the core's teardown.
        m_Dialog.Close();
        GuiTest::CoreFixture::TearDown();
        FeSetHelpPageHooks(FeHelpPageHooks());
        Gui::DataLibImplFree();
    }
    Gui::ListItem Main() { return Gui::ListItem(Gui::GetMainItem().Get()); }
    // The 2 is the user, and comes back as the prefix of each mark.
    bool Show(const char* pszPage, bool bForce) { return m_Dialog.Show(Main(), 255, 2, Gui::Hash(pszPage), bForce); }
    bool ShowList(const char* pszPages, bool bForce = false) { return m_Dialog.ShowList(Main(), 255, 2, pszPages, bForce); }
    std::string Label(const char* pszPath)
    {
        const Gui::TextItemImpl* p = Gui::Cast<Gui::TextItemImpl>(m_Dialog.GetItem()->FindItem(pszPath));
        // A missing item and a null text both read as an empty string.
        return p && p->GetText().Get() ? p->GetText().Get() : "";
    }
    std::string Title() { return Label("Title"); }
    void Confirm(uint32_t uUser = 2)
    {
        // Goes straight to the button's handler without any input device. The dialog must hold an
        // item when this is called.
        Gui::BaseItemImpl* pButton = m_Dialog.GetItem()->FindItem("ButtonA");
        Gui::UserEventImpl event(Gui::kGuiEvent_ButtonActivated, pButton, uUser);
        pButton->HandleEvent(&event);
    }

    PopupTest::Fakes m_Fakes;
    FeHelpDialog m_Dialog;
};
} // namespace

TEST_F(HelpDialogTest, ASeenPageShowsOnlyWhenForcedAndShowingMarksItSeen)
{
    EXPECT_TRUE(Show("ScreenMain", false));
    EXPECT_EQ(Title(), "Help.Main.T");
    EXPECT_EQ(Label("ButtonA.TextDescriptive"), "Gui.Common.Okay");
    EXPECT_EQ(g_Marked, (std::vector<std::string>{"2:SeenMain"})) << "criterion completed for the user's gamer";
    EXPECT_STREQ(m_Dialog.GetNarrationEvent().Get(), "SayMain");
    m_Dialog.Close();

    EXPECT_FALSE(Show("ScreenMain", false)) << "seen: not shown";
    EXPECT_FALSE(m_Dialog.GetItem().IsValid());
    EXPECT_TRUE(Show("ScreenMain", true)) << "forced";
    EXPECT_EQ(g_Marked.size(), 1u) << "a forced seen page is not marked again";
    EXPECT_FALSE(Show("Nowhere", true)) << "no such group";
}

TEST_F(HelpDialogTest, AnEmptySeenIdShowsEveryTime)
{
    for (bool bForce : {false, false, true})
    {
        EXPECT_TRUE(Show("Intro", bForce));
        EXPECT_EQ(Title(), "Help.Intro.T");
    }
    EXPECT_TRUE(g_Marked.empty());
}

TEST_F(HelpDialogTest, ListsDropEmptyPiecesAndTurnPagesInPlace)
{
    EXPECT_FALSE(ShowList(nullptr));
    EXPECT_FALSE(ShowList(""));
    EXPECT_FALSE(ShowList(",,"));
    // Five pieces, two of them empty, leave Intro, Aim and Fire.
    ASSERT_TRUE(ShowList("Intro,,Aim,Fire,"));
    ASSERT_EQ(m_Dialog.GetPages().size(), 3u);
    EXPECT_STREQ(m_Dialog.GetPages()[1], "Aim");
    Gui::GridItemImpl* pItem = m_Dialog.GetItem().Get();
    Confirm();
    EXPECT_EQ(Title(), "Help.Aim.T");
    EXPECT_EQ(m_Dialog.GetItem().Get(), pItem) << "same item, no new In clip";
    EXPECT_EQ(PopupTest::Anim().played, (std::vector<std::string>{"In"}));
    EXPECT_EQ(m_Dialog.GetResult(), FeStandardDialog::kResult_Waiting);
    Confirm();
    EXPECT_EQ(Title(), "Help.Fire.T");
    // User 4 presses last although user 2 opened the list, which shows that the result names
    // whoever pressed.
    Confirm(4);
    EXPECT_EQ(m_Dialog.GetResult(), FeStandardDialog::kResult_ButtonA) << "only after the last page";
    EXPECT_EQ(m_Dialog.GetResultUser(), 4);
    EXPECT_TRUE(m_Dialog.GetPages().empty());
    // Three pages give two marks because Intro has no seen id.
    EXPECT_EQ(g_Marked, (std::vector<std::string>{"2:SeenAim", "2:SeenFire"}));
}

TEST_F(HelpDialogTest, SeenPagesInsideAListAreSteppedOverAndASeenFirstPageDropsTheList)
{
    g_Unlocked.insert("SeenAim");
    ASSERT_TRUE(ShowList("Intro,Aim,Missing,Fire"));
    // Each press moves one place along the list even when the content stays, so it takes three
    // presses to get from Intro to Fire.
    Confirm();
    EXPECT_EQ(Title(), "Help.Intro.T") << "Aim seen: the content stays";
    Confirm();
    EXPECT_EQ(Title(), "Help.Intro.T") << "no such page: the content stays";
    Confirm();
    EXPECT_EQ(Title(), "Help.Fire.T");

    g_Unlocked.insert("SeenMain");
    EXPECT_FALSE(ShowList("ScreenMain,Intro"));
    EXPECT_TRUE(m_Dialog.GetPages().empty()) << "the whole list dropped";
}

TEST_F(HelpDialogTest, BackClosesTheWholeList)
{
    ASSERT_TRUE(ShowList("Intro,Aim,Fire"));
    Confirm();
    Gui::UserEventImpl back(30, m_Dialog.GetItem().Get(), 1);
    EXPECT_TRUE(m_Dialog.GetItem()->HandleEvent(&back));
    EXPECT_EQ(m_Dialog.GetResult(), FeStandardDialog::kResult_Cancelled);
    EXPECT_TRUE(m_Dialog.GetPages().empty());
    EXPECT_EQ(m_Dialog.GetPage(), 0);
    // The result is set as soon as back is handled; the item is checked only after the clip has
    // ended and an update has run.
    PopupTest::EndClip();
    Gui::Update();
    EXPECT_FALSE(m_Dialog.GetItem().IsValid());
}
