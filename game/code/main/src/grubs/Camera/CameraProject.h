// World points to screen pixels through a camera: the projection the
// screen queries of gameplay, the HUD and the cameras use.
#pragma once

#include <cstdint>

#include "xmath/XVector3.h"

class IXCamera;

// Projects the world point through the camera (null: the application's
// current camera) to pixels of the screen, x to the right and y down from
// the top left, z 0. The engine camera divides by the projected depth, which
// runs twice the near distance short of the view distance, so the point is
// first moved that far along the view direction: a point on the view axis
// lands on the screen centre and others where a true perspective puts them.
// False (the output untouched) without a camera or a screen, or for a
// point behind a perspective camera.
bool ProjectWorldToScreen(const XVector3f& vWorld, XVector3f* pScreen, IXCamera* pCamera = nullptr);

// A camera's projected point (x and y from -1 to 1, y up) as pixels of a
// screen of the size.
XVector3f ProjectedToScreen(const XVector3f& vProjected, float fWidth, float fHeight);

// The screen size in pixels (the camera world hooks'); false without one.
bool GetScreenSize(float* pfWidth, float* pfHeight);
