/*
 * Turns a camera's height into tuned numbers and keeps its look-at inside the landscape. The
 * getters that need the level distances, shake factors or offsets go through Options(), which
 * refills one shared cache when the options' change count has moved. Interpolate clamps the
 * height, picks the two levels around it and blends their values; GetShakeFactor and
 * GetLandscapeOffset only supply the per-level value to blend. ClampLookAt combines those blended
 * offsets with the landscape size and water level from the camera world hooks.
 */
#include "grubs/Camera/CameraHelpers.h"

#include <algorithm>
#include <cmath>

#include "grubs/Camera/CameraProject.h"
#include "grubs/Camera/CameraWorld.h"
#include "grubs/framework/GameOptions.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

namespace
{
// Shifted by one against the level numbers: level -1 sits at index 0 and Close (level 0) at index
// 1, so each lookup adds 1.
const char* const kZoomNames[] = {"DefaultCam", "Close", "Mid", "Far", "User"};
// The order must follow eLandscapeOffset, because the enum value is the index both here and in the
// cached offsets.
const char* const kOffsetNames[kLandOffset_Num] = {"Width",      "Top",         "Bottom",      "LookAtDist",
                                                   "LookAtWidth", "LookAtTop", "LookAtBottom", "LookAtWaterOffsetMult"};

// Below this span two zoom distances count as equal: the inner level's value
// stands for the whole span.
constexpr float kMinSpan = 1e-4f;

struct OptionCache
{
    // Kept apart from the count: a fresh cache holds count 0, which could equal the options' own
    // count before anything was read.
    bool bValid = false;
    uint32_t uCount = 0;
    float afDistance[kZoomType_Num] = {};
    float afShake[kZoomType_Num] = {};
    float aafOffset[kZoomType_Num][kLandOffset_Num] = {};
};
OptionCache g_Cache;

// Returns a reference to the shared cache, not a copy, so a later call that refills it also
// changes what an earlier caller sees.
const OptionCache& Options()
{
    const uint32_t uCount = GameOptions::GetChangeCount();
    if (!g_Cache.bValid || g_Cache.uCount != uCount)
    {
        for (uint32_t i = 0; i < kZoomType_Num; ++i)
        {
            // Skips "DefaultCam": i = 0 reads "Close" and i = 2 reads "Far". "User" has no
            // distances here.
            const char* pszLevel = kZoomNames[i + 1];
            g_Cache.afDistance[i] = GameOptions::GetCameraFloat(pszLevel, "Distance", nullptr, nullptr);
            g_Cache.afShake[i] = GameOptions::GetCameraFloat(pszLevel, "ShakeFactor", nullptr, nullptr);
            for (uint32_t k = 0; k < kLandOffset_Num; ++k)
                g_Cache.aafOffset[i][k] =
                    GameOptions::GetCameraFloat(pszLevel, "LandscapeOffsets", kOffsetNames[k], nullptr);
        }
        // Stores the count taken before the reads, so a change that arrives during them still
        // causes a refill on the next call.
        g_Cache.uCount = uCount;
        g_Cache.bValid = true;
    }
    return g_Cache;
}

// The value at the height between the two levels around it, from the
// per-level values.
template <class F>
float Interpolate(float fHeight, F value)
{
    // Must run before value() is called: the callbacks read g_Cache directly and rely on this call
    // to have filled it.
    const OptionCache& o = Options();
    const float fClose = o.afDistance[kZoomType_Close];
    const float fFar = o.afDistance[kZoomType_Far];
    // Heights outside Close to Far take the end level's value; nothing is extrapolated.
    if (fHeight > fFar)
        fHeight = fFar;
    if (fHeight < fClose)
        fHeight = fClose;
    // With distances 100, 200 and 400, height 300 gives bracket 2, so levels 1 and 2 are blended
    // with t = 100 / 200 = 0.5. Bracket 0 is reached only at the Close distance itself after the
    // clamp; it borrows level 1 as the outer one and t becomes 0.
    const uint32_t uBracket = CameraHelpers::GetZoomBracket(fHeight);
    const uint32_t uOuter = uBracket == 0 ? 1 : uBracket;
    const uint32_t uInner = uBracket == 0 ? 0 : uBracket - 1;
    const float fInnerDist = o.afDistance[uInner], fOuterDist = o.afDistance[uOuter];
    const float fInner = value(uInner), fOuter = value(uOuter);
    const float fSpan = fOuterDist - fInnerDist;
    // Leaves before the division below, which a zero span would break.
    if (std::fabs(fSpan) < kMinSpan)
        return fInner;
    QOR_CHECK(fHeight >= fInnerDist && fHeight <= fOuterDist,
              "fZoomDist >= fZoomDistInner && fZoomDist <= fZoomDistOuter");
    const float t = (fHeight - fInnerDist) / fSpan;
    // The blend's rounding can land a hair beyond both levels' values (two
    // equal values blend to one a step off): the value is held between them.
    const float fResult = (1.0f - t) * fInner + t * fOuter;
    // A value may fall as the height grows, so the bounds are sorted first; std::clamp needs the
    // lower one before the higher.
    return std::clamp(fResult, std::fmin(fInner, fOuter), std::fmax(fInner, fOuter));
}
} // namespace

