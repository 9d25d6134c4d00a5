// The camera of the rendered frame: its update runs once per graphical
// update with the real elapsed time. Logic posts single components of the
// desired position and look-at into a small pending channel, which is saved
// with snapshots; each logical step promotes what was posted, and the next
// graphical update writes it into the desired values.
//
// The spectator camera is a local camera with a class of its own and no
// behaviour, moved only from outside.
#pragma once

#include "grubs/Camera/CameraStorage.h"

class LocalCamera : public CameraStorage
{
    QOR_DECLARE_TASK_CLASS(LocalCamera, XEntityClass)

public:
    // Pending bits: which component of the pending position or look-at is
    // waiting.
    static constexpr uint8_t kPendingPosX = 0x02, kPendingPosY = 0x04, kPendingPosZ = 0x08;
    static constexpr uint8_t kPendingLookX = 0x10, kPendingLookY = 0x20, kPendingLookZ = 0x40;
    static constexpr uint32_t kRecordSize = 28;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    int32_t GraphicalUpdate(uint32_t uClock) override;
    void Shutdown() override {}
    uint32_t GetDataSize() override;
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;

    XVector3f GetPendingPosition() override { return m_PendingPosition; }

    // Logic-side posts of one component (inside a logical update).
    void PostDesiredPositionX(float x) { Post(m_PendingPosition, 0, x, kPendingPosX); }
    void PostDesiredPositionY(float y) { Post(m_PendingPosition, 1, y, kPendingPosY); }
    void PostDesiredPositionZ(float z) { Post(m_PendingPosition, 2, z, kPendingPosZ); }
    void PostDesiredLookAtX(float x) { Post(m_PendingLookAt, 0, x, kPendingLookX); }
    void PostDesiredLookAtY(float y) { Post(m_PendingLookAt, 1, y, kPendingLookY); }
    void PostDesiredLookAtZ(float z) { Post(m_PendingLookAt, 2, z, kPendingLookZ); }
    // Frame-side posts of a whole vector (outside the logical step).
    void PostFramePosition(const XVector3f& v);
    void PostFrameLookAt(const XVector3f& v);

    void PromotePending();
    void ApplyPending();

    uint8_t GetLogicPendingBits() const { return m_uLogicPending; }
    uint8_t GetFramePendingBits() const { return m_uFramePending; }
    float GetFrameTime() const { return m_fFrameTime; }
    uint32_t GetLastTime() const { return m_uLastTime; }

protected:
    // One logic-side post: the component of the pending vector and its bit.
    void Post(XVector3f& rPending, uint32_t uAxis, float fValue, uint8_t uBit);
    // The graphical update's work for a time: elapsed time, pending values,
    // then the base update.
    void RunFrame(uint32_t uTime);

    uint8_t m_uFramePending = 0;
    float m_fFrameTime = 0.0f;
    uint32_t m_uLastTime = 0;
    XVector3f m_PendingPosition = {0.0f, 0.0f, 0.0f};
    XVector3f m_PendingLookAt = {0.0f, 0.0f, 0.0f};
    uint8_t m_uLogicPending = 0;
};

class LocalSpectatorCam : public LocalCamera
{
    QOR_DECLARE_TASK_CLASS(LocalSpectatorCam, XEntityClass)

public:
    const char* GetName() override { return "DefaultCam"; }
};
