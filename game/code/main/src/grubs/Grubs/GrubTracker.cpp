/*
 * Keeps an array of grub pointers packed from entry 0 and answers questions about them by index.
 * AddGrub fills the array, Initialise empties it, and m_Count bounds every lookup and search.
 * Single-grub questions pass through IsTracked before they touch an entry, while the nearest and
 * farthest searches all end in FindBest, which reads positions through ReadPosition. The tracker
 * calls the grubs through plain pointers and deletes none of them, so they must outlive their
 * entries.
 */
#include "grubs/Grubs/GrubTracker.h"

#include <cfloat>
#include <cstring>

#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(GrubTracker, BaseEntity, XEntityClass, &CLSID_GrubTracker, &g_GameUnit)

GrubTracker* GrubTracker::c_pTheInstance = nullptr;

namespace
{
// The grub manager's current grub, -1 without one.
int32_t CurrentGrubIndex()
{
    GrubMan* pMan = GrubMan::GetInstance();
    return pMan ? pMan->GetCurrentGrubIndex() : -1;
}

float DistanceSquared(float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    return dx * dx + dy * dy;
}
} // namespace

GrubTracker::GrubTracker()
{
    // Only the first instance registers itself. A second one is reported and leaves the pointer
    // alone, which is why the destructor compares before clearing it.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

GrubTracker::~GrubTracker()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void GrubTracker::Initialise()
{
    // The entries must be nulled along with the count, because LoadData finds how many grubs are
    // held by scanning for the first null. A stale pointer left here would be counted as held.
    std::memset(static_cast<void*>(m_Grubs), 0, sizeof(m_Grubs));
    m_Count = 0;
}

// The snapshot holds the count and each entry's round index (-1 for none),
// not the pointers: the bytes must match from run to run. A snapshot is
// only restored into the same tree, so the pointers held stay good; the
// count comes back as saved, never beyond the entries held.
uint32_t GrubTracker::GetDataSize() { return kOwnDataSize + BaseEntity::GetDataSize(); }

uint32_t GrubTracker::SaveData(uint8_t* pDest)
{
    int32_t anIndices[kMaxGrubsPerRound];
    // All 16 slots are written whatever the count, so the count sits at the fixed offset 64 and
    // the base class data starts at 68. LoadData relies on the same offsets.
    for (uint32_t i = 0; i < kMaxGrubsPerRound; ++i)
        anIndices[i] = i < m_Count && m_Grubs[i] ? m_Grubs[i]->GetGrubIndex() : -1;
    std::memcpy(pDest, anIndices, sizeof(anIndices));
    std::memcpy(pDest + sizeof(anIndices), &m_Count, sizeof(m_Count));
    return kOwnDataSize + BaseEntity::SaveData(pDest + kOwnDataSize);
}

uint32_t GrubTracker::LoadData(const uint8_t* pSource)
{
    uint32_t uCount = 0;
    std::memcpy(&uCount, pSource + sizeof(int32_t) * kMaxGrubsPerRound, sizeof(uCount));
    // The saved indices are skipped and only the count is taken. With 4 grubs held, a saved count
    // of 6 becomes 4, and a saved count of 3 stays 3, which puts the fourth entry out of reach
    // though its pointer remains.
    uint32_t uHeld = 0;
    while (uHeld < kMaxGrubsPerRound && m_Grubs[uHeld])
        ++uHeld;
    m_Count = uCount < uHeld ? uCount : uHeld;
    return kOwnDataSize + BaseEntity::LoadData(pSource + kOwnDataSize);
}

void GrubTracker::AddGrub(Grub* pGrub)
{
    // A null grub is dropped without a report and uses no entry, so the entries below m_Count stay
    // non-null. Duplicates are not looked for.
    if (!QOR_CHECK(m_Count < kMaxGrubsPerRound, "Count < kMaxGrubsPerRound") || !pGrub)
        return;
    m_Grubs[m_Count++] = pGrub;
}

bool GrubTracker::IsTracked(int32_t nIndex) const
{
    // The test for a negative index must come before the cast, since -1 would turn into a huge
    // unsigned number. The array is read only once the index is known to be in range.
    return QOR_CHECK(nIndex >= 0 && static_cast<uint32_t>(nIndex) < m_Count && m_Grubs[nIndex] != nullptr,
                     "GrubIndex < Count");
}

Grub* GrubTracker::GetGrub(int32_t nIndex) const { return IsTracked(nIndex) ? m_Grubs[nIndex] : nullptr; }

bool GrubTracker::ReadPosition(const Grub* pGrub, float& x, float& y)
{
    x = y = 0.0f;
    if (!pGrub)
        return false;
    // The const_cast is needed to call GetAvatar on a const grub; only the position is read
    // through it.
    AvatarHandle& rAvatar = const_cast<Grub*>(pGrub)->GetAvatar();
    if (!rAvatar.IsValid())
        return false;
    const XVector2f v = rAvatar.GetPosition();
    x = v.x;
    y = v.y;
    return true;
}

bool GrubTracker::GetGrubPosition(int32_t nIndex, float& x, float& y) const
{
    x = y = 0.0f;
    return IsTracked(nIndex) && ReadPosition(m_Grubs[nIndex], x, y);
}

bool GrubTracker::GetCurrentGrubPosition(float& x, float& y) const { return GetGrubPosition(CurrentGrubIndex(), x, y); }

TrackableHandle GrubTracker::GetGrubHandle(int32_t nIndex) const
{
    return IsTracked(nIndex) ? m_Grubs[nIndex]->GetHandle() : TrackableHandle();
}

int32_t GrubTracker::GetGrubTeam(int32_t nIndex) const { return IsTracked(nIndex) ? m_Grubs[nIndex]->GetTeamIndex() : -1; }

int32_t GrubTracker::GetGrubHealth(int32_t nIndex) const { return IsTracked(nIndex) ? m_Grubs[nIndex]->GetHealth() : 0; }

bool GrubTracker::IsGrubInPlay(int32_t nIndex) const { return IsTracked(nIndex) && m_Grubs[nIndex]->IsInPlay(); }

bool GrubTracker::IsGrubPoisoned(int32_t nIndex) const
{
    return IsTracked(nIndex) && m_Grubs[nIndex]->HasPoisonStory();
}

XString GrubTracker::GetGrubName(int32_t nIndex) const
{
    return IsTracked(nIndex) ? XString(m_Grubs[nIndex]->GetName().c_str()) : XString();
}

GrubPoserLink* GrubTracker::GetGrubPoser(int32_t nIndex) const { return IsTracked(nIndex) ? &m_Grubs[nIndex]->GetPoser() : nullptr; }

bool GrubTracker::IsGrubUnderWater(int32_t nIndex) const
{
    if (!IsTracked(nIndex))
        return false;
    AvatarHandle& rAvatar = m_Grubs[nIndex]->GetAvatar();
    return rAvatar.IsValid() && rAvatar.GetAvatar().m_uFlags & kAF_InWater;
}

bool GrubTracker::IsCurrentGrubStable() const
{
    // The range test is written out here instead of calling IsTracked, because having no current
    // grub (-1) is normal for this question and should not be reported.
    const int32_t n = CurrentGrubIndex();
    return n >= 0 && static_cast<uint32_t>(n) < m_Count && m_Grubs[n] && m_Grubs[n]->IsInState(kGrubState_Stable);
}

bool GrubTracker::IsCurrentGrubBlasted() const
{
    const int32_t n = CurrentGrubIndex();
    return n >= 0 && static_cast<uint32_t>(n) < m_Count && m_Grubs[n] && m_Grubs[n]->IsInState(kGrubState_Blasted);
}

int32_t GrubTracker::FindBest(float x, float y, bool bFarthest, int32_t nSkip, TeamFilter eFilter, int32_t nTeam) const
{
    int32_t nBest = -1;
    // The farthest must be farther than nothing: a grub on the point is
    // never the farthest.
    float fBest = bFarthest ? 0.0f : FLT_MAX;
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        float gx = 0.0f, gy = 0.0f;
        // A grub without a live avatar is skipped here, otherwise its (0, 0) fallback would
        // compete as a real position.
        if (static_cast<int32_t>(i) == nSkip || !m_Grubs[i] || !m_Grubs[i]->IsInPlay() ||
            !ReadPosition(m_Grubs[i], gx, gy))
            continue;
        const bool bSameTeam = m_Grubs[i]->GetTeamIndex() == nTeam;
        if ((eFilter == TeamFilter::kSame && !bSameTeam) || (eFilter == TeamFilter::kOther && bSameTeam))
            continue;
        const float d = DistanceSquared(x, y, gx, gy);
        // Both comparisons are strict, so an equal distance never replaces the earlier find. From
        // (0, 0), grubs at (3, 4) and (5, 0) both give 25, and the one met first is kept in either
        // mode.
        if (bFarthest ? d > fBest : d < fBest)
        {
            fBest = d;
            nBest = m_Grubs[i]->GetGrubIndex();
        }
    }
    return nBest;
}

int32_t GrubTracker::FindNearestGrub(float x, float y) const { return FindBest(x, y, false, -1, TeamFilter::kAny, -1); }

int32_t GrubTracker::FindFarthestGrub(float x, float y) const { return FindBest(x, y, true, -1, TeamFilter::kAny, -1); }

int32_t GrubTracker::FindNearestTo(int32_t nIndex, TeamFilter eFilter) const
{
    float x = 0.0f, y = 0.0f;
    if (!IsTracked(nIndex))
        return -1;
    // The grub passes its own index as nSkip; without that it would win every search at distance
    // 0. Its team only matters for kSame and kOther.
    ReadPosition(m_Grubs[nIndex], x, y);
    return FindBest(x, y, false, nIndex, eFilter, m_Grubs[nIndex]->GetTeamIndex());
}

int32_t GrubTracker::FindNearestGrubTo(int32_t nIndex) const { return FindNearestTo(nIndex, TeamFilter::kAny); }
int32_t GrubTracker::FindNearestTeamMate(int32_t nIndex) const { return FindNearestTo(nIndex, TeamFilter::kSame); }
int32_t GrubTracker::FindNearestOtherTeamGrub(int32_t nIndex) const { return FindNearestTo(nIndex, TeamFilter::kOther); }
