/*
 * World points are projected to the screen and tested against its size. The 2-D forms put the
 * point at z 0 and pass a null camera on to the 3-D path.
 */
#include "grubs/Physics/PhysicsScreen.h"

#include "grubs/Camera/CameraProject.h"

bool ScreenQuery_IsInside(const XVector3f& vScreen, float fWidth, float fHeight)
{
    return vScreen.x >= 0.0f && vScreen.x <= fWidth && vScreen.y >= 0.0f && vScreen.y <= fHeight;
}

bool ScreenQuery_IsOnScreen(const XVector3f& vWorld, IXCamera* pCamera)
{
    float fWidth = 0.0f, fHeight = 0.0f;
    XVector3f s{0.0f, 0.0f, 0.0f};
    // The order matters: the first two calls fill the size and s that the last one reads, and a
    // failure of either means off screen.
    return GetScreenSize(&fWidth, &fHeight) && ProjectWorldToScreen(vWorld, &s, pCamera) &&
           ScreenQuery_IsInside(s, fWidth, fHeight);
}

bool ScreenQuery_IsOnScreen(const XVector2f& vWorld)
{
    return ScreenQuery_IsOnScreen(XVector3f{vWorld.x, vWorld.y, 0.0f}, nullptr);
}

bool ScreenQuery_Project(const XVector2f& vWorld, XVector3f* pScreen)
{
    return ProjectWorldToScreen(XVector3f{vWorld.x, vWorld.y, 0.0f}, pScreen, nullptr);
}

void ScreenQuery_Project(XVector2f* pPoints, uint32_t nCount)
{
    for (uint32_t i = 0; pPoints && i < nCount; ++i)
    {
        XVector3f s;
        if (ScreenQuery_Project(pPoints[i], &s))
            pPoints[i] = {s.x, s.y};
    }
}
