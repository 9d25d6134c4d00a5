/*
 * Holds the stables of players and computer teams in one list, each under its token. Lookups hand
 * out pointers into that list, so adding or removing an entry can leave earlier pointers dangling.
 * Two counted locks guard changes: the global one refuses adding, removing and replacing
 * altogether, an entry's own lock protects just that entry. Computer stables are built from a data
 * file that stays loaded until ReleaseAITeams, so they can be added again without another read.
 */
#include "grubs/PlayerData/UserDataCache.h"

#include <cstdio>
#include <vector>

#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"

using Script::Datum;

// The second part is kNone, just as in the token ReloadPeep builds, so both lead to the same entry
// for a player.
UserDataToken UserDataToken::FromGamer(const XPlatform::Gamer& gamer)
{
    const XPlatform::Handle<XPlatform::GamerImpl> impl(gamer.Get());
    return {UserMan::FindPeepByGamer(impl), kNone};
}

uint32_t UserDataToken::GetPeep() const
{
    QOR_CHECK(!IsAI(), "!IsAI()");
    return m_First;
}

XPlatform::Gamer UserDataToken::GetGamer() const
{
    QOR_CHECK(!IsAI(), "!IsAI()");
    const XPlatform::Handle<XPlatform::GamerImpl> impl = UserMan::GetGamer(m_First);
    return XPlatform::Gamer(impl.Get());
}

