// The turn logic's and the explosions' seams that reach the cameras, the
// story engine, the screen effects and the backgrounds, and the round's
// starting zoom the camera manager asks for: subsystems the match
// sees, built after the callers that ask for them. The match unit installs
// them when the program starts (and turnsim, which starts the same units);
// each call goes to the round's manager when there is one and does nothing
// without it. Main thread only.
#pragma once

namespace TurnLinks
{
// Installs (true) or takes back (false) the turn director, turn world and
// explosion camera links and the round's camera zoom; installing twice, or
// taking back what another installed since, changes nothing.
void Install(bool bInstall);
} // namespace TurnLinks
