// 16 grubs walking (and now and then jumping) on rough land: 1,000 steps of
// the grubs' logical updates and the physics, against 1,000 steps of the
// physics alone on the same world (the bodies given the same gravity). The
// grubs' own cost is the first minus the second; the target keeps it no
// dearer than the physics step.
#include <benchmark/benchmark.h>

#include "GrubTestLand.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubInputRecord.h"

namespace
{
constexpr uint32_t kGrubs = 16;
constexpr uint32_t kSteps = 1000;

void DriveInput(GrubTestWorld& rWorld, uint32_t n)
{
    for (uint32_t i = 0; i < kGrubs; ++i)
    {
        Grub& g = rWorld.GetGrub(i);
        g.GetData().m_FlagsA |= kGrubA_Active;
        g.GetData().m_Input.SetValue(kGrubInput_WalkLeftRight, ((n / 150 + i) % 2) ? 1.0f : -1.0f);
        if ((n + i * 7) % 120 == 0)
            g.GetData().m_Input.SetPositive(kGrubInput_Jump, 1.0f);
        else if ((n + i * 7) % 120 == 10)
            g.GetData().m_Input.SetReleased(kGrubInput_Jump, 0.0f);
    }
}

void BM_GrubsWalkingRoughLand(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            GrubTestWorld world(GrubTestLand::kProfile_Rough, kGrubs);
            state.ResumeTiming();
            for (uint32_t n = 0; n < kSteps; ++n)
            {
                DriveInput(world, n);
                world.Step();
                for (uint32_t i = 0; i < kGrubs; ++i)
                    world.GetGrub(i).ClearInputEdges();
            }
            benchmark::DoNotOptimize(world.GetGrub(0).GetData().m_State);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GrubsWalkingRoughLand)->Unit(benchmark::kMillisecond);

void BM_PhysicsOnlyRoughLand(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            GrubTestWorld world(GrubTestLand::kProfile_Rough, kGrubs);
            state.ResumeTiming();
            for (uint32_t n = 0; n < kSteps; ++n)
            {
                DriveInput(world, n);
                world.StepPhysicsOnly();
            }
            benchmark::DoNotOptimize(world.GetGrub(0).GetData().m_State);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PhysicsOnlyRoughLand)->Unit(benchmark::kMillisecond);
} // namespace
