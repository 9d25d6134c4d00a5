// Building a culling tree over 1,000,000 triangles (a jittered field of
// small triangles streamed in as one shape), against sorting the same
// number of (key, index) pairs on three axes, the floor of any build that
// sweeps sorted candidates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "aux/XTreeCullAction.h"
#include "support/EngineStart.h"
#include "xctr/XAction.h"

namespace
{
constexpr int kTriangles = 1000000;

// The fixed seed gives both benchmarks the same triangles. Triangle i takes the nine floats from 9
// * i, three corners of x, y, z.
std::vector<float> Field()
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> where(0.0f, 1000.0f), jitter(-0.5f, 0.5f);
    std::vector<float> corners;
    corners.reserve(size_t{kTriangles} * 9);
    for (int i = 0; i < kTriangles; ++i)
    {
        // The centre's z is scaled to 0..100 against 0..1000 in x and y, so the field is a flat
        // slab. Each corner then lies within 0.5 of the centre on every axis.
        const float c[3] = {where(rng), where(rng), where(rng) * 0.1f};
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a)
                corners.push_back(c[a] + jitter(rng));
    }
    return corners;
}

void BM_TreeCullBuild(benchmark::State& state)
{
    QorStartEngineOnce();
    XActionClass::InitialiseActionSystem();
    const std::vector<float> corners = Field();
    XTreeCullAction* pAction = XTreeCullAction::Create();
    pAction->SetReplaceSource(0);
    pAction->BeginStream(0);
    pAction->DeclareAttribute(0, 0, 3);
    pAction->BeginPrimitives(0);
    // v steps by one corner, so the 9,000,000 floats give 3,000,000 vertices.
    for (size_t v = 0; v < corners.size(); v += 3)
    {
        pAction->SetAttribute(0, 0, &corners[v]);
        pAction->EmitVertex();
    }
    pAction->EndPrimitives();
    // The stream is filled once, before the timing, and both iterations build from it.
    for (auto _ : state)
        benchmark::DoNotOptimize(pAction->BuildTree());
    state.SetItemsProcessed(state.iterations() * kTriangles);
    pAction->Release();
}
BENCHMARK(BM_TreeCullBuild)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TreeCullReferenceSorts(benchmark::State& state)
{
    const std::vector<float> corners = Field();
    std::vector<std::pair<float, uint32_t>> keys(kTriangles);
    for (auto _ : state)
        for (int a = 0; a < 3; ++a)
        {
            // The keys are refilled for each axis because the last sort reordered them. The key is
            // the first corner's coordinate: triangle 2 on axis 1 reads corners[19].
            for (uint32_t i = 0; i < kTriangles; ++i)
                keys[i] = {corners[size_t{i} * 9 + a], i};
            std::sort(keys.begin(), keys.end());
            benchmark::DoNotOptimize(keys.data());
        }
    // Three sorts count each triangle once, so the rate compares directly with the build's.
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_TreeCullReferenceSorts)->Unit(benchmark::kMillisecond)->Iterations(2);
} // namespace
