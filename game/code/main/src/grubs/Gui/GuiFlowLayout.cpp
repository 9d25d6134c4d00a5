#include "grubs/Gui/GuiFlowLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <queue>

#include "xbase/XDebug.h"

namespace Gui
{
namespace
{
// The table grows with the states (a power of two of buckets, at most two
// states a bucket): its size changes only how fast states are found.
constexpr uint32_t kFirstBuckets = 2048;
constexpr float kBreakCost = 10000.0f;

struct State
{
    float fCost = 0.0f;
    FlowAtom* pLineStart = nullptr;
    FlowAtom* pCursor = nullptr;
    State* pPrevious = nullptr;
    float fHmin = 0.0f, fHmax = 0.0f, fVmin = 0.0f, fVmax = 0.0f;
    FlowAtom* pFont = nullptr;
    FlowAtom* pPara = nullptr;
    FlowAtom* pPage = nullptr;
    State* pHashNext = nullptr;
    uint64_t uTicket = 0; // of its live queue entry; 0 when not queued
};

// States are taken cheapest first by their cost plus a lower bound of what
// the rest of the text must still cost (each atom 1, and 10000 for each
// line break that the words of each paragraph force at least, at the
// flow's full width). The bound never overestimates and never falls by more
// than a step costs, so the cheapest layout is still the one found; it
// keeps the search from trying every looser packing of the text's start.
void ComputeRests(FlowAtom* pFirst, float fWidth)
{
    // A line of m words of widths w holds sum w + (m - 1) s <= W, that is
    // sum (w + s) <= W + s, with s the narrowest space of any font.
    std::vector<FlowAtom*> atoms;
    float s = -1.0f;
    for (FlowAtom* p = pFirst; p; p = p->pNext)
    {
        atoms.push_back(p);
        if (p->uKind == kFlowAtom_Font && (s < 0.0f || p->uSpace < s))
            s = static_cast<float>(p->uSpace);
    }
    s = s < 0.0f ? 0.0f : s;
    float fSegment = 0.0f, fLater = 0.0f;
    auto Breaks = [fWidth, s](float fWords) {
        const float fLines = fWidth + s > 0.0f ? std::ceil(fWords / (fWidth + s) - 1e-4f) : 0.0f;
        return fLines > 1.0f ? (fLines - 1.0f) * kBreakCost : 0.0f;
    };
    for (size_t i = atoms.size(); i-- > 0;)
    {
        FlowAtom* a = atoms[i];
        if (a->uKind == kFlowAtom_Word || a->uKind == kFlowAtom_Item)
            fSegment += a->fWidth + s;
        const float fSteps = static_cast<float>(atoms.size() - i);
        a->fRest = fSteps + fLater + Breaks(fSegment);
        if (a->uKind == kFlowAtom_Para || a->uKind == kFlowAtom_Page)
        {
            // The lines of the paragraph after it are forced whichever
            // way it starts.
            fLater += Breaks(fSegment);
            fSegment = 0.0f;
        }
    }
}

struct Entry
{
    float fCost;
    uint64_t uTicket;
    State* pState;
};
// The cheapest first; of equal costs the latest added, as a state goes in
// after every state of lower cost.
struct Later
{
    bool operator()(const Entry& a, const Entry& b) const
    {
        return a.fCost != b.fCost ? a.fCost > b.fCost : a.uTicket < b.uTicket;
    }
};

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

uint32_t Word(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) / 4);
}

class Search
{
public:
    Search(float fWidth, float fHeight, const FlowCorners& corners)
        : m_fWidth(fWidth), m_fHeight(fHeight), m_Corners(corners), m_Table(kFirstBuckets, nullptr)
    {
    }

    State* Run(FlowAtom* pFirst)
    {
        State start;
        start.pLineStart = start.pCursor = pFirst;
        start.fVmin = start.fVmax = m_fHeight;
        Add(start);
        while (!m_Queue.empty())
        {
            const Entry top = m_Queue.top();
            m_Queue.pop();
            if (top.pState->uTicket != top.uTicket)
                continue; // overwritten since
            State* pTaken = top.pState;
            pTaken->uTicket = 0;
            ++m_uExpanded;
            if (!pTaken->pCursor)
                return pTaken;
            Expand(*pTaken);
        }
        return nullptr;
    }

