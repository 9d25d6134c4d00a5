// The flow layout: lines and pages chosen by the best-first search, their
// horizontal alignment around corner items, the pages' vertical alignment,
// a text that cannot be placed, and the chosen breaks against a plain
// dynamic program minimising the same cost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <queue>
#include <random>
#include <tuple>
#include <vector>

#include "grubs/Gui/GuiFlowLayout.h"

using Gui::FlowAtom;

namespace
{
// An atom chain built in code: a head and a tail space around the atoms.
struct Chain
{
    Chain() { Append(Gui::kFlowAtom_Space); }
    FlowAtom* Append(uint8_t uKind)
    {
        atoms.emplace_back();
        atoms.back().uKind = uKind;
        if (atoms.size() > 1)
            atoms[atoms.size() - 2].pNext = &atoms.back();
        return &atoms.back();
    }
    FlowAtom* Word(float w, float h = 10.0f)
    {
        FlowAtom* a = Append(Gui::kFlowAtom_Word);
        a->fWidth = w;
        a->fHeight = h;
        return a;
    }
    FlowAtom* Space() { return Append(Gui::kFlowAtom_Space); }
    FlowAtom* Para(uint32_t uAlign, uint8_t uGap)
    {
        FlowAtom* a = Append(Gui::kFlowAtom_Para);
        a->uAlign = uAlign;
        a->uGap = uGap;
        return a;
    }
    FlowAtom* Page(uint32_t uAlign, uint8_t uGap)
    {
        FlowAtom* a = Append(Gui::kFlowAtom_Page);
        a->uAlign = uAlign;
        a->uGap = uGap;
        return a;
    }
    FlowAtom* Font(uint8_t uSpace, uint8_t uMin = 0, uint8_t uMax = 255)
    {
        FlowAtom* a = Append(Gui::kFlowAtom_Font);
        a->uSpace = uSpace;
        a->uMinSpace = uMin;
        a->uMaxSpace = uMax;
        a->fSize = 10.0f;
        return a;
    }
    // The styles every text begins with: a top-aligned page, a left-aligned
    // paragraph with line gap 2, a font whose space is 10.
    void Styles(uint32_t uPageAlign = 1, uint32_t uParaAlign = 4)
    {
        Page(uPageAlign, 5);
        Para(uParaAlign, 2);
        Font(10, 5, 20);
    }
    // Words of those widths, one space between each.
    void Words(const std::vector<float>& widths)
    {
        for (size_t i = 0; i < widths.size(); ++i)
        {
            if (i)
                Space();
            Word(widths[i]);
        }
    }
    FlowAtom* Head() { return &atoms.front(); }
    bool Layout(float W, float H, Gui::FlowView* pView, Gui::FlowStats* pStats = nullptr,
                const Gui::FlowCorners& corners = {})
    {
        Space(); // the tail
        return Gui::LayoutFlow(Head(), W, H, corners, pView, pStats);
    }
    uint32_t Count() const { return static_cast<uint32_t>(atoms.size()); }
    std::deque<FlowAtom> atoms;
};

uint32_t WordsOn(const Gui::FlowView& view, size_t uLine)
{
    uint32_t n = 0;
    const FlowAtom* pEnd = uLine + 1 < view.lines.size() ? view.lines[uLine + 1].pStart : nullptr;
    for (const FlowAtom* p = view.lines[uLine].pStart; p && p != pEnd; p = p->pNext)
        n += p->uKind == Gui::kFlowAtom_Word;
    return n;
}
} // namespace

TEST(GuiFlowLayout, ThreeWordsThatFitMakeOneLineWithoutABreak)
{
    Chain chain;
    chain.Styles();
    chain.Words({20, 30, 40});
    Gui::FlowView view;
    Gui::FlowStats stats;
    ASSERT_TRUE(chain.Layout(200, 100, &view, &stats));
    ASSERT_EQ(view.lines.size(), 1u);
    ASSERT_EQ(view.pages.size(), 1u);
    // One step per atom after the head, no break.
    EXPECT_EQ(stats.fCost, float(chain.Count() - 1));
    // Left-aligned on the top line, the spaces as wide as the font allows
    // (the free width clamped to its largest space, 20).
    const FlowAtom* a = &chain.atoms[4];
    EXPECT_EQ(a->x, 0.0f);
    EXPECT_EQ(chain.atoms[6].x, 40.0f);
    EXPECT_EQ(chain.atoms[8].x, 90.0f);
    EXPECT_EQ(a->y, 90.0f);
}

