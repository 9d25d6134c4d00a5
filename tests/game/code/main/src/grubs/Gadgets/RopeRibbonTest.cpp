// The rope's ribbon buffers, checked without a renderer.
#include <gtest/gtest.h>

#include <cmath>

#include "grubs/Gadgets/RopeRibbon.h"

namespace
{
// Positions take three floats per vertex; only x and y are read. Vertex 2, for example, starts at
// float 6.
XVector2f V(const RopeRibbon& r, uint32_t v) { return {r.GetPositions()[3 * v], r.GetPositions()[3 * v + 1]}; }
// Texture coordinates take two floats per vertex, S first and T second.
float S(const RopeRibbon& r, uint32_t v) { return r.GetTexCoords()[2 * v]; }
float T(const RopeRibbon& r, uint32_t v) { return r.GetTexCoords()[2 * v + 1]; }
} // namespace

TEST(RopeRibbon, IndicesAndStartingTextureCoordinatesCoverEveryQuad)
{
    RopeRibbon r;
    for (uint32_t q = 0; q < RopeRibbon::kMaxQuads; ++q)
    {
        // Four vertices per quad, so quad 1 starts at vertex 4 and its indices are 4, 5, 6 and 5,
        // 7, 6: two triangles sharing the edge from 5 to 6.
        const uint16_t b = static_cast<uint16_t>(4 * q);
        const uint16_t aExpected[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 2)};
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(r.GetIndices()[6 * q + i], aExpected[i]);
        EXPECT_EQ(S(r, 4 * q), 1.0f);
        EXPECT_EQ(T(r, 4 * q + 3), 0.0f);
    }
}

// Without a grapple or a grub there is no second point to draw to.
TEST(RopeRibbon, OneLooseSegmentDrawsNothing)
{
    RopeRibbon r;
    const XVector2f aSeg[1] = {{1.0f, 2.0f}};
    RopeRibbon::Input In;
    In.pSegments = aSeg;
    In.uNumSegments = 1;
    EXPECT_EQ(r.Build(In), 0u);
}

TEST(RopeRibbon, TheGrappleAndTheGrubGiveOneQuadToTheHandAndTheHookQuad)
{
    RopeRibbon r;
    const XVector2f aSeg[1] = {{0.0f, 10.0f}};
    RopeRibbon::Input In;
    In.pSegments = aSeg;
    In.uNumSegments = 1;
    In.bAnchored = true;
    In.bGrubLinked = true;
    In.vGrub = {0.0f, 0.0f};
    In.vHandOffset = {1.0f, 0.0f};
    In.vHookPoint = {0.0f, 12.0f};
    // Build returns triangles: two for the rope quad and two for the hook quad.
    ASSERT_EQ(r.Build(In), 4u);
    // Quad 0: from the grapple (width along x) to the hand at (1, 0).
    EXPECT_NEAR(V(r, 0).x, 0.5f, 1e-6f);
    EXPECT_NEAR(V(r, 0).y, 10.0f, 1e-6f);
    EXPECT_NEAR(V(r, 1).x, -0.5f, 1e-6f);
    EXPECT_NEAR(V(r, 2).x, 1.5f, 1e-6f);
    EXPECT_NEAR(V(r, 2).y, 0.0f, 1e-6f);
    EXPECT_NEAR(V(r, 3).x, 0.5f, 1e-6f);
    // The texture repeats every 2 units: 10 units give v = 5 at the hand.
    EXPECT_EQ(T(r, 0), 0.0f);
    // The length runs to the grub at (0, 0). Measured to the hand it would be about 10.05 and give
    // 5.025, which is outside the tolerance.
    EXPECT_NEAR(T(r, 2), 5.0f, 1e-5f);
    // Hook quad 1: from the hook point (v = L / 2 = 1) to the grapple (0).
    EXPECT_NEAR(V(r, 4).y, 12.0f, 1e-6f);
    EXPECT_NEAR(T(r, 4), 1.0f, 1e-6f);
    EXPECT_NEAR(V(r, 6).y, 10.0f, 1e-6f);
    EXPECT_EQ(T(r, 6), 0.0f);
    EXPECT_NEAR(std::fabs(V(r, 4).x - V(r, 5).x), 1.0f, 1e-6f);
}

// A piece of zero length has no direction, and dividing by its length would put NaN into the
// buffers. The two quads are still built, and all eight vertices have to be finite.
TEST(RopeRibbon, SegmentsOnOneSpotDoNotFail)
{
    RopeRibbon r;
    const XVector2f aSeg[3] = {{3.0f, 3.0f}, {3.0f, 3.0f}, {3.0f, 3.0f}};
    RopeRibbon::Input In;
    In.pSegments = aSeg;
    In.uNumSegments = 3;
    EXPECT_EQ(r.Build(In), 4u);
    for (uint32_t v = 0; v < 8; ++v)
    {
        EXPECT_TRUE(std::isfinite(V(r, v).x)) << v;
        EXPECT_TRUE(std::isfinite(V(r, v).y)) << v;
        EXPECT_TRUE(std::isfinite(T(r, v))) << v;
    }
}

TEST(RopeRibbon, JointsFollowTheMeanOfTheNeighbouringNormals)
{
    RopeRibbon r;
    // Up, then right: the joint at (0, 1) is cut at 45 degrees.
    const XVector2f aSeg[3] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    RopeRibbon::Input In;
    In.pSegments = aSeg;
    In.uNumSegments = 3;
    ASSERT_EQ(r.Build(In), 4u);
    // Vertex 2 ends the first quad and vertex 4 starts the second. They must be exactly equal, or
    // a gap would open at the joint.
    const XVector2f a = V(r, 2), b = V(r, 4);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    // The mean of a normal along x and one along y points at 45 degrees. Half the width, 0.5,
    // along it gives 0.354 on each axis, so the joint is not widened.
    EXPECT_NEAR(std::fabs(a.x), 0.5f * 0.70710678f, 1e-5f);
    EXPECT_NEAR(std::fabs(a.y - 1.0f), 0.5f * 0.70710678f, 1e-5f);
}
