// The tweak datums of the six standalone payloads, the payloads no gadget
// fires (four crates, the barrel and the script's explosion tool): each read
// from its own file with the equipment defaults merged in, named after its
// kind and registered in the tweak cache.
//
// Loading is counted: the first Load reads the files, later ones only count,
// and the last Release frees them. These kinds only index the standalone
// datums; the payload kind a datum drops is the "PayloadID" of its first
// "Payload" entry. Main thread only.
#pragma once

#include <cstdint>

namespace Script
{
class Datum;
}

enum eStandalonePayload : int32_t
{
    kSP_HealthCrate = 0,
    kSP_WeaponCrate = 1,
    kSP_UtilityCrate = 2,
    kSP_CoinCrate = 3,
    kSP_Barrel = 4,
    kSP_ExplosionTool = 5,
    kSP_Max = 6
};

namespace PayloadData
{
// The kinds' files: the kind's name in place of "%s".
extern const char* const kPathFormat;

void Load();
void Release();
bool IsLoaded();
// The kind's datum with a new reference (the caller releases it); null
// while unloaded, or, after a report, for a value outside 0 .. 5.
Script::Datum* GetDatum(int32_t PayloadID);
// The kind's name; "Max" for kSP_Max and "[unknown standalone payload]"
// for any other value outside the table.
const char* GetName(int32_t PayloadID);
// The first kind whose name equals the text without regard to case;
// kSP_Max for any other text (also "Max" and null).
int32_t GetIdFromName(const char* pszName);
// A new datum (the caller releases it) whose children are the kind's
// "Payload" entries, in order, shared rather than copied; null, after a
// report, for a value outside 0 .. 5, and null while unloaded.
Script::Datum* CollectPayloads(int32_t PayloadID);
// Completes the target with every entry of the defaults it lacks, at any
// depth (the equipment data's merge).
void MergeDefaults(Script::Datum* pTarget, Script::Datum* pDefaults);
// Registers the loaded kinds' datums in the tweak cache again, in kind
// order (the cache's reset calls it).
void RegisterLoaded();
} // namespace PayloadData
