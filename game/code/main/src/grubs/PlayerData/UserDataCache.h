// The stables the front end works with while teams are set up: one per
// local player who takes part (read from his save data) and one per
// computer stable of "scripts:/AIStables.txt", each found by a two-word
// token. Screens lock the whole cache, or single entries, while they show
// or edit a stable, so that a refresh cannot change it under them; locks
// are counts, each matched by its unlock. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/PlayerData/UserStableData.h"
#include "xplatform/XPlatformPlayers.h"

namespace Script
{
class Datum;
}

// A human stable: the local player's peep index (100 when the gamer is no
// local player) and -1; a computer stable: -1 and its entry's index in the
// computer stable file.
struct UserDataToken
{
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    uint32_t m_First = kNone;
    uint32_t m_Second = kNone;

    UserDataToken() = default;
    UserDataToken(uint32_t uFirst, uint32_t uSecond) : m_First(uFirst), m_Second(uSecond) {}
    static UserDataToken FromGamer(const XPlatform::Gamer& gamer);
    static UserDataToken FromAIIndex(uint32_t uIndex) { return {kNone, uIndex}; }

    bool IsAI() const { return m_Second != kNone; }
    uint64_t AsU64() const { return (uint64_t(m_First) << 32) | m_Second; }
    // Human tokens only (reported otherwise).
    uint32_t GetPeep() const;
    XPlatform::Gamer GetGamer() const;
    friend bool operator==(const UserDataToken& a, const UserDataToken& b)
    {
        return a.m_First == b.m_First && a.m_Second == b.m_Second;
    }
};

namespace UserDataCache
{
inline constexpr const char* kAIStablesPath = "scripts:/AIStables.txt";

void LockAll();
void UnlockAll();
void LockUser(const UserDataToken& token);
void UnlockUser(const UserDataToken& token);
// Whether an entry of the token is held by a lock of its own.
bool IsUserLocked(const UserDataToken& token);

// The first entry's stable, or null (reported).
UserStableData* FindByToken(const UserDataToken& token);
// The entry's stable, or null without a report (for holders that must
// find a stable again after the list may have moved).
UserStableData* PeekByToken(const UserDataToken& token);
// The token of the entry holding exactly this stable; false when none does.
bool FindTokenOf(const UserStableData* pStable, UserDataToken& token);
// Each refused (reported) under the global lock; a locked entry is never
// replaced or removed.
void AddUser(const UserStableData& stable, const UserDataToken& token);
void RemoveUser(const UserDataToken& token);
void RemoveAllUsers();
void SetWorkingStable(const UserDataToken& token, const UserStableData& stable);
uint32_t GetNumEntries();

// Reads the computer stable file once (kept until ReleaseAITeams) and adds
// each of its stables once. A file that cannot be read leaves the game
// without computer stables, with a report.
void LoadAIStables();
// The stables of a computer stable file's tree (each entry whose required
// blocks are there), whatever the cache holds.
void AddAIStablesFrom(const Script::Datum* pRoot);
uint32_t CountAIStables();
// Lets go of the file; the cached stables stay.
void ReleaseAITeams();
bool IsAITeamsLoaded();
// How many times the file was read (tests).
uint32_t GetAIStableReads();
// The stable of the peep's gamer read from his save data, replacing an
// unlocked entry of that player.
void ReloadPeep(uint32_t uPeep);

const char* GetClassSlotAsset(const char* pszClass);
} // namespace UserDataCache
