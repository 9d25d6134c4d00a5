// The read-only questions asked of a span array in pixel coordinates. The
// vertical scans treat a node as the interval between its start and end rows,
// and each one states which boundary row counts as inside: callers depend on
// these rules (a grub standing on a span's first row, a ray stopping at its
// last), so they are kept exactly.
#include "landscape/SpanArray.h"

#include <initializer_list>

#include "xbase/XDebug.h"

// Finds solid and free rows in a map where each column owns a run of nodes in one shared node
// array. The point, ray and rectangle queries fetch that run here, then walk it in row order, and
// their early exits rely on that order. An empty or out-of-range run comes back as null and zero,
// so callers that ignore the result simply loop zero times. The circle and shape tests break their
// outline into vertical rays and pass them to FirstSolidDownClamped, which trims each to the map
// before FirstSolidDown scans it.
bool SpanArray::ColumnNodes(uint32_t x, const SpanNode** ppNodes, uint32_t* pnCount) const
{
    const SpanLine& rLine = GetLine(x);
    *pnCount = 0;
    *ppNodes = nullptr;
    if (rLine.NumSpans == 0)
        return false;
    if (!QOR_CHECK(static_cast<uint32_t>(rLine.SpanIndex) + rLine.NumSpans <= m_NumNodes,
                   "Attempt to access outside span node array"))
        return false;
    *ppNodes = LineNodes(rLine);
    *pnCount = rLine.NumSpans;
    return true;
}

// The callers loop up to but not including endx, yet endx must itself be a valid column here.
// Equal start and end values pass.
void SpanArray::CheckRectArguments(uint32_t x, uint32_t y, uint32_t endx, uint32_t endy) const
{
    QOR_CHECK(x < m_NumLines, "Invalid start x position");
    QOR_CHECK(endx < m_NumLines, "Invalid end x position");
    QOR_CHECK(x <= endx, "Start x cannot be less than end x position");
    QOR_CHECK(y <= endy, "Start y cannot be less than end y position");
}

// Both boundary rows belong to the node here: a span 10..20 is found at y 10 and at y 20.
const SpanNode* SpanArray::GetNodeAt(uint32_t x, uint32_t y) const
{
    if (m_NumLines == 0)
        return nullptr;
    QOR_CHECK(x < m_NumLines, "x coordinate is outside valid area");
    QOR_CHECK(y < m_MaxLineLength, "y coordinate is outside valid area");
    const SpanNode* pNodes = nullptr;
    uint32_t nCount = 0;
    ColumnNodes(x, &pNodes, &nCount);
    for (uint32_t n = 0; n < nCount; ++n)
        if (pNodes[n].Start() <= y && y <= pNodes[n].End())
            return &pNodes[n];
    return nullptr;
}

bool SpanArray::IsIndestructibleAt(uint32_t x, uint32_t y) const
{
    const SpanNode* pNode = GetNodeAt(x, y);
    // Tests a single bit, so elements 2, 3 and 6 all match. Where there is no node the answer is
    // false.
    return pNode && (pNode->Element() & 2);
}

// Returns y itself when y lies strictly inside a span, otherwise the start of the next span below
// if it comes before y + uLength, else -1. With a span 10..20, y 5 and length 5 give -1, while
// length 6 gives 10.
int32_t SpanArray::FirstSolidDown(uint16_t x, uint16_t y, uint16_t uLength) const
{
    QOR_CHECK(x < m_NumLines, "Invalid x coordinate");
    const SpanNode* pNodes = nullptr;
    uint32_t nCount = 0;
    if (!ColumnNodes(x, &pNodes, &nCount))
        return -1;
    uint32_t uLimit = static_cast<uint16_t>(y + uLength);
    for (uint32_t n = 0; n < nCount; ++n)
    {
        uint32_t uStart = pNodes[n].Start();
        uint32_t uEnd = pNodes[n].End();
        if (uStart > y)
            return uStart < uLimit ? static_cast<int32_t>(uStart) : -1;
        // A span starting exactly at y is passed over and the scan goes on to the next one. Inside
        // a span the length plays no part, so even a zero-length ray hits.
        if (uEnd > y && uStart < y)
            return y;
    }
    return -1;
}

int32_t SpanArray::FirstSolidDownClamped(int32_t x, int32_t y, int32_t nLength) const
{
    if (x < 0 || x >= static_cast<int32_t>(m_NumLines))
        return -1;
    if (y < 0)
    {
        // The rows above the map are taken off the length: y -3 with length 10 becomes y 0 with
        // length 7.
        nLength += y;
        if (nLength <= 0)
            return -1;
        y = 0;
    }
    if (y >= static_cast<int32_t>(m_MaxLineLength))
        return -1;
    if (nLength > static_cast<int32_t>(m_MaxLineLength) - y)
        nLength = static_cast<int32_t>(m_MaxLineLength) - y;
    // A zero length is still passed on, because it reports a hit when y is strictly inside a span.
    if (nLength < 0)
        nLength = 0;
    return FirstSolidDown(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(nLength));
}

