// A found match as the search results show it: the host's name on the
// match's list button and the details of the focused match, read from the
// match description its host announced (the "MatchData" applet page).
// The page comes from another machine: a missing field reads as 0 or the
// empty name, a name is cut at kMaxName bytes, and every number is shown
// as it reads, so no page can steer what the list does.
#pragma once

#include <cstdint>
#include <string>

#include "xplatform/XPlatformHandle.h"

namespace OnlineScreens
{
struct MatchDetails
{
    static constexpr uint32_t kMaxName = 128;
    std::string hostName;
    std::string schemeName;
    uint32_t uMode = 0;
    uint32_t uSchemeHash = 0;
    uint32_t uRoundTime = 0;
    uint32_t uTurnTime = 0;
    uint32_t uWins = 0;
    uint32_t uAutoMap = 0;
    uint32_t uSlots = 0;
    uint32_t uSlotsTaken = 0;
};

MatchDetails ReadMatchDetails(const XPlatform::Docket& applet);

// The texts of the details panel, in the panel's item order.
struct DetailsTexts
{
    std::string players;     // "TextDescriptivePlayers": "taken/slots"
    const char* pszModeKey;  // "TextDescriptiveGameMode": the mode's header key, null for none
    std::string schemeKey;   // "TextDescriptiveScheme": a key or the name itself
    std::string rounds;      // "TextDescriptiveRounds"
    std::string roundTime;   // "TextDescriptiveRoundTime"
    std::string turnTime;    // "TextDescriptiveTurnTime"
    const char* pszMapKey;   // "TextDescriptiveMap"
};
// bHostOfSession: a busy session marks this machine its master (a host's
// own scheme then shows under its name).
DetailsTexts MakeDetailsTexts(const MatchDetails& details, bool bHostOfSession);
} // namespace OnlineScreens
