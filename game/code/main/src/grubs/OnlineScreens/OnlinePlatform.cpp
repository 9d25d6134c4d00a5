/*
 * Answers what the online screens ask by forwarding it to the Platform functions, and holds the
 * two hooks that can be swapped at run time, the platform object and the clock. Callers go through
 * GetPlatform(), so the methods here run unless SetPlatform() has installed another object. No
 * finder or confab is remembered between calls: each query fetches the current one from Platform
 * again.
 */
#include "grubs/OnlineScreens/OnlinePlatform.h"

#include "analytics/XAnalyticsManager.h"
#include "grubs/Platform/Platform.h"
#include "grubs/framework/GameApp.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "xbase/Win32Timer.h"

namespace OnlineScreens
{
namespace
{
OnlinePlatform g_Bridge;
// Never null: it starts at the bridge, and SetPlatform() turns null back into the bridge, so
// GetPlatform() dereferences it without a test.
OnlinePlatform* g_pPlatform = &g_Bridge;
uint32_t (*g_pfnNow)() = nullptr;
} // namespace

XPlatform::Docket OnlinePlatform::CreatePage(const char* pszForm)
{
    return Platform::GetMatron().CreateDocket(pszForm);
}

void OnlinePlatform::SendToPortal(XPlatform::Docket& page)
{
    const XPlatform::Portal portal = Platform::GetPortal();
    if (portal.IsValid() && page.IsValid())
        portal.Send(page);
    // The caller's docket is emptied even when nothing was sent, so a page has to be created anew
    // for each send.
    page = XPlatform::Docket();
}

void OnlinePlatform::OpenFinder(const XPlatform::Docket& request, const std::vector<XPlatform::Gamer>& gamers)
{
    XtsVector<XPlatform::Gamer> list;
    for (const XPlatform::Gamer& gamer : gamers)
        list.PushBack(gamer);
    Platform::OpenFinder(Platform::GetPortal(), list, request);
}

XPlatform::Result OnlinePlatform::GetFinderResult()
{
    return Platform::GetFinder().GetResult();
}

std::vector<XPlatform::Match> OnlinePlatform::GetMatches()
{
    std::vector<XPlatform::Match> matches;
    for (const XPlatform::Match& match : Platform::GetFinder().GetMatches())
        matches.push_back(match);
    return matches;
}

uint32_t OnlinePlatform::GetFinderChangeCount()
{
    const XPlatform::Finder finder = Platform::GetFinder();
    return finder.IsValid() ? finder.GetChangeCount() : 0;
}

void OnlinePlatform::AbortFinder()
{
    Platform::GetFinder().Close();
}

void OnlinePlatform::OpenConfab(const XPlatform::Match& match)
{
    Platform::OpenConfab(Platform::GetPortal(), match);
}

XPlatform::Result OnlinePlatform::GetConfabResult()
{
    return Platform::GetConfab().GetResult();
}

void OnlinePlatform::AbortConfab()
{
    const XPlatform::Confab confab = Platform::GetConfab();
    // Only a busy confab is failed; one that has already ended keeps the result it ended with.
    if (confab.IsBusy())
        confab.Fail(XPlatform::kResult_Failure);
}

bool OnlinePlatform::IsConfabMaster()
{
    const XPlatform::Confab confab = Platform::GetConfab();
    return confab.IsBusy() && confab.IsMaster();
}

std::shared_ptr<const NetSession> OnlinePlatform::GetSession()
{
    const XPlatform::Confab confab = Platform::GetConfab();
    if (!confab.IsValid())
        return nullptr;
    // Each call makes a new wrapper, so pointers from two calls differ even while the confab is
    // the same.
    return std::make_shared<ConfabNetSession>(confab);
}

void OnlinePlatform::SetFinderCanAdvertise(bool bAdvertise)
{
    Platform::SetFinderCanAdvertise(bAdvertise);
}

void OnlinePlatform::SetNamedValue(const char* pszName, const char* pszValue)
{
    Platform::SetNamedValue(pszName, pszValue);
}

void OnlinePlatform::EndSessionAndSearch()
{
    Platform::SetStateFlags();
}

void OnlinePlatform::LogAnalytics(const char* pszName, const char* pszGroup)
{
    GameApp* pApp = GameApp::Get();
    if (!pApp)
        return;
    if (!pApp->GetAnalyticsManager())
        pApp->StartAnalytics(0, nullptr);
    // The manager is asked for again after the start, and the event is dropped if there is still
    // none.
    if (IXAnalyticsManager* pAnalytics = pApp->GetAnalyticsManager())
        pAnalytics->LogCustom(pszName, pszGroup, false);
}

void OnlinePlatform::OpenJoinPopup()
{
    FeJoinPopup::Open();
}

OnlinePlatform& GetPlatform()
{
    return *g_pPlatform;
}

void SetPlatform(OnlinePlatform* pPlatform)
{
    g_pPlatform = pPlatform ? pPlatform : &g_Bridge;
}

uint32_t Now()
{
    return g_pfnNow ? g_pfnNow() : QorGetMilliseconds();
}

void SetClock(uint32_t (*pfnNow)())
{
    g_pfnNow = pfnNow;
}
} // namespace OnlineScreens
