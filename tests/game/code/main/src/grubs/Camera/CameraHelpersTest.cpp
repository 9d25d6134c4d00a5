// The zoom rules as tables: levels, brackets, interpolation, the width
// corrections of the screen shape, the look-at clamp and the projection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "CameraTestSupport.h"
#include "grubs/Camera/CameraHelpers.h"
#include "support/AssertCatcher.h"

using CameraHelpersTest = CameraFixture;

TEST_F(CameraHelpersTest, ZoomLevelIsTheNearestLevel)
{
    const struct
    {
        float fHeight;
        uint32_t uLevel;
        uint32_t uBracket;
    } kCases[] = {{50, 0, 0}, {100, 0, 0}, {150, 0, 1}, {151, 1, 1}, {200, 1, 1},
                  {300, 1, 2}, {301, 2, 2}, {400, 2, 2}, {900, 2, 2}};
    for (const auto& c : kCases)
    {
        EXPECT_EQ(CameraHelpers::GetZoomLevel(c.fHeight), c.uLevel) << c.fHeight;
        EXPECT_EQ(CameraHelpers::GetZoomBracket(c.fHeight), c.uBracket) << c.fHeight;
    }
    EXPECT_FLOAT_EQ(CameraHelpers::GetZoomDistance(kZoomType_Mid), 200.0f);
    EXPECT_EQ(CameraHelpers::ZoomRequestToZoomType(2), 2u);
    AssertCatcher asserts;
    CameraHelpers::ZoomRequestToZoomType(3);
    EXPECT_TRUE(asserts.Saw("eZoomReq < kRequestTypeZoom_Num"));
}

TEST_F(CameraHelpersTest, InterpolationIsClampedToTheCloseAndFarValues)
{
    // Shake factors 1, 2, 3 at 100, 200, 400.
    const struct
    {
        float fHeight;
        float fShake;
    } kCases[] = {{10, 1}, {100, 1}, {150, 1.5f}, {200, 2}, {300, 2.5f}, {400, 3}, {5000, 3}};
    for (const auto& c : kCases)
        EXPECT_FLOAT_EQ(CameraHelpers::GetShakeFactor(c.fHeight), c.fShake) << c.fHeight;
}

TEST_F(CameraHelpersTest, EqualDistancesGiveTheInnerValueNotNaN)
{
    SetOptions({{"Mid.Distance", "100"}, {"Far.Distance", "100"}});
    for (float h : {50.0f, 100.0f, 150.0f})
    {
        const float f = CameraHelpers::GetShakeFactor(h);
        EXPECT_TRUE(std::isfinite(f)) << h;
        EXPECT_TRUE(std::isfinite(CameraHelpers::GetLandscapeOffset(h, kLandOffset_Top))) << h;
    }
}

// Between two levels of one value the blend is that value at every height
// (the blend's rounding once came out a hair beyond both ends, and each
// camera step reported it), and it never leaves the two levels' values.
TEST_F(CameraHelpersTest, TheBlendOfTwoLevelsStaysBetweenTheirValues)
{
    const struct
    {
        const char* pszClose;
        const char* pszMid;
    } kCases[] = {{"0.3", "0.3"}, {"0.1", "0.1"}, {"7.7", "7.7"}, {"0.3", "0.30000001"}, {"-2.9", "13.1"}};
    for (const auto& c : kCases)
    {
        SetOptions({{"Close.ShakeFactor", c.pszClose}, {"Mid.ShakeFactor", c.pszMid}});
        CameraHelpers::ForgetOptions();
        const float fLow = std::fmin(std::strtof(c.pszClose, nullptr), std::strtof(c.pszMid, nullptr));
        const float fHigh = std::fmax(std::strtof(c.pszClose, nullptr), std::strtof(c.pszMid, nullptr));
        AssertCatcher asserts;
        for (float h = 100.0f; h <= 200.0f; h += 0.37f)
        {
            const float f = CameraHelpers::GetShakeFactor(h);
            EXPECT_TRUE(f >= fLow && f <= fHigh) << c.pszClose << " " << c.pszMid << " at " << h << ": " << f;
        }
        EXPECT_EQ(asserts.Count(), 0u) << c.pszClose << " " << c.pszMid << ": "
                                       << (asserts.Count() ? asserts.Reports()[0] : "");
    }
}

