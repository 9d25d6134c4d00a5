#include "grubs/Gui/GuiFlowLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>

#include "xbase/XDebug.h"

namespace Gui
{
namespace
{
constexpr float kBreakCost = 10000.0f;

// Line starts are taken cheapest first by their cost plus a lower bound of
// what the rest of the text must still cost (each atom 1, and 10000 for each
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

// The search taken a line at a time. Within a line the states follow one
// another without choice except at spaces (go on, break the line, break
// the page), paragraphs and pages, so only the states at which lines begin
// are kept: merged by atom, line start, height and styles (the cheaper
// kept), and taken cheapest first by cost plus the bound above, each
// walking its line to every place it may end. Every layout the state by
// state search reaches is reached with the same cost, so the least cost
// found is the same; the states inside lines are never stored.
class LineSearch
{
public:
    struct Node
    {
        float fCost = 0.0f;
        FlowAtom* pLineStart = nullptr;
        FlowAtom* pCursor = nullptr;
        float fTop = 0.0f;
        FlowAtom* pFont = nullptr;
        FlowAtom* pPara = nullptr;
        FlowAtom* pPage = nullptr;
        // The line before: its node, bottom and top where it ended.
        int32_t nPrevious = -1;
        float fPreviousBottom = 0.0f, fPreviousTop = 0.0f;
        uint64_t uTicket = 0; // of its live queue entry
        bool bWalked = false;
    };
    struct Final
    {
        int32_t nNode = -1;
        float fCost = 0.0f, fBottom = 0.0f, fTop = 0.0f;
    };

    LineSearch(float fWidth, float fHeight, const FlowCorners& corners)
        : m_fWidth(fWidth), m_fHeight(fHeight), m_Corners(corners)
    {
    }

    Final Run(FlowAtom* pFirst)
    {
        m_Table.assign(1024, -1);
        Node start;
        start.pLineStart = start.pCursor = pFirst;
        start.fTop = m_fHeight;
        Add(start);
        while (!m_Queue.empty())
        {
            const Entry top = m_Queue.top();
            m_Queue.pop();
            if (top.nNode == kFinalEntry)
                return m_Final; // no line start can end cheaper
            Node& node = m_Nodes[static_cast<size_t>(top.nNode)];
            if (node.uTicket != top.uTicket)
                continue; // made cheaper since
            node.uTicket = 0;
            node.bWalked = true;
            ++m_uExpanded;
            Walk(top.nNode);
        }
        return Final();
    }

    const Node& GetNode(int32_t n) const { return m_Nodes[static_cast<size_t>(n)]; }
    uint32_t GetNodeCount() const { return static_cast<uint32_t>(m_Nodes.size()); }
    uint32_t m_uExpanded = 0;

private:
    static constexpr int32_t kFinalEntry = -1;
    struct Entry
    {
        float fCost;
        uint64_t uTicket;
        int32_t nNode;
    };
    // The cheapest first; of equal costs the latest added.
    struct Later
    {
        bool operator()(const Entry& a, const Entry& b) const
        {
            return a.fCost != b.fCost ? a.fCost > b.fCost : a.uTicket < b.uTicket;
        }
    };
    void Queue(int32_t nNode)
    {
        Node& node = m_Nodes[static_cast<size_t>(nNode)];
        node.uTicket = ++m_uTickets;
        m_Queue.push({node.fCost + (node.pCursor ? node.pCursor->fRest : 0.0f), node.uTicket, nNode});
    }
    static bool SameKey(const Node& a, const Node& b)
    {
        return a.pCursor == b.pCursor && a.pLineStart == b.pLineStart && a.fTop == b.fTop && a.pFont == b.pFont &&
               a.pPara == b.pPara && a.pPage == b.pPage;
    }
    uint32_t Hash(const Node& n) const
    {
        uint32_t h = Word(n.pCursor) * 2654435761u;
        for (uint32_t u : {Word(n.pLineStart), Bits(n.fTop), Word(n.pFont), Word(n.pPara), Word(n.pPage)})
            h = (h ^ u) * 2654435761u;
        return (h ^ (h >> 15)) & static_cast<uint32_t>(m_Table.size() - 1);
    }
    void Grow()
    {
        m_Table.assign(m_Table.size() * 2, -1);
        for (size_t i = 0; i < m_Nodes.size(); ++i)
        {
            uint32_t h = Hash(m_Nodes[i]);
            while (m_Table[h] != -1)
                h = (h + 1) & static_cast<uint32_t>(m_Table.size() - 1);
            m_Table[h] = static_cast<int32_t>(i);
        }
    }
    void Add(const Node& node)
    {
        QOR_CHECK((node.fTop >= 0.0f) && (node.fTop <= m_fHeight), "(Vmin >= 0.0f) && (Vmax <= Work->m_Height)");
        uint32_t h = Hash(node);
        for (; m_Table[h] != -1; h = (h + 1) & static_cast<uint32_t>(m_Table.size() - 1))
        {
            Node& old = m_Nodes[static_cast<size_t>(m_Table[h])];
            if (SameKey(old, node))
            {
                if (old.fCost > node.fCost && !old.bWalked)
                {
                    old = node;
                    Queue(m_Table[h]);
                }
                return;
            }
        }
        const int32_t nNew = static_cast<int32_t>(m_Nodes.size());
        m_Table[h] = nNew;
        m_Nodes.push_back(node);
        Queue(nNew);
        if (m_Nodes.size() * 2 > m_Table.size())
            Grow();
    }
    float Usable(float fBottom, float fTop) const
    {
        return FlowUsableWidth(m_Corners, m_fWidth, m_fHeight, fBottom, fTop);
    }
    // A new line or page begins at the atom, the cursor after pAt.
    void Break(int32_t nFrom, const Node& styles, FlowAtom* pStart, FlowAtom* pAt, float fCost, float fTop,
               float fBottom, float fLineTop)
    {
        Node next;
        next.fCost = fCost;
        next.pLineStart = pStart;
        next.pCursor = pAt->pNext;
        next.fTop = fTop;
        next.pFont = styles.pFont;
        next.pPara = styles.pPara;
        next.pPage = styles.pPage;
        next.nPrevious = nFrom;
        next.fPreviousBottom = fBottom;
        next.fPreviousTop = fLineTop;
        Add(next);
    }

