// Land descriptions: the serialised preview form, its checks against the
// buffer, the setters' bounds, and the round adapters.
#include "grubs/Landscape3D/LandData.h"

#include <vector>

#include <gtest/gtest.h>

#include "support/AssertCatcher.h"

namespace land_data_test
{
// Counts are set before the entries they cover, because SetMinePosition checks its index against
// the current count and reports index 0 while no mines are set.
PreviewLandData Filled()
{
    PreviewLandData d;
    d.SetSeed(0xDEADBEEF);
    d.SetLandType(3);
    d.SetTheme(0x12345678);
    d.SetForts(true);
    d.SetLandFlag5(true);
    d.SetSolidOutside(true);
    d.SetMinesQuantity(2);
    d.SetBarrelsQuantity(3);
    d.SetPhysicsObjectsQuantity(1);
    d.SetMagnetsQuantity(1);
    d.SetWaterOn(true);
    d.SetMaskVariant(-1);
    d.SetHasPlacedObjects(true);
    d.SetNumMines(2);
    d.SetMinePosition(0, {1.5f, 2.5f});
    d.SetMinePosition(1, {3.5f, -4.5f});
    d.SetNumSentryGuns(1);
    d.SetSentryGunPosition(0, {10.0f, 20.0f});
    d.SetSentryGunAlliance(0, 1);
    d.SetNumPhysicsObjects(1);
    d.SetPhysicsObjectPosition(0, {7.0f, 8.0f});
    d.SetPhysicsObjectMeshIndex(0, 5);
    d.SetPhysicsObjectRotation(0, 0.25f);
    return d;
}

TEST(PreviewLandData, SerialisedSizesAndTheHeaderLayout)
{
    PreviewLandData empty;
    std::vector<uint8_t> bytes;
    empty.Write(&bytes);
    EXPECT_EQ(bytes.size(), 96u);
    EXPECT_EQ(empty.GetSerialisedSize(), 96u);

    const PreviewLandData d = Filled();
    EXPECT_EQ(d.GetSerialisedSize(), 134u);
    // Write replaces what the vector held: it comes in with the 96 bytes of the empty description
    // and must leave with 134, not 230. The 38 extra bytes belong to the two mines, the sentry gun
    // and the physics object.
    d.Write(&bytes);
    ASSERT_EQ(bytes.size(), 134u);
    // Little-endian, packed: seed at 0, the forts switch at 12, the mines
    // quantity at 17, the mask variant at 34, the flags at 38 and 39, the
    // mine count at 40.
    EXPECT_EQ(bytes[0], 0xEF);
    EXPECT_EQ(bytes[3], 0xDE);
    EXPECT_EQ(bytes[12], 1);
    EXPECT_EQ(bytes[17], 2);
    // The variant -1 is stored as a 32-bit two's complement number, so bytes 34 to 37 are all
    // 0xFF.
    EXPECT_EQ(bytes[34], 0xFF);
    EXPECT_EQ(bytes[37], 0xFF);
    EXPECT_EQ(bytes[38], 0);
    EXPECT_EQ(bytes[39], 1);
    EXPECT_EQ(bytes[40], 2);

    PreviewLandData back;
    ASSERT_TRUE(back.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_TRUE(back.SameAs(d));
    EXPECT_EQ(back.GetMinePosition(1).y, -4.5f);
    EXPECT_EQ(back.GetPhysicsObjectRotation(0), 0.25f);
    EXPECT_EQ(back.GetMaskVariant(), -1);
}

// A buffer shorter than its counts say, or a count larger than the bytes
// left, is rejected whole: the description keeps what it held.
TEST(PreviewLandData, BuffersShorterThanTheirCountsAreRejected)
{
    std::vector<uint8_t> bytes;
    Filled().Write(&bytes);
    PreviewLandData kept;
    kept.SetSeed(77);
    // Prefixes under 96 bytes are shorter than even an empty description; those of 96 to 133 bytes
    // would hold an empty one but not the entries their counts ask for. The seed of 77 must
    // survive each failed read.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        AssertCatcher catcher;
        EXPECT_FALSE(kept.Read(bytes.data(), static_cast<uint32_t>(n))) << n;
        EXPECT_EQ(kept.GetSeed(), 77u);
        EXPECT_EQ(kept.GetNumMines(), 0u);
    }
    std::vector<uint8_t> huge = bytes;
    // Byte 43 is the top byte of the little-endian count at 40, so the count goes from 2 to
    // 0x7F000002.
    huge[43] = 0x7F; // the mine count becomes about 2^31
    AssertCatcher catcher;
    EXPECT_FALSE(kept.Read(huge.data(), static_cast<uint32_t>(huge.size())));
    EXPECT_TRUE(catcher.Saw("Preview land data is shorter than its counts"));
    EXPECT_FALSE(kept.Read(nullptr, 0));
}

TEST(PreviewLandData, SettersAndGettersReportOutOfRange)
{
    PreviewLandData d;
    AssertCatcher catcher;
    d.SetMinesQuantity(3);
    d.SetMinesQuantity(4);
    EXPECT_TRUE(catcher.Saw("Value out of bounds"));
    EXPECT_EQ(d.GetMinesQuantity(), 3u);
    catcher.Clear();
    // Team 3 is the last valid team, since team 4 is reported below, so this tests the upper edge
    // without a report.
    d.SetNumGrubs(3, 2);
    d.SetGrubPosition(3, 1, {4.0f, 5.0f});
    EXPECT_EQ(d.GetNumGrubs(3), 2u);
    EXPECT_EQ(d.GetGrubPosition(3, 1).x, 4.0f);
    EXPECT_EQ(catcher.Count(), 0u);
    EXPECT_EQ(d.GetNumGrubs(4), 0u);
    EXPECT_TRUE(catcher.Saw("Team < kMaxTeamsPerRound"));
    catcher.Clear();
    // No SetNumMines came before, so the list has length 0 and even index 0 is outside it.
    d.SetMinePosition(0, {1.0f, 1.0f});
    EXPECT_TRUE(catcher.Saw("Index < m_PlacedMinePositions.GetTailSize()"));
    EXPECT_EQ(d.GetPhysicsObjectRotation(0), 0.0f);
    EXPECT_TRUE(catcher.Saw("Index < m_PlacedPhysicsObjectRotations.GetTailSize()"));
    // ClearAll drops the grub counts but keeps the mines quantity, which stays at 3.
    d.ClearAll();
    EXPECT_EQ(d.GetNumGrubs(3), 0u);
    EXPECT_EQ(d.GetMinesQuantity(), 3u);
}

// Mines and barrels use different mappings: 4 mines give index 2 while 4 barrels give index 3. A
// count without an index, such as 3 mines, is reported and becomes index 0.
TEST(LandData, RoundsGiveTheSameQuantityIndices)
{
    LandRoundSource source;
    LandRounds::SetSource(&source);
    struct Case
    {
        uint8_t uMines, uBarrels;
        uint32_t uMinesIndex, uBarrelsIndex;
        bool bReported;
    } cases[] = {
        {4, 4, 2, 3, false},
        {6, 1, 3, 1, false},
        {3, 0, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        source.m_Current.uMines = c.uMines;
        source.m_Current.uBarrels = c.uBarrels;
        source.m_Current.uMaskVariant = 2;
        source.m_Live = source.m_Current;
        PreviewLandData d;
        AssertCatcher catcher;
        d.SetFromRound();
        EXPECT_EQ(d.GetMinesQuantity(), c.uMinesIndex);
        EXPECT_EQ(d.GetBarrelsQuantity(), c.uBarrelsIndex);
        EXPECT_EQ(d.GetMaskVariant(), 2);
        const LandGenData live;
        EXPECT_EQ(live.GetMinesQuantity(), c.uMinesIndex);
        EXPECT_EQ(live.GetBarrelsQuantity(), c.uBarrelsIndex);
        // The catcher covers both adapters, so in the two valid rows neither of them may report.
        EXPECT_EQ(catcher.Saw("false"), c.bReported);
        // A match round has no placed objects and a variant chosen at
        // random.
        EXPECT_FALSE(live.HasPlacedObjects());
        EXPECT_EQ(live.GetMaskVariant(), -1);
        EXPECT_EQ(live.GetNumMines(), 0u);
    }
    // The source is a local variable, so the static pointer to it is cleared before it goes out of
    // scope.
    LandRounds::SetSource(nullptr);
}
} // namespace land_data_test
