/*
 * Runs a replay camera through start, frame and stop steps, and sets the clock's speed around the
 * impact. RequestStart and RequestStop only raise flags; GraphicalUpdate acts on them in the next
 * frame, reads the times from the replay markers and calls the OnReplay hooks of the concrete
 * camera. The hooks write positions, look-at points and zoom, and RunFrame then runs the camera's
 * own frame. SetDuplicate should come before the start, because the start hooks copy from the
 * duplicate and keep its tracking pointer.
 */
#include "grubs/Director/ReplayCamera.h"

#include "grubs/Camera/CameraWorld.h"
#include "grubs/Camera/TrackingCamera.h"
#include "grubs/Director/CameraManHooks.h"
#include "grubs/Director/DirectorIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ReplayMan.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(ReplayCamera, LocalCamera, XEntityClass, &CLSID_ReplayCamera, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(ReplayZoomCam, ReplayCamera, XEntityClass, &CLSID_ReplayZoomCam, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(ReplayStaticPosCam, ReplayCamera, XEntityClass, &CLSID_ReplayStaticPosCam, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(ReplayLandscapeCam, ReplayCamera, XEntityClass, &CLSID_ReplayLandscapeCam, &g_GameUnit)

namespace
{
void MustOverride()
{
    // The base hooks have bodies, so a kind that leaves one out still compiles and is reported
    // here when the hook is called.
    QOR_CHECK(false, "This virtual method should always be overridden!");
}
} // namespace

const char* ReplayCamera::GetReplayName()
{
    MustOverride();
    return nullptr;
}
void ReplayCamera::OnReplayStart() { MustOverride(); }
void ReplayCamera::OnReplayFrame() { MustOverride(); }
void ReplayCamera::OnReplayStop() { MustOverride(); }

void ReplayCamera::SetDuplicate(BaseCamera* pCamera)
{
    // A null camera is reported and the earlier duplicate stays in place.
    if (QOR_CHECK(pCamera != nullptr, "pDuplicateCam"))
        m_pDuplicate = pCamera;
}

TrackingCamera* ReplayCamera::DuplicateTracking() const
{
    // The class test comes before the cast because the duplicate may be any BaseCamera. Callers
    // must handle null.
    return m_pDuplicate && m_pDuplicate->GetClass()->IsKindOf(XRUNTIME_CLASS(TrackingCamera)) ? static_cast<TrackingCamera*>(m_pDuplicate)
                                                                             : nullptr;
}

bool ReplayCamera::MarkerPosition(uint32_t uKind, float* pfX, float* pfY)
{
    const ReplayMarker* pMarker = GetCameraManHooks().FindReplayMarker(uKind, 0);
    // The outputs are left untouched on failure, which lets callers try one marker kind after
    // another with the same variables.
    if (!pMarker)
        return false;
    *pfX = float(pMarker->m_D);
    *pfY = float(pMarker->m_E);
    return true;
}

float ReplayCamera::SloMoScale(uint32_t uNow, uint32_t uImpact, uint32_t uBefore, uint32_t uAfter, float fRate)
{
    const int64_t now = uNow, impact = uImpact;
    // Both ends count as inside. With impact 5000, before 1000, after 500 and rate 0.25, times
    // 4000 to 5500 give 0.25 and 5501 gives 1.
    return (impact - int64_t(uBefore) <= now && now <= impact + int64_t(uAfter)) ? fRate : 1.0f;
}

