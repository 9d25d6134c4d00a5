/*
 * Ends the activity held in a grub's slot and sets the slot to -1, so a repeated call does
 * nothing.
 */
#include "grubs/InGame/HudGrubActivity.h"

#include "grubs/Hud/HudGrubScreenData.h"
#include "grubs/World/ActivityMan.h"

void HudEndGrubActivity(HudGrubScreenData& rData, uint32_t uSlot)
{
    if (uSlot >= HudGrubScreenData::kSlots || rData.m_ActivityKey[uSlot] == -1)
        return;
    if (ActivityMan* pActivities = ActivityMan::GetInstance())
        pActivities->EndActivity(rData.m_ActivityKey[uSlot]);
    rData.m_ActivityKey[uSlot] = -1;
}
