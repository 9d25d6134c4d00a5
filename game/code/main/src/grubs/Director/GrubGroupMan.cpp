/*
 * Turns game events into spoken lines or director scenes. An event method settles on a speaker
 * through the hooks, then goes by way of SayBucket or Say to PlaySpeech, or by way of Scene to the
 * hooks' PlayScene. Both routes stop while a shot is simulated, yet the swap count and the damage
 * flag still change then, as they are part of the snapshot block. Within a turn OnDamage has to
 * come before OnTurnDamageDone, which reads the flag it sets; OnStartTurn clears that flag again.
 */
#include "grubs/Director/GrubGroupMan.h"

#include <cstring>

#include "grubs/Director/DirectorIds.h"
#include "grubs/Director/DirectorService.h"
#include "grubs/World/SoundMan.h"
#include "grubs/World/WorldClock.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "grubs/framework/SeamAudit.h"

QOR_IMPLEMENT_TASK_CLASS(GrubGroupMan, BaseManager, XEntityClass, &CLSID_GrubGroupMan, &g_GameUnit)

GrubGroupMan* GrubGroupMan::c_pTheInstance = nullptr;

namespace
{
// The bucket names are the sound events' names within a speech bank. Two
// buckets are empty (saying them is silent); "Crate" and "Friendly" appear
// twice.
const char* const c_apszBuckets[GrubGroupMan::kNumBuckets] = {
    "Jump",              "ThrownIntoAir",     "GrubBounce",    "FireWeapon",       "UseRope",
    "TimedWeapon",       "HighDamageWeaponA", "WeaponSwap",    "DamageInflicted",  "Traitor",
    "Mistake",           "FireDamage",        "BigDamage",     "Friendly",         "GrubDeath",
    "Crate",             "HealthCrate",       "Crate",         "Skip",             "NoDamage",
    "WeaponMissed",      "BazookaMiss",       "WaterDeath",    "ShortOnTime",      "NoAction",
    "FiveSecondsLeft",   "TurnStart",         "EnemyProximity", "Mercy",           "Friendly",
    "FriendlyScout",     "FriendlyHeavy",     "FriendlyScientist", "FriendlySoldier", "NeedHelp",
    "NearPObject",       "",                  "",              "PobjectImpact",    "Poison",
    "TouchDWater",       "DWaterDeath",       "LowHealth",     "HigherRank",       "Dominating",
    "WeaponDrop",        "FirstBlood",        "WeaponAvailable", "Victory",        "ObjectIntervention",
    "RevengeHit",        "HomingWeapon",      "GrenadeLanded", "OnTarget",         "HighDamageWeaponB",
    "ShakeFist",         "Cheer",             "Titter",        "ClutchChest",      "Disbelief",
    "Gasp",              "PointAndLaugh",     "PullClimbingRope", "SadSigh",       "ShallowDrown",
    "Shriek",            "Startled",          "Taunt",         "WipeBrow",         "Yawn",
    "Sneeze"};

GrubGroupManHooks g_DefaultHooks;
// Never null: the setter swaps null for the defaults, so callers use the reference without a test.
GrubGroupManHooks* g_pHooks = &g_DefaultHooks;

bool IsRateLimited(uint32_t uBucket)
{
    return uBucket == GrubGroupMan::kBucket_EnemyProximity || uBucket == GrubGroupMan::kBucket_Mercy ||
           uBucket == GrubGroupMan::kBucket_FriendlyClass || uBucket == GrubGroupMan::kBucket_NeedHelp;
}
} // namespace

// ---------------------------------------------------------------------------
// Hooks

GrubGroupManHooks* SetGrubGroupManHooks(GrubGroupManHooks* pHooks)
{
    // The defaults are reported as null, so handing the returned value back to this function
    // restores exactly what was installed before.
    GrubGroupManHooks* pOld = g_pHooks == &g_DefaultHooks ? nullptr : g_pHooks;
    g_pHooks = pHooks ? pHooks : &g_DefaultHooks;
    return pOld;
}