int32_t ReplayCamera::GraphicalUpdate(uint32_t uClock)
{
    CameraManHooks& hooks = GetCameraManHooks();
    // A stop goes before a start. If both are requested, this frame stops and the start flag stays
    // set for the next frame.
    if (GetFlag(kReplayFlag_StopRequested))
    {
        if (GetFlag(kReplayFlag_Running))
        {
            m_fTimeScale = 1.0f;
            hooks.SetTimeScale(1.0f);
            OnReplayStop();
        }
        // A stop that arrives before any start has run still resets the clock if this camera is
        // the active one.
        if (GetFlag(kCameraFlag_Active))
            hooks.SetTimeScale(1.0f);
        SetFlag(kReplayFlag_Running, false);
        SetFlag(kReplayFlag_StopRequested, false);
    }
    else if (GetFlag(kReplayFlag_StartRequested))
    {
        const char* pszName = GetReplayName();
        // Without a name the slow-motion values keep what they held before.
        if (pszName)
        {
            m_uSloMoBefore = ReadUnsigned(pszName, "SloMoBeforeImpact", nullptr);
            m_uSloMoAfter = ReadUnsigned(pszName, "SloMoAfterImpact", nullptr);
            m_fSloMoRate = ReadFloat(pszName, "SloMoRate", nullptr);
        }
        const uint32_t uNow = GetCameraWorldHooks().GetTime();
        m_uStartTime = uNow;
        const ReplayMarker* pDamage = hooks.FindReplayMarker(kReplayMarker_Damage, 0);
        // With no damage marker the impact counts as now, so the slow-motion span is laid around
        // the start of the playback.
        m_uImpactTime = pDamage ? pDamage->m_Time : uNow;
        const ReplayMarker* pFire = hooks.FindReplayMarker(kReplayMarker_Launch, 0);
        // The launch marker is preferred; the shot marker stands in for it, and the start time
        // stands in for both.
        if (!pFire)
            pFire = hooks.FindReplayMarker(kReplayMarker_Shot, 0);
        m_uFireTime = pFire ? pFire->m_Time : m_uStartTime;
        m_fTimeScale = 1.0f;
        // The hook runs after the times are set because the zoom camera works out its zoom end
        // from them. OnReplayFrame follows from the next frame on.
        OnReplayStart();
        SetFlag(kReplayFlag_StartRequested, false);
        SetFlag(kReplayFlag_Running, true);
    }
    else if (GetFlag(kReplayFlag_Running))
    {
        const uint32_t uNow = GetCameraWorldHooks().GetTime();
        m_fTimeScale = SloMoScale(uNow, m_uImpactTime, m_uSloMoBefore, m_uSloMoAfter, m_fSloMoRate);
        // Every running replay camera works out its own scale, but the clock is shared, so only
        // the active one may set it.
        if (GetFlag(kCameraFlag_Active))
            hooks.SetTimeScale(m_fTimeScale);
        OnReplayFrame();
    }
    // This comes after the hooks, so that the frame works with the values they have just written.
    RunFrame(uClock);
    return 33;
}

// ---------------------------------------------------------------------------
// Zoom camera

void ReplayZoomCam::SetType(uint32_t uType)
{
    // m_uType starts as kType_Num, so GetReplayName reports an error and returns null until a
    // valid type has been set.
    if (QOR_CHECK(uType < kType_Num, "ZoomTypeEnum < kType_Num"))
        m_uType = uType;
}

const char* ReplayZoomCam::GetReplayName()
{
    static const char* const kNames[kType_Num] = {"ReplayZoomInCam", "ReplayZoomOutCam", "ReplayVertigoCam"};
    if (!QOR_CHECK(m_uType < kType_Num, "m_Gd.m_eType < kType_Num"))
        return nullptr;
    return kNames[m_uType];
}

float ReplayZoomCam::Progress(uint32_t uNow, uint32_t uFire, uint32_t uZoomEnd)
{
    // The early returns also keep the unsigned subtractions below from wrapping. With fire 1000
    // and zoom end 3000, time 1500 gives 500 / 2000 = 0.25.
    if (uNow < uFire)
        return 0.0f;
    // A zoom end not after the fire time has no span to divide by.
    if (uZoomEnd <= uFire || uNow >= uZoomEnd)
        return 1.0f;
    return float(uNow - uFire) / float(uZoomEnd - uFire);
}

void ReplayZoomCam::OnReplayStart()
{
    const char* pszName = GetReplayName();
    if (!pszName)
        return;
    m_fInitialDist = ReadFloat(pszName, "InitialDist", nullptr);
    m_fFinalDist = ReadFloat(pszName, "FinalDist", nullptr);
    m_fInitialZoom = ReadFloat(pszName, "InitialZoom", nullptr);
    m_fFinalZoom = ReadFloat(pszName, "FinalZoom", nullptr);
    m_uMinZoomTime = ReadUnsigned(pszName, "MinZoomTime", nullptr);
    m_pTracking = DuplicateTracking();
    if (m_pDuplicate)
    {
        CopyFrom(m_pDuplicate);
        const XVector3f p = m_pDuplicate->GetPosition();
        // The duplicate's x and y are kept and its depth is replaced. Current and desired position
        // are set alike, so there is no distance left to travel at the start.
        WritePosition(p.x, p.y, m_fInitialDist);
        WriteDesiredPosition(p.x, p.y, m_fInitialDist);
    }
    WriteZoom(m_fInitialZoom);
    SetDesiredZoom(m_fInitialZoom);
    float x = 0.0f, y = 0.0f;
    // The vertigo kind centres on the point of damage. Without that marker it keeps the
    // duplicate's framing set above.
    if (m_uType == kType_Vertigo && MarkerPosition(kReplayMarker_Damage, &x, &y))
    {
        WriteLookAt(x, y, 0.0f);
        WriteDesiredLookAt(x, y, 0.0f);
        WritePosition(x, y, m_fInitialDist);
        WriteDesiredPosition(x, y, m_fInitialDist);
    }
    m_uZoomEnd = m_uImpactTime;
    // Stretches a zoom that would be too short: fire 2000, impact 2300 and a minimum of 1000 give
    // an end of 3000. The signed difference also covers an impact marked before the fire time.
    if (int64_t(m_uImpactTime) - int64_t(m_uFireTime) < int64_t(m_uMinZoomTime))
        m_uZoomEnd = m_uFireTime + m_uMinZoomTime;
}

