// The grub placer's use of the target helper: the placer (below the
// gadgets) makes the helper through the registry and works it through these
// rows. Installed while the gadgets' unit is started.
#pragma once

namespace GrubPlacerTargetLink
{
// Installs the link (false: the defaults again, when the link is in).
void Install(bool bInstall);
} // namespace GrubPlacerTargetLink
