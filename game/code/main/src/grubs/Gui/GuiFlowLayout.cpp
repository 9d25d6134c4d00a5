#include "grubs/Gui/GuiFlowLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "xbase/XDebug.h"

namespace Gui
{
namespace
{
constexpr float kBreakCost = 10000.0f;
// The least a page break adds to the break that ends its page's last line:
// the page's own 10000 and the square of the height left, less the step a
// paragraph's page break does not take.
constexpr double kPageExtra = 9999.0;
constexpr double kNone = std::numeric_limits<double>::infinity();
constexpr float kNoneF = std::numeric_limits<float>::infinity();

inline float UsableWidth(const FlowCorners& corners, float fWidth, float fHeight, float fBottom, float fTop)
{
    if (fBottom > fHeight || fTop < 0.0f)
        return 0.0f;
    float u = fWidth;
    for (int c : {FlowCorners::kTopRight, FlowCorners::kTopLeft})
        if (fTop > fHeight - corners.afHeight[c])
            u -= corners.afWidth[c];
    for (int c : {FlowCorners::kBottomRight, FlowCorners::kBottomLeft})
        if (fBottom < corners.afHeight[c])
            u -= corners.afWidth[c];
    return u;
}

// An atom as the search reads it. The styles in effect at an atom are the
// last style atoms before it on every path (each path passes every atom),
// so the space width and the gap a break leaves are fixed per atom.
struct Slot
{
    uint8_t uKind = 0;
    // A word or item: width and height. A space: the font's space width
    // and the paragraph's line gap below a line that breaks at it. A
    // paragraph: the page's paragraph gap below a line it breaks.
    float fWidth = 0.0f;
    union
    {
        float fHeight = 0.0f;
        float fGap;
    };
};

// The parts of the bound of what the rest costs from a line start at an
// atom (see ComputeBounds).
struct BoundSlot
{
    // Heights set aside: the least cost of the rest (kept apart, in
    // FlowWork::rests, plus the atom's index, for the walks that read it),
    // and the least number of lines holding words up to the next page atom.
    int32_t nLines = 0;
    // Up to the next page atom: the narrowest gap, one over the least
    // height a line and its gap take, and the most lines a page holds.
    int32_t nPage = 1;
    double fLowGap = kNone, fInvUnit = 0.0;
    // The page breaks the runs of pages after the next page atom need.
    int32_t nLater = 0;
    // The lowest word up to the next page atom; the first word's height
    // when no paragraph or page atom comes first.
    float fLowHeight = kNoneF, fFirstHeight = 0.0f;
};

struct LineNode
{
    float fCost = 0.0f;
    float fTop = 0.0f;
    // The cost before the atom the line before broke at.
    float fBefore = 0.0f;
    // The line before: its node, bottom and top where it ended.
    int32_t nPrevious = -1;
    float fPreviousBottom = 0.0f, fPreviousTop = 0.0f;
    int32_t nNext = -1; // the next line start of the same atom, lower
    uint32_t uCursor = 0;
};

// A line start a walk may break to.
struct LineBreak
{
    uint32_t uCursor = 0;
    float fTop = 0.0f, fCost = 0.0f;
};

// The layout's working area, kept from one layout to the next so that a
// relayout allocates nothing.
struct FlowWork
{
    std::vector<LineBreak> breaks;
    std::vector<FlowAtom*> atoms; // and null past the end
    std::vector<Slot> slots;
    std::vector<BoundSlot> bounds;
    std::vector<double> rests;
    std::vector<LineNode> nodes;
    std::vector<int32_t> heads; // per atom: its highest line start
};

// The search taken a line at a time. Within a line the states follow one
// another without choice except at spaces (go on, break the line, break the
// page), paragraphs and pages, so only the states at which lines begin are
// kept, one per atom and line top (the styles follow from the atom), each
// walking its line to every place it may end. Every break moves forward in
// the text, so the line starts are taken in the text's order and each is
// final when taken: a dynamic program over (atom, line top). Ties go as in
// the search state by state, which takes states cheapest first and keeps
// the first of equal cost: of two equal ways to a line start, the one whose
// break was reached at the lower cost; of two equal ends, the one whose
// last atom was reached at the higher cost (the later made, taken first).
// The line tops of an atom are taken highest first, so equal texts always
// break the same way.
//
// Most line starts cannot lie on a cheapest layout. A lower bound of what
// the rest of the text must still cost from a line start (below) and the
// cost of one complete layout, found first by always taking the break with
// the least cost plus bound, let every line start whose cost plus bound is
// above that layout's be dropped: a start on a cheapest layout never is,
// nor any start from which one is reached at its least cost, so the
// layout, its cost and its ties are those of the whole program.
class LineSearch
{
public:
    struct Final
    {
        int32_t nNode = -1;
        float fCost = 0.0f, fBottom = 0.0f, fTop = 0.0f;
        float fBefore = 0.0f; // the cost before the last atom
    };

