// Coordinates: storage value types with the layout of the vectors of their
// size, kept as distinct types so each has its own description.
#pragma once

#include <cstdint>

struct XCoord1f { float x; };
struct XCoord2f { float x, y; };
struct XCoord3f { float x, y, z; };
struct XCoord4f { float x, y, z, w; };

struct XCoord1s { int16_t x; };
struct XCoord2s { int16_t x, y; };
struct XCoord3s { int16_t x, y, z; };
struct XCoord4s { int16_t x, y, z, w; };

struct XCoord1b { int8_t x; };
struct XCoord2b { int8_t x, y; };
struct XCoord3b { int8_t x, y, z; };
struct XCoord4b { int8_t x, y, z, w; };

static_assert(sizeof(XCoord1f) == 4 && sizeof(XCoord2f) == 8 && sizeof(XCoord3f) == 12 && sizeof(XCoord4f) == 16);
static_assert(sizeof(XCoord1s) == 2 && sizeof(XCoord2s) == 4 && sizeof(XCoord3s) == 6 && sizeof(XCoord4s) == 8);
static_assert(sizeof(XCoord1b) == 1 && sizeof(XCoord2b) == 2 && sizeof(XCoord3b) == 3 && sizeof(XCoord4b) == 4);