// Walks the spans from the bottom up. The end row counts as solid from here, unlike in
// FirstSolidDown: with a span 10..20, y 20 returns 20, and y 10 moves on to the spans above.
int32_t SpanArray::FirstSolidUp(uint16_t x, uint16_t y, uint16_t uLength) const
{
    QOR_CHECK(y >= uLength, "End of ray must not be negative");
    int32_t nLimit = static_cast<int32_t>(y) - static_cast<int32_t>(uLength);
    QOR_CHECK(x < m_NumLines, "Invalid x coordinate");
    const SpanNode* pNodes = nullptr;
    uint32_t nCount = 0;
    if (!ColumnNodes(x, &pNodes, &nCount))
        return -1;
    for (uint32_t n = nCount; n-- > 0;)
    {
        int32_t nStart = static_cast<int32_t>(pNodes[n].Start());
        int32_t nEnd = static_cast<int32_t>(pNodes[n].End());
        // The limit row is excluded: from y 25 a span ending at 20 is missed with length 5 and
        // found with length 6.
        if (nEnd < y)
            return nEnd > nLimit ? nEnd : -1;
        if (nStart < y)
            return y;
    }
    return -1;
}

int32_t SpanArray::FirstFreeUp(uint16_t x, uint16_t y, uint16_t uLength) const
{
    QOR_CHECK(y >= uLength, "End of ray must not be negative");
    int32_t nLimit = static_cast<int32_t>(y) - static_cast<int32_t>(uLength);
    QOR_CHECK(x < m_NumLines, "Invalid x coordinate");
    const SpanNode* pNodes = nullptr;
    uint32_t nCount = 0;
    int32_t nY = y;
    if (!ColumnNodes(x, &pNodes, &nCount))
        return nY;
    // Moving up out of a span continues with the spans above it: the ones
    // below all start below the new position.
    for (uint32_t n = nCount; n-- > 0;)
    {
        int32_t nStart = static_cast<int32_t>(pNodes[n].Start());
        int32_t nEnd = static_cast<int32_t>(pNodes[n].End());
        if (nEnd < nY)
            return nY;
        if (nStart >= nY)
            continue;
        // The span must start below the limit row for the ray to get out. From y 15 in a span
        // 10..20, length 5 gives -1 and length 6 gives 9.
        if (nStart <= nLimit || nStart < 1)
            return -1;
        nY = nStart - 1;
    }
    return nY;
}

int32_t SpanArray::FirstFreeDown(uint16_t x, uint16_t y, uint16_t uLength) const
{
    uint32_t uLimit = static_cast<uint16_t>(y + uLength);
    QOR_CHECK(x < m_NumLines, "Invalid x coordinate");
    const SpanNode* pNodes = nullptr;
    uint32_t nCount = 0;
    uint32_t uY = y;
    if (!ColumnNodes(x, &pNodes, &nCount))
        return static_cast<int32_t>(uY);
    for (uint32_t n = 0; n < nCount; ++n)
    {
        uint32_t uStart = pNodes[n].Start();
        uint32_t uEnd = pNodes[n].End();
        // The end row counts as free and the start row as solid, so a span 10..20 holds y 10 but
        // not y 20.
        if (uEnd <= uY)
            continue;
        if (uStart > uY)
            return static_cast<int32_t>(uY);
        if (uLimit <= uEnd)
            return -1;
        // Continues from the end row, so a span that starts there is crossed as well: 10..20
        // followed by 20..25 leads to 25.
        uY = uEnd;
    }
    return static_cast<int32_t>(uY);
}

int32_t SpanArray::SolidDepthAbove(uint16_t x, uint16_t yTop, uint16_t y) const
{
    QOR_CHECK(x < m_NumLines, "Invalid x coordinate");
    const SpanNode* pNodes = nullptr;
    uint32_t nCount = 0;
    int32_t nSum = 0;
    if (!ColumnNodes(x, &pNodes, &nCount))
        return 0;
    for (uint32_t n = 0; n < nCount; ++n)
    {
        int32_t nStart = static_cast<int32_t>(pNodes[n].Start());
        int32_t nEnd = static_cast<int32_t>(pNodes[n].End());
        if (nEnd < y)
        {
            // A span that ends above y adds end minus start, so 10..20 adds 10.
            nSum += nEnd - nStart;
            continue;
        }
        if (yTop < nStart)
            nSum += y - nStart;
        break;
    }
    return nSum;
}

