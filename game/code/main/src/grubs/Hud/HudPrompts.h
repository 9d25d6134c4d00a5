// The five gadget prompt slots of the logical GUI input's prompt bar
// (gadget, aim, fuse time, target, grub select): each a shown flag, and a
// count of the changes so a prompt bar can tell when to redraw. The bar
// that draws them comes later; the slots keep what the gadgets ask for.
#pragma once

#include <cstdint>

namespace HudPrompts
{
inline constexpr uint32_t kSlots = 5;

// A slot of 5 or more is ignored.
void SetShown(uint32_t uSlot, bool bShown);
bool IsShown(uint32_t uSlot);
uint32_t GetChangeCount();
void Reset();
} // namespace HudPrompts
