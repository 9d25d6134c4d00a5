// The text edit item over a "Keyboard" source, a fixed keyboard layout,
// fake text and caret instances with glyphs one unit wide, and the engine
// clock driven by hand.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "grubs/Gui/FeBaseButtonImpl.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "platform/input/XKeyboardLayout.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "support/FakeTicks.h"
#include "xbase/Win32Timer.h"

namespace
{
using Gui::Colour;
using Gui::TextEditItemImpl;

// Replaces the machine's keyboard layout with ten fixed scan codes, so a key gives the same
// characters wherever the tests run. Shift is ignored, and a scan code outside the table gives an
// empty string.
class LetterLayout : public XPlatformInput::IKeyboardLayout
{
public:
    void GetKeyText(uint32_t uScanCode, bool bShift, char (&acText)[8]) override
    {
        // The E key gives a character of three bytes, which lets the caret test tell characters
        // from bytes. Return, Backspace and Escape give control characters, so the field has to
        // keep those out of its text.
        static const std::map<uint32_t, const char*> c_Keys = {
            {0x1E, "a"}, {0x30, "b"}, {0x2E, "c"}, {0x20, "d"}, {0x2D, "x"}, {0x12, "\xE2\x82\xAC"}, {0x39, " "},
            {0x1C, "\r"}, {0x0E, "\b"}, {0x01, "\x1B"},
        };
        auto it = c_Keys.find(uScanCode);
        // The buffer holds eight bytes with the terminator, so an entry added to the table may be
        // at most seven bytes long.
        std::strcpy(acText, it == c_Keys.end() ? "" : it->second);
        (void)bShift;
    }
    bool IsCapsLockOn() override { return false; }
};

// Glyph i stands at x = i with width 1; the text's width is its character
// count.
struct FakeGraphics : Gui::TextEditGraphics
{
    static inline FakeGraphics* s_pLast = nullptr;
    FakeGraphics() { s_pLast = this; }
    ~FakeGraphics() override
    {
        if (s_pLast == this)
            s_pLast = nullptr;
    }
    void SetText(const char* pszText) override { m_Text = pszText; }
    // Counts characters and not bytes: an "a", a three-byte character and a "b" measure 3,
    // although they take five bytes.
    float GetTextWidth() override { return static_cast<float>(XString(m_Text.c_str()).GetUTF8Length()); }
    float GetScaleX() override { return 1.0f; }
    bool GetGlyphPlacement(uint32_t uIndex, float* pfX, float* pfWidth) override
    {
        // An index at or past the character count is refused and leaves both outputs unwritten, so
        // a caller must check the result before it reads them.
        if (uIndex >= XString(m_Text.c_str()).GetUTF8Length())
            return false;
        *pfX = static_cast<float>(uIndex);
        *pfWidth = 1.0f;
        return true;
    }
    void SetJustification(int32_t nAlign) override { m_nAlign = nAlign; }
    void SetBackLayer(bool bOn) override { m_bBackLayer = bOn; }
    void SetColour(const Colour& colour) override { m_Colour = colour; }
    void SetBackColour(const Colour& colour) override { m_Back = colour; }
    void SetTextOn(bool bOn) override { m_bTextOn = bOn; }
    void PlaceText(int32_t nDrawOrder, const Gui::Transform& text) override
    {
        m_nTextOrder = nDrawOrder;
        m_Text2d = text;
    }
    void SetCaretOn(bool bOn) override { m_bCaretOn = bOn; }
    void SetCaretTranslation(float fX, float fY, float fZ) override { m_afCaret[0] = fX, m_afCaret[1] = fY, m_afCaret[2] = fZ; }
    void PlaceCaret(int32_t nDrawOrder, float, float) override { m_nCaretOrder = nDrawOrder; }