TEST(GuiFlowLayout, LinesBreakOnlyAtSpacesParagraphsAndPages)
{
    // 40 + 10 + 40 = 90 fits 100; a third word does not: three lines of
    // two words and one of one, never a word split.
    Chain chain;
    chain.Styles();
    chain.Words({40, 40, 40, 40, 40, 40, 40});
    Gui::FlowView view;
    ASSERT_TRUE(chain.Layout(100, 100, &view));
    ASSERT_EQ(view.lines.size(), 4u);
    for (size_t i = 0; i < view.lines.size(); ++i)
        EXPECT_EQ(WordsOn(view, i), i < 3 ? 2u : 1u) << i;
    for (size_t i = 1; i < view.lines.size(); ++i)
        EXPECT_EQ(view.lines[i].pStart->uKind, Gui::kFlowAtom_Word);

    // A paragraph atom in the text starts a new line at itself; a page atom
    // a new page.
    Chain paras;
    paras.Styles();
    paras.Words({10, 10});
    FlowAtom* pPara = paras.Para(4, 2);
    paras.Words({10});
    FlowAtom* pPage = paras.Page(1, 5);
    paras.Words({10});
    ASSERT_TRUE(paras.Layout(100, 100, &view));
    ASSERT_EQ(view.lines.size(), 3u);
    EXPECT_EQ(view.lines[1].pStart, pPara);
    EXPECT_EQ(view.lines[2].pStart, pPage);
    ASSERT_EQ(view.pages.size(), 2u);
    EXPECT_EQ(view.pages[1].pFirst, pPage);
    EXPECT_EQ(view.pages[1].pPageStyle, pPage);
    // The paragraph gap of the page style (5) lies between the paragraphs.
    EXPECT_EQ(view.lines[0].fBottom, 90.0f);
    EXPECT_EQ(view.lines[1].fTop, 85.0f);
    // A paragraph as the first atom of a page only sets the style: the
    // styles at the start make no lines of their own.
    EXPECT_EQ(view.lines[0].pStart, &paras.atoms[1]);
}

TEST(GuiFlowLayout, CornerItemsShortenTheLinesTheyReach)
{
    Gui::FlowCorners corners;
    corners.afWidth[Gui::FlowCorners::kTopLeft] = 30.0f;
    corners.afHeight[Gui::FlowCorners::kTopLeft] = 12.0f; // the top line only
    EXPECT_EQ(Gui::FlowUsableWidth(corners, 100, 100, 90, 100), 70.0f);
    EXPECT_EQ(Gui::FlowUsableWidth(corners, 100, 100, 70, 80), 100.0f);
    EXPECT_EQ(Gui::FlowUsableWidth(corners, 100, 100, 101, 110), 0.0f);
    // 40 + 10 + 40 no longer fits the top line: it holds one word, which
    // starts after the corner item; the second line is whole again.
    Chain chain;
    chain.Styles();
    chain.Words({40, 40, 40});
    Gui::FlowView view;
    ASSERT_TRUE(chain.Layout(100, 100, &view, nullptr, corners));
    ASSERT_EQ(view.lines.size(), 2u);
    EXPECT_EQ(WordsOn(view, 0), 1u);
    EXPECT_EQ(WordsOn(view, 1), 2u);
    EXPECT_EQ(chain.atoms[4].x, 30.0f);
    EXPECT_EQ(chain.atoms[6].x, 0.0f);
}

