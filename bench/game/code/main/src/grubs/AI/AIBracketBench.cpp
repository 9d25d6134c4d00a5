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
//
// The same pair runs again on the busy world of a match under way (three
// grubs, a barrel and a 20-turn story archive beside the payloads), and on
// that world one shot candidate (a bazooka's and a thrown item's: set-up,
// flight in the computer player's pools, score, filing, bracket) runs
// against a plain simulation loop of the same steps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "GrubTestLand.h"

#include "TestRootStorage.h"
#include "grubs/AI/AILinks.h"
#include "grubs/AI/AICommands.h"
#include "grubs/AI/AIEquipPriorityList.h"
#include "grubs/AI/AIInfluenceMap.h"
#include "grubs/AI/AIMan.h"
#include "grubs/AI/AINodeMan.h"
#include "grubs/AI/AIPayloadMan.h"
#include "grubs/AI/AIProcessor.h"
#include "grubs/AI/AIShotMan.h"
#include "grubs/AI/AIStack.h"
#include "grubs/AI/AISimulationManager.h"
#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryHelper.h"
#include "grubs/Director/StoryLexicon.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/BasePayload.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Payloads/PayloadMan.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/PayloadWatcher.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TweakCache.h"
#include "landscape/BaseLandscape.h"
#include "physstep/PhysStepScene.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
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
        // The candidates' items: the bazooka's power range, and a thrown
        // item (its flight here is the world's shell) with one of its own.
        s_Root.Write("Scripts/Equip/Bazooka.txt",
                     "Item = { Payload = { PayloadID = \"kPayload_Bazooka\"; ImpactBehaviour = \"Explode\";\n"
                     "HardTimeOut = 20000; }\nGadget = { MinShotPower = 200.0; MaxShotPower = 600.0; } }\n");
        s_Root.Write("Scripts/Equip/Grenade.txt",
                     "Item = { Payload = { PayloadID = \"kPayload_Grenade\"; CollisionRadius = 2.5;\n"
                     "Restitution = 0.5; Friction = 0.4; FlightBehaviour = \"Tumbling\";\n"
                     "SettleBehaviour = \"Upright\"; HardTimeOut = 20000; }\n"
                     "Gadget = { MinShotPower = 0.0; MaxShotPower = 400.0; } }\n");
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

// The item whose file makes the world's flying shells (the candidates'
// items have files of their own).
constexpr int32_t kShellItem = kEquip_Shotgun;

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
                drop.m_Array = EquipData::GetDatum(kShellItem);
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

// The busy world of a match under way: besides the payloads in flight,
// three grubs standing on the cave's floor (the first the turn's), a barrel
// (a physical entity of its own) and the round's story archive after 20
// turns (each turn's story and five event stories on it kept, as the
// round's archive keeps them). The grubs and the barrel are task children,
// so the reference saves them too.
constexpr uint32_t kStoryTurns = 20;
const char kStoryWords[] =
    "Match Round Turn Team Grub Fire Bazooka Grenade Explosion Damage Blast Land Water Crate Health Move";
const char kStoryGrammar[] = "Blast A? |-> Damage ADD 10 A? ;";

struct StoryBusyWorld : BusyWorld
{
    GrubStats* pGrubStats = nullptr;
    Grub* apGrubs[3] = {};
    PhysicalEntity* pBarrel = nullptr;
    StoryMemPool pool;
    StoryLexicon lex{pool};
    StoryArchive archive;
    StoryGrammar grammar;
    std::unique_ptr<StoryHelper> pHelper;
    std::vector<StoryId> kept;

