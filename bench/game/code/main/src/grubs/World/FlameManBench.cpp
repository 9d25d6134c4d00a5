// 64 burning flames for 1,000 logical steps, each step every flame's update
// and the flame manager's grouping into fire groups, against a plain loop
// doing the same distance tests and impulse additions on the same avatars:
// the flames' own work should stay within twice the plain loop. The number
// of crater cuts per step of the first 1,000 steps after landing is
// reported as a counter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchGround.h"
#include "TestRootStorage.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/Flame.h"
#include "grubs/World/FlameMan.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/TaskMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "physstep/PhysStepScene.h"
#include "xapp/TaskManager.h"
#include "xbase/Win32Storage.h"

namespace
{
constexpr uint32_t kSteps = 1000;
constexpr uint32_t kFlames = FlameMan::kPoolSize;
constexpr float kStep = 0.033f;

// The flame tweaks of the options file, read through a folder of their own;
// the storage that was installed comes back afterwards.
void LoadFlameOptions()
{
    IXStorage* pPrevious = QorGetDefaultStorage();
    pPrevious->AddRef();
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qorbench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        const std::filesystem::path folder = pattern;
        std::filesystem::create_directories(folder / "Scripts");
        std::ofstream(folder / "Scripts" / "GameOptions.txt", std::ios::binary)
            << "GameOptions =\n{\n    FlameInitialSpeed = 4.0;\n    FlameObjectDamage = 2;\n"
               "    FlameObjectPush = 0.5;\n    FlameLandBurnTime = 600;\n    FlameLandBurnSpeed = 1.0;\n"
               "    FlameMass = 0.1;\n    FlameAirResistance = 0.02;\n    FlameCollisionRadius = 2.0;\n"
               "    FlameDamageRadius = 6.0;\n    FlameEmberGravityFactor = 1.0;\n"
               "    FlameEmberWindFactor = 0.5;\n    FlameInitialEnergy = 100;\n    FlameFriction = 0.9;\n}\n";
        TestRootStorage root(folder.string(), "scripts");
        GameOptions::Init();
        GameOptions::Load();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    QorSetDefaultStorage(pPrevious);
    pPrevious->Release();
}

// Eight fires of eight flames each on flat ground, landed and burning.
struct Fires
{
    BenchGround ground{false};
    TaskMan* pTaskMan = ground.pTaskMan;
    FlameMan* pMan = nullptr;
    uint32_t uNow = 1000;
    uint32_t uBurning = 0;
    double fCratersPerStep = 0.0;

    Fires()
    {
        LoadFlameOptions();
        pMan = static_cast<FlameMan*>(FlameMan::c_class.GetCreateFunction()());
        pMan->AddRef();
        pMan->Initialise();
        Flame::GetHooks().GetGravity = [] { return -300.0f; };
        Flame::GetHooks().GetWind = [] { return 0.1f; };

        TaskManager::SetUpdateType(kUpdateTypeLogical);
        pTaskMan->SetGameClock(uNow);
        for (uint32_t k = 0; k < 8; ++k)
        {
            const float p[2] = {200.0f + 80.0f * static_cast<float>(k), 90.0f};
            const float v[2] = {0.0f, -1.0f};
            pMan->SpawnFlameFan(8, p, v, 3, 30.0f, -1, 0);
        }
        for (uint32_t n = 0; n < 200 && CountBurning() < kFlames; ++n)
        {
            uNow += 33;
            pTaskMan->SetGameClock(uNow);
            ground.pWorld->Step();
            StepFlames();
        }
        uBurning = CountBurning();
        // The crater cuts of a first run: each cut moves the next cut's time.
        uint32_t uCuts = 0;
        for (uint32_t n = 0; n < kSteps; ++n)
        {
            uint32_t aBefore[kFlames];
            for (uint32_t i = 0; i < kFlames; ++i)
                aBefore[i] = pMan->GetFlame(i)->GetData().BurnStartTime;
            Advance();
            for (uint32_t i = 0; i < kFlames; ++i)
            {
                const uint32_t uAfter = pMan->GetFlame(i)->GetData().BurnStartTime;
                uCuts += uAfter != 0 && uAfter != aBefore[i] ? 1u : 0u;
            }
        }
        fCratersPerStep = static_cast<double>(uCuts) / kSteps;
        TaskManager::SetUpdateType(kUpdateTypeNone);
    }
    ~Fires()
    {
        pMan->Release();
        Flame::ResetHooks();
    }
    uint32_t CountBurning() const
    {
        uint32_t n = 0;
        for (uint32_t i = 0; i < kFlames; ++i)
            n += pMan->GetFlame(i)->IsFlaming() ? 1u : 0u;
        return n;
    }
    void StepFlames()
    {
        for (uint32_t i = 0; i < kFlames; ++i)
            pMan->GetFlame(i)->LogicalUpdate(uNow);
        pMan->LogicalUpdate(uNow);
    }
    void Advance()
    {
        uNow += 33;
        pTaskMan->SetGameClock(uNow);
        StepFlames();
    }
};

Fires& TheFires()
{
    static Fires* s_pFires = new Fires;
    return *s_pFires;
}

void BM_BurningFlames(benchmark::State& state)
{
    Fires& f = TheFires();
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    for (auto _ : state)
        for (uint32_t n = 0; n < kSteps; ++n)
            f.Advance();
    TaskManager::SetUpdateType(kUpdateTypeNone);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSteps);
    state.counters["burning"] = f.uBurning;
    state.counters["craters_per_step"] = f.fCratersPerStep;
}

