// The fluid's obstruction map against the plain reference of
// ObstructionReference.h, built from a synthetic landscape in five steps;
// when a build runs and when it does not. (Its quads, layers and texture are
// tested on the renderer's headless GL with the screen effects service.)
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ObstructionReference.h"
#include "grubs/Landscape3D/Fluid.h"
#include "grubs/Landscape3D/SmokeEffect.h"
#include "landscape/BaseLandscape.h"

namespace fluid_test
{
using obstruction_reference::Compute;
using obstruction_reference::MakeLandscape;

std::vector<uint8_t> Map()
{
    const uint8_t* p = Fluid::GetObstructionBuffer();
    return std::vector<uint8_t>(p, p + Fluid::kMapBytes);
}

int32_t PixelColumn(int32_t c)
{
    const float x = -200.0f + 1168.0f * (static_cast<float>(c) * 0.00390625f);
    return static_cast<int32_t>(std::floor(x * 0.5f + 0.5f));
}

const uint8_t* Texel(const std::vector<uint8_t>& map, int32_t c, int32_t r)
{
    return &map[(static_cast<size_t>(r) * Fluid::kMapWidth + c) * 4];
}

class FluidTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SmokeEffect::GetSmokeArea().fLeft, SmokeEffect::kMatchArea.fLeft);
        m_pLand = MakeLandscape();
        m_pFluid = std::make_unique<Fluid>();
    }
    void TearDown() override { g_bObstructionMapDirty = false; }

    // Runs the five steps of one build; the columns the steps leave.
    std::vector<int32_t> Build()
    {
        std::vector<int32_t> columns;
        for (int32_t i = 0; i < 5; ++i)
        {
            m_pFluid->BuildObstructionMap(&m_pLand->source);
            columns.push_back(m_pFluid->GetObstructionColumn());
        }
        return columns;
    }

    std::unique_ptr<obstruction_reference::Landscape> m_pLand;
    std::unique_ptr<Fluid> m_pFluid;
};

TEST_F(FluidTest, FiveStepsGiveTheReferenceMapByteForByte)
{
    EXPECT_TRUE(g_bObstructionMapDirty) << "a new fluid asks for a build";
    EXPECT_EQ(Build(), (std::vector<int32_t>{64, 128, 192, 256, 0}));
    const std::vector<uint8_t> map = Map();
    const std::vector<uint8_t> expected = Compute(m_pLand->source, SmokeEffect::kMatchArea);
    ASSERT_EQ(map.size(), expected.size());
    size_t uFirst = map.size();
    for (size_t i = 0; i < map.size() && uFirst == map.size(); ++i)
        if (map[i] != expected[i])
            uFirst = i;
    ASSERT_EQ(uFirst, map.size()) << "first difference at texel " << uFirst / 4 << " byte " << uFirst % 4 << ": "
                                  << int(map[uFirst]) << " against " << int(expected[uFirst]);

    // Texel column c lies at x = -200 + 4.5625 c, pixel column
    // floor(x / 2 + 0.5): columns 0..43 lie left of the 300 landscape
    // columns, 176.. right of them: open, alpha 255, every row.
    for (int32_t c : {0, 43, 176, 255})
        for (int32_t r : {0, 64, 127})
        {
            const uint8_t* t = Texel(map, c, r);
            EXPECT_EQ(t[2], 255) << c << "," << r;
            EXPECT_EQ(t[3], 255) << c << "," << r;
        }
    EXPECT_EQ(PixelColumn(44), 0);
    EXPECT_EQ(PixelColumn(175), 299);
    bool bSeenEmpty = false, bSeenThin = false;
    for (int32_t c = 0; c < 256; ++c)
    {
        const int32_t p = PixelColumn(c);
        if (p >= 40 && p < 50)
        {
            // No spans: open in every row, alpha from the height map below
            // the image top.
            bSeenEmpty = true;
            for (int32_t r = 0; r < 128; ++r)
                EXPECT_EQ(Texel(map, c, r)[2], 255) << c << "," << r;
            EXPECT_NE(Texel(map, c, 10)[3], 255);
        }
        if (p >= 100 && p < 121)
        {
            // The one-pixel span at row 61 lies between texel rows 69 and
            // 70 (pixel rows 62 and 60) and is not seen.
            bSeenThin = true;
            EXPECT_EQ(Texel(map, c, 69)[2], 255) << c;
            EXPECT_EQ(Texel(map, c, 70)[2], 255) << c;
        }
    }
    EXPECT_TRUE(bSeenEmpty);
    EXPECT_TRUE(bSeenThin);
    // Ground at the bottom of a landscape column; open above the image top
    // (texel rows 100 and up lie above pixel row 0).
    EXPECT_EQ(Texel(map, 100, 0)[2], 255); // pixel row 200, below the last
    EXPECT_EQ(Texel(map, 100, 2)[2], 0);
    EXPECT_EQ(Texel(map, 100, 110)[2], 255);
    EXPECT_EQ(Texel(map, 100, 110)[3], 255);
    // Blue is 0 in the three outermost rows and columns, and the gradient
    // is there near the ground.
    bool bBlue = false;
    for (int32_t r = 0; r < 128; ++r)
        for (int32_t c = 0; c < 256; ++c)
        {
            const bool bBorder = r < 3 || r > 124 || c < 3 || c > 252;
            if (bBorder)
                EXPECT_EQ(Texel(map, c, r)[0], 0) << c << "," << r;
            else
                bBlue = bBlue || Texel(map, c, r)[0] != 0;
            EXPECT_EQ(Texel(map, c, r)[1], 0);
        }
    EXPECT_TRUE(bBlue);
}