TEST(GuiFlowLayout, ParagraphAndPageAlignments)
{
    struct Row
    {
        uint32_t uPage, uPara;
        float fFirstX, fFirstBottom;
    };
    // One line of two words 20 and 30 in 100 x 100: the one space between
    // them takes the free 50 clamped to the font's 20. Line height 10; the
    // gaps G = 4 (the paragraph atom's 2 and the line's 2).
    const Row rows[] = {
        {1, 4, 0.0f, 90.0f},  // top, left
        {2, 8, 30.0f, 4.0f},  // bottom (y0 = T + G = 14), right
        {7, 0, 15.0f, 47.0f}, // centred both ways: y0 = 100 - (100 - 14) / 2 = 57
        {3, 4, 0.0f, 90.0f},  // spread: from the top
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.uPage);
        Chain chain;
        chain.Styles(row.uPage, row.uPara);
        chain.Words({20, 30});
        Gui::FlowView view;
        ASSERT_TRUE(chain.Layout(100, 100, &view));
        EXPECT_EQ(chain.atoms[4].x, row.fFirstX);
        EXPECT_EQ(chain.atoms[4].y, row.fFirstBottom);
    }
    // Justified: the spaces take all the free width.
    Chain chain;
    chain.Styles(1, 12);
    chain.Words({20, 20, 20});
    Gui::FlowView view;
    ASSERT_TRUE(chain.Layout(100, 100, &view));
    EXPECT_EQ(chain.atoms[8].x, 80.0f); // 20 + 20 + 20 + two gaps of 20
}

TEST(GuiFlowLayout, AWordWiderThanTheFlowCannotBePlaced)
{
    Chain chain;
    chain.Styles();
    chain.Words({150});
    Gui::FlowView view;
    EXPECT_FALSE(chain.Layout(100, 100, &view));
    EXPECT_TRUE(view.pages.empty());
    // Too tall for the page likewise.
    Chain tall;
    tall.Styles();
    tall.Word(10, 200);
    EXPECT_FALSE(tall.Layout(100, 100, &view));
}

namespace
{
// The least total break cost of single-page, single-paragraph words of
// equal height: a line ending at a space costs (usable - width used)^2 +
// 10000; the last line costs nothing unless the closing space cannot follow
// it.
double LeastBreakCost(const std::vector<float>& w, float W, float fSpace)
{
    const size_t n = w.size();
    std::vector<double> best(n + 1, std::numeric_limits<double>::infinity());
    best[0] = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        if (std::isinf(best[i]))
            continue;
        float fUsed = 0.0f;
        for (size_t j = i; j < n; ++j)
        {
            // The space before word j (not the first) must have fitted.
            if (j > i && !(W > fUsed + fSpace))
                break;
            const float fNext = j > i ? fUsed + fSpace + w[j] : w[j];
            if (fNext > W)
                break;
            fUsed = fNext;
            const float fLeft = W - fUsed;
            const double fEnd = j + 1 == n ? (W > fUsed + fSpace ? 0.0 : double(fLeft) * fLeft + 10000.0)
                                           : double(fLeft) * fLeft + 10000.0;
            best[j + 1] = std::min(best[j + 1], best[i] + fEnd);
        }
    }
    return best[n];
}
} // namespace

TEST(GuiFlowLayout, TheChosenBreaksCostWhatAPlainDynamicProgramFinds)
{
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> width(5, 60);
    for (int nText = 0; nText < 40; ++nText)
    {
        std::vector<float> widths(5 + nText % 30);
        for (float& w : widths)
            w = float(width(random));
        Chain chain;
        chain.Styles();
        chain.Words(widths);
        Gui::FlowView view;
        Gui::FlowStats stats;
        // Tall enough for every line on one page.
        ASSERT_TRUE(chain.Layout(150, 1000, &view, &stats)) << nText;
        ASSERT_EQ(view.pages.size(), 1u) << nText;
        const double fSearch = double(stats.fCost) - double(chain.Count() - 1);
        const double fBest = LeastBreakCost(widths, 150, 10);
        EXPECT_NEAR(fSearch, fBest, 1e-3 * std::max(1.0, fBest)) << nText;
    }
}

