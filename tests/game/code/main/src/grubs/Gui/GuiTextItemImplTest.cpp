// Text items: fitting and scrolling by the measured width, rebuilding only
// on a change of text, size or alignment, colours and gradients, the fade
// under a fake clock, the layout record, and the engine's "Font" instance
// behind them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiRenderSupport.h"
#include "GuiTestSupport.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "support/AssertCatcher.h"
#include "support/FakeTicks.h"
#include "xbase/Win32Timer.h"

using Gui::Colour;
using Gui::TextItemImpl;

namespace
{
// Every text measures the width the test sets; scrolling moves one unit a
// step and wraps past the text's end.
struct FakeText : Gui::TextGraphics
{
    // Counts constructions, so a test can tell a rebuilt instance from one that was kept. These
    // members are static because the item makes its instance through the factory, where the test
    // cannot reach it beforehand.
    static inline int s_nMade = 0;
    static inline float s_fWidth = 0.0f;
    static inline FakeText* s_pLast = nullptr;
    FakeText()
    {
        ++s_nMade;
        s_pLast = this;
    }
    ~FakeText() override
    {
        // A replacement may be made before the old instance is destroyed; s_pLast then already
        // names the new one and must be left alone.
        if (s_pLast == this)
            s_pLast = nullptr;
    }
    void SetText(const char* pszText) override { m_Text = pszText; }
    float GetTextWidth() override { return s_fWidth; }
    void SetJustification(int32_t nAlign) override { m_nAlign = nAlign; }
    void SetOn(bool bOn) override { m_bOn = bOn; }
    void SetBackLayer(bool bOn) override { m_bBack = bOn; }
    void SetColour(const Colour& colour) override
    {
        m_Top = m_Bottom = colour;
        m_bGradient = false;
    }
    void SetGradient(const Colour& top, const Colour& bottom) override
    {
        m_Top = top;
        m_Bottom = bottom;
        m_bGradient = true;
    }
    void SetBackColour(const Colour& colour) override { m_Back = colour; }
    // Returns the next offset, or -1 when the text fits the window, which the tests read as not
    // scrolling. With a width of 15, offset 14 gives 15, and 15 starts again at 0.
    float Scroll(float fOffset, float fWindowWidth) override
    {
        ++m_nScrolls;
        if (s_fWidth <= fWindowWidth)
            return -1.0f;
        return fOffset + 1.0f > s_fWidth ? 0.0f : fOffset + 1.0f;
    }
    void Place(int32_t nDrawOrder, const Gui::Transform& world, float fScale) override
    {
        m_nOrder = nDrawOrder;
        m_World = world;
        m_fScale = fScale;
    }

    std::string m_Text;
    int32_t m_nAlign = -1;
    bool m_bOn = false, m_bBack = false, m_bGradient = false;
    Colour m_Top, m_Bottom, m_Back;
    int m_nScrolls = 0;
    int32_t m_nOrder = -1;
    Gui::Transform m_World;
    float m_fScale = 0.0f;
};

// Puts the fake clock and graphics in place before the base fixture starts, and removes them only
// after it has ended, so no item outlives the factory it was made with.
struct TextItemTest : GuiTest::CoreFixture
{
    void SetUp() override
    {
        g_nFakeTicks = 0;
        QorSetTickSource(&FakeTicks, 1000);
        QorGetMilliseconds();
        FakeText::s_nMade = 0;
        FakeText::s_fWidth = 0.0f;
        Gui::SetTextGraphicsFactory([]() -> Gui::TextGraphics* { return new FakeText; });
        CoreFixture::SetUp();
    }
    void TearDown() override
    {
        CoreFixture::TearDown();
        Gui::SetTextGraphicsFactory(nullptr);
        QorSetTickSource(nullptr, 0);
    }
    // A shown text item in the main root.
    TextItemImpl* Add(float fWidth, float fFontSize, const char* pszText = "text")
    {
        // The item is handed to the main root below, so the returned pointer is only borrowed and
        // must not be used after the item is removed from there.
        auto* p = new TextItemImpl();
        // Visible is needed for an instance to exist at all: Update drops the instance of a hidden
        // item.
        p->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
        p->SetSize({fWidth, 20.0f});
        p->SetFontSize(fFontSize);
        p->SetText(pszText);
        Gui::GetMainItem()->AddChild(p);
        return p;
    }
    // Searches the GUI's pump queue for the item, which shows whether it has asked for another
    // pump.
    static bool Pumping(const Gui::BaseItemImpl* pItem)
    {
        for (uint32_t i = 0; i < Gui::PumpQueueCount(); ++i)
            if (Gui::PumpQueueAt(static_cast<int32_t>(i)) == pItem)
                return true;
        return false;
    }
};
} // namespace

