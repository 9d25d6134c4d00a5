// Sprite drawing of the OpenGL draw action: sprite sets and particle sets
// turned into quads in the action's stream buffer.
#pragma once

#include <cstdint>

// The sine table sprite rotations are turned with: 256 entries over a full
// turn, sin at entry k, cos at entry (k + 64) & 255.
const float* XOglSpriteSineTable();
// The table entry of a rotation in radians; a rotation that is not finite
// (or too large to index) counts as 0.
uint32_t XOglSpriteAngleIndex(float fRotation);