TEST_F(CameraHelpersTest, WidthOffsetsFollowTheScreenShape)
{
    SetOptions({{"Close.LandscapeOffsets.Width", "50"}, {"Mid.LandscapeOffsets.Width", "60"},
                {"Far.LandscapeOffsets.LookAtWidth", "70"}, {"Close.LandscapeOffsets.Top", "5"}});
    // 16:9: the option values.
    EXPECT_NEAR(CameraHelpers::GetLandscapeOffset(100, kLandOffset_Width), 50.0f, 1e-3f);
    EXPECT_NEAR(CameraHelpers::GetLandscapeOffset(400, kLandOffset_LookAtWidth), 70.0f, 1e-3f);
    // 4:3: smaller by distance × 1.7777778 × (0.4663077 - 0.3497308).
    m_World.m_fScreenW = 1024.0f;
    m_World.m_fScreenH = 768.0f;
    const float k = 1.7777778f * (0.4663077f - 0.3497308f);
    EXPECT_NEAR(CameraHelpers::GetLandscapeOffset(100, kLandOffset_Width), 50.0f - 100.0f * k, 1e-3f);
    EXPECT_NEAR(CameraHelpers::GetLandscapeOffset(200, kLandOffset_Width), 60.0f - 200.0f * k, 1e-3f);
    EXPECT_NEAR(CameraHelpers::GetLandscapeOffset(400, kLandOffset_LookAtWidth), 70.0f - 400.0f * k, 1e-3f);
    // Other rows are not corrected.
    EXPECT_NEAR(CameraHelpers::GetLandscapeOffset(100, kLandOffset_Top), 5.0f, 1e-4f);
}

TEST_F(CameraHelpersTest, ClampLookAtKeepsInsideLookAtsAndClampsAtTheLimits)
{
    // Landscape 4000 × 2000, no offsets: limits 0..4000 and top 2000.
    XVector3f q{500.0f, 300.0f, 0.0f};
    EXPECT_FALSE(CameraHelpers::ClampLookAt(q, 500.0f, 300.0f, 200.0f, 1.0f));
    EXPECT_FLOAT_EQ(q.x, 500.0f);
    EXPECT_FLOAT_EQ(q.y, 300.0f);

    // Crossing the right edge: turned towards the clamped point (4000, 300,
    // 0) at the old distance from the position, then put on the plane.
    XVector3f r{4100.0f, 300.0f, 0.0f};
    const XVector3f p{3900.0f, 300.0f, 200.0f};
    const float fLength = std::hypot(200.0f, 200.0f);
    EXPECT_TRUE(CameraHelpers::ClampLookAt(r, p.x, p.y, p.z, 1.0f));
    EXPECT_NEAR(r.x, 3900.0f + 100.0f / std::hypot(100.0f, 200.0f) * fLength, 1e-2f);
    EXPECT_FLOAT_EQ(r.y, 300.0f);
    EXPECT_FLOAT_EQ(r.z, 0.0f);

    // Water lowers the top: water 500 with multiplier 1 gives top 1500.
    m_World.m_fWater = 500.0f;
    SetOptions({{"Close.LandscapeOffsets.LookAtWaterOffsetMult", "1"},
                {"Mid.LandscapeOffsets.LookAtWaterOffsetMult", "1"},
                {"Far.LandscapeOffsets.LookAtWaterOffsetMult", "1"}});
    XVector3f t{100.0f, 1800.0f, 0.0f};
    EXPECT_TRUE(CameraHelpers::ClampLookAt(t, 100.0f, 1800.0f, 200.0f, 1.0f));

    AssertCatcher asserts;
    XVector3f same{10.0f, 20.0f, 30.0f};
    EXPECT_FALSE(CameraHelpers::ClampLookAt(same, 10.0f, 20.0f, 30.0f, 1.0f));
    EXPECT_TRUE(asserts.Saw("LookAt is equal to Position!"));
    EXPECT_FLOAT_EQ(same.x, 10.0f);
}
