// The standard dialog on test layouts "StandardDialog0" to "StandardDialog3"
// with a fake pop-up animation: the layout each show chooses, results and
// their users, the closing clip, input locked while clips play, narration
// groups and events.
#include <string>
#include <vector>

#include "PopupTestSupport.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "support/AssertCatcher.h"

namespace
{
// One log for sounds and narration, in call order, so a test can check that an event is stopped
// before its group is unloaded.
std::vector<std::string> g_Audio;

// The four layouts have the same children, three buttons each, so the item's name tells which one
// was chosen. A failed ASSERT here leaves only this helper; SetUp goes on.
void LoadDialogLayouts()
{
    std::vector<std::pair<const char*, GuiTest::ItemSpec>> items;
    for (const char* pszName : {"StandardDialog0", "StandardDialog1", "StandardDialog2", "StandardDialog3"})
        items.push_back({pszName, GuiTest::Item("GridItemImpl", pszName, 0x3, {400.0f, 300.0f},
                                                {PopupTest::Text("Title"), PopupTest::Flow("Body"),
                                                 PopupTest::Button("ButtonA"), PopupTest::Button("ButtonB"),
                                                 PopupTest::Button("ButtonC")})});
    ASSERT_TRUE(GuiTest::LoadLayout(items));
}

// Holds one dialog that can be shown repeatedly, and records its sounds. Tests move time by hand:
// Opened() or EndClip() ends the fake clip, and the dialog notices at the next Gui::Update().
class StandardDialogTest : public GuiTest::CoreFixture
{
protected:
    void SetUp() override
    {
        GuiTest::CoreFixture::SetUp();
        LoadDialogLayouts();
        g_Audio.clear();
        FeSetSoundHook([](const char* psz) { g_Audio.push_back(std::string("play ") + psz); });
        FeNarrationHooks hooks;
        hooks.pfnLoadGroup = [](const char* psz) { g_Audio.push_back(std::string("load ") + psz); };
        hooks.pfnUnloadGroup = [](const char* psz) { g_Audio.push_back(std::string("unload ") + psz); };
        hooks.pfnStopEvent = [](const char* psz) { g_Audio.push_back(std::string("stop ") + psz); };
        FeSetNarrationHooks(hooks);
        // The lock state before a dialog is shown. Tests compare against it rather than assuming
        // that input starts unlocked.
        m_bLocked = Gui::IsUserInputLocked(0);
    }
    void TearDown() override
    {
        // Deleted while the GUI and the hooks are still in place, since the destructor stops the
        // narration event and unloads the group through them. After a test has deleted the dialog
        // itself, this deletes null, which does nothing.
        delete m_pDialog;
        m_pDialog = nullptr;
        GuiTest::CoreFixture::TearDown();
        // Hooks outlive a test, so they are reset here to keep later tests from writing to this
        // log.
        FeSetNarrationHooks(FeNarrationHooks());
        FeSetSoundHook(nullptr);
        Gui::DataLibImplFree();
    }
    void Show(const char* pszA, const char* pszB, const char* pszC, bool bCancellable = true,
              int32_t nHighlight = FeStandardDialog::kHighlight_Default, const char* pszEvent = nullptr,
              const char* pszGroup = nullptr)
    {
        Dialog().Show(Gui::ListItem(Gui::GetMainItem().Get()), 255, "Gui.Title", "Gui.Body", pszA, pszB, pszC,
                      bCancellable, nHighlight, pszEvent, pszGroup);
    }
    FeStandardDialog& Dialog() { return *m_pDialog; }
    Gui::BaseItemImpl* Child(const char* pszPath) { return Dialog().GetItem()->FindItem(pszPath); }
    // Without an Out clip the dialog drops its item during this event, so the item must not be
    // read through the dialog afterwards.
    void Press(const char* pszButton, uint32_t uUser)
    {
        Gui::UserEventImpl event(Gui::kGuiEvent_ButtonActivated, Child(pszButton), uUser);
        Child(pszButton)->HandleEvent(&event);
    }
    // Event 30 goes to the dialog's item itself. The result tells whether it was consumed, which
    // is also true when the dialog refuses to close.
    bool Back(uint32_t uUser)
    {
        Gui::UserEventImpl event(30, Dialog().GetItem().Get(), uUser);
        return Dialog().GetItem()->HandleEvent(&event);
    }
    std::string Label(const char* pszPath)
    {
        const Gui::TextItemImpl* p = Gui::Cast<Gui::TextItemImpl>(Child(pszPath));
        return p && p->GetText().Get() ? p->GetText().Get() : "";
    }
    // The "In" clip has ended and been seen.
    void Opened()
    {
        // Ending the clip changes nothing by itself; the dialog reacts in the update that follows.
        PopupTest::EndClip();
        Gui::Update();
    }
    bool Locked() const { return Gui::IsUserInputLocked(0); }

