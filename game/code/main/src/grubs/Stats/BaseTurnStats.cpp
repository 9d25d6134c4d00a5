/*
 * Holds the state of the turn being played in one block, m_Ld, reached through a single registered
 * instance. Setters refuse indices outside their tables, and LoadData applies the same limits to
 * restored bytes, so readers can index by them without testing again. SaveData and LoadData must
 * agree on the layout: the 80-byte block first, then the base class's part. ChooseWind reads the
 * match's wind switch from the hooks and may draw from the logic random stream, so its draws are
 * part of the reproducible simulation.
 */
#include "grubs/Stats/BaseTurnStats.h"

#include <cstring>

#include "grubs/Stats/StatsHooks.h"
#include "grubs/Stats/StatsIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(BaseTurnStats, BaseEntity, XEntityClass, &CLSID_BaseTurnStats, &g_GameUnit)

BaseTurnStats* BaseTurnStats::c_pTheInstance = nullptr;

namespace
{
// Bytes loaded from a snapshot are trusted to be 0 or 1 only after this.
void CleanFlags(BaseTurnStats::Data& r)
{
    // Each flag byte of Data is listed here; a new flag has to be added too, or a restored value
    // such as 7 would stay 7 in the block and in later saves.
    uint8_t* apFlags[] = {&r.m_bLeaveHotSeat,  &r.m_bTurnEntered,      &r.m_bGadgetFired,     &r.m_bGadgetAvailable,
                          &r.m_bGadgetActive,  &r.m_bGrubDamaged,      &r.m_bCurrentGrubDamaged, &r.m_bGadgetCompleted,
                          &r.m_bGrubMoved,     &r.m_bDelayedEndOfTurnEnabled, &r.m_bClockRunning, &r.m_bInHotSeat,
                          &r.m_bTurnActionDone, &r.m_bRetreatStarted,  &r.m_bTurnTimerRunning, &r.m_bInputSeen,
                          &r.m_bDamageApplied, &r.m_bRetreatRequest,   &r.m_bReplaySuggested, &r.m_bAbort};
    for (uint8_t* p : apFlags)
        *p = *p ? 1 : 0;
}
} // namespace

BaseTurnStats::BaseTurnStats()
{
    // The whole block is cleared before the non-zero defaults go in, so the order matters. The
    // team, grub and unit indices therefore start at 0, not at the ~0 that stands for no team.
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    m_Ld.m_TurnStoryId = ~0u;
    m_Ld.m_TurnTimeLeft = 0xFFFFFFFFu;
    m_Ld.m_RetreatTime = 5.0f;
    m_Ld.m_bClockRunning = 1;
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    // A second instance is reported but still takes over the pointer.
    c_pTheInstance = this;
}

