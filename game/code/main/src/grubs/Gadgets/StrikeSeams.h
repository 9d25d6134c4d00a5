// What the targeted gadgets need beyond the gadgets' own seam: the turn
// statistics' turn-interrupted flag and water level, the camera manager's
// target requests and zoom, a listener told of every sound they play (the
// sound itself goes to the sound manager), and the grub avatar's position.
// They are members of the strike hooks (StrikeWorld.h), which the camera
// manager and the turn statistics replace; tests install a recording fake.
// Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Gadgets/StrikeWorld.h"

namespace StrikeSeams
{
bool IsTurnInterrupted();
// Plays through the sound manager (nothing while the computer player
// simulates): at the listener's reference point, or at a point.
void PlaySound(const char* pszPath);
void PlaySoundAt(const char* pszPath, float x, float y);
// The landscape's world width and height (the landscape's own, else the
// gadgets' seam's answer; 0 with neither).
void GetWorldSize(float* pWidth, float* pHeight);
// The avatar's position in the physics table when the handle is live,
// else the grub manager's answer.
void GetAvatarPosition(uint16_t Index, uint32_t Key, float* pX, float* pY);
} // namespace StrikeSeams
