// Vector operators, direction transforms and the small scalar helpers that
// many callers compile in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "xmath/XMath.h"
#include "xmath/XMatrix.h"
#include "xmath/XVector2.h"
#include "xmath/XVector3.h"
#include "xmath/XVector4.h"

namespace
{
template <class V>
bool SameBits(const V& a, const V& b)
{
    return std::memcmp(&a, &b, sizeof(V)) == 0;
}

// The operators of every vector size give exactly what the named
// operations give, and a quotient is a product with the reciprocal (3/7
// differs from 3·(1/7) in the last bit).
template <class V>
void CheckOperators(const V& a, const V& b)
{
    V expected;
    EXPECT_TRUE(SameBits(a + b, V::Add(expected, a, b)));
    EXPECT_TRUE(SameBits(a - b, V::Sub(expected, a, b)));
    EXPECT_TRUE(SameBits(a * 2.5f, V::Scale(expected, a, 2.5f)));
    const V quotient = a / 7.0f;
    EXPECT_TRUE(SameBits(quotient, V::Scale(expected, a, 1.0f / 7.0f)));
    EXPECT_EQ(quotient.x, 3.0f * (1.0f / 7.0f));
    EXPECT_NE(quotient.x, 3.0f / 7.0f);
    V scaled = a;
    scaled *= -0.5f;
    EXPECT_TRUE(SameBits(scaled, V::Scale(expected, a, -0.5f)));
}
} // namespace

TEST(XMathHelpers, VectorOperatorsOfEverySize)
{
    CheckOperators(XVector2f{3, -1.25f}, XVector2f{0.1f, 8});
    CheckOperators(XVector3f{3, -1.25f, 1e-3f}, XVector3f{0.1f, 8, -2});
    CheckOperators(XVector4f{3, -1.25f, 1e-3f, 1e6f}, XVector4f{0.1f, 8, -2, 0.5f});

    EXPECT_EQ(XVector2f::Dot({3, 4}, {-2, 0.5f}), -4.0f);
    EXPECT_EQ(XVector2f::Cross({3, 4}, {-2, 0.5f}), 9.5f);
}

TEST(XMathHelpers, DirectionsIgnoreTheTranslation)
{
    XMatrix43f m;
    m.SetRotation(0, 0, 1, 1.5707964f);
    m.m41 = 10, m.m42 = 20, m.m43 = 30;
    const XVector3f cases[] = {{1, 0, 0}, {0, 2, 0}, {-1.5f, 0.25f, 4}};
    for (const XVector3f& v : cases)
    {
        XVector3f point, direction;
        m.TransformPoint(v, point);
        m.TransformVector(v, direction);
        EXPECT_FLOAT_EQ(point.x - direction.x, 10);
        EXPECT_FLOAT_EQ(point.y - direction.y, 20);
        EXPECT_FLOAT_EQ(point.z - direction.z, 30);
        EXPECT_FLOAT_EQ(direction.LengthSquared(), v.LengthSquared());
    }
    // A quarter turn about z takes x to y in the row-vector convention.
    XVector3f out;
    m.TransformVector({1, 0, 0}, out);
    EXPECT_TRUE(out.IsEqual({0, 1, 0}, 1e-4f));
    // The identity leaves directions alone.
    XMath::IdentityMatrix43f().TransformVector({-1.5f, 0.25f, 4}, out);
    EXPECT_TRUE(SameBits(out, XVector3f{-1.5f, 0.25f, 4}));
}

TEST(XMathHelpers, PowerFiniteTestAndFourFloats)
{
    EXPECT_EQ(QorPow(2, 10), 1024.0f);
    EXPECT_EQ(QorPow(2, 0.5f), static_cast<float>(std::sqrt(2.0)));
    EXPECT_TRUE(std::isnan(QorPow(-8, 1.0f / 3.0f)));

    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float x;
        bool bFinite;
    } cases[] = {
        {0, true}, {-0.0f, true}, {std::numeric_limits<float>::max(), true},
        {std::numeric_limits<float>::denorm_min(), true}, {inf, false}, {-inf, false},
        {std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QorIsFinite(c.x), c.bFinite) << c.x;
    // Overflow in the double power still comes back as an infinite float.
    EXPECT_FALSE(QorIsFinite(QorPow(10, 39)));

    float a[4] = {};
    float b[4];
    QorSet4f(a, 1, -2, 3.5f, 0);
    QorCopy4f(b, a);
    EXPECT_EQ(std::memcmp(a, b, sizeof(a)), 0);
    EXPECT_EQ(b[2], 3.5f);
}
