/*
 * Owns the round's grubs: creates them from the match specification, finds them by index or by
 * team and unit, and runs their turns, damage and health. Team and unit pairs go through the team
 * logic to a grub index, and that index leads into m_Grubs. Initialise builds the tracker, then
 * the grubs, then the figures that depend on them, and each later update copies the grubs' health
 * into the round statistics. During a turn the manager moves control flags between grubs, with
 * StartCurrentGrubTurn and EndCurrentGrubTurn as the outer pair. The script hooks at the end read
 * their arguments from the script stack and call the same methods.
 */
#include "grubs/Grubs/GrubMan.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubGadgetHooks.h"
#include "grubs/Grubs/GrubPoser.h"
#include "grubs/Grubs/GrubSpeechHooks.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchFlowHooks.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/SoundMan.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/GrubData.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskManHooks.h"
#include "grubs/framework/Trackable.h"
#include "script/ScriptNatives.h"
#include "script/ScriptReport.h"
#include "script/ScriptStack.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "script/ScriptValue.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xplatform/Impl/RivalImpl.h"
#include "grubs/framework/SeamAudit.h"

QOR_IMPLEMENT_TASK_CLASS(GrubMan, BaseManager, XEntityClass, &CLSID_GrubMan, &g_GameUnit)

GrubMan* GrubMan::c_pTheInstance = nullptr;

namespace
{
using Script::Stack;

GrubManHooks g_DefaultHooks;
// This pointer is never null: SetHooks turns a null into the default object, so GetHooks can
// dereference it untested.
GrubManHooks* g_pHooks = &g_DefaultHooks;

constexpr int32_t kUnitAxis = 16;
// The statistics hold this value for a team that has not gone out yet. RefreshRoundStats writes
// the turn of elimination only over it.
constexpr uint32_t kNoEliminationMarker = ~0u;
constexpr uint32_t kGameControlsChannel = 3;

// Script arguments are found by the hash of their name, and results are written under such a key
// too.
uint32_t Key(const char* pszName) { return Script::Token::CalcHash(pszName); }

// True while a shot is only being simulated. Callers then still change grub state but leave out
// speech, effects and the hooks that announce a grub's coming or going.
bool IsSimulating()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan && pTaskMan->GetHooks() && pTaskMan->GetHooks()->IsSimulatingShot();
}

// Writes the report and returns E_FAIL, so a hook can report and leave in one statement.
HRESULT Fail(const char* pszHook, const char* pszReason)
{
    Script::Report(Script::kReport_Failure, "%s : *** FAILURE ***\n\t...%s\n", pszHook, pszReason);
    return E_FAIL;
}

// A new task object of the registered class, when it is one of the base's
// kind.
TaskObject* CreateByClass(const GUID& Class, const QorClass& rBase)
{
    QorClass* pClass = QorGetRezur()->FindClass(&Class);
    // Callers cast the result down to the type of rBase, so a class of another kind has to be
    // refused before anything is created.
    if (!pClass || !pClass->IsKindOf(&rBase) || !pClass->GetCreateFunction())
        return nullptr;
    return static_cast<TaskObject*>(pClass->GetCreateFunction()());
}

void AddToTree(TaskObject* pParent, TaskObject* pChild)
{
    // Without a task manager the child is created but joins no tree.
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->AddChild(pParent, pChild);
}

// The current round's grub count of the team (0 outside a round).
uint32_t RoundGrubs(uint32_t uTeam)
{
    const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    // The round index is negative outside a round, so it is tested before the cast to unsigned.
    if (nRound < 0 || uTeam >= MatchSpec::GetNumTeams())
        return 0;
    return MatchSpec::GetRoundTeamNumGrubs(static_cast<uint32_t>(nRound), uTeam);
}

// The team has to fit both the match and the team logic's limit, and the unit has to be below the
// team's count in this round. With 4 grubs in the team, unit 3 passes and unit 4 does not.
bool IsTeamUnit(uint32_t uTeam, uint32_t uUnit)
{
    return uTeam < MatchSpec::GetNumTeams() && uTeam < static_cast<uint32_t>(TeamLogic::kMaxTeamsPerRound) &&
           uUnit < RoundGrubs(uTeam);
}

// "ScienceHealthBuffHealth" of the game options; false when it cannot be
// read.
bool ReadScienceBuffHealth(uint32_t* pHealth)
{
    Script::Datum* pRoot = GameOptions::GetRoot();
    return pRoot && XSUCCEEDED(Script::ToNumber(pRoot, "ScienceHealthBuffHealth", pHealth));
}

// Keeps a large unsigned amount from turning negative: 3000000000 becomes 2147483647, and 100
// stays 100.
int32_t ClampToInt(uint32_t u) { return u > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int32_t>(u); }
} // namespace

bool GrubManHooks::IsSlotLocal(int32_t nSlot)
{
    const XPlatform::Handle<XPlatform::RivalImpl> login = UserMan::GetLoginBySlot(nSlot);
    return login.IsValid() && login->IsLocal();
}

// Goes by the class name in the statistics, in any letter case. Without statistics or a class name
// the grub is no scientist.
bool GrubMan::IsScientist(int32_t nGrub)
{
    GrubStats* pStats = GrubStats::FindInstance();
    const char* pszClass = pStats ? pStats->GetClassName(nGrub) : nullptr;
    return pszClass && strcasecmp(pszClass, "Scientist") == 0;
}

void GrubMan::SetHooks(GrubManHooks* pHooks) { g_pHooks = pHooks ? pHooks : &g_DefaultHooks; }
GrubManHooks& GrubMan::GetHooks() { return *g_pHooks; }