namespace
{
// The same over pages: words 10 high, line gap 2, a page H high. Line k of
// a page has its bottom at H - 12 k - 10; a break at a space starts the
// next line below (when the line's bottom stays above the gap) or a page,
// which costs the line's bottom squared plus 10000 more.
double LeastPagedCost(const std::vector<float>& w, float W, float H, float fSpace)
{
    const size_t n = w.size();
    const int nLines = static_cast<int>((H - 10.0f) / 12.0f) + 1;
    std::vector<std::vector<double>> best(n + 1, std::vector<double>(nLines, std::numeric_limits<double>::infinity()));
    best[0][0] = 0.0;
    double fEnd = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < nLines; ++k)
        {
            if (std::isinf(best[i][k]))
                continue;
            const float fBottom = H - 12.0f * float(k) - 10.0f;
            float fUsed = 0.0f;
            for (size_t j = i; j < n; ++j)
            {
                if (j > i && !(W > fUsed + fSpace))
                    break;
                const float fNext = j > i ? fUsed + fSpace + w[j] : w[j];
                if (fNext > W)
                    break;
                fUsed = fNext;
                const double fLeft = W - fUsed;
                const double fLine = fLeft * fLeft + 10000.0;
                const double fPage = fLine + double(fBottom) * fBottom + 10000.0;
                const bool bBelow = fBottom - 2.0f > 0.0f && k + 1 < nLines;
                if (j + 1 == n)
                {
                    // The closing space: the text ends on the line when
                    // the space fits, else it breaks.
                    const double fClose = W > fUsed + fSpace ? 0.0 : (fBottom - 2.0f > 0.0f ? fLine : fPage);
                    fEnd = std::min(fEnd, best[i][k] + fClose);
                    continue;
                }
                if (bBelow)
                    best[j + 1][k + 1] = std::min(best[j + 1][k + 1], best[i][k] + fLine);
                best[j + 1][0] = std::min(best[j + 1][0], best[i][k] + fPage);
            }
        }
    return fEnd;
}
} // namespace

TEST(GuiFlowLayout, TheChosenPageBreaksCostWhatAPlainDynamicProgramFinds)
{
    std::mt19937 random(4321);
    std::uniform_int_distribution<int> width(5, 60);
    for (int nText = 0; nText < 30; ++nText)
    {
        std::vector<float> widths(20 + nText * 3);
        for (float& w : widths)
            w = float(width(random));
        Chain chain;
        chain.Styles();
        chain.Words(widths);
        Gui::FlowView view;
        Gui::FlowStats stats;
        // Five lines a page: several pages.
        ASSERT_TRUE(chain.Layout(150, 60, &view, &stats)) << nText;
        EXPECT_GT(view.pages.size(), 1u) << nText;
        const double fSearch = double(stats.fCost) - double(chain.Count() - 1);
        const double fBest = LeastPagedCost(widths, 150, 60, 10);
        EXPECT_NEAR(fSearch, fBest, 1e-3 * std::max(1.0, fBest)) << nText;
    }
}

TEST(GuiFlowLayout, EqualTextsBreakTheSameWay)
{
    // The lines' first atoms by index, and every atom's place.
    auto Run = [](std::vector<float>* pOut) {
        Chain chain;
        chain.Styles();
        for (int i = 0; i < 60; ++i)
        {
            if (i)
                chain.Space();
            chain.Word(float(10 + (i * 37) % 50));
        }
        Gui::FlowView view;
        ASSERT_TRUE(chain.Layout(160, 120, &view));
        for (const Gui::FlowLine& line : view.lines)
            for (size_t i = 0; i < chain.atoms.size(); ++i)
                if (&chain.atoms[i] == line.pStart)
                    pOut->push_back(float(i));
        for (const FlowAtom& a : chain.atoms)
            pOut->push_back(a.x + 1000.0f * a.y);
    };
    std::vector<float> a, b;
    Run(&a);
    Run(&b);
    EXPECT_EQ(a, b);
    EXPECT_GT(a.size(), 60u);
}

