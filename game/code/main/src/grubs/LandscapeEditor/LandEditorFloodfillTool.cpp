/*
 * Spreads a change from the cursor through connected column runs, using an explicit stack instead
 * of recursion. Press filters and mirrors the request; Fill finds the first run with RunAt, then
 * pops seeds, stages each run in m_Edit and lets PushNeighbourRuns search the columns on both
 * sides, until one Commit ends the edit. The helpers read the kind, limits, height map and
 * background level that Fill stores in members, so they depend on Fill having set these first. A
 * run is identified by its column and its top row after clipping to the limits, and every place
 * that computes that top must agree.
 */
#include "grubs/LandscapeEditor/LandEditorFloodfillTool.h"

#include <algorithm>
#include <cstring>

#include "grubs/Landscape3D/Landscape3D.h"
#include "landscape/BaseLandscape.h"
#include "landscape/SpanArray.h"
#include "xbase/XDebug.h"

namespace
{
// 1,536 x 768 / 64 = 18,432 words, with no pixel left over.
constexpr uint32_t kWordsPerFill = LandEditorFloodfillTool::kMaxColumns * LandEditorFloodfillTool::kMaxRows / 64;

// The committed nodes of column x.
uint32_t ColumnNodes(const SpanArray& rSpans, int32_t x, const SpanNode** ppNodes)
{
    const SpanLine& rLine = rSpans.GetLine(static_cast<uint32_t>(x));
    // A line whose nodes would run past the node array counts as having none, so the column reads
    // as entirely not solid instead of being read out of bounds.
    if (static_cast<uint32_t>(rLine.SpanIndex) + rLine.NumSpans > rSpans.GetNumNodes())
    {
        *ppNodes = nullptr;
        return 0;
    }
    *ppNodes = rSpans.LineNodes(rLine);
    return rLine.NumSpans;
}

// Whether a solid node belongs to the area of kind 1, 2 or 3.
bool SolidMember(int32_t nKind, const SpanNode& rNode)
{
    const bool bIndestructible = (rNode.Element() & SpanArray::kElement_Indestructible) != 0;
    return nKind == 1 || (nKind == 2 && !bIndestructible) || (nKind == 3 && bIndestructible);
}

// The intervals of one column that belong to the area of kinds 0 to 3, in
// row order: the gaps between the nodes for kind 0, the touching member
// nodes merged for the others. Calls fn(top, bottom) for each; fn returns
// false to stop.
template <typename Fn>
void ForEachSpanInterval(const SpanNode* pNodes, uint32_t nNodes, int32_t nKind, int32_t H, Fn fn)
{
    if (nKind == 0)
    {
        // nNext is the first row not yet covered by a node. With nodes 10..20 and 30..40 and H =
        // 50 the gaps are 0..9, 21..29 and 41..49.
        int32_t nNext = 0;
        for (uint32_t i = 0; i < nNodes; ++i)
        {
            const int32_t s = static_cast<int32_t>(pNodes[i].Start());
            if (s > nNext && !fn(nNext, s - 1))
                return;
            // The maximum keeps nNext from moving back if a node ends above an earlier one.
            nNext = std::max(nNext, static_cast<int32_t>(pNodes[i].End()) + 1);
        }
        if (nNext <= H - 1)
            fn(nNext, H - 1);
        return;
    }
    uint32_t i = 0;
    while (i < nNodes)
    {
        if (!SolidMember(nKind, pNodes[i]))
        {
            ++i;
            continue;
        }
        const int32_t nTop = static_cast<int32_t>(pNodes[i].Start());
        int32_t nBottom = static_cast<int32_t>(pNodes[i].End());
        ++i;
        // Touching members must become one interval, because the fill only looks sideways for
        // neighbours: nodes 10..20 and 21..30 give 10..30, and reported apart the second could be
        // missed. A node of the other sort between them ends the run.
        while (i < nNodes && SolidMember(nKind, pNodes[i]) && static_cast<int32_t>(pNodes[i].Start()) <= nBottom + 1)
        {
            nBottom = std::max(nBottom, static_cast<int32_t>(pNodes[i].End()));
            ++i;
        }
        if (!fn(nTop, std::min(nBottom, H - 1)))
            return;
    }
}
} // namespace

