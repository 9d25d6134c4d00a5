// The gadget manager's answer to the grub manager: a forced item makes the
// gadget manager give up its gadget so the item is taken up. Installed
// while the gadgets' unit runs; the grub manager's other rows go on to
// whatever answered them before. Main thread only.
#pragma once

namespace GrubGadgetLink
{
void Install(bool bInstall);
} // namespace GrubGadgetLink
