/*
 * Builds, transforms and merges bounding spheres and boxes, and derives planes from view volumes.
 * The typed box builders forward to a few templates in the unnamed namespace, where the point type
 * supplies x, y and z and a small converter object turns 16-bit values into floats. Except for
 * untransformed 16-bit points, a box starts as the shared empty box and is widened one point at a
 * time by Grow. Emptiness is encoded in the values themselves, so merging and converting between
 * volumes test for it before doing arithmetic.
 */
#include "xmath/XBound.h"

#include "xmath/XMatrix.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float kMaxFloat = 3.4028235e38f;

float Half(float a, float b)
{
    return (a + b) * 0.5f;
}

// Squared length of the first three columns of a row.
float RowSquared(float a, float b, float c)
{
    return a * a + b * b + c * c;
}

// Orders non-negative floats as their bit patterns do; NaN counts as largest.
float LargerByBits(float a, float b)
{
    return static_cast<int32_t>(XMath::FloatBits(b)) > static_cast<int32_t>(XMath::FloatBits(a)) ? b : a;
}

// Shared by both matrix types, since only the first three columns are read. The centre goes
// through the whole transform, while the radius depends on the 3x3 basis alone.
template <class M>
void TransformSphere(const XBoundSphere& in, const M& m, XBoundSphere& out)
{
    float x = in.x * m.m11 + in.y * m.m21 + in.z * m.m31 + m.m41;
    float y = in.x * m.m12 + in.y * m.m22 + in.z * m.m32 + m.m42;
    float z = in.x * m.m13 + in.y * m.m23 + in.z * m.m33 + m.m43;
    // s2 bounds the largest squared stretch the basis can apply (the largest
    // eigenvalue of the Gram matrix of its rows), by the largest row sum of
    // that matrix's magnitudes: under a shear the longest row alone falls
    // short, while rotations, uniform and per-axis scales, whose rows are
    // square to each other, still give the longest row exactly.
    const float g11 = RowSquared(m.m11, m.m12, m.m13);
    const float g22 = RowSquared(m.m21, m.m22, m.m23);
    const float g33 = RowSquared(m.m31, m.m32, m.m33);
    const float g12 = std::fabs(m.m11 * m.m21 + m.m12 * m.m22 + m.m13 * m.m23);
    const float g13 = std::fabs(m.m11 * m.m31 + m.m12 * m.m32 + m.m13 * m.m33);
    const float g23 = std::fabs(m.m21 * m.m31 + m.m22 * m.m32 + m.m23 * m.m33);
    // For the shear with rows (1,0,0), (1,1,0), (0,0,1) the row sums are 2, 3 and 1, so s2 = 3 and
    // the radius grows by about 1.73. The longest row would give only 1.41, less than the true
    // stretch of about 1.62.
    float s2 = LargerByBits(LargerByBits(g11 + g12 + g13, g22 + g12 + g23), g33 + g13 + g23);
    float fRadius = in.Radius;
    // Within 1 % of unit scale the radius is kept, so rounding noise in a
    // rotation does not make spheres creep.
    if (!XMath::IsNearlyEqualTol(s2, 1.0f, 0.01f))
        fRadius = std::sqrt(s2) * in.Radius;
    // Written last, after everything has been read from in, so out may be the same sphere.
    out.Set(x, y, z, fRadius);
}

// Grows a box by one point.
inline void Grow(XBoundBox& box, float x, float y, float z)
{
    // Minimum and maximum are tested independently, because the first point put into an empty box
    // has to set both. A NaN coordinate fails both tests and leaves its axis unchanged.
    if (x < box.min_x) box.min_x = x;
    if (y < box.min_y) box.min_y = y;
    if (z < box.min_z) box.min_z = z;
    if (x > box.max_x) box.max_x = x;
    if (y > box.max_y) box.max_y = y;
    if (z > box.max_z) box.max_z = z;
}

// Transforms the point before growing, so the box fits the transformed points themselves rather
// than the corners of a transformed box.
inline void GrowTransformed(XBoundBox& box, const XMatrix43f& m, float x, float y, float z)
{
    XVector3f p;
    m.TransformPoint({x, y, z}, p);
    Grow(box, p.x, p.y, p.z);
}

