/*
 * Chooses an activity to watch and turns its position into desired camera values. LogicalUpdate
 * only raises a flag; the next GraphicalUpdate consumes it, lets ChooseActivity pick and reads the
 * activity's position. Track then sets the desired values each frame, and RunFrame moves the
 * camera towards them. The steps talk through flags and m_Gd: ChooseActivity reports a changed or
 * lost activity, and Track reacts to it. Deadlines, panning and frame lengths all use the world's
 * clock, not the time passed to the updates.
 */
#include "grubs/Camera/TrackingCamera.h"

#include "grubs/Camera/CameraHelpers.h"
#include "grubs/Camera/CameraIds.h"
#include "grubs/Camera/CameraWorld.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(TrackingCamera, LocalCamera, XEntityClass, &CLSID_TrackingCamera, &g_GameUnit)

namespace
{
constexpr const char* kName = "TrackCam";

bool Contains(const TrackableHandle* pOwners, uint32_t uCount, TrackableHandle h)
{
    for (uint32_t i = 0; i < uCount; ++i)
        if (pOwners[i] == h)
            return true;
    return false;
}
} // namespace

void TrackingCamera::Initialise()
{
    LocalCamera::Initialise();
    // The reset zeroes the blend speeds too, so they must be read after it.
    m_Gd = Gd();
    ReloadBlendSpeeds();
}

void TrackingCamera::ReloadBlendSpeeds()
{
    m_Gd.m_fPositionBlendSpeed = ReadFloat(kName, "InitialPositionBlendSpeed", nullptr);
    m_Gd.m_fLookAtBlendSpeed = ReadFloat(kName, "InitialLookAtBlendSpeed", nullptr);
}

int32_t TrackingCamera::LogicalUpdate(uint32_t)
{
    // Limits choosing to once per logical step; several steps before one frame lead to a single
    // choice.
    SetFlag(kTrackingCameraFlag_NewLogicalStep, true);
    PromotePending();
    return 33;
}

void TrackingCamera::PostLoad()
{
    // Deadlines at zero let the next choice take an activity without waiting.
    m_Gd.m_uEqualDeadline = m_Gd.m_uMoreDeadline = m_Gd.m_uInactiveDeadline = 0;
    m_Gd.m_nActivityLevel = 1;
    m_Gd.m_uActivityObjId = TrackableHandle();
    SetFlag(kTrackingCameraFlag_ViewingActivity, false);
    SetFlag(kTrackingCameraFlag_SmoothTracking, false);
    LocalCamera::PostLoad();
}

bool TrackingCamera::IsViewingActivity()
{
    // The handle alone is not enough, since ChooseActivity sets it before Track raises the flag.
    return GetFlag(kTrackingCameraFlag_ViewingActivity) && m_Gd.m_uActivityObjId.IsValid();
}

int32_t TrackingCamera::GetActivityLevel()
{
    QOR_CHECK(m_Gd.m_uActivityObjId.IsValid(), "kInvalidTrackable != m_Gd.m_uActivityObjId.Get()");
    return m_Gd.m_nActivityLevel;
}

XVector3f TrackingCamera::GetActivityPosition()
{
    QOR_CHECK(GetFlag(kTrackingCameraFlag_ViewingActivity), "GetFlag(kTrackingCameraFlag_ViewingActivity)");
    return m_Gd.m_ActivityPos;
}

void TrackingCamera::RequestSnap()
{
    // Ignored when nothing is viewed, so no old request waits for the next activity. Track clears
    // the flag when it carries the snap out.
    if (GetFlag(kTrackingCameraFlag_ViewingActivity) && m_Gd.m_uActivityObjId.IsValid())
        SetFlag(kTrackingCameraFlag_SnapToActivity, true);
}

void TrackingCamera::ResetLookTimesAt(uint32_t uNow)
{
    m_Gd.m_uEqualDeadline = uNow + ReadUnsigned("TrackingMinLookTimeEqual", nullptr, nullptr);
    m_Gd.m_uMoreDeadline = uNow + ReadUnsigned("TrackingMinLookTimeMore", nullptr, nullptr);
    m_Gd.m_uInactiveDeadline = uNow + ReadUnsigned("TrackingMinLookTimeInactive", nullptr, nullptr);
}

