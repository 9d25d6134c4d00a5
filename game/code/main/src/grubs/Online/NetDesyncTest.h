// Test hooks of the network game (game options), for runs that check the
// repair of a desynchronised match: "OnlineDesyncTurn" <n> changes one
// grub's health by 1 on the machines that are not the session's master at
// the end of turn n; "OnlineDesyncLand" <n> cuts one small crater there
// only, deep inside the land where nothing stands, so that only the
// landscape differs. Both are read once per match; without them nothing
// happens. Main thread only.
#pragma once

#include <cstdint>

namespace NetDesyncTest
{
// The options read again (a new match).
void Reset();
// Turn n (counted from 1) has ended on this machine; bMaster tells whether
// it masters the session. Logs what it changed.
void TurnEnded(uint32_t uTurn, bool bMaster);
} // namespace NetDesyncTest
