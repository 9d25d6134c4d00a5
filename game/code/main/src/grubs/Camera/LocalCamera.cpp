/*
 * Carries desired values posted by logic into the rendered frame. A post stores its value at once
 * and sets a bit; LogicalUpdate moves the bits to a second mask, and RunFrame writes the marked
 * components before it runs Update. Both masks share one pair of pending vectors, so a later post
 * replaces an earlier value still waiting.
 */
#include "grubs/Camera/LocalCamera.h"

#include <cstring>

#include "grubs/Camera/CameraIds.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(LocalCamera, BaseCamera, XEntityClass, &CLSID_LocalCamera, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(LocalSpectatorCam, LocalCamera, XEntityClass, &CLSID_LocalSpectatorCam, &g_GameUnit)

void CameraStorage::SetFlag(uint32_t uIndex, bool bValue)
{
    // A failed check leaves the flags as they were; a shift by the full width of the word would be
    // undefined.
    if (!QOR_CHECK(uIndex < kFlagCount, "uFlag < 32") ||
        !QOR_CHECK(uIndex < sizeof(m_uFlags) * 8, "uIndex < sizeof(m_Flags) * 8"))
        return;
    if (bValue)
        m_uFlags |= 1u << uIndex;
    else
        m_uFlags &= ~(1u << uIndex);
}

bool CameraStorage::GetFlag(uint32_t uIndex)
{
    if (!QOR_CHECK(uIndex < kFlagCount, "uIndex < size"))
        return false;
    return (m_uFlags >> uIndex) & 1u;
}

void CameraStorage::InitialiseStorage()
{
    BaseCamera::Initialise();
    m_fDesiredZoom = 1.0f;
    m_uLookDelayTime = 0;
    // The projection and the engine camera's frustum start from the base.
    ApplyZoom(1.0f);
}

void LocalCamera::Initialise()
{
    InitialiseStorage();
    m_uLastTime = 0;
    m_PendingPosition = XVector3f{0.0f, 0.0f, 0.0f};
    m_PendingLookAt = XVector3f{0.0f, 0.0f, 0.0f};
}

int32_t LocalCamera::LogicalUpdate(uint32_t)
{
    PromotePending();
    return 33;
}

void LocalCamera::RunFrame(uint32_t uTime)
{
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const uint32_t uElapsed = uTime - m_uLastTime;
    m_fFrameTime = float(uElapsed) * 0.001f;
    m_uLastTime = uTime;
    // Must come before Update, which would otherwise work on the previous frame's desired values.
    ApplyPending();
    Update(uTime, uElapsed);
}

int32_t LocalCamera::GraphicalUpdate(uint32_t uClock)
{
    RunFrame(uClock);
    return 33;
}

void LocalCamera::Post(XVector3f& rPending, uint32_t uAxis, float fValue, uint8_t uBit)
{
    (uAxis == 0 ? rPending.x : uAxis == 1 ? rPending.y : rPending.z) = fValue;
    m_uLogicPending |= uBit;
}

void LocalCamera::PostFramePosition(const XVector3f& v)
{
    m_PendingPosition = v;
    // Marks the frame mask directly, so the value needs no logical step to take effect.
    m_uFramePending |= kPendingPosX | kPendingPosY | kPendingPosZ;
}

void LocalCamera::PostFrameLookAt(const XVector3f& v)
{
    m_PendingLookAt = v;
    m_uFramePending |= kPendingLookX | kPendingLookY | kPendingLookZ;
}

void LocalCamera::PromotePending()
{
    // OR keeps bits from an earlier step when several steps pass before one frame.
    m_uFramePending |= m_uLogicPending;
    m_uLogicPending = 0;
}

void LocalCamera::ApplyPending()
{
    const uint8_t u = m_uFramePending;
    if (u & kPendingPosX)
        WriteDesiredPositionX(m_PendingPosition.x);
    if (u & kPendingPosY)
        WriteDesiredPositionY(m_PendingPosition.y);
    if (u & kPendingPosZ)
        WriteDesiredPositionZ(m_PendingPosition.z);
    if (u & kPendingLookX)
        WriteDesiredLookAtX(m_PendingLookAt.x);
    if (u & kPendingLookY)
        WriteDesiredLookAtY(m_PendingLookAt.y);
    if (u & kPendingLookZ)
        WriteDesiredLookAtZ(m_PendingLookAt.z);
    m_uFramePending = 0;
}

uint32_t LocalCamera::GetDataSize()
{
    return kRecordSize + BaseCamera::GetDataSize();
}

uint32_t LocalCamera::SaveData(uint8_t* pDest)
{
    // Only 25 of the 28 bytes are filled; clearing the rest gives equal states equal bytes.
    std::memset(pDest, 0, kRecordSize);
    std::memcpy(pDest, &m_PendingPosition, 12);
    std::memcpy(pDest + 12, &m_PendingLookAt, 12);
    pDest[24] = m_uLogicPending;
    return kRecordSize + BaseCamera::SaveData(pDest + kRecordSize);
}

uint32_t LocalCamera::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_PendingPosition, pSource, 12);
    std::memcpy(&m_PendingLookAt, pSource + 12, 12);
    m_uLogicPending = pSource[24];
    return kRecordSize + BaseCamera::LoadData(pSource + kRecordSize);
}

void LocalCamera::PostLoad()
{
    // Zoom, look delay and last time are not in this class's record, so they restart from fixed
    // values.
    m_fZoom = 1.0f;
    m_fDesiredZoom = 1.0f;
    m_uLookDelayTime = 0;
    m_uLastTime = 0;
}