    float Usable(float fBottom, float fTop) const
    {
        return FlowUsableWidth(m_Corners, m_fWidth, m_fHeight, fBottom, fTop);
    }

    uint32_t m_uExpanded = 0;
    std::deque<State> m_States;

private:
    static bool SameKey(const State& a, const State& b)
    {
        return a.pCursor == b.pCursor && a.fHmax == b.fHmax && a.fVmin == b.fVmin && a.pFont == b.pFont &&
               a.pPara == b.pPara && a.pPage == b.pPage;
    }
    uint32_t Hash(const State& s) const
    {
        uint32_t h = Word(s.pCursor) * 2654435761u;
        for (uint32_t u : {Bits(s.fHmax), Bits(s.fVmin), Word(s.pFont), Word(s.pPara), Word(s.pPage)})
            h = (h ^ u) * 2654435761u;
        return (h ^ (h >> 15)) & static_cast<uint32_t>(m_Table.size() - 1);
    }

    void Grow()
    {
        std::vector<State*> old(m_Table.size() * 2, nullptr);
        old.swap(m_Table);
        for (State* pHead : old)
            for (State* p = pHead; p;)
            {
                State* pNext = p->pHashNext;
                State*& rBucket = m_Table[Hash(*p)];
                p->pHashNext = rBucket;
                rBucket = p;
                p = pNext;
            }
    }

    void Add(const State& s)
    {
        QOR_CHECK((s.fHmin >= 0.0f) && (s.fHmax <= m_fWidth), "(Hmin >= 0.0f) && (Hmax <= Work->m_Width)");
        QOR_CHECK((s.fVmin >= 0.0f) && (s.fVmax <= m_fHeight), "(Vmin >= 0.0f) && (Vmax <= Work->m_Height)");
        State*& rBucket = m_Table[Hash(s)];
        State* pState = nullptr;
        for (State* p = rBucket; p; p = p->pHashNext)
            if (SameKey(*p, s))
            {
                if (p->fCost <= s.fCost)
                    return;
                pState = p;
                break;
            }
        if (pState)
        {
            State* pNext = pState->pHashNext;
            *pState = s;
            pState->pHashNext = pNext;
        }
        else
        {
            if (m_States.size() >= 2 * m_Table.size())
            {
                Grow();
                return Add(s);
            }
            m_States.push_back(s);
            pState = &m_States.back();
            pState->pHashNext = rBucket;
            rBucket = pState;
        }
        pState->uTicket = ++m_uTickets;
        m_Queue.push({pState->fCost + (pState->pCursor ? pState->pCursor->fRest : 0.0f), pState->uTicket, pState});
    }

    // The line goes on with the next atom.
    State Next(const State& taken, float fCost) const
    {
        State s = taken;
        s.fCost = fCost;
        s.pCursor = taken.pCursor->pNext;
        s.pPrevious = taken.pPrevious;
        return s;
    }

    // A new line or page begins at the atom.
    State Break(const State& taken, FlowAtom* pStart, float fCost, float fLevel)
    {
        State s = taken;
        s.fCost = fCost;
        s.pLineStart = pStart;
        s.pCursor = taken.pCursor->pNext;
        s.pPrevious = const_cast<State*>(&taken);
        s.fHmax = 0.0f;
        s.fVmin = s.fVmax = fLevel;
        return s;
    }

    void Place(const State& taken, float c1, float w, float h)
    {
        const float fVmin = std::min(taken.fVmin, taken.fVmax - h);
        if (taken.fHmax + w <= Usable(fVmin, taken.fVmax) && taken.fVmax - h >= 0.0f)
        {
            State s = Next(taken, c1);
            s.fHmax = taken.fHmax + w;
            s.fVmin = fVmin;
            Add(s);
        }
    }