// Conversion of 16-bit values to floats, by a per-axis scale or a shift.
struct ScaleConvert
{
    float sx, sy, sz;
    explicit ScaleConvert(const XVector3f& s) : sx(s.x), sy(s.y), sz(s.z) {}
    // The constant is 2^-15, so -32768 maps to -scale and 16384 with a scale of 2 gives 1.0.
    float X(int16_t v) const { return static_cast<float>(v) * sx * 3.0517578e-05f; }
    float Y(int16_t v) const { return static_cast<float>(v) * sy * 3.0517578e-05f; }
    float Z(int16_t v) const { return static_cast<float>(v) * sz * 3.0517578e-05f; }
};

struct ShiftConvert
{
    float f;
    // The mask keeps the shift count below 32, where the shift is defined; k = 32 therefore acts
    // like k = 0. With k = 8 the factor is 1/256, and a stored 512 becomes 2.0.
    explicit ShiftConvert(uint32_t k) : f(static_cast<float>(1.0 / static_cast<double>(1u << (k & 31u)))) {}
    float X(int16_t v) const { return static_cast<float>(v) * f; }
    float Y(int16_t v) const { return static_cast<float>(v) * f; }
    float Z(int16_t v) const { return static_cast<float>(v) * f; }
};

// The untransformed 16-bit forms find each axis's integer extremes first and
// convert only those: a negative scale therefore reverses that axis.
template <class P, class C>
void BoxOfShorts(XBoundBox& box, const P* pPoints, uint32_t n, const C& convert)
{
    // This has to come before the extremes are seeded from the first point, which does not exist
    // when n is 0.
    if (n == 0)
    {
        box = XMath::EmptyBoundBox();
        return;
    }
    XVector3s lo = {pPoints[0].x, pPoints[0].y, pPoints[0].z};
    XVector3s hi = lo;
    for (uint32_t i = 1; i < n; ++i)
    {
        XVector3s p = {pPoints[i].x, pPoints[i].y, pPoints[i].z};
        lo.Minimize(p);
        hi.Maximize(p);
    }
    box.min_x = convert.X(lo.x);
    box.min_y = convert.Y(lo.y);
    box.min_z = convert.Z(lo.z);
    box.max_x = convert.X(hi.x);
    box.max_y = convert.Y(hi.y);
    box.max_z = convert.Z(hi.z);
}

// A matrix can mix the axes, so integer extremes found per axis would not give the extremes of the
// result. Each point is converted and transformed on its own instead.
template <class P, class C>
void BoxOfShortsTransformed(XBoundBox& box, const P* pPoints, uint32_t n, const C& convert, const XMatrix43f& m)
{
    box = XMath::EmptyBoundBox();
    for (uint32_t i = 0; i < n; ++i)
        GrowTransformed(box, m, convert.X(pPoints[i].x), convert.Y(pPoints[i].y), convert.Z(pPoints[i].z));
}

// Starting from the empty box makes n = 0 come out right without a separate test.
template <class P>
void BoxOfFloats(XBoundBox& box, const P* pPoints, uint32_t n)
{
    box = XMath::EmptyBoundBox();
    for (uint32_t i = 0; i < n; ++i)
        Grow(box, pPoints[i].x, pPoints[i].y, pPoints[i].z);
}

template <class P>
void BoxOfFloatsTransformed(XBoundBox& box, const P* pPoints, uint32_t n, const XMatrix43f& m)
{
    box = XMath::EmptyBoundBox();
    for (uint32_t i = 0; i < n; ++i)
        GrowTransformed(box, m, pPoints[i].x, pPoints[i].y, pPoints[i].z);
}
} // namespace

// ---- XBoundSphere -----------------------------------------------------------

