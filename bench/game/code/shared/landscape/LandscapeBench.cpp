// The collision map against the plain reference it replaces: a dense array
// of one byte per pixel (1536 x 769). Craters on a map of about 60,000
// nodes (the span edits and the commit of the whole map; in the reference
// the disc cleared pixel by pixel plus a copy of the 250 KB the commit
// moves), vertical rays and 16 x 16 box tests per query on a terrain (a
// rolling surface with caves below, open air above), and the per-step copy
// against memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"

namespace
{
constexpr int32_t kW = 1536;
constexpr int32_t kRows = 769;

// 39 spans of 10 rows in every column: 59,904 nodes.
void BuildStriped(SpanArray& rSpans)
{
    rSpans.BeginBuild(768);
    for (int32_t x = 0; x < kW; ++x)
    {
        rSpans.NewLine(x);
        for (uint32_t k = 0; k < 39; ++k)
        {
            rSpans.OpenSpan(19 * k + (x % 5));
            rSpans.CloseSpan(19 * k + (x % 5) + 9);
        }
    }
}

// A terrain: a rolling surface between rows 250 and 450, with five caves
// below it (6 nodes per column), open air above.
void BuildTerrain(SpanArray& rSpans)
{
    rSpans.BeginBuild(768);
    for (int32_t x = 0; x < kW; ++x)
    {
        rSpans.NewLine(x);
        uint32_t uTop = 250 + static_cast<uint32_t>((x * 37) % 200);
        uint32_t uRow = uTop;
        for (uint32_t k = 0; k < 5; ++k)
        {
            rSpans.OpenSpan(uRow);
            rSpans.CloseSpan(uRow + 30);
            uRow += 30 + 25;
            if (uRow > 700)
                break;
        }
        if (uRow <= 767)
        {
            rSpans.OpenSpan(uRow);
            rSpans.CloseSpan(767);
        }
    }
}

std::vector<uint8_t> DenseOf(const SpanArray& rSpans)
{
    std::vector<uint8_t> dense(static_cast<size_t>(kW) * kRows, 0);
    for (int32_t x = 0; x < kW; ++x)
        for (int32_t y = 0; y < kRows - 1; ++y)
            dense[static_cast<size_t>(x) * kRows + y] = rSpans.IsSolidAt(x, y) ? 1 : 0;
    return dense;
}

struct Fixture
{
    Fixture()
    {
        SetLodLandFactory(nullptr);
        land = std::make_unique<BaseLandscape>();
        land->SetScale(0.5f);
        land->InitLandscape(false);
        BuildStriped(land->GetCollisionMap());
        snapshot.resize(land->GetCollisionMap().GetSnapshotSize());
        land->GetCollisionMap().WriteSnapshot(snapshot.data(), static_cast<uint32_t>(snapshot.size()));
        dense = DenseOf(land->GetCollisionMap());
        terrain = std::make_unique<SpanArray>();
        BuildTerrain(*terrain);
        terrainDense = DenseOf(*terrain);
    }
    std::unique_ptr<BaseLandscape> land;
    std::vector<uint8_t> snapshot;
    std::vector<uint8_t> dense;
    std::unique_ptr<SpanArray> terrain;
    std::vector<uint8_t> terrainDense;
};

Fixture& Get()
{
    static Fixture s_Fixture;
    return s_Fixture;
}

void BM_CutCrater(benchmark::State& state)
{
    Fixture& f = Get();
    int32_t nRadius = static_cast<int32_t>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        f.land->GetCollisionMap().ReadSnapshot(f.snapshot.data(), static_cast<uint32_t>(f.snapshot.size()));
        state.ResumeTiming();
        f.land->CutCrater(384.0f, 192.0f, static_cast<float>(nRadius) * 0.5f);
    }
    state.counters["nodes"] = static_cast<double>(f.land->GetCollisionMap().GetNumNodes());
}
BENCHMARK(BM_CutCrater)->Arg(10)->Arg(50)->Arg(200);

