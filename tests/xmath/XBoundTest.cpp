/*
 * Checks bounding boxes, bounding spheres, frustum planes and plane equations against values
 * worked out by hand or by a plain scan in the test. Random points come from a generator with a
 * fixed seed, so a failure repeats. Results that must match to the last bit are compared with
 * memcmp or exact equality, the others with a tolerance. Emptiness is a state of its own: an empty
 * box is stored with its minimum above its maximum and an empty sphere with a negative radius, and
 * conversions and merges have to respect that.
 */
#include "xmath/XBound.h"

#include "xmath/XMatrix.h"

#include "MathReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The largest finite float. An empty box has it as minimum and its negative as maximum, so the
// first point taken in by min and max replaces both.
constexpr float kMax = 3.4028235e38f;

void ExpectBox(const XBoundBox& b, float x0, float y0, float z0, float x1, float y1, float z1, float tol = 0.0f)
{
    EXPECT_NEAR(b.min_x, x0, tol);
    EXPECT_NEAR(b.min_y, y0, tol);
    EXPECT_NEAR(b.min_z, z0, tol);
    EXPECT_NEAR(b.max_x, x1, tol);
    EXPECT_NEAR(b.max_y, y1, tol);
    EXPECT_NEAR(b.max_z, z1, tol);
}

void ExpectEmptyBox(const XBoundBox& b)
{
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.min_x, kMax);
    EXPECT_EQ(b.min_z, kMax);
    EXPECT_EQ(b.max_x, -kMax);
    EXPECT_EQ(b.max_y, -kMax);
}
} // namespace

TEST(XBoundBox, EveryFormOfZeroPointsGivesTheEmptyBox)
{
    // Typed null pointers, because the pointer type is what selects the overload.
    const XVector3f* f3 = nullptr;
    const XVector4f* f4 = nullptr;
    const XVector3s* s3 = nullptr;
    const XVector4s* s4 = nullptr;
    const XVector3f scale = {1, 1, 1};
    const XMatrix43f& id = XMath::IdentityMatrix43f();
    XStrideView view;
    view.Set(nullptr, 16);

    XBoundBox b;
    // The box is refilled with a valid extent before each call, so a form that returned early
    // without writing would fail.
    b = {1, 2, 3, 4, 5, 6}; b.FromPoints(view, 0); ExpectEmptyBox(b);
    b = {1, 2, 3, 4, 5, 6}; b.FromPoints(f3, 0); ExpectEmptyBox(b);
    b = {1, 2, 3, 4, 5, 6}; b.FromPoints(f4, 0); ExpectEmptyBox(b);
    b = {1, 2, 3, 4, 5, 6}; b.FromPoints(s3, 0, scale); ExpectEmptyBox(b);
    b = {1, 2, 3, 4, 5, 6}; b.FromPoints(s3, 0, 4u); ExpectEmptyBox(b);
    b = {1, 2, 3, 4, 5, 6}; b.FromPoints(s4, 0, scale); ExpectEmptyBox(b);
    b = {1, 2, 3, 4, 5, 6}; b.FromPoints(s4, 0, 4u); ExpectEmptyBox(b);
    b = {1, 2, 3, 4, 5, 6}; b.FromPointsTransformed(f3, 0, id); ExpectEmptyBox(b);
    b = {1, 2, 3, 4, 5, 6}; b.FromPointsTransformed(f4, 0, id); ExpectEmptyBox(b);
    b = {1, 2, 3, 4, 5, 6}; b.FromPointsTransformed(s3, 0, scale, id); ExpectEmptyBox(b);
    b = {1, 2, 3, 4, 5, 6}; b.FromPointsTransformed(s4, 0, 4u, id); ExpectEmptyBox(b);
    EXPECT_EQ(std::memcmp(&b, &XMath::EmptyBoundBox(), sizeof(b)), 0);
}

