// The typed readers and writers of the keys inside a gamer's main data: the
// only code that knows those keys. Gamers are addressed by their 64-bit
// gamer code. Every writer changes a private clone of the main data and
// stores the clone back, so the tree never holds a half-changed main data;
// a WriteGroup makes a run of writes to one gamer share one clone and one
// store. Keys that come from data (forts, counters, locks, specifications,
// achievements) must be identifiers: another is refused with a report, so
// that one bad key can never make the whole main data unsavable. After a
// change the caller asks the save manager for a save. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/XString.h"
#include "xbase/XTypes.h"

namespace Script
{
class Datum;
}

namespace SaveGameHelper
{
inline constexpr uint32_t kMaxRivalsMet = 40;

// While one lives, the writes to its gamer go to one clone of the main
// data, stored once when it ends (nothing is stored when it was abandoned
// or nothing changed). Groups do not nest per gamer.
class WriteGroup
{
public:
    explicit WriteGroup(uint64_t uGamer);
    ~WriteGroup();
    WriteGroup(const WriteGroup&) = delete;
    WriteGroup& operator=(const WriteGroup&) = delete;
    void Abandon() { m_bAbandoned = true; }

private:
    uint64_t m_uGamer;
    bool m_bAbandoned = false;
    WriteGroup* m_pOuter;
};

// Lists ("GrubList", "LoadoutList", "SchemeList", ...).
uint32_t GetListCount(uint64_t uGamer, const char* pszList);
// A clone of the entry (one reference for the caller), or null.
Script::Datum* CloneListEntry(uint64_t uGamer, uint32_t uIndex, const char* pszList);
void SetListEntry(uint64_t uGamer, uint32_t uIndex, const Script::Datum* pEntry, const char* pszList,
                  const char* pszEntryName);
void SetListCount(uint64_t uGamer, uint32_t uCount, const char* pszList, const char* pszEntryName);

// Entry accessors of "Grub" and "Loadout" entries.
XString GetGrubTitle(const Script::Datum* pEntry);
void SetGrubTitle(Script::Datum* pEntry, const char* pszTitle);
XString GetTweakRef(const Script::Datum* pEntry);
XString GetLoadoutName(const Script::Datum* pEntry);
void SetLoadoutName(Script::Datum* pEntry, const char* pszName);
uint32_t GetLoadoutGrubIndex(const Script::Datum* pEntry, uint32_t uIndex);
void SetLoadoutGrubIndex(Script::Datum* pEntry, uint32_t uIndex, uint32_t uValue);

// Required scalar keys.
uint32_t GetCurrentLoadout(uint64_t uGamer);
void SetCurrentLoadout(uint64_t uGamer, uint32_t uValue);
// The nine appearance keys ("FortGID", "HeadAttachmentGID", ...).
XString GetAppearance(uint64_t uGamer, const char* pszKey);
void SetAppearance(uint64_t uGamer, const char* pszKey, const char* pszValue);
uint32_t GetMicMode(uint64_t uGamer);
void SetMicMode(uint64_t uGamer, uint32_t uValue);
float GetMouseSensitivity(uint64_t uGamer);
void SetMouseSensitivity(uint64_t uGamer, float fValue);
uint32_t GetCreditsSpent(uint64_t uGamer);
void SetCreditsSpent(uint64_t uGamer, uint32_t uValue);
uint32_t GetCreditsEarned(uint64_t uGamer);
void SetCreditsEarned(uint64_t uGamer, uint32_t uValue);
// "NarrationVolume", "MusicVolume", "SoundVolume".
float GetVolume(uint64_t uGamer, const char* pszKey);
void SetVolume(uint64_t uGamer, const char* pszKey, float fValue);

// Keys created on first set.
uint32_t GetNumReconfigControls(uint64_t uGamer);
void SetNumReconfigControls(uint64_t uGamer, uint32_t uValue);
XString GetClassUnlockOrder(uint64_t uGamer);
void SetClassUnlockOrder(uint64_t uGamer, const char* pszOrder);
XString GetSystemSpec(uint64_t uGamer, const char* pszName);
// Keeps the first value of a name.
void SetSystemSpec(uint64_t uGamer, const char* pszName, const char* pszValue);
bool IsAchievementUnlocked(uint64_t uGamer, const char* pszName);
void UnlockAchievement(uint64_t uGamer, const char* pszName);
// A clone of "Binder" when it has a child, else null.
Script::Datum* GetBinder(uint64_t uGamer);
void SetBinder(uint64_t uGamer, const Script::Datum* pBinder);

uint32_t GetRivalsMet(uint64_t uGamer);
void AddRivalMet(uint64_t uGamer, uint64_t uRival);
HRESULT SetFortCount(uint64_t uGamer, const char* pszFort, uint32_t uValue);
HRESULT GetFortCount(uint64_t uGamer, const char* pszFort, uint32_t* puValue);
void SetCampaignCompletion(uint64_t uGamer, const char* pszCampaign, uint32_t uTimeMs);
// The campaign's completion time, 0 when it has none.
uint32_t FindCampaignEntry(uint64_t uGamer, const char* pszCampaign);
HRESULT GetProgressLock(uint64_t uGamer, const char* pszLock, uint32_t* puState);
HRESULT SetProgressLock(uint64_t uGamer, const char* pszLock, uint32_t uState);
// Value 0 and E_FAIL before the first set.
HRESULT GetCounter(uint64_t uGamer, const char* pszName, uint32_t* puValue);
HRESULT SetCounter(uint64_t uGamer, const char* pszName, uint32_t uValue);
bool IsIntroCompleted(uint64_t uGamer);
void SetIntroCompleted(uint64_t uGamer);

// Whether the text may be a key (an identifier); reported when not.
bool IsValidKey(const char* pszKey);

// The keys every main data must hold (the readers above take them as
// given), and those of them the main data lacks, in that order.
const std::vector<const char*>& GetRequiredKeys();
std::vector<std::string> FindMissingKeys(const Script::Datum* pMain);
} // namespace SaveGameHelper
