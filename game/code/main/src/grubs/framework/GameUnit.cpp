#include "grubs/framework/GameUnit.h"

namespace
{
constexpr GUID c_GameUnitGuid = {0x6A0E3C52, 0x1B7D, 0x4F2A, {0x9C, 0x41, 0x3D, 0x8E, 0x55, 0x07, 0xB2, 0x19}};
} // namespace

QOR_DEFINE_UNIT(Game, c_GameUnitGuid, "TaskObject", "BaseManager", "BaseEntity", "TaskMan", "ReplayMan",
                 "ResourceGroupMan")
