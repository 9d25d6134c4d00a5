// Four-component vectors: storage, except the 16-bit minimum and maximum.
#pragma once

#include <cstdint>

struct XVector4f
{
    float x, y, z, w;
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
