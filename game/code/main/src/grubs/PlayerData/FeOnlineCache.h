// What the online screens and the platform bridge share while the player
// is in the online menus: the kind of online game, its round type, the
// chosen match and scheme, the search settings, the local gamers taking
// part and one team per remote player of the lobby, each with a colour.
// The remote teams follow the lobby's rival list; a newcomer gets the
// least-used colour (two colours in a forts game, four otherwise). It also
// keeps the state of the team-editing screens. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Match/Scheme.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/PlayerData/UserTeamData.h"
#include "xplatform/XPlatformPlayers.h"

enum eNetGameType : int32_t
{
    kNetGame_Quick = 0,
    kNetGame_Ranked = 1,
    kNetGame_Unranked = 2,
};

namespace FeOnlineCache
{
int32_t GetGameType();
void SetGameType(int32_t nType);
int32_t GetRoundType();
void SetRoundType(int32_t nType);
XPlatform::Match GetMatch();
void SetMatch(const XPlatform::Match& match);
Scheme GetScheme();
void SetScheme(Scheme scheme);
std::vector<XPlatform::Gamer> GetGamers();
void SetGamers(const std::vector<XPlatform::Gamer>& gamers);

int32_t GetMaxWins();
void SetMaxWins(int32_t n);
int32_t GetPrivateSlots();
void SetPrivateSlots(int32_t n);
int32_t GetMinSlots();
void SetMinSlots(int32_t n);
int32_t GetPublicSlots();
void SetPublicSlots(int32_t n);
int32_t GetMaxSlots();
void SetMaxSlots(int32_t n);

// The cached team of the rival (same rival code), or null.
UserTeamData* FindTeam(const XPlatform::Rival& rival);
void RemoveTeam(const XPlatform::Rival& rival);
// Overwrites the cached team of the same rival; a colour of 255 keeps the
// cached one. A team without a cached match is ignored.
void UpdateTeam(const UserTeamData* pTeam);
// Brings the teams in step with the rivals of the current session.
void UpdateTeamsFrom(const XtsVector<XPlatform::Rival>& rivals);
void UpdateTeams();
// The least-used colour, lowest first; 255 (reported) when none is left.
uint8_t PickColourIndex();
uint32_t GetNumTeams();
const UserTeamData* GetTeam(uint32_t uIndex);
void ResetTeams();
void Clear();
} // namespace FeOnlineCache

void FeSetEditTeam(UserTeamData* pTeam);
UserTeamData* FeGetEditTeam();
void FeSetEditTeamIndex(int32_t nIndex);
int32_t FeGetEditTeamIndex();
// The stable whose loadout the team screens edit (owned by the user data
// cache), null when none is being edited.
void FeSetEditStable(UserStableData* pStable);
UserStableData* FeGetEditStable();
void FeSetEditLoadout(const UserStableLoadout& loadout);
UserStableLoadout& FeGetEditLoadout();
void FeResetTeamEdit();
