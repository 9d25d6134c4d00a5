#include "grubs/framework/EquipEnum.h"

namespace
{
// In index order; the padding rows keep the numbering that saved state and
// data files use.
const char* const kEquipNames[kEquip_Max] = {
    "Nothing",      "Bazooka",       "HomingMissile", "Grenade",        "ClusterBomb", "ScatterBomb",
    "Shotgun",      "MachinePistol", "FlameFist",     "FlameOrb",       "BlowTorch",   "Yak",
    "Kamikaze",     "MegaGrenade",   "BaseballBat",   "RocketYak",      "PetrolBomb",  "PADDING1",
    "PADDING2",     "NapalmStrike",  "Doomsday",      "RagingBison",    "SentryGun",   "Monolith",
    "BunkerBuster", "Mine",          "Tortoise",      "Skunk",          "Mole",        "Dynamite",
    "AirStrike",    "Prod",          "Electromagnet", "ClimbingRope",   "Girder",      "JetPack",
    "Teleport",     "PassTurn",      "Surrender",     "PneumaticDrill", "Parachute",   "LightningStrike",
    "FlameThrower", "PoisonGun",     "GrubSelect",    "PADDING3",       "Hammer",      "PADDING4",
    "BomberBird",   "Teleswap",      "WaterBomb",     "WaterPistol",    "WaterStrike", "PlugHole",
    "Telekinesis",  "UFO",           "Wrench",        "Teleshield",     "Knockout",    "CrateStrike",
    "StickUp"};
} // namespace

namespace EquipEnum
{
const char* GetEquipName(int32_t nIndex)
{
    return nIndex >= 0 && nIndex < kEquip_Max ? kEquipNames[nIndex] : "[unknown equip]";
}
} // namespace EquipEnum
