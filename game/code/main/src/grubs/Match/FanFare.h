// The fireworks that celebrate the end of a round: eight pooled firework
// effects (two rockets and six bangs) launched at random around the camera a
// few times a second, with a looping fireworks sound. The round logic
// creates it when its celebration starts, enables and updates it once per
// logical step while the celebration runs, and stops and destroys it when
// the round-end screens are left.
//
// The launch times and places come from the logic random stream, so every
// machine draws the same numbers whether it draws graphics or not: no
// headless or simulation path skips an update, or the streams of two
// machines would part. One global set of state, not an entity, and not part
// of snapshots. Main thread only.
#pragma once

#include <cstdint>

class BaseParticleEffect;
class BaseSound;

namespace FanFare
{
constexpr uint32_t kNumFireworks = 8;
// The effect names by firework index mod 5 (0 and 5 are the rockets).
constexpr uint32_t kNumEffectNames = 5;
// A launch waits 250 ms and up to 399 ms more.
constexpr uint32_t kMinLaunchInterval = 250;
constexpr int32_t kLaunchIntervalRange = 400;
// Where the fireworks go around the camera: a box of 260 by 150 centred on
// it, rockets rising from 50 to 100 and tilted by up to 27 degrees.
constexpr float kSpreadX = 260.0f;
constexpr float kSpreadY = 150.0f;
constexpr float kRocketBaseY = 50.0f;
constexpr float kRocketRiseY = 50.0f;
constexpr float kMaxTilt = 0.47123894f;

// Builds the eight effects and the sound (releasing any built before), the
// next launch at once; created, not enabled.
void Create();
void Enable();
// One logical step: nothing unless created and enabled.
void Update();
// Stops the sound when it plays; not enabled, the sound not started.
void Stop();
// Releases the effects and the sound; nothing is created or enabled.
void Destroy();

// For tests and debug views.
bool IsCreated();
bool IsEnabled();
bool IsSoundStarted();
uint32_t GetNextLaunchTime();
BaseParticleEffect* GetFirework(uint32_t uIndex);
// Whether the firework is a bang (its effect not a rocket's).
bool IsBang(uint32_t uIndex);
BaseSound* GetSound();
// "FireworksFX", "FireworksBang0FX" ... "FireworksBang3FX" by index mod 5.
const char* GetEffectName(uint32_t uIndex);
} // namespace FanFare
