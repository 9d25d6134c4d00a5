#include "grubs/OnlineScreens/OnlineMatchDetails.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "script/ScriptToken.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"

namespace OnlineScreens
{
namespace
{
std::string ReadName(const XPlatform::Docket& page, const char* pszField)
{
    XString text;
    if (!page.GetString(pszField, text))
        return {};
    // Only the text before a terminator counts, and no more than a name
    // holds.
    const char* pszText = static_cast<const char*>(text);
    const size_t uLength = std::min<size_t>(text.GetLength(), MatchDetails::kMaxName);
    return std::string(pszText, pszText ? strnlen(pszText, uLength) : 0);
}

uint32_t ReadNumber(const XPlatform::Docket& page, const char* pszField)
{
    uint32_t u = 0;
    page.GetUint32(pszField, u);
    return u;
}
} // namespace

MatchDetails ReadMatchDetails(const XPlatform::Docket& applet)
{
    MatchDetails d;
    d.hostName = ReadName(applet, "HostName");
    d.schemeName = ReadName(applet, "SchemeName");
    d.uMode = ReadNumber(applet, "Mode");
    d.uSchemeHash = ReadNumber(applet, "SchemeHash");
    d.uRoundTime = ReadNumber(applet, "RoundTime");
    d.uTurnTime = ReadNumber(applet, "TurnTime");
    d.uWins = ReadNumber(applet, "Wins");
    d.uAutoMap = ReadNumber(applet, "AutoMap");
    d.uSlots = ReadNumber(applet, "Slots");
    d.uSlotsTaken = ReadNumber(applet, "SlotsTaken");
    return d;
}

DetailsTexts MakeDetailsTexts(const MatchDetails& d, bool bHostOfSession)
{
    static const char* const c_apszHeaders[] = {"Gui.DeathMatch.Header", "Gui.Reduz.Header", "Gui.Racing.Header",
                                                "Gui.Classic.Header"};
    DetailsTexts t;
    char szPlayers[24];
    const int nPlayers = std::snprintf(szPlayers, sizeof(szPlayers), "%u/%u", static_cast<unsigned>(d.uSlotsTaken),
                                       static_cast<unsigned>(d.uSlots));
    t.players.assign(szPlayers, nPlayers > 0 ? static_cast<size_t>(nPlayers) : 0);
    t.pszModeKey = nullptr;
    // Another machine's page names the mode: one of a later version shows
    // no mode rather than stopping the list.
    if (d.uMode < 4)
        t.pszModeKey = c_apszHeaders[d.uMode];
    else
        QorPrintf("Search results: a match of unknown mode %u shows no mode\n", static_cast<unsigned>(d.uMode));
    // A player's own scheme is known by name only on the host's machine.
    t.schemeKey = d.schemeName;
    static const uint32_t s_uUserScheme = Script::Token::CalcHash("UserScheme");
    if (!bHostOfSession && (d.uSchemeHash == 0 || d.uSchemeHash == s_uUserScheme))
        t.schemeKey = "Gui.Custom";
    t.rounds = std::to_string(d.uWins);
    t.roundTime = std::to_string(d.uRoundTime);
    t.turnTime = std::to_string(d.uTurnTime);
    t.pszMapKey = d.uAutoMap != 0 ? "Gui.Common.On" : "Gui.Common.Off";
    return t;
}
} // namespace OnlineScreens
