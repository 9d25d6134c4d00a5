// Flow items: the markup as a table of texts and their atoms (blanks,
// breaks, braces that make no tag, unknown styles, items and corner
// items), styles from the layout's records, pages and SetPage, and a text
// that cannot be laid out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GuiRenderSupport.h"
#include "GuiTestSupport.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "support/AssertCatcher.h"
#include "support/TestPaths.h"

using Gui::FlowAtom;

namespace
{
Gui::RecordWriter PageStyle(uint32_t uAlign, uint8_t uGap)
{
    Gui::RecordWriter w;
    w.U32(0);
    w.U32(uAlign);
    w.U8(uGap);
    return w;
}

Gui::RecordWriter ParaStyle(uint32_t uAlign, uint8_t uGap)
{
    Gui::RecordWriter w;
    w.U32(0);
    w.U32(uAlign);
    w.U8(uGap);
    w.U8(0);
    return w;
}

Gui::RecordWriter FontStyle(float fSize, uint32_t uNameLength = 4)
{
    Gui::RecordWriter w;
    w.U32(0);
    w.U32(uNameLength);
    w.Raw("Font", 4);
    w.F32(fSize);
    const uint8_t aColour[4] = {255, 1, 2, 3};
    w.Colour(aColour);
    w.U8(5);
    w.U8(10);
    w.U8(20);
    return w;
}

// Every character one font unit wide.
float CountCharacters(const char*, uint32_t uLength)
{
    return float(uLength);
}

struct FlowTest : GuiTest::CoreFixture
{
    void SetUp() override
    {
        CoreFixture::SetUp();
        Gui::SetFlowMeasure(&CountCharacters);
        std::vector<std::pair<uint32_t, Gui::RecordWriter>> records;
        records.emplace_back(Gui::Hash::Of("StdPage"), PageStyle(1, 5));
        records.emplace_back(Gui::Hash::Of("StdPara"), ParaStyle(4, 2));
        records.emplace_back(Gui::Hash::Of("StdFont"), FontStyle(10.0f));
        records.emplace_back(Gui::Hash::Of("Big"), PageStyle(2, 9));
        records.emplace_back(Gui::Hash::Of("Quote"), ParaStyle(8, 3));
        records.emplace_back(Gui::Hash::Of("Small"), FontStyle(5.0f));
        records.emplace_back(Gui::Hash::Of("Broken"), FontStyle(5.0f, 1000));
        Gui::RecordWriter pic;
        Gui::WriteLayoutItem(pic, Gui::MakeLayoutItem("BaseItemImpl", "Pic", 0x3, {20.0f, 10.0f}));
        records.emplace_back(Gui::Hash::Of("Pic"), pic);
        const std::vector<uint8_t> bytes = Gui::WriteLayout(records, false);
        ASSERT_TRUE(Gui::DataLibImplLoadFrom(bytes.data(), uint32_t(bytes.size()), "FrontEnd.gui"));
    }
    void TearDown() override
    {
        Gui::SetFlowMeasure(nullptr);
        CoreFixture::TearDown();
    }
    Gui::FlowItemImpl* Add(float w, float h)
    {
        auto* p = new Gui::FlowItemImpl();
        p->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
        p->SetSize({w, h});
        Gui::GetMainItem()->AddChild(p);
        return p;
    }
};

// The atoms after the head: words by their characters, "_" a space, "G" a
// page, "P" a paragraph, "F" a font, "I" an item.
std::string Describe(Gui::FlowBook& book, const char* pszText)
{
    std::string s;
    for (const FlowAtom* a = book.GetHead()->pNext; a; a = a->pNext)
    {
        if (!s.empty())
            s += ' ';
        switch (a->uKind)
        {
        case Gui::kFlowAtom_Space: s += '_'; break;
        case Gui::kFlowAtom_Word: s += std::string(pszText + a->uStart, pszText + a->uEnd); break;
        case Gui::kFlowAtom_Para: s += 'P'; break;
        case Gui::kFlowAtom_Page: s += 'G'; break;
        case Gui::kFlowAtom_Font: s += 'F'; break;
        default: s += 'I'; break;
        }
    }
    return s;
}
} // namespace

