/*
 * Holds the tables that link a scheme setting's stored word and GUI text to its typed value, and
 * wraps them in ValueMap objects. Initialise allocates one map for each slot, the accessors hand a
 * slot back under its value type, and Shutdown frees them all. The slots hold base pointers, so
 * the type used in Initialise and the one in the accessor must agree. Before Initialise and after
 * Shutdown the accessors give null.
 */
#include "grubs/Match/SchemeValueMapping.h"

namespace
{
// A row whose GUI text and stored text are both the decimal number.
#define NUMBER_ROW(n) {#n, #n, n}

// Each row is GUI text, stored text, value. The first two are both strings, so swapping them still
// compiles but breaks the reading of scheme files.
template <class T>
using Rows = typename ValueMap<T>::Entry;

// SchemeMan matches a scheme's GameType against these words to choose its list. Changing a stored
// word would leave existing schemes that use the old one without a type.
const Rows<eRoundType> c_GameType[] = {
    {"Gui.GameMode.DeathMatch", "deathmatch", kRoundType_DeathMatch},
    {"Gui.GameMode.Reduz", "forts", kRoundType_Forts},
    {"Gui.GameMode.Racing", "racing", kRoundType_Racing},
    {"Gui.GameMode.Classic", "classic", kRoundType_Classic},
};
// 255 stands for random and is no length; code that uses the value must test for it before
// counting with it.
const Rows<uint8_t> c_MineFuse[] = {
    {"Gui.Common.Instant", "instant", 0}, NUMBER_ROW(1), NUMBER_ROW(2), NUMBER_ROW(3),
    {"Gui.Common.Random", "random", 255},
};
// Four maps share these rows: OnOff, SelectGrub, TeleportIn and RestrictedGirders. A change here
// reaches all of them.
const Rows<bool> c_OnOff[] = {{"Gui.Common.On", "on", true}, {"Gui.Common.Off", "off", false}};
// Unlimited swings show as the font's infinity glyph (a private-use
// character).
const Rows<uint8_t> c_NumRopeSwings[] = {
    NUMBER_ROW(1), NUMBER_ROW(2), NUMBER_ROW(3), NUMBER_ROW(4), NUMBER_ROW(5), {"\xEF\x80\xAC", "infinite", 255},
};
// These values are exact in a float, so comparing a stored rate with a row by equality works.
const Rows<float> c_WaterRiseRate[] = {
    {"Gui.SchemeWater.Slow", "slow", 5.0f},
    {"Gui.SchemeWater.Normal", "normal", 10.0f},
    {"Gui.SchemeWater.Fast", "fast", 15.0f},
};
const Rows<eSuddenDeathType> c_SuddenDeathType[] = {
    {"Gui.SuddenDeath.None", "none", kSuddenDeath_None},
    {"Gui.SuddenDeath.Water", "water", kSuddenDeath_Water},
    {"Gui.SuddenDeath.Health", "health", kSuddenDeath_Health},
    {"Gui.SuddenDeath.Both", "both", kSuddenDeath_Both},
};
const Rows<eStockpilingMode> c_Stockpiling[] = {
    {"Gui.Stockpiling.Standard", "standard", kStockpiling_Standard},
    {"Gui.Stockpiling.Stockpiling", "stockpiling", kStockpiling_Stockpiling},
    {"Gui.Stockpiling.Limited", "limited", kStockpiling_Limited},
};
// The same four values appear as plain numbers in c_HealthInCrateNumber: 50 is "medium" here and
// "50" there. Change both together, or a value from one table has no row in the other.
const Rows<uint8_t> c_HealthInCrate[] = {
    {"Gui.Common.Low", "low", 25},
    {"Gui.Common.Medium", "medium", 50},
    {"Gui.Common.High", "high", 75},
    {"Gui.Common.VeryHigh", "very high", 100},
};
// The same four words stand for different amounts in each table: "lots" is 6 mines, 4 barrels or 3
// magnets. A word therefore means nothing without its own map.
#define AMOUNT_ROWS(a, b, c, d)                                                                                        \
    {{"Gui.Common.None", "none", a}, {"Gui.Common.Few", "few", b}, {"Gui.Common.Some", "some", c},                     \
     {"Gui.Common.Lots", "lots", d}}
const Rows<uint8_t> c_Mines[] = AMOUNT_ROWS(0, 2, 4, 6);
const Rows<uint8_t> c_Barrels[] = AMOUNT_ROWS(0, 1, 2, 4);
const Rows<uint8_t> c_Magnets[] = AMOUNT_ROWS(0, 1, 2, 3);
const Rows<uint8_t> c_SentryGuns[] = AMOUNT_ROWS(0, 1, 2, 3);
const Rows<uint8_t> c_PhysicsObjects[] = AMOUNT_ROWS(0, 1, 2, 3);
#undef AMOUNT_ROWS
// Off first: a button showing row 0 shows the water still.
const Rows<bool> c_DynamicWater[] = {{"Gui.Common.Off", "off", false}, {"Gui.Common.On", "on", true}};
const Rows<uint32_t> c_GrubHealth[] = {NUMBER_ROW(50), NUMBER_ROW(100), NUMBER_ROW(150), NUMBER_ROW(200)};
const Rows<uint8_t> c_RetreatTime[] = {NUMBER_ROW(0), NUMBER_ROW(3), NUMBER_ROW(5)};
const Rows<uint8_t> c_CratesPerTurn[] = {NUMBER_ROW(0), NUMBER_ROW(1), NUMBER_ROW(2), NUMBER_ROW(3)};
// Steps of 5 to 30, then one jump to 90.
const Rows<uint8_t> c_Chance[] = {NUMBER_ROW(0),  NUMBER_ROW(5),  NUMBER_ROW(10), NUMBER_ROW(15),
                                  NUMBER_ROW(20), NUMBER_ROW(25), NUMBER_ROW(30), NUMBER_ROW(90)};
const Rows<uint8_t> c_HealthInCrateNumber[] = {NUMBER_ROW(25), NUMBER_ROW(50), NUMBER_ROW(75), NUMBER_ROW(100)};
const Rows<uint8_t> c_RoundsToWin[] = {NUMBER_ROW(1), NUMBER_ROW(2), NUMBER_ROW(3)};
const Rows<uint8_t> c_RoundTime[] = {NUMBER_ROW(0),  NUMBER_ROW(5),  NUMBER_ROW(10), NUMBER_ROW(15),
                                     NUMBER_ROW(20), NUMBER_ROW(25), NUMBER_ROW(30)};
// The steps are uneven, so the next choice has to come from the next row and cannot be worked out
// by adding a fixed amount.
const Rows<uint8_t> c_TurnTime[] = {NUMBER_ROW(15), NUMBER_ROW(20), NUMBER_ROW(30),
                                    NUMBER_ROW(45), NUMBER_ROW(60), NUMBER_ROW(90)};
#undef NUMBER_ROW

// The order gives the numbers GetMapping takes, so inserting a slot in the middle shifts the later
// ones. The names matter too, because ACCESSOR builds them from its argument.
enum eSlot : uint32_t
{
    kGameType,
    kMineFuse,
    kOnOff,
    kNumRopeSwings,
    kWaterRiseRate,
    kSuddenDeathType,
    kStockpiling,
    kHealthInCrate,
    kMines,
    kBarrels,
    kMagnets,
    kSentryGuns,
    kDynamicWater,
    kPhysicsObjects,
    kGrubHealth,
    kRetreatTime,
    kCratesPerTurn,
    kChance,
    kHealthInCrateNumber,
    kRoundsToWin,
    kRoundTime,
    kTurnTime,
    kSelectGrub,
    kTeleportIn,
    kRestrictedGirders,
    kSlotCount
};
// Stops the build when a slot is added without raising the public count. It does not prove that
// Initialise fills the slot; Shutdown reports one left empty.
static_assert(kSlotCount == SchemeValueMapping::kNumMappings);

// The maps are deleted through this base type, so ValueMapBase must keep a virtual destructor.
ValueMapBase* g_Mappings[kSlotCount] = {};
bool g_bInitialised = false;

template <class T>
const ValueMap<T>* Slot(eSlot Index)
{
    // The cast is not checked at run time: a wrong T compiles and misreads the map. An empty slot
    // stays null through the cast.
    return static_cast<const ValueMap<T>*>(g_Mappings[Index]);
}
} // namespace

