// The questions gameplay asks the landscape in world units. Each converts
// through the landscape's one world-to-pixel conversion, clips to the map and
// asks the collision map; answers that are heights come back as world y, with
// -1.0 for "none".
#include <cmath>

#include "landscape/BaseLandscape.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

// Answers point, ray, rectangle, circle, normal and line tests from the collision map's columns of
// spans. Pixel tests hand positions off the map to IsSolidOutside, and the point tests build on
// them. The four vertical rays meet in VerticalRay, on which the surface and headroom queries are
// stacked, so a change to its clipping reaches those as well. GetNormal reads the span nodes
// directly, while LineHit walks through IsSolidPixel. World y grows upward and pixel rows grow
// downward, so a rectangle's top edge has the larger y but the smaller row.
bool BaseLandscape::IsSolidPixel(int32_t c, int32_t r) const
{
    if (!IsColumnInside(c) || !IsRowInside(r))
        return IsSolidOutside();
    return m_Collision.IsSolidAt(static_cast<uint32_t>(c), static_cast<uint32_t>(r));
}

bool BaseLandscape::IsPointSolid(float x, float y) const
{
    return IsSolidPixel(WorldToPixelX(x), WorldToPixelY(y));
}

// Off the map this follows the solid-outside answer, so a solid border counts as indestructible
// too.
bool BaseLandscape::IsIndestructiblePixel(int32_t c, int32_t r) const
{
    if (!IsColumnInside(c) || !IsRowInside(r))
        return IsSolidOutside();
    return m_Collision.IsIndestructibleAt(static_cast<uint32_t>(c), static_cast<uint32_t>(r));
}

bool BaseLandscape::TestElementAt(float x, float y) const
{
    return IsIndestructiblePixel(WorldToPixelX(x), WorldToPixelY(y));
}

bool BaseLandscape::IsColumnEmptyOrFull(float fColumn) const
{
    // The self-comparison rejects NaN and the limits keep the cast defined; a rejected value
    // becomes -1 and answers true. A column of -0.5 passes and truncates to 0.
    int32_t c = (fColumn == fColumn && fColumn > -1.0f && fColumn < 65536.0f) ? static_cast<int32_t>(fColumn) : -1;
    if (c < 0)
        return true;
    const SpanLine& rLine = m_Collision.GetLine(static_cast<uint32_t>(c));
    if (rLine.NumSpans == 0)
        return true;
    if (rLine.NumSpans != 1 || static_cast<uint32_t>(rLine.SpanIndex) + 1 > m_Collision.GetNumNodes())
        return false;
    const SpanNode& rNode = *m_Collision.LineNodes(rLine);
    // BuildFromBitmap ends a span that reaches the last row at the height itself, so a full column
    // is one span from 0 to m_Height, not to m_Height - 1.
    return rNode.Start() == 0 && rNode.End() == static_cast<uint32_t>(m_Height);
}

// The four vertical rays share their clipping: a ray down that starts above
// the map is shortened to start at the top row (or, for the solid ray with
// solid outside, stops at once on the row above the map); a ray up that
// starts above the map starts at the top row and can go no further than
// row 0. Each pixel query takes 16-bit arguments.
float BaseLandscape::VerticalRay(float x, float y, float fLength, Ray eRay) const
{
    int32_t c = WorldToPixelX(x);
    int32_t r = WorldToPixelY(y);
    int32_t nLength = WorldToPixelLength(fLength, m_fPixelsPerWorldY);
    if (!IsColumnInside(c) || r >= m_Height)
        return -1.0f;
    bool bDown = eRay == Ray::SolidDown || eRay == Ray::FreeDown;
    if (r < 0)
    {
        if (eRay == Ray::SolidDown && IsSolidOutside())
            return PixelToWorldY(0);
        if (bDown)
        {
            // The rows above the map use up part of the ray: a start at row -3 with length 10
            // leaves 7 rows from row 0.
            nLength += r;
            if (nLength <= 0)
                return -1.0f;
        }
        r = 0;
    }
    int32_t nMax = bDown ? m_Height - r : r;
    // A downward ray has m_Height - r rows left, an upward one only r. The clamp must come before
    // the narrowing casts, or a negative or very long length would wrap in 16 bits.
    nLength = nLength < 0 ? 0 : (nLength > nMax ? nMax : nLength);
    uint16_t uC = static_cast<uint16_t>(c);
    uint16_t uR = static_cast<uint16_t>(r);
    uint16_t uLength = static_cast<uint16_t>(nLength);
    int32_t nRow = -1;
    switch (eRay)
    {
    case Ray::SolidDown:
        nRow = m_Collision.FirstSolidDown(uC, uR, uLength);
        break;
    case Ray::FreeDown:
        nRow = m_Collision.FirstFreeDown(uC, uR, uLength);
        break;
    case Ray::FreeUp:
        nRow = m_Collision.FirstFreeUp(uC, uR, uLength);
        break;
    case Ray::SolidUp:
        nRow = m_Collision.FirstSolidUp(uC, uR, uLength);
        break;
    }
    return nRow < 0 ? -1.0f : PixelToWorldY(nRow);
}

