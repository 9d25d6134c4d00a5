// The tele-swap's validity probe with the avatar's prediction saved and
// put back (position, angle, broadphase box) against the bare exploration
// at the same point in the same run (both look the sensor up and set the
// probe, and both start from the grub's box at its standing place): the
// save and restore should add at most a quarter.
#include <benchmark/benchmark.h>

#include <chrono>

#include "grubs/Gadgets/GadgetPhysics.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "support/GadgetPhysicsWorld.h"

namespace
{
constexpr uint32_t kMask = 0x4FFF;

// A grub among a few bodies and obstacles, probed at a free point beside
// an obstacle.
struct ProbeWorld
{
    ProbeWorld()
    {
        m_Grub = m_World.Circle(0.0f, 0.0f, 2.0f);
        for (int i = 1; i < 12; ++i)
            m_World.Circle(20.0f * static_cast<float>(i), 0.0f, 2.0f);
        for (int i = 0; i < 8; ++i)
            m_World.Obstacle(30.0f * static_cast<float>(i) + 5.0f, -6.0f, 3.0f);
        m_Key = m_World.Key(m_Grub);
    }
    GadgetPhysicsWorld m_World;
    uint16_t m_Grub = 0;
    uint32_t m_Key = 0;
};

ProbeWorld& World()
{
    static ProbeWorld s_World;
    return s_World;
}

const float kPoint[2] = {100.0f, 5.0f};

// Seconds taken by f, for the cases below that must set the world back
// untimed between iterations.
template <class F>
double Timed(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Every iteration starts where a validity test starts: the grub's box in
// the broadphase at its standing place. The exploration moves it to the
// probed point, so the box is put back (untimed) for the next iteration;
// left there, the next exploration would move nothing and the reference
// would leave out work every real probe does.
void BM_ExploreAvatarAlone(benchmark::State& state)
{
    ProbeWorld& w = World();
    PhysicsMan& rPhysics = *PhysicsMan::GetInstance();
    PhysicsAvatar& rGrub = rPhysics.GetAvatar(w.m_Grub);
    for (auto _ : state)
    {
        state.SetIterationTime(Timed([&] {
            // The sensor is looked up per test on both sides.
            const uint32_t uSensor = Postmaster_GetSensorId("LocationExplorer");
            rGrub.m_vNewPos = {kPoint[0], kPoint[1]};
            benchmark::DoNotOptimize(rPhysics.ExploreAvatar(w.m_Grub, uSensor, kMask));
        }));
        rGrub.m_vNewPos = rGrub.m_vPos;
        rPhysics.UpdateBroadphase(w.m_Grub);
    }
}
BENCHMARK(BM_ExploreAvatarAlone)->UseManualTime();

// The same probe with the save and restore, timed the same way.
void BM_ExploreWithSavedProbe(benchmark::State& state)
{
    ProbeWorld& w = World();
    for (auto _ : state)
    {
        state.SetIterationTime(Timed([&] {
            GadgetPhysics::SavedProbe Probe(w.m_Grub, w.m_Key);
            benchmark::DoNotOptimize(Probe.Overlaps(kPoint[0], kPoint[1], kMask));
        }));
    }
}
BENCHMARK(BM_ExploreWithSavedProbe)->UseManualTime();

// The stricter pair, back to back with no clock in the loop: after its
// first iteration the reference finds the box already at the probed point
// and moves nothing, while every saved probe moves it there and back.
void BM_ExploreAvatarAloneRepeated(benchmark::State& state)
{
    ProbeWorld& w = World();
    PhysicsMan& rPhysics = *PhysicsMan::GetInstance();
    PhysicsAvatar& rGrub = rPhysics.GetAvatar(w.m_Grub);
    for (auto _ : state)
    {
        const uint32_t uSensor = Postmaster_GetSensorId("LocationExplorer");
        rGrub.m_vNewPos = {kPoint[0], kPoint[1]};
        benchmark::DoNotOptimize(rPhysics.ExploreAvatar(w.m_Grub, uSensor, kMask));
    }
    rGrub.m_vNewPos = rGrub.m_vPos;
    rPhysics.UpdateBroadphase(w.m_Grub);
}
BENCHMARK(BM_ExploreAvatarAloneRepeated);

void BM_ExploreWithSavedProbeRepeated(benchmark::State& state)
{
    ProbeWorld& w = World();
    for (auto _ : state)
    {
        GadgetPhysics::SavedProbe Probe(w.m_Grub, w.m_Key);
        benchmark::DoNotOptimize(Probe.Overlaps(kPoint[0], kPoint[1], kMask));
    }
}
BENCHMARK(BM_ExploreWithSavedProbeRepeated);
} // namespace
