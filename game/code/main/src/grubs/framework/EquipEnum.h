// The equipment rows: every weapon and utility a team can hold has an index
// 0 .. kEquip_Max - 1, and its name is also the name of its tweak file. Each
// row also names the gadget kind that is equipped for it, the payload kind it
// puts into play and its category (weapon or utility).
//
// The table lives here, below the gadgets, because the tweak data reads the
// names; the gadgets add the pool and enabled checks (grubs/Gadgets).
#pragma once

#include <cstdint>

// Gadget kinds: one gadget object per kind serves every row naming it.
enum eGadget : int32_t
{
    kGadget_Null = 0,
    kGadget_ClimbingRope,
    kGadget_Girder,
    kGadget_JetPack,
    kGadget_Teleport,
    kGadget_PassTurn,
    kGadget_Surrender,
    kGadget_Drill,
    kGadget_Parachute,
    kGadget_LightningStrike,
    kGadget_Projectile,
    kGadget_BombDrop,
    kGadget_Toss,
    kGadget_Shotgun,
    kGadget_AutomaticFire,
    kGadget_Kamikaze,
    kGadget_Homing,
    kGadget_RandomStrike,
    kGadget_BaseballBat,
    kGadget_Prod,
    kGadget_FlameFist,
    kGadget_UnpoweredProjectile,
    kGadget_BlowTorch,
    kGadget_GrubSelect,
    kGadget_Hammer,
    kGadget_BomberBird,
    kGadget_TeleSwap,
    kGadget_TeleShield,
    kGadget_WaterPistol,
    kGadget_CrateStrike,
    kGadget_SecondaryDropGadget,
    kGadget_Knockout,
    kGadget_Telekinesis,
    kGadget_ExplosionTool,
    kGadget_UFO,
    kGadget_Wrench,
    kGadget_StickUp,
    kGadget_MagnetToss,
    kGadget_MoleToss,
    kGadget_PlugHoleToss,
    kGadget_PoisonGun,
    kGadget_Max // 41: also "no gadget"
};

// The payload kinds the rows name (the payload manager's pools are indexed
// by the same values).
enum ePayload : int32_t
{
    kPayload_None = 0,
    kPayload_Bazooka = 1,
    kPayload_HomingMissile = 2,
    kPayload_Grenade = 3,
    kPayload_ClusterBomb = 4,
    kPayload_ScatterBomb = 5,
    kPayload_FlameOrb = 6,
    kPayload_Yak = 7,
    kPayload_MegaGrenade = 8,
    kPayload_RocketYak = 9,
    kPayload_PetrolBomb = 10,
    kPayload_NapalmStrike = 13,
    kPayload_Doomsday = 14,
    kPayload_RagingBison = 15,
    kPayload_SentryGun = 16,
    kPayload_Monolith = 17,
    kPayload_BunkerBuster = 18,
    kPayload_Mine = 19,
    kPayload_Dynamite = 20,
    kPayload_AirStrike = 21,
    kPayload_Tortoise = 22,
    kPayload_Skunk = 23,
    kPayload_Mole = 24,
    kPayload_Electromagnet = 25,
    kPayload_FlameThrower = 26,
    kPayload_Poison = 27,
    // Named, but no payload manager pool serves it.
    kPayload_BomberBirdGrenade = 28,
    kPayload_WaterBomb = 29,
    kPayload_WaterStrike = 30,
    kPayload_HealthCrate = 31,
    kPayload_WeaponCrate = 32,
    kPayload_UtilityCrate = 33,
    kPayload_CoinCrate = 34,
    kPayload_Barrel = 35,
    kPayload_PlugHole = 36,
    kPayload_Explosion = 37,
    kPayload_Max = 38
};

enum eEquip : int32_t
{
    kEquip_Nothing = 0,
    kEquip_Bazooka,
    kEquip_HomingMissile,
    kEquip_Grenade,
    kEquip_ClusterBomb,
    kEquip_ScatterBomb,
    kEquip_Shotgun,
    kEquip_MachinePistol,
    kEquip_FlameFist,
    kEquip_FlameOrb,
    kEquip_BlowTorch,
    kEquip_Yak,
    kEquip_Kamikaze,
    kEquip_MegaGrenade,
    kEquip_BaseballBat,
    kEquip_RocketYak,
    kEquip_PetrolBomb,
    kEquip_PADDING1,
    kEquip_PADDING2,
    kEquip_NapalmStrike,
    kEquip_Doomsday,
    kEquip_RagingBison,
    kEquip_SentryGun,
    kEquip_Monolith,
    kEquip_BunkerBuster,
    kEquip_Mine,
    kEquip_Tortoise,
    kEquip_Skunk,
    kEquip_Mole,
    kEquip_Dynamite,
    kEquip_AirStrike,
    kEquip_Prod,
    kEquip_Electromagnet,
    kEquip_ClimbingRope,
    kEquip_Girder,
    kEquip_JetPack,
    kEquip_Teleport,
    kEquip_PassTurn,
    kEquip_Surrender,
    kEquip_PneumaticDrill,
    kEquip_Parachute,
    kEquip_LightningStrike,
    kEquip_FlameThrower,
    kEquip_PoisonGun,
    kEquip_GrubSelect,
    kEquip_PADDING3,
    kEquip_Hammer,
    kEquip_PADDING4,
    kEquip_BomberBird,
    kEquip_Teleswap,
    kEquip_WaterBomb,
    kEquip_WaterPistol,
    kEquip_WaterStrike,
    kEquip_PlugHole,
    kEquip_Telekinesis,
    kEquip_UFO,
    kEquip_Wrench,
    kEquip_Teleshield,
    kEquip_Knockout,
    kEquip_CrateStrike,
    kEquip_StickUp,
    kEquip_Max // 61: also "no item"
};

// Category bits of a row; the padding rows have neither.
constexpr uint32_t kEquipCategory_Weapon = 1;
constexpr uint32_t kEquipCategory_Utility = 2;

namespace EquipEnum
{
// The row's name; "[unknown equip]" outside 0 .. kEquip_Max - 1.
const char* GetEquipName(int32_t nIndex);
// The first row whose name equals the text without regard to case;
// kEquip_Max when none does (or for null).
int32_t GetEquipFromName(const char* pszName);
// The row's columns. Each reports "(0 <= EquipID) && (EquipID < kEquip_Max)"
// for a value outside the table and answers the "no item" value (no gadget,
// no payload, no category).
int32_t GetGadget(int32_t EquipID);
int32_t GetPayload(int32_t EquipID);
uint32_t GetCategory(int32_t EquipID);
bool IsWeapon(int32_t EquipID);
bool IsUtility(int32_t EquipID);

// The payload kind's name, as tweak data and scripts write it;
// "[unknown payload]" for 11, 12 and values outside 0 .. 38, "kPayload_Max"
// for 38.
const char* GetPayloadTypeName(int32_t Kind);
// The first kind 0 .. 37 whose name equals the text without regard to case
// (11 and 12 compare as "[unknown payload]"); kPayload_Max when none does.
int32_t GetPayloadTypeFromName(const char* pszName);
// Whether the row's gadget sends something from the grub's launch point
// (a shot, a throw, a rope) and so needs launch data: the aimed and direct
// fire gadgets, the throws and the climbing rope.
bool Launches(int32_t EquipID);
// The round a gun gadget's hit explodes with: the story words are
// "Payload <round>", and the story data must describe it (the data build
// checks every gun row's round). Null for a gadget kind that fires none.
const char* GetGunRound(int32_t Gadget);
} // namespace EquipEnum
