/*
 * Turns play events into counts and asks for achievements as they happen. The counting handlers
 * first test Counting(), then write to the turn records in m_Ld. Kills are credited from what
 * earlier hits left behind: OnGadgetFired notes the parachute, OnHit notes attacker and item,
 * OnGrubKilled reads both, so hits must be reported before the death. EndTurn merges the turn into
 * the round, and EndRound closes any open turn before it uploads and merges the round into the
 * match. The questions at the end read the round records, and GetTeamValue adds the running turn.
 */
#include "grubs/PlayerData/TallyMan.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogicHooks.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/TallyClasses.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsIds.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ReplayMan.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskManHooks.h"
#include "grubs/framework/ThemeMan.h"
#include "grubs/framework/TurnTrace.h"
#include "script/ScriptUtils.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(TallyMan, BaseManager, XEntityClass, &CLSID_TallyMan, &g_GameUnit)

TallyMan* TallyMan::c_pTheInstance = nullptr;

namespace
{
// The achievements the tallies ask for.
enum Achievement : uint32_t
{
    kAchv_Grubinator = 3,
    kAchv_BuddyBuddy = 7,
    kAchv_TheHardOne = 9,
    kAchv_WreckingBall = 10,
    kAchv_GlugGlugGlug = 11,
    kAchv_ScoutKiller = 13,
    kAchv_SoldierKiller = 14,
    kAchv_HeavyKiller = 15,
    kAchv_ScientistKiller = 16,
    kAchv_Squashed = 17,
    kAchv_BoomBoom = 18,
    kAchv_RockBottom = 19,
    kAchv_GentleNudge = 20,
    kAchv_RopeMaster = 22,
    kAchv_DeathFromAbove = 23,
    kAchv_MyGunMyKill = 24,
    kAchv_Grubicide = 25,
    kAchv_SkyHigh = 26,
    kAchv_FieldMedic = 27,
    kAchv_OldGuard = 28,
    kAchv_BestOfFriends = 29,
    kAchv_NewKit = 31,
    kAchv_BackFromTheBrink = 32,
    kAchv_TrampledUpon = 33,
    kAchv_PlanetRover = 34,
};

// A viewed replay plays a match already counted once: it counts within the
// match as the match did (the counts are simulated state, which the view
// must repeat) but sends and saves nothing.
bool IsViewingReplay()
{
    const ReplayMan* pReplay = ReplayMan::GetInstance();
    return pReplay && pReplay->IsViewing();
}

bool IsSimulating()
{
    // With no task manager or no hooks installed, nothing is being rehearsed and counting stays
    // on.
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan && pTaskMan->GetHooks() && pTaskMan->GetHooks()->IsSimulatingShot();
}

bool ValidGrub(int32_t nGrub) { return nGrub >= 0 && nGrub < Tally::kNumGrubs; }

int32_t CurrentGrub()
{
    // The -1 for "no turn" is a value that ValidGrub and the index checks turn away, so callers
    // may pass it on but must not index with it.
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    return pTurn ? static_cast<int32_t>(pTurn->GetGrubIndex()) : -1;
}

int32_t TeamOfGrub(int32_t nGrub)
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    return pTeams && nGrub >= 0 ? pTeams->GetGrubTeam(nGrub) : -1;
}

// The saved counters: read (absent counts 0), add, write back.
void AddCounter(uint64_t uGamer, const char* pszName, uint32_t uAmount)
{
    uint32_t uValue = 0;
    SaveGameHelper::GetCounter(uGamer, pszName, &uValue);
    SaveGameHelper::SetCounter(uGamer, pszName, uValue + uAmount);
}

// The cached answer for IsTallyDevelopmentRun, keyed by the options root and its change count.
struct DevelopmentFlags
{
    // No ordinary change count equals this, so the first call reads the options even when the root
    // is null.
    uint32_t uChangeCount = ~0u;
    const Script::Datum* pRoot = nullptr;
    bool bDevelopment = false;
};
DevelopmentFlags g_Flags;
} // namespace

bool IsTallyDevelopmentRun()
{
    // Read again only when the options tree or its contents changed.
    const Script::Datum* pRoot = GameOptions::GetRoot();
    const uint32_t uCount = GameOptions::GetChangeCount();
    if (pRoot != g_Flags.pRoot || uCount != g_Flags.uChangeCount)
    {
        // Both start false, so without an options tree the run counts as an ordinary one.
        bool bAutoExec = false, bEditor = false;
        if (pRoot)
        {
            Script::ToBool(pRoot, "?AutoExec", &bAutoExec);
            Script::ToBool(pRoot, "?ScriptEditor", &bEditor);
        }
        // The replay test stays out of this cache, because a viewing can begin or end without the
        // options changing.
        g_Flags = {uCount, pRoot, bAutoExec || bEditor};
    }
    // Nor does a viewed replay's match upload or earn anything.
    return g_Flags.bDevelopment || IsViewingReplay();
}

