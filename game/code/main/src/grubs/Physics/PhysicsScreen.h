// Whether world points lie on the screen, through the application's
// current camera (or a given one) and the render manager's screen size.
// Without a camera or a screen every point is off screen.
#pragma once

#include <cstdint>

#include "xmath/XVector2.h"
#include "xmath/XVector3.h"

class IXCamera;

// A screen point inside the screen, edges included.
bool ScreenQuery_IsInside(const XVector3f& vScreen, float fWidth, float fHeight);
bool ScreenQuery_IsOnScreen(const XVector3f& vWorld, IXCamera* pCamera);
// A 2-D world point at z 0, through the current camera.
bool ScreenQuery_IsOnScreen(const XVector2f& vWorld);
bool ScreenQuery_Project(const XVector2f& vWorld, XVector3f* pScreen);
// Each point replaced by its screen x and y (points that cannot be
// projected are left as they are).
void ScreenQuery_Project(XVector2f* pPoints, uint32_t nCount);