    std::string m_Text;
    int32_t m_nAlign = -1;
    bool m_bBackLayer = false;
    Colour m_Colour, m_Back;
    bool m_bTextOn = false;
    bool m_bCaretOn = false;
    // Starting values that no test expects, so a caret that was never placed cannot pass for one
    // placed at the origin.
    float m_afCaret[3] = {-9.0f, -9.0f, -9.0f};
    int32_t m_nTextOrder = -1;
    int32_t m_nCaretOrder = -1;
    Gui::Transform m_Text2d;
};

// The handler is a plain function without a context argument, so its log has static storage. It
// outlives each test, which is why SetUp empties it.
std::vector<int32_t>& Events()
{
    static std::vector<int32_t> events;
    return events;
}
bool g_bVetoInsert = false;

// Logs the type of each event the field reports and answers true only for an insert while the veto
// is on. The field takes that answer as a refusal of the character.
bool Handler(Gui::BaseItemImpl*, Gui::BaseEventImpl* pEvent)
{
    // Type pumps twice for each key; logging those pumps would bury the events that the tests
    // compare as exact lists.
    if (pEvent->GetType() != Gui::kGuiEvent_Pump)
        Events().push_back(pEvent->GetType());
    return pEvent->GetType() == TextEditItemImpl::kEvent_Insert && g_bVetoInsert;
}

// Runs one field against a fake keyboard layout, clock, graphics factory and set of hooks. These
// are global settings, so whatever SetUp installs TearDown has to put back, or the next test would
// inherit it.
class TextEditTest : public GuiTest::CoreFixture
{
protected:
    void SetUp() override
    {
        Script::Datum::Init();
        InputSystem::Init();
        // The config further down refers to the channels by number in this same order: 0 to 3 for
        // the directions and 4 for Select. A channel added in between would shift what Press(4)
        // means.
        InputSystem::AddChannel("NavigateUp");
        InputSystem::AddChannel("NavigateDown");
        InputSystem::AddChannel("NavigateLeft");
        InputSystem::AddChannel("NavigateRight");
        InputSystem::AddChannel("Select");
        m_pKeyboard = QorPtr<InputSource>(new InputSource("Keyboard", InputSystem::FindDevice("Keyboard")));
        InputSystem::AddSource(m_pKeyboard.Get());
        XPlatformInput::SetKeyboardLayout(&m_Layout);
        g_nFakeTicks = 0;
        // With a frequency of 1000, one fake tick is one millisecond, so tests can write times
        // straight into g_nFakeTicks.
        QorSetTickSource(&FakeTicks, 1000);
        QorGetMilliseconds();
        // Has to be in place before CreateResources below asks for graphics. The cast in
        // Graphics() relies on this factory making nothing but FakeGraphics.
        Gui::SetTextEditGraphicsFactory([]() -> Gui::TextEditGraphics* { return new FakeGraphics; });
        Gui::TextEditHooks hooks;
        // The lambda captures nothing, so the flag it reads has to be a static member, and SetUp
        // resets it for each test.
        hooks.pfnIsInviteReady = [] { return s_bInviteReady; };
        Gui::SetTextEditHooks(hooks);
        s_bInviteReady = false;
        Events().clear();
        g_bVetoInsert = false;

        GuiTest::CoreFixture::SetUp();
        Gui::Config config;
        config.anNavigate[0] = 0;
        config.anNavigate[1] = 1;
        config.anNavigate[2] = 2;
        config.anNavigate[3] = 3;
        config.nAccept = 4;
        // The GUI is ended and started again so that it runs with this config. That has to follow
        // the base fixture's SetUp and come before the field is made.
        Gui::Done();
        Gui::Init(config);
        m_Field = new TextEditItemImpl;
        m_Field->SetHandler(&Handler);
        m_Field->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
        m_Field->SetSize({100.0f, 20.0f});
        m_Field->CreateResources();
    }
    void TearDown() override
    {
        // The field is let go first, while the GUI, the factory and the input system it works with
        // are still in place. The keyboard source is likewise dropped before the input system is
        // cleared.
        m_Field = nullptr;
        GuiTest::CoreFixture::TearDown();
        Gui::SetTextEditGraphicsFactory(nullptr);
        Gui::SetTextEditHooks(Gui::TextEditHooks());
        QorSetTickSource(nullptr, 0);
        XPlatformInput::SetKeyboardLayout(nullptr);
        m_pKeyboard = nullptr;
        InputSystem::Clear();
        Script::Datum::Term();
    }
    TextEditItemImpl* Field() { return m_Field.Get(); }
    // Fetch this anew after a CreateResources that rebuilds: the earlier pointer then belongs to
    // the replaced instance.
    FakeGraphics* Graphics() { return static_cast<FakeGraphics*>(Field()->GetGraphics()); }
    // Sets the state of a named key on the source: 1 is down, 0 is up, and it stays so until the
    // next call. Nothing reaches the field before the next Pump.
    void Key(const char* pszKey, float fValue)
    {
        const int32_t n = m_pKeyboard->GetDevice()->FindActionIndex(pszKey);
        // The index is cast to unsigned below, so a negative one must not get through. The
        // assertion leaves only this helper; the calling test fails but runs on.
        ASSERT_GE(n, 0) << pszKey;
        m_pKeyboard->SetValue(static_cast<uint32_t>(n), fValue);
    }
    // Stands for one frame and goes straight to the field, not through the GUI's own update. The
    // clock does not move by itself; a test that needs time to pass sets the ticks first.
    void Pump()
    {
        Gui::BaseEventImpl pump(Gui::kGuiEvent_Pump);
        Field()->HandleEvent(&pump);
    }
    // Press and release keys, one frame each.
    void Type(std::initializer_list<const char*> keys)
    {
        for (const char* pszKey : keys)
        {
            Key(pszKey, 1.0f);
            Pump();
            // The release needs a pump of its own. Without it, two Backspaces in a row would look
            // like one key held down instead of two presses.
            Key(pszKey, 0.0f);
            Pump();
        }
    }
    void Focus(bool bGained, uint32_t uUser = 2)
    {
        Gui::UserEventImpl event(bGained ? Gui::kGuiEvent_FocusGained : Gui::kGuiEvent_FocusLost, Field(), uUser);
        Field()->HandleEvent(&event);
    }
    // Sends the GUI's press event for a channel without touching the keyboard state, so tests can
    // choose the order of key, pump and press. The result tells whether the field took the press.
    bool Press(int32_t nChannel)
    {
        Gui::InputEventImpl event(Gui::kGuiEvent_InputPress, Field(), 1, nChannel, 1, 1.0f);
        return Field()->HandleEvent(&event);
    }

