/*
 * Keeps a two-way table of criterion names and indices and a map from gamer code to tracker, and
 * routes questions and completions to the right tracker. The calls for one gamer go through
 * GetTracker, which chooses between the null tracker, the yes tracker and the gamer's own. The
 * ForEveryone and ForAnyone calls walk the map themselves, so they reach the gamers' own trackers
 * even with IgnoreLocks set. A call that finds the shared state missing either answers empty or
 * initialises it on the spot.
 */
#include "grubs/PlayerData/ProgressTracking.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "grubs/PlayerData/ProgressTrackerImpl.h"
#include "grubs/framework/GameOptions.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

namespace ProgressTracking
{
namespace
{
// The two containers mirror each other and change together in InsertCriterion; uCount is the next
// free index.
struct Registries
{
    std::map<std::string, uint32_t> names;
    std::vector<std::string> byIndex;
    uint32_t uCount = 0;
};
Registries* g_pCriteria = nullptr;
QorPtr<NullTracker> g_pNull;
QorPtr<YesTracker> g_pYes;
std::map<uint64_t, QorPtr<ProgressTracker>>* g_pGamers = nullptr;
// "IgnoreLocks" as read at the options' change count.
bool g_bIgnoreLocks = false;
uint32_t g_uOptionsChange = 0xFFFFFFFFu;
// Forces the first read whatever the change count is, even one equal to the start value above.
bool g_bOptionsRead = false;

void InsertCriterion(const std::string& name, uint32_t uIndex)
{
    g_pCriteria->names[name] = uIndex;
    // Grows just as far as the index needs: index 109 in a list of 109 names makes it 110 long.
    if (g_pCriteria->byIndex.size() <= uIndex)
        g_pCriteria->byIndex.resize(uIndex + 1);
    g_pCriteria->byIndex[uIndex] = name;
}

// The fixed table: indices 0 to 108.
void FillTable()
{
    char szName[32];
    uint32_t i = 0;
    // The order of these blocks decides the numbers: Campaign01 is 3, SewerStage 53, Puzzle01 58,
    // AllPuzzles 88, Soldier01 91, Scout01 95 and MarsPerfect 108. Inserting or moving a name
    // shifts the ones after it.
    for (const char* psz : {"INVALID", "NO_LOCK", "NEVER_UNLOCKED"})
        InsertCriterion(psz, i++);
    for (uint32_t n = 1; n <= 50; ++n)
    {
        std::snprintf(szName, sizeof(szName), "Campaign%02u", n);
        InsertCriterion(szName, i++);
    }
    for (const char* psz : {"SewerStage", "BeachStage", "GardenStage", "FarmStage", "AllCampaign"})
        InsertCriterion(psz, i++);
    for (uint32_t n = 1; n <= 30; ++n)
    {
        std::snprintf(szName, sizeof(szName), "Puzzle%02u", n);
        InsertCriterion(szName, i++);
    }
    for (const char* psz : {"AllPuzzles", "AllSinglePlayer", "AllTutorials"})
        InsertCriterion(psz, i++);
    for (const char* pszClass : {"Soldier", "Scout", "Heavy", "Scientist"})
        for (uint32_t n = 1; n <= 4; ++n)
        {
            std::snprintf(szName, sizeof(szName), "%s%02u", pszClass, n);
            InsertCriterion(szName, i++);
        }
    for (const char* psz : {"AllMars", "MarsPerfect"})
        InsertCriterion(psz, i++);
    // By now i is 109, one past the last entry, which the first name met later will get.
    g_pCriteria->uCount = i;
}

void EnsureInitialised(const char* pszMessage)
{
    if (g_pGamers && g_pNull && g_pCriteria)
        return;
    // A null message initialises silently, as CompleteAllForEveryone does.
    if (pszMessage)
        QOR_CHECK_TEXT(false, pszMessage);
    Initialise();
}

bool IgnoreLocks()
{
    // Read again only when the options changed.
    const uint32_t uChange = GameOptions::GetChangeCount();
    if (!g_bOptionsRead || uChange != g_uOptionsChange)
    {
        bool bIgnore = false;
        if (const Script::Datum* pOptions = GameOptions::GetRoot())
            Script::ToBool(pOptions, "?IgnoreLocks", &bIgnore);
        g_bIgnoreLocks = bIgnore;
        g_uOptionsChange = uChange;
        g_bOptionsRead = true;
    }
    return g_bIgnoreLocks;
}

// Calls f on the trackers from the highest gamer code to the lowest and stops as soon as f returns
// true. f must not remove gamers, as the loop holds an iterator into the map.
template <class F>
void ForEach(const char* pszMessage, F f)
{
    EnsureInitialised(pszMessage);
    for (auto it = g_pGamers->rbegin(); it != g_pGamers->rend(); ++it)
        if (it->second)
            if (f(*it->second))
                return;
}
} // namespace

void Initialise()
{
    if (!g_pCriteria)
    {
        g_pCriteria = new Registries;
        FillTable();
    }
    if (!g_pNull)
        g_pNull = new NullTracker;
    if (!g_pGamers)
        g_pGamers = new std::map<uint64_t, QorPtr<ProgressTracker>>;
}

void Shutdown()
{
    delete g_pGamers;
    g_pGamers = nullptr;
    g_pNull = nullptr;
    delete g_pCriteria;
    g_pCriteria = nullptr;
    // Makes the next run read IgnoreLocks again even if the change count has not moved.
    g_bOptionsRead = false;
}

bool IsInitialised()
{
    return g_pCriteria && g_pNull && g_pGamers;
}

uint32_t GetCriteriaIndex(const char* pszName)
{
    if (!g_pCriteria)
        EnsureInitialised("ProgressTracking::GetCriteriaIndex() called while progress tracking uninitialised");
    const std::string name = pszName ? pszName : "";
    const auto it = g_pCriteria->names.find(name);
    if (it != g_pCriteria->names.end())
        return it->second;
    // An unknown name is registered rather than refused. The lookup is case-sensitive, so a
    // different spelling gets an index of its own.
    const uint32_t uIndex = g_pCriteria->uCount++;
    InsertCriterion(name, uIndex);
    return uIndex;
}

void CriteriaIndexOf(const char* pszName, uint32_t* puIndex)
{
    if (puIndex)
        *puIndex = GetCriteriaIndex(pszName);
}

// The pointer is borrowed from the table: registering a new name can move the strings, and
// Shutdown deletes them, so it should not be kept.
const char* GetCriteriaName(uint32_t uIndex)
{
    return g_pCriteria && uIndex < g_pCriteria->byIndex.size() ? g_pCriteria->byIndex[uIndex].c_str() : "";
}

uint32_t GetCriteriaCount()
{
    return g_pCriteria ? g_pCriteria->uCount : 0u;
}

void AddGamer(uint64_t uGamer)
{
    EnsureInitialised("ProgressTracking::AddGamer called while progress tracking not initialised");
    QorPtr<ProgressTracker> tracker(new ProgressTrackerImpl(uGamer));
    // For a gamer already present the existing tracker stays and the new one goes with its local
    // pointer.
    if (!QOR_CHECK(g_pGamers->find(uGamer) == g_pGamers->end(), "res == GamerTrackerTree::kResult_Success"))
        return;
    (*g_pGamers)[uGamer] = tracker;
}

void RemoveGamer(uint64_t uGamer)
{
    EnsureInitialised("ProgressTracking::RemoveGamer() called while progress tracking not initialised");
    // The erase is itself the operand of the check, so taking the check out would also stop the
    // removal.
    QOR_CHECK(g_pGamers->erase(uGamer) == 1, "res == GamerTrackerTree::kResult_Success");
}

// Swaps the tracker for a newly built one, so a pointer from GetTracker must not be held across
// this call. An unknown gamer is not added.
void ReloadGamer(uint64_t uGamer)
{
    if (!HasGamer(uGamer))
        return;
    RemoveGamer(uGamer);
    AddGamer(uGamer);
}

bool HasGamer(uint64_t uGamer)
{
    return g_pGamers && g_pGamers->count(uGamer) != 0;
}

void AddGamer(const XPlatform::Gamer& gamer)
{
    AddGamer(gamer.GetCode());
}

void RemoveGamer(const XPlatform::Gamer& gamer)
{
    RemoveGamer(gamer.GetCode());
}

void ReloadGamer(const XPlatform::Gamer& gamer)
{
    ReloadGamer(gamer.GetCode());
}

ProgressTracker* GetTracker(uint64_t uGamer)
{
    EnsureInitialised("GetTracker() called while ProgressTracking not initialised");
    // Tested before IgnoreLocks, so code 0 gets the null tracker even when the option is set.
    if (uGamer == 0)
        return g_pNull.Get();
    if (IgnoreLocks())
    {
        if (!g_pYes)
            g_pYes = new YesTracker;
        // This tracker inherits the empty setters of NullTracker, so completions sent through it
        // are not recorded, and an unknown gamer is not added on this path.
        return g_pYes.Get();
    }
    auto it = g_pGamers->find(uGamer);
    if (it == g_pGamers->end())
    {
        QOR_CHECK(false, "ProgressTracking::GetTracker() could not find Gamer. Were they added?");
        AddGamer(uGamer);
        it = g_pGamers->find(uGamer);
    }
    // Falls back to the null tracker because the wrappers below use the result without testing it.
    if (!QOR_CHECK(it != g_pGamers->end() && it->second, "ProgressTracking::GetTracker() failed"))
        return g_pNull.Get();
    return it->second.Get();
}

ProgressTracker* GetTracker(const XPlatform::Gamer& gamer)
{
    return GetTracker(gamer.GetCode());
}

bool IsUnlocked(uint64_t uGamer, uint32_t uCriterion)
{
    return GetTracker(uGamer)->IsComplete(uCriterion);
}

void Acknowledge(uint64_t uGamer, uint32_t uCriterion)
{
    GetTracker(uGamer)->Acknowledge(uCriterion);
}

bool IsSeekingAttention(uint64_t uGamer, uint32_t uCriterion)
{
    return GetTracker(uGamer)->IsSeekingAttention(uCriterion);
}

void CompleteObjective(uint64_t uGamer, uint32_t uCriterion)
{
    GetTracker(uGamer)->CompleteObjective(uCriterion);
}

void Complete(uint64_t uGamer, uint32_t uCriterion)
{
    GetTracker(uGamer)->Complete(uCriterion);
}

void AcknowledgeForEveryone(uint32_t uCriterion)
{
    ForEach("AcknowledgeForEveryone() called while ProgressTracking not initialised", [&](ProgressTracker& t) {
        if (t.IsSeekingAttention(uCriterion))
            t.Acknowledge(uCriterion);
        return false;
    });
}

void CompleteObjectiveForEveryone(uint32_t uCriterion)
{
    ForEach("CompleteObjectiveForEveryone() called while ProgressTracking not initialised", [&](ProgressTracker& t) {
        t.CompleteObjective(uCriterion);
        return false;
    });
}

bool IsSeekingAttentionForAnyone(uint32_t uCriterion)
{
    bool bAny = false;
    ForEach("IsSeekingAttentionForAnyone() called while ProgressTracking not initialised", [&](ProgressTracker& t) {
        // Each call overwrites the answer, but the walk ends at the first true one, so true is
        // never lost; with no gamers it stays false.
        bAny = t.IsSeekingAttention(uCriterion);
        return bAny;
    });
    return bAny;
}

bool IsCompleteForAnyone(uint32_t uCriterion)
{
    bool bAny = false;
    ForEach("IsCompleteForAnyone() called while ProgressTracking not initialised", [&](ProgressTracker& t) {
        bAny = t.IsComplete(uCriterion);
        return bAny;
    });
    return bAny;
}

void CompleteAllForEveryone()
{
    ForEach(nullptr, [&](ProgressTracker& t) {
        t.CompleteAll();
        return false;
    });
}
} // namespace ProgressTracking
