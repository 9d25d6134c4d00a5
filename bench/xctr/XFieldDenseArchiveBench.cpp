// Loading a field-dense binary archive: 20,000 small containers of about 20
// fields each (scalars, a vector, a colour, a matrix, a name, a few empty
// arrays and references), where the per-field work of the reader dominates
// over moving bytes. Reported in bytes per second of archive.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "xbase/XBinaryObjectIn.h"
#include "xbase/XMemStorage.h"
#include "support/TestContainers.h"
#include "xctr/XMFDescriptor.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
constexpr int kObjects = 20000;

const std::vector<uint8_t>& FieldDenseArchive()
{
    static TestClassRegistration s_Registration;
    static std::vector<uint8_t> s_Bytes = [] {
        QorClass::Initialise(&TestLeaf::c_class);
        TestNode* pRoot = NewTestNode();
        std::vector<XContainer*> leaves;
        for (int i = 0; i < kObjects; ++i)
        {
            TestLeaf* pLeaf = NewTestLeaf();
            pLeaf->m_strName.Format("leaf-%d", i % 64);
            pLeaf->m_uFlags = static_cast<uint32_t>(i);
            pLeaf->m_bEnabled = (i & 1) != 0;
            pLeaf->m_eMode = static_cast<uint32_t>(i % 3);
            pLeaf->m_fScale = static_cast<float>(i) * 0.5f;
            pLeaf->m_nBig = int64_t(i) << 33;
            pLeaf->m_vPosition = {static_cast<float>(i), 1.0f, -2.0f};
            pLeaf->m_nNewField = i;
            pLeaf->m_dWeight = i * 0.25;
            pLeaf->m_pParent = pRoot; // a counted reference
            pRoot->AddRef();
            leaves.push_back(pLeaf);
        }
        QorMFAppendRefs(pRoot, static_cast<uint32_t>(offsetof(TestNode, m_Children)), leaves.data(),
                        static_cast<uint32_t>(leaves.size()));
        for (XContainer* pLeaf : leaves)
            pLeaf->Release();
        HRESULT hr = S_OK;
        std::vector<uint8_t> bytes = SaveGraph(pRoot, &hr);
        ReleaseGraph(pRoot);
        return bytes;
    }();
    return s_Bytes;
}

void BM_LoadFieldDenseArchive(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = FieldDenseArchive();
    for (auto _ : state)
    {
        IXSerializable* pRoot = nullptr;
        if (XFAILED(LoadGraph(bytes, &pRoot)))
        {
            state.SkipWithError("load failed");
            break;
        }
        // Freeing the graph is not the reader's work.
        state.PauseTiming();
        ReleaseGraph(pRoot);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_LoadFieldDenseArchive)->Unit(benchmark::kMillisecond);
} // namespace