    PopupTest::Fakes m_Fakes;
    // On the heap so that a test can delete it and watch what the destructor does.
    FeStandardDialog* m_pDialog = new FeStandardDialog;
    bool m_bLocked = false;
};
} // namespace

// Texts are read in the order A, B, C, and the first empty one ends the count. With "Gui.Yes", ""
// and "Gui.Maybe" the one-button layout is chosen and the third text is dropped.
TEST_F(StandardDialogTest, TheFirstAbsentButtonTextChoosesTheLayout)
{
    struct Row
    {
        const char *pszA, *pszB, *pszC, *pszLayout;
        std::vector<std::string> labels; // A, B, C
    };
    const Row aRows[] = {
        {"Gui.Yes", "Gui.No", "Gui.Maybe", "StandardDialog3", {"Gui.Yes", "Gui.No", "Gui.Maybe"}},
        {"Gui.Yes", "Gui.No", "", "StandardDialog2", {"Gui.Yes", "Gui.No", ""}},
        {"Gui.Yes", "", "Gui.Maybe", "StandardDialog1", {"Gui.Yes", "", ""}},
        {"", "Gui.No", "Gui.Maybe", "StandardDialog0", {"", "", ""}},
    };
    // The dialog is not closed between rows, so each Show after the first also replaces an open
    // dialog.
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.pszLayout);
        Show(row.pszA, row.pszB, row.pszC);
        ASSERT_TRUE(Dialog().GetItem().IsValid());
        EXPECT_EQ(uint32_t(Dialog().GetItem()->GetName()), uint32_t(Gui::Hash(row.pszLayout)));
        EXPECT_EQ(Dialog().GetResult(), FeStandardDialog::kResult_Waiting);
        EXPECT_EQ(Dialog().GetResultUser(), -1);
        EXPECT_TRUE(Dialog().IsActive());
        EXPECT_EQ(Label("Title"), "Gui.Title") << "no language table: the key itself";
        EXPECT_STREQ(Gui::Cast<Gui::FlowItemImpl>(Child("Body"))->GetText().Get(), "Gui.Body");
        EXPECT_EQ(Label("ButtonA.TextDescriptive"), row.labels[0]);
        EXPECT_EQ(Label("ButtonB.TextDescriptive"), row.labels[1]);
        EXPECT_EQ(Label("ButtonC.TextDescriptive"), row.labels[2]);
    }
}

// Each way of closing sets the result and user at once, while the item stays until the Out clip
// has ended. The same dialog is then shown again for the next row.
TEST_F(StandardDialogTest, ButtonsAndBackCloseThroughTheOutClipWithTheirResult)
{
    struct Row
    {
        const char* pszButton; // null: back
        int32_t nResult;
    };
    const Row aRows[] = {{"ButtonA", FeStandardDialog::kResult_ButtonA},
                         {"ButtonB", FeStandardDialog::kResult_ButtonB},
                         {"ButtonC", FeStandardDialog::kResult_ButtonC},
                         {nullptr, FeStandardDialog::kResult_Cancelled}};
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.nResult);
        Show("Gui.Yes", "Gui.No", "Gui.Maybe");
        Opened();
        EXPECT_EQ(Locked(), m_bLocked) << "the In clip over: input back";
        // Keeps the item alive after the dialog lets go of it, so its parent can still be checked.
        Gui::BaseItem item(Dialog().GetItem().Get());
        if (row.pszButton)
            Press(row.pszButton, 3);
        else
            EXPECT_TRUE(Back(3));
        EXPECT_EQ(Dialog().GetResult(), row.nResult);
        EXPECT_EQ(Dialog().GetResultUser(), 3);
        EXPECT_EQ(PopupTest::Anim().played.back(), "Out");
        EXPECT_TRUE(Locked()) << "input locked while the Out clip plays";
        // An update with the clip still running must not end the dialog.
        Gui::Update();
        EXPECT_TRUE(Dialog().IsActive()) << "still flying out";
        PopupTest::EndClip();
        Gui::Update();
        EXPECT_FALSE(Dialog().GetItem().IsValid()) << "killed when Out ended";
        EXPECT_EQ(item->GetParentImpl(), nullptr);
        EXPECT_EQ(Locked(), m_bLocked);
        EXPECT_EQ(Dialog().GetResult(), row.nResult) << "the result stays after closing";
    }
}

