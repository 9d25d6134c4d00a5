// The screen effects' per-frame work against plain references in the same
// run. The obstruction map on a full-size landscape (1536 x 768 pixels, 2
// per world unit): each of the five steps (four of 64 texel columns, then
// the gradient with its upload) against the test's plain loop over the same
// texels (each texel's spans scanned, a full 7 x 7 sum per gradient texel).
// One frame of the smoke effect (Update and UpdateUniforms) against writing
// the same uniform values straight into the uniforms.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "grubs/Landscape3D/DofSettings.h"
#include "grubs/Landscape3D/Fluid.h"
#include "grubs/Landscape3D/SmokeEffect.h"
#include "game/code/main/src/grubs/Landscape3D/ObstructionReference.h"
#include "landscape/BaseLandscape.h"
#include "qorhelp/IXCamera.h"
#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xs/XS_Shaders.h"

namespace
{
struct ObstructionFixture
{
    ObstructionFixture()
    {
        QorStartEngineOnce();
        land = obstruction_reference::MakeLandscape(1536, 768, 2.0f);
        fluid = std::make_unique<Fluid>();
    }
    std::unique_ptr<obstruction_reference::Landscape> land;
    std::unique_ptr<Fluid> fluid;
};

ObstructionFixture& Obstruction()
{
    static ObstructionFixture s_Fixture;
    return s_Fixture;
}

// Step n of a build (0 to 3 the column steps, 4 the gradient).
void BM_ObstructionStep(benchmark::State& state)
{
    ObstructionFixture& f = Obstruction();
    const int32_t nStep = static_cast<int32_t>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        while (f.fluid->GetObstructionColumn() != 0)
            f.fluid->BuildObstructionMap(&f.land->source);
        g_bObstructionMapDirty = true;
        for (int32_t i = 0; i < nStep; ++i)
            f.fluid->BuildObstructionMap(&f.land->source);
        state.ResumeTiming();
        f.fluid->BuildObstructionMap(&f.land->source);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ObstructionStep)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_ObstructionStepPlainReference(benchmark::State& state)
{
    ObstructionFixture& f = Obstruction();
    const int32_t nStep = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> map(Fluid::kMapBytes, 0);
    obstruction_reference::ComputeColumns(f.land->source, SmokeEffect::kMatchArea, map, 0, 256);
    for (auto _ : state)
    {
        if (nStep < 4)
            obstruction_reference::ComputeColumns(f.land->source, SmokeEffect::kMatchArea, map, nStep * 64,
                                                  nStep * 64 + 64);
        else
            obstruction_reference::ComputeGradient(map);
        benchmark::DoNotOptimize(map.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ObstructionStepPlainReference)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

struct SmokeFixture
{
    SmokeFixture()
    {
        QorStartEngineOnce();
        smoke = std::make_unique<SmokeEffect>();
        smoke->SetFrontEnd(false);
        if (IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_XCamera))
            pUnknown->QueryInterface(IID_IXCamera, reinterpret_cast<void**>(&camera));
        camera->SetPosition(100.0f, 200.0f, 350.0f);
        for (XUniformVector4f*& p : uniforms)
            p = QorCreateHeld<XUniformVector4f>();
    }
    std::unique_ptr<SmokeEffect> smoke;
    IXCamera* camera = nullptr;
    XUniformVector4f* uniforms[SmokeEffect::kUniformCount] = {};
};

SmokeFixture& Smoke()
{
    static SmokeFixture s_Fixture;
    return s_Fixture;
}

void BM_SmokeFrame(benchmark::State& state)
{
    SmokeFixture& f = Smoke();
    for (auto _ : state)
    {
        f.smoke->Update(false);
        f.smoke->UpdateUniforms(f.camera);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SmokeFrame);

// The ten values written straight into ten uniforms.
void BM_SmokeFrameDirectWriteReference(benchmark::State& state)
{
    SmokeFixture& f = Smoke();
    float fWave = 0.0f;
    for (auto _ : state)
    {
        fWave += 0.025f;
        const XVector4f values[SmokeEffect::kUniformCount] = {
            {100.0f, 200.0f, 350.0f, 17.7f}, {fWave, fWave, 0.009765625f, 0.01953125f}, {1280, 720, 0.65f, 2},
            {0, 0, 1, 0.94f},                {1, 1, 1, 1},                              {1, 1, 1, 1},
            {0.5f, 1, 0.5f, 1},              {0.725f, 0.275f, 0, 0},                    {0, 0, 0, 0},
            {0, 0, 0, 1}};
        for (int32_t i = 0; i < SmokeEffect::kUniformCount; ++i)
        {
            f.uniforms[i]->m_Value = values[i];
            f.uniforms[i]->m_bDataModified = true;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SmokeFrameDirectWriteReference);
} // namespace
