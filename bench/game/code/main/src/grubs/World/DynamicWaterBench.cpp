// The water's worker step at 3000 drops, for a settled pool and for a dam
// break, against a naive particle loop over all pairs with the same kernel
// and forces (the grid step should be at least 5 times faster and stay
// under 4 ms); the main-thread half of a step with 3000 drops and 20 avatars
// touching the water (under 1 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "grubs/World/DynamicWaterGeometry.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/World/DynamicWaterPC.h"
#include "grubs/framework/TaskMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"
#include "xapp/TaskManager.h"

namespace
{
// A basin with walls at water x 100 and 400 on flat ground (top at y 84).
struct WaterScene
{
    // Read by the member initialiser, so before the constructor body clears the factory; the
    // destructor puts this value back.
    LodLandFactory pFactory = GetLodLandFactory();
    std::unique_ptr<BaseLandscape> pLand;
    TaskMan* pTaskMan = nullptr;
    DynamicWaterMan* pWater = nullptr;
    // Clock handed to the water, moved on by 33 for every step; the avatar benchmark carries on
    // from where the constructor left it.
    uint32_t uTime = 0;

    explicit WaterScene(bool bDamBreak)
    {
        SetLodLandFactory(nullptr);
        pLand = std::make_unique<BaseLandscape>();
        pLand->SetScale(0.5f);
        pLand->InitLandscape(false);
        SpanArray& rMap = pLand->GetCollisionMap();
        rMap.BeginBuild(768);
        for (int32_t x = 0; x < 1536; ++x)
        {
            rMap.NewLine(x);
            // At scale 0.5, columns 180 to 199 and 800 to 819 are x 90 to 100 and 400 to 410. Rows
            // count down from the top: the ground at row 600 is (768 - 600) * 0.5 = 84 high, a
            // wall at row 200 is 284.
            const bool bWall = (x >= 180 && x < 200) || (x >= 800 && x < 820);
            rMap.OpenSpan(bWall ? 200u : 600u);
            rMap.CloseSpan(767);
        }
        pTaskMan = TaskMan::GetInstance();
        if (!pTaskMan)
            pTaskMan = QorNewTask<TaskMan>();
        pTaskMan->AddRef();
        DynamicWaterPC::SetSynchronousDefault(true);
        pWater = static_cast<DynamicWaterMan*>(DynamicWaterPC::c_class.GetCreateFunction()());
        pWater->AddRef();
        pWater->Initialise();
        pWater->SetVelocityRamp(1.0f);
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        // 3000 drops: a wide settled pool, or a tall column against the left
        // wall.
        if (bDamBreak)
            pWater->RequestFillArea(101.0f, 85.0f, 160.0f, 200.0f, 0.0f, 0.0f);
        else
            pWater->RequestFillArea(101.0f, 85.0f, 399.0f, 107.0f, 0.0f, 0.0f);
        pWater->PrepareStep(uTime += 33);
        // Topped up to the full table.
        const float fCentre = bDamBreak ? 130.0f : 250.0f;
        // Placed above the first fill: at y 220 over a column filled up to 200, or at 115 over a
        // pool filled up to 107.
        pWater->RequestAddWater(fCentre, bDamBreak ? 220.0f : 115.0f, 3000, bDamBreak ? 50.0f : 280.0f, 10.0f, 0.0f,
                                0.0f);
        pWater->PrepareStep(uTime += 33);
        if (!bDamBreak)
        {
            // Settled, then topped up again (crowded tables lose stuck drops).
            for (int i = 0; i < 300; ++i)
                pWater->LogicalUpdate(uTime += 33);
            pWater->RequestAddWater(250.0f, 115.0f, 3000, 280.0f, 4.0f, 0.0f, 0.0f);
        }
        // Requests are taken up by PrepareStep, so the pool's second top-up needs this call before
        // the drops are counted or saved.
        pWater->PrepareStep(uTime += 33);
        TaskManager::SetUpdateType(kUpdateTypeNone);
    }
    ~WaterScene()
    {
        // The water goes first, while its task manager and land still exist; the factory comes
        // back only once the land is gone.
        pWater->Release();
        pTaskMan->Release();
        pLand.reset();
        SetLodLandFactory(pFactory);
        DynamicWaterPC::SetSynchronousDefault(false);
    }
    // Pairs of drops closer than the smoothing radius.
    uint64_t CountPairs() const
    {
        // Starting j at i + 1 meets each pair once, which is 4,498,500 tests for 3000 drops. The
        // limit 7.84 is 2.8 squared: drops 2 apart count (4), drops 3 apart do not (9).
        const WaterDrop* p = pWater->GetDrops();
        const uint32_t n = pWater->GetNumDrops();
        uint64_t u = 0;
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = i + 1; j < n; ++j)
            {
                const float dx = p[j].x - p[i].x, dy = p[j].y - p[i].y;
                u += dx * dx + dy * dy < 7.84f ? 1 : 0;
            }
        return u;
    }
};

