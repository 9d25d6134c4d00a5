// The grub's way to the gadget manager: the grubs sit below the gadgets,
// so the gadgets give the grub's gadget seam its answers (equip, process,
// deselect). Installed at the gadgets unit's start and taken away at its
// stop. Main thread only.
#pragma once

namespace GrubGadgetLink
{
void Install(bool bInstall);
} // namespace GrubGadgetLink
