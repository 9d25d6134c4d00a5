// The water boxes of a user landscape poured into the real dynamic water:
// every cell of every row gets a drop at its grid position (odd rows half a
// cell to the right), cells in solid land none, and pouring again starts
// from empty water. The water tool's boxes: dragged either way, added
// twice, cut in the middle, cancelled, and written, read and poured again;
// and the meter that shows what is left.
#include "grubs/LandscapeEditor/LandEditorWaterTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "grubs/LandscapeEditor/LandEditorMeter.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/World/DynamicWaterPC.h"
#include "landscape/BaseLandscape.h"
#include "landscape/SpanArray.h"
#include "support/AssertCatcher.h"
#include "xbase/QorClassManager.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XUnit.h"

namespace
{
struct Releaser
{
    void operator()(DynamicWaterMan* p) const { p->Release(); }
};

std::unique_ptr<DynamicWaterMan, Releaser> MakeWater()
{
    static const bool s_bClasses = [] {
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
        return true;
    }();
    (void)s_bClasses;
    DynamicWaterPC::SetSynchronousDefault(true);
    auto* p = static_cast<DynamicWaterPC*>(DynamicWaterPC::c_class.GetCreateFunction()());
    p->AddRef();
    p->Initialise();
    return std::unique_ptr<DynamicWaterMan, Releaser>(p);
}
} // namespace

TEST(LandEditorWaterTool, EveryCellOfEveryRowIsPouredAtItsGridPositionAndLandTakesNone)
{
    auto pWater = MakeWater();
    ASSERT_EQ(DynamicWaterMan::GetInstance(), pWater.get());

    LandEditorWaterTool tool;
    WaterBox box;
    box.nFirstRow = 40;
    box.nLastRow = 41;
    box.nFirstColumn = 100;
    box.nLastColumn = 109;
    box.m_RowList = {{40, 100, 109}, {41, 100, 104}};
    tool.AddBox(box);
    tool.AddBox(WaterBox{}); // no rows: nothing, and dropped at compaction
    tool.RebuildWater();
    ASSERT_EQ(pWater->GetNumDrops(), 10u + 5u);
    const WaterDrop* pDrops = pWater->GetDrops();
    EXPECT_NEAR(pDrops[0].x, 100 * DynamicWaterMan::kFillSpacing, 1e-3);
    EXPECT_NEAR(pDrops[0].y, 40 * DynamicWaterMan::kFillRowSpacing, 1e-3);
    EXPECT_NEAR(pDrops[10].x, 100.5f * DynamicWaterMan::kFillSpacing, 1e-3) << "odd rows sit half a cell right";
    EXPECT_NEAR(pDrops[14].x, 104.5f * DynamicWaterMan::kFillSpacing, 1e-3);

    // Pouring again starts from empty water rather than doubling it.
    tool.RebuildWater();
    EXPECT_EQ(pWater->GetNumDrops(), 15u);

    // Cells inside solid land get no drop: land over the whole map.
    {
        BaseLandscape land;
        land.SetScale(0.5f);
        land.InitLandscape(false);
        SpanArray& rMap = land.GetCollisionMap();
        rMap.BeginBuild(768);
        for (int32_t x = 0; x < 1536; ++x)
        {
            rMap.NewLine(x);
            rMap.OpenSpan(0);
            rMap.CloseSpan(767);
        }
        tool.RebuildWater();
        EXPECT_EQ(pWater->GetNumDrops(), 0u);
    }

    tool.Compact();
    EXPECT_EQ(tool.GetBoxes().size(), 1u);
    tool.Reset();
    EXPECT_TRUE(tool.GetBoxes().empty());
    EXPECT_EQ(pWater->GetNumDrops(), 0u);
}