void RunStep(benchmark::State& state, bool bDamBreak)
{
    WaterScene scene(bDamBreak);
    std::vector<uint8_t> image(scene.pWater->GetDataSize());
    scene.pWater->SaveData(image.data());
    const uint64_t uPairs = scene.CountPairs();
    for (auto _ : state)
    {
        // Every step starts from the same state.
        state.PauseTiming();
        scene.pWater->LoadData(image.data());
        // The sort follows the load because it works on the drops just restored. Both stay outside
        // the timing, so Step alone is measured.
        scene.pWater->SortDrops(DynamicWaterMan::SortMode::Worker);
        state.ResumeTiming();
        scene.pWater->Step();
    }
    state.counters["drops"] = static_cast<double>(scene.pWater->GetNumDrops());
    // The pairs of the starting state, charged to both sub-steps. The drops move in between, so
    // the second half is an estimate.
    state.counters["pairs_per_step"] = static_cast<double>(2 * uPairs);
}

void BM_WaterStepSettledPool(benchmark::State& state)
{
    RunStep(state, false);
}
BENCHMARK(BM_WaterStepSettledPool)->Unit(benchmark::kMillisecond);

void BM_WaterStepDamBreak(benchmark::State& state)
{
    RunStep(state, true);
}
BENCHMARK(BM_WaterStepDamBreak)->Unit(benchmark::kMillisecond);

// The reference: the same two sub-steps with every pair of drops tested
// (densities, pressure, pressure and viscosity forces, integration with
// gravity; no grid, no land).
struct NaiveDrop
{
    // Only position and velocity live from one sub-step to the next; the other fields are rebuilt
    // in each. Velocity is distance per sub-step, so no time factor appears in the integration.
    float x, y, vx, vy, rho, p, inv, fx, fy;
};

// Each pass has to finish for all drops before the next begins: pressure needs the full density,
// and the forces need the pressure and the old velocities of both drops. With 3000 drops the two
// pair passes of two sub-steps make 17,994,000 pair tests.
void NaiveStep(std::vector<NaiveDrop>& d)
{
    constexpr float h = 2.8f, h2 = 7.84f;
    // 481.890304 is 7.84 cubed, the sixth power of the radius, which makes K about 0.01916.
    const float K = static_cast<float>(29.0 / (3.14159265358979323846 * 481.890304));
    // Every drop gets this constant, about 9.23, on top of its neighbours' share, so the density
    // is never zero and 1 / rho stays finite.
    const float self = static_cast<float>(29.0 / 3.14159265358979323846);
    const size_t n = d.size();
    for (int sub = 0; sub < 2; ++sub)
    {
        for (NaiveDrop& a : d)
            a.rho = 0.0f;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
            {
                const float dx = d[j].x - d[i].x, dy = d[j].y - d[i].y;
                const float q = h2 - (dx * dx + dy * dy);
                if (q > 0.0f)
                {
                    // Two drops 2 apart have q = 7.84 - 4 = 3.84, so each adds about 0.215 to the
                    // other's density.
                    const float w = K * (q + q * q * 0.5f);
                    d[i].rho += w;
                    d[j].rho += w;
                }
            }
        for (NaiveDrop& a : d)
        {
            const float rho = a.rho + self;
            // The density to aim for falls as the drop gets crowded, from 10 at a density of 10.2
            // to 2 at 14.7. A lone drop (9.23) is held at 10 and gets a pressure of about -0.28, a
            // slight pull; at density 14 the target is 3.24 and the pressure about 3.87, a push.
            float rho0 = 28.133333f - 1.7777778f * rho;
            rho0 = rho0 < 2.0f ? 2.0f : (rho0 > 10.0f ? 10.0f : rho0);
            a.p = (rho - rho0) * 0.36f;
            a.inv = 1.0f / rho;
            a.fx = a.fy = 0.0f;
        }
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
            {
                const float dx = d[j].x - d[i].x, dy = d[j].y - d[i].y;
                float r2 = dx * dx + dy * dy;
                // Written as a negated test so that a distance that is not a number is skipped
                // too.
                if (!(r2 < h2))
                    continue;
                // Keeps the division by r finite for drops on the same spot. Their dx and dy are
                // zero, so they get no pressure force.
                r2 = r2 < 0.00001f ? 0.00001f : r2;
                const float r = std::sqrt(r2);
                const float w = h - r;
                // One force is worked out per pair and given to the two drops with opposite signs,
                // so the pair's total stays unchanged.
                const float P = (d[i].p + d[j].p) * d[j].inv;
                const float f = w * P / r;
                d[j].fx += f * dx;
                d[j].fy += f * dy;
                d[i].fx -= f * dx;
                d[i].fy -= f * dy;
                // Draws the two velocities together. They change only in the integration below, so
                // the order of the pairs does not feed back into this pass.
                const float v = w * 0.9f * d[j].inv;
                const float vx = v * (d[j].vx - d[i].vx), vy = v * (d[j].vy - d[i].vy);
                d[i].fx += vx;
                d[i].fy += vy;
                d[j].fx -= vx;
                d[j].fy -= vy;
            }
        for (NaiveDrop& a : d)
        {
            const float ax = a.fx, ay = a.fy - 0.029f;
            const float ox = a.x, oy = a.y;
            a.x += a.vx + ax * 0.5f;
            a.y += a.vy + ay * 0.5f;
            // The floor has to be applied before the velocity is taken from the distance moved. A
            // drop at 84.01 heading for 83.9 stops at 84 and keeps a velocity of -0.01, not -0.11.
            a.y = a.y < 84.0f ? 84.0f : a.y;
            a.vx = a.x - ox;
            a.vy = a.y - oy;
        }
    }
}

