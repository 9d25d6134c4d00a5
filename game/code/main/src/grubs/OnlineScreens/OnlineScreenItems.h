// The items the online screens' handlers find by name in their layouts
// (dotted paths below each screen). The data build checks the generated
// layout against this table: a name a handler needs and the layout lacks
// stops the build instead of leaving a screen that silently does nothing.
#pragma once

namespace OnlineScreens
{
// One screen's name with the item paths its handler looks up. The list carries no length, so a
// reader has to walk it up to the nullptr, and every list below must keep that as its last entry.
struct ScreenItems
{
    const char* pszScreen;
    const char* const* ppszItems; // null-terminated
};

inline constexpr const char* c_apszOnlineItems[] = {"QuickGame",        "RankedGame", "CustomGame", "CreateRankedGame",
                                                    "CreatePlayerGame", "OnlineParty", "Back",      nullptr};
inline constexpr const char* c_apszQuickItems[] = {"PlayerSlot", "Deathmatch", "Reduz", "Classic", "Back", nullptr};
inline constexpr const char* c_apszRankedItems[] = {"PlayerSlot", "GameMode", "MaxPlayers", "XPRange", "Search", "Back",
                                                    nullptr};
// Scheme and its child Scheme.TextValue are both listed because the handler uses both: the first
// as the source of button events, the second as the text that shows the chosen scheme.
inline constexpr const char* c_apszUnrankedItems[] = {"PlayerSlot", "GameMode",         "MaxPlayers", "XPRange", "MaxWins",
                                                      "Scheme",     "Scheme.TextValue", "Search",     "Back",    nullptr};
// Required of two layouts, ScreenCreateMatch and CreatePlayerMatch, as one handler serves both. An
// item added here must therefore exist in each of them.
inline constexpr const char* c_apszCreateItems[] = {"PlayerSlot", "GameMode", "Players",  "FriendSlots",
                                                    "Scheme",     "Scheme.TextValue",     "Turn",     "Wins",
                                                    "Teleport",   "Continue", "Back",     nullptr};
inline constexpr const char* c_apszSearchItems[] = {"TextGameType", "TextGameMode", "TextDescriptive", "Back", nullptr};
// The eight result rows count from 0 without padding, while the lobby's player slots count from
// 01, so a name built from an index needs a different form for each screen.
inline constexpr const char* c_apszResultItems[] = {
    "SearchResult0",          "SearchResult1",           "SearchResult2",          "SearchResult3",
    "SearchResult4",          "SearchResult5",           "SearchResult6",          "SearchResult7",
    "ArrowUp",                "ArrowDown",               "Back",                   "TextDescriptivePlayers",
    "TextDescriptiveGameMode", "TextDescriptiveScheme",  "TextDescriptiveRounds",  "TextDescriptiveRoundTime",
    "TextDescriptiveTurnTime", "TextDescriptiveMap",     nullptr};
inline constexpr const char* c_apszLobbyItems[] = {
    "TextHeader", "TextSubHeader01", "TextSubHeader02", "Scheme", "Scheme.TextDescriptive", "Round", "Turn", "Wins",
    "Teleport", "RandomMap", "Start", "Back", "PlayerSlot01", "PlayerSlot02", "PlayerSlot03", "PlayerSlot04", nullptr};
// Every slot of the lobby holds these.
inline constexpr const char* c_apszLobbySlotItems[] = {"TextDescriptive", "BoxReadyGreen",   "BoxReadyRed",
                                                       "TextReady",       "BoxChatMute",     "BoxChatInactive",
                                                       "BoxChatActive",   "BoxChatText",     "BoxPadX",
                                                       "BoxPadXBG",       nullptr};
inline constexpr const char* c_apszMuteListItems[] = {"Button0", "Button1", "Button2", "Button3", "Back", "GrubMesh", nullptr};
// Every row of the mute list holds these.
inline constexpr const char* c_apszMuteRowItems[] = {"TextDescriptive", "ChatMute", "ChatInActive", "ChatActive", nullptr};

// Ties each screen to its list. The lobby slot and mute row lists are not in this table, because
// their paths start at a slot or a row and not at a screen; walking the table alone does not cover
// them.
inline constexpr ScreenItems c_aScreenItems[] = {
    {"ScreenOnline", c_apszOnlineItems},
    {"ScreenQuickGame", c_apszQuickItems},
    {"ScreenRankedGame", c_apszRankedItems},
    {"ScreenCustomGameOptions", c_apszUnrankedItems},
    {"ScreenCreateMatch", c_apszCreateItems},
    {"CreatePlayerMatch", c_apszCreateItems},
    {"ScreenGameSearch", c_apszSearchItems},
    {"ScreenResultGame", c_apszResultItems},
    {"ScreenNetworkGameLobby", c_apszLobbyItems},
    {"ScreenMuteList", c_apszMuteListItems},
};
} // namespace OnlineScreens
