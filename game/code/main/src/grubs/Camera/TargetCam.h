// The camera game logic steers by explicit orders: place the camera, fly to
// a point or frame several points within a given time, keep a point inside a
// window of the screen. A timed order flies along a cubic Hermite curve that
// starts with the camera's current velocity, so a new order given during a
// flight bends the path smoothly instead of restarting it. The camera moves
// in the logical step and only applies posted components in the graphical
// update.
#pragma once

#include "grubs/Camera/LocalCamera.h"

// The cubic Hermite point and its derivative by s (s clamped to [0, 1]).
XVector3f HermitePoint(const XVector3f& P0, const XVector3f& T0, const XVector3f& P1, const XVector3f& T1, float s);
XVector3f HermiteTangent(const XVector3f& P0, const XVector3f& T0, const XVector3f& P1, const XVector3f& T1,
                         float s);
// The path parameter eased by the mode (0 linear, 1 ease in, 2 ease out,
// 3 smooth; others linear).
float EaseTargetPath(float s, uint32_t uMode);

struct TargetPoint
{
    float x, y;
};

class TargetCam : public LocalCamera
{
    QOR_DECLARE_TASK_CLASS(TargetCam, XEntityClass)

public:
    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    int32_t GraphicalUpdate(uint32_t uClock) override;
    const char* GetName() override { return "TargetCam"; }
    uint32_t GetBoundsMask() override { return 11; }
    void Update(uint32_t uNow, uint32_t uElapsed) override;

    void PlaceAt(XVector3f vPosition, TargetPoint offset);
    void MoveTo(const TargetPoint* pPoints, uint32_t uCount, float fTime, uint32_t uMode, TargetPoint offset);
    void KeepInView(TargetPoint point, float fLimitX, float fLimitY, float fSpeed);

    bool IsPathRunning() const { return m_bPathRunning; }
    uint32_t GetEndTime() const { return m_uEndTime; }
    XVector3f GetPathTangent() const { return m_CurTangent; }

private:
    bool m_bPathRunning = false;
    uint32_t m_uEasing = 0;
    uint32_t m_uStartTime = 0;
    uint32_t m_uEndTime = 0;
    uint32_t m_uPathLastTime = 0;
    XVector3f m_P0 = {0.0f, 0.0f, 0.0f};
    XVector3f m_LA0 = {0.0f, 0.0f, 0.0f};
    XVector3f m_T0 = {0.0f, 0.0f, 0.0f};
    XVector3f m_T1 = {0.0f, 0.0f, 0.0f};
    XVector3f m_LA1 = {0.0f, 0.0f, 0.0f};
    XVector3f m_CurPoint = {0.0f, 0.0f, 0.0f};
    XVector3f m_CurLookOffset = {0.0f, 0.0f, 0.0f};
    XVector3f m_CurTangent = {0.0f, 0.0f, 0.0f};
};
