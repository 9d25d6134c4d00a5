// The chat window's history, scrolling and typed lines on a test layout
// with its text edit; received markup is shown as text.
#include <string>

#include "FlowTestStyles.h"
#include "GuiTestSupport.h"
#include "PopupTestSupport.h"
#include "NullTextEditGraphics.h"
#include "grubs/Gui/FePCTextChatDialog.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "script/ScriptDatum.h"

namespace
{
// Runs the chat window over small test layouts and checks how its history is trimmed, scrolled,
// typed into and turned into markup. TextChatTest provides a text edit and arrows but no flow
// item, so its tests watch the history and GetLast. TextChatFlowTest swaps in a layout with a flow
// item, so its tests can read the text that was laid out. Messages enter through AddMessage, often
// by way of Add, and typed lines leave through TakePending.
class TextChatTest : public GuiTest::CoreFixture
{
protected:
    void SetUp() override
    {
        Script::Datum::Init();
        InputSystem::Init();
        for (const char* psz : {"NavigateUp", "NavigateDown", "NavigateScrollUp", "NavigateScrollDown"})
            InputSystem::AddChannel(psz);
        m_pKeyboard = QorPtr<InputSource>(new InputSource("Keyboard", InputSystem::FindDevice("Keyboard")));
        InputSystem::AddSource(m_pKeyboard.Get());
        // Set before the layout is loaded, so that the text edit gets graphics that need no
        // renderer.
        Gui::SetTextEditGraphicsFactory([]() -> Gui::TextEditGraphics* { return new GuiTest::NullTextEditGraphics; });
        GuiTest::CoreFixture::SetUp();
        GuiTest::ItemSpec edit = GuiTest::Item("TextEditItemImpl", "TextInput", 0x7, {300.0f, 30.0f});
        // These fields are read back in the order they are written, so none can be moved or left
        // out.
        edit.extra.U32(0);
        edit.extra.U8(15);
        const uint8_t aColour[4] = {255, 255, 255, 255};
        edit.extra.Colour(aColour);
        edit.extra.Colour(aColour);
        edit.extra.U32(Gui::Hash::Of("Left"));
        edit.extra.U32(32);
        ASSERT_TRUE(GuiTest::LoadLayout(
            {{"ScreenTextChat", GuiTest::Item("GridItemImpl", "ScreenTextChat", 0x3, {400.0f, 300.0f},
                                              {edit, GuiTest::Item("BaseItemImpl", "ArrowUp", 0x7),
                                               GuiTest::Item("BaseItemImpl", "ArrowDown", 0x7)})}}));
    }
    void TearDown() override
    {
        // The chat is a member and outlives this method, so it lets go of its item while the GUI
        // core still stands.
        m_Chat.Close();
        GuiTest::CoreFixture::TearDown();
        Gui::SetTextEditGraphicsFactory(nullptr);
        // The fixture's own reference to the keyboard is dropped before the input system is
        // cleared.
        m_pKeyboard = nullptr;
        InputSystem::Clear();
        Gui::DataLibImplFree();
        Script::Datum::Term();
    }
    void Add(uint32_t uCount)
    {
        for (uint32_t u = 0; u < uCount; ++u)
            m_Chat.AddMessage(FePCTextChatDialog::kChatGeneral, 1, ("line " + std::to_string(m_uNext++)).c_str(),
                              "Ann");
    }
    Gui::TextEditItemImpl* Edit() const
    {
        // Needs an open window, as the item is used without a check.
        return Gui::Cast<Gui::TextEditItemImpl>(m_Chat.GetItem()->FindItem("TextInput"));
    }

    QorPtr<InputSource> m_pKeyboard;
    FePCTextChatDialog m_Chat;
    uint32_t m_uNext = 0;
};
} // namespace

