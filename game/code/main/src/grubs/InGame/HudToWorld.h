// HUD frame points (480 units across, y up from the bottom left) to the
// world points under them on the plane of the current camera's focus: what
// the tracker arrows use for the edges of the view, and the raw input's
// pointer for the landscape under it.
//
// The world plane reaches the screen through the camera's projection, a
// plane-to-plane perspective map; four points of the plane around the
// focus fix it, and its inverse is solved from them. Going through the very
// projection the HUD draws with keeps the two directions consistent: a
// point taken back to the world and projected again lands where it was.
#pragma once

#include <cstdint>

#include "xmath/XVector2.h"

// Converts the points in place; false (the points unchanged) without a
// camera or a screen, or when the camera looks along the focus plane.
bool HudToWorldTranslate(uint32_t uCount, XVector2f* pPoints);

// The plane-to-plane map behind it, for its own tests: the eight
// coefficients h of u -> ((h0 u + h1 v + h2) / (h6 u + h7 v + 1),
// (h3 u + h4 v + h5) / (h6 u + h7 v + 1)) that take each of the four
// source points to its target; false when the points leave it open (three
// on a line).
bool SolvePlaneMap(const XVector2f aFrom[4], const XVector2f aTo[4], float afMap[8]);
XVector2f ApplyPlaneMap(const float afMap[8], const XVector2f& v);
