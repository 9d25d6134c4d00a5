// What the match asks of the player data, installed by the unit: the round
// logic's save rows (the gamers of the team slots, their credits, progress
// criteria, the save request and whether saving is idle) chained in front of
// the other round hooks, with the ranked-game question the online screens'
// choice answers; the scheme manager's save hooks (idle, a local player's
// live main data, the save request); and the score keeper's online game
// type.
#pragma once

namespace PlayerDataLinks
{
void Install(bool bInstall);
}
