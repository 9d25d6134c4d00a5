// The payloads' update cost against references in the same run.
//
// Flying: all 267
// pooled payloads (every pool served by the bazooka shell's class, with a
// bouncing datum) flying and bouncing over the physics stepper's cave for
// 1,000 logical steps of the task tree and the physics step, against the
// same avatars given the same impulses by a plain loop before the same
// step. The reference's bodies collide with the same landscape, and one
// knocked off it leaves the step where its payload would leave play; it
// skips the payloads' virtual stages, checks, contact pops and record
// writes. The step dominates both.
//
// Minefield: 32 armed mines whose trigger circles watch empty ground and 64
// crates at rest on the cave's floor, 1,000 steps of the task tree and the
// physics step, against the same avatars (mines, triggers and crates, made
// by the same drops and brought to rest by the same settling steps) given
// the same gravity impulses and trigger moves by a plain loop before the
// same step. The difference is the mines' and crates' own logic.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "TestRootStorage.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/BasePayload.h"
#include "grubs/Payloads/CratePayload.h"
#include "grubs/Payloads/MinePayload.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Payloads/PayloadMan.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/PayloadData.h"
#include "grubs/framework/PayloadWatcher.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TweakCache.h"
#include "physstep/PhysStepScene.h"
#include "script/ScriptDatum.h"
#include "support/MatchSpecBuild.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

namespace
{
constexpr int kSteps = 1000;
constexpr uint32_t kPayloads = 267;
constexpr float kGravity = -300.0f;
constexpr float kStep = 0.033f;
// A light wind: strong enough to push the flights, too light to drive a
// resting payload through the cave's walls over the run.
constexpr float kWind = 0.1f;
// Far below the cave's floor: a payload knocked off the land leaves play
// there.
constexpr float kWaterLevel = -1000.0f;

const char kDefaults[] =
    "Defaults =\n{\n    Payload =\n    {\n        CollisionShape = \"Circle\";\n        CollisionRadius = 2.0;\n"
    "        CollisionWidth = 2.0;\n        CollisionHeight = 2.0;\n        CollisionDesc = \"\";\n"
    "        Mass = 1.0;\n        Restitution = 0.5;\n        Friction = 0.2;\n        AirResistance = 0.0;\n"
    "        Spin = 0.0;\n        GravityFactor = 1.0;\n        WindFactor = 1.0;\n        AffectedByMagnets = 0.0;\n"
    "        BounceAttenuation = 0.0;\n        MinWaterDislodgeFlow = 0.0;\n        WaterFlowCoefficient = 0.0;\n"
    "        PushWaterCoefficient = 0.0;\n        UnderwaterFriction = 0.0;\n        WaterPushForceCap = 0.0;\n"
    "        FlightBehaviour = \"Facing\";\n        ImpactBehaviour = \"Bounce\";\n        BounceBehaviour = "
    "\"Normal\";\n"
    "        SettleBehaviour = \"Normal\";\n        HardTimeOut = 0;\n        BarrierDepthOffset = 0.0;\n"
    "        WaterSkimAngle = 0.0;\n        StaticAspects = \"<Payload>\";\n        PayloadMesh = \"\";\n"
    "        PayloadLayerNames = \"\";\n        PayloadAnim = \"\";\n        MeshYOffset = 0.0;\n"
    "        LaunchSound = \"\";\n        BounceSound = \"\";\n        ImpactSound = \"\";\n"
    "        OnDeploymentGrubSays = \"\";\n        PreEmptSpeech = \"\";\n        StoryName = \"Bazooka\";\n"
    "        ExplosionEffect = \"\";\n        BlastEffect = \"\";\n        TrailEffect = \"\";\n        TrailLocator = "
    "\"\";\n"
    "        TravelTimeReplay = false;\n    }\n    Poser = { Anim = \"\"; }\n}\n";

// The classes, the data and the scratch root, once.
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
        for (const char* pszName : {"Barrel", "ExplosionTool"})
            s_Root.Write(std::string("Scripts/Equip/") + pszName + ".txt",
                         "Item = { Payload = { PayloadID = \"kPayload_Bazooka\"; } }\n");
        // The minefield's mines and crates: their own kinds and keys (the
        // flying run serves every kind with the shell's class and never
        // reads them).
        s_Root.Write("Scripts/Equip/Mine.txt",
                     "Item = { Payload = { PayloadID = \"kPayload_Mine\"; StoryName = \"Mine\"; CollisionRadius = "
                     "3.0; Mass = 2.0; Restitution = 0.3; Friction = 0.6; FlightBehaviour = \"Tumbling\"; "
                     "BounceBehaviour = \"Vertical\"; StaticAspects = \"<Mine>\"; FuseTime = 3.0; TriggerRadius = "
                     "30.0; ArmingTime = 0.0; MineFlashAnim = \"Flash\"; } }\n");
        for (const char* pszName : {"HealthCrate", "WeaponCrate", "UtilityCrate", "CoinCrate"})
            s_Root.Write(std::string("Scripts/Equip/") + pszName + ".txt",
                         std::string("Item = { Payload = { PayloadID = \"kPayload_") + pszName +
                             "\"; StoryName = \"" + pszName +
                             "\"; CollisionRadius = 3.0; Mass = 1.5; Restitution = 0.1; Friction = 0.8; "
                             "StaticAspects = \"<Crate>\"; } }\n");
        MatchSpecBuild::Fill(2, 4, 1, 6, false);
        MatchSpec::ClearMatchFlag(2);
        MatchSpec::SetRoundGravityFactor(0, kGravity);
        MatchSpec::LockMatch();
        MatchSpec::OpenRound();
        return true;
    }();
    (void)s_bDone;
}

