// Wrapping a 60-word commentary line into the commentary's lines (375 wide,
// at most 3) against a plain loop over the same words, already split, that
// measures each once and sums the widths with the same breaks. Both measure
// with the same function (a width from the word's letters), so the ratio
// is the cost of splitting the text and building the lines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grubs/InGame/HudCommentary.h"

namespace
{
const std::string& SixtyWords()
{
    static const std::string text = [] {
        static const char* const apszWords[] = {"the", "grub", "lobs",  "a",     "shell", "over", "the",  "ridge",
                                                "and", "it",   "lands", "short", "of",    "the",  "crate"};
        std::string s;
        for (int i = 0; i < 60; ++i)
        {
            if (i)
                s += ' ';
            s += apszWords[i % 15];
        }
        return s;
    }();
    return text;
}

float Width(const char* p, size_t uLength)
{
    float f = 0.0f;
    for (size_t i = 0; i < uLength; ++i)
        f += 5.0f + float(uint8_t(p[i]) & 3u);
    return f;
}

float Measure(std::string_view word, void*)
{
    return Width(word.data(), word.size());
}

void BM_WrapACommentaryLine(benchmark::State& state)
{
    const std::string& text = SixtyWords();
    for (auto _ : state)
    {
        std::vector<std::string> lines = HudWrapLines(text, HudCommentary::kWrapWidth, 3, &Measure, nullptr);
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_WrapACommentaryLine);

// The same words split beforehand; each measured once and summed, a line
// closed where the wrap closes it, stopping after three.
void BM_WrapReferenceSumTheWords(benchmark::State& state)
{
    std::vector<std::string> words;
    const std::string& text = SixtyWords();
    for (size_t i = 0, j; i < text.size(); i = j + 1)
    {
        j = text.find(' ', i);
        if (j == std::string::npos)
            j = text.size();
        words.push_back(text.substr(i, j - i));
    }
    for (auto _ : state)
    {
        const float fSpace = Width(" ", 1);
        float fLine = 0.0f, fTotal = 0.0f;
        uint32_t uLines = 0;
        bool bOpen = false;
        for (const std::string& w : words)
        {
            const float fWord = Width(w.data(), w.size());
            if (bOpen && fLine + fSpace + fWord > HudCommentary::kWrapWidth)
            {
                fTotal += fLine;
                if (++uLines == 3)
                    break;
                fLine = fWord;
            }
            else
                fLine = bOpen ? fLine + fSpace + fWord : fWord;
            bOpen = true;
        }
        benchmark::DoNotOptimize(fTotal);
        benchmark::DoNotOptimize(uLines);
    }
}
BENCHMARK(BM_WrapReferenceSumTheWords);
} // namespace
