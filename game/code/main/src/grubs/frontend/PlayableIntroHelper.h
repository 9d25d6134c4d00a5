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

// False (logged, nothing changed that the caller must undo) when the intro
// cannot be read or the player has no gamer: the caller then goes on
// without the intro and does not ask for the match.
bool Start(uint32_t uPeep);
void Finish(uint32_t uPeep);
// The guest players claimed for the intro's other teams.
uint32_t GetGuestCount();
uint32_t GetGuest(uint32_t uIndex);
} // namespace PlayableIntroHelper
