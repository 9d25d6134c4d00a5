// The gadgets' few reaches into the physics table, by an avatar's index and
// validation key, so the gadgets' own files stay clear of the physics
// manager's headers. Every operation
// refuses a stale handle or a missing physics manager. Main thread only.
#pragma once

#include <cstdint>

namespace GadgetPhysics
{
// Whether the avatar's shape, probed at (x, y) by the location explorer,
// overlaps nothing in the mask. The probe position, probe angle and
// broadphase box the exploration moves are put back exactly as found, so a
// refused point leaves no prediction behind. False for a stale handle.
bool IsFreeAt(uint16_t Index, uint32_t Key, float x, float y, uint32_t Mask);
// The same with the shape turned to the angle (radians) for the probe.
bool IsFreeAtAngle(uint16_t Index, uint32_t Key, float x, float y, float fAngle, uint32_t Mask);
// The avatar's current position; false (and nothing written) when stale.
bool GetPosition(uint16_t Index, uint32_t Key, float* pX, float* pY);
// Puts the avatar down at the point: current and probe position, and its
// broadphase entry. False when stale.
bool PutDown(uint16_t Index, uint32_t Key, float x, float y);
} // namespace GadgetPhysics