// Starts with no grubs and with -1 as the current one, which FindGrub answers with null.
GrubMan::GrubMan() : m_Ld{0, -1}
{
    // A second manager is reported and does not take the first one's place. The destructor matches
    // this by clearing the pointer only when it refers to the object being destroyed.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

GrubMan::~GrubMan()
{
    m_pDeathPlunger = nullptr;
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance != 0");
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

// The order matters. The tracker must exist before CreateGrubs, which adds each grub to it. The
// science buff needs the grubs, and the statistics are refreshed after the buff so that the first
// health totals and peaks include it.
void GrubMan::Initialise()
{
    GrubData::Load();
    // Remembers that the data is held, so that Shutdown releases it once even if it is called
    // again.
    m_bHoldsGrubData = true;

    if (TaskObject* pObject = CreateByClass(CLSID_GrubTracker, GrubTracker::c_class))
    {
        m_pTracker = static_cast<GrubTracker*>(pObject);
        m_pTracker->Initialise();
        AddToTree(this, m_pTracker);
    }
    CreateGrubs();
    ApplyStartRoundScienceBuff();
    RefreshRoundStats();
    CreatePlunger();
}

// Walks the teams and their units in order and numbers the grubs through, so the second team's
// first grub follows the first team's last one.
void GrubMan::CreateGrubs()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    // Without turn statistics the water level is taken as 0.
    const float fParkingHeight = (pTurn ? pTurn->GetWaterLevel() : 0.0f) + kParkingHeightAboveWater;

    // Grubs get made-up names only in a network game where some gamer is
    // restricted, and only those played on this machine.
    const bool bRestrictNames = MatchSpec::GetIsNetworkGame() && GetHooks().IsAnyGamerRestricted();
    // One counter serves all teams: two local teams of four become Grub1 to Grub8, with no number
    // used twice.
    uint32_t uNameCounter = 1;

    uint32_t i = 0;
    const uint32_t uTeams = MatchSpec::GetNumTeams();
    for (uint32_t t = 0; t < uTeams; ++t)
    {
        const uint32_t uUnits = RoundGrubs(t);
        for (uint32_t u = 0; u < uUnits; ++u)
        {
            // The records hold 16 grubs a round: more come only from a
            // damaged file or a peer, and are left out.
            if (i >= kMaxGrubsPerRound)
            {
                QOR_CHECK(false, "NumGrubs <= kMaxGrubsPerRound");
                Script::Report(Script::kReport_Failure,
                               "GrubMan::Initialise : *** FAILURE ***\n\t...team %u unit %u is beyond the %u grubs of a round\n",
                               t, u, kMaxGrubsPerRound);
                // The loops go on, so each grub left out gets a report of its own.
                continue;
            }
            TaskObject* pObject = CreateByClass(CLSID_Grub, Grub::c_class);
            // A grub that cannot be created takes no index, as i moves on only at the end of the
            // loop.
            if (!pObject)
                continue;
            Grub* pGrub = static_cast<Grub*>(pObject);
            pGrub->Initialise();
            AddToTree(this, pGrub);
            pGrub->Setup(static_cast<int32_t>(i), static_cast<int32_t>(t), static_cast<int32_t>(u),
                         static_cast<const char*>(MatchSpec::GetTeamGrubDisplayName(t, u)));
            // Every new grub waits out of sight above the water until it is
            // placed.
            pGrub->PlaceAt(true, 0.0f, fParkingHeight);
            if (bRestrictNames && GetHooks().IsSlotLocal(static_cast<int32_t>(t)))
            {
                XString name;
                name.Format("Grub%u", uNameCounter++);
                pGrub->SetCustomName(static_cast<const char*>(name));
            }
            m_Grubs[i] = pGrub;
            // The tracker may be missing if its class could not be created. The grubs are then
            // made without it.
            if (m_pTracker)
                m_pTracker->AddGrub(pGrub);
            ++i;
        }
    }
    // The count is set once the array is filled. Before that it is 0 on a new manager, and the
    // look-ups refuse every index.
    m_Ld.m_NumGrubs = i;
}

// Runs once, from Initialise, and only when the option's timing is "start-round". It raises health
// directly and does not go through pending damage.
void GrubMan::ApplyStartRoundScienceBuff()
{
    Script::Datum* pRoot = GameOptions::GetRoot();
    const char* pszTiming = nullptr;
    // A missing key is reported by the read; the round goes on without the
    // buff.
    if (!pRoot || XFAILED(Script::AsText(pRoot, "ScienceHealthBuffTiming", &pszTiming)) || !pszTiming ||
        strcasecmp(pszTiming, "start-round") != 0)
        return;
    TeamLogic* pTeams = TeamLogic::GetInstance();
    if (!pTeams)
        return;
    const uint32_t uTeams = MatchSpec::GetNumTeams();
    for (uint32_t t = 0; t < uTeams && t < static_cast<uint32_t>(TeamLogic::kMaxTeamsPerRound); ++t)
    {
        // The amount is worked out once for the team before any health changes, and each of its
        // grubs gets all of it: two scientists at 10 each mean 20 more for every grub.
        const uint32_t uBuff = GetScienceHealthBuff(static_cast<int32_t>(t));
        const uint32_t uUnits = RoundGrubs(t);
        for (uint32_t u = 0; u < uUnits; ++u)
            if (Grub* pGrub = GetGrubByTeamUnit(static_cast<int32_t>(t), static_cast<int32_t>(u)))
                pGrub->SetHealth(pGrub->GetHealth() + static_cast<int32_t>(uBuff));
    }
}

void GrubMan::CreatePlunger()
{
    TaskObject* pObject = CreateByClass(CLSID_BaseMesh, BaseMesh::c_class);
    if (!pObject)
        return;
    BaseMesh* pMesh = static_cast<BaseMesh*>(pObject);
    // The member is set before the mesh is initialised. If the mesh cannot be made, the method has
    // already returned and the member is left as it was.
    m_pDeathPlunger = pMesh;
    pMesh->Initialise();
    AddToTree(this, pMesh);
    pMesh->SetResourceName("DeathPlunger");
}

int32_t GrubMan::LogicalUpdate(uint32_t)
{
    // The statistics are rebuilt on every update, so a change of health between two updates shows
    // there at the next one at the latest.
    RefreshRoundStats();
    return 33;
}

void GrubMan::Shutdown()
{
    if (m_bHoldsGrubData)
        GrubData::Release();
    m_bHoldsGrubData = false;
}

// The manager's own record comes first and the base's data follows. LoadData must read them in the
// same order, and both return the combined size.
uint32_t GrubMan::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    return sizeof(m_Ld) + BaseManager::SaveData(pDest + sizeof(m_Ld));
}

uint32_t GrubMan::LoadData(const uint8_t* pSource)
{
    // Only the count and the current index come back here. The grub pointers in m_Grubs are not
    // part of the record.
    std::memcpy(&m_Ld, pSource, sizeof(m_Ld));
    return sizeof(m_Ld) + BaseManager::LoadData(pSource + sizeof(m_Ld));
}