TEST_F(TextChatTest, TheHistoryKeepsTheNewest257)
{
    Add(258);
    ASSERT_EQ(m_Chat.GetHistory().size(), 257u);
    EXPECT_EQ(m_Chat.GetHistory().front().text, XString("line 1"));
    EXPECT_EQ(m_Chat.GetHistory().back().text, XString("line 257"));
}

TEST_F(TextChatTest, TheViewFollowsOnlyFromTheEndAndStopsAt22)
{
    Add(30);
    m_Chat.Open(0x1, 0);
    ASSERT_TRUE(m_Chat.IsOpen());
    EXPECT_TRUE(m_Chat.IsEditing());
    EXPECT_EQ(Edit()->GetMaxLength(), 150u);
    // GetLast is one past the index of the lowest message in view, so at the end it equals the
    // number of messages.
    EXPECT_EQ(m_Chat.GetLast(), 30u);
    Add(1);
    EXPECT_EQ(m_Chat.GetLast(), 31u) << "at the end: follows";
    // Moves the view from 31 to 30. The next message makes 32, but a view that is not at the end
    // stays where it is.
    m_Chat.ScrollUp();
    Add(1);
    EXPECT_EQ(m_Chat.GetLast(), 30u) << "scrolled up: stays";
    // Twenty steps from 30 would reach 10 without the stop at 22.
    for (int i = 0; i < 20; ++i)
        m_Chat.ScrollUp();
    EXPECT_EQ(m_Chat.GetLast(), 22u);
    m_Chat.ScrollDown();
    EXPECT_EQ(m_Chat.GetLast(), 23u);
    Gui::InputEventImpl click(Gui::kGuiEvent_InputClick, m_Chat.GetItem().Get(), 0,
                              InputSystem::FindChannel("NavigateScrollUp"), 1, 1.0f);
    // The channel event does the same as ScrollUp and takes 23 back to 22.
    EXPECT_TRUE(FePCTextChatDialog::OnItemEvent(m_Chat.GetItem().Get(), &click));
    EXPECT_EQ(m_Chat.GetLast(), 22u);
    m_Chat.ScrollToEnd();
    EXPECT_EQ(m_Chat.GetLast(), 32u);
}

TEST_F(TextChatTest, ASentLineWaitsToBeTakenAndAnEmptyOneCloses)
{
    m_Chat.Open(0x1, 0);
    Edit()->SetText("hello all");
    // Ending the edit sends the line: it becomes pending, the field is emptied and editing starts
    // again, so the user can go on typing.
    Edit()->EndEditing();
    EXPECT_TRUE(m_Chat.IsOpen());
    EXPECT_TRUE(Edit()->GetText().IsEmpty());
    EXPECT_TRUE(Edit()->IsEditing());
    FePCTextChatDialog::Message line;
    ASSERT_TRUE(m_Chat.TakePending(&line));
    EXPECT_EQ(line.ChatType, FePCTextChatDialog::kChatGeneral);
    EXPECT_EQ(line.text, XString("hello all"));
    EXPECT_FALSE(m_Chat.TakePending(&line)) << "taken once";
    // The field is empty by now, so the same call closes the window and leaves nothing pending.
    Edit()->EndEditing();
    EXPECT_FALSE(m_Chat.IsOpen());
    EXPECT_FALSE(m_Chat.TakePending(&line));
}

// Received texts and names cannot open a tag; local notices keep theirs.
TEST_F(TextChatTest, ReceivedMarkupIsShownAsText)
{
    // Both name and text hold a tag. Only the opening brace is replaced, so "{item X}" comes out
    // as "(item X}" and can no longer start one.
    m_Chat.AddMessage(FePCTextChatDialog::kChatGeneral, 0, "see {item X}", "{font Big}Eve");
    m_Chat.AddMessage(FePCTextChatDialog::kChatPrivate, 2, "{icon tl X}", "Zed");
    m_Chat.AddMessage(FePCTextChatDialog::kChatInfo, 0, "Eve joined {font Font18White}", "");
    // The markup covers the current view, so the view has to reach the end first. The window need
    // not be open for this.
    m_Chat.ScrollToEnd();
    EXPECT_EQ(std::string(m_Chat.BuildHistoryMarkup()),
              "{Page TextChatPageStyle}"
              "{Para SmlParaLeft}{font Font18Red}(font Big}Eve{font Font18White}see (item X}"
              "{Para SmlParaLeft}{font Font18Pink}Zed(icon tl X}"
              "{Para SmlParaLeft}{font Font18Orange}Eve joined {font Font18White}");
}

