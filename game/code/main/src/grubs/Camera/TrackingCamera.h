// The camera that watches the action on its own. Once per logical step it
// picks the most interesting running activity, with minimum look times so
// that it does not flick between equally interesting things; every frame it
// keeps that activity in view: it snaps onto it when it jumps out of view
// towards the screen centre, pans smoothly after it when it runs away, and
// follows it exactly while it moves fast. The base update turns the desired
// values into smooth motion.
#pragma once

#include "grubs/Camera/LocalCamera.h"

enum eTrackingCameraFlag : uint32_t
{
    kTrackingCameraFlag_ViewingActivity = 4,
    kTrackingCameraFlag_SmoothTracking = 5,
    kTrackingCameraFlag_FollowActivities = 6,
    kTrackingCameraFlag_SnapToActivity = 7,
    kTrackingCameraFlag_ActivityChanged = 8,
    kTrackingCameraFlag_ActivityLost = 9,
    kTrackingCameraFlag_NewLogicalStep = 10,
};

class TrackingCamera : public LocalCamera
{
    QOR_DECLARE_TASK_CLASS(TrackingCamera, XEntityClass)

public:
    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    int32_t GraphicalUpdate(uint32_t uClock) override;
    void PostLoad() override;
    const char* GetName() override { return "TrackCam"; }
    float GetPositionBlendSpeed() override { return m_Gd.m_fPositionBlendSpeed; }
    float GetLookAtBlendSpeed() override { return m_Gd.m_fLookAtBlendSpeed; }

    bool IsViewingActivity();
    int32_t GetActivityLevel();
    XVector3f GetActivityPosition();
    TrackableHandle GetActivityHandle() const { return m_Gd.m_uActivityObjId; }
    void RequestSnap();
    void ResetLookTimes();
    void SnapTo(float x, float y);
    void ChooseActivity(uint32_t uNow);
    void Track(uint32_t uNow);

    float GetSmoothProgress() const { return m_Gd.m_fSmoothT; }

private:
    void ResetLookTimesAt(uint32_t uNow);
    void ReloadBlendSpeeds();
    // Desired position and look-at onto the point, the position OffsetY
    // above it.
    void SnapDesired(const XVector3f& vPoint, float fOffsetY);

    struct Gd
    {
        XVector3f m_ActivityPos = {0.0f, 0.0f, 0.0f};
        XVector3f m_PrevActivityPos = {0.0f, 0.0f, 0.0f};
        TrackableHandle m_uActivityObjId;
        int32_t m_nActivityLevel = 1;
        uint32_t m_uEqualDeadline = 0;
        uint32_t m_uMoreDeadline = 0;
        uint32_t m_uInactiveDeadline = 0;
        float m_fPositionBlendSpeed = 0.0f;
        float m_fLookAtBlendSpeed = 0.0f;
        float m_fSmoothT = 1.0f;
        XVector3f m_SmoothStart = {0.0f, 0.0f, 0.0f};
        uint32_t m_uSmoothStartTime = 0;
        uint32_t m_uLastTime = 0;
    } m_Gd;
};