    LineSearch(FlowWork& work, float fWidth, float fHeight, const FlowCorners& corners)
        : m_Breaks(work.breaks), m_Atoms(work.atoms), m_Slots(work.slots), m_Bounds(work.bounds), m_Rests(work.rests), m_Nodes(work.nodes),
          m_Heads(work.heads),
          m_fWidth(fWidth), m_fHeight(fHeight), m_Corners(corners)
    {
    }

    Final Run(FlowAtom* pFirst)
    {
        Read(pFirst);
        ComputeBounds();
        const double fLimit = Dive();
        m_fLimit = fLimit + Tolerance(fLimit);
        m_Nodes.clear();
        m_Heads.assign(m_Slots.size(), -1);
        Insert(0, m_fHeight, 0.0f, 0.0f, -1, 0.0f, 0.0f);
        for (uint32_t c = 0; c < m_Slots.size(); ++c)
            for (int32_t k = m_Heads[c]; k != -1; k = m_Nodes[static_cast<size_t>(k)].nNext)
            {
                const LineNode node = m_Nodes[static_cast<size_t>(k)]; // a copy: Insert may move the nodes
                if (!(static_cast<double>(node.fCost) + Bound(c, node.fTop) <= m_fLimit))
                    continue;
                ++m_uExpanded;
                Walk(
                    c, node.fTop, node.fCost, node.fBefore,
                    [&](uint32_t uNext, float fTop, float fCost, float fBefore, float fBottom, float fLineTop) {
                        // Past the limit even before its page breaks: a
                        // start made there passed it at a higher cost, so
                        // this one cannot be cheaper.
                        if (static_cast<double>(fCost) + LinesBound(uNext) <= m_fLimit)
                            Insert(uNext, fTop, fCost, fBefore, k, fBottom, fLineTop);
                    },
                    [&](float fCost, float fBefore, float fBottom, float fTop) {
                        // Of equal costs, the end whose last atom was
                        // reached at the higher cost.
                        if (m_Final.nNode == -1 || fCost < m_Final.fCost ||
                            (fCost == m_Final.fCost && fBefore > m_Final.fBefore))
                            m_Final = {k, fCost, fBottom, fTop, fBefore};
                    });
            }
        return m_Final;
    }

