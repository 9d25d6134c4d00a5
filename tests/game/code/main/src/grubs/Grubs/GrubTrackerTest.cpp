// The grub tracker over a round's grubs with real avatars: the searches
// (nothing in play, ties, the only grub, all distances 0, team filters),
// the per-grub facts, an index at or above the count, and the snapshot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GrubManTestSupport.h"
#include "support/AssertCatcher.h"

namespace
{
class GrubTrackerTest : public GrubManTest::Fixture
{
protected:
    // The tests call this after BuildRound and StartManager, since it dereferences the manager's
    // tracker.
    GrubTracker& Tracker() { return *m_pMan->GetTracker(); }
};
} // namespace

TEST_F(GrubTrackerTest, NoGrubInPlayFindsNothing)
{
    BuildRound({2, 2});
    StartManager();
    // The grubs still exist and their indices stay valid; being out of play is what must hide them
    // from the searches.
    for (int32_t i = 0; i < 4; ++i)
        SetInPlay(i, false);
    EXPECT_EQ(Tracker().FindNearestGrub(0.0f, 0.0f), -1);
    EXPECT_EQ(Tracker().FindFarthestGrub(0.0f, 0.0f), -1);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Tracker().FindNearestGrubTo(i), -1);
        EXPECT_EQ(Tracker().FindNearestTeamMate(i), -1);
        EXPECT_EQ(Tracker().FindNearestOtherTeamGrub(i), -1);
    }
}

TEST_F(GrubTrackerTest, SearchesTakeTheLowerIndexOnTiesAndFilterByTeam)
{
    BuildRound({2, 2});
    StartManager();
    // Team 0: grubs 0 and 1; team 1: grubs 2 and 3.
    Place(0, -10.0f, 0.0f);
    // Distances from the origin are now 10, 10, 30 and 25, so grubs 0 and 1 tie for nearest and
    // grub 2 is farthest.
    Place(1, 10.0f, 0.0f);
    Place(2, 0.0f, 30.0f);
    Place(3, 0.0f, -25.0f);
    EXPECT_EQ(Tracker().FindNearestGrub(0.0f, 0.0f), 0);
    EXPECT_EQ(Tracker().FindFarthestGrub(0.0f, 0.0f), 2);
    EXPECT_EQ(Tracker().FindNearestGrub(0.0f, 29.0f), 2);
    // From grub 3 at (0, -25), grubs 0 and 1 are both about 26.9 away and grub 2 is 55, so the tie
    // again goes to index 0.
    EXPECT_EQ(Tracker().FindNearestGrubTo(3), 0);
    // The team filter outweighs distance: grub 2 is the farthest from grub 3 but its only team
    // mate.
    EXPECT_EQ(Tracker().FindNearestTeamMate(3), 2);
    EXPECT_EQ(Tracker().FindNearestOtherTeamGrub(2), 0);
    EXPECT_EQ(Tracker().FindNearestTeamMate(0), 1);
    // With grub 0 out of play, the other half of each tie must win.
    SetInPlay(0, false);
    EXPECT_EQ(Tracker().FindNearestGrub(0.0f, 0.0f), 1);
    EXPECT_EQ(Tracker().FindNearestOtherTeamGrub(2), 1);
}

TEST_F(GrubTrackerTest, TheOnlyGrubHasNoNeighbourAndAPointOnItIsNotFar)
{
    BuildRound({1});
    StartManager();
    Place(0, 5.0f, 7.0f);
    // A grub is never its own neighbour, so a round of one has no answer.
    EXPECT_EQ(Tracker().FindNearestGrubTo(0), -1);
    EXPECT_EQ(Tracker().FindNearestGrub(100.0f, 100.0f), 0);
    // The point lies exactly on the grub. The farthest search needs a distance above 0 to pick
    // anyone, while the nearest search has no such need.
    EXPECT_EQ(Tracker().FindFarthestGrub(5.0f, 7.0f), -1);
}