// The reference: per step, every flame's gravity and wind impulse and its
// damage circle moved to it, then the same grouping by 20-unit distance
// with the groups' boxes, over plain arrays.
void BM_PlainFlameLoop(benchmark::State& state)
{
    Fires& f = TheFires();
    const float fGravity = -300.0f * kStep * kStep;
    const float fWind = 0.1f * 150.0f * kStep * kStep;
    int32_t aGroup[kFlames];
    float aBox[8][4];
    uint32_t aCount[8];
    XVector2f aPos[kFlames];
    for (auto _ : state)
    {
        for (uint32_t n = 0; n < kSteps; ++n)
        {
            for (uint32_t i = 0; i < kFlames; ++i)
            {
                Flame& flame = *f.pMan->GetFlame(i);
                AvatarHandle& own = flame.GetAvatar();
                PhysicsAvatar& a = own.GetAvatar();
                a.AddImpulse({fWind, fGravity * own.GetWork().m_fWorkMass});
                flame.GetDamageCircle().SetPosition(a.m_vPos);
                a.AddImpulse({fWind, 0.0f});
                aPos[i] = a.m_vPos;
                aGroup[i] = -1;
            }
            uint32_t uGroups = 0;
            for (uint32_t i = 0; i < kFlames; ++i)
            {
                if (aGroup[i] != -1)
                    continue;
                const int32_t g = uGroups < 8 ? static_cast<int32_t>(uGroups++) : 7;
                aGroup[i] = g;
                aCount[g] = 1;
                aBox[g][0] = aPos[i].x - 1.0f, aBox[g][1] = aPos[i].y;
                aBox[g][2] = aPos[i].x + 1.0f, aBox[g][3] = aPos[i].y + 4.0f;
                // The same chain of neighbours the manager follows.
                uint32_t aStack[kFlames];
                uint32_t uTop = 0;
                aStack[uTop++] = i;
                while (uTop > 0)
                {
                    const uint32_t u = aStack[--uTop];
                    for (uint32_t j = 0; j < kFlames; ++j)
                    {
                        if (j == u || aGroup[j] != -1)
                            continue;
                        const float dx = aPos[j].x - aPos[u].x, dy = aPos[j].y - aPos[u].y;
                        if (dx * dx + dy * dy > 400.0f)
                            continue;
                        ++aCount[g];
                        aBox[g][0] = std::min(aBox[g][0], aPos[j].x);
                        aBox[g][2] = std::max(aBox[g][2], aPos[j].x);
                        aBox[g][1] = std::min(aBox[g][1], aPos[j].y);
                        aBox[g][3] = std::max(aBox[g][3], aPos[j].y);
                        aGroup[j] = g;
                        aStack[uTop++] = j;
                    }
                }
            }
            benchmark::DoNotOptimize(aBox);
            benchmark::DoNotOptimize(aCount);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSteps);
}
} // namespace

BENCHMARK(BM_BurningFlames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFlameLoop)->Unit(benchmark::kMillisecond);