TEST_F(FluidTest, NoWorkWithoutARequestAndOneMoreForARequestDuringABuild)
{
    Build();
    EXPECT_FALSE(g_bObstructionMapDirty);
    // The landscape changes without a request: nothing is rebuilt.
    const std::vector<uint8_t> before = Map();
    m_pLand->source.nWidth = 0;
    for (int32_t i = 0; i < 6; ++i)
        m_pFluid->BuildObstructionMap(&m_pLand->source);
    EXPECT_EQ(m_pFluid->GetObstructionColumn(), 0);
    EXPECT_EQ(Map(), before);

    // A request in the middle of a build brings a second build right after.
    m_pLand->source.nWidth = obstruction_reference::kWidth;
    g_bObstructionMapDirty = true;
    m_pFluid->BuildObstructionMap(&m_pLand->source);
    g_bObstructionMapDirty = true; // the landscape changed again
    m_pFluid->BuildObstructionMap(&m_pLand->source);
    EXPECT_EQ(m_pFluid->GetObstructionColumn(), 128);
    for (int32_t i = 0; i < 3; ++i)
        m_pFluid->BuildObstructionMap(&m_pLand->source);
    EXPECT_EQ(m_pFluid->GetObstructionColumn(), 0);
    EXPECT_TRUE(g_bObstructionMapDirty);
    EXPECT_EQ(Build(), (std::vector<int32_t>{64, 128, 192, 256, 0}));
    EXPECT_FALSE(g_bObstructionMapDirty);
    EXPECT_EQ(Map(), Compute(m_pLand->source, SmokeEffect::kMatchArea));
    m_pFluid->BuildObstructionMap(&m_pLand->source);
    EXPECT_EQ(m_pFluid->GetObstructionColumn(), 0);
}

TEST_F(FluidTest, WithoutALandscapeTheRequestIsTakenAndNothingBuilt)
{
    const std::vector<uint8_t> before = Map();
    m_pFluid->BuildObstructionMap(nullptr);
    EXPECT_FALSE(g_bObstructionMapDirty);
    EXPECT_EQ(m_pFluid->GetObstructionColumn(), 0);
    EXPECT_EQ(Map(), before);
    // The live form finds no landscape in this program either.
    g_bObstructionMapDirty = true;
    m_pFluid->BuildObstructionMap();
    EXPECT_FALSE(g_bObstructionMapDirty);
    EXPECT_EQ(m_pFluid->GetObstructionColumn(), 0);
}
} // namespace fluid_test
