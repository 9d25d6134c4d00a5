/*
 * Checks the scalar functions bit for bit against stored patterns, within a tolerance against the
 * run time's functions, and on hand-picked edge values. Most tests walk a local table of cases
 * with one loop, so a new case is usually one more row, and the streamed message tells which row
 * failed. The reciprocal square root table is global state: its test starts it, reads it and shuts
 * it down again, leaving the pointer null, and the accuracy test after it makes no start call.
 */
#include "xmath/XMath.h"
#include "xmath/XMathATan2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
uint32_t Bits(float f)
{
    // Comparing patterns tells -0 (0x80000000) from 0, which a float comparison would treat as
    // equal.
    return XMath::FloatBits(f);
}
} // namespace

// Known answers: these values are part of every machine's game state, so they
// must hold to the last bit.
TEST(XMathSinCos, KnownAnswersBitExact)
{
    // Each answer is given by its bit pattern and by its decimal form.
    struct Case
    {
        float angle;
        uint32_t sine;
        const char* sineText;
        uint32_t cosine;
        const char* cosineText;
    };
    const Case cases[] = {
        {0.0f, 0x00000000u, "0", 0x3F800000u, "1"},
        {1.5707964f, 0x3F800000u, "1", 0x80000000u, "-0"}, // b == 0x4000: the second branch
        {1.0f, 0x3F576F31u, "0.8415404", 0x3F0A5663u, "0.5403807"},
        // pi and -pi both wrap to u = -32768, b = 32768.
        {3.1415927f, 0xB6A00000u, "-4.76837e-06", 0xBF7FFFD9u, "-0.9999977"},
        {-3.1415927f, 0xB6A00000u, "-4.76837e-06", 0xBF7FFFD9u, "-0.9999977"},
    };
    for (const Case& c : cases)
    {
        // 2 is outside the range of sine and cosine, so an output that is never written cannot
        // pass as an answer.
        float s = 2.0f, co = 2.0f;
        XMath::SinCos(c.angle, &s, &co);
        EXPECT_EQ(Bits(s), c.sine) << "sine of " << c.angle << " = " << s;
        EXPECT_EQ(Bits(co), c.cosine) << "cosine of " << c.angle << " = " << co;
        char text[32];
        // Text with an exponent is listed to six digits, the rest to seven. The sine near pi is
        // -1.25 * 2^-18, which %.7g would print as -4.768372e-06.
        std::snprintf(text, sizeof(text), std::strchr(c.sineText, 'e') ? "%.6g" : "%.7g", static_cast<double>(s));
        EXPECT_STREQ(text, c.sineText);
        std::snprintf(text, sizeof(text), "%.7g", static_cast<double>(co));
        EXPECT_STREQ(text, c.cosineText);
    }
}

TEST(XMathSinCos, WrapsByWholeTurnsAndStaysCloseToTheRunTime)
{
    for (float a = -3.0f; a <= 3.0f; a += 0.037f)
    {
        float s, c;
        XMath::SinCos(a, &s, &c);
        EXPECT_NEAR(s, std::sin(a), 2e-3) << a;
        EXPECT_NEAR(c, std::cos(a), 2e-3) << a;
        float s2, c2;
        XMath::SinCos(a + 6.2831855f * 3.0f, &s2, &c2);
        EXPECT_NEAR(s2, s, 1e-3) << a;
        EXPECT_NEAR(c2, c, 1e-3) << a;
    }
    // Angles too large for the binary angle, and NaN, give a defined answer.
    float s, c;
    // The checks ask for finite results and pin no value, so callers cannot count on a particular
    // angle for such inputs.
    XMath::SinCos(1e20f, &s, &c);
    EXPECT_TRUE(std::isfinite(s) && std::isfinite(c));
    XMath::SinCos(NAN, &s, &c);
    EXPECT_TRUE(std::isfinite(s) && std::isfinite(c));
}