void XBoundSphere::FromPoints(const XVector3f* pPoints, uint32_t n)
{
    if (n == 0)
    {
        MakeEmpty();
        return;
    }

    // 1. The extreme point of each axis, the first one found on a tie.
    uint32_t iMin[3] = {0, 0, 0}, iMax[3] = {0, 0, 0};
    // With these starting limits and strict comparisons, any finite coordinate inside the limits
    // replaces them, and a later equal value does not displace the first index.
    float fMin[3] = {kMaxFloat, kMaxFloat, kMaxFloat};
    float fMax[3] = {-kMaxFloat, -kMaxFloat, -kMaxFloat};
    for (uint32_t i = 0; i < n; ++i)
    {
        const float v[3] = {pPoints[i].x, pPoints[i].y, pPoints[i].z};
        for (int a = 0; a < 3; ++a)
        {
            if (v[a] < fMin[a]) { fMin[a] = v[a]; iMin[a] = i; }
            if (v[a] > fMax[a]) { fMax[a] = v[a]; iMax[a] = i; }
        }
    }

    // 2. The pair furthest apart starts the sphere.
    float sx = QorSquaredDistance(pPoints[iMin[0]], pPoints[iMax[0]]);
    float sy = QorSquaredDistance(pPoints[iMin[1]], pPoints[iMax[1]]);
    float sz = QorSquaredDistance(pPoints[iMin[2]], pPoints[iMax[2]]);
    float m = sy <= sx ? sx : sy;
    // Ties favour x, then y: z must be strictly larger than both to be chosen. Squared distances
    // of 1, 9 and 4 give m = 9 and axis 1.
    int axis = sz > m ? 2 : (sy <= sx ? 0 : 1);
    const XVector3f& lo = pPoints[iMin[axis]];
    const XVector3f& hi = pPoints[iMax[axis]];

    // 3. Centre between them.
    XVector3f c = {Half(lo.x, hi.x), Half(lo.y, hi.y), Half(lo.z, hi.z)};
    // If all points coincide the radius is 0 and no point lies outside, so the loop below never
    // divides by a zero distance.
    float r2 = QorSquaredDistance(c, hi);
    float r = std::sqrt(r2);

    // 4. Each point outside moves the sphere towards it just enough to take
    // it in, keeping the far side where it was.
    for (uint32_t i = 0; i < n; ++i)
    {
        const XVector3f& p = pPoints[i];
        float d2 = QorSquaredDistance(c, p);
        if (d2 > r2)
        {
            float d = QorSqrt(d2);
            // With the centre at 0, r = 1 and a point at x = 3: d = 3, rNew = 2, g = 1 and the
            // centre moves to 1. The sphere then spans -1 to 3, so it still holds the old one and
            // earlier points need no second look.
            float rNew = (d + r) * 0.5f;
            float g = d - rNew;
            c = {(p.x * g + rNew * c.x) / d, (p.y * g + rNew * c.y) / d, (p.z * g + rNew * c.z) / d};
            r = rNew;
            // The outside test compares squares, so r2 must follow every change of r.
            r2 = rNew * rNew;
        }
    }
    Set(c.x, c.y, c.z, r);
}

void XBoundSphere::Transform(const XMatrix43f& m, XBoundSphere& out) const
{
    TransformSphere(*this, m, out);
}

// The fourth column is not read, so there is no division by w and a projection is not applied.
void XBoundSphere::TransformByMatrix4f(const XMatrix4f& m, XBoundSphere& out) const
{
    TransformSphere(*this, m, out);
}

