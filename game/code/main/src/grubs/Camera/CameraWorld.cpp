/*
 * Answers the cameras' questions about the world through one global hooks pointer, which starts at
 * a built-in object. That object asks the installed stats and activity sources on each call and
 * falls back to fixed defaults where a function is null. Replacing the hooks bypasses the sources
 * without clearing them, so they answer again once the built-in object is back.
 */
#include "grubs/Camera/CameraWorld.h"

#include "grubs/framework/TaskMan.h"
#include "qorhelp/IXCamera.h"
#include "qorhelp/IXRenderManager.h"
#include "qorhelp/QorAppBase.h"
#include "xapp/Qor3dAppBase.h"

namespace
{
CameraStatsSource g_Stats;
CameraActivitySource g_Activities;

// The installed sources over the plain defaults.
class SourceHooks : public CameraWorldHooks
{
public:
    float GetLandscapeWidth() override { return g_Stats.pfnLandscapeWidth ? g_Stats.pfnLandscapeWidth() : 0.0f; }
    float GetLandscapeHeight() override
    {
        return g_Stats.pfnLandscapeHeight ? g_Stats.pfnLandscapeHeight() : 0.0f;
    }
    float GetWaterLevel() override { return g_Stats.pfnWaterLevel ? g_Stats.pfnWaterLevel() : 0.0f; }
    bool GetActivitiesAtLevel(int32_t nLevel, const TrackableHandle** ppOwners, uint32_t* puCount) override
    {
        // Without an installed function the outputs are not written, so callers should set them
        // beforehand.
        return g_Activities.pfnGetActivitiesAtLevel &&
               g_Activities.pfnGetActivitiesAtLevel(nLevel, ppOwners, puCount);
    }
};

SourceHooks g_Default;
CameraWorldHooks* g_pHooks = &g_Default;

QorHelp::Qor3dAppBase* CurrentApp()
{
    // Null both without an application and when it is not a Qor3dAppBase.
    return dynamic_cast<QorHelp::Qor3dAppBase*>(QorHelp::QorAppBase::GetApp());
}
} // namespace

uint32_t CameraWorldHooks::GetTime()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan ? pTaskMan->GetTime() : 0;
}

bool CameraWorldHooks::GetScreenSize(float* pfWidth, float* pfHeight)
{
    QorHelp::Qor3dAppBase* pApp = CurrentApp();
    IXRenderManager* pRender = pApp ? pApp->GetRenderManager() : nullptr;
    const XDisplaySettings* pSettings = pRender ? pRender->GetDisplaySettings() : nullptr;
    // A zero size counts as no screen, which lets GetViewFactor divide by the height.
    if (!pSettings || pSettings->uWidth == 0 || pSettings->uHeight == 0)
        return false;
    *pfWidth = float(pSettings->uWidth);
    *pfHeight = float(pSettings->uHeight);
    return true;
}

IXCamera* CameraWorldHooks::GetAppCamera()
{
    QorHelp::Qor3dAppBase* pApp = CurrentApp();
    return pApp ? pApp->GetCamera() : nullptr;
}

CameraWorldHooks* SetCameraWorldHooks(CameraWorldHooks* pHooks)
{
    // The built-in object is reported as null, so passing the result back later restores exactly
    // the earlier state. The pointer is only stored: the hooks must outlive their installation.
    CameraWorldHooks* pPrevious = g_pHooks == &g_Default ? nullptr : g_pHooks;
    g_pHooks = pHooks ? pHooks : &g_Default;
    return pPrevious;
}

CameraWorldHooks& GetCameraWorldHooks()
{
    return *g_pHooks;
}

void SetCameraStatsSource(const CameraStatsSource& source)
{
    // Replaces the whole set; a function left null in the new source goes back to its default even
    // if the old one had it.
    g_Stats = source;
}

void SetCameraActivitySource(const CameraActivitySource& source)
{
    g_Activities = source;
}
