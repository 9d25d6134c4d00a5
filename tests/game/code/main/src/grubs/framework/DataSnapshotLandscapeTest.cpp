#include <gtest/gtest.h>

#include <memory>

#include "game/code/shared/landscape/LandscapeTestSupport.h"
#include "grubs/framework/DataSnapshot.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"

namespace
{
TEST(DataSnapshotLandscapeTest, TheLiveLandscapeIsSavedAndRestored)
{
    DataSnapshot::SetParts(nullptr);
    LodLandFactory pFactory = GetLodLandFactory();
    SetLodLandFactory(nullptr);
    {
        DataSnapshot empty;
        EXPECT_EQ(DataSnapshot::GetParts()->GetLandscapeSize(), 0u) << "no landscape, nothing to save";
    }
    auto land = std::make_unique<BaseLandscape>();
    land->SetScale(0.5f);
    land->InitLandscape(false);
    BuildGround(land->GetCollisionMap(), 600);
    land->CutCrater(100.0f, 84.0f, 10.0f);
    auto saved = std::make_unique<SpanArray>();
    land->GetCollisionMap().CopyTo(saved.get());

    DataSnapshot snap;
    ASSERT_EQ(snap.Save(DataSnapshot::kFlag_Landscape), S_OK);
    EXPECT_EQ(snap.GetLandSize(), land->GetSnapshotSize());
    land->CutCrater(300.0f, 84.0f, 20.0f);
    EXPECT_FALSE(SameMap(land->GetCollisionMap(), *saved));
    ASSERT_EQ(snap.Load(), S_OK);
    EXPECT_TRUE(SameMap(land->GetCollisionMap(), *saved));
    land.reset();
    SetLodLandFactory(pFactory);
}
} // namespace
