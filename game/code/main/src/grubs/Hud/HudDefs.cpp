/*
 * Serves the HUD's lookup tables: digit frames, the item on each panel button, each item's cost
 * and slot, and the keys of the settings file with their types. The item records and the key table
 * are built on first use, the key table from the records, whose strings it points to. Costs are
 * the one part that changes afterwards, through SetEquipCost and ResetEquipCosts, and they are
 * shared by all callers.
 */
#include "grubs/Hud/HudDefs.h"

#include <cstring>
#include <string>

#include "xbase/XDebug.h"

namespace HudDefs
{
namespace
{
constexpr DigitFrame c_aDigits[k3dFrameNum] = {{1, 15, 10, 15}, {12, 15, 9, 15}, {25, 15, 10, 15}, {37, 15, 10, 15},
                                               {49, 15, 10, 15}, {1, 0, 10, 15},   {12, 0, 10, 15},  {25, 0, 10, 15},
                                               {37, 0, 10, 15},  {49, 0, 10, 15}};

// The items on the panel's buttons, row by row.
constexpr int32_t c_aButtons[kPanelButtons] = {
    kEquip_Bazooka,      kEquip_Grenade,       kEquip_ClusterBomb,    kEquip_PetrolBomb,    kEquip_WaterBomb,
    kEquip_HomingMissile, kEquip_ScatterBomb,  kEquip_JetPack,        kEquip_ClimbingRope,  kEquip_Parachute,
    kEquip_Teleport,     kEquip_FlameFist,     kEquip_FlameOrb,       kEquip_BaseballBat,   kEquip_Prod,
    kEquip_Kamikaze,     kEquip_Mine,          kEquip_Dynamite,       kEquip_BlowTorch,     kEquip_PneumaticDrill,
    kEquip_Girder,       kEquip_Wrench,        kEquip_Shotgun,        kEquip_MachinePistol, kEquip_FlameThrower,
    kEquip_PoisonGun,    kEquip_WaterPistol,   kEquip_SentryGun,      kEquip_MegaGrenade,   kEquip_Telekinesis,
    kEquip_UFO,          kEquip_Electromagnet, kEquip_LightningStrike, kEquip_AirStrike,    kEquip_NapalmStrike,
    kEquip_BunkerBuster, kEquip_WaterStrike,   kEquip_CrateStrike,    kEquip_BomberBird,    kEquip_Doomsday,
    kEquip_PlugHole,     kEquip_Teleshield,    kEquip_Knockout,       kEquip_StickUp,       kEquip_Yak,
    kEquip_Mole,         kEquip_Skunk,         kEquip_Tortoise,       kEquip_RocketYak,     kEquip_RagingBison,
    kEquip_Monolith,     kEquip_Teleswap,      kEquip_GrubSelect,     kEquip_PassTurn,      kEquip_Surrender};

// An item not listed costs 40, so one newly added to the enumeration gets that without any
// warning. Kamikaze gives 20, the UFO 60, and the air strike, which no case names, 40.
int32_t DefaultCostOf(int32_t e)
{
    switch (e)
    {
    case kEquip_Bazooka: case kEquip_Grenade: case kEquip_ClusterBomb: case kEquip_Shotgun:
    case kEquip_MachinePistol: case kEquip_FlameFist: case kEquip_FlameOrb: case kEquip_Kamikaze:
    case kEquip_PetrolBomb: case kEquip_Mine: case kEquip_Prod: case kEquip_Electromagnet:
    case kEquip_Parachute: case kEquip_FlameThrower: case kEquip_PoisonGun:
        return 20;
    case kEquip_MegaGrenade: case kEquip_RocketYak: case kEquip_RagingBison: case kEquip_Teleport:
    case kEquip_Telekinesis: case kEquip_UFO: case kEquip_CrateStrike:
        return 60;
    case kEquip_ScatterBomb: case kEquip_Doomsday: case kEquip_Monolith: case kEquip_BomberBird:
        return 80;
    case kEquip_PassTurn: case kEquip_Surrender: case kEquip_Hammer:
        return 0;
    // The entries that are no real item get -1, which keeps them apart from the items that cost 0.
    case kEquip_Nothing: case kEquip_PADDING1: case kEquip_PADDING2: case kEquip_PADDING3: case kEquip_PADDING4:
        return -1;
    default:
        return 40;
    }
}

// One record, key string and default cost per item, all indexed by the item. The records point
// into aKeys, so this object must not be copied and its strings must not change once built: a
// copy's records would still point at the original's strings.
struct Mapping
{
    EquipMapping aRecords[kEquip_Max];
    std::string aKeys[kEquip_Max];
    int32_t aDefaults[kEquip_Max];

