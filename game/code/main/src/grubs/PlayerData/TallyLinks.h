// The round's tally rows answered by the match's tallies (its start and
// start time, its winner, its close, the frozen flag) and by the player
// data (whether a gamer already has the match's unlock, the mission scores
// kept under "CampaignList"), chained in front of the other round hooks.
#pragma once

#include <cstdint>

namespace TallyLinks
{
void Install(bool bInstall);
// Whether the gamer completed the round's mission for the first time.
bool IsFirstCompletion(uint64_t uGamer);
}
