/*
 * Converts screen pixels to the HUD frame, asking for the screen size on each call, so no scale is
 * kept that a resolution change could make stale.
 */
#include "grubs/Hud/HudFrame.h"

#include "grubs/Camera/CameraProject.h"

namespace HudFrame
{
bool GetSize(float* pfWidth, float* pfHeight)
{
    float w = 0.0f, h = 0.0f;
    if (!GetScreenSize(&w, &h) || !(w > 0.0f) || !(h > 0.0f))
        return false;
    *pfWidth = kWidth;
    *pfHeight = kWidth * h / w;
    return true;
}

bool FromPixels(const XVector3f& vPixels, XVector3f* pHud)
{
    float w = 0.0f, h = 0.0f;
    if (!GetScreenSize(&w, &h) || !(w > 0.0f) || !(h > 0.0f))
        return false;
    // On a 1920 × 1080 screen s is 0.25, so pixel (960, 270) becomes (240, 202.5).
    const float s = kWidth / w;
    *pHud = {vPixels.x * s, (h - vPixels.y) * s, 0.0f};
    return true;
}

bool ProjectWorld(const XVector3f& vWorld, XVector3f* pHud)
{
    XVector3f vPixels;
    return ProjectWorldToScreen(vWorld, &vPixels) && FromPixels(vPixels, pHud);
}
} // namespace HudFrame