XBoundSphere& XBoundSphere::Merge(XBoundSphere& out, const XBoundSphere& a, const XBoundSphere& b)
{
    // Empty inputs are settled first, because a negative radius would corrupt the sums below. If
    // both are empty, out receives a.
    if (b.IsEmpty())
    {
        out = a;
        return out;
    }
    if (a.IsEmpty())
    {
        out = b;
        return out;
    }
    XVector3f v = {a.x - b.x, a.y - b.y, a.z - b.z};
    float m = v.x * v.x + v.y * v.y + v.z * v.z;
    float c = a.Radius - b.Radius;
    // Containment means the centres are no further apart than the radii differ. Radii 5 and 1 with
    // centres 3 apart give 9 <= 16, so the larger sphere is the answer.
    if (m <= c * c)
    {
        // One sphere holds the other.
        out = c >= 0.0f ? a : b;
        return out;
    }
    float o = std::sqrt(m);
    // Built in a local copy because out may be a or b, whose radii are still needed after the
    // centre is set.
    XBoundSphere r = b;
    if (o > 1e-6f)
    {
        // v runs from b to a, and k is the fraction of it to move. Unit spheres at x = 0 (b) and x
        // = 4 (a) give k = 0.5, centre 2 and radius 3, which spans -1 to 5.
        float k = (c + o) / (2.0f * o);
        r.x = b.x + v.x * k;
        r.y = b.y + v.y * k;
        r.z = b.z + v.z * k;
    }
    r.Radius = (o + b.Radius + a.Radius) * 0.5f;
    out = r;
    return out;
}

// The radius is half the box diagonal, so the sphere passes through the corners: sides of 2, 4 and
// 4 have a diagonal of 6 and give radius 3.
void XBoundSphere::FromBox(const XBoundBox& box)
{
    if (box.IsEmpty())
    {
        MakeEmpty();
        return;
    }
    float dx = box.max_x - box.min_x, dy = box.max_y - box.min_y, dz = box.max_z - box.min_z;
    Set(Half(box.min_x, box.max_x), Half(box.min_y, box.max_y), Half(box.min_z, box.max_z),
        0.5f * std::sqrt(dx * dx + dy * dy + dz * dz));
}

// ---- XBoundBox --------------------------------------------------------------

void XBoundBox::MakeEmpty()
{
    *this = XMath::EmptyBoundBox();
}

void XBoundBox::FromSphere(const XBoundSphere& s)
{
    // A radius of -1 would otherwise leave an inverted box with ordinary limits, and growing that
    // later would keep some of them. The shared empty box is fully replaced by the first point.
    if (s.IsEmpty())
    {
        MakeEmpty();
        return;
    }
    *this = {s.x - s.Radius, s.y - s.Radius, s.z - s.Radius, s.x + s.Radius, s.y + s.Radius, s.z + s.Radius};
}

void XBoundBox::FromPoints(const XStrideView& points, uint32_t n)
{
    MakeEmpty();
    for (uint32_t i = 0; i < n; ++i)
    {
        float v[3];
        // Copying the bytes puts no alignment demand on the address or stride. Twelve bytes are
        // read at each element.
        std::memcpy(v, points.At(i), sizeof(v));
        Grow(*this, v[0], v[1], v[2]);
    }
}

void XBoundBox::FromPoints(const XVector3f* p, uint32_t n) { BoxOfFloats(*this, p, n); }
void XBoundBox::FromPoints(const XVector4f* p, uint32_t n) { BoxOfFloats(*this, p, n); }
// The type of the last argument picks the conversion: a vector scales each axis, an integer shifts
// all three alike.
void XBoundBox::FromPoints(const XVector3s* p, uint32_t n, const XVector3f& s) { BoxOfShorts(*this, p, n, ScaleConvert(s)); }
void XBoundBox::FromPoints(const XVector3s* p, uint32_t n, uint32_t k) { BoxOfShorts(*this, p, n, ShiftConvert(k)); }
void XBoundBox::FromPoints(const XVector4s* p, uint32_t n, const XVector3f& s) { BoxOfShorts(*this, p, n, ScaleConvert(s)); }
void XBoundBox::FromPoints(const XVector4s* p, uint32_t n, uint32_t k) { BoxOfShorts(*this, p, n, ShiftConvert(k)); }

void XBoundBox::FromPointsTransformed(const XVector3f* p, uint32_t n, const XMatrix43f& m)
{
    BoxOfFloatsTransformed(*this, p, n, m);
}

void XBoundBox::FromPointsTransformed(const XVector4f* p, uint32_t n, const XMatrix43f& m)
{
    BoxOfFloatsTransformed(*this, p, n, m);
}