LandEditorFloodfillTool::LandEditorFloodfillTool()
    : m_pStack(new Seed[kStackSize]), m_pTaken(new uint64_t[kWordsPerFill]),
      m_pMember(new uint8_t[static_cast<size_t>(kMaxColumns) * kMaxRows]), m_pColumnReady(new uint8_t[kMaxColumns]())
{
}

LandEditorFloodfillTool::~LandEditorFloodfillTool() = default;

void LandEditorFloodfillTool::SetPosition(const XVector2f& v)
{
    m_vPosition = v;
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    const float W = pLand ? pLand->GetWorldWidth() : 768.0f;
    const float H = pLand ? pLand->GetWorldHeight() : 384.0f;
    // Both edges count as inside; a position exactly on the far edge may still be turned down
    // later by the column and row limits.
    m_bInside = v.x >= 0.0f && v.x <= W && v.y >= 0.0f && v.y <= H;
}

int32_t LandEditorFloodfillTool::ChooseKind(bool bDraw, bool bErase, bool bBackground, bool bIndestructible)
{
    // Draw wins when both buttons are held, since each choice below tests bDraw first.
    if (!bDraw && !bErase)
        return -1;
    if (bIndestructible)
        return bDraw ? 2 : 3;
    if (bBackground)
        return bDraw ? 4 : 5;
    return bDraw ? 0 : 1;
}

bool LandEditorFloodfillTool::AreRebuildsQueued()
{
    const Landscape3D* pLand3D = Landscape3D::GetSelf();
    return pLand3D && (!pLand3D->GetHeightDirty().empty() || !pLand3D->GetImageDirty().empty() ||
                       !pLand3D->GetSmoothDirty().empty());
}

bool LandEditorFloodfillTool::RunAt(int32_t x, int32_t y, int32_t* pTop, int32_t* pBottom) const
{
    // This test also keeps x and y within the arrays indexed below.
    if (x < m_Limits.nMinColumn || x > m_Limits.nMaxColumn || y < m_Limits.nMinRow || y > m_Limits.nMaxRow)
        return false;
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    const SpanNode* pNodes = nullptr;
    const uint32_t nNodes = ColumnNodes(pLand->GetCollisionMap(), x, &pNodes);
    const int32_t H = LandEditorTerrainEdit::MapHeight();
    bool bFound = false;
    int32_t nTop = 0, nBottom = 0;
    // Kinds 4 and 5 lie in the gaps between the nodes, like kind 0.
    ForEachSpanInterval(pNodes, nNodes, m_nKind >= 4 ? 0 : m_nKind, H, [&](int32_t a, int32_t b) {
        // Intervals come in row order, so the first one that ends at or below row y settles it:
        // either it holds y, or y lies between two intervals and is no member.
        if (b < y)
            return true;
        if (a <= y)
        {
            nTop = a;
            nBottom = b;
            bFound = true;
        }
        return false;
    });
    if (!bFound)
        return false;
    if (m_nKind >= 4)
    {
        // The height map within the gap (read once per column).
        const uint8_t* pMember = MemberColumn(x);
        // Fill clears the flags of runs it has changed, so a seed in such a run is turned down
        // here.
        if (!pMember[y])
            return false;
        int32_t a = y, b = y;
        const int32_t nLo = std::max(nTop, m_Limits.nMinRow), nHi = std::min(nBottom, m_Limits.nMaxRow);
        while (a > nLo && pMember[a - 1])
            --a;
        while (b < nHi && pMember[b + 1])
            ++b;
        *pTop = a;
        *pBottom = b;
        return true;
    }
    *pTop = std::max(nTop, m_Limits.nMinRow);
    *pBottom = std::min(nBottom, m_Limits.nMaxRow);
    return *pTop <= *pBottom;
}

