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

// A validity test's probes move the avatar's predicted position and angle
// and its broadphase box, which the exploration does not put back: held
// for the length of a test, this saves all three and restores them as it
// goes, so the avatar keeps no prediction at a probed point.
class SavedProbe
{
public:
    SavedProbe(uint16_t Index, uint32_t Key);
    ~SavedProbe();
    SavedProbe(const SavedProbe&) = delete;
    SavedProbe& operator=(const SavedProbe&) = delete;
    // False for a stale handle or without a physics manager: Explore then
    // answers "overlapping".
    bool IsValid() const { return m_bValid; }
    // Whether the avatar's shape at (x, y) overlaps something in the mask
    // (the location explorer sensor).
    bool Overlaps(float x, float y, uint32_t Mask);

private:
    uint16_t m_Index;
    uint32_t m_uSensor = 0;
    bool m_bValid = false;
    bool m_bSpan = false;
    float m_NewPos[2] = {};
    float m_NewAngle = 0.0f;
    float m_Dir[2] = {};
    int32_t m_Span[4] = {};
};

// Whether the avatar fits at (x, y) or, failing that, at the point moved
// by d up, down, right or left (in that order); the probe state is saved
// and restored around the test.
bool FitsNear(uint16_t Index, uint32_t Key, float x, float y, float d, uint32_t Mask);
// The avatar's category-masked ray from (x, y) to (x, y + fLength): true
// when it hits a live, enabled avatar other than the one given.
bool RayHitsOtherAvatar(uint16_t Index, uint32_t Key, float x, float y, float fLength, uint32_t Mask);
} // namespace GadgetPhysics
