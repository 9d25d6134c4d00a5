/*
 * Holds the match-wide results in one block that is saved, restored and registered as a whole.
 * Construction publishes the object through GetInstance and destruction withdraws it. The round
 * win methods pass their index through CheckAlliance before they touch the array.
 */
#include "grubs/Stats/BaseMatchStats.h"

#include <cstring>

#include "grubs/Stats/StatsHooks.h"
#include "grubs/Stats/StatsIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(BaseMatchStats, BaseEntity, XEntityClass, &CLSID_BaseMatchStats, &g_GameUnit)

BaseMatchStats* BaseMatchStats::c_pTheInstance = nullptr;

BaseMatchStats::BaseMatchStats()
{
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    m_Ld.m_MatchStoryId = ~0u;
    // Zero is a usable alliance index, so the zeroed block needs this separate mark.
    m_Ld.m_WinningAlliance = ~0u;
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    c_pTheInstance = this;
}

BaseMatchStats::~BaseMatchStats()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

uint32_t BaseMatchStats::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    // The base class writes behind the 32-byte block, where kSnapshotSize leaves it one byte (33
    // in all); LoadData must read in the same order.
    TaskObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t BaseMatchStats::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    TaskObject::LoadData(pSource + sizeof(m_Ld));
    return kSnapshotSize;
}

void BaseMatchStats::RegisterProperties()
{
    Property::Register(&m_Ld, reinterpret_cast<const uint8_t*>(&m_Ld) + sizeof(m_Ld));
}

bool BaseMatchStats::CheckAlliance(uint32_t uAlliance) const
{
    // With two alliances, index 2 fails the first test although the array has room for it. The
    // second test bounds the index by the array itself, and is reached only when the first passes.
    return QOR_CHECK(uAlliance < GetStatsMatchInfo().GetNumAlliances(), "AllianceIndex < MatchSpec::GetNumAlliances()") &&
           QOR_CHECK(uAlliance < static_cast<uint32_t>(kMaxAlliances), "(0 <= nIndex) && (nIndex < size)");
}

uint32_t BaseMatchStats::GetAllianceRoundWins(uint32_t uAlliance) const
{
    return CheckAlliance(uAlliance) ? m_Ld.m_AllianceRoundWins.Get(static_cast<int32_t>(uAlliance)) : 0;
}

void BaseMatchStats::AddAllianceRoundWin(uint32_t uAlliance)
{
    if (CheckAlliance(uAlliance))
        m_Ld.m_AllianceRoundWins.Set(static_cast<int32_t>(uAlliance),
                                     m_Ld.m_AllianceRoundWins.Get(static_cast<int32_t>(uAlliance)) + 1);
}