uint8_t* LandEditorFloodfillTool::MemberColumn(int32_t x) const
{
    // Columns lie kMaxRows apart whatever the map's height, so a column's flags are contiguous and
    // Fill can clear a run with one memset.
    uint8_t* pMember = &m_pMember[static_cast<size_t>(x) * kMaxRows];
    if (m_pColumnReady[x])
        return pMember;
    // Kinds 4 and 5 read the height map, a row apart for each pixel of the
    // column: once, into the column's flags, which the fill then keeps.
    const bool bAbove = m_nKind == 5;
    const int32_t H = LandEditorTerrainEdit::MapHeight();
    for (int32_t r = 0; r < H; ++r)
    {
        // The height map's rows run the opposite way to the span rows: with H = 768, row 0 is read
        // from map row 767. The mask leaves the top bit out of the comparison.
        const float V = static_cast<float>(m_pFront[static_cast<size_t>(H - 1 - r) * kMaxColumns + x] & 0x7FFF);
        pMember[r] = (bAbove ? V >= m_fBackLevel : V < m_fBackLevel) ? 1 : 0;
    }
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    const SpanNode* pNodes = nullptr;
    const uint32_t nNodes = ColumnNodes(pLand->GetCollisionMap(), x, &pNodes);
    // Solid rows are struck out afterwards, so a set flag means both not solid and on the right
    // side of the level.
    for (uint32_t n = 0; n < nNodes; ++n)
        for (int32_t r = static_cast<int32_t>(pNodes[n].Start());
             r <= std::min(static_cast<int32_t>(pNodes[n].End()), H - 1); ++r)
            pMember[r] = 0;
    m_pColumnReady[x] = 1;
    return pMember;
}

bool LandEditorFloodfillTool::IsMember(int32_t x, int32_t y) const
{
    int32_t a = 0, b = 0;
    return RunAt(x, y, &a, &b);
}

bool LandEditorFloodfillTool::Take(int32_t x, int32_t nTop)
{
    // Bits run down each column: x = 2, top = 5 is bit 1,541, which is bit 5 of word 24.
    const size_t uBit = static_cast<size_t>(x) * kMaxRows + static_cast<size_t>(nTop);
    uint64_t& rWord = m_pTaken[uBit >> 6];
    const uint64_t uMask = uint64_t{1} << (uBit & 63);
    if (rWord & uMask)
        return false;
    rWord |= uMask;
    return true;
}

void LandEditorFloodfillTool::PushNeighbourRuns(int32_t x, int32_t nTop, int32_t nBottom)
{
    if (x < m_Limits.nMinColumn || x > m_Limits.nMaxColumn)
        return;
    auto push = [&](int32_t a) {
        if (!Take(x, a))
            return;
        // Runs in a column are at least one row apart, so 768 rows hold at most 384 of them, and
        // Take lets each through once; the stack size follows from that.
        if (!QOR_CHECK(m_nStack < kStackSize, "m_nStack < kStackSize"))
            return;
        m_pStack[m_nStack++] = {static_cast<uint16_t>(x), static_cast<uint16_t>(a)};
        m_nPeak = std::max(m_nPeak, m_nStack);
    };
    if (m_nKind >= 4)
    {
        const uint8_t* pMember = MemberColumn(x);
        const int32_t nLo = std::max(nTop, m_Limits.nMinRow), nHi = std::min(nBottom, m_Limits.nMaxRow);
        for (int32_t y = nLo; y <= nHi; ++y)
        {
            // Only the first row of each run within the touched range goes on, so one run gives
            // one seed here.
            if (!pMember[y] || (y > nLo && pMember[y - 1]))
                continue;
            // A run's top may lie above the rows it touches.
            int32_t a = y;
            // Climbing to the real top gives the run the same key whichever neighbour finds it. A
            // run 5..20 touched at rows 10..12 is taken as 5; keyed as 10 it could be pushed a
            // second time.
            while (a > m_Limits.nMinRow && pMember[a - 1])
                --a;
            push(a);
        }
        return;
    }
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    const SpanNode* pNodes = nullptr;
    const uint32_t nNodes = ColumnNodes(pLand->GetCollisionMap(), x, &pNodes);
    ForEachSpanInterval(pNodes, nNodes, m_nKind, LandEditorTerrainEdit::MapHeight(), [&](int32_t a, int32_t b) {
        if (b < nTop)
            return true;
        if (a > nBottom)
            return false;
        // The top is clipped before Take, as RunAt clips it, so the starting run and its later
        // rediscovery share one key.
        a = std::max(a, m_Limits.nMinRow);
        b = std::min(b, m_Limits.nMaxRow);
        // Tested again because clipping may have emptied the interval or moved it off the touched
        // rows.
        if (a <= b && a <= nBottom && b >= nTop)
            push(a);
        return true;
    });
}