// ---- Look-ups ------------------------------------------------------------

bool GrubMan::IsGrub(int32_t nGrub) const
{
    // The count can come from loaded data, so the size of the array is checked as well before an
    // index is used.
    return nGrub >= 0 && static_cast<uint32_t>(nGrub) < m_Ld.m_NumGrubs && static_cast<uint32_t>(nGrub) < kMaxGrubsPerRound;
}

// The quiet look-up: an index outside the round just gives null. GetGrubByIndex gives null too but
// reports the index through its check, so use this one where a missing grub is normal.
Grub* GrubMan::FindGrub(int32_t nGrub) const { return IsGrub(nGrub) ? m_Grubs[nGrub] : nullptr; }

Grub* GrubMan::FindRoundGrub(int32_t nGrub)
{
    const GrubMan* pMan = GetInstance();
    return pMan ? pMan->FindGrub(nGrub) : nullptr;
}

GrubPoser* GrubMan::FindRoundPoser(int32_t nGrub)
{
    const Grub* pGrub = FindRoundGrub(nGrub);
    // The cast gives null when the grub's poser task is of another type or absent.
    return pGrub ? dynamic_cast<GrubPoser*>(pGrub->GetPoserTask()) : nullptr;
}

Grub* GrubMan::GetGrubByIndex(int32_t nGrub)
{
    return QOR_CHECK(IsGrub(nGrub), "GrubIndex < m_Ld.m_NumGrubs") ? m_Grubs[nGrub] : nullptr;
}

const Grub* GrubMan::GetGrubByIndex(int32_t nGrub) const
{
    return QOR_CHECK(IsGrub(nGrub), "GrubIndex < m_Ld.m_NumGrubs") ? m_Grubs[nGrub] : nullptr;
}

Grub* GrubMan::GetGrubByTeamUnit(int32_t nTeam, int32_t nUnit)
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    if (!pTeams)
        return nullptr;
    const int32_t nGrub = pTeams->GetGrubIdent(nTeam, nUnit);
    // The team logic's answer may be negative, which the quiet look-up turns into null.
    return FindGrub(nGrub);
}

Grub* GrubMan::GetCurrentGrub() { return FindGrub(m_Ld.m_CurrentGrub); }

int32_t GrubMan::GetHatedGrub(int32_t nGrub) const
{
    const Grub* pGrub = GetGrubByIndex(nGrub);
    return pGrub ? pGrub->GetHatedGrub() : -1;
}

void GrubMan::ClearHatedGrub(int32_t nGrub)
{
    // The value -1 stands for no hated grub, the same value GetHatedGrub gives for a missing grub.
    if (Grub* pGrub = GetGrubByIndex(nGrub))
        pGrub->GetData().m_HatedGrub = -1;
}

// The edges do not count as inside: with x from 10 to 20, a grub at exactly 10 is out. Grubs
// without health are passed over, but whether a grub is in play is not asked.
bool GrubMan::IsAnyGrubInRect(float fMinX, float fMinY, float fMaxX, float fMaxY) const
{
    for (uint32_t i = 0; i < m_Ld.m_NumGrubs; ++i)
    {
        float x = 0.0f, y = 0.0f;
        if (m_Grubs[i] && m_Grubs[i]->GetHealth() != 0 && GrubTracker::ReadPosition(m_Grubs[i], x, y) && fMinX < x &&
            x < fMaxX && fMinY < y && y < fMaxY)
            return true;
    }
    return false;
}

bool GrubMan::AllianceHasPendingDamage(uint32_t uAlliance) const
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    // The check stands first so that a bad alliance index is reported even when there is no team
    // logic.
    if (!QOR_CHECK(uAlliance < MatchSpec::GetNumAlliances(), "uAllianceIndex < MatchSpec::GetNumAlliances()") || !pTeams)
        return false;
    const uint32_t uTeams = MatchSpec::GetAllianceNumTeams(uAlliance);
    for (uint32_t s = 0; s < uTeams; ++s)
    {
        const uint32_t t = MatchSpec::GetAllianceTeam(uAlliance, s);
        const uint32_t uUnits = RoundGrubs(t);
        for (uint32_t u = 0; u < uUnits; ++u)
        {
            const int32_t nGrub = pTeams->GetGrubIdent(static_cast<int32_t>(t), static_cast<int32_t>(u));
            // Only a total above zero counts. Healing is queued as negative damage, so a grub that
            // waits only for healing does not make its alliance pending.
            if (const Grub* pGrub = FindGrub(nGrub); pGrub && pGrub->GetTotalPendingDamage() > 0)
                return true;
        }
    }
    return false;
}

// Gives the lowest index among the grubs in play with no health left. Those already drowning or
// dying are skipped, so asking again after one death has begun finds the next grub.
int32_t GrubMan::FindGrubToKill() const
{
    for (uint32_t i = 0; i < m_Ld.m_NumGrubs; ++i)
    {
        const Grub* pGrub = m_Grubs[i];
        if (pGrub && pGrub->IsInPlay() && pGrub->GetHealth() == 0 &&
            !pGrub->IsInState(kGrubState_Drowning | kGrubState_Dying))
            return static_cast<int32_t>(i);
    }
    return -1;
}

bool GrubMan::GetLeaderGrubPosition(float& x, float& y) const
{
    x = y = 0.0f;
    const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    if (!pRound)
        return false;
    // This is the team RefreshRoundStats last found in the lead, so it is as old as the last
    // refresh.
    const int32_t nLeader = static_cast<int32_t>(pRound->GetLeadingTeam());
    for (uint32_t i = 0; i < m_Ld.m_NumGrubs; ++i)
    {
        const Grub* pGrub = m_Grubs[i];
        // The first fit grub of that team by index is taken, not its healthiest. If none fits, the
        // answer is false and both coordinates stay 0.
        if (pGrub && pGrub->GetTeamIndex() == nLeader && pGrub->IsInPlay() && pGrub->GetHealth() != 0 &&
            !pGrub->IsInState(kGrubState_Drowning))
            return GrubTracker::ReadPosition(pGrub, x, y);
    }
    return false;
}