// Where payload i starts and how fast: a fan of throws over the middle of
// the cave, short enough that no throw carries a body past the landscape's
// ends (the cave has no side walls), so both runs step bodies colliding
// with the land rather than bodies falling past it.
void Launch(uint32_t i, float* pPosition, float* pVelocity)
{
    pPosition[0] = 150.0f + static_cast<float>(i % 67) * 7.0f;
    pPosition[1] = 200.0f + static_cast<float>(i / 67) * 8.0f;
    pVelocity[0] = static_cast<float>(static_cast<int32_t>(i % 11) - 5) * 30.0f;
    pVelocity[1] = static_cast<float>(i % 7) * 30.0f;
}

// The cave's land spans the world's first 768 units across and lies above
// 0: a body inside those bounds at the end still rests on or flies over the
// landscape.
constexpr float kCaveWidth = 768.0f;
bool IsOverTheCave(const XVector2f& p)
{
    return p.x > 0.0f && p.x < kCaveWidth && p.y > 0.0f;
}

PhysStepScene Cave()
{
    PhysStepScene scene;
    scene.m_nCaveFloor = 700;
    scene.m_nCaveCeiling = 300;
    return scene;
}

// The task tree with the payload manager under its root, every pool served
// by the shell's class and every payload thrown.
struct PayloadWorld
{
    TaskMan* pTaskMan = nullptr;
    BaseTurnStats* pStats = nullptr;
    std::unique_ptr<PhysStepWorld> pWorld;
    PayloadMan* pMan = nullptr;

    PayloadWorld()
    {
        pTaskMan = QorNewTask<TaskMan>();
        pTaskMan->AddRef();
        pWorld = std::make_unique<PhysStepWorld>(Cave());
        PhysicsHandlers_ResetSideTables();
        pStats = QorNewTask<BaseTurnStats>();
        pStats->AddRef();
        pStats->SetWaterLevel(kWaterLevel);
        pStats->SetWind(kWind);
        TweakCache::Reset();
        PayloadWatcherCache::Reset();
        EquipData::Load();
        static const GUID s_Shell = GetPayloadClassId(kPayload_Bazooka);
        for (int32_t Kind = 1; Kind < kPayload_Max; ++Kind)
            PayloadMan::ServeKindWith(Kind, &s_Shell);
        // Held here too: the task tree lets go of its root when it is
        // cleared, before the manager's shut-down. Becoming the root
        // initialises it.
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
                Launch(n, drop.m_Position, drop.m_Velocity);
                pMan->GetPoolPayload(Kind, p)->Activate(drop);
            }
    }
    ~PayloadWorld()
    {
        pTaskMan->RemoveChildren(pMan);
        pMan->Shutdown();
        pTaskMan->SetRoot(nullptr);
        pMan->Release();
        pMan = nullptr;
        for (int32_t Kind = 0; Kind < kPayload_Max; ++Kind)
            PayloadMan::ServeKindWith(Kind, nullptr);
        pWorld.reset();
        pStats->Release();
        pTaskMan->Reset();
        pTaskMan->Release();
        EquipData::Release();
        TweakCache::Release();
        PayloadWatcherCache::Release();
    }
};

