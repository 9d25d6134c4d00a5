// Colours: float and 8-bit channels (r, g, b, a, the first 1 to 4) and two
// packed 16-bit forms.
#pragma once

#include <cstdint>

struct XColor1f { float r; };
struct XColor2f { float r, g; };
struct XColor3f { float r, g, b; };
struct XColor4f { float r, g, b, a; };

struct XColor1ub { uint8_t r; };
struct XColor2ub { uint8_t r, g; };
struct XColor3ub { uint8_t r, g, b; };
struct XColor4ub { uint8_t r, g, b, a; };

struct XColor4444 { uint16_t color; };
struct XColor1555 { uint16_t color; };

static_assert(sizeof(XColor1f) == 4 && sizeof(XColor2f) == 8 && sizeof(XColor3f) == 12 && sizeof(XColor4f) == 16);
static_assert(sizeof(XColor1ub) == 1 && sizeof(XColor2ub) == 2 && sizeof(XColor3ub) == 3 && sizeof(XColor4ub) == 4);
static_assert(sizeof(XColor4444) == 2 && sizeof(XColor1555) == 2);
