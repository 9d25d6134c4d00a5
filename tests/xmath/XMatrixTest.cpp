/*
 * Checks the 3x3, 4x3 and 4x4 matrices against a double-precision reference, known answers and
 * sums written out by hand. The ToRef overloads widen a matrix to the reference form, the
 * reference computes the expected result, and ExpectNear compares element by element. Vectors are
 * rows, so in a product the left matrix acts first and the translation sits in the fourth row.
 * Exact claims, such as in-place results and outputs left alone on failure, compare bits instead.
 * The last tests cover the text output and the order in which products are summed.
 */
#include "xmath/XMatrix.h"

#include "MathReference.h"
#include "support/CaptureStream.h"
#include "xbase/XTextStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
ref::M4 ToRef(const XMatrix4f& m)
{
    // Walks the elements as one array from m11, which needs them stored row by row without gaps:
    // m23 is f[1 * 4 + 2].
    const float* f = &m.m11;
    ref::M4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[i][j] = f[i * 4 + j];
    return r;
}

ref::M4 ToRef(const XMatrix43f& m)
{
    const float* f = &m.m11;
    // Starting from the identity supplies the fourth column 0, 0, 0, 1 that a 4x3 matrix does not
    // store. The rows are three floats long, so m42 is f[3 * 3 + 1].
    ref::M4 r = ref::Identity();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = f[i * 3 + j];
    return r;
}

XMatrix4f RandomMatrix(ref::Lcg& g)
{
    XMatrix4f m;
    float* f = &m.m11;
    for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(g.Next(-2.0, 2.0));
    return m;
}

// All twelve elements are random, so the 3x3 part is no rotation and may be close to singular.
// Callers therefore have to allow for Invert failing.
XMatrix43f RandomAffine(ref::Lcg& g)
{
    XMatrix43f m;
    float* f = &m.m11;
    for (int i = 0; i < 12; ++i) f[i] = static_cast<float>(g.Next(-2.0, 2.0));
    return m;
}

// Pass cols = 3 for 4x3 results, whose fourth column is made up by ToRef and would prove nothing.
void ExpectNear(const ref::M4& a, const ref::M4& b, double tol, int cols = 4)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < cols; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << "element " << i + 1 << j + 1;
}

// Stricter than comparing floats: 0 and -0 differ, while a NaN matches an identical NaN.
bool SameBits(const void* a, const void* b, size_t n)
{
    return std::memcmp(a, b, n) == 0;
}
} // namespace

TEST(XMatrix, ProductsAndInversesAgreeWithDoublePrecision)
{
    ref::Lcg g;
    for (int trial = 0; trial < 50; ++trial)
    {
        XMatrix4f a = RandomMatrix(g), b = RandomMatrix(g), p;
        XMatrix4f::Multiply(p, a, b);
        ExpectNear(ToRef(p), ref::Mul(ToRef(a), ToRef(b)), 1e-5);

        ref::M4 exact;
        ASSERT_TRUE(ref::Inverse(ToRef(a), exact));
        XMatrix4f inv;
        // A random matrix may have a determinant too small for Invert, so a refusal is skipped
        // here; the failure cases have their own test.
        if (XSUCCEEDED(a.Invert(inv)))
        {
            // Conditioning varies: compare relative to the inverse's size.
            double scale = 0;
            for (auto& row : exact) for (double v : row) scale = std::fmax(scale, std::fabs(v));
            ExpectNear(ToRef(inv), exact, 1e-4 * scale);
            XMatrix4f round;
            XMatrix4f::Multiply(round, a, inv);
            // The error of the inverse grows with its largest element, so the tolerance for the
            // product grows with it.
            EXPECT_TRUE(round.IsEqual(XMath::IdentityMatrix4f(), 1e-3f * static_cast<float>(scale)));
        }

        XMatrix43f c = RandomAffine(g), d = RandomAffine(g), q;
        XMatrix43f::Multiply(q, c, d);
        ExpectNear(ToRef(q), ref::Mul(ToRef(c), ToRef(d)), 1e-5, 3);

        XMatrix4f e;
        // Here the left operand is 4x3 and the right a full 4x4, so all four columns of the result
        // carry values and are compared.
        XMatrix4f::MultiplyAffine(e, c, b);
        ExpectNear(ToRef(e), ref::Mul(ToRef(c), ToRef(b)), 1e-5);

        XMatrix43f cInv;
        if (XSUCCEEDED(c.Invert(cInv)))
        {
            ASSERT_TRUE(ref::Inverse(ToRef(c), exact));
            double scale = 0;
            for (auto& row : exact) for (double v : row) scale = std::fmax(scale, std::fabs(v));
            ExpectNear(ToRef(cInv), exact, 1e-4 * scale, 3);
        }
    }
}