// The reference: the same avatars in the same cave, pushed by a plain loop.
struct PlainWorld
{
    std::unique_ptr<PhysStepWorld> pWorld;

    PlainWorld() : pWorld(std::make_unique<PhysStepWorld>(Cave()))
    {
        for (uint32_t i = 0; i < kPayloads; ++i)
        {
            float p[3] = {}, v[3] = {};
            Launch(i, p, v);
            const AvatarIndex_t u = pWorld->AddBody({false, p[0], p[1], 2.0f, 2.0f, 1.0f, 0.5f, 0.2f, 0.0f, 0.0f});
            pWorld->Man().GetAvatar(u).SetVelocity({v[0] * kStep, v[1] * kStep});
        }
    }
};

// The reference's time for its 1,000 steps, for the ratio the payloads'
// run reports.
double g_dReferenceMs = 0.0;

double MsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_PlainLoopReference(benchmark::State& state)
{
    Prepare();
    double dMs = 0.0;
    uint32_t nOverCave = 0;
    for (auto _ : state)
    {
        PlainWorld w;
        const auto t0 = std::chrono::steady_clock::now();
        const float x = kWind * 150.0f * kStep * kStep, y = kGravity * kStep * kStep;
        for (int s = 0; s < kSteps; ++s)
        {
            for (size_t i = 0; i < w.pWorld->GetBodyCount(); ++i)
                if (w.pWorld->GetBody(i).IsValid())
                    w.pWorld->GetBody(i).GetAvatar().AddImpulse({x, y});
            w.pWorld->Man().LogicalUpdate(0);
            // A body knocked off the land leaves the step below the water
            // level, as its payload leaves play there: both runs keep
            // stepping the same population.
            for (size_t i = 0; i < w.pWorld->GetBodyCount(); ++i)
                if (w.pWorld->GetBody(i).IsValid() && w.pWorld->GetBody(i).GetAvatar().m_vPos.y < kWaterLevel)
                    w.pWorld->GetBody(i).Destroy();
        }
        const double dStepMs = MsSince(t0);
        dMs += dStepMs;
        // Only the steps count: building and tearing down the world stay
        // out of the time.
        state.SetIterationTime(dStepMs / 1000.0);
        benchmark::DoNotOptimize(w.pWorld->Man().HashState());
        nOverCave = 0;
        for (size_t i = 0; i < w.pWorld->GetBodyCount(); ++i)
            nOverCave +=
                w.pWorld->GetBody(i).IsValid() && IsOverTheCave(w.pWorld->GetBody(i).GetAvatar().m_vPos) ? 1 : 0;
    }
    g_dReferenceMs = dMs / static_cast<double>(state.iterations());
    // The bodies still over the land at the end (a few are knocked off the
    // piles in either run), beside the payloads' figure.
    state.counters["over_cave"] = nOverCave;
    state.counters["ms"] = g_dReferenceMs;
}

void BM_PayloadsFlying(benchmark::State& state)
{
    Prepare();
    double dMs = 0.0;
    uint32_t nOverCave = 0;
    for (auto _ : state)
    {
        PayloadWorld w;
        const auto t0 = std::chrono::steady_clock::now();
        for (int s = 0; s < kSteps; ++s)
        {
            w.pWorld->Man().LogicalUpdate(0);
            w.pTaskMan->LogicalUpdate(0);
        }
        const double dStepMs = MsSince(t0);
        dMs += dStepMs;
        // Only the steps count: building and tearing down the world stay
        // out of the time.
        state.SetIterationTime(dStepMs / 1000.0);
        benchmark::DoNotOptimize(w.pWorld->Man().HashState());
        nOverCave = 0;
        for (int32_t Kind = 1; Kind < kPayload_Max; ++Kind)
            for (uint32_t p = 0; p < w.pMan->GetPoolSize(Kind); ++p)
            {
                BasePayload* pPayload = w.pMan->GetPoolPayload(Kind, p);
                nOverCave += pPayload->IsInPlay() && IsOverTheCave(pPayload->GetAvatarPosition()) ? 1 : 0;
            }
    }
    dMs /= static_cast<double>(state.iterations());
    // Payloads still in play over the land at the end.
    state.counters["over_cave"] = nOverCave;
    state.counters["ms"] = dMs;
    state.counters["ratio"] = g_dReferenceMs > 0.0 ? dMs / g_dReferenceMs : 0.0;
}

