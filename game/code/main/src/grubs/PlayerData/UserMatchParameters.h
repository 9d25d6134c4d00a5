// Where the front end assembles a match before it starts: the list of up
// to four teams taking part (g_MatchTeamData), the chosen scheme, the
// round type and a few settings, from which the match spec is
// built: header, alliances (teams of one colour play as one), rounds with
// the scheme's values, equipment, theme and landscape seeds, and every
// team with its looks and grubs. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Match/Scheme.h"
#include "grubs/PlayerData/UserTeamData.h"
#include "xplatform/XPlatformPlayers.h"

inline constexpr uint32_t kMaxTeamsPerRound = 4;

struct MatchTeamData
{
    uint8_t NumTeams = 0;
    uint8_t NumAlliances = 0;
    UserTeamData Teams[kMaxTeamsPerRound];
};
extern MatchTeamData g_MatchTeamData;

namespace UserMatchParameters
{
void ClearTeams();
// False (reported) when the list is full. The team plays as a human team;
// a team without a colour gets the first free one.
bool AddTeam(const UserTeamData& team);
void AddGamerTeam(const XPlatform::Gamer& gamer, const UserTeamData& team);
void AddGuestTeam(const UserTeamData& team, uint32_t uGuestPeep, const XPlatform::Gamer& host);
// A computer team always takes the first free colour.
void AddAITeam(const UserTeamData& team, const char* pszCharacter, uint32_t uTokenFirst, uint32_t uTokenSecond);
void SetTeamData(uint32_t uSlot, const UserTeamData& team);
// Removing a gamer's (or remote player's) slot also removes the guests he
// brought; later slots move up.
void RemoveSlot(uint32_t uSlot);

bool IsSlotInUse(uint32_t uSlot);
const UserTeamData* GetTeamData(uint32_t uSlot);
XPlatform::Gamer GetSlotGamer(uint32_t uSlot);
XPlatform::Rival GetSlotRival(uint32_t uSlot);
bool IsSlotAI(uint32_t uSlot);
bool IsSlotGuest(uint32_t uSlot);
XPlatform::Gamer GetGuestHost(uint32_t uSlot);
uint32_t GetSlotGuestPeep(uint32_t uSlot);
XString GetSlotName(uint32_t uSlot);
uint32_t GetSlotNumGrubs(uint32_t uSlot);
void SetSlotNumGrubs(uint32_t uSlot, uint32_t uCount);
const UserMatchGrub* GetSlotGrub(uint32_t uSlot, uint32_t uGrub);

// A team's colour, its light and its dark variant (red, green, blue,
// alpha); an index above 3 is reported and gives white.
struct TeamColour
{
    const uint8_t* pColour;
    const uint8_t* pLight;
    const uint8_t* pDark;
};
TeamColour GetSlotColour(uint32_t uSlot);
// The colour of the alliance'th distinct colour in slot order.
TeamColour GetAllianceColour(uint32_t uAlliance);

void UpdateAlliances();
// The lowest colour no team uses (two colours in forts rounds, four
// otherwise); when all are used, the slot modulo the colour count.
uint8_t FirstFreeColour(uint32_t uSlot);
uint32_t CountColours();

void SetScheme(const Scheme& scheme);
const Scheme& GetScheme();
void ClearScheme();
uint32_t GetRoundType();
void SetRoundType(uint32_t uType);
int32_t GetRoundKind();
void SetRoundKind(int32_t nKind);
// True: every round plays on a generated landscape (the lobby publishes it
// as "AutoMap").
bool GetRandomMap();
void SetRandomMap(bool bRandom);
uint8_t GetSessionSlots();
void SetSessionSlots(uint8_t uSlots);

// The rounds a match of the alliances needs for one to win: alliances x
// (rounds to win - 1) + 1. Rounds to win that would need more rounds than
// the match spec holds are lowered until they fit, with a report.
uint32_t RoundsForAlliances(uint32_t uAlliances, uint32_t& uRoundsToWin);

bool IsThemeShared(uint32_t uThemeHash);
// How the graphical stream is seeded for the draws of a build (the clock
// unless a test or a scripted run fixes it).
void SetDrawSeedSource(uint32_t (*pfnSeed)());
// The match spec from the list: needs it dead, leaves it locked.
void BuildMatchSpec(bool bNetworkGame);
void RebuildTeams();
// Single-player missions load their match spec from a file, then write
// the player's team (slot 0) into match team 0: its looks, and the names,
// classes and badges of the grubs both have.
void WriteSinglePlayerTeam();
// The same looks; then the peep's stable names match team 0's grubs that
// are not vital: the first untaken stable grub of the grub's class, else
// the first untaken soldier, else a made-up name.
void WriteSinglePlayerGrubNames(uint32_t uPeep);
// What the versus set-up's start does for the "QuickVersus" option: the
// main gamer's current loadout and that many computer stables offered in
// normal rounds (playing as "Veteran"), the first built-in deathmatch
// scheme, the match spec built. False when there is no main gamer, no
// scheme or the match spec is in use.
bool BuildQuickVersus(uint32_t uComputerTeams);
// An invited gamer's team: his cached stable (as the name filter left it,
// else read from his save), its current loadout (the first grubs when it
// has none), added as his team. False (reported) when the portal does not
// list the gamer.
bool AddInvitedTeam(uint64_t uGamerCode);
} // namespace UserMatchParameters
