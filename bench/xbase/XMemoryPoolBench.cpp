// The render-list pattern: every frame allocates many small entries, fills
// them, and throws them all away at the end of the frame. The pool rewinds its
// blocks; the reference mallocs each entry and frees each one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "xbase/XMemoryPool.h"

namespace
{
struct RenderEntry
{
    const void* pShape;
    const float* pMatrix;
    float fDepth;
    uint32_t uKey;
    uint32_t uFlags;
};

void FillEntry(RenderEntry* e, int64_t i)
{
    e->pShape = e;
    e->pMatrix = nullptr;
    e->fDepth = static_cast<float>(i);
    e->uKey = static_cast<uint32_t>(i * 2654435761u);
    e->uFlags = 1;
}

void BM_RenderList_MemoryPool(benchmark::State& state)
{
    const int64_t nEntries = state.range(0);
    XMemoryPool pool;
    std::vector<RenderEntry*> list(static_cast<size_t>(nEntries));
    for (auto _ : state)
    {
        for (int64_t i = 0; i < nEntries; ++i)
        {
            RenderEntry* e = pool.AllocateFor<RenderEntry>();
            FillEntry(e, i);
            list[static_cast<size_t>(i)] = e;
        }
        benchmark::DoNotOptimize(list.data());
        benchmark::ClobberMemory();
        pool.Reset();
    }
    state.SetItemsProcessed(state.iterations() * nEntries);
}

void BM_RenderList_MallocFree(benchmark::State& state)
{
    const int64_t nEntries = state.range(0);
    std::vector<RenderEntry*> list(static_cast<size_t>(nEntries));
    for (auto _ : state)
    {
        for (int64_t i = 0; i < nEntries; ++i)
        {
            RenderEntry* e = static_cast<RenderEntry*>(std::malloc(sizeof(RenderEntry)));
            FillEntry(e, i);
            list[static_cast<size_t>(i)] = e;
        }
        benchmark::DoNotOptimize(list.data());
        benchmark::ClobberMemory();
        for (RenderEntry* e : list)
            std::free(e);
    }
    state.SetItemsProcessed(state.iterations() * nEntries);
}
} // namespace

BENCHMARK(BM_RenderList_MemoryPool)->Arg(256)->Arg(4096)->Arg(32768);
BENCHMARK(BM_RenderList_MallocFree)->Arg(256)->Arg(4096)->Arg(32768);