TEST_F(TextItemTest, TextsALittleTooWideShrinkAndMuchTooWideScroll)
{
    struct Row
    {
        float fItemWidth, fTextWidth; // font size 10: ratio = text width x 10.5 / item width
        float fScale;
        bool bScrolls;
    };
    const Row rows[] = {
        {105.0f, 12.0f, 10.0f / 1.2f, false}, // 1.2 x: drawn at 1 / 1.2
        {105.0f, 15.0f, 10.0f, true},         // 1.5 x: scale 1 and scrolling
        {105.0f, 30.0f, 10.0f, true},
        {105.0f, 10.0f, 10.0f, false}, // exactly fits
        {105.0f, 4.0f, 10.0f, false},
        {0.0f, 4.0f, 10.0f, true}, // no width: an infinite ratio keeps scale 1
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.fTextWidth);
        // Set before the item is made, so the width is there for the first measurement.
        FakeText::s_fWidth = row.fTextWidth;
        TextItemImpl* p = Add(row.fItemWidth, 10.0f);
        Gui::InvalidateLayout();
        Gui::Update();
        FakeText* pText = FakeText::s_pLast;
        ASSERT_NE(pText, nullptr);
        // At 1.2 times the room, the scale is 10 / 1.2, about 8.33. At 1.5 times it stays at the
        // font size of 10 and the text scrolls instead.
        EXPECT_NEAR(pText->m_fScale, row.fScale, 1e-4f);
        EXPECT_EQ(p->GetScrollOffset() != -1.0f, row.bScrolls);
        EXPECT_EQ(Pumping(p), row.bScrolls);
        EXPECT_TRUE(pText->m_bOn);
        EXPECT_EQ(pText->m_Text, "text");
        if (row.bScrolls && row.fItemWidth > 0.0f)
        {
            // Each pump moves the text on by one step and asks for the next.
            const float fOffset = p->GetScrollOffset();
            Gui::Update();
            EXPECT_EQ(p->GetScrollOffset(), fOffset + 1.0f);
            EXPECT_TRUE(Pumping(p));
            // The visible width is in the text's own units: 105 / 10 = 10.5.
            EXPECT_FLOAT_EQ(p->GetVisibleWidth(), row.fItemWidth / 10.0f);
        }
        // Takes the item out so that the next row starts without it and s_pLast belongs to that
        // row.
        Gui::GetMainItem()->RemoveAt(Gui::GetMainItem()->IndexOf(p));
    }
}

