// Two-component vectors. Only the float form computes; the 16- and 8-bit
// forms are storage.
#pragma once

#include "xbase/XDebug.h"
#include "xmath/XMath.h"
#include "xmath/XVectorOperators.h"

#include <cstdint>

struct XVector2f
{
    float x, y;

    // Binary operations write into a destination and return it; the
    // destination may be one of the operands.
    static XVector2f& Add(XVector2f& out, const XVector2f& a, const XVector2f& b)
    {
        out.x = a.x + b.x;
        out.y = a.y + b.y;
        return out;
    }
    static XVector2f& Sub(XVector2f& out, const XVector2f& a, const XVector2f& b)
    {
        out.x = a.x - b.x;
        out.y = a.y - b.y;
        return out;
    }
    static XVector2f& Scale(XVector2f& out, const XVector2f& a, float s)
    {
        out.x = a.x * s;
        out.y = a.y * s;
        return out;
    }
    // Multiplies by the reciprocal, rounded to float first.
    static XVector2f& DivideScalar(XVector2f& out, const XVector2f& a, float s)
    {
        float r = 1.0f / s;
        return Scale(out, a, r);
    }
    static float Dot(const XVector2f& a, const XVector2f& b) { return a.x * b.x + a.y * b.y; }
    // The scalar a.x * b.y - a.y * b.x.
    static float Cross(const XVector2f& a, const XVector2f& b) { return a.x * b.y - a.y * b.x; }

    float LengthSquared() const { return x * x + y * y; }
    float Length() const { return QorSqrt(x * x + y * y); }

    // Scales to unit length in place. A zero vector is reported and kept as
    // it is (dividing by its length would put NaN into the game).
    XVector2f& Normalize()
    {
        QOR_ASSERT(x * x + y * y != 0.0f);
        float fSquared = x * x + y * y;
        if (fSquared != 0.0f)
        {
            float r = 1.0f / QorSqrt(fSquared);
            x *= r;
            y *= r;
        }
        return *this;
    }
};

template <>
struct QorIsFloatVector<XVector2f>
{
    static constexpr bool value = true;
};

struct XVector2s
{
    int16_t x, y;
};

struct XVector2b
{
    int8_t x, y;
};

static_assert(sizeof(XVector2f) == 8 && sizeof(XVector2s) == 4 && sizeof(XVector2b) == 2);