TEST_F(StandardDialogTest, BackOnANonCancellableDialogIsSwallowed)
{
    Show("Gui.Yes", "", "", false);
    Opened();
    // Consumed but without effect: neither the result nor the user changes, and the dialog stays
    // open.
    EXPECT_TRUE(Back(1));
    EXPECT_EQ(Dialog().GetResult(), FeStandardDialog::kResult_Waiting);
    EXPECT_EQ(Dialog().GetResultUser(), -1);
    EXPECT_TRUE(Dialog().IsActive());
    Gui::BaseItemImpl* pOther = Child("Title");
    Gui::UserEventImpl event(Gui::kGuiEvent_ButtonActivated, pOther, 1);
    // The title is a child of the dialog but not one of its buttons, so the handler leaves the
    // event to others.
    EXPECT_FALSE(Dialog().HandleEvent(Dialog().GetItem().Get(), &event)) << "not a button of the dialog";
}

TEST_F(StandardDialogTest, TheClipPlacesTheItemAtTheLocatorWhileInputIsLocked)
{
    Show("Gui.Yes", "", "");
    EXPECT_TRUE(Locked());
    Gui::ListItemImpl* pMain = Gui::GetMainItem().Get();
    const int32_t nIndex = pMain->IndexOf(Dialog().GetItem().Get());
    // No update has run since Show, so the first placement is made by Show itself.
    EXPECT_FLOAT_EQ(pMain->GetChildTransform(nIndex).GetTranslation().x, 10.0f);
    PopupTest::Anim().locator = {30.0f, 40.0f};
    Gui::Update();
    EXPECT_FLOAT_EQ(pMain->GetChildTransform(nIndex).GetTranslation().y, 40.0f) << "copied every pump";
    EXPECT_TRUE(Locked());
    Opened();
    EXPECT_FLOAT_EQ(pMain->GetChildTransform(nIndex).GetTranslation().y, 0.0f) << "placement cleared at the end";
    EXPECT_EQ(Locked(), m_bLocked);
}

// The first dialog's In clip is still running when the second Show comes. It is stopped without an
// Out clip, and its lock must be returned or input would stay locked after the second clip ends.
TEST_F(StandardDialogTest, ShowOverAnOpenDialogReplacesItWithoutItsOutClip)
{
    Show("Gui.Yes", "", "");
    Gui::BaseItem first(Dialog().GetItem().Get());
    Show("Gui.Yes", "Gui.No", "");
    EXPECT_EQ(PopupTest::Anim().played, (std::vector<std::string>{"In", "In"}));
    EXPECT_NE(Dialog().GetItem().Get(), first.Get());
    Gui::Update();
    EXPECT_EQ(first->GetParentImpl(), nullptr) << "the first item killed";
    Opened();
    EXPECT_EQ(Locked(), m_bLocked) << "one lock per clip: the stopped one gave its lock back";
}

