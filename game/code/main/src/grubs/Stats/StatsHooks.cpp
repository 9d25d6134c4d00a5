/*
 * Keeps the installed match facts and managers, with static defaults behind them so the getters
 * can return references without a null case. Nothing is owned here: an installed object must stay
 * alive until it is replaced.
 */
#include "grubs/Stats/StatsHooks.h"

namespace
{
const StatsMatchInfo c_DefaultInfo;
const StatsMatchInfo* g_pInfo = &c_DefaultInfo;

StatsManHooks g_DefaultStats;
// Null stands for the default, which lets the setter return null for it.
StatsManHooks* g_pStats = nullptr;
TallyManHooks g_DefaultTally;
TallyManHooks* g_pTally = nullptr;
} // namespace

void SetStatsMatchInfo(const StatsMatchInfo* pInfo) { g_pInfo = pInfo ? pInfo : &c_DefaultInfo; }
const StatsMatchInfo& GetStatsMatchInfo() { return *g_pInfo; }

StatsManHooks* SetStatsMan(StatsManHooks* pMan)
{
    StatsManHooks* pOld = g_pStats;
    g_pStats = pMan;
    return pOld;
}
StatsManHooks& GetStatsMan() { return g_pStats ? *g_pStats : g_DefaultStats; }

TallyManHooks* SetTallyMan(TallyManHooks* pMan)
{
    TallyManHooks* pOld = g_pTally;
    g_pTally = pMan;
    return pOld;
}
TallyManHooks& GetTallyMan() { return g_pTally ? *g_pTally : g_DefaultTally; }
