// Property modes and simulation ranges.
//
// The game changes its simulated state in three kinds of step: the fixed
// 33 ms logical step, the per-frame graphical step and the computer player's
// look-ahead, which plays candidate shots on the live objects and puts them
// back. The mode says which step is running; during the look-ahead the
// simulation ranges are the memory blocks the simulation has declared its
// own (each object's snapshot data). Everything here is static storage on
// the game thread: no allocation, no locks.
#pragma once

#include <cstdint>

namespace Property
{
enum Mode : uint32_t
{
    kMode_Outside = 0,    // no step runs: loading, front end, between steps
    kMode_Logical = 1,    // inside the logical step
    kMode_Graphical = 2,  // inside the graphical step
    kMode_Simulation = 3, // inside the computer player's step
};

constexpr uint32_t g_ItemLimit = 256;

// One registered range [m_Head, m_Tail).
struct Item
{
    const void* m_Head;
    const void* m_Tail;
};

extern uint32_t g_Mode;
extern uint32_t g_HackMode;
extern uint32_t g_ItemCount;
extern Item g_ItemArray[g_ItemLimit];

// Every change passes through kMode_Outside; switching between two step
// modes is reported (and done). The range registry is emptied in every case.
void SetMode(uint32_t Mode);
// Records [Head, Tail) for the current simulation step. An identical range
// is kept once; each registered range sharing a byte with it is reported.
// With 256 ranges recorded a new one is reported and dropped.
void Register(const void* Head, const void* Tail);
// True only in kMode_Simulation, for an address inside a registered range.
bool IsRegistered(const void* Address);
void BeginHack();
void EndHack();
} // namespace Property