    const LineNode& GetNode(int32_t n) const { return m_Nodes[static_cast<size_t>(n)]; }
    uint32_t GetNodeCount() const { return static_cast<uint32_t>(m_Nodes.size()); }
    // The atom a line starting with that cursor begins at: a paragraph or
    // page atom that broke it, else the cursor (null past the end).
    FlowAtom* LineStart(uint32_t uCursor) const
    {
        if (uCursor > 0)
        {
            const uint8_t uBefore = m_Slots[uCursor - 1].uKind;
            if (uBefore == kFlowAtom_Para || uBefore == kFlowAtom_Page)
                return m_Atoms[uCursor - 1];
        }
        return m_Atoms[uCursor];
    }
    uint32_t m_uExpanded = 0;

private:
    void Read(FlowAtom* pFirst)
    {
        float fSpace = 0.0f, fLineGap = 0.0f, fParaGap = 0.0f;
        m_bWhole = IsWhole(m_fWidth) && IsWhole(m_fHeight);
        for (int c = 0; c < 4; ++c)
            m_bWhole = m_bWhole && IsWhole(m_Corners.afWidth[c]) && IsWhole(m_Corners.afHeight[c]);
        m_Atoms.clear();
        m_Slots.clear();
        for (FlowAtom* p = pFirst; p; p = p->pNext)
        {
            Slot slot;
            slot.uKind = p->uKind;
            switch (p->uKind)
            {
            case kFlowAtom_Space:
                slot.fWidth = fSpace;
                slot.fGap = fLineGap;
                break;
            case kFlowAtom_Word:
            case kFlowAtom_Item:
                slot.fWidth = p->fWidth;
                slot.fHeight = p->fHeight;
                m_bWhole = m_bWhole && IsWhole(p->fWidth) && IsWhole(p->fHeight);
                // A line of nothing but flat atoms leaves the page empty, and
                // a paragraph or page atom may then go on with it.
                m_bFlat = m_bFlat || !(p->fHeight > 0.0f);
                break;
            case kFlowAtom_Para:
                slot.fGap = fParaGap;
                fLineGap = static_cast<float>(p->uGap);
                break;
            case kFlowAtom_Page:
                fParaGap = static_cast<float>(p->uGap);
                break;
            case kFlowAtom_Font:
                fSpace = static_cast<float>(p->uSpace);
                break;
            default:
                break;
            }
            m_Atoms.push_back(p);
            m_Slots.push_back(slot);
        }
        m_uCount = static_cast<uint32_t>(m_Slots.size());
        m_Atoms.push_back(nullptr);
        m_Slots.emplace_back();
        // Every atom's bound is written before it is read; past the end
        // nothing is left.
        m_Bounds.resize(m_Slots.size());
        m_Bounds.back() = BoundSlot();
        m_Rests.resize(m_Slots.size());
        m_Rests.back() = static_cast<double>(m_uCount);
    }
    static bool IsWhole(float f) { return std::fabs(f) < 65536.0f && static_cast<float>(static_cast<int32_t>(f)) == f; }

    float Usable(float fBottom, float fTop) const
    {
        return UsableWidth(m_Corners, m_fWidth, m_fHeight, fBottom, fTop);
    }

    // Walks the line that starts at the cursor with that top and cost,
    // reporting every line start it may break to and the end of the text.
    template <class OnBreak, class OnEnd>
    void Walk(uint32_t uCursor, float fTop, float fCost, float fBefore, OnBreak&& onBreak, OnEnd&& onEnd) const
    {
        float fHmax = 0.0f, fVmin = fTop;
        const float fVmax = fTop;
        for (uint32_t a = uCursor;; ++a)
        {
            if (a == m_uCount)
            {
                onEnd(fCost, fBefore, fVmin, fVmax);
                return;
            }
            const Slot& slot = m_Slots[a];
            const float c1 = fCost + 1.0f;
            switch (slot.uKind)
            {
            case kFlowAtom_Space:
            {
                if (fHmax == 0.0f)
                    break;
                const float u = Usable(fVmin, fVmax);
                const float fLeft = u - fHmax;
                const float cb = fLeft * fLeft + kBreakCost + c1;
                if (fVmin - slot.fGap > 0.0f)
                    onBreak(a + 1, fVmin - slot.fGap, cb, fCost, fVmin, fVmax);
                onBreak(a + 1, m_fHeight, fVmin * fVmin + kBreakCost + cb, fCost, fVmin, fVmax);
                if (!(u > fHmax + slot.fWidth))
                    return;
                fHmax += slot.fWidth;
                break;
            }
            case kFlowAtom_Word:
            case kFlowAtom_Item:
            {
                const float fBottom = std::min(fVmin, fVmax - slot.fHeight);
                if (!(fHmax + slot.fWidth <= Usable(fBottom, fVmax) && fVmax - slot.fHeight >= 0.0f))
                    return;
                fHmax += slot.fWidth;
                fVmin = fBottom;
                break;
            }
            case kFlowAtom_Para:
                if (fVmin == m_fHeight)
                    break;
                if (fVmin - slot.fGap > 0.0f)
                    onBreak(a + 1, fVmin - slot.fGap, c1, fCost, fVmin, fVmax);
                onBreak(a + 1, m_fHeight, fVmin * fVmin + fCost + kBreakCost, fCost, fVmin, fVmax);
                return;
            case kFlowAtom_Page:
                if (fVmin == m_fHeight)
                    break;
                onBreak(a + 1, m_fHeight, c1, fCost, fVmin, fVmax);
                return;
            default:
                break;
            }
            fBefore = fCost;
            fCost = c1;
        }
    }