    void Expand(const State& taken)
    {
        FlowAtom* a = taken.pCursor;
        const float c1 = taken.fCost + 1.0f;
        switch (a->uKind)
        {
        case kFlowAtom_Space:
        {
            if (taken.fHmax == 0.0f)
            {
                Add(Next(taken, c1));
                break;
            }
            const float u = Usable(taken.fVmin, taken.fVmax);
            const float s = taken.pFont ? static_cast<float>(taken.pFont->uSpace) : 0.0f;
            if (u > taken.fHmax + s)
            {
                State next = Next(taken, c1);
                next.fHmax = taken.fHmax + s;
                Add(next);
            }
            const float fLeft = u - taken.fHmax;
            const float cb = fLeft * fLeft + kBreakCost + c1;
            const float fGap = taken.pPara ? static_cast<float>(taken.pPara->uGap) : 0.0f;
            if (taken.fVmin - fGap > 0.0f)
                Add(Break(taken, a->pNext, cb, taken.fVmin - fGap));
            Add(Break(taken, a->pNext, taken.fVmin * taken.fVmin + kBreakCost + cb, m_fHeight));
            break;
        }
        case kFlowAtom_Word:
        case kFlowAtom_Item:
            Place(taken, c1, a->fWidth, a->fHeight);
            break;
        case kFlowAtom_Para:
        {
            if (taken.fVmin == m_fHeight)
            {
                State s = Next(taken, c1);
                s.pPara = a;
                Add(s);
                break;
            }
            const float fGap = taken.pPage ? static_cast<float>(taken.pPage->uGap) : 0.0f;
            if (taken.fVmin - fGap > 0.0f)
            {
                State s = Break(taken, a, c1, taken.fVmin - fGap);
                s.pPara = a;
                Add(s);
            }
            State s = Break(taken, a, taken.fVmin * taken.fVmin + taken.fCost + kBreakCost, m_fHeight);
            s.pPara = a;
            Add(s);
            break;
        }
        case kFlowAtom_Page:
        {
            if (taken.fVmin == m_fHeight)
            {
                State s = Next(taken, c1);
                s.pPage = a;
                Add(s);
                break;
            }
            State s = Break(taken, a, c1, m_fHeight);
            s.pPage = a;
            Add(s);
            break;
        }
        case kFlowAtom_Font:
        {
            State s = Next(taken, c1);
            s.pFont = a;
            Add(s);
            break;
        }
        default:
            Add(Next(taken, c1));
            break;
        }
    }

    float m_fWidth, m_fHeight;
    FlowCorners m_Corners;
    std::vector<State*> m_Table;
    std::priority_queue<Entry, std::vector<Entry>, Later> m_Queue;
    uint64_t m_uTickets = 0;
};

// The line's atoms: from its start up to the next line's.
template <class F> void ForEachAtom(FlowAtom* pStart, FlowAtom* pEnd, F&& f)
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
    const float u = FlowUsableWidth(corners, W, H, line.fBottom, line.fTop);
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

bool LayoutFlow(FlowAtom* pHead, float fWidth, float fHeight, const FlowCorners& corners, FlowView* pView,
                FlowStats* pStats)
{
    pView->lines.clear();
    pView->pages.clear();
    Search search(fWidth, fHeight, corners);
    ComputeRests(pHead ? pHead->pNext : nullptr, fWidth);
    const State* pFinal = search.Run(pHead ? pHead->pNext : nullptr);
    if (pStats)
    {
        pStats->uStates = static_cast<uint32_t>(search.m_States.size());
        pStats->uExpanded = search.m_uExpanded;
        pStats->fCost = pFinal ? pFinal->fCost : 0.0f;
    }
    if (!pFinal)
        return false;
    // A break at the closing space leaves an empty last line: no line.
    for (const State* s = pFinal; s; s = s->pPrevious)
        if (s->pLineStart)
            pView->lines.push_back({s->pLineStart, s->fVmin, s->fVmax});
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
