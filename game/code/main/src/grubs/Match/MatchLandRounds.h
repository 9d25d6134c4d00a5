// The land generation's view of the match spec: the current round's land
// fields, teams and grub placements, the alliances, the campaign and the
// mission. Installed while the match unit runs (LandRounds::SetSource); the
// live round the land generation fills goes back into the match spec.
#pragma once

class LandRoundSource;

namespace MatchSpec
{
LandRoundSource& GetLandRoundSource();
// Writes the land generation's live round (the land fields, the teams and
// the grubs' placements and start points) into the match spec's live round,
// where the placer and the round read it.
void StoreLandLiveRound();
} // namespace MatchSpec