// m_Ld is only a reference into the heap block, so m_pData has to be declared before it in the
// class: members are initialised in declaration order.
TallyMan::TallyMan() : m_pData(std::make_unique<Data>()), m_Ld(*m_pData)
{
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    // Zero is a valid alliance and a valid grub index, so "none" is -1 and has to be written after
    // the wipe.
    m_Ld.m_RoundWinner = -1;
    m_Ld.m_MatchWinner = -1;
    m_Ld.m_LastRestartTime = -1;
    std::fill(std::begin(m_Ld.m_LastAttacker), std::end(m_Ld.m_LastAttacker), -1);
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    c_pTheInstance = this;
    m_pPreviousHooks = SetTallyMan(this);
    // Dropping the cached flags makes each new instance read the options afresh.
    g_Flags = {};
}

TallyMan::~TallyMan()
{
    // The earlier hooks come back only if this instance is still the installed one; hooks
    // installed on top of it stay in place.
    if (&GetTallyMan() == this)
        SetTallyMan(m_pPreviousHooks);
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

// The restart time is the engine's clock, which differs run to run: the
// block keeps its place but always carries -1, and a load keeps the live
// value, so two runs of one match hash alike.
uint32_t TallyMan::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    const int32_t nUnset = -1;
    std::memcpy(pDest + offsetof(Data, m_LastRestartTime), &nUnset, sizeof(nUnset));
    // The base class writes straight after the block, at byte 142088, and its part is the one
    // extra byte in kSnapshotSize. LoadData must use the same offset.
    TaskObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t TallyMan::LoadData(const uint8_t* pSource)
{
    const int32_t nRestart = m_Ld.m_LastRestartTime;
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    m_Ld.m_LastRestartTime = nRestart;
    TaskObject::LoadData(pSource + sizeof(m_Ld));
    return kSnapshotSize;
}

// StartMatch, StartRound and StartTurn pass this gate too, so none of them revives an instance
// after ResetAll. A loaded snapshot brings its own disabled flag.
bool TallyMan::Counting() const { return m_Ld.m_bDisabled == 0 && !IsSimulating(); }

uint64_t TallyMan::GetTeamGamer(uint32_t uTeam) { return GetRoundLogicHooks().GetGamerBySlot(uTeam); }

// Only passes the request on to the round hooks; teams without a gamer are skipped. Callers update
// their counts first, so that whoever answers the request sees the event that caused it.
void TallyMan::Check(uint32_t uTeam, uint32_t uAchievement) const
{
    if (const uint64_t uGamer = GetTeamGamer(uTeam))
        GetRoundLogicHooks().CheckAchievement(uGamer, uAchievement);
}

void TallyMan::CheckGrubTeam(int32_t nGrub, uint32_t uAchievement) const
{
    const int32_t nTeam = TeamOfGrub(nGrub);
    if (nTeam >= 0)
        Check(uint32_t(nTeam), uAchievement);
}

// Returns null for an index outside the grub range, so callers test the pointer before counting.
GrubTally* TallyMan::TurnGrub(int32_t nGrub)
{
    if (!PropertyDetail::CheckIndex(nGrub, Tally::kNumGrubs))
        return nullptr;
    return &m_Ld.m_TurnGrubs[nGrub];
}

TeamTally* TallyMan::TurnTeamOfGrub(int32_t nGrub)
{
    const int32_t nTeam = TeamOfGrub(nGrub);
    return nTeam >= 0 && nTeam < Tally::kNumTeams ? &m_Ld.m_TurnTeams[nTeam] : nullptr;
}

// Counting events ------------------------------------------------------------

void TallyMan::OnGadgetFired(int32_t nGrub, int32_t nEquip)
{
    if (!Counting())
        return;
    const uint32_t uItem = ToTallyItem(nEquip);
    GrubTally* pGrub = TurnGrub(nGrub);
    if (!pGrub)
        return;
    pGrub->AddFired(uItem);
    // The parachute state is kept per item at the moment of firing, because the hit may come after
    // the parachute has closed. Fire with it open, land, then hit: OnHit still copies a 1 to the
    // victim, and a kill counts as one from above. A later shot with the same item overwrites the
    // flag.
    m_Ld.m_ItemFiredFromParachute[uItem] = m_Ld.m_bParachuteOpen;
    if (TeamTally* pTeam = TurnTeamOfGrub(nGrub))
        pTeam->AddItemUse(uItem);
    switch (uItem)
    {
    case Tally::kItem_RagingBison:
    case Tally::kItem_LightningStrike:
    case Tally::kItem_PoisonGun:
    case Tally::kItem_CrateStrike: CheckGrubTeam(nGrub, kAchv_NewKit); break;
    case Tally::kItem_Monolith: CheckGrubTeam(nGrub, kAchv_RockBottom); break;
    case Tally::kItem_Mine: CheckGrubTeam(nGrub, kAchv_OldGuard); break;
    default: break;
    }
}

void TallyMan::OnHit(int32_t nVictim, int32_t nAttacker, uint32_t uItem)
{
    if (!Counting() || !PropertyDetail::CheckIndex(nVictim, Tally::kNumGrubs) || uItem >= uint32_t(Tally::kNumItems))
        return;
    // The latest hit wins. The attacker is stored without a range check, since OnGrubKilled tests
    // it before use and treats -1 as "nobody known".
    m_Ld.m_LastAttacker[nVictim] = nAttacker;
    m_Ld.m_LastHitItem[nVictim] = uItem;
    m_Ld.m_HitFromParachute[nVictim] = m_Ld.m_ItemFiredFromParachute[uItem];
}

void TallyMan::OnDamageDealt(int32_t nAttacker, int32_t nVictim, int32_t nAmount, uint32_t uItem)
{
    if (!Counting() || nAmount <= 0 || uItem >= uint32_t(Tally::kNumItems))
        return;
    GrubTally* pGrub = TurnGrub(nAttacker);
    if (!pGrub)
        return;
    // The attacker goes first here, while OnGrubKilled passes the victim first.
    const int32_t nRelation = GetGrubRelation(nAttacker, nVictim);
    pGrub->AddDamageDealt(uint32_t(nAmount), uItem, nRelation);
    // Harm to friends or to oneself stays in the grub's own record; only enemy damage reaches the
    // team.
    if (nRelation == Tally::kRelation_Enemy)
        if (TeamTally* pTeam = TurnTeamOfGrub(nAttacker))
            pTeam->Add(TeamTally::kDamageBestTurn, uint32_t(nAmount));
    // A flag, not a count: an item that hurts three grubs in a turn still adds one to m_TurnsUsed
    // in EndTurn. Firing alone does not set it, so a shot that harms nobody is not a turn of use.
    m_Ld.m_ItemUsedThisTurn[uItem] = 1;
    CheckGrubTeam(nAttacker, kAchv_TheHardOne);
}

void TallyMan::OnDamageTaken(int32_t nVictim, int32_t nAmount, int32_t nKind)
{
    if (!Counting())
        return;
    GrubTally* pGrub = TurnGrub(nVictim);
    if (!pGrub)
        return;
    if (nAmount > 0)
        pGrub->m_DamageTaken[nKind] += uint32_t(nAmount);
    // A physics object blew up this turn: whatever harm follows is the
    // current grub's doing (its blast, or what it set off).
    if (m_Ld.m_PendingExplosions != 0)
    {
        // This replaces what OnHit recorded for the victim, and it happens even when nAmount is 0.
        m_Ld.m_LastAttacker[nVictim] = CurrentGrub();
        m_Ld.m_LastHitItem[nVictim] = Tally::kItem_AfterExplosion;
        m_Ld.m_HitFromParachute[nVictim] = m_Ld.m_ItemFiredFromParachute[Tally::kItem_AfterExplosion];
    }
}

void TallyMan::OnChoke(int32_t nGrub)
{
    if (!Counting())
        return;
    if (GrubTally* pGrub = TurnGrub(nGrub))
    {
        // The two rise together within a turn but serve different readers: GetGamerChokeStreak
        // takes the streak, ExtractGrubCategory the plain count.
        ++pGrub->m_ChokeStreak;
        ++pGrub->m_Chokes;
    }
}

void TallyMan::OnGrubKilled(int32_t nVictim, bool bDrowned)
{
    if (!Counting())
        return;
    GrubTally* pVictim = TurnGrub(nVictim);
    if (!pVictim)
        return;
    // The victim's side is counted before a killer is looked for, so a death that nobody can be
    // credited with is still a death and a lost grub.
    pVictim->AddDeath(bDrowned);
    if (TeamTally* pTeam = TurnTeamOfGrub(nVictim))
        pTeam->Add(TeamTally::kGrubsLost);
    int32_t nKiller = m_Ld.m_LastAttacker[nVictim];
    // With no hit recorded this turn the acting grub is held responsible. If that is the victim
    // itself, say after walking into water, the kill is credited to its own record with whatever
    // relation GetGrubRelation gives.
    if (nKiller == -1)
        nKiller = CurrentGrub();
    GrubTally* pKiller = ValidGrub(nKiller) ? &m_Ld.m_TurnGrubs[nKiller] : nullptr;
    if (!pKiller)
        return;
    const int32_t nRelation = GetGrubRelation(nVictim, nKiller);
    const uint32_t uClass = GetGrubClassNumber(nVictim);
    const uint32_t uItem = m_Ld.m_LastHitItem[nVictim];
    pKiller->AddKill(uItem, uClass, nRelation, bDrowned);
    // Set for a kill of any relation and cleared by StartTurn, so at the match's end it names an
    // item only if somebody died in the last turn. RecordMatchWinner and UploadTeamCounts depend
    // on that.
    m_Ld.m_LastKillItem = uItem;
    // Kills that are not of an enemy stop here: they are in the killer's own record but bring no
    // team count and no achievement request.
    if (nRelation != Tally::kRelation_Enemy)
        return;
    const int32_t nTeam = TeamOfGrub(nKiller);
    if (nTeam < 0 || nTeam >= Tally::kNumTeams)
        return;
    TeamTally& rTeam = m_Ld.m_TurnTeams[nTeam];
    // The team count has to come before the requests below, which are about the total including
    // this kill.
    rTeam.AddEnemyKill(uItem, uClass, bDrowned);
    const uint32_t uTeam = uint32_t(nTeam);
    if (m_Ld.m_HitFromParachute[nVictim])
    {
        rTeam.Add(TeamTally::kKillsFromAbove);
        Check(uTeam, kAchv_DeathFromAbove);
    }
    if (uItem == Tally::kItem_AfterExplosion)
        Check(uTeam, kAchv_BoomBoom);
    if (uItem == Tally::kItem_Crush)
        Check(uTeam, kAchv_Squashed);
    if (MatchSpec::GetIsNetworkGame())
    {
        Check(uTeam, kAchv_Grubinator);
        // Indexed by class number, so a victim of class 3 asks for kAchv_ScoutKiller. Entry 0 only
        // fills the place; the range test below never reaches it.
        static const uint32_t s_ClassChecks[] = {0, kAchv_SoldierKiller, kAchv_HeavyKiller, kAchv_ScoutKiller,
                                                 kAchv_ScientistKiller};
        if (uClass >= 1 && uClass <= 4)
            Check(uTeam, s_ClassChecks[uClass]);
    }
    Check(uTeam, kAchv_Grubicide);
    if (uItem == Tally::kItem_SentryGun)
        Check(uTeam, kAchv_MyGunMyKill);
    if (uItem == Tally::kItem_RagingBison)
        Check(uTeam, kAchv_TrampledUpon);
    if (bDrowned)
        Check(uTeam, kAchv_BestOfFriends);
}

void TallyMan::OnCrateCollected()
{
    if (!Counting())
        return;
    // The general crate count goes to the grub whose turn it is, not to one named by the caller.
    if (GrubTally* pGrub = TurnGrub(CurrentGrub()))
        ++pGrub->m_CratesCollected;
}

void TallyMan::OnHealthCrate(int32_t nGrub)
{
    if (!Counting())
        return;
    if (GrubTally* pGrub = TurnGrub(nGrub))
        ++pGrub->m_HealthCrates;
    if (TeamTally* pTeam = TurnTeamOfGrub(nGrub))
        pTeam->Add(TeamTally::kHealthCrates);
    CheckGrubTeam(nGrub, kAchv_FieldMedic);
}

void TallyMan::OnGadgetCrate(int32_t nGrub)
{
    if (!Counting())
        return;
    if (GrubTally* pGrub = TurnGrub(nGrub))
        ++pGrub->m_GadgetCrates;
    if (TeamTally* pTeam = TurnTeamOfGrub(nGrub))
        pTeam->Add(TeamTally::kGadgetCrates);
    CheckGrubTeam(nGrub, kAchv_SkyHigh);
}

void TallyMan::OnCoinCrate(int32_t nGrub)
{
    if (!Counting())
        return;
    if (GrubTally* pGrub = TurnGrub(nGrub))
        ++pGrub->m_CoinCrates;
}

// Kind kCrate_Any feeds m_CratesCollected and ignores nGrub, while kinds 0 to 2 feed the counters
// by content. The two are separate counts, which ExtractTeamCategory reports as categories 14 and
// 13. Unknown kinds count nothing.
void TallyMan::CountCrateCollected(int32_t nGrub, int32_t nKind)
{
    switch (nKind)
    {
    case kCrate_Any: OnCrateCollected(); break;
    case 0: OnHealthCrate(nGrub); break;
    case 1: OnCoinCrate(nGrub); break;
    case 2: OnGadgetCrate(nGrub); break;
    default: break;
    }
}

void TallyMan::OnPhysicsObjectDestroyed(int32_t nGrub, uint32_t uKind)
{
    if (!Counting())
        return;
    TeamTally* pTeam = TurnTeamOfGrub(nGrub);
    // The four kinds are neighbouring team counters, so kind 2 lands two places after
    // kPobDestroyedEmpty. Reordering them would send counts to the wrong place. A kind above 3 is
    // not counted, but the achievement is still asked for.
    if (pTeam && uKind <= 3)
        pTeam->Add(TeamTally::kPobDestroyedEmpty + uKind);
    CheckGrubTeam(nGrub, kAchv_WreckingBall);
}

void TallyMan::RecordPhysicsContents(uint32_t uKind) { OnPhysicsObjectDestroyed(CurrentGrub(), uKind); }

void TallyMan::OnRopeAttached()
{
    if (Counting())
        ++m_Ld.m_RopeCount;
}

void TallyMan::OnRopeFinished(int32_t nTeam)
{
    if (!Counting())
        return;
    if (nTeam >= 0 && nTeam < Tally::kNumTeams)
    {
        // Only the longest chain is kept: a chain of 4 followed by one of 3 leaves 4. The running
        // count then returns to 0 whether or not the team was valid, so the next chain starts
        // clean.
        uint32_t& rBest = m_Ld.m_TurnTeams[nTeam].m_Values[TeamTally::kRopeBest];
        rBest = std::max(rBest, m_Ld.m_RopeCount);
    }
    m_Ld.m_RopeCount = 0;
    if (nTeam >= 0)
        Check(uint32_t(nTeam), kAchv_RopeMaster);
}

void TallyMan::OnReanimated()
{
    if (!Counting())
        return;
    const int32_t nGrub = CurrentGrub();
    if (TeamTally* pTeam = TurnTeamOfGrub(nGrub))
        pTeam->Add(TeamTally::kReanimations);
    CheckGrubTeam(nGrub, kAchv_BackFromTheBrink);
}

void TallyMan::RecordCrush(int32_t nGrub, int32_t nAttacker, int32_t nAmount)
{
    // A crush is the attacker's hit as much as its damage: a grub it kills
    // is a crush kill.
    OnHit(nGrub, nAttacker, Tally::kItem_Crush);
    // Mind the argument order: OnDamageDealt takes the attacker first, OnHit the victim. A crush
    // with an amount of 0 adds no damage but has still been recorded as the last hit.
    OnDamageDealt(nAttacker, nGrub, nAmount, Tally::kItem_Crush);
}

void TallyMan::RemovePendingExplosion()
{
    // EndTurn sets the count to 0, so a removal may arrive for an explosion already forgotten.
    // Without the test the unsigned count would wrap, and all later damage would be put down to
    // the current grub.
    if (m_Ld.m_PendingExplosions > 0)
        --m_Ld.m_PendingExplosions;
}

void TallyMan::SetWinningAlliance(uint32_t uAlliance)
{
    if (Counting())
        m_Ld.m_RoundWinner = static_cast<int32_t>(uAlliance);
}

// The match's life ------------------------------------------------------------

void TallyMan::ResetPerTurnArrays()
{
    std::memset(m_Ld.m_ItemUsedThisTurn, 0, sizeof(m_Ld.m_ItemUsedThisTurn));
    std::memset(m_Ld.m_ItemFiredFromParachute, 0, sizeof(m_Ld.m_ItemFiredFromParachute));
    std::memset(m_Ld.m_HitFromParachute, 0, sizeof(m_Ld.m_HitFromParachute));
    // Zero would name grub 0 as the attacker of every grub not yet hit, and deny OnGrubKilled its
    // fallback to the current grub.
    std::fill(std::begin(m_Ld.m_LastAttacker), std::end(m_Ld.m_LastAttacker), -1);
    std::fill(std::begin(m_Ld.m_LastHitItem), std::end(m_Ld.m_LastHitItem), 0u);
}

void TallyMan::StartMatch()
{
    if (!Counting())
        return;
    // Only grubs have match records; team counts go no further than the round.
    for (GrubTally& r : m_Ld.m_MatchGrubs)
        r.Clear();
}

void TallyMan::ResetAll()
{
    const int32_t nRestart = m_Ld.m_LastRestartTime;
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    // Must follow the wipe, which would otherwise clear it. From here on Counting() is false.
    m_Ld.m_bDisabled = 1;
    m_Ld.m_RoundWinner = -1;
    m_Ld.m_MatchWinner = -1;
    m_Ld.m_LastRestartTime = nRestart;
    // The wipe left zeros in m_LastAttacker, which this turns back into -1.
    ResetPerTurnArrays();
}

void TallyMan::StartRound()
{
    if (!Counting())
        return;
    m_Ld.m_bRoundActive = 1;
    // Only the round's winner is forgotten; m_MatchWinner stays until RecordMatchWinner or
    // ResetAll changes it.
    m_Ld.m_RoundWinner = -1;
    for (GrubTally& r : m_Ld.m_RoundGrubs)
        r.Clear();
    for (TeamTally& r : m_Ld.m_RoundTeams)
        r.Clear();
}

void TallyMan::StartTurn()
{
    if (!Counting())
        return;
    m_Ld.m_bTurnActive = 1;
    // Turn counts that EndTurn has not merged yet are lost here, so the previous turn must be
    // ended first.
    for (GrubTally& r : m_Ld.m_TurnGrubs)
        r.Clear();
    for (TeamTally& r : m_Ld.m_TurnTeams)
        r.Clear();
    m_Ld.m_RopeCount = 0;
    m_Ld.m_LastKillItem = 0;
    ResetPerTurnArrays();
}

void TallyMan::EndTurn()
{
    // The active flag makes a second call harmless. EndRound relies on this, since the last turn
    // may already have ended through TurnEnd.
    if (!Counting() || !m_Ld.m_bTurnActive)
        return;
    // Cleared along with the merge, because GetTeamValue adds the turn only while it is active.
    // With 2 kills in the round and 1 in the turn it answers 3; after the merge the round holds 3,
    // and adding the turn again would give 4.
    m_Ld.m_bTurnActive = 0;
    m_Ld.m_PendingExplosions = 0;
    const int32_t nCurrent = CurrentGrub();
    GrubTally* pCurrent = ValidGrub(nCurrent) ? &m_Ld.m_TurnGrubs[nCurrent] : nullptr;
    if (pCurrent)
        ++pCurrent->m_TurnsPlayed;
    // Every living, playable grub on the board survived the turn, not just the one that played it.
    if (const TeamLogic* pTeams = TeamLogic::GetInstance())
        for (int32_t g = 0; g < Tally::kNumGrubs; ++g)
        {
            const int32_t nTeam = pTeams->GetGrubTeam(g);
            const int32_t nSlot = pTeams->GetGrubSlot(g);
            if (nTeam >= 0 && pTeams->IsGrubAlive(nTeam, nSlot) && pTeams->IsGrubPlayable(nTeam, nSlot))
                ++m_Ld.m_TurnGrubs[g].m_TurnsSurvived;
        }
    for (int32_t i = Tally::kNumItems - 1; i >= 0 && pCurrent; --i)
    {
        if (!m_Ld.m_ItemUsedThisTurn[i])
            continue;
        // This runs once per item, so a turn that did damage with two different weapons adds 2 to
        // m_WeaponTurns. Item 0 is left out of that sum.
        ++pCurrent->m_Items[i].m_TurnsUsed;
        if (i != 0 && IsTallyWeapon(uint32_t(i)))
            ++pCurrent->m_WeaponTurns;
    }
    // The merge comes after the survival and use counts above, or they would never reach the
    // round.
    for (int32_t g = 0; g < Tally::kNumGrubs; ++g)
        m_Ld.m_RoundGrubs[g].Merge(m_Ld.m_TurnGrubs[g]);
    for (int32_t t = 0; t < Tally::kNumTeams; ++t)
        m_Ld.m_RoundTeams[t].Merge(m_Ld.m_TurnTeams[t]);
    // Asked of all teams at every turn's end, after the merge, when the round records are up to
    // date; GetGamerChokeStreak reads only those.
    for (int32_t t = Tally::kNumTeams - 1; t >= 0; --t)
        Check(uint32_t(t), kAchv_GlugGlugGlug);
}

void TallyMan::EndRound()
{
    if (!Counting() || !m_Ld.m_bRoundActive)
        return;
    // Closes a turn still open, so that its counts are in the round before anything is uploaded.
    EndTurn();
    m_Ld.m_bRoundActive = 0;
    // Development runs, viewed replays and rounds of kind 5 send and save nothing, yet the merge
    // into the match below still takes place.
    if (!IsTallyDevelopmentRun() && MatchSpec::GetCurrentRoundKind() != 5)
    {
        // Reads m_MatchWinner, so the winner must be recorded before the round ends for the
        // victory counters to move.
        UploadTeamCounts();
        SendMatchEvents();
        SendMissionEvents();
    }
    for (int32_t g = 0; g < Tally::kNumGrubs; ++g)
        m_Ld.m_MatchGrubs[g].Merge(m_Ld.m_RoundGrubs[g]);
    // A scripted run's log compares the round's team counts run to run.
    int32_t aKills[4] = {}, aDamage[4] = {};
    // Extraction is refused while the round is active, so this has to stay after m_bRoundActive is
    // cleared.
    ExtractTeamCategory(0, aKills);
    ExtractTeamCategory(2, aDamage);
    const uint32_t uTeams = std::min<uint32_t>(MatchSpec::GetNumTeams(), Tally::kNumTeams);
    for (uint32_t t = 0; t < uTeams; ++t)
    {
        char szLine[96];
        std::snprintf(szLine, sizeof(szLine), "TallyTeam %u kills %d damage %d", t, aKills[t], aDamage[t]);
        TurnTrace::NoteLine(szLine);
    }
}

void TallyMan::UploadTeamCounts()
{
    // Each row ties a saved counter's name to a position in TeamTally, so the numbers must follow
    // that record's order. Position 0 stands in both tables: 3 enemy kills in a network game add 3
    // to GrubsKilledEnemy and 3 to GrubsKilledOnlineEnemy.
    static const struct
    {
        const char* pszName;
        uint32_t uPosition;
    } s_Saved[] = {{"GrubsKilledEnemy", 0},       {"SentryGunKills", 6},      {"GadgetCratesCollected", 7},
                   {"HealthCratesCollected", 8},  {"NumUsedMine", 9},         {"PobDestroyedEmpty", 11},
                   {"PobDestroyedFire", 12},      {"PobDestroyedWater", 13},  {"PobDestroyedPoison", 14},
                   {"GrubsDrownedEnemy", 16},     {"NumUsedPoisonGun", 21},   {"NumUsedBison", 22},
                   {"NumUsedLightning", 23},      {"NumUsedCrateStrike", 24}},
      s_Online[] = {{"GrubsKilledOnlineEnemy", 0}, {"ScoutsKilledOnlineEnemy", 2}, {"SoldiersKilledOnlineEnemy", 4},
                    {"HeavysKilledOnlineEnemy", 5}, {"ScientistsKilledOnlineEnemy", 3}};
    const uint32_t uTeams = std::min<uint32_t>(MatchSpec::GetNumTeams(), Tally::kNumTeams);
    const bool bOnline = MatchSpec::GetIsNetworkGame();
    for (int32_t t = Tally::kNumTeams - 1; t >= 0; --t)
    {
        const uint64_t uGamer = uint32_t(t) < uTeams ? GetTeamGamer(uint32_t(t)) : 0;
        // Teams without a gamer, and gamers that SaveData does not hold, have nowhere to be
        // counted.
        if (uGamer == 0 || !SaveData::HasGamer(uGamer))
            continue;
        const TeamTally& rTeam = m_Ld.m_RoundTeams[t];
        for (const auto& s : s_Saved)
            AddCounter(uGamer, s.pszName, rTeam.Get(s.uPosition));
        const int32_t nAlliance = MatchSpec::GetTeamAlliance(uint32_t(t));
        // The test for a winner comes first so that a team alliance of -1 cannot match a winner of
        // -1 and count as a victory.
        const bool bWon = m_Ld.m_MatchWinner >= 0 && nAlliance == m_Ld.m_MatchWinner;
        if (bWon && m_Ld.m_LastKillItem == Tally::kItem_Prod)
            AddCounter(uGamer, "ProdKillVictories", 1);
        // Needs a decided match, but not a victory: the losing teams' forts are counted too.
        if (m_Ld.m_MatchWinner >= 0 && MatchSpec::GetCurrentRoundGameType() == 1)
        {
            const XString fort = MatchSpec::GetTeamFort(uint32_t(t));
            uint32_t uCount = 0;
            SaveGameHelper::GetFortCount(uGamer, fort, &uCount);
            SaveGameHelper::SetFortCount(uGamer, fort, uCount + 1);
        }
        if (!bOnline)
            continue;
        for (const auto& s : s_Online)
            AddCounter(uGamer, s.pszName, rTeam.Get(s.uPosition));
        // An alliance of a single team is a plain win, so at least two teams are required.
        if (bWon && MatchSpec::GetAllianceNumTeams(uint32_t(nAlliance)) >= 2)
            AddCounter(uGamer, "AlliedVictoriesOnline", 1);
        const char* pszTheme = ThemeMan::GetThemeName();
        if (bWon && pszTheme && strcasecmp(pszTheme, "Mars") == 0)
        {
            AddCounter(uGamer, "MarsVictoriesOnline", 1);
            Check(uint32_t(t), kAchv_PlanetRover);
        }
        // Every other gamer in the round is added, allied or not. A gamer who plays two teams is
        // not added as his own rival.
        for (uint32_t o = 0; o < uTeams; ++o)
            if (o != uint32_t(t))
                if (const uint64_t uRival = GetTeamGamer(o); uRival != 0 && uRival != uGamer)
                    SaveGameHelper::AddRivalMet(uGamer, uRival);
    }
}

void TallyMan::RecordMatchWinner(int32_t nAlliance)
{
    if (!Counting())
        return;
    // Stored even when negative, which is how a match without a winner is told apart later.
    m_Ld.m_MatchWinner = nAlliance;
    if (nAlliance < 0)
        return;
    const uint32_t uTeams = MatchSpec::GetAllianceNumTeams(uint32_t(nAlliance));
    // Counts down with the test before the decrement, so an unsigned index stops cleanly: 2 teams
    // give 1, then 0, and 0 teams give no pass at all.
    for (uint32_t i = uTeams; i-- > 0;)
    {
        const uint32_t uTeam = MatchSpec::GetAllianceTeam(uint32_t(nAlliance), i);
        if (GetTeamGamer(uTeam) == 0)
            continue;
        if (MatchSpec::GetIsNetworkGame())
            Check(uTeam, kAchv_BuddyBuddy);
        if (m_Ld.m_LastKillItem == Tally::kItem_Prod)
            Check(uTeam, kAchv_GentleNudge);
    }
}

// Not gated by Counting(), so the time is also taken on a disabled instance; ResetAll and LoadData
// carry it over.
void TallyMan::SetLastRestartTime() { m_Ld.m_LastRestartTime = static_cast<int32_t>(QorGetMilliseconds()); }

// Questions --------------------------------------------------------------------

uint32_t TallyMan::GetTeamValue(uint32_t uTeam, uint32_t uPosition) const
{
    if (!PropertyDetail::CheckIndex(int32_t(uTeam), Tally::kNumTeams))
        return 0;
    uint32_t uValue = m_Ld.m_RoundTeams[uTeam].Get(uPosition);
    if (m_Ld.m_bTurnActive)
        uValue += m_Ld.m_TurnTeams[uTeam].Get(uPosition);
    return uValue;
}

uint32_t TallyMan::GetGamerTeamSum(uint64_t uGamer, uint32_t uPosition) const
{
    uint32_t uSum = 0;
    // Gamer 0 is refused because teams without a gamer also answer 0 and would all be summed
    // together.
    for (int32_t t = Tally::kNumTeams - 1; t >= 0; --t)
        if (uGamer != 0 && GetTeamGamer(uint32_t(t)) == uGamer)
            uSum += GetTeamValue(uint32_t(t), uPosition);
    return uSum;
}

uint32_t TallyMan::GetGamerTeamMax(uint64_t uGamer, uint32_t uPosition) const
{
    uint32_t uMax = 0;
    // For values that do not add up across teams: rope bests of 4 and 6 give 6, not 10.
    for (int32_t t = Tally::kNumTeams - 1; t >= 0; --t)
        if (uGamer != 0 && GetTeamGamer(uint32_t(t)) == uGamer)
            uMax = std::max(uMax, GetTeamValue(uint32_t(t), uPosition));
    return uMax;
}

uint32_t TallyMan::GetGamerChokeStreak(uint64_t uGamer) const
{
    uint32_t uMax = 0;
    for (int32_t g = 0; g < Tally::kNumGrubs; ++g)
    {
        const int32_t nTeam = TeamOfGrub(g);
        // Reads the round records alone, so chokes of the running turn show only after EndTurn.
        if (nTeam >= 0 && uGamer != 0 && GetTeamGamer(uint32_t(nTeam)) == uGamer)
            uMax = std::max(uMax, m_Ld.m_RoundGrubs[g].m_ChokeStreak);
    }
    return uMax;
}

bool TallyMan::IsGamerAlliedVictory(uint64_t uGamer) const
{
    const int32_t nWinner = m_Ld.m_MatchWinner;
    if (nWinner < 0 || uGamer == 0 || MatchSpec::GetAllianceNumTeams(uint32_t(nWinner)) < 2)
        return false;
    const uint32_t uTeams = std::min<uint32_t>(MatchSpec::GetNumTeams(), Tally::kNumTeams);
    for (uint32_t t = 0; t < uTeams; ++t)
        if (GetTeamGamer(t) == uGamer && MatchSpec::GetTeamAlliance(t) == nWinner)
            return true;
    return false;
}

bool TallyMan::ExtractGrubCategory(uint32_t uTeam, uint32_t uCategory, GrubCategory* pOut)
{
    // The least value that makes each category worth showing, by category number: 2 enemy kills
    // for category 0, but 1 point of enemy damage for category 1.
    static const int32_t s_Thresholds[] = {2, 1, 2, 2, 1, 1, 2};
    if (!QOR_CHECK(ReadyForExtract(), "ReadyForExtract()") || uCategory > 6 || !pOut)
        return false;
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    uint32_t uCount = nRound >= 0 ? MatchSpec::GetRoundTeamNumGrubs(uint32_t(nRound), uTeam) : 0;
    // Positions are kept as bits of a 32-bit mask, and a shift by 32 or more is undefined.
    if (!QOR_CHECK(uCount <= 32, "valueCount <= 32"))
        uCount = 32;
    int32_t nBest = 0;
    uint32_t uMask = 0;
    for (uint32_t p = uCount; p-- > 0;)
    {
        const int32_t nGrub = pTeams ? pTeams->GetGrubIdent(int32_t(uTeam), int32_t(p)) : -1;
        if (!ValidGrub(nGrub))
            continue;
        const GrubTally& r = m_Ld.m_RoundGrubs[nGrub];
        int32_t nValue = 0;
        switch (uCategory)
        {
        case 0: nValue = int32_t(r.m_EnemyKills); break;
        case 1: nValue = int32_t(r.m_EnemyDamage); break;
        case 2: nValue = int32_t(r.m_EnemyKillsBestTurn); break;
        case 3: nValue = int32_t(r.GetCratesTotal()); break;
        case 4: nValue = int32_t(r.GetDamageTaken()); break;
        case 5: nValue = int32_t(r.m_EnemyDamageBestTurn); break;
        default: nValue = int32_t(r.m_Chokes); break;
        }
        // An empty mask lets the first valid grub lead even with a value of 0; after that a higher
        // value restarts the mask and an equal one joins it. Kills of 1, 3, 0, 3 at positions 0 to
        // 3 leave best 3 and bits 1 and 3.
        if (uMask == 0 || nValue > nBest)
        {
            nBest = nValue;
            uMask = 1u << p;
        }
        else if (nValue == nBest)
            uMask |= 1u << p;
    }
    pOut->nValue = nBest;
    pOut->uTies = 0;
    pOut->uPosition = 0;
    // uTies includes the leader, so 1 means nobody shares the lead. The climb leaves the highest
    // tied position in uPosition: bits 1 and 3 give 2 ties and position 3.
    for (uint32_t p = 0; p < 32; ++p)
        if (uMask & (1u << p))
        {
            ++pOut->uTies;
            pOut->uPosition = p;
        }
    // pOut is already filled when the best value misses its threshold, so callers must go by the
    // return value.
    return uMask != 0 && nBest >= s_Thresholds[uCategory];
}

bool TallyMan::ExtractTeamCategory(uint32_t uCategory, int32_t aSums[4])
{
    if (!QOR_CHECK(ReadyForExtract(), "ReadyForExtract()") || uCategory > 14)
        return false;
    // The sums are cleared only after the checks above, so a refused call leaves the caller's
    // array untouched.
    for (int32_t t = 0; t < Tally::kNumTeams; ++t)
        aSums[t] = 0;
    for (int32_t g = 0; g < Tally::kNumGrubs; ++g)
    {
        const int32_t nTeam = TeamOfGrub(g);
        if (nTeam < 0 || nTeam >= Tally::kNumTeams)
            continue;
        const GrubTally& r = m_Ld.m_RoundGrubs[g];
        uint32_t uValue = 0;
        switch (uCategory)
        {
        case 0: uValue = r.m_EnemyKills; break;
        case 1: uValue = r.m_FriendlyKills; break;
        case 2: uValue = r.m_EnemyDamage; break;
        case 3: uValue = r.m_FriendlyDamage; break;
        case 4: uValue = r.m_EnemyDrowned; break;
        case 5: uValue = r.GetDamageTaken(); break;
        case 6: uValue = r.m_DamageTaken[4]; break;
        case 7: uValue = r.m_DamageTaken[3]; break;
        case 8: uValue = r.m_DamageTaken[2]; break;
        case 9:
            for (uint32_t i = 0; i < uint32_t(Tally::kNumItems); ++i)
                if (IsAnimalItem(i))
                    uValue += r.m_Items[int32_t(i)].m_NumFired;
            break;
        // Adds up each grub's own best turn, which is not the team's best single turn: bests of 40
        // and 30 from different turns give 70. Category 11 does the same with kills.
        case 10: uValue = r.m_EnemyDamageBestTurn; break;
        case 11: uValue = r.m_EnemyKillsBestTurn; break;
        // Truncated for each grub before summing, so two grubs at 12.9 give 24 rather than 25.
        case 12: uValue = uint32_t(int32_t(r.m_fEnemyDamage)); break;
        case 13: uValue = r.GetCratesTotal(); break;
        default: uValue = r.m_CratesCollected; break;
        }
        aSums[nTeam] += int32_t(uValue);
    }
    return true;
}