void ReplayZoomCam::OnReplayFrame()
{
    const uint32_t uNow = GetCameraWorldHooks().GetTime();
    const float t = Progress(uNow, m_uFireTime, m_uZoomEnd);
    XVector3f P = GetDesiredPosition();
    // The vertigo kind holds its x and y until the zoom end and follows the tracking camera only
    // after that.
    if (!(m_uType == kType_Vertigo && uNow <= m_uZoomEnd) && m_pTracking)
    {
        if (m_pTracking->IsViewingActivity())
        {
            if (m_pTracking->GetActivityLevel() > 1)
            {
                const XVector3f a = m_pTracking->GetActivityPosition();
                const char* pszBand = BandName(GetDesiredPosition().z);
                const float fHori = ReadFloat(pszBand, "TrackCam", "Bounds", "Hori");
                const float fVert = ReadFloat(pszBand, "TrackCam", "Bounds", "Vert");
                // Before the zoom end the activity is always followed. Afterwards the camera moves
                // only when the activity leaves the bounds of the current distance band.
                if (!(uNow >= m_uZoomEnd && IsOnScreen(a, fHori, fVert)))
                {
                    P = a;
                    WriteDesiredLookAt(a.x, a.y, a.z);
                }
            }
        }
        else
        {
            P = m_pTracking->GetDesiredPosition();
            const XVector3f l = m_pTracking->GetLookAt();
            WriteDesiredLookAt(l.x, l.y, l.z);
        }
    }
    // P gives only x and y; the depth comes from the zoom. From 100 to 40 at t = 0.25 it is 100 *
    // 0.75 + 40 * 0.25 = 85.
    WriteDesiredPosition(P.x, P.y, m_fInitialDist * (1.0f - t) + m_fFinalDist * t);
    const float fZoom = m_fInitialZoom * (1.0f - t) + m_fFinalZoom * t;
    WriteZoom(fZoom);
    SetDesiredZoom(fZoom);
}

// ---------------------------------------------------------------------------
// Static camera

void ReplayStaticPosCam::OnReplayStart()
{
    m_pTracking = DuplicateTracking();
    float sx = 0.0f, sy = 0.0f, x = 0.0f, y = 0.0f;
    uint32_t n = 0;
    if (MarkerPosition(kReplayMarker_Damage, &x, &y))
    {
        sx += x;
        sy += y;
        n = 1;
    }
    // The shot marker is read only if there is no launch marker, so n is at most 2. Damage at
    // (100, 20) and launch at (300, 60) give the centre (200, 40).
    if (MarkerPosition(kReplayMarker_Launch, &x, &y) || MarkerPosition(kReplayMarker_Shot, &x, &y))
    {
        sx += x;
        sy += y;
        ++n;
    }
    // The copy precedes the position writes below, so it cannot replace them.
    if (m_pDuplicate)
        CopyFrom(m_pDuplicate);
    XVector3f c = m_pDuplicate ? m_pDuplicate->GetPosition() : GetPosition();
    // With a marker the distance is measured from depth 0; with none it is added to the depth of
    // the fallback position.
    if (n > 0)
        c = XVector3f{sx / float(n), sy / float(n), 0.0f};
    const float fOffsetY = ReadFloat("ReplayStaticPosCam", "OffsetY", nullptr);
    const float fDistance = ReadFloat("ReplayStaticPosCam", "Distance", nullptr);
    WritePosition(c.x, c.y + fOffsetY, c.z + fDistance);
    WriteDesiredPosition(c.x, c.y + fOffsetY, c.z + fDistance);
}

void ReplayStaticPosCam::OnReplayFrame()
{
    if (!m_pTracking)
        return;
    XVector3f q = m_pTracking->GetLookAt();
    if (m_pTracking->IsViewingActivity())
        q = m_pTracking->GetActivityPosition();
    WriteDesiredLookAt(q.x, q.y, q.z);
    if (GetFlag(kCameraFlag_LookAtClamped))
    {
        const float fOverrun = ReadFloat("ReplayStaticPosCam", "OverrunPct", nullptr);
        // Moves the desired x past the target, away from where the camera stands. With the target
        // at 500, the camera at 300 and an overrun of 0.1, it becomes 520.
        WriteDesiredPositionX(q.x + (q.x - GetPosition().x) * fOverrun);
    }
}

// ---------------------------------------------------------------------------
// Landscape camera

void ReplayLandscapeCam::OnReplayStart()
{
    // The view is taken once at the start; the empty frame hook then leaves it alone.
    if (m_pDuplicate)
        CopyFrom(m_pDuplicate);
}
