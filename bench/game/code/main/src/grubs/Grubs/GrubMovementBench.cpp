// 16 grubs walking (and now and then jumping) on rough land: 1,000 steps of
// the grubs' logical updates and the physics, against 1,000 steps of the
// physics alone on the same world (the bodies given the same gravity). The
// grubs' own cost is the first minus the second; the target keeps it no
// dearer than the physics step.
#include <benchmark/benchmark.h>

#include "GrubTestLand.h"
#include "grubs/Grubs/Grub.h"

namespace
{
constexpr uint32_t kGrubs = 16;
constexpr uint32_t kSteps = 1000;

// Each iteration on a fresh world (built outside the timing): the input of
// every step, then the step.
template <class StepFn> void RunWalk(benchmark::State& state, StepFn&& Step)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            GrubTestWorld world(GrubTestLand::kProfile_Rough, kGrubs);
            state.ResumeTiming();
            for (uint32_t n = 0; n < kSteps; ++n)
            {
                world.DriveWalkers(n, 150, 120);
                Step(world);
            }
            benchmark::DoNotOptimize(world.GetGrub(0).GetData().m_State);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void BM_GrubsWalkingRoughLand(benchmark::State& state)
{
    RunWalk(state, [](GrubTestWorld& rWorld) {
        rWorld.Step();
        for (uint32_t i = 0; i < kGrubs; ++i)
            rWorld.GetGrub(i).ClearInputEdges();
    });
}
BENCHMARK(BM_GrubsWalkingRoughLand)->Unit(benchmark::kMillisecond);

void BM_PhysicsOnlyRoughLand(benchmark::State& state)
{
    RunWalk(state, [](GrubTestWorld& rWorld) { rWorld.StepPhysicsOnly(); });
}
BENCHMARK(BM_PhysicsOnlyRoughLand)->Unit(benchmark::kMillisecond);
} // namespace
