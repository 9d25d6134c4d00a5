/*
 * Answers questions about equipment items and payload kinds from two constant tables, each indexed
 * directly by its enum value. Column queries go through one range check that substitutes a
 * stand-alone "no item" row, so callers get a usable answer for a bad index as well. Searches from
 * name to index walk the tables in order and return the enum's Max value when nothing matches. No
 * state changes after start-up, and the returned names are string literals that callers never
 * free.
 */
#include "grubs/framework/EquipEnum.h"

#include "script/ScriptNumber.h"
#include "xbase/XDebug.h"

namespace
{
// One item's columns. The gadget and payload numbers are separate index spaces from the item's own
// index: the shotgun is item 6 but gadget kind 13, so the values must not be interchanged.
struct EquipRow
{
    const char* pszName;
    int32_t Gadget;
    int32_t Payload;
    uint32_t Category;
};

// Short names for the category bits, to keep the table's last column narrow.
constexpr uint32_t W = kEquipCategory_Weapon;
constexpr uint32_t U = kEquipCategory_Utility;

// In index order; the padding rows keep the numbering that saved state and
// data files use.
const EquipRow kEquipRows[kEquip_Max] = {
    {"Nothing", kGadget_Null, kPayload_None, 0},
    {"Bazooka", kGadget_Projectile, kPayload_Bazooka, W},
    {"HomingMissile", kGadget_Homing, kPayload_HomingMissile, W},
    {"Grenade", kGadget_Projectile, kPayload_Grenade, W},
    {"ClusterBomb", kGadget_Projectile, kPayload_ClusterBomb, W},
    {"ScatterBomb", kGadget_Projectile, kPayload_ScatterBomb, W},
    {"Shotgun", kGadget_Shotgun, kPayload_None, W},
    {"MachinePistol", kGadget_AutomaticFire, kPayload_None, W},
    {"FlameFist", kGadget_FlameFist, kPayload_None, W},
    {"FlameOrb", kGadget_UnpoweredProjectile, kPayload_FlameOrb, W},
    {"BlowTorch", kGadget_BlowTorch, kPayload_None, U},
    {"Yak", kGadget_Toss, kPayload_Yak, W},
    {"Kamikaze", kGadget_Kamikaze, kPayload_None, W},
    {"MegaGrenade", kGadget_Projectile, kPayload_MegaGrenade, W},
    {"BaseballBat", kGadget_BaseballBat, kPayload_None, W},
    {"RocketYak", kGadget_Toss, kPayload_RocketYak, W},
    {"PetrolBomb", kGadget_Projectile, kPayload_PetrolBomb, W},
    {"PADDING1", kGadget_Null, kPayload_None, 0},
    {"PADDING2", kGadget_Null, kPayload_None, 0},
    {"NapalmStrike", kGadget_BombDrop, kPayload_NapalmStrike, W},
    {"Doomsday", kGadget_RandomStrike, kPayload_Doomsday, W},
    {"RagingBison", kGadget_Toss, kPayload_RagingBison, W},
    {"SentryGun", kGadget_Toss, kPayload_SentryGun, W},
    {"Monolith", kGadget_BombDrop, kPayload_Monolith, W},
    {"BunkerBuster", kGadget_BombDrop, kPayload_BunkerBuster, W},
    {"Mine", kGadget_Toss, kPayload_Mine, W},
    {"Tortoise", kGadget_Toss, kPayload_Tortoise, W},
    {"Skunk", kGadget_Toss, kPayload_Skunk, W},
    {"Mole", kGadget_MoleToss, kPayload_Mole, W},
    {"Dynamite", kGadget_Toss, kPayload_Dynamite, W},
    {"AirStrike", kGadget_BombDrop, kPayload_AirStrike, W},
    {"Prod", kGadget_Prod, kPayload_None, W},
    {"Electromagnet", kGadget_MagnetToss, kPayload_Electromagnet, U},
    {"ClimbingRope", kGadget_ClimbingRope, kPayload_None, U},
    {"Girder", kGadget_Girder, kPayload_None, U},
    {"JetPack", kGadget_JetPack, kPayload_None, U},
    {"Teleport", kGadget_Teleport, kPayload_None, U},
    {"PassTurn", kGadget_PassTurn, kPayload_None, U},
    {"Surrender", kGadget_Surrender, kPayload_None, U},
    {"PneumaticDrill", kGadget_Drill, kPayload_None, U},
    {"Parachute", kGadget_Parachute, kPayload_None, U},
    {"LightningStrike", kGadget_LightningStrike, kPayload_None, U},
    {"FlameThrower", kGadget_UnpoweredProjectile, kPayload_FlameThrower, W},
    {"PoisonGun", kGadget_PoisonGun, kPayload_Poison, W},
    {"GrubSelect", kGadget_GrubSelect, kPayload_None, U},
    {"PADDING3", kGadget_Null, kPayload_None, 0},
    {"Hammer", kGadget_Hammer, kPayload_None, W},
    {"PADDING4", kGadget_Null, kPayload_None, 0},
    {"BomberBird", kGadget_BomberBird, kPayload_None, W},
    {"Teleswap", kGadget_TeleSwap, kPayload_None, U},
    {"WaterBomb", kGadget_Projectile, kPayload_WaterBomb, W},
    {"WaterPistol", kGadget_WaterPistol, kPayload_None, W},
    {"WaterStrike", kGadget_BombDrop, kPayload_WaterStrike, W},
    {"PlugHole", kGadget_PlugHoleToss, kPayload_PlugHole, U},
    {"Telekinesis", kGadget_Telekinesis, kPayload_None, U},
    {"UFO", kGadget_UFO, kPayload_None, U},
    {"Wrench", kGadget_Wrench, kPayload_None, U},
    {"Teleshield", kGadget_TeleShield, kPayload_None, U},
    {"Knockout", kGadget_Knockout, kPayload_None, W},
    {"CrateStrike", kGadget_CrateStrike, kPayload_WeaponCrate, U},
    {"StickUp", kGadget_StickUp, kPayload_None, U},
};

// Answer for an index outside the table. Its gadget is kGadget_Max, not the kGadget_Null of the
// padding rows, so a caller can tell a bad index from an empty row. With category 0 it is neither
// weapon nor utility.
const EquipRow kNoRow = {"[unknown equip]", kGadget_Max, kPayload_None, 0};

// Returns a reference into constant static data, so it stays valid for the whole run. A bad index
// is reported here once for each query, whichever column was asked for.
const EquipRow& CheckedRow(int32_t EquipID)
{
    if (!QOR_CHECK((0 <= EquipID) && (EquipID < kEquip_Max), "(0 <= EquipID) && (EquipID < kEquip_Max)"))
        return kNoRow;
    return kEquipRows[EquipID];
}
} // namespace