float BaseLandscape::FirstSolidBelow(float x, float y, float fLength) const
{
    return VerticalRay(x, y, fLength, Ray::SolidDown);
}

float BaseLandscape::FirstFreeBelow(float x, float y, float fLength) const
{
    return VerticalRay(x, y, fLength, Ray::FreeDown);
}

float BaseLandscape::FirstFreeAbove(float x, float y, float fLength) const
{
    return VerticalRay(x, y, fLength, Ray::FreeUp);
}

float BaseLandscape::FirstSolidAbove(float x, float y, float fLength) const
{
    return VerticalRay(x, y, fLength, Ray::SolidUp);
}

// From inside land the search goes up to the first free row; from open air it goes down to the
// first solid row. The result is therefore a free row in one case and a land row in the other.
float BaseLandscape::FindSurface(float x, float y, float fLength) const
{
    return IsPointSolid(x, y) ? FirstFreeAbove(x, y, fLength) : FirstSolidBelow(x, y, fLength);
}

float BaseLandscape::GetHeadroom(float x, float y, float fLength) const
{
    float fSurface = FindSurface(x, y, fLength);
    if (fSurface < 0.0f)
        return -1.0f;
    // The surface may itself be a solid row, so the upward ray starts one pixel higher; otherwise
    // it could stop at once with no headroom. fLength applies to each search separately, and no
    // ceiling within it gives -1.0, not a large height.
    float fCeiling = FirstSolidAbove(x, fSurface + m_fWorldPerPixelY, fLength);
    if (fCeiling < 0.0f)
        return -1.0f;
    QOR_CHECK(fCeiling - fSurface >= 0.0f, "Height is invalid");
    return fCeiling - fSurface;
}

float BaseLandscape::GetSolidDepth(float x, float yTop, float y) const
{
    int32_t c = WorldToPixelX(x);
    int32_t rTop = WorldToPixelY(yTop);
    int32_t r = WorldToPixelY(y);
    if (!IsColumnInside(c) || rTop >= m_MaxY || r >= m_MaxY)
        return -1.0f;
    // A point above the map has no land over it, which is a depth of zero and not the -1.0 used
    // for positions that cannot be measured.
    if (r < 0)
        return 0.0f;
    // A top above the map reads as 65535 in 16 bits: every span counts.
    uint16_t uTop = rTop < 0 ? static_cast<uint16_t>(0xFFFF) : static_cast<uint16_t>(rTop);
    int32_t nDepth = m_Collision.SolidDepthAbove(static_cast<uint16_t>(c), uTop, static_cast<uint16_t>(r));
    return static_cast<float>(nDepth) * m_fWorldPerPixelY;
}

