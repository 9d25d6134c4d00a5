/*
 * Forwards tally events to the application's analytics manager, which is looked up on each call;
 * without an application or a manager the event is dropped. Get hands out the installed sink or
 * else the default one.
 */
#include "grubs/PlayerData/TallyAnalytics.h"

#include "analytics/XAnalyticsManager.h"
#include "grubs/framework/GameApp.h"

namespace
{
IXAnalyticsManager* Manager()
{
    GameApp* pApp = GameApp::Get();
    return pApp ? pApp->GetAnalyticsManager() : nullptr;
}

TallyAnalytics g_Default;
TallyAnalytics* g_pSink = nullptr;
} // namespace

void TallyAnalytics::Event(const char* pszName, const char* pszCategory)
{
    if (IXAnalyticsManager* p = Manager())
        p->LogCustom(pszName, pszCategory, false);
}

void TallyAnalytics::Counter(const char* pszName, const char* pszKey)
{
    if (IXAnalyticsManager* p = Manager())
        p->LogLevelCounter(pszName, pszKey, false);
}

void TallyAnalytics::Average(const char* pszName, const char* pszKey, int32_t nValue, bool bFlag)
{
    if (IXAnalyticsManager* p = Manager())
        p->LogLevelAverage(pszName, pszKey, nValue, bFlag);
}

TallyAnalytics* TallyAnalytics::Set(TallyAnalytics* pSink)
{
    // The old pointer may be null, meaning the default; passing it back to Set restores that
    // state. The sink is not owned, so it must outlive its installation.
    TallyAnalytics* pOld = g_pSink;
    g_pSink = pSink;
    return pOld;
}

TallyAnalytics& TallyAnalytics::Get() { return g_pSink ? *g_pSink : g_Default; }
