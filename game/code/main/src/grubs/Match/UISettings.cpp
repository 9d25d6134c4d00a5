/*
 * Holds one record of control choices for the round and saves or loads it as a raw memory image
 * followed by the base task's own data. The constructor fills the record and registers the object
 * as the single instance, which the destructor withdraws. The target methods find their slot
 * through CurrentGrub, so who is playing decides which entry is read or written.
 */
#include "grubs/Match/UISettings.h"

#include <cstring>

#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(UISettings, BaseEntity, XEntityClass, &CLSID_UISettings, &g_GameUnit)

UISettings* UISettings::c_pTheInstance = nullptr;

UISettings::UISettings()
{
    // Every byte starts known, the round-wide fuse time and facing too.
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    for (int32_t i = 0; i < kMaxGrubsPerRound; ++i)
    {
        m_Ld.m_MagnetMode.Set(i, 1);
        m_Ld.m_AimAngle.Set(i, kDefaultAimAngle);
    }
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    c_pTheInstance = this;
}

UISettings::~UISettings()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

uint32_t UISettings::SaveData(uint8_t* pDest)
{
    // The record takes the first 568 bytes and the base class writes after it; LoadData must read
    // in the same order.
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    TaskObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t UISettings::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    TaskObject::LoadData(pSource + sizeof(m_Ld));
    return kSnapshotSize;
}

void UISettings::RegisterProperties()
{
    Property::Register(&m_Ld, reinterpret_cast<const uint8_t*>(&m_Ld) + sizeof(m_Ld));
}

int32_t UISettings::CurrentGrub()
{
    // Without turn statistics the index becomes ~0u, which fails the same range check as an index
    // of 16, so both cases are reported and give -1.
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    const uint32_t GrubIndex = pTurn ? pTurn->GetGrubIndex() : ~0u;
    if (!QOR_CHECK(GrubIndex < static_cast<uint32_t>(kMaxGrubsPerRound), "GrubIndex < kMaxGrubsPerRound"))
        return -1;
    return static_cast<int32_t>(GrubIndex);
}

void UISettings::SetTargetPosition(const Vector2& v)
{
    const int32_t nGrub = CurrentGrub();
    m_Ld.m_TargetPosition.Set(nGrub, v);
    m_Ld.m_TargetPositionSet.Set(nGrub, 1);
}

UISettings::Vector2 UISettings::GetTargetPosition() const
{
    QOR_CHECK(IsTargetPositionSet(), "IsTargetPositionSet()");
    return m_Ld.m_TargetPosition.Get(CurrentGrub());
}