    StoryBusyWorld()
    {
        GameOptions::Init();
        pGrubStats = QorNewTask<GrubStats>();
        pGrubStats->AddRef();
        GrubTestWorld::LoadClassValues(*pGrubStats);
        const BaseLandscape* pLand = BaseLandscape::GetInstance();
        for (uint32_t i = 0; i < 3; ++i)
        {
            apGrubs[i] = GrubTestWorld::MakeGrub(i);
            const float x = 200.0f + 64.0f * float(i);
            const float y = pLand->FirstSolidBelow(x, pLand->GetWorldHeight() * 0.5f, pLand->GetWorldHeight());
            apGrubs[i]->PlaceAt(false, x, y + apGrubs[i]->GetAvatar().GetAvatar().m_vHalfExtents.y + 0.25f);
            pTaskMan->AddChild(pMan, apGrubs[i]);
        }
        apGrubs[0]->GetData().m_FlagsA |= kGrubA_Active;
        pStats->SetTeamIndex(0);
        pStats->SetGrubIndex(0);
        pBarrel = new PhysicalEntity();
        pBarrel->AddRef();
        pBarrel->CreateAvatar(kAS_Box);
        pBarrel->GetAvatar().Enable();
        pBarrel->GetAvatar().SetExtents(4.0f, 5.0f);
        pBarrel->GetAvatar().SetPosition({420.0f, 200.0f});
        pBarrel->GetAvatar().SetMass(7.5f);
        pBarrel->RegisterProperties();
        pTaskMan->AddChild(pMan, pBarrel);

        archive.SetLexicon(&lex);
        grammar.SetLexicon(&lex);
        grammar.CompileText(kStoryWords, sizeof(kStoryWords) - 1, kStoryGrammar, sizeof(kStoryGrammar) - 1);
        pHelper = std::make_unique<StoryHelper>(archive, grammar);
        const StoryId Round = pHelper->AddWords(~0u, "Match Round 1");
        kept.push_back(Round);
        for (uint32_t t = 0; t < kStoryTurns; ++t)
        {
            const StoryId Turn = pHelper->AddTurn(Round, t + 1);
            kept.push_back(Turn);
            for (const char* pszEvent : {"Team Grub Fire Bazooka", "Explosion Blast 40", "Damage 25 Grub",
                                         "Move Grub Land", "Crate Health 25"})
                kept.push_back(pHelper->AddWords(Turn, pszEvent));
        }
        for (int i = 0; i < 5; ++i)
        {
            for (Grub* p : apGrubs)
                p->LogicalUpdate(0);
            pWorld->Man().LogicalUpdate(0);
        }
    }
    ~StoryBusyWorld()
    {
        for (StoryId Id : kept)
            pHelper->Release(Id);
        pHelper.reset();
        for (Grub* p : apGrubs)
        {
            pTaskMan->RemoveChild(pMan, p);
            if (p->GetAvatar().IsOwner())
                p->GetAvatar().Destroy();
            p->Release();
        }
        pTaskMan->RemoveChild(pMan, pBarrel);
        if (pBarrel->GetAvatar().IsOwner())
            pBarrel->GetAvatar().Destroy();
        pBarrel->Release();
        pGrubStats->Release();
        GameOptions::Term();
    }
};

// A computer player's trial on the busy world: the bracket opens with the
// turn's grub listed and simulated, the trial writes a story (as a shot's
// simulation does), touches ten live payloads, a second grub and the
// barrel (each listed and saved when touched), and the bracket closes.
void BM_BracketOnTheBusyWorldWithStories(benchmark::State& state)
{
    // The grubs' set-up and updates report what this world lacks (options,
    // item data): kept off the log, the same on both sides.
    AssertCatcher catcher;
    StoryBusyWorld world;
    AISimulationManager& sim = *AISimulationManager::GetInstance();
    PhysicsMan& rPhysics = world.pWorld->Man();
    uint32_t uEntries = 0;
    uint32_t uBytes = 0;
    for (auto _ : state)
    {
        Property::SetMode(Property::kMode_Simulation);
        sim.BeginSimulation();
        sim.AddEntity(world.apGrubs[0]);
        rPhysics.BeginSimulatingAvatar(world.apGrubs[0]->GetAvatar());
        sim.TakeSnapshot();
        const StoryId Trial = world.pHelper->AddWords(world.kept.back(), "Fire Bazooka");
        world.pHelper->Release(Trial);
        for (uint32_t p = 0; p < kTouched; ++p)
            sim.AddEntity(world.pMan->GetPoolPayload(int32_t(1 + p), 0));
        sim.AddEntity(world.apGrubs[1]);
        sim.AddEntity(world.pBarrel);
        uEntries = sim.GetEntryCount();
        uBytes = sim.GetPendingTotalSize();
        sim.EndSimulation();
        Property::SetMode(Property::kMode_Outside);
    }
    state.counters["entries"] = static_cast<double>(uEntries);
    state.counters["bytes"] = static_cast<double>(uBytes);
    state.counters["leaves"] = static_cast<double>(world.archive.GetUsedCount());
    benchmark::DoNotOptimize(rPhysics.HashState());
}