    static inline bool s_bInviteReady = false;
    // The input platform is given this object's address, so TearDown has to unregister it before
    // the fixture is destroyed.
    LetterLayout m_Layout;
    QorPtr<InputSource> m_pKeyboard;
    Gui::TextEditItem m_Field;
};
} // namespace

TEST_F(TextEditTest, FocusStartsEditingAndTypedCharactersGoIn)
{
    Focus(true);
    EXPECT_EQ(Field()->GetEditState(), 2);
    EXPECT_TRUE(Field()->IsEditing());
    EXPECT_EQ(Field()->GetUser(), 2u);
    // Editing begins while the focus event is still being handled, so the handler hears of the
    // edit before it hears of the focus.
    EXPECT_EQ(Events(), (std::vector<int32_t>{TextEditItemImpl::kEvent_BeginEdit, Gui::kGuiEvent_FocusGained}));
    Events().clear();
    // Switched on here so that the last check shows that typing turned it off.
    FeSetPointerMode(true);
    Type({"a", "b"});
    EXPECT_STREQ(Field()->GetText(), "ab");
    EXPECT_EQ(Field()->GetCaretPos(), 2u);
    // Each accepted character gives a pair: 27 asks the handler, and 28 follows once the character
    // is in. A vetoed character gives 27 alone.
    EXPECT_EQ(Events(), (std::vector<int32_t>{27, 28, 27, 28}));
    EXPECT_FALSE(FeIsPointerMode()) << "typing leaves pointer mode";
}

// The text is placed at the field's place and turn, its axes scaled by
// the text size, and laying it out reports nothing (the items' own
// transforms only turn and move: the size is no part of their composing).
TEST_F(TextEditTest, TheTextIsPlacedScaledByItsSizeWithoutAReport)
{
    Field()->SetTextSize(20);
    // A place and turn of its own, so the checks cannot pass if the layout ignores the world
    // transform it is given.
    const Gui::Transform world = Gui::Transform::FromChildRecord(30.0f, -12.0f, 90.0f);
    AssertCatcher reports;
    Field()->Layout(5, world);
    EXPECT_EQ(reports.Count(), 0u) << (reports.Count() ? reports.Reports()[0] : "");
    const Gui::Transform& text = Graphics()->m_Text2d;
    const Gui::Transform unscaled = Gui::Transform::Compose(world, Gui::Transform());
    // Only the two axes are compared, each element at 20 times its unscaled value; the translation
    // is left out.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_NEAR(text.m_Data[i][j], 20.0f * unscaled.m_Data[i][j], 1e-4f) << i << j;
    EXPECT_EQ(Graphics()->m_nTextOrder, 5);
}