TEST_F(FlowTest, TheMarkupAsAtoms)
{
    struct Row
    {
        const char* pszText;
        const char* pszAtoms;
    };
    const Row rows[] = {
        {"a  b", "G P F a _ b _"},
        {" lead", "G P F lead _"},
        {"a{Para} b", "G P F a P b _"},
        {"a {Page}  b", "G P F a _ G b _"},
        {"{Pag b", "G P F {Pag _ b _"},
        {"{page}", "G P F { page} _"},
        {"{Para}x", "G P F x _"},
        {"{font Nope}x", "G P F {font Nope} x _"},
        {"{font Small}x", "G F P x _"},
        {"{Page Big}a", "G P F a _"},
        {"{Para Quote}a", "G P F a _"},
        {"{item Pic} a", "G P F I _ a _"},
        {"{item Nope}", "G P F {item Nope} _"},
        {"{icon tr Pic}x", "G P F x _"},
        {"{icon tx Pic}", "G P F {icon t x _ Pic} _"},
        {"{Page Big", "G P F {Page Big _"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszText);
        Gui::FlowBook book;
        Gui::ParseFlowMarkup(row.pszText, book);
        EXPECT_EQ(Describe(book, row.pszText), row.pszAtoms);
    }
    // Styles come from their records; the standard ones without a name.
    Gui::FlowBook book;
    Gui::ParseFlowMarkup("{Page Big}{Para Quote}{font Small}{icon bl Pic}a", book);
    const FlowAtom* a = book.GetHead()->pNext;
    EXPECT_EQ(a->uAlign, 2u);
    EXPECT_EQ(a->uGap, 9u);
    EXPECT_EQ(a->pNext->uAlign, 8u);
    EXPECT_EQ(a->pNext->uGap, 3u);
    EXPECT_EQ(a->pNext->pNext->fSize, 5.0f);
    EXPECT_EQ(a->pNext->pNext->uSpace, 10u);
    EXPECT_EQ(a->pNext->pNext->colour, (Gui::Colour{255, 1, 2, 3}));
    ASSERT_NE(book.GetCorner(Gui::FlowCorners::kBottomLeft), nullptr);
    EXPECT_EQ(book.GetCorner(Gui::FlowCorners::kTopRight), nullptr);
}

TEST_F(FlowTest, AFontNameLongerThanItsRecordStopsTheReading)
{
    AssertCatcher asserts;
    Gui::FlowBook book;
    Gui::ParseFlowMarkup("{font Broken}x", book);
    EXPECT_TRUE(asserts.Saw("Length <= Data.GetSize()"));
    const FlowAtom* pFont = book.GetHead()->pNext->pNext;
    ASSERT_EQ(pFont->uKind, Gui::kFlowAtom_Font);
    EXPECT_EQ(pFont->fSize, 0.0f);
    EXPECT_EQ(pFont->uSpace, 0u);
}

TEST_F(FlowTest, PagesAndSetPage)
{
    Gui::FlowItemImpl* p = Add(200, 100);
    p->SetText("{icon tr Pic}one {item Pic} two{Page}three");
    ASSERT_EQ(p->GetPageCount(), 2);
    EXPECT_EQ(p->GetPage(), 0);
    // Page 0: its embedded item, then the corner item.
    ASSERT_EQ(p->GetCount(), 2);
    Gui::BaseItemImpl* pCorner = p->GetChild(1);
    EXPECT_EQ(p->GetChildPosition(1), (Gui::Vector2{90, 45}));
    Gui::Update();
    // The embedded item sits where the layout put it, as a child.
    const FlowAtom* pItem = p->GetShownPage()->items[0];
    EXPECT_EQ(p->GetChildPosition(0),
              (Gui::Vector2{pItem->x + 10.0f - 100.0f, pItem->y + 5.0f - 50.0f}));
    EXPECT_GT(pItem->x, 0.0f);
    // The same page again changes nothing; page 1 has only the corner item.
    p->SetPage(0);
    EXPECT_EQ(p->GetCount(), 2);
    p->SetPage(1);
    EXPECT_EQ(p->GetPage(), 1);
    ASSERT_EQ(p->GetCount(), 1);
    EXPECT_EQ(p->GetChild(0), pCorner);
    // Out of range: the index stays, the embedded items are gone.
    p->SetPage(0);
    p->SetPage(5);
    EXPECT_EQ(p->GetPage(), 0);
    EXPECT_EQ(p->GetCount(), 1);
    p->SetText("");
    EXPECT_EQ(p->GetPageCount(), 0);
    EXPECT_EQ(p->GetCount(), 0);
}

TEST_F(FlowTest, ATextThatCannotBeLaidOutShowsTheErrorOrNothing)
{
    Gui::FlowItemImpl* p = Add(100, 100);
    // One word of 20 characters at size 10 is 200 wide.
    p->SetText("abcdefghijklmnopqrst");
    EXPECT_STREQ(p->GetText().Get(), "Error: impossible flow");
    EXPECT_EQ(p->GetPageCount(), 1);
    // Too small for the error too: nothing, and no retrying without end.
    Gui::FlowItemImpl* pSmall = Add(20, 20);
    pSmall->SetText("abcdefghijklmnopqrst");
    EXPECT_STREQ(pSmall->GetText().Get(), "Error: impossible flow");
    EXPECT_EQ(pSmall->GetPageCount(), 0);
    EXPECT_EQ(pSmall->GetPage(), -1);
}

