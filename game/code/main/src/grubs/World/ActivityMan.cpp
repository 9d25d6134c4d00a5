/*
 * Tracks current activities in a fixed table whose first NumActivities records are in use, packed
 * without gaps. BeginActivity hands out a key, and the owner passes it back to change or end its
 * record; keys are used because records move when another one ends. While a shot is simulated, the
 * operations on records leave the table alone, so a trial cannot disturb the real world's
 * activities. The table, the key counter and the two activity levels travel together in snapshots.
 */
#include "grubs/World/ActivityMan.h"

#include <cstring>

#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/WorldClock.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(ActivityMan, BaseManager, XEntityClass, &CLSID_ActivityMan, &g_GameUnit)

ActivityMan* ActivityMan::c_pTheInstance = nullptr;

ActivityMan::ActivityMan()
{
    // Unlike an assignment without a test, this keeps the first instance registered when a second
    // one is made.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
    for (Activity& r : m_Ld.Activities)
        ClearRecord(r);
}

ActivityMan::~ActivityMan()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void ActivityMan::ClearRecord(Activity& r)
{
    r = Activity{};
    r.Owner = TrackableHandle();
}

void ActivityMan::Initialise()
{
    for (Activity& r : m_Ld.Activities)
        ClearRecord(r);
    // NextKey is deliberately absent from this reset: numbering goes on, so a key kept from before
    // does not match a new activity.
    m_Ld.NumActivities = 0;
    m_Ld.Reserved[0] = 0.0f;
    m_Ld.Reserved[1] = 0.0f;
}

uint32_t ActivityMan::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    TaskObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

// With two records keyed 5 and 9 and a saved counter of 7, the counter is raised to 9 and the next
// activity gets 10. The count is checked first because the key loop relies on it.
uint32_t ActivityMan::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    TaskObject::LoadData(pSource + sizeof(m_Ld));
    // A count outside the table would let every walk read past it.
    if (!QOR_CHECK(m_Ld.NumActivities <= kMaxActivities, "NumActivities <= 32"))
        m_Ld.NumActivities = 0;
    // A saved counter behind a key of the table would hand that key out
    // twice; a sound block never has one.
    for (uint32_t i = 0; i < m_Ld.NumActivities; ++i)
        if (m_Ld.Activities[i].Key > m_Ld.NextKey)
            m_Ld.NextKey = m_Ld.Activities[i].Key;
    return kSnapshotSize;
}

int32_t ActivityMan::LogicalUpdate(uint32_t)
{
    // The turn waits while bodies move faster than its physics threshold.
    // A trial shot's bodies are not the world's: the level stays as it was.
    if (!WorldIsSimulating())
        if (const PhysicsMan* pPhysics = PhysicsMan::GetInstance())
            SetPhysicsActivity(pPhysics->GetActivityLevel());
    return 33;
}

int32_t ActivityMan::BeginActivity(TrackableHandle Owner)
{
    // A full table gives the same -1 as a simulated shot, so callers must expect it at any time.
    if (WorldIsSimulating() || m_Ld.NumActivities >= kMaxActivities)
        return -1;
    Activity& r = m_Ld.Activities[m_Ld.NumActivities++];
    ClearRecord(r);
    // The counter is raised before use, so the first key is 1 and 0 is not handed out at the
    // start.
    r.Key = ++m_Ld.NextKey;
    r.Owner = Owner;
    return static_cast<int32_t>(r.Key);
}

void ActivityMan::SetActivityBusy(int32_t nKey, bool bBusy)
{
    if (WorldIsSimulating())
        return;
    // A key that is not in the table changes nothing and is not reported.
    for (uint32_t i = 0; i < m_Ld.NumActivities; ++i)
        if (m_Ld.Activities[i].Key == static_cast<uint32_t>(nKey))
        {
            m_Ld.Activities[i].Busy = bBusy ? 1 : 0;
            return;
        }
}

void ActivityMan::SetActivityValue(int32_t nKey, int32_t nValue)
{
    if (WorldIsSimulating())
        return;
    for (uint32_t i = 0; i < m_Ld.NumActivities; ++i)
        if (m_Ld.Activities[i].Key == static_cast<uint32_t>(nKey))
        {
            m_Ld.Activities[i].Value = nValue;
            return;
        }
}

void ActivityMan::SetActivityOwner(int32_t nKey, TrackableHandle Owner)
{
    if (WorldIsSimulating())
        return;
    for (uint32_t i = m_Ld.NumActivities; i-- > 0;)
        if (m_Ld.Activities[i].Key == static_cast<uint32_t>(nKey))
        {
            m_Ld.Activities[i].Owner = Owner;
            return;
        }
}

void ActivityMan::EndActivity(int32_t nKey)
{
    if (WorldIsSimulating())
        return;
    for (uint32_t i = m_Ld.NumActivities; i-- > 0;)
        if (m_Ld.Activities[i].Key == static_cast<uint32_t>(nKey))
        {
            const uint32_t uLast = --m_Ld.NumActivities;
            // The last record fills the gap: ending B in A, B, C, D leaves A, D, C. Table order is
            // therefore not the order of starting. If the ended record is itself the last, it is
            // copied onto itself and then cleared.
            m_Ld.Activities[i] = m_Ld.Activities[uLast];
            ClearRecord(m_Ld.Activities[uLast]);
            return;
        }
}

bool ActivityMan::IsAnyBusy() const
{
    for (uint32_t i = 0; i < m_Ld.NumActivities; ++i)
        if (m_Ld.Activities[i].Busy != 0)
            return true;
    return false;
}

// The result points to a member buffer that the next call overwrites, so callers should use it
// before asking again. The buffer has one place per possible activity and cannot overflow.
const TrackableHandle* ActivityMan::GetActivityOwners(int32_t nMinValue, uint32_t* puCount)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < m_Ld.NumActivities; ++i)
    {
        const Activity& r = m_Ld.Activities[i];
        // Activities without a valid owner are left out whatever their value, and being busy plays
        // no part.
        if (r.Owner.IsValid() && r.Value >= nMinValue)
            m_OwnerResults[n++] = r.Owner;
    }
    if (puCount)
        *puCount = n;
    return m_OwnerResults;
}
