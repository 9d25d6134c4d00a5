/*
 * Default implementations behind the network code's interfaces, forwarding to the task manager,
 * application, snapshots and analytics. The clocks can be swapped at run time through one
 * program-wide pointer, which starts at the built-in defaults.
 */
#include "grubs/Online/NetSeams.h"

#include "analytics/XAnalyticsManager.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/TaskMan.h"
#include "xapp/Qor3dAppBase.h"
#include "xapp/TaskManager.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"

bool NetClocks::GetGameTime(uint32_t& uTime)
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    // On failure uTime is left as the caller had it, so the result must be tested first.
    if (!pTaskMan)
        return false;
    uTime = pTaskMan->GetTime();
    return true;
}

uint32_t NetClocks::GetRealTime()
{
    return QorGetMilliseconds();
}

void NetClocks::SetTimeScale(float fScale)
{
    // The cast also yields null when there is no application, so the scale is then ignored.
    if (auto* pApp = dynamic_cast<QorHelp::Qor3dAppBase*>(QorHelp::QorAppBase::GetApp()))
        pApp->SetTimeScale(fScale);
}

namespace
{
NetClocks g_DefaultClocks;
NetClocks* g_pClocks = &g_DefaultClocks;
} // namespace

NetClocks& GetNetClocks()
{
    return *g_pClocks;
}

NetClocks* SetNetClocks(NetClocks* pClocks)
{
    NetClocks* pOld = g_pClocks;
    // The pointer is never null, which lets GetNetClocks dereference it unchecked. It does not own
    // the clocks: the caller must keep them alive while installed.
    g_pClocks = pClocks ? pClocks : &g_DefaultClocks;
    return pOld;
}

void NetSyncHooks::RequestSave(DataSnapshot& rSnapshot, uint16_t uFlags)
{
    rSnapshot.RequestSave(uFlags);
}

void NetSyncHooks::RequestLoad(DataSnapshot& rSnapshot)
{
    rSnapshot.RequestLoad();
}

bool NetSyncHooks::IsQueued(const DataSnapshot& rSnapshot)
{
    return rSnapshot.IsQueued();
}

void NetSyncHooks::ReportDesyncs(const char* pszLabel)
{
    if (GameApp* pApp = GameApp::Get())
        if (IXAnalyticsManager* pAnalytics = pApp->GetAnalyticsManager())
            pAnalytics->LogCustom(pszLabel, "Desyncs", false);
}

int32_t NetSyncHooks::RandInt(int32_t n)
{
    return QorGraphicRandInt(n);
}

NetSyncHooks& GetDefaultNetSyncHooks()
{
    static NetSyncHooks s_Hooks;
    return s_Hooks;
}
