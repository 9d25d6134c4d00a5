/*
 * Saves a live landscape with one crater in a DataSnapshot, cuts a second crater, and checks that
 * loading brings the first collision map back. A final check covers the size reported once the
 * landscape is gone.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/code/shared/landscape/LandscapeTestSupport.h"
#include "grubs/framework/DataSnapshot.h"
#include "landscape/BaseLandscape.h"

namespace
{
class DataSnapshotLandscapeTest : public GameLandscapeTest
{
};

TEST_F(DataSnapshotLandscapeTest, TheLiveLandscapeIsSavedAndRestored)
{
    DataSnapshot::SetParts(nullptr);
    BuildGround(m_pLand->GetCollisionMap(), 600);
    m_pLand->CutCrater(100.0f, 84.0f, 10.0f);
    auto saved = std::make_unique<SpanArray>();
    m_pLand->GetCollisionMap().CopyTo(saved.get());

    DataSnapshot snap;
    ASSERT_EQ(snap.Save(DataSnapshot::kFlag_Landscape), S_OK);
    EXPECT_EQ(snap.GetLandSize(), m_pLand->GetSnapshotSize());
    m_pLand->CutCrater(300.0f, 84.0f, 20.0f);
    // Proves that the second crater changed the map; without it the last comparison would also
    // pass if Load did nothing.
    EXPECT_FALSE(SameMap(m_pLand->GetCollisionMap(), *saved));
    ASSERT_EQ(snap.Load(), S_OK);
    EXPECT_TRUE(SameMap(m_pLand->GetCollisionMap(), *saved));

    m_pLand.reset();
    EXPECT_EQ(DataSnapshot::GetParts()->GetLandscapeSize(), 0u) << "no landscape, nothing to save";
}
} // namespace