void TrackingCamera::ResetLookTimes()
{
    ResetLookTimesAt(GetCameraWorldHooks().GetTime());
}

void TrackingCamera::SnapTo(float x, float y)
{
    const XVector3f p = GetDesiredPosition();
    const XVector3f q = GetDesiredLookAt();
    const float fOffsetY = ReadFloat(BandName(p.z), kName, "OffsetY");
    // Writes current and desired values together, so there is no blend. With y = 100 and an offset
    // of 50 the camera sits at 150 and looks at 100; both z values are kept.
    WritePosition(x, y + fOffsetY, p.z);
    SetDesiredPosition(x, y + fOffsetY, p.z);
    WriteLookAt(x, y, q.z);
    SetDesiredLookAt(x, y, q.z);
}

void TrackingCamera::ChooseActivity(uint32_t uNow)
{
    CameraWorldHooks& world = GetCameraWorldHooks();
    const TrackableHandle* pOwners = nullptr;
    uint32_t uCount = 0;
    if (!world.GetActivitiesAtLevel(0, &pOwners, &uCount))
        return;
    SetFlag(kTrackingCameraFlag_ActivityChanged, false);

    if (m_Gd.m_uActivityObjId.IsValid())
    {
        world.GetActivitiesAtLevel(m_Gd.m_nActivityLevel, &pOwners, &uCount);
        // The viewed activity is looked up only at its recorded level, so one that has moved to
        // another level also counts as lost.
        if (!Contains(pOwners, uCount, m_Gd.m_uActivityObjId))
        {
            SetFlag(kTrackingCameraFlag_ActivityLost, true);
            m_Gd.m_nActivityLevel = 1;
            m_Gd.m_uActivityObjId = TrackableHandle();
        }
    }

    const int32_t nMin = int32_t(ReadUnsigned("TrackingMinInterestLevel", nullptr, nullptr));
    TrackableHandle candidate;
    int32_t nLevel = -1;
    // The highest level that has an entry wins, and within it the last owner in the list. With a
    // minimum of 2, levels 5 and 4 empty and two owners at 3, the second of those is the
    // candidate.
    for (int32_t L = 5; L >= nMin && L >= 0; --L)
    {
        world.GetActivitiesAtLevel(L, &pOwners, &uCount);
        if (uCount > 0)
        {
            candidate = pOwners[uCount - 1];
            nLevel = L;
            break;
        }
    }
    if (nLevel < 0)
        return;

    // The equal and more-interesting look times are about replacing the
    // viewed activity; with none viewed only the inactive wait counts, so a
    // lost activity is not replaced before it has passed.
    const bool bViewing = m_Gd.m_uActivityObjId.IsValid();
    // Viewing level 2, a candidate at 3 must wait for the "more" deadline and another at 2 for the
    // "equal" one. A candidate at a lower level does not replace a viewed activity.
    const bool bSwitch = (bViewing && nLevel > m_Gd.m_nActivityLevel && uNow >= m_Gd.m_uMoreDeadline) ||
                         (bViewing && nLevel == m_Gd.m_nActivityLevel && uNow >= m_Gd.m_uEqualDeadline) ||
                         (!bViewing && uNow >= m_Gd.m_uInactiveDeadline);
    if (!bSwitch)
        return;
    // Only a new activity or a new level restarts the look times; choosing the same one again
    // leaves them running.
    if (candidate != m_Gd.m_uActivityObjId)
    {
        SetFlag(kTrackingCameraFlag_ActivityChanged, true);
        SetFlag(kTrackingCameraFlag_SmoothTracking, false);
        ResetLookTimesAt(uNow);
    }
    else if (nLevel != m_Gd.m_nActivityLevel)
        ResetLookTimesAt(uNow);
    m_Gd.m_nActivityLevel = nLevel;
    m_Gd.m_uActivityObjId = candidate;
}

void TrackingCamera::SnapDesired(const XVector3f& vPoint, float fOffsetY)
{
    // Both z values are left alone, so a snap does not change the zoom distance.
    SetDesiredPositionX(vPoint.x);
    SetDesiredPositionY(vPoint.y + fOffsetY);
    SetDesiredLookAtX(vPoint.x);
    SetDesiredLookAtY(vPoint.y);
}