// The reference: a full save and load of the same match's simulated state.
void BM_FullSnapshotOfTheBusyWorldWithStories(benchmark::State& state)
{
    AssertCatcher catcher;
    StoryBusyWorld world;
    DataSnapshot snapshot;
    for (auto _ : state)
    {
        snapshot.Save(DataSnapshot::kFlag_Simulation);
        snapshot.Load();
    }
    state.counters["bytes"] = static_cast<double>(snapshot.GetSnapSize() + snapshot.GetLandSize());
    state.counters["leaves"] = static_cast<double>(world.archive.GetUsedCount());
    benchmark::DoNotOptimize(world.pWorld->Man().HashState());
}

// One shot candidate of the item from one node at a target 160 to the
// right on the busy world: its set-up (aim and power solved, or a throw
// drawn), the flight in the computer player's pools, the score and the
// filing, all inside a bracket, as the shot search's test runs it. The
// steps flown are counted for the reference.
struct CandidateBed
{
    AIShotMan& shots = *AIShotMan::GetInstance();
    AINodeMan& nodes = *AINodeMan::GetInstance();
    AISimulationManager& sim = *AISimulationManager::GetInstance();
    PhysicsMan& physics;
    float x0 = 300.0f, y0 = 0.0f;

    AIInfluenceMap* pMap = nullptr;
    // The draws as they start: each candidate draws the same.
    std::vector<uint8_t> seed;

    explicit CandidateBed(StoryBusyWorld& world) : physics(world.pWorld->Man())
    {
        // The computer player's own random draws.
        pMap = QorNewTask<AIInfluenceMap>();
        pMap->AddRef();
        pMap->Initialise();
        seed.resize(pMap->GetDataSize());
        pMap->SaveData(seed.data());
        const BaseLandscape* pLand = BaseLandscape::GetInstance();
        auto floor = [&](float x) {
            return pLand->FirstSolidBelow(x, pLand->GetWorldHeight() * 0.5f, pLand->GetWorldHeight());
        };
        y0 = floor(x0) + 20.0f;
        nodes.Reset(x0, y0);
        shots.ClearTargets();
        shots.AddTarget(nullptr, x0 + 160.0f, floor(x0 + 160.0f));
        shots.SetShotPhase(AIShotMan::kFirstShot);
    }
    ~CandidateBed() { pMap->Release(); }
    CandidateBed(const CandidateBed&) = delete;
    CandidateBed& operator=(const CandidateBed&) = delete;
    void Open()
    {
        Property::SetMode(Property::kMode_Simulation);
        sim.BeginSimulation();
        sim.TakeSnapshot();
    }
    void Close()
    {
        sim.EndSimulation();
        Property::SetMode(Property::kMode_Outside);
    }
    // One candidate; the steps it flew (0: none was set up).
    uint32_t Candidate(int32_t EquipID)
    {
        pMap->LoadData(seed.data());
        Open();
        uint32_t uSteps = 0;
        if (shots.StartTests(EquipID) == 0)
        {
            while (shots.UpdateTest(EquipID) == 0)
            {
            }
            uSteps = shots.GetSimData().m_Payload.m_uElapsed / 33u;
        }
        Close();
        return uSteps;
    }
};

void RunCandidate(benchmark::State& state, int32_t EquipID)
{
    AssertCatcher catcher;
    StoryBusyWorld world;
    CandidateBed bed(world);
    uint32_t uSteps = 0;
    for (auto _ : state)
        uSteps = bed.Candidate(EquipID);
    state.counters["steps"] = static_cast<double>(uSteps);
    if (uSteps == 0)
        state.SkipWithError("no candidate was set up");
}

