// The activity the HUD holds for a grub slot of its screen record, given
// back: the record lives below the world's activity table, so the HUD
// manager's side ends it here.
#pragma once

#include <cstdint>

struct HudGrubScreenData;

// Nothing for an empty slot (or a slot beyond the record's 16); otherwise
// the activity manager ends the slot's activity and the slot is emptied,
// also while the computer player simulates a shot (the manager then keeps
// the activity).
void HudEndGrubActivity(HudGrubScreenData& rData, uint32_t uSlot);
