// An equipment list that the weapon panel shows in place of the current
// team's stock (an equipment filter points at it): one entry per item.
#pragma once

#include <cstdint>

#include "grubs/framework/EquipEnum.h"

struct EquipListEntry
{
    uint8_t m_bCanChoose = 0;
    uint32_t m_RoundAmmo = 0;
    uint32_t m_Ammo = 0;
    int32_t m_Value = -1;
    uint8_t m_Flag = 0;
};
static_assert(sizeof(EquipListEntry) == 20, "a list entry");

struct EquipList
{
    uint32_t m_Count = 0;
    EquipListEntry m_Entries[kEquip_Max];
};
