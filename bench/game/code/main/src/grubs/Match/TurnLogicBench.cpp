// The turn logic's step through turnsim: a round of 1,000 turns with fake
// grubs (every turn a shot, its damage round, a retreat and the end-of-turn
// states) against the same number of steps of an empty task tree in the
// same run; and the settle test reading its three options once per step
// against reading them by path at every call (the turn logic's waiting
// states call it up to twice a step).
#include <benchmark/benchmark.h>

#include "grubs/Match/TurnLogic.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/TaskMan.h"
#include "turnsim/TurnSim.h"
#include "xapp/BaseTask.h"

namespace
{
constexpr uint32_t kTurns = 1000;

TurnSim::Config RoundConfig()
{
    TurnSim::Config c;
    c.m_HotSeatTime = 0;
    c.m_Damage = 0;
    c.m_ActStep = 1;
    c.m_ShotSteps = 2;
    c.m_RetreatTime = 0.0f;
    c.m_RoundTime = 0;
    return c;
}

// Steps until the turn count is reached; the steps run.
uint32_t RunTurns(TurnSim::Sim& rSim)
{
    uint32_t uSteps = 0;
    while (BaseTurnStats::GetInstance()->GetTurnNumber() <= kTurns)
    {
        rSim.Step();
        ++uSteps;
    }
    return uSteps;
}

uint32_t RoundSteps()
{
    static const uint32_t s_uSteps = [] {
        TurnSim::Sim Sim;
        Sim.Open(RoundConfig());
        Sim.m_bRecordCalls = false;
        uint32_t u = RunTurns(Sim);
        Sim.Close();
        return u;
    }();
    return s_uSteps;
}

void BM_TurnSimRound(benchmark::State& state)
{
    uint32_t uSteps = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        TurnSim::Sim Sim;
        Sim.Open(RoundConfig());
        Sim.m_bRecordCalls = false;
        state.ResumeTiming();
        uSteps = RunTurns(Sim);
        state.PauseTiming();
        Sim.Close();
        state.ResumeTiming();
    }
    state.counters["steps"] = uSteps;
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(uSteps), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TurnSimRound)->Unit(benchmark::kMillisecond);

// The reference: the same number of steps of a task tree with an empty
// root.
void BM_EmptyTreeSteps(benchmark::State& state)
{
    uint32_t uSteps = RoundSteps();
    TaskMan* pTaskMan = QorNewTask<TaskMan>();
    pTaskMan->AddRef();
    pTaskMan->SetRoot(QorNewTask<BaseEntity>());
    uint32_t uClock = 0;
    for (auto _ : state)
        for (uint32_t i = 0; i < uSteps; ++i)
            benchmark::DoNotOptimize(pTaskMan->LogicalUpdate(uClock += 33));
    pTaskMan->Reset();
    pTaskMan->Release();
    state.counters["steps"] = uSteps;
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(uSteps), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EmptyTreeSteps)->Unit(benchmark::kMillisecond);

// The settle test, twice per step, with the options read once per step.
void BM_SettlePerStepOptions(benchmark::State& state)
{
    TurnSim::Sim Sim;
    Sim.Open(RoundConfig());
    TurnLogic* pLogic = Sim.GetLogic();
    TaskMan* pTaskMan = TaskMan::GetInstance();
    uint32_t uClock = 0;
    for (auto _ : state)
    {
        pTaskMan->SetGameClock(uClock += 33);
        benchmark::DoNotOptimize(pLogic->IsWorldSettled());
        benchmark::DoNotOptimize(pLogic->IsWorldSettled());
    }
    Sim.Close();
}
BENCHMARK(BM_SettlePerStepOptions);

// The same test reading the three options by path at every call.
void BM_SettleOptionsByPath(benchmark::State& state)
{
    TurnSim::Sim Sim;
    Sim.Open(RoundConfig());
    ActivityMan* pActivities = ActivityMan::GetInstance();
    auto Settled = [pActivities] {
        TurnLogic::SettleOptions o = TurnLogic::ReadSettleOptions();
        bool b = !pActivities->IsAnyBusy() && !(pActivities->GetWaterActivity() > o.m_WaterThreshold / 1000.0f && o.m_WaterTimeout > 0);
        return b && !(pActivities->GetPhysicsActivity() > o.m_PhysicsThreshold);
    };
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Settled());
        benchmark::DoNotOptimize(Settled());
    }
    Sim.Close();
}
BENCHMARK(BM_SettleOptionsByPath);
} // namespace