TEST_F(TextItemTest, OnlyANewTextSizeOrAlignmentRebuildsTheInstance)
{
    TextItemImpl* p = Add(100.0f, 15.0f, "Same");
    Gui::Update();
    EXPECT_EQ(FakeText::s_nMade, 1);
    EXPECT_EQ(FakeText::s_pLast->m_nAlign, 1);
    // Equal characters from another buffer are the same text.
    std::string strCopy = "Same";
    p->SetText(Gui::Text(strCopy.c_str()));
    p->SetColour({255, 1, 2, 3});
    p->SetBackColour({255, 4, 5, 6});
    // Forces a fresh layout, so the unchanged count shows that even this keeps the instance, while
    // the new back colour still reaches it.
    Gui::InvalidateLayout();
    Gui::Update();
    EXPECT_EQ(FakeText::s_nMade, 1);
    EXPECT_EQ(FakeText::s_pLast->m_Back, (Colour{255, 4, 5, 6}));
    p->SetText("Other");
    Gui::Update();
    EXPECT_EQ(FakeText::s_nMade, 2);
    EXPECT_EQ(FakeText::s_pLast->m_Text, "Other");
    // Every change gets its own Update, so the count must rise by exactly one for each.
    p->SetFontSize(20.0f);
    Gui::Update();
    EXPECT_EQ(FakeText::s_nMade, 3);
    p->SetAlign(0);
    Gui::Update();
    EXPECT_EQ(FakeText::s_nMade, 4);
    EXPECT_EQ(FakeText::s_pLast->m_nAlign, 0);
    // Left alignment moves the text's origin to the item's left edge.
    EXPECT_EQ(FakeText::s_pLast->m_World.GetTranslation().x, p->GetStoredSize().x / -2.0f);
    // Hidden, the instance goes.
    p->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    Gui::Update();
    // Hiding alone is not checked here; the instance is gone once Update has run.
    EXPECT_EQ(p->GetGraphics(), nullptr);
}

TEST_F(TextItemTest, GradientsColoursAndTheFade)
{
    TextItemImpl* p = Add(100.0f, 15.0f);
    Gui::Update();
    FakeText* pText = FakeText::s_pLast;
    p->SetColours({255, 10, 20, 30}, {255, 40, 50, 60});
    EXPECT_TRUE(p->AreAnyFlags(Gui::kTextFlag_Gradient));
    // The colours reach the existing instance at once, without an Update in between.
    EXPECT_TRUE(pText->m_bGradient);
    EXPECT_EQ(pText->m_Bottom, (Colour{255, 40, 50, 60}));
    p->SetColour({255, 201, 100, 3});
    EXPECT_FALSE(p->AreAnyFlags(Gui::kTextFlag_Gradient));
    EXPECT_FALSE(pText->m_bGradient);
    EXPECT_EQ(pText->m_Top, (Colour{255, 201, 100, 3}));

    // From colour 0 over a second: halfway each byte is trunc(to x 0.5).
    p->StartColourFade({0, 0, 0, 0}, 1000);
    // The start colour shows immediately, before time has passed or a pump has run.
    EXPECT_EQ(pText->m_Top, (Colour{0, 0, 0, 0}));
    g_nFakeTicks = 500;
    Gui::Update();
    // Half of 255, 201, 100 and 3 is 127.5, 100.5, 50 and 1.5, with the fractions dropped.
    EXPECT_EQ(pText->m_Top, (Colour{127, 100, 50, 1}));
    EXPECT_TRUE(Pumping(p));
    // One millisecond past the fade's length, where the colour must land exactly on its target and
    // not run beyond it.
    g_nFakeTicks = 1001;
    Gui::Update();
    EXPECT_EQ(pText->m_Top, (Colour{255, 201, 100, 3}));
    EXPECT_FALSE(p->IsFading());
    // The queue is checked after one more Update, by which time the item must have stopped asking
    // to be pumped.
    Gui::Update();
    EXPECT_FALSE(Pumping(p));
    // In gradient mode the bottom fades to the second colour.
    p->SetColours({255, 100, 100, 100}, {255, 200, 200, 200});
    p->StartColourFade({255, 0, 0, 0}, 100);
    // Added to the current ticks, because the fade counts from the moment it was started: 50 of
    // 100 milliseconds is halfway.
    g_nFakeTicks += 50;
    Gui::Update();
    EXPECT_EQ(pText->m_Top, (Colour{255, 50, 50, 50}));
    // Top and bottom start from the same colour but head for their own targets: 100 gives 50 and
    // 200 gives 100, while the first byte stays at 255.
    EXPECT_EQ(pText->m_Bottom, (Colour{255, 100, 100, 100}));
}

