// The rope ribbon's rebuild for a 48-segment rope hooked and holding the
// grub, against memcpy of the same vertex bytes (positions and texture
// coordinates) in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "grubs/Gadgets/RopeRibbon.h"
#include "xmath/XMath.h"

namespace
{
// A rope hanging in a gentle curve, 1.5 between segments.
std::vector<XVector2f> Rope48()
{
    std::vector<XVector2f> v(48);
    for (uint32_t i = 0; i < 48; ++i)
    {
        float s, c;
        XMath::SinCos(0.02f * static_cast<float>(i), &s, &c);
        v[i] = {30.0f * s, 100.0f - 1.5f * static_cast<float>(i) * c};
    }
    return v;
}

void BM_RibbonRebuild48(benchmark::State& state)
{
    const std::vector<XVector2f> Segments = Rope48();
    RopeRibbon Ribbon;
    RopeRibbon::Input In;
    In.pSegments = Segments.data();
    In.uNumSegments = 48;
    In.bAnchored = true;
    In.bGrubLinked = true;
    In.vGrub = {Segments.back().x, Segments.back().y - 1.5f};
    In.vHandOffset = {1.0f, 0.0f};
    In.vHookPoint = {0.0f, 101.5f};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Ribbon.Build(In));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RibbonRebuild48);

void BM_MemcpyOfTheRibbonsVertexBytes(benchmark::State& state)
{
    const size_t n = RopeRibbon::kMaxVertices * 5 * sizeof(float);
    std::vector<uint8_t> Source(n, 1), Dest(n);
    for (auto _ : state)
    {
        std::memcpy(Dest.data(), Source.data(), n);
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(n);
}
BENCHMARK(BM_MemcpyOfTheRibbonsVertexBytes);
} // namespace
