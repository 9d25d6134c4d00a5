/*
 * Holds the single game-state instance and carries a phase change through in two steps: a goal is
 * recorded first, and Apply later makes it current and calls the observers. The instance and its
 * pointer are constant-initialised, so GetInstance already works while other static constructors
 * run, and the Publisher object ties the scripts' link to the program's start and end.
 */
#include "grubs/framework/GameState.h"

#include "script/ScriptNatives.h"
#include "xbase/XDebug.h"

namespace
{
const char* const kNames[] = {"kGameState_Boot",    "kGameState_Attract", "kGameState_TrcCheck", "kGameState_FrontEnd",
                              "kGameState_InMatch", "kGameState_Restart", "kGameState_Exit"};

// The fields of the published instance, as the scripts' native sees them.
Script::GameStateLink g_Link = {nullptr, nullptr};

constinit GameState g_GameState;
constinit GameState* g_pGameState = &g_GameState;

// Publishes the instance once the program starts and withdraws it at
// tear-down, so a script never writes through a destroyed instance.
struct Publisher
{
    Publisher() { g_GameState.PublishToScripts(); }
    ~Publisher()
    {
        GameState::WithdrawFromScripts();
        g_pGameState = nullptr;
    }
} g_Publisher;
} // namespace

GameState* GameState::GetInstance()
{
    return g_pGameState;
}

void GameState::Request(uint32_t State)
{
    if (State == m_Goal)
        return;
    // After an exit request, Request(kGameState_FrontEnd) leaves the goal at 6 and only sets the
    // flag.
    if (m_Goal != kGameState_Exit)
        m_Goal = State;
    m_bPending = true;
}

void GameState::Apply()
{
    // The lock is checked, not waited for: the caller has to ask IsLocked first.
    QOR_CHECK(m_StateLocks == 0, "m_StateLocks == 0");
    // Cleared before the callbacks run, so a request made by an observer stays pending for the
    // next Apply.
    m_bPending = false;
    if (m_Goal == m_Current)
        return;
    m_Current = m_Goal;
    for (uint32_t i = 0; i < m_ObserverCount; ++i)
        m_ObserverArray[i].pfnCallback(m_ObserverArray[i].pContext);
}

void GameState::Lock()
{
    ++m_StateLocks;
    QOR_CHECK(m_StateLocks >= 0, "m_StateLocks >= 0");
}

void GameState::Unlock()
{
    --m_StateLocks;
    QOR_CHECK(m_StateLocks >= 0, "m_StateLocks >= 0");
}

int32_t GameState::AddObserver(Observer pfnCallback, void* pContext)
{
    for (uint32_t i = 0; i < m_ObserverCount; ++i)
        if (m_ObserverArray[i].pfnCallback == pfnCallback && m_ObserverArray[i].pContext == pContext)
            return static_cast<int32_t>(i);
    if (!QOR_CHECK(m_ObserverCount != kMaxObservers,
                   "m_ObserverCount != sizeof(m_ObserverArray) / sizeof(m_ObserverArray[0])"))
        return -1;
    m_ObserverArray[m_ObserverCount] = {pfnCallback, pContext};
    return static_cast<int32_t>(m_ObserverCount++);
}

int32_t GameState::RemoveObserver(Observer pfnCallback)
{
    for (uint32_t i = m_ObserverCount; i-- > 0;)
    {
        if (m_ObserverArray[i].pfnCallback != pfnCallback)
            continue;
        // The last entry fills the gap, so indices handed out earlier can go stale: removing 1 of
        // 4 entries at index 1 moves the one at 3 there.
        m_ObserverArray[i] = m_ObserverArray[--m_ObserverCount];
        m_ObserverArray[m_ObserverCount] = {};
        return static_cast<int32_t>(i);
    }
    return -1;
}

const char* GameState::GetName(uint32_t State)
{
    if (State < sizeof(kNames) / sizeof(kNames[0]))
        return kNames[State];
    QOR_CHECK(false, "false");
    return "[INVALID GAMESTATE]";
}

void GameState::PublishToScripts()
{
    g_Link = {&m_Goal, &m_bPending};
    Script::SetGameStateLink(&g_Link);
}

void GameState::WithdrawFromScripts()
{
    // The link goes first, so the scripts' native is not left with one whose fields are null.
    Script::SetGameStateLink(nullptr);
    g_Link = {nullptr, nullptr};
}
