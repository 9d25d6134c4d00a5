// A public handle's copy and release against a bare atomic increment and
// decrement pair on a counter in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/XPlatformHandle.h"

using namespace XPlatform;

namespace
{
void BM_HandleCopyRelease(benchmark::State& state)
{
    Handle<DataFormImpl> form(new DataFormImpl("Bench", "Bench"));
    form->AddField("Value", kClassId_Uint32);
    const Docket page(Handle<DataPageImpl>(DataPageImpl::Create(form.Get())));
    for (auto _ : state)
    {
        Docket copy = page;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_HandleCopyRelease);

void BM_AtomicIncrementDecrement(benchmark::State& state)
{
    std::atomic<uint32_t> count{1};
    for (auto _ : state)
    {
        count.fetch_add(1);
        benchmark::DoNotOptimize(count);
        count.fetch_sub(1);
    }
}
BENCHMARK(BM_AtomicIncrementDecrement);
} // namespace
