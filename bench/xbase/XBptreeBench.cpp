// The B+ tree against std::map for the operations the tree's users rely on:
// insert, search, remove, positional access and in-order iteration. Each
// benchmark is written once over a small adapter and run for both.
#include "xbase/XBptree.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <map>
#include <random>
#include <vector>

namespace
{
// Gives XBptree and std::map the same small set of methods, so that each benchmark template
// compiles for either one and does the same work on both. RandomKeys supplies the same keys to
// both sides, Fill stores them with the value equal to the key, and the templates then time
// building, lookup, removal, a full walk or access by position. Setup placed before a loop is not
// timed, while a container declared inside a loop has its construction and destruction timed as
// well.
struct TreeAdapter
{
    XBptree<uint32_t, uint32_t, 16> tree;
    void Insert(uint32_t k, uint32_t v) { tree.Insert(k, v); }
    uint32_t Find(uint32_t k) const
    {
        uint32_t v = 0;
        tree.Search(k, &v);
        return v;
    }
    void Remove(uint32_t k) { tree.Remove(k, nullptr); }
    uint32_t Count() const { return tree.GetCount(); }
    uint32_t KeyAt(uint32_t i) const
    {
        uint32_t k = 0;
        tree.GetKeyAt(i, k);
        return k;
    }
    uint32_t SumValues() const
    {
        // Unsigned, so a sum over thousands of random 32-bit values simply wraps; the total only
        // has to depend on every value.
        uint32_t sum = 0;
        XBptree<uint32_t, uint32_t, 16>::Iterator it;
        for (tree.Begin(it); !it.IsEnd(); it.Next())
            sum += it.GetValue();
        return sum;
    }
};

struct MapAdapter
{
    std::map<uint32_t, uint32_t> map;
    // emplace leaves an existing entry alone when a key repeats. As Fill stores the key as its own
    // value, the stored value is the same either way.
    void Insert(uint32_t k, uint32_t v) { map.emplace(k, v); }
    // The result of find is used without a test against end(), so the key must be present.
    // BM_Search keeps to this by looking up only keys it has inserted.
    uint32_t Find(uint32_t k) const { return map.find(k)->second; }
    void Remove(uint32_t k) { map.erase(k); }
    uint32_t Count() const { return static_cast<uint32_t>(map.size()); }
    // std::map has to step along to a position.
    uint32_t KeyAt(uint32_t i) const { return std::next(map.begin(), i)->first; }
    uint32_t SumValues() const
    {
        uint32_t sum = 0;
        for (const auto& kv : map)
            sum += kv.second;
        return sum;
    }
};

std::vector<uint32_t> RandomKeys(size_t n)
{
    // The fixed seed makes every call with the same n return the same sequence, which is what
    // makes the tree and map timings comparable. Nothing removes repeated keys.
    std::mt19937 rng(42);
    std::vector<uint32_t> keys(n);
    for (auto& k : keys)
        k = rng();
    return keys;
}

template <class M> void Fill(M& m, const std::vector<uint32_t>& keys)
{
    for (uint32_t k : keys)
        m.Insert(k, k);
}

template <class M> void BM_Insert(benchmark::State& state)
{
    const auto keys = RandomKeys(state.range(0));
    for (auto _ : state)
    {
        M m;
        Fill(m, keys);
        benchmark::DoNotOptimize(m.Count());
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

template <class M> void BM_Search(benchmark::State& state)
{
    const auto keys = RandomKeys(state.range(0));
    M m;
    Fill(m, keys);
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (uint32_t k : keys)
            sum += m.Find(k);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

template <class M> void BM_InsertRemove(benchmark::State& state)
{
    const auto keys = RandomKeys(state.range(0));
    for (auto _ : state)
    {
        M m;
        Fill(m, keys);
        // Removes in insertion order, which is random with respect to the sorted order, so entries
        // vanish from all over the container and not from one end.
        for (uint32_t k : keys)
            m.Remove(k);
        benchmark::DoNotOptimize(m.Count());
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

template <class M> void BM_Iterate(benchmark::State& state)
{
    const auto keys = RandomKeys(state.range(0));
    M m;
    Fill(m, keys);
    for (auto _ : state)
        benchmark::DoNotOptimize(m.SumValues());
    state.SetItemsProcessed(state.iterations() * keys.size());
}

template <class M> void BM_KeyAt(benchmark::State& state)
{
    const auto keys = RandomKeys(state.range(0));
    M m;
    Fill(m, keys);
    // Taken from the container and not from keys.size(), because a repeated random key would leave
    // fewer entries than keys and an index past the end.
    const uint32_t n = m.Count();
    uint32_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(m.KeyAt(i));
        // Jumps about instead of stepping to the neighbour: with n = 10000 the positions run 0,
        // 7919, 5838, 3757. 7919 shares no factor with 10000, so all positions are visited before
        // one repeats.
        i = (i + 7919) % n;
    }
}
} // namespace

BENCHMARK_TEMPLATE(BM_Insert, TreeAdapter)->Arg(10000);
BENCHMARK_TEMPLATE(BM_Insert, MapAdapter)->Arg(10000);
BENCHMARK_TEMPLATE(BM_Search, TreeAdapter)->Arg(10000);
BENCHMARK_TEMPLATE(BM_Search, MapAdapter)->Arg(10000);
BENCHMARK_TEMPLATE(BM_InsertRemove, TreeAdapter)->Arg(10000);
BENCHMARK_TEMPLATE(BM_InsertRemove, MapAdapter)->Arg(10000);
BENCHMARK_TEMPLATE(BM_Iterate, TreeAdapter)->Arg(10000);
BENCHMARK_TEMPLATE(BM_Iterate, MapAdapter)->Arg(10000);
BENCHMARK_TEMPLATE(BM_KeyAt, TreeAdapter)->Arg(10000);
BENCHMARK_TEMPLATE(BM_KeyAt, MapAdapter)->Arg(10000);
