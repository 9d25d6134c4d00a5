// The height maps against plain loops: a crater of 200 pixels carved into
// the front map (against a loop over the same (2R + 7)^2 pixels that lowers
// each one inside the disc to a depth from its squared distance), and the
// snapshot block saved (against memcpy of the 2.36 MB block). The rebuild
// work: each unit of Update (a section's 65 x 65 heights, its 64 x 64
// texels of the information image, its smoothing pass) and the full
// rebuild of a restore (all meshes with smoothing and the whole image),
// each against plain loops that read and write the same vertices and
// texels: the sample per vertex, the 7 x 7 weighted window per texel and
// the six ring neighbours per smoothed vertex. And the grub spawn search
// for 16 grubs on a hilly level.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include <algorithm>
#include <cmath>

#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"
#include "support/EngineStart.h"
#include "xapp/TaskManager.h"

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
        // Only the carving: the rebuild it leaves is measured per unit
        // below (the dirty lists hold each section once, so they stay
        // bounded).
        f.land->CarveCrater(LandPoint{768.0f, 384.0f, 0.0f}, 100.0f, f.spans.get());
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
// --- rebuild work --------------------------------------------------------------------

// A landscape with bumpy, partly carved maps (every unit does its full work).
struct RebuildFixture
{
    RebuildFixture()
    {
        QorStartEngineOnce();
        land = std::make_unique<Landscape3D>();
        land->SetWorldPerPixel(0.5f);
        land->Build(768.0f, 384.0f, 150.0f, false);
        front.resize(static_cast<size_t>(kW) * kH);
        uint32_t s = 3;
        for (size_t i = 0; i < front.size(); ++i)
        {
            s = s * 1664525u + 1013904223u;
            const int32_t r = static_cast<int32_t>(i / kW), c = static_cast<int32_t>(i % kW);
            const float fHill = 12000.0f * std::sin(static_cast<float>(c) * 0.01f) * std::cos(static_cast<float>(r) * 0.013f);
            front[i] = static_cast<uint16_t>(std::clamp(18000.0f + fHill + static_cast<float>((s >> 20) % 600), 0.0f,
                                                        32766.0f)) |
                       ((s >> 29) == 0 ? 0x8000 : 0);
        }
        std::vector<uint16_t> back(front.size(), 10000);
        land->SetHeightMaps(front.data(), back.data(), kW, kH);
        land->RebuildRegion(0, 0, 768, 384, nullptr);
        verts.assign(static_cast<size_t>(72) * 65 * 65 * 4, 0);
        image.assign(static_cast<size_t>(768) * 384 * 4, 0);
    }
    std::unique_ptr<Landscape3D> land;
    std::vector<uint16_t> front;
    std::vector<int16_t> verts;
    std::vector<uint8_t> image;
};

RebuildFixture& GetRebuild()
{
    static RebuildFixture s_Fixture;
    return s_Fixture;
}

constexpr float c_afWeight[7] = {-0.7f, -1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 0.7f};

// The plain loops of the reference: a section's vertices from their
// samples, a block of texels from their 7 x 7 windows, the ring of every
// vertex of a block.
void PlainHeights(RebuildFixture& f, int32_t sx, int32_t sy)
{
    int16_t* p = &f.verts[static_cast<size_t>(sx + 12 * sy) * 65 * 65 * 4];
    for (int32_t k = 0; k < 65; ++k)
        for (int32_t l = 0; l < 65; ++l)
        {
            const int32_t c = std::min(2 * (64 * sx + l) + 1 - (k & 1), kW - 1);
            const int32_t r = std::min(128 * sy + 2 + 2 * k, kH - 1);
            p[4 * (k * 65 + l) + 2] =
                static_cast<int16_t>(static_cast<float>(f.front[static_cast<size_t>(r) * kW + c] & 0x7FFF) * 0.1465f);
        }
    benchmark::DoNotOptimize(p);
}

void PlainTexels(RebuildFixture& f, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    for (int32_t x = x0; x < x1; ++x)
        for (int32_t y = y0; y < y1; ++y)
        {
            const float hc = static_cast<float>(f.front[static_cast<size_t>(2 * y) * kW + 2 * x] & 0x7FFF);
            float nx = 0.0f, ny = 0.0f;
            for (int32_t i = std::max(-3, -x); i <= std::min(3, 767 - x); ++i)
                for (int32_t k = std::max(-3, -y); k <= std::min(3, 383 - y); ++k)
                {
                    const float d = hc - static_cast<float>(f.front[static_cast<size_t>(2 * (y + k)) * kW + 2 * (x + i)] & 0x7FFF);
                    nx += d * c_afWeight[i + 3];
                    ny += d * c_afWeight[k + 3];
                }
            const float r = 1.0f / std::sqrt(nx * nx + ny * ny + 1.0f);
            uint8_t* pTexel = &f.image[4 * (static_cast<size_t>(x) * 384 + y)];
            pTexel[0] = static_cast<uint8_t>(nx * r * 100.0f + 128.0f);
            pTexel[1] = static_cast<uint8_t>(ny * r * 100.0f + 128.0f);
        }
    benchmark::DoNotOptimize(f.image.data());
}

