/*
 * Flies the camera along timed curves in the logical step and falls back to the base update when
 * no path runs. MoveTo records the start point, tangents and look offsets, and Update samples them
 * by time until the end time is reached. The end point is not recorded: Update reads the desired
 * position anew each step, so whatever changes that position also bends the running path. Each
 * sample is kept in m_CurPoint, m_CurTangent and m_CurLookOffset, from which the next MoveTo
 * continues.
 */
#include "grubs/Camera/TargetCam.h"

#include "grubs/Camera/CameraHelpers.h"
#include "grubs/Camera/CameraIds.h"
#include "grubs/Camera/CameraProject.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(TargetCam, LocalCamera, XEntityClass, &CLSID_TargetCam, &g_GameUnit)

namespace
{
float Clamp01(float s)
{
    return s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
}

XVector3f Sum4(const XVector3f& a, float fa, const XVector3f& b, float fb, const XVector3f& c, float fc,
               const XVector3f& d, float fd)
{
    return CamVec::Add(CamVec::Add(CamVec::Mul(a, fa), CamVec::Mul(b, fb)),
                       CamVec::Add(CamVec::Mul(c, fc), CamVec::Mul(d, fd)));
}

// The excess of a screen distance beyond the window's half size, as a share
// of the rest of the half screen (pixels when the window is the screen).
float Excess(float fDist, float fLimit, float fHalf)
{
    // With a half size of 400 and a limit of 0.5, a distance of 300 is 100 past the window edge,
    // and 100 / 200 gives 0.5; a distance of 100 gives 0. The sign follows the side.
    float e = fDist > 0.0f ? fDist - fLimit * fHalf : fDist + fLimit * fHalf;
    e = fDist > 0.0f ? (e > 0.0f ? e : 0.0f) : (e < 0.0f ? e : 0.0f);
    // A limit of 1 would make the divisor zero, so the excess then stays in pixels and unclamped.
    if (fLimit < 1.0f)
    {
        e /= (1.0f - fLimit) * fHalf;
        e = e < -1.0f ? -1.0f : (e > 1.0f ? 1.0f : e);
    }
    return e;
}
} // namespace

XVector3f HermitePoint(const XVector3f& P0, const XVector3f& T0, const XVector3f& P1, const XVector3f& T1, float s)
{
    s = Clamp01(s);
    const float s2 = s * s, s3 = s2 * s;
    // The weights are 1, 0, 0, 0 at s = 0 and 0, 0, 1, 0 at s = 1, so the curve meets both end
    // points exactly. At s = 0.5 they are 0.5, 0.125, 0.5 and -0.125.
    return Sum4(P0, 2 * s3 - 3 * s2 + 1, T0, s3 - 2 * s2 + s, P1, -2 * s3 + 3 * s2, T1, s3 - s2);
}

XVector3f HermiteTangent(const XVector3f& P0, const XVector3f& T0, const XVector3f& P1, const XVector3f& T1, float s)
{
    s = Clamp01(s);
    const float s2 = s * s;
    return Sum4(P0, 6 * s2 - 6 * s, T0, 3 * s2 - 4 * s + 1, P1, -6 * s2 + 6 * s, T1, 3 * s2 - 2 * s);
}

float EaseTargetPath(float s, uint32_t uMode)
{
    // At s = 0.25 this gives 0.15625, and at 0.5 exactly 0.5, so modes 1 and 2 change between
    // curve and line without a jump in value.
    const float fSmooth = s * s * (3.0f - 2.0f * s);
    switch (uMode)
    {
    case 1:
        return s < 0.5f ? fSmooth : s;
    case 2:
        return s > 0.5f ? fSmooth : s;
    case 3:
        return fSmooth;
    default:
        return s;
    }
}

void TargetCam::Initialise()
{
    LocalCamera::Initialise();
    m_bPathRunning = false;
    m_uEasing = 0;
}

int32_t TargetCam::LogicalUpdate(uint32_t uClock)
{
    // Update runs before the promotion, so values posted during this step reach the desired values
    // in the next graphical update and steer the following step.
    Update(uClock, 33);
    PromotePending();
    return 33;
}

