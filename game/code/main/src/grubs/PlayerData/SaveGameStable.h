// A gamer's stable in his save data and back: the grubs' names and the
// class entries they name in "scripts:/scripts/GrubStable.txt", the
// loadouts, the current loadout and the nine appearance names. The save
// is outside data: a grub entry beyond sixteen, a class entry the stable
// file lacks and a loadout line naming no stable grub are each skipped
// with a report, so that a damaged save gives a smaller stable, never a
// broken one. Main thread only.
#pragma once

#include <cstdint>

namespace Script
{
class Datum;
}
namespace XPlatform
{
class Gamer;
}
class UserStableGrub;
class UserStableData;

namespace SaveGameHelper
{
inline constexpr const char* kGrubStablePath = "scripts:/scripts/GrubStable.txt";

// Fills the stable from the gamer's save data; false (nothing read) for
// gamer code 0. The stable is named after the gamer's display name.
bool ReadStable(uint64_t uGamer, UserStableData& stable);
// Writes the stable into the gamer's save data in one store. Names that
// name verification has replaced go in as the player's own.
void WriteStable(uint64_t uGamer, const UserStableData& stable);
// A fresh made-up name for every "GrubList" entry (a grub keeps its name
// when no names can be made).
void RandomiseGrubNames(uint64_t uGamer);
// One stable grub from a "GrubList" entry and its class entry in the
// stable file; false (reported) when the class entry is missing.
bool ReadStableGrub(UserStableGrub& grub, const Script::Datum* pStableFile, const Script::Datum* pEntry,
                    const XPlatform::Gamer& owner);

// The portal's gamer of the code, or an empty handle.
XPlatform::Gamer FindGamer(uint64_t uGamer);

// Where the player's own names of a stable under verification come from
// (the name verification installs it): the own name of grub slot 0 to 15
// or loadout slot 16 to 26, or null when it holds none for the gamer.
using OwnNameSource = const char* (*)(uint64_t uGamer, uint32_t uSlot);
void SetOwnNameSource(OwnNameSource pfnSource);
} // namespace SaveGameHelper
