// Network time: keeps the game clocks of every machine of an online match
// in step. The machine whose player has the turn announces each step it
// begins with a "Frame" page (lead mode); the others follow (tail mode):
// they stop when they have caught up with the last announced step, run
// slower while their reserve of announced steps (the lading) is below a
// target (the delay) and up to 10 % faster while it is above. The delay
// grows while a follower keeps running dry and shrinks after it has held a
// comfortable reserve for 100 steps in a row.
//
// A module of free functions over one state struct; a test holds one per
// simulated machine and selects it with SetState.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Online/NetSeams.h"

namespace NetTime
{
enum eMode : uint32_t
{
    kMode_Real = 0, // rate 1.0, between turns
    kMode_Lead = 1, // announce each step; rate 1.0
    kMode_Tail = 2, // follow the announced steps
    kMode_Free = 3, // run at full speed to the announced end of a turn
    kMode_Stop = 4, // rate 0
    kMode_Count
};

constexpr uint32_t kStep = 33;
constexpr uint32_t kHistory = 100;
constexpr float kMaxRate = 1.1f;

struct State
{
    std::shared_ptr<const NetSession> session;
    NetClocks* pClocks = nullptr; // null: the installed clocks
    uint32_t uMode = kMode_Real;
    void (*pfnHandler)(State&, uint32_t uClock) = nullptr;
    float fRate = 1.0f;
    uint32_t uLastMark = 0;
    uint32_t uTail = 0;
    uint32_t uLading = 0;
    uint32_t uLastFrame = 0;
    uint32_t uMinDelay = 2;
    uint32_t uCurDelay = 31;
    uint32_t uMaxDelay = 60;
    uint32_t aHistory[kHistory] = {};
    uint32_t uRating = 0;
    // Real time before which a stalled follower does not grow the delay.
    uint32_t uNextEval = 0;
};

// Selects the state the functions work on (null: the program's own);
// returns the one selected before.
State* SetState(State* pState);
State& GetState();

void Init(std::shared_ptr<const NetSession> session);
void Init(const XPlatform::Confab& confab);
void Done();
void SetMode(uint32_t uMode);
// Once per logical step, after the network game's own step: TakeFrames
// then PumpClock. The network game calls the two apart, so the frames are
// counted before it moves the turn's input pages.
void Pump();
// Counts the "Frame" pages that wait.
void TakeFrames();
// Moves the clock on the frames counted: the mode's step and the waiting
// indicator.
void PumpClock();
void SetRate(float fRate);
void Pump_Lead(State& rState, uint32_t uClock);
void Pump_Tail(State& rState, uint32_t uClock);

// The rate for a lading and a delay: below the delay in proportion, at the
// delay or one above it 1.0, further above 1/30 faster per step of
// reserve, at most 1.1.
float RateFor(uint32_t uLading, uint32_t uDelay);
} // namespace NetTime
