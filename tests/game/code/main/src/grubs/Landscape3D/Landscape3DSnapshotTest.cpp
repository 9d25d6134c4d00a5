/*
 * Checks that the gameplay landscape and its visual landscape stay in step through snapshots,
 * craters, added land and long random runs. The two are linked by the global g_pLodLand, which is
 * filled through an installed factory, so the factory must be in place before InitLandscape and
 * the global must be deleted by hand afterwards. Collision rows count from the top and height map
 * rows from the bottom, so most checks convert with kH - 1 - row. World units are half as fine as
 * pixels at the scale of 0.5 used here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/code/shared/landscape/LandscapeTestSupport.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "support/AssertCatcher.h"

namespace
{
constexpr int32_t kW = Landscape3D::kMapWidth;
constexpr int32_t kH = Landscape3D::kMapHeight;

// A gameplay landscape with its visual landscape, ground from row 600 and
// front values that differ from pixel to pixel.
class LandscapeWith3DTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The previous factory is kept so that TearDown can put it back; otherwise later tests
        // would go on making 3D landscapes.
        m_pFactory = GetLodLandFactory();
        Landscape3D::InstallFactory();
        m_pLand = std::make_unique<BaseLandscape>();
        m_pLand->SetScale(0.5f);
        m_pLand->InitLandscape(false);
        ASSERT_NE(Land3D(), nullptr);
        BuildGround(m_pLand->GetCollisionMap(), 600);
        uint16_t* pFront = Land3D()->GetFrontMap();
        // The mask keeps bit 15 clear, which is the bit that the crater test reads as carved.
        // Neighbouring pixels differ by 7 until the value wraps: pixel 4681 holds 32767 and pixel
        // 4682 holds 6.
        for (int32_t i = 0; i < kW * kH; ++i)
            pFront[i] = static_cast<uint16_t>((i * 7) & 0x7FFF);
    }
    void TearDown() override
    {
        // The gameplay landscape goes first, while the visual one still exists. The visual one is
        // not deleted with it, so it is deleted here and the global cleared for the next test.
        m_pLand.reset();
        delete g_pLodLand;
        g_pLodLand = nullptr;
        SetLodLandFactory(m_pFactory);
    }
    // The cast is valid because SetUp installed the factory that makes a Landscape3D before the
    // landscape was initialised.
    Landscape3D* Land3D() const { return static_cast<Landscape3D*>(g_pLodLand); }

    LodLandFactory m_pFactory = nullptr;
    std::unique_ptr<BaseLandscape> m_pLand;
};

TEST_F(LandscapeWith3DTest, SnapshotIsTheTiledBlockThenTheSpansAndRoundTrips)
{
    EXPECT_FLOAT_EQ(Land3D()->GetWorldPerPixel(), 0.5f);
    m_pLand->CutCrater(300.0f, 84.0f, 10.0f);
    // This is 1536 * 768 pixels of 2 bytes, the front map alone.
    const uint32_t uBlock = 2359296;
    uint32_t uSize = m_pLand->GetSnapshotSize();
    ASSERT_EQ(uSize, uBlock + m_pLand->GetCollisionMap().GetSnapshotSize());
    std::vector<uint8_t> snap(uSize);
    ASSERT_EQ(m_pLand->SaveSnapshot(snap.data(), uSize), uSize);

    const uint16_t* pFront = Land3D()->GetFrontMap();
    // A tile is 24 columns by 12 rows, so a tile row is 48 bytes and a tile is 576 bytes. With 64
    // tiles across the map, the second row of tiles starts at 64 * 576 = 36864 and begins with map
    // row 12.
    EXPECT_EQ(std::memcmp(snap.data(), pFront, 48), 0) << "row 0, columns 0..23";
    EXPECT_EQ(std::memcmp(snap.data() + 48, pFront + kW, 48), 0) << "row 1, columns 0..23";
    EXPECT_EQ(std::memcmp(snap.data() + 576, pFront + 24, 48), 0) << "row 0, columns 24..47";
    EXPECT_EQ(std::memcmp(snap.data() + 64 * 576, pFront + 12 * kW, 48), 0) << "tile row 1";
    std::vector<uint8_t> spans(m_pLand->GetCollisionMap().GetSnapshotSize());
    m_pLand->GetCollisionMap().WriteSnapshot(spans.data(), static_cast<uint32_t>(spans.size()));
    EXPECT_EQ(std::memcmp(snap.data() + uBlock, spans.data(), spans.size()), 0);

    // Change both maps, restore, and save again: the same bytes.
    std::vector<uint16_t> savedFront(pFront, pFront + kW * kH);
    m_pLand->CutCraterForced(500.0f, 84.0f, 30.0f);
    m_pLand->AddMound(200.0f, 200.0f, 20.0f, 10.0f);
    ASSERT_TRUE(m_pLand->LoadSnapshot(snap.data(), uSize));
    EXPECT_TRUE(std::equal(savedFront.begin(), savedFront.end(), Land3D()->GetFrontMap()));
    // The back map is not part of the snapshot. Restoring sets it to 2 throughout, so its earlier
    // contents are lost.
    for (int32_t i = 0; i < kW * kH; ++i)
        ASSERT_EQ(Land3D()->GetBackMap()[i], 2);
    std::vector<uint8_t> again(uSize);
    ASSERT_EQ(m_pLand->SaveSnapshot(again.data(), uSize), uSize);
    EXPECT_EQ(again, snap);
}

TEST_F(LandscapeWith3DTest, BlockOfTheWrongSizeCopiesNothing)
{
    // One byte too long, and filled with a value that front pixel 0 does not have. If saving wrote
    // anything at the start, the first byte would turn to 0.
    std::vector<uint8_t> block(2359296 + 1, 0xAB);
    AssertCatcher reports;
    Land3D()->SaveSnapshot(block.data(), static_cast<uint32_t>(block.size()));
    EXPECT_TRUE(reports.Saw("Snapshot buffer isn't the right size"));
    EXPECT_EQ(block[0], 0xAB);
    std::vector<uint16_t> before(Land3D()->GetFrontMap(), Land3D()->GetFrontMap() + kW * kH);
    // The size passed is now one byte too short, so both sides of the exact size are covered.
    Land3D()->RestoreSnapshot(block.data(), static_cast<uint32_t>(block.size() - 2));
    EXPECT_TRUE(reports.Saw("Restore buffer isn't the right size"));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Land3D()->GetFrontMap()));
    // A successful restore would have put 2 here, so this shows that the back map was left alone
    // as well.
    EXPECT_NE(Land3D()->GetBackMap()[0], 2);

    std::vector<uint8_t> snap(m_pLand->GetSnapshotSize());
    // At this level a short buffer is signalled by a return of 0 bytes, and a short load by false.
    EXPECT_EQ(m_pLand->SaveSnapshot(snap.data(), static_cast<uint32_t>(snap.size() - 1)), 0u);
    EXPECT_FALSE(m_pLand->LoadSnapshot(snap.data(), 100));
}

TEST_F(LandscapeWith3DTest, CratersReachTheHeightMapsAndFillFromCollision)
{
    Land3D()->FillFromCollision(*m_pLand);
    // Collision row 600, the first solid one, is height map row 767 - 600 = 167. Row 599 just
    // above it is empty and holds 0.
    EXPECT_EQ(Land3D()->FrontAt(100, kH - 1 - 600), 32766);
    EXPECT_EQ(Land3D()->FrontAt(100, kH - 1 - 599), 0);
    EXPECT_EQ(Land3D()->BackAt(100, 0), 27766);
    m_pLand->CutCrater(50.0f, 84.0f, 10.0f); // pixel (100, 599), 20 pixels
    // Row 610 is 11 pixels below the centre and inside the radius of 20, so its top bit is set.
    // Row 700 is 101 pixels away and keeps the solid value.
    EXPECT_NE(Land3D()->FrontAt(100, kH - 1 - 610) & 0x8000, 0) << "carved where the crater emptied the map";
    EXPECT_EQ(Land3D()->FrontAt(100, kH - 1 - 700), 32766);
    EXPECT_FALSE(Land3D()->GetHeightDirty().empty());
    m_pLand->RemoveColumnRange(400, 650, 660);
    // A removed column range gets a value of its own in the front map, neither the solid value nor
    // 0, while the collision map is simply empty there.
    EXPECT_EQ(Land3D()->FrontAt(400, kH - 1 - 655), 20212);
    EXPECT_FALSE(m_pLand->GetCollisionMap().IsSolidAt(400, 655));

    // The collision map written into the maps and read back.
    m_pLand->WriteCollisionToMaps(false);
    EXPECT_EQ(m_pLand->GetMapValue(400, 655), 0);
    EXPECT_EQ(m_pLand->GetMapValue(400, 700), 26212);
    EXPECT_EQ(m_pLand->GetBackLayerValue(), 26212);
    // A copy is needed because the rebuild below overwrites the live collision map. Both ways back
    // from the maps, the rebuild and the encoded snapshot, must give these same spans.
    auto before = std::make_unique<SpanArray>();
    m_pLand->GetCollisionMap().CopyTo(before.get());
    std::vector<uint8_t> encoded(SpanArray::kMaxSnapshotSize);
    uint32_t uEncoded = m_pLand->EncodeCollisionFromMaps(encoded.data(), static_cast<uint32_t>(encoded.size()));
    EXPECT_GT(uEncoded, 0u);
    m_pLand->RebuildCollisionFromMap();
    EXPECT_TRUE(SameMap(m_pLand->GetCollisionMap(), *before));
    auto decoded = std::make_unique<SpanArray>();
    // The new array is given its height of 768 rows before the snapshot is read into it.
    decoded->BeginBuild(768);
    ASSERT_TRUE(decoded->ReadSnapshot(encoded.data(), uEncoded));
    EXPECT_TRUE(SameMap(*decoded, *before));
}

// Land added for a grub being placed raises the front map over exactly the
// pixels it made solid, also for a ledge cut off by the top edge.
TEST_F(LandscapeWith3DTest, AddedDiscsAndLedgesRaiseTheFrontMapOverTheirLand)
{
    const uint16_t uFront = static_cast<uint16_t>(Land3D()->GetFrontLayerValue());
    // Recomputes the value that SetUp wrote at a pixel, from a collision row, so a pixel that
    // still equals it has not been touched.
    auto Pattern = [](int32_t c, int32_t r) { return static_cast<uint16_t>((((kH - 1 - r) * kW + c) * 7) & 0x7FFF); };
    auto Front = [&](int32_t c, int32_t r) { return Land3D()->FrontAt(c, kH - 1 - r); };

    m_pLand->AddCircle(300.0f, 300.0f, 16.0f); // pixel (600, 167), radius 32
    ASSERT_TRUE(m_pLand->GetCollisionMap().IsSolidAt(600, 167));
    EXPECT_EQ(Front(600, 167), uFront);
    // Column 630 is 30 pixels from the centre and inside the radius of 32; column 640 is 40 away
    // and must be unchanged.
    EXPECT_EQ(Front(630, 167), uFront);
    EXPECT_EQ(Front(640, 167), Pattern(640, 167));
    EXPECT_EQ(Front(600, 120), Pattern(600, 120));

    m_pLand->AddLedge(300.0f, 383.5f, 16.0f, 60.0f); // rows -16..15 round row 0, clipped at 0
    // These are the first and last rows of the ledge that lie on the map. Row 16 below them must
    // still hold the pattern.
    for (int32_t r : {0, 15})
    {
        ASSERT_TRUE(m_pLand->GetCollisionMap().IsSolidAt(600, r)) << r;
        EXPECT_EQ(Front(600, r), uFront) << r;
    }
    EXPECT_EQ(Front(600, 16), Pattern(600, 16));
    EXPECT_EQ(Front(500, 5), Pattern(500, 5));
}

// The byte is mixed in before the multiplication, so the order of bytes matters as well as their
// values. Overflow wraps at 64 bits, which is well defined for unsigned numbers. The hashes are
// compared just between runs of this test.
uint64_t Fnv(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// Many steps of craters, cuts and mounds from a fixed seed; the hash of the
// landscape's snapshot afterwards.
uint64_t RunMatch(uint32_t uSeed)
{
    Landscape3D::InstallFactory();
    auto land = std::make_unique<BaseLandscape>();
    land->SetScale(0.5f);
    land->InitLandscape(false);
    BuildGround(land->GetCollisionMap(), 500);
    static_cast<Landscape3D*>(g_pLodLand)->FillFromCollision(*land);
    uint32_t s = uSeed;
    auto Next = [&s](uint32_t n) {
        // The multiplication wraps at 32 bits by design. The lowest 8 bits are dropped because the
        // low bits of such a generator repeat after short periods.
        s = s * 1664525u + 1013904223u;
        return (s >> 8) % n;
    };
    for (int32_t step = 0; step < 600; ++step)
    {
        // Gives x from 0 to 767.9 and y from 0 to 299.9 in world units. The numbers are drawn in
        // the same order in each run, so adding a draw changes every later step.
        float x = static_cast<float>(Next(7680)) * 0.1f;
        float y = static_cast<float>(Next(3000)) * 0.1f;
        switch (Next(6))
        {
        case 0:
        case 1:
            land->CutCrater(x, y, 2.0f + static_cast<float>(Next(300)) * 0.1f);
            break;
        case 2:
            land->CutCraterForced(x, y, 3.0f);
            break;
        case 3:
            land->AddMound(x, y, 10.0f, 6.0f);
            break;
        case 4:
            // The start row can be beyond 700, for example 750, so ranges that end before they
            // begin are exercised too.
            land->RemoveColumnRange(static_cast<int32_t>(Next(1536)), static_cast<int32_t>(Next(768)), 700);
            break;
        default:
            land->GetCraterRecords(nullptr);
            break;
        }
        land->UpdateStepCopy();
        static_cast<Landscape3D*>(g_pLodLand)->Update();
    }
    std::vector<uint8_t> snap(land->GetSnapshotSize());
    land->SaveSnapshot(snap.data(), static_cast<uint32_t>(snap.size()));
    uint64_t h = Fnv(snap);
    // Both landscapes are removed before returning, so the next run starts from a new pair and not
    // from leftover state.
    land.reset();
    delete g_pLodLand;
    g_pLodLand = nullptr;
    return h;
}

TEST(LandscapeDeterminismTest, TwoRunsGiveEqualStateHashes)
{
    LodLandFactory pFactory = GetLodLandFactory();
    uint64_t a = RunMatch(1234);
    uint64_t b = RunMatch(1234);
    // Another seed must give another hash; without this check, a hash that ignored the landscape
    // would pass.
    uint64_t c = RunMatch(99);
    SetLodLandFactory(pFactory);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}
} // namespace
