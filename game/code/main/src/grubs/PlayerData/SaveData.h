// The save data tree: everything the game saves, one "Gamer" node per
// registered gamer under "Root.VersionName.GamerList", each holding its
// "ClipData", "MainData" and "SlotList". A gamer's main file ("MainFile"
// with "VersionName", "MainData" and "SlotList") is the datum text the save
// manager stores; reading one runs the registered version upgrades up to
// the current version.
//
// Each gamer keeps a digest of his main data as last saved or loaded ("not"
// after it was marked changed, empty for a new gamer) and the main file's
// text as last saved or loaded: a save is due when either differs, since
// the digest alone feeds names and values without separators and cannot
// see every change. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "xbase/XTypes.h"

namespace Script
{
class Datum;
}

namespace SaveData
{
// The version this game writes.
inline constexpr const char* kVersion = "mercury";

// What an upgrade function is given.
enum eKind : uint32_t
{
    kKind_GameData = 0,
    kKind_ClipData = 1,
    kKind_MainData = 2,
    kKind_Slot = 3,
};
using UpgradeFunction = HRESULT (*)(uint32_t uKind, Script::Datum* pDatum);

void Initialise();
void Shutdown();
bool IsInitialised();

// Appends to the upgrade table; a second upgrade of one source, one from
// the current version or one to its own version is reported and refused.
void RegisterUpgrade(const char* pszSource, const char* pszTarget, UpgradeFunction pfnUpgrade);
// Runs the path from the version to the current one on the datum: 0 when
// the version is current, E_FAIL without a path, else the first negative
// result or the last one.
HRESULT Upgrade(const char* pszVersion, uint32_t uKind, Script::Datum* pDatum);

// Adding a gamer twice is reported and changes nothing.
void AddGamer(uint64_t uGamer);
void RemoveGamer(uint64_t uGamer);
bool HasGamer(uint64_t uGamer);
uint32_t GetGamerCount();

// The gamer's live nodes (owned by the tree), or null.
Script::Datum* GetMainData(uint64_t uGamer);
Script::Datum* GetSlotList(uint64_t uGamer);
// A clone of the datum, named "MainData" / "ClipData", replaces the node.
void SetMainData(uint64_t uGamer, const Script::Datum* pData);
void SetClipData(uint64_t uGamer, const Script::Datum* pData);
// Appends a "Slot" with the text: its index, -1 for an unknown gamer.
int32_t AddSlot(uint64_t uGamer, const char* pszText);
// A clone of the datum with an empty name replaces the slot.
void SetSlot(uint64_t uGamer, int32_t nIndex, const Script::Datum* pSlot);

// The gamer's main file as datum text; E_FAIL for an unknown gamer, or
// when the tree holds a name that is not an identifier (the text would not
// read back).
HRESULT WriteMainFile(uint64_t uGamer, std::string& text);
// Reads a main file into the gamer's main data and slots. Everything is
// parsed and upgraded first and put in place only when all of it is good:
// a failure (E_FAIL or the parser's or an upgrade's result) leaves the
// gamer's data as it was. A success counts as saved (digest and text kept).
HRESULT ReadMainFile(uint64_t uGamer, const char* pText, uint32_t uLength);

// Recomputes the main digest; with bKeep false it becomes "not" (changed).
void UpdateMainDigest(uint64_t uGamer, bool bKeep);
// The digest of the main data as it is now (48 digits), empty for an
// unknown gamer.
std::string DigestMainData(uint64_t uGamer);
// Records what a finished save wrote: the digest and text of the main data
// as they were when the save was built (a change made while it was on its
// way still counts as changed).
void MarkSaved(uint64_t uGamer, const std::string& digest, const std::string& text);
// Whether a save is due: an unknown gamer never; an empty or "not" digest,
// a digest that differs, or (given the main file's current text) a text
// that differs from the last saved or loaded one.
bool IsMainDataChanged(uint64_t uGamer, const std::string* pText = nullptr);
// The stored digest (tests).
std::string GetStoredDigest(uint64_t uGamer);
} // namespace SaveData

// The facade of the save-game unit.
namespace SaveGame
{
inline constexpr const char* kInitSavePath = "scripts:/InitSave.txt";

// Initialises the tree and registers the three upgrades ("noodle" to
// "platinum" to "micmode" to "mercury").
void StartUp();
void ShutDown();
// The gamer with the initial contents of "scripts:/InitSave.txt": its
// "ClipData" and "MainData". False (after a report) when the file cannot
// be read.
bool InitialiseGamer(uint64_t uGamer);
// A private copy of the gamer's main data (one reference for the caller),
// or null after the report "UserData".
Script::Datum* CloneMainData(uint64_t uGamer);
} // namespace SaveGame