    void Insert(uint32_t uCursor, float fTop, float fCost, float fBefore, int32_t nFrom, float fBottom,
                float fLineTop)
    {
        QOR_CHECK((fTop >= 0.0f) && (fTop <= m_fHeight), "(Vmin >= 0.0f) && (Vmax <= Work->m_Height)");
        int32_t nBefore = -1;
        for (int32_t k = m_Heads[uCursor]; k != -1; k = m_Nodes[static_cast<size_t>(k)].nNext)
        {
            LineNode& old = m_Nodes[static_cast<size_t>(k)];
            if (old.fTop == fTop)
            {
                // Of equal costs, the break reached at the lower cost.
                if (fCost < old.fCost || (fCost == old.fCost && fBefore < old.fBefore))
                {
                    old.fCost = fCost;
                    old.fBefore = fBefore;
                    old.nPrevious = nFrom;
                    old.fPreviousBottom = fBottom;
                    old.fPreviousTop = fLineTop;
                }
                return;
            }
            if (old.fTop < fTop)
                break;
            nBefore = k;
        }
        if (!(static_cast<double>(fCost) + Bound(uCursor, fTop) <= m_fLimit))
            return;
        LineNode node;
        node.fCost = fCost;
        node.fTop = fTop;
        node.fBefore = fBefore;
        node.nPrevious = nFrom;
        node.fPreviousBottom = fBottom;
        node.fPreviousTop = fLineTop;
        node.uCursor = uCursor;
        int32_t& rLink = nBefore == -1 ? m_Heads[uCursor] : m_Nodes[static_cast<size_t>(nBefore)].nNext;
        node.nNext = rLink;
        rLink = static_cast<int32_t>(m_Nodes.size());
        m_Nodes.push_back(node);
    }

