// The random land objects at the "lots" levels (6 mines, 4 barrels, 3 theme
// objects) on a generated landscape against a plain loop drawing the same
// numbers, testing the same columns, spacing and surfaces on plain arrays
// (target: at most 2x). Each run starts from the same seed, so both make
// the same draws.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "grubs/World/RandomLandObjectMan.h"

#if QOR_BENCH_LANDGEN
#include "LandGenTestSupport.h"
#include "grubs/Landscape3D/LandGen.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "landscape/BaseLandscape.h"
#include "xapp/TaskManager.h"

namespace
{
// Both loops reseed with this value at the start of each pass, so every iteration replays one
// sequence of draws.
constexpr uint32_t kSeed = 99;

struct Scene
{
    // The landscape is generated and the global is set before the manager is created and
    // initialised. The global points at this scene's own member, so it is valid only while the
    // Scene lives, and the destructor clears it after releasing the manager.
    Scene()
    {
        world.Generate(landgen_test::MakeData(0, 11), true, 11);
        data.SetMinesQuantity(3);
        data.SetBarrelsQuantity(3);
        data.SetPhysicsObjectsQuantity(3);
        g_pPlacementLandData = &data;
        pMan = QorNewTask<RandomLandObjectMan>();
        pMan->AddRef();
        pMan->Initialise();
    }
    ~Scene()
    {
        pMan->Release();
        g_pPlacementLandData = nullptr;
    }
    landgen_test::GenWorld world;
    PreviewLandData data;
    RandomLandObjectMan* pMan = nullptr;
};

void BM_GenerateObjectList_Lots(benchmark::State& state)
{
    Scene scene;
    size_t uObjects = 0;
    for (auto _ : state)
    {
        QorSeedLogicRand(kSeed);
        scene.pMan->GenerateObjectList();
        uObjects = scene.pMan->GetObjectList().size();
        benchmark::DoNotOptimize(scene.pMan->GetObjectList().data());
    }
    state.counters["objects"] = double(uObjects);
}
BENCHMARK(BM_GenerateObjectList_Lots);

// The same placement on plain arrays: kinds, counts and spacings written
// out, the columns and surfaces asked of the same landscape.
void BM_GenerateObjectList_PlainLoop(benchmark::State& state)
{
    Scene scene;
    LandscapeMan& man = *LandscapeMan::GetInstance();
    const BaseLandscape& land = man.GetLandscape();
    const float fWx = land.GetWorldPerPixelX(), fWy = land.GetWorldPerPixelY();
    // Kind and count go by position: six of kind 1, four of kind 2 and three of kind 4. That is 13
    // objects at most, which fits the 16 slots of the arrays below.
    const uint32_t auKinds[3] = {1, 2, 4}, auCounts[3] = {6, 4, 3};
    // Indexed by kind, not by position in auKinds: kind 1 gives 5, kind 2 gives 9 and kind 4 gives
    // 50.
    const float afSpacing[7] = {0, 5, 9, 12, 50, 50, 9};
    size_t uObjects = 0;
    for (auto _ : state)
    {
        QorSeedLogicRand(kSeed);
        float afX[16] = {}, afY[16] = {}, afA[16] = {};
        uint32_t auK[16] = {}, auP[16] = {};
        uint32_t n = 0;
        bool abUsed[5] = {};
        for (uint32_t k = 0; k < 3; ++k)
            for (uint32_t c = 0; c < auCounts[k]; ++c)
            {
                const float fSpacing = afSpacing[auKinds[k]];
                bool bFound = false;
                // Each try spends one draw even when its column is rejected. A changed test
                // therefore shifts every later draw and the two loops stop matching.
                for (uint32_t t = 0; t < 81 && !bFound; ++t)
                {
                    // A draw of 0.5 gives pixel column 768; x is the same column in world units.
                    const float px = QorLogicRandFloat() * 1416.0f + 60.0f;
                    const float x = px * fWx;
                    if (land.IsColumnClear(int32_t(px)))
                        continue;
                    bool bClose = false;
                    // Only the horizontal distance counts, and it must reach the sum of both
                    // spacings: 10 between two objects of kind 1, 55 between kinds 1 and 4.
                    // Exactly that distance still passes.
                    for (uint32_t i = 0; i < n && !bClose; ++i)
                        bClose = afX[i] > 0.0f && afSpacing[auK[i]] + fSpacing > std::fabs(afX[i] - x);
                    if (bClose)
                        continue;
                    const float r = man.FindSurfacePoint(int32_t(px), auKinds[k] == 1);
                    // A negative row is rejected, and so is one too far down: kind 4 needs a row
                    // under 718.
                    if (r >= 0.0f && r < 768.0f - fSpacing)
                    {
                        afX[n] = x;
                        afY[n] = r * fWy;
                        auK[n] = auKinds[k];
                        bFound = true;
                    }
                }
                // Giving up ends this kind only; the next kind still gets its tries, and slot n
                // stays free for it.
                if (!bFound)
                    break;
                if (auKinds[k] == 4)
                {
                    afA[n] = (QorLogicRandFloat() - 0.5f) * 2.4f;
                    int32_t nUnused = 0;
                    for (bool b : abUsed)
                        nUnused += b ? 0 : 1;
                    // Picks the nPick-th unused index, counting from 0. With only index 1 used and
                    // nPick 2, the loop passes 0, skips 1 without counting it, passes 2 and takes
                    // 3. At most two of the five are used before a pick, so nUnused is at least 3.
                    int32_t nPick = QorLogicRandInt(nUnused);
                    for (uint32_t i = 0; i < 5; ++i)
                        if (!abUsed[i] && nPick-- == 0)
                        {
                            auP[n] = i;
                            abUsed[i] = true;
                            break;
                        }
                }
                ++n;
            }
        uObjects = n;
        benchmark::DoNotOptimize(afX);
        benchmark::DoNotOptimize(afY);
        benchmark::DoNotOptimize(afA);
        benchmark::DoNotOptimize(auP);
    }
    state.counters["objects"] = double(uObjects);
}
BENCHMARK(BM_GenerateObjectList_PlainLoop);
} // namespace
#endif