// ---- Per-turn services -----------------------------------------------------

void GrubMan::RefreshRoundStats()
{
    // Rebuilds the round's health figures from the grubs themselves: first each grub's entries and
    // the sums per team, then the team entries, the turns of elimination and the leader. Without
    // round statistics nothing is done, and the team logic's flags are not touched either.
    BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    if (!pRound)
        return;
    TeamLogic* pTeams = TeamLogic::GetInstance();
    uint32_t auTotals[TeamLogic::kMaxTeamsPerRound] = {};
    for (uint32_t i = 0; i < m_Ld.m_NumGrubs; ++i)
    {
        const Grub* pGrub = m_Grubs[i];
        if (!pGrub)
            continue;
        const int32_t t = pGrub->GetTeamIndex();
        const int32_t u = pGrub->GetUnitIndex();
        // Team and unit index the arrays below, so a grub outside their limits is reported and
        // left out of the totals.
        if (!QOR_CHECK(t >= 0 && t < TeamLogic::kMaxTeamsPerRound && u >= 0 && u < kUnitAxis,
                       "TeamIndex * 16 + UnitIndex < 64"))
            continue;
        // One rule for both flags: a grub counts while it has health left
        // and its team has not surrendered; a dead grub leaves its team's
        // alive count, so the round's end sees the team go out.
        const bool bCounts = pGrub->GetHealth() != 0 && !(pTeams && pTeams->HasSurrendered(t));
        if (pTeams)
        {
            pTeams->SetGrubPlayable(t, u, bCounts);
            pTeams->SetGrubAlive(t, u, bCounts);
        }
        // A surrendered team's grubs enter as 0 whatever health they have left, and a negative
        // health cannot wrap into a huge unsigned number.
        const uint32_t uHealth = bCounts && pGrub->GetHealth() > 0 ? static_cast<uint32_t>(pGrub->GetHealth()) : 0u;
        auTotals[t] += uHealth;
        pRound->SetGrubHealth(t, u, uHealth);
        pRound->SetGrubPoisoned(t, u, pGrub->HasPoisonStory());
    }
    // Team 0 leads until another has strictly more, so a tie goes to the lower number: totals of
    // 150, 200 and 200 make team 1 the leader.
    pRound->SetLeadingTeam(0);
    const uint32_t uTeams = MatchSpec::GetNumTeams();
    for (uint32_t t = 0; t < uTeams && t < static_cast<uint32_t>(TeamLogic::kMaxTeamsPerRound); ++t)
    {
        const int32_t n = static_cast<int32_t>(t);
        pRound->SetTeamHealth(n, auTotals[t]);
        // Written once: after the first refresh with a total of 0 the marker is gone, and later
        // refreshes keep the turn.
        if (auTotals[t] == 0 && pRound->GetTeamEliminatedTurn(n) == kNoEliminationMarker)
            pRound->SetTeamEliminatedTurn(n, pRound->GetGameTurns());
        // The peak only ever rises.
        if (auTotals[t] > pRound->GetTeamHealthPeak(n))
            pRound->SetTeamHealthPeak(n, auTotals[t]);
        // The leader's number is never above t, so its health was already written in this pass and
        // the comparison uses fresh values. This is why SetTeamHealth comes first in the loop.
        if (auTotals[t] > pRound->GetTeamHealth(static_cast<int32_t>(pRound->GetLeadingTeam())))
            pRound->SetLeadingTeam(t);
    }
}

void GrubMan::ApplyAllPendingDamage()
{
    for (uint32_t i = 0; i < m_Ld.m_NumGrubs; ++i)
    {
        Grub* pGrub = m_Grubs[i];
        if (!pGrub)
            continue;
        // The number has to be shown before the totals are cleared below. A grub out of play gets
        // no number, but its damage is still applied.
        if (pGrub->IsInPlay())
            GetHooks().ShowDamageNumber(static_cast<int32_t>(i), pGrub->GetTotalPendingDamage(),
                                        static_cast<uint32_t>(pGrub->GetDamageKindSummary()));
        pGrub->ApplyPendingDamage();
        pGrub->ClearDamageTotals();
    }
}

void GrubMan::SetAllGrubsHealthToOne()
{
    for (uint32_t i = 0; i < m_Ld.m_NumGrubs; ++i)
        if (m_Grubs[i])
            m_Grubs[i]->SetHealthToOne();
}

void GrubMan::ApplyPoisonToAll()
{
    for (uint32_t i = 0; i < m_Ld.m_NumGrubs; ++i)
        if (m_Grubs[i])
            m_Grubs[i]->ApplyPoison();
}

void GrubMan::ApplyDrowningToAll()
{
    for (uint32_t i = 0; i < m_Ld.m_NumGrubs; ++i)
        if (m_Grubs[i])
            m_Grubs[i]->ApplyDrowning();
}

// Multiplies the option's amount by the team's scientists who still have health: three of them at
// 5 each give 15. The result is 0 when there are none, when the option cannot be read or when the
// team logic is missing.
uint32_t GrubMan::GetScienceHealthBuff(int32_t nTeam) const
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    if (!pTeams || nTeam < 0)
        return 0;
    uint32_t uScientists = 0;
    const uint32_t uUnits = RoundGrubs(static_cast<uint32_t>(nTeam));
    for (uint32_t u = 0; u < uUnits; ++u)
    {
        const int32_t nGrub = pTeams->GetGrubIdent(nTeam, static_cast<int32_t>(u));
        if (const Grub* pGrub = FindGrub(nGrub); pGrub && pGrub->GetHealth() != 0 && IsScientist(nGrub))
            ++uScientists;
    }
    uint32_t uHealth = 0;
    if (uScientists == 0 || !ReadScienceBuffHealth(&uHealth))
        return 0;
    return uScientists * uHealth;
}

// Only queues the healing, as negative pending damage. Health changes when the pending damage is
// applied, so the caller decides when that happens. Grubs with no health left get nothing.
void GrubMan::HealTeam(int32_t nTeam, uint32_t uHealth)
{
    for (uint32_t i = 0; i < m_Ld.m_NumGrubs; ++i)
    {
        Grub* pGrub = m_Grubs[i];
        // The clamp also keeps the negation in range: the largest amount becomes -2147483647.
        if (pGrub && pGrub->GetTeamIndex() == nTeam && pGrub->GetHealth() != 0)
            pGrub->AddPendingDamage(-ClampToInt(uHealth), false);
    }
}