namespace
{
// The chat window with its history flow: ten-unit lines with a two-unit
// gap on a page 300 wide and 100 high, every character one unit wide.
class TextChatFlowTest : public TextChatTest
{
protected:
    void SetUp() override
    {
        TextChatTest::SetUp();
        // The base SetUp has already loaded a screen of the same name; it is freed so that the
        // layout with the flow item takes its place.
        Gui::DataLibImplFree();
        GuiTest::ItemSpec flow = GuiTest::Item("FlowItemImpl", "FormationHint1", 0x3, {300.0f, 100.0f});
        flow.extra.U32(0);
        std::vector<std::pair<uint32_t, Gui::RecordWriter>> styles;
        styles.emplace_back(Gui::Hash::Of("TextChatPageStyle"), GuiTest::PageStyle(1, 0));
        styles.emplace_back(Gui::Hash::Of("SmlParaLeft"), GuiTest::ParaStyle(4, 2));
        // The chat's markup picks fonts by these names: a general message added with 1 starts in
        // Font18Blue, one added with 0 in Font18Red.
        for (const char* psz : {"Font18Red", "Font18Blue", "Font18Yellow", "Font18Green", "Font18White",
                                "Font18Pink", "Font18Orange"})
            styles.emplace_back(Gui::Hash::Of(psz), GuiTest::FontStyle(10.0f));
        ASSERT_TRUE(GuiTest::LoadLayoutWithStyles(
            {{"ScreenTextChat", GuiTest::Item("GridItemImpl", "ScreenTextChat", 0x3, {400.0f, 300.0f}, {flow})}},
            std::move(styles)));
    }
    Gui::FlowItemImpl* Flow() const
    {
        return Gui::Cast<Gui::FlowItemImpl>(m_Chat.GetItem()->FindItem("FormationHint1"));
    }
    std::string Shown() const { return Flow()->GetText().Get() ? Flow()->GetText().Get() : ""; }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    PopupTest::Fakes m_Fakes;
};
} // namespace

TEST_F(TextChatFlowTest, TheWindowShowsTheNewestMessagesThatFitOnePage)
{
    Add(30);
    m_Chat.Open(0x1, 0);
    ASSERT_NE(Flow(), nullptr);
    EXPECT_EQ(Flow()->GetPageCount(), 1);
    const size_t uShown = Count(Shown(), "{Para SmlParaLeft}");
    EXPECT_GT(uShown, 1u);
    EXPECT_LT(uShown, 22u) << "fewer than 22 short lines fit";
    EXPECT_NE(Shown().find("line 29"), std::string::npos) << "the newest";
    EXPECT_EQ(Shown().find("line " + std::to_string(29 - uShown) + "{"), std::string::npos);
    EXPECT_EQ(m_Chat.GetLines(), FePCTextChatDialog::kLinesAtRest) << "back to 22 for the next refresh";

    // A long message takes several lines: fewer messages fit.
    std::string strLong;
    for (int i = 0; i < 30; ++i)
        strLong += "word ";
    m_Chat.AddMessage(FePCTextChatDialog::kChatGeneral, 0, strLong.c_str(), "Bo");
    EXPECT_EQ(Flow()->GetPageCount(), 1);
    EXPECT_LT(Count(Shown(), "{Para SmlParaLeft}"), uShown);
    EXPECT_NE(Shown().find("word word"), std::string::npos) << "the view followed to the end";
    m_Chat.ScrollUp();
    EXPECT_EQ(Shown().find("word word"), std::string::npos) << "scrolled up: the page shows the view";
    EXPECT_NE(Shown().find("line 29"), std::string::npos);
}

