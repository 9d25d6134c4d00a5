// The equipment tweak data: one datum per equipment row, read from the
// row's own file and completed with the shared defaults file, that gadgets,
// payloads, grubs and the computer player read their numbers from.
//
// Loading is counted: the first Load reads all 61 files, later ones only
// count, and the last Release frees them. Each item datum, and after it each
// of its "Poser" sections, is registered in the tweak cache at load; the
// items leave it at the last release (the poser sections stay until the
// cache itself is dropped). Main thread only.
#pragma once

#include <cstdint>

namespace Script
{
class Datum;
}

namespace EquipData
{
extern const char* const kDefaultsPath;
// The item files: the row's name in place of "%s".
extern const char* const kItemPathFormat;

void Load();
void Release();
// The item's datum, without a reference of its own; null (reported) for an
// index outside 0 .. 60, and null while unloaded or when the item's file
// could not be read.
Script::Datum* GetDatum(int32_t EquipID);
// Registers every loaded item datum in the tweak cache again, each followed
// by its "Poser" sections, in item order (the cache's reset calls it).
void RegisterLoaded();
// Completes the target with every entry of the defaults it lacks, at any
// depth; entries it has keep their values. Appended entries are shared
// with the defaults, not copied.
void MergeDefaults(Script::Datum* pTarget, Script::Datum* pDefaults);
} // namespace EquipData