// Works only while the current grub is a scientist, and heals by the option's amount once, however
// many scientists the team has.
void GrubMan::ApplyScienceHealthBuff()
{
    Grub* pCurrent = GetCurrentGrub();
    uint32_t uHealth = 0;
    if (!pCurrent || !IsScientist(m_Ld.m_CurrentGrub) || !ReadScienceBuffHealth(&uHealth))
        return;
    HealTeam(pCurrent->GetTeamIndex(), uHealth);
    // HealTeam has only queued the amounts. This call applies the pending damage of every grub in
    // the round, not just the healed team's.
    ApplyAllPendingDamage();
}

void GrubMan::ClearCurrentGrubMovementLock()
{
    // Clears just the one bit and keeps the other flags. The cast brings the inverted value back
    // to the width of the field.
    if (Grub* pGrub = GetCurrentGrub())
        pGrub->GetData().m_FlagsA &= static_cast<uint8_t>(~kGrubA_MovementLocked);
}

void GrubMan::MarkCurrentGrubTurnDone()
{
    Grub* pGrub = GetCurrentGrub();
    if (!pGrub)
        return;
    // The sub-state is reset only when the grub is stable; in other states it is left alone. The
    // flag below is set either way and stays until EndCurrentGrubTurn clears it.
    if (pGrub->GetCurrentState() == kGrubState_Stable)
        pGrub->SetSubState(0);
    pGrub->GetData().m_FlagsB |= kGrubB_TurnDone;
}

// Makes the grub named by the turn statistics the current one and hands activity and control over
// to it.
void GrubMan::SetCurrentGrub()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (!pTurn)
        return;
    const uint32_t uNew = pTurn->GetGrubIndex();
    // A bad index returns before anything is changed, so the previous grub stays current and
    // active.
    if (!QOR_CHECK(uNew < m_Ld.m_NumGrubs && uNew < kMaxGrubsPerRound,
                   "false && \"Grub Index too high for setting the current grub\""))
        return;
    // The old grub is released before the new one is set up. When both are the same grub, this
    // order leaves it active and in control.
    if (Grub* pOld = GetCurrentGrub())
    {
        pOld->SetActive(false);
        pOld->GetData().m_FlagsA &= static_cast<uint8_t>(~kGrubA_HasControl);
    }
    m_Ld.m_CurrentGrub = static_cast<int32_t>(uNew);
    if (Grub* pNew = m_Grubs[uNew])
    {
        pNew->SetActive(true);
        pNew->GetData().m_FlagsA |= kGrubA_HasControl;
    }
}

void GrubMan::StartCurrentGrubTurn()
{
    SetCurrentGrub();
    // Takes control from every grub, so that after the line further down only the current one has
    // it, whatever the flags were before.
    for (uint32_t i = 0; i < m_Ld.m_NumGrubs; ++i)
        if (m_Grubs[i])
            m_Grubs[i]->GetData().m_FlagsA &= static_cast<uint8_t>(~kGrubA_HasControl);
    Grub* pGrub = GetCurrentGrub();
    if (!pGrub)
        return;
    const int32_t nTeam = pGrub->GetTeamIndex();
    // Health of 9 or less brings the low-health speech, though not in a simulated shot.
    if (pGrub->GetHealth() < 10 && !IsSimulating())
        GrubSpeechHooks::Get().OnLowHealth();
    // Control comes with movement still locked. The lock goes in ClearCurrentGrubMovementLock,
    // which the turn services call when the selection mark is cleared.
    pGrub->GetData().m_FlagsA |= kGrubA_HasControl | kGrubA_MovementLocked;

    // The grub keeps its item while the team still has it to use.
    int32_t nEquip = pGrub->GetEquipment();
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    // Item 0 is selected instead when the number is out of range, the ammunition is used up, a
    // delay is still running or the payload pool is exhausted. The range test comes first because
    // the later calls take the number as an index.
    if (!pTeams || nEquip < 0 || nEquip >= kEquip_Max || pTeams->GetAmmo(nTeam, nEquip) == 0 ||
        pTeams->GetDelay(nTeam, nEquip) != 0 || GetMatchFlowHooks().IsPayloadPoolExhausted(nEquip))
        nEquip = 0;
    pGrub->SelectEquipment(nEquip);

    // The first item that becomes available at this turn of the team.
    const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    if (nRound >= 0 && pRound && nTeam >= 0 && !IsSimulating())
    {
        const uint32_t uTurns = pRound->GetTeamTurns(nTeam);
        for (int32_t e = 0; e < kEquip_Max; ++e)
        {
            const uint8_t uAmmo = MatchSpec::GetRoundTeamEquipAmmo(static_cast<uint32_t>(nRound), static_cast<uint32_t>(nTeam), e);
            const uint8_t uTurn = MatchSpec::GetRoundTeamEquipDelay(static_cast<uint32_t>(nRound), static_cast<uint32_t>(nTeam), e);
            // An item with a delay of 3 is announced when the team's turn count is 3, at no other
            // turn. Items without ammunition and those with a delay of 255 are never announced.
            if (uAmmo != 0 && uTurn != 255 && uTurn == uTurns)
            {
                GrubSpeechHooks::Get().SayBucket(m_Ld.m_CurrentGrub, "WeaponAvailable");
                // Only one item is announced a turn, the one with the lowest number.
                break;
            }
        }
    }

    // The game controls go to the local player of the team's slot; with
    // none there they go to nobody.
    uint32_t uMask = 0;
    const uint32_t uPeep = UserMan::FindPeepBySlot(nTeam);
    if (uPeep != UserMan::kInvalidPeep)
    {
        const int32_t nUser = UserMan::MapUserToGui(uPeep);
        // One bit stands for each user: user 2 gives 1 << 2 = 4. Numbers outside 0 to 7 leave the
        // mask at 0.
        if (nUser >= 0 && nUser < 8)
            uMask = 1u << nUser;
    }
    // Called even with an empty mask, since otherwise the previous team's player would keep the
    // controls.
    LogicalGuiInput::SetUserMask(kGameControlsChannel, uMask);
}

