// The option buttons' value maps, the scrolling grid's layout and links, and
// the credits roll's markup, window and scrolling; the grid and the roll
// read their records from a layout written through the layout writer.
#include <cstring>

#include "FeTestSupport.h"
#include "grubs/frontend/FeCredits.h"
#include "grubs/frontend/FeScrollItems.h"
#include "grubs/frontend/FeScrollParent.h"
#include "grubs/frontend/FeValueMaps.h"

using namespace FeTest;

namespace
{
using Items = Fixture;

template <class T> std::vector<T> Values(const ValueMap<T>* pMap)
{
    std::vector<T> values;
    for (uint32_t i = 0; pMap && i < pMap->GetNumEntries(); ++i)
        values.push_back(pMap->GetValue(i));
    return values;
}

std::vector<std::string> Texts(const ValueMapBase* pMap)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; pMap && i < pMap->GetNumEntries(); ++i)
        texts.push_back(pMap->GetText(i));
    return texts;
}

// A grid of the size with the minimum gaps and its topics, as a screen's
// layout declares it (its cells are added by the screen).
std::string Grid(float fWidth, float fHeight, float fGap, uint32_t uColumns = 0)
{
    return "Grid FeScrollParent {\n    flags 0x3\n    size " + std::to_string(fWidth) + " " + std::to_string(fHeight) +
           "\n    horizontal 0\n    topicUp GridUp\n    topicDown GridDown\n    topicLeft GridLeft\n"
           "    topicRight GridRight\n    minColumnGap " + std::to_string(fGap) + "\n    minRowGap " +
           std::to_string(fGap) + "\n    forceColumns " + std::to_string(uColumns) + "\n}\n";
}

template <class T> T* Make(const char* pszName)
{
    Gui::BaseItem item;
    Gui::BaseItem::Create(item, Gui::Hash(pszName));
    if (!item.IsValid() || !item->IsKindOf(T::g_TypeId))
        return nullptr;
    Gui::GetMainItem()->AddChild(item.Get());
    return static_cast<T*>(item.Get());
}

// The grid filled with cells of the size, laid out again.
void Fill(FeScrollParent* pGrid, uint32_t uCount, float fWidth, float fHeight)
{
    pGrid->Reset();
    for (uint32_t i = 0; i < uCount; ++i)
    {
        auto* pCell = new FeScrollChildImpl();
        pCell->SetSize({fWidth, fHeight});
        pGrid->AddChild(pCell);
    }
    pGrid->Refresh();
}
} // namespace

