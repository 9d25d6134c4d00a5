/*
 * Keeps the running figures of one round in a single block, which snapshots copy whole. The
 * constructor must find the match info ready, because it takes the wind from there; a later
 * LoadData replaces those values along with the rest. Team figures are indexed by team, whereas
 * credits are found by searching for the gamer's key. Fastest times carry a separate valid flag,
 * which the queries consult before they compare times.
 */
#include "grubs/Stats/BaseRoundStats.h"

#include <cstring>

#include "grubs/Stats/StatsHooks.h"
#include "grubs/Stats/StatsIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(BaseRoundStats, BaseEntity, XEntityClass, &CLSID_BaseRoundStats, &g_GameUnit)

BaseRoundStats* BaseRoundStats::c_pTheInstance = nullptr;

BaseRoundStats::BaseRoundStats()
{
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    m_Ld.m_RoundTimeLeft = kDefaultRoundTime;
    m_Ld.m_LeadingTeam = ~0u;
    m_Ld.m_WinningAlliance = ~0u;
    m_Ld.m_ForcedWinnerTeam = ~0u;
    // Zero could be read as a turn number, so teams start with ~0 instead.
    for (int32_t i = 0; i < kMaxTeamsPerRound; ++i)
        m_Ld.m_TeamEliminatedTurn.Set(i, ~0u);
    const StatsMatchInfo& rInfo = GetStatsMatchInfo();
    m_Ld.m_WindPower = rInfo.GetWindPower();
    m_Ld.m_WindDirection = rInfo.GetWindDirection();
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    c_pTheInstance = this;
}

BaseRoundStats::~BaseRoundStats()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

uint32_t BaseRoundStats::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    TaskObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t BaseRoundStats::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    TaskObject::LoadData(pSource + sizeof(m_Ld));
    return kSnapshotSize;
}

void BaseRoundStats::RegisterProperties()
{
    // Passes the start and the one-past-the-end address of the block; the landscape size lies
    // outside that range.
    Property::Register(&m_Ld, reinterpret_cast<const uint8_t*>(&m_Ld) + sizeof(m_Ld));
}

void BaseRoundStats::CountDownRoundTime()
{
    // Compares before subtracting because the value is unsigned: 20 ms left becomes 0 instead of
    // wrapping round. The elapsed time still grows by the full 33.
    m_Ld.m_RoundTimeLeft = m_Ld.m_RoundTimeLeft > 33 ? m_Ld.m_RoundTimeLeft - 33 : 0;
    m_Ld.m_RoundTimeElapsed += 33;
}

uint32_t BaseRoundStats::GetLeadingTeamAlliance() const
{
    // The mark for no leader has to be caught here, before it is used as a team index.
    if (m_Ld.m_LeadingTeam == ~0u)
        return ~0u;
    return GetStatsMatchInfo().GetTeamAlliance(m_Ld.m_LeadingTeam);
}

uint32_t BaseRoundStats::GetMaxTeamHealthPeak() const
{
    uint32_t uTeams = GetStatsMatchInfo().GetNumTeams();
    uint32_t uMax = 0;
    // Bounded by the array size as well as by the match's team count, so a larger count does not
    // cause reports from Get.
    for (uint32_t i = 0; i < uTeams && i < static_cast<uint32_t>(kMaxTeamsPerRound); ++i)
        if (m_Ld.m_TeamHealthPeak.Get(static_cast<int32_t>(i)) > uMax)
            uMax = m_Ld.m_TeamHealthPeak.Get(static_cast<int32_t>(i));
    return uMax;
}

bool BaseRoundStats::IsFastestTimeValid() const
{
    for (int32_t i = 0; i < kMaxTeamsPerRound; ++i)
        if (IsFastestTimeValid(i))
            return true;
    return false;
}

float BaseRoundStats::GetFastestTime(int32_t nTeam) const
{
    QOR_CHECK(IsFastestTimeValid(nTeam), "IsFastestTimeValid(uTeamIndex)");
    return m_Ld.m_FastestTime.Get(nTeam);
}

void BaseRoundStats::SetFastestTime(int32_t nTeam, float fFastestTime)
{
    QOR_CHECK(!IsFastestTimeValid(nTeam) || (fFastestTime <= m_Ld.m_FastestTime.Get(nTeam)),
              "!IsFastestTimeValid(uTeamIndex) || (fFastestTime <= GetFastestTime(uTeamIndex))");
    // The flag is what makes a time count: the block starts zeroed, and without it an unset 0.0
    // would win as the fastest.
    m_Ld.m_FastestTimeValid.Set(nTeam, 1);
    m_Ld.m_FastestTime.Set(nTeam, fFastestTime);
}

uint32_t BaseRoundStats::GetFastestTeam() const
{
    QOR_CHECK(IsFastestTimeValid(), "IsFastestTimeValid()");
    uint32_t uBest = ~0u;
    // The ~0 test comes first so that it is not used as an index. The strict comparison keeps the
    // earlier team on a tie: with 900, none, 850 and 850, team 0 leads, team 2 replaces it and
    // team 3 does not.
    for (int32_t i = 0; i < kMaxTeamsPerRound; ++i)
        if (IsFastestTimeValid(i) && (uBest == ~0u || m_Ld.m_FastestTime.Get(i) < m_Ld.m_FastestTime.Get(static_cast<int32_t>(uBest))))
            uBest = static_cast<uint32_t>(i);
    return uBest;
}

float BaseRoundStats::GetFastestTime() const
{
    uint32_t uTeam = GetFastestTeam();
    return uTeam == ~0u ? 0.0f : m_Ld.m_FastestTime.Get(static_cast<int32_t>(uTeam));
}

void BaseRoundStats::AddCredits(uint32_t uLow, uint32_t uHigh, uint32_t uAmount)
{
    // Remembers the first free slot but searches on, since the gamer may hold a later one. If slot
    // 1 is free and slot 2 is the gamer's, the amount is added to slot 2; taking slot 1 at once
    // would split the total, and GetCredits returns only the first match.
    int32_t nFree = -1;
    for (int32_t i = 0; i < kMaxTeamsPerRound; ++i)
    {
        const CreditKey& k = m_Ld.m_CreditKeys.Get(i);
        if (k.uLow == uLow && k.uHigh == uHigh)
        {
            m_Ld.m_CreditAmounts.Set(i, m_Ld.m_CreditAmounts.Get(i) + uAmount);
            return;
        }
        if (nFree < 0 && k.uLow == 0 && k.uHigh == 0)
            nFree = i;
    }
    if (nFree < 0)
        return;
    m_Ld.m_CreditKeys.Set(nFree, CreditKey{uLow, uHigh});
    m_Ld.m_CreditAmounts.Set(nFree, uAmount);
}

uint32_t BaseRoundStats::GetCredits(uint32_t uLow, uint32_t uHigh) const
{
    for (int32_t i = 0; i < kMaxTeamsPerRound; ++i)
    {
        const CreditKey& k = m_Ld.m_CreditKeys.Get(i);
        if (k.uLow == uLow && k.uHigh == uHigh)
            return m_Ld.m_CreditAmounts.Get(i);
    }
    // A gamer without a slot reads the same as one whose credits are 0.
    return 0;
}