bool BaseLandscape::IsRectClear(float x, float y, float hw, float hh) const
{
    float fLeft = x - hw;
    float fTop = y + hh;
    float fRight = fLeft + 2.0f * hw;
    float fBottom = fTop - 2.0f * hh;
    auto Clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    // Corners are clamped to the last valid pixel, so a rectangle wholly off the map is tested
    // against the nearest edge: on a map 1000 wide, columns 1200 to 1220 both become 999.
    int32_t c0 = Clamp(WorldToPixelX(fLeft), m_Width - 1);
    int32_t r0 = Clamp(WorldToPixelY(fTop), m_Height - 1);
    int32_t c1 = Clamp(WorldToPixelX(fRight), m_Width - 1);
    int32_t r1 = Clamp(WorldToPixelY(fBottom), m_Height - 1);
    int32_t nColumn = 0;
    int32_t nRow = 0;
    return !m_Collision.RectHit(static_cast<uint32_t>(c0), static_cast<uint32_t>(r0), static_cast<uint32_t>(c1),
                                static_cast<uint32_t>(r1), &nColumn, &nRow);
}

bool BaseLandscape::IsRectSolid(float x, float y, float hw, float hh) const
{
    float fLeft = x - hw;
    float fTop = y + hh;
    float fRight = fLeft + 2.0f * hw;
    float fBottom = fTop - 2.0f * hh;
    auto Clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    // The limits here are m_Width and m_Height, one past the last pixel, unlike in IsRectClear, so
    // the two clamps are not interchangeable.
    int32_t c0 = Clamp(WorldToPixelX(fLeft), m_Width);
    int32_t r0 = Clamp(WorldToPixelY(fTop), m_Height);
    int32_t c1 = Clamp(WorldToPixelX(fRight), m_Width);
    int32_t r1 = Clamp(WorldToPixelY(fBottom), m_Height);
    int32_t nColumn = 0;
    int32_t nRow = 0;
    return m_Collision.RectFullySolid(static_cast<uint32_t>(c0), static_cast<uint32_t>(r0), static_cast<uint32_t>(c1),
                                      static_cast<uint32_t>(r1), &nColumn, &nRow);
}

bool BaseLandscape::IsCircleClear(float x, float y, float fRadius) const
{
    int32_t nColumn = 0;
    int32_t nRow = 0;
    return !m_Collision.CircleHit(WorldToPixelX(x), WorldToPixelY(y), WorldToPixelLength(fRadius, m_fPixelsPerWorldY),
                                  &nColumn, &nRow);
}

bool BaseLandscape::IsDiscClear(float x, float y, float fRadius) const
{
    const float fPixels = fRadius * m_fPixelsPerWorldX;
    // Written as a negated comparison so that a NaN radius also returns here. A disc smaller than
    // one pixel counts as clear even when its centre is in land.
    if (!(fPixels >= 1.0f))
        return true;
    // Radii beyond any map are held where they still cover all of it.
    const float fRounded = std::floor(fPixels + 0.5f);
    const int32_t nRadius = fRounded < 65536.0f ? static_cast<int32_t>(fRounded) : 65536;
    int32_t nColumn = 0;
    int32_t nRow = 0;
    return !m_Collision.CircleHit(WorldToPixelX(x), WorldToPixelY(y), nRadius, &nColumn, &nRow);
}

namespace
{
// What one land pixel at (u, v) from the centre of the 5 x 5 window adds to
// the normal's sum: the direction from it to the centre in hundredths, cut
// to whole numbers. Worked out once with the same arithmetic the sum used
// per pixel, so the sums are the same to the last unit.
struct NormalTerms
{
    int32_t aX[5][5];
    int32_t aY[5][5];
    NormalTerms()
    {
        for (int32_t u = -2; u <= 2; ++u)
            for (int32_t v = -2; v <= 2; ++v)
            {
                int32_t& rX = aX[u + 2][v + 2];
                int32_t& rY = aY[u + 2][v + 2];
                rX = rY = 0;
                // The centre has no direction, and its zero length would divide by zero below.
                if (u == 0 && v == 0)
                    continue;
                float l = 1.0f / QorSqrt(static_cast<float>(u * u + v * v));
                rX = static_cast<int32_t>(-100.0f * static_cast<float>(u) * l);
                // Rows grow downward, so land below the centre (v > 0) pushes the normal up. For u
                // = 1, v = 1 the terms are -70 and 70, cut from 70.7.
                rY = static_cast<int32_t>(100.0f * static_cast<float>(v) * l);
            }
    }
};

const NormalTerms& GetNormalTerms()
{
    static const NormalTerms s_Terms;
    return s_Terms;
}
} // namespace