// The reference: a plain simulation loop of the same steps on the same
// world: the bracket, the same payload dropped into the computer player's
// pool with the candidate's drop, then the physics' PrepareStep and Step
// and the payload's own update each step. The same candidate is set up
// once outside the timing to learn its drop and steps.
void RunPlainLoop(benchmark::State& state, int32_t EquipID)
{
    AssertCatcher catcher;
    StoryBusyWorld world;
    CandidateBed bed(world);
    // The timed candidates after the first see the search's counters as
    // the first left them: the second is the one they repeat.
    bed.Candidate(EquipID);
    const uint32_t uSteps = bed.Candidate(EquipID);
    if (uSteps == 0)
    {
        state.SkipWithError("no candidate was set up");
        return;
    }
    const AIShot shot = bed.shots.GetCurrentShot();
    AIPayloadMan& pools = *AIPayloadMan::GetInstance();
    const int32_t Kind = PayloadMan::GetDropKind(EquipData::GetDatum(EquipID), 0);
    const float fSpeed = (EquipID == kEquip_Bazooka ? 200.0f + 400.0f * shot.fPower : 400.0f * shot.fPower);
    const float a = (90.0f - shot.fAimAngle) * 0.017453293f;
    PayloadDrop drop;
    drop.m_StoryID = ~0u;
    drop.m_Array = EquipData::GetDatum(EquipID);
    drop.m_Facing = int32_t(shot.m_Facing);
    drop.m_Position[0] = shot.m_afFiringPosition[0];
    drop.m_Position[1] = shot.m_afFiringPosition[1];
    drop.m_Velocity[0] = (shot.m_Facing ? 1.0f : -1.0f) * std::cos(a) * fSpeed;
    drop.m_Velocity[1] = std::sin(a) * fSpeed;
    drop.m_FuseTime = static_cast<int32_t>(shot.m_fFuseTime * 1000.0f);
    for (auto _ : state)
    {
        bed.Open();
        pools.SetCurrentKind(Kind);
        pools.Drop(drop);
        BasePayload* pFlying = nullptr;
        for (uint32_t i = 0; i < pools.GetPoolSize(Kind) && !pFlying; ++i)
            if (pools.GetPoolPayload(Kind, i)->IsInPlay())
                pFlying = pools.GetPoolPayload(Kind, i);
        for (uint32_t n = 0; n < uSteps; ++n)
        {
            bed.physics.PrepareStep();
            bed.physics.Step();
            if (pFlying)
                pFlying->LogicalUpdate(33u * n);
        }
        bed.Close();
    }
    state.counters["steps"] = static_cast<double>(uSteps);
}

void BM_CandidateBazooka(benchmark::State& state) { RunCandidate(state, kEquip_Bazooka); }
void BM_PlainLoopBazooka(benchmark::State& state) { RunPlainLoop(state, kEquip_Bazooka); }
void BM_CandidateGrenade(benchmark::State& state) { RunCandidate(state, kEquip_Grenade); }
void BM_PlainLoopGrenade(benchmark::State& state) { RunPlainLoop(state, kEquip_Grenade); }

// The bracket alone on the same world, for its share of a candidate.
void BM_CandidateBracketOnly(benchmark::State& state)
{
    AssertCatcher catcher;
    StoryBusyWorld world;
    CandidateBed bed(world);
    for (auto _ : state)
    {
        bed.Open();
        bed.Close();
    }
}

// A whole computer turn's thinking. The round of the match spec above (two
// teams of four, the second the computer's) on the cave's floor made flat,
// the grubs of the round's grub manager standing along it, the teams'
// stock, the round's statistics; the computer's helpers made with weights
// that test the bazooka ten times and keep every shot exact. The story
// engine is the stepper's, answering an explosion's numbers, with no
// story helper behind it (a grub a blast reaches asks the helper whether
// it is poisoned).
class HelperlessStories : public PhysStepStories
{
public:
    StoryHelper* GetHelper() override { return nullptr; }
    bool GetNumber(const char* pszName, float& rValue) override
    {
        if (PhysStepStories::GetNumber(pszName, rValue))
            return true;
        if (pszName && std::strncmp(pszName, "Exp-", 4) == 0)
        {
            rValue = std::strcmp(pszName, "Exp-Style") == 0 ? 0.0f : 1.0f;
            return true;
        }
        return false;
    }
};

