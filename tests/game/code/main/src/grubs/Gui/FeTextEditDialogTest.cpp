// The text input dialog on a test layout: a text edit and two plain
// buttons inside "ScreenTextInput"; button and back events are sent as the
// buttons and the GUI's back would send them.
#include "GuiTestSupport.h"
#include "NullTextEditGraphics.h"
#include "PopupTestSupport.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeTextEditDialog.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "script/ScriptDatum.h"

namespace
{
// Types of the events the callback received, in order. A global, because the hook is a plain
// function pointer and cannot carry state.
std::vector<int32_t> g_Calls;
// What Callback returns: true claims the event, which for an insertion refuses the text.
bool g_bVeto = false;
bool Callback(Gui::BaseItemImpl*, Gui::BaseEventImpl* pEvent)
{
    g_Calls.push_back(pEvent->GetType());
    return g_bVeto;
}

// The text edit's record after its base fields: no prompt, size 15, white
// on nothing, centred, 32 characters.
GuiTest::ItemSpec TextEditSpec()
{
    GuiTest::ItemSpec spec = GuiTest::Item("TextEditItemImpl", "TextInput", 0x7, {300.0f, 30.0f});
    // The fields follow one another without names, so the order and width of these writes must
    // match what the text edit reads.
    spec.extra.U32(0);
    spec.extra.U8(15);
    const uint8_t aText[4] = {255, 255, 255, 255};
    const uint8_t aBack[4] = {0, 0, 0, 0};
    spec.extra.Colour(aText);
    spec.extra.Colour(aBack);
    spec.extra.U32(Gui::Hash::Of("Middle"));
    // The layout allows 32 characters; the dialog's own limit of 12 must replace it, which the
    // first test checks.
    spec.extra.U32(32);
    return spec;
}

// All the tests drive the one global dialog, so each has to leave it closed. The fixture brings up
// script data, input and a keyboard source as well as the GUI.
class TextEditDialogTest : public GuiTest::CoreFixture
{
protected:
    void SetUp() override
    {
        Script::Datum::Init();
        InputSystem::Init();
        m_pKeyboard = QorPtr<InputSource>(new InputSource("Keyboard", InputSystem::FindDevice("Keyboard")));
        InputSystem::AddSource(m_pKeyboard.Get());
        // Set before any layout is loaded, so that a text edit created from it gets graphics that
        // draw nothing.
        Gui::SetTextEditGraphicsFactory([]() -> Gui::TextEditGraphics* { return new GuiTest::NullTextEditGraphics; });
        g_Calls.clear();
        g_bVeto = false;
        GuiTest::CoreFixture::SetUp();
        FeRegisterButtonKinds();
        // The order of the children fixes the numbers that Selected returns: 0 is the text field,
        // 1 is ButtonA and 2 is ButtonB.
        ASSERT_TRUE(GuiTest::LoadLayout(
            {{"ScreenTextInput", GuiTest::Item("GridItemImpl", "ScreenTextInput", 0x3, {400.0f, 200.0f},
                                               {TextEditSpec(),
                                                GuiTest::Item("BaseItemImpl", "ButtonA", 0x7),
                                                GuiTest::Item("BaseItemImpl", "ButtonB", 0x7)})}}));
    }
    void TearDown() override
    {
        // The dialog outlives the fixture, so its item is closed while the GUI is still running.
        Dialog().Close();
        GuiTest::CoreFixture::TearDown();
        Gui::SetTextEditGraphicsFactory(nullptr);
        // The fixture lets go of its keyboard source before the input system is cleared.
        m_pKeyboard = nullptr;
        InputSystem::Clear();
        Gui::DataLibImplFree();
        Script::Datum::Term();
    }
    static FeTextEditDialog& Dialog() { return g_FeTextEditDialog; }
    // Searches under the item that is open now, so the dialog must be open, and a pointer obtained
    // earlier must not be used for a dialog shown later. Dotted paths such as
    // "ButtonA.TextDescriptive" reach nested children.
    static Gui::BaseItemImpl* Child(const char* pszName) { return Dialog().GetItem()->FindItem(pszName); }
    static Gui::TextEditItemImpl* Edit() { return Gui::Cast<Gui::TextEditItemImpl>(Child("TextInput")); }
    // Opens for user 1 with the text "Grub", a limit of 12 and focus forced to the field; the
    // tests vary only the cancelling and the callback.
    static void Show(bool bCancellable, Gui::HookFunction pfnCallback = nullptr)
    {
        Dialog().Show(1, "Gui.Name.Title", "Grub", "Gui.Name.Prompt", "Gui.Name.Description", "", "", pfnCallback, 12,
                      bCancellable, true);
    }
    // The pressing user is passed separately because it need not be user 1, for whom the dialog
    // was opened.
    static void Press(const char* pszButton, uint32_t uUser)
    {
        Gui::UserEventImpl event(Gui::kGuiEvent_ButtonActivated, Child(pszButton), uUser);
        Child(pszButton)->HandleEvent(&event);
    }
    static void Back(uint32_t uUser)
    {
        // Back is addressed to the dialog's own item and not to one of its children.
        Gui::UserEventImpl event(30, Dialog().GetItem().Get(), uUser);
        Dialog().GetItem()->HandleEvent(&event);
    }
    static int32_t Selected(uint32_t uUser) { return Dialog().GetItem()->GetSelectedIndex(uUser); }

