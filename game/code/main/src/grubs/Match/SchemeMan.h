// The scheme manager: every scheme the game knows. The built-in schemes
// are listed as "Scheme" resource groups in "SchemeList.txt" and read from
// their scheme files at start-up; each local player's user schemes come
// from their save data and go back into it. Lists are kept per round type
// for the front end; everything handed out for a match or for editing is a
// working copy with its own datum. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Match/Scheme.h"

namespace Script
{
class Datum;
}

// What the scheme manager needs of the save manager, which does not exist
// yet: whether it is idle, a player's save data root and the request to
// save. The defaults have no save manager: idle, no save data, no save.
class SchemeSaveHooks
{
public:
    virtual ~SchemeSaveHooks() = default;
    virtual bool IsIdle() { return true; }
    // The save data of a local player's gamer (not owned), or null.
    virtual Script::Datum* GetSaveData(uint32_t Owner) { return nullptr; }
    virtual void RequestSave() {}
};

namespace SchemeMan
{
enum eDifficulty : uint32_t
{
    kDifficulty_Beginner = 0,
    kDifficulty_Intermediate = 1,
    kDifficulty_Pro = 2,
};

constexpr uint32_t kMaxUserSchemes = 20;
constexpr const char* kSchemeFolder = "scripts:/Scripts/Schemes/";
constexpr const char* kSchemeListFile = "SchemeList.txt";

// Null restores the defaults; the hooks are not owned.
void SetSaveHooks(SchemeSaveHooks* pHooks);

// Builds the value maps and reads every built-in scheme of the list.
void LoadSchemes();
// The same from another list file (the game flow names the folder and file).
void LoadSchemesFrom(const char* pszFolder, const char* pszFile);
// Frees the value maps and empties every list.
void Shutdown();

// Per round type (kRoundTypeMax reports "Type != kRoundTypeMax").
uint32_t GetNumSchemes(eRoundType Type);
Scheme GetListedScheme(eRoundType Type, uint32_t Index);
Scheme GetScheme(eRoundType Type, uint32_t Index);
XString GetSchemeName(eRoundType Type, uint32_t Index);
bool IsSchemeEditable(eRoundType Type, uint32_t Index);
bool IsBuiltInScheme(eRoundType Type, uint32_t Index);

uint32_t GetNumVisibleSchemes();
Scheme GetVisibleScheme(uint32_t Index);

// By list name (hash); user schemes are never found by name.
Scheme FindScheme(uint32_t NameHash);
Scheme CloneScheme(uint32_t NameHash);
Scheme CloneScheme(const char* pszName);
// By "Name" value (or its translation); the default scheme quietly when
// none matches.
Scheme CloneSchemeWithName(const char* pszName);
// The listed scheme whose "Name" value is the name (not a copy); the
// default scheme quietly when none matches.
Scheme FindSchemeByName(const char* pszName);
// A listed scheme has the name hash (a question of outside input, so
// answered without a report).
bool IsKnownScheme(uint32_t NameHash);
Scheme CloneUnrankedGameScheme(eRoundType Type);
Scheme CloneQuickGameScheme(eRoundType Type);
Scheme CloneRankedGameScheme(eRoundType Type);
// The empty scheme every failed lookup returns.
const Scheme& GetDefaultScheme();

// 1 to 16 characters of well-formed UTF-8, not beginning with a blank or
// a tab and not ending with a tab.
bool IsValidSchemeName(const char* pszName);
bool IsBuiltInSchemeName(const char* pszName);
bool IsSchemeNameUsed(const char* pszName);
// Equal byte for byte, or equal to the translation of the scheme's name.
bool NameMatches(const Scheme& rScheme, const char* pszName);

uint32_t GetNumUserSchemes(uint32_t Owner);
bool CanAddUserScheme(uint32_t Owner);
// Takes its own reference to the datum; a scheme over the limit, or one
// without a valid GameType, is reported and dropped.
void AddUserScheme(uint32_t Owner, Script::Datum* pDatum);
void UpdateUserScheme(uint32_t Owner, const Scheme& rCopy);
void DeleteUserScheme(uint32_t Owner, const Scheme& rCopy);
void RemoveUserSchemes(uint32_t Owner);
void SaveUserSchemes(uint32_t Owner);
// Whether the save manager has no request running (true without one).
bool IsSaveIdle();
// The smallest ID of 0 or more that no visible scheme has.
int32_t GetFreeSchemeID();
} // namespace SchemeMan
