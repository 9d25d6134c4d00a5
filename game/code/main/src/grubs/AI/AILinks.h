// The computer player's links into the subsystems built before it: the
// round logic's computer-player rows, the turn logic's, the physics'
// simulated contacts, the task manager's simulation clock and the payloads'
// simulated drops. Each link answers its own rows and hands every other
// call on to the hooks installed before it. The unit installs them at start
// and removes them at stop.
#pragma once

namespace AILinks
{
void Install(bool bInstall);
bool IsInstalled();
} // namespace AILinks
