// The camera values both concrete bases keep (positions, look-ats, flags,
// projection, zoom, look delay) and the base's storage operations over them.
// Not a class of its own: the local and the logical camera derive from it.
#pragma once

#include "grubs/Camera/BaseCamera.h"

// Backs the base's accessors with plain members: the inline setters and writers store what they
// are given, without range checks or side effects on other values. Current and desired values are
// separate, so writing a desired position, look-at or zoom leaves the current one as it was until
// its own writer is called. Code that moves a camera towards its target has to do so through both
// sets.
class CameraStorage : public BaseCamera
{
public:
    // Equal to the number of bits in m_uFlags; the two have to change together.
    static constexpr uint32_t kFlagCount = 32;

    void SetProjection(const CameraProjection& projection) override { m_Projection = projection; }
    CameraProjection GetProjection() override { return m_Projection; }
    XVector3f GetPosition() override { return m_Position; }
    XVector3f GetDesiredPosition() override { return m_DesiredPosition; }
    XVector3f GetLookAt() override { return m_LookAt; }
    XVector3f GetDesiredLookAt() override { return m_DesiredLookAt; }
    // Changes only the target; GetZoom() keeps answering the old value until WriteZoom() is
    // called.
    void SetDesiredZoom(float fZoom) override { m_fDesiredZoom = fZoom; }
    float GetZoom() override { return m_fZoom; }
    float GetDesiredZoom() override { return m_fDesiredZoom; }
    void SetLookDelayTime(uint32_t uTime) override { m_uLookDelayTime = uTime; }
    uint32_t GetLookDelayTime() override { return m_uLookDelayTime; }
    void SetFlag(uint32_t uIndex, bool bValue) override;
    bool GetFlag(uint32_t uIndex) override;
    void WriteZoom(float fZoom) override { m_fZoom = fZoom; }
    void WritePosition(float x, float y, float z) override { m_Position = XVector3f{x, y, z}; }
    void WriteDesiredPosition(float x, float y, float z) override { m_DesiredPosition = XVector3f{x, y, z}; }
    // The single-axis writers leave the other two components as they are, so a height can change
    // without reading the position back first.
    void WriteDesiredPositionX(float x) override { m_DesiredPosition.x = x; }
    void WriteDesiredPositionY(float y) override { m_DesiredPosition.y = y; }
    void WriteDesiredPositionZ(float z) override { m_DesiredPosition.z = z; }
    void WriteLookAt(float x, float y, float z) override { m_LookAt = XVector3f{x, y, z}; }
    void WriteDesiredLookAt(float x, float y, float z) override { m_DesiredLookAt = XVector3f{x, y, z}; }
    void WriteDesiredLookAtX(float x) override { m_DesiredLookAt.x = x; }
    void WriteDesiredLookAtY(float y) override { m_DesiredLookAt.y = y; }
    void WriteDesiredLookAtZ(float z) override { m_DesiredLookAt.z = z; }

    uint32_t GetFlags() const { return m_uFlags; }

protected:
    // The base's initialisation, then zoom 1.0 and no look delay.
    void InitialiseStorage();

    XVector3f m_Position = {0.0f, 0.0f, 0.0f};
    XVector3f m_DesiredPosition = {0.0f, 0.0f, 0.0f};
    XVector3f m_LookAt = {0.0f, 0.0f, 0.0f};
    XVector3f m_DesiredLookAt = {0.0f, 0.0f, 0.0f};
    uint32_t m_uFlags = 0;
    CameraProjection m_Projection = {};
    // Starts at 1 rather than 0 because a zoom is used as a divisor, as in
    // CameraHelpers::ClampLookAt.
    float m_fZoom = 1.0f;
    float m_fDesiredZoom = 1.0f;
    uint32_t m_uLookDelayTime = 0;
};