namespace EquipEnum
{
// Does its own range test instead of using CheckedRow, so an index such as kEquip_Max gives the
// placeholder name without a report. That suits callers that print a "no item" value.
const char* GetEquipName(int32_t nIndex)
{
    return nIndex >= 0 && nIndex < kEquip_Max ? kEquipRows[nIndex].pszName : kNoRow.pszName;
}

// Undoes GetEquipName for every row: index 3 gives "Grenade", and "grenade" gives 3 again. The
// placeholder name is not in the table, so it comes back as kEquip_Max.
int32_t GetEquipFromName(const char* pszName)
{
    if (!pszName)
        return kEquip_Max;
    for (int32_t i = 0; i < kEquip_Max; ++i)
        if (Script::Number::CompareNoCase(pszName, kEquipRows[i].pszName) == 0)
            return i;
    return kEquip_Max;
}

namespace
{
// The position of each string must equal its ePayload value, because lookups index straight into
// the array. The two nulls hold places 11 and 12, which the enum skips; without them
// "kPayload_NapalmStrike" would move from 13 to 11. The extra element makes kPayload_Max itself a
// valid index. An entry left out would still compile and leave a null at the end.
const char* const kPayloadNames[kPayload_Max + 1] = {
    "kPayload_None",
    "kPayload_Bazooka",
    "kPayload_HomingMissile",
    "kPayload_Grenade",
    "kPayload_ClusterBomb",
    "kPayload_ScatterBomb",
    "kPayload_FlameOrb",
    "kPayload_Yak",
    "kPayload_MegaGrenade",
    "kPayload_RocketYak",
    "kPayload_PetrolBomb",
    nullptr,
    nullptr,
    "kPayload_NapalmStrike",
    "kPayload_Doomsday",
    "kPayload_RagingBison",
    "kPayload_SentryGun",
    "kPayload_Monolith",
    "kPayload_BunkerBuster",
    "kPayload_Mine",
    "kPayload_Dynamite",
    "kPayload_AirStrike",
    "kPayload_Tortoise",
    "kPayload_Skunk",
    "kPayload_Mole",
    "kPayload_Electromagnet",
    "kPayload_FlameThrower",
    "kPayload_Poison",
    "kPayload_BomberBirdGrenade",
    "kPayload_WaterBomb",
    "kPayload_WaterStrike",
    "kPayload_HealthCrate",
    "kPayload_WeaponCrate",
    "kPayload_UtilityCrate",
    "kPayload_CoinCrate",
    "kPayload_Barrel",
    "kPayload_PlugHole",
    "kPayload_Explosion",
    "kPayload_Max",
};
} // namespace

const char* GetPayloadTypeName(int32_t Kind)
{
    // The range tests must precede the null test, which already reads the array.
    if (Kind < 0 || Kind > kPayload_Max || !kPayloadNames[Kind])
        return "[unknown payload]";
    return kPayloadNames[Kind];
}

int32_t GetPayloadTypeFromName(const char* pszName)
{
    if (!pszName)
        return kPayload_Max;
    // Goes through GetPayloadTypeName rather than the array, so the comparison never receives the
    // null entries. Stopping before kPayload_Max loses nothing, as the text "kPayload_Max" falls
    // through to the same value.
    for (int32_t Kind = 0; Kind < kPayload_Max; ++Kind)
        if (Script::Number::CompareNoCase(GetPayloadTypeName(Kind), pszName) == 0)
            return Kind;
    return kPayload_Max;
}

int32_t GetGadget(int32_t EquipID) { return CheckedRow(EquipID).Gadget; }
int32_t GetPayload(int32_t EquipID) { return CheckedRow(EquipID).Payload; }
uint32_t GetCategory(int32_t EquipID) { return CheckedRow(EquipID).Category; }
// Tests a bit rather than comparing the whole category, so a row carrying both bits would count as
// both weapon and utility.
bool IsWeapon(int32_t EquipID) { return (CheckedRow(EquipID).Category & kEquipCategory_Weapon) != 0; }
bool IsUtility(int32_t EquipID) { return (CheckedRow(EquipID).Category & kEquipCategory_Utility) != 0; }

// Decides by gadget kind, so items sharing a gadget always agree. Grenade maps to
// kGadget_Projectile and gives true; AirStrike maps to kGadget_BombDrop and gives false, although
// it has a payload. A new gadget kind gives false until it is listed here, and so does an index
// outside the table.
bool Launches(int32_t EquipID)
{
    switch (CheckedRow(EquipID).Gadget)
    {
    case kGadget_Projectile:
    case kGadget_Homing:
    case kGadget_UnpoweredProjectile:
    case kGadget_PoisonGun:
    case kGadget_Shotgun:
    case kGadget_AutomaticFire:
    case kGadget_WaterPistol:
    case kGadget_Toss:
    case kGadget_MagnetToss:
    case kGadget_MoleToss:
    case kGadget_PlugHoleToss:
    // No row of the table names this kind, so no item currently reaches this case.
    case kGadget_SecondaryDropGadget:
    case kGadget_ClimbingRope: return true;
    default: return false;
    }
}

// Expects a gadget kind, not an item index: pass the result of GetGadget. Item index 6, the
// shotgun, would be read here as kGadget_Surrender and give null. The water pistol and the poison
// gun also give null, though Launches accepts both.
const char* GetGunRound(int32_t Gadget)
{
    switch (Gadget)
    {
    case kGadget_Shotgun: return "ShotgunRound";
    case kGadget_AutomaticFire: return "MachinePistolRound";
    default: return nullptr;
    }
}
} // namespace EquipEnum
