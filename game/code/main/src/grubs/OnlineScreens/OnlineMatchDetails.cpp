/*
 * Reads a host's match description into plain fields and turns those into the strings and text
 * keys of the details panel. ReadMatchDetails fetches names and numbers through two small readers
 * that supply defaults, and MakeDetailsTexts then works on the result alone, without the page.
 */
#include "grubs/OnlineScreens/OnlineMatchDetails.h"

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
    // Copies the full stored length first, then cuts at the first terminator: five bytes "ab",
    // zero, "cd" become "ab".
    std::string name(static_cast<const char*>(text), text.GetLength());
    // Only the text before a terminator counts, and no more than a name
    // holds.
    name.resize(std::min<size_t>(std::char_traits<char>::length(name.c_str()), MatchDetails::kMaxName));
    return name;
}

uint32_t ReadNumber(const XPlatform::Docket& page, const char* pszField)
{
    // The result of the read is not checked; a missing field leaves this 0 as the answer.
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
    // With 2 slots taken of 4 the text is "2/4".
    t.players = std::to_string(d.uSlotsTaken) + "/" + std::to_string(d.uSlots);
    t.pszModeKey = nullptr;
    // Modes 0 to 3 index the headers; a higher one is reported and leaves the key null, so the
    // table is never read past its end.
    if (d.uMode < 4)
        t.pszModeKey = c_apszHeaders[d.uMode];
    else
        QOR_CHECK(false, "unhandled scheme type in ScreenGameSearchHandler");
    // A player's own scheme is known by name only on the host's machine.
    t.schemeKey = d.schemeName;
    // Away from the host, hash 0 or the hash of "UserScheme" shows "Gui.Custom"; any other scheme
    // keeps the name from the page.
    if (!bHostOfSession && (d.uSchemeHash == 0 || d.uSchemeHash == Script::Token::CalcHash("UserScheme")))
        t.schemeKey = "Gui.Custom";
    t.rounds = std::to_string(d.uWins);
    t.roundTime = std::to_string(d.uRoundTime);
    t.turnTime = std::to_string(d.uTurnTime);
    t.pszMapKey = d.uAutoMap != 0 ? "Gui.Common.On" : "Gui.Common.Off";
    return t;
}
} // namespace OnlineScreens
