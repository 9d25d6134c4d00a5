// The online play's answers to the turn logic's online seam: a team's turn
// begins and ends in the network game, the session's state, and presence
// published for the players of this machine; and the task manager's
// network game input pumps (the lead's page applied, this step's sent);
// and the game flow's network game (an online match is one with an open
// network game; the match spec sent by the master and awaited by all).
// Installed while the online unit runs. Main thread only.
#pragma once

namespace OnlineLinks
{
void Install(bool bOn);
} // namespace OnlineLinks
