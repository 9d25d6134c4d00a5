// The request vocabulary of the camera manager and the switcher: what a
// request asks for (a zoom level, a camera, a shake), the state it reached in
// arbitration, and the slot record the manager keeps in its snapshot. The
// two tables (the manager's in logic, the switcher's per frame) use the same
// types and values.
#pragma once

#include <cstdint>

#include "xbase/XDebug.h"

enum eRequestType : uint32_t
{
    kRequestType_Zoom = 0,
    kRequestType_Camera = 1,
    kRequestType_Shake = 2,
    kRequestType_Num = 3, // a free slot
};

enum eRequestState : uint32_t
{
    kRequestState_Waiting = 0,   // never granted
    kRequestState_Granted = 1,   // granted in an earlier step, not the last
    kRequestState_InControl = 2, // granted in the last step (a shake: counted)
    kRequestState_Finished = 3,  // expired or withdrawn
};

enum eRequestTypeZoom : uint32_t
{
    kRequestTypeZoom_Close = 0,
    kRequestTypeZoom_Mid = 1,
    kRequestTypeZoom_Far = 2,
    kRequestTypeZoom_Num = 3, // no zoom request
};

enum eRequestTypeCamera : uint32_t
{
    kRequestTypeCamera_Target = 0,
    kRequestTypeCamera_Intro = 1,
    kRequestTypeCamera_Tracking = 2,
};

typedef uint32_t CameraRequestId;
inline constexpr CameraRequestId kInvalidCameraRequestId = ~0u;
inline constexpr uint32_t kMaxCameraRequests = 20;

// One slot of the manager's table: four 32-bit words, the value's meaning
// by type (a zoom or camera value, or the shake amount's float bits).
struct CameraRequest
{
    uint32_t m_eType = kRequestType_Num;
    uint32_t m_eState = kRequestState_Finished;
    uint32_t m_Time = ~0u; // expiry in game ms, ~0 never
    uint32_t m_Value = 0;

    bool IsActive() const { return m_eType != kRequestType_Num; }
    void Free() { *this = CameraRequest{}; }
    uint32_t GetType() const
    {
        QOR_CHECK(IsActive(), "IsActive()");
        return m_eType;
    }
    uint32_t GetState() const
    {
        QOR_CHECK(IsActive(), "IsActive()");
        return m_eState;
    }
    uint32_t GetZoomValue() const
    {
        QOR_CHECK(m_eType == kRequestType_Zoom, "m_eType == kRequestType_Zoom");
        return m_Value;
    }
    float GetShakeAmount() const;
    void SetShakeAmount(float fAmount);
};
static_assert(sizeof(CameraRequest) == 16, "a request slot is four words");
