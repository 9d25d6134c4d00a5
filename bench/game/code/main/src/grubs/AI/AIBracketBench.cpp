// The computer player's simulation bracket against a full data snapshot of
// the same match in the same run. The world: the physics stepper's cave
// with the payload manager at the root of the task tree and every one of
// its pooled payloads in flight (each pool served by the shell's class, as
// the payloads' own benchmark does), the computer player's manager with its
// pools beside it, and a run of steps behind it. The bracket opens a trial
// (the standing entity set listed and saved, the physics, story, input and
// random state kept) and closes it again; the reference saves the whole
// simulated state (kFlag_Simulation: task tree, random state, landscape,
// scripts, stories, dictionary, GUI input) and loads it back.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "TestRootStorage.h"
#include "grubs/AI/AILinks.h"
#include "grubs/AI/AIMan.h"
#include "grubs/AI/AISimulationManager.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/BasePayload.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Payloads/PayloadMan.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/PayloadWatcher.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TweakCache.h"
#include "physstep/PhysStepScene.h"
#include "script/ScriptDatum.h"
#include "support/MatchSpecBuild.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

namespace
{
const char kDefaults[] =
    "Defaults =\n{\n    Payload =\n    {\n        CollisionShape = \"Circle\";\n        CollisionRadius = 2.0;\n"
    "        Mass = 1.0;\n        Restitution = 0.5;\n        Friction = 0.2;\n        GravityFactor = 1.0;\n"
    "        WindFactor = 1.0;\n        FlightBehaviour = \"Facing\";\n        ImpactBehaviour = \"Bounce\";\n"
    "        BounceBehaviour = \"Normal\";\n        SettleBehaviour = \"Normal\";\n"
    "        StaticAspects = \"<Payload>\";\n        StoryName = \"Bazooka\";\n    }\n}\n";

void Prepare()
{
    static const bool s_bDone = [] {
        setenv("SDL_AUDIODRIVER", "none", 1);
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
        Script::Datum::Init();
        static BenchRootFolder s_Root;
        s_Root.Write("Scripts/Equip/defaults.txt", kDefaults);
        for (int32_t i = 0; i < kEquip_Max; ++i)
            s_Root.Write(std::string("Scripts/Equip/") + EquipEnum::GetEquipName(i) + ".txt",
                         "Item = { Payload = { PayloadID = \"kPayload_Bazooka\"; } }\n");
        for (const char* pszName :
             {"HealthCrate", "WeaponCrate", "UtilityCrate", "CoinCrate", "Barrel", "ExplosionTool"})
            s_Root.Write(std::string("Scripts/Equip/") + pszName + ".txt",
                         "Item = { Payload = { PayloadID = \"kPayload_Bazooka\"; } }\n");
        MatchSpecBuild::Fill(2, 4, 1, 6, false);
        MatchSpec::SetTeamCpuCharacter(1, "Normal");
        MatchSpec::ClearMatchFlag(2);
        MatchSpec::SetRoundGravityFactor(0, -300.0f);
        MatchSpec::LockMatch();
        MatchSpec::OpenRound();
        return true;
    }();
    (void)s_bDone;
}

struct BusyWorld
{
    TaskMan* pTaskMan = nullptr;
    BaseTurnStats* pStats = nullptr;
    ExplosionMan* pExplosions = nullptr;
    std::unique_ptr<PhysStepWorld> pWorld;
    PayloadMan* pMan = nullptr;
    AIMan* pAi = nullptr;

