/*
 * Checks quaternion arithmetic against hand-worked values, a double-precision rotation and
 * algebraic identities. Random inputs are normalised to unit length, and results are compared bit
 * for bit, within a tolerance, or up to sign where the sign carries no meaning. The conversion
 * test takes a quaternion to a matrix, compares the matrix with a rotation worked out without one,
 * then converts back, so an error shared by both directions still shows. The interpolation tests
 * mostly turn about a single axis, where the expected result is a plain sum or blend of angles.
 */
#include "xmath/XQuat.h"

#include "xmath/XMatrix.h"

#include "MathReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Compares the stored bytes, so 0.0f and -0.0f count as different, which == would not notice.
bool SameBits(const XQuat& a, const XQuat& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// The tolerance is absolute and per component. A NaN makes its comparison false, so it fails here.
bool Near(const XQuat& a, const XQuat& b, float tol)
{
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol &&
           std::fabs(a.w - b.w) <= tol;
}

// q and -q are the same rotation.
bool SameRotation(const XQuat& a, const XQuat& b, float tol)
{
    // Negate writes its first argument and also yields it, which lets the call stand as an
    // operand.
    XQuat n;
    return Near(a, b, tol) || Near(a, XQuat::Negate(n, b), tol);
}

// Normalises in double and rounds to float last, so the length is off from 1 by float rounding
// alone.
XQuat RandomUnit(ref::Lcg& g)
{
    double v[4], n = 0;
    for (double& c : v) { c = g.Next(-1, 1); n += c * c; }
    n = std::sqrt(n);
    return {float(v[0] / n), float(v[1] / n), float(v[2] / n), float(v[3] / n)};
}

// The rotation of a vector by q in double precision, q v q*: the row form
// p·M(q) turns p the same way.
void RotateRef(const XQuat& q, const double p[3], double out[3])
{
    double x = q.x, y = q.y, z = q.z, w = q.w;
    double n = x * x + y * y + z * z + w * w;
    // n was taken before any division, so scaling x does not change the divisor of y, z and w.
    x /= std::sqrt(n); y /= std::sqrt(n); z /= std::sqrt(n); w /= std::sqrt(n);
    // v' = v + 2w(u × v) + 2u × (u × v), with u the vector part.
    double ux = x, uy = y, uz = z;
    // c is u × v and cc is u × (u × v). For a quarter turn about z, u = (0, 0, 0.7071), w = 0.7071
    // and p = (1, 0, 0): c = (0, 0.7071, 0), cc = (-0.5, 0, 0), and out = (0, 1, 0).
    double cx = uy * p[2] - uz * p[1], cy = uz * p[0] - ux * p[2], cz = ux * p[1] - uy * p[0];
    double ccx = uy * cz - uz * cy, ccy = uz * cx - ux * cz, ccz = ux * cy - uy * cx;
    out[0] = p[0] + 2 * w * cx + 2 * ccx;
    out[1] = p[1] + 2 * w * cy + 2 * ccy;
    out[2] = p[2] + 2 * w * cz + 2 * ccz;
}
} // namespace