GrubGroupManHooks& GetGrubGroupManHooks() { return *g_pHooks; }

bool GrubGroupManHooks::IsSimulating() { return WorldIsSimulating(); }

uint32_t GrubGroupManHooks::GetGameTime() { return WorldGameTime(); }

void GrubGroupManHooks::PlaySpeech(uint32_t uGrub, const char* pszBank, const char* pszLine)
{
    if (SoundMan* pSound = SoundMan::GetInstance())
        pSound->QueueSpeech(uGrub, pszBank, pszLine);
}

void GrubGroupManHooks::PlayScene(const char* pszCategory, TrackableHandle hActor, const char* pszScene,
                                  TrackableHandle hSecond)
{
    DirectorService* pDirector = DirectorService::GetInstance();
    if (!pDirector)
        return;
    // A valid second actor takes precedence, and the scene name is then not passed on. An empty
    // name becomes null, which leaves the choice within the category open.
    if (hSecond.IsValid())
        pDirector->PlaySceneWithSecond(pszCategory, hActor, hSecond);
    else
        pDirector->PlayScene(pszCategory, hActor, pszScene && *pszScene ? pszScene : nullptr);
}

// ---------------------------------------------------------------------------
// Life

static_assert(Dictionary::kNoName == ~0u, "the words' initial value is the dictionary's no-name");

GrubGroupMan::GrubGroupMan()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

GrubGroupMan::~GrubGroupMan()
{
    // Only the registered instance clears the pointer; destroying a second one, which the
    // constructor did not register, leaves the first reachable.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

// Falls back to the block's initial values: first blood is pending again, both gadget words are
// unset and every count is zero.
void GrubGroupMan::Initialise() { m_Ld = Data{}; }

uint32_t GrubGroupMan::SaveData(uint8_t* pDest)
{
    // The block goes first and the base class's data directly behind it; LoadData reads in the
    // same order, and kSnapshotSize is the block's 80 bytes plus one.
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    return sizeof(m_Ld) + BaseManager::SaveData(pDest + sizeof(m_Ld));
}

uint32_t GrubGroupMan::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    return sizeof(m_Ld) + BaseManager::LoadData(pSource + sizeof(m_Ld));
}

// ---------------------------------------------------------------------------
// Buckets and lines

const char* GrubGroupMan::GetBucketName(uint32_t uBucket)
{
    if (!QOR_CHECK(uBucket < kNumBuckets, "Speech Bucket overrun"))
        return "[Unknown SpeechBucket]";
    return c_apszBuckets[uBucket];
}

uint32_t GrubGroupMan::FindBucket(const char* pszName)
{
    if (!pszName)
        return kNumBuckets;
    // The first match wins, so a name that appears twice gives its lower index: "Crate" gives 15,
    // not 17, and "Friendly" gives 13, not 29. The class line of bucket 29 is therefore reached by
    // number, not by name.
    for (uint32_t i = 0; i < kNumBuckets; ++i)
        if (QorStricmp(c_apszBuckets[i], pszName) == 0)
            return i;
    return kNumBuckets;
}

bool GrubGroupMan::Quiet() const { return GetGrubGroupManHooks().IsSimulating(); }

void GrubGroupMan::Say(int32_t nGrub, const char* pszLine)
{
    // The range test also takes the -1 of a search that found no grub, which is why some callers
    // pass the result on unchecked.
    if (Quiet() || !pszLine || !*pszLine || nGrub < 0 || nGrub >= int32_t(kMaxGrubsPerRound))
        return;
    GrubGroupManHooks& rHooks = GetGrubGroupManHooks();
    const char* pszBank = rHooks.GetTeamSpeechBank(rHooks.GetGrubTeam(nGrub));
    // A grub of no team (or a team without a bank) has no voice.
    if (!pszBank || !*pszBank)
        return;
    rHooks.PlaySpeech(static_cast<uint32_t>(nGrub), pszBank, pszLine);
}