// An accepted invitation about to be followed switches editing off at the
// next pump.
TEST_F(TextEditTest, AnInvitationWaitingEndsEditing)
{
    Focus(true);
    Type({"a"});
    Events().clear();
    // A pump without an invitation comes first, to show that pumping alone does not end the
    // editing.
    Pump();
    EXPECT_TRUE(Field()->IsEditing());
    s_bInviteReady = true;
    Pump();
    EXPECT_FALSE(Field()->IsEditing());
    EXPECT_STREQ(Field()->GetText(), "a");
    EXPECT_EQ(Field()->GetEditState(), 1) << "still focused";
    EXPECT_FALSE(Field()->IsCaretVisible());
    // Editing is switched off, not finished: no end-of-editing event.
    EXPECT_TRUE(Events().empty());
}

TEST_F(TextEditTest, AFullFieldIgnoresTypingWithoutAsking)
{
    Field()->SetMaxLength(3);
    Field()->SetText("abc");
    Focus(true);
    Events().clear();
    Type({"d"});
    EXPECT_STREQ(Field()->GetText(), "abc");
    // Not even 27 appears: the length limit is applied before the handler is asked, unlike in the
    // veto test.
    EXPECT_TRUE(Events().empty());
}

TEST_F(TextEditTest, BackspaceAtTheStartNotesTheTextButDeletesNothing)
{
    struct Row
    {
        const char* pszText;
        uint32_t uCaret;
        const char* pszAfter;
        // Tells whether the field held text when Backspace came, not whether anything was deleted:
        // "ab" with the caret at 0 loses nothing and still gives true.
        bool bOnText;
    };
    const Row aRows[] = {
        {"ab", 0, "ab", true},
        {"", 0, "", false},
        {"ab", 1, "b", true},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.pszText);
        Field()->SetText(row.pszText);
        Focus(true);
        // Set last, because after SetText and Focus the caret stands at the end of the text.
        Field()->SetCaretPos(row.uCaret);
        Type({"Backspace"});
        EXPECT_STREQ(Field()->GetText(), row.pszAfter);
        EXPECT_EQ(Field()->GetBackspaceOnText(), row.bOnText);
        Focus(false);
    }
}

TEST_F(TextEditTest, TypingAndLeftInOneFrameLeavesTheCaretAfterTheCharacter)
{
    Field()->SetText("ab");
    Focus(true);
    Key("x", 1.0f);
    Key("Left", 1.0f);
    // This one pump sees both keys. The caret goes from 2 to 3 with the new character, and Left
    // does not take it back to 2.
    Pump();
    EXPECT_STREQ(Field()->GetText(), "abx");
    EXPECT_EQ(Field()->GetCaretPos(), 3u);
    Key("x", 0.0f);
    Key("Left", 0.0f);
    Pump();
    // From 3 the two Lefts lead to 1. Delete then removes the character behind the caret, the b,
    // and the caret stays at 1.
    Type({"Left", "Left", "Delete"});
    EXPECT_STREQ(Field()->GetText(), "ax");
    EXPECT_EQ(Field()->GetCaretPos(), 1u);
    Type({"Right"});
    EXPECT_EQ(Field()->GetCaretPos(), 2u);
}

TEST_F(TextEditTest, ReturnAndEscapeEndEditingAndKeepTheText)
{
    for (const char* pszKey : {"Return", "Escape", "NumPadEnter"})
    {
        SCOPED_TRACE(pszKey);
        Field()->SetText("");
        Focus(true);
        Type({"c"});
        Events().clear();
        Type({pszKey});
        EXPECT_EQ(Field()->GetEditState(), 1);
        EXPECT_FALSE(Field()->IsEditing());
        EXPECT_STREQ(Field()->GetText(), "c");
        // The end event is alone in the log. Return and Escape have a text in the layout, but no
        // 27 shows up, so they are not offered as characters to insert.
        EXPECT_EQ(Events(), (std::vector<int32_t>{TextEditItemImpl::kEvent_EndEdit}));
        Focus(false);
    }
}

