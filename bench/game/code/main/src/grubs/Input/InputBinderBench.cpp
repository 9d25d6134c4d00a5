// The per-step work of the input update: all 82 channels of seven default
// binders (one per local player, each with its own pad and pointer)
// evaluated, against a plain loop that reads the same source values (one per
// leaf of the trees) into an array; and collecting a binder's sources into
// the fixed list.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputMapGet.h"
#include "grubs/Input/InputMapMap.h"
#include "grubs/Input/InputMapXor.h"
#include "grubs/Input/InputMapper.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"

namespace
{
constexpr uint32_t kPlayers = 7;

// One value read: a source and the index of the value in it. The pointer is a plain one and holds
// no reference to the source.
struct Leaf
{
    const InputSource* pSource;
    uint32_t uIndex;
};

// Walks a mapper tree depth first and appends one entry for each get node. Nothing is merged: a
// xor of two gets on the same value adds two leaves, so the reference reads it twice. A null or a
// node of another kind adds nothing, because every dynamic_cast then yields null.
void CollectLeaves(const InputMapper* p, std::vector<Leaf>& leaves)
{
    if (auto* pGet = dynamic_cast<const InputMapGet*>(p))
        leaves.push_back({pGet->GetSource(), pGet->GetIndex()});
    else if (auto* pMap = dynamic_cast<const InputMapMap*>(p))
        CollectLeaves(pMap->GetChild(), leaves);
    else if (auto* pXor = dynamic_cast<const InputMapXor*>(p))
    {
        if (pXor->GetA())
            CollectLeaves(pXor->GetA(), leaves);
        if (pXor->GetB())
            CollectLeaves(pXor->GetB(), leaves);
    }
}

struct Fixture
{
    Fixture()
    {
        InputSystem::Init();
        UserMan::RegisterChannels();
        pPointer = InputDevices::MakePointer();
        Add("Keyboard", InputSystem::FindDevice("Keyboard"));
        Add("Mouse", InputSystem::FindDevice("Mouse"));
        for (uint32_t i = 0; i < kPlayers; ++i)
        {
            char sz[16];
            std::snprintf(sz, sizeof(sz), "GamePad%u", i);
            // Every pad source shares the one GamePad device, and every pointer source shares
            // pPointer, but each source is an object with its own name.
            Add(sz, InputSystem::FindDevice("GamePad"));
            std::snprintf(sz, sizeof(sz), "Pointer%u", i);
            Add(sz, pPointer.Get());
        }
        // Readings that take the maps inside their ranges.
        for (QorPtr<InputSource>& pSource : sources)
            for (uint32_t i = 0; i < pSource->GetValueCount(); ++i)
                pSource->SetValue(i, static_cast<float>(i % 5) * 0.25f - 0.5f);
        // The leaves of all seven binders go into one list, so one pass over it covers the same
        // players as one pass of the evaluation. Channels without a mapper are skipped.
        for (uint32_t p = 0; p < kPlayers; ++p)
        {
            binders[p] = new InputBinder;
            UserMan::SetDefaultBindings(static_cast<int32_t>(p), nullptr, binders[p].Get());
            for (uint32_t c = 0; c < binders[p]->GetSize(); ++c)
                if (binders[p]->GetMapper(c))
                    CollectLeaves(binders[p]->GetMapper(c), leaves);
        }
    }
    void Add(const char* pszName, InputDevice* pDevice)
    {
        sources.emplace_back(new InputSource(pszName, pDevice));
        InputSystem::AddSource(sources.back().Get());
    }
    QorPtr<InputDevice> pPointer;
    // Growing the vector moves only the smart pointers, not the sources, so the raw pointer handed
    // to AddSource stays good.
    std::vector<QorPtr<InputSource>> sources;
    QorPtr<InputBinder> binders[kPlayers];
    std::vector<Leaf> leaves;
};

// Built on the first call and then shared by the three benchmarks, each of which calls this before
// its timed loop, so the setup is not measured.
Fixture& Get()
{
    static Fixture s_Fixture;
    return s_Fixture;
}

void BM_EvaluateSevenDefaultBinders(benchmark::State& state)
{
    Fixture& f = Get();
    float afValues[kPlayers][InputSystem::kChannelLimit];
    // Read once outside the loop to keep the call out of the timing. It must not exceed
    // kChannelLimit, the row length of afValues.
    const uint32_t uChannels = InputSystem::GetChannelCount();
    for (auto _ : state)
    {
        for (uint32_t p = 0; p < kPlayers; ++p)
            for (uint32_t c = 0; c < uChannels; ++c)
                f.binders[p]->GetValue(c, &afValues[p][c]);
        benchmark::DoNotOptimize(afValues);
        benchmark::ClobberMemory();
    }
    // The number of reads the reference makes in one iteration, for working out a time per leaf.
    state.counters["leaves"] = static_cast<double>(f.leaves.size());
}
BENCHMARK(BM_EvaluateSevenDefaultBinders);

// The reference: every leaf's source value read into an array.
void BM_ReadTheSameSourceValues(benchmark::State& state)
{
    Fixture& f = Get();
    // Sized up front so that the timed loop allocates nothing.
    std::vector<float> values(f.leaves.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < f.leaves.size(); ++i)
            values[i] = f.leaves[i].pSource->GetValue(f.leaves[i].uIndex);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReadTheSameSourceValues);

void BM_CollectSourcesOfSevenBinders(benchmark::State& state)
{
    Fixture& f = Get();
    for (auto _ : state)
        for (uint32_t p = 0; p < kPlayers; ++p)
        {
            // A new list for each binder, so its construction is part of the measured time.
            InputSourceList list;
            f.binders[p]->CollectSources(list);
            benchmark::DoNotOptimize(list.GetCount());
        }
}
BENCHMARK(BM_CollectSourcesOfSevenBinders);
} // namespace
