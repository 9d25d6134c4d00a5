// The process-wide depth-of-field and screen-combination settings: 24
// floats with fixed start values, written by the effects manager's theme
// blending, the front end's scenery and, while the game runs, the text file
// "common:/Scripts/DOF.txt" through a watcher thread that rereads it
// whenever it is written, so the look can be tuned live. The last writer
// wins. Each setting is an atomic float read and written with relaxed
// order: the watcher writes while the main thread reads every frame, and a
// frame may combine old and new values.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace DofSettings
{
enum eSetting : int32_t
{
    kSharpOffset,
    kDivScale,
    kDofVal,
    kCamOff,
    kRearSatColR,
    kRearSatColG,
    kRearSatColB,
    kRearSatAmount,
    kFrontSatColR,
    kFrontSatColG,
    kFrontSatColB,
    kFrontSatAmount,
    kFrontBright,
    kFrontContrast,
    kRearBright,
    kRearContrast,
    kWaterColAR,
    kWaterColAG,
    kWaterColAB,
    // The fourth value of the first water colour: written by the effects
    // manager's blending, never named in the file.
    kWaterColAW,
    kWaterColBR,
    kWaterColBG,
    kWaterColBB,
    kSmokeAreaShow,
    kCount
};

// At most this many bytes of the file are read.
inline constexpr size_t kMaxFileBytes = 4095;
// The watcher's ends besides its count of rereads.
inline constexpr int32_t kExitLocked = -1;      // the file stayed unopenable for 50 tries
inline constexpr int32_t kExitTimeOut = -2;     // kept for the codes' sake: the wait has none
inline constexpr int32_t kExitAbandoned = -3;   // kept for the codes' sake
inline constexpr int32_t kExitNoNotify = -4;    // no change notification for the folder
inline constexpr int32_t kExitNoFile = -5;      // the file could not be opened at the start

// The key of a setting in the file ("SharpOffset", ...); null for the one
// the file does not name and outside 0..kCount-1.
const char* KeyName(int32_t nSetting);
float Get(int32_t nSetting);
// The settings themselves, for the frame that reads them in place: each
// one aligned float, read and written whole.
extern std::atomic<float> g_afValues[kCount];
inline float Value(eSetting eWhich)
{
    return g_afValues[eWhich].load(std::memory_order_relaxed);
}
void Set(int32_t nSetting, float fValue);
// Every setting back to its start value.
void Reset();

// Applies a file's text: at most the first 4095 bytes are looked at. For
// each key its first occurrence (case-sensitive, also inside longer words)
// is taken, the first "=" after it found (on any later line), spaces and
// tabs skipped and the rest converted as the C library does in the "C"
// locale (its leading number; 0 without one). A key that does not occur or
// has no "=" after it keeps its value; SmokeAreaShow becomes 1 when the
// file does not give it.
void ApplyText(const char* pText, size_t uLength);
// Reads and applies the native file; false when it cannot be opened.
bool ReadFile(const char* pszNativePath);

// The storage path of the file and its native path through the default
// storage (empty when its root is not mounted).
inline constexpr const char* kStoragePath = "common:/Scripts/DOF.txt";
bool ResolveFile(char* pszOut, size_t uSize);

// The smoke effect's start and stop. Start reads the file and starts the
// watcher when it can be opened (false, and nothing started, otherwise);
// the overload takes a native path. Stop signals the watcher, waits for it
// and answers its exit code (0 when none runs).
bool Start();
bool Start(const char* pszNativePath);
int32_t Stop();
bool IsWatching();
// True once a started watcher has ended by itself (or been stopped).
bool HasEnded();
// The number of rereads the watcher has made so far.
uint32_t GetReadCount();
} // namespace DofSettings