// Closes what StartCurrentGrubTurn opened. The grub remains the current one until SetCurrentGrub
// picks another.
void GrubMan::EndCurrentGrubTurn()
{
    Grub* pGrub = GetCurrentGrub();
    if (!pGrub)
        return;
    pGrub->SetActive(false);
    pGrub->GetData().m_FlagsB &= static_cast<uint8_t>(~kGrubB_TurnDone);
    // A grub that lost all its health during the turn is not credited with it.
    if (pGrub->GetHealth() != 0)
        GetHooks().CreditTurn(m_Ld.m_CurrentGrub);
    // A grub still walking as its turn ends is brought to the stable state; other states run on by
    // themselves.
    if (pGrub->GetCurrentState() == kGrubState_Walking)
        pGrub->ChangeState(kGrubState_Stable);
}

void GrubMan::HideGrub(int32_t nGrub)
{
    TeamLogic* pTeams = TeamLogic::GetInstance();
    if (!pTeams)
        return;
    const int32_t nTeam = pTeams->GetGrubTeam(nGrub);
    const int32_t nSlot = pTeams->GetGrubSlot(nGrub);
    Grub* pGrub = GetGrubByIndex(nGrub);
    if (!pGrub)
        return;
    // The current grub is refused before any flag is changed, so the call then has no effect
    // beyond the report.
    if (!QOR_CHECK(pGrub != GetCurrentGrub(), "pGrub != GetCurrentGrub() && \"you just tried to hide the current grub!\""))
        return;
    if (nTeam >= 0 && nSlot >= 0)
        pTeams->SetGrubPlayable(nTeam, nSlot, false);
    if (pGrub->IsInPlay())
        pGrub->SetInPlay(false, true);
    // The hook is told even if the grub was already out of play, but not during a simulated shot.
    if (!IsSimulating())
        GetHooks().GrubRemoved(nGrub);
}

void GrubMan::ShowGrub(int32_t nGrub, int32_t nFacing, float x, float y, bool bShowParticles)
{
    TeamLogic* pTeams = TeamLogic::GetInstance();
    if (!pTeams)
        return;
    const int32_t nTeam = pTeams->GetGrubTeam(nGrub);
    const int32_t nSlot = pTeams->GetGrubSlot(nGrub);
    const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    // The flag comes back from the match specification and is not simply set to true, so a grub
    // that the round marks as not playable stays that way.
    if (nTeam >= 0 && nSlot >= 0 && nRound >= 0)
        pTeams->SetGrubPlayable(nTeam, nSlot,
                                MatchSpec::IsRoundGrubPlayable(static_cast<uint32_t>(nRound), static_cast<uint32_t>(nTeam),
                                                               static_cast<uint32_t>(nSlot)));
    Grub* pGrub = GetGrubByIndex(nGrub);
    if (!pGrub)
        return;
    // Position and facing are set before the grub enters play, so that it does not come in at the
    // place where it was hidden.
    pGrub->PlaceAt(true, x, y);
    pGrub->SetFacing(nFacing);
    if (!pGrub->IsInPlay())
        pGrub->SetInPlay(true, true);
    // A simulated shot still moves the grub and puts it in play, but hooks, particles and sound
    // are left out.
    if (IsSimulating())
        return;
    GetHooks().GrubAdded(nGrub);
    if (bShowParticles)
    {
        if (EffectsMan* pEffects = EffectsMan::GetInstance())
            pEffects->PlayTransientEffect2D("TeleSwapperFireFX", x, y);
        SoundMan::PlaySoundAt("Fendle/Utilities/TeleportIn", x, y, 0, nullptr, nullptr);
    }
}

void GrubMan::StopGrub(int32_t nGrub)
{
    if (Grub* pGrub = GetGrubByIndex(nGrub))
        pGrub->Stop();
}

void GrubMan::KillGrub(int32_t nGrub)
{
    if (Grub* pGrub = GetGrubByIndex(nGrub))
        pGrub->Kill();
}

// ---- Script hooks ------------------------------------------------------------

HRESULT GrubMan::GetGrub(Stack& s, int32_t* pGrub, Grub** ppGrub)
{
    // Reads the team and unit for most of the hooks below. Success does not promise a grub: the
    // pointer can still be null when the index has none, so a caller that uses it has to test it.
    uint32_t uTeam = 0, uUnit = 0;
    HRESULT hr = s[Key("team_index")].GetUint(&uTeam);
    if (XFAILED(hr))
        return hr;
    hr = s[Key("unit_index")].GetUint(&uUnit);
    if (XFAILED(hr))
        return hr;
    if (!IsTeamUnit(uTeam, uUnit))
        return Fail("GrubMan::GetGrub", "invalid team or unit index");
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    if (!pTeams)
        return Fail("GrubMan::GetGrub", "there is no TeamLogic instance");
    *pGrub = pTeams->GetGrubIdent(static_cast<int32_t>(uTeam), static_cast<int32_t>(uUnit));
    *ppGrub = c_pTheInstance->GetGrubByIndex(*pGrub);
    return S_OK;
}

HRESULT GrubMan::ScriptForceEquipHook(Stack& s)
{
    const char* pszEquip = nullptr;
    HRESULT hr = s[Key("equipment")].GetText(&pszEquip);
    if (XFAILED(hr))
        return hr;
    const int32_t nEquip = EquipEnum::GetEquipFromName(pszEquip);
    // Names the equipment list does not know end here, with the name in the report.
    if (nEquip < 0 || nEquip >= kEquip_Max)
    {
        Script::Report(Script::kReport_Failure,
                       "ScriptForceEquipHook : *** FAILURE ***\n\t...the identifier '%s' is not a valid equipment name\n",
                       pszEquip ? pszEquip : "");
        return E_FAIL;
    }
    Grub* pGrub = c_pTheInstance->GetCurrentGrub();
    // With no current grub the hook still succeeds and does nothing. The gadget is dropped only if
    // the grub accepts the request.
    if (pGrub && pGrub->RequestEquipment(nEquip))
        // The gadget manager gives up its gadget so the forced item is taken up.
        GrubGadgetHooks::Get().Deselect();
    return S_OK;
}

