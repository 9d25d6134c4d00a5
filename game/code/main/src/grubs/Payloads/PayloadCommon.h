#pragma once

#include <cstdint>
#include <cstring>

#include "grubs/World/WorldClock.h"
#include "grubs/framework/TaskMan.h"

class BasePayload;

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
// The round's count of turns played (0 without round statistics).
uint32_t RoundTurnCount();
// A scripted run's log hears the line once a turn (ruNotedTurn keeps the
// turn it last did), so that a run shows what a payload did; the computer
// player's trials do nothing for real and note nothing.
void NoteOncePerTurn(uint32_t& ruNotedTurn, const char* pszLine);

// The fuse-warning scene for the time left (ms): "TimedPayload<n>" with n
// the seconds (time left + 200) / 1000, the payload as its actor; nothing
// while simulating or without the director.
int32_t WarningSeconds(uint32_t uTimeLeft);
void PlayTimedScene(BasePayload& rActor, uint32_t uTimeLeft);

// A kind's own snapshot words, written in front of its base's block one
// 32-bit field at a time (floats by their bits, flags as 0 or 1), so the
// image holds no padding and reads back the same on every machine.
template <class T>
void PutField(uint8_t*& p, const T& v)
{
    static_assert(sizeof(T) == 4, "a snapshot word");
    std::memcpy(p, &v, 4);
    p += 4;
}
template <class T>
void GetField(const uint8_t*& p, T& v)
{
    static_assert(sizeof(T) == 4, "a snapshot word");
    std::memcpy(&v, p, 4);
    p += 4;
}
} // namespace PayloadCommon
