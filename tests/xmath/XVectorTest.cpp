/*
 * Checks the float and short vector types: normalising, products, tolerant comparison,
 * component-wise limits and text output. AssertCatcher records assertions, so the tests can demand
 * one for a zero vector and none for ordinary input. Three normalisers run on the same vectors and
 * differ in accuracy and in what they do near zero. The text tests send vectors through an
 * XTextStream into a CaptureStream and compare the whole string.
 */
#include "xmath/XVector2.h"
#include "xmath/XVector3.h"
#include "xmath/XVector4.h"

#include "support/AssertCatcher.h"
#include "support/CaptureStream.h"
#include "xbase/XTextStream.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

TEST(XVector, NormalizeZeroVectorIsReportedAndKept)
{
    AssertCatcher catcher;
    XVector3f v3 = {0.0f, 0.0f, 0.0f};
    v3.Normalize();
    // Saw is given the text of the asserted expression, so rewording that condition in Normalize
    // breaks this test.
    EXPECT_TRUE(catcher.Saw("x * x + y * y + z * z != 0.0f"));
    EXPECT_EQ(v3.x, 0.0f);
    EXPECT_EQ(v3.y, 0.0f);
    EXPECT_EQ(v3.z, 0.0f);

    catcher.Clear();
    // The squares of 0 and -0 add up to 0; dividing by that length would give NaN.
    XVector2f v2 = {0.0f, -0.0f};
    v2.Normalize();
    EXPECT_TRUE(catcher.Saw("x * x + y * y != 0.0f"));
    EXPECT_FALSE(std::isnan(v2.x) || std::isnan(v2.y));

    // A tiny vector whose squared length underflows counts as zero too.
    catcher.Clear();
    // The square, 1e-60, is below the smallest float and becomes 0, although x itself is not zero.
    XVector3f tiny = {1e-30f, 0.0f, 0.0f};
    tiny.Normalize();
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(tiny.x, 1e-30f);
}

TEST(XVector, NormalizersGiveUnitLength)
{
    AssertCatcher catcher;
    // The inputs stay within what the squared length can hold: the large one reaches 1.4e31, below
    // FLT_MAX, and the small one 5e-6, above the 1e-6 limit of NormalizeSafe.
    const XVector3f cases[] = {{3, 4, 0}, {-1, -1, -1}, {1e-3f, 2e-3f, 0}, {1e15f, -3e15f, 2e15f}, {0, 0, 7}};
    for (const XVector3f& c : cases)
    {
        XVector3f a = c, b = c, n = c;
        a.Normalize();
        b.NormalizeSafe();
        QorVector3::Normalise(n);
        double len = std::sqrt(double(c.x) * c.x + double(c.y) * c.y + double(c.z) * c.z);
        for (const XVector3f* r : {&a, &b})
        {
            EXPECT_NEAR(r->x, c.x / len, 1e-6);
            EXPECT_NEAR(r->y, c.y / len, 1e-6);
            EXPECT_NEAR(r->z, c.z / len, 1e-6);
        }
        // Normalise works from a table, so it is held to 2e-3 where the other two must meet 1e-6.
        EXPECT_NEAR(n.x, c.x / len, 2e-3);
        EXPECT_NEAR(n.y, c.y / len, 2e-3);
        EXPECT_NEAR(n.z, c.z / len, 2e-3);
    }
    XVector2f v = {-5.0f, 12.0f};
    v.Normalize();
    EXPECT_FLOAT_EQ(v.x, -5.0f / 13.0f);
    EXPECT_FLOAT_EQ(v.y, 12.0f / 13.0f);
    EXPECT_EQ(catcher.Count(), 0u);
}

