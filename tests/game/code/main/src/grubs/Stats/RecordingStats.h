// Recording fakes of the statistics and tally managers' seams: every call
// is kept as a line of text, in order, and installed for the fake's life.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "grubs/Stats/StatsHooks.h"

// "Name", "Name a" or "Name a b" (negative arguments are left out).
inline std::string RecordedCall(const char* pszName, long long a, long long b)
{
    // snprintf cuts longer text to 95 characters plus the terminator. Two numbers with their
    // spaces take at most 41 of these, which leaves 54 for the name.
    char sz[96];
    // The second number is tested first because it decides the two-number form: 5 and 2 give "Name
    // 5 2", 5 and -1 give "Name 5".
    if (b >= 0)
        std::snprintf(sz, sizeof(sz), "%s %lld %lld", pszName, a, b);
    else if (a >= 0)
        std::snprintf(sz, sizeof(sz), "%s %lld", pszName, a);
    else
        std::snprintf(sz, sizeof(sz), "%s", pszName);
    return sz;
}

// The constructor installs the fake and the destructor puts back what SetStatsMan returned, so
// nested fakes must be destroyed in reverse order of creation.
class RecordingStatsMan : public StatsManHooks
{
public:
    RecordingStatsMan() { m_pPrevious = SetStatsMan(this); }
    ~RecordingStatsMan() override { SetStatsMan(m_pPrevious); }

    void ClearTurnRecord() override { Add("ClearTurnRecord"); }
    // The unsigned values widen to long long, so 0xFFFFFFFF is recorded as 4294967295 and not
    // mistaken for an absent -1.
    void AddToCounter(uint32_t uCounter, uint32_t uValue) override { Add("AddToCounter", uCounter, uValue); }
    void EndTurn(uint32_t uGrubIndex) override { Add("EndTurn", uGrubIndex); }
    void AddTurnSeconds(uint32_t uGrubIndex) override { Add("AddTurnSeconds", uGrubIndex); }
    void CountShot() override { Add("CountShot"); }
    void SetInputSeen() override { Add("SetInputSeen"); }

    std::vector<std::string> m_Calls;

private:
    void Add(const char* pszName, long long a = -1, long long b = -1) { m_Calls.push_back(RecordedCall(pszName, a, b)); }
    StatsManHooks* m_pPrevious = nullptr;
};

class RecordingTallyMan : public TallyManHooks
{
public:
    RecordingTallyMan() { m_pPrevious = SetTallyMan(this); }
    ~RecordingTallyMan() override { SetTallyMan(m_pPrevious); }

    bool IsDisabled() override { return m_bDisabled; }
    void CountUse(int32_t nGrubIdent, int32_t nEquipID) override { Add("CountUse", nGrubIdent, nEquipID); }
    void TurnBegin(uint32_t uTeam, uint32_t uGrubIndex) override { Add("TurnBegin", uTeam, uGrubIndex); }
    void TurnEnd(uint32_t uTeam, uint32_t uGrubIndex) override { Add("TurnEnd", uTeam, uGrubIndex); }
    void SetWinningAlliance(uint32_t uAlliance) override
    {
        m_uWinner = uAlliance;
        Add("SetWinningAlliance", uAlliance);
    }
    // The two getters add no line to m_Calls, so expected call lists must leave them out.
    uint32_t GetWinningAlliance() override { return m_uWinner; }
    void AddRopeHook() override { Add("AddRopeHook"); }
    void CloseRopeHooks(uint32_t uTeam) override { Add("CloseRopeHooks", uTeam); }
    void SetParachuteOpened(bool bOpened) override { Add("SetParachuteOpened", bOpened ? 1 : 0); }

    std::vector<std::string> m_Calls;
    // Set by the test; it changes only the answer of IsDisabled, and calls are still recorded
    // while it is true.
    bool m_bDisabled = false;

private:
    void Add(const char* pszName, long long a = -1, long long b = -1) { m_Calls.push_back(RecordedCall(pszName, a, b)); }
    TallyManHooks* m_pPrevious = nullptr;
    // Reads as 4294967295 until SetWinningAlliance is called.
    uint32_t m_uWinner = ~0u;
};
