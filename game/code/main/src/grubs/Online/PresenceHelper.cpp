/*
 * Keeps one presence mode for the whole program and turns modes, standings and front-end areas
 * into the fixed strings the platform receives. SetMode only stores a number; nothing is sent
 * until Publish looks up its name and hands it to the current Links for one gamer. The other
 * setters send their named value at once. All sending goes through g_pLinks, so SetLinks redirects
 * every path together.
 */
#include "grubs/Online/PresenceHelper.h"

#include <cstdio>
#include <string>

#include "grubs/Platform/Platform.h"
#include "xbase/XDebug.h"

namespace PresenceHelper
{
int32_t m_PresenceMode = kPresenceModeMax;

namespace
{
// Indexed by mode number, so the order matters: mode 0 publishes "Idle" and mode 8
// "OnlinePlayerMatch".
const char* const c_apszModes[kPresenceModeMax] = {
    "Idle",          "FrontEnd",        "PuzzleMission",  "CampaignMission",   "TrainingMission",
    "CampaignBoss",  "LocalDeathmatch", "LocalFortMatch", "OnlinePlayerMatch", "OnlineRankedMatch",
    "PlayableIntro", "DLCMissionPuzzle"};
const char* const c_apszAreas[kFrontEndAreaCount] = {
    "FrontEndGeneral",          "FrontEndCustomiseTeam", "FrontEndTeamUniform",
    "FrontEndLandscapeEditor",  "FrontEndLeaderboards",  "FrontEndVersusMenu",
    "FrontEndMultiplayerLobby", "FrontEndReplayMenu",    "FrontEndCredits"};
const char* const c_apszStatus[kMultiplayerStatusMax] = {"StatusWinning", "StatusDrawing", "StatusLosing"};

Links g_DefaultLinks;
Links* g_pLinks = &g_DefaultLinks;
} // namespace

void Links::SetNamedValue(const char* pszName, const char* pszValue)
{
    Platform::SetNamedValue(pszName, pszValue);
}

void Links::SendPresence(const XPlatform::Gamer& gamer, const char* pszMode)
{
    gamer.SetOnlinePresence(pszMode);
}

void SetLinks(Links* pLinks)
{
    // Only the pointer is kept, so the caller's object has to outlive its use here.
    g_pLinks = pLinks ? pLinks : &g_DefaultLinks;
}

const char* GetModeName(int32_t nMode)
{
    return nMode >= 0 && nMode < kPresenceModeMax ? c_apszModes[nMode] : nullptr;
}

void SetMode(int32_t nMode)
{
    QOR_CHECK(nMode < kPresenceModeMax, "Mode < kPresenceModeMax");
    m_PresenceMode = nMode;
}

void Publish(const XPlatform::Gamer& gamer)
{
    QOR_CHECK(gamer.IsValid(), "Gamer.IsValid()");
    const char* pszMode = GetModeName(m_PresenceMode);
    // The starting value 12 equals the table size, so GetModeName gives null and publishing before
    // any SetMode ends here.
    if (!QOR_CHECK(pszMode, "m_PresenceMode < kPresenceModeMax"))
        return;
    if (gamer.IsValid())
        g_pLinks->SendPresence(gamer, pszMode);
}

void SetMultiplayerStatus(uint32_t uStatus)
{
    if (!QOR_CHECK(uStatus < kMultiplayerStatusMax, "Status < kMultiplayerStatusMax"))
        return;
    g_pLinks->SetNamedValue("MultiplayerStatus", c_apszStatus[uStatus]);
}

void SetSinglePlayerCategory(const char* pszCategory)
{
    // A null category sends the bare word "Category".
    const std::string value = std::string("Category") + (pszCategory ? pszCategory : "");
    g_pLinks->SetNamedValue("SinglePlayerCategory", value.c_str());
}

void SetSinglePlayerLevelNumber(int32_t nNumber)
{
    // The longest value, "-2147483648", takes 11 characters and a terminator, so 16 bytes hold any
    // number.
    char szNumber[16];
    std::snprintf(szNumber, sizeof szNumber, "%d", nNumber);
    g_pLinks->SetNamedValue("SinglePlayerLevelNumber", szNumber);
}

void SetFrontEndArea(uint32_t uIndex)
{
    if (!QOR_CHECK(uIndex < kFrontEndAreaCount, "Index < kFrontEndAreaCount"))
        return;
    g_pLinks->SetNamedValue("FrontEndArea", c_apszAreas[uIndex]);
}
} // namespace PresenceHelper
