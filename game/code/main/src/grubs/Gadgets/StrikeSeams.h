// What the targeted gadgets need beyond the gadgets' own seam: the turn
// statistics' turn-interrupted flag and water level, the camera manager's
// target requests and zoom, a listener told of every sound they play (the
// sound itself goes to the sound manager), and the grub avatar's position.
// One object with do-nothing defaults; the camera manager and the turn
// statistics install their own, tests a recording fake. Main thread only.
#pragma once

#include <cstdint>

class StrikeHooks
{
public:
    virtual ~StrikeHooks() = default;
    virtual bool IsTurnInterrupted() { return false; }
    virtual void OnSoundPlayed(const char* pszPath, float x, float y) {}
    // The water's height in the world.
    virtual float GetWaterLevel() { return 0.0f; }
    // Camera: a request to follow the gadget at an interest value (an id,
    // -1 when refused), its withdrawal, and the zoom.
    virtual int32_t RequestCameraTarget(uint32_t OwnerHandle, int32_t Value) { return -1; }
    virtual void WithdrawCameraRequest(int32_t RequestId) {}
    virtual void SetCameraZoom(float fZoom) {}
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
// The landscape's world width and height (the landscape's own, else the
// gadgets' seam's answer; 0 with neither).
void GetWorldSize(float* pWidth, float* pHeight);
// The avatar's position in the physics table when the handle is live,
// else the grub manager's answer.
void GetAvatarPosition(uint16_t Index, uint32_t Key, float* pX, float* pY);
} // namespace StrikeSeams