struct TurnWorld
{
    TaskMan* pTaskMan = nullptr;
    std::unique_ptr<HelperlessStories> pStories;
    std::unique_ptr<PhysStepWorld> pWorld;
    BaseTurnStats* pTurn = nullptr;
    BaseRoundStats* pRound = nullptr;
    TeamLogic* pTeams = nullptr;
    ExplosionMan* pExplosions = nullptr;
    PayloadMan* pMan = nullptr;
    GrubStats* pClassValues = nullptr;
    GrubMan* pGrubs = nullptr;
    std::unique_ptr<AIShotMan> pShots;
    std::unique_ptr<AINodeMan> pNodes;
    std::unique_ptr<AIEquipPriorityList> pPriorities;
    AIMan* pAi = nullptr;
    AIInfluenceMap* pMap = nullptr;
    std::vector<uint8_t> seed;

    TurnWorld()
    {
        Prepare();
        pTaskMan = QorNewTask<TaskMan>();
        pTaskMan->AddRef();
        pStories = std::make_unique<HelperlessStories>();
        PhysStepScene scene;
        scene.m_nCaveFloor = 500;
        scene.m_nCaveCeiling = 40;
        pWorld = std::make_unique<PhysStepWorld>(scene);
        SpanArray& spans = BaseLandscape::GetInstance()->GetCollisionMap();
        spans.BeginBuild(768);
        for (int32_t x = 0; x < 1536; ++x)
        {
            spans.NewLine(x);
            spans.OpenSpan(0);
            spans.CloseSpan(40);
            spans.OpenSpan(500);
            spans.CloseSpan(767);
        }
        PhysicsHandlers_ResetSideTables();
        pTurn = QorNewTask<BaseTurnStats>();
        pTurn->AddRef();
        pTurn->SetWaterLevel(-1000.0f);
        pExplosions = QorNewTask<ExplosionMan>();
        pExplosions->AddRef();
        TweakCache::Reset();
        PayloadWatcherCache::Reset();
        EquipData::Load();
        AILinks::Install(true);
        pMan = QorNewTask<PayloadMan>();
        pMan->AddRef();
        pTaskMan->SetRoot(pMan);
        MatchSpec::SetRoundTurnTime(0, 30);
        for (uint32_t t = 0; t < 2; ++t)
            for (uint32_t g = 0; g < 4; ++g)
                MatchSpec::SetRoundGrubCanMove(0, t, g, true);
        GameOptions::Init();
        pClassValues = QorNewTask<GrubStats>();
        pClassValues->AddRef();
        GrubTestWorld::LoadClassValues(*pClassValues);
        pRound = QorNewTask<BaseRoundStats>();
        pRound->AddRef();
        pTeams = QorNewTask<TeamLogic>();
        pTeams->AddRef();
        pTeams->Initialise();
        for (int32_t t = 0; t < 2; ++t)
            pTeams->SetDelay(t, kEquip_Bazooka, 0);
        pGrubs = QorNewTask<GrubMan>();
        pGrubs->AddRef();
        pTaskMan->AddChild(pMan, pGrubs);
        pGrubs->Initialise();
        const BaseLandscape* pLand = BaseLandscape::GetInstance();
        for (int32_t g = 0; g < int32_t(pGrubs->GetNumGrubs()); ++g)
        {
            Grub* p = pGrubs->GetGrubByIndex(g);
            Grub::Data& d = p->GetData();
            d.m_GrubIndex = g;
            d.m_UnitIndex = g % 4;
            p->GetState().m_nSubclass = g / 4;
            if (p->GetHealth() == 0)
                p->SetHealth(100);
            if (!p->GetAvatar().IsValid())
            {
                p->ComputeJumpImpulses();
                p->SetUpAvatar();
            }
            p->GetAvatar().Enable();
            p->GetState().m_uFlags |= 1;
            // The computer's grubs on the left, the others on the right.
            const float x = g < 4 ? 460.0f + 60.0f * float(g) : 100.0f + 60.0f * float(g - 4);
            const float y = pLand->FirstSolidBelow(x, pLand->GetWorldHeight() * 0.5f, pLand->GetWorldHeight());
            p->PlaceAt(false, x, y + p->GetAvatar().GetAvatar().m_vHalfExtents.y + 0.25f);
        }
        pGrubs->RefreshRoundStats();
        pTurn->SetTeamIndex(1);
        pTurn->SetUnitIndex(0);
        pTurn->SetGrubIndex(4);
        pTurn->SetTurnTimeLeft(30000);
        pGrubs->SetCurrentGrub();

        AIShotScore aShot[AIWeights::kNumLevels];
        for (AIShotScore& w : aShot)
        {
            std::memset(&w, 0, sizeof(w));
            w.GrubDamageScore = 10.0f;
            w.Skill = 1.0f;
            w.MinShotScoreRange = 1.0f;
            w.MaxShotScoreRange = 1.0f;
            w.TimeOut = 5.0f;
        }
        pShots = std::make_unique<AIShotMan>(aShot);
        const AINodeScore aNode[AIWeights::kNumLevels] = {};
        pNodes = std::make_unique<AINodeMan>(aNode);
        float aafWeights[AIWeights::kNumMoods][kEquip_Max] = {};
        float afTests[kEquip_Max] = {};
        for (uint32_t m = 0; m < AIWeights::kNumMoods; ++m)
            aafWeights[m][kEquip_Bazooka] = 100.0f;
        afTests[kEquip_Bazooka] = 10.0f;
        pPriorities = std::make_unique<AIEquipPriorityList>(aafWeights, afTests);
        pAi = QorNewTask<AIMan>();
        pAi->AddRef();
        pTaskMan->AddChild(pMan, pAi);
        pAi->Initialise();
        pMap = QorNewTask<AIInfluenceMap>();
        pMap->AddRef();
        pMap->Initialise();
        // The grubs come to rest and the land enters the broadphase.
        for (int i = 0; i < 5; ++i)
        {
            for (int32_t g = 0; g < int32_t(pGrubs->GetNumGrubs()); ++g)
                pGrubs->GetGrubByIndex(g)->LogicalUpdate(0);
            pWorld->Man().LogicalUpdate(0);
        }
        seed.resize(pMap->GetDataSize());
        pMap->SaveData(seed.data());
    }
    ~TurnWorld()
    {
        pMap->Release();
        pTaskMan->RemoveChild(pMan, pAi);
        pAi->Release();
        pPriorities.reset();
        pNodes.reset();
        pShots.reset();
        pTaskMan->RemoveChild(pMan, pGrubs);
        pGrubs->Release();
        pTeams->Release();
        pRound->Release();
        pClassValues->Release();
        GameOptions::Term();
        pTaskMan->RemoveChildren(pMan);
        pMan->Shutdown();
        pTaskMan->SetRoot(nullptr);
        pMan->Release();
        AILinks::Install(false);
        pExplosions->Release();
        pTurn->Release();
        pWorld.reset();
        pStories.reset();
        pTaskMan->Reset();
        pTaskMan->Release();
        EquipData::Release();
        TweakCache::Release();
        PayloadWatcherCache::Release();
    }
    TurnWorld(const TurnWorld&) = delete;
    TurnWorld& operator=(const TurnWorld&) = delete;