TEST_F(FlowTest, TheRecordSetsTheTextThroughTheHandle)
{
    Gui::LayoutItem item = Gui::MakeLayoutItem("FlowItemImpl", "Help", 0x3, {300.0f, 200.0f});
    item.extra.U32(0); // no text
    const std::vector<uint8_t> bytes = Gui::WriteLayoutItems({{"Help", item}}, true);
    ASSERT_TRUE(Gui::DataLibImplLoadFrom(bytes.data(), uint32_t(bytes.size()), "FrontEnd.gui"));
    Gui::BaseItem made;
    Gui::BaseItem::Create(made, Gui::Hash::Of("Help"));
    Gui::FlowItem flow(made);
    ASSERT_TRUE(flow.Get());
    EXPECT_EQ(flow.GetPageCount(), 0);
    flow.SetText("a b c");
    EXPECT_EQ(flow.GetPageCount(), 1);
    Gui::FlowItem none;
    none.SetPage(2);
    EXPECT_EQ(none.GetPage(), -1);
}

// The layout fuzz program's seed with a text and a flow item beside the
// flow's style records (written afresh with QOR_WRITE_SEEDS set) still
// builds both kinds through their factories.
TEST(GuiLayoutSeed, TextAndFlowItemsBuildFromTheSeed)
{
    const std::string strPath = std::string(QOR_TEST_DATA_DIR) + "/fuzz/gui_layout/text_and_flow";
    const std::vector<uint8_t> bytes = GuiTest::SeedBytes(strPath, [] {
        Gui::LayoutItem text = Gui::MakeLayoutItem("TextItemImpl", "Caption", 0x3, {200.0f, 30.0f});
        Gui::TextItemRecord record;
        record.uAlign = Gui::Hash::Of("Right");
        record.Write(text.extra);
        Gui::LayoutItem flow = Gui::MakeLayoutItem("FlowItemImpl", "Help", 0x3, {300.0f, 200.0f},
                                                   {Gui::MakeLayoutItem("TextItemImpl", "Inner")});
        flow.extra.U32(0);
        flow.children[0].extra.Inline(text.extra);
        flow.positions.push_back({0.0f, 0.0f});
        flow.rotations.push_back(0.0f);
        std::vector<std::pair<uint32_t, Gui::RecordWriter>> records;
        for (const auto& [pszName, item] : {std::pair<const char*, Gui::LayoutItem>{"Caption", text}, {"Help", flow}})
        {
            Gui::RecordWriter writer;
            Gui::WriteLayoutItem(writer, item);
            records.emplace_back(Gui::Hash::Of(pszName), writer);
        }
        records.emplace_back(Gui::Hash::Of("StdPage"), PageStyle(1, 5));
        records.emplace_back(Gui::Hash::Of("StdPara"), ParaStyle(4, 2));
        records.emplace_back(Gui::Hash::Of("StdFont"), FontStyle(10.0f));
        return Gui::WriteLayout(records, false);
    });
    ASSERT_FALSE(bytes.empty()) << strPath;
    const int32_t nLive = Gui::ObjectImpl::GetLiveCount();
    Gui::Init(Gui::Config());
    ASSERT_TRUE(Gui::DataLibImplLoadFrom(bytes.data(), uint32_t(bytes.size()), "fuzz.gui"));
    {
        Gui::BaseItem caption, help;
        Gui::BaseItem::Create(caption, Gui::Hash::Of("Caption"));
        Gui::BaseItem::Create(help, Gui::Hash::Of("Help"));
        ASSERT_TRUE(caption.IsValid() && help.IsValid());
        EXPECT_TRUE(caption->IsKindOf(Gui::TextItemImpl::g_TypeId));
        EXPECT_EQ(Gui::Cast<Gui::TextItemImpl>(caption.Get())->GetAlign(), 2);
        EXPECT_TRUE(help->IsKindOf(Gui::FlowItemImpl::g_TypeId));
        // Its record's child goes with the first page shown.
        EXPECT_EQ(Gui::Cast<Gui::FlowItemImpl>(help.Get())->GetCount(), 0);
    }
    Gui::Done();
    EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), nLive);
}

namespace
{
struct EngineFlowTest : GuiTest::RenderFixture
{
};
} // namespace

// The shown page's words are measured with the "Font" resource and drawn
// as the glyphs of one text instance per font, let go when hidden.
TEST_F(EngineFlowTest, APageDrawsItsWordsThroughOneInstancePerFont)
{
    auto* p = new Gui::FlowItemImpl();
    p->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
    p->SetSize({600.0f, 200.0f});
    Gui::GetMainItem()->AddChild(p);
    p->SetText("Hello world");
    ASSERT_EQ(p->GetPageCount(), 1);
    // The standard font's size 30 times the measured width.
    const FlowAtom* pHello = p->GetBook()->GetHead();
    while (pHello && pHello->uKind != Gui::kFlowAtom_Word)
        pHello = pHello->pNext;
    ASSERT_NE(pHello, nullptr);
    EXPECT_FLOAT_EQ(pHello->fWidth, FontWidth("Hello") * 30.0f);
    Gui::Update();
    ASSERT_EQ(p->GetInstances().size(), 1u);
    EXPECT_EQ(p->GetInstances()[0]->GetLength(), 10u);
    EXPECT_EQ(XTextInstance::GetInitialisedCount(), 1u);
    p->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    Gui::Update();
    EXPECT_TRUE(p->GetInstances().empty());
    EXPECT_EQ(XTextInstance::GetInitialisedCount(), 0u);
}
