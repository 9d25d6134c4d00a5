// A launch-point look-up of the cache (row, item, clamped aim fraction, two
// interpolated pairs) against linear interpolation over the same samples
// held in a std::vector, over the same sweep of aim fractions, in one run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "grubs/Grubs/GadgetLaunchPointCache.h"

namespace
{
// The look-ups step the row by 1 modulo 4 and the item by 7 modulo 61. As 4 and 61 share no
// factor, all 244 pairs are visited before one repeats.
constexpr uint32_t kRows = 4;
constexpr uint32_t kItems = 61;

// The seed shifts the values so that neighbouring entries differ. Seed 5 starts with about 0.05,
// 0.95, 8 and -1.
std::vector<GadgetLaunchPointCache::Sample> Table(uint32_t uSeed)
{
    std::vector<GadgetLaunchPointCache::Sample> samples;
    for (uint32_t i = 0; i < GadgetLaunchPointCache::kAimSamples; ++i)
    {
        const float f = static_cast<float>(i + uSeed);
        samples.push_back({f * 0.01f, 1.0f - f * 0.01f, 3.0f + f, 4.0f - f});
    }
    return samples;
}

// Gives 201 fractions from -1 to 1, both ends included. Dividing an integer counter keeps rounding
// errors from adding up.
std::vector<float> Sweep()
{
    std::vector<float> aims;
    for (int i = -100; i <= 100; ++i)
        aims.push_back(static_cast<float>(i) / 100.0f);
    return aims;
}

void BM_CacheGetLaunchPoint(benchmark::State& state)
{
    GadgetLaunchPointCache cache;
    cache.SetMaxEquips(kItems);
    for (uint32_t r = 0; r < kRows; ++r)
    {
        // The returned row is not used: SetEquip below takes r, which relies on classes getting
        // their rows in the order they are added.
        cache.FindOrAddClass(r + 1);
        for (uint32_t e = 0; e < kItems; ++e)
            cache.SetEquip(r, e, Table(r + e));
    }
    const std::vector<float> aims = Sweep();
    uint32_t uRow = 0, uItem = 0;
    for (auto _ : state)
    {
        for (float f : aims)
        {
            float afOffset[3], afDirection[3];
            cache.GetLaunchPoint(uRow, uItem, f, afOffset, afDirection);
            benchmark::DoNotOptimize(afOffset);
            benchmark::DoNotOptimize(afDirection);
        }
        uRow = (uRow + 1) % kRows;
        uItem = (uItem + 7) % kItems;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(aims.size()));
}
BENCHMARK(BM_CacheGetLaunchPoint);

// Reference: the same samples in one vector per entry, interpolated with no
// checks.
void BM_VectorLerp(benchmark::State& state)
{
    // Filled row by row, which the index uRow * kItems + uItem depends on: row 2, item 5 is table
    // 127.
    std::vector<std::vector<GadgetLaunchPointCache::Sample>> tables;
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t e = 0; e < kItems; ++e)
            tables.push_back(Table(r + e));
    const std::vector<float> aims = Sweep();
    uint32_t uRow = 0, uItem = 0;
    for (auto _ : state)
    {
        const std::vector<GadgetLaunchPointCache::Sample>& rTable = tables[uRow * kItems + uItem];
        for (float f : aims)
        {
            // The sign is dropped, so -0.5 and 0.5 both give position 45.
            const float t = std::fabs(f) * 90.0f;
            // Capped at 89 so that i + 1 stays within the 91 samples this needs. A fraction of
            // 0.25 gives 22.5, hence sample 22 and weight 0.5; a fraction of 1 gives sample 89 and
            // weight 1, which is exactly sample 90.
            const size_t i = static_cast<size_t>(t) < 90 ? static_cast<size_t>(t) : 89;
            const float w = t - static_cast<float>(i);
            const auto& a = rTable[i];
            const auto& b = rTable[i + 1];
            float afOffset[3] = {a.m_OffsetX + (b.m_OffsetX - a.m_OffsetX) * w,
                                 a.m_OffsetY + (b.m_OffsetY - a.m_OffsetY) * w, 0.0f};
            float afDirection[3] = {a.m_DirX + (b.m_DirX - a.m_DirX) * w, a.m_DirY + (b.m_DirY - a.m_DirY) * w, 0.0f};
            benchmark::DoNotOptimize(afOffset);
            benchmark::DoNotOptimize(afDirection);
        }
        uRow = (uRow + 1) % kRows;
        uItem = (uItem + 7) % kItems;
    }
    // Counts single look-ups, as the cache case does, so the two rates compare directly.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(aims.size()));
}
BENCHMARK(BM_VectorLerp);
} // namespace