TEST(XBoundBox, ShortPointsIgnoreTheFourthValueAndFollowTheScaleSign)
{
    const XVector4s pts[] = {{1, 2, 3, 100}, {-1, 5, 0, -100}};
    XBoundBox b;
    // Short values are multiplied by the scale and divided by 32768, so a scale of 32768 gives
    // back the raw integers: x spans -1 to 1, and the fourth values of 100 and -100 must leave no
    // trace.
    b.FromPoints(pts, 2, XVector3f{32768, 32768, 32768});
    ExpectBox(b, -1, 2, 0, 1, 5, 3);
    EXPECT_FALSE(b.IsEmpty());

    // A negative x scale reverses that axis: the box reads as empty.
    b.FromPoints(pts, 2, XVector3f{-32768, 32768, 32768});
    // The raw extremes -1 and 1 become 1 and -1, which puts min_x = 1 above max_x = -1.
    EXPECT_GT(b.min_x, b.max_x);
    EXPECT_TRUE(b.IsEmpty());

    // Shift k: values times 2^-k.
    const XVector3s s3[] = {{64, -128, 32}, {-32, 256, 32}, {0, 0, 0}};
    // A shift of 5 divides by 32: 64 becomes 2, -128 becomes -4 and 256 becomes 8.
    b.FromPoints(s3, 3, 5u);
    ExpectBox(b, -1, -4, 0, 2, 8, 1);
    // 37 is 32 + 5, so it must act like 5.
    b.FromPoints(s3, 3, 37u); // only the low five bits count
    ExpectBox(b, -1, -4, 0, 2, 8, 1);
    b.FromPoints(s3, 3, XVector3f{0.5f, 1.0f, 2.0f});
    ExpectBox(b, -32 * 0.5f / 32768, -128.0f / 32768, 0, 64 * 0.5f / 32768, 256.0f / 32768, 64.0f / 32768);
}

TEST(XBoundBox, FloatFormsAndTransformedFormsMatchAPlainScan)
{
    ref::Lcg g;
    std::vector<XVector3f> p3;
    std::vector<XVector4f> p4;
    std::vector<XVector3s> s3;
    std::vector<float> strided; // five floats a point, the first three used
    for (int i = 0; i < 23; ++i) // not a multiple of four
    {
        XVector3f v = {float(g.Next(-10, 10)), float(g.Next(-10, 10)), float(g.Next(-10, 10))};
        p3.push_back(v);
        // A fourth value far outside the range of -10 to 10 would show up in the box if it were
        // read; 99 and -99 do the same for the strided points.
        p4.push_back({v.x, v.y, v.z, 1e30f});
        // The products stay within 10000 either way and so fit 16 bits; the cast cuts off less
        // than one unit, which stands for 0.001.
        s3.push_back({int16_t(v.x * 1000), int16_t(v.y * 1000), int16_t(v.z * 1000)});
        strided.insert(strided.end(), {v.x, v.y, v.z, 99.0f, -99.0f});
    }
    XMatrix43f m;
    m.SetRotation(0.0f, 0.6f, 0.8f, 0.9f);
    m.PostTranslate(5.0f, -2.0f, 1.0f);

    XBoundBox plain = XMath::EmptyBoundBox(), moved = XMath::EmptyBoundBox();
    for (const XVector3f& v : p3)
    {
        XVector3f t;
        m.TransformPoint(v, t);
        plain = {std::fmin(plain.min_x, v.x), std::fmin(plain.min_y, v.y), std::fmin(plain.min_z, v.z),
                 std::fmax(plain.max_x, v.x), std::fmax(plain.max_y, v.y), std::fmax(plain.max_z, v.z)};
        moved = {std::fmin(moved.min_x, t.x), std::fmin(moved.min_y, t.y), std::fmin(moved.min_z, t.z),
                 std::fmax(moved.max_x, t.x), std::fmax(moved.max_y, t.y), std::fmax(moved.max_z, t.z)};
    }

    XBoundBox b;
    b.FromPoints(p3.data(), uint32_t(p3.size()));
    // Min and max pick existing values without rounding, so a comparison of the bits is fair.
    EXPECT_EQ(std::memcmp(&b, &plain, sizeof(b)), 0);
    b.FromPoints(p4.data(), uint32_t(p4.size()));
    EXPECT_EQ(std::memcmp(&b, &plain, sizeof(b)), 0);
    XStrideView view;
    view.Set(strided.data(), 5 * sizeof(float));
    b.FromPoints(view, uint32_t(p3.size()));
    EXPECT_EQ(std::memcmp(&b, &plain, sizeof(b)), 0);

    b.FromPointsTransformed(p3.data(), uint32_t(p3.size()), m);
    // The reference came from TransformPoint, so the transformed forms have to produce the same
    // bits as that method, not just near values.
    EXPECT_EQ(std::memcmp(&b, &moved, sizeof(b)), 0);
    b.FromPointsTransformed(p4.data(), uint32_t(p4.size()), m);
    EXPECT_EQ(std::memcmp(&b, &moved, sizeof(b)), 0);
    // 16-bit points at a scale of 1/1000 land within rounding of the floats.
    b.FromPointsTransformed(s3.data(), uint32_t(s3.size()), XVector3f{32.768f, 32.768f, 32.768f}, m);
    // Truncation moves a point by less than 0.001 per axis, about 0.00173 in length at worst, and
    // the rotation keeps lengths; 0.002 covers that.
    ExpectBox(b, moved.min_x, moved.min_y, moved.min_z, moved.max_x, moved.max_y, moved.max_z, 2e-3f);
}

