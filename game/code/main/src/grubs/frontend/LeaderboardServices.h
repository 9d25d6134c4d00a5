// What the leaderboards screens need of the rest of the game: the
// platform's pages and tickets (through the matron and the portal), its
// configuration (the "LeaderboardInfo" block the target file carries), the
// millisecond clock, the gamer of a GUI user (in a match, a guest's host),
// the game state, the mission being played, the highlight sound, and the
// player's presence. The default answers through the game's own services;
// tests install fakes.
#pragma once

#include <cstdint>

#include "xbase/XString.h"
#include "xplatform/XPlatformHandle.h"
#include "xplatform/XPlatformPlayers.h"
#include "xplatform/XPlatformServices.h"

namespace Script
{
class Datum;
}

class LeaderboardServices
{
public:
    virtual ~LeaderboardServices() = default;
    // A new page of the form (an empty handle when there is no platform).
    virtual XPlatform::Docket CreatePage(const char* pszForm);
    // Sends the page (the caller's handle moved in: the platform takes a
    // page whose only handle it is) through the portal; its ticket (empty
    // when nothing could be sent).
    virtual XPlatform::Gopher Send(XPlatform::Docket page);
    // The platform configuration ("LeaderboardInfo" is read from it); null
    // when there is none.
    virtual const Script::Datum* GetConfig();
    virtual uint32_t GetMilliseconds();
    // The GUI user's gamer; in a match, for a guest's user, the gamer of
    // the local player who brought the guest.
    virtual XPlatform::Gamer GetGamer(int32_t nGuiUser);
    virtual bool IsInMatch();
    virtual bool IsInFrontEnd();
    // The mission being played ("" when none).
    virtual XString GetMissionName();
    // "Fendle/Frontend/FE_HighlightShift" and the like.
    virtual void PlaySound(const char* pszSound);
    // The named value "FrontEndArea" and the gamer's presence published.
    virtual void SetFrontEndArea(const XPlatform::Gamer& gamer, const char* pszArea);

    // Null restores the default; not owned.
    static void Set(LeaderboardServices* pServices);
    static LeaderboardServices& Get();
};
