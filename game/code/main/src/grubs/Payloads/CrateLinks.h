// The crates' answers behind the seams their neighbours left: the turn
// flow's crate count and table questions, what the crate bots ask of
// crates, grubs, teams, scripts and tallies, and what the physics handlers
// ask of grubs and crates. Each is chained over what was installed before.
#pragma once

namespace CrateLinks
{
void Install(bool bInstall);
}
