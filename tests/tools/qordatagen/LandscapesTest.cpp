// The generated landscape masks and theme edge files read through the
// generator's own readers: every land type selects its mask without a
// report and rasterises into land of the expected kind, and the theme's
// edge and crust files load whole over the full map.
#include <memory>

#include <gtest/gtest.h>

#include "grubs/Landscape3D/EdgeSpanArray.h"
#include "grubs/Landscape3D/LandData.h"
#include "grubs/Landscape3D/LandscapeMask.h"
#include "grubs/Landscape3D/MaskShape.h"
#include "qordatagen/ReadBack.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"

namespace
{
TEST(GeneratedLandscapes, EveryLandTypeHasAMaskThatMakesLandOfItsKind)
{
    DataGen::RootStorage storage(QOR_DATA_ROOT, nullptr);
    Script::Datum::Init();
    TaskManager* pTasks = static_cast<TaskManager*>(TaskManager::QorCreate());
    pTasks->AddRef();
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    QorSeedLogicRand(3);
    MaskImage image;
    ASSERT_TRUE(image.Allocate(1536, 768));
    auto pRasteriser = std::make_unique<MaskShapeRasteriser>();
    for (uint32_t t = 0; t < 4; ++t)
    {
        PreviewLandData data;
        data.SetLandType(t);
        data.SetMaskVariant(-1);
        AssertCatcher catcher;
        RandomLandscapeMask mask;
        ASSERT_TRUE(mask.Select(data)) << t;
        EXPECT_EQ(catcher.Count(), 0u) << t << ": " << (catcher.Count() ? catcher.Reports()[0] : "");
        EXPECT_GT(mask.GetNumShapes(), 0u) << t;
        EXPECT_EQ(mask.IsCavern(), t >= 2) << t;
        EXPECT_TRUE(mask.HasWater()) << t;
        pRasteriser->Generate(mask, image);
        uint32_t nLand = 0;
        for (uint32_t y = 0; y < 768; ++y)
            for (uint32_t x = 0; x < 1536; ++x)
                nLand += image.Get(x, y) != 0;
        // Islands cover a fair part of the map, caverns most of it.
        EXPECT_GT(nLand, t >= 2 ? 1536u * 768u / 3u : 1536u * 768u / 8u) << t;
        EXPECT_LT(nLand, t >= 2 ? 1536u * 768u * 9u / 10u : 1536u * 768u / 2u) << t;
    }
    TaskManager::SetUpdateType(kUpdateTypeNone);
    pTasks->Release();
    Script::Datum::Term();
}

TEST(GeneratedLandscapes, TheThemeEdgeFilesLoadOverTheWholeMap)
{
    DataGen::RootStorage storage(QOR_DATA_ROOT, nullptr);
    AssertCatcher catcher;
    for (const char* pszKind : {"Span", "Cavern"})
    {
        auto pEdge = std::make_unique<EdgeSpanArray>();
        const std::string strBase = std::string("common:/Themes/Meadow/Crust/Meadow") + pszKind;
        ASSERT_TRUE(pEdge->LoadSpans((strBase + ".spn").c_str()));
        ASSERT_TRUE(pEdge->LoadHeights((strBase + ".alp").c_str()));
        EXPECT_EQ(pEdge->GetNumLines(), 1536u);
        EXPECT_EQ(pEdge->GetMaxLineLength(), 768u);
        EXPECT_GT(pEdge->GetNumElements(), 100u);
        ASSERT_TRUE(pEdge->LoadHeights("common:/Themes/Meadow/Crust/MeadowCrust.alp"));
    }
    EXPECT_EQ(catcher.Count(), 0u);
}
} // namespace