TEST(XBoundSphere, BuildsFromPointsAndEnclosesThem)
{
    XBoundSphere s;
    const XVector3f one[] = {{2, 3, 4}};
    s.FromPoints(one, 1);
    EXPECT_EQ(s.x, 2.0f);
    EXPECT_EQ(s.y, 3.0f);
    EXPECT_EQ(s.z, 4.0f);
    EXPECT_EQ(s.Radius, 0.0f);

    // All at negative x: the extremes still come from the set.
    const XVector3f negative[] = {{-5, 0, 0}, {-3, 0, 0}, {-4, 1, 0}};
    // The extremes x = -5 and x = -3 give centre -4 and radius 1, and (-4, 1, 0) then lies on the
    // surface. A search that started its maximum at 0 would never pick -3.
    s.FromPoints(negative, 3);
    EXPECT_NEAR(s.x, -4.0f, 1e-6f);
    EXPECT_NEAR(s.Radius, 1.0f, 1e-6f);

    s.Set(1, 2, 3, 4);
    s.FromPoints(nullptr, 0);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetRadius(), -1.0f);

    ref::Lcg g;
    for (int trial = 0; trial < 10; ++trial)
    {
        std::vector<XVector3f> pts;
        for (int i = 0; i < 40; ++i)
            pts.push_back({float(g.Next(-20, 5)), float(g.Next(-1, 3)), float(g.Next(-7, 7))});
        s.FromPoints(pts.data(), uint32_t(pts.size()));
        for (const XVector3f& p : pts)
        {
            double d = std::sqrt(QorSquaredDistance({s.x, s.y, s.z}, p));
            // Enclosure is all that is required, the sphere need not be the smallest; the small
            // relative margin absorbs float rounding.
            EXPECT_LE(d, s.Radius * (1.0 + 1e-5));
        }
    }
}