TEST(XVector, SafeAndTableNormalisersOfTinyVectors)
{
    struct Case
    {
        XVector3f in;
        XVector3f safe;
    };
    // Below the limit NormalizeSafe gives the x axis whatever the input's direction. The last case
    // has squared length 4e-6, just above it, and keeps its direction.
    const Case cases[] = {
        {{0, 0, 1e-4f}, {1, 0, 0}}, // squared length 1e-8 < 1e-6
        {{0, 0, 0}, {1, 0, 0}},
        {{0, -2e-3f, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases)
    {
        XVector3f v = c.in;
        v.NormalizeSafe();
        EXPECT_TRUE(v.IsEqual(c.safe, 1e-6f)) << v.x << " " << v.y << " " << v.z;
    }
    XVector3f zero = {0, 0, 0};
    QorVector3::Normalise(zero);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
}

TEST(XVector, ProductsMatchDoublePrecisionAndAllowAliasing)
{
    const XVector3f a = {1.5f, -2.25f, 3.0f}, b = {-0.5f, 4.0f, 2.5f};
    XVector3f c;
    XVector3f::Cross(c, a, b);
    // The inputs are multiples of 1/4, so the products are exact in float too: c.x = -2.25 * 2.5 -
    // 3 * 4 = -17.625.
    EXPECT_DOUBLE_EQ(c.x, double(a.y) * b.z - double(a.z) * b.y);
    EXPECT_DOUBLE_EQ(c.y, double(a.z) * b.x - double(a.x) * b.z);
    EXPECT_DOUBLE_EQ(c.z, double(a.x) * b.y - double(a.y) * b.x);
    EXPECT_NEAR(XVector3f::Dot(c, a), 0.0f, 1e-5f);
    EXPECT_NEAR(XVector3f::Dot(c, b), 0.0f, 1e-5f);

    XVector3f alias = a;
    // Cross needs a's x and y again after it has a result for c.x, so writing straight into an
    // aliased output would spoil the rest.
    XVector3f::Cross(alias, alias, b);
    EXPECT_TRUE(alias.IsEqual(c, 0.0f));

    XVector3f sum = a;
    XVector3f::Add(sum, sum, sum);
    XVector3f twice;
    XVector3f::Scale(twice, a, 2.0f);
    EXPECT_TRUE(sum.IsEqual(twice, 0.0f));
    XVector3f::Sub(sum, sum, a);
    EXPECT_TRUE(sum.IsEqual(a, 0.0f));
    XVector3f third;
    XVector3f::DivideScalar(third, a, 3.0f);
    // DivideScalar is expected to multiply by the reciprocal, which can differ in the last bit
    // from a true division.
    EXPECT_EQ(third.x, a.x * (1.0f / 3.0f));

    EXPECT_FLOAT_EQ((XVector3f{2, 3, 6}.Length()), 7.0f);
    EXPECT_FLOAT_EQ(QorSquaredDistance({1, 1, 1}, {2, 3, 4}), 14.0f);
    EXPECT_FLOAT_EQ(XVector2f::Cross({1, 0}, {0, 1}), 1.0f);
    EXPECT_FLOAT_EQ((XVector2f{3, 4}.LengthSquared()), 25.0f);
}

TEST(XVector, IsEqualPassesDifferenceEqualToTolerance)
{
    const XVector3f a = {1.0f, 2.0f, 3.0f};
    // The difference is exactly 0.5, so the comparison has to be <= and not <.
    EXPECT_TRUE(a.IsEqual({1.5f, 2.0f, 3.0f}, 0.5f));
    EXPECT_FALSE(a.IsEqual({1.0f, 2.0f, 3.5000005f}, 0.5f));
    // A NaN component is unequal however wide the tolerance.
    EXPECT_FALSE(a.IsEqual({NAN, 2.0f, 3.0f}, 1.0f));
}

TEST(XVector, ShortMinimumAndMaximumPerComponent)
{
    XVector3s lo = {5, -3, 0}, hi = {5, -3, 0};
    const XVector3s p = {-32768, 32767, 0};
    lo.Minimize(p);
    hi.Maximize(p);
    EXPECT_EQ(lo.x, -32768);
    EXPECT_EQ(lo.y, -3);
    EXPECT_EQ(hi.x, 5);
    EXPECT_EQ(hi.y, 32767);

    XVector4s m4 = {1, 2, 3, 4};
    // Maximize leaves {1, 5, 3, 4}; Minimize with the same operand then gives {0, 5, 3, -1}.
    m4.Maximize({0, 5, 3, -1});
    EXPECT_EQ(m4.y, 5);
    EXPECT_EQ(m4.w, 4);
    m4.Minimize({0, 5, 3, -1});
    EXPECT_EQ(m4.x, 0);
    EXPECT_EQ(m4.w, -1);
}

TEST(XVector, TextFormsIgnoreTheStreamsWidthAndEscaping)
{
    // Six decimals are printed, so 1e-7 shows as zero, while a negative zero keeps its sign.
    struct Case
    {
        XVector3f v;
        const char* text;
    } floatCases[] = {
        {{1.5f, -2.0f, 0.0f}, "(1.500000,-2.000000,0.000000)"},
        {{0.1f, 1e-7f, -0.0f}, "(0.100000,0.000000,-0.000000)"},
        // The widest floats still fit the text whole.
        {{-FLT_MAX, FLT_MAX, 1.0f},
         "(-340282346638528859811704183484516925440.000000,340282346638528859811704183484516925440.000000,1.000000)"},
    };
    struct ShortCase
    {
        XVector3s v;
        const char* text;
    } shortCases[] = {
        {{-32768, 0, 32767}, "(-32768,0,32767)"},
        {{-1, 7, -300}, "(-1,7,-300)"},
    };
    // Both passes expect the same strings, first with the stream's defaults and then with its
    // settings changed.
    for (bool bDecorated : {false, true})
    {
        CaptureStream capture;
        XTextStream stream(&capture);
        if (bDecorated)
        {
            // A width, a precision and escaping change nothing in these forms.
            stream.SetWidth(30);
            stream.SetPrecision(1);
            stream.SetEscaping(true);
        }
        for (const Case& c : floatCases)
        {
            // The capture collects everything written, so it is emptied before each value.
            capture.Clear();
            stream << c.v;
            EXPECT_EQ(capture.Text(), c.text);
        }
        for (const ShortCase& c : shortCases)
        {
            capture.Clear();
            stream << c.v;
            EXPECT_EQ(capture.Text(), c.text);
        }
    }

    // Outputs chain.
    CaptureStream capture;
    XTextStream stream(&capture);
    stream << XVector3s{1, 2, 3} << " and " << XVector3f{0.5f, 0.25f, 2.0f};
    EXPECT_EQ(capture.Text(), "(1,2,3) and (0.500000,0.250000,2.000000)");
}
