// The equipment rows: every weapon and utility a team can hold has an index
// 0 .. kEquip_Max - 1, and its name is also the name of its tweak file.
#pragma once

#include <cstdint>

constexpr int32_t kEquip_Max = 61;

namespace EquipEnum
{
// The row's name; "[unknown equip]" outside 0 .. kEquip_Max - 1.
const char* GetEquipName(int32_t nIndex);
} // namespace EquipEnum
