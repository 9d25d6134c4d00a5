/*
 * Saves and loads a girder's snapshot as its 16-byte record followed by the physics object's 89
 * bytes. Both directions must keep this order, and the caller's buffer must hold all 105 bytes.
 */
#include "grubs/World/Girder.h"

#include <cstring>

#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"

QOR_IMPLEMENT_TASK_CLASS(Girder, PhysicsObject, XEntityClass, &CLSID_Girder, &g_GameUnit)

uint32_t Girder::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    PhysicsObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t Girder::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    PhysicsObject::LoadData(pSource + sizeof(m_Ld));
    return kSnapshotSize;
}