void GrubGroupMan::SayBucket(int32_t nGrub, uint32_t uBucket)
{
    if (Quiet())
        return;
    // Fetched before the range test so that a bad bucket trips the check in GetBucketName; the
    // return below keeps its placeholder text from being spoken. The grub test must also come
    // before the speech times are indexed.
    const char* pszName = GetBucketName(uBucket);
    if (uBucket >= kNumBuckets || nGrub < 0 || nGrub >= int32_t(kMaxGrubsPerRound))
        return;
    GrubGroupManHooks& rHooks = GetGrubGroupManHooks();
    if (IsRateLimited(uBucket))
    {
        // One time per grub is shared by the four limited buckets. If a grub says Mercy at 100000,
        // its NeedHelp is dropped until the clock reaches 130000, while unlimited buckets still
        // pass.
        const uint32_t uNow = rHooks.GetGameTime();
        if (uNow < m_Ld.m_auNextSpeechTime[nGrub])
            return;
        // Set before the line is handed on, so the 30 seconds run even when Say then drops it
        // because the team has no bank.
        m_Ld.m_auNextSpeechTime.Set(nGrub, uNow + kRateLimitMs);
    }
    if (uBucket == kBucket_FriendlyClass)
    {
        // The class name is appended to form the event's name: "Friendly" and a class "Scout" give
        // "FriendlyScout". An unknown class adds nothing.
        const XString line = XString(pszName) +
                             rHooks.GetTeamGrubClass(rHooks.GetGrubTeam(nGrub), rHooks.GetGrubUnit(nGrub));
        Say(nGrub, line);
        return;
    }
    Say(nGrub, pszName);
}

void GrubGroupMan::SayLine(int32_t nGrub, const char* pszLine)
{
    // Null matches no bucket and goes on to Say, which drops it.
    const uint32_t uBucket = FindBucket(pszLine);
    if (uBucket < kNumBuckets)
        SayBucket(nGrub, uBucket);
    else
        Say(nGrub, pszLine);
}

void GrubGroupMan::CurrentGrubSays(const char* pszLine) { Say(GetGrubGroupManHooks().GetCurrentGrub(), pszLine); }

void GrubGroupMan::CurrentGrubSaysBucket(uint32_t uBucket)
{
    const int32_t nGrub = GetGrubGroupManHooks().GetCurrentGrub();
    if (nGrub >= 0)
        SayBucket(nGrub, uBucket);
}

void GrubGroupMan::NearestGrubSaysBucket(float x, float y, uint32_t uBucket)
{
    const int32_t nGrub = GetGrubGroupManHooks().FindNearestGrub(x, y);
    if (nGrub >= 0)
        SayBucket(nGrub, uBucket);
}

void GrubGroupMan::NearestGrubSays(float x, float y, const char* pszLine)
{
    if (Quiet())
        return;
    Say(GetGrubGroupManHooks().FindNearestGrub(x, y), pszLine);
}

void GrubGroupMan::NearestTeamMateSaysBucket(int32_t nGrub, uint32_t uBucket)
{
    const int32_t nMate = GetGrubGroupManHooks().FindNearestTeamMate(nGrub);
    if (nMate >= 0)
        SayBucket(nMate, uBucket);
}

void GrubGroupMan::NearestOtherTeamGrubSaysBucket(int32_t nGrub, uint32_t uBucket)
{
    const int32_t nOther = GetGrubGroupManHooks().FindNearestOtherTeamGrub(nGrub);
    if (nOther >= 0)
        SayBucket(nOther, uBucket);
}

void GrubGroupMan::NearestOtherTeamGrubSays(int32_t nGrub, const char* pszLine)
{
    if (Quiet())
        return;
    Say(GetGrubGroupManHooks().FindNearestOtherTeamGrub(nGrub), pszLine);
}

void GrubGroupMan::NearestOtherGrubSaysBucket(int32_t nGrub, uint32_t uBucket)
{
    const int32_t nOther = GetGrubGroupManHooks().FindNearestGrubTo(nGrub);
    if (nOther >= 0)
        SayBucket(nOther, uBucket);
}