TEST_F(TextItemTest, TheRecordGivesSizeColoursAndAlignment)
{
    struct Row
    {
        uint32_t uAlign;
        int32_t nAlign;
    };
    // An alignment hash of 0 names neither side and falls back to 1, the value a newly made item
    // also has.
    for (const Row& row : {Row{Gui::Hash::Of("Left"), 0}, Row{Gui::Hash::Of("Right"), 2}, Row{0, 1}})
    {
        Gui::LayoutItem item = Gui::MakeLayoutItem("TextItemImpl", "Caption", 0x3, {200.0f, 30.0f});
        Gui::TextItemRecord record;
        record.uFontSize = 21;
        const uint8_t aColour[4] = {200, 10, 20, 30}, aColour2[4] = {1, 2, 3, 4}, aBack[4] = {100, 40, 50, 60};
        std::copy(aColour, aColour + 4, record.aColour);
        std::copy(aColour2, aColour2 + 4, record.aColour2);
        std::copy(aBack, aBack + 4, record.aBackColour);
        record.uAlign = row.uAlign;
        record.Write(item.extra);
        // The same record is written in both byte orders and has to read back alike, so a field
        // read with the wrong width or order shows up here.
        for (bool bReversed : {false, true})
        {
            const std::vector<uint8_t> bytes = Gui::WriteLayoutItems({{"Caption", item}}, bReversed);
            ASSERT_TRUE(Gui::DataLibImplLoadFrom(bytes.data(), static_cast<uint32_t>(bytes.size()), "FrontEnd.gui"));
            Gui::BaseItem made;
            Gui::BaseItem::Create(made, Gui::Hash::Of("Caption"));
            Gui::TextItem text(made);
            ASSERT_TRUE(text.Get());
            EXPECT_EQ(text.GetFontSize(), 21.0f);
            EXPECT_EQ(text->GetAlign(), row.nAlign);
            EXPECT_EQ(text.GetColour(), (Colour{200, 10, 20, 30}));
            EXPECT_EQ(text->GetColour2(), (Colour{1, 2, 3, 4}));
            EXPECT_EQ(text.GetBackColour(), (Colour{100, 40, 50, 60}));
            EXPECT_TRUE(text.GetText().IsEmpty());
        }
    }
}

TEST_F(TextItemTest, TheHandleSetsTextsAndIgnoresAnEmptyHandle)
{
    Gui::TextItem text(Add(100.0f, 15.0f));
    text.SetTextF("%d grubs", 4);
    EXPECT_STREQ(text.GetText().Get(), "4 grubs");
    // A null text is accepted and leaves the item with an empty text.
    text.SetText(nullptr);
    EXPECT_TRUE(text.GetText().IsEmpty());
    // A handle without an item: the setters do nothing, and the getters answer with an empty text
    // and a size of 0.
    Gui::TextItem none;
    none.SetText("x");
    none.SetAlignLeft();
    EXPECT_TRUE(none.GetText().IsEmpty());
    EXPECT_EQ(none.GetFontSize(), 0.0f);
}

namespace
{
// Unlike the fixture above, this one installs no fake factory, so the items get the engine's own
// text instances.
struct EngineTextItemTest : GuiTest::RenderFixture
{
};
} // namespace

// Behind the seam, the engine's "Font" instance: measured for real, and
// invalid UTF-8 reported and shown as nothing.
TEST_F(EngineTextItemTest, TheFontInstanceMeasuresAndRefusesInvalidText)
{
    auto* p = new TextItemImpl();
    p->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
    // Far wider than the text, so neither shrinking nor scrolling comes into play.
    p->SetSize({10000.0f, 20.0f});
    p->SetText("Hello");
    Gui::GetMainItem()->AddChild(p);
    Gui::Update();
    ASSERT_NE(p->GetGraphics(), nullptr);
    EXPECT_FLOAT_EQ(p->GetGraphics()->GetTextWidth(), FontWidth("Hello"));
    EXPECT_EQ(XTextInstance::GetInitialisedCount(), 1u);
    AssertCatcher asserts;
    // The bytes FF and FE never occur in valid UTF-8.
    p->SetText("\xFF\xFE");
    Gui::Update();
    EXPECT_TRUE(asserts.Saw("false"));
    // The instance is still there after the refusal and measures nothing.
    EXPECT_EQ(p->GetGraphics()->GetTextWidth(), 0.0f);
}
