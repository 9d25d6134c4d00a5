// The generated level files read through the game's own loaders: the
// playable intro's height file fills the visual landscape's maps and its
// span file the collision map, and the two agree on where the land is.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeBinFiles.h"
#include "landscape/SpanArray.h"

namespace
{
TEST(GeneratedLevels, ThePlayableIntroLoadsAndItsTwoFilesAgree)
{
    const std::string root = QOR_DATA_ROOT;
    auto land = std::make_unique<Landscape3D>();
    land->SetWorldPerPixel(0.5f);
    land->Build(768.0f, 384.0f, 150.0f, false);
    ASSERT_TRUE(LandscapeBin::LoadLevelBinFile(*land, (root + "/commondata/Missions/Intro/PlayableIntro.bin").c_str()));
    auto spans = std::make_unique<SpanArray>();
    ASSERT_TRUE(spans->LoadSpanFile((root + "/commondata/missions/PlayableIntro/SpanArray.sam").c_str()));

    int32_t nLand = 0, nDisagree = 0;
    for (int32_t x = 0; x < Landscape3D::kMapWidth; x += 3)
        for (int32_t y = 0; y < Landscape3D::kMapHeight; ++y)
        {
            const bool bSolid = spans->IsSolidAt(x, y);
            const uint16_t uFront = land->FrontAt(x, Landscape3D::kMapHeight - 1 - y);
            nLand += bSolid;
            nDisagree += bSolid != (uFront != 0);
            if (uFront != 0)
            {
                EXPECT_GE(uFront, 31000) << x << "," << y;
            }
        }
    EXPECT_EQ(nDisagree, 0);
    // Ground between the sea gaps, open sky above it.
    EXPECT_GT(nLand, 512 * 100);
    EXPECT_FALSE(spans->IsSolidAt(20, 700));
    EXPECT_TRUE(spans->IsSolidAt(768, 760));
    EXPECT_FALSE(spans->IsSolidAt(768, 100));
}
} // namespace