    // One computer turn's thinking, from StartTurn to the step that takes
    // the shot, the acting pass running between (it only waits and presses
    // until the shot): the updates run, the slowest's time in microseconds
    // and the simulated steps of the turn. Thinking leaves no residue, so
    // with the draws started alike every turn is the same.
    struct Turn
    {
        uint32_t uUpdates = 0;
        double fSlowestUs = 0.0;
        uint64_t uSteps = 0;
    };
    Turn PlayTurn()
    {
        Turn turn;
        pMap->LoadData(seed.data());
        AIProcessor& rProcessor = *AIProcessor::GetInstance();
        const uint64_t uSteps0 = AIProcessor::GetSimulatedSteps();
        Property::SetMode(Property::kMode_Logical);
        rProcessor.StartTurn();
        for (; turn.uUpdates < 3000; ++turn.uUpdates)
        {
            const auto t0 = std::chrono::steady_clock::now();
            pAi->LogicalUpdate(0);
            const auto t1 = std::chrono::steady_clock::now();
            turn.fSlowestUs = std::max(turn.fSlowestUs, std::chrono::duration<double, std::micro>(t1 - t0).count());
            if (rProcessor.GetStack().Peek() == kAICommand_Shot_TakeShot)
                break;
            rProcessor.LogicUpdate();
        }
        rProcessor.Abort();
        Property::SetMode(Property::kMode_Outside);
        turn.uSteps = AIProcessor::GetSimulatedSteps() - uSteps0;
        return turn;
    }
};

