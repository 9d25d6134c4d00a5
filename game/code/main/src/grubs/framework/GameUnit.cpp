/*
 * Defines the Game unit from its fixed GUID and the six names listed after it.
 */
#include "grubs/framework/GameUnit.h"

namespace
{
constexpr GUID c_GameUnitGuid = {0xFDBB87B6, 0x4815, 0x4BD1, {0xB7, 0xEB, 0x9C, 0x10, 0x93, 0xB8, 0x13, 0x9D}};
} // namespace

QOR_DEFINE_UNIT(Game, c_GameUnitGuid, "TaskObject", "TaskMan", "BaseManager", "BaseEntity", "ReplayMan",
                 "ResourceGroupMan")