TEST(XMathApprox, PolynomialsTrackTheRunTimeOnTheirRanges)
{
    struct Case
    {
        const char* name;
        float (*approx)(float);
        // The double signature picks the double overload of each run-time function. The float
        // sample is widened exactly, so both sides see the same x.
        double (*exact)(double);
        float lo, hi, tolerance;
    };
    const Case cases[] = {
        {"sin", XMath::ApproxSin, std::sin, -1.5707964f, 1.5707964f, 1e-6f},
        {"cos", XMath::ApproxCos, std::cos, -1.5707964f, 1.5707964f, 1e-6f},
        {"tan", XMath::ApproxTan, std::tan, -0.785f, 0.785f, 2e-3f},
        {"tanfine", XMath::ApproxTanFine, std::tan, -0.785f, 0.785f, 1e-6f},
        {"atanrational", XMath::ApproxAtanRational, std::atan, -1.0f, 1.0f, 5e-3f},
        {"atan", XMath::ApproxAtan, std::atan, -1.0f, 1.0f, 2e-5f},
        {"atanfine", XMath::ApproxAtanFine, std::atan, -1.0f, 1.0f, 1e-6f},
        {"acos", XMath::ApproxAcos, std::acos, -1.0f, 1.0f, 1e-4f},
        {"asin", XMath::ApproxAsin, std::asin, -1.0f, 1.0f, 1e-4f},
    };
    for (const Case& c : cases)
    {
        for (int i = 0; i <= 200; ++i)
        {
            // 201 samples include both ends. For -1 to 1, i = 0, 100 and 200 give exactly -1, 0
            // and 1, so the arc functions meet their limits but never pass them.
            float x = c.lo + (c.hi - c.lo) * static_cast<float>(i) / 200.0f;
            EXPECT_NEAR(c.approx(x), c.exact(x), c.tolerance) << c.name << "(" << x << ")";
        }
    }
}

// The two-argument arc tangent matches the run time's in every quadrant and
// on the axes, stays in (-pi, pi], and gives 0 for the origin.
TEST(XMathApprox, ATan2FollowsTheQuadrantsAndGivesZeroAtTheOrigin)
{
    // -180 is left out because it is the same direction as 180, whose answer is +pi. At 180 the
    // double sine is about 1.2e-16, so y is still a tiny positive float and the positive side is
    // expected.
    for (int nDeg = -179; nDeg <= 180; ++nDeg)
        for (const float r : {0.001f, 1.0f, 5000.0f})
        {
            const double a = nDeg * 3.14159265358979323846 / 180.0;
            const float y = static_cast<float>(r * std::sin(a)), x = static_cast<float>(r * std::cos(a));
            const float f = XMath::ATan2(y, x);
            EXPECT_NEAR(f, std::atan2(y, x), 1e-5) << nDeg << " " << r;
            EXPECT_TRUE(f > -3.1415927f && f <= 3.1415927f) << nDeg;
        }
    // The fields stand in the argument order, y first. A positive zero y with x = -2 must give
    // +pi, the closed end of the range.
    const struct
    {
        float y, x, expected;
    } kAxes[] = {{0.0f, 0.0f, 0.0f},     {0.0f, 2.0f, 0.0f},         {2.0f, 0.0f, 1.5707964f},
                 {0.0f, -2.0f, 3.1415927f}, {-2.0f, 0.0f, -1.5707964f}, {1.0f, 1.0f, 0.7853982f}};
    for (const auto& c : kAxes)
        EXPECT_FLOAT_EQ(XMath::ATan2(c.y, c.x), c.expected) << c.y << "," << c.x;
}

// The arc functions give back every whole degree of their range, the
// negative half (left-facing normals, downward aims) as well as the
// positive.
TEST(XMathApprox, ArcFunctionsInvertTheirForwardFunctionOnEveryDegree)
{
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    // Rounding the cosine to a float costs little even where the arc cosine is steep: at 1 degree
    // it moves the angle by at most about 1.7e-6, far below the 1e-3 allowed.
    for (int nDeg = 0; nDeg <= 180; ++nDeg)
    {
        const double a = nDeg * kDegree;
        EXPECT_NEAR(XMath::ApproxAcos(static_cast<float>(std::cos(a))), a, 1e-3) << nDeg;
    }
    for (int nDeg = -90; nDeg <= 90; ++nDeg)
    {
        const double a = nDeg * kDegree;
        EXPECT_NEAR(XMath::ApproxAsin(static_cast<float>(std::sin(a))), a, 1e-3) << nDeg;
    }
    // The two halves meet without a step and mirror each other.
    EXPECT_FLOAT_EQ(XMath::ApproxAcos(-0.0f), XMath::ApproxAcos(0.0f));
    EXPECT_FLOAT_EQ(XMath::ApproxAsin(-0.25f), -XMath::ApproxAsin(0.25f));
}

TEST(XMathApprox, ArcCosineJustOutsideUnitRangeIsClamped)
{
    // These are the floats next to 1 and -1 on the outside, which a rounded dot product of unit
    // vectors can reach. The run time's acos gives NaN there. NaN equals nothing, so the
    // equalities below also rule it out.
    const float nextAbove = std::nextafter(1.0f, 2.0f);
    const float nextBelow = std::nextafter(-1.0f, -2.0f);
    EXPECT_EQ(XMath::ApproxAcos(nextAbove), XMath::ApproxAcos(1.0f));
    EXPECT_EQ(XMath::ApproxAsin(nextAbove), XMath::ApproxAsin(1.0f));
    EXPECT_EQ(XMath::ApproxAcos(nextBelow), XMath::ApproxAcos(-1.0f));
    EXPECT_EQ(XMath::ApproxAcos(1.0f), 0.0f);
}

