/*
 * Keeps the record of each team in a round (its grubs, ammo, delays, coins and surrender) and
 * decides whose turn comes next. Initialise builds the records from MatchSpec; after that the
 * setters copy a record, change the copy and store it whole, while the queries derive their counts
 * from the stored flags on each call. For a new turn AdvanceTurn picks alliance, team and grub and
 * publishes them in BaseTurnStats, where StartTeamTurn then finds the current team, so they must
 * run in that order. Changes to the current team's equipment are mirrored into the panel when
 * there is one.
 */
#include "grubs/Match/TeamLogic.h"

#include <cstring>

#include "grubs/Match/MatchFlowHooks.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(TeamLogic, BaseEntity, XEntityClass, &CLSID_TeamLogic, &g_GameUnit)

TeamLogic* TeamLogic::c_pTheInstance = nullptr;

namespace
{
// The counts from MatchSpec are capped to the sizes of the arrays here, so loops over teams and
// alliances stay inside m_Ld whatever the match asks for.
uint32_t NumTeams()
{
    uint32_t n = MatchSpec::GetNumTeams();
    return n < TeamLogic::kMaxTeamsPerRound ? n : TeamLogic::kMaxTeamsPerRound;
}

uint32_t NumAlliances()
{
    uint32_t n = MatchSpec::GetNumAlliances();
    return n < TeamLogic::kMaxAlliances ? n : TeamLogic::kMaxAlliances;
}

uint32_t AllianceNumTeams(uint32_t uAlliance)
{
    uint32_t n = MatchSpec::GetAllianceNumTeams(uAlliance);
    return n < TeamLogic::kMaxTeamsPerRound ? n : TeamLogic::kMaxTeamsPerRound;
}

// The slots a record's loops may visit.
uint32_t NumSlots(const TeamLogicTeam& r) { return r.m_NumGrubs < TeamLogicTeam::kMaxGrubs ? r.m_NumGrubs : TeamLogicTeam::kMaxGrubs; }

bool IsEquip(int32_t nEquip) { return QOR_CHECK((0 <= nEquip) && (nEquip < kEquip_Max), "(0 <= EquipID) && (EquipID < kEquip_Max)"); }
} // namespace

TeamLogic::TeamLogic()
{
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    c_pTheInstance = this;
}