// Sums the directions from nearby land to the centre, so the normal points out of the land. With
// flat ground from the centre row down, the x terms cancel and the y terms add up, giving (0, 1,
// 0). Only stored spans count; pixels off the map add nothing, even with solid outside.
void BaseLandscape::GetNormal(LandVector* pNormal, float x, float y, float dx, float dy, bool* pbDegenerate) const
{
    const NormalTerms& rTerms = GetNormalTerms();
    *pNormal = LandVector{0.0f, 1.0f, 0.0f};
    if (pbDegenerate)
        *pbDegenerate = false;
    int32_t cx = WorldToPixelX(x) - 2;
    int32_t cy = WorldToPixelY(y) - 2;
    int32_t nSumX = 0;
    int32_t nSumY = 0;
    uint32_t nCount = 0;
    for (int32_t u = -2; u <= 2; ++u)
    {
        int32_t c = cx + 2 + u;
        if (!IsColumnInside(c))
            continue;
        const SpanLine& rLine = m_Collision.GetLine(static_cast<uint32_t>(c));
        if (static_cast<uint32_t>(rLine.SpanIndex) + rLine.NumSpans > m_Collision.GetNumNodes())
            continue;
        const SpanNode* pNodes = m_Collision.LineNodes(rLine);
        for (uint32_t n = 0; n < rLine.NumSpans; ++n)
        {
            int32_t nFrom = static_cast<int32_t>(pNodes[n].Start());
            int32_t nTo = static_cast<int32_t>(pNodes[n].End());
            // Clipping to the window keeps v within -2 to 2, the range of the table. With centre
            // row 50, cy is 48 and a span 40 to 49 becomes 48 to 49; a span outside the window
            // leaves nFrom above nTo and adds nothing.
            nFrom = nFrom < cy ? cy : nFrom;
            nTo = nTo > cy + 4 ? cy + 4 : nTo;
            // The direction from each land pixel to the centre, in steps of
            // the normal grid (x to the right, y upward).
            for (int32_t r = nFrom; r <= nTo; ++r)
            {
                const int32_t v = r - (cy + 2);
                ++nCount;
                nSumX += rTerms.aX[u + 2][v + 2];
                nSumY += rTerms.aY[u + 2][v + 2];
            }
        }
    }
    // The count tells an empty window from one whose directions cancel: an empty one keeps the
    // upward default and is not reported as degenerate.
    if (nCount == 0)
        return;
    float fX = static_cast<float>(nSumX);
    float fY = static_cast<float>(nSumY);
    float fLength2 = fX * fX + fY * fY;
    // The sums are whole numbers, so this fails only when both are zero, as when land fills the
    // whole window. The normal then opposes the motion, or points down if there is none.
    if (fLength2 >= 0.00001f)
    {
        float fInv = 1.0f / QorSqrt(fLength2);
        *pNormal = LandVector{fX * fInv, fY * fInv, 0.0f};
        return;
    }
    if (pbDegenerate)
        *pbDegenerate = true;
    float fMotion2 = dx * dx + dy * dy;
    if (fMotion2 >= 0.00001f)
    {
        float fInv = 1.0f / QorSqrt(fMotion2);
        *pNormal = LandVector{-dx * fInv, -dy * fInv, 0.0f};
    }
    else
        *pNormal = LandVector{0.0f, -1.0f, 0.0f};
}