bool LandEditorFloodfillTool::Fill(int32_t nKind)
{
    m_nPeak = 0;
    m_nRuns = 0;
    if (!QOR_CHECK(nKind >= 0 && nKind < kNumKinds, "0 && \"Attempt to use unsupported floodfill type!\""))
        return false;
    BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!m_bInside || !pLand)
        return false;
    m_nKind = nKind;
    Landscape3D* pLand3D = Landscape3D::GetSelf();
    m_pFront = pLand3D ? pLand3D->GetFrontMap() : nullptr;
    // The level as the maps hold it: the fills write it as a 16-bit value.
    m_fBackLevel = pLand3D ? static_cast<float>(static_cast<uint16_t>(pLand3D->GetBackLayerValue())) : 0.0f;
    if (nKind >= 4 && !m_pFront)
        return false;
    // Only the ready flags need clearing; MemberColumn rewrites a column's member bytes when it is
    // first asked for.
    std::memset(m_pColumnReady.get(), 0, kMaxColumns);
    const int32_t W = LandEditorTerrainEdit::MapWidth(), H = LandEditorTerrainEdit::MapHeight();
    const int32_t x = LandEditorTerrainEdit::WorldToColumn(m_vPosition.x);
    const int32_t y = std::max(LandEditorTerrainEdit::WorldToRow(m_vPosition.y), 0);
    // An island keeps 4 pixels clear at its sides and top, as the brush.
    m_Limits = LandEditorTerrainEdit::StrokeLimits(m_bCavern);
    // Clipping to the map's own size keeps every later row and column index on the map.
    m_Limits.nMaxRow = std::min(m_Limits.nMaxRow, H - 1);
    m_Limits.nMaxColumn = std::min(m_Limits.nMaxColumn, W - 1);
    int32_t nTop = 0, nBottom = 0;
    // Checked before Begin, so a click on a pixel outside the kind's area opens no edit.
    if (!RunAt(x, y, &nTop, &nBottom))
        return false;
    if (!m_Edit.Begin())
        return false;
    std::memset(m_pTaken.get(), 0, sizeof(uint64_t) * kWordsPerFill);
    m_nStack = 0;
    // The starting run is marked by hand, or its neighbours would push it again.
    Take(x, nTop);
    m_pStack[m_nStack++] = {static_cast<uint16_t>(x), static_cast<uint16_t>(nTop)};
    m_nPeak = 1;
    // Indexed by kind, so the order must match the kinds' numbering.
    static constexpr LandEditorRunOp kOps[kNumKinds] = {
        LandEditorRunOp::AddLand,        LandEditorRunOp::PushBack,       LandEditorRunOp::Indestructible,
        LandEditorRunOp::Destructible,   LandEditorRunOp::FillBackground, LandEditorRunOp::ClearBackground};
    while (m_nStack)
    {
        const Seed seed = m_pStack[--m_nStack];
        int32_t a = 0, b = 0;
        // A seed holds only the run's top row; its bottom is found again here.
        if (!RunAt(seed.x, seed.y, &a, &b))
            continue;
        m_Edit.ApplyRun(seed.x, a, b, kOps[nKind]);
        // Changed rows stop being members, so the neighbouring columns do not find this run again.
        if (nKind >= 4)
            std::memset(&m_pMember[static_cast<size_t>(seed.x) * kMaxRows + static_cast<size_t>(a)], 0,
                        static_cast<size_t>(b - a + 1));
        ++m_nRuns;
        PushNeighbourRuns(seed.x - 1, a, b);
        PushNeighbourRuns(seed.x + 1, a, b);
    }
    return m_Edit.Commit();
}

bool LandEditorFloodfillTool::Press(int32_t nKind, bool bMirror)
{
    // Tested once for the whole press: the first fill queues rebuilds itself, and a second test
    // would block the mirrored fill.
    if (nKind < 0 || AreRebuildsQueued())
        return false;
    bool bChanged = Fill(nKind);
    if (bMirror)
    {
        const XVector2f vKept = m_vPosition;
        const BaseLandscape* pLand = BaseLandscape::GetInstance();
        // On a land 768 wide, x = 100 mirrors to x = 668.
        SetPosition({(pLand ? pLand->GetWorldWidth() : 768.0f) - vKept.x, vKept.y});
        // Fill stands first so that it runs even when the first fill already changed something.
        bChanged = Fill(nKind) || bChanged;
        // Going through SetPosition restores the inside flag along with the position.
        SetPosition(vKept);
    }
    return bChanged;
}