TeamLogic::~TeamLogic()
{
    // Clears the pointer only while it still names this object, because a later constructor may
    // already have put its own instance there.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void TeamLogic::Initialise()
{
    // After the zeroing a grub index would seem to belong to team 0, so the owners are set to ~0u,
    // which FindEnemyGrub recognises as no team.
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    for (uint32_t& rTeam : m_Ld.m_GrubTeam)
        rTeam = ~0u;

    const uint32_t uAlliances = NumAlliances();
    for (uint32_t i = 0; i < kMaxAlliances; ++i)
        m_Ld.m_AllianceOrder[i] = i;
    // The search for the next turn starts behind the current alliance. Naming the last one in the
    // order as current therefore makes alliance 0 first: with three alliances current is 2, and
    // the search starts at position 3 % 3 = 0.
    if (!MatchSpec::GetMissionName().IsEmpty() || !MatchSpec::GetCampaignName().IsEmpty())
    {
        // Missions and campaigns keep their order and start with alliance 0.
        m_Ld.m_CurrentAlliance = uAlliances ? m_Ld.m_AllianceOrder[uAlliances - 1] : 0;
    }
    else
    {
        for (int32_t nRound = 0; nRound < 8 && uAlliances > 0; ++nRound)
        {
            // Both numbers are drawn before they are compared, so the eight rounds take sixteen
            // draws whatever comes up. Equal numbers leave the order as it is.
            int32_t a = QorLogicRandInt(static_cast<int32_t>(uAlliances));
            int32_t b = QorLogicRandInt(static_cast<int32_t>(uAlliances));
            if (a != b)
            {
                uint32_t t = m_Ld.m_AllianceOrder[a];
                m_Ld.m_AllianceOrder[a] = m_Ld.m_AllianceOrder[b];
                m_Ld.m_AllianceOrder[b] = t;
            }
        }
        // As the current alliance comes last in the search, the first turn goes to position 1 of
        // the shuffled order: with the order {1, 0}, alliance 0 begins.
        m_Ld.m_CurrentAlliance = m_Ld.m_AllianceOrder[0];
    }
    // Each team cursor starts on the alliance's last team, so that the first search begins with
    // its first: with two teams the cursor is 1 and (1 + 1) % 2 = 0.
    for (uint32_t a = 0; a < uAlliances; ++a)
        m_Ld.m_AllianceTeamCursor[a] = AllianceNumTeams(a) - 1;

    const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    const uint32_t uRound = static_cast<uint32_t>(nRound);
    const uint32_t uTeams = NumTeams();
    uint32_t uTotal = 0;
    for (uint32_t t = 0; t < uTeams; ++t)
        uTotal += MatchSpec::GetRoundTeamNumGrubs(uRound, t);
    // Round-wide indices run below 16: a round with more grubs cannot be
    // played, and no team is built.
    if (!QOR_CHECK(uTotal <= static_cast<uint32_t>(kMaxGrubsPerRound), "NumGrubs <= kMaxGrubsPerRound"))
        return;

    // Grub indices run on across the teams: with four grubs in team 0 and three in team 1, team 1
    // has 4, 5 and 6. The total was checked above because uNext also indexes m_GrubTeam.
    uint32_t uNext = 0;
    for (uint32_t t = 0; t < uTeams; ++t)
    {
        TeamLogicTeam Team;
        std::memset(static_cast<void*>(&Team), 0, sizeof(Team));
        Team.m_NumGrubs = MatchSpec::GetRoundTeamNumGrubs(uRound, t);
        for (uint32_t s = 0; s < Team.m_NumGrubs; ++s)
        {
            Team.m_GrubIndex[s] = uNext;
            m_Ld.m_GrubTeam[uNext] = t;
            ++uNext;
            Team.m_Alive[s] = 1;
            Team.m_Playable[s] = MatchSpec::IsRoundGrubPlayable(uRound, t, s) ? 1 : 0;
        }
        for (int32_t i = 0; i < kEquip_Max; ++i)
        {
            Team.m_Ammo[i] = MatchSpec::GetRoundTeamEquipAmmo(uRound, t, i);
            m_aRoundAmmo[t][i] = Team.m_Ammo[i];
            // The stored delay is one more than the scheme's, because the
            // team's own turn start counts it down before the team moves;
            // "never" stays never.
            uint8_t uDelay = MatchSpec::GetRoundTeamEquipDelay(uRound, t, i);
            // A scheme delay of 2 is stored as 3 and is back at 2 once StartTeamTurn has run for
            // the team's first turn.
            Team.m_Delay[i] = uDelay == kNeverDelay ? kNeverDelay : static_cast<uint8_t>(uDelay + 1);
        }
        m_Ld.m_Teams.Set(static_cast<int32_t>(t), Team);
        // Points at the last slot, so that the first search starts at slot 0. For a team without
        // grubs it wraps to ~0u, but FindNextTurnGrub skips such a team before using the cursor.
        m_Ld.m_TeamGrubCursor[t] = Team.m_NumGrubs - 1;
    }
}

uint32_t TeamLogic::SaveData(uint8_t* pDest)
{
    // The state is copied as raw bytes, so m_Ld must not gain members that own memory or point to
    // it. LoadData reads the same two parts in the same order; a change to one needs the same
    // change in the other.
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    TaskObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t TeamLogic::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    TaskObject::LoadData(pSource + sizeof(m_Ld));
    return kSnapshotSize;
}

void TeamLogic::RegisterProperties()
{
    Property::Register(&m_Ld, reinterpret_cast<const uint8_t*>(&m_Ld) + sizeof(m_Ld));
}

int32_t TeamLogic::CurrentTeam()
{
    // The team on turn is not stored in this class but read from BaseTurnStats. -1 stands for no
    // stats object or a team index out of range.
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (!pTurn || pTurn->GetTeamIndex() >= static_cast<uint32_t>(kMaxTeamsPerRound))
        return -1;
    return static_cast<int32_t>(pTurn->GetTeamIndex());
}

bool TeamLogic::IsSlot(int32_t nTeam, int32_t nSlot) const
{
    // Tests against the capacity of a record, not against the number of grubs in the team. A slot
    // beyond the team's grubs passes and reads as not alive, since Initialise zeroes the record.
    if (!PropertyDetail::CheckIndex(nTeam, kMaxTeamsPerRound))
        return false;
    return QOR_CHECK((0 <= nSlot) && (nSlot < static_cast<int32_t>(TeamLogicTeam::kMaxGrubs)), "(0 <= nSlot) && (nSlot < kMaxGrubsPerTeam)");
}

// Grub look-ups.

int32_t TeamLogic::GetGrubIdent(int32_t nTeam, int32_t nSlot) const
{
    // -1 is accepted as "none" and answered before IsSlot, which would report it.
    if (nTeam == -1 || nSlot == -1 || !IsSlot(nTeam, nSlot))
        return -1;
    return static_cast<int32_t>(m_Ld.m_Teams.Get(nTeam).m_GrubIndex[nSlot]);
}

int32_t TeamLogic::GetGrubSlot(int32_t nGrubIndex) const
{
    for (uint32_t t = 0; t < NumTeams(); ++t)
    {
        const TeamLogicTeam& r = m_Ld.m_Teams.Get(static_cast<int32_t>(t));
        for (uint32_t s = 0; s < NumSlots(r); ++s)
            if (static_cast<int32_t>(r.m_GrubIndex[s]) == nGrubIndex)
                return static_cast<int32_t>(s);
    }
    return -1;
}

int32_t TeamLogic::GetGrubTeam(int32_t nGrubIndex) const
{
    for (uint32_t t = 0; t < NumTeams(); ++t)
    {
        const TeamLogicTeam& r = m_Ld.m_Teams.Get(static_cast<int32_t>(t));
        for (uint32_t s = 0; s < NumSlots(r); ++s)
            if (static_cast<int32_t>(r.m_GrubIndex[s]) == nGrubIndex)
                return static_cast<int32_t>(t);
    }
    return -1;
}

// Each use makes one getter and one setter for a flag array of the team record. The getter answers
// false and the setter does nothing for an invalid team or slot. The Field argument must name an
// array with one element per slot.
#define QOR_TEAM_GRUB_FLAG(Getter, Setter, Field)                                                                      \
    bool TeamLogic::Getter(int32_t nTeam, int32_t nSlot) const                                                         \
    {                                                                                                                  \
        return IsSlot(nTeam, nSlot) && m_Ld.m_Teams.Get(nTeam).Field[nSlot] != 0;                                     \
    }                                                                                                                  \
    void TeamLogic::Setter(int32_t nTeam, int32_t nSlot, bool b)                                                       \
    {                                                                                                                  \
        if (!IsSlot(nTeam, nSlot))                                                                                     \
            return;                                                                                                    \
        TeamLogicTeam Team = m_Ld.m_Teams.Get(nTeam);                                                                  \
        Team.Field[nSlot] = b ? 1 : 0;                                                                                 \
        m_Ld.m_Teams.Set(nTeam, Team);                                                                                 \
    }
QOR_TEAM_GRUB_FLAG(IsGrubAlive, SetGrubAlive, m_Alive)
QOR_TEAM_GRUB_FLAG(IsGrubPlayable, SetGrubPlayable, m_Playable)
QOR_TEAM_GRUB_FLAG(IsGrubKnockedOut, SetGrubKnockedOut, m_KnockedOut)
#undef QOR_TEAM_GRUB_FLAG

bool TeamLogic::IsGrubActive(int32_t nTeam, int32_t nSlot) const
{
    // Active means alive and playable; being knocked out does not change it.
    if (!IsSlot(nTeam, nSlot))
        return false;
    const TeamLogicTeam& r = m_Ld.m_Teams.Get(nTeam);
    return r.m_Alive[nSlot] && r.m_Playable[nSlot];
}

int32_t TeamLogic::GetNextActiveGrub(int32_t nTeam, int32_t nSlot) const
{
    // Takes a slot but returns a round-wide grub index. From slot 2 of four the order is 3, 0, 1,
    // 2, so the given grub is returned when it is the only active one. A team without slots never
    // reaches the modulo, which would divide by zero.
    if (!PropertyDetail::CheckIndex(nTeam, kMaxTeamsPerRound))
        return -1;
    const TeamLogicTeam& r = m_Ld.m_Teams.Get(nTeam);
    const uint32_t uSlots = NumSlots(r);
    // One pass over the team's slots, the given one last.
    for (uint32_t i = 1; i <= uSlots; ++i)
    {
        uint32_t s = (static_cast<uint32_t>(nSlot) + i) % uSlots;
        if (r.m_Alive[s] && r.m_Playable[s])
            return static_cast<int32_t>(r.m_GrubIndex[s]);
    }
    return -1;
}

// Counts and tests per team.

uint32_t TeamLogic::CountActiveGrubs(int32_t nTeam) const
{
    const TeamLogicTeam& r = m_Ld.m_Teams.Get(nTeam);
    uint32_t n = 0;
    for (uint32_t s = 0; s < NumSlots(r); ++s)
        n += (r.m_Alive[s] && r.m_Playable[s]) ? 1 : 0;
    return n;
}

uint32_t TeamLogic::CountInactiveGrubs(int32_t nTeam) const { return NumSlots(m_Ld.m_Teams.Get(nTeam)) - CountActiveGrubs(nTeam); }

uint32_t TeamLogic::CountAliveGrubs(int32_t nTeam) const
{
    const TeamLogicTeam& r = m_Ld.m_Teams.Get(nTeam);
    uint32_t n = 0;
    for (uint32_t s = 0; s < NumSlots(r); ++s)
        n += r.m_Alive[s] ? 1 : 0;
    return n;
}

uint32_t TeamLogic::CountDeadGrubs(int32_t nTeam) const { return NumSlots(m_Ld.m_Teams.Get(nTeam)) - CountAliveGrubs(nTeam); }

void TeamLogic::Surrender(int32_t nTeam)
{
    if (!PropertyDetail::CheckIndex(nTeam, kMaxTeamsPerRound))
        return;
    // Only the flag is set and the grubs stay alive, so CountAliveGrubs is unchanged while
    // IsTeamInPlay turns false.
    TeamLogicTeam Team = m_Ld.m_Teams.Get(nTeam);
    Team.m_Surrendered = 1;
    m_Ld.m_Teams.Set(nTeam, Team);
}

bool TeamLogic::HasSurrendered(int32_t nTeam) const { return m_Ld.m_Teams.Get(nTeam).m_Surrendered != 0; }
// A team in play has not surrendered and has a living grub. An active team also has one that is
// playable, so a team whose living grubs are all unplayable is in play but not active.
bool TeamLogic::IsTeamInPlay(int32_t nTeam) const { return !HasSurrendered(nTeam) && CountAliveGrubs(nTeam) > 0; }
bool TeamLogic::IsTeamActive(int32_t nTeam) const { return IsTeamInPlay(nTeam) && CountActiveGrubs(nTeam) > 0; }

uint32_t TeamLogic::CountTeamsWithActiveGrubs() const
{
    uint32_t n = 0;
    for (uint32_t t = 0; t < NumTeams(); ++t)
        n += CountActiveGrubs(static_cast<int32_t>(t)) > 0 ? 1 : 0;
    return n;
}
uint32_t TeamLogic::CountTeamsWithoutActiveGrubs() const { return NumTeams() - CountTeamsWithActiveGrubs(); }

uint32_t TeamLogic::CountTeamsWithAliveGrubs() const
{
    uint32_t n = 0;
    for (uint32_t t = 0; t < NumTeams(); ++t)
        n += CountAliveGrubs(static_cast<int32_t>(t)) > 0 ? 1 : 0;
    return n;
}
uint32_t TeamLogic::CountTeamsWithoutAliveGrubs() const { return NumTeams() - CountTeamsWithAliveGrubs(); }

int32_t TeamLogic::FindEnemyTeamInPlay(int32_t nTeam) const
{
    const int32_t nAlliance = MatchSpec::GetTeamAlliance(static_cast<uint32_t>(nTeam));
    for (uint32_t t = 0; t < NumTeams(); ++t)
        if (MatchSpec::GetTeamAlliance(t) != nAlliance && IsTeamInPlay(static_cast<int32_t>(t)))
            return static_cast<int32_t>(t);
    return -1;
}

int32_t TeamLogic::FindEnemyGrub(int32_t nGrubIndex) const
{
    // The range test must precede the m_GrubTeam access, and the ~0u of an unused index fails the
    // team test. The result is the first living grub of the first enemy team in play; it need not
    // be playable.
    if (nGrubIndex < 0 || nGrubIndex >= kMaxGrubsPerRound || m_Ld.m_GrubTeam[nGrubIndex] >= NumTeams())
        return -1;
    int32_t nEnemy = FindEnemyTeamInPlay(static_cast<int32_t>(m_Ld.m_GrubTeam[nGrubIndex]));
    if (nEnemy < 0)
        return -1;
    const TeamLogicTeam& r = m_Ld.m_Teams.Get(nEnemy);
    for (uint32_t s = 0; s < NumSlots(r); ++s)
        if (r.m_Alive[s])
            return static_cast<int32_t>(r.m_GrubIndex[s]);
    return -1;
}

// Counts and tests per alliance.

bool TeamLogic::IsAllianceInPlay(uint32_t uAlliance) const
{
    for (uint32_t i = 0; i < AllianceNumTeams(uAlliance); ++i)
    {
        uint32_t t = MatchSpec::GetAllianceTeam(uAlliance, i);
        if (t < NumTeams() && IsTeamInPlay(static_cast<int32_t>(t)))
            return true;
    }
    return false;
}

bool TeamLogic::IsAllianceActive(uint32_t uAlliance) const
{
    for (uint32_t i = 0; i < AllianceNumTeams(uAlliance); ++i)
    {
        uint32_t t = MatchSpec::GetAllianceTeam(uAlliance, i);
        if (t < NumTeams() && IsTeamActive(static_cast<int32_t>(t)))
            return true;
    }
    return false;
}

uint32_t TeamLogic::CountAlliancesInPlay() const
{
    uint32_t n = 0;
    for (uint32_t a = 0; a < NumAlliances(); ++a)
        n += IsAllianceInPlay(a) ? 1 : 0;
    return n;
}
uint32_t TeamLogic::CountAlliancesNotInPlay() const { return NumAlliances() - CountAlliancesInPlay(); }

uint32_t TeamLogic::CountAlliancesActive() const
{
    uint32_t n = 0;
    for (uint32_t a = 0; a < NumAlliances(); ++a)
        n += IsAllianceActive(a) ? 1 : 0;
    return n;
}
uint32_t TeamLogic::CountAlliancesNotActive() const { return NumAlliances() - CountAlliancesActive(); }

// Equipment.

void TeamLogic::RefreshPanelEntry(int32_t nTeam, int32_t nEquip, const TeamLogicTeam& rTeam, bool bUsable)
{
    // The panel shows only the team on turn, so changes to other teams stop here. The values come
    // from rTeam because callers refresh before they store their changed copy, when m_Ld still has
    // the old numbers. The entry is replaced whole, and the change counter rises with it.
    if (!m_pPanel || nTeam != CurrentTeam())
        return;
    EquipPanelEntry Entry;
    std::memset(static_cast<void*>(&Entry), 0, sizeof(Entry));
    Entry.m_bUsable = bUsable ? 1 : 0;
    Entry.m_RoundAmmo = m_aRoundAmmo[nTeam][nEquip];
    Entry.m_Ammo = rTeam.m_Ammo[nEquip];
    Entry.m_Delay = rTeam.m_Delay[nEquip];
    Entry.m_bPoolExhausted = GetMatchFlowHooks().IsPayloadPoolExhausted(nEquip) ? 1 : 0;
    m_pPanel->m_Entries[nEquip] = Entry;
    ++m_pPanel->m_ChangeCounter;
}

uint8_t TeamLogic::GetAmmo(int32_t nTeam, int32_t nEquip) const
{
    if (!IsEquip(nEquip))
        return 0;
    return m_Ld.m_Teams.Get(nTeam).m_Ammo[nEquip];
}

uint8_t TeamLogic::GetCurrentTeamAmmo(int32_t nEquip) const { return GetAmmo(CurrentTeam(), nEquip); }

void TeamLogic::SubtractAmmo(int32_t nTeam, int32_t nEquip, uint32_t uCount)
{
    if (!PropertyDetail::CheckIndex(nTeam, kMaxTeamsPerRound) || !IsEquip(nEquip))
        return;
    TeamLogicTeam Team = m_Ld.m_Teams.Get(nTeam);
    uint8_t& rAmmo = Team.m_Ammo[nEquip];
    // The comparison comes before the subtraction so that the byte cannot wrap: taking 5 from 3
    // leaves 0. Unlimited ammo is not used up.
    if (rAmmo != kUnlimited)
        rAmmo = uCount < rAmmo ? static_cast<uint8_t>(rAmmo - uCount) : 0;
    // Whether an item is usable is settled at the start of the turn, so a change of ammo or delay
    // hands on the flag the panel already holds.
    RefreshPanelEntry(nTeam, nEquip, Team, m_pPanel && m_pPanel->m_Entries[nEquip].m_bUsable);
    m_Ld.m_Teams.Set(nTeam, Team);
}

void TeamLogic::UseAmmo(int32_t nEquip) { SubtractAmmo(CurrentTeam(), nEquip, 1); }

void TeamLogic::AddAmmo(int32_t nTeam, int32_t nEquip, uint32_t uCount)
{
    if (!PropertyDetail::CheckIndex(nTeam, kMaxTeamsPerRound) || !IsEquip(nEquip))
        return;
    TeamLogicTeam Team = m_Ld.m_Teams.Get(nTeam);
    uint8_t& rAmmo = Team.m_Ammo[nEquip];
    // A team with unlimited ammo stays unlimited. Adding kUnlimited is a request for unlimited
    // ammo, not a count, so it is tested before the capped sum.
    if (rAmmo != kUnlimited)
    {
        // The sum is taken without wrapping before the cap.
        if (uCount == kUnlimited)
            rAmmo = kUnlimited;
        else
            rAmmo = static_cast<uint8_t>(uCount >= kMaxAmmo || rAmmo + uCount >= kMaxAmmo ? kMaxAmmo : rAmmo + uCount);
    }
    RefreshPanelEntry(nTeam, nEquip, Team, m_pPanel && m_pPanel->m_Entries[nEquip].m_bUsable);
    m_Ld.m_Teams.Set(nTeam, Team);
}

void TeamLogic::GiveCurrentTeamAmmo(int32_t nEquip) { AddAmmo(CurrentTeam(), nEquip, 1); }

void TeamLogic::SetAmmoFromScript(int32_t nTeam, int32_t nEquip, uint32_t uAmmo)
{
    if (!PropertyDetail::CheckIndex(nTeam, kMaxTeamsPerRound) || !IsEquip(nEquip))
        return;
    TeamLogicTeam Team = m_Ld.m_Teams.Get(nTeam);
    uint8_t& rAmmo = Team.m_Ammo[nEquip];
    const uint8_t uLow = static_cast<uint8_t>(uAmmo);
    // Unlimited ammo can only be taken away entirely: a script value of 0 clears it, while a value
    // such as 3 leaves it unlimited.
    if (rAmmo == kUnlimited)
        rAmmo = uAmmo == 0 ? 0 : kUnlimited;
    else if (uAmmo == kUnlimited)
        rAmmo = kUnlimited;
    else
        rAmmo = uLow > kMaxAmmo ? kMaxAmmo : uLow;
    RefreshPanelEntry(nTeam, nEquip, Team, m_pPanel && m_pPanel->m_Entries[nEquip].m_bUsable);
    m_Ld.m_Teams.Set(nTeam, Team);
}

uint8_t TeamLogic::GetDelay(int32_t nTeam, int32_t nEquip) const
{
    if (!IsEquip(nEquip))
        return 0;
    return m_Ld.m_Teams.Get(nTeam).m_Delay[nEquip];
}

uint8_t TeamLogic::GetCurrentTeamDelay(int32_t nEquip) const { return GetDelay(CurrentTeam(), nEquip); }

void TeamLogic::SetDelay(int32_t nTeam, int32_t nEquip, uint8_t uDelay)
{
    if (!PropertyDetail::CheckIndex(nTeam, kMaxTeamsPerRound) || !IsEquip(nEquip))
        return;
    TeamLogicTeam Team = m_Ld.m_Teams.Get(nTeam);
    // Stored as given, without the extra one that Initialise adds. Set to 2 during the team's own
    // turn, it reads 1 in the team's next turn and 0 in the one after.
    Team.m_Delay[nEquip] = uDelay;
    RefreshPanelEntry(nTeam, nEquip, Team, m_pPanel && m_pPanel->m_Entries[nEquip].m_bUsable);
    m_Ld.m_Teams.Set(nTeam, Team);
}

void TeamLogic::SetCurrentTeamDelay(int32_t nEquip, uint8_t uDelay) { SetDelay(CurrentTeam(), nEquip, uDelay); }

int32_t TeamLogic::GetCoins(int32_t nTeam) const { return m_Ld.m_Teams.Get(nTeam).m_Coins; }

void TeamLogic::SetCoins(int32_t nTeam, int32_t nCoins)
{
    if (!PropertyDetail::CheckIndex(nTeam, kMaxTeamsPerRound))
        return;
    TeamLogicTeam Team = m_Ld.m_Teams.Get(nTeam);
    Team.m_Coins = nCoins;
    m_Ld.m_Teams.Set(nTeam, Team);
}

void TeamLogic::AddCoins(int32_t nTeam, int32_t nDelta) { SetCoins(nTeam, GetCoins(nTeam) + nDelta); }

// Turn rotation.

void TeamLogic::SetCurrentAlliance(uint32_t uAlliance)
{
    // The search treats this alliance as the one that has just played, so the next turn goes to
    // the one behind it in the order. An invalid number keeps the old value.
    if (QOR_CHECK(uAlliance < NumAlliances(), "Alliance < NumAlliances"))
        m_Ld.m_CurrentAlliance = uAlliance;
}

bool TeamLogic::FindNextTurnGrub(uint32_t* pAlliance, uint32_t* pTeam, uint32_t* pGrubIndex, uint32_t* pSlot) const
{
    // Searches three nested rings: alliances in turn order, the teams of an alliance and the slots
    // of a team, each starting behind the last one used. The method is const and moves no cursor,
    // so it can also be asked without taking the turn. The outputs are written only when it
    // returns true.
    const uint32_t uAlliances = NumAlliances();
    if (uAlliances == 0)
        return false;
    uint32_t uStart = 0;
    for (uint32_t i = 0; i < uAlliances; ++i)
        if (m_Ld.m_AllianceOrder[i] == m_Ld.m_CurrentAlliance)
            uStart = i + 1;
    // One pass over the order, the current alliance last.
    for (uint32_t k = 0; k < uAlliances; ++k)
    {
        // With the order {2, 0, 1} and alliance 0 current, uStart is 2 and the alliances are tried
        // as 1, 2, 0. Coming round to the current one lets a sole remaining alliance play again.
        const uint32_t uAlliance = m_Ld.m_AllianceOrder[(uStart + k) % uAlliances];
        const uint32_t uTeams = AllianceNumTeams(uAlliance);
        if (uTeams == 0 || uAlliance >= static_cast<uint32_t>(kMaxAlliances))
            continue;
        const uint32_t uCursor = m_Ld.m_AllianceTeamCursor[uAlliance];
        // uFirstTeam may equal uTeams when the cursor is on the last team; the modulo below brings
        // it back to 0. A cursor beyond the alliance's teams starts again at the first.
        const uint32_t uFirstTeam = uCursor < uTeams ? uCursor + 1 : 0;
        for (uint32_t j = 0; j < uTeams; ++j)
        {
            const uint32_t uPosition = (uFirstTeam + j) % uTeams;
            const uint32_t uTeam = MatchSpec::GetAllianceTeam(uAlliance, uPosition);
            if (uTeam >= NumTeams())
                continue;
            const TeamLogicTeam& r = m_Ld.m_Teams.Get(static_cast<int32_t>(uTeam));
            const uint32_t uSlots = NumSlots(r);
            if (uSlots == 0)
                continue;
            uint32_t uFirstSlot = m_Ld.m_TeamGrubCursor[uTeam] + 1;
            if (uFirstSlot >= uSlots)
                uFirstSlot = 0;
            for (uint32_t i = 0; i < uSlots; ++i)
            {
                const uint32_t uSlot = (uFirstSlot + i) % uSlots;
                if (r.m_Alive[uSlot] && r.m_Playable[uSlot])
                {
                    *pAlliance = uAlliance;
                    *pTeam = uTeam;
                    *pGrubIndex = r.m_GrubIndex[uSlot];
                    *pSlot = uSlot;
                    return true;
                }
            }
        }
    }
    return false;
}

bool TeamLogic::AdvanceTurn()
{
    // This is where a found turn is committed. When no active grub is left it returns false and
    // changes nothing. Otherwise all three cursors move to the choice, or the next search would
    // offer the same grub again, and the turn stats, if present, get the same team, grub and slot.
    uint32_t uAlliance = 0, uTeam = 0, uGrub = 0, uSlot = 0;
    if (!FindNextTurnGrub(&uAlliance, &uTeam, &uGrub, &uSlot))
        return false;
    m_Ld.m_CurrentAlliance = uAlliance;
    const uint32_t uTeams = AllianceNumTeams(uAlliance);
    // The cursor holds the team's position within the alliance, not its team number, so the
    // position has to be looked up.
    for (uint32_t i = 0; i < uTeams; ++i)
        if (MatchSpec::GetAllianceTeam(uAlliance, i) == uTeam)
            m_Ld.m_AllianceTeamCursor[uAlliance] = i;
    m_Ld.m_TeamGrubCursor[uTeam] = uSlot;
    if (BaseTurnStats* pTurn = BaseTurnStats::GetInstance())
    {
        pTurn->SetTeamIndex(uTeam);
        pTurn->SetGrubIndex(uGrub);
        pTurn->SetUnitIndex(uSlot);
    }
    return true;
}

void TeamLogic::StartTeamTurn()
{
    const int32_t nTeam = CurrentTeam();
    if (!QOR_CHECK(nTeam >= 0, "(uTeamIndex < kMaxTeamsPerRound)"))
        return;
    if (BaseRoundStats* pRound = BaseRoundStats::GetInstance())
    {
        pRound->IncrementGameTurns();
        pRound->IncrementTeamTurns(nTeam);
    }
    TeamLogicTeam Team = m_Ld.m_Teams.Get(nTeam);
    // Delays count only in the team's own turns. 0 stays 0 rather than wrapping, and kNeverDelay
    // is not counted down.
    for (int32_t i = 0; i < kEquip_Max; ++i)
        if (Team.m_Delay[i] != kNeverDelay && Team.m_Delay[i] > 0)
            --Team.m_Delay[i];
    // Stored before the panel test, so that the countdown also takes effect when there is no
    // panel.
    m_Ld.m_Teams.Set(nTeam, Team);
    if (!m_pPanel)
        return;
    // In a cavern only the items that may be held there are usable.
    const bool bCavern = MatchSpec::GetActiveRoundSolidOutsideMap();
    MatchFlowHooks& rHooks = GetMatchFlowHooks();
    // Each entry is rebuilt, because the panel may still show the previous team. The usable flag
    // is worked out here, and later refreshes in the turn carry it on.
    for (int32_t i = 0; i < kEquip_Max; ++i)
        RefreshPanelEntry(nTeam, i, Team, !bCavern || rHooks.CanHoldInCave(i));
}