    Mapping()
    {
        for (int32_t e = 0; e < kEquip_Max; ++e)
        {
            // The four named cases have keys spelled on their own; the others are the item's name
            // with "Cost" added, so a name "Mine" gives "MineCost".
            switch (e)
            {
            case kEquip_ClimbingRope: aKeys[e] = "RopeCost"; break;
            case kEquip_UFO: aKeys[e] = "UfoCost"; break;
            case kEquip_Teleswap: aKeys[e] = "TeleSwapCost"; break;
            case kEquip_Teleshield: aKeys[e] = "TeleShieldCost"; break;
            default: aKeys[e] = std::string(EquipEnum::GetEquipName(e)) + "Cost"; break;
            }
            aDefaults[e] = DefaultCostOf(e);
            // Taken after the key is assigned, since assigning to the string could invalidate the
            // pointer. The slot starts at -1 and stays so for items on no button.
            aRecords[e] = {-1, aDefaults[e], aKeys[e].c_str()};
        }
        // Inverts the button table, so slot and button agree: the bazooka gets slot 0 and the
        // homing missile, first in the second row, slot 5. An item listed twice would keep its
        // last button.
        for (int32_t b = 0; b < kPanelButtons; ++b)
            aRecords[c_aButtons[b]].nPanelSlot = b;
    }
};

Mapping& TheMapping()
{
    // Built on the first call, so code running during static initialisation can use it whatever
    // the order of the source files.
    static Mapping s_Mapping;
    return s_Mapping;
}

// Reports a bad index and also returns the result, so callers can fall back instead of reading
// outside the arrays.
bool IsEquip(int32_t EquipID)
{
    return QOR_CHECK((0 <= EquipID) && (EquipID < kEquip_Max), "(0 <= EquipID) && (EquipID < kEquip_Max)");
}

// The keys of the elements beside the panel, in the order their elements
// read them.
constexpr KeyDef c_aElementKeys[] = {
    {"PowerBarScale", kKey_Float}, {"PowerBarOffset", kKey_Float}, {"PowerBarSelfHarmDist", kKey_Float},
    {"PowerBarSelfHarmSpread", kKey_Float}, {"ReticleLength", kKey_Float}, {"ReticleAnimTime", kKey_Float},
    {"ReticleScale", kKey_Float},
    {"WeaponIconShow", kKey_Vector}, {"WeaponIconSize", kKey_Vector},
    {"CommentaryShowOffset", kKey_Vector}, {"CommentaryHideOffset", kKey_Vector}, {"CommentarySlideFrames", kKey_U8},
    {"CommentaryDisplayTimeMilliseconds", kKey_U32},
    {"SubtitleShowOffset", kKey_Vector}, {"SubtitleHideOffset", kKey_Vector}, {"SubtitleSlideFrames", kKey_U8},
    {"SubtitleDefaultTimeOnScreenMs", kKey_U32},
    {"SpeechBubbleTextSize", kKey_Float}, {"SpeechBubbleBorderWidth", kKey_Float},
    {"SpeechBubbleBorderHeight", kKey_Float}, {"SpeechBubbleStemScale", kKey_Float},
    {"DamageNumbersSize", kKey_Vector}, {"DamageNumbersMinHeight", kKey_Float}, {"DamageNumbersHeightVar", kKey_Float},
    {"DamageNumbersSpread", kKey_Float}, {"DamageNumbersGravity", kKey_Float}, {"DamageNumbersAlpha", kKey_Float},
    {"DamageNumbersFramesToFade", kKey_Float}, {"DamageNumbersFadeRate", kKey_Float},
    {"CrateContentsOffset", kKey_Vector}, {"CrateContentsSize", kKey_Float},
    {"ReplayBtnSize", kKey_Float}, {"ReplayLButton", kKey_Vector}, {"ReplayRButton", kKey_Vector},
    {"ReplayDotSize", kKey_Vector}, {"ReplayDotGaps", kKey_Float},
    {"GrubSelectShow", kKey_Vector}, {"GrubSelectHide", kKey_Vector}, {"GrubSelectSlideFrames", kKey_U8},
    {"GrubSelectSize", kKey_Vector}, {"GrubSelectYOffset", kKey_Float},
    {"GrubDamageSlideFrames", kKey_U8}, {"GrubDamageShowPos", kKey_Vector}, {"GrubDamageHidePos", kKey_Vector},
    {"GrubDamageInitSize", kKey_Vector}, {"GrubDamageShowSize", kKey_Vector}, {"GrubDamageShowFrames", kKey_U8},
    {"GrubDamageHideFrames", kKey_U8},
    {"TrackerArrowSize", kKey_Vector}, {"TrackerTextSize", kKey_Float}, {"TrackerTextOffset", kKey_Vector},
    {"TeamHealthSlideFrames", kKey_U8}, {"TeamHealthShowPos", kKey_Vector}, {"TeamHealthHidePos", kKey_Vector},
    {"TeamHealthPanelSize", kKey_Vector}, {"TeamHealthHbarPos", kKey_Vector}, {"TeamHealthHbarSize", kKey_Vector},
    {"TeamHealthNamePos", kKey_Vector}, {"TeamHealthNameSize", kKey_Vector}, {"TeamHealthGainPerFrame", kKey_Float},
    {"TeamHealthDropFrames", kKey_U32}, {"TeamHealthBounceFrames", kKey_U32},
    {"TeamHealthBounceHeightFraction", kKey_Float}, {"TeamHealthBounceHeightOffset", kKey_Float},
    {"GrubNameShowPos", kKey_Vector}, {"GrubNameHidePos", kKey_Vector}, {"GrubNameSlideFrames", kKey_U8},
    {"GrubStatusTextSize", kKey_Vector}, {"GrubStatusShowPos", kKey_Vector}, {"GrubStatusHidePos", kKey_Vector},
    {"GrubArrowShow", kKey_Vector}, {"GrubArrowHide", kKey_Vector}, {"GrubArrowSlideFrames", kKey_U8},
    {"GrubArrowSize", kKey_Vector}, {"GrubArrowBounce", kKey_Float},
    {"WindShowOffset", kKey_Vector}, {"WindHideOffset", kKey_Vector}, {"WindSlideFrames", kKey_U8},
    {"WindTiltTop", kKey_Float}, {"WindTiltBottom", kKey_Float}, {"WindTextAlpha", kKey_U8},
    {"WindIndicatorAlpha", kKey_U8},
    {"TimerShowOffset", kKey_Vector}, {"TimerHideOffset", kKey_Vector}, {"TimerSlideFrames", kKey_U8},
    {"TimerTiltTop", kKey_Float}, {"TimerTiltBottom", kKey_Float}, {"TimerTurnPos", kKey_Vector},
    {"TimerTurnSize", kKey_Vector}, {"TimerRoundPos", kKey_Vector}, {"TimerRoundSize", kKey_Vector},
    {"TimerRoundTextAlpha", kKey_U8}, {"TimerTurnTextAlpha", kKey_U8},
    {"FuseTimeOffset", kKey_Vector}, {"FuseTimeSize", kKey_Float}, {"FuseTimerPulseSize", kKey_Float},
    {"FuseTimerPulseLength", kKey_U32}, {"FuseTimerAnimDistance", kKey_Float},
    {"EfmvBarScale", kKey_Float},
};

// Adding or removing an element key stops the build until this count is changed too; the size of
// KeyTable's array follows by itself.
static_assert(sizeof(c_aElementKeys) / sizeof(c_aElementKeys[0]) == 99, "the elements' keys beside the costs");

// Cost keys first, then the elements' keys. The cost keys are borrowed from the Mapping, which is
// never rebuilt, so the pointers stay good; changing a cost does not touch them.
struct KeyTable
{
    KeyDef aKeys[(kEquip_Max - 1) + sizeof(c_aElementKeys) / sizeof(c_aElementKeys[0])];
    KeyTable()
    {
        uint32_t n = 0;
        // Starts at 1, matching the kEquip_Max - 1 in the array's size: item 1 lands at index 0,
        // item 3 at index 2, and "PowerBarScale" follows at kEquip_Max - 1. Starting at 0 would
        // write one entry past the end.
        for (int32_t e = 1; e < kEquip_Max; ++e)
            aKeys[n++] = {TheMapping().aRecords[e].pszCostKey, kKey_I32};
        for (const KeyDef& r : c_aElementKeys)
            aKeys[n++] = r;
    }
};
} // namespace

const DigitFrame& GetDigitFrame(uint32_t uSpriteIndex)
{
    // The index is unsigned, so a negative value passed in turns into a huge one and is caught
    // here as well; the caller then gets the first frame.
    if (!QOR_CHECK(uSpriteIndex < k3dFrameNum, "uSpriteIndex < HudDefs::k3dFrameNum"))
        return c_aDigits[0];
    return c_aDigits[uSpriteIndex];
}

// A bad index yields the record of kEquip_Nothing, which is on no button and so has slot -1. The
// reference is to the live record: a later SetEquipCost shows through it.
const EquipMapping& GetEquipMapping(int32_t EquipID)
{
    return TheMapping().aRecords[IsEquip(EquipID) ? EquipID : kEquip_Nothing];
}

int32_t GetEquipOnButton(int32_t nButton)
{
    // kEquip_Max stands for no item. Being out of range is not reported here, but handing that
    // result on to GetEquipMapping would be.
    return nButton >= 0 && nButton < kPanelButtons ? c_aButtons[nButton] : kEquip_Max;
}

// A bad index changes nothing. The cost is stored as given, with no range check, and the default
// stays available for ResetEquipCosts.
void SetEquipCost(int32_t EquipID, int32_t nCost)
{
    if (IsEquip(EquipID))
        TheMapping().aRecords[EquipID].nCost = nCost;
}

void ResetEquipCosts()
{
    // Only the costs go back; slots and keys are fixed when the Mapping is built.
    Mapping& r = TheMapping();
    for (int32_t e = 0; e < kEquip_Max; ++e)
        r.aRecords[e].nCost = r.aDefaults[e];
}

// Reads the separate defaults, so the answer is the same whatever SetEquipCost has stored.
int32_t GetDefaultCost(int32_t EquipID)
{
    return TheMapping().aDefaults[IsEquip(EquipID) ? EquipID : kEquip_Nothing];
}

// Returns the same array on every call, built on the first; the caller does not own it. The count,
// kEquip_Max - 1 cost keys plus the 99 of the elements, is skipped when puCount is null.
const KeyDef* GetKeyTable(uint32_t* puCount)
{
    static const KeyTable s_Table;
    if (puCount)
        *puCount = sizeof(s_Table.aKeys) / sizeof(s_Table.aKeys[0]);
    return s_Table.aKeys;
}
} // namespace HudDefs
