// The bomb drop's release search over a grid of drop angles and gravities,
// including the cases that never reach the release altitude and are cut off
// by the 60 s bound, against one evaluation of the closed-form release time
// per case in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "grubs/Gadgets/BombDropGadget.h"

namespace
{
struct GridCase
{
    float fAngle;
    BombDropGadget::ReleaseInput In;
};

std::vector<GridCase> Grid(bool bBoundedOnly)
{
    std::vector<GridCase> Cases;
    for (float fAngle = -90.0f; fAngle <= 135.0f; fAngle += 15.0f)
        for (float fGravity : {-50.0f, -20.0f, -5.0f, 0.0f, 5.0f})
        {
            BombDropGadget::ReleaseInput In = {};
            In.m_TargetX = 300.0f;
            In.m_TargetY = 100.0f;
            In.m_WorldHeight = 500.0f;
            In.m_TimeToImpact = 2.0f;
            In.m_NumBombs = 4;
            In.m_BombGapX = 10.0f;
            In.m_Gravity = fGravity;
            In.m_InitialSpeed = 5.0f;
            In.m_Direction = 1;
            const bool bBounded = fGravity >= 0.0f;
            if (!bBoundedOnly || bBounded)
                Cases.push_back({fAngle, In});
        }
    return Cases;
}

void BM_ReleaseSearchGrid(benchmark::State& state)
{
    const std::vector<GridCase> Cases = Grid(state.range(0) != 0);
    for (auto _ : state)
        for (const GridCase& c : Cases)
        {
            float x = 0.0f, y = 0.0f;
            BombDropGadget::FindReleasePoint(c.In, c.fAngle, &x, &y);
            benchmark::DoNotOptimize(x);
            benchmark::DoNotOptimize(y);
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Cases.size()));
}
BENCHMARK(BM_ReleaseSearchGrid)->Arg(0)->Arg(1);

// Reference: the root of Ty - vy t - g t^2 / 2 = A, once per case.
void BM_ClosedFormReleaseTime(benchmark::State& state)
{
    const std::vector<GridCase> Cases = Grid(false);
    for (auto _ : state)
        for (const GridCase& c : Cases)
        {
            float vx = 0.0f, vy = 0.0f;
            BombDropGadget::LaunchVelocity(c.fAngle, c.In.m_InitialSpeed, c.In.m_Direction, &vx, &vy);
            const float a = -0.5f * c.In.m_Gravity, b = -vy, k = c.In.m_TargetY - (c.In.m_WorldHeight + 150.0f);
            const float d = b * b - 4.0f * a * k;
            const float t = a != 0.0f && d >= 0.0f ? (-b + std::sqrt(d)) / (2.0f * a) : 0.0f;
            benchmark::DoNotOptimize(t);
            benchmark::DoNotOptimize(vx);
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Cases.size()));
}
BENCHMARK(BM_ClosedFormReleaseTime);
} // namespace