namespace
{
// The plain search the layout stands for, state by state: every state
// (atom, width used, line bottom, styles) is taken cheapest first, of equal
// costs the latest made, and a state already made at no higher cost is
// kept. Slow: for small texts. Gives the least cost and the lines' first
// atoms.
struct PlainLayout
{
    bool bOk = false;
    float fCost = 0.0f;
    std::vector<const FlowAtom*> starts;
};

PlainLayout PlainSearch(FlowAtom* pHead, float W, float H, const Gui::FlowCorners& corners)
{
    struct State
    {
        float fCost = 0.0f;
        const FlowAtom* pLineStart = nullptr;
        const FlowAtom* pCursor = nullptr;
        int nPrevious = -1;
        float fHmax = 0.0f, fVmin = 0.0f, fVmax = 0.0f;
        const FlowAtom *pFont = nullptr, *pPara = nullptr, *pPage = nullptr;
        uint64_t uTicket = 0;
    };
    using Key = std::tuple<const FlowAtom*, float, float, const FlowAtom*, const FlowAtom*, const FlowAtom*>;
    std::vector<State> states;
    std::map<Key, int> table;
    using Entry = std::tuple<float, int64_t, int>; // cost, minus ticket, state
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    uint64_t uTickets = 0;
    auto Add = [&](const State& s) {
        const Key key{s.pCursor, s.fHmax, s.fVmin, s.pFont, s.pPara, s.pPage};
        auto it = table.find(key);
        int n;
        if (it != table.end())
        {
            if (states[static_cast<size_t>(it->second)].fCost <= s.fCost)
                return;
            n = it->second;
            states[static_cast<size_t>(n)] = s;
        }
        else
        {
            n = static_cast<int>(states.size());
            table[key] = n;
            states.push_back(s);
        }
        states[static_cast<size_t>(n)].uTicket = ++uTickets;
        queue.push({s.fCost, -static_cast<int64_t>(uTickets), n});
    };
    auto Usable = [&](float b, float t) { return Gui::FlowUsableWidth(corners, W, H, b, t); };
    State start;
    start.pLineStart = start.pCursor = pHead->pNext;
    start.fVmin = start.fVmax = H;
    Add(start);
    PlainLayout result;
    while (!queue.empty())
    {
        const auto [fCost, nTicket, n] = queue.top();
        queue.pop();
        // A copy the line breaks below can capture.
        const auto nTaken = n;
        const State taken = states[static_cast<size_t>(n)];
        if (taken.uTicket != static_cast<uint64_t>(-nTicket))
            continue;
        if (!taken.pCursor)
        {
            result.bOk = true;
            result.fCost = taken.fCost;
            for (int k = n; k != -1; k = states[static_cast<size_t>(k)].nPrevious)
                if (states[static_cast<size_t>(k)].pLineStart)
                    result.starts.insert(result.starts.begin(), states[static_cast<size_t>(k)].pLineStart);
            return result;
        }
        const FlowAtom* a = taken.pCursor;
        const float c1 = taken.fCost + 1.0f;
        State next = taken;
        next.fCost = c1;
        next.pCursor = a->pNext;
        auto Break = [&](const FlowAtom* pStart, float fCostAt, float fLevel) {
            State s = next;
            s.fCost = fCostAt;
            s.pLineStart = pStart;
            s.nPrevious = nTaken;
            s.fHmax = 0.0f;
            s.fVmin = s.fVmax = fLevel;
            return s;
        };
        switch (a->uKind)
        {
        case Gui::kFlowAtom_Space:
        {
            if (taken.fHmax == 0.0f)
            {
                Add(next);
                break;
            }
            const float u = Usable(taken.fVmin, taken.fVmax);
            const float s = taken.pFont ? float(taken.pFont->uSpace) : 0.0f;
            if (u > taken.fHmax + s)
            {
                State go = next;
                go.fHmax = taken.fHmax + s;
                Add(go);
            }
            const float fLeft = u - taken.fHmax;
            const float cb = fLeft * fLeft + 10000.0f + c1;
            const float fGap = taken.pPara ? float(taken.pPara->uGap) : 0.0f;
            if (taken.fVmin - fGap > 0.0f)
                Add(Break(a->pNext, cb, taken.fVmin - fGap));
            Add(Break(a->pNext, taken.fVmin * taken.fVmin + 10000.0f + cb, H));
            break;
        }
        case Gui::kFlowAtom_Word:
        case Gui::kFlowAtom_Item:
        {
            const float fVmin = std::min(taken.fVmin, taken.fVmax - a->fHeight);
            if (taken.fHmax + a->fWidth <= Usable(fVmin, taken.fVmax) && taken.fVmax - a->fHeight >= 0.0f)
            {
                next.fHmax = taken.fHmax + a->fWidth;
                next.fVmin = fVmin;
                Add(next);
            }
            break;
        }
        case Gui::kFlowAtom_Para:
        {
            next.pPara = a;
            if (taken.fVmin == H)
            {
                Add(next);
                break;
            }
            const float fGap = taken.pPage ? float(taken.pPage->uGap) : 0.0f;
            if (taken.fVmin - fGap > 0.0f)
                Add(Break(a, c1, taken.fVmin - fGap));
            Add(Break(a, taken.fVmin * taken.fVmin + taken.fCost + 10000.0f, H));
            break;
        }
        case Gui::kFlowAtom_Page:
            next.pPage = a;
            Add(taken.fVmin == H ? next : Break(a, c1, H));
            break;
        case Gui::kFlowAtom_Font:
            next.pFont = a;
            Add(next);
            break;
        default:
            Add(next);
            break;
        }
    }
    return result;
}
} // namespace

