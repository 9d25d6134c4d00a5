// The input record of a grub: the 13 logical inputs its player steers it
// with, in a property-input block (value, state byte with levels and edges,
// and a live bit per input). All grubs share one channel table that feeds
// the logical GUI input channels "WalkLeftRight", "Jump", "EquipPanel" and
// "ToggleGadget1" to "ToggleGadget10" into inputs 0 to 12; every other
// channel is ignored. The table is built from the input system's channel
// names at the first event a grub handles. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/framework/PropertyInput.h"

enum eGrubInput : uint32_t
{
    kGrubInput_WalkLeftRight = 0,
    kGrubInput_Jump = 1,
    kGrubInput_EquipPanel = 2,
    // ToggleGadget1 .. ToggleGadget10: the weapon panel's hot keys 0 to 9.
    kGrubInput_ToggleGadget1 = 3,
    kGrubInput_ToggleGadget10 = 12,
    kGrubInput_Count = 13,
};

using GrubInputRecord = PropertyInput<kGrubInput_Count>;

// Applies one GUI event to a grub's record (an unmapped channel changes
// nothing; a channel index of 83 or more is reported and ignored). Always
// false: the event goes on to the other links of the node.
bool HandleGrubInputEvent(GrubInputRecord& rInput, const PropertyInputEvent& rEvent);

// The shared table (for tests: a channel's input, 255 for none; and the
// table forgotten so the next event builds it again).
uint8_t GetGrubInputOfChannel(int32_t nChannel);
void ForgetGrubInputChannels();

// Pressed or held: level bit 0 or 2. Newly pressed: edge bit 5 or 7.
inline bool IsGrubInputHeld(const GrubInputRecord& rInput, uint32_t Input)
{
    return rInput.GetState(Input).IsHeld();
}
inline bool IsGrubInputPressed(const GrubInputRecord& rInput, uint32_t Input)
{
    return rInput.GetState(Input).IsPressed();
}