// The minefield ---------------------------------------------------------------

constexpr uint32_t kMines = 32;
constexpr uint32_t kCrates = 64;
// Steps before the timing starts: the mines arm (at once) and fall, the
// crates fall and come to rest, in both runs alike.
constexpr int kSettleSteps = 150;

// A row of 96 bodies 6.5 units apart, every third a mine, dropped just over
// the cave's flat floor: none touches another.
void MinefieldPlace(uint32_t k, float* pPosition)
{
    pPosition[0] = 90.0f + static_cast<float>(k) * 6.5f;
    pPosition[1] = 90.0f;
}

// The task tree with the payload manager, its mines and crates dropped and
// settled. Both runs start from one of these.
struct MinefieldWorld
{
    TaskMan* pTaskMan = nullptr;
    BaseTurnStats* pStats = nullptr;
    std::unique_ptr<PhysStepWorld> pWorld;
    PayloadMan* pMan = nullptr;
    std::vector<MinePayload*> mines;
    std::vector<CratePayload*> crates;

    MinefieldWorld()
    {
        pTaskMan = QorNewTask<TaskMan>();
        pTaskMan->AddRef();
        pTaskMan->SetGameClock(1000);
        pWorld = std::make_unique<PhysStepWorld>(Cave());
        PhysicsHandlers_ResetSideTables();
        pStats = QorNewTask<BaseTurnStats>();
        pStats->AddRef();
        pStats->SetWaterLevel(kWaterLevel);
        TweakCache::Reset();
        PayloadWatcherCache::Reset();
        EquipData::Load();
        pMan = QorNewTask<PayloadMan>();
        pMan->AddRef();
        pTaskMan->SetRoot(pMan);
        const int32_t aCrateKinds[] = {kPayload_HealthCrate, kPayload_WeaponCrate, kPayload_UtilityCrate,
                                       kPayload_CoinCrate};
        const int32_t aStandalone[] = {kSP_HealthCrate, kSP_WeaponCrate, kSP_UtilityCrate, kSP_CoinCrate};
        // The crates drop without the descriptor files' "Crate" shape: each
        // keeps its circle (the missing descriptor is reported, to nowhere).
        for (uint32_t k = 0; k < kMines + kCrates; ++k)
        {
            PayloadDrop drop;
            drop.m_StoryID = 1;
            drop.m_Time = pTaskMan->GetGameClock();
            MinefieldPlace(k, drop.m_Position);
            BasePayload* pPayload = nullptr;
            if (k % 3 == 0)
            {
                drop.m_Array = EquipData::GetDatum(kEquip_Mine);
                pPayload = pMan->GetPoolPayload(kPayload_Mine, static_cast<uint32_t>(mines.size()));
                mines.push_back(static_cast<MinePayload*>(pPayload));
            }
            else
            {
                const uint32_t c = static_cast<uint32_t>(crates.size());
                Script::Datum* pDatum = PayloadData::GetDatum(aStandalone[c % 4]);
                drop.m_Array = pDatum;
                // Placed at once, as a plane drops it: no teleport.
                drop.m_DroppedByPlane = 1;
                pPayload = pMan->GetPoolPayload(aCrateKinds[c % 4], c / 4);
                crates.push_back(static_cast<CratePayload*>(pPayload));
                if (pDatum)
                    pDatum->Release();
            }
            pPayload->Activate(drop);
        }
        for (int s = 0; s < kSettleSteps; ++s)
            StepTree();
    }
    ~MinefieldWorld()
    {
        pTaskMan->RemoveChildren(pMan);
        pMan->Shutdown();
        pTaskMan->SetRoot(nullptr);
        pMan->Release();
        pMan = nullptr;
        pWorld.reset();
        pStats->Release();
        pTaskMan->Reset();
        pTaskMan->Release();
        EquipData::Release();
        TweakCache::Release();
        PayloadWatcherCache::Release();
    }
    void StepTree()
    {
        pWorld->Man().LogicalUpdate(pTaskMan->GetGameClock());
        pTaskMan->LogicalUpdate(0);
        pTaskMan->SetGameClock(pTaskMan->GetGameClock() + 33);
    }
    uint32_t CountArmed() const
    {
        uint32_t n = 0;
        for (const MinePayload* p : mines)
            n += p->IsInPlay() && p->GetMineState() == MinePayload::kState_Armed ? 1 : 0;
        return n;
    }
    uint32_t CountCratesInPlay() const
    {
        uint32_t n = 0;
        for (const CratePayload* p : crates)
            n += p->IsInPlay() ? 1 : 0;
        return n;
    }
};

