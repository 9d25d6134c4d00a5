// Helpers the pixel shape tests share: the land spans of a column, pixel
// rounding, pixel-to-world points, the placement of a descriptor's span
// image on the landscape's pixels, and the column stepping of rays.
#pragma once

#include <cmath>
#include <cstdint>

#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "landscape/BaseLandscape.h"
#include "xbase/XDebug.h"

namespace PhysicsPixels
{
// The land spans of a column: none outside the map or for a column whose
// record points past the nodes.
inline const SpanNode* ColumnSpans(const SpanArray& rSpans, int32_t c, uint32_t& rCount)
{
    rCount = 0;
    if (c < 0 || static_cast<uint32_t>(c) >= rSpans.GetNumLines())
        return nullptr;
    const SpanLine& rLine = rSpans.GetLine(static_cast<uint32_t>(c));
    if (rLine.NumSpans == 0 || static_cast<uint32_t>(rLine.SpanIndex) + rLine.NumSpans > rSpans.GetNumNodes())
        return nullptr;
    rCount = rLine.NumSpans;
    return rSpans.LineNodes(rLine);
}

// A pixel count from a length in pixels: rounded, held far from the integer
// limits (a wild value reads as huge, never undefined).
inline int32_t RoundPixels(float f)
{
    const float r = std::floor(f + 0.5f);
    if (!(r > -1048576.0f))
        return -1048576;
    if (!(r < 1048576.0f))
        return 1048576;
    return static_cast<int32_t>(r);
}

// The world point of a pixel column and a (possibly half) row.
inline XVector2f PixelToWorld(const BaseLandscape& rLand, int32_t c, float fRow)
{
    return {rLand.PixelToWorldX(c), (static_cast<float>(rLand.GetHeight() - 1) - fRow) * rLand.GetWorldPerPixelY()};
}

// The chosen records of the three-contact generators: the first, the last
// and the middle one, as many as there are records up to three.
inline int32_t ChooseThree(int32_t n, int32_t* pOut)
{
    const int32_t k = n < 3 ? n : 3;
    const int32_t a[3] = {0, n - 1, n / 2};
    for (int32_t i = 0; i < k; ++i)
        pOut[i] = a[i];
    return k;
}

// The landscape's normal at a world point, out of the land, with the
// fallback direction for a window without a direction; turned to point
// from avatar A to B (the landscape is A when bLandIsA).
inline XVector2f LandNormal(const BaseLandscape& rLand, const XVector2f& P, const XVector2f& vFallback, bool bLandIsA)
{
    LandVector v{0.0f, 1.0f, 0.0f};
    rLand.GetNormal(&v, P.x, P.y, vFallback.x, vFallback.y, nullptr);
    XVector2f n{v.x, v.y};
    QOR_CHECK(n.LengthSquared() > 0.0f, "vCollisionNormal.MagnitudeSquared() > 0.0f");
    return bLandIsA ? n : XVector2f{-n.x, -n.y};
}

// A box avatar's pixel rectangle {left, right, top, bottom} at its new
// position; boxes do not rotate (reported when one does).
inline void BoxRect(const BaseLandscape& rLand, const PhysicsAvatar& B, float fHalfW, float fHalfH, int32_t* pRect)
{
    if (B.m_fMomentOfInertia > 0.0f)
        QOR_CHECK(false, "pBox->GetInvI() == 0");
    QOR_CHECK(B.m_fNewAngle == 0.0f, "pBox->GetNewAngle() == 0");
    pRect[0] = rLand.WorldToPixelX(B.m_vNewPos.x - fHalfW);
    pRect[1] = rLand.WorldToPixelX(B.m_vNewPos.x + fHalfW);
    pRect[2] = rLand.WorldToPixelY(B.m_vNewPos.y + fHalfH);
    pRect[3] = rLand.WorldToPixelY(B.m_vNewPos.y - fHalfH);
}

// A descriptor avatar's span image placed on the landscape's pixels: image
// column k lies on landscape column X0 - N/2 + k, sample v on row R0 - v.
struct Image
{
    const AvatarDescriptor* pDesc = nullptr;
    int32_t nAngle = 0; // whole degree of the committed angle
    int32_t nX0 = 0, nY0 = 0, nR0 = 0;
    int32_t nLeft = 0;        // landscape column of image column 0
    int32_t nFirst = 0;       // landscape columns of the angle's first and last image columns
    int32_t nLast = -1;
    float afRot[4] = {1.0f, 0.0f, -0.0f, 1.0f};
    float fAngle = 0.0f;

