// The input system: the registry at the bottom of the player-input chain.
//
// It holds the registered device descriptions (at most 24), the registered
// sources (at most 32) and the table of logical channels (at most 83) with
// two flag bytes per channel: recorded (replays record the channel and the
// online game sends it) and any-input (activity on it counts as any input of
// a local player). A channel's index is its position in the table; replays,
// the online game and the GUI exchange channel indices, so the order of
// registration is part of their formats.
//
// Names of devices, sources, actions and channels compare without regard to
// case. A full table refuses an addition (reported); a channel index outside
// the table reads as nothing and is ignored on writes (reported).
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

class InputDevice;
class InputSource;

namespace InputSystem
{
constexpr uint32_t kDeviceLimit = 24;
constexpr uint32_t kSourceLimit = 32;
// The GUI calls the same limit kCoreInput_Limit.
constexpr uint32_t kChannelLimit = 83;
// The flag arrays grow by this many entries at a time.
constexpr uint32_t kFlagGrowth = 64;

// Registers the keyboard, mouse and pad descriptions as devices 0, 1 and 2
// and empties the channel table.
void Init();
// Releases every registered device and source.
void Clear();

// Appends and takes a reference; false (reported) when the table is full.
bool AddDevice(InputDevice* pDevice);
bool AddSource(InputSource* pSource);
// Finds the entry by identity, moves the last entry into its place and
// releases it; nothing when absent.
void RemoveDevice(InputDevice* pDevice);
void RemoveSource(InputSource* pSource);
InputDevice* FindDevice(const char* pszName);
InputSource* FindSource(const char* pszName);
// The value of a source's action by their names (false, nothing written,
// when either is unknown): the one write the front end's script feed and
// the tests' GUI driver make.
bool SetSourceValue(const char* pszSource, const char* pszAction, float fValue);
uint32_t GetDeviceCount();
uint32_t GetSourceCount();
// Null at or beyond the count.
InputDevice* GetDevice(uint32_t uIndex);
InputSource* GetSource(uint32_t uIndex);

// The channel's index, or -1.
int32_t FindChannel(const char* pszName);
// Appends without looking for the name; the new count, or -1 (reported)
// when the table is full.
int32_t AddChannel(const char* pszName);
// The name; "" (reported) for an index at or beyond the count.
const char* GetChannelName(uint32_t uIndex);
uint32_t GetChannelCount();

// The flag bytes (the user manager sets them by name). Growing the arrays
// keeps earlier flags and fills the new entries with 0.
void SetChannelFlagBytes(uint32_t uChannel, uint8_t uRecorded, uint8_t uAnyInput);
// 0 (reported) beyond the arrays.
uint8_t GetRecordedFlag(uint32_t uChannel);
uint8_t GetAnyInputFlag(uint32_t uChannel);
// The arrays' current length in entries.
uint32_t GetFlagCapacity();

// Whether some registered source's device has an action of that name and
// the source's value for it is at least 1.0.
bool IsActionDown(const char* pszAction);
} // namespace InputSystem
