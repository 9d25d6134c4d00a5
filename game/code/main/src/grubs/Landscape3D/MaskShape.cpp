/*
 * Draws a landscape mask into a byte image, 0xFF for land and 0x00 for empty. For each included
 * shape, Generate scatters the control points, places knots along the lines between them, turns
 * the knots into a closed chain of cubic Bezier segments, untangles crossings, then plots the
 * outline and flood-fills it from a seed point. Each stage leaves its result in member arrays for
 * the next, so the calls must keep their order. The logic random stream is drawn from throughout,
 * so adding, dropping or moving a draw changes every later result. A smoothing step finishes the
 * image.
 */
#include "grubs/Landscape3D/MaskShape.h"

#include <cmath>
#include <cstring>

#include "grubs/Landscape3D/LandscapeMask.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"

namespace
{
// One step of t along a Bezier segment: 1/768 as a float.
constexpr float kCurveStep = 0.0013020833721384406f;

// Arithmetic runs in double, and each F marks where a result is rounded to float. Moving or
// removing one can shift a knot by a pixel or flip a crossing test, which in turn changes how many
// random draws follow.
float F(double v)
{
    return static_cast<float>(v);
}

// Twice the signed area of the triangle PQR, as a float.
float Area(const MaskShapeRasteriser::Vec& p, const MaskShapeRasteriser::Vec& q, const MaskShapeRasteriser::Vec& r)
{
    return F((static_cast<double>(p.x) - r.x) * (static_cast<double>(q.y) - r.y) -
             (static_cast<double>(p.y) - r.y) * (static_cast<double>(q.x) - r.x));
}

// Zero is opposite to nothing, so a point lying exactly on a line does not count as being across
// it.
bool OppositeSigns(float a, float b)
{
    return (a < 0.0f && b > 0.0f) || (a > 0.0f && b < 0.0f);
}

float Length(float dx, float dy)
{
    return F(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}
} // namespace

// FillQueue.
bool FillQueue::Push(int32_t x, int32_t y, int32_t nLength)
{
    // A full queue reports the overflow, drops the new entry and leaves the queued ones as they
    // were.
    if (!QOR_CHECK(m_uLength < FILL_QUEUESIZE, "Fill queue overflow"))
        return false;
    // The queue is a ring: the next free slot lies m_uLength places after the head, wrapping at
    // the end of the array.
    const uint32_t index = (m_uHead + m_uLength) % FILL_QUEUESIZE;
    m_line[index] = {x, y, nLength};
    // Only reports a span equal to the one in the slot before it; the entry is queued either way.
    // Slot 0 has no slot before it and is exempt.
    QOR_CHECK((index == 0) || !((m_line[index].x == m_line[index - 1].x) && (m_line[index].y == m_line[index - 1].y) &&
                                (m_line[index].length == m_line[index - 1].length)),
              "(index == 0) || !((m_line[index].x==m_line[index-1].x) && (m_line[index].y==m_line[index-1].y) && "
              "(m_line[index].length==m_line[index-1].length))");
    ++m_uLength;
    return true;
}

bool FillQueue::Pop(Entry* pOut)
{
    if (m_uLength == 0)
        return false;
    *pOut = m_line[m_uHead];
    m_uHead = (m_uHead + 1) % FILL_QUEUESIZE;
    --m_uLength;
    return true;
}

// MaskImage.
bool MaskImage::Allocate(uint32_t uWidth, uint32_t uHeight)
{
    // Both conditions are tested before Free, so a refused call leaves the existing image intact.
    // The height must divide evenly because each block holds whole rows.
    if (!QOR_CHECK(uWidth != 0 && uHeight != 0, "m_MaskWidth != 0 && m_MaskHeight != 0") ||
        !QOR_CHECK(uHeight % kSplits == 0, "The image must split into whole rows"))
        return false;
    Free();
    m_uWidth = uWidth;
    m_uHeight = uHeight;
    m_uBlockSize = uWidth * uHeight / kSplits;
    const uint32_t uRowsPerBlock = uHeight / kSplits;
    m_apRows.reset(new uint8_t*[uHeight]);
    for (uint32_t b = 0; b < kSplits; ++b)
    {
        m_pBlocks[b].reset(new uint8_t[m_uBlockSize]());
        // Rows are reached through a pointer table since the blocks are separate allocations. With
        // 8 rows to a block, row 19 is row 3 of block 2. Code may step along a row, but not from
        // the end of one row into the next.
        for (uint32_t r = 0; r < uRowsPerBlock; ++r)
            m_apRows[b * uRowsPerBlock + r] = m_pBlocks[b].get() + static_cast<size_t>(r) * uWidth;
    }
    return true;
}

void MaskImage::Free()
{
    for (auto& p : m_pBlocks)
        p.reset();
    m_apRows.reset();
    m_uWidth = m_uHeight = m_uBlockSize = 0;
}

void MaskImage::Fill(uint8_t uValue)
{
    for (auto& p : m_pBlocks)
        if (p)
            std::memset(p.get(), uValue, m_uBlockSize);
}

// MaskShapeRasteriser.
MaskShapeRasteriser::MaskShapeRasteriser() : m_pQueue(std::make_unique<FillQueue>()) {}

// Resets the counts, the queue and the seed flag only. The point arrays keep their contents until
// Generate zeroes them.
void MaskShapeRasteriser::Reset()
{
    m_pQueue->Clear();
    m_uKnotIndex = 0;
    m_uTotalKnots = 0;
    m_uControlPoints = 0;
    m_bHasSeed = false;
}

void MaskShapeRasteriser::Generate(const RandomLandscapeMask& rMask, MaskImage& rImage)
{
    const uint32_t W = rImage.GetWidth(), H = rImage.GetHeight();
    // A cavern starts as solid land for holes to be cut into; any other mask starts empty.
    rImage.Fill(rMask.IsCavern() ? 0xFF : 0x00);
    m_uControlPoints = 0;
    std::memset(m_SplineLines, 0, sizeof(m_SplineLines));
    std::memset(m_Knots, 0, sizeof(m_Knots));
    std::memset(m_Control, 0, sizeof(m_Control));
    for (uint32_t s = 0; s < rMask.GetNumShapes(); ++s)
    {
        rMask.GetSplineRandomness(s, &m_uSplineRandomX, &m_uSplineRandomY);
        // Drawn for each shape, even one that is certain to be included, so the stream does not
        // depend on the chance. The small margin keeps a chance equal to the draw on the included
        // side despite rounding.
        const float r = QorLogicRandFloat();
        if (!(static_cast<double>(rMask.GetIncludeChance(s)) + 0.00001 >= r))
            continue;
        if (!LayOutLines(rMask, s))
            continue;
        // The scattered control points stay fixed over the attempts; only the knots are placed
        // anew. Each failed check has already reduced the shape's random spreads, so later
        // attempts stay closer to the straight lines. When every attempt fails, the last polygon
        // is drawn as it is.
        for (uint32_t a = 0; a < kPolygonAttempts; ++a)
        {
            PlaceKnots(rMask, s, W, H);
            BuildControlPolygon();
            if (CheckCrossings(W, H))
                break;
        }
        // Shapes overwrite each other in list order, so a hole cuts only the land drawn before it.
        DrawShape(rMask.GetShapeType(s) == RandomLandscapeMask::kShape_Hole ? 0x00 : 0xFF, rImage);
    }
    // A pass can create new stray pixels, so it is repeated until nothing flips or the limit is
    // reached.
    for (uint32_t p = 0; p < kCleanPasses; ++p)
        if (RemoveIsolatedPixels(rImage) == 0)
            break;
    // The wave draws shape nothing any more; they keep every later draw of
    // the match where it has always been.
    for (uint32_t i = 0; i < kWaveDraws; ++i)
        (void)QorLogicRandFloat();
}

bool MaskShapeRasteriser::LayOutLines(const RandomLandscapeMask& rMask, uint32_t s)
{
    m_uTotalKnots = 0;
    const uint32_t n = rMask.GetShapeNumPoints(s);
    m_uNumShapePoints = n < kMaxPoints ? n : kMaxPoints;
    for (uint32_t p = 0; p < m_uNumShapePoints; ++p)
    {
        uint32_t x = 0, y = 0, rx = 0, ry = 0;
        rMask.GetPoint(s, p, &x, &y, &rx, &ry);
        if (rx != 0)
            x += static_cast<uint32_t>(QorLogicRandInt(static_cast<int32_t>(2 * rx)) - static_cast<int32_t>(rx));
        if (ry != 0)
            y += static_cast<uint32_t>(QorLogicRandInt(static_cast<int32_t>(2 * ry)) - static_cast<int32_t>(ry));
        m_ShapePoints[p] = {static_cast<float>(x), static_cast<float>(y)};
    }
    for (uint32_t p = 0; p < m_uNumShapePoints; ++p)
    {
        const Vec& a = m_ShapePoints[p];
        // The modulo joins the last point back to the first, closing the ring.
        const Vec& b = m_ShapePoints[(p + 1) % m_uNumShapePoints];
        SplineLine& rLine = m_SplineLines[p];
        rLine.sx = a.x;
        rLine.sy = a.y;
        rLine.ex = b.x;
        rLine.ey = b.y;
        rLine.dx = F(static_cast<double>(b.x) - a.x);
        rLine.dy = F(static_cast<double>(b.y) - a.y);
        rLine.m_fDist = Length(rLine.dx, rLine.dy);
        // The cast truncates toward zero, so for a positive spacing this is one more than the
        // number of whole spacings in the line. A spacing of 40 and a length of 100 would give 1 -
        // (-2) = 3.
        rLine.uKnots = static_cast<uint16_t>(1 - static_cast<int32_t>(rLine.m_fDist / -kKnotSpacing));
        m_uTotalKnots += rLine.uKnots;
        QOR_CHECK(rLine.m_fDist >= 1.0f, "m_SplineLines[uPoint].m_fDist >= 1.0f");
    }
    // The shape is given up before any knot is written, but the draws for its control points have
    // already been made.
    if (!QOR_CHECK(m_uTotalKnots <= kMaxKnots, "The shape's control polygon exceeds kMaxControlPoints"))
    {
        m_uTotalKnots = 0;
        return false;
    }
    return true;
}

// Needs an index of at least 1. The last segment tested ends where the new one begins; the shared
// point gives a zero area, which SegmentsCross does not count as a crossing.
bool MaskShapeRasteriser::KnotSegmentCrosses(uint32_t uIndex, const Vec& rCandidate) const
{
    const Vec& rPrev = m_Knots[uIndex - 1];
    for (uint32_t j = 0; j + 1 < uIndex; ++j)
        if (SegmentsCross(rPrev, rCandidate, m_Knots[j], m_Knots[j + 1], nullptr))
            return true;
    return false;
}

void MaskShapeRasteriser::PlaceKnots(const RandomLandscapeMask& rMask, uint32_t s, uint32_t uWidth, uint32_t uHeight)
{
    m_uKnotIndex = 0;
    const float fMaxX = static_cast<float>(uWidth - 1), fMaxY = static_cast<float>(uHeight - 1);
    for (uint32_t i = 0; i < m_uNumShapePoints; ++i)
    {
        const SplineLine& rLine = m_SplineLines[i];
        // Splits the line into equal steps: a length of 100 gives 100 / 40 + 1 = 3, so each step
        // covers a third of it. The end point is not placed here, as it is the first knot of the
        // next line.
        const uint32_t n = static_cast<uint16_t>(static_cast<int32_t>(rLine.m_fDist)) / 40u + 1u;
        const float stepX = F(static_cast<double>(rLine.dx) / n), stepY = F(static_cast<double>(rLine.dy) / n);
        float offX = 0.0f, offY = 0.0f;
        const uint32_t uOverride = rMask.GetSplineOverride(s, i);
        // A non-zero override replaces both spreads for this line. It comes from the mask each
        // time, so the reductions after failed attempts do not affect it.
        const uint32_t spreadX = uOverride ? uOverride : m_uSplineRandomX;
        const uint32_t spreadY = uOverride ? uOverride : m_uSplineRandomY;
        for (uint32_t k = 0; k < rLine.uKnots; ++k)
        {
            if (!QOR_CHECK(m_uKnotIndex < kMaxControlPoints, "m_uKnotIndex < kMaxControlPoints"))
                return;
            Vec c = {};
            // Tries new random offsets until the segment from the previous knot is clear of the
            // earlier ones. When no attempt succeeds, the last candidate is used, and
            // CheckCrossings deals with the tangle.
            for (uint32_t t = 0; t < kKnotAttempts; ++t)
            {
                c = {F(static_cast<double>(rLine.sx) + offX), F(static_cast<double>(rLine.sy) + offY)};
                // Knots on the mask border and the first knot of each line stay put, so edges
                // remain flush and the outline passes its control points closely. They use no
                // random draws.
                const bool bKeep = c.x == 0.0f || c.x == fMaxX || c.y == 0.0f || c.y == fMaxY || k == 0;
                if (!bKeep)
                {
                    const float r1 = QorLogicRandFloat();
                    const float r2 = QorLogicRandFloat();
                    // Centres the offset on zero: a spread of 100 gives -50 to 50, and a draw of
                    // 0.25 gives -25.
                    const float tx = F(static_cast<double>(r1) * spreadX - static_cast<double>(spreadX >> 1));
                    const float ty = F(static_cast<double>(r2) * spreadY - static_cast<double>(spreadY >> 1));
                    c.x = F(static_cast<double>(c.x) + tx);
                    c.y = F(static_cast<double>(c.y) + ty);
                }
                c.x = c.x < 0.0f ? 0.0f : (c.x > fMaxX ? fMaxX : c.x);
                c.y = c.y < 0.0f ? 0.0f : (c.y > fMaxY ? fMaxY : c.y);
                if (m_uKnotIndex == 0 || !KnotSegmentCrosses(m_uKnotIndex, c))
                    break;
            }
            m_Knots[m_uKnotIndex++] = c;
            // Offsets advance along the straight line and not from the shifted knot, so random
            // shifts do not add up from knot to knot.
            offX = F(static_cast<double>(offX) + stepX);
            offY = F(static_cast<double>(offY) + stepY);
        }
    }
}

// Derives four control points for each gap between knots, so 10 knots give 36 points. The inner
// two lie a third and two thirds of the way along the gap, and the end lies midway between the
// second inner point and the first inner point of the next gap. For knots (0,0), (30,0) and
// (30,30) that gives (10,0), (20,0) and an end at (25,5), so the curve rounds the corner smoothly
// without touching the middle knot.
void MaskShapeRasteriser::BuildControlPolygon()
{
    const uint32_t N = m_uTotalKnots;
    if (N < 2)
    {
        m_uControlPoints = 0;
        return;
    }
    // Overwriting the last knot with the first is what closes the outline.
    m_Knots[N - 1] = m_Knots[0];
    m_uControlPoints = 4 * (N - 1);
    for (uint32_t d = 0; d + 1 < N; ++d)
    {
        Vec* P = &m_Control[4 * d];
        const Vec& k0 = m_Knots[d];
        const Vec& k1 = m_Knots[d + 1];
        // Starting exactly where the previous segment ended leaves no gap for the fill to leak
        // through.
        P[0] = d == 0 ? m_Knots[0] : m_Control[4 * d - 1];
        const float vx = F(static_cast<double>(k1.x) - k0.x), vy = F(static_cast<double>(k1.y) - k0.y);
        const float L = Length(vx, vy);
        // Coinciding knots have no direction, and the divisions below would be by zero.
        if (L == 0.0f)
        {
            P[1] = k0;
            P[2] = k0;
        }
        else
        {
            const double L3 = F(L / 3.0), L23 = F(2.0 * L / 3.0);
            P[1] = {F(k0.x + vx / static_cast<double>(L) * L3), F(k0.y + vy / static_cast<double>(L) * L3)};
            P[2] = {F(k0.x + vx / static_cast<double>(L) * L23), F(k0.y + vy / static_cast<double>(L) * L23)};
        }
        if (d + 2 == N)
        {
            P[3] = m_Knots[N - 1];
            continue;
        }
        const Vec& k2 = m_Knots[d + 2];
        const float wx = F(static_cast<double>(k2.x) - k1.x), wy = F(static_cast<double>(k2.y) - k1.y);
        const float L2 = Length(wx, wy);
        if (L2 == 0.0f)
        {
            P[3] = k0;
            continue;
        }
        const double L23 = F(L2 / 3.0);
        const Vec Q = {F(k1.x + wx / static_cast<double>(L2) * L23), F(k1.y + wy / static_cast<double>(L2) * L23)};
        const float ux = F(static_cast<double>(Q.x) - P[2].x), uy = F(static_cast<double>(Q.y) - P[2].y);
        const float M = Length(ux, uy);
        if (M == 0.0f)
            P[3] = k0;
        else
        {
            const double M2 = F(M / 2.0);
            P[3] = {F(P[2].x + ux / static_cast<double>(M) * M2), F(P[2].y + uy / static_cast<double>(M) * M2)};
        }
    }
}

// Two segments cross when each one's ends lie on opposite sides of the other. Touching ends and
// collinear segments do not count, so neighbours in a chain are not reported. For (0,0)-(10,10)
// and (0,10)-(10,0) the areas are -100, 100, -100 and 100, t is 0.5 and the crossing is at (5,5).
bool MaskShapeRasteriser::SegmentsCross(const Vec& a, const Vec& b, const Vec& c, const Vec& d, Vec* pAt)
{
    const float a1 = Area(a, b, d);
    const float a2 = Area(a, b, c);
    if (a1 == 0.0f || a2 == 0.0f || !OppositeSigns(a1, a2))
        return false;
    const float a3 = Area(c, d, a);
    // The fourth area follows from the other three, which saves computing the triangle of c, d and
    // b.
    const float a4 = F(static_cast<double>(a3) + a2 - a1);
    if (a3 == 0.0f || a4 == 0.0f || !OppositeSigns(a3, a4))
        return false;
    if (pAt)
    {
        const float t = F(static_cast<double>(a3) / (static_cast<double>(a3) - a4));
        pAt->x = F(a.x + t * (static_cast<double>(b.x) - a.x));
        pAt->y = F(a.y + t * (static_cast<double>(b.y) - a.y));
    }
    return true;
}

bool MaskShapeRasteriser::ControlSegmentsCross(uint32_t c, uint32_t d) const
{
    if (!QOR_CHECK(c + 1 < kMaxControlPoints, "c < kMaxControlPoints") ||
        !QOR_CHECK(d + 1 < kMaxControlPoints, "d < kMaxControlPoints"))
        return false;
    return SegmentsCross(m_Control[c], m_Control[c + 1], m_Control[d], m_Control[d + 1], nullptr);
}

// Moves the current knot one step per call and tries the directions in the order y up, y down, x
// down, x up. Once a direction runs out of range or reaches the mask edge, the knot returns to its
// reference and the following call starts on the next direction. The control points are not
// updated here.
void MaskShapeRasteriser::Nudge(float fStep, uint32_t uWidth, uint32_t uHeight)
{
    if (!QOR_CHECK(m_uCurrentKnot < kMaxControlPoints, "uCurrentKnot < kMaxControlPoints"))
        return;
    Vec& k = m_Knots[m_uCurrentKnot];
    const double s = fStep;
    // One step along the direction's axis while the knot stays within range
    // of its reference and inside the mask; otherwise back to the reference
    // and on to the next direction.
    auto step = [&](float& rValue, float fRef, bool bUp, double fMax, uint32_t uNext) {
        const bool bRoom = bUp ? rValue <= fMax - s : s <= rValue;
        if (std::fabs(static_cast<double>(rValue) - fRef) < kNudgeRange && bRoom)
            rValue = F(bUp ? rValue + s : rValue - s);
        else
        {
            rValue = fRef;
            m_uDirection = uNext;
        }
    };
    switch (m_uDirection)
    {
    case 2: step(k.y, m_Ref.y, true, static_cast<double>(uHeight - 1), 3); break;
    case 3: step(k.y, m_Ref.y, false, 0.0, 0); break;
    case 0: step(k.x, m_Ref.x, false, 0.0, 1); break;
    case 1:
        step(k.x, m_Ref.x, true, static_cast<double>(uWidth - 1), 2);
        // Coming back to direction 2 means that x up, the last of the four, is used up as well.
        if (m_uDirection == 2)
            m_bCycleDone = true;
        break;
    default: QOR_CHECK(false, "0"); break;
    }
}

void MaskShapeRasteriser::ReduceSpreads()
{
    m_uSplineRandomX = static_cast<uint32_t>(m_uSplineRandomX * kSpreadReduction);
    m_uSplineRandomY = static_cast<uint32_t>(m_uSplineRandomY * kSpreadReduction);
}

// Tests each pair of control polygon segments and pushes knots apart where they cross. True means
// that a full scan found no crossing; false means the spreads have been reduced and the caller
// should place the knots again.
bool MaskShapeRasteriser::CheckCrossings(uint32_t uWidth, uint32_t uHeight)
{
    m_bCycleDone = false;
    m_uDirection = 2;
    uint32_t uAttempts = 0;
    if (m_uControlPoints < 2)
        return true;
    const uint32_t uLast = m_uControlPoints - 1; // segments 0 .. uLast - 1
    bool bRestart = true;
    while (bRestart)
    {
        bRestart = false;
        for (uint32_t c = 0; c < uLast && !bRestart; ++c)
            for (uint32_t d = c + 1; d < uLast; ++d)
            {
                // Four control points belong to each knot, so dividing by 4 finds the knot that
                // starts a segment: segment 9 belongs to knot 2.
                m_uCurrentKnot = c / 4;
                m_uOtherKnot = d / 4;
                m_Ref = m_Knots[m_uCurrentKnot];
                if (!ControlSegmentsCross(c, d))
                    continue;
                do
                {
                    Nudge(kNudgeStep, uWidth, uHeight);
                    if (m_bCycleDone)
                    {
                        // After one knot has tried its four directions in vain, the other knot of
                        // the pair gets its turn. Only when that fails too, or both segments
                        // belong to one knot, is the polygon given up.
                        if (m_uCurrentKnot != m_uOtherKnot)
                        {
                            m_bCycleDone = false;
                            m_uCurrentKnot = m_uOtherKnot;
                            m_Ref = m_Knots[m_uCurrentKnot];
                        }
                        else
                        {
                            ReduceSpreads();
                            return false;
                        }
                    }
                    // The crossing test reads the control points and not the knots, so they must
                    // be rebuilt before the loop condition is evaluated.
                    BuildControlPolygon();
                } while (ControlSegmentsCross(c, d));
                Nudge(kNudgeEscape, uWidth, uHeight);
                // Clearing one crossing can open another, so the number of repairs is capped to
                // make sure the scan ends.
                if (++uAttempts >= kCheckAttempts)
                {
                    ReduceSpreads();
                    return false;
                }
                // Moving a knot also bends the neighbouring curves, so pairs that passed earlier
                // have to be tested again.
                bRestart = true;
                break;
            }
    }
    return true;
}

void MaskShapeRasteriser::DrawShape(uint8_t uValue, MaskImage& rImage)
{
    const int32_t W = static_cast<int32_t>(rImage.GetWidth()), H = static_cast<int32_t>(rImage.GetHeight());
    const uint32_t N = m_uTotalKnots;
    for (uint32_t d = 0; d + 1 < N; ++d)
    {
        if (!QOR_CHECK(4 * d + 3 < kMaxControlPoints, "(uCPindex+3) < kMaxControlPoints"))
            break;
        const Vec* P = &m_Control[4 * d];
        int32_t nLastX = -1, nLastY = -1;
        // The step is fine enough that neighbouring samples often fall on the same pixel, which
        // the test below skips.
        for (float t = 0.0f; t <= 1.0f; t += kCurveStep)
        {
            const double dt = t, u = 1.0 - dt;
            // The four cubic Bezier weights, which add up to 1: at t 0.5 they are 0.125, 0.375,
            // 0.375 and 0.125.
            const double b3 = dt * dt * dt, b2 = 3.0 * dt * dt * u, b0 = u * u * u, b1 = 3.0 * dt * u * u;
            const int32_t x = static_cast<int32_t>(P[3].x * b3 + P[2].x * b2 + P[0].x * b0 + P[1].x * b1);
            const int32_t y = static_cast<int32_t>(P[3].y * b3 + P[2].y * b2 + P[0].y * b0 + P[1].y * b1);
            if ((x == nLastX && y == nLastY) || x < 0 || y < 0 || x >= W || y >= H)
                continue;
            rImage.Set(static_cast<uint32_t>(x), static_cast<uint32_t>(y), uValue);
            nLastX = x;
            nLastY = y;
        }
    }
    // The seed search needs the finished outline, because it rejects pixels that already hold the
    // value. Without a seed only the outline is drawn.
    FindSeed(rImage, uValue);
    if (m_bHasSeed && m_nSeedX >= 0 && m_nSeedY >= 0 && m_nSeedX < W && m_nSeedY < H &&
        rImage.Get(static_cast<uint32_t>(m_nSeedX), static_cast<uint32_t>(m_nSeedY)) != uValue)
        FloodFill(rImage, m_nSeedX, m_nSeedY, uValue);
}

// Looks for a point inside the outline. Each joint J forms a triangle with the joints before and
// after it, and the point where two medians meet, its centroid, is the candidate. A (0,0), J
// (30,60) and B (60,0) give key -3600 and the seed (30,20).
void MaskShapeRasteriser::FindSeed(const MaskImage& rImage, uint8_t uValue)
{
    m_bHasSeed = false;
    const int32_t W = static_cast<int32_t>(rImage.GetWidth()), H = static_cast<int32_t>(rImage.GetHeight());
    const uint32_t CP = m_uControlPoints;
    uint32_t uCandidates = 0;
    float fBestKey = 0.0f;
    for (uint32_t i = 3; i + 4 < CP && uCandidates < kMaxControlPoints; i += 4)
    {
        const Vec& A = m_Control[i - 3];
        const Vec& J = m_Control[i];
        const Vec& B = m_Control[i + 4];
        const float key = F((static_cast<double>(A.x) - B.x) * (static_cast<double>(J.y) - B.y) -
                            (static_cast<double>(A.y) - B.y) * (static_cast<double>(J.x) - B.x));
        // A negative key is a clockwise turn with y upwards; on a clockwise outline that is a
        // corner bulging outwards, whose triangle lies on the inner side. The key is twice the
        // signed area, so the smallest key belongs to the largest triangle.
        if (!(key < 0.0f))
            continue;
        bool bChordCrosses = false;
        // A chord that cuts the polygon would mean that another part of the outline reaches into
        // the triangle, so its centroid might lie outside.
        for (uint32_t j = 0; j + 1 < CP && !bChordCrosses; ++j)
            bChordCrosses = SegmentsCross(A, B, m_Control[j], m_Control[j + 1], nullptr);
        if (bChordCrosses)
            continue;
        const Vec M = {F((static_cast<double>(A.x) + B.x) * 0.5), F((static_cast<double>(A.y) + B.y) * 0.5)};
        const Vec Nn = {F((static_cast<double>(J.x) + B.x) * 0.5), F((static_cast<double>(J.y) + B.y) * 0.5)};
        Vec at = {};
        if (!SegmentsCross(J, M, A, Nn, &at))
            continue;
        const int32_t x = static_cast<int32_t>(at.x), y = static_cast<int32_t>(at.y);
        if (x < 0 || y < 0 || x >= W || y >= H || rImage.Get(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) == uValue)
            continue;
        // Candidates sorted stably by key: the first of the smallest wins.
        if (uCandidates == 0 || key < fBestKey)
        {
            fBestKey = key;
            m_nSeedX = x;
            m_nSeedY = y;
            m_bHasSeed = true;
        }
        ++uCandidates;
    }
}

// Spreads to all connected pixels that differ from the value, so the outline, and anything drawn
// earlier with the same value, acts as the wall. The queue takes the place of recursion.
void MaskShapeRasteriser::FloodFill(MaskImage& rImage, int32_t x, int32_t y, uint8_t uValue)
{
    m_pQueue->Clear();
    FillSpan(rImage, x, y, uValue);
    FillQueue::Entry e = {};
    while (m_pQueue->Pop(&e))
        FillSpan(rImage, e.x, e.y, uValue);
}

void MaskShapeRasteriser::FillSpan(MaskImage& rImage, int32_t x, int32_t y, uint8_t uValue)
{
    const int32_t W = static_cast<int32_t>(rImage.GetWidth()), H = static_cast<int32_t>(rImage.GetHeight());
    if (x < 0 || y < 0 || x >= W || y >= H)
        return;
    uint8_t* pRow = rImage.Row(static_cast<uint32_t>(y));
    // The same pixel can be queued from several spans; whichever comes late ends here.
    if (pRow[x] == uValue)
        return;
    pRow[x] = uValue;
    int32_t nLeft = x, nRight = x;
    // At x 0 the loop starts on the pixel just set and stops at once, so no index below 0 is read.
    // The loop to the right does the same at the last column.
    for (int32_t p = x > 0 ? x - 1 : 0; pRow[p] != uValue; --p)
    {
        pRow[p] = uValue;
        nLeft = p;
        if (p == 0)
            break;
    }
    for (int32_t p = x + 1 < W ? x + 1 : W - 1; pRow[p] != uValue; ++p)
    {
        pRow[p] = uValue;
        nRight = p;
        if (p == W - 1)
            break;
    }
    // The outermost rows, 0 and H - 1, are not entered from their neighbours, so the fill stops
    // one row short of the top and bottom.
    const uint8_t* pUp = y + 1 < H - 1 ? rImage.Row(static_cast<uint32_t>(y + 1)) : nullptr;
    const uint8_t* pDown = y - 1 > 0 ? rImage.Row(static_cast<uint32_t>(y - 1)) : nullptr;
    for (int32_t p = nLeft; p <= nRight; ++p)
    {
        if (pUp && pUp[p] != uValue)
            m_pQueue->Push(p, y + 1, 0);
        if (pDown && pDown[p] != uValue)
            m_pQueue->Push(p, y - 1, 0);
    }
    m_pQueue->Push(nLeft, y, 0);
}

// Flips each pixel that matches fewer than four of its eight neighbours. A pixel on a straight
// edge matches five and stays, while the corner of a large square matches three and goes. Changes
// are made in place, so pixels further on see the earlier flips of the same pass, and the scan
// order affects the result. The outermost pixels are left alone because they lack a full set of
// neighbours.
uint32_t MaskShapeRasteriser::RemoveIsolatedPixels(MaskImage& rImage)
{
    const uint32_t W = rImage.GetWidth(), H = rImage.GetHeight();
    uint32_t uFlipped = 0;
    for (uint32_t y = 1; y + 1 < H; ++y)
    {
        uint8_t* pRow = rImage.Row(y);
        const uint8_t* pUp = rImage.Row(y + 1);
        const uint8_t* pDown = rImage.Row(y - 1);
        for (uint32_t x = 1; x + 1 < W; ++x)
        {
            const uint8_t v = pRow[x];
            // Most pixels lie inside uniform areas: four equal neighbours
            // settle them.
            uint32_t n = (pRow[x - 1] == v) + (pRow[x + 1] == v) + (pUp[x] == v) + (pDown[x] == v);
            if (n < 4)
            {
                n += (pUp[x - 1] == v) + (pUp[x + 1] == v) + (pDown[x - 1] == v) + (pDown[x + 1] == v);
                if (n < 4)
                {
                    pRow[x] = v == 0 ? 0xFF : 0x00;
                    ++uFlipped;
                }
            }
        }
    }
    return uFlipped;
}