TEST_F(StandardDialogTest, WithoutAnOutClipOrMeshTheItemGoesAtOnce)
{
    // With only an In clip there is nothing to play on closing, so the item is gone right after
    // the press, without an update.
    PopupTest::Anim().clips = {"In"};
    Show("Gui.Yes", "", "");
    Opened();
    Press("ButtonA", 0);
    EXPECT_FALSE(Dialog().GetItem().IsValid());
    EXPECT_EQ(Dialog().GetResult(), FeStandardDialog::kResult_ButtonA);

    FeStandardDialog noMesh;
    // From here no animation can be made, so this second dialog opens without a clip and takes no
    // lock.
    PopupTest::Anim().bCanMake = false;
    noMesh.Show(Gui::ListItem(Gui::GetMainItem().Get()), 255, "T", "B", "Gui.Yes", "", "", true, 0, nullptr, nullptr);
    EXPECT_EQ(noMesh.GetResult(), FeStandardDialog::kResult_Waiting);
    EXPECT_EQ(Locked(), m_bLocked) << "no clip, no lock";
    Gui::UserEventImpl back(30, noMesh.GetItem().Get(), 2);
    noMesh.GetItem()->HandleEvent(&back);
    EXPECT_FALSE(noMesh.GetItem().IsValid());
    EXPECT_EQ(noMesh.GetResult(), FeStandardDialog::kResult_Cancelled);
}

TEST_F(StandardDialogTest, CloseAndMissingLayouts)
{
    Show("Gui.Yes", "", "");
    // Close skips the Out clip: the item goes at once, the result becomes kResult_Cancelled, and
    // the lock of the running In clip is returned.
    Dialog().Close();
    EXPECT_FALSE(Dialog().GetItem().IsValid());
    EXPECT_EQ(Dialog().GetResult(), FeStandardDialog::kResult_Cancelled);
    EXPECT_EQ(Locked(), m_bLocked) << "the In clip stopped";
    EXPECT_FALSE(Dialog().IsActive());

    // Drops the loaded layouts, so the next Show finds none. It ends with kResult_Invalid, which
    // differs from a cancelled dialog.
    Gui::DataLibImplFree();
    AssertCatcher reports;
    Show("Gui.Yes", "", "");
    EXPECT_EQ(Dialog().GetResult(), FeStandardDialog::kResult_Invalid) << "no layout";
    EXPECT_FALSE(Dialog().IsActive());
}

TEST_F(StandardDialogTest, HighlightSelectsTheButtonForEveryUser)
{
    Show("Gui.Yes", "Gui.No", "", true, FeStandardDialog::kHighlight_ButtonB);
    // A plain pointer, good only until the next Show replaces the item.
    Gui::GridItemImpl* pItem = Dialog().GetItem().Get();
    for (uint32_t uUser = 0; uUser < Gui::kMaxUsers; ++uUser)
        EXPECT_EQ(pItem->GetSelectedIndex(uUser), pItem->IndexOf(Child("ButtonB")));
    Show("Gui.Yes", "Gui.No", "", true, FeStandardDialog::kHighlight_Default);
    // The default highlight selects nothing, so the index is -1.
    EXPECT_EQ(Dialog().GetItem()->GetSelectedIndex(0), -1);

    AssertCatcher reports;
    Show("Gui.Yes", "", "", true, FeStandardDialog::kHighlight_ButtonC);
    EXPECT_TRUE(reports.Saw("kHighlight_ButtonA")) << "highlight naming an absent button";
    reports.Clear();
    // All three buttons are present, so the report can only be about the value 7 itself.
    Show("Gui.Yes", "Gui.No", "Gui.Maybe", true, 7);
    EXPECT_TRUE(reports.Saw("unhandled default highlight value in standard dialog"));
}