TEST_F(TextChatFlowTest, AMessageLongerThanAPageIsShownAloneFromItsStart)
{
    std::string strHuge;
    for (int i = 0; i < 29; ++i)
        strHuge += "longword ";
    m_Chat.Open(0x1, 0);
    // The window is open, so the page is laid out anew for each message. No message fits a page,
    // so the number shown shrinks to one and has to stop there, even though that one still runs
    // over several pages.
    for (int i = 0; i < 3; ++i)
        m_Chat.AddMessage(FePCTextChatDialog::kChatInfo, 0, strHuge.c_str(), "");
    EXPECT_EQ(Count(Shown(), "{Para SmlParaLeft}"), 1u) << "down to one message, no further";
    EXPECT_GT(Flow()->GetPageCount(), 1);
    EXPECT_EQ(m_Chat.GetLines(), FePCTextChatDialog::kLinesAtRest);
}

TEST_F(TextChatFlowTest, EachPageHoldsAsManyOfTheNewestMessagesAsFit)
{
    m_Chat.Open(0x1, 0);
    // A second flow of the same size as the window's own, so its page count is an independent
    // answer to whether a text fits.
    auto* pScratch = new Gui::FlowItemImpl();
    pScratch->SetSize({300.0f, 100.0f});
    Gui::GetMainItem()->AddChild(pScratch);
    const std::string strPage = "{Page TextChatPageStyle}";
    uint32_t uSeed = 7;
    for (int i = 0; i < 40; ++i)
    {
        SCOPED_TRACE(i);
        // A fixed seed and an unsigned step that wraps give the same texts on every run, so a
        // failing round can be repeated.
        uSeed = uSeed * 1103515245u + 12345u;
        std::string text;
        // The remainder is 0 to 11, so a message has 1 to 12 words.
        for (uint32_t w = 0; w < 1 + (uSeed >> 16) % 12; ++w)
            text += "w" + std::to_string(i) + " ";
        m_Chat.AddMessage(FePCTextChatDialog::kChatGeneral, 1, text.c_str(), "Ann");
        const std::string shown = Shown();
        EXPECT_EQ(Flow()->GetPageCount(), 1);
        const size_t uShown = Count(shown, "{Para SmlParaLeft}");
        const size_t uTotal = m_Chat.GetHistory().size();
        ASSERT_GE(uShown, 1u);
        // With the whole history on the page, or 22 messages shown, there is no further message
        // the page could have taken.
        if (uShown < FePCTextChatDialog::kLinesAtRest && uShown < uTotal)
        {
            // The message above the page, added to it, overflows.
            const FePCTextChatDialog::Message& above = m_Chat.GetHistory()[uTotal - uShown - 1];
            // With 10 messages and 8 shown, the one above is history[1]. Its paragraph goes
            // between the page tag and the shown text, whose own page tag is cut off. The fonts
            // and the name must match what the chat writes for these messages, or the fit would be
            // measured on a different text.
            const std::string more = strPage + "{Para SmlParaLeft}{font Font18Blue}Ann{font Font18White}" +
                                     static_cast<const char*>(above.text) + shown.substr(strPage.size());
            pScratch->SetText(Gui::Text(more.c_str()));
            EXPECT_GT(pScratch->GetPageCount(), 1) << "one more message would have fitted";
        }
    }
    // Allows fewer than 160 layouts for the 40 messages, a total that dropping one message at a
    // time from 22 could pass.
    EXPECT_LT(m_Chat.GetLayoutCount(), 40u * 4u) << "a few layouts a message";
    // Taken out of the main item before the fixture tears the GUI down.
    Gui::GetMainItem()->RemoveChild(pScratch);
}
