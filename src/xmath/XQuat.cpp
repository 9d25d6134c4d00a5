/*
 * Quaternion arithmetic, interpolation between rotations, and conversion to and from Euler angles,
 * axis-angle form and matrices. The vector part is x, y, z and the scalar part w; the matrix
 * conversions use the row-vector form of XMatrix.h. Squad is built on Slerp, and its control
 * points come from Multiply, Conjugate, Log and Exp. Operations that take out first also return
 * it, so calls can be nested, and out may be one of the operands.
 */
#include "xmath/XQuat.h"

#include "xmath/XMatrix.h"

#include <cmath>

XQuat& XQuat::Add(XQuat& out, const XQuat& a, const XQuat& b)
{
    out = {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
    return out;
}

XQuat& XQuat::Sub(XQuat& out, const XQuat& a, const XQuat& b)
{
    out = {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
    return out;
}

XQuat& XQuat::Scale(XQuat& out, const XQuat& a, float s)
{
    out = {a.x * s, a.y * s, a.z * s, a.w * s};
    return out;
}

XQuat& XQuat::Negate(XQuat& out, const XQuat& a)
{
    out = {-a.x, -a.y, -a.z, -a.w};
    return out;
}

// For a unit quaternion this is the inverse, which is what SquadControlPoints relies on.
XQuat& XQuat::Conjugate(XQuat& out, const XQuat& a)
{
    out = {-a.x, -a.y, -a.z, a.w};
    return out;
}

float XQuat::Dot(const XQuat& a, const XQuat& b)
{
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

// Hamilton product a·b. As a rotation it applies b first, then a, the reverse of the matrix
// Multiply order.
XQuat& XQuat::Multiply(XQuat& out, const XQuat& a, const XQuat& b)
{
    float x = b.x * a.w + a.x * b.w + b.z * a.y - b.y * a.z;
    float y = b.y * a.w + a.y * b.w + a.z * b.x - b.z * a.x;
    float z = a.z * b.w + b.z * a.w + b.y * a.x - a.y * b.x;
    float w = b.w * a.w - b.x * a.x - b.y * a.y - a.z * b.z;
    out = {x, y, z, w};
    return out;
}

XQuat& XQuat::Exp(XQuat& out, const XQuat& a)
{
    float fAngle = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    float s = std::sin(fAngle);
    float w = std::cos(fAngle);
    // A zero vector would make k 0/0; here it gives (0, 0, 0, 1).
    if (std::fabs(s) < 0.001f)
    {
        out = {a.x, a.y, a.z, w};
        return out;
    }
    float k = s / fAngle;
    out = {a.x * k, a.y * k, a.z * k, w};
    return out;
}

XQuat& XQuat::Log(XQuat& out, const XQuat& a)
{
    // Outside this range acos gives NaN or the sine is 0, so the vector part is passed on
    // unscaled.
    if (std::fabs(a.w) < 1.0f)
    {
        float fAngle = std::acos(a.w);
        float s = std::sin(fAngle);
        if (std::fabs(s) >= 0.001f)
        {
            float k = fAngle / s;
            out = {a.x * k, a.y * k, a.z * k, 0.0f};
            return out;
        }
    }
    out = {a.x, a.y, a.z, 0.0f};
    return out;
}

XQuat& XQuat::Slerp(XQuat& out, const XQuat& a, const XQuat& b, float t)
{
    float c = a.x * b.x + a.w * b.w + a.y * b.y + a.z * b.z;
    // Rounding can push c * c just above 1; fabs keeps the root real.
    float s = std::sqrt(std::fabs(1.0f - c * c));
    // Nearly equal or opposite inputs return a whatever t is, which avoids dividing by a tiny
    // sine.
    if (std::fabs(s) < 0.001f)
    {
        out = a;
        return out;
    }
    // Using |c| keeps the angle within [0, pi/2]. With c = 0 and t = 0.5, both weights are
    // sin(pi/4) = 0.7071.
    float fAngle = std::atan2(s, std::fabs(c));
    float r = 1.0f / s;
    float ka = std::sin((1.0f - t) * fAngle) * r;
    float kb = std::sin(t * fAngle) * r;
    // Opposite signs of one rotation: interpolate towards -b, the shorter arc.
    if (c < 0.0f)
        kb = -kb;
    out = {ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z, ka * a.w + kb * b.w};
    return out;
}

XQuat& XQuat::Squad(XQuat& out, const XQuat& key1, const XQuat& key2, const XQuat& control1,
                    const XQuat& control2, float t)
{
    XQuat q1, q2;
    Slerp(q1, key1, key2, t);
    Slerp(q2, control1, control2, t);
    // The weight is 0 at t = 0 and t = 1, where the control points drop out, and peaks at 0.5 for
    // t = 0.5.
    return Slerp(out, q1, q2, 2.0f * t * (1.0f - t));
}

void XQuat::SquadControlPoints(XQuat& outFirst, XQuat& outSecond, const XQuat& p, const XQuat& k, const XQuat& n)
{
    XQuat conj, product, logPrev, logNext, d;
    Multiply(product, Conjugate(conj, p), k);
    Log(logPrev, product);
    Multiply(product, Conjugate(conj, k), n);
    Log(logNext, product);
    // A quarter of the difference between the steps into and out of k. Equal steps give d = 0, and
    // both outputs are then k.
    Scale(d, Sub(d, logPrev, logNext), 0.25f);

    const XQuat key = k; // the outputs may alias the key
    XQuat e;
    Multiply(outFirst, key, Exp(e, d));
    // Negate overwrites d, so outFirst has to be computed before this.
    Multiply(outSecond, key, Exp(e, Negate(d, d)));
}

// Here a turns about z, b about y and c about x; the x turn applies first, then y, then z.
void XQuat::FromEuler(float a, float b, float c)
{
    float ca = std::cos(a * 0.5f), sa = std::sin(a * 0.5f);
    float cb = std::cos(b * 0.5f), sb = std::sin(b * 0.5f);
    float cc = std::cos(c * 0.5f), sc = std::sin(c * 0.5f);
    x = ca * cb * sc - sa * sb * cc;
    y = ca * sb * cc + sa * cb * sc;
    z = sa * cb * cc - ca * sb * sc;
    w = ca * cb * cc + sa * sb * sc;
}

void XQuat::FromAxisAngle(float ax, float ay, float az, float fAngle)
{
    float fLength = std::sqrt(ax * ax + ay * ay + az * az);
    if (fLength == 0.0f)
    {
        // No axis, no rotation: dividing by the length would give NaN.
        *this = {0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    // Dividing by the length lets the axis have any non-zero length: (0, 0, 2) with angle pi gives
    // (0, 0, 1, 0).
    float k = std::sin(fAngle * 0.5f) / fLength;
    x = ax * k;
    y = ay * k;
    z = az * k;
    w = std::cos(fAngle * 0.5f);
}

void XQuat::ToAxisAngle(float& fAngle, XVector3f& axis) const
{
    float fSquared = x * x + y * y + z * z;
    if (fSquared > 0.0f)
    {
        // A w a rounding step beyond 1 would give a NaN angle.
        float c = std::fmin(std::fmax(w, -1.0f), 1.0f);
        fAngle = 2.0f * std::acos(c);
        float fLength = std::sqrt(fSquared);
        axis = {x / fLength, y / fLength, z / fLength};
        return;
    }
    // No vector part means no defined axis, so a unit x axis is supplied with angle 0.
    fAngle = 0.0f;
    axis = {1.0f, 0.0f, 0.0f};
}

// Expects a pure rotation in the upper 3x3; scale would distort the result.
void XQuat::FromMatrix(const XMatrix4f& m)
{
    float tr = m.m11 + m.m22 + m.m33;
    if (tr > 0.0f)
    {
        // For a rotation, tr + 1 is 4w², so r is 2w, and m23 - m32 equals 4wx.
        float r = QorSqrt(tr + 1.0f);
        w = r * 0.5f;
        r = 0.5f / r;
        x = (m.m23 - m.m32) * r;
        y = (m.m31 - m.m13) * r;
        z = (m.m12 - m.m21) * r;
        return;
    }
    const float e[3][3] = {{m.m11, m.m12, m.m13}, {m.m21, m.m22, m.m23}, {m.m31, m.m32, m.m33}};
    static const int next[3] = {1, 2, 0};
    int i = 0;
    // Picking the largest diagonal element keeps the divisor r away from 0. A half turn about z,
    // diag(-1, -1, 1), picks i = 2, has r = 2 and yields (0, 0, 1, 0).
    if (e[0][0] < e[1][1])
        i = 1;
    if (e[i][i] < e[2][2])
        i = 2;
    // i, j, k must stay in cyclic order, or w gets the wrong sign.
    int j = next[i];
    int k = next[j];
    float q[3];
    float r = QorSqrt(e[i][i] - (e[j][j] + e[k][k]) + 1.0f);
    q[i] = r * 0.5f;
    r = 0.5f / r;
    q[j] = (e[i][j] + e[j][i]) * r;
    q[k] = (e[i][k] + e[k][i]) * r;
    w = (e[j][k] - e[k][j]) * r;
    x = q[0];
    y = q[1];
    z = q[2];
}

namespace
{
void RotationRows(const XQuat& q, float r[3][3])
{
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Dividing by the squared length makes any non-zero quaternion give a pure rotation; a zero
    // one gives the identity.
    float s = n > 0.0f ? 2.0f / n : 0.0f;
    float xs = q.x * s, ys = q.y * s, zs = q.z * s;
    float wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
    float xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
    float yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
    r[0][0] = 1.0f - (yy + zz);
    r[0][1] = xy + wz;
    r[0][2] = xz - wy;
    r[1][0] = xy - wz;
    r[1][1] = 1.0f - (xx + zz);
    r[1][2] = yz + wx;
    r[2][0] = xz + wy;
    r[2][1] = yz - wx;
    r[2][2] = 1.0f - (xx + yy);
}
} // namespace

void XQuat::ToMatrix4f(XMatrix4f& out) const
{
    float r[3][3];
    RotationRows(*this, r);
    out = {r[0][0], r[0][1], r[0][2], 0.0f, r[1][0], r[1][1], r[1][2], 0.0f,
           r[2][0], r[2][1], r[2][2], 0.0f, 0.0f,    0.0f,    0.0f,    1.0f};
}

void XQuat::ToMatrix3f(XMatrix3f& out) const
{
    float r[3][3];
    RotationRows(*this, r);
    out.Set(r[0][0], r[0][1], r[0][2], r[1][0], r[1][1], r[1][2], r[2][0], r[2][1], r[2][2]);
}