    // The bound. With the heights set aside, a line may go on wherever the
    // flow's full width allows and a break leaves at least the width left
    // of the narrowest line the corners allow: the least cost of that from
    // each line start (fRest) never exceeds the true one less its page
    // breaks. Of those, the breaks inside each run of pages between page
    // atoms are at least what the least number of lines holding words there
    // needs (nLines), with lines at least the lowest word high and gaps at
    // least the narrowest there; each costs 9999 more.
    void ComputeBounds()
    {
        const uint32_t n = m_uCount;
        float fNarrowest = m_fWidth;
        for (int c = 0; c < 4; ++c)
            fNarrowest -= m_Corners.afWidth[c];
        const Slot* pSlots = m_Slots.data();
        BoundSlot* pBounds = m_Bounds.data();
        double* pRests = m_Rests.data();
        for (uint32_t c = n; c-- > 0;)
        {
            const uint8_t uKind = pSlots[c].uKind;
            BoundSlot& bound = pBounds[c];
            const BoundSlot& next = pBounds[c + 1];
            const bool bPlaced = uKind == kFlowAtom_Word || uKind == kFlowAtom_Item;
            if (uKind == kFlowAtom_Page)
            {
                bound.nLater = next.nLater + PagesFrom(next, m_fHeight);
                bound.fLowHeight = kNoneF;
                bound.fLowGap = kNone;
                bound.fFirstHeight = 0.0f;
            }
            else
            {
                bound.nLater = next.nLater;
                bound.fLowHeight = bPlaced ? std::min(next.fLowHeight, pSlots[c].fHeight) : next.fLowHeight;
                bound.fLowGap = uKind == kFlowAtom_Space || uKind == kFlowAtom_Para
                                    ? std::min(next.fLowGap, static_cast<double>(pSlots[c].fGap))
                                    : next.fLowGap;
                bound.fFirstHeight = bPlaced ? pSlots[c].fHeight : uKind == kFlowAtom_Para ? 0.0f : next.fFirstHeight;
            }
            if (!bPlaced)
            {
                // An empty line passes it at one step's cost.
                pRests[c] = pRests[c + 1];
                bound.nLines = uKind == kFlowAtom_Page ? 0 : next.nLines;
            }
            else
                RestFrom(c, fNarrowest);
            if (bound.fLowHeight == next.fLowHeight && bound.fLowGap == next.fLowGap)
            {
                bound.fInvUnit = next.fInvUnit;
                bound.nPage = next.nPage;
            }
            else
            {
                const double fUnit = static_cast<double>(bound.fLowHeight) + bound.fLowGap;
                const bool bBound = !m_bFlat && fUnit > 0.0 && fUnit < kNone;
                bound.fInvUnit = bBound ? 1.0 / fUnit : 0.0;
                bound.nPage =
                    bBound ? std::max(1, Whole((static_cast<double>(m_fHeight) + bound.fLowGap) * bound.fInvUnit)) : 1;
            }
        }
    }
    // The least cost of the rest from a line start at a word, heights set
    // aside, and the least number of lines holding words up to the next
    // page atom: the farthest break's, as fewer words never need more
    // lines. Costs are kept plus the atom's index, which counts the steps.
    void RestFrom(uint32_t c, float fNarrowest)
    {
        const uint32_t n = m_uCount;
        const Slot* pSlots = m_Slots.data();
        double* pRests = m_Rests.data();
        BoundSlot* pBounds = m_Bounds.data();
        const float fWidth = m_fWidth;
        double fBest = kNone;
        int32_t nLines = 0;
        float fHmax = 0.0f;
        for (uint32_t a = c;; ++a)
        {
            if (a == n)
            {
                fBest = std::min(fBest, pRests[n]);
                nLines = 1;
                break;
            }
            const Slot& at = pSlots[a];
            if (at.uKind == kFlowAtom_Space)
            {
                if (fHmax != 0.0f)
                {
                    const float fLeft = fNarrowest - fHmax;
                    const double fSquare = fLeft > 0.0f ? static_cast<double>(fLeft) * static_cast<double>(fLeft) : 0.0;
                    fBest = std::min(fBest, fSquare + kBreakCost + pRests[a + 1]);
                    nLines = 1 + pBounds[a + 1].nLines;
                    if (!(fWidth > fHmax + at.fWidth))
                        break;
                    fHmax += at.fWidth;
                }
            }
            else if (at.uKind == kFlowAtom_Word || at.uKind == kFlowAtom_Item)
            {
                if (!(fHmax + at.fWidth <= fWidth))
                    break;
                fHmax += at.fWidth;
            }
            else if (at.uKind == kFlowAtom_Para || at.uKind == kFlowAtom_Page)
            {
                fBest = std::min(fBest, pRests[a + 1]);
                nLines = 1 + (at.uKind == kFlowAtom_Para ? pBounds[a + 1].nLines : 0);
                if (!m_bFlat)
                    break;
            }
        }
        pRests[c] = fBest;
        pBounds[c].nLines = nLines;
    }
    // The least number of page breaks at spaces and paragraphs before the
    // next page atom, from a line start with that top.
    static int32_t PagesFrom(const BoundSlot& bound, float fTop)
    {
        if (bound.nLines <= 0 || bound.fInvUnit == 0.0)
            return 0;
        const int32_t nHere = Whole((static_cast<double>(fTop) + bound.fLowGap) * bound.fInvUnit);
        return bound.nLines <= nHere ? 0 : (bound.nLines - nHere + bound.nPage - 1) / bound.nPage;
    }
    // The whole part of a quotient of sizes, not below its true value (and
    // no bound at all from one out of range).
    static int32_t Whole(double f) { return f >= 0.0 && f < 1e9 ? static_cast<int32_t>(f + 1e-6) : 1000000000; }
    // The bound without its page breaks.
    double LinesBound(uint32_t uCursor) const { return m_Rests[uCursor] - static_cast<double>(uCursor); }
    double Bound(uint32_t uCursor, float fTop) const
    {
        const BoundSlot& bound = m_Bounds[uCursor];
        // A line whose first word is higher than its top places nothing.
        if (!(fTop - bound.fFirstHeight >= 0.0f))
            return kNone;
        return m_Rests[uCursor] - static_cast<double>(uCursor) + kPageExtra * static_cast<double>(PagesFrom(bound, fTop) + bound.nLater);
    }

