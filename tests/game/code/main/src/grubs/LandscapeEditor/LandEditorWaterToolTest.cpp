// The water boxes of a user landscape poured into the real dynamic water:
// every cell of every row gets a drop at its grid position (odd rows half a
// cell to the right), cells in solid land none, and pouring again starts
// from empty water.
#include "grubs/LandscapeEditor/LandEditorWaterTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "grubs/World/DynamicWaterMan.h"
#include "grubs/World/DynamicWaterPC.h"
#include "landscape/BaseLandscape.h"
#include "landscape/SpanArray.h"
#include "xbase/QorClassManager.h"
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