    BusyWorld()
    {
        Prepare();
        pTaskMan = QorNewTask<TaskMan>();
        pTaskMan->AddRef();
        PhysStepScene scene;
        scene.m_nCaveFloor = 700;
        scene.m_nCaveCeiling = 300;
        pWorld = std::make_unique<PhysStepWorld>(scene);
        PhysicsHandlers_ResetSideTables();
        pStats = QorNewTask<BaseTurnStats>();
        pStats->AddRef();
        pStats->SetWaterLevel(-1000.0f);
        pExplosions = QorNewTask<ExplosionMan>();
        pExplosions->AddRef();
        TweakCache::Reset();
        PayloadWatcherCache::Reset();
        EquipData::Load();
        AILinks::Install(true);
        static const GUID s_Shell = GetPayloadClassId(kPayload_Bazooka);
        for (int32_t Kind = 1; Kind < kPayload_Max; ++Kind)
            PayloadMan::ServeKindWith(Kind, &s_Shell);
        pMan = QorNewTask<PayloadMan>();
        pMan->AddRef();
        pTaskMan->SetRoot(pMan);
        uint32_t n = 0;
        for (int32_t Kind = 1; Kind < kPayload_Max; ++Kind)
            for (uint32_t p = 0; p < pMan->GetPoolSize(Kind); ++p, ++n)
            {
                PayloadDrop drop;
                drop.m_StoryID = 1;
                drop.m_Array = EquipData::GetDatum(kEquip_Bazooka);
                drop.m_Enable[1] = 0;
                drop.m_Position[0] = 150.0f + static_cast<float>(n % 67) * 7.0f;
                drop.m_Position[1] = 200.0f + static_cast<float>(n / 67) * 8.0f;
                drop.m_Velocity[0] = static_cast<float>(static_cast<int32_t>(n % 11) - 5) * 30.0f;
                drop.m_Velocity[1] = static_cast<float>(n % 7) * 30.0f;
                pMan->GetPoolPayload(Kind, p)->Activate(drop);
            }
        pAi = QorNewTask<AIMan>();
        pAi->AddRef();
        pTaskMan->AddChild(pMan, pAi);
        pAi->Initialise();
        // A few steps into the flights.
        for (int i = 0; i < 20; ++i)
        {
            pWorld->Man().LogicalUpdate(0);
            pTaskMan->LogicalUpdate(0);
        }
    }
    ~BusyWorld()
    {
        pTaskMan->RemoveChildren(pAi);
        pAi->Shutdown();
        pTaskMan->RemoveChildren(pMan);
        pMan->Shutdown();
        pTaskMan->SetRoot(nullptr);
        pAi->Release();
        pMan->Release();
        for (int32_t Kind = 0; Kind < kPayload_Max; ++Kind)
            PayloadMan::ServeKindWith(Kind, nullptr);
        AILinks::Install(false);
        pWorld.reset();
        pExplosions->Release();
        pStats->Release();
        pTaskMan->Reset();
        pTaskMan->Release();
        EquipData::Release();
        TweakCache::Release();
        PayloadWatcherCache::Release();
    }
};

// Live payloads a trial touches (the first of ten kinds' pools).
constexpr uint32_t kTouched = 10;

void BM_BracketOpenAndClose(benchmark::State& state)
{
    BusyWorld world;
    AISimulationManager& sim = *AISimulationManager::GetInstance();
    uint32_t uEntries = 0;
    uint32_t uBytes = 0;
    for (auto _ : state)
    {
        Property::SetMode(Property::kMode_Simulation);
        sim.BeginSimulation();
        sim.TakeSnapshot();
        // A busy trial touches live payloads: each is listed and saved
        // when touched.
        for (uint32_t p = 0; p < kTouched; ++p)
            sim.AddEntity(world.pMan->GetPoolPayload(int32_t(1 + p), 0));
        uEntries = sim.GetEntryCount();
        uBytes = sim.GetPendingTotalSize();
        sim.EndSimulation();
        Property::SetMode(Property::kMode_Outside);
    }
    // What one trial keeps of the entities.
    state.counters["entries"] = static_cast<double>(uEntries);
    state.counters["bytes"] = static_cast<double>(uBytes);
    benchmark::DoNotOptimize(world.pWorld->Man().HashState());
}

void BM_FullSnapshotSaveAndLoad(benchmark::State& state)
{
    BusyWorld world;
    DataSnapshot snapshot;
    for (auto _ : state)
    {
        snapshot.Save(DataSnapshot::kFlag_Simulation);
        snapshot.Load();
    }
    state.counters["bytes"] = static_cast<double>(snapshot.GetSnapSize() + snapshot.GetLandSize());
    benchmark::DoNotOptimize(world.pWorld->Man().HashState());
}

BENCHMARK(BM_BracketOpenAndClose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullSnapshotSaveAndLoad)->Unit(benchmark::kMicrosecond);
} // namespace