    // One complete layout: from the start, always the break with the least
    // cost plus bound, until nothing can do better than the end reached.
    double Dive()
    {
        uint32_t uCursor = 0;
        float fTop = m_fHeight, fCost = 0.0f;
        double fEnd = kNone;
        for (;;)
        {
            // A line breaks at most twice at each atom.
            const size_t uMost = 2 * (m_uCount - uCursor);
            if (m_Breaks.size() < uMost)
                m_Breaks.resize(uMost);
            LineBreak* pBreaks = m_Breaks.data();
            size_t uBreaks = 0;
            Walk(
                uCursor, fTop, fCost, 0.0f,
                [&](uint32_t u, float t, float g, float, float, float) { pBreaks[uBreaks++] = {u, t, g}; },
                [&](float g, float, float, float) { fEnd = std::min(fEnd, static_cast<double>(g)); });
            // The longest lines first: they are mostly the best, and the
            // rest then fall to the cheaper part of the bound alone.
            double fBest = kNone;
            uint32_t uNext = 0;
            float fNextTop = 0.0f, fNextCost = 0.0f;
            for (size_t i = uBreaks; i-- > 0;)
            {
                const LineBreak& next = pBreaks[i];
                if (!(static_cast<double>(next.fCost) + LinesBound(next.uCursor) < fBest))
                    continue;
                const double f = static_cast<double>(next.fCost) + Bound(next.uCursor, next.fTop);
                if (f < fBest)
                {
                    fBest = f;
                    uNext = next.uCursor;
                    fNextTop = next.fTop;
                    fNextCost = next.fCost;
                }
            }
            if (!(fBest < fEnd))
                return fEnd;
            uCursor = uNext;
            fTop = fNextTop;
            fCost = fNextCost;
        }
    }
    // How far the costs summed in floats may stray from the true sums: not
    // at all for whole sizes and sums below 2^24, else a little per step.
    double Tolerance(double fLimit) const
    {
        if (m_bWhole && fLimit < 16777216.0)
            return 0.5;
        const double fWidth = static_cast<double>(m_fWidth);
        return 1.0 + static_cast<double>(m_Slots.size()) * (8.0 * fLimit + 2.0 * fWidth * fWidth) / 16777216.0;
    }

