#include "grubs/Stats/StatsHooks.h"

namespace
{
const StatsMatchInfo c_DefaultInfo;
const StatsMatchInfo* g_pInfo = &c_DefaultInfo;

StatsMan g_DefaultStats;
StatsMan* g_pStats = nullptr;
TallyMan g_DefaultTally;
TallyMan* g_pTally = nullptr;
} // namespace

void SetStatsMatchInfo(const StatsMatchInfo* pInfo) { g_pInfo = pInfo ? pInfo : &c_DefaultInfo; }
const StatsMatchInfo& GetStatsMatchInfo() { return *g_pInfo; }

StatsMan* SetStatsMan(StatsMan* pMan)
{
    StatsMan* pOld = g_pStats;
    g_pStats = pMan;
    return pOld;
}
StatsMan& GetStatsMan() { return g_pStats ? *g_pStats : g_DefaultStats; }

TallyMan* SetTallyMan(TallyMan* pMan)
{
    TallyMan* pOld = g_pTally;
    g_pTally = pMan;
    return pOld;
}
TallyMan& GetTallyMan() { return g_pTally ? *g_pTally : g_DefaultTally; }
