// The value maps of the scheme properties: built once when the scheme
// manager loads, freed when it shuts down, and read through one accessor
// per map while it is loaded. The enumerations that schemes carry live here
// too, beside the maps that spell them.
#pragma once

#include <cstdint>

#include "grubs/Match/ValueMap.h"

// A scheme's "GameType".
enum eRoundType : uint32_t
{
    kRoundType_DeathMatch = 0,
    kRoundType_Forts = 1,
    kRoundType_Racing = 2,
    kRoundType_Classic = 3,
    kRoundTypeMax = 4, // no type
};

enum eSuddenDeathType : uint32_t
{
    kSuddenDeath_Both = 0,
    kSuddenDeath_Water = 1,
    kSuddenDeath_Health = 2,
    kSuddenDeath_None = 3,
};

enum eStockpilingMode : uint32_t
{
    kStockpiling_Standard = 0,
    kStockpiling_Limited = 1,
    kStockpiling_Stockpiling = 2,
};

namespace SchemeValueMapping
{
// Builds every map; a second call reports "!g_bInitialised" and builds
// nothing.
void Initialise();
// Deletes every map (an empty slot reports "g_Mappings[Index]"); nothing
// when not initialised.
void Shutdown();
bool IsInitialised();

// The maps, in table order. Valid only between Initialise and Shutdown;
// callers keep no ownership.
const ValueMap<eRoundType>* GetGameTypeMapping();
const ValueMap<uint8_t>* GetMineFuseMapping();
const ValueMap<bool>* GetOnOffMapping();
const ValueMap<uint8_t>* GetNumRopeSwingsMapping();
const ValueMap<float>* GetWaterRiseRateMapping();
const ValueMap<eSuddenDeathType>* GetSuddenDeathTypeMapping();
const ValueMap<eStockpilingMode>* GetStockpilingMapping();
const ValueMap<uint8_t>* GetHealthInCrateMapping();
const ValueMap<uint8_t>* GetMinesMapping();
const ValueMap<uint8_t>* GetBarrelsMapping();
const ValueMap<uint8_t>* GetMagnetsMapping();
const ValueMap<uint8_t>* GetSentryGunsMapping();
const ValueMap<bool>* GetDynamicWaterMapping();
const ValueMap<uint8_t>* GetPhysicsObjectsMapping();
const ValueMap<uint32_t>* GetGrubHealthMapping();
const ValueMap<uint8_t>* GetRetreatTimeMapping();
const ValueMap<uint8_t>* GetCratesPerTurnMapping();
const ValueMap<uint8_t>* GetChanceMapping();
const ValueMap<uint8_t>* GetHealthInCrateNumberMapping();
const ValueMap<uint8_t>* GetRoundsToWinMapping();
const ValueMap<uint8_t>* GetRoundTimeMapping();
const ValueMap<uint8_t>* GetTurnTimeMapping();
const ValueMap<bool>* GetSelectGrubMapping();
const ValueMap<bool>* GetTeleportInMapping();
const ValueMap<bool>* GetRestrictedGirdersMapping();

constexpr uint32_t kNumMappings = 25;
// The map in a slot (0 .. 24, table order), for walks over all of them.
const ValueMapBase* GetMapping(uint32_t Index);
} // namespace SchemeValueMapping
