// The drops' quads: drop size by camera distance, which sprite each drop
// gets, the corner encoding, the white fronts, element counts equal to the
// quads written, and streams allocated once.
#include "grubs/World/DynamicWaterGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "grubs/World/DynamicWaterMan.h"

namespace
{
WaterDrop MakeDrop(float x, float y)
{
    WaterDrop d{};
    d.x = x;
    d.y = y;
    return d;
}

const float* Quad(const DynamicWaterGeometry& g, DynamicWaterGeometry::Stream e, uint32_t q)
{
    return g.GetStream(e) + q * 16;
}

TEST(DynamicWaterGeometry, DropSizeRunsFromFiveCloseUpToOneFarAway)
{
    EXPECT_EQ(DynamicWaterGeometry::DropSizeForCameraZ(-250.0f), 5.0f);
    EXPECT_EQ(DynamicWaterGeometry::DropSizeForCameraZ(0.0f), 5.0f);
    EXPECT_EQ(DynamicWaterGeometry::DropSizeForCameraZ(-475.0f), 3.0f);
    EXPECT_EQ(DynamicWaterGeometry::DropSizeForCameraZ(-700.0f), 1.0f);
    EXPECT_EQ(DynamicWaterGeometry::DropSizeForCameraZ(-5000.0f), 1.0f);
}

TEST(DynamicWaterGeometry, EachDropGetsTheSpriteItsStateAsksFor)
{
    DynamicWaterGeometry g;
    // A wave counter that makes the wave index of a drop at x + y = 0 be 0
    // after the rebuild's -5.
    g.SetWaveCounter(5);
    std::vector<WaterDrop> drops;
    std::vector<uint8_t> masks;
    struct Case
    {
        const char* pszWhat;
        WaterDrop d;
        uint8_t uMask;
        bool bRound;
        float fA; // the fourth position value
    };
    WaterDrop still = MakeDrop(100.0f, -100.0f); // no push: round, a = w / 2
    still.fWhiteness = 10.0f;
    still.fPushX = 0.001f; // shorter than sqrt(0.00001)
    WaterDrop clear = MakeDrop(100.0f, -100.0f); // whiteness 0: round
    clear.fPushX = 1.0f;
    WaterDrop inner = MakeDrop(100.0f, -100.0f); // inside the water: round, 9.9
    inner.fWhiteness = 4.0f;
    inner.fPushX = 1.0f;
    WaterDrop edge = MakeDrop(100.0f, -100.0f); // a surface drop with a push: stretched
    edge.fWhiteness = 4.0f;
    edge.fPushX = 3.0f;
    edge.fPushY = 4.0f;
    WaterDrop marked = edge; // bit 7: a negated
    marked.uContact = 0x80;
    WaterDrop dark = MakeDrop(100.0f, -100.0f); // negative whiteness counts as 0
    dark.fWhiteness = -10.0f;
    dark.fPushX = 1.0f;
    const Case cases[] = {
        {"still", still, 0x0F, true, 5.0f},  {"clear", clear, 0x0F, true, 0.0f},
        {"inner", inner, 0xFF, true, 9.9f},  {"edge", edge, 0x0F, false, 2.0f},
        {"marked", marked, 0x0F, false, -2.0f}, {"dark", dark, 0x0F, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        drops.push_back(c.d);
        masks.push_back(c.uMask);
    }
    g.Rebuild(drops.data(), masks.data(), static_cast<uint32_t>(drops.size()));
    ASSERT_EQ(g.GetDropletQuads(), drops.size());
    EXPECT_EQ(g.GetDropletElements(), drops.size());
    EXPECT_EQ(g.GetFrontQuads(), 0u);
    for (uint32_t q = 0; q < drops.size(); ++q)
    {
        const Case& c = cases[q];
        const float* pPos = Quad(g, DynamicWaterGeometry::kDropletPosition, q);
        const float* pDat = Quad(g, DynamicWaterGeometry::kDropletData, q);
        float w = c.d.fWhiteness;
        const float gg = w >= 0.0f ? 0.05f * (20.0f - w) : 0.05f * (w + 20.0f);
        const float fSize = 1.6f + gg + g.GetWobble(0);
        // Wave index 0: offset (0, amplitude * 0.25); contact value 0.
        const float fAmp = 0.2f * 5.0f * (1.0f - gg);
        static const float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
        for (uint32_t k = 0; k < 4; ++k)
        {
            const float* p = pPos + k * 4;
            EXPECT_FLOAT_EQ(p[0], 100.0f) << c.pszWhat;
            EXPECT_FLOAT_EQ(p[1], -100.0f + fAmp * 0.25f) << c.pszWhat;
            EXPECT_EQ(p[2], kV[k]) << c.pszWhat;
            EXPECT_FLOAT_EQ(p[3], c.fA) << c.pszWhat;
            const float* d = pDat + k * 4;
            EXPECT_EQ(d[3], kU[k]) << c.pszWhat;
            if (c.bRound)
                EXPECT_FLOAT_EQ(d[0], fSize) << c.pszWhat;
            else
            {
                // Across the push (3, 4): (-4, 3) / 5 * size.
                EXPECT_FLOAT_EQ(d[0], -4.0f / 5.0f * fSize) << c.pszWhat;
                EXPECT_FLOAT_EQ(d[1], 3.0f / 5.0f * fSize) << c.pszWhat;
            }
        }
    }
}

TEST(DynamicWaterGeometry, WhiteDropsGetFrontsAndInteriorWhiteDropsOnlyFronts)
{
    DynamicWaterGeometry g;
    std::vector<WaterDrop> drops(3, MakeDrop(50.0f, 60.0f));
    drops[0].fWhiteness = 19.5f; // surface, white: droplet and front
    drops[1].fWhiteness = 19.5f; // interior, white: front only
    drops[1].uContact = 0x80;
    drops[2].fWhiteness = 5.0f;  // interior, not white: droplet only
    drops[2].fInvDensity = 5.0f; // resting on land: no wobble
    const uint8_t masks[3] = {0x01, 0xFF, 0xFF};
    g.Rebuild(drops.data(), masks, 3);
    EXPECT_EQ(g.GetDropletQuads(), 2u);
    ASSERT_EQ(g.GetFrontQuads(), 2u);
    EXPECT_EQ(g.GetFrontElements(), 2u);
    const float* pFront = Quad(g, DynamicWaterGeometry::kFrontPosition, 1);
    EXPECT_EQ(pFront[2], -10.0f);      // a lower corner
    EXPECT_EQ(pFront[8 + 2], 60.0f);   // an upper corner at the drop's y
    EXPECT_EQ(pFront[3], -0.0001f);    // the marked drop
    EXPECT_EQ(Quad(g, DynamicWaterGeometry::kFrontPosition, 0)[3], 0.0f);
    // The resting drop keeps its place exactly.
    const float* pRest = Quad(g, DynamicWaterGeometry::kDropletPosition, 1);
    EXPECT_EQ(pRest[0], 50.0f);
    EXPECT_EQ(pRest[1], 60.0f);

    // The streams are the same memory from rebuild to rebuild, and a clear
    // leaves nothing to draw.
    const float* pBefore = g.GetStream(DynamicWaterGeometry::kDropletPosition);
    std::vector<WaterDrop> many(DynamicWaterGeometry::kMaxQuads, MakeDrop(10.0f, 10.0f));
    std::vector<uint8_t> none(DynamicWaterGeometry::kMaxQuads, 0);
    g.Rebuild(many.data(), none.data(), static_cast<uint32_t>(many.size()));
    EXPECT_EQ(g.GetDropletQuads(), DynamicWaterGeometry::kMaxQuads);
    EXPECT_EQ(g.GetStream(DynamicWaterGeometry::kDropletPosition), pBefore);
    g.Clear();
    EXPECT_EQ(g.GetDropletElements(), 0u);
    EXPECT_EQ(g.GetFrontElements(), 0u);
}

TEST(DynamicWaterGeometry, TheTablesHoldTheWobbleAndTheWave)
{
    DynamicWaterGeometry g;
    g.BuildTables();
    EXPECT_FLOAT_EQ(g.GetWobble(10), 0.5f * std::sin(1.0f));
    EXPECT_FLOAT_EQ(g.GetWave(64), 0.25f);
    EXPECT_NEAR(g.GetWave(128), 0.0f, 1e-6f);
    // The counter falls by 5 per rebuild.
    const int32_t n = g.GetWaveCounter();
    g.Rebuild(nullptr, nullptr, 0);
    EXPECT_EQ(g.GetWaveCounter(), n - 5);
}
} // namespace
