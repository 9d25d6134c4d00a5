// Software skinning: the reciprocal-square-root table against a bit-level
// reimplementation, the known answers, and the blends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "support/AssertCatcher.h"
#include "xmath/XMatrix.h"
#include "xsogl/XOglSkinning.h"

namespace
{
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float Float(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// The table rebuilt from its definition: x_i steps through [0.5, 1) and
// [1, 2) in 64 steps each; the entry is the reciprocal root's mantissa bits
// 15 to 22, rounded at bit 14; 1.0 gets 255.
std::vector<uint8_t> ReferenceTable()
{
    std::vector<uint8_t> table(128);
    for (uint32_t i = 0; i < 128; ++i)
    {
        const double x = i < 64 ? 0.5 + i / 128.0 : 1.0 + (i - 64) / 64.0;
        const float r = static_cast<float>(1.0 / std::sqrt(x));
        table[i] = static_cast<uint8_t>(((Bits(r) + 8192u) >> 15) & 255u);
    }
    table[64] = 255;
    return table;
}

// The routine from its definition, on the reference table.
float ReferenceInvSqrt(const std::vector<uint8_t>& table, float a)
{
    const uint32_t A = Bits(a);
    const uint32_t e = (A >> 23) & 255u;
    const uint32_t uExponent = (380u - e) >> 1; // (380 - e) / 2, rounded down
    const float y0 = Float((uExponent << 23) | (static_cast<uint32_t>(table[(A >> 17) & 127u]) << 15));
    return y0 * (3.0f - a * y0 * y0) * 0.5f;
}

class SkinFixture : public ::testing::Test
{
protected:
    void SetUp() override { XSkinInvSqrtStart(); }
    void TearDown() override { XSkinInvSqrtStop(); }
};

XMatrix4f Translation(float x, float y, float z)
{
    XMatrix4f m;
    m.SetTranslation(x, y, z);
    return m;
}
} // namespace

TEST_F(SkinFixture, TableAndRootMatchTheirDefinitionBitForBit)
{
    const std::vector<uint8_t> table = ReferenceTable();
    ASSERT_NE(XSkinInvSqrtTable(), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(XSkinInvSqrtTable(), XSkinInvSqrtTable() + 128), table);

    for (float a = 1e-6f; a < 1e6f; a *= 1.0137f)
    {
        const float r = XSkinInvSqrt(a);
        ASSERT_EQ(Bits(r), Bits(ReferenceInvSqrt(table, a))) << a;
        // One Newton step from an 8-bit seed.
        ASSERT_NEAR(r * std::sqrt(static_cast<double>(a)), 1.0, 1e-4) << a;
    }
}

TEST_F(SkinFixture, KnownAnswers)
{
    const struct
    {
        float a, fExpected;
    } aCases[] = {{1.0f, 0.9999943f}, {2.0f, 0.70710677f}, {4.0f, 0.4999971f}};
    for (const auto& c : aCases)
        EXPECT_NEAR(XSkinInvSqrt(c.a), c.fExpected, 2e-7f) << c.a;
    // The seed for 1.0 is 255 in the top mantissa bits of 0.5..1.
    EXPECT_EQ(XSkinInvSqrtTable()[64], 255);
    // Zero gives a large finite value, so a zero normal stays zero.
    const float fZero = XSkinInvSqrt(0.0f);
    EXPECT_TRUE(std::isfinite(fZero));
    EXPECT_NEAR(fZero, 1.96e19f, 0.01e19f);
}

TEST_F(SkinFixture, PositionBlendsTransformScaleAndSum)
{
    const XMatrix4f t1 = Translation(10, 0, 0);
    const XMatrix4f t2 = Translation(0, 20, 0);
    XMatrix4f scale;
    scale.SetScale(2, 2, 2);
    const XMatrix4f palette[] = {t1, t2, scale};
    const float aIn[] = {1, 2, 3, 4, 5, 6};

    // k = 1: the single matrix scaled by its weight.
    {
        const float aWeights[] = {0.5f, 1.0f};
        const uint8_t aIndices[] = {2, 0};
        float aOut[6];
        XSkinBlendPalettePositions(aWeights, aIndices, palette, 3, aIn, 1, aOut, 2);
        const float aExpected[] = {1, 2, 3, 14, 5, 6};
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(aOut[i], aExpected[i]) << i;
    }
    // k = 3 with a zero weight: the same by palette and by matrix
    // reference; a zero weight after the first never reads its matrix.
    {
        const float aWeights[] = {0.25f, 0.75f, 0.0f, 0.5f, 0.0f, 0.5f};
        const uint8_t aIndices[] = {0, 1, 2, 0, 1, 2};
        float aByPalette[6], aByMatrix[6];
        XSkinBlendPalettePositions(aWeights, aIndices, palette, 3, aIn, 3, aByPalette, 1);
        const XMatrix4f* apMatrices[] = {&t1, &t2, nullptr};
        XSkinBlendPositions(aIn, 3, aWeights, apMatrices, aByMatrix, 1);
        const float aExpected[] = {0.25f * 11 + 0.75f * 1, 0.25f * 2 + 0.75f * 22, 3};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(aByPalette[i], aExpected[i]) << i;
            EXPECT_EQ(aByMatrix[i], aByPalette[i]) << i;
        }
    }
}

TEST_F(SkinFixture, NormalsIgnoreTranslationAndComeOutUnitLength)
{
    XMatrix4f rotate;
    rotate.SetRotation(0, 0, 1, 1.5707963f);
    const XMatrix4f palette[] = {Translation(5, 5, 5), rotate};
    const float aIn[] = {3, 0, 0, 0, 0, 0};
    const float aWeights[] = {0.5f, 0.5f, 1.0f, 0.0f};
    const uint8_t aIndices[] = {0, 1, 0, 1};
    float aOut[6];
    XSkinBlendPaletteNormals(aOut, aIndices, palette, 2, aIn, 2, aWeights, 2);
    // (3, 0, 0) and its quarter turn, averaged and renormalised.
    EXPECT_NEAR(aOut[0], 0.70710677f, 1e-5f);
    EXPECT_NEAR(aOut[1], 0.70710677f, 1e-5f);
    EXPECT_NEAR(aOut[2], 0.0f, 1e-6f);
    // A zero normal stays zero.
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(aOut[i], 0.0f);
}

TEST_F(SkinFixture, PaletteIndicesPastTheBonesAreReportedAndAddNothing)
{
    const XMatrix4f palette[] = {Translation(1, 0, 0)};
    const float aIn[] = {0, 0, 0};
    const float aWeights[] = {0.5f, 0.5f};
    const uint8_t aIndices[] = {0, 200};
    float aOut[3];
    AssertCatcher asserts;
    XSkinBlendPalettePositions(aWeights, aIndices, palette, 1, aIn, 2, aOut, 1);
    EXPECT_EQ(asserts.Count(), 1u);
    EXPECT_FLOAT_EQ(aOut[0], 0.5f);
    XSkinBlendPaletteNormals(aOut, aIndices, palette, 1, aIn, 2, aWeights, 1);
    EXPECT_EQ(asserts.Count(), 2u);
}
