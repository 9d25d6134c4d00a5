// The teams of the lobby between the lobby pages' records (LobbyTeam) and
// the front end's team records (UserTeamData): a team's rival is found by
// its code among the session's rivals.
#pragma once

#include <vector>

#include "grubs/Online/LobbyProtocol.h"
#include "grubs/PlayerData/UserTeamData.h"

namespace OnlineScreens
{
LobbyTeam ToLobbyTeam(const UserTeamData& team);
// The record of a page's team; a rival code the session lacks leaves the
// team without a rival.
UserTeamData FromLobbyTeam(const LobbyTeam& team, const std::vector<XPlatform::Rival>& rivals);
} // namespace OnlineScreens
