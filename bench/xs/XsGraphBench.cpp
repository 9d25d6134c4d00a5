// A scene graph of 100,000 nodes created, written to a binary archive and
// read back, against a plain memory copy of the archive's bytes: what the
// object model costs per node over moving the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "xbase/Logging.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/XUnit.h"
#include "support/EngineStart.h"
#include "support/TestContainers.h"
#include "xs/XS_Main.h"

namespace
{
constexpr uint32_t kGroups = 1000;
constexpr uint32_t kShapesPerGroup = 98; // with the group and its transform: 100 per group

template <class T>
T* New()
{
    IXSerializable* p = nullptr;
    QorGetRezur()->CreateInstance(T::c_clsid, IID_IXSerializable, reinterpret_cast<void**>(&p));
    return static_cast<T*>(static_cast<XContainer*>(p));
}

// A root group of kGroups groups, each with a transform core and its shapes.
XGroup* BuildGraph()
{
    XGroup* pRoot = New<XGroup>();
    for (uint32_t g = 0; g < kGroups; ++g)
    {
        XGroup* pGroup = New<XGroup>();
        XTransform* pTransform = New<XTransform>();
        pTransform->SetTranslate(static_cast<float>(g), 0, 0);
        pGroup->SetCore(pTransform);
        pTransform->Release();
        for (uint32_t s = 0; s < kShapesPerGroup; ++s)
        {
            XShape* pShape = New<XShape>();
            pShape->m_uSortKey = s;
            pShape->m_Bounds = {static_cast<float>(s), 0, 0, 1};
            pGroup->AddChild(pShape);
            pShape->Release();
        }
        pRoot->AddChild(pGroup);
        pGroup->Release();
    }
    return pRoot;
}

const std::vector<uint8_t>& Archive()
{
    static const std::vector<uint8_t> s_Bytes = [] {
        QorStartEngineOnce();
        XGroup* pRoot = BuildGraph();
        std::vector<uint8_t> bytes = SaveGraph(pRoot);
        pRoot->Release();
        return bytes;
    }();
    return s_Bytes;
}

void BM_CreateWriteRead(benchmark::State& state)
{
    const std::vector<uint8_t>& reference = Archive();
    for (auto _ : state)
    {
        XGroup* pRoot = BuildGraph();
        std::vector<uint8_t> bytes = SaveGraph(pRoot);
        pRoot->Release();
        IXSerializable* pLoaded = nullptr;
        LoadGraph(bytes, &pLoaded);
        if (!pLoaded || bytes.size() != reference.size())
            state.SkipWithError("round trip failed");
        if (pLoaded)
            pLoaded->Release();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGroups * (kShapesPerGroup + 2));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reference.size()));
}
BENCHMARK(BM_CreateWriteRead)->Unit(benchmark::kMillisecond);

// The reference: the written bytes copied once in memory.
void BM_CopyBytes(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Archive();
    std::vector<uint8_t> target(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_CopyBytes)->Unit(benchmark::kMillisecond);
} // namespace