namespace CamVec
{
XVector3f UnitOrSame(const XVector3f& v)
{
    const float fSquared = v.LengthSquared();
    if (fSquared == 0.0f)
        return v;
    return Mul(v, 1.0f / QorSqrt(fSquared));
}
} // namespace CamVec

namespace CameraHelpers
{
const char* GetZoomName(int32_t nLevel)
{
    // A level outside -1 to 3 is answered with the "DefaultCam" name instead of reading past the
    // table.
    return nLevel >= -1 && nLevel <= 3 ? kZoomNames[nLevel + 1] : kZoomNames[0];
}

const char* GetLandscapeOffsetName(uint32_t uIndex)
{
    return uIndex < kLandOffset_Num ? kOffsetNames[uIndex] : "";
}

float GetZoomDistance(uint32_t uLevel)
{
    // A level out of range is reported and then treated as Far, so the index below stays inside
    // the cache.
    if (!QOR_CHECK(uLevel < kZoomType_Num, "ZoomTypeEnum < kZoomType_Num"))
        uLevel = kZoomType_Far;
    return Options().afDistance[uLevel];
}

uint32_t ZoomRequestToZoomType(uint32_t uZoomRequest)
{
    if (!QOR_CHECK(uZoomRequest < kZoomType_Num, "eZoomReq < kRequestTypeZoom_Num"))
        return kZoomType_Far;
    return uZoomRequest;
}

// Compares with midpoints, unlike GetZoomBracket, which compares with the distances themselves.
// With 100, 200 and 400 the midpoints are 150 and 300: height 120 is level 0 here but bracket 1
// there, and exactly 150 still counts as level 0.
uint32_t GetZoomLevel(float fHeight)
{
    const OptionCache& o = Options();
    for (uint32_t i = 0; i < 2; ++i)
    {
        const float fMid = (o.afDistance[i + 1] + o.afDistance[i]) * 0.5f;
        if (fMid >= fHeight)
            return i;
    }
    return kZoomType_Far;
}

uint32_t GetZoomBracket(float fHeight)
{
    const OptionCache& o = Options();
    if (fHeight <= o.afDistance[kZoomType_Close])
        return kZoomType_Close;
    if (fHeight <= o.afDistance[kZoomType_Mid])
        return kZoomType_Mid;
    return kZoomType_Far;
}

float GetShakeFactor(float fHeight)
{
    return Interpolate(fHeight, [](uint32_t uLevel) { return g_Cache.afShake[uLevel]; });
}

float GetLandscapeOffset(float fHeight, uint32_t uIndex)
{
    if (!QOR_CHECK(uIndex < kLandOffset_Num, "uIndex < kLandOffset_Num"))
        return 0.0f;
    const bool bWidth = uIndex == kLandOffset_Width || uIndex == kLandOffset_LookAtWidth;
    // Widens or narrows the side margins with the screen's shape, in proportion to the distance.
    // An aspect of 2.0 has view factor 0.5246, so the correction is 1.7778 * 0.0583 = 0.1036, or
    // about 104 units more at distance 1000. On 16:9 it is practically zero.
    const float fCorrection = bWidth ? 1.7777778f * (GetViewFactor() - kReferenceViewFactor) : 0.0f;
    return Interpolate(fHeight, [uIndex, fCorrection](uint32_t uLevel) {
        return g_Cache.aafOffset[uLevel][uIndex] + g_Cache.afDistance[uLevel] * fCorrection;
    });
}

bool ClampLookAt(XVector3f& vLookAt, float fPosX, float fPosY, float fPosZ, float fZoom)
{
    // The offsets are looked up at the height divided by the zoom, so zooming in uses those of a
    // lower camera. fZoom must not be zero.
    const float r = fPosZ / fZoom;
    const float w = GetLandscapeOffset(r, kLandOffset_LookAtWidth);
    const float t = GetLandscapeOffset(r, kLandOffset_LookAtTop);
    const float d = GetLandscapeOffset(r, kLandOffset_LookAtDist);
    const float m = GetLandscapeOffset(r, kLandOffset_LookAtWaterOffsetMult);
    CameraWorldHooks& world = GetCameraWorldHooks();
    const float fRight = world.GetLandscapeWidth() - w;
    const float fLeft = w;
    // With a positive multiplier, rising water lowers the top limit.
    const float fTop = world.GetLandscapeHeight() + t - m * world.GetWaterLevel();

    const XVector3f vPos = CamVec::Make(fPosX, fPosY, fPosZ);
    const XVector3f vView = CamVec::Sub(vLookAt, vPos);
    // With the look-at on the position there is no direction to push or turn along, so the look-at
    // is left alone.
    const float fLength = vView.Length();
    if (!QOR_CHECK(fLength != 0.0f, "0 && \"LookAt is equal to Position!\""))
        return false;
    const XVector3f vUnit = CamVec::Mul(vView, 1.0f / fLength);
    // The limits are tested on a point d further along the view ray, not on the look-at itself.
    const XVector3f vPushed = CamVec::Add(vLookAt, CamVec::Mul(vUnit, d));
    float x = vPushed.x;
    if (x > fRight)
        x = fRight;
    // Tested after the right side, so the left wins when the margins overlap: width 300 with
    // margin 200 gives right 100 and left 200, and x ends at 200.
    if (x < fLeft)
        x = fLeft;
    float y = vPushed.y;
    if (y > fTop)
        y = fTop;
    // Exact comparison is enough, since x and y are plain copies unless a limit replaced them. The
    // look-at then keeps its old value, without the push.
    if (x == vPushed.x && y == vPushed.y)
        return false;
    // Aims from the position at the limited point and goes the original view length along that
    // line. Setting z to 0 afterwards puts the look-at back on the landscape plane, so its final
    // distance can differ from that length.
    const XVector3f vDir = CamVec::UnitOrSame(CamVec::Sub(CamVec::Make(x, y, vPushed.z), vPos));
    vLookAt = CamVec::Add(vPos, CamVec::Mul(vDir, fLength));
    vLookAt.z = 0.0f;
    return true;
}

float GetViewFactor()
{
    float fWidth = 0.0f, fHeight = 0.0f;
    if (!GetScreenSize(&fWidth, &fHeight))
        return kReferenceViewFactor;
    return fWidth / fHeight * kViewFactorPerAspect;
}

void ForgetOptions()
{
    g_Cache.bValid = false;
}
} // namespace CameraHelpers
