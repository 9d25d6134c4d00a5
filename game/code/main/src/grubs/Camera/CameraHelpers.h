// The zoom rules every camera shares. A camera looks at the landscape plane
// from in front and its height above it (its z) is its zoom: three named
// zoom levels with tunable distances decide which level a camera is at, how
// hard the screen shakes and how far a camera stays inside the landscape's
// edges. Also the clamp that keeps a look-at inside the landscape.
//
// The distances, the shake factors and the landscape offsets are read from
// the game options' "Camera" section the first time they are needed and
// again after every options load.
#pragma once

#include <cstdint>

#include "xmath/XVector3.h"

enum eZoomType : uint32_t
{
    kZoomType_Close = 0,
    kZoomType_Mid = 1,
    kZoomType_Far = 2,
    kZoomType_Num = 3,
};

enum eLandscapeOffset : uint32_t
{
    kLandOffset_Width = 0,
    kLandOffset_Top,
    kLandOffset_Bottom,
    kLandOffset_LookAtDist,
    kLandOffset_LookAtWidth,
    kLandOffset_LookAtTop,
    kLandOffset_LookAtBottom,
    kLandOffset_LookAtWaterOffsetMult,
    kLandOffset_Num,
};

namespace CameraHelpers
{
// The horizontal view factor of a 16:9 screen, against which the width
// offsets of the options are given.
inline constexpr float kReferenceViewFactor = 0.4663077f;
// The screen's aspect (width / height) times this is its view factor.
inline constexpr float kViewFactorPerAspect = 0.2622981f;

// "Close", "Mid", "Far" and "User" for 0..3; "DefaultCam" for -1.
const char* GetZoomName(int32_t nLevel);
// The landscape offsets' key names, by eLandscapeOffset.
const char* GetLandscapeOffsetName(uint32_t uIndex);

float GetZoomDistance(uint32_t uLevel);
// A zoom request (0..2) names the zoom level of the same number.
uint32_t ZoomRequestToZoomType(uint32_t uZoomRequest);
// The nearest level: up to the midpoint of two distances the lower one.
uint32_t GetZoomLevel(float fHeight);
// 0 up to the Close distance, 1 up to the Mid distance, else 2.
uint32_t GetZoomBracket(float fHeight);
float GetShakeFactor(float fHeight);
float GetLandscapeOffset(float fHeight, uint32_t uIndex);
// Keeps the look-at inside the landscape's sides and below its top as seen
// from the position; true when it changed it.
bool ClampLookAt(XVector3f& vLookAt, float fPosX, float fPosY, float fPosZ, float fZoom);

// The screen's view factor (0.4663077 on 16:9, also without a screen).
float GetViewFactor();
// Drops the cached option values (the next read takes them again).
void ForgetOptions();
} // namespace CameraHelpers

// Small vector arithmetic of the cameras.
namespace CamVec
{
inline XVector3f Make(float x, float y, float z)
{
    return XVector3f{x, y, z};
}
inline XVector3f Add(const XVector3f& a, const XVector3f& b)
{
    return XVector3f{a.x + b.x, a.y + b.y, a.z + b.z};
}
inline XVector3f Sub(const XVector3f& a, const XVector3f& b)
{
    return XVector3f{a.x - b.x, a.y - b.y, a.z - b.z};
}
inline XVector3f Mul(const XVector3f& a, float s)
{
    return XVector3f{a.x * s, a.y * s, a.z * s};
}
// a × (1 - t) + b × t per component.
inline XVector3f Blend(const XVector3f& a, const XVector3f& b, float t)
{
    return XVector3f{b.x * t + a.x * (1.0f - t), b.y * t + a.y * (1.0f - t), b.z * t + a.z * (1.0f - t)};
}
// The unit vector, or the vector as it is when it is zero.
XVector3f UnitOrSame(const XVector3f& v);
} // namespace CamVec