void GrubGroupMan::Scene(const char* pszCategory, int32_t nGrub, const char* pszScene, int32_t nSecond)
{
    if (Quiet())
        return;
    GrubGroupManHooks& rHooks = GetGrubGroupManHooks();
    // A negative index gives a clear handle, and the scene is still requested, just without an
    // actor; OnStartTurn relies on this.
    const TrackableHandle hActor = nGrub >= 0 ? rHooks.GetGrubActor(nGrub) : TrackableHandle();
    const TrackableHandle hSecond = nSecond >= 0 ? rHooks.GetGrubActor(nSecond) : TrackableHandle();
    rHooks.PlayScene(pszCategory, hActor, pszScene, hSecond);
}

// ---------------------------------------------------------------------------
// Events

void GrubGroupMan::OnWaterDeath(int32_t nDrownedGrub)
{
    GrubGroupManHooks& rHooks = GetGrubGroupManHooks();
    // The current grub comments only on a drowned grub of another team; losing one of its own
    // passes without a word.
    if (rHooks.GetGrubTeam(nDrownedGrub) != rHooks.GetCurrentTeam())
        CurrentGrubSaysBucket(kBucket_WaterDeath);
}

void GrubGroupMan::SayPayloadWord(uint32_t uWord)
{
    if (Quiet() || uWord == Dictionary::kNoName)
        return;
    XString line;
    Dictionary::GetString(uWord, line);
    CurrentGrubSays(line);
}

void GrubGroupMan::SetGadgetWords(const char* pszDeployment, const char* pszNoDamage)
{
    // The lines are kept as dictionary ids, not pointers, so the block can be copied into a
    // snapshot as plain bytes.
    m_Ld.m_uDeploymentWord = pszDeployment && *pszDeployment ? Dictionary::Lookup(pszDeployment) : Dictionary::kNoName;
    m_Ld.m_uNoDamageWord = pszNoDamage && *pszNoDamage ? Dictionary::Lookup(pszNoDamage) : Dictionary::kNoName;
}

void GrubGroupMan::OnDeployment()
{
    if (m_Ld.m_uDeploymentWord != Dictionary::kNoName && !Quiet())
    {
        XString line;
        Dictionary::GetString(m_Ld.m_uDeploymentWord, line);
        CurrentGrubSays(line);
    }
    // Outside the test above, so a deployment restarts the swap count even when it has no line or
    // is simulated.
    m_Ld.m_uWeaponSwapCount = 0;
}

void GrubGroupMan::OnWeaponSwap()
{
    ++m_Ld.m_uWeaponSwapCount;
    // The first two swaps are silent; the third and each later one asks for the line until the
    // count is reset.
    if (m_Ld.m_uWeaponSwapCount >= 3)
        CurrentGrubSaysBucket(kBucket_WeaponSwap);
}

void GrubGroupMan::OnDamage(int32_t nGrub, int32_t nAmount)
{
    GrubGroupManHooks& rHooks = GetGrubGroupManHooks();
    // Poison is taken off the amount while the grub is not yet marked poisoned. With 5.0 poison,
    // 30 points count as 25, and 5 points count as 0, which returns below without marking the turn
    // as one with damage.
    const float fPoison = rHooks.GetPoisonDamage(nGrub);
    if (fPoison > 0.0f && !rHooks.IsPoisoned(nGrub))
        nAmount -= static_cast<int32_t>(fPoison);
    if (nAmount < 1)
        return;
    m_Ld.m_bDamageThisTurn = 1;
    // The grub itself must be tested before its team, or hurting oneself would count as treachery.
    // For a team mate 50 points still give Traitor and 51 give Friendly; for an opponent 75 give
    // "DamageInflicted" and 76 "BigDamage".
    if (nGrub == rHooks.GetCurrentGrub())
        Scene("Mistake", nGrub);
    else if (rHooks.GetGrubTeam(nGrub) == rHooks.GetCurrentTeam())
        SayBucket(nGrub, nAmount <= 50 ? kBucket_Traitor : kBucket_Friendly);
    else
        Scene(nAmount <= 75 ? "DamageInflicted" : "BigDamage", nGrub);
}