// The reference: the same disc cleared in the dense array, column by column
// with the same quarter-circle table, and a copy of the bytes a commit moves.
void BM_CutCraterDenseReference(benchmark::State& state)
{
    Fixture& f = Get();
    int32_t nRadius = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> copy(f.snapshot.size());
    std::vector<uint8_t> dense = f.dense;
    const uint16_t* pArc = SpanArray::GetArcTable();
    const int32_t cx = 768;
    const int32_t cy = 383;
    for (auto _ : state)
    {
        state.PauseTiming();
        state.ResumeTiming();
        float fScale = static_cast<float>(nRadius) / 128.0f;
        float fSum = 0.0f;
        for (int32_t i = 0; i < nRadius; ++i)
        {
            int32_t h = static_cast<int32_t>(pArc[static_cast<int32_t>(fSum)] * fScale);
            for (int32_t x : {cx + i, cx - i})
            {
                int32_t y0 = cy - h < 0 ? 0 : cy - h;
                int32_t y1 = cy + h > kRows - 1 ? kRows - 1 : cy + h;
                if (x >= 0 && x < kW && y0 <= y1)
                    std::memset(&dense[static_cast<size_t>(x) * kRows + y0], 0, static_cast<size_t>(y1 - y0 + 1));
            }
            fSum = fSum + 1.0f / fScale;
        }
        std::memcpy(copy.data(), f.snapshot.data(), f.snapshot.size());
        benchmark::DoNotOptimize(dense.data());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CutCraterDenseReference)->Arg(10)->Arg(50)->Arg(200);

void BM_RayDown(benchmark::State& state)
{
    Fixture& f = Get();
    const SpanArray& rSpans = *f.terrain;
    uint32_t k = 0;
    for (auto _ : state)
    {
        uint16_t x = static_cast<uint16_t>((k * 613u) % kW);
        uint16_t y = static_cast<uint16_t>((k * 97u) % 700u);
        benchmark::DoNotOptimize(rSpans.FirstSolidDown(x, y, 768 - y));
        ++k;
    }
}
BENCHMARK(BM_RayDown);

void BM_RayDownDenseReference(benchmark::State& state)
{
    Fixture& f = Get();
    const uint8_t* pDense = f.terrainDense.data();
    uint32_t k = 0;
    for (auto _ : state)
    {
        int32_t x = static_cast<int32_t>((k * 613u) % kW);
        int32_t y = static_cast<int32_t>((k * 97u) % 700u);
        const uint8_t* pColumn = pDense + static_cast<size_t>(x) * kRows;
        int32_t r = y;
        while (r < 768 && !pColumn[r])
            ++r;
        benchmark::DoNotOptimize(r < 768 ? r : -1);
        ++k;
    }
}
BENCHMARK(BM_RayDownDenseReference);

void BM_BoxHit(benchmark::State& state)
{
    Fixture& f = Get();
    const SpanArray& rSpans = *f.terrain;
    uint32_t k = 0;
    int32_t c = 0;
    int32_t r = 0;
    for (auto _ : state)
    {
        uint32_t x = (k * 613u) % (kW - 20);
        uint32_t y = (k * 97u) % 700u;
        benchmark::DoNotOptimize(rSpans.RectHit(x, y, x + 16, y + 16, &c, &r));
        ++k;
    }
}
BENCHMARK(BM_BoxHit);

void BM_BoxHitDenseReference(benchmark::State& state)
{
    Fixture& f = Get();
    const uint8_t* pDense = f.terrainDense.data();
    uint32_t k = 0;
    for (auto _ : state)
    {
        uint32_t x0 = (k * 613u) % (kW - 20);
        uint32_t y0 = (k * 97u) % 700u;
        bool bHit = false;
        for (uint32_t x = x0; x < x0 + 16 && !bHit; ++x)
            for (uint32_t y = y0; y < y0 + 16 && !bHit; ++y)
                bHit = pDense[static_cast<size_t>(x) * kRows + y] != 0;
        benchmark::DoNotOptimize(bHit);
        ++k;
    }
}
BENCHMARK(BM_BoxHitDenseReference);

void BM_UpdateStepCopy(benchmark::State& state)
{
    Fixture& f = Get();
    f.land->GetCollisionMap().ReadSnapshot(f.snapshot.data(), static_cast<uint32_t>(f.snapshot.size()));
    for (auto _ : state)
        f.land->UpdateStepCopy();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            (8 * f.land->GetCollisionMap().GetNumNodes() + 4 * f.land->GetCollisionMap().GetNumLines()));
}
BENCHMARK(BM_UpdateStepCopy);

// The same bytes: both node buffers' used nodes and the lines.
void BM_UpdateStepCopyMemcpyReference(benchmark::State& state)
{
    Fixture& f = Get();
    size_t nBytes = 8 * static_cast<size_t>(f.land->GetCollisionMap().GetNumNodes()) +
                    4 * static_cast<size_t>(f.land->GetCollisionMap().GetNumLines());
    std::vector<uint8_t> from(nBytes, 1);
    std::vector<uint8_t> to(nBytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), nBytes);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(nBytes));
}
BENCHMARK(BM_UpdateStepCopyMemcpyReference);
} // namespace
