// Welding in the mesh builder: a 256 x 256 grid of quads sharing corners
// (65,536 welded vertices, 260,100 corners) laid out as a flat wall at
// constant x, where every corner falls into the same x bucket, against the
// same grid with its vertices scattered at random through a cube, which
// spreads them over all 256 buckets. With the grid filing inside a bucket
// the wall costs about what the cloud does; a scan of the bucket would make
// it quadratic.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "aux/XMeshBuilder.h"
#include "support/EngineStart.h"
#include "xbase/Rezur.h"

namespace
{
constexpr uint32_t kSide = 256;

struct Point
{
    float x, y, z;
};

IXMeshBuilder* NewBuilder(const std::vector<Point>& grid)
{
    QorStartEngineOnce();
    IXMeshBuilder* p = nullptr;
    QorGetRezur()->CreateInstance(CLSID_XMeshBuilder, IID_IXMeshBuilder, reinterpret_cast<void**>(&p));
    if (!p)
        return nullptr;
    p->SetBuildMode(1);
    p->DisableOption(IXMeshBuilder::kOptionFans);
    p->SetSingleGroup(1);
    for (uint32_t r = 0; r + 1 < kSide; ++r)
        for (uint32_t c = 0; c + 1 < kSide; ++c)
        {
            p->BeginPolygon();
            for (uint32_t k : {r * kSide + c, r * kSide + c + 1, (r + 1) * kSide + c + 1, (r + 1) * kSide + c})
                p->Vertex(grid[k].x, grid[k].y, grid[k].z);
            p->EndPolygon();
        }
    return p;
}

void Weld(benchmark::State& state, const std::vector<Point>& grid)
{
    IXMeshBuilder* pBuilder = NewBuilder(grid);
    if (!pBuilder)
    {
        state.SkipWithError("no mesh builder");
        return;
    }
    uint32_t nSets = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(nSets = pBuilder->Build());
    state.counters["sets"] = nSets;
    state.SetItemsProcessed(state.iterations() * int64_t(kSide - 1) * (kSide - 1) * 4);
    pBuilder->Release();
}

void BM_WeldWallAtConstantX(benchmark::State& state)
{
    std::vector<Point> grid;
    for (uint32_t r = 0; r < kSide; ++r)
        for (uint32_t c = 0; c < kSide; ++c)
            grid.push_back({5.0f, 0.1f * c, 0.1f * r});
    Weld(state, grid);
}
BENCHMARK(BM_WeldWallAtConstantX)->Unit(benchmark::kMillisecond);

void BM_WeldRandomCloud(benchmark::State& state)
{
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> coord(0.0f, 25.6f);
    std::vector<Point> grid(kSide * kSide);
    for (Point& p : grid)
        p = {coord(rng), coord(rng), coord(rng)};
    Weld(state, grid);
}
BENCHMARK(BM_WeldRandomCloud)->Unit(benchmark::kMillisecond);
} // namespace
