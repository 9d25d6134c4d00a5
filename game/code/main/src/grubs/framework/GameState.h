// The game state machine: the phase the whole game is in, and the phase any
// part of the program has asked for next.
//
// A request only records a goal and sets the pending flag; the game flow
// applies it where a change is safe and announces every change to up to five
// observers. The exit goal is final: once it is the goal, later requests set
// the pending flag again but never replace it.
//
// There is one instance, made before the program's main function runs. While
// it lives it publishes its goal and pending fields to the scripts' game-state
// native, so a script's request and Request follow one rule on one pair of
// fields. Main thread only.
#pragma once

#include <cstdint>

enum eGameState : uint32_t
{
    kGameState_Boot = 0,
    kGameState_Attract = 1,
    kGameState_TrcCheck = 2,
    kGameState_FrontEnd = 3,
    kGameState_InMatch = 4,
    kGameState_Restart = 5,
    kGameState_Exit = 6,
};

class GameState
{
public:
    typedef void (*Observer)(void* pContext);
    static constexpr uint32_t kMaxObservers = 5;

    // A state machine at boot heading for attract, with a request pending.
    GameState() = default;
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    // The one instance; null only after tear-down.
    static GameState* GetInstance();

    void Request(uint32_t State);
    void Apply();
    void Lock();
    void Unlock();
    bool IsLocked() const { return m_StateLocks != 0; }
    uint32_t GetGoal() const { return m_Goal; }
    uint32_t GetCurrent() const { return m_Current; }
    bool IsPending() const { return m_bPending; }

    // The index of the entry (an existing one for the same callback and
    // context); a sixth observer is reported and refused with -1.
    int32_t AddObserver(Observer pfnCallback, void* pContext);
    // Removes the last entry with the callback, whatever its context, and
    // answers its index; -1 when there is none.
    int32_t RemoveObserver(Observer pfnCallback);
    uint32_t GetObserverCount() const { return m_ObserverCount; }

    // "kGameState_Boot" ... "kGameState_Exit"; any other value is reported
    // and named "[INVALID GAMESTATE]".
    static const char* GetName(uint32_t State);

    // Makes this instance the one the scripts' requests reach, or none.
    void PublishToScripts();
    static void WithdrawFromScripts();

private:
    struct Entry
    {
        Observer pfnCallback;
        void* pContext;
    };

    bool m_bPending = true;
    uint32_t m_Current = kGameState_Boot;
    uint32_t m_Goal = kGameState_Attract;
    int32_t m_StateLocks = 0;
    uint32_t m_ObserverCount = 0;
    Entry m_ObserverArray[kMaxObservers] = {};
};
