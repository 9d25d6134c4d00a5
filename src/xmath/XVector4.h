// Four-component vectors: storage, except the 16-bit minimum and maximum.
#pragma once

#include <cstdint>

#include "xmath/XVectorOperators.h"

struct XVector4f
{
    float x, y, z, w;

    // Binary operations write into a destination and return it; the
    // destination may be one of the operands.
    static XVector4f& Add(XVector4f& out, const XVector4f& a, const XVector4f& b)
    {
        out.x = a.x + b.x;
        out.y = a.y + b.y;
        out.z = a.z + b.z;
        out.w = a.w + b.w;
        return out;
    }
    static XVector4f& Sub(XVector4f& out, const XVector4f& a, const XVector4f& b)
    {
        out.x = a.x - b.x;
        out.y = a.y - b.y;
        out.z = a.z - b.z;
        out.w = a.w - b.w;
        return out;
    }
    static XVector4f& Scale(XVector4f& out, const XVector4f& a, float s)
    {
        out.x = a.x * s;
        out.y = a.y * s;
        out.z = a.z * s;
        out.w = a.w * s;
        return out;
    }
    // Multiplies by the reciprocal, rounded to float first.
    static XVector4f& DivideScalar(XVector4f& out, const XVector4f& a, float s)
    {
        float r = 1.0f / s;
        return Scale(out, a, r);
    }
};

template <>
struct QorIsFloatVector<XVector4f>
{
    static constexpr bool value = true;
};

struct XVector4s
{
    int16_t x, y, z, w;

    // Component-wise maximum (minimum) of this and another vector, into this.
    void Maximize(const XVector4s& o)
    {
        if (o.x > x) x = o.x;
        if (o.y > y) y = o.y;
        if (o.z > z) z = o.z;
        if (o.w > w) w = o.w;
    }
    void Minimize(const XVector4s& o)
    {
        if (o.x < x) x = o.x;
        if (o.y < y) y = o.y;
        if (o.z < z) z = o.z;
        if (o.w < w) w = o.w;
    }
};

struct XVector4b
{
    int8_t x, y, z, w;
};

static_assert(sizeof(XVector4f) == 16 && sizeof(XVector4s) == 8 && sizeof(XVector4b) == 4);