void GrubGroupMan::OnTurnDamageDone()
{
    GrubGroupManHooks& rHooks = GetGrubGroupManHooks();
    if (m_Ld.m_bDamageThisTurn)
    {
        // Simulated turns never count as the first blood of the round.
        if (m_Ld.m_bFirstBloodPending && !Quiet())
        {
            Scene("FirstBlood", rHooks.GetCurrentGrub());
            // Cleared only once the scene has been requested, and set again by Initialise, so
            // later damaging turns skip it.
            m_Ld.m_bFirstBloodPending = 0;
        }
        // Damage of any kind this turn rules out the no-damage line, whether or not first blood
        // was played.
        return;
    }
    if (m_Ld.m_uNoDamageWord == Dictionary::kNoName || Quiet())
        return;
    XString line;
    Dictionary::GetString(m_Ld.m_uNoDamageWord, line);
    NearestOtherTeamGrubSays(rHooks.GetCurrentGrub(), line);
}

void GrubGroupMan::OnVictory(uint32_t uAlliance)
{
    GrubGroupManHooks& rHooks = GetGrubGroupManHooks();
    // The signed comparison also rejects huge values: ~0 becomes -1 and fails the first half.
    if (!QOR_CHECK(int32_t(uAlliance) >= 0 && int32_t(uAlliance) < rHooks.GetAllianceCount(),
                   "GrubGroupMan::OnVictory failed"))
        return;
    const int32_t nAlliance = static_cast<int32_t>(uAlliance);
    const int32_t nTeams = rHooks.GetAllianceTeamCount(nAlliance);
    int32_t nSpeaker = -1;
    const int32_t nCurrent = rHooks.GetCurrentGrub();
    const int32_t nCurrentTeam = nCurrent >= 0 ? rHooks.GetGrubTeam(nCurrent) : -1;
    // The grub whose turn it is speaks if its team belongs to the winning alliance. The test for a
    // team of at least 0 keeps an unknown team from matching an alliance slot that answers -1.
    for (int32_t i = 0; i < nTeams && nSpeaker < 0 && nCurrentTeam >= 0; ++i)
        if (rHooks.GetAllianceTeam(nAlliance, i) == nCurrentTeam)
            nSpeaker = nCurrent;
    // Otherwise the first playable grub speaks, in order of alliance slot and then unit. Setting
    // nSpeaker ends both loops at once.
    for (int32_t i = 0; i < nTeams && nSpeaker < 0; ++i)
    {
        const int32_t nTeam = rHooks.GetAllianceTeam(nAlliance, i);
        const int32_t nUnits = rHooks.GetTeamGrubCount(nTeam);
        for (int32_t u = 0; u < nUnits && nSpeaker < 0; ++u)
            if (rHooks.IsGrubPlayable(nTeam, u))
                nSpeaker = rHooks.GetGrubIndex(nTeam, u);
    }
    if (nSpeaker < 0)
        return;
    SayBucket(nSpeaker, kBucket_Victory);
    // The speaker's team names the dance; with an empty name the default hooks let any Victory
    // scene be chosen.
    Scene("Victory", nSpeaker, rHooks.GetTeamVictoryDance(rHooks.GetGrubTeam(nSpeaker)));
}

void GrubGroupMan::OnGreeting(int32_t nGrub, int32_t nOtherGrub) { Scene("Greeting", nGrub, nullptr, nOtherGrub); }

void GrubGroupMan::OnStartTurn()
{
    // Scene returns quietly during a simulated shot, so the reset that follows happens there too.
    Scene("StartTurn", -1);
    ResetTurn();
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("GrubGroupManHooks", g_pHooks != &g_DefaultHooks)