HRESULT GrubMan::ScriptDistanceBetweenGrubsHook(Stack& s)
{
    static const char* const kHook = "GrubMan::ScriptDistanceBetweenGrubsHook";
    uint32_t auArgs[4] = {};
    const char* const apszNames[4] = {"team_index1", "unit_index1", "team_index2", "unit_index2"};
    for (uint32_t i = 0; i < 4; ++i)
    {
        HRESULT hr = s[Key(apszNames[i])].GetUint(&auArgs[i]);
        if (XFAILED(hr))
            return hr;
    }
    // The arguments lie in pairs: 0 and 1 are the first grub's team and unit, 2 and 3 the
    // second's.
    if (!IsTeamUnit(auArgs[0], auArgs[1]) || !IsTeamUnit(auArgs[2], auArgs[3]))
        return Fail(kHook, "invalid team or unit index");
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    if (!pTeams)
        return Fail(kHook, "there is no TeamLogic instance");
    const int32_t n1 = pTeams->GetGrubIdent(static_cast<int32_t>(auArgs[0]), static_cast<int32_t>(auArgs[1]));
    const int32_t n2 = pTeams->GetGrubIdent(static_cast<int32_t>(auArgs[2]), static_cast<int32_t>(auArgs[3]));
    const Grub* p1 = c_pTheInstance->FindGrub(n1);
    const Grub* p2 = c_pTheInstance->FindGrub(n2);
    if (!p1 || !p2)
        return Fail(kHook, "there is no grub pointer");
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    GrubTracker::ReadPosition(p1, x1, y1);
    GrubTracker::ReadPosition(p2, x2, y2);
    const float dx = x2 - x1, dy = y2 - y1;
    // The straight-line distance: offsets of 3 and 4 give 5.
    return s[Key("distance")].SetFloat(std::sqrt(dx * dx + dy * dy));
}

