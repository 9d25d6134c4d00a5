// The height maps against plain loops: a crater of 200 pixels carved into
// the front map (against a loop over the same (2R + 7)^2 pixels that lowers
// each one inside the disc to a depth from its squared distance), and the
// snapshot block saved and restored (against memcpy of the 2.36 MB block).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "grubs/Landscape3D/Landscape3D.h"
#include "landscape/SpanArray.h"

namespace
{
constexpr int32_t kW = Landscape3D::kMapWidth;
constexpr int32_t kH = Landscape3D::kMapHeight;

struct Fixture
{
    Fixture()
    {
        land = std::make_unique<Landscape3D>();
        land->SetWorldPerPixel(0.5f);
        land->Build(768.0f, 384.0f, 150.0f, false);
        full.assign(static_cast<size_t>(kW) * kH, 32766);
        std::vector<uint16_t> back(static_cast<size_t>(kW) * kH, 10000);
        land->SetHeightMaps(full.data(), back.data(), kW, kH);
        // A collision map with ground from row 500 in every column.
        spans = std::make_unique<SpanArray>();
        spans->BeginBuild(768);
        for (int32_t x = 0; x < kW; ++x)
        {
            spans->NewLine(x);
            spans->OpenSpan(500);
            spans->CloseSpan(767);
        }
    }
    std::unique_ptr<Landscape3D> land;
    std::unique_ptr<SpanArray> spans;
    std::vector<uint16_t> full;
};

Fixture& Get()
{
    static Fixture s_Fixture;
    return s_Fixture;
}

void BM_CarveCrater200(benchmark::State& state)
{
    Fixture& f = Get();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::memcpy(f.land->GetFrontMap(), f.full.data(), f.full.size() * 2);
        state.ResumeTiming();
        f.land->CarveCrater(LandPoint{768.0f, 384.0f, 0.0f}, 100.0f, f.spans.get());
        while (!f.land->GetHeightDirty().empty() || !f.land->GetImageDirty().empty() || !f.land->GetSmoothDirty().empty())
            f.land->Update();
    }
}
BENCHMARK(BM_CarveCrater200)->Unit(benchmark::kMicrosecond);

void BM_CarveCrater200PlainLoopReference(benchmark::State& state)
{
    Fixture& f = Get();
    std::vector<uint16_t> map = f.full;
    const int32_t R = 200;
    const int32_t px = 768;
    const int32_t py = 384;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::memcpy(map.data(), f.full.data(), f.full.size() * 2);
        state.ResumeTiming();
        for (int32_t dx = -(R + 3); dx <= R + 3; ++dx)
        {
            for (int32_t dy = -(R + 3); dy <= R + 3; ++dy)
            {
                float d = static_cast<float>(dx * dx + dy * dy) / static_cast<float>(R * R);
                if (d >= 1.0f)
                    continue;
                uint16_t& v = map[static_cast<size_t>(py + dy) * kW + px + dx];
                uint16_t t = static_cast<uint16_t>(20000.0f * d);
                v = v > t ? t : v;
            }
        }
        benchmark::DoNotOptimize(map.data());
    }
}
BENCHMARK(BM_CarveCrater200PlainLoopReference)->Unit(benchmark::kMicrosecond);

void BM_HeightSnapshotSave(benchmark::State& state)
{
    Fixture& f = Get();
    std::vector<uint8_t> block(Landscape3D::kHeightMapMemSize);
    for (auto _ : state)
    {
        f.land->SaveSnapshot(block.data(), static_cast<uint32_t>(block.size()));
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_HeightSnapshotSave)->Unit(benchmark::kMicrosecond);

void BM_HeightSnapshotRestore(benchmark::State& state)
{
    Fixture& f = Get();
    std::vector<uint8_t> block(Landscape3D::kHeightMapMemSize);
    f.land->SaveSnapshot(block.data(), static_cast<uint32_t>(block.size()));
    for (auto _ : state)
        f.land->RestoreSnapshot(block.data(), static_cast<uint32_t>(block.size()));
}
BENCHMARK(BM_HeightSnapshotRestore)->Unit(benchmark::kMicrosecond);

void BM_HeightSnapshotMemcpyReference(benchmark::State& state)
{
    Fixture& f = Get();
    std::vector<uint8_t> block(Landscape3D::kHeightMapMemSize);
    for (auto _ : state)
    {
        std::memcpy(block.data(), f.land->GetFrontMap(), block.size());
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_HeightSnapshotMemcpyReference)->Unit(benchmark::kMicrosecond);
} // namespace