// Points are scaled before the matrix is applied, so its translation is in converted units, not
// raw 16-bit steps.
void XBoundBox::FromPointsTransformed(const XVector3s* p, uint32_t n, const XVector3f& s, const XMatrix43f& m)
{
    BoxOfShortsTransformed(*this, p, n, ScaleConvert(s), m);
}

void XBoundBox::FromPointsTransformed(const XVector3s* p, uint32_t n, uint32_t k, const XMatrix43f& m)
{
    BoxOfShortsTransformed(*this, p, n, ShiftConvert(k), m);
}

void XBoundBox::FromPointsTransformed(const XVector4s* p, uint32_t n, const XVector3f& s, const XMatrix43f& m)
{
    BoxOfShortsTransformed(*this, p, n, ScaleConvert(s), m);
}

void XBoundBox::FromPointsTransformed(const XVector4s* p, uint32_t n, uint32_t k, const XMatrix43f& m)
{
    BoxOfShortsTransformed(*this, p, n, ShiftConvert(k), m);
}

// ---- Frusta and planes ------------------------------------------------------

void XFrustum::GetPlanes(XVector4f planes[6]) const
{
    const XVector3f NLT = {Left, Top, Front}, NRT = {Right, Top, Front};
    const XVector3f NLB = {Left, Bottom, Front}, NRB = {Right, Bottom, Front};
    auto far = [this](const XVector3f& n) {
        if (Parallel)
            return XVector3f{n.x, n.y, Back};
        // Similar triangles through the origin: with Front = 1 and Back = 10, a near x of -2
        // becomes -20. Front must not be 0 here.
        return XVector3f{(n.x / Front) * Back, (n.y / Front) * Back, Back};
    };
    const XVector3f FLT = far(NLT), FRT = far(NRT), FLB = far(NLB), FRB = far(NRB);
    // The order of the three points decides which way each normal faces; swapping the last two
    // would turn it outwards. Here the edges run along +x and +y, so the near normal is +z, into
    // the volume.
    XMath::PlaneFromPoints(planes[0], NRT, NLT, NRB); // near
    XMath::PlaneFromPoints(planes[1], NLT, FLT, NLB); // left
    XMath::PlaneFromPoints(planes[2], FRT, NRT, FRB); // right
    XMath::PlaneFromPoints(planes[3], FRT, FLT, NRT); // top
    XMath::PlaneFromPoints(planes[4], FRB, NRB, FLB); // bottom
    XMath::PlaneFromPoints(planes[5], FRT, FRB, FLT); // far
}

bool XFrustum::IsSymmetric() const
{
    // The tolerance is absolute, not relative to the size of the volume: Left = -1 and Right =
    // 1.005 pass.
    return XMath::IsNearlyEqualTol(Left + Right, 0.0f, 0.01f) && XMath::IsNearlyEqualTol(Top + Bottom, 0.0f, 0.01f);
}

namespace XMath
{
void PlaneFromPoints(XVector4f& plane, const XVector3f& p0, const XVector3f& p1, const XVector3f& p2)
{
    XVector3f a, b, n;
    XVector3f::Sub(a, p0, p1);
    XVector3f::Sub(b, p0, p2);
    XVector3f::Cross(n, a, b).NormalizeSafe();
    // Taking d from p2 makes the plane pass through that point even when the normal is the
    // fallback. A normal of (0, 0, 1) through z = 1 gives d = -1.
    plane = {n.x, n.y, n.z, -(p2.x * n.x + p2.y * n.y + p2.z * n.z)};
}

void PlaneNormalize(XVector4f& plane)
{
    // One factor scales all four values, so the plane keeps its points: (0, 0, 2, -4) becomes
    // about (0, 0, 1, -2). The root is a table estimate refined twice, so the length is 1 only
    // approximately.
    float r = QorRsqrtAccurate(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
    plane = {plane.x * r, plane.y * r, plane.z * r, plane.w * r};
}

const XBoundBox& EmptyBoundBox()
{
    static const XBoundBox s_Empty = {kMaxFloat, kMaxFloat, kMaxFloat, -kMaxFloat, -kMaxFloat, -kMaxFloat};
    return s_Empty;
}
} // namespace XMath