void PlainRing(RebuildFixture& f, int32_t sx, int32_t sy)
{
    int16_t* p = &f.verts[static_cast<size_t>(sx + 12 * sy) * 65 * 65 * 4];
    int32_t nSum = 0;
    for (int32_t pass = 0; pass < 2; ++pass)
        for (int32_t k = 1; k < 64; ++k)
            for (int32_t l = 1; l < 64; ++l)
            {
                const int32_t s = k & 1;
                const int16_t* c = p + 4 * (k * 65 + l);
                int32_t lo = c[2], hi = c[2];
                for (int32_t d : {-4, 4 * (65 - s), 4 * (66 - s), 4, 4 * (-64 - s), 4 * (-65 - s)})
                {
                    lo = std::min<int32_t>(lo, c[d + 2]);
                    hi = std::max<int32_t>(hi, c[d + 2]);
                }
                nSum += hi - lo;
            }
    benchmark::DoNotOptimize(nSum);
}

// One unit of Update: 0 the heights of section (5, 2), 1 its texels, 2 its
// smoothing; the units before it run untimed.
void BM_UpdateUnit(benchmark::State& state)
{
    RebuildFixture& f = GetRebuild();
    const int64_t nUnit = state.range(0);
    for (auto _ : state)
    {
        state.PauseTiming();
        f.land->MarkSectionDirty(2, 5);
        for (int64_t i = 0; i < nUnit; ++i)
            f.land->Update();
        state.ResumeTiming();
        f.land->Update();
        state.PauseTiming();
        for (int64_t i = nUnit; i < 2; ++i)
            f.land->Update();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UpdateUnit)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_UpdateUnitPlainLoopReference(benchmark::State& state)
{
    RebuildFixture& f = GetRebuild();
    const int64_t nUnit = state.range(0);
    // The same pauses as the measured unit, so that their cost is in both.
    for (auto _ : state)
    {
        state.PauseTiming();
        state.ResumeTiming();
        if (nUnit == 0)
            PlainHeights(f, 5, 2);
        else if (nUnit == 1)
            PlainTexels(f, 320, 128, 384, 192);
        else
            PlainRing(f, 5, 2);
        state.PauseTiming();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UpdateUnitPlainLoopReference)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The restore of a snapshot: front map back, meshes with smoothing, the
// whole image.
void BM_FullRebuildAfterRestore(benchmark::State& state)
{
    RebuildFixture& f = GetRebuild();
    std::vector<uint8_t> block(Landscape3D::kHeightMapMemSize);
    f.land->SaveSnapshot(block.data(), static_cast<uint32_t>(block.size()));
    for (auto _ : state)
        f.land->RestoreSnapshot(block.data(), static_cast<uint32_t>(block.size()));
}
BENCHMARK(BM_FullRebuildAfterRestore)->Unit(benchmark::kMillisecond);

void BM_FullRebuildPlainLoopReference(benchmark::State& state)
{
    RebuildFixture& f = GetRebuild();
    std::vector<uint8_t> block(Landscape3D::kHeightMapMemSize);
    for (auto _ : state)
    {
        std::memcpy(block.data(), f.front.data(), block.size());
        benchmark::DoNotOptimize(block.data());
        for (int32_t sy = 0; sy < 6; ++sy)
            for (int32_t sx = 0; sx < 12; ++sx)
            {
                PlainHeights(f, sx, sy);
                PlainRing(f, sx, sy);
            }
        PlainTexels(f, 0, 0, 768, 384);
    }
}
BENCHMARK(BM_FullRebuildPlainLoopReference)->Unit(benchmark::kMillisecond);

// --- grub spawn search -----------------------------------------------------------------

void BM_FindGrubSpawnPoint16Grubs(benchmark::State& state)
{
    QorStartEngineOnce();
    LodLandFactory pFactory = GetLodLandFactory();
    SetLodLandFactory(nullptr);
    auto* pTm = static_cast<TaskManager*>(TaskManager::QorCreate());
    pTm->AddRef();
    auto* pMan = static_cast<LandscapeMan*>(LandscapeMan::c_class.GetCreateFunction()());
    pMan->AddRef();
    BaseLandscape& rLand = pMan->GetLandscape();
    rLand.SetScale(0.5f);
    rLand.InitLandscape(false);
    // A typical level: rolling hills with an overhang band and a cave.
    SpanArray& rMap = rLand.GetCollisionMap();
    rMap.BeginBuild(768);
    for (int32_t x = 0; x < 1536; ++x)
    {
        rMap.NewLine(x);
        const int32_t nTop = 420 + static_cast<int32_t>(140.0f * std::sin(static_cast<float>(x) * 0.008f) +
                                                        60.0f * std::sin(static_cast<float>(x) * 0.031f));
        if (x > 300 && x < 700)
        {
            rMap.OpenSpan(250);
            rMap.CloseSpan(280);
        }
        rMap.OpenSpan(static_cast<uint32_t>(nTop));
        rMap.CloseSpan(767);
    }
    rLand.UpdateStepCopy();
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    QorSeedLogicRand(42);
    int64_t nFound = 0;
    for (auto _ : state)
        for (int32_t g = 0; g < 16; ++g)
        {
            LandVector out{};
            nFound += pMan->FindGrubSpawnPoint(nullptr, 0, &out, 0, 0, 1000, 0.0f);
        }
    state.counters["us_per_grub"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 16.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["found"] = static_cast<double>(nFound) / (static_cast<double>(state.iterations()) * 16.0);
    TaskManager::SetUpdateType(kUpdateTypeNone);
    pMan->Release();
    pTm->Release();
    SetLodLandFactory(pFactory);
}
BENCHMARK(BM_FindGrubSpawnPoint16Grubs)->Unit(benchmark::kMicrosecond);
} // namespace
