// What the world services read of the game task manager: whether the
// computer player is simulating a shot (presentation and activity changes
// return at once then) and the game clock (the simulation's own while it
// simulates).
#pragma once

#include <cstdint>

bool WorldIsSimulating();
uint32_t WorldGameTime();