// A group is loaded when it differs from the current one and stays loaded across shows and Close.
// An event is stopped as soon as it is replaced or the dialog closes.
TEST_F(StandardDialogTest, NarrationGroupsStayLoadedAndEventsStop)
{
    Show("Gui.Yes", "", "", true, 0, "Say1", "Bank");
    Show("Gui.Yes", "", "", true, 0, "Say2", "Bank");
    EXPECT_EQ(g_Audio, (std::vector<std::string>{"load Bank", "play Say1", "stop Say1", "play Say2"}))
        << "the same group twice loaded once";
    EXPECT_STREQ(Dialog().GetNarrationGroup(), "Bank");
    g_Audio.clear();
    Show("Gui.Yes", "", "");
    // The order matters here: the event is stopped before the group is unloaded.
    EXPECT_EQ(g_Audio, (std::vector<std::string>{"stop Say2", "unload Bank"})) << "no group unloads the previous";
    EXPECT_TRUE(Dialog().GetNarrationGroup().IsEmpty());
    EXPECT_TRUE(Dialog().GetNarrationEvent().IsEmpty());

    g_Audio.clear();
    Show("Gui.Yes", "", "", true, 0, "Say3", "Other");
    Dialog().Close();
    EXPECT_EQ(g_Audio, (std::vector<std::string>{"load Other", "play Say3", "stop Say3"}))
        << "the group stays loaded after Close";
    g_Audio.clear();
    // "Say3" was already stopped by Close, and the destructor stops it once more before it unloads
    // the group.
    delete m_pDialog;
    m_pDialog = nullptr;
    EXPECT_EQ(g_Audio, (std::vector<std::string>{"stop Say3", "unload Other"})) << "the destructor unloads it";
}

// The event comes first and the group last in the arguments, but the group is loaded before the
// event is played.
TEST_F(StandardDialogTest, SetContentReplacesTextsOfAnOpenDialogOnly)
{
    Dialog().SetContent("Say", "Gui.T2", "Gui.B2", "Bank");
    EXPECT_TRUE(g_Audio.empty()) << "closed: nothing";
    EXPECT_FALSE(Dialog().GetItem().IsValid());

    Show("Gui.Yes", "", "");
    Dialog().SetContent("Say", "Gui.T2", "Gui.B2", "Bank");
    EXPECT_EQ(Label("Title"), "Gui.T2");
    EXPECT_STREQ(Gui::Cast<Gui::FlowItemImpl>(Child("Body"))->GetText().Get(), "Gui.B2");
    EXPECT_EQ(Label("ButtonA.TextDescriptive"), "Gui.Yes") << "buttons stay";
    EXPECT_EQ(g_Audio, (std::vector<std::string>{"load Bank", "play Say"}));
    EXPECT_EQ(Dialog().GetResult(), FeStandardDialog::kResult_Waiting);
}

// Empty hooks stand for missing sound. The name is not kept, so a group that was never loaded
// isn't taken for a loaded one later.
TEST(StandardDialogSound, WithoutSoundResourcesNoGroupIsRemembered)
{
    FeSetNarrationHooks(FeNarrationHooks());
    FeStandardDialog dialog;
    dialog.SetNarrationGroup("Bank");
    EXPECT_TRUE(dialog.GetNarrationGroup().IsEmpty());
}

using PopupScreenStack = GuiTest::CoreFixture;

TEST_F(PopupScreenStack, PushAndPopOnlyTheTop)
{
    Gui::ListItemImpl* pMain = Gui::GetMainItem().Get();
    auto* pA = new GuiTest::ProbeItemImpl;
    // The screen is pushed by name, so the probe needs its name and its place under the main item
    // first.
    pA->SetName("PopA");
    pMain->AddChild(pA);
    const uint32_t uDepth = FeGetScreenDepth();
    FePushPopupScreen(Gui::ListItem(pMain), "PopA");
    EXPECT_EQ(FeGetScreenDepth(), uDepth + 1);
    EXPECT_EQ(FeGetScreen(uDepth), pA);
    FePopPopupScreen("Other");
    EXPECT_EQ(FeGetScreenDepth(), uDepth + 1) << "not the top: nothing";
    FePopPopupScreen("PopA");
    EXPECT_EQ(FeGetScreenDepth(), uDepth);
    {
        AssertCatcher reports;
        // The stack holds 32 screens. Pushing 33 times overflows it whatever the starting depth,
        // and the same screen may be pushed repeatedly.
        for (int i = 0; i < 33; ++i)
            FePushPopupScreen(Gui::ListItem(pMain), "PopA");
        EXPECT_TRUE(reports.Saw("out of space in the screen stack"));
        EXPECT_EQ(FeGetScreenDepth(), 32u);
        while (FeGetScreenDepth() > uDepth)
            FePopPopupScreen("PopA");
        // One pop more than there were pushes: it is reported.
        FePopPopupScreen("PopA");
        EXPECT_TRUE(reports.Saw("Something bad has happened"));
    }
    pMain->RemoveChild(pA);
}
