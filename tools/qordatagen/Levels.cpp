// The level files the land generation reads from the data root: the
// playable intro's height file ("common:/Missions/Intro/PlayableIntro.bin")
// and its span file ("common:/missions/PlayableIntro/SpanArray.sam"). The
// level is made here from integer rules, the same on every machine: rolling
// ground between two sea gaps, a floating ledge and a cave, the height file
// standing the land in front of the play plane wherever the span file has
// it.
#include <cstdint>
#include <memory>
#include <vector>

#include "grubs/Landscape3D/LandscapeBinFiles.h"
#include "landscape/SpanArray.h"
#include "landscape/SpanFile.h"
#include "qordatagen/DataGen.h"

namespace
{
constexpr int32_t kWidth = 1536;
constexpr int32_t kHeight = 768;

// The first solid row of the ground in a column (rows grow downwards), or
// kHeight where the sea gap leaves the column empty.
int32_t GroundTop(int32_t x)
{
    if (x < 48 || x >= kWidth - 48)
        return kHeight;
    // A wide bowl with two rounded hills on it (integer parabolas).
    const int32_t d = x - kWidth / 2;
    int32_t nTop = 520 - (d * d) / 6000;
    for (const int32_t nHill : {380, 1130})
    {
        const int32_t h = x - nHill;
        if (h > -150 && h < 150)
            nTop -= (150 * 150 - h * h) / 180;
    }
    return nTop;
}

// Solid rows [start, end] of column x, top down.
std::vector<std::pair<int32_t, int32_t>> ColumnSpans(int32_t x)
{
    std::vector<std::pair<int32_t, int32_t>> spans;
    if (x >= 600 && x < 900) // the floating ledge
        spans.push_back({250 + (x - 600) / 30, 275});
    const int32_t nTop = GroundTop(x);
    if (nTop >= kHeight)
        return spans;
    if (x >= 1000 && x < 1080) // a cave under the right hill
    {
        spans.push_back({nTop, nTop + 40});
        spans.push_back({nTop + 90, kHeight - 1});
    }
    else
        spans.push_back({nTop, kHeight - 1});
    return spans;
}
} // namespace

namespace DataGen
{
std::vector<std::string> LevelPaths()
{
    return {"commondata/Missions/Intro/PlayableIntro.bin", "commondata/missions/PlayableIntro/SpanArray.sam"};
}

bool WriteLevels(Context& context)
{
    // Some megabytes of span storage: on the heap.
    auto pSpans = std::make_unique<SpanArray>();
    SpanArray& spans = *pSpans;
    spans.BeginBuild(kHeight);
    // Height values as the file holds them: twice the front height; land
    // stands at the front layer with a little relief per column.
    std::vector<uint16_t> heights(static_cast<size_t>(kWidth) * kHeight, 0);
    for (int32_t x = 0; x < kWidth; ++x)
    {
        spans.NewLine(x);
        for (const auto& [nStart, nEnd] : ColumnSpans(x))
        {
            spans.OpenSpan(static_cast<uint32_t>(nStart));
            spans.CloseSpan(static_cast<uint32_t>(nEnd));
            for (int32_t y = nStart; y <= nEnd; ++y)
            {
                // Map row 0 is the bottom row.
                const int32_t nRow = kHeight - 1 - y;
                const int32_t nRelief = ((x * 7 + y * 3) % 23) * 20;
                heights[static_cast<size_t>(nRow) * kWidth + x] = static_cast<uint16_t>(2 * (31000 + nRelief));
            }
        }
    }
    const std::vector<uint8_t> bin = LandscapeBin::EncodeHeights(heights.data(), static_cast<uint32_t>(heights.size()));
    const std::vector<uint8_t> sam = EncodeSpanFile(spans);
    const std::vector<std::string> paths = LevelPaths();
    return context.WriteBytes(paths[0], bin.data(), bin.size()) && context.WriteBytes(paths[1], sam.data(), sam.size());
}
} // namespace DataGen
