/*
 * Keeps two of the view's calls out of line; both log through LogIf, and the pose call also counts
 * and stores its arguments.
 */
#include "RecordingMeshView.h"

void RecordingMeshView::SetScale(const XVector3f& v)
{
    LogIf([&] { return "scale " + Vec(v); });
}

void RecordingMeshView::SetAnimPose(uint32_t u, float fTime, float fWeight)
{
    RecordingMeshes::Get().m_uPoses++;
    m_uLastPoseClip = u;
    m_fLastPoseTime = fTime;
    m_fLastPoseWeight = fWeight;
    LogIf([&] { return "pose " + std::to_string(u) + " " + Num(fTime) + " " + Num(fWeight); });
}
