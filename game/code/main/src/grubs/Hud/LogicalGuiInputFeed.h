// Match input into the logical GUI input. Until the HUD's chain of GUI nodes
// carries the GUI's input events to the links, they come straight from the
// user manager: a target on the local player of the team whose turn it is
// keeps the channel values of each step, and after the step's poll every
// change becomes the event the GUI would send (press 13 or 15 at 0.9 either
// way, end 14 and then click 16 or 17 once the level falls back, a value
// change 12; the pointer position channels only change), offered to the
// channels with that player's GUI user. Main thread only.
#pragma once

#include <cstdint>

namespace LogicalGuiInput
{
// Moves the feed to the local player (peep) uPeep; an index at or beyond
// the user manager's peep limit leaves the feed on nobody. The channels start
// released, so a key already held when the turn begins presses once.
void SetFeedPeep(uint32_t uPeep);
// The peep fed from, UserMan::kInvalidPeep for none.
uint32_t GetFeedPeep();
// The events of the values handed in since the last flush (nothing without a
// peep or with a peep that has no GUI user).
void FlushFeed();
// The step's update of the logical GUI input: the poll, then the feed.
void Update(uint32_t Step);
} // namespace LogicalGuiInput
