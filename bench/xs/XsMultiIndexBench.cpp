// Multi-index compaction of 65,536 coordinates (a grid whose corners are
// shared by up to four cells, so about a quarter of the values are
// distinct) with six indices per cell: the action's grouping against the
// walk it replaces, which compares every value with every later one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_MultiIndex.h"

namespace
{
constexpr uint32_t kValues = 65536;

struct Mesh
{
    std::vector<XCoord3f> coords;
    std::vector<uint16_t> indices;
};

// 128 x 128 cells of four corners each; corner positions repeat across
// neighbouring cells.
const Mesh& GridMesh()
{
    static const Mesh s_Mesh = [] {
        Mesh m;
        const uint32_t nSide = 128;
        for (uint32_t y = 0; y < nSide; ++y)
            for (uint32_t x = 0; x < nSide; ++x)
            {
                const uint16_t uBase = static_cast<uint16_t>(m.coords.size());
                for (uint32_t c = 0; c < 4; ++c)
                    m.coords.push_back({static_cast<float>(x + (c & 1)), static_cast<float>(y + (c >> 1)), 0.0f});
                for (uint16_t k : {0, 1, 2, 2, 1, 3})
                    m.indices.push_back(static_cast<uint16_t>(uBase + k));
            }
        return m;
    }();
    return s_Mesh;
}

void BM_MultiIndex_Grouping(benchmark::State& state)
{
    QorStartEngineOnce();
    XActionClass::InitialiseActionSystem();
    const Mesh& mesh = GridMesh();
    for (auto _ : state)
    {
        state.PauseTiming();
        XIndexedTriangleSet* pGeo = QorCreateInstance<XIndexedTriangleSet>();
        pGeo->AddRef();
        XCoord3fSet* pCoords = QorCreateInstance<XCoord3fSet>();
        XCoord3f* pOut = QorMFGetWritableData<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, nullptr, kValues);
        std::copy(mesh.coords.begin(), mesh.coords.end(), pOut);
        pGeo->m_pCoordSet.Set(pCoords);
        XIndexSet* pIndices = QorCreateInstance<XIndexSet>();
        uint16_t* pIdx = QorMFGetWritableData<uint16_t>(pIndices, &XIndexSet::m_Index, nullptr,
                                                        static_cast<uint32_t>(mesh.indices.size()));
        std::copy(mesh.indices.begin(), mesh.indices.end(), pIdx);
        pGeo->m_pIndexSet.Set(pIndices);
        XMultiIndexSetAction* pAction = QorCreateInstance<XMultiIndexSetAction>();
        pAction->AddRef();
        state.ResumeTiming();
        pAction->Apply(pGeo);
        state.PauseTiming();
        benchmark::DoNotOptimize(pCoords->m_Elements.GetCount());
        pAction->Release();
        pGeo->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_MultiIndex_Grouping)->Unit(benchmark::kMillisecond);

// The walk over positions: each value compared with every later one, the
// indices of each match found through a list of the indices of every
// position (so only the value comparisons are quadratic; searching the
// whole index list for each match as well takes minutes at this size).
void BM_MultiIndex_NaiveWalk(benchmark::State& state)
{
    const Mesh& mesh = GridMesh();
    for (auto _ : state)
    {
        std::vector<uint32_t> indices(mesh.indices.begin(), mesh.indices.end());
        std::vector<std::vector<uint32_t>> users(kValues);
        for (uint32_t n = 0; n < indices.size(); ++n)
            users[indices[n]].push_back(n);
        std::vector<bool> done(kValues);
        std::vector<XCoord3f> out;
        for (uint32_t i = 0; i < kValues; ++i)
        {
            bool bUsed = false;
            const XCoord3f& v = mesh.coords[i];
            for (uint32_t k = i; k < kValues; ++k)
            {
                const XCoord3f& w = mesh.coords[k];
                if (done[k] || w.x != v.x || w.y != v.y || w.z != v.z)
                    continue;
                done[k] = true;
                for (uint32_t n : users[k])
                {
                    indices[n] = static_cast<uint32_t>(out.size());
                    bUsed = true;
                }
            }
            if (bUsed)
                out.push_back(v);
        }
        benchmark::DoNotOptimize(out.size());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_MultiIndex_NaiveWalk)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