void BM_ComputerTurnThinking(benchmark::State& state)
{
    AssertCatcher catcher;
    TurnWorld world;
    // The first turn finds the computer's helpers fresh; the turns after
    // it are alike.
    world.PlayTurn();
    TurnWorld::Turn turn;
    double fSlowest = 0.0;
    // The turns differ in the steps they simulate (the helpers carry their
    // searches' state from turn to turn): the time per simulated step is
    // what the plain loop's is compared with.
    uint64_t uTotalSteps = 0;
    double fTotalUs = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        turn = world.PlayTurn();
        fTotalUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        fSlowest = std::max(fSlowest, turn.fSlowestUs);
        uTotalSteps += turn.uSteps;
    }
    state.counters["us_per_step"] = uTotalSteps ? fTotalUs / static_cast<double>(uTotalSteps) : 0.0;
    state.counters["updates"] = turn.uUpdates;
    state.counters["steps"] = static_cast<double>(turn.uSteps);
    state.counters["slowest_us"] = fSlowest;
    // The slowest update as a share of the 33 ms step.
    state.counters["slowest_of_step"] = fSlowest / 33000.0;
    if (turn.uSteps == 0)
        state.SkipWithError("the turn simulated nothing");
}

// The reference: a plain simulation loop of as many steps on the same
// world: the bracket, the turn's grub simulated, then the physics'
// PrepareStep and Step and the grub's update each step.
void BM_ComputerTurnPlainLoop(benchmark::State& state)
{
    AssertCatcher catcher;
    TurnWorld world;
    world.PlayTurn();
    const uint64_t uSteps = world.PlayTurn().uSteps;
    AISimulationManager& sim = *AISimulationManager::GetInstance();
    PhysicsMan& rPhysics = world.pWorld->Man();
    Grub* pGrub = world.pGrubs->GetCurrentGrub();
    double fTotalUs = 0.0;
    uint64_t uIterations = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        Property::SetMode(Property::kMode_Simulation);
        sim.BeginSimulation();
        sim.TakeSnapshot();
        for (uint64_t n = 0; n < uSteps; ++n)
        {
            rPhysics.PrepareStep();
            rPhysics.Step();
            pGrub->LogicalUpdate(uint32_t(33 * n));
        }
        sim.EndSimulation();
        Property::SetMode(Property::kMode_Outside);
        fTotalUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        ++uIterations;
    }
    state.counters["steps"] = static_cast<double>(uSteps);
    state.counters["us_per_step"] = uSteps && uIterations ? fTotalUs / double(uSteps * uIterations) : 0.0;
}

BENCHMARK(BM_BracketOpenAndClose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullSnapshotSaveAndLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BracketOnTheBusyWorldWithStories)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullSnapshotOfTheBusyWorldWithStories)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CandidateBazooka)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoopBazooka)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CandidateGrenade)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoopGrenade)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CandidateBracketOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputerTurnThinking)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputerTurnPlainLoop)->Unit(benchmark::kMillisecond);
} // namespace