// Rows are half-open at both ends: a span ending at y or starting at endy does not hit. pColumn is
// written for each column tried, pRow only on a hit.
bool SpanArray::RectHit(uint32_t x, uint32_t y, uint32_t endx, uint32_t endy, int32_t* pColumn, int32_t* pRow) const
{
    CheckRectArguments(x, y, endx, endy);
    for (uint32_t c = x; c < endx; ++c)
    {
        *pColumn = static_cast<int32_t>(c);
        const SpanNode* pNodes = nullptr;
        uint32_t nCount = 0;
        ColumnNodes(c, &pNodes, &nCount);
        for (uint32_t n = 0; n < nCount; ++n)
        {
            // Nodes are in row order: once one starts at or below endy, so
            // do the rest.
            if (pNodes[n].Start() >= endy)
                break;
            if (pNodes[n].End() > y)
            {
                *pRow = static_cast<int32_t>(pNodes[n].Start() > y ? pNodes[n].Start() : y);
                return true;
            }
        }
    }
    return false;
}

// Chains touching spans from y downwards. For rows 10 to 30, spans 8..20 and 20..32 carry the
// reach to 32, but if the second starts at 21 the reach stays at 20 and that row is reported.
bool SpanArray::RectFullySolid(uint32_t x, uint32_t y, uint32_t endx, uint32_t endy, int32_t* pColumn, int32_t* pRow) const
{
    CheckRectArguments(x, y, endx, endy);
    for (uint32_t c = x; c < endx; ++c)
    {
        *pColumn = static_cast<int32_t>(c);
        uint32_t uReach = y;
        const SpanNode* pNodes = nullptr;
        uint32_t nCount = 0;
        ColumnNodes(c, &pNodes, &nCount);
        // The End() >= y test keeps out spans wholly above the rectangle, which would otherwise
        // pull the reach back above y.
        for (uint32_t n = 0; n < nCount; ++n)
            if (pNodes[n].End() >= y && pNodes[n].Start() <= endy && pNodes[n].Start() <= uReach)
                uReach = pNodes[n].End();
        *pRow = static_cast<int32_t>(uReach);
        if (uReach < endy)
            return false;
    }
    return true;
}

// Tries columns outwards from the centre, right before left, so the reported hit is in a column
// nearest to cx. The arc table must be initialised first.
bool SpanArray::CircleHit(int32_t cx, int32_t cy, int32_t nRadius, int32_t* pColumn, int32_t* pRow) const
{
    QOR_CHECK(ms_bInitialisedArc, "Arc array has not been initialised");
    if (nRadius <= 0)
        return false;
    float fScale = static_cast<float>(nRadius) / 128.0f;
    float fSum = 0.0f;
    for (int32_t i = 0; i < nRadius; ++i)
    {
        // Stops only when both sides have left the map. A single column outside is rejected by the
        // clamped ray.
        if (cx - i < 0 && cx + i >= static_cast<int32_t>(m_NumLines))
            break;
        int32_t nIndex = static_cast<int32_t>(fSum);
        nIndex = nIndex < 0 ? 0 : (nIndex > static_cast<int32_t>(kArcResolution - 1) ? kArcResolution - 1 : nIndex);
        int32_t nHalf = static_cast<int32_t>(static_cast<float>(ms_uArc[nIndex]) * fScale);
        for (int32_t c : {cx + i, cx - i})
        {
            int32_t nRow = FirstSolidDownClamped(c, cy - nHalf, 2 * nHalf);
            if (nRow != -1)
            {
                *pColumn = c;
                *pRow = nRow;
                return true;
            }
        }
        // Steps through the table in inverse proportion to the radius: radius 64 gives scale 0.5,
        // so column i reads entry 2i.
        fSum = fSum + 1.0f / fScale;
    }
    return false;
}

// Centres this array on (cx, cy) and casts each of its spans as a ray into rTarget. Ten columns at
// cx 100 begin at column 95. The hit is in rTarget's coordinates, and both outputs are untouched
// on a miss.
bool SpanArray::ShapeHit(const SpanArray& rTarget, int32_t cx, int32_t cy, int32_t* pColumn, int32_t* pRow) const
{
    int32_t x0 = cx - m_NumLines / 2;
    int32_t y0 = cy - m_MaxLineLength / 2;
    for (uint32_t i = 0; i < m_NumLines; ++i)
    {
        const SpanNode* pNodes = nullptr;
        uint32_t nCount = 0;
        ColumnNodes(i, &pNodes, &nCount);
        for (uint32_t n = 0; n < nCount; ++n)
        {
            int32_t c = x0 + static_cast<int32_t>(i);
            int32_t nTop = y0 + static_cast<int32_t>(pNodes[n].Start());
            int32_t nLength = static_cast<int32_t>(pNodes[n].End()) - static_cast<int32_t>(pNodes[n].Start());
            int32_t nRow = rTarget.FirstSolidDownClamped(c, nTop, nLength);
            if (nRow != -1)
            {
                *pColumn = c;
                *pRow = nRow;
                return true;
            }
        }
    }
    return false;
}