namespace
{
// Reads the four corners; y grows upwards, so the top left has the larger y.
HRESULT ReadRect(Stack& s, float afRect[4])
{
    const char* const apszNames[4] = {"top_left_x", "top_left_y", "bottom_right_x", "bottom_right_y"};
    for (uint32_t i = 0; i < 4; ++i)
    {
        HRESULT hr = s[Key(apszNames[i])].GetFloat(&afRect[i]);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

// The array holds left, top, right, bottom. For 10, 50, 30, 20 the point (20, 30) is inside, while
// (10, 30) lies on the edge and is out.
bool IsInRect(const Grub* pGrub, const float afRect[4])
{
    float x = 0.0f, y = 0.0f;
    GrubTracker::ReadPosition(pGrub, x, y);
    return afRect[0] < x && x < afRect[2] && afRect[3] < y && y < afRect[1];
}
} // namespace

HRESULT GrubMan::IsTeamGrubInRect(Stack& s)
{
    static const char* const kHook = "GrubMan::IsTeamGrubInRect";
    float afRect[4] = {};
    HRESULT hr = ReadRect(s, afRect);
    if (XFAILED(hr))
        return hr;
    uint32_t uTeam = 0;
    hr = s[Key("team_index")].GetUint(&uTeam);
    if (XFAILED(hr))
        return hr;
    if (uTeam >= MatchSpec::GetNumTeams() || uTeam >= static_cast<uint32_t>(TeamLogic::kMaxTeamsPerRound))
        return Fail(kHook, "invalid team index");
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    if (!pTeams)
        return Fail(kHook, "there is no TeamLogic instance");
    bool bInside = false;
    // A team with no grubs in the round gives false as the result, not a failure.
    const uint32_t uUnits = RoundGrubs(uTeam);
    for (uint32_t u = 0; u < uUnits; ++u)
    {
        const int32_t nGrub = pTeams->GetGrubIdent(static_cast<int32_t>(uTeam), static_cast<int32_t>(u));
        const Grub* pGrub = c_pTheInstance->FindGrub(nGrub);
        if (!pGrub)
            return Fail(kHook, "there is no grub pointer");
        // The loop goes on after a hit, so a missing grub later in the team still makes the hook
        // fail. Once one is inside, the others' positions are no longer read.
        bInside = bInside || IsInRect(pGrub, afRect);
    }
    return s[Key("Result")].SetBool(bInside);
}

HRESULT GrubMan::IsGrubInRect(Stack& s)
{
    int32_t nGrub = -1;
    Grub* pGrub = nullptr;
    HRESULT hr = GetGrub(s, &nGrub, &pGrub);
    if (XFAILED(hr))
        return hr;
    float afRect[4] = {};
    hr = ReadRect(s, afRect);
    if (XFAILED(hr))
        return hr;
    // GetGrub can succeed without a grub, so the pointer is tested before its position is read.
    if (!pGrub)
        return Fail("GrubMan::IsGrubInRect", "there is no grub pointer");
    return s[Key("Result")].SetBool(IsInRect(pGrub, afRect));
}

// The shared start of the damage and health hooks: finds the grub and, when an argument name is
// given, reads that number too. "Live" means only that the grub object exists; its health is not
// looked at. With a null name pValue is not used and may be null.
HRESULT GrubMan::GetLiveGrub(Stack& s, const char* pszHook, const char* pszArgument, Grub** ppGrub,
                             uint32_t* pValue)
{
    int32_t nGrub = -1;
    HRESULT hr = GetGrub(s, &nGrub, ppGrub);
    if (XFAILED(hr))
        return hr;
    // The arguments are checked before the grub, so a script missing one
    // hears of that first.
    if (pszArgument && XFAILED(hr = s[Key(pszArgument)].GetUint(pValue)))
        return hr;
    if (!*ppGrub)
        return Fail(pszHook, "there is no grub pointer");
    return S_OK;
}

HRESULT GrubMan::ScriptApplyGrubDamageHook(Stack& s)
{
    Grub* pGrub = nullptr;
    uint32_t uDamage = 0;
    const HRESULT hr = GetLiveGrub(s, "GrubMan::ScriptApplyGrubDamageHook", "damage", &pGrub, &uDamage);
    if (XFAILED(hr))
        return hr;
    // The damage is taken as a signed amount: beyond the largest int it
    // would turn into a heal.
    pGrub->ScriptApplyDamage(ScriptDamageAmount(uDamage));
    return S_OK;
}

// The same clamp as for health, so 4294967295 becomes 2147483647 and not -1.
int32_t GrubMan::ScriptDamageAmount(uint32_t uDamage) { return ClampToInt(uDamage); }

HRESULT GrubMan::ScriptSetGrubHealthHook(Stack& s)
{
    Grub* pGrub = nullptr;
    uint32_t uHealth = 0;
    const HRESULT hr = GetLiveGrub(s, "GrubMan::ScriptSetGrubHealthHook", "health", &pGrub, &uHealth);
    if (XFAILED(hr))
        return hr;
    // A grub with no health left is not brought back this way. The script still gets success.
    if (pGrub->GetHealth() != 0)
        pGrub->SetHealth(ClampToInt(uHealth));
    return S_OK;
}

HRESULT GrubMan::ScriptGetGrubHealthHook(Stack& s)
{
    Grub* pGrub = nullptr;
    const HRESULT hr = GetLiveGrub(s, "GrubMan::ScriptGetGrubHealthHook", nullptr, &pGrub, nullptr);
    if (XFAILED(hr))
        return hr;
    const int32_t nHealth = pGrub->GetHealth();
    // The script's value is unsigned, so a negative health is given as 0.
    return s[Key("health")].SetUint(nHealth > 0 ? static_cast<uint32_t>(nHealth) : 0u);
}

// Sets the named animation or emote (through the dictionary) as the grub's
// property.
HRESULT GrubMan::PokeName(Stack& s, const char* pszHook, const char* pszArgument, uint32_t uCode)
{
    // Animations and emotes differ only in the argument's name and the property code, so both
    // hooks end up here.
    int32_t nGrub = -1;
    Grub* pGrub = nullptr;
    HRESULT hr = GetGrub(s, &nGrub, &pGrub);
    if (XFAILED(hr))
        return hr;
    const char* pszName = nullptr;
    hr = s[Key(pszArgument)].GetText(&pszName);
    if (XFAILED(hr))
        return hr;
    if (!pGrub)
        return Fail(pszHook, "there is no grub pointer");
    TrackableValue v;
    // The name travels as its dictionary number and is poked at the grub's handle under the given
    // property code.
    v.SetUint32(Dictionary::Lookup(pszName));
    v.Poke(pGrub->GetHandle(), uCode);
    return S_OK;
}

HRESULT GrubMan::ScriptPlayAnimHook(Stack& s)
{
    return PokeName(s, "GrubMan::ScriptPlayAnimHook", "anim_name", PropertyCode::Anim);
}

HRESULT GrubMan::ScriptSetEmoteHook(Stack& s)
{
    return PokeName(s, "GrubMan::ScriptSetEmoteHook", "emote_name", PropertyCode::Emot);
}

HRESULT GrubMan::ScriptHideGrubHook(Stack& s)
{
    int32_t nGrub = -1;
    Grub* pGrub = nullptr;
    HRESULT hr = GetGrub(s, &nGrub, &pGrub);
    if (XFAILED(hr))
        return hr;
    // HideGrub refuses the current grub on its own, and the script gets success in that case as
    // well.
    c_pTheInstance->HideGrub(nGrub);
    return S_OK;
}

HRESULT GrubMan::ScriptShowGrubHook(Stack& s)
{
    int32_t nGrub = -1;
    Grub* pGrub = nullptr;
    HRESULT hr = GetGrub(s, &nGrub, &pGrub);
    if (XFAILED(hr))
        return hr;
    // Every argument is read before ShowGrub runs, so a missing one leaves the grub unchanged.
    uint32_t uFacing = 0;
    hr = s[Key("facing")].GetUint(&uFacing, 2, "Left", "Right");
    if (XFAILED(hr))
        return hr;
    float x = 0.0f, y = 0.0f;
    if (XFAILED(hr = s[Key("x")].GetFloat(&x)) || XFAILED(hr = s[Key("y")].GetFloat(&y)))
        return hr;
    bool bParticles = false;
    hr = s[Key("show_particles")].GetBool(&bParticles);
    if (XFAILED(hr))
        return hr;
    c_pTheInstance->ShowGrub(nGrub, static_cast<int32_t>(uFacing), x, y, bParticles);
    // The handle given to the script is the grub's index in the round, not the handle of the grub
    // object.
    return s[Key("handle")].SetUint(static_cast<uint32_t>(nGrub));
}

namespace
{
// Stands beside every native in the table. The hooks use c_pTheInstance without testing it, so
// they must not run while this is false.
bool HasGrubMan() { return GrubMan::GetInstance() != nullptr; }

struct Row
{
    const char* pszName;
    Script::NativeHook hook;
};
// The table has static storage because SetNativeHook is handed the address of a row's hook, and
// that address has to stay valid while the natives are installed. A new native needs only a row
// here.
const Row c_aRows[] = {
    {"ForceEquip", {&HasGrubMan, &GrubMan::ScriptForceEquipHook}},
    {"DistanceBetweenGrubs", {&HasGrubMan, &GrubMan::ScriptDistanceBetweenGrubsHook}},
    {"IsTeamGrubInRect", {&HasGrubMan, &GrubMan::IsTeamGrubInRect}},
    {"IsGrubInRect", {&HasGrubMan, &GrubMan::IsGrubInRect}},
    {"ApplyGrubDamage", {&HasGrubMan, &GrubMan::ScriptApplyGrubDamageHook}},
    {"SetGrubHealth", {&HasGrubMan, &GrubMan::ScriptSetGrubHealthHook}},
    {"GetGrubHealth", {&HasGrubMan, &GrubMan::ScriptGetGrubHealthHook}},
    {"PlayAnim", {&HasGrubMan, &GrubMan::ScriptPlayAnimHook}},
    {"SetEmote", {&HasGrubMan, &GrubMan::ScriptSetEmoteHook}},
    {"HideGrub", {&HasGrubMan, &GrubMan::ScriptHideGrubHook}},
    {"ShowGrub", {&HasGrubMan, &GrubMan::ScriptShowGrubHook}},
};
} // namespace

void GrubMan::InstallNatives(bool bInstall)
{
    // Installing and removing walk the same rows, so each name that was set is also withdrawn,
    // with null as its hook.
    for (const Row& r : c_aRows)
        Script::SetNativeHook(r.pszName, bInstall ? &r.hook : nullptr);
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("GrubManHooks", g_pHooks != &g_DefaultHooks)
