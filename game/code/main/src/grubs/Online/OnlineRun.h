// The scripted online run: the game option "OnlineRun" ("host" or "join")
// plays a scripted match against another game process over the platform's
// local target, with no lobby screen in between. It does what the lobby
// does when a match starts: the host announces a match through the finder
// and the joiner discovers it and joins; once the session holds two running
// rivals each side locks it, orders the rivals by match team (the master's
// rival is team 0), syncs the session's logins into the players, gives each
// player its team's slot and opens the network game. The game flow then
// loads the level on the host (marked as a network match, so its match description says
// so), sends the match spec from the master and awaits it everywhere.
//
// While an online run plays, the input script steps by the game time (a
// simulated step reads the same time on every machine), and the network
// game is closed and the session's logins let go when the run ends.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/Online/NetSession.h"
#include "grubs/framework/GameFlowHooks.h"
#include "xplatform/XPlatformPlayers.h"

namespace OnlineRun
{
// Seconds a side waits for the other before the run fails.
constexpr uint32_t kWaitSeconds = 40;
// The most "OnlineRunInputWait" may ask: a wait of a whole step would stop
// the run keeping the game's pace.
constexpr uint32_t kMaxInputWaitMs = 20;

// One step of the run at the front end's idle step, answered as the game
// flow asks (GameFlowHooks::kOnlineRun_*). The first call reads the option;
// a run asked of it answers Waiting until the session is formed and the
// network game open, then Host or Join once, and None after.
int32_t Step();
// The host's level has loaded: it is the network match.
void LevelLoaded();
// The match is over: the network game closed, the logins let go.
void Finish();
// Back to "not read yet" (tests, and a run that ended).
void Reset();

// The session's rivals in match team order: the master's device first, then
// the others by device code, each device's rivals by rival code.
std::vector<XPlatform::Rival> OrderByTeam(const std::vector<XPlatform::Rival>& rivals, uint64_t uMasterDevice);
// The players seated as the lobby seats them, the match teams in that
// order: the local gamer's player is made when the front end made none
// (and players left without a gamer go), then LobbyMatch's seating. False
// (logged) when a rival is left without its team's player.
bool SeatRivals(const NetSession& session, const XPlatform::Gamer& localGamer);
} // namespace OnlineRun