void TrackingCamera::Track(uint32_t uNow)
{
    const XVector3f P = GetDesiredPosition();
    const XVector3f Q = GetDesiredLookAt();
    const char* pszBand = BandName(P.z);
    const float fOffsetY = ReadFloat(pszBand, kName, "OffsetY");
    const float fHori = ReadFloat(pszBand, kName, "Bounds", "Hori");
    const float fVert = ReadFloat(pszBand, kName, "Bounds", "Vert");
    const XVector3f A = m_Gd.m_ActivityPos;
    // The movement between the last two position reads, not a speed; it keeps its value in frames
    // without a new read.
    const XVector3f v = CamVec::Sub(A, m_Gd.m_PrevActivityPos);
    const bool bHadActivity = m_Gd.m_uActivityObjId.IsValid();

    if (!bHadActivity)
    {
        // The last known position outlives the activity. If it is out of bounds, the camera goes
        // there once, as the lost flag is cleared below.
        if (GetFlag(kTrackingCameraFlag_ActivityLost) && !IsOnScreen(A, fHori, fVert, &P, &Q))
            SnapDesired(A, fOffsetY);
        SetFlag(kTrackingCameraFlag_ViewingActivity, false);
        SetFlag(kTrackingCameraFlag_SmoothTracking, false);
    }
    else
    {
        // Right after a switch the previous position still belongs to the old activity, so v would
        // be meaningless. The flag stays until the next choice, by which time both positions can
        // come from the new one.
        if (GetFlag(kTrackingCameraFlag_ActivityChanged))
            return;
        if (GetFlag(kTrackingCameraFlag_SnapToActivity))
        {
            SetFlag(kTrackingCameraFlag_SnapToActivity, false);
            SnapDesired(A, fOffsetY);
        }
        else
        {
            if (!GetFlag(kTrackingCameraFlag_SmoothTracking) && !IsOnScreen(A, fHori, fVert, &P, &Q))
            {
                const XVector3f d = CamVec::Sub(GetLookAt(), A);
                const bool bStill = v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
                // d points from the activity to the look-at. Looking at 0 with the activity at 100
                // and moving by +10, the product is -1000: it runs away and a pan starts. Moving
                // by -10 it comes closer and the camera snaps, while a motionless one still inside
                // the 0.975 window is left alone.
                if (XVector3f::Dot(d, v) < 0.0f)
                {
                    m_Gd.m_fSmoothT = 0.0f;
                    // The offset is taken off here because SnapDesired adds it back, so the pan
                    // starts at the present desired position.
                    m_Gd.m_SmoothStart = CamVec::Make(P.x, P.y - fOffsetY, P.z);
                    m_Gd.m_uSmoothStartTime = uNow;
                    SetFlag(kTrackingCameraFlag_SmoothTracking, true);
                }
                else if (!(bStill && IsOnScreen(A, 0.975f, 0.975f, &P, &Q)))
                    SnapDesired(A, fOffsetY);
            }
            if (GetFlag(kTrackingCameraFlag_SmoothTracking))
            {
                // No game time since the last frame counts as infinite speed.
                const float s = float(uNow - m_Gd.m_uLastTime) / 1000.0f;
                const bool bFast = s == 0.0f || v.Length() / s >= float(ReadUnsigned(kName, "SmoothTrackMaxSpeed", nullptr));
                // Once the progress is 1 the activity is followed exactly in each frame until the
                // smooth flag falls; only a new pan sets it back to 0.
                if (m_Gd.m_fSmoothT >= 1.0f || bFast || !IsOnScreen(A, 0.95f, 0.95f, &P, &Q))
                {
                    m_Gd.m_fSmoothT = 1.0f;
                    SnapDesired(A, fOffsetY);
                }
                else
                {
                    const uint32_t uTime = ReadUnsigned(kName, "SmoothTrackTime", nullptr);
                    // With a time of 1000 ms, 250 ms after the start t is 0.25, and from 0 towards
                    // 200 the target is 50. The end is the activity's present position, so the pan
                    // closes in on it while it moves. A time of zero finishes at once instead of
                    // dividing by it.
                    float t = uTime ? float(uNow - m_Gd.m_uSmoothStartTime) / float(uTime) : 1.0f;
                    t = t > 1.0f ? 1.0f : t;
                    m_Gd.m_fSmoothT = t;
                    const XVector3f& S0 = m_Gd.m_SmoothStart;
                    const float sx = S0.x + t * (A.x - S0.x), sy = S0.y + t * (A.y - S0.y);
                    SnapDesired(CamVec::Make(sx, sy, 0.0f), fOffsetY);
                }
                const XVector3f u = CamVec::UnitOrSame(v);
                const XVector3f w = CamVec::UnitOrSame(CamVec::Sub(GetLookAt(), A));
                const bool bStopped = u.x == 0.0f && u.y == 0.0f && u.z == 0.0f;
                // The pan ends when the activity stops or turns back towards the look-at, even if
                // t has not reached 1.
                if (bStopped || XVector3f::Dot(u, w) > 0.0f)
                    SetFlag(kTrackingCameraFlag_SmoothTracking, false);
            }
        }
        SetFlag(kTrackingCameraFlag_ViewingActivity, true);
    }

    SetFlag(kTrackingCameraFlag_ActivityLost, false);
    if (bHadActivity || GetFlag(kCameraFlag_Moving))
    {
        SetDesiredLookAtZ(0.0f);
        // The offset depends on the distance band, so y is worked out again in case the band has
        // changed while the look-at stayed put.
        const float fY = GetDesiredLookAt().y + fOffsetY;
        if (GetDesiredPosition().y != fY)
            SetDesiredPositionY(fY);
    }
}