    std::vector<LineBreak>& m_Breaks;
    std::vector<FlowAtom*>& m_Atoms;
    std::vector<Slot>& m_Slots;
    std::vector<BoundSlot>& m_Bounds;
    std::vector<double>& m_Rests;
    std::vector<LineNode>& m_Nodes;
    std::vector<int32_t>& m_Heads;
    float m_fWidth, m_fHeight;
    FlowCorners m_Corners;
    uint32_t m_uCount = 0;
    bool m_bWhole = true, m_bFlat = false;
    double m_fLimit = kNone;
    Final m_Final;
};

// The line's atoms: from its start up to the next line's.
template <class F>
void ForEachAtom(FlowAtom* pStart, FlowAtom* pEnd, F&& f)
{
    for (FlowAtom* p = pStart; p && p != pEnd; p = p->pNext)
        f(p);
}

float LineGap(const FlowAtom* pPara)
{
    return pPara ? static_cast<float>(pPara->uGap) : 0.0f;
}

void PlaceLine(const FlowCorners& corners, float W, float H, const FlowLine& line, FlowAtom* pEnd, FlowAtom*& rFont,
               FlowAtom*& rPara, FlowPage& page)
{
    // Only the spaces between the line's words count: the one a line breaks
    // at, and one skipped at its start, leave no gap.
    int32_t n = 0, nPending = 0;
    float S = 0.0f;
    bool bPlaced = false;
    ForEachAtom(line.pStart, pEnd, [&](FlowAtom* a) {
        if (a->uKind == kFlowAtom_Space)
            nPending += bPlaced ? 1 : 0;
        else if (a->uKind == kFlowAtom_Word || a->uKind == kFlowAtom_Item)
        {
            S += a->fWidth;
            n += nPending;
            nPending = 0;
            bPlaced = true;
        }
        else if (a->uKind == kFlowAtom_Para)
            rPara = a;
        else if (a->uKind == kFlowAtom_Font)
            rFont = a;
    });
    const float u = UsableWidth(corners, W, H, line.fBottom, line.fTop);
    float fLeft = 0.0f;
    if (corners.afHeight[FlowCorners::kBottomLeft] > line.fBottom)
        fLeft += corners.afWidth[FlowCorners::kBottomLeft];
    if (H - corners.afHeight[FlowCorners::kTopLeft] < line.fTop)
        fLeft += corners.afWidth[FlowCorners::kTopLeft];
    const float fFree = u - S;
    float fGap = 0.0f;
    if (n > 0)
    {
        fGap = fFree / static_cast<float>(n);
        if (rFont)
            fGap = std::clamp(fGap, static_cast<float>(rFont->uMinSpace),
                              std::max(static_cast<float>(rFont->uMinSpace), static_cast<float>(rFont->uMaxSpace)));
    }
    const uint32_t uAlign = rPara ? rPara->uAlign : 0;
    float x = fLeft;
    if (uAlign == 8)
        x = fLeft + u - S - static_cast<float>(n) * fGap;
    else if (uAlign == 12)
        fGap = n > 0 ? fFree / static_cast<float>(n) : (rFont ? static_cast<float>(rFont->uSpace) : 0.0f);
    else if (uAlign != 4)
        x = fLeft + (fFree - static_cast<float>(n) * fGap) / 2.0f;
    bPlaced = false;
    nPending = 0;
    ForEachAtom(line.pStart, pEnd, [&](FlowAtom* a) {
        if (a->uKind == kFlowAtom_Space)
            nPending += bPlaced ? 1 : 0;
        else if (a->uKind == kFlowAtom_Word || a->uKind == kFlowAtom_Item)
        {
            x += static_cast<float>(nPending) * fGap;
            nPending = 0;
            bPlaced = true;
            a->x = x;
            a->y = line.fBottom;
            x += a->fWidth;
            if (a->uKind == kFlowAtom_Item)
                page.items.push_back(a);
        }
    });
}

void PlaceVertically(float H, const std::vector<FlowLine>& lines, size_t uFirst, size_t uLast, FlowAtom* pPageEnd,
                     FlowAtom* pPara, FlowAtom* pPageStyle)
{
    auto EndOf = [&](size_t i) { return i + 1 < lines.size() && i + 1 <= uLast ? lines[i + 1].pStart : pPageEnd; };
    // The paragraph style of each line: in effect after its leading atoms.
    std::vector<float> lineGaps;
    float T = 0.0f, G = 0.0f;
    const float fParaGap = pPageStyle ? static_cast<float>(pPageStyle->uGap) : 0.0f;
    // r starts as the first line's own paragraph line gap.
    FlowAtom* pStyle = pPara;
    ForEachAtom(lines[uFirst].pStart, EndOf(uFirst), [&](FlowAtom* p) {
        if (p->uKind == kFlowAtom_Para)
            pStyle = p;
    });
    float r = LineGap(pStyle), a = 0.0f;
    pStyle = pPara;
    for (size_t i = uFirst; i <= uLast; ++i)
    {
        T += lines[i].fTop - lines[i].fBottom;
        ForEachAtom(lines[i].pStart, EndOf(i), [&](FlowAtom* p) {
            if (p->uKind != kFlowAtom_Para)
                return;
            G += r - a;
            r = fParaGap;
            pStyle = p;
        });
        a = LineGap(pStyle);
        lineGaps.push_back(a);
        G += a;
    }
    const uint32_t uAlign = pPageStyle ? pPageStyle->uAlign : 0;
    float y0 = H - (H - T - G) / 2.0f, fScale = 1.0f;
    if (uAlign == 1)
        y0 = H;
    else if (uAlign == 2)
        y0 = T + G;
    else if (uAlign == 3)
    {
        y0 = H;
        fScale = H - T != 0.0f ? G / (H - T) : 1.0f;
    }
    float y = y0, f = 0.0f, p = 0.0f;
    for (size_t i = uFirst; i <= uLast; ++i)
    {
        float fBottom = y - (lines[i].fTop - lines[i].fBottom);
        ForEachAtom(lines[i].pStart, EndOf(i), [&](FlowAtom* atom) {
            if (atom->uKind == kFlowAtom_Word || atom->uKind == kFlowAtom_Item)
            {
                atom->y = fBottom;
                p = fParaGap;
            }
            else if (atom->uKind == kFlowAtom_Para)
            {
                fBottom -= (p - f) * fScale;
                p = fParaGap;
            }
        });
        f = lineGaps[i - uFirst] * fScale;
        y = fBottom - f;
    }
}
} // namespace

float FlowUsableWidth(const FlowCorners& corners, float fWidth, float fHeight, float fBottom, float fTop)
{
    return UsableWidth(corners, fWidth, fHeight, fBottom, fTop);
}

bool LayoutFlow(FlowAtom* pHead, float fWidth, float fHeight, const FlowCorners& corners, FlowView* pView,
                FlowStats* pStats)
{
    pView->lines.clear();
    pView->pages.clear();
    thread_local FlowWork work;
    LineSearch search(work, fWidth, fHeight, corners);
    const LineSearch::Final final = search.Run(pHead ? pHead->pNext : nullptr);
    if (pStats)
    {
        pStats->uStates = search.GetNodeCount();
        pStats->uExpanded = search.m_uExpanded;
        pStats->fCost = final.nNode != -1 ? final.fCost : 0.0f;
    }
    if (final.nNode == -1)
        return false;
    // Each line from its node, where it ended; a break at the closing
    // space leaves an empty last line: no line.
    float fBottom = final.fBottom, fTop = final.fTop;
    for (int32_t n = final.nNode; n != -1;)
    {
        const LineNode& node = search.GetNode(n);
        if (FlowAtom* pStart = search.LineStart(node.uCursor))
            pView->lines.push_back({pStart, fBottom, fTop});
        fBottom = node.fPreviousBottom;
        fTop = node.fPreviousTop;
        n = node.nPrevious;
    }
    std::reverse(pView->lines.begin(), pView->lines.end());

    // Pages: a line whose top is above the previous line's bottom begins
    // the next one.
    std::vector<FlowLine>& lines = pView->lines;
    FlowAtom* pFont = nullptr;
    FlowAtom* pPara = nullptr;
    FlowAtom* pPageStyle = nullptr;
    size_t uFirst = 0;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const bool bLast = i + 1 == lines.size() || lines[i + 1].fTop > lines[i].fBottom;
        if (!bLast)
            continue;
        FlowPage page;
        page.pFirst = lines[uFirst].pStart;
        page.pEnd = i + 1 < lines.size() ? lines[i + 1].pStart : nullptr;
        page.pFont = pFont;
        page.pPara = pPara;
        // The page style in effect: the last page atom up to the page's
        // first word.
        FlowAtom* pStartPara = pPara;
        for (size_t k = uFirst; k <= i; ++k)
        {
            FlowAtom* pEnd = k + 1 < lines.size() ? lines[k + 1].pStart : nullptr;
            ForEachAtom(lines[k].pStart, pEnd, [&](FlowAtom* a) {
                if (a->uKind == kFlowAtom_Page)
                    pPageStyle = a;
            });
            PlaceLine(corners, fWidth, fHeight, lines[k], pEnd, pFont, pPara, page);
        }
        page.pPageStyle = pPageStyle;
        PlaceVertically(fHeight, lines, uFirst, i, page.pEnd, pStartPara, pPageStyle);
        pView->pages.push_back(std::move(page));
        uFirst = i + 1;
    }
    return true;
}
} // namespace Gui
