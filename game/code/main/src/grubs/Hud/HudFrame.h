// The HUD frame: the space the HUD's elements draw in, 480 units wide and
// 480 × screen height / screen width units high, y up from the bottom left,
// whatever the resolution (the HUD camera looks at it). World points reach
// it through the camera's projection to screen pixels (y down) and one
// conversion, here.
#pragma once

#include "xmath/XVector3.h"

namespace HudFrame
{
inline constexpr float kWidth = 480.0f;

// The frame's width and height; false without a screen.
bool GetSize(float* pfWidth, float* pfHeight);
// Screen pixels (x right, y down) as a point of the frame (y up); false
// without a screen.
bool FromPixels(const XVector3f& vPixels, XVector3f* pHud);
// The world point through the current camera into the frame, z 0; false
// (the output untouched) without a camera or a screen, or behind the
// camera.
bool ProjectWorld(const XVector3f& vWorld, XVector3f* pHud);
} // namespace HudFrame