// pTo is both input and output: a hit found by the walk replaces its x and y and keeps z, while a
// miss leaves it unchanged. When both ends fall in one pixel, only that pixel is tested and pTo
// stays as it was.
bool BaseLandscape::LineHit(const LandVector& rFrom, LandVector* pTo) const
{
    float fx = static_cast<float>(WorldToPixelX(rFrom.x));
    float fy = static_cast<float>(WorldToPixelY(rFrom.y));
    int32_t tx = WorldToPixelX(pTo->x);
    int32_t ty = WorldToPixelY(pTo->y);
    float fdx = static_cast<float>(tx) - fx;
    float fdy = static_cast<float>(ty) - fy;
    if (fdx * fdx + fdy * fdy <= 1e-10f)
        return IsSolidPixel(static_cast<int32_t>(fx), static_cast<int32_t>(fy));
    float fAbsX = std::fabs(fdx);
    float fAbsY = std::fabs(fdy);
    float fStepX = 0.0f;
    float fStepY = 0.0f;
    if (fAbsY >= fAbsX)
    {
        // The longer axis moves a whole pixel per step and the other a fraction, so no row or
        // column along the longer axis is skipped. A run of 10 across and 4 up steps by 1 and
        // -0.4.
        fStepY = fdy < 0.0f ? -1.0f : 1.0f;
        fStepX = (fdx < 0.0f ? -1.0f : 1.0f) * (fAbsX / fAbsY);
    }
    else
    {
        fStepX = fdx < 0.0f ? -1.0f : 1.0f;
        fStepY = (fdy < 0.0f ? -1.0f : 1.0f) * (fAbsY / fAbsX);
    }
    // One pixel per step of the major axis: the walk reaches the target
    // after that many steps (bounded in case rounding steps past it).
    float fSteps = fAbsX > fAbsY ? fAbsX : fAbsY;
    uint32_t nMaxSteps = static_cast<uint32_t>(fSteps) + 2;
    float px = fx;
    float py = fy;
    for (uint32_t i = 0; i <= nMaxSteps; ++i)
    {
        int32_t c = static_cast<int32_t>(std::floor(px + 0.5f));
        int32_t r = static_cast<int32_t>(std::floor(py + 0.5f));
        if (IsSolidPixel(c, r))
        {
            // A hit after the first test steps back to the position tested before it, which was
            // free. A solid start has no earlier position and is kept.
            if (i > 0)
            {
                px = px - fStepX;
                py = py - fStepY;
            }
            *pTo = LandVector{static_cast<float>(static_cast<int32_t>(px)) * m_fWorldPerPixelX,
                              static_cast<float>(m_MaxY - static_cast<int32_t>(py)) * m_fWorldPerPixelY, pTo->z};
            return true;
        }
        if (c == tx && r == ty)
            return false;
        px = px + fStepX;
        py = py + fStepY;
    }
    return false;
}

// A chunk is 32 pixels wide, so pixel 100 lies in column 3. A negative pixel would turn into a
// huge column through the unsigned cast, so x must not lie left of the map.
uint32_t BaseLandscape::WorldXToChunkColumn(float x) const
{
    return static_cast<uint32_t>(WorldToPixelX(x)) >> 5;
}

uint32_t BaseLandscape::WorldYToChunkRow(float y) const
{
    return static_cast<uint32_t>(WorldToPixelY(y)) >> 4;
}

// Gives the middle of the chunk, not its edge: row 6 covers pixel rows 96 to 111 and yields row
// 104, flipped to world y.
float BaseLandscape::ChunkRowToWorldY(uint32_t r) const
{
    return static_cast<float>(m_MaxY - 16 * static_cast<int32_t>(r) - 8) * m_fWorldPerPixelY;
}

float BaseLandscape::ChunkColumnToWorldX(uint32_t c) const
{
    return static_cast<float>(32 * static_cast<int32_t>(c) + 16) * m_fWorldPerPixelX;
}

// Chunks are numbered row by row: with 60 columns, chunk (3, 2) has index 123. The caller keeps cx
// below m_ChunkColumns, since a larger one would name a chunk in the next row.
int32_t BaseLandscape::GetChunkIndex(int32_t cx, int32_t cy) const
{
    QOR_CHECK(cx >= 0, "CollChunkX>=0");
    QOR_CHECK(cy >= 0, "CollChunkY>=0");
    return static_cast<int32_t>(m_ChunkColumns) * cy + cx;
}
