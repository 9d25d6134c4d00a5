// Three-component vectors. The float form computes; the 16-bit form has a
// component-wise minimum and maximum; the 8-bit form is storage.
#pragma once

#include "xbase/XDebug.h"
#include "xmath/XMath.h"
#include "xmath/XVectorOperators.h"

#include <cmath>
#include <cstdint>

struct XVector3f
{
    float x, y, z;

    // Binary operations write into a destination and return it; the
    // destination may be one of the operands.
    static XVector3f& Add(XVector3f& out, const XVector3f& a, const XVector3f& b)
    {
        out.x = a.x + b.x;
        out.y = a.y + b.y;
        out.z = a.z + b.z;
        return out;
    }
    static XVector3f& Sub(XVector3f& out, const XVector3f& a, const XVector3f& b)
    {
        out.x = a.x - b.x;
        out.y = a.y - b.y;
        out.z = a.z - b.z;
        return out;
    }
    static XVector3f& Scale(XVector3f& out, const XVector3f& a, float s)
    {
        out.x = a.x * s;
        out.y = a.y * s;
        out.z = a.z * s;
        return out;
    }
    // Multiplies by the reciprocal, rounded to float first.
    static XVector3f& DivideScalar(XVector3f& out, const XVector3f& a, float s)
    {
        float r = 1.0f / s;
        return Scale(out, a, r);
    }
    static float Dot(const XVector3f& a, const XVector3f& b) { return a.y * b.y + a.x * b.x + a.z * b.z; }
    static XVector3f& Cross(XVector3f& out, const XVector3f& a, const XVector3f& b)
    {
        float cx = a.y * b.z - a.z * b.y;
        float cy = a.z * b.x - a.x * b.z;
        float cz = a.x * b.y - b.x * a.y;
        out.x = cx;
        out.y = cy;
        out.z = cz;
        return out;
    }

    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return QorSqrt(x * x + y * y + z * z); }

    // Scales to unit length in place. A zero vector is reported and kept as
    // it is (dividing by its length would put NaN into the game).
    XVector3f& Normalize()
    {
        QOR_ASSERT(x * x + y * y + z * z != 0.0f);
        float fSquared = x * x + y * y + z * z;
        if (fSquared != 0.0f)
        {
            float r = 1.0f / QorSqrt(fSquared);
            x *= r;
            y *= r;
            z *= r;
        }
        return *this;
    }

    // Scales to unit length; a vector shorter than 1e-3 becomes (1, 0, 0).
    XVector3f& NormalizeSafe()
    {
        float fSquared = x * x + y * y + z * z;
        if (std::fabs(fSquared) < 1e-6f)
        {
            x = 1.0f;
            y = 0.0f;
            z = 0.0f;
            return *this;
        }
        float r = 1.0f / QorSqrt(fSquared);
        x *= r;
        y *= r;
        z *= r;
        return *this;
    }

    // True when no component differs from the other's by more than the
    // tolerance (a difference equal to it passes).
    bool IsEqual(const XVector3f& other, float fTolerance) const
    {
        return std::fabs(x - other.x) <= fTolerance && std::fabs(y - other.y) <= fTolerance &&
               std::fabs(z - other.z) <= fTolerance;
    }
};

template <>
struct QorIsFloatVector<XVector3f>
{
    static constexpr bool value = true;
};

struct XVector3s
{
    int16_t x, y, z;

    // Component-wise maximum (minimum) of this and another vector, into this.
    void Maximize(const XVector3s& o)
    {
        if (o.x > x) x = o.x;
        if (o.y > y) y = o.y;
        if (o.z > z) z = o.z;
    }
    void Minimize(const XVector3s& o)
    {
        if (o.x < x) x = o.x;
        if (o.y < y) y = o.y;
        if (o.z < z) z = o.z;
    }
};

struct XVector3b
{
    int8_t x, y, z;
};

static_assert(sizeof(XVector3f) == 12 && sizeof(XVector3s) == 6 && sizeof(XVector3b) == 3);

namespace QorVector3
{
// Unit length through the table reciprocal square root: no square root and
// no division. A zero vector stays zero.
inline void Normalise(XVector3f& v)
{
    float r = QorRsqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    v.x *= r;
    v.y *= r;
    v.z *= r;
}
} // namespace QorVector3

inline float QorSquaredDistance(const XVector3f& a, const XVector3f& b)
{
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    float dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}
