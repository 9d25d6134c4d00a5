// The online play's answers to the turn logic's online seam: a team's turn
// begins and ends in the network game, the session's state, and presence
// published for the players of this machine. Installed while the online
// unit runs. Main thread only.
#pragma once

namespace OnlineLinks
{
void Install(bool bOn);
} // namespace OnlineLinks