double g_dMinefieldReferenceMs = 0.0;

void BM_MinefieldPlainLoopReference(benchmark::State& state)
{
    Prepare();
    double dMs = 0.0;
    uint32_t nArmed = 0, nCrates = 0;
    for (auto _ : state)
    {
        MinefieldWorld w;
        PhysicsMan& man = w.pWorld->Man();
        const float fGravity = kGravity * kStep * kStep;
        const auto t0 = std::chrono::steady_clock::now();
        for (int s = 0; s < kSteps; ++s)
        {
            for (MinePayload* p : w.mines)
            {
                AvatarHandle& h = p->GetAvatar();
                h.GetAvatar().AddImpulse({0.0f, fGravity * h.GetWork().m_fWorkMass});
                p->GetTrigger().SetPosition(h.GetAvatar().m_vPos);
            }
            for (CratePayload* p : w.crates)
            {
                AvatarHandle& h = p->GetAvatar();
                h.GetAvatar().AddImpulse({0.0f, fGravity * h.GetWork().m_fWorkMass});
            }
            man.LogicalUpdate(w.pTaskMan->GetGameClock());
            w.pTaskMan->SetGameClock(w.pTaskMan->GetGameClock() + 33);
        }
        const double dStepMs = MsSince(t0);
        dMs += dStepMs;
        state.SetIterationTime(dStepMs / 1000.0);
        benchmark::DoNotOptimize(man.HashState());
        nArmed = w.CountArmed();
        nCrates = w.CountCratesInPlay();
    }
    g_dMinefieldReferenceMs = dMs / static_cast<double>(state.iterations());
    // The mines still armed and the crates still in play when the steps
    // begin (the loop changes no payload state), beside the payloads' own.
    state.counters["armed"] = nArmed;
    state.counters["crates"] = nCrates;
    state.counters["ms"] = g_dMinefieldReferenceMs;
}

void BM_Minefield(benchmark::State& state)
{
    Prepare();
    double dMs = 0.0;
    uint32_t nArmed = 0, nCrates = 0;
    for (auto _ : state)
    {
        MinefieldWorld w;
        const auto t0 = std::chrono::steady_clock::now();
        for (int s = 0; s < kSteps; ++s)
            w.StepTree();
        const double dStepMs = MsSince(t0);
        dMs += dStepMs;
        state.SetIterationTime(dStepMs / 1000.0);
        benchmark::DoNotOptimize(w.pWorld->Man().HashState());
        nArmed = w.CountArmed();
        nCrates = w.CountCratesInPlay();
    }
    dMs /= static_cast<double>(state.iterations());
    // Every mine armed and every crate in play at the end: nothing set one
    // off or knocked one away.
    state.counters["armed"] = nArmed;
    state.counters["crates"] = nCrates;
    state.counters["ms"] = dMs;
    state.counters["ratio"] = g_dMinefieldReferenceMs > 0.0 ? dMs / g_dMinefieldReferenceMs : 0.0;
}
} // namespace

BENCHMARK(BM_PlainLoopReference)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PayloadsFlying)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinefieldPlainLoopReference)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Minefield)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