// The 19 maps exist only while the front end holds them; each option
// button's view reads its map's entries; the slot counts and the round
// types offer what the screens cycle through.
TEST_F(Items, TheValueMapsHoldTheirEntriesWhileMadeAndTheViewsReadThem)
{
    EXPECT_FALSE(FeHasButtonValueMappings());
    EXPECT_EQ(FeGetValueMapView(0), nullptr);
    FeCreateButtonValueMappings();
    ASSERT_TRUE(FeHasButtonValueMappings());
    for (uint32_t i = 0; i < kFeValueMapCount; ++i)
    {
        const ValueMapBase* pMap = FeGetValueMap(i);
        const FeValueMapView* pView = FeGetValueMapView(i);
        ASSERT_TRUE(pMap && pView) << i;
        ASSERT_GT(pMap->GetNumEntries(), 0u) << i;
        ASSERT_EQ(pView->GetNumEntries(), pMap->GetNumEntries()) << i;
        for (uint32_t e = 0; e < pMap->GetNumEntries(); ++e)
            EXPECT_STREQ(pView->GetGuiText(e), pMap->GetText(e)) << i << " " << e;
    }
    EXPECT_EQ(FeGetValueMap(kFeValueMapCount), nullptr);
    // Counted maps show their numbers through the number format.
    EXPECT_STREQ(FeGetValueMapView(1)->GetFormatText(), "Gui.Common.Number");
    EXPECT_STREQ(FeGetValueMapView(0)->GetFormatText(), "");

    const struct
    {
        uint32_t uSlots;
        std::vector<std::string> texts;
        std::vector<uint8_t> values;
    } slots[] = {{2, {"0", "Gui.Common.All"}, {0, 2}},
                 {3, {"0", "1", "Gui.Common.All"}, {0, 1, 3}},
                 {4, {"0", "1", "2", "Gui.Common.All"}, {0, 1, 2, 4}}};
    for (const auto& row : slots)
    {
        EXPECT_EQ(Texts(FeGetSlotCountMapping(row.uSlots)), row.texts) << row.uSlots;
        EXPECT_EQ(Values(FeGetSlotCountMapping(row.uSlots)), row.values) << row.uSlots;
    }
    for (uint32_t uSlots : {1u, 5u})
    {
        AssertCatcher reports;
        EXPECT_EQ(FeGetSlotCountMapping(uSlots), nullptr) << uSlots;
        EXPECT_EQ(reports.Count(), 1u) << uSlots;
    }
    // The round types skip racing; the search adds "any".
    EXPECT_EQ(Values(FeGetRoundTypeMapping()), (std::vector<uint32_t>{0, 1, 3}));
    EXPECT_EQ(Values(FeGetSearchRoundTypeMapping()), (std::vector<uint32_t>{0, 1, 3, 4}));
    EXPECT_EQ(Values(FeGetOnOffMapping()), (std::vector<bool>{true, false}));
    EXPECT_EQ(Values(FeGetOneToFourMapping()), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(FeGetCpuCharacterMapping()->GetNumEntries(), 5u);
    EXPECT_STREQ(FeGetCpuCharacterMapping()->GetText(4), "5");

    FeDeleteButtonValueMappings();
    EXPECT_FALSE(FeHasButtonValueMappings());
    EXPECT_EQ(FeGetRoundTypeMapping(), nullptr);
    EXPECT_EQ(FeGetValueMapView(5), nullptr);
}

// The grid fits as many columns as its width takes with the minimum gaps
// between them, as many rows as its height takes, and shares what the cells
// leave out among the gaps; cells beyond the window continue the rows; the
// links go to the neighbours, the last row's short end to the last cell.
TEST_F(Items, TheGridFitsItsCellsSharesTheGapsAndLinksTheNeighbours)
{
    ASSERT_TRUE(LoadTree(Grid(300, 200, 10)));
    FeScrollParent* pGrid = Make<FeScrollParent>("Grid");
    ASSERT_NE(pGrid, nullptr);
    Fill(pGrid, 12, 90, 60);
    EXPECT_EQ(pGrid->GetVisibleGridX(), 3u);
    EXPECT_EQ(pGrid->GetVisibleGridY(), 3u);
    EXPECT_EQ(pGrid->GetActualGridX(), 3u);
    EXPECT_EQ(pGrid->GetActualGridY(), 4u);
    // From the widths alone: (300 - 3 * 90) / 2, not what the minimum gaps
    // leave.
    EXPECT_FLOAT_EQ(pGrid->GetColumnGap(), 15.0f);
    EXPECT_FLOAT_EQ(pGrid->GetRowGap(), 10.0f);
    const float afX[3] = {45, 150, 255}, afY[4] = {30, 100, 170, 240};
    for (int32_t i = 0; i < 12; ++i)
    {
        EXPECT_FLOAT_EQ(pGrid->GetCellCentre(i).x, afX[i % 3]) << i;
        EXPECT_FLOAT_EQ(pGrid->GetCellCentre(i).y, afY[i / 3]) << i;
        const auto* pCell = static_cast<FeScrollChildImpl*>(pGrid->GetChild(i));
        EXPECT_EQ(pCell->GetGridX(), uint32_t(i % 3));
        EXPECT_EQ(pCell->GetGridY(), uint32_t(i / 3));
        EXPECT_EQ(pGrid->FindItemAt(uint32_t(i % 3), uint32_t(i / 3)), i);
    }
    EXPECT_EQ(pGrid->FindItemAt(3, 0), -1);

    // Links (up, down, left, right) of a grid of 10: the row of one cell at
    // the bottom is reached from the row above's end.
    Fill(pGrid, 10, 90, 60);
    const struct
    {
        int32_t nCell;
        int32_t anLinks[4];
    } links[] = {{0, {-1, 3, -1, 1}}, {4, {1, 7, 3, 5}}, {7, {4, 9, 6, 8}}, {8, {5, 9, 7, -1}}, {9, {6, -1, -1, -1}}};
    for (const auto& row : links)
        for (uint32_t d = 0; d < 4; ++d)
            EXPECT_EQ(pGrid->GetLink(row.nCell, d), row.anLinks[d]) << row.nCell << " " << d;
}

// Cells that cannot fit (wider than the grid, or a grid too low for one row)
// stop the layout with a report instead of dividing by nothing; a cell
// refuses a zero scale.
TEST_F(Items, AGridThatFitsNoCellStopsItsLayoutAndACellRefusesAZeroScale)
{
    const struct
    {
        float fWidth, fHeight;
    } cells[] = {{400, 60}, {90, 300}};
    for (const auto& cell : cells)
    {
        ASSERT_TRUE(LoadTree(Grid(300, 200, 10)));
        FeScrollParent* pGrid = Make<FeScrollParent>("Grid");
        ASSERT_NE(pGrid, nullptr);
        AssertCatcher reports;
        Fill(pGrid, 4, cell.fWidth, cell.fHeight);
        EXPECT_GE(reports.Count(), 1u) << cell.fWidth;
        EXPECT_EQ(pGrid->GetVisibleGridX() * pGrid->GetVisibleGridY(), 0u) << cell.fWidth;
        EXPECT_EQ(pGrid->FindItemAt(0, 0), -1) << cell.fWidth;
        Gui::GetMainItem()->RemoveAll();
    }
    auto* pCell = new FeScrollChildImpl();
    pCell->SetSize({90.0f, 60.0f});
    Gui::GetMainItem()->AddChild(pCell);
    AssertCatcher reports;
    pCell->SetScale(0.0f, 1.0f);
    EXPECT_EQ(reports.Count(), 1u);
    EXPECT_EQ(pCell->GetScaleX(), 1.0f);
    pCell->SetScale(0.5f, 0.5f);
    EXPECT_EQ(pCell->GetScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(pCell->GetSize().x, 45.0f);
}

namespace
{
std::string Credits(float fHeight)
{
    return "Credits FeCredits {\n    flags 0x3\n    size 300 " + std::to_string(fHeight) +
           "\n    headingSize 20\n    normalSize 10\n    gap 15\n    creditsKey -\n}\n";
}
} // namespace

// The markup: "/" ends a line, "#" right after one makes a heading, "^" a
// gap before the line; a leading "#" without the "/" is text; an overlong
// line is cut at a character. Lines stack at their styles' spacing (1.1 of
// the size) from the top.
TEST_F(Items, TheCreditsMarkupMakesLinesAtHeights)
{
    ASSERT_TRUE(LoadTree(Credits(100)));
    FeCredits* pCredits = Make<FeCredits>("Credits");
    ASSERT_NE(pCredits, nullptr);
    const std::string accent = "\xC3\xA9"; // two bytes of one character
    const std::string a61(61, 'a'), a62(62, 'a');
    const struct
    {
        std::string text;
        std::vector<std::string> lines;
        std::vector<float> afY;
        float fHeight;
        bool bReport;
    } rows[] = {
        {"/#Team/^Alice/Bob", {"Team", "Alice", "Bob"}, {11.0f, 42.5f, 53.5f}, 59.0f, false},
        {"#Team/Alice", {"#Team", "Alice"}, {5.5f, 16.5f}, 22.0f, false},
        {"Alice  /Bob", {"Alice", "Bob"}, {5.5f, 16.5f}, 22.0f, false},
        {"/^Alice", {"Alice"}, {20.5f}, 26.0f, false},
        {"Alice/", {"Alice"}, {5.5f}, 11.0f, true},
        {"", {}, {}, 0.0f, false},
        // A line is cut to 63 bytes, but never inside a character.
        {a61 + accent + "b", {a61 + accent}, {5.5f}, 11.0f, false},
        {a62 + accent + "b", {a62}, {5.5f}, 11.0f, false},
    };
    for (const auto& row : rows)
    {
        AssertCatcher reports;
        pCredits->Parse(row.text.c_str());
        std::vector<std::string> lines;
        std::vector<float> afY;
        for (const FeCredits::Line& line : pCredits->GetLines())
        {
            lines.push_back(line.text);
            afY.push_back(line.y);
        }
        EXPECT_EQ(lines, row.lines) << row.text;
        EXPECT_EQ(afY, row.afY) << row.text;
        EXPECT_FLOAT_EQ(pCredits->GetHeight(), row.fHeight) << row.text;
        EXPECT_EQ(reports.Count() > 0, row.bReport) << row.text;
    }
}

// A 100-high window starts above the roll, empty, and is over once the last
// line has left it: 160 slow steps of one or 32 fast steps of five for a
// roll 59 high. A line at the window's edge is squashed to what is inside;
// every line is drawn at its style's font size.
TEST_F(Items, TheCreditsWindowStartsEmptyScrollsToItsEndAndSquashesItsEdges)
{
    ASSERT_TRUE(LoadTree(Credits(100)));
    FeCredits* pCredits = Make<FeCredits>("Credits");
    ASSERT_NE(pCredits, nullptr);
    pCredits->Parse("/#Team/^Alice/Bob");
    for (const bool bFast : {false, true})
    {
        pCredits->SetScrollPosition(-100.0f);
        pCredits->CreateResources();
        EXPECT_TRUE(pCredits->GetShown().empty());
        uint32_t uSteps = 0;
        bool bOver = false;
        while (!bOver && uSteps < 1000)
        {
            bOver = bFast ? pCredits->ScrollFast() : pCredits->ScrollSlow();
            ++uSteps;
        }
        EXPECT_EQ(uSteps, bFast ? 32u : 160u);
    }
    // At -90 the window runs from -90 to 10: "Team" (1 to 21) shows 1 to 10.
    pCredits->SetScrollPosition(-90.0f);
    pCredits->CreateResources();
    ASSERT_EQ(pCredits->GetShown().size(), 1u);
    EXPECT_EQ(pCredits->GetShown()[0].text, "Team");
    EXPECT_FLOAT_EQ(pCredits->GetShown()[0].fHeight, 9.0f);
    EXPECT_FLOAT_EQ(pCredits->GetShown()[0].fCentreY, 5.5f);
    // Drawn at its font size across and squashed to what is inside, its
    // centre at the window's bottom edge: 95.5 below the window's top (at
    // -90), 45.5 below its middle.
    pCredits->Layout(0, Gui::Transform());
    ASSERT_EQ(NullText::Live().size(), 1u);
    const NullText* pLine = NullText::Live()[0];
    EXPECT_FLOAT_EQ(pLine->m_World.m_Data[0][0] * pLine->m_fScale, 20.0f);
    EXPECT_FLOAT_EQ(pLine->m_World.m_Data[1][1] * pLine->m_fScale, 9.0f);
    EXPECT_FLOAT_EQ(pLine->m_World.m_Data[2][1], -45.5f);
    // Further on, all three lines at full height.
    pCredits->SetScrollPosition(-20.0f);
    pCredits->CreateResources();
    ASSERT_EQ(pCredits->GetShown().size(), 3u);
    EXPECT_FLOAT_EQ(pCredits->GetShown()[0].fHeight, 20.0f);
    EXPECT_FLOAT_EQ(pCredits->GetShown()[2].fHeight, 10.0f);
    pCredits->Layout(0, Gui::Transform());
    ASSERT_EQ(NullText::Live().size(), 3u);
    const float afSizes[3] = {20.0f, 10.0f, 10.0f};
    for (size_t i = 0; i < 3; ++i)
    {
        const NullText* p = NullText::Live()[i];
        EXPECT_FLOAT_EQ(p->m_World.m_Data[0][0] * p->m_fScale, afSizes[i]) << i;
        EXPECT_FLOAT_EQ(p->m_World.m_Data[1][1] * p->m_fScale, afSizes[i]) << i;
    }
}