int32_t TargetCam::GraphicalUpdate(uint32_t)
{
    ApplyPending();
    return 0;
}

void TargetCam::Update(uint32_t uNow, uint32_t uElapsed)
{
    // Recorded even with no path running, because MoveTo takes it as the start time of a new path.
    m_uPathLastTime = uNow;
    if (!m_bPathRunning)
    {
        BaseCamera::Update(uNow, uElapsed);
        return;
    }
    const XVector3f D = GetDesiredPosition();
    SetFlag(kCameraFlag_Moving, !D.IsEqual(GetPosition(), 1.0f));
    if (uNow >= m_uStartTime)
    {
        // From 1000 to 1500, time 1250 gives 0.5. At or after the end s stays 1 and the path is
        // switched off, but this last sample is still written so that the camera lands on the end
        // point.
        float s = 1.0f;
        if (uNow < m_uEndTime)
            s = float(uNow - m_uStartTime) / float(m_uEndTime - m_uStartTime);
        else
            m_bPathRunning = false;
        s = EaseTargetPath(s, m_uEasing);
        const XVector3f point = HermitePoint(m_P0, m_T0, D, m_T1, s);
        m_CurPoint = point;
        m_CurTangent = HermiteTangent(m_P0, m_T0, D, m_T1, s);
        ClampDesired();
        WritePosition(point.x, point.y, point.z);
        // With no delay set and the position not clamped, this step only sets the delay and leaves
        // the look-at alone. Later steps find it set and move the look-at, until it is within
        // tolerance of the desired one and the delay returns to zero.
        if (GetLookDelayTime() == 0 && !GetFlag(kCameraFlag_PositionClamped))
            SetLookDelayTime(uNow + ReadUnsigned(BandName(point.z), "TargetCam", "LookDelay"));
        else
        {
            // The look offset is blended in a straight line with the eased s: from 0 to 100 at s =
            // 0.25 it is 25.
            const XVector3f o = CamVec::Add(m_LA0, CamVec::Mul(CamVec::Sub(m_LA1, m_LA0), s));
            m_CurLookOffset = o;
            WriteLookAt(point.x + o.x, point.y + o.y, o.z);
            ClampCurrentLookAt();
            if (GetDesiredLookAt().IsEqual(GetLookAt(), 1.0f))
                SetLookDelayTime(0);
        }
    }
    if (GetDesiredLookAt().IsEqual(GetLookAt(), 1.0f))
        SetLookDelayTime(0);
}

void TargetCam::PlaceAt(XVector3f vPosition, TargetPoint offset)
{
    const XVector3f p = vPosition;
    // Current and desired values are set alike, so no movement is left over, and the path is
    // stopped so that it cannot pull the camera away.
    WritePosition(p.x, p.y, p.z);
    WriteDesiredPosition(p.x, p.y, p.z);
    WriteLookAt(p.x + offset.x, p.y + offset.y, 0.0f);
    WriteDesiredLookAt(p.x + offset.x, p.y + offset.y, 0.0f);
    m_bPathRunning = false;
    m_uEasing = 0;
}