TEST(XMathRsqrt, TableKnownEntries)
{
    // The start must come before any read of the table, and the fatal assertions end the test
    // before a null pointer is indexed.
    ASSERT_EQ(QorInvSqrtInit(), 0);
    ASSERT_NE(g_pInvSqrtTable, nullptr);
    // The middle window covers indices 60 to 67, where the entries run down to 1 at index 63 and
    // jump to 255 at index 64.
    const uint8_t first[] = {106, 103, 100, 98, 95, 92, 90, 87};
    const uint8_t middle[] = {4, 3, 2, 1, 255, 252, 248, 244};
    const uint8_t last[] = {112, 110, 109, 107};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(g_pInvSqrtTable[i], first[i]) << i;
        EXPECT_EQ(g_pInvSqrtTable[60 + i], middle[i]) << 60 + i;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g_pInvSqrtTable[124 + i], last[i]) << 124 + i;
    EXPECT_EQ(QorInvSqrtShutdown(), 0);
    EXPECT_EQ(g_pInvSqrtTable, nullptr);
}

TEST(XMathRsqrt, AccuracyOverManyOrdersOfMagnitude)
{
    EXPECT_NEAR(QorRsqrt(1.0f), 1.0f, 1e-3f);
    // The factor 1.37 gives about 290 samples over 40 decades. Dividing by the exact value makes
    // the tolerances relative, so they mean the same at both ends.
    for (float x = 1e-20f; x < 1e20f; x *= 1.37f)
    {
        double exact = 1.0 / std::sqrt(static_cast<double>(x));
        EXPECT_NEAR(QorRsqrt(x) / exact, 1.0, 1e-3) << x;
        EXPECT_NEAR(QorRsqrtAccurate(x) / exact, 1.0, 2e-6) << x;
        EXPECT_EQ(QorRsqrt(-x), QorRsqrt(x)) << x; // the sign is ignored
    }
    // Zero gives a large finite number, so multiplying a zero vector by it leaves zero, where
    // infinity would give NaN.
    EXPECT_TRUE(std::isfinite(QorRsqrt(0.0f)));
    EXPECT_GT(QorRsqrt(0.0f), 1e18f);
}

TEST(XMathCompare, NearlyEqualUsesStrictEpsilonOnBitPatterns)
{
    struct Case
    {
        float a, b;
        bool equal;
    };
    // In floats, 1.00001f is 84 steps above 1, or 1.00136e-5, and fails; 1.000009f is 75 steps
    // above, or 8.94e-6, and passes. Infinity does not even equal itself, as infinity minus
    // infinity is NaN.
    const Case cases[] = {
        {1.0f, 1.00001f, false},
        {1.0f, 1.000009f, true},
        {-1.0f, -1.000009f, true},
        {0.0f, -0.0f, true},
        {0.0f, NAN, false},
        {INFINITY, INFINITY, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XMath::IsNearlyEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_TRUE(XMath::IsNearlyZero(9.9e-6f));
    EXPECT_FALSE(XMath::IsNearlyZero(-1e-5f));
    EXPECT_TRUE(XMath::IsNearlyEqualTol(1.0f, 1.4f, 0.5f));
    // 1.5 - 1.0 is exactly 0.5, so a difference equal to the tolerance counts as unequal.
    EXPECT_FALSE(XMath::IsNearlyEqualTol(1.0f, 1.5f, 0.5f));
}

TEST(XMathClampInt, ReturnsAddressOfChosenBound)
{
    struct Case
    {
        int32_t value, upper, lower;
        int which; // 0 value, 1 upper, 2 lower
    };
    // A value equal to a bound gives back its own address, which a comparison of values could not
    // tell from the bound's. In the last row the upper bound -1 lies below the lower bound 0, and
    // the lower one wins.
    const Case cases[] = {
        {5, 10, 0, 0}, {15, 10, 0, 1}, {-5, 10, 0, 2}, {10, 10, 0, 0}, {0, 10, 0, 0}, {5, -1, 0, 2},
    };
    for (const Case& c : cases)
    {
        int32_t v = c.value, u = c.upper, l = c.lower;
        int32_t* expected[] = {&v, &u, &l};
        EXPECT_EQ(QorClampInt(&v, &u, &l), expected[c.which]) << c.value << " " << c.upper << " " << c.lower;
    }
}
