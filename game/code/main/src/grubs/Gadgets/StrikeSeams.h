// What the targeted gadgets need beyond the gadgets' own seam: the turn
// statistics' turn-interrupted flag, a listener told of every sound they
// play (the sound itself goes to the sound manager), and the grub avatar's
// position. One object with do-nothing defaults; tests install a recording
// fake. Main thread only.
#pragma once

#include <cstdint>

class StrikeHooks
{
public:
    virtual ~StrikeHooks() = default;
    virtual bool IsTurnInterrupted() { return false; }
    virtual void OnSoundPlayed(const char* pszPath, float x, float y) {}
};

namespace StrikeSeams
{
// Null restores the defaults; the hooks are not owned. Returns the previous.
StrikeHooks* SetHooks(StrikeHooks* pHooks);
StrikeHooks& GetHooks();
bool IsTurnInterrupted();
// Plays through the sound manager (nothing while the computer player
// simulates): at the listener's reference point, or at a point.
void PlaySound(const char* pszPath);
void PlaySoundAt(const char* pszPath, float x, float y);
// The avatar's position in the physics table when the handle is live,
// else the grub manager's answer.
void GetAvatarPosition(uint16_t Index, uint32_t Key, float* pX, float* pY);
} // namespace StrikeSeams
