// The game options: the one settings tree of the game, read by dotted path
// from the start of the run to its end.
//
// Start-up creates the empty tree (Init), stores the command-line switches
// in it (SetTrue, SetShowMovies) and then merges the options file into it
// (Load): a top-level entry of the file replaces the entry of the same name
// set before it. Every load and every write bumps the change counter, which
// readers that cache a datum keep beside it; the "Interest" and "Camera"
// sections are cached that way here for the per-frame readers, and thirteen
// flame values are read once at load.
//
// Interest levels name how much a game event deserves the camera's
// attention: kInterest_None 0 to kInterest_VeryHigh 5; kInterest_Max 6 is the
// answer for a name that is no level. Main thread only.
#pragma once

#include <cstdint>

namespace Script
{
class Datum;
}

enum eInterest : uint32_t
{
    kInterest_None = 0,
    kInterest_VeryLow = 1,
    kInterest_Low = 2,
    kInterest_Medium = 3,
    kInterest_High = 4,
    kInterest_VeryHigh = 5,
    kInterest_Max = 6,
};

namespace GameOptions
{
// The file Load merges into the tree.
extern const char* const kOptionsPath;

// A new empty tree (releasing the previous one), with a reference on the
// datum system.
void Init();
// Merges the options file into the tree and reads the cached values.
void Load();
// Releases the tree and the reference on the datum system.
void Term();

Script::Datum* GetRoot();
uint32_t GetChangeCount();

// The level of a name ("None" ... "VeryHigh" without regard to case), else
// kInterest_Max.
uint32_t GetInterestFromName(const char* pszName);
// The level's enumerator name, "kInterest_None" ... "kInterest_Max" for 0 to
// 6, "[unknown interest id]" for any other value (for logs and debug text).
const char* GetInterestName(uint32_t uLevel);
// The level of the first entry of the name in the "Interest" section.
uint32_t GetInterest(const char* pszName);
// The "Camera" section followed down by the components that are not null.
const Script::Datum* GetCameraDatum(const char* c1, const char* c2, const char* c3, const char* c4);
uint32_t GetCameraUnsigned(const char* c1, const char* c2, const char* c3);
float GetCameraFloat(const char* c1, const char* c2, const char* c3, const char* c4);

// Named reads: a failed read is reported and answers 0.
void GetRandomLandscapeCamMults(float afOut[2]);
uint32_t GetLifeFireFromPhysicsObject();
uint32_t GetLifeFireFromBarrels();
uint32_t GetNumFireFromBarrels();

// Writes: each bumps the change counter.
void SetShowMovies(uint32_t nValue);
void SetTrue(const char* pszPath);
// A text option (the command line's platform choices); "" when unset.
void SetText(const char* pszPath, const char* pszText);
const char* GetText(const char* pszPath);

// The flame values read at load (0 before the first load).
float GetFlameInitialSpeed();
uint32_t GetFlameObjectDamage();
float GetFlameObjectPush();
uint32_t GetFlameLandBurnTime();
float GetFlameLandBurnSpeed();
float GetFlameMass();
// 1 - "FlameAirResistance".
float GetFlameAirRetention();
float GetFlameCollisionRadius();
float GetFlameDamageRadius();
float GetFlameEmberGravityFactor();
float GetFlameEmberWindFactor();
int32_t GetFlameInitialEnergy();
float GetFlameFriction();
} // namespace GameOptions
