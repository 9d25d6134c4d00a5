#pragma once

#include <cstdint>

#include "grubs/World/WorldClock.h"
#include "grubs/framework/TaskMan.h"

// What the payload library's parts share: the contacts a payload's sensor
// reports, the world's clock and simulation flag, and the stories a drop or
// a blast opens.
namespace PayloadCommon
{
// The payload sensor's categories of the other avatar.
enum : uint32_t
{
    kCat_Landscape = 0,
    kCat_Grub = 1,
    kCat_Payload = 2,
    kCat_Obstacle = 3,
    kCat_ActiveGrub = 4,
    kCat_Barrel = 5,
    kCat_CavernBorderL = 6,
    kCat_CavernBorderR = 7,
    kCat_CavernBorderT = 8,
};
// A passing grub's contact (the handler queues it with this value), and the
// bit of a contact that carries its direction.
constexpr int32_t kContact_Passing = 0x100;
constexpr int32_t kContact_Directional = 0x10;

// Whether the world is simulating a shot (the computer player's search).
inline bool IsSimulating()
{
    return WorldIsSimulating();
}

// The game's time in milliseconds (0 before the task manager exists).
inline uint32_t GameTime()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan ? pTaskMan->GetTime() : 0;
}

// The turn's story, or the round's when the turn has none (~0 without
// either).
uint32_t BaseStory();
// A new story: the base followed by the words (a new reference).
uint32_t AddWords(uint32_t uBase, const char* pszWords);
} // namespace PayloadCommon