    QorPtr<InputSource> m_pKeyboard;
};
} // namespace

TEST_F(TextEditDialogTest, ShowSetsTheFieldAndWaits)
{
    Show(false);
    EXPECT_EQ(Dialog().GetResult(), FeTextEditDialog::kResult_Waiting);
    EXPECT_TRUE(Dialog().IsActive());
    EXPECT_EQ(Dialog().GetUser(), 1);
    ASSERT_NE(Edit(), nullptr);
    EXPECT_STREQ(Edit()->GetText(), "Grub");
    EXPECT_STREQ(Edit()->GetPrompt(), "Gui.Name.Prompt") << "no language table: the key itself";
    EXPECT_EQ(Edit()->GetMaxLength(), 12u);
    // The mask has all eight low bits set although the dialog was opened for user 1, which is in
    // line with users 2 and 3 closing it in other tests.
    EXPECT_EQ(Dialog().GetItem()->GetUserMask(), 255u);
    EXPECT_EQ(Selected(1), 0) << "forced focus on the field";
}

TEST_F(TextEditDialogTest, ButtonsCloseWithOrWithoutTheText)
{
    struct Row
    {
        const char* pszButton;
        int32_t nResult;
        const char* pszText;
    };
    // Both rows type the same text: ButtonA throws it away and leaves an empty result, while
    // ButtonB hands it over.
    const Row aRows[] = {{"ButtonA", FeTextEditDialog::kResult_ButtonA, ""},
                         {"ButtonB", FeTextEditDialog::kResult_ButtonB, "Grubby"}};
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.pszButton);
        Show(false);
        Edit()->SetText("Grubby");
        Press(row.pszButton, 3);
        // Result, text and user are read after the dialog has closed, so closing must not reset
        // them.
        EXPECT_EQ(Dialog().GetResult(), row.nResult);
        EXPECT_STREQ(Dialog().GetText(), row.pszText);
        EXPECT_EQ(Dialog().GetUser(), 3) << "the user who closed it";
        EXPECT_FALSE(Dialog().IsActive());
        // Lets the GUI process the closed item before the next row opens the dialog again.
        Gui::Update();
    }
}

TEST_F(TextEditDialogTest, BackCancelsOnlyWhenCancellableAndNotEditing)
{
    Show(true);
    Edit()->BeginEditing(true);
    // This is the same call as the one after EndEditing, so only the editing state can explain the
    // different outcome.
    Back(2);
    EXPECT_EQ(Dialog().GetResult(), FeTextEditDialog::kResult_Waiting) << "typing: back is ignored";
    Edit()->EndEditing();
    Back(2);
    EXPECT_EQ(Dialog().GetResult(), FeTextEditDialog::kResult_Cancelled);
    EXPECT_EQ(Dialog().GetUser(), 2);
    EXPECT_FALSE(Dialog().IsActive());

    // The dialog is opened afresh, so the cancelled result must give way to waiting before the
    // second back is tried.
    Show(false);
    Back(2);
    EXPECT_EQ(Dialog().GetResult(), FeTextEditDialog::kResult_Waiting) << "not cancellable";
    EXPECT_TRUE(Dialog().IsActive());
}

TEST_F(TextEditDialogTest, EditingLocksTheButtonsAndItsEndChoosesTheFocus)
{
    Show(false);
    Edit()->BeginEditing(true);
    // While the field is edited, the pump brings the focus back to it.
    Gui::ListItem(Dialog().GetItem().Get()).SetSelectedItem(1, Child("ButtonA"));
    Gui::Update();
    EXPECT_EQ(Selected(1), 0);
    // Besides holding the focus, editing makes both buttons inactive, so they cannot be chosen
    // while text is typed.
    EXPECT_FALSE(Child("ButtonA")->AreAnyFlags(Gui::kBaseFlag_Active));
    EXPECT_FALSE(Child("ButtonB")->AreAnyFlags(Gui::kBaseFlag_Active));
    Edit()->EndEditing();
    // Ending the edit reactivates the buttons at once, with no pump in between.
    EXPECT_TRUE(Child("ButtonA")->AreAnyFlags(Gui::kBaseFlag_Active));
    // The field still holds "Grub" from Show, so the focus moves on to index 2.
    EXPECT_EQ(Selected(1), 2) << "with text: button B";
    // The field is emptied before a second edit because the focus is chosen when editing ends,
    // from the text held then.
    Edit()->SetText("");
    Edit()->BeginEditing(true);
    Edit()->EndEditing();
    EXPECT_EQ(Selected(1), 1) << "empty: button A";
}

