// The playable intro: the first mission a new gamer plays straight from the
// title (or any player replays from help and options). Start loads the
// intro's match spec, binds the player to its first team and claims a
// guest player for each further team; the caller then asks the game state
// for the match. Finish, back in the front end, lets the guests go and
// records that the gamer has played the intro.
#pragma once

#include <cstdint>

namespace PlayableIntroHelper
{
// The intro's match spec as the storage sees it once its folder is
// mounted as "level".
inline constexpr const char* kLevelFolder = "common:/Missions/PlayableIntro";
inline constexpr const char* kScriptsFolder = "common:/Scripts";
inline constexpr const char* kSpecFile = "level:/PlayableIntro";
// The score keeper's kind and the presence mode of the intro's match.
inline constexpr uint32_t kScoreKind = 5;
inline constexpr int32_t kPresenceMode = 10;

// False (logged; the roots, the team list and the stable's lock as they
// were) when the intro cannot be read, or the player has no gamer or no
// stable: the caller then goes on without the intro and does not ask for
// the match. Otherwise the player's stable stays locked until Finish.
bool Start(uint32_t uPeep);
// Lets the guests go and the stable's lock; for a valid, active player
// with a gamer it records the intro as played and asks for a save.
void Finish(uint32_t uPeep);
// The guest players claimed for the intro's other teams.
uint32_t GetGuestCount();
uint32_t GetGuest(uint32_t uIndex);
} // namespace PlayableIntroHelper