TEST(XQuat, KnownAnswers)
{
    // Half of a quarter turn, since a quaternion holds the sine and cosine of half its angle.
    const float s45 = std::sin(0.78539819f), c45 = std::cos(0.78539819f);
    XQuat q = {0, 0, s45, c45};
    XMatrix3f m;
    q.ToMatrix3f(m);
    // Points are row vectors, so the first row is where the x axis goes: to y.
    const float expected[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    // Indexing from m11 relies on the nine elements lying row after row in memory.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR((&m.m11)[i], expected[i], 1e-6f) << i;

    XMatrix4f m4;
    q.ToMatrix4f(m4);
    XQuat back;
    back.FromMatrix(m4); // trace 1 > 0: the first branch
    EXPECT_TRUE(Near(back, {0, 0, 0.7071068f, 0.7071068f}, 1e-6f));

    // The zero quaternion converts to the identity.
    XQuat zero = {0, 0, 0, 0};
    zero.ToMatrix4f(m4);
    EXPECT_TRUE(m4.IsEqual(XMath::IdentityMatrix4f(), 0.0f));

    XQuat e;
    // The vector part has length 3.1415927, whose sine is nearly zero. The expected x shows it
    // passed on unscaled, while w becomes the cosine, -1. The 5 in the input's w has no effect.
    XQuat::Exp(e, {3.1415927f, 0, 0, 5});
    EXPECT_EQ(e.x, 3.1415927f);
    EXPECT_EQ(e.w, -1.0f);

    XQuat l;
    XQuat::Log(l, {0, 0, 0, 1});
    EXPECT_TRUE(SameBits(l, {0, 0, 0, 0}));

    // a turns about z, b about y and c about x. An angle of 0.6 gives the sine and cosine of 0.3.
    struct EulerCase
    {
        float a, b, c;
        XQuat expected;
    };
    const EulerCase eulers[] = {
        {0, 0, 0.6f, {std::sin(0.3f), 0, 0, std::cos(0.3f)}},
        {0.6f, 0, 0, {0, 0, std::sin(0.3f), std::cos(0.3f)}},
        {0, 0.6f, 0, {0, std::sin(0.3f), 0, std::cos(0.3f)}},
    };
    for (const EulerCase& c : eulers)
    {
        XQuat r;
        r.FromEuler(c.a, c.b, c.c);
        EXPECT_TRUE(Near(r, c.expected, 1e-7f)) << c.a << " " << c.b << " " << c.c;
    }
}

TEST(XQuat, EulerIsProductOfAxisRotations)
{
    ref::Lcg g;
    for (int i = 0; i < 20; ++i)
    {
        float a = float(g.Next(-3, 3)), b = float(g.Next(-3, 3)), c = float(g.Next(-3, 3));
        XQuat qz, qy, qx, zy, zyx, e;
        qz.FromAxisAngle(0, 0, 1, a);
        qy.FromAxisAngle(0, 1, 0, b);
        qx.FromAxisAngle(1, 0, 0, c);
        // Builds qz ⊗ qy ⊗ qx, so the x turn acts first. The comparison below uses Near, which
        // pins the sign as well as the rotation.
        XQuat::Multiply(zyx, XQuat::Multiply(zy, qz, qy), qx);
        e.FromEuler(a, b, c);
        EXPECT_TRUE(Near(e, zyx, 1e-6f));
    }
}

TEST(XQuat, MatrixConversionsAgreeWithDoublePrecisionAndRoundTrip)
{
    ref::Lcg g;
    // Random rotations, and half turns that exercise each diagonal branch.
    XQuat cases[40];
    for (int i = 0; i < 36; ++i) cases[i] = RandomUnit(g);
    // With w = 0 the trace is -1, so the conversion back has to start from the largest diagonal
    // element. For (0.6, -0.8, 0, 0) the diagonal is -0.28, 0.28, -1, which selects y.
    cases[36] = {1, 0, 0, 0};
    cases[37] = {0, 1, 0, 0};
    cases[38] = {0, 0, 1, 0};
    cases[39] = {0.6f, -0.8f, 0, 0};
    for (const XQuat& q : cases)
    {
        XMatrix4f m;
        q.ToMatrix4f(m);
        const double p[3] = {0.3, -1.7, 2.2};
        double expected[3];
        RotateRef(q, p, expected);
        EXPECT_NEAR(p[0] * m.m11 + p[1] * m.m21 + p[2] * m.m31, expected[0], 1e-5);
        EXPECT_NEAR(p[0] * m.m12 + p[1] * m.m22 + p[2] * m.m32, expected[1], 1e-5);
        EXPECT_NEAR(p[0] * m.m13 + p[1] * m.m23 + p[2] * m.m33, expected[2], 1e-5);

        XQuat back;
        XQuat::FromMatrix(m, back);
        // Matrix elements are made of products of two components, so q's sign is lost and either
        // sign is accepted.
        EXPECT_TRUE(SameRotation(back, q, 1e-5f)) << q.x << " " << q.y << " " << q.z << " " << q.w;

        XMatrix3f m3;
        q.ToMatrix3f(m3);
        EXPECT_EQ(m3.m23, m.m23);
        EXPECT_EQ(m3.m31, m.m31);
    }
}

TEST(XQuat, ProductComposesRotationsRightFirst)
{
    // With row vectors, p·M(a⊗b) = p·M(b)·M(a): b turns first.
    ref::Lcg g;
    for (int i = 0; i < 10; ++i)
    {
        XQuat a = RandomUnit(g), b = RandomUnit(g), ab;
        XQuat::Multiply(ab, a, b);
        XMatrix4f ma, mb, mab, prod;
        a.ToMatrix4f(ma);
        b.ToMatrix4f(mb);
        ab.ToMatrix4f(mab);
        // The factors are swapped against the quaternion product because b has to act on the row
        // vector first.
        XMatrix4f::Multiply(prod, mb, ma);
        EXPECT_TRUE(mab.IsEqual(prod, 1e-5f));

        XQuat alias = a;
        // The output is also the left operand; equal bits show that no component is overwritten
        // before its last use.
        XQuat::Multiply(alias, alias, b);
        EXPECT_TRUE(SameBits(alias, ab));
        EXPECT_NEAR(XQuat::Dot(ab, ab), 1.0f, 1e-5f);
    }
}

TEST(XQuat, SlerpEndpointsShorterArcAndDegenerateCases)
{
    XQuat a, b, r;
    a.FromAxisAngle(0, 0, 1, 0.2f);
    b.FromAxisAngle(0, 0, 1, 1.4f);

    struct Case
    {
        float t;
        float angle;
    };
    // The angle is 0.2 + 1.2t, so t = 0.25 gives 0.5.
    const Case cases[] = {{0.0f, 0.2f}, {0.25f, 0.5f}, {0.5f, 0.8f}, {1.0f, 1.4f}};
    for (const Case& c : cases)
    {
        XQuat expected;
        expected.FromAxisAngle(0, 0, 1, c.angle);
        XQuat::Slerp(r, a, b, c.t);
        EXPECT_TRUE(Near(r, expected, 1e-6f)) << c.t;
        // -b is the same rotation: the shorter arc gives the same answer.
        XQuat nb;
        XQuat::Slerp(r, a, XQuat::Negate(nb, b), c.t);
        EXPECT_TRUE(SameRotation(r, expected, 1e-6f)) << c.t;
    }

    // Equal or opposite quaternions give the first, unchanged.
    XQuat::Slerp(r, a, a, 0.7f);
    // At angle zero the usual weights, sin((1-t)θ) / sin θ, would be 0/0, so this case cannot go
    // through them.
    EXPECT_TRUE(SameBits(r, a));
    XQuat na;
    XQuat::Slerp(r, a, XQuat::Negate(na, a), 0.7f);
    EXPECT_TRUE(SameBits(r, a));
}

TEST(XQuat, SquadPassesThroughKeysAndControlPointsOfUniformTurnAreTheKey)
{
    XQuat p, k, n, c1, c2;
    p.FromAxisAngle(0, 1, 0, 0.1f);
    k.FromAxisAngle(0, 1, 0, 0.5f);
    n.FromAxisAngle(0, 1, 0, 0.9f);
    XQuat::SquadControlPoints(c1, c2, p, k, n);
    // The neighbours lie 0.4 before and 0.4 after the key, so their pulls cancel.
    EXPECT_TRUE(Near(c1, k, 1e-6f));
    EXPECT_TRUE(Near(c2, k, 1e-6f));

    // A turning motion gives control points either side of the key: seen
    // from the key they are opposite turns.
    XQuat bent;
    bent.FromAxisAngle(1, 0, 0, 0.6f);
    XQuat::SquadControlPoints(c1, c2, p, k, bent);
    // Without this check the comparison of opposite turns below would also hold for two points
    // equal to the key.
    EXPECT_FALSE(Near(c1, k, 1e-3f));
    XQuat kc, d1, d2, d2c;
    XQuat::Conjugate(kc, k);
    XQuat::Multiply(d1, kc, c1);
    XQuat::Multiply(d2, kc, c2);
    EXPECT_TRUE(Near(d1, XQuat::Conjugate(d2c, d2), 1e-6f));

    XQuat r;
    XQuat::Squad(r, p, n, c1, c2, 0.0f);
    EXPECT_TRUE(Near(r, p, 1e-6f));
    XQuat::Squad(r, p, n, c1, c2, 1.0f);
    EXPECT_TRUE(Near(r, n, 1e-6f));
}

TEST(XQuat, ExpAndLogAreInverseOnUnitQuaternions)
{
    ref::Lcg g;
    for (int i = 0; i < 20; ++i)
    {
        XQuat q = RandomUnit(g), l, e;
        // The result is compared with its sign: a q with negative w must come back as q, not as
        // -q.
        XQuat::Exp(e, XQuat::Log(l, q));
        EXPECT_EQ(l.w, 0.0f);
        EXPECT_TRUE(Near(e, q, 1e-5f));
    }
}

TEST(XQuat, AxisAngleConversionsStayFinite)
{
    struct Case
    {
        XQuat q;
        float angle;
        XVector3f axis;
    };
    // A w of -1 is a full turn and reads as angle 0. A w above 1 lies outside the domain of acos,
    // which would give NaN.
    const Case cases[] = {
        {{0, 0, 0, 1}, 0.0f, {1, 0, 0}},
        {{0, 0, 0, -1}, 0.0f, {1, 0, 0}},
        {{1e-4f, 0, 0, 1.0000001f}, 0.0f, {1, 0, 0}}, // w a step beyond 1
        {{0, 0.70710677f, 0, 0.70710677f}, 1.5707964f, {0, 1, 0}},
        {{0, 0, -1, 0}, 3.1415927f, {0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        // No case expects -5, so an angle left unwritten fails.
        float angle = -5.0f;
        XVector3f axis;
        c.q.ToAxisAngle(angle, axis);
        EXPECT_NEAR(angle, c.angle, 1e-6f);
        EXPECT_TRUE(axis.IsEqual(c.axis, 1e-6f));
    }

    XQuat q;
    q.FromAxisAngle(0, 0, 2, 1.0f); // need not be unit length
    EXPECT_TRUE(Near(q, {0, 0, std::sin(0.5f), std::cos(0.5f)}, 1e-7f));
    // A zero axis has no direction to normalise and gives the identity.
    q.FromAxisAngle(0, 0, 0, 1.0f);
    EXPECT_TRUE(SameBits(q, {0, 0, 0, 1}));

    XQuat c;
    XQuat::Conjugate(c, {1, 2, 3, 4});
    EXPECT_TRUE(SameBits(c, {-1, -2, -3, 4}));
    XQuat::Scale(c, 2.0f, {1, 2, 3, 4});
    EXPECT_TRUE(SameBits(c, {2, 4, 6, 8}));
}
