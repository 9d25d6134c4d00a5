/*
 * Frames several activities together in two stages. LogicalUpdate collects the positions of the
 * most interesting activities into a fixed array; GraphicalUpdate centres on their mean, searches
 * for the nearest distance that shows them all and sets the desired position and look-at before
 * running the frame. The last zoom direction and the hold time carry over between frames to steady
 * the distance.
 */
#include "grubs/Camera/CropToFitCamera.h"

#include "grubs/Camera/CameraHelpers.h"
#include "grubs/Camera/CameraIds.h"
#include "grubs/Camera/CameraWorld.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(CropToFitCamera, LocalCamera, XEntityClass, &CLSID_CropToFitCamera, &g_GameUnit)

namespace
{
constexpr const char* kName = "CropCam";
}

void CropToFitCamera::Initialise()
{
    m_uPositionCount = 0;
    // Direction 0 and time 0 let the first change go either way at once.
    m_uLastZoomDirection = 0;
    m_uZoomChangeTime = 0;
    LocalCamera::Initialise();
}

int32_t CropToFitCamera::LogicalUpdate(uint32_t)
{
    CameraWorldHooks& world = GetCameraWorldHooks();
    const TrackableHandle* pOwners = nullptr;
    uint32_t uCount = 0;
    // This query only finds out whether there is an activity manager; its count is thrown away
    // below.
    if (!world.GetActivitiesAtLevel(0, &pOwners, &uCount))
    {
        PromotePending();
        return 33;
    }
    const int32_t nMin = int32_t(ReadUnsigned("TrackingMinInterestLevel", nullptr, nullptr));
    uCount = 0;
    // Goes down from level 4 and stops at the first that has activities, so lesser ones are
    // ignored while a higher one runs. With a minimum of 2 it tries 4, 3 and 2; a minimum above 4
    // finds none.
    for (int32_t L = 4; L >= nMin && L >= 0; --L)
    {
        world.GetActivitiesAtLevel(L, &pOwners, &uCount);
        if (uCount > 0)
            break;
    }
    // At most 49 activities pass. Beyond that the positions are dropped altogether and
    // GraphicalUpdate keeps the current aim.
    if (!QOR_CHECK(uCount < kActivityPosMax, "kActivityPosMax too low, please increase appropriately"))
    {
        m_uPositionCount = 0;
        PromotePending();
        return 33;
    }
    // An activity whose object does not answer its position is left out.
    m_uPositionCount = 0;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        TrackableValue value;
        if (value.Peek(pOwners[i], PropertyCode::Pos2) && value.GetType() == TrackableValue::kt_Vector2)
        {
            // Packed by its own counter, not by i, so skipped activities leave no gaps.
            value.GetVector2(m_afPositions[m_uPositionCount][0], m_afPositions[m_uPositionCount][1]);
            ++m_uPositionCount;
        }
    }
    PromotePending();
    return 33;
}

int32_t CropToFitCamera::GraphicalUpdate(uint32_t uClock)
{
    // The band comes from the height before this frame's change, so the offset and bounds stay the
    // same for all distances tried below.
    const char* pszBand = BandName(GetDesiredPosition().z);
    const float fOffsetY = ReadFloat(pszBand, kName, "OffsetY");
    const float fClose = CameraHelpers::GetZoomDistance(kZoomType_Close);
    if (m_uPositionCount > 0)
    {
        float cx = 0.0f, cy = 0.0f;
        for (uint32_t i = 0; i < m_uPositionCount; ++i)
        {
            cx += m_afPositions[i][0];
            cy += m_afPositions[i][1];
        }
        cx /= float(m_uPositionCount);
        cy /= float(m_uPositionCount);
        const float fHori = ReadFloat(pszBand, kName, "Bounds", "Hori");
        const float fVert = ReadFloat(pszBand, kName, "Bounds", "Vert");
        const float px = cx, py = cy + fOffsetY;
        const float fFar = CameraHelpers::GetZoomDistance(kZoomType_Far);
        float d = fClose;
        const XVector3f vLook = CamVec::Make(cx, cy, 0.0f);
        // Steps out by 50 from Close and stops at Far, which is accepted without a test. With
        // Close 300 and Far 420 it tests 300, 350 and 400, then settles on 420.
        while (d < fFar)
        {
            const XVector3f vFrom = CamVec::Make(px, py, d);
            bool bAll = true;
            for (uint32_t i = 0; i < m_uPositionCount && bAll; ++i)
                bAll = IsOnScreen(CamVec::Make(m_afPositions[i][0], m_afPositions[i][1], 0.0f), fHori, fVert,
                                  &vFrom, &vLook);
            if (bAll)
                break;
            d += 50.0f;
            if (d > fFar)
                d = fFar;
        }
        const uint32_t uNow = GetCameraWorldHooks().GetTime();
        // Going on in the same direction is allowed at once; turning round waits for the hold
        // time. After a move out at 10000 with a hold of 2000, moving in is refused until 12000.
        // Each change of distance restarts the hold.
        const bool bMayIn = m_uLastZoomDirection == 1 || uNow >= m_uZoomChangeTime;
        const bool bMayOut = m_uLastZoomDirection == 0 || uNow >= m_uZoomChangeTime;
        const float z = GetDesiredPosition().z;
        // When the distance is right or must wait, the old height is kept, but the camera still
        // follows the mean sideways and vertically.
        if ((z > d && bMayIn) || (z < d && bMayOut))
        {
            SetDesiredPosition(px, py, d);
            m_uZoomChangeTime = uNow + ReadUnsigned(kName, "ZoomChangeTime", nullptr);
            m_uLastZoomDirection = z < d ? 0 : 1;
        }
        else
            SetDesiredPosition(px, py, z);
        SetDesiredLookAt(cx, cy, 0.0f);
    }
    // Applies without positions too, so the desired height is never below Close when the frame
    // runs.
    if (GetDesiredPosition().z < fClose)
        SetDesiredPositionZ(fClose);
    RunFrame(uClock);
    return 0;
}