void SchemeValueMapping::Initialise()
{
    // A second call without a Shutdown between is refused, since it would overwrite the pointers
    // and leak the maps they own.
    if (!QOR_CHECK(!g_bInitialised, "!g_bInitialised"))
        return;
    g_Mappings[kGameType] = new ValueMap<eRoundType>(nullptr, c_GameType);
    g_Mappings[kMineFuse] = new ValueMap<uint8_t>(nullptr, c_MineFuse);
    g_Mappings[kOnOff] = new ValueMap<bool>(nullptr, c_OnOff);
    g_Mappings[kNumRopeSwings] = new ValueMap<uint8_t>(nullptr, c_NumRopeSwings);
    g_Mappings[kWaterRiseRate] = new ValueMap<float>(nullptr, c_WaterRiseRate);
    g_Mappings[kSuddenDeathType] = new ValueMap<eSuddenDeathType>(nullptr, c_SuddenDeathType);
    g_Mappings[kStockpiling] = new ValueMap<eStockpilingMode>(nullptr, c_Stockpiling);
    g_Mappings[kHealthInCrate] = new ValueMap<uint8_t>(nullptr, c_HealthInCrate);
    g_Mappings[kMines] = new ValueMap<uint8_t>(nullptr, c_Mines);
    g_Mappings[kBarrels] = new ValueMap<uint8_t>(nullptr, c_Barrels);
    g_Mappings[kMagnets] = new ValueMap<uint8_t>(nullptr, c_Magnets);
    g_Mappings[kSentryGuns] = new ValueMap<uint8_t>(nullptr, c_SentryGuns);
    g_Mappings[kDynamicWater] = new ValueMap<bool>(nullptr, c_DynamicWater);
    g_Mappings[kPhysicsObjects] = new ValueMap<uint8_t>(nullptr, c_PhysicsObjects);
    g_Mappings[kGrubHealth] = new ValueMap<uint32_t>(nullptr, c_GrubHealth);
    g_Mappings[kRetreatTime] = new ValueMap<uint8_t>(nullptr, c_RetreatTime);
    g_Mappings[kCratesPerTurn] = new ValueMap<uint8_t>(nullptr, c_CratesPerTurn);
    // Chance, rounds to win, round time and turn time pass a text key beside their rows. The rows
    // hold only the bare number, so 30 is the same row in c_Chance and c_TurnTime, and the key is
    // what sets them apart.
    g_Mappings[kChance] = new ValueMap<uint8_t>("Gui.Common.Percent", c_Chance);
    g_Mappings[kHealthInCrateNumber] = new ValueMap<uint8_t>(nullptr, c_HealthInCrateNumber);
    g_Mappings[kRoundsToWin] = new ValueMap<uint8_t>("Gui.Common.Number", c_RoundsToWin);
    g_Mappings[kRoundTime] = new ValueMap<uint8_t>("Gui.Common.Minutes", c_RoundTime);
    g_Mappings[kTurnTime] = new ValueMap<uint8_t>("Gui.Common.Seconds", c_TurnTime);
    // Separate maps over the same rows: Shutdown deletes each slot, so one map placed in several
    // slots would be freed more than once.
    g_Mappings[kSelectGrub] = new ValueMap<bool>(nullptr, c_OnOff);
    g_Mappings[kTeleportIn] = new ValueMap<bool>(nullptr, c_OnOff);
    g_Mappings[kRestrictedGirders] = new ValueMap<bool>(nullptr, c_OnOff);
    g_bInitialised = true;
}