    // The spans of the image column on a landscape column: calls
    // f(first sample, last sample) for each, in stored order.
    template <class F>
    void ForSpans(int32_t nColumn, F&& f) const
    {
        const PobSpanColumn* p = pDesc->GetColumn(nAngle, nColumn - nLeft);
        if (!p)
            return;
        for (const auto& s : p->aSpans)
        {
            if (s[1] == 0)
                break;
            f(int32_t(s[0]), int32_t(s[1]));
        }
    }
    bool HasSpan(int32_t nColumn) const
    {
        const PobSpanColumn* p = pDesc->GetColumn(nAngle, nColumn - nLeft);
        return p && p->aSpans[0][1] != 0;
    }
};

// The whole degree of an angle in radians, in 0 .. 359.
inline int32_t WholeDegree(float fAngle)
{
    const float f = fAngle * 360.0f / 6.28318530717958647692f + 0.5f;
    if (!(f > -1.0e7f && f < 1.0e7f))
        return 0;
    int32_t d = static_cast<int32_t>(f) % 360;
    return d < 0 ? d + 360 : d;
}

// Places the descriptor avatar's image; false (nothing placed) without a
// compiled shape.
inline bool Place(const BaseLandscape& rLand, const PhysicsAvatar& D, const AvatarDescriptor* pDesc, Image* pOut)
{
    if (!pDesc || pDesc->m_nSize <= 0)
        return false;
    Image& m = *pOut;
    m.pDesc = pDesc;
    m.nAngle = WholeDegree(D.m_fAngle);
    const float c = D.m_vDir.x, s = D.m_vDir.y;
    const float cx = pDesc->m_vCentreOfMass.x, cy = pDesc->m_vCentreOfMass.y;
    const float fx = cx * c - cy * s, fy = cx * s + cy * c;
    m.nX0 = rLand.WorldToPixelX(D.m_vNewPos.x) - (fx > -1.0e6f && fx < 1.0e6f ? int32_t(fx) : 0);
    m.nY0 = rLand.WorldToPixelY(D.m_vNewPos.y) + (fy > -1.0e6f && fy < 1.0e6f ? int32_t(fy) : 0);
    const int32_t h = pDesc->m_nSize / 2;
    m.nR0 = m.nY0 + h;
    m.nLeft = m.nX0 - h;
    const PobAngleIndex& a = pDesc->m_aAngles[m.nAngle];
    m.nFirst = m.nLeft + a.nFirstColumn;
    m.nLast = m.nLeft + a.nLastColumn;
    m.afRot[0] = c;
    m.afRot[1] = s;
    m.afRot[2] = -s;
    m.afRot[3] = c;
    m.fAngle = D.m_fAngle;
    return true;
}

// Steps a ray through pixel columns from its start's column to its end's;
// in each column the segment's rows (half a column either side, within the
// segment) are tested against the spans that spans(c, f) hands to f(y0, y1).
// The first column with an overlap is the hit: its fraction along the
// segment (by columns when the segment is wider than tall, else by the row
// of the first land met) goes to *pfFraction.
template <class Spans>
bool RayStep(const BaseLandscape& rLand, const XVector2f& vFrom, const XVector2f& vTo, float* pfFraction,
             Spans&& spans)
{
    const int32_t cs = rLand.WorldToPixelX(vFrom.x), rs = rLand.WorldToPixelY(vFrom.y);
    const int32_t ce = rLand.WorldToPixelX(vTo.x), re = rLand.WorldToPixelY(vTo.y);
    const int32_t dc = ce - cs, dr = re - rs;
    const int32_t nColumns = dc < 0 ? -dc : dc;
    const int32_t nRows = dr < 0 ? -dr : dr;
    const int32_t nStep = dc < 0 ? -1 : 1;
    // Columns far outside any map hold nothing; the walk is bounded by the
    // map's width either side.
    const int32_t nMax = rLand.GetWidth() + 2;
    int32_t kStart = 0;
    if (nStep > 0 && cs < -2)
        kStart = -2 - cs;
    else if (nStep < 0 && cs > nMax)
        kStart = cs - nMax;
    for (int32_t k = kStart; k <= nColumns; ++k)
    {
        const int32_t c = cs + k * nStep;
        if (c < -2 || c > nMax)
            break;
        float f0 = 0.0f, f1 = 1.0f;
        if (nColumns > 0)
        {
            f0 = (float(k) - 0.5f) / float(nColumns);
            f1 = (float(k) + 0.5f) / float(nColumns);
            f0 = f0 < 0.0f ? 0.0f : f0;
            f1 = f1 > 1.0f ? 1.0f : f1;
        }
        const float ra = float(rs) + float(dr) * f0, rb = float(rs) + float(dr) * f1;
        const int32_t lo = static_cast<int32_t>(std::floor((ra < rb ? ra : rb) + 0.5f));
        const int32_t hi = static_cast<int32_t>(std::floor((ra < rb ? rb : ra) + 0.5f));
        bool bHit = false;
        int32_t nHitRow = 0;
        spans(c, [&](int32_t y0, int32_t y1) {
            if (y0 > hi || y1 < lo)
                return;
            // The first land row met in the direction of travel.
            const int32_t r = dr >= 0 ? (y0 > lo ? y0 : lo) : (y1 < hi ? y1 : hi);
            if (!bHit || (dr >= 0 ? r < nHitRow : r > nHitRow))
                nHitRow = r;
            bHit = true;
        });
        if (!bHit)
            continue;
        float t = 0.0f;
        if (nRows < nColumns)
            t = float(k) / float(nColumns);
        else if (nRows > 0)
            t = float(nHitRow - rs) / float(dr);
        *pfFraction = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return true;
    }
    return false;
}
} // namespace PhysicsPixels
