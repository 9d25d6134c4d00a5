// The round logic's grub rows: the placer's placement and teleport-in, the
// grub statistics' match set-up, a live grub of the winning team for the
// winner camera and the winners' victory speech. Installed while the grubs'
// unit runs; every other row of the round's hooks keeps its default.
#pragma once

namespace GrubRoundLink
{
// Installs the link (false: the previous hooks again, when the link is in).
void Install(bool bInstall);
} // namespace GrubRoundLink