namespace
{
// A drag from one world point to another with the given button.
bool Drag(LandEditorWaterTool& tool, float x0, float y0, float x1, float y1, bool bDelete = false)
{
    tool.SetCursor(x0, y0);
    tool.UpdateInput(!bDelete, bDelete);
    tool.SetCursor(x1, y1);
    tool.UpdateInput(!bDelete, bDelete);
    return tool.UpdateInput(false, false);
}

// The drops' positions to a thousandth of a unit (a row poured from
// another first cell steps to the same cells a rounding apart).
std::vector<std::pair<int32_t, int32_t>> DropPositions(const DynamicWaterMan& water)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (uint32_t i = 0; i < water.GetNumDrops(); ++i)
        out.push_back({static_cast<int32_t>(std::lround(water.GetDrops()[i].x * 1000.0f)),
                       static_cast<int32_t>(std::lround(water.GetDrops()[i].y * 1000.0f))});
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

TEST(LandEditorWaterTool, BoxesAreTheSameDraggedEitherWayAndNoCellIsPouredTwice)
{
    auto pWater = MakeWater();
    LandEditorWaterTool a, b;
    EXPECT_TRUE(Drag(a, 100.0f, 50.0f, 140.0f, 80.0f));
    const size_t nFirst = pWater->GetNumDrops();
    EXPECT_GT(nFirst, 0u);
    a.Reset();
    EXPECT_TRUE(Drag(b, 140.0f, 80.0f, 100.0f, 50.0f));
    ASSERT_EQ(b.GetBoxes().size(), 1u);
    const WaterBox box = b.GetBoxes()[0];
    int32_t c0, r0, c1, r1;
    LandEditorWaterTool::WorldToGrid(100.0f, 50.0f, &c0, &r0);
    LandEditorWaterTool::WorldToGrid(140.0f, 80.0f, &c1, &r1);
    EXPECT_EQ(box.nFirstColumn, c0);
    EXPECT_EQ(box.nLastColumn, c1);
    EXPECT_EQ(box.nFirstRow, r0);
    EXPECT_EQ(box.nLastRow, r1);
    EXPECT_EQ(box.m_RowList.size(), static_cast<size_t>(r1 - r0 + 1));
    EXPECT_EQ(pWater->GetNumDrops(), nFirst);

    // The same box again: no rows, no water, and not written.
    EXPECT_TRUE(Drag(b, 100.0f, 50.0f, 140.0f, 80.0f));
    ASSERT_EQ(b.GetBoxes().size(), 2u);
    EXPECT_TRUE(b.GetBoxes()[1].m_RowList.empty());
    EXPECT_EQ(pWater->GetNumDrops(), nFirst);
    std::vector<uint8_t> bytes;
    b.Write(&bytes);
    EXPECT_EQ(b.GetBoxes().size(), 1u);
    EXPECT_EQ(bytes.size(), 4u + 20u + 12u * box.m_RowList.size());

    // A box overlapping the first takes only the cells it does not hold.
    EXPECT_TRUE(Drag(b, 120.0f, 60.0f, 160.0f, 70.0f));
    const auto drops = DropPositions(*pWater);
    EXPECT_TRUE(std::adjacent_find(drops.begin(), drops.end()) == drops.end()) << "no cell twice";
}

TEST(LandEditorWaterTool, DeletingTheMiddleKeepsTheLeftAndMakesTheRightABoxAndTheOtherButtonCancels)
{
    auto pWater = MakeWater();
    LandEditorWaterTool tool;
    EXPECT_TRUE(Drag(tool, 100.0f, 50.0f, 200.0f, 52.0f));
    const uint32_t nAll = pWater->GetNumDrops();
    ASSERT_EQ(tool.GetBoxes().size(), 1u);
    const int32_t nFirstColumn = tool.GetBoxes()[0].nFirstColumn, nLastColumn = tool.GetBoxes()[0].nLastColumn;
    const size_t nRows = tool.GetBoxes()[0].m_RowList.size();

    // The other button while a box is open: nothing changes.
    tool.SetCursor(130.0f, 40.0f);
    tool.UpdateInput(false, true);
    EXPECT_EQ(tool.GetAction(), LandEditorWaterTool::kAction_Delete);
    tool.SetCursor(160.0f, 60.0f);
    tool.UpdateInput(true, true);
    EXPECT_EQ(tool.GetAction(), LandEditorWaterTool::kAction_None);
    EXPECT_FALSE(tool.UpdateInput(false, false));
    EXPECT_EQ(pWater->GetNumDrops(), nAll);

    EXPECT_TRUE(Drag(tool, 130.0f, 40.0f, 160.0f, 60.0f, true));
    ASSERT_EQ(tool.GetBoxes().size(), 1u + nRows);
    int32_t nCutFirst, nCutLast, nRow;
    LandEditorWaterTool::WorldToGrid(130.0f, 40.0f, &nCutFirst, &nRow);
    LandEditorWaterTool::WorldToGrid(160.0f, 60.0f, &nCutLast, &nRow);
    for (const WaterRow& rRow : tool.GetBoxes()[0].m_RowList)
    {
        EXPECT_EQ(rRow.nFirstColumn, nFirstColumn);
        EXPECT_EQ(rRow.nLastColumn, nCutFirst - 1) << "the left part stays in the box";
    }
    for (size_t i = 1; i < tool.GetBoxes().size(); ++i)
    {
        const WaterBox& rRight = tool.GetBoxes()[i];
        ASSERT_EQ(rRight.m_RowList.size(), 1u);
        EXPECT_EQ(rRight.nFirstColumn, nCutLast + 1);
        EXPECT_EQ(rRight.nLastColumn, nLastColumn);
    }
    const uint32_t nCut = static_cast<uint32_t>(nRows) * static_cast<uint32_t>(nCutLast - nCutFirst + 1);
    EXPECT_EQ(pWater->GetNumDrops(), nAll - nCut);
}

TEST(LandEditorWaterTool, SavedLoadedAndRebuiltWaterHasTheSameDrops)
{
    auto pWater = MakeWater();
    LandEditorWaterTool tool;
    Drag(tool, 100.0f, 50.0f, 200.0f, 60.0f);
    Drag(tool, 150.0f, 55.0f, 170.0f, 58.0f, true);
    Drag(tool, 400.0f, 20.0f, 420.0f, 30.0f);
    const auto before = DropPositions(*pWater);
    std::vector<uint8_t> bytes;
    tool.Write(&bytes);
    LandEditorWaterTool back;
    XBoundedReader reader(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_TRUE(XSUCCEEDED(back.Read(reader, nullptr)));
    pWater->Reset();
    back.RebuildWater();
    EXPECT_EQ(DropPositions(*pWater), before);
}

TEST(LandEditorMeter, EasesToItsTargetShowsItsColourAndIsOnlyOne)
{
    LandEditorMeter meter(10.0f, 20.0f, 9.6f, 43.52f);
    meter.SetValue(0.0f);
    for (int32_t i = 0; i < 60; ++i)
        meter.Update();
    ASSERT_EQ(meter.GetValue(), 0.0f);
    meter.SetValue(1.0f);
    int32_t nUpdates = 0;
    float fLast = 0.0f, fStep = 0.0f;
    while (meter.GetValue() < 1.0f && nUpdates < 100)
    {
        const float f = meter.GetValue();
        meter.Update();
        ++nUpdates;
        if (meter.GetValue() < 1.0f)
            fStep = meter.GetValue() - f;
        fLast = meter.GetValue();
    }
    EXPECT_EQ(nUpdates, 29);
    EXPECT_EQ(fLast, 1.0f);
    EXPECT_NEAR(fStep, 0.001f, 1e-6) << "the last steps are the smallest";
    meter.SetValue(7.0f);
    EXPECT_EQ(meter.GetTarget(), 1.0f);
    const LandEditorMeter::BarRect bar = meter.GetBarRect();
    EXPECT_NEAR(bar.h, 43.52f * LandEditorMeter::kInnerHeight, 1e-4);
    EXPECT_NEAR(bar.fWindowStart, 0.0f, 1e-6);

    EXPECT_EQ(LandEditorMeter::LandColour(0.75f), 0xFF31B738u) << "(49, 183, 56, 255)";
    EXPECT_EQ(LandEditorMeter::LandColour(1.0f), 0xE1FF4600u) << "(255, 70, 0, 225)";
    EXPECT_EQ(LandEditorMeter::LandValue(62456), 1.0f);
    EXPECT_EQ(LandEditorMeter::LandValue(70000), 1.0f);
    EXPECT_LT(LandEditorMeter::LandValue(62455), 1.0f);

    AssertCatcher reports;
    {
        LandEditorMeter second(0.0f, 0.0f, 1.0f, 1.0f);
    }
    EXPECT_TRUE(reports.Saw("c_pTheInstance == 0"));
}

TEST(LandEditorMeter, TheWaterToolShowsWhatIsLeft)
{
    auto pWater = MakeWater();
    LandEditorMeter meter(10.0f, 20.0f, 9.6f, 43.52f);
    LandEditorWaterTool tool;
    tool.Update();
    EXPECT_EQ(meter.GetTarget(), 1.0f) << "no water: all of it left";
    // 50 rows of 40 cells: the editor's whole 2000 drops.
    WaterBox box;
    for (int32_t r = 0; r < 50; ++r)
        box.m_RowList.push_back({100 + r, 10, 49});
    tool.AddBox(box);
    tool.RebuildWater();
    tool.Update();
    EXPECT_EQ(pWater->GetNumDrops(), DynamicWaterMan::kEditorMaxDrops);
    EXPECT_EQ(meter.GetTarget(), 0.0f);
}