TEST(XMatrix, ProductsAllowTheDestinationToBeAnOperand)
{
    ref::Lcg g;
    XMatrix4f a = RandomMatrix(g), b = RandomMatrix(g), expected;
    // The expected product goes to a separate matrix first, because the next call overwrites an
    // operand. The 4x4 case overwrites the left operand and the 4x3 case the right one.
    XMatrix4f::Multiply(expected, a, b);
    XMatrix4f::Multiply(a, a, b);
    EXPECT_TRUE(SameBits(&a, &expected, sizeof(a)));

    XMatrix43f c = RandomAffine(g), d = RandomAffine(g), e;
    XMatrix43f::Multiply(e, c, d);
    XMatrix43f::Multiply(d, c, d);
    EXPECT_TRUE(SameBits(&d, &e, sizeof(d)));

    XMatrix3f m = {1, 2, 3, 0, 1, 4, 5, 6, 0}, mt;
    m.Transpose(mt);
    // Transposing in place must keep an element before overwriting its partner. Copying m21 over
    // m12 and then m12 over m21 would leave 0 in both and lose the 2.
    m.Transpose(m);
    EXPECT_TRUE(SameBits(&m, &mt, sizeof(m)));
    EXPECT_EQ(m.m12, 0.0f);
    EXPECT_EQ(m.m21, 2.0f);
}

