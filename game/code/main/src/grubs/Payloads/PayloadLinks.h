// The payloads' links into the subsystems built before them: the gadgets'
// drop seam and pool check, the match flow's pool question, the gadgets'
// payload filter, the round's cache resets and payload notices, the turn
// logic's random crates, the interaction bots' payload operations, the
// landscape objects' drops and the payload script functions. Each link
// answers its own rows and hands every other call on to the hooks that
// were installed before it. The payloads' unit installs them at start and
// removes them at stop.
#pragma once

namespace PayloadLinks
{
void Install(bool bInstall);
bool IsInstalled();
} // namespace PayloadLinks