// The GUI hears the key that ends the typing as its accept press as well,
// after the field's pump: that press must leave the field done (the
// dialog's buttons take the next one), while a later accept types again.
TEST_F(TextEditTest, ThePressThatEndsTheTypingDoesNotStartItAgain)
{
    for (const char* pszKey : {"Return", "NumPadEnter"})
    {
        SCOPED_TRACE(pszKey);
        Field()->SetText("");
        Focus(true);
        Type({"c"});
        Key(pszKey, 1.0f);
        Pump();
        ASSERT_FALSE(Field()->IsEditing());
        EXPECT_TRUE(Press(4)) << "the ending press is taken";
        EXPECT_FALSE(Field()->IsEditing());
        // The key is still down in this pump, which must not count as a fresh request to edit.
        Pump();
        EXPECT_FALSE(Field()->IsEditing()) << "held on: still done";
        Key(pszKey, 0.0f);
        // This pump shows the field that the key is up; from then on an accept press counts as
        // new.
        Pump();
        EXPECT_TRUE(Press(4));
        EXPECT_TRUE(Field()->IsEditing()) << "a new press types again";
        EXPECT_STREQ(Field()->GetText(), "c");
        // Ended, then released before the GUI heard it: the next press is a
        // new one.
        Key(pszKey, 1.0f);
        // The key ends the editing here and is released without a Press in between. The field must
        // not keep waiting to swallow a press that never came.
        Pump();
        Key(pszKey, 0.0f);
        Pump();
        EXPECT_TRUE(Press(4));
        EXPECT_TRUE(Field()->IsEditing());
        Focus(false);
    }
}

TEST_F(TextEditTest, AHandlerCanVetoACharacter)
{
    Field()->SetText("a");
    Focus(true);
    Events().clear();
    g_bVetoInsert = true;
    Type({"b"});
    EXPECT_STREQ(Field()->GetText(), "a");
    EXPECT_EQ(Field()->GetCaretPos(), 1u);
    EXPECT_EQ(Events(), (std::vector<int32_t>{27}));
}

TEST_F(TextEditTest, TextAsWideAsTheFieldIsRefused)
{
    Field()->SetSize({3.0f, 20.0f});
    // At text size 1 a glyph takes one unit of the field's width, so the widths compare directly:
    // 1 and 2 are below 3 and pass, while 3 equals the width and is refused.
    Field()->SetTextSize(1);
    Focus(true);
    Type({"a", "b", "c"});
    // Glyphs are one unit wide: two fit in three units, a third would not.
    EXPECT_STREQ(Field()->GetText(), "ab");
}

TEST_F(TextEditTest, PromptColoursFollowTheState)
{
    Field()->SetPrompt("Name?");
    Field()->SetColour(0, {255, 1, 2, 3});
    Field()->SetBackColour(0, {255, 4, 5, 6});
    // Called after each change of state in this test, before the colours on the graphics are read.
    Field()->CreateResources();
    EXPECT_EQ(Graphics()->m_Text, "Name?");
    EXPECT_EQ(Field()->GetColourState(), 0u);
    EXPECT_EQ(Graphics()->m_Colour, (Colour{255, 1, 2, 3}));
    EXPECT_EQ(Graphics()->m_Back, (Colour{255, 4, 5, 6}));

    // With this, gaining focus gives edit state 1 instead of 2, which makes the focused but idle
    // colours visible.
    Field()->DisableEditOnFocus();
    Focus(true);
    EXPECT_EQ(Field()->GetEditState(), 1);
    Field()->CreateResources();
    // The test set colours for state 0 only, so the values expected for states 3 and 2 are the
    // field's own defaults.
    EXPECT_EQ(Field()->GetColourState(), 3u);
    EXPECT_EQ(Graphics()->m_Colour, (Colour{255, 255, 127, 39}));
    EXPECT_EQ(Graphics()->m_Back, (Colour{0, 0, 0, 0}));

    // Typing into the focused field starts editing.
    Type({"a"});
    EXPECT_EQ(Field()->GetEditState(), 2);
    EXPECT_STREQ(Field()->GetText(), "a");
    Field()->CreateResources();
    EXPECT_EQ(Field()->GetColourState(), 2u);
    EXPECT_EQ(Graphics()->m_Colour, (Colour{255, 255, 255, 255}));
}