    void Walk(int32_t nNode)
    {
        Node line = m_Nodes[static_cast<size_t>(nNode)]; // a copy: Add may move the nodes
        float fCost = line.fCost, fHmax = 0.0f, fVmin = line.fTop;
        const float fVmax = line.fTop;
        for (FlowAtom* a = line.pCursor;; a = a->pNext)
        {
            if (!a)
            {
                if (m_Final.nNode == -1 || fCost < m_Final.fCost)
                {
                    m_Final = {nNode, fCost, fVmin, fVmax};
                    m_Queue.push({fCost, ++m_uTickets, kFinalEntry});
                }
                return;
            }
            const float c1 = fCost + 1.0f;
            switch (a->uKind)
            {
            case kFlowAtom_Space:
            {
                if (fHmax == 0.0f)
                    break;
                const float u = Usable(fVmin, fVmax);
                const float s = line.pFont ? static_cast<float>(line.pFont->uSpace) : 0.0f;
                const float fLeft = u - fHmax;
                const float cb = fLeft * fLeft + kBreakCost + c1;
                const float fGap = line.pPara ? static_cast<float>(line.pPara->uGap) : 0.0f;
                if (fVmin - fGap > 0.0f)
                    Break(nNode, line, a->pNext, a, cb, fVmin - fGap, fVmin, fVmax);
                Break(nNode, line, a->pNext, a, fVmin * fVmin + kBreakCost + cb, m_fHeight, fVmin, fVmax);
                if (!(u > fHmax + s))
                    return;
                fHmax += s;
                break;
            }
            case kFlowAtom_Word:
            case kFlowAtom_Item:
            {
                const float fBottom = std::min(fVmin, fVmax - a->fHeight);
                if (!(fHmax + a->fWidth <= Usable(fBottom, fVmax) && fVmax - a->fHeight >= 0.0f))
                    return;
                fHmax += a->fWidth;
                fVmin = fBottom;
                break;
            }
            case kFlowAtom_Para:
            {
                if (fVmin == m_fHeight)
                {
                    line.pPara = a;
                    break;
                }
                const float fGap = line.pPage ? static_cast<float>(line.pPage->uGap) : 0.0f;
                Node styles = line;
                styles.pPara = a;
                if (fVmin - fGap > 0.0f)
                    Break(nNode, styles, a, a, c1, fVmin - fGap, fVmin, fVmax);
                Break(nNode, styles, a, a, fVmin * fVmin + fCost + kBreakCost, m_fHeight, fVmin, fVmax);
                return;
            }
            case kFlowAtom_Page:
            {
                if (fVmin == m_fHeight)
                {
                    line.pPage = a;
                    break;
                }
                Node styles = line;
                styles.pPage = a;
                Break(nNode, styles, a, a, c1, m_fHeight, fVmin, fVmax);
                return;
            }
            case kFlowAtom_Font:
                line.pFont = a;
                break;
            default:
                break;
            }
            fCost = c1;
        }
    }

    float m_fWidth, m_fHeight;
    FlowCorners m_Corners;
    std::vector<Node> m_Nodes;
    std::vector<int32_t> m_Table;
    std::priority_queue<Entry, std::vector<Entry>, Later> m_Queue;
    uint64_t m_uTickets = 0;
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
    ComputeRests(pHead ? pHead->pNext : nullptr, fWidth);
    LineSearch search(fWidth, fHeight, corners);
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
        const LineSearch::Node& node = search.GetNode(n);
        if (node.pLineStart)
            pView->lines.push_back({node.pLineStart, fBottom, fTop});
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
