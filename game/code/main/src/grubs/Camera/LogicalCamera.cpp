/*
 * Advances the camera with a constant time step and stores its state as a 92-byte record in front
 * of the base class's data.
 */
#include "grubs/Camera/LogicalCamera.h"

#include <cstring>

#include "grubs/Camera/CameraIds.h"
#include "grubs/framework/GameUnit.h"

QOR_IMPLEMENT_TASK_CLASS(LogicalCamera, BaseCamera, XEntityClass, &CLSID_LogicalCamera, &g_GameUnit)

void LogicalCamera::Initialise()
{
    InitialiseStorage();
}

int32_t LogicalCamera::LogicalUpdate(uint32_t uClock)
{
    // The fixed 33 replaces a measured time, so the result does not depend on how often frames are
    // drawn.
    Update(uClock, 33);
    return 33;
}

uint32_t LogicalCamera::GetDataSize()
{
    return kRecordSize + BaseCamera::GetDataSize();
}

uint32_t LogicalCamera::SaveData(uint8_t* pDest)
{
    // Four 12-byte vectors end at 48, the flags at 52, the projection at 80 and three 4-byte
    // values at 92. LoadData reads the same offsets, so a change here needs one there and in
    // kRecordSize.
    std::memcpy(pDest, &m_Position, 12);
    std::memcpy(pDest + 12, &m_DesiredPosition, 12);
    std::memcpy(pDest + 24, &m_LookAt, 12);
    std::memcpy(pDest + 36, &m_DesiredLookAt, 12);
    std::memcpy(pDest + 48, &m_uFlags, 4);
    std::memcpy(pDest + 52, &m_Projection, 28);
    std::memcpy(pDest + 80, &m_fZoom, 4);
    std::memcpy(pDest + 84, &m_fDesiredZoom, 4);
    std::memcpy(pDest + 88, &m_uLookDelayTime, 4);
    return kRecordSize + BaseCamera::SaveData(pDest + kRecordSize);
}

uint32_t LogicalCamera::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Position, pSource, 12);
    std::memcpy(&m_DesiredPosition, pSource + 12, 12);
    std::memcpy(&m_LookAt, pSource + 24, 12);
    std::memcpy(&m_DesiredLookAt, pSource + 36, 12);
    std::memcpy(&m_uFlags, pSource + 48, 4);
    std::memcpy(&m_Projection, pSource + 52, 28);
    std::memcpy(&m_fZoom, pSource + 80, 4);
    std::memcpy(&m_fDesiredZoom, pSource + 84, 4);
    std::memcpy(&m_uLookDelayTime, pSource + 88, 4);
    return kRecordSize + BaseCamera::LoadData(pSource + kRecordSize);
}
