// Normals: storage value types with the layout of the vectors of their size,
// kept as distinct types so each has its own description.
#pragma once

#include <cstdint>

struct XNormal2f { float x, y; };
struct XNormal3f { float x, y, z; };
struct XNormal4f { float x, y, z, w; };

struct XNormal2s { int16_t x, y; };
struct XNormal3s { int16_t x, y, z; };
struct XNormal4s { int16_t x, y, z, w; };

struct XNormal2b { int8_t x, y; };
struct XNormal3b { int8_t x, y, z; };
struct XNormal4b { int8_t x, y, z, w; };

static_assert(sizeof(XNormal2f) == 8 && sizeof(XNormal3f) == 12 && sizeof(XNormal4f) == 16);
static_assert(sizeof(XNormal2s) == 4 && sizeof(XNormal3s) == 6 && sizeof(XNormal4s) == 8);
static_assert(sizeof(XNormal2b) == 2 && sizeof(XNormal3b) == 3 && sizeof(XNormal4b) == 4);
