// What the online screens ask of the platform: pages made from the matron's
// dictionary and sent through the portal (their tickets dropped), the
// game's finder and confab (opened, watched, aborted), advertising, the
// lobby's session, analytics events and the join pop-up. The game's own
// answers go through the platform bridge (Platform.h); tests install an
// object of their own to see every request and to answer for the platform.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "grubs/Online/NetSession.h"
#include "xplatform/XPlatformServices.h"

namespace OnlineScreens
{
class OnlinePlatform
{
public:
    virtual ~OnlinePlatform() = default;
    // A new page of the matron's dictionary (empty for an unknown form).
    virtual XPlatform::Docket CreatePage(const char* pszForm);
    // Sends the page through the portal; the ticket is not kept.
    virtual void SendToPortal(XPlatform::Docket& page);
    // The finder: a finder request still under way is aborted first.
    virtual void OpenFinder(const XPlatform::Docket& request, const std::vector<XPlatform::Gamer>& gamers);
    // kResult_Success without a finder.
    virtual XPlatform::Result GetFinderResult();
    virtual std::vector<XPlatform::Match> GetMatches();
    virtual uint32_t GetFinderChangeCount();
    // The finder's method failed unless it ended.
    virtual void AbortFinder();
    virtual void OpenConfab(const XPlatform::Match& match);
    // kResult_Success without a confab.
    virtual XPlatform::Result GetConfabResult();
    virtual void AbortConfab();
    // The session is busy and this machine is its master.
    virtual bool IsConfabMaster();
    // The confab as the lobby and the network game use it (null without
    // a confab).
    virtual std::shared_ptr<const NetSession> GetSession();
    virtual void SetFinderCanAdvertise(bool bAdvertise);
    virtual void SetNamedValue(const char* pszName, const char* pszValue);
    // The session and the search both failed unless they ended.
    virtual void EndSessionAndSearch();
    // An analytics event of the game's own (a manager made when none runs).
    virtual void LogAnalytics(const char* pszName, const char* pszGroup);
    // The join pop-up over the online cache's match.
    virtual void OpenJoinPopup();
};

OnlinePlatform& GetPlatform();
// Null puts the bridge's back.
void SetPlatform(OnlinePlatform* pPlatform);

// Engine milliseconds (QorGetMilliseconds) unless a test sets a clock.
uint32_t Now();
void SetClock(uint32_t (*pfnNow)());
} // namespace OnlineScreens
