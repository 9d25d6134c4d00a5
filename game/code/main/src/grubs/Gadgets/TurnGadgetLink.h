// The turn logic's way to the gadget manager and its grub select helper:
// the gadgets sit above the match flow, so they give the turn logic's
// gadget seam its answers. Installed at the gadgets unit's start and taken
// away at its stop. Main thread only.
#pragma once

namespace TurnGadgetLink
{
void Install(bool bInstall);
} // namespace TurnGadgetLink
