/*
 * Keeps the prompt flags and their change count in one state shared by all callers.
 */
#include "grubs/Hud/HudPrompts.h"

namespace
{
bool g_abShown[HudPrompts::kSlots] = {};
uint32_t g_uChanges = 0;
} // namespace

namespace HudPrompts
{
void SetShown(uint32_t uSlot, bool bShown)
{
    // Asking for the state a slot already has does not count as a change.
    if (uSlot >= kSlots || g_abShown[uSlot] == bShown)
        return;
    g_abShown[uSlot] = bShown;
    ++g_uChanges;
}

bool IsShown(uint32_t uSlot)
{
    return uSlot < kSlots && g_abShown[uSlot];
}

uint32_t GetChangeCount()
{
    return g_uChanges;
}

void Reset()
{
    for (bool& b : g_abShown)
        b = false;
    ++g_uChanges;
}
} // namespace HudPrompts