TEST_F(GrubTrackerTest, PerGrubFacts)
{
    // One grub in team 0 and two in team 1, so index 2 is team 1's second grub.
    BuildRound({1, 2});
    StartManager();
    Place(2, 12.5f, -3.0f);
    float x = 0.0f, y = 0.0f;
    EXPECT_TRUE(Tracker().GetGrubPosition(2, x, y));
    EXPECT_FLOAT_EQ(x, 12.5f);
    EXPECT_FLOAT_EQ(y, -3.0f);
    EXPECT_EQ(Tracker().GetGrubTeam(2), 1);
    EXPECT_EQ(Tracker().GetGrubHealth(2), 100);
    EXPECT_TRUE(Tracker().IsGrubInPlay(2));
    EXPECT_FALSE(Tracker().IsGrubPoisoned(2));
    EXPECT_EQ(Tracker().GetGrubHandle(2), Grub_(2)->GetHandle());
    // Both names are copied or compared as text, so the test does not depend on where the tracker
    // keeps the string.
    EXPECT_EQ(std::string(static_cast<const char*>(Tracker().GetGrubName(2))), Grub_(2)->GetName());
    EXPECT_NE(Tracker().GetGrubPoser(2), nullptr);
    EXPECT_FALSE(Tracker().IsGrubUnderWater(2));

    // The current grub is the manager's.
    EXPECT_FALSE(Tracker().GetCurrentGrubPosition(x, y));
    EXPECT_FALSE(Tracker().IsCurrentGrubStable());
    // Team 1, unit 1 is grub 2, placed at x 12.5 above. The tracker is expected to follow once
    // SetCurrentGrub has run.
    MakeCurrent(1, 1);
    m_pMan->SetCurrentGrub();
    EXPECT_TRUE(Tracker().GetCurrentGrubPosition(x, y));
    EXPECT_FLOAT_EQ(x, 12.5f);
    EXPECT_TRUE(Tracker().IsCurrentGrubStable());
    EXPECT_FALSE(Tracker().IsCurrentGrubBlasted());
}

TEST_F(GrubTrackerTest, AnIndexAtOrAboveTheCountIsReportedAndAnsweredNeutrally)
{
    BuildRound({2});
    StartManager();
    // With two grubs, 2 is the first index past the end, 15 and 16 lie further out and -1 is below
    // the range.
    for (int32_t nIndex : {2, 15, 16, -1})
    {
        // A new catcher for each index, so a report from one index cannot satisfy the check for
        // the next.
        AssertCatcher catcher;
        // Starting from 1 shows that a failed position query writes zeros and does not leave the
        // caller's values alone.
        float x = 1.0f, y = 1.0f;
        EXPECT_FALSE(Tracker().GetGrubPosition(nIndex, x, y));
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 0.0f);
        EXPECT_EQ(Tracker().GetGrubTeam(nIndex), -1);
        EXPECT_EQ(Tracker().GetGrubHealth(nIndex), 0);
        EXPECT_FALSE(Tracker().IsGrubInPlay(nIndex));
        EXPECT_FALSE(Tracker().IsGrubPoisoned(nIndex));
        EXPECT_FALSE(Tracker().IsGrubUnderWater(nIndex));
        EXPECT_FALSE(Tracker().GetGrubHandle(nIndex).IsValid());
        EXPECT_EQ(std::string(static_cast<const char*>(Tracker().GetGrubName(nIndex))), "");
        EXPECT_EQ(Tracker().GetGrubPoser(nIndex), nullptr);
        EXPECT_EQ(Tracker().FindNearestGrubTo(nIndex), -1);
        // Shows that the range check was reported at least once for this index, not that each
        // query above reported it.
        EXPECT_TRUE(catcher.Saw("GrubIndex < Count")) << nIndex;
    }
}

TEST_F(GrubTrackerTest, TheSnapshotHoldsIndicesAndTheCount)
{
    BuildRound({2, 1});
    StartManager();
    const uint32_t uSize = Tracker().GetDataSize();
    // Filled with a pattern so that bytes SaveData leaves untouched would stand out in the
    // comparison at the end.
    std::vector<uint8_t> saved(uSize, 0xCD);
    EXPECT_EQ(Tracker().SaveData(saved.data()), uSize);
    // The first 12 bytes are the three grubs' indices 0, 1 and 2 as 32-bit little-endian numbers.
    const std::vector<uint8_t> indices(saved.begin(), saved.begin() + 12);
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(indices, expected);

    // A count larger than the grubs held comes back as the grubs held.
    std::vector<uint8_t> bigger = saved;
    // The count is the last four bytes of the tracker's own data. Setting its low byte turns 3
    // into 9, and loading must bring it back to the 3 grubs held.
    bigger[GrubTracker::kOwnDataSize - 4] = 9;
    EXPECT_EQ(Tracker().LoadData(bigger.data()), uSize);
    EXPECT_EQ(Tracker().GetCount(), 3u);
    // A different fill from the first buffer: a byte SaveData skipped would be 0x11 here and 0xCD
    // there, so equality also proves that the whole block is written.
    std::vector<uint8_t> again(uSize, 0x11);
    Tracker().SaveData(again.data());
    EXPECT_EQ(again, saved);
}
