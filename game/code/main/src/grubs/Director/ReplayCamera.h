// The replay cameras. When a turn's shot is played back, one of them shows
// it: at the start of the playback they read the replay's markers for when
// the shot was launched and when it first hurt a grub, and while it plays
// the shown one slows the application's clock around that moment. Each kind
// decides what the camera does: the zoom camera zooms in, out or in the
// vertigo manner between launch and impact; the static camera stands between
// the launch and the impact and turns to follow; the landscape camera keeps
// the fly-over's view.
#pragma once

#include "grubs/Camera/LocalCamera.h"

class TrackingCamera;

enum eReplayFlag : uint32_t
{
    kReplayFlag_StartRequested = 4,
    kReplayFlag_Running = 5,
    kReplayFlag_StopRequested = 6,
};

// The replay marker kinds the cameras read.
enum : uint32_t
{
    kReplayMarker_Damage = 6,
    kReplayMarker_Shot = 9,
    kReplayMarker_Launch = 10,
};

class ReplayCamera : public LocalCamera
{
    QOR_DECLARE_TASK_CLASS(ReplayCamera, XEntityClass)

public:
    int32_t GraphicalUpdate(uint32_t uClock) override;

    virtual const char* GetReplayName();
    virtual void OnReplayStart();
    virtual void OnReplayFrame();
    virtual void OnReplayStop();

    void SetDuplicate(BaseCamera* pCamera);
    BaseCamera* GetDuplicate() const { return m_pDuplicate; }
    void RequestStart() { SetFlag(kReplayFlag_StartRequested, true); }
    void RequestStop() { SetFlag(kReplayFlag_StopRequested, true); }

    uint32_t GetFireTime() const { return m_uFireTime; }
    uint32_t GetImpactTime() const { return m_uImpactTime; }
    uint32_t GetStartTime() const { return m_uStartTime; }
    float GetTimeScale() const { return m_fTimeScale; }

    // The slow-motion rate at a time: inside [impact - before, impact +
    // after] compared in signed 64 bits, so an impact earlier than the
    // before-span does not wrap.
    static float SloMoScale(uint32_t uNow, uint32_t uImpact, uint32_t uBefore, uint32_t uAfter, float fRate);

protected:
    // The tracking camera when the duplicate is one, else null.
    TrackingCamera* DuplicateTracking() const;
    static bool MarkerPosition(uint32_t uKind, float* pfX, float* pfY);

    BaseCamera* m_pDuplicate = nullptr;
    uint32_t m_uFireTime = 0;
    uint32_t m_uImpactTime = 0;
    uint32_t m_uStartTime = 0;
    uint32_t m_uSloMoBefore = 0;
    uint32_t m_uSloMoAfter = 0;
    float m_fSloMoRate = 1.0f;
    float m_fTimeScale = 1.0f;
};

class ReplayZoomCam : public ReplayCamera
{
    QOR_DECLARE_TASK_CLASS(ReplayZoomCam, XEntityClass)

public:
    enum ZoomTypeEnum : uint32_t
    {
        kType_ZoomIn = 0,
        kType_ZoomOut = 1,
        kType_Vertigo = 2,
        kType_Num = 3,
    };

    const char* GetReplayName() override;
    void OnReplayStart() override;
    void OnReplayFrame() override;
    void OnReplayStop() override {}

    void SetType(uint32_t uType);
    uint32_t GetType() const { return m_uType; }
    uint32_t GetZoomEnd() const { return m_uZoomEnd; }
    // The zoom's progress at a time: 0 before the fire time, 1 from the
    // zoom end (also when the zoom end is not after the fire time).
    static float Progress(uint32_t uNow, uint32_t uFire, uint32_t uZoomEnd);

private:
    uint32_t m_uType = kType_Num;
    float m_fInitialDist = 0.0f, m_fFinalDist = 0.0f;
    float m_fInitialZoom = 1.0f, m_fFinalZoom = 1.0f;
    uint32_t m_uMinZoomTime = 0;
    uint32_t m_uZoomEnd = 0;
    TrackingCamera* m_pTracking = nullptr;
};

class ReplayStaticPosCam : public ReplayCamera
{
    QOR_DECLARE_TASK_CLASS(ReplayStaticPosCam, XEntityClass)

public:
    const char* GetReplayName() override { return "ReplayStaticPosCam"; }
    void OnReplayStart() override;
    void OnReplayFrame() override;
    void OnReplayStop() override {}

private:
    TrackingCamera* m_pTracking = nullptr;
};

class ReplayLandscapeCam : public ReplayCamera
{
    QOR_DECLARE_TASK_CLASS(ReplayLandscapeCam, XEntityClass)

public:
    const char* GetReplayName() override { return "ReplayLandscapeCam"; }
    void OnReplayStart() override;
    void OnReplayFrame() override {}
    void OnReplayStop() override {}
};