TEST_F(TextEditDialogTest, TheCallbackDecidesInsertionsAndHearsChanges)
{
    Show(false, &Callback);
    Gui::UserEventImpl insert(Gui::TextEditItemImpl::kEvent_Insert, Edit(), 1);
    g_bVeto = true;
    // HandleEvent passes the callback's answer through: true while it vetoes, false once it does
    // not.
    EXPECT_TRUE(Edit()->HandleEvent(&insert));
    g_bVeto = false;
    EXPECT_FALSE(Edit()->HandleEvent(&insert));
    Gui::UserEventImpl changed(Gui::TextEditItemImpl::kEvent_Changed, Edit(), 1);
    Edit()->HandleEvent(&changed);
    // Two insertions were asked about and one change was reported; the vetoed insertion is
    // recorded too, since Callback logs before it answers.
    EXPECT_EQ(g_Calls, (std::vector<int32_t>{27, 27, 28}));
    Dialog().Close();
    // The new dialog is given no callback and must not keep the previous one.
    Show(false);
    EXPECT_FALSE(Edit()->HandleEvent(&insert)) << "no callback: not handled";
}

// A second request while the dialog is open replaces it: the first item is
// killed, not left on the screen without an owner.
TEST_F(TextEditDialogTest, ASecondShowReplacesTheOpenDialog)
{
    Show(false);
    // This extra hold keeps the first item alive through the second Show, so its flags can still
    // be read and its address cannot be reused by the new item.
    Gui::BaseItem first(Dialog().GetItem().Get());
    Show(true);
    EXPECT_NE(Dialog().GetItem().Get(), first.Get());
    EXPECT_TRUE(first->AreAnyFlags(Gui::kBaseFlag_KillPending));
    // With no handler left, later events on the old item cannot reach the dialog, which by now
    // belongs to the new one.
    EXPECT_EQ(first->GetHandler(), nullptr);
    // Dropped before the pump so that the old item can really go; the waiting result then shows
    // that its end did not touch the new dialog.
    first = nullptr;
    Gui::Update();
    EXPECT_EQ(Dialog().GetResult(), FeTextEditDialog::kResult_Waiting);
    Dialog().Cancel();
    EXPECT_EQ(Dialog().GetResult(), FeTextEditDialog::kResult_Cancelled);
}

TEST_F(TextEditDialogTest, TitleLabelsAndDescriptionShowAndTypingDisablesTheButtonLooks)
{
    PopupTest::Fakes fakes;
    // Frees the plain layout loaded by SetUp, so that "ScreenTextInput" now means the version with
    // a title and real menu buttons.
    Gui::DataLibImplFree();
    ASSERT_TRUE(GuiTest::LoadLayout(
        {{"ScreenTextInput",
          GuiTest::Item("GridItemImpl", "ScreenTextInput", 0x3, {400.0f, 200.0f},
                        {PopupTest::Text("Title"), PopupTest::Flow("FormationHint1"), TextEditSpec(),
                         PopupTest::MenuButton("ButtonA", "FEButtonWhite"),
                         PopupTest::MenuButton("ButtonB", "FEButtonWhite")})}}));
    Dialog().Show(0, "Gui.Name.Title", "", "", "Gui.Name.Description", "Gui.Cancel", "Gui.Okay", nullptr, 12, true,
                  false);
    // Gives an empty string for a child that is not a text item or has no text, so a mistake shows
    // up as a failed comparison.
    auto text = [](const char* pszPath) {
        const Gui::TextItemImpl* p = Gui::Cast<Gui::TextItemImpl>(Child(pszPath));
        return std::string(p && p->GetText().Get() ? p->GetText().Get() : "");
    };
    EXPECT_EQ(text("Title"), "Gui.Name.Title");
    EXPECT_EQ(text("ButtonA.TextDescriptive"), "Gui.Cancel");
    EXPECT_EQ(text("ButtonB.TextDescriptive"), "Gui.Okay");
    EXPECT_TRUE(Gui::Cast<Gui::FlowItemImpl>(Child("FormationHint1"))->GetText().IsEmpty())
        << "no language table: the description's id has no text";
    // Writes one entry per button: plus or minus for the look being enabled, then the body's mesh
    // name and a space. Two enabled white buttons give "+FEButtonWhite +FEButtonWhite ".
    auto looks = [] {
        std::string s;
        for (const char* pszButton : {"ButtonA", "ButtonB"})
        {
            const FeButtonItemImpl* p = FeAsMenuButton(Child(pszButton));
            const auto* pBody = Gui::Cast<Gui::MeshItemImpl>(Child((std::string(pszButton) + ".BoxButton").c_str()));
            s += std::string(p && p->IsLookEnabled() ? "+" : "-") + (pBody ? pBody->GetMeshName().Get() : "") + " ";
        }
        return s;
    };
    EXPECT_EQ(looks(), "+FEButtonWhite +FEButtonWhite ");
    Edit()->BeginEditing(true);
    EXPECT_EQ(looks(), "-FEButtonGrey -FEButtonGrey ") << "typing: both show the disabled look";
    Edit()->EndEditing();
    EXPECT_EQ(looks(), "+FEButtonWhite +FEButtonWhite ");
}
