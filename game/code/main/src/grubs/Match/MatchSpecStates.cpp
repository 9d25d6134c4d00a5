/*
 * Drives the match spec through its phases by changing one shared state, with a round index kept
 * beside it. The order is begin, match, one or more rounds, final, end; each sync step is
 * optional, and the match and each round must be locked before the next phase opens.
 */
#include "grubs/Match/MatchSpec.h"
#include "xbase/XDebug.h"

namespace
{
uint32_t g_SpecTag = 0;
} // namespace

namespace MatchSpec
{
void Begin()
{
    QOR_CHECK(g_State == kState_Dead, "g_State == kState_Dead");
    g_Ms.m_CurrentRound = -1;
    g_State = kState_Init;
}

void OpenMatch()
{
    QOR_CHECK(g_State == kState_Init, "g_State == kState_Init");
    g_Ms.m_Match.MatchFlags.SetCount(kMaxMatchFlags);
    g_State = kState_Match_Open;
}

void SyncMatch()
{
    QOR_CHECK(g_State == kState_Match_Open, "g_State == kState_Match_Open");
    g_State = kState_Match_Sync;
}

void LockMatch()
{
    QOR_CHECK((g_State == kState_Match_Open) || (g_State == kState_Match_Sync),
              "(g_State == kState_Match_Open) || (g_State == kState_Match_Sync)");
    g_State = kState_Match_Lock;
}

void OpenRound()
{
    QOR_CHECK((g_State == kState_Match_Lock) || (g_State == kState_Round_Lock),
              "(g_State == kState_Match_Lock) || (g_State == kState_Round_Lock)");
    g_State = kState_Round_Open;
    // The index rests at -1 before the first round, so successive calls after Begin give 0, 1, 2.
    g_Ms.m_CurrentRound = g_Ms.m_CurrentRound == -1 ? 0 : g_Ms.m_CurrentRound + 1;
}

void SyncRound()
{
    QOR_CHECK(g_State == kState_Round_Open, "g_State == kState_Round_Open");
    g_State = kState_Round_Sync;
}

void LockRound()
{
    QOR_CHECK((g_State == kState_Round_Open) || (g_State == kState_Round_Sync),
              "(g_State == kState_Round_Open) || (g_State == kState_Round_Sync)");
    g_State = kState_Round_Lock;
}

void OpenFinal()
{
    QOR_CHECK(g_State == kState_Round_Lock, "g_State == kState_Round_Lock");
    g_State = kState_Final_Open;
}

void SyncFinal()
{
    QOR_CHECK(g_State == kState_Final_Open, "g_State == kState_Final_Open");
    g_State = kState_Final_Sync;
}

void End()
{
    QOR_CHECK((g_State == kState_Final_Open) || (g_State == kState_Final_Sync),
              "(g_State == kState_Final_Open) || (g_State == kState_Final_Sync)");
    g_State = kState_Dead;
}

// Unlike End, this accepts any state; the round index stays as it was until Begin resets it.
void Kill() { g_State = kState_Dead; }

void Restart()
{
    // With the match still locked, the next OpenRound starts again at round 0.
    g_Ms.m_CurrentRound = -1;
    g_State = kState_Match_Lock;
}

// Lets OpenRound reuse an index: 2 drops to 1, then opens as 2 again.
void RewindRound() { g_Ms.m_CurrentRound = g_Ms.m_CurrentRound - 1; }
bool IsActive() { return g_State != kState_Dead; }
eState GetState() { return g_State; }
void SetState(eState State) { g_State = State; }
uint32_t GetSpecTag() { return g_SpecTag; }
void SetSpecTag(uint32_t Tag) { g_SpecTag = Tag; }
} // namespace MatchSpec
