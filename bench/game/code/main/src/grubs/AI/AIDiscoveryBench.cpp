// One movement-node discovery call against a plain simulation loop of the
// same steps. The call runs a whole move test of a real grub on the grub
// movement tests' course inside the simulation bracket (here its first: a
// walk left from the flat start, turning, walking and falling off the
// course's end) and starts the next; the reference steps the same grub the
// same number of times (the physics' PrepareStep and Step, the grub's
// update) with the same input. What the call adds: the root's probe (four
// explorations), the per-step checks and the settle count. Both sides carry
// the same assertion reports of this world (about 60 a call: the grub's
// equipment filter finds no item data here), counted as "reports".
#include <benchmark/benchmark.h>

#include <memory>

#include "game/code/main/src/grubs/AI/AICourseBed.h"
#include "grubs/Grubs/GrubInputRecord.h"
#include "grubs/framework/TaskMan.h"
#include "support/AssertCatcher.h"

namespace
{
struct CourseBed : AICourseBed
{
    CourseBed()
    {
        m_pWorld->Stand(0, 60.0f);
        float z = 0.0f;
        Grub0().GetPosition(m_fX, m_fY, z);
    }
    void Close()
    {
        m_pSim->EndSimulation();
        // The grub is not the bracket's (there is no turn): put it back.
        Grub& g = m_pWorld->GetGrub(0);
        g.ChangeState(kGrubState_Stable);
        g.SetFacing(1);
        m_pWorld->Stand(0, 60.0f);
    }
    // The steps one discovery call takes: its start and its first test.
    uint32_t Discover()
    {
        Open();
        const uint32_t uStart = AISimulationManager::GetSimulationTime();
        m_pNodes->Start(250, m_fX, m_fY, 60);
        m_pNodes->UpdateDiscovery();
        const uint32_t uSteps = (AISimulationManager::GetSimulationTime() - uStart) / AIGrubMan::kStepMs;
        Close();
        return uSteps;
    }

    float m_fX = 0.0f, m_fY = 0.0f;
};

void BM_DiscoveryCall(benchmark::State& state)
{
    AssertCatcher quiet; // the probe meets a grub this world cannot name
    CourseBed bed;
    uint32_t uSteps = 0;
    for (auto _ : state)
        uSteps = bed.Discover();
    state.counters["steps"] = static_cast<double>(uSteps);
    state.counters["reports"] = static_cast<double>(quiet.Count());
}

void BM_DiscoveryPlainSteps(benchmark::State& state)
{
    AssertCatcher quiet;
    CourseBed bed;
    const uint32_t uSteps = bed.Discover();
    Grub& g = bed.m_pWorld->GetGrub(0);
    PhysicsMan& rPhysics = bed.m_pWorld->Land().Man();
    for (auto _ : state)
    {
        bed.Open();
        const XVector2f vStart{bed.m_fX, bed.m_fY};
        g.GetAvatar().SetPosition(vStart);
        g.GetInputRecord().SetValue(kGrubInput_WalkLeftRight, -1.0f);
        uint32_t uClock = AISimulationManager::GetSimulationTime();
        for (uint32_t i = 0; i < uSteps; ++i)
        {
            uClock += AIGrubMan::kStepMs;
            AISimulationManager::SetSimulationTime(uClock);
            rPhysics.RefreshBroadphase(g.GetAvatar().GetIdent());
            rPhysics.PrepareStep();
            rPhysics.Step();
            g.LogicalUpdate(uClock);
        }
        bed.Close();
    }
    state.counters["steps"] = static_cast<double>(uSteps);
    state.counters["reports"] = static_cast<double>(quiet.Count());
}

BENCHMARK(BM_DiscoveryCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiscoveryPlainSteps)->Unit(benchmark::kMicrosecond);
} // namespace