void TargetCam::MoveTo(const TargetPoint* pPoints, uint32_t uCount, float fTime, uint32_t uMode, TargetPoint offset)
{
    // No point is no order.
    if (!QOR_CHECK(pPoints != nullptr && uCount > 0, "uCount > 0"))
        return;
    const TargetPoint target = {pPoints[0].x + offset.x, pPoints[0].y + offset.y};
    // A time under one millisecond would end the path where it starts (and
    // divide by its zero length): it counts as no time.
    const uint32_t uMs = fTime > 0.0f ? uint32_t(fTime * 1000.0f) : 0;
    if (uMs >= 1)
    {
        const XVector3f p = GetPosition();
        // A running path has already left its last sample in these fields, and keeping them
        // carries its tangent into the new path. From rest the tangent is zero.
        if (!m_bPathRunning)
        {
            const XVector3f q = GetLookAt();
            m_CurPoint = p;
            m_CurTangent = CamVec::Make(0.0f, 0.0f, 0.0f);
            m_CurLookOffset = CamVec::Make(q.x - p.x, q.y - p.y, 0.0f);
        }
        // Has to precede the tangent below, which reads the desired position back.
        WriteDesiredPosition(pPoints[0].x, pPoints[0].y, p.z);
        WriteDesiredLookAt(target.x, target.y, 0.0f);
        m_uStartTime = m_uPathLastTime;
        m_uEndTime = m_uPathLastTime + uMs;
        m_T0 = m_CurTangent;
        // The displacement divided by the time in seconds: 200 units in 500 ms give 400.
        m_T1 = CamVec::Mul(CamVec::Sub(GetDesiredPosition(), m_CurPoint),
                           1.0f / (float(m_uEndTime - m_uPathLastTime) * 0.001f));
        m_P0 = m_CurPoint;
        m_LA0 = m_CurLookOffset;
        m_LA1 = CamVec::Make(offset.x, offset.y, 0.0f);
        m_uEasing = uMode;
        m_bPathRunning = true;
    }
    else
    {
        m_bPathRunning = false;
        m_uEasing = 0;
    }

    if (uCount == 1)
    {
        SetDesiredPositionX(pPoints[0].x);
        SetDesiredPositionY(pPoints[0].y);
        SetDesiredLookAtX(target.x);
        SetDesiredLookAtY(target.y);
        SetDesiredLookAtZ(0.0f);
        return;
    }
    float cx = 0.0f, cy = 0.0f;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        cx += pPoints[i].x;
        cy += pPoints[i].y;
    }
    // The average of the points, not the middle of their extent: 0, 0 and 300 give 100.
    cx /= float(uCount);
    cy /= float(uCount);
    const float fFar = CameraHelpers::GetZoomDistance(kZoomType_Far);
    float d = CameraHelpers::GetZoomDistance(kZoomType_Close);
    const XVector3f vLook = GetLookAt();
    // Tries growing distances until every point lies in the 0.7 window. With 500 as close and 620
    // as far it tests 500, 550 and 600, then settles for 620 untested.
    while (d < fFar)
    {
        const XVector3f vFrom = CamVec::Make(cx, cy, d);
        bool bAll = true;
        for (uint32_t i = 0; i < uCount && bAll; ++i)
            bAll = IsOnScreen(CamVec::Make(pPoints[i].x, pPoints[i].y, 0.0f), 0.7f, 0.7f, &vFrom, &vLook);
        if (bAll)
            break;
        d += 50.0f;
        if (d > fFar)
            d = fFar;
    }
    SetDesiredPosition(cx, cy, d);
    SetDesiredLookAt(target.x, target.y, 0.0f);
}

void TargetCam::KeepInView(TargetPoint point, float fLimitX, float fLimitY, float fSpeed)
{
    fLimitX = Clamp01(fLimitX);
    fLimitY = Clamp01(fLimitY);
    const XVector3f p = GetPosition();
    XVector3f vCentre, vPoint;
    float w = 0.0f, h = 0.0f;
    // If the screen size or either projection is not available, the desired values stay as they
    // are.
    if (!GetScreenSize(&w, &h) || !ProjectPoint(p, &vCentre) ||
        !ProjectPoint(CamVec::Make(point.x, point.y, 0.0f), &vPoint))
        return;
    const float hw = w * 0.5f, hh = h * 0.5f;
    // Screen y grows downwards; the world's upwards.
    const float ex = Excess(vPoint.x - vCentre.x, fLimitX, hw);
    const float ey = Excess(vCentre.y - vPoint.y, fLimitY, hh);
    const float mx = fSpeed * ex, my = fSpeed * ey;
    // Position and look-at get the same x and y. Inside the window the excess is zero, so the
    // camera is told to stay where it is.
    SetDesiredPositionX(p.x + mx);
    SetDesiredPositionY(p.y + my);
    SetDesiredLookAtX(p.x + mx);
    SetDesiredLookAtY(p.y + my);
    SetDesiredLookAtZ(0.0f);
}