BaseTurnStats::~BaseTurnStats()
{
    // The comparison keeps an older instance's destruction from clearing the pointer of a newer
    // one.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

// The camera vector is the render camera's position, written by the
// cameras' graphical update: it follows the frames drawn and each machine's
// own view, not the logical steps. It keeps its place in the record but is
// saved as zeros, and a restore leaves the live value as it is, so a state
// and its hash are the same whatever the frames did.
uint32_t BaseTurnStats::SaveData(uint8_t* pDest)
{
    // Works on a copy so that zeroing the camera leaves the live vector untouched.
    Data saved = m_Ld;
    std::memset(saved.m_CameraVector, 0, sizeof(saved.m_CameraVector));
    std::memcpy(pDest, &saved, sizeof(saved));
    TaskObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t BaseTurnStats::LoadData(const uint8_t* pSource)
{
    // The live camera position is set aside first because the block copy overwrites it with the
    // saved zeros.
    float afCamera[3];
    std::memcpy(afCamera, m_Ld.m_CameraVector, sizeof(afCamera));
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    std::memcpy(m_Ld.m_CameraVector, afCamera, sizeof(afCamera));
    TaskObject::LoadData(pSource + sizeof(m_Ld));
    CleanFlags(m_Ld);
    // Indices outside their tables would send every reader past them.
    if (!QOR_CHECK((m_Ld.m_TeamIndex < kMaxTeamsPerRound) || (m_Ld.m_TeamIndex == ~0u),
                   "(uTeamIndex < kMaxTeamsPerRound) || (uTeamIndex == ~0u)"))
        m_Ld.m_TeamIndex = ~0u;
    if (!QOR_CHECK(m_Ld.m_GrubIndex < kMaxGrubsPerRound, "uGrubIndex < kMaxGrubsPerRound"))
        m_Ld.m_GrubIndex = 0;
    if (!QOR_CHECK(m_Ld.m_UnitIndex < kMaxGrubsPerRound, "UnitIndex < kMaxGrubsPerRound"))
        m_Ld.m_UnitIndex = 0;
    return kSnapshotSize;
}

void BaseTurnStats::RegisterProperties()
{
    // The two pointers are the start and the end of the block, so fields added to Data are covered
    // without a change here.
    Property::Register(&m_Ld, reinterpret_cast<const uint8_t*>(&m_Ld) + sizeof(m_Ld));
}

void BaseTurnStats::SetTeamIndex(uint32_t uTeamIndex)
{
    // ~0 is accepted as no team; with four teams, 0 to 3 and ~0 are stored and 4 is refused. The
    // grub and unit setters have no such value.
    if (QOR_CHECK((uTeamIndex < kMaxTeamsPerRound) || (uTeamIndex == ~0u),
                  "(uTeamIndex < kMaxTeamsPerRound) || (uTeamIndex == ~0u)"))
        m_Ld.m_TeamIndex = uTeamIndex;
}

void BaseTurnStats::SetGrubIndex(uint32_t uGrubIndex)
{
    if (QOR_CHECK(uGrubIndex < kMaxGrubsPerRound, "uGrubIndex < kMaxGrubsPerRound"))
        m_Ld.m_GrubIndex = uGrubIndex;
}

void BaseTurnStats::SetUnitIndex(uint32_t UnitIndex)
{
    if (QOR_CHECK(UnitIndex < kMaxGrubsPerRound, "UnitIndex < kMaxGrubsPerRound"))
        m_Ld.m_UnitIndex = UnitIndex;
}

void BaseTurnStats::SetCameraVector(const float af[3]) { std::memcpy(m_Ld.m_CameraVector, af, sizeof(m_Ld.m_CameraVector)); }
void BaseTurnStats::SetCameraTarget(const float af[3]) { std::memcpy(m_CameraTarget, af, sizeof(m_CameraTarget)); }

void BaseTurnStats::ChooseWind(uint32_t uWindPower, uint32_t uWindDirection)
{
    // Returns before any draw, so a round without wind takes nothing from the random stream.
    if (!GetStatsMatchInfo().IsWindEnabled())
    {
        m_Ld.m_Wind = 0.0f;
        return;
    }
    // Positive wind blows left to right. The sign is drawn before the strength; swapping the two
    // switches would change the results for the same seed. An unknown direction leaves 0 and so
    // gives no wind.
    float fSign = 0.0f;
    switch (uWindDirection)
    {
    case kWindDirection_Random:
        fSign = QorLogicRandFloat() > 0.5f ? 1.0f : -1.0f;
        break;
    case kWindDirection_LeftToRight:
        fSign = 1.0f;
        break;
    case kWindDirection_RightToLeft:
        fSign = -1.0f;
        break;
    default:
        QOR_CHECK(false, "false");
        break;
    }
    switch (uWindPower)
    {
    case 0:
        m_Ld.m_Wind = static_cast<float>(QorLogicRandInt(5)) * 0.25f * fSign;
        break;
    case 1:
    case 2:
    case 3:
    case 4:
        // Power 3 from right to left gives 3 * 0.25 * -1 = -0.75; power 4 reaches the full 1.0.
        m_Ld.m_Wind = static_cast<float>(uWindPower) * 0.25f * fSign;
        break;
    default:
        QOR_CHECK(false, "false");
        // An unknown power is reported and gives full strength, the same as power 4.
        m_Ld.m_Wind = fSign;
        break;
    }
}
