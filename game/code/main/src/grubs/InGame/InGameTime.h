// In-game time: the one reference-counted way to stop and restart a
// running match. Any number of callers (the in-game menu, the platform's
// pause request, the network match's time scale, replay controls, a
// script hook) may take a pause; the match stands while at least one is
// outstanding. The first pause suspends the top-level tasks of the game
// task tree, pauses the effects and narration sound categories and, in the
// full mode, wakes the HUD proxy and freezes the geometry particle effects;
// the last resume undoes exactly that. Main thread only.
#pragma once

#include <cstdint>

class TaskObject;

namespace InGameTime
{
enum eMode : uint32_t
{
    kMode_Network = 0,
    kMode_Full = 1,
};

void Pause();
// A resume without a pause is refused (reported): the count never goes
// below 0. Only the tasks the first pause suspended are resumed.
void Resume();
int32_t GetRefs();
uint32_t GetMode();
// Anything but the full mode while paused is reported (and set all the
// same).
void SetMode(uint32_t uMode);

// The round's HUD proxy: made a top-level task, asleep, at the round's
// creation; removed from the tree at its tear-down.
void CreateHudProxy();
void DestroyHudProxy();
TaskObject* GetHudProxy();

// How a category of sounds is paused (true) or resumed: by default through
// the sound resource manager's audio manager (nothing without one). Null
// puts the default back.
typedef void (*SoundCategoryFn)(uint32_t uCategory, bool bPause);
void SetSoundCategoryFn(SoundCategoryFn pfn);

// Whether the game's step counts as paused (the task manager's seam: the
// paused clock runs instead of the game clock).
bool IsPausedForTaskMan();
} // namespace InGameTime

namespace InGameHelper
{
void SetPaused(bool bPaused);
bool IsPaused();
bool IsPausedInNetworkMode();
} // namespace InGameHelper