TEST(GuiFlowLayout, LaysOutAsThePlainStateByStateSearchWithItsTies)
{
    // Texts with paragraphs, pages, font changes, double blanks, items and
    // corner items, over a few pages: the same least cost, bit for bit,
    // and the same lines, ties broken the same way.
    std::mt19937 random(2024);
    auto Pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(random); };
    for (int nText = 0; nText < 150; ++nText)
    {
        Chain chain;
        chain.Page(1, uint8_t(Pick(0, 6)));
        chain.Para(4, uint8_t(Pick(0, 4)));
        chain.Font(uint8_t(Pick(3, 12)), 2, 30);
        const int nWords = Pick(3, 40);
        for (int i = 0; i < nWords; ++i)
        {
            if (i)
            {
                chain.Space();
                if (Pick(0, 20) == 0)
                    chain.Space();
            }
            const int nEvent = Pick(0, 24);
            if (nEvent == 0)
                chain.Para(4, uint8_t(Pick(0, 4)));
            else if (nEvent == 1)
                chain.Page(1, uint8_t(Pick(0, 6)));
            else if (nEvent == 2)
                chain.Font(uint8_t(Pick(3, 12)));
            FlowAtom* pWord = chain.Word(float(Pick(3, 50)));
            if (Pick(0, 15) == 0)
                pWord->uKind = Gui::kFlowAtom_Item;
        }
        Gui::FlowCorners corners;
        if (nText % 2)
            for (int c = 0; c < 4; ++c)
                if (Pick(0, 1))
                {
                    corners.afWidth[c] = float(Pick(5, 30));
                    corners.afHeight[c] = float(Pick(5, 40));
                }
        const float W = float(Pick(80, 200)), H = float(Pick(30, 120));
        Gui::FlowView view;
        Gui::FlowStats stats;
        const bool bOk = chain.Layout(W, H, &view, &stats, corners);
        const PlainLayout plain = PlainSearch(chain.Head(), W, H, corners);
        ASSERT_EQ(bOk, plain.bOk) << nText;
        if (!bOk)
            continue;
        EXPECT_EQ(stats.fCost, plain.fCost) << nText;
        std::vector<const FlowAtom*> starts;
        for (const Gui::FlowLine& line : view.lines)
            starts.push_back(line.pStart);
        EXPECT_EQ(starts, plain.starts) << nText;
    }
}
