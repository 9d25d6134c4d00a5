// The flow layout against a plain reference in the same run: 2,000 words
// laid out over five pages by the best-first search, against a dynamic
// program over the same words' line breaks minimising the same break cost
// (lines only: it has no pages to place).
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <limits>
#include <vector>

#include "grubs/Gui/GuiFlowLayout.h"

namespace
{
constexpr int kWords = 2000;
constexpr float kWidth = 400.0f;
constexpr float kHeight = 530.0f; // about 44 lines of 12 a page: five pages
constexpr float kSpace = 10.0f;

std::vector<float> Widths(int nWords = kWords)
{
    std::vector<float> widths(static_cast<size_t>(nWords));
    uint32_t u = 12345;
    for (float& w : widths)
    {
        u = u * 1103515245u + 12345u;
        w = static_cast<float>(10 + (u >> 16) % 51);
    }
    return widths;
}

struct Atoms
{
    explicit Atoms(const std::vector<float>& widths)
    {
        Add(Gui::kFlowAtom_Space);
        Add(Gui::kFlowAtom_Page)->uAlign = 1;
        Gui::FlowAtom* pPara = Add(Gui::kFlowAtom_Para);
        pPara->uAlign = 4;
        pPara->uGap = 2;
        Gui::FlowAtom* pFont = Add(Gui::kFlowAtom_Font);
        pFont->uSpace = static_cast<uint8_t>(kSpace);
        pFont->uMinSpace = 5;
        pFont->uMaxSpace = 20;
        for (size_t i = 0; i < widths.size(); ++i)
        {
            if (i)
                Add(Gui::kFlowAtom_Space);
            Gui::FlowAtom* pWord = Add(Gui::kFlowAtom_Word);
            pWord->fWidth = widths[i];
            pWord->fHeight = 10.0f;
        }
        Add(Gui::kFlowAtom_Space);
    }
    Gui::FlowAtom* Add(uint8_t uKind)
    {
        atoms.emplace_back();
        atoms.back().uKind = uKind;
        if (atoms.size() > 1)
            atoms[atoms.size() - 2].pNext = &atoms.back();
        return &atoms.back();
    }
    std::deque<Gui::FlowAtom> atoms;
};

void BM_FlowLayout2000WordsFivePages(benchmark::State& state)
{
    Atoms atoms(Widths());
    Gui::FlowView view;
    Gui::FlowStats stats;
    for (auto _ : state)
    {
        const bool bOk = Gui::LayoutFlow(&atoms.atoms.front(), kWidth, kHeight, {}, &view, &stats);
        benchmark::DoNotOptimize(bOk);
    }
    state.counters["pages"] = static_cast<double>(view.pages.size());
    state.counters["states"] = stats.uStates;
}
BENCHMARK(BM_FlowLayout2000WordsFivePages)->Unit(benchmark::kMicrosecond);

// A help page's length: 300 words on one page of the same size.
void BM_FlowLayout300WordsOnePage(benchmark::State& state)
{
    Atoms atoms(Widths(300));
    Gui::FlowView view;
    for (auto _ : state)
        benchmark::DoNotOptimize(Gui::LayoutFlow(&atoms.atoms.front(), kWidth, kHeight, {}, &view));
    state.counters["pages"] = static_cast<double>(view.pages.size());
}
BENCHMARK(BM_FlowLayout300WordsOnePage)->Unit(benchmark::kMicrosecond);

// The reference: the least break cost over where each line ends.
void BM_ReferenceBreaksDynamicProgram(benchmark::State& state)
{
    const std::vector<float> w = Widths();
    const size_t n = w.size();
    std::vector<double> best(n + 1);
    for (auto _ : state)
    {
        std::fill(best.begin(), best.end(), std::numeric_limits<double>::infinity());
        best[0] = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            float fUsed = 0.0f;
            for (size_t j = i; j < n; ++j)
            {
                const float fNext = j > i ? fUsed + kSpace + w[j] : w[j];
                if (fNext > kWidth)
                    break;
                fUsed = fNext;
                const double fLeft = kWidth - fUsed;
                best[j + 1] = std::min(best[j + 1], best[i] + fLeft * fLeft + 10000.0);
            }
        }
        benchmark::DoNotOptimize(best[n]);
    }
}
BENCHMARK(BM_ReferenceBreaksDynamicProgram)->Unit(benchmark::kMicrosecond);
} // namespace