TEST(XBoundSphere, MergeCases)
{
    struct Case
    {
        XBoundSphere a, b, expected;
    };
    // Where neither sphere holds the other, the result spans both outer ends: in the first case x
    // runs from -1 to 4, giving centre 1.5 and radius 2.5; in the last y runs from -1 to 7, giving
    // centre 3 and radius 4.
    const Case cases[] = {
        {{0, 0, 0, 1}, {3, 0, 0, 1}, {1.5f, 0, 0, 2.5f}},
        {{0, 0, 0, 5}, {1, 0, 0, 1}, {0, 0, 0, 5}},     // a holds b
        {{1, 0, 0, 1}, {0, 0, 0, 5}, {0, 0, 0, 5}},     // b holds a
        {{7, 7, 7, -1}, {1, 2, 3, 4}, {1, 2, 3, 4}},    // a empty
        {{1, 2, 3, 4}, {7, 7, 7, -1}, {1, 2, 3, 4}},    // b empty
        {{0, 0, 0, 1}, {0, 4, 0, 3}, {0, 3, 0, 4}},
    };
    for (const Case& c : cases)
    {
        XBoundSphere out;
        XBoundSphere::Merge(out, c.a, c.b);
        EXPECT_NEAR(out.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(out.z, c.expected.z, 1e-6f);
        EXPECT_NEAR(out.Radius, c.expected.Radius, 1e-6f);

        // The output may also be the first input. If Merge overwrote a field it still had to read,
        // the bits would differ here.
        XBoundSphere alias = c.a;
        XBoundSphere::Merge(alias, alias, c.b);
        EXPECT_EQ(std::memcmp(&alias, &out, sizeof(out)), 0);
    }
}

TEST(XBoundSphere, TransformScalesRadiusUnlessNearlyUnit)
{
    struct Case
    {
        float scale;
        float radius;
    };
    // A scale of 1.004 counts as unit: the radius stays 3 instead of becoming 3.012, while the
    // centre is still scaled.
    const Case cases[] = {{2.0f, 6.0f}, {1.004f, 3.0f}, {0.5f, 1.5f}, {1.0f, 3.0f}};
    const XBoundSphere s = {1, 2, 3, 3};
    for (const Case& c : cases)
    {
        XMatrix43f m;
        m.SetScale(c.scale, c.scale, c.scale);
        m.PostTranslate(10, 0, 0);
        XBoundSphere out;
        s.Transform(m, out);
        EXPECT_FLOAT_EQ(out.Radius, c.radius) << c.scale;
        EXPECT_FLOAT_EQ(out.x, 1 * c.scale + 10);
        EXPECT_FLOAT_EQ(out.z, 3 * c.scale);

        // The same transform as a 4x4 matrix, with its translation in the fourth row, must give
        // identical bits.
        XMatrix4f m4;
        m4.SetScale(c.scale, c.scale, c.scale);
        m4.m41 = 10;
        XBoundSphere out4;
        s.TransformByMatrix4f(m4, out4);
        EXPECT_EQ(std::memcmp(&out4, &out, sizeof(out)), 0);
    }
    // The longest basis row decides.
    XMatrix43f m;
    m.SetScale(1, 3, 1);
    XBoundSphere out;
    s.Transform(m, out);
    EXPECT_FLOAT_EQ(out.Radius, 9.0f);
}

// Under any basis, shears included, a transformed sphere holds every point
// of the sphere transformed; rotations and uniform scales keep the radius
// they always had.
TEST(XBoundSphere, TransformedSphereHoldsItsTransformedPointsUnderShear)
{
    struct Basis
    {
        float a[9];
    };
    // The longest row is no bound once the rows are not perpendicular. In the first basis it
    // measures about 1.414, yet some directions stretch by about 1.618; in the rank-one basis the
    // rows measure about 1.732 and the diagonal stretches by 3.
    const Basis bases[] = {
        {{1, 0, 0, 1, 1, 0, 0, 0, 1}},       // one shear: radius 2 left points at 2.236
        {{1, 0.5f, 0.5f, 0, 1, 0.5f, 0, 0, 1}}, // shear in two planes
        {{2, 1, 0, 1, 2, 0, 0, 0, 0.1f}},      // symmetric, far from square
        {{1, 1, 1, 1, 1, 1, 1, 1, 1}},          // rank one
        {{3, 0, 0, 0, -0.5f, 0, 0, 0, 1}},      // per-axis scale with a mirror
        {{0.2f, 5, 0, -5, 0.2f, 0, 0, 0, 0.01f}},
    };
    const XBoundSphere sphere = {1, -2, 0.5f, 2};
    for (const Basis& b : bases)
    {
        XMatrix43f m = {b.a[0], b.a[1], b.a[2], b.a[3], b.a[4], b.a[5], b.a[6], b.a[7], b.a[8], 4, 5, 6};
        XBoundSphere out;
        sphere.Transform(m, out);
        // Samples the surface every 15 degrees in both angles, from pole to pole.
        for (int i = 0; i < 24; ++i)
            for (int j = 0; j <= 12; ++j)
            {
                const double theta = 3.14159265358979 * j / 12, phi = 6.28318530717959 * i / 24;
                XVector3f p = {sphere.x + sphere.Radius * static_cast<float>(std::sin(theta) * std::cos(phi)),
                               sphere.y + sphere.Radius * static_cast<float>(std::sin(theta) * std::sin(phi)),
                               sphere.z + sphere.Radius * static_cast<float>(std::cos(theta))};
                XVector3f t;
                m.TransformPoint(p, t);
                const double d = std::sqrt(double(t.x - out.x) * (t.x - out.x) + double(t.y - out.y) * (t.y - out.y) +
                                           double(t.z - out.z) * (t.z - out.z));
                EXPECT_LE(d, out.Radius * 1.00001) << "basis " << (&b - bases) << " point " << i << "," << j;
            }
    }
    // Rotations keep the radius exactly, as before.
    for (float fAngle : {0.3f, 1.7f, 3.0f})
    {
        XMatrix43f m;
        // 0.48² + 0.6² + 0.64² = 1, so the axis has unit length. Rounding can leave the basis rows
        // slightly off 1, and the radius must not pick up that error.
        m.SetRotation(0.48f, 0.6f, 0.64f, fAngle);
        XBoundSphere out;
        sphere.Transform(m, out);
        EXPECT_EQ(out.Radius, sphere.Radius) << fAngle;
    }
}

TEST(XBoundSphere, BoxConversions)
{
    XBoundBox box = {-1, -2, -2, 1, 2, 2};
    XBoundSphere s = {9, 9, 9, 9};
    // Half extents of 1, 2 and 2 give a half diagonal of sqrt(9) = 3.
    s.FromBox(box);
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_EQ(s.Radius, 3.0f);

    s = {9, 8, 7, 1};
    s.FromBox(XMath::EmptyBoundBox());
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.x, 9.0f); // the centre is not written

    box.FromSphere({1, 2, 3, 0.5f});
    ExpectBox(box, 0.5f, 1.5f, 2.5f, 1.5f, 2.5f, 3.5f);
    box.FromSphere({1, 2, 3, -1});
    ExpectEmptyBox(box);
}