TEST_F(TextEditTest, TheCaretStandsBetweenGlyphs)
{
    Focus(true);
    // An empty text has no glyph to measure from, so the caret takes its starting place.
    EXPECT_EQ(std::vector<float>(Graphics()->m_afCaret, Graphics()->m_afCaret + 3), (std::vector<float>{0, 0, 1}));
    EXPECT_TRUE(Graphics()->m_bCaretOn);
    Field()->SetText("ab");
    Field()->CreateResources(); // rebuilt with the new text
    struct Row
    {
        uint32_t uCaret;
        float fX;
    };
    // Glyph i placed at x = i, width 1: before the first glyph its x less
    // its width, between two the middle of the gap of their half widths,
    // after the last its x plus its width.
    for (const Row& row : {Row{0, -1.0f}, Row{1, 0.5f}, Row{2, 2.0f}})
    {
        // Traced for "ab": position 0 gives 0 - 1 = -1, position 1 lies halfway between 0 and 1 at
        // 0.5, and position 2 gives 1 + 1 = 2.
        Field()->SetCaretPos(row.uCaret);
        EXPECT_EQ(Graphics()->m_afCaret[0], row.fX) << row.uCaret;
    }
    // A trailing space gets a quarter of the x scale more room.
    Field()->SetText("a ");
    Field()->CreateResources();
    Field()->SetCaretPos(2);
    // The space is glyph 1 at x = 1: its width adds 1, and a quarter of the x scale of 1 adds
    // 0.25.
    EXPECT_EQ(Graphics()->m_afCaret[0], 2.25f);
}

TEST_F(TextEditTest, SettingTheSameTextChangesNothing)
{
    Field()->SetText("abc");
    // Away from the end, so a SetText that moved the caret would be noticed.
    Field()->SetCaretPos(1);
    Field()->CreateResources();
    ASSERT_FALSE(Field()->AreAnyFlags(Gui::kBaseFlag_Changed));
    FakeGraphics* pBefore = Graphics();
    Field()->SetText("abc");
    EXPECT_FALSE(Field()->AreAnyFlags(Gui::kBaseFlag_Changed));
    EXPECT_EQ(Field()->GetCaretPos(), 1u);
    Field()->CreateResources();
    // The same pointer proves that no new graphics were made.
    EXPECT_EQ(Graphics(), pBefore);
}

TEST_F(TextEditTest, LosingFocusWhileEditingEndsEditing)
{
    Focus(true);
    Events().clear();
    Focus(false);
    EXPECT_EQ(Field()->GetEditState(), 1);
    EXPECT_FALSE(Field()->IsFocused());
    EXPECT_FALSE(Field()->IsEditing());
    // The mirror of gaining focus: the edit is closed before the handler hears that the focus is
    // gone.
    EXPECT_EQ(Events(), (std::vector<int32_t>{TextEditItemImpl::kEvent_EndEdit, Gui::kGuiEvent_FocusLost}));
}

TEST_F(TextEditTest, CaretPositionsCountCharactersNotBytes)
{
    // The literal is split because "b" is also a hex digit: written together, the last escape
    // would swallow it.
    Field()->SetText("a\xE2\x82\xAC"
                     "b");
    EXPECT_EQ(Field()->GetLength(), 3u);
    Focus(true);
    EXPECT_EQ(Field()->GetCaretPos(), 3u);
    // Left moves from 3 to 2, and the new character goes in there, so the caret returns to 3.
    Type({"Left", "E"});
    EXPECT_STREQ(Field()->GetText(), "a\xE2\x82\xAC\xE2\x82\xAC"
                                     "b");
    EXPECT_EQ(Field()->GetCaretPos(), 3u);
    // Each Backspace removes a whole character of three bytes, taking the caret from 3 to 1.
    Type({"Backspace", "Backspace"});
    EXPECT_STREQ(Field()->GetText(), "ab");
    EXPECT_EQ(Field()->GetCaretPos(), 1u);
}

TEST_F(TextEditTest, NavigationChannelsBecomeNavigationEvents)
{
    Field()->DisableEditOnFocus();
    Focus(true);
    Events().clear();
    // Not editing: every direction, and Select begins editing.
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_TRUE(Press(c));
    // Channel c becomes event 19 + c, in the order up, down, left, right.
    EXPECT_EQ(Events(), (std::vector<int32_t>{19, 20, 21, 22}));
    Events().clear();
    EXPECT_TRUE(Press(4));
    EXPECT_TRUE(Field()->IsEditing());
    EXPECT_EQ(Events(), (std::vector<int32_t>{25}));
    // Editing: up climbs; down ends editing first; left is the base's.
    Events().clear();
    EXPECT_TRUE(Press(0));
    EXPECT_FALSE(Press(2));
    EXPECT_TRUE(Press(1));
    EXPECT_FALSE(Field()->IsEditing());
    // Up gives 19 and leaves the editing on. Left is not taken, and the handler sees the raw
    // press. Down gives 26, the end of editing, before its own 20.
    EXPECT_EQ(Events(), (std::vector<int32_t>{19, Gui::kGuiEvent_InputPress, 26, 20}));
}