void BM_WaterNaiveAllPairs(benchmark::State& state)
{
    std::vector<NaiveDrop> start;
    {
        // The scene lives only in this block: the drops are copied out while it still owns them,
        // and the timed loop runs without it.
        WaterScene scene(false);
        const WaterDrop* p = scene.pWater->GetDrops();
        for (uint32_t i = 0; i < scene.pWater->GetNumDrops(); ++i)
            start.push_back({p[i].x, p[i].y, p[i].vx, p[i].vy, 0, 0, 0, 0, 0});
    }
    std::vector<NaiveDrop> d;
    for (auto _ : state)
    {
        state.PauseTiming();
        d = start;
        state.ResumeTiming();
        NaiveStep(d);
        benchmark::DoNotOptimize(d.data());
    }
    state.counters["drops"] = static_cast<double>(start.size());
}
BENCHMARK(BM_WaterNaiveAllPairs)->Unit(benchmark::kMillisecond);

// The main thread's share of a logical step: requests, the sort with the
// avatar marks, the sampled copy, and 20 avatars touching the water.
void BM_WaterPrepareStepWith20Avatars(benchmark::State& state)
{
    WaterScene scene(false);
    // The scene's constructor leaves the update type at none, so it is set again for these steps.
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    for (auto _ : state)
    {
        scene.pWater->PrepareStep(scene.uTime += 33);
        for (int a = 0; a < 20; ++a)
        {
            // The left edges run from 110 to 110 + 19 * 14 = 376, so all 20 avatars stand between
            // the walls, with their feet on the ground at 84.
            const float x = 110.0f + static_cast<float>(a) * 14.0f;
            benchmark::DoNotOptimize(scene.pWater->TouchWater(50.0f, x, 84.0f, x + 4.0f, 100.0f, 0.1f, 0.0f));
        }
    }
    TaskManager::SetUpdateType(kUpdateTypeNone);
    state.counters["drops"] = static_cast<double>(scene.pWater->GetNumDrops());
}
BENCHMARK(BM_WaterPrepareStepWith20Avatars)->Unit(benchmark::kMicrosecond);

// 3000 drops in varied states: white, pushed, interior, marked.
std::vector<WaterDrop> GeometryDrops(std::vector<uint8_t>& rMasks)
{
    std::vector<WaterDrop> drops(3000);
    rMasks.assign(3000, 0);
    for (uint32_t i = 0; i < 3000; ++i)
    {
        WaterDrop& d = drops[i];
        d = WaterDrop{};
        // 100 drops a row and 30 rows, from x 100 to 288.1 and y 90 to 127.7. The different
        // periods below mix the states from drop to drop.
        d.x = 100.0f + static_cast<float>(i % 100) * 1.9f;
        d.y = 90.0f + static_cast<float>(i / 100) * 1.3f;
        d.fWhiteness = static_cast<float>(i % 23);
        d.fPushX = static_cast<float>(i % 5) * 0.1f;
        d.fPushY = static_cast<float>(i % 3) * 0.1f;
        d.uContact = (i % 8 == 0) ? 0x80 : 0;
        d.nFoam = static_cast<int8_t>(i % 40);
        d.uWobble = static_cast<uint16_t>(i % 16);
        // 750 drops get the full mask. The 375 with a contact mark are among them, since every
        // multiple of 8 is one of 4.
        rMasks[i] = (i % 4 == 0) ? 0xFF : 0x3F;
    }
    return drops;
}

void BM_WaterGeometryRebuild(benchmark::State& state)
{
    std::vector<uint8_t> masks;
    const std::vector<WaterDrop> drops = GeometryDrops(masks);
    DynamicWaterGeometry g;
    for (auto _ : state)
    {
        g.Rebuild(drops.data(), masks.data(), 3000);
        benchmark::DoNotOptimize(g.GetStream(DynamicWaterGeometry::kDropletPosition));
    }
    state.counters["quads"] = static_cast<double>(g.GetDropletQuads() + g.GetFrontQuads());
}
BENCHMARK(BM_WaterGeometryRebuild)->Unit(benchmark::kMicrosecond);

// The reference: the two droplet streams (2 x 192000 bytes) copied.
void BM_WaterGeometryMemcpy(benchmark::State& state)
{
    // b can take its size from a because declarators are initialised from left to right. Both are
    // filled here, so the first touch of their memory is not timed.
    std::vector<float> a(2 * DynamicWaterGeometry::kFloatsPerStream, 1.0f), b(a.size());
    for (auto _ : state)
    {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(float));
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_WaterGeometryMemcpy)->Unit(benchmark::kMicrosecond);
} // namespace
