/*
 * Carries a world point to pixels: ProjectWorldToScreen gets the screen size and, if needed, the
 * camera from the camera world hooks, then passes the projected point to ProjectedToScreen.
 */
#include "grubs/Camera/CameraProject.h"

#include "grubs/Camera/CameraWorld.h"
#include "qorhelp/IXCamera.h"

// Flips y, as projected y points up and pixels count down: on 1920 by 1080, (0, 0) becomes (960,
// 540) and (-1, 1) becomes (0, 0).
XVector3f ProjectedToScreen(const XVector3f& vProjected, float fWidth, float fHeight)
{
    return {(vProjected.x + 1.0f) * 0.5f * fWidth, (1.0f - vProjected.y) * 0.5f * fHeight, 0.0f};
}

bool GetScreenSize(float* pfWidth, float* pfHeight)
{
    return GetCameraWorldHooks().GetScreenSize(pfWidth, pfHeight);
}

bool ProjectWorldToScreen(const XVector3f& vWorld, XVector3f* pScreen, IXCamera* pCamera)
{
    float fWidth = 0.0f, fHeight = 0.0f;
    if (!GetScreenSize(&fWidth, &fHeight))
        return false;
    // Remembers a camera fetched here, whose reference must be released; the caller's own camera
    // is not.
    IXCamera* pOwn = nullptr;
    if (!pCamera)
        pCamera = pOwn = GetCameraWorldHooks().GetAppCamera();
    if (!pCamera)
        return false;
    XVector3f vDir;
    XVector3f::Sub(vDir, pCamera->GetTarget(), pCamera->GetPosition());
    XVector3f vPoint = vWorld;
    // A zero direction cannot be normalised, so the point is then projected unmoved.
    if (vDir.LengthSquared() != 0.0f)
    {
        vDir.Normalize();
        XVector3f vPush;
        XVector3f::Add(vPoint, vWorld, XVector3f::Scale(vPush, vDir, 2.0f * pCamera->GetFrustum().fNear));
    }
    XVector3f p{0.0f, 0.0f, 0.0f};
    // A point behind the camera has no place on the screen (its projection
    // would land mirrored inside it).
    const bool bOk = pCamera->Project(vPoint, p) >= 0 && (pCamera->GetFrustum().bOrthographic || p.z > 0.0f);
    if (pOwn)
        pOwn->Release();
    if (!bOk)
        return false;
    *pScreen = ProjectedToScreen(p, fWidth, fHeight);
    return true;
}