namespace UserDataCache
{
namespace
{
// The stable is stored by value, so it moves when the list grows or shrinks. The locks are a
// count, so nested locks of one user each need their own unlock.
struct Entry
{
    UserDataToken token;
    UserStableData stable;
    int32_t m_Locks = 0;
};

std::vector<Entry> g_StableList;
int32_t g_GlobalLock = 0;
// Owned here: LoadAIStables sets it, ReleaseAITeams releases it, and null means the file is not
// loaded.
Datum* g_AITeams = nullptr;
// Counts attempts to load the file, failed ones included.
uint32_t g_uAIReads = 0;

Entry* Find(const UserDataToken& token)
{
    for (Entry& entry : g_StableList)
        if (entry.token == token)
            return &entry;
    return nullptr;
}

// One computer stable from its entry; false (reported) when a required
// block is missing. Each entry starts from an empty stable, so a short
// entry never inherits another's grubs.
bool ReadAIStable(const Datum* pEntry, UserStableData& stable)
{
    const Datum* pGrubs = pEntry->Find("GrubList");
    const Datum* pLoadouts = pEntry->Find("LoadoutList");
    if (!QOR_CHECK(pGrubs != nullptr && pLoadouts != nullptr, "Child != 0"))
        return false;
    XString name;
    bool bClassic = false, bNormal = false;
    Script::ToString(pEntry, "+TeamName", &name);
    Script::ToBool(pEntry, "+AvailableInClassic", &bClassic);
    Script::ToBool(pEntry, "+AvailableInNormal", &bNormal);
    stable.SetName(name);
    stable.SetAvailableInClassic(bClassic);
    stable.SetAvailableInNormal(bNormal);
    // The fort and health bar are not the computer's to choose.
    for (uint32_t u = 1; u < UserTeamAppearance::kNumNames; ++u)
    {
        // Name 0 is left out by the loop's start, name 3 by this test; both keep the value of the
        // fresh stable.
        if (u == 3)
            continue;
        XString value;
        char szPath[64];
        std::snprintf(szPath, sizeof(szPath), "+%s", UserTeamAppearance::c_Keys[u]);
        Script::ToString(pEntry, szPath, &value);
        stable.GetAppearance().Name(u) = value;
    }
    for (int32_t j = 0; j < pGrubs->GetCount(); ++j)
    {
        // Grub j goes into slot j, so once one slot is out of range all later ones are too and the
        // loop can end.
        if (!QOR_CHECK(uint32_t(j) < kMaxGrubsPerStable, "Slot < kMaxGrubsPerStable"))
            break;
        XString ident, className;
        Script::ToString(pGrubs->GetChild(j), "+GrubIdent", &ident);
        Script::ToString(pGrubs->GetChild(j), "+GrubClass", &className);
        UserStableGrub* pGrub = stable.GetGrub(uint32_t(j));
        pGrub->SetName(Gui::LookupText(ident));
        pGrub->SetClass(className);
    }
    for (int32_t l = 0; l < pLoadouts->GetCount(); ++l)
    {
        const Datum* pLines = pLoadouts->GetChild(l);
        UserStableLoadout loadout;
        // Unnamed in the file: named by position, so that a second loadout
        // is not taken for a duplicate of the first.
        loadout.SetName(XString(int32_t(l)));
        for (int32_t g = 0; g < pLines->GetCount(); ++g)
        {
            // The start value is out of range on purpose, so a slot that was not read can't pass
            // for slot 0. A bad line costs only its own grub, not the loadout.
            uint32_t uSlot = ~0u;
            const bool bRead = XSUCCEEDED(Script::ToUnsignedValue(pLines->GetChild(g), &uSlot));
            if (!QOR_CHECK(bRead && uSlot < kMaxGrubsPerStable, "Slot < kMaxGrubsPerStable"))
                continue;
            UserLoadoutGrub line;
            line.SetStableSlot(uint8_t(uSlot));
            loadout.AddGrub(line);
        }
        // The last loadout accepted becomes the current one. A refused loadout makes the position
        // run ahead of the count: with 1 refused, position 2 meets only two held loadouts, and the
        // choice falls back to 0.
        if (stable.AddLoadout(loadout) != kNoLoadout)
            stable.SetCurrentLoadout(uint32_t(l) < stable.GetNumLoadouts() ? uint32_t(l) : 0u);
    }
    return true;
}
} // namespace

void LockAll()
{
    ++g_GlobalLock;
}

void UnlockAll()
{
    // An unlock too many is put back to 0; left at -1, the next LockAll would reach only 0 and
    // lock nothing.
    --g_GlobalLock;
    if (!QOR_CHECK(g_GlobalLock >= 0, "g_GlobalLock >= 0"))
        g_GlobalLock = 0;
}

// A token that is not in the list is ignored, so a lock taken before AddUser has no effect on the
// later entry.
void LockUser(const UserDataToken& token)
{
    for (Entry& entry : g_StableList)
        if (entry.token == token)
            ++entry.m_Locks;
}

void UnlockUser(const UserDataToken& token)
{
    // The token is compared first, so the decrement in the check runs only for the matching entry.
    for (Entry& entry : g_StableList)
        if (entry.token == token && !QOR_CHECK(--entry.m_Locks >= 0, "g_StableList[it].m_Locks >= 0"))
            entry.m_Locks = 0;
}

// Tells of the entry's own lock only; a global lock does not show here.
bool IsUserLocked(const UserDataToken& token)
{
    for (const Entry& entry : g_StableList)
        if (entry.token == token && entry.m_Locks > 0)
            return true;
    return false;
}

// For callers that expect the entry to exist: a missing one is reported. PeekByToken gives null
// without a report.
UserStableData* FindByToken(const UserDataToken& token)
{
    Entry* pEntry = Find(token);
    if (!QOR_CHECK(pEntry != nullptr, "Token not found in UserDataCache"))
        return nullptr;
    return &pEntry->stable;
}

UserStableData* PeekByToken(const UserDataToken& token)
{
    Entry* pEntry = Find(token);
    return pEntry ? &pEntry->stable : nullptr;
}

// Matches by address, not by content, so only a pointer into the list is found; a copy of a stable
// is not.
bool FindTokenOf(const UserStableData* pStable, UserDataToken& token)
{
    for (const Entry& entry : g_StableList)
        if (&entry.stable == pStable)
        {
            token = entry.token;
            return true;
        }
    return false;
}

void AddUser(const UserStableData& stable, const UserDataToken& token)
{
    if (!QOR_CHECK(g_GlobalLock <= 0, "cannot add user while the data cache is locked"))
        return;
    if (Entry* pEntry = Find(token))
    {
        QOR_CHECK(false, "trying to add a user that has already been added - overwriting the old one if not locked");
        // Replaced in place, so pointers to this stable stay valid. A locked entry keeps its old
        // contents.
        if (pEntry->m_Locks == 0)
            pEntry->stable = stable;
        return;
    }
    g_StableList.push_back(Entry{token, stable, 0});
}

void RemoveUser(const UserDataToken& token)
{
    if (!QOR_CHECK(g_GlobalLock <= 0, "cannot remove user while the data cache is locked"))
        return;
    for (auto it = g_StableList.begin(); it != g_StableList.end(); ++it)
        if (it->token == token)
        {
            if (QOR_CHECK(it->m_Locks <= 0, "cannot remove a locked user from the data cache - ignoring"))
                g_StableList.erase(it);
            // The loop must end here, as erasing has made the iterator invalid.
            return;
        }
    QOR_CHECK(false, "attempting to remove a user that isn't in the active stable list");
}

void RemoveAllUsers()
{
    if (!QOR_CHECK(g_GlobalLock <= 0, "cannot remove user while the data cache is locked"))
        return;
    // Locked entries move to a new list with their lock counts, and the swap drops the others. The
    // kept stables get new addresses, even though they were locked.
    std::vector<Entry> kept;
    for (Entry& entry : g_StableList)
        if (!QOR_CHECK(entry.m_Locks <= 0, "cannot remove a locked user from the data cache - ignoring"))
            kept.push_back(std::move(entry));
    g_StableList.swap(kept);
}

void SetWorkingStable(const UserDataToken& token, const UserStableData& stable)
{
    if (!QOR_CHECK(g_GlobalLock <= 0, "cannot change the working stable while it is locked"))
        return;
    QOR_CHECK(!token.IsAI(), "Only human teams can be set working");
    Entry* pEntry = Find(token);
    // Only replaces the stable of a known user; it never adds one.
    if (!QOR_CHECK(pEntry != nullptr, "attempting set stable for a user that isn't in the active stable list"))
        return;
    if (QOR_CHECK(pEntry->m_Locks <= 0, "cannot change the working stable while it is locked"))
        pEntry->stable = stable;
}

uint32_t GetNumEntries()
{
    return uint32_t(g_StableList.size());
}

void LoadAIStables()
{
    if (!g_AITeams)
    {
        g_AITeams = Datum::Load(kAIStablesPath);
        ++g_uAIReads;
        if (!QOR_CHECK(g_AITeams != nullptr, "g_AITeams != 0"))
            return;
    }
    // With computer stables already held nothing is added, so repeated calls make no duplicates.
    // After RemoveAllUsers has dropped them, the next call fills them in again from the loaded
    // file.
    if (CountAIStables() > 0)
        return;
    AddAIStablesFrom(g_AITeams);
}

void AddAIStablesFrom(const Datum* pRoot)
{
    // The stables that read take the indices after those already held, in
    // the file's order, with no gap where an entry did not read: the lists
    // of computer stables visit the indices below CountAIStables, and an
    // index per entry lost the last good stable after a damaged one.
    uint32_t uNext = CountAIStables();
    for (int32_t i = 0; pRoot && i < pRoot->GetCount(); ++i)
    {
        UserStableData stable;
        // The index advances only for an entry that was read: of three entries with the second
        // damaged, the first and third get 0 and 1 in an empty cache.
        if (ReadAIStable(pRoot->GetChild(i), stable))
            AddUser(stable, UserDataToken::FromAIIndex(uNext++));
    }
}

uint32_t CountAIStables()
{
    uint32_t uCount = 0;
    for (const Entry& entry : g_StableList)
        uCount += entry.token.IsAI() ? 1u : 0u;
    return uCount;
}

void ReleaseAITeams()
{
    if (!QOR_CHECK(g_AITeams != nullptr, "g_AITeams"))
        return;
    // Only the file's data goes; the computer stables already in the list stay.
    g_AITeams->Release();
    g_AITeams = nullptr;
}

bool IsAITeamsLoaded()
{
    return g_AITeams != nullptr;
}

uint32_t GetAIStableReads()
{
    return g_uAIReads;
}

void ReloadPeep(uint32_t uPeep)
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamer(uPeep);
    UserStableData stable;
    // Without a gamer the stable is read under code 0.
    SaveGameHelper::ReadStable(gamer ? gamer->GetGamerCode() : 0u, stable);
    const UserDataToken token(uPeep, UserDataToken::kNone);
    // A reload is expected to replace the player's stable: only a refusal
    // (a lock) is worth a report.
    Entry* pEntry = Find(token);
    // An unlocked entry is replaced directly, without the duplicate report AddUser would make.
    // AddUser handles the rest: it adds a player not yet held, or refuses and reports because of a
    // lock.
    if (pEntry && g_GlobalLock <= 0 && pEntry->m_Locks <= 0)
        pEntry->stable = stable;
    else
        AddUser(stable, token);
}

const char* GetClassSlotAsset(const char* pszClass)
{
    // The leading :: is needed: without it the name would mean this very function, which would
    // call itself without end.
    return ::GetClassSlotAsset(pszClass);
}
} // namespace UserDataCache
