// The fast sine/cosine and the table reciprocal square root against the C
// library's, in one run. Each pair works over the same inputs; compare the
// times of the pairs (the fast form should be the faster of each pair).
#include "xmath/XMath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Runs each function over a table of 1024 floats, sums the results and passes the sum to
// DoNotOptimize, so that no call can be optimised away. The sine and cosine pair shares the table
// of angles, and the three reciprocal square root variants share the table of positive values.
// Each table is built once, on first use and before the timed loop, so its cost stays out of the
// figures.
const std::vector<float>& Angles()
{
    static const std::vector<float> s_Angles = [] {
        std::vector<float> v(1024);
        // Spreads the angles evenly from -3.1 to just below 3.1, inside one turn around zero: i =
        // 512 gives about 0 and i = 1023 about 3.094.
        for (size_t i = 0; i < v.size(); ++i) v[i] = -3.1f + 6.2f * float(i) / float(v.size());
        return v;
    }();
    return s_Angles;
}

const std::vector<float>& Positives()
{
    static const std::vector<float> s_Values = [] {
        std::vector<float> v(1024);
        // The offset keeps the first value above zero, where the reciprocal root would be
        // infinite. The values then climb in steps of 37.5 to about 38362.5.
        for (size_t i = 0; i < v.size(); ++i) v[i] = 0.001f + 37.5f * float(i);
        return v;
    }();
    return s_Values;
}

void BM_SinCos_Fast(benchmark::State& state)
{
    const auto& a = Angles();
    for (auto _ : state)
    {
        float acc = 0.0f;
        for (float x : a)
        {
            float s, c;
            XMath::SinCos(x, &s, &c);
            acc += s + c;
        }
        benchmark::DoNotOptimize(acc);
    }
    // One item is one angle, that is a sine and a cosine together, so a pass counts 1024 items and
    // not 2048.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}
BENCHMARK(BM_SinCos_Fast);

void BM_SinCos_CLibrary(benchmark::State& state)
{
    const auto& a = Angles();
    for (auto _ : state)
    {
        float acc = 0.0f;
        for (float x : a)
            acc += std::sin(x) + std::cos(x);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}
BENCHMARK(BM_SinCos_CLibrary);

void BM_Rsqrt_Table(benchmark::State& state)
{
    const auto& v = Positives();
    // Prepares the reciprocal root before QorRsqrt is first called here, and does so outside the
    // timed loop.
    QorInvSqrtInit();
    for (auto _ : state)
    {
        float acc = 0.0f;
        for (float x : v)
            acc += QorRsqrt(x);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(v.size()));
}
BENCHMARK(BM_Rsqrt_Table);

void BM_Rsqrt_TableAccurate(benchmark::State& state)
{
    const auto& v = Positives();
    for (auto _ : state)
    {
        float acc = 0.0f;
        for (float x : v)
            acc += QorRsqrtAccurate(x);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(v.size()));
}
BENCHMARK(BM_Rsqrt_TableAccurate);

void BM_Rsqrt_CLibrary(benchmark::State& state)
{
    const auto& v = Positives();
    for (auto _ : state)
    {
        float acc = 0.0f;
        // x is a float, so std::sqrt picks its float overload and the whole expression stays in
        // single precision, like the table forms.
        for (float x : v)
            acc += 1.0f / std::sqrt(x);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(v.size()));
}
BENCHMARK(BM_Rsqrt_CLibrary);
} // namespace
