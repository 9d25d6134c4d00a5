// What the online lobby does around its match, apart from its screen: the
// voice slots of the lobby and its teams, the players seated by match team
// as the match is entered, the network game opened for the match and closed
// after it, the presence of this machine's players while they play and
// when they are back in the lobby, and leaving the lobby. The lobby screen
// calls these at its steps; the scripted online run (OnlineRun.h) calls
// them as a lobby would, without the screen. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "grubs/Online/NetSession.h"
#include "xplatform/XPlatformPlayers.h"

namespace LobbyMatch
{
// The lobby is entered: advertising on and four free voice slots.
void Enter();
// The teams of the match data are in, their rivals in team order: the
// slots of rivals that left are freed and every rival without one is given
// one.
void GiveVoiceSlots(const std::vector<XPlatform::Rival>& teamRivals);
// Every member as the match is entered: advertising off, the session
// locked, the session's rivals reordered so that rival i is the rival of
// match team i (given by the teams' rival codes; rivals of no team keep
// their order after them), the session's logins synced into the players
// and every player whose login is one of them given its index as its
// match slot. The rivals in that order.
std::vector<XPlatform::Rival> PrepareMatchPlayers(const NetSession& session,
                                                  const std::vector<uint64_t>& teamRivalCodes);
// The network game opened for the match (NetGame::Init with the session's
// master flag).
void StartMatch(std::shared_ptr<const NetSession> session);
// The match state is current: each of this machine's rivals plays the
// online match (presence "OnlinePlayerMatch", "OnlineRankedMatch" when
// ranked), drawing so far, published.
void MatchStarted(const NetSession& session, bool bRanked);
// Back in the front end after the match: the network game closed and the
// players without a gamer let go. A session still running an unranked
// match returns to the lobby (true): unlocked, advertising on, and this
// machine's rivals shown in the lobby again; otherwise the lobby is to be
// left (false).
bool MatchOver(const NetSession& session, bool bRanked);
// Leaving the lobby: an open network game closed and the session's logins
// let go, the session and the search failed, and this machine's rivals
// shown in the front end.
void Exit(const NetSession& session);
bool IsNetGameOpen();
// The step a simulated step of an online match reads on every machine: the
// game time over the 33 ms step (the steps counted since the match began
// differ by the stalls each machine had). A scripted match's input steps by
// it while the match plays.
uint32_t StepOfGameTime();
} // namespace LobbyMatch
