// The B+ tree against std::map for the operations the tree's users rely on:
// insert, search, remove, positional access and in-order iteration.
#include "xbase/XBptree.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <vector>

namespace
{
typedef XBptree<uint32_t, uint32_t, 16> Tree;

std::vector<uint32_t> RandomKeys(size_t n)
{
    std::mt19937 rng(42);
    std::vector<uint32_t> keys(n);
    for (auto& k : keys)
        k = rng();
    return keys;
}

void BM_Insert_XBptree(benchmark::State& state)
{
    const auto keys = RandomKeys(state.range(0));
    for (auto _ : state)
    {
        Tree tree;
        for (uint32_t k : keys)
            tree.Insert(k, k);
        benchmark::DoNotOptimize(tree.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

void BM_Insert_StdMap(benchmark::State& state)
{
    const auto keys = RandomKeys(state.range(0));
    for (auto _ : state)
    {
        std::map<uint32_t, uint32_t> map;
        for (uint32_t k : keys)
            map.emplace(k, k);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

void BM_Search_XBptree(benchmark::State& state)
{
    const auto keys = RandomKeys(state.range(0));
    Tree tree;
    for (uint32_t k : keys)
        tree.Insert(k, k);
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (uint32_t k : keys)
        {
            uint32_t v = 0;
            tree.Search(k, &v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

void BM_Search_StdMap(benchmark::State& state)
{
    const auto keys = RandomKeys(state.range(0));
    std::map<uint32_t, uint32_t> map;
    for (uint32_t k : keys)
        map.emplace(k, k);
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (uint32_t k : keys)
            sum += map.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

void BM_InsertRemove_XBptree(benchmark::State& state)
{
    const auto keys = RandomKeys(state.range(0));
    for (auto _ : state)
    {
        Tree tree;
        for (uint32_t k : keys)
            tree.Insert(k, k);
        for (uint32_t k : keys)
            tree.Remove(k, nullptr);
        benchmark::DoNotOptimize(tree.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

void BM_InsertRemove_StdMap(benchmark::State& state)
{
    const auto keys = RandomKeys(state.range(0));
    for (auto _ : state)
    {
        std::map<uint32_t, uint32_t> map;
        for (uint32_t k : keys)
            map.emplace(k, k);
        for (uint32_t k : keys)
            map.erase(k);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

void BM_Iterate_XBptree(benchmark::State& state)
{
    const auto keys = RandomKeys(state.range(0));
    Tree tree;
    for (uint32_t k : keys)
        tree.Insert(k, k);
    for (auto _ : state)
    {
        uint32_t sum = 0;
        Tree::Iterator it;
        for (tree.Begin(it); !it.IsEnd(); it.Next())
            sum += it.GetValue();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

void BM_Iterate_StdMap(benchmark::State& state)
{
    const auto keys = RandomKeys(state.range(0));
    std::map<uint32_t, uint32_t> map;
    for (uint32_t k : keys)
        map.emplace(k, k);
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (const auto& kv : map)
            sum += kv.second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

// Positional access: the tree walks down once; std::map has to step along.
void BM_KeyAt_XBptree(benchmark::State& state)
{
    const auto keys = RandomKeys(state.range(0));
    Tree tree;
    for (uint32_t k : keys)
        tree.Insert(k, k);
    const uint32_t n = tree.GetCount();
    uint32_t i = 0;
    for (auto _ : state)
    {
        uint32_t k = 0;
        tree.GetKeyAt(i, k);
        benchmark::DoNotOptimize(k);
        i = (i + 7919) % n;
    }
}

void BM_KeyAt_StdMap(benchmark::State& state)
{
    const auto keys = RandomKeys(state.range(0));
    std::map<uint32_t, uint32_t> map;
    for (uint32_t k : keys)
        map.emplace(k, k);
    const uint32_t n = static_cast<uint32_t>(map.size());
    uint32_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(std::next(map.begin(), i)->first);
        i = (i + 7919) % n;
    }
}
} // namespace

BENCHMARK(BM_Insert_XBptree)->Arg(10000);
BENCHMARK(BM_Insert_StdMap)->Arg(10000);
BENCHMARK(BM_Search_XBptree)->Arg(10000);
BENCHMARK(BM_Search_StdMap)->Arg(10000);
BENCHMARK(BM_InsertRemove_XBptree)->Arg(10000);
BENCHMARK(BM_InsertRemove_StdMap)->Arg(10000);
BENCHMARK(BM_Iterate_XBptree)->Arg(10000);
BENCHMARK(BM_Iterate_StdMap)->Arg(10000);
BENCHMARK(BM_KeyAt_XBptree)->Arg(10000);
BENCHMARK(BM_KeyAt_StdMap)->Arg(10000);