void SchemeValueMapping::Shutdown()
{
    // Calling this without Initialise, or twice, is allowed and does nothing.
    if (!g_bInitialised)
        return;
    for (uint32_t Index = 0; Index < kSlotCount; ++Index)
    {
        // An empty slot is reported and skipped, so the remaining maps are still freed.
        if (!QOR_CHECK(g_Mappings[Index] != nullptr, "g_Mappings[Index]"))
            continue;
        delete g_Mappings[Index];
        // The slot is emptied too, so a stale accessor finds no freed map.
        g_Mappings[Index] = nullptr;
    }
    g_bInitialised = false;
}

bool SchemeValueMapping::IsInitialised() { return g_bInitialised; }

const ValueMapBase* SchemeValueMapping::GetMapping(uint32_t Index)
{
    // The last valid index is 24; 25 is reported and gives null. A valid index gives null without
    // a report while the maps are not built.
    return QOR_CHECK(Index < kSlotCount, "Index < kNumMappings") ? g_Mappings[Index] : nullptr;
}

// ACCESSOR(Mines, uint8_t) defines GetMinesMapping, which returns Slot<uint8_t>(kMines). The name
// must therefore match both the slot and the declaration in the header.
#define ACCESSOR(Name, T)                                                                                              \
    const ValueMap<T>* SchemeValueMapping::Get##Name##Mapping() { return Slot<T>(k##Name); }
// Each type here must repeat the one Initialise gives that slot; the compiler does not compare the
// two.
ACCESSOR(GameType, eRoundType)
ACCESSOR(MineFuse, uint8_t)
ACCESSOR(OnOff, bool)
ACCESSOR(NumRopeSwings, uint8_t)
ACCESSOR(WaterRiseRate, float)
ACCESSOR(SuddenDeathType, eSuddenDeathType)
ACCESSOR(Stockpiling, eStockpilingMode)
ACCESSOR(HealthInCrate, uint8_t)
ACCESSOR(Mines, uint8_t)
ACCESSOR(Barrels, uint8_t)
ACCESSOR(Magnets, uint8_t)
ACCESSOR(SentryGuns, uint8_t)
ACCESSOR(DynamicWater, bool)
ACCESSOR(PhysicsObjects, uint8_t)
ACCESSOR(GrubHealth, uint32_t)
ACCESSOR(RetreatTime, uint8_t)
ACCESSOR(CratesPerTurn, uint8_t)
ACCESSOR(Chance, uint8_t)
ACCESSOR(HealthInCrateNumber, uint8_t)
ACCESSOR(RoundsToWin, uint8_t)
ACCESSOR(RoundTime, uint8_t)
ACCESSOR(TurnTime, uint8_t)
ACCESSOR(SelectGrub, bool)
ACCESSOR(TeleportIn, bool)
ACCESSOR(RestrictedGirders, bool)
#undef ACCESSOR