int32_t TrackingCamera::GraphicalUpdate(uint32_t)
{
    const uint32_t uNow = GetCameraWorldHooks().GetTime();
    if (GetFlag(kTrackingCameraFlag_FollowActivities) && GetFlag(kTrackingCameraFlag_NewLogicalStep))
    {
        SetFlag(kTrackingCameraFlag_NewLogicalStep, false);
        ChooseActivity(uNow);
        if (!m_Gd.m_uActivityObjId.IsValid())
        {
            SetFlag(kTrackingCameraFlag_SmoothTracking, false);
            // Undoes the look-at speed gained during earlier pans.
            ReloadBlendSpeeds();
        }
        else
        {
            TrackableValue value;
            float x = 0.0f, y = 0.0f;
            if (value.Peek(m_Gd.m_uActivityObjId, PropertyCode::Pos2) &&
                value.GetType() == TrackableValue::kt_Vector2)
            {
                value.GetVector2(x, y);
                // The old position must be copied before it is overwritten, as Track needs the
                // difference.
                m_Gd.m_PrevActivityPos = m_Gd.m_ActivityPos;
                m_Gd.m_ActivityPos = CamVec::Make(x, y, 0.0f);
            }
            else
            {
                // An activity without a readable 2D position is dropped, and a later step chooses
                // again.
                SetFlag(kTrackingCameraFlag_ViewingActivity, false);
                SetFlag(kTrackingCameraFlag_SmoothTracking, false);
                m_Gd.m_nActivityLevel = 1;
                m_Gd.m_uActivityObjId = TrackableHandle();
            }
        }
    }
    const float fFrames = float(uNow - m_Gd.m_uLastTime) / 33.0f;
    if (GetFlag(kTrackingCameraFlag_SmoothTracking))
    {
        const float fMax = ReadFloat(kName, "LookAtBlendSpeedMax", nullptr);
        // The increase is per 33 ms, so it does not depend on the frame rate: a 66 ms frame adds
        // twice the increment, up to the maximum.
        m_Gd.m_fLookAtBlendSpeed += ReadFloat(kName, "LookAtBlendSpeedInc", nullptr) * fFrames;
        if (m_Gd.m_fLookAtBlendSpeed > fMax)
            m_Gd.m_fLookAtBlendSpeed = fMax;
    }
    Track(uNow);
    const float fClose = CameraHelpers::GetZoomDistance(kZoomType_Close);
    if (GetDesiredPosition().z < fClose)
        SetDesiredPositionZ(fClose);
    // Comes after Track and the minimum distance, so the base update already sees this frame's
    // desired values.
    RunFrame(uNow);
    // Stored last, because Track and the speed increase above measure the frame from the old
    // value.
    m_Gd.m_uLastTime = uNow;
    return 0;
}