TEST(XFrustum, PlanesPointInwardsAndSymmetryTest)
{
    const XFrustum frusta[] = {
        {-1, 1, 0.75f, -0.75f, 1, 100, false},
        {-2, 1, 1, -0.5f, 0.5f, 10, false},
        {-4, 4, 3, -3, 1, 50, true},
    };
    for (const XFrustum& f : frusta)
    {
        XVector4f planes[6];
        f.GetPlanes(planes);
        auto dist = [](const XVector4f& p, const XVector3f& v) { return p.x * v.x + p.y * v.y + p.z * v.z + p.w; };
        for (const XVector4f& p : planes)
            EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f, 1e-5f);

        // A point inside is on the inner side of all six planes.
        const float zMid = (f.Front + f.Back) * 0.5f;
        // Left, Right, Top and Bottom are measured at Front. In perspective they grow with depth,
        // so with Front = 1 and zMid = 50.5 they are multiplied by 50.5; a parallel frustum keeps
        // its width.
        const float k = f.Parallel ? 1.0f : zMid / f.Front;
        const XVector3f inside = {(f.Left + f.Right) * 0.5f * k, (f.Top + f.Bottom) * 0.5f * k, zMid};
        for (const XVector4f& p : planes) EXPECT_GE(dist(p, inside), 0.0f);

        // Each point just beyond one face is outside exactly that plane.
        const XVector3f outside[6] = {
            {inside.x, inside.y, f.Front - 0.01f},                 // near
            {f.Left * k - 0.01f, inside.y, zMid},                  // left
            {f.Right * k + 0.01f, inside.y, zMid},                 // right
            {inside.x, f.Top * k + 0.01f, zMid},                   // top
            {inside.x, f.Bottom * k - 0.01f, zMid},                // bottom
            {inside.x * f.Back / zMid * (f.Parallel ? zMid / f.Back : 1.0f),
             inside.y * f.Back / zMid * (f.Parallel ? zMid / f.Back : 1.0f), f.Back + 0.01f}, // far
        };
        // The points are listed in the order in which GetPlanes writes the planes, so index i
        // pairs a point with its plane. For a parallel frustum the two factors in the far point
        // cancel out.
        for (int i = 0; i < 6; ++i) EXPECT_LT(dist(planes[i], outside[i]), 0.0f) << "plane " << i;
    }

    struct Case
    {
        float l, r, t, b;
        bool symmetric;
    };
    // Symmetry has a tolerance: edges that differ by 0.005 in size still pass, while 0.02 is too
    // much.
    const Case cases[] = {{-1, 1, 1, -1, true}, {-1, 1.02f, 1, -1, false}, {-1, 1.005f, 1, -1, true}, {-1, 1, 1, -0.9f, false}};
    for (const Case& c : cases)
    {
        XFrustum f = {c.l, c.r, c.t, c.b, 1, 10, false};
        EXPECT_EQ(f.IsSymmetric(), c.symmetric) << c.r << " " << c.b;
    }
}

TEST(XPlane, FromPointsAndNormalize)
{
    XVector4f p;
    // Points on one line define no normal. The fixed x axis is expected instead of the NaN that
    // dividing by a zero length would give.
    XMath::PlaneFromPoints(p, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}); // collinear
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);

    const XVector3f a = {1, 0, 3}, b = {0, 2, 3}, c = {5, 5, 3};
    XMath::PlaneFromPoints(p, a, b, c);
    // The sign of the normal depends on the winding of the three points, so either direction is
    // accepted.
    EXPECT_NEAR(std::fabs(p.z), 1.0f, 1e-6f);
    for (const XVector3f& v : {a, b, c}) EXPECT_NEAR(p.x * v.x + p.y * v.y + p.z * v.z + p.w, 0.0f, 1e-5f);

    // The normal has length 5, and w is divided along with it, 10 / 5 = 2, so the equation still
    // describes the same plane.
    XVector4f q = {0, 3, 4, 10};
    XMath::PlaneNormalize(q);
    EXPECT_NEAR(q.y, 0.6f, 1e-6f);
    EXPECT_NEAR(q.z, 0.8f, 1e-6f);
    EXPECT_NEAR(q.w, 2.0f, 1e-5f);
}
