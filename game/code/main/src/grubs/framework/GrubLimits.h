// How many grubs the game holds at most. Every layer keeps its grubs in
// fixed arrays of these sizes (the match spec's records, the team logic, the
// statistics, the world's services, the landscape's placement, the grubs and
// the gadgets), so they live here, below all of them.
#pragma once

#include <cstdint>

namespace GrubLimits
{
// The grubs of one team.
constexpr uint32_t kMaxGrubsPerTeam = 16;
// The grubs of a whole round, every team's together: the round-wide grub
// indices run from 0 to kMaxGrubsPerRound - 1.
constexpr uint32_t kMaxGrubsPerRound = 16;
} // namespace GrubLimits