TEST_F(TextEditTest, TheCaretBlinksOnTheEngineClock)
{
    Focus(true);
    ASSERT_TRUE(Field()->IsCaretVisible());
    std::vector<uint64_t> flips;
    bool bLast = true;
    for (uint64_t t = 0; t <= 2100; t += 10)
    {
        g_nFakeTicks = t;
        Pump();
        if (Field()->IsCaretVisible() != bLast)
        {
            flips.push_back(t);
            bLast = Field()->IsCaretVisible();
        }
    }
    // At 1000 the caret still shows; the step to 1010 hides it. The next flips come 510 apart,
    // because a step exactly 500 after a flip is not yet enough and the clock moves in tens.
    EXPECT_EQ(flips, (std::vector<uint64_t>{1010, 1520, 2030}));
}

TEST_F(TextEditTest, TheLayoutRecordGivesSizeColoursAlignmentAndLength)
{
    struct Row
    {
        const char* pszAlign;
        int32_t nAlign;
    };
    for (const Row& row : {Row{"Left", 0}, Row{"Right", 2}, Row{"Middle", 1}})
    {
        SCOPED_TRACE(row.pszAlign);
        Gui::RecordWriter writer;
        // The writes below follow the order of the record: type, base part, prompt, text size in
        // one byte, two colours of four bytes, alignment and maximum length. Changing their order
        // or width would shift everything after.
        writer.U32(Gui::Hash::Of("TextEditItemImpl"));
        writer.U32(Gui::Hash::Of(""));
        Gui::BaseItemRecord base;
        base.uName = Gui::Hash::Of("Field");
        base.uFlags = 0x3;
        base.fWidth = 200.0f;
        base.fHeight = 30.0f;
        base.Write(writer);
        writer.U32(0); // no prompt text
        writer.U8(21);
        const uint8_t aText[4] = {200, 10, 20, 30};
        const uint8_t aBack[4] = {100, 40, 50, 60};
        writer.Colour(aText);
        writer.Colour(aBack);
        writer.U32(Gui::Hash::Of(row.pszAlign));
        writer.U32(12);
        std::vector<std::pair<uint32_t, Gui::RecordWriter>> records;
        records.emplace_back(Gui::Hash::Of("Field"), writer);
        const std::vector<uint8_t> bytes = Gui::WriteLayout(records, false);
        ASSERT_TRUE(Gui::DataLibImplLoadFrom(bytes.data(), static_cast<uint32_t>(bytes.size()), "FrontEnd.gui"));
        Gui::BaseItem item;
        Gui::BaseItem::Create(item, Gui::Hash::Of("Field"));
        Gui::TextEditItem field(item);
        ASSERT_TRUE(field.Get());
        EXPECT_EQ(field.Get()->GetTextSize(), 21);
        EXPECT_EQ(field.Get()->GetMaxLength(), 12u);
        EXPECT_EQ(field.Get()->GetAlign(), row.nAlign);
        EXPECT_EQ(field.Get()->GetStateColour(0), (Colour{200, 10, 20, 30}));
        EXPECT_EQ(field.Get()->GetBackColour(0), (Colour{100, 40, 50, 60}));
        // The record holds no colour for state 4. It comes from the first one with its leading
        // byte cut to three quarters: 200 becomes 150, and the rest stays.
        EXPECT_EQ(field.Get()->GetStateColour(4), (Colour{150, 10, 20, 30}));
        EXPECT_STREQ(field.Get()->GetPrompt(), "");
        // Killing the field stops its editing and lets it go.
        field.Get()->BeginEditing(true);
        EXPECT_TRUE(field.Get()->IsEditing());
        // Kill empties the handle, so the pointer is taken beforehand. The item handle still
        // refers to the field, which lets the test look at it afterwards.
        TextEditItemImpl* pField = field.Get();
        field.Kill();
        EXPECT_FALSE(field.Get());
        EXPECT_FALSE(pField->IsEditing());
        item = nullptr;
        Gui::DataLibImplFree();
    }
}
