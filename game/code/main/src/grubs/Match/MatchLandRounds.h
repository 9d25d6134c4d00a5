// The land generation's view of the match spec: the current round's land
// fields, teams and grub placements, the alliances, the campaign and the
// mission. Installed while the match unit runs (LandRounds::SetSource).
#pragma once

class LandRoundSource;

namespace MatchSpec
{
LandRoundSource& GetLandRoundSource();
} // namespace MatchSpec
