// Loading a large binary archive (thousands of mesh-like containers with
// point and weight arrays, names and child references) against a plain read
// of the same bytes from the same memory stream: the cost of parsing,
// creating the objects and resolving references over moving the bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "support/MemoryArchive.h"
#include "support/TestContainers.h"
#include "xbase/XBinaryObjectIn.h"
#include "xbase/XMemStorage.h"

namespace
{
constexpr uint32_t kMeshes = 4000;
constexpr uint32_t kPoints = 96;
constexpr uint32_t kWeights = 192;

// A root with every mesh as a child: about 4000 objects, 4 MB.
const std::vector<uint8_t>& Archive()
{
    static TestClassRegistration s_Registration;
    static std::vector<uint8_t> s_Bytes = [] {
        TestNode* pRoot = NewTestNode();
        std::vector<XVector3f> points(kPoints);
        std::vector<float> weights(kWeights);
        for (uint32_t m = 0; m < kMeshes; ++m)
        {
            TestNode* pMesh = NewTestNode();
            pMesh->m_strName.Format("mesh%u", m % 500);
            for (uint32_t i = 0; i < kPoints; ++i)
                points[i] = {static_cast<float>(i), static_cast<float>(m), 0.5f};
            pMesh->SetArray(TestNode::kPoints, points);
            for (uint32_t i = 0; i < kWeights; ++i)
                weights[i] = static_cast<float>(i % kPoints);
            pMesh->SetArray(TestNode::kWeights, weights);
            pRoot->AddChild(pMesh);
            pMesh->Release();
        }
        std::vector<uint8_t> bytes = SaveGraph(pRoot);
        ReleaseGraph(pRoot);
        return bytes;
    }();
    return s_Bytes;
}

void BM_LoadArchive(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Archive();
    XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    pStream->AddRef();
    for (auto _ : state)
    {
        pStream->Seek(0, kSeekSet, nullptr);
        auto* pReader = static_cast<XBinaryObjectIn*>(static_cast<IXObjectInputStream*>(XBinaryObjectIn::QorCreate()));
        pReader->AddRef();
        IXSerializable* pRoot = nullptr;
        if (XFAILED(LoadFromStream(pReader, pStream, &pRoot)))
            state.SkipWithError("load failed");
        pReader->Release();
        if (pRoot)
            pRoot->Release();
    }
    pStream->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadArchive)->Unit(benchmark::kMillisecond);

// The reference: the same bytes read from the same stream in one call.
void BM_PlainRead(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Archive();
    XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    pStream->AddRef();
    std::vector<uint8_t> target(bytes.size());
    for (auto _ : state)
    {
        pStream->Seek(0, kSeekSet, nullptr);
        uint32_t nRead = 0;
        pStream->Read(target.data(), static_cast<uint32_t>(target.size()), &nRead);
        benchmark::DoNotOptimize(target.data());
    }
    pStream->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
} // namespace
