// The teams' speech manager's view of the round: team facts from the match
// specification, grubs through the grub tracker and the team logic, the
// current grub from the turn statistics; and the grubs' speech events
// passed on to it. Installed while the grubs' unit is started.
#pragma once

namespace GrubGroupManLink
{
// Installs the link (false: the defaults again, when the link is in).
void Install(bool bInstall);
} // namespace GrubGroupManLink