TEST(XMatrix, RotationsFollowTheRowForm)
{
    // RotateZ by pi/2 on the identity: SinCos gives sine 1 and cosine -0.
    XMatrix43f m = XMath::IdentityMatrix43f();
    m.RotateZ(1.5707964f);
    const float expected[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    const float* f = &m.m11;
    // EXPECT_EQ treats -0 and 0 as equal, so the cosine of -0 still matches the zeros listed.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(f[i], expected[i]) << i;

    // Every rotation form against the double-precision row form.
    struct Axis
    {
        double x, y, z;
    };
    const Axis axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float angles[] = {0.3f, -1.2f, 2.9f};
    ref::Lcg g;
    for (int a = 0; a < 3; ++a)
    {
        for (float t : angles)
        {
            const ref::M4 r = ref::Rotation(axes[a].x, axes[a].y, axes[a].z, t);
            const XMatrix4f base4 = RandomMatrix(g);
            XMatrix4f post = base4, pre = base4;
            XMatrix43f base43 = RandomAffine(g);
            XMatrix43f post43 = base43, pre43 = base43;
            switch (a)
            {
            // The plain forms multiply the rotation on the right, the Pre forms on the left. The
            // reference products below fix both orders.
            case 0: post.RotateX(t); pre.PreRotateX(t); post43.RotateX(t); pre43.PreRotateX(t); break;
            case 1: post.RotateY(t); pre.PreRotateY(t); post43.RotateY(t); pre43.PreRotateY(t); break;
            default: post.RotateZ(t); pre.PreRotateZ(t); post43.RotateZ(t); pre43.PreRotateZ(t); break;
            }
            ExpectNear(ToRef(post), ref::Mul(ToRef(base4), r), 1e-5);
            ExpectNear(ToRef(pre), ref::Mul(r, ToRef(base4)), 1e-5);
            // The 4x3 forms take sine and cosine from the short polynomials,
            // good to about 1e-3.
            ref::M4 b = ToRef(base43), expectPost = ref::Mul(b, r), expectPre = ref::Mul(r, b);
            // The 4x3 rotations leave the translation row as it was, while the full product base *
            // r would turn it too. The 4x4 RotateX, RotateY and RotateZ do turn their fourth row,
            // so the two types cannot be swapped freely.
            for (int j = 0; j < 3; ++j) expectPost[3][j] = expectPre[3][j] = b[3][j];
            ExpectNear(ToRef(post43), expectPost, 1e-2, 3);
            ExpectNear(ToRef(pre43), expectPre, 1e-2, 3);

            XMatrix4f set4;
            set4.SetRotation(float(axes[a].x), float(axes[a].y), float(axes[a].z), t);
            ExpectNear(ToRef(set4), r, 1e-6);
        }
    }

    // An arbitrary unit axis.
    const double n = std::sqrt(14.0);
    // The axis (1, 2, 3) / sqrt(14) has unit length and three different components, so swapped
    // axes or signs show up. The 4x3 form is held to 1e-3 and the 4x4 form to 1e-6.
    XMatrix43f any;
    any.SetRotation(float(1 / n), float(2 / n), float(3 / n), 0.8f);
    ExpectNear(ToRef(any), ref::Rotation(1 / n, 2 / n, 3 / n, 0.8), 1e-3, 3);
    XMatrix4f exact;
    exact.SetRotation(XVector3f{float(1 / n), float(2 / n), float(3 / n)}, 0.8f);
    ExpectNear(ToRef(exact), ref::Rotation(1 / n, 2 / n, 3 / n, 0.8), 1e-6);
    XMatrix3f basis = {exact.m11, exact.m12, exact.m13, exact.m21, exact.m22, exact.m23, exact.m31, exact.m32, exact.m33};
    EXPECT_TRUE(basis.IsOrthonormal());
    EXPECT_NEAR(basis.Determinant(), 1.0f, 1e-5f);
    // Stretching one axis by a thousandth makes its squared length about 1.002, which must already
    // count as not orthonormal.
    basis.PreScale(1.0f, 1.001f, 1.0f);
    EXPECT_FALSE(basis.IsOrthonormal());

    // Euler: z first, then x, then y.
    XMatrix43f euler = XMath::IdentityMatrix43f();
    euler.RotateEuler(0.4f, -0.7f, 1.1f);
    // The arguments are the angles about x, y and z, but they are not applied in that order: with
    // row vectors the leftmost factor, z by 1.1, acts first.
    ref::M4 expect = ref::Mul(ref::Mul(ref::Rotation(0, 0, 1, 1.1), ref::Rotation(1, 0, 0, 0.4)), ref::Rotation(0, 1, 0, -0.7));
    ExpectNear(ToRef(euler), expect, 1e-2, 3);
}

TEST(XMatrix, ScalesAndTranslationsAreProductsWithSimpleMatrices)
{
    ref::Lcg g;
    const XMatrix43f base = RandomAffine(g);
    XMatrix43f scale, move;
    scale.SetScale(2.0f, -3.0f, 0.5f);
    move.SetTranslation(1.0f, -2.0f, 4.0f);

    struct Case
    {
        const char* name;
        // A plain function pointer takes lambdas without captures, so the numbers are repeated in
        // each lambda and must match those given to scale and move above.
        void (*apply)(XMatrix43f&);
        ref::M4 expected;
    };
    const ref::M4 b = ToRef(base);
    // PostScale multiplies the columns, so the translation is scaled as well. PreTranslate moves
    // along the matrix's own rows, adding row 1 - 2 * row 2 + 4 * row 3 to row 4, whereas
    // PostTranslate adds (1, -2, 4) to row 4 directly.
    const Case cases[] = {
        {"PreScale", [](XMatrix43f& m) { m.PreScale(2.0f, -3.0f, 0.5f); },
         [&] { ref::M4 r = ref::Mul(ToRef(scale), b); for (int j = 0; j < 3; ++j) r[3][j] = b[3][j]; return r; }()},
        {"PostScale", [](XMatrix43f& m) { m.PostScale(2.0f, -3.0f, 0.5f); }, ref::Mul(b, ToRef(scale))},
        {"PreTranslate", [](XMatrix43f& m) { m.PreTranslate(1.0f, -2.0f, 4.0f); }, ref::Mul(ToRef(move), b)},
        {"PostTranslate", [](XMatrix43f& m) { m.PostTranslate(1.0f, -2.0f, 4.0f); }, ref::Mul(b, ToRef(move))},
    };
    for (const Case& c : cases)
    {
        XMatrix43f m = base;
        c.apply(m);
        SCOPED_TRACE(c.name);
        ExpectNear(ToRef(m), c.expected, 1e-5, 3);
    }

    const XMatrix4f base4 = RandomMatrix(g);
    XMatrix4f scale4, move4, m4;
    scale4.SetScale(2.0f, -3.0f, 0.5f);
    move4.SetTranslation(1.0f, -2.0f, 4.0f);
    m4 = base4;
    m4.PostScale(2.0f, -3.0f, 0.5f);
    ExpectNear(ToRef(m4), ref::Mul(ToRef(base4), ToRef(scale4)), 1e-5);
    m4 = base4;
    // The fourth column is random here, so every row gains its own fourth element times the
    // translation, not just row 4.
    m4.PostTranslate(1.0f, -2.0f, 4.0f);
    ExpectNear(ToRef(m4), ref::Mul(ToRef(base4), ToRef(move4)), 1e-5);
    // The pre-forms act on the first three columns only.
    m4 = base4;
    m4.PreTranslate(1.0f, -2.0f, 4.0f);
    ref::M4 expect = ref::Mul(ToRef(move4), ToRef(base4));
    // The full product would make this element m14 - 2 * m24 + 4 * m34 + m44, but PreTranslate
    // leaves m44 as it was.
    expect[3][3] = base4.m44;
    ExpectNear(ToRef(m4), expect, 1e-5);
    m4 = base4;
    m4.PreScale(2.0f, -3.0f, 0.5f);
    expect = ref::Mul(ToRef(scale4), ToRef(base4));
    // The full product would scale these three as well, m14 by 2, for instance. PreScale leaves
    // the fourth column alone, so the expected values are put back.
    expect[0][3] = base4.m14;
    expect[1][3] = base4.m24;
    expect[2][3] = base4.m34;
    ExpectNear(ToRef(m4), expect, 1e-5);
}

TEST(XMatrix, TranslationThenRotationRotatesTheTranslation)
{
    XMatrix43f move, turn, both;
    move.SetTranslation(1.0f, 0.0f, 0.0f);
    turn.SetRotation(0.0f, 0.0f, 1.0f, 1.5707964f);
    // The left operand acts first: the offset (1, 0, 0) is turned to (0, 1, 0). Likewise the point
    // (1, 0, 0) moves to (2, 0, 0) and then turns to (0, 2, 0).
    XMatrix43f::Multiply(both, move, turn);
    EXPECT_NEAR(both.m41, 0.0f, 1e-6f);
    EXPECT_NEAR(both.m42, 1.0f, 1e-6f);
    EXPECT_EQ(both.m43, 0.0f);
    XVector3f p;
    both.TransformPoint({1.0f, 0.0f, 0.0f}, p);
    EXPECT_TRUE(p.IsEqual({0.0f, 2.0f, 0.0f}, 1e-6f));
}

TEST(XMatrix, RigidInverseKnownAnswerAndRoundTrip)
{
    // A quarter turn about z with translation (1, 0, 0). Its rigid inverse has the transposed
    // rotation, and its translation is the old one turned back and negated: (1, 0, 0) turns to (0,
    // -1, 0), giving (0, 1, 0).
    XMatrix43f m = {0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 0, 0};
    XMatrix43f inv;
    m.GetInverseRigid(inv);
    const float expected[12] = {0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0};
    const float* f = &inv.m11;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(f[i], expected[i]) << i;
    XMatrix43f round;
    XMatrix43f::Multiply(round, m, inv);
    EXPECT_TRUE(round.IsIdentity(0.0f));

    XMatrix43f general;
    ASSERT_EQ(m.Invert(general), S_OK);
    for (int i = 0; i < 12; ++i) EXPECT_EQ((&general.m11)[i] + 0.0f, expected[i] + 0.0f) << i;

    // The in-place form must match the separate one to the bit, so it may not read elements it has
    // already replaced.
    m.InvertRigid();
    EXPECT_TRUE(SameBits(&m, &inv, sizeof(m)));
}

TEST(XMatrix, FailedInversionsReportAndNeverWriteNonFiniteValues)
{
    // Determinant 1e-6: below the threshold; the adjugate is left behind.
    XMatrix4f tiny;
    tiny.SetScale(0.01f, 0.01f, 0.01f);
    XMatrix4f out;
    EXPECT_EQ(tiny.Invert(out), E_FAIL);
    XMatrix4f adjugate;
    tiny.Adjugate(adjugate);
    EXPECT_TRUE(SameBits(&out, &adjugate, sizeof(out)));

    // Failure has two outcomes for the 4x4 Invert: a small determinant leaves finite values in the
    // output, as above, while a NaN input leaves the output untouched. Callers must go by the
    // return code, not by the contents.
    const XMatrix4f sentinel4 = XMath::IdentityMatrix4f();
    XMatrix4f nan4 = sentinel4;
    nan4.m22 = NAN;
    out = sentinel4;
    EXPECT_EQ(nan4.Invert(out), E_FAIL);
    EXPECT_TRUE(SameBits(&out, &sentinel4, sizeof(out)));

    // Projection (m34 = -1): not affine.
    XMatrix4f projection = XMath::IdentityMatrix4f();
    // InvertAffine needs the fourth column 0, 0, 0, 1. This matrix also has determinant 0, yet the
    // answer is E_INVALIDARG and not E_FAIL, so the wrong form is reported ahead of singularity.
    projection.m34 = -1.0f;
    projection.m44 = 0.0f;
    out = sentinel4;
    EXPECT_EQ(projection.InvertAffine(out), E_INVALIDARG);
    EXPECT_TRUE(SameBits(&out, &sentinel4, sizeof(out)));

    struct Case
    {
        const char* name;
        XMatrix3f basis;
    };
    // In the second row, 2, 4, 6 is twice 1, 2, 3, so the determinant is 0. In the last, 1e-30
    // cubed is 1e-90, far below the smallest float of about 1.4e-45, although the reciprocal of
    // each diagonal element, 1e30, would still be finite.
    const Case cases[] = {
        {"zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"rank two", {1, 2, 3, 2, 4, 6, 0, 1, 0}},
        {"NaN", {1, 0, 0, 0, NAN, 0, 0, 0, 1}},
        {"infinite", {INFINITY, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"overflowing", {1e-30f, 0, 0, 0, 1e-30f, 0, 0, 0, 1e-30f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        XMatrix3f out3 = {9, 9, 9, 9, 9, 9, 9, 9, 9};
        const XMatrix3f before3 = out3;
        EXPECT_EQ(c.basis.Invert(out3), E_FAIL);
        EXPECT_TRUE(SameBits(&out3, &before3, sizeof(out3)));

        XMatrix43f m43;
        // The rows of both types are three floats, so the nine elements fill the first three rows
        // in one copy. The translation is then set to ordinary values, leaving the basis as the
        // sole cause of failure.
        std::memcpy(&m43, &c.basis, sizeof(c.basis));
        m43.m41 = 1.0f;
        m43.m42 = 2.0f;
        m43.m43 = 3.0f;
        XMatrix43f out43 = XMath::IdentityMatrix43f();
        EXPECT_EQ(m43.Invert(out43), E_FAIL);
        EXPECT_TRUE(out43.IsIdentity(0.0f));

        XMatrix4f m4 = XMath::IdentityMatrix4f();
        // The rows here are four floats long, so the basis cannot be copied as one block. The
        // fourth column keeps its identity values, which lets InvertAffine accept the form and
        // fail on the basis, with E_FAIL.
        m4.m11 = c.basis.m11; m4.m12 = c.basis.m12; m4.m13 = c.basis.m13;
        m4.m21 = c.basis.m21; m4.m22 = c.basis.m22; m4.m23 = c.basis.m23;
        m4.m31 = c.basis.m31; m4.m32 = c.basis.m32; m4.m33 = c.basis.m33;
        out = sentinel4;
        EXPECT_EQ(m4.InvertAffine(out), E_FAIL);
        EXPECT_TRUE(SameBits(&out, &sentinel4, sizeof(out)));
    }
}

TEST(XMatrix, AffineInverseMatchesGeneralInverse)
{
    ref::Lcg g;
    XMatrix43f a = RandomAffine(g);
    XMatrix4f m = XMath::IdentityMatrix4f();
    // Each copy is 12 bytes, the three floats of one row, and so skips the fourth column, which
    // must stay 0, 0, 0, 1 for InvertAffine.
    std::memcpy(&m.m11, &a.m11, 12);
    std::memcpy(&m.m21, &a.m21, 12);
    std::memcpy(&m.m31, &a.m31, 12);
    std::memcpy(&m.m41, &a.m41, 12);
    XMatrix4f affine, general;
    ASSERT_EQ(m.InvertAffine(affine), S_OK);
    ASSERT_EQ(m.Invert(general), S_OK);
    EXPECT_TRUE(affine.IsEqual(general, 1e-4f));
    // The fourth column must be exact, not merely close, as the result has to be affine itself.
    EXPECT_EQ(affine.m14, 0.0f);
    EXPECT_EQ(affine.m44, 1.0f);

    XMatrix43f back;
    back.FromMatrix4f(affine);
    XMatrix43f round;
    XMatrix43f::Multiply(round, a, back);
    EXPECT_TRUE(round.IsIdentity(1e-4f));
}

TEST(XMatrix, DeterminantsAndAdjugate)
{
    ref::Lcg g;
    XMatrix4f m = RandomMatrix(g), adj, prod;
    m.Adjugate(adj);
    // A matrix times its adjugate is its determinant times the identity. This needs no division,
    // so it holds however small the determinant is.
    XMatrix4f::Multiply(prod, m, adj);
    const float det = m.Determinant();
    XMatrix4f detI = XMath::IdentityMatrix4f();
    detI.PostScale(det, det, det);
    // PostScale reaches the first three columns, so the last diagonal element is set by hand.
    detI.m44 = det;
    EXPECT_TRUE(prod.IsEqual(detI, 1e-4f));

    XMatrix3f b = {2, 0, 1, 1, 3, 0, 0, 1, 4};
    // Along the first row: 2 * (3 * 4 - 0 * 1) + 1 * (1 * 1 - 3 * 0) = 25. The Det3 call below
    // gets the same matrix transposed, which has the same determinant.
    EXPECT_FLOAT_EQ(b.Determinant(), 25.0f);
    EXPECT_FLOAT_EQ(XMath::Det3(2, 1, 0, 0, 3, 1, 1, 0, 4), 25.0f);
    EXPECT_FLOAT_EQ(XMath::Det2(1, 2, 3, 4), -2.0f);
}

TEST(XMatrix, IdentityToleranceIsInclusive)
{
    XMatrix3f m;
    m.SetIdentity();
    // 1.5 - 1 is exactly 0.5, equal to the tolerance, and passes. The next float above 1.5 fails.
    m.m11 = 1.5f;
    EXPECT_TRUE(m.IsIdentity(0.5f));
    m.m11 = 1.5000001f;
    EXPECT_FALSE(m.IsIdentity(0.5f));

    XMatrix43f t = XMath::IdentityMatrix43f();
    // The translation is tested against the tolerance too, not just the 3x3 part.
    t.m42 = 0.25f;
    EXPECT_TRUE(t.IsIdentity(0.25f));
    EXPECT_FALSE(t.IsIdentity(0.2f));
}

TEST(XMatrix, AxisAngleOfRotations)
{
    struct Case
    {
        const char* name;
        XVector3f axis;
        float angle;
        XVector3f expectedAxis;
        float expectedAngle;
    };
    const float s = 0.70710677f;
    // Angles come back between 0 and pi, so -0.7 about z becomes 0.7 about -z. The identity has no
    // axis of its own and gives x. In a half turn the matrix equals its transpose, so the
    // differences across the diagonal vanish and cannot give the axis; hence a case for each axis
    // and for mixed signs.
    const Case cases[] = {
        {"identity", {1, 0, 0}, 0.0f, {1, 0, 0}, 0.0f},
        {"pi about y", {0, 1, 0}, 3.1415927f, {0, 1, 0}, 3.1415927f},
        {"pi about x", {1, 0, 0}, 3.1415927f, {1, 0, 0}, 3.1415927f},
        {"pi about z", {0, 0, 1}, 3.1415927f, {0, 0, 1}, 3.1415927f},
        {"pi about x-y", {s, -s, 0}, 3.1415927f, {s, -s, 0}, 3.1415927f},
        {"pi about x+z", {s, 0, s}, 3.1415927f, {s, 0, s}, 3.1415927f},
        {"0.7 about z", {0, 0, 1}, 0.7f, {0, 0, 1}, 0.7f},
        {"-0.7 about z", {0, 0, 1}, -0.7f, {0, 0, -1}, 0.7f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        XMatrix4f r4;
        r4.SetRotation(c.axis, c.angle);
        XMatrix3f r = {r4.m11, r4.m12, r4.m13, r4.m21, r4.m22, r4.m23, r4.m31, r4.m32, r4.m33};
        // Neither -1 nor a zero axis is a valid answer, so outputs left unwritten fail the checks.
        float angle = -1.0f;
        XVector3f axis = {0, 0, 0};
        r.ToAxisAngle(angle, axis);
        EXPECT_NEAR(angle, c.expectedAngle, 1e-3f);
        // A half-turn axis has no preferred sign.
        XVector3f flipped;
        XVector3f::Scale(flipped, c.expectedAxis, -1.0f);
        // The flipped axis is accepted for the half turns alone, as the expected angle must exceed
        // 3. The 0.7 cases still fail on a wrong sign.
        EXPECT_TRUE(axis.IsEqual(c.expectedAxis, 1e-3f) || (c.expectedAngle > 3.0f && axis.IsEqual(flipped, 1e-3f)))
            << axis.x << " " << axis.y << " " << axis.z;
    }

    // A half turn whose diagonal rounds just below -1 still gives a finite axis.
    XMatrix3f halfTurn = {std::nextafter(-1.0f, -2.0f), 0, 0, 0, -1, 0, 0, 0, 1};
    float angle;
    XVector3f axis;
    halfTurn.ToAxisAngle(angle, axis);
    // With m11 one step below -1, 1 + m11 is about -1.2e-7, and the square root of that would be
    // NaN.
    EXPECT_TRUE(std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z));
    EXPECT_TRUE(axis.IsEqual({0, 0, 1}, 1e-3f));
}

namespace
{
// A matrix of distinct elements written to a text stream set up as given,
// followed by a word that shows where the matrix's text ended.
std::string MatrixText(uint32_t nWidth, uint32_t nPrecision, uint8_t nOptions, bool bEscaping)
{
    // The values are exact in binary, so rounding in the text comes from the precision alone.
    const XMatrix43f m = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, -10.5f, 11.25f, 0.125f};
    CaptureStream capture;
    XTextStream stream(&capture);
    stream.SetWidth(nWidth);
    stream.SetPrecision(nPrecision);
    stream.SetOptions(nOptions);
    stream.SetEscaping(bEscaping);
    stream << m << "|after";
    return capture.Text();
}
} // namespace

TEST(XMatrix, PlainTextListsTheElementsInStorageOrder)
{
    // Each element is a space followed by the number padded to the width, so width 6 takes seven
    // characters. Ties go to the even digit: 0.125 prints as 0.12 at two decimals, and -10.5 as
    // -10 at none.
    struct Case
    {
        uint32_t width, precision;
        uint8_t options;
        const char* text;
    } cases[] = {
        {0, 6, 0,
         " 1.000000 2.000000 3.000000 4.000000 5.000000 6.000000 7.000000 8.000000 9.000000 -10.500000 11.250000 "
         "0.125000"},
        {6, 2, 0, "   1.00   2.00   3.00   4.00   5.00   6.00   7.00   8.00   9.00 -10.50  11.25   0.12"},
        // Only bit 0 of the options asks for the table.
        {0, 0, 0xFE, " 1 2 3 4 5 6 7 8 9 -10 11 0"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MatrixText(c.width, c.precision, c.options, false), std::string(c.text) + "|after")
            << "width " << c.width << ", precision " << c.precision;
    }
}

TEST(XMatrix, TableTextHasOneRowPerMatrixRow)
{
    const std::string head = "<TABLE CLASS='instancelist' CELLPADDING=3 CELLSPACING=1>\n"
                             "<COLGROUP align=right><COLGROUP align=right><COLGROUP align=right><COLGROUP align=right>";
    // Row classes alternate from instancelist_a, and the fourth row is the translation. At one
    // decimal 11.25 is a tie and prints as 11.2.
    struct Case
    {
        uint32_t width, precision;
        bool escaping;
        const char* rows;
    } cases[] = {
        {0, 1, false,
         "<TR class=instancelist_a><TD>1.0</TD><TD>2.0</TD><TD>3.0</TD></TR>"
         "<TR class=instancelist_b><TD>4.0</TD><TD>5.0</TD><TD>6.0</TD></TR>"
         "<TR class=instancelist_a><TD>7.0</TD><TD>8.0</TD><TD>9.0</TD></TR>"
         "<TR class=instancelist_b><TD>-10.5</TD><TD>11.2</TD><TD>0.1</TD></TR>"},
        // Cells take the stream's width; the markup is never escaped.
        {7, 3, true,
         "<TR class=instancelist_a><TD>  1.000</TD><TD>  2.000</TD><TD>  3.000</TD></TR>"
         "<TR class=instancelist_b><TD>  4.000</TD><TD>  5.000</TD><TD>  6.000</TD></TR>"
         "<TR class=instancelist_a><TD>  7.000</TD><TD>  8.000</TD><TD>  9.000</TD></TR>"
         "<TR class=instancelist_b><TD>-10.500</TD><TD> 11.250</TD><TD>  0.125</TD></TR>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatrixText(c.width, c.precision, 1, c.escaping), head + c.rows + "</TABLE>\n|after") << "width " << c.width;
}

// The products sum each element in one order, a[i][0] b[0][j] first, so
// their values are the same bits on every build: checked against that sum
// written out, over values of many magnitudes (where another order or a
// fused multiply-add would round differently).
TEST(XMatrix, ProductsSumEachElementInRowOrderBitForBit)
{
    // The seed is fixed and unsigned arithmetic wraps modulo 2^32, so every run sees the same
    // values.
    uint32_t uSeed = 7;
    auto next = [&uSeed] {
        uSeed = uSeed * 1664525u + 1013904223u;
        // The top 24 bits less 2^23 fit a float exactly, and the division gives -8 up to just
        // under 8. Bit 4, which the shift drops, then picks the scale: up to about 0.008 or up to
        // 296.
        const float f = static_cast<float>(static_cast<int32_t>(uSeed >> 8) - (1 << 23)) / static_cast<float>(1 << 20);
        return (uSeed & 0x10) ? f * 1e-3f : f * 37.0f;
    };
    for (int nCase = 0; nCase < 2000; ++nCase)
    {
        XMatrix4f a, b;
        float* pa = &a.m11;
        float* pb = &b.m11;
        for (int i = 0; i < 16; ++i)
            pa[i] = next(), pb[i] = next();
        XMatrix43f c;
        float* pc = &c.m11;
        for (int i = 0; i < 12; ++i)
            pc[i] = next();
        XMatrix4f r, ra;
        XMatrix4f::Multiply(r, a, b);
        XMatrix4f::MultiplyAffine(ra, c, b);
        const float* pr = &r.m11;
        const float* pra = &ra.m11;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
            {
                // Volatile sends each partial sum through memory as a float, so no extra precision
                // carries over to the next term and the terms cannot be regrouped.
                volatile float fSum = pa[4 * i] * pb[j];
                fSum = fSum + pa[4 * i + 1] * pb[4 + j];
                fSum = fSum + pa[4 * i + 2] * pb[8 + j];
                fSum = fSum + pa[4 * i + 3] * pb[12 + j];
                // memcmp takes no pointer to a volatile object, so the sum is copied first.
                const float fExpected = fSum;
                EXPECT_EQ(std::memcmp(&pr[4 * i + j], &fExpected, 4), 0) << nCase << ' ' << i << ' ' << j;
                volatile float fAffine = pc[3 * i] * pb[j];
                fAffine = fAffine + pc[3 * i + 1] * pb[4 + j];
                fAffine = fAffine + pc[3 * i + 2] * pb[8 + j];
                // The 4x3 operand's unstored column is 0, 0, 0, 1, so the fourth row adds b's last
                // row once and the others add nothing. Adding a zero there could turn -0 into 0
                // and change the bits.
                if (i == 3)
                    fAffine = fAffine + pb[12 + j];
                const float fAffineExpected = fAffine;
                EXPECT_EQ(std::memcmp(&pra[4 * i + j], &fAffineExpected, 4), 0) << nCase << ' ' << i << ' ' << j;
            }
        // Stops after the first bad case; otherwise 2000 cases of 32 checks could print up to
        // 64000 failures.
        if (HasFailure())
            return;
    }
}
