/*
 * Feeds the grub's GUI inputs through one channel map that the whole file shares. The map is
 * filled from the binding table, and forgetting it makes the next look-up fill it again.
 */
#include "grubs/Grubs/GrubInputRecord.h"

namespace
{
// The ten hot keys follow on without a gap: "ToggleGadget7" becomes 3 + 6 = 9, and the last, 12,
// is 3 + 9.
const InputChannelBinding kGrubInputBindings[] = {
    {"WalkLeftRight", kGrubInput_WalkLeftRight},
    {"Jump", kGrubInput_Jump},
    {"EquipPanel", kGrubInput_EquipPanel},
    {"ToggleGadget1", kGrubInput_ToggleGadget1 + 0},
    {"ToggleGadget2", kGrubInput_ToggleGadget1 + 1},
    {"ToggleGadget3", kGrubInput_ToggleGadget1 + 2},
    {"ToggleGadget4", kGrubInput_ToggleGadget1 + 3},
    {"ToggleGadget5", kGrubInput_ToggleGadget1 + 4},
    {"ToggleGadget6", kGrubInput_ToggleGadget1 + 5},
    {"ToggleGadget7", kGrubInput_ToggleGadget1 + 6},
    {"ToggleGadget8", kGrubInput_ToggleGadget1 + 7},
    {"ToggleGadget9", kGrubInput_ToggleGadget1 + 8},
    {"ToggleGadget10", kGrubInput_ToggleGadget10},
};

InputChannelMap g_GrubInputMap;
} // namespace

bool HandleGrubInputEvent(GrubInputRecord& rInput, const PropertyInputEvent& rEvent)
{
    return HandlePropertyInputEvent(rInput, g_GrubInputMap, kGrubInputBindings, rEvent);
}

uint8_t GetGrubInputOfChannel(int32_t nChannel)
{
    // A look-up may come before any event, so the map is built here too.
    if (!g_GrubInputMap.IsBuilt())
        g_GrubInputMap.Build(kGrubInputBindings, sizeof(kGrubInputBindings) / sizeof(kGrubInputBindings[0]));
    return g_GrubInputMap.SlotOf(nChannel);
}

void ForgetGrubInputChannels() { g_GrubInputMap.Invalidate(); }
